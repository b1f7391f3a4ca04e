// The link form of a network against the dense network it stands for: the same distances,
// the same spanning tree and the same graph text, with ties and disconnected parts; and the
// tweet map's network built without a dense table, with its limits.
#include "engine/ProximityLinks.h"

#include "engine/ProximityMatrix.h"
#include "engine/SparseMatrixSingle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quillmap;

namespace {

uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Every pair i != j of the two networks holds the same value, bit for bit.
void expectSameValues(const ProximityLinks &links, const ProximityMatrix &dense) {
    ASSERT_EQ(links.NodeCount(), dense.NodeCount());
    EXPECT_EQ(links.CurrentMatrixType(), dense.CurrentMatrixType());
    for (int32_t i = 0; i < dense.NodeCount(); ++i)
        for (int32_t j = 0; j < dense.NodeCount(); ++j)
            if (i != j) {
                ASSERT_EQ(bits(links.Value(i, j)), bits(dense.Value(i, j))) << "(" << i << ", " << j << ")";
            }
}

// A random network in link form: `share` of the pairs linked, values from a palette of a
// few (so that equal weights compete everywhere), among them values outside 0..1 and the
// no-link value itself; nodes in `parts` groups that are never linked to one another.
ProximityLinks randomLinks(std::mt19937 &rng, int32_t n, int32_t type, double share, int parts) {
    const float palette[] = {0.25f, 0.5f, 0.75f, 0.0f, 1.0f, 0.5f, 0.125f, 1.5f, -0.5f, -1.0f};
    std::uniform_real_distribution<double> u(0, 1);
    ProximityLinks links(n, type);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i + 1; j < n; ++j) {
            if (i % parts != j % parts || u(rng) >= share) continue;
            const unsigned pick = rng() % 100;
            const float v = pick < 90 ? palette[pick % 7] : palette[7 + pick % 3];
            links.AddLink(i, j, v);
        }
    return links;
}

} // namespace

TEST(ProximityLinks, LinksComeInRowOrder) {
    ProximityLinks links(4, 1);
    links.AddLink(0, 2, 0.5f);
    links.AddLink(0, 3, 0.25f);
    links.AddLink(1, 2, 0.75f);
    EXPECT_EQ(links.LinkCount(), 3u);
    EXPECT_EQ(links.Value(2, 0), 0.5f);
    EXPECT_EQ(links.Value(1, 2), 0.75f);
    EXPECT_EQ(links.Value(0, 1), -1.0f);
    EXPECT_EQ(links.Value(3, 3), -1.0f);
    EXPECT_THROW(links.Value(0, 4), std::out_of_range);
    struct Row {
        const char *name;
        int32_t i, j;
    };
    const Row refused[] = {{"before the last link", 0, 3}, {"the last link again", 1, 2}, {"i = j", 2, 2},
                           {"i > j", 3, 2}, {"outside the network", 2, 4}, {"negative node", -1, 3}};
    for (const Row &r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_THROW(links.AddLink(r.i, r.j, 0.5f), std::invalid_argument);
    }
    EXPECT_EQ(links.LinkCount(), 3u);
    EXPECT_THROW(ProximityLinks(-1, 1), std::invalid_argument);
}

