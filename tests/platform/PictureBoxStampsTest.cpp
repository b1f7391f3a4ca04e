// The picture box's stamps against QPainter: random lines, circles and texts drawn both ways,
// on both layers, with the images compared byte for byte after every shape.
#include "platform/PictureBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace quillmap {

// The tests' way into the picture box: the stamps switched off, the layers read as they are.
struct PictureBoxTestAccess {
    // With the stamps off, a box draws through QPainter alone and serves as the reference for the
    // other box.
    static void SetStamps(PictureBox &b, bool on) { b.stampsOn_ = on; }
    // Calls syncSize first, so that a box resized while hidden has layers of its present size
    // before they are read. The result refers to the box's own layer and is no snapshot: later
    // drawing changes it.
    static const QImage &Layer(const PictureBox &b, bool persistent) {
        b.syncSize();
        return persistent ? b.image_ : b.overlay_;
    }
    // A running total over the box's life; a test that wants the number for one stretch of drawing
    // takes the difference of two readings.
    static size_t Stamped(const PictureBox &b) { return b.stampedDraws_; }
    static void Counts(const PictureBox &b, size_t &lines, size_t &circles, size_t &texts) {
        b.stampCounts(lines, circles, texts);
    }
    // The box's private cache limits, passed on so that the bounds test follows them when they
    // change.
    static constexpr size_t kCircleStamps = PictureBox::kCircleStamps;
    static constexpr size_t kLineStamps = PictureBox::kLineStamps;
    static constexpr size_t kTextStamps = PictureBox::kTextStamps;
};

} // namespace quillmap

using namespace quillmap;
using Access = PictureBoxTestAccess;

namespace {

// The size in pixels of both compared boxes. The random positions and the conversion to user units
// are built on it, so a box of another size would receive wrong coordinates.
constexpr int W = 240, H = 160;

struct Font {
    const char *name;
    double size;
    bool bold;
};
// Shapes refer to these by index. If a font is not installed, Qt substitutes one, and as both
// boxes ask for the same font the comparison still holds.
const Font fonts[] = {{"Arial Narrow", 10, false}, {"Arial Narrow", 10, true}, {"Courier New", 8, false},
                      {"Courier New", 12.5, true}, {"DejaVu Sans", 6, false}, {"DejaVu Sans", 20, false},
                      {"Liberation Serif", 9, false}, {"Liberation Serif", 14, true}, {"Nimbus Sans", 11, false},
                      {"Droid Sans Fallback", 10, false}};

// Stored as UTF-8 and turned into QString when a shape is made. The mix covers one-character
// texts, accents, other scripts and a label long enough to run across the picture's edge.
const char *const texts[] = {"word", "0.123", "0.0", "term12345", "Größe", "naïve café", "Привет мир",
                             "日本語のテキスト", "e\xCC\x81t\xC3\xA9", "\xF0\x9F\x98\x80 smile", "W", ".",
                             "a somewhat longer label, with punctuation!", "ii", "\xE2\x80\x94\xE2\x80\x94"};

enum class Kind { Line, Circle, Text };

// One shape, in pixel coordinates (converted to the box's scale when drawn).
struct Shape {
    Kind kind;
    bool persistent;
    // For a text, pen is the fore colour; fill shows only inside a solid circle.
    Colour pen, fill;
    int width;
    bool solid;
    double x1, y1, x2, y2, radius; // line ends; circle centre and radius; text corner
    int font;
    QString text;

