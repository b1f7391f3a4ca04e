// Direct serial transcriptions of the derived tweet fields and the time-order sort, one
// row after the other with the rules' own loops (take the first remaining link or tag,
// deal with all its whole occurrences, start again), the oracles the block-parallel,
// one-pass derivations of the corpus store are checked against.
#pragma once

#include "engine/Dates.h"
#include "engine/Numbers.h"

#include <unicode/uchar.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmap::oracle {

// ---- Dates

// Characters start..start+length-1 (counted from 1) of s; nothing past the end.
inline std::string Mid(const std::string &s, size_t start, size_t length) {
    if (start > s.size()) return "";
    return s.substr(start - 1, length);
}

inline std::string MonthNumber(const std::string &name) {
    const char *names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 0; m < 12; ++m)
        if (name == names[m]) return (m < 9 ? "0" : "") + std::to_string(m + 1);
    return "";
}

// The converted date of one cell; the cell as it is for another form.
inline std::string ConvertTwitterDate(const std::string &fromType, const std::string &s) {
    if (fromType == "Twitter") {
        const bool colons = s.find(':') != std::string::npos;
        return Mid(s, 7, 2) + "/" + Mid(s, 5, 2) + "/" + Mid(s, 3, 2) + " " + Mid(s, 10, 2) + ":" +
               Mid(s, colons ? 13 : 12, 2) + ":" + Mid(s, colons ? 16 : 14, 2);
    }
    if (fromType == "Twitter1.1")
        return Mid(s, 9, 2) + "/" + MonthNumber(Mid(s, 5, 3)) + "/" + Mid(s, 29, 2) + " " + Mid(s, 12, 2) + ":" +
               Mid(s, 15, 2) + ":" + Mid(s, 18, 2);
    return s;
}

// The elapsed-time cells of a date column: each date's unit boundaries from fromDate
// minus the smallest of them; true when every date (and fromDate) could be read. When
// one cannot, the counts from fromDate stay and an unread date's cell is empty.
inline bool ElapsedTime(const std::vector<std::string> &dates, const std::string &unit, const std::string &fromDate,
                        std::vector<std::string> &cells) {
    cells.assign(dates.size(), "");
    const std::optional<DateTime> from = ParseDateTime(fromDate);
    if (!from || !DateUnitFromCode(unit)) return false;
    std::vector<std::optional<int64_t>> raw(dates.size());
    bool allRead = true;
    std::optional<int64_t> smallest;
    for (size_t r = 0; r < dates.size(); ++r) {
        std::string text;
        for (char c : dates[r])
            if (c != '"') text += c;
        const std::optional<DateTime> t = ParseDateTime(text);
        if (!t) {
            allRead = false;
            continue;
        }
        raw[r] = *CountUnitBoundaries(*from, *t, unit);
        if (!smallest || *raw[r] < *smallest) smallest = raw[r];
    }
    for (size_t r = 0; r < dates.size(); ++r)
        if (raw[r]) cells[r] = std::to_string(*raw[r] - (allRead ? *smallest : 0));
    return allRead;
}

// ---- Links

// Where the first link of the token that starts at `from` begins: the token's first
// "http://" or "https://"; npos when it has none. A link runs from there to the token's end.
inline size_t FirstScheme(const std::string &text, size_t from, size_t tokenEnd) {
    for (size_t k = from; k < tokenEnd; ++k)
        if (text.compare(k, 7, "http://") == 0 || text.compare(k, 8, "https://") == 0) return k;
    return std::string::npos;
}

// The links of one text: while a link is left, take the first one, store it when the cell
// is empty and it has more than 9 characters, and remove every whole occurrence of it (a
// link equal to it); then start again on the shortened text.
inline void ExtractLinks(std::string &text, std::string *cell) {
    for (;;) {
        std::string first;
        for (size_t start = 0; start < text.size() && first.empty();) {
            size_t end = text.find(' ', start);
            if (end == std::string::npos) end = text.size();
            const size_t at = FirstScheme(text, start, end);
            if (at != std::string::npos) first = text.substr(at, end - at);
            start = end + 1;
        }
        if (first.empty()) return;
        if (cell && cell->empty() && first.size() > 9) *cell = " " + first;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find(' ', start);
            if (end == std::string::npos) end = text.size();
            const size_t at = FirstScheme(text, start, end);
            if (at != std::string::npos && text.compare(at, end - at, first) == 0 && end - at == first.size()) {
                text.erase(at, end - at);
                end = at;
            }
            start = end + 1;
        }
    }
}

// ---- Hashtags and mentions

