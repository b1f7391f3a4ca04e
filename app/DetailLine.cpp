#include "app/DetailLine.h"

#include <QFontMetrics>

#include <algorithm>

namespace quillmap {

DetailLine::DetailLine(QWidget *parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// The height of one line of the font, whatever the text (an empty label would otherwise
// measure the line spacing and a filled one the glyph height).
QSize DetailLine::sizeHint() const {
    const QMargins m = contentsMargins();
    const int line = std::max(fontMetrics().lineSpacing(), fontMetrics().height());
    return QSize(QLabel::sizeHint().width(), line + m.top() + m.bottom() + 2 * margin());
}

QSize DetailLine::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

} // namespace quillmap
