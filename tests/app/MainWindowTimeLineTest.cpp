// The time line from the main window on the road fixture (ten tweets over 60 hours in
// 6-hour intervals): the bars, the novelty line and the event marks as drawn, the hover
// boxes, details and tool tip, the click that selects an interval, the double-click copy,
// and handlers run by the drawing's yields.
#include "engine/TextStream.h"
#include "platform/PictureBox.h"
#include "tests/app/MainWindowTestSupport.h"
#include "views/PointMap2D.h"
#include "views/TableLens.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <vector>

namespace quillmap::testing {
namespace {

constexpr Colour white = RGB(255, 255, 255);
constexpr Colour black = RGB(0, 0, 0);
constexpr Colour volumeGrey = RGB(150, 150, 150);
constexpr Colour linkGrey = RGB(100, 100, 100);
constexpr Colour red = RGB(255, 0, 0);
constexpr Colour navy = RGB(0, 0, 128);
constexpr Colour hoverGrey = RGB(50, 50, 50);
constexpr Colour purple = RGB(160, 0, 160);

// Records the pictures put on the clipboard.
class ClipboardPrompter : public ScriptedPrompter {
public:
    void SetClipboardImage(const QImage &image) override { images.push_back(image); }
    std::vector<QImage> images;
};

Colour colourAt(const QImage &image, QPoint p) { return FromQColor(image.pixelColor(p)); }

int countColour(const QImage &image, Colour c) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += colourAt(image, QPoint(x, y)) == c;
    return n;
}

// Empty when both pictures have the same size and pixel colours; else the first difference.
std::string pictureDifference(const QImage &a, const QImage &b) {
    if (a.size() != b.size())
        return "sizes differ: " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " vs " +
               std::to_string(b.width()) + "x" + std::to_string(b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (colourAt(a, QPoint(x, y)) != colourAt(b, QPoint(x, y)))
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       std::to_string(colourAt(a, QPoint(x, y))) + " vs " + std::to_string(colourAt(b, QPoint(x, y)));
    return {};
}

class TimeLineTest : public WindowSandbox {
protected:
    void SetUp() override {
        WindowSandbox::SetUp();
        PutSfdpOnPath();
        PutStopLists();
        window_.reset(new MainWindow(prompter, QString()));
        window_->SetProgramFolder(Dir("program"));
        window_->Start();
        // The time-line tab shown, so that the chart and the table lens have their sizes.
        Find<QTabWidget>("MainTabs")->setCurrentIndex(1);
        QApplication::processEvents();
        chart = Find<PictureBox>("Chart");
        ASSERT_NE(chart, nullptr);
    }
    void TearDown() override {
        turns.reset();
        window_.reset();
        prompter.ExpectAllShown();
        WindowSandbox::TearDown();
    }

    const TableLens &Lens() { return *W().intervalTableLens(); }

    QString road() {
        const QString path = Dir("lists") + QStringLiteral("/road8.txt_"); // "_": no short-link question
        return QFileInfo::exists(path) ? path : PutRoad();
    }
    void Load() {
        PressLoad(road());
        ASSERT_EQ(W().Session().Corpus->DocumentCount(), 10);
    }
    void Index() { PressIndex(); }
    // Events: interval 1 gets "Opening" and "Second", interval 5 "Midnight".
    void ReadEvents() {
        prompter.ExpectOpenFile({Dir("cwd"), road(), fixture("events.txt")});
        QTest::mouseClick(Find<QPushButton>("GetTL"), Qt::LeftButton);
        prompter.ExpectAllShown();
    }
    void Build(const QString &length = QStringLiteral("6")) {
        PressBuild(length);
        prompter.ExpectAllShown();
        ASSERT_TRUE(W().Session().TS);
    }
    void Road(bool events = false) {
        Load();
        Index();
        if (events) ReadEvents();
        Build();
        ASSERT_EQ(W().Session().TS->IntervalCount(), 11);
    }

    // The pixel of a chart point (x in intervals, y from 0 at the bottom to 1 at the top).
    QPoint At(double x, double y) const { return chart->ToPixel(x, y); }
    Colour Drawn(double x, double y) const { return colourAt(chart->Image(), At(x, y)); }
    Colour Shown(double x, double y) const { return colourAt(chart->ScreenImage(), At(x, y)); }
    // The left edge of the box outline that starts at interval k, half-way up.
    QPoint BoxEdge(double k) const {
        const double px = (k - chart->ScaleLeft()) * chart->WidthPixels() / chart->ScaleWidth();
        return QPoint(static_cast<int>(std::floor(px + 0.5)), At(k, 0.5).y());
    }
    Colour ShownAt(QPoint p) const { return colourAt(chart->ScreenImage(), p); }

    // The mouse as the window system moves it over the chart, and as the maps call in.
    void MoveTo(double x, double y = 0.5) {
        const QPoint p = At(x, y);
        QMouseEvent ev(QEvent::MouseMove, QPointF(p), chart->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &ev);
    }
    void CallMove(float x) { emit chart->MouseMove(0, 0, x, 0); }
    void ClickAt(double x, double y = 0.5) { QTest::mouseClick(chart, Qt::LeftButton, {}, At(x, y)); }
    void DoubleClickAt(double x, double y = 0.5) {
        const QPoint p = At(x, y);
        QTest::mousePress(chart, Qt::LeftButton, {}, p);
        QTest::mouseRelease(chart, Qt::LeftButton, {}, p);
        QTest::mouseDClick(chart, Qt::LeftButton, {}, p);
        QTest::mouseRelease(chart, Qt::LeftButton, {}, p);
    }
    void ExpectCopyQuestion(Answer answer, std::function<void()> whileShown = {}) {
        prompter.Expect({BoxStyle::YesNo, QStringLiteral("Copy"), QStringLiteral("Copy Temporal View to Clipboard?"),
                         answer, false, std::move(whileShown)});
    }
    QString Details() { return Find<QLabel>("ChartDetails")->text(); }

    // Runs `action` once, at the `turn`-th turn of the message loop that the yields of the
    // `drawing`-th drawing of the chart from now give (the first comes after the novelty
    // line, the others after each homogeneity segment; the chart's picture is the layer
    // drawn to only while a drawing runs), and sets `during`. Every yield turns the loop.
    void DuringDrawing(int drawing, int turn, std::function<void()> action) {
        W().SetYieldInterval(0);
        during = false;
        turns = std::make_unique<QTimer>();
        turns->setInterval(0);
        QObject::connect(turns.get(), &QTimer::timeout,
                         [this, drawing, turn, action, phase = 0, seen = 0, was = false]() mutable {
            const bool drawingNow = chart->Persistent();
            if (drawingNow && !was) {
                ++phase;
                seen = 0;
            }
            was = drawingNow;
            if (drawingNow && phase == drawing && ++seen == turn) {
                turns->stop();
                during = true;
                action();
            }
        });
        turns->start();
    }

    ClipboardPrompter prompter;
    PictureBox *chart = nullptr;
    std::unique_ptr<QTimer> turns;
    bool during = false;
};

// The chart takes the table lens's horizontal scale, so interval i stands under lens column
// i. Counts per interval 3, 1, 1, 1, 0, ... of at most 3; one link in interval 1 (of three
// tweets) and one in interval 2 (its only tweet). Novelty with the default period 1 starts
// at interval 2: 1 - cos(interval 1, interval 2) = 1 - 1/sqrt(2), interval 1 holding coffee
// 2/3, market 1/3, news 2/3, interval 2 coffee 1, market 1. The points below lie clear of
// the sentiment and homogeneity lines.
TEST_F(TimeLineTest, BarsNoveltyAndEventMarksAsDrawn) {
    Road(true);
    auto *lensBox = Find<PictureBox>("TIFMViewContainer");
    EXPECT_EQ(chart->ScaleLeft(), lensBox->ScaleLeft());
    EXPECT_EQ(chart->ScaleWidth(), lensBox->ScaleWidth());
    EXPECT_EQ(chart->ScaleTop(), 1);
    EXPECT_EQ(chart->ScaleHeight(), -1);
    EXPECT_TRUE(chart->isEnabled());
    EXPECT_FALSE(chart->Persistent()); // the hover boxes go to the overlay

    const double nov2 = 1 - 1 / std::sqrt(2.0);
    const struct {
        const char *name;
        double x, y;
        Colour want;
    } points[] = {
        {"interval 1: full volume above its link third", 1.1, 0.8, volumeGrey},
        {"interval 1: link share 1/3 at the bottom", 1.1, 0.1, linkGrey},
        {"interval 2: volume 1/3, all of it with links", 2.9, 0.1, linkGrey},
        {"interval 2: nothing above 1/3", 2.9, 0.45, white},
        {"interval 4: volume 1/3 without links", 4.1, 0.05, volumeGrey},
        {"interval 5: no tweets, no bar", 5.1, 0.05, white},
        {"novelty: flat from the left edge of interval 2", 2.1, nov2, red},
        {"novelty: nothing left of interval 2", 1.9, nov2, linkGrey},
        {"event mark of interval 1 over its bar", 1.45, 0.95, navy},
        {"event mark of interval 5", 5.45, 0.95, navy},
        {"no event in interval 4", 4.45, 0.95, white},
    };
    for (const auto &p : points) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(Drawn(p.x, p.y), p.want);
    }

    // A novelty period that is not a whole number 1 to 255 draws no novelty line.
    for (const char *period : {"0", "256", "abc", ""}) {
        SCOPED_TRACE(period);
        Find<QLineEdit>("NovWinSz")->setText(QString::fromLatin1(period));
        Build();
        EXPECT_EQ(countColour(chart->Image(), red), 0);
        EXPECT_EQ(Drawn(1.1, 0.1), linkGrey); // the rest is drawn
    }
    Find<QLineEdit>("NovWinSz")->setText(QStringLiteral("1"));
    Build();
    EXPECT_GT(countColour(chart->Image(), red), 0);
}

// Over an interval: its hover box, the selection box (left of interval 1 before the first
// selection), the details, the event text as tool tip and the interval map's hovered node. Within one interval nothing is
// redrawn; X = 0 and a pointer over no interval of the model pick nothing.
TEST_F(TimeLineTest, HoverFramesTheIntervalAndWritesItsDetails) {
    Road(true);
    EXPECT_EQ(W().hoverInterval(), 0);
    const QSize chartSize = chart->size();

    MoveTo(2.5);
    EXPECT_EQ(W().hoverInterval(), 2);
    EXPECT_EQ(W().intervalMap()->HoverNode(), 1);
    EXPECT_EQ(ShownAt(BoxEdge(2)), hoverGrey);
    EXPECT_EQ(ShownAt(BoxEdge(0)), purple); // SelectedInterval 0
    EXPECT_EQ(colourAt(chart->Image(), BoxEdge(2)), white); // the boxes are not in the picture
    EXPECT_EQ(Details().toStdString(),
              "1 docs @ INT #2 (01/05/2011 06:00:00), NOV=29%, HOM=%, LR=1.00, SENT+ 5.00(5) , SENT- 1.00(1)");
    EXPECT_EQ(chart->ToolTipText(), "");
    QApplication::processEvents(); // the details line's text moves nothing
    EXPECT_EQ(chart->size(), chartSize);

    // Moving within the interval changes nothing (the overlay cleared by hand stays clear).
    chart->ClearOverlay();
    MoveTo(2.8, 0.9);
    EXPECT_EQ(pictureDifference(chart->ScreenImage(), chart->Image()), "");

    const struct {
        const char *name;
        double x;
        int32_t hover;
        const char *details;
        const char *toolTip;
    } moves[] = {
        {"interval 1: three tweets, two events", 1.5, 1,
         "3 docs @ INT #1 (01/05/2011), NOV=%, HOM=38%, LR=0.33, SENT+ 2.00(1) , SENT- 2.67(1)", "|Opening|Second"},
        {"interval 5: no tweets, an event; nothing like interval 4 before it", 5.5, 5,
         "0 docs @ INT #5 (02/05/2011), NOV=100%, HOM=%, LR=0.00, SENT+ 0.00(0) , SENT- 0.00(0)", "|Midnight"},
        {"interval 7", 7.2, 7,
         "1 docs @ INT #7 (02/05/2011 12:00:00), NOV=100%, HOM=%, LR=0.00, SENT+ 1.00(1) , SENT- 4.00(4)", ""},
        {"the row-header strip left of interval 1", 0.5, 0, "", ""},
    };
    for (const auto &m : moves) {
        SCOPED_TRACE(m.name);
        MoveTo(m.x);
        EXPECT_EQ(W().hoverInterval(), m.hover);
        EXPECT_EQ(Details().toStdString(), m.details);
        EXPECT_EQ(chart->ToolTipText().toStdString(), m.toolTip);
        EXPECT_EQ(ShownAt(BoxEdge(0)), purple);
        if (m.hover > 0) EXPECT_EQ(ShownAt(BoxEdge(m.hover)), hoverGrey);
    }
    EXPECT_EQ(ShownAt(BoxEdge(7)), colourAt(chart->Image(), BoxEdge(7))); // the old hover box is gone

    // As the maps call in: X is the interval number; 0 changes nothing, and numbers past
    // the last interval pick none.
    CallMove(3);
    EXPECT_EQ(W().hoverInterval(), 3);
    CallMove(0);
    EXPECT_EQ(W().hoverInterval(), 3);
    CallMove(-2.5f);
    EXPECT_EQ(W().hoverInterval(), 3);
    CallMove(12);
    EXPECT_EQ(W().hoverInterval(), 0);
    EXPECT_EQ(Details(), "");
    EXPECT_EQ(W().intervalMap()->HoverNode(), -1);
}

// A click selects the hovered interval: SelectedInterval, the table lens's cursor column,
// the interval map's selected node, one black box, the interval's tweets in the list and its
// terms in the interval lists. A click with no interval hovered, or while a build runs, does nothing;
// both numbers survive a rebuild, and a click on an interval the new model lacks selects
// nothing.
TEST_F(TimeLineTest, ClickSelectsTheHoveredInterval) {
    Road();
    const int32_t cursorRow = Lens().CursorRow(), cursorColumn = Lens().CursorColumn();
    ClickAt(0.5); // over the row headers: no interval hovered
    EXPECT_EQ(W().selectedInterval(), 0);
    EXPECT_EQ(Lens().CursorColumn(), cursorColumn);

    MoveTo(3.5);
    ClickAt(3.5);
    EXPECT_EQ(W().selectedInterval(), 3);
    EXPECT_EQ(Lens().CursorColumn(), 3);
    EXPECT_EQ(Lens().CursorRow(), cursorRow); // row 0 leaves the cursor's row
    EXPECT_EQ(W().intervalMap()->SelectedNode(), 2);
    EXPECT_EQ(ShownAt(BoxEdge(3)), black);
    EXPECT_EQ(ShownAt(BoxEdge(0)), colourAt(chart->Image(), BoxEdge(0))); // no purple box any more
    EXPECT_EQ(colourAt(chart->Image(), BoxEdge(3)), white);

    // The tweet list shows the selected interval's tweets.
    MoveTo(1.5);
    ClickAt(1.5);
    EXPECT_EQ(W().selectedInterval(), 1);
    EXPECT_EQ(Find<QTreeWidget>("TweetView")->topLevelItemCount(), 3);
    EXPECT_EQ(Find<QLabel>("TweetViewSummary")->text().toStdString(),
              "SHOWING THE 3 TWEETS FROM: 01/05/2011 TO: 01/05/2011 06:00:00");
    // ... and the interval lists its terms: coffee, market and news.
    EXPECT_EQ(Find<QGroupBox>("IntervalTerms_Frame")->title(), "Interval #1 Term Statistics");
    EXPECT_EQ(Find<QTreeWidget>("IntWords")->topLevelItemCount(), 3);
    MoveTo(3.5);
    ClickAt(3.5);
    EXPECT_EQ(Find<QTreeWidget>("TweetView")->topLevelItemCount(), 1);

    // The next hover shows the selection in purple beside the hover box.
    MoveTo(6.5);
    EXPECT_EQ(ShownAt(BoxEdge(3)), purple);
    EXPECT_EQ(ShownAt(BoxEdge(6)), hoverGrey);
    EXPECT_EQ(W().selectedInterval(), 3);

    // A click while a build runs (here from its drawing's yield) selects nothing.
    MoveTo(9.5);
    DuringDrawing(1, 1, [&] { emit chart->Click(); });
    Build();
    EXPECT_TRUE(during);
    EXPECT_EQ(W().hoverInterval(), 9);
    EXPECT_EQ(W().selectedInterval(), 3);

    // Twelve-hour intervals: six of them. Interval 9 is still the hovered one and is gone.
    prompter.Expect({BoxStyle::OkCancel, QStringLiteral("Interval length warning"),
                     QStringLiteral("Model will have fewer than 10 intervals. Proceed anyway?")});
    Build(QStringLiteral("12"));
    ASSERT_EQ(W().Session().TS->IntervalCount(), 6);
    const int32_t boundColumn = Lens().CursorColumn();
    emit chart->Click();
    EXPECT_EQ(W().selectedInterval(), 3);
    EXPECT_EQ(Lens().CursorColumn(), boundColumn);
    MoveTo(5.5);
    ClickAt(5.5);
    EXPECT_EQ(W().selectedInterval(), 5);
    EXPECT_EQ(Lens().CursorColumn(), 5);
}

// The interval table lens reaches the time line: a hover over a cell hovers its column's
// interval, a click selects it.
TEST_F(TimeLineTest, TheIntervalTableLensReachesTheTimeLine) {
    Road();
    auto *lensBox = Find<PictureBox>("TIFMViewContainer");
    const QPoint cell = lensBox->ToPixel(4.5, 1.5); // row 1, column 4
    QMouseEvent move(QEvent::MouseMove, QPointF(cell), lensBox->mapToGlobal(QPointF(cell)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(lensBox, &move);
    EXPECT_EQ(W().hoverInterval(), 4);
    EXPECT_EQ(Details().left(16), "1 docs @ INT #4 ");
    EXPECT_EQ(ShownAt(BoxEdge(4)), hoverGrey);
    QTest::mouseClick(lensBox, Qt::LeftButton, {}, lensBox->ToPixel(6.5, 1.5));
    EXPECT_EQ(W().selectedInterval(), 6);
    EXPECT_EQ(Lens().CursorColumn(), 6);
    EXPECT_EQ(ShownAt(BoxEdge(6)), black);
}

// Before any model: the pointer picks nothing, a click selects nothing and a double-click
// offers nothing.
TEST_F(TimeLineTest, NothingBeforeTheFirstBuild) {
    MoveTo(2.5);
    CallMove(2);
    EXPECT_EQ(W().hoverInterval(), 0);
    EXPECT_EQ(Details(), "");
    emit chart->Click();
    EXPECT_EQ(W().selectedInterval(), 0);
    DoubleClickAt(2.5); // a box here would be unexpected
    EXPECT_EQ(prompter.Shown(), 0);
}

// A double-click first clicks, so the hovered interval is selected before the copy is
// offered; Yes puts the drawn chart, without the overlay's boxes, on the clipboard.
TEST_F(TimeLineTest, DoubleClickCopiesTheChart) {
    Road(true);
    const QImage drawn = chart->Image();
    MoveTo(4.5);
    ExpectCopyQuestion(Answer::No, [&] { EXPECT_EQ(W().selectedInterval(), 4); });
    DoubleClickAt(4.5);
    prompter.ExpectAllShown();
    EXPECT_TRUE(prompter.images.empty());

    ExpectCopyQuestion(Answer::Yes);
    DoubleClickAt(4.5);
    prompter.ExpectAllShown();
    ASSERT_EQ(prompter.images.size(), 1u);
    EXPECT_EQ(pictureDifference(prompter.images[0], drawn), "");
    // Drawn again, the same; a drawing clears the overlay's boxes with the picture.
    EXPECT_EQ(pictureDifference(chart->Image(), drawn), "");
    EXPECT_EQ(pictureDifference(chart->ScreenImage(), drawn), "");
    EXPECT_EQ(W().selectedInterval(), 4);
}

// Handlers run by the drawing's yields: a hover draws its boxes on the overlay and leaves
// the picture as an undisturbed drawing makes it; a rebuild asked for meanwhile replaces
// the model under the drawing, which starts again on the new one. Each case compares the
// picture it leaves (copied to the clipboard by the next double-click) with the
// undisturbed drawing that double-click makes.
TEST_F(TimeLineTest, HandlersRunDuringTheDrawing) {
    Road(true);
    auto copyAndRedraw = [&] {
        prompter.images.clear();
        ExpectCopyQuestion(Answer::Yes);
        DoubleClickAt(2.5);
        prompter.ExpectAllShown();
        EXPECT_EQ(prompter.images.size(), 1u);
    };

    // A hover from the interval map between two homogeneity segments of the drawing at
    // the end of a build.
    DuringDrawing(1, 3, [&] { CallMove(7); });
    Build();
    EXPECT_TRUE(during);
    EXPECT_EQ(W().hoverInterval(), 7);
    EXPECT_EQ(Details().left(16), "1 docs @ INT #7 ");
    EXPECT_EQ(ShownAt(BoxEdge(7)), hoverGrey);
    copyAndRedraw();
    EXPECT_EQ(pictureDifference(prompter.images.front(), chart->Image()), "");

    // A rebuild in 12-hour intervals without a novelty period, during the second drawing
    // of a double-click. Nothing of the old model's drawing is left, on the overlay either.
    const TextStream *before = W().Session().TS.get();
    DuringDrawing(2, 2, [&] {
        Find<QLineEdit>("NovWinSz")->setText(QStringLiteral("0"));
        prompter.Expect({BoxStyle::OkCancel, QStringLiteral("Interval length warning"),
                         QStringLiteral("Model will have fewer than 10 intervals. Proceed anyway?")});
        Find<QLineEdit>("IntervalLen")->setText(QStringLiteral("12"));
        QTest::mouseClick(Find<QPushButton>("BuildModels"), Qt::LeftButton);
    });
    copyAndRedraw();
    EXPECT_TRUE(during);
    ASSERT_NE(W().Session().TS.get(), before);
    ASSERT_EQ(W().Session().TS->IntervalCount(), 6);
    EXPECT_FALSE(chart->Persistent());
    const QImage rebuilt = chart->Image();
    EXPECT_EQ(pictureDifference(chart->ScreenImage(), rebuilt), "");
    EXPECT_EQ(countColour(rebuilt, red), 0);
    EXPECT_EQ(Drawn(3.45, 0.95), navy); // "Midnight" is in interval 3 now
    copyAndRedraw();
    EXPECT_EQ(pictureDifference(prompter.images.front(), rebuilt), "");
}

} // namespace
} // namespace quillmap::testing
