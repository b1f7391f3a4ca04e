#include "platform/PictureBox.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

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

// Types of the stamp caches; the stamps themselves are described above their code below.

namespace {

constexpr int kLineReach = 64;    // longest stamped line, pixels each way
constexpr int kStampPen = 16;     // widest stamped pen
constexpr double kStampRadius = 128;
constexpr double kStampAdvance = 4096, kStampLineSpacing = 512;
constexpr int kInset = 2; // a stamp is used only this far inside the layer's edges

// Colours of the scratch drawings: outline (or text) and fill; the second text drawing uses
// the other outline colour.
const QRgb kPenA = qRgb(255, 0, 0), kPenB = qRgb(0, 255, 0), kFillA = qRgb(0, 0, 255);

struct CircleKey {
    uint64_t radiusBits;
    int width;
    bool solid;
    bool operator==(const CircleKey &) const = default;
};
struct CircleKeyHash {
    size_t operator()(const CircleKey &k) const {
        uint64_t h = k.radiusBits * 0x9E3779B97F4A7C15ull;
        h ^= (static_cast<uint64_t>(k.width) << 1 | (k.solid ? 1 : 0)) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
        return static_cast<size_t>(h ^ (h >> 29));
    }
};
struct TextKey {
    int font;
    QString text;
    bool operator==(const TextKey &) const = default;
};
struct TextKeyHash {
    size_t operator()(const TextKey &k) const { return qHash(k.text, static_cast<size_t>(k.font)); }
};
struct FontKey {
    QFont font;
    int dpmX, dpmY;
};

} // namespace

struct PictureBox::Stamp {
    struct Span {
        int16_t dy, x0, x1; // pixels x0 .. x1 - 1 of row dy, relative to the anchor
    };
    int asked = 0;      // times asked for before it was built
    bool built = false;
    bool exact = false; // the spans are QPainter's pixels; false: QPainter draws this shape
    QRect bounds;       // every painted pixel, relative to the anchor
    std::vector<Span> pen, fill;

    // Reads a scratch drawing (and a text's second one) anchored at origin into the spans.
    void read(const QImage &img, const QImage *second, QPoint origin);
};

struct PictureBox::TextStamp : PictureBox::Stamp {
    double advance = 0, lineSpacing = 0, ascent = 0; // the font's measures of the text
};

struct PictureBox::Stamps {
    std::unordered_map<uint32_t, Stamp> lines;
    std::unordered_map<CircleKey, Stamp, CircleKeyHash> circles;
    std::unordered_map<TextKey, TextStamp, TextKeyHash> texts;
    size_t lineSpans = 0, circleSpans = 0, textSpans = 0;
    std::vector<FontKey> fonts; // the fonts the text keys number
    int font = -1;              // the current font's number; -1: not looked up yet
};

namespace {

// The entry for a key, made (empty) when missing; a full cache is emptied first.
template <class Map, class Key>
typename Map::mapped_type &stampEntry(Map &map, size_t &spans, const Key &key, size_t maxEntries, size_t maxSpans) {
    auto it = map.find(key);
    if (it != map.end()) return it->second;
    if (map.size() >= maxEntries || spans >= maxSpans) {
        map.clear();
        spans = 0;
    }
    return map[key];
}

// A transparent scratch image with the layer's dots per metre (fonts size by them).
QImage scratchImage(int w, int h, const QImage &like) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(like.dotsPerMeterX());
    img.setDotsPerMeterY(like.dotsPerMeterY());
    img.fill(Qt::transparent);
    return img;
}

// What a scratch pixel holds: 0 nothing, 1 outline (text) colour, 2 fill colour, -1 anything
// else. With a second drawing, a pixel is outline only when both drawings agree.
int classify(QRgb a, const QRgb *b) {
    if (b) {
        if (a == 0 && *b == 0) return 0;
        return a == kPenA && *b == kPenB ? 1 : -1;
    }
    if (a == 0) return 0;
    if (a == kPenA) return 1;
    if (a == kFillA) return 2;
    return -1;
}

} // namespace

PictureBox::PictureBox(QWidget *parent) : QWidget(parent), stamps_(std::make_unique<Stamps>()) {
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
    stamps_->font = -1; // text stamps of the new font are looked up afresh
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
        preparePainter(painter_);
        painterOn_ = target;
    }
    return painter_;
}

void PictureBox::preparePainter(QPainter &p) const { p.setRenderHint(QPainter::Antialiasing, false); }

