/*
 * Runs the document store through its loading, its cell access and its direct table input, and
 * checks the rows and settings that result. Most tests write a small text, load it through one
 * shared helper and read the cells back; the layout tests take fixture files instead. A load needs
 * a path, a layout code, a record delimiter and a minimum length, and it reports success as a
 * bool. Tests assert that result before they read rows, since rows of a failed load mean nothing.
 * Table-driven tests name the current case in a trace, so a failure inside a loop can be placed.
 */
#include "engine/DocumentSet.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

using namespace quillmap;
using quillmap::testing::Fixture;
using quillmap::testing::ReadFile;
using quillmap::testing::TempFolder;

namespace {

std::string repeat(char c, size_t n) { return std::string(n, c); }

// Loads text in layout dType; returns the store.
struct Loaded {
    DocumentSet set;
    bool ok = false;
};

// The path goes into a named string because LoadDocuments may rewrite it, as the kept-records test
// shows. The folder object ends when this function returns, so callers work with what the store
// holds and not with the file. The result of the load is passed on unchecked, which lets a test
// expect a refusal as well as a success.
Loaded load(const std::string &text, int32_t dType, int32_t minDocLen = 64, int32_t maxCount = 0,
            const std::string &delimiter = "\n") {
    TempFolder folder;
    std::string path = folder.Write("corpus.txt", text);
    Loaded l;
    l.ok = l.set.LoadDocuments(path, dType, delimiter, minDocLen, maxCount);
    return l;
}

// The width comes from FieldCount(), so a header that changed the number of columns also changes
// the length of the vector compared.
std::vector<std::string> row(const DocumentSet &set, int32_t r) {
    std::vector<std::string> out;
    for (int f = 0; f < set.FieldCount(); ++f) out.push_back(set.Text(r, static_cast<uint8_t>(f)));
    return out;
}

} // namespace

// The length must exceed minDocLen, not just reach it: 32 characters count as 64 and fail at 64,
// while 33 count as 66 and pass. A load also needs at least two passing records, so {33, 10} fails
// and leaves zero rows. With a minimum of 10, a record of 8 characters passes the test at 16 but
// still yields no row; 9 characters do.
TEST(DocumentSetLoad, LengthTestCountsTwoBytesPerCharacter) {
    struct Row {
        const char *name;
        std::vector<size_t> lengths;
        int32_t minDocLen;
        bool ok;
        int32_t count;
    };
    const Row rows[] = {
        {"32 characters fail at 64, 33 pass", {32, 33, 40}, 64, true, 2},
        {"one passing record is not a corpus", {33, 10}, 64, false, 0},
        {"two passing records are", {33, 33}, 64, true, 2},
        {"8 characters pass 10 but are too short to parse: not counted", {8, 20, 20}, 10, true, 2},
        {"9 characters are parsed", {9, 20, 20}, 10, true, 3},
        {"empty pieces are records too", {0, 40, 0, 40}, 64, true, 2},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        std::string text;
        // The delimiter goes between records only, so a length of 0 gives an empty piece and no
        // extra piece arises at the end. Each record is filled with its own letter.
        for (size_t i = 0; i < r.lengths.size(); ++i) {
            if (i) text += '\n';
            text += repeat(static_cast<char>('a' + i), r.lengths[i]);
        }
        Loaded l = load(text, LayoutPlain, r.minDocLen);
        EXPECT_EQ(l.ok, r.ok);
        ASSERT_EQ(l.set.DocumentCount(), r.count);
        // Skipped records must not leave blank rows behind, which the count alone would not show.
        for (int32_t d = 0; d < l.set.DocumentCount(); ++d) EXPECT_FALSE(l.set.Text(d, 0).empty()) << "row " << d;
    }
}

// A maxCount of 0 means no limit, and a limit above the number of records gives them all. The
// shortest record here has 38 characters, counted as 76, so none is lost to the minimum of 64.
// Checking the last row proves that the first records were taken: with a limit of 10 it must be
// number 9.
TEST(DocumentSetLoad, MaxCountTakesTheFirstRecordsThatTakePart) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "record number " + std::to_string(i) + " with enough characters\n";
    struct Row { int32_t maxCount; int32_t expected; };
    for (Row r : {Row{0, 500}, Row{10, 10}, Row{500, 500}, Row{900, 500}}) {
        SCOPED_TRACE(r.maxCount);
        Loaded l = load(text, LayoutPlain, 64, r.maxCount);
        ASSERT_TRUE(l.ok);
        EXPECT_EQ(l.set.DocumentCount(), r.expected);
        EXPECT_EQ(l.set.Text(l.set.DocumentCount() - 1, 0),
                  "record number " + std::to_string(r.expected - 1) + " with enough characters");
    }
}

