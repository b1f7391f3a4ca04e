#include "engine/MiscFunctions.h"

#include "engine/ParallelFor.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillmap::MiscFunctions {

bool FileExists(const std::string &Path) {
    if (Path.empty()) return false;
    struct stat st {};
    if (::stat(Path.c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode);
}

void SwapStrings(std::string &A, std::string &B) { A.swap(B); }

namespace {

// The strict comparison of the sort: the record aside moves past `other`.
template <bool Desc> inline bool precedes(float aside, float other) {
    if constexpr (Desc) return aside > other;
    else return aside < other;
}

// Row r of chain s is position r * gap + s. Inserts the records of rows r0+1..r1-1 of
// the chains s0..s1-1 one by one into the rows before them, never stepping below row
// r0: the literal insertion step, restricted to a block of rows and chains.
template <bool Desc>
void insertRows(WeightedEdge *a, size_t n, size_t gap, size_t s0, size_t s1, size_t r0, size_t r1) {
    const size_t lowest = (r0 + 1) * gap; // a slot j may step back only while j >= lowest
    for (size_t r = r0 + 1; r < r1; ++r) {
        const size_t base = r * gap;
        if (base + s0 >= n) break;
        const size_t end = std::min(base + s1, n);
        for (size_t i = base + s0; i < end; ++i) {
            if (!precedes<Desc>(a[i].Weight, a[i - gap].Weight)) continue;
            const WeightedEdge aside = a[i];
            size_t j = i;
            do {
                a[j] = a[j - gap];
                j -= gap;
            } while (j >= lowest && precedes<Desc>(aside.Weight, a[j - gap].Weight));
            a[j] = aside;
        }
    }
}

// Chain s holds two sorted runs, rows 0..rm-1 and rm..rEnd-1: merges them stably (the
// left run first among equal weights). Only the overlap of the two runs moves.
template <bool Desc>
void mergeRuns(WeightedEdge *a, size_t gap, size_t s, size_t rm, size_t rEnd, std::vector<WeightedEdge> &buf,
               std::vector<WeightedEdge> &out) {
    auto at = [a, gap, s](size_t r) -> WeightedEdge & { return a[r * gap + s]; };
    if (rm == 0 || rm >= rEnd) return;
    const float first = at(rm).Weight;
    size_t lo = 0, hi = rm; // first left row that `first` must precede
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (precedes<Desc>(first, at(mid).Weight)) hi = mid;
        else lo = mid + 1;
    }
    const size_t p = lo;
    if (p == rm) return; // already in order
    const float last = at(rm - 1).Weight;
    lo = rm;
    hi = rEnd; // first right row that need not precede `last`
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (precedes<Desc>(at(mid).Weight, last)) lo = mid + 1;
        else hi = mid;
    }
    const size_t q = lo;
    buf.resize(q - p);
    for (size_t r = p; r < q; ++r) buf[r - p] = at(r);
    auto comp = [](const WeightedEdge &x, const WeightedEdge &y) { return precedes<Desc>(x.Weight, y.Weight); };
    out.resize(q - p);
    std::merge(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(rm - p),
               buf.begin() + static_cast<std::ptrdiff_t>(rm - p), buf.end(), out.begin(), comp);
    for (size_t r = p; r < q; ++r) at(r) = out[r - p];
}

constexpr size_t kParallelMin = size_t{1} << 16; // records; smaller arrays sort on one thread
constexpr size_t kBandMin = 64;                   // chains per worker for chain bands
constexpr size_t kRowBlockMin = 1024;             // rows per worker for row blocks

template <bool Desc> void shellPass(WeightedEdge *a, size_t n, size_t gap, bool parallel) {
    const size_t rows = (n + gap - 1) / gap;
    const unsigned workers = parallel ? WorkerCount() : 1;
    if (workers <= 1 || n < kParallelMin) {
        insertRows<Desc>(a, n, gap, 0, gap, 0, rows);
        return;
    }
    if (gap >= kBandMin * workers) {
        // Each worker owns a band of whole chains.
        ParallelFor(workers, [&](size_t t) {
            insertRows<Desc>(a, n, gap, gap * t / workers, gap * (t + 1) / workers, 0, rows);
        });
        return;
    }
    const size_t parts = std::min<size_t>(workers, rows / kRowBlockMin);
    if (parts <= 1) {
        insertRows<Desc>(a, n, gap, 0, gap, 0, rows);
        return;
    }
    // Each worker sorts a block of rows of every chain; then each chain's blocks are
    // merged left to right.
    std::vector<size_t> start(parts + 1);
    for (size_t b = 0; b <= parts; ++b) start[b] = rows * b / parts;
    ParallelFor(parts, [&](size_t t) { insertRows<Desc>(a, n, gap, 0, gap, start[t], start[t + 1]); });
    const size_t mergers = std::min<size_t>(workers, gap);
    ParallelFor(mergers, [&](size_t t) {
        std::vector<WeightedEdge> buf, out;
        for (size_t s = t; s < gap; s += mergers) {
            const size_t chainRows = (n - s + gap - 1) / gap;
            for (size_t b = 1; b < parts && start[b] < chainRows; ++b)
                mergeRuns<Desc>(a, gap, s, start[b], std::min(start[b + 1], chainRows), buf, out);
        }
    });
}

