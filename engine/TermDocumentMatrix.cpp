#include "engine/TermDocumentMatrix.h"

#include "engine/Porter.h"
#include "engine/RunAside.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace quillmap {

namespace {

const std::string kEmpty;
// Below this many texts the allocator merges their blocks in well under a hundredth of a second.
constexpr size_t kMergeFreedTextsFrom = 100000;

unsigned workerCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return std::clamp(n, 1u, 8u);
}

} // namespace

void TermDocumentMatrix::SetHost(Host *host) {
    host_ = host ? host : &Host::None();
    hostSet_ = host != nullptr;
}

const std::string &TermDocumentMatrix::Text(int32_t index) const {
    if (index < 1 || index > docCount_ || static_cast<size_t>(index) > docTexts_.size()) return kEmpty;
    return docTexts_[static_cast<size_t>(index - 1)];
}

const std::string &TermDocumentMatrix::Term(int32_t mIndex) const {
    if (mIndex < 1 || mIndex > termCount_ || static_cast<size_t>(mIndex) > terms_.size()) return kEmpty;
    return terms_[static_cast<size_t>(mIndex - 1)];
}

int32_t TermDocumentMatrix::DocFreq(int32_t mIndex) const {
    if (mIndex < 1 || mIndex > termCount_ || static_cast<size_t>(mIndex) > docFreqs_.size()) return 0;
    return docFreqs_[static_cast<size_t>(mIndex - 1)];
}

int32_t TermDocumentMatrix::GlobalFreq(int32_t mIndex) const {
    if (mIndex < 1 || mIndex > termCount_ || static_cast<size_t>(mIndex) > globalFreqs_.size()) return 0;
    return globalFreqs_[static_cast<size_t>(mIndex - 1)];
}

// TermIndex keeps the result of a scan over 1..TermCount for the first term equal to the
// word (or to its stem on a stemmed index) through a map from each term to its first
// number, built on first use after the terms change: O(TermCount) once, then O(1) per
// look-up. Ties (a term listed twice) go to the lower number. Held by the table test of
// look-ups and the randomized test against the literal scan.
int32_t TermDocumentMatrix::TermIndex(std::string termStr) const {
    if (!termIndexValid_) {
        termIndexMap_.clear();
        const size_t n = std::min(terms_.size(), static_cast<size_t>(std::max(termCount_, 0)));
        termIndexMap_.reserve(n);
        for (size_t i = 0; i < n; ++i) termIndexMap_.emplace(terms_[i], static_cast<int32_t>(i + 1));
        termIndexValid_ = true;
    }
    int32_t found = -1;
    if (auto it = termIndexMap_.find(termStr); it != termIndexMap_.end()) found = it->second;
    if (stemmed_) {
        auto it = termIndexMap_.find(Porter::Stem(termStr));
        if (it != termIndexMap_.end() && (found < 0 || it->second < found)) found = it->second;
    }
    return found;
}

std::vector<int32_t> TermDocumentMatrix::Rank2Query(const std::vector<int16_t> & /*query*/, int16_t /*nRetrieve*/,
                                                    bool /*idf*/) {
    return {};
}

size_t TermDocumentMatrix::chunkLength() const {
    const size_t docs = static_cast<size_t>(std::max(docCount_, 0));
    const size_t perWorker = (docs + workerCount() * 4 - 1) / (workerCount() * 4);
    return std::max<size_t>(256, perWorker);
}

// The tasks touch disjoint data and every result is put together in task order by the
// caller, so the outcome does not depend on which thread ran which task.
void TermDocumentMatrix::runTasks(size_t tasks, const std::function<void(size_t)> &work) const {
    const size_t threads = std::min<size_t>(workerCount(), tasks);
    if (threads <= 1) {
        for (size_t i = 0; i < tasks; ++i) {
            work(i);
            host_->Yield();
        }
        return;
    }
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    size_t running = 0;
    std::exception_ptr error;
    auto body = [&] {
        for (;;) {
            const size_t i = next.fetch_add(1);
            if (i >= tasks) break;
            try {
                work(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex);
                if (!error) error = std::current_exception();
                next.store(tasks);
            }
        }
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        finished.notify_one();
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (size_t t = 0; t < threads; ++t) {
        try {
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++running;
            }
            pool.emplace_back(body);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            --running;
            break;
        }
    }
    if (pool.empty()) {
        ++running;
        body();
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (running > 0) {
            finished.wait_for(lock, std::chrono::milliseconds(10));
            lock.unlock();
            host_->Yield();
            lock.lock();
        }
    }
    for (std::thread &t : pool) t.join();
    if (error) std::rethrow_exception(error);
}

// A million texts take about a tenth of a second to free one by one: the worker threads free
// a run each while this thread yields. The allocator puts most of them on its lists of small
// free blocks and merges those lists at the next large allocation or release, a few hundredths
// of a second more on whichever thread makes it; malloc_trim merges them (and hands free
// memory back to the system) on a thread of its own instead of on the window's thread later.
void TermDocumentMatrix::releaseTexts() {
    const size_t docs = docTexts_.size();
    const size_t length = chunkLength();
    runTasks((docs + length - 1) / length, [&](size_t task) {
        const size_t end = std::min(docs, (task + 1) * length);
        for (size_t r = task * length; r < end; ++r) std::string().swap(docTexts_[r]);
    });
    std::vector<std::string>().swap(docTexts_);
    if (docs >= kMergeFreedTextsFrom) RunAside(*host_, [] { malloc_trim(0); });
}

void TermDocumentMatrix::clearTokenCache() {
    tokensValid_ = false;
    tokenTermsValid_ = false;
    std::vector<TokenChunk>().swap(tokenChunks_);
    std::string().swap(dictChars_);
    std::vector<size_t>().swap(dictStarts_);
    std::vector<int32_t>().swap(tokenTerms_);
}

} // namespace quillmap