QPen PictureBox::linePen(Colour c) const {
    QPen pen(ToQColor(c));
    pen.setWidth(drawWidth_);
    pen.setCapStyle(drawWidth_ == 1 ? Qt::SquareCap : Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPen PictureBox::circlePen(Colour c) const {
    QPen pen(ToQColor(c));
    pen.setWidth(drawWidth_);
    return pen;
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
    if (stampsOn_) {
        const Stamp *s = lineStamp(a, b);
        if (s && drawStamp(*s, a, c, c)) return;
    }
    QPainter &p = painter();
    p.setPen(linePen(c));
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
    if (stampsOn_) {
        const Stamp *s = circleStamp(r, fillStyle_ == quillmap::FillStyle::Solid);
        if (s && drawStamp(*s, centre.toPoint(), c, fill_)) return;
    }
    QPainter &p = painter();
    p.setPen(circlePen(c));
    if (fillStyle_ == quillmap::FillStyle::Solid) p.setBrush(ToQColor(fill_));
    else p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, r, r);
    p.setBrush(Qt::NoBrush);
    int ri = static_cast<int>(std::ceil(m));
    touched(QRect(centre.toPoint(), centre.toPoint()).adjusted(-ri, -ri, ri, ri));
}

void PictureBox::Text(const QString &text) {
    syncSize();
    // One-line texts take their measures (and later their stamp) from the text stamps.
    const bool oneLine = !text.contains(QLatin1Char('\n'));
    TextStamp *stamp = stampsOn_ && oneLine && !text.isEmpty() ? textStamp(text) : nullptr;
    double advance, lineSpacing, ascent;
    if (stamp) {
        advance = stamp->advance;
        lineSpacing = stamp->lineSpacing;
        ascent = stamp->ascent;
    } else {
        QFontMetricsF fm(font_, &image_);
        advance = fm.horizontalAdvance(text);
        lineSpacing = fm.lineSpacing();
        ascent = fm.ascent();
    }
    double px = pxX(curX_), py = pxY(curY_);
    curX_ += advance * ScaleWidth() / image_.width();
    if (text.isEmpty() || !std::isfinite(px) || !std::isfinite(py)) return;
    QPoint at(floorPixel(px), floorPixel(py));
    QRect area(at, QSize(static_cast<int>(std::ceil(advance)) + 2,
                         static_cast<int>(std::ceil(lineSpacing * (text.count(QLatin1Char('\n')) + 1))) + 2));
    if (!area.intersects(image_.rect())) return;
    if (stamp) {
        const Stamp *s = builtTextStamp(*stamp, text);
        if (s && drawStamp(*s, at, fore_, fore_)) return;
    }
    QPainter &p = painter();
    p.setFont(font_);
    p.setPen(ToQColor(fore_));
    if (!oneLine) p.drawText(area.adjusted(0, 0, 1000, 0), Qt::AlignLeft | Qt::AlignTop, text);
    else p.drawText(QPointF(at.x(), at.y() + ascent), text);
    touched(area.adjusted(-1, -1, 1, 1));
}

// ---------------------------------------------------------------- stamps
//
// Stamps: the pixels QPainter paints for a shape, kept per shape and filled straight into the
// layer.
//
// Result kept: exactly the pixels, in exactly the colours, that the direct QPainter call above
// (drawLine, drawEllipse, drawText with the same pen, brush and font) paints. Nothing is
// antialiased, so QPainter paints such a shape as a set of pixels in one colour (a circle: its
// fill, then its outline over it), and for a shape moved by whole pixels it paints the same set
// moved by the same pixels. A stamp is that set, found once by drawing the shape with QPainter
// on a small transparent image, kept as row spans relative to the shape's anchor pixel:
//   - a line by its whole-pixel vector and pen width (up to 64 pixels each way, pens to 16),
//   - a circle by its radius in pixels, pen width and fill style (radius up to 128 pixels),
//   - a one-line text by its string and its font (family, size, boldness, dots per metre).
// Every key is in pixels, so a scale change leaves the caches valid; a font change selects the
// font's own text stamps (up to 32 fonts are kept, then all text stamps are dropped).
// QPainter draws the shape instead when its stamp is not exact (a pixel that is neither
// transparent nor the drawing colour, as colour glyphs give, or ink reaching the edge of the
// small image), when the stamp would not lie wholly inside the layer (QPainter clips such
// shapes), and the first time a key is asked for, so that shapes drawn once (a zoom animation's
// circles) cost no stamp.
// Cost: building a stamp is one QPainter drawing on an image the shape's size plus a scan of it
// (two drawings for a text, to tell glyph pixels from coloured ones); drawing from it is one fill
// per span and no QPainter at all. Each cache is bounded in entries and in spans (see the header)
// and is emptied when full.
// Held by tests/platform/PictureBoxStampsTest.cpp: random lines, circles and texts drawn both
// ways on both layers, the images compared byte for byte after every shape.

void PictureBox::Stamp::read(const QImage &img, const QImage *second, QPoint origin) {
    built = true;
    exact = true;
    pen.clear();
    fill.clear();
    const int w = img.width(), h = img.height();
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h && exact; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        const QRgb *row2 = second ? reinterpret_cast<const QRgb *>(second->constScanLine(y)) : nullptr;
        int x = 0;
        while (x < w) {
            const int kind = classify(row[x], row2 ? row2 + x : nullptr);
            if (kind == 0) {
                ++x;
                continue;
            }
            // Ink on the image's edge may have been cut off; other colours are not one set.
            if (kind < 0 || x == 0 || y == 0 || y == h - 1) {
                exact = false;
                break;
            }
            const int x0 = x;
            while (x < w && classify(row[x], row2 ? row2 + x : nullptr) == kind) ++x;
            if (x == w) {
                exact = false;
                break;
            }
            (kind == 1 ? pen : fill)
                .push_back({static_cast<int16_t>(y - origin.y()), static_cast<int16_t>(x0 - origin.x()),
                            static_cast<int16_t>(x - origin.x())});
            left = std::min(left, x0);
            right = std::max(right, x - 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (!exact) {
        pen.clear();
        fill.clear();
        pen.shrink_to_fit();
        fill.shrink_to_fit();
        bounds = QRect();
        return;
    }
    bounds = right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom)).translated(-origin);
    pen.shrink_to_fit();
    fill.shrink_to_fit();
}

bool PictureBox::drawStamp(const Stamp &s, QPoint anchor, Colour pen, Colour fill) {
    if (!s.built || !s.exact) return false;
    QImage &img = layer();
    const bool none = s.pen.empty() && s.fill.empty(); // QPainter paints no pixel of this shape
    const QRect where = none ? QRect(anchor, QSize(1, 1)) : s.bounds.translated(anchor);
    if (!img.rect().adjusted(kInset, kInset, -kInset, -kInset).contains(where)) return false;
    if (none) {
        ++stampedDraws_;
        return true;
    }
    if (!img.isDetached()) endPainter(); // the painter must not keep drawing into a shared copy
    uchar *bits = img.bits();
    const qsizetype stride = img.bytesPerLine();
    auto put = [&](const std::vector<Stamp::Span> &spans, QRgb v) {
        for (const Stamp::Span &sp : spans) {
            uchar *line = bits + static_cast<qsizetype>(anchor.y() + sp.dy) * stride;
            QRgb *row = reinterpret_cast<QRgb *>(line) + anchor.x();
            std::fill(row + sp.x0, row + sp.x1, v);
        }
    };
    put(s.fill, opaque(fill));
    put(s.pen, opaque(pen));
    touched(where);
    ++stampedDraws_;
    return true;
}

const PictureBox::Stamp *PictureBox::lineStamp(QPoint a, QPoint b) {
    const int dx = b.x() - a.x(), dy = b.y() - a.y();
    if (std::abs(dx) > kLineReach || std::abs(dy) > kLineReach || drawWidth_ > kStampPen) return nullptr;
    const uint32_t key = static_cast<uint32_t>(dx + kLineReach) << 20 | static_cast<uint32_t>(dy + kLineReach) << 10 |
                         static_cast<uint32_t>(drawWidth_);
    Stamps &st = *stamps_;
    Stamp &s = stampEntry(st.lines, st.lineSpans, key, kLineStamps, kLineSpans);
    if (s.built) return &s;
    if (++s.asked < 2) return nullptr;
    const int pad = drawWidth_ + 4;
    QImage img = scratchImage(std::abs(dx) + 2 * pad + 1, std::abs(dy) + 2 * pad + 1, image_);
    const QPoint o(dx < 0 ? pad - dx : pad, dy < 0 ? pad - dy : pad);
    {
        QPainter p(&img);
        preparePainter(p);
        QPen pen = linePen(0);
        pen.setColor(QColor::fromRgb(kPenA));
        p.setPen(pen);
        p.drawLine(o, o + QPoint(dx, dy));
    }
    s.read(img, nullptr, o);
    st.lineSpans += s.pen.size();
    return &s;
}

const PictureBox::Stamp *PictureBox::circleStamp(double radius, bool solid) {
    if (!(radius <= kStampRadius) || drawWidth_ > kStampPen) return nullptr;
    CircleKey key{0, drawWidth_, solid};
    std::memcpy(&key.radiusBits, &radius, sizeof radius);
    Stamps &st = *stamps_;
    Stamp &s = stampEntry(st.circles, st.circleSpans, key, kCircleStamps, kCircleSpans);
    if (s.built) return &s;
    if (++s.asked < 2) return nullptr;
    const int half = static_cast<int>(std::ceil(radius)) + drawWidth_ + 4;
    QImage img = scratchImage(2 * half + 1, 2 * half + 1, image_);
    {
        QPainter p(&img);
        preparePainter(p);
        QPen pen = circlePen(0);
        pen.setColor(QColor::fromRgb(kPenA));
        p.setPen(pen);
        if (solid) p.setBrush(QColor::fromRgb(kFillA));
        else p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(half, half), radius, radius);
    }
    s.read(img, nullptr, QPoint(half, half));
    st.circleSpans += s.pen.size() + s.fill.size();
    return &s;
}

