#include "engine/ProximityLinks.h"

#include "engine/MiscFunctions.h"
#include "engine/ProximityMatrixSteps.h"
#include "engine/RunAside.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace quillmap {

namespace {

bool isSimilarityType(int32_t type) { return type == 1 || type == 2; }

} // namespace

ProximityLinks::ProximityLinks(int32_t N, int32_t Type) : nodes_(N), type_(Type) {
    if (N < 0) throw std::invalid_argument("negative node count");
}

float ProximityLinks::Value(int32_t i, int32_t j) const {
    if (i < 0 || j < 0 || i >= nodes_ || j >= nodes_) throw std::out_of_range("node number outside the network");
    if (i > j) std::swap(i, j);
    const auto at = std::lower_bound(links_.begin(), links_.end(), std::pair{i, j}, [](const WeightedEdge &e, std::pair<int32_t, int32_t> p) {
        return e.NodeA != p.first ? e.NodeA < p.first : e.NodeB < p.second;
    });
    return at != links_.end() && at->NodeA == i && at->NodeB == j ? at->Weight : -1.0f;
}

void ProximityLinks::AddLink(int32_t i, int32_t j, float v) {
    if (i < 0 || j >= nodes_ || i >= j) throw std::invalid_argument("a link needs two nodes i < j of the network");
    if (!links_.empty()) {
        const WeightedEdge &last = links_.back();
        if (i < last.NodeA || (i == last.NodeA && j <= last.NodeB))
            throw std::invalid_argument("links must be added in row order");
    }
    links_.push_back({v, i, j});
}

void ProximityLinks::ReserveLinks(size_t links, Host &host) {
    if (links <= links_.capacity()) return;
    constexpr size_t kLinksPerBlock = size_t{1} << 19; // 6 MB
    std::vector<WeightedEdge> grown;
    grown.reserve(links);
    for (size_t at = 0; at < links_.size(); at += kLinksPerBlock) {
        if (at > 0) host.Yield();
        const size_t end = std::min(links_.size(), at + kLinksPerBlock);
        grown.insert(grown.end(), links_.begin() + static_cast<std::ptrdiff_t>(at),
                     links_.begin() + static_cast<std::ptrdiff_t>(end));
    }
    links_.swap(grown);
}

void ProximityLinks::MakeRoomFor(size_t more, Host &host) {
    const size_t needed = links_.size() + more;
    if (needed <= links_.capacity()) return;
    ReserveLinks(std::max(needed, links_.capacity() * 2), host);
}

// The dense conversion touches the pairs i < j and mirrors them; a pair without a link is
// -1, which it leaves as it is, so only the links change.
void ProximityLinks::Sim2Dis() {
    if (type_ == 0) return;
    type_ = type_ < 3 ? type_ + 2 : type_ - 2;
    for (WeightedEdge &e : links_)
        if (e.Weight > -1.0f) e.Weight = 1.0f - e.Weight;
}

// The dense tree lists the pairs i < j whose values lie in 0..1 in row order of the upper
// triangle and sorts them; the pairs without a link (-1) are never among them, so the list
// is exactly the links in 0..1 in their row order, and the same sort and the same growth
// (proximity::SpanningTreeOfSortedLinks) give the same tree. Its links are put back in row
// order. Held against the dense path by ProximityLinks.TreeAndGraphTextMatchTheDensePath.
ProximityLinks ProximityLinks::Transform2MST(int32_t &StartNode, Host &host) && {
    ProximityLinks tree(nodes_, type_);
    const bool descending = isSimilarityType(type_);
    const size_t nodes = static_cast<size_t>(nodes_);
    int32_t start = StartNode;
    std::vector<WeightedEdge> candidates = std::move(links_);
    links_.clear();
    RunAside(host, [&] {
        std::erase_if(candidates, [](const WeightedEdge &e) { return !(0.0f <= e.Weight && e.Weight <= 1.0f); });
        MiscFunctions::ShellSortWeighted(candidates, descending);
        std::vector<WeightedEdge> taken = proximity::SpanningTreeOfSortedLinks(candidates, nodes, start, Host::None());
        std::vector<WeightedEdge>().swap(candidates);
        std::sort(taken.begin(), taken.end(), [](const WeightedEdge &a, const WeightedEdge &b) {
            return a.NodeA != b.NodeA ? a.NodeA < b.NodeA : a.NodeB < b.NodeB;
        });
        tree.links_ = std::move(taken);
    });
    if (nodes >= 2) StartNode = start; // the dense tree of fewer than two nodes leaves it
    return tree;
}

