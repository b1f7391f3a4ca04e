// A direct, serial transcription of the corpus loader's rules: remove every carriage
// return, split at the record delimiter, the length test, the header row, the cap, then
// one record after the other into its row, with the tweet-row column repair done column
// by column. The loader is checked against it on generated files.
#pragma once

#include "engine/DocumentSet.h"
#include "engine/Numbers.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmap::oracle {

// The column repair of a tweet row with more columns than fields, erasing one column at
// a time as the rule reads.
inline std::vector<std::string> LiteralTweetRepair(std::vector<std::string> work, size_t fields) {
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
    }
    return work;
}

inline std::vector<std::string> LiteralSplit(std::string_view text, std::string_view delimiter) {
    std::vector<std::string> out;
    if (delimiter.empty()) return {std::string(text)};
    size_t pos = 0;
    while (true) {
        size_t at = text.find(delimiter, pos);
        if (at == std::string_view::npos) break;
        out.emplace_back(text.substr(pos, at - pos));
        pos = at + delimiter.size();
    }
    out.emplace_back(text.substr(pos));
    return out;
}

struct LiteralTable {
    bool ok = false;
    bool hasHeaderRow = false;
    int32_t count = 0;
    int32_t wordCount = 0;
    std::vector<std::string> names;
    std::vector<bool> flags;
    std::vector<std::vector<std::string>> rows; // by row, then field
    std::string keptText;                       // what the kept-records file holds
};

// defs: a store on which InitFieldDefs ran for the layout (names, tags, mode, header
// flag and delimiter are read from it); fileText: the file's bytes.
inline LiteralTable LiteralLoad(const DocumentSet &defs, int32_t dType, std::string fileText, int32_t minDocLen,
                                int32_t maxCount, const std::string &callerDelimiter) {
    LiteralTable t;
    const size_t layoutFields = defs.FieldCount();
    for (size_t f = 0; f < layoutFields; ++f) {
        t.names.push_back(defs.FieldName(static_cast<uint8_t>(f)));
        t.flags.push_back(true);
    }
    t.hasHeaderRow = defs.HasHeaderRow();
    if (layoutFields == 0) return t;
    fileText.erase(std::remove(fileText.begin(), fileText.end(), '\r'), fileText.end());
    std::vector<std::string> records = LiteralSplit(fileText, defs.RecordDelimiter());
    if (dType == LayoutTweets6 && records[0].find("Tweet\t") != std::string::npos) t.hasHeaderRow = true;

    const int64_t threshold = std::max<int64_t>(minDocLen, 16);
    int32_t passed = 0;
    for (std::string &r : records) {
        if (2 * static_cast<int64_t>(r.size()) > threshold) ++passed;
        else r.clear();
    }
    if (passed < 2) return t;
    const bool headerIsRecord = t.hasHeaderRow && defs.LayoutMode() == 1 && !records[0].empty();
    int32_t count = passed - (headerIsRecord ? 1 : 0);
    if (maxCount > 0 && maxCount < count) count = maxCount;
    if (headerIsRecord) {
        std::vector<std::string> pieces = LiteralSplit(records[0], "\t");
        if (pieces.size() != t.names.size()) {
            t.names.clear();
            for (const std::string &p : pieces) {
                if (p.empty() || t.names.size() == 255) break;
                t.names.push_back(p);
            }
            t.flags.assign(t.names.size(), false);
        }
    }
    const size_t fields = t.names.size();
    t.rows.assign(static_cast<size_t>(count), std::vector<std::string>(fields));
    int64_t words = 0;
    int32_t row = 0;
    for (size_t r = headerIsRecord ? 1 : 0; r < records.size() && row < count; ++r) {
        const std::string &record = records[r];
        if (record.empty()) continue;
        std::vector<std::string> &cells = t.rows[static_cast<size_t>(row)];
        if (defs.LayoutMode() == 0 && fields == 1) {
            size_t b = record.find_first_not_of(' ');
            size_t e = record.find_last_not_of(' ');
            cells[0] = b == std::string::npos ? std::string() : record.substr(b, e - b + 1);
            words += std::count(record.begin(), record.end(), ' ') + 1;
        } else if (defs.LayoutMode() == 0) {
            for (size_t f = 0; f < fields; ++f) {
                const std::string &startTag = defs.FieldTag(static_cast<uint8_t>(f), 0);
                const std::string &endTag = defs.FieldTag(static_cast<uint8_t>(f), 1);
                size_t start = startTag.empty() ? 0 : record.find(startTag);
                if (start == std::string::npos || endTag.empty()) continue;
                start += startTag.size();
                size_t end = record.find(endTag, start);
                if (end == std::string::npos || end == start) continue;
                std::string raw = record.substr(start, end - start);
                size_t b = raw.find_first_not_of(' ');
                size_t e = raw.find_last_not_of(' ');
                std::string cell = b == std::string::npos ? std::string() : raw.substr(b, e - b + 1);
                cell.erase(std::remove(cell.begin(), cell.end(), '\n'), cell.end());
                std::string folded;
                for (size_t i = 0; i < cell.size(); ++i) {
                    folded += cell[i];
                    if (cell[i] == ' ' && i + 1 < cell.size() && cell[i + 1] == ' ') ++i;
                }
                words += static_cast<int64_t>(raw.size()) -
                         static_cast<int64_t>(folded.size() - static_cast<size_t>(std::count(folded.begin(), folded.end(), ' '))) +
                         1;
                cells[f] = folded;
            }
        } else {
            std::vector<std::string> cols = LiteralSplit(record, "\t");
            // Rows of the tweet layout with no surplus column are taken as they stand.
            if (dType == LayoutTweets6 && cols.size() > fields) cols = LiteralTweetRepair(cols, fields);
            for (size_t k = 0; k < fields && k < cols.size(); ++k) cells[k] = cols[k];
        }
        ++row;
    }
    for (const std::string &record : records) {
        if (record.empty()) continue;
        t.keptText += record + callerDelimiter + "\r\n";
    }
    t.ok = true;
    t.count = count;
    t.wordCount = static_cast<int32_t>(words);
    return t;
}

} // namespace quillmap::oracle
