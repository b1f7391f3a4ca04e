// Civil dates and times without a time zone: reading date texts, counting unit
// boundaries between two dates, adding units, and the general date form.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmap {

using DateTime = std::chrono::sys_seconds;

// Reads a date with an optional time of day. Accepted dates: day/month/year with "/",
// "-" or "." between the parts (the month as a number or an English name), day month
// year separated by blanks ("01 Jan 2011"), and year-month-day with a four-digit year
// first ("2011-05-01"). Month names are three letters or in full, in any ASCII case.
// A year of one or two digits reads as 1930..2029. The time, after blanks or a "T",
// is hh:mm or hh:mm:ss, optionally followed by AM or PM and by "Z"; without a time
// the date is at midnight. Blanks and tabs around the text are ignored. Empty when the
// text is not such a date or names a day, hour, minute or second that does not exist.
std::optional<DateTime> ParseDateTime(std::string_view text);

// The interval unit of a unit code: "s", "n", "h", "d" or "ww" (weeks from Sunday).
enum class DateUnit { Second, Minute, Hour, Day, Week };
std::optional<DateUnit> DateUnitFromCode(std::string_view code);
inline bool IsIntervalUnit(std::string_view code) { return DateUnitFromCode(code).has_value(); }

// The start of the unit that holds `date`: the second itself, the minute, the clock hour,
// midnight, or the Sunday midnight on or before it for weeks.
DateTime StartOfUnit(DateTime date, DateUnit unit);
// The same for a unit code; empty for an unknown code.
std::optional<DateTime> StartOfUnit(DateTime date, std::string_view unit);

// The number of unit boundaries from `from` to `to`: both dates floored to the unit,
// then their difference in units (10:59:59 to 11:00:00 is one hour; for weeks every
// Sunday after `from` up to and including `to` counts). Negative when `to` is earlier.
int64_t CountUnitBoundaries(DateTime from, DateTime to, DateUnit unit);
// The same for a unit code; empty for an unknown code.
std::optional<int64_t> CountUnitBoundaries(DateTime from, DateTime to, std::string_view unit);

// `date` plus n units ("ww" adds n weeks of seven days). Empty for an unknown unit.
std::optional<DateTime> AddUnits(DateTime date, int64_t n, std::string_view unit);

// The general date form: dd/mm/yyyy, a blank and hh:mm:ss, the time left out at midnight.
std::string FormatGeneralDate(DateTime date);

} // namespace quillmap
