/*
 * Checks ProximityMatrix in two ways: small networks with results worked out by hand, and seeded
 * random networks whose results must equal those of the oracle functions cell by cell. In the
 * random tests, randomNetwork draws an oracle::Network, fromOracle copies it into a
 * ProximityMatrix, both sides run the same transformation and expectSame compares them exactly.
 * The value -1 stands for "no link" throughout; types 1 and 2 hold similarities, 3 and 4
 * distances, and 0 is unset. Some transformations convert their source in place, so the copy must
 * be taken before the oracle runs. A test shares one generator among its rows, so changing one row
 * changes the networks drawn after it.
 */
#include "engine/ProximityMatrix.h"

#include "LiteralOracles.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

using namespace quillmap;
using quillmap::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

// A symmetric network from its upper-triangle links; every other pair has no link.
ProximityMatrix network(int n, int type, std::initializer_list<std::tuple<int, int, float>> links) {
    // The cast comes before the multiplication, so the product is computed as size_t and not as
    // int. The diagonal also stays -1 unless a link names it.
    std::vector<float> values(static_cast<size_t>(n) * n, -1.0f);
    for (auto [i, j, v] : links) {
        // Both cells of the pair are written: with n = 3 the link (0,2) fills elements 2 and 6. A
        // pair listed twice keeps its last value.
        values[static_cast<size_t>(i) * n + j] = v;
        values[static_cast<size_t>(j) * n + i] = v;
    }
    ProximityMatrix m;
    m.CopyFromDense(values, n, type);
    return m;
}

// Random symmetric network with few distinct values, so that ties are everywhere;
// `missing` of the pairs have no link (-1), and some have a value of exactly 1.
oracle::Network randomNetwork(std::mt19937 &rng, int n, int type, int distinct, double missing) {
    // The diagonal keeps -1 here. Only v is filled, so a network straight from this function has
    // no link counts to compare.
    oracle::Network o;
    o.n = n;
    o.type = type;
    o.v.assign(static_cast<size_t>(n) * n, -1.0f);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            // With `missing` 0.0 no draw is below the limit and the network is complete, which the
            // n - 1 check of the spanning tree test relies on.
            if (u(rng) < missing) continue;
            // With `distinct` 4 the values are 0.25, 0.5, 0.75 and 1. Zero never occurs, so tests
            // that need it put it in themselves.
            const float x = static_cast<float>(1 + rng() % distinct) / static_cast<float>(distinct);
            o.at(i, j) = x;
            o.at(j, i) = x;
        }
    return o;
}

// Takes over values, size and type but no link counts. The result is independent of `o`, so it can
// be made before an oracle function changes `o` in place.
ProximityMatrix fromOracle(const oracle::Network &o) {
    ProximityMatrix m;
    m.CopyFromDense(o.v, o.n, o.type);
    return m;
}

// Values compared exactly (NaN equal to NaN); counts too when the oracle has them.
void expectSame(const ProximityMatrix &m, const oracle::Network &o, bool counts) {
    // The sizes must agree before the loops index both sides. A failed ASSERT leaves only this
    // helper, so the calling test carries on with its next check.
    ASSERT_EQ(m.NodeCount(), o.n);
    EXPECT_EQ(m.CurrentMatrixType(), o.type);
    for (int i = 0; i < o.n; ++i)
        for (int j = 0; j < o.n; ++j) {
            const float a = m.Value(i, j), b = o.v[static_cast<size_t>(i) * o.n + j];
            // The comparison has no tolerance: both sides must do their float arithmetic in an
            // equivalent order, or ties between paths and links come out differently.
            ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << "value (" << i << "," << j << ") " << a << " vs " << b;
            if (counts) {
                ASSERT_EQ(m.LinkCount(i, j), o.c[static_cast<size_t>(i) * o.n + j]) << "count (" << i << "," << j << ")";
            }
        }
}

// Counts each pair once, from the upper triangle. Whatever differs from -1 is a link, including
// the 9999999 of an unreachable pair, so the count is meaningful only where missing links are -1.
int linkCount(const ProximityMatrix &m) {
    int links = 0;
    for (int i = 0; i < m.NodeCount(); ++i)
        for (int j = i + 1; j < m.NodeCount(); ++j) links += m.Value(i, j) != -1.0f;
    return links;
}

// Keeps the status texts in the order they arrive, so that a test can compare the whole progress
// report of a long transformation.
class RecordingHost : public Host {
public:
    void Yield() override { ++yields; }
    void Status(const std::string &text) override { statuses.push_back(text); }
    int yields = 0;
    std::vector<std::string> statuses;
};

} // namespace

