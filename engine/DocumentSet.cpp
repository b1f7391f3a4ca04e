#include "engine/DocumentSet.h"

#include "engine/DocumentSetParallel.h"
#include "engine/FileWriting.h"
#include "engine/Numbers.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmap {

namespace {

const std::string kIndexError = "Error (Index exceeds upperbound)";

// Bytes handled by one task when the file text is scanned in parallel (carriage returns,
// delimiters), and records per task when the records are tested and parsed. Both only
// decide how the work is shared out, never the result.
constexpr size_t kBlockBytes = 64 * 1024;
constexpr size_t kRecordsPerPart = 1024;

// A file's bytes, read in one piece into a buffer that is not cleared beforehand.
struct FileBytes {
    std::unique_ptr<char[]> data;
    size_t size = 0;
};

// Reads a regular file whole. Its blocks are read by the worker threads at once, so that
// both the copy from the system's cache and the first touch of the fresh buffer are
// shared out. False when the file cannot be opened or read, or changes size meanwhile.
bool readWholeFile(const std::string &path, FileBytes &out) {
    // Not blocking: a named pipe or device given as the path is refused, not waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0;
    if (ok) {
        out.size = static_cast<size_t>(info.st_size);
        out.data = std::make_unique_for_overwrite<char[]>(out.size);
        constexpr size_t kReadBytes = size_t{8} << 20;
        std::atomic<bool> failed{false};
        ForEachBlock(out.size, kReadBytes, [&](size_t, size_t at, size_t end, size_t) {
            while (at < end) {
                const ssize_t got = ::pread(fd, out.data.get() + at, end - at, static_cast<off_t>(at));
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) {
                    failed = true;
                    return;
                }
                at += static_cast<size_t>(got);
            }
        });
        ok = !failed;
    }
    ::close(fd);
    return ok;
}

// Removes every carriage return from text[0, size) in place; returns the new size. The
// blocks after the first carriage return are compacted in parallel, then moved together
// in their order.
size_t removeCarriageReturns(char *text, size_t size) {
    const void *first = std::memchr(text, '\r', size);
    if (!first) return size;
    const size_t from = static_cast<size_t>(static_cast<const char *>(first) - text);
    const size_t blocks = BlockCount(size - from, kBlockBytes);
    std::vector<size_t> kept(blocks);
    ForEachBlock(size - from, kBlockBytes, [&](size_t b, size_t start, size_t end, size_t) {
        char *begin = text + from + start;
        kept[b] = static_cast<size_t>(std::remove(begin, text + from + end, '\r') - begin);
    });
    size_t out = from;
    for (size_t b = 0; b < blocks; ++b) {
        std::memmove(text + out, text + from + b * kBlockBytes, kept[b]);
        out += kept[b];
    }
    return out;
}

// The records of a text: the pieces between the occurrences of the delimiter, empty
// pieces included, the text after the last occurrence being the last record. An empty
// delimiter leaves the whole text as one record. Only the delimiters' positions are
// stored; a record is a view into the text.
class Records {
public:
    Records(std::string_view text, const std::string &delimiter) : text_(text), step_(delimiter.size()) {
        if (delimiter.empty()) return;
        if (delimiter.size() > 1) {
            // Occurrences do not overlap: each search starts after the previous one.
            for (size_t at = text.find(delimiter); at != std::string_view::npos; at = text.find(delimiter, at + step_))
                at_.push_back(at);
            return;
        }
        // One character: the blocks are counted, then filled, in parallel.
        const char d = delimiter[0];
        const size_t blocks = BlockCount(text.size(), kBlockBytes);
        std::vector<size_t> first(blocks + 1, 0);
        ForEachBlock(text.size(), kBlockBytes, [&](size_t b, size_t begin, size_t end, size_t) {
            first[b + 1] = static_cast<size_t>(std::count(text.data() + begin, text.data() + end, d));
        });
        for (size_t b = 0; b < blocks; ++b) first[b + 1] += first[b];
        at_.resize(first[blocks]);
        ForEachBlock(text.size(), kBlockBytes, [&](size_t b, size_t pos, size_t end, size_t) {
            size_t i = first[b];
            while (pos < end) {
                const void *hit = std::memchr(text.data() + pos, d, end - pos);
                if (!hit) break;
                pos = static_cast<size_t>(static_cast<const char *>(hit) - text.data());
                at_[i++] = pos++;
            }
        });
    }
    size_t size() const { return at_.size() + 1; }
    std::string_view operator[](size_t i) const {
        const size_t begin = i == 0 ? 0 : at_[i - 1] + step_;
        const size_t end = i < at_.size() ? at_[i] : text_.size();
        return text_.substr(begin, end - begin);
    }

private:
    std::string_view text_;
    size_t step_;
    std::vector<size_t> at_; // where each occurrence of the delimiter starts
};

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Replaces out by the pieces of s between tabs (views into s).
void splitTabs(std::string_view s, std::vector<std::string_view> &out) {
    out.clear();
    size_t pos = 0;
    while (true) {
        size_t tab = s.find('\t', pos);
        if (tab == std::string_view::npos) break;
        out.push_back(s.substr(pos, tab - pos));
        pos = tab + 1;
    }
    out.push_back(s.substr(pos));
}

