// A network of N nodes held as its links only, for networks too large to hold as an N x N
// table: the tweet map's second-order cosine network, the word map's cosine network, and their
// spanning trees.
#pragma once

#include "engine/Host.h"
#include "engine/ProximityMatrix.h"
#include "engine/SparseMatrixSingle.h"
#include "engine/WeightedEdge.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillmap {

// The links are the values of the upper triangle's pairs (i, j), i < j, kept in row order
// (by i, then j); every other pair has no link, the value -1 of the dense table. It stands
// for the symmetric ProximityMatrix with those values (whatever its diagonal holds):
// Sim2Dis, Transform2MST and Matrix2Dot give exactly what that dense network gives (the
// same values, the same tree, the same graph text byte for byte), in memory that grows with
// the links, not with N x N.
class ProximityLinks {
public:
    ProximityLinks() = default;
    // N nodes (0 or more) of a matrix type code, without links.
    ProximityLinks(int32_t N, int32_t Type);

    int32_t NodeCount() const { return nodes_; }
    int32_t CurrentMatrixType() const { return type_; }
    size_t LinkCount() const { return links_.size(); }
    // The links in row order, NodeA < NodeB.
    std::span<const WeightedEdge> Links() const { return links_; }
    // The value at (i, j) or (j, i); -1 for a pair without a link and for i = j. Node
    // numbers outside 0..N-1 throw std::out_of_range.
    float Value(int32_t i, int32_t j) const;

    // Adds the link (i, j) with value v. Links must come in row order: i < j, and (i, j)
    // after the last link added; anything else throws std::invalid_argument.
    void AddLink(int32_t i, int32_t j, float v);
    // Room for at least `links` links, the links held moved into the new storage a block at
    // a time with a yield to the host between blocks: a network of millions of links would
    // otherwise hold the calling thread for the whole copy (and the faulting-in of its new
    // pages).
    void ReserveLinks(size_t links, Host &host = Host::None());
    // Makes room for `more` links beyond those held, growing the storage as a vector would
    // (at least doubling it) through ReserveLinks(links, host).
    void MakeRoomFor(size_t more, Host &host);
    size_t LinkCapacity() const { return links_.capacity(); }

    // As ProximityMatrix::Sim2Dis: types 1 and 3, 2 and 4 swap and every value v above -1
    // becomes 1 - v; type 0: nothing happens.
    void Sim2Dis();
    // As ProximityMatrix::Transform2MST: the links with values in 0..1 are the candidates,
    // sorted by ShellSortWeighted (best first), and the result holds the tree of StartNode's
    // component (-1: of the best link; StartNode receives its first node). The sort and the
    // tree run on a worker thread while the calling thread yields to the host. The second
    // form sorts this network's own links and leaves it without links.
    ProximityLinks Transform2MST(int32_t &StartNode, Host &host = Host::None()) const &;
    ProximityLinks Transform2MST(int32_t &StartNode, Host &host = Host::None()) &&;
    // As ProximityMatrix::Matrix2Dot (a similarity network is first turned into distances
    // in place). The pairs without a link are never edges: a range that holds -1 throws
    // std::invalid_argument, since the dense network would list every such pair.
    std::string Matrix2Dot(float LenPwr, uint8_t &FirstNode, const std::string &NodeLabels = "",
                           float MinEdgeLen = 0.0f, float MaxEdgeLen = 1.0f, Host &host = Host::None());

    // The dense network with these links at (i, j) and (j, i), -1 everywhere else.
    ProximityMatrix ToDense() const;

private:
    int32_t nodes_ = 0;
    int32_t type_ = 0;
    std::vector<WeightedEdge> links_;
};

// Bounds on the tweet map's network, so that an interval whose tweets are too alike to map
// is refused before it takes the machine's memory or the user's patience.
// The defaults keep the network within some 200 MB (the first cosine matrix, which has no
// more links than the network, up to 16 bytes a link besides) and within some seconds on a
// desktop of eight cores: all pairs of about 5,600 tweets, or the links of a larger interval
// whose tweets share fewer words.
struct TweetNetworkLimits {
    // Links of the network at most (12 bytes each).
    uint64_t MaxLinks = 16'000'000;
    // Products of either cosine matrix at most (a cosine matrix costs, for every row of its
    // input, one multiply-add per pair of columns storing the row).
    uint64_t MaxProducts = 5'000'000'000;
};

// Why a network was not built.
struct TweetNetworkRefusal {
    enum class Reason { None, TooManyLinks, TooMuchWork };
    Reason Why = Reason::None;
    uint64_t Limit = 0; // the limit that was passed
};

// The tweet map's network of the columns of `tweets` (one column per tweet): S1, the cosine
// matrix of the columns (GetSimilarityMatrix with metric 2, MakeSymmetric), then S2, the
// cosine matrix of S1's columns (the same again), given as the links of S2's upper
// triangle with the matrix type code `type`: the network that CopyFromDense of S2's dense
// copy gives (node k = column k + 1), without any N x N table. Nothing is built (and
// `refusal` says why) when S2 would hold more than limits.MaxLinks links or a cosine matrix
// would take more than limits.MaxProducts products; both are known, or seen to be passed,
// before the memory is taken: S1's links are at least, for every tweet, the tweets that
// share its most frequent term, and S2 has every link S1 has, and at least, for every
// tweet, the links of its best-linked neighbour in S1. Yields to the host throughout.
std::optional<ProximityLinks> TweetNetwork(const SparseMatrixSingle &tweets, int32_t type,
                                           const TweetNetworkLimits &limits, Host &host = Host::None(),
                                           TweetNetworkRefusal *refusal = nullptr);

// The network of the columns' cosine matrix (GetSimilarityMatrix with metric 2, then
// MakeSymmetric) with the matrix type code `type`, as the links of its upper triangle: the
// network that CopyFromDense of that matrix's dense copy gives (node k = column k + 1),
// without the matrix or any N x N table. The word map's network. Yields to the host
// throughout.
ProximityLinks CosineNetwork(const SparseMatrixSingle &columns, int32_t type, Host &host = Host::None());

} // namespace quillmap