template <bool Desc> void shellSort(std::span<WeightedEdge> edges, Host &host) {
    const size_t n = edges.size();
    // With a NaN weight the comparison is no ordering and the blocks cannot be merged:
    // keep to the one-thread literal passes then.
    const bool parallel =
        n >= kParallelMin && std::none_of(edges.begin(), edges.end(), [](const WeightedEdge &e) { return std::isnan(e.Weight); });
    for (size_t gap = n / 2; gap != 0; gap /= 2) {
        shellPass<Desc>(edges.data(), n, gap, parallel);
        host.Yield();
    }
}

} // namespace

// Shell sort with the gaps n/2, n/4, ... 1. Result: exactly the permutation of the
// one-thread literal sort, equal weights included. A gap pass is an insertion sort of
// each chain (positions s, s + gap, ...) with a strict comparison, that is a stable sort
// of each chain, and chains do not interact. So chains run in parallel in bands, and
// where there are few chains (small gaps) each chain is cut into blocks of rows, each
// block insertion-sorted on its own and the blocks then merged stably (left block first
// among equal weights), which is again the chain's stable sort. NaN weights (no order)
// keep the literal serial passes. Cost per pass: the literal's moves spread over up to
// 8 threads, plus O(overlap) per block merge. Held against the literal sort by
// MiscFunctionsTest (ShellSortMatchesLiteral*).
void ShellSortWeighted(std::span<WeightedEdge> Edges, bool Descending, Host &host) {
    if (Descending) shellSort<true>(Edges, host);
    else shellSort<false>(Edges, host);
}

// The literal selection makes N scans, each taking the most extreme free value that
// passes the start bound (strict comparisons, lowest position on ties). The same
// choices come from ordering the candidates by (value, position) and taking the first
// N: O(n log N) with a partial sort. Candidates are the positions other than SkipIndex
// whose value passes the bound the scans start from (NaN never does). Held against the
// literal selection by MiscFunctionsTest (TopNIndicesMatchesLiteral).
std::vector<int32_t> TopNIndices(std::span<const float> Values, int32_t SkipIndex, int32_t &N, bool Descending,
                                 uint8_t Base) {
    const int64_t count = static_cast<int64_t>(Values.size());
    const int64_t upper = Base + count - 1;
    const int64_t limit = upper + Base - 1;
    if (N > limit) N = static_cast<int32_t>(std::max<int64_t>(limit, INT32_MIN));
    if (N <= 0) return {};

    double largest = -100000000.0, smallest = 100000000.0;
    for (float v : Values) {
        if (v > largest) largest = v;
        if (v < smallest) smallest = v;
    }
    largest += 1;
    smallest -= 1;
    const double bound = Descending ? smallest - 1 : largest + 1;

    std::vector<int32_t> candidates;
    candidates.reserve(Values.size());
    for (int64_t i = 0; i < count; ++i) {
        const int64_t position = Base + i;
        if (position == SkipIndex) continue;
        const double v = Values[static_cast<size_t>(i)];
        if (Descending ? v > bound : v < bound) candidates.push_back(static_cast<int32_t>(position));
    }
    const size_t take = std::min(static_cast<size_t>(N), candidates.size());
    auto value = [&](int32_t position) { return Values[static_cast<size_t>(position - Base)]; };
    auto before = [&](int32_t x, int32_t y) {
        const float vx = value(x), vy = value(y);
        if (vx != vy) return Descending ? vx > vy : vx < vy;
        return x < y;
    };
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(take), candidates.end(),
                      before);
    std::vector<int32_t> result(static_cast<size_t>(N), -1);
    std::copy_n(candidates.begin(), take, result.begin());
    return result;
}

} // namespace quillmap::MiscFunctions
