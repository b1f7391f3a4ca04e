// Scoped mouse pointers: the busy pointer for long work, lifted while a dialog is up.
#pragma once

namespace quillmap {

// Shows the busy pointer from construction to destruction, however the scope ends.
// Nested guards keep it until the outermost one ends.
class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
    // Number of busy pointers currently active.
    static int Depth();
};

// Shows the normal pointer while it lives (a message box over long work).
class BusyPointerLift {
public:
    BusyPointerLift();
    ~BusyPointerLift();
    BusyPointerLift(const BusyPointerLift &) = delete;
    BusyPointerLift &operator=(const BusyPointerLift &) = delete;

private:
    bool lifted_ = false;
};

} // namespace quillmap
