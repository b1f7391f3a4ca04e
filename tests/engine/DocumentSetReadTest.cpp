// The corpus loader's parallel read and split against a serial transcription of its
// rules, on generated files shaped like real exports, and the tweet-row column repair
// against the column-by-column rule.
#include "engine/DocumentSet.h"

#include "CorpusReadOracle.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace quillmap;
using quillmap::testing::ReadFile;
using quillmap::testing::TempFolder;

namespace {

using Rng = std::mt19937;

size_t pick(Rng &rng, size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }
bool chance(Rng &rng, int percent) { return static_cast<int>(pick(rng, 100)) < percent; }

// Cell texts of real exports and of broken ones: links, emoji and other UTF-8, tags and
// quotes at the start, numbers of every form, blanks, empty cells.
const char *const kTokens[] = {
    "",       " ",          "  lead",  "#tag",     "\"quoted\"", "!alert",   ",",
    "-1",     "0",          "0.5",     ".5",       "12abc",      "word",     "caf\xc3\xa9",
    "\xf0\x9f\x98\x80 ok",  "https://t.co/AbC9", "@user_1:", "Tweet", "x y  z", "1e5", "+3",
    "\xe4\xb8\xad\xe6\x96\x87", "RT @a: #b, c!", "(paren)", "'apos", "$5", "%", "&amp;",
};

std::string cellText(Rng &rng) {
    std::string out;
    const size_t tokens = pick(rng, 4);
    for (size_t t = 0; t < tokens; ++t) {
        if (t && chance(rng, 70)) out += ' ';
        out += kTokens[pick(rng, std::size(kTokens))];
    }
    return out;
}

// A line end as exports have them, now and then an empty line or a lone CR.
std::string lineEnd(Rng &rng) {
    const size_t p = pick(rng, 100);
    if (p < 65) return "\n";
    if (p < 85) return "\r\n";
    if (p < 92) return "\n\n";
    if (p < 96) return "\r";
    return "\r\n\r\n";
}

// Rows of a tab-separated layout with `fields` columns: mostly whole rows, some short,
// some with a few or many surplus columns, some too short to be records.
std::string tabbedText(Rng &rng, size_t fields, size_t rows, const std::string &headerLine) {
    std::string text = headerLine;
    for (size_t r = 0; r < rows; ++r) {
        const size_t p = pick(rng, 100);
        size_t columns = fields;
        if (p < 10) columns = 1 + pick(rng, fields);
        else if (p < 30) columns = fields + 1 + pick(rng, 3);
        else if (p < 33) columns = fields + 10 + pick(rng, 30);
        if (chance(rng, 4)) {
            text += "ab" + lineEnd(rng); // too short for any length test
            continue;
        }
        for (size_t c = 0; c < columns; ++c) {
            if (c) text += '\t';
            if (c == 0 && chance(rng, 80)) text += "Wed Jun 05 1" + std::to_string(pick(rng, 10)) + ":00:00 +0000 2013";
            else text += cellText(rng);
        }
        text += lineEnd(rng);
    }
    if (chance(rng, 50)) text.erase(text.find_last_not_of("\r\n") + 1); // no line end after the last row
    return text;
}

// A header line for a header layout: the layout's names, other names, or names with an
// empty piece (the names stop before it).
std::string headerLine(Rng &rng, size_t fields, bool tweets) {
    std::vector<std::string> names;
    const size_t p = pick(rng, 4);
    const size_t count = p == 0 ? fields : 2 + pick(rng, fields + 4);
    for (size_t k = 0; k < count; ++k) names.push_back(k == 2 && tweets ? "Tweet" : "Col" + std::to_string(k));
    if (p == 3 && count > 2) names[1 + pick(rng, count - 1)].clear();
    std::string line;
    for (size_t k = 0; k < names.size(); ++k) line += (k ? "\t" : "") + names[k];
    return line + (chance(rng, 50) ? "\r\n" : "\n");
}

// Records of a tagged layout: its tags with text, blanks and line feeds between them,
// now and then without an end tag, separated by the record delimiter.
std::string taggedText(Rng &rng, const DocumentSet &defs, size_t records) {
    std::string text;
    for (size_t r = 0; r < records; ++r) {
        if (chance(rng, 3)) {
            text += "x" + defs.RecordDelimiter();
            continue;
        }
        const size_t pieces = 1 + pick(rng, 2 * defs.FieldCount() + 1);
        for (size_t i = 0; i < pieces; ++i) {
            const uint8_t f = static_cast<uint8_t>(pick(rng, defs.FieldCount()));
            text += defs.FieldTag(f, 0);
            text += chance(rng, 20) ? "   " : " ";
            text += cellText(rng);
            if (chance(rng, 20)) text += chance(rng, 50) ? "\n  more" : "\r\ncont  inued ";
            if (chance(rng, 70)) text += defs.FieldTag(f, 1);
        }
        text += defs.RecordDelimiter();
    }
    return text;
}

struct Case {
    std::string name;
    int32_t dType;
    std::string delimiter;
    std::string text;
    int32_t minDocLen;
    int32_t maxCount;
    bool saveValidDocs;
};

Case makeCase(Rng &rng, int32_t dType, const std::string &delimiter) {
    Case c;
    c.dType = dType;
    c.delimiter = delimiter;
    DocumentSet defs;
    defs.InitFieldDefs(dType, delimiter);
    const size_t fields = defs.FieldCount();
    const size_t records = 2500 + pick(rng, 3000);
    if (dType == LayoutFromFileHeader) {
        c.text = "3\n\"<t>\",\"</t>\",Title\n<b>, </b> ,Body\n\"<y>\",\"</y>\",\"Year, of it\"\n";
        for (size_t r = 0; r < records; ++r) {
            c.text += "<t> title " + cellText(rng) + "</t><b>" + cellText(rng) + (chance(rng, 80) ? "</b>" : "") +
                      "<y>20" + std::to_string(10 + pick(rng, 20)) + "</y>" + delimiter;
        }
    } else if (defs.LayoutMode() == 1) {
        std::string header;
        if (dType == LayoutTweets6 && chance(rng, 60)) header = headerLine(rng, fields, true);
        else if (defs.HasHeaderRow()) header = headerLine(rng, fields, false);
        c.text = tabbedText(rng, fields, records, header);
    } else if (fields == 1) {
        for (size_t r = 0; r < records; ++r) c.text += "  " + cellText(rng) + " " + cellText(rng) + "  " + delimiter;
    } else {
        c.text = taggedText(rng, defs, records);
    }
    const int32_t minLens[] = {0, 10, 16, 17, 40, 64};
    c.minDocLen = minLens[pick(rng, std::size(minLens))];
    const int32_t caps[] = {0, 0, 0, 7, static_cast<int32_t>(records / 3), static_cast<int32_t>(records * 2)};
    c.maxCount = caps[pick(rng, std::size(caps))];
    c.saveValidDocs = chance(rng, 30);
    c.name = "layout " + std::to_string(dType) + ", delimiter of " + std::to_string(defs.RecordDelimiter().size()) +
             " bytes, " + std::to_string(c.text.size()) + " bytes, MinDocLen " + std::to_string(c.minDocLen) +
             ", MaxCount " + std::to_string(c.maxCount);
    return c;
}

// Compares a loaded store with the transcription's table; stops at the first cell that
// differs so that one fault does not print a million lines.
void expectSameLoad(const DocumentSet &s, bool ok, const oracle::LiteralTable &t) {
    EXPECT_EQ(ok, t.ok);
    EXPECT_EQ(s.HasHeaderRow(), t.hasHeaderRow);
    EXPECT_EQ(s.DocumentCount(), t.count);
    EXPECT_EQ(s.WordCount(), t.wordCount);
    ASSERT_EQ(s.FieldCount(), t.names.size());
    for (size_t f = 0; f < t.names.size(); ++f) {
        EXPECT_EQ(s.FieldName(static_cast<uint8_t>(f)), t.names[f]) << "field " << f;
        EXPECT_EQ(s.FieldExpressed(static_cast<uint8_t>(f)), t.flags[f]) << "field " << f;
    }
    if (!ok || !t.ok) return;
    for (int32_t r = 0; r < t.count; ++r)
        for (size_t f = 0; f < t.names.size(); ++f)
            if (s.Cell(r, static_cast<uint8_t>(f)) != t.rows[static_cast<size_t>(r)][f]) {
                ADD_FAILURE() << "row " << r << ", field " << f << ": \"" << s.Cell(r, static_cast<uint8_t>(f))
                              << "\" where the rules give \"" << t.rows[static_cast<size_t>(r)][f] << "\"";
                return;
            }
}

// Loads every case at once, each on its own thread and store (as a window runs a load
// off its own thread), then compares each with the transcription of the rules. Answers
// how many of the cases loaded.
size_t loadAndCompare(const std::vector<Case> &cases) {
    TempFolder folder;
    const size_t n = cases.size();
    std::vector<std::string> given(n);
    for (size_t i = 0; i < n; ++i) {
        std::filesystem::create_directories(folder.Path("c" + std::to_string(i)));
        given[i] = folder.Write("c" + std::to_string(i) + "/corpus.txt", cases[i].text);
    }
    std::vector<std::string> paths = given;
    std::vector<DocumentSet> stores(n);
    std::vector<char> ok(n, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            ok[i] = stores[i].LoadDocuments(paths[i], cases[i].dType, cases[i].delimiter, cases[i].minDocLen,
                                            cases[i].maxCount, cases[i].saveValidDocs);
        });
    for (std::thread &t : threads) t.join();
    size_t loaded = 0;
    for (size_t i = 0; i < n; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        DocumentSet defs;
        defs.InitFieldDefs(c.dType, c.delimiter, given[i]);
        const oracle::LiteralTable t = oracle::LiteralLoad(defs, c.dType, c.text, c.minDocLen, c.maxCount, c.delimiter);
        expectSameLoad(stores[i], ok[i], t);
        if (t.ok && c.saveValidDocs) {
            const std::string kept = folder.Path("c" + std::to_string(i) + "/corpus_N" + std::to_string(t.count) + ".txt");
            EXPECT_EQ(paths[i], kept);
            EXPECT_EQ(ReadFile(kept), t.keptText);
        } else {
            EXPECT_EQ(paths[i], given[i]);
        }
        loaded += t.ok ? 1 : 0;
    }
    return loaded;
}

} // namespace

