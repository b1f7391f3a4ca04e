// Runs one outside program as a separate process and waits for it, with a time-out, keeping the host responsive.
#pragma once

#include "engine/Host.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillmap {

// Result codes of ShellAndWait (ShellWaitResult::Completed and so on, plain 32-bit values).
struct ShellWaitResult {
    enum : int32_t {
        Completed = 0,     // the process ended, or the wait itself failed
        StartFailed = 1,   // the program could not be started
        TimedOut = 2,      // the time-out ran out; the process is left running
        BadArguments = 3,  // an argument is out of range; nothing was started
        WaitAbandoned = 4, // kept for the full set of codes; a POSIX wait never reports it
    };
};

// What became of the process of one ShellAndWait call.
struct ShellRunInfo {
    pid_t Pid = 0;          // the started process; 0 when nothing was started
    bool Ended = false;     // the process ended (the wait saw it end, or the wait itself failed)
    bool ExitKnown = false; // the wait collected the exit status (false after a failed wait or a time-out)
    int WaitStatus = 0;     // the raw waitpid status when ExitKnown

    // True when the process ended with exit code 0, or ended with a status nobody could collect.
    bool Succeeded() const;
};

// Starts CommandLine (CommandLine[0] is the program: a path, or a name looked up in PATH;
// the rest are its arguments, passed as they are, never through a shell) and waits for it.
//
// Arguments are checked first, each giving BadArguments without starting anything, in this
// order: no program (the vector is empty or its first element is empty or only blanks);
// TimeOutMs below 0; BreakMode outside 0..2; WindowStyle below 0, or above 4 and not 6.
// WindowStyle and BreakMode have no further effect here: processes have no windows.
//
// Standard input is /dev/null. Standard output and errors go to "stdout.log" and
// "stderr.log" in LogFolder (created or replaced), or to /dev/null when LogFolder is empty.
// No other descriptor of this program is passed on.
//
// The wait runs in slices of 25 ms, so that the message loop turns at least every 50 ms.
// After every slice in which the process did not end, host.Yield() runs, and when TimeOutMs
// is not 0 and the time since the start (the turns of the message loop included) now
// exceeds it, the call gives up with TimedOut (for 20000: at the end of the first slice
// past 20 s). A process that ends within the first slice completes without any yield.
//
// A timed-out process is never stopped: it is kept on a list and reaped, once it has ended,
// by a later call, by ReapFinishedChildren, or when the program exits.
int32_t ShellAndWait(const std::vector<std::string> &CommandLine, int32_t TimeOutMs, int32_t WindowStyle,
                     int32_t BreakMode, Host &host = Host::None(), const std::string &LogFolder = {},
                     ShellRunInfo *info = nullptr);

// Reaps the timed-out processes that have ended since, without waiting for the others.
void ReapFinishedChildren();

// How many timed-out processes are still waiting to be reaped.
std::size_t PendingChildCount();

} // namespace quillmap
