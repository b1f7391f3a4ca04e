#include "engine/SparseVectorSingle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <span>
#include <string>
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

namespace {

// The elements as the two spans give them, checked against the list positions.
Elements spanElements(const SparseVectorSingle &v) {
    const std::span<const int32_t> indices = v.ElementIndices();
    const std::span<const float> values = v.ElementValues();
    EXPECT_EQ(indices.size(), static_cast<size_t>(v.NZElementCount()));
    EXPECT_EQ(values.size(), indices.size());
    Elements out;
    for (size_t p = 0; p < indices.size() && p < values.size(); ++p) out.emplace_back(indices[p], values[p]);
    return out;
}

// Same elements and values bit for bit (NaN included), same dimension.
void expectSameVector(const SparseVectorSingle &got, const Elements &expected, int32_t declared) {
    const Elements a = elements(got);
    ASSERT_EQ(a.size(), expected.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].first, expected[i].first) << "position " << i + 1;
        ASSERT_EQ(bits(a[i].second), bits(expected[i].second)) << "position " << i + 1;
    }
    const Elements s = spanElements(got);
    ASSERT_EQ(s.size(), a.size());
    for (size_t i = 0; i < s.size(); ++i) {
        ASSERT_EQ(s[i].first, a[i].first);
        ASSERT_EQ(bits(s[i].second), bits(a[i].second));
    }
    EXPECT_EQ(got.DeclaredDimension(), declared);
    EXPECT_GE(got.Capacity(), got.NZElementCount());
}

} // namespace

// Random edits of every kind against a plain ordered map, in vectors whose sizes keep
// crossing the room of one element (held in the object) and the doublings of the block.
TEST(SparseVectorSingle, StorageFollowsAnOrderedMapUnderRandomEdits) {
    std::mt19937 rng(918273);
    const float palette[] = {1.0f, 0.5f, 2.5f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()};
    for (int trial = 0; trial < 400; ++trial) {
        const int32_t range = std::vector<int32_t>{2, 4, 9, 40, 300}[static_cast<size_t>(trial % 5)];
        std::map<int32_t, float> model;
        int32_t declared = 0;
        SparseVectorSingle v;
        for (int step = 0; step < 200; ++step) {
            const unsigned op = rng() % 100;
            const int32_t e = 1 + static_cast<int32_t>(rng() % static_cast<unsigned>(range));
            const float x = palette[rng() % 6];
            if (op < 45) { // insert, overwrite or (for 0, negative, NaN) delete
                v.SetValue(e, x);
                if (x > 0) model[e] = x;
                else model.erase(e);
            } else if (op < 65) {
                v.DeleteElement(e);
                model.erase(e);
            } else if (op < 75 && !model.empty()) { // any value in place, never a deletion
                const int32_t p = 1 + static_cast<int32_t>(rng() % model.size());
                v.SetValueByListIndex(p, x);
                std::next(model.begin(), p - 1)->second = x;
            } else if (op < 80) {
                v.ShrinkToFit();
                EXPECT_EQ(v.Capacity(), v.NZElementCount());
            } else if (op < 85) {
                SparseVectorSingle copy(v);
                EXPECT_EQ(copy.Capacity(), copy.NZElementCount());
                v = std::move(copy);
            } else if (op < 90) {
                SparseVectorSingle other;
                for (int32_t k = 1; k <= static_cast<int32_t>(rng() % 6); ++k) other.SetValue(k * 7, 1.0f);
                other = v; // over a room of any size
                EXPECT_EQ(other.Capacity(), other.NZElementCount());
                v = other;
            } else if (op < 93) {
                declared = static_cast<int32_t>(rng() % static_cast<unsigned>(range + 1));
                v.SetDimensionCount(declared);
            } else { // rebuilt from its dense copy over a declared dimension
                declared = range;
                std::vector<float> dense(static_cast<size_t>(range), 0.0f);
                for (const auto &[k, value] : model) dense[static_cast<size_t>(k - 1)] = value;
                v.SetVector(dense, range);
                model.clear();
                for (int32_t k = 1; k <= range; ++k)
                    if (dense[static_cast<size_t>(k - 1)] != 0.0f) model[k] = dense[static_cast<size_t>(k - 1)];
            }
            SCOPED_TRACE("trial " + std::to_string(trial) + " step " + std::to_string(step) + " op " + std::to_string(op));
            ASSERT_NO_FATAL_FAILURE(expectSameVector(v, Elements(model.begin(), model.end()), declared));
            const int32_t probe = static_cast<int32_t>(rng() % static_cast<unsigned>(range + 2));
            const auto it = model.find(probe);
            EXPECT_EQ(bits(v.Value(probe)), bits(it == model.end() ? 0.0f : it->second)) << probe;
            EXPECT_EQ(v.IsEmpty(probe), it == model.end()) << probe;
            EXPECT_EQ(v.DimensionCount(), declared != 0 ? declared : (model.empty() ? 0 : model.rbegin()->first));
        }
    }
}

