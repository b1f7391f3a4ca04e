#include "engine/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace quillmap {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the leading numeric part of text starting at pos (after blanks), 0 if none.
struct Scan {
    size_t begin = 0;
    size_t end = 0;
    bool digits = false;
};

Scan scanNumber(std::string_view text) {
    Scan s;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    s.begin = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t mantissaDigits = 0;
    while (i < text.size() && isDigit(text[i])) { ++i; ++mantissaDigits; }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) { ++i; ++mantissaDigits; }
    }
    if (mantissaDigits == 0) return s;
    s.digits = true;
    s.end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < text.size() && isDigit(text[j])) { ++j; ++expDigits; }
        if (expDigits > 0) s.end = j;
    }
    return s;
}

template <typename T> std::optional<T> toWhole(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    double r = std::nearbyint(value); // default rounding mode: halves to even
    if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
        r > static_cast<double>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(r);
}

std::string generalForm(double value, int digits) {
    if (value == 0 || !std::isfinite(value)) {
        if (std::isnan(value)) return "NaN";
        if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
        return "0";
    }
    char buf[64];
    // Round to the significant digits first, then decide on the form.
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
    // buf is like "-1.234560e+05"; "." is the decimal mark of the printf family only
    // in the C locale, so replace whatever mark was written.
    std::string e(buf);
    for (char &c : e)
        if (c == ',') c = '.';
    size_t ePos = e.find('e');
    int exponent = std::atoi(e.c_str() + ePos + 1);
    bool negative = e[0] == '-';
    std::string mant;
    for (size_t i = negative ? 1 : 0; i < ePos; ++i)
        if (isDigit(e[i])) mant += e[i];
    while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
    std::string out = negative ? "-" : "";
    if (exponent >= digits || exponent < -digits) {
        out += mant.substr(0, 1);
        if (mant.size() > 1) out += "." + mant.substr(1);
        out += exponent < 0 ? "E-" : "E+";
        std::string ex = std::to_string(std::abs(exponent));
        if (ex.size() < 2) ex = "0" + ex;
        out += ex;
    } else if (exponent < 0) {
        out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + mant;
    } else {
        size_t intDigits = static_cast<size_t>(exponent) + 1;
        if (mant.size() <= intDigits) {
            out += mant + std::string(intDigits - mant.size(), '0');
        } else {
            out += mant.substr(0, intDigits) + "." + mant.substr(intDigits);
        }
    }
    return out;
}

} // namespace

double Val(std::string_view text) {
    Scan s = scanNumber(text);
    if (!s.digits) return 0.0;
    std::string part(text.substr(s.begin, s.end - s.begin));
    for (char &c : part)
        if (c == 'd' || c == 'D') c = 'e';
    if (!part.empty() && part[0] == '+') part.erase(0, 1);
    double v = 0.0;
    auto res = std::from_chars(part.data(), part.data() + part.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars leaves v unchanged on overflow/underflow: decide by the exponent sign.
        bool negExp = part.find("e-") != std::string::npos;
        bool neg = !part.empty() && part[0] == '-';
        if (negExp) return neg ? -0.0 : 0.0;
        return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    return v;
}

bool StartsWithNumber(std::string_view text) { return scanNumber(text).digits; }

std::optional<int32_t> ToInt32(double value) { return toWhole<int32_t>(value); }
std::optional<int16_t> ToInt16(double value) { return toWhole<int16_t>(value); }
std::optional<uint8_t> ToByte(double value) { return toWhole<uint8_t>(value); }

int32_t RoundToInt32Clamped(double value) {
    if (std::isnan(value)) return 0;
    double r = std::nearbyint(value);
    if (r < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

std::string FormatPattern(double value, std::string_view pattern) {
    size_t point = pattern.find('.');
    std::string_view intPart = pattern.substr(0, point);
    size_t decimals = 0;
    if (point != std::string_view::npos)
        for (char c : pattern.substr(point + 1))
            if (c == '0' || c == '#') ++decimals;
    size_t minInt = 0;
    for (char c : intPart)
        if (c == '0') ++minInt;
    if (!std::isfinite(value)) return generalForm(value, 15);

    // Round half away from zero at the pattern's decimals, exactly on the decimal
    // expansion of the double (printf rounds halves to even on the binary value).
    // The fixed form of to_chars with a precision writes the digits printf's "%.*f" writes
    // in the C locale, without the locale and some five times faster.
    bool negative = std::signbit(value) && value != 0;
    double mag = std::fabs(value);
    char buf[1024];
    const auto written = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::fixed,
                                       static_cast<int>(std::min<size_t>(decimals, 600)) + 25);
    std::string digits;
    size_t intLen = 0;
    for (const char *p = buf; p != written.ptr; ++p) {
        if (isDigit(*p)) digits += *p;
        else intLen = digits.size();
    }
    // digits = integer digits followed by decimals+25 fraction digits.
    size_t keep = intLen + decimals;
    bool roundUp = digits[keep] >= '5';
    std::string kept = digits.substr(0, keep);
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0) {
            if (kept[i] == '9') { kept[i] = '0'; --i; }
            else { ++kept[i]; break; }
        }
        if (i < 0) { kept.insert(kept.begin(), '1'); ++intLen; }
    }
    std::string intDigits = kept.substr(0, intLen);
    std::string fracDigits = kept.substr(intLen);
    size_t firstNonZero = intDigits.find_first_not_of('0');
    intDigits = firstNonZero == std::string::npos ? "" : intDigits.substr(firstNonZero);
    if (intDigits.size() < minInt) intDigits.insert(0, minInt - intDigits.size(), '0');
    bool allZero = intDigits.find_first_not_of('0') == std::string::npos &&
                   fracDigits.find_first_not_of('0') == std::string::npos;
    std::string out;
    if (negative && !allZero) out += '-';
    out += intDigits;
    if (decimals > 0) out += "." + fracDigits;
    if (out.empty() || out == "-") out += "0";
    if (out[0] == '.') out.insert(0, "0");
    // A pattern of only "#" writes nothing for zero, as the pattern formatter does.
    if (minInt == 0 && decimals == 0 && allZero) return "";
    return out;
}

std::string FormatGeneral(float value) { return generalForm(static_cast<double>(value), 7); }
std::string FormatGeneral(double value) { return generalForm(value, 15); }

std::string FormatInt(long long value) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

} // namespace quillmap