PictureBox::TextStamp *PictureBox::textStamp(const QString &text) {
    Stamps &st = *stamps_;
    const int dpmX = image_.dotsPerMeterX(), dpmY = image_.dotsPerMeterY();
    if (st.font < 0 || st.fonts[static_cast<size_t>(st.font)].dpmX != dpmX ||
        st.fonts[static_cast<size_t>(st.font)].dpmY != dpmY) {
        st.font = -1;
        for (size_t i = 0; i < st.fonts.size(); ++i)
            if (st.fonts[i].dpmX == dpmX && st.fonts[i].dpmY == dpmY && st.fonts[i].font == font_)
                st.font = static_cast<int>(i);
        if (st.font < 0) {
            if (st.fonts.size() >= kStampFonts) { // the numbers are reused: no old text key may stay
                st.fonts.clear();
                st.texts.clear();
                st.textSpans = 0;
            }
            st.fonts.push_back({font_, dpmX, dpmY});
            st.font = static_cast<int>(st.fonts.size()) - 1;
        }
    }
    TextKey key{st.font, text};
    auto it = st.texts.find(key);
    if (it != st.texts.end()) return &it->second;
    TextStamp &s = stampEntry(st.texts, st.textSpans, key, kTextStamps, kTextSpans);
    QFontMetricsF fm(font_, &image_);
    s.advance = fm.horizontalAdvance(text);
    s.lineSpacing = fm.lineSpacing();
    s.ascent = fm.ascent();
    return &s;
}

