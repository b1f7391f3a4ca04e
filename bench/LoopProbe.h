// A message-loop probe for the window benchmarks: a short timer whose firings show how long
// the loop went without a turn while a long operation ran.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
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

} // namespace quillmap::bench
