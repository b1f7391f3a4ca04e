// The tweet list of the main window on the real road (load, index, build): the rows with their
// split dates, put-back markers, padded numbers and positions, the six fillers and their
// summaries over interval ranges, the column sort, the two find buttons and "Follow URL".
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"
#include "app/SortedTreeList.h"
#include "tests/app/MainWindowTestSupport.h"
#include "views/TableLens.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace quillmap::testing {

// Reaches the window's tweet-list routines, which the time line, the term lists and the maps
// call, and the selected interval, which the time line sets.
class TweetListAccess {
public:
    static void Select(MainWindow &w, int32_t interval) { w.Session().SelectedInterval = interval; }
    static void ShowIntervalTweets(MainWindow &w) { w.ShowIntervalTweets(); }
    static void ShowWordTweets(MainWindow &w, int32_t t, int32_t from, int32_t to) { w.ShowWordTweets(t, from, to); }
    static void ShowLinkTweets(MainWindow &w, int32_t t, int32_t from, int32_t to) { w.ShowLinkTweets(t, from, to); }
    static void ShowTagTweets(MainWindow &w, int32_t t, int32_t from, int32_t to) { w.ShowTagTweets(t, from, to); }
    static void ShowMentionTweets(MainWindow &w, int32_t t, int32_t from, int32_t to) {
        w.ShowMentionTweets(t, from, to);
    }
    static void ShowUserTweets(MainWindow &w, int32_t t, int32_t from, int32_t to) { w.ShowUserTweets(t, from, to); }
    static void AddTweetViewRow(MainWindow &w, int32_t d) { w.AddTweetViewRow(d); }
};