// True when s holds at least `tabs` tabs; stops looking at the last one needed.
bool hasTabs(std::string_view s, size_t tabs) {
    size_t pos = 0;
    for (size_t found = 0; found < tabs; ++found) {
        size_t tab = s.find('\t', pos);
        if (tab == std::string_view::npos) return false;
        pos = tab + 1;
    }
    return true;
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
    if (fieldIndex < columns_.size()) return std::string(columns_[fieldIndex].Get(static_cast<size_t>(docIndex)));
    std::string joined;
    for (const auto &column : columns_) joined += column.Get(static_cast<size_t>(docIndex));
    return joined;
}

void DocumentSet::Text(int32_t docIndex, uint8_t fieldIndex, std::string str) {
    if (docIndex < 0 || docIndex >= documentCount_ || fieldIndex >= columns_.size()) return;
    columns_[fieldIndex].Set(static_cast<size_t>(docIndex), str);
}

void DocumentSet::SwapCells(uint8_t fieldIndex, DocumentSet &other) {
    if (fieldIndex >= columns_.size() || fieldIndex >= other.columns_.size() ||
        columns_[fieldIndex].Rows() != other.columns_[fieldIndex].Rows())
        return;
    std::swap(columns_[fieldIndex], other.columns_[fieldIndex]);
}

CellStorage DocumentSet::Storage() const {
    CellStorage total;
    for (const CellColumn &column : columns_) total += column.Storage();
    return total;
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
    std::vector<ColumnBuilder> built;
    built.reserve(width);
    for (size_t f = 0; f < width; ++f) built.emplace_back(n, 1);
    for (size_t r = 0; r < n && r < dt.size(); ++r)
        for (size_t f = 0; f < dt[r].size() && f < width; ++f) built[f].Put(0, r, dt[r][f]);
    columns_.clear();
    for (ColumnBuilder &b : built) columns_.push_back(b.Finish());
    documentCount_ = static_cast<int32_t>(n);
    std::error_code ec;
    filePath_ = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
    return true;
}

void DocumentSet::RemoveDocument(int32_t index) {
    if (index < 0 || index >= documentCount_) return;
    for (auto &column : columns_)
        if (static_cast<size_t>(index) < column.Rows()) column.Erase(static_cast<size_t>(index));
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

int64_t DocumentSet::parseTagged(std::string_view record, size_t row, std::vector<ColumnBuilder> &out,
                                 size_t writer) const {
    const size_t fields = fieldNames_.size();
    if (fields == 1) {
        out[0].Put(writer, row, trimBlanks(record));
        return static_cast<int64_t>(std::count(record.begin(), record.end(), ' ')) + 1;
    }
    int64_t words = 0;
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
        words += static_cast<int64_t>(raw.size()) -
                 static_cast<int64_t>(folded.size() - static_cast<size_t>(std::count(folded.begin(), folded.end(), ' '))) + 1;
        out[f].Put(writer, row, folded);
    }
    return words;
}

void DocumentSet::parseTabbed(std::string_view record, size_t row, std::vector<ColumnBuilder> &out, size_t writer,
                              std::vector<std::string_view> &cols, std::string &joined) const {
    if (layoutMode_ != 1) return;
    const size_t fields = fieldNames_.size();
    // A tweet row broken into more columns than the layout has is repaired; every other
    // row is cut straight into its cells.
    if (currentLayout_ == LayoutTweets6 && hasTabs(record, fields)) {
        splitTabs(record, cols);
        RepairTweetColumns(cols, fields, joined);
        for (size_t k = 0; k < fields && k < cols.size(); ++k) out[k].Put(writer, row, cols[k]);
        return;
    }
    size_t pos = 0;
    for (size_t k = 0; k < fields; ++k) {
        size_t tab = record.find('\t', pos);
        out[k].Put(writer, row, record.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos));
        if (tab == std::string_view::npos) break;
        pos = tab + 1;
    }
}

