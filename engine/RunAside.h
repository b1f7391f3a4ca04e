// Runs one piece of work on a thread of its own while the calling thread keeps yielding.
#pragma once

#include "engine/Host.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <system_error>
#include <thread>

namespace quillmap {

// Runs work on a worker thread while the calling thread yields to the host every few
// milliseconds, and returns when it is done; work must not call the host. Without a host to
// yield to, or without a thread to be had, it runs on the calling thread. A failure of work,
// or of a yield, reaches the caller once the worker has finished.
template <class Work> void RunAside(Host &host, Work &&work) {
    if (&host == &Host::None()) {
        work();
        return;
    }
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            done.store(true, std::memory_order_release);
        });
    } catch (const std::system_error &) {
        work();
        return;
    }
    try {
        while (!done.load(std::memory_order_acquire)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            host.Yield();
        }
    } catch (...) {
        worker.join();
        throw;
    }
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

} // namespace quillmap
