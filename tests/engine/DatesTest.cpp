#include "engine/Dates.h"

#include <gtest/gtest.h>

using namespace quillmap;

namespace {
DateTime at(const char *text) {
    auto d = ParseDateTime(text);
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(DateTime{});
}
} // namespace

TEST(Dates, ReadsTheAcceptedForms) {
    struct Row { const char *text; const char *general; };
    const Row rows[] = {
        {"01/05/11 10:00:00", "01/05/2011 10:00:00"},
        {"27/08/08 13:08:45", "27/08/2008 13:08:45"},
        {"31/12/29 23:59:59", "31/12/2029 23:59:59"},
        {"01/01/30", "01/01/1930"},
        {"01 Jan 2011 00:00:01", "01/01/2011 00:00:01"},
        {"5/3/2012 7:05", "05/03/2012 07:05:00"},
        {"2011-05-01 10:00:00", "01/05/2011 10:00:00"},
        {"2011-05-01T10:00:00", "01/05/2011 10:00:00"},
        {" 01/05/11 ", "01/05/2011"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(FormatGeneralDate(at(r.text)), r.general);
    }
    for (const char *bad : {"", "abc", "32/01/11", "29/02/11", "01/13/11", "01/05/11 25:00:00", "01/05/11 10:00:00 x",
                            "01 Foo 2011", "1/5", "01//11"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseDateTime(bad).has_value());
    }
}

TEST(Dates, CountsCalendarBoundaries) {
    struct Row { const char *from, *to, *unit; long long expected; };
    const Row rows[] = {
        {"01/05/11 10:59:59", "01/05/11 11:00:00", "h", 1},
        {"01/05/11 10:59:59", "01/05/11 11:59:59", "h", 1},
        {"01/05/11 10:00:00", "01/05/11 10:59:59", "h", 0},
        {"01/05/11 23:59:59", "02/05/11 00:00:00", "d", 1},
        {"01/05/11 00:00:00", "01/05/11 23:59:59", "d", 0},
        {"01/05/11 10:00:59", "01/05/11 10:01:00", "n", 1},
        {"01/05/11 10:00:00", "01/05/11 10:00:30", "s", 30},
        // 30 Apr 2011 was a Saturday, 1 May a Sunday.
        {"30/04/11 23:00:00", "01/05/11 00:00:00", "ww", 1},
        {"01/05/11 00:00:00", "07/05/11 23:59:59", "ww", 0},
        {"01/05/11 00:00:00", "08/05/11 00:00:00", "ww", 1},
        {"02/05/11 10:00:00", "01/05/11 10:00:00", "d", -1},
        {"01 Jan 2011 00:00:01", "01/01/11 00:00:00", "s", -1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.from) + " -> " + r.to + " in " + r.unit);
        EXPECT_EQ(CountUnitBoundaries(at(r.from), at(r.to), r.unit), r.expected);
        ASSERT_TRUE(DateUnitFromCode(r.unit).has_value());
        EXPECT_EQ(CountUnitBoundaries(at(r.from), at(r.to), *DateUnitFromCode(r.unit)), r.expected);
    }
    EXPECT_FALSE(DateUnitFromCode("w").has_value());
    EXPECT_FALSE(DateUnitFromCode("H").has_value());
    EXPECT_FALSE(CountUnitBoundaries(at("01/05/11"), at("02/05/11"), "m").has_value());
    EXPECT_TRUE(IsIntervalUnit("ww"));
    EXPECT_FALSE(IsIntervalUnit("w"));
}

TEST(Dates, AddsUnits) {
    EXPECT_EQ(FormatGeneralDate(*AddUnits(at("01/05/11 10:00:00"), 14, "h")), "02/05/2011");
    EXPECT_EQ(FormatGeneralDate(*AddUnits(at("01/05/11 10:00:00"), 2, "ww")), "15/05/2011 10:00:00");
    EXPECT_EQ(FormatGeneralDate(*AddUnits(at("01/05/11 10:00:00"), -90, "n")), "01/05/2011 08:30:00");
    EXPECT_FALSE(AddUnits(at("01/05/11"), 1, "x").has_value());
}
