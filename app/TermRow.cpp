#include "app/TermRow.h"

#include <QTreeWidget>

namespace quillmap {

TermRow::TermRow(std::string term, QStringList texts)
    : QTreeWidgetItem(Type), term_(std::move(term)), texts_(std::move(texts)) {}

QVariant TermRow::data(int column, int role) const {
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && column >= 0 && column < texts_.size())
        return texts_[column];
    return QTreeWidgetItem::data(column, role);
}

// Keeps the order of the plain row's comparison (its display texts as QVariants, compared as
// strings: case-sensitive, code unit by code unit, no locale) but reads the texts directly;
// one comparison is O(text length) without allocating. Ties: neither row is less, so the
// list's stable sort keeps their order. SortedTreeList.TermRowsSortAsPlainRows holds it
// against plain rows on random texts with many ties.
bool TermRow::operator<(const QTreeWidgetItem &other) const {
    if (other.type() != Type) return QTreeWidgetItem::operator<(other);
    const auto &row = static_cast<const TermRow &>(other);
    const QTreeWidget *list = treeWidget();
    const int column = list ? list->sortColumn() : 0;
    if (column < 0 || column >= texts_.size() || column >= row.texts_.size())
        return QTreeWidgetItem::operator<(other);
    return texts_[column].compare(row.texts_[column], Qt::CaseSensitive) < 0;
}

} // namespace quillmap