TEST(ProximityMatrix, NewAndInitialisedNetworks) {
    ProximityMatrix m;
    EXPECT_EQ(m.CurrentMatrixType(), 0);
    EXPECT_EQ(m.NodeCount(), 0);
    m.InitMatrix(3, 2);
    EXPECT_EQ(m.NodeCount(), 3);
    EXPECT_EQ(m.CurrentMatrixType(), 2);
    EXPECT_EQ(m.Value(1, 1), -1.0f);
    EXPECT_EQ(m.LinkCount(0, 1), 0); // never initialised
    // Each pair starts as one direct link and a node is 0 links from itself; a shortest path
    // search later replaces the 1 with the length of its path.
    m.InitLinkCounts();
    EXPECT_EQ(m.LinkCount(0, 1), 1);
    EXPECT_EQ(m.LinkCount(2, 1), 1);
    EXPECT_EQ(m.LinkCount(2, 2), 0);
    // A 0 in cell (0,1) marks the whole table of counts, which is why the next line reads 0 for
    // (2,1) although that cell was set to 1 above.
    m.SetLinkCount(0, 1, 0); // the "never initialised" mark
    EXPECT_EQ(m.LinkCount(2, 1), 0);

    // Out-of-range reads are refused, also on a one-node network.
    ProximityMatrix one;
    // A network of one node has no cell (0,1) to carry that mark, so its counts are checked on
    // their own, before and after InitLinkCounts.
    one.InitMatrix(1, 3);
    EXPECT_EQ(one.LinkCount(0, 0), 0);
    one.InitLinkCounts();
    EXPECT_EQ(one.LinkCount(0, 0), 0);
    EXPECT_THROW(one.LinkCount(0, 1), std::out_of_range);
    EXPECT_THROW(m.Value(3, 0), std::out_of_range);
    EXPECT_THROW(m.Value(0, -1), std::out_of_range);
    EXPECT_THROW(m.SetValue(-1, 0, 0.5f), std::out_of_range);
    // Two nodes need 2 x 2 = 4 values and only 3 are given.
    const std::vector<float> tooShort(3, 0.0f);
    EXPECT_THROW(m.CopyFromDense(tooShort, 2, 1), std::invalid_argument);

    // From rows, as dense copies of sparse matrices come (longer rows are cut).
    m.CopyFromDense(std::vector<std::vector<float>>{{-1, 0.5f, 9}, {0.25f, -1, 9}}, 2, 2);
    // The 9 in each row lies beyond the second node and is dropped. The cells (0,1) and (1,0) keep
    // their different values: copying does not mirror.
    EXPECT_EQ(m.NodeCount(), 2);
    EXPECT_EQ(m.Value(0, 1), 0.5f);
    EXPECT_EQ(m.Value(1, 0), 0.25f);
    // Rows that are too long are cut, but a row that is too short is refused and not filled up.
    EXPECT_THROW(m.CopyFromDense(std::vector<std::vector<float>>{{0, 1}, {0}}, 2, 2), std::invalid_argument);
}

TEST(ProximityMatrix, PrepareDistances) {
    ProximityMatrix m = network(3, 3, {{0, 1, 1.0f}, {1, 2, 0.5f}});
    // Gives the diagonal a value that is neither -1 nor 0, to show that it is overwritten and not
    // merely filled when empty.
    m.SetValue(0, 0, 0.7f);
    // A missing link left at -1 would look shorter than every real distance. The large value makes
    // it lose against any ordinary path instead.
    m.PrepareDistances();
    EXPECT_EQ(m.Value(0, 0), 0.0f);
    EXPECT_EQ(m.Value(0, 1), 9999999.0f); // a distance of exactly 1
    EXPECT_EQ(m.Value(0, 2), 9999999.0f); // no link
    EXPECT_EQ(m.Value(1, 2), 0.5f);
}

TEST(ProximityMatrix, Sim2Dis) {
    ProximityMatrix m = network(3, 2, {{0, 1, 0.8f}, {1, 2, 0.0f}});
    // Cell (0,2) has no link while (2,0) holds 0.3. Since the upper cell decides, both end up as
    // -1 and the 0.3 is lost.
    m.SetValue(2, 0, 0.3f); // the lower triangle is replaced from the upper one
    m.SetValue(1, 1, 0.4f);
    m.Sim2Dis();
    EXPECT_EQ(m.CurrentMatrixType(), 4);
    // Written as a subtraction because the float result is not the float nearest to 0.2; comparing
    // with 0.2f would fail.
    EXPECT_EQ(m.Value(0, 1), 1.0f - 0.8f);
    EXPECT_EQ(m.Value(1, 0), 1.0f - 0.8f);
    EXPECT_EQ(m.Value(1, 2), 1.0f);
    EXPECT_EQ(m.Value(0, 2), -1.0f);
    EXPECT_EQ(m.Value(2, 0), -1.0f);
    EXPECT_EQ(m.Value(1, 1), 0.4f); // the diagonal is not touched
    // The second call goes back from type 4 to type 2. The values return exactly, since 1 - 0.8f
    // is represented without rounding.
    m.Sim2Dis();
    EXPECT_EQ(m.CurrentMatrixType(), 2);
    EXPECT_EQ(m.Value(0, 1), 0.8f);
    EXPECT_EQ(m.Value(1, 2), 0.0f);

    // The other pair of types: 3 becomes 1. Type 0 belongs to neither pair, so the call below
    // leaves type and values alone.
    ProximityMatrix d = network(2, 3, {{0, 1, 0.25f}});
    d.Sim2Dis();
    EXPECT_EQ(d.CurrentMatrixType(), 1);
    ProximityMatrix unset = network(2, 0, {{0, 1, 0.25f}});
    unset.Sim2Dis();
    EXPECT_EQ(unset.CurrentMatrixType(), 0);
    EXPECT_EQ(unset.Value(0, 1), 0.25f);
}

TEST(ProximityMatrix, Sim2DisMatchesLiteralOnLargeNetworks) {
    std::mt19937 rng(3);
    for (int n : {511, 700}) {
        oracle::Network o = randomNetwork(rng, n, 1, 7, 0.3);
        // Overwrites one cell in each row without its mirror, for instance (1,7) but not (7,1),
        // and (0,0) on the diagonal. This shows whether the conversion reads the upper triangle
        // only and skips the diagonal.
        for (int i = 0; i < n; ++i) o.at(i, (i * 7) % n) = 0.5f; // asymmetric cells and a diagonal
        ProximityMatrix m = fromOracle(o);
        m.Sim2Dis();
        // Converts `o` in place, so it has to come after fromOracle has copied the similarities.
        oracle::Sim2Dis(o);
        expectSame(m, o, false);
    }
}

