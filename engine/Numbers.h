// The number conventions of the program: reading numbers from text, whole-number
// conversion and the pattern and general number forms. Locale-independent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmap {

// The leading numeric part of a text, with "." as the decimal mark: blanks and tabs
// before it are skipped, an optional sign, digits, an optional fraction and an
// optional exponent ("E" or "D"). 0 when the text does not start with a number.
double Val(std::string_view text);

// True when Val would read at least one digit from the text.
bool StartsWithNumber(std::string_view text);

// Nearest whole number, halves to the even neighbour. Empty when the value is not
// finite or lies outside the range of the target type.
std::optional<int32_t> ToInt32(double value);
std::optional<int16_t> ToInt16(double value);
std::optional<uint8_t> ToByte(double value);

// Nearest whole number, halves to even, clamped to the 32-bit range (NaN gives 0).
int32_t RoundToInt32Clamped(double value);

// Writes a number with a pattern such as "00000", "000.00", "0.000" or "###":
// the pattern's decimals (halves away from zero), at least as many digits before
// the point as the pattern has zeros there (more when needed), a leading "-" for
// negative values. "#" positions add no leading zeros.
std::string FormatPattern(double value, std::string_view pattern);

// The general form of a single-precision value: up to 7 significant digits, no
// trailing zeros, exponent form ("1.5E+08", "1E-05") for very large or small values.
std::string FormatGeneral(float value);
// The general form of a double: up to 15 significant digits, as above.
std::string FormatGeneral(double value);

// A whole number in plain decimal.
std::string FormatInt(long long value);

} // namespace quillmap