// Growing the links' storage keeps every link as it was, in order, and the network takes
// links in row order after it as before; storage of millions of links is moved over with
// turns of the host's loop between its blocks, a small one in one go.
TEST(ProximityLinks, GrowingTheStorageKeepsTheLinks) {
    class CountingHost : public Host {
    public:
        void Yield() override { ++yields; }
        int yields = 0;
    };
    struct Case {
        const char *name;
        int32_t rows;    // links (i, j) for i < rows, j = i + 1 .. i + 4 (wrapping past the end)
        size_t reserve;  // asked for; less than held asks for nothing
        bool turns;      // the host's loop turns while the links move
    };
    const Case cases[] = {
        {"no links", 0, 16, false},
        {"a few links", 10, 1000, false},
        {"less than held", 300, 100, false},
        {"millions of links", 350000, 3000000, true},
    };
    constexpr int32_t kNodes = 8000000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProximityLinks links(kNodes, 1);
        for (int32_t i = 0; i < c.rows; ++i)
            for (int32_t k = 1; k <= 4 && i + k < kNodes; ++k)
                links.AddLink(i, i + k, static_cast<float>((i * 7 + k) % 13) / 13.0f);
        const std::vector<WeightedEdge> before(links.Links().begin(), links.Links().end());
        const size_t capacity = links.LinkCapacity();
        CountingHost host;
        links.ReserveLinks(c.reserve, host);
        EXPECT_EQ(std::vector<WeightedEdge>(links.Links().begin(), links.Links().end()), before);
        EXPECT_GE(links.LinkCapacity(), std::max(c.reserve, capacity));
        EXPECT_EQ(host.yields > 0, c.turns) << host.yields;
        if (c.rows > 0) {
            EXPECT_THROW(links.AddLink(0, 1, 0.5f), std::invalid_argument) << "the row order holds on";
        }
        links.AddLink(c.rows, c.rows + 1, 0.5f);
        EXPECT_EQ(links.LinkCount(), before.size() + 1);
        EXPECT_EQ(links.Value(c.rows + 1, c.rows), 0.5f);

        // Room for more links than the storage holds at least doubles it; room it has changes nothing.
        while (links.LinkCount() < links.LinkCapacity()) links.AddLink(links.Links().back().NodeA + 1, kNodes - 1, 0.25f);
        const size_t full = links.LinkCapacity();
        links.MakeRoomFor(1, host);
        EXPECT_GE(links.LinkCapacity(), 2 * full);
        const size_t grown = links.LinkCapacity();
        links.MakeRoomFor(grown - links.LinkCount(), host);
        EXPECT_EQ(links.LinkCapacity(), grown);
    }
}

// Sim2Dis, Transform2MST (from the best link and from given start nodes) and Matrix2Dot of
// the link form against the same steps on its dense table, for every matrix type; the
// larger networks pass the size at which the edge sort runs in parallel.
TEST(ProximityLinks, TreeAndGraphTextMatchTheDensePath) {
    std::mt19937 rng(90210);
    struct Shape {
        int32_t n;
        double share;
        int parts;
    };
    const Shape shapes[] = {{0, 0, 1},     {1, 0, 1},     {2, 1, 1},      {5, 0.6, 1},     {9, 0.5, 2},
                            {30, 0.3, 3},  {60, 0.08, 1}, {120, 0.9, 1},  {200, 0.05, 4},  {520, 0.6, 2}};
    for (const Shape &shape : shapes)
        for (int32_t type = 0; type <= 4; ++type) {
            const int trials = shape.n > 100 ? 1 : 6;
            for (int trial = 0; trial < trials; ++trial) {
                SCOPED_TRACE(::testing::Message() << "n=" << shape.n << " share=" << shape.share << " parts="
                                                  << shape.parts << " type=" << type << " trial=" << trial);
                ProximityLinks links = randomLinks(rng, shape.n, type, shape.share, shape.parts);
                ProximityMatrix dense = links.ToDense();
                expectSameValues(links, dense);

                links.Sim2Dis();
                dense.Sim2Dis();
                expectSameValues(links, dense);

                const int32_t startNode = shape.n > 0 && trial % 2 == 1 ? static_cast<int32_t>(rng() % shape.n) : -1;
                int32_t startLinks = startNode, startDense = startNode;
                ProximityLinks tree = links.Transform2MST(startLinks);
                ProximityMatrix denseTree = dense.Transform2MST(startDense);
                EXPECT_EQ(startLinks, startDense);
                expectSameValues(tree, denseTree);
                expectSameValues(links, dense); // the source is unchanged

                for (const auto &[lenPwr, minLen, maxLen] : {std::tuple{1.0f, 0.0f, 1.0f}, std::tuple{2.0f, 0.2f, 0.8f}}) {
                    uint8_t firstLinks = 5, firstDense = 5;
                    ProximityLinks treeCopy = tree;
                    ProximityMatrix denseCopy = denseTree;
                    EXPECT_EQ(treeCopy.Matrix2Dot(lenPwr, firstLinks, "", minLen, maxLen),
                              denseCopy.Matrix2Dot(lenPwr, firstDense, "", minLen, maxLen));
                    EXPECT_EQ(firstLinks, firstDense);
                }
                // The graph text of the whole network, a similarity network converted first.
                ProximityLinks whole = randomLinks(rng, shape.n, type, shape.share, shape.parts);
                ProximityMatrix wholeDense = whole.ToDense();
                uint8_t first = 1, firstDense = 1;
                EXPECT_EQ(whole.Matrix2Dot(1.0f, first, "", 0.0f, 1.0f), wholeDense.Matrix2Dot(1.0f, firstDense, "", 0.0f, 1.0f));
                expectSameValues(whole, wholeDense);

                // The consuming tree: the same tree, and the network gives up its links.
                int32_t startMoved = startNode;
                ProximityLinks moved = std::move(links).Transform2MST(startMoved);
                EXPECT_EQ(startMoved, startDense);
                expectSameValues(moved, denseTree);
            }
        }
}

