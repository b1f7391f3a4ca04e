// Interval models on the generated million-tweet corpus: the five models that a view build
// makes (words, links, hashtags, mentions, users), the word model's interval similarity and
// sentiment levels, and the homogeneity of every interval, with 24-hour and 1-hour intervals.
#include "BenchCorpus.h"

#include "engine/Dates.h"
#include "engine/DocumentSet.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

using namespace quillmap;

namespace {

// Prepares the tweets once and times the interval models built over them. The preparation loads
// the file, sorts the rows by date, adds elapsed hours, links, hashtags and mentions, and indexes
// five fields. The result is one shared object, from which a helper joins the document set and one
// index into a text stream with a given interval length. If loading or date reading fails, an
// error text is kept instead, and the benchmarks test it before they use the set or the indexes.
constexpr uint8_t kDate = 0, kAuthor = 1, kText = 2, kLink = 12, kPos = 13, kNeg = 14;
// Columns after the layout's sixteen: elapsed hours, hashtags, mentions.
constexpr uint8_t kElapsed = 16, kTags = 17, kMentions = 18;

// "Sun May 01 12:00:00 +0000 2011" read through the engine's date reader.
std::optional<DateTime> twitterDate(std::string_view text) {
    std::array<std::string, 6> part;
    size_t k = 0;
    // Runs of blanks count as one separator, and reading stops after six parts, so further text is
    // ignored.
    for (size_t i = 0; i < text.size() && k < part.size();) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        if (j > i) part[k++] = text.substr(i, j - i);
        i = j;
    }
    if (k < 6) return std::nullopt;
    // The parts are weekday, month, day, time, offset and year. The example becomes "01 May 2011
    // 12:00:00"; weekday and offset are not passed on.
    return ParseDateTime(part[2] + " " + part[1] + " " + part[5] + " " + part[3]);
}

// The tokens of a tweet that start with the marker, each after one blank, marker removed
// and trailing punctuation cut.
std::string marked(const std::string &tweet, char marker) {
    std::string out;
    for (size_t i = 0; i < tweet.size();) {
        size_t j = tweet.find(' ', i);
        if (j == std::string::npos) j = tweet.size();
        // The length test skips a marker standing alone and the empty token between two blanks.
        // For '#', "hi #a: #b" gives " a b": "hi" lacks the marker and "a:" loses its colon.
        if (j > i + 1 && tweet[i] == marker) {
            std::string token = tweet.substr(i + 1, j - i - 1);
            while (!token.empty() && (token.back() == ':' || token.back() == ',')) token.pop_back();
            out += ' ';
            out += token;
        }
        i = j + 1;
    }
    return out;
}

