// The corpus store's cell storage: cells of every length kept in their entry, in chunks or
// in chunks of their own; rewrites that leave garbage and the compaction that takes it back;
// permutations that move entries only; columns built on several threads; and how long a
// view of a cell lives, through the column and through DocumentSet.
#include "engine/CellColumn.h"
#include "engine/DocumentSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace quillmap;

namespace {

// A cell of `length` bytes that differs from every other (seed, length): all 256 byte
// values occur, NUL and bytes beyond ASCII among them.
std::string cellOf(size_t seed, size_t length) {
    std::string s(length, '\0');
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + length + 1;
    for (size_t i = 0; i < length; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        s[i] = static_cast<char>(x & 0xFF);
    }
    return s;
}

// Lengths around every boundary of the storage: kept in the entry (up to 7), the first in a
// chunk (8), the widest length field (kLongLength - 1), the first that carries its length
// in front (kLongLength), and beyond.
const std::vector<size_t> kLengths = {0,  1,   6,   7,    8,    9,    15,    16,    100,
                                      CellColumn::kLongLength - 1, CellColumn::kLongLength,
                                      CellColumn::kLongLength + 1, 100000};

void expectCells(const CellColumn &c, const std::vector<std::string> &expected) {
    ASSERT_EQ(c.Rows(), expected.size());
    for (size_t r = 0; r < expected.size(); ++r)
        if (c.Get(r) != expected[r]) {
            ADD_FAILURE() << "row " << r << ": " << c.Get(r).size() << " bytes, expected " << expected[r].size();
            return;
        }
}

} // namespace

TEST(CellColumn, EveryLengthComesBackByteForByte) {
    struct Row {
        const char *name;
        size_t chunkBytes;
    };
    // A small chunk size puts most cells in chunks of their own or at chunk ends.
    for (const Row &r : {Row{"default chunks", CellColumn::kDefaultChunkBytes}, Row{"64-byte chunks", 64},
                         Row{"4 KiB chunks", 4096}}) {
        SCOPED_TRACE(r.name);
        std::vector<std::string> expected;
        for (size_t k = 0; k < 3; ++k)
            for (size_t length : kLengths) expected.push_back(cellOf(expected.size(), length));

        CellColumn set(expected.size(), r.chunkBytes);
        for (size_t row = 0; row < expected.size(); ++row) set.Set(row, expected[row]);
        expectCells(set, expected);

        ColumnBuilder builder(expected.size(), 3, r.chunkBytes);
        for (size_t row = 0; row < expected.size(); ++row) builder.Put(row % 3, row, expected[row]);
        const CellColumn built = builder.Finish();
        expectCells(built, expected);
    }
}

TEST(CellColumn, CellsOfSeveralMegabytes) {
    const std::string big = cellOf(1, size_t{5} << 20), bigger = cellOf(2, size_t{7} << 20);
    CellColumn c(4, 1 << 20); // both are longer than a chunk
    c.Set(1, big);
    c.Set(2, "between");
    c.Set(3, bigger);
    expectCells(c, {"", big, "between", bigger});
    c.Set(1, "short now");
    expectCells(c, {"", "short now", "between", bigger});
    c.Set(3, "short as well");
    expectCells(c, {"", "short now", "between", "short as well"});
    const CellStorage s = c.Storage();
    EXPECT_LT(s.chunkCapacity, size_t{1} << 20) << "the big cells' bytes were given back";
}

// More bytes than one chunk holds: cells fill chunk after chunk, on one writer and on
// several, and no cell straddles two chunks.
TEST(CellColumn, AColumnPastAChunk) {
    constexpr size_t kChunk = 4096, kRows = 5000;
    std::vector<std::string> expected;
    for (size_t r = 0; r < kRows; ++r) expected.push_back(cellOf(r, 8 + r % 300));
    size_t bytes = 0;
    for (const std::string &s : expected) bytes += s.size();
    ASSERT_GT(bytes, 100 * kChunk); // bounded: about 770 KB

    CellColumn appended(kRows, kChunk);
    for (size_t r = 0; r < kRows; ++r) appended.Set(r, expected[r]);
    expectCells(appended, expected);
    EXPECT_GE(appended.Storage().chunks, bytes / kChunk);

    ColumnBuilder builder(kRows, 4, kChunk);
    for (size_t r = 0; r < kRows; ++r) builder.Put((r / 7) % 4, r, expected[r]);
    CellColumn built = builder.Finish();
    expectCells(built, expected);
    EXPECT_GE(built.Storage().chunks, bytes / kChunk);

    // Rewrites and a compaction over many chunks keep every cell.
    for (size_t r = 0; r < kRows; ++r) {
        expected[r] = cellOf(r + kRows, 20 + r % 50);
        built.Set(r, expected[r]);
    }
    expectCells(built, expected);
    const CellStorage s = built.Storage();
    EXPECT_LE(2 * s.garbage, s.chunkUsed);
}

