// A dense network of N nodes (single-precision link values, -1 = no link) and the
// transforms that reduce it to its backbone, with its graph and matrix texts.
#pragma once

#include "engine/Host.h"
#include "engine/WeightedEdge.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillmap {

class ProximityMatrix {
public:
    ProximityMatrix() = default;

    int32_t CurrentMatrixType() const { return type_; }
    int32_t NodeCount() const { return nodes_; }
    // Node numbers outside 0..NodeCount-1 throw std::out_of_range.
    float Value(int32_t i, int32_t j) const;
    // 0 when the link counts were never initialised (a 0 count at (0, 1), or fewer
    // than two nodes).
    int32_t LinkCount(int32_t i, int32_t j) const;

    // Reads a square tab-separated matrix (IFormat 0); the table ends symmetric with
    // the lower triangle's values. False, with this network unchanged, for another
    // format, an unreadable file, an empty first line, a row with too few fields, or a
    // file smaller than n x n bytes for the n nodes its first line gives (too small for
    // n rows of n values; refused before the table is sized).
    bool LoadMatrix(const std::string &FilePath, int32_t IFormat, int32_t IType);

    // Similarities to distances and back: v becomes 1 - v above the diagonal (-1 stays),
    // mirrored below it; types 1 and 3, 2 and 4 swap. Type 0: nothing happens.
    void Sim2Dis();

    // Fills this network with the pairwise inner products (or cosines) of the term-index
    // documents (ComputeDocAngles) or terms (ComputeTermAngles). TermIndex needs
    // DocCount(), TermCount() and TermWeight(term, doc, Scheme, Normalise), both numbered
    // from 1. ComputeDocDistances does nothing.
    template <class TermIndex> void ComputeDocDistances(TermIndex & /*TDM*/, bool /*Normalise*/) {}
    template <class TermIndex>
    void ComputeDocAngles(TermIndex &iTDM, int32_t Scheme, bool NormPreWeight, bool Cosine, bool Dissimilarity) {
        const int32_t docs = iTDM.DocCount(), terms = iTDM.TermCount();
        ComputeAngles(docs, terms, Dissimilarity ? 3 : 1, Cosine, Dissimilarity,
                      [&](int32_t node, int32_t dim) { return iTDM.TermWeight(dim + 1, node + 1, Scheme, NormPreWeight); });
    }
    template <class TermIndex>
    void ComputeTermAngles(TermIndex &iTDM, int32_t Scheme, bool NormPreWeight, bool Cosine, bool Dissimilarity) {
        const int32_t docs = iTDM.DocCount(), terms = iTDM.TermCount();
        ComputeAngles(terms, docs, Dissimilarity ? 4 : 2, Cosine, Dissimilarity,
                      [&](int32_t node, int32_t dim) { return iTDM.TermWeight(node + 1, dim + 1, Scheme, NormPreWeight); });
    }
    // The core of both: node vectors of `dims` weights given by weight(node, dim).
    void ComputeAngles(int32_t nodes, int32_t dims, int32_t type, bool Cosine, bool Dissimilarity,
                       const std::function<double(int32_t node, int32_t dim)> &weight);

    // Each node keeps its K nearest neighbours (largest values for types 1 and 2,
    // smallest otherwise), links mirrored. K is limited to N - 2 (the caller's K
    // receives the limit). Pairs without a link are never neighbours. None for type 0.
    std::optional<ProximityMatrix> Transform2KNN(int32_t &K, Host &host = Host::None()) const;

    // The minimum spanning tree of the component of StartNode (-1: of the best link,
    // and StartNode receives that link's first node), best links first in the order of
    // ShellSortWeighted; values in 0..1 are the candidate links.
    ProximityMatrix Transform2MST(int32_t &StartNode, Host &host = Host::None()) const;
    ProximityMatrix Transform2MST(Host &host = Host::None()) const;