// The pairs without a link never become edges: a range holding -1 is refused.
TEST(ProximityLinks, GraphTextRangeMustLeaveOutTheMissingLinks) {
    ProximityLinks links(3, 3);
    links.AddLink(0, 1, 0.5f);
    uint8_t first = 1;
    EXPECT_THROW(links.Matrix2Dot(1.0f, first, "", -1.0f, 1.0f), std::invalid_argument);
    EXPECT_THROW(links.Matrix2Dot(1.0f, first, "", -2.0f, -1.0f), std::invalid_argument);
    EXPECT_EQ(links.Matrix2Dot(1.0f, first, "", -0.5f, 1.0f),
              "graph G {\r\n\tnode [shape=plaintext,height=.0,width=.0];\r\n\tedge [weight=1.0];\r\n\t1 -- 2 "
              "[len=0.50000];\r\n}");
}

namespace {

// A term-by-tweet matrix shaped like an interval's word index: tweets of two to six terms
// from a vocabulary cut into `groups` that never share a term (disconnected parts), weights
// from a small palette (ties), repeated tweets (cosine 1, distance 0) and empty tweets.
SparseMatrixSingle randomTweets(std::mt19937 &rng, int32_t terms, int32_t tweets, int groups) {
    SparseMatrixSingle m;
    m.Reset(terms, tweets);
    const float weights[] = {1.0f, 2.0f, 0.5f, 1.5f};
    for (int32_t c = 1; c <= tweets; ++c) {
        const unsigned kind = rng() % 12;
        if (kind == 0) continue; // an empty tweet
        if (kind == 1 && c > 1) {
            m.SetVector(c, *m.Vector(1 + static_cast<int32_t>(rng() % static_cast<unsigned>(c - 1))));
            continue;
        }
        const int32_t group = static_cast<int32_t>(rng() % static_cast<unsigned>(groups));
        const int32_t count = 2 + static_cast<int32_t>(rng() % 5);
        for (int32_t k = 0; k < count; ++k) {
            // Low term numbers more often: a few terms in many tweets.
            const int32_t pick = static_cast<int32_t>(std::min(rng() % static_cast<unsigned>(terms / groups),
                                                               rng() % static_cast<unsigned>(terms / groups)));
            m.SetValue(1 + group + pick * groups, c, weights[rng() % 4]);
        }
    }
    return m;
}

// The dense route of the tweet map: the cosine matrix of the cosine matrix, its dense copy.
ProximityMatrix denseTweetNetwork(const SparseMatrixSingle &tweets, int32_t type) {
    SparseMatrixSingle s = tweets.GetSimilarityMatrix(tweets, 2);
    s.MakeSymmetric(true);
    s = s.GetSimilarityMatrix(s, 2);
    s.MakeSymmetric(true);
    ProximityMatrix p;
    p.CopyFromDense(s.GetDenseMatrix(), s.ColCount(), type);
    return p;
}

const TweetNetworkLimits kNoLimits{UINT64_MAX, UINT64_MAX};

// The dense route of the word map: the cosine matrix of the columns, its dense copy.
ProximityMatrix denseCosineNetwork(const SparseMatrixSingle &columns, int32_t type) {
    SparseMatrixSingle s = columns.GetSimilarityMatrix(columns, 2);
    s.MakeSymmetric(true);
    ProximityMatrix p;
    p.CopyFromDense(s.GetDenseMatrix(), s.ColCount(), type);
    return p;
}

// The same values, then after Sim2Dis the same spanning tree from the best link and the
// same graph text, byte for byte.
void expectSameTreeAndGraph(ProximityLinks network, ProximityMatrix dense) {
    expectSameValues(network, dense);
    network.Sim2Dis();
    dense.Sim2Dis();
    int32_t start = -1, startDense = -1;
    ProximityLinks tree = std::move(network).Transform2MST(start);
    ProximityMatrix denseTree = dense.Transform2MST(startDense);
    EXPECT_EQ(start, startDense);
    expectSameValues(tree, denseTree);
    uint8_t first = 1, firstDense = 1;
    EXPECT_EQ(tree.Matrix2Dot(1.0f, first, "", 0.0f, 1.0f), denseTree.Matrix2Dot(1.0f, firstDense, "", 0.0f, 1.0f));
}

} // namespace

