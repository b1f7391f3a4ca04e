/*
 * Checks a Porter stemmer at three levels: whole words through all steps, each numbered step
 * alone, and the helpers that classify letters and edit endings. The word tables share one checker
 * that takes a function from string to string, and steps that edit their argument in place are
 * wrapped to fit it. A word can therefore have different expected results at different levels:
 * "agreed" is "agree" after step 1 but "agre" after the whole run.
 */
#include "engine/Porter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace quillmap;

namespace {

struct Case {
    const char *word;
    const char *expected;
};

// A mismatch does not stop the loop, so one run reports every failing word, each named by its
// trace.
void checkAll(const std::vector<Case> &cases, const std::function<std::string(std::string)> &fn) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(fn(c.word), c.expected);
    }
}

// Adapts an in-place step to the checker. The lambda takes its word by value, so the step edits a
// copy, and it captures the function pointer by value, so it stays usable after this function
// returns.
std::function<std::string(std::string)> step(void (*s)(std::string &)) {
    return [s](std::string w) {
        s(w);
        return w;
    };
}

} // namespace

// Long words show the steps feeding one another: "generalizations" loses its s, then becomes
// "generalize", "general" and finally "gener".
TEST(Porter, StemsTheReferenceWords) {
    checkAll(
        {
            {"caresses", "caress"},   {"ponies", "poni"},        {"ties", "ti"},
            {"cats", "cat"},          {"feed", "feed"},          {"agreed", "agre"},
            {"plastered", "plaster"}, {"bled", "bled"},          {"motoring", "motor"},
            {"sing", "sing"},         {"conflated", "conflat"},  {"troubled", "troubl"},
            {"sized", "size"},        {"hopping", "hop"},        {"tanned", "tan"},
            {"falling", "fall"},      {"hissing", "hiss"},       {"fizzed", "fizz"},
            {"failing", "fail"},      {"filing", "file"},        {"happy", "happi"},
            {"sky", "sky"},           {"relational", "relat"},   {"conditional", "condit"},
            {"rational", "ration"},   {"digitizer", "digit"},    {"conformabli", "conform"},
            {"generalizations", "gener"}, {"oscillators", "oscil"}, {"controll", "control"},
            {"roll", "roll"},
            // A suffix must be strictly shorter than the word.
            {"ies", "ie"}, {"sses", "sse"}, {"eed", "e"},
            // Two characters, blanks ignored, come back unchanged.
            {"is", "is"}, {"as", "as"}, {"by", "by"}, {"  is ", "  is "}, {"   ", "   "}, {"", ""},
            // After "ed" goes, "yy" behind a vowel is a double consonant; 1c makes the other y an i.
            {"sayyed", "sai"},
        },
        Porter::Stem);
}

// Removing "ed" or "ing" can call for a repair. "hopping" leaves "hopp", which drops one p, while
// double l, s and z stay, as in "fall". "filing" leaves "fil", a short consonant-vowel-consonant
// stem that gets an e back; "failing" leaves "fail", whose two vowels rule that out.
TEST(Porter, Step1PluralsEdIngAndY) {
    checkAll(
        {
            {"caresses", "caress"}, {"ponies", "poni"}, {"caress", "caress"}, {"cats", "cat"},
            {"feed", "feed"},       {"agreed", "agree"}, {"bled", "bled"},    {"motoring", "motor"},
            {"conflated", "conflate"}, {"troubled", "trouble"}, {"sized", "size"},
            {"hopping", "hop"},     {"falling", "fall"}, {"hissing", "hiss"}, {"fizzed", "fizz"},
            {"filing", "file"},     {"failing", "fail"}, {"happy", "happi"},  {"sky", "sky"},
        },
        step(Porter::Step1));
}

// The part before the suffix must have a measure above 0: "relational" has "rel" and becomes
// "relate", but "rational" has only "r" before "ational" and stays. Inputs such as "valenci" end
// in i because step 1 has already turned a final y into i.
TEST(Porter, Step2DoubleSuffixes) {
    checkAll(
        {
            {"relational", "relate"},  {"conditional", "condition"}, {"rational", "rational"},
            {"valenci", "valence"},    {"hesitanci", "hesitance"},   {"digitizer", "digitize"},
            {"conformabli", "conformable"}, {"radicalli", "radical"}, {"differentli", "different"},
            {"vileli", "vile"},        {"analogousli", "analogous"}, {"vietnamization", "vietnamize"},
            {"predication", "predicate"}, {"operator", "operate"},  {"feudalism", "feudal"},
            {"decisiveness", "decisive"}, {"hopefulness", "hopeful"}, {"callousness", "callous"},
            {"formaliti", "formal"},   {"sensitiviti", "sensitive"}, {"sensibiliti", "sensible"},
            {"apologi", "apolog"},
        },
        step(Porter::Step2));
}