TEST(ProximityMatrix, GetEdgeList) {
    ProximityMatrix m = network(4, 3, {{0, 1, 0.5f}, {0, 3, 1.5f}, {1, 2, 0.0f}, {2, 3, 1.0f}});
    m.SetValue(3, 2, 0.7f); // only the upper triangle is listed
    // Both limits belong to the range: 0.0 and 1.0 are listed and 1.5 is not. The edges come row
    // by row, not sorted by weight.
    const std::vector<WeightedEdge> edges = m.GetEdgeList(0.0f, 1.0f);
    EXPECT_EQ(edges, (std::vector<WeightedEdge>{{0.5f, 0, 1}, {0.0f, 1, 2}, {1.0f, 2, 3}}));
    // A lower limit of -1 also lets in the pairs without a link, here (0,2) and (1,3). A caller
    // who wants real links only must start above -1.
    EXPECT_EQ(m.GetEdgeList(-1.0f, 0.0f), (std::vector<WeightedEdge>{{-1.0f, 0, 2}, {0.0f, 1, 2}, {-1.0f, 1, 3}}));
    EXPECT_TRUE(m.GetEdgeList(2.0f, 3.0f).empty());
    ProximityMatrix one;
    one.InitMatrix(1, 3);
    EXPECT_TRUE(one.GetEdgeList(-1.0f, 1.0f).empty());
}

TEST(ProximityMatrix, MSTSmallCases) {
    struct Row {
        const char *name;
        ProximityMatrix source;
        // With -1 the method chooses the start: the lower node of the best candidate link. A given
        // node is kept, even if no link touches it.
        int32_t start;
        int32_t expectedStart;
        std::vector<std::tuple<int, int, float>> expected;
    };
    // In the unset row the links are taken in ascending order: (1,2) with 0.1 comes first and
    // makes node 1 the start, then (0,2) with 0.2 joins node 0, and the 0.9 link would close a
    // cycle. The tree covers only the start node's component, so a disconnected network loses the
    // links of the others.
    const Row rows[] = {
        {"distances", network(3, 3, {{0, 1, 0.1f}, {1, 2, 0.2f}, {0, 2, 0.25f}}), -1, 0, {{0, 1, 0.1f}, {1, 2, 0.2f}}},
        {"similarities", network(3, 2, {{0, 1, 0.9f}, {1, 2, 0.8f}, {0, 2, 0.75f}}), -1, 0, {{0, 1, 0.9f}, {1, 2, 0.8f}}},
        {"disconnected: the first link's component", network(4, 3, {{0, 1, 0.1f}, {2, 3, 0.2f}}), -1, 0, {{0, 1, 0.1f}}},
        {"start node in the other component", network(4, 3, {{0, 1, 0.1f}, {2, 3, 0.2f}}), 3, 3, {{2, 3, 0.2f}}},
        {"start node no link touches", network(4, 3, {{0, 1, 0.1f}, {1, 2, 0.2f}}), 3, 3, {}},
        {"unset type sorts as distances", network(3, 0, {{0, 1, 0.9f}, {1, 2, 0.1f}, {0, 2, 0.2f}}), -1, 1, {{1, 2, 0.1f}, {0, 2, 0.2f}}},
        {"values outside 0..1 are no candidates", network(3, 3, {{0, 1, 1.5f}, {1, 2, 0.2f}, {0, 2, 0.3f}}), -1, 1, {{1, 2, 0.2f}, {0, 2, 0.3f}}},
        {"no candidate link", network(3, 3, {}), -1, -1, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Transform2MST writes the chosen start back through its argument, so it gets a copy and
        // the row keeps the value it was given.
        int32_t start = r.start;
        const ProximityMatrix tree = r.source.Transform2MST(start);
        EXPECT_EQ(start, r.expectedStart);
        EXPECT_EQ(tree.CurrentMatrixType(), r.source.CurrentMatrixType());
        // Starts with -1 everywhere, so the comparison below also requires that dropped links and
        // the diagonal are -1 in the tree.
        ProximityMatrix expected = network(r.source.NodeCount(), r.source.CurrentMatrixType(), {});
        for (auto [i, j, v] : r.expected) {
            expected.SetValue(i, j, v);
            expected.SetValue(j, i, v);
        }
        for (int i = 0; i < tree.NodeCount(); ++i)
            for (int j = 0; j < tree.NodeCount(); ++j) EXPECT_EQ(tree.Value(i, j), expected.Value(i, j)) << i << "," << j;
    }
    ProximityMatrix one;
    one.InitMatrix(1, 3);
    EXPECT_EQ(one.Transform2MST().NodeCount(), 1);
}

// Networks with a handful of distinct values, so that equal weights compete for the
// tree; large enough for the parallel sort (400 nodes: 79,800 pairs).
TEST(ProximityMatrix, MSTMatchesLiteralPrim) {
    std::mt19937 rng(1234);
    struct Row { int n; int type; int distinct; double missing; int32_t start; };
    const Row rows[] = {{2, 3, 1, 0.0, -1},  {12, 3, 2, 0.0, -1},   {30, 1, 3, 0.5, -1}, {40, 4, 4, 0.9, 5},
                        {60, 2, 5, 0.2, 17}, {80, 3, 2, 0.97, -1},   {400, 1, 4, 0.0, -1}, {400, 3, 6, 0.5, 123}};
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << "n=" << r.n << " type=" << r.type << " missing=" << r.missing);
        oracle::Network o = randomNetwork(rng, r.n, r.type, r.distinct, r.missing);
        for (int e = 0; e < r.n / 4; ++e) { // zero distances, as between duplicate texts
            const int i = static_cast<int>(rng() % r.n), j = static_cast<int>(rng() % r.n);
            // A distance of 0 is a similarity of 1, so the value depends on the type. Both cells
            // are set to keep the network symmetric.
            if (i != j) o.at(i, j) = o.at(j, i) = r.type == 1 || r.type == 2 ? 1.0f : 0.0f;
        }
        const ProximityMatrix m = fromOracle(o);
        // Each side gets its own copy, because both write the start they used. Comparing them
        // checks that ties for the first link are settled the same way.
        int32_t startFast = r.start, startLiteral = r.start;
        const ProximityMatrix tree = m.Transform2MST(startFast);
        const oracle::Network expected = oracle::MinimumSpanningTree(o, startLiteral);
        EXPECT_EQ(startFast, startLiteral);
        expectSame(tree, expected, false);
        // A complete network is connected, so its tree must have n - 1 links, 399 for 400 nodes.
        // With missing links the tree may stop earlier.
        if (r.missing == 0.0) {
            EXPECT_EQ(linkCount(tree), r.n - 1);
        }
        expectSame(m, o, false); // the source is not changed
    }
}