    // Gives the failure message what is needed to draw the shape again by hand. In the second pass
    // it is called on the shifted copy, so the coordinates printed are those really drawn.
    std::string describe() const {
        std::string s = kind == Kind::Line ? "line" : kind == Kind::Circle ? "circle" : "text";
        s += persistent ? " on the image" : " on the overlay";
        auto num = [](double v) { return std::to_string(v); };
        if (kind == Kind::Line) s += " (" + num(x1) + ", " + num(y1) + ") - (" + num(x2) + ", " + num(y2) + ")";
        else s += " at (" + num(x1) + ", " + num(y1) + ")";
        if (kind == Kind::Circle) s += " radius " + num(radius) + (solid ? " solid" : " transparent");
        if (kind != Kind::Text) s += " width " + std::to_string(width);
        if (kind == Kind::Text)
            s += " font " + std::string(fonts[font].name) + " " + num(fonts[font].size) +
                 (fonts[font].bold ? " bold" : "") + " \"" + text.toStdString() + "\"";
        return s;
    }
};

Colour randomColour(std::mt19937 &rng) { return RGB(rng() % 256, rng() % 256, rng() % 256); }

// Random shapes: short and long lines in all directions (axis-aligned, diagonal and zero-length
// ones on purpose), thin and wide pens; circles from below a pixel to past the stamp limit,
// whole and half radii on purpose; texts in several fonts, UTF-8 included; a share of each
// partly or wholly outside the picture.
std::vector<Shape> randomShapes(std::mt19937 &rng, int count) {
    std::uniform_real_distribution<double> unit(0, 1);
    // Maps a number from 0 to 1 onto the range lo to hi; in(10, 230) with 0.5 gives 120.
    auto in = [&](double lo, double hi) { return lo + (hi - lo) * unit(rng); };
    // Repeated entries are weights: four of the eleven give width 1 and two give width 2, so thin
    // pens are the commonest.
    const int widths[] = {1, 1, 1, 1, 2, 2, 3, 4, 5, 8, 17};
    std::vector<Shape> shapes;
    for (int i = 0; i < count; ++i) {
        // Zeroed first, because each kind fills in just its own fields: a circle keeps x2 and y2
        // at 0, a line keeps radius 0 and an empty text.
        Shape s{};
        const int k = static_cast<int>(rng() % 10);
        // k runs from 0 to 9, so about 40% are lines, 30% circles and 30% texts.
        s.kind = k < 4 ? Kind::Line : k < 7 ? Kind::Circle : Kind::Text;
        s.persistent = rng() % 3 != 0;
        s.pen = randomColour(rng);
        // About a quarter of the shapes get a fill equal to the pen, where outline and inside of a
        // solid circle merge into one disc.
        s.fill = rng() % 4 == 0 ? s.pen : randomColour(rng);
        s.width = widths[rng() % std::size(widths)];
        s.solid = rng() % 2 == 0;
        const bool near = rng() % 10 < 7; // most inside, the rest across or beyond the edges
        s.x1 = near ? in(10, W - 10) : in(-40, W + 40);
        s.y1 = near ? in(10, H - 10) : in(-40, H + 40);
        switch (s.kind) {
        case Kind::Line: {
            // Left without a value here; the chain below ends in a plain else, so both are set
            // whichever form comes up.
            double dx, dy;
            // Forms 0 to 5 are horizontal, vertical, the two diagonals, zero length and long; 6
            // and 7 fall to the last branch, so a quarter of the lines are short ones in a free
            // direction.
            const int form = static_cast<int>(rng() % 8);
            if (form == 0) dx = in(-64, 64), dy = 0;
            else if (form == 1) dx = 0, dy = in(-64, 64);
            else if (form == 2) dx = dy = in(-50, 50);
            else if (form == 3) dx = -(dy = in(-50, 50));
            else if (form == 4) dx = dy = 0;
            else if (form == 5) dx = in(-300, 300), dy = in(-300, 300); // long
            else dx = in(-66, 66), dy = in(-66, 66);
            // Half the lines run from pixel centre to pixel centre: x1 = 37.8 becomes 37.5, dx =
            // 12.6 becomes 13, and x2 is then 50.5. Rounding dx rather than x2 is what keeps the
            // second end on a centre.
            if (rng() % 2 == 0) { // whole-pixel ends
                s.x1 = std::floor(s.x1) + 0.5;
                s.y1 = std::floor(s.y1) + 0.5;
                dx = std::round(dx);
                dy = std::round(dy);
            }
            s.x2 = s.x1 + dx;
            s.y2 = s.y1 + dy;
            // A quarter of the lines have their width drawn again from 1 to 3, which adds further
            // thin lines to those from the table.
            if (rng() % 4 == 0) s.width = 1 + static_cast<int>(rng() % 3);
            break;
        }
        case Kind::Circle: {
            // Forms 4 and 5 both reach the last branch, so a third of the circles have a free
            // radius up to 30; the whole radii run from 1 to 20 and the half ones from 0.5 to
            // 19.5.
            const int form = static_cast<int>(rng() % 6);
            if (form == 0) s.radius = in(0, 1);
            else if (form == 1) s.radius = 1 + static_cast<int>(rng() % 20);
            else if (form == 2) s.radius = 0.5 + static_cast<int>(rng() % 20);
            else if (form == 3) s.radius = in(100, 140);
            else s.radius = in(0, 30);
            // Circles keep pens of at most 5: a width of 8 or 17 from the table is replaced by one
            // from 1 to 5.
            if (s.width > 5) s.width = 1 + static_cast<int>(rng() % 5);
            break;
        }
        case Kind::Text:
            s.font = static_cast<int>(rng() % std::size(fonts));
            s.text = QString::fromUtf8(texts[rng() % std::size(texts)]);
            // A text extends right and down from its corner, so the near ones start in the left
            // half and 30 pixels above the bottom. The far ones start up to 120 pixels left of the
            // picture, where the tail of a long label can still show.
            s.x1 = near ? in(2, W / 2) : in(-120, W + 10);
            s.y1 = near ? in(2, H - 30) : in(-30, H + 10);
            break;
        }
        shapes.push_back(s);
    }
    return shapes;
}

// With set false, SetScale is not called and the box keeps its own scale, in which one unit is one
// pixel; the four edges are then unused.
struct Scale {
    const char *name;
    bool set;
    double left, top, right, bottom;
};

// The inverse of the box's mapping, so shapes can be made in pixels for either scale. With edges
// -10 and 110 over 240 pixels, pixel 120 becomes -10 + 120 * 120 / 240 = 50.
double userX(const Scale &sc, double px) { return sc.set ? sc.left + px * (sc.right - sc.left) / W : px; }
// Also right for y up, where bottom - top is negative: with top 50 and bottom -30 over 160 pixels,
// pixel 40 becomes 50 - 40 * 80 / 160 = 30.
double userY(const Scale &sc, double py) { return sc.set ? sc.top + py * (sc.bottom - sc.top) / H : py; }

// Sets the layer, pen width and fill before every shape, and the font for every text, so nothing
// carries over from the shape before and a failing shape can be repeated alone.
void draw(PictureBox &b, const Scale &sc, const Shape &s) {
    b.SetPersistent(s.persistent);
    b.SetDrawWidth(s.width);
    b.SetFillColour(s.fill);
    b.SetFillStyle(s.solid ? FillStyle::Solid : FillStyle::Transparent);
    switch (s.kind) {
    case Kind::Line: b.Line(userX(sc, s.x1), userY(sc, s.y1), userX(sc, s.x2), userY(sc, s.y2), s.pen); break;
    case Kind::Circle: {
        // The box takes a radius in x units, so only the horizontal extent converts it: 3 pixels
        // at 120 units over 240 pixels are 1.5 units.
        const double r = sc.set ? s.radius * (sc.right - sc.left) / W : s.radius;
        b.Circle(userX(sc, s.x1), userY(sc, s.y1), r, s.pen);
        break;
    }
    case Kind::Text:
        b.SetFontName(QString::fromLatin1(fonts[s.font].name));
        b.SetFontSize(fonts[s.font].size);
        b.SetFontBold(fonts[s.font].bold);
        b.SetForeColour(s.pen);
        b.SetCurrentPoint(userX(sc, s.x1), userY(sc, s.y1));
        b.Text(s.text);
        break;
    }
}

// Empty when the layers agree byte for byte; otherwise where they first differ.
std::string difference(const PictureBox &fast, const PictureBox &direct) {
    for (bool persistent : {true, false}) {
        const QImage &a = Access::Layer(fast, persistent), &b = Access::Layer(direct, persistent);
        // Must come before the row comparison, which reads both images with the width and height
        // of the first.
        if (a.size() != b.size() || a.format() != b.format()) return "layers of different shapes";
        for (int y = 0; y < a.height(); ++y) {
            // Reading a row as QRgb presumes layers of 32 bits per pixel; a format of another
            // depth would need a different comparison.
            const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
            const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
            // Compares the pixels of the row and leaves out any padding behind them, whose bytes
            // mean nothing.
            if (std::memcmp(ra, rb, static_cast<size_t>(a.width()) * sizeof(QRgb)) == 0) continue;
            // The search needs no bound: memcmp has just found the row unequal, so a differing
            // pixel comes before its end.
            int x = 0;
            while (ra[x] == rb[x]) ++x;
            char buf[160];
            std::snprintf(buf, sizeof buf, "%s pixel (%d, %d): stamped %08X, QPainter %08X",
                          persistent ? "image" : "overlay", x, y, ra[x], rb[x]);
            return buf;
        }
    }
    return {};
}

// Two boxes alike in size, scale and ground. The stamps switch is the one setting in which they
// differ, so a difference between their layers comes from the stamps.
struct Pair {
    PictureBox fast, direct;
    explicit Pair(const Scale &sc) {
        Access::SetStamps(direct, false);
        for (PictureBox *b : {&fast, &direct}) {
            b->resize(W, H);
            if (sc.set) b->SetScale(sc.left, sc.top, sc.right, sc.bottom);
            b->SetBackColour(RGB(120, 120, 90));
        }
    }
};

} // namespace

