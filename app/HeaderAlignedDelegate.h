// Draws every cell of a tree list aligned as its column's header, so that a column set up
// right-aligned shows all its rows right-aligned whoever adds them.
#pragma once

#include <QStyledItemDelegate>

class QTreeWidget;

namespace quillmap {

class HeaderAlignedDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit HeaderAlignedDelegate(QTreeWidget *list);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QTreeWidget *list_;
};

} // namespace quillmap
