// DocumentSet: the derived tweet fields (dates, elapsed time, links, hashtags, mentions)
// and the time-order sort.
#include "engine/DocumentSet.h"

#include "engine/Dates.h"
#include "engine/DocumentSetParallel.h"
#include "engine/Numbers.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <unordered_set>

namespace quillmap {

namespace {

// Rows per block when a derivation is shared out over threads.
constexpr size_t kRowsPerBlock = 4096;

// Calls work(block, first, end, worker) for the consecutive blocks of rows [first, end)
// that cover rows 0..rows - 1, through ForEachBlock. Each block reads the store and writes
// only its own rows of the columns being built (and its own entries of arrays indexed by
// row or block), so the result is the serial one however the blocks fall to the threads.
// The host is never called from here.
template <class Work> void forEachRowBlock(size_t rows, const Work &work) { ForEachBlock(rows, kRowsPerBlock, work); }

size_t blockCount(size_t rows) { return BlockCount(rows, kRowsPerBlock); }

// A new column of `rows` rows, built by the worker threads.
ColumnBuilder newColumn(size_t rows) { return ColumnBuilder(rows, WorkerCount()); }

// The part of s from position start (counted from 1) of at most length characters;
// positions past the end contribute nothing.
std::string_view mid(std::string_view s, size_t start, size_t length) {
    if (start - 1 >= s.size()) return {};
    return s.substr(start - 1, length);
}

// Replaces every occurrence of from (not empty) in s, scanning left to right, by to.
// to must not point into s. Works in place when to is not longer than from; otherwise
// builds the result in scratch and swaps it in.
void replaceAll(std::string &s, std::string_view from, std::string_view to, std::string &scratch) {
    size_t at = s.find(from);
    if (at == std::string::npos) return;
    if (to.size() <= from.size()) {
        // The write position never passes the read position, and the search only reads
        // the part not yet written.
        size_t write = at, read = at;
        while (at != std::string::npos) {
            if (write != read) std::memmove(&s[write], &s[read], at - read);
            write += at - read;
            if (!to.empty()) std::memcpy(&s[write], to.data(), to.size());
            write += to.size();
            read = at + from.size();
            at = s.find(from, read);
        }
        const size_t rest = s.size() - read;
        if (write != read && rest > 0) std::memmove(&s[write], &s[read], rest);
        s.resize(write + rest);
        return;
    }
    scratch.clear();
    size_t read = 0;
    while (at != std::string::npos) {
        scratch.append(s, read, at - read);
        scratch.append(to);
        read = at + from.size();
        at = s.find(from, read);
    }
    scratch.append(s, read, std::string::npos);
    s.swap(scratch);
}

// ---- Links

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

// The links of a text, left to right: each runs from "http://" or "https://" (exact case)
// to the next blank or the end of the text; a scheme inside a link belongs to that link.
// Calls fn(start, end) for each. One pass over the text.
template <class Fn> void forEachLink(std::string_view text, Fn fn) {
    size_t at = text.find("http");
    while (at != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with(kHttp) || rest.starts_with(kHttps)) {
            size_t end = text.find(' ', at);
            if (end == std::string_view::npos) end = text.size();
            fn(at, end);
            at = text.find("http", end);
        } else {
            at = text.find("http", at + 1);
        }
    }
}

// ---- Hashtags and mentions

// Windows-1252 characters of the bytes 0x80..0x9F (U+FFFD where the code page has none);
// the bytes 0xA0..0xFF are the Latin-1 characters of the same number.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// The character of the UTF-8 sequence at s[i] with its length in bytes; -1 when the bytes
// there are no well-formed sequence (overlong forms, surrogates and values past U+10FFFF
// included).
int32_t decodeUtf8(std::string_view s, size_t i, size_t &length) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    length = 1;
    if (b0 < 0x80) return b0;
    size_t need = 0;
    int32_t c = 0, least = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) need = 1, c = b0 & 0x1F, least = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF) need = 2, c = b0 & 0x0F, least = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4) need = 3, c = b0 & 0x07, least = 0x10000;
    else return -1;
    if (s.size() - i <= need) return -1;
    for (size_t k = 1; k <= need; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return -1;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
    length = need + 1;
    return c;
}

