// The Related Words window on the road's word model: opened by a double-click in the corpus
// word list, filled over the intervals and over the tweets, re-centred, sorted, resized,
// and linked back to the word list.
#include "app/RelatedTerms.h"
#include "engine/TextStream.h"
#include "platform/BusyPointer.h"
#include "tests/app/MainWindowTestSupport.h"
#include "views/TableLens.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace quillmap::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows rowsOf(const QTreeWidget *list) {
    Rows rows;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < list->columnCount(); ++c) cells.push_back(list->topLevelItem(r)->text(c).toStdString());
        rows.push_back(cells);
    }
    return rows;
}

std::vector<std::string> termsOf(const QTreeWidget *list) {
    std::vector<std::string> terms;
    for (const auto &row : rowsOf(list)) terms.push_back(row[0]);
    return terms;
}

std::string currentTerm(const QTreeWidget *list) {
    const QTreeWidgetItem *row = list->currentItem();
    return row && row->isSelected() ? row->text(0).toStdString() : "<none>";
}

// The road's words have these profiles.
//   Over the eleven 6-hour intervals (shares): coffee 2/3, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0;
//   evening interval 3 and 9 (1 each); market 1/3, 1, 0, 1, 0, 0, 1, 0...; news 2/3, 0, 0, 1,
//   0, 0, 1, 0, 0, 0, 1. Cosines with coffee (length sqrt(31/9)): evening 1 / (1.8559 x
//   1.4142) = 0.381, market (2/9 + 1) / (1.8559 x 1.7638) = 0.373, news (4/9) / (31/9) =
//   0.129; market with news (2/9 + 2) / (1.7638 x 1.8559) = 0.679.
//   Over the ten tweets (count x ln(10 / DF), one weight per word): the cosine of two words
//   is shared tweets / sqrt(DF x DF): coffee-evening 1 / sqrt 10 = 0.316, coffee-market
//   1 / sqrt 20 = 0.224, coffee-news 1 / 5 = 0.200, market-news 3 / sqrt 20 = 0.671.
class RelatedTermsTest : public WindowSandbox {
protected:
    void SetUp() override {
        WindowSandbox::SetUp();
        StartPrepared();
        Find<QTabWidget>("MainTabs")->setCurrentIndex(1);
        window_->resize(1600, 1000);
        PressLoad(PutRoad());
        PressIndex();
        PressBuild(QStringLiteral("6"));
        prompter_.ExpectAllShown();
        ASSERT_TRUE(window_->Session().TS);
        QApplication::processEvents();
    }

    QTreeWidget *Words() { return Find<QTreeWidget>("AllWords"); }
    RelatedTerms *Related() { return window_->findChild<RelatedTerms *>(); }
    template <typename T> T *In(const char *name) {
        return Related() ? Related()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    QTreeWidget *List() { return In<QTreeWidget>("TermList"); }
    std::string Heading() { return In<QLabel>("Heading")->text().toStdString(); }

    static QPoint RowPoint(QTreeWidget *list, const char *term) {
        const QList<QTreeWidgetItem *> found = list->findItems(QLatin1String(term), Qt::MatchExactly, 0);
        EXPECT_EQ(found.size(), 1) << term;
        return found.isEmpty() ? QPoint(-1, -1) : list->visualItemRect(found.front()).center();
    }
    static void DoubleClick(QTreeWidget *list, const char *term) {
        const QPoint at = RowPoint(list, term);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    void ClickHeader(int section) {
        QHeaderView *header = List()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                                 header->height() / 2));
    }
};

