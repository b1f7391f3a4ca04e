#include "platform/BackgroundWork.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace quillmap {

namespace {

// The least time between the starts of two turns of the calling thread's message loop.
constexpr long long kTurnMs = 10;

// The work's host: its calls wait in a queue that the calling thread empties.
class Relay final : public Host {
public:
    explicit Relay(Host &window) : window_(window) {}

    void Yield() override {}
    void Status(const std::string &text) override {
        post([this, text] { window_.Status(text); }, false);
    }
    void Notify(const std::string &text, const std::string &title) override {
        post([this, text, title] { window_.Notify(text, title); }, true);
    }

    // On the worker, once the work has ended.
    void Finish() {
        const std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
        wake_.notify_all();
    }

    // On the calling thread: runs the queued calls in order. A call that throws ends its
    // wait all the same; the first such exception is kept for the caller.
    void RunQueued() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!calls_.empty()) {
            Call call = std::move(calls_.front());
            calls_.pop_front();
            lock.unlock();
            try {
                call.run();
            } catch (...) {
                if (!failure_) failure_ = std::current_exception();
            }
            lock.lock();
            done_ = call.ticket;
            wake_.notify_all();
        }
    }
    // On the calling thread: waits at most `ms` for a queued call or the end of the work;
    // true when the work has ended and nothing is queued.
    bool Wait(int ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return finished_ || !calls_.empty(); });
        return finished_ && calls_.empty();
    }
    std::exception_ptr Failure() const { return failure_; }

private:
    struct Call {
        std::function<void()> run;
        uint64_t ticket;
    };
    void post(std::function<void()> run, bool waitForIt) {
        std::unique_lock<std::mutex> lock(mutex_);
        const uint64_t ticket = ++posted_;
        calls_.push_back({std::move(run), ticket});
        wake_.notify_all();
        if (waitForIt) wake_.wait(lock, [this, ticket] { return done_ >= ticket; });
    }

    Host &window_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Call> calls_;
    uint64_t posted_ = 0;
    uint64_t done_ = 0;
    bool finished_ = false;
    std::exception_ptr failure_;
};

} // namespace

void RunInBackground(const std::function<void(Host &)> &work, Host &window) {
    Relay relay(window);
    std::exception_ptr failure;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work(relay);
            } catch (...) {
                failure = std::current_exception();
            }
            relay.Finish();
        });
    } catch (const std::system_error &) {
        work(window); // no thread to be had
        return;
    }
    // The loop turns at least once, also for work that ends at once. A turn that took long
    // (a repaint of the whole window) is followed by a shorter wait, so that turns begin
    // kTurnMs apart.
    using Clock = std::chrono::steady_clock;
    bool finished = false;
    do {
        const Clock::time_point turn = Clock::now();
        relay.RunQueued();
        QCoreApplication::processEvents();
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - turn).count();
        finished = relay.Wait(static_cast<int>(std::max<long long>(kTurnMs - spent, 0)));
    } while (!finished);
    worker.join();
    relay.RunQueued();
    if (failure) std::rethrow_exception(failure);
    if (relay.Failure()) std::rethrow_exception(relay.Failure());
}

} // namespace quillmap
