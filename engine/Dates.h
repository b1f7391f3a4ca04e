// Civil dates and times without a time zone: reading date texts, counting unit
// boundaries between two dates, adding units, and the general date form.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quillmap {

using DateTime = std::chrono::sys_seconds;

// Reads a date and an optional time of day. Accepted forms, blanks around the parts
// ignored:
//   day/month/year [h:mm[:ss]]        the converted and the general date forms (day first)
//   day Mon year [h:mm[:ss]]          e.g. "01 Jan 2011 00:00:01" (English month names)
//   year-month-day[T or blank h:mm[:ss]]
// Two-digit years are 1930..2029. Empty when the text is not a valid date.
std::optional<DateTime> ParseDateTime(std::string_view text);

// True for the interval unit codes "s", "n", "h", "d" and "ww".
bool IsIntervalUnit(std::string_view unit);

// The number of unit boundaries crossed from `from` to `to` (negative when `to` is
// earlier): calendar seconds, minutes, hours, midnights, or Sundays for "ww". Empty
// for an unknown unit.
std::optional<long long> CountUnitBoundaries(DateTime from, DateTime to, std::string_view unit);

// The unit codes as values, for callers that check a code once and count many dates.
enum class DateUnit { Second, Minute, Hour, Day, Week };
// Empty for a code other than "s", "n", "h", "d" and "ww".
std::optional<DateUnit> DateUnitFromCode(std::string_view code);
long long CountUnitBoundaries(DateTime from, DateTime to, DateUnit unit);

// ParseDateTime, under the name the corpus derivations use.
inline std::optional<DateTime> ReadDateTime(std::string_view text) { return ParseDateTime(text); }

// `date` plus n units ("ww" adds n weeks of seven days). Empty for an unknown unit.
std::optional<DateTime> AddUnits(DateTime date, long long n, std::string_view unit);

// The general date form: dd/mm/yyyy, a blank and hh:mm:ss, the time left out at midnight.
std::string FormatGeneralDate(DateTime date);

} // namespace quillmap
