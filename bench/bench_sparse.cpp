// Column similarity matrices of the sizes the maps meet: the word map's term columns
// over a million tweets, and the interval model's interval columns.
#include "engine/SparseMatrixSingle.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace quillmap;

namespace {

constexpr int32_t kTerms = 2000;
constexpr int32_t kDocs = 1000000;
constexpr int32_t kTokensPerDoc = 10;
constexpr int32_t kIntervals = 200;

// The terms of each generated tweet, with their counts: about ten tokens drawn from a
// Zipf-like law (rank r with weight 1 / r) over the vocabulary, fixed seed.
struct Tweets {
    std::vector<size_t> start;   // tweet d's terms at start[d] .. start[d + 1] - 1
    std::vector<int32_t> term;   // ascending within a tweet
    std::vector<int32_t> count;
};

const Tweets &tweets() {
    static const Tweets t = [] {
        Tweets out;
        std::mt19937_64 rng(1234567);
        std::vector<double> cdf(kTerms);
        double sum = 0;
        for (int32_t r = 0; r < kTerms; ++r) cdf[static_cast<size_t>(r)] = sum += 1.0 / (r + 1);
        std::uniform_real_distribution<double> u(0.0, sum);
        std::uniform_int_distribution<int32_t> len(kTokensPerDoc - 4, kTokensPerDoc + 4);
        // Term numbers are shuffled ranks, so that frequent terms are spread over the
        // vocabulary order as the index's alphabetical grouping spreads them.
        std::vector<int32_t> termOfRank(kTerms);
        for (int32_t r = 0; r < kTerms; ++r) termOfRank[static_cast<size_t>(r)] = r + 1;
        std::shuffle(termOfRank.begin(), termOfRank.end(), rng);
        std::vector<int32_t> tokens;
        out.start.push_back(0);
        for (int32_t d = 0; d < kDocs; ++d) {
            tokens.clear();
            const int32_t n = len(rng);
            for (int32_t k = 0; k < n; ++k) {
                const size_t rank = static_cast<size_t>(std::lower_bound(cdf.begin(), cdf.end(), u(rng)) - cdf.begin());
                tokens.push_back(termOfRank[std::min<size_t>(rank, kTerms - 1)]);
            }
            std::sort(tokens.begin(), tokens.end());
            for (size_t k = 0; k < tokens.size();) {
                size_t e = k;
                while (e < tokens.size() && tokens[e] == tokens[k]) ++e;
                out.term.push_back(tokens[k]);
                out.count.push_back(static_cast<int32_t>(e - k));
                k = e;
            }
            out.start.push_back(out.term.size());
        }
        return out;
    }();
    return t;
}

// The word map's matrix after its transpose: one column per term, one row per tweet,
// values count x ln(N / df) as the word index weights them.
const SparseMatrixSingle &termColumns() {
    static const SparseMatrixSingle m = [] {
        const Tweets &t = tweets();
        std::vector<int32_t> df(kTerms + 1, 0);
        for (int32_t term : t.term) ++df[static_cast<size_t>(term)];
        SparseMatrixSingle out;
        out.Reset(kDocs, kTerms);
        for (int32_t d = 0; d < kDocs; ++d)
            for (size_t k = t.start[static_cast<size_t>(d)]; k < t.start[static_cast<size_t>(d) + 1]; ++k) {
                const int32_t term = t.term[k];
                const float idf = static_cast<float>(std::log(static_cast<double>(kDocs) / df[static_cast<size_t>(term)]));
                out.SetValue(d + 1, term, static_cast<float>(t.count[k]) * idf);
            }
        return out;
    }();
    return m;
}

// The interval model's shares: one column per interval of 5,000 consecutive tweets,
// one row per term, the share of the interval's tweets that hold the term.
const SparseMatrixSingle &intervalColumns() {
    static const SparseMatrixSingle m = [] {
        const Tweets &t = tweets();
        const int32_t perInterval = kDocs / kIntervals;
        SparseMatrixSingle out;
        out.Reset(kTerms, kIntervals);
        std::vector<int32_t> docs(kTerms + 1);
        for (int32_t i = 0; i < kIntervals; ++i) {
            std::fill(docs.begin(), docs.end(), 0);
            for (int32_t d = i * perInterval; d < (i + 1) * perInterval; ++d)
                for (size_t k = t.start[static_cast<size_t>(d)]; k < t.start[static_cast<size_t>(d) + 1]; ++k)
                    ++docs[static_cast<size_t>(t.term[k])];
            for (int32_t term = 1; term <= kTerms; ++term)
                out.SetValue(term, i + 1, static_cast<float>(docs[static_cast<size_t>(term)]) / perInterval);
        }
        return out;
    }();
    return m;
}

size_t storedElements(const SparseMatrixSingle &m) {
    size_t n = 0;
    for (int32_t c = 1; c <= m.ColCount(); ++c) n += static_cast<size_t>(m.Vector(c)->NZElementCount());
    return n;
}

// Resident and peak resident memory of the process in MiB (Linux /proc).
double statusMiB(const char *key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string k = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.compare(0, k.size(), k) == 0) return std::stod(line.substr(k.size())) / 1024.0;
    return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void runSimilarity(benchmark::State &state, const SparseMatrixSingle &m) {
    double extraPeak = 0;
    size_t cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        const double before = statusMiB("VmRSS");
        state.ResumeTiming();
        SparseMatrixSingle r = m.GetSimilarityMatrix(m, 2);
        state.PauseTiming();
        extraPeak = std::max(extraPeak, statusMiB("VmHWM") - before);
        cells = storedElements(r);
        benchmark::DoNotOptimize(r);
        r.Reset();
        state.ResumeTiming();
    }
    state.counters["columns"] = m.ColCount();
    state.counters["rows"] = m.RowCount();
    state.counters["input_nnz"] = static_cast<double>(storedElements(m));
    state.counters["result_cells"] = static_cast<double>(cells);
    state.counters["process_MiB"] = statusMiB("VmRSS");
    state.counters["call_peak_MiB"] = extraPeak;
}

void BM_SimilarityMatrix_TermsOverTweets(benchmark::State &state) { runSimilarity(state, termColumns()); }
void BM_SimilarityMatrix_Intervals(benchmark::State &state) { runSimilarity(state, intervalColumns()); }

// The rest of the word map's matrix work around it: the transpose of the term-by-tweet
// matrix and the mirror of the similarity matrix.
void BM_Transpose_TweetsToTerms(benchmark::State &state) {
    SparseMatrixSingle byTweet = termColumns();
    byTweet.Transpose(); // terms as rows, tweets as columns, as the word index keeps them
    for (auto _ : state) {
        state.PauseTiming();
        SparseMatrixSingle s;
        s.SetMatrix(byTweet);
        state.ResumeTiming();
        s.Transpose();
        benchmark::DoNotOptimize(s);
    }
}

void BM_MakeSymmetric_Terms(benchmark::State &state) {
    const SparseMatrixSingle r = termColumns().GetSimilarityMatrix(termColumns(), 2);
    for (auto _ : state) {
        state.PauseTiming();
        SparseMatrixSingle s;
        s.SetMatrix(r);
        state.ResumeTiming();
        s.MakeSymmetric(true);
        benchmark::DoNotOptimize(s);
    }
}

} // namespace

BENCHMARK(BM_SimilarityMatrix_TermsOverTweets)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SimilarityMatrix_Intervals)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Transpose_TweetsToTerms)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_MakeSymmetric_Terms)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
