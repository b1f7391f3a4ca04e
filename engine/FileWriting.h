// Writing whole files safely: a temporary file beside the target, renamed into place.
#pragma once

#include <string>
#include <string_view>

namespace quillmap {

// Writes bytes to path through a temporary file in the same folder and renames it into
// place, so a failure never leaves a half-written file where a good one was. False when
// any step fails (the target is then untouched).
bool WriteFileAtomically(const std::string &path, std::string_view bytes);

} // namespace quillmap
