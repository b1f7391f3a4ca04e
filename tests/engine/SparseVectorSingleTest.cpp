#include "engine/SparseVectorSingle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

using namespace quillmap;

namespace {

std::vector<std::pair<int32_t, float>> elements(const SparseVectorSingle &v) {
    std::vector<std::pair<int32_t, float>> out;
    for (int32_t p = 1; p <= v.NZElementCount(); ++p) out.emplace_back(v.ElementByListIndex(p), v.ValueByListIndex(p));
    return out;
}

using Elements = std::vector<std::pair<int32_t, float>>;

SparseVectorSingle fromDense(std::vector<float> dense) {
    SparseVectorSingle v;
    v.SetVector(dense, static_cast<int32_t>(dense.size()));
    return v;
}

uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

} // namespace

TEST(SparseVectorSingle, SetValueKeepsOnlyPositiveValuesInElementOrder) {
    SparseVectorSingle v;
    for (int32_t e : {5, 2, 9}) v.SetValue(e, static_cast<float>(e));
    v.SetValue(2, 0.25f);
    EXPECT_EQ(elements(v), (Elements{{2, 0.25f}, {5, 5.0f}, {9, 9.0f}}));

    v.SetValue(7, 0.0f); // absent, zero: nothing
    v.SetValue(8, -1.0f);
    v.SetValue(0, 3.0f); // element numbers count from 1
    v.SetValue(-4, 3.0f);
    EXPECT_EQ(v.NZElementCount(), 3);

    v.SetValue(5, -2.0f); // stored, negative: removed, later positions shift down
    EXPECT_EQ(elements(v), (Elements{{2, 0.25f}, {9, 9.0f}}));
    v.SetValue(9, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(elements(v), (Elements{{2, 0.25f}}));
    v.SetValue(2, 0.0f);
    EXPECT_EQ(v.NZElementCount(), 0);
    EXPECT_TRUE(v.IsEmpty(2));
}

TEST(SparseVectorSingle, LookUpsAndDeletion) {
    SparseVectorSingle v;
    for (int32_t e = 1; e <= 200; e += 3) v.SetValue(e, static_cast<float>(e) / 2);
    EXPECT_EQ(v.Value(100), 50.0f);
    EXPECT_EQ(v.Value(101), 0.0f);
    EXPECT_FALSE(v.IsEmpty(199));
    EXPECT_TRUE(v.IsEmpty(200));
    v.DeleteElement(4);
    v.DeleteElement(5); // not stored: nothing
    EXPECT_EQ(v.NZElementCount(), 66);
    EXPECT_EQ(v.ElementByListIndex(2), 7);
}

TEST(SparseVectorSingle, ListPositionsAreChecked) {
    SparseVectorSingle v;
    v.SetValue(3, 1.0f);
    v.SetValue(8, 2.0f);
    // Overwrites in place with any value and never deletes.
    v.SetValueByListIndex(2, -4.0f);
    v.SetValueByListIndex(1, 0.0f);
    EXPECT_EQ(elements(v), (Elements{{3, 0.0f}, {8, -4.0f}}));
    for (int32_t bad : {0, -1, 3, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(v.ValueByListIndex(bad), 0.0f);
        EXPECT_EQ(v.ElementByListIndex(bad), 0);
        v.SetValueByListIndex(bad, 9.0f);
    }
    EXPECT_EQ(elements(v), (Elements{{3, 0.0f}, {8, -4.0f}}));
}

TEST(SparseVectorSingle, ElementNumbersStayExactAboveSinglePrecision) {
    // 16,777,217 and 16,777,219 have no single-precision form of their own.
    SparseVectorSingle v;
    v.SetValue(16777219, 1.0f);
    v.SetValue(16777217, 2.0f);
    v.SetValue(16777216, 3.0f);
    EXPECT_EQ(v.NZElementCount(), 3);
    EXPECT_EQ(v.ElementByListIndex(2), 16777217);
    EXPECT_EQ(v.Value(16777217), 2.0f);
    EXPECT_EQ(v.FirstElementIndex(), 16777216);
    EXPECT_EQ(v.NextElementIndex(), 16777217);
    EXPECT_EQ(v.NextElementIndex(), 16777219);
    EXPECT_EQ(v.DimensionCount(), 16777219);
}

TEST(SparseVectorSingle, IterationAndDimension) {
    SparseVectorSingle empty;
    EXPECT_EQ(empty.FirstElementIndex(), -1);
    EXPECT_EQ(empty.LastElementIndex(), 0);
    EXPECT_EQ(empty.NextElementIndex(), -1);
    EXPECT_EQ(empty.DimensionCount(), 0);
    EXPECT_EQ(empty.Magnitude(), 0.0f);

    SparseVectorSingle v;
    for (int32_t e : {4, 6, 10}) v.SetValue(e, 1.0f);
    EXPECT_EQ(v.DimensionCount(), 10);
    std::vector<int32_t> seen;
    for (int32_t e = v.FirstElementIndex(); e != -1; e = v.NextElementIndex()) seen.push_back(e);
    EXPECT_EQ(seen, (std::vector<int32_t>{4, 6, 10}));
    EXPECT_EQ(v.NextElementIndex(), -1);
    EXPECT_EQ(v.LastElementIndex(), 10);

    // A deletion during a walk shifts the positions under the cursor.
    EXPECT_EQ(v.FirstElementIndex(), 4);
    v.DeleteElement(4);
    EXPECT_EQ(v.NextElementIndex(), 10);

    v.SetDimensionCount(50);
    EXPECT_EQ(v.DimensionCount(), 50);
}

TEST(SparseVectorSingle, SimilarityAgainstADenseArray) {
    SparseVectorSingle v;
    v.SetValue(1, 3.0f);
    v.SetValue(3, 4.0f);
    const std::vector<float> other = {0.0f, 5.0f, 2.0f};
    EXPECT_EQ(v.Magnitude(), 5.0f);
    EXPECT_EQ(v.GetSimilarity(other, 1), 8.0f);
    EXPECT_FLOAT_EQ(v.GetSimilarity(other, 2, std::sqrt(29.0f)), 8.0f / (5.0f * std::sqrt(29.0f)));
    EXPECT_EQ(v.GetSimilarity(other, 7, 2.0f), 8.0f);
    // An omitted or non-positive magnitude gives -1, even against itself.
    EXPECT_EQ(v.GetSimilarity(v.GetVectorArr(3), 2), -1.0f);
    EXPECT_EQ(v.GetSimilarity(other, 2, -1.0f), -1.0f);
    EXPECT_EQ(v.GetSimilarity(other, 2, std::numeric_limits<float>::quiet_NaN()), -1.0f);
    // A negative inner product is returned undivided; entries the array lacks read as 0.
    EXPECT_EQ(v.GetSimilarity(std::vector<float>{-1.0f}, 2, 1.0f), -3.0f);
    EXPECT_EQ(v.GetSimilarity(std::vector<float>{}, 1), 0.0f);

    SparseVectorSingle empty;
    EXPECT_EQ(empty.GetSimilarity(other, 2, 1.0f), 0.0f);
    EXPECT_EQ(empty.GetSimilarity(other, 2, 0.0f), -1.0f);
}

TEST(SparseVectorSingle, CosineOfAVectorWithItselfIsAtMostOne) {
    // (0.1, 0.4): dot / (magnitude x magnitude) rounds to 1.00000012 in single precision.
    SparseVectorSingle v;
    v.SetValue(1, 0.1f);
    v.SetValue(2, 0.4f);
    const float m = v.Magnitude();
    float dot = 0.0f;
    dot += 0.1f * 0.1f;
    dot += 0.4f * 0.4f;
    ASSERT_GT(dot / (m * m), 1.0f);
    const std::vector<float> self = v.GetVectorArr(2);
    EXPECT_EQ(v.GetSimilarity(self, 2, m), 1.0f);
    EXPECT_EQ(v.GetSimilarityDX8(self, 2, m), 1.0f);
    EXPECT_EQ(v.GetSimilarity_old(v, self, 2), 1.0f);
    EXPECT_EQ(v.GetSimilarityDX8_old(v, self, 2), 1.0f);
}

TEST(SparseVectorSingle, ZeroMagnitudeGivesNoValueNotNaN) {
    // A stored value whose square underflows: magnitude 0 although the inner product is positive.
    SparseVectorSingle v;
    v.SetValue(1, 1e-30f);
    ASSERT_EQ(v.Magnitude(), 0.0f);
    const std::vector<float> big = {1e20f};
    EXPECT_EQ(v.GetSimilarity(big, 2, 1.0f), -1.0f);
    EXPECT_EQ(v.GetSimilarityDX8(big, 2, 1.0f), -1.0f);
    EXPECT_EQ(v.GetSimilarityDX8(big, 2), -1.0f);

    SparseVectorSingle zeros;
    zeros.SetValue(2, 1.0f);
    zeros.SetValueByListIndex(1, 0.0f);
    zeros.Normalise();
    EXPECT_EQ(elements(zeros), (Elements{{2, 0.0f}}));
}

TEST(SparseVectorSingle, FourAtATimeVariantsSumGroupsFirst) {
    // Grouped: (1e8 + 1 + 1 + 1) + (2 + 2 + 2 + 2) + 8 = 1e8 + 16; one at a time every
    // term below 8 is lost against 1e8, which leaves 1e8 + 8.
    const std::vector<float> dense = {1e8f, 1, 1, 1, 2, 2, 2, 2, 8};
    SparseVectorSingle v;
    for (int32_t e = 1; e <= 9; ++e) v.SetValue(e, 1.0f);
    EXPECT_EQ(v.GetSimilarity(dense, 1), 100000008.0f);
    EXPECT_EQ(v.GetSimilarityDX8(dense, 1), 100000016.0f);
    EXPECT_EQ(v.GetSimilarityDX8_old(v, dense, 1), 100000016.0f);
    EXPECT_EQ(v.GetSimilarity_old(v, dense, 1), 100000008.0f);
    // The older variants divide by the given vector's magnitude times their own.
    SparseVectorSingle w;
    w.SetValue(1, 2.0f);
    SparseVectorSingle u;
    u.SetValue(1, 3.0f);
    EXPECT_EQ(u.GetSimilarity_old(w, w.GetVectorArr(1), 2), 1.0f);
    EXPECT_EQ(u.GetSimilarity_old(w, w.GetVectorArr(1), 1), 6.0f);
}

TEST(SparseVectorSingle, DenseCopies) {
    SparseVectorSingle v;
    v.SetValue(2, 1.5f);
    v.SetValue(7, 2.5f);
    EXPECT_EQ(v.GetVectorArr(3), (std::vector<float>{0.0f, 1.5f, 0.0f}));
    EXPECT_TRUE(v.GetVectorArr().empty()); // no declared dimension
    EXPECT_TRUE(v.GetVectorArr(-2).empty());
    v.SetDimensionCount(8);
    EXPECT_EQ(v.GetVectorArr().size(), 8u);
    EXPECT_EQ(v.GetVectorArr()[6], 2.5f);

    SparseVectorSingle s;
    s.SetValue(1, 1.0f);
    s.SetValue(2, 1.0f);
    s.FirstElementIndex();
    s.NextElementIndex();
    s.SetVector(std::vector<float>{0.0f, -1.5f, 0.0f, 2.0f}, 4);
    EXPECT_EQ(elements(s), (Elements{{2, -1.5f}, {4, 2.0f}}));
    EXPECT_EQ(s.DimensionCount(), 4);
    EXPECT_EQ(s.NextElementIndex(), -1); // the cursor stayed at position 2
    // Entries the array does not have read as 0.
    s.SetVector(std::vector<float>{3.0f}, 5);
    EXPECT_EQ(elements(s), (Elements{{1, 3.0f}}));
    EXPECT_EQ(s.DimensionCount(), 5);
}

TEST(SparseVectorSingle, TruncateLocalKeepsTheLargest) {
    struct Row {
        const char *name;
        std::vector<float> dense;
        int32_t k;
        Elements expected;
    };
    const std::vector<Row> rows = {
        {"tie to the lower number", {5, 2, 2}, 2, {{1, 5.0f}, {2, 2.0f}}},
        {"largest two", {1, 0, 3, 3}, 2, {{3, 3.0f}, {4, 3.0f}}},
        {"k covers the positives", {1, 0, 3, -2}, 2, {{1, 1.0f}, {3, 3.0f}}},
        {"picked zeros are dropped", {1, 0, 3, -2}, 3, {{1, 1.0f}, {3, 3.0f}}},
        {"k above the dimension keeps everything", {1, 0, 3, -2}, 9, {{1, 1.0f}, {3, 3.0f}, {4, -2.0f}}},
        {"k of 0 keeps nothing", {1, 2}, 0, {}},
        {"k above 32767", {1, 2}, 100000, {{1, 1.0f}, {2, 2.0f}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        SparseVectorSingle v = fromDense(r.dense);
        v.TruncateLocal(r.k);
        EXPECT_EQ(elements(v), r.expected);
        EXPECT_EQ(v.DimensionCount(), static_cast<int32_t>(r.dense.size()));
    }

    // Elements above the declared dimension are gone; without a declared dimension the
    // highest element number is the length and none is declared afterwards.
    SparseVectorSingle v = fromDense({4, 1});
    v.SetValue(9, 7.0f);
    v.TruncateLocal(5);
    EXPECT_EQ(elements(v), (Elements{{1, 4.0f}, {2, 1.0f}}));
    SparseVectorSingle w;
    w.SetValue(3, 1.0f);
    w.SetValue(6, 2.0f);
    w.SetValue(8, 3.0f);
    w.TruncateLocal(2);
    EXPECT_EQ(elements(w), (Elements{{6, 2.0f}, {8, 3.0f}}));
    EXPECT_EQ(w.DeclaredDimension(), 0);
}

// The literal selection: the K largest entries of the dense copy by repeated scans
// (ties to the lowest position), then a rebuild from a dense array that holds only them.
Elements literalTruncate(const SparseVectorSingle &v, int32_t k) {
    const std::vector<float> d = v.GetVectorArr();
    const int32_t u = static_cast<int32_t>(d.size());
    int32_t n = std::min(k, u);
    double largest = -100000000.0, smallest = 100000000.0;
    for (float x : d) {
        if (x > largest) largest = x;
        if (x < smallest) smallest = x;
    }
    largest += 1;
    smallest -= 1;
    std::vector<char> taken(d.size(), 0);
    std::vector<int32_t> picks;
    for (int32_t pick = 1; pick <= n; ++pick) {
        double best = smallest - 1;
        int32_t choice = -1;
        for (int32_t i = 1; i <= u; ++i)
            if (!taken[static_cast<size_t>(i - 1)] && d[static_cast<size_t>(i - 1)] > best) {
                choice = i;
                best = d[static_cast<size_t>(i - 1)];
            }
        if (choice < 0) continue; // no candidate left (only values that are not numbers)
        taken[static_cast<size_t>(choice - 1)] = 1;
        picks.push_back(choice);
    }
    std::vector<float> kept(d.size(), 0.0f);
    for (int32_t p : picks) kept[static_cast<size_t>(p - 1)] = d[static_cast<size_t>(p - 1)];
    return elements(fromDense(kept));
}

TEST(SparseVectorSingle, TruncateLocalMatchesTheDenseSelection) {
    std::mt19937 rng(20240607);
    const float palette[] = {0.5f, 1.0f, 2.0f, 0.25f, -1.0f, -0.5f, 3.0f};
    for (int trial = 0; trial < 3000; ++trial) {
        const int32_t dim = 1 + static_cast<int32_t>(rng() % 40);
        SparseVectorSingle v;
        for (int32_t e = 1; e <= dim + 3; ++e) {
            const unsigned roll = rng() % 10;
            if (roll < 4) continue;
            // Few distinct values, so ties are common.
            v.SetValue(e, roll < 8 ? palette[rng() % 4] : std::ldexp(static_cast<float>(rng() % 1000), -7));
        }
        v.SetDimensionCount(dim);
        // Stored zeros, negatives and the odd NaN or minus infinity through the list writer.
        for (int32_t p = 1; p <= v.NZElementCount(); ++p) {
            const unsigned roll = rng() % 20;
            if (roll < 3) v.SetValueByListIndex(p, 0.0f);
            else if (roll < 6) v.SetValueByListIndex(p, palette[4 + rng() % 2]);
            else if (roll == 6 && trial % 7 == 0) v.SetValueByListIndex(p, std::numeric_limits<float>::quiet_NaN());
            else if (roll == 7 && trial % 11 == 0) v.SetValueByListIndex(p, -std::numeric_limits<float>::infinity());
        }
        const int32_t k = static_cast<int32_t>(rng() % (dim + 4)) - 1;
        SCOPED_TRACE(trial);
        const Elements expected = literalTruncate(v, k);
        SparseVectorSingle fast = v;
        fast.TruncateLocal(k);
        const Elements got = elements(fast);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, expected[i].first);
            EXPECT_EQ(bits(got[i].second), bits(expected[i].second));
        }
        EXPECT_EQ(fast.DimensionCount(), dim);
    }
}

TEST(SparseVectorSingle, NormaliseGivesLengthOne) {
    SparseVectorSingle v;
    v.SetValue(2, 3.0f);
    v.SetValue(5, 0.7f);
    v.SetValue(11, 12.5f);
    v.Normalise();
    EXPECT_NEAR(v.Magnitude(), 1.0f, 1e-6f);
    SparseVectorSingle empty;
    empty.Normalise();
    EXPECT_EQ(empty.NZElementCount(), 0);
    v.TruncateGlobal(0.5f); // does nothing
    EXPECT_EQ(v.NZElementCount(), 3);
}