bool isValidUtf8(std::string_view s) {
    for (size_t i = 0, length = 0; i < s.size(); i += length) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            length = 1;
            continue;
        }
        if (decodeUtf8(s, i, length) < 0) return false;
    }
    return true;
}

constexpr std::array<bool, 128> makeAsciiTagBytes() {
    std::array<bool, 128> tag{};
    for (int c = 'A'; c <= 'Z'; ++c) tag[static_cast<size_t>(c)] = true;
    for (int c = 'a'; c <= 'z'; ++c) tag[static_cast<size_t>(c)] = true;
    for (int c = '0'; c <= '9'; ++c) tag[static_cast<size_t>(c)] = true;
    tag['_'] = true;
    return tag;
}
constexpr std::array<bool, 128> kAsciiTagByte = makeAsciiTagBytes();

// Letters, combining marks and decimal digits of any script (Unicode general categories
// L, M and Nd), and "_".
bool isTagCharacter(int32_t c) {
    if (c < 0) return false;
    if (c < 0x80) return kAsciiTagByte[static_cast<size_t>(c)];
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK)) != 0;
}

// One text's tag scanner: the length of the run of tag characters that starts at a
// position. Bytes beyond ASCII are read as UTF-8 when the whole text is valid UTF-8,
// otherwise as Windows-1252 (as the windows show such a text); the test is made once per
// text, at the first byte beyond ASCII that a tag reaches.
class TagRuns {
public:
    explicit TagRuns(std::string_view text) : text_(text) {}
    size_t LengthAt(size_t at) {
        size_t j = at;
        while (j < text_.size()) {
            const auto b = static_cast<unsigned char>(text_[j]);
            if (b < 0x80) {
                if (!kAsciiTagByte[b]) break;
                ++j;
                continue;
            }
            if (utf8_ < 0) utf8_ = isValidUtf8(text_) ? 1 : 0;
            size_t length = 1;
            const int32_t c = utf8_ ? decodeUtf8(text_, j, length)
                                    : static_cast<int32_t>(b < 0xA0 ? kCp1252High[b - 0x80] : b);
            if (!isTagCharacter(c)) break;
            j += length;
        }
        return j - at;
    }

private:
    std::string_view text_;
    int utf8_ = -1; // unknown until a tag reaches a byte beyond ASCII
};

// The tags of one text already listed, for a text of any number of tags: a short list
// searched in turn while it is short, a hash set once it grows.
class SeenTags {
public:
    // True the first time a tag is offered.
    bool Add(std::string_view tag) {
        if (!set_.empty()) return set_.insert(tag).second;
        for (std::string_view seen : few_)
            if (seen == tag) return false;
        few_.push_back(tag);
        if (few_.size() > kFew) set_.insert(few_.begin(), few_.end());
        return true;
    }

private:
    static constexpr size_t kFew = 16;
    std::vector<std::string_view> few_;
    std::unordered_set<std::string_view> set_;
};

// Lists the tags of text in list and puts marker in place of each. A tag is the mark and
// the run of tag characters after it; the run ends at any other character. Every tag is
// replaced where it stands and listed once, the first time it appears, after one blank
// and without its mark. A mark with no tag character after it stays as it is. One pass
// over the text; scratch is reused between rows. A text without a tag stays as it is.
void extractTags(std::string &text, std::string &list, char mark, std::string_view marker, std::string &scratch) {
    size_t at = text.find(mark);
    if (at == std::string::npos) return;
    TagRuns runs(text);
    SeenTags seen;
    scratch.clear();
    size_t from = 0;
    bool any = false;
    while (at != std::string::npos) {
        const size_t length = runs.LengthAt(at + 1);
        if (length == 0) {
            at = text.find(mark, at + 1);
            continue;
        }
        const std::string_view tag(text.data() + at + 1, length);
        if (seen.Add(tag)) {
            list += ' ';
            list += tag;
        }
        scratch.append(text, from, at - from);
        scratch += marker;
        from = at + 1 + length;
        any = true;
        at = text.find(mark, from);
    }
    if (!any) return;
    scratch.append(text, from, std::string::npos);
    text.assign(scratch);
}

