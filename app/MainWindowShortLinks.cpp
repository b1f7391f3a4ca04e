// The main window's short-link resolution during a load: a link index over the link field,
// each short link expanded through the URL-expansion service, the link texts rewritten, and
// the corpus re-saved under its path plus "_".
#include "app/MainWindow.h"
#include "engine/Numbers.h"
#include "engine/RunAside.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/expand/ExpansionQueue.h"
#include "engine/expand/MiscFunctionsURL.h"
#include "platform/BusyPointer.h"
#include "platform/DesktopPaths.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <chrono>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillmap {

namespace {

// The setting that names the service's host; the environment variable wins over the file.
constexpr char kHostVariable[] = "QUILLMAP_EXPANSION_HOST";

// A request waits this long for the service's reply.
constexpr std::chrono::milliseconds kRequestTimeout{5000};

// A link whose domain (without its first label) is shorter than this is taken for a short link.
constexpr size_t kShortDomainLength = 8;

// The link index keeps every link: no per-letter limit on its vocabulary.
constexpr int32_t kMaxCharSlotSize = TermDocumentMatrix::kNoSlotLimit;

const QString kTitle = QStringLiteral("Expanding Short URLs");

QString number(long long value) { return QString::fromStdString(FormatInt(value)); }

// The file whose first line names the service's host.
QString hostFile() { return UserConfigFolder() + QStringLiteral("/quillmap/expansion-host"); }

struct HostSetting {
    QString host;   // empty: none is set
    QString source; // where it was read, for messages
};

// QUILLMAP_EXPANSION_HOST when it is set and not blank, otherwise the first line of the host
// file (without its line end and surrounding blanks).
HostSetting readHostSetting() {
    const QString fromEnvironment = qEnvironmentVariable(kHostVariable).trimmed();
    if (!fromEnvironment.isEmpty())
        return {fromEnvironment, QStringLiteral("the environment variable ") + QLatin1String(kHostVariable)};
    QFile file(hostFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray head = file.read(4096);
    const qsizetype end = head.indexOf('\n');
    if (end >= 0) head.truncate(end);
    const qsizetype cr = head.indexOf('\r');
    if (cr >= 0) head.truncate(cr);
    return {DisplayText(head.toStdString()).trimmed(), hostFile()};
}

// An answer of the service is put into the corpus only when it is a web link: "http://" or
// "https://" (any case) and no blank or control character, which would split the link field
// into other links or the re-saved file into other cells and lines.
bool usableLongLink(std::string_view link) {
    auto startsWithFolded = [link](std::string_view scheme) {
        if (link.size() <= scheme.size()) return false;
        for (size_t k = 0; k < scheme.size(); ++k) {
            char c = link[k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != scheme[k]) return false;
        }
        return true;
    };
    if (!startsWithFolded("http://") && !startsWithFolded("https://")) return false;
    for (const char c : link) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F) return false;
    }
    return true;
}

// Replaces every whole occurrence of `link` in `text` by `longLink`, left to right: one that
// starts the text or follows a blank and ends the text or precedes one, the links as the link
// index splits them. A longer link that begins with `link` is another link and stays.
void replaceWholeLink(std::string &text, std::string_view link, std::string_view longLink) {
    if (link.empty()) return;
    std::string out;
    size_t from = 0, at = 0;
    bool replaced = false;
    while ((at = text.find(link, at)) != std::string::npos) {
        const size_t end = at + link.size();
        if ((at == 0 || text[at - 1] == ' ') && (end == text.size() || text[end] == ' ')) {
            out.append(text, from, at - from);
            out.append(longLink);
            from = at = end;
            replaced = true;
        } else {
            ++at;
        }
    }
    if (!replaced) return;
    out.append(text, from, std::string::npos);
    text = std::move(out);
}

// Replaces every link of a tweet text that was resolved by its long link. A link runs from
// "http://" or "https://" to the next blank, as the load takes links out of the texts.
bool replaceResolvedLinks(std::string &text, const std::unordered_map<std::string_view, std::string_view> &resolved) {
    std::string out;
    size_t from = 0;
    bool replaced = false;
    for (size_t at = text.find("http"); at != std::string::npos;) {
        const std::string_view rest = std::string_view(text).substr(at);
        if (!rest.starts_with("http://") && !rest.starts_with("https://")) {
            at = text.find("http", at + 1);
            continue;
        }
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        if (const auto found = resolved.find(std::string_view(text).substr(at, end - at)); found != resolved.end()) {
            out.append(text, from, at - from);
            out.append(found->second);
            from = end;
            replaced = true;
        }
        at = text.find("http", end);
    }
    if (!replaced) return false;
    out.append(text, from, std::string::npos);
    text = std::move(out);
    return true;
}