ProximityLinks ProximityLinks::Transform2MST(int32_t &StartNode, Host &host) const & {
    ProximityLinks copy = *this;
    return std::move(copy).Transform2MST(StartNode, host);
}

std::string ProximityLinks::Matrix2Dot(float LenPwr, uint8_t &FirstNode, const std::string & /*NodeLabels*/,
                                       float MinEdgeLen, float MaxEdgeLen, Host &host) {
    if (MinEdgeLen <= -1.0f && -1.0f <= MaxEdgeLen)
        throw std::invalid_argument("the pairs without a link would be edges of the graph text");
    if (isSimilarityType(type_)) Sim2Dis();
    std::vector<WeightedEdge> edges;
    for (const WeightedEdge &e : links_)
        if (MinEdgeLen <= e.Weight && e.Weight <= MaxEdgeLen) edges.push_back(e);
    RunAside(host, [&] { MiscFunctions::ShellSortWeighted(edges, false); });
    if (FirstNode > 1) FirstNode = 1;
    return proximity::GraphTextOfSortedLinks(edges, LenPwr, FirstNode, host);
}

ProximityMatrix ProximityLinks::ToDense() const {
    ProximityMatrix dense;
    dense.InitMatrix(nodes_, type_);
    for (const WeightedEdge &e : links_) {
        dense.SetValue(e.NodeA, e.NodeB, e.Weight);
        dense.SetValue(e.NodeB, e.NodeA, e.Weight);
    }
    return dense;
}

namespace {

// Entries of these sizes multiply, add and divide in single precision without ever
// underflowing to 0 or overflowing, so two columns sharing such a row always get a
// positive cosine (the bounds below rely on it).
constexpr float kSmallest = 0x1p-30f;
constexpr float kLargest = 0x1p30f;

// For each row (1..rows) the number of columns that store it, and for each column the
// greatest such number among its rows, both over the "firm" entries only: entries of at
// least kSmallest in columns whose magnitude lies in kSmallest..kLargest. Two columns
// with firm entries in the same row have a positive cosine; so the cosine matrix links
// column k with at least (its greatest count - 1) others.
struct FirmCounts {
    std::vector<uint32_t> perRow;
    uint64_t linksAtLeast = 0; // a lower bound of the cosine matrix's links (pairs i < j)
};

FirmCounts firmCounts(const SparseMatrixSingle &m, Host &host) {
    FirmCounts counts;
    const int32_t rows = m.RowCount(), cols = m.ColCount();
    counts.perRow.assign(static_cast<size_t>(rows) + 1, 0);
    std::vector<char> firmColumn(static_cast<size_t>(cols) + 1, 0);
    for (int32_t c = 1; c <= cols; ++c) {
        if (c % 2048 == 0) host.Yield();
        const SparseVectorSingle &v = *m.Vector(c);
        const float magnitude = v.Magnitude();
        firmColumn[static_cast<size_t>(c)] = magnitude >= kSmallest && magnitude <= kLargest;
        if (!firmColumn[static_cast<size_t>(c)]) continue;
        for (int32_t p = 1; p <= v.NZElementCount(); ++p) {
            const int32_t r = v.ElementByListIndex(p);
            if (r <= rows && v.ValueByListIndex(p) >= kSmallest) ++counts.perRow[static_cast<size_t>(r)];
        }
    }
    uint64_t ends = 0;
    for (int32_t c = 1; c <= cols; ++c) {
        if (c % 2048 == 0) host.Yield();
        if (!firmColumn[static_cast<size_t>(c)]) continue;
        const SparseVectorSingle &v = *m.Vector(c);
        uint32_t best = 0;
        for (int32_t p = 1; p <= v.NZElementCount(); ++p) {
            const int32_t r = v.ElementByListIndex(p);
            if (r <= rows && v.ValueByListIndex(p) >= kSmallest) best = std::max(best, counts.perRow[static_cast<size_t>(r)]);
        }
        if (best > 0) ends += best - 1;
    }
    counts.linksAtLeast = (ends + 1) / 2;
    return counts;
}

// The multiply-adds of m's cosine matrix: for each row, one per pair of columns storing it.
uint64_t productsOf(const SparseMatrixSingle &m, Host &host) {
    const int32_t rows = m.RowCount();
    std::vector<uint64_t> perRow(static_cast<size_t>(rows) + 1, 0);
    for (int32_t c = 1; c <= m.ColCount(); ++c) {
        if (c % 2048 == 0) host.Yield();
        const SparseVectorSingle &v = *m.Vector(c);
        for (int32_t p = 1; p <= v.NZElementCount(); ++p) {
            const int32_t r = v.ElementByListIndex(p);
            if (r <= rows) ++perRow[static_cast<size_t>(r)];
        }
    }
    uint64_t products = 0;
    for (uint64_t d : perRow) products += d * (d > 0 ? d - 1 : 0) / 2;
    return products;
}

// The links of the upper triangle of the cosine matrix of the columns, straight from its
// rows (the cells above 0 with j > i, the triangle that MakeSymmetric leaves as it is), in
// row order; nothing when they would pass maxLinks.
std::optional<ProximityLinks> cosineLinks(const SparseMatrixSingle &columns, int32_t type, uint64_t maxLinks,
                                          Host &host) {
    constexpr int32_t kCosine = 2;
    ProximityLinks network(columns.ColCount(), type);
    const bool complete = columns.SimilarityRows(
        columns, kCosine,
        [&](int32_t i, std::span<const std::pair<int32_t, float>> cells) {
            if (network.LinkCount() + cells.size() > maxLinks) return false;
            network.MakeRoomFor(cells.size(), host);
            for (const auto &[j, v] : cells) network.AddLink(i - 1, j - 1, v);
            return true;
        },
        host);
    if (!complete) return std::nullopt;
    return network;
}

} // namespace


