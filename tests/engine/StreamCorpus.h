// Small corpora and term indexes for the interval-model tests.
#pragma once

#include "engine/DocumentSet.h"
#include "engine/Host.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quillmap::testing {

// Field numbers of the test corpora: the tweet layout's date, text, link and sentiment
// columns, and an elapsed-time column after the layout's sixteen.
constexpr uint8_t kDateField = 0;
constexpr uint8_t kTextField = 2;
constexpr uint8_t kLinkField = 12;
constexpr uint8_t kPosField = 13;
constexpr uint8_t kNegField = 14;
constexpr uint8_t kTimeField = 16;

struct StreamRow {
    std::string time;
    std::string text;
    std::string link = "";
    std::string pos = "";
    std::string neg = "";
    std::string date = "";
};

// A host that records every message and counts the yields.
class RecordingHost : public Host {
public:
    void Yield() override { ++yields; }
    void Notify(const std::string &text, const std::string &title) override { notes.emplace_back(text, title); }
    int yields = 0;
    std::vector<std::pair<std::string, std::string>> notes;
};

inline std::shared_ptr<DocumentSet> MakeCorpus(const std::vector<StreamRow> &rows, Host *host = nullptr) {
    std::vector<std::vector<std::string>> table;
    for (const StreamRow &r : rows) {
        std::vector<std::string> cells(17);
        cells[kDateField] = r.date;
        cells[kTextField] = r.text;
        cells[kLinkField] = r.link;
        cells[kPosField] = r.pos;
        cells[kNegField] = r.neg;
        cells[kTimeField] = r.time;
        table.push_back(std::move(cells));
    }
    auto corpus = std::make_shared<DocumentSet>();
    corpus->SetDocuments(table, LayoutTweets16, static_cast<int32_t>(table.size()));
    corpus->FieldExpressionPattern("001");
    corpus->ContentField(kTextField);
    corpus->DateTimeField(kDateField);
    corpus->URLField(kLinkField);
    corpus->ElapsedTimeField(kTimeField);
    corpus->SetHost(host);
    return corpus;
}

// The word index of the corpus's text field: terms of three letters or more, every term
// kept; weighted with count x ln(N / df) on request.
inline std::shared_ptr<TermDocumentMatrix> MakeIndex(const DocumentSet &corpus, bool weighted = false) {
    auto index = std::make_shared<TermDocumentMatrix>();
    index->AssignText(corpus, corpus.DocumentCount());
    index->Preprocess();
    index->BuildVocab(0);
    index->BuildTDM(1, corpus.DocumentCount());
    if (weighted) index->WeightMatrixValues(1);
    return index;
}

// A model bound to the corpus and its index, built with the given length.
struct BuiltStream {
    std::shared_ptr<DocumentSet> corpus;
    std::shared_ptr<TermDocumentMatrix> index;
    TextStream stream;
    bool built = false;
};

inline std::unique_ptr<BuiltStream> BuildStream(const std::vector<StreamRow> &rows, int32_t length,
                                                Host *host = nullptr, bool weighted = false) {
    auto s = std::make_unique<BuiltStream>();
    s->corpus = MakeCorpus(rows, host);
    s->index = MakeIndex(*s->corpus, weighted);
    s->stream.SetDocumentSet(s->corpus);
    s->stream.SetTermDocumentMatrix(s->index);
    s->built = s->stream.BuildTermIntervalFrequencyModel(kTimeField, length);
    return s;
}

} // namespace quillmap::testing
