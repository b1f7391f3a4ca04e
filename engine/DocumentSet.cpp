#include "engine/DocumentSet.h"

#include "engine/FileWriting.h"
#include "engine/Numbers.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace quillmap {

namespace {

const std::string kIndexError = "Error (Index exceeds upperbound)";

bool readWholeFile(const std::string &path, std::string &out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0) return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<size_t>(size));
    if (size > 0 && !in.read(out.data(), size)) return false;
    return true;
}

// Splits text at every occurrence of delimiter; empty pieces are records too. An empty
// delimiter leaves the whole text as one record.
std::vector<std::string_view> splitRecords(std::string_view text, const std::string &delimiter) {
    std::vector<std::string_view> out;
    if (delimiter.empty()) {
        out.push_back(text);
        return out;
    }
    size_t pos = 0;
    if (delimiter.size() == 1) {
        const char d = delimiter[0];
        out.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), d)) + 1);
        while (true) {
            const void *hit = std::memchr(text.data() + pos, d, text.size() - pos);
            if (!hit) break;
            size_t at = static_cast<size_t>(static_cast<const char *>(hit) - text.data());
            out.push_back(text.substr(pos, at - pos));
            pos = at + 1;
        }
    } else {
        while (true) {
            size_t at = text.find(delimiter, pos);
            if (at == std::string_view::npos) break;
            out.push_back(text.substr(pos, at - pos));
            pos = at + delimiter.size();
        }
    }
    out.push_back(text.substr(pos));
    return out;
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Appends the pieces of s between tabs to out (reusing its strings); returns the count.
size_t splitTabs(std::string_view s, std::vector<std::string> &out) {
    size_t n = 0, pos = 0;
    while (true) {
        size_t tab = s.find('\t', pos);
        std::string_view piece = s.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos);
        if (n < out.size()) out[n].assign(piece);
        else out.emplace_back(piece);
        ++n;
        if (tab == std::string_view::npos) break;
        pos = tab + 1;
    }
    return n;
}

} // namespace

std::string DocumentSet::FieldName(uint8_t index) const {
    return index < fieldNames_.size() ? fieldNames_[index] : std::string();
}

void DocumentSet::FieldName(uint8_t index, std::string newName) {
    if (index < fieldNames_.size()) fieldNames_[index] = std::move(newName);
}

std::string DocumentSet::Text(int32_t docIndex, uint8_t fieldIndex) const {
    if (docIndex < 0 || docIndex >= documentCount_) return kIndexError;
    if (fieldIndex < columns_.size()) return columns_[fieldIndex][static_cast<size_t>(docIndex)];
    std::string joined;
    for (const auto &column : columns_) joined += column[static_cast<size_t>(docIndex)];
    return joined;
}

void DocumentSet::Text(int32_t docIndex, uint8_t fieldIndex, std::string str) {
    if (docIndex < 0 || docIndex >= documentCount_ || fieldIndex >= columns_.size()) return;
    columns_[fieldIndex][static_cast<size_t>(docIndex)] = std::move(str);
}

void DocumentSet::FieldExpressed(uint8_t index, bool include) {
    if (index < fieldExpressedFlags_.size()) fieldExpressedFlags_[index] = include;
}

bool DocumentSet::FieldExpressed(uint8_t index) const {
    return index < fieldExpressedFlags_.size() && fieldExpressedFlags_[index];
}

void DocumentSet::FieldExpressionPattern(const std::string &pattern) {
    for (size_t i = 0; i < fieldNames_.size() && i < fieldExpressedFlags_.size(); ++i)
        fieldExpressedFlags_[i] = i < pattern.size() && pattern[i] == '1';
}

std::string DocumentSet::FieldExpressionPattern() const {
    std::string out;
    for (size_t i = 0; i < fieldNames_.size(); ++i) out += FieldExpressed(static_cast<uint8_t>(i)) ? '1' : '0';
    return out;
}

const std::string &DocumentSet::FieldTag(uint8_t field, int which) const {
    static const std::string empty;
    if (field >= fieldTags_.size()) return empty;
    return which == 0 ? fieldTags_[field].first : fieldTags_[field].second;
}

void DocumentSet::resizeTable(size_t rows, size_t fields) {
    columns_.assign(fields, {});
    for (auto &column : columns_) column.resize(rows);
}

