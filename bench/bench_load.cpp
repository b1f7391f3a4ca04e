// Loading a generated tweet corpus into the corpus store.
#include "BenchCorpus.h"

#include "engine/DocumentSet.h"

#include <benchmark/benchmark.h>

using namespace quillmap;

static void BM_LoadDocuments(benchmark::State &state) {
    std::string path = bench::CorpusFile(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        DocumentSet set;
        std::string p = path;
        bool ok = set.LoadDocuments(p, LayoutTweets16, "\n", 64, 0, false);
        if (!ok) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(set.DocumentCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadDocuments)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
