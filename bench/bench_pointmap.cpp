// Point map drawing: a full RenderView of a 5,000-node tree laid out by sfdp, every node
// labelled, on an 800 x 600 surface set up as the word map is (circles, edges, labels,
// "Arial Narrow" 10 on RGB(120,120,90)); also a hover change and a zoomed-in view.
#include "QtBenchMain.h"
#include "TreeGraphText.h"

#include "platform/PictureBox.h"
#include "views/PointMap2D.h"
#include "views/Spatial.h"

#include <QWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace quillmap;

namespace {

constexpr int kNodes = 5000;

// Word-like labels of 3 to 12 letters.
std::string label(std::mt19937 &rng) {
    std::string s(3 + rng() % 10, 'a');
    for (char &c : s) c = static_cast<char>('a' + rng() % 26);
    return s;
}

struct Scene {
    QWidget form;
    PointMap2D map;
    bool ok = false;

    Scene() {
        form.resize(820, 620);
        auto *box = new PictureBox(&form);
        box->setObjectName("TermSimVisContainer");
        box->setGeometry(0, 0, 800, 600);
        map.InitializePM2DCtl(&form, box);
        box->SetBackColour(RGB(120, 120, 90));
        box->SetFontName("Arial Narrow");
        box->SetFontSize(10);
        form.show();

        Spatial layout;
        std::string gvPath = "/usr/bin", dot = bench::TreeGraphText(kNodes, 11);
        if (!layout.GraphVisLayout_CLI(gvPath, "sfdp", dot, kNodes, 1) || layout.EdgeCount() != kNodes - 1) return;
        map.SetCoordinates(layout);
        std::mt19937 rng(5);
        for (int i = 0; i < kNodes; ++i) map.NodeLabel(i, label(rng));
        map.ShowNodeLabels(true);
        map.ShowEdges(true);
        map.NodeShape(2);
        // Weights as the word map sets them, the document share in per mille, for a vocabulary
        // whose frequencies fall off as 1 / rank (the top term in a tenth of the tweets), the
        // ranks dealt to the nodes at random.
        std::vector<int> rank(kNodes);
        for (int i = 0; i < kNodes; ++i) rank[i] = i + 1;
        std::shuffle(rank.begin(), rank.end(), rng);
        for (int i = 0; i < kNodes; ++i) map.Weight(i, 100.0f / static_cast<float>(rank[i]));
        map.NodeLabelThreshold(0);
        map.BaseNodeSize(map.BaseNodeSize());
        map.RenderView(true, false);
        ok = true;
    }
};

// Made after the application object and destroyed before it.
std::unique_ptr<Scene> theScene;

Scene &scene() {
    if (!theScene) theScene = std::make_unique<Scene>();
    return *theScene;
}

void BM_RenderViewFull(benchmark::State &state) {
    Scene &s = scene();
    if (!s.ok) {
        state.SkipWithError("sfdp layout failed");
        return;
    }
    for (auto _ : state) {
        s.map.RenderView(true, false);
        // The drawing is done once its last pixel is in the image.
        benchmark::DoNotOptimize(s.map.PM2DCtlObject()->PixelColour(QPoint(0, 0)));
    }
    state.counters["nodes"] = kNodes;
}
BENCHMARK(BM_RenderViewFull)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The kinds of drawing of the same map one at a time: edges alone, labels alone, nodes (circles)
// alone, and none of them (the clearing and the map's own loops).
void BM_RenderViewByKind(benchmark::State &state) {
    Scene &s = scene();
    if (!s.ok) {
        state.SkipWithError("sfdp layout failed");
        return;
    }
    const int kind = static_cast<int>(state.range(0));
    s.map.ShowEdges(kind == 0);
    s.map.ShowNodeLabels(kind == 1);
    s.map.NodeShape(kind == 2 ? 2 : 4); // shape 4 draws nothing
    state.SetLabel(kind == 0 ? "edges" : kind == 1 ? "labels" : kind == 2 ? "circles" : "nothing drawn");
    for (auto _ : state) {
        s.map.RenderView(true, false);
        benchmark::DoNotOptimize(s.map.PM2DCtlObject()->PixelColour(QPoint(0, 0)));
    }
    s.map.ShowEdges(true);
    s.map.ShowNodeLabels(true);
    s.map.NodeShape(2);
}
BENCHMARK(BM_RenderViewByKind)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// A mouse move that changes the hovered node: the scan and the redraw without clearing.
void BM_HoverChange(benchmark::State &state) {
    Scene &s = scene();
    if (!s.ok) {
        state.SkipWithError("sfdp layout failed");
        return;
    }
    PointMap2D &m = s.map;
    const float ax = m.NodeX(10), ay = m.NodeY(10), bx = m.NodeX(20), by = m.NodeY(20);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        m.Map_MouseMove(0, 0, flip ? ax : bx, flip ? ay : by);
        benchmark::DoNotOptimize(m.PM2DCtlObject()->PixelColour(QPoint(0, 0)));
    }
    m.RenderView(true, false);
}
BENCHMARK(BM_HoverChange)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A mouse move that changes nothing: the scan alone.
void BM_HoverScanOnly(benchmark::State &state) {
    Scene &s = scene();
    if (!s.ok) {
        state.SkipWithError("sfdp layout failed");
        return;
    }
    PointMap2D &m = s.map;
    const MapRect b = m.DataBounds();
    m.Map_MouseMove(0, 0, b.MinX, b.MinY); // a corner with no node
    for (auto _ : state) m.Map_MouseMove(0, 0, b.MinX, b.MinY);
}
BENCHMARK(BM_HoverScanOnly)->Unit(benchmark::kMicrosecond);

// Zoomed in on one node at 400%: most nodes are off the view, most labels off the surface.
void BM_RenderViewZoomed(benchmark::State &state) {
    Scene &s = scene();
    if (!s.ok) {
        state.SkipWithError("sfdp layout failed");
        return;
    }
    s.map.ZoomTo(0);
    for (auto _ : state) {
        s.map.RenderView(true, false);
        benchmark::DoNotOptimize(s.map.PM2DCtlObject()->PixelColour(QPoint(0, 0)));
    }
    s.map.Map_DblClick();
}
BENCHMARK(BM_RenderViewZoomed)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Frames of a zoom animation: each a new zoom (100% to 200% in steps of a quarter per cent, on
// node 0), so that no node's circle has the size it had in the frame before.
void BM_RenderViewZoomFrames(benchmark::State &state) {
    Scene &s = scene();
    if (!s.ok) {
        state.SkipWithError("sfdp layout failed");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        s.map.ZoomTo(0, 100.0f + 0.25f * static_cast<float>(step));
        step = (step + 1) % 400;
        benchmark::DoNotOptimize(s.map.PM2DCtlObject()->PixelColour(QPoint(0, 0)));
    }
    s.map.Map_DblClick();
}
BENCHMARK(BM_RenderViewZoomFrames)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv) {
    return bench::RunQtBenchmarks(argc, argv, [] {
        theScene.reset();
        return 0;
    });
}
