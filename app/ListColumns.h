// Column widths of a multi-column list: every column as wide as its header and its widest
// text, one column taking the width the others leave, refitted after every change of rows
// or headers and after the list is resized.
#pragma once

#include <QObject>
#include <QString>

#include <vector>

class QEvent;
class QTreeWidget;

namespace quillmap {

// How one column of a list is fitted.
struct ListColumn {
    // The widest text the column's number pattern writes (for "000.00" with negative
    // values "-000.00"): the column is never narrower, whatever the rows. Empty for none.
    QString sample;
    // The most a column is widened for its texts, in pixels (0: no limit); a cut text is
    // shown whole in a tool tip.
    int capPixels = 0;
};

class ListColumns : public QObject {
    Q_OBJECT
public:
    using Column = ListColumn;

    // Fits the list's columns from now on: `columns` describes columns 0, 1, ...; columns
    // beyond them get `others`. `fillColumn` takes what the list's width leaves beside the
    // other columns (never less than its own need). A column whose width is 0 or 1 pixel when a
    // fit runs is a hidden one and keeps its width. A second call replaces the description.
    static ListColumns *Attach(QTreeWidget *list, std::vector<Column> columns, int fillColumn, Column others = {});
    // The fitter of a list; null when none is attached.
    static ListColumns *Of(const QTreeWidget *list);

    // Fits now (a change of rows or headers fits at the next turn of the message loop).
    void Fit();
    // The width of the list's rows area when every column but the fill column is as wide
    // as its sample and header need, and the fill column `fillPixels` wide.
    int NeededWidth(int fillPixels) const;
    // The width a cell of the list needs to show `text` uncut, margins included.
    static int CellWidth(const QTreeWidget *list, const QString &text);
    // The width of column `column`'s header text, margins included.
    static int HeaderWidth(const QTreeWidget *list, int column);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ListColumns(QTreeWidget *list);
    void scheduleFit();
    const Column &describe(int column) const;
    // The width each column needs for its header, its sample and its widest text; 0 for the
    // columns not fitted (fitted[c] false).
    std::vector<int> needs(const std::vector<char> &fitted) const;
    void fitFillColumn();

    QTreeWidget *list_;
    std::vector<Column> columns_;
    Column others_;
    int fill_ = 0;
    std::vector<int> needs_; // of the last fit, per column
    bool fitPending_ = false;
};

} // namespace quillmap
