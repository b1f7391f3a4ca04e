// The point map: node model, fitting, colours, drawing, and the mouse, key and timer handling
// with the order of its events, driven through its real picture box.
#include "views/PointMap2D.h"

#include "engine/Numbers.h"
#include "platform/MousePointer.h"
#include "platform/PictureBox.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace quillmap;

namespace {

constexpr Colour white = RGB(255, 255, 255);
constexpr Colour yellow = RGB(255, 255, 0);
constexpr Colour grey = RGB(100, 100, 100);
constexpr Colour backdrop = RGB(120, 120, 90); // the windows' map background

struct Pt {
    float x, y;
};

// A layout with the given positions and edges (node numbers from 0), read the way a Graphviz
// run reads its output and the graph text.
Spatial layoutOf(const std::vector<Pt> &nodes, const std::vector<std::pair<int, int>> &edges) {
    std::string plain = "graph 1 100 100\n";
    for (size_t i = 0; i < nodes.size(); ++i)
        plain.append("node ").append(std::to_string(i + 1)).append(" ").append(FormatGeneral(nodes[i].x))
            .append(" ").append(FormatGeneral(nodes[i].y)).append(" 0.1 0.1 n solid plaintext black lightgrey\n");
    plain += "stop\n";
    Spatial s;
    EXPECT_TRUE(s.loadPlainText(plain, 1, static_cast<int32_t>(nodes.size())));
    if (!edges.empty()) {
        std::string dot = "graph G {\r\n\tnode [shape=plaintext];\r\n\tedge [weight=1.0];\r\n";
        for (auto [a, b] : edges)
            dot.append("\t").append(std::to_string(a + 1)).append(" -- ").append(std::to_string(b + 1)).append(" [len=0.5];\r\n");
        dot += "}";
        EXPECT_TRUE(s.SetGraphFromDot(dot, 1));
    }
    return s;
}

// Five nodes: four corners of a 100 x 100 square and its centre; edges 0-1 (horizontal),
// 0-2 (vertical) and 4-3 (diagonal). The fitted view is 0..120 on both axes, which a
// 240 x 240 surface shows at 2 pixels per unit.
const std::vector<Pt> kSquare = {{10, 10}, {110, 10}, {10, 110}, {110, 110}, {60, 60}};
const std::vector<std::pair<int, int>> kSquareEdges = {{0, 1}, {0, 2}, {4, 3}};

// A window with a 240 x 240 picture box "TestMap" and a map initialised on it.
struct MapWindow {
    QWidget form;
    PictureBox *box;
    PointMap2D map;

    explicit MapWindow(bool show = false) {
        form.resize(260, 260);
        box = new PictureBox(&form);
        box->setObjectName("TestMap");
        box->setGeometry(0, 0, 240, 240);
        map.InitializePM2DCtl(&form, box);
        if (show) {
            form.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        }
    }
    void loadSquare(float baseSize = 3) {
        map.SetCoordinates(layoutOf(kSquare, kSquareEdges));
        map.BaseNodeSize(baseSize);
    }
    Colour pixel(int x, int y) const { return box->PixelColour(QPoint(x, y)); }
    // The pixel that shows a map point.
    QPoint at(float x, float y) const { return box->ToPixel(x, y); }
};

// Every event of a map, in the order raised.
struct EventLog {
    std::vector<std::string> events;
    explicit EventLog(PointMap2D &m) {
        QObject::connect(&m, &PointMap2D::OnNewNodeOver, [this](int n) { events.push_back(std::string("over ").append(std::to_string(n))); });
        QObject::connect(&m, &PointMap2D::OnNodeClick, [this](int n) { events.push_back(std::string("click ").append(std::to_string(n))); });
        QObject::connect(&m, &PointMap2D::SelectionStarted, [this] { events.push_back("started"); });
        QObject::connect(&m, &PointMap2D::SelectionEnded, [this] { events.push_back("ended"); });
        QObject::connect(&m, &PointMap2D::ViewChanged, [this] { events.push_back("view"); });
    }
};

using Events = std::vector<std::string>;

void expectRect(const MapRect &r, float minX, float maxX, float minY, float maxY) {
    EXPECT_FLOAT_EQ(r.MinX, minX);
    EXPECT_FLOAT_EQ(r.MaxX, maxX);
    EXPECT_FLOAT_EQ(r.MinY, minY);
    EXPECT_FLOAT_EQ(r.MaxY, maxY);
}

// A mouse move, with the buttons held, as the window system sends it to the widget. (A
// QTest::mouseMove goes through the window system, which drops a move to the position where
// the previous test left the pointer.)
void moveMouse(QWidget *w, QPoint p, Qt::MouseButtons held = Qt::NoButton) {
    QMouseEvent ev(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &ev);
}

} // namespace

// ---------------------------------------------------------------- set-up and fitting

