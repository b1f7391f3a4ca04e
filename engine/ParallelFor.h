// Runs independent parts of one computation on a few worker threads.
#pragma once

#include <algorithm>
#include <atomic>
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

// A barrier for short rounds: spins briefly, then yields the processor, so that a
// round of a few microseconds is not dominated by sleeping and waking threads.
class SpinBarrier {
public:
    explicit SpinBarrier(size_t parts) : parts_(parts) {}
    void ArriveAndWait() {
        const size_t generation = generation_.load(std::memory_order_acquire);
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == parts_) {
            arrived_.store(0, std::memory_order_relaxed);
            generation_.fetch_add(1, std::memory_order_release);
            return;
        }
        for (unsigned spins = 0; generation_.load(std::memory_order_acquire) == generation; ++spins)
            if (spins >= 2000) std::this_thread::yield();
    }

private:
    const size_t parts_;
    std::atomic<size_t> arrived_{0};
    std::atomic<size_t> generation_{0};
};

// Runs `steps` rounds on one team of threads: in each round body(part, step) for
// part = 0..parts-1 (part 0 on the calling thread); a round starts only when every
// part of the one before has finished. between(step) runs on the calling thread after
// its round and must not touch the data of the rounds. For loops with many short rounds
// (one per pivot), where a thread per round would cost more than the round.
template <class Body, class Between>
void ParallelSteps(size_t parts, size_t steps, const Body &body, const Between &between) {
    if (parts <= 1) {
        for (size_t step = 0; step < steps; ++step) {
            body(size_t{0}, step);
            between(step);
        }
        return;
    }
    SpinBarrier sync(parts);
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    for (size_t p = 1; p < parts; ++p)
        threads.emplace_back([&, p] {
            for (size_t step = 0; step < steps; ++step) {
                body(p, step);
                sync.ArriveAndWait();
            }
        });
    for (size_t step = 0; step < steps; ++step) {
        body(size_t{0}, step);
        sync.ArriveAndWait();
        between(step);
    }
    for (std::thread &t : threads) t.join();
}

} // namespace quillmap
