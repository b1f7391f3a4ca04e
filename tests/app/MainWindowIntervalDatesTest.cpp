// The dates of the intervals as the window shows them: in the unit the corpus was loaded in,
// whatever unit is chosen afterwards, and bounded so that every row and every event of an
// interval lies within its start and end, also when the first tweet is not on a unit boundary.
#include "engine/Dates.h"
#include "engine/DocumentSet.h"
#include "engine/TextStream.h"
#include "platform/PictureBox.h"
#include "tests/app/MainWindowTestSupport.h"
#include "views/TableLens.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace quillmap::testing {
namespace {

using namespace std::chrono;

// Forty 16-column tweets, newest first, the first on Tuesday 3 May 2011 at 02:44:53 (on no
// boundary of a minute, hour, day or week) and the others 0.37 units apart.
QByteArray offBoundaryCorpus(long long unitSeconds, DateTime first) {
    static const char *texts[] = {"alpha beta", "beta gamma", "alpha delta", "gamma delta beta", "alpha"};
    QByteArray text;
    for (int k = 39; k >= 0; --k) {
        const DateTime t = first + seconds(k * unitSeconds * 37 / 100);
        text += TwitterDate(t) + "\tuser" + QByteArray::number(k % 4) + '\t' + texts[k % 5] + '\t' +
                QByteArray::number(1000 + k) + "\tReal Name\t10\t20\t1\tLondon\t\t100\t0\t\t2\t-1\t1\n";
    }
    return text;
}

class IntervalDatesTest : public WindowSandbox {
protected:
    void SetUp() override {
        WindowSandbox::SetUp();
        StartPrepared();
    }
    const TableLens &Lens() { return *W().intervalTableLens(); }

