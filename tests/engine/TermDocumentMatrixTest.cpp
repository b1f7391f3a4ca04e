// Term index: taking the texts, preprocessing, vocabulary order and caps, counting,
// pruning, weighting and the accessors' guards.
#include "engine/TermDocumentMatrix.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillmap;
using quillmap::testing::TempFolder;

namespace {

// A one-field corpus, that field expressed.
DocumentSet corpusOf(const std::vector<std::string> &texts) {
    // Each text becomes a row with a single cell. Field 0 has to be switched on as expressed,
    // since AssignText takes its text from the expressed fields.
    std::vector<std::vector<std::string>> table;
    for (const std::string &t : texts) table.push_back({t});
    DocumentSet set;
    set.SetDocuments(table, LayoutPlain, static_cast<int32_t>(texts.size()));
    set.FieldExpressed(0, true);
    return set;
}

// Terms come in index order, so comparing the result with a list checks the order as well as the
// content.
std::vector<std::string> termsOf(const TermDocumentMatrix &index) {
    std::vector<std::string> terms;
    for (int32_t t = 1; t <= index.TermCount(); ++t) terms.push_back(index.Term(t));
    return terms;
}

// The text is a std::string, not a C string, because one case has a zero byte in the middle.
struct PreprocessCase {
    const char *name;
    std::string text;
    bool tokeniseOnly;
    bool keepAbbrevs;
    uint8_t minLen;
    bool porter;
    std::string expected;
};

} // namespace

// Runs single texts through Preprocess without a stop list and checks the rebuilt text. The return
// value is expected to be false in every case.
TEST(TermDocumentMatrixText, PreprocessTurnsTextsIntoTerms) {
    // In the first case "2day" loses its digit, "isn't" splits into "isn" and "t", and "t" and
    // "it" are too short. The literal with \xFF is written in two pieces because the hex escape
    // would otherwise take the following "e" as another digit. The texts with a zero byte pass
    // their length, 7 and 5, since a plain literal would end at that byte.
    const std::vector<PreprocessCase> cases = {
        {"digits and the apostrophe split words; short words go", "Hello, WORLD!! 2day isn't it", false, false, 3,
         false, "hello world day isn"},
        {"abbreviations keep their case", "Hello, WORLD!! 2day isn't it", false, true, 3, false, "hello WORLD day isn"},
        {"an upper-case initial is exempt from the minimum", "UK uk", false, true, 3, false, "UK"},
        {"without abbreviations UK folds and is too short", "UK uk USA", false, false, 3, false, "usa"},
        {"second letter upper case keeps the token", "iPhone Hello", false, true, 3, false, "iPhone hello"},
        {"15 letters stay, 16 go", "abcdefghijklmno abcdefghijklmnop ABCDEFGHIJKLMNOP", false, true, 3, false,
         "abcdefghijklmno"},
        {"code 255 is a letter, accented letters split", "\xFF" "es caf\xE9", false, false, 3, false, "\xFF" "es caf"},
        {"UTF-8 bytes split like any other code", "caf\xC3\xA9 na\xC3\xAFve", false, false, 2, false, "caf na ve"},
        {"code 0 is left inside its token", std::string("ab\0cd x", 7), false, false, 3, false,
         std::string("ab\0cd", 5)},
        {"brackets, braces and control codes are blanks", "[one]{two}\tthree\x7Fzz`a^b", false, false, 2, false,
         "one two three zz"},
        {"minimum length 2 keeps two-letter words", "an ox a", false, false, 2, false, "an ox"},
        {"minimum length 5", "tree trees", false, false, 5, false, "trees"},
        {"one-letter tokens go even with minimum 0", "a bb c", false, false, 0, false, "bb"},
        {"tokenise-only splits at blanks only", "ab/c1 a bb", true, false, 3, false, "ab/c1 bb"},
        {"tokenise-only keeps case, length and runs of blanks apart", "Hello  VeryLongTokenOverFifteen x", true, false,
         3, false, "Hello VeryLongTokenOverFifteen"},
        {"stemming", "cats running ponies", false, false, 3, true, "cat run poni"},
        {"stemming after folding", "Caresses", false, false, 3, true, "caress"},
        {"empty text", "", false, false, 3, false, ""},
        {"text of blanks and punctuation", "  ... !!! ", false, false, 3, false, ""},
    };
    for (const PreprocessCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new index for every case, because an index takes its texts only once.
        DocumentSet corpus = corpusOf({c.text});
        TermDocumentMatrix index;
        index.AssignText(corpus, 1);
        EXPECT_FALSE(index.Preprocess(c.tokeniseOnly, c.keepAbbrevs, c.minLen, "", c.porter));
        EXPECT_EQ(index.Text(1), c.expected);
    }
}

