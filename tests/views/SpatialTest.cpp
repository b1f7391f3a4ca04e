/*
 * Drives Spatial through a full layout run and through its separate parts. The LayoutFolders tests
 * call GraphVisLayout_CLI on shell scripts that act as the layout programs and take their orders
 * from files beside them: plain.txt becomes the output and exit.txt the exit code, so both must be
 * in place before the call. The other tests feed text straight to SetGraphFromDot and
 * loadPlainText, with no process involved. Two of them compare the class with slow, literal
 * recounts on random input. RecordingPrompter gathers messages and clipboard text, so a test can
 * tell a reported failure from a silent one.
 */
#include "views/Spatial.h"

#include "engine/Numbers.h"
#include "platform/Prompter.h"
#include "views/ShellAndWait.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>

using namespace quillmap;
namespace fs = std::filesystem;

namespace {

class CountingHost : public Host {
public:
    void Yield() override { ++yields; }
    int yields = 0;
};

struct Box {
    BoxStyle style;
    QString title;
    QString text;
};

// Records every message box; each test states the boxes it expects, so any other box fails it.
class RecordingPrompter : public Prompter {
public:
    // Answers Ok at once, so a run that reports a failure carries on without a user; the test
    // judges the recorded box afterwards.
    Answer Message(BoxStyle style, const QString &title, const QString &text) override {
        boxes.push_back({style, title, text});
        return Answer::Ok;
    }
    // ADD_FAILURE marks the test as failed and goes on. FAIL would not compile here, since it
    // returns without a value.
    QString OpenFile(const QString &, const QString &, const QString &, const QString &) override {
        ADD_FAILURE() << "unexpected file dialog";
        return {};
    }
    bool OpenLink(const QString &) override {
        ADD_FAILURE() << "unexpected link";
        return false;
    }
    void SetClipboardText(const QString &text) override { clipboard.push_back(text); }
    void SetClipboardImage(const QImage &) override { ADD_FAILURE() << "unexpected clipboard image"; }

    std::vector<Box> boxes;
    std::vector<QString> clipboard;
};

// A file that cannot be opened reads as an empty string, the same as an empty file. Binary mode
// keeps CR LF pairs as they are, which the comparisons of exchange files rely on.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream closes when the function returns, so the text is complete on disk before a script is
// started that reads it.
void writeFile(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A missing fixture gives empty text and no failure of its own; it shows up later, in the checks
// on the result.
std::string fixture(const char *name) { return readFile(std::string(QUILLMAP_FIXTURES) + "/" + name); }

// Splits at LF alone, so a CR stays at the end of its line. A closing LF adds no empty line:
// "a\nb\n" gives two entries.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Switches to a locale with "," as the decimal mark while it lives, where the system has one.
class CommaLocale {
public:
    // With nullptr, setlocale just reports the current locale. The text it returns may be
    // overwritten by the next call, so it is copied into saved_ before the switch.
    CommaLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {
        // Systems spell the name either way. If neither is installed, setlocale returns null and
        // changes nothing, and the test runs on in the old locale.
        active = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE.utf8");
    }
    // The locale belongs to the whole process, so without this step the tests that run later would
    // inherit the comma.
    ~CommaLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool active = false;

private:
    std::string saved_;
};

// A fake layout program: records its name and arguments in args.txt beside itself, copies
// plain.txt (when there) to the file named by -o, and exits with the code in exit.txt (0 without).
const char *const kFakeLayout = R"(#!/bin/sh
dir=$(dirname -- "$0")
{ basename -- "$0"; for a in "$@"; do printf '%s\n' "$a"; done; } > "$dir/args.txt"
for a in "$@"; do
  case "$a" in
    -o*) if [ -f "$dir/plain.txt" ]; then cp -- "$dir/plain.txt" "${a#-o}"; fi ;;
  esac
done
code=0
if [ -f "$dir/exit.txt" ]; then code=$(cat "$dir/exit.txt"); fi
exit "$code"
)";