    // The Pathfinder network PFNET(R, N - 1) (R = 0: the maximum). A similarity network
    // is first turned into distances in place. The result is a distance network.
    ProximityMatrix Transform2FastPF(uint8_t R, Host &host = Host::None());
    // As Transform2FastPF, for distance networks only, replacing a link only by paths of
    // at most Q links; FastPFQ2 keeps the links that survive both pivot orders.
    std::optional<ProximityMatrix> FastPFQ(uint8_t R, int32_t Q, Host &host = Host::None()) const;
    std::optional<ProximityMatrix> FastPFQ2(uint8_t R, int32_t Q, Host &host = Host::None()) const;
    // Shortest path lengths (9999999 where unreachable). Shows "Geodesic - K=<k>" as
    // status after each pivot. None for type 0.
    std::optional<ProximityMatrix> Transform2Geodesic(Host &host = Host::None()) const;

    // Always False, DestMatrix unchanged.
    bool TransformFastMST(ProximityMatrix &DestMatrix, int32_t StartNode) const;
    // Returns nothing.
    void BUNNI(uint8_t K) const;

    // The N(N-1)/2 values above the diagonal, row by row.
    std::vector<float> Matrix2Vector() const;
    // The graph text of the links whose values lie in MinEdgeLen..MaxEdgeLen, shortest
    // first. A similarity network is first turned into distances in place. FirstNode
    // above 1 becomes 1 (the caller's variable receives it); ids are node + FirstNode.
    std::string Matrix2Dot(float LenPwr, uint8_t &FirstNode, const std::string &NodeLabels = "",
                           float MinEdgeLen = 0.0f, float MaxEdgeLen = 1.0f, Host &host = Host::None());
    // The comma-separated matrix text, every line ending with CR.
    std::string Matrix2IVCSparse() const;
    // Hands the tab-separated clipboard text (ClipboardText) to setClipboardText, which
    // replaces the clipboard's content.
    void Copy2Clip(const std::function<void(const std::string &)> &setClipboardText, Host &host = Host::None()) const;
    std::string ClipboardText(Host &host = Host::None()) const;

    // For the program's own use.
    void SetValue(int32_t i, int32_t j, float v);
    void SetLinkCount(int32_t i, int32_t j, int32_t c);
    // Sizes the network (N >= 0): every value -1, every count 0.
    void InitMatrix(int32_t N, int32_t Type);
    void InitLinkCounts();
    // Diagonal 0; every other value of absolute value 1 becomes 9999999 (unreachable).
    void PrepareDistances();
    // The links i < j with MinW <= value <= MaxW, in row order of the upper triangle.
    std::vector<WeightedEdge> GetEdgeList(float MinW, float MaxW, Host &host = Host::None()) const;
    // InitMatrix(N, Type), then copies Values (N x N, row by row) unchanged.
    void CopyFromDense(std::span<const float> Values, int32_t N, int32_t Type);
    // The same from a table of rows (Values[i][j]), as dense copies of sparse matrices
    // come; each of the first N rows must hold at least N values.
    void CopyFromDense(const std::vector<std::vector<float>> &Values, int32_t N, int32_t Type);

    // The whole table, row by row.
    std::span<const float> Values() const { return values_; }

private:
    size_t at(int32_t i, int32_t j) const { return static_cast<size_t>(i) * n_ + static_cast<size_t>(j); }
    void checkNodes(int32_t i, int32_t j) const;
    bool isSimilarity() const { return type_ == 1 || type_ == 2; }
    void materialiseCounts() const;
    ProximityMatrix preparedCopy() const;
    void pathfinderPass(uint8_t R, int32_t Q, bool descendingPivots, Host &host);

    int32_t nodes_ = 0;
    size_t n_ = 0;
    int32_t type_ = 0; // 0 unset, 1 document / 2 term similarity, 3 document / 4 term dissimilarity
    std::vector<float> values_;
    // Link counts are allocated only once something sets them.
    mutable std::vector<int32_t> counts_;
    // A Pathfinder result whose link counts are worked out on first use from the
    // prepared distances it started from (see Transform2FastPF).
    mutable std::vector<float> pendingCountsFrom_;
    mutable bool countsPending_ = false;
};

} // namespace quillmap
