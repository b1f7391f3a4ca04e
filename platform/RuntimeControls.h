// Controls added to a window while the program runs, found again by their names.
#pragma once

#include <QString>

class QTimer;
class QWidget;

namespace quillmap {

class PictureBox;

class RuntimeControls {
public:
    // A picture box named name, a child of form, hidden, at the toolkit's default size and
    // position. When form already has a picture box of that name, that one is returned.
    static PictureBox *AddPictureBox(QWidget *form, const QString &name);
    // A timer named name owned by form, not started. An existing timer of that name is returned.
    static QTimer *AddTimer(QWidget *form, const QString &name);
};

} // namespace quillmap
