/*
 * Keeps no record of its own: the widget's cursor is the state that Set writes and Get reads back.
 */
#include "platform/MousePointer.h"

#include <QCursor>
#include <QWidget>

namespace quillmap {

void MousePointer::Set(QWidget *widget, PointerKind kind) {
    if (!widget) return;
    switch (kind) {
    case PointerKind::Normal: widget->unsetCursor(); break;
    case PointerKind::Busy: widget->setCursor(QCursor(Qt::WaitCursor)); break;
    case PointerKind::ArrowQuestion: widget->setCursor(QCursor(Qt::WhatsThisCursor)); break;
    }
}

PointerKind MousePointer::Get(const QWidget *widget) {
    // A widget without its own cursor reports its parent's, so a child of a busy window would
    // otherwise read as Busy.
    if (!widget || !widget->testAttribute(Qt::WA_SetCursor)) return PointerKind::Normal;
    switch (widget->cursor().shape()) {
    case Qt::WaitCursor: return PointerKind::Busy;
    case Qt::WhatsThisCursor: return PointerKind::ArrowQuestion;
    default: return PointerKind::Normal;
    }
}

} // namespace quillmap
