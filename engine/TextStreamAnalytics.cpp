// The interval model's statistics: interval similarity and novelty, homogeneity,
// sentiment, and the burst scores of terms.
#include "engine/TextStream.h"

#include "engine/Numbers.h"

#include <algorithm>
#include <cmath>

namespace quillmap {

namespace {

// The index's term-by-document matrix.
const SparseMatrixSingle &indexMatrix(const TermDocumentMatrix &index) { return index.TDM; }

// The local-global and temporal ratio: factor x ln(100 f + 1).
float burst(double factor, float share) {
    return static_cast<float>(factor * std::log(100.0 * static_cast<double>(share) + 1.0));
}

// A sentiment cell read as a whole number: its leading number, nearest, halves to even.
// Empty when it has no finite whole value.
std::optional<int32_t> sentimentLevel(std::string_view cell) { return ToInt32(Val(cell)); }

} // namespace

// The matrix class does the work as a sparse product (each interval meets only the later
// intervals that share a kept term), so the copy, the truncation and the mirror cost
// O(stored shares) and the similarities O(sum over terms of the squared number of
// intervals that keep the term).
void TextStream::BuildIntervalSimilarityModel(int32_t trunK) {
    SparseMatrixSingle copy;
    copy.SetMatrix(*TIFM);
    if (trunK > 0) copy.TruncateLocal(trunK);
    *NM = copy.GetSimilarityMatrix(copy, 2, host());
    NM->MakeSymmetric(true);
}

float TextStream::IntervalNoveltyScore(int32_t intervalIndex, uint8_t windowSz) const {
    if (!intervalInRange(intervalIndex) || windowSz == 0 || intervalIndex - windowSz < 1) return 0;
    double sum = 0;
    for (int32_t k = 1; k <= windowSz; ++k) sum += NM->Value(intervalIndex, intervalIndex - k);
    return static_cast<float>(1.0 - sum / windowSz);
}

float TextStream::IntervalHomogScore(int32_t intervalIndex, int16_t sampleStep) const {
    if (!intervalInRange(intervalIndex) || sampleStep < 1 || !TDM) return 0;
    float &cached = homogCache_[static_cast<size_t>(intervalIndex)];
    if (cached != 0) return cached;
    if (IntervalDocCount(intervalIndex) < 2) return 0;
    cached = homogeneity(FirstDocumentIndex(intervalIndex), LastDocumentIndex(intervalIndex), sampleStep);
    return cached;
}

// Homogeneity by running sums.
// Result: the mean over the sampled pairs (a, b), b = a + 1 + k x step, of the cosine of
// the two documents, each cosine the inner product over the product of the documents'
// single-precision magnitudes; a document of magnitude 0 gives 0. Summed in double and
// stored single, it agrees with the pair-by-pair sum of single-precision cosines to
// single-precision rounding.
// Method: with u_a the document scaled by its magnitude, the sum over pairs is the sum over
// a of u_a . (sum of the u_b paired with it); b pairs with a exactly when b > a and
// b - a - 1 is a multiple of step, so the documents of each residue class r (offset mod
// step) meet those of class r + 1 above them. A walk down both classes keeps the running
// sum of the later class in one dense array. O(step + stored elements of the interval).
// Negative values (which no index writes) break the identity of the cosine's rules, so
// such intervals take the pair-by-pair loop. Held against a plain double loop over the
// pairs in TextStreamTest (HomogeneityMatchesPairLoop).
float TextStream::homogeneity(int32_t first, int32_t last, int32_t step) const {
    const SparseMatrixSingle &index = indexMatrix(*TDM);
    if (first < 0 || last <= first) return 0;
    const int32_t n = last - first + 1;
    std::vector<const SparseVectorSingle *> docs(static_cast<size_t>(n));
    std::vector<float> magnitude(static_cast<size_t>(n));
    bool negative = false;
    static const SparseVectorSingle noWords; // a row past the index's last document
    for (int32_t k = 0; k < n; ++k) {
        const SparseVectorSingle *doc = index.Vector(first + k + 1);
        if (!doc) doc = &noWords;
        docs[static_cast<size_t>(k)] = doc;
        magnitude[static_cast<size_t>(k)] = doc->Magnitude();
        for (int32_t p = 1; p <= doc->NZElementCount() && !negative; ++p) negative = doc->ValueByListIndex(p) < 0;
    }

    long long pairs = 0;
    for (int32_t o = 0; o + 1 < n; ++o) pairs += (n - 2 - o) / step + 1;
    double total = 0;

    if (negative) {
        // The cosine as the sparse vector defines it, one pair at a time.
        std::vector<float> dense(static_cast<size_t>(termCount_) + 1, 0.0f);
        for (int32_t b = 1; b < n; ++b) {
            const SparseVectorSingle &vb = *docs[static_cast<size_t>(b)];
            for (int32_t p = 1; p <= vb.NZElementCount(); ++p) {
                const int32_t t = vb.ElementByListIndex(p);
                if (t >= 1 && t <= termCount_) dense[static_cast<size_t>(t)] = vb.ValueByListIndex(p);
            }
            for (int32_t a = b - 1; a >= 0; a -= step) {
                const SparseVectorSingle &va = *docs[static_cast<size_t>(a)];
                float d = 0;
                for (int32_t p = 1; p <= va.NZElementCount(); ++p) {
                    const int32_t t = va.ElementByListIndex(p);
                    if (t >= 1 && t <= termCount_) d += dense[static_cast<size_t>(t)] * va.ValueByListIndex(p);
                }
                const float mb = magnitude[static_cast<size_t>(b)];
                if (!(mb > 0)) continue;
                total += d > 0 ? std::min(1.0f, d / (magnitude[static_cast<size_t>(a)] * mb)) : d;
            }
            for (int32_t p = 1; p <= vb.NZElementCount(); ++p) {
                const int32_t t = vb.ElementByListIndex(p);
                if (t >= 1 && t <= termCount_) dense[static_cast<size_t>(t)] = 0;
            }
        }
        return static_cast<float>(total / static_cast<double>(pairs));
    }

    std::vector<double> running(static_cast<size_t>(termCount_) + 1, 0.0);
    std::vector<int32_t> held;
    auto add = [&](int32_t o) {
        const SparseVectorSingle &v = *docs[static_cast<size_t>(o)];
        const float m = magnitude[static_cast<size_t>(o)];
        if (!(m > 0)) return;
        for (int32_t p = 1; p <= v.NZElementCount(); ++p) {
            const int32_t t = v.ElementByListIndex(p);
            if (t < 1 || t > termCount_) continue;
            double &r = running[static_cast<size_t>(t)];
            if (r == 0) held.push_back(t);
            r += static_cast<double>(v.ValueByListIndex(p)) / m;
        }
    };
    auto against = [&](int32_t o) {
        const SparseVectorSingle &v = *docs[static_cast<size_t>(o)];
        const float m = magnitude[static_cast<size_t>(o)];
        if (!(m > 0)) return 0.0;
        double s = 0;
        for (int32_t p = 1; p <= v.NZElementCount(); ++p) {
            const int32_t t = v.ElementByListIndex(p);
            if (t >= 1 && t <= termCount_) s += running[static_cast<size_t>(t)] * v.ValueByListIndex(p);
        }
        return s / m;
    };
    auto lastOfClass = [&](int32_t r) { return r < n ? r + ((n - 1 - r) / step) * step : -1; };
    for (int32_t r = 0; r < std::min(step, n); ++r) {
        int32_t a = lastOfClass(r);
        int32_t b = lastOfClass((r + 1) % step);
        while (a >= 0) {
            for (; b > a; b -= step) add(b);
            total += against(a);
            a -= step;
        }
        for (int32_t t : held) running[static_cast<size_t>(t)] = 0;
        held.clear();
    }
    return static_cast<float>(total / static_cast<double>(pairs));
}

std::vector<std::array<float, 2>> TextStream::TermSentimentScores(int32_t intervalIndex, uint8_t posSentIdx,
                                                                  uint8_t negSentIdx) const {
    std::vector<std::array<float, 2>> scores(static_cast<size_t>(termCount_) + 1, {0.0f, 0.0f});
    if (!intervalInRange(intervalIndex) || !Corpus || !TDM) return scores;
    if (posSentIdx >= Corpus->FieldCount() || negSentIdx >= Corpus->FieldCount()) return scores;
    const SparseMatrixSingle &index = indexMatrix(*TDM);
    const int32_t first = FirstDocumentIndex(intervalIndex);
    const int32_t last =
        std::min({LastDocumentIndex(intervalIndex), Corpus->DocumentCount() - 1, index.ColCount() - 1});
    const size_t terms = static_cast<size_t>(termCount_) + 1;
    std::vector<double> positive(terms, 0.0), negativeSum(terms, 0.0);
    std::vector<int32_t> rowsWith(terms, 0);
    for (int32_t d = first; d <= last; ++d) {
        const double p = Val(Corpus->Cell(d, posSentIdx));
        const double q = Val(Corpus->Cell(d, negSentIdx));
        const SparseVectorSingle &doc = *index.Vector(d + 1);
        for (int32_t k = 1; k <= doc.NZElementCount(); ++k) {
            const int32_t t = doc.ElementByListIndex(k);
            if (t < 1 || t > termCount_) continue;
            positive[static_cast<size_t>(t)] += p;
            negativeSum[static_cast<size_t>(t)] += q;
            ++rowsWith[static_cast<size_t>(t)];
        }
    }
    for (size_t t = 1; t < terms; ++t)
        if (rowsWith[t] > 0)
            scores[t] = {static_cast<float>(positive[t] / rowsWith[t]),
                         static_cast<float>(negativeSum[t] / rowsWith[t])};
    return scores;
}

float TextStream::TermIntervalSentimentMean(int32_t, int32_t, int16_t) const { return 0; }

bool TextStream::BuildSentimentIntervalFrequencyModel(uint8_t posField, uint8_t negField) {
    SIFM->Reset(10, intervalCount_);
    if (!Corpus || intervalCount_ < 1) return false;
    if (posField >= Corpus->FieldCount() || negField >= Corpus->FieldCount() || Corpus->DocumentCount() < 2)
        return false;
    if (Val(Corpus->Cell(1, negField)) == 0 || Val(Corpus->Cell(1, posField)) == 0) return false;

    const int32_t n = std::min(Corpus->DocumentCount(), LastDocumentIndex(intervalCount_) + 1);
    std::array<int32_t, 11> levels{};
    int32_t c = 1;
    for (int32_t d = 0; d < n; ++d) {
        if ((d & kRowsPerYield) == kRowsPerYield) host().Yield();
        std::optional<int32_t> p = sentimentLevel(Corpus->Cell(d, posField));
        const int32_t positive = (p && *p >= 1 && *p <= 5) ? *p : 1;
        ++levels[static_cast<size_t>(positive + 5)];
        std::optional<int32_t> q = sentimentLevel(Corpus->Cell(d, negField));
        const int32_t negative = (q && *q >= -5 && *q <= -1) ? *q : -1;
        ++levels[static_cast<size_t>(negative + 6)];
        if (d == LastDocumentIndex(c)) {
            for (int32_t level = 1; level <= 10; ++level)
                SIFM->SetValue(level, c, static_cast<float>(levels[static_cast<size_t>(level)]));
            if (d != n - 1) {
                ++c;
                while (c < intervalCount_ && IntervalDocCount(c) == 0) ++c;
            }
            levels.fill(0);
        }
    }
    return true;
}

namespace {

// c(s) for strengths 1..5 of the half that the valence's sign selects (all 0 for 0).
std::array<float, 6> strengthCounts(const SparseMatrixSingle &sifm, int32_t interval, int16_t valence) {
    std::array<float, 6> c{};
    if (valence == 0) return c;
    for (int32_t s = 1; s <= 5; ++s) c[static_cast<size_t>(s)] = sifm.Value(valence > 0 ? 5 + s : 6 - s, interval);
    return c;
}

} // namespace

float TextStream::IntervalSentimentMean(int32_t intervalIndex, int16_t valence) const {
    const int32_t rows = IntervalDocCount(intervalIndex);
    if (rows == 0) return 0;
    const std::array<float, 6> c = strengthCounts(*SIFM, intervalIndex, valence);
    double sum = 0;
    for (int32_t s = 1; s <= 5; ++s) sum += s * static_cast<double>(c[static_cast<size_t>(s)]);
    return static_cast<float>(sum / rows);
}

int32_t TextStream::IntervalSentimentMode(int32_t intervalIndex, int16_t valence) const {
    if (IntervalDocCount(intervalIndex) == 0) return 0;
    const std::array<float, 6> c = strengthCounts(*SIFM, intervalIndex, valence);
    int32_t mode = 0;
    float best = 0;
    for (int32_t s = 1; s <= 5; ++s)
        if (c[static_cast<size_t>(s)] > best) {
            best = c[static_cast<size_t>(s)];
            mode = s;
        }
    return mode;
}

int32_t TextStream::IntervalSentimentMedian(int32_t intervalIndex, int16_t valence) const {
    const int32_t rows = IntervalDocCount(intervalIndex);
    if (rows == 0) return 0;
    const std::array<float, 6> c = strengthCounts(*SIFM, intervalIndex, valence);
    double cumulative = 0;
    for (int32_t s = 1; s <= 5; ++s) {
        cumulative += c[static_cast<size_t>(s)];
        if (cumulative / rows > 0.5) return s;
    }
    return 0;
}

// g = DocFreq / DocCount of the model's index; 0 when either is 0. An index over the first
// rows only counts the corpus's other rows as documents without terms.
double TextStream::corpusShare(int32_t termIndex) const {
    if (!TDM || TDM->DocCount() <= 0) return 0;
    const int32_t documents = std::max(TDM->DocCount(), Corpus ? Corpus->DocumentCount() : 0);
    return static_cast<double>(TDM->DocFreq(termIndex)) / static_cast<double>(documents);
}

float TextStream::RatioBurstScore(int32_t termIndex, int32_t intervalIndex) const {
    const float f = IntervalFrequency(termIndex, intervalIndex);
    const double g = corpusShare(termIndex);
    if (!(f > 0) || !(g > 0)) return 0;
    return burst(f / g, f);
}

float TextStream::TemporalRatioBurstScore(int32_t termIndex, int32_t intervalIndex) const {
    const float f = IntervalFrequency(termIndex, intervalIndex);
    if (!(f > 0)) return 0;
    const float previous = intervalIndex > 1 ? IntervalFrequency(termIndex, intervalIndex - 1) : 0.0f;
    if (previous > 0) return burst(static_cast<double>(f) / previous, f);
    const double g = corpusShare(termIndex);
    return g > 0 ? burst(f / g, f) : 0.0f;
}

// Mean and population standard deviation of every term's shares over all intervals, in
// one pass over the stored shares (absent shares are zeros): sums in double, stored single.
void TextStream::ensureTermStats() const {
    if (termStatsReady_) return;
    const size_t terms = static_cast<size_t>(termCount_) + 1;
    std::vector<double> sum(terms, 0.0), squares(terms, 0.0);
    std::vector<int32_t> present(terms, 0);
    const SparseMatrixSingle &tifm = *TIFM;
    for (int32_t c = 1; c <= intervalCount_; ++c) {
        const SparseVectorSingle &v = *tifm.Vector(c);
        for (int32_t p = 1; p <= v.NZElementCount(); ++p) {
            const int32_t t = v.ElementByListIndex(p);
            if (t < 1 || t > termCount_) continue;
            sum[static_cast<size_t>(t)] += v.ValueByListIndex(p);
            ++present[static_cast<size_t>(t)];
        }
    }
    const double count = intervalCount_;
    for (size_t t = 1; t < terms; ++t) {
        sum[t] /= count; // now the mean
        squares[t] = (count - present[t]) * sum[t] * sum[t];
    }
    for (int32_t c = 1; c <= intervalCount_; ++c) {
        const SparseVectorSingle &v = *tifm.Vector(c);
        for (int32_t p = 1; p <= v.NZElementCount(); ++p) {
            const int32_t t = v.ElementByListIndex(p);
            if (t < 1 || t > termCount_) continue;
            const double deviation = v.ValueByListIndex(p) - sum[static_cast<size_t>(t)];
            squares[static_cast<size_t>(t)] += deviation * deviation;
        }
    }
    for (size_t t = 1; t < terms; ++t) {
        termMeans_[t] = static_cast<float>(sum[t]);
        termStdDevs_[t] = static_cast<float>(std::sqrt(squares[t] / count));
    }
    termStatsReady_ = true;
}

float TextStream::TermIntervalZScore(int32_t termIndex, int32_t intervalIndex) const {
    if (!termInRange(termIndex) || !intervalInRange(intervalIndex)) return 0;
    ensureTermStats();
    const double sd = termStdDevs_[static_cast<size_t>(termIndex)];
    if (!(sd > 0)) return 0;
    const double f = IntervalFrequency(termIndex, intervalIndex);
    return static_cast<float>((f - termMeans_[static_cast<size_t>(termIndex)]) / sd);
}

std::vector<float> TextStream::IntervalBurstScores(int32_t intervalIndex, int32_t measure) const {
    std::vector<float> scores(static_cast<size_t>(termCount_) + 1, 0.0f);
    if (!intervalInRange(intervalIndex) || measure < 0 || measure > 2) return scores;
    const SparseMatrixSingle &tifm = *TIFM;
    const SparseVectorSingle &column = *tifm.Vector(intervalIndex);
    if (measure == 2) {
        ensureTermStats();
        std::vector<float> share(scores.size(), 0.0f);
        for (int32_t p = 1; p <= column.NZElementCount(); ++p) {
            const int32_t t = column.ElementByListIndex(p);
            if (t >= 1 && t <= termCount_) share[static_cast<size_t>(t)] = column.ValueByListIndex(p);
        }
        for (size_t t = 1; t < scores.size(); ++t) {
            const double sd = termStdDevs_[t];
            if (sd > 0) scores[t] = static_cast<float>((static_cast<double>(share[t]) - termMeans_[t]) / sd);
        }
        return scores;
    }
    const SparseVectorSingle *previous = (measure == 1 && intervalIndex > 1) ? tifm.Vector(intervalIndex - 1) : nullptr;
    int32_t q = 1;
    const int32_t previousCount = previous ? previous->NZElementCount() : 0;
    for (int32_t p = 1; p <= column.NZElementCount(); ++p) {
        const int32_t t = column.ElementByListIndex(p);
        const float f = column.ValueByListIndex(p);
        if (t < 1 || t > termCount_ || !(f > 0)) continue;
        float before = 0;
        while (q <= previousCount && previous->ElementByListIndex(q) < t) ++q;
        if (q <= previousCount && previous->ElementByListIndex(q) == t) before = previous->ValueByListIndex(q);
        if (before > 0) {
            scores[static_cast<size_t>(t)] = burst(static_cast<double>(f) / before, f);
        } else {
            const double g = corpusShare(t);
            if (g > 0) scores[static_cast<size_t>(t)] = burst(f / g, f);
        }
    }
    return scores;
}

} // namespace quillmap