// A scratch folder holding a folder named like `a b $(touch X) "q"` with the fake layout
// programs in it; the test runs with the scratch folder as its working folder, so a shell
// that ran `touch X` would leave X there.
class LayoutFolders : public ::testing::Test {
protected:
    // mkdtemp writes the unique name over the X's in place, hence the writable buffer. A fatal
    // failure in here makes gtest skip the test body.
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "quillmap-spatial-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        root = templ;
        // Blanks, a command substitution, both kinds of quotes and the separators ; & | would each
        // change a command line that went through a shell unquoted.
        odd = root + "/a b $(touch X) \"q\" 'x';&|";
        ASSERT_TRUE(fs::create_directory(odd));
        for (const char *name : {"sfdp", "neato", "fdp"}) {
            const std::string path = odd + "/" + name;
            writeFile(path, kFakeLayout);
            // A file made by ofstream has no execute permission, so the scripts could not be
            // started without this.
            ASSERT_EQ(chmod(path.c_str(), 0755), 0);
        }
        previous = fs::current_path();
        fs::current_path(root);
    }
    // Leaves the scratch folder before deleting it, so the process does not stay in a working
    // folder that is gone. The error code overload keeps a failed removal from throwing.
    void TearDown() override {
        fs::current_path(previous);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // A stray `touch X` writes to the working folder of whichever process ran it, so the scratch
    // folder, the program folder and the folder the tests were started from are all checked.
    bool nothingTouched() const {
        return !fs::exists(root + "/X") && !fs::exists(odd + "/X") && !fs::exists(previous / "X");
    }

    std::string root, odd;
    fs::path previous;
};

struct Point { float x, y; };

// The coordinates of layout_tree_plain.txt by node number (id - 1); id 12 has no line.
const Point kTreePlain[] = {{0.125f, 3.0f},   {4.0625f, 1.75f}, {5.375f, 1.0f}, {3.5f, 0.25f},
                            {2.0f, 1.125f},   {0.75f, 0.625f},  {1.25f, 2.875f}, {3.125f, 3.0625f},
                            {4.625f, 2.5f},   {1.5f, 2.25f},    {2.75f, 0.5f}};

// The edges of layout_tree.dot, in the order of its lines.
const WeightedEdge kTreeEdges[] = {{0.1f, 0, 9}, {0.2f, 9, 10}, {0.3f, 0, 1}, {0.4f, 1, 2}, {0.5f, 2, 3},
                                   {0.6f, 3, 4}, {0.7f, 4, 5},  {0.8f, 5, 6}, {0.9f, 6, 7}, {1.0f, 7, 8}};

// The count is asserted first because the loop indexes ten edges; a failed ASSERT leaves this
// helper but not the calling test. Node numbers are ids less one, so {0.1f, 0, 9} stands for the
// edge between ids 1 and 10.
void expectTreeEdges(const Spatial &s) {
    ASSERT_EQ(s.EdgeCount(), 10);
    for (int32_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.GetEdge(i).Weight, kTreeEdges[i].Weight);
        EXPECT_EQ(s.GetEdge(i).NodeA, kTreeEdges[i].NodeA);
        EXPECT_EQ(s.GetEdge(i).NodeB, kTreeEdges[i].NodeB);
    }
}

} // namespace

