#include "views/ShellAndWait.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

using namespace quillmap;
namespace fs = std::filesystem;

namespace {

class CountingHost : public Host {
public:
    void Yield() override { ++yields; }
    int yields = 0;
};

// Counts the yields and keeps the longest time between two of them (the first measured
// from the host's making).
class TimingHost : public Host {
public:
    void Yield() override {
        const auto now = std::chrono::steady_clock::now();
        longest = std::max(longest, now - last);
        last = now;
        ++yields;
    }
    int yields = 0;
    std::chrono::steady_clock::duration longest{};
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string templ = (fs::temp_directory_path() / "quillmap-shell-XXXXXX").string();
        EXPECT_NE(mkdtemp(templ.data()), nullptr);
        path = templ;
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string path;
};

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(ShellAndWait, ArgumentsOutOfRangeStartNothing) {
    ScratchFolder scratch;
    const std::string marker = scratch.path + "/started";
    const std::vector<std::string> touch = {"/usr/bin/touch", marker};
    struct Row {
        const char *name;
        std::vector<std::string> command;
        int32_t timeOut, style, breakMode;
        int32_t expected;
    };
    const Row rows[] = {
        {"no command", {}, 1000, 6, 2, ShellWaitResult::BadArguments},
        {"empty program", {""}, 1000, 6, 2, ShellWaitResult::BadArguments},
        {"blank program", {"   ", marker}, 1000, 6, 2, ShellWaitResult::BadArguments},
        {"negative time-out", touch, -1, 6, 2, ShellWaitResult::BadArguments},
        {"break mode below 0", touch, 1000, 6, -1, ShellWaitResult::BadArguments},
        {"break mode above 2", touch, 1000, 6, 3, ShellWaitResult::BadArguments},
        {"window style below 0", touch, 1000, -1, 2, ShellWaitResult::BadArguments},
        {"window style 5", touch, 1000, 5, 2, ShellWaitResult::BadArguments},
        {"window style 7", touch, 1000, 7, 2, ShellWaitResult::BadArguments},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        CountingHost host;
        ShellRunInfo info;
        info.Pid = 12345;
        EXPECT_EQ(ShellAndWait(r.command, r.timeOut, r.style, r.breakMode, host, {}, &info), r.expected);
        EXPECT_EQ(info.Pid, 0);
        EXPECT_EQ(host.yields, 0);
        EXPECT_FALSE(fs::exists(marker));
    }

    // The values next to the limits are accepted and start the program.
    const Row accepted[] = {
        {"window style 6, break mode 2", touch, 20000, 6, 2, ShellWaitResult::Completed},
        {"window style 0, break mode 0", touch, 1000, 0, 0, ShellWaitResult::Completed},
        {"window style 4, break mode 1", touch, 1000, 4, 1, ShellWaitResult::Completed},
        {"no time limit", touch, 0, 1, 2, ShellWaitResult::Completed},
    };
    for (const Row &r : accepted) {
        SCOPED_TRACE(r.name);
        fs::remove(marker);
        EXPECT_EQ(ShellAndWait(r.command, r.timeOut, r.style, r.breakMode), r.expected);
        EXPECT_TRUE(fs::exists(marker));
    }
}

TEST(ShellAndWait, QuickProcessCompletesWithoutYield) {
    CountingHost host;
    ShellRunInfo info;
    EXPECT_EQ(ShellAndWait({"/bin/true"}, 20000, 6, 2, host, {}, &info), ShellWaitResult::Completed);
    EXPECT_EQ(host.yields, 0);
    EXPECT_GT(info.Pid, 0);
    EXPECT_TRUE(info.ExitKnown);
    EXPECT_TRUE(info.Succeeded());
}

// The message loop turns at least every 50 ms while the process runs: a process of 1.25 s
// without a time limit gives a yield after every slice, some 50 of them, and at least one
// for every 50 ms it ran.
TEST(ShellAndWait, LongerProcessCompletesAfterYieldsWithoutTimeLimit) {
    TimingHost host;
    ShellRunInfo info;
    EXPECT_EQ(ShellAndWait({"sleep", "1.25"}, 0, 6, 2, host, {}, &info), ShellWaitResult::Completed);
    EXPECT_GE(host.yields, 1250 / 50);
    EXPECT_LE(host.longest, std::chrono::milliseconds(200)) << "a turn of the loop came late";
    EXPECT_TRUE(info.Succeeded());
}

// Time-out 1000: the call gives up at the end of the first slice past 1 s of waiting (not at
// a count of whole half-seconds), having turned the loop throughout.
TEST(ShellAndWait, TimeOutLeavesTheProcessRunningAndReapsItLater) {
    TimingHost host;
    ShellRunInfo info;
    const size_t pendingBefore = PendingChildCount();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ShellAndWait({"sleep", "30"}, 1000, 6, 2, host, {}, &info), ShellWaitResult::TimedOut);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(host.yields, 1000 / 50);
    EXPECT_GT(waited, std::chrono::milliseconds(1000));
    EXPECT_LT(waited, std::chrono::milliseconds(1400));
    EXPECT_FALSE(info.Ended);
    EXPECT_FALSE(info.Succeeded());
    ASSERT_GT(info.Pid, 0);
    EXPECT_EQ(kill(info.Pid, 0), 0) << "the timed-out process must still run";
    EXPECT_EQ(PendingChildCount(), pendingBefore + 1);

