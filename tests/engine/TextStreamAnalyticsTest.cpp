// Interval similarity, novelty, homogeneity, sentiment and burst scores.
#include "StreamCorpus.h"

#include "engine/Numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

using namespace quillmap;
using namespace quillmap::testing;

namespace {

// Only the time and the text are given; link and both sentiment strengths keep their defaults, so
// these rows suit the tests that need no sentiment.
std::vector<StreamRow> rowsAt(const std::vector<std::pair<int, std::string>> &rows) {
    std::vector<StreamRow> out;
    for (const auto &[t, text] : rows) out.push_back({std::to_string(t), text});
    return out;
}

// Cosine of two index columns in double; 0 when either is empty.
double cosine(const SparseVectorSingle &a, const SparseVectorSingle &b) {
    // Keyed by element number, so the second loop finds common elements whatever order the two
    // vectors store them in; elements of b that a lacks add to b's norm but not to the product.
    std::map<int32_t, double> x;
    double na = 0, nb = 0, dot = 0;
    for (int32_t p = 1; p <= a.NZElementCount(); ++p) {
        x[a.ElementByListIndex(p)] = a.ValueByListIndex(p);
        na += double(a.ValueByListIndex(p)) * a.ValueByListIndex(p);
    }
    for (int32_t p = 1; p <= b.NZElementCount(); ++p) {
        nb += double(b.ValueByListIndex(p)) * b.ValueByListIndex(p);
        auto it = x.find(b.ElementByListIndex(p));
        if (it != x.end()) dot += it->second * b.ValueByListIndex(p);
    }
    // A vector without elements has norm 0, and dividing by it would give NaN, which would then
    // spread through each mean built on this function.
    if (na == 0 || nb == 0) return 0;
    // The sparse vector's cosine: the inner product divided only when it is above 0.
    return dot > 0 ? dot / std::sqrt(na * nb) : dot;
}

// Mean cosine of the pairs (a, a + 1 + k x step) of rows first..last, by plain loops.
double referenceHomogeneity(const TermDocumentMatrix &index, int32_t first, int32_t last, int32_t step) {
    // Rows first = 3 to last = 8 with step 2 pair 3 with 4, 6, 8; 4 with 5, 7; 5 with 6, 8; 6 with
    // 7; and 7 with 8, which is 9 pairs. Step 1 gives all 15, and a step of 100 leaves the 5
    // neighbouring pairs.
    double sum = 0;
    long long pairs = 0;
    for (int32_t a = first; a < last; ++a)
        for (int32_t b = a + 1; b <= last; b += step) {
            // Row numbers start at 0 and the matrix's vectors at 1, hence the + 1 on both sides.
            sum += cosine(*index.TDM.Vector(a + 1), *index.TDM.Vector(b + 1));
            ++pairs;
        }
    // A single row makes no pair, so the division would be 0 / 0; the score for that case is
    // defined as 0.
    return last - first + 1 >= 2 ? sum / static_cast<double>(pairs) : 0.0;
}

// A model whose NM is set by hand, for novelty.
struct NoveltyModel {
    std::unique_ptr<BuiltStream> s;
    explicit NoveltyModel(int intervals) {
        std::vector<std::pair<int, std::string>> rows;
        // One row per time unit with interval length 1 gives exactly as many intervals as asked
        // for, which keeps the stream's interval count in step with the size NM is reset to below.
        for (int i = 0; i < intervals; ++i) rows.emplace_back(i, "alpha");
        s = BuildStream(rowsAt(rows), 1);
        // Drops whatever NM held; the cases below count on cells that are never set reading as 0.
        s->stream.NM->Reset(intervals, intervals);
    }
    // Sets both halves, because NM is symmetric and the score may read a pair in either order.
    void similar(int32_t i, int32_t j, float v) {
        s->stream.NM->SetValue(i, j, v);
        s->stream.NM->SetValue(j, i, v);
    }
};

} // namespace

TEST(TextStreamNovelty, OneMinusTheMeanSimilarityToThePreviousIntervals) {
    NoveltyModel m(5);
    m.similar(2, 1, 0.25f);
    m.similar(3, 2, 0.5f);
    m.similar(3, 1, 0.75f);
    m.similar(4, 3, 1.0f);
    struct Row {
        const char *name;
        int32_t interval;
        uint8_t window;
        float expected;
    };
    const Row rows[] = {
        {"window 1 is 1 - NM(I, I - 1)", 2, 1, 0.75f},
        {"window 1 on interval 3", 3, 1, 0.5f},
        {"window 2 averages both", 3, 2, 1.0f - (0.5f + 0.75f) / 2},
        {"window 3 counts the missing similarity as 0", 4, 3, 1.0f - (1.0f + 0.0f + 0.0f) / 3},
        {"an interval no later than the window", 2, 2, 0.0f},
        {"the first interval", 1, 1, 0.0f},
        {"a window of 0", 3, 0, 0.0f},
        {"an interval beyond the model", 6, 1, 0.0f},
        {"interval 0", 0, 1, 0.0f},
        {"an interval similar to nothing before it", 5, 1, 1.0f},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_FLOAT_EQ(m.s->stream.IntervalNoveltyScore(r.interval, r.window), r.expected);
    }
}