TEST_F(LayoutFolders, FakeLayoutRunsWithOddPathsUninterpreted) {
    writeFile(odd + "/plain.txt", fixture("layout_tree_plain.txt"));
    CountingHost host;
    RecordingPrompter prompter;
    Spatial s(host, &prompter);
    s.setWorkRoot(odd);
    const std::string graph = fixture("layout_tree.dot");
    // The call rewrites both strings: gvPath goes in as the program folder and comes out as a
    // command line, and dot loses its blanks. The untouched text stays in graph for the comparison
    // with gvin.txt.
    std::string gvPath = odd, dot = graph;

    // The last two arguments are the node count and the id of the first node: 12 nodes with ids 1
    // to 12, held as numbers 0 to 11.
    ASSERT_TRUE(s.GraphVisLayout_CLI(gvPath, "sfdp", dot, 12, 1));
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_TRUE(nothingTouched());

    // One work folder of its own, inside the work root, with the exchange files' usual names.
    const std::string wf = s.workFolder();
    EXPECT_EQ(fs::path(wf).parent_path(), fs::path(odd));
    // The program is given the text with its blanks still in and one line end added; the stripping
    // affects the caller's string alone.
    EXPECT_EQ(readFile(wf + "/gvin.txt"), graph + "\r\n");
    EXPECT_EQ(readFile(wf + "/gvout.txt"), fixture("layout_tree_plain.txt"));

    // The program got exactly four arguments, the output path directly after -o.
    const std::vector<std::string> expectedArgs = {"sfdp", wf + "/gvin.txt", "-Tplain", "-o" + wf + "/gvout.txt"};
    // The first entry is the script's own file name, which it writes ahead of its arguments; this
    // shows which program was started.
    EXPECT_EQ(lines(readFile(odd + "/args.txt")), expectedArgs);
    // GVPath now holds the command line as shown in messages.
    EXPECT_EQ(gvPath, "\"" + odd + "/sfdp\" \"" + wf + "/gvin.txt\" -Tplain -o\"" + wf + "/gvout.txt\"");
    // The graph text lost its tabs and blanks on the way through.
    EXPECT_EQ(dot.find_first_of(" \t"), std::string::npos);

    EXPECT_EQ(s.NodeCount(), 12);
    EXPECT_EQ(s.ScaleX(), 5.5f);
    EXPECT_EQ(s.ScaleY(), 3.25f);
    for (int32_t n = 0; n < 11; ++n) {
        SCOPED_TRACE(n);
        // Exact comparison works because the table holds multiples of 1/16, which a float stores
        // without rounding.
        EXPECT_EQ(s.X(n), kTreePlain[n].x);
        EXPECT_EQ(s.Y(n), kTreePlain[n].y);
    }
    // Id 12 has no line: the bottom of the layout, at 11/12 of its width.
    EXPECT_EQ(s.X(11), static_cast<float>(11.0 / 12.0 * 5.5));
    // A thousandth of the height, here 0.00325. The division is done in float because the
    // comparison is exact.
    EXPECT_EQ(s.Y(11), 3.25f / 1000.0f);
    EXPECT_GE(host.yields, 12) << "the read-back yields once per node";

    expectTreeEdges(s);
    // The edges form one path, 10-9-0-1 and on to 8. Its two ends, 10 and 8, have degree 1, and
    // node 11 is on no edge. The degrees add up to 20, twice the ten edges.
    const int32_t degrees[] = {2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 1, 0};
    for (int32_t n = 0; n < 12; ++n) EXPECT_EQ(s.NodeDegree(n), degrees[n]) << n;
}

// The name is matched with regard to case, and whatever is not one of the three known names falls
// back to sfdp. That is why "NEATO", "dot" and the empty name expect sfdp.
TEST_F(LayoutFolders, AlgorithmChoosesTheProgram) {
    struct Row { const char *algorithm; const char *program; };
    const Row rows[] = {{"sfdp", "sfdp"}, {"neato", "neato"}, {"fdp", "fdp"},
                        {"dot", "sfdp"},  {"NEATO", "sfdp"},  {"", "sfdp"}};
    writeFile(odd + "/plain.txt", fixture("layout_tree_plain.txt"));
    RecordingPrompter prompter;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.algorithm);
        Spatial s(Host::None(), &prompter);
        s.setWorkRoot(root);
        std::string gvPath = odd, dot = fixture("layout_tree.dot");
        EXPECT_TRUE(s.GraphVisLayout_CLI(gvPath, r.algorithm, dot, 12, 1));
        EXPECT_EQ(lines(readFile(odd + "/args.txt")).at(0), r.program);
        // The 4 counts the two quotes, the slash and the closing blank around folder and program
        // name, so the compared prefix for "sfdp" is odd.size() + 8 characters long.
        EXPECT_EQ(gvPath.substr(0, odd.size() + 4 + std::string(r.program).size()),
                  "\"" + odd + "/" + r.program + "\" ");
    }
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_TRUE(nothingTouched());
}

