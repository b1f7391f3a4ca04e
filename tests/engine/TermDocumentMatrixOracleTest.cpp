// The term index's fast text, vocabulary and counting paths against a direct, slow
// transcription of the documented steps, on random corpora with repeated tokens.
#include "engine/Porter.h"
#include "engine/TermDocumentMatrix.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <set>

using namespace quillmap;

namespace {

// ---- The literal steps --------------------------------------------------------------

// Every occurrence, left to right without overlaps, in one pass.
std::string replaceAll(const std::string &s, const std::string &what, const std::string &with) {
    // The search resumes behind the last match, so text put in is not read again. With two blanks
    // replaced by one, three blanks give one blank from the pair plus the odd one left over, which
    // is two; a caller who wants single blanks must repeat the call. The pattern must not be
    // empty, as the search position would then stand still.
    std::string out;
    size_t from = 0;
    for (size_t pos = s.find(what); pos != std::string::npos; pos = s.find(what, from)) {
        out += s.substr(from, pos - from) + with;
        from = pos + what.size();
    }
    return out + s.substr(from);
}

// Cuts code 32 alone, from both ends; tabs and other control codes stay. A text of nothing but
// blanks comes back empty.
std::string trimBlanks(const std::string &s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') + 1 - a);
}

// Split at every single blank; an empty text gives no parts.
std::vector<std::string> splitAtBlanks(const std::string &s) {
    // A run of blanks yields empty parts: "a", two blanks and "b" give "a", "" and "b". Callers
    // therefore have to skip empty tokens themselves.
    std::vector<std::string> parts;
    if (s.empty()) return parts;
    size_t from = 0;
    for (;;) {
        const size_t pos = s.find(' ', from);
        parts.push_back(s.substr(from, pos == std::string::npos ? std::string::npos : pos - from));
        if (pos == std::string::npos) break;
        from = pos + 1;
    }
    return parts;
}

// 'a' (97) to 'z' (122) give 1 to 26, and every other first byte falls into bucket 0. 'A' gives 65
// - 96 = -31 and '{' gives 27, so both land in 0.
int bucketOf(const std::string &term) {
    const int b = static_cast<unsigned char>(term[0]) - 96;
    return (b >= 1 && b <= 26) ? b : 0;
}

// The oracle's whole state, filled by literalAssign, literalPreprocess (optional), literalVocab
// and literalCount in that order. Term numbers are 1-based, as in the index under test, while the
// vectors are 0-based, hence the many "t - 1". Bucket b holds the terms letterStart[b] to
// letterStart[b + 1] - 1; the 28th entry gives the last of the 27 buckets its end.
struct LiteralIndex {
    std::vector<std::string> texts;
    std::vector<std::string> terms;
    std::array<int32_t, 28> letterStart{};
    int32_t dropped = 0;
    std::vector<int32_t> docFreqs, globalFreqs;
    std::vector<std::vector<float>> dense; // [doc][term]
    bool stemmed = false;
};

void literalAssign(LiteralIndex &x, const std::vector<std::string> &raw, bool url) {
    for (const std::string &r : raw) {
        std::string t = trimBlanks(" " + r);
        if (url) t = replaceAll(replaceAll(t, "http://", ""), "https://", "");
        x.texts.push_back(t);
    }
}

// Rewrites each text as its surviving tokens joined by single blanks. The steps run as separate
// passes over the token list, and their order matters: folding decides which tokens the minimum
// length and the stop list can hit, and both see words before stemming.
void literalPreprocess(LiteralIndex &x, bool tokeniseOnly, bool keepAbbrevs, uint8_t minLen,
                       const std::vector<std::string> &stopList, bool porter) {
    // Set in tokenise-only mode too, because the tokens are stemmed there as well;
    // literalTermIndex reads the flag later.
    if (porter) x.stemmed = true;
    for (std::string &text : x.texts) {
        std::vector<std::string> tokens;
        if (!tokeniseOnly) {
            std::string t = text;
            // Codes 0 and 255 lie outside the loop, so they stay inside their tokens like letters.
            // Digits, punctuation, control codes and the bytes 127 to 254 turn into blanks.
            for (int code = 1; code <= 254; ++code) {
                if ((code >= 65 && code <= 90) || (code >= 97 && code <= 122)) continue;
                t = replaceAll(t, std::string(1, static_cast<char>(code)), " ");
            }
            while (t.find("  ") != std::string::npos) t = replaceAll(t, "  ", " ");
            t = trimBlanks(t);
            tokens = splitAtBlanks(t);
            for (std::string &tok : tokens) {
                if (tok.size() <= 1) continue;
                // A second byte up to code 96 marks an abbreviation: "USA" and "iPhone" keep their
                // case, while "Hello" folds because 'e' is 101. The size check before it ensures
                // that there is a second byte.
                if (keepAbbrevs && static_cast<unsigned char>(tok[1]) <= 96) continue;
                for (char &c : tok)
                    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            }
            // Only tokens starting above code 96 are held to the minimum, so a kept "UK" survives
            // a minimum of 3. Tokens are emptied, not erased; the rebuild below drops them.
            for (std::string &tok : tokens)
                if (tok.size() < minLen && static_cast<unsigned char>(tok[0]) > 96) tok.clear();
            for (std::string &tok : tokens)
                if (tok.size() > 15) tok.clear();
            // An exact comparison after folding, so the stop word "bee" also removes "Bee".
            for (std::string &tok : tokens)
                for (const std::string &stop : stopList)
                    if (tok == stop) tok.clear();
        } else {
            tokens = splitAtBlanks(text);
        }
        std::string rebuilt;
        for (std::string tok : tokens) {
            // Drops emptied tokens, the empty parts from runs of blanks, and one-byte tokens,
            // whatever the minimum length is.
            if (tok.size() < 2) continue;
            if (porter) tok = Porter::Stem(tok);
            rebuilt += " " + tok;
        }
        // Every token was added with a blank in front, so the first blank has to go. With no token
        // left the text becomes empty, but it keeps its place among the documents.
        const size_t a = rebuilt.find_first_not_of(' ');
        text = a == std::string::npos ? "" : rebuilt.substr(a);
    }
}

// Gives each of the 27 buckets maxSlot + 1 slots, filled in order of first appearance. Joining the
// buckets then puts terms with other initials before those from a to z.
void literalVocab(LiteralIndex &x, int32_t maxSlot) {
    // A maxSlot of -1 means no slots at all; the clamp below keeps a negative value from becoming
    // a huge vector size.
    const int32_t slots = maxSlot + 1;
    std::vector<std::vector<std::string>> table(27, std::vector<std::string>(static_cast<size_t>(std::max(slots, 0))));
    // A set, so a term that found no slot counts once however often it turns up.
    std::set<std::string> droppedTerms;
    int32_t count = 0;
    for (const std::string &text : x.texts)
        for (const std::string &tok : splitAtBlanks(text)) {
            if (tok.empty()) continue; // an empty token is no term
            auto &bucket = table[static_cast<size_t>(bucketOf(tok))];
            bool placed = false;
            for (std::string &slot : bucket) {
                if (slot == tok) {
                    placed = true;
                    break;
                }
                // Slots fill from the front without gaps, so the first empty one proves that the
                // term is not stored further on.
                if (slot.empty()) {
                    slot = tok;
                    ++count;
                    placed = true;
                    break;
                }
            }
            if (!placed) droppedTerms.insert(tok);
        }
    x.dropped = static_cast<int32_t>(droppedTerms.size());
    // Without any stored term, "foo" stands in. 'f' is letter 6, so bucket 6 must span term 1 to 1
    // and all others must be empty: the starts are 1 up to bucket 6 and 2 after it. The dropped
    // count is already set by then.
    if (count == 0) {
        x.terms = {"foo"};
        for (int b = 0; b < 27; ++b) x.letterStart[static_cast<size_t>(b)] = b <= 6 ? 1 : 2;
        x.letterStart[27] = 2;
        return;
    }
    int32_t next = 1;
    for (int b = 0; b < 27; ++b) {
        // An empty bucket gets the same start as the next one, which makes its range empty.
        x.letterStart[static_cast<size_t>(b)] = next;
        for (const std::string &slot : table[static_cast<size_t>(b)])
            if (!slot.empty()) {
                x.terms.push_back(slot);
                ++next;
            }
    }
    x.letterStart[27] = next;
}

// Counts all terms first and prunes afterwards, so the frequencies of the survivors are those of
// the full corpus.
void literalCount(LiteralIndex &x, int32_t minDF, int32_t maxDF, bool url) {
    const size_t terms = x.terms.size();
    x.docFreqs.assign(terms, 0);
    x.globalFreqs.assign(terms, 0);
    x.dense.assign(x.texts.size(), std::vector<float>(terms, 0.0f));
    for (size_t d = 0; d < x.texts.size(); ++d) {
        // Fresh for each document and one longer than the vocabulary, so that the 1-based term
        // number can index it; entry 0 stays unused.
        std::vector<int32_t> counts(terms + 1, 0);
        for (const std::string &tok : splitAtBlanks(x.texts[d])) {
            if (tok.empty()) continue;
            const int b = bucketOf(tok);
            // Searches just the token's own bucket. A token that got no slot matches nothing and
            // is left out of every count.
            for (int32_t t = x.letterStart[static_cast<size_t>(b)]; t <= x.letterStart[static_cast<size_t>(b) + 1] - 1; ++t)
                if (x.terms[static_cast<size_t>(t - 1)] == tok) {
                    // Must come before the increment below: a count still at 0 marks the term's
                    // first occurrence in this document, so document frequency grows once per
                    // document.
                    if (counts[static_cast<size_t>(t)] == 0) ++x.docFreqs[static_cast<size_t>(t - 1)];
                    ++counts[static_cast<size_t>(t)];
                    ++x.globalFreqs[static_cast<size_t>(t - 1)];
                    break;
                }
        }
        for (size_t t = 1; t <= terms; ++t) x.dense[d][t - 1] = static_cast<float>(counts[t]);
    }
    std::vector<size_t> survivors;
    for (size_t t = 0; t < terms; ++t)
        if (minDF <= x.docFreqs[t] && x.docFreqs[t] <= maxDF) survivors.push_back(t);
    // If no term lies within the bounds, nothing is pruned: terms, counts and texts stay, and no
    // scheme is put in front of the terms.
    if (survivors.empty()) return;
    LiteralIndex pruned;
    for (size_t t : survivors) {
        pruned.terms.push_back((url ? "http://" : "") + x.terms[t]);
        pruned.docFreqs.push_back(x.docFreqs[t]);
        pruned.globalFreqs.push_back(x.globalFreqs[t]);
    }
    for (const auto &column : x.dense) {
        std::vector<float> c;
        for (size_t t : survivors) c.push_back(column[t]);
        pruned.dense.push_back(c);
    }
    x.terms = pruned.terms;
    x.docFreqs = pruned.docFreqs;
    x.globalFreqs = pruned.globalFreqs;
    x.dense = pruned.dense;
    // Pruning also gives up the texts; the test then expects an empty text for every document.
    x.texts.clear();
}

// Word and stem are tried together against each term, so the lowest term number that matches
// either one wins. The result is 1-based, or -1 when nothing matches.
int32_t literalTermIndex(const LiteralIndex &x, const std::string &word) {
    const std::string stem = x.stemmed ? Porter::Stem(word) : word;
    for (size_t t = 0; t < x.terms.size(); ++t)
        if (x.terms[t] == word || (x.stemmed && x.terms[t] == stem)) return static_cast<int32_t>(t + 1);
    return -1;
}

// ---- Random corpora ------------------------------------------------------------------

std::string randomWord(std::mt19937 &rng) {
    // Letters that appear twice are drawn twice as often, which makes shared initials, and so full
    // buckets, more likely.
    static const std::string letters = "aabcdeeiorstyzAEPSZ";
    // Includes 0 and 255, the two non-letter codes that preprocessing leaves in a token. The zero
    // byte is added with a count because it would end a plain C string.
    static const std::string others = std::string("09'./-{[`@#\xE9\xFF\x7F", 14) + std::string(1, '\0');
    // Lengths from 1 to 18 reach both sides of the 15-letter limit and include the one-byte tokens
    // that get dropped.
    std::uniform_int_distribution<int> len(1, 18), pct(0, 99);
    std::string w;
    const int n = len(rng);
    for (int i = 0; i < n; ++i) {
        if (pct(rng) < 8) w += others[static_cast<size_t>(rng() % others.size())];
        else w += letters[static_cast<size_t>(rng() % letters.size())];
    }
    return w;
}

// "is" is there for the minimum length, which can exclude it from the list. "Ase" cannot match a
// preprocessed token: its second letter is lower case, so the same word in a text has already been
// folded to "ase".
const std::vector<std::string> kStopWords = {"the", "and", "bee", "Ase", "sea", "is"};

std::vector<std::string> randomCorpus(std::mt19937 &rng, size_t docs) {
    // A small pool, so that tokens, stems and first appearances repeat; some English
    // words for the stemmer and the stop list.
    std::vector<std::string> pool = {"cats", "cat", "running", "runs", "ponies", "the", "and", "bee",
                                     "Bee", "sea", "is", "ASE", "USA", "Ase", "aa", "zz"};
    std::uniform_int_distribution<int> poolSize(5, 60);
    const int extra = poolSize(rng);
    for (int i = 0; i < extra; ++i) pool.push_back(randomWord(rng));
    static const std::vector<std::string> separators = {" ", " ", " ", "  ", ", ", "!", "\t", " http://", "https://", ":"};
    std::uniform_int_distribution<int> words(0, 14), pct(0, 99);
    std::vector<std::string> corpus;
    for (size_t d = 0; d < docs; ++d) {
        std::string text = pct(rng) < 10 ? " " : "";
        // About one text in twenty is forced to have no words, besides those that draw 0, so empty
        // documents are common.
        const int n = pct(rng) < 5 ? 0 : words(rng);
        for (int w = 0; w < n; ++w) {
            if (w) text += separators[static_cast<size_t>(rng() % separators.size())];
            text += pool[static_cast<size_t>(rng() % pool.size())];
        }
        corpus.push_back(text);
    }
    return corpus;
}

} // namespace