std::optional<ProximityLinks> TweetNetwork(const SparseMatrixSingle &tweets, int32_t type,
                                           const TweetNetworkLimits &limits, Host &host,
                                           TweetNetworkRefusal *refusal) {
    auto refuse = [&](TweetNetworkRefusal::Reason why, uint64_t limit) -> std::optional<ProximityLinks> {
        if (refusal) *refusal = {why, limit};
        return std::nullopt;
    };
    if (refusal) *refusal = {};
    const int32_t n = tweets.ColCount();
    constexpr int32_t kCosine = 2;

    // S1: refused at once when its links alone would pass the limit (S2 holds them all).
    if (firmCounts(tweets, host).linksAtLeast > limits.MaxLinks)
        return refuse(TweetNetworkRefusal::Reason::TooManyLinks, limits.MaxLinks);
    if (productsOf(tweets, host) > limits.MaxProducts) return refuse(TweetNetworkRefusal::Reason::TooMuchWork, limits.MaxProducts);
    host.Yield();
    SparseMatrixSingle s1;
    s1.Reset(n, n);
    uint64_t links = 0;
    const bool built = tweets.SimilarityRows(
        tweets, kCosine,
        [&](int32_t i, std::span<const std::pair<int32_t, float>> cells) {
            links += cells.size();
            if (links > limits.MaxLinks) return false;
            for (const auto &[j, v] : cells) s1.SetValue(i, j, v);
            s1.SetValue(i, i, 1.0f);
            return true;
        },
        host);
    if (!built) return refuse(TweetNetworkRefusal::Reason::TooManyLinks, limits.MaxLinks);
    s1.MakeSymmetric(true, host);
    host.Yield();

    // S2, straight into the links of its upper triangle.
    if (firmCounts(s1, host).linksAtLeast > limits.MaxLinks)
        return refuse(TweetNetworkRefusal::Reason::TooManyLinks, limits.MaxLinks);
    if (productsOf(s1, host) > limits.MaxProducts) return refuse(TweetNetworkRefusal::Reason::TooMuchWork, limits.MaxProducts);
    host.Yield();
    std::optional<ProximityLinks> network = cosineLinks(s1, type, limits.MaxLinks, host);
    if (!network) return refuse(TweetNetworkRefusal::Reason::TooManyLinks, limits.MaxLinks);
    return network;
}

ProximityLinks CosineNetwork(const SparseMatrixSingle &columns, int32_t type, Host &host) {
    return *cosineLinks(columns, type, std::numeric_limits<uint64_t>::max(), host);
}

} // namespace quillmap