// A store takes one load. The second call returns false although its file would pass, and the rows
// of the first load stay readable.
TEST(DocumentSetLoad, RefusesASecondLoadAndMissingFiles) {
    Loaded l = load("first record long enough to pass the test\nsecond record long enough to pass it too", LayoutPlain);
    ASSERT_TRUE(l.ok);
    TempFolder folder;
    std::string other = folder.Write("b.txt", "another record long enough to pass the test\nand one more long enough line");
    EXPECT_FALSE(l.set.LoadDocuments(other, LayoutPlain, "\n"));
    EXPECT_EQ(l.set.Text(0, 0), "first record long enough to pass the test");

    // One store meets three failures in turn: a missing file, a folder in place of a file, and an
    // unknown layout code. The last uses a file with two long records, so that the code 42 is the
    // reason for the refusal.
    DocumentSet empty;
    std::string missing = folder.Path("missing.txt");
    EXPECT_FALSE(empty.LoadDocuments(missing, LayoutTweets16, "\n"));
    EXPECT_EQ(empty.DocumentCount(), 0);
    std::string dir = folder.Root();
    EXPECT_FALSE(empty.LoadDocuments(dir, LayoutTweets16, "\n"));
    std::string unknown = other;
    EXPECT_FALSE(empty.LoadDocuments(unknown, 42, "\n"));
}

// Records are cut at the line feed alone, so the carriage return before it would end up in the
// last cell if the load did not drop it. Bytes above 127 must come back unchanged, with no
// conversion between encodings.
TEST(DocumentSetLoad, CarriageReturnsAreRemovedAndBytesPassThrough) {
    Loaded l = load("caf\xc3\xa9 au lait is a long enough record here\r\nsecond record \xe2\x80\x94 long enough text\r\n",
                    LayoutPlain);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.set.Text(0, 0), "caf\xc3\xa9 au lait is a long enough record here");
    EXPECT_EQ(l.set.Text(1, 0), "second record \xe2\x80\x94 long enough text");
}

// Reads and writes outside the table must be harmless: a bad row gives an error text, a bad field
// name is empty, and a bad write changes nothing.
TEST(DocumentSetAccess, CellsOutsideTheTable) {
    Loaded l = load("2011\tuser\ta tweet text long enough\t1\t0\t1\n2011\tuser2\tanother tweet long enough\t0\t1\t-1",
                    LayoutTweets6);
    ASSERT_TRUE(l.ok);
    DocumentSet &s = l.set;
    EXPECT_EQ(s.Text(s.DocumentCount(), 0), "Error (Index exceeds upperbound)");
    EXPECT_EQ(s.Text(-1, 0), "Error (Index exceeds upperbound)");
    // A field index equal to the field count asks for the whole row, joined without separators:
    // 2011, user, the tweet, then 1, 0 and 1, which end as 101.
    EXPECT_EQ(s.Text(0, s.FieldCount()), "2011usera tweet text long enough101");
    EXPECT_EQ(s.FieldName(200), "");
    s.Text(0, 200, "x"); // no field 200: ignored
    s.Text(5, 0, "x");   // no row 5: ignored
    s.Text(1, 1, "changed");
    EXPECT_EQ(s.Text(1, 1), "changed");
    s.FieldExpressed(100, true);
    EXPECT_FALSE(s.FieldExpressed(100));
    // A pattern shorter than the six fields is filled up with zeros, so the last three fields are
    // switched off.
    s.FieldExpressionPattern("101");
    EXPECT_EQ(s.FieldExpressionPattern(), "101000");
    s.RemoveDocument(7);
    EXPECT_EQ(s.DocumentCount(), 2);
    // Removing row 0 moves the later rows up, so the cell changed in row 1 is now found in row 0.
    // Callers must not keep row numbers across a removal.
    s.RemoveDocument(0);
    ASSERT_EQ(s.DocumentCount(), 1);
    EXPECT_EQ(s.Text(0, 1), "changed");
}

