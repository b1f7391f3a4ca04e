#include "engine/Dates.h"

#include <array>
#include <cstdio>
#include <vector>

namespace quillmap {

namespace {

using namespace std::chrono;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor over the text that reads unsigned numbers and skips separators.
struct Cursor {
    std::string_view s;
    size_t i = 0;
    void blanks() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    }
    bool number(int &out, size_t &digits) {
        blanks();
        size_t start = i;
        long long v = 0;
        while (i < s.size() && isDigit(s[i]) && i - start < 9) v = v * 10 + (s[i++] - '0');
        digits = i - start;
        out = static_cast<int>(v);
        return digits > 0;
    }
    bool expect(char c) {
        blanks();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    bool atEnd() {
        blanks();
        return i >= s.size();
    }
};

int monthFromName(std::string_view name) {
    static const std::array<const char *, 12> names = {"jan", "feb", "mar", "apr", "may", "jun",
                                                       "jul", "aug", "sep", "oct", "nov", "dec"};
    if (name.size() < 3) return 0;
    char lower[3];
    for (int k = 0; k < 3; ++k) {
        char c = name[static_cast<size_t>(k)];
        lower[k] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (size_t m = 0; m < names.size(); ++m)
        if (lower[0] == names[m][0] && lower[1] == names[m][1] && lower[2] == names[m][2]) return static_cast<int>(m) + 1;
    return 0;
}

int fullYear(int year, size_t digits) {
    if (digits <= 2) return year < 30 ? 2000 + year : 1900 + year;
    return year;
}

std::optional<DateTime> make(int y, int m, int d, int hh, int mm, int ss) {
    year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    if (!ymd.ok() || hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 59) return std::nullopt;
    return sys_days{ymd} + hours{hh} + minutes{mm} + seconds{ss};
}

// Reads an optional "h:mm[:ss]" at the cursor; true when the rest of the text is valid.
bool timeOfDay(Cursor &c, int &hh, int &mm, int &ss) {
    hh = mm = ss = 0;
    if (c.atEnd()) return true;
    size_t digits;
    if (!c.number(hh, digits) || !c.expect(':') || !c.number(mm, digits)) return false;
    if (c.expect(':') && !c.number(ss, digits)) return false;
    return c.atEnd();
}

long long floorDiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

} // namespace

std::optional<DateTime> ParseDateTime(std::string_view text) {
    Cursor c{text};
    int a, b, y, hh, mm, ss;
    size_t aDigits, bDigits, yDigits;
    if (!c.number(a, aDigits)) return std::nullopt;
    c.blanks();
    if (c.i < text.size() && text[c.i] == '/') {
        ++c.i;
        if (!c.number(b, bDigits) || !c.expect('/') || !c.number(y, yDigits)) return std::nullopt;
        if (c.i < text.size() && text[c.i] == 'T') ++c.i;
        if (!timeOfDay(c, hh, mm, ss)) return std::nullopt;
        return make(fullYear(y, yDigits), b, a, hh, mm, ss);
    }
    if (c.i < text.size() && text[c.i] == '-' && aDigits == 4) {
        ++c.i;
        if (!c.number(b, bDigits) || !c.expect('-') || !c.number(y, yDigits)) return std::nullopt;
        if (c.i < text.size() && text[c.i] == 'T') ++c.i;
        if (!timeOfDay(c, hh, mm, ss)) return std::nullopt;
        return make(a, b, y, hh, mm, ss);
    }
    // day, month name, year
    size_t start = c.i;
    while (c.i < text.size() && ((text[c.i] >= 'a' && text[c.i] <= 'z') || (text[c.i] >= 'A' && text[c.i] <= 'Z'))) ++c.i;
    int m = monthFromName(text.substr(start, c.i - start));
    if (m == 0 || !c.number(y, yDigits)) return std::nullopt;
    if (!timeOfDay(c, hh, mm, ss)) return std::nullopt;
    return make(fullYear(y, yDigits), m, a, hh, mm, ss);
}

bool IsIntervalUnit(std::string_view unit) {
    return unit == "s" || unit == "n" || unit == "h" || unit == "d" || unit == "ww";
}

std::optional<long long> CountUnitBoundaries(DateTime from, DateTime to, std::string_view unit) {
    long long a = from.time_since_epoch().count();
    long long b = to.time_since_epoch().count();
    if (unit == "s") return b - a;
    if (unit == "n") return floorDiv(b, 60) - floorDiv(a, 60);
    if (unit == "h") return floorDiv(b, 3600) - floorDiv(a, 3600);
    if (unit == "d") return floorDiv(b, 86400) - floorDiv(a, 86400);
    if (unit == "ww") {
        // 1 Jan 1970 was a Thursday: shifting by four days puts week starts on Sundays.
        return floorDiv(floorDiv(b, 86400) + 4, 7) - floorDiv(floorDiv(a, 86400) + 4, 7);
    }
    return std::nullopt;
}

std::optional<DateUnit> DateUnitFromCode(std::string_view code) {
    if (code == "s") return DateUnit::Second;
    if (code == "n") return DateUnit::Minute;
    if (code == "h") return DateUnit::Hour;
    if (code == "d") return DateUnit::Day;
    if (code == "ww") return DateUnit::Week;
    return std::nullopt;
}

long long CountUnitBoundaries(DateTime from, DateTime to, DateUnit unit) {
    static constexpr std::array<std::string_view, 5> codes = {"s", "n", "h", "d", "ww"};
    return *CountUnitBoundaries(from, to, codes[static_cast<size_t>(unit)]);
}

std::optional<DateTime> AddUnits(DateTime date, long long n, std::string_view unit) {
    if (unit == "s") return date + seconds{n};
    if (unit == "n") return date + minutes{n};
    if (unit == "h") return date + hours{n};
    if (unit == "d") return date + days{n};
    if (unit == "ww") return date + days{7 * n};
    return std::nullopt;
}

std::string FormatGeneralDate(DateTime date) {
    auto day = floor<days>(date);
    year_month_day ymd{day};
    hh_mm_ss hms{date - day};
    char buf[48];
    int len = std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", static_cast<unsigned>(ymd.day()),
                            static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()));
    std::string out(buf, static_cast<size_t>(len));
    if (date != day) {
        len = std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", static_cast<int>(hms.hours().count()),
                            static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
        out.append(buf, static_cast<size_t>(len));
    }
    return out;
}

} // namespace quillmap
