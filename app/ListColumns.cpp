#include "app/ListColumns.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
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

// The widest text of each column without measuring every one (one measurement costs a few
// microseconds, and a tweet list may hold a hundred thousand rows), in one pass over the rows:
// - a text of digits, signs, points and blanks only counts in its widest form, every digit
//   written as the font's widest digit; the form of the greatest width by the characters'
//   advances is measured: numbers are never cut;
// - of the other texts the kLongestMeasured longest (in characters) are measured, and the
//   widest of them, up to the column's cap, is the column's need. A text with fewer
//   characters than all of those but more pixels (a run of wide letters) can still be cut;
//   the tool tip then shows it whole.
// Each column is also at least as wide as its header and its sample.
std::vector<int> ListColumns::needs(const std::vector<char> &fitted) const {
    const int columns = static_cast<int>(fitted.size());
    const QFontMetrics fm(list_->font());
    const QChar digit = widestDigit(fm);
    int advance[128] = {};
    for (char16_t c = 32; c < 128; ++c) advance[c] = fm.horizontalAdvance(QChar(c));
    using Entry = std::pair<qsizetype, QString>; // length, text; the shortest on top
    auto longer = [](const Entry &a, const Entry &b) { return a.first > b.first; };
    struct Scan {
        int numberWidth = -1;
        QString number; // the widest form seen
        std::priority_queue<Entry, std::vector<Entry>, decltype(longer)> longest;
        explicit Scan(decltype(longer) order) : longest(order) {}
    };
    std::vector<Scan> scans(static_cast<size_t>(columns), Scan(longer));

    for (int r = 0, n = list_->topLevelItemCount(); r < n; ++r) {
        const QTreeWidgetItem *row = list_->topLevelItem(r);
        for (int c = 0; c < columns; ++c) {
            if (!fitted[static_cast<size_t>(c)]) continue;
            const QString text = row->text(c);
            if (text.isEmpty()) continue;
            Scan &scan = scans[static_cast<size_t>(c)];
            if (isNumberForm(text)) {
                int width = 0;
                for (QChar ch : text) width += ch.isDigit() ? advance[digit.unicode()] : advance[ch.unicode()];
                if (width > scan.numberWidth) {
                    scan.numberWidth = width;
                    scan.number = text;
                }
            } else if (scan.longest.size() < kLongestMeasured) {
                scan.longest.emplace(text.size(), text);
            } else if (text.size() > scan.longest.top().first) {
                scan.longest.pop();
                scan.longest.emplace(text.size(), text);
            }
        }
    }

    std::vector<int> result(static_cast<size_t>(columns), 0);
    for (int c = 0; c < columns; ++c) {
        if (!fitted[static_cast<size_t>(c)]) continue;
        Scan &scan = scans[static_cast<size_t>(c)];
        const Column &d = describe(c);
        int widest = HeaderWidth(list_, c);
        if (!d.sample.isEmpty()) widest = std::max(widest, CellWidth(list_, d.sample));
        if (scan.numberWidth >= 0) {
            QString form = scan.number;
            for (QChar &ch : form)
                if (ch.isDigit()) ch = digit;
            widest = std::max(widest, CellWidth(list_, form));
        }
        int text = 0;
        for (; !scan.longest.empty(); scan.longest.pop()) text = std::max(text, CellWidth(list_, scan.longest.top().second));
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
