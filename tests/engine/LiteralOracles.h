// Direct transcriptions of the slow literal algorithms, the oracles the fast engine
// routines are checked against.
#pragma once

#include "engine/WeightedEdge.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quillmap::oracle {

// Shell sort with the gaps n/2, n/4, ... 1, each an insertion pass over i = gap..n-1
// with a strict weight comparison.
inline void ShellSortWeighted(std::vector<WeightedEdge> &edges, bool descending) {
    const long n = static_cast<long>(edges.size());
    for (long gap = n / 2; gap != 0; gap /= 2) {
        for (long i = gap; i <= n - 1; ++i) {
            const WeightedEdge aside = edges[static_cast<size_t>(i)];
            long j = i - gap;
            while (j >= 0 && (descending ? aside.Weight > edges[static_cast<size_t>(j)].Weight
                                         : aside.Weight < edges[static_cast<size_t>(j)].Weight)) {
                edges[static_cast<size_t>(j + gap)] = edges[static_cast<size_t>(j)];
                j -= gap;
            }
            edges[static_cast<size_t>(j + gap)] = aside;
        }
    }
}

// N scans from a start bound, strict comparisons, the first position on ties.
inline std::vector<int32_t> TopNIndices(const std::vector<float> &values, int32_t skip, int32_t &n,
                                        bool descending, int base) {
    const long upper = base + static_cast<long>(values.size()) - 1;
    if (n > upper + base - 1) n = static_cast<int32_t>(upper + base - 1);
    double largest = -100000000.0, smallest = 100000000.0;
    for (float v : values) {
        if (v > largest) largest = v;
        if (v < smallest) smallest = v;
    }
    largest += 1;
    smallest -= 1;
    std::vector<bool> taken(values.size(), false);
    std::vector<int32_t> result;
    for (long k = base; k <= base + n - 1; ++k) {
        double best = descending ? smallest - 1 : largest + 1;
        long choice = -1;
        for (long i = base; i <= upper; ++i) {
            const float v = values[static_cast<size_t>(i - base)];
            if (i != skip && !taken[static_cast<size_t>(i - base)] && (descending ? v > best : v < best)) {
                choice = i;
                best = v;
            }
        }
        if (choice >= 0) taken[static_cast<size_t>(choice - base)] = true;
        result.push_back(static_cast<int32_t>(choice));
    }
    return result;
}

// A network as a plain table with its link counts.
struct Network {
    int n = 0;
    int type = 0;
    std::vector<float> v;     // n x n
    std::vector<int32_t> c;   // n x n
    float &at(int i, int j) { return v[static_cast<size_t>(i) * n + j]; }
    int32_t &count(int i, int j) { return c[static_cast<size_t>(i) * n + j]; }
};

inline void Sim2Dis(Network &m) {
    if (m.type == 0) return;
    m.type = m.type < 3 ? m.type + 2 : m.type - 2;
    for (int i = 0; i < m.n; ++i)
        for (int j = i + 1; j < m.n; ++j) {
            float x = m.at(i, j);
            if (x > -1) x = 1 - x;
            m.at(i, j) = x;
            m.at(j, i) = x;
        }
}

// Copy, counts initialised, distances prepared.
inline Network Prepared(const Network &m) {
    Network d = m;
    d.c.assign(m.v.size(), 1);
    for (int i = 0; i < d.n; ++i) d.count(i, i) = 0;
    for (int i = 0; i < d.n; ++i)
        for (int j = 0; j < d.n; ++j)
            if (i == j) d.at(i, j) = 0;
            else if (std::fabs(d.at(i, j)) == 1) d.at(i, j) = 9999999;
    return d;
}

// The Minkowski path length with the underflow guard: plain while both powers are
// normal numbers (or come from a 0 leg) and their sum is finite, else scaled by the
// larger leg.
inline double Minkowski(float a, float b, int r) {
    const double pa = std::pow(static_cast<double>(a), r), pb = std::pow(static_cast<double>(b), r);
    if ((pa >= DBL_MIN || a == 0) && (pb >= DBL_MIN || b == 0) && std::isfinite(pa + pb))
        return std::pow(pa + pb, 1.0 / r);
    const double m = std::fmax(std::fabs(static_cast<double>(a)), std::fabs(static_cast<double>(b)));
    if (!std::isfinite(m)) return m;
    return m * std::pow(std::pow(a / m, r) + std::pow(b / m, r), 1.0 / r);
}