namespace {

using Access = TweetListAccess;
using Texts = std::vector<std::string>;

// Records the links the window opens.
class LinkPrompter : public ScriptedPrompter {
public:
    QStringList links;
    bool opens = true; // false: the system has no program for links
    bool OpenLink(const QString &url) override {
        links << url;
        return opens;
    }
};

std::string twoDigits(int n) {
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// A layout-8 tweet: seconds after Sun 01 May 2011 00:00:00, author, text.
struct Tweet {
    int seconds;
    std::string user, text;
};

// A 16-column file, newest first (the load reverses it without a note).
QByteArray layout8File(std::vector<Tweet> tweets) {
    static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    QByteArray file;
    for (auto t = tweets.rbegin(); t != tweets.rend(); ++t) {
        const int day = t->seconds / 86400, rest = t->seconds % 86400;
        const std::string date = std::string(days[day % 7]) + " May " + twoDigits(day + 1) + " " +
                                 twoDigits(rest / 3600) + ":" + twoDigits(rest / 60 % 60) + ":" + twoDigits(rest % 60) +
                                 " +0000 2011";
        const std::vector<std::string> row = {date, t->user, t->text, "1", t->user, "10", "20", "1",
                                              "London", "", "100", "0", "", "2", "-1", "1"};
        for (size_t f = 0; f < row.size(); ++f) {
            if (f > 0) file += '\t';
            file += QByteArray::fromStdString(row[f]);
        }
        file += "\r\n";
    }
    return file;
}

// A Radian6 export (layout 9): rows an hour apart from 01/05/2011 00:00, fields 14 and 15
// given.
QByteArray radianFile(int rows) {
    QByteArray text = "ARTICLE_ID\tHEADLINE\tAUTHOR\tCONTENT\tARTICLE_URL\tMEDIA_PROVIDER\tPUBLISH_DATE";
    for (int i = 7; i < 18; ++i) text += "\tEXTRA_" + QByteArray::number(i);
    text += "\tELAPSED_HOURS\tLINK\tSENT_POS\tSENT_NEG\tNOTE\n";
    for (int k = 0; k < rows; ++k) {
        QByteArrayList row = {"a" + QByteArray::number(k), "h", "user" + QByteArray::number(k % 2),
                              "news about coffee #brew", "http://radian.example/a", "Twitter",
                              QByteArray("01/05/2011 ") + (k < 10 ? "0" : "") + QByteArray::number(k) + ":00"};
        for (int i = 7; i < 18; ++i) row << (i == 14 ? "42" : i == 15 ? "x7" : "");
        row << QByteArray::number(k) << "" << "2" << "-1" << "n";
        text += row.join('\t') + '\n';
    }
    return text;
}

class TweetListTest : public WindowSandbox {
protected:
    void SetUp() override {
        WindowSandbox::SetUp();
        PutSfdpOnPath();
        PutStopLists();
        window_.reset(new MainWindow(links_, QString()));
        window_->SetProgramFolder(Dir("program"));
        window_->Start();
        Find<QTabWidget>("MainTabs")->setCurrentIndex(1); // the tweet list on screen
    }
    void TearDown() override {
        WindowSandbox::TearDown();
        links_.ExpectAllShown();
    }

    QTreeWidget *List() { return Find<QTreeWidget>("TweetView"); }
    QString Summary() { return Find<QLabel>("TweetViewSummary")->text(); }

    // Loads a file under a name ending in "_" (no short-link question), indexes it and builds
    // the models with the interval length.
    void Road(const QByteArray &file, bool radian, const QString &length, const char *maxDF = nullptr) {
        Find<QCheckBox>("Radian")->setChecked(radian);
        PressLoad(Put(QStringLiteral("corpus.txt_"), file));
        ASSERT_GT(W().Session().Corpus->DocumentCount(), 0);
        if (maxDF) Find<QLineEdit>("DF(1)")->setText(QString::fromLatin1(maxDF));
        PressIndex();
        PressBuild(length);
        links_.ExpectAllShown();
        ASSERT_TRUE(W().Session().TS);
        ASSERT_GE(W().Session().TS->IntervalCount(), 2);
    }
    // road8: ten tweets over 60 hours; 6-hour intervals 1..11 hold the rows
    // {0,1,2} {3} {4} {5} {} {6} {7} {} {8} {} {9}.
    void Road8() { Road(ReadFile(fixture("road8.txt")), false, QStringLiteral("6")); }

    // A column of every row, in list order.
    Texts Column(int c) {
        Texts texts;
        for (int r = 0; r < List()->topLevelItemCount(); ++r)
            texts.push_back(List()->topLevelItem(r)->text(c).toStdString());
        return texts;
    }
    Texts Tags() {
        Texts tags;
        for (int r = 0; r < List()->topLevelItemCount(); ++r) {
            const QVariant tag = List()->topLevelItem(r)->data(0, MainWindow::TweetRowTagRole);
            tags.push_back(tag.isValid() ? tag.toString().toStdString() : "<none>");
        }
        return tags;
    }
    int32_t Term(const std::shared_ptr<TextStream> &model, const char *term) {
        return model->TDM->TermIndex(term);
    }
    void ClickHeader(int column) {
        QHeaderView *header = List()->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    int SelectedRow() {
        const auto selected = List()->selectedItems();
        return selected.isEmpty() ? -1 : List()->indexOfTopLevelItem(selected.front());
    }
    void SelectRow(int r) { List()->setCurrentItem(List()->topLevelItem(r)); }
    void FindInTweets(const QString &text) {
        Find<QLineEdit>("FindTermStr")->setText(text);
        QTest::mouseClick(Find<QPushButton>("FindTerm(1)"), Qt::LeftButton);
    }
    // Every row as shown, in list order: its cells and its tag.
    std::vector<QStringList> Rows() {
        std::vector<QStringList> rows;
        for (int r = 0; r < List()->topLevelItemCount(); ++r) {
            QTreeWidgetItem *row = List()->topLevelItem(r);
            QStringList cells;
            for (int c = 0; c < List()->columnCount(); ++c) cells << row->text(c);
            cells << row->data(0, MainWindow::TweetRowTagRole).toString();
            rows.push_back(cells);
        }
        return rows;
    }
    // A mouse click on the row of a corpus term list that holds the word model's term for `word`.
    void ClickTermRow(const char *list, const std::shared_ptr<TextStream> &model, const char *word) {
        auto *l = Find<QTreeWidget>(list);
        QTreeWidgetItem *row = SortedTreeList::Of(l)->FindRow(model->TDM->Term(Term(model, word)));
        ASSERT_NE(row, nullptr) << word;
        l->scrollToItem(row);
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(row).center());
    }
    // 300 tweets a minute apart in the first 6-hour interval with random authors and texts
    // (case variants, letters beyond ASCII, empty words, many ties), then a tweet every 6 hours.
    void RandomRoad() {
        std::mt19937 random(20110501);
        const char *authors[] = {"ann", "Ann", "ANN", "bob", "b", "\xC3\xA9mile", "\xC3\x89mile", "zed", "z9", "_x"};
        const char *words[] = {"Sun", "sun", "SUN", "caf\xC3\xA9", "cafe", "#tag", "@bob", "10", "9", "a", "\xE2\x82\xAC"};
        std::vector<Tweet> tweets;
        for (int k = 0; k < 300; ++k) {
            std::string text;
            for (int w = static_cast<int>(random() % 3); w >= 0; --w) text += std::string(words[random() % 11]) + " ";
            tweets.push_back({k * 60, authors[random() % 10], text + "words"});
        }
        for (int h = 6; h <= 60; h += 6) tweets.push_back({h * 3600, "late", "later words"});
        Road(layout8File(tweets), false, QStringLiteral("6"));
    }

    LinkPrompter links_;
};

// One row for each column of a layout-8 tweet: the converted date split into date and time,
// the text with its tags and mention put back, the padded numbers and the position in the
// selected interval, which is also the row's tag.
TEST_F(TweetListTest, IntervalRowsOfTheRicherLayoutFillEveryColumn) {
    Road8();
    Access::Select(W(), 1);
    Access::ShowIntervalTweets(W());
    EXPECT_EQ(Summary().toStdString(), "SHOWING THE 3 TWEETS FROM: 01/05/2011 TO: 01/05/2011 06:00:00");
    ASSERT_EQ(List()->topLevelItemCount(), 3);
    ASSERT_EQ(List()->columnCount(), 14);
    QStringList first;
    for (int c = 0; c < 14; ++c) first << List()->topLevelItem(0)->text(c);
    EXPECT_EQ(first.join(QLatin1Char('|')).toStdString(),
              "01/05/11|00:00:00|ann|coffee morning with friends [#coffee] [@bob]||3|-1| coffee| bob|"
              "0000010|0000020|0000|London|0");
    // Equal dates keep the corpus order; the link field holds the link cut from the text.
    EXPECT_EQ(Column(2), (Texts{"ann", "bob", "cat"}));
    EXPECT_EQ(Column(4), (Texts{"", " http://ex.com/a", ""}));
    EXPECT_EQ(Column(13), (Texts{"0", "1", "2"}));
    EXPECT_EQ(Tags(), (Texts{"0", "1", "2"}));

    // An interval without rows lists none; its range still reads from the model.
    Access::Select(W(), 5);
    Access::ShowIntervalTweets(W());
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_EQ(Summary().toStdString(), "SHOWING THE 0 TWEETS FROM: 02/05/2011 TO: 02/05/2011 06:00:00");
}

// Each term filler lists the rows that hold its term within the range, reading the term from
// its own model's index, and names the term in its summary.
TEST_F(TweetListTest, TermFillersListTheRowsOfTheirTermOverTheRange) {
    Road8();
    Access::Select(W(), 1);
    const struct {
        const char *name;
        void (*fill)(MainWindow &, int32_t, int32_t, int32_t);
        std::shared_ptr<TextStream> CorpusSession::*model;
        const char *term;
        int32_t from, to;
        const char *summary;
        Texts authors;
    } cases[] = {
        {"a word over every interval", Access::ShowWordTweets, &CorpusSession::TS, "coffee", 1, 11,
         "SHOWING THE 5 OCCURRENCES OF coffee FROM: 01/05/2011 TO: 03/05/2011 18:00:00",
         {"ann", "bob", "dan", "cat", "ann"}},
        {"a word within one interval", Access::ShowWordTweets, &CorpusSession::TS, "news", 1, 1,
         "SHOWING THE 2 OCCURRENCES OF news FROM: 01/05/2011 TO: 01/05/2011 06:00:00", {"bob", "cat"}},
        {"a word over a middle range", Access::ShowWordTweets, &CorpusSession::TS, "market", 2, 7,
         "SHOWING THE 3 OCCURRENCES OF market FROM: 01/05/2011 06:00:00 TO: 02/05/2011 18:00:00",
         {"dan", "bob", "dan"}},
        {"a link", Access::ShowLinkTweets, &CorpusSession::LINKTS, "http://ex.com/a", 1, 11,
         "SHOWING THE 2 OCCURRENCES OF [http://ex.com/a] FROM: 01/05/2011 TO: 03/05/2011 18:00:00", {"bob", "dan"}},
        {"a hashtag", Access::ShowTagTweets, &CorpusSession::TAGTS, "stocks", 1, 11,
         "SHOWING THE 2 OCCURRENCES OF #stocks FROM: 01/05/2011 TO: 03/05/2011 18:00:00", {"bob", "dan"}},
        {"a mention", Access::ShowMentionTweets, &CorpusSession::MENTS, "bob", 1, 11,
         "SHOWING THE 2 MENTIONS OF @bob FROM: 01/05/2011 TO: 03/05/2011 18:00:00", {"ann", "dan"}},
        {"a user", Access::ShowUserTweets, &CorpusSession::USETS, "bob", 1, 11,
         "SHOWING THE 3 TWEETS BY @bob FROM: 01/05/2011 TO: 03/05/2011 18:00:00", {"bob", "bob", "bob"}},
        {"a user in an empty interval", Access::ShowUserTweets, &CorpusSession::USETS, "bob", 5, 5,
         "SHOWING THE 0 TWEETS BY @bob FROM: 02/05/2011 TO: 02/05/2011 06:00:00", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t t = Term(W().Session().*c.model, c.term);
        ASSERT_GE(t, 1);
        c.fill(W(), t, c.from, c.to);
        EXPECT_EQ(Summary().toStdString(), c.summary);
        EXPECT_EQ(Column(2), c.authors);
    }

    // The positions count from the first row of the selected interval, before it too.
    Access::Select(W(), 2);
    Access::ShowWordTweets(W(), Term(W().Session().TS, "coffee"), 1, 11);
    EXPECT_EQ(Column(13), (Texts{"-3", "-2", "0", "3", "5"}));
    EXPECT_EQ(Tags(), (Texts{"-3", "-2", "0", "3", "5"}));
}

// A term number the index does not hold lists nothing and names no term; an interval range
// beyond the model lists the rows of the intervals it covers; before an interval is selected
// nothing is listed for it and rows carry no position and no tag.
TEST_F(TweetListTest, RangeAndTermEdgesListOnlyWhatTheModelHolds) {
    Road8();
    Access::ShowIntervalTweets(W()); // no interval selected yet
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_TRUE(Summary().startsWith(QStringLiteral("SHOWING THE 0 TWEETS FROM: ")));

    Access::ShowWordTweets(W(), Term(W().Session().TS, "coffee"), 0, 99);
    EXPECT_EQ(Column(2), (Texts{"ann", "bob", "dan", "cat", "ann"}));
    EXPECT_EQ(Column(13), (Texts{"", "", "", "", ""}));
    EXPECT_EQ(Tags(), (Texts{"<none>", "<none>", "<none>", "<none>", "<none>"}));

    for (int32_t t : {0, -1, W().Session().TS->TDM->TermCount() + 1}) {
        SCOPED_TRACE(t);
        Access::ShowWordTweets(W(), t, 1, 11);
        EXPECT_EQ(List()->topLevelItemCount(), 0);
        EXPECT_EQ(Summary().toStdString(),
                  "SHOWING THE 0 OCCURRENCES OF  FROM: 01/05/2011 TO: 03/05/2011 18:00:00");
    }
}

// A new "Create Tweet Indexes" renumbers the words; until the next build the fillers keep
// reading the model's own index, so a term number of the model still names its own rows.
TEST_F(TweetListTest, FillersReadTheModelsIndexAfterAReindexing) {
    Road8();
    const int32_t market = Term(W().Session().TS, "market");
    Find<QLineEdit>("DF(0)")->setText(QStringLiteral("5")); // only coffee and news are left
    QTest::mouseClick(Find<QPushButton>("DoIndex"), Qt::LeftButton);
    ASSERT_NE(W().Session().TDM->TermIndex("market"), market);
    Access::ShowWordTweets(W(), market, 1, 11);
    EXPECT_EQ(Summary().toStdString(), "SHOWING THE 4 OCCURRENCES OF market FROM: 01/05/2011 TO: 03/05/2011 18:00:00");
    EXPECT_EQ(Column(2), (Texts{"cat", "dan", "bob", "dan"}));
}

// 250 tweets in one interval; a word whose weight in a tweet is one half or less is not
// listed for it; a link of 120 characters shows its first 80 in the summary, or 79 when the
// 80th byte would cut a UTF-8 character in two.
TEST_F(TweetListTest, LargeIntervalsWeightsAndLongLinks) {
    const std::string longLink = "http://ex.com/" + std::string(106, 'x');
    const std::string wideLink = "http://ex.com/" + std::string(65, 'y') + "\xC3\xA9" + std::string(39, 'y');
    std::vector<Tweet> tweets;
    for (int k = 0; k < 250; ++k) {
        std::string text = k < 200 ? "common words" : "other words";
        if (k == 10 || k == 20 || k == 30) text = "common common words";
        if (k == 5) text += " " + longLink;
        if (k == 6) text += " " + wideLink;
        tweets.push_back({k * 86, "u" + std::to_string(k % 9), text});
    }
    for (int h = 6; h <= 60; h += 6)
        tweets.push_back({h * 3600, "late", "later words " + (h == 60 ? longLink : h == 54 ? wideLink : "")});
    Road(layout8File(tweets), false, QStringLiteral("6"), "260"); // every word within the DF bounds
    ASSERT_EQ(longLink.size(), 120u);
    ASSERT_EQ(W().Session().TS->IntervalCount(), 11);

    Access::Select(W(), 1);
    Access::ShowIntervalTweets(W());
    EXPECT_EQ(List()->topLevelItemCount(), 250);
    EXPECT_EQ(Summary().toStdString(), "SHOWING THE 250 TWEETS FROM: 01/05/2011 TO: 01/05/2011 06:00:00");

    // "common" in 200 of 260 tweets weighs ln(1.3) = 0.26 per occurrence: only the tweets
    // that hold it twice reach a whole 1.
    Access::ShowWordTweets(W(), Term(W().Session().TS, "common"), 1, 11);
    EXPECT_EQ(Column(13), (Texts{"10", "20", "30"}));

    const int32_t link = Term(W().Session().LINKTS, longLink.c_str());
    ASSERT_GE(link, 1);
    Access::ShowLinkTweets(W(), link, 1, 11);
    EXPECT_EQ(Summary().toStdString(), "SHOWING THE 2 OCCURRENCES OF [" + longLink.substr(0, 80) +
                                           "] FROM: 01/05/2011 TO: 03/05/2011 18:00:00");

    const int32_t wide = Term(W().Session().LINKTS, wideLink.c_str());
    ASSERT_GE(wide, 1);
    Access::ShowLinkTweets(W(), wide, 1, 11);
    EXPECT_EQ(Summary(), QString::fromUtf8("SHOWING THE 2 OCCURRENCES OF [" + wideLink.substr(0, 79) +
                                           "] FROM: 01/05/2011 TO: 03/05/2011 18:00:00"));
}

// The hashtag and mention fields' entries go back into the markers of the text, one entry per
// marker from the start, without changing the corpus.
TEST_F(TweetListTest, MarkersArePutBackOneEntryPerMarker) {
    Road8();
    const struct {
        const char *name, *content, *tags, *mentions, *shown;
    } cases[] = {
        {"tags and a mention", "RT [@] great day [#] [#]", " sun fun", " bob", "RT [@bob] great day [#sun] [#fun]"},
        {"two tags, three markers: the third stays", "a [#] b [#] c [#]", " sun fun", "", "a [#sun] b [#fun] c [#]"},
        {"three tags, two markers: the third is not shown", "[#] and [#]", " x y z", "", "[#x] and [#y]"},
        {"empty entries between blanks change nothing", "[#] [#]", "  sun   fun ", "", "[#sun] [#fun]"},
        {"mentions fill mention markers only", "[@] [#] [@]", " tag", " one", "[@one] [#tag] [@]"},
        {"no markers, no change", "plain text", " sun", " bob", "plain text"},
    };
    DocumentSet &corpus = *W().Session().Corpus;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        corpus.Text(4, corpus.ContentField(), c.content);
        corpus.Text(4, corpus.KeyWordField(), c.tags);
        corpus.Text(4, corpus.RefListField(), c.mentions);
        List()->clear();
        Access::AddTweetViewRow(W(), 4);
        ASSERT_EQ(List()->topLevelItemCount(), 1);
        EXPECT_EQ(List()->topLevelItem(0)->text(3).toStdString(), c.shown);
        EXPECT_EQ(corpus.Text(4, corpus.ContentField()), c.content);
    }
}

// The number columns are zero-padded when their text is a number; the date splits at blanks.
TEST_F(TweetListTest, NumberColumnsArePaddedAndDatesSplitAtBlanks) {
    Road8();
    DocumentSet &corpus = *W().Session().Corpus;
    const struct {
        const char *name, *value, *followers, *cited;
    } numbers[] = {
        {"a whole number", "123", "0000123", "0123"},
        {"blanks around it", " 42 ", "0000042", "0042"},
        {"negative", "-5", "-0000005", "-0005"},
        {"a half rounds away from zero", "2.5", "0000003", "0003"},
        {"an exponent", "1e3", "0001000", "1000"},
        {"more digits than the pattern", "123456789", "123456789", "123456789"},
        {"not a number", "abc", "abc", "abc"},
        {"a number followed by text", "12abc", "12abc", "12abc"},
        {"empty", "", "", ""},
    };
    for (const auto &c : numbers) {
        SCOPED_TRACE(c.name);
        corpus.Text(4, 5, c.value);
        corpus.Text(4, corpus.CitedField(), c.value);
        List()->clear();
        Access::AddTweetViewRow(W(), 4);
        EXPECT_EQ(List()->topLevelItem(0)->text(9).toStdString(), c.followers);
        EXPECT_EQ(List()->topLevelItem(0)->text(11).toStdString(), c.cited);
    }

    const struct {
        const char *name, *date, *day, *time;
    } dates[] = {
        {"no blank: no time", "01/05/11", "01/05/11", ""},
        {"three blank-separated texts", "a b c", "a", "b"},
        {"two blanks in a row", "a  b", "a", ""},
        {"empty", "", "", ""},
    };
    for (const auto &c : dates) {
        SCOPED_TRACE(c.name);
        corpus.Text(4, corpus.DateTimeField(), c.date);
        List()->clear();
        Access::AddTweetViewRow(W(), 4);
        EXPECT_EQ(List()->topLevelItem(0)->text(0).toStdString(), c.day);
        EXPECT_EQ(List()->topLevelItem(0)->text(1).toStdString(), c.time);
    }
}

// Layout 7 has nine columns and no tags; layout 9 keeps its date whole and pads fields 15
// and 14 before the position.
TEST_F(TweetListTest, TheOtherLayoutsFillTheirOwnColumns) {
    links_.Expect({BoxStyle::OkCancel, QStringLiteral("Interval length warning"),
                   QStringLiteral("Model will have fewer than 10 intervals. Proceed anyway?")});
    Road(ReadFile(fixture("index7.txt")), false, QStringLiteral("1"));
    Access::Select(W(), 1);
    Access::ShowIntervalTweets(W());
    ASSERT_EQ(List()->columnCount(), 9);
    ASSERT_EQ(List()->topLevelItemCount(), 1);
    QStringList row;
    for (int c = 0; c < List()->columnCount(); ++c) row << List()->topLevelItem(0)->text(c);
    EXPECT_EQ(row.join(QLatin1Char('|')).toStdString(),
              "01/05/11|10:00:00|ann|Apple apple banana cherry [#fruit]  [@bob]| http://ex.com/a|2|-1| fruit| bob");
    EXPECT_EQ(Tags(), (Texts{"<none>"}));

    Road(radianFile(12), true, QStringLiteral("1"));
    Access::Select(W(), 3); // hour 2: row 2
    Access::ShowUserTweets(W(), Term(W().Session().USETS, "user1"), 2, 4);
    ASSERT_EQ(List()->columnCount(), 12);
    EXPECT_EQ(Column(0), (Texts{"01/05/2011 01:00", "01/05/2011 03:00"}));
    EXPECT_EQ(Column(1), (Texts{"", ""}));
    EXPECT_EQ(Column(9), (Texts{"x7", "x7"}));
    EXPECT_EQ(Column(10), (Texts{"0000042", "0000042"}));
    EXPECT_EQ(Column(11), (Texts{"-1", "1"}));
    EXPECT_EQ(Tags(), (Texts{"-1", "1"}));
}

// Every header click toggles the order, whichever column it names; a filling keeps the
// list's sort; rows added one at a time are sorted too.
TEST_F(TweetListTest, HeaderClicksToggleTheOrderAndFillingsKeepIt) {
    Road8();
    Access::ShowWordTweets(W(), Term(W().Session().TS, "coffee"), 1, 11);
    const Texts ascendingText = {"coffee again [#coffee]", "coffee and news ",
                                 "coffee morning with friends [#coffee] [@bob]", "evening coffee",
                                 "market coffee  [@bob]"};
    const Texts descendingText(ascendingText.rbegin(), ascendingText.rend());
    ASSERT_EQ(List()->header()->sortIndicatorOrder(), Qt::AscendingOrder);

    ClickHeader(3);
    EXPECT_EQ(Column(3), descendingText);
    ClickHeader(3);
    EXPECT_EQ(Column(3), ascendingText);
    ClickHeader(2);
    EXPECT_EQ(Column(2), (Texts{"dan", "cat", "bob", "ann", "ann"}));
    EXPECT_EQ(Column(13), (Texts{"", "", "", "", ""}));

    // A new filling is sorted by the author column, descending; ties keep the corpus order.
    Access::Select(W(), 1);
    Access::ShowWordTweets(W(), Term(W().Session().TS, "news"), 1, 11);
    EXPECT_EQ(Column(2), (Texts{"dan", "cat", "bob", "bob", "bob"}));
    EXPECT_EQ(Column(13), (Texts{"7", "2", "1", "5", "9"}));
    ClickHeader(2);
    EXPECT_EQ(Column(2), (Texts{"bob", "bob", "bob", "cat", "dan"}));

    // Rows the tweet map adds one at a time are sorted as well.
    List()->clear();
    for (int32_t d : {9, 3, 0}) Access::AddTweetViewRow(W(), d);
    QCoreApplication::processEvents(); // the list sorts rows added one by one when the loop turns
    EXPECT_EQ(Column(2), (Texts{"ann", "bob", "dan"}));
}

// The list's rows sort as plain list rows with the same texts do, by every column and in both
// orders, rows of equal texts in corpus order: random authors and texts with case variants,
// non-ASCII letters, empty texts and many ties (fixed seed).
TEST_F(TweetListTest, SortOrderIsThatOfPlainRowsOnRandomTexts) {
    RandomRoad();
    Access::Select(W(), 1);
    Access::ShowIntervalTweets(W());
    ASSERT_EQ(List()->topLevelItemCount(), 300);

    // The rows' texts in corpus order: the position column counts from corpus row 0 here.
    std::vector<QStringList> corpusOrder(300);
    for (int r = 0; r < 300; ++r) {
        QTreeWidgetItem *row = List()->topLevelItem(r);
        QStringList texts;
        for (int c = 0; c < List()->columnCount(); ++c) texts << row->text(c);
        corpusOrder[static_cast<size_t>(row->text(13).toInt())] = texts;
    }
    QTreeWidget plain;
    plain.setColumnCount(List()->columnCount());
    for (const QStringList &texts : corpusOrder) plain.addTopLevelItem(new QTreeWidgetItem(texts));
    auto positions = [](QTreeWidget *list) {
        Texts order;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            order.push_back(list->topLevelItem(r)->text(13).toStdString());
        return order;
    };
    for (int c : {0, 1, 2, 3, 9, 13}) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SCOPED_TRACE(c * 10 + order);
            plain.sortItems(c, order);
            List()->header()->setSortIndicator(c, order);
            EXPECT_EQ(positions(List()), positions(&plain));
        }
    }
}