// The "_" copy keeps every link of the file: the load has cut the links out of the corpus's
// tweet texts, so the texts are read again from the file (path, layout 8, as the load read
// it) and each link in them that was resolved is replaced by its long link; every other
// field is the corpus's (the link field with its resolved links). False when the copy
// cannot be written, and also, with a reason to add to the message, when the file no
// longer reads as it was loaded. Runs on a worker thread.
bool writeResolvedCopy(DocumentSet &corpus, std::string path, int32_t minDocLen, const QString &target,
                       const std::unordered_map<std::string_view, std::string_view> &resolved, QString &reason) {
    DocumentSet file; // reports to no one: the window's progress text stays the copy's
    const uint8_t content = corpus.ContentField(), urlField = corpus.URLField();
    const int32_t n = corpus.DocumentCount();
    bool same = file.LoadDocuments(path, LayoutTweets16, "\n", minDocLen, 0, false) && file.DocumentCount() == n &&
                file.FieldCount() <= corpus.FieldCount() && content < file.FieldCount();
    // Row d of the file must be row d of the corpus: every field but the two the load changed.
    for (int32_t d = 0; same && d < n; ++d)
        for (uint8_t f = 0; same && f < file.FieldCount(); ++f)
            if (f != content && f != urlField) same = file.Cell(d, f) == corpus.Cell(d, f);
    if (!same) {
        reason = QStringLiteral(": the file no longer reads as it was loaded");
        return false;
    }
    for (int32_t d = 0; d < n; ++d) {
        std::string text(file.Cell(d, content));
        if (replaceResolvedLinks(text, resolved)) file.Text(d, content, std::move(text));
    }
    // The file's texts stand in the corpus while it is written; the corpus's are put back.
    corpus.SwapCells(content, file);
    const bool written = corpus.ExportTSV(Bytes(target), false);
    corpus.SwapCells(content, file);
    return written;
}

} // namespace

