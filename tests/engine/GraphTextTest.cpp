/*
 * Checks the texts a proximity matrix is turned into, byte for byte: the Graphviz graph, the
 * sparse matrix text and the clipboard table. Expected texts come from fixtures, from strings
 * built by hand, or from a plain second construction that uses a literal sort and the pattern
 * formatter. Random matrices with fixed seeds cover ties and odd values, and the last test hands a
 * graph to the Graphviz programs. Writing a graph can turn a similarity matrix into distances in
 * place, so a matrix is not the same before and after.
 */
#include "engine/Numbers.h"
#include "engine/ProximityMatrix.h"

#include "LiteralOracles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

using namespace quillmap;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the carriage returns that these tests compare. A file that cannot be opened
// reads as an empty string, so it shows up as a mismatch and not as an error of its own.
std::string readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string fixture(const std::string &name) { return readFile(fs::path(QUILLMAP_FIXTURES) / name); }

// Control characters made visible, so that a byte difference shows in the message.
std::string visible(const std::string &text) {
    std::string out;
    for (char c : text)
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    return out;
}

// A macro, so that a failure is reported at the line of the test. The arguments are evaluated
// again for the message, but only after a mismatch; a call such as dot(m) then runs a second time.
#define EXPECT_SAME_BYTES(actual, expected) \
    EXPECT_EQ(actual, expected) << "actual:\n" << visible(actual) << "\nexpected:\n" << visible(expected)

// Every cell starts at -1, which stands for no link, the diagonal included. Each link is written
// to both halves, so the matrix is symmetric.
ProximityMatrix network(int n, int type, std::initializer_list<std::tuple<int, int, float>> links) {
    std::vector<float> values(static_cast<size_t>(n) * n, -1.0f);
    for (auto [i, j, v] : links) {
        values[static_cast<size_t>(i) * n + j] = v;
        values[static_cast<size_t>(j) * n + i] = v;
    }
    ProximityMatrix m;
    m.CopyFromDense(values, n, type);
    return m;
}

// Matrix2Dot may correct the first node number through its argument. Here that is a local copy and
// the correction is lost, so a test that needs it calls the method directly.
std::string dot(ProximityMatrix &m, float lenPwr = 1.0f, uint8_t firstNode = 1, float minLen = 0.0f, float maxLen = 1.0f) {
    return m.Matrix2Dot(lenPwr, firstNode, "", minLen, maxLen);
}

std::string edgeLine(int a, int b, const std::string &len) {
    return "\t" + std::to_string(a) + " -- " + std::to_string(b) + " [len=" + len + "];\r\n";
}

const std::string kHeader = "graph G {\r\n\tnode [shape=plaintext,height=.0,width=.0];\r\n\tedge [weight=1.0];\r\n";

// The graph text as written: the edge list sorted by the literal sort, the lengths by
// the pattern formatter.
std::string literalDot(const std::vector<float> &values, int n, float lenPwr, int first, float minLen, float maxLen) {
    // Pairs are gathered row by row above the diagonal, and both bounds are inclusive. The order
    // of collection matters, because it is the input order the sort starts from when lengths are
    // equal.
    std::vector<WeightedEdge> edges;
    for (int i = 0; i < n - 1; ++i)
        for (int j = i + 1; j < n; ++j) {
            const float v = values[static_cast<size_t>(i) * n + j];
            if (minLen <= v && v <= maxLen) edges.push_back({v, i, j});
        }
    // A shell sort does not keep equal elements in their input order, so ties come out in an order
    // peculiar to the algorithm. Another sort would give the same lengths but different lines.
    oracle::ShellSortWeighted(edges, false);
    std::string text = kHeader;
    for (const WeightedEdge &e : edges) {
        // The power is taken in double and cut back to float before formatting; skipping that step
        // could change the fifth decimal. The zero test looks at the text, so it also catches tiny
        // values that only round to zero, such as 0.000001.
        std::string len = FormatPattern(static_cast<float>(std::pow(static_cast<double>(e.Weight), static_cast<double>(lenPwr))), "0.00000");
        if (len == "0.00000") len = "0.00001";
        text += edgeLine(e.NodeA + first, e.NodeB + first, len);
    }
    return text + "}";
}

} // namespace

