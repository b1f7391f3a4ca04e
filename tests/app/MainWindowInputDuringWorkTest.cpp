// While a long operation runs, the term lists, the tweet list, the maps and the interval table
// lens ignore the user, wherever their panels stand: a "(Re)Build Views" is interrupted at
// its first yield (the yield hook: every yield turns the loop), the shared panels are moved to
// the "Cluster Explorer" tab, which no operation disables, and every click there lists nothing.
#include "engine/TextStream.h"
#include "platform/PictureBox.h"
#include "tests/app/MainWindowTestSupport.h"
#include "views/PointMap2D.h"
#include "views/TableLens.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace quillmap::testing {
namespace {

class InputDuringWorkTest : public WindowSandbox {
protected:
    void SetUp() override {
        WindowSandbox::SetUp();
        StartPrepared();
        UseRealGraphviz();
    }
    void ClickTweetListHeader(int column) {
        QHeaderView *header = Find<QTreeWidget>("TweetView")->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    // What the tweet list shows: the summary, then each row's cells.
    QStringList TweetList() {
        QStringList shown{Find<QLabel>("TweetViewSummary")->text()};
        auto *l = Find<QTreeWidget>("TweetView");
        for (int r = 0; r < l->topLevelItemCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < l->columnCount(); ++c) cells << l->topLevelItem(r)->text(c);
            shown << cells.join(QLatin1Char('|'));
        }
        return shown;
    }
};

TEST_F(InputDuringWorkTest, ListsMapsAndTheLensIgnoreClicksWhileABuildRuns) {
    PressLoad(PutRoad());
    PressIndex();
    PressBuild(QStringLiteral("6"));
    ASSERT_TRUE(W().Session().TS);
    OpenTab(2); // the maps, laid out by sfdp
    ASSERT_GT(W().wordMap()->NodeCount(), 0);
    ASSERT_GT(W().intervalMap()->NodeCount(), 1);
    OpenTab(1);
    auto *chart = Find<PictureBox>("Chart");
    emit chart->MouseMove(0, 0, 1.5f, 0.5f);
    emit chart->Click(); // interval 1: its tweets and its term lists
    ASSERT_EQ(W().selectedInterval(), 1);
    ASSERT_GT(Find<QTreeWidget>("IntWords")->topLevelItemCount(), 0);

    const QStringList listed = TweetList();
    const int marked = W().intervalTableLens()->MarkedRowCount();
    const Qt::SortOrder order = Find<QTreeWidget>("TweetView")->header()->sortIndicatorOrder();
    const int sortColumn = Find<QTreeWidget>("TweetView")->header()->sortIndicatorSection();
    const std::shared_ptr<const TextStream> model = W().Session().TS;

    W().SetYieldInterval(0);
    bool during = false;
    QTimer::singleShot(0, window_.get(), [&] {
        during = true;
        EXPECT_TRUE(W().OperationRunning());
        OpenTab(2); // the lists and the tweet list move to a frame that stays enabled
        auto *clusterFrame = Find<QGroupBox>("CE_Frame");
        EXPECT_TRUE(clusterFrame->isAncestorOf(Find<QTreeWidget>("AllWords")));
        EXPECT_TRUE(clusterFrame->isAncestorOf(Find<QTreeWidget>("TweetView")));
        EXPECT_TRUE(Find<QTreeWidget>("AllWords")->isEnabled());
        for (const char *list : {"AllWords", "AllTags", "AllUsers", "IntWords", "IntUsers"}) {
            ClickRow(list, 0);
            EXPECT_EQ(TweetList(), listed) << list;
        }
        ClickTweetListHeader(3);
        emit W().wordMap()->OnNodeClick(0);
        emit W().intervalMap()->OnNodeClick(1);
        emit W().tweetMap()->OnNodeClick(0);
        emit W().tweetMap()->ViewChanged();
        emit Find<PictureBox>("TIFMViewContainer")->MouseDown(1, 0, 2.5f, 1.5f); // a cell of the lens
        EXPECT_EQ(TweetList(), listed);
        EXPECT_EQ(W().selectedInterval(), 1);
        EXPECT_EQ(W().intervalTableLens()->MarkedRowCount(), marked);
        EXPECT_EQ(Find<QTreeWidget>("TweetView")->header()->sortIndicatorOrder(), order);
        EXPECT_EQ(Find<QTreeWidget>("TweetView")->header()->sortIndicatorSection(), sortColumn);
    });
    OpenTab(1);
    PressBuild(QStringLiteral("6"));
    EXPECT_TRUE(during);
    ASSERT_NE(W().Session().TS, model); // the build completed
    EXPECT_FALSE(W().OperationRunning());

    // Once it has ended, the same clicks act.
    ClickRow("AllWords", 0);
    EXPECT_NE(TweetList(), listed);
    EXPECT_EQ(W().intervalTableLens()->MarkedRowCount(), 1);
}

} // namespace
} // namespace quillmap::testing
