// Runs independent parts of one computation on a few worker threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace quillmap {

// Worker threads the engine uses at most: the machine's cores, capped at 8.
inline unsigned WorkerCount() {
    const unsigned hw = std::thread::hardware_concurrency();
    return std::clamp(hw, 1u, 8u);
}

// Calls body(part) for part = 0..parts-1, one thread per part, part 0 on the calling
// thread; returns when all have finished. The parts must not touch the same data
// (other than reading), and body must not throw.
template <class Body> void ParallelFor(size_t parts, const Body &body) {
    if (parts == 0) return;
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    for (size_t p = 1; p < parts; ++p) threads.emplace_back([&body, p] { body(p); });
    body(0);
    for (std::thread &t : threads) t.join();
}

} // namespace quillmap
