// One term index over the documents of a corpus: texts, vocabulary, counts, weights and the ".tdm" file.
#pragma once

#include "engine/DocumentSet.h"
#include "engine/Host.h"
#include "engine/SparseMatrixSingle.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillmap {

// Terms are numbered 1..TermCount, documents 1..DocCount (document d is corpus row d - 1).
//
// Term numbers follow the vocabulary order: the terms whose first byte is not a..z
// (bucket 0) first, then the terms beginning with a, b, ... z (buckets 1..26), each
// bucket in order of first appearance over the documents. Pruning keeps that order.
//
// The callers keep the order AssignText, Preprocess, BuildVocab, BuildTDM and, for the
// word index, WeightMatrixValues; after that only the accessors and TDM are used.
// Long members yield to the host (the corpus's host unless SetHost names another).
class TermDocumentMatrix {
public:
    // Error number of a failed index-file read or write.
    static constexpr int32_t kFileError = 5000;

    // Rows = terms, columns = documents: counts, or weights after WeightMatrixValues.
    SparseMatrixSingle TDM;
    bool IsWeighted = false;

    void Version(uint8_t num) { version_ = num; }
    uint8_t Version() const { return version_; }
    // BasePath & "_" & the version & ".tdm".
    std::string FilePath() const;

    bool TextAssigned() const { return docCount_ >= 1; }
    // Text of document index; "" outside 1..DocCount and once a pruning BuildTDM has
    // erased the texts.
    const std::string &Text(int32_t index) const;
    int32_t DocCount() const { return docCount_; }
    int32_t TermCount() const { return termCount_; }
    // "" outside 1..TermCount.
    const std::string &Term(int32_t mIndex) const;
    // The first term equal to termStr or, on a stemmed index, to its stem; -1 when none.
    int32_t TermIndex(std::string termStr) const;
    // The nearest 16-bit whole number (halves to even) to TDM(mIndex, nIndex); 0 when the
    // cell cannot be read or its value does not fit.
    int16_t TermFreq(int32_t mIndex, int32_t nIndex) const;
    // 0 outside 1..TermCount.
    int32_t DocFreq(int32_t mIndex) const;
    int32_t GlobalFreq(int32_t mIndex) const;

    // Weighting schemes: 0 tf, 1 tf x ln(N / df), 2 tf x gf / df; any other code gives 0.
    // A term with document frequency 0 weighs 0 under schemes 1 and 2.
    double TermWeight(int32_t mIndex, int32_t nIndex, int32_t scheme, bool normalise) const;
    // Scheme 1 turns the stored counts into tf x ln(N / df) in place; other schemes leave
    // the values. Sets IsWeighted either way.
    void WeightMatrixValues(int32_t scheme);

    // Takes the joined expressed fields of the first numDocs rows (once per object).
    // urlIndex marks the index as a link index: every "http://" is removed (a pruning
    // BuildTDM puts it back in front of the terms) and every "https://" that does not
    // start a link; a link term keeps its "https://" and is bucketed by what follows it.
    void AssignText(const DocumentSet &iDocuments, int32_t numDocs, bool urlIndex = false);

    // Reads the index file of the current version into an index without terms. False,
    // with the index unchanged and LastError set, when the file is missing, the index
    // already has terms, or the file is empty, short or malformed.
    bool LoadTDM(bool dfField = false);
    // Writes the index file (header only with dense). With newVersion, the first version
    // 0..255 whose file does not exist yet. False, with LastError set, when every version
    // is taken or the file cannot be written (an existing file is then left as it was).
    bool SaveTDM(int32_t scheme, bool normalise, bool dense, bool newVersion);

    // Turns every text into its terms separated by single blanks. Always returns false.
    bool Preprocess(bool tokeniseOnly = false, bool keepAbbrevs = false, uint8_t minLen = 3,
                    const std::string &stopFilePath = "", bool porter = false);
    // With true, a Preprocess that is not tokenise-only takes the texts' blank-separated
    // tokens whole instead of tokenising them, as a list of hashtags needs: digits, "_" and
    // letters of any script stay in the term ("oscars2015", "new_york", "éxito"), and no
    // length maximum applies (long tags such as "blacklivesmatter" are common). Case
    // folding, the minimum length, the stop list and stemming stay as they are.
    void KeepWholeTokens(bool keep) { wholeTokens_ = keep; }
    // Collects the vocabulary from the texts (gramLen 0 only) with at most
    // maxCharSlotSz + 1 terms per bucket (every term with kNoSlotLimit); "foo" when no
    // term was collected.
    void BuildVocab(uint8_t gramLen, int32_t maxCharSlotSz = 999);
    // BuildVocab's maxCharSlotSz for a vocabulary of every term, in the same order.
    static constexpr int32_t kNoSlotLimit = std::numeric_limits<int32_t>::max();
    // Counts every term in every document into TDM, then keeps only the terms with
    // minDF <= document frequency <= maxDF (nothing is pruned when none qualifies).
    void BuildTDM(int32_t minDF, int32_t maxDF);

