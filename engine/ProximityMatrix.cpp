#include "engine/ProximityMatrix.h"

#include "engine/MiscFunctions.h"
#include "engine/Numbers.h"
#include "engine/ParallelFor.h"
#include "engine/ProximityMatrixSteps.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numeric>
#include <stdexcept>

namespace quillmap {

void ProximityMatrix::checkNodes(int32_t i, int32_t j) const {
    if (i < 0 || j < 0 || i >= nodes_ || j >= nodes_)
        throw std::out_of_range("node number outside the network");
}

float ProximityMatrix::Value(int32_t i, int32_t j) const {
    checkNodes(i, j);
    return values_[at(i, j)];
}

int32_t ProximityMatrix::LinkCount(int32_t i, int32_t j) const {
    checkNodes(i, j);
    materialiseCounts();
    if (n_ < 2 || counts_.empty() || counts_[at(0, 1)] == 0) return 0;
    return counts_[at(i, j)];
}

void ProximityMatrix::SetValue(int32_t i, int32_t j, float v) {
    checkNodes(i, j);
    values_[at(i, j)] = v;
}

void ProximityMatrix::SetLinkCount(int32_t i, int32_t j, int32_t c) {
    checkNodes(i, j);
    materialiseCounts();
    if (counts_.empty()) counts_.assign(n_ * n_, 0);
    counts_[at(i, j)] = c;
}

void ProximityMatrix::InitMatrix(int32_t N, int32_t Type) {
    if (N < 0) throw std::invalid_argument("negative node count");
    nodes_ = N;
    n_ = static_cast<size_t>(N);
    type_ = Type;
    values_.assign(n_ * n_, -1.0f);
    counts_.clear();
    counts_.shrink_to_fit();
    pendingCountsFrom_.clear();
    pendingCountsFrom_.shrink_to_fit();
    countsPending_ = false;
}

void ProximityMatrix::InitLinkCounts() {
    pendingCountsFrom_.clear();
    countsPending_ = false;
    counts_.assign(n_ * n_, 1);
    for (size_t i = 0; i < n_; ++i) counts_[i * n_ + i] = 0;
}

void ProximityMatrix::PrepareDistances() {
    for (size_t i = 0; i < n_; ++i) {
        float *row = values_.data() + i * n_;
        for (size_t j = 0; j < n_; ++j)
            if (j == i) row[j] = 0.0f;
            else if (std::fabs(row[j]) == 1.0f) row[j] = 9999999.0f;
    }
}

void ProximityMatrix::CopyFromDense(std::span<const float> Values, int32_t N, int32_t Type) {
    if (N < 0 || Values.size() < static_cast<size_t>(N) * static_cast<size_t>(N))
        throw std::invalid_argument("dense table smaller than N x N");
    InitMatrix(N, Type);
    std::copy_n(Values.begin(), n_ * n_, values_.begin());
}

void ProximityMatrix::CopyFromDense(const std::vector<std::vector<float>> &Values, int32_t N, int32_t Type) {
    if (N < 0 || Values.size() < static_cast<size_t>(N) ||
        std::any_of(Values.begin(), Values.begin() + N, [N](const std::vector<float> &row) { return row.size() < static_cast<size_t>(N); }))
        throw std::invalid_argument("dense table smaller than N x N");
    InitMatrix(N, Type);
    for (size_t i = 0; i < n_; ++i) std::copy_n(Values[i].begin(), n_, values_.begin() + static_cast<std::ptrdiff_t>(i * n_));
}

ProximityMatrix ProximityMatrix::preparedCopy() const {
    ProximityMatrix d;
    d.CopyFromDense(values_, nodes_, type_);
    d.InitLinkCounts();
    d.PrepareDistances();
    return d;
}

bool ProximityMatrix::LoadMatrix(const std::string &FilePath, int32_t IFormat, int32_t IType) {
    if (IFormat != 0) return false;
    std::ifstream in(FilePath, std::ios::binary);
    if (!in) return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;

    // Lines end with LF; a CR before it is dropped, and the empty piece after a final
    // line end is no row.
    std::vector<std::string_view> lines;
    for (size_t pos = 0; pos <= text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        pos = end + 1;
    }
    if (!lines.empty() && lines.back().empty() && text.size() > 0 && text.back() == '\n') lines.pop_back();
    if (lines.empty()) return false;

    auto split = [](std::string_view line) {
        std::vector<std::string_view> fields;
        size_t pos = 0;
        while (true) {
            const size_t tab = line.find('\t', pos);
            if (tab == std::string_view::npos) {
                fields.push_back(line.substr(pos));
                return fields;
            }
            fields.push_back(line.substr(pos, tab - pos));
            pos = tab + 1;
        }
    };
    const std::vector<std::string_view> first = split(lines[0]);
    const size_t n = first.size() - (first.back().empty() ? 1 : 0);
    if (n < 1 || n > static_cast<size_t>(INT32_MAX)) return false;
    // A file of n rows of n values holds at least n x n bytes: the first line n bytes (n - 1
    // tabs and a value, or n tabs), every other row at least n - 1 tabs and each of those
    // rows a line end before it. A shorter file cannot describe the network its first line
    // announces, and the n x n table is not sized for it.
    if (n > text.size() / n) return false;

    ProximityMatrix loaded;
    loaded.InitMatrix(static_cast<int32_t>(n), IType);
    for (size_t j = 0; j < n; ++j) {
        const float v = static_cast<float>(Val(first[j]));
        loaded.values_[j] = v;
        loaded.values_[j * n] = v;
    }
    for (size_t i = 1; i < n && i < lines.size(); ++i) {
        const std::vector<std::string_view> fields = split(lines[i]);
        if (fields.size() < n) return false;
        for (size_t j = 1; j < n; ++j) {
            const float v = static_cast<float>(Val(fields[j]));
            loaded.values_[i * n + j] = v;
            loaded.values_[j * n + i] = v;
        }
    }
    *this = std::move(loaded);
    return true;
}

void ProximityMatrix::Sim2Dis() {
    if (type_ == 0) return;
    type_ = type_ < 3 ? type_ + 2 : type_ - 2;
    // Tiles of the upper triangle, each mirrored into its lower tile; a tile row owns
    // the upper cells of its rows and the lower cells of its columns, so tile rows run
    // in parallel.
    constexpr size_t tile = 64;
    const size_t tiles = (n_ + tile - 1) / tile;
    float *v = values_.data();
    const size_t n = n_;
    const size_t workers = n_ >= 512 ? WorkerCount() : 1;
    ParallelFor(workers, [&](size_t t) {
        for (size_t bi = t; bi < tiles; bi += workers) {
            const size_t i0 = bi * tile, i1 = std::min(n, i0 + tile);
            for (size_t bj = bi; bj < tiles; ++bj) {
                const size_t j0 = bj * tile, j1 = std::min(n, j0 + tile);
                for (size_t i = i0; i < i1; ++i)
                    for (size_t j = std::max(j0, i + 1); j < j1; ++j) {
                        float x = v[i * n + j];
                        if (x > -1.0f) x = 1.0f - x;
                        v[i * n + j] = x;
                        v[j * n + i] = x;
                    }
            }
        }
    });
}

std::vector<WeightedEdge> ProximityMatrix::GetEdgeList(float MinW, float MaxW, Host &host) const {
    // Counted first, so that the list holds exactly its records; rows are then filled
    // in parallel at their offsets, which keeps the row order of the upper triangle.
    const size_t n = n_;
    if (n < 2) return {};
    std::vector<size_t> offset(n + 1, 0);
    const size_t workers = n >= 256 ? WorkerCount() : 1;
    auto inRange = [MinW, MaxW](float v) { return MinW <= v && v <= MaxW; };
    ParallelFor(workers, [&](size_t t) {
        for (size_t i = t; i + 1 < n; i += workers) {
            const float *row = values_.data() + i * n;
            size_t c = 0;
            for (size_t j = i + 1; j < n; ++j) c += inRange(row[j]) ? 1 : 0;
            offset[i + 1] = c;
        }
    });
    std::partial_sum(offset.begin(), offset.end(), offset.begin());
    host.Yield();
    std::vector<WeightedEdge> edges(offset[n]);
    ParallelFor(workers, [&](size_t t) {
        for (size_t i = t; i + 1 < n; i += workers) {
            const float *row = values_.data() + i * n;
            WeightedEdge *out = edges.data() + offset[i];
            for (size_t j = i + 1; j < n; ++j)
                if (inRange(row[j])) *out++ = {row[j], static_cast<int32_t>(i), static_cast<int32_t>(j)};
        }
    });
    host.Yield();
    return edges;
}

ProximityMatrix ProximityMatrix::Transform2MST(Host &host) const {
    int32_t start = -1;
    return Transform2MST(start, host);
}

namespace {

// Union-find with path halving and union by size.
class DisjointSets {
public:
    explicit DisjointSets(size_t n) : parent_(n), size_(n, 1) { std::iota(parent_.begin(), parent_.end(), 0u); }
    uint32_t Find(uint32_t x) {
        while (parent_[x] != x) {
            parent_[x] = parent_[parent_[x]];
            x = parent_[x];
        }
        return x;
    }
    bool Unite(uint32_t a, uint32_t b) {
        a = Find(a);
        b = Find(b);
        if (a == b) return false;
        if (size_[a] < size_[b]) std::swap(a, b);
        parent_[b] = a;
        size_[a] += size_[b];
        return true;
    }

private:
    std::vector<uint32_t> parent_;
    std::vector<uint32_t> size_;
};

} // namespace

// The tree is grown from the best link at StartNode by always adding the first link in
// sorted order that leaves the tree (Prim). Sorted positions make every link's key
// unique, so the minimum spanning tree of StartNode's component is unique, and Kruskal
// over the same sorted list (union-find, stopping once N - 1 links are taken) finds the
// same links; the links outside StartNode's component are then dropped. Cost: the sort
// plus O(E a(N)) instead of a scan of the list per added node. Held against the literal
// growth by ProximityMatrixTest (MSTMatchesLiteralPrim).
std::vector<WeightedEdge> proximity::SpanningTreeOfSortedLinks(std::span<const WeightedEdge> sorted, size_t nodes,
                                                               int32_t &StartNode, Host &host) {
    if (nodes < 2 || sorted.empty()) return {};
    if (StartNode == -1) {
        StartNode = sorted[0].NodeA;
    } else if (std::none_of(sorted.begin(), sorted.end(), [StartNode](const WeightedEdge &e) {
                   return e.NodeA == StartNode || e.NodeB == StartNode;
               })) {
        return {}; // no candidate link touches StartNode
    }
    DisjointSets sets(nodes);
    std::vector<WeightedEdge> taken;
    taken.reserve(nodes - 1);
    for (const WeightedEdge &e : sorted) {
        if (!sets.Unite(static_cast<uint32_t>(e.NodeA), static_cast<uint32_t>(e.NodeB))) continue;
        taken.push_back(e);
        host.Yield();
        if (taken.size() == nodes - 1) break;
    }
    const uint32_t root = sets.Find(static_cast<uint32_t>(StartNode));
    std::erase_if(taken, [&](const WeightedEdge &e) { return sets.Find(static_cast<uint32_t>(e.NodeA)) != root; });
    return taken;
}

ProximityMatrix ProximityMatrix::Transform2MST(int32_t &StartNode, Host &host) const {
    ProximityMatrix tree;
    tree.InitMatrix(nodes_, type_);
    if (n_ < 2) return tree;
    std::vector<WeightedEdge> edges = GetEdgeList(0.0f, 1.0f, host);
    MiscFunctions::ShellSortWeighted(edges, isSimilarity(), host);
    for (const WeightedEdge &e : proximity::SpanningTreeOfSortedLinks(edges, n_, StartNode, host)) {
        tree.values_[tree.at(e.NodeA, e.NodeB)] = e.Weight;
        tree.values_[tree.at(e.NodeB, e.NodeA)] = e.Weight;
    }
    return tree;
}

std::optional<ProximityMatrix> ProximityMatrix::Transform2KNN(int32_t &K, Host &host) const {
    if (type_ == 0) return std::nullopt;
    ProximityMatrix result;
    result.InitMatrix(nodes_, type_);
    // A pair without a link (-1) is no neighbour: it is handed to the selection as NaN,
    // which it never chooses.
    std::vector<float> row(n_);
    for (size_t i = 0; i < n_; ++i) {
        const float *source = values_.data() + i * n_;
        for (size_t j = 0; j < n_; ++j) row[j] = source[j] == -1.0f ? std::nanf("") : source[j];
        const std::vector<int32_t> picked =
            MiscFunctions::TopNIndices(row, static_cast<int32_t>(i), K, isSimilarity(), 0);
        for (int32_t j : picked) {
            if (j < 0) continue;
            result.values_[i * n_ + static_cast<size_t>(j)] = source[j];
            result.values_[static_cast<size_t>(j) * n_ + i] = source[j];
        }
        host.Yield();
    }
    return result;
}

bool ProximityMatrix::TransformFastMST(ProximityMatrix & /*DestMatrix*/, int32_t /*StartNode*/) const {
    return false;
}

void ProximityMatrix::BUNNI(uint8_t /*K*/) const {}

// The node vectors are gathered once, keeping only their non-zero weights: a zero
// weight adds an exact zero to an inner product or a squared length, so sums over the
// non-zero terms in term order are the sums over all terms. With an infinite or NaN
// weight (0 x inf is NaN) the vectors stay whole.
void ProximityMatrix::ComputeAngles(int32_t nodes, int32_t dims, int32_t type, bool Cosine, bool Dissimilarity,
                                    const std::function<double(int32_t node, int32_t dim)> &weight) {
    InitMatrix(std::max(nodes, 0), type);
    const size_t n = n_, d = static_cast<size_t>(std::max(dims, 0));
    std::vector<std::vector<std::pair<uint32_t, double>>> vectors(n);
    bool allFinite = true;
    for (size_t k = 0; k < n; ++k)
        for (size_t t = 0; t < d; ++t) {
            const double w = weight(static_cast<int32_t>(k), static_cast<int32_t>(t));
            if (!std::isfinite(w)) allFinite = false;
            if (w != 0.0 || !std::isfinite(w)) vectors[k].emplace_back(static_cast<uint32_t>(t), w);
        }
    if (!allFinite)
        for (auto &v : vectors) {
            std::vector<std::pair<uint32_t, double>> whole(d);
            for (size_t t = 0; t < d; ++t) whole[t] = {static_cast<uint32_t>(t), 0.0};
            for (const auto &[t, w] : v) whole[t].second = w;
            v.swap(whole);
        }
    std::vector<double> length(n, 0.0);
    for (size_t k = 0; k < n; ++k) {
        double sum = 0.0;
        for (const auto &e : vectors[k]) sum += e.second * e.second;
        length[k] = std::sqrt(sum);
    }
    for (size_t i = 0; i + 1 < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const auto &a = vectors[i], &b = vectors[j];
            double dot = 0.0;
            for (size_t p = 0, q = 0; p < a.size() && q < b.size();) {
                if (a[p].first < b[q].first) ++p;
                else if (b[q].first < a[p].first) ++q;
                else dot += a[p++].second * b[q++].second;
            }
            double value = dot;
            if (Cosine) {
                const double product = length[i] * length[j];
                value = product == 0.0 ? 0.0 : dot / product;
                if (Dissimilarity) value = 1.0 - value;
            }
            values_[i * n + j] = static_cast<float>(value);
            values_[j * n + i] = static_cast<float>(value);
        }
}

} // namespace quillmap