TEST(TextStreamSimilarity, CosineOfTheShareColumnsMadeSymmetric) {
    const auto rows = rowsAt({{0, "alpha beta"},
                              {1, "alpha gamma"},
                              {2, "beta gamma"},
                              {3, "delta"},
                              {4, "alpha alpha beta"},
                              {5, "delta epsilon"},
                              {9, "epsilon"}});
    // Length 2 puts times 0..1 in interval 1, 2..3 in 2, 4..5 in 3 and 8..9 in 5. The shares of
    // interval 1 are alpha 1, beta 0.5, gamma 0.5 and those of interval 2 are beta, gamma, delta
    // 0.5 each, so their cosine is 0.5 / sqrt(1.5 x 0.75), about 0.471.
    auto s = BuildStream(rows, 2);
    ASSERT_TRUE(s->built);
    TextStream &ts = s->stream;
    // An argument of 0 keeps all terms of each interval; a positive one keeps that many of the
    // largest shares.
    ts.BuildIntervalSimilarityModel(0);
    const int32_t c = ts.IntervalCount();
    ASSERT_EQ(c, 5); // interval 4 (times 6..7) is empty
    ASSERT_EQ(ts.NM->ColCount(), c);
    for (int32_t i = 1; i <= c; ++i)
        for (int32_t j = 1; j <= c; ++j) {
            SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
            // The diagonal is taken as 1 without computing it: for the empty interval 4 the cosine
            // helper would return 0, yet the model holds 1 there.
            const double expected = i == j ? 1.0 : cosine(*ts.TIFM->Vector(i), *ts.TIFM->Vector(j));
            EXPECT_NEAR(ts.NM->Value(i, j), expected, 1e-6);
            // Compared exactly, not within a tolerance: both halves must hold the same float, so a
            // caller may read a pair in either order.
            EXPECT_EQ(ts.NM->Value(i, j), ts.NM->Value(j, i));
        }
    EXPECT_EQ(ts.NM->Value(4, 4), 1.0f);
    // Reading outside 1..c yields 0 instead of failing, on the low side as well as the high one.
    EXPECT_EQ(ts.NM->Value(0, 1), 0.0f);
    EXPECT_EQ(ts.NM->Value(1, c + 1), 0.0f);

    // Truncating to one term per interval: interval 1 keeps "alpha" (its largest share);
    // interval 3 holds four shares of 0.5 and keeps "alpha" too (ties go to the lower term
    // number), interval 2 keeps "beta".
    ts.BuildIntervalSimilarityModel(1);
    // With one term left per interval a cosine can only be 1 or 0, whatever the size of the
    // shares: intervals 1 and 3 hold alpha at 1 and 0.5 and still match fully.
    EXPECT_FLOAT_EQ(ts.NM->Value(1, 3), 1.0f);
    EXPECT_EQ(ts.NM->Value(1, 2), 0.0f);
    EXPECT_EQ(ts.NM->Value(2, 3), 0.0f);
    EXPECT_FLOAT_EQ(ts.TIFM->Value(s->index->TermIndex("gamma"), 1), 0.5f); // TIFM itself is kept
}