// A listing of more rows than a batch goes in a batch at a time with the loop turning between
// (the commands disabled meanwhile) and ends as the listing that goes in at once: the same
// rows with the same cells and tags, in the same order, by every sort column and order, the
// sort kept and still acting on a later change of the sort column.
TEST_F(TweetListTest, FillingInBatchesListsTheRowsOfOneFilling) {
    RandomRoad();
    Access::Select(W(), 1);
    const int32_t sun = Term(W().Session().TS, "sun");
    ASSERT_GE(sun, 1);
    const int32_t last = W().Session().TS->IntervalCount();
    const struct {
        const char *name;
        int column;
        Qt::SortOrder order;
        bool word; // the rows of a word over every interval, else those of interval 1
    } cases[] = {
        {"by date, ascending (all ties)", 0, Qt::AscendingOrder, false},
        {"by time, descending", 1, Qt::DescendingOrder, false},
        {"by author, ascending", 2, Qt::AscendingOrder, false},
        {"by author, descending", 2, Qt::DescendingOrder, true},
        {"by text, descending", 3, Qt::DescendingOrder, true},
        {"by position, ascending", 13, Qt::AscendingOrder, true},
    };
    auto fill = [&](bool word) {
        if (word) Access::ShowWordTweets(W(), sun, 1, last);
        else Access::ShowIntervalTweets(W());
    };
    QHeaderView *header = List()->header();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        header->setSortIndicator(c.column, c.order);
        W().SetTweetRowsPerTurn(100000);
        fill(c.word);
        const std::vector<QStringList> atOnce = Rows();
        const QString summary = Summary();
        ASSERT_GE(atOnce.size(), 50u);

        W().SetTweetRowsPerTurn(7);
        W().SetYieldInterval(0);
        std::vector<int> seen; // the row count at each turn of the loop while the commands are disabled
        QTimer turns;
        QObject::connect(&turns, &QTimer::timeout, [&] {
            if (W().OperationRunning()) seen.push_back(List()->topLevelItemCount());
            EXPECT_EQ(W().OperationRunning(), !Find<QPushButton>("DoIndex")->isEnabled());
        });
        turns.start(0);
        fill(c.word);
        turns.stop();
        EXPECT_EQ(Rows(), atOnce);
        EXPECT_EQ(Summary(), summary);
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                                [&](int n) { return n > 0 && n < static_cast<int>(atOnce.size()); }))
            << "no turn of the loop between two batches";
        EXPECT_FALSE(W().OperationRunning());
        EXPECT_TRUE(Find<QPushButton>("DoIndex")->isEnabled());
        EXPECT_TRUE(List()->isSortingEnabled());
        EXPECT_EQ(header->sortIndicatorSection(), c.column);
        EXPECT_EQ(header->sortIndicatorOrder(), c.order);
        EXPECT_FALSE(header->isSortIndicatorShown());

        // The list sorts a listing made in batches again as it sorts one made at once.
        header->setSortIndicator(2, Qt::DescendingOrder);
        const std::vector<QStringList> resorted = Rows();
        W().SetTweetRowsPerTurn(100000);
        header->setSortIndicator(c.column, c.order);
        fill(c.word);
        header->setSortIndicator(2, Qt::DescendingOrder);
        EXPECT_EQ(Rows(), resorted);
        W().SetYieldInterval(25);
    }
}

