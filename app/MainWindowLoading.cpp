// The main window's corpus loading: choosing the file, the layout and its field roles,
// the load with its derived tweet fields, and the interval-unit choice.
#include "app/MainWindow.h"
#include "app/ReleaseWhileYielding.h"
#include "engine/Numbers.h"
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

// The earliest date an elapsed-time count may start from; a corpus with an earlier date
// keeps its file order.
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

int32_t MainWindow::ChooseCorpusLayout(const QString &path) const {
    if (Radian->isChecked()) return LayoutRadian6Articles;
    QFile file(path);
    QByteArray head;
    if (file.open(QIODevice::ReadOnly)) head = file.read(1024);
    const qsizetype lineEnd = head.indexOf('\n');
    if (lineEnd >= 0) head.truncate(lineEnd);
    const qsizetype columns = head.count('\t') + 1;
    return columns <= 7 ? LayoutTweets6 : LayoutTweets16;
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

// Loads the file named in CorpusFilePath into Corpus, derives the tweet fields, sorts the
// rows by time and shows the first document. The whole load holds an Operation: the
// workflow commands stay disabled while its yields and message boxes run the message
// loop, and a close waits for it. A failed load, or a corpus without documents, leaves
// the caption as it was and indexing disabled.
bool MainWindow::LoadCorpus_Click() {
    if (OperationRunning()) return false;
    const QString path = CorpusFilePath->text();
    if (!IsExistingFile(path)) return false;
    Operation operation(*this);

    MaxDocCount->setText(QStringLiteral("0"));
    std::shared_ptr<CorpusSession> fresh = NewSession();
    CorpusSession &s = *fresh;
    s.CorpusFormat = ChooseCorpusLayout(path);
    s.ElapsedTimeUnit = IntervalUnit;
    copyRoles(*session_->Corpus, *s.Corpus);
    SetLayoutRoles(s);
    DocumentSet &Corpus = *s.Corpus;
    const int32_t CorpusFormat = s.CorpusFormat;

    std::optional<BusyPointer> busy(std::in_place);
    {
        std::vector<std::shared_ptr<CorpusSession>> old;
        old.push_back(ReplaceSession(std::move(fresh)));
        ReleaseWhileYielding(std::move(old), corpusHost_);
    }
    std::string file = Bytes(path);
    if (!Corpus.LoadDocuments(file, CorpusFormat, "\n", boxNumber(MinDocLen), boxNumber(MaxDocCount), false) ||
        Corpus.DocumentCount() <= 0) {
        prompter_.Message(BoxStyle::OkCritical, QStringLiteral("Load Error"),
                          QStringLiteral("There was an error loading ") + path);
        return false;
    }

    const int32_t n = Corpus.DocumentCount();
    setWindowTitle(BaseCaption + QStringLiteral(" [") + number(n) + QStringLiteral(" tweets loaded]"));
    {
        const QSignalBlocker quiet(DocViewScroll); // the viewer is refreshed at the end
        DocViewScroll->setRange(1, std::min(n, kScrollLimit));
    }
    DocCountLbl->setText(QStringLiteral("/") + number(n));
    DF[1]->setText(QString::fromStdString(FormatGeneral(static_cast<double>(n) * 0.5)));

    {
        const QSignalBlocker quiet(FieldList);
        FieldList->clear();
    }
    for (int f = 0; f < Corpus.FieldCount(); ++f) {
        AddFieldListEntry(static_cast<uint8_t>(f));
        Corpus.FieldExpressed(static_cast<uint8_t>(f), false);
    }
    MaxDocCount->setText(number(n));
    DocView_Frame->show();

    // The new last field of a derivation, if it appended one.
    auto appended = [&Corpus](int fieldsBefore) -> std::optional<uint8_t> {
        if (Corpus.FieldCount() <= fieldsBefore) return std::nullopt;
        return static_cast<uint8_t>(Corpus.FieldCount() - 1);
    };

    // Links. Layout 7 gets a new link field; so does a layout whose link column the file
    // lacks, so that the link role names the links.
    int before = Corpus.FieldCount();
    Corpus.DeriveLinksField(Corpus.ContentField(), "Extracted Links", Corpus.URLField());
    if (auto links = appended(before)) {
        Corpus.URLField(*links);
        AddFieldListEntry(*links);
    }

    if (CorpusFormat == LayoutTweets16 && !path.endsWith(QLatin1Char('_'))) {
        const QString question =
            QStringLiteral("Quillmap can attempt to resolve Short URLs. This may take several minutes depending on "
                           "the size of the file. \r\nThe resolved URLs will be saved to a new file named ") +
            path +
            QStringLiteral("_ .\r\nUsing this file in future sessions will result in faster load times.");
        if (prompter_.Message(BoxStyle::YesNo, QStringLiteral("Expanding Short URLs"), question) == Answer::Yes)
            ResolveShortURLs();
    }

    LoadProgress->setText(QStringLiteral("Converting Dates to native format...\r\n"));
    if (CorpusFormat == LayoutTweets6 && Corpus.Text(0, 0).ends_with('Z')) {
        Corpus.DateTimeField(0);
        Corpus.ConvertTwitterDateTimeField("Twitter", 0);
    } else if (CorpusFormat == LayoutTweets16) {
        Corpus.DateTimeField(0);
        Corpus.ConvertTwitterDateTimeField("Twitter1.1", 0);
    }
    LoadProgress->setText(LoadProgress->text() +
                          QStringLiteral("Extracting hashtags and mentions to new fields...\r\n"));

    if (CorpusFormat == LayoutTweets6 || CorpusFormat == LayoutTweets16) {
        before = Corpus.FieldCount();
        if (Corpus.DeriveElapsedTimeField(0, s.ElapsedTimeUnit, kEarliestDate, true)) {
            if (auto elapsed = appended(before)) {
                Corpus.SortByInt(*elapsed, false);
                Corpus.ElapsedTimeField(*elapsed);
                AddFieldListEntry(*elapsed);
            }
        } else {
            // A date before the start or one that cannot be read: the rows keep the file's
            // order, and no elapsed-time role is left from an earlier load, so a model
            // build finds none (0) and is refused instead of reading dates as numbers.
            Corpus.ElapsedTimeField(0);
        }
        const uint8_t dates = Corpus.DateTimeField();
        setWindowTitle(BaseCaption + QStringLiteral(" [") + number(n) + QStringLiteral(" tweets loaded ") +
                       DisplayText(Corpus.Text(0, dates)) + QStringLiteral(" to ") +
                       DisplayText(Corpus.Text(n - 1, dates)) + QStringLiteral("]"));
    }

    before = Corpus.FieldCount();
    Corpus.DeriveTwitterHashField(Corpus.ContentField(), "HashTags");
    if (auto tags = appended(before)) {
        Corpus.KeyWordField(*tags);
        AddFieldListEntry(*tags);
    }
    before = Corpus.FieldCount();
    Corpus.DeriveTwitterMentionField(Corpus.ContentField(), "Mentions");
    if (auto mentions = appended(before)) {
        Corpus.RefListField(*mentions);
        AddFieldListEntry(*mentions);
    }

    if (QListWidgetItem *content = FieldListEntry(Corpus.ContentField()))
        content->setCheckState(Qt::Checked); // the include flag follows in FieldList_ItemCheck

    LoadProgress->setText(LoadProgress->text() + QStringLiteral("All done :)"));
    busy.reset();
    DocViewIndex_Change();

    workflowCommands_.SetEnabled(DoIndex, true);
    EventList->clear();
    workflowCommands_.SetEnabled(EventList, true);
    workflowCommands_.SetEnabled(GetTL, true);

    Req.FileName = path;
    Req.FileTitle = QFileInfo(path).fileName();
    s.FileTitle = Req.FileTitle;
    s.Complete = true;
    setWindowTitle(LoadedCaption());
    DF[0]->setText(number(n / 1000 + 2));
    return true;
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