// Clear drops the fields, the rows and the record delimiter and puts the layout mode at 1, but the
// role fields and the file path survive. Code that reuses a cleared store must therefore set the
// roles again if the next table has other columns.
TEST(DocumentSetAccess, ClearKeepsRolesAndFlags) {
    Loaded l = load("2011\tuser\ta tweet text long enough\t1\t0\t1\n2011\tuser2\tanother tweet long enough\t0\t1\t-1",
                    LayoutTweets6);
    ASSERT_TRUE(l.ok);
    DocumentSet &s = l.set;
    s.ContentField(2);
    s.AuthorField(1);
    // Six columns have indexes 0 to 5, so 6 is past the last one; the role is stored as given,
    // without a check against the table.
    s.URLField(6);
    s.FieldExpressed(0, false);
    std::string path = s.FilePath();
    s.Clear();
    EXPECT_EQ(s.FieldCount(), 0);
    EXPECT_EQ(s.DocumentCount(), 0);
    EXPECT_EQ(s.ContentField(), 2);
    EXPECT_EQ(s.AuthorField(), 1);
    EXPECT_EQ(s.URLField(), 6);
    EXPECT_EQ(s.FilePath(), path);
    EXPECT_EQ(s.RecordDelimiter(), "");
    EXPECT_EQ(s.LayoutMode(), 1);
}

// The header line does not become a document: three lines give two rows, and row 0 is the first
// data line. With six names for six columns, the tweet column stays switched on.
TEST(DocumentSetTweets6, HeaderRowIsSkippedAndNamesKeptWhenTheCountMatches) {
    Loaded l = load("DateTime\tUser\tTweet\tSent+\tSent-\tSentSum\n"
                    "d1\tann\tfirst tweet text here\t1\t0\t1\n"
                    "d2\tbob\tsecond tweet text here\t0\t1\t-1\n",
                    LayoutTweets6, 10);
    ASSERT_TRUE(l.ok);
    EXPECT_TRUE(l.set.HasHeaderRow());
    EXPECT_EQ(l.set.DocumentCount(), 2);
    EXPECT_EQ(l.set.FieldName(5), "SentSum");
    EXPECT_EQ(row(l.set, 0), (std::vector<std::string>{"d1", "ann", "first tweet text here", "1", "0", "1"}));
    EXPECT_TRUE(l.set.FieldExpressed(2));
}

// Four header names against a layout of six: the header wins, the table shrinks to four fields,
// and all of them start switched off. Data rows are then split by the new width, so the tweet is
// still in column 2.
TEST(DocumentSetTweets6, HeaderWithOtherColumnsReplacesTheNames) {
    Loaded l = load("When\tWho\tTweet\tScore\n"
                    "d1\tann\tfirst tweet text here\t1\n"
                    "d2\tbob\tsecond tweet text here\t0\n",
                    LayoutTweets6, 10);
    ASSERT_TRUE(l.ok);
    ASSERT_EQ(l.set.FieldCount(), 4);
    EXPECT_EQ(l.set.FieldName(0), "When");
    EXPECT_EQ(l.set.FieldName(3), "Score");
    for (uint8_t f = 0; f < 4; ++f) EXPECT_FALSE(l.set.FieldExpressed(f));
    EXPECT_EQ(l.set.Text(1, 2), "second tweet text here");
}

