// ProximityMatrix: the graph text, the comma-separated matrix text, the clipboard text
// and the flat vector of the upper triangle.
#include "engine/ProximityMatrix.h"

#include "engine/MiscFunctions.h"
#include "engine/Numbers.h"
#include "engine/ProximityMatrixSteps.h"

#include <charconv>
#include <cmath>

namespace quillmap {

namespace {

void appendInt(std::string &out, long long value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

// Appends a single-precision value with the pattern "0.00000": the nearest number with
// five decimals, halves away from zero, on the value's exact decimal expansion, and "."
// as the decimal mark. A float times 100000 (24 + 17 significant bits) is exact in a
// double, so floor and the remainder decide the rounding exactly. Large and non-finite
// values go through the general pattern formatter. Held against FormatPattern by
// ProximityMatrixTest (ClipboardTextMatchesPatternFormatter).
void appendFixed5(std::string &out, float value) {
    const double magnitude = std::fabs(static_cast<double>(value));
    if (!(magnitude < 1e12)) {
        out += FormatPattern(static_cast<double>(value), "0.00000");
        return;
    }
    const double scaled = magnitude * 100000.0;
    double whole = std::floor(scaled);
    if (scaled - whole >= 0.5) whole += 1.0;
    const auto units = static_cast<long long>(whole);
    if (std::signbit(value) && units != 0) out += '-';
    appendInt(out, units / 100000);
    char frac[6];
    long long rest = units % 100000;
    for (int p = 4; p >= 0; --p) {
        frac[p] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    frac[5] = '\0';
    out += '.';
    out.append(frac, 5);
}

} // namespace

std::vector<float> ProximityMatrix::Matrix2Vector() const {
    std::vector<float> out;
    if (n_ < 2) return out;
    out.reserve(n_ * (n_ - 1) / 2);
    for (size_t i = 0; i + 1 < n_; ++i)
        for (size_t j = i + 1; j < n_; ++j) out.push_back(values_[i * n_ + j]);
    return out;
}

std::string proximity::GraphTextOfSortedLinks(std::span<const WeightedEdge> sorted, float LenPwr, long long firstId,
                                              Host &host) {
    std::string text = "graph G {\r\n\tnode [shape=plaintext,height=.0,width=.0];\r\n\tedge [weight=1.0];\r\n";
    text.reserve(text.size() + sorted.size() * 36 + 1);
    std::string length;
    for (const WeightedEdge &e : sorted) {
        text += '\t';
        appendInt(text, e.NodeA + firstId);
        text += " -- ";
        appendInt(text, e.NodeB + firstId);
        text += " [len=";
        const float len = LenPwr == 1.0f ? e.Weight
                                         : static_cast<float>(std::pow(static_cast<double>(e.Weight),
                                                                       static_cast<double>(LenPwr)));
        length.clear();
        appendFixed5(length, len);
        // Graphviz takes a length of 0 as no length at all and lays the pair out far
        // apart (duplicate texts are at distance 0): write the smallest printable one.
        if (length == "0.00000") length = "0.00001";
        text += length;
        text += "];\r\n";
        host.Yield();
    }
    text += '}';
    return text;
}

std::string ProximityMatrix::Matrix2Dot(float LenPwr, uint8_t &FirstNode, const std::string & /*NodeLabels*/,
                                        float MinEdgeLen, float MaxEdgeLen, Host &host) {
    if (isSimilarity()) Sim2Dis();
    std::vector<WeightedEdge> edges = GetEdgeList(MinEdgeLen, MaxEdgeLen, host);
    MiscFunctions::ShellSortWeighted(edges, false, host);
    if (FirstNode > 1) FirstNode = 1;
    return proximity::GraphTextOfSortedLinks(edges, LenPwr, FirstNode, host);
}

std::string ProximityMatrix::Matrix2IVCSparse() const {
    std::string text = ",";
    appendInt(text, nodes_);
    text += ',';
    appendInt(text, nodes_);
    text += '\r';
    text += "RowLabels" + std::string(n_, ',') + '\r';
    text += "ColumnLabels" + std::string(n_, ',') + '\r';
    text += "Data,\r";
    for (size_t i = 0; i < n_; ++i) {
        for (size_t j = 0; j < n_; ++j) {
            if (j) text += ',';
            text += FormatGeneral(values_[i * n_ + j]);
        }
        text += '\r';
    }
    return text;
}

std::string ProximityMatrix::ClipboardText(Host &host) const {
    std::string text;
    text.reserve(n_ * n_ * 8);
    for (size_t i = 0; i < n_; ++i) {
        if (i) text += "\r\n";
        for (size_t j = 0; j < n_; ++j) {
            if (j) text += '\t';
            appendFixed5(text, values_[i * n_ + j]);
        }
        host.Yield();
    }
    return text;
}

void ProximityMatrix::Copy2Clip(const std::function<void(const std::string &)> &setClipboardText, Host &host) const {
    const std::string text = ClipboardText(host);
    setClipboardText(text);
}

} // namespace quillmap