    // Still running: reaping leaves it on the list.
    ReapFinishedChildren();
    EXPECT_EQ(PendingChildCount(), pendingBefore + 1);

    // Ended by the test, it is reaped by a later call without anyone waiting on it.
    ASSERT_EQ(kill(info.Pid, SIGKILL), 0);
    for (int i = 0; i < 500 && PendingChildCount() > pendingBefore; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ReapFinishedChildren();
    }
    EXPECT_EQ(PendingChildCount(), pendingBefore);
    errno = 0;
    EXPECT_EQ(kill(info.Pid, 0), -1) << "reaped, so no zombie is left";
    EXPECT_EQ(errno, ESRCH);
}

TEST(ShellAndWait, MissingProgramFailsToStart) {
    struct Row { const char *name; std::vector<std::string> command; };
    const Row rows[] = {
        {"path", {"/nonexistent/quillmap-no-such-program", "x"}},
        {"name looked up in PATH", {"quillmap-no-such-program"}},
        {"folder", {"/tmp"}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        CountingHost host;
        ShellRunInfo info;
        EXPECT_EQ(ShellAndWait(r.command, 20000, 6, 2, host, {}, &info), ShellWaitResult::StartFailed);
        EXPECT_EQ(info.Pid, 0);
        EXPECT_EQ(host.yields, 0);
        EXPECT_FALSE(info.Succeeded());
    }
}

TEST(ShellAndWait, OutputGoesToLogsAndTheExitStatusIsKept) {
    ScratchFolder scratch;
    ShellRunInfo info;
    EXPECT_EQ(ShellAndWait({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, 20000, 6, 2, Host::None(),
                           scratch.path, &info),
              ShellWaitResult::Completed);
    EXPECT_EQ(readFile(scratch.path + "/stdout.log"), "out\n");
    EXPECT_EQ(readFile(scratch.path + "/stderr.log"), "err\n");
    ASSERT_TRUE(info.ExitKnown);
    EXPECT_FALSE(info.Succeeded()) << "exit code 3 is no success, though the run completed";

    // A process killed by a signal completed too, without success.
    EXPECT_EQ(ShellAndWait({"/bin/sh", "-c", "kill -9 $$"}, 20000, 6, 2, Host::None(), {}, &info),
              ShellWaitResult::Completed);
    EXPECT_FALSE(info.Succeeded());

    // A log folder that does not exist: the process cannot be started with its logs.
    EXPECT_EQ(ShellAndWait({"/bin/true"}, 20000, 6, 2, Host::None(), scratch.path + "/missing", &info),
              ShellWaitResult::StartFailed);
}

TEST(ShellAndWait, ArgumentsReachTheProgramUninterpreted) {
    ScratchFolder scratch;
    const std::string sentinel = scratch.path + "/X";
    const std::string dollar = "$(touch " + sentinel + ")";
    const std::vector<std::string> args = {"a b", dollar, "\"q\"", "'single'", "semi;colon", "`touch " + sentinel + "`",
                                           "*", ""};
    std::vector<std::string> command = {"/usr/bin/printf", "[%s]\\n"};
    command.insert(command.end(), args.begin(), args.end());
    EXPECT_EQ(ShellAndWait(command, 20000, 6, 2, Host::None(), scratch.path), ShellWaitResult::Completed);
    std::string expected;
    for (const std::string &a : args) expected += "[" + a + "]\n";
    EXPECT_EQ(readFile(scratch.path + "/stdout.log"), expected);
    EXPECT_FALSE(fs::exists(sentinel));
}

TEST(ShellAndWait, ChildGetsNullInputAndNoInheritedDescriptors) {
    ScratchFolder scratch;
    ShellRunInfo info;
    EXPECT_EQ(ShellAndWait({"readlink", "/proc/self/fd/0"}, 20000, 6, 2, Host::None(), scratch.path, &info),
              ShellWaitResult::Completed);
    EXPECT_EQ(readFile(scratch.path + "/stdout.log"), "/dev/null\n");

    // A descriptor opened without close-on-exec is not passed on.
    const int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 3);
    const std::string test = "test -e /proc/self/fd/" + std::to_string(fd);
    EXPECT_EQ(ShellAndWait({"/bin/sh", "-c", test}, 20000, 6, 2, Host::None(), {}, &info),
              ShellWaitResult::Completed);
    close(fd);
    ASSERT_TRUE(info.ExitKnown);
    EXPECT_FALSE(info.Succeeded()) << "the child saw descriptor " << fd;
}

TEST(ShellAndWait, FailedWaitCountsAsEnded) {
    // With SIGCHLD ignored the system reaps the child itself and the wait fails once it has ended.
    struct sigaction ignore {}, saved {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGCHLD, &ignore, &saved), 0);
    CountingHost host;
    ShellRunInfo info;
    const int32_t result = ShellAndWait({"/bin/true"}, 20000, 6, 2, host, {}, &info);
    sigaction(SIGCHLD, &saved, nullptr);
    EXPECT_EQ(result, ShellWaitResult::Completed);
    EXPECT_TRUE(info.Ended);
    EXPECT_FALSE(info.ExitKnown);
    EXPECT_TRUE(info.Succeeded());
    EXPECT_EQ(host.yields, 1) << "the yield comes before the answer of the failed wait is taken";
}
