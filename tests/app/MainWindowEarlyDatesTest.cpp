// Corpora dated before 01 Jan 2011 00:00:01, from the main window: a 2009 export and one
// that spans that date load sorted with their elapsed times counted from the earliest
// tweet, and build their models and time line as the same tweets dated later in 2011 do.
#include "engine/TextStream.h"
#include "platform/PictureBox.h"
#include "tests/app/MainWindowTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <string>
#include <vector>

namespace quillmap::testing {
namespace {

using Column = std::vector<std::string>;

class EarlyDatesTest : public WindowSandbox {
protected:
    void SetUp() override {
        WindowSandbox::SetUp();
        PutSfdpOnPath();
        PutStopLists();
    }

    // What a load, the indexes and a 6-hour model build leave: the elapsed hours and the
    // authors in row order, the interval count and the chart as drawn.
    struct Road {
        Column elapsed, authors, dates;
        int32_t intervals = 0;
        QImage chart;
    };

    // Loads bytes as a layout-8 file whose name ends in "_" (no short-link question), then
    // indexes and builds the models in 6-hour intervals with the time line shown.
    Road Run(const QString &name, const QByteArray &bytes) {
        Road road;
        MainWindow &w = StartWindow();
        Find<QTabWidget>("MainTabs")->setCurrentIndex(1); // the chart gets its size
        QApplication::processEvents();
        Find<QCheckBox>("Radian")->setChecked(false);
        PressLoad(Put(name + QStringLiteral(".txt_"), bytes)); // newest first: reversed, no note
        prompter_.ExpectAllShown();
        const DocumentSet &c = *w.Session().Corpus;
        EXPECT_EQ(c.ElapsedTimeField(), 16);
        EXPECT_EQ(c.FieldName(16), "Elapsed_Hours");
        for (int32_t d = 0; d < c.DocumentCount(); ++d) {
            road.elapsed.push_back(c.Text(d, 16));
            road.authors.push_back(c.Text(d, 1));
            road.dates.push_back(c.Text(d, 0));
        }
        PressIndex();
        PressBuild(QStringLiteral("6"));
        prompter_.ExpectAllShown();
        EXPECT_TRUE(w.Session().TS && w.Session().TAGTS && w.Session().LINKTS && w.Session().MENTS && w.Session().USETS);
        if (w.Session().TS) road.intervals = w.Session().TS->IntervalCount();
        road.chart = Find<PictureBox>("Chart")->Image();
        return road;
    }
};

// The road fixture's ten tweets over 60 hours as they stand (May 2011), moved to May 2009,
// and moved to 31 Dec 2010 - 2 Jan 2011, across the old base date.
TEST_F(EarlyDatesTest, CorporaBefore2011AreSortedAndModelledLikeLaterOnes) {
    const QByteArray file = ReadFile(fixture("road8.txt"));
    const Road reference = Run(QStringLiteral("road2011"), file);
    ASSERT_EQ(reference.intervals, 11);
    ASSERT_EQ(reference.elapsed, (Column{"0", "1", "5", "6", "14", "20", "30", "41", "50", "60"}));
    ASSERT_EQ(reference.authors, (Column{"ann", "bob", "cat", "dan", "ann", "bob", "cat", "dan", "ann", "bob"}));
    QImage blank = reference.chart;
    blank.fill(reference.chart.pixel(0, 0));
    ASSERT_NE(reference.chart, blank); // the time line is drawn

    QByteArray in2009 = file;
    in2009.replace("+0000 2011", "+0000 2009");
    QList<QByteArray> lines = file.split('\n');
    for (QByteArray &line : lines) {
        if (line.contains("May 01 ")) line.replace("May 01 ", "Dec 31 ").replace("+0000 2011", "+0000 2010");
        line.replace("May 02 ", "Jan 01 ").replace("May 03 ", "Jan 02 ");
    }
    const QByteArray acrossTheBase = lines.join('\n');

    const struct {
        const char *name;
        QByteArray bytes;
        const char *first, *last; // the converted dates of the earliest and the latest tweet
    } cases[] = {
        {"2009", in2009, "01/05/09 00:00:00", "03/05/09 12:00:00"},
        {"across 01 Jan 2011", acrossTheBase, "31/12/10 00:00:00", "02/01/11 12:00:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.bytes, file);
        const Road road = Run(QLatin1String(c.name).toString().replace(QLatin1Char(' '), QLatin1Char('_')), c.bytes);
        ASSERT_EQ(road.dates.size(), 10u);
        EXPECT_EQ(road.dates.front(), c.first);
        EXPECT_EQ(road.dates.back(), c.last);
        EXPECT_EQ(road.elapsed, reference.elapsed);
        EXPECT_EQ(road.authors, reference.authors);
        EXPECT_EQ(road.intervals, reference.intervals);
        EXPECT_FALSE(road.chart.isNull());
        EXPECT_EQ(road.chart, reference.chart);
    }
}

} // namespace
} // namespace quillmap::testing
