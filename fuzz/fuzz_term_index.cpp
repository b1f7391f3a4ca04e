// The stop-word file and the text path of the term index: the input's bytes up to its first
// NUL are the stop-word file, the rest are documents, one a line, of a plain corpus; every
// index the window builds (words with and without stemming and abbreviations, links,
// hashtags, mentions, users) is assigned, preprocessed, given its vocabulary, counted and
// the word index weighted.
#include "FuzzSupport.h"

#include "engine/DocumentSet.h"
#include "engine/TermDocumentMatrix.h"

#include <vector>

using namespace quillmap;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view input = fuzz::AsText(data, size);
    const size_t nul = input.find('\0');
    const std::string_view stopList = input.substr(0, nul == std::string_view::npos ? 0 : nul);
    const std::string_view text = nul == std::string_view::npos ? input : input.substr(nul + 1);
    const std::string stopPath = fuzz::WriteScratch("stop.txt", stopList);

    std::vector<std::vector<std::string>> rows;
    size_t start = 0;
    while (start <= text.size() && rows.size() < 2000) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        rows.push_back({std::string(text.substr(start, end - start))});
        start = end + 1;
    }
    DocumentSet corpus;
    if (!corpus.SetDocuments(rows, LayoutPlain, static_cast<int32_t>(rows.size()))) return 0;
    corpus.FieldExpressed(0, true);
    const uint8_t options = size > 0 ? data[0] : 0;

    struct Run {
        bool urlIndex, tokeniseOnly, abbrevs, porter, stop;
        uint8_t minLen;
    };
    const Run runs[] = {
        {false, false, (options & 1) != 0, (options & 2) != 0, true, static_cast<uint8_t>(1 + options % 5)},
        {true, true, false, false, false, 3},  // links
        {false, false, false, false, true, 3}, // hashtags
        {false, true, false, false, false, 3}, // mentions and users
    };
    for (const Run &r : runs) {
        TermDocumentMatrix index;
        index.AssignText(corpus, corpus.DocumentCount(), r.urlIndex);
        index.Preprocess(r.tokeniseOnly, r.abbrevs, r.minLen, r.stop ? stopPath : std::string(), r.porter);
        index.BuildVocab(0, 999);
        index.BuildTDM(1 + options % 3, corpus.DocumentCount());
        if (&r == &runs[0]) index.WeightMatrixValues(1);
        for (int32_t t = 1; t <= index.TermCount(); ++t) (void)index.DocFreq(t);
    }
    return 0;
}