// Each row spoils one stage of the run and leaves the others in order, so the single box can be
// traced to that stage.
TEST_F(LayoutFolders, FailuresShowTheCommandLine) {
    struct Row {
        const char *name;
        const char *exitCode;   // nullptr: exit 0
        const char *plain;      // fixture copied as the output, nullptr: none, "": an empty file
        const char *graphText;  // nullptr: layout_tree.dot
    };
    // Three head lines followed directly by the closing brace, so there is no line left for an
    // edge. The rows keep a pointer into this string, which therefore has to outlive them.
    const std::string noEdges = "graph G {\r\n\tnode [shape=plaintext];\r\n\tedge [weight=1.0];\r\n}";
    const Row rows[] = {
        {"non-zero exit with an output", "3", "layout_tree_plain.txt", nullptr},
        {"no output", nullptr, nullptr, nullptr},
        {"empty output", nullptr, "", nullptr},
        {"output cut inside a node line", nullptr, "cut", nullptr},
        {"graph text without edge lines", nullptr, "layout_tree_plain.txt", noEdges.c_str()},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Clears what the row before set up; otherwise the exit code 3 of the first row would make
        // the later rows fail for the wrong reason. Removing a file that is not there is no error.
        fs::remove(odd + "/exit.txt");
        fs::remove(odd + "/plain.txt");
        if (r.exitCode) writeFile(odd + "/exit.txt", r.exitCode);
        // Null leaves plain.txt out, so the script writes no output at all, while "" makes it copy
        // an empty file. The "cut" text ends after "node 1 0.125", three fields where a node line
        // needs four to give x and y.
        if (r.plain) {
            const std::string name = r.plain;
            writeFile(odd + "/plain.txt", name.empty() ? std::string()
                                          : name == "cut" ? std::string("graph 1 5.5 3.25\nnode 1 0.125\n")
                                                          : fixture(r.plain));
        }
        RecordingPrompter prompter;
        Spatial s(Host::None(), &prompter);
        s.setWorkRoot(odd);
        std::string gvPath = odd, dot = r.graphText ? std::string(r.graphText) : fixture("layout_tree.dot");
        EXPECT_FALSE(s.GraphVisLayout_CLI(gvPath, "sfdp", dot, 12, 1));
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].style, BoxStyle::OkCritical);
        EXPECT_EQ(prompter.boxes[0].title, "Graph layout failed");
        // The box repeats the command line left in gvPath, so that string must be rewritten on
        // failure as well.
        EXPECT_EQ(prompter.boxes[0].text, "Command:" + QString::fromStdString(gvPath));
        EXPECT_TRUE(QString::fromStdString(gvPath).startsWith("\"" + QString::fromStdString(odd) + "/sfdp\""));
    }
    EXPECT_TRUE(nothingTouched());
}

// The folder is never created, so no program starts. Unlike a run that started and then failed,
// this is expected to return false without a box and to leave the edges empty.
TEST_F(LayoutFolders, ProgramThatCannotStartFailsWithoutMessage) {
    RecordingPrompter prompter;
    Spatial s(Host::None(), &prompter);
    s.setWorkRoot(root);
    std::string gvPath = root + "/no graphviz here", dot = fixture("layout_tree.dot");
    EXPECT_FALSE(s.GraphVisLayout_CLI(gvPath, "sfdp", dot, 12, 1));
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(s.EdgeCount(), 0);
}

TEST_F(LayoutFolders, EachRunStartsWithoutTheLastRunsOutput) {
    writeFile(odd + "/plain.txt", fixture("layout_tree_plain.txt"));
    RecordingPrompter prompter;
    Spatial s(Host::None(), &prompter);
    s.setWorkRoot(root);
    std::string gvPath = odd, dot = fixture("layout_tree.dot");
    ASSERT_TRUE(s.GraphVisLayout_CLI(gvPath, "sfdp", dot, 12, 1));
    const std::string first = s.workFolder();

    // The program now writes nothing: the earlier output must not be taken for this run's.
    fs::remove(odd + "/plain.txt");
    // The first call turned gvPath into a command line and stripped dot, so both need fresh values
    // before a second run.
    gvPath = odd;
    dot = fixture("layout_tree.dot");
    EXPECT_FALSE(s.GraphVisLayout_CLI(gvPath, "sfdp", dot, 12, 1));
    EXPECT_EQ(prompter.boxes.size(), 1u);
    // Both runs used the same object and work root, so a new folder name shows that no exchange
    // file of the first run could be read again.
    EXPECT_NE(s.workFolder(), first);
    EXPECT_FALSE(fs::exists(first)) << "the earlier run's folder is removed";

    // The object's work folder goes with it.
    const std::string last = s.workFolder();
    { Spatial moved(std::move(s)); }
    // The folder has to go with the object that took it over. Had the move left it with s, it
    // would still be here, since s lives until the end of the test.
    EXPECT_FALSE(fs::exists(last));
}

