#include "platform/PictureBox.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

namespace quillmap {

QColor ToQColor(Colour c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

Colour FromQColor(const QColor &c) { return RGB(c.red(), c.green(), c.blue()); }

namespace {

QRgb opaque(Colour c) { return qRgb(RedOf(c), GreenOf(c), BlueOf(c)); }

// Pixel coordinates far outside any picture are held here so that integer conversions stay defined.
constexpr double pixelLimit = 1 << 28;

int floorPixel(double p) {
    if (!(p > -pixelLimit)) return -static_cast<int>(pixelLimit); // also NaN
    if (p > pixelLimit) return static_cast<int>(pixelLimit);
    return static_cast<int>(std::floor(p));
}

// Liang-Barsky: clips the segment to the rectangle; false when nothing of it is inside.
bool clipSegment(double &x1, double &y1, double &x2, double &y2, double xmin, double ymin, double xmax,
                 double ymax) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return false;
    double t0 = 0, t1 = 1, dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - xmin, xmax - x1, y1 - ymin, ymax - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
        } else {
            double t = q[i] / p[i];
            if (p[i] < 0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
        }
    }
    if (t0 > t1) return false;
    double nx1 = x1 + t0 * dx, ny1 = y1 + t0 * dy;
    x2 = x1 + t1 * dx;
    y2 = y1 + t1 * dy;
    x1 = nx1;
    y1 = ny1;
    return true;
}

} // namespace

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    fontName_ = QWidget::font().family();
    rebuildFont();
    syncSize();
}

PictureBox::~PictureBox() { endPainter(); }

// ---------------------------------------------------------------- scale

void PictureBox::SetScale(double left, double top, double right, double bottom) {
    if (!(left != right) || !(top != bottom)) return; // also rejects NaN
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) return;
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    userScale_ = true;
}

double PictureBox::ScaleWidth() const {
    syncSize();
    return userScale_ ? right_ - left_ : image_.width();
}

double PictureBox::ScaleHeight() const {
    syncSize();
    return userScale_ ? bottom_ - top_ : image_.height();
}

double PictureBox::pxX(double x) const {
    if (!userScale_) return x;
    return (x - left_) * image_.width() / (right_ - left_);
}

double PictureBox::pxY(double y) const {
    if (!userScale_) return y;
    return (y - top_) * image_.height() / (bottom_ - top_);
}

QPoint PictureBox::ToPixel(double x, double y) const {
    syncSize();
    return QPoint(floorPixel(pxX(x)), floorPixel(pxY(y)));
}

QPointF PictureBox::ToUser(QPoint pixel) const {
    syncSize();
    double px = pixel.x() + 0.5, py = pixel.y() + 0.5;
    if (!userScale_) return QPointF(px, py);
    return QPointF(left_ + px * (right_ - left_) / image_.width(), top_ + py * (bottom_ - top_) / image_.height());
}

// ---------------------------------------------------------------- colours, pen, font

void PictureBox::SetBackColour(Colour c) {
    back_ = c;
    bool was = persistent_;
    persistent_ = true;
    double x = curX_, y = curY_;
    Clear();
    curX_ = x;
    curY_ = y;
    persistent_ = was;
}

void PictureBox::SetDrawWidth(int pixels) { drawWidth_ = std::max(1, pixels); }

void PictureBox::SetFontName(const QString &name) {
    fontName_ = name;
    rebuildFont();
}

void PictureBox::SetFontSize(double points) {
    if (!(points > 0) || !std::isfinite(points)) return;
    fontSize_ = points;
    rebuildFont();
}

void PictureBox::SetFontBold(bool bold) {
    fontBold_ = bold;
    rebuildFont();
}

