// Lets go of large engine objects on a worker thread while the message loop keeps turning.
#pragma once

#include "engine/Host.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace quillmap {

// Drops these holds on a worker thread and yields through host until it is done: freeing
// the indexes or models of a million tweets takes about a tenth of a second. An object that
// someone else still holds only loses one owner. Nothing may use the objects meanwhile.
template <typename T> void ReleaseWhileYielding(std::vector<std::shared_ptr<T>> old, Host &host) {
    std::atomic<bool> done{false};
    std::thread worker;
    try {
        worker = std::thread([&old, &done] {
            old.clear();
            done.store(true, std::memory_order_release);
        });
    } catch (const std::system_error &) {
        old.clear(); // no thread to be had: freed here
        return;
    }
    while (!done.load(std::memory_order_acquire)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        host.Yield();
    }
    worker.join();
}

} // namespace quillmap
