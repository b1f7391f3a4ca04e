// A list of terms: keeps a tree list sorted on the texts of one column by a sort key and order
// that only its owner changes, reports the header clicks and mouse-button releases that a tree
// list does not signal itself, refills the list in one batch, and keeps each row's term bytes.
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include <string>

class QEvent;
class QTreeWidget;
class QTreeWidgetItem;

namespace quillmap {

// The list's header sections stay unclickable, so the list never re-sorts on a header click
// of its own; the owner answers ColumnClick, usually with SortByHeader.
class SortedTreeList : public QObject {
    Q_OBJECT
public:
    // The one SortedTreeList of the list, made on first use (a child of the list).
    static SortedTreeList *Of(QTreeWidget *list);

    // Sort key: the 0-based column sorted on; sort order: 0 ascending, 1 descending.
    int SortKey() const;
    int SortOrder() const;
    void Sort(int key, int order);
    // The column rule of a header click, ColumnHeaderIndex counting from 1: another column
    // becomes the sort key with the order unchanged; the sort key's own header swaps the order.
    void SortByHeader(int ColumnHeaderIndex);

    // Removes every row and adds these (the list takes them), sorted once by the sort key
    // and order; rows of equal texts keep the order given.
    void Refill(const QList<QTreeWidgetItem *> &items);

    // A row whose text is the term (shown decoded) followed by the cells; the row keeps the
    // term's bytes, so a term that is not UTF-8 is found again exactly.
    static QTreeWidgetItem *NewRow(const std::string &term, const QStringList &cells);
    static std::string RowTerm(const QTreeWidgetItem *row);
    // The first row, in the list's order, whose term is `term`; null when none is.
    QTreeWidgetItem *FindRow(const std::string &term) const;
    // The current row when it is selected, else the first selected row; null when none is.
    QTreeWidgetItem *SelectedRow() const;
    // Makes the row the current and only selected one and scrolls it into view.
    void SelectRow(QTreeWidgetItem *row);

signals:
    // A left click on a header section, pressed and released on the same section and not on
    // the grip that resizes it. Counts from 1.
    void ColumnClick(int ColumnHeaderIndex);
    // A mouse button released over the rows. Button 1 left, 2 right, 4 middle; Shift 1 shift,
    // 2 control, 4 alt (added); x and y in pixels of the rows' area.
    void MouseUp(int Button, int Shift, float x, float y);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit SortedTreeList(QTreeWidget *list);
    // Sorting on, header sections unclickable and without the sort arrow.
    void keepSorting();
    int sectionAt(int position) const; // -1 on no section or on a resize grip

    QTreeWidget *list_;
    int pressedSection_ = -1;
};

} // namespace quillmap