void PictureBox::rebuildFont() {
    QFont f(fontName_);
    // Where the named family is missing, the hints steer the substitute.
    if (fontName_.contains(QLatin1String("Courier"), Qt::CaseInsensitive)) f.setStyleHint(QFont::TypeWriter);
    else if (fontName_.contains(QLatin1String("Arial"), Qt::CaseInsensitive)) f.setStyleHint(QFont::SansSerif);
    if (fontName_.contains(QLatin1String("Narrow"), Qt::CaseInsensitive)) f.setStretch(QFont::Condensed);
    f.setPointSizeF(fontSize_);
    f.setBold(fontBold_);
    f.setStyleStrategy(QFont::NoAntialias); // text pixels carry exactly the fore colour
    font_ = f;
}

double PictureBox::TextWidth(const QString &text) const {
    syncSize();
    QFontMetricsF fm(font_, &image_);
    return fm.horizontalAdvance(text) * std::abs(ScaleWidth()) / image_.width();
}

double PictureBox::TextHeight(const QString &text) const {
    syncSize();
    QFontMetricsF fm(font_, &image_);
    int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
    return fm.lineSpacing() * lines * std::abs(ScaleHeight()) / image_.height();
}

// ---------------------------------------------------------------- layers

void PictureBox::syncSize() const {
    QSize want(std::max(1, width()), std::max(1, height()));
    if (image_.size() == want) return;
    endPainter();
    int dpmX = qRound(logicalDpiX() / 0.0254), dpmY = qRound(logicalDpiY() / 0.0254);
    QImage img(want, QImage::Format_RGB32);
    img.setDotsPerMeterX(dpmX);
    img.setDotsPerMeterY(dpmY);
    img.fill(opaque(back_));
    QImage ov(want, QImage::Format_ARGB32_Premultiplied);
    ov.setDotsPerMeterX(dpmX);
    ov.setDotsPerMeterY(dpmY);
    ov.fill(Qt::transparent);
    if (!image_.isNull()) {
        QPainter p(&img);
        p.drawImage(0, 0, image_);
        p.end();
        QPainter q(&ov);
        q.setCompositionMode(QPainter::CompositionMode_Source);
        q.drawImage(0, 0, overlay_);
    }
    image_ = img;
    overlay_ = ov;
    auto *self = const_cast<PictureBox *>(this);
    self->overlayUsed_ = self->overlayUsed_.intersected(QRect(QPoint(0, 0), want));
}

QPainter &PictureBox::painter() {
    syncSize();
    QImage *target = &layer();
    if (painterOn_ != target) {
        endPainter();
        painter_.begin(target);
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painterOn_ = target;
    }
    return painter_;
}

void PictureBox::endPainter() const {
    if (painterOn_) {
        painter_.end();
        painterOn_ = nullptr;
    }
}

void PictureBox::SetPersistent(bool on) { persistent_ = on; }

void PictureBox::Clear() {
    syncSize();
    if (persistent_) {
        fillPixels(image_, image_.rect(), back_);
        overlay_.fill(Qt::transparent);
        overlayUsed_ = QRect();
        dirtyAll_ = true;
        if (isVisible() && !flushQueued_) {
            flushQueued_ = true;
            QMetaObject::invokeMethod(this, &PictureBox::flushUpdates, Qt::QueuedConnection);
        }
    } else {
        ClearOverlay();
    }
    curX_ = 0;
    curY_ = 0;
}

void PictureBox::ClearOverlay() {
    syncSize();
    if (overlayUsed_.isEmpty()) return;
    QRect r = overlayUsed_;
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb *>(overlay_.scanLine(y)) + r.left(), r.width(), QRgb(0));
    overlayUsed_ = QRect();
    if (isVisible()) {
        dirtyOverlay_.push_back(r);
        if (!flushQueued_) {
            flushQueued_ = true;
            QMetaObject::invokeMethod(this, &PictureBox::flushUpdates, Qt::QueuedConnection);
        }
    }
}

