// The term statistics lists and their events on the load-index-build road: the corpus
// lists after a build, the interval lists of a selected interval, header sorting, row
// clicks, link double-clicks and the user list's pop-up.
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"
#include "tests/app/MainWindowTestSupport.h"
#include "views/TableLens.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace quillmap {

// Selects an interval as a click on the time line does, which fills the interval lists.
class TermListsPeer {
public:
    static void SelectInterval(MainWindow &window, int32_t interval) {
        window.Session().SelectedInterval = interval;
        window.FillIntervalTermLists();
    }
};

namespace testing {
namespace {

using Texts = std::vector<std::string>;
using Rows = std::vector<Texts>;

// Every row of the list in the list's order: the term, then the cells.
Rows rowsOf(const QTreeWidget *list) {
    Rows rows;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        Texts cells;
        for (int c = 0; c < list->columnCount(); ++c) cells.push_back(list->topLevelItem(r)->text(c).toStdString());
        rows.push_back(cells);
    }
    return rows;
}

Texts termsOf(const QTreeWidget *list) {
    Texts terms;
    for (int r = 0; r < list->topLevelItemCount(); ++r) terms.push_back(list->topLevelItem(r)->text(0).toStdString());
    return terms;
}

std::string currentTerm(const QTreeWidget *list) {
    const QTreeWidgetItem *row = list->currentItem();
    return row && row->isSelected() ? row->text(0).toStdString() : "<none>";
}

Texts tabTexts(const QTabWidget *strip) {
    Texts texts;
    for (int i = 0; i < strip->count(); ++i) texts.push_back(strip->tabText(i).toStdString());
    return texts;
}

class TermListsTest : public WindowSandbox {
protected:
    void SetUp() override {
        WindowSandbox::SetUp();
        StartPrepared();
        Find<QTabWidget>("MainTabs")->setCurrentIndex(1); // the lists on screen, for the clicks
        W().resize(1600, 1000);
        QApplication::processEvents();
    }
    QTreeWidget *List(const char *name) { return Find<QTreeWidget>(name); }
    QTabWidget *Strip(const char *name) { return Find<QTabWidget>(name); }
    const TableLens &Lens() { return *W().intervalTableLens(); }

    // The fixture under a name ending in "_", so no short-link question is asked.
    void Load(const char *name) {
        PressLoad(Put(QLatin1String(name) + QLatin1Char('_'), ReadFile(fixture(name))));
        ASSERT_GT(W().Session().Corpus->DocumentCount(), 0);
    }
    // minDF: the "Min DF" of all five indexes.
    void Index(const char *minDF = nullptr) {
        if (minDF) {
            Find<QLineEdit>("DF(0)")->setText(QLatin1String(minDF));
            Find<QLineEdit>("SecDF")->setText(QLatin1String(minDF));
        }
        PressIndex();
    }
    void Build(const char *length) {
        PressBuild(QLatin1String(length));
        prompter_.ExpectAllShown();
        ASSERT_TRUE(W().Session().USETS);
    }
    // Ten tweets over 60 hours in eleven 6-hour intervals (ratio 60 / 6 = 10: no question).
    void Road() {
        Load("road8.txt");
        Index();
        Build("6");
    }
    void Select(int32_t interval) { TermListsPeer::SelectInterval(W(), interval); }

