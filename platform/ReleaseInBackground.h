// Lets go of a large object graph on a thread of its own, so that the caller does not wait
// for it to be freed.
#pragma once

#include <memory>

namespace quillmap {

// Hands this hold of `object` to a new thread that drops it, and returns at once. When it was
// the last hold, the object is freed there (a million tweets with their indexes and models
// take seconds to free one object at a time); the process may also end meanwhile, which
// frees everything at once. Nothing may use the object through this hold afterwards. Without
// a thread to be had, the hold is dropped here.
void ReleaseInBackground(std::shared_ptr<const void> object);

} // namespace quillmap