bool DocumentSet::SetDocuments(const std::vector<std::vector<std::string>> &dt, int32_t dType, int32_t rows) {
    InitFieldDefs(dType, "", "");
    size_t n = static_cast<size_t>(std::max<int32_t>(0, rows));
    // A table wider than the layout widens the store: every column keeps its cells.
    size_t width = fieldNames_.size();
    for (size_t r = 0; r < n && r < dt.size(); ++r) width = std::max(width, dt[r].size());
    width = std::min<size_t>(width, kMaxFields);
    while (fieldNames_.size() < width) {
        fieldNames_.emplace_back();
        fieldTags_.emplace_back();
        fieldExpressedFlags_.push_back(true);
    }
    resizeTable(n, width);
    for (size_t r = 0; r < n && r < dt.size(); ++r)
        for (size_t f = 0; f < dt[r].size() && f < width; ++f) columns_[f][r] = dt[r][f];
    documentCount_ = static_cast<int32_t>(n);
    std::error_code ec;
    filePath_ = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
    return true;
}

void DocumentSet::RemoveDocument(int32_t index) {
    if (index < 0 || index >= documentCount_) return;
    for (auto &column : columns_) column.erase(column.begin() + index);
    --documentCount_;
}

void DocumentSet::Clear() {
    documentCount_ = 0;
    wordCount_ = 0;
    characterCount_ = 0;
    recordDelimiter_.clear();
    fieldNames_.clear();
    fieldTags_.clear();
    columns_.clear();
}

DocumentSet DocumentSet::SelectSubSetByString(uint8_t, const std::string &) const { return DocumentSet(); }

void DocumentSet::parseTagged(std::string_view record, size_t row) {
    const size_t fields = fieldNames_.size();
    if (fields == 1) {
        std::string_view cell = trimBlanks(record);
        columns_[0][row].assign(cell);
        wordCount_ += static_cast<int32_t>(std::count(record.begin(), record.end(), ' ')) + 1;
        return;
    }
    for (size_t f = 0; f < fields; ++f) {
        const std::string &startTag = fieldTags_[f].first;
        const std::string &endTag = fieldTags_[f].second;
        size_t start = startTag.empty() ? 0 : record.find(startTag);
        if (start == std::string_view::npos || endTag.empty()) continue;
        start += startTag.size();
        size_t end = record.find(endTag, start);
        if (end == std::string_view::npos || end == start) continue;
        std::string_view raw = record.substr(start, end - start);
        std::string_view trimmed = trimBlanks(raw);
        std::string cell;
        cell.reserve(trimmed.size());
        for (char c : trimmed)
            if (c != '\n') cell += c;
        // Two adjacent blanks become one, in one left-to-right pass.
        std::string folded;
        folded.reserve(cell.size());
        for (size_t i = 0; i < cell.size(); ++i) {
            folded += cell[i];
            if (cell[i] == ' ' && i + 1 < cell.size() && cell[i + 1] == ' ') ++i;
        }
        wordCount_ += static_cast<int32_t>(raw.size()) -
                      static_cast<int32_t>(folded.size() - static_cast<size_t>(std::count(folded.begin(), folded.end(), ' '))) +
                      1;
        columns_[f][row] = std::move(folded);
    }
}

void DocumentSet::parseTabbed(std::string_view record, size_t row, std::vector<std::string> &cols) {
    const size_t fields = fieldNames_.size();
    if (layoutMode_ != 1) return;
    // Fast path: cells straight from the record.
    size_t tabs = static_cast<size_t>(std::count(record.begin(), record.end(), '\t'));
    if (currentLayout_ != LayoutTweets6 || tabs + 1 <= fields) {
        size_t pos = 0;
        for (size_t k = 0; k < fields; ++k) {
            size_t tab = record.find('\t', pos);
            columns_[k][row].assign(record.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos));
            if (tab == std::string_view::npos) break;
            pos = tab + 1;
        }
        return;
    }
    // A tweet row broken into more columns than the layout has: the two repair passes.
    size_t n = splitTabs(record, cols);
    std::vector<std::string> work(std::make_move_iterator(cols.begin()), std::make_move_iterator(cols.begin() + static_cast<std::ptrdiff_t>(n)));
    for (size_t k = 0; k < work.size(); ++k) {
        std::string &c = work[k];
        size_t lead = c.find_first_not_of(' ');
        c.erase(0, lead == std::string::npos ? c.size() : lead);
        if (c.empty()) c = " ";
        if (static_cast<unsigned char>(c[0]) < 45) work.erase(work.begin() + static_cast<std::ptrdiff_t>(k));
    }
    while (work.size() > fields && work.size() > 3 && Val(work[3]) == 0) {
        work[2] += work[3];
        work.erase(work.begin() + 3);
        host_->Yield();
    }
    for (size_t k = 0; k < fields && k < work.size(); ++k) columns_[k][row] = std::move(work[k]);
}