std::string links(const std::string &tweet) {
    std::string out;
    for (size_t at = tweet.find("http://"); at != std::string::npos; at = tweet.find("http://", at + 1)) {
        size_t end = tweet.find(' ', at);
        out += ' ';
        out += tweet.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return out;
}

std::shared_ptr<TermDocumentMatrix> index(const DocumentSet &corpus, uint8_t field, bool urlIndex, bool tokeniseOnly,
                                          const std::string &stopFile, int32_t minDF, bool weighted) {
    // The expressed flags are part of the shared set, so the cast is needed to switch the field on
    // for AssignText and off again before returning.
    DocumentSet &set = const_cast<DocumentSet &>(corpus);
    set.FieldExpressionPattern("");
    set.FieldExpressed(field, true);
    auto tdm = std::make_shared<TermDocumentMatrix>();
    tdm->AssignText(corpus, corpus.DocumentCount(), urlIndex);
    tdm->Preprocess(tokeniseOnly, false, 3, stopFile, false);
    tdm->BuildVocab(0, 999);
    // A weighted index drops terms found in more than half of the tweets, 500000 of a million. For
    // the others the bound is the tweet count, which no term can exceed.
    tdm->BuildTDM(minDF, weighted ? corpus.DocumentCount() / 2 : corpus.DocumentCount());
    if (weighted) tdm->WeightMatrixValues(1);
    set.FieldExpressed(field, false);
    return tdm;
}

// The corpus in time order with its elapsed-hour, link, hashtag and mention fields, and
// its five indexes; made once per run.
struct Corpus {
    std::shared_ptr<DocumentSet> set;
    // In order: words, links, hashtags, mentions, users. The benchmarks pick an index by this
    // position, and 0 is the word index.
    std::array<std::shared_ptr<TermDocumentMatrix>, 5> indexes;
    // Empty after a complete preparation. When it is filled, the constructor has returned early
    // and both the set and the indexes are still null.
    std::string error;

    Corpus() {
        std::string path = bench::CorpusFile(1000000);
        DocumentSet loaded;
        if (!loaded.LoadDocuments(path, LayoutTweets16, "\n", 64, 0, false)) {
            error = "load failed";
            return;
        }
        const int32_t n = loaded.DocumentCount();
        std::vector<long long> seconds(static_cast<size_t>(n));
        long long earliest = 0;
        for (int32_t d = 0; d < n; ++d) {
            std::optional<DateTime> t = twitterDate(loaded.Cell(d, kDate));
            if (!t) {
                error = "unreadable date";
                return;
            }
            seconds[static_cast<size_t>(d)] = t->time_since_epoch().count();
            // The first tweet seeds the minimum; the initial 0 would otherwise beat every date
            // after 1970.
            earliest = d == 0 ? seconds[0] : std::min(earliest, seconds[static_cast<size_t>(d)]);
        }
        std::vector<int32_t> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        // Row numbers are sorted, not rows, and the stable sort keeps tweets of the same second in
        // file order.
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            return seconds[static_cast<size_t>(a)] < seconds[static_cast<size_t>(b)];
        });
        // Counting from the earliest tweet means that no row lies before the base.
        const DateTime base{std::chrono::seconds{earliest}};
        std::vector<std::vector<std::string>> table(static_cast<size_t>(n));
        for (int32_t r = 0; r < n; ++r) {
            const int32_t d = order[static_cast<size_t>(r)];
            std::vector<std::string> &row = table[static_cast<size_t>(r)];
            // Sixteen layout columns plus three derived ones; kMentions, 18, is the last.
            row.resize(19);
            for (uint8_t f = 0; f < 16; ++f) row[f] = loaded.Cell(d, f);
            const DateTime t{std::chrono::seconds{seconds[static_cast<size_t>(d)]}};
            row[kElapsed] = std::to_string(*CountUnitBoundaries(base, t, "h"));
            // Replaces the layout's link cell with the links found in the text. This and the next
            // two lines read row[kText], so they must follow the copying loop.
            row[kLink] = links(row[kText]);
            row[kTags] = marked(row[kText], '#');
            row[kMentions] = marked(row[kText], '@');
        }
        // The table now holds the cells, so the first store is emptied before the second one is
        // filled.
        loaded.Clear();
        set = std::make_shared<DocumentSet>();
        set->SetDocuments(table, LayoutTweets16, n);
        table.clear();
        // clear() destroys the rows but keeps the outer array's capacity; this asks for that to be
        // given back too.
        table.shrink_to_fit();
        // model() reads this field number from the set, so it must be in place before a model is
        // built.
        set->ElapsedTimeField(kElapsed);
        set->URLField(kLink);
        set->ContentField(kText);
        set->AuthorField(kAuthor);

        // The stop-word file shipped in the program folder beside the benchmarks' folder.
        std::error_code ec;
        const std::string stop = (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() /
                                  "bin" / "common_words.txt")
                                     .string();
        indexes[0] = index(*set, kText, false, false, stop, 5, true);
        indexes[1] = index(*set, kLink, true, true, "", 2, false);
        indexes[2] = index(*set, kTags, false, false, stop, 2, false);
        indexes[3] = index(*set, kMentions, false, true, "", 2, false);
        indexes[4] = index(*set, kAuthor, false, true, "", 2, false);
    }
};