TEST(TextStreamHomogeneity, MeanCosineOfTheSampledPairs) {
    // Interval 1: one row; interval 2: two rows; interval 3: six rows, one without terms.
    const auto rows = rowsAt({{0, "alpha beta"},
                              {3, "alpha beta"},
                              {4, "alpha gamma"},
                              {6, "alpha beta gamma"},
                              {6, "beta"},
                              {7, ""},
                              {7, "gamma delta"},
                              {8, "alpha beta gamma"},
                              {8, "delta"}});
    // Length 3 gives interval 1 row 0, interval 2 rows 1..2 and interval 3 rows 3..8. The
    // reference calls below use these row numbers, so adding or moving a row means changing them
    // too.
    auto s = BuildStream(rows, 3);
    ASSERT_TRUE(s->built);
    const TermDocumentMatrix &index = *s->index;
    struct Row {
        const char *name;
        int32_t interval;
        int16_t step;
        double expected;
    };
    const Row cases[] = {
        {"one row", 1, 1, 0.0},
        {"two rows: their cosine", 2, 1, 0.5},
        {"every pair", 3, 1, referenceHomogeneity(index, 3, 8, 1)},
        {"step 2", 3, 2, referenceHomogeneity(index, 3, 8, 2)},
        {"step 3", 3, 3, referenceHomogeneity(index, 3, 8, 3)},
        {"a step beyond the interval: the neighbours only", 3, 100, referenceHomogeneity(index, 3, 8, 100)},
    };
    for (const Row &c : cases) {
        SCOPED_TRACE(c.name);
        // The score is cached per interval, so each case needs its own stream; on a shared one the
        // four cases of interval 3 would all return the value of the first step.
        auto fresh = BuildStream(rows, 3);
        EXPECT_NEAR(fresh->stream.IntervalHomogScore(c.interval, c.step), c.expected, 1e-6);
    }
    // The row without terms pairs with cosine 0, whichever side of the pair it is on.
    EXPECT_NEAR(referenceHomogeneity(index, 3, 8, 100), (1.0 / std::sqrt(3.0) + 0 + 0 + 1.0 / std::sqrt(6.0) + 0) / 5,
                1e-12);

    TextStream &ts = s->stream;
    // A step below 1 gives 0, and so does an interval outside 1..3, as the next lines check.
    EXPECT_EQ(ts.IntervalHomogScore(3, 0), 0.0f);
    EXPECT_EQ(ts.IntervalHomogScore(3, -1), 0.0f);
    EXPECT_EQ(ts.IntervalHomogScore(0), 0.0f);
    EXPECT_EQ(ts.IntervalHomogScore(4), 0.0f);
    // The first computed value stays, whatever step later calls pass.
    const float first = ts.IntervalHomogScore(3, 2);
    EXPECT_EQ(ts.IntervalHomogScore(3, 1), first);
    // A new build empties the cache.
    ASSERT_TRUE(ts.BuildTermIntervalFrequencyModel(kTimeField, 3));
    // Step 1 now yields the mean over all 15 pairs, where the value cached before the build came
    // from the 9 pairs of step 2.
    EXPECT_NEAR(ts.IntervalHomogScore(3, 1), referenceHomogeneity(index, 3, 8, 1), 1e-6);
}

// Compares the score with the plain pair loop on random rows. The seed is fixed, so a failing
// trial number can be reproduced; adding or removing a draw from the generator changes all later
// trials.
TEST(TextStreamHomogeneity, RunningSumsMatchThePairLoop) {
    std::mt19937 rng(20240817);
    const char *vocabulary[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "theta", "kappa"};
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<std::pair<int, std::string>> rows;
        const int n = std::uniform_int_distribution<int>(2, 60)(rng);
        for (int k = 0; k < n; ++k) {
            std::string text;
            if (!rows.empty() && rng() % 5 == 0) {
                text = rows.back().second; // ties: repeated texts
            } else {
                // Zero words is a wanted outcome, as it produces rows without terms, and a word
                // drawn twice gives its term a weight above 1.
                const int words = std::uniform_int_distribution<int>(0, 5)(rng);
                for (int w = 0; w < words; ++w) text += std::string(w ? " " : "") + vocabulary[rng() % 8];
            }
            rows.emplace_back(0, text);
        }
        // Rows 0..n - 1 share time 0 and form interval 1; this row falls in interval 2, so the
        // reference below stops at n - 1 and must not reach row n.
        rows.emplace_back(5, "alpha"); // a second interval
        auto s = BuildStream(rowsAt(rows), 5, nullptr, trial % 2 == 1);
        ASSERT_TRUE(s->built);
        if (trial % 4 == 3) {
            // Values the index never writes: a negative weight takes the pair loop.
            SparseVectorSingle &doc = *s->index->TDM.Vector(1);
            // The guard is needed because the first row may have drawn no words and then has no
            // element to change.
            if (doc.NZElementCount() > 0) doc.SetValueByListIndex(1, -0.75f);
        }
        const int16_t step = static_cast<int16_t>(1 + trial % 5);
        // Computed after the weight has been changed, so the reference sees the same matrix as the
        // score.
        const double expected = referenceHomogeneity(*s->index, 0, n - 1, step);
        const float got = s->stream.IntervalHomogScore(1, step);
        // The tolerance grows with the result because a negative inner product is left undivided
        // and can go below -1: a weight of -0.75 against a term count of 3 gives -2.25.
        EXPECT_NEAR(got, expected, 1e-6 * std::max(1.0, std::abs(expected)));
        // This bound holds for the negative weights too: a positive product is divided by both
        // norms and is at most 1, and any other pair adds 0 or less.
        EXPECT_LE(got, 1.0f + 1e-6f);
    }
}