TEST(ProximityMatrix, KNN) {
    ProximityMatrix unset = network(3, 0, {{0, 1, 0.5f}});
    int32_t k = 1;
    // Without a type there is no telling whether high or low values are near, so no network is
    // returned.
    EXPECT_FALSE(unset.Transform2KNN(k).has_value());

    // Similarities: each node keeps its most similar neighbour.
    const ProximityMatrix sim = network(4, 1, {{0, 1, 0.9f}, {0, 2, 0.5f}, {1, 2, 0.6f}, {2, 3, 0.2f}, {1, 3, 0.3f}});
    k = 1;
    // Nodes 0 and 1 choose each other (0.9), while nodes 2 and 3 both choose node 1 (0.6 and 0.3).
    // A link stays if either end chose it, so node 1 keeps three links although K is 1.
    ProximityMatrix nn = *sim.Transform2KNN(k);
    EXPECT_EQ(k, 1);
    EXPECT_EQ(nn.CurrentMatrixType(), 1);
    EXPECT_EQ(nn.Value(0, 1), 0.9f);
    EXPECT_EQ(nn.Value(2, 1), 0.6f); // node 2's nearest
    EXPECT_EQ(nn.Value(3, 1), 0.3f); // node 3's nearest
    EXPECT_EQ(nn.Value(0, 2), -1.0f);
    EXPECT_EQ(nn.Value(2, 3), -1.0f);
    EXPECT_EQ(linkCount(nn), 3);

    // K is limited to N - 2, and the caller's K receives the limit.
    k = 10;
    // Four nodes give a limit of 2. K is passed by reference, so a caller reusing the variable
    // continues with 2 and not 10.
    nn = *sim.Transform2KNN(k);
    EXPECT_EQ(k, 2);

    // Distances: the "no link" value -1 is never the nearest neighbour.
    const ProximityMatrix dist = network(4, 3, {{0, 1, 0.4f}, {1, 2, 0.1f}, {2, 3, 0.3f}});
    k = 1;
    // As a plain number -1 is below every distance here, so a bare search for the minimum would
    // pick the missing links (0,2) and (0,3) for node 0 instead of 0.4.
    nn = *dist.Transform2KNN(k);
    EXPECT_EQ(nn.Value(0, 1), 0.4f);
    EXPECT_EQ(nn.Value(1, 2), 0.1f);
    EXPECT_EQ(nn.Value(2, 3), 0.3f);
    EXPECT_EQ(nn.Value(0, 2), -1.0f);
    EXPECT_EQ(nn.Value(0, 3), -1.0f);
    EXPECT_EQ(linkCount(nn), 3);
    // Node 0 has one link only: with K 2 it keeps just that one.
    k = 2;
    nn = *dist.Transform2KNN(k);
    EXPECT_EQ(nn.Value(0, 2), -1.0f);
    EXPECT_EQ(nn.Value(0, 3), -1.0f);
}