// The network, its tree and its graph text against the dense route on random intervals; the
// largest has enough work for the threaded similarity rows.
TEST(ProximityLinks, TweetNetworkMatchesTheDenseRoute) {
    std::mt19937 rng(4471);
    struct Shape {
        int32_t terms, tweets;
        int groups;
    };
    const Shape shapes[] = {{4, 0, 1}, {4, 1, 1}, {6, 2, 1}, {12, 9, 2}, {40, 60, 3}, {90, 200, 1}, {60, 420, 2}};
    for (const Shape &shape : shapes)
        for (int trial = 0; trial < (shape.tweets > 100 ? 1 : 5); ++trial) {
            SCOPED_TRACE(::testing::Message() << shape.terms << " terms x " << shape.tweets << " tweets, " << shape.groups
                                              << " groups, trial " << trial);
            const SparseMatrixSingle tweets = randomTweets(rng, shape.terms, shape.tweets, shape.groups);
            TweetNetworkRefusal refusal;
            std::optional<ProximityLinks> network = TweetNetwork(tweets, 1, kNoLimits, Host::None(), &refusal);
            ASSERT_TRUE(network.has_value());
            EXPECT_EQ(refusal.Why, TweetNetworkRefusal::Reason::None);
            expectSameTreeAndGraph(std::move(*network), denseTweetNetwork(tweets, 1));
        }
}

// The word map's network (the columns' own cosine network) against its dense route, on
// matrices of the same shapes: words that share no document (disconnected parts), equal
// columns (cosine 1, distance 0), empty columns; yields to the host while it is built.
TEST(ProximityLinks, CosineNetworkMatchesTheDenseRoute) {
    class CountingHost : public Host {
    public:
        void Yield() override { ++yields; }
        int yields = 0;
    };
    std::mt19937 rng(9127);
    struct Shape {
        int32_t rows, columns;
        int groups;
    };
    const Shape shapes[] = {{4, 0, 1}, {4, 1, 1}, {6, 2, 1}, {12, 9, 2}, {40, 60, 3}, {90, 200, 1}, {60, 420, 2}};
    for (const Shape &shape : shapes)
        for (int trial = 0; trial < (shape.columns > 100 ? 1 : 5); ++trial) {
            SCOPED_TRACE(::testing::Message() << shape.rows << " x " << shape.columns << ", " << shape.groups
                                              << " groups, trial " << trial);
            const SparseMatrixSingle columns = randomTweets(rng, shape.rows, shape.columns, shape.groups);
            CountingHost host;
            ProximityLinks network = CosineNetwork(columns, 2, host);
            EXPECT_EQ(network.NodeCount(), shape.columns);
            if (shape.columns > 1) EXPECT_GT(host.yields, 0);
            expectSameTreeAndGraph(std::move(network), denseCosineNetwork(columns, 2));
        }
}

