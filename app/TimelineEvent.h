// One line of an event time-line file: when something happened and what it was.
#pragma once

#include <string>

namespace quillmap {

struct TimelineEvent {
    std::string DateTime;
    std::string Description;
};

} // namespace quillmap