    void ChooseUnit(const char *entry) {
        auto *combo = Find<QComboBox>("ETI_Combo");
        const int index = combo->findText(QLatin1String(entry));
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // Files ending in "_" are never offered the short-link expansion.
    QString Load(const QString &name, const QByteArray &bytes) {
        const QString path = Put(name, bytes);
        PressLoad(path);
        return path;
    }
    void ReadEvents(const QString &loaded, const QByteArray &lines) {
        const QString path = Put(QStringLiteral("events.txt"), lines);
        prompter_.ExpectOpenFile({Dir("cwd"), loaded, path});
        QTest::mouseClick(Find<QPushButton>("GetTL"), Qt::LeftButton);
        prompter_.ExpectAllShown();
    }
    // Every box expected so far shown by the end of the build.
    void IndexAndBuild(const char *length) {
        WindowSandbox::IndexAndBuild(QLatin1String(length));
        prompter_.ExpectAllShown();
    }
    // The time line hovered over interval i and then clicked, as the mouse reaches it.
    void HoverAndClick(int32_t i) {
        auto *chart = Find<PictureBox>("Chart");
        emit chart->MouseMove(0, 0, static_cast<float>(i) + 0.5f, 0.5f);
        emit chart->Click();
    }
    QString Details() { return Find<QLabel>("ChartDetails")->text(); }
    QString Summary() { return Find<QLabel>("TweetViewSummary")->text(); }
    std::array<std::string, 2> Bounds(int32_t i) {
        return *W().Session().TS->IntervalDateTimeBounds(i, W().Session().ElapsedTimeUnit);
    }
};

// Loaded in hours, then "Days" chosen: the lens's column names, the time line's details, the
// tweet list's summary and the events' intervals stay in hours, the unit the elapsed-time
// field counts. The next load takes the new unit.
TEST_F(IntervalDatesTest, AUnitChosenAfterTheLoadChangesNoDateOfThatCorpus) {
    const QString road = Load(QStringLiteral("road8.txt_"), ReadFile(fixture("road8.txt")));
    ChooseUnit("Days");
    ASSERT_EQ(W().intervalUnit(), "d");
    EXPECT_EQ(W().Session().ElapsedTimeUnit, "h");
    // 7 hours after the first tweet (interval 2 of 6 hours), and 37 hours (interval 7).
    ReadEvents(road, "01/05/2011 07:00:00\tSeven\r\n02/05/2011 13:00:00\tThirtySeven\r\n");
    IndexAndBuild("6");

    EXPECT_EQ(Lens().ColumnName(2), "01/05/2011 06:00:00");
    EXPECT_EQ(Lens().ColumnName(7), "02/05/2011 12:00:00");
    HoverAndClick(2);
    EXPECT_TRUE(Details().contains(QStringLiteral("@ INT #2 (01/05/2011 06:00:00), "))) << Details().toStdString();
    EXPECT_EQ(Summary(), QStringLiteral("SHOWING THE 1 TWEETS FROM: 01/05/2011 06:00:00 TO: 01/05/2011 12:00:00"));
    const TextStream &ts = *W().Session().TS;
    EXPECT_EQ(ts.Events(2), "|Seven");
    EXPECT_EQ(ts.Events(7), "|ThirtySeven");
    EXPECT_EQ(ts.Events(1), "");

    Load(QStringLiteral("again.txt_"), ReadFile(fixture("road8.txt")));
    EXPECT_EQ(W().Session().ElapsedTimeUnit, "d");
}

// For every unit, on a corpus whose first tweet is not on a boundary of the unit: each
// interval's bounds hold every row of the interval and every event attached to it, and the
// lens's column names, the details and the summaries show those bounds.
TEST_F(IntervalDatesTest, BoundsHoldEveryRowAndEventOfTheirInterval) {
    const DateTime first = sys_days(year(2011) / May / 3) + hours(2) + minutes(44) + seconds(53);
    const struct {
        const char *entry;
        const char *code;
        long long seconds;
    } units[] = {{"Seconds", "s", 1}, {"Minutes", "n", 60}, {"Hours", "h", 3600}, {"Days", "d", 86400},
                 {"Weeks", "ww", 7 * 86400}};
    for (const auto &u : units) {
        SCOPED_TRACE(u.entry);
        Renew();
        StartWindow();
        ChooseUnit(u.entry);
        const QString path = Load(QStringLiteral("%1.txt_").arg(QLatin1String(u.code)),
                                  offBoundaryCorpus(u.seconds, first));
        ASSERT_EQ(W().Session().Corpus->DocumentCount(), 40);
        // Events between tweets, 0.2 and 0.9 units past every third tweet's time.
        QByteArray events;
        std::vector<DateTime> eventDates;
        for (int k = 0; k < 40; k += 3) {
            for (long long part : {20, 90}) {
                const DateTime t = first + seconds(k * u.seconds * 37 / 100 + u.seconds * part / 100);
                eventDates.push_back(t);
                events += QByteArray::fromStdString(FormatGeneralDate(t)) + "\tE" +
                          QByteArray::number(static_cast<int>(eventDates.size())) + "\r\n";
            }
        }
        ReadEvents(path, events);
        IndexAndBuild("1");

        const DocumentSet &corpus = *W().Session().Corpus;
        const TextStream &ts = *W().Session().TS;
        ASSERT_GE(ts.IntervalCount(), 10);
        int32_t rowsSeen = 0;
        for (int32_t i = 1; i <= ts.IntervalCount(); ++i) {
            SCOPED_TRACE(i);
            const std::array<std::string, 2> bounds = Bounds(i);
            const DateTime start = *ParseDateTime(bounds[0]), end = *ParseDateTime(bounds[1]);
            for (int32_t d = ts.FirstDocumentIndex(i); d <= ts.LastDocumentIndex(i); ++d, ++rowsSeen) {
                const DateTime row = *ParseDateTime(corpus.Text(d, corpus.DateTimeField()));
                EXPECT_LE(start, row) << corpus.Text(d, corpus.DateTimeField());
                EXPECT_LT(row, end) << corpus.Text(d, corpus.DateTimeField());
            }
            EXPECT_EQ(Lens().ColumnName(i), bounds[0]);
            // Each event attached here lies within the bounds.
            const std::string attached = ts.Events(i) + "|";
            for (size_t e = 0; e < eventDates.size(); ++e) {
                if (attached.find("|E" + std::to_string(e + 1) + "|") == std::string::npos) continue;
                EXPECT_LE(start, eventDates[e]) << "E" << e + 1;
                EXPECT_LT(eventDates[e], end) << "E" << e + 1;
            }
        }
        EXPECT_EQ(rowsSeen, 40);
        int32_t attachedCount = 0;
        for (int32_t i = 1; i <= ts.IntervalCount(); ++i)
            attachedCount += static_cast<int32_t>(std::count(ts.Events(i).begin(), ts.Events(i).end(), '|'));
        EXPECT_GE(attachedCount, 20); // the events within the intervals (the last ones may lie past them)

        HoverAndClick(2);
        const std::array<std::string, 2> second = Bounds(2);
        EXPECT_TRUE(Details().contains(QString::fromStdString(" (" + second[0] + "), "))) << Details().toStdString();
        EXPECT_TRUE(Summary().endsWith(QString::fromStdString(" FROM: " + second[0] + " TO: " + second[1])))
            << Summary().toStdString();
    }
}

} // namespace
} // namespace quillmap::testing