bool DocumentSet::LoadDocuments(std::string &filePath, int32_t dType, const std::string &delimiter, int32_t minDocLen,
                                int32_t maxCount, bool saveValidDocs) {
    if (documentCount_ > 0) return false;
    InitFieldDefs(dType, delimiter, filePath);
    currentLayout_ = dType;
    fileText_.clear();
    recordLines_.clear();
    if (fieldNames_.empty() || !readWholeFile(filePath, fileText_)) {
        fileText_.clear();
        columns_.clear();
        documentCount_ = 0;
        return false;
    }
    fileText_.erase(std::remove(fileText_.begin(), fileText_.end(), '\r'), fileText_.end());
    recordLines_ = splitRecords(fileText_, recordDelimiter_);

    if (dType == LayoutTweets6 && !recordLines_.empty() && recordLines_[0].find("Tweet\t") != std::string_view::npos)
        hasHeaderRow_ = true;

    // Length test. A record must also be long enough to be parsed to count as a document.
    const int64_t threshold = std::max<int64_t>(minDocLen, 16);
    int32_t passed = 0;
    for (auto &record : recordLines_) {
        if (2 * static_cast<int64_t>(record.size()) > threshold) ++passed;
        else record = std::string_view();
    }
    if (passed < 2) {
        documentCount_ = 0;
        columns_.clear();
        return false;
    }
    const bool header = hasHeaderRow_ && layoutMode_ == 1;
    const bool headerIsRecord = header && !recordLines_[0].empty();
    int32_t count = passed - (headerIsRecord ? 1 : 0);
    if (maxCount > 0 && maxCount < count) count = maxCount;

    // Header names replace the layout's when their number differs.
    if (headerIsRecord) {
        std::vector<std::string> pieces;
        size_t n = splitTabs(recordLines_[0], pieces);
        pieces.resize(n);
        if (n != fieldNames_.size()) {
            std::vector<std::string> names;
            for (auto &p : pieces) {
                if (p.empty() || names.size() == static_cast<size_t>(kMaxFields)) break;
                names.push_back(std::move(p));
            }
            fieldNames_ = std::move(names);
            fieldTags_.assign(fieldNames_.size(), {});
            fieldExpressedFlags_.assign(fieldNames_.size(), false);
        }
    }

    resizeTable(static_cast<size_t>(count), fieldNames_.size());
    documentCount_ = count;
    std::vector<std::string> scratch;
    int64_t row = 0;
    for (size_t r = headerIsRecord ? 1 : 0; r < recordLines_.size() && row < count; ++r) {
        std::string_view record = recordLines_[r];
        if (record.empty()) continue;
        characterCount_ += static_cast<int64_t>(record.size());
        if (layoutMode_ == 0) parseTagged(record, static_cast<size_t>(row));
        else parseTabbed(record, static_cast<size_t>(row), scratch);
        ++row;
    }

    if (saveValidDocs) {
        std::filesystem::path p(filePath);
        std::filesystem::path kept = p.parent_path() / (p.stem().string() + "_N" + FormatInt(count) + ".txt");
        filePath = kept.string();
        if (!saveValidRecords(filePath, delimiter))
            host_->Notify("The kept records could not be written to " + filePath, "Load Error");
    }
    filePath_ = filePath;
    return true;
}

bool DocumentSet::saveValidRecords(const std::string &path, const std::string &delimiter) const {
    std::string text;
    for (const auto &record : recordLines_) {
        if (record.empty()) continue;
        text.append(record);
        text += delimiter;
        text += "\r\n";
    }
    return WriteFileAtomically(path, text);
}

} // namespace quillmap