const PictureBox::Stamp *PictureBox::builtTextStamp(TextStamp &s, const QString &text) {
    if (s.built) return &s;
    if (++s.asked < 2) return nullptr;
    if (!(s.advance <= kStampAdvance) || !(s.lineSpacing <= kStampLineSpacing)) {
        s.built = true; // too large to keep: QPainter draws it
        s.exact = false;
        return &s;
    }
    // Room for the glyphs' ink wherever the font puts it, and a margin that must stay empty.
    QFontMetricsF fm(font_, &image_);
    const QRectF ink = fm.boundingRect(text).united(QRectF(0, -s.ascent, s.advance, s.lineSpacing));
    const int pad = static_cast<int>(std::ceil(s.lineSpacing / 2)) + 4;
    const int left = static_cast<int>(std::ceil(-ink.left())) + pad;
    const int top = static_cast<int>(std::ceil(-ink.top())) + pad;
    const int w = left + static_cast<int>(std::ceil(ink.right())) + pad;
    const int h = top + static_cast<int>(std::ceil(ink.bottom())) + pad;
    if (w > 2 * kStampAdvance || h > 2 * kStampLineSpacing) {
        s.built = true;
        s.exact = false;
        return &s;
    }
    // The anchor is the text's top-left corner; the baseline lies ascent below it.
    const QPoint o(left, static_cast<int>(top - s.ascent));
    QImage first = scratchImage(w, h, image_), second = scratchImage(w, h, image_);
    for (QImage *img : {&first, &second}) {
        QPainter p(img);
        preparePainter(p);
        p.setFont(font_);
        p.setPen(QColor::fromRgb(img == &first ? kPenA : kPenB));
        p.drawText(QPointF(o.x(), o.y() + s.ascent), text);
    }
    s.read(first, &second, o);
    stamps_->textSpans += s.pen.size();
    return &s;
}

void PictureBox::stampCounts(size_t &lines, size_t &circles, size_t &texts) const {
    lines = stamps_->lines.size();
    circles = stamps_->circles.size();
    texts = stamps_->texts.size();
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
