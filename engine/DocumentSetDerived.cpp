// DocumentSet: the derived tweet fields (dates, elapsed time, links, hashtags, mentions)
// and the time-order sort.
#include "engine/DocumentSet.h"

#include "engine/Dates.h"
#include "engine/Numbers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <thread>

namespace quillmap {

namespace {

constexpr std::string_view kLinkStart = "http://";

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

void assignInt(std::string &cell, int64_t value) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    cell.assign(buf, static_cast<size_t>(res.ptr - buf));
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
        if (column.size() != rows) column.resize(rows);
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
    std::vector<std::string> &column = columns_[fldNum];
    const size_t rows = std::min(column.size(), static_cast<size_t>(std::max<int32_t>(documentCount_, 0)));
    for (size_t r = 0; r < rows; ++r) {
        std::string &cell = column[r];
        const std::string_view s = cell;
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
            std::memcpy(buf + n, part.data(), part.size());
            n += part.size();
        };
        put(day), put("/"), put(month), put("/"), put(year), put(" ");
        put(hour), put(":"), put(minute), put(":"), put(second);
        cell.assign(buf, n);
        host_->Yield();
    }
}

bool DocumentSet::DeriveElapsedTimeField(int16_t dateField, const std::string &interval, const std::string &fromDate,
                                         bool /*zeroStart*/) {
    const std::optional<DateUnit> unit = DateUnitFromCode(interval);
    const size_t oldFields = fieldNames_.size();
    if (!appendField(elapsedFieldName(unit))) return false;
    const size_t target = fieldNames_.size() - 1;
    const std::optional<std::chrono::sys_seconds> from = ReadDateTime(fromDate);
    if (!unit || !from || dateField < 0 || static_cast<size_t>(dateField) >= oldFields) return false;

    const std::vector<std::string> &dates = columns_[static_cast<size_t>(dateField)];
    std::vector<std::string> &cells = columns_[target];
    const size_t rows = cells.size();
    constexpr int64_t unread = std::numeric_limits<int64_t>::min();
    std::vector<int64_t> raw(rows, unread);
    bool allRead = true, any = false, beforeStart = false;
    int64_t smallest = 0;
    std::string unquoted;
    for (size_t r = 0; r < rows; ++r) {
        const std::string &cell = dates[r];
        std::optional<std::chrono::sys_seconds> t;
        if (cell.find('"') == std::string::npos) {
            t = ReadDateTime(cell);
        } else {
            unquoted.clear();
            for (char c : cell)
                if (c != '"') unquoted += c;
            t = ReadDateTime(unquoted);
        }
        if (t) {
            raw[r] = CountUnitBoundaries(*from, *t, *unit);
            // A date before the start within the start's own unit counts 0, not below.
            if (*t < *from) beforeStart = true;
            if (!any || raw[r] < smallest) smallest = raw[r];
            any = true;
        } else {
            allRead = false;
        }
        host_->Yield();
    }
    // A date before fromDate (its count is then below 0, or 0 within fromDate's own
    // unit), or one that cannot be read: the counts from fromDate stay
    // (an unread date leaves its cell empty) and the field is not the elapsed-time field.
    const bool ok = allRead && !beforeStart;
    for (size_t r = 0; r < rows; ++r)
        if (raw[r] != unread) assignInt(cells[r], ok ? raw[r] - smallest : raw[r]);
    if (!ok) return false;
    dateTimeField_ = static_cast<uint8_t>(dateField);
    return true;
}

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
    std::string link, scratch;
    for (size_t r = 0; r < rows; ++r) {
        std::string &text = columns_[source][r];
        size_t at = text.find(kLinkStart);
        while (at != std::string::npos) {
            const size_t blank = text.find(' ', at);
            const bool toEnd = blank == std::string::npos;
            const size_t length = (toEnd ? text.size() : blank) - at;
            link.assign(text, at, length);
            std::string &cell = columns_[target][r];
            if (storeLinks && cell.empty() && length > 9) {
                cell.reserve(length + 1);
                cell += ' ';
                cell += link;
            }
            // Every occurrence goes; none can start before the first "http://".
            replaceAll(text, link, {}, scratch);
            if (toEnd) break;
            at = text.find(kLinkStart);
        }
        host_->Yield();
    }
}

