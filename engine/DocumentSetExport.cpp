// DocumentSet: the tab-separated copy and the RIS-style records.
#include "engine/DocumentSet.h"

#include "engine/FileWriting.h"

#include <algorithm>

namespace quillmap {

namespace {

// Appends a cell; a tab, CR or LF in it becomes a blank so that it cannot shift or
// split the line it is written on.
void appendCell(std::string &out, std::string_view cell) {
    const size_t start = out.size();
    out += cell;
    for (size_t k = start; k < out.size(); ++k) {
        char &c = out[k];
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    }
}

} // namespace

bool DocumentSet::ExportTSV(const std::string &filePath, bool colHeaders) const {
    const size_t fields = std::min(fieldNames_.size(), columns_.size());
    const size_t rows = static_cast<size_t>(std::max<int32_t>(documentCount_, 0));
    size_t total = 0;
    if (colHeaders) {
        for (const auto &name : fieldNames_) total += name.size() + 1;
        total += 2;
    }
    for (size_t f = 0; f < fields; ++f)
        for (size_t r = 0; r < rows && r < columns_[f].Rows(); ++r) total += columns_[f].Get(r).size();
    total += rows * (fields + 1 + 1);
    std::string out;
    out.reserve(total);
    if (colHeaders) {
        for (const auto &name : fieldNames_) {
            appendCell(out, name);
            out += '\t';
        }
        out += "\r\n";
    }
    for (size_t r = 0; r < rows; ++r) {
        for (size_t f = 0; f < fields; ++f) {
            if (f) out += '\t';
            appendCell(out, r < columns_[f].Rows() ? columns_[f].Get(r) : std::string_view());
        }
        out += "\r\n";
    }
    return WriteFileAtomically(filePath, out);
}

bool DocumentSet::ExportRIS(const std::string &fileName) const {
    const size_t rows = static_cast<size_t>(std::max<int32_t>(documentCount_, 0));
    // A role number that names no field gives an empty value.
    auto role = [&](uint8_t field, size_t r) -> std::string_view {
        if (field >= fieldNames_.size() || field >= columns_.size() || r >= columns_[field].Rows()) return {};
        return columns_[field].Get(r);
    };
    std::string out;
    for (size_t r = 0; r < rows; ++r) {
        out += "TY - \r\nAN - \r\nAU - ";
        out += role(authorField_, r);
        out += "\r\nPY - ";
        out += role(dateTimeField_, r);
        out += "\r\nTI - ";
        out += role(titleField_, r);
        out += "\r\nT2 - \r\nAB - ";
        out += role(contentField_, r);
        out += "\r\nDO - \r\nUR - \r\nER - \r\n\r\n";
    }
    return WriteFileAtomically(fileName, out);
}

} // namespace quillmap
