// Every corpus layout read from the input's bytes; the tweet layouts then go through the
// load's derivations in the window's order (links, dates, elapsed time and the time sort,
// hashtags, mentions) with every interval unit.
#include "FuzzSupport.h"

#include "engine/DocumentSet.h"

using namespace quillmap;

namespace {

// The roles the window sets before loading the tweet layouts and the Radian6 layout.
void setRoles(DocumentSet &corpus, int32_t layout) {
    if (layout == LayoutRadian6Articles) {
        corpus.ContentField(3);
        corpus.AuthorField(2);
        corpus.DateTimeField(6);
        corpus.ElapsedTimeField(18);
        corpus.URLField(19);
    } else if (layout == LayoutTweets6) {
        corpus.ContentField(2);
        corpus.AuthorField(1);
        corpus.URLField(0);
        corpus.DateTimeField(0);
    } else if (layout == LayoutTweets16) {
        corpus.ContentField(2);
        corpus.AuthorField(1);
        corpus.URLField(12);
        corpus.CitedField(11);
    }
}

void derive(DocumentSet &corpus, int32_t layout, const std::string &unit) {
    const int before = corpus.FieldCount();
    corpus.DeriveLinksField(corpus.ContentField(), "Extracted Links", corpus.URLField());
    if (corpus.FieldCount() > before) corpus.URLField(static_cast<uint8_t>(corpus.FieldCount() - 1));
    if (layout == LayoutTweets6 && corpus.Text(0, 0).ends_with('Z')) corpus.ConvertTwitterDateTimeField("Twitter", 0);
    else if (layout == LayoutTweets16) corpus.ConvertTwitterDateTimeField("Twitter1.1", 0);
    if (layout == LayoutTweets6 || layout == LayoutTweets16) {
        const int fields = corpus.FieldCount();
        if (corpus.DeriveElapsedTimeField(0, unit, "01 Jan 2011 00:00:01", true) && corpus.FieldCount() > fields) {
            const uint8_t elapsed = static_cast<uint8_t>(corpus.FieldCount() - 1);
            corpus.SortByInt(elapsed, false);
            corpus.ElapsedTimeField(elapsed);
        }
    }
    corpus.DeriveTwitterHashField(corpus.ContentField(), "HashTags");
    corpus.DeriveTwitterMentionField(corpus.ContentField(), "Mentions");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = fuzz::WriteScratch("corpus.txt", fuzz::AsText(data, size));
    static const char *const units[] = {"s", "n", "h", "d", "ww"};
    for (int32_t layout = 0; layout <= 11; ++layout) {
        DocumentSet corpus;
        setRoles(corpus, layout);
        std::string file = path;
        // The window's minimum length (64, two per byte) and a lower one, so short inputs load.
        if (!corpus.LoadDocuments(file, layout, "\n", size % 2 ? 64 : 2, 0, false)) continue;
        if (layout >= LayoutTweets6 && layout <= LayoutRadian6Articles)
            derive(corpus, layout, units[size % 5]);
    }
    return 0;
}
