// ProximityMatrix: the shortest-path transforms (Pathfinder networks, geodesic distances).
#include "engine/ProximityMatrix.h"

#include "engine/Numbers.h"
#include "engine/ParallelFor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillmap {

namespace {

// The Minkowski r-metric length (R >= 2) of a path of two legs a and b, given pa = a^R
// and pb = b^R. In the plain form (a^R + b^R)^(1/R) the powers of short legs underflow for
// large R (0.01^255 is 0) and the path would wrongly come out as 0; whenever a power
// is not a normal number (or their sum overflows) the length is computed scaled by the
// larger leg instead: m x ((a/m)^R + (b/m)^R)^(1/R).
inline double minkowski(double a, double b, double pa, double pb, int r) {
    const double sum = pa + pb;
    if ((pa >= DBL_MIN || a == 0.0) && (pb >= DBL_MIN || b == 0.0) && std::isfinite(sum))
        return std::pow(sum, 1.0 / r);
    const double m = std::max(std::fabs(a), std::fabs(b));
    if (!std::isfinite(m)) return m;
    return m * std::pow(std::pow(a / m, r) + std::pow(b / m, r), 1.0 / r);
}

inline int32_t addCounts(int32_t x, int32_t y) {
    const int64_t s = static_cast<int64_t>(x) + y;
    return static_cast<int32_t>(std::min<int64_t>(s, std::numeric_limits<int32_t>::max()));
}

} // namespace

// One Floyd-Warshall pass over this prepared network (counts initialised), pivots in
// ascending order or descending. For pivot k and each pair i < j (i, j other than k)
// the path through k replaces D(i, j) when it is strictly shorter and, with Q >= 0,
// has at most Q links.
//
// Result: exactly the literal triple loop's. Within one pivot no pair that involves k
// changes (the literal loop cannot shorten them through k itself for R = 0 or 1, and for
// larger R the pivot is never one of the pair's own nodes), so the pairs of a pivot are
// independent: rows run in parallel, row k and column k are only read. A row whose
// entry a = D(i, k) is at least every value of the row (an upper bound kept from the
// start) cannot improve for R = 0, nor for R = 1 when no value is negative: it is
// skipped. For R >= 2 the powers D^R are kept in a table. Cost O(N^3 / 2) per pass on up
// to 8 threads. Held against the literal loop by ProximityMatrixTest
// (PathfinderMatchesLiteral*).
void ProximityMatrix::pathfinderPass(uint8_t R, int32_t Q, bool descendingPivots, Host &host) {
    const size_t n = n_;
    if (n < 3) {
        for (size_t s = 0; s < n; ++s) host.Yield();
        return;
    }
    float *v = values_.data();
    int32_t *c = counts_.data();
    const int r = R;

    bool anyNegative = false;
    std::vector<float> rowBound(n, -std::numeric_limits<float>::infinity());
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const float x = v[i * n + j];
            if (x < 0) anyNegative = true;
            if (j > i && x > rowBound[i]) rowBound[i] = x;
        }
    const bool prune = r == 0 || (r == 1 && !anyNegative);

    std::vector<double> powers;
    if (r >= 2) {
        powers.resize(n * n);
        for (size_t x = 0; x < n * n; ++x) powers[x] = std::pow(static_cast<double>(v[x]), r);
    }
    const size_t workers = n >= 128 ? WorkerCount() : 1;

    // One row of pivot k. Columns go in blocks of 16: a cheap test that never misses a
    // shorter path marks the candidates of a block (R = 0: the exact test; R = 1: the sum
    // in single precision, which is at most D(i, j) whenever the exact sum is below it),
    // and only those are tested exactly.
    auto row = [&](size_t k, size_t i) {
        const float *rowK = v + k * n;
        const int32_t *countK = c + k * n;
        const float a = v[i * n + k];
        if (prune && a >= rowBound[i]) return;
        const int32_t countIK = c[i * n + k];
        float *rowI = v + i * n;
        const double *powI = r >= 2 ? powers.data() + i * n : nullptr;
        const double *powK = r >= 2 ? powers.data() + k * n : nullptr;
        auto update = [&](size_t j, float path) {
            const int32_t count = addCounts(countIK, countK[j]);
            if (Q >= 0 && count > Q) return;
            rowI[j] = path;
            v[j * n + i] = path;
            c[i * n + j] = count;
            c[j * n + i] = count;
            if (r >= 2) {
                const double p = std::pow(static_cast<double>(path), r);
                powers[i * n + j] = p;
                powers[j * n + i] = p;
            }
        };
        if (r >= 2) {
            for (size_t j = i + 1; j < n; ++j) {
                if (j == k) continue;
                const double p = minkowski(a, rowK[j], powI[k], powK[j], r);
                if (p < static_cast<double>(rowI[j])) update(j, static_cast<float>(p));
            }
            return;
        }
        for (size_t j0 = i + 1; j0 < n; j0 += 16) {
            const size_t len = std::min<size_t>(16, n - j0);
            uint32_t mask = 0;
#if defined(__SSE2__)
            if (len == 16) {
                const __m128 av = _mm_set1_ps(a);
                for (size_t t = 0; t < 16; t += 4) {
                    const __m128 b = _mm_loadu_ps(rowK + j0 + t);
                    const __m128 d = _mm_loadu_ps(rowI + j0 + t);
                    // maxps is exactly "a > b ? a : b"; the comparisons are false for NaN.
                    const __m128 hit = r == 0 ? _mm_cmplt_ps(_mm_max_ps(av, b), d) : _mm_cmple_ps(_mm_add_ps(av, b), d);
                    mask |= static_cast<uint32_t>(_mm_movemask_ps(hit)) << t;
                }
            } else
#endif
            {
                for (size_t t = 0; t < len; ++t) {
                    const float b = rowK[j0 + t];
                    const bool hit = r == 0 ? (a > b ? a : b) < rowI[j0 + t] : a + b <= rowI[j0 + t];
                    mask |= static_cast<uint32_t>(hit) << t;
                }
            }
            while (mask) {
                const size_t j = j0 + static_cast<size_t>(__builtin_ctz(mask));
                mask &= mask - 1;
                if (j == k) continue;
                const float b = rowK[j];
                if (r == 0) {
                    update(j, a > b ? a : b);
                } else {
                    const double p = static_cast<double>(a) + static_cast<double>(b);
                    if (p < static_cast<double>(rowI[j])) update(j, static_cast<float>(p));
                }
            }
        }
    };
    // Rows are dealt out in turn, so that the triangle's work is shared evenly.
    ParallelSteps(
        workers, n,
        [&](size_t t, size_t step) {
            const size_t k = descendingPivots ? n - 1 - step : step;
            for (size_t i = t; i + 1 < n; i += workers)
                if (i != k) row(k, i);
        },
        [&](size_t) { host.Yield(); });
}