void PictureBox::touched(const QRect &pixels) {
    QRect r = pixels.intersected(image_.rect());
    if (r.isEmpty()) return;
    if (!persistent_) overlayUsed_ |= r;
    if (!isVisible()) return;
    if (persistent_) {
        dirtyImage_ |= r;
    } else {
        dirtyOverlay_.push_back(r);
        if (dirtyOverlay_.size() > 8) { // many small pieces: repaint their bounding rectangle
            QRect all;
            for (const QRect &d : dirtyOverlay_) all |= d;
            dirtyOverlay_.assign(1, all);
        }
    }
    if (!flushQueued_) {
        flushQueued_ = true;
        QMetaObject::invokeMethod(this, &PictureBox::flushUpdates, Qt::QueuedConnection);
    }
}

void PictureBox::flushUpdates() {
    flushQueued_ = false;
    if (dirtyAll_) {
        update();
    } else {
        if (!dirtyImage_.isEmpty()) update(dirtyImage_);
        for (const QRect &r : dirtyOverlay_) update(r);
    }
    dirtyAll_ = false;
    dirtyImage_ = QRect();
    dirtyOverlay_.clear();
}

// ---------------------------------------------------------------- drawing

void PictureBox::fillPixels(QImage &img, QRect r, Colour c) {
    r = r.intersected(img.rect());
    if (r.isEmpty()) return;
    QRgb v = opaque(c);
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb *>(img.scanLine(y)) + r.left(), r.width(), v);
}

QRect PictureBox::boxPixels(double x1, double y1, double x2, double y2, bool atLeastOne) const {
    double ax = pxX(x1), bx = pxX(x2), ay = pxY(y1), by = pxY(y2);
    if (!std::isfinite(ax) || !std::isfinite(bx) || !std::isfinite(ay) || !std::isfinite(by)) return QRect();
    if (ax > bx) std::swap(ax, bx);
    if (ay > by) std::swap(ay, by);
    int l = floorPixel(ax + 0.5), r = floorPixel(bx + 0.5);
    int t = floorPixel(ay + 0.5), b = floorPixel(by + 0.5);
    if (r == l) {
        if (!atLeastOne && bx == ax) return QRect();
        l = floorPixel((ax + bx) / 2);
        r = l + 1;
    }
    if (b == t) {
        if (!atLeastOne && by == ay) return QRect();
        t = floorPixel((ay + by) / 2);
        b = t + 1;
    }
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

void PictureBox::Line(double x1, double y1, double x2, double y2, Colour c) {
    curX_ = x2;
    curY_ = y2;
    syncSize();
    double ax = pxX(x1), ay = pxY(y1), bx = pxX(x2), by = pxY(y2);
    double margin = drawWidth_ + 2;
    if (!clipSegment(ax, ay, bx, by, -margin, -margin, image_.width() + margin, image_.height() + margin)) return;
    QPoint a(floorPixel(ax), floorPixel(ay)), b(floorPixel(bx), floorPixel(by));
    QPainter &p = painter();
    QPen pen(ToQColor(c));
    pen.setWidth(drawWidth_);
    pen.setCapStyle(drawWidth_ == 1 ? Qt::SquareCap : Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawLine(a, b);
    int m = drawWidth_;
    touched(QRect(a, b).normalized().adjusted(-m, -m, m, m));
}

void PictureBox::LineTo(double x, double y, Colour c) { Line(curX_, curY_, x, y, c); }

void PictureBox::Box(double x1, double y1, double x2, double y2, Colour c) {
    curX_ = x2;
    curY_ = y2;
    syncSize();
    QRect r = boxPixels(x1, y1, x2, y2, true);
    if (r.isEmpty()) return;
    QImage &img = layer();
    int t = drawWidth_;
    if (fillStyle_ == quillmap::FillStyle::Solid) fillPixels(img, r.adjusted(t, t, -t, -t), fill_);
    fillPixels(img, QRect(r.left(), r.top(), r.width(), std::min(t, r.height())), c);
    fillPixels(img, QRect(r.left(), r.bottom() - t + 1, r.width(), std::min(t, r.height())), c);
    fillPixels(img, QRect(r.left(), r.top(), std::min(t, r.width()), r.height()), c);
    fillPixels(img, QRect(r.right() - t + 1, r.top(), std::min(t, r.width()), r.height()), c);
    touched(r);
}

void PictureBox::FilledBox(double x1, double y1, double x2, double y2, Colour c) {
    curX_ = x2;
    curY_ = y2;
    syncSize();
    QRect r = boxPixels(x1, y1, x2, y2, false);
    if (r.isEmpty()) return;
    fillPixels(layer(), r, c);
    touched(r);
}

void PictureBox::Circle(double x, double y, double radius, Colour c) {
    curX_ = x;
    curY_ = y;
    syncSize();
    double cx = pxX(x), cy = pxY(y);
    double r = std::abs(radius * image_.width() / ScaleWidth());
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r)) return;
    // Entirely outside the picture: nothing to draw.
    double m = r + drawWidth_ + 2;
    if (cx + m < 0 || cy + m < 0 || cx - m > image_.width() || cy - m > image_.height()) return;
    if (r > pixelLimit) return;
    QPointF centre(floorPixel(cx), floorPixel(cy));
    QPainter &p = painter();
    QPen pen(ToQColor(c));
    pen.setWidth(drawWidth_);
    p.setPen(pen);
    if (fillStyle_ == quillmap::FillStyle::Solid) p.setBrush(ToQColor(fill_));
    else p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, r, r);
    p.setBrush(Qt::NoBrush);
    int ri = static_cast<int>(std::ceil(m));
    touched(QRect(centre.toPoint(), centre.toPoint()).adjusted(-ri, -ri, ri, ri));
}

