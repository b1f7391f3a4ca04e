// A drawing surface in a user coordinate system with a persistent image and a clearable overlay.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

namespace quillmap {

// Colour values as the program stores them: red in the low byte, then green, then blue.
using Colour = uint32_t;
constexpr Colour RGB(int r, int g, int b) {
    return static_cast<Colour>(r & 0xFF) | (static_cast<Colour>(g & 0xFF) << 8) |
           (static_cast<Colour>(b & 0xFF) << 16);
}
constexpr int RedOf(Colour c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(Colour c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(Colour c) { return static_cast<int>((c >> 16) & 0xFF); }
QColor ToQColor(Colour c);
Colour FromQColor(const QColor &c);

// How closed shapes (Box, Circle) are filled: Solid with the fill colour, or not at all.
enum class FillStyle { Solid = 0, Transparent = 1 };

// Mouse button codes: 1 left, 2 right, 4 middle (MouseMove reports the held ones as a sum).
// Shift state: 1 Shift, 2 Ctrl, 4 Alt. Key codes are the Windows virtual-key codes
// (37 left, 38 up, 39 right, 40 down, 48..57 digits, 65..90 letters, 96..105 keypad digits).
//
// Coordinates: SetScale gives the user values of the left, top, right and bottom edges; a
// bottom value smaller than the top value makes y grow upward. A set scale stays when the
// widget is resized (its units stretch); until one is set the units are pixels. A user point
// lies in the pixel that contains it; a filled box covers the pixels whose centres lie inside
// it (edges rounded to the nearest pixel boundary), so boxes sharing an edge tile without gaps
// or overlap. Nothing is antialiased: lines, boxes, circles and text pixels carry exactly
// their colour. Mouse positions are the user point at the centre of the pixel under the pointer.
//
// Layers: with Persistent() on (the default) drawing goes into the persistent image, which
// Image() returns; with it off drawing goes onto the overlay, which is shown over the image
// and can be cleared on its own. Clear() empties the layer drawing goes to: the whole
// picture (overlay included) when persistent, the overlay alone otherwise.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);
    ~PictureBox() override;

    // --- scale ---
    // Ignored when left equals right or top equals bottom.
    void SetScale(double left, double top, double right, double bottom);
    double ScaleLeft() const { return left_; }
    double ScaleTop() const { return top_; }
    // Right minus left and bottom minus top; ScaleHeight is negative when y grows upward.
    double ScaleWidth() const;
    double ScaleHeight() const;
    int WidthPixels() const { return width(); }
    int HeightPixels() const { return height(); }
    // The pixel that contains a user point, and the user point at a pixel's centre.
    QPoint ToPixel(double x, double y) const;
    QPointF ToUser(QPoint pixel) const;

    // --- current point ---
    double CurrentX() const { return curX_; }
    double CurrentY() const { return curY_; }
    void SetCurrentPoint(double x, double y) {
        curX_ = x;
        curY_ = y;
    }

    // --- colours, pen, fill ---
    Colour ForeColour() const { return fore_; }
    void SetForeColour(Colour c) { fore_ = c; }
    Colour BackColour() const { return back_; }
    // Also clears the picture (image and overlay) to the new colour.
    void SetBackColour(Colour c);
    Colour FillColour() const { return fill_; }
    void SetFillColour(Colour c) { fill_ = c; }
    quillmap::FillStyle FillStyle() const { return fillStyle_; }
    void SetFillStyle(quillmap::FillStyle s) { fillStyle_ = s; }
    // Pen width in pixels, at least 1.
    int DrawWidth() const { return drawWidth_; }
    void SetDrawWidth(int pixels);

    // --- font ---
    QString FontName() const { return fontName_; }
    void SetFontName(const QString &name);
    double FontSize() const { return fontSize_; }
    // Points; sizes of 0 or less are ignored.
    void SetFontSize(double points);
    bool FontBold() const { return fontBold_; }
    void SetFontBold(bool bold);
    // Extent of a text in the current font, in user units (always 0 or more).
    double TextWidth(const QString &text) const;
    double TextHeight(const QString &text) const;

    // --- layers ---
    bool Persistent() const { return persistent_; }
    void SetPersistent(bool on);
    // Empties the layer drawing goes to (see above) and moves the current point to (0, 0).
    void Clear();
    // Empties the overlay, whatever the layer drawing goes to.
    void ClearOverlay();

    // --- drawing, into the current layer ---
    // Each leaves the current point at its end point (Box, FilledBox: the second corner;
    // Circle: the centre; Text: the text's right end at the same y).
    void Line(double x1, double y1, double x2, double y2) { Line(x1, y1, x2, y2, fore_); }
    void Line(double x1, double y1, double x2, double y2, Colour c);
    // From the current point.
    void LineTo(double x, double y) { LineTo(x, y, fore_); }
    void LineTo(double x, double y, Colour c);
    // Outline in the given colour; the inside filled with the fill colour when the fill style
    // is Solid.
    void Box(double x1, double y1, double x2, double y2) { Box(x1, y1, x2, y2, fore_); }
    void Box(double x1, double y1, double x2, double y2, Colour c);
    // Filled and outlined in the given colour. A box with no extent draws nothing; one
    // narrower (or lower) than a pixel still covers the pixel at its centre.
    void FilledBox(double x1, double y1, double x2, double y2) { FilledBox(x1, y1, x2, y2, fore_); }
    void FilledBox(double x1, double y1, double x2, double y2, Colour c);
    // Radius in x units; outlined in the given colour, filled as Box.
    void Circle(double x, double y, double radius) { Circle(x, y, radius, fore_); }
    void Circle(double x, double y, double radius, Colour c);
    // Plain text in the fore colour and the current font, its top-left corner at the current point.
    void Text(const QString &text);

    // --- images ---
    // A copy of the persistent image (for the clipboard).
    QImage Image() const;
    // What the screen shows: the image with the overlay over it.
    QImage ScreenImage() const;
    // Colour of a pixel of the persistent image; 0 outside it.
    Colour PixelColour(QPoint pixel) const;

    // --- tool tip, plain text (never read as rich text) ---
    QString ToolTipText() const { return toolTip_; }
    void SetToolTipText(const QString &text);

    // The key code for a Qt key, or 0 when there is none.
    static int KeyCode(int qtKey, Qt::KeyboardModifiers modifiers);

signals:
    void MouseDown(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);
    void MouseMove(int buttons, int shift, float x, float y);
    // A left-button double-click comes as MouseDown, MouseUp, Click, DblClick, MouseUp.
    void Click();
    void DblClick();
    void KeyDown(int keyCode, int shift);
    void KeyUp(int keyCode, int shift);
    // The character typed, for characters 1 to 255.
    void KeyPress(int keyAscii);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    friend struct PictureBoxTestAccess; // the tests compare the stamps with QPainter's own drawing

    // Stamps of the pixels QPainter paints for lines, circles and texts (see PictureBox.cpp).
    struct Stamp;
    struct Stamps;
    bool drawStamp(const Stamp &s, QPoint anchor, Colour pen, Colour fill);
    const Stamp *lineStamp(QPoint a, QPoint b);
    const Stamp *circleStamp(double radius, bool solid);
    struct TextStamp;
    TextStamp *textStamp(const QString &text);
    const Stamp *builtTextStamp(TextStamp &entry, const QString &text);
    void preparePainter(QPainter &p) const;
    QPen linePen(Colour c) const;
    QPen circlePen(Colour c) const;
    void stampCounts(size_t &lines, size_t &circles, size_t &texts) const;
    // Bounds of the stamp caches: entries, and spans (row runs) held; a full cache is emptied.
    static constexpr size_t kLineStamps = 16384, kLineSpans = 1 << 19;
    static constexpr size_t kCircleStamps = 8192, kCircleSpans = 1 << 19;
    static constexpr size_t kTextStamps = 32768, kTextSpans = 1 << 21;
    static constexpr size_t kStampFonts = 32;

    double pxX(double x) const; // user x to a pixel coordinate (not rounded)
    double pxY(double y) const;
    QImage &layer() { return persistent_ ? image_ : overlay_; }
    void syncSize() const;
    QPainter &painter();
    void endPainter() const;
    void fillPixels(QImage &img, QRect r, Colour c);
    QRect boxPixels(double x1, double y1, double x2, double y2, bool atLeastOne) const;
    void touched(const QRect &pixels);
    void flushUpdates();
    void rebuildFont();
    int shiftState(Qt::KeyboardModifiers m) const;

    double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    bool userScale_ = false;
    double curX_ = 0, curY_ = 0;
    Colour fore_ = RGB(0, 0, 0), back_ = RGB(255, 255, 255), fill_ = RGB(0, 0, 0);
    quillmap::FillStyle fillStyle_ = quillmap::FillStyle::Transparent;
    int drawWidth_ = 1;
    QString fontName_;
    double fontSize_ = 8;
    bool fontBold_ = false;
    QFont font_;
    bool persistent_ = true;
    QString toolTip_;

    // Mutable: a const read (Image, TextWidth) first brings them to the widget's size and
    // ends an open painter.
    mutable QImage image_;   // persistent image
    mutable QImage overlay_; // transparent where nothing is drawn
    mutable QPainter painter_;
    mutable QImage *painterOn_ = nullptr;

    QRect overlayUsed_;               // pixels the overlay may hold
    QRect dirtyImage_;                // persistent pixels to repaint
    std::vector<QRect> dirtyOverlay_; // overlay pixels to repaint
    bool dirtyAll_ = false;
    bool flushQueued_ = false;
    bool doubleClickRelease_ = false;

    bool stampsOn_ = true;           // off: every shape goes through QPainter (tests only)
    size_t stampedDraws_ = 0;        // shapes drawn from a stamp
    std::unique_ptr<Stamps> stamps_; // the stamp caches
};

} // namespace quillmap
