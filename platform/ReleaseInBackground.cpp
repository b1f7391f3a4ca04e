#include "platform/ReleaseInBackground.h"

#include <system_error>
#include <thread>
#include <utility>

namespace quillmap {

void ReleaseInBackground(std::shared_ptr<const void> object) {
    if (!object) return;
    try {
        std::thread([held = std::move(object)]() mutable { held.reset(); }).detach();
    } catch (const std::system_error &) {
        // No thread: the lambda and its hold are gone already, freed here.
    }
}

} // namespace quillmap
