// Runs one piece of long work on a thread of its own while the window's thread keeps turning
// its message loop, and carries the work's host calls over to the window's thread.
#pragma once

#include "engine/Host.h"

#include <functional>

namespace quillmap {

// Runs work(host) on a new thread and returns when it has ended. Meanwhile the calling thread
// turns its message loop at least every 10 milliseconds (besides the time its own handlers
// take), so the window repaints, its timers run and its handlers answer. The host the work
// is given does nothing on Yield; its Status and Notify calls are carried over to the calling
// thread, in the order made, and handed to `window` there: a Notify while the work
// waits for it to return, so a message box is shown by the window's thread. Nothing else of
// the window may be touched by the work, and the window must not touch what the work writes
// until this returns. An exception thrown by the work is thrown again here once it has ended.
// Without a thread to be had, the work runs on the calling thread with `window` as its host.
void RunInBackground(const std::function<void(Host &)> &work, Host &window);

} // namespace quillmap
