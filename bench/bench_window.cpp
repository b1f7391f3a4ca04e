// The main window, offscreen, on the generated million-tweet corpus: loaded once through
// "Load Twitter File", then "Create Tweet Indexes" pressed and timed as a whole, with the
// longest gap between two turns of the message loop while it ran.
#include "BenchCorpus.h"
#include "LoopProbe.h"

#include "app/MainWindow.h"
#include "engine/TermDocumentMatrix.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

using namespace quillmap;

namespace {

constexpr size_t kTweets = 1000000;

// Answers every box with its default (No to the short-link question) and counts them.
class QuietPrompter : public Prompter {
public:
    int messages = 0;
    Answer Message(BoxStyle style, const QString &title, const QString &text) override {
        ++messages;
        std::fprintf(stderr, "box: [%s] %s\n", title.toUtf8().constData(), text.toUtf8().constData());
        return style == BoxStyle::YesNo ? Answer::No : style == BoxStyle::OkCancel ? Answer::Cancel : Answer::Ok;
    }
    QString OpenFile(const QString &, const QString &, const QString &, const QString &) override { return {}; }
    void OpenLink(const QString &) override {}
    void SetClipboardText(const QString &) override {}
    void SetClipboardImage(const QImage &) override {}
};

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// The folder of the program's own files (the shipped stop list) beside the benchmarks.
QString programFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return QString::fromStdString((exe.parent_path().parent_path() / "bin").string());
}

// One window for the whole run, with the corpus loaded.
struct LoadedWindow {
    QuietPrompter prompter;
    std::unique_ptr<MainWindow> window;
    double loadSeconds = 0;

    LoadedWindow() {
        window = std::make_unique<MainWindow>(prompter, QString());
        window->SetProgramFolder(programFolder());
        window->Start();
        window->findChild<QLineEdit *>(QStringLiteral("CorpusFilePath"))
            ->setText(QString::fromStdString(bench::CorpusFile(kTweets)));
        const auto t0 = std::chrono::steady_clock::now();
        Button("LoadCorpus")->click();
        loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::fprintf(stderr, "window: %d tweets loaded in %.2f s\n", window->Corpus.DocumentCount(), loadSeconds);
    }
    QPushButton *Button(const char *name) const {
        return window->findChild<QPushButton *>(QString::fromLatin1(name));
    }
};

LoadedWindow &loaded() {
    static LoadedWindow w;
    return w;
}

// "Create Tweet Indexes" as a click on the button. The first iteration builds on a window
// without indexes, the later ones also free the indexes of the run before.
void BM_CreateTweetIndexes(benchmark::State &state) {
    LoadedWindow &w = loaded();
    if (w.window->Corpus.DocumentCount() != static_cast<int32_t>(kTweets)) {
        state.SkipWithError("corpus not loaded");
        return;
    }
    bench::LoopProbe probe(10, 200);
    double maxGap = 0, seconds = 0;
    int64_t slowGaps = 0, turns = 0;
    for (auto _ : state) {
        const int before = w.prompter.messages;
        const auto t0 = std::chrono::steady_clock::now();
        probe.Start();
        w.Button("DoIndex")->click();
        probe.Stop();
        seconds = std::max(seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (w.prompter.messages != before) state.SkipWithError("indexing showed a message");
        maxGap = std::max(maxGap, probe.MaxGapMs());
        slowGaps += probe.SlowGaps();
        turns += probe.Turns();
    }
    const MainWindow &win = *w.window;
    state.counters["slowest_run_s"] = seconds;
    state.counters["max_gap_ms"] = maxGap;
    state.counters["gaps_over_200ms"] = static_cast<double>(slowGaps);
    state.counters["loop_turns"] = static_cast<double>(turns) / static_cast<double>(state.iterations());
    state.counters["word_terms"] = win.TDM->TermCount();
    state.counters["peak_MB"] = peakMegabytes();
    std::fprintf(stderr, "indexing log of the last run:\n%s\n",
                 win.findChild<QPlainTextEdit *>(QStringLiteral("TDMLog"))->toPlainText().toUtf8().constData());
    std::fprintf(stderr, "terms: words %d, tags %d, links %d, mentions %d, users %d\n", win.TDM->TermCount(),
                 win.Tags->TermCount(), win.Links->TermCount(), win.Mentions->TermCount(), win.Users->TermCount());
}
BENCHMARK(BM_CreateTweetIndexes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
