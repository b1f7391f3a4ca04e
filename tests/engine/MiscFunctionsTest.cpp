/*
 * Tests of the regular-file check, the weighted Shell sort, the top-N choice and the string swap.
 * Small tables carry results worked out by hand. Larger inputs from fixed random seeds go both to
 * the engine routine and to its literal counterpart in the oracle namespace, and the two results
 * must agree, order of ties included. A counting host passed to some of the sorts also shows how
 * many gap passes were made.
 */
#include "engine/MiscFunctions.h"

#include "LiteralOracles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

using namespace quillmap;
namespace fs = std::filesystem;

namespace {

// Weights are k / distinct with k below distinct, so they lie in 0..1 and repeat often when
// distinct is small. NodeA holds the starting position, which keeps edges of equal weight
// distinguishable after sorting.
std::vector<WeightedEdge> randomEdges(std::mt19937 &rng, size_t n, int distinct) {
    std::uniform_int_distribution<int> pick(0, distinct - 1);
    std::vector<WeightedEdge> edges(n);
    for (size_t i = 0; i < n; ++i)
        edges[i] = {static_cast<float>(pick(rng)) / static_cast<float>(distinct), static_cast<int32_t>(i),
                    static_cast<int32_t>(rng() % 1000)};
    return edges;
}

class CountingHost : public Host {
public:
    void Yield() override { ++yields; }
    int yields = 0;
};

} // namespace