// Runs inside the load (which holds its own Operation and busy pointer), after the links were
// moved into the link field and before the dates are converted. Without a configured service
// the user is told so and the links stay as they are; no copy is written.
void MainWindow::ResolveShortURLs() {
    const HostSetting setting = readHostSetting();
    if (setting.host.isEmpty()) {
        prompter_.Message(BoxStyle::OkInfo, kTitle,
                          QStringLiteral("No URL-expansion service is configured, so the links are loaded as they "
                                         "are.\r\nTo resolve short links, put the service's host (a name or "
                                         "address, optionally followed by \":\" and a port) in the environment "
                                         "variable ") +
                              QLatin1String(kHostVariable) + QStringLiteral(" or on the first line of ") + hostFile() +
                              QStringLiteral("."));
        return;
    }
    const std::string host = Bytes(setting.host);
    if (!MiscFunctions::IsServiceHost(host)) {
        prompter_.Message(BoxStyle::Ok, kTitle,
                          QStringLiteral("The URL-expansion service host \"") + setting.host +
                              QStringLiteral("\" set in ") + setting.source +
                              QStringLiteral(" is not a host name or address (optionally followed by \":\" and a "
                                             "port), so the links are loaded as they are."));
        return;
    }

    Operation operation(*this);
    BusyPointer busy;
    DocumentSet &Corpus = *session_->Corpus; // the corpus being loaded
    const QString target = CorpusFilePath->text() + QStringLiteral("_"); // disabled while the load runs
    LoadProgress->clear();

    // The link index: one term per distinct link of the link field, with its scheme in front.
    const int32_t n = Corpus.DocumentCount();
    const uint8_t urlField = Corpus.URLField();
    const int32_t maxDF = RoundToInt32Clamped(static_cast<double>(n) * 0.5);
    auto index = std::make_shared<TermDocumentMatrix>();
    Corpus.FieldExpressed(urlField, true);
    index->AssignText(Corpus, n, true);
    Corpus.FieldExpressed(urlField, false);
    index->Preprocess(true, false, 3, std::string(), false);
    index->BuildVocab(0, kMaxCharSlotSize);
    index->BuildTDM(1, maxDF);

    // The links to resolve: the terms within the document-frequency bounds. When no term is
    // (a corpus without links, whose vocabulary is the placeholder term, or one whose every
    // link lies in more than half the documents), the index keeps its terms unpruned and
    // without the scheme; none of them is a link to ask for.
    const int32_t termCount = index->TermCount();
    std::vector<int32_t> terms;
    for (int32_t t = 1; t <= termCount; ++t) {
        const int32_t df = index->DocFreq(t);
        if (df >= 1 && df <= maxDF) terms.push_back(t);
    }

    // The documents of each term, from the index's columns: one pass over the stored counts
    // instead of a look-up of every term in every document.
    std::vector<std::vector<int32_t>> docsOf(static_cast<size_t>(termCount) + 1);
    for (int32_t d = 1; d <= index->DocCount(); ++d) {
        const SparseVectorSingle *column = index->TDM.Vector(d);
        if (!column) continue;
        for (int32_t p = 1; p <= column->NZElementCount(); ++p) {
            const int32_t t = column->ElementByListIndex(p);
            if (t >= 1 && t <= termCount && column->ValueByListIndex(p) != 0.0f)
                docsOf[static_cast<size_t>(t)].push_back(d - 1);
        }
        if (d % 4096 == 0) corpusHost_.Yield();
    }

    // Short links go to the service once each, a few at a time, ahead of the loop below,
    // which takes their answers in term order: the texts and the counts come out as if each
    // link were asked for in turn.
    std::vector<bool> isShort(terms.size());
    std::vector<std::string> shortLinks;
    for (size_t k = 0; k < terms.size(); ++k) {
        const std::string &link = index->Term(terms[k]);
        isShort[k] = MiscFunctions::DomainFromURL(link, true).size() < kShortDomainLength;
        if (isShort[k]) shortLinks.push_back(link);
    }
    ExpansionQueue queue(std::move(shortLinks), ExpansionService{host, kRequestTimeout});

    int32_t attempts = 0, successes = 0;
    size_t nextShort = 0;
    // Each resolved short link (a term of the index) and its long link (kept in answers).
    std::deque<std::string> answers;
    std::unordered_map<std::string_view, std::string_view> resolved;
    const QString total = number(static_cast<long long>(terms.size()));
    for (size_t k = 0; k < terms.size(); ++k) {
        const int32_t t = terms[k];
        if (isShort[k]) {
            ++attempts;
            const std::string &link = index->Term(t);
            const std::string &answer = answers.emplace_back(queue.Take(nextShort++, corpusHost_));
            if (answer != link && usableLongLink(answer)) {
                ++successes;
                resolved.emplace(link, answer);
                for (const int32_t d : docsOf[static_cast<size_t>(t)]) {
                    std::string text = Corpus.Text(d, urlField);
                    replaceWholeLink(text, link, answer);
                    Corpus.Text(d, urlField, std::move(text));
                }
            }
        }
        LoadProgress->setText(QStringLiteral("Attempting to resolve Short URLs:\r\nProcessed ") +
                              number(static_cast<long long>(k + 1)) + QStringLiteral(" out of ") + total +
                              QStringLiteral(" URLs\r\nAttempted resolutions: ") + number(attempts) +
                              QStringLiteral("\r\nSuccessful resolutions: ") + number(successes));
        corpusHost_.Yield();
    }

    // The saving line goes on a line of its own below the counts.
    const QString counts = terms.empty() ? QString() : LoadProgress->text() + QStringLiteral("\r\n");
    LoadProgress->setText(counts + QStringLiteral("Saving updated corpus to ") + target + QStringLiteral("\r\n"));
    corpusHost_.Yield();
    // The copy reads the whole file again and writes it: off the window's thread.
    const std::string path = Bytes(CorpusFilePath->text());
    const int32_t minDocLen = RoundToInt32Clamped(Val(Bytes(MinDocLen->text())));
    bool written = false;
    QString reason;
    RunOnCorpus(Corpus, [&] { written = writeResolvedCopy(Corpus, path, minDocLen, target, resolved, reason); });
    if (!written)
        prompter_.Message(BoxStyle::OkCritical, kTitle,
                          QStringLiteral("The corpus with its resolved links could not be saved to ") + target +
                              reason + QStringLiteral(". The load goes on with the resolved links."));

    // The link index was only for the resolution; indexing builds the real one.
    std::vector<std::shared_ptr<TermDocumentMatrix>> old;
    old.push_back(std::move(index));
    old.push_back(std::move(session_->Links));
    session_->Links = std::make_shared<TermDocumentMatrix>();
    RunAside(corpusHost_, [&old] { old.clear(); });
}

} // namespace quillmap
