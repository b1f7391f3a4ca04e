#include "engine/DocumentSet.h"

#include "DerivationOracles.h"
#include "TestFiles.h"
#include "engine/Dates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>

using namespace quillmap;
using quillmap::testing::Fixture;

namespace {

struct RecordingHost : Host {
    int yields = 0;
    std::vector<std::pair<std::string, std::string>> notes; // text, title
    void Yield() override { ++yields; }
    void Notify(const std::string &text, const std::string &title) override { notes.emplace_back(text, title); }
};

// A store whose rows hold the given cells, field 0 first.
DocumentSet storeOf(const std::vector<std::vector<std::string>> &rows) {
    DocumentSet s;
    s.SetDocuments(rows, LayoutPlain, static_cast<int32_t>(rows.size()));
    return s;
}

DocumentSet columnOf(const std::vector<std::string> &cells) {
    std::vector<std::vector<std::string>> rows;
    for (const auto &c : cells) rows.push_back({c});
    return storeOf(rows);
}

std::vector<std::string> column(const DocumentSet &s, uint8_t field) {
    std::vector<std::string> out;
    for (int32_t r = 0; r < s.DocumentCount(); ++r) out.push_back(s.Text(r, field));
    return out;
}

// A store of `fields` fields and one row.
DocumentSet storeWithFields(size_t fields) {
    return storeOf({std::vector<std::string>(fields, "x")});
}

} // namespace