// Checks which fields make up a document's text, how the count is capped, and that a second call
// changes nothing.
TEST(TermDocumentMatrixText, AssignTextJoinsTheExpressedFields) {
    // With the middle field off, row 1 is "  first ", a joining blank and "last  ". Only the outer
    // blanks are trimmed, so two remain between the words. Row 2 is all empty yet still counts as
    // a document.
    std::vector<std::vector<std::string>> table = {{"  first ", "middle", "last  "}, {"", "", ""}, {"a", "", "c"}};
    DocumentSet corpus;
    corpus.SetDocuments(table, LayoutLinks, 3);
    for (uint8_t f = 0; f < corpus.FieldCount(); ++f) corpus.FieldExpressed(f, f != 1);
    TermDocumentMatrix index;
    // The count is cut down to the three rows there are, so asking for too many is allowed.
    index.AssignText(corpus, 99); // more than the corpus holds
    ASSERT_EQ(index.DocCount(), 3);
    EXPECT_TRUE(index.TextAssigned());
    EXPECT_EQ(index.Text(1), "first  last");
    EXPECT_EQ(index.Text(2), "");
    EXPECT_EQ(index.Text(3), "a c");
    // Documents are numbered from 1, so 0 and 4 are just outside the range and give an empty text.
    EXPECT_EQ(index.Text(0), "");
    EXPECT_EQ(index.Text(4), "");

    // Texts are taken once per object.
    corpus.FieldExpressed(1, true);
    index.AssignText(corpus, 1);
    EXPECT_EQ(index.DocCount(), 3);
    EXPECT_EQ(index.Text(1), "first  last");

    TermDocumentMatrix none;
    // Taking zero documents does not count as assigning: the index stays without texts.
    none.AssignText(corpus, 0);
    EXPECT_FALSE(none.TextAssigned());
    EXPECT_EQ(none.Text(1), "");
}

TEST(TermDocumentMatrixText, LinkModeStripsTheSchemes) {
    struct Case {
        const char *name;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"http:// goes everywhere", "see http://a.b/c and xhttp://d.e", "see a.b/c and xd.e"},
        {"a link keeps its https://", "https://x.y see https://t.co/z", "https://x.y see https://t.co/z"},
        {"https:// inside a word goes", "see xhttps://x.y http://https://q", "see xx.y https://q"},
        {"case-sensitive", "HTTP://a.b http://c HTTPS://d", "HTTP://a.b c HTTPS://d"},
        {"one pass each: a scheme formed by the removal stays", "hthttp://tp://q", "http://q"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentSet corpus = corpusOf({c.text});
        TermDocumentMatrix index;
        index.AssignText(corpus, 1, true);
        EXPECT_EQ(index.Text(1), c.expected);
    }
}

