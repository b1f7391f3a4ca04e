// Graph layout through Graphviz: a 2,000-node tree through sfdp and back, with sfdp's own
// time measured alongside, and the read-back of a 20,000-node plain output.
#include "TreeGraphText.h"

#include "views/ShellAndWait.h"
#include "views/Spatial.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

extern char **environ;

using namespace quillmap;
namespace fs = std::filesystem;

namespace {

const std::string kGraphviz = "/usr/bin";

// A plain output of n nodes (ids from 1) in shuffled order, with an edge line per node but the first.
std::string plainOutput(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    std::shuffle(order.begin(), order.end(), rng);
    auto coordinate = [&] { return std::to_string(rng() % 9000) + "." + std::to_string(rng() % 100000); };
    std::string text = "graph 1 " + coordinate() + " " + coordinate() + "\n";
    for (int id : order)
        text += "node " + std::to_string(id) + " " + coordinate() + " " + coordinate() + " 0.48611 0.31944 " +
                std::to_string(id) + " solid plaintext black lightgrey\n";
    for (int id = 2; id <= n; ++id)
        text += "edge " + std::to_string(id - 1) + " " + std::to_string(id) + " 4 " + coordinate() + " " +
                coordinate() + " " + coordinate() + " " + coordinate() + " solid black\n";
    return text + "stop\n";
}

std::string scratchFolder() {
    std::string templ = (fs::temp_directory_path() / "quillmap-bench-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("no scratch folder");
    return templ;
}

// sfdp on the same files, started and waited for directly: the time sfdp itself takes.
double sfdpAloneMs(const std::string &folder) {
    const std::string program = kGraphviz + "/sfdp", in = folder + "/gvin.txt", out = "-o" + folder + "/gvout.txt";
    std::vector<char *> argv = {const_cast<char *>(program.c_str()), const_cast<char *>(in.c_str()),
                                const_cast<char *>("-Tplain"), const_cast<char *>(out.c_str()), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) throw std::runtime_error("spawn");
    int status = 0;
    waitpid(pid, &status, 0);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The whole layout (graph file, sfdp, wait, read-back, edges) against sfdp alone, run in
// turns on the same tree; the reported time is the whole layout.
void BM_TreeLayout2000(benchmark::State &state) {
    const std::string graph = bench::TreeGraphText(2000, 7);
    const std::string alone = scratchFolder();
    {
        std::ofstream(alone + "/gvin.txt", std::ios::binary) << graph << "\r\n";
    }
    Spatial s;
    double sfdpTotal = 0, layoutTotal = 0;
    for (auto _ : state) {
        sfdpTotal += sfdpAloneMs(alone);
        std::string gvPath = kGraphviz, dot = graph;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = s.GraphVisLayout_CLI(gvPath, "sfdp", dot, 2000, 1);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!ok || s.EdgeCount() != 1999) state.SkipWithError("layout failed");
        layoutTotal += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["sfdp_ms"] = sfdpTotal / n;
    state.counters["overhead_ms"] = (layoutTotal - sfdpTotal) / n;
    fs::remove_all(alone);
}
BENCHMARK(BM_TreeLayout2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

// The steps of the layout besides sfdp, one by one, for the same 2,000-node tree.
void BM_SpawnAndWaitTrue(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(ShellAndWait({"/bin/true"}, 20000, 6, 2));
}
BENCHMARK(BM_SpawnAndWaitTrue)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SetGraphFromDot2000(benchmark::State &state) {
    const std::string graph = bench::TreeGraphText(2000, 7);
    Spatial s;
    for (auto _ : state) {
        std::string dot = graph;
        benchmark::DoNotOptimize(s.SetGraphFromDot(dot, 1));
    }
}
BENCHMARK(BM_SetGraphFromDot2000)->Unit(benchmark::kMillisecond);

// Reading back a 20,000-node plain output from gvout.txt (file read and parse).
void BM_LoadGVPlain(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    Spatial s;
    std::string gvPath = kGraphviz, dot = bench::TreeGraphText(3, 1);
    if (!s.GraphVisLayout_CLI(gvPath, "sfdp", dot, 3, 1)) {
        state.SkipWithError("sfdp failed");
        return;
    }
    const std::string text = plainOutput(n, 20000);
    std::ofstream(s.workFolder() + "/gvout.txt", std::ios::binary) << text;
    for (auto _ : state) benchmark::DoNotOptimize(s.LoadGVPlain("gvout.txt", 1, n));
    if (s.X(n - 1) == 0 && s.Y(n - 1) == 0) state.SkipWithError("nothing read");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadGVPlain)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