TEST(SparseVectorSingle, CopiesAndMovesCarryElementsDimensionAndCursor) {
    struct Row {
        const char *name;
        std::vector<int32_t> source; // element numbers, each stored with value element / 2
        std::vector<int32_t> target; // what the assigned-to vector held before
    };
    const std::vector<Row> rows = {
        {"empty over empty", {}, {}},
        {"empty over a block", {}, {1, 2, 3, 4, 5}},
        {"one element over a block", {7}, {1, 2, 3}},
        {"a block over one element", {2, 4, 6, 8, 10}, {9}},
        {"a block over a larger block", {3, 5}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"a block over a block of its size", {3, 5, 8}, {1, 2, 9}},
    };
    auto build = [](const std::vector<int32_t> &numbers) {
        SparseVectorSingle v;
        for (int32_t e : numbers) v.SetValue(e, static_cast<float>(e) / 2);
        return v;
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        SparseVectorSingle source = build(r.source);
        source.SetDimensionCount(40);
        source.FirstElementIndex(); // the cursor at position 2
        source.NextElementIndex();
        const Elements expected = elements(source);
        const int32_t next = SparseVectorSingle(source).NextElementIndex();

        SparseVectorSingle assigned = build(r.target);
        assigned = source;
        expectSameVector(assigned, expected, 40);
        EXPECT_EQ(assigned.Capacity(), assigned.NZElementCount()); // a copy holds no spare room
        EXPECT_EQ(assigned.NextElementIndex(), next);
        expectSameVector(source, expected, 40); // the source is untouched

        // The copy is independent: changing it leaves the source as it was.
        assigned.SetValue(1000, 1.0f);
        assigned.DeleteElement(r.source.empty() ? 0 : r.source.front());
        expectSameVector(source, expected, 40);

        SparseVectorSingle moveAssigned = build(r.target);
        SparseVectorSingle donor(source);
        moveAssigned = std::move(donor);
        expectSameVector(moveAssigned, expected, 40);
        EXPECT_EQ(moveAssigned.NextElementIndex(), next);
        // A moved-from vector is a new one, and usable.
        expectSameVector(donor, {}, 0);
        EXPECT_EQ(donor.NextElementIndex(), -1);
        donor.SetValue(3, 1.5f);
        expectSameVector(donor, {{3, 1.5f}}, 0);

        SparseVectorSingle moveBuilt(std::move(moveAssigned));
        expectSameVector(moveBuilt, expected, 40);
        expectSameVector(moveAssigned, {}, 0);

        // Assigning a vector to itself, by copy or by move, changes nothing.
        SparseVectorSingle &alias = source;
        source = alias;
        expectSameVector(source, expected, 40);
        source = std::move(alias);
        expectSameVector(source, expected, 40);
        EXPECT_EQ(source.NextElementIndex(), next);
    }
}

