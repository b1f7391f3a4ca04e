// How the corpus store shares its work out over the worker threads: the read and split of
// a file and the derived fields run their items and blocks through these.
#pragma once

#include "engine/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <vector>

namespace quillmap {

// Runs work(item, worker) for item = 0..items-1 on up to WorkerCount() threads (the calling
// one among them), each taking the next item from a shared counter; worker is the thread's
// number (0..WorkerCount()-1), for the writers of a ColumnBuilder. Items must not write the
// same data. The first exception thrown by work is rethrown here once every thread has
// stopped; items not yet started are then skipped.
template <class Work> void ForEachItem(size_t items, const Work &work) {
    const size_t workers = std::min<size_t>(WorkerCount(), items);
    if (workers <= 1) {
        for (size_t i = 0; i < items; ++i) work(i, size_t{0});
        return;
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::exception_ptr> errors(workers);
    ParallelFor(workers, [&](size_t t) {
        try {
            for (size_t i = next++; i < items && !failed.load(std::memory_order_relaxed); i = next++) work(i, t);
        } catch (...) {
            errors[t] = std::current_exception();
            failed = true;
        }
    });
    for (const std::exception_ptr &e : errors)
        if (e) std::rethrow_exception(e);
}

// The number of blocks of `per` items that cover `total` items.
inline size_t BlockCount(size_t total, size_t per) { return (total + per - 1) / per; }

// Calls work(block, first, end, worker) through ForEachItem for the consecutive blocks
// [first, end) of `per` items (the last one shorter) that cover 0..total-1. How the blocks
// fall to the threads never changes the result as long as each writes only its own part.
template <class Work> void ForEachBlock(size_t total, size_t per, const Work &work) {
    ForEachItem(BlockCount(total, per), [&](size_t block, size_t worker) {
        const size_t first = block * per;
        work(block, first, std::min(total, first + per), worker);
    });
}

} // namespace quillmap