// A row that already has six cells is not repaired, whatever its cells look like. An opening # or
// leading blanks, which count in the repair of broken rows, must be left alone here, and an empty
// column must keep its place.
TEST(DocumentSetTweets6, WellFormedRowsAreTakenAsTheyStand) {
    struct Row { const char *name; std::vector<std::string> cells; };
    const Row rows[] = {
        {"tweet opens with a hashtag", {"d", "ann", "#win the day for sure", "1", "0", "1"}},
        {"tweet opens with a quote", {"d", "bob", "\"quoted\" words in a tweet", "0", "1", "-1"}},
        {"tweet opens with an exclamation mark", {"d", "cy", "!important news today", "0", "0", "0"}},
        {"empty sentiment column", {"d", "dee", "plain tweet text here", "", "1", "-1"}},
        {"leading blanks stay", {"d", "eve", "  indented tweet text", "0", "0", "0"}},
        {"utf-8 text", {"d", "fay", "\xe2\x80\x9cquoted\xe2\x80\x9d in utf-8 text", "0", "0", "0"}},
    };
    std::string text;
    for (const Row &r : rows) {
        for (size_t k = 0; k < r.cells.size(); ++k) text += (k ? "\t" : "") + r.cells[k];
        text += '\n';
    }
    Loaded l = load(text, LayoutTweets6, 10);
    ASSERT_TRUE(l.ok);
    ASSERT_EQ(l.set.DocumentCount(), static_cast<int32_t>(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(row(l.set, static_cast<int32_t>(i)), rows[i].cells);
    }
}

// Each line has seven cells where six belong, so one must go. A surplus cell is normally glued to
// the tweet with nothing between, but one opening with # is deleted. After #tag is gone the row
// has six cells, so #next stays and lands in column 3.
TEST(DocumentSetTweets6, BrokenRowsAreRepaired) {
    struct Row { const char *name; std::string line; std::vector<std::string> cells; };
    const Row rows[] = {
        {"tweet cut in two by a tab is joined", "d\tann\tfirst half of it\tsecond half\t0.5\t0\t1",
         {"d", "ann", "first half of itsecond half", "0.5", "0", "1"}},
        {"a surplus column opening with # is deleted, the next not examined",
         "d\tbob\ttweet text here\t#tag\t#next\t0\t1", {"d", "bob", "tweet text here", "#next", "0", "1"}},
        {"leading blanks of a broken row are trimmed", "d\tcy\t  spaced text\t more text\t1\t0\t1",
         {"d", "cy", "spaced textmore text", "1", "0", "1"}},
    };
    // This line has exactly six cells and becomes row 0, which is why the cases below are looked
    // up at i + 1.
    std::string text = "header free first line long enough\tx\ty\tz\tw\tv\n";
    for (const Row &r : rows) text += r.line + "\n";
    Loaded l = load(text, LayoutTweets6, 10);
    ASSERT_TRUE(l.ok);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(row(l.set, static_cast<int32_t>(i + 1)), rows[i].cells);
    }
}

