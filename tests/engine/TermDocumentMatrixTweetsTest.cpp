// The five tweet indexes of an indexing run, built as the main window builds them, on a
// small tweet file whose terms, numbers and counts are worked out by hand.
#include "engine/TermDocumentMatrix.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace quillmap;
using quillmap::testing::Fixture;

namespace {

// Loads the tweet file and derives its fields in the window's order for layout 8: links
// into the layout's link column, dates, elapsed hours and the time order, then the
// hashtag and mention fields.
DocumentSet loadTweets() {
    DocumentSet corpus;
    corpus.ContentField(2);
    corpus.AuthorField(1);
    corpus.URLField(12);
    corpus.CitedField(11);
    std::string path = Fixture("tdm/tweets.txt");
    EXPECT_TRUE(corpus.LoadDocuments(path, LayoutTweets16, "\n"));
    for (uint8_t f = 0; f < corpus.FieldCount(); ++f) corpus.FieldExpressed(f, false);
    corpus.DeriveLinksField(corpus.ContentField(), "Extracted Links", corpus.URLField());
    corpus.DateTimeField(0);
    corpus.ConvertTwitterDateTimeField("Twitter1.1", 0);
    EXPECT_TRUE(corpus.DeriveElapsedTimeField(0, "h"));
    const uint8_t elapsed = static_cast<uint8_t>(corpus.FieldCount() - 1);
    corpus.SortByInt(elapsed);
    corpus.ElapsedTimeField(elapsed);
    corpus.DeriveTwitterHashField(corpus.ContentField(), "HashTags");
    corpus.KeyWordField(static_cast<uint8_t>(corpus.FieldCount() - 1));
    corpus.DeriveTwitterMentionField(corpus.ContentField(), "Mentions");
    corpus.RefListField(static_cast<uint8_t>(corpus.FieldCount() - 1));
    corpus.FieldExpressed(corpus.ContentField(), true);
    return corpus;
}

struct Indexes {
    TermDocumentMatrix words, links, tags, mentions, users;
};

// An indexing run with the window's options: the content field ticked, "Max # Docs" the
// document count, minimum length 3, no abbreviations, no stemming, "Min DF" the document
// count / 1000 + 2, "Max DF (%)" half the document count; the secondary indexes with the
// second "Min DF" box at 2.
std::unique_ptr<Indexes> indexLikeTheWindow(DocumentSet &corpus, const std::string &stopPath) {
    auto x = std::make_unique<Indexes>();
    const int32_t n = corpus.DocumentCount();
    for (uint8_t f = 0; f < corpus.FieldCount(); ++f) corpus.FieldExpressed(f, f == corpus.ContentField());
    x->words.AssignText(corpus, n, false);
    x->words.Preprocess(false, false, 3, stopPath, false);
    x->words.BuildVocab(0, 999);
    x->words.BuildTDM(n / 1000 + 2, n / 2);
    x->words.WeightMatrixValues(1);
    for (uint8_t f = 0; f < corpus.FieldCount(); ++f) corpus.FieldExpressed(f, false);

    const int32_t secDF = 2;
    struct Secondary {
        TermDocumentMatrix *index;
        uint8_t field;
        bool url, tokeniseOnly;
        std::string stop;
    };
    for (const Secondary &s : {Secondary{&x->links, corpus.URLField(), true, true, ""},
                               Secondary{&x->tags, corpus.KeyWordField(), false, false, stopPath},
                               Secondary{&x->mentions, corpus.RefListField(), false, true, ""},
                               Secondary{&x->users, corpus.AuthorField(), false, true, ""}}) {
        corpus.FieldExpressed(s.field, true);
        s.index->AssignText(corpus, n, s.url);
        s.index->KeepWholeTokens(s.index == &x->tags);
        s.index->Preprocess(s.tokeniseOnly, false, 3, s.stop, false);
        s.index->BuildVocab(0, 999);
        s.index->BuildTDM(secDF, n);
        corpus.FieldExpressed(s.field, false);
    }
    return x;
}

std::vector<std::string> termsOf(const TermDocumentMatrix &index) {
    std::vector<std::string> terms;
    for (int32_t t = 1; t <= index.TermCount(); ++t) terms.push_back(index.Term(t));
    return terms;
}

// Every cell (term, document) of an index's matrix.
std::vector<std::vector<float>> cellsOf(const TermDocumentMatrix &index) {
    std::vector<std::vector<float>> cells;
    for (int32_t t = 1; t <= index.TermCount(); ++t) {
        cells.emplace_back();
        for (int32_t d = 1; d <= index.DocCount(); ++d) cells.back().push_back(index.TDM.Value(t, d));
    }
    return cells;
}

} // namespace

