/*
 * Each entry stores the state its control should have, and the widget's actual state is worked out
 * from that and the lock depth, so Apply can run again at any time without losing a setting.
 */
#include "platform/CommandGroup.h"

namespace quillmap {

void CommandGroup::Add(QWidget *control, bool enabled) {
    if (!control) return;
    for (Entry &e : entries_)
        if (e.control == control) {
            e.enabled = enabled;
            Apply();
            return;
        }
    entries_.push_back({control, enabled});
    Apply();
}

void CommandGroup::SetEnabled(QWidget *control, bool enabled) {
    if (!control) return;
    for (Entry &e : entries_)
        if (e.control == control) {
            e.enabled = enabled;
            if (!Locked()) control->setEnabled(enabled);
            return;
        }
    control->setEnabled(enabled);
}

bool CommandGroup::IsEnabled(const QWidget *control) const {
    for (const Entry &e : entries_)
        if (e.control == control) return e.enabled;
    return false;
}

void CommandGroup::Lock() {
    if (depth_++ == 0) Apply();
}

void CommandGroup::Unlock() {
    // A surplus Unlock is ignored; at depth -1 the next Lock would not reach Apply.
    if (depth_ == 0) return;
    if (--depth_ == 0) Apply();
}

void CommandGroup::Apply() {
    // QPointer turns null when its widget is destroyed, so that entry is passed over.
    for (const Entry &e : entries_)
        if (e.control) e.control->setEnabled(e.enabled && !Locked());
}

} // namespace quillmap