TEST(DocumentSetRead, LoadMatchesTheSerialRulesOnGeneratedFiles) {
    Rng rng(20240611);
    const std::pair<int32_t, std::string> layouts[] = {
        {LayoutTweets6, "\n"},        {LayoutTweets6, "\n"},        {LayoutTweets6, "\n"},
        {LayoutTweets16, "\n"},       {LayoutTweets16, "\n"},       {LayoutRadian6Articles, "\n"},
        {LayoutResearchOutputs, "\n"}, {LayoutLinks, "\n"},          {LayoutPlain, "\n"},
        {LayoutPlain, "||"},          {LayoutPlain, "aa"},          {LayoutFromFileHeader, "\n"},
        {LayoutSgmlArticles, "\n"},   {LayoutWebOfScience4, "\n"},  {LayoutWebOfScience5, "\n"},
        {LayoutWebOfScience9, "\n"},  {LayoutRis, "\n"},
    };
    for (int round = 0; round < 2; ++round) {
        std::vector<Case> cases;
        for (const auto &[dType, delimiter] : layouts) cases.push_back(makeCase(rng, dType, delimiter));
        // Nearly every generated file loads; the others still compare their failure.
        EXPECT_GE(loadAndCompare(cases), cases.size() - 2);
    }
}

// Lines of one length that divides every power of two above it, so that line ends fall
// on the last byte of every block the text may be scanned in, whatever the block size;
// with CR LF endings the carriage returns are removed first and the same holds after.
TEST(DocumentSetRead, RecordsAtTheEdgesOfScanBlocksKeepTheirRows) {
    Rng rng(11);
    std::vector<Case> cases;
    for (int32_t dType : {LayoutTweets16, LayoutTweets6, LayoutPlain})
        for (size_t length : {16, 64, 256})
            for (const char *ending : {"\n", "\r\n"}) {
                Case c{"layout " + std::to_string(dType) + ", lines of " + std::to_string(length) + " bytes" +
                           (ending[0] == '\r' ? " and CR LF" : ""),
                       dType, "\n", "", 10, 0, false};
                for (size_t r = 0; r < 5000; ++r) {
                    std::string line;
                    const size_t columns = dType == LayoutPlain ? 1 : 3 + pick(rng, 12);
                    for (size_t k = 0; k < columns; ++k) line += (k ? "\t" : "") + cellText(rng);
                    line.resize(length - 1, 'z');
                    c.text += line + ending;
                }
                cases.push_back(std::move(c));
            }
    EXPECT_EQ(loadAndCompare(cases), cases.size());
}

