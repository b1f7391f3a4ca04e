// The commands that start long operations, disabled together while one runs.
#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

namespace quillmap {

// Each control keeps the enabled state it should have when no operation runs. While the
// group is locked (nested locks allowed) every control is disabled; unlocking the last
// lock gives each control its own state back, including changes made while locked.
class CommandGroup {
public:
    void Add(QWidget *control, bool enabled = true);
    // Sets the state outside operations; applied at once when the group is not locked.
    // A control that is not in the group is enabled or disabled directly.
    void SetEnabled(QWidget *control, bool enabled);
    // The state outside operations (false for a control not in the group).
    bool IsEnabled(const QWidget *control) const;
    void Lock();
    void Unlock();
    bool Locked() const { return depth_ > 0; }
    int Size() const { return static_cast<int>(entries_.size()); }

    // Locks the group for its lifetime.
    class Scope {
    public:
        explicit Scope(CommandGroup &group) : group_(group) { group_.Lock(); }
        ~Scope() { group_.Unlock(); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        CommandGroup &group_;
    };

private:
    struct Entry {
        QPointer<QWidget> control;
        bool enabled;
    };
    void Apply();
    std::vector<Entry> entries_;
    int depth_ = 0;
};

} // namespace quillmap