void PictureBox::Text(const QString &text) {
    syncSize();
    QFontMetricsF fm(font_, &image_);
    double advance = fm.horizontalAdvance(text);
    double px = pxX(curX_), py = pxY(curY_);
    curX_ += advance * ScaleWidth() / image_.width();
    if (text.isEmpty() || !std::isfinite(px) || !std::isfinite(py)) return;
    QPoint at(floorPixel(px), floorPixel(py));
    QRect area(at, QSize(static_cast<int>(std::ceil(advance)) + 2,
                         static_cast<int>(std::ceil(fm.lineSpacing() * (text.count(QLatin1Char('\n')) + 1))) + 2));
    if (!area.intersects(image_.rect())) return;
    QPainter &p = painter();
    p.setFont(font_);
    p.setPen(ToQColor(fore_));
    if (text.contains(QLatin1Char('\n'))) p.drawText(area.adjusted(0, 0, 1000, 0), Qt::AlignLeft | Qt::AlignTop, text);
    else p.drawText(QPointF(at.x(), at.y() + fm.ascent()), text);
    touched(area.adjusted(-1, -1, 1, 1));
}

// ---------------------------------------------------------------- images and tool tip

QImage PictureBox::Image() const {
    endPainter();
    syncSize();
    return image_.copy();
}

QImage PictureBox::ScreenImage() const {
    endPainter();
    syncSize();
    QImage out = image_.copy();
    QPainter p(&out);
    p.drawImage(0, 0, overlay_);
    return out;
}

Colour PictureBox::PixelColour(QPoint pixel) const {
    endPainter();
    syncSize();
    if (!image_.rect().contains(pixel)) return 0;
    QRgb v = image_.pixel(pixel);
    return RGB(qRed(v), qGreen(v), qBlue(v));
}

void PictureBox::SetToolTipText(const QString &text) {
    toolTip_ = text;
    // Escaped and wrapped so that no text, however it looks, is read as markup.
    if (text.isEmpty()) setToolTip(QString());
    else setToolTip(QLatin1String("<p style='white-space:pre'>") + text.toHtmlEscaped() + QLatin1String("</p>"));
}