    // The list's tab brought up, so that its rows have places on the screen.
    void Reveal(QTreeWidget *list) {
        for (QWidget *page = list; page->parentWidget(); page = page->parentWidget())
            if (auto *strip = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget()))
                strip->setCurrentWidget(page); // a tab's page sits in the strip's stack
        QApplication::processEvents();
    }
    QTreeWidgetItem *Row(QTreeWidget *list, const QString &term) {
        const QList<QTreeWidgetItem *> found = list->findItems(term, Qt::MatchExactly, 0);
        EXPECT_EQ(found.size(), 1) << term.toStdString();
        return found.isEmpty() ? nullptr : found.front();
    }
    void ClickRow(QTreeWidget *list, const QString &term, Qt::KeyboardModifiers modifiers = {}) {
        Reveal(list);
        QTreeWidgetItem *row = Row(list, term);
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(row).center());
    }
    void DoubleClickRow(QTreeWidget *list, const QString &term) {
        Reveal(list);
        QTreeWidgetItem *row = Row(list, term);
        ASSERT_NE(row, nullptr);
        const QPoint at = list->visualItemRect(row).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    // A click on the middle of a header section, or on the grip at its right edge.
    void ClickHeader(QTreeWidget *list, int section, bool grip = false) {
        Reveal(list);
        QHeaderView *header = list->header();
        const int x = grip ? header->sectionViewportPosition(section) + header->sectionSize(section) - 1
                           : header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    std::vector<int32_t> MarkedRowsShown() {
        std::vector<int32_t> shown;
        for (int32_t r = 1; Lens().RowMap(r) != 0; ++r) shown.push_back(Lens().RowMap(r));
        return shown;
    }
};

// Each corpus list holds every term of its model's index. Road: coffee in tweets 1, 2, 4, 7
// and 9 (intervals 1, 1, 2, 6, 9), news in 2, 3, 6, 8, 10 (intervals 1, 1, 4, 7, 11), market
// in 3, 4, 6, 8 (1, 2, 4, 7), evening in 5 and 9 (3, 9); GI equals DF, no word repeats in a
// tweet. Sorted on DF descending as text; equal texts keep the term order.
TEST_F(TermListsTest, CorpusListsAfterABuild) {
    Road();
    const struct {
        const char *list;
        Rows rows;
    } cases[] = {
        {"AllWords",
         {{"coffee", "00005", "00005", "001", "009", "008"},
          {"news", "00005", "00005", "001", "011", "010"},
          {"market", "00004", "00004", "001", "007", "006"},
          {"evening", "00002", "00002", "003", "009", "006"}}},
        // #coffee in tweets 1 and 7 (intervals 1, 6), #stocks in 6 and 8 (4, 7).
        {"AllTags", {{"coffee", "00002", "001", "006", "005"}, {"stocks", "00002", "004", "007", "003"}}},
        {"AllLinks", {{"http://ex.com/a", "00002", "001", "002", "001"}}},
        {"AllMentions", {{"bob", "00002", "001", "002", "001"}}},
        // ann writes tweets 1, 5, 9; bob 2, 6, 10; cat 3, 7; dan 4, 8.
        {"AllUsers",
         {{"ann", "00003", "001", "009", "008"},
          {"bob", "00003", "001", "011", "010"},
          {"cat", "00002", "001", "006", "005"},
          {"dan", "00002", "002", "007", "005"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        QTreeWidget *list = List(c.list);
        EXPECT_EQ(rowsOf(list), c.rows);
        EXPECT_EQ(currentTerm(list), c.rows.front().front());
        EXPECT_TRUE(list->isSortingEnabled());
        EXPECT_FALSE(list->header()->sectionsClickable());
    }
    EXPECT_EQ(tabTexts(Strip("TermLists")),
              Texts({"Words (4)", "Tags (2)", "Links (1)", "Mentions (1)", "Users (4)"}));

    // A new index changes the tab captions only; the next build shows its terms.
    // Evening, cat and dan (DF 2) go; an index where no term would stay keeps all of them.
    Index("3");
    EXPECT_EQ(tabTexts(Strip("TermLists")),
              Texts({"Words (3)", "Tags (2)", "Links (1)", "Mentions (1)", "Users (2)"}));
    EXPECT_EQ(termsOf(List("AllWords")), Texts({"coffee", "news", "market", "evening"}));
    EXPECT_EQ(termsOf(List("AllUsers")), Texts({"ann", "bob", "cat", "dan"}));
    Build("6");
    EXPECT_EQ(termsOf(List("AllWords")), Texts({"coffee", "news", "market"}));
    EXPECT_EQ(termsOf(List("AllUsers")), Texts({"ann", "bob"}));
    EXPECT_EQ(currentTerm(List("AllUsers")), "ann");
}

// The scores of the selected interval, worked out from the shares (f) over the eleven
// intervals and the corpus shares (g = DF / 10):
//   interval 1 holds tweets 1-3: coffee and news 2/3, market 1/3; LG = f / g x ln(100 f + 1),
//   coffee (2/3) / 0.5 x ln 67.67 = 5.62, market (1/3) / 0.4 x ln 34.33 = 2.95; TR = LG in
//   interval 1; Z: coffee's shares have mean 1/3 and deviation 0.4495, so (2/3 - 1/3) /
//   0.4495 = 0.74 (news the same), market mean 0.3030, deviation 0.4370: 0.07. DF = 3 f.
//   Sentiment of tweets 1-3: +3/-1, +1/-2, +2/-5; coffee (1, 2): 2.00/-1.50.
//   Tag coffee: f 1/3, g 0.2: LG 5.89; mean 0.1212, deviation 0.2938: Z 0.72.
//   interval 2 holds tweet 4 "market coffee" (+5/-1): LG coffee 2 x ln 101 = 9.23, market
//   2.5 x ln 101 = 11.54; TR against interval 1: coffee 1.5 x ln 101 = 6.92, market 13.85;
//   Z coffee (1 - 1/3) / 0.4495 = 1.48, market 0.6970 / 0.4370 = 1.59; Age 1 (first in 1),
//   dan's Age 0.
//   interval 5 holds no tweet.
TEST_F(TermListsTest, IntervalListsOfTheSelectedInterval) {
    Road();
    const struct {
        int32_t interval;
        Rows words, tags, links, mentions, users;
        Texts captions;
    } cases[] = {
        {1,
         {{"coffee", "000.74", "005.62", "005.62", "002", "000", "2.00", "-1.50"},
          {"news", "000.74", "005.62", "005.62", "002", "000", "1.50", "-3.50"},
          {"market", "000.07", "002.95", "002.95", "001", "000", "2.00", "-5.00"}},
         {{"coffee", "00.72", "05.89", "05.89", "001", "000"}},
         {{"http://ex.com/a", "001", "000"}},
         {{"bob", "001", "000"}},
         {{"ann", "001", "000"}, {"bob", "001", "000"}, {"cat", "001", "000"}},
         {"Words (3)", "Tags (1)", "Links (1)", "Mentions (1)", "Users (3)"}},
        {2,
         {{"market", "001.59", "011.54", "013.85", "001", "001", "5.00", "-1.00"},
          {"coffee", "001.48", "009.23", "006.92", "001", "001", "5.00", "-1.00"}},
         {},
         {{"http://ex.com/a", "001", "001"}},
         {{"bob", "001", "001"}},
         {{"dan", "001", "000"}},
         {"Words (2)", "Tags (0)", "Links (1)", "Mentions (1)", "Users (1)"}},
        {5, {}, {}, {}, {}, {}, {"Words (0)", "Tags (0)", "Links (0)", "Mentions (0)", "Users (0)"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.interval);
        Select(c.interval);
        EXPECT_EQ(Find<QGroupBox>("IntervalTerms_Frame")->title(),
                  QStringLiteral("Interval #%1 Term Statistics").arg(c.interval));
        const std::pair<const char *, const Rows *> lists[] = {{"IntWords", &c.words},
                                                               {"IntTags", &c.tags},
                                                               {"IntLinks", &c.links},
                                                               {"IntMentions", &c.mentions},
                                                               {"IntUsers", &c.users}};
        for (const auto &[name, rows] : lists) {
            SCOPED_TRACE(name);
            EXPECT_EQ(rowsOf(List(name)), *rows);
            if (rows->empty()) EXPECT_EQ(List(name)->currentItem(), nullptr);
            else EXPECT_EQ(currentTerm(List(name)), rows->front().front());
        }
        EXPECT_EQ(tabTexts(Strip("IntTermLists")), c.captions);
    }
}

// Every interval of the road, against a scan of every term of each model for a share above 0.
TEST_F(TermListsTest, IntervalRowsAreTheTermsWithAShare) {
    Road();
    const std::pair<const char *, const TextStream *> lists[] = {{"IntWords", W().Session().TS.get()},
                                                                 {"IntTags", W().Session().TAGTS.get()},
                                                                 {"IntLinks", W().Session().LINKTS.get()},
                                                                 {"IntMentions", W().Session().MENTS.get()},
                                                                 {"IntUsers", W().Session().USETS.get()}};
    for (int32_t interval = 0; interval <= W().Session().TS->IntervalCount() + 1; ++interval) {
        Select(interval);
        for (const auto &[name, model] : lists) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(interval));
            Texts scanned;
            for (int32_t t = 1; t <= model->TDM->TermCount(); ++t)
                if (model->TIFM->Value(t, interval) > 0) scanned.push_back(model->TDM->Term(t));
            Texts listed = termsOf(List(name));
            std::sort(listed.begin(), listed.end());
            std::sort(scanned.begin(), scanned.end());
            EXPECT_EQ(listed, scanned);
        }
    }
}

// Twelve tweets in the first 2-hour interval, apple in 7 and pear in 5 of them: the single-
// precision shares 7/12 and 5/12 times 12 lie just below 7 and 5, and the list shows the
// nearest whole numbers.
TEST_F(TermListsTest, IntervalDocumentCountIsTheNearestWholeNumber) {
    Load("share12.txt");
    Index();
    Build("2"); // 20 hours: ratio 10
    ASSERT_LT(static_cast<double>(W().Session().TS->TIFM->Value(1, 1)) * 12.0, 7.0);
    Select(1);
    const Rows rows = rowsOf(List("IntWords"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "apple");
    EXPECT_EQ(rows[0][4], "007");
    EXPECT_EQ(rows[1][0], "pear");
    EXPECT_EQ(rows[1][4], "005");
}

// A header click sorts by its column in the current direction; a further click on that
// column reverses it. The grip that resizes a column is no click. A refill keeps the sort.
TEST_F(TermListsTest, HeaderClicksSort) {
    Road();
    QTreeWidget *words = List("AllWords");
    const struct {
        const char *name;
        int section;
        bool grip;
        int key;
        Qt::SortOrder order;
        Texts terms;
    } clicks[] = {
        {"DF again: ascending", 1, false, 1, Qt::AscendingOrder, {"evening", "market", "coffee", "news"}},
        {"the term: still ascending", 0, false, 0, Qt::AscendingOrder, {"coffee", "evening", "market", "news"}},
        {"the term again: descending", 0, false, 0, Qt::DescendingOrder, {"news", "market", "evening", "coffee"}},
        {"the grip of LI", 4, true, 0, Qt::DescendingOrder, {"news", "market", "evening", "coffee"}},
        // 011, 009, 009, 007: equal texts keep the order they had.
        {"LI: descending", 4, false, 4, Qt::DescendingOrder, {"news", "evening", "coffee", "market"}},
    };
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.name);
        ClickHeader(words, c.section, c.grip);
        EXPECT_EQ(words->header()->sortIndicatorSection(), c.key);
        EXPECT_EQ(words->header()->sortIndicatorOrder(), c.order);
        EXPECT_EQ(termsOf(words), c.terms);
    }
    Build("6"); // the new rows come in term order
    EXPECT_EQ(words->header()->sortIndicatorSection(), 4);
    EXPECT_EQ(termsOf(words), Texts({"news", "coffee", "evening", "market"}));
    EXPECT_EQ(currentTerm(words), "news");

    // An interval list: "DF" of interval 1, then the interval's next selection.
    QTreeWidget *intervalWords = List("IntWords");
    Select(1);
    ClickHeader(intervalWords, 4);
    EXPECT_EQ(termsOf(intervalWords), Texts({"coffee", "news", "market"})); // 002, 002, 001
    ClickHeader(intervalWords, 4);
    EXPECT_EQ(termsOf(intervalWords), Texts({"market", "coffee", "news"}));
    Select(2);
    EXPECT_EQ(termsOf(intervalWords), Texts({"coffee", "market"})); // 001, 001: term order
    EXPECT_EQ(intervalWords->header()->sortIndicatorOrder(), Qt::AscendingOrder);
}

// Clicked words join the marked rows of the interval table lens, which then shows only them;
// the menu's check mark stays off. The word map is not built yet, so it is not moved.
TEST_F(TermListsTest, CorpusWordClicksMarkTheIntervalTableLens) {
    Road();
    QAction *filter = W().findChild<QAction *>(QStringLiteral("mFilterRows"));
    ASSERT_NE(filter, nullptr);
    QTreeWidget *words = List("AllWords");
    ClickRow(words, "market");
    EXPECT_TRUE(Lens().RowMarked(3));
    EXPECT_TRUE(Lens().FilterRows());
    EXPECT_FALSE(filter->isChecked());
    EXPECT_EQ(MarkedRowsShown(), std::vector<int32_t>({3}));
    for (const char *w : {"coffee", "coffee", "news"}) ClickRow(words, QLatin1String(w));
    EXPECT_EQ(MarkedRowsShown(), std::vector<int32_t>({1, 3, 4}));
    EXPECT_FALSE(Lens().RowMarked(2));
    EXPECT_TRUE(W().wordMapPending());

    // The next build binds a new matrix: no marks.
    Build("6");
    EXPECT_FALSE(Lens().RowMarked(3));
}

// An interval-list click brings up the corpus tab of its kind and selects the same term
// there; a word also joins the marked rows and sets the menu's check mark.
TEST_F(TermListsTest, IntervalClicksShowTheTermInItsCorpusList) {
    Road();
    Select(1);
    QAction *filter = W().findChild<QAction *>(QStringLiteral("mFilterRows"));
    const struct {
        const char *list;
        const char *term;
        int tab;
        const char *corpusList;
    } cases[] = {
        {"IntTags", "coffee", 1, "AllTags"},   {"IntLinks", "http://ex.com/a", 2, "AllLinks"},
        {"IntMentions", "bob", 3, "AllMentions"}, {"IntUsers", "cat", 4, "AllUsers"},
        {"IntWords", "market", 0, "AllWords"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        Strip("TermLists")->setCurrentIndex(c.tab == 0 ? 4 : 0);
        ClickRow(List(c.list), QLatin1String(c.term));
        EXPECT_EQ(Strip("TermLists")->currentIndex(), c.tab);
        EXPECT_EQ(currentTerm(List(c.corpusList)), std::string(c.term));
        EXPECT_EQ(List(c.corpusList)->selectedItems().size(), 1);
        EXPECT_EQ(filter->isChecked(), c.tab == 0);
    }
    EXPECT_TRUE(Lens().RowMarked(3));
    EXPECT_TRUE(Lens().FilterRows());
    EXPECT_EQ(MarkedRowsShown(), std::vector<int32_t>({3}));
}

// The interval lists keep the words of the model they were filled from; after a build on a
// new index without "evening" a click on it is refused and changes nothing.
TEST_F(TermListsTest, IntervalWordMissingFromTheIndexIsRefused) {
    Road();
    Select(3); // "quiet evening"
    ASSERT_EQ(termsOf(List("IntWords")), Texts({"evening"}));
    Index("3");
    Build("6");
    Strip("TermLists")->setCurrentIndex(2);
    prompter_.Expect({BoxStyle::OkCritical, QStringLiteral("Error"), QStringLiteral("Couldn't locate term in index")});
    ClickRow(List("IntWords"), "evening");
    prompter_.ExpectAllShown();
    EXPECT_EQ(Strip("TermLists")->currentIndex(), 2);
    EXPECT_FALSE(W().findChild<QAction *>(QStringLiteral("mFilterRows"))->isChecked());
    EXPECT_FALSE(Lens().FilterRows());
}

// A row click lists the term's tweets: over all eleven intervals from a corpus list, in the
// selected interval from an interval list. Authors: tweets 1-10 are by ann, bob, cat, dan,
// ann, bob, cat, dan, ann, bob.
TEST_F(TermListsTest, RowClicksListTheTermsTweets) {
    Road();
    Select(1);
    const std::string all = " FROM: 01/05/2011 TO: 03/05/2011 18:00:00";
    const std::string first = " FROM: 01/05/2011 TO: 01/05/2011 06:00:00";
    const struct {
        const char *list;
        const char *term;
        std::string summary;
        Texts authors;
    } cases[] = {
        {"AllWords", "market", "SHOWING THE 4 OCCURRENCES OF market" + all, {"bob", "cat", "dan", "dan"}},
        {"AllTags", "stocks", "SHOWING THE 2 OCCURRENCES OF #stocks" + all, {"bob", "dan"}},
        {"AllLinks", "http://ex.com/a", "SHOWING THE 2 OCCURRENCES OF [http://ex.com/a]" + all, {"bob", "dan"}},
        {"AllMentions", "bob", "SHOWING THE 2 MENTIONS OF @bob" + all, {"ann", "dan"}},
        {"AllUsers", "dan", "SHOWING THE 2 TWEETS BY @dan" + all, {"dan", "dan"}},
        {"IntWords", "news", "SHOWING THE 2 OCCURRENCES OF news" + first, {"bob", "cat"}},
        {"IntTags", "coffee", "SHOWING THE 1 OCCURRENCES OF #coffee" + first, {"ann"}},
        {"IntLinks", "http://ex.com/a", "SHOWING THE 1 OCCURRENCES OF [http://ex.com/a]" + first, {"bob"}},
        {"IntMentions", "bob", "SHOWING THE 1 MENTIONS OF @bob" + first, {"ann"}},
        {"IntUsers", "cat", "SHOWING THE 1 TWEETS BY @cat" + first, {"cat"}},
    };
    QTreeWidget *tweets = List("TweetView");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        ClickRow(List(c.list), QLatin1String(c.term));
        EXPECT_EQ(Find<QLabel>("TweetViewSummary")->text().toStdString(), c.summary);
        Texts authors;
        for (int r = 0; r < tweets->topLevelItemCount(); ++r)
            authors.push_back(tweets->topLevelItem(r)->text(2).toStdString());
        std::sort(authors.begin(), authors.end());
        EXPECT_EQ(authors, c.authors);
    }
}

// A web link opens as one argument: what follows the row's first blank, or the whole text. The
// double-click's first click has listed the link's tweets and sorted the tweet list by its
// first column, ascending.
TEST_F(TermListsTest, LinkDoubleClickOpensTheLink) {
    Road();
    Select(1);
    QTreeWidget *tweets = List("TweetView");
    tweets->sortByColumn(3, Qt::DescendingOrder);
    prompter_.ExpectLink(QStringLiteral("http://ex.com/a"));
    DoubleClickRow(List("AllLinks"), "http://ex.com/a");
    prompter_.ExpectAllShown();
    EXPECT_EQ(tweets->header()->sortIndicatorSection(), 0);
    EXPECT_EQ(tweets->header()->sortIndicatorOrder(), Qt::AscendingOrder);

    QTreeWidget *links = List("IntLinks");
    links->addTopLevelItem(new QTreeWidgetItem(QStringList{"shown http://x.example/a?q=1 b", "001", "000"}));
    prompter_.ExpectLink(QStringLiteral("http://x.example/a?q=1 b"));
    DoubleClickRow(links, "shown http://x.example/a?q=1 b");
    prompter_.ExpectLink(QStringLiteral("http://ex.com/a"));
    DoubleClickRow(links, "http://ex.com/a");
    prompter_.ExpectAllShown();

    // Only web links open: not another scheme, nor a link index's term without one.
    for (const char *text : {"shown file:///etc/passwd", "javascript:alert(1)", "ex.com/a", "shown "}) {
        SCOPED_TRACE(text);
        links->addTopLevelItem(new QTreeWidgetItem(QStringList{QLatin1String(text), "001", "000"}));
        DoubleClickRow(links, QLatin1String(text));
        prompter_.ExpectAllShown();
    }

    // A system without a program for web links: the user is told, the link named.
    prompter_.ExpectLink(QStringLiteral("http://ex.com/a"), false);
    prompter_.Expect({BoxStyle::OkExclamation, QStringLiteral("Quillmap"), NoBrowserMessage("http://ex.com/a")});
    DoubleClickRow(List("AllLinks"), "http://ex.com/a");
    prompter_.ExpectAllShown();

    // No selected row: nothing to open.
    links->clearSelection();
    emit links->itemDoubleClicked(links->topLevelItem(0), 0);
    prompter_.ExpectAllShown();
}

// The right button released over the user list opens "Users"; "Copy Selected Users" puts
// the selected names on the clipboard in list order, each followed by CR LF.
TEST_F(TermListsTest, UserListPopUpCopiesTheSelectedNames) {
    Road();
    QTreeWidget *users = List("AllUsers");
    QMenu *menu = W().findChild<QMenu *>(QStringLiteral("mUsers"));
    QAction *copy = W().findChild<QAction *>(QStringLiteral("mCopySelectedUsers"));
    ASSERT_TRUE(menu && copy);

    Reveal(List("AllTags"));
    QTest::mouseClick(List("AllTags")->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(menu->isVisible());

    users->clearSelection();
    Reveal(users);
    QTest::mouseClick(users->viewport(), Qt::RightButton, {}, QPoint(5, users->viewport()->height() - 5));
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    prompter_.ExpectClipboardText(QString());
    copy->trigger();
    prompter_.ExpectAllShown();

    ClickRow(users, "dan");
    ClickRow(users, "ann", Qt::ControlModifier);
    ClickRow(users, "cat", Qt::ControlModifier);
    QTest::mouseClick(users->viewport(), Qt::RightButton, Qt::ControlModifier,
                      users->visualItemRect(Row(users, "cat")).center());
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    prompter_.ExpectClipboardText(QStringLiteral("ann\r\ncat\r\ndan\r\n"));
    copy->trigger();
    prompter_.ExpectAllShown();
}

} // namespace
} // namespace testing
} // namespace quillmap
