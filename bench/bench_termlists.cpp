// The term statistics lists of the main window, offscreen, on a generated corpus of 200,000
// tweets indexed with "Min DF" 1 (some 20,000 words): the five corpus lists filled after a
// build, and the five interval lists of one interval.
#include "BenchSupport.h"
#include "BenchCorpus.h"
#include "QtBenchMain.h"

#include "app/MainWindow.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace quillmap {

// Reaches the window's list fillers.
class TermListsPeer {
public:
    static void FillCorpus(MainWindow &window) { window.FillCorpusTermLists(); }
    static void FillInterval(MainWindow &window, int32_t interval) {
        window.Session().SelectedInterval = interval;
        window.FillIntervalTermLists();
    }
};

} // namespace quillmap

using namespace quillmap;

namespace {

constexpr size_t kTweets = 200000;

struct BuiltWindow : bench::BenchWindow {
    BuiltWindow() {
        Start();
        Load(bench::CorpusFile(kTweets));
        Box("DF(0)")->setText(QStringLiteral("1"));
        Button("DoIndex")->click();
        Build(QStringLiteral("24"));
    }
    bool Built() const { return window->Session().TS && window->Session().TS->TDM && window->Session().USETS; }
};

std::unique_ptr<BuiltWindow> theWindow;

BuiltWindow &built() {
    if (!theWindow) theWindow = std::make_unique<BuiltWindow>();
    return *theWindow;
}

void BM_FillCorpusTermLists(benchmark::State &state) {
    BuiltWindow &w = built();
    if (!w.Built()) {
        state.SkipWithError("models not built");
        return;
    }
    for (auto _ : state) TermListsPeer::FillCorpus(*w.window);
    state.counters["words"] = w.window->Session().TS->TDM->TermCount();
    state.counters["users"] = w.window->Session().USETS->TDM->TermCount();
}
BENCHMARK(BM_FillCorpusTermLists)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The interval with the most tweets.
void BM_FillIntervalTermLists(benchmark::State &state) {
    BuiltWindow &w = built();
    if (!w.Built()) {
        state.SkipWithError("models not built");
        return;
    }
    const TextStream &ts = *w.window->Session().TS;
    const int32_t fullest = bench::FullestInterval(ts);
    for (auto _ : state) TermListsPeer::FillInterval(*w.window, fullest);
    state.counters["tweets"] = ts.IntervalDocCount(fullest);
    state.counters["words_in_interval"] = ts.TIFM->Vector(fullest)->NZElementCount();
}
BENCHMARK(BM_FillIntervalTermLists)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    return bench::RunQtBenchmarks(argc, argv, [] {
        theWindow.reset();
        return 0;
    });
}