TEST_F(RelatedTermsTest, FillsOverTheIntervalsAndOverTheTweets) {
    DoubleClick(Words(), "coffee");
    ASSERT_NE(Related(), nullptr);
    EXPECT_TRUE(Related()->isVisible());
    EXPECT_EQ(Related()->windowModality(), Qt::NonModal);
    EXPECT_EQ(Related()->windowTitle(), QStringLiteral("Related Words"));
    EXPECT_TRUE(In<QRadioButton>("FeatureType(0)")->isChecked());
    EXPECT_EQ(BusyPointer::Depth(), 0);

    const struct {
        const char *name;
        const char *option; // clicked first; nullptr: none
        const char *reCentreOn; // double-clicked in the window's list first; nullptr: none
        std::string current;
        Rows rows;
    } steps[] = {
        {"coffee over the intervals", nullptr, nullptr, "coffee",
         {{"coffee", "1.000", "0005"}, {"evening", "0.381", "0002"}, {"market", "0.373", "0004"},
          {"news", "0.129", "0005"}}},
        {"the same word over the tweets", "FeatureType(1)", nullptr, "coffee",
         {{"coffee", "1.000", "0005"}, {"evening", "0.316", "0002"}, {"market", "0.224", "0004"},
          {"news", "0.200", "0005"}}},
        {"re-centred on market", nullptr, "market", "market",
         {{"market", "1.000", "0004"}, {"news", "0.671", "0005"}, {"coffee", "0.224", "0005"}}},
        {"market over the intervals", "FeatureType(0)", nullptr, "market",
         {{"market", "1.000", "0004"}, {"news", "0.679", "0005"}, {"coffee", "0.373", "0005"}}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        if (s.option) QTest::mouseClick(In<QRadioButton>(s.option), Qt::LeftButton);
        if (s.reCentreOn) DoubleClick(List(), s.reCentreOn);
        EXPECT_EQ(Related()->CurrentTerm(), s.current);
        EXPECT_EQ(Heading(), "Terms that co-occur with '" + s.current + "'");
        EXPECT_EQ(rowsOf(List()), s.rows);
        EXPECT_EQ(currentTerm(List()), s.current);
        EXPECT_EQ(BusyPointer::Depth(), 0);
    }
}

// A click selects the word in the main window's word list, without the click there (which
// would mark the word in the interval table lens).
TEST_F(RelatedTermsTest, RowClickSelectsTheWordInTheWordList) {
    DoubleClick(Words(), "coffee");
    ASSERT_NE(Related(), nullptr);
    const TableLens &lens = *window_->intervalTableLens();
    ASSERT_TRUE(lens.RowMarked(1)); // the double-click's first click
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, RowPoint(List(), "news"));
    EXPECT_EQ(currentTerm(Words()), "news");
    EXPECT_FALSE(lens.RowMarked(4));
    EXPECT_EQ(Related()->CurrentTerm(), "coffee");
}

// "Score" while it is the sort column switches to ascending; "Term" then sorts by word,
// still ascending; "DF" keeps the order of equal texts.
TEST_F(RelatedTermsTest, HeaderClicksSort) {
    DoubleClick(Words(), "coffee");
    ASSERT_NE(Related(), nullptr);
    const struct {
        int section;
        std::vector<std::string> terms;
    } clicks[] = {
        {1, {"news", "market", "evening", "coffee"}},
        {0, {"coffee", "evening", "market", "news"}},
        {2, {"evening", "market", "coffee", "news"}},
        {2, {"coffee", "news", "market", "evening"}},
    };
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.section);
        ClickHeader(c.section);
        EXPECT_EQ(termsOf(List()), c.terms);
    }
    // A refill keeps the sort (DF descending) and selects the first row.
    QTest::mouseClick(In<QRadioButton>("FeatureType(1)"), Qt::LeftButton);
    EXPECT_EQ(termsOf(List()), std::vector<std::string>({"coffee", "news", "market", "evening"}));
    EXPECT_EQ(currentTerm(List()), "coffee");
}

// A word the model's index does not hold leaves the window, and its current word, as they
// were; so does a fill without a model.
TEST_F(RelatedTermsTest, UnknownWordLeavesTheWindowAsItWas) {
    DoubleClick(Words(), "coffee");
    ASSERT_NE(Related(), nullptr);
    const Rows before = rowsOf(List());
    Related()->ShowRelatedTerms(window_->Session().TS, "zebra");
    Related()->ShowRelatedTerms(nullptr, "news");
    EXPECT_EQ(rowsOf(List()), before);
    EXPECT_EQ(Related()->CurrentTerm(), "coffee");
    EXPECT_EQ(Heading(), "Terms that co-occur with 'coffee'");
    QTest::mouseClick(In<QRadioButton>("FeatureType(1)"), Qt::LeftButton);
    EXPECT_EQ(rowsOf(List())[1], std::vector<std::string>({"evening", "0.316", "0002"}));
}

// Closing unloads the window; the next double-click makes a new one with the options as
// at the start. Only the height follows a resize, and the list never gets a negative height.
TEST_F(RelatedTermsTest, ClosingUnloadsAndOnlyTheHeightResizes) {
    DoubleClick(Words(), "coffee");
    ASSERT_NE(Related(), nullptr);
    QTest::mouseClick(In<QRadioButton>("FeatureType(1)"), Qt::LeftButton);
    Related()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Related(), nullptr);

    DoubleClick(Words(), "news");
    ASSERT_NE(Related(), nullptr);
    EXPECT_TRUE(In<QRadioButton>("FeatureType(0)")->isChecked());
    EXPECT_EQ(Related()->CurrentTerm(), "news");

    RelatedTerms *window = Related();
    const int width = window->width();
    EXPECT_EQ(width, 366); // 5490 twips
    const int top = List()->y();
    window->resize(width + 200, 500);
    QApplication::processEvents();
    EXPECT_EQ(window->width(), width);
    EXPECT_EQ(List()->height(), 500 - top - 10); // 150 twips below the list
    window->resize(width, 20);
    QApplication::processEvents();
    EXPECT_EQ(List()->height(), 0);
}

} // namespace
} // namespace quillmap::testing
