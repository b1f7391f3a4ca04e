// Proximity networks of tweet maps: similarity to distance, minimum spanning tree,
// graph text and Pathfinder networks on cosine networks of generated tweets.
#include "CorpusGenerator.h"

#include "engine/ProximityLinks.h"
#include "engine/ProximityMatrix.h"
#include "engine/SparseMatrixSingle.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace quillmap;

namespace {

// The set is built on the first call and shared from then on. Entries must be lower case, because
// tweetWords looks a word up only after lower-casing it. Nothing strips punctuation, so "you," is
// not matched by "you".
const std::unordered_set<std::string> &commonWords() {
    static const std::unordered_set<std::string> common = {
        "the", "to", "a", "of", "and", "in", "is", "for", "on", "you", "it", "at", "this", "with",
        "be", "are", "that", "we", "not", "have", "my", "so", "just", "all", "out", "now", "your",
        "what", "from", "will", "our", "me", "they", "was", "by", "about", "more", "can", "no", "up"};
    return common;
}

// The word counts of each generated tweet's text: lower-cased words of minLength or more
// characters without the most common words.
std::vector<std::map<uint32_t, float>> tweetWords(size_t tweets, size_t &vocabularySize, size_t minLength = 3) {
    bench::CorpusShape shape;
    shape.tweets = tweets;
    const std::string corpus = bench::GenerateTweetCorpus(shape);
    std::unordered_map<std::string, uint32_t> vocabulary;
    std::vector<std::map<uint32_t, float>> docs(tweets);
    size_t pos = 0;
    for (size_t d = 0; d < tweets; ++d) {
        const size_t end = corpus.find('\n', pos);
        const std::string line = corpus.substr(pos, end - pos);
        pos = end + 1;
        // The text is the third tab-separated field. For "a\tb\thello\tc" the tabs are at 1, 3 and
        // 9, so the text starts at 4 and is 9 - 3 - 1 = 5 characters long.
        const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1);
        const std::string text = line.substr(t2 + 1, t3 - t2 - 1);
        size_t p = 0;
        while (p < text.size()) {
            size_t q = text.find(' ', p);
            // The last word has no space after it; ending it at the text's end puts p one past the
            // size below, which stops the loop.
            if (q == std::string::npos) q = text.size();
            std::string word = text.substr(p, q - p);
            p = q + 1;
            for (char &c : word)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            // Two spaces in a row give an empty word. Its size of 0 is below even a minLength of
            // 1, so it never enters the vocabulary. The common words are dropped whatever
            // minLength is.
            if (word.size() < minLength || commonWords().count(word)) continue;
            // The size is taken before the insertion, so new words get the ids 0, 1, 2 and so on
            // in order of first appearance. For a known word emplace changes nothing and hands
            // back the entry with its old id.
            const auto [it, added] = vocabulary.emplace(word, static_cast<uint32_t>(vocabulary.size()));
            docs[d][it->second] += 1.0f;
        }
    }
    vocabularySize = vocabulary.size();
    return docs;
}

// Dense cosine similarities of the row vectors (node -> (dimension, weight)); -1 where
// two nodes share no dimension, as the maps get them.
std::vector<float> cosines(const std::vector<std::map<uint32_t, float>> &rows, size_t dims) {
    const size_t n = rows.size();
    // For each dimension, the nodes that have it and their weights. Row i then visits only nodes
    // it shares a dimension with, instead of comparing itself with every other row in full.
    std::vector<std::vector<std::pair<uint32_t, float>>> postings(dims);
    std::vector<double> length(n, 0.0);
    for (size_t d = 0; d < n; ++d)
        for (auto [t, c] : rows[d]) {
            postings[t].emplace_back(static_cast<uint32_t>(d), c);
            // Sum of squares; the root is taken once per pair, over the product of both lengths.
            length[d] += static_cast<double>(c) * c;
        }
    // Row-major, n * n floats: 5,000 nodes take 25,000,000 values, or 100 MB. Whatever is not
    // written below keeps -1, which includes the diagonal.
    std::vector<float> values(n * n, -1.0f);
    std::vector<double> dot(n);
    for (size_t i = 0; i < n; ++i) {
        std::fill(dot.begin(), dot.end(), 0.0);
        for (auto [t, c] : rows[i])
            for (auto [j, cj] : postings[t]) dot[j] += static_cast<double>(c) * cj;
        // The weights are positive counts, so a dot product above 0 means a shared dimension, and
        // a row without entries never reaches the division. Rows {0:1, 1:2} and {1:1} have dot
        // product 2 and lengths 5 and 1, giving 2 / sqrt(5), about 0.894. Each pair is computed
        // from both sides, which fills both halves of the matrix.
        for (size_t j = 0; j < n; ++j)
            if (j != i && dot[j] > 0) values[i * n + j] = static_cast<float>(dot[j] / std::sqrt(length[i] * length[j]));
    }
    return values;
}