// Covers line endings, the byte-order mark, the length rule and the word limit of a stop file, by
// looking at which words survive in the text.
TEST(TermDocumentMatrixText, StopListFileForms) {
    TempFolder folder;
    std::string many;
    // Makes 1,001 different words, one more than the list takes in.
    for (int i = 0; i < 1001; ++i) {
        std::string w = "stop";
        // Appends the number in base 26, lowest digit first. The length test lets 0 through once,
        // so the first word is "stopa" and not a bare "stop". Number 999 is 11 + 12 x 26 + 1 x
        // 676, which gives "stoplmb"; number 1,000 gives "stopmmb".
        for (int k = i; k > 0 || w.size() == 4; k /= 26) w += static_cast<char>('a' + k % 26);
        many += w + "\n";
    }
    struct Case {
        const char *name;
        std::string file; // empty name: no file
        std::string text;
        uint8_t minLen;
        bool keepAbbrevs;
        std::string expected;
    };
    // "The" removes nothing because the text's words are folded to "the" first. "the " with its
    // trailing blank cannot equal a token, so only "cat" goes. With a minimum of 3 the line "UK"
    // is skipped, so the abbreviation UK stays in the text. In the last case "stoplmb" is the
    // 1,000th word and is removed, while "stopmmb" is the 1,001st and stays.
    const std::vector<Case> cases = {
        {"LF lines", "the\nand\n", "the cat and dog", 3, false, "cat dog"},
        {"CR LF lines", "the\r\nand\r\n", "the cat and dog", 3, false, "cat dog"},
        {"CR lines", "the\rand", "the cat and dog", 3, false, "cat dog"},
        {"a byte-order mark is not part of the first word", "\xEF\xBB\xBFthe\nand", "the cat and dog", 3, false,
         "cat dog"},
        {"words are compared exactly", "The\n", "the The cat", 3, false, "the the cat"},
        {"lines are not trimmed", "the \ncat\n", "the cat", 3, false, "the"},
        {"lines shorter than the minimum are skipped", "UK\nUSA\n", "UK USA EU", 3, true, "UK EU"},
        {"with minimum 2 the short line counts", "UK\nUSA\n", "UK USA EU", 2, true, "EU"},
        {"an empty file removes nothing", "", "the cat", 3, false, "the cat"},
        {"at most 1,000 words", many, "stopa stoplmb stopmmb", 3, false, "stopmmb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Write("stop.txt", c.file);
        DocumentSet corpus = corpusOf({c.text});
        TermDocumentMatrix index;
        index.AssignText(corpus, 1);
        index.Preprocess(false, c.keepAbbrevs, c.minLen, path, false);
        EXPECT_EQ(index.Text(1), c.expected);
    }
    {
        // The file is not created, and preprocessing must carry on as if there were no stop list.
        SCOPED_TRACE("a missing file removes nothing");
        DocumentSet corpus = corpusOf({"the cat"});
        TermDocumentMatrix index;
        index.AssignText(corpus, 1);
        index.Preprocess(false, false, 3, folder.Path("missing.txt"), false);
        EXPECT_EQ(index.Text(1), "the cat");
    }
}

// A list of hashtags, as the hashtag field holds them, keeps each tag whole: digits, "_"
// and letters of any script stay in the term, long tags stay; case folding, the minimum
// length and the stop list apply as for words.
TEST(TermDocumentMatrixText, WholeTokensKeepEveryTag) {
    TempFolder folder;
    const std::string stop = folder.Write("stop.txt", "the\nand\n");
    struct Case {
        const char *name;
        std::string text;
        std::string expected;
    };
    // "oscars" and "oscars2015" must stay two tokens although one begins the other. Case folds for
    // ASCII letters only, so the two spellings of the accented word remain different. In the
    // stop-list case "AI" folds to "ai" and is too short, like "ok", and "The" folds to "the",
    // which is on the list.
    const std::vector<Case> cases = {
        {"a tag and a longer tag it starts", " oscars oscars2015", "oscars oscars2015"},
        {"case folds; digits and underscores stay", " GOPDebate COVID19 new_york", "gopdebate covid19 new_york"},
        {"letters of other scripts stay, non-ASCII case is kept", " \xC3\xA9xito \xC3\x89xito \xE6\x9D\xB1\xE4\xBA\xAC",
         "\xC3\xA9xito \xC3\x89xito \xE6\x9D\xB1\xE4\xBA\xAC"},
        {"no maximum length", " BlackLivesMatter MakeAmericaGreatAgain", "blacklivesmatter makeamericagreatagain"},
        {"the minimum length and the stop list", " AI ok The yes", "yes"},
        {"empty list", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentSet corpus = corpusOf({c.text});
        TermDocumentMatrix index;
        index.AssignText(corpus, 1);
        // Has to be set before Preprocess, since that is the step that splits and filters the
        // texts.
        index.KeepWholeTokens(true);
        EXPECT_FALSE(index.Preprocess(false, false, 3, stop, false));
        EXPECT_EQ(index.Text(1), c.expected);
    }
}

// Checks the order of terms, the cap per bucket and the number of different terms that found no
// place.
TEST(TermDocumentMatrixVocabulary, OrderBucketsAndCap) {
    struct Case {
        const char *name;
        std::vector<std::string> texts;
        int32_t maxSlot;
        std::vector<std::string> expected;
        int32_t dropped;
    };
    // maxSlot is the highest slot number, so 1 means two slots per bucket: "apple" and "avocado"
    // fit and "apricot" is dropped. With 0 there is one slot, and "avocado", "apricot" and "cow"
    // are dropped. Capitals, digits, "{" and bytes above 127 share the first bucket, which is why
    // "Ant" comes before "ant".
    const std::vector<Case> cases = {
        {"a..z after the other initials, each in order of first appearance",
         {"zoo Zed ant", "9lives zoo apple {brace \xE9t\xE9 bee Ant"}, 999,
         {"Zed", "9lives", "{brace", "\xE9t\xE9", "Ant", "ant", "apple", "bee", "zoo"}, 0},
        {"the per-letter cap keeps the first comers", {"apple avocado", "apricot bee apple"}, 1,
         {"apple", "avocado", "bee"}, 1},
        {"one slot per bucket", {"apple avocado apricot", "bee cat cow"}, 0, {"apple", "bee", "cat"}, 3},
        {"no slots at all gives the stand-in term", {"apple"}, -1, {"foo"}, 1},
        {"only empty texts give the stand-in term", {"", ""}, 999, {"foo"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentSet corpus = corpusOf(c.texts);
        TermDocumentMatrix index;
        index.AssignText(corpus, static_cast<int32_t>(c.texts.size()));
        // Tokenise-only mode keeps capitals, digits and punctuation, without which the bucket for
        // other initials would get no terms.
        index.Preprocess(true);
        index.BuildVocab(0, c.maxSlot);
        EXPECT_EQ(termsOf(index), c.expected);
        EXPECT_EQ(index.DroppedTermCount(), c.dropped);
    }
    {
        SCOPED_TRACE("a gram length other than 0 collects nothing");
        DocumentSet corpus = corpusOf({"apple foo"});
        TermDocumentMatrix index;
        index.AssignText(corpus, 1);
        index.Preprocess();
        index.BuildVocab(1);
        EXPECT_EQ(termsOf(index), std::vector<std::string>{"foo"});
        // The stand-in term is still counted where a text holds it.
        index.BuildTDM(0, 10);
        // "foo" is the only term, so "apple" is not counted anywhere.
        EXPECT_EQ(index.TDM.Value(1, 1), 1.0f);
        EXPECT_EQ(index.DocFreq(1), 1);
    }
    {
        SCOPED_TRACE("building the vocabulary again starts afresh");
        DocumentSet corpus = corpusOf({"apple bee"});
        TermDocumentMatrix index;
        index.AssignText(corpus, 1);
        index.Preprocess();
        index.BuildVocab(0);
        // If the second call added to the first, the terms would be listed twice.
        index.BuildVocab(0);
        EXPECT_EQ(termsOf(index), (std::vector<std::string>{"apple", "bee"}));
    }
}

// Checks counts, both frequencies and the inclusive bounds on document frequency, along with what
// pruning does to the texts.
TEST(TermDocumentMatrixCounting, CountsFrequenciesAndPruning) {
    // Texts used as they are, without preprocessing: a, b and c are one-letter terms.
    struct Case {
        const char *name;
        int32_t minDF, maxDF;
        std::vector<std::string> terms;
        std::vector<std::vector<float>> cells; // [term][doc]
        std::vector<int32_t> docFreqs, globalFreqs;
        bool textsKept;
    };
    // "a" occurs twice in document 1, so its document frequency is 1 and its global frequency 2.
    // "b" occurs once in each of two documents, so both are 2. Bounds of 2 to 2 therefore keep "b"
    // alone. Bounds of 5 to 10 fit no term, and the whole matrix stays, texts included.
    const std::vector<Case> cases = {
        {"everything within bounds", 1, 2, {"a", "b", "c"}, {{2, 0}, {1, 1}, {0, 1}}, {1, 2, 1}, {2, 2, 1}, false},
        {"only b has document frequency 2", 2, 2, {"b"}, {{1, 1}}, {2}, {2}, false},
        {"no term qualifies: nothing is pruned", 5, 10, {"a", "b", "c"}, {{2, 0}, {1, 1}, {0, 1}}, {1, 2, 1},
         {2, 2, 1}, true},
        {"upper bound only", 0, 1, {"a", "c"}, {{2, 0}, {0, 1}}, {1, 1}, {2, 1}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentSet corpus = corpusOf({"a b a", "b c", ""});
        TermDocumentMatrix index;
        index.AssignText(corpus, 3);
        // Preprocess is left out on purpose: it drops one-letter tokens, which would remove every
        // term here.
        index.BuildVocab(0);
        index.BuildTDM(c.minDF, c.maxDF);
        EXPECT_EQ(termsOf(index), c.terms);
        ASSERT_EQ(index.TDM.ColCount(), 3);
        EXPECT_EQ(index.TDM.RowCount(), index.TermCount());
        for (int32_t t = 1; t <= index.TermCount(); ++t) {
            EXPECT_EQ(index.DocFreq(t), c.docFreqs[static_cast<size_t>(t - 1)]) << t;
            EXPECT_EQ(index.GlobalFreq(t), c.globalFreqs[static_cast<size_t>(t - 1)]) << t;
            // Only the first two documents have expected cells; the third is empty, and its column
            // is checked below.
            for (int32_t d = 1; d <= 2; ++d)
                EXPECT_EQ(index.TDM.Value(t, d), c.cells[static_cast<size_t>(t - 1)][static_cast<size_t>(d - 1)])
                    << t << "," << d;
        }
        // Every column spans all terms, the empty document's included, and holds no room
        // beyond its elements (pruned columns included).
        for (int32_t d = 1; d <= 3; ++d) {
            EXPECT_EQ(index.TDM.Vector(d)->DimensionCount(), index.TermCount()) << d;
            EXPECT_EQ(index.TDM.Vector(d)->Capacity(), index.TDM.Vector(d)->NZElementCount()) << d;
        }
        // Pruning empties the texts, so a text that is still there shows that nothing was pruned.
        EXPECT_EQ(index.Text(1), c.textsKept ? "a b a" : "");
        // Term numbers start at 1, so 0, -1 and one past the end are all outside; the accessors
        // answer with 0 or an empty string.
        EXPECT_EQ(index.DocFreq(0), 0);
        EXPECT_EQ(index.DocFreq(index.TermCount() + 1), 0);
        EXPECT_EQ(index.GlobalFreq(-1), 0);
        EXPECT_EQ(index.Term(index.TermCount() + 1), "");
    }
}

TEST(TermDocumentMatrixCounting, LinkTermsGetTheirSchemeBackWhenPruned) {
    struct Case {
        const char *name;
        int32_t minDF;
        std::vector<std::string> terms;
    };
    // Each link keeps its own scheme, so "ab/c" by http and by https are two terms; a link
    // with "https://" is bucketed by what follows the scheme: the first link, "bb.y/z", comes
    // after the two of "a" and before "x".
    const std::vector<Case> cases = {
        {"pruning run", 1, {"http://ab/c", "https://ab/c", "https://bb.y/z", "http://x.y/z"}},
        {"nothing qualifies", 5, {"ab/c", "https://ab/c", "https://bb.y/z", "x.y/z"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentSet corpus = corpusOf({"https://bb.y/z http://ab/c http://x.y/z", "http://ab/c https://ab/c"});
        TermDocumentMatrix index;
        index.AssignText(corpus, 2, true);
        // Tokenise-only, because the full preprocessing would split the links at their dots and
        // slashes.
        index.Preprocess(true, false, 3, "", false);
        index.BuildVocab(0, 999);
        // "ab/c" is in both documents and the other terms are in one, so bounds of 1 to 2 keep all
        // four and bounds of 5 to 2 keep none.
        index.BuildTDM(c.minDF, 2);
        EXPECT_EQ(termsOf(index), c.terms);
        // A look-up needs the term as it is stored now, so after pruning the scheme is part of the
        // word to look for.
        EXPECT_EQ(index.TermIndex(c.terms[0]), 1);
    }
}

// Compares look-ups in a stemmed and a plain index over the same corpus. The stemmed terms are
// "cat", "dog" and "poni", numbered 1 to 3 by their initials; the plain ones are "cats", "dogs"
// and "ponies".
TEST(TermDocumentMatrixLookup, TermIndex) {
    DocumentSet corpus = corpusOf({"cats ponies", "dogs"});
    TermDocumentMatrix stemmed;
    stemmed.AssignText(corpus, 2);
    stemmed.Preprocess(false, false, 3, "", true);
    stemmed.BuildVocab(0);
    stemmed.BuildTDM(1, 2);
    TermDocumentMatrix plain;
    plain.AssignText(corpus, 2);
    plain.Preprocess();
    plain.BuildVocab(0);
    plain.BuildTDM(1, 2);
    struct Case {
        const char *name;
        const TermDocumentMatrix *index;
        std::string word;
        int32_t expected;
    };
    // The stemmed index tries the word as given and also its stem, so "cats" leads to "cat" and
    // "poni" is found directly. The cases point to the two indexes above, which must live as long
    // as this list.
    const std::vector<Case> cases = {
        {"stemmed index finds the stem", &stemmed, "cats", 1},
        {"stemmed index finds the term itself", &stemmed, "poni", 3},
        {"stemmed index, word stemming onto a later term", &stemmed, "dog", 2},
        {"plain index matches exactly", &plain, "cats", 1},
        {"plain index does not stem", &plain, "cat", -1},
        {"case-sensitive", &plain, "Cats", -1},
        {"absent", &plain, "horse", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.index->TermIndex(c.word), c.expected);
    }
}

// Checks the weighting schemes on plain counts first, then how WeightMatrixValues changes what
// TermWeight returns.
TEST(TermDocumentMatrixWeights, WeightMatrixValuesAndTermWeight) {
    // Four documents: "aa" twice in document 1 only; "bb" in every document.
    DocumentSet corpus = corpusOf({"aa aa bb", "bb cc", "bb", "bb cc cc cc cc"});
    // The minimum length of 2 keeps the two-letter words, and bounds of 0 to 4 keep every term in
    // a corpus of four documents.
    auto build = [&](TermDocumentMatrix &index) {
        index.AssignText(corpus, 4);
        index.Preprocess(false, false, 2);
        index.BuildVocab(0);
        index.BuildTDM(0, 4);
    };
    TermDocumentMatrix counted;
    build(counted);
    ASSERT_EQ(termsOf(counted), (std::vector<std::string>{"aa", "bb", "cc"}));
    struct WeightCase {
        const char *name;
        int32_t term, doc, scheme;
        bool normalise;
        double expected;
    };
    // "aa" is in one of four documents, so scheme 1 gives 2 x ln(4 / 1); "bb" is in all four, and
    // ln(1) is 0. "cc" occurs 1 + 4 = 5 times in two documents, so scheme 2 gives 4 x 5 / 2 = 10
    // in document 4. Normalising divides by the largest count in the column: "bb" in document 4
    // gives 1 / 4. Numbers out of range give 0, normalised or not.
    const std::vector<WeightCase> cases = {
        {"scheme 0 is the count", 1, 1, 0, false, 2.0},
        {"scheme 1", 1, 1, 1, false, 2.0 * std::log(4.0)},
        {"scheme 1, term in every document", 2, 3, 1, false, 0.0},
        {"scheme 2: count x total / documents", 3, 4, 2, false, 4.0 * 5.0 / 2.0},
        {"unknown scheme", 1, 1, 7, false, 0.0},
        {"normalised by the column's largest count", 2, 4, 0, true, 0.25},
        {"normalised scheme 2", 3, 2, 2, true, 2.5},
        {"cell not stored", 1, 2, 1, false, 0.0},
        {"term out of range", 9, 1, 2, false, 0.0},
        {"document out of range, normalised", 1, 9, 0, true, 0.0},
    };
    for (const WeightCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(counted.TermWeight(c.term, c.doc, c.scheme, c.normalise), c.expected);
    }

    TermDocumentMatrix weighted;
    build(weighted);
    weighted.WeightMatrixValues(1);
    EXPECT_TRUE(weighted.IsWeighted);
    EXPECT_EQ(weighted.TDM.Value(1, 1), static_cast<float>(2.0 * std::log(4.0)));
    // Repeats the check against a written-out number, so that it does not rest on the same formula
    // alone.
    EXPECT_NEAR(weighted.TDM.Value(1, 1), 2.7726, 1e-4);
    // A term in every document keeps a stored 0.
    EXPECT_EQ(weighted.TDM.Vector(3)->NZElementCount(), 1);
    // Document 3 holds only "bb", whose weight is ln(4 / 4) = 0. The element stays stored, so the
    // count of stored elements is not a count of nonzero weights.
    EXPECT_EQ(weighted.TDM.Value(2, 3), 0.0f);
    // A weighted index gives its weights under every scheme.
    EXPECT_DOUBLE_EQ(weighted.TermWeight(1, 1, 2, false), static_cast<double>(weighted.TDM.Value(1, 1)));

    TermDocumentMatrix scheme0;
    build(scheme0);
    // Scheme 0 leaves the counts as they are but still marks the index as weighted. From then on
    // every scheme returns the stored 4, even scheme 2, which gives 10 on the unweighted index,
    // and the unknown scheme 5.
    scheme0.WeightMatrixValues(0);
    EXPECT_TRUE(scheme0.IsWeighted);
    for (int32_t scheme : {0, 1, 2, 5}) EXPECT_DOUBLE_EQ(scheme0.TermWeight(3, 4, scheme, false), 4.0) << scheme;
}

// Guards against dividing by a document frequency of 0, which would turn weights into infinity or
// NaN.
TEST(TermDocumentMatrixWeights, NoDocumentFrequencyWeighsZero) {
    // "foo" stands in for an empty vocabulary and occurs in no document.
    DocumentSet corpus = corpusOf({"", ""});
    TermDocumentMatrix index;
    index.AssignText(corpus, 2);
    index.Preprocess();
    index.BuildVocab(0);
    // "foo" has a document frequency of 0 and lies outside the bounds of 2 to 2, but as no term
    // qualifies nothing is pruned and it stays.
    index.BuildTDM(2, 2);
    ASSERT_EQ(termsOf(index), std::vector<std::string>{"foo"});
    EXPECT_EQ(index.DocFreq(1), 0);
    // Without this the cell would be 0 anyway, and the checks below would pass even if the
    // frequency were not looked at.
    index.TDM.SetValue(1, 1, 3.0f); // a value without a document frequency
    for (int32_t scheme : {1, 2}) EXPECT_EQ(index.TermWeight(1, 1, scheme, false), 0.0) << scheme;
    index.WeightMatrixValues(1);
    EXPECT_EQ(index.TDM.Value(1, 1), 0.0f);
    EXPECT_FALSE(std::isnan(index.TDM.Value(1, 1)));
}

// TermFreq turns a stored single value into a 16-bit count; the test covers its rounding, its
// range and its guards.
TEST(TermDocumentMatrixWeights, TermFreqRoundsHalvesToEven) {
    DocumentSet corpus = corpusOf({"aa bb", "bb"});
    TermDocumentMatrix index;
    index.AssignText(corpus, 2);
    index.Preprocess(false, false, 2);
    index.BuildVocab(0);
    index.BuildTDM(1, 2);
    struct Case {
        const char *name;
        float value;
        int16_t expected;
    };
    // 2.5 and 3.5 together tell rounding to even from rounding halves up, which would give 3 and
    // 4. 40,000 is above 32,767, the largest 16-bit value, and gives 0 instead of wrapping to a
    // negative count.
    const std::vector<Case> cases = {
        {"2.5 goes down", 2.5f, 2}, {"3.5 goes up", 3.5f, 4},        {"plain count", 7.0f, 7},
        {"just below a half", 0.49f, 0}, {"does not fit 16 bits", 40000.0f, 0}, {"largest that fits", 32767.0f, 32767},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Overwrites the cell of "aa" in document 1, so one index serves all the cases.
        index.TDM.SetValue(1, 1, c.value);
        EXPECT_EQ(index.TermFreq(1, 1), c.expected);
    }
    // Term 0 and document 3 are just outside the ranges, which start at 1 and end at the two
    // documents.
    EXPECT_EQ(index.TermFreq(0, 1), 0);
    EXPECT_EQ(index.TermFreq(1, 3), 0);
}
