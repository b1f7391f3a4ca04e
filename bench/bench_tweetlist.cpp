// The main window's tweet list, offscreen, on the generated million-tweet corpus loaded,
// indexed and built with 24-hour intervals once: listing the fullest interval, listing a
// frequent word, hashtag and user over every interval, a search through the listed rows
// that finds nothing, and a header click that sorts them.
#include "BenchSupport.h"
#include "BenchCorpus.h"
#include "QtBenchMain.h"

#include "app/MainWindow.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTabWidget>
#include <QMouseEvent>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace quillmap::testing {

// The tweet-list routines that the time line, the term lists and the maps call.
class TweetListAccess {
public:
    static void Select(MainWindow &w, int32_t interval) { w.Session().SelectedInterval = interval; }
    static void ShowIntervalTweets(MainWindow &w) { w.ShowIntervalTweets(); }
    static void ShowWordTweets(MainWindow &w, int32_t t, int32_t from, int32_t to) { w.ShowWordTweets(t, from, to); }
    static void ShowTagTweets(MainWindow &w, int32_t t, int32_t from, int32_t to) { w.ShowTagTweets(t, from, to); }
    static void ShowUserTweets(MainWindow &w, int32_t t, int32_t from, int32_t to) { w.ShowUserTweets(t, from, to); }
};

} // namespace quillmap::testing

using namespace quillmap;
using Access = quillmap::testing::TweetListAccess;

namespace {

constexpr size_t kTweets = 1000000;

// The term of an index held by the most documents.
int32_t mostFrequentTerm(const TermDocumentMatrix &index) {
    int32_t best = 1;
    for (int32_t t = 2; t <= index.TermCount(); ++t)
        if (index.DocFreq(t) > index.DocFreq(best)) best = t;
    return best;
}

struct BuiltWindow : bench::BenchWindow {
    int32_t fullest = 0; // the interval with the most tweets

    BuiltWindow() {
        Start();
        window->findChild<QTabWidget *>(QStringLiteral("MainTabs"))->setCurrentIndex(1); // the list on screen
        const auto t0 = std::chrono::steady_clock::now();
        Load(bench::CorpusFile(kTweets));
        Button("DoIndex")->click();
        Build(QStringLiteral("24"));
        std::fprintf(stderr, "tweet list: %d tweets loaded, indexed and built in %.1f s\n",
                     window->Session().Corpus->DocumentCount(),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (!window->Session().TS) return;
        fullest = bench::FullestInterval(*window->Session().TS);
        Access::Select(*window, fullest);
    }
    bool Ready() const { return window->Session().TS && window->Session().USETS && window->Session().TS->IntervalCount() > 0; }
    QTreeWidget *List() const { return BenchWindow::List("TweetView"); }
};

std::unique_ptr<BuiltWindow> theWindow;

BuiltWindow &built() {
    if (!theWindow) theWindow = std::make_unique<BuiltWindow>();
    return *theWindow;
}

void BM_ShowIntervalTweets(benchmark::State &state) {
    BuiltWindow &w = built();
    if (!w.Ready()) return state.SkipWithError("models not built");
    for (auto _ : state) Access::ShowIntervalTweets(*w.window);
    state.counters["rows"] = w.List()->topLevelItemCount();
}
BENCHMARK(BM_ShowIntervalTweets)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: 0 the word index, 1 the hashtag index, 2 the user index; the term held by the
// most tweets, over every interval.
void BM_ShowTermTweets(benchmark::State &state) {
    BuiltWindow &w = built();
    if (!w.Ready()) return state.SkipWithError("models not built");
    MainWindow &win = *w.window;
    const int32_t last = win.Session().TS->IntervalCount();
    const std::shared_ptr<TextStream> &model =
        state.range(0) == 0 ? win.Session().TS : state.range(0) == 1 ? win.Session().TAGTS : win.Session().USETS;
    const int32_t term = mostFrequentTerm(*model->TDM);
    for (auto _ : state) {
        if (state.range(0) == 0) Access::ShowWordTweets(win, term, 1, last);
        else if (state.range(0) == 1) Access::ShowTagTweets(win, term, 1, last);
        else Access::ShowUserTweets(win, term, 1, last);
    }
    state.counters["rows"] = w.List()->topLevelItemCount();
}
BENCHMARK(BM_ShowTermTweets)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Find in Tweet View" over every row of the fullest interval, matching none.
void BM_FindInTweetView(benchmark::State &state) {
    BuiltWindow &w = built();
    if (!w.Ready()) return state.SkipWithError("models not built");
    Access::ShowIntervalTweets(*w.window);
    w.Box("FindTermStr")->setText(QStringLiteral("no tweet holds this"));
    for (auto _ : state) {
        w.List()->clearSelection();
        w.Button("FindTerm(1)")->click();
    }
    state.counters["rows"] = w.List()->topLevelItemCount();
}
BENCHMARK(BM_FindInTweetView)->Unit(benchmark::kMillisecond)->UseRealTime();

// A click on the tweet-text header of the fullest interval's list: one sort per click.
void BM_HeaderClickSort(benchmark::State &state) {
    BuiltWindow &w = built();
    if (!w.Ready()) return state.SkipWithError("models not built");
    Access::ShowIntervalTweets(*w.window);
    QHeaderView *header = w.List()->header();
    const QPoint at(header->sectionViewportPosition(3) + header->sectionSize(3) / 2, header->height() / 2);
    QWidget *viewport = header->viewport();
    const QPointF global = viewport->mapToGlobal(QPointF(at));
    for (auto _ : state) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &release);
    }
    state.counters["rows"] = w.List()->topLevelItemCount();
}
BENCHMARK(BM_HeaderClickSort)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    return bench::RunQtBenchmarks(argc, argv, [] {
        theWindow.reset();
        return 0;
    });
}
