// The picture box: scale, exact painting, layers, text measures, tool tip and input signals.
#include "platform/MousePointer.h"
#include "platform/PictureBox.h"
#include "platform/RuntimeControls.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace quillmap;

namespace {

constexpr Colour white = RGB(255, 255, 255);
constexpr Colour black = RGB(0, 0, 0);

// Every pixel of the persistent image, as colour values.
std::vector<Colour> pixels(const QImage &img) {
    // Row after row from the top, so pixel (x, y) stands at y * width + x. Alpha is dropped.
    std::vector<Colour> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // QRgb holds red in its high colour byte while Colour holds it in the low one, so the
            // channels are taken apart and put together again; a plain copy would swap red and
            // blue.
            QRgb v = img.pixel(x, y);
            out.push_back(RGB(qRed(v), qGreen(v), qBlue(v)));
        }
    return out;
}

// The same conversion for one pixel, which must lie inside the image.
Colour at(const QImage &img, int x, int y) {
    QRgb v = img.pixel(x, y);
    return RGB(qRed(v), qGreen(v), qBlue(v));
}

} // namespace

TEST(Colour, RgbPutsRedInTheLowByte) {
    // For 1, 2, 3 the sum is 1 + 512 + 196608 = 197121. Three different channel values are used so
    // that a swapped pair would show.
    EXPECT_EQ(RGB(1, 2, 3), 1u + 256u * 2u + 65536u * 3u);
    EXPECT_EQ(RGB(180, 225, 245), 180u + 256u * 225u + 65536u * 245u);
    QColor q = ToQColor(RGB(255, 128, 64));
    EXPECT_EQ(q.red(), 255);
    EXPECT_EQ(q.green(), 128);
    EXPECT_EQ(q.blue(), 64);
    EXPECT_EQ(FromQColor(q), RGB(255, 128, 64));
}

TEST(PictureBox, ScaleMapsUserPointsToPixels) {
    struct Case {
        const char *name;
        double left, top, right, bottom;
        double x, y;
        QPoint pixel;
    };
    // 100 x 50 pixels.
    const Case cases[] = {
        {"y down, origin", 0, 0, 10, 5, 0, 0, {0, 0}},
        {"y down, inside a cell", 0, 0, 10, 5, 3.5, 2.5, {35, 25}},
        {"y down, negative left", -2, 0, 8, 5, 0, 1, {20, 10}},
        {"y up, top edge", 0, 1, 10, 0, 0, 1, {0, 0}},
        {"y up, middle", 0, 1, 10, 0, 5, 0.5, {50, 25}},
        {"y up, near the bottom", 0, 1, 10, 0, 9.99, 0.01, {99, 49}},
    };
    PictureBox box;
    box.resize(100, 50);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        box.SetScale(c.left, c.top, c.right, c.bottom);
        // The pixel is the cell the point falls in, not the nearest one. In the last case x is
        // 9.99 * 10 = 99.9, giving 99, and y is (1 - 0.01) * 50 = 49.5, giving 49. With left at
        // -2, x = 0 lies two of ten units in, at pixel 20.
        EXPECT_EQ(box.ToPixel(c.x, c.y), c.pixel);
        // A pixel's centre maps back into the same pixel.
        QPointF u = box.ToUser(c.pixel);
        EXPECT_EQ(box.ToPixel(u.x(), u.y()), c.pixel);
    }
    box.SetScale(0, 1, 10, 0);
    EXPECT_DOUBLE_EQ(box.ScaleLeft(), 0);
    EXPECT_DOUBLE_EQ(box.ScaleWidth(), 10);
    // Height is bottom minus top with its sign, 0 - 1 here; the minus is what marks a scale with y
    // upwards.
    EXPECT_DOUBLE_EQ(box.ScaleHeight(), -1);
    // A scale with no extent is refused.
    box.SetScale(3, 3, 3, 4);
    // Left is still 0 and not 3: the refused call changes nothing, though its vertical extent
    // alone would have been valid.
    EXPECT_DOUBLE_EQ(box.ScaleLeft(), 0);
    EXPECT_EQ(box.WidthPixels(), 100);
}

