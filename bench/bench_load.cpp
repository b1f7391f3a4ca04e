// Loading a generated tweet corpus into the corpus store, alone and with the whole load
// road of the window for layout 8 (links, dates, elapsed hours, time order, hashtags,
// mentions), step by step.
#include "BenchCorpus.h"

#include "engine/DocumentSet.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <sys/resource.h>

using namespace quillmap;

namespace {

// Yields as the window's host does: a clock check per call, a turn at most every 25 ms.
class ThrottledHost : public Host {
public:
    void Yield() override {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ >= std::chrono::milliseconds(25)) {
            last_ = now;
            ++turns;
        }
    }
    long turns = 0;

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Where the store's cells put their bytes, in megabytes: the per-row entries, the chunks
// as allocated and the part of them that holds cells, the dead bytes among those, the
// cells' text itself (inline cells included), and the cells, the cells kept in their entry
// (millions) and the chunks.
void countStoreBytes(benchmark::State &state, const DocumentSet &set) {
    const double mb = 1024.0 * 1024.0;
    double text = 0;
    for (uint8_t f = 0; f < set.FieldCount(); ++f)
        for (int32_t r = 0; r < set.DocumentCount(); ++r) text += static_cast<double>(set.Cell(r, f).size());
    const CellStorage s = set.Storage();
    state.counters["store_entries_MB"] = static_cast<double>(s.entryBytes) / mb;
    state.counters["store_chunks_MB"] = static_cast<double>(s.chunkCapacity) / mb;
    state.counters["store_chunks_used_MB"] = static_cast<double>(s.chunkUsed) / mb;
    state.counters["store_garbage_MB"] = static_cast<double>(s.garbage) / mb;
    state.counters["store_text_MB"] = text / mb;
    state.counters["store_cells_M"] = static_cast<double>(s.cells) / 1e6;
    state.counters["store_inline_cells_M"] = static_cast<double>(s.inlineCells) / 1e6;
    state.counters["store_chunks"] = static_cast<double>(s.chunks);
}

} // namespace

// Read and split only (the store's teardown is not timed); the peak memory is the
// process's, so run it on its own (--benchmark_filter) for a figure of the load alone.
static void BM_LoadDocuments(benchmark::State &state) {
    std::string path = bench::CorpusFile(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        auto set = std::make_unique<DocumentSet>();
        std::string p = path;
        bool ok = set->LoadDocuments(p, LayoutTweets16, "\n", 64, 0, false);
        if (!ok) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(set->DocumentCount());
        state.PauseTiming();
        if (state.iterations() == 0) countStoreBytes(state, *set);
        set.reset();
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadDocuments)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The window's load of a layout-8 file, in its calling order; each step's time is a
// counter in milliseconds, the benchmark's time is the whole road.
static void BM_LoadRoadLayout8(benchmark::State &state) {
    std::string path = bench::CorpusFile(static_cast<size_t>(state.range(0)));
    enum Step { Read, Links, Dates, Elapsed, Sort, Hashtags, Mentions, Steps };
    static const char *names[Steps] = {"1_read_ms",   "2_links_ms",    "3_dates_ms",   "4_elapsed_ms",
                                       "5_sort_ms",   "6_hashtags_ms", "7_mentions_ms"};
    double total[Steps] = {};
    for (auto _ : state) {
        DocumentSet set;
        ThrottledHost host;
        set.SetHost(&host);
        auto last = std::chrono::steady_clock::now();
        auto lap = [&](Step step) {
            const auto now = std::chrono::steady_clock::now();
            total[step] += std::chrono::duration<double, std::milli>(now - last).count();
            last = now;
        };
        set.ContentField(2);
        set.AuthorField(1);
        set.URLField(12);
        set.CitedField(11);
        set.Clear();
        std::string p = path;
        if (!set.LoadDocuments(p, LayoutTweets16, "\n", 64, 0, false)) {
            state.SkipWithError("load failed");
            break;
        }
        for (uint8_t f = 0; f < set.FieldCount(); ++f) set.FieldExpressed(f, false);
        lap(Read);
        set.DeriveLinksField(set.ContentField(), "Extracted Links", set.URLField());
        lap(Links);
        set.DateTimeField(0);
        set.ConvertTwitterDateTimeField("Twitter1.1", 0);
        lap(Dates);
        const bool timed = set.DeriveElapsedTimeField(0, "h", "01 Jan 2011 00:00:01", true);
        lap(Elapsed);
        if (!timed) {
            state.SkipWithError("elapsed time refused");
            break;
        }
        const uint8_t elapsed = static_cast<uint8_t>(set.FieldCount() - 1);
        set.SortByInt(elapsed);
        set.ElapsedTimeField(elapsed);
        lap(Sort);
        set.DeriveTwitterHashField(set.ContentField(), "HashTags");
        set.KeyWordField(static_cast<uint8_t>(set.FieldCount() - 1));
        lap(Hashtags);
        set.DeriveTwitterMentionField(set.ContentField(), "Mentions");
        set.RefListField(static_cast<uint8_t>(set.FieldCount() - 1));
        set.FieldExpressed(set.ContentField(), true);
        lap(Mentions);
        benchmark::DoNotOptimize(set.Text(set.DocumentCount() - 1, elapsed));
        state.PauseTiming(); // the store's teardown is not part of the load
        countStoreBytes(state, set);
        {
            DocumentSet gone = std::move(set);
        }
        state.ResumeTiming();
    }
    for (int s = 0; s < Steps; ++s)
        state.counters[names[s]] = benchmark::Counter(total[s] / static_cast<double>(state.iterations()));
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadRoadLayout8)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