TEST(PointMap2D, InitialisationMakesTheSurfaceAndAnIdleTimer) {
    QWidget form;
    PointMap2D map;
    EXPECT_FALSE(map.InitializePM2DCtl(&form));
    auto *box = form.findChild<PictureBox *>("PM2DMap");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(map.PM2DCtlObject(), box);
    EXPECT_FALSE(box->isHidden());
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(box->DrawWidth(), 2);
    EXPECT_EQ(box->BackColour(), white);
    EXPECT_EQ(box->FontName(), "Courier");
    auto *timer = form.findChild<QTimer *>("PM2DMap_ticker");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 16);
    EXPECT_FALSE(timer->isActive()); // nothing to animate yet
    EXPECT_EQ(map.HostForm(), &form);

    // A given picture box names the timer.
    MapWindow w;
    EXPECT_NE(w.form.findChild<QTimer *>("TestMap_ticker"), nullptr);
    EXPECT_EQ(w.map.PM2DCtlObject(), w.box);

    // Start state of the model.
    EXPECT_FALSE(map.IsSet());
    EXPECT_EQ(map.HoverNode(), 0);
    EXPECT_EQ(map.SelectedNode(), 0);
    EXPECT_EQ(map.PulsingNode(), -1);
    EXPECT_EQ(map.NodeShape(), 0);
    EXPECT_FALSE(map.ShowEdges());
    EXPECT_FALSE(map.ShowNodeLabels());
    EXPECT_EQ(map.LabelColor(), yellow);
    EXPECT_EQ(map.ClickedEdgeColor(), yellow);
    EXPECT_EQ(map.PointEdgeColor(), white);
}

TEST(PointMap2D, SetCoordinatesFitsTheViewAndKeepsHoverAndSelection) {
    MapWindow w;
    w.map.SelectedNode(3);
    w.map.HoverNode(2);
    w.map.SetCoordinates(layoutOf(kSquare, kSquareEdges));
    EXPECT_TRUE(w.map.IsSet());
    EXPECT_EQ(w.map.NodeCount(), 5);
    EXPECT_FLOAT_EQ(w.map.RangeX(), 100);
    EXPECT_FLOAT_EQ(w.map.RangeY(), 100);
    expectRect(w.map.DataBounds(), 0, 120, 0, 120);
    expectRect(w.map.ViewRect(), 0, 120, 0, 120);
    // Mean horizontal edge length (100 + 0 + 50) / 3, a third of it.
    EXPECT_FLOAT_EQ(w.map.BaseNodeSize(), 50.0f / 3);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(w.map.Weight(i), 1.0f);
        EXPECT_FLOAT_EQ(w.map.NodeSizes()[i], 50.0f / 3);
        EXPECT_EQ(w.map.NodeCluster(i), 0);
        EXPECT_EQ(w.map.NodeLabel(i), "");
    }
    EXPECT_FLOAT_EQ(w.map.MeanNodeSize(), 50.0f / 3);
    EXPECT_EQ(w.map.SelectedNode(), 3);
    EXPECT_EQ(w.map.HoverNode(), 2);
    EXPECT_EQ(w.map.Layout.EdgeCount(), 3);
    // The scale shows the view, y downward.
    EXPECT_EQ(w.box->ScaleLeft(), 0);
    EXPECT_EQ(w.box->ScaleTop(), 0);
    EXPECT_EQ(w.box->ScaleWidth(), 120);
    EXPECT_EQ(w.box->ScaleHeight(), 120);
}