    // Does nothing; returns an empty list.
    std::vector<int32_t> Rank2Query(const std::vector<int16_t> &query, int16_t nRetrieve, bool idf);

    // Number of different terms the per-bucket cap of the last BuildVocab left out.
    int32_t DroppedTermCount() const { return droppedTermCount_; }

    // The host for yields; by default the corpus's host, taken at AssignText.
    void SetHost(Host *host);
    Host &GetHost() const { return *host_; }

    // The failure report of the last LoadTDM or SaveTDM that failed.
    int32_t LastErrorNumber() const { return lastErrorNumber_; }
    const std::string &LastError() const { return lastError_; }

private:
    // Token numbers of a run of documents: document firstDoc + i (0-based) holds
    // ids[ends[i - 1] .. ends[i]), numbers into the run's own dictionary of distinct
    // tokens (localChars / localStarts, in order of first appearance in the run) until
    // the runs are merged, numbers into the token dictionary after that.
    struct TokenChunk {
        int32_t firstDoc = 0;
        std::vector<uint32_t> ends;
        std::vector<int32_t> ids;
        std::string localChars;
        std::vector<size_t> localStarts;
    };

    // Runs work(0..tasks - 1) on worker threads while this thread yields to the host.
    void runTasks(size_t tasks, const std::function<void(size_t)> &work) const;
    // Documents per run when the documents are split into runs for runTasks.
    size_t chunkLength() const;

    void readStopList(const std::string &stopFilePath, uint8_t minLen);
    // Rebuilds the token cache from the texts as they are (split at blanks).
    void tokeniseTexts();
    // Merges the runs' dictionaries, in run order, into the token dictionary and
    // renumbers the runs' tokens; the cache is valid afterwards.
    void mergeChunkDictionaries(std::vector<TokenChunk> &chunks);
    // Term number (0 when none) of every dictionary token, by the bucket ranges.
    void mapTokensToTerms();
    void clearTokenCache();
    // Frees the texts of the documents, which the counted index no longer needs.
    void releaseTexts();
    std::string_view dictToken(size_t id) const {
        return std::string_view(dictChars_).substr(dictStarts_[id], dictStarts_[id + 1] - dictStarts_[id]);
    }
    size_t dictSize() const { return dictStarts_.empty() ? 0 : dictStarts_.size() - 1; }

    // Steps 3 and 4 of TermWeight for an already normalised cell value tf of term mIndex
    // (TermWeight and the index file share it).
    double schemeWeight(int32_t mIndex, double tf, int32_t scheme) const;
    // The largest value of column nIndex over terms 1..TermCount, to the nearest whole
    // number (halves to even); 0 for an empty or missing column.
    double columnNormaliser(int32_t nIndex) const;

    bool fileError(const std::string &message);

    std::vector<std::string> docTexts_;
    std::vector<std::string> terms_;   // 0-based: term t is terms_[t - 1]
    std::vector<int32_t> letterStart_; // 28 entries once a vocabulary is built
    std::vector<int32_t> docFreqs_;
    std::vector<int32_t> globalFreqs_;
    int32_t termCount_ = 0;
    int32_t docCount_ = 0;
    int32_t droppedTermCount_ = 0;
    std::string basePath_;
    uint8_t version_ = 0;
    bool stemmed_ = false;
    bool urlMode_ = false;
    bool wholeTokens_ = false;

    bool stopListRead_ = false;
    std::vector<std::string> stopWords_;
    std::unordered_set<std::string> stopSet_;

    // Token cache: the texts' tokens as numbers into a dictionary of distinct tokens kept
    // in order of first appearance. Valid while the texts are unchanged.
    bool tokensValid_ = false;
    std::vector<TokenChunk> tokenChunks_;
    std::string dictChars_;
    std::vector<size_t> dictStarts_;
    // Term number of each dictionary token; valid while vocabulary and cache are unchanged.
    bool tokenTermsValid_ = false;
    std::vector<int32_t> tokenTerms_;

    mutable bool termIndexValid_ = false;
    mutable std::unordered_map<std::string, int32_t> termIndexMap_;

    int32_t lastErrorNumber_ = 0;
    std::string lastError_;

    Host *host_ = &Host::None();
    bool hostSet_ = false;
};

} // namespace quillmap
