/*
 * Reads the bytes in one pass, sorting numbered lines into events, lines without a Tab and lines
 * past the limit. Events and Items grow together, so one index serves both. A line that cannot be
 * used is counted and the reading goes on.
 */
#include "app/EventFile.h"

#include "engine/Dates.h"

namespace quillmap {

namespace {

// Calls take(line, number) for each line of the bytes; a line ends at CR LF, LF or CR.
template <class Take> void forEachLine(std::string_view bytes, Take &&take) {
    int64_t number = 0;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') continue;
        take(bytes.substr(start, i - start), ++number);
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A last line without an end mark still counts; bytes that end in one give no extra empty
    // line.
    if (start < bytes.size()) take(bytes.substr(start), ++number);
}

} // namespace

EventFileContents ReadEventFile(std::string_view bytes) {
    EventFileContents read;
    forEachLine(bytes, [&](std::string_view line, int64_t number) {
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            // Empty lines use up a number but are not counted; the count goes on after the list
            // has stopped at NamedLines.
            if (!line.empty() && read.WithoutTabCount++ < static_cast<int64_t>(NamedLines))
                read.WithoutTab.push_back({number, std::string()});
            return;
        }
        if (static_cast<int64_t>(read.Events.size()) >= MaxEvents) {
            ++read.LeftOut;
            return;
        }
        const std::string_view date = line.substr(0, tab);
        // A third field ends the description but stays in the item: fields d, x, y give "x" and
        // "d-x-y".
        const size_t end = line.find('\t', tab + 1);
        const std::string_view description =
            line.substr(tab + 1, end == std::string_view::npos ? std::string_view::npos : end - tab - 1);
        read.Events.push_back({std::string(date), std::string(description)});
        std::string item(line);
        for (char &c : item)
            if (c == '\t') c = '-';
        read.Items.push_back(std::move(item));
        if (!ParseDateTime(date) && read.UnreadableDateCount++ < static_cast<int64_t>(NamedLines))
            read.UnreadableDates.push_back({number, std::string(date)});
    });
    return read;
}

} // namespace quillmap