// Runs the same input through the index and the oracle and compares them after every stage, so the
// first failing assertion shows which stage went apart. The stages build on each other's state and
// must keep this order on both sides.
TEST(TermDocumentMatrixOracle, FastPathsMatchTheLiteralSteps) {
    quillmap::testing::TempFolder folder;
    std::string stopFile;
    for (const std::string &w : kStopWords) stopFile += w + "\r\n";
    const std::string stopPath = folder.Write("stop.txt", stopFile);

    // The fixed seed makes a failure repeatable. The draws form one sequence, so adding or moving
    // one changes every later round. The distributions are not fixed by the C++ standard, so
    // another standard library may give other corpora.
    std::mt19937 rng(20110501);
    const std::vector<size_t> sizes = {1, 2, 7, 40, 300, 1000, 3000, 5000};
    for (int round = 0; round < 48; ++round) {
        // 48 rounds over 8 sizes run each size six times, with new settings each time.
        const size_t docs = sizes[static_cast<size_t>(round) % sizes.size()];
        const bool url = rng() % 4 == 0;
        const bool preprocess = rng() % 6 != 0;
        const bool tokeniseOnly = rng() % 3 == 0;
        const bool keepAbbrevs = rng() % 2 == 0;
        const uint8_t minLen = static_cast<uint8_t>(rng() % 6);
        const bool porter = rng() % 2 == 0;
        const bool useStops = rng() % 2 == 0;
        const int32_t maxSlot = std::vector<int32_t>{0, 1, 2, 4, 999}[rng() % 5];
        const std::vector<std::string> raw = randomCorpus(rng, docs);
        const int32_t minDF = static_cast<int32_t>(rng() % 4);
        // Otherwise drawn from 0 to docs + 1, so the upper bound can fall below the lower one; no
        // term qualifies then, and the run without pruning is tested.
        const int32_t maxDF = static_cast<int32_t>(rng() % 3 == 0 ? docs : rng() % (docs + 2));
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(docs) + " documents, url " +
                     std::to_string(url) + ", preprocess " + std::to_string(preprocess) + ", tokenise-only " +
                     std::to_string(tokeniseOnly) + ", abbreviations " + std::to_string(keepAbbrevs) +
                     ", minimum " + std::to_string(minLen) + ", porter " + std::to_string(porter) +
                     ", stop list " + std::to_string(useStops) + ", slots " + std::to_string(maxSlot) + ", DF " +
                     std::to_string(minDF) + ".." + std::to_string(maxDF));

        std::vector<std::vector<std::string>> table;
        for (const std::string &t : raw) table.push_back({t});
        DocumentSet corpus;
        corpus.SetDocuments(table, LayoutPlain, static_cast<int32_t>(docs));
        corpus.FieldExpressed(0, true);

        TermDocumentMatrix index;
        LiteralIndex oracle;
        index.AssignText(corpus, static_cast<int32_t>(docs), url);
        literalAssign(oracle, raw, url);
        if (preprocess) {
            std::vector<std::string> stops;
            // Mirrors the stop file's rule that lines shorter than the minimum are skipped: with a
            // minimum of 3, "is" is not a stop word.
            if (useStops)
                for (const std::string &w : kStopWords)
                    if (w.size() >= minLen) stops.push_back(w);
            index.Preprocess(tokeniseOnly, keepAbbrevs, minLen, useStops ? stopPath : "", porter);
            literalPreprocess(oracle, tokeniseOnly, keepAbbrevs, minLen, tokeniseOnly ? std::vector<std::string>{} : stops,
                              porter);
        }
        // Without preprocessing this compares the texts as assigned, and the vocabulary below is
        // built from them unchanged, one-byte tokens included.
        for (size_t d = 0; d < docs; ++d) ASSERT_EQ(index.Text(static_cast<int32_t>(d + 1)), oracle.texts[d]) << d;

        index.BuildVocab(0, maxSlot);
        literalVocab(oracle, maxSlot);
        ASSERT_EQ(index.TermCount(), static_cast<int32_t>(oracle.terms.size()));
        for (int32_t t = 1; t <= index.TermCount(); ++t)
            ASSERT_EQ(index.Term(t), oracle.terms[static_cast<size_t>(t - 1)]) << t;
        EXPECT_EQ(index.DroppedTermCount(), oracle.dropped);

        index.BuildTDM(minDF, maxDF);
        literalCount(oracle, minDF, maxDF, url);
        ASSERT_EQ(index.TermCount(), static_cast<int32_t>(oracle.terms.size()));
        ASSERT_EQ(index.TDM.RowCount(), index.TermCount());
        ASSERT_EQ(index.TDM.ColCount(), static_cast<int32_t>(docs));
        for (int32_t t = 1; t <= index.TermCount(); ++t) {
            ASSERT_EQ(index.Term(t), oracle.terms[static_cast<size_t>(t - 1)]) << t;
            ASSERT_EQ(index.DocFreq(t), oracle.docFreqs[static_cast<size_t>(t - 1)]) << t;
            ASSERT_EQ(index.GlobalFreq(t), oracle.globalFreqs[static_cast<size_t>(t - 1)]) << t;
        }
        for (int32_t d = 1; d <= static_cast<int32_t>(docs); ++d) {
            const SparseVectorSingle *column = index.TDM.Vector(d);
            ASSERT_EQ(column->DimensionCount(), index.TermCount()) << d;
            // Compares the whole column in dense form, so a count under a wrong term shows up as
            // well as a wrong count.
            ASSERT_EQ(column->GetVectorArr(), oracle.dense[static_cast<size_t>(d - 1)]) << d;
            ASSERT_EQ(index.Text(d), oracle.texts.empty() ? "" : oracle.texts[static_cast<size_t>(d - 1)]) << d;
        }

        // Look-ups: every term, its upper-case form and a few words of the pool.
        std::vector<std::string> probes = {"cats", "running", "ponies", "Bee", "zz", "nothing"};
        for (int32_t t = 1; t <= index.TermCount(); ++t) probes.push_back(index.Term(t));
        for (const std::string &p : probes) ASSERT_EQ(index.TermIndex(p), literalTermIndex(oracle, p)) << p;

        // Weighting: count x ln(N / df), in double, stored single.
        index.WeightMatrixValues(1);
        for (int32_t d = 1; d <= static_cast<int32_t>(docs); ++d)
            for (int32_t t = 1; t <= index.TermCount(); ++t) {
                const float count = oracle.dense[static_cast<size_t>(d - 1)][static_cast<size_t>(t - 1)];
                const int32_t df = oracle.docFreqs[static_cast<size_t>(t - 1)];
                const float expected =
                    df == 0 ? 0.0f
                            : static_cast<float>(static_cast<double>(count) *
                                                 std::log(static_cast<double>(docs) / static_cast<double>(df)));
                ASSERT_EQ(index.TDM.Value(t, d), expected) << t << "," << d;
            }
    }
}