TEST(DocumentSetDates, ConvertsBothTweetForms) {
    struct Row {
        const char *name;
        const char *fromType;
        const char *text;
        const char *expected;
    };
    const Row rows[] = {
        {"compact with colons", "Twitter", "20110501T10:00:00Z", "01/05/11 10:00:00"},
        {"compact without colons", "Twitter", "20110501T100000Z", "01/05/11 10:00:00"},
        {"API 1.1 form", "Twitter1.1", "Wed Aug 27 13:08:45 +0000 2008", "27/08/08 13:08:45"},
        {"offset and weekday are dropped", "Twitter1.1", "Sun May 01 23:59:59 -0500 2011", "01/05/11 23:59:59"},
        {"lower-case month leaves the month empty", "Twitter1.1", "Wed aug 27 13:08:45 +0000 2008", "27//08 13:08:45"},
        {"positions past the end give nothing", "Twitter1.1", "Wed Aug 27", "27/08/ ::"},
        {"empty text", "Twitter", "", "// ::"},
        {"other form changes nothing", "ISO", "2011-05-01 10:00:00", "2011-05-01 10:00:00"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        DocumentSet s = storeOf({{r.text, "keep"}, {r.text, "keep"}});
        s.ConvertTwitterDateTimeField(r.fromType, 0);
        EXPECT_EQ(column(s, 0), (std::vector<std::string>{r.expected, r.expected}));
        EXPECT_EQ(column(s, 1), (std::vector<std::string>{"keep", "keep"}));
    }
    DocumentSet s = storeOf({{"20110501T10:00:00Z"}});
    s.ConvertTwitterDateTimeField("Twitter", 7); // no field 7
    EXPECT_EQ(s.Text(0, 0), "20110501T10:00:00Z");
    EXPECT_EQ(s.FieldCount(), 1);
}

TEST(DocumentSetElapsed, CountsBoundariesFromTheEarliestRow) {
    struct Row {
        const char *name;
        const char *unit;
        std::vector<std::string> dates;
        std::vector<std::string> expected;
        const char *fieldName;
    };
    // 1 May 2011 is a Sunday.
    const Row rows[] = {
        {"hours from 10:59:59", "h",
         {"01/05/11 10:59:59", "01/05/11 11:00:00", "01/05/11 11:59:59", "01/05/11 12:00:00"},
         {"0", "1", "1", "2"}, "Elapsed_Hours"},
        {"earliest row need not be first", "h", {"01/05/11 12:00:00", "01/05/11 10:59:59"}, {"2", "0"},
         "Elapsed_Hours"},
        {"seconds", "s", {"01/05/11 10:59:59", "01/05/11 11:00:00", "02/05/11 10:59:59"}, {"0", "1", "86400"},
         "Elapsed_Seconds"},
        {"minutes", "n", {"01/05/11 10:59:59", "01/05/11 11:00:00", "01/05/11 11:00:59"}, {"0", "1", "1"},
         "Elapsed_Minutes"},
        {"midnights", "d", {"01/05/11 23:59:59", "02/05/11 00:00:00", "02/05/11 23:59:59", "04/05/11 00:00:01"},
         {"0", "1", "1", "3"}, "Elapsed_Days"},
        {"Sundays", "ww", {"30/04/11 23:59:59", "01/05/11 00:00:00", "07/05/11 23:59:59", "08/05/11 00:00:00"},
         {"0", "1", "1", "2"}, "Elapsed_Weeks"},
        {"quotes are removed", "h", {"\"01/05/11 10:00:00\"", "01/05/11 13:00:00"}, {"0", "3"}, "Elapsed_Hours"},
        {"the first second allowed", "s", {"01/01/11 00:00:01", "01/01/11 00:00:02"}, {"0", "1"}, "Elapsed_Seconds"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        DocumentSet s = columnOf(r.dates);
        s.DateTimeField(5);
        ASSERT_TRUE(s.DeriveElapsedTimeField(0, r.unit));
        ASSERT_EQ(s.FieldCount(), 2);
        EXPECT_EQ(s.FieldName(1), r.fieldName);
        EXPECT_FALSE(s.FieldExpressed(1));
        EXPECT_EQ(s.FieldTag(1, 0), "");
        EXPECT_EQ(column(s, 1), r.expected);
        EXPECT_EQ(s.DateTimeField(), 0);
        EXPECT_EQ(column(s, 0), r.dates); // the dates stay as they were
    }
}

// Dates before 01 Jan 2011 00:00:01 count like any other: the values are the boundaries
// from the earliest row, so a corpus moved by whole weeks gets the same values in every unit.
TEST(DocumentSetElapsed, DatesBeforeTheStartCountFromTheEarliestRow) {
    struct Row {
        const char *name;
        const char *unit;
        std::vector<std::string> dates;
        std::vector<std::string> expected;
    };
    // 26 Apr 2009 and 2 Jan 2011 are Sundays.
    const Row rows[] = {
        {"a 2009 corpus in hours", "h", {"01/05/09 12:30:00", "01/05/09 10:59:59", "02/05/09 00:00:00"},
         {"2", "0", "14"}},
        {"a 2009 corpus in weeks", "ww", {"25/04/09 23:59:59", "26/04/09 00:00:00", "09/05/09 10:00:00"},
         {"0", "1", "2"}},
        {"across the start second", "s", {"01/01/11 00:00:02", "31/12/10 23:59:59", "01/01/11 00:00:00"},
         {"3", "0", "1"}},
        {"across the start in days", "d", {"31/12/10 23:00:00", "01/01/11 00:00:01", "03/01/11 09:00:00"},
         {"0", "1", "3"}},
        {"across the start in weeks", "ww", {"01/01/11 12:00:00", "02/01/11 00:00:00", "31/12/10 00:00:00"},
         {"0", "1", "0"}},
        {"1930, the earliest two-digit year, to 2029", "d", {"01/01/30 00:00:00", "01/01/29 00:00:00"},
         {"0", "36160"}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        DocumentSet s = columnOf(r.dates);
        s.DateTimeField(3);
        ASSERT_TRUE(s.DeriveElapsedTimeField(0, r.unit));
        EXPECT_EQ(column(s, 1), r.expected);
        EXPECT_EQ(s.DateTimeField(), 0);
    }

    // The same dates 208 weeks later (2013) give the same values in every unit.
    std::vector<std::string> early = {"26/04/09 00:00:00", "30/04/09 23:59:59", "01/05/09 00:00:00",
                                      "03/05/09 10:15:30", "02/01/11 07:00:00"};
    std::vector<std::string> late;
    for (const std::string &d : early) {
        const std::optional<DateTime> t = ParseDateTime(d);
        ASSERT_TRUE(t);
        const DateTime moved = *t + std::chrono::days(7 * 208);
        ASSERT_GE(moved, *ParseDateTime("01/01/12 00:00:00"));
        const std::string general = FormatGeneralDate(moved); // dd/mm/yyyy [hh:mm:ss]
        late.push_back(general.substr(0, 6) + general.substr(8, 2) +
                       (general.size() > 10 ? general.substr(10) : std::string(" 00:00:00")));
    }
    for (const char *unit : {"s", "n", "h", "d", "ww"}) {
        SCOPED_TRACE(unit);
        DocumentSet before = columnOf(early), after = columnOf(late);
        ASSERT_TRUE(before.DeriveElapsedTimeField(0, unit));
        ASSERT_TRUE(after.DeriveElapsedTimeField(0, unit));
        EXPECT_EQ(column(before, 1), column(after, 1));
        EXPECT_EQ(before.Text(0, 1), "0");
    }
}

TEST(DocumentSetElapsed, RefusesDatesItCannotRead) {
    struct Row {
        const char *name;
        const char *unit;
        std::vector<std::string> dates;
        std::vector<std::string> expected; // the cells left behind: the counts from the start
        const char *fromDate;
    };
    const Row rows[] = {
        {"empty month part", "h", {"01/05/11 10:00:00", "27//08 13:08:45"}, {"2890", ""}, "01 Jan 2011 00:00:01"},
        {"empty month part before the start", "h", {"01/05/10 10:00:00", "27//08 13:08:45"}, {"-5870", ""},
         "01 Jan 2011 00:00:01"},
        {"unconverted date", "h", {"Wed Aug 27 13:08:45 +0000 2008"}, {""}, "01 Jan 2011 00:00:01"},
        {"empty date", "h", {"01/05/11 10:00:00", ""}, {"2890", ""}, "01 Jan 2011 00:00:01"},
        {"unknown unit", "w", {"01/05/11 10:00:00"}, {""}, "01 Jan 2011 00:00:01"},
        {"start that cannot be read", "h", {"01/05/11 10:00:00"}, {""}, "someday"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        DocumentSet s = columnOf(r.dates);
        s.DateTimeField(3);
        EXPECT_FALSE(s.DeriveElapsedTimeField(0, r.unit, r.fromDate));
        ASSERT_EQ(s.FieldCount(), 2);
        EXPECT_EQ(column(s, 1), r.expected);
        EXPECT_EQ(s.DateTimeField(), 3);
    }
    DocumentSet s = columnOf({"01/05/11 10:00:00"});
    EXPECT_FALSE(s.DeriveElapsedTimeField(0, "w"));
    EXPECT_EQ(s.FieldName(1), ""); // an unknown unit names no field
    EXPECT_FALSE(s.DeriveElapsedTimeField(9, "h")); // no field 9: the field is appended, empty
    EXPECT_EQ(s.FieldCount(), 3);
    EXPECT_EQ(s.FieldName(2), "Elapsed_Hours");
    EXPECT_EQ(s.Text(0, 2), "");
}

TEST(DocumentSetLinks, RemovesEveryLinkAndStoresTheFirstLongOne) {
    struct Row {
        const char *name;
        const char *text;
        const char *expectedText;
        const char *expectedLink;
    };
    const Row rows[] = {
        {"two long links", "see http://a.com/xyz and http://b.com/uvw now", "see  and  now", " http://a.com/xyz"},
        {"https first, then http", "see https://a.com/xyz and http://b.com/uvw", "see  and ", " https://a.com/xyz"},
        {"9 characters are not stored", "x http://ab y", "x  y", ""},
        {"10 characters are", "x http://abc y", "x  y", " http://abc"},
        {"https of 9 characters is not stored", "x https://a y https://abcd", "x  y ", " https://abcd"},
        // A link is the whole run from its scheme to the next blank.
        {"a short link leaves a longer one whole", "http://ab x http://abcdefghij", " x ", " http://abcdefghij"},
        {"a scheme inside a link belongs to it", "http://a.co/?u=https://b.co x", " x", " http://a.co/?u=https://b.co"},
        {"a link may start inside a word", "seehttp://abcdef now", "see now", " http://abcdef"},
        {"link at the end", "go http://abcdef", "go ", " http://abcdef"},
        {"a repeated link goes everywhere", "http://abcdefg x http://abcdefg", " x ", " http://abcdefg"},
        {"case matters", "HTTP://abcdefgh Https://abcdefgh", "HTTP://abcdefgh Https://abcdefgh", ""},
        {"lone schemes", "a http:// b https:// c", "a  b  c", ""},
        {"no scheme after http", "http https:/x.com httpx://abcdef", "http https:/x.com httpx://abcdef", ""},
        {"no link", "just words", "just words", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        DocumentSet s = storeOf({{"other", r.text}});
        s.DeriveLinksField(1);
        ASSERT_EQ(s.FieldCount(), 3);
        EXPECT_EQ(s.FieldName(2), "Extracted Links");
        EXPECT_FALSE(s.FieldExpressed(2));
        EXPECT_EQ(s.Text(0, 1), r.expectedText);
        EXPECT_EQ(s.Text(0, 2), r.expectedLink);
        EXPECT_EQ(s.Text(0, 0), "other");
    }
}

TEST(DocumentSetLinks, AnExistingLinkFieldIsFilledOnlyWhereEmpty) {
    DocumentSet s = storeOf({{"a http://first.example b", ""}, {"c http://second.example d", " http://kept.example"}});
    s.DeriveLinksField(0, "Extracted Links", 1);
    ASSERT_EQ(s.FieldCount(), 2); // no new field
    EXPECT_EQ(column(s, 0), (std::vector<std::string>{"a  b", "c  d"}));
    EXPECT_EQ(column(s, 1), (std::vector<std::string>{" http://first.example", " http://kept.example"}));

    // A link field that does not exist: the links go to a new field.
    DocumentSet t = storeOf({{"a http://first.example b"}});
    t.DeriveLinksField(0, "Links", 40);
    ASSERT_EQ(t.FieldCount(), 2);
    EXPECT_EQ(t.FieldName(1), "Links");
    EXPECT_EQ(t.Text(0, 1), " http://first.example");

    // The source as its own link field: the links leave, none is stored.
    DocumentSet u = storeOf({{"x", "a http://first.example b"}});
    u.DeriveLinksField(1, "Links", 1);
    EXPECT_EQ(u.FieldCount(), 2);
    EXPECT_EQ(u.Text(0, 1), "a  b");
}

// Tweet texts as real exports hold them, through the load's three extractions in their
// order: links, hashtags, mentions.
TEST(DocumentSetTags, TweetTextsThroughTheThreeDerivations) {
    struct Row {
        const char *name;
        const char *text;
        const char *expectedText;
        const char *expectedLink;
        const char *expectedTags;
        const char *expectedMentions;
    };
    const Row rows[] = {
        {"http and https links", "read http://a.co/xyz1 and https://b.co/uvw2 now", "read  and  now",
         " http://a.co/xyz1", "", ""},
        {"an https link first, a tag after it", "https://t.co/AbCdEf #tag", " [#]", " https://t.co/AbCdEf", " tag",
         ""},
        {"a link's fragment is no tag", "http://x.co/p#frag #real", " [#]", " http://x.co/p#frag", " real", ""},
        {"a tag that starts a later tag", "#oscars #oscars2015", "[#] [#]", "", " oscars oscars2015", ""},
        {"ab then abc", "#ab #abc @ab @abc", "[#] [#] [@] [@]", "", " ab abc", " ab abc"},
        {"punctuation ends a tag", "#tag. #tag, #tag! #tag", "[#]. [#], [#]! [#]", "", " tag", ""},
        {"an ellipsis ends a tag", "#GOPDebate\xE2\x80\xA6 wow", "[#]\xE2\x80\xA6 wow", "", " GOPDebate", ""},
        {"a mention before a colon", "RT @user_ka: hi @b_2", "RT [@]: hi [@]", "", "", " user_ka b_2"},
        {"lone marks before later tags", "# #x @ @y", "# [#] @ [@]", "", " x", " y"},
        {"lone marks at the end", "x # @", "x # @", "", "", ""},
        {"a mark before a mark", "##tag @@me", "#[#] @[@]", "", " tag", " me"},
        {"tags that touch", "#a#b@c@d", "[#][#][@][@]", "", " a b", " c d"},
        {"repeated tags are listed once", "x #a y #b z #a @m @m", "x [#] y [#] z [#] [@] [@]", "", " a b", " m"},
        {"case makes another tag", "#Tag #tag", "[#] [#]", "", " Tag tag", ""},
        {"digits and underscores", "#2015 #a_b #_", "[#] [#] [#]", "", " 2015 a_b _", ""},
        {"accented letters", "#caf\xC3\xA9 #na\xC3\xAFve", "[#] [#]", "", " caf\xC3\xA9 na\xC3\xAFve", ""},
        {"a combining mark", "#cafe\xCC\x81!", "[#]!", "", " cafe\xCC\x81", ""},
        {"Japanese and Arabic", "#\xE6\x97\xA5\xE6\x9C\xAC @\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",
         "[#] [@]", "", " \xE6\x97\xA5\xE6\x9C\xAC", " \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"},
        {"Devanagari with its vowel signs", "#\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80.",
         "[#].", "", " \xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80", ""},
        {"an emoji ends a tag", "#fun\xF0\x9F\x98\x80 #\xF0\x9F\x98\x80", "[#]\xF0\x9F\x98\x80 #\xF0\x9F\x98\x80", "",
         " fun", ""},
        {"no-break space and full stop end a tag", "#a\xC2\xA0#b\xE3\x80\x82", "[#]\xC2\xA0[#]\xE3\x80\x82", "", " a b",
         ""},
        {"a text that is not UTF-8 reads as Windows-1252", "#caf\xE9 #x\x85 @\xFC" "ber", "[#] [#]\x85 [@]", "",
         " caf\xE9 x", " \xFC" "ber"},
        {"#039 is an apostrophe", "it#039s #fun", "it's [#]", "", " fun", ""},
        {"#039 inside a tag ends it", "#a#039b", "[#]'b", "", " a", ""},
        {"a mention before a tag", "@x#y", "[@][#]", "", " y", " x"},
        {"no tag: working markers stay", "plain [H] [M] text", "plain [H] [M] text", "", "", ""},
        {"markers already in the text", "[#] x [@]", "[#] x [@]", "", "", ""},
        {"an address reads as a mention", "mail ann@example.com", "mail ann[@].com", "", "", " example"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        DocumentSet s = storeOf({{r.text, "other"}});
        s.DeriveLinksField(0);
        s.DeriveTwitterHashField(0);
        s.DeriveTwitterMentionField(0);
        ASSERT_EQ(s.FieldCount(), 5);
        EXPECT_EQ(s.FieldName(3), "HashTags");
        EXPECT_EQ(s.FieldName(4), "Mentions");
        EXPECT_FALSE(s.FieldExpressed(3));
        EXPECT_FALSE(s.FieldExpressed(4));
        EXPECT_EQ(s.Text(0, 0), r.expectedText);
        EXPECT_EQ(s.Text(0, 2), r.expectedLink);
        EXPECT_EQ(s.Text(0, 3), r.expectedTags);
        EXPECT_EQ(s.Text(0, 4), r.expectedMentions);
        EXPECT_EQ(s.Text(0, 1), "other");
    }
}

TEST(DocumentSetDerived, AppendedFieldsStopAtTheFieldLimit) {
    DocumentSet s = storeWithFields(254);
    s.DeriveTwitterHashField(0, "Tags");
    ASSERT_EQ(s.FieldCount(), 255);
    EXPECT_EQ(s.FieldName(254), "Tags");
    // Full: nothing is appended and nothing changes.
    s.Text(0, 0, "#tag and @name and http://example.com/x");
    s.DeriveTwitterMentionField(0);
    s.DeriveLinksField(0);
    EXPECT_FALSE(s.DeriveElapsedTimeField(0, "h"));
    EXPECT_EQ(s.FieldCount(), 255);
    EXPECT_EQ(s.Text(0, 0), "#tag and @name and http://example.com/x");
    // An existing link field needs no new one.
    s.DeriveLinksField(0, "Extracted Links", 254);
    EXPECT_EQ(s.Text(0, 254), " http://example.com/x");
}

TEST(DocumentSetDerived, MissingSourceFieldsGiveEmptyFields) {
    DocumentSet s = storeOf({{"#a @b http://example.com/x"}});
    s.DeriveLinksField(3);
    s.DeriveTwitterHashField(-1);
    s.DeriveTwitterMentionField(200);
    ASSERT_EQ(s.FieldCount(), 4);
    EXPECT_EQ(s.Text(0, 0), "#a @b http://example.com/x");
    for (uint8_t f = 1; f < 4; ++f) EXPECT_EQ(s.Text(0, f), "") << "field " << int(f);
}

TEST(DocumentSetDerived, DerivationsYieldToTheHost) {
    DocumentSet s = storeOf({{"Wed Aug 27 13:08:45 +0000 2011", "#a @b http://example.com/x"},
                             {"Wed Aug 27 14:08:45 +0000 2011", "plain"}});
    RecordingHost host;
    s.SetHost(&host);
    int before = host.yields;
    s.DeriveLinksField(1);
    EXPECT_GE(host.yields - before, 1);
    before = host.yields;
    s.ConvertTwitterDateTimeField("Twitter1.1", 0);
    EXPECT_GE(host.yields - before, 1);
    before = host.yields;
    EXPECT_TRUE(s.DeriveElapsedTimeField(0, "h"));
    EXPECT_GE(host.yields - before, 1);
    before = host.yields;
    s.DeriveTwitterHashField(1);
    EXPECT_GE(host.yields - before, 1);
    before = host.yields;
    s.DeriveTwitterMentionField(1);
    EXPECT_GE(host.yields - before, 1);
    EXPECT_TRUE(host.notes.empty());
}

namespace {

// Sorts a store of (key text, row id) rows and returns the ids in their new order.
std::vector<int> sortStore(const std::vector<std::string> &keys, bool descending, RecordingHost &host) {
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < keys.size(); ++i) rows.push_back({keys[i], std::to_string(i)});
    DocumentSet s = storeOf(rows);
    s.SetHost(&host);
    s.SortByInt(0, descending);
    std::vector<int> ids;
    for (int32_t r = 0; r < s.DocumentCount(); ++r) ids.push_back(std::stoi(s.Text(r, 1)));
    return ids;
}

} // namespace

TEST(DocumentSetSortByInt, Examples) {
    struct Row {
        const char *name;
        std::vector<std::string> keys;
        bool descending;
        std::vector<int> expected; // row ids in the final order
        const char *messageTitle;  // "" when no message
    };
    const Row rows[] = {
        {"falling keys are reversed", {"4", "3", "2", "1"}, false, {3, 2, 1, 0}, ""},
        {"odd count: the middle stays", {"3", "2", "1"}, false, {2, 1, 0}, ""},
        {"3, 1, 2", {"3", "1", "2"}, false, {1, 2, 0}, "Ascending sort"},
        {"5 first, 5 second, 3, 6", {"5", "5", "3", "6"}, false, {2, 1, 0, 3}, "Ascending sort"},
        {"already in order", {"1", "2", "2", "3"}, false, {0, 1, 2, 3}, "Ascending sort"},
        {"one row", {"7"}, false, {0}, "Ascending sort"},
        {"halves to even, text is 0", {"2.5", "0.5", "abc", "1.5"}, false, {1, 2, 0, 3}, "Ascending sort"},
        {"keys beyond 32 bits keep their order", {"4294967296", "1", "2147483648", "2147483647"}, false,
         {1, 3, 2, 0}, "Ascending sort"},
        {"keys beyond 32 bits, negative", {"-2147483649", "0", "-4294967296"}, false, {2, 0, 1}, "Ascending sort"},
        {"15 and 16 digits", {"1000000000000001", "999999999999999", "1000000000000000"}, false, {1, 2, 0},
         "Ascending sort"},
        {"keys beyond 64 bits are held at the ends", {"1E30", "5", "-1E30", "9223372036854775807"}, false,
         {2, 1, 0, 3}, "Ascending sort"},
        {"descending: rising keys are reversed", {"1", "2", "3"}, true, {2, 1, 0}, ""},
        {"descending batches take the largest", {"2", "3", "1", "3"}, true, {1, 3, 0, 2}, "Descending sort"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        RecordingHost host;
        EXPECT_EQ(sortStore(r.keys, r.descending, host), r.expected);
        if (*r.messageTitle) {
            ASSERT_EQ(host.notes.size(), 1u);
            EXPECT_EQ(host.notes[0].first, "Documents need to be sorted. This might take a moment...");
            EXPECT_EQ(host.notes[0].second, r.messageTitle);
        } else {
            EXPECT_TRUE(host.notes.empty());
        }
    }
}

// Elapsed seconds over 98 years pass the 32-bit range; the rows still end in time order.
TEST(DocumentSetSortByInt, ElapsedSecondsOverSeventyYearsSortInTimeOrder) {
    DocumentSet s = storeOf({{"31/12/28 23:59:59", "2028"},
                             {"01/01/45 00:00:00", "1945"},
                             {"02/02/02 02:02:02", "2002"},
                             {"01/01/31 00:00:00", "1931"},
                             {"15/06/80 12:00:00", "1980"}});
    RecordingHost host;
    s.SetHost(&host);
    ASSERT_TRUE(s.DeriveElapsedTimeField(0, "s"));
    s.SortByInt(2);
    EXPECT_EQ(column(s, 1), (std::vector<std::string>{"1931", "1945", "1980", "2002", "2028"}));
    EXPECT_EQ(column(s, 2), (std::vector<std::string>{"0", "441849600", "1560686400", "2243383322", "3092687999"}));
    EXPECT_EQ(host.notes.size(), 1u);
}

TEST(DocumentSetSortByInt, EveryFieldMovesWithItsRowAndBadKeysDoNothing) {
    DocumentSet s = storeOf({{"b", "2", "bee"}, {"c", "3", "sea"}, {"a", "1", "ay"}});
    RecordingHost host;
    s.SetHost(&host);
    s.SortByInt(1);
    EXPECT_EQ(column(s, 0), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(column(s, 2), (std::vector<std::string>{"ay", "bee", "sea"}));
    host.notes.clear();
    s.SortByInt(9); // no field 9
    DocumentSet empty = storeOf({});
    empty.SetHost(&host);
    empty.SortByInt(0);
    EXPECT_TRUE(host.notes.empty());
    EXPECT_EQ(column(s, 0), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(DocumentSetSortByInt, MatchesBatchSelectionOnRandomKeys) {
    std::mt19937 rng(20110501);
    for (int trial = 0; trial < 4000; ++trial) {
        const bool descending = trial % 4 == 3;
        const size_t n = trial < 3990 ? std::uniform_int_distribution<size_t>(0, 40)(rng) : 3000;
        // Few distinct keys so that ties are common; now and then a long run of one key
        // or a nearly sorted set.
        const int32_t range = n == 3000 ? 1500 : std::uniform_int_distribution<int32_t>(1, trial % 3 == 0 ? 4 : 60)(rng);
        std::uniform_int_distribution<int32_t> pick(-range, range);
        std::vector<int64_t> keys(n);
        for (auto &k : keys) k = pick(rng);
        if (trial % 5 == 1)
            for (auto &k : keys) k *= 1000000; // keys far apart, ties kept
        if (trial % 5 == 2)
            for (auto &k : keys) k *= 10000000000LL; // beyond 32 bits, ties kept
        if (trial % 7 == 0) std::sort(keys.begin(), keys.end());
        if (trial % 11 == 0 && n > 2) std::swap(keys[0], keys[n - 1]);
        if (trial % 13 == 0) std::sort(keys.rbegin(), keys.rend());
        std::vector<std::string> texts;
        for (int64_t k : keys) texts.push_back(std::to_string(k));
        SCOPED_TRACE("trial " + std::to_string(trial) + ", n " + std::to_string(n));
        bool message = false;
        const std::vector<int> expected = oracle::SortByInt(keys, descending, message);
        RecordingHost host;
        const std::vector<int> got = sortStore(texts, descending, host);
        ASSERT_EQ(got, expected);
        EXPECT_EQ(host.notes.size(), n > 0 && message ? 1u : 0u);
        for (size_t i = 1; i < n; ++i) {
            const int64_t a = keys[static_cast<size_t>(got[i - 1])], b = keys[static_cast<size_t>(got[i])];
            ASSERT_TRUE(descending ? a >= b : a <= b);
        }
    }
}

TEST(DocumentSetDerived, TheTweetLoadRoadOnLayout8) {
    DocumentSet s;
    RecordingHost host;
    s.SetHost(&host);
    std::string path = Fixture("tweets/layout8.txt");
    ASSERT_TRUE(s.LoadDocuments(path, LayoutTweets16, "\n"));
    ASSERT_EQ(s.DocumentCount(), 4);
    s.DeriveLinksField(2, "Extracted Links", 12);
    s.DateTimeField(0);
    s.ConvertTwitterDateTimeField("Twitter1.1", 0);
    ASSERT_TRUE(s.DeriveElapsedTimeField(0, "h"));
    ASSERT_EQ(s.FieldCount(), 17);
    s.SortByInt(16);
    s.DeriveTwitterHashField(2);
    s.DeriveTwitterMentionField(2);
    ASSERT_EQ(s.FieldCount(), 19);
    EXPECT_EQ(s.FieldName(16), "Elapsed_Hours");
    EXPECT_EQ(s.FieldName(17), "HashTags");
    EXPECT_EQ(s.FieldName(18), "Mentions");
    ASSERT_EQ(host.notes.size(), 1u); // the sort's announcement

    // Hours from 10:59:59 on 1 May: 12:30 is 2, 10:59:59 is 0, 2 May 00:00 is 14, 11:00 is 1;
    // the batch sort places bob, dan, ann, cat.
    EXPECT_EQ(column(s, 1), (std::vector<std::string>{"bob", "dan", "ann", "cat"}));
    EXPECT_EQ(column(s, 16), (std::vector<std::string>{"0", "1", "2", "14"}));
    EXPECT_EQ(column(s, 0), (std::vector<std::string>{"01/05/11 10:59:59", "01/05/11 11:00:00", "01/05/11 12:30:00",
                                                      "02/05/11 00:00:00"}));
    EXPECT_EQ(column(s, 2), (std::vector<std::string>{"RT [@]: first [#]", "[#] [#] [#] [@] [@]", "Hello [#] see  [@]",
                                                      "no tags here just words  "}));
    EXPECT_EQ(column(s, 12), (std::vector<std::string>{"", "", " http://t.co/abcdef", " http://x.co/long1"}));
    EXPECT_EQ(column(s, 17), (std::vector<std::string>{" news", " a b", " world", ""}));
    EXPECT_EQ(column(s, 18), (std::vector<std::string>{" ann", " dan", " bob", ""}));
    EXPECT_EQ(column(s, 3), (std::vector<std::string>{"1002", "1004", "1001", "1003"}));
    EXPECT_EQ(s.DateTimeField(), 0);
}

TEST(DocumentSetSortByInt, MatchesBatchSelectionOnALargeStore) {
    // Large enough for the row exchange to be shared out over threads.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> pick(0, 49);
    std::vector<int64_t> keys(200000);
    for (auto &k : keys) k = pick(rng);
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < keys.size(); ++i) rows.push_back({std::to_string(keys[i]), std::to_string(i), "x" + std::to_string(i)});
    DocumentSet s = storeOf(rows);
    s.SortByInt(0);
    bool message = false;
    const std::vector<int> expected = oracle::SortByInt(keys, false, message);
    ASSERT_EQ(s.DocumentCount(), 200000);
    for (int32_t r = 0; r < s.DocumentCount(); ++r) {
        ASSERT_EQ(s.Text(r, 1), std::to_string(expected[static_cast<size_t>(r)])) << "row " << r;
        ASSERT_EQ(s.Text(r, 2), "x" + s.Text(r, 1));
    }
}
