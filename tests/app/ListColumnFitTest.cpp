// Column fitting of a list on its own: rows added in batches, with the fits between them, fit
// the columns as the same rows added at once, in any order; a removed row no longer widens its
// column.
#include "app/ListColumns.h"

#include <QApplication>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace quillmap {
namespace {

// Many texts of the few longest lengths with letters of very different widths (which of the
// equally long texts a fit measures decides the width), numbers whose forms differ in their
// points and commas only, blanks and empty cells; fixed seed.
std::vector<QStringList> randomRows(int count) {
    std::mt19937 random(17);
    const char *letters = "iW l.M";
    std::vector<QStringList> rows;
    for (int r = 0; r < count; ++r) {
        QString text;
        for (int n = 60 + static_cast<int>(random() % 3); n > 0; --n) text += QLatin1Char(letters[random() % 6]);
        const QString number = QString::number(random() % 1000) + (random() % 2 ? QStringLiteral(".5") : QStringLiteral(",5"));
        rows.push_back({text, number, random() % 4 ? QStringLiteral("mixed %1 words").arg(r % 7) : QString()});
    }
    return rows;
}

std::unique_ptr<QTreeWidget> fittedList() {
    auto list = std::make_unique<QTreeWidget>();
    list->setColumnCount(3);
    list->setHeaderLabels({QStringLiteral("text"), QStringLiteral("n"), QStringLiteral("words")});
    list->resize(400, 300);
    ListColumns::Attach(list.get(), {ListColumn{}, ListColumn{}, ListColumn{}}, -1); // no fill column
    return list;
}

void add(QTreeWidget &list, const std::vector<QStringList> &rows, size_t from, size_t to) {
    QList<QTreeWidgetItem *> items;
    for (size_t r = from; r < to; ++r) items << new QTreeWidgetItem(rows[r]);
    list.addTopLevelItems(items);
}

std::vector<int> widths(const QTreeWidget &list) {
    QApplication::processEvents(); // the fit that the last change asked for
    std::vector<int> w;
    for (int c = 0; c < list.columnCount(); ++c) w.push_back(list.columnWidth(c));
    return w;
}

TEST(ListColumnFit, RowsAddedInBatchesFitAsAddedAtOnce) {
    const std::vector<QStringList> rows = randomRows(400);
    auto whole = fittedList();
    add(*whole, rows, 0, rows.size());
    const std::vector<int> expected = widths(*whole);

    const struct {
        const char *name;
        size_t batch;
        bool reversed;
    } cases[] = {
        {"batches of 7", 7, false},
        {"one row at a time", 1, false},
        {"batches of 50, last row first", 50, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QStringList> order = rows;
        if (c.reversed) std::reverse(order.begin(), order.end());
        auto list = fittedList();
        for (size_t at = 0; at < order.size(); at += c.batch) {
            add(*list, order, at, std::min(order.size(), at + c.batch));
            QApplication::processEvents();
        }
        EXPECT_EQ(widths(*list), expected);
    }
}

TEST(ListColumnFit, ARemovedRowNoLongerWidensItsColumn) {
    std::vector<QStringList> rows = randomRows(100);
    rows.push_back({QString(90, QLatin1Char('W')), QStringLiteral("1234567.5"), QStringLiteral("the widest words")});
    auto list = fittedList();
    add(*list, rows, 0, rows.size());
    const std::vector<int> withIt = widths(*list);

    delete list->takeTopLevelItem(list->topLevelItemCount() - 1);
    rows.pop_back();
    auto without = fittedList();
    add(*without, rows, 0, rows.size());
    const std::vector<int> expected = widths(*without);
    EXPECT_EQ(widths(*list), expected);
    for (int c = 0; c < 3; ++c) EXPECT_LT(expected[static_cast<size_t>(c)], withIt[static_cast<size_t>(c)]) << c;

    // Emptied and filled again: only the new rows count.
    list->clear();
    add(*list, rows, 0, 10);
    auto ten = fittedList();
    add(*ten, rows, 0, 10);
    EXPECT_EQ(widths(*list), widths(*ten));
}

} // namespace
} // namespace quillmap
