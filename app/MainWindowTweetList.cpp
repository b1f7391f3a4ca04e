// The main window's tweet list: its rows (date split, hashtags and mentions put back into the
// text, padded numbers, the position in the selected interval), the six list fillers and
// their summaries, the column sort, the two find buttons and the tweet pop-up menu.
#include "app/MainWindow.h"
#include "platform/BackgroundWork.h"
#include "platform/BusyPointer.h"
#include "platform/WebLink.h"
#include "engine/Numbers.h"
#include "engine/ParallelFor.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"
#include "views/TableLens.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace quillmap {

namespace {

// The cell style "vertical bar" of the interval table lens.
constexpr uint8_t kVerticalBarCells = 4;
// The summary of a link shows at most this many bytes of it.
constexpr size_t kSummaryLinkLength = 80;
// Tweet-list columns (0-based).
constexpr int kLinkColumn = 4;

// Calls `act` for every event of one type that reaches the watched object, and lets the
// event go on; `swallow`, when given, may stop any event there.
class EventHook : public QObject {
public:
    EventHook(QObject *watched, QEvent::Type type, std::function<void(QEvent *)> act,
              std::function<bool(QEvent *)> swallow = {})
        : QObject(watched), type_(type), act_(std::move(act)), swallow_(std::move(swallow)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (swallow_ && swallow_(event)) return true;
        if (event->type() == type_) act_(event);
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void(QEvent *)> act_;
    std::function<bool(QEvent *)> swallow_;
};

int16_t shiftState(Qt::KeyboardModifiers modifiers) {
    int16_t shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= 1;
    if (modifiers & Qt::ControlModifier) shift |= 2;
    if (modifiers & Qt::AltModifier) shift |= 4;
    return shift;
}

int16_t buttonCode(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A whole text that is a number, blanks around it allowed: an optional sign, digits with an
// optional fraction (at least one digit), an optional exponent.
bool isNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponent = 0;
        while (i < text.size() && isDigit(text[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == text.size();
}

// A number written with the zero-padding pattern, so that the list's text sort orders the
// column numerically; a text that is no number stays as it is.
std::string padded(const std::string &text, std::string_view pattern) {
    return isNumber(text) ? FormatPattern(Val(text), pattern) : text;
}

// Puts the field's entries (its text split at every blank) back into the markers "[" mark "]"
// of the text: each entry in turn fills the first marker still empty, searched from the
// start. An empty entry leaves the text as it is; entries beyond the last marker change
// nothing.
void putBack(std::string &text, std::string_view entries, char mark) {
    const char marker[] = {'[', mark, ']', '\0'};
    size_t start = 0;
    while (true) {
        const size_t blank = entries.find(' ', start);
        const std::string_view entry =
            entries.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
        if (!entry.empty()) {
            const size_t at = text.find(marker);
            if (at == std::string::npos) return; // no marker left for this or any later entry
            text.insert(at + 2, entry);
        }
        if (blank == std::string_view::npos) return;
        start = blank + 1;
    }
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if (!isContinuation(s[i + k])) return false;
        i += len;
    }
    return true;
}

// The first `length` bytes of a text; a UTF-8 text is cut before the character that would
// straddle the cut, so that what is left still reads as UTF-8.
std::string head(const std::string &text, size_t length) {
    if (text.size() <= length) return text;
    size_t cut = length;
    if (validUtf8(text))
        while (cut > 0 && isContinuation(text[cut])) --cut;
    return text.substr(0, cut);
}

QChar foldAscii(QChar c) {
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? QChar(static_cast<char16_t>(u + 32)) : c;
}

// True when the text is not empty and holds the folded needle, A-Z matched as a-z.
bool holdsFolded(const QString &text, const QString &foldedNeedle) {
    if (text.isEmpty()) return false;
    const qsizetype n = foldedNeedle.size();
    for (qsizetype at = 0; at + n <= text.size(); ++at) {
        qsizetype k = 0;
        while (k < n && foldAscii(text[at + k]) == foldedNeedle[k]) ++k;
        if (k == n) return true;
    }
    return false;
}

// A tweet-list row that holds its cell texts itself and compares them directly when the list
// sorts. It keeps the order of a plain list row: texts compared by UTF-16 code units,
// case-sensitive, without the locale; the list's stable O(n log n) sort keeps rows of equal
// texts in the order they were added. A plain row makes two variants per comparison, which
// took most of the time of a sort of tens of thousands of rows. Other roles (the tag) are
// kept as a plain row keeps them. Held against plain rows sorted by the list itself by
// TweetListTest.SortOrderIsThatOfPlainRowsOnRandomTexts.
class TweetRow : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    // A row never has rows of its own; saying so spares the list a question per row each time
    // it lays out its rows.
    explicit TweetRow(QStringList cells) : QTreeWidgetItem(kType), cells_(std::move(cells)) {
        setFlags(flags() | Qt::ItemNeverHasChildren);
    }

    QVariant data(int column, int role) const override {
        if (holds(column, role)) return cells_.at(column);
        return QTreeWidgetItem::data(column, role);
    }
    void setData(int column, int role, const QVariant &value) override {
        if (!holds(column, role)) return QTreeWidgetItem::setData(column, role, value);
        cells_[column] = value.toString();
        emitDataChanged();
    }
    bool operator<(const QTreeWidgetItem &other) const override {
        if (other.type() != kType) return QTreeWidgetItem::operator<(other);
        const QTreeWidget *list = treeWidget();
        const int column = list ? list->sortColumn() : 0;
        return QString::compare(cell(column), static_cast<const TweetRow &>(other).cell(column)) < 0;
    }

    const QString &cell(int column) const {
        static const QString none;
        return column >= 0 && column < cells_.size() ? cells_.at(column) : none;
    }

private:
    bool holds(int column, int role) const {
        return (role == Qt::DisplayRole || role == Qt::EditRole) && column >= 0 && column < cells_.size();
    }

    QStringList cells_;
};

// Puts the rows in the order the list's stable sort by `column` and `order` gives them: by
// their texts of the column as TweetRow compares them, ascending or descending, rows of equal
// texts in the order given either way. O(n log n). Held against the list's own sort by
// TweetListTest.FillingInBatchesListsTheRowsOfOneFilling.
void orderForSort(std::vector<std::unique_ptr<TweetRow>> &rows, int column, Qt::SortOrder order) {
    std::stable_sort(rows.begin(), rows.end(), [column, order](const auto &a, const auto &b) {
        const int c = QString::compare(a->cell(column), b->cell(column));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
}

} // namespace

std::optional<int32_t> MainWindow::SelectedIntervalFirstRow() const {
    const CorpusSession &s = *session_;
    if (!s.TS || s.SelectedInterval < 1 || s.SelectedInterval > s.TS->IntervalCount()) return std::nullopt;
    return s.TS->FirstDocumentIndex(s.SelectedInterval);
}

QTreeWidgetItem *MainWindow::NewTweetViewRow(const CorpusSession &s, int32_t d, std::optional<int32_t> first) {
    const DocumentSet &Corpus = *s.Corpus;
    const int32_t CorpusFormat = s.CorpusFormat;
    const bool inTable = d >= 0 && d < Corpus.DocumentCount();
    auto cell = [&](uint8_t field) {
        return inTable && field < Corpus.FieldCount() ? std::string(Corpus.Cell(d, field)) : std::string();
    };

    QStringList columns;
    columns.reserve(14);
    const std::string &date = cell(Corpus.DateTimeField());
    if (CorpusFormat == LayoutRadian6Articles) {
        columns << DisplayText(date) << QString();
    } else {
        // The date text up to its first blank, then up to the next one: the date and the time
        // (empty without a blank).
        const size_t blank = date.find(' ');
        const size_t next = blank == std::string::npos ? std::string::npos : date.find(' ', blank + 1);
        columns << DisplayText(date.substr(0, blank))
                << (blank == std::string::npos ? QString() : DisplayText(date.substr(blank + 1, next - blank - 1)));
    }

    std::string text = cell(Corpus.ContentField());
    putBack(text, cell(Corpus.KeyWordField()), '#');
    putBack(text, cell(Corpus.RefListField()), '@');
    columns << DisplayText(cell(Corpus.AuthorField())) << DisplayText(text) << DisplayText(cell(Corpus.URLField()))
            << DisplayText(cell(s.PosSentField)) << DisplayText(cell(s.NegSentField))
            << DisplayText(cell(Corpus.KeyWordField())) << DisplayText(cell(Corpus.RefListField()));

    const QString position = first ? QString::fromStdString(FormatInt(static_cast<long long>(d) - *first)) : QString();
    if (CorpusFormat == LayoutTweets16) {
        columns << DisplayText(padded(cell(5), "0000000")) << DisplayText(padded(cell(6), "0000000"))
                << DisplayText(padded(cell(Corpus.CitedField()), "0000")) << DisplayText(cell(8)) << position;
    } else if (CorpusFormat == LayoutRadian6Articles) {
        columns << DisplayText(padded(cell(15), "0000000")) << DisplayText(padded(cell(14), "0000000")) << position;
    }

    auto *row = new TweetRow(std::move(columns));
    if (first && (CorpusFormat == LayoutTweets16 || CorpusFormat == LayoutRadian6Articles))
        row->setData(0, TweetRowTagRole, position);
    return row;
}

// A row added alone to a sorting list is sorted into place when the message loop next turns.
void MainWindow::AddTweetViewRow(int32_t d) {
    TweetView->addTopLevelItem(NewTweetViewRow(*session_, d, SelectedIntervalFirstRow()));
}

// A small filling goes in at once: the rows go in with the list's sorting off and are sorted
// once when it is switched on again (one sorted insertion per row would cost far more); the
// sort keeps rows of equal texts in the order they were added, corpus row order. Switching
// sorting on also shows the header's sort indicator, which the list keeps hidden.
//
// A large one (the interval of a hundred thousand tweets took half a second to make and a
// fifth of a second to sort) runs as a long operation: the old rows leave the list at once and
// are freed a batch at a time; worker threads make the new rows and put them in the order of
// the list's sort (orderForSort) while the window's loop turns; they go in a batch at a time in
// that order, and sorting is switched on again without the list sorting them once more (its
// sort by column -1 sorts nothing; the column and order are then put back without the signal
// that would sort). The rows, their order and the sort settings are those of a small filling.
int32_t MainWindow::FillTweetView(int32_t from, int32_t to, const std::function<bool(int32_t)> &keep) {
    const CorpusSession &s = *session_;
    const std::optional<int32_t> first = SelectedIntervalFirstRow();
    const bool sorted = TweetView->isSortingEnabled();
    QHeaderView *header = TweetView->header();
    const int64_t span = std::max<int64_t>(0, static_cast<int64_t>(to) - from + 1);
    const int batch = tweetRowsPerTurn_;

    if (span <= batch && TweetView->topLevelItemCount() <= batch) {
        TweetView->clear();
        QList<QTreeWidgetItem *> rows;
        for (int32_t d = from; d <= to; ++d)
            if (!keep || keep(d)) rows.push_back(NewTweetViewRow(s, d, first));
        if (sorted) TweetView->setSortingEnabled(false);
        TweetView->addTopLevelItems(rows);
        if (sorted) {
            TweetView->setSortingEnabled(true);
            header->setSortIndicatorShown(false);
        }
        return static_cast<int32_t>(rows.size());
    }

    Operation operation(*this);
    BusyPointer busy;
    {
        const QList<QTreeWidgetItem *> old = TweetView->invisibleRootItem()->takeChildren();
        for (qsizetype i = 0; i < old.size(); ++i) {
            delete old[i];
            if ((i + 1) % batch == 0) corpusHost_.Yield();
        }
    }

    const int column = header->sortIndicatorSection();
    const Qt::SortOrder order = header->sortIndicatorOrder();
    std::vector<std::unique_ptr<TweetRow>> made; // in the order they go into the list
    RunInBackground(
        [&](Host &) {
            const size_t parts = static_cast<size_t>(std::clamp<int64_t>(span / 4096, 1, WorkerCount()));
            std::vector<std::vector<std::unique_ptr<TweetRow>>> partRows(parts);
            std::vector<std::exception_ptr> failures(parts);
            ParallelFor(parts, [&](size_t p) {
                try {
                    const int64_t n = static_cast<int64_t>(parts);
                    const int32_t begin = from + static_cast<int32_t>(span * static_cast<int64_t>(p) / n);
                    const int32_t end = from + static_cast<int32_t>(span * static_cast<int64_t>(p + 1) / n);
                    for (int32_t d = begin; d < end; ++d)
                        if (!keep || keep(d))
                            partRows[p].emplace_back(static_cast<TweetRow *>(NewTweetViewRow(s, d, first)));
                } catch (...) {
                    failures[p] = std::current_exception();
                }
            });
            for (const std::exception_ptr &failure : failures)
                if (failure) std::rethrow_exception(failure);
            for (auto &rows : partRows)
                for (auto &row : rows) made.push_back(std::move(row));
            if (sorted && column >= 0) orderForSort(made, column, order);
        },
        corpusHost_);

    if (sorted) TweetView->setSortingEnabled(false);
    const size_t count = made.size();
    for (size_t at = 0; at < count; at += static_cast<size_t>(batch)) {
        QList<QTreeWidgetItem *> rows;
        const size_t end = std::min(count, at + static_cast<size_t>(batch));
        rows.reserve(static_cast<qsizetype>(end - at));
        for (size_t i = at; i < end; ++i) rows.push_back(made[i].release());
        TweetView->addTopLevelItems(rows);
        corpusHost_.Yield();
    }
    if (sorted) {
        header->setSortIndicator(-1, order);
        TweetView->setSortingEnabled(true);
        {
            const QSignalBlocker quiet(header);
            header->setSortIndicator(column, order);
        }
        header->setSortIndicatorShown(false);
    }
    corpusHost_.Yield(); // the list lays out its last rows and fits its columns
    return static_cast<int32_t>(count);
}

MainWindow::TweetListing MainWindow::ListTweets(const TextStream *model, std::optional<int32_t> TermIndex,
                                                int32_t FromInterval, int32_t ToInterval) {
    TweetListing listing;
    auto listNothing = [&] {
        FillTweetView(0, -1, {});
        return listing;
    };
    if (!model) return listNothing();
    const std::string &unit = session_->ElapsedTimeUnit; // the unit the model's time values count
    if (const auto bounds = model->IntervalDateTimeBounds(FromInterval, unit)) listing.start = (*bounds)[0];
    if (const auto bounds = model->IntervalDateTimeBounds(ToInterval, unit)) listing.end = (*bounds)[1];

    // Only the model's own intervals hold rows; a range beyond them lists what lies inside.
    const int32_t from = std::max(FromInterval, 1);
    const int32_t to = std::min(ToInterval, model->IntervalCount());
    if (from > to) return listNothing();
    const TermDocumentMatrix *index = model->TDM.get();
    if (TermIndex && !index) return listNothing();
    const int32_t firstRow = std::max(model->FirstDocumentIndex(from), 0);
    const int32_t lastRow = std::min(model->LastDocumentIndex(to), session_->Corpus->DocumentCount() - 1);
    std::function<bool(int32_t)> holdsTerm;
    if (TermIndex)
        holdsTerm = [index, term = *TermIndex](int32_t d) { return index->TermFreq(term, d + 1) != 0; };
    listing.count = FillTweetView(firstRow, lastRow, holdsTerm);
    return listing;
}

namespace {

// "SHOWING THE " n what term back " FROM: " start " TO: " end, for a label of plain text.
template <typename Listing>
QString summary(const Listing &listing, const char *what, const std::string &term = {}, const char *back = "") {
    std::string s = "SHOWING THE ";
    s += FormatInt(listing.count);
    s += what;
    s += term;
    s += back;
    s += " FROM: ";
    s += listing.start;
    s += " TO: ";
    s += listing.end;
    return DisplayText(s);
}

const std::string &termOf(const TextStream *model, int32_t termIndex) {
    static const std::string none;
    return model && model->TDM ? model->TDM->Term(termIndex) : none;
}

} // namespace

void MainWindow::ShowIntervalTweets() {
    const CorpusSession &s = *session_;
    const TweetListing l = ListTweets(s.TS.get(), std::nullopt, s.SelectedInterval, s.SelectedInterval);
    TweetViewSummary->setText(summary(l, " TWEETS"));
}

// Each term filler reads the term's number, its text and the rows' intervals from the one
// interval model built on its index, so a list never pairs a new index with an old model.
void MainWindow::ShowWordTweets(int32_t TermIndex, int32_t FromInterval, int32_t ToInterval) {
    const TextStream *model = session_->TS.get();
    const TweetListing l = ListTweets(model, TermIndex, FromInterval, ToInterval);
    TweetViewSummary->setText(summary(l, " OCCURRENCES OF ", termOf(model, TermIndex)));
}

void MainWindow::ShowLinkTweets(int32_t TermIndex, int32_t FromInterval, int32_t ToInterval) {
    const TextStream *model = session_->LINKTS.get();
    const TweetListing l = ListTweets(model, TermIndex, FromInterval, ToInterval);
    TweetViewSummary->setText(
        summary(l, " OCCURRENCES OF [", head(termOf(model, TermIndex), kSummaryLinkLength), "]"));
}

void MainWindow::ShowTagTweets(int32_t TermIndex, int32_t FromInterval, int32_t ToInterval) {
    const TextStream *model = session_->TAGTS.get();
    const TweetListing l = ListTweets(model, TermIndex, FromInterval, ToInterval);
    TweetViewSummary->setText(summary(l, " OCCURRENCES OF #", termOf(model, TermIndex)));
}

void MainWindow::ShowMentionTweets(int32_t TermIndex, int32_t FromInterval, int32_t ToInterval) {
    const TextStream *model = session_->MENTS.get();
    const TweetListing l = ListTweets(model, TermIndex, FromInterval, ToInterval);
    TweetViewSummary->setText(summary(l, " MENTIONS OF @", termOf(model, TermIndex)));
}

void MainWindow::ShowUserTweets(int32_t TermIndex, int32_t FromInterval, int32_t ToInterval) {
    const TextStream *model = session_->USETS.get();
    const TweetListing l = ListTweets(model, TermIndex, FromInterval, ToInterval);
    TweetViewSummary->setText(summary(l, " TWEETS BY @", termOf(model, TermIndex)));
}

namespace {

Qt::SortOrder toggled(Qt::SortOrder order) {
    return order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
}

} // namespace

// The header sorts by itself when a section is clicked, before it reports the click: the
// clicked column again toggles its order, another column starts with its initial order. That
// initial order is set here to the toggled one, so the header's own sort already is the one
// the click handler wants and the list is sorted once per click.
void MainWindow::TweetView_HeaderPressed(int column) {
    const Qt::SortOrder order = TweetView->header()->sortIndicatorOrder();
    tweetSortAtPress_ = order;
    TweetView->headerItem()->setData(column, Qt::InitialSortOrderRole, static_cast<int>(toggled(order)));
}

// Every click toggles the order, whichever column it names.
void MainWindow::TweetView_ColumnClick(int column) {
    QHeaderView *header = TweetView->header();
    const Qt::SortOrder order = toggled(tweetSortAtPress_.value_or(header->sortIndicatorOrder()));
    tweetSortAtPress_.reset();
    if (header->sortIndicatorSection() != column || header->sortIndicatorOrder() != order)
        header->setSortIndicator(column, order); // sorts when the list's sorting is on
}

void MainWindow::TweetView_MouseUp(int16_t Button, int16_t, float x, float y) {
    if (Button != 2) return;
    mTweet->popup(TweetView->viewport()->mapToGlobal(QPoint(static_cast<int>(x), static_cast<int>(y))));
}

void MainWindow::FindTerm_Click(int16_t Index) {
    if (OperationRunning()) return;
    const QString typed = FindTermStr->text();
    if (Index == 0) {
        if (!TIFMView) return;
        // Before the first build there is no word model to search: the term is not found.
        const TextStream *TS = session_->TS.get();
        const int32_t i = TS && TS->TDM ? TS->TDM->TermIndex(Bytes(typed)) : -1;
        if (i < 1) {
            prompter_.Message(BoxStyle::OkInfo, AppTitle(), QStringLiteral("Cannot find any variant of ") + typed);
            return;
        }
        TIFMView->SetRowMarked(i, true);
        TIFMView->SetFilterRows(true);
        mFilterRows->setChecked(true);
        TIFMView->SetCellStyle(kVerticalBarCells);
        return;
    }

    // Find in Tweet View: the next row after the selected one (from the first row when none
    // is selected) with the text in any column but the date.
    const int rows = TweetView->topLevelItemCount();
    if (rows == 0) return;
    const int columns = TweetView->columnCount();
    const QList<QTreeWidgetItem *> selected = TweetView->selectedItems();
    const int start = selected.isEmpty() ? 0 : TweetView->indexOfTopLevelItem(selected.front()) + 1;
    QString needle = typed;
    for (QChar &c : needle) c = foldAscii(c);
    for (int r = start; r < rows; ++r) {
        QTreeWidgetItem *row = TweetView->topLevelItem(r);
        bool match = false;
        for (int c = 1; c < columns && !match; ++c) match = holdsFolded(row->text(c), needle);
        if (!match) continue;
        TweetView->setCurrentItem(row);
        TweetView->scrollToItem(row);
        break;
    }
    TweetView->setFocus();
}

void MainWindow::FindTermStr_Click() { FindTermStr->clear(); }

void MainWindow::FindTermStr_KeyPress(int16_t KeyAscii) {
    if (KeyAscii == 13) FindTerm_Click(0);
}

// Opens the selected tweet's link. Only web links are handed to the system: the link column
// holds whatever the corpus file held there. A message says so when the system cannot open it.
void MainWindow::mFollURL_Click() {
    const QList<QTreeWidgetItem *> selected = TweetView->selectedItems();
    if (selected.isEmpty()) return;
    const QString link = selected.front()->text(kLinkColumn).trimmed();
    OpenWebLink(prompter_, link, AppTitle());
}

// While a long operation runs, the tweet list's header takes no click (the list would sort
// itself before any handler could refuse it) and no button reaches the pop-up menu's handler.
void MainWindow::ConnectTweetListMouse() {
    new EventHook(TweetView->header()->viewport(), QEvent::None, [](QEvent *) {}, [this](QEvent *event) {
        const QEvent::Type t = event->type();
        return OperationRunning() && (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
                                      t == QEvent::MouseButtonDblClick);
    });
    new EventHook(TweetView->viewport(), QEvent::MouseButtonRelease, [this](QEvent *event) {
        if (OperationRunning()) return;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPointF at = mouse->position();
        TweetView_MouseUp(buttonCode(mouse->button()), shiftState(mouse->modifiers()), static_cast<float>(at.x()),
                          static_cast<float>(at.y()));
    });
    new EventHook(FindTermStr, QEvent::MouseButtonRelease, [this](QEvent *event) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) FindTermStr_Click();
    });
}

} // namespace quillmap