// The file is read in one piece and split once. The scans of the text (carriage returns,
// delimiters) run over blocks of bytes, the length test and the parse over parts of
// kRecordsPerPart records, on the worker threads. A part learns its first row from the
// passing records of the parts before it, so every record lands in the row the one-by-one
// visit gives it and the table is the same however the parts are shared out (held against
// a serial transcription of the rules in DocumentSetReadTest). Nothing here yields: the
// windows may run the whole load off their thread. The file text is released at the end;
// the store keeps only its cells.
bool DocumentSet::LoadDocuments(std::string &filePath, int32_t dType, const std::string &delimiter, int32_t minDocLen,
                                int32_t maxCount, bool saveValidDocs) {
    if (documentCount_ > 0) return false;
    InitFieldDefs(dType, delimiter, filePath);
    currentLayout_ = dType;
    host_->Status("Reading " + filePath + " ...");
    FileBytes file;
    if (fieldNames_.empty() || !readWholeFile(filePath, file)) {
        columns_.clear();
        documentCount_ = 0;
        return false;
    }
    const std::string_view text(file.data.get(), removeCarriageReturns(file.data.get(), file.size));
    const Records records(text, recordDelimiter_);
    const size_t n = records.size();

    if (dType == LayoutTweets6 && records[0].find("Tweet\t") != std::string_view::npos) hasHeaderRow_ = true;

    // Length test. A record must also be long enough to be parsed to count as a document.
    const int64_t threshold = std::max<int64_t>(minDocLen, 16);
    auto passes = [&](size_t r) { return 2 * static_cast<int64_t>(records[r].size()) > threshold; };
    const size_t parts = BlockCount(n, kRecordsPerPart);
    std::vector<int64_t> firstRow(parts + 1, 0);
    ForEachBlock(n, kRecordsPerPart, [&](size_t p, size_t first, size_t end, size_t) {
        int64_t passed = 0;
        for (size_t r = first; r < end; ++r) passed += passes(r) ? 1 : 0;
        firstRow[p + 1] = passed;
    });
    int64_t passed = 0;
    for (size_t p = 0; p < parts; ++p) passed += firstRow[p + 1];
    if (passed < 2 || passed > std::numeric_limits<int32_t>::max()) {
        documentCount_ = 0;
        columns_.clear();
        return false;
    }
    const bool header = hasHeaderRow_ && layoutMode_ == 1;
    const bool headerIsRecord = header && passes(0);
    if (headerIsRecord) firstRow[1] -= 1;
    for (size_t p = 0; p < parts; ++p) firstRow[p + 1] += firstRow[p];
    int32_t count = static_cast<int32_t>(passed) - (headerIsRecord ? 1 : 0);
    if (maxCount > 0 && maxCount < count) count = maxCount;

    // Header names replace the layout's when their number differs.
    if (headerIsRecord) {
        std::vector<std::string_view> pieces;
        splitTabs(records[0], pieces);
        if (pieces.size() != fieldNames_.size()) {
            std::vector<std::string> names;
            for (std::string_view p : pieces) {
                if (p.empty() || names.size() == static_cast<size_t>(kMaxFields)) break;
                names.emplace_back(p);
            }
            fieldNames_ = std::move(names);
            fieldTags_.assign(fieldNames_.size(), {});
            fieldExpressedFlags_.assign(fieldNames_.size(), false);
        }
    }

    host_->Status("Splitting " + FormatInt(count) + " records into fields ...");
    // Each column is built by the worker threads at once, each thread writing its own chunks.
    const size_t fields = fieldNames_.size();
    std::vector<ColumnBuilder> built;
    built.reserve(fields);
    for (size_t f = 0; f < fields; ++f) built.emplace_back(static_cast<size_t>(count), WorkerCount());
    std::vector<int64_t> partWords(parts, 0), partCharacters(parts, 0);
    ForEachBlock(n, kRecordsPerPart, [&](size_t p, size_t first, size_t end, size_t writer) {
        int64_t row = firstRow[p];
        int64_t words = 0, characters = 0;
        std::vector<std::string_view> cols;
        std::string joined;
        for (size_t r = first; r < end && row < count; ++r) {
            if ((r == 0 && headerIsRecord) || !passes(r)) continue;
            const std::string_view record = records[r];
            characters += static_cast<int64_t>(record.size());
            if (layoutMode_ == 0) words += parseTagged(record, static_cast<size_t>(row), built, writer);
            else parseTabbed(record, static_cast<size_t>(row), built, writer, cols, joined);
            ++row;
        }
        partWords[p] = words;
        partCharacters[p] = characters;
    });
    columns_.clear();
    columns_.reserve(fields);
    for (ColumnBuilder &b : built) columns_.push_back(b.Finish());
    built.clear();
    documentCount_ = count;
    int64_t words = wordCount_;
    for (size_t p = 0; p < parts; ++p) {
        words += partWords[p];
        characterCount_ += partCharacters[p];
    }
    wordCount_ = static_cast<int32_t>(words); // a 32-bit total, wrapping as it would

    if (saveValidDocs) {
        // Every record that passed the length test, the header row and the records
        // beyond the cap included, each followed by the delimiter and a line end.
        std::filesystem::path p(filePath);
        std::filesystem::path kept = p.parent_path() / (p.stem().string() + "_N" + FormatInt(count) + ".txt");
        filePath = kept.string();
        std::string out;
        out.reserve(text.size() + static_cast<size_t>(passed) * (delimiter.size() + 2));
        for (size_t r = 0; r < n; ++r) {
            if (!passes(r)) continue;
            out.append(records[r]);
            out += delimiter;
            out += "\r\n";
        }
        if (!WriteFileAtomically(filePath, out))
            host_->Notify("The kept records could not be written to " + filePath, "Load Error");
    }
    filePath_ = filePath;
    return true;
}

} // namespace quillmap
