/*
 * Adds sorting, refilling, lookup and mouse reporting to an existing tree widget, without
 * subclassing it. The sort key and order live in the widget's header, so every method that needs
 * them reads them there, and they outlast a refill. Rows built by NewRow carry their own bytes;
 * lookups fall back to the text of column 0 for other rows. Mouse events arrive through one event
 * filter on two viewports and leave as the signals ColumnClick and MouseUp.
 */
#include "app/SortedTreeList.h"
#include "app/TermRow.h"

#include "platform/UiHost.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeWidget>

namespace quillmap {

SortedTreeList *SortedTreeList::Of(QTreeWidget *list) {
    // The helper is found again as a direct child of the list, so no registry is needed and it is
    // destroyed along with the list.
    if (auto *existing = list->findChild<SortedTreeList *>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    return new SortedTreeList(list);
}

SortedTreeList::SortedTreeList(QTreeWidget *list) : QObject(list), list_(list) {
    // Mouse events of a scroll area are delivered to its viewport, so filters on the header or the
    // list themselves would miss them.
    list_->header()->viewport()->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
}

int SortedTreeList::SortKey() const { return list_->header()->sortIndicatorSection(); }

int SortedTreeList::SortOrder() const { return list_->header()->sortIndicatorOrder() == Qt::DescendingOrder ? 1 : 0; }

void SortedTreeList::Sort(int key, int order) {
    list_->sortByColumn(key, order == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
    keepSorting();
}

void SortedTreeList::SortByHeader(int ColumnHeaderIndex) {
    // Signals count columns from 1, the widget from 0. With key 1 descending, header 2 gives key 1
    // again and the order turns to 1 - 1 = 0, ascending; header 3 gives key 2 and stays
    // descending.
    const int key = ColumnHeaderIndex - 1;
    if (key < 0 || key >= list_->columnCount()) return;
    if (SortKey() != key) Sort(key, SortOrder());
    else Sort(key, 1 - SortOrder());
}

// With sorting on, a tree list inserts every row at its sorted place, one model change per
// row; off, the batch goes in as one change and is sorted once (a stable sort).
void SortedTreeList::Refill(const QList<QTreeWidgetItem *> &items) {
    list_->setSortingEnabled(false);
    // This deletes the old rows, so row pointers obtained before a refill must not be used after
    // it.
    list_->clear();
    list_->addTopLevelItems(items);
    keepSorting(); // sorts by the header's key and order, which switching sorting off kept
}

QTreeWidgetItem *SortedTreeList::NewRow(const std::string &term, const QStringList &cells) {
    QStringList texts;
    texts.reserve(cells.size() + 1);
    texts << DisplayText(term) << cells;
    return new TermRow(term, std::move(texts));
}

std::string SortedTreeList::RowTerm(const QTreeWidgetItem *row) {
    if (!row) return {};
    // The type check is what makes the cast valid.
    if (row->type() == TermRow::Type) return static_cast<const TermRow *>(row)->Term();
    return Bytes(row->text(0));
}

QTreeWidgetItem *SortedTreeList::FindRow(const std::string &term) const {
    // A linear scan over top-level rows, comparing bytes rather than shown text, since different
    // bytes can be shown alike.
    for (int i = 0, n = list_->topLevelItemCount(); i < n; ++i) {
        QTreeWidgetItem *row = list_->topLevelItem(i);
        if (row->type() == TermRow::Type ? static_cast<const TermRow *>(row)->Term() == term
                                         : Bytes(row->text(0)) == term)
            return row;
    }
    return nullptr;
}

QTreeWidgetItem *SortedTreeList::SelectedRow() const {
    QTreeWidgetItem *current = list_->currentItem();
    // The current row can be unselected, for instance after a control-click on it, so being
    // current is not enough.
    if (current && current->isSelected()) return current;
    const QList<QTreeWidgetItem *> selected = list_->selectedItems();
    QTreeWidgetItem *first = nullptr;
    int firstIndex = -1;
    for (QTreeWidgetItem *row : selected) {
        const int index = list_->indexOfTopLevelItem(row);
        // selectedItems promises no list order, so the smallest row index decides which one is
        // first.
        if (first == nullptr || index < firstIndex) {
            first = row;
            firstIndex = index;
        }
    }
    return first;
}

void SortedTreeList::SelectRow(QTreeWidgetItem *row) {
    if (!row) return;
    list_->setCurrentItem(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list_->scrollToItem(row);
}

void SortedTreeList::keepSorting() {
    // Enabling sorting sorts at once by the header's key and order. It also makes the sections
    // clickable and shows the arrow, so the two calls below must come after it.
    if (!list_->isSortingEnabled()) list_->setSortingEnabled(true);
    list_->header()->setSectionsClickable(false);
    list_->header()->setSortIndicatorShown(false);
}

int SortedTreeList::sectionAt(int position) const {
    const QHeaderView *header = list_->header();
    // Sections can be shown in another order than their columns: neighbours are found by visual
    // index, sizes and the result use the logical one.
    const int visual = header->visualIndexAt(position);
    if (visual < 0) return -1;
    const int logical = header->logicalIndex(visual);
    const int start = header->sectionViewportPosition(logical);
    const int grip = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
    auto resizable = [&](int section) { return header->sectionResizeMode(section) == QHeaderView::Interactive; };
    // With a section starting at 100, 80 wide, and a grip of 4, positions from 177 on belong to
    // its own resize handle, and 100 to 103 to that of the section before it. Only interactive
    // sections have a handle.
    if (position > start + header->sectionSize(logical) - grip && resizable(logical)) return -1;
    if (position < start + grip && visual > 0 && resizable(header->logicalIndex(visual - 1))) return -1;
    return logical;
}

bool SortedTreeList::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPointF at = mouse->position();

    if (watched == list_->header()->viewport()) {
        if (mouse->button() != Qt::LeftButton) return false;
        const int position = list_->header()->orientation() == Qt::Horizontal ? qRound(at.x()) : qRound(at.y());
        if (type != QEvent::MouseButtonRelease) {
            // A press on a grip or outside the sections stores -1, so the release that ends a
            // column resize does not count as a click.
            pressedSection_ = sectionAt(position); // a double-click's second press is a second click
        } else {
            const int pressed = pressedSection_;
            // Cleared before the signal goes out, so each press yields at most one click, even if
            // a handler leads to further mouse events.
            pressedSection_ = -1;
            if (pressed >= 0 && sectionAt(position) == pressed) emit ColumnClick(pressed + 1);
        }
        // The event is only observed; passing it on keeps the header's own handling, such as
        // resizing columns, working.
        return false;
    }

    if (watched == list_->viewport() && type == QEvent::MouseButtonRelease) {
        const Qt::KeyboardModifiers modifiers = mouse->modifiers();
        // The values are separate bits, so shift with alt gives 1 + 4 = 5.
        const int shift = (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
                          (modifiers & Qt::AltModifier ? 4 : 0);
        const int button = mouse->button() == Qt::LeftButton    ? 1
                           : mouse->button() == Qt::RightButton ? 2
                           : mouse->button() == Qt::MiddleButton ? 4
                                                                 : 0;
        // Buttons other than these three map to 0 and are not reported.
        if (button != 0) emit MouseUp(button, shift, static_cast<float>(at.x()), static_cast<float>(at.y()));
    }
    return false;
}

} // namespace quillmap
