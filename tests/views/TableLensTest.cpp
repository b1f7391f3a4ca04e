// The table lens on a real picture box and scroll bars: binding, layout, drawing and input.
#include "views/TableLens.h"

#include "engine/Numbers.h"
#include "engine/SparseMatrixSingle.h"
#include "platform/Prompter.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

using namespace quillmap;

namespace {

constexpr Colour white = RGB(255, 255, 255);
constexpr Colour black = RGB(0, 0, 0);
constexpr Colour headerBack = RGB(180, 225, 245);
constexpr Colour markColour = RGB(255, 128, 64);
constexpr Colour cursorColour = RGB(0, 128, 128);

// Message boxes are expected one by one; any other box, dialog or clipboard use fails the test.
class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        BoxStyle style;
        QString title, text;
    };
    std::vector<Shown> shown;
    size_t allowed = 0;

    Answer Message(BoxStyle style, const QString &title, const QString &text) override {
        shown.push_back({style, title, text});
        if (shown.size() > allowed) ADD_FAILURE() << "unexpected message box: " << text.toStdString();
        return Answer::Ok;
    }
    QString OpenFile(const QString &, const QString &, const QString &, const QString &) override {
        ADD_FAILURE() << "unexpected file dialog";
        return {};
    }
    bool OpenLink(const QString &) override {
        ADD_FAILURE() << "unexpected link";
        return false;
    }
    void SetClipboardText(const QString &) override { ADD_FAILURE() << "unexpected clipboard text"; }
    void SetClipboardImage(const QImage &) override { ADD_FAILURE() << "unexpected clipboard image"; }
};

std::shared_ptr<SparseMatrixSingle> makeTable(int rows, int cols) {
    auto t = std::make_shared<SparseMatrixSingle>();
    t->Reset(rows, cols);
    return t;
}

class LensTest : public ::testing::Test {
protected:
    ScriptedPrompter prompter;
    QWidget form;
    PictureBox *pic = nullptr;
    QScrollBar *h = nullptr, *v = nullptr;
    std::unique_ptr<TableLens> lens;

    void SetUp() override {
        pic = new PictureBox(&form);
        pic->resize(600, 400);
        h = new QScrollBar(Qt::Horizontal, &form);
        v = new QScrollBar(Qt::Vertical, &form);
        lens = std::make_unique<TableLens>(prompter);
        lens->InitializeTLCtl(&form, pic, h, v);
    }
    void TearDown() override { lens.reset(); }

    Colour imageAt(double x, double y) const { return pic->PixelColour(pic->ToPixel(x, y)); }
    void moveTo(double x, double y) {
        QPoint p = pic->ToPixel(x, y);
        QMouseEvent e(QEvent::MouseMove, QPointF(p), pic->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(pic, &e);
    }
    void clickAt(double x, double y, Qt::MouseButton button = Qt::LeftButton) {
        QPoint p = pic->ToPixel(x, y);
        QTest::mousePress(pic, button, {}, p);
        QTest::mouseRelease(pic, button, {}, p);
    }
    // Sizes the picture so that after the layout a cell of cols visible columns is about
    // cellPx pixels wide (the header column takes the width of seven letters). At 30 pixels
    // a cell shows one decimal: text stays text and a graphic style stays graphic.
    void setCellWidth(int cols, double cellPx = 30) {
        PictureBox probe;
        probe.SetFontName("Courier New");
        probe.SetFontSize(8);
        const double w7 = probe.TextWidth("abcdefg"); // pixels
        const double w = (cellPx * cols + std::sqrt(cellPx * cellPx * cols * cols + 4 * w7 * cellPx * (cols + 1))) / 2;
        pic->resize(static_cast<int>(std::lround(w)), 400);
    }
    // The display cell that holds the cursor box on screen, (0, 0) when none is drawn.
    QPoint cursorCell() const {
        QImage screen = pic->ScreenImage();
        QRect box;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x) {
                QRgb c = screen.pixel(x, y);
                if (RGB(qRed(c), qGreen(c), qBlue(c)) == cursorColour) box |= QRect(x, y, 1, 1);
            }
        if (box.isEmpty()) return {};
        QPointF centre = pic->ToUser(box.center());
        return QPoint(static_cast<int>(std::floor(centre.x())), static_cast<int>(std::floor(centre.y())));
    }
    // Colours found in the persistent image inside a user rectangle.
    std::set<Colour> coloursIn(double x1, double y1, double x2, double y2) const {
        QImage img = pic->Image();
        QPoint a = pic->ToPixel(x1, y1), b = pic->ToPixel(x2, y2);
        std::set<Colour> out;
        for (int y = a.y(); y < b.y(); ++y)
            for (int x = a.x(); x < b.x(); ++x) {
                QRgb c = img.pixel(x, y);
                out.insert(RGB(qRed(c), qGreen(c), qBlue(c)));
            }
        return out;
    }
};

} // namespace

// ---------------------------------------------------------------- set-up and binding

TEST_F(LensTest, SetUpMeasuresThePicture) {
    EXPECT_EQ(lens->TLContainer(), pic);
    EXPECT_EQ(lens->MaxVisibleColumns(), 600);
    PictureBox probe;
    probe.SetFontName("Courier New");
    probe.SetFontSize(8);
    const double lines = 400 / probe.TextHeight("abc"); // pixel units
    EXPECT_NEAR(lens->MaxVisibleRows(), lines - 1, 0.5);
    EXPECT_TRUE(lens->NormedCellValues());
    EXPECT_EQ(lens->HeaderBackColour(), headerBack);
    EXPECT_EQ(lens->HeaderForeColour(), black);
    EXPECT_EQ(lens->HostForm(), &form);
    EXPECT_EQ(pic->FontName(), "Courier New");
    lens->SetForeColour(RGB(1, 2, 3));
    lens->SetBackColour(RGB(1, 2, 3));
    EXPECT_EQ(lens->ForeColour(), 0u);
    EXPECT_EQ(lens->BackColour(), 0u);
}

TEST_F(LensTest, SetUpWithoutAPictureBoxAddsOne) {
    TableLens other(prompter);
    other.InitializeTLCtl(&form);
    PictureBox *added = form.findChild<PictureBox *>("TargetPictureBox");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(other.TLContainer(), added);
    EXPECT_TRUE(added->isHidden());
    EXPECT_EQ(other.HScroll(), nullptr);
}

