// Fitting the columns of the main window's lists to their texts, offscreen, on the generated
// million-tweet corpus loaded, indexed and built with 24-hour intervals once: the tweet list
// holding the fullest interval, and each corpus term list after the build.
#include "BenchSupport.h"
#include "BenchCorpus.h"
#include "QtBenchMain.h"

#include "app/ListColumns.h"
#include "app/MainWindow.h"
#include "engine/TextStream.h"

#include <QTabWidget>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <memory>

namespace quillmap::testing {

// Lets the benchmark fill the tweet list without user input: Select only stores the interval, so
// it has to come before ShowIntervalTweets.
class TweetListAccess {
public:
    static void Select(MainWindow &w, int32_t interval) { w.Session().SelectedInterval = interval; }
    static void ShowIntervalTweets(MainWindow &w) { w.ShowIntervalTweets(); }
};

} // namespace quillmap::testing

using namespace quillmap;
using Access = quillmap::testing::TweetListAccess;

namespace {

constexpr size_t kTweets = 1000000;

struct BuiltWindow : bench::BenchWindow {
    BuiltWindow() {
        Start();
        window->findChild<QTabWidget *>(QStringLiteral("MainTabs"))->setCurrentIndex(1); // the lists on screen
        Load(bench::CorpusFile(kTweets));
        Button("DoIndex")->click();
        Build(QStringLiteral("24"));
        // FullestInterval reads TS and starts from interval 1, so a failed or empty build must
        // stop here; fit then reports the error through Ready.
        if (!Ready()) return;
        Access::Select(*window, bench::FullestInterval(*window->Session().TS));
        Access::ShowIntervalTweets(*window);
    }
    bool Ready() const { return window->Session().TS && window->Session().USETS && window->Session().TS->IntervalCount() > 0; }
};

// A resettable pointer, since widgets have to be destroyed before the QApplication that main's
// helper creates.
std::unique_ptr<BuiltWindow> theWindow;

// Created on first use, when the QApplication already exists, and shared by the benchmarks and
// their repeated calls. A window whose build failed is kept as well, so the costly load is not
// tried again.
BuiltWindow &built() {
    if (!theWindow) theWindow = std::make_unique<BuiltWindow>();
    return *theWindow;
}

void fit(benchmark::State &state, const char *name) {
    BuiltWindow &w = built();
    if (!w.Ready()) return state.SkipWithError("models not built");
    QTreeWidget *list = w.List(name);
    ListColumns *columns = ListColumns::Of(list);
    if (!columns) return state.SkipWithError("no column fitter");
    // Only the fitting is timed; building the window and looking up the list happen before the
    // loop.
    for (auto _ : state) columns->Fit();
    state.counters["rows"] = list->topLevelItemCount();
    state.counters["columns"] = list->columnCount();
}

void BM_FitTweetList(benchmark::State &state) { fit(state, "TweetView"); }
// Real time makes the library choose the iteration count by wall clock instead of CPU time.
BENCHMARK(BM_FitTweetList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FitWordList(benchmark::State &state) { fit(state, "AllWords"); }
BENCHMARK(BM_FitWordList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FitUserList(benchmark::State &state) { fit(state, "AllUsers"); }
BENCHMARK(BM_FitUserList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FitLinkList(benchmark::State &state) { fit(state, "AllLinks"); }
BENCHMARK(BM_FitLinkList)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    // Runs while the application still exists. If the arguments were rejected it is not called,
    // but then no benchmark has made a window either.
    return bench::RunQtBenchmarks(argc, argv, [] {
        theWindow.reset();
        return 0;
    });
}
