#include "views/ShellAndWait.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

extern char **environ;

namespace quillmap {

namespace {

// Short enough that, with the host's own turn after each slice, the message loop turns at
// least every 50 ms while the process runs.
constexpr int32_t kSliceMs = 25;

// Processes left running by a time-out. Only these pids are ever waited for again:
// a wait on any child (-1) could take a process that belongs to someone else.
class PendingChildren {
public:
    ~PendingChildren() { Reap(); } // at program exit: reap what has ended, leave the rest running

    void Add(pid_t pid) {
        std::lock_guard<std::mutex> lock(mutex_);
        pids_.push_back(pid);
    }

    void Reap() {
        std::lock_guard<std::mutex> lock(mutex_);
        auto ended = [](pid_t pid) {
            int status = 0;
            pid_t r;
            do {
                r = waitpid(pid, &status, WNOHANG);
            } while (r < 0 && errno == EINTR);
            return r == pid || r < 0; // ended, or no longer ours to wait for
        };
        pids_.erase(std::remove_if(pids_.begin(), pids_.end(), ended), pids_.end());
    }

    std::size_t Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return pids_.size();
    }

private:
    std::mutex mutex_;
    std::vector<pid_t> pids_;
};

PendingChildren &pending() {
    static PendingChildren list;
    return list;
}

bool onlyBlanks(const std::string &text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

enum class SliceAnswer { Ended, TimedOut, Failed };

// Waits up to one slice for pid to end, polling with short sleeps (1 ms growing to 5 ms,
// so a quick process is seen within a few milliseconds).
SliceAnswer waitSlice(pid_t pid, int &status) {
    using namespace std::chrono;
    const auto start = steady_clock::now();
    const auto slice = milliseconds(kSliceMs);
    auto delay = milliseconds(1);
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return SliceAnswer::Ended;
        if (r < 0) {
            if (errno == EINTR) continue;
            return SliceAnswer::Failed;
        }
        const auto elapsed = steady_clock::now() - start;
        if (elapsed >= slice) return SliceAnswer::TimedOut;
        std::this_thread::sleep_for(std::min<steady_clock::duration>(delay, slice - elapsed));
        delay = std::min(delay * 2, milliseconds(5));
    }
}

// Starts the process; 0 when it could not be started.
pid_t start(const std::vector<std::string> &commandLine, const std::string &logFolder) {
    std::vector<char *> argv;
    argv.reserve(commandLine.size() + 1);
    for (const std::string &a : commandLine) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    const std::string out = logFolder.empty() ? std::string("/dev/null") : logFolder + "/stdout.log";
    const std::string err = logFolder.empty() ? std::string("/dev/null") : logFolder + "/stderr.log";

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) return 0;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return 0;
    }
    int rc = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (rc == 0)
        rc = posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0644);
    if (rc == 0)
        rc = posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0644);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    // The child starts with no blocked signals and the usual dispositions, whatever this program set.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&attr, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr, &defaults);
    if (rc == 0) rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    if (rc == 0) rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

} // namespace

bool ShellRunInfo::Succeeded() const {
    if (!Ended) return false;
    if (!ExitKnown) return true;
    return WIFEXITED(WaitStatus) && WEXITSTATUS(WaitStatus) == 0;
}

int32_t ShellAndWait(const std::vector<std::string> &CommandLine, int32_t TimeOutMs, int32_t WindowStyle,
                     int32_t BreakMode, Host &host, const std::string &LogFolder, ShellRunInfo *info) {
    ShellRunInfo local;
    ShellRunInfo &run = info ? *info : local;
    run = ShellRunInfo{};

    if (CommandLine.empty() || onlyBlanks(CommandLine.front())) return ShellWaitResult::BadArguments;
    if (TimeOutMs < 0) return ShellWaitResult::BadArguments;
    if (BreakMode < 0 || BreakMode > 2) return ShellWaitResult::BadArguments;
    if (WindowStyle < 0 || (WindowStyle > 4 && WindowStyle != 6)) return ShellWaitResult::BadArguments;

    pending().Reap();

    const pid_t pid = start(CommandLine, LogFolder);
    if (pid <= 0) return ShellWaitResult::StartFailed;
    run.Pid = pid;

    // The time-out counts the time since the start, the message loop's turns included.
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    SliceAnswer answer = waitSlice(pid, status);
    int32_t result = ShellWaitResult::Completed;
    while (answer != SliceAnswer::Ended) {
        host.Yield();
        if (answer == SliceAnswer::Failed) {
            result = ShellWaitResult::Completed; // a failed wait counts as an ended process
            run.Ended = true;
            break;
        }
        const auto elapsed = std::chrono::steady_clock::now() - started;
        if (TimeOutMs != 0 && elapsed > std::chrono::milliseconds(TimeOutMs)) {
            result = ShellWaitResult::TimedOut;
            pending().Add(pid);
            break;
        }
        answer = waitSlice(pid, status);
    }
    if (answer == SliceAnswer::Ended) {
        run.Ended = true;
        run.ExitKnown = true;
        run.WaitStatus = status;
    }
    return result;
}

void ReapFinishedChildren() { pending().Reap(); }

std::size_t PendingChildCount() { return pending().Count(); }

} // namespace quillmap