TEST(SparseVectorSingle, GrowthInsertsAndDeletionsKeepTheOrder) {
    // Filled from the top down, every element goes in front of the others: each insert
    // shifts them all, and the room grows past one element, three, six, twelve.
    SparseVectorSingle v;
    Elements expected;
    for (int32_t e = 30; e >= 1; --e) {
        v.SetValue(e * 3, static_cast<float>(e));
        expected.insert(expected.begin(), {e * 3, static_cast<float>(e)});
        ASSERT_NO_FATAL_FAILURE(expectSameVector(v, expected, 0)) << e;
    }
    // Inserts between stored neighbours, then deletions in the middle, at the front and at
    // the back.
    v.SetValue(4, 0.25f);
    v.SetValue(89, 0.5f);
    expected.insert(expected.begin() + 1, {4, 0.25f});
    expected.insert(expected.end() - 1, {89, 0.5f});
    expectSameVector(v, expected, 0);
    for (int32_t e : {45, 3, 90, 4, 89}) {
        v.DeleteElement(e);
        expected.erase(std::find_if(expected.begin(), expected.end(), [e](const auto &x) { return x.first == e; }));
        ASSERT_NO_FATAL_FAILURE(expectSameVector(v, expected, 0)) << e;
    }
    EXPECT_EQ(v.Value(44), 0.0f);
    EXPECT_EQ(v.Value(87), 29.0f);

    // Down to one element and to none: the room given back, the vector still usable.
    while (v.NZElementCount() > 1) v.DeleteElement(v.ElementByListIndex(1));
    v.ShrinkToFit();
    EXPECT_EQ(v.Capacity(), 1);
    expectSameVector(v, {{87, 29.0f}}, 0);
    v.SetValue(2, 2.0f);
    expectSameVector(v, {{2, 2.0f}, {87, 29.0f}}, 0);
    v.DeleteElement(87);
    v.DeleteElement(2);
    v.ShrinkToFit();
    EXPECT_EQ(v.Capacity(), 0);
    expectSameVector(v, {}, 0);
    EXPECT_EQ(v.FirstElementIndex(), -1);
    EXPECT_EQ(v.Magnitude(), 0.0f);
    v.SetValue(5, 4.0f);
    expectSameVector(v, {{5, 4.0f}}, 0);
}

TEST(SparseVectorSingle, MoreElementsThanSixteenBitsCount) {
    constexpr int32_t n = 70000; // past 65,536
    SparseVectorSingle v;
    for (int32_t e = 1; e <= n; ++e) v.SetValue(2 * e, static_cast<float>(e % 1000 + 1));
    ASSERT_EQ(v.NZElementCount(), n);
    EXPECT_EQ(v.ElementIndices().size(), static_cast<size_t>(n));
    EXPECT_EQ(v.ElementByListIndex(n), 2 * n);
    EXPECT_EQ(v.ElementByListIndex(65537), 2 * 65537);
    EXPECT_EQ(v.Value(2 * 65537), static_cast<float>(65537 % 1000 + 1));
    EXPECT_TRUE(v.IsEmpty(2 * 65537 + 1));
    EXPECT_EQ(v.DimensionCount(), 2 * n);

    // An insert and a deletion far past 65,536 positions shift the rest correctly.
    v.SetValue(131075, 0.5f); // between elements 131,074 and 131,076
    EXPECT_EQ(v.ElementByListIndex(65538), 131075);
    EXPECT_EQ(v.ElementByListIndex(65539), 131076);
    v.DeleteElement(4);
    EXPECT_EQ(v.NZElementCount(), n);
    EXPECT_EQ(v.ElementByListIndex(2), 6);
    EXPECT_EQ(v.ElementByListIndex(65537), 131075);

    const SparseVectorSingle copy(v);
    EXPECT_EQ(copy.NZElementCount(), n);
    EXPECT_EQ(copy.Capacity(), n);
    EXPECT_EQ(elements(copy), elements(v));
    EXPECT_EQ(copy.GetVectorArr(2 * n).size(), static_cast<size_t>(2 * n));
    EXPECT_EQ(copy.GetVectorArr(2 * n)[131074], 0.5f);
}