// ---- Elapsed time and the sort

void putInt(ColumnBuilder &column, size_t writer, size_t row, int64_t value) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    column.Put(writer, row, std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
}

// The sort key of a cell: the number at its start to the nearest whole number, halves to
// the even neighbour, held at the ends of the 64-bit range (NaN gives 0). A cell of up to
// 15 digits (every elapsed time) is read directly: such a number is exact in a double, so
// the result is Val's.
int64_t sortKeyOf(std::string_view cell) {
    const bool negative = !cell.empty() && cell.front() == '-';
    const std::string_view digits = cell.substr(negative ? 1 : 0);
    if (!digits.empty() && digits.size() <= 15 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int64_t value = 0;
        for (char c : digits) value = value * 10 + (c - '0');
        return negative ? -value : value;
    }
    const double v = Val(cell);
    if (std::isnan(v)) return 0;
    const double r = std::nearbyint(v);
    // 2^63 is exact in a double; every double below it converts.
    if (r >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (r < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

const char *elapsedFieldName(std::optional<DateUnit> unit) {
    if (!unit) return "";
    switch (*unit) {
    case DateUnit::Second: return "Elapsed_Seconds";
    case DateUnit::Minute: return "Elapsed_Minutes";
    case DateUnit::Hour: return "Elapsed_Hours";
    case DateUnit::Day: return "Elapsed_Days";
    case DateUnit::Week: return "Elapsed_Weeks";
    }
    return "";
}

} // namespace

std::string_view DocumentSet::MonthNumber(std::string_view month) {
    static constexpr std::array<std::string_view, 12> names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static constexpr std::array<std::string_view, 12> numbers = {"01", "02", "03", "04", "05", "06",
                                                                 "07", "08", "09", "10", "11", "12"};
    for (size_t m = 0; m < names.size(); ++m)
        if (month == names[m]) return numbers[m];
    return {};
}

bool DocumentSet::appendField(std::string name) {
    if (fieldNames_.size() >= static_cast<size_t>(kMaxFields)) return false;
    const size_t fields = fieldNames_.size();
    const size_t rows = static_cast<size_t>(std::max<int32_t>(documentCount_, 0));
    // Keep every per-field list parallel to the names, also after a failed load.
    columns_.resize(fields);
    for (auto &column : columns_)
        if (column.Rows() != rows) column.Resize(rows);
    fieldTags_.resize(fields);
    fieldExpressedFlags_.resize(fields, false);
    columns_.emplace_back(rows);
    fieldNames_.push_back(std::move(name));
    fieldTags_.emplace_back();
    fieldExpressedFlags_.push_back(false);
    return true;
}

void DocumentSet::ConvertTwitterDateTimeField(const std::string &fromType, uint8_t fldNum) {
    const bool compact = fromType == "Twitter";
    const bool v11 = fromType == "Twitter1.1";
    if ((!compact && !v11) || fldNum >= fieldNames_.size() || fldNum >= columns_.size()) return;
    const CellColumn &column = columns_[fldNum];
    const size_t rows = std::min(column.Rows(), static_cast<size_t>(std::max<int32_t>(documentCount_, 0)));
    // Each row on its own, in blocks of rows over threads, into a new column.
    ColumnBuilder converted = newColumn(column.Rows());
    for (size_t r = rows; r < column.Rows(); ++r) converted.Put(0, r, column.Get(r));
    forEachRowBlock(rows, [&](size_t, size_t first, size_t end, size_t writer) {
        for (size_t r = first; r < end; ++r) {
            const std::string_view s = column.Get(r);
            std::string_view year, month, day, hour, minute, second;
            if (compact) {
                const bool colons = s.find(':') != std::string_view::npos;
                year = mid(s, 3, 2);
                month = mid(s, 5, 2);
                day = mid(s, 7, 2);
                hour = mid(s, 10, 2);
                minute = mid(s, colons ? 13 : 12, 2);
                second = mid(s, colons ? 16 : 14, 2);
            } else {
                year = mid(s, 29, 2);
                month = MonthNumber(mid(s, 5, 3));
                day = mid(s, 9, 2);
                hour = mid(s, 12, 2);
                minute = mid(s, 15, 2);
                second = mid(s, 18, 2);
            }
            char buf[24];
            size_t n = 0;
            auto put = [&](std::string_view part) {
                if (part.empty()) return; // an empty part may have no data pointer
                std::memcpy(buf + n, part.data(), part.size());
                n += part.size();
            };
            put(day), put("/"), put(month), put("/"), put(year), put(" ");
            put(hour), put(":"), put(minute), put(":"), put(second);
            converted.Put(writer, r, std::string_view(buf, n));
        }
    });
    columns_[fldNum] = converted.Finish();
    host_->Yield();
}

// The elapsed time of a row is its date's unit boundaries from fromDate minus the smallest
// such count of the corpus: the boundaries from the earliest date, whatever fromDate is, so
// a date before fromDate counts like any other. The counts are worked out in blocks of rows
// over threads, the smallest count from the blocks' own.
bool DocumentSet::DeriveElapsedTimeField(int16_t dateField, const std::string &interval, const std::string &fromDate,
                                         bool /*zeroStart*/) {
    const std::optional<DateUnit> unit = DateUnitFromCode(interval);
    const size_t oldFields = fieldNames_.size();
    if (!appendField(elapsedFieldName(unit))) return false;
    const size_t target = fieldNames_.size() - 1;
    const std::optional<std::chrono::sys_seconds> from = ParseDateTime(fromDate);
    if (!unit || !from || dateField < 0 || static_cast<size_t>(dateField) >= oldFields) return false;

    const CellColumn &dates = columns_[static_cast<size_t>(dateField)];
    const size_t rows = std::min(columns_[target].Rows(), dates.Rows());
    constexpr int64_t unread = std::numeric_limits<int64_t>::min();
    std::vector<int64_t> raw(rows, unread);
    struct BlockResult {
        bool allRead = true;
        bool any = false;
        int64_t smallest = 0;
    };
    std::vector<BlockResult> blocks(blockCount(rows));
    forEachRowBlock(rows, [&](size_t block, size_t first, size_t end, size_t) {
        BlockResult &result = blocks[block];
        std::string unquoted;
        for (size_t r = first; r < end; ++r) {
            const std::string_view cell = dates.Get(r);
            std::optional<std::chrono::sys_seconds> t;
            if (cell.find('"') == std::string_view::npos) {
                t = ParseDateTime(cell);
            } else {
                unquoted.clear();
                for (char c : cell)
                    if (c != '"') unquoted += c;
                t = ParseDateTime(unquoted);
            }
            if (t) {
                raw[r] = CountUnitBoundaries(*from, *t, *unit);
                if (!result.any || raw[r] < result.smallest) result.smallest = raw[r];
                result.any = true;
            } else {
                result.allRead = false;
            }
        }
    });
    bool allRead = true, any = false;
    int64_t smallest = 0;
    for (const BlockResult &b : blocks) {
        allRead = allRead && b.allRead;
        if (b.any && (!any || b.smallest < smallest)) smallest = b.smallest;
        any = any || b.any;
    }
    host_->Yield();
    // A date that cannot be read: the counts from fromDate stay (the unread date leaves its
    // cell empty) and the field is not the elapsed-time field.
    const int64_t offset = allRead ? smallest : 0;
    ColumnBuilder counts = newColumn(columns_[target].Rows());
    forEachRowBlock(rows, [&](size_t, size_t first, size_t end, size_t writer) {
        for (size_t r = first; r < end; ++r)
            if (raw[r] != unread) putInt(counts, writer, r, raw[r] - offset);
    });
    raw.clear();
    raw.shrink_to_fit();
    columns_[target] = counts.Finish();
    host_->Yield();
    if (!allRead) return false;
    dateTimeField_ = static_cast<uint8_t>(dateField);
    return true;
}

// Every link leaves the source text (the blanks around it stay); the first link of more
// than 9 characters is stored after one blank where the target cell is empty. A link is a
// whole run from its scheme to the next blank, so a shorter link never cuts the start out
// of a longer one. Rows in blocks over threads, each row in one pass.
void DocumentSet::DeriveLinksField(int16_t sourceField, const std::string &fieldName, uint8_t existingURLField) {
    const bool sourceExists = sourceField >= 0 && static_cast<size_t>(sourceField) < fieldNames_.size();
    size_t target = existingURLField;
    if (existingURLField == 0 || existingURLField >= fieldNames_.size()) {
        if (!appendField(fieldName)) return;
        target = fieldNames_.size() - 1;
    }
    if (!sourceExists) return;
    const size_t source = static_cast<size_t>(sourceField);
    // A link field that is the source itself is never empty while a link is in it.
    const bool storeLinks = target != source;
    const size_t rows = static_cast<size_t>(std::max<int32_t>(documentCount_, 0));
    // The shortened texts and the link field are built as new columns.
    const CellColumn &texts = columns_[source];
    const CellColumn &links = columns_[target];
    ColumnBuilder newTexts = newColumn(rows);
    ColumnBuilder newLinks = newColumn(storeLinks ? rows : 0);
    forEachRowBlock(rows, [&](size_t, size_t first, size_t end, size_t writer) {
        std::string kept, link;
        for (size_t r = first; r < end; ++r) {
            const std::string_view text = texts.Get(r);
            const std::string_view cell = storeLinks ? links.Get(r) : std::string_view();
            bool stored = !cell.empty();
            kept.clear();
            size_t from = 0;
            bool any = false;
            forEachLink(text, [&](size_t at, size_t stop) {
                if (storeLinks && !stored && stop - at > 9) {
                    link.assign(1, ' ');
                    link.append(text, at, stop - at);
                    stored = true;
                }
                kept.append(text, from, at - from);
                from = stop;
                any = true;
            });
            if (storeLinks) newLinks.Put(writer, r, cell.empty() && stored ? std::string_view(link) : cell);
            if (!any) {
                newTexts.Put(writer, r, text);
                continue;
            }
            kept.append(text, from, std::string::npos);
            newTexts.Put(writer, r, kept);
        }
    });
    columns_[source] = newTexts.Finish();
    if (storeLinks) columns_[target] = newLinks.Finish();
    host_->Yield();
}

// Hashtags: "#039" becomes "'" first, then every whole tag becomes "[#]"; mentions: every
// whole mention becomes "[@]". Rows in blocks over threads, each row in one pass.
void DocumentSet::extractMarked(int16_t sourceField, const std::string &fieldName, char mark, bool hashtags) {
    const size_t oldFields = fieldNames_.size();
    if (!appendField(fieldName)) return;
    if (sourceField < 0 || static_cast<size_t>(sourceField) >= oldFields) return;
    const size_t source = static_cast<size_t>(sourceField);
    const size_t target = fieldNames_.size() - 1;
    const std::string_view marker = hashtags ? "[#]" : "[@]";
    const size_t rows = static_cast<size_t>(std::max<int32_t>(documentCount_, 0));
    // The marked texts and the list field are built as new columns.
    const CellColumn &texts = columns_[source];
    ColumnBuilder newTexts = newColumn(rows);
    ColumnBuilder lists = newColumn(rows);
    forEachRowBlock(rows, [&](size_t, size_t first, size_t end, size_t writer) {
        std::string text, list, scratch;
        for (size_t r = first; r < end; ++r) {
            const std::string_view cell = texts.Get(r);
            if (cell.find(mark) == std::string_view::npos) {
                newTexts.Put(writer, r, cell);
                continue;
            }
            text.assign(cell);
            list.clear();
            if (hashtags) replaceAll(text, "#039", "'", scratch);
            extractTags(text, list, mark, marker, scratch);
            newTexts.Put(writer, r, text);
            lists.Put(writer, r, list);
        }
    });
    columns_[source] = newTexts.Finish();
    columns_[target] = lists.Finish();
    host_->Yield();
}

void DocumentSet::DeriveTwitterHashField(int16_t sourceField, const std::string &fieldName) {
    extractMarked(sourceField, fieldName, '#', true);
}

void DocumentSet::DeriveTwitterMentionField(int16_t sourceField, const std::string &fieldName) {
    extractMarked(sourceField, fieldName, '@', false);
}

void DocumentSet::permuteRows(const std::vector<uint32_t> &perm) {
    // Only the entries move; each column's cells stay where they are in its chunks. The
    // columns are shared out over threads; the result does not depend on how. The host
    // gets no turn meanwhile: the windows may read cells when they get one.
    const size_t n = perm.size();
    std::vector<CellColumn *> work;
    for (auto &column : columns_)
        if (column.Rows() == n) work.push_back(&column);
    if (n < 100000) {
        for (CellColumn *column : work) column->Permute(perm);
        return;
    }
    ForEachItem(work.size(), [&](size_t c, size_t) { work[c]->Permute(perm); });
}

void DocumentSet::SortByInt(uint8_t sortKey, bool descending) {
    if (sortKey >= fieldNames_.size() || sortKey >= columns_.size() || documentCount_ <= 0) return;
    const size_t n = static_cast<size_t>(documentCount_);
    const CellColumn &keyColumn = columns_[sortKey];
    if (keyColumn.Rows() < n) return;
    // 64-bit keys, so elapsed seconds over any span of dates keep their order; keys beyond
    // that range (not elapsed times) are held at its ends.
    std::vector<int64_t> key(n);
    forEachRowBlock(n, [&](size_t, size_t first, size_t end, size_t) {
        for (size_t r = first; r < end; ++r) key[r] = sortKeyOf(keyColumn.Get(r));
    });
    bool rise = false, fall = false;
    for (size_t r = 1; r < n; ++r) {
        if (key[r] > key[r - 1]) rise = true;
        else if (key[r] < key[r - 1]) fall = true;
    }
    if (descending ? (rise && !fall) : (fall && !rise)) {
        for (auto &column : columns_)
            if (column.Rows() >= n) column.Reverse(n);
        return;
    }
    host_->Notify("Documents need to be sorted. This might take a moment...",
                  descending ? "Descending sort" : "Ascending sort");

    // Batch selection, fast. The result is the row order of the batch selection sort:
    // from position p = 0, take the smallest key (largest when descending) among rows
    // p..n-1, swap every row holding it, in position order, into p, p+1, ... (the row
    // at p moves to where the placed row was). Here each key keeps the set of positions
    // still holding it; keys are taken in order, and a batch takes its set in ascending
    // order (its rows never move while it runs: the rows it displaces hold other keys). A
    // swap of positions p and i (p < i) moves the row at p, of another key, to i: that
    // key's set trades p for i. The exchanges are recorded as a permutation that every
    // field follows once at the end. O(n log n) for n rows (a sort per key), O(1) per
    // exchange; ties keep the batch order above. Held against the literal batch sort by
    // DocumentSetSortByInt.MatchesBatchSelectionOnRandomKeys and
    // DocumentSetDerivedOracle.TheSortMatchesTheBatchSelectionOnLargeStores.
    //
    // Positions by key, and by position within a key: a counting sort when the keys
    // span a small range (elapsed times do), a comparison sort otherwise.
    std::vector<uint32_t> byKey(n);
    const auto [lowest, highest] = std::minmax_element(key.begin(), key.end());
    // The span's width as an unsigned difference, which cannot overflow.
    const uint64_t width = static_cast<uint64_t>(*highest) - static_cast<uint64_t>(*lowest);
    // Groups of equal keys, in key order: byKey[groupStart[g] .. groupEnd[g]) holds the
    // positions of group g, and groupAt tells each position's group.
    std::vector<uint32_t> groupStart, groupEnd;
    std::vector<uint32_t> groupAt(n);
    if (width < static_cast<uint64_t>(2 * n + 1024)) {
        const int64_t base = *lowest;
        auto bucket = [base](int64_t k) {
            return static_cast<size_t>(static_cast<uint64_t>(k) - static_cast<uint64_t>(base));
        };
        std::vector<uint32_t> count(static_cast<size_t>(width) + 1, 0);
        for (int64_t k : key) ++count[bucket(k)];
        // Each key's group number and the next free place in byKey of its positions.
        std::vector<uint32_t> group(count.size()), next(count.size());
        uint32_t placed = 0;
        for (size_t b = 0; b < count.size(); ++b) {
            if (count[b] == 0) continue;
            group[b] = static_cast<uint32_t>(groupStart.size());
            next[b] = placed;
            groupStart.push_back(placed);
            placed += count[b];
            groupEnd.push_back(placed);
        }
        for (uint32_t r = 0; r < n; ++r) {
            const size_t b = bucket(key[r]);
            byKey[next[b]++] = r;
            groupAt[r] = group[b];
        }
    } else {
        std::iota(byKey.begin(), byKey.end(), 0u);
        std::sort(byKey.begin(), byKey.end(),
                  [&](uint32_t a, uint32_t b) { return key[a] != key[b] ? key[a] < key[b] : a < b; });
        for (size_t k = 0; k < n; ++k) {
            if (k == 0 || key[byKey[k]] != key[byKey[k - 1]]) {
                if (k) groupEnd.push_back(static_cast<uint32_t>(k));
                groupStart.push_back(static_cast<uint32_t>(k));
            }
            groupAt[byKey[k]] = static_cast<uint32_t>(groupStart.size() - 1);
        }
        groupEnd.push_back(static_cast<uint32_t>(n));
    }
    key.clear();
    key.shrink_to_fit();

    // Where each position stands in byKey, within its key's range.
    std::vector<uint32_t> slot(n);
    for (size_t k = 0; k < n; ++k) slot[byKey[k]] = static_cast<uint32_t>(k);
    std::vector<uint32_t> perm(n);
    std::iota(perm.begin(), perm.end(), 0u);
    const size_t groups = groupStart.size();
    size_t p = 0;
    for (size_t step = 0; step < groups; ++step) {
        const size_t g = descending ? groups - 1 - step : step;
        // A batch displaces only rows of other keys, so its own positions stay as they are
        // while it runs: they are taken in ascending order all at once.
        uint32_t *first = byKey.data() + groupStart[g], *last = byKey.data() + groupEnd[g];
        std::sort(first, last);
        for (const uint32_t *at = first; at != last; ++at) {
            const uint32_t i = *at;
            if (i != p) {
                // The row at p, of another key, moves to i: in its key's positions p
                // becomes i, in the same slot (their order is only needed at that key's
                // own batch, which sorts them).
                const uint32_t other = groupAt[p];
                byKey[slot[p]] = i;
                slot[i] = slot[p];
                groupAt[i] = other;
                std::swap(perm[p], perm[i]);
            }
            if ((++p & 4095) == 0) host_->Yield();
        }
    }
    host_->Yield();
    permuteRows(perm);
}

} // namespace quillmap