TEST_F(LensTest, BindingStartsAfresh) {
    struct Case {
        const char *name;
        int rows, cols;
        int visRows, visCols, hStep, vStep, hMax, vMax;
    };
    const Case cases[] = {
        {"5 x 3", 5, 3, 5, 3, 1, 1, 3, 5},
        {"100 x 40,000", 100, 40000, 20, 10, 10, 1, 4000, 100},
        {"40,000 x 20", 40000, 20, 20, 10, 1, 10, 20, 4000},
        {"exactly 32,768 columns", 19, 32768, 19, 10, 1, 1, 32768, 19},
        {"empty", 0, 0, 0, 0, 1, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        lens->SetNumDataTable(makeTable(c.rows, c.cols));
        EXPECT_EQ(lens->VisibleRows(), c.visRows);
        EXPECT_EQ(lens->VisibleColumns(), c.visCols);
        EXPECT_EQ(lens->HScrollStep(), c.hStep);
        EXPECT_EQ(lens->VScrollStep(), c.vStep);
        EXPECT_EQ(h->minimum(), 0);
        EXPECT_EQ(h->maximum(), c.hMax);
        EXPECT_EQ(v->maximum(), c.vMax);
        EXPECT_EQ(lens->FirstRow(), 1);
        EXPECT_EQ(lens->FirstColumn(), 1);
        EXPECT_EQ(lens->CursorRow(), 1);
        EXPECT_EQ(lens->CursorColumn(), 1);
        EXPECT_EQ(h->pageStep(), c.visCols);
        EXPECT_EQ(v->pageStep(), c.visRows);
    }
    lens->SetNumDataTable(makeTable(5, 3));
    EXPECT_EQ(lens->RowName(1), "R1");
    EXPECT_EQ(lens->RowName(5), "R5");
    EXPECT_EQ(lens->ColumnName(3), "C3");
    EXPECT_EQ(lens->RowName(0), "");
    EXPECT_EQ(lens->RowName(6), ""); // outside the table
    // Names set go with the binding: a new table starts with the default names again.
    lens->SetRowName(2, "two");
    lens->SetColumnName(3, "third");
    lens->SetRowName(6, "outside");
    EXPECT_EQ(lens->RowName(2), "two");
    EXPECT_EQ(lens->ColumnName(3), "third");
    EXPECT_EQ(lens->RowName(6), "");
    lens->SetNumDataTable(makeTable(8, 4));
    EXPECT_EQ(lens->RowName(2), "R2");
    EXPECT_EQ(lens->ColumnName(3), "C3");
    EXPECT_EQ(lens->RowName(6), "R6");
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(LensTest, RebindingKeepsStyleFilterAndMarkCounter) {
    lens->SetNumDataTable(makeTable(10, 3));
    lens->SetRowMarked(2, true);
    lens->SetCellStyle(3);
    lens->SetFilterRows(true);
    const uint8_t style = lens->CellStyle();
    lens->SetNumDataTable(makeTable(10, 3));
    EXPECT_EQ(lens->MarkedRowCount(), 1);
    EXPECT_FALSE(lens->RowMarked(2)); // the marks themselves start afresh
    EXPECT_TRUE(lens->FilterRows());
    EXPECT_EQ(lens->CellStyle(), style);
}

TEST_F(LensTest, RepeatedSetUpDoesNotPileUpConnections) {
    struct CountingBox : PictureBox {
        int moveReceivers() { return receivers(SIGNAL(MouseMove(int, int, float, float))); }
        int downReceivers() { return receivers(SIGNAL(MouseDown(int, int, float, float))); }
        int keyReceivers() { return receivers(SIGNAL(KeyDown(int, int))); }
    };
    struct CountingBar : QScrollBar {
        using QScrollBar::QScrollBar;
        int changeReceivers() { return receivers(SIGNAL(valueChanged(int))); }
    };
    auto *box = new CountingBox;
    box->setParent(&form);
    box->resize(600, 400);
    auto *bar = new CountingBar(Qt::Horizontal, &form);
    TableLens other(prompter);
    for (int i = 0; i < 3; ++i) other.InitializeTLCtl(&form, box, bar, nullptr);
    EXPECT_EQ(box->moveReceivers(), 1);
    EXPECT_EQ(box->downReceivers(), 1);
    EXPECT_EQ(box->keyReceivers(), 1);
    EXPECT_EQ(bar->changeReceivers(), 1);
    // Moving to another picture leaves the first one alone.
    PictureBox second(&form);
    other.InitializeTLCtl(&form, &second);
    EXPECT_EQ(box->moveReceivers(), 0);
    EXPECT_EQ(bar->changeReceivers(), 1); // the scroll bar not given stays

    other.InitializeTLCtl(&form, box, bar);
    other.SetNumDataTable(makeTable(5, 5));
    QSignalSpy over(&other, &TableLens::CellMouseOver);
    QPoint p = box->ToPixel(2.5, 2.5);
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &e);
    EXPECT_EQ(over.count(), 1);
}

// ---------------------------------------------------------------- window

TEST_F(LensTest, VisibleRowsKeepsTheWindowInsideTheTable) {
    struct Case {
        const char *name;
        int scrollPosition, number;
        int firstRow, visibleRows;
    };
    const Case cases[] = {
        {"first row 80, 20 rows: pulled to 81", 79, 20, 81, 20},
        {"first row 70, 20 rows: stays", 69, 20, 70, 20},
        {"more rows than the table", 0, 150, 1, 150},
        {"zero is ignored", 79, 0, 80, 20},
        {"negative is ignored", 79, -4, 80, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        lens->SetNumDataTable(makeTable(100, 5));
        v->setValue(c.scrollPosition == 0 ? 1 : 0); // make sure the position changes
        v->setValue(c.scrollPosition);
        lens->SetVisibleRows(c.number);
        EXPECT_EQ(lens->FirstRow(), c.firstRow);
        EXPECT_EQ(lens->VisibleRows(), c.visibleRows);
    }
}

TEST_F(LensTest, IgnoredVisibleRowsDrawsNothing) {
    lens->SetNumDataTable(makeTable(100, 5));
    pic->SetPersistent(true);
    pic->FilledBox(0, 0, 1, 1, RGB(1, 2, 3)); // a mark that any drawing would clear
    QImage before = pic->ScreenImage();
    lens->SetVisibleRows(0);
    EXPECT_EQ(pic->ScreenImage(), before);
}

TEST_F(LensTest, ScrollPositionsMoveTheWindow) {
    struct Case {
        const char *name;
        int rows, cols, visibleCols;
        bool horizontal;
        int position, first;
    };
    const Case cases[] = {
        {"position 95 of 100 columns", 5, 100, 10, true, 95, 91},
        {"position 0", 5, 100, 10, true, 0, 1},
        {"step 10: position 3,995", 5, 40000, 10, true, 3995, 39951},
        {"step 10: range end 4,000", 5, 40000, 10, true, 4000, 39991},
        {"window wider than the table", 5, 8, 12, true, 6, 1},
        {"rows: position 90 of 100", 100, 5, 5, false, 90, 81},
        {"rows with step 10", 50000, 5, 5, false, 4990, 49901},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        lens->SetNumDataTable(makeTable(c.rows, c.cols));
        lens->SetVisibleColumns(c.visibleCols);
        QScrollBar *bar = c.horizontal ? h : v;
        bar->setValue(c.position == 0 ? 1 : 0); // make sure the position changes
        bar->setValue(c.position);
        EXPECT_EQ(c.horizontal ? lens->FirstColumn() : lens->FirstRow(), c.first);
        EXPECT_EQ(lens->CursorRow(), 1); // scrolling never moves the cursor
        EXPECT_EQ(lens->CursorColumn(), 1);
    }
}

// ---------------------------------------------------------------- marks and names

TEST_F(LensTest, MarkCounter) {
    lens->SetNumDataTable(makeTable(10, 3));
    lens->SetRowMarked(0, true);
    EXPECT_EQ(lens->MarkedRowCount(), 0);
    EXPECT_FALSE(lens->RowMarked(0));
    lens->SetRowMarked(3, true);
    lens->SetRowMarked(3, true);
    EXPECT_EQ(lens->MarkedRowCount(), 2);
    EXPECT_TRUE(lens->RowMarked(3));
    lens->SetRowMarked(4, false); // counts down whatever the mark was
    EXPECT_EQ(lens->MarkedRowCount(), 1);
    lens->SetRowMarked(11, true); // past the last row
    lens->SetRowMarked(-5, true);
    EXPECT_EQ(lens->MarkedRowCount(), 1);
    EXPECT_FALSE(lens->RowMarked(11));
}

TEST_F(LensTest, NamingTheWindowsLastRowRedraws) {
    lens->SetNumDataTable(makeTable(30, 3)); // window of 20 rows
    pic->FilledBox(0, 0, 1, 1, RGB(1, 2, 3));
    QImage before = pic->Image();
    for (int i = 1; i <= 19; ++i) lens->SetRowName(i, std::string("t") + std::to_string(i));
    EXPECT_EQ(pic->Image(), before);
    lens->SetRowName(20, "t20");
    EXPECT_NE(pic->Image(), before);
    EXPECT_EQ(lens->RowName(20), "t20");
    lens->SetRowName(31, "outside");
    EXPECT_EQ(lens->RowName(31), "");
    lens->SetColumnName(3, "c3");
    EXPECT_EQ(lens->ColumnName(3), "c3");
}

TEST_F(LensTest, LongRowNamesAreShortened) {
    // The header drawn for a long name is the header drawn for its first six characters and "..".
    struct Case {
        const char *name;
        std::string longName, drawnAs;
    };
    const Case cases[] = {
        {"wider than the header", "abcdefghijklmnop", "abcdef.."},
        {"six wide characters that do not fit", "WWWWWW", "WWWWWW.."},
    };
    setCellWidth(3); // a header column narrower than one cell would be
    auto header = [&](const std::string &name) {
        lens->SetNumDataTable(makeTable(3, 3));
        lens->SetRowName(1, name);
        lens->SetRowName(3, "R3"); // redraws
        return pic->Image().copy(QRect(QPoint(0, pic->ToPixel(0, 1).y()), pic->ToPixel(1, 2)));
    };
    header("R1");
    PictureBox probe; // the header font, in pixels
    probe.SetFontName("Arial Narrow");
    probe.SetFontSize(8);
    probe.SetFontBold(true);
    const double headerPixels = (1 - lens->HeaderLeft()) * pic->WidthPixels() / pic->ScaleWidth();
    ASSERT_GE(probe.TextWidth("WWWWWW"), headerPixels);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(header(c.longName), header(c.drawnAs));
        EXPECT_NE(header(c.longName), header("R1"));
    }
}

// ---------------------------------------------------------------- layout and styles

TEST_F(LensTest, AutomaticStyleSwitches) {
    struct Case {
        const char *name;
        int width, columns, style;
        int expectedStyle;
        std::vector<int> signalled;
    };
    const Case cases[] = {
        {"bars where 3 decimals fit become text", 1200, 2, 4, 0, {0}},
        {"tiles where 3 decimals fit become text", 1200, 2, 1, 0, {0}},
        {"text where 3 decimals fit stays", 1200, 2, 0, 0, {}},
        {"text where 1.23 does not fit becomes tiles", 600, 200, 0, 1, {1}},
        {"lines where 1.23 does not fit stay", 600, 200, 2, 2, {}},
        {"an unknown style where 3 decimals fit becomes text", 1200, 2, 9, 0, {0}},
        {"an unknown style in narrow cells stays", 600, 200, 9, 9, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pic->resize(c.width, 400);
        lens->SetNumDataTable(makeTable(30, 300));
        lens->SetVisibleColumns(c.columns);
        lens->SetCellStyle(0); // a start from text, switching as it may
        QSignalSpy spy(lens.get(), &TableLens::CellStyleChanged);
        lens->SetCellStyle(static_cast<uint8_t>(c.style));
        EXPECT_EQ(lens->CellStyle(), c.expectedStyle);
        std::vector<int> got;
        for (const auto &args : spy) got.push_back(args[0].toInt());
        EXPECT_EQ(got, c.signalled);
    }
}

TEST_F(LensTest, StyleRuleHoldsAtEveryWidth) {
    // A graphic style stays while the cells show 0 to 2 decimals; text stays from 1 decimal up.
    lens->SetNumDataTable(makeTable(30, 300));
    std::set<int> decimalsSeen;
    for (int columns = 1; columns <= 60; ++columns) {
        lens->SetVisibleColumns(columns);
        for (int style : {0, 3}) {
            lens->SetCellStyle(static_cast<uint8_t>(style));
            const int d = lens->Decimals();
            decimalsSeen.insert(d);
            SCOPED_TRACE(std::string("columns ") + std::to_string(columns) + ", decimals " + std::to_string(d));
            if (style == 0) EXPECT_EQ(lens->CellStyle(), d < 1 ? 1 : 0);
            else EXPECT_EQ(lens->CellStyle(), d >= 3 ? 0 : 3);
        }
    }
    EXPECT_TRUE(decimalsSeen.count(0) && decimalsSeen.count(1) && decimalsSeen.count(5));
}

TEST_F(LensTest, HeaderColumnFitsSevenLetters) {
    pic->resize(200, 400);
    lens->SetNumDataTable(makeTable(5, 5));
    EXPECT_LT(lens->HeaderLeft(), 0); // wider than one cell at 5 columns
    EXPECT_FLOAT_EQ(static_cast<float>(pic->ScaleLeft()), lens->HeaderLeft());
    EXPECT_DOUBLE_EQ(pic->ScaleWidth(), 6.0 - static_cast<double>(lens->HeaderLeft()));
    pic->resize(6000, 400);
    lens->SetVisibleColumns(2); // very wide cells
    EXPECT_FLOAT_EQ(lens->HeaderLeft(), 0);
    EXPECT_DOUBLE_EQ(pic->ScaleLeft(), 0);
}

// ---------------------------------------------------------------- drawing

TEST_F(LensTest, TileGreyLevels) {
    auto t = makeTable(5, 3);
    // Column 1: 3, 4 -> 0.6, 0.8 of its norm 5. Column 2: four equal values -> 0.5 each.
    t->SetValue(1, 1, 3);
    t->SetValue(2, 1, 4);
    for (int r = 1; r <= 4; ++r) t->SetValue(r, 2, 7);
    setCellWidth(3);
    lens->SetNumDataTable(t); // column 3 stays empty
    lens->SetCellStyle(1);
    ASSERT_EQ(lens->CellStyle(), 1);
    struct Case {
        const char *name;
        int row, col;
        int grey;
    };
    const Case cases[] = {
        {"0.6", 1, 1, 153}, {"0.8", 2, 1, 204},   {"absent", 3, 1, 0},
        {"0.5: 127.5 to even", 1, 2, 128},       {"empty column", 2, 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(imageAt(c.col + 0.5, c.row + 0.5), RGB(c.grey, c.grey, c.grey));
        EXPECT_EQ(imageAt(c.col + 0.05, c.row + 0.98), RGB(c.grey, c.grey, c.grey)); // the tile fills its cell
        EXPECT_EQ(imageAt(c.col + 0.95, c.row + 0.02), RGB(c.grey, c.grey, c.grey));
    }
}

TEST_F(LensTest, BarLengths) {
    auto t = makeTable(2, 2);
    t->SetValue(1, 1, 3);
    t->SetValue(2, 1, 4); // 0.6 and 0.8
    setCellWidth(2);
    lens->SetNumDataTable(t);
    lens->SetCellStyle(3);
    ASSERT_EQ(lens->CellStyle(), 3);
    EXPECT_EQ(imageAt(1.3, 1.5), black);
    EXPECT_EQ(imageAt(1.55, 1.5), black);
    EXPECT_EQ(imageAt(1.65, 1.5), white);
    EXPECT_EQ(imageAt(1.75, 2.5), black);
    EXPECT_EQ(imageAt(1.85, 2.5), white);
    EXPECT_EQ(imageAt(2.5, 1.5), white); // column 2 is empty: no bar at all
    lens->SetCellStyle(4);
    ASSERT_EQ(lens->CellStyle(), 4);
    EXPECT_EQ(imageAt(1.5, 1.95), black);
    EXPECT_EQ(imageAt(1.5, 1.45), black);
    EXPECT_EQ(imageAt(1.5, 1.35), white); // a bar 0.6 high stands on the lower edge
    EXPECT_EQ(imageAt(1.5, 2.25), black);
    EXPECT_EQ(imageAt(1.5, 2.15), white);
}

TEST_F(LensTest, LinesRunThroughTheCellCentres) {
    auto t = makeTable(4, 3);
    for (int c = 1; c <= 3; ++c) {
        t->SetValue(1, c, 3); // 0.6 of each column's norm 5
        t->SetValue(2, c, 4); // 0.8
    }
    setCellWidth(3);
    lens->SetNumDataTable(t); // rows 3 and 4 hold nothing
    lens->SetCellStyle(2);
    ASSERT_EQ(lens->CellStyle(), 2);
    const Colour g06 = RGB(153, 153, 153), g08 = RGB(204, 204, 204);
    // Each row's chain starts at its lower-left corner, then runs level at height v (the
    // heights in single precision, as the view computes them).
    const float y1 = 2 - 0.6f, y2 = 3 - 0.8f;
    EXPECT_EQ(imageAt(1, 2), g06);
    EXPECT_EQ(imageAt(2.0, y1), g06);
    EXPECT_EQ(imageAt(3.0, y1), g06);
    EXPECT_EQ(imageAt(3.75, y1), white); // it ends at the last cell's centre
    EXPECT_EQ(imageAt(1, 3), g08);
    EXPECT_EQ(imageAt(2.0, y2), g08);
    // An all-zero row: a flat black line along its lower edge.
    EXPECT_EQ(imageAt(1.25, 4.0), black);
    EXPECT_EQ(imageAt(3.25, 4.0), black);
    EXPECT_EQ(imageAt(3.75, 4.0), white);
}

TEST_F(LensTest, TextCellsAndTheZeroColour) {
    auto t = makeTable(2, 2);
    t->SetValue(1, 1, 2);
    lens->SetNumDataTable(t);
    pic->resize(1200, 400); // room for text
    lens->SetVisibleColumns(2);
    lens->SetCellStyle(0);
    ASSERT_EQ(lens->CellStyle(), 0);
    std::set<Colour> one = coloursIn(1, 1, 2, 2), zero = coloursIn(1, 2, 2, 3);
    EXPECT_EQ(one, (std::set<Colour>{white, black}));
    EXPECT_EQ(zero, (std::set<Colour>{white, RGB(150, 150, 150)}));
    // The same cells without normalising show the raw value: a different text.
    QImage normed = pic->Image();
    lens->SetNormedCellValues(false);
    EXPECT_NE(pic->Image(), normed);
}

TEST_F(LensTest, HeadersAndMarkedRows) {
    setCellWidth(3);
    lens->SetNumDataTable(makeTable(4, 3));
    lens->SetRowMarked(2, true);
    lens->SetCellStyle(1); // redraw
    const double boxRight = 1 - 0.05 - 0.02;
    EXPECT_EQ(imageAt(boxRight, 1.5), headerBack);
    EXPECT_EQ(imageAt(boxRight, 2.5), markColour);
    EXPECT_EQ(imageAt(boxRight, 1.05), white); // the inset above the box
    EXPECT_EQ(imageAt(3.9, 0.5), headerBack);  // the last column's header box
    EXPECT_EQ(imageAt(3.97, 0.5), white);      // its inset
}

TEST_F(LensTest, FilteredRows) {
    auto t = makeTable(10, 3);
    for (int r = 1; r <= 10; ++r) t->SetValue(r, 1, static_cast<float>(r));
    setCellWidth(3);
    lens->SetNumDataTable(t);
    lens->SetVisibleRows(5);
    lens->SetCellStyle(1);
    lens->SetRowMarked(10, true);
    lens->SetFilterRows(true);
    EXPECT_EQ(lens->RowMap(1), 10);
    for (int r = 2; r <= 5; ++r) EXPECT_EQ(lens->RowMap(r), 0) << r;
    EXPECT_EQ(imageAt(0.9, 1.5), markColour);
    EXPECT_NE(imageAt(1.5, 1.5), white); // its tile
    EXPECT_EQ(imageAt(0.9, 2.5), white); // an empty display row: no header box
    EXPECT_EQ(imageAt(1.5, 2.5), white); // and no cells

    // Marks fill the display rows in ascending order, whatever the window's first row.
    lens->SetRowMarked(3, true);
    lens->SetRowMarked(7, true);
    v->setValue(4);
    lens->SetFilterRows(true);
    EXPECT_EQ(lens->RowMap(1), 3);
    EXPECT_EQ(lens->RowMap(2), 7);
    EXPECT_EQ(lens->RowMap(3), 10);
    EXPECT_EQ(lens->RowMap(4), 0);

    // No marks: only the column headers.
    lens->SetNumDataTable(t);
    lens->SetFilterRows(true);
    EXPECT_EQ(lens->RowMap(1), 0);
    EXPECT_EQ(coloursIn(lens->HeaderLeft(), 1, 4, 6), std::set<Colour>{white});
    EXPECT_EQ(imageAt(1.5, 0.5), headerBack);

    // Text style in marked-rows mode: the marked rows' cells are written, a value in black
    // and a 0 in grey; display rows past the marked ones stay empty.
    lens->SetRowMarked(1, true);
    lens->SetCellStyle(0);
    ASSERT_EQ(lens->CellStyle(), 0);
    EXPECT_EQ(imageAt(0.9, 1.5), markColour);
    EXPECT_EQ(coloursIn(1, 1, 2, 2), (std::set<Colour>{white, black}));
    EXPECT_EQ(coloursIn(2, 1, 3, 2), (std::set<Colour>{white, RGB(150, 150, 150)}));
    EXPECT_EQ(coloursIn(1, 2, 4, 6), std::set<Colour>{white});
}

TEST_F(LensTest, RefreshLaysTheViewOutForTheResizedPicture) {
    lens->Refresh(); // no table: no render-error box, nothing drawn
    auto t = makeTable(6, 4);
    for (int r = 1; r <= 6; ++r) t->SetValue(r, r % 4 + 1, static_cast<float>(r));
    lens->SetNumDataTable(t);
    lens->SetCellStyle(2);
    const QImage before = pic->Image();
    pic->resize(900, 300);
    ASSERT_NE(pic->Image().size(), before.size());
    lens->Refresh();
    // What a view bound afresh at the new size draws, and a picture of the new size.
    PictureBox other(&form);
    other.resize(900, 300);
    TableLens fresh(prompter);
    fresh.InitializeTLCtl(&form, &other, nullptr, nullptr);
    fresh.SetNumDataTable(t);
    fresh.SetCellStyle(2);
    EXPECT_EQ(lens->CellStyle(), fresh.CellStyle());
    EXPECT_EQ(lens->HeaderLeft(), fresh.HeaderLeft());
    EXPECT_EQ(pic->Image(), other.Image());
}

TEST_F(LensTest, FilteredTextCellsShowTheMarkedRowsValues) {
    // Rows 2, 5 and 9 marked out of 9, values that differ per row. The filtered view must
    // show in its display rows 1 to 3 what the unfiltered view of the same rows put first
    // (the same column norms) shows there.
    const int marked[] = {2, 5, 9};
    const int order[] = {2, 5, 9, 1, 3, 4, 6, 7, 8};
    auto value = [](int row, int col) { return static_cast<float>(col == 1 ? row : 10 - row) * 0.1f; };
    auto t = makeTable(9, 2), reordered = makeTable(9, 2);
    for (int r = 1; r <= 9; ++r)
        for (int c = 1; c <= 2; ++c) {
            t->SetValue(r, c, value(r, c));
            reordered->SetValue(r, c, value(order[r - 1], c));
        }
    pic->resize(1200, 400); // room for text
    auto show = [&](std::shared_ptr<SparseMatrixSingle> table) {
        lens->SetNumDataTable(table);
        lens->SetVisibleColumns(2);
        lens->SetVisibleRows(9);
        lens->SetCellStyle(0);
        ASSERT_EQ(lens->CellStyle(), 0);
    };
    auto cells = [&] { return pic->Image().copy(QRect(pic->ToPixel(1, 1), pic->ToPixel(3, 4))); };
    show(reordered);
    const QImage expected = cells();
    show(t);
    for (int d : marked) lens->SetRowMarked(d, true);
    lens->SetFilterRows(true);
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(lens->RowMap(r), marked[r - 1]) << r;
    EXPECT_EQ(cells(), expected);
    EXPECT_EQ(coloursIn(1, 1, 3, 4), (std::set<Colour>{white, black}));
    EXPECT_EQ(coloursIn(1, 4, 3, 10), std::set<Colour>{white}); // no more marked rows
}

TEST_F(LensTest, CursorLivesOnTheOverlayOnly) {
    setCellWidth(5);
    lens->SetNumDataTable(makeTable(10, 5));
    lens->SetCellStyle(3);
    EXPECT_EQ(cursorCell(), QPoint(1, 1));
    lens->MoveCursor(3, 2);
    EXPECT_EQ(cursorCell(), QPoint(2, 3));
    for (Colour c : coloursIn(lens->HeaderLeft(), 0, 6, 11)) EXPECT_NE(c, cursorColour);
    // Another cursor box replaces the previous one.
    QTest::keyClick(pic, Qt::Key_Down);
    EXPECT_EQ(cursorCell(), QPoint(2, 4));
    for (Colour c : coloursIn(lens->HeaderLeft(), 0, 6, 11)) EXPECT_NE(c, cursorColour);
}

TEST_F(LensTest, MoveCursor) {
    lens->SetNumDataTable(makeTable(10, 12));
    lens->MoveCursor(0, 7);
    EXPECT_EQ(lens->CursorRow(), 1);
    EXPECT_EQ(lens->CursorColumn(), 7);
    lens->MoveCursor(4);
    EXPECT_EQ(lens->CursorRow(), 4);
    EXPECT_EQ(lens->CursorColumn(), 7);
    lens->MoveCursor(11, 13); // past the table: left alone
    EXPECT_EQ(lens->CursorRow(), 4);
    EXPECT_EQ(lens->CursorColumn(), 7);
    EXPECT_EQ(lens->FirstColumn(), 1); // no scrolling
    EXPECT_EQ(cursorCell(), QPoint(7, 4));
}

TEST_F(LensTest, RenderErrorWithoutATable) {
    prompter.allowed = 3;
    pic->FilledBox(0, 0, 600, 400, RGB(1, 2, 3));
    lens->SetFilterRows(true);
    lens->SetNormedCellValues(false);
    lens->SetCellStyle(2);
    ASSERT_EQ(prompter.shown.size(), 3u);
    for (const auto &s : prompter.shown) {
        EXPECT_EQ(s.style, BoxStyle::OkExclamation);
        EXPECT_EQ(s.title, "Render error");
        EXPECT_EQ(s.text, "Cannot render view. A data table not yet been assigned");
    }
    EXPECT_EQ(pic->PixelColour({5, 5}), RGB(1, 2, 3)); // nothing drawn
    EXPECT_TRUE(lens->FilterRows());
    // Before set-up as well: the table test comes first.
    TableLens bare(prompter);
    prompter.allowed = 4;
    bare.SetFilterRows(true);
    EXPECT_EQ(prompter.shown.size(), 4u);
    // The handlers do nothing until a table is bound.
    QSignalSpy over(lens.get(), &TableLens::CellMouseOver);
    moveTo(2.5, 2.5);
    QTest::keyClick(pic, Qt::Key_Down);
    EXPECT_EQ(over.count(), 0);
    EXPECT_EQ(prompter.shown.size(), 4u);
}

// ---------------------------------------------------------------- keys

TEST_F(LensTest, ArrowKeysMoveTheCursorAndPullTheWindow) {
    struct Case {
        const char *name;
        int hPos, vPos;     // scroll positions before the key
        int row, column;    // cursor before the key
        Qt::Key key;
        int cursorRow, cursorColumn, firstRow, firstColumn;
        bool redrawn;
    };
    // 100 x 100 table, window 20 rows x 10 columns.
    const Case cases[] = {
        {"right on the window's last column", 0, 0, 1, 10, Qt::Key_Right, 1, 11, 1, 2, true},
        {"right on the table's last column", 90, 0, 1, 100, Qt::Key_Right, 1, 100, 1, 91, false},
        {"up on row 1", 0, 0, 1, 1, Qt::Key_Up, 1, 1, 1, 1, false},
        {"left on column 1", 0, 0, 3, 1, Qt::Key_Left, 3, 1, 1, 1, false},
        {"down inside the window", 0, 0, 3, 4, Qt::Key_Down, 4, 4, 1, 1, false},
        {"down on the window's last row", 0, 0, 20, 4, Qt::Key_Down, 21, 4, 2, 1, true},
        {"window scrolled below the cursor", 0, 9, 5, 1, Qt::Key_Left, 5, 1, 5, 1, true},
        {"cursor two rows below the window", 0, 0, 22, 1, Qt::Key_Left, 22, 1, 1, 1, false},
        {"cursor left of the window", 10, 0, 1, 5, Qt::Key_Right, 1, 6, 1, 6, true},
        {"another key", 0, 0, 3, 4, Qt::Key_A, 3, 4, 1, 1, false},
    };
    auto t = makeTable(100, 100);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        lens->SetNumDataTable(t);
        h->setValue(c.hPos);
        v->setValue(c.vPos);
        lens->MoveCursor(c.row, c.column);
        pic->FilledBox(lens->HeaderLeft(), 0, 0.95, 0.05, RGB(1, 2, 3)); // erased by any redraw
        QImage screen = pic->ScreenImage();
        QTest::keyClick(pic, c.key);
        EXPECT_EQ(lens->CursorRow(), c.cursorRow);
        EXPECT_EQ(lens->CursorColumn(), c.cursorColumn);
        EXPECT_EQ(lens->FirstRow(), c.firstRow);
        EXPECT_EQ(lens->FirstColumn(), c.firstColumn);
        EXPECT_EQ(imageAt(lens->HeaderLeft() + 0.01, 0.01) != RGB(1, 2, 3), c.redrawn);
        if (c.key == Qt::Key_A) {
            EXPECT_EQ(pic->ScreenImage(), screen);
        }
        EXPECT_EQ(h->value(), c.hPos); // the keys leave the scroll bars
        EXPECT_EQ(v->value(), c.vPos);
    }
}

// ---------------------------------------------------------------- mouse

TEST_F(LensTest, ClickAndHoverReportDataCells) {
    auto t = makeTable(100, 100);
    t->SetValue(12, 23, 0.25f);
    lens->SetNumDataTable(t);
    h->setValue(20);
    v->setValue(10); // first row 11, first column 21
    QSignalSpy click(lens.get(), &TableLens::CellMouseClick), over(lens.get(), &TableLens::CellMouseOver);
    clickAt(3.5, 2.5); // display row 2, display column 3
    EXPECT_EQ(lens->CursorRow(), 12);
    EXPECT_EQ(lens->CursorColumn(), 23);
    ASSERT_EQ(click.count(), 1);
    EXPECT_EQ(click[0][0].toInt(), 12);
    EXPECT_EQ(click[0][1].toInt(), 23);
    EXPECT_EQ(click[0][2].toInt(), 1);
    EXPECT_EQ(cursorCell(), QPoint(3, 2)); // drawn at the clicked display row

    moveTo(3.3, 2.3);
    moveTo(3.7, 2.7); // same cell again
    ASSERT_EQ(over.count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(over[i][0].toInt(), 23); // column first
        EXPECT_EQ(over[i][1].toInt(), 12);
    }
    EXPECT_EQ(lens->HoverRow(), 12);
    EXPECT_EQ(lens->HoverColumn(), 23);
    EXPECT_EQ(pic->ToolTipText(), "R12(R12) , C23(C23): 0.250");
}

TEST_F(LensTest, ToolTipText) {
    auto t = makeTable(5, 3);
    t->SetValue(3, 2, 0.5f);
    lens->SetNumDataTable(t);
    moveTo(2.5, 3.5);
    EXPECT_EQ(pic->ToolTipText(), "R3(R3) , C2(C2): 0.500");
    // Raw values, never normalised; names shown as plain text.
    t->SetValue(1, 2, 2.0f);
    lens->SetRowName(1, "<b>caf\xC3\xA9</b>");
    moveTo(2.5, 1.5);
    EXPECT_EQ(pic->ToolTipText(), QString::fromUtf8("<b>caf\xC3\xA9</b>(R1) , C2(C2): 2.000"));
    EXPECT_FALSE(pic->toolTip().contains("<b>"));
    // Headers keep the last tip and report nothing.
    QSignalSpy over(lens.get(), &TableLens::CellMouseOver);
    moveTo(0.5, 2.5);
    moveTo(2.5, 0.5);
    EXPECT_EQ(over.count(), 0);
    EXPECT_EQ(pic->ToolTipText(), QString::fromUtf8("<b>caf\xC3\xA9</b>(R1) , C2(C2): 2.000"));
}

TEST_F(LensTest, HeaderClicksMarkRows) {
    lens->SetNumDataTable(makeTable(5, 3));
    QSignalSpy click(lens.get(), &TableLens::CellMouseClick);
    clickAt(0.5, 2.5);
    EXPECT_TRUE(lens->RowMarked(2));
    EXPECT_EQ(lens->MarkedRowCount(), 1);
    EXPECT_EQ(imageAt(0.9, 2.5), markColour);
    clickAt(0.5, 2.5);
    EXPECT_FALSE(lens->RowMarked(2));
    EXPECT_EQ(lens->MarkedRowCount(), 0);
    EXPECT_EQ(imageAt(0.9, 2.5), headerBack);
    clickAt(0.5, 2.5, Qt::RightButton);
    clickAt(2.5, 2.5, Qt::RightButton);
    EXPECT_FALSE(lens->RowMarked(2));
    EXPECT_EQ(lens->CursorRow(), 1);
    clickAt(2.5, 0.5); // header row
    clickAt(0.5, 0.5); // corner
    EXPECT_EQ(click.count(), 0);
    EXPECT_EQ(lens->CursorRow(), 1);

    // In marked-rows mode an unmarked row leaves the display.
    lens->SetRowMarked(2, true);
    lens->SetRowMarked(4, true);
    lens->SetFilterRows(true);
    clickAt(0.5, 1.5); // display row 1 shows data row 2
    EXPECT_FALSE(lens->RowMarked(2));
    EXPECT_EQ(lens->RowMap(1), 4);
    clickAt(2.5, 1.5);
    EXPECT_EQ(lens->CursorRow(), 4);
}

// A window taller and wider than the table: a display row past the last data row stands for
// data row 0 (a hover reports row 0 with row 0's tip, a click moves the cursor to row 0 and
// reports it, its header box only redraws); a display column past the last data column does
// nothing.
TEST_F(LensTest, RowsPastTheTableAreRowZeroColumnsPastItDoNothing) {
    lens->SetNumDataTable(makeTable(3, 2));
    lens->SetVisibleRows(6);
    lens->SetVisibleColumns(5);
    QSignalSpy click(lens.get(), &TableLens::CellMouseClick), over(lens.get(), &TableLens::CellMouseOver);

    for (const double x : {4.5, 3.5}) { // past the last data column
        SCOPED_TRACE(x);
        moveTo(x, 1.5);
        clickAt(x, 1.5);
        moveTo(x, 5.5);
        clickAt(x, 5.5);
    }
    EXPECT_EQ(click.count(), 0);
    EXPECT_EQ(over.count(), 0);
    EXPECT_EQ(lens->CursorRow(), 1);
    EXPECT_EQ(lens->CursorColumn(), 1);

    moveTo(2.5, 5.5); // display row 5 of a three-row table, data column 2
    ASSERT_EQ(over.count(), 1);
    EXPECT_EQ(over.at(0).at(0).toInt(), 2); // the column first
    EXPECT_EQ(over.at(0).at(1).toInt(), 0);
    EXPECT_EQ(lens->HoverRow(), 0);
    EXPECT_EQ(lens->HoverColumn(), 2);
    EXPECT_EQ(pic->ToolTipText(), QStringLiteral("(R0) , C2(C2): 0.000"));
    clickAt(2.5, 4.5);
    ASSERT_EQ(click.count(), 1);
    EXPECT_EQ(click.at(0).at(0).toInt(), 0);
    EXPECT_EQ(click.at(0).at(1).toInt(), 2);
    EXPECT_EQ(click.at(0).at(2).toInt(), 1);
    EXPECT_EQ(lens->CursorRow(), 0);
    EXPECT_EQ(lens->CursorColumn(), 2);

    clickAt(0.5, 5.5); // the header of a row without data
    EXPECT_EQ(lens->MarkedRowCount(), 0);
    EXPECT_EQ(click.count(), 1);
    EXPECT_EQ(lens->RowMap(3), 3);
    EXPECT_EQ(lens->RowMap(4), 0);
    EXPECT_EQ(lens->RowMap(6), 0);
    EXPECT_EQ(imageAt(0.9, 4.5), white); // no header box past the table
    EXPECT_EQ(imageAt(3.5, 0.5), white); // no column header past the table
}

// ---------------------------------------------------------------- cells against the literal reading

TEST_F(LensTest, CellsMatchValueLookups) {
    // Literal reading: every cell's value by Value(row, column), divided by the column's
    // Magnitude taken per cell. The drawn tiles must carry that grey for random windows,
    // marks and filtering. Values come from a small set so that ties are common.
    std::mt19937 rng(6106);
    auto t = makeTable(200, 300);
    const float pool[] = {0.5f, 1.0f, 2.0f, 3.0f};
    for (int c = 1; c <= 300; ++c)
        for (int r = 1; r <= 200; ++r)
            if (rng() % 10 == 0)
                t->SetValue(r, c, rng() % 3 == 0 ? std::uniform_real_distribution<float>(0.01f, 9)(rng) : pool[rng() % 4]);
    pic->resize(620, 430);
    lens->SetNumDataTable(t);
    lens->SetVisibleRows(20);
    lens->SetVisibleColumns(30);
    lens->SetCellStyle(1);
    ASSERT_EQ(lens->CellStyle(), 1);
    for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE(std::string("trial ") + std::to_string(trial));
        for (int r = 1; r <= 200; ++r)
            if (rng() % 8 == 0) lens->SetRowMarked(r, !lens->RowMarked(r));
        h->setValue(static_cast<int>(rng() % 300));
        v->setValue(static_cast<int>(rng() % 200));
        lens->SetFilterRows(trial % 2 == 1);
        std::vector<int> expectedRows;
        if (trial % 2 == 1) {
            for (int r = 1; r <= 200 && expectedRows.size() < 20; ++r)
                if (lens->RowMarked(r)) expectedRows.push_back(r);
        } else {
            for (int r = lens->FirstRow(); r < lens->FirstRow() + 20; ++r) expectedRows.push_back(r);
        }
        for (int dr = 1; dr <= 20; ++dr) {
            const int d = dr <= static_cast<int>(expectedRows.size()) ? expectedRows[dr - 1] : 0;
            ASSERT_EQ(lens->RowMap(dr), d);
            if (d == 0) continue;
            for (int dc = 1; dc <= 30; ++dc) {
                const int e = lens->FirstColumn() + dc - 1;
                float value = t->Value(d, e);
                const float n = t->Magnitude(0, e);
                if (n > 0) value = value / n;
                const int g = std::clamp(RoundToInt32Clamped(255.0f * value), 0, 255);
                ASSERT_EQ(imageAt(dc + 0.5, dr + 0.5), RGB(g, g, g)) << "row " << d << " column " << e;
            }
        }
    }
}

// ---------------------------------------------------------------- a real term-by-interval matrix

namespace {

// Term shares per one-hour interval of the sample corpus: the fraction of an interval's
// tweets whose text holds the term, terms numbered by first appearance.
std::shared_ptr<SparseMatrixSingle> sampleTermByInterval() {
    std::string root = QUILLMAP_FIXTURES;
    root = root.substr(0, root.rfind("/tests/fixtures"));
    std::ifstream in(root + "/data/sample_tweets.txt", std::ios::binary);
    std::string line;
    std::map<std::string, int> terms;
    std::vector<std::map<int, int>> counts; // interval -> term -> tweets
    std::vector<int> tweets;
    auto number = [](std::string_view s) {
        int v = 0;
        std::from_chars(s.data(), s.data() + s.size(), v);
        return v;
    };
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream ss(line);
        for (std::string f; std::getline(ss, f, '\t');) fields.push_back(f);
        if (fields.size() < 3 || fields[0].size() < 13) continue;
        const int day = number(std::string_view(fields[0]).substr(8, 2));
        const int hour = number(std::string_view(fields[0]).substr(11, 2));
        const int interval = day * 24 + hour;
        if (interval >= static_cast<int>(counts.size())) {
            counts.resize(static_cast<size_t>(interval) + 1);
            tweets.resize(static_cast<size_t>(interval) + 1);
        }
        ++tweets[static_cast<size_t>(interval)];
        std::set<int> seen;
        std::stringstream words(fields[2]);
        for (std::string w; words >> w;) seen.insert(terms.emplace(w, static_cast<int>(terms.size()) + 1).first->second);
        for (int term : seen) ++counts[static_cast<size_t>(interval)][term];
    }
    int first = 0;
    while (first < static_cast<int>(tweets.size()) && tweets[static_cast<size_t>(first)] == 0) ++first;
    auto m = makeTable(static_cast<int>(terms.size()), static_cast<int>(tweets.size()) - first);
    for (size_t i = static_cast<size_t>(first); i < counts.size(); ++i)
        for (auto [term, n] : counts[i])
            m->SetValue(term, static_cast<int>(i) - first + 1, static_cast<float>(n) / static_cast<float>(tweets[i]));
    return m;
}

} // namespace