// An interval of a few thousand tweets is already listed in batches with the default batch
// size: the loop turns while the list is partly filled and the commands are disabled.
TEST_F(TweetListTest, AnIntervalOfThousandsOfTweetsListsInBatches) {
    std::vector<Tweet> tweets;
    for (int k = 0; k < 1500; ++k) tweets.push_back({k * 10, k % 2 ? "ann" : "bob", "sun #tag words " + std::to_string(k)});
    for (int h = 6; h <= 60; h += 6) tweets.push_back({h * 3600, "late", "later words"});
    Road(layout8File(tweets), false, QStringLiteral("6"));
    Access::Select(W(), 1);
    ASSERT_EQ(W().Session().TS->IntervalDocCount(1), 1500);
    W().SetYieldInterval(0);
    std::vector<int> seen; // the row count at each turn of the loop while the commands are disabled
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (W().OperationRunning()) seen.push_back(List()->topLevelItemCount());
    });
    turns.start(0);
    Access::ShowIntervalTweets(W());
    turns.stop();
    W().SetYieldInterval(25);
    EXPECT_EQ(List()->topLevelItemCount(), 1500);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int n) { return n > 0 && n < 1500; }))
        << "no turn of the loop between two batches";
    EXPECT_FALSE(W().OperationRunning());
}