TEST(GraphText, ExampleBytes) {
    ProximityMatrix m = network(3, 3, {{0, 1, 0.25f}, {1, 2, 0.5f}});
    const std::string text = dot(m);
    EXPECT_SAME_BYTES(text, fixture("graph_example.txt"));
    // Nothing follows the closing brace, not even a line end.
    EXPECT_EQ(text.back(), '}');
}

// Type 2 holds similarities; writing the graph replaces each by 1 minus itself and leaves the
// matrix as type 4.
TEST(GraphText, SimilarityNetworkBecomesDistances) {
    ProximityMatrix m = network(2, 2, {{0, 1, 0.8f}});
    EXPECT_SAME_BYTES(dot(m), kHeader + edgeLine(1, 2, "0.20000") + "}");
    EXPECT_EQ(m.CurrentMatrixType(), 4);
    // The exact float result is expected. 1.0f - 0.8f is slightly below 0.2f, so a comparison with
    // 0.2f would fail although both print as 0.20000.
    EXPECT_EQ(m.Value(0, 1), 1.0f - 0.8f);
    EXPECT_EQ(m.Value(1, 0), 1.0f - 0.8f);
}

TEST(GraphText, ZeroDistanceGetsTheSmallestPrintableLength) {
    // Two identical texts (similarity 1) and a third one: Graphviz refuses len=0.00000.
    ProximityMatrix m = network(3, 1, {{0, 1, 1.0f}, {1, 2, 0.5f}});
    EXPECT_SAME_BYTES(dot(m, 1.0f, 0), fixture("graph_zero_length.txt"));
}

