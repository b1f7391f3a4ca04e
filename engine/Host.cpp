/*
 * Keeps one shared do-nothing host, constructed on the first None() call.
 */
#include "engine/Host.h"

namespace quillmap {

Host &Host::None() {
    static Host none;
    return none;
}

} // namespace quillmap
