// What belongs to one loaded corpus: the corpus, the indexes and models built on it, and the
// window state that numbers its rows, terms and intervals.
#pragma once

#include "app/TimelineEvent.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillmap {

class DocumentSet;
class TermDocumentMatrix;
class TextStream;

// Every load starts a new session, and the window lets go of the old one as a whole: nothing
// of an earlier corpus (index, model, selected interval, event, unit) can be read with the
// new corpus's row numbers, since only the current session is ever read. The window binds its
// views to the current session and clears or rebinds them at the moment it is replaced.
//
// Within a session the corpus stays the same object; "Create Tweet Indexes" replaces the five
// indexes and "(Re)Build Views" the five models. A model holds the index it was built from, so
// whatever pairs an index with a model (term lists, maps, the tweet lists of a term) reads the
// model's own index (TS->TDM, TAGTS->TDM, ...), never the session's newest one.
struct CorpusSession {
    // An empty corpus and five empty indexes; no models.
    CorpusSession();
    ~CorpusSession();
    CorpusSession(const CorpusSession &) = delete;
    CorpusSession &operator=(const CorpusSession &) = delete;

    // The corpus (never null). Written only while its load runs; after a load its
    // ElapsedTimeField is 0 when no elapsed time could be formed (column 0 is never the
    // elapsed-time field of a tweet layout): the rows are then in file order.
    std::shared_ptr<DocumentSet> Corpus;
    // The five term indexes (never null): words, hashtags, links, mentions, users.
    std::shared_ptr<TermDocumentMatrix> TDM, Tags, Links, Mentions, Users;
    // The five interval models; null before the first "(Re)Build Views".
    std::shared_ptr<TextStream> TS, TAGTS, LINKTS, MENTS, USETS;

    // The corpus layout (7, 8 or 9; 0 before a load) and its sentiment fields.
    int32_t CorpusFormat = 0;
    uint8_t PosSentField = 0;
    uint8_t NegSentField = 0;
    // The unit code ("s", "n", "h", "d", "ww") its elapsed-time field counts in: the
    // interval unit chosen when it was loaded. Every interval date of its models is written
    // in this unit, whatever unit is chosen later (that one is for the next load).
    std::string ElapsedTimeUnit;

    // The interval under the pointer on the time line and the selected interval; 0: none.
    int32_t HoverInterval = 0;
    int32_t SelectedInterval = 0;
    // The loaded event file; event k of the file is element k - 1.
    std::vector<TimelineEvent> TimelineEvents;
    // The maps to build at the next opening of the "Cluster Explorer" tab.
    bool IntervalMapPending = false;
    bool WordMapPending = false;

    // The loaded file's name without its folder, and whether the load completed (a failed or
    // running load leaves an empty or partly read corpus that nothing may be built on).
    QString FileTitle;
    bool Complete = false;
};

} // namespace quillmap