// Tweet map: the first `tweets` generated tweets over their words.
std::vector<float> cosineNetwork(size_t tweets) {
    size_t dims = 0;
    const auto docs = tweetWords(tweets, dims);
    return cosines(docs, dims);
}

// A dense tweet map: the tweets over only the 6 words (of any length) found in most of
// them, so that most pairs are linked and lengths repeat everywhere (the sort's worst case).
std::vector<float> denseTweetNetwork(size_t tweets) {
    size_t dims = 0;
    auto docs = tweetWords(tweets, dims, 1);
    // Document frequency: a tweet's map holds a word once however often it occurs, so each tweet
    // adds at most 1.
    std::vector<uint32_t> df(dims, 0);
    for (const auto &d : docs)
        for (const auto &e : d) ++df[e.first];
    std::vector<uint32_t> order(dims);
    for (uint32_t t = 0; t < dims; ++t) order[t] = t;
    // The stable sort leaves words of equal frequency in id order, so the choice at the cut-off
    // depends only on the corpus.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return df[x] > df[y]; });
    std::vector<char> keep(dims, 0);
    for (size_t k = 0; k < 6 && k < dims; ++k) keep[order[k]] = 1;
    for (auto &d : docs)
        for (auto it = d.begin(); it != d.end();) it = keep[it->first] ? std::next(it) : d.erase(it);
    return cosines(docs, dims);
}

// Word map: the `words` words found in most of 200,000 generated tweets, over the
// tweets they occur in.
std::vector<float> wordNetwork(size_t words) {
    constexpr size_t kTweets = 200000;
    size_t dims = 0;
    const auto docs = tweetWords(kTweets, dims);
    std::vector<uint32_t> df(dims, 0);
    for (const auto &d : docs)
        for (const auto &e : d) ++df[e.first];
    std::vector<uint32_t> order(dims);
    for (uint32_t t = 0; t < dims; ++t) order[t] = t;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return df[x] > df[y]; });
    // Maps a word id to its node, the word's rank by frequency from 0; -1 marks words outside the
    // map.
    std::vector<int32_t> node(dims, -1);
    for (size_t k = 0; k < words && k < dims; ++k) node[order[k]] = static_cast<int32_t>(k);
    std::vector<std::map<uint32_t, float>> rows(std::min(words, dims));
    // Turns the tweet-to-words table round: each row now belongs to a word and its dimensions are
    // tweet numbers, which is why cosines gets docs.size() as the dimension count.
    for (size_t d = 0; d < docs.size(); ++d)
        for (auto [t, c] : docs[d])
            if (node[t] >= 0) rows[static_cast<size_t>(node[t])][static_cast<uint32_t>(d)] = c;
    return cosines(rows, docs.size());
}

// The benchmark library may call a benchmark function several times while it looks for an
// iteration count, so each size is generated once and kept until the program ends. The references
// stay valid when other sizes are added. There is no lock; the registrations below ask for no
// threads.
const std::vector<float> &network(size_t nodes) {
    static std::map<size_t, std::unique_ptr<std::vector<float>>> cache;
    auto &slot = cache[nodes];
    if (!slot) slot = std::make_unique<std::vector<float>>(cosineNetwork(nodes));
    return *slot;
}

// Cached by size like network, which matters more here because each build goes through 200,000
// tweets.
const std::vector<float> &words(size_t nodes) {
    static std::map<size_t, std::unique_ptr<std::vector<float>>> cache;
    auto &slot = cache[nodes];
    if (!slot) slot = std::make_unique<std::vector<float>>(wordNetwork(nodes));
    return *slot;
}

const std::vector<float> &denseTweets(size_t nodes) {
    static std::map<size_t, std::unique_ptr<std::vector<float>>> cache;
    auto &slot = cache[nodes];
    if (!slot) slot = std::make_unique<std::vector<float>>(denseTweetNetwork(nodes));
    return *slot;
}

