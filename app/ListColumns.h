// Column widths of a multi-column list: every column as wide as its header and its widest
// text, one column taking the width the others leave, refitted after every change of rows
// or headers and after the list is resized.
#pragma once

#include <QFont>
#include <QHash>
#include <QModelIndex>
#include <QObject>
#include <QString>

#include <vector>

class QEvent;
class QStyle;
class QTreeWidget;
class QTreeWidgetItem;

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
    // What a fit needs of one column's texts: the widest number form and the longest other
    // texts. Which texts it holds does not depend on the order the rows were seen in.
    struct ColumnScan {
        int numberWidth = -1;
        QString number; // the widest form seen
        std::vector<std::pair<qsizetype, QString>> longest; // a heap, the least on top
    };

    ListColumns(QTreeWidget *list);
    void scheduleFit();
    const Column &describe(int column) const;
    // Top-level rows first..last were inserted: scanned now.
    void rowsInserted(const QModelIndex &parent, int first, int last);
    // Rows were removed or the rows reset.
    void rowsGone();
    // Any other change of the rows: they are all scanned again at the next fit.
    void rescanAll();
    // The scan is of the list's font and columns.
    bool scanFits() const;
    // An empty scan of the list's font and columns.
    void startScan();
    // Brings the scan up to date with the rows.
    void updateScan();
    void scanRow(const QTreeWidgetItem *row);
    // CellWidth of the list, remembered per text while the font and style stay: a fit measures
    // the same longest texts again after every batch of rows.
    int measure(const QString &text);
    // The width each column needs for its header, its sample and its widest text; 0 for the
    // columns not fitted (fitted[c] false).
    std::vector<int> needs(const std::vector<char> &fitted);
    void fitFillColumn();

    QTreeWidget *list_;
    std::vector<Column> columns_;
    Column others_;
    int fill_ = 0;
    std::vector<int> needs_; // of the last fit, per column
    bool fitPending_ = false;
    // The scan of every row while scanValid_, kept between fits, so that rows added in
    // batches are each read once.
    std::vector<ColumnScan> scans_;
    bool scanValid_ = false;
    int advance_[128] = {}; // of the list's font, for the number forms
    QChar digit_;           // the font's widest digit
    QFont scannedFont_;     // the font of advance_ and digit_
    QHash<QString, int> measured_;
    QFont measuredFont_;
    const QStyle *measuredStyle_ = nullptr;
};

} // namespace quillmap