// While a listing goes in batch by batch, a click that would start another listing is
// ignored: the list ends with the rows of the first listing only, never mixed with another's.
// Once the listing has ended, the same click lists its own rows.
TEST_F(TweetListTest, AClickWhileAListingFillsIsIgnored) {
    RandomRoad();
    const std::shared_ptr<TextStream> model = W().Session().TS;
    ClickTermRow("AllWords", model, "sun");
    const std::vector<QStringList> sun = Rows();
    const QString sunSummary = Summary();
    ASSERT_GE(sun.size(), 50u);
    ClickTermRow("AllWords", model, "cafe");
    const std::vector<QStringList> cafe = Rows();
    ASSERT_FALSE(cafe.empty());
    ASSERT_NE(cafe, sun);

    W().SetTweetRowsPerTurn(5);
    W().SetYieldInterval(0);
    bool clicked = false;
    QTimer::singleShot(0, window_.get(), [&] {
        clicked = true;
        EXPECT_TRUE(W().OperationRunning());
        EXPECT_LT(List()->topLevelItemCount(), static_cast<int>(sun.size()));
        ClickTermRow("AllWords", model, "cafe");
    });
    ClickTermRow("AllWords", model, "sun");
    ASSERT_TRUE(clicked);
    EXPECT_EQ(Rows(), sun);
    EXPECT_EQ(Summary(), sunSummary);

    ClickTermRow("AllWords", model, "cafe");
    EXPECT_EQ(Rows(), cafe);
}

