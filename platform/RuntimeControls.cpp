/*
 * Looks for a form's direct child by type and object name and creates it only when absent, so
 * repeated calls with one name yield one control, which the form owns.
 */
#include "platform/RuntimeControls.h"

#include "platform/PictureBox.h"

#include <QTimer>
#include <QWidget>

namespace quillmap {

PictureBox *RuntimeControls::AddPictureBox(QWidget *form, const QString &name) {
    if (!form) return nullptr;
    if (auto *existing = form->findChild<PictureBox *>(name, Qt::FindDirectChildrenOnly)) return existing;
    auto *box = new PictureBox(form);
    // The next call's search matches on this name.
    box->setObjectName(name);
    box->hide();
    return box;
}

QTimer *RuntimeControls::AddTimer(QWidget *form, const QString &name) {
    if (!form) return nullptr;
    if (auto *existing = form->findChild<QTimer *>(name, Qt::FindDirectChildrenOnly)) return existing;
    auto *timer = new QTimer(form);
    timer->setObjectName(name);
    return timer;
}

} // namespace quillmap
