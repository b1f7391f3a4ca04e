// The interval model of one term index: fixed-length time intervals over the time-ordered
// corpus, the term-by-interval share matrix, and the interval statistics built on it.
#pragma once

#include "engine/Dates.h"
#include "engine/DocumentSet.h"
#include "engine/SparseMatrixSingle.h"
#include "engine/TermDocumentMatrix.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmap {

// Intervals count from 1. Interval i covers the time values StartTime + (i - 1) x length
// through StartTime + i x length - 1, where StartTime is row 0's time value; each interval
// owns a consecutive run of corpus rows (possibly none). Term-index document d + 1 is
// corpus row d.
//
// Every member other than the binding and the build expects a successful
// BuildTermIntervalFrequencyModel. Interval numbers outside 1..IntervalCount and term
// numbers outside 1..TermCount read as 0 (or "", or the "no interval" values of
// FirstTermInterval and LastTermInterval); writes with them are ignored.
//
// The matrices are held by shared pointers, so a view can keep showing one after the model
// is replaced; a copy of a model shares them with the original.
class TextStream {
public:
    TextStream();

    // The bound term index and corpus (shared with the window that owns them).
    std::shared_ptr<const TermDocumentMatrix> TDM;
    std::shared_ptr<const DocumentSet> Corpus;
    // Terms x intervals: the share of the interval's rows that contain the term.
    std::shared_ptr<SparseMatrixSingle> TIFM;
    // Intervals x intervals: cosine similarity of the truncated TIFM columns.
    std::shared_ptr<SparseMatrixSingle> NM;
    // 10 sentiment levels x intervals: row counts (rows 1..5 strengths -5..-1, 6..10 +1..+5).
    std::shared_ptr<SparseMatrixSingle> SIFM;
    // Declared for the sentiment similarity; nothing fills or reads it.
    std::shared_ptr<SparseMatrixSingle> SISM;

    // The interval's event text: "|" before each appended description.
    std::string Events(int32_t interval) const;
    void Events(int32_t interval, const std::string &eventDescription);
    // First and last corpus row (0-based); an interval without rows has first = last + 1.
    int32_t FirstDocumentIndex(int32_t interval) const;
    int32_t LastDocumentIndex(int32_t interval) const;
    int32_t IntervalDocCount(int32_t index) const;
    int32_t MaxIntervalDocCount() const { return maxIntervalDocCount_; }
    float IntervalFrequency(int32_t termIndex, int32_t intervalIndex) const;
    int32_t IntervalCount() const { return intervalCount_; }
    int32_t IntervalLength() const { return intervalLength_; }

    void SetTermDocumentMatrix(std::shared_ptr<const TermDocumentMatrix> iTDM) { TDM = std::move(iTDM); }
    void SetDocumentSet(std::shared_ptr<const DocumentSet> iCorpus) { Corpus = std::move(iCorpus); }

    // The interval that holds the date: unit boundaries from row 0's date to the date,
    // divided by the interval length rounded down, plus 1 (0 or less before the base date,
    // above IntervalCount after the last interval). Empty when either date cannot be read,
    // the unit is unknown or no model is built.
    std::optional<int32_t> IntervalFromDateTime(std::string_view dateTimeVal, std::string_view intervalUnit) const;
    // Bounds of any interval number, clamped to the 32-bit range.
    int32_t IntervalLBound(int32_t index) const;
    int32_t IntervalUBound(int32_t index) const;
    // Start of the interval and start of the next one, in the general date form: the start of
    // the unit that holds row 0's date (its second, minute, clock hour, midnight, or the
    // Sunday midnight before it for weeks) plus (interval - 1) x length units, and plus
    // interval x length units. These bounds hold every row of the interval and every date
    // IntervalFromDateTime puts into it. Empty when row 0's date cannot be read, the unit is
    // unknown or no model is built.
    std::optional<std::array<std::string, 2>> IntervalDateTimeBounds(int32_t interval,
                                                                     std::string_view intervalUnit) const;