// The character at s[i] and its byte count: UTF-8 when utf8, else Windows-1252; -1 for a
// malformed sequence.
inline int32_t CharacterAt(const std::string &s, size_t i, bool utf8, size_t &bytes) {
    const auto b = static_cast<unsigned char>(s[i]);
    bytes = 1;
    if (b < 0x80) return b;
    if (!utf8) {
        static const int32_t high[32] = {0x20AC, -1,     0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, -1,     0x017D, -1,
                                         -1,     0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, -1,     0x017E, 0x0178};
        return b < 0xA0 ? high[b - 0x80] : b;
    }
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0 || b > 0xF4 || i + static_cast<size_t>(extra) >= s.size()) return -1;
    int32_t c = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if (n < 0x80 || n > 0xBF) return -1;
        c = c * 64 + (n - 0x80);
    }
    const int32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return -1;
    bytes = static_cast<size_t>(extra) + 1;
    return c;
}

inline bool IsUtf8(const std::string &s) {
    size_t bytes = 0;
    for (size_t i = 0; i < s.size(); i += bytes)
        if (CharacterAt(s, i, true, bytes) < 0) return false;
    return true;
}

// Letters, marks and decimal digits of any script, and "_".
inline bool IsTagCharacter(int32_t c) {
    if (c == '_') return true;
    if (c < 0) return false;
    switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER: return true;
    default: return false;
    }
}

// Bytes of the run of tag characters from s[i].
inline size_t TagRun(const std::string &s, size_t i, bool utf8) {
    size_t j = i, bytes = 0;
    while (j < s.size() && IsTagCharacter(CharacterAt(s, j, utf8, bytes))) j += bytes;
    return j - i;
}

// The tags of one text (mark '#' or '@'): "#039" becomes "'" first for hashtags; then,
// while a tag is left (the mark followed by a tag character), the first one is listed and
// every whole occurrence of it (the mark and a run of exactly its characters) becomes a
// working marker; at the end the working markers become the final marker.
inline void ExtractTags(std::string &text, std::string &list, char mark, bool hashtags) {
    if (text.find(mark) == std::string::npos) return;
    if (hashtags)
        for (size_t at; (at = text.find("#039")) != std::string::npos;) text.replace(at, 4, "'");
    const bool utf8 = IsUtf8(text);
    const std::string working = "\x01";
    for (;;) {
        size_t first = std::string::npos, length = 0;
        for (size_t k = 0; k < text.size() && first == std::string::npos; ++k)
            if (text[k] == mark && (length = TagRun(text, k + 1, utf8)) > 0) first = k;
        if (first == std::string::npos) break;
        const std::string tag = text.substr(first + 1, length);
        list += " " + tag;
        for (size_t k = 0; k < text.size(); ++k)
            if (text[k] == mark && text.compare(k + 1, tag.size(), tag) == 0 && TagRun(text, k + 1, utf8) == tag.size())
                text.replace(k, tag.size() + 1, working);
    }
    const std::string marker = hashtags ? "[#]" : "[@]";
    for (size_t at; (at = text.find(working)) != std::string::npos;) text.replace(at, 1, marker);
}

// ---- The time-order sort

// The key of a cell: its leading number to the nearest whole number (halves to even),
// held at the ends of the 64-bit range.
inline int64_t SortKey(const std::string &cell) {
    const double v = std::nearbyint(Val(cell));
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (v < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// The literal time-order sort on keys, carrying row ids: the reversal, or the batch
// selection with its row exchanges. Returns the ids in their final order; message tells
// whether the sort announces itself.
inline std::vector<int> SortByInt(std::vector<int64_t> key, bool descending, bool &message) {
    const size_t n = key.size();
    std::vector<int> id(n);
    for (size_t i = 0; i < n; ++i) id[i] = static_cast<int>(i);
    bool rise = false, fall = false;
    for (size_t i = 1; i < n; ++i) {
        if (key[i] > key[i - 1]) rise = true;
        if (key[i] < key[i - 1]) fall = true;
    }
    message = false;
    if (descending ? (rise && !fall) : (fall && !rise)) {
        for (size_t i = 0; i < n / 2; ++i) {
            std::swap(key[i], key[n - 1 - i]);
            std::swap(id[i], id[n - 1 - i]);
        }
        return id;
    }
    message = true;
    size_t p = 0;
    while (n > 0 && p < n - 1) {
        int64_t best = key[p];
        for (size_t i = p + 1; i < n; ++i)
            if (descending ? key[i] > best : key[i] < best) best = key[i];
        const size_t start = p;
        for (size_t i = start; i < n; ++i) {
            if (key[i] == best) {
                std::swap(key[i], key[p]);
                std::swap(id[i], id[p]);
                ++p;
            }
        }
    }
    return id;
}

} // namespace quillmap::oracle