TEST(DocumentSetRead, TweetRepairMatchesTheColumnByColumnRule) {
    struct Row {
        const char *name;
        std::vector<std::string> cols;
        size_t fields;
    };
    const Row rows[] = {
        {"text cut by a tab", {"d", "u", "first half", "second half", "0.5", "0", "1"}, 6},
        {"deleted column lets the next one through unexamined", {"d", "u", "t", "#a", "  #b", "0", "1", "2"}, 6},
        {"the last column deleted", {"d", "u", "t", "1", "2", "3", ""}, 6},
        {"every column deleted in turn", {"", "", "", "", "", "", "", ""}, 6},
        {"leading blanks go, the unexamined keep theirs", {"  d", "u", "\"q", "  x", " y", "0", "1", "2"}, 6},
        {"numbers that stop the join", {"d", "u", "a", "b", "-0", "0.0", ".5", "1", "2"}, 6},
        {"utf-8 and control bytes", {"d", "\x01u", "caf\xc3\xa9", "\xf0\x9f\x98\x80", "x", "3", "4", "5"}, 6},
        {"fewer than four columns left", {"d", "#", "u", "v", "w"}, 2},
        {"no field at all", {"a", "b", "c", "d", "e"}, 0},
    };
    auto check = [](const std::vector<std::string> &cols, size_t fields) {
        std::vector<std::string_view> views(cols.begin(), cols.end());
        std::string joined;
        const size_t steps = RepairTweetColumns(views, fields, joined);
        const std::vector<std::string> expected = oracle::LiteralTweetRepair(cols, fields);
        EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), expected);
        size_t bytes = 0;
        for (const std::string &c : cols) bytes += c.size();
        EXPECT_LE(steps, 2 * cols.size() + bytes);
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        check(r.cols, r.fields);
    }
    Rng rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::vector<std::string> cols(pick(rng, 14));
        for (std::string &c : cols) c = cellText(rng);
        const size_t fields = pick(rng, 8);
        SCOPED_TRACE(i);
        check(cols, fields);
        if (::testing::Test::HasFailure()) break;
    }
}