// Gives each caller a matrix of its own, so that Sim2Dis can change it in place while the cached
// values stay similarities.
ProximityMatrix similarities(size_t nodes) {
    ProximityMatrix m;
    m.CopyFromDense(network(nodes), static_cast<int32_t>(nodes), 1);
    return m;
}

ProximityMatrix distances(size_t nodes) {
    ProximityMatrix m = similarities(nodes);
    m.Sim2Dis();
    return m;
}

ProximityMatrix wordDistances(size_t nodes) {
    ProximityMatrix m;
    m.CopyFromDense(words(nodes), static_cast<int32_t>(nodes), 2);
    m.Sim2Dis();
    return m;
}

void BM_Sim2Dis(benchmark::State &state) {
    const size_t n = static_cast<size_t>(state.range(0));
    ProximityMatrix m = similarities(n);
    for (auto _ : state) {
        m.Sim2Dis();
        benchmark::ClobberMemory();
    }
}

void BM_Transform2MST(benchmark::State &state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const ProximityMatrix m = distances(n);
    // Counted before the loop, so it adds nothing to the measured time.
    state.counters["links"] = static_cast<double>(m.GetEdgeList(0.0f, 1.0f).size());
    for (auto _ : state) {
        ProximityMatrix tree = m.Transform2MST();
        benchmark::DoNotOptimize(tree);
    }
}

void BM_Matrix2Dot(benchmark::State &state) {
    const size_t n = static_cast<size_t>(state.range(0));
    // The tree is made once and untimed; only the writing of the text is measured.
    ProximityMatrix tree = distances(n).Transform2MST();
    for (auto _ : state) {
        // Set anew in each iteration, so every call starts from 1.
        uint8_t first = 1;
        std::string text = tree.Matrix2Dot(1.0f, first);
        benchmark::DoNotOptimize(text);
    }
}

// The map road of the main window after the similarity matrix: distances, tree, text.
void BM_MSTPlusGraphText(benchmark::State &state) {
    const size_t n = static_cast<size_t>(state.range(0));
    // The conversion to distances happens here, outside the timing, so the loop measures tree and
    // text only; BM_MapRoad also times the copy and the conversion.
    const ProximityMatrix m = distances(n);
    for (auto _ : state) {
        ProximityMatrix tree = m.Transform2MST();
        uint8_t first = 1;
        std::string text = tree.Matrix2Dot(1.0f, first);
        benchmark::DoNotOptimize(text);
    }
}

// The word map: denser, every pair of frequent words shares some tweet.
void BM_WordMapMSTPlusGraphText(benchmark::State &state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const ProximityMatrix m = wordDistances(n);
    state.counters["links"] = static_cast<double>(m.GetEdgeList(0.0f, 1.0f).size());
    for (auto _ : state) {
        ProximityMatrix tree = m.Transform2MST();
        uint8_t first = 1;
        std::string text = tree.Matrix2Dot(1.0f, first);
        benchmark::DoNotOptimize(text);
    }
}

void BM_DenseTweetMapMSTPlusGraphText(benchmark::State &state) {
    const size_t n = static_cast<size_t>(state.range(0));
    ProximityMatrix m;
    m.CopyFromDense(denseTweets(n), static_cast<int32_t>(n), 1);
    m.Sim2Dis();
    state.counters["links"] = static_cast<double>(m.GetEdgeList(0.0f, 1.0f).size());
    for (auto _ : state) {
        ProximityMatrix tree = m.Transform2MST();
        uint8_t first = 1;
        std::string text = tree.Matrix2Dot(1.0f, first);
        benchmark::DoNotOptimize(text);
    }
}

void BM_MapRoad(benchmark::State &state) {
    const size_t n = static_cast<size_t>(state.range(0));
    // Fetched before the loop to keep the corpus and its cosines out of the timing. Each iteration
    // then starts from the similarities with a fresh matrix, as Sim2Dis works in place.
    const std::vector<float> &values = network(n);
    for (auto _ : state) {
        ProximityMatrix m;
        m.CopyFromDense(values, static_cast<int32_t>(n), 1);
        m.Sim2Dis();
        ProximityMatrix tree = m.Transform2MST();
        uint8_t first = 1;
        std::string text = tree.Matrix2Dot(1.0f, first);
        benchmark::DoNotOptimize(text);
    }
}

void BM_Transform2FastPF(benchmark::State &state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const uint8_t r = static_cast<uint8_t>(state.range(1));
    ProximityMatrix m = distances(n);
    for (auto _ : state) {
        ProximityMatrix pf = m.Transform2FastPF(r);
        benchmark::DoNotOptimize(pf);
    }
}