TEST(PictureBox, FilledBoxesTileWithoutGapsOrBlending) {
    // 7 cells over 23 pixels: cell edges fall between pixels; every pixel must carry exactly
    // the colour of the cell that holds its centre.
    PictureBox box;
    box.resize(23, 5);
    box.SetScale(0, 0, 7, 1);
    // Neighbouring cells share an edge, so a pixel claimed by both would end with the later colour
    // and one claimed by neither would stay white.
    for (int c = 0; c < 7; ++c) box.FilledBox(c, 0, c + 1, 1, RGB(c * 30, 0, 0));
    QImage img = box.Image();
    for (int x = 0; x < 23; ++x) {
        // The edge between cells 0 and 1 lies at pixel 3.29. The centre of pixel 2 gives 2.5 * 7 /
        // 23 = 0.76, cell 0; that of pixel 3 gives 3.5 * 7 / 23 = 1.07, cell 1.
        int cell = static_cast<int>((x + 0.5) * 7 / 23);
        for (int y = 0; y < 5; ++y) EXPECT_EQ(at(img, x, y), RGB(cell * 30, 0, 0)) << "pixel " << x;
    }
}

TEST(PictureBox, BoxExtentsAtPixelLevel) {
    struct Case {
        const char *name;
        double x1, y1, x2, y2;
        int expectedPixels;
    };
    // 10 x 10 pixels over 10 x 10 units: one unit per pixel.
    const Case cases[] = {
        {"one cell", 2, 2, 3, 3, 1},
        {"corners given in reverse", 5, 5, 3, 3, 4},
        {"no width draws nothing", 4, 1, 4, 6, 0},
        {"thinner than a pixel still covers one", 4.1, 1, 4.3, 6, 5},
        {"clipped at the edge", 8, 8, 12, 12, 4},
        {"wholly outside", 20, 20, 30, 30, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new box for each case, so the count holds the pixels of this case alone.
        PictureBox box;
        box.resize(10, 10);
        box.SetScale(0, 0, 10, 10);
        box.FilledBox(c.x1, c.y1, c.x2, c.y2, black);
        auto px = pixels(box.Image());
        int n = 0;
        for (Colour v : px) {
            // An edge blended into the ground would give a third colour, which the count below
            // would miss.
            EXPECT_TRUE(v == black || v == white);
            n += v == black;
        }
        // From 4.1 to 4.3 no pixel centre is covered, yet one column of five rows is painted: only
        // a width of exactly zero draws nothing. The box from 8 to 12 keeps the 2 by 2 pixels
        // inside the picture.
        EXPECT_EQ(n, c.expectedPixels);
    }
}

TEST(PictureBox, BoxOutlineAndSolidFill) {
    PictureBox box;
    box.resize(10, 10);
    box.SetScale(0, 0, 10, 10);
    // The right and bottom edges are exclusive: from (2, 2) to (7, 6) the outline runs over
    // columns 2 to 6 and rows 2 to 5.
    box.Box(2, 2, 7, 6, RGB(0, 128, 128));
    QImage img = box.Image();
    EXPECT_EQ(at(img, 2, 2), RGB(0, 128, 128));
    EXPECT_EQ(at(img, 6, 5), RGB(0, 128, 128)); // last pixel inside the box
    EXPECT_EQ(at(img, 4, 2), RGB(0, 128, 128));
    EXPECT_EQ(at(img, 4, 4), white); // inside stays
    EXPECT_EQ(at(img, 7, 6), white); // outside the box
    // A box leaves the current point at its second corner, which is where a following LineTo would
    // start.
    EXPECT_DOUBLE_EQ(box.CurrentX(), 7);
    EXPECT_DOUBLE_EQ(box.CurrentY(), 6);

    box.SetFillStyle(FillStyle::Solid);
    box.SetFillColour(RGB(10, 20, 30));
    // The inside now takes the fill colour while the outline takes the colour passed to Box, so
    // the two must not be mixed up.
    box.Box(2, 2, 7, 6, black);
    img = box.Image();
    EXPECT_EQ(at(img, 4, 4), RGB(10, 20, 30));
    EXPECT_EQ(at(img, 2, 4), black);
}

TEST(PictureBox, LinesChainFromTheCurrentPointWithoutAntialiasing) {
    PictureBox box;
    box.resize(40, 40);
    box.SetScale(0, 0, 40, 40);
    // LineTo starts at the current point and leaves it at its end, so the three calls form one
    // path: (2, 2), (30, 2), (30, 30), (5, 20).
    box.SetCurrentPoint(2, 2);
    box.LineTo(30, 2, RGB(255, 0, 0));
    box.LineTo(30, 30, RGB(0, 0, 255));
    box.LineTo(5, 20); // fore colour
    EXPECT_DOUBLE_EQ(box.CurrentX(), 5);
    EXPECT_DOUBLE_EQ(box.CurrentY(), 20);
    QImage img = box.Image();
    // Stops before x = 30, the corner that the red and the blue line share; the blue one is drawn
    // later.
    for (int x = 3; x < 30; ++x) EXPECT_EQ(at(img, x, 2), RGB(255, 0, 0)) << x;
    for (int y = 3; y < 30; ++y) EXPECT_EQ(at(img, 30, y), RGB(0, 0, 255)) << y;
    // The last pixel of a line is painted too, not just those before it.
    EXPECT_EQ(at(img, 5, 20), black);
    auto all = pixels(img);
    std::set<Colour> seen(all.begin(), all.end());
    // White and the three pen colours; an antialiased edge would add a fifth.
    EXPECT_EQ(seen, (std::set<Colour>{white, black, RGB(255, 0, 0), RGB(0, 0, 255)}));
}

TEST(PictureBox, WidePensAndFarLines) {
    PictureBox box;
    box.resize(20, 20);
    box.SetScale(0, 0, 20, 20);
    // A pen of width 3 is centred on the line: at y = 10 it covers rows 9 to 11.
    box.SetDrawWidth(3);
    // One unit is one pixel here, so the ends lie far outside the range of a 32-bit int;
    // converting them without clipping first would lose the line.
    box.Line(-1e12, 10, 1e12, 10, black); // far ends are clipped, not overflowed
    QImage img = box.Image();
    EXPECT_EQ(at(img, 10, 9), black);
    EXPECT_EQ(at(img, 10, 10), black);
    EXPECT_EQ(at(img, 10, 11), black);
    EXPECT_EQ(at(img, 10, 13), white);
    box.SetDrawWidth(0);
    // A width below 1 is raised to 1, so a line never vanishes because of its pen.
    EXPECT_EQ(box.DrawWidth(), 1);
}

TEST(PictureBox, CirclesOutlineAndFill) {
    PictureBox box;
    box.resize(40, 40);
    box.SetScale(0, 0, 40, 40);
    box.Circle(20, 20, 10, RGB(255, 0, 0));
    QImage img = box.Image();
    EXPECT_EQ(at(img, 20, 20), white);
    // The point at the right end, 20 + 10. The centre stays white since a new box has a
    // transparent fill.
    EXPECT_EQ(at(img, 30, 20), RGB(255, 0, 0));
    box.SetFillStyle(FillStyle::Solid);
    box.SetFillColour(RGB(0, 255, 0));
    box.Circle(20, 20, 10, RGB(255, 0, 0));
    img = box.Image();
    EXPECT_EQ(at(img, 20, 20), RGB(0, 255, 0));
    EXPECT_EQ(at(img, 30, 20), RGB(255, 0, 0));
    auto all = pixels(img);
    std::set<Colour> seen(all.begin(), all.end());
    // Ground, outline and fill and nothing between them: circles are not antialiased either.
    EXPECT_EQ(seen, (std::set<Colour>{white, RGB(255, 0, 0), RGB(0, 255, 0)}));
    // The radius is in x units: a circle stays round on a stretched scale.
    PictureBox wide;
    wide.resize(40, 40);
    // Ten pixels per x unit but 40 per y unit. Radius 1 is ten pixels both ways, so the outline
    // passes (30, 20) and (20, 10); measured in y units, the top would lie outside the picture.
    wide.SetScale(0, 0, 4, 1);
    wide.Circle(2, 0.5, 1, black);
    img = wide.Image();
    EXPECT_EQ(at(img, 30, 20), black);
    EXPECT_EQ(at(img, 20, 10), black);
}

TEST(PictureBox, OverlayIsShownButNeverPersistent) {
    PictureBox box;
    box.resize(20, 20);
    box.SetScale(0, 0, 20, 20);
    box.FilledBox(0, 0, 10, 20, RGB(100, 100, 100));
    // From here on shapes go to the overlay. ScreenImage shows it laid over the persistent image,
    // while Image and PixelColour go on reading the image below.
    box.SetPersistent(false);
    box.Box(5, 5, 15, 15, RGB(0, 128, 128));
    EXPECT_EQ(at(box.ScreenImage(), 5, 10), RGB(0, 128, 128));
    EXPECT_EQ(at(box.Image(), 5, 10), RGB(100, 100, 100));
    EXPECT_EQ(box.PixelColour({5, 10}), RGB(100, 100, 100));

    // Clear with the persistent image off empties the overlay alone.
    box.Clear();
    // The grey box under the overlay comes back at x = 5, and the bare ground at x = 14, since the
    // grey ends at x = 10.
    EXPECT_EQ(at(box.ScreenImage(), 5, 10), RGB(100, 100, 100));
    EXPECT_EQ(at(box.ScreenImage(), 14, 10), white);

    box.Box(5, 5, 15, 15, RGB(0, 128, 128));
    box.ClearOverlay();
    // With an empty overlay the two images must be equal in every pixel, not just at the points
    // probed above.
    EXPECT_EQ(box.ScreenImage(), box.Image());

    // Clear with the persistent image on empties both.
    box.Box(5, 5, 15, 15, RGB(0, 128, 128));
    box.SetPersistent(true);
    box.Clear();
    for (Colour v : pixels(box.ScreenImage())) EXPECT_EQ(v, white);
    // Clear also takes the current point back to the origin; the box drawn before had left it at
    // 15.
    EXPECT_DOUBLE_EQ(box.CurrentX(), 0);
}

TEST(PictureBox, BackColourClearsToTheNewColour) {
    PictureBox box;
    box.resize(5, 5);
    box.FilledBox(0, 0, 5, 5, black);
    // Setting the ground colour wipes what was drawn, so callers must set it before they draw, not
    // after.
    box.SetBackColour(RGB(1, 2, 3));
    for (Colour v : pixels(box.ScreenImage())) EXPECT_EQ(v, RGB(1, 2, 3));
    EXPECT_EQ(box.BackColour(), RGB(1, 2, 3));
}

TEST(PictureBox, ImageFollowsTheWidgetSize) {
    PictureBox box;
    box.resize(30, 10);
    box.FilledBox(0, 0, 30, 10, black);
    box.resize(40, 12); // while hidden: no resize event has come yet
    QImage img = box.Image();
    // Image has to bring the layers to the widget's size itself; waiting for the resize event
    // would return the old 30 by 10.
    EXPECT_EQ(img.size(), QSize(40, 12));
    // The old content stays at the top left, here its last pixel, and the added area takes the
    // ground colour.
    EXPECT_EQ(at(img, 29, 9), black);
    EXPECT_EQ(at(img, 35, 11), white);
}

TEST(PictureBox, TextMeasuresInUserUnits) {
    PictureBox box;
    box.resize(200, 100);
    box.SetFontName("Courier New");
    box.SetFontSize(8);
    box.SetScale(0, 0, 200, 100); // one unit per pixel
    // Taken at one unit per pixel, so these are pixel sizes and the base for the comparisons
    // below.
    double wPx = box.TextWidth("abc"), hPx = box.TextHeight("abc");
    EXPECT_GT(wPx, 0);
    EXPECT_GT(hPx, 0);
    box.SetScale(0, 0, 20, 10); // ten pixels per unit
    // The font's size doesn't follow the scale: the same text takes the same pixels, which are a
    // tenth as many units at ten pixels per unit.
    EXPECT_NEAR(box.TextWidth("abc"), wPx / 10, 1e-9);
    EXPECT_NEAR(box.TextHeight("abc"), hPx / 10, 1e-9);
    box.SetScale(0, 10, 20, 0); // y up: heights stay positive
    EXPECT_NEAR(box.TextHeight("abc"), hPx / 10, 1e-9);
    EXPECT_NEAR(box.TextWidth("abcabc"), 2 * box.TextWidth("abc"), 1e-9); // fixed pitch
    box.SetFontSize(16);
    // From size 8 to 16 the width should about double; 1.5 leaves room for the rounding of glyph
    // widths to whole pixels.
    EXPECT_GT(box.TextWidth("abc"), 1.5 * wPx / 10);
    box.SetFontSize(-3); // refused
    // A refused size leaves the last valid one in place rather than a default.
    EXPECT_DOUBLE_EQ(box.FontSize(), 16);
    box.SetFontBold(true);
    EXPECT_TRUE(box.FontBold());
    EXPECT_EQ(box.FontName(), "Courier New");
}

TEST(PictureBox, TextDrawsAtTheCurrentPointAndAdvances) {
    PictureBox box;
    box.resize(200, 40);
    box.SetScale(0, 0, 20, 4);
    box.SetForeColour(RGB(255, 0, 0));
    box.SetCurrentPoint(2, 1);
    box.Text("XXXX");
    // x moves on by the width that TextWidth reports, so a second Text call would continue the
    // line; y stays at the top of the text.
    EXPECT_NEAR(box.CurrentX(), 2 + box.TextWidth("XXXX"), 1e-9);
    EXPECT_DOUBLE_EQ(box.CurrentY(), 1);
    QImage img = box.Image();
    // Ink only right of and below the current point, in exactly the fore colour.
    QPoint tl = box.ToPixel(2, 1);
    // Without this flag the checks in the loop would pass on an empty picture, where none of them
    // runs.
    bool ink = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (at(img, x, y) != white) {
                ink = true;
                EXPECT_GE(x, tl.x());
                EXPECT_GE(y, tl.y());
                EXPECT_EQ(at(img, x, y), RGB(255, 0, 0)); // no blended edge pixels
            }
    EXPECT_TRUE(ink);
}

TEST(PictureBox, ToolTipIsPlainText) {
    PictureBox box;
    box.SetToolTipText("<b>bold</b> & R3(R3)");
    // The caller gets back the text as it was set. The widget holds an escaped form, because Qt
    // would otherwise take text that looks like markup for rich text and show "bold" without its
    // tags.
    EXPECT_EQ(box.ToolTipText(), "<b>bold</b> & R3(R3)");
    EXPECT_TRUE(box.toolTip().contains("&lt;b&gt;bold&lt;/b&gt; &amp; R3(R3)"));
    EXPECT_FALSE(box.toolTip().contains("<b>"));
    box.SetToolTipText("");
    // Empty text must leave the widget's tip fully empty, with no wrapping markup, since Qt shows
    // no tip just for an empty string.
    EXPECT_TRUE(box.toolTip().isEmpty());
}

TEST(PictureBox, MouseSignalsCarryUserUnits) {
    PictureBox box;
    box.resize(100, 50);
    box.SetScale(0, 1, 10, 0); // y up
    QSignalSpy down(&box, &PictureBox::MouseDown), up(&box, &PictureBox::MouseUp);
    QTest::mousePress(&box, Qt::RightButton, Qt::ShiftModifier, QPoint(35, 10));
    ASSERT_EQ(down.count(), 1);
    // The arguments are button, modifiers, x and y. The right button is 2 and Shift is 1; further
    // down Control is 2 and Alt is 4.
    EXPECT_EQ(down[0][0].toInt(), 2);
    EXPECT_EQ(down[0][1].toInt(), 1);
    // Positions are taken at the pixel's centre: 35.5 / 10 = 3.55. With y upwards from a top of 1,
    // row 10 gives 1 - 10.5 / 50 = 0.79.
    EXPECT_FLOAT_EQ(down[0][2].toFloat(), 3.55f);
    EXPECT_FLOAT_EQ(down[0][3].toFloat(), 1 - 10.5f / 50);
    QTest::mouseRelease(&box, Qt::RightButton, Qt::ControlModifier, QPoint(35, 10));
    ASSERT_EQ(up.count(), 1);
    EXPECT_EQ(up[0][0].toInt(), 2);
    EXPECT_EQ(up[0][1].toInt(), 2);

    QSignalSpy move(&box, &PictureBox::MouseMove);
    // Built by hand because QTest::mouseMove takes neither held buttons nor modifiers. A move has
    // no button of its own, so the signal must report the held ones.
    QMouseEvent ev(QEvent::MouseMove, QPointF(70, 40), QPointF(70, 40), Qt::NoButton, Qt::LeftButton,
                   Qt::AltModifier);
    QCoreApplication::sendEvent(&box, &ev);
    ASSERT_EQ(move.count(), 1);
    EXPECT_EQ(move[0][0].toInt(), 1); // buttons held
    EXPECT_EQ(move[0][1].toInt(), 4);
    EXPECT_FLOAT_EQ(move[0][2].toFloat(), 7.05f);
}

TEST(PictureBox, DoubleClickOrder) {
    PictureBox box;
    box.resize(50, 50);
    std::vector<std::string> order;
    QObject::connect(&box, &PictureBox::MouseDown, [&](int, int, float, float) { order.push_back("down"); });
    QObject::connect(&box, &PictureBox::MouseUp, [&](int, int, float, float) { order.push_back("up"); });
    QObject::connect(&box, &PictureBox::Click, [&] { order.push_back("click"); });
    QObject::connect(&box, &PictureBox::DblClick, [&] { order.push_back("dblclick"); });
    // What a widget receives for a double-click: press, release, double-click, release.
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseDClick(&box, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(10, 10));
    // The second press gives "dblclick" in place of a "down", and its release gives an "up"
    // without another "click". Code that pairs each up with a down must allow for this.
    EXPECT_EQ(order, (std::vector<std::string>{"down", "up", "click", "dblclick", "up"}));
    // The next single click is a click again; a right click is not.
    order.clear();
    // Shows that the suppressed click was for that one release and doesn't carry over to the next.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(&box, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(order, (std::vector<std::string>{"down", "up", "click", "down", "up"}));
}

TEST(PictureBox, KeyCodes) {
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers mods;
        int code;
    };
    // The same Qt key can give two codes: 8 is 56, but 104 on the keypad. Shift+8 reaches the
    // widget as an asterisk and must still give 56, the code of the key pressed, while the
    // keypad's asterisk is 106. A key without a code gives 0.
    const Case cases[] = {
        {"left", Qt::Key_Left, {}, 37},       {"up", Qt::Key_Up, {}, 38},
        {"right", Qt::Key_Right, {}, 39},     {"down", Qt::Key_Down, {}, 40},
        {"digit 8", Qt::Key_8, {}, 56},       {"keypad 8", Qt::Key_8, Qt::KeypadModifier, 104},
        {"shifted 8", Qt::Key_Asterisk, Qt::ShiftModifier, 56},
        {"keypad *", Qt::Key_Asterisk, Qt::KeypadModifier, 106},
        {"letter q", Qt::Key_Q, {}, 81},      {"enter", Qt::Key_Return, {}, 13},
        {"escape", Qt::Key_Escape, {}, 27},   {"F5", Qt::Key_F5, {}, 116},
        {"delete", Qt::Key_Delete, {}, 46},   {"comma", Qt::Key_Comma, {}, 188},
        {"unknown", Qt::Key_MediaPlay, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PictureBox::KeyCode(c.key, c.mods), c.code);
    }
}

