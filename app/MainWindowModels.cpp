// The main window's interval models: "(Re)Build Views" with its span test, the word model
// and its table lens, the four other models and the interval statistics, and reading the
// event time-line file.
#include "app/MainWindow.h"
#include "app/EventFile.h"
#include "engine/Dates.h"
#include "engine/Numbers.h"
#include "engine/RunAside.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"
#include "platform/BusyPointer.h"
#include "platform/PictureBox.h"
#include "views/TableLens.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <system_error>
#include <utility>

namespace quillmap {

namespace {

// More tweets than this in one interval make later calculations slow; the user may stop.
constexpr int32_t kLargeInterval = 2000;
// The interval similarity keeps every share of an interval when no interval has more than
// kFewTerms terms.
constexpr int32_t kNoTruncation = 9999;
constexpr int32_t kFewTerms = 25;
// The span test reads every row's time; the loop turns after each run of this many rows.
constexpr int32_t kRowsPerYield = 0x3FFF;
// The line style of the interval table lens.
constexpr uint8_t kLineCells = 2;

const QString kLengthTitle = QStringLiteral("Reset Interval Length");
const QString kLengthRefusal = QStringLiteral("Interval length too long for this dataset. Length must be short enough "
                                              "to build a model with at least two intervals");

// A whole number with its thousands grouped by commas, as the messages write counts.
QString grouped(long long value) { return QLocale(QLocale::English).toString(value); }

// Disables a frame for its lifetime.
class FrameDisabled {
public:
    explicit FrameDisabled(QWidget *frame) : frame_(frame) { frame_->setEnabled(false); }
    ~FrameDisabled() { frame_->setEnabled(true); }
    FrameDisabled(const FrameDisabled &) = delete;
    FrameDisabled &operator=(const FrameDisabled &) = delete;

private:
    QWidget *frame_;
};

// Lets go of the old models on a worker thread while the message loop keeps turning: the
// last models built on an earlier indexing run are the last owners of its indexes, and
// freeing those for a million tweets takes about a tenth of a second. Nothing else may
// hold the models or the parts of them the worker frees.
void releaseOldModels(std::vector<std::shared_ptr<TextStream>> old, Host &host) {
    if (std::none_of(old.begin(), old.end(), [](const auto &model) { return model != nullptr; })) return;
    RunAside(host, [&old] { old.clear(); });
}

} // namespace

// Builds the five interval models into new objects. A build refused by the span test, a
// word model that cannot be built and a build stopped at the large-interval question leave
// every model, the table lens and the pending interval map as they were; the models are
// replaced only once the user has agreed to go on.
void MainWindow::BuildModels_Click() {
    if (OperationRunning()) return;
    Operation operation(*this);
    BusyPointer busy;
    // The session's indexes and models; a load cannot replace the session while this runs.
    CorpusSession &s = *session_;
    std::shared_ptr<TextStream> &TS = s.TS, &TAGTS = s.TAGTS, &LINKTS = s.LINKTS, &MENTS = s.MENTS, &USETS = s.USETS;
    const std::shared_ptr<TermDocumentMatrix> &Links = s.Links, &Tags = s.Tags, &Mentions = s.Mentions,
                                              &Users = s.Users;

    const std::optional<int32_t> length = TestIntervalLength();
    if (!length) return;
    const FrameDisabled frame(TLE_Frame);

    auto words = std::make_shared<TextStream>();
    if (!BuildWordIntervalModel(*words, *length)) return;
    if (words->MaxIntervalDocCount() > kLargeInterval &&
        prompter_.Message(BoxStyle::OkCancel, QStringLiteral("Warning"),
                          QStringLiteral("Largest interval contains >2000 tweets. This could cause long delays when "
                                         "performing certain calculations. Suggest reducing interval length. Click "
                                         "OK to continue anyway or Cancel to make changes and try again.")) !=
            Answer::Ok)
        return;

    // The old models go before the four others are built, so that two sets never live
    // together; new, empty models take their places before the loop turns again, so no
    // handler meets a missing model. The table lens lets go of the old word model first.
    std::vector<std::shared_ptr<TextStream>> old;
    old.push_back(std::move(TS)); // moved, not listed in braces, which would copy
    TS = std::move(words);
    for (auto *model : {&LINKTS, &MENTS, &USETS, &TAGTS}) {
        old.push_back(std::move(*model));
        *model = std::make_shared<TextStream>();
    }
    ShowWordIntervalModel();
    releaseOldModels(std::move(old), corpusHost_);
    BuildIntervalModel(*LINKTS, Links, *length);
    BuildIntervalModel(*TAGTS, Tags, *length);
    BuildIntervalModel(*MENTS, Mentions, *length);
    BuildIntervalModel(*USETS, Users, *length);

    FillCorpusTermLists();

    // Each interval keeps as many shares as the interval with the fewest terms among those
    // with more than kFewTerms.
    int32_t trunK = kNoTruncation;
    for (int32_t i = 1; i <= TS->IntervalCount(); ++i) {
        const int32_t terms = TS->TIFM->Vector(i)->NZElementCount();
        if (terms > kFewTerms && terms < trunK) trunK = terms;
    }
    TS->BuildIntervalSimilarityModel(trunK);
    TS->BuildSentimentIntervalFrequencyModel(s.PosSentField, s.NegSentField);

    DrawTimeLine();
    s.IntervalMapPending = true;
}

// The span is the last row's elapsed time minus the first row's (the rows must be in time
// order); the ratio of span to length decides, with the length as typed. The models take
// the length to the nearest whole number, so a length that rounds to 0 is refused too.
std::optional<int32_t> MainWindow::TestIntervalLength() {
    const DocumentSet &Corpus = *session_->Corpus;
    const int32_t n = session_->Complete ? Corpus.DocumentCount() : 0;
    double span = 0; // no corpus: refused below
    double firstTime = 0, lastTime = 0;
    if (n >= 1) {
        const uint8_t field = Corpus.ElapsedTimeField();
        if (field == 0 || field >= Corpus.FieldCount()) {
            prompter_.Message(BoxStyle::OkExclamation, AppTitle(),
                              QStringLiteral("No elapsed time could be derived for this corpus (a date could not be "
                                             "read), so it cannot be split into time intervals."));
            return std::nullopt;
        }
        const double first = Val(Corpus.Cell(0, field));
        double previous = first;
        for (int32_t d = 1; d < n; ++d) {
            if ((d & kRowsPerYield) == 0) corpusHost_.Yield();
            const double t = Val(Corpus.Cell(d, field));
            if (t < previous) {
                prompter_.Message(BoxStyle::OkExclamation, AppTitle(),
                                  QStringLiteral("The tweets of this file are not in time order: tweet ") +
                                      QString::fromStdString(FormatInt(static_cast<long long>(d) + 1)) +
                                      QStringLiteral(" has an earlier elapsed time than the one before it. Sort the "
                                                     "file by its elapsed-time column and load it again."));
                return std::nullopt;
            }
            previous = t;
        }
        span = previous - first;
        firstTime = first;
        lastTime = previous;
    }

    const double length = Val(Bytes(IntervalLen->text()));
    const int32_t whole = RoundToInt32Clamped(length);
    if (!(length > 0) || whole < 1 || span / length < 2) {
        prompter_.Message(BoxStyle::OkExclamation, kLengthTitle, kLengthRefusal);
        return std::nullopt;
    }
    if (!IntervalCountFits(firstTime, lastTime, whole)) return std::nullopt;
    if (span / length < 10 &&
        prompter_.Message(BoxStyle::OkCancel, QStringLiteral("Interval length warning"),
                          QStringLiteral("Model will have fewer than 10 intervals. Proceed anyway?")) != Answer::Ok)
        return std::nullopt;
    return whole;
}

// The models count intervals from the time values rounded as they read them; more than
// the models can hold is refused here, before any model is made, with the shortest length
// that fits.
bool MainWindow::IntervalCountFits(double firstTime, double lastTime, int32_t length) {
    const long long first = RoundToInt32Clamped(firstTime);
    const long long last = RoundToInt32Clamped(lastTime);
    const long long count = TextStream::IntervalCountOf(first, last, length);
    if (count <= TextStream::MaxIntervalCount) return true;
    prompter_.Message(BoxStyle::OkExclamation, kLengthTitle,
                      QStringLiteral("An interval length of ") + grouped(length) +
                          QStringLiteral(" would split this corpus into ") + grouped(count) +
                          QStringLiteral(" intervals, more than the ") + grouped(TextStream::MaxIntervalCount) +
                          QStringLiteral(" whose tables fit in memory. Please choose a longer interval: at least ") +
                          grouped(TextStream::ShortestIntervalLength(first, last)) + QStringLiteral("."));
    return false;
}

bool MainWindow::BuildWordIntervalModel(TextStream &model, int32_t intervalLength) {
    const CorpusSession &s = *session_;
    model.SetDocumentSet(s.Corpus);
    model.SetTermDocumentMatrix(s.TDM);
    if (!model.BuildTermIntervalFrequencyModel(model.Corpus->ElapsedTimeField(), intervalLength)) return false;

    // The table lens shows at most one interval per pixel column of its picture.
    if (model.IntervalCount() > TIFMViewContainer->WidthPixels())
        prompter_.Message(BoxStyle::OkInfo, AppTitle(),
                          QStringLiteral("Currently there are too many intervals to display precisely within the "
                                         "current timeline view. For instance, you may that you can only select "
                                         "every second or third interval. To correct this, try increasing the "
                                         "interval size."));

    // Events go to the word model only; one outside the intervals is attached nowhere. Their
    // dates count in the unit of the corpus's elapsed-time field, whatever unit is chosen now.
    if (EventList->count() > 0) {
        for (const TimelineEvent &event : s.TimelineEvents) {
            const std::optional<int32_t> i = model.IntervalFromDateTime(event.DateTime, s.ElapsedTimeUnit);
            if (i && *i >= 1 && *i <= model.IntervalCount()) model.Events(*i, event.Description);
        }
    }
    return true;
}

// Rows are terms, columns intervals, each column named by its interval's start date.
void MainWindow::ShowWordIntervalModel() {
    const std::shared_ptr<TextStream> &TS = session_->TS;
    TableLens &view = *TIFMView;
    view.InitializeTLCtl(this, TIFMViewContainer, TIFMViewHScroller, TIFMViewVScroller);
    view.SetNumDataTable(TS->TIFM);
    view.SetVisibleColumns(TS->IntervalCount());
    view.SetVisibleRows(view.MaxVisibleRows());
    view.SetCellStyle(kLineCells);
    view.SetNormedCellValues(false);
    for (int32_t t = 1; t <= TS->TDM->TermCount(); ++t) view.SetRowName(t, TS->TDM->Term(t));
    // A corpus whose first date cannot be read keeps the lens's own column names.
    for (int32_t i = 1; i <= TS->TIFM->ColCount(); ++i)
        if (const auto bounds = TS->IntervalDateTimeBounds(i, session_->ElapsedTimeUnit))
            view.SetColumnName(i, (*bounds)[0]);
}

void MainWindow::BuildIntervalModel(TextStream &model, std::shared_ptr<const TermDocumentMatrix> index,
                                    int32_t intervalLength) {
    model.SetDocumentSet(session_->Corpus);
    model.SetTermDocumentMatrix(std::move(index));
    model.BuildTermIntervalFrequencyModel(model.Corpus->ElapsedTimeField(), intervalLength);
}

// Reads the event file: one event a line, its date, a Tab and its description; further
// fields only show in the event list. Every line with a Tab is listed; a date that cannot be
// read is placed in no interval at the build. The file is read whole before anything is
// stored, so a file that cannot be read changes nothing. One message after the read names
// the lines that give no usable date and says how many events beyond the most were left out.
// One event file per loaded corpus.
void MainWindow::GetTL_Click() {
    if (OperationRunning()) return;
    const QString chosen = prompter_.OpenFile(QString(), Req.InitDir, Req.FileName, QStringLiteral("All files (*)"));
    if (chosen.isEmpty()) return;
    Req.FileName = chosen;

    QFile file(chosen);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        prompter_.Message(BoxStyle::OkCritical, AppTitle(),
                          QStringLiteral("The event file '") + chosen + QStringLiteral("' could not be read: ") +
                              file.errorString());
        return;
    }