// With the range 0.2 to 0.6 and power 2, only the link of 0.5 is taken and printed as 0.25000.
// With the range -1 to 0.2, the three pairs without a link are listed first, as -1 is the smallest
// length.
TEST(GraphText, Variants) {
    struct Row {
        const char *name;
        float lenPwr;
        uint8_t firstNode;
        float minLen, maxLen;
        uint8_t expectedFirst;
        std::string expected;
    };
    // Links (0,1) = 0.5, (1,2) = 1, (0,2) = -1 (none), (2,3) = 0.125.
    const Row rows[] = {
        {"ids from 0", 1, 0, 0, 1, 0,
         kHeader + edgeLine(2, 3, "0.12500") + edgeLine(0, 1, "0.50000") + edgeLine(1, 2, "1.00000") + "}"},
        {"first node 5 becomes 1", 1, 5, 0, 1, 1,
         kHeader + edgeLine(3, 4, "0.12500") + edgeLine(1, 2, "0.50000") + edgeLine(2, 3, "1.00000") + "}"},
        {"length power 2, filter before the power", 2, 1, 0.2f, 0.6f, 1, kHeader + edgeLine(1, 2, "0.25000") + "}"},
        {"-1 listed when the range takes it", 1, 1, -1, 0.2f, 1,
         kHeader + edgeLine(1, 3, "-1.00000") + edgeLine(1, 4, "-1.00000") + edgeLine(2, 4, "-1.00000") +
             edgeLine(3, 4, "0.12500") + "}"},
        {"no link in range", 1, 1, 2, 3, 1, kHeader + "}"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // A new matrix for each case, of type 3, whose values are already distances and are used
        // as they are.
        ProximityMatrix m = network(4, 3, {{0, 1, 0.5f}, {1, 2, 1.0f}, {2, 3, 0.125f}});
        uint8_t first = r.firstNode;
        const std::string text = m.Matrix2Dot(r.lenPwr, first, "labels are not used", r.minLen, r.maxLen);
        EXPECT_SAME_BYTES(text, r.expected);
        EXPECT_EQ(first, r.expectedFirst);
    }
}

TEST(GraphText, IndependentOfTheDecimalMarkOfTheLocale) {
    // Copied into a string at once, because the buffer setlocale returns may be overwritten by its
    // next call.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const bool german = std::setlocale(LC_ALL, "de_DE.utf8") != nullptr;
    ProximityMatrix m = network(3, 3, {{0, 1, 0.25f}, {1, 2, 0.5f}});
    const std::string text = dot(m);
    ProximityMatrix two = network(2, 3, {{0, 1, 0.25f}});
    const std::string clip = two.ClipboardText();
    // The locale is put back before any check or skip, since a skip leaves the test here and would
    // pass the German setting on to later tests.
    std::setlocale(LC_ALL, before.c_str());
    if (!german) GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_SAME_BYTES(text, fixture("graph_example.txt"));
    EXPECT_EQ(clip, "-1.00000\t0.25000\r\n0.25000\t-1.00000");
}

// Networks with many equal lengths: the edge order is the literal sort's, and every
// length is the pattern formatter's.
TEST(GraphText, MatchesLiteralTextOnTiedNetworks) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 12; ++round) {
        const int n = 5 + static_cast<int>(rng() % 90);
        const int type = 1 + static_cast<int>(rng() % 4);
        std::vector<float> values(static_cast<size_t>(n) * n, -1.0f);
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (rng() % 3) values[static_cast<size_t>(i) * n + j] = values[static_cast<size_t>(j) * n + i] =
                                   static_cast<float>(rng() % 9) / 8.0f + (round % 3 == 0 ? 1e-7f * static_cast<float>(rng() % 100) : 0.0f);
        // A power of 0.5 is a square root; it stays defined because the lower bound of 0 has
        // already removed the -1 cells.
        const float lenPwr = round % 4 == 1 ? 0.5f : (round % 4 == 2 ? 3.0f : 1.0f);
        SCOPED_TRACE(testing::Message() << "round " << round << " n=" << n << " type=" << type);
        ProximityMatrix m;
        m.CopyFromDense(values, n, type);
        std::vector<float> distances = values;
        // Types 1 and 2 are similarities, so the expected lengths are converted here the way the
        // graph text does it. Cells at -1 mean no link and must stay as they are.
        if (type <= 2)
            for (float &v : distances) if (v > -1) v = 1 - v;
        for (int i = 0; i < n; ++i) distances[static_cast<size_t>(i) * n + i] = values[static_cast<size_t>(i) * n + i];
        const std::string text = dot(m, lenPwr, 1);
        ASSERT_EQ(text, literalDot(distances, n, lenPwr, 1, 0.0f, 1.0f));
    }
}

