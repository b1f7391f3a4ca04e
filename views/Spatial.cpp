#include "views/Spatial.h"

#include "engine/Numbers.h"
#include "platform/Prompter.h"
#include "platform/UiHost.h"
#include "views/ShellAndWait.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace quillmap {

namespace {

constexpr int32_t kLayoutTimeOutMs = 20000;
constexpr int32_t kMinimisedNoFocus = 6;
constexpr int32_t kBreakMode = 2;
const char *const kFailureTitle = "Graph layout failed";

bool readWhole(const std::string &path, std::string &text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeWhole(const std::string &path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return !out.fail();
}

// Field k (from 0) of a line split at single blanks, as a split that keeps empty fields does.
bool field(std::string_view line, int k, std::string_view &out) {
    size_t begin = 0;
    for (int i = 0; i < k; ++i) {
        size_t blank = line.find(' ', begin);
        if (blank == std::string_view::npos) return false;
        begin = blank + 1;
    }
    size_t end = line.find(' ', begin);
    out = line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
    return true;
}

// The line that starts at pos, up to its line end (CR or LF).
std::string_view lineAt(std::string_view text, size_t pos) {
    size_t end = text.find_first_of("\r\n", pos);
    return text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
}

// A whole number written in full ("-" and digits, nothing else).
bool wholeNumber(std::string_view text, int64_t &value) {
    if (text.empty()) return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size() && text.front() != '+';
}

// Every occurrence of from replaced by to, left to right; scratch is reused between calls.
void replaceAll(std::string &s, std::string_view from, std::string_view to, std::string &scratch) {
    scratch.clear();
    size_t pos = 0;
    for (size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        scratch.append(s, pos, hit - pos);
        scratch.append(to);
    }
    scratch.append(s, pos, std::string::npos);
    s.swap(scratch);
}

std::string defaultWorkRoot() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::temp_directory_path(ec);
    return ec || p.empty() ? std::string("/tmp") : p.string();
}

} // namespace

Spatial::Spatial(Host &host, Prompter *prompter) : host_(&host), prompter_(prompter) {}

Spatial::~Spatial() { removeWorkFolder(); }

Spatial::Spatial(const Spatial &other)
    : host_(other.host_), prompter_(other.prompter_), nodeCount_(other.nodeCount_), coords_(other.coords_),
      scaleX_(other.scaleX_), scaleY_(other.scaleY_), edges_(other.edges_), endpoints_(other.endpoints_),
      workRoot_(other.workRoot_) {}

Spatial &Spatial::operator=(const Spatial &other) {
    if (this == &other) return *this;
    removeWorkFolder();
    host_ = other.host_;
    prompter_ = other.prompter_;
    nodeCount_ = other.nodeCount_;
    coords_ = other.coords_;
    scaleX_ = other.scaleX_;
    scaleY_ = other.scaleY_;
    edges_ = other.edges_;
    endpoints_ = other.endpoints_;
    workRoot_ = other.workRoot_;
    return *this;
}

Spatial::Spatial(Spatial &&other) noexcept
    : host_(other.host_), prompter_(other.prompter_), nodeCount_(other.nodeCount_),
      coords_(std::move(other.coords_)), scaleX_(other.scaleX_), scaleY_(other.scaleY_),
      edges_(std::move(other.edges_)), endpoints_(std::move(other.endpoints_)),
      workRoot_(std::move(other.workRoot_)), workFolder_(std::move(other.workFolder_)) {
    other.workFolder_.clear();
}

Spatial &Spatial::operator=(Spatial &&other) noexcept {
    if (this == &other) return *this;
    removeWorkFolder();
    host_ = other.host_;
    prompter_ = other.prompter_;
    nodeCount_ = other.nodeCount_;
    coords_ = std::move(other.coords_);
    scaleX_ = other.scaleX_;
    scaleY_ = other.scaleY_;
    edges_ = std::move(other.edges_);
    endpoints_ = std::move(other.endpoints_);
    workRoot_ = std::move(other.workRoot_);
    workFolder_ = std::move(other.workFolder_);
    other.workFolder_.clear();
    return *this;
}