    EventFileContents read = ReadEventFile(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    bytes.clear();
    QStringList items;
    items.reserve(static_cast<qsizetype>(read.Items.size()));
    for (const std::string &item : read.Items) items << DisplayText(item);

    session_->TimelineEvents = std::move(read.Events);
    EventList->clear();
    EventList->addItems(items);
    workflowCommands_.SetEnabled(GetTL, false);

    const QString report = EventFileReport(read);
    if (!report.isEmpty()) prompter_.Message(BoxStyle::Ok, AppTitle(), report);
}

namespace {

// "line 4 ("31/04/2011 10:00")": a long date is cut to its first characters.
QString namedLine(const EventFileContents::Line &line, bool withDate) {
    QString text = QStringLiteral("line ") + grouped(line.Number);
    if (!withDate) return text;
    constexpr qsizetype kShown = 40;
    QString date = DisplayText(line.Date);
    if (date.size() > kShown) {
        qsizetype cut = kShown;
        if (date[cut - 1].isHighSurrogate()) --cut;
        date = date.left(cut) + QChar(0x2026);
    }
    return text + QStringLiteral(" (\"") + date + QStringLiteral("\")");
}

QString namedLines(const std::vector<EventFileContents::Line> &lines, int64_t total, bool withDates) {
    QStringList names;
    for (const auto &line : lines) names << namedLine(line, withDates);
    QString text = names.join(QStringLiteral(", "));
    if (total > static_cast<int64_t>(lines.size()))
        text += QStringLiteral(" and ") + grouped(total - static_cast<int64_t>(lines.size())) + QStringLiteral(" more");
    return text;
}

} // namespace

QString MainWindow::EventFileReport(const EventFileContents &read) {
    QStringList parts;
    if (read.UnreadableDateCount > 0)
        parts << (read.UnreadableDateCount == 1 ? QStringLiteral("1 event has a date that cannot be read")
                                                : grouped(read.UnreadableDateCount) +
                                                      QStringLiteral(" events have dates that cannot be read")) +
                     (read.UnreadableDateCount == 1 ? QStringLiteral("; it is listed but placed in no interval: ")
                                                    : QStringLiteral("; they are listed but placed in no interval: ")) +
                     namedLines(read.UnreadableDates, read.UnreadableDateCount, true) + QStringLiteral(".");
    if (read.WithoutTabCount > 0)
        parts << (read.WithoutTabCount == 1 ? QStringLiteral("1 line has")
                                            : grouped(read.WithoutTabCount) + QStringLiteral(" lines have")) +
                     QStringLiteral(" no Tab between a date and a description, so no event was read from ") +
                     (read.WithoutTabCount == 1 ? QStringLiteral("it") : QStringLiteral("them")) +
                     QStringLiteral(": ") + namedLines(read.WithoutTab, read.WithoutTabCount, false) +
                     QStringLiteral(".");
    if (read.LeftOut > 0)
        parts << grouped(read.LeftOut) + (read.LeftOut == 1 ? QStringLiteral(" further event was")
                                                            : QStringLiteral(" further events were")) +
                     QStringLiteral(" left out: at most ") + grouped(MaxEvents) +
                     QStringLiteral(" events are read from an event file.");
    if (parts.isEmpty()) return {};
    return QStringLiteral("Some lines of the event file could not be used as events.\n\n") +
           parts.join(QStringLiteral("\n\n"));
}

} // namespace quillmap