// The Floyd-Warshall pass as written: pivots k, rows i, columns j > i; for R >= 2 the
// pivot is never one of the pair's own nodes. q < 0: no limit on the links of a path.
inline void PathfinderPass(Network &d, int r, long q, bool descending) {
    const int n = d.n;
    for (int step = 0; step < n; ++step) {
        const int k = descending ? n - 1 - step : step;
        for (int i = 0; i <= n - 2; ++i) {
            const float a = d.at(i, k);
            for (int j = i + 1; j <= n - 1; ++j) {
                if (r >= 2 && (k == i || k == j)) continue;
                const float b = d.at(k, j);
                double path;
                if (r == 0) path = a > b ? a : b;
                else path = Minkowski(a, b, r);
                if (path < static_cast<double>(d.at(i, j))) {
                    const long links = static_cast<long>(d.count(i, k)) + d.count(k, j);
                    if (q >= 0 && links > q) continue;
                    d.at(i, j) = static_cast<float>(path);
                    d.at(j, i) = static_cast<float>(path);
                    d.count(i, j) = static_cast<int32_t>(links);
                    d.count(j, i) = static_cast<int32_t>(links);
                }
            }
        }
    }
}

inline void DropChanged(const Network &source, Network &d) {
    for (int i = 0; i < d.n; ++i)
        for (int j = i + 1; j < d.n; ++j)
            if (source.v[static_cast<size_t>(i) * d.n + j] != d.at(i, j)) {
                d.at(i, j) = -1;
                d.at(j, i) = -1;
            }
}

// PFNET(r, n - 1); a similarity (or unset) network is converted in place first.
inline Network Pathfinder(Network &m, int r) {
    if (m.type == 0 || m.type == 1 || m.type == 2) Sim2Dis(m);
    Network d = Prepared(m);
    PathfinderPass(d, r, -1, false);
    DropChanged(m, d);
    return d;
}

// Prim's growth over the sorted candidate links (values in 0..1), as written.
inline Network MinimumSpanningTree(const Network &m, int &startNode) {
    Network tree;
    tree.n = m.n;
    tree.type = m.type;
    tree.v.assign(m.v.size(), -1.0f);
    std::vector<WeightedEdge> edges;
    for (int i = 0; i < m.n - 1; ++i)
        for (int j = i + 1; j < m.n; ++j) {
            const float x = m.v[static_cast<size_t>(i) * m.n + j];
            if (0 <= x && x <= 1) edges.push_back({x, i, j});
        }
    ShellSortWeighted(edges, m.type == 1 || m.type == 2);
    if (edges.empty()) return tree;
    size_t first = 0;
    if (startNode == -1) startNode = edges[0].NodeA;
    else {
        while (first < edges.size() && edges[first].NodeA != startNode && edges[first].NodeB != startNode) ++first;
        if (first == edges.size()) return tree;
    }
    std::vector<bool> inTree(static_cast<size_t>(m.n), false);
    auto take = [&](const WeightedEdge &e) {
        inTree[static_cast<size_t>(e.NodeA)] = inTree[static_cast<size_t>(e.NodeB)] = true;
        tree.at(e.NodeA, e.NodeB) = e.Weight;
        tree.at(e.NodeB, e.NodeA) = e.Weight;
    };
    take(edges[first]);
    int nodes = 2;
    while (nodes < m.n) {
        size_t e = 0;
        while (e < edges.size() && inTree[static_cast<size_t>(edges[e].NodeA)] == inTree[static_cast<size_t>(edges[e].NodeB)]) ++e;
        if (e == edges.size()) break;
        take(edges[e]);
        ++nodes;
    }
    return tree;
}

} // namespace quillmap::oracle