TEST(ProximityMatrix, PathfinderSmallCases) {
    // R = 0 removes (0,2): the path through 1 has the largest leg 0.4 < 0.5.
    ProximityMatrix d = network(3, 3, {{0, 1, 0.3f}, {1, 2, 0.4f}, {0, 2, 0.5f}});
    // A link survives only if no path beats it. Dropped links become -1 again in both triangles.
    ProximityMatrix pf0 = d.Transform2FastPF(0);
    EXPECT_EQ(pf0.Value(0, 2), -1.0f);
    EXPECT_EQ(pf0.Value(2, 0), -1.0f);
    EXPECT_EQ(pf0.Value(0, 1), 0.3f);
    EXPECT_EQ(pf0.Value(1, 2), 0.4f);
    EXPECT_EQ(pf0.Value(1, 1), 0.0f);
    // The count is the number of links on the best path, and it stays even where the link itself
    // was dropped.
    EXPECT_EQ(pf0.LinkCount(0, 2), 2);
    EXPECT_EQ(pf0.LinkCount(0, 1), 1);
    // R = 1 keeps it: 0.3 + 0.4 = 0.7 > 0.5.
    ProximityMatrix pf1 = d.Transform2FastPF(1);
    EXPECT_EQ(pf1.Value(0, 2), 0.5f);
    EXPECT_EQ(linkCount(pf1), 3);

    // A similarity network is converted in place first.
    ProximityMatrix s = network(3, 2, {{0, 1, 0.75f}, {1, 2, 0.5f}, {0, 2, 0.25f}});
    // The similarities 0.75, 0.5 and 0.25 become the distances 0.25, 0.5 and 0.75. The link (0,2)
    // then goes, because the largest leg of the path through node 1 is 0.5. These values are exact
    // in binary, so they can be compared with plain literals.
    ProximityMatrix pfs = s.Transform2FastPF(0);
    EXPECT_EQ(s.CurrentMatrixType(), 4);
    EXPECT_EQ(s.Value(0, 2), 0.75f);
    EXPECT_EQ(pfs.CurrentMatrixType(), 4);
    EXPECT_EQ(pfs.Value(0, 2), -1.0f);

    // A distance of exactly 1 is unreachable, so every Pathfinder network drops it.
    ProximityMatrix one = network(3, 3, {{0, 1, 1.0f}, {1, 2, 0.5f}, {0, 2, 0.6f}});
    // The path through node 2 is 0.6 + 0.5 = 1.1 long, more than the link's own 1, and yet the
    // link goes.
    EXPECT_EQ(one.Transform2FastPF(1).Value(0, 1), -1.0f);

    // Q = 1: no path of more than one link replaces a link.
    ProximityMatrix q = network(4, 4, {{0, 1, 0.1f}, {1, 2, 0.1f}, {0, 2, 0.9f}, {2, 3, 1.0f}, {0, 3, 0.5f}});
    // The path 0-1-2 is only 0.2 long against the link's 0.9, but it has two links, so it counts
    // from Q = 2 on. The link (2,3) goes even with Q = 1 because its distance is 1, which leaves
    // four of the five.
    const ProximityMatrix q1 = *q.FastPFQ(1, 1);
    EXPECT_EQ(q1.Value(0, 2), 0.9f);
    EXPECT_EQ(q1.Value(0, 3), 0.5f);
    EXPECT_EQ(q1.Value(2, 3), -1.0f);
    EXPECT_EQ(linkCount(q1), 4);
    const ProximityMatrix q2 = *q.FastPFQ(1, 2);
    EXPECT_EQ(q2.Value(0, 2), -1.0f);
    EXPECT_FALSE(s.Transform2FastPF(0).CurrentMatrixType() == 2);
    ProximityMatrix sim = network(3, 1, {{0, 1, 0.5f}});
    // Unlike Transform2FastPF, these two do not convert similarities: they return nothing and
    // leave the network alone.
    EXPECT_FALSE(sim.FastPFQ(0, 2).has_value());
    EXPECT_FALSE(sim.FastPFQ2(0, 2).has_value());
    EXPECT_EQ(sim.CurrentMatrixType(), 1); // nothing converted

    // Large R: legs of 0.01 must not vanish (0.01^255 underflows).
    ProximityMatrix tiny = network(3, 3, {{0, 1, 0.01f}, {1, 2, 0.01f}, {0, 2, 0.014f}});
    // 255 is the largest R a uint8_t can hold. 0.01^255 is 1e-510, below the smallest double, so
    // summed powers would be 0 and path lengths could no longer be told apart.
    const ProximityMatrix pf255 = tiny.Transform2FastPF(255);
    EXPECT_EQ(pf255.Value(0, 1), 0.01f);
    EXPECT_EQ(pf255.Value(1, 2), 0.01f);
    EXPECT_EQ(pf255.Value(0, 2), -1.0f); // 0.01 x 2^(1/255) < 0.014
    ProximityMatrix pf2 = tiny.Transform2FastPF(2);
    EXPECT_EQ(pf2.Value(0, 2), 0.014f); // sqrt(2) x 0.01 > 0.014
}

// Every Pathfinder variant against the literal pass: values and link counts, exactly.
TEST(ProximityMatrix, PathfinderMatchesLiteralOnTiedNetworks) {
    std::mt19937 rng(99);
    struct Row { int n; int type; int distinct; double missing; std::vector<int> rs; };
    const std::vector<int> all = {0, 1, 2, 3};
    const Row rows[] = {{3, 3, 2, 0.0, all},   {9, 3, 2, 0.3, all},   {25, 4, 3, 0.5, all}, {40, 1, 4, 0.7, all},
                        {60, 2, 5, 0.2, all},  {130, 3, 3, 0.6, all}, {160, 4, 8, 0.9, all}, {300, 1, 4, 0.8, {0}}};
    for (const Row &r : rows) {
        for (int rr : r.rs) {
            SCOPED_TRACE(::testing::Message() << "n=" << r.n << " type=" << r.type << " R=" << rr);
            // Each R gets a freshly drawn network, so the results for different R in one row do
            // not belong to the same data.
            oracle::Network o = randomNetwork(rng, r.n, r.type, r.distinct, r.missing);
            ProximityMatrix m = fromOracle(o);
            const ProximityMatrix pf = m.Transform2FastPF(static_cast<uint8_t>(rr));
            // Converts a similarity network in `o` to distances, as Transform2FastPF does with
            // `m`. The comparison of `m` with `o` therefore has to wait until both calls are done.
            const oracle::Network expected = oracle::Pathfinder(o, rr);
            expectSame(m, o, false); // the in-place conversion
            expectSame(pf, expected, true);
        }
    }
}

