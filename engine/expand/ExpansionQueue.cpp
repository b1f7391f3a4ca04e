/*
 * Worker threads claim link numbers from a shared counter and put each result in that link's slot,
 * where Take waits for it. One mutex guards the counter, the stop flag and the slots. The links
 * never change, so they are read without it.
 */
#include "engine/expand/ExpansionQueue.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace quillmap {

ExpansionQueue::ExpansionQueue(std::vector<std::string> links, ExpansionService service, unsigned workers)
    : links_(std::move(links)), service_(std::move(service)), answers_(links_.size()) {
    // Two links and four workers start two threads; an empty list starts none.
    const size_t count = std::min<size_t>(workers, links_.size());
    for (size_t w = 0; w < count; ++w) {
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            break; // fewer workers; with none, Take sends the requests itself
        }
    }
}

ExpansionQueue::~ExpansionQueue() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    // Joined with the mutex released, since a worker needs it to store its last answer.
    for (std::thread &t : workers_) t.join();
}

void ExpansionQueue::work() {
    for (;;) {
        size_t k;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_ || next_ >= links_.size()) return;
            k = next_++;
        }
        // Runs unlocked, so requests can overlap.
        std::string answer = MiscFunctions::ExpandShortURL(links_[k], false, false, service_)[0];
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            answers_[k] = std::move(answer);
        }
        answered_.notify_all();
    }
}

std::string ExpansionQueue::Take(size_t k, Host &host) {
    if (workers_.empty()) {
        host.Yield();
        return MiscFunctions::ExpandShortURL(links_[k], false, false, service_)[0];
    }
    std::unique_lock<std::mutex> lock(mutex_);
    while (!answers_[k]) {
        if (answered_.wait_for(lock, std::chrono::milliseconds(20), [&] { return answers_[k].has_value(); })) break;
        // Released so workers can store answers during the yield; the loop condition then finds
        // one whose notification was missed.
        lock.unlock();
        host.Yield();
        lock.lock();
    }
    return *answers_[k];
}

} // namespace quillmap