TEST(PictureBox, KeySignals) {
    PictureBox box;
    QSignalSpy down(&box, &PictureBox::KeyDown), up(&box, &PictureBox::KeyUp), press(&box, &PictureBox::KeyPress);
    QTest::keyClick(&box, Qt::Key_Down);
    QTest::keyClick(&box, Qt::Key_2, Qt::ShiftModifier); // the Shift key itself comes first
    // One for the arrow, then Shift itself with code 16, then the digit with code 50 and Shift
    // reported in its second argument.
    ASSERT_EQ(down.count(), 3);
    EXPECT_EQ(down[0][0].toInt(), 40);
    EXPECT_EQ(down[0][1].toInt(), 0);
    EXPECT_EQ(down[1][0].toInt(), 16);
    EXPECT_EQ(down[2][0].toInt(), 50);
    EXPECT_EQ(down[2][1].toInt(), 1);
    ASSERT_EQ(up.count(), 3);
    EXPECT_EQ(up[0][0].toInt(), 40);
    QTest::keyClick(&box, 'a');
    // The earlier keys may have raised KeyPress as well, so just the last signal is looked at.
    ASSERT_GE(press.count(), 1);
    EXPECT_EQ(press.last()[0].toInt(), 'a');
}

TEST(PictureBox, OnlyTheChangedPartsAreRepainted) {
    QWidget window;
    window.resize(200, 120);
    // The box sits in a shown window because a hidden widget receives no paint events. The window
    // owns it and deletes it.
    auto *box = new PictureBox(&window);
    box->setGeometry(0, 0, 200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    box->SetScale(0, 0, 20, 10);
    box->FilledBox(0, 0, 20, 10, RGB(200, 200, 200));
    box->SetPersistent(false);
    // At ten pixels per unit this mark covers pixels 10 to 19 both ways.
    box->Box(1, 1, 2, 2, black);
    // Lets the painting of the first content finish before the recorder is installed; otherwise a
    // full repaint could be counted as part of the cursor move.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    struct Recorder : QObject {
        QRegion painted;
        // Adds up the regions of the paint events, as one move may come in several. Returning
        // false lets the box still handle the event.
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::Paint) painted |= static_cast<QPaintEvent *>(e)->region();
            return false;
        }
    } rec;
    box->installEventFilter(&rec);
    // A cursor move: clear the overlay and draw the box one cell further.
    box->ClearOverlay();
    box->Box(5, 6, 6, 7, black);
    // Painting waits for the event loop, so it turns up to five times and stops as soon as
    // something has been recorded.
    for (int i = 0; i < 5 && rec.painted.isEmpty(); ++i) QTest::qWait(10);
    EXPECT_FALSE(rec.painted.isEmpty());
    // Both places must be repainted: the old one to erase the mark, the new one at (50, 60) to
    // show it.
    EXPECT_TRUE(rec.painted.contains(QRect(10, 10, 10, 10)));
    EXPECT_TRUE(rec.painted.contains(QRect(50, 60, 10, 10)));
    EXPECT_FALSE(rec.painted.intersects(QRect(100, 0, 100, 100)));
    // This square lies between the two marks. One rectangle around both would cover it, so the box
    // has to mark the two places separately.
    EXPECT_FALSE(rec.painted.intersects(QRect(30, 30, 10, 10)));
}