TEST_F(LayoutFolders, RealSfdpLaysOutASmallTree) {
    // A missing sfdp fails this test instead of skipping it, so the real program is not left
    // untested unnoticed.
    ASSERT_TRUE(fs::exists("/usr/bin/sfdp")) << "Graphviz (sfdp) is needed";
    CommaLocale comma; // Graphviz and the read-back both keep "." whatever the locale
    RecordingPrompter prompter;
    Spatial s(Host::None(), &prompter);
    s.setWorkRoot(odd);
    std::string gvPath = "/usr/bin", dot = fixture("layout_tree.dot");
    ASSERT_TRUE(s.GraphVisLayout_CLI(gvPath, "sfdp", dot, 12, 1)) << readFile(s.workFolder() + "/stderr.log");
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_TRUE(nothingTouched());

    // Read Graphviz's own output independently: name -> x, y.
    const std::vector<std::string> out = lines(readFile(s.workFolder() + "/gvout.txt"));
    ASSERT_FALSE(out.empty());
    // from_chars takes "." as the decimal mark in every locale, so this check stays right while
    // CommaLocale is in force. Text that is no number leaves 0.
    auto number = [](const std::string &t) {
        double v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    };
    // Reading with >> treats a run of blanks as one separator, unlike splitBlanks further down.
    auto split = [](const std::string &line) {
        std::vector<std::string> f;
        std::istringstream in(line);
        for (std::string w; in >> w;) f.push_back(w);
        return f;
    };
    const std::vector<std::string> graphLine = split(out[0]);
    ASSERT_GE(graphLine.size(), 4u);
    // The file is read as double here and held as float in Spatial, so the comparison allows the
    // few units of rounding that EXPECT_FLOAT_EQ permits.
    EXPECT_FLOAT_EQ(s.ScaleX(), number(graphLine[2]));
    EXPECT_FLOAT_EQ(s.ScaleY(), number(graphLine[3]));
    std::map<std::string, std::pair<double, double>> placed;
    for (const std::string &line : out) {
        const std::vector<std::string> f = split(line);
        // Node lines carry the name, x and y in fields 1 to 3. Edge lines and the closing line
        // fail the test on the first field.
        if (f.size() >= 4 && f[0] == "node") placed[f[1]] = {number(f[2]), number(f[3])};
    }
    EXPECT_EQ(placed.size(), 11u) << "Graphviz places only the nodes that edges name";
    for (int32_t n = 0; n < 11; ++n) {
        SCOPED_TRACE(n);
        const auto &p = placed.at(std::to_string(n + 1));
        EXPECT_FLOAT_EQ(s.X(n), p.first);
        EXPECT_FLOAT_EQ(s.Y(n), p.second);
    }
    // Ids 1, 10 and 11 each got their own line.
    EXPECT_FALSE(s.X(0) == s.X(9) && s.Y(0) == s.Y(9));
    // Matching an id by its first digits alone could take the line of 10 or 11 for id 1, and two
    // of these nodes would then share a place.
    EXPECT_FALSE(s.X(0) == s.X(10) && s.Y(0) == s.Y(10));
    EXPECT_EQ(s.X(11), static_cast<float>(11.0 / 12.0 * s.ScaleX()));
    EXPECT_EQ(s.Y(11), s.ScaleY() / 1000.0f);
    expectTreeEdges(s);
}