// A link is judged by its target: the one to plain.txt counts, the dangling one and the one to a
// folder do not. The process id in the folder name keeps parallel runs apart.
TEST(MiscFunctions, FileExistsOnlyForRegularFiles) {
    const fs::path dir = fs::temp_directory_path() / ("quillmap_fileexists_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path plain = dir / "plain.txt";
    const fs::path hidden = dir / ".hidden";
    const fs::path readOnly = dir / "readonly.txt";
    std::ofstream(plain) << "x";
    std::ofstream(hidden) << "x";
    std::ofstream(readOnly) << "x";
    fs::permissions(readOnly, fs::perms::owner_read);
    fs::create_symlink(plain, dir / "link");
    fs::create_symlink(dir / "missing", dir / "dangling");
    fs::create_directory_symlink(dir, dir / "dirlink");

    struct Row { const char *name; std::string path; bool expected; };
    const Row rows[] = {
        {"regular file", plain.string(), true},
        {"hidden file", hidden.string(), true},
        {"read-only file", readOnly.string(), true},
        {"link to a file", (dir / "link").string(), true},
        {"dangling link", (dir / "dangling").string(), false},
        {"folder", dir.string(), false},
        {"link to a folder", (dir / "dirlink").string(), false},
        {"missing file", (dir / "missing").string(), false},
        {"empty path", "", false},
        {"device", "/dev/null", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(MiscFunctions::FileExists(r.path), r.expected);
    }
    fs::permissions(readOnly, fs::perms::owner_all);
    // dirlink points back at its own folder; remove_all deletes links without following them, so
    // this ends.
    fs::remove_all(dir);
}

TEST(MiscFunctions, ShellSortSmallCases) {
    // Three edges give the single gap 1: weights 3 1 2 become 1 3 2, then 1 2 3. The descending
    // call starts from that result.
    std::vector<WeightedEdge> edges = {{3, 0, 1}, {1, 2, 3}, {2, 4, 5}};
    MiscFunctions::ShellSortWeighted(edges, false);
    EXPECT_EQ(edges, (std::vector<WeightedEdge>{{1, 2, 3}, {2, 4, 5}, {3, 0, 1}}));
    MiscFunctions::ShellSortWeighted(edges, true);
    EXPECT_EQ(edges, (std::vector<WeightedEdge>{{3, 0, 1}, {2, 4, 5}, {1, 2, 3}}));

    std::vector<WeightedEdge> one = {{0.5f, 7, 9}};
    CountingHost host;
    MiscFunctions::ShellSortWeighted(one, false, host);
    EXPECT_EQ(one, (std::vector<WeightedEdge>{{0.5f, 7, 9}}));
    EXPECT_EQ(host.yields, 0); // gap 0: no pass

    std::vector<WeightedEdge> two = {{0.5f, 1, 2}, {0.25f, 3, 4}};
    MiscFunctions::ShellSortWeighted(two, false, host);
    EXPECT_EQ(two, (std::vector<WeightedEdge>{{0.25f, 3, 4}, {0.5f, 1, 2}}));
    // Two edges give one pass, gap 1. The host is shared with the call before, so the total is 1
    // only because that call added nothing.
    EXPECT_EQ(host.yields, 1);

    // The sort is not stable: gap 2 moves record 2 (weight 0) in front of record 1.
    std::vector<WeightedEdge> ties = {{1, 0, 0}, {0, 1, 1}, {0, 2, 2}, {1, 3, 3}};
    // After gap 2 the weights read 0 0 1 1. The gap 1 pass compares strictly and moves nothing, so
    // record 2 stays ahead of record 1.
    MiscFunctions::ShellSortWeighted(ties, false);
    EXPECT_EQ(ties, (std::vector<WeightedEdge>{{0, 2, 2}, {0, 1, 1}, {1, 0, 0}, {1, 3, 3}}));
}

// Sizes that reach the one-thread path, the chain bands and the row blocks, with odd
// and even gaps; weights with few distinct values so that ties are everywhere.
TEST(MiscFunctions, ShellSortMatchesLiteralOnTiedWeights) {
    std::mt19937 rng(20110501);
    struct Row { size_t n; int distinct; bool descending; };
    // 65535 halves through odd gaps only (32767, 16383, ... 1), 65536 through even ones down to
    // the last.
    const Row rows[] = {{17, 3, false},     {1000, 5, true},      {65535, 7, false},   {65536, 2, true},
                        {100003, 50, false}, {131072, 1000, true}, {250001, 9, false}, {300000, 100000, true}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "n=" << r.n << " distinct=" << r.distinct << " desc=" << r.descending);
        std::vector<WeightedEdge> edges = randomEdges(rng, r.n, r.distinct);
        std::vector<WeightedEdge> expected = edges;
        oracle::ShellSortWeighted(expected, r.descending);
        CountingHost host;
        MiscFunctions::ShellSortWeighted(edges, r.descending, host);
        ASSERT_EQ(edges, expected);
        int passes = 0;
        // Repeats the halving of the sort, one yield for each gap: n = 17 gives 8, 4, 2, 1, so
        // four yields.
        for (size_t gap = r.n / 2; gap; gap /= 2) ++passes;
        EXPECT_EQ(host.yields, passes);
    }
}

TEST(MiscFunctions, ShellSortMatchesLiteralOnStructuredInput) {
    // Already sorted, reversed, and blocks of equal weights in row order of a triangle,
    // the shape edge lists come in.
    std::mt19937 rng(7);
    const size_t n = 200000;
    std::vector<std::vector<WeightedEdge>> inputs;
    std::vector<WeightedEdge> sorted(n), reversed(n), blocks(n);
    // Integer division makes the ties: runs of ten in sorted, of three in reversed, of 500 in
    // blocks, whose seven weights 0 to 0.75 start over every 3500 edges.
    for (size_t i = 0; i < n; ++i) {
        sorted[i] = {static_cast<float>(i / 10), static_cast<int32_t>(i), 0};
        reversed[i] = {static_cast<float>((n - i) / 3), static_cast<int32_t>(i), 1};
        blocks[i] = {static_cast<float>((i / 500) % 7) * 0.125f, static_cast<int32_t>(i), 2};
    }
    for (auto *input : {&sorted, &reversed, &blocks}) {
        for (bool descending : {false, true}) {
            std::vector<WeightedEdge> edges = *input, expected = *input;
            oracle::ShellSortWeighted(expected, descending);
            MiscFunctions::ShellSortWeighted(edges, descending);
            ASSERT_EQ(edges, expected);
        }
    }
}

// A comparison with NaN is false, so an insertion stops at a NaN and a NaN set aside stays put.
// The outcome is not a sorted list and depends on the exact sequence of comparisons, which the
// engine therefore has to reproduce.
TEST(MiscFunctions, ShellSortWithNaNKeepsTheLiteralOrder) {
    std::mt19937 rng(11);
    std::vector<WeightedEdge> edges = randomEdges(rng, 70000, 20);
    for (size_t i = 0; i < edges.size(); i += 977) edges[i].Weight = std::numeric_limits<float>::quiet_NaN();
    std::vector<WeightedEdge> expected = edges;
    oracle::ShellSortWeighted(expected, false);
    MiscFunctions::ShellSortWeighted(edges, false);
    ASSERT_EQ(edges.size(), expected.size());
    // NaN differs even from itself, so the order is checked through the nodes; NodeA alone
    // identifies the record.
    for (size_t i = 0; i < edges.size(); ++i) {
        ASSERT_EQ(edges[i].NodeA, expected[i].NodeA) << i;
        ASSERT_EQ(edges[i].NodeB, expected[i].NodeB) << i;
    }
}

// Positions count from base, and n is lowered in place to upper + base - 1, where upper is the
// last position. Five values give 5 + 1 - 1 = 5 for base 1 but 4 + 0 - 1 = 3 for base 0.
TEST(MiscFunctions, TopNIndicesCases) {
    const std::vector<float> values = {0.5f, 0.9f, 0.9f, 0.1f, 0.7f}; // positions 1..5
    struct Row { const char *name; int32_t skip; int32_t n; bool descending; uint8_t base;
                 int32_t expectedN; std::vector<int32_t> expected; };
    const Row rows[] = {
        {"three largest, ties to the lowest position", -1, 3, true, 1, 3, {2, 3, 5}},
        {"skipping position 2", 2, 3, true, 1, 3, {3, 5, 1}},
        {"N limited to the count", -1, 10, true, 1, 5, {2, 3, 5, 1, 4}},
        {"two smallest", -1, 2, false, 1, 2, {4, 1}},
        {"base 0 limit is count less two", -1, 10, true, 0, 3, {1, 2, 4}},
        {"base 0 skipping", 1, 2, false, 0, 2, {3, 0}},
        {"zero wanted", -1, 0, true, 1, 0, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        int32_t n = r.n;
        EXPECT_EQ(MiscFunctions::TopNIndices(values, r.skip, n, r.descending, r.base), r.expected);
        EXPECT_EQ(n, r.expectedN);
    }
    // Every position skipped or taken: the last choice has no candidate.
    int32_t n = 5;
    // The skipped position does not lower n, so the fifth choice finds nothing and is reported as
    // -1.
    EXPECT_EQ(MiscFunctions::TopNIndices(values, 3, n, true, 1), (std::vector<int32_t>{2, 5, 1, 4, -1}));
    // NaN is never chosen; large values are (no precision loss at the start bound).
    const std::vector<float> odd = {std::nanf(""), 3e9f, 3e9f, -3e9f};
    n = 4;
    // Floats near 3e9 are 256 apart, so a float bound of minimum less one would round back to -3e9
    // and position 4 would fail the strict comparison.
    EXPECT_EQ(MiscFunctions::TopNIndices(odd, -1, n, true, 1), (std::vector<int32_t>{2, 3, 4, -1}));
    n = 2;
    EXPECT_EQ(MiscFunctions::TopNIndices(odd, -1, n, false, 1), (std::vector<int32_t>{4, 2}));
}

TEST(MiscFunctions, TopNIndicesMatchesLiteral) {
    std::mt19937 rng(42);
    for (int round = 0; round < 400; ++round) {
        const size_t count = 1 + rng() % 60;
        const int distinct = 1 + static_cast<int>(rng() % 8);
        std::vector<float> values(count);
        for (float &v : values) v = static_cast<float>(static_cast<int>(rng() % distinct) - 2) * 0.5f;
        if (round % 7 == 0) values[rng() % count] = std::numeric_limits<float>::infinity();
        // With -infinity present the oracle's descending start bound is -infinity too, so that
        // position cannot win the strict comparison.
        if (round % 11 == 0) values[rng() % count] = -std::numeric_limits<float>::infinity();
        if (round % 13 == 0) values[rng() % count] = std::nanf("");
        const uint8_t base = static_cast<uint8_t>(rng() % 2);
        // Runs from -1 to count, so it also hits values that match no position.
        const int32_t skip = static_cast<int32_t>(rng() % (count + 2)) - 1;
        const int32_t wanted = static_cast<int32_t>(rng() % (count + 3));
        const bool descending = rng() % 2;
        int32_t nFast = wanted, nLiteral = wanted;
        SCOPED_TRACE(testing::Message() << "round " << round);
        EXPECT_EQ(MiscFunctions::TopNIndices(values, skip, nFast, descending, base),
                  oracle::TopNIndices(values, skip, nLiteral, descending, base));
        // With base 0 and a single value the limit is -1, so even 0 wanted comes back as -1 with
        // an empty list.
        EXPECT_EQ(nFast, nLiteral);
    }
}

// One side is empty, so the swap must also clear a string.
TEST(MiscFunctions, SwapStrings) {
    std::string a = "a", b;
    MiscFunctions::SwapStrings(a, b);
    EXPECT_EQ(a, "");
    EXPECT_EQ(b, "a");
}