TEST(RuntimeControls, AddByNameAndFindAgain) {
    QWidget form;
    PictureBox *a = RuntimeControls::AddPictureBox(&form, "TargetPictureBox");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->objectName(), "TargetPictureBox");
    EXPECT_EQ(a->parentWidget(), &form);
    // A new picture box starts hidden, and the caller decides when to show it.
    EXPECT_TRUE(a->isHidden());
    // The name is the key within the form: asking again returns the existing control, so repeated
    // set-up code makes no duplicates. Timers follow the same rule.
    EXPECT_EQ(RuntimeControls::AddPictureBox(&form, "TargetPictureBox"), a);
    EXPECT_NE(RuntimeControls::AddPictureBox(&form, "Other"), a);
    QTimer *t = RuntimeControls::AddTimer(&form, "PM2DMap_ticker");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->objectName(), "PM2DMap_ticker");
    // The timer is handed over stopped; the caller starts it.
    EXPECT_FALSE(t->isActive());
    EXPECT_EQ(RuntimeControls::AddTimer(&form, "PM2DMap_ticker"), t);
    EXPECT_EQ(form.findChild<QTimer *>("PM2DMap_ticker"), t);
    // Without a form there is nothing to own the control, so none is made and the caller gets
    // null.
    EXPECT_EQ(RuntimeControls::AddPictureBox(nullptr, "x"), nullptr);
}

TEST(MousePointer, Kinds) {
    QWidget form;
    // A widget whose pointer was not set yet counts as Normal.
    EXPECT_EQ(MousePointer::Get(&form), PointerKind::Normal);
    MousePointer::Set(&form, PointerKind::ArrowQuestion);
    EXPECT_EQ(MousePointer::Get(&form), PointerKind::ArrowQuestion);
    // Checks the widget's real cursor as well as the kind read back, since a kind that was merely
    // remembered would satisfy Get.
    EXPECT_EQ(form.cursor().shape(), Qt::WhatsThisCursor);
    MousePointer::Set(&form, PointerKind::Busy);
    EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);
    MousePointer::Set(&form, PointerKind::Normal);
    EXPECT_EQ(MousePointer::Get(&form), PointerKind::Normal);
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
}