TEST(Spatial, SetGraphFromDotReadsTheEdgeLines) {
    // A number reader bound to the locale would stop at the "." and turn 0.25000 into 0.
    CommaLocale comma;
    // Edges are looked for after the first three lines and before the last, whatever the head
    // lines say; one row below uses just "n" and "e" for two of them.
    const std::string head = "graph G {\r\n\tnode [shape=plaintext,height=.0,width=.0];\r\n\tedge [weight=1.0];\r\n";
    struct Row {
        const char *name;
        std::string text;
        int32_t firstNode;
        bool ok;
        std::vector<WeightedEdge> edges;
    };
    // Stored node numbers are the ids less firstNode: "4 - - 6" with firstNode 1 becomes nodes 3
    // and 5. The row with a line end after the brace fails, as the brace is then no longer the
    // last line.
    const Row rows[] = {
        {"ids from 1", head + "\t1 -- 2 [len=0.25000];\r\n\t2 -- 3 [len=0.50000];\r\n}", 1, true,
         {{0.25f, 0, 1}, {0.5f, 1, 2}}},
        {"ids from 0", head + "\t0 -- 1 [len=0.75000];\r\n}", 0, true, {{0.75f, 0, 1}}},
        {"line feeds only, blanks anywhere", "graph G {\nn\ne\n 4 - - 6 [ len = 1.5 ] ; \n}", 1, true,
         {{1.5f, 3, 5}}},
        {"no edge line", head + "}", 1, false, {}},
        {"line end after the closing brace", head + "\t1 -- 2 [len=0.25000];\r\n}\r\n", 1, false, {}},
        {"edge line that names no nodes", head + "\tlabel=x;\r\n}", 1, false, {}},
        {"too few lines", "graph G {}", 1, false, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Spatial s;
        // Loads one edge first, so the rows that fail also show that the old edge is dropped and
        // not kept beside a false result.
        std::string old = head + "\t1 -- 2 [len=0.1];\r\n}";
        ASSERT_TRUE(s.SetGraphFromDot(old, 1));
        std::string dot = r.text;
        EXPECT_EQ(s.SetGraphFromDot(dot, r.firstNode), r.ok);
        EXPECT_EQ(dot.find_first_of(" \t"), std::string::npos);
        ASSERT_EQ(s.EdgeCount(), static_cast<int32_t>(r.edges.size())) << "the earlier edges are replaced";
        for (size_t i = 0; i < r.edges.size(); ++i) {
            EXPECT_EQ(s.GetEdge(static_cast<int32_t>(i)).Weight, r.edges[i].Weight);
            EXPECT_EQ(s.GetEdge(static_cast<int32_t>(i)).NodeA, r.edges[i].NodeA);
            EXPECT_EQ(s.GetEdge(static_cast<int32_t>(i)).NodeB, r.edges[i].NodeB);
        }
        // One past the last edge, which is index 0 in the rows without edges, must give -1 for
        // both nodes and not read beyond the list.
        const WeightedEdge outside = s.GetEdge(s.EdgeCount());
        EXPECT_EQ(outside.NodeA, -1);
        EXPECT_EQ(outside.NodeB, -1);
    }
}

TEST(Spatial, NodeDegreeMatchesCountingEveryEdge) {
    // A fixed seed brings a failing round back on the next run.
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        const int n = 1 + static_cast<int>(rng() % 12);
        const int edges = 1 + static_cast<int>(rng() % 25);
        std::string dot = "graph G {\r\nx\r\ny\r\n";
        for (int e = 0; e < edges; ++e) {
            const int a = static_cast<int>(rng() % (n + 3)) - 1; // ids 0..n+1 with FirstNode 1: nodes -1..n
            const int b = rng() % 4 == 0 ? a : static_cast<int>(rng() % (n + 3)) - 1; // self-loops on purpose
            dot.append("\t").append(std::to_string(a)).append(" -- ").append(std::to_string(b)).append(" [len=0.5];\r\n");
        }
        dot += "}";
        Spatial s;
        ASSERT_TRUE(s.SetGraphFromDot(dot, 1));
        // The range goes beyond the n nodes on both sides, because edges may name such numbers and
        // NodeDegree has to count them like the rest.
        for (int32_t i = -3; i < n + 3; ++i) {
            // An edge from a node to itself adds one here, not two, since the test is whether
            // either end matches.
            int32_t literal = 0;
            for (const WeightedEdge &e : s.Edges())
                if (e.NodeA == i || e.NodeB == i) ++literal;
            ASSERT_EQ(s.NodeDegree(i), literal) << "round " << round << " node " << i;
        }
    }
}