    // Replaces NM; trunK > 0 keeps only the trunK largest shares of every interval.
    void BuildIntervalSimilarityModel(int32_t trunK);
    // Per term 0..TermCount (entry 0 unused): the mean positive and mean negative sentiment
    // over the interval's rows that contain the term; zeros when a field is not a corpus field.
    std::vector<std::array<float, 2>> TermSentimentScores(int32_t intervalIndex, uint8_t posSentIdx,
                                                          uint8_t negSentIdx) const;
    // 1 - the mean NM similarity to the windowSz intervals before; 0 when there are fewer.
    float IntervalNoveltyScore(int32_t intervalIndex, uint8_t windowSz = 1) const;
    // Mean cosine of the sampled document pairs of the interval, cached per interval (the
    // first computed value is returned whatever sampleStep later calls pass). 0 for a
    // sampleStep below 1.
    float IntervalHomogScore(int32_t intervalIndex, int16_t sampleStep = 1) const;
    // Always 0.
    float TermIntervalSentimentMean(int32_t termIndex, int32_t intervalIndex, int16_t valence = 1) const;
    // Strengths on a 1..5 scale of the half that the sign of valence selects.
    float IntervalSentimentMean(int32_t intervalIndex, int16_t valence = 1) const;
    int32_t IntervalSentimentMode(int32_t intervalIndex, int16_t valence = 1) const;
    int32_t IntervalSentimentMedian(int32_t intervalIndex, int16_t valence = 1) const;
    // Replaces SIFM. True when it was filled; False when the corpus carries no sentiment.
    bool BuildSentimentIntervalFrequencyModel(uint8_t posField, uint8_t negField);
    float RatioBurstScore(int32_t termIndex, int32_t intervalIndex) const;
    float TemporalRatioBurstScore(int32_t termIndex, int32_t intervalIndex) const;
    float TermIntervalZScore(int32_t termIndex, int32_t intervalIndex) const;
    // Scores 0..TermCount of burst measure 0 (ratio), 1 (temporal ratio) or 2 (z-score);
    // element 0 and every element of another measure are 0.
    std::vector<float> IntervalBurstScores(int32_t intervalIndex, int32_t measure) const;

    // The most intervals a model may have. The interval similarity NM holds a value for
    // every pair of intervals that share a term, and the intervals of a tweet corpus nearly
    // all share one (21,600 one-minute intervals of a million tweets stored 21,600^2 values,
    // 3.7 GB, and the build peaked at 7.1 GB); the interval map then copies NM densely twice
    // and lists its pairs. At 10,000 intervals NM stays under 1 GB and the map under 3 GB.
    static constexpr int32_t MaxIntervalCount = 10000;
    // The interval count of a span: (last - first) / length, truncated, plus 1; 0 for a
    // length below 1.
    static long long IntervalCountOf(long long firstTime, long long lastTime, long long intervalLength);
    // The shortest interval length that keeps the span within MaxIntervalCount intervals.
    static long long ShortestIntervalLength(long long firstTime, long long lastTime);

    // Builds the intervals and TIFM from the integer time field. An index that covers the
    // first rows only (fewer documents than the corpus has rows) counts the other rows as rows
    // without terms. False, with the reason sent to the corpus's host, when there is no corpus
    // or index, the length is below 1, the corpus is empty, the field does not exist, the
    // index covers no document or more documents than the corpus has rows, a time value is out
    // of range, the rows are not in time order, the span holds fewer than two intervals or more
    // than MaxIntervalCount (refused before any interval table is sized).
    bool BuildTermIntervalFrequencyModel(uint8_t temporalFieldIndex, int32_t intervalLength);
    // Share of the interval's rows whose link field is not empty.
    float URLRatio(int32_t interval) const;
    // First interval with a non-zero share, IntervalCount + 1 when none.
    int32_t FirstTermInterval(int32_t termIndex) const;
    // Last interval with a non-zero share, 0 when none.
    int32_t LastTermInterval(int32_t termIndex) const;

private:
    bool intervalInRange(int32_t i) const { return i >= 1 && i <= intervalCount_; }
    bool termInRange(int32_t t) const { return t >= 1 && t <= termCount_; }
    Host &host() const;
    // The passes over every row yield once every kRowsPerYield + 1 rows (a mask: a power of
    // two less one), a few milliseconds of work.
    static constexpr int32_t kRowsPerYield = 0x3FFF;
    bool refuse(const std::string &reason);
    void resetIntervals(int32_t count);
    std::optional<DateTime> baseDate() const;
    double corpusShare(int32_t termIndex) const;
    void ensureTermStats() const;
    float homogeneity(int32_t first, int32_t last, int32_t step) const;

    int32_t intervalCount_ = 0;
    int32_t intervalLength_ = 0;
    int32_t startTime_ = 0;
    int32_t endTime_ = 0;
    int32_t maxIntervalDocCount_ = 0;
    int32_t termCount_ = 0;
    // Per interval, entry 0 unused.
    std::vector<int32_t> intervalDocCounts_;
    std::vector<int32_t> firstDocumentIndex_;
    std::vector<int32_t> lastDocumentIndex_;
    std::vector<std::string> events_;
    // Per term, entry 0 unused.
    std::vector<int32_t> firstTermInterval_;
    std::vector<int32_t> lastTermInterval_;
    // Lazily filled caches, emptied by every build; 0 means not computed yet.
    mutable std::vector<float> homogCache_;
    mutable std::vector<float> termMeans_;
    mutable std::vector<float> termStdDevs_;
    mutable bool termStatsReady_ = false;
};

} // namespace quillmap
