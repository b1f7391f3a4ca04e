// Letting go of a large object on a thread of its own: the call returns while the object is
// still being freed, the object is freed on another thread, and a hold that is not the last
// one only loses an owner.
#include "platform/ReleaseInBackground.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace quillmap::testing {
namespace {

// Waits until `ready` holds, at most a long while (a hang guard, not a measure of time).
bool waitFor(const std::function<bool()> &ready) {
    for (int k = 0; k < 20000 && !ready(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ready();
}

// Its destructor waits until it is let go and records the thread that ran it.
struct SlowToFree {
    SlowToFree(std::atomic<bool> &m, std::atomic<bool> &f, std::thread::id &on) : mayFinish(m), freed(f), freedOn(on) {}
    SlowToFree(const SlowToFree &) = delete;
    std::atomic<bool> &mayFinish;
    std::atomic<bool> &freed;
    std::thread::id &freedOn;
    ~SlowToFree() {
        freedOn = std::this_thread::get_id();
        waitFor([this] { return mayFinish.load(); });
        freed = true;
    }
};

TEST(ReleaseInBackground, ReturnsWhileTheObjectIsFreedElsewhere) {
    std::atomic<bool> mayFinish{false}, freed{false};
    std::thread::id freedOn;
    auto object = std::make_shared<SlowToFree>(mayFinish, freed, freedOn);
    const std::weak_ptr<SlowToFree> watch = object;
    ReleaseInBackground(std::move(object));
    // Back here while the destructor still waits: it cannot be running on this thread.
    EXPECT_FALSE(freed.load());
    mayFinish = true;
    ASSERT_TRUE(waitFor([&] { return freed.load(); }));
    EXPECT_NE(freedOn, std::this_thread::get_id());
    EXPECT_TRUE(watch.expired());
}

TEST(ReleaseInBackground, AHoldThatIsNotTheLastOneOnlyLosesAnOwner) {
    auto object = std::make_shared<int>(7);
    std::shared_ptr<const void> second = object;
    ReleaseInBackground(std::move(second));
    ASSERT_TRUE(waitFor([&] { return object.use_count() == 1; }));
    EXPECT_EQ(*object, 7);
    ReleaseInBackground(nullptr); // nothing to let go of
}

} // namespace
} // namespace quillmap::testing
