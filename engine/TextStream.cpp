// The interval model: binding, the interval build and the interval accessors.
#include "engine/TextStream.h"

#include "engine/Dates.h"
#include "engine/Numbers.h"

#include <algorithm>
#include <limits>

namespace quillmap {

namespace {

const char *const kBuildTitle = "Exiting Build TIFM";

int32_t clampToInt32(long long v) {
    return static_cast<int32_t>(
        std::clamp<long long>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The index's term-by-document matrix.
const SparseMatrixSingle &indexMatrix(const TermDocumentMatrix &index) { return index.TDM; }

long long floorDiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

} // namespace

TextStream::TextStream()
    : TIFM(std::make_shared<SparseMatrixSingle>()), NM(std::make_shared<SparseMatrixSingle>()),
      SIFM(std::make_shared<SparseMatrixSingle>()), SISM(std::make_shared<SparseMatrixSingle>()) {}

Host &TextStream::host() const { return Corpus ? Corpus->GetHost() : Host::None(); }

std::string TextStream::Events(int32_t interval) const {
    return intervalInRange(interval) ? events_[static_cast<size_t>(interval)] : std::string();
}

void TextStream::Events(int32_t interval, const std::string &eventDescription) {
    if (!intervalInRange(interval)) return;
    std::string &text = events_[static_cast<size_t>(interval)];
    text += '|';
    text += eventDescription;
}

int32_t TextStream::FirstDocumentIndex(int32_t interval) const {
    return intervalInRange(interval) ? firstDocumentIndex_[static_cast<size_t>(interval)] : 0;
}

int32_t TextStream::LastDocumentIndex(int32_t interval) const {
    return intervalInRange(interval) ? lastDocumentIndex_[static_cast<size_t>(interval)] : 0;
}

int32_t TextStream::IntervalDocCount(int32_t index) const {
    return intervalInRange(index) ? intervalDocCounts_[static_cast<size_t>(index)] : 0;
}

float TextStream::IntervalFrequency(int32_t termIndex, int32_t intervalIndex) const {
    if (!termInRange(termIndex) || !intervalInRange(intervalIndex)) return 0;
    return TIFM->Value(termIndex, intervalIndex);
}

int32_t TextStream::IntervalLBound(int32_t index) const {
    return clampToInt32(static_cast<long long>(startTime_) + (static_cast<long long>(index) - 1) * intervalLength_);
}

int32_t TextStream::IntervalUBound(int32_t index) const {
    return clampToInt32(static_cast<long long>(startTime_) + static_cast<long long>(index) * intervalLength_ - 1);
}

std::optional<DateTime> TextStream::baseDate() const {
    if (!Corpus || Corpus->DocumentCount() < 1 || Corpus->DateTimeField() >= Corpus->FieldCount()) return std::nullopt;
    std::string text(Corpus->Cell(0, Corpus->DateTimeField()));
    std::erase(text, '"');
    return ParseDateTime(text);
}

std::optional<int32_t> TextStream::IntervalFromDateTime(std::string_view dateTimeVal,
                                                        std::string_view intervalUnit) const {
    if (intervalCount_ < 1 || intervalLength_ < 1) return std::nullopt;
    std::optional<DateTime> base = baseDate();
    std::optional<DateTime> date = ParseDateTime(dateTimeVal);
    if (!base || !date) return std::nullopt;
    std::optional<long long> diff = CountUnitBoundaries(*base, *date, intervalUnit);
    if (!diff) return std::nullopt;
    // Floor division: a date one unit before the base date lies in interval 0.
    return clampToInt32(floorDiv(*diff, intervalLength_) + 1);
}

std::optional<std::array<std::string, 2>> TextStream::IntervalDateTimeBounds(int32_t interval,
                                                                             std::string_view intervalUnit) const {
    if (intervalCount_ < 1 || intervalLength_ < 1) return std::nullopt;
    std::optional<DateTime> base = baseDate();
    // Rows are put into intervals by the unit boundaries they lie past the first row's
    // date, so the intervals begin at the start of its unit.
    if (base) base = StartOfUnit(*base, intervalUnit);
    if (!base) return std::nullopt;
    const long long length = intervalLength_;
    std::optional<DateTime> start = AddUnits(*base, (static_cast<long long>(interval) - 1) * length, intervalUnit);
    std::optional<DateTime> end = AddUnits(*base, static_cast<long long>(interval) * length, intervalUnit);
    if (!start || !end) return std::nullopt;
    return std::array<std::string, 2>{FormatGeneralDate(*start), FormatGeneralDate(*end)};
}

long long TextStream::IntervalCountOf(long long firstTime, long long lastTime, long long intervalLength) {
    if (intervalLength < 1) return 0;
    return (lastTime - firstTime) / intervalLength + 1;
}

// (span / length) + 1 <= Max holds exactly when span / length < Max, that is when the
// length exceeds span / Max.
long long TextStream::ShortestIntervalLength(long long firstTime, long long lastTime) {
    const long long span = std::max(0LL, lastTime - firstTime);
    return span / MaxIntervalCount + 1;
}

bool TextStream::refuse(const std::string &reason) {
    host().Notify(reason, kBuildTitle);
    return false;
}

void TextStream::resetIntervals(int32_t count) {
    const size_t n = static_cast<size_t>(count) + 1;
    intervalCount_ = count;
    maxIntervalDocCount_ = 0;
    intervalDocCounts_.assign(n, 0);
    firstDocumentIndex_.assign(n, 0);
    lastDocumentIndex_.assign(n, 0);
    events_.assign(n, std::string());
    homogCache_.assign(n, 0.0f);
    const size_t terms = static_cast<size_t>(termCount_) + 1;
    firstTermInterval_.assign(terms, count + 1);
    lastTermInterval_.assign(terms, 0);
    termMeans_.assign(terms, 0.0f);
    termStdDevs_.assign(terms, 0.0f);
    termStatsReady_ = false;
    TIFM->Reset(termCount_, count);
}

// One pass over the rows and their stored index elements. Each interval keeps the list of
// the terms its rows touched; closing the interval sorts that list, appends the shares to
// the interval's column in ascending term order and clears only those counters, so no
// interval scans all terms. Counts are whole numbers (exact at any corpus size), and each
// share is the count divided by the interval's row count, rounded once to single precision
// (the same value as a single-precision count divided in single precision, while counts stay
// below 2^24). A term counts in a row when the row's column stores it: stored zeros (a
// term that weighting gave the weight 0 because every document holds it) are present, so
// weighted and counted indexes give the same shares.
bool TextStream::BuildTermIntervalFrequencyModel(uint8_t temporalFieldIndex, int32_t intervalLength) {
    termCount_ = TDM ? std::max(0, TDM->TermCount()) : 0;
    intervalLength_ = intervalLength;
    startTime_ = 0;
    endTime_ = 0;
    resetIntervals(0);

    if (!Corpus || !TDM) return refuse("No corpus or term index is bound to the interval model");
    if (intervalLength < 1) return refuse("The interval length must be at least 1");
    const int32_t n = Corpus->DocumentCount();
    if (n < 1) return refuse("The corpus holds no rows");
    if (temporalFieldIndex >= Corpus->FieldCount()) return refuse("The time field is not a field of the corpus");
    // An index may cover the first rows only (the word index's "Max # Docs"): the rows past
    // its last document count as rows without terms.
    const SparseMatrixSingle &index = indexMatrix(*TDM);
    if (TDM->DocCount() < 1 || TDM->DocCount() > n || index.ColCount() < TDM->DocCount())
        return refuse("The term index covers " + FormatInt(TDM->DocCount()) + " documents, the corpus holds " +
                      FormatInt(n) + " rows");

    std::vector<int32_t> times(static_cast<size_t>(n));
    for (int32_t d = 0; d < n; ++d) {
        if ((d & kRowsPerYield) == kRowsPerYield) host().Yield();
        std::optional<int32_t> t = ToInt32(Val(Corpus->Cell(d, temporalFieldIndex)));
        if (!t) return refuse("The time value of row " + FormatInt(d) + " is out of range");
        if (d > 0 && *t < times[static_cast<size_t>(d) - 1])
            return refuse("The rows are not in time order (row " + FormatInt(d) + ")");
        times[static_cast<size_t>(d)] = *t;
    }

    endTime_ = times.back();
    startTime_ = times.front();
    const long long count = IntervalCountOf(startTime_, endTime_, intervalLength);
    if (count > MaxIntervalCount)
        return refuse("An interval length of " + FormatInt(intervalLength) + " gives " + FormatInt(count) +
                      " intervals; at most " + FormatInt(MaxIntervalCount) +
                      " can be built. Use an interval length of at least " +
                      FormatInt(ShortestIntervalLength(startTime_, endTime_)));
    resetIntervals(static_cast<int32_t>(count));
    if (count < 2) {
        host().Notify("Only one interval - reduce intervals or increase data period", kBuildTitle);
        return false;
    }

    std::vector<int32_t> termRows(static_cast<size_t>(termCount_) + 1, 0);
    std::vector<int32_t> touched;
    Host &yieldTo = host();
    int32_t current = 1;
    firstDocumentIndex_[1] = 0;

    auto closeInterval = [&](int32_t c, int32_t nextRow) {
        const int32_t rows = intervalDocCounts_[static_cast<size_t>(c)];
        maxIntervalDocCount_ = std::max(maxIntervalDocCount_, rows);
        lastDocumentIndex_[static_cast<size_t>(c)] = nextRow - 1;
        if (c < intervalCount_) firstDocumentIndex_[static_cast<size_t>(c) + 1] = nextRow;
        SparseVectorSingle &column = *TIFM->Vector(c);
        std::sort(touched.begin(), touched.end());
        for (int32_t t : touched) {
            int32_t &k = termRows[static_cast<size_t>(t)];
            column.SetValue(t, static_cast<float>(static_cast<double>(k) / rows));
            k = 0;
            if (firstTermInterval_[static_cast<size_t>(t)] > c) firstTermInterval_[static_cast<size_t>(t)] = c;
            lastTermInterval_[static_cast<size_t>(t)] = c;
        }
        column.SetDimensionCount(termCount_);
        touched.clear();
        yieldTo.Yield();
    };

    for (int32_t d = 0; d < n; ++d) {
        if ((d & kRowsPerYield) == kRowsPerYield) yieldTo.Yield();
        const long long offset = static_cast<long long>(times[static_cast<size_t>(d)]) - startTime_;
        const int32_t c = static_cast<int32_t>(offset / intervalLength) + 1;
        while (current < c) closeInterval(current++, d);
        ++intervalDocCounts_[static_cast<size_t>(current)];
        const SparseVectorSingle *doc = index.Vector(d + 1);
        const int32_t stored = doc ? doc->NZElementCount() : 0;
        for (int32_t p = 1; p <= stored; ++p) {
            const int32_t t = doc->ElementByListIndex(p);
            if (t < 1 || t > termCount_) continue;
            if (termRows[static_cast<size_t>(t)]++ == 0) touched.push_back(t);
        }
    }
    closeInterval(current, n);
    return true;
}

float TextStream::URLRatio(int32_t interval) const {
    if (!intervalInRange(interval) || !Corpus) return 0;
    const int32_t rows = IntervalDocCount(interval);
    const uint8_t field = Corpus->URLField();
    if (rows == 0 || field >= Corpus->FieldCount()) return 0;
    const int32_t last = std::min(LastDocumentIndex(interval), Corpus->DocumentCount() - 1);
    int32_t withLink = 0;
    for (int32_t d = FirstDocumentIndex(interval); d <= last; ++d)
        if (!Corpus->Cell(d, field).empty()) ++withLink;
    return withLink == 0 ? 0.0f : static_cast<float>(withLink) / static_cast<float>(rows);
}

int32_t TextStream::FirstTermInterval(int32_t termIndex) const {
    if (!termInRange(termIndex) || intervalCount_ < 2) return intervalCount_ + 1;
    return firstTermInterval_[static_cast<size_t>(termIndex)];
}

int32_t TextStream::LastTermInterval(int32_t termIndex) const {
    if (!termInRange(termIndex) || intervalCount_ < 2) return 0;
    return lastTermInterval_[static_cast<size_t>(termIndex)];
}

} // namespace quillmap
