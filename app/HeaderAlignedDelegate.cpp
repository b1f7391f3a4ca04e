#include "app/HeaderAlignedDelegate.h"

#include <QTreeWidget>

namespace quillmap {

HeaderAlignedDelegate::HeaderAlignedDelegate(QTreeWidget *list) : QStyledItemDelegate(list), list_(list) {}

void HeaderAlignedDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QTreeWidgetItem *header = list_->headerItem();
    if (header && index.column() < header->columnCount()) {
        const Qt::Alignment horizontal = Qt::Alignment(header->textAlignment(index.column())) & Qt::AlignHorizontal_Mask;
        if (horizontal) option->displayAlignment = horizontal | Qt::AlignVCenter;
    }
}

} // namespace quillmap