namespace {

// Sets (i, j) and (j, i) of d to -1 for every pair i < j whose value in `source` differs
// from d's (or from `other`'s, when given).
void dropChanged(std::span<const float> source, std::vector<float> &d, const std::vector<float> *other, size_t n) {
    for (size_t i = 0; i + 1 < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const float s = source[i * n + j];
            const bool changed = other ? (s != (*other)[i * n + j] || s != d[i * n + j]) : s != d[i * n + j];
            if (changed) {
                d[i * n + j] = -1.0f;
                d[j * n + i] = -1.0f;
            }
        }
}

// Minimax (bottleneck) distances of a symmetric table without NaN, all pairs: the
// largest value on the path between i and j in a minimum spanning tree of the complete
// graph (Prim, O(N^2)), which is the smallest largest value over all paths. Calls
// keep(i, j, minimax) for every pair i < j.
template <class Keep> void minimaxPairs(const float *d, size_t n, Host &host, const Keep &keep) {
    std::vector<size_t> parent(n, 0);
    std::vector<float> key(n, std::numeric_limits<float>::infinity());
    std::vector<char> inTree(n, 0);
    std::vector<std::vector<size_t>> adjacent(n);
    inTree[0] = 1;
    for (size_t j = 1; j < n; ++j) {
        key[j] = d[j];
        parent[j] = 0;
    }
    for (size_t added = 1; added < n; ++added) {
        size_t best = n;
        for (size_t j = 0; j < n; ++j)
            if (!inTree[j] && (best == n || key[j] < key[best])) best = j;
        inTree[best] = 1;
        adjacent[best].push_back(parent[best]);
        adjacent[parent[best]].push_back(best);
        const float *row = d + best * n;
        for (size_t j = 0; j < n; ++j)
            if (!inTree[j] && row[j] < key[j]) {
                key[j] = row[j];
                parent[j] = best;
            }
    }
    host.Yield();
    const size_t workers = n >= 256 ? WorkerCount() : 1;
    ParallelFor(workers, [&](size_t t) {
        std::vector<float> largest(n);
        std::vector<size_t> stack, from(n);
        for (size_t s = t; s + 1 < n; s += workers) {
            // Walk the tree from s, carrying the largest value met so far.
            stack.assign(1, s);
            from[s] = n;
            largest[s] = -std::numeric_limits<float>::infinity();
            while (!stack.empty()) {
                const size_t x = stack.back();
                stack.pop_back();
                for (size_t y : adjacent[x]) {
                    if (y == from[x]) continue;
                    from[y] = x;
                    const float w = d[x * n + y];
                    largest[y] = x == s ? w : std::max(largest[x], w);
                    stack.push_back(y);
                }
            }
            for (size_t j = s + 1; j < n; ++j) keep(s, j, largest[j]);
        }
    });
    host.Yield();
}

} // namespace