TEST(PictureBoxStamps, MatchQPainterByteForByte) {
    // The second scale has y growing upwards and half a unit per pixel both ways, so coordinates
    // pass through a real conversion before they reach the pixels.
    const Scale scales[] = {{"pixels", false, 0, 0, 0, 0}, {"y up", true, -10, 50, 110, -30}};
    for (const Scale &sc : scales) {
        SCOPED_TRACE(sc.name);
        // Seeded anew inside the loop, so both scales get the same shapes and a failure comes back
        // on the next run.
        std::mt19937 rng(20240611);
        const std::vector<Shape> shapes = randomShapes(rng, 4000);
        Pair p(sc);
        // Twice over: the first pass builds most stamps (a key is stamped from its second use
        // on), the second draws the same keys again at new places, almost all from stamps.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "first pass" : "second pass");
            std::uniform_int_distribution<int> shift(-30, 30);
            for (PictureBox *b : {&p.fast, &p.direct}) {
                // Clear empties both layers only while the persistent image is on. The last shape
                // may have left it off, and then the image would keep the drawing of the previous
                // pass.
                b->SetPersistent(true);
                b->Clear();
            }
            const size_t stampedBefore = Access::Stamped(p.fast);
            for (size_t i = 0; i < shapes.size(); ++i) {
                Shape s = shapes[i];
                if (pass == 1) {
                    // Whole-pixel shifts, the same for both ends of a line: length, direction and
                    // position within the pixel stay as they were, so the shape should find the
                    // stamp built in the first pass.
                    const double dx = shift(rng), dy = shift(rng);
                    s.x1 += dx, s.x2 += dx, s.y1 += dy, s.y2 += dy;
                }
                draw(p.fast, sc, s);
                draw(p.direct, sc, s);

                // Compared after each shape rather than once at the end, so the message names the
                // shape that went wrong; the test then stops, since the difference would stay in
                // the layers and be reported again.
                const std::string diff = difference(p.fast, p.direct);
                if (!diff.empty()) {
                    ADD_FAILURE() << "shape " << i << ", " << s.describe() << ": " << diff;
                    return;
                }
            }
            // The comparison means something only when the stamps were really used.
            EXPECT_EQ(Access::Stamped(p.direct), 0u);
            if (pass == 1) {
                // More than 2000 of the 4000 shapes must come from stamps in this pass. The rest
                // leaves room for shapes the stamps don't take, such as very large circles.
                EXPECT_GT(Access::Stamped(p.fast) - stampedBefore, shapes.size() / 2);
            }
        }
    }
}