TEST(CellColumn, RewritesLeaveGarbageThatCompactionTakesBack) {
    constexpr size_t kRows = 100, kRewrites = 20000, kCell = 1000;
    std::vector<std::string> expected(kRows);
    CellColumn c(kRows);
    for (size_t r = 0; r < kRows; r += 3) {
        expected[r] = cellOf(r, 12);
        c.Set(r, expected[r]);
    }
    std::mt19937 rng(7);
    size_t written = 0;
    for (size_t k = 0; k < kRewrites; ++k) {
        const size_t r = rng() % kRows;
        expected[r] = cellOf(k, k % 5 == 0 ? k % 7 : kCell); // some become inline or empty
        c.Set(r, expected[r]);
        written += expected[r].size();
    }
    expectCells(c, expected);
    size_t live = 0;
    for (const std::string &s : expected) live += s.size() >= 8 ? s.size() : 0;
    const CellStorage s = c.Storage();
    EXPECT_GT(written, 100 * live);
    // Garbage stays below half the used bytes, once there is enough of it to matter.
    EXPECT_LE(s.chunkUsed, 2 * live + (size_t{64} << 10) + kCell);
    EXPECT_EQ(s.chunkUsed - s.garbage, live);
}

TEST(CellColumn, ACellRewrittenFromTheColumnItself) {
    // The source of each Set is a view into the same column, while the last chunk grows,
    // moves and is compacted away.
    CellColumn c(3, 4096);
    std::string a = cellOf(1, 50), b = cellOf(2, 3000);
    c.Set(0, a);
    c.Set(1, b);
    for (int k = 0; k < 3000; ++k) {
        c.Set(2, c.Get(k % 2));
        c.Set(k % 2, c.Get(2));
        c.Set(2, "tiny");
        c.Set(2, c.Get(2));
    }
    expectCells(c, {a, b, "tiny"});
}

TEST(CellColumn, PermutationsMoveEntriesNotBytes) {
    constexpr size_t kRows = 1000;
    std::vector<std::string> expected;
    for (size_t r = 0; r < kRows; ++r) expected.push_back(cellOf(r, r % 40));
    ColumnBuilder builder(kRows, 2);
    for (size_t r = 0; r < kRows; ++r) builder.Put(r % 2, r, expected[r]);
    CellColumn c = builder.Finish();
    const CellStorage before = c.Storage();

    std::vector<uint32_t> perm(kRows);
    std::iota(perm.begin(), perm.end(), 0u);
    std::shuffle(perm.begin(), perm.end(), std::mt19937(11));
    c.Permute(perm);
    std::vector<std::string> permuted(kRows);
    for (size_t j = 0; j < kRows; ++j) permuted[j] = expected[perm[j]];
    expectCells(c, permuted);

    c.Reverse(kRows - 1); // the last row stays
    std::reverse(permuted.begin(), permuted.end() - 1);
    expectCells(c, permuted);

    const CellStorage after = c.Storage();
    EXPECT_EQ(after.chunkUsed, before.chunkUsed);
    EXPECT_EQ(after.chunkCapacity, before.chunkCapacity);
    EXPECT_EQ(after.garbage, 0u);
}

TEST(CellColumn, EraseResizeAndEmptyCells) {
    std::vector<std::string> expected = {"", cellOf(1, 30), "abc", "", cellOf(2, 9)};
    ColumnBuilder builder(expected.size(), 1);
    for (size_t r = 0; r < expected.size(); ++r)
        if (!expected[r].empty()) builder.Put(0, r, expected[r]); // rows never put are empty
    CellColumn c = builder.Finish();
    expectCells(c, expected);

    c.Erase(1);
    expected.erase(expected.begin() + 1);
    expectCells(c, expected);
    EXPECT_EQ(c.Storage().garbage, 30u);

    c.Resize(7);
    expected.resize(7);
    expectCells(c, expected);
    c.Set(6, "last one, long enough");
    c.Resize(2);
    expected.resize(2);
    expectCells(c, expected);
    c.Resize(4); // rows that come back are empty, not what was there before
    expected.resize(4);
    expectCells(c, expected);
}

