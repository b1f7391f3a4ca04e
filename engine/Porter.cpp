/*
 * Reduces an English word to its stem by cutting or replacing suffixes in place. Five steps run in
 * a fixed order, each working on what the one before left, so a plural or -ing ending is gone
 * before the longer derived endings are looked up. Ordered suffix tables drive most steps, and the
 * measure of the stem left of the suffix decides whether a match is applied. No state is kept
 * between calls.
 */
#include "engine/Porter.h"

#include <array>

namespace quillmap {

namespace {

bool isVowelLetter(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// True when character i of the word is a consonant in the pattern.
bool isConsonantAt(std::string_view w, size_t i) {
    const char c = w[i];
    if (isVowelLetter(c)) return false;
    // Only the letter before matters, so y is a consonant in "toy" (cvc) and a vowel in "sky"
    // (ccv).
    if (c == 'y') return i == 0 || isVowelLetter(w[i - 1]);
    return true;
}

struct Rule {
    std::string_view suffix;
    std::string_view replacement;
};

// The row "ss" to "ss" changes nothing but stops the search, so "caress" does not lose an s to the
// last row.
constexpr std::array<Rule, 4> kStep1a{{{"sses", "ss"}, {"ies", "i"}, {"ss", "ss"}, {"s", ""}}};

// Order matters: a longer suffix must stand before one it ends with. With "ation" ahead of
// "ization", the latter would turn into "izate" instead of "ize".
constexpr std::array<Rule, 21> kStep2{{
    {"ational", "ate"}, {"tional", "tion"}, {"enci", "ence"},  {"anci", "ance"},   {"izer", "ize"},
    {"bli", "ble"},     {"alli", "al"},     {"entli", "ent"},  {"eli", "e"},       {"ousli", "ous"},
    {"ization", "ize"}, {"ation", "ate"},   {"ator", "ate"},   {"alism", "al"},    {"iveness", "ive"},
    {"fulness", "ful"}, {"ousness", "ous"}, {"aliti", "al"},   {"iviti", "ive"},   {"biliti", "ble"},
    {"logi", "log"},
}};

constexpr std::array<Rule, 7> kStep3{{
    {"icate", "ic"}, {"ative", ""}, {"alize", "al"}, {"iciti", "ic"}, {"ical", "ic"}, {"ful", ""}, {"ness", ""},
}};

constexpr std::array<std::string_view, 19> kStep4{
    "al", "ance", "ence", "er", "ic", "able", "ible", "ant", "ement", "ment",
    "ent", "ion", "ou", "ism", "ate", "iti", "ous", "ive", "ize",
};

// The first row whose suffix the word ends with decides: its replacement is made when
// the stem before the suffix has a measure above minMeasure.
template <size_t N> void applyTable(std::string &word, const std::array<Rule, N> &table, int minMeasure) {
    for (const Rule &rule : table) {
        if (!Porter::EndsWith(word, rule.suffix)) continue;
        const std::string_view stem(word.data(), word.size() - rule.suffix.size());
        if (Porter::Measure(stem) > minMeasure) {
            word.resize(stem.size());
            word.append(rule.replacement);
        }
        return;
    }
}

} // namespace

std::string Porter::Stem(std::string word) {
    // Blanks are left out of the length test only; the steps receive the word with them. An
    // all-blank word counts as length 0 and comes back as it is.
    size_t first = word.find_first_not_of(' ');
    size_t trimmed = 0;
    if (first != std::string::npos) trimmed = word.find_last_not_of(' ') - first + 1;
    if (trimmed <= 2) return word;
    Step1(word);
    Step2(word);
    Step3(word);
    Step4(word);
    Step5(word);
    return word;
}

void Porter::Step1(std::string &word) {
    // A measure is at least 0, so the limit -1 applies the matching row unconditionally.
    applyTable(word, kStep1a, -1);

    // Step 1b.
    if (EndsWith(word, "eed")) {
        // "agreed" becomes "agree", while "feed" (stem "f", measure 0) stays and is kept from the
        // "ed" test below.
        if (Measure(std::string_view(word).substr(0, word.size() - 3)) > 0) word.pop_back();
    } else {
        std::string_view ending;
        if (EndsWith(word, "ed")) ending = "ed";
        else if (EndsWith(word, "ing")) ending = "ing";
        if (!ending.empty() && ContainsVowel(std::string_view(word).substr(0, word.size() - ending.size()))) {
            word.erase(word.size() - ending.size());
            if (EndsWith(word, "at") || EndsWith(word, "bl") || EndsWith(word, "iz")) {
                // Restores a lost e: "conflated" is cut to "conflat", then becomes "conflate".
                word.push_back('e');
            } else if (EndsWithDoubleConsonant(word)) {
                const char last = word.back();
                // "hopping" gives "hopp", then "hop", but "falling" keeps "fall".
                if (last != 'l' && last != 's' && last != 'z') word.pop_back();
            } else if (Measure(word) == 1 && EndsWithCVC(word)) {
                word.push_back('e');
            }
        }
    }

    // Step 1c.
    if (EndsWith(word, "y") && ContainsVowel(std::string_view(word).substr(0, word.size() - 1))) word.back() = 'i';
}

void Porter::Step2(std::string &word) { applyTable(word, kStep2, 0); }

void Porter::Step3(std::string &word) { applyTable(word, kStep3, 0); }

void Porter::Step4(std::string &word) {
    for (std::string_view suffix : kStep4) {
        if (!EndsWith(word, suffix)) continue;
        const std::string_view stem(word.data(), word.size() - suffix.size());
        bool ok = Measure(stem) > 1;
        // The measure test comes first and guarantees a non-empty stem for back().
        if (ok && suffix == "ion") ok = stem.back() == 's' || stem.back() == 't';
        if (ok) word.resize(stem.size());
        // Stops even when nothing was cut: "element" matches "ement" with stem "el" (measure 1)
        // and stays, though "ent" would leave "elem" with measure 2.
        return;
    }
}

void Porter::Step5(std::string &word) {
    if (EndsWith(word, "e")) {
        const std::string_view stem(word.data(), word.size() - 1);
        const int m = Measure(stem);
        // "rate" keeps its e because "rat" has measure 1 and ends in cvc; "cease" becomes "ceas".
        if (m >= 2 || (m == 1 && !EndsWithCVC(stem))) word.pop_back();
    }
    // The measure is taken afresh, since the e may be gone, and includes the final l: "controll"
    // (2) is shortened, "roll" (1) is not.
    if (Measure(word) > 1 && EndsWithDoubleConsonant(word) && EndsWith(word, "l")) word.pop_back();
}

bool Porter::EndsWith(std::string_view word, std::string_view suffix) {
    // The size test also keeps the subtraction from wrapping, and leaves callers a stem of at
    // least one character.
    return suffix.size() < word.size() && word.substr(word.size() - suffix.size()) == suffix;
}

bool Porter::ContainsVowel(std::string_view stem) {
    for (size_t i = 0; i < stem.size(); ++i)
        if (!isConsonantAt(stem, i)) return true;
    return false;
}

bool Porter::EndsWithDoubleConsonant(std::string_view word) {
    const size_t n = word.size();
    if (n < 2) return false;
    const char a = word[n - 2];
    if (a != word[n - 1] || isVowelLetter(a)) return false;
    if (a == 'y' && n >= 3) return isVowelLetter(word[n - 3]);
    return true;
}

bool Porter::EndsWithCVC(std::string_view word) {
    const size_t n = word.size();
    if (n < 3) return false;
    const char last = word[n - 1];
    // Keeps "fixing" at "fix", with no e added.
    if (last == 'w' || last == 'x' || last == 'y') return false;
    return isConsonantAt(word, n - 3) && !isConsonantAt(word, n - 2) && isConsonantAt(word, n - 1);
}

std::string Porter::DropSuffix(std::string_view word, int n) {
    // Must precede the cast, which would turn a negative n into a huge length.
    if (n <= 0) return std::string(word);
    if (static_cast<size_t>(n) >= word.size()) return std::string();
    return std::string(word.substr(0, word.size() - static_cast<size_t>(n)));
}

std::string Porter::AppendSuffix(std::string_view word, std::string_view suffix) {
    std::string out(word);
    out.append(suffix);
    return out;
}

int Porter::Measure(std::string_view word) {
    int m = 0;
    // "trouble" has one such place (ub), "oaten" two (at, en).
    for (size_t i = 1; i < word.size(); ++i)
        if (!isConsonantAt(word, i - 1) && isConsonantAt(word, i)) ++m;
    return m;
}

std::string Porter::ConsonantVowelPattern(std::string_view word) {
    std::string pattern(word.size(), 'c');
    for (size_t i = 0; i < word.size(); ++i)
        if (!isConsonantAt(word, i)) pattern[i] = 'v';
    return pattern;
}

} // namespace quillmap