namespace {

// The read-back as written: the text joined with a CR after every line, one search per id
// for "node ", the id and a blank, that line split at blanks.
struct LiteralPlain {
    // Stays false on an early return, when the scales and some coordinates may already be filled
    // in; they mean nothing then.
    bool ok = false;
    float scaleX = 0, scaleY = 0;
    // Node n has its x at 2n and its y at 2n + 1.
    std::vector<float> coords;
};

// Every single blank separates, so "a  b" with two blanks gives "a", an empty field and "b". An
// empty line still gives one field, which keeps the size checks below simple.
std::vector<std::string> splitBlanks(const std::string &line) {
    std::vector<std::string> f;
    size_t begin = 0;
    for (;;) {
        size_t blank = line.find(' ', begin);
        f.push_back(line.substr(begin, blank == std::string::npos ? std::string::npos : blank - begin));
        if (blank == std::string::npos) return f;
        begin = blank + 1;
    }
}

LiteralPlain literalLoad(const std::string &raw, int32_t firstNode, int32_t nodeCount) {
    std::string text;
    for (size_t pos = 0; pos < raw.size();) {
        // LF, CR and CR LF each end one line. A last line without an end is taken too and gets its
        // CR like the others, so the searches below find one after every line.
        size_t end = raw.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = raw.size();
        text += raw.substr(pos, end - pos) + "\r";
        // Steps over the LF of a CR LF pair, which would otherwise count as an empty line of its
        // own.
        if (end + 1 < raw.size() && raw[end] == '\r' && raw[end + 1] == '\n') ++end;
        pos = end + 1;
    }
    LiteralPlain r;
    r.coords.assign(2 * static_cast<size_t>(nodeCount), 0.0f);
    const std::vector<std::string> head = splitBlanks(text.substr(0, text.find('\r')));
    if (head.size() < 4) return r;
    r.scaleX = static_cast<float>(Val(head[2]));
    r.scaleY = static_cast<float>(Val(head[3]));
    for (int32_t id = firstNode; id < firstNode + nodeCount; ++id) {
        const int32_t n = id - firstNode;
        // The blank after the id keeps "node 1 " from matching "node 10 ". The search takes the
        // first hit anywhere in the text, even inside a label, and loadPlainText must agree with
        // that.
        const size_t at = text.find("node " + std::to_string(id) + " ");
        if (at != std::string::npos) {
            const std::vector<std::string> f = splitBlanks(text.substr(at, text.find('\r', at) - at));
            // One short line fails the whole load, not just its node.
            if (f.size() < 4) return r;
            r.coords[2 * n] = static_cast<float>(Val(f[2]));
            r.coords[2 * n + 1] = static_cast<float>(Val(f[3]));
        } else {
            // Nodes without a line are spread over the width by their number, with the division in
            // double before rounding to float: node 11 of 12 at width 5.5 lands at about 5.04.
            r.coords[2 * n] = static_cast<float>(static_cast<double>(n) / nodeCount * r.scaleX);
            r.coords[2 * n + 1] = r.scaleY / 1000.0f;
        }
    }
    r.ok = true;
    return r;
}

} // namespace

TEST(Spatial, PlainOutputTableMatchesSearchingPerNode) {
    std::mt19937 rng(2103);
    auto coordinate = [&] { return std::to_string(static_cast<int>(rng() % 20000) - 5000) + "." + std::to_string(rng() % 1000); };
    const char *const ends[] = {"\n", "\r\n", "\r"};
    int failures = 0;
    for (int round = 0; round < 400; ++round) {
        const int32_t firstNode = static_cast<int32_t>(rng() % 3) - 1; // -1, 0 or 1
        const int32_t nodeCount = 1 + static_cast<int32_t>(rng() % 40);
        const char *end = ends[rng() % 3];
        std::string text = "graph 1 " + coordinate() + " " + coordinate() + end;
        const int lineCount = static_cast<int>(rng() % 60);
        for (int k = 0; k < lineCount; ++k) {
            // Runs from two below the first id to two above the last, so some lines belong to no
            // node and must be ignored.
            const int32_t id = firstNode + static_cast<int32_t>(rng() % (nodeCount + 4)) - 2; // some out of range
            std::string name = std::to_string(id);
            std::string label = name;
            switch (rng() % 10) {
            case 0: name = "0" + name; break;                                       // leading zero: no match
            // The line for id 5 then contains "node 6 7.5 -2", which counts as the line of id 6 if
            // none came earlier.
            case 1: label = "\"xnode " + std::to_string(id + 1) + " 7.5 -2\""; break; // a node's text inside a label
            case 2: text += "node " + name + end; continue;                          // no blank after the id
            // Hits about one line in 80. It makes the load fail if it is the first match for an id
            // in range, so it is kept rare enough for most rounds to reach the coordinates.
            case 3: if (rng() % 8 == 0) { text += "node " + name + " 1.5" + end; continue; } break; // cut short
            default: break; // repeated ids arise on their own: the first line must win
            }
            text += "node " + name + " " + coordinate() + " " + coordinate() + " 0.36 0.31 " + label +
                    " solid plaintext black lightgrey" + end;
            if (rng() % 5 == 0) text += "edge " + name + " 3 2 1.0 2.0 3.0 4.0 solid black" + end;
        }
        text += "stop";
        text += end;

        const LiteralPlain expected = literalLoad(text, firstNode, nodeCount);
        Spatial s;
        const bool ok = s.loadPlainText(text, firstNode, nodeCount);
        SCOPED_TRACE(text);
        ASSERT_EQ(ok, expected.ok) << "round " << round;
        // After a failed load the coordinates are not compared; the two readers need to agree on
        // the failure alone.
        if (!ok) {
            ++failures;
            continue;
        }
        ASSERT_EQ(s.ScaleX(), expected.scaleX);
        ASSERT_EQ(s.ScaleY(), expected.scaleY);
        ASSERT_EQ(s.Coords(), expected.coords) << "round " << round;
    }
    EXPECT_GT(failures, 0) << "some rounds should hold a cut-short line";
    // Guards the generator: if half the rounds or more failed, too few would compare coordinates.
    EXPECT_LT(failures, 200);
}