// Only chosen cells are compared, each given by row and field, so a case can aim at the awkward
// ones. An absent tag must give an empty cell and not shift the later fields. The four-field case
// shows the effect of removing line feeds: the author and the title line run together as one cell.
TEST(DocumentSetLayouts, TaggedLayoutsCutFieldsAtTheirTags) {
    struct Cell { int32_t row; uint8_t field; const char *text; };
    struct Row {
        const char *name;
        const char *file;
        int32_t dType;
        std::string delimiter;
        int32_t count;
        std::vector<Cell> cells;
    };
    const Row rows[] = {
        {"plain: one document per line", "layout0.txt", LayoutPlain, "\n", 2,
         {{0, 0, "First plain document line here"}, {1, 0, "Second plain document with  two  blanks"}}},
        {"sgml articles", "layout2.txt", LayoutSgmlArticles, "\n", 2,
         {{0, 0, "FT911-1"}, {0, 2, "910514"}, {0, 3, "FT 14 MAY 91 / Markets  rally"},
          {0, 5, "Shares rose sharply in early trading."}, {1, 1, ""}, {1, 3, "Second headline"}}},
        {"web of science, 4 fields: text outside the tags is dropped, line feeds removed", "wos.txt",
         LayoutWebOfScience4, "\n", 2,
         {{0, 0, ""}, {0, 1, "Smith, JTI A study of things"}, {0, 2, "2001"}, {1, 3, "Second abstract text.C1 Address two"}}},
        {"web of science, 5 fields: year to the line end, abstract to C1", "wos.txt", LayoutWebOfScience5, "\n", 2,
         {{0, 2, "2001"}, {0, 3, "An abstract that goes on  over two lines."}, {0, 4, "5"}, {1, 1, "Jones, K"}}},
        {"ris: values keep their hyphen, no N2 line leaves the abstract empty", "ris.txt", LayoutRis, "\n", 2,
         {{0, 1, "- Smith, J"}, {0, 4, "- The abstract of the first record"}, {1, 4, ""}, {1, 3, "- Second title without abstract"}}},
        {"fields from the file head", "fromheader.txt", LayoutFromFileHeader, "||", 3,
         {{1, 0, "First title"}, {1, 1, "First body text"}, {2, 2, "2002"}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        DocumentSet s;
        std::string path = Fixture(std::string("layouts/") + r.file);
        ASSERT_TRUE(s.LoadDocuments(path, r.dType, r.delimiter, 10));
        EXPECT_EQ(s.DocumentCount(), r.count);
        for (const Cell &c : r.cells) EXPECT_EQ(s.Text(c.row, c.field), c.text) << c.row << "," << int(c.field);
    }
}

// Setting up a layout also assigns roles such as content or date to columns, and this can happen
// without a file, through InitFieldDefs alone.
TEST(DocumentSetLayouts, RolesAndHeadersOfTheTabSeparatedLayouts) {
    DocumentSet links;
    std::string path = Fixture("layouts/links.txt");
    ASSERT_TRUE(links.LoadDocuments(path, LayoutLinks, "\n", 10));
    EXPECT_EQ(links.ContentField(), 2);
    EXPECT_EQ(links.DateTimeField(), 1);
    EXPECT_EQ(links.URLField(), 0);
    EXPECT_EQ(links.DocumentCount(), 2);
    EXPECT_EQ(links.Text(1, 0), "http://example.org/b");

    DocumentSet radian;
    path = Fixture("layouts/radian.txt");
    ASSERT_TRUE(radian.LoadDocuments(path, LayoutRadian6Articles, "\n", 10));
    ASSERT_EQ(radian.FieldCount(), 8); // the header's eight names replace the layout's seven
    EXPECT_EQ(radian.FieldName(7), "EXTRA");
    EXPECT_EQ(radian.Text(1, 3), "Content of the second article");

    DocumentSet tweets;
    // Set before the layout, so that a layout which assigned its own content column would
    // overwrite the 9 and be noticed.
    tweets.ContentField(9);
    tweets.InitFieldDefs(LayoutTweets16, "\n");
    EXPECT_EQ(tweets.FieldCount(), 16);
    EXPECT_EQ(tweets.FieldName(12), "Link URL");
    EXPECT_EQ(tweets.ContentField(), 9); // tweet layouts leave the roles alone

    DocumentSet wos;
    wos.InitFieldDefs(LayoutWebOfScience9, "\n");
    EXPECT_EQ(wos.ContentField(), 5);
    EXPECT_EQ(wos.RefListField(), 7);
    EXPECT_EQ(wos.FieldTag(1, 1), "\n");

    DocumentSet research;
    research.InitFieldDefs(LayoutResearchOutputs, "\n");
    EXPECT_EQ(research.FieldCount(), 18);
    EXPECT_EQ(research.CitedField(), 12);
    // The layout itself announces a header row; no file has been read at this point.
    EXPECT_TRUE(research.HasHeaderRow());
}

// The folder name contains a dot on purpose: the suffix must go before the extension of the file,
// not at the first dot of the path. The caller's path is changed to the new file, and FilePath()
// agrees with it.
TEST(DocumentSetLoad, KeptRecordsFileIsNamedAtTheExtension) {
    TempFolder folder;
    std::filesystem::create_directories(folder.Path("v1.2"));
    std::string path = folder.Write("v1.2/tweets.txt", "first record that passes the test\nsecond record that passes too\nx");
    DocumentSet s;
    ASSERT_TRUE(s.LoadDocuments(path, LayoutPlain, "\n", 10, 0, true));
    EXPECT_EQ(path, folder.Path("v1.2/tweets_N2.txt"));
    EXPECT_EQ(s.FilePath(), path);
    // The record x counts as 2 against a minimum of 10 and is left out. Each kept record is
    // followed by its delimiter and then by a carriage return and line feed.
    EXPECT_EQ(ReadFile(path), "first record that passes the test\n\r\nsecond record that passes too\n\r\n");
}

// The outer vector holds rows, so row 1, field 2 is f. The row count is an argument of its own and
// decides the size of the table, even when fewer rows are supplied. A path is set although nothing
// was loaded from disk.
TEST(DocumentSetTable, SetDocumentsInstallsARowsByFieldsTable) {
    DocumentSet s;
    std::vector<std::vector<std::string>> dt = {{"a", "b", "c"}, {"d", "e", "f"}};
    EXPECT_TRUE(s.SetDocuments(dt, LayoutLinks, 2));
    EXPECT_EQ(s.DocumentCount(), 2);
    EXPECT_EQ(s.Text(1, 2), "f");
    EXPECT_FALSE(s.FilePath().empty());
    DocumentSet shortTable;
    EXPECT_TRUE(shortTable.SetDocuments(dt, LayoutLinks, 5)); // more rows than given: the rest stay empty
    EXPECT_EQ(shortTable.DocumentCount(), 5);
    EXPECT_EQ(shortTable.Text(4, 0), "");
}
