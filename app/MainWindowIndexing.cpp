// The main window's "Create Tweet Indexes": the word index from the ticked fields with its
// timed log, the link, hashtag, mention and user indexes, the word-index table lens, the
// term-list tab captions and the tweet-list columns of the corpus layout.
#include "app/MainWindow.h"
#include "app/PathsFile.h"
#include "engine/Dates.h"
#include "engine/Numbers.h"
#include "engine/RunAside.h"
#include "engine/TermDocumentMatrix.h"
#include "platform/BusyPointer.h"
#include "platform/PictureBox.h"
#include "views/TableLens.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

namespace quillmap {

namespace {

// Every index keeps every term of its texts: no per-letter limit on the vocabulary.
constexpr int32_t kMaxCharSlotSize = TermDocumentMatrix::kNoSlotLimit;

QString number(long long value) { return QString::fromStdString(FormatInt(value)); }

// An option box as a whole number: its leading number, to the nearest whole number with
// halves to even; empty when the text does not start with a number or the value lies
// outside lo..hi.
std::optional<int32_t> wholeNumberIn(const QLineEdit *box, int32_t lo, int32_t hi) {
    const std::string text = Bytes(box->text());
    if (!StartsWithNumber(text)) return std::nullopt;
    const std::optional<int32_t> value = ToInt32(Val(text));
    if (!value || *value < lo || *value > hi) return std::nullopt;
    return value;
}

// Seconds since a sub-step began, in single precision as the log writes them.
QString secondsSince(const QElapsedTimer &clock) {
    return QString::fromStdString(FormatGeneral(static_cast<float>(static_cast<double>(clock.nsecsElapsed()) / 1e9)));
}

// The wall-clock date and time now, in the general date form.
QString now() {
    const QDateTime local = QDateTime::currentDateTime();
    const DateTime civil{std::chrono::seconds(local.toSecsSinceEpoch() + local.offsetFromUtc())};
    return QString::fromStdString(FormatGeneralDate(civil));
}

// The handler's own turns of the message loop, so that the log and the status repaint.
void yieldToLoop() { QCoreApplication::processEvents(); }

// Drops the window's hold on the old indexes on a worker thread while the message loop
// keeps turning: freeing the indexes of a million tweets takes about a tenth of a second.
// An index that an interval model still holds only loses one owner.
void releaseOldIndexes(std::vector<std::shared_ptr<TermDocumentMatrix>> old, Host &host) {
    if (std::none_of(old.begin(), old.end(),
                     [](const auto &index) { return index && index.use_count() == 1 && index->DocCount() > 0; }))
        return; // nothing to free: no index built yet, or the models hold them all
    RunAside(host, [&old] { old.clear(); });
}

} // namespace

bool MainWindow::ReadIndexOptions(IndexOptions &options) {
    auto refuse = [this](const QString &text) {
        prompter_.Message(BoxStyle::OkExclamation, AppTitle(), text);
        return false;
    };
    bool anyTicked = false;
    for (int i = 0; i < FieldList->count() && !anyTicked; ++i)
        anyTicked = FieldList->item(i)->checkState() == Qt::Checked;
    if (!anyTicked)
        return refuse(QStringLiteral("No field is ticked in the Field List. Please tick the fields to build the word "
                                     "index from (usually the Tweet field) before creating the indexes"));

    auto boxMessage = [](const char *box, const QString &range) {
        return QStringLiteral("The %1 box must hold %2. Please correct it before creating the indexes")
            .arg(QLatin1String(box), range);
    };
    const int32_t n = session_->Corpus->DocumentCount();
    const QString documents = QStringLiteral("a whole number of documents, 0 or more");
    constexpr int32_t most = std::numeric_limits<int32_t>::max();

    // A number above the tweet count indexes every tweet.
    const auto maxDocs = wholeNumberIn(MaxDocCount, 1, most);
    if (!maxDocs)
        return refuse(boxMessage("\"Max # Docs\" (Load Options)", QStringLiteral("a whole number of tweets, 1 or more")));
    const auto minChars = wholeNumberIn(MinChars, 1, 255);
    if (!minChars)
        return refuse(boxMessage("\"Min Chars\" (Word Index Options)", QStringLiteral("a whole number from 1 to 255")));
    const auto minDF = wholeNumberIn(DF[0], 0, most);
    if (!minDF) return refuse(boxMessage("\"Min DF\" (Word Index Options)", documents));
    const auto maxDF = wholeNumberIn(DF[1], 0, most);
    if (!maxDF) return refuse(boxMessage("\"Max DF (%)\" (Word Index Options)", documents));
    const auto secMinDF = wholeNumberIn(SecDF, 0, most);
    if (!secMinDF) return refuse(boxMessage("\"Min DF\" (Index Options for Tags, Links, Users, Mentions)", documents));

    options.maxDocs = std::min(*maxDocs, n);
    options.minChars = static_cast<uint8_t>(*minChars);
    options.minDF = *minDF;
    options.maxDF = *maxDF;
    options.secMinDF = *secMinDF;
    return true;
}

// Builds the five indexes anew. The option boxes and the field ticks are checked first, so
// a refused run leaves the previous indexes and their table lens as they were. The run
// holds an Operation: the workflow commands stay disabled while its yields run the message
// loop, and a close waits for it.
void MainWindow::DoIndex_Click() {
    if (OperationRunning()) return;
    // The session's corpus and indexes; a load cannot replace the session while this runs.
    CorpusSession &s = *session_;
    DocumentSet &Corpus = *s.Corpus;
    std::shared_ptr<TermDocumentMatrix> &TDM = s.TDM, &Tags = s.Tags, &Links = s.Links, &Mentions = s.Mentions,
                                        &Users = s.Users;
    if (!s.Complete || Corpus.DocumentCount() <= 0) return; // nothing loaded: the button is disabled then
    IndexOptions options;
    if (!ReadIndexOptions(options)) return;
    Operation operation(*this);
    BusyPointer busy;

    for (int f = 0; f < Corpus.FieldCount(); ++f) {
        const QListWidgetItem *entry = FieldListEntry(f);
        if (entry && entry->checkState() == Qt::Checked) Corpus.FieldExpressed(static_cast<uint8_t>(f), true);
    }

    // The old table lens goes first: it lets go of its container and scroll bars, and of
    // the old word index's matrix, which is freed with the old indexes unless an interval
    // model still holds it.
    // The new, empty indexes take the old ones' places before the loop turns again, so no
    // handler ever meets a missing index.
    TDMView.reset();
    {
        std::vector<std::shared_ptr<TermDocumentMatrix>> old;
        for (auto *index : {&TDM, &Tags, &Links, &Mentions, &Users}) {
            old.push_back(std::move(*index)); // moved, not listed in braces, which would copy
            *index = std::make_shared<TermDocumentMatrix>();
        }
        releaseOldIndexes(std::move(old), corpusHost_);
    }

    // The word index, each step timed and logged.
    QString log;
    auto append = [&](const QString &text) {
        log += text;
        TDMLog->setPlainText(log);
    };
    QElapsedTimer clock;
    IndexingStatus->setText(QStringLiteral("Building word index..."));
    clock.start();
    append(QStringLiteral("Assigning text for processing..."));
    yieldToLoop();
    TDM->AssignText(Corpus, options.maxDocs, false);
    append(QStringLiteral("[Completed in ") + secondsSince(clock) + QStringLiteral(" s]\r\n"));

    clock.start();
    append(QStringLiteral("Pre-processing input text..."));
    yieldToLoop();
    TDM->Preprocess(false, Abbrev->isChecked(), options.minChars, PathBoxBytes(StopPath), Port->isChecked());
    append(QStringLiteral(" [Completed in ") + secondsSince(clock) + QStringLiteral(" s]\r\n"));

    clock.start();
    append(QStringLiteral("Building vocabulary..."));
    yieldToLoop();
    TDM->BuildVocab(0, kMaxCharSlotSize);
    append(number(TDM->TermCount()) + QStringLiteral(" index terms retained [Completed in ") + secondsSince(clock) +
           QStringLiteral(" s]\r\n"));

    clock.start();
    append(QStringLiteral("Counting Term-Doc occurrences..."));
    yieldToLoop();
    TDM->BuildTDM(options.minDF, options.maxDF);
    append(QStringLiteral("Terms retained within DF bounds = ") + number(TDM->TermCount()) +
           QStringLiteral(" [Completed in ") + secondsSince(clock) + QStringLiteral(" s]\r\nAll done! [") + now() +
           QStringLiteral("]\r\n"));
    TDM->WeightMatrixValues(1);
    if (options.maxDocs < Corpus.DocumentCount()) {
        // The models take the tweets past the word index's last document as tweets without words.
        int32_t withWords = 0;
        for (int32_t d = 1; d <= TDM->DocCount(); ++d)
            if (const SparseVectorSingle *column = TDM->TDM.Vector(d); column && column->NZElementCount() > 0)
                ++withWords;
        append(QStringLiteral("Words were indexed in the first ") + number(options.maxDocs) + QStringLiteral(" of the ") +
               number(Corpus.DocumentCount()) + QStringLiteral(" tweets (\"Max # Docs\"): ") + number(withWords) +
               QStringLiteral(" tweets carry words, the other ") + number(Corpus.DocumentCount() - withWords) +
               QStringLiteral(" count as tweets without words\r\n"));
    }

    // The word-index table lens: terms by documents, vertical bars.
    TDMView = std::make_unique<TableLens>(prompter_);
    TDMView->InitializeTLCtl(this, TDMViewContainer, TDMViewHScroller, TDMViewVScroller);
    TDMView->SetNumDataTable(std::shared_ptr<const SparseMatrixSingle>(TDM, &TDM->TDM));
    TDMView->SetCellStyle(4);
    for (int32_t i = 1; i <= TDM->TermCount(); ++i) TDMView->SetRowName(i, TDM->Term(i));
    // The lens names a million document columns; the loop turns before the next index.
    corpusHost_.Yield();

    TermLists->setTabText(0, QStringLiteral("Words (") + number(TDM->TermCount()) + QStringLiteral(")"));
    s.WordMapPending = true;

    for (int f = 0; f < Corpus.FieldCount(); ++f) Corpus.FieldExpressed(static_cast<uint8_t>(f), false);

    // The four other indexes, each from its one role field, with fixed options; only the
    // minimum document frequency prunes.
    const struct {
        TermDocumentMatrix *index;
        const char *status;
        uint8_t field;
        bool urlIndex;
        bool tokeniseOnly;
        bool stopList;
        int tab;
        const char *caption;
    } secondary[] = {
        {Links.get(), "Building link index...", Corpus.URLField(), true, true, false, 2, "Links ("},
        {Tags.get(), "Building hashtag index...", Corpus.KeyWordField(), false, false, true, 1, "Tags ("},
        {Mentions.get(), "Building mention index...", Corpus.RefListField(), false, true, false, 3, "Mentions ("},
        {Users.get(), "Building user index...", Corpus.AuthorField(), false, true, false, 4, "Users ("},
    };
    // The hashtag field lists whole tags: each is one term ("oscars2015" is not "oscars").
    Tags->KeepWholeTokens(true);
    const int32_t n = Corpus.DocumentCount();
    for (const auto &step : secondary) {
        IndexingStatus->setText(QLatin1String(step.status));
        Corpus.FieldExpressed(step.field, true);
        step.index->AssignText(Corpus, n, step.urlIndex);
        step.index->Preprocess(step.tokeniseOnly, false, 3, step.stopList ? PathBoxBytes(StopPath) : std::string(),
                               false);
        step.index->BuildVocab(0, kMaxCharSlotSize);
        step.index->BuildTDM(options.secMinDF, n);
        Corpus.FieldExpressed(step.field, false);
        TermLists->setTabText(step.tab,
                              QLatin1String(step.caption) + number(step.index->TermCount()) + QStringLiteral(")"));
    }

    IndexingStatus->setText(QStringLiteral("All done :-)"));
    SetUpTweetViewColumns();
}

// Nine columns for every layout, then the richer layouts' own: layout 8 its follower,
// retweet and time-zone columns, layout 9 its two extra columns, both the hidden position
// column "CorpIdx". The rows stay as they are.
void MainWindow::SetUpTweetViewColumns() {
    const CorpusSession &s = *session_;
    const DocumentSet &Corpus = *s.Corpus;
    const uint8_t PosSentField = s.PosSentField, NegSentField = s.NegSentField;
    const int32_t CorpusFormat = s.CorpusFormat;
    struct Column {
        QString text;
        int twips;
        bool right;
    };
    auto name = [&Corpus](uint8_t field) { return DisplayText(Corpus.FieldName(field)); };
    std::vector<Column> columns = {
        {name(Corpus.DateTimeField()), 512, false}, {name(Corpus.DateTimeField()), 512, false},
        {name(Corpus.AuthorField()), 512, false},   {name(Corpus.ContentField()), 2000, false},
        {name(Corpus.URLField()), 512, false},      {name(PosSentField), 512, true},
        {name(NegSentField), 512, true},            {name(Corpus.KeyWordField()), 512, false},
        {name(Corpus.RefListField()), 512, false},
    };
    const QString position = QStringLiteral("CorpIdx");
    if (CorpusFormat == LayoutTweets16) {
        columns.push_back({name(5), 512, true});
        columns.push_back({name(6), 512, true});
        columns.push_back({name(Corpus.CitedField()), 512, false});
        columns.push_back({name(8), 512, false});
        columns.push_back({position, 1, false});
    } else if (CorpusFormat == LayoutRadian6Articles) {
        columns.push_back({name(15), 512, true});
        columns.push_back({name(14), 512, true});
        columns.push_back({position, 1, false});
    }

    QStringList headers;
    for (const Column &c : columns) headers << c.text;
    TweetView->setColumnCount(static_cast<int>(columns.size()));
    TweetView->setHeaderLabels(headers);
    QHeaderView *header = TweetView->header();
    header->setStretchLastSection(false); // the position column stays one twip wide
    header->setMinimumSectionSize(0);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const Column &c = columns[static_cast<size_t>(i)];
        TweetView->headerItem()->setTextAlignment(i, (c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        TweetView->setColumnWidth(i, TwipsToPixels(c.twips));
    }
    // Sorted by the list's sort key and order, which the list's own column handlers set on
    // a header click (every click toggles the order); the indicator stays hidden.
    TweetView->setSortingEnabled(true);
    header->setSortIndicatorShown(false);
}

} // namespace quillmap
