// Reading the event file's bytes without a window: which lines become events, which dates
// are readable, and what is kept to name.
#include "app/EventFile.h"

#include <gtest/gtest.h>

namespace quillmap {
namespace {

// Runs each row's bytes through ReadEventFile and compares the events, their texts and the numbers
// of the complained-about lines. An unreadable date doesn't drop its line: 31/02/2015 is reported,
// yet its event is still expected.
TEST(EventFileTest, LinesFieldsAndDates) {
    const struct {
        const char *name;
        std::string bytes;
        // One text per event: the line's fields joined with "-", the date kept as written even
        // when it can't be read.
        std::vector<std::string> items;
        std::vector<std::string> descriptions;
        std::vector<int64_t> unreadable;
        std::vector<int64_t> withoutTab;
    } cases[] = {
        {"empty file", "", {}, {}, {}, {}},
        {"ISO, general and converted dates, no final line end",
         "2015-03-01 10:30\ta\r\n01/03/2015\tb\n01/03/15 10:30:00\tc", {"2015-03-01 10:30-a", "01/03/2015-b",
                                                                        "01/03/15 10:30:00-c"}, {"a", "b", "c"}, {}, {}},
        {"only the second field is the description", "01/03/2015\tlaunch\tday one\tmore\n",
         {"01/03/2015-launch-day one-more"}, {"launch"}, {}, {}},
        {"an empty description and an empty date are still events", "01/03/2015\t\r\t\r", {"01/03/2015-", "-"},
         {"", ""}, {2}, {}},
        {"not a date", "not a date\tx\n31/02/2015\ty\n", {"not a date-x", "31/02/2015-y"}, {"x", "y"}, {1, 2}, {}},
        {"empty lines are no events and no complaint; other lines without a Tab are named",
         "\r\n\n\rheading\n01/03/2015\tx\r\n  \n", {"01/03/2015-x"}, {"x"}, {}, {4, 6}},
        {"CR CR LF ends two lines", "01/03/2015\ta\r\r\nno tab", {"01/03/2015-a"}, {"a"}, {}, {3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const EventFileContents read = ReadEventFile(c.bytes);
        EXPECT_EQ(read.Items, c.items);
        std::vector<std::string> descriptions;
        for (const TimelineEvent &e : read.Events) descriptions.push_back(e.Description);
        EXPECT_EQ(descriptions, c.descriptions);
        std::vector<int64_t> unreadable, withoutTab;
        for (const auto &line : read.UnreadableDates) unreadable.push_back(line.Number);
        for (const auto &line : read.WithoutTab) withoutTab.push_back(line.Number);
        EXPECT_EQ(unreadable, c.unreadable);
        // Count and list agree here because no row has more than two such lines; the next test
        // covers the case where they part.
        EXPECT_EQ(read.UnreadableDateCount, static_cast<int64_t>(c.unreadable.size()));
        EXPECT_EQ(withoutTab, c.withoutTab);
        EXPECT_EQ(read.WithoutTabCount, static_cast<int64_t>(c.withoutTab.size()));
        // Lines without a Tab yield no event but don't add to LeftOut.
        EXPECT_EQ(read.LeftOut, 0);
    }
}

TEST(EventFileTest, KeepsTheFirstNamedLinesAndCountsTheRest) {
    std::string bytes;
    for (int k = 0; k < 25; ++k) bytes += "no date " + std::to_string(k) + "\tx\nheading\n";
    const EventFileContents read = ReadEventFile(bytes);
    EXPECT_EQ(read.Events.size(), 25u);
    // Must be an ASSERT: it ends the test before index 9 is read from a list that is too short.
    ASSERT_EQ(read.UnreadableDates.size(), NamedLines);
    // k = 9 gives 2 * 9 + 1 = 19, so the named lines are the earliest, in file order.
    EXPECT_EQ(read.UnreadableDates[9].Number, 19);
    EXPECT_EQ(read.UnreadableDates[9].Date, "no date 9");
    EXPECT_EQ(read.UnreadableDateCount, 25);
    ASSERT_EQ(read.WithoutTab.size(), NamedLines);
    EXPECT_EQ(read.WithoutTab[0].Number, 2);
    EXPECT_EQ(read.WithoutTabCount, 25);
}

} // namespace
} // namespace quillmap