TEST(ProximityMatrix, PathfinderMatchesLiteralOnOddNetworks) {
    std::mt19937 rng(5);
    // An asymmetric distance table (CopyFromDense keeps it), negative and NaN values.
    for (int variant = 0; variant < 4; ++variant) {
        for (int rr : {0, 1, 3}) {
            SCOPED_TRACE(::testing::Message() << "variant " << variant << " R=" << rr);
            oracle::Network o = randomNetwork(rng, 40, 3, 4, 0.3);
            // Up to 60 random cells are changed after the network is drawn. Variant 0 may also hit
            // the diagonal and writes one cell only, so (i,j) and (j,i) can differ.
            for (int e = 0; e < 60; ++e) {
                const int i = static_cast<int>(rng() % 40), j = static_cast<int>(rng() % 40);
                if (variant == 0) o.at(i, j) = 0.125f * static_cast<float>(rng() % 8); // asymmetric
                if (variant == 1 && i != j) o.at(i, j) = o.at(j, i) = -0.25f;            // negative
                if (variant == 2 && e % 10 == 0) o.at(i, j) = o.at(j, i) = std::nanf("");
                // 20000000 is more than the 9999999 used for unreachable pairs, so a real link can
                // lose against a path through missing ones.
                if (variant == 3 && i != j) o.at(i, j) = o.at(j, i) = 20000000.0f;       // beyond unreachable
            }
            ProximityMatrix m = fromOracle(o);
            const ProximityMatrix pf = m.Transform2FastPF(static_cast<uint8_t>(rr));
            const oracle::Network expected = oracle::Pathfinder(o, rr);
            expectSame(pf, expected, true);
        }
    }
}

TEST(ProximityMatrix, PathfinderQMatchesLiteral) {
    std::mt19937 rng(77);
    struct Row { int n; std::vector<int> rs; std::vector<int> qs; };
    // A path without repeated nodes has at most n - 1 links, 49 for 50 nodes, so Q = 1000 sets no
    // limit in practice.
    const Row rows[] = {{20, {0, 1, 2}, {1, 2, 3, 1000}}, {50, {0, 1, 2}, {1, 2, 3, 1000}}, {140, {0, 1, 2}, {3}}};
    for (const Row &row : rows) {
        const int n = row.n;
        for (int rr : row.rs) {
            for (int q : row.qs) {
                SCOPED_TRACE(::testing::Message() << "n=" << n << " R=" << rr << " Q=" << q);
                // Type 4 is used throughout, since the Q variants accept distances only. Nothing
                // is converted, so `o` and `m` can stay const for both comparisons.
                const oracle::Network o = randomNetwork(rng, n, 4, 4, 0.4);
                const ProximityMatrix m = fromOracle(o);

                oracle::Network up = oracle::Prepared(o);
                oracle::PathfinderPass(up, rr, q, false);
                // DropChanged works on a copy, because the untouched result of this first pass is
                // needed again for FastPFQ2 below.
                oracle::Network expected = up;
                oracle::DropChanged(o, expected);
                expectSame(*m.FastPFQ(static_cast<uint8_t>(rr), q), expected, true);

                oracle::Network down = oracle::Prepared(o);
                oracle::PathfinderPass(down, rr, q, true);
                // Starts from the prepared network and not from a pass, so surviving links keep
                // their original values and the expected link counts are those from before any
                // search.
                oracle::Network both = oracle::Prepared(o);
                for (int i = 0; i < n; ++i)
                    for (int j = i + 1; j < n; ++j) {
                        const float s = o.v[static_cast<size_t>(i) * n + j];
                        // A link survives only if both passes left it as it was. Pairs without a
                        // link hold -1 in `o`, which differs from the prepared value, so they come
                        // out as -1 too.
                        if (s != up.at(i, j) || s != down.at(i, j)) both.at(i, j) = both.at(j, i) = -1;
                    }
                expectSame(*m.FastPFQ2(static_cast<uint8_t>(rr), q), both, true);
            }
        }
    }
}

TEST(ProximityMatrix, Geodesic) {
    ProximityMatrix unset = network(2, 0, {{0, 1, 0.5f}});
    EXPECT_FALSE(unset.Transform2Geodesic().has_value());

    ProximityMatrix d = network(4, 3, {{0, 1, 0.1f}, {1, 2, 0.2f}, {0, 2, 0.5f}});
    RecordingHost host;
    const ProximityMatrix g = *d.Transform2Geodesic(host);
    EXPECT_EQ(g.Value(0, 2), 0.2f + 0.1f);
    EXPECT_EQ(g.LinkCount(0, 2), 2);
    EXPECT_EQ(g.Value(0, 1), 0.1f);
    // Node 3 has no links. A geodesic network keeps the large value for unreachable pairs and does
    // not turn it back into -1.
    EXPECT_EQ(g.Value(0, 3), 9999999.0f);
    EXPECT_EQ(g.Value(3, 3), 0.0f);
    // One report for each node K, in order, before or while paths through that node are tried.
    EXPECT_EQ(host.statuses, (std::vector<std::string>{"Geodesic - K=0", "Geodesic - K=1", "Geodesic - K=2", "Geodesic - K=3"}));

    // A similarity network: the copy is converted, this one is not.
    ProximityMatrix s = network(3, 2, {{0, 1, 0.9f}, {1, 2, 0.8f}, {0, 2, 0.5f}});
    const ProximityMatrix gs = *s.Transform2Geodesic();
    EXPECT_EQ(s.CurrentMatrixType(), 2);
    EXPECT_EQ(gs.CurrentMatrixType(), 4);
    // The path through node 1 is about 0.2 + 0.1 = 0.3 long and beats the direct 0.5.
    EXPECT_EQ(gs.Value(0, 2), (1.0f - 0.8f) + (1.0f - 0.9f));
}