Corpus &corpus() {
    // Built on the first call, which the benchmarks make before their loops, so the preparation is
    // not timed.
    static Corpus c;
    return c;
}

// Needs a corpus without an error, since set and indexes are null otherwise. The length is in
// elapsed hours: 24 gives daily intervals, 1 gives hourly ones. Both sources are set before the
// build.
std::unique_ptr<TextStream> model(const Corpus &c, size_t which, int32_t length) {
    auto ts = std::make_unique<TextStream>();
    ts->SetDocumentSet(c.set);
    ts->SetTermDocumentMatrix(c.indexes[which]);
    ts->BuildTermIntervalFrequencyModel(c.set->ElapsedTimeField(), length);
    return ts;
}

// The smallest term count among the intervals with more than 25 terms, 9999 when none.
int32_t truncation(const TextStream &ts) {
    int32_t k = 9999;
    for (int32_t i = 1; i <= ts.IntervalCount(); ++i) {
        const int32_t c = ts.TIFM->Vector(i)->NZElementCount();
        // Term counts of 10, 40 and 31 give 31: the 10 is passed over, as an interval with exactly
        // 25 terms would be.
        if (c > 25 && c < k) k = c;
    }
    return k;
}

void BM_FiveModels(benchmark::State &state) {
    Corpus &c = corpus();
    if (!c.error.empty()) return state.SkipWithError(c.error.c_str());
    const int32_t length = static_cast<int32_t>(state.range(0));
    int32_t intervals = 0;
    for (auto _ : state) {
        for (size_t m = 0; m < 5; ++m) {
            // Each model is released before the next is built, so only one is alive at a time and
            // its teardown is part of the measured time.
            auto ts = model(c, m, length);
            intervals = ts->IntervalCount();
            benchmark::DoNotOptimize(ts->TIFM->ColCount());
        }
    }
    state.counters["intervals"] = intervals;
    state.counters["words"] = c.indexes[0]->TermCount();
    state.counters["rows"] = c.set->DocumentCount();
}

void BM_IntervalSimilarity(benchmark::State &state) {
    Corpus &c = corpus();
    if (!c.error.empty()) return state.SkipWithError(c.error.c_str());
    // The model and the truncation value are made before the loop, so only the similarity step is
    // timed, repeated on the same stream.
    auto ts = model(c, 0, static_cast<int32_t>(state.range(0)));
    const int32_t k = truncation(*ts);
    for (auto _ : state) {
        ts->BuildIntervalSimilarityModel(k);
        benchmark::DoNotOptimize(ts->NM->ColCount());
    }
    state.counters["intervals"] = ts->IntervalCount();
    state.counters["TrunK"] = k;
}

void BM_SentimentLevels(benchmark::State &state) {
    Corpus &c = corpus();
    if (!c.error.empty()) return state.SkipWithError(c.error.c_str());
    auto ts = model(c, 0, static_cast<int32_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ts->BuildSentimentIntervalFrequencyModel(kPos, kNeg));
    state.counters["intervals"] = ts->IntervalCount();
}

void BM_HomogeneityOfEveryInterval(benchmark::State &state) {
    Corpus &c = corpus();
    if (!c.error.empty()) return state.SkipWithError(c.error.c_str());
    auto built = model(c, 0, static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        // Without a fresh copy, later iterations could take their scores from the cache that the
        // first one filled. The copying itself is timed.
        TextStream ts = *built; // shares the matrices, starts with an empty cache
        double sum = 0;
        for (int32_t i = 1; i <= ts.IntervalCount(); ++i) sum += ts.IntervalHomogScore(i);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["intervals"] = built->IntervalCount();
    state.counters["largest"] = built->MaxIntervalDocCount();
}

} // namespace

// The argument is the interval length in hours. The four benchmarks with two lengths make eight
// runs over the same prepared corpus.
BENCHMARK(BM_FiveModels)->Arg(24)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IntervalSimilarity)->Arg(24)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SentimentLevels)->Arg(24)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HomogeneityOfEveryInterval)->Arg(24)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