TEST(Spatial, OfferedMembers) {
    RecordingPrompter prompter;
    Spatial empty(Host::None(), &prompter);
    // The extremes start at 100 and -100 and stay there without nodes, so the minimum lies above
    // the maximum.
    EXPECT_EQ(empty.MinX(), 100.0f);
    EXPECT_EQ(empty.MaxX(), -100.0f);
    EXPECT_EQ(empty.MinY(), 100.0f);
    EXPECT_EQ(empty.MaxY(), -100.0f);
    EXPECT_TRUE(empty.GetProximityMatrix().empty());
    empty.Copy2Clip();
    EXPECT_TRUE(prompter.clipboard.empty()) << "no nodes: the clipboard is left alone";
    EXPECT_EQ(empty.X(0), 0.0f);

    Spatial s(Host::None(), &prompter);
    ASSERT_TRUE(s.loadPlainText("graph 1 10 8\nnode 1 0 0 a\nnode 2 3 4 b\nnode 3 150 -150 c\nstop\n", 1, 3));
    EXPECT_EQ(s.MinX(), 0.0f);
    EXPECT_EQ(s.MaxX(), 150.0f);
    EXPECT_EQ(s.MinY(), -150.0f);
    EXPECT_EQ(s.MaxY(), 4.0f);
    const std::vector<float> d = s.GetProximityMatrix();
    ASSERT_EQ(d.size(), 9u);
    // The matrix holds three rows of three, entry (a, b) at a * 3 + b. Nodes 0 and 1 lie at (0, 0)
    // and (3, 4), hence 5 in both directions.
    EXPECT_EQ(d[0 * 3 + 1], 5.0f);
    EXPECT_EQ(d[1 * 3 + 0], 5.0f);
    EXPECT_EQ(d[1 * 3 + 1], 0.0f);
    EXPECT_EQ(d[0 * 3 + 2], static_cast<float>(std::sqrt(150.0 * 150.0 * 2)));

    // Far-off nodes alone: the minimum never exceeds 100 and the maximum never drops below -100.
    Spatial far;
    ASSERT_TRUE(far.loadPlainText("graph 1 300 300\nnode 1 150 -150 a\n", 1, 1));
    // The lone node is at (150, -150): 150 is not below the starting 100, and -150 is not above
    // the starting -100.
    EXPECT_EQ(far.MinX(), 100.0f);
    EXPECT_EQ(far.MaxY(), -100.0f);

    Spatial halves(Host::None(), &prompter);
    ASSERT_TRUE(halves.loadPlainText("graph 1 3 4\nnode 1 1.5 -2 a\nnode 2 0.25 3 b\n", 1, 2));
    halves.Copy2Clip();
    ASSERT_EQ(prompter.clipboard.size(), 1u);
    // Copied text uses the system's decimal mark, while the layout text is read with ".". On a
    // system with a comma, 1.5 is copied as "1,5".
    const QString mark = QLocale::system().decimalPoint();
    EXPECT_EQ(prompter.clipboard[0], "1" + mark + "5\t-2\r\n0" + mark + "25\t3\r\n");

    EXPECT_EQ(s.GraphFromFile(std::string(QUILLMAP_FIXTURES) + "/layout_lines.txt"),
              "first\r\nsecond\r\nthird\r\nlast\r\n");
    // A file that cannot be read gives empty text and, as the last check shows, no message box.
    EXPECT_EQ(s.GraphFromFile(std::string(QUILLMAP_FIXTURES) + "/no such file"), "");
    EXPECT_TRUE(prompter.boxes.empty());
}
