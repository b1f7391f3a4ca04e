// The main window, offscreen, on the generated million-tweet corpus: "Load Twitter File" as
// a whole (read, split and derivations off the window's thread; the short-link question
// answered No), with the longest gap between two turns of the message loop while it runs;
// and closing a window after a load, an indexing and a build (the window's destructor, which
// hands the session to a thread of its own) against closing an empty window.
//
//   build/bench/bench_session            (each benchmark three times: read min and median of
//                                         the repetitions)
#include "BenchCorpus.h"
#include "BenchSupport.h"
#include "LoopProbe.h"
#include "QtBenchMain.h"

#include "app/MainWindow.h"
#include "engine/DocumentSet.h"
#include "engine/TextStream.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace quillmap;

namespace {

constexpr size_t kTweets = 1000000;

const QString kLargeIntervalTitle = QStringLiteral("Warning");

struct Window : bench::BenchWindow {
    Window() {
        prompter.quiet << kLargeIntervalTitle << QStringLiteral("Expanding Short URLs");
        Start();
        QCoreApplication::processEvents(); // the window's first paint, before anything is timed
    }
    void Load() { BenchWindow::Load(bench::CorpusFile(kTweets)); }
    void IndexAndBuild() {
        Button("DoIndex")->click();
        Build(QStringLiteral("24"));
    }
};

// One window for the loads of every repetition; main lets it go while the application still
// exists.
std::unique_ptr<Window> loadWindow;

// "Load Twitter File", once per repetition in the same window: from the second on, the load
// first lets go of the corpus before it (on its worker, before the read), as a second load
// of the program does.
void BM_LoadTwitterFile(benchmark::State &state) {
    bench::CorpusFile(kTweets); // written before the first timing
    if (!loadWindow) loadWindow = std::make_unique<Window>();
    Window &w = *loadWindow;
    bench::TimedRuns runs;
    for (auto _ : state) {
        runs.Run([&] { w.Load(); });
        if (w.window->Session().Corpus->DocumentCount() != static_cast<int32_t>(kTweets))
            state.SkipWithError("corpus not loaded");
    }
    runs.Report(state);
}
BENCHMARK(BM_LoadTwitterFile)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

// Closing (destroying) a window after a load, an indexing and a 24-hour build (not timed).
void BM_CloseAfterABigSession(benchmark::State &state) {
    bench::CorpusFile(kTweets);
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<Window>();
        w->Load();
        w->IndexAndBuild();
        if (!w->window->Session().USETS) state.SkipWithError("the build did not complete");
        state.ResumeTiming();
        w.reset();
    }
    state.counters["peak_MB"] = bench::PeakMegabytes();
}
BENCHMARK(BM_CloseAfterABigSession)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

void BM_CloseAnEmptyWindow(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<Window>();
        state.ResumeTiming();
        w.reset();
    }
}
BENCHMARK(BM_CloseAnEmptyWindow)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    return bench::RunQtBenchmarks(argc, argv, [] {
        loadWindow.reset();
        return 0;
    });
}