namespace {

// Five tweets sharing term 1 (S1: all 10 pairs linked), two more sharing term 2 with the
// fifth (S1 links 5-6, 5-7, 6-7), one empty tweet: S2 links every pair among the first
// seven (21), the empty tweet none. Bounds seen before each matrix is built: S1 at least
// 12 links (tweets 1-5 each with 4 others, 6 and 7 each with 2), S2 at least 21.
// Products: S1 takes 10 + 3 = 13, S2 takes 4 x 10 + 21 + 3 + 3 = 67.
SparseMatrixSingle starTweets() {
    SparseMatrixSingle tweets;
    tweets.Reset(3, 8);
    for (int32_t c = 1; c <= 5; ++c) tweets.SetValue(1, c, 1.0f);
    for (int32_t c = 5; c <= 7; ++c) tweets.SetValue(2, c, 2.0f);
    tweets.SetValue(3, 1, 0.5f);
    return tweets;
}

// Four tweets in a chain (1-2 share term 1, 2-3 term 2, 3-4 term 3): S1 has 3 links, S2 5
// (1-3 and 2-4 besides), of which only 4 are seen before it is built.
SparseMatrixSingle chainTweets() {
    SparseMatrixSingle tweets;
    tweets.Reset(3, 4);
    for (int32_t t = 1; t <= 3; ++t) {
        tweets.SetValue(t, t, 1.0f);
        tweets.SetValue(t, t + 1, 1.0f);
    }
    return tweets;
}

int32_t linksOf(const ProximityMatrix &dense) {
    int32_t links = 0;
    for (int32_t i = 0; i < dense.NodeCount(); ++i)
        for (int32_t j = i + 1; j < dense.NodeCount(); ++j) links += dense.Value(i, j) != -1.0f;
    return links;
}

} // namespace

// Refusals: the first cosine matrix's links seen to pass the limit before it is built or
// passing it while it is built, the network's links seen before or passing while it is
// built, the products of either matrix; a limit met exactly still builds.
TEST(ProximityLinks, TweetNetworkLimits) {
    const SparseMatrixSingle star = starTweets(), chain = chainTweets();
    ASSERT_EQ(linksOf(denseTweetNetwork(star, 1)), 21);
    ASSERT_EQ(linksOf(denseTweetNetwork(chain, 1)), 5);

    using Reason = TweetNetworkRefusal::Reason;
    struct Row {
        const char *name;
        const SparseMatrixSingle &tweets;
        TweetNetworkLimits limits;
        Reason expected;
    };
    const Row rows[] = {
        {"network exactly at the limit", star, {21, UINT64_MAX}, Reason::None},
        {"network seen over the limit before it is built", star, {20, UINT64_MAX}, Reason::TooManyLinks},
        {"first matrix passing the limit while it is built", star, {12, UINT64_MAX}, Reason::TooManyLinks},
        {"first matrix seen over the limit before it is built", star, {11, UINT64_MAX}, Reason::TooManyLinks},
        {"products of the first matrix", star, {UINT64_MAX, 12}, Reason::TooMuchWork},
        {"products of the second matrix", star, {UINT64_MAX, 66}, Reason::TooMuchWork},
        {"products exactly at the limit", star, {UINT64_MAX, 67}, Reason::None},
        {"chain exactly at the limit", chain, {5, UINT64_MAX}, Reason::None},
        {"chain passing the limit while the network is built", chain, {4, UINT64_MAX}, Reason::TooManyLinks},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TweetNetworkRefusal refusal;
        const std::optional<ProximityLinks> network = TweetNetwork(r.tweets, 1, r.limits, Host::None(), &refusal);
        EXPECT_EQ(refusal.Why, r.expected);
        if (r.expected == Reason::None) {
            ASSERT_TRUE(network.has_value());
            expectSameValues(*network, denseTweetNetwork(r.tweets, 1));
        } else {
            EXPECT_FALSE(network.has_value());
            EXPECT_EQ(refusal.Limit, r.expected == Reason::TooManyLinks ? r.limits.MaxLinks : r.limits.MaxProducts);
        }
    }
}