void DocumentSet::extractMarked(int16_t sourceField, const std::string &fieldName, char mark, bool hashtags) {
    const size_t oldFields = fieldNames_.size();
    if (!appendField(fieldName)) return;
    if (sourceField < 0 || static_cast<size_t>(sourceField) >= oldFields) return;
    const size_t source = static_cast<size_t>(sourceField);
    const size_t target = fieldNames_.size() - 1;
    const std::string_view working = hashtags ? "[H]" : "[M]";
    const std::string_view marker = hashtags ? "[#]" : "[@]";
    const size_t rows = static_cast<size_t>(std::max<int32_t>(documentCount_, 0));
    std::string tag, scratch;
    for (size_t r = 0; r < rows; ++r) {
        std::string &text = columns_[source][r];
        std::string &list = columns_[target][r];
        const bool held = text.find(mark) != std::string::npos;
        if (held) {
            if (hashtags) replaceAll(text, "#039", "'", scratch);
            // Each turn replaces the first mark with the working marker, which holds no
            // mark character, so the loop ends after at most one turn per mark.
            size_t at = text.find(mark);
            while (at != std::string::npos) {
                const size_t blank = text.find(' ', at);
                const bool toEnd = blank == std::string::npos;
                tag.assign(text, at, (toEnd ? text.size() : blank) - at);
                list += ' ';
                for (char c : tag)
                    if (c != mark) list += c;
                replaceAll(text, tag, working, scratch);
                if (toEnd) break;
                at = text.find(mark);
            }
        }
        // Mentions write the text back only when it held a mention; hashtags always do.
        if (held || hashtags) replaceAll(text, working, marker, scratch);
        host_->Yield();
    }
}

void DocumentSet::DeriveTwitterHashField(int16_t sourceField, const std::string &fieldName) {
    extractMarked(sourceField, fieldName, '#', true);
}

void DocumentSet::DeriveTwitterMentionField(int16_t sourceField, const std::string &fieldName) {
    extractMarked(sourceField, fieldName, '@', false);
}

void DocumentSet::permuteRows(const std::vector<uint32_t> &perm) {
    // In place, cycle by cycle: the first position of every cycle of perm is found once,
    // then each field follows the cycles with one cell aside.
    const size_t n = perm.size();
    std::vector<uint32_t> leaders;
    {
        std::vector<bool> seen(n, false);
        for (size_t s = 0; s < n; ++s) {
            if (seen[s] || perm[s] == s) continue;
            leaders.push_back(static_cast<uint32_t>(s));
            for (size_t j = s; !seen[j]; j = perm[j]) seen[j] = true;
        }
    }
    // Each field is permuted on its own, so the fields are shared out over threads; the
    // result does not depend on how. The host gets no turn meanwhile: the windows may
    // read cells when they get one.
    std::vector<std::vector<std::string> *> work;
    for (auto &column : columns_)
        if (column.size() == n) work.push_back(&column);
    std::atomic<size_t> next{0};
    auto permute = [&] {
        for (size_t c = next++; c < work.size(); c = next++) {
            std::vector<std::string> &column = *work[c];
            for (uint32_t s : leaders) {
                std::string aside = std::move(column[s]);
                size_t j = s;
                for (size_t from = perm[j]; from != s; j = from, from = perm[j]) column[j] = std::move(column[from]);
                column[j] = std::move(aside);
            }
        }
    };
    const size_t threads =
        n < 100000 ? 1 : std::min<size_t>({work.size(), 8, std::max(1u, std::thread::hardware_concurrency())});
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(permute);
    permute();
    for (auto &t : pool) t.join();
}

