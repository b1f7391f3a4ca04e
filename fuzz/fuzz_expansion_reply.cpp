// The URL-expansion service's reply body, read as the client reads a status-200 reply.
#include "FuzzSupport.h"

#include "engine/expand/MiscFunctionsURL.h"

#include <cstdlib>

using namespace quillmap;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::array<std::string, 3> read =
        MiscFunctions::ReadExpansionReply(fuzz::AsText(data, size), "http://t.co/short");
    if (read[0].empty()) std::abort(); // no long link gives the short one
    (void)MiscFunctions::DomainFromURL(read[0], size % 2 == 0);
    return 0;
}