// The tweets as the word index's columns: the first `tweets` generated tweets over the
// words found in at least `minDF` of them (the window's "Min DF" keeps only such words).
SparseMatrixSingle tweetColumns(size_t tweets, uint32_t minDF) {
    size_t dims = 0;
    const auto docs = tweetWords(tweets, dims);
    std::vector<uint32_t> df(dims, 0);
    for (const auto &d : docs)
        for (const auto &e : d) ++df[e.first];
    // Matrix rows count from 1, so 0 is free to mark a dropped word. Frequencies 5, 1, 4 with a
    // minDF of 4 give rows 1, 0, 2 and a row count of 2.
    std::vector<int32_t> row(dims, 0);
    int32_t rows = 0;
    for (size_t t = 0; t < dims; ++t)
        if (df[t] >= minDF) row[t] = ++rows;
    SparseMatrixSingle m;
    m.Reset(rows, static_cast<int32_t>(tweets));
    // Columns are filled in tweet order and, as the maps are sorted by word id, with rising row
    // numbers inside each column. A tweet with no kept word leaves its column empty.
    for (size_t d = 0; d < docs.size(); ++d)
        for (auto [t, c] : docs[d])
            if (row[t] > 0) m.SetValue(row[t], static_cast<int32_t>(d + 1), c);
    return m;
}

// The tweet map's road in link form: the second-order cosine network of an interval's
// tweets, its distances, tree and graph text. Arguments: tweets, Min DF.
void BM_TweetNetworkRoad(benchmark::State &state) {
    const SparseMatrixSingle tweets = tweetColumns(static_cast<size_t>(state.range(0)), static_cast<uint32_t>(state.range(1)));
    // No 64-bit count can exceed these limits, and the loop relies on that: it uses the optional
    // from TweetNetwork without testing it.
    const TweetNetworkLimits none{UINT64_MAX, UINT64_MAX};
    size_t links = 0;
    for (auto _ : state) {
        std::optional<ProximityLinks> network = TweetNetwork(tweets, 1, none);
        // Read before the network is moved into Transform2MST, after which it must not be used
        // again.
        links = network->LinkCount();
        network->Sim2Dis();
        int32_t start = -1;
        ProximityLinks tree = std::move(*network).Transform2MST(start);
        uint8_t first = 1;
        std::string text = tree.Matrix2Dot(1.0f, first);
        benchmark::DoNotOptimize(text);
    }
    // The products of both cosine matrices: for each row of its input, one per pair of
    // columns storing it.
    auto products = [](const SparseMatrixSingle &m) {
        // One element more than there are rows, because row numbers start at 1; element 0 stays 0.
        std::vector<double> perRow(static_cast<size_t>(m.RowCount()) + 1, 0);
        for (int32_t c = 1; c <= m.ColCount(); ++c)
            for (int32_t p = 1; p <= m.Vector(c)->NZElementCount(); ++p) ++perRow[static_cast<size_t>(m.Vector(c)->ElementByListIndex(p))];
        double sum = 0;
        // A row stored in d columns gives d * (d - 1) / 2 pairs, for example 6 for d = 4, and none
        // for d of 0 or 1.
        for (double d : perRow) sum += d * (d > 0 ? d - 1 : 0) / 2;
        return sum;
    };
    // The first cosine matrix is the input of the second. It is built again here, after the
    // timing, just to count its products.
    SparseMatrixSingle first = tweets.GetSimilarityMatrix(tweets, 2);
    first.MakeSymmetric(true);
    state.counters["terms"] = tweets.RowCount();
    state.counters["links"] = static_cast<double>(links);
    state.counters["products"] = products(tweets) + products(first);
}

} // namespace

BENCHMARK(BM_Sim2Dis)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transform2MST)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Matrix2Dot)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MSTPlusGraphText)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordMapMSTPlusGraphText)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseTweetMapMSTPlusGraphText)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapRoad)->Arg(5000)->Unit(benchmark::kMillisecond);
// Min DF mostly rises with the number of tweets; the last pair keeps every word of 4,000 tweets
// for comparison with the 4,000 and 6 case. Each pair runs once.
BENCHMARK(BM_TweetNetworkRoad)->Args({2000, 4})->Args({4000, 6})->Args({6000, 8})->Args({8000, 10})->Args({4000, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Transform2FastPF)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

// The networks are built on first use, so a run filtered to some benchmarks generates only the
// ones those need.
BENCHMARK_MAIN();
