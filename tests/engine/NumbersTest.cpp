/*
 * Checks number parsing, rounding, range-checked conversion and formatting, mostly through tables
 * whose rows pair an input with its expected result. Conversion to integers rounds halves to the
 * even neighbour, while pattern formatting rounds them away from zero, and separate tests hold the
 * two rules apart. The pattern formatter is also compared with a second implementation over random
 * values. The last test changes the numeric locale of the whole process and restores it before it
 * ends.
 */
#include "engine/Numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

using namespace quillmap;

TEST(Numbers, ValReadsTheLeadingNumericPart) {
    struct Row { const char *name; const char *text; double expected; };
    // Reading stops at the first character that cannot continue the number: "2,5" gives 2, and
    // "3e" gives 3 because an exponent letter without digits is left out. Text with no number
    // gives 0, so a result of 0 alone does not tell "abc" from "0".
    const Row rows[] = {
        {"plain", "24", 24},         {"fraction", "0.5", 0.5},        {"leading blanks", "  7x", 7},
        {"sign", "-3.25abc", -3.25}, {"plus", "+4", 4},               {"no number", "abc", 0},
        {"empty", "", 0},            {"comma is no mark", "2,5", 2},  {"point only", ".", 0},
        {"leading point", ".75", 0.75}, {"exponent", "1.5E3", 1500}, {"D exponent", "2D2", 200},
        {"bare exponent", "3e", 3},  {"sign alone", "-", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_DOUBLE_EQ(Val(r.text), r.expected);
    }
    EXPECT_TRUE(StartsWithNumber(" 5"));
    EXPECT_FALSE(StartsWithNumber("x5"));
}

TEST(Numbers, WholeNumbersRoundHalvesToEvenAndAreRangeChecked) {
    struct Row { double in; std::optional<int32_t> expected; };
    // The range test applies to the rounded value, not the input: -2147483648.6 rounds to
    // -2147483649, one below the smallest int32_t, and gives no value. NaN gives none either.
    const Row rows[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.49, 0}, {1e10, std::nullopt},
                        {NAN, std::nullopt}, {2147483647.0, 2147483647}, {-2147483648.6, std::nullopt}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(ToInt32(r.in), r.expected);
    }
    EXPECT_EQ(ToByte(255.4), std::optional<uint8_t>(255));
    EXPECT_EQ(ToByte(255.6), std::nullopt);
    EXPECT_EQ(ToInt16(-32768.0), std::optional<int16_t>(-32768));
    // The clamped form returns the nearest limit where the checked forms return no value.
    EXPECT_EQ(RoundToInt32Clamped(1e12), 2147483647);
}

TEST(Numbers, PatternsRoundHalvesAwayFromZero) {
    struct Row { double value; const char *pattern; const char *expected; };
    // Zeros set a minimum width and never cut digits, so 123456 under "00000" keeps all six. The
    // sign is dropped when only zeros remain after rounding, as with -0.001 under "0.00".
    const Row rows[] = {
        {42, "00000", "00042"},      {123456, "00000", "123456"}, {2.5, "000", "003"},
        {3.14159, "000.00", "003.14"}, {0.125, "0.00", "0.13"},   {-1.5, "000", "-002"},
        {0.0005, "0.000", "0.001"},  {1.0, "0.000", "1.000"},     {0, "###", ""},
        {12, "###", "12"},           {-0.001, "0.00", "0.00"},   {99.995, "000.00", "100.00"},
        {1234.5, "0", "1235"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.pattern);
        EXPECT_EQ(FormatPattern(r.value, r.pattern), r.expected);
    }
}