// A shape used once is drawn by QPainter; the caches stay within their bounds however many
// keys come by, and still draw exactly after being emptied.
TEST(PictureBoxStamps, CachesStayBounded) {
    const Scale pixels{"pixels", false, 0, 0, 0, 0};
    Pair p(pixels);
    Shape s{};
    s.kind = Kind::Circle;
    s.persistent = true;
    s.pen = RGB(10, 20, 30);
    s.fill = RGB(200, 100, 0);
    s.width = 1;
    s.solid = true;
    s.x1 = 100.5;
    s.y1 = 80.5;
    s.radius = 3.25;
    draw(p.fast, pixels, s);
    draw(p.direct, pixels, s);
    EXPECT_EQ(Access::Stamped(p.fast), 0u) << "a key seen once gets no stamp";
    draw(p.fast, pixels, s);
    draw(p.direct, pixels, s);
    EXPECT_EQ(Access::Stamped(p.fast), 1u) << "the second use is stamped";

    // 500 more radii than the circle cache may hold, so the limit is certain to be put to the
    // test.
    const size_t many = Access::kCircleStamps + 500;
    size_t lines = 0, circles = 0, texts = 0;
    for (size_t i = 0; i < many; ++i) {
        s.radius = 0.5 + 0.001 * static_cast<double>(i);
        // Drawn twice because a key seen once gets no stamp; a single draw per radius would not
        // fill the cache with stamps.
        for (int twice = 0; twice < 2; ++twice) {
            draw(p.fast, pixels, s);
            draw(p.direct, pixels, s);
        }
        Access::Counts(p.fast, lines, circles, texts);
        // Checked after each radius, since a cache that grew past its limit and was then emptied
        // would look right at the end.
        ASSERT_LE(circles, Access::kCircleStamps);
    }
    EXPECT_EQ(difference(p.fast, p.direct), "");

    s.kind = Kind::Text;
    s.font = 0;
    for (size_t i = 0; i < Access::kTextStamps + 500; ++i) {
        // Each number is a new text. Only the stamped box draws them, so from here on the two
        // boxes differ and must not be compared.
        s.text = QString::number(i);
        draw(p.fast, pixels, s);
        Access::Counts(p.fast, lines, circles, texts);
        ASSERT_LE(texts, Access::kTextStamps);
    }
    Access::Counts(p.fast, lines, circles, texts);
    // Shows that texts really entered the cache; one that stayed empty would meet the bound above
    // without proving anything.
    EXPECT_GT(texts, 0u);
}