// "Find in Tweet View" steps down the list from the selected row over every column but the
// date, ignoring case, and never wraps; the list takes the focus either way.
TEST_F(TweetListTest, FindInTweetViewStepsFromMatchToMatch) {
    Road8();
    Access::Select(W(), 1); // positions are corpus rows
    Access::ShowWordTweets(W(), Term(W().Session().TS, "coffee"), 1, 11); // sorted by date: rows 0 1 3 6 8
    ASSERT_EQ(Column(2), (Texts{"ann", "bob", "dan", "cat", "ann"}));

    const struct {
        const char *name;
        int selected;
        const char *text;
        int found;
    } cases[] = {
        {"nothing selected: from the first row", -1, "coffee", 0},
        {"the next match after the selected row", 0, "COFFEE]", 3},
        {"case is ignored", 0, "MARKET", 2},
        {"a match in the last row from the row before", 3, "evening", 4},
        {"the last row selected: the selection stays", 4, "ann", 4},
        {"the date column is never searched", -1, "02/05/11", -1},
        {"the time column is", -1, "06:00:00", 2},
        {"the hidden position column is", 0, "8", 4},
        {"an empty text matches the next row with any column besides the date", 1, "", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        List()->clearSelection();
        if (c.selected >= 0) SelectRow(c.selected);
        Find<QLineEdit>("FindTermStr")->setFocus();
        FindInTweets(QString::fromLatin1(c.text));
        EXPECT_EQ(SelectedRow(), c.found >= 0 ? c.found : c.selected);
        EXPECT_EQ(W().focusWidget(), List());
    }

    // An empty list: nothing happens; the list does not take the focus.
    List()->clear();
    Find<QLineEdit>("FindTermStr")->setFocus();
    FindInTweets(QStringLiteral("coffee"));
    EXPECT_NE(W().focusWidget(), List());
}

// "Find in Time Line View", also run by Enter in the search box, marks the word's row of the
// interval table lens and shows the marked rows only, as vertical bars.
TEST_F(TweetListTest, FindInTimeLineViewMarksTheWordInTheTableLens) {
    auto *box = Find<QLineEdit>("FindTermStr");
    auto *filter = W().findChild<QAction *>(QStringLiteral("mFilterRows"));
    // Before the first build there is no word model: nothing is found.
    links_.Expect({BoxStyle::OkInfo, QStringLiteral("Quillmap"), QStringLiteral("Cannot find any variant of coffee")});
    box->setText(QStringLiteral("coffee"));
    QTest::mouseClick(Find<QPushButton>("FindTerm(0)"), Qt::LeftButton);
    links_.ExpectAllShown();

    Road(ReadFile(fixture("road8.txt")), false, QStringLiteral("1")); // cells narrow enough for bars
    const TableLens &lens = *W().intervalTableLens();
    Access::ShowIntervalTweets(W());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(box->text(), QString()); // a click empties the box

    links_.Expect({BoxStyle::OkInfo, QStringLiteral("Quillmap"), QStringLiteral("Cannot find any variant of Coffee")});
    QTest::keyClicks(box, QStringLiteral("Coffee"));
    QTest::keyClick(box, Qt::Key_Return);
    links_.ExpectAllShown();
    EXPECT_FALSE(lens.FilterRows());
    EXPECT_FALSE(filter->isChecked());

    for (const char *word : {"coffee", "market"}) {
        SCOPED_TRACE(word);
        box->setText(QString::fromLatin1(word));
        QTest::keyClick(box, Qt::Key_Enter);
        EXPECT_TRUE(lens.RowMarked(Term(W().Session().TS, word)));
    }
    EXPECT_TRUE(lens.RowMarked(Term(W().Session().TS, "coffee"))); // earlier marks stay
    EXPECT_FALSE(lens.RowMarked(Term(W().Session().TS, "news")));
    EXPECT_TRUE(lens.FilterRows());
    EXPECT_TRUE(filter->isChecked());
    EXPECT_EQ(lens.CellStyle(), 4);
}

// The right button opens the "Tweet" menu over the list; "Follow URL" opens the selected
// row's web link, and nothing without a row or a web link.
TEST_F(TweetListTest, FollowUrlOpensTheSelectedRowsWebLink) {
    Road8();
    auto *menu = W().findChild<QMenu *>(QStringLiteral("mTweet"));
    auto *follow = W().findChild<QAction *>(QStringLiteral("mFollURL"));
    Access::Select(W(), 1);
    Access::ShowIntervalTweets(W()); // rows 0 1 2; row 1 has " http://ex.com/a"

    follow->trigger(); // no row selected
    EXPECT_TRUE(links_.links.isEmpty());

    QTest::mouseRelease(List()->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    QTest::mouseRelease(List()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(menu->isVisible());

    const struct {
        const char *name, *link, *opened;
    } cases[] = {
        {"the link without its blank", nullptr, "http://ex.com/a"},
        {"https", "https://ex.com/b?q=1", "https://ex.com/b?q=1"},
        {"an empty link column", "", nullptr},
        {"a file path", "file:///etc/passwd", nullptr},
        {"another scheme", "javascript:alert(1)", nullptr},
        {"no scheme", "ex.com/a", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        links_.links.clear();
        if (c.link) W().Session().Corpus->Text(1, W().Session().Corpus->URLField(), c.link);
        Access::ShowIntervalTweets(W());
        SelectRow(1);
        follow->trigger();
        EXPECT_EQ(links_.links, c.opened ? QStringList{QString::fromLatin1(c.opened)} : QStringList{});
    }

    // Nothing on the system opens links: a message names the link instead of silence.
    links_.links.clear();
    links_.opens = false;
    W().Session().Corpus->Text(1, W().Session().Corpus->URLField(), "https://ex.com/b?q=1");
    Access::ShowIntervalTweets(W());
    SelectRow(1);
    links_.Expect({BoxStyle::OkExclamation, QStringLiteral("Quillmap"), NoBrowserMessage("https://ex.com/b?q=1")});
    follow->trigger();
    EXPECT_EQ(links_.links, QStringList{QStringLiteral("https://ex.com/b?q=1")});
    links_.ExpectAllShown();
}

} // namespace
} // namespace quillmap::testing
