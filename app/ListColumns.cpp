#include "app/ListColumns.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace quillmap {

namespace {

// Of the texts that are not numbers, this many of the longest (in characters) are measured.
constexpr size_t kLongestMeasured = 48;

bool isNumberForm(const QString &text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || u == '-' || u == '+' || u == '.' || u == ',' || u == ' ')) return false;
    }
    return true;
}

QChar widestDigit(const QFontMetrics &fm) {
    QChar widest('0');
    int most = -1;
    for (char16_t d = '0'; d <= '9'; ++d) {
        const int w = fm.horizontalAdvance(QChar(d));
        if (w > most) {
            most = w;
            widest = QChar(d);
        }
    }
    return widest;
}

} // namespace

ListColumns::ListColumns(QTreeWidget *list) : QObject(list), list_(list) {
    QAbstractItemModel *model = list_->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int first, int last) {
        rowsInserted(parent, first, last);
    });
    auto rescan = [this] { rescanAll(); };
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ListColumns::rowsGone);
    connect(model, &QAbstractItemModel::modelReset, this, &ListColumns::rowsGone);
    connect(model, &QAbstractItemModel::dataChanged, this, rescan);
    connect(model, &QAbstractItemModel::columnsInserted, this, rescan);
    connect(model, &QAbstractItemModel::columnsRemoved, this, rescan);
    connect(model, &QAbstractItemModel::headerDataChanged, this, &ListColumns::scheduleFit);
    list_->viewport()->installEventFilter(this);
}

ListColumns *ListColumns::Attach(QTreeWidget *list, std::vector<Column> columns, int fillColumn, Column others) {
    ListColumns *fitter = Of(list);
    if (!fitter) fitter = new ListColumns(list);
    fitter->columns_ = std::move(columns);
    fitter->others_ = std::move(others);
    fitter->fill_ = fillColumn;
    fitter->Fit();
    return fitter;
}

ListColumns *ListColumns::Of(const QTreeWidget *list) {
    return list ? list->findChild<ListColumns *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

const ListColumns::Column &ListColumns::describe(int column) const {
    return column >= 0 && static_cast<size_t>(column) < columns_.size() ? columns_[static_cast<size_t>(column)]
                                                                         : others_;
}

int ListColumns::CellWidth(const QTreeWidget *list, const QString &text) {
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.font = list->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.textElideMode = list->textElideMode();
    return list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), list).width();
}

int ListColumns::measure(const QString &text) {
    constexpr qsizetype kMostRemembered = 4096;
    if (measuredStyle_ != list_->style() || measuredFont_ != list_->font() || measured_.size() >= kMostRemembered) {
        measured_.clear();
        measuredStyle_ = list_->style();
        measuredFont_ = list_->font();
    }
    if (const auto it = measured_.constFind(text); it != measured_.constEnd()) return *it;
    const int width = CellWidth(list_, text);
    measured_.insert(text, width);
    return width;
}

int ListColumns::HeaderWidth(const QTreeWidget *list, int column) {
    return std::max(0, list->header()->sectionSizeHint(column));
}

// Rows are scanned as they come, so that rows added in batches cost a scan of each batch.
void ListColumns::rowsInserted(const QModelIndex &parent, int first, int last) {
    if (scanValid_ && !parent.isValid() && scanFits()) {
        for (int r = first; r <= last; ++r)
            if (const QTreeWidgetItem *row = list_->topLevelItem(r)) scanRow(row);
    } else {
        scanValid_ = false;
    }
    scheduleFit();
}

// A list left without rows needs no scan of them.
void ListColumns::rowsGone() {
    if (list_->topLevelItemCount() == 0) startScan();
    else scanValid_ = false;
    scheduleFit();
}

void ListColumns::rescanAll() {
    scanValid_ = false;
    scheduleFit();
}

// The widest text of each column without measuring every one (one measurement costs a few
// microseconds, and a tweet list may hold a hundred thousand rows), from one look at each row:
// - a text of digits, signs, points and blanks only counts in its widest form, every digit
//   written as the font's widest digit; the form of the greatest width by the characters'
//   advances is measured: numbers are never cut;
// - of the other texts the kLongestMeasured longest (in characters) are measured, and the
//   widest of them, up to the column's cap, is the column's need. A text with fewer
//   characters than all of those but more pixels (a run of wide letters) can still be cut;
//   the tool tip then shows it whole.
// Ties go to the greater text, so the texts kept are the same whichever order the rows were
// seen in: rows added in batches, each batch scanned as it comes, give the fit of one look at
// all of them (held by ListColumnFit.RowsAddedInBatchesFitAsAddedAtOnce).
// Each column is also at least as wide as its header and its sample.
void ListColumns::scanRow(const QTreeWidgetItem *row) {
    auto less = [](const std::pair<qsizetype, QString> &a, const std::pair<qsizetype, QString> &b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    };
    auto greater = [&](const auto &a, const auto &b) { return less(b, a); }; // the heap keeps the least on top
    for (int c = 0; c < static_cast<int>(scans_.size()); ++c) {
        const QString text = row->text(c);
        if (text.isEmpty()) continue;
        ColumnScan &scan = scans_[static_cast<size_t>(c)];
        if (isNumberForm(text)) {
            int width = 0;
            for (QChar ch : text) width += ch.isDigit() ? advance_[digit_.unicode()] : advance_[ch.unicode()];
            if (width > scan.numberWidth || (width == scan.numberWidth && scan.number < text)) {
                scan.numberWidth = width;
                scan.number = text;
            }
            continue;
        }
        std::pair<qsizetype, QString> entry(text.size(), text);
        if (scan.longest.size() < kLongestMeasured) {
            scan.longest.push_back(std::move(entry));
            std::push_heap(scan.longest.begin(), scan.longest.end(), greater);
        } else if (less(scan.longest.front(), entry)) {
            std::pop_heap(scan.longest.begin(), scan.longest.end(), greater);
            scan.longest.back() = std::move(entry);
            std::push_heap(scan.longest.begin(), scan.longest.end(), greater);
        }
    }
}

