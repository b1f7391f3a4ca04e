#include "app/HeaderAlignedDelegate.h"

#include <QHelpEvent>
#include <QToolTip>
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

// The cell's own tool tip when it has one; else, when the cell is narrower than its text
// needs, the whole text (plain text, escaped, wrapped by the tool tip).
bool HeaderAlignedDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) {
    if (!event || event->type() != QEvent::ToolTip || !index.isValid() || index.data(Qt::ToolTipRole).isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty() && sizeHint(option, index).width() > option.rect.width()) {
        QToolTip::showText(event->globalPos(), QLatin1String("<p>") + text.toHtmlEscaped() + QLatin1String("</p>"),
                           view->viewport(), option.rect);
        return true;
    }
    QToolTip::hideText();
    return true;
}

} // namespace quillmap
