/*
 * Nested busy guards share one depth count, so only the outermost pushes and pops the wait cursor
 * on Qt's override stack, while a lift pushes an arrow on top.
 */
#include "platform/BusyPointer.h"

#include <QApplication>
#include <QCursor>

namespace quillmap {

namespace {
int depth = 0;
}

BusyPointer::BusyPointer() {
    if (depth++ == 0) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyPointer::~BusyPointer() {
    if (--depth == 0) QApplication::restoreOverrideCursor();
}

int BusyPointer::Depth() { return depth; }

BusyPointerLift::BusyPointerLift() {
    if (depth > 0) {
        QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        // Remembered because depth may have changed by the time the destructor decides whether to
        // pop.
        lifted_ = true;
    }
}

BusyPointerLift::~BusyPointerLift() {
    if (lifted_) QApplication::restoreOverrideCursor();
}

} // namespace quillmap
