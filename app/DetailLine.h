// A one-line plain-text label whose size does not follow its text: as tall empty as filled,
// and no wider than its layout gives it, so that writing it never moves what stands beside it.
#pragma once

#include <QLabel>

namespace quillmap {

class DetailLine : public QLabel {
    Q_OBJECT
public:
    explicit DetailLine(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace quillmap
