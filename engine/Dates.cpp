/*
 * Reads dates typed in several day-first or year-first forms, does arithmetic on them in units
 * from seconds to weeks, and prints them. ParseDateTime tries the fixed 17-character form first
 * and then a left-to-right reader; both end in makeTime, which rejects impossible dates and times.
 * The unit functions that take a text code translate it through DateUnitFromCode and return
 * nothing for an unknown one. StartOfUnit defines where units begin, and CountUnitBoundaries
 * builds on it.
 */
#include "engine/Dates.h"

#include <array>
#include <cstdio>

namespace quillmap {

namespace {

using namespace std::chrono;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Reads 1..maxDigits digits at i; false when there is no digit or more than maxDigits.
bool readNumber(std::string_view s, size_t &i, int &value, int &digits, int maxDigits) {
    value = 0;
    digits = 0;
    while (i < s.size() && isDigit(s[i])) {
        // On failure i may already have moved, so a caller must give up rather than try another
        // form from there. Callers ask for at most 4 digits, which keeps value far from overflow.
        if (++digits > maxDigits) return false;
        value = value * 10 + (s[i] - '0');
        ++i;
    }
    return digits > 0;
}

// 1..12 for an English month name, in full or its first three letters; 0 otherwise.
int monthFromName(std::string_view word) {
    static const std::array<std::string_view, 12> names = {"january", "february", "march",     "april",
                                                           "may",     "june",     "july",      "august",
                                                           "september", "october", "november", "december"};
    if (word.size() < 3) return 0;
    for (size_t m = 0; m < names.size(); ++m) {
        const std::string_view name = names[m];
        // Lengths must match one of the two spellings: "sep" and "September" are found, "Sept" is
        // not.
        if (word.size() != 3 && word.size() != name.size()) continue;
        bool same = true;
        for (size_t k = 0; k < word.size() && same; ++k) same = lowerAscii(word[k]) == name[k];
        if (same) return static_cast<int>(m) + 1;
    }
    return 0;
}

bool readMonthName(std::string_view s, size_t &i, int &month) {
    size_t start = i;
    while (i < s.size() && isAlpha(s[i])) ++i;
    // Takes the whole run of letters; without any letter the word is empty and the lookup gives 0.
    month = monthFromName(s.substr(start, i - start));
    return month != 0;
}

// A year of one or two digits lies in 1930..2029; four digits are taken as written.
bool fullYear(int value, int digits, int &year) {
    // The digits count as typed, leading zeros included: "29" is 2029, "30" is 1930 and "0029" is
    // the year 29. Three digits are refused.
    if (digits <= 2) year = value < 30 ? 2000 + value : 1900 + value;
    else if (digits == 4) year = value;
    else return false;
    return true;
}

std::optional<sys_seconds> makeTime(int y, int m, int d, int h, int mi, int s) {
    year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    // The ranges are tested on the ints because month and day need not keep values above 255; ok()
    // then rejects days the month lacks, such as 31/04 or 29/02/2023.
    if (m < 1 || m > 12 || d < 1 || d > 31 || !ymd.ok()) return std::nullopt;
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return std::nullopt;
    return sys_days{ymd} + hours{h} + minutes{mi} + seconds{s};
}

// The converted tweet date "DD/MM/YY hh:mm:ss", read without the general parser.
std::optional<sys_seconds> readConvertedForm(std::string_view s) {
    static constexpr std::string_view shape = "00/00/00 00:00:00";
    // Needs at least 17 characters, which the caller has checked. A 0 in the shape stands for any
    // digit and every other character must match exactly.
    for (size_t k = 0; k < shape.size(); ++k)
        if (shape[k] == '0' ? !isDigit(s[k]) : s[k] != shape[k]) return std::nullopt;
    auto two = [&](size_t at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); };
    int year = 0;
    fullYear(two(6), 2, year);
    // "05/03/21 14:07:09" gives 5 March 2021, 14:07:09.
    return makeTime(year, two(3), two(0), two(9), two(12), two(15));
}

} // namespace