TEST_F(LensTest, SampleTermByIntervalMatrixDrawsInEveryStyle) {
    auto m = sampleTermByInterval();
    ASSERT_GT(m->RowCount(), 500);
    ASSERT_GT(m->ColCount(), 60);
    pic->resize(1364, 400);
    lens->InitializeTLCtl(&form, pic, h, v);
    for (int style = 0; style <= 4; ++style) {
        SCOPED_TRACE(std::string("style ") + std::to_string(style));
        // The interval lens's set-up: all intervals at once, as many rows as fit, raw shares.
        lens->SetNumDataTable(m);
        lens->SetVisibleColumns(m->ColCount());
        lens->SetVisibleRows(lens->MaxVisibleRows());
        lens->SetCellStyle(static_cast<uint8_t>(style));
        lens->SetNormedCellValues(false);
        for (int r = 1; r <= m->RowCount(); ++r) lens->SetRowName(r, std::string("term") + std::to_string(r));
        EXPECT_EQ(lens->CellStyle(), style == 0 ? 1 : style); // cells far too narrow for text
        EXPECT_EQ(lens->RowName(lens->VisibleRows()), std::string("term") + std::to_string(lens->VisibleRows()));
        auto cellColours = coloursIn(1, 1, m->ColCount() + 1, lens->VisibleRows() + 1);
        EXPECT_GT(cellColours.size(), 1u);
        EXPECT_TRUE(coloursIn(1, 0, m->ColCount() + 1, 1).count(headerBack));
        for (Colour c : coloursIn(lens->HeaderLeft(), 0, m->ColCount() + 1, lens->VisibleRows() + 1))
            EXPECT_NE(c, cursorColour);
        EXPECT_EQ(cursorCell(), QPoint(1, 1));
    }
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(LensTest, ACursorKeyRepaintsTwoCells) {
    setCellWidth(10);
    pic->move(0, 0);
    form.resize(pic->width(), pic->height());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    lens->SetNumDataTable(makeTable(50, 50));
    lens->SetCellStyle(1);
    lens->MoveCursor(3, 4);
    QTest::qWait(20);

    struct Recorder : QObject {
        QRegion painted;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::Paint) painted |= static_cast<QPaintEvent *>(e)->region();
            return false;
        }
    } rec;
    pic->installEventFilter(&rec);
    QTest::keyClick(pic, Qt::Key_Down);
    for (int i = 0; i < 10 && rec.painted.isEmpty(); ++i) QTest::qWait(10);
    ASSERT_EQ(lens->CursorRow(), 4);
    EXPECT_EQ(cursorCell(), QPoint(4, 4));
    // The old and the new cursor cell, nothing else.
    const QRect oldCell(pic->ToPixel(4.2, 3.2), pic->ToPixel(4.8, 3.8));
    const QRect newCell(pic->ToPixel(4.2, 4.2), pic->ToPixel(4.8, 4.8));
    EXPECT_TRUE(rec.painted.contains(oldCell));
    EXPECT_TRUE(rec.painted.contains(newCell));
    const QRect bounds = rec.painted.boundingRect();
    EXPECT_LE(bounds.width(), pic->ToPixel(5.1, 0).x() - pic->ToPixel(3.9, 0).x());
    EXPECT_LE(bounds.height(), pic->ToPixel(0, 5.1).y() - pic->ToPixel(0, 2.9).y());
}
