#include "engine/Numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

using namespace quillmap;

TEST(Numbers, ValReadsTheLeadingNumericPart) {
    struct Row { const char *name; const char *text; double expected; };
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
    const Row rows[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.49, 0}, {1e10, std::nullopt},
                        {NAN, std::nullopt}, {2147483647.0, 2147483647}, {-2147483648.6, std::nullopt}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(ToInt32(r.in), r.expected);
    }
    EXPECT_EQ(ToByte(255.4), std::optional<uint8_t>(255));
    EXPECT_EQ(ToByte(255.6), std::nullopt);
    EXPECT_EQ(ToInt16(-32768.0), std::optional<int16_t>(-32768));
    EXPECT_EQ(RoundToInt32Clamped(1e12), 2147483647);
}

TEST(Numbers, PatternsRoundHalvesAwayFromZero) {
    struct Row { double value; const char *pattern; const char *expected; };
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

TEST(Numbers, GeneralFormsAreShortest) {
    struct Row { float value; const char *expected; };
    const Row rows[] = {{0.0f, "0"}, {1.5f, "1.5"}, {0.1f, "0.1"}, {100.0f, "100"},
                        {1234567.0f, "1234567"}, {1.5e8f, "1.5E+08"}, {1e-5f, "0.00001"}, {-2.25f, "-2.25"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.expected);
        EXPECT_EQ(FormatGeneral(r.value), r.expected);
    }
    EXPECT_EQ(FormatGeneral(0.1 + 0.2), "0.3");
    EXPECT_EQ(FormatInt(-42), "-42");
}

TEST(Numbers, IndependentOfTheCLocale) {
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "scripts/setup generates this locale";
    EXPECT_EQ(FormatPattern(3.5, "0.00"), "3.50");
    EXPECT_DOUBLE_EQ(Val("3.5"), 3.5);
    EXPECT_EQ(FormatGeneral(0.25f), "0.25");
    std::setlocale(LC_NUMERIC, saved.c_str());
}
