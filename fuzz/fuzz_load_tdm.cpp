// LoadTDM: the input is the index file of an index assigned to a two-document corpus.
#include "FuzzSupport.h"

#include "engine/DocumentSet.h"
#include "engine/TermDocumentMatrix.h"

using namespace quillmap;

namespace {

const DocumentSet &corpus() {
    // Built on the first call and kept for the life of the process, so later inputs reuse it and
    // tweets.txt is written and loaded once.
    static DocumentSet set = [] {
        DocumentSet c;
        std::string path = fuzz::WriteScratch("tweets.txt", "apple apple banana apple apple banana\n"
                                                            "banana cherry cherry apple banana cherry\n");
        c.LoadDocuments(path, LayoutPlain, "\n", 2);
        c.FieldExpressed(0, true);
        return c;
    }();
    return set;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TermDocumentMatrix index;
    index.AssignText(corpus(), corpus().DocumentCount());
    // Has to be written before LoadTDM, which is given no path; each input replaces the one
    // before.
    fuzz::WriteScratch("tweets_0.tdm", fuzz::AsText(data, size));
    // The input's length picks the flag: 7 bytes pass true, 8 pass false.
    if (index.LoadTDM(size % 2 == 1)) {
        // Terms are numbered from 1, so TermCount() itself is the last.
        for (int32_t t = 1; t <= index.TermCount(); ++t) (void)index.Term(t);
        (void)index.TDM.ColCount();
    }
    return 0;
}
