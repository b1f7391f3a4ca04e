// Pictures drawn at their boxes' final sizes, with the real sfdp: the maps after the first
// opening of the "Cluster Explorer" tab, after window resizes and after a click on the
// interval map; the time line and the interval table lens after a build, after resizes and
// after "Redraw", with chart interval i standing over lens column i.
#include "engine/TextStream.h"
#include "platform/PictureBox.h"
#include "tests/app/MainWindowTestSupport.h"
#include "views/PointMap2D.h"
#include "views/TableLens.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <string>

namespace quillmap::testing {
namespace {

// Lets pending layouts, resizes and the redraws they ask for run.
void settle() {
    for (int i = 0; i < 6; ++i) {
        QApplication::processEvents();
        QTest::qWait(10);
    }
}

// Empty when both pictures have the same size and pixels; else the first difference.
std::string pictureDifference(const QImage &shown, const QImage &fresh) {
    if (shown.size() != fresh.size())
        return "sizes differ: " + std::to_string(shown.width()) + "x" + std::to_string(shown.height()) + " vs " +
               std::to_string(fresh.width()) + "x" + std::to_string(fresh.height());
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != fresh.pixel(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
    return {};
}

const QSize kSizes[] = {QSize(1600, 1000), QSize(1280, 800), QSize(1364, 860)};

class ViewSizesTest : public WindowSandbox {
protected:
    void SetUp() override {
        WindowSandbox::SetUp();
        StartPrepared(); // no start-up warning; the maps use the real program below
        UseRealGraphviz();
    }

    void OpenTab(int tab) {
        WindowSandbox::OpenTab(tab);
        ASSERT_EQ(Find<QTabWidget>("MainTabs")->currentIndex(), tab);
        settle();
    }
    // Ten tweets over 60 hours in 6-hour intervals: 11 intervals.
    void Road() {
        LoadIndexBuildRoad();
        ASSERT_TRUE(W().Session().TS);
        ASSERT_EQ(W().Session().TS->IntervalCount(), 11);
        settle();
    }
    void Trigger(const char *action) {
        auto *a = W().findChild<QAction *>(QLatin1String(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }

    // The map shows what a drawing at its box's present size shows, and every node stands
    // inside the box.
    static void ExpectDrawnAtItsSize(PointMap2D &map) {
        ASSERT_TRUE(map.IsSet());
        PictureBox &box = *map.PM2DCtlObject();
        const QImage shown = box.Image();
        EXPECT_EQ(shown.size(), box.size());
        map.RenderView(true, false);
        EXPECT_EQ(pictureDifference(shown, box.Image()), "");
        const QRect inside(QPoint(0, 0), box.size());
        for (int32_t k = 0; k < map.NodeCount(); ++k)
            EXPECT_TRUE(inside.contains(box.ToPixel(map.NodeX(k), map.NodeY(k)))) << "node " << k;
    }

    // The chart and the lens show what they draw afresh at their present sizes ("Redraw", and
    // the lens's present cell style chosen again), and interval i of the chart starts at the
    // screen column where lens column i starts.
    void ExpectChartOverLens() {
        auto *chart = Find<PictureBox>("Chart");
        auto *lens = Find<PictureBox>("TIFMViewContainer");
        const QImage chartShown = chart->Image(), lensShown = lens->Image();
        EXPECT_EQ(chartShown.size(), chart->size());
        EXPECT_EQ(lensShown.size(), lens->size());
        const std::string style = "mTIVCell(" + std::to_string(W().intervalTableLens()->CellStyle()) + ")";
        Trigger(style.c_str());
        EXPECT_EQ(pictureDifference(lensShown, lens->Image()), "") << "the lens";
        Trigger("mTVRedraw");
        EXPECT_EQ(pictureDifference(chartShown, chart->Image()), "") << "the chart";
        for (int32_t i = 1; i <= W().Session().TS->IntervalCount() + 1; ++i) {
            const int chartX = chart->mapTo(&W(), chart->ToPixel(i, 0.5)).x();
            const int lensX = lens->mapTo(&W(), lens->ToPixel(i, 0.5)).x();
            EXPECT_EQ(chartX, lensX) << "interval " << i;
        }
    }
};

TEST_F(ViewSizesTest, MapsAreDrawnAtTheirBoxesFinalSizes) {
    Road();
    OpenTab(2); // builds the interval map and the word map, then moves the shared panels in
    ExpectDrawnAtItsSize(*W().intervalMap());
    ExpectDrawnAtItsSize(*W().wordMap());
    for (const QSize size : kSizes) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        W().resize(size);
        settle();
        ExpectDrawnAtItsSize(*W().intervalMap());
        ExpectDrawnAtItsSize(*W().wordMap());
    }

    // A click on an interval node selects the interval (its tweets, its term lists) and maps
    // its tweets; the three maps then show their whole pictures.
    PointMap2D &intervals = *W().intervalMap();
    const int32_t busiest = BusiestInterval(*W().Session().TS);
    intervals.Map_MouseMove(0, 0, intervals.NodeX(busiest - 1), intervals.NodeY(busiest - 1));
    ASSERT_GE(intervals.HoverNode(), 0);
    intervals.Map_Click();
    settle();
    ASSERT_GT(W().selectedInterval(), 0);
    ExpectDrawnAtItsSize(intervals);
    ExpectDrawnAtItsSize(*W().wordMap());
    ExpectDrawnAtItsSize(*W().tweetMap());

    // Back on the time-line tab and here again: no map left at another size.
    OpenTab(1);
    W().resize(kSizes[0]);
    settle();
    OpenTab(2);
    for (PointMap2D *map : {W().intervalMap(), W().wordMap(), W().tweetMap()}) ExpectDrawnAtItsSize(*map);
}

TEST_F(ViewSizesTest, TimeLineStandsOverTheIntervalLensAtEverySize) {
    OpenTab(1);
    Road();
    ExpectChartOverLens();
    for (const QSize size : kSizes) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        W().resize(size);
        settle();
        ExpectChartOverLens();
    }
}

} // namespace
} // namespace quillmap::testing
