// Draws every cell of a tree list aligned as its column's header, so that a column set up
// right-aligned shows all its rows right-aligned whoever adds them; a cell too narrow for
// its text shows the whole text in a tool tip.
#pragma once

#include <QStyledItemDelegate>

class QTreeWidget;

namespace quillmap {

class HeaderAlignedDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit HeaderAlignedDelegate(QTreeWidget *list);

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QTreeWidget *list_;
};

} // namespace quillmap
