#include "engine/Dates.h"

#include <gtest/gtest.h>

using namespace quillmap;
using namespace std::chrono;

namespace {

sys_seconds at(int y, unsigned m, unsigned d, int h = 0, int mi = 0, int s = 0) {
    return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

} // namespace

TEST(Dates, ReadsTheDateForms) {
    struct Row {
        const char *name;
        const char *text;
        std::optional<sys_seconds> expected;
    };
    const Row rows[] = {
        {"converted tweet date", "01/05/11 10:00:00", at(2011, 5, 1, 10)},
        {"default start", "01 Jan 2011 00:00:01", at(2011, 1, 1, 0, 0, 1)},
        {"two-digit year 29 is 2029", "01/05/29 10:00:00", at(2029, 5, 1, 10)},
        {"two-digit year 30 is 1930", "01/05/30 10:00:00", at(1930, 5, 1, 10)},
        {"four-digit year, no seconds", "1/5/2011 9:05", at(2011, 5, 1, 9, 5)},
        {"date alone is midnight", "27/08/2008", at(2008, 8, 27)},
        {"month name with dashes", "27-Aug-08 13:08:45", at(2008, 8, 27, 13, 8, 45)},
        {"full month name, any case", "27 AUGUST 2008", at(2008, 8, 27)},
        {"year first", "2011-05-01T10:00:00Z", at(2011, 5, 1, 10)},
        {"afternoon", "01/05/11 1:30:00 PM", at(2011, 5, 1, 13, 30)},
        {"twelve in the morning", "01/05/11 12:00:00 am", at(2011, 5, 1, 0)},
        {"blanks around", "  01/05/11 10:00:00\t", at(2011, 5, 1, 10)},
        {"leap day", "29/02/12 00:00:00", at(2012, 2, 29)},
        {"no leap day", "29/02/11 00:00:00", std::nullopt},
        {"empty month part", "27//08 13:08:45", std::nullopt},
        {"hour 24", "01/05/11 24:00:00", std::nullopt},
        {"unconverted tweet date", "Wed Aug 27 13:08:45 +0000 2008", std::nullopt},
        {"trailing text", "01/05/11 10:00:00 +0000", std::nullopt},
        {"mixed separators", "01/05-11", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ParseDateTime(r.text), r.expected);
    }
}

TEST(Dates, CountsUnitBoundariesNotElapsedLengths) {
    struct Row {
        const char *name;
        DateUnit unit;
        sys_seconds from, to;
        int64_t expected;
    };
    // 1 May 2011 is a Sunday.
    const Row rows[] = {
        {"one second to the hour", DateUnit::Hour, at(2011, 5, 1, 10, 59, 59), at(2011, 5, 1, 11), 1},
        {"nearly two hours", DateUnit::Hour, at(2011, 5, 1, 10, 59, 59), at(2011, 5, 1, 11, 59, 59), 1},
        {"seconds", DateUnit::Second, at(2011, 5, 1, 10, 59, 59), at(2011, 5, 1, 11), 1},
        {"minute boundary", DateUnit::Minute, at(2011, 5, 1, 10, 59, 59), at(2011, 5, 1, 11, 0, 59), 1},
        {"one midnight", DateUnit::Day, at(2011, 5, 1, 23, 59, 59), at(2011, 5, 2, 0), 1},
        {"no midnight", DateUnit::Day, at(2011, 5, 2, 0), at(2011, 5, 2, 23, 59, 59), 0},
        {"Saturday to Sunday", DateUnit::Week, at(2011, 4, 30, 23, 59, 59), at(2011, 5, 1), 1},
        {"Sunday to Saturday", DateUnit::Week, at(2011, 5, 1), at(2011, 5, 7, 23, 59, 59), 0},
        {"two Sundays", DateUnit::Week, at(2011, 4, 30), at(2011, 5, 8), 2},
        {"backwards over a midnight", DateUnit::Day, at(2011, 1, 1, 0, 0, 1), at(2010, 12, 31, 23, 59, 59), -1},
        {"backwards within the hour", DateUnit::Hour, at(2011, 1, 1, 0, 0, 1), at(2011, 1, 1), 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(CountUnitBoundaries(r.from, r.to, r.unit), r.expected);
    }
    EXPECT_EQ(DateUnitFromCode("ww"), DateUnit::Week);
    EXPECT_EQ(DateUnitFromCode("n"), DateUnit::Minute);
    EXPECT_EQ(DateUnitFromCode("w"), std::nullopt);
    EXPECT_EQ(DateUnitFromCode("H"), std::nullopt);
}

namespace {
DateTime at(const char *text) {
    auto d = ParseDateTime(text);
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(DateTime{});
}
} // namespace

TEST(DatesGeneral, ReadsTheAcceptedForms) {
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

TEST(DatesGeneral, CountsCalendarBoundaries) {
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
    }
    EXPECT_FALSE(CountUnitBoundaries(at("01/05/11"), at("02/05/11"), "m").has_value());
    EXPECT_TRUE(IsIntervalUnit("ww"));
    EXPECT_FALSE(IsIntervalUnit("w"));
}

TEST(DatesGeneral, AddsUnits) {
    EXPECT_EQ(FormatGeneralDate(*AddUnits(at("01/05/11 10:00:00"), 14, "h")), "02/05/2011");
    EXPECT_EQ(FormatGeneralDate(*AddUnits(at("01/05/11 10:00:00"), 2, "ww")), "15/05/2011 10:00:00");
    EXPECT_EQ(FormatGeneralDate(*AddUnits(at("01/05/11 10:00:00"), -90, "n")), "01/05/2011 08:30:00");
    EXPECT_FALSE(AddUnits(at("01/05/11"), 1, "x").has_value());
}
