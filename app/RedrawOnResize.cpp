#include "app/RedrawOnResize.h"

#include <QEvent>
#include <QResizeEvent>

namespace quillmap {

namespace {

// How often a blocked drawing asks again.
constexpr int kRetryMilliseconds = 50;

} // namespace

RedrawOnResize::RedrawOnResize(QObject *parent, std::function<bool()> blocked)
    : QObject(parent), blocked_(std::move(blocked)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &RedrawOnResize::run);
}

void RedrawOnResize::Watch(std::vector<QWidget *> boxes, std::function<void()> redraw) {
    Group group;
    group.redraw = std::move(redraw);
    for (QWidget *box : boxes) {
        if (!box) continue;
        box->installEventFilter(this);
        group.boxes.emplace_back(box);
    }
    groups_.push_back(std::move(group));
}

bool RedrawOnResize::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::Resize) return false;
    const auto *resize = static_cast<QResizeEvent *>(event);
    if (resize->size() == resize->oldSize()) return false;
    for (Group &g : groups_)
        for (const QPointer<QWidget> &box : g.boxes)
            if (box == watched) g.due = true;
    if (!timer_.isActive()) timer_.start(0);
    return false;
}

// A drawing may turn the message loop and so see another resize: that one is drawn at the
// next run.
void RedrawOnResize::run() {
    if (blocked_ && blocked_()) {
        timer_.start(kRetryMilliseconds);
        return;
    }
    for (size_t i = 0; i < groups_.size(); ++i) {
        if (!groups_[i].due) continue;
        groups_[i].due = false;
        groups_[i].redraw();
    }
}

} // namespace quillmap
