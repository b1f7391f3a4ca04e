// The derived tweet fields and the sort, shared out over blocks of rows and done in one
// pass per row, against the serial transcriptions of their rules on random corpora large
// enough for many blocks; and rows of a megabyte with a hundred thousand distinct tags or
// links, which a rescan per tag would take minutes over.
#include "engine/DocumentSet.h"

#include "DerivationOracles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

using namespace quillmap;

namespace {

DocumentSet storeOf(const std::vector<std::vector<std::string>> &rows) {
    DocumentSet s;
    s.SetDocuments(rows, LayoutPlain, static_cast<int32_t>(rows.size()));
    return s;
}

std::vector<std::string> column(const DocumentSet &s, uint8_t field) {
    std::vector<std::string> out;
    for (int32_t r = 0; r < s.DocumentCount(); ++r) out.push_back(s.Text(r, field));
    return out;
}

// Rows of this many are shared out over several blocks of rows.
constexpr size_t kRows = 30000;

// A tweet text from pieces that meet every rule: schemes in and out of words, marks alone,
// doubled and touching, tags that start other tags, "#039", punctuation, UTF-8 letters,
// combining marks, emoji, Windows-1252 bytes, working and final markers.
std::string randomTweet(std::mt19937 &rng) {
    static const std::vector<std::string> pieces = {
        " ", " ", " ", "  ", "#", "#", "@", "@", "ab", "abc", "a", "x1", "_", "2015", ".", ",", ":", "!",
        "http://", "https://", "http", "t.co/", "a.co/p", "?u=", "#039", "s", "\xC3\xA9", "e\xCC\x81",
        "\xE2\x80\xA6", "\xF0\x9F\x98\x80", "\xE6\x97\xA5", "\xE9", "\x85", "[H]", "[#]", "[@]", "##", "RT @"};
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 24);
    std::string text;
    for (int k = length(rng); k > 0; --k) text += pieces[pick(rng)];
    return text;
}

} // namespace

TEST(DocumentSetDerivedOracle, LinksHashtagsAndMentionsMatchTheSerialRules) {
    std::mt19937 rng(20150806);
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> texts, links;
    for (size_t r = 0; r < kRows; ++r) {
        // Some rows bring a link field of their own, which keeps its value.
        const std::string link = r % 9 == 0 ? " http://kept.example" : "";
        rows.push_back({randomTweet(rng), link});
        texts.push_back(rows.back()[0]);
        links.push_back(link);
    }
    DocumentSet s = storeOf(rows);
    s.DeriveLinksField(0, "Extracted Links", 1);
    s.DeriveTwitterHashField(0);
    s.DeriveTwitterMentionField(0);
    ASSERT_EQ(s.FieldCount(), 4);

    std::vector<std::string> tags(kRows), mentions(kRows);
    for (size_t r = 0; r < kRows; ++r) {
        oracle::ExtractLinks(texts[r], &links[r]);
        oracle::ExtractTags(texts[r], tags[r], '#', true);
        oracle::ExtractTags(texts[r], mentions[r], '@', false);
    }
    const std::vector<std::string> gotTexts = column(s, 0), gotLinks = column(s, 1), gotTags = column(s, 2),
                                   gotMentions = column(s, 3);
    size_t withLink = 0, withTag = 0, withMention = 0;
    for (size_t r = 0; r < kRows; ++r) {
        SCOPED_TRACE("row " + std::to_string(r) + ": " + rows[r][0]);
        ASSERT_EQ(gotTexts[r], texts[r]);
        ASSERT_EQ(gotLinks[r], links[r]);
        ASSERT_EQ(gotTags[r], tags[r]);
        ASSERT_EQ(gotMentions[r], mentions[r]);
        withLink += !links[r].empty() && r % 9 != 0;
        withTag += !tags[r].empty();
        withMention += !mentions[r].empty();
    }
    // The pieces give every rule work to do.
    EXPECT_GT(withLink, kRows / 10);
    EXPECT_GT(withTag, kRows / 5);
    EXPECT_GT(withMention, kRows / 5);
}