TEST(Porter, Step3) {
    checkAll(
        {
            {"triplicate", "triplic"}, {"formative", "form"},     {"formalize", "formal"},
            {"electriciti", "electric"}, {"electrical", "electric"}, {"hopeful", "hope"},
            {"goodness", "good"},
        },
        step(Porter::Step3));
}

// The measure is taken on what remains: "revival" leaves "reviv" with measure 2 and is cut, while
// "plaster" would leave "plast" with measure 1 and stays. "replacement" loses "ement" as a whole,
// not just "ment" or "ent".
TEST(Porter, Step4RemovesSuffixesAfterMeasureTwo) {
    checkAll(
        {
            {"revival", "reviv"},     {"allowance", "allow"},   {"inference", "infer"},
            {"airliner", "airlin"},   {"gyroscopic", "gyroscop"}, {"adjustable", "adjust"},
            {"defensible", "defens"}, {"irritant", "irrit"},    {"replacement", "replac"},
            {"adjustment", "adjust"}, {"dependent", "depend"},  {"adoption", "adopt"},
            {"homologou", "homolog"}, {"communism", "commun"},  {"activate", "activ"},
            {"angulariti", "angular"}, {"homologous", "homolog"}, {"effective", "effect"},
            {"bowdlerize", "bowdler"},
            // "ion" needs s or t before it; the first matching row decides alone.
            {"opinion", "opinion"}, {"plaster", "plaster"},
        },
        step(Porter::Step4));
}

// A final e goes at measure 2 or more, as in "probate". At measure 1 it stays if the rest ends
// consonant-vowel-consonant, so "rate" keeps it and "cease" does not. The double l is shortened
// only above measure 1: "controll" has 2, "roll" has 1.
TEST(Porter, Step5FinalEAndDoubleL) {
    checkAll({{"probate", "probat"}, {"rate", "rate"}, {"cease", "ceas"}, {"controll", "control"}, {"roll", "roll"}},
             step(Porter::Step5));
}

TEST(Porter, PatternAndMeasure) {
    struct Row {
        const char *word;
        int measure;
        const char *pattern;
    };
    // The measure counts the places where a run of vowels is followed by a run of consonants:
    // "ccvvccvc" has two, and "ccvv" has none because nothing follows its vowels. A y is a vowel
    // after a consonant and a consonant at the start or after a vowel, so "syzygy" alternates
    // throughout.
    const Row rows[] = {
        {"tree", 0, "ccvv"},      {"by", 0, "cv"},          {"sky", 0, "ccv"},
        {"trouble", 1, "ccvvccv"}, {"oats", 1, "vvcc"},     {"ivy", 1, "vcv"},
        {"troubles", 2, "ccvvccvc"}, {"private", 2, "ccvcvcv"}, {"orrery", 2, "vccvcv"},
        {"toy", 1, "cvc"},        {"yes", 1, "cvc"},        {"syzygy", 2, "cvcvcv"},
        {"", 0, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.word);
        EXPECT_EQ(Porter::Measure(r.word), r.measure);
        EXPECT_EQ(Porter::ConsonantVowelPattern(r.word), r.pattern);
    }
    EXPECT_TRUE(Porter::ContainsVowel("sky"));
    EXPECT_FALSE(Porter::ContainsVowel("sk"));
    // A lone y stands at the start and so counts as a consonant, unlike the y in "sky".
    EXPECT_FALSE(Porter::ContainsVowel("y"));
}

TEST(Porter, EndingTests) {
    struct Row {
        const char *word;
        bool doubleConsonant;
        bool cvc;
    };
    // For a final "yy" the first y decides: it is a consonant in "sayy" and "yy", but a vowel
    // after the r in "tryy". The consonant-vowel-consonant test also refuses a last letter of w, x
    // or y, which is why "how", "box" and "toy" fail although their letters fit the shape.
    const Row rows[] = {
        {"fall", true, false}, {"fizz", true, false}, {"feed", false, false}, {"sayy", true, false},
        {"tryy", false, false}, {"yy", true, false},  {"a", false, false},    {"hop", false, true},
        {"how", false, false}, {"box", false, false}, {"toy", false, false},  {"ho", false, false},
        {"hope", false, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.word);
        EXPECT_EQ(Porter::EndsWithDoubleConsonant(r.word), r.doubleConsonant);
        EXPECT_EQ(Porter::EndsWithCVC(r.word), r.cvc);
    }
    EXPECT_TRUE(Porter::EndsWith("cats", "s"));
    EXPECT_FALSE(Porter::EndsWith("s", "s"));
    EXPECT_FALSE(Porter::EndsWith("cats", "dogs"));
    EXPECT_EQ(Porter::DropSuffix("cats", 1), "cat");
    // Dropping more characters than the word has gives an empty string.
    EXPECT_EQ(Porter::DropSuffix("cats", 9), "");
    EXPECT_EQ(Porter::AppendSuffix("hop", "e"), "hope");
}