bool ListColumns::scanFits() const {
    return list_->font() == scannedFont_ && scans_.size() == static_cast<size_t>(std::max(list_->columnCount(), 0));
}

void ListColumns::startScan() {
    scannedFont_ = list_->font();
    const QFontMetrics fm(scannedFont_);
    digit_ = widestDigit(fm);
    for (char16_t c = 32; c < 128; ++c) advance_[c] = fm.horizontalAdvance(QChar(c));
    scans_.assign(static_cast<size_t>(std::max(list_->columnCount(), 0)), ColumnScan());
    scanValid_ = true;
}

void ListColumns::updateScan() {
    if (scanValid_ && scanFits()) return;
    startScan();
    for (int r = 0, n = list_->topLevelItemCount(); r < n; ++r) scanRow(list_->topLevelItem(r));
}

std::vector<int> ListColumns::needs(const std::vector<char> &fitted) {
    updateScan();
    const int columns = static_cast<int>(fitted.size());
    std::vector<int> result(static_cast<size_t>(columns), 0);
    for (int c = 0; c < columns; ++c) {
        if (!fitted[static_cast<size_t>(c)]) continue;
        const Column &d = describe(c);
        int widest = HeaderWidth(list_, c);
        if (!d.sample.isEmpty()) widest = std::max(widest, measure(d.sample));
        int text = 0;
        if (static_cast<size_t>(c) < scans_.size()) {
            const ColumnScan &scan = scans_[static_cast<size_t>(c)];
            if (scan.numberWidth >= 0) {
                QString form = scan.number;
                for (QChar &ch : form)
                    if (ch.isDigit()) ch = digit_;
                widest = std::max(widest, measure(form));
            }
            for (const auto &entry : scan.longest) text = std::max(text, measure(entry.second));
        }
        if (d.capPixels > 0) text = std::min(text, d.capPixels);
        result[static_cast<size_t>(c)] = std::max(widest, text);
    }
    return result;
}

void ListColumns::Fit() {
    fitPending_ = false;
    const int columns = list_->columnCount();
    QHeaderView *header = list_->header();
    std::vector<char> fitted(static_cast<size_t>(std::max(columns, 0)), 0);
    for (int c = 0; c < columns; ++c) fitted[static_cast<size_t>(c)] = !header->isSectionHidden(c) && header->sectionSize(c) > 1;
    needs_ = needs(fitted);
    for (int c = 0; c < columns; ++c)
        if (fitted[static_cast<size_t>(c)] && c != fill_) list_->setColumnWidth(c, needs_[static_cast<size_t>(c)]);
    fitFillColumn();
}

// The fill column takes what the rows area leaves beside the other columns, at least its
// own need (the list then scrolls sideways).
void ListColumns::fitFillColumn() {
    QHeaderView *header = list_->header();
    const int columns = list_->columnCount();
    if (fill_ < 0 || fill_ >= columns || header->isSectionHidden(fill_) || header->sectionSize(fill_) <= 1) return;
    int others = 0;
    for (int c = 0; c < columns; ++c)
        if (c != fill_ && !header->isSectionHidden(c)) others += header->sectionSize(c);
    const int own = static_cast<size_t>(fill_) < needs_.size() ? needs_[static_cast<size_t>(fill_)] : 0;
    const int width = std::max(own, list_->viewport()->width() - others);
    if (header->sectionSize(fill_) != width) list_->setColumnWidth(fill_, width);
}

int ListColumns::NeededWidth(int fillPixels) const {
    const QHeaderView *header = list_->header();
    int width = 0;
    for (int c = 0; c < list_->columnCount(); ++c) {
        if (header->isSectionHidden(c)) continue;
        if (c == fill_) {
            width += fillPixels;
            continue;
        }
        if (header->sectionSize(c) <= 1) {
            width += header->sectionSize(c);
            continue;
        }
        const Column &d = describe(c);
        int w = HeaderWidth(list_, c);
        if (!d.sample.isEmpty()) w = std::max(w, CellWidth(list_, d.sample));
        width += w;
    }
    return width;
}

void ListColumns::scheduleFit() {
    if (fitPending_) return;
    fitPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (fitPending_) Fit();
    });
}

bool ListColumns::eventFilter(QObject *watched, QEvent *event) {
    if (watched == list_->viewport() && event->type() == QEvent::Resize) fitFillColumn();
    return false;
}

} // namespace quillmap