// The row of a tweet whose text was cut by `joins` pairs of tabs around a blank column:
// the blank columns go and the pieces join the text again.
struct CutRow {
    std::string line;
    std::string text;
};
CutRow cutRow(size_t joins) {
    CutRow r{"Wed Jun 05 10:00:00 +0000 2013\tann\tw0", "w0"};
    for (size_t i = 1; i <= joins; ++i) {
        const std::string piece = "w" + std::to_string(i);
        r.line += "\t \t" + piece;
        r.text += piece;
    }
    r.line += "\t0.5\t0\t1";
    return r;
}

TEST(DocumentSetRead, RepairOfAMegabyteOfSurplusTabsIsLinear) {
    for (size_t joins : {1, 2, 5, 40}) {
        SCOPED_TRACE(joins);
        std::vector<std::string> cols = oracle::LiteralSplit(cutRow(joins).line, "\t");
        std::vector<std::string_view> views(cols.begin(), cols.end());
        std::string joined;
        RepairTweetColumns(views, 6, joined);
        EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), oracle::LiteralTweetRepair(cols, 6));
    }
    // The steps on rows of growing length, checked before the megabyte row is loaded.
    for (size_t joins : {1000, 30000}) {
        const CutRow r = cutRow(joins);
        std::vector<std::string> cols = oracle::LiteralSplit(r.line, "\t");
        std::vector<std::string_view> views(cols.begin(), cols.end());
        std::string joined;
        ASSERT_LE(RepairTweetColumns(views, 6, joined), 2 * r.line.size()) << joins << " joins";
    }
    const CutRow r = cutRow(size_t{1} << 19);
    ASSERT_GE(static_cast<size_t>(std::count(r.line.begin(), r.line.end(), '\t')), size_t{1} << 20);
    TempFolder folder;
    std::string path = folder.Write("cut.txt", r.line + "\r\nWed Jun 05 11:00:00 +0000 2013\tbob\tan ordinary tweet\t1\t0\t1\r\n");
    DocumentSet s;
    ASSERT_TRUE(s.LoadDocuments(path, LayoutTweets6, "\n", 10));
    ASSERT_EQ(s.DocumentCount(), 2);
    const std::vector<std::string> first = {"Wed Jun 05 10:00:00 +0000 2013", "ann", r.text, "0.5", "0", "1"};
    for (uint8_t f = 0; f < 6; ++f) EXPECT_EQ(s.Cell(0, f), first[f]) << "field " << int(f);
    EXPECT_EQ(s.Cell(1, 2), "an ordinary tweet");
}

namespace {

class RecordingHost : public Host {
public:
    void Yield() override { ++yields; }
    void Status(const std::string &text) override {
        texts.push_back(text);
        threads.push_back(std::this_thread::get_id());
    }
    int yields = 0;
    std::vector<std::string> texts;
    std::vector<std::thread::id> threads;
};

} // namespace

TEST(DocumentSetRead, ProgressComesFromTheLoadingThreadAndTheLoadNeverYields) {
    Rng rng(3);
    TempFolder folder;
    std::string text = tabbedText(rng, 6, 6000, "");
    for (int i = 0; i < 200; ++i) text += cutRow(50).line + "\n";
    std::string path = folder.Write("tweets.txt", text);
    DocumentSet s;
    RecordingHost host;
    s.SetHost(&host);
    bool ok = false;
    std::thread::id loader;
    std::thread t([&] {
        loader = std::this_thread::get_id();
        ok = s.LoadDocuments(path, LayoutTweets6, "\n", 10);
    });
    t.join();
    ASSERT_TRUE(ok);
    EXPECT_EQ(host.yields, 0);
    ASSERT_EQ(host.texts.size(), 2u);
    EXPECT_EQ(host.texts[0], "Reading " + path + " ...");
    EXPECT_EQ(host.texts[1], "Splitting " + std::to_string(s.DocumentCount()) + " records into fields ...");
    for (std::thread::id id : host.threads) EXPECT_EQ(id, loader);
}
