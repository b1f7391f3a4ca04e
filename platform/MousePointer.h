// The mouse pointer of a window: normal, busy, or the arrow with a question mark.
#pragma once

class QWidget;

namespace quillmap {

enum class PointerKind { Normal, Busy, ArrowQuestion };

class MousePointer {
public:
    // Sets the pointer shown over widget (and its children that set none of their own).
    static void Set(QWidget *widget, PointerKind kind);
    static PointerKind Get(const QWidget *widget);
};

} // namespace quillmap
