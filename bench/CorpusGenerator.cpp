/*
 * Builds synthetic tweet rows in memory from a seed and a shape, and can write them to a file. One
 * random engine feeds every choice in program order, so adding, dropping or moving a single draw
 * changes the text after it. The Zipf samplers draw numbers that makeWord turns into syllables, so
 * an author, a mention and a retweet with the same number carry the same name. Rows are appended
 * to one string, which is complete before WriteTweetCorpus opens its file.
 */
#include "CorpusGenerator.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace quillmap::bench {

namespace {

// Zipf-like sampler over ranks 0..n-1 with exponent 1, by inverse transform on the
// cumulative weights.
class Zipf {
public:
    // A larger s gives the first ranks more weight. With n = 3 and s = 1 the running sums 1, 1.5
    // and 1.833 are divided by the last, giving 0.545, 0.818 and 1.
    Zipf(size_t n, double s = 1.0) : cumulative_(n) {
        double sum = 0;
        for (size_t i = 0; i < n; ++i) {
            sum += 1.0 / std::pow(static_cast<double>(i + 1), s);
            cumulative_[i] = sum;
        }
        for (double &c : cumulative_) c /= sum;
    }
    size_t operator()(std::mt19937 &rng) const {
        double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        // The first entry not below u is the rank: with those three entries, u = 0.6 passes 0.545
        // and gives rank 1. The minimum below keeps the result inside the table.
        auto it = std::lower_bound(cumulative_.begin(), cumulative_.end(), u);
        return std::min(static_cast<size_t>(it - cumulative_.begin()), cumulative_.size() - 1);
    }

private:
    std::vector<double> cumulative_;
};

const std::array<const char *, 40> kCommon = {
    "the", "to", "a", "of", "and", "in", "is", "for", "on", "you", "it", "at", "this", "with",
    "be", "are", "that", "we", "not", "have", "my", "so", "just", "all", "out", "now", "your",
    "what", "from", "will", "our", "me", "they", "was", "by", "about", "more", "can", "no", "up"};

const char *kSyllables[] = {"ka", "ro", "mi", "tel", "san", "vor", "lin", "qu", "es", "dra",
                            "po", "ne", "shi", "ber", "ta", "gon", "ul", "fi", "mar", "zen",
                            "ing", "ed", "ly", "tion", "er", "al", "ous", "ment"};

std::string makeWord(uint64_t k) {
    // A pronounceable lower-case word, unique per k.
    std::string w;
    // Writes k + 7 in base 28, a syllable per digit, lowest digit first: k = 0 gives 7, "qu"; k =
    // 21 gives 28, digits 0 and 1, "karo".
    uint64_t x = k + 7;
    const size_t n = sizeof kSyllables / sizeof kSyllables[0];
    do {
        w += kSyllables[x % n];
        x /= n;
    } while (x > 0);
    return w;
}

const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

void appendTwitterDate(std::string &out, std::chrono::sys_seconds t) {
    using namespace std::chrono;
    auto day = floor<days>(t);
    year_month_day ymd{day};
    weekday wd{day};
    hh_mm_ss hms{t - day};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %s %02u %02d:%02d:%02d +0000 %04d", kDays[wd.c_encoding()],
                  kMonths[static_cast<unsigned>(ymd.month()) - 1], static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()), static_cast<int>(ymd.year()));
    out += buf;
}

} // namespace

std::string GenerateTweetCorpus(const CorpusShape &shape) {
    using namespace std::chrono;
    std::mt19937 rng(shape.seed);
    Zipf words(shape.vocabulary, 1.05);
    Zipf users(shape.users, 0.9);
    Zipf tags(shape.hashtags, 1.0);
    std::uniform_int_distribution<int> tweetLen(5, 16);
    std::uniform_int_distribution<int> percent(0, 99);
    const sys_seconds start = sys_days{year{2011} / May / 1};
    // days must be at least 1, or the range of offset below would be empty.
    const long long span = static_cast<long long>(shape.days) * 86400;
    std::uniform_int_distribution<long long> offset(0, span - 1);

    std::string out;
    out.reserve(shape.tweets * 160);
    for (size_t i = 0; i < shape.tweets; ++i) {
        // Activity rises and falls over the days, so intervals differ in size.
        long long t = offset(rng);
        // About 30% of the rows are squeezed into a seventh of the span, starting a third of the
        // way in. With 30 days that is a burst from day 10 to about day 14.3, still inside the
        // span.
        if (percent(rng) < 30) t = (t / 7) + span / 3;
        appendTwitterDate(out, start + seconds{t});
        out += '\t';
        size_t user = users(rng);
        std::string userName = "user_" + makeWord(user);
        out += userName;
        out += '\t';

        int n = tweetLen(rng);
        if (percent(rng) < 15) out += "RT @" + ("user_" + makeWord(users(rng))) + ": ";
        for (int w = 0; w < n; ++w) {
            if (w) out += ' ';
            int p = percent(rng);
            // Of 100 draws, 35 give a common word, 3 a hashtag, 2 a mention and 60 a vocabulary
            // word. Since 100 is no multiple of 40, the first twenty common words come up three
            // times in 100 and the others twice.
            if (p < 35) out += kCommon[static_cast<size_t>(percent(rng)) % kCommon.size()];
            else if (p < 38) out += "#" + makeWord(tags(rng) * 31 + 3);
            else if (p < 40) out += "@user_" + makeWord(users(rng));
            else {
                std::string word = makeWord(words(rng));
                if (percent(rng) < 8) word[0] = static_cast<char>(word[0] - 'a' + 'A');
                out += word;
            }
        }
        if (percent(rng) < 25) {
            out += " http://t.co/";
            // The offset keeps link numbers clear of word numbers as long as the vocabulary has at
            // most 100000 words.
            out += makeWord(words(rng) + 100000);
        }
        out += '\t';
        out += std::to_string(100000000000ULL + i); // tweet id
        out += '\t';
        out += "Real " + makeWord(user);
        out += '\t';
        out += std::to_string(percent(rng) * 37);   // followers
        out += '\t';
        out += std::to_string(percent(rng) * 11);   // following
        out += '\t';
        out += std::to_string(percent(rng) / 10);   // public lists
        out += '\t';
        // Derived from the user number, so it is the same in all rows of one user, unlike the
        // counts drawn afresh around it.
        out += (user % 3 == 0) ? "London" : (user % 3 == 1 ? "Eastern Time (US & Canada)" : "");
        out += '\t';
        out += '\t'; // geo coordinates, empty
        out += std::to_string(percent(rng) * 101);  // user tweets
        out += '\t';
        out += std::to_string(percent(rng) < 10 ? percent(rng) : 0); // retweeted
        out += '\t';
        out += '\t'; // link URL, filled by link derivation
        // Both strengths run evenly from 1 to 5, and the negative one is written with a minus
        // sign: 4 and 2 give the columns 4, -2 and 2.
        int pos = 1 + percent(rng) % 5;
        int neg = 1 + percent(rng) % 5;
        out += std::to_string(pos);
        out += '\t';
        out += "-" + std::to_string(neg);
        out += '\t';
        out += std::to_string(pos - neg);
        out += '\n';
    }
    return out;
}

bool WriteTweetCorpus(const std::string &path, const CorpusShape &shape) {
    std::string text = GenerateTweetCorpus(shape);
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closing flushes buffered bytes and can fail too, so its result counts. It stands before ok
    // so that the file is closed even after a short write.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

} // namespace quillmap::bench
