// Draws pictures again when their boxes change size. A picture box draws into an image of
// its size at the time of drawing; a box that grows or shrinks afterwards (a panel moved in,
// the window resized) shows that picture cut off or with a blank strip until it is drawn
// again at its new size.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class QEvent;

namespace quillmap {

class RedrawOnResize : public QObject {
    Q_OBJECT
public:
    // While `blocked` answers true (a long operation is replacing what the pictures show)
    // nothing is drawn; the drawings wait until it answers false.
    RedrawOnResize(QObject *parent, std::function<bool()> blocked);

    // When any of `boxes` has changed size, `redraw` runs once, at a later turn of the
    // message loop, when the layout has settled. Groups run in the order they were added.
    void Watch(std::vector<QWidget *> boxes, std::function<void()> redraw);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Group {
        std::vector<QPointer<QWidget>> boxes;
        std::function<void()> redraw;
        bool due = false;
    };
    void run();

    std::function<bool()> blocked_;
    std::vector<Group> groups_;
    QTimer timer_;
};

} // namespace quillmap