// The two halves get different values, so a text that mixed up rows and columns would not match.
// The value 1.5e-8 is too small for five decimals and tests how each text writes it.
TEST(GraphText, MatrixTexts) {
    ProximityMatrix m = network(2, 3, {});
    m.SetValue(0, 1, 0.25f);
    m.SetValue(1, 0, 0.125f);
    m.SetValue(1, 1, 1.5e-8f);
    EXPECT_SAME_BYTES(m.Matrix2IVCSparse(), fixture("ivc_two_nodes.txt"));
    std::string clipboard;
    int calls = 0;
    m.Copy2Clip([&](const std::string &text) { clipboard = text; ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_SAME_BYTES(clipboard, fixture("clipboard_two_nodes.txt"));

    ProximityMatrix three = network(3, 3, {{0, 1, 0.1f}, {0, 2, 0.2f}, {1, 2, 0.3f}});
    // The vector holds the part above the diagonal, row by row: (0,1), (0,2), (1,2).
    EXPECT_EQ(three.Matrix2Vector(), (std::vector<float>{0.1f, 0.2f, 0.3f}));
    ProximityMatrix empty;
    EXPECT_TRUE(empty.Matrix2Vector().empty());
    EXPECT_EQ(empty.ClipboardText(), "");
    EXPECT_EQ(empty.Matrix2IVCSparse(), ",0,0\rRowLabels\rColumnLabels\rData,\r");
}

// The clipboard's "0.00000" numbers against the general pattern formatter, on values
// of every size, halves of the fifth decimal's neighbourhood included.
TEST(GraphText, ClipboardTextMatchesPatternFormatter) {
    std::mt19937 rng(17);
    std::vector<float> values;
    for (int k = 0; k < 3000; ++k) {
        uint32_t bits = rng();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        values.push_back(f); // any float, NaN and infinities included
        // Steps of 0.000005 are half a unit of the fifth decimal, so about every other value lies
        // where rounding up or down is decided. The cast to int comes before the subtraction,
        // which would wrap around in unsigned arithmetic.
        values.push_back(static_cast<float>(static_cast<int>(rng() % 2000001) - 1000000) * 0.000005f);
        values.push_back(std::ldexp(static_cast<float>(rng() % 1000), -static_cast<int>(rng() % 40)));
    }
    const int n = 90;
    // The loop made 9000 values; 90 by 90 takes 8100, and the rest are cut off.
    values.resize(static_cast<size_t>(n) * n);
    ProximityMatrix m;
    m.CopyFromDense(values, n, 3);
    std::string expected;
    for (int i = 0; i < n; ++i) {
        if (i) expected += "\r\n";
        for (int j = 0; j < n; ++j) {
            if (j) expected += '\t';
            expected += FormatPattern(static_cast<double>(values[static_cast<size_t>(i) * n + j]), "0.00000");
        }
    }
    EXPECT_EQ(m.ClipboardText(), expected);
}

namespace {

struct CommandResult {
    int status = -1;
    std::string out, err;
};

// Output and messages go to separate files beside the input, so a warning can be seen even when
// the program succeeds. A status of 0 means that the shell and the program both ended normally.
CommandResult run(const std::string &program, const fs::path &input) {
    const fs::path out = input.string() + ".out", err = input.string() + ".err";
    const std::string command = program + " -Tplain '" + input.string() + "' > '" + out.string() + "' 2> '" + err.string() + "'";
    CommandResult r;
    r.status = std::system(command.c_str());
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

size_t linesStartingWith(const std::string &text, const std::string &word) {
    std::istringstream in(text);
    size_t count = 0;
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test, and its bool adds 0 or 1.
    for (std::string line; std::getline(in, line);) count += line.rfind(word, 0) == 0;
    return count;
}

} // namespace

// Needs sfdp and neato on the search path; without them the status is not 0 and the test fails, it
// does not skip. The process id in the folder name keeps parallel runs apart.
TEST(GraphText, AcceptedByGraphviz) {
    const fs::path dir = fs::temp_directory_path() / ("quillmap_graphviz_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The tree of a small similarity network with two duplicate texts, as the maps use it.
    ProximityMatrix sim = network(6, 1, {{0, 1, 0.9f}, {1, 2, 1.0f}, {2, 3, 0.3f}, {0, 3, 0.2f}, {3, 4, 0.6f}, {4, 5, 0.45f}, {1, 5, 0.1f}});
    // Must come before the tree is built, because a minimum spanning tree needs distances:
    // similarity 1.0 becomes 0 and is the shortest link. Six connected nodes leave five edges, the
    // number checked below.
    sim.Sim2Dis();
    ProximityMatrix tree = sim.Transform2MST();
    const std::string text = dot(tree);
    const fs::path input = dir / "gvin.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Graphviz opens it.
    std::ofstream(input, std::ios::binary) << text;

    const CommandResult sfdp = run("sfdp", input);
    EXPECT_EQ(sfdp.status, 0) << sfdp.err;
    EXPECT_EQ(sfdp.err, "");
    EXPECT_EQ(sfdp.out.rfind("graph ", 0), 0u);
    EXPECT_EQ(linesStartingWith(sfdp.out, "node "), 6u);
    EXPECT_EQ(linesStartingWith(sfdp.out, "edge "), 5u);
    // neato reads the lengths: it warns about a length of 0 and would ignore it.
    const CommandResult neato = run("neato", input);
    EXPECT_EQ(neato.status, 0) << neato.err;
    EXPECT_EQ(neato.err, "");
    // Reached even when a check above failed, since EXPECT does not end the test.
    fs::remove_all(dir);
}
