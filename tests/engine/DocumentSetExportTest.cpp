/*
 * Exports stores as tab-separated text or RIS records into a temporary folder and checks the bytes
 * read back from disk. The stores come from literal rows or from a loaded fixture, and field names
 * or roles are set before the export that should show them. Results are compared with a literal, a
 * fixture file or a second store loaded from the copy. Failed exports are checked for what they
 * leave on disk.
 */
#include "engine/DocumentSet.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quillmap;
using quillmap::testing::Fixture;
using quillmap::testing::ReadFile;
using quillmap::testing::TempFolder;

namespace {

DocumentSet storeOf(const std::vector<std::vector<std::string>> &rows) {
    DocumentSet s;
    s.SetDocuments(rows, LayoutPlain, static_cast<int32_t>(rows.size()));
    return s;
}

// Shows CR and LF so that a difference in line ends is visible in a failure.
std::string visible(const std::string &bytes) {
    std::string out;
    for (char c : bytes) {
        // A line feed stays in the output after its mark, so a long file still prints line by
        // line.
        if (c == '\r') out += "<CR>";
        else if (c == '\n') out += "<LF>\n";
        else if (c == '\t') out += "<TAB>";
        else out += c;
    }
    return out;
}

} // namespace

TEST(DocumentSetExport, TabSeparatedCopies) {
    struct Row {
        const char *name;
        std::vector<std::vector<std::string>> rows;
        bool headers;
        std::string expected;
    };
    // The header line ends with a tab after its last name, while rows have tabs only between
    // cells: three empty cells give two tabs. Each CR or LF turns into its own blank, so CR LF
    // inside a cell leaves two.
    const Row rows[] = {
        {"no header, no rows", {}, false, ""},
        {"header of a store without rows", {}, true, "All Text\t\r\n"},
        {"all cells empty", {{"", "", ""}, {"x", "", "z"}}, false, "\t\t\r\nx\t\tz\r\n"},
        {"tab, CR and LF inside cells become blanks", {{"a\tb", "c\r\nd"}, {"e\nf", "g\rh"}}, false,
         "a b\tc  d\r\ne f\tg h\r\n"},
        {"bytes pass unchanged", {{"caf\xc3\xa9", "\xe9t\xe9"}}, false, "caf\xc3\xa9\t\xe9t\xe9\r\n"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TempFolder folder;
        DocumentSet s = storeOf(r.rows);
        const std::string path = folder.Path("copy.txt");
        // A failed ASSERT ends the whole test, so later rows are not tried; a failed EXPECT lets
        // them run.
        ASSERT_TRUE(s.ExportTSV(path, r.headers));
        const std::string got = ReadFile(path);
        EXPECT_EQ(got, r.expected) << visible(got);
    }
}

TEST(DocumentSetExport, HeaderLineMatchesTheFixture) {
    DocumentSet s = storeOf({{"a", "b"}, {"c", ""}});
    s.FieldName(0, "Name");
    s.FieldName(1, "Value");
    TempFolder folder;
    const std::string path = folder.Path("copy.txt");
    ASSERT_TRUE(s.ExportTSV(path));
    const std::string expected = ReadFile(Fixture("exports/two_rows.tsv"));
    const std::string got = ReadFile(path);
    EXPECT_EQ(got, expected) << "got:\n" << visible(got) << "\nexpected:\n" << visible(expected);
}

TEST(DocumentSetExport, ReportsFailureAndLeavesTheTargetAlone) {
    DocumentSet s = storeOf({{"a", "b"}});
    TempFolder folder;
    EXPECT_FALSE(s.ExportTSV(folder.Path("missing/copy.txt")));
    EXPECT_FALSE(s.ExportRIS(folder.Path("missing/records.ris")));
    // A folder where the file should go is not replaced.
    const std::string dir = folder.Path("taken");
    std::filesystem::create_directory(dir);
    folder.Write("taken/inside.txt", "keep");
    EXPECT_FALSE(s.ExportTSV(dir));
    EXPECT_EQ(ReadFile(folder.Path("taken/inside.txt")), "keep");
    // No temporary file is left behind.
    size_t entries = 0;
    // Only direct children of the root are counted, so a "missing" folder created by the failed
    // exports would show up here too.
    for (auto &e : std::filesystem::directory_iterator(folder.Root())) entries += e.path().filename() != "taken";
    EXPECT_EQ(entries, 0u);
}

TEST(DocumentSetExport, ReSavedTweetsLoadBackUnchanged) {
    DocumentSet s;
    // Not const, because LoadDocuments can rewrite the path it is given when it saves the valid
    // documents.
    std::string path = Fixture("tweets/layout8.txt");
    ASSERT_TRUE(s.LoadDocuments(path, LayoutTweets16, "\n"));
    s.DeriveLinksField(2, "Extracted Links", 12);
    TempFolder folder;
    std::string copy = folder.Path("layout8.txt_");
    ASSERT_TRUE(s.ExportTSV(copy, false));
    DocumentSet back;
    ASSERT_TRUE(back.LoadDocuments(copy, LayoutTweets16, "\n"));
    // Both counts must match first, since the loops index the second store by the ranges of the
    // first.
    ASSERT_EQ(back.DocumentCount(), s.DocumentCount());
    ASSERT_EQ(back.FieldCount(), s.FieldCount());
    for (int32_t r = 0; r < s.DocumentCount(); ++r)
        for (uint8_t f = 0; f < s.FieldCount(); ++f) EXPECT_EQ(back.Text(r, f), s.Text(r, f)) << r << "," << int(f);
}

TEST(DocumentSetExport, RisRecordsFromTheRoleFields) {
    DocumentSet s = storeOf({{"first text", "ann", "01/05/11 10:00:00", "A title"},
                             {"second text", "bob", "02/05/11 11:30:00", ""}});
    s.ContentField(0);
    s.AuthorField(1);
    s.DateTimeField(2);
    s.TitleField(3);
    TempFolder folder;
    const std::string path = folder.Path("records.ris");
    ASSERT_TRUE(s.ExportRIS(path));
    const std::string expected = ReadFile(Fixture("exports/two_records.ris"));
    const std::string got = ReadFile(path);
    EXPECT_EQ(got, expected) << "got:\n" << visible(got) << "\nexpected:\n" << visible(expected);

    // Roles never set name column 0; a role past the last field gives an empty value.
    DocumentSet t = storeOf({{"only", "other"}});
    // The store has fields 0 and 1 only, so 9 leaves TI empty, while AU, PY and AB fall back to
    // "only" from column 0.
    t.TitleField(9);
    // Writes over the two records exported above; the full comparison shows that nothing of them
    // remains.
    ASSERT_TRUE(t.ExportRIS(path));
    EXPECT_EQ(ReadFile(path), "TY - \r\nAN - \r\nAU - only\r\nPY - only\r\nTI - \r\nT2 - \r\nAB - only\r\n"
                              "DO - \r\nUR - \r\nER - \r\n\r\n");
}
