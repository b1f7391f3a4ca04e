// A message-loop probe for the window benchmarks: a short timer whose firings show how long
// the loop went without a turn while a long operation ran.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace quillmap::bench {

// Start() before the operation, Stop() after it. Every firing records the time since the
// previous one (the first since Start), and Stop() records the time since the last firing,
// so a loop that never turned shows the whole run as one gap. The timer is precise, so a
// gap near the interval means the loop turned on time.
class LoopProbe {
public:
    // Gaps longer than slowMs are counted as slow.
    explicit LoopProbe(int intervalMs = 10, double slowMs = 200) : slowNs_(static_cast<int64_t>(slowMs * 1e6)) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(intervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Record(); });
    }
    LoopProbe(const LoopProbe &) = delete;
    LoopProbe &operator=(const LoopProbe &) = delete;

    void Start() {
        maxGapNs_ = 0;
        turns_ = 0;
        slowGaps_ = 0;
        last_ = 0;
        clock_.start();
        timer_.start();
    }
    void Stop() {
        timer_.stop();
        Record();
        --turns_; // the stop is no turn of the loop
    }

    double MaxGapMs() const { return static_cast<double>(maxGapNs_) / 1e6; }
    // Firings between Start and Stop.
    int64_t Turns() const { return turns_; }
    // Gaps longer than slowMs, the last one up to Stop included.
    int64_t SlowGaps() const { return slowGaps_; }

private:
    void Record() {
        const int64_t now = clock_.nsecsElapsed();
        const int64_t gap = now - last_;
        last_ = now;
        maxGapNs_ = std::max(maxGapNs_, gap);
        if (gap > slowNs_) ++slowGaps_;
        ++turns_;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    int64_t slowNs_;
    int64_t last_ = 0;
    int64_t maxGapNs_ = 0;
    int64_t turns_ = 0;
    int64_t slowGaps_ = 0;
};

// Runs of one window command, each timed and watched by a probe; Report writes the slowest
// run, the longest gap, the slow gaps, the loop turns per run and the peak memory.
class TimedRuns {
public:
    template <typename F> void Run(F &&run) {
        const auto t0 = std::chrono::steady_clock::now();
        probe_.Start();
        run();
        probe_.Stop();
        slowest_ = std::max(slowest_, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        maxGap_ = std::max(maxGap_, probe_.MaxGapMs());
        slowGaps_ += probe_.SlowGaps();
        turns_ += probe_.Turns();
        ++runs_;
    }
    void Report(benchmark::State &state) const {
        state.counters["slowest_run_s"] = slowest_;
        state.counters["max_gap_ms"] = maxGap_;
        state.counters["gaps_over_200ms"] = static_cast<double>(slowGaps_);
        state.counters["loop_turns"] = runs_ ? static_cast<double>(turns_) / static_cast<double>(runs_) : 0.0;
        state.counters["peak_MB"] = PeakMegabytes();
    }

private:
    LoopProbe probe_{10, 200};
    double slowest_ = 0, maxGap_ = 0;
    int64_t slowGaps_ = 0, turns_ = 0, runs_ = 0;
};

} // namespace quillmap::bench
