// The widths of the term lists' and the tweet list's columns after real fills, on a corpus
// shaped like a real export: every number and header shows uncut, a cut term or tweet shows
// whole in its tool tip, the lists use their width, and every tab of the two term-list strips
// shows whole at the usual window sizes.
#include "app/ListColumns.h"
#include "engine/TextStream.h"
#include "platform/PictureBox.h"
#include "tests/app/MainWindowTestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace quillmap::testing {
namespace {

void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(5);
    }
}

// The width the list's own measuring gives a column: the widest of its rows' cells (the
// lists here are small enough for it to look at every row).
int rowsNeed(const QTreeWidget *list, int column) {
    return static_cast<const QAbstractItemView *>(list)->sizeHintForColumn(column);
}

// The tool tip shown for the cell of `row` in `column`, "" when none is shown. A tip being
// hidden stays up for a moment: a stand-in tip is shown first, and a tip still showing it
// means that the cell asked for none.
QString toolTipAt(QTreeWidget *list, QTreeWidgetItem *row, int column) {
    const QString standIn = QStringLiteral("stand-in");
    QToolTip::showText(list->viewport()->mapToGlobal(QPoint(1, 1)), standIn, list->viewport());
    list->scrollToItem(row);
    list->horizontalScrollBar()->setValue(0);
    const QPoint at = list->visualItemRect(row).topLeft() +
                      QPoint(list->header()->sectionViewportPosition(column) + 3, 3);
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
    return shown == standIn ? QString() : shown;
}

class ListColumnsTest : public WindowSandbox {
protected:
    void SetUp() override {
        WindowSandbox::SetUp();
        StartPrepared();
        Find<QTabWidget>("MainTabs")->setCurrentIndex(1);
        settle();
        PressLoad(Put(QStringLiteral("readable8.txt_"), ReadFile(fixture("readable8.txt"))));
        ASSERT_EQ(W().Session().Corpus->DocumentCount(), 16);
        PressIndex();
        PressBuild(QStringLiteral("4")); // twelve 4-hour intervals
        ASSERT_TRUE(W().Session().TS);
        // The busiest interval selected on the time line: its tweets and its term lists.
        const int32_t busiest = BusiestInterval(*W().Session().TS);
        auto *chart = Find<PictureBox>("Chart");
        emit chart->MouseMove(0, 0, static_cast<float>(busiest) + 0.5f, 0.5f);
        emit chart->Click();
        ASSERT_EQ(W().selectedInterval(), busiest);
        settle();
    }

    // The list's tab brought up, so that it has its place and width on the screen.
    void Reveal(QTreeWidget *list) {
        for (QWidget *w = list; w; w = w->parentWidget())
            if (auto *strip = qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
                strip->setCurrentWidget(w);
        settle();
    }
};

// Every number and header uncut; the term (tweet) column holds its texts or, when one is too
// long for a sensible width, is at least about sixteen characters wide and shows the cut text
// whole in its tool tip. The columns fill the rows area.
TEST_F(ListColumnsTest, ColumnsHoldTheirWidestTextAfterAFill) {
    const struct {
        const char *list;
        int textColumn; // the column of terms or tweets
    } lists[] = {{"AllWords", 0}, {"AllTags", 0}, {"AllLinks", 0}, {"AllMentions", 0}, {"AllUsers", 0},
                 {"IntWords", 0}, {"IntTags", 0}, {"IntLinks", 0}, {"IntMentions", 0}, {"IntUsers", 0},
                 {"TweetView", 3}};
    int cutCells = 0;
    for (const auto &l : lists) {
        SCOPED_TRACE(l.list);
        auto *list = Find<QTreeWidget>(l.list);
        Reveal(list);
        ASSERT_GT(list->topLevelItemCount(), 0);
        const QHeaderView *header = list->header();
        const int sensible = 16 * QFontMetrics(list->font()).averageCharWidth();
        int total = 0;
        for (int c = 0; c < list->columnCount(); ++c) {
            SCOPED_TRACE("column " + std::to_string(c));
            const int width = list->columnWidth(c);
            total += width;
            if (width <= 1) continue; // the tweet list's hidden position column
            EXPECT_GE(width, header->sectionSizeHint(c));
            const bool numbers = l.list != std::string("TweetView") ? c > 0 : c >= 5 && c != 7 && c != 8 && c != 12;
            if (numbers || width >= rowsNeed(list, c)) {
                EXPECT_GE(width, rowsNeed(list, c));
                continue;
            }
            EXPECT_GE(width, sensible);
            for (int r = 0; r < list->topLevelItemCount(); ++r) {
                QTreeWidgetItem *row = list->topLevelItem(r);
                if (ListColumns::CellWidth(list, row->text(c)) <= width) continue;
                ++cutCells;
                EXPECT_TRUE(toolTipAt(list, row, c).contains(row->text(c).toHtmlEscaped())) << row->text(c).toStdString();
            }
        }
        EXPECT_GE(total, list->viewport()->width());
    }
    EXPECT_GT(cutCells, 0); // the long link and the long tweets were cut and shown whole
    // An uncut cell shows no tool tip.
    auto *words = Find<QTreeWidget>("AllWords");
    Reveal(words);
    EXPECT_EQ(toolTipAt(words, words->topLevelItem(0), 1), QString());
}

// At both window sizes every tab of the two term-list strips shows whole: no scroll arrows,
// no tab shortened, each inside its strip.
TEST_F(ListColumnsTest, EveryTermListTabShowsWhole) {
    for (const QSize size : {QSize(1280, 800), QSize(1600, 1000)}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        W().resize(size);
        settle();
        ASSERT_EQ(W().size(), size); // the window's least size allows it
        for (const char *name : {"TermLists", "IntTermLists"}) {
            SCOPED_TRACE(name);
            auto *strip = Find<QTabWidget>(name);
            QTabBar *bar = strip->tabBar();
            ASSERT_EQ(strip->count(), 5);
            EXPECT_TRUE(strip->tabText(4).contains(QLatin1Char('('))); // the counted captions
            EXPECT_FALSE(strip->usesScrollButtons());
            int widths = 0;
            for (int i = 0; i < bar->count(); ++i) {
                const QRect tab = bar->tabRect(i);
                widths += tab.width();
                EXPECT_TRUE(bar->rect().contains(tab)) << i;
            }
            EXPECT_EQ(widths, bar->sizeHint().width()); // no tab shortened
            EXPECT_LE(bar->geometry().right(), strip->rect().right());
        }
    }
}

} // namespace
} // namespace quillmap::testing
