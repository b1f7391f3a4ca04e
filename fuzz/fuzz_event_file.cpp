// The event file reader on the input: every event keeps its line's first two fields, and
// the counts agree with what is kept.
#include "FuzzSupport.h"

#include "app/EventFile.h"

#include <cstdlib>

using namespace quillmap;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const EventFileContents read = ReadEventFile(fuzz::AsText(data, size));
    if (read.Events.size() != read.Items.size() || read.Events.size() > static_cast<size_t>(MaxEvents)) std::abort();
    if (read.UnreadableDates.size() > NamedLines || read.WithoutTab.size() > NamedLines) std::abort();
    if (read.UnreadableDateCount < static_cast<int64_t>(read.UnreadableDates.size())) std::abort();
    for (size_t k = 0; k < read.Events.size(); ++k)
        if (read.Items[k].rfind(read.Events[k].DateTime + "-" + read.Events[k].Description, 0) != 0) std::abort();
    return 0;
}
