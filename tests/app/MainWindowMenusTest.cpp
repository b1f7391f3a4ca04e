// The main window's menus and sliders: the sentiment average, the interval table lens's
// filter and cell style with the check mark, the burst measure, the users copied to the
// clipboard, the word-index columns and the word map's label threshold, before and after
// the road on a small corpus.
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"
#include "platform/PictureBox.h"
#include "tests/app/MainWindowTestSupport.h"
#include "views/PointMap2D.h"
#include "views/TableLens.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace quillmap::testing {
namespace {

const QString renderError = QStringLiteral("Cannot render view. A data table not yet been assigned");

class MenusTest : public WindowSandbox {
protected:
    void SetUp() override {
        WindowSandbox::SetUp();
        StartPrepared();
        // The time-line tab shown, so that the chart, the lens and the lists have their sizes.
        Find<QTabWidget>("MainTabs")->setCurrentIndex(1);
        QApplication::processEvents();
    }

    const TableLens &Lens() { return *W().intervalTableLens(); }
    QImage Chart() { return Find<PictureBox>("Chart")->Image(); }
    QAction *Item(const char *name) {
        auto *item = window_->findChild<QAction *>(QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << name;
        return item;
    }
    // As the menu does when the item is chosen: Qt first ticks a checkable item.
    void Choose(const char *name) {
        if (QAction *item = Item(name)) item->trigger();
    }

    // Load, index and build the road: ten tweets over 60 hours in 6-hour intervals.
    void Road() {
        Find<QCheckBox>("Radian")->setChecked(false);
        PressLoad(PutRoad());
        ASSERT_EQ(W().Session().Corpus->DocumentCount(), 10);
        Index();
        Build("6");
        ASSERT_EQ(W().Session().TS->IntervalCount(), 11);
    }
    void Index() {
        PressIndex();
        ASSERT_NE(W().wordIndexView(), nullptr);
    }
    void Build(const char *length) {
        PressBuild(QString::fromLatin1(length));
        prompter_.ExpectAllShown();
        ASSERT_TRUE(W().Session().TS);
    }
    void ExpectRenderError() {
        prompter_.Expect({BoxStyle::OkExclamation, QStringLiteral("Render error"), renderError});
    }
    void ExpectNoSentimentMarks() {
        for (const char *name : {"mSentiAvg(0)", "mSentiAvg(1)", "mSentiAvg(2)"})
            EXPECT_FALSE(Item(name)->isChecked()) << name;
    }
};

// Before any model the choice is stored and nothing is drawn. On the road the time line
// draws the chosen average: the interval sentiments differ by mean and median (interval 1's
// negative strengths 1, 2 and 5). None of the items ever carries a check mark.
TEST_F(MenusTest, SentimentAverageRedrawsTheTimeLine) {
    const QImage blank = Chart();
    Choose("mSentiAvg(2)");
    EXPECT_EQ(W().sentimentAverage(), 2);
    ExpectNoSentimentMarks();
    Choose("mTVRedraw");
    EXPECT_EQ(Chart(), blank);

    Road(); // drawn with the median
    const QImage median = Chart();
    EXPECT_NE(median, blank);
    Choose("mSentiAvg(0)");
    EXPECT_EQ(W().sentimentAverage(), 0);
    const QImage mean = Chart();
    EXPECT_NE(mean, median);
    Choose("mTVRedraw");
    EXPECT_EQ(Chart(), mean);
    Choose("mSentiAvg(1)");
    EXPECT_EQ(W().sentimentAverage(), 1);
    Choose("mSentiAvg(2)");
    EXPECT_EQ(W().sentimentAverage(), 2);
    EXPECT_EQ(Chart(), median);
    ExpectNoSentimentMarks();

    // A re-index and a rebuild keep the choice.
    Index();
    Build("6");
    EXPECT_EQ(W().sentimentAverage(), 2);
    EXPECT_EQ(Chart(), median);
}

// The check mark is the filter's state: each click turns both the other way. Before the
// first build the lens (with no table) says so while the mark still moves. A word click in
// the corpus list filters without the mark, so the next click switches the filter on again
// and sets the mark; "Find in Time Line View" sets both.
TEST_F(MenusTest, ShowSelectedTermsOnlyTogglesTheFilterByItsMark) {
    QAction *item = Item("mFilterRows");
    ASSERT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    for (bool want : {true, false}) {
        ExpectRenderError();
        Choose("mFilterRows");
        prompter_.ExpectAllShown();
        EXPECT_EQ(item->isChecked(), want);
        EXPECT_EQ(Lens().FilterRows(), want);
    }

    Road();
    for (bool want : {true, false, true, false}) {
        SCOPED_TRACE(want ? "on" : "off");
        Choose("mFilterRows");
        EXPECT_EQ(item->isChecked(), want);
        EXPECT_EQ(Lens().FilterRows(), want);
    }

    W().resize(1600, 1000);
    QApplication::processEvents();
    auto *words = Find<QTreeWidget>("AllWords");
    const QList<QTreeWidgetItem *> coffee = words->findItems(QStringLiteral("coffee"), Qt::MatchExactly, 0);
    ASSERT_EQ(coffee.size(), 1);
    QTest::mouseClick(words->viewport(), Qt::LeftButton, {}, words->visualItemRect(coffee.front()).center());
    ASSERT_TRUE(Lens().FilterRows());
    ASSERT_FALSE(item->isChecked());
    Choose("mFilterRows");
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(Lens().FilterRows());
    Choose("mFilterRows");
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(Lens().FilterRows());

    Find<QLineEdit>("FindTermStr")->setText(QStringLiteral("market"));
    QTest::mouseClick(Find<QPushButton>("FindTerm(0)"), Qt::LeftButton);
    ASSERT_TRUE(item->isChecked());
    ASSERT_TRUE(Lens().FilterRows());
    Choose("mFilterRows");
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(Lens().FilterRows());
}

// The menu hands the style to the lens; the lens may change it again by itself: from text
// to tile when a cell cannot hold 1.23, from a graphic style to text when it would show
// three decimals or more. On the time line tab the road's 11 intervals give cells wide
// enough for text only; 61 one-hour intervals give cells too narrow for it.
TEST_F(MenusTest, CellStyleGoesToTheIntervalTableLens) {
    for (int i = 0; i < 5; ++i) {
        ExpectRenderError();
        Choose(("mTIVCell(" + std::to_string(i) + ")").c_str());
        prompter_.ExpectAllShown();
        EXPECT_EQ(Lens().CellStyle(), i) << "stored before the first build";
    }

    Road();
    Find<QTabWidget>("MainTabs")->setCurrentIndex(1);
    int graphicKept = 0, graphicToText = 0;
    for (const char *length : {"6", "1"}) {
        Find<QLineEdit>("IntervalLen")->setText(QString::fromLatin1(length));
        QTest::mouseClick(Find<QPushButton>("BuildModels"), Qt::LeftButton);
        QApplication::processEvents();
        QSignalSpy changed(W().intervalTableLens(), &TableLens::CellStyleChanged);
        for (int i : {0, 1, 2, 3, 4, 0, 4}) {
            SCOPED_TRACE(std::string("length ") + length + ", style " + std::to_string(i));
            changed.clear();
            Choose(("mTIVCell(" + std::to_string(i) + ")").c_str());
            if (changed.isEmpty()) {
                EXPECT_EQ(Lens().CellStyle(), i);
                if (i > 0) ++graphicKept;
                continue;
            }
            ASSERT_EQ(changed.size(), 1);
            const int own = changed.front().front().toInt();
            EXPECT_EQ(Lens().CellStyle(), own);
            EXPECT_EQ(own, i == 0 ? 1 : 0);
            if (i == 0) {
                EXPECT_LT(Lens().Decimals(), 1);
            } else {
                EXPECT_GE(Lens().Decimals(), 3);
                ++graphicToText;
            }
        }
    }
    prompter_.ExpectAllShown();
    EXPECT_GT(graphicKept, 0) << "narrow cells keep a graphic style";
    EXPECT_GT(graphicToText, 0) << "wide cells show text again";
    for (const char *name : {"mTIVCell(0)", "mTIVCell(4)", "mTVRedraw", "mEvAdd", "mCopySelectedUsers", "mFollURL"})
        EXPECT_FALSE(Item(name)->isChecked()) << name;
}

// Only the chosen burst item keeps its mark, also when it was already ticked (Qt unticks it
// first); the measure follows. The menu is never in the menu bar.
TEST_F(MenusTest, BurstMeasureTicksOneItem) {
    EXPECT_FALSE(Item("mBurst")->isVisible());
    EXPECT_TRUE(Item("mRatioBurst")->isChecked());
    EXPECT_EQ(W().burstMeasure(), 0);
    const struct {
        const char *item;
        int32_t measure;
        bool ratio, temporal, z;
    } cases[] = {
        {"mTemporalBurst", 1, false, true, false}, {"mTemporalBurst", 1, false, true, false},
        {"mTIZBurst", 2, false, false, true},      {"mRatioBurst", 0, true, false, false},
        {"mRatioBurst", 0, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        Choose(c.item);
        EXPECT_EQ(W().burstMeasure(), c.measure);
        EXPECT_EQ(Item("mRatioBurst")->isChecked(), c.ratio);
        EXPECT_EQ(Item("mTemporalBurst")->isChecked(), c.temporal);
        EXPECT_EQ(Item("mTIZBurst")->isChecked(), c.z);
    }
}

// "Copy Selected Users" from the road's user list: the selected names in list order, each
// followed by CR LF, whatever order they were selected in; none selected gives an empty text.
TEST_F(MenusTest, CopySelectedUsersPutsTheNamesOnTheClipboard) {
    Road();
    auto *users = Find<QTreeWidget>("AllUsers");
    ASSERT_EQ(users->topLevelItemCount(), 4);
    QStringList names;
    for (int r = 0; r < 4; ++r) names << users->topLevelItem(r)->text(0);
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(sorted, QStringList({"ann", "bob", "cat", "dan"}));

    users->clearSelection();
    prompter_.ExpectClipboardText(QString());
    Choose("mCopySelectedUsers");
    prompter_.ExpectAllShown();

    users->topLevelItem(3)->setSelected(true);
    users->topLevelItem(0)->setSelected(true);
    users->topLevelItem(2)->setSelected(true);
    prompter_.ExpectClipboardText(names[0] + "\r\n" + names[2] + "\r\n" + names[3] + "\r\n");
    Choose("mCopySelectedUsers");
    prompter_.ExpectAllShown();
}

// The slider's value is its tool tip and, once a word index exists, the word-index table
// lens's column count; a re-index keeps the slider and gives the new lens its own count.
TEST_F(MenusTest, WordIndexColumnsFollowTheSlider) {
    auto *slider = Find<QSlider>("TDMViewCols");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 10);
    QTest::keyClick(slider, Qt::Key_PageUp);
    EXPECT_EQ(slider->value(), 15);
    EXPECT_EQ(slider->toolTip(), QStringLiteral("15"));
    EXPECT_EQ(W().wordIndexView(), nullptr);

    Road();
    const int fresh = W().wordIndexView()->VisibleColumns();
    const struct {
        Qt::Key key;
        int want;
    } cases[] = {{Qt::Key_Right, 16}, {Qt::Key_End, 100}, {Qt::Key_Home, 10}, {Qt::Key_PageUp, 15}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.want);
        QTest::keyClick(slider, c.key);
        EXPECT_EQ(slider->value(), c.want);
        EXPECT_EQ(slider->toolTip(), QString::number(c.want));
        EXPECT_EQ(W().wordIndexView()->VisibleColumns(), c.want);
    }
    Index();
    EXPECT_EQ(slider->value(), 15);
    EXPECT_EQ(W().wordIndexView()->VisibleColumns(), fresh);
}

// A user's move of the thumb (keys, clicks, drags) writes the threshold as a percentage of
// the tweets; a value set by the program is no move. Before the first word map nothing is
// drawn.
TEST_F(MenusTest, LabelThresholdToolTipIsAPercentage) {
    auto *slider = Find<QSlider>("TermLabelThresh");
    ASSERT_NE(slider, nullptr);
    // As a word-map build sets it.
    slider->setRange(0, 250);
    slider->setSingleStep(1);
    slider->setPageStep(10);
    slider->setValue(120);
    EXPECT_EQ(slider->toolTip(), QString());

    const struct {
        int from;
        Qt::Key key;
        int value;
        const char *tip;
    } cases[] = {
        {119, Qt::Key_Right, 120, "Doc Freq >= 12%"},  {124, Qt::Key_Right, 125, "Doc Freq >= 12.5%"},
        {120, Qt::Key_PageUp, 130, "Doc Freq >= 13%"}, {1, Qt::Key_Left, 0, "Doc Freq >= 0%"},
        {7, Qt::Key_Home, 0, "Doc Freq >= 0%"},        {3, Qt::Key_Right, 4, "Doc Freq >= 0.4%"},
        {0, Qt::Key_End, 250, "Doc Freq >= 25%"},      {200, Qt::Key_Left, 199, "Doc Freq >= 19.9%"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tip);
        slider->setValue(c.from);
        QTest::keyClick(slider, c.key);
        EXPECT_EQ(slider->value(), c.value);
        EXPECT_EQ(slider->toolTip(), QString::fromLatin1(c.tip));
        EXPECT_EQ(W().wordMap()->NodeLabelThreshold(), c.value) << "stored on the empty word map";
        EXPECT_FALSE(W().wordMap()->IsSet());
    }
    slider->setValue(33);
    EXPECT_EQ(slider->toolTip(), QStringLiteral("Doc Freq >= 19.9%"));
    EXPECT_EQ(W().wordMap()->NodeLabelThreshold(), 199);

    // The tool tip is for the user: it takes the decimal mark of the regional settings.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    slider->setValue(124);
    QTest::keyClick(slider, Qt::Key_Right);
    QLocale::setDefault(saved);
    EXPECT_EQ(slider->toolTip(), QStringLiteral("Doc Freq >= 12,5%"));
}

// On the road's word map the weights are document shares in per mille: "evening" is in 2 of
// the 10 tweets (200), the other words in more. Its label goes at 201 and comes back at 200.
TEST_F(MenusTest, LabelThresholdRedrawsTheWordMap) {
    const QString sfdp = QStandardPaths::findExecutable(QStringLiteral("sfdp"), {"/usr/bin", "/usr/local/bin"});
    ASSERT_FALSE(sfdp.isEmpty()) << "Graphviz is needed for the word map";
    Road();
    Find<QLineEdit>("GraphVisPath")->setText(QFileInfo(sfdp).absolutePath());
    Find<QTabWidget>("MainTabs")->setCurrentIndex(2); // builds the maps
    prompter_.ExpectAllShown();
    PointMap2D &map = *W().wordMap();
    ASSERT_TRUE(map.IsSet());
    const int evening = W().Session().TDM->TermIndex("evening") - 1;
    ASSERT_GE(evening, 0);
    ASSERT_EQ(map.Weight(evening), 200.0f);
    auto *slider = Find<QSlider>("TermLabelThresh");
    ASSERT_EQ(slider->value(), 120);
    QApplication::processEvents();
    slider->setValue(119);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(map.NodeLabelThreshold(), 120);
    const QImage all = map.PM2DCtlObject()->Image();

    slider->setValue(200);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(map.NodeLabelThreshold(), 201);
    EXPECT_EQ(slider->toolTip(), QStringLiteral("Doc Freq >= 20.1%"));
    const QImage fewer = map.PM2DCtlObject()->Image();
    EXPECT_NE(fewer, all) << "the label of evening is gone";

    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(map.NodeLabelThreshold(), 200);
    EXPECT_EQ(map.PM2DCtlObject()->Image(), all) << "every label is back";
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_EQ(map.NodeLabelThreshold(), 0);
    EXPECT_EQ(map.PM2DCtlObject()->Image(), all);
}

} // namespace
} // namespace quillmap::testing