TEST(ProximityMatrix, LoadMatrix) {
    // The process id keeps test runs going on at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("quillmap_loadmatrix_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto write = [&](const std::string &name, const std::string &text) {
        // Binary mode keeps the line ends exactly as given. The temporary stream is closed at the
        // end of this statement, so the file is complete before its path is returned.
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    };
    ProximityMatrix m;
    // CR LF lines, a trailing tab, a final line end; the lower triangle wins.
    ASSERT_TRUE(m.LoadMatrix(write("crlf.txt", "0\t0.5\t0.25\t\r\n9\t0\t0.75\t\r\n7\t0.125\t0\t\r\n"), 0, 3));
    EXPECT_EQ(m.NodeCount(), 3);
    EXPECT_EQ(m.CurrentMatrixType(), 3);
    // Each line writes its row and the matching column, but a node's distance to node 0 is taken
    // from the first line; the 9 and the 7 at the start of the later lines are not used.
    EXPECT_EQ(m.Value(0, 1), 0.5f); // row 0 and column 0 come from the first line
    EXPECT_EQ(m.Value(1, 0), 0.5f);
    EXPECT_EQ(m.Value(0, 2), 0.25f);
    EXPECT_EQ(m.Value(1, 2), 0.125f); // row 2 overwrote row 1's 0.75
    EXPECT_EQ(m.Value(2, 1), 0.125f);
    EXPECT_EQ(m.Value(1, 1), 0.0f);

    // Fewer lines than nodes: reading stops at the end of the file.
    ASSERT_TRUE(m.LoadMatrix(write("short.txt", "0\t0.5\n0.5\t0"), 0, 4));
    // The last line has no line end and is still read: cell (1,1) is 0 and not -1.
    EXPECT_EQ(m.NodeCount(), 2);
    EXPECT_EQ(m.Value(1, 1), 0.0f);

    // A row with too few fields fails and leaves the network as it was.
    EXPECT_FALSE(m.LoadMatrix(write("ragged.txt", "0\t0.5\t0.25\n0.5\t0\n"), 0, 3));
    EXPECT_FALSE(m.LoadMatrix(write("gap.txt", "0\t0.5\n\n"), 0, 3));
    EXPECT_FALSE(m.LoadMatrix(write("empty.txt", ""), 0, 3));
    EXPECT_FALSE(m.LoadMatrix(write("noheader.txt", "\n0\t1\n"), 0, 3));
    EXPECT_FALSE(m.LoadMatrix(write("crlf.txt", "0\t1\n"), 1, 3)); // another format
    EXPECT_FALSE(m.LoadMatrix((dir / "missing.txt").string(), 0, 3));
    // After six refusals the network is still the one from short.txt, with its type 4, although
    // the refused calls asked for type 3.
    EXPECT_EQ(m.NodeCount(), 2);
    EXPECT_EQ(m.CurrentMatrixType(), 4);
    fs::remove_all(dir);
}

// A file of n rows of n values holds at least n x n bytes; a smaller one is refused before
// the n x n table is sized, whatever its first line announces.
TEST(ProximityMatrix, LoadMatrixNeedsTheBytesOfTheNetworkItAnnounces) {
    const TempFolder dir;
    // A row of n empty values takes n - 1 tabs and a line end, so n bytes. The first case has 4 +
    // 3 + 2 = 9 bytes for three nodes and just passes. One MiB of tabs announces about a million
    // nodes, and a table for them would need about 10^12 cells.
    const struct {
        const char *name;
        std::string text;
        bool loads;
        int32_t nodes;
    } cases[] = {
        {"the smallest file of three rows of three empty values: 9 bytes", "\t\t\t\n\t\t\n\t\t", true, 3},
        {"fewer lines than nodes, but as many bytes: read to the end of the file",
         "0.5\t0.25\t0.125\n0.5000000\t0.250000\t0.1250000\n", true, 3},
        {"one line of 1 MiB of tabs", std::string(1 << 20, '\t'), false, 0},
        {"a first line of 20,000 values and nothing else", [] {
             // 20,000 values of two bytes and a line end make 40,001 bytes, far below the
             // 400,000,000 that 20,000 rows would need.
             std::string t;
             for (int k = 0; k < 20000; ++k) t += "0\t";
             return t + "\n";
         }(), false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ProximityMatrix m;
        // One node and type 2 differ from what every case would load, so a refusal that had
        // already changed size or type would show.
        m.InitMatrix(1, 2); // what a refusal must leave
        EXPECT_EQ(m.LoadMatrix(dir.Write("m.txt", c.text), 0, 3), c.loads);
        EXPECT_EQ(m.NodeCount(), c.loads ? c.nodes : 1);
        EXPECT_EQ(m.CurrentMatrixType(), c.loads ? 3 : 2);
    }
    ProximityMatrix m;
    ASSERT_TRUE(m.LoadMatrix(dir.Write("few.txt", cases[1].text), 0, 3));
    EXPECT_EQ(m.Value(1, 2), 0.125f); // row 1 as the file gives it
    EXPECT_EQ(m.Value(2, 1), 0.125f);
    // Row 2 is known only through the mirrored values of the earlier rows. Its diagonal cell has
    // no such source and keeps -1.
    EXPECT_EQ(m.Value(2, 2), -1.0f); // row 2 is not in the file
}

namespace {

// A term index stand-in: weights by (term, doc), both from 1.
struct FakeIndex {
    int32_t docs = 0, terms = 0;
    // Stored term by term: with 3 documents, the weight of term 2 in document 1 is element 1 x 3 +
    // 0 = 3.
    std::vector<double> w; // terms x docs
    int32_t DocCount() const { return docs; }
    int32_t TermCount() const { return terms; }
    double TermWeight(int32_t t, int32_t d, int32_t scheme, bool normalise) const {
        // Fails the test if the scheme or the normalise flag does not arrive as the caller gave
        // it.
        EXPECT_EQ(scheme, 1);
        EXPECT_TRUE(normalise);
        return w[static_cast<size_t>(t - 1) * docs + (d - 1)];
    }
};

// The angles as written: for each pair, the sums over all terms.
std::vector<float> literalAngles(const FakeIndex &x, bool docs, bool cosine, bool dissimilarity) {
    // Either documents are the nodes and terms the dimensions, or the other way round. The lambda
    // below adds the 1 that the index's numbering needs.
    const int n = docs ? x.docs : x.terms, dims = docs ? x.terms : x.docs;
    auto w = [&](int node, int dim) { return docs ? x.TermWeight(dim + 1, node + 1, 1, true) : x.TermWeight(node + 1, dim + 1, 1, true); };
    std::vector<float> out(static_cast<size_t>(n) * n, -1.0f);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            // The sums are doubles taken in order of dimension and cut to float only at the end.
            // The test compares exactly, so a different order or an earlier rounding could show up
            // as a failure.
            double dot = 0, li = 0, lj = 0;
            for (int t = 0; t < dims; ++t) dot += w(i, t) * w(j, t);
            for (int t = 0; t < dims; ++t) li += w(i, t) * w(i, t);
            for (int t = 0; t < dims; ++t) lj += w(j, t) * w(j, t);
            double v = dot;
            if (cosine) {
                const double p = std::sqrt(li) * std::sqrt(lj);
                // An empty vector would give 0 / 0, so its cosine is set to 0. The dissimilarity
                // comes after that, which puts an empty document at distance 1 from all others
                // whose sums are finite.
                v = p == 0 ? 0 : dot / p;
                if (dissimilarity) v = 1 - v;
            }
            out[static_cast<size_t>(i) * n + j] = out[static_cast<size_t>(j) * n + i] = static_cast<float>(v);
        }
    return out;
}

} // namespace