TEST(TermDocumentMatrixTweets, FiveIndexesWithTheWindowsOptions) {
    DocumentSet corpus = loadTweets();
    ASSERT_EQ(corpus.DocumentCount(), 6);
    ASSERT_EQ(corpus.Cell(1, corpus.RefListField()), " alice"); // the colon ends the mention
    ASSERT_EQ(corpus.Cell(2, corpus.KeyWordField()), " beach Sunshine fun");
    ASSERT_EQ(corpus.Cell(4, corpus.URLField()), " http://bit.ly/x9");
    ASSERT_EQ(corpus.Cell(3, corpus.ContentField()), "The cats, the dogs and the beach [@] [#] [#]");
    auto x = indexLikeTheWindow(corpus, Fixture("tdm/stop.txt"));

    // Words: running cats love beach / cats running / beach / cats dogs beach /
    // nothing see here / dogs love beach, after "rt", "in", "to" (short) and "the", "and",
    // "day" (stop list) have gone. Bounds 2..3 drop beach (4 documents) and the words of
    // one document.
    const float ln2 = static_cast<float>(std::log(2.0)), ln3 = static_cast<float>(std::log(3.0));
    EXPECT_EQ(termsOf(x->words), (std::vector<std::string>{"cats", "dogs", "love", "running"}));
    EXPECT_EQ(cellsOf(x->words), (std::vector<std::vector<float>>{{ln2, ln2, 0, ln2, 0, 0},
                                                                   {0, 0, 0, ln3, 0, ln3},
                                                                   {ln3, 0, 0, 0, 0, ln3},
                                                                   {ln3, ln3, 0, 0, 0, 0}}));
    EXPECT_EQ(x->words.DocFreq(1), 3);
    EXPECT_EQ(x->words.GlobalFreq(4), 2);
    EXPECT_TRUE(x->words.IsWeighted);

    // Links: the schemes come off for indexing and go back on the survivors.
    EXPECT_EQ(termsOf(x->links), std::vector<std::string>{"http://t.co/abc123"});
    EXPECT_EQ(cellsOf(x->links), (std::vector<std::vector<float>>{{1, 0, 1, 0, 0, 0}}));

    // Hashtags: whole tags, lower-cased, at least 3 characters, stop-listed ("The"), not stemmed;
    // the 20-character tag is in one document only.
    EXPECT_EQ(termsOf(x->tags), (std::vector<std::string>{"abcdefghijklmno", "fun", "sunshine"}));
    EXPECT_EQ(cellsOf(x->tags), (std::vector<std::vector<float>>{
                                    {0, 0, 0, 1, 0, 1}, {0, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}}));

    // Mentions: "RT @alice:" names alice too, so alice is in three documents; bob_b and
    // carol in one each.
    EXPECT_EQ(termsOf(x->mentions), std::vector<std::string>{"alice"});
    EXPECT_EQ(x->mentions.DocFreq(1), 3);
    EXPECT_EQ(cellsOf(x->mentions), (std::vector<std::vector<float>>{{0, 1, 0, 1, 0, 1}}));

    // Users: authors with two tweets.
    EXPECT_EQ(termsOf(x->users), (std::vector<std::string>{"alice", "bob_b"}));
    EXPECT_EQ(cellsOf(x->users), (std::vector<std::vector<float>>{{1, 0, 1, 0, 0, 0}, {0, 1, 0, 0, 0, 1}}));
    EXPECT_FALSE(x->users.IsWeighted);

    for (const TermDocumentMatrix *index : {&x->words, &x->links, &x->tags, &x->mentions, &x->users}) {
        EXPECT_EQ(index->DocCount(), 6);
        EXPECT_EQ(index->DroppedTermCount(), 0);
        for (int32_t d = 1; d <= 6; ++d) EXPECT_EQ(index->TDM.Vector(d)->DimensionCount(), index->TermCount());
    }
    for (uint8_t f = 0; f < corpus.FieldCount(); ++f) EXPECT_FALSE(corpus.FieldExpressed(f));
}

TEST(TermDocumentMatrixTweets, ShippedStopListReadsOnLinux) {
    // The program's stop-word file has LF line ends; its words must still be removed.
    DocumentSet corpus = loadTweets();
    for (uint8_t f = 0; f < corpus.FieldCount(); ++f) corpus.FieldExpressed(f, f == corpus.ContentField());
    TermDocumentMatrix words;
    words.AssignText(corpus, corpus.DocumentCount());
    words.Preprocess(false, false, 3, std::string(QUILLMAP_FIXTURES) + "/../../data/common_words.txt", false);
    EXPECT_EQ(words.Text(1), "running cats love beach");
    EXPECT_EQ(words.Text(5), "");
}
