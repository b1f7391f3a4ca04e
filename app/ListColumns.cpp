#include "app/ListColumns.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <queue>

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
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, &ListColumns::scheduleFit);
    connect(model, &QAbstractItemModel::modelReset, this, &ListColumns::scheduleFit);
    connect(model, &QAbstractItemModel::dataChanged, this, &ListColumns::scheduleFit);
    connect(model, &QAbstractItemModel::headerDataChanged, this, &ListColumns::scheduleFit);
    connect(model, &QAbstractItemModel::columnsInserted, this, &ListColumns::scheduleFit);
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

int ListColumns::HeaderWidth(const QTreeWidget *list, int column) {
    return std::max(0, list->header()->sectionSizeHint(column));
}

// The widest text of a column without measuring every one (one measurement costs a few
// microseconds, and a tweet list may hold a hundred thousand rows):
// - a text of digits, signs, points and blanks only is measured in its widest form, every
//   digit written as the font's widest digit, once per distinct form: never less than the
//   text itself needs, so numbers are never cut;
// - of the other texts the kLongestMeasured longest (in characters) are measured, and the
//   widest of them, up to the column's cap, is the column's need. A text with fewer
//   characters than all of those but more pixels (a run of wide letters) can still be cut;
//   the tool tip then shows it whole.
int ListColumns::need(int column) const {
    const Column &d = describe(column);
    int widest = HeaderWidth(list_, column);
    if (!d.sample.isEmpty()) widest = std::max(widest, CellWidth(list_, d.sample));

    const QChar digit = widestDigit(QFontMetrics(list_->font()));
    QSet<QString> numberForms;
    using Entry = std::pair<qsizetype, QString>; // length, text; the shortest on top
    auto longer = [](const Entry &a, const Entry &b) { return a.first > b.first; };
    std::priority_queue<Entry, std::vector<Entry>, decltype(longer)> longest(longer);
    for (int r = 0, n = list_->topLevelItemCount(); r < n; ++r) {
        const QString text = list_->topLevelItem(r)->text(column);
        if (text.isEmpty()) continue;
        if (isNumberForm(text)) {
            QString form = text;
            for (QChar &c : form)
                if (c.isDigit()) c = digit;
            numberForms.insert(form);
        } else if (longest.size() < kLongestMeasured) {
            longest.emplace(text.size(), text);
        } else if (text.size() > longest.top().first) {
            longest.pop();
            longest.emplace(text.size(), text);
        }
    }
    for (const QString &form : numberForms) widest = std::max(widest, CellWidth(list_, form));
    int text = 0;
    for (; !longest.empty(); longest.pop()) text = std::max(text, CellWidth(list_, longest.top().second));
    if (d.capPixels > 0) text = std::min(text, d.capPixels);
    return std::max(widest, text);
}

void ListColumns::Fit() {
    fitPending_ = false;
    const int columns = list_->columnCount();
    QHeaderView *header = list_->header();
    needs_.assign(static_cast<size_t>(std::max(columns, 0)), 0);
    for (int c = 0; c < columns; ++c) {
        if (header->isSectionHidden(c) || header->sectionSize(c) <= 1) continue;
        needs_[static_cast<size_t>(c)] = need(c);
        if (c != fill_) list_->setColumnWidth(c, needs_[static_cast<size_t>(c)]);
    }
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