std::optional<DateTime> ParseDateTime(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (text.size() == 17) {
        // A miss is not final: other forms can be 17 characters long too, such as
        // "2021-03-05T14:07Z", and go on to the reader below.
        if (auto t = readConvertedForm(text)) return t;
    }
    const std::string_view s = text;
    const size_t n = s.size();
    size_t i = 0;
    int a = 0, aDigits = 0;
    if (!readNumber(s, i, a, aDigits, 4)) return std::nullopt;
    int y = 0, m = 0, d = 0;
    if (i < n && (s[i] == '/' || s[i] == '-' || s[i] == '.')) {
        const char sep = s[i++];
        int b = 0, bDigits = 0;
        if (i < n && isDigit(s[i])) {
            if (!readNumber(s, i, b, bDigits, 2)) return std::nullopt;
        } else if (!readMonthName(s, i, b)) {
            return std::nullopt;
        }
        // Both separators must be the same, so "05/03-21" is refused.
        if (i >= n || s[i] != sep) return std::nullopt;
        ++i;
        int c = 0, cDigits = 0;
        if (!readNumber(s, i, c, cDigits, 4)) return std::nullopt;
        // The digits of the first number decide the order: "2021-03-05" starts with the year,
        // while "05/03/21" is read day first, as 5 March. Three digits fit neither.
        if (aDigits == 4) {
            if (cDigits > 2) return std::nullopt;
            y = a, m = b, d = c;
        } else {
            if (aDigits > 2 || !fullYear(c, cDigits, y)) return std::nullopt;
            d = a, m = b;
        }
    } else if (i < n && isBlank(s[i])) {
        // The form with blanks, such as "5 March 2021", needs the month as a name.
        if (aDigits > 2) return std::nullopt;
        d = a;
        while (i < n && isBlank(s[i])) ++i;
        if (!readMonthName(s, i, m)) return std::nullopt;
        if (i >= n || !isBlank(s[i])) return std::nullopt;
        while (i < n && isBlank(s[i])) ++i;
        int c = 0, cDigits = 0;
        if (!readNumber(s, i, c, cDigits, 4) || !fullYear(c, cDigits, y)) return std::nullopt;
    } else {
        return std::nullopt;
    }

    int h = 0, mi = 0, sec = 0;
    // Without a time the date stands for midnight; once anything follows the date, a full hour and
    // minute must be there.
    if (i < n) {
        if (s[i] == 'T') ++i;
        else if (isBlank(s[i]))
            while (i < n && isBlank(s[i])) ++i;
        else return std::nullopt;
        int digits = 0;
        if (!readNumber(s, i, h, digits, 2)) return std::nullopt;
        if (i >= n || s[i] != ':') return std::nullopt;
        ++i;
        // The hour may have one digit but minutes and seconds need two: "9:05" is read, "9:5" is
        // not.
        if (!readNumber(s, i, mi, digits, 2) || digits != 2) return std::nullopt;
        if (i < n && s[i] == ':') {
            ++i;
            if (!readNumber(s, i, sec, digits, 2) || digits != 2) return std::nullopt;
        }
        while (i < n && isBlank(s[i])) ++i;
        if (i + 1 < n && (lowerAscii(s[i]) == 'a' || lowerAscii(s[i]) == 'p') && lowerAscii(s[i + 1]) == 'm') {
            if (h < 1 || h > 12) return std::nullopt;
            // The remainder turns 12 into 0 before the afternoon is added: 12 am is 0, 12 pm is 12
            // and 1 pm is 13.
            h = h % 12 + (lowerAscii(s[i]) == 'p' ? 12 : 0);
            i += 2;
            while (i < n && isBlank(s[i])) ++i;
        }
        // The Z is accepted without shifting the time; an offset such as +01:00 is refused by the
        // next test as leftover text.
        if (i < n && s[i] == 'Z') ++i;
        if (i != n) return std::nullopt;
    }
    return makeTime(y, m, d, h, mi, sec);
}

// Codes match exactly, in lower case; minutes are "n", and "m" is unknown.
std::optional<DateUnit> DateUnitFromCode(std::string_view code) {
    if (code == "s") return DateUnit::Second;
    if (code == "n") return DateUnit::Minute;
    if (code == "h") return DateUnit::Hour;
    if (code == "d") return DateUnit::Day;
    if (code == "ww") return DateUnit::Week;
    return std::nullopt;
}

DateTime StartOfUnit(DateTime date, DateUnit unit) {
    switch (unit) {
    case DateUnit::Second: return date;
    // floor rounds towards the earlier time, also for dates before 1970, where integer division
    // would round the other way.
    case DateUnit::Minute: return floor<minutes>(date);
    case DateUnit::Hour: return floor<hours>(date);
    case DateUnit::Day: return floor<days>(date);
    case DateUnit::Week: {
        const sys_days day = floor<days>(date);
        // c_encoding counts from Sunday as 0, so weeks start on Sunday: Friday 5 March 2021 goes
        // back 5 days to 28 February.
        return day - days{weekday{day}.c_encoding()};
    }
    }
    return date;
}

std::optional<DateTime> StartOfUnit(DateTime date, std::string_view unit) {
    const std::optional<DateUnit> u = DateUnitFromCode(unit);
    if (!u) return std::nullopt;
    return StartOfUnit(date, *u);
}

// Both starts lie on unit boundaries, so their distance is a whole number of units.
int64_t CountUnitBoundaries(sys_seconds from, sys_seconds to, DateUnit unit) {
    // Indexed by the enumerator's value, so the entries must stay in the order of DateUnit.
    static constexpr int64_t kUnitSeconds[] = {1, 60, 3600, 86400, 7 * 86400};
    // Counts boundaries crossed, not time elapsed: 23:59 to 00:01 the next day is 1 day, 00:01 to
    // 23:59 the same day is 0. The result is negative when to lies in an earlier unit.
    const seconds span = StartOfUnit(to, unit) - StartOfUnit(from, unit);
    return span.count() / kUnitSeconds[static_cast<int>(unit)];
}

std::optional<int64_t> CountUnitBoundaries(DateTime from, DateTime to, std::string_view unit) {
    auto u = DateUnitFromCode(unit);
    if (!u) return std::nullopt;
    return CountUnitBoundaries(from, to, *u);
}

std::optional<DateTime> AddUnits(DateTime date, int64_t n, std::string_view unit) {
    auto u = DateUnitFromCode(unit);
    if (!u) return std::nullopt;
    switch (*u) {
    case DateUnit::Second: return date + seconds{n};
    case DateUnit::Minute: return date + minutes{n};
    case DateUnit::Hour: return date + hours{n};
    case DateUnit::Day: return date + days{n};
    case DateUnit::Week: return date + days{7 * n};
    }
    return std::nullopt;
}

std::string FormatGeneralDate(DateTime date) {
    // floor keeps the time of day between 0 and 24 hours, also before 1970.
    auto day = floor<days>(date);
    year_month_day ymd{day};
    hh_mm_ss hms{date - day};
    char buf[48];
    int len = std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", static_cast<unsigned>(ymd.day()),
                            static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()));
    std::string out(buf, static_cast<size_t>(len));
    // A time of exactly midnight is left out, so the text is then the date alone; ParseDateTime
    // reads both forms back for years 0 to 9999.
    if (date != day) {
        len = std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", static_cast<int>(hms.hours().count()),
                            static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
        out.append(buf, static_cast<size_t>(len));
    }
    return out;
}

} // namespace quillmap
