// The main window's corpus loading: choosing the file, the layout and its field roles,
// the load with its derived tweet fields, and the interval-unit choice.
#include "app/MainWindow.h"
#include "engine/Dates.h"
#include "engine/Numbers.h"
#include "platform/BackgroundWork.h"
#include "platform/BusyPointer.h"
#include "platform/DesktopPaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <optional>

namespace quillmap {

namespace {

// The document viewer's scroll bar runs to at most this document number.
constexpr int32_t kScrollLimit = 32000;

// The characters of a cell that a message shows at most.
constexpr size_t kSampleCharacters = 80;

// The date the elapsed-time derivation counts from; its values are then taken relative to
// the earliest row, so earlier dates count like any other.
const std::string kEarliestDate = "01 Jan 2011 00:00:01";

// The leading number of an option box, to the nearest whole number (halves to even);
// values beyond the 32-bit range are held at its ends.
int32_t boxNumber(const QLineEdit *box) { return RoundToInt32Clamped(Val(Bytes(box->text()))); }

QString number(long long value) { return QString::fromStdString(FormatInt(value)); }

// The role numbers that a layout does not set keep what the earlier load gave them.
void copyRoles(const DocumentSet &from, DocumentSet &to) {
    to.ContentField(from.ContentField());
    to.AuthorField(from.AuthorField());
    to.DateTimeField(from.DateTimeField());
    to.ElapsedTimeField(from.ElapsedTimeField());
    to.URLField(from.URLField());
    to.KeyWordField(from.KeyWordField());
    to.RefListField(from.RefListField());
    to.TitleField(from.TitleField());
    to.CitedField(from.CitedField());
}

} // namespace

// A cancelled dialog changes nothing. The dialog keeps the picked file as its file name.
void MainWindow::GetCorpusFilePath_Click() {
    if (OperationRunning()) return;
    const QString chosen = prompter_.OpenFile(QString(), Req.InitDir, Req.FileName, QStringLiteral("All files (*)"));
    if (chosen.isEmpty()) return;
    CorpusFilePath->setText(chosen);
    Req.FileName = chosen;
}

// The columns of the whole first line, however long: the file is read in blocks up to its
// first line feed, and only the tabs are counted.
int32_t MainWindow::ChooseCorpusLayout(const QString &path, bool radian) {
    if (radian) return LayoutRadian6Articles;
    QFile file(path);
    qsizetype tabs = 0;
    if (file.open(QIODevice::ReadOnly)) {
        constexpr qint64 kBlock = 64 * 1024;
        QByteArray block;
        while (!(block = file.read(kBlock)).isEmpty()) {
            const qsizetype lineEnd = block.indexOf('\n');
            if (lineEnd >= 0) block.truncate(lineEnd);
            tabs += block.count('\t');
            if (lineEnd >= 0) break;
        }
    }
    return tabs + 1 <= 7 ? LayoutTweets6 : LayoutTweets16;
}

// Roles a layout does not set keep what an earlier load gave them (copied into the new
// corpus before these are set).
void MainWindow::SetLayoutRoles(CorpusSession &session) {
    DocumentSet &corpus = *session.Corpus;
    switch (session.CorpusFormat) {
    case LayoutRadian6Articles:
        corpus.ContentField(3);
        corpus.AuthorField(2);
        corpus.DateTimeField(6);
        corpus.ElapsedTimeField(18);
        corpus.URLField(19);
        corpus.KeyWordField(0);
        corpus.RefListField(0);
        session.PosSentField = 20;
        session.NegSentField = 21;
        break;
    case LayoutTweets6:
        corpus.ContentField(2);
        corpus.AuthorField(1);
        corpus.URLField(0); // the load derives the link field
        corpus.DateTimeField(0);
        session.PosSentField = 3;
        session.NegSentField = 4;
        break;
    default: // LayoutTweets16
        corpus.ContentField(2);
        corpus.AuthorField(1);
        corpus.URLField(12);
        corpus.CitedField(11);
        session.PosSentField = 13;
        session.NegSentField = 14;
        break;
    }
}

// Each entry carries its field number: a derived field that the load does not list (an
// elapsed-time field that could not be formed) leaves no gap between entries and fields.
void MainWindow::AddFieldListEntry(uint8_t field) {
    const QSignalBlocker quiet(FieldList); // a new entry is no tick change
    auto *entry = new QListWidgetItem(DisplayText(session_->Corpus->FieldName(field)), FieldList);
    entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
    entry->setCheckState(Qt::Unchecked);
    entry->setData(Qt::UserRole, static_cast<int>(field));
}

// The dates of a corpus whose elapsed time could not be derived: how many cannot be read,
// and the first of them.
struct MainWindow::UnreadDates {
    int32_t count = 0;
    int32_t firstRow = -1;
};

// Runs `work` on the corpus on a thread of its own, the corpus reporting to that thread's
// host meanwhile; the window's loop keeps turning, and the handlers that read the corpus
// (the document viewer, the field list) leave it alone until the work has ended. The work's
// status texts become LoadProgress; its notes are shown by the window as usual.
void MainWindow::RunOnCorpus(DocumentSet &corpus, const std::function<void()> &work) {
    UiHost window(&prompter_, [this](const std::string &text) { LoadProgress->setText(QString::fromStdString(text)); });
    corpusInWork_ = true;
    struct Done {
        MainWindow &w;
        DocumentSet &corpus;
        ~Done() {
            corpus.SetHost(&w.corpusHost_);
            w.corpusInWork_ = false;
        }
    } done{*this, corpus};
    RunInBackground(
        [&](Host &host) {
            corpus.SetHost(&host);
            work();
        },
        window);
}

// Loads the file named in CorpusFilePath into a new session's corpus, derives the tweet
// fields, sorts the rows by time and shows the first document. The read, the split and the
// derivations run off the window's thread (the window keeps answering, and the status line
// says what runs); the short-link question and its resolution run on the window's thread
// between the links and the dates, as they come in the load. The whole load holds an
// Operation: the workflow commands and every list, map and tweet-list handler stay idle
// from the first byte read, and a close waits for the load. The old session is replaced at
// the start, so a failed load, or a corpus without documents, leaves no corpus, the base
// caption and indexing disabled.
bool MainWindow::LoadCorpus_Click() {
    if (OperationRunning()) return false;
    const QString path = CorpusFilePath->text();
    if (!IsExistingFile(path)) {
        const QString what = QFileInfo(path).isDir() ? QStringLiteral("'") + path + QStringLiteral("' is a folder")
                                                     : QStringLiteral("There is no file '") + path + QStringLiteral("'");
        prompter_.Message(BoxStyle::OkExclamation, AppTitle(),
                          what + QStringLiteral(". Please type the path of a tweet file in \"File Path\", or choose "
                                                "one with \"Browse\", then click \"Load Twitter File\"."));
        return false;
    }
    Operation operation(*this);
    std::optional<BusyPointer> busy(std::in_place);

    MaxDocCount->setText(QStringLiteral("0"));
    std::shared_ptr<CorpusSession> fresh = NewSession();
    CorpusSession &s = *fresh;
    s.ElapsedTimeUnit = IntervalUnit;
    copyRoles(*session_->Corpus, *s.Corpus);
    std::shared_ptr<CorpusSession> old = ReplaceSession(std::move(fresh));
    DocumentSet &corpus = *s.Corpus;

    // The layout from the file's first line, the read, the split and the links. The old
    // session goes first, on the worker: freeing a million tweets takes as long as reading
    // them.
    const QString progressBefore = LoadProgress->text();
    const bool radian = Radian->isChecked();
    const std::string file = Bytes(path);
    const int32_t minDocLen = boxNumber(MinDocLen), maxCount = boxNumber(MaxDocCount);
    bool read = false;
    int fieldsRead = 0;
    RunOnCorpus(corpus, [&] {
        old.reset();
        s.CorpusFormat = ChooseCorpusLayout(path, radian);
        SetLayoutRoles(s);
        std::string name = file; // the read and the split tell what they do themselves
        read = corpus.LoadDocuments(name, s.CorpusFormat, "\n", minDocLen, maxCount, false) &&
               corpus.DocumentCount() > 0;
        if (!read) return;
        fieldsRead = corpus.FieldCount();
        for (int f = 0; f < fieldsRead; ++f) corpus.FieldExpressed(static_cast<uint8_t>(f), false);
        // Layout 7 gets a new link field; so does a layout whose link column the file lacks,
        // so that the link role names the links.
        corpus.GetHost().Status("Extracting links...");
        corpus.DeriveLinksField(corpus.ContentField(), "Extracted Links", corpus.URLField());
        if (corpus.FieldCount() > fieldsRead) corpus.URLField(static_cast<uint8_t>(corpus.FieldCount() - 1));
    });
    if (!read) {
        LoadProgress->setText(progressBefore);
        prompter_.Message(BoxStyle::OkCritical, QStringLiteral("Load Error"),
                          QStringLiteral("There was an error loading ") + path);
        return false;
    }

    const int32_t layout = s.CorpusFormat;
    const int32_t n = corpus.DocumentCount();
    setWindowTitle(BaseCaption + QStringLiteral(" [") + number(n) + QStringLiteral(" tweets loaded]"));
    {
        const QSignalBlocker quiet(DocViewScroll); // the viewer is refreshed at the end
        DocViewScroll->setRange(1, std::min(n, kScrollLimit));
    }
    DocCountLbl->setText(QStringLiteral("/") + number(n));
    DF[1]->setText(QString::fromStdString(FormatGeneral(static_cast<double>(n) * 0.5)));
    for (int f = 0; f < corpus.FieldCount(); ++f) AddFieldListEntry(static_cast<uint8_t>(f)); // the links' too
    MaxDocCount->setText(number(n));
    DocView_Frame->show();

    if (layout == LayoutTweets16 && !path.endsWith(QLatin1Char('_'))) {
        const QString question =
            QStringLiteral("Quillmap can attempt to resolve Short URLs. This may take several minutes depending on "
                           "the size of the file. \r\nThe resolved URLs will be saved to a new file named ") +
            path +
            QStringLiteral("_ .\r\nUsing this file in future sessions will result in faster load times.");
        if (prompter_.Message(BoxStyle::YesNo, QStringLiteral("Expanding Short URLs"), question) == Answer::Yes)
            ResolveShortURLs();
    }

    // Dates, elapsed time and the time-order sort, hashtags and mentions.
    const bool tweets = layout == LayoutTweets6 || layout == LayoutTweets16;
    std::optional<uint8_t> elapsed, tags, mentions;
    UnreadDates unread;
    RunOnCorpus(corpus, [&] {
        Host &host = corpus.GetHost();
        std::string progress = "Converting Dates to native format...\r\n";
        host.Status(progress);
        if (layout == LayoutTweets6 && corpus.Text(0, 0).ends_with('Z')) {
            corpus.DateTimeField(0);
            corpus.ConvertTwitterDateTimeField("Twitter", 0);
        } else if (layout == LayoutTweets16) {
            corpus.DateTimeField(0);
            corpus.ConvertTwitterDateTimeField("Twitter1.1", 0);
        }
        progress += "Extracting hashtags and mentions to new fields...\r\n";
        if (tweets) {
            host.Status(progress + "Counting the time from the first tweet and sorting the tweets by it...");
            const int before = corpus.FieldCount();
            if (corpus.DeriveElapsedTimeField(0, s.ElapsedTimeUnit, kEarliestDate, true)) {
                if (corpus.FieldCount() > before) {
                    elapsed = static_cast<uint8_t>(corpus.FieldCount() - 1);
                    corpus.SortByInt(*elapsed, false);
                    corpus.ElapsedTimeField(*elapsed);
                }
            } else {
                // A date that cannot be read: the rows keep the file's order, and no
                // elapsed-time role is left from an earlier load, so a model build finds none
                // (0) and is refused instead of reading dates as numbers. The end of the load
                // tells how many dates cannot be read.
                corpus.ElapsedTimeField(0);
                unread = CountUnreadDates(corpus);
            }
        }
        host.Status(progress);
        int before = corpus.FieldCount();
        corpus.DeriveTwitterHashField(corpus.ContentField(), "HashTags");
        if (corpus.FieldCount() > before) {
            tags = static_cast<uint8_t>(corpus.FieldCount() - 1);
            corpus.KeyWordField(*tags);
        }
        before = corpus.FieldCount();
        corpus.DeriveTwitterMentionField(corpus.ContentField(), "Mentions");
        if (corpus.FieldCount() > before) {
            mentions = static_cast<uint8_t>(corpus.FieldCount() - 1);
            corpus.RefListField(*mentions);
        }
    });

    if (elapsed) AddFieldListEntry(*elapsed);
    if (tweets) {
        const uint8_t dates = corpus.DateTimeField();
        setWindowTitle(BaseCaption + QStringLiteral(" [") + number(n) + QStringLiteral(" tweets loaded ") +
                       DisplayText(corpus.Text(0, dates)) + QStringLiteral(" to ") +
                       DisplayText(corpus.Text(n - 1, dates)) + QStringLiteral("]"));
    }
    if (tags) AddFieldListEntry(*tags);
    if (mentions) AddFieldListEntry(*mentions);

    if (QListWidgetItem *content = FieldListEntry(corpus.ContentField()))
        content->setCheckState(Qt::Checked); // the include flag follows in FieldList_ItemCheck

    LoadProgress->setText(LoadProgress->text() + QStringLiteral("All done :)"));
    busy.reset();
    DocViewIndex_Change();

    workflowCommands_.SetEnabled(DoIndex, true);
    workflowCommands_.SetEnabled(EventList, true);
    workflowCommands_.SetEnabled(GetTL, true);

    Req.FileName = path;
    Req.FileTitle = QFileInfo(path).fileName();
    s.FileTitle = Req.FileTitle;
    s.Complete = true;
    setWindowTitle(LoadedCaption());
    DF[0]->setText(number(n / 1000 + 2));
    if (unread.count > 0) ReportUnreadDates(unread);
    return true;
}

// The rows whose date the elapsed-time derivation cannot read (by its own rule: the date
// text without double quotes).
MainWindow::UnreadDates MainWindow::CountUnreadDates(const DocumentSet &corpus) {
    UnreadDates unread;
    const uint8_t field = corpus.DateTimeField();
    if (field >= corpus.FieldCount()) return unread;
    std::string unquoted;
    for (int32_t d = 0; d < corpus.DocumentCount(); ++d) {
        const std::string_view cell = corpus.Cell(d, field);
        bool readable = false;
        if (cell.find('"') == std::string_view::npos) {
            readable = ParseDateTime(cell).has_value();
        } else {
            unquoted = cell;
            std::erase(unquoted, '"');
            readable = ParseDateTime(unquoted).has_value();
        }
        if (readable) continue;
        if (unread.count++ == 0) unread.firstRow = d;
    }
    return unread;
}

// Told at the end of the load, before anything is indexed: without an elapsed time the
// tweets cannot be split into intervals.
void MainWindow::ReportUnreadDates(const UnreadDates &unread) {
    const DocumentSet &corpus = *session_->Corpus;
    const int32_t n = corpus.DocumentCount();
    // A short, single-line sample of a cell: a binary file's cells hold anything.
    auto sample = [](const std::string &cell) {
        // Whole UTF-8 sequences, so that the sample reads as the cell does; a byte a
        // character in a cell that is not UTF-8.
        const size_t bytes = Utf8PrefixBytes(cell, kSampleCharacters).value_or(kSampleCharacters);
        QString text = DisplayText(cell.substr(0, bytes));
        for (QChar &c : text)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
        return text.left(static_cast<qsizetype>(kSampleCharacters));
    };
    const int32_t row = unread.firstRow;
    const QString which = QStringLiteral("tweet ") + number(row + 1) + QStringLiteral(", dated \"") +
                          sample(corpus.Text(row, corpus.DateTimeField())) + QStringLiteral("\", which reads \"") +
                          sample(corpus.Text(row, corpus.ContentField())) + QStringLiteral("\"");
    const QString what =
        unread.count >= n
            ? QStringLiteral("No date of the ") + number(n) + QStringLiteral(" tweets of this file can be read (the first is ") +
                  which + QStringLiteral("): it may not be a tweet export.")
            : number(unread.count) + QStringLiteral(" of the ") + number(n) +
                  (unread.count == 1 ? QStringLiteral(" tweets has") : QStringLiteral(" tweets have")) +
                  QStringLiteral(" a date that cannot be read (the first is ") + which + QStringLiteral(").");
    prompter_.Message(BoxStyle::OkExclamation, AppTitle(),
                      what + QStringLiteral(" No elapsed time was derived, so the tweets keep the file's order and "
                                            "cannot be split into time intervals."));
}

// The unit code of the chosen entry, by exact text; any other text keeps the unit.
void MainWindow::ETI_Combo_Click(int /*index*/) {
    static const struct {
        const char *entry;
        const char *code;
    } units[] = {{"Seconds", "s"}, {"Minutes", "n"}, {"Hours", "h"}, {"Days", "d"}, {"Weeks", "ww"}};
    const QString text = ETI_Combo->currentText();
    for (const auto &u : units)
        if (text == QLatin1String(u.entry)) IntervalUnit = u.code;
}

} // namespace quillmap