// NodeDegree counts the edges with Index as either end. In place of a pass over every edge
// per call (a map asks for every node: nodes x edges), the ends of all edges are kept
// sorted, an edge from a node to itself contributing one end, and the count is the length
// of Index's run: O(log E) per call after an O(E log E) sort, the same count for every
// Index, in range or not. Held by the test "Spatial.NodeDegreeMatchesCountingEveryEdge".
void Spatial::rebuildDegrees() {
    endpoints_.clear();
    endpoints_.reserve(edges_.size() * 2);
    for (const WeightedEdge &e : edges_) {
        endpoints_.push_back(e.NodeA);
        if (e.NodeB != e.NodeA) endpoints_.push_back(e.NodeB);
    }
    std::sort(endpoints_.begin(), endpoints_.end());
}

int32_t Spatial::NodeDegree(int32_t Index) const {
    auto range = std::equal_range(endpoints_.begin(), endpoints_.end(), Index);
    return static_cast<int32_t>(range.second - range.first);
}

float Spatial::X(int32_t Node) const {
    if (Node < 0 || Node >= nodeCount_) return 0.0f;
    return coords_[2 * static_cast<size_t>(Node)];
}

float Spatial::Y(int32_t Node) const {
    if (Node < 0 || Node >= nodeCount_) return 0.0f;
    return coords_[2 * static_cast<size_t>(Node) + 1];
}

float Spatial::MinX() const {
    float m = 100.0f;
    for (int32_t n = 0; n < nodeCount_; ++n) m = std::min(m, X(n));
    return m;
}

float Spatial::MaxX() const {
    float m = -100.0f;
    for (int32_t n = 0; n < nodeCount_; ++n) m = std::max(m, X(n));
    return m;
}

float Spatial::MinY() const {
    float m = 100.0f;
    for (int32_t n = 0; n < nodeCount_; ++n) m = std::min(m, Y(n));
    return m;
}

float Spatial::MaxY() const {
    float m = -100.0f;
    for (int32_t n = 0; n < nodeCount_; ++n) m = std::max(m, Y(n));
    return m;
}

WeightedEdge Spatial::GetEdge(int32_t Index) const {
    if (Index < 0 || Index >= EdgeCount()) return WeightedEdge{0.0f, -1, -1};
    return edges_[static_cast<size_t>(Index)];
}

void Spatial::resize(int32_t nodeCount) {
    nodeCount_ = std::max<int32_t>(nodeCount, 0);
    coords_.assign(2 * static_cast<size_t>(nodeCount_), 0.0f);
}

bool Spatial::SetGraphFromDot(std::string &DotStr, int32_t FirstNode) {
    DotStr.erase(std::remove_if(DotStr.begin(), DotStr.end(), [](char c) { return c == ' ' || c == '\t'; }),
                 DotStr.end());
    edges_.clear();
    endpoints_.clear();

    const std::string_view text(DotStr);
    const size_t lineCount = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (lineCount <= 4) return false; // the header lines and "}" but no edge line

    std::vector<WeightedEdge> edges;
    edges.reserve(lineCount - 4);
    std::string line, scratch;
    size_t begin = 0;
    for (size_t k = 0; k + 1 < lineCount; ++k) {
        const size_t lf = text.find('\n', begin);
        if (k >= 3) {
            line.assign(text.substr(begin, lf - begin)); // keeps its CR
            replaceAll(line, "--", " ", scratch);
            replaceAll(line, "[len=", " ", scratch);
            replaceAll(line, "];", "", scratch);
            std::string_view a, b, w;
            int64_t idA = 0, idB = 0;
            if (!field(line, 0, a) || !field(line, 1, b) || !field(line, 2, w) || !wholeNumber(a, idA) ||
                !wholeNumber(b, idB))
                return false;
            const int64_t nodeA = idA - FirstNode, nodeB = idB - FirstNode;
            if (nodeA < std::numeric_limits<int32_t>::min() || nodeA > std::numeric_limits<int32_t>::max() ||
                nodeB < std::numeric_limits<int32_t>::min() || nodeB > std::numeric_limits<int32_t>::max())
                return false;
            edges.push_back(WeightedEdge{static_cast<float>(Val(w)), static_cast<int32_t>(nodeA),
                                         static_cast<int32_t>(nodeB)});
        }
        begin = lf + 1;
    }
    edges_ = std::move(edges);
    rebuildDegrees();
    return true;
}

