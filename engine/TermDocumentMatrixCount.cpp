// Counting, document-frequency pruning and weighting of a term index.
#include "engine/TermDocumentMatrix.h"

#include "engine/Numbers.h"

#include <algorithm>
#include <cmath>

namespace quillmap {

namespace {

// Empties a vector that is refilled for every document, keeping its room.
void clearScratch(SparseVectorSingle &v) {
    for (int32_t n = v.NZElementCount(); n > 0; --n) v.DeleteElement(v.ElementByListIndex(n));
}

} // namespace

// BuildTDM keeps the literal count (per document a dense count array over all terms,
// each token compared with the terms of its bucket, the array stored as the column) with
// the token cache: each token's term number is looked up once per distinct token, each
// document counts only the terms it touches and lists them in ascending term order.
// Pruning renumbers the listed terms old-to-new instead of going through dense copies;
// the renumbering keeps term order, so columns stay sorted. Every column is written once,
// after the pruning is known, as a copy of exactly its size. O(tokens + stored elements +
// distinct tokens). Documents are counted and written in parallel runs; the frequencies
// are integer sums, so the result equals the serial one. Held by the randomized test
// against the literal transcription.
void TermDocumentMatrix::BuildTDM(int32_t minDF, int32_t maxDF) {
    const int32_t terms = std::max(termCount_, 0);
    const int32_t docs = std::max(docCount_, 0);
    docFreqs_.assign(static_cast<size_t>(terms), 0);
    globalFreqs_.assign(static_cast<size_t>(terms), 0);
    TDM.Reset(terms, docs);
    if (!tokensValid_ || !tokenTermsValid_) mapTokensToTerms();

    // Per run of documents, each document's terms with their counts, one document after
    // another: document i of the run at [ends[i - 1], ends[i]).
    struct Counted {
        int32_t firstDoc = 0;
        std::vector<uint32_t> ends;
        std::vector<int32_t> terms, counts;
    };
    const size_t chunks = tokenChunks_.size();
    std::vector<Counted> counted(chunks);
    std::vector<std::vector<int32_t>> chunkDocFreqs(chunks), chunkGlobalFreqs(chunks);
    runTasks(chunks, [&](size_t c) {
        const TokenChunk &chunk = tokenChunks_[c];
        std::vector<int32_t> &df = chunkDocFreqs[c];
        std::vector<int32_t> &gf = chunkGlobalFreqs[c];
        df.assign(static_cast<size_t>(terms), 0);
        gf.assign(static_cast<size_t>(terms), 0);
        std::vector<int32_t> counts(static_cast<size_t>(terms) + 1, 0);
        std::vector<int32_t> touched;
        Counted &out = counted[c];
        out.firstDoc = chunk.firstDoc;
        out.ends.reserve(chunk.ends.size());
        uint32_t begin = 0;
        for (size_t i = 0; i < chunk.ends.size(); ++i) {
            touched.clear();
            for (uint32_t k = begin; k < chunk.ends[i]; ++k) {
                const int32_t t = tokenTerms_[static_cast<size_t>(chunk.ids[k])];
                if (t > 0 && counts[static_cast<size_t>(t)]++ == 0) touched.push_back(t);
            }
            begin = chunk.ends[i];
            std::sort(touched.begin(), touched.end());
            for (int32_t t : touched) {
                const int32_t n = counts[static_cast<size_t>(t)];
                out.terms.push_back(t);
                out.counts.push_back(n);
                ++df[static_cast<size_t>(t - 1)];
                gf[static_cast<size_t>(t - 1)] += n;
                counts[static_cast<size_t>(t)] = 0;
            }
            out.ends.push_back(static_cast<uint32_t>(out.terms.size()));
        }
    });
    for (size_t c = 0; c < chunks; ++c)
        for (int32_t t = 0; t < terms; ++t) {
            docFreqs_[static_cast<size_t>(t)] += chunkDocFreqs[c][static_cast<size_t>(t)];
            globalFreqs_[static_cast<size_t>(t)] += chunkGlobalFreqs[c][static_cast<size_t>(t)];
        }
    host_->Yield();

    std::vector<int32_t> renumber(static_cast<size_t>(terms) + 1, 0);
    int32_t kept = 0;
    for (int32_t t = 1; t <= terms; ++t) {
        const int32_t df = docFreqs_[static_cast<size_t>(t - 1)];
        if (minDF <= df && df <= maxDF) renumber[static_cast<size_t>(t)] = ++kept;
    }
    host_->Yield();
    clearTokenCache();
    // When nothing qualifies the index stays as counted; otherwise the rows are the kept
    // terms (all of them when every term qualifies).
    const bool prune = kept > 0 && kept < terms;
    const int32_t rows = kept == 0 ? terms : kept;

    runTasks(chunks, [&](size_t c) {
        Counted &in = counted[c];
        SparseVectorSingle column;
        uint32_t begin = 0;
        for (size_t i = 0; i < in.ends.size(); ++i) {
            clearScratch(column);
            for (uint32_t k = begin; k < in.ends[i]; ++k) {
                const int32_t t = in.terms[k];
                const int32_t row = prune ? renumber[static_cast<size_t>(t)] : t;
                if (row > 0) column.SetValue(row, static_cast<float>(in.counts[k]));
            }
            begin = in.ends[i];
            column.SetDimensionCount(rows);
            if (SparseVectorSingle *target = TDM.Vector(in.firstDoc + static_cast<int32_t>(i) + 1)) *target = column;
        }
        in = Counted{}; // gives the run's lists back as soon as its columns stand
    });
    // Documents beyond the texts (none in the callers' order) keep empty columns.
    for (int32_t d = 1; d <= docs; ++d)
        if (SparseVectorSingle *target = TDM.Vector(d); target && target->NZElementCount() == 0)
            target->SetDimensionCount(rows);
    if (kept == 0) return; // nothing qualifies: the index stays as counted

    for (int32_t t = 1; t <= terms; ++t) {
        const int32_t k = renumber[static_cast<size_t>(t)];
        if (k == 0 || k == t) continue;
        terms_[static_cast<size_t>(k - 1)] = std::move(terms_[static_cast<size_t>(t - 1)]);
        docFreqs_[static_cast<size_t>(k - 1)] = docFreqs_[static_cast<size_t>(t - 1)];
        globalFreqs_[static_cast<size_t>(k - 1)] = globalFreqs_[static_cast<size_t>(t - 1)];
    }
    terms_.resize(static_cast<size_t>(kept));
    docFreqs_.resize(static_cast<size_t>(kept));
    globalFreqs_.resize(static_cast<size_t>(kept));
    // The bucket ranges follow the renumbering (a range's start moves to the first
    // survivor at or after it).
    if (letterStart_.size() == 28) {
        std::vector<int32_t> survivorsBefore(static_cast<size_t>(terms) + 2, 0);
        for (int32_t t = 1; t <= terms + 1; ++t)
            survivorsBefore[static_cast<size_t>(t)] =
                survivorsBefore[static_cast<size_t>(t - 1)] + (t > 1 && renumber[static_cast<size_t>(t - 1)] > 0);
        for (int32_t &start : letterStart_)
            start = survivorsBefore[static_cast<size_t>(std::clamp(start, 1, terms + 1))] + 1;
    }
    termCount_ = kept;
    TDM.SetRowCount(kept);
    // Link terms get their scheme back: "http://" in front, unless the link kept its own
    // "https://".
    if (urlMode_)
        for (std::string &term : terms_)
            if (!term.starts_with("https://")) term.insert(0, "http://");
    releaseTexts();
    termIndexValid_ = false;
}

void TermDocumentMatrix::WeightMatrixValues(int32_t scheme) {
    if (scheme == 1) {
        // ln(N / df) once per term; a term without documents weighs 0.
        std::vector<double> factor(docFreqs_.size(), 0.0);
        for (size_t t = 0; t < factor.size(); ++t)
            if (docFreqs_[t] != 0)
                factor[t] = std::log(static_cast<double>(docCount_) / static_cast<double>(docFreqs_[t]));
        const int32_t docs = TDM.ColCount();
        const size_t length = chunkLength();
        runTasks((static_cast<size_t>(docs) + length - 1) / length, [&](size_t task) {
            const int32_t first = static_cast<int32_t>(task * length) + 1;
            const int32_t last = std::min(docs, static_cast<int32_t>((task + 1) * length));
            for (int32_t d = first; d <= last; ++d) {
                SparseVectorSingle *column = TDM.Vector(d);
                for (int32_t i = 1; i <= column->NZElementCount(); ++i) {
                    const int32_t t = column->ElementByListIndex(i);
                    const double f = (t >= 1 && static_cast<size_t>(t) <= factor.size())
                                         ? factor[static_cast<size_t>(t - 1)]
                                         : 0.0;
                    column->SetValueByListIndex(i, static_cast<float>(static_cast<double>(column->ValueByListIndex(i)) * f));
                }
            }
        });
    }
    IsWeighted = true;
}

int16_t TermDocumentMatrix::TermFreq(int32_t mIndex, int32_t nIndex) const {
    return ToInt16(static_cast<double>(TDM.Value(mIndex, nIndex))).value_or(0);
}

double TermDocumentMatrix::columnNormaliser(int32_t nIndex) const {
    const SparseVectorSingle *column = TDM.Vector(nIndex);
    if (!column) return 0.0;
    float largest = 0.0f;
    bool any = false;
    int32_t inRange = 0;
    for (int32_t i = 1; i <= column->NZElementCount(); ++i) {
        const int32_t t = column->ElementByListIndex(i);
        if (t > termCount_) break;
        const float v = column->ValueByListIndex(i);
        if (!any || v > largest) largest = v;
        any = true;
        ++inRange;
    }
    // Terms the column does not store count as 0.
    if (inRange < termCount_ && largest < 0.0f) largest = 0.0f;
    return std::nearbyint(static_cast<double>(largest));
}

double TermDocumentMatrix::schemeWeight(int32_t mIndex, double tf, int32_t scheme) const {
    if (IsWeighted) return tf;
    switch (scheme) {
    case 0:
        return tf;
    case 1: {
        const int32_t df = DocFreq(mIndex);
        if (df == 0) return 0.0;
        return tf * std::log(static_cast<double>(docCount_) / static_cast<double>(df));
    }
    case 2: {
        const int32_t df = DocFreq(mIndex);
        if (df == 0) return 0.0;
        return tf * (static_cast<double>(GlobalFreq(mIndex)) / static_cast<double>(df));
    }
    default:
        return 0.0;
    }
}

double TermDocumentMatrix::TermWeight(int32_t mIndex, int32_t nIndex, int32_t scheme, bool normalise) const {
    double tf = static_cast<double>(TDM.Value(mIndex, nIndex));
    if (normalise) {
        const double m = columnNormaliser(nIndex);
        if (m == 0.0) return 0.0;
        tf = tf / m;
    }
    return schemeWeight(mIndex, tf, scheme);
}

} // namespace quillmap
