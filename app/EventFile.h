// Reading an event time-line file: one event a line, its date, a Tab and its description.
// Plain C++ on the file's bytes, so it can be driven without a window.
#pragma once

#include "app/TimelineEvent.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmap {

struct EventFileContents {
    // A line the events could not use as it stands: its number in the file (from 1) and
    // the date text it gives (empty for a line without a Tab).
    struct Line {
        int64_t Number = 0;
        std::string Date;
    };

    // Every line of two or more Tab-separated fields, in file order, at most MaxEvents.
    std::vector<TimelineEvent> Events;
    // The event list's item of each event: all the line's fields joined by "-".
    std::vector<std::string> Items;
    // Events whose date cannot be read: listed, but placed in no interval. The first
    // NamedLines of them, and how many there are.
    std::vector<Line> UnreadableDates;
    int64_t UnreadableDateCount = 0;
    // Lines that are not empty but hold no Tab, so are no events: the first NamedLines of
    // them (without a date), and how many there are.
    std::vector<Line> WithoutTab;
    int64_t WithoutTabCount = 0;
    // Lines of two or more fields after the MaxEvents-th event, which are not read.
    int64_t LeftOut = 0;
};

// The event counter of the file format is a 16-bit whole number.
inline constexpr int32_t MaxEvents = 32767;
// How many lines of each kind a reader keeps to name.
inline constexpr size_t NamedLines = 10;

// Lines end at CR LF, LF or a CR alone. An event's date is readable when the date reader
// of the interval models accepts it (ParseDateTime); the events keep their date text as
// written either way.
EventFileContents ReadEventFile(std::string_view bytes);

} // namespace quillmap