TEST(DocumentSetDerivedOracle, DatesAndElapsedTimeMatchTheSerialRules) {
    std::mt19937 rng(19300101);
    const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec", "may"};
    std::uniform_int_distribution<int> year(1930, 2029), month(0, 12), day(1, 31), hour(0, 23), minute(0, 59);
    std::uniform_int_distribution<int> percent(0, 99);
    for (const char *unit : {"s", "n", "h", "d", "ww"}) {
        for (const bool unreadable : {false, true}) {
            SCOPED_TRACE(std::string(unit) + (unreadable ? ", with unreadable dates" : ""));
            std::vector<std::vector<std::string>> rows;
            std::vector<std::string> dates;
            for (size_t r = 0; r < kRows; ++r) {
                char text[64];
                // A lower-case month or a day past the month's end cannot be read back.
                const int m = unreadable && percent(rng) < 2 ? 12 : month(rng) % 12;
                const int d = unreadable ? day(rng) : day(rng) % 28 + 1;
                std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d +0000 %04d", days[r % 7], months[m], d,
                              hour(rng), minute(rng), minute(rng), year(rng));
                rows.push_back({text});
                dates.push_back(oracle::ConvertTwitterDate("Twitter1.1", text));
            }
            DocumentSet s = storeOf(rows);
            s.ConvertTwitterDateTimeField("Twitter1.1", 0);
            ASSERT_EQ(column(s, 0), dates);
            std::vector<std::string> expected;
            const bool ok = oracle::ElapsedTime(dates, unit, "01 Jan 2011 00:00:01", expected);
            EXPECT_EQ(ok, !unreadable);
            EXPECT_EQ(s.DeriveElapsedTimeField(0, unit), ok);
            EXPECT_EQ(column(s, 1), expected);
        }
    }
    // The compact form, with and without colons.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> expected;
    for (size_t r = 0; r < kRows; ++r) {
        char text[32];
        if (r % 2) std::snprintf(text, sizeof text, "%04d%02d%02dT%02d:%02d:%02dZ", year(rng), month(rng) % 12 + 1, day(rng), hour(rng), minute(rng), minute(rng));
        else std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", year(rng), month(rng) % 12 + 1, day(rng), hour(rng), minute(rng), minute(rng));
        rows.push_back({text});
        expected.push_back(oracle::ConvertTwitterDate("Twitter", text));
    }
    DocumentSet s = storeOf(rows);
    s.ConvertTwitterDateTimeField("Twitter", 0);
    EXPECT_EQ(column(s, 0), expected);
}

TEST(DocumentSetDerivedOracle, TheSortMatchesTheBatchSelectionOnLargeStores) {
    std::mt19937 rng(7);
    struct Case {
        const char *name;
        int64_t scale; // keys are 0..49 times this
        bool descending;
    };
    for (const Case &c : {Case{"elapsed hours", 1, false}, Case{"keys beyond 32 bits", 10000000000LL, false},
                          Case{"descending", 3, true}}) {
        SCOPED_TRACE(c.name);
        std::uniform_int_distribution<int64_t> pick(0, 49);
        std::vector<int64_t> keys(200000);
        for (auto &k : keys) k = pick(rng) * c.scale;
        std::vector<std::vector<std::string>> rows;
        for (size_t i = 0; i < keys.size(); ++i) rows.push_back({std::to_string(keys[i]), std::to_string(i)});
        DocumentSet s = storeOf(rows);
        s.SortByInt(0, c.descending);
        bool message = false;
        const std::vector<int> expected = oracle::SortByInt(keys, c.descending, message);
        ASSERT_TRUE(message);
        ASSERT_EQ(s.DocumentCount(), 200000);
        for (int32_t r = 0; r < s.DocumentCount(); ++r)
            ASSERT_EQ(s.Text(r, 1), std::to_string(expected[static_cast<size_t>(r)])) << "row " << r;
    }
}

// One row of a megabyte or more: a hundred thousand distinct hashtags, each also followed
// by a longer tag that starts with it and by a repeat; the same for mentions; a hundred
// thousand distinct links. Each extraction is one pass over the row.
TEST(DocumentSetDerivedOracle, AMegabyteRowOfDistinctTagsAndLinks) {
    constexpr int kDistinct = 100000;
    auto name = [](int k) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "t%07d", k);
        return std::string(buf);
    };
    std::string tagRow, mentionRow, linkRow, tagList, mentionList, tagText, mentionText;
    for (int k = 0; k < kDistinct; ++k) {
        const std::string t = name(k);
        tagRow += "#" + t + ". ";
        mentionRow += "@" + t + ": ";
        linkRow += "https://t.co/" + t + " ";
        tagList += " " + t;
        mentionList += " " + t;
        tagText += "[#]. ";
        mentionText += "[@]: ";
        if (k % 10 == 0) {
            tagRow += "#" + t + "x #" + t + " ";
            tagList += " " + t + "x";
            tagText += "[#] [#] ";
        }
    }
    ASSERT_GE(tagRow.size(), size_t{1} << 20);
    ASSERT_GE(mentionRow.size(), size_t{1} << 20);
    ASSERT_GE(linkRow.size(), size_t{1} << 20);

    DocumentSet s = storeOf({{tagRow}, {mentionRow}, {linkRow}});
    s.DeriveLinksField(0);
    s.DeriveTwitterHashField(0);
    s.DeriveTwitterMentionField(0);
    EXPECT_EQ(s.Text(0, 2), tagList);
    EXPECT_EQ(s.Text(0, 0), tagText);
    EXPECT_EQ(s.Text(1, 3), mentionList);
    EXPECT_EQ(s.Text(1, 0), mentionText);
    EXPECT_EQ(s.Text(2, 1), " https://t.co/" + name(0));
    EXPECT_EQ(s.Text(2, 0), std::string(kDistinct, ' '));
}