std::string Spatial::GraphFromFile(const std::string &iPath) const {
    std::string text;
    if (!readWhole(iPath, text)) return {};
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        out.append(text, pos, end - pos);
        out += "\r\n";
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        pos = end + 1;
    }
    return out;
}

void Spatial::Copy2Clip() const {
    if (nodeCount_ < 1 || !prompter_) return;
    const QString mark = QLocale::system().decimalPoint();
    auto local = [&](float v) { return QString::fromStdString(FormatGeneral(v)).replace(QChar('.'), mark); };
    QString text;
    for (int32_t n = 0; n < nodeCount_; ++n) text += local(X(n)) + '\t' + local(Y(n)) + "\r\n";
    prompter_->SetClipboardText(text);
}

std::vector<float> Spatial::GetProximityMatrix() const {
    const size_t n = static_cast<size_t>(nodeCount_);
    std::vector<float> d(n * n, 0.0f);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const double dx = static_cast<double>(coords_[2 * i] - coords_[2 * j]);
            const double dy = static_cast<double>(coords_[2 * i + 1] - coords_[2 * j + 1]);
            d[i * n + j] = static_cast<float>(std::sqrt(dx * dx + dy * dy));
        }
    return d;
}

std::string Spatial::layoutProgram(const std::string &GVPath, const std::string &Algorithm) {
    const char *name = (Algorithm == "neato" || Algorithm == "fdp") ? Algorithm.c_str() : "sfdp";
    return GVPath + "/" + name;
}

std::string Spatial::commandLine(const std::string &GVPath, const std::string &Algorithm,
                                 const std::string &workFolder) {
    const std::string q = "\"";
    return q + layoutProgram(GVPath, Algorithm) + q + " " + q + workFolder + "/gvin.txt" + q + " -Tplain -o" + q +
           workFolder + "/gvout.txt" + q;
}

