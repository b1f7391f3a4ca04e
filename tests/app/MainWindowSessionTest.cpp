// A new load replaces everything of the corpus before it: after corpus A has been indexed,
// built, mapped with the real sfdp and explored, loading corpus B leaves no list, table lens,
// map, tweet list, time line or Related Words window showing A, nothing of A stays alive,
// clicks find nothing to act on until B is built, and then act on B's own rows.
#include "app/RelatedTerms.h"
#include "engine/DocumentSet.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"
#include "platform/PictureBox.h"
#include "tests/app/MainWindowTestSupport.h"
#include "views/PointMap2D.h"
#include "views/TableLens.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <set>
#include <string>

namespace quillmap::testing {
namespace {

// Corpus B: twelve 16-column tweets, one every 6 hours from 1 May 2012, newest first, with
// words and users that corpus A (road8.txt) does not have.
QByteArray corpusB() {
    static const char *words[] = {"zinc yarn", "yarn xenon", "zinc wool", "xenon wool zinc", "yarn", "wool yarn"};
    static const char *users[] = {"uma", "vic", "wes"};
    QByteArray text;
    for (int k = 11; k >= 0; --k) {
        const int hours = 6 * k;
        const QString date = QStringLiteral("Tue May %1 %2:00:00 +0000 2012")
                                 .arg(1 + hours / 24, 2, 10, QLatin1Char('0'))
                                 .arg(hours % 24, 2, 10, QLatin1Char('0'));
        text += date.toLatin1() + '\t' + users[k % 3] + '\t' + words[k % 6] + '\t' + QByteArray::number(5000 + k) +
                "\tReal Name\t10\t20\t1\tParis\t\t100\t0\t\t2\t-1\t1\n";
    }
    return text;
}

class SessionTest : public WindowSandbox {
protected:
    void SetUp() override {
        WindowSandbox::SetUp();
        StartPrepared();
        UseRealGraphviz();
    }
    int Rows(const char *list) { return Find<QTreeWidget>(list)->topLevelItemCount(); }
    // The authors (column 2) of the tweet list's rows.
    std::set<std::string> ListedAuthors() {
        std::set<std::string> authors;
        auto *l = Find<QTreeWidget>("TweetView");
        for (int r = 0; r < l->topLevelItemCount(); ++r) authors.insert(l->topLevelItem(r)->text(2).toStdString());
        return authors;
    }
    int VisibleRelatedWords() {
        int n = 0;
        for (RelatedTerms *r : W().findChildren<RelatedTerms *>())
            if (r->isVisible()) ++n;
        return n;
    }
};

TEST_F(SessionTest, ANewLoadLeavesNothingOfTheCorpusBefore) {
    LoadIndexBuildRoad();
    OpenTab(2); // the interval map and the word map, laid out by sfdp
    ASSERT_GT(W().intervalMap()->NodeCount(), 0);
    ASSERT_GT(W().wordMap()->NodeCount(), 0);
    ClickNode(*W().intervalMap(), 0); // interval 1: selected, its tweet map, lists and tweets
    ASSERT_EQ(W().selectedInterval(), 1);
    ASSERT_GT(W().tweetMap()->NodeCount(), 0);
    ASSERT_GT(Rows("TweetView"), 0);
    ASSERT_GT(Rows("IntWords"), 0);
    OpenTab(1);
    ClickRow("AllWords", 0); // marks the word in the interval table lens
    QTest::mouseDClick(Find<QTreeWidget>("AllWords")->viewport(), Qt::LeftButton, {},
                       Find<QTreeWidget>("AllWords")->visualItemRect(Find<QTreeWidget>("AllWords")->topLevelItem(0)).center());
    ASSERT_EQ(VisibleRelatedWords(), 1);
    ASSERT_FALSE(Find<QLabel>("ChartDetails") == nullptr);

    const std::weak_ptr<const CorpusSession> sessionA = W().SessionHandle();
    const std::weak_ptr<DocumentSet> corpusA = W().Session().Corpus;
    const std::weak_ptr<TextStream> modelA = W().Session().TS;
    const std::weak_ptr<TermDocumentMatrix> indexA = W().Session().TDM;
    const TableLens *lensA = W().intervalTableLens();

    PressLoad(Put(QStringLiteral("second.txt_"), corpusB()));
    ASSERT_EQ(W().Session().Corpus->DocumentCount(), 12);
    EXPECT_EQ(W().windowTitle(), W().baseCaption() + QStringLiteral(" [second.txt_, 12 tweets loaded]"));

    // Nothing of A is held any more: not by the window, a view or a handler.
    EXPECT_TRUE(sessionA.expired());
    EXPECT_TRUE(corpusA.expired());
    EXPECT_TRUE(modelA.expired());
    EXPECT_TRUE(indexA.expired());

    // What belongs to the corpus starts afresh.
    const CorpusSession &b = W().Session();
    EXPECT_FALSE(b.TS);
    EXPECT_FALSE(b.USETS);
    EXPECT_EQ(b.TDM->TermCount(), 0);
    EXPECT_EQ(W().selectedInterval(), 0);
    EXPECT_EQ(W().hoverInterval(), 0);
    EXPECT_FALSE(W().intervalMapPending());
    EXPECT_FALSE(W().wordMapPending());

    // Every view that showed A is empty or unbound.
    for (const char *list : {"AllWords", "AllTags", "AllLinks", "AllMentions", "AllUsers", "IntWords", "IntTags",
                             "IntLinks", "IntMentions", "IntUsers", "TweetView"})
        EXPECT_EQ(Rows(list), 0) << list;
    const QTabWidget *termTabs = Find<QTabWidget>("TermLists");
    EXPECT_EQ(termTabs->tabText(0), QStringLiteral(" Words"));
    EXPECT_EQ(termTabs->tabText(4), QStringLiteral("Users"));
    EXPECT_EQ(Find<QTabWidget>("IntTermLists")->tabText(0), QStringLiteral("Words"));
    EXPECT_EQ(Find<QGroupBox>("IntervalTerms_Frame")->title(), QStringLiteral("Interval # Term Statistics"));
    EXPECT_EQ(Find<QLabel>("TweetViewSummary")->text(), QString());
    EXPECT_EQ(Find<QLabel>("ChartDetails")->text(), QString());
    EXPECT_NE(W().intervalTableLens(), lensA);
    EXPECT_EQ(W().intervalTableLens()->TLContainer(), nullptr); // a new lens, not bound
    EXPECT_EQ(W().wordIndexView(), nullptr);
    EXPECT_EQ(Find<QPlainTextEdit>("TDMLog")->toPlainText(), QString());
    for (PointMap2D *map : {W().intervalMap(), W().tweetMap(), W().wordMap()}) {
        EXPECT_EQ(map->NodeCount(), 0);
        EXPECT_EQ(map->SelectedNode(), -1);
        EXPECT_FALSE(map->PM2DCtlObject()->isEnabled());
    }
    EXPECT_EQ(VisibleRelatedWords(), 0);
    // The chart is blank: every pixel of its picture is the picture's ground colour.
    const QImage chart = Find<PictureBox>("Chart")->Image();
    bool blank = true;
    for (int y = 0; y < chart.height() && blank; ++y)
        for (int x = 0; x < chart.width() && blank; ++x) blank = chart.pixel(x, y) == chart.pixel(0, 0);
    EXPECT_TRUE(blank);

    // Clicks on the cleared views act on nothing.
    W().intervalMap()->Map_Click();
    W().tweetMap()->Map_Click();
    QTest::mouseClick(Find<PictureBox>("Chart"), Qt::LeftButton);
    EXPECT_EQ(W().selectedInterval(), 0);
    EXPECT_EQ(Rows("TweetView"), 0);

    // Built anew, B's views show B's rows.
    IndexAndBuild(QStringLiteral("6"));
    OpenTab(2);
    ASSERT_GT(W().wordMap()->NodeCount(), 0);
    const int32_t zinc = W().Session().TDM->TermIndex("zinc");
    ASSERT_GE(zinc, 1);
    emit W().wordMap()->OnNodeClick(zinc - 1); // as a click on its node reports it
    EXPECT_EQ(ListedAuthors(), (std::set<std::string>{"uma", "wes"}));
    EXPECT_EQ(Rows("TweetView"), 6); // "zinc yarn", "zinc wool", "xenon wool zinc": tweets k with k % 6 in 0, 2, 3
    emit W().intervalMap()->OnNodeClick(0);
    EXPECT_EQ(W().selectedInterval(), 1);
    EXPECT_EQ(W().tweetMap()->NodeCount(), W().Session().TS->IntervalDocCount(1));
    EXPECT_EQ(ListedAuthors(), (std::set<std::string>{"uma"}));
}

// Closing after a session lets go of all of it: the window returns at once and the corpus,
// the indexes and the models are freed on a thread of their own, so windows closed one
// after the other keep nothing.
TEST_F(SessionTest, ClosingLetsGoOfTheWholeSession) {
    LoadIndexBuildRoad();
    const std::weak_ptr<const CorpusSession> session = W().SessionHandle();
    const std::weak_ptr<DocumentSet> corpus = W().Session().Corpus;
    const std::weak_ptr<TermDocumentMatrix> index = W().Session().TDM;
    const std::weak_ptr<TextStream> model = W().Session().TS;
    W().close();
    window_.reset();
    // A hang guard, not a measure of time: the thread that frees them runs on its own.
    for (int k = 0; k < 20000 && !(session.expired() && corpus.expired() && index.expired() && model.expired()); ++k)
        QTest::qWait(1);
    EXPECT_TRUE(session.expired());
    EXPECT_TRUE(corpus.expired());
    EXPECT_TRUE(index.expired());
    EXPECT_TRUE(model.expired());
}

} // namespace
} // namespace quillmap::testing
