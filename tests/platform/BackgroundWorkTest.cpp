// Long work off the window's thread: the message loop turns while it runs, its status texts
// and notes reach the window's host on the window's thread in the order made (a note while
// the work waits for it), and an exception of the work is thrown again to the caller.
#include "platform/BackgroundWork.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quillmap::testing {
namespace {

// Records what reaches the window: each call with whether it ran on the window's thread.
class WindowHost : public Host {
public:
    void Yield() override { ++yields; }
    void Status(const std::string &text) override { calls.push_back("status " + text + where()); }
    void Notify(const std::string &text, const std::string &title) override {
        calls.push_back("note " + title + ": " + text + where());
        if (duringNote) duringNote();
    }
    std::string where() const { return QThread::currentThread() == qApp->thread() ? "" : " (elsewhere)"; }

    int yields = 0;
    std::vector<std::string> calls;
    std::function<void()> duringNote;
};

// Waits until `ready` holds, at most a long while (a loop that never turns would hang the
// test instead of failing it).
bool waitFor(const std::function<bool()> &ready) {
    for (int k = 0; k < 20000 && !ready(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ready();
}

TEST(BackgroundWork, TheLoopTurnsWhileTheWorkRuns) {
    WindowHost window;
    std::atomic<int> turns{0};
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++turns; });
    timer.start();
    bool sawTurns = false;
    std::thread::id workThread;
    RunInBackground(
        [&](Host &host) {
            workThread = std::this_thread::get_id();
            host.Yield(); // the window's loop turns by itself: nothing to do here
            // The work waits for three turns of the window's loop, which only a loop that
            // turns while the work runs can give.
            const int before = turns.load();
            sawTurns = waitFor([&] { return turns.load() >= before + 3; });
        },
        window);
    EXPECT_TRUE(sawTurns);
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_EQ(window.yields, 0);
}

TEST(BackgroundWork, StatusAndNotesReachTheWindowsThreadInOrder) {
    WindowHost window;
    std::vector<std::string> workSaw;
    window.duringNote = [&] { workSaw.push_back("the note is up"); };
    RunInBackground(
        [&](Host &host) {
            host.Status("reading");
            host.Status("splitting");
            host.Notify("Documents need to be sorted.", "Ascending sort");
            // Notify returns once the window has shown the note.
            workSaw.push_back(window.calls.size() == 3 ? "after the note" : "before the note");
            host.Status("sorting");
        },
        window);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"status reading", "status splitting",
                                                      "note Ascending sort: Documents need to be sorted.",
                                                      "status sorting"}));
    EXPECT_EQ(workSaw, (std::vector<std::string>{"the note is up", "after the note"}));
}

TEST(BackgroundWork, WorkThatEndsAtOnceStillTurnsTheLoopOnce) {
    WindowHost window;
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    RunInBackground([](Host &) {}, window);
    EXPECT_TRUE(turned);
}

TEST(BackgroundWork, AnExceptionOfTheWorkIsThrownToTheCaller) {
    WindowHost window;
    bool after = false;
    EXPECT_THROW(RunInBackground(
                     [&](Host &host) {
                         host.Status("before");
                         throw std::runtime_error("no memory left");
                     },
                     window),
                 std::runtime_error);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"status before"}));
    RunInBackground([&](Host &) { after = true; }, window); // and the next work runs as usual
    EXPECT_TRUE(after);
}

} // namespace
} // namespace quillmap::testing