void Spatial::removeWorkFolder() {
    if (workFolder_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(workFolder_, ec); // a timed-out program may still write there: best effort
    workFolder_.clear();
}

bool Spatial::fail(const std::string &command) {
    if (prompter_) prompter_->Message(BoxStyle::OkCritical, QString::fromUtf8(kFailureTitle), DisplayText("Command:" + command));
    return false;
}

bool Spatial::GraphVisLayout_CLI(std::string &GVPath, const std::string &Algorithm, std::string &DotStr,
                                 int32_t NodeCount, int32_t FirstNode) {
    // The wait yields to the message loop; a second layout on this object meanwhile would
    // pull its work folder away.
    if (running_) return false;
    running_ = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{running_};

    resize(NodeCount);

    // Each run works in a folder of its own, so that no earlier run's output (a timed-out
    // program may still be writing it) is read as this run's.
    removeWorkFolder();
    std::string templ = (workRoot_.empty() ? defaultWorkRoot() : workRoot_) + "/quillmap-layout-XXXXXX";
    if (!mkdtemp(templ.data())) return fail(commandLine(GVPath, Algorithm, std::string()));
    workFolder_ = templ;
    const std::string in = workFolder_ + "/gvin.txt";
    const std::string out = workFolder_ + "/gvout.txt";
    const std::string command = commandLine(GVPath, Algorithm, workFolder_);

    if (NodeCount < 0) return fail(command);
    if (!writeWhole(in, DotStr + "\r\n")) return fail(command);
    const std::vector<std::string> argv = {layoutProgram(GVPath, Algorithm), in, "-Tplain", "-o" + out};
    GVPath = command;
    std::error_code ec;
    std::filesystem::remove(out, ec);
    if (ec) return fail(command);

    ShellRunInfo run;
    const int32_t result = ShellAndWait(argv, kLayoutTimeOutMs, kMinimisedNoFocus, kBreakMode, *host_, workFolder_, &run);
    if (result != ShellWaitResult::Completed) return false;
    if (!run.Succeeded()) return fail(command);
    if (!LoadGVPlain(out, FirstNode, NodeCount)) return fail(command);
    if (!SetGraphFromDot(DotStr, FirstNode)) return fail(command);
    return true;
}

bool Spatial::LoadGVPlain(const std::string & /*FilePath*/, int32_t FirstNode, int32_t NodeCount) {
    resize(NodeCount);
    std::string text;
    if (workFolder_.empty() || !readWhole(workFolder_ + "/gvout.txt", text)) return false;
    return loadPlainText(text, FirstNode, NodeCount);
}

// The coordinates of node n are those of the first place in the text that reads "node ",
// the id in plain digits and a blank (the blank keeps id 1 from matching id 10), the line
// from there split at blanks. In place of one search of the whole text per node (nodes x
// text length), one pass finds every "node " (it cannot overlap itself), reads the id after
// it and keeps the first place for each id in range; every node then reads its line: O(text
// + nodes), the same first match for every id, ids with leading zeros or a "+" never taken.
// Held by the test "Spatial.PlainOutputTableMatchesSearchingPerNode".
bool Spatial::loadPlainText(std::string_view text, int32_t FirstNode, int32_t NodeCount) {
    resize(NodeCount);
    if (NodeCount < 0) return false;

    std::string_view width, height;
    const std::string_view first = lineAt(text, 0);
    if (!field(first, 2, width) || !field(first, 3, height)) return false;
    scaleX_ = static_cast<float>(Val(width));
    scaleY_ = static_cast<float>(Val(height));

    constexpr size_t none = std::string_view::npos;
    std::vector<size_t> place(static_cast<size_t>(NodeCount), none);
    const std::string_view key = "node ";
    for (size_t p = text.find(key); p != none; p = text.find(key, p + 1)) {
        size_t i = p + key.size();
        const size_t idBegin = i;
        if (i < text.size() && text[i] == '-') ++i;
        const size_t digits = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        if (i == digits || i >= text.size() || text[i] != ' ') continue;
        if (text[digits] == '0' && (i - digits > 1 || digits != idBegin)) continue; // "01", "-0": not plain
        int64_t id = 0;
        if (i - digits > 18 || !wholeNumber(text.substr(idBegin, i - idBegin), id)) continue;
        const int64_t n = id - FirstNode;
        if (n < 0 || n >= NodeCount) continue;
        if (place[static_cast<size_t>(n)] == none) place[static_cast<size_t>(n)] = p;
    }

    for (int32_t n = 0; n < NodeCount; ++n) {
        float &x = coords_[2 * static_cast<size_t>(n)];
        float &y = coords_[2 * static_cast<size_t>(n) + 1];
        if (place[static_cast<size_t>(n)] != none) {
            const std::string_view line = lineAt(text, place[static_cast<size_t>(n)]);
            std::string_view fx, fy;
            if (!field(line, 2, fx) || !field(line, 3, fy)) return false;
            x = static_cast<float>(Val(fx));
            y = static_cast<float>(Val(fy));
        } else {
            // A node no edge names: lined up along the bottom, spread over the width in node order.
            x = static_cast<float>(static_cast<double>(n) / NodeCount * static_cast<double>(scaleX_));
            y = scaleY_ / 1000.0f;
        }
        host_->Yield();
    }
    return true;
}

} // namespace quillmap
