// The main window's term statistics lists: the five corpus lists, filled after every model
// build, and the five interval lists, filled for the selected interval.
#include "app/MainWindow.h"
#include "app/SortedTreeList.h"
#include "engine/Numbers.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"

#include <QGroupBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <array>
#include <vector>

namespace quillmap {

namespace {

// Numbers are zero-padded so that the lists' text sort orders them.
QString padded(double value, const char *pattern) { return QString::fromStdString(FormatPattern(value, pattern)); }

void selectFirstRow(QTreeWidget *list) {
    if (list->topLevelItemCount() > 0) list->setCurrentItem(list->topLevelItem(0));
}

// One row per term of the model's index: DF, GI (words only), first and last interval and
// the duration between them.
void fillCorpusList(QTreeWidget *list, const TextStream *model, bool globalFreq) {
    QList<QTreeWidgetItem *> rows;
    if (model && model->TDM) {
        const TermDocumentMatrix &index = *model->TDM;
        rows.reserve(index.TermCount());
        QStringList cells;
        for (int32_t t = 1; t <= index.TermCount(); ++t) {
            const int32_t first = model->FirstTermInterval(t);
            const int32_t last = model->LastTermInterval(t);
            cells.clear();
            cells << padded(index.DocFreq(t), "00000");
            if (globalFreq) cells << padded(index.GlobalFreq(t), "00000");
            cells << padded(first, "000") << padded(last, "000") << padded(last - first, "000");
            rows << SortedTreeList::NewRow(index.Term(t), cells);
        }
    }
    SortedTreeList::Of(list)->Refill(rows);
}

// The scores of a list with burst columns: z-score, local-global ratio, temporal ratio, and
// the sentiment means of the words.
struct IntervalScores {
    std::vector<float> z, lg, tr;
    std::vector<std::array<float, 2>> sentiment;
    bool withSentiment = false;
    const char *pattern = "000.00";
};

IntervalScores burstScores(const TextStream &model, int32_t interval, const char *pattern) {
    IntervalScores s;
    s.z = model.IntervalBurstScores(interval, 2);
    s.lg = model.IntervalBurstScores(interval, 0);
    s.tr = model.IntervalBurstScores(interval, 1);
    s.pattern = pattern;
    return s;
}

float element(const std::vector<float> &v, int32_t t) {
    return t >= 0 && static_cast<size_t>(t) < v.size() ? v[static_cast<size_t>(t)] : 0.0f;
}

// One row per term that occurs in the interval (a share above 0): the burst scores when
// given, the interval's documents that hold the term, the intervals since it first
// occurred, and the sentiment means when given.
// The rows are those of a scan of every term for a share above 0, in term order: the
// interval's column stores exactly its values above 0, by ascending term, so walking it
// gives them in O(terms in the interval) instead of O(all terms x log). No ties arise.
// TermListsTest.IntervalRowsAreTheTermsWithAShare holds it against the scan.
void fillIntervalList(QTreeWidget *list, const TextStream *model, int32_t interval, const IntervalScores *scores) {
    QList<QTreeWidgetItem *> rows;
    const SparseVectorSingle *column = model && model->TDM && model->TIFM ? model->TIFM->Vector(interval) : nullptr;
    if (column) {
        const TermDocumentMatrix &index = *model->TDM;
        const double documents = model->IntervalDocCount(interval);
        rows.reserve(column->NZElementCount());
        QStringList cells;
        for (int32_t k = 1; k <= column->NZElementCount(); ++k) {
            const int32_t t = column->ElementByListIndex(k);
            const float share = column->ValueByListIndex(k);
            if (t < 1 || t > index.TermCount() || !(share > 0)) continue;
            cells.clear();
            if (scores) {
                cells << padded(element(scores->z, t), scores->pattern)
                      << padded(element(scores->lg, t), scores->pattern)
                      << padded(element(scores->tr, t), scores->pattern);
            }
            cells << padded(static_cast<double>(share) * documents, "000")
                  << padded(interval - model->FirstTermInterval(t), "000");
            if (scores && scores->withSentiment) {
                const std::array<float, 2> means =
                    static_cast<size_t>(t) < scores->sentiment.size() ? scores->sentiment[static_cast<size_t>(t)]
                                                                       : std::array<float, 2>{0.0f, 0.0f};
                cells << padded(means[0], "0.00") << padded(means[1], "0.00");
            }
            rows << SortedTreeList::NewRow(index.Term(t), cells);
        }
    }
    SortedTreeList::Of(list)->Refill(rows);
    selectFirstRow(list);
}

QString counted(const char *caption, int rows) {
    return QString::fromLatin1(caption) + QStringLiteral(" (") + QString::fromStdString(FormatInt(rows)) +
           QStringLiteral(")");
}

} // namespace

// Each list shows the terms of the index its model was built on, so a new indexing run does
// not change the lists until the next build. The loop turns between the lists: together they
// may hold a hundred thousand rows.
void MainWindow::FillCorpusTermLists() {
    const CorpusSession &s = *session_;
    const std::pair<QTreeWidget *, const TextStream *> lists[] = {{AllWords, s.TS.get()},
                                                                  {AllLinks, s.LINKTS.get()},
                                                                  {AllTags, s.TAGTS.get()},
                                                                  {AllMentions, s.MENTS.get()},
                                                                  {AllUsers, s.USETS.get()}};
    for (const auto &[list, model] : lists) {
        fillCorpusList(list, model, list == AllWords);
        corpusHost_.Yield();
    }
    for (QTreeWidget *list : {AllWords, AllTags, AllLinks, AllMentions, AllUsers}) selectFirstRow(list);
}

// Under a long operation (the lists of a large interval) the loop turns between the lists.
void MainWindow::FillIntervalTermLists() {
    const CorpusSession &s = *session_;
    const TextStream *TS = s.TS.get(), *TAGTS = s.TAGTS.get();
    const int32_t I = s.SelectedInterval;
    IntervalTerms_Frame->setTitle(QStringLiteral("Interval #") + QString::fromStdString(FormatInt(I)) +
                                  QStringLiteral(" Term Statistics"));
    auto next = [this] {
        if (OperationRunning()) corpusHost_.Yield();
    };

    if (TS) {
        IntervalScores words = burstScores(*TS, I, "000.00");
        next();
        words.sentiment = TS->TermSentimentScores(I, s.PosSentField, s.NegSentField);
        words.withSentiment = true;
        next();
        fillIntervalList(IntWords, TS, I, &words);
    } else {
        fillIntervalList(IntWords, nullptr, I, nullptr);
    }
    next();
    fillIntervalList(IntLinks, s.LINKTS.get(), I, nullptr);
    next();
    if (TAGTS) {
        const IntervalScores tags = burstScores(*TAGTS, I, "00.00");
        fillIntervalList(IntTags, TAGTS, I, &tags);
    } else {
        fillIntervalList(IntTags, nullptr, I, nullptr);
    }
    next();
    fillIntervalList(IntMentions, s.MENTS.get(), I, nullptr);
    next();
    fillIntervalList(IntUsers, s.USETS.get(), I, nullptr);

    const std::array<std::pair<const char *, QTreeWidget *>, 5> tabs = {
        {{"Words", IntWords}, {"Tags", IntTags}, {"Links", IntLinks}, {"Mentions", IntMentions}, {"Users", IntUsers}}};
    for (int tab = 0; tab < 5; ++tab)
        IntTermLists->setTabText(tab, counted(tabs[static_cast<size_t>(tab)].first,
                                              tabs[static_cast<size_t>(tab)].second->topLevelItemCount()));
}

} // namespace quillmap
