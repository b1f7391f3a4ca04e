// The main window, offscreen, on the generated million-tweet corpus, loaded once through
// "Load Twitter File": "Create Tweet Indexes" and "(Re)Build Views" with 24-hour intervals
// pressed and timed as a whole, with the longest gap between two turns of the message loop
// while each ran.
#include "BenchSupport.h"
#include "BenchCorpus.h"
#include "LoopProbe.h"
#include "QtBenchMain.h"

#include "app/MainWindow.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"

#include <QPlainTextEdit>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace quillmap;

namespace {

constexpr size_t kTweets = 1000000;

const QString kLargeIntervalTitle = QStringLiteral("Warning");

// One window for the whole run, with the corpus loaded.
struct LoadedWindow : bench::BenchWindow {
    QString loadedMinDF;

    LoadedWindow() {
        prompter.quiet << kLargeIntervalTitle; // a day of the generated corpus holds some 33,000 tweets
        Start();
        Box("CorpusFilePath")->setText(QString::fromStdString(bench::CorpusFile(kTweets)));
        auto t0 = std::chrono::steady_clock::now();
        Button("LoadCorpus")->click();
        const double load = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::fprintf(stderr, "window: %d tweets loaded in %.2f s\n", window->Session().Corpus->DocumentCount(), load);
        loadedMinDF = Box("DF(0)")->text();
        Box("IntervalLen")->setText(QStringLiteral("24"));
    }
    // "Create Tweet Indexes" with the word index's "Min DF" box as loading set it (empty)
    // or as given.
    void Index(const QString &minDF) {
        Box("DF(0)")->setText(minDF.isEmpty() ? loadedMinDF : minDF);
        Button("DoIndex")->click();
    }
};

// Made on first use; main lets it go while the application still exists.
std::unique_ptr<LoadedWindow> theWindow;

LoadedWindow &loaded() {
    if (!theWindow) theWindow = std::make_unique<LoadedWindow>();
    return *theWindow;
}

// "Create Tweet Indexes" as a click on the button. The first iteration builds on a window
// without indexes, the later ones also free the indexes of the run before.
void BM_CreateTweetIndexes(benchmark::State &state) {
    LoadedWindow &w = loaded();
    if (w.window->Session().Corpus->DocumentCount() != static_cast<int32_t>(kTweets)) {
        state.SkipWithError("corpus not loaded");
        return;
    }
    bench::TimedRuns runs;
    for (auto _ : state) {
        const int before = w.prompter.messages;
        runs.Run([&] { w.Index(QString()); });
        if (w.prompter.messages != before) state.SkipWithError("indexing showed a message");
    }
    const MainWindow &win = *w.window;
    runs.Report(state);
    state.counters["word_terms"] = win.Session().TDM->TermCount();
    std::fprintf(stderr, "indexing log of the last run:\n%s\n",
                 win.findChild<QPlainTextEdit *>(QStringLiteral("TDMLog"))->toPlainText().toUtf8().constData());
    std::fprintf(stderr, "terms: words %d, tags %d, links %d, mentions %d, users %d\n", win.Session().TDM->TermCount(),
                 win.Session().Tags->TermCount(), win.Session().Links->TermCount(), win.Session().Mentions->TermCount(), win.Session().Users->TermCount());
}
BENCHMARK(BM_CreateTweetIndexes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// "(Re)Build Views" as a click on the button, each time after a new "Create Tweet Indexes"
// (not timed), so that from the second iteration on the build also frees the models of the
// one before and with them the indexes they were the last to hold. Argument: the word
// index's "Min DF", 0 for the value loading puts in the box (1,002 here, some 500 words),
// 5 for a word index of some 16,000 words.
void BM_RebuildViews(benchmark::State &state) {
    LoadedWindow &w = loaded();
    const QString minDF = state.range(0) == 0 ? QString() : QString::number(state.range(0));
    if (w.window->Session().Corpus->DocumentCount() != static_cast<int32_t>(kTweets)) {
        state.SkipWithError("corpus not loaded and indexed");
        return;
    }
    bench::TimedRuns runs;
    for (auto _ : state) {
        state.PauseTiming();
        w.Index(minDF);
        state.ResumeTiming();
        const int before = w.prompter.messages;
        const int questionsBefore = w.prompter.byTitle.value(kLargeIntervalTitle);
        runs.Run([&] { w.Button("BuildModels")->click(); });
        if (w.prompter.byTitle.value(kLargeIntervalTitle) != questionsBefore + 1 || w.prompter.messages != before + 1)
            state.SkipWithError("the build showed a message other than the large-interval question");
        if (!w.window->Session().USETS) state.SkipWithError("the build did not complete");
    }
    const MainWindow &win = *w.window;
    runs.Report(state);
    if (win.Session().TS) {
        state.counters["intervals"] = win.Session().TS->IntervalCount();
        state.counters["largest_interval"] = win.Session().TS->MaxIntervalDocCount();
        state.counters["word_terms"] = win.Session().TS->TDM->TermCount();
    }
}
BENCHMARK(BM_RebuildViews)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    return bench::RunQtBenchmarks(argc, argv, [] {
        theWindow.reset();
        return 0;
    });
}