// ---------------------------------------------------------------- widget events

void PictureBox::paintEvent(QPaintEvent *event) {
    endPainter();
    syncSize();
    QPainter p(this);
    for (const QRect &r : event->region()) {
        p.drawImage(r.topLeft(), image_, r);
        p.drawImage(r.topLeft(), overlay_, r);
    }
}

void PictureBox::resizeEvent(QResizeEvent *) {
    syncSize();
    update();
}

int PictureBox::shiftState(Qt::KeyboardModifiers m) const {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

namespace {

int buttonCode(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int buttonsCode(Qt::MouseButtons b) {
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

QPoint pixelOf(const QMouseEvent *e) {
    QPointF p = e->position();
    return QPoint(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

} // namespace

void PictureBox::mousePressEvent(QMouseEvent *event) {
    int b = buttonCode(event->button());
    if (b == 0) return;
    QPointF u = ToUser(pixelOf(event));
    emit MouseDown(b, shiftState(event->modifiers()), static_cast<float>(u.x()), static_cast<float>(u.y()));
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event) {
    int b = buttonCode(event->button());
    if (b == 0) return;
    QPoint px = pixelOf(event);
    QPointF u = ToUser(px);
    emit MouseUp(b, shiftState(event->modifiers()), static_cast<float>(u.x()), static_cast<float>(u.y()));
    if (b == 1) {
        if (doubleClickRelease_) doubleClickRelease_ = false;
        else if (rect().contains(px)) emit Click();
    }
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) { // other buttons: an ordinary press
        mousePressEvent(event);
        return;
    }
    doubleClickRelease_ = true;
    emit DblClick();
}

void PictureBox::mouseMoveEvent(QMouseEvent *event) {
    QPointF u = ToUser(pixelOf(event));
    emit MouseMove(buttonsCode(event->buttons()), shiftState(event->modifiers()), static_cast<float>(u.x()),
                   static_cast<float>(u.y()));
}

void PictureBox::keyPressEvent(QKeyEvent *event) {
    int code = KeyCode(event->key(), event->modifiers());
    if (code != 0) emit KeyDown(code, shiftState(event->modifiers()));
    QString t = event->text();
    if (!t.isEmpty() && t[0].unicode() > 0 && t[0].unicode() < 256) emit KeyPress(t[0].unicode());
    event->accept();
}

void PictureBox::keyReleaseEvent(QKeyEvent *event) {
    if (event->isAutoRepeat()) return;
    int code = KeyCode(event->key(), event->modifiers());
    if (code != 0) emit KeyUp(code, shiftState(event->modifiers()));
    event->accept();
}

int PictureBox::KeyCode(int key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return 96 + (key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Minus: return 109;
        case Qt::Key_Period: return 110;
        case Qt::Key_Slash: return 111;
        default: break; // navigation keys of the keypad: as on the main block
        }
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key; // same codes 48..57
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key; // same codes 65..90
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Print: return 42;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Help: return 47;
    case Qt::Key_Meta: return 91;
    case Qt::Key_Menu: return 93;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    // Shifted digits of a US keyboard: the digit key's code.
    case Qt::Key_ParenRight: return 48;
    case Qt::Key_Exclam: return 49;
    case Qt::Key_At: return 50;
    case Qt::Key_NumberSign: return 51;
    case Qt::Key_Dollar: return 52;
    case Qt::Key_Percent: return 53;
    case Qt::Key_AsciiCircum: return 54;
    case Qt::Key_Ampersand: return 55;
    case Qt::Key_Asterisk: return 56;
    case Qt::Key_ParenLeft: return 57;
    // Punctuation keys of a US keyboard, plain and shifted.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 186;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 188;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return 189;
    case Qt::Key_Period:
    case Qt::Key_Greater: return 190;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 222;
    default: return 0;
    }
}

} // namespace quillmap
