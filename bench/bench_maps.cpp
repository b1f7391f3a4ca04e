// The cluster maps of the main window, offscreen, on the generated million-tweet corpus in
// one-hour intervals: the first opening of the "Cluster Explorer" tab after indexing and
// building (the interval map and the same-tweet word map, laid out by the real sfdp), the
// tweet map of the fullest interval, and the recolouring after a view change of the word
// map, each timed with the longest gap between two turns of the message loop.
#include "BenchSupport.h"
#include "BenchCorpus.h"
#include "LoopProbe.h"
#include "QtBenchMain.h"

#include "app/MainWindow.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"
#include "views/PointMap2D.h"

#include <QTabWidget>
#include <benchmark/benchmark.h>


#include <chrono>
#include <cstdio>
#include <memory>

using namespace quillmap;

namespace {

constexpr size_t kTweets = 1000000;

// Loaded once for the whole run; every iteration indexes and builds anew (not timed).
struct MapWindow : bench::BenchWindow {
    MapWindow() {
        Start();
        Load(bench::CorpusFile(kTweets));
        Box("IntervalLen")->setText(QStringLiteral("1"));
        Box("GraphVisPath")->setText(QStringLiteral("/usr/bin"));
    }
    void IndexAndBuild(int minDF) {
        window->findChild<QTabWidget *>(QStringLiteral("MainTabs"))->setCurrentIndex(1);
        Box("DF(0)")->setText(QString::number(minDF));
        Button("DoIndex")->click();
        Button("BuildModels")->click();
    }
    void OpenClusterTab() { window->findChild<QTabWidget *>(QStringLiteral("MainTabs"))->setCurrentIndex(2); }
};

std::unique_ptr<MapWindow> theWindow;

MapWindow &loaded() {
    if (!theWindow) theWindow = std::make_unique<MapWindow>();
    return *theWindow;
}

// The first opening after an indexing and a build: the interval map, then the word map.
// Argument: the word index's "Min DF" (the word map's node count follows from it).
void BM_OpenClusterTab(benchmark::State &state) {
    MapWindow &w = loaded();
    if (w.window->Session().Corpus->DocumentCount() != static_cast<int32_t>(kTweets)) {
        state.SkipWithError("corpus not loaded");
        return;
    }
    bench::TimedRuns runs;
    for (auto _ : state) {
        state.PauseTiming();
        w.IndexAndBuild(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        const int failures = w.prompter.byTitle.value(QStringLiteral("Graph layout failed"));
        runs.Run([&] { w.OpenClusterTab(); });
        if (w.prompter.byTitle.value(QStringLiteral("Graph layout failed")) != failures) state.SkipWithError("a layout failed");
    }
    runs.Report(state);
    state.counters["word_nodes"] = w.window->wordMap()->NodeCount();
    state.counters["interval_nodes"] = w.window->intervalMap()->NodeCount();
}
BENCHMARK(BM_OpenClusterTab)->Arg(100)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// A click on the interval-map node of the fullest interval: the tweet map of its tweets,
// then the recolouring.
void BM_TweetMapOfTheFullestInterval(benchmark::State &state) {
    MapWindow &w = loaded();
    const TextStream *ts = w.window->Session().TS.get();
    if (!ts || !w.window->intervalMap()->IsSet()) {
        state.SkipWithError("no interval map");
        return;
    }
    const int32_t fullest = bench::FullestInterval(*ts);
    bench::TimedRuns runs;
    for (auto _ : state) runs.Run([&] { emit w.window->intervalMap()->OnNodeClick(fullest - 1); });
    runs.Report(state);
    state.counters["tweet_nodes"] = w.window->tweetMap()->NodeCount();
}
BENCHMARK(BM_TweetMapOfTheFullestInterval)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// A view change of the word map (a reset to the whole map): the interval and tweet maps
// recoloured by every word in view.
void BM_RecolourAfterAWordMapViewChange(benchmark::State &state) {
    MapWindow &w = loaded();
    if (!w.window->wordMap()->IsSet() || !w.window->tweetMap()->IsSet()) {
        state.SkipWithError("no word or tweet map");
        return;
    }
    for (auto _ : state) w.window->wordMap()->Map_DblClick();
    state.counters["word_nodes"] = w.window->wordMap()->NodeCount();
    state.counters["tweet_nodes"] = w.window->tweetMap()->NodeCount();
}
BENCHMARK(BM_RecolourAfterAWordMapViewChange)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    return bench::RunQtBenchmarks(argc, argv, [] {
        theWindow.reset();
        return 0;
    });
}