TEST(CellColumn, WritersOnSeveralThreads) {
    constexpr size_t kRows = 40000, kThreads = 4, kBlock = 1000;
    std::vector<std::string> expected(kRows);
    for (size_t r = 0; r < kRows; ++r)
        if (r % 11) expected[r] = cellOf(r, r % 120);
    ColumnBuilder builder(kRows, kThreads, 1 << 16);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Blocks dealt out in turn, so each writer's chunks hold rows from all over.
            for (size_t b = t; b * kBlock < kRows; b += kThreads)
                for (size_t r = b * kBlock; r < (b + 1) * kBlock; ++r)
                    if (!expected[r].empty()) builder.Put(t, r, expected[r]);
        });
    for (auto &th : threads) th.join();
    const CellColumn c = builder.Finish();
    expectCells(c, expected);
    const CellColumn copy = c; // a copy has its own bytes
    expectCells(copy, expected);
}

TEST(CellColumn, AViewLivesUntilItsColumnChanges) {
    CellColumn a(2), b(2);
    a.Set(0, cellOf(1, 500));
    a.Set(1, "inline");
    const std::string a0(a.Get(0)), a1(a.Get(1));
    const std::string_view v0 = a.Get(0), v1 = a.Get(1);
    // Another column's rewrites, growth and compaction do not touch this one's bytes.
    for (int k = 0; k < 2000; ++k) b.Set(k % 2, cellOf(k, 900));
    std::vector<CellColumn> columns;
    columns.push_back(std::move(a)); // moving the column keeps its views
    for (int k = 0; k < 40; ++k) columns.emplace_back(10); // and so do moves inside a vector
    EXPECT_EQ(v0, a0);
    EXPECT_EQ(v1, a1);
    EXPECT_EQ(columns[0].Get(0).data(), v0.data());
}

// Through the store: a view of one field survives work on the others, the cells of a
// rewritten field are compacted, and a sort moves no bytes.
TEST(DocumentSetCells, ViewsRewritesAndTheSort) {
    constexpr int32_t kRows = 3000;
    std::vector<std::vector<std::string>> rows;
    for (int32_t r = 0; r < kRows; ++r)
        rows.push_back({std::to_string((r * 7919) % 1000), cellOf(static_cast<size_t>(r), 60) + " #tag" +
                                                              std::to_string(r % 13), r % 5 ? "" : "#x"});
    DocumentSet s;
    s.SetDocuments(rows, LayoutPlain, kRows);
    ASSERT_EQ(s.FieldCount(), 3);
    const std::string_view key = s.Cell(10, 0), text = s.Cell(10, 1);
    const std::string keyCopy(key), textCopy(text);

    for (int k = 0; k < 5000; ++k) s.Text(k % kRows, 2, cellOf(static_cast<size_t>(k), 400));
    const CellStorage rewritten = s.Storage();
    EXPECT_LE(rewritten.garbage, std::max<size_t>(size_t{64} << 10, rewritten.chunkUsed / 2));
    EXPECT_EQ(s.Text(4999 % kRows, 2), cellOf(4999, 400));
    s.DeriveTwitterHashField(2); // appends a field and rewrites field 2
    EXPECT_EQ(key, keyCopy);
    EXPECT_EQ(text, textCopy);

    const CellStorage before = s.Storage();
    s.SortByInt(0);
    const CellStorage after = s.Storage();
    EXPECT_EQ(after.chunkUsed, before.chunkUsed);
    EXPECT_EQ(after.garbage, before.garbage);
    for (int32_t r = 1; r < kRows; ++r)
        ASSERT_LE(std::stoi(s.Text(r - 1, 0)), std::stoi(s.Text(r, 0))) << "row " << r;
}

TEST(DocumentSetCells, SwapCellsExchangesOneFieldOfTwoStores) {
    DocumentSet a, b, shorter;
    a.SetDocuments({{"a0 long enough", "a1"}, {"a2", "a3 long enough"}}, LayoutPlain, 2);
    b.SetDocuments({{"b0", "b1 long enough"}, {"b2 long enough", "b3"}}, LayoutPlain, 2);
    shorter.SetDocuments({{"s0", "s1"}}, LayoutPlain, 1);
    a.SwapCells(1, b);
    EXPECT_EQ(a.Text(0, 1), "b1 long enough");
    EXPECT_EQ(a.Text(1, 1), "b3");
    EXPECT_EQ(b.Text(1, 1), "a3 long enough");
    EXPECT_EQ(a.Text(0, 0), "a0 long enough"); // other fields stay
    a.SwapCells(0, shorter); // not the same number of rows: nothing happens
    a.SwapCells(5, b);       // no such field
    EXPECT_EQ(a.Text(0, 0), "a0 long enough");
    EXPECT_EQ(shorter.Text(0, 0), "s0");
}