// R = 0: a link survives exactly when no path has a smaller largest leg, that is when
// its prepared value equals the pair's minimax distance. The Floyd-Warshall pass ends
// with those minimax distances, so the surviving links (the union of all minimum
// spanning trees) come from one minimum spanning tree and a walk of it from every node:
// O(N^2) in place of O(N^3), for symmetric networks without NaN. The link counts of the
// result, which only the pass itself can give, are worked out from the prepared
// distances when first read. Held against the literal pass by ProximityMatrixTest
// (PathfinderMatchesLiteral*).
ProximityMatrix ProximityMatrix::Transform2FastPF(uint8_t R, Host &host) {
    if (type_ == 0 || type_ == 1 || type_ == 2) Sim2Dis();
    ProximityMatrix d = preparedCopy();
    const size_t n = n_;
    bool symmetric = true;
    for (size_t i = 0; i < n && symmetric; ++i)
        for (size_t j = i; j < n; ++j) {
            const float x = d.values_[i * n + j];
            if (std::isnan(x) || x != d.values_[j * n + i]) {
                symmetric = false;
                break;
            }
        }
    if (R == 0 && symmetric && n >= 3) {
        std::vector<float> prepared = d.values_;
        std::vector<float> &out = d.values_;
        minimaxPairs(prepared.data(), n, host, [&](size_t i, size_t j, float minimax) {
            // Each (i, j) and (j, i) belongs to the walk from i alone.
            if (values_[i * n + j] != minimax) {
                out[i * n + j] = -1.0f;
                out[j * n + i] = -1.0f;
            }
        });
        std::vector<int32_t>().swap(d.counts_);
        d.pendingCountsFrom_ = std::move(prepared);
        d.countsPending_ = true;
        return d;
    }
    d.pathfinderPass(R, -1, false, host);
    dropChanged(values_, d.values_, nullptr, n);
    return d;
}

void ProximityMatrix::materialiseCounts() const {
    if (!countsPending_) return;
    ProximityMatrix pass;
    pass.CopyFromDense(pendingCountsFrom_, nodes_, type_);
    pass.InitLinkCounts();
    pass.pathfinderPass(0, -1, false, Host::None());
    counts_ = std::move(pass.counts_);
    pendingCountsFrom_.clear();
    pendingCountsFrom_.shrink_to_fit();
    countsPending_ = false;
}

std::optional<ProximityMatrix> ProximityMatrix::FastPFQ(uint8_t R, int32_t Q, Host &host) const {
    if (type_ != 3 && type_ != 4) return std::nullopt;
    ProximityMatrix d = preparedCopy();
    d.pathfinderPass(R, std::max(Q, int32_t{0}), false, host);
    dropChanged(values_, d.values_, nullptr, n_);
    return d;
}

std::optional<ProximityMatrix> ProximityMatrix::FastPFQ2(uint8_t R, int32_t Q, Host &host) const {
    if (type_ != 3 && type_ != 4) return std::nullopt;
    ProximityMatrix up = preparedCopy();
    up.pathfinderPass(R, std::max(Q, int32_t{0}), false, host);
    ProximityMatrix down = preparedCopy();
    down.pathfinderPass(R, std::max(Q, int32_t{0}), true, host);
    ProximityMatrix result = preparedCopy();
    const size_t n = n_;
    for (size_t i = 0; i + 1 < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const float s = values_[i * n + j];
            if (s != up.values_[i * n + j] || s != down.values_[i * n + j]) {
                result.values_[i * n + j] = -1.0f;
                result.values_[j * n + i] = -1.0f;
            }
        }
    return result;
}

std::optional<ProximityMatrix> ProximityMatrix::Transform2Geodesic(Host &host) const {
    if (type_ == 0) return std::nullopt;
    ProximityMatrix g;
    g.CopyFromDense(values_, nodes_, type_);
    if (isSimilarity()) g.Sim2Dis();
    g.PrepareDistances();
    g.InitLinkCounts();
    const size_t n = n_;
    float *v = g.values_.data();
    int32_t *c = g.counts_.data();
    for (size_t k = 0; k < n; ++k) {
        for (size_t i = 0; i + 1 < n; ++i)
            for (size_t j = i + 1; j < n; ++j) {
                const float sum = v[j * n + k] + v[i * n + k];
                if (sum < v[i * n + j]) {
                    v[i * n + j] = sum;
                    v[j * n + i] = sum;
                    const int32_t count = addCounts(c[i * n + k], c[k * n + j]);
                    c[i * n + j] = count;
                    c[j * n + i] = count;
                }
            }
        host.Status("Geodesic - K=" + FormatInt(static_cast<long long>(k)));
        host.Yield();
    }
    return g;
}

} // namespace quillmap