// The model has one column per interval and ten levels: rows 1..5 count the strengths -5..-1 and
// rows 6..10 the strengths 1..5. A strength of -5 lands in level 1, -1 in level 5, +1 in level 6
// and +3 in level 8.
TEST(TextStreamSentiment, LevelsMeanModeAndMedian) {
    // Interval 1: ten rows with positive strengths 1 x5 and 3 x5, negative -5 everywhere;
    // interval 2: no rows; interval 3: out-of-range values.
    std::vector<StreamRow> rows;
    for (int k = 0; k < 10; ++k) rows.push_back({"0", "alpha", "", k % 2 ? "3" : "1", "-5"});
    rows.push_back({"4", "alpha", "", "7", "0"});
    rows.push_back({"4", "alpha", "", "0", "-9"});
    // Both halves land on the even neighbour here: 2.5 counts as 2 and -1.5 as -2, not as the -1
    // that cutting off the fraction would give.
    rows.push_back({"5", "alpha", "", "2.5", "-1.5"});
    auto s = BuildStream(rows, 2);
    ASSERT_TRUE(s->built);
    TextStream &ts = s->stream;
    ASSERT_EQ(ts.IntervalCount(), 3);
    EXPECT_TRUE(ts.BuildSentimentIntervalFrequencyModel(kPosField, kNegField));
    ASSERT_EQ(ts.SIFM->RowCount(), 10);
    ASSERT_EQ(ts.SIFM->ColCount(), 3);

    struct Level {
        int32_t interval;
        std::vector<float> counts;
    };
    const Level levels[] = {
        {1, {10, 0, 0, 0, 0, 5, 0, 5, 0, 0}},
        {2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // 7 and 0 count as +1, 2.5 as +2; 0, -9 count as -1 and -1.5 as -2.
        {3, {0, 0, 0, 1, 2, 2, 1, 0, 0, 0}},
    };
    for (const Level &l : levels) {
        SCOPED_TRACE(l.interval);
        // Each row adds one count to the negative half and one to the positive half, out-of-range
        // strengths included, so both halves must add up to the interval's number of rows.
        float negatives = 0, positives = 0;
        for (int32_t level = 1; level <= 10; ++level) {
            EXPECT_EQ(ts.SIFM->Value(level, l.interval), l.counts[static_cast<size_t>(level - 1)]) << level;
            (level <= 5 ? negatives : positives) += ts.SIFM->Value(level, l.interval);
        }
        EXPECT_EQ(negatives, static_cast<float>(ts.IntervalDocCount(l.interval)));
        EXPECT_EQ(positives, negatives);
    }

    struct Row {
        const char *name;
        int32_t interval;
        int16_t valence;
        float mean;
        int32_t mode, median;
    };
    // Interval 1 has five rows at 1 and five at 3: the mean is 20 / 10 = 2, the tied mode goes to
    // the weaker level 1, and the median of the even count is the upper middle value 3. Interval 3
    // holds strengths 1, 1, 2 on either side, so the mean is 4 / 3. Negative results are reported
    // as magnitudes.
    const Row cases[] = {
        {"5, 0, 5, 0, 0", 1, 1, 2.0f, 1, 3},
        {"every row -5", 1, -1, 5.0f, 5, 5},
        {"valence reduced to its sign", 1, -7, 5.0f, 5, 5},
        {"valence 0", 1, 0, 0.0f, 0, 0},
        {"an interval without rows", 2, 1, 0.0f, 0, 0},
        {"weak levels, positive", 3, 1, 4.0f / 3, 1, 1},
        {"weak levels, negative", 3, -1, 4.0f / 3, 1, 1},
        {"beyond the model", 4, 1, 0.0f, 0, 0},
    };
    for (const Row &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(ts.IntervalSentimentMean(c.interval, c.valence), c.mean);
        EXPECT_EQ(ts.IntervalSentimentMode(c.interval, c.valence), c.mode);
        EXPECT_EQ(ts.IntervalSentimentMedian(c.interval, c.valence), c.median);
    }
    EXPECT_EQ(ts.TermIntervalSentimentMean(1, 1, 1), 0.0f);
}

// The second row's strengths decide whether the rows carry sentiment. A 0 there makes the build
// return false, while in the test above zeros in later rows only fall back to the weakest level.
TEST(TextStreamSentiment, NoSentimentLeavesTheModelEmpty) {
    struct Row {
        const char *name;
        std::string secondPos, secondNeg;
        uint8_t pos, neg;
    };
    const Row cases[] = {
        {"second row positive 0", "0", "-2", kPosField, kNegField},
        {"second row negative not a number", "3", "none", kPosField, kNegField},
        {"a field past the last one", "3", "-2", kPosField, 40},
    };
    for (const Row &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StreamRow> rows = {
            {"0", "alpha", "", "3", "-2"}, {"1", "alpha", "", c.secondPos, c.secondNeg}, {"5", "alpha", "", "3", "-2"}};
        auto s = BuildStream(rows, 2);
        ASSERT_TRUE(s->built);
        EXPECT_FALSE(s->stream.BuildSentimentIntervalFrequencyModel(c.pos, c.neg));
        // The model is still sized to the interval count when the build returns false, so the
        // scores read empty columns and give 0 for each interval.
        EXPECT_EQ(s->stream.SIFM->ColCount(), s->stream.IntervalCount());
        for (int32_t i = 1; i <= s->stream.IntervalCount(); ++i) {
            EXPECT_EQ(s->stream.SIFM->Vector(i)->NZElementCount(), 0);
            EXPECT_EQ(s->stream.IntervalSentimentMean(i), 0.0f);
            EXPECT_EQ(s->stream.IntervalSentimentMode(i, -1), 0);
            EXPECT_EQ(s->stream.IntervalSentimentMedian(i), 0);
        }
    }
}

// These scores come from the rows themselves, so no sentiment model is built first. In interval 1
// alpha is in two rows, giving (2 + 4) / 2 = 3 and (-1 - 3) / 2 = -2.
TEST(TextStreamSentiment, TermScoresAverageTheRowsHoldingTheTerm) {
    const std::vector<StreamRow> rows = {
        {"0", "alpha beta", "", "2", "-1"},
        {"1", "alpha", "", "4", "-3"},
        {"1", "gamma", "", "5", "-5"},
        {"4", "beta", "", "1.25", "-1"},
    };
    auto s = BuildStream(rows, 2);
    ASSERT_TRUE(s->built);
    const TermDocumentMatrix &index = *s->index;
    const auto scores = s->stream.TermSentimentScores(1, kPosField, kNegField);
    // Terms are numbered from 1, so the result has one extra slot at index 0 and can be indexed by
    // term number directly.
    ASSERT_EQ(scores.size(), static_cast<size_t>(index.TermCount()) + 1);
    struct Row {
        const char *term;
        float pos, neg;
    };
    const Row cases[] = {{"alpha", 3.0f, -2.0f}, {"beta", 2.0f, -1.0f}, {"gamma", 5.0f, -5.0f}};
    for (const Row &c : cases) {
        SCOPED_TRACE(c.term);
        const auto &row = scores[static_cast<size_t>(index.TermIndex(c.term))];
        EXPECT_EQ(row[0], c.pos);
        EXPECT_EQ(row[1], c.neg);
    }
    const auto later = s->stream.TermSentimentScores(3, kPosField, kNegField);
    // The strength is averaged as it was read, 1.25, without the rounding to whole levels that the
    // interval model applies.
    EXPECT_EQ(later[static_cast<size_t>(index.TermIndex("beta"))][0], 1.25f);
    EXPECT_EQ(later[static_cast<size_t>(index.TermIndex("alpha"))][0], 0.0f);
    for (const auto &row : s->stream.TermSentimentScores(1, kPosField, 99)) EXPECT_EQ(row[0] + row[1], 0.0f);
    for (const auto &row : s->stream.TermSentimentScores(9, kPosField, kNegField)) EXPECT_EQ(row[0] + row[1], 0.0f);
}

TEST(TextStreamBursts, RatioTemporalRatioAndZScore) {
    // Intervals of length 2: alpha 1/2, 1, 0, 1/3 (in 3 of 7 rows); beta in every row;
    // gamma only in interval 3.
    const auto rows = rowsAt({{0, "alpha beta"},
                              {1, "beta"},
                              {2, "alpha beta"},
                              {4, "beta gamma"},
                              {6, "alpha beta"},
                              {7, "beta"},
                              {7, "beta"}});
    auto s = BuildStream(rows, 2);
    ASSERT_TRUE(s->built);
    const TextStream &ts = s->stream;
    const TermDocumentMatrix &index = *s->index;
    const int32_t alpha = index.TermIndex("alpha"), beta = index.TermIndex("beta"), gamma = index.TermIndex("gamma");
    // Alpha's share over the whole stream, the baseline that the ratio score divides an interval's
    // share by.
    const double gAlpha = 3.0 / 7;
    // The factor says how far the share exceeds its baseline, and the logarithm of the share in
    // percent damps rare terms; a share of 0 gives log(1) = 0. For alpha in interval 2 the ratio
    // score is 1 / (3 / 7) x ln(101), about 10.77, and the temporal one 1 / 0.5 x ln(101), about
    // 9.23.
    auto burst = [](double factor, double f) { return static_cast<float>(factor * std::log(100 * f + 1)); };

    struct Row {
        const char *name;
        int32_t term, interval;
        float ratio, temporal;
    };
    // The temporal score divides by the previous interval's share. Where there is no previous
    // interval or that share is 0, it falls back to the overall share, which is why gamma gets 1 /
    // (1 / 7) = 7 in both columns.
    const Row cases[] = {
        {"interval 1: temporal equals ratio", alpha, 1, burst(0.5 / gAlpha, 0.5), burst(0.5 / gAlpha, 0.5)},
        {"against the previous share", alpha, 2, burst(1.0 / gAlpha, 1.0), burst(1.0 / 0.5, 1.0)},
        {"a share of 0", alpha, 3, 0.0f, 0.0f},
        {"previous share 0: temporal equals ratio", alpha, 4, burst((1.0 / 3) / gAlpha, 1.0 / 3),
         burst((1.0 / 3) / gAlpha, 1.0 / 3)},
        {"a term in every row", beta, 2, burst(1.0, 1.0), burst(1.0, 1.0)},
        {"gamma after an interval without it", gamma, 3, burst(7.0, 1.0), burst(7.0, 1.0)},
        {"interval 0", alpha, 0, 0.0f, 0.0f},
        {"an interval beyond the model", alpha, 5, 0.0f, 0.0f},
        {"a term out of range", 99, 1, 0.0f, 0.0f},
    };
    for (const Row &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(ts.RatioBurstScore(c.term, c.interval), c.ratio);
        EXPECT_FLOAT_EQ(ts.TemporalRatioBurstScore(c.term, c.interval), c.temporal);
    }

    // z-scores over all four intervals, absent shares counting as 0.
    const double shares[] = {0.5, 1.0, 0.0, 1.0 / 3};
    const double mean = (0.5 + 1.0 + 0.0 + 1.0 / 3) / 4;
    double var = 0;
    for (double f : shares) var += (f - mean) * (f - mean);
    // The divisor is the number of intervals, not one less. For alpha the mean is about 0.458 and
    // the deviation about 0.361, so interval 2 scores about 1.50 and interval 3 about -1.27.
    const double sd = std::sqrt(var / 4);
    for (int32_t i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(ts.TermIntervalZScore(alpha, i), static_cast<float>((shares[i - 1] - mean) / sd));
        EXPECT_EQ(ts.TermIntervalZScore(beta, i), 0.0f); // a constant share
    }
    EXPECT_EQ(ts.TermIntervalZScore(alpha, 0), 0.0f);

    // The call that scores all terms of an interval must give the very same floats as the
    // single-term calls, for measure 0 (ratio), 1 (temporal ratio) and 2 (z-score).
    for (int32_t measure = 0; measure <= 2; ++measure)
        for (int32_t i = 1; i <= ts.IntervalCount(); ++i) {
            SCOPED_TRACE(std::to_string(measure) + " in " + std::to_string(i));
            const std::vector<float> all = ts.IntervalBurstScores(i, measure);
            ASSERT_EQ(all.size(), static_cast<size_t>(index.TermCount()) + 1);
            EXPECT_EQ(all[0], 0.0f);
            for (int32_t t = 1; t <= index.TermCount(); ++t) {
                const float one = measure == 0   ? ts.RatioBurstScore(t, i)
                                  : measure == 1 ? ts.TemporalRatioBurstScore(t, i)
                                                 : ts.TermIntervalZScore(t, i);
                EXPECT_EQ(all[static_cast<size_t>(t)], one) << t;
            }
        }
    // A measure outside 0..2 yields a vector of full length filled with 0, so indexing it by term
    // number still works.
    const std::vector<float> other = ts.IntervalBurstScores(2, 3);
    EXPECT_EQ(other, std::vector<float>(static_cast<size_t>(index.TermCount()) + 1, 0.0f));
}

TEST(TextStreamBursts, ConstantSharesOverManyIntervalsHaveZScore0) {
    // 0.1 summed 5e7 times stalls in single precision; here 2,000 intervals of share 0.1.
    std::vector<std::pair<int, std::string>> rows;
    // Alpha is in one of the ten rows of each interval and beta in all of them, so alpha's share
    // is 0.1 throughout.
    for (int i = 0; i < 2000; ++i)
        for (int k = 0; k < 10; ++k) rows.emplace_back(i, k == 0 ? "alpha beta" : "beta");
    auto s = BuildStream(rowsAt(rows), 1);
    ASSERT_TRUE(s->built);
    const int32_t alpha = s->index->TermIndex("alpha");
    ASSERT_EQ(s->stream.IntervalFrequency(alpha, 7), 0.1f);
    // The result must be exactly 0. As 0.1 has no exact binary form, a rounded mean could differ
    // slightly from the shares, leaving a tiny deviation and a score far from 0.
    for (int32_t i : {1, 999, 2000}) EXPECT_EQ(s->stream.TermIntervalZScore(alpha, i), 0.0f) << i;
}

// Without any document the term's overall share is 0, so the plain formula would divide 0 by 0.
// Interval 2 has no rows either, which covers the temporal score with nothing on both sides.
TEST(TextStreamBursts, ATermWithoutDocumentsScores0) {
    auto s = BuildStream(rowsAt({{0, ""}, {1, ""}, {5, ""}}), 2);
    ASSERT_TRUE(s->built);
    ASSERT_EQ(s->index->DocFreq(1), 0);
    EXPECT_EQ(s->stream.RatioBurstScore(1, 1), 0.0f);
    EXPECT_EQ(s->stream.TemporalRatioBurstScore(1, 2), 0.0f);
    EXPECT_EQ(s->stream.TermIntervalZScore(1, 1), 0.0f);
}

namespace {

// A dense table of doubles indexed from 1 on both sides.
class Grid {
public:
    // Row 0 and column 0 exist but stay unused. A 3 x 4 grid has cols_ = 5 and 20 cells, and (2,
    // 3) is cell 2 x 5 + 3 = 13. The cells start at 0, so the loops below can add to them at once.
    Grid(int32_t rows, int32_t cols)
        : cols_(static_cast<size_t>(cols) + 1), v_((static_cast<size_t>(rows) + 1) * cols_) {}
    double &operator()(int32_t r, int32_t c) { return v_[static_cast<size_t>(r) * cols_ + static_cast<size_t>(c)]; }

private:
    // Must stay declared before v_: members are initialised in declaration order, and the size of
    // v_ is computed from cols_.
    size_t cols_;
    std::vector<double> v_;
};

std::vector<StreamRow> readFixture(const std::string &name) {
    std::ifstream in(std::string(QUILLMAP_FIXTURES) + "/" + name, std::ios::binary);
    std::vector<StreamRow> rows;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::stringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        // getline yields no cell after a trailing tab, so a line with empty last columns comes out
        // short; padding to five keeps the indexes below in range.
        cells.resize(5);
        rows.push_back({cells[0], cells[1], cells[2], cells[3], cells[4]});
    }
    return rows;
}

} // namespace