TEST(ProximityMatrix, Angles) {
    // Documents (1,0,1) and (1,1,0) over three terms: cosine 1/2; an empty document gives 0.
    FakeIndex x{3, 3, {1, 1, 0, 0, 1, 0, 1, 0, 0}};
    ProximityMatrix m;
    m.ComputeDocAngles(x, 1, true, true, false);
    EXPECT_EQ(m.CurrentMatrixType(), 1);
    // The dot product is 1 and both lengths are sqrt(2), so the cosine is 1 / 2, up to the
    // rounding of the roots.
    EXPECT_FLOAT_EQ(m.Value(0, 1), 0.5f);
    EXPECT_EQ(m.Value(1, 0), m.Value(0, 1));
    EXPECT_EQ(m.Value(0, 2), 0.0f);
    EXPECT_EQ(m.Value(0, 0), -1.0f);
    m.ComputeTermAngles(x, 1, true, false, true);
    EXPECT_EQ(m.CurrentMatrixType(), 4);
    // Term 1 has the weights (1,1,0) and term 2 has (0,1,0) over the documents, so the product is
    // 1. Had it been turned into a dissimilarity, it would read 0.
    EXPECT_EQ(m.Value(0, 1), 1.0f); // inner product of terms 1 and 2 (dissimilarity needs Cosine)

    std::mt19937 rng(8);
    for (int round = 0; round < 6; ++round) {
        // 23 documents and 17 terms: the sizes differ, so mixing up nodes and dimensions changes
        // the size of the result.
        FakeIndex r{23, 17, {}};
        r.w.resize(23 * 17);
        // At least about two thirds of the weights are 0, so many pairs share few dimensions and
        // an implementation that skips zeros is put to the test.
        for (double &v : r.w) v = rng() % 3 == 0 ? static_cast<double>(rng() % 5) * 0.7 : 0.0;
        // Term 1 of document 5 becomes infinite. Skipping zero weights would leave out the 0 x
        // infinity products and give a number where the full sums give NaN.
        if (round == 5) r.w[4] = INFINITY; // 0 x inf is NaN in the sums
        for (bool docs : {true, false})
            for (bool cosine : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "round " << round << " docs " << docs << " cosine " << cosine);
                ProximityMatrix a;
                if (docs) a.ComputeDocAngles(r, 1, true, cosine, true);
                else a.ComputeTermAngles(r, 1, true, cosine, true);
                const std::vector<float> expected = literalAngles(r, docs, cosine, true);
                ASSERT_EQ(a.Values().size(), expected.size());
                for (size_t k = 0; k < expected.size(); ++k)
                    ASSERT_TRUE(a.Values()[k] == expected[k] || (std::isnan(a.Values()[k]) && std::isnan(expected[k]))) << k;
            }
    }
}

TEST(ProximityMatrix, MembersThatDoNothing) {
    const ProximityMatrix m = network(3, 3, {{0, 1, 0.5f}});
    ProximityMatrix dest = network(2, 1, {{0, 1, 0.25f}});
    // The call reports false and must leave the destination's 0.25 in place.
    EXPECT_FALSE(m.TransformFastMST(dest, -1));
    EXPECT_EQ(dest.Value(0, 1), 0.25f);
    m.BUNNI(3);
    FakeIndex x{1, 1, {1}};
    // The index has one document, so a computed result would have one node; the two nodes show
    // that `dest` was not replaced.
    dest.ComputeDocDistances(x, true);
    EXPECT_EQ(dest.NodeCount(), 2);
}