void DocumentSet::SortByInt(uint8_t sortKey, bool descending) {
    if (sortKey >= fieldNames_.size() || sortKey >= columns_.size() || documentCount_ <= 0) return;
    const size_t n = static_cast<size_t>(documentCount_);
    const std::vector<std::string> &keyColumn = columns_[sortKey];
    if (keyColumn.size() < n) return;
    // Keys beyond the 32-bit range are held at its ends.
    std::vector<int32_t> key(n);
    for (size_t r = 0; r < n; ++r) key[r] = RoundToInt32Clamped(Val(keyColumn[r]));
    bool rise = false, fall = false;
    for (size_t r = 1; r < n; ++r) {
        if (key[r] > key[r - 1]) rise = true;
        else if (key[r] < key[r - 1]) fall = true;
    }
    if (descending ? (rise && !fall) : (fall && !rise)) {
        for (auto &column : columns_)
            if (column.size() >= n) std::reverse(column.begin(), column.begin() + static_cast<std::ptrdiff_t>(n));
        return;
    }
    host_->Notify("Documents need to be sorted. This might take a moment...",
                  descending ? "Descending sort" : "Ascending sort");

    // Batch selection, fast. The result is the row order of the batch selection sort:
    // from position p = 0, take the smallest key (largest when descending) among rows
    // p..n-1, swap every row holding it, in position order, into p, p+1, ... (the row
    // at p moves to where the placed row was). Here each key keeps a min-heap of the
    // positions still holding it; keys are taken in order, the batch pops its heap in
    // ascending position order, and a swap of positions p and i (p < i) moves the row
    // at p, which is the smallest unplaced position and so the top of its own key's
    // heap, to i: its top is replaced by i. The exchanges are recorded as a permutation
    // that every field follows once at the end. O(n log n) for n rows; ties keep the
    // batch order above. Held against the literal batch sort by
    // DocumentSetSortByInt.MatchesBatchSelectionOnRandomKeys and ...OnALargeStore.
    //
    // Positions by key, and by position within a key: a counting sort when the keys
    // span a small range (elapsed times do), a comparison sort otherwise.
    std::vector<uint32_t> byKey(n);
    const auto [lowest, highest] = std::minmax_element(key.begin(), key.end());
    const int64_t span = static_cast<int64_t>(*highest) - *lowest + 1;
    if (span <= static_cast<int64_t>(2 * n + 1024)) {
        const int32_t base = *lowest;
        std::vector<uint32_t> start(static_cast<size_t>(span) + 1, 0);
        for (int32_t k : key) ++start[static_cast<size_t>(k - base) + 1];
        for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
        for (uint32_t r = 0; r < n; ++r) byKey[start[static_cast<size_t>(key[r] - base)]++] = r;
    } else {
        std::iota(byKey.begin(), byKey.end(), 0u);
        std::sort(byKey.begin(), byKey.end(),
                  [&](uint32_t a, uint32_t b) { return key[a] != key[b] ? key[a] < key[b] : a < b; });
    }
    // Groups of equal keys: byKey[groupStart[g] .. groupEnd[g]) is group g's heap (a
    // sorted run is already a min-heap).
    std::vector<uint32_t> groupStart, groupEnd;
    std::vector<uint32_t> groupAt(n);
    for (size_t k = 0; k < n; ++k) {
        if (k == 0 || key[byKey[k]] != key[byKey[k - 1]]) {
            if (k) groupEnd.push_back(static_cast<uint32_t>(k));
            groupStart.push_back(static_cast<uint32_t>(k));
        }
        groupAt[byKey[k]] = static_cast<uint32_t>(groupStart.size() - 1);
    }
    groupEnd.push_back(static_cast<uint32_t>(n));
    key.clear();
    key.shrink_to_fit();

    std::vector<uint32_t> perm(n);
    std::iota(perm.begin(), perm.end(), 0u);
    const std::greater<uint32_t> minHeap;
    const size_t groups = groupStart.size();
    size_t p = 0;
    for (size_t step = 0; step < groups; ++step) {
        const size_t g = descending ? groups - 1 - step : step;
        uint32_t *heap = byKey.data() + groupStart[g];
        while (groupEnd[g] > groupStart[g]) {
            const uint32_t i = heap[0];
            std::pop_heap(heap, byKey.data() + groupEnd[g], minHeap);
            --groupEnd[g];
            if (i != p) {
                const uint32_t other = groupAt[p];
                uint32_t *otherHeap = byKey.data() + groupStart[other];
                uint32_t *otherEnd = byKey.data() + groupEnd[other];
                std::pop_heap(otherHeap, otherEnd, minHeap);
                otherEnd[-1] = i;
                std::push_heap(otherHeap, otherEnd, minHeap);
                groupAt[i] = other;
                std::swap(perm[p], perm[i]);
            }
            ++p;
            host_->Yield();
        }
    }
    permuteRows(perm);
}

} // namespace quillmap