namespace {

// The pattern formatter as first written, on printf's fixed form in the C locale (these tests
// run in it): the oracle of the formatter, which reads the same digits from to_chars.
std::string literalPattern(double value, std::string_view pattern) {
    // Before the point only '0' counts, as minimum width; after it '0' and '#' both count as
    // decimals. Without a point, substr(0, npos) takes the whole pattern as the integer part.
    const size_t point = pattern.find('.');
    size_t decimals = 0, minInt = 0;
    if (point != std::string_view::npos)
        for (char c : pattern.substr(point + 1))
            if (c == '0' || c == '#') ++decimals;
    for (char c : pattern.substr(0, point))
        if (c == '0') ++minInt;
    const bool negative = std::signbit(value) && value != 0;
    char buf[512];
    // The 25 extra decimals keep printf's own rounding away from the digit that decides: 0.125
    // with two decimals still shows its 5 in third place. The value must be finite, since the code
    // below needs digits; the largest double has 309 integer digits, which fits the buffer.
    std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(decimals) + 25, std::fabs(value));
    std::string digits;
    size_t intLen = 0;
    for (const char *p = buf; *p; ++p) {
        if (*p >= '0' && *p <= '9') digits += *p;
        else intLen = digits.size();
    }
    std::string kept = digits.substr(0, intLen + decimals);
    // Rounds half up on the magnitude by carrying through trailing nines. For 9.5 under "0", kept
    // is "9" and the next digit is 5; the 9 becomes 0, the carry runs off the front, and inserting
    // '1' gives "10" with intLen raised to 2.
    if (digits[intLen + decimals] >= '5') {
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0 && kept[static_cast<size_t>(i)] == '9'; --i) kept[static_cast<size_t>(i)] = '0';
        if (i >= 0) ++kept[static_cast<size_t>(i)];
        else { kept.insert(kept.begin(), '1'); ++intLen; }
    }
    std::string intDigits = kept.substr(0, intLen), fracDigits = kept.substr(intLen);
    // printf writes a 0 before the point for values below 1, so leading zeros are stripped first
    // and only the pattern's minimum width is put back.
    const size_t nonZero = intDigits.find_first_not_of('0');
    intDigits = nonZero == std::string::npos ? "" : intDigits.substr(nonZero);
    if (intDigits.size() < minInt) intDigits.insert(0, minInt - intDigits.size(), '0');
    const bool allZero = intDigits.find_first_not_of('0') == std::string::npos &&
                         fracDigits.find_first_not_of('0') == std::string::npos;
    std::string out = negative && !allZero ? "-" : "";
    out += intDigits;
    if (decimals > 0) out += "." + fracDigits;
    if (out.empty() || out == "-") out += "0";
    if (out[0] == '.') out = "0" + out;
    // A pattern without any '0' shows zero as nothing, and that includes values that round to
    // zero, such as 0.3 under "###".
    if (minInt == 0 && decimals == 0 && allZero) return "";
    return out;
}

} // namespace

// Random values of many sizes, with halves at the patterns' last decimals and whole numbers
// injected, against the literal formatter.
TEST(Numbers, PatternsAgreeWithTheLiteralFormatter) {
    std::mt19937 rng(20110501);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-8, 12), kind(0, 3), whole(-100000, 100000);
    const char *patterns[] = {"00000", "000", "000.00", "00.00", "0.00", "0.000", "0000", "###", "0.00000", "0"};
    for (int k = 0; k < 20000; ++k) {
        double v = unit(rng) * std::pow(10.0, exponent(rng));
        // Each condition draws a new kind, so the three changes are independent and can stack: a
        // whole number may be replaced by a half, which may then be narrowed to float.
        if (kind(rng) == 0) v = whole(rng);
        // 12 gives 0.125, which binary holds exactly; 1 gives 0.015, which it can only
        // approximate, so exact halves and near ones are both tried.
        if (kind(rng) == 1) v = (whole(rng) + 0.5) / 100.0; // a half at the second decimal
        if (kind(rng) == 2) v = static_cast<float>(v);       // the single-precision values of the lists
        for (const char *p : patterns) {
            SCOPED_TRACE(std::string(p) + " " + literalPattern(v, "0.0000000000000000"));
            ASSERT_EQ(FormatPattern(v, p), literalPattern(v, p));
        }
    }
}

TEST(Numbers, GeneralFormsAreShortest) {
    struct Row { float value; const char *expected; };
    const Row rows[] = {{0.0f, "0"}, {1.5f, "1.5"}, {0.1f, "0.1"}, {100.0f, "100"},
                        {1234567.0f, "1234567"}, {1.5e8f, "1.5E+08"}, {1e-5f, "0.00001"}, {-2.25f, "-2.25"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.expected);
        EXPECT_EQ(FormatGeneral(r.value), r.expected);
    }
    // The shortest text that reads back as this double is 0.30000000000000004, so the expected
    // "0.3" requires doubles to be written with fewer digits.
    EXPECT_EQ(FormatGeneral(0.1 + 0.2), "0.3");
    EXPECT_EQ(FormatInt(-42), "-42");
}

TEST(Numbers, IndependentOfTheCLocale) {
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the string behind the returned pointer, so the name is
    // copied before the locale changes.
    std::string saved = old ? old : "C";
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "scripts/setup generates this locale";
    EXPECT_EQ(FormatPattern(3.5, "0.00"), "3.50");
    EXPECT_DOUBLE_EQ(Val("3.5"), 3.5);
    EXPECT_EQ(FormatGeneral(0.25f), "0.25");
    // The checks above use EXPECT, which does not leave the test on failure, so the locale is
    // restored for later tests even when one of them fails.
    std::setlocale(LC_NUMERIC, saved.c_str());
}
