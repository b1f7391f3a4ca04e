// The interval table lens below its last shown word: a display row that shows no word stands
// for row 0, so a click there selects that column's interval (the time line's click: cursor,
// interval lists, tweet list) and lists the tweets of no word; a hover there hovers nothing.
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"
#include "platform/PictureBox.h"
#include "tests/app/MainWindowTestSupport.h"
#include "views/TableLens.h"

#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

namespace quillmap::testing {
namespace {

class IntervalLensTest : public WindowSandbox {
protected:
    void SetUp() override {
        WindowSandbox::SetUp();
        StartPrepared();
    }
};

TEST_F(IntervalLensTest, ACellBelowTheLastWordSelectsItsColumnsInterval) {
    LoadIndexBuildRoad();
    ASSERT_TRUE(W().Session().TS);

    // A word click marks its row and shows the marked rows only: display row 2 shows none.
    auto *words = Find<QTreeWidget>("AllWords");
    QTest::mouseClick(words->viewport(), Qt::LeftButton, {}, words->visualItemRect(words->topLevelItem(0)).center());
    const TableLens &lens = *W().intervalTableLens();
    ASSERT_TRUE(lens.FilterRows());
    ASSERT_GE(lens.VisibleRows(), 2);
    ASSERT_NE(lens.RowMap(1), 0);
    ASSERT_EQ(lens.RowMap(2), 0);
    auto *box = Find<PictureBox>("TIFMViewContainer");
    const float below = 2.5f;

    emit box->MouseMove(0, 0, 3.5f, below);
    EXPECT_EQ(W().hoverInterval(), 0); // a hover of row 0 reaches no interval
    emit box->MouseDown(1, 0, 3.5f, below);
    EXPECT_EQ(W().selectedInterval(), 3);
    EXPECT_EQ(lens.CursorRow(), 0);
    EXPECT_EQ(lens.CursorColumn(), 3);
    EXPECT_EQ(Find<QGroupBox>("IntervalTerms_Frame")->title(), QStringLiteral("Interval #3 Term Statistics"));
    EXPECT_EQ(Find<QLabel>("TweetViewSummary")->text(),
              QStringLiteral("SHOWING THE 0 OCCURRENCES OF  FROM: 01/05/2011 12:00:00 TO: 01/05/2011 18:00:00"));
    EXPECT_EQ(Find<QTreeWidget>("TweetView")->topLevelItemCount(), 0);
}

} // namespace
} // namespace quillmap::testing