TEST(PointMap2D, FitHandlesEveryShapeOfLayout) {
    struct Case {
        const char *name;
        std::vector<Pt> nodes;
        std::vector<std::pair<int, int>> edges;
        MapRect bounds;
    };
    const Case cases[] = {
        // All on one vertical line: the x range becomes 0.1 and the view 0.02 wide.
        {"vertical line", {{5, 0}, {5, 10}, {5, 30}}, {{0, 1}, {1, 2}}, {4.99f, 5.01f, -3, 33}},
        // Far beyond 999 units on every side: the bounds come from the nodes.
        {"large layout", {{-2000, 1500}, {5000, 1600}, {1200, 4000}}, {{0, 1}, {0, 2}}, {-2700, 5700, 1250, 4250}},
        {"all above 999", {{1200, 2000}, {1500, 2100}}, {{0, 1}}, {1170, 1530, 1990, 2110}},
        {"one node", {{7, 8}}, {}, {6.99f, 7.01f, 7.99f, 8.01f}},
        {"no edges", {{0, 0}, {10, 0}, {0, 10}, {10, 10}}, {}, {-1, 11, -1, 11}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MapWindow w;
        w.map.SetCoordinates(layoutOf(c.nodes, c.edges));
        expectRect(w.map.DataBounds(), c.bounds.MinX, c.bounds.MaxX, c.bounds.MinY, c.bounds.MaxY);
        expectRect(w.map.ViewRect(), c.bounds.MinX, c.bounds.MaxX, c.bounds.MinY, c.bounds.MaxY);
        // Every map gets a node size that shows on it: positive and smaller than the view.
        const float base = w.map.BaseNodeSize();
        EXPECT_TRUE(std::isfinite(base));
        EXPECT_GT(base, 0);
        EXPECT_LT(2 * base, c.bounds.MaxX - c.bounds.MinX);
        EXPECT_FLOAT_EQ(w.map.MeanNodeSize(), base);
        for (size_t i = 0; i < c.nodes.size(); ++i) EXPECT_TRUE(w.map.NodeVisible(static_cast<int32_t>(i)));
    }
}

TEST(PointMap2D, NoNodesAndNumbersOutOfRangeAreHarmless) {
    MapWindow w;
    w.map.SetCoordinates(Spatial());
    EXPECT_FALSE(w.map.IsSet());
    EXPECT_EQ(w.map.MeanNodeSize(), 0);
    EXPECT_TRUE(std::isfinite(w.map.BaseNodeSize()));
    w.map.RenderView(true, false);
    w.map.Map_MouseMove(0, 0, 1, 1);
    EXPECT_EQ(w.map.HoverNode(), -1);
    w.map.Map_Click();
    w.map.Ticker_Timer();

    w.loadSquare();
    const MapRect before = w.map.ViewRect();
    for (int32_t bad : {-1, 5, 1000000}) {
        SCOPED_TRACE(bad);
        w.map.NodeLabel(bad, "x");
        w.map.Weight(bad, 9);
        w.map.NodeCluster(bad, 4);
        w.map.PulseNode(bad);
        w.map.ZoomTo(bad);
        EXPECT_EQ(w.map.NodeLabel(bad), "");
        EXPECT_EQ(w.map.Weight(bad), 0);
        EXPECT_EQ(w.map.NodeCluster(bad), 0);
        EXPECT_EQ(w.map.NodeX(bad), 0);
        EXPECT_EQ(w.map.NodeY(bad), 0);
        EXPECT_FALSE(w.map.NodeVisible(bad));
        EXPECT_FALSE(w.map.NodeIsPulsing());
    }
    // A zoom of 0% (or less) would show an endless view.
    w.map.ZoomTo(4, 0);
    w.map.ZoomTo(4, -50);
    expectRect(w.map.ViewRect(), before.MinX, before.MaxX, before.MinY, before.MaxY);

    // Edges naming nodes the map does not have are not drawn, and do not size the nodes.
    Spatial odd = layoutOf(kSquare, {{0, 1}, {4, 3}});
    std::string dot = "graph G {\r\n\tnode [shape=plaintext];\r\n\tedge [weight=1.0];\r\n\t1 -- 2 [len=1];\r\n"
                      "\t5 -- 4 [len=1];\r\n\t3 -- 99 [len=1];\r\n\t0 -- 2 [len=1];\r\n}";
    ASSERT_TRUE(odd.SetGraphFromDot(dot, 1));
    w.map.SetCoordinates(odd);
    EXPECT_FLOAT_EQ(w.map.BaseNodeSize(), (100.0f + 50.0f) / 2 / 3);
    w.map.ShowEdges(true);
    w.map.RenderView(true, false);
}

// ---------------------------------------------------------------- node model

TEST(PointMap2D, WeightsSizesAndLabels) {
    MapWindow w;
    w.loadSquare(2);
    w.map.Weight(0, 0);
    w.map.Weight(1, 16);
    w.map.Weight(2, 4);
    // Until the sizes are recomputed they are linear in the weight.
    EXPECT_FLOAT_EQ(w.map.NodeSizes()[1], 32);
    w.map.BaseNodeSize(w.map.BaseNodeSize());
    EXPECT_EQ(w.map.NodeSizes()[0], 0);
    EXPECT_FLOAT_EQ(w.map.NodeSizes()[1], 16); // 16^0.75 = 8, x 2
    EXPECT_FLOAT_EQ(w.map.NodeSizes()[2], static_cast<float>(std::pow(4.0, 0.75) * 2));
    EXPECT_FLOAT_EQ(w.map.MeanNodeSize(), (0 + 16 + static_cast<float>(std::pow(4.0, 0.75) * 2) + 2 + 2) / 5);

    w.map.SetNodeWeightAsDegree();
    EXPECT_EQ(w.map.Weight(0), 2);
    EXPECT_EQ(w.map.Weight(3), 1);
    w.map.SetNodeWeights({5, 6});
    EXPECT_EQ(w.map.Weight(0), 5);
    EXPECT_EQ(w.map.Weight(1), 6);
    EXPECT_EQ(w.map.Weight(2), 1); // beyond the array: kept
    w.map.ResetNodeWeights();
    EXPECT_EQ(w.map.Weight(1), 1);
    EXPECT_FLOAT_EQ(w.map.NodeSizes()[1], 2);

    w.map.SetLabelsAsIndex();
    EXPECT_EQ(w.map.NodeLabel(0), "1");
    EXPECT_EQ(w.map.NodeLabel(4), "5");
    w.map.ResetNodeLabels("t");
    EXPECT_EQ(w.map.NodeLabel(3), "t");
    w.map.ResetNodeLabels();
    EXPECT_EQ(w.map.NodeLabel(3), "");

    w.map.NodeCluster(2, 7);
    EXPECT_EQ(w.map.NodeCluster(2), 7);
    w.map.ResetNodeClusters();
    EXPECT_EQ(w.map.NodeCluster(2), 0);
    w.map.NodeShape(0x103);
    EXPECT_EQ(w.map.NodeShape(), 3);
}

TEST(PointMap2D, ClusterColours) {
    PointMap2D map;
    // The start palette, red in the low byte.
    EXPECT_EQ(map.GetClusterColor(0), RGB(0, 0, 0));
    EXPECT_EQ(map.GetClusterColor(1), RGB(0, 0, 128));
    EXPECT_EQ(map.GetClusterColor(7), RGB(192, 192, 192));
    EXPECT_EQ(map.GetClusterColor(12), 255u);
    EXPECT_EQ(map.GetClusterColor(14), RGB(255, 255, 0));
    EXPECT_EQ(map.GetClusterColor(16), RGB(0, 0, 0));
    EXPECT_EQ(map.GetClusterColor(255), RGB(0, 0, 0));
    map.SetClusterColor(200, 1, 2, 3);
    EXPECT_EQ(map.GetClusterColor(200), 1u + 2u * 256 + 3u * 65536);

    struct Case {
        const char *name;
        uint8_t c1, c2, r1, g1, b1, r2, g2, b2;
        bool result;
        std::vector<Colour> expected; // clusters c1.. on a change
    };
    const Case cases[] = {
        // Ten steps of 255/9, each to the nearest whole number.
        {"greens", 0, 9, 0, 0, 0, 0, 255, 0, true,
         {RGB(0, 0, 0), RGB(0, 28, 0), RGB(0, 57, 0), RGB(0, 85, 0), RGB(0, 113, 0), RGB(0, 142, 0), RGB(0, 170, 0),
          RGB(0, 198, 0), RGB(0, 227, 0), RGB(0, 255, 0)}},
        // Halves go to the even neighbour: 0.5, 1.5 and 2.5 at the middle cluster.
        {"halves", 20, 22, 0, 0, 0, 1, 3, 5, true, {RGB(0, 0, 0), RGB(0, 2, 2), RGB(1, 3, 5)}},
        {"falling", 30, 34, 200, 100, 0, 0, 100, 200, true,
         {RGB(200, 100, 0), RGB(150, 100, 50), RGB(100, 100, 100), RGB(50, 100, 150), RGB(0, 100, 200)}},
        {"two apart", 40, 42, 10, 10, 10, 20, 20, 20, true, {RGB(10, 10, 10), RGB(15, 15, 15), RGB(20, 20, 20)}},
        {"one apart", 3, 4, 9, 9, 9, 9, 9, 9, false, {}},
        {"same", 5, 5, 9, 9, 9, 9, 9, 9, false, {}},
        {"reversed", 9, 3, 9, 9, 9, 9, 9, 9, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = map.ClusterColors();
        EXPECT_EQ(map.SetClusterColorRange(c.c1, c.c2, c.r1, c.g1, c.b1, c.r2, c.g2, c.b2), c.result);
        auto want = before;
        for (size_t k = 0; k < c.expected.size(); ++k) want[c.c1 + k] = c.expected[k];
        for (int k = 0; k < 256; ++k) EXPECT_EQ(map.ClusterColors()[k], want[k]) << "cluster " << k;
    }
}

TEST(PointMap2D, VisibilityIsStrictOnEverySide) {
    MapWindow w;
    // ZoomTo(0, 200) shows 25..75 on both axes (the ranges are 100); nodes 1 to 4 lie on its
    // four sides.
    w.map.SetCoordinates(layoutOf({{50, 50}, {25, 50}, {75, 50}, {50, 25}, {50, 75}, {25.001f, 74.999f}, {0, 0},
                                   {100, 100}},
                                  {{0, 1}}));
    w.map.ZoomTo(0, 200);
    expectRect(w.map.ViewRect(), 25, 75, 25, 75);
    struct Case {
        const char *name;
        int node;
        bool visible;
    };
    const Case cases[] = {{"centre", 0, true},     {"on the left", 1, false}, {"on the right", 2, false},
                          {"on the top", 3, false}, {"on the bottom", 4, false}, {"just inside", 5, true},
                          {"outside", 6, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(w.map.NodeVisible(c.node), c.visible);
    }
}

TEST(PointMap2D, ZoomToCentresOnTheNodeWithoutViewChanged) {
    MapWindow w;
    w.loadSquare();
    QSignalSpy changed(&w.map, &PointMap2D::ViewChanged);
    w.map.ZoomTo(1); // 400%: a quarter of the ranges across
    expectRect(w.map.ViewRect(), 110 - 12.5f, 110 + 12.5f, 10 - 12.5f, 10 + 12.5f);
    w.map.ZoomTo(4, 50);
    expectRect(w.map.ViewRect(), -40, 160, -40, 160);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(w.box->ScaleLeft(), -40);
    EXPECT_EQ(w.box->ScaleWidth(), 200);
}

// ---------------------------------------------------------------- drawing

TEST(PointMap2D, PixelsOfNodesEdgesAndSelection) {
    MapWindow w;
    w.box->SetBackColour(backdrop);
    w.loadSquare(3); // boxes 6 units (12 pixels) wide
    w.map.ShowEdges(true);
    w.map.NodeCluster(3, 12); // red
    w.map.NodeCluster(4, 9);  // blue
    w.map.HoverNode(-1);
    w.map.RenderView(true, false);

    // Node 0 is selected (the start value): a yellow outline. Node 4: its cluster's colour.
    const QPoint n0 = w.at(10, 10), n4 = w.at(60, 60);
    EXPECT_EQ(n0, QPoint(20, 20));
    EXPECT_EQ(w.pixel(n0.x() - 6, n0.y()), yellow);
    EXPECT_EQ(w.pixel(n0.x() - 5, n0.y()), yellow); // 2 pixels of pen
    EXPECT_EQ(w.pixel(n0.x() - 4, n0.y()), backdrop);
    EXPECT_EQ(w.pixel(n4.x() - 6, n4.y() - 3), RGB(0, 0, 255));
    EXPECT_EQ(w.pixel(n4.x(), n4.y() - 3), backdrop); // an outline: the inside stays
    // The horizontal edge 0-1 halfway, in the edge grey; no node there.
    const QPoint mid = w.at(60, 10);
    EXPECT_EQ(w.pixel(mid.x(), mid.y()), grey);
    EXPECT_EQ(w.pixel(mid.x(), mid.y() - 3), backdrop);

    // Filled boxes take the pen colour; filled circles the cluster colour inside the pen.
    w.map.NodeShape(1);
    w.map.RenderView(true, false);
    EXPECT_EQ(w.pixel(w.at(110, 110).x(), w.at(110, 110).y()), RGB(255, 0, 0));
    EXPECT_EQ(w.pixel(n0.x(), n0.y()), yellow);
    w.map.NodeShape(3);
    w.map.NodeCluster(0, 10); // green
    w.map.RenderView(true, false);
    EXPECT_EQ(w.pixel(n0.x(), n0.y()), RGB(0, 255, 0));
    EXPECT_EQ(w.pixel(n0.x() - 6, n0.y()), yellow);
    EXPECT_EQ(w.pixel(w.at(110, 110).x(), w.at(110, 110).y()), RGB(255, 0, 0));
    EXPECT_EQ(w.box->FillStyle(), FillStyle::Transparent); // solid only for the circles

    // The hovered node gets the white outline; the selected one keeps yellow.
    w.map.NodeShape(0);
    w.map.HoverNode(4);
    EXPECT_EQ(w.pixel(n4.x() - 6, n4.y() - 3), white);
    w.map.HoverNode(0);
    EXPECT_EQ(w.pixel(n0.x() - 6, n0.y()), yellow);

    // A lasso square in red.
    w.map.Map_MouseDown(1, 0, 30, 80);
    w.map.Map_MouseMove(1, 0, 50, 100); // square 30..50 x 80..100
    EXPECT_EQ(w.pixel(w.at(40, 80).x(), w.at(40, 80).y()), RGB(255, 0, 0));
    EXPECT_EQ(w.pixel(w.at(50, 90).x() - 1, w.at(50, 90).y()), RGB(255, 0, 0));
    EXPECT_EQ(w.pixel(w.at(40, 90).x(), w.at(40, 90).y()), backdrop);
}

TEST(PointMap2D, EdgesNeedOneVisibleEnd) {
    MapWindow w;
    w.box->SetBackColour(backdrop);
    // ZoomTo(0, 200) shows 25..75 on both axes (4.8 pixels per unit): node 1 lies on the left
    // edge, the others outside.
    w.map.SetCoordinates(layoutOf({{50, 50}, {25, 40}, {100, 40}, {0, 60}, {50, 0}, {50, 100}},
                                  {{0, 1}, {1, 2}, {3, 1}, {1, 4}}));
    w.map.ShowEdges(true);
    w.map.BaseNodeSize(1);
    w.map.ZoomTo(0, 200);
    ASSERT_TRUE(w.map.NodeVisible(0));
    ASSERT_FALSE(w.map.NodeVisible(1));
    // 0-1 is drawn; 1-2 (across the view along y = 40) is not, nor are 3-1 and 1-4.
    const QPoint on01 = w.at(37.5f, 45), on12 = w.at(65, 40);
    EXPECT_EQ(w.pixel(on01.x(), on01.y()), grey);
    EXPECT_EQ(w.pixel(on12.x(), on12.y()), backdrop);
    int greyPixels = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x)
            if (w.pixel(x, y) == grey) {
                ++greyPixels;
                // Only the line from the left edge (0, 72) to the centre (120, 120).
                EXPECT_LE(x, 122);
                EXPECT_GE(y, 70);
                EXPECT_LE(y, 122);
            }
    EXPECT_GT(greyPixels, 120);
}

// The labels of a map that draws nothing else (shape 5 has no drawing) against the same text
// drawn on a bare picture box of the same size, font and scale.
TEST(PointMap2D, LabelsAreDrawnWhereverTheyReachTheSurface) {
    MapWindow w;
    w.box->SetBackColour(backdrop);
    // Node 0 lies 25 units (120 pixels) left of the view that ZoomTo(4, 200) gives (25..75).
    w.map.SetCoordinates(layoutOf({{0, 50}, {100, 50}, {50, 0}, {50, 100}, {50, 50}, {60, 60}}, {{4, 0}}));
    w.map.NodeShape(5);
    w.map.ShowNodeLabels(true);
    w.map.ZoomTo(4, 200);
    const std::string longLabel(10, 'W');
    w.map.NodeLabel(0, longLabel);
    w.map.NodeLabel(5, "<b>below</b>");
    w.map.Weight(5, 0.5f);
    w.map.NodeLabelThreshold(1);

    PictureBox ref;
    ref.resize(240, 240);
    ref.SetBackColour(backdrop);
    ref.SetFontName("Courier");
    ref.SetScale(25, 25, 75, 75);
    auto expectLabels = [&](const std::vector<std::pair<int, std::string>> &labels) {
        ref.Clear();
        ref.SetFontSize(w.box->FontSize());
        ref.SetForeColour(w.map.LabelColor());
        for (const auto &[node, text] : labels) {
            ref.SetCurrentPoint(w.map.NodeX(node), w.map.NodeY(node));
            ref.Text(QString::fromStdString(text));
        }
        EXPECT_EQ(w.box->Image(), ref.Image());
    };
    auto widthPx = [&](double points, const std::string &text) {
        ref.SetFontSize(points);
        return ref.TextWidth(QString::fromStdString(text)) * 240 / 50;
    };
    ASSERT_LT(widthPx(8, longLabel), 110);  // too short to reach from 120 pixels off
    ASSERT_GT(widthPx(24, longLabel), 130); // long enough

    w.box->SetFontSize(8);
    w.map.RenderView(true, false);
    expectLabels({});
    EXPECT_EQ(w.box->Image().pixel(0, 0), qRgb(120, 120, 90));

    // A larger font: the label now reaches into the surface although its node is off the view.
    w.box->SetFontSize(24);
    w.map.RenderView(true, false);
    expectLabels({{0, longLabel}});

    // A new text is measured anew.
    w.map.NodeLabel(0, "WW");
    w.map.RenderView(true, false);
    expectLabels({});
    w.map.NodeLabel(0, longLabel);
    w.map.NodeLabel(4, "<i>&amp;</i>");
    w.map.RenderView(true, false);
    expectLabels({{0, longLabel}, {4, "<i>&amp;</i>"}}); // plain text, as typed

    // The threshold lets the lighter node's label in.
    w.map.NodeLabelThreshold(0);
    w.map.RenderView(true, false);
    expectLabels({{0, longLabel}, {4, "<i>&amp;</i>"}, {5, "<b>below</b>"}});
}

// ---------------------------------------------------------------- hover and click

TEST(PointMap2D, HoverPicksTheLightestNodeUnderTheMouse) {
    MapWindow w;
    // Nodes 0, 1 and 2 overlap around (50, 50); node 3 is apart.
    w.map.SetCoordinates(layoutOf({{50, 50}, {51, 50}, {50, 51}, {90, 90}, {10, 10}}, {{0, 3}}));
    w.map.BaseNodeSize(4);
    struct Case {
        const char *name;
        std::vector<float> weights;
        float x, y;
        int hover;
    };
    const Case cases[] = {
        {"the lighter of overlapping nodes", {3, 2, 5, 1, 1}, 50.5f, 50.5f, 1},
        {"equal weights: the lower number", {2, 2, 2, 1, 1}, 50.5f, 50.5f, 0},
        {"a tie after a heavier node", {5, 2, 2, 1, 1}, 50.5f, 50.5f, 1},
        {"exactly one size away in x", {1, 1, 1, 1, 1}, 94, 90, -1},
        {"exactly one size away in y", {1, 1, 1, 1, 1}, 90, 86, -1},
        {"just inside", {1, 1, 1, 1, 1}, 93.99f, 86.01f, 3},
        {"nothing there", {1, 1, 1, 1, 1}, 30, 70, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w.map.SetNodeWeights(c.weights); // sizes 4 x weight^0.75: 4 for weight 1
        w.map.HoverNode(7);
        w.map.Map_MouseMove(0, 0, c.x, c.y);
        EXPECT_EQ(w.map.HoverNode(), c.hover);
        EXPECT_FLOAT_EQ(w.map.MousePos().X, c.x);
        EXPECT_FLOAT_EQ(w.map.MousePos().Y, c.y);
    }
}

TEST(PointMap2D, NewNodeOverComesAfterTheRedrawAndOnlyOnAChange) {
    MapWindow w(true);
    w.box->SetBackColour(backdrop);
    w.loadSquare(3);
    w.map.SelectedNode(-1);
    EventLog log(w.map);
    Colour seen = 0;
    QObject::connect(&w.map, &PointMap2D::OnNewNodeOver, [&](int n) {
        if (n == 4) seen = w.pixel(w.at(60, 60).x() - 6, w.at(60, 60).y() - 3);
    });
    // Until the mouse first moves node 0 counts as hovered.
    moveMouse(w.box, w.at(30, 90));
    moveMouse(w.box, w.at(31, 90));
    moveMouse(w.box, w.at(61, 61));
    moveMouse(w.box, w.at(59, 60));
    moveMouse(w.box, w.at(110, 110));
    EXPECT_EQ(log.events, (Events{"over -1", "over 4", "over 3"}));
    EXPECT_EQ(seen, white); // the map already showed node 4 hovered
}

TEST(PointMap2D, ClickReportsTheHoveredNodeBeforeSelectingIt) {
    MapWindow w(true);
    w.loadSquare(3);
    EventLog log(w.map);
    w.map.SelectedNode(2);
    int selectedDuringClick = -9;
    auto conn = QObject::connect(&w.map, &PointMap2D::OnNodeClick, [&](int) { selectedDuringClick = w.map.SelectedNode(); });
    // No mouse move yet: node 0 is the hovered node, wherever the click lands.
    QTest::mouseClick(w.box, Qt::LeftButton, {}, w.at(30, 90));
    EXPECT_EQ(log.events, (Events{"started", "click 0"}));
    EXPECT_EQ(selectedDuringClick, 2);
    EXPECT_EQ(w.map.SelectedNode(), 0);

    // A handler that clears the hovered node keeps the selection.
    QObject::disconnect(conn);
    QObject::connect(&w.map, &PointMap2D::OnNodeClick, [&](int) { w.map.HoverNode(-1); });
    log.events.clear();
    moveMouse(w.box, w.at(110, 110));
    QTest::mouseClick(w.box, Qt::LeftButton, {}, w.at(110, 110));
    EXPECT_EQ(log.events, (Events{"over 3", "started", "click 3"}));
    EXPECT_EQ(w.map.SelectedNode(), 0);

    // Over nothing (the handler above left no hovered node): no click event, the selection
    // stays, the lasso collapses to its end corner.
    log.events.clear();
    moveMouse(w.box, w.at(30, 90));
    QTest::mouseClick(w.box, Qt::LeftButton, {}, w.at(30, 90));
    EXPECT_EQ(log.events, (Events{"started"}));
    EXPECT_EQ(w.map.SelectedNode(), 0);
    const LassoCorners l = w.map.LassoRect();
    EXPECT_EQ(l.X1, l.X2);
    EXPECT_EQ(l.Y1, l.Y2);
}

// ---------------------------------------------------------------- lasso, double-click, zoom-out, keys

TEST(PointMap2D, LassoZoomToTheSquare) {
    MapWindow w(true);
    w.loadSquare(3);
    EventLog log(w.map);
    struct Case {
        const char *name;
        QPoint from, to;
        bool zooms;
    };
    // 2 pixels per unit on the full view; pixel p shows the point (p + 0.5) / 2.
    const Case cases[] = {
        {"down and right", {30, 40}, {130, 200}, true},
        {"up and left", {200, 220}, {100, 20}, true},
        {"straight down: too little in x", {30, 40}, {33, 200}, false},
        {"sideways: too little in y", {30, 40}, {200, 43}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w.map.Map_DblClick();
        w.map.Map_MouseUp(1, 0, 0, 0); // the release after the double-click
        moveMouse(w.box, c.from);
        log.events.clear();
        const MapRect full = w.map.ViewRect();
        const QPointF a = w.box->ToUser(c.from), b = w.box->ToUser(c.to);
        QTest::mousePress(w.box, Qt::LeftButton, {}, c.from);
        moveMouse(w.box, (c.from + c.to) / 2, Qt::LeftButton);
        moveMouse(w.box, c.to, Qt::LeftButton);
        // The square's side follows the mouse's x alone.
        const LassoCorners l = w.map.LassoRect();
        EXPECT_FLOAT_EQ(l.X2, static_cast<float>(b.x()));
        EXPECT_FLOAT_EQ(l.Y2, static_cast<float>(a.y() + (b.x() - a.x())));
        QTest::mouseRelease(w.box, Qt::LeftButton, {}, c.to);
        if (c.zooms) {
            EXPECT_EQ(log.events, (Events{"started", "ended", "view"}));
            const MapRect v = w.map.ViewRect();
            EXPECT_FLOAT_EQ(v.MinX, std::min(l.X1, l.X2));
            EXPECT_FLOAT_EQ(v.MaxX, std::max(l.X1, l.X2));
            EXPECT_FLOAT_EQ(v.MinY, std::min(l.Y1, l.Y2));
            EXPECT_FLOAT_EQ(v.MaxY, std::max(l.Y1, l.Y2));
            EXPECT_LT(v.MinX, v.MaxX);
            EXPECT_LT(v.MinY, v.MaxY);
            EXPECT_FLOAT_EQ(static_cast<float>(w.box->ScaleWidth()), v.MaxX - v.MinX);
        } else {
            EXPECT_EQ(log.events, (Events{"started"}));
            expectRect(w.map.ViewRect(), full.MinX, full.MaxX, full.MinY, full.MaxY);
        }
    }
}

TEST(PointMap2D, DoubleClickShowsTheWholeMapAndTheNextReleaseDoesNotZoom) {
    MapWindow w(true);
    w.loadSquare(3);
    w.map.ZoomTo(4);
    moveMouse(w.box, QPoint(10, 200)); // over no node
    EventLog log(w.map);
    const QPoint p(10, 200);
    QTest::mousePress(w.box, Qt::LeftButton, {}, p);
    QTest::mouseRelease(w.box, Qt::LeftButton, {}, p);
    QTest::mouseDClick(w.box, Qt::LeftButton, {}, p);
    EXPECT_TRUE(w.map.DoubleClicked());
    const MapRect b = w.map.DataBounds();
    expectRect(w.map.ViewRect(), b.MinX, b.MaxX, b.MinY, b.MaxY);
    // Dragged far while still held after the double-click: the release does not zoom.
    moveMouse(w.box, QPoint(200, 30), Qt::LeftButton);
    QTest::mouseRelease(w.box, Qt::LeftButton, {}, QPoint(200, 30));
    EXPECT_EQ(log.events, (Events{"started", "view"}));
    expectRect(w.map.ViewRect(), b.MinX, b.MaxX, b.MinY, b.MaxY);
    EXPECT_FALSE(w.map.DoubleClicked());
}

TEST(PointMap2D, RightButtonZoomsOutOnTheTimerAndReportsOnRelease) {
    MapWindow w(true);
    w.loadSquare(0.5f); // mean node size 0.5, below a hundredth of the 100-unit range
    w.map.ZoomTo(4);    // 47.5..72.5 on both axes
    EventLog log(w.map);
    QTest::mousePress(w.box, Qt::RightButton, {}, QPoint(120, 120));
    EXPECT_TRUE(w.map.ZoomingOut());
    EXPECT_FLOAT_EQ(w.map.ZoomStep(), 0.5f);
    EXPECT_TRUE(w.map.Ticker()->isActive());

    w.map.Ticker_Timer();
    expectRect(w.map.ViewRect(), 47, 73, 47, 73);
    EXPECT_FLOAT_EQ(w.map.ZoomStep(), 0.525f);
    w.map.Ticker_Timer();
    expectRect(w.map.ViewRect(), 46.475f, 73.525f, 46.475f, 73.525f);
    EXPECT_FLOAT_EQ(w.map.ZoomStep(), 0.55125f);
    EXPECT_EQ(static_cast<float>(w.box->ScaleLeft()), 46.475f);
    // The step grows until it passes a hundredth of the x range, then stays; the view
    // stops at the data bounds.
    for (int i = 0; i < 200; ++i) w.map.Ticker_Timer();
    EXPECT_GE(w.map.ZoomStep(), 1.0f);
    EXPECT_LT(w.map.ZoomStep(), 1.05f);
    expectRect(w.map.ViewRect(), 0, 120, 0, 120);
    EXPECT_TRUE(log.events.empty()); // nothing while zooming

    QTest::mouseRelease(w.box, Qt::RightButton, {}, QPoint(120, 120));
    EXPECT_EQ(log.events, (Events{"view"}));
    EXPECT_FALSE(w.map.ZoomingOut());
    EXPECT_FALSE(w.map.Ticker()->isActive());

    // On the whole view a zoom-out changes nothing, and the release still reports.
    log.events.clear();
    QTest::mousePress(w.box, Qt::RightButton, {}, QPoint(120, 120));
    w.map.Ticker_Timer();
    expectRect(w.map.ViewRect(), 0, 120, 0, 120);
    QTest::mouseRelease(w.box, Qt::RightButton, {}, QPoint(120, 120));
    EXPECT_EQ(log.events, (Events{"view"}));
}

TEST(PointMap2D, KeysPanTheViewAndReportIt) {
    MapWindow w;
    w.loadSquare(3); // d = 9
    EventLog log(w.map);
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        float dx, dy;
        Events events;
    };
    const Events once{"view"}, twice{"view", "view"};
    const Case cases[] = {
        {"1", Qt::Key_1, {}, -9, 9, once},   {"2", Qt::Key_2, {}, 0, 9, twice},  {"3", Qt::Key_3, {}, 9, 9, once},
        {"4", Qt::Key_4, {}, -9, 0, twice},  {"5", Qt::Key_5, {}, 0, 0, once},   {"6", Qt::Key_6, {}, 9, 0, twice},
        {"7", Qt::Key_7, {}, -9, -9, once},  {"8", Qt::Key_8, {}, 0, -9, twice}, {"9", Qt::Key_9, {}, 9, -9, once},
        {"a letter", Qt::Key_A, {}, 0, 0, once},
        // The keypad's 8 pans like the main one but its release has another key code.
        {"keypad 8", Qt::Key_8, Qt::KeypadModifier, 0, -9, once},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w.map.ZoomTo(4);
        const MapRect before = w.map.ViewRect();
        log.events.clear();
        QTest::keyClick(w.box, c.key, c.mods);
        EXPECT_EQ(log.events, c.events);
        expectRect(w.map.ViewRect(), before.MinX + c.dx, before.MaxX + c.dx, before.MinY + c.dy, before.MaxY + c.dy);
        EXPECT_FLOAT_EQ(static_cast<float>(w.box->ScaleLeft()), before.MinX + c.dx);
    }
}

TEST(PointMap2D, PulseShrinksBackOnTheTimer) {
    MapWindow w;
    w.loadSquare(2);
    w.map.PulseNode(3);
    EXPECT_TRUE(w.map.NodeIsPulsing());
    EXPECT_FLOAT_EQ(w.map.NodeSizes()[3], 4);
    EXPECT_FLOAT_EQ(w.map.PulseSize(), 2);
    EXPECT_EQ(MousePointer::Get(&w.form), PointerKind::ArrowQuestion);
    EXPECT_TRUE(w.map.Ticker()->isActive());
    int ticks = 0;
    while (w.map.NodeIsPulsing() && ticks < 100) {
        w.map.Ticker_Timer();
        ++ticks;
    }
    EXPECT_EQ(ticks, 14); // 0.95^14 < 1/2
    EXPECT_EQ(w.map.NodeSizes()[3], 2);
    EXPECT_EQ(w.map.PulsingNode(), -1);
    EXPECT_EQ(MousePointer::Get(&w.form), PointerKind::Normal);
    EXPECT_FALSE(w.map.Ticker()->isActive());

    // A new layout ends a pulse, pointer included.
    w.map.PulseNode(1, 3);
    w.loadSquare(2);
    EXPECT_FALSE(w.map.NodeIsPulsing());
    EXPECT_EQ(MousePointer::Get(&w.form), PointerKind::Normal);
}

// ---------------------------------------------------------------- coordinate files

TEST(PointMap2D, PajekVertexLines) {
    MapWindow w;
    w.map.LoadPajekCoordinates(std::string(QUILLMAP_FIXTURES) + "/pajek_vertices.net", 3);
    ASSERT_EQ(w.map.NodeCount(), 3);
    EXPECT_FLOAT_EQ(w.map.NodeX(0), 1200);
    EXPECT_FLOAT_EQ(w.map.NodeY(0), 2000);
    EXPECT_FLOAT_EQ(w.map.NodeX(1), 1500);
    EXPECT_FLOAT_EQ(w.map.NodeY(1), 2100);
    EXPECT_FLOAT_EQ(w.map.NodeX(2), 1300);
    EXPECT_FLOAT_EQ(w.map.NodeY(2), 2050);
    // Bounds from the nodes themselves, all beyond 999.
    expectRect(w.map.DataBounds(), 1170, 1530, 1990, 2110);
    expectRect(w.map.ViewRect(), 1170, 1530, 1990, 2110);
    const float base = static_cast<float>(4 * std::sqrt(360.0 * 120.0 / 9));
    EXPECT_FLOAT_EQ(w.map.BaseNodeSize(), base);
    EXPECT_FLOAT_EQ(w.map.NodeSizes()[2], base);
    EXPECT_FLOAT_EQ(w.map.MeanNodeSize(), base);

    // A file that cannot be read leaves the map as it was.
    w.map.LoadPajekCoordinates(std::string(QUILLMAP_FIXTURES) + "/no such file.net", 7);
    EXPECT_EQ(w.map.NodeCount(), 3);
}

TEST(PointMap2D, TabSeparatedCoordinateLines) {
    MapWindow w;
    EXPECT_FALSE(w.map.LoadCoordinatesTest(std::string(QUILLMAP_FIXTURES) + "/coords_tab.txt", 3));
    ASSERT_EQ(w.map.NodeCount(), 3);
    const Pt want[] = {{1.5f, 2.5f}, {-3, 4}, {10, -20}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(w.map.NodeX(i), want[i].x);
        EXPECT_FLOAT_EQ(w.map.NodeY(i), want[i].y);
    }
    expectRect(w.map.DataBounds(), -4.3f, 11.3f, -22.4f, 6.4f);
    EXPECT_FLOAT_EQ(w.map.BaseNodeSize(), static_cast<float>(std::sqrt(15.6 * 28.8 / 9)));

    // More nodes than lines: the others stay at (0, 0).
    w.map.LoadCoordinatesTest(std::string(QUILLMAP_FIXTURES) + "/coords_tab.txt", 6);
    EXPECT_FLOAT_EQ(w.map.NodeX(3), 7);
    EXPECT_FLOAT_EQ(w.map.NodeY(3), 8);
    EXPECT_EQ(w.map.NodeX(5), 0);
}