// The fixture's intervals against plain double loops over its rows.
TEST(TextStreamFixture, ModelsMatchPlainLoopsOverTheRows) {
    const std::vector<StreamRow> rows = readFixture("stream/tweets.tsv");
    ASSERT_EQ(rows.size(), 58u);
    const int32_t length = 3;
    auto s = BuildStream(rows, length, nullptr, true);
    ASSERT_TRUE(s->built);
    TextStream &ts = s->stream;
    const TermDocumentMatrix &index = *s->index;
    const int32_t terms = index.TermCount();
    auto timeOf = [&](size_t d) { return static_cast<int32_t>(Val(rows[d].time)); };
    const int32_t start = timeOf(0);
    // Takes the last row's time as the latest, so the fixture must be in time order. A span of 9
    // with length 3 gives 9 / 3 + 1 = 4 intervals.
    const int32_t count = (timeOf(rows.size() - 1) - start) / length + 1;
    ASSERT_EQ(ts.IntervalCount(), count);

    // Rows of each interval, and the share of each term from the row texts.
    std::vector<std::vector<int32_t>> members(static_cast<size_t>(count) + 1);
    for (size_t d = 0; d < rows.size(); ++d)
        members[static_cast<size_t>((timeOf(d) - start) / length + 1)].push_back(static_cast<int32_t>(d));
    // The fixture must leave interval 4 without rows, so that each comparison below also covers an
    // empty interval.
    ASSERT_TRUE(members[4].empty());
    Grid share(terms, count);
    for (int32_t i = 1; i <= count; ++i) {
        SCOPED_TRACE(i);
        const auto &m = members[static_cast<size_t>(i)];
        EXPECT_EQ(ts.IntervalDocCount(i), static_cast<int32_t>(m.size()));
        if (!m.empty()) {
            EXPECT_EQ(ts.FirstDocumentIndex(i), m.front());
            EXPECT_EQ(ts.LastDocumentIndex(i), m.back());
        }
        for (int32_t d : m) {
            std::stringstream words(rows[static_cast<size_t>(d)].text);
            // Collects the distinct terms of a row: a word repeated within it counts once, because
            // a share is the fraction of rows holding the term, not of its occurrences.
            std::vector<int32_t> seen;
            for (std::string w; words >> w;) {
                const int32_t t = index.TermIndex(w);
                ASSERT_GE(t, 1) << w;
                if (std::find(seen.begin(), seen.end(), t) == seen.end()) seen.push_back(t);
            }
            for (int32_t t : seen) share(t, i) += 1.0 / static_cast<double>(m.size());
        }
    }
    for (int32_t t = 1; t <= terms; ++t)
        for (int32_t i = 1; i <= count; ++i)
            EXPECT_NEAR(ts.IntervalFrequency(t, i), share(t, i), 1e-7) << index.Term(t) << " in " << i;

    // NM: cosine of the share columns, with all terms and with the three largest shares.
    for (int32_t keep : {0, 3}) {
        SCOPED_TRACE(keep);
        Grid kept(terms, count);
        for (int32_t i = 1; i <= count; ++i) {
            std::vector<std::pair<double, int32_t>> order; // larger share first, then the lower term
            for (int32_t t = 1; t <= terms; ++t)
                if (share(t, i) > 0) order.emplace_back(-share(t, i), t);
            // Pairs compare by their first part, then by the second. With the shares negated,
            // ascending order puts the largest share first and settles ties by the lower term
            // number; the sign is undone when the kept shares are stored.
            std::sort(order.begin(), order.end());
            for (size_t k = 0; k < order.size() && (keep == 0 || k < static_cast<size_t>(keep)); ++k)
                kept(order[k].second, i) = -order[k].first;
        }
        ts.BuildIntervalSimilarityModel(keep);
        for (int32_t i = 1; i <= count; ++i)
            for (int32_t j = 1; j <= count; ++j) {
                double dot = 0, ni = 0, nj = 0;
                for (int32_t t = 1; t <= terms; ++t) {
                    dot += kept(t, i) * kept(t, j);
                    ni += kept(t, i) * kept(t, i);
                    nj += kept(t, j) * kept(t, j);
                }
                // The diagonal is 1 even for the empty interval, while any other pair with an
                // empty side is 0.
                const double expected = i == j ? 1.0 : (ni > 0 && nj > 0 ? dot / std::sqrt(ni * nj) : 0.0);
                EXPECT_NEAR(ts.NM->Value(i, j), expected, 1e-6) << i << "," << j;
            }
    }

    // Homogeneity and z-scores.
    for (int32_t i = 1; i <= count; ++i) {
        const auto &m = members[static_cast<size_t>(i)];
        // Passing only the first and last row works because the rows of an interval are
        // consecutive; front() and back() are not read for an empty interval, since the size is
        // tested first.
        const double expected = m.size() < 2 ? 0.0 : referenceHomogeneity(index, m.front(), m.back(), 1);
        EXPECT_NEAR(ts.IntervalHomogScore(i), expected, 1e-6) << i;
    }
    for (int32_t t = 1; t <= terms; ++t) {
        double mean = 0, var = 0;
        for (int32_t i = 1; i <= count; ++i) mean += share(t, i);
        mean /= count;
        for (int32_t i = 1; i <= count; ++i) var += (share(t, i) - mean) * (share(t, i) - mean);
        const double sd = std::sqrt(var / count);
        for (int32_t i = 1; i <= count; ++i) {
            // A term whose share never changes has no deviation and scores 0 instead of being
            // divided by 0.
            const double z = sd > 0 ? (share(t, i) - mean) / sd : 0.0;
            EXPECT_NEAR(ts.TermIntervalZScore(t, i), z, 1e-5 * std::max(1.0, std::abs(z)))
                << index.Term(t) << " in " << i;
        }
    }

    // Link shares and sentiment levels from the rows.
    EXPECT_TRUE(ts.BuildSentimentIntervalFrequencyModel(kPosField, kNegField));
    for (int32_t i = 1; i <= count; ++i) {
        SCOPED_TRACE(i);
        const auto &m = members[static_cast<size_t>(i)];
        int links = 0;
        std::vector<float> levels(11, 0);
        for (int32_t d : m) {
            const StreamRow &r = rows[static_cast<size_t>(d)];
            links += r.link.empty() ? 0 : 1;
            // The cast cuts off fractions, so the fixture's strengths have to be whole numbers:
            // -1.5 would become -1 here, but counts as -2 in the model.
            const int p = static_cast<int>(Val(r.pos)), q = static_cast<int>(Val(r.neg));
            // A positive strength p goes to level p + 5 and a negative q to level q + 6, so 3
            // lands in level 8 and -4 in level 2. Values out of range count as 1 and -1, levels 6
            // and 5. Slot 0 of the eleven stays unused.
            levels[static_cast<size_t>((p >= 1 && p <= 5 ? p : 1) + 5)] += 1;
            levels[static_cast<size_t>((q >= -5 && q <= -1 ? q : -1) + 6)] += 1;
        }
        EXPECT_FLOAT_EQ(ts.URLRatio(i), m.empty() ? 0.0f : static_cast<float>(links) / static_cast<float>(m.size()));
        for (int32_t level = 1; level <= 10; ++level)
            EXPECT_EQ(ts.SIFM->Value(level, i), levels[static_cast<size_t>(level)]) << level;
    }
}
