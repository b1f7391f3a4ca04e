// Term lists: rows that keep their texts sort exactly as plain rows with the same texts, a
// refill sorts once and keeps the sort, and a term that is not UTF-8 is found by its bytes.
#include "app/SortedTreeList.h"
#include "app/TermRow.h"
#include "platform/UiHost.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quillmap {
namespace {

std::vector<std::string> order(const QTreeWidget &list) {
    std::vector<std::string> texts;
    for (int r = 0; r < list.topLevelItemCount(); ++r) {
        const QTreeWidgetItem *row = list.topLevelItem(r);
        const QStringList cells{row->text(0), row->text(1), row->text(2)};
        texts.push_back(cells.join(QLatin1Char('|')).toStdString());
    }
    return texts;
}

// Random rows with many equal texts: padded numbers (negatives among them), words in
// either case, and letters beyond ASCII; every row's term is unique, so equal cells show
// whether the sort keeps the order it was given.
TEST(SortedTreeList, TermRowsSortAsPlainRows) {
    std::mt19937 rng(20110501);
    const char *words[] = {"apple", "Apple", "banana", "zebra", "Zebra", "\xc3\xa9t\xc3\xa9", "eta", "_x", "10", "9"};
    std::uniform_int_distribution<int> pick(0, 9), number(-30, 30);
    QTreeWidget plain, fast;
    QList<QTreeWidgetItem *> plainRows, fastRows;
    for (int k = 0; k < 600; ++k) {
        const QString term = DisplayText(std::string(words[pick(rng)]) + std::to_string(k % 7)) + QString::number(k);
        const QString score = QString::fromStdString(std::to_string(number(rng) / 4.0).substr(0, 5));
        const QString word = DisplayText(words[pick(rng)]);
        plainRows << new QTreeWidgetItem(QStringList{term, score, word});
        fastRows << new TermRow(term.toStdString(), QStringList{term, score, word});
    }
    for (QTreeWidget *list : {&plain, &fast}) {
        list->setColumnCount(3);
        list->setSortingEnabled(true);
    }
    SortedTreeList::Of(&plain)->Refill(plainRows);
    SortedTreeList::Of(&fast)->Refill(fastRows);
    for (int key : {0, 1, 2}) {
        for (int direction : {0, 1}) {
            SCOPED_TRACE(key * 10 + direction);
            SortedTreeList::Of(&plain)->Sort(key, direction);
            SortedTreeList::Of(&fast)->Sort(key, direction);
            ASSERT_EQ(order(fast), order(plain));
        }
    }
}

// The sort key and order survive a refill; the new rows are sorted once, equal texts in the
// order given; the header stays unclickable, so only its owner re-sorts the list.
TEST(SortedTreeList, RefillKeepsTheSortAndTheColumnRuleChangesIt) {
    QTreeWidget list;
    list.setColumnCount(2);
    list.setSortingEnabled(true);
    SortedTreeList &sorted = *SortedTreeList::Of(&list);
    EXPECT_EQ(&sorted, SortedTreeList::Of(&list));
    sorted.Sort(1, 1);
    auto rows = [](std::initializer_list<std::pair<const char *, const char *>> cells) {
        QList<QTreeWidgetItem *> made;
        for (const auto &[term, df] : cells) made << SortedTreeList::NewRow(term, {QLatin1String(df)});
        return made;
    };
    sorted.Refill(rows({{"a", "002"}, {"b", "010"}, {"c", "002"}, {"d", "001"}}));
    auto terms = [&] {
        std::string s;
        for (int r = 0; r < list.topLevelItemCount(); ++r) s += list.topLevelItem(r)->text(0).toStdString();
        return s;
    };
    EXPECT_EQ(terms(), "bacd");
    EXPECT_TRUE(list.isSortingEnabled());
    EXPECT_FALSE(list.header()->sectionsClickable());

    const struct {
        int header;
        int key, order;
        const char *terms;
    } clicks[] = {{2, 1, 0, "dacb"}, {1, 0, 0, "abcd"}, {1, 0, 1, "dcba"}, {3, 0, 1, "dcba"}, {0, 0, 1, "dcba"}};
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.header);
        sorted.SortByHeader(c.header);
        EXPECT_EQ(sorted.SortKey(), c.key);
        EXPECT_EQ(sorted.SortOrder(), c.order);
        EXPECT_EQ(terms(), c.terms);
    }
    sorted.Refill(rows({{"x", "1"}, {"z", "1"}, {"y", "1"}}));
    EXPECT_EQ(terms(), "zyx");
    EXPECT_FALSE(list.header()->sectionsClickable());
}

// "caf\xe9" (Windows-1252) shows as "café", as does the UTF-8 "caf\xc3\xa9": each row is
// found by its own bytes, and neither by the other's.
TEST(SortedTreeList, RowsAreFoundByTheirTermsBytes) {
    QTreeWidget list;
    list.setColumnCount(2);
    SortedTreeList &sorted = *SortedTreeList::Of(&list);
    sorted.Refill({SortedTreeList::NewRow("caf\xe9", {"1"}), SortedTreeList::NewRow("caf\xc3\xa9", {"2"})});
    ASSERT_EQ(list.topLevelItem(0)->text(0), list.topLevelItem(1)->text(0));
    for (const std::string &term : {std::string("caf\xe9"), std::string("caf\xc3\xa9")}) {
        QTreeWidgetItem *row = sorted.FindRow(term);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(SortedTreeList::RowTerm(row), term);
    }
    EXPECT_NE(sorted.FindRow("caf\xe9"), sorted.FindRow("caf\xc3\xa9"));
    EXPECT_EQ(sorted.FindRow("cafe"), nullptr);

    // A row added by hand is found by its text.
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("plain"), QStringLiteral("3")}));
    EXPECT_EQ(SortedTreeList::RowTerm(sorted.FindRow("plain")), "plain");

    // The selected row: the current one when selected, else the first selected, else none.
    EXPECT_EQ(sorted.SelectedRow(), nullptr);
    sorted.SelectRow(sorted.FindRow("plain"));
    EXPECT_EQ(SortedTreeList::RowTerm(sorted.SelectedRow()), "plain");
    EXPECT_EQ(list.selectedItems().size(), 1);
}

} // namespace
} // namespace quillmap
