// Hostile and unlucky inputs, generated: each is timed at growing sizes, so that a return to
// time that grows with the square of the input shows as a fourfold size costing sixteen
// times as long.
//   - one row of distinct hashtags, mentions or links (1 MiB at the largest);
//   - a layout-7 row of surplus tabs;
//   - LoadMatrix on one line of tabs (a network it cannot hold), and on a square file;
//   - an interval model whose one late tweet asks for millions of intervals;
//   - the window reading an event file of 100,000 lines.
// QUILLMAP_HOSTILE_MAX_KIB (default 1024) caps the sizes in KiB, for code whose quadratic
// steps would otherwise run for many minutes; the 1-hour and 1-second interval cases size
// gigabytes of tables on code without the interval bound (skip them there with
// --benchmark_filter=-'.*(hour|second).*'), as does LoadMatrix on tabs without its bound.
// One iteration each: figures are the min and median of three runs of the program, with
// `uptime` beside them.
#include "BenchSupport.h"
#include "QtBenchMain.h"

#include "app/MainWindow.h"
#include "engine/DocumentSet.h"
#include "engine/ProximityMatrix.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace quillmap;

namespace {

int64_t maxKiB() {
    const char *v = std::getenv("QUILLMAP_HOSTILE_MAX_KIB");
    const long long k = v ? std::atoll(v) : 1024;
    return k > 0 ? k : 1024;
}

// Sizes of 16, 64, 256 and 1024 KiB, up to the cap.
void byteSizes(benchmark::internal::Benchmark *b) {
    for (int64_t k = 16; k <= 1024 && k <= maxKiB(); k *= 4) b->Arg(k * 1024);
}

std::string scratch(const std::string &name) {
    const auto dir = std::filesystem::temp_directory_path() / ("quillmap-bench-hostile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// One 16-column tweet whose text is `text`.
std::shared_ptr<DocumentSet> oneTweet(const std::string &text) {
    std::vector<std::string> row(16);
    row[0] = "Sun May 01 12:00:00 +0000 2011";
    row[1] = "ann";
    row[2] = text;
    auto corpus = std::make_shared<DocumentSet>();
    corpus->SetDocuments({row}, LayoutTweets16, 1);
    corpus->ContentField(2);
    return corpus;
}

// About `bytes` bytes of distinct tokens, none the start of another: marker, "t", a
// six-digit number, a blank.
std::string distinctTokens(const std::string &marker, int64_t bytes) {
    std::string text;
    text.reserve(static_cast<size_t>(bytes) + 32);
    char number[16];
    for (int64_t k = 0; static_cast<int64_t>(text.size()) < bytes; ++k) {
        std::snprintf(number, sizeof number, "t%06lld ", static_cast<long long>(k));
        text += marker;
        text += number;
    }
    return text;
}

enum class Extraction { Hashtags, Mentions, Links };

void extraction(benchmark::State &state, Extraction what) {
    const int64_t bytes = state.range(0);
    const std::string text = distinctTokens(what == Extraction::Hashtags ? "#" : what == Extraction::Mentions ? "@"
                                                                                                            : "http://ex.com/",
                                            bytes);
    for (auto _ : state) {
        state.PauseTiming();
        auto corpus = oneTweet(text);
        state.ResumeTiming();
        if (what == Extraction::Hashtags) corpus->DeriveTwitterHashField(2, "HashTags");
        else if (what == Extraction::Mentions) corpus->DeriveTwitterMentionField(2, "Mentions");
        else corpus->DeriveLinksField(2, "Extracted Links", 0);
        benchmark::DoNotOptimize(corpus->FieldCount());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_HashtagsOfOneRow(benchmark::State &state) { extraction(state, Extraction::Hashtags); }
void BM_MentionsOfOneRow(benchmark::State &state) { extraction(state, Extraction::Mentions); }
void BM_LinksOfOneRow(benchmark::State &state) { extraction(state, Extraction::Links); }
BENCHMARK(BM_HashtagsOfOneRow)->Apply(byteSizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MentionsOfOneRow)->Apply(byteSizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LinksOfOneRow)->Apply(byteSizes)->Unit(benchmark::kMillisecond)->Iterations(1);

// A layout-7 file: a header, one tweet whose text is followed by `bytes` surplus tabs, and a
// well-formed tweet.
void BM_Layout7SurplusTabs(benchmark::State &state) {
    const int64_t bytes = state.range(0);
    const std::string path = scratch("surplus7.txt");
    writeFile(path, "DateTime\tUser\tTweet\tSent+\tSent-\tSentSum\n"
                    "20110501T10:00:00Z\tann\ta tweet cut by a broken export" +
                        std::string(static_cast<size_t>(bytes), '\t') +
                        "1\t-1\t0\n20110501T11:00:00Z\tbob\tan ordinary tweet that is long enough\t2\t-1\t1\n");
    int32_t rows = 0;
    for (auto _ : state) {
        DocumentSet corpus;
        std::string file = path;
        corpus.LoadDocuments(file, LayoutTweets6, "\n", 64, 0, false);
        rows = corpus.DocumentCount();
    }
    state.counters["rows"] = rows;
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_Layout7SurplusTabs)->Apply(byteSizes)->Unit(benchmark::kMillisecond)->Iterations(1);

// One line of tabs: a first line announcing as many nodes as the file has bytes.
void BM_LoadMatrixOneLineOfTabs(benchmark::State &state) {
    const int64_t bytes = state.range(0);
    const std::string path = scratch("tabs.txt");
    writeFile(path, std::string(static_cast<size_t>(bytes), '\t'));
    bool loaded = false;
    for (auto _ : state) {
        ProximityMatrix m;
        loaded = m.LoadMatrix(path, 0, 3);
    }
    state.counters["loaded"] = loaded;
    state.counters["peak_MB"] = bench::PeakMegabytes();
}
// Without the size bound n tabs size a table of 4 n^2 bytes: 1 GiB for 16 KiB, and 1 MiB
// aborts (skip them there with --benchmark_filter=-'.*Tabs.*').
BENCHMARK(BM_LoadMatrixOneLineOfTabs)->Apply(byteSizes)->Unit(benchmark::kMillisecond)->Iterations(1);

// A good square file of n x n values ("0.25" and tabs): its table is as large as it says.
void BM_LoadMatrixSquare(benchmark::State &state) {
    const int64_t n = state.range(0);
    std::string text;
    for (int64_t i = 0; i < n; ++i) {
        for (int64_t j = 0; j < n; ++j) text += j + 1 < n ? "0.25\t" : "0.25";
        text += '\n';
    }
    const std::string path = scratch("square.txt");
    writeFile(path, text);
    for (auto _ : state) {
        ProximityMatrix m;
        if (!m.LoadMatrix(path, 0, 3) || m.NodeCount() != n) state.SkipWithError("not loaded");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadMatrixSquare)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Ten tweets of March 2015 a step apart and one late tweet, as elapsed-time values, and a
// word index of them.
struct LateCorpus {
    std::shared_ptr<DocumentSet> corpus;
    std::shared_ptr<TermDocumentMatrix> index;
};

LateCorpus lateCorpus(int64_t step, int64_t late) {
    std::vector<std::vector<std::string>> table;
    for (int64_t k = 0; k <= 10; ++k) {
        std::vector<std::string> row(17);
        row[2] = "coffee and the evening news";
        row[16] = std::to_string(k < 10 ? k * step : late);
        table.push_back(std::move(row));
    }
    LateCorpus c;
    c.corpus = std::make_shared<DocumentSet>();
    c.corpus->SetDocuments(table, LayoutTweets16, static_cast<int32_t>(table.size()));
    c.corpus->FieldExpressed(2, true);
    c.corpus->ElapsedTimeField(16);
    c.index = std::make_shared<TermDocumentMatrix>();
    c.index->AssignText(*c.corpus, c.corpus->DocumentCount());
    c.index->Preprocess();
    c.index->BuildVocab(0);
    c.index->BuildTDM(1, c.corpus->DocumentCount());
    return c;
}

// The interval build of a model whose span is one late tweet: refused by the count before
// any table is sized (or, without the bound, sized for every interval).
void intervalCount(benchmark::State &state, int64_t step, int64_t late, int32_t length) {
    const LateCorpus c = lateCorpus(step, late);
    int32_t intervals = 0;
    for (auto _ : state) {
        TextStream ts;
        ts.SetDocumentSet(c.corpus);
        ts.SetTermDocumentMatrix(c.index);
        benchmark::DoNotOptimize(ts.BuildTermIntervalFrequencyModel(16, length));
        intervals = ts.IntervalCount();
    }
    state.counters["asked"] = static_cast<double>(TextStream::IntervalCountOf(0, late, length));
    state.counters["built"] = intervals;
    state.counters["peak_MB"] = bench::PeakMegabytes();
}
// 9999-06-15 12:00 after 2015-03-01 10:00: 69,988,850 hours; 2029-07-01 08:30:15: 452,385,015 s.
void BM_IntervalCount_9999_days(benchmark::State &state) { intervalCount(state, 24, 69988850, 24); }
void BM_IntervalCount_9999_hours(benchmark::State &state) { intervalCount(state, 24, 69988850, 1); }
void BM_IntervalCount_2029_seconds(benchmark::State &state) { intervalCount(state, 3600, 452385015, 1); }
BENCHMARK(BM_IntervalCount_9999_days)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_IntervalCount_9999_hours)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_IntervalCount_2029_seconds)->Unit(benchmark::kMillisecond)->Iterations(1);

// A prompter that gives one file to the open dialog.
class FilePrompter : public bench::BenchPrompter {
public:
    QString file;
    QString OpenFile(const QString &, const QString &, const QString &, const QString &) override { return file; }
};

// "Get Event Time Line" in the window on 100,000 lines: 32,767 listed, the rest counted.
// The window is made anew for each run, since one event file is read per loaded corpus.
void BM_EventFileOf100000Lines(benchmark::State &state) {
    std::string text;
    for (int k = 0; k < 100000; ++k)
        text += (k % 97 == 0 ? "no date " + std::to_string(k) : std::string("01/05/2011 04:30:00")) + "\tevent " +
                std::to_string(k) + "\textra field\r\n";
    const std::string path = scratch("events.txt");
    writeFile(path, text);
    FilePrompter prompter;
    prompter.quiet << QStringLiteral("Quillmap");
    prompter.file = QString::fromStdString(path);
    int listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<MainWindow>(prompter, QString());
        window->SetProgramFolder(bench::ProgramFolder());
        window->Start();
        auto *button = window->findChild<QPushButton *>(QStringLiteral("GetTL"));
        button->setEnabled(true); // as after a load
        state.ResumeTiming();
        button->click();
        state.PauseTiming();
        listed = window->findChild<QComboBox *>(QStringLiteral("EventList"))->count();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["listed"] = listed;
}
BENCHMARK(BM_EventFileOf100000Lines)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    const int code = bench::RunQtBenchmarks(argc, argv);
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(scratch("x")).parent_path(), ec);
    return code;
}
