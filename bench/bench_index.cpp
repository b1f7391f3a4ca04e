// Building the five tweet indexes of an indexing run on the generated million-tweet corpus.
#include "BenchCorpus.h"

#include "engine/DocumentSet.h"
#include "engine/TermDocumentMatrix.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

using namespace quillmap;

namespace {

// Times index building over one corpus that is loaded on first use and then shared by the
// benchmarks in this process. A build expresses a single field, hands the corpus to the index,
// preprocesses it, builds the vocabulary, builds the matrix with its frequency bounds, and
// switches the fields off again. The expressed flags live in the shared corpus, so a build must
// set them before AssignText. The word index is timed step by step, the others one at a time, and
// finally all five together.
constexpr int32_t kTweets = 1000000;

// ru_maxrss is the high-water mark of the process and never falls, so a figure taken late also
// covers the corpus load and whatever benchmarks ran before.
double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// The window's load of a layout-8 file: links into the layout's link column, dates,
// elapsed hours and the time order, hashtags and mentions.
DocumentSet &benchCorpus() {
    // The lambda runs once, on the first call. The benchmarks call this function ahead of their
    // timing loops, which keeps the load out of their times.
    static std::unique_ptr<DocumentSet> corpus = [] {
        auto set = std::make_unique<DocumentSet>();
        std::string path = bench::CorpusFile(kTweets);
        const auto t0 = std::chrono::steady_clock::now();
        set->ContentField(2);
        set->AuthorField(1);
        set->URLField(12);
        set->CitedField(11);
        if (!set->LoadDocuments(path, LayoutTweets16, "\n")) std::fprintf(stderr, "load failed\n");
        set->DeriveLinksField(set->ContentField(), "Extracted Links", set->URLField());
        set->DateTimeField(0);
        set->ConvertTwitterDateTimeField("Twitter1.1", 0);
        if (set->DeriveElapsedTimeField(0, "h")) {
            // A derived field is taken to be the last column, so its number must be read before
            // the next derivation adds another: with 17 fields after this call it is 16.
            const uint8_t elapsed = static_cast<uint8_t>(set->FieldCount() - 1);
            set->SortByInt(elapsed);
            set->ElapsedTimeField(elapsed);
        }
        set->DeriveTwitterHashField(set->ContentField(), "HashTags");
        set->KeyWordField(static_cast<uint8_t>(set->FieldCount() - 1));
        set->DeriveTwitterMentionField(set->ContentField(), "Mentions");
        set->RefListField(static_cast<uint8_t>(set->FieldCount() - 1));
        const auto t1 = std::chrono::steady_clock::now();
        std::fprintf(stderr, "corpus: %d tweets loaded and derived in %.2f s, peak %.0f MB\n", set->DocumentCount(),
                     std::chrono::duration<double>(t1 - t0).count(), peakMegabytes());
        return set;
    }();
    return *corpus;
}

std::string stopListPath() {
    // The program's stop-word file, shipped beside the executables.
    std::error_code ec;
    // Going up twice leaves the benchmarks' folder: build/bench/bench_index gives build, then
    // build/bin/common_words.txt. The error_code overload reports a failed link read without
    // throwing.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (exe.parent_path().parent_path() / "bin" / "common_words.txt").string();
}

void setOnly(DocumentSet &corpus, int field) {
    // The comparison is made as int, so -1 matches no column and switches every field off.
    for (uint8_t f = 0; f < corpus.FieldCount(); ++f) corpus.FieldExpressed(f, f == field);
}

// The word index with the window's options for a million tweets: content field, stop
// list, minimum length 3, no abbreviations, no stemming, "Min DF" n / 1000 + 2, "Max DF" n / 2.
void buildWords(DocumentSet &corpus, TermDocumentMatrix &index) {
    const int32_t n = corpus.DocumentCount();
    setOnly(corpus, corpus.ContentField());
    index.AssignText(corpus, n, false);
    index.Preprocess(false, false, 3, stopListPath(), false);
    index.BuildVocab(0, 999);
    // The divisions are integer ones: 1,000,000 tweets give the bounds 1002 and 500000.
    index.BuildTDM(n / 1000 + 2, n / 2);
    index.WeightMatrixValues(1);
    setOnly(corpus, -1);
}

// The order is tied to the benchmark argument, which is cast straight to this type: 0 is Links and
// 3 is Users.
enum Secondary { Links, Tags, Mentions, Users };

void buildSecondary(DocumentSet &corpus, TermDocumentMatrix &index, Secondary which) {
    const int32_t n = corpus.DocumentCount();
    const uint8_t field = which == Links ? corpus.URLField()
                          : which == Tags ? corpus.KeyWordField()
                          : which == Mentions ? corpus.RefListField()
                                              : corpus.AuthorField();
    setOnly(corpus, field);
    index.AssignText(corpus, n, which == Links);
    // Hashtags differ from the other three: whole tokens are kept, the first Preprocess flag is
    // off and the stop list applies. The setting has to be made before Preprocess runs.
    index.KeepWholeTokens(which == Tags);
    index.Preprocess(which != Tags, false, 3, which == Tags ? stopListPath() : "", false);
    index.BuildVocab(0, 999);
    // No term can occur in more than n documents, so the upper bound n excludes nothing.
    index.BuildTDM(2, n);
    setOnly(corpus, -1);
}

// The word index step by step; each step's time is a counter in milliseconds.
void BM_WordIndex(benchmark::State &state) {
    DocumentSet &corpus = benchCorpus();
    const int32_t n = corpus.DocumentCount();
    const char *names[] = {"1_assign_ms", "2_preprocess_ms", "3_vocab_ms", "4_count_ms", "5_weight_ms"};
    double total[5] = {};
    int32_t terms = 0;
    for (auto _ : state) {
        TermDocumentMatrix index;
        auto last = std::chrono::steady_clock::now();
        // Charges the time since the previous lap to one step and restarts from the same clock
        // reading, so no time falls between two steps.
        auto lap = [&](int step) {
            const auto now = std::chrono::steady_clock::now();
            total[step] += std::chrono::duration<double, std::milli>(now - last).count();
            last = now;
        };
        setOnly(corpus, corpus.ContentField());
        index.AssignText(corpus, n, false);
        lap(0);
        index.Preprocess(false, false, 3, stopListPath(), false);
        lap(1);
        index.BuildVocab(0, 999);
        lap(2);
        index.BuildTDM(n / 1000 + 2, n / 2);
        lap(3);
        index.WeightMatrixValues(1);
        lap(4);
        setOnly(corpus, -1);
        terms = index.TermCount();
        state.PauseTiming();
        {
            // Moving the index into this inner scope puts the release of what it takes over inside
            // the pause. Otherwise that work would fall to the destructor at the end of the
            // iteration, with the clock running.
            TermDocumentMatrix gone = std::move(index);
        }
        state.ResumeTiming();
    }
    for (int s = 0; s < 5; ++s) state.counters[names[s]] = total[s] / static_cast<double>(state.iterations());
    state.counters["terms"] = terms;
}

void BM_SecondaryIndex(benchmark::State &state) {
    DocumentSet &corpus = benchCorpus();
    int32_t terms = 0, dropped = 0;
    for (auto _ : state) {
        // This index is destroyed at the end of the loop body with the clock running, so the
        // reported time includes its release.
        TermDocumentMatrix index;
        buildSecondary(corpus, index, static_cast<Secondary>(state.range(0)));
        terms = index.TermCount();
        dropped = index.DroppedTermCount();
    }
    state.counters["terms"] = terms;
    state.counters["capDropped"] = dropped;
}

// The whole indexing run: five indexes kept alive together, as the window keeps them.
void BM_FiveIndexes(benchmark::State &state) {
    DocumentSet &corpus = benchCorpus();
    for (auto _ : state) {
        auto five = std::make_unique<TermDocumentMatrix[]>(5);
        buildWords(corpus, five[0]);
        buildSecondary(corpus, five[1], Links);
        buildSecondary(corpus, five[2], Tags);
        buildSecondary(corpus, five[3], Mentions);
        buildSecondary(corpus, five[4], Users);
        benchmark::DoNotOptimize(five[0].TermCount());
        state.PauseTiming();
        five.reset();
        state.ResumeTiming();
    }
    state.counters["peakMB"] = peakMegabytes();
}

} // namespace

BENCHMARK(BM_WordIndex)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// DenseRange gives four runs, one per Secondary value, in the order the argument's name spells
// out.
BENCHMARK(BM_SecondaryIndex)->ArgName("links_tags_mentions_users")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FiveIndexes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
