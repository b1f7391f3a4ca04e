// The Porter suffix-stripping stemmer for English words (lower-case, byte-exact).
#pragma once

#include <string>
#include <string_view>

namespace quillmap {

// Stateless. Stem is the entry; the other routines are the steps and tests it is
// built from. Only the lower-case letters a, e, i, o, u (and y after a non-vowel)
// count as vowels.
class Porter {
public:
    // A word of at most two characters, leading and trailing blanks ignored, comes back
    // unchanged; any other word goes through steps 1 to 5.
    static std::string Stem(std::string word);

    static void Step1(std::string &word); // 1a plurals, 1b -eed/-ed/-ing, 1c y -> i
    static void Step2(std::string &word); // double suffixes, measure > 0
    static void Step3(std::string &word); // -ic-, -ful, -ness, measure > 0
    static void Step4(std::string &word); // single suffixes removed, measure > 1
    static void Step5(std::string &word); // final e, final ll

    // True when the suffix is strictly shorter than the word and equals its end.
    static bool EndsWith(std::string_view word, std::string_view suffix);
    // True when the consonant-vowel pattern of the stem holds a "v".
    static bool ContainsVowel(std::string_view stem);
    // The last two characters are equal and not a doubled vowel letter; a final "yy"
    // after a third character counts only when that character is a vowel letter.
    static bool EndsWithDoubleConsonant(std::string_view word);
    // At least three characters, the pattern ends in "cvc" and the last character is
    // not w, x or y.
    static bool EndsWithCVC(std::string_view word);
    // The word without its last n characters (empty when n exceeds its length).
    static std::string DropSuffix(std::string_view word, int n);
    static std::string AppendSuffix(std::string_view word, std::string_view suffix);
    // The number of places where a vowel is directly followed by a consonant.
    static int Measure(std::string_view word);
    // One "c" or "v" per character.
    static std::string ConsonantVowelPattern(std::string_view word);
};

} // namespace quillmap
