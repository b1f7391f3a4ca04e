// The interval build, the interval accessors, dates and events.
#include "StreamCorpus.h"

#include <gtest/gtest.h>

using namespace quillmap;
using namespace quillmap::testing;

namespace {

// Makes one row per time, in the order given and without sorting, so a test can pass times that
// run backwards. Every row gets the same text; with the default, "alpha" is the only term in the
// corpus.
std::vector<StreamRow> rowsAt(const std::vector<std::string> &times, const std::string &text = "alpha") {
    std::vector<StreamRow> rows;
    for (const std::string &t : times) rows.push_back({t, text});
    return rows;
}

// Both ends are included: timeRange(0, 9) gives the ten strings "0" to "9". A `from` above `to`
// gives an empty list.
std::vector<std::string> timeRange(int from, int to) {
    std::vector<std::string> out;
    for (int t = from; t <= to; ++t) out.push_back(std::to_string(t));
    return out;
}

// Ten rows `step` apart from 0, then one row at `last`.
std::vector<std::string> everyDayThen(const std::string &last, int step) {
    // With step 24 the regular rows run from 0 to 216, with step 3600 from 0 to 32400. `last` has
    // to be no smaller than the tenth value, or the list is out of time order and meets a
    // different refusal from the one the callers expect.
    std::vector<std::string> out;
    for (int k = 0; k < 10; ++k) out.push_back(std::to_string(k * step));
    out.push_back(last);
    return out;
}

} // namespace

// Runs each table entry through a full build and then compares every accessor with the entry,
// interval by interval. The calls at the end use interval numbers outside 1 to IntervalCount().
TEST(TextStreamBuild, CutsTheRowsIntoIntervals) {
    struct Row {
        const char *name;
        std::vector<std::string> times;
        int32_t length;
        int32_t intervals;
        // These lists and `bounds` hold one entry per interval, so their sizes must equal
        // `intervals`. `first` and `last` are row indexes counted from 0, while the intervals are
        // counted from 1.
        std::vector<int32_t> counts, first, last;
        std::vector<std::pair<int32_t, int32_t>> bounds;
    };
    // In the second entry no time falls in 5 to 9, so interval 2 is empty: its first index is 2,
    // the next row, and its last is 1, the row before, which makes last - first + 1 come to 0. In
    // the rounding entry 0.5, 1.5, 2.5 and 3.5 become 0, 2, 2 and 4, which length 2 splits into
    // one, two and one rows.
    const Row rows[] = {
        {"0..9 with length 5", timeRange(0, 9), 5, 2, {5, 5}, {0, 5}, {4, 9}, {{0, 4}, {5, 9}}},
        {"an interval no row reaches", {"0", "1", "12", "13"}, 5, 3, {2, 0, 2}, {0, 2, 2}, {1, 1, 3},
         {{0, 4}, {5, 9}, {10, 14}}},
        {"bounds start at row 0's value", {"100", "101", "102", "103"}, 2, 2, {2, 2}, {0, 2}, {1, 3},
         {{100, 101}, {102, 103}}},
        {"time values round halves to even", {"0.5", "1.5", "2.5", "3.5"}, 2, 3, {1, 2, 1}, {0, 1, 3}, {0, 2, 3},
         {{0, 1}, {2, 3}, {4, 5}}},
        {"length 1", {"0", "0", "1", "3"}, 1, 4, {2, 1, 0, 1}, {0, 2, 3, 3}, {1, 2, 2, 3},
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        RecordingHost host;
        auto s = BuildStream(rowsAt(r.times), r.length, &host);
        // Stops here on a failed build, since the checks below index intervals that would not
        // exist.
        ASSERT_TRUE(s->built);
        EXPECT_TRUE(host.notes.empty());
        const TextStream &ts = s->stream;
        ASSERT_EQ(ts.IntervalCount(), r.intervals);
        EXPECT_EQ(ts.IntervalLength(), r.length);
        EXPECT_EQ(ts.TIFM->ColCount(), r.intervals);
        int32_t largest = 0;
        for (int32_t i = 1; i <= r.intervals; ++i) {
            SCOPED_TRACE(i);
            const size_t k = static_cast<size_t>(i - 1);
            EXPECT_EQ(ts.IntervalDocCount(i), r.counts[k]);
            EXPECT_EQ(ts.FirstDocumentIndex(i), r.first[k]);
            EXPECT_EQ(ts.LastDocumentIndex(i), r.last[k]);
            // Both bounds belong to the interval: with length 5 from 0, interval 1 ends at 4 and
            // interval 2 starts at 5.
            EXPECT_EQ(ts.IntervalLBound(i), r.bounds[k].first);
            EXPECT_EQ(ts.IntervalUBound(i), r.bounds[k].second);
            // Each row holds the single term "alpha", so an interval with rows has exactly one
            // nonzero share and an interval without rows has none.
            EXPECT_EQ(ts.TIFM->Vector(i)->NZElementCount(), r.counts[k] > 0 ? 1 : 0);
            largest = std::max(largest, r.counts[k]);
        }
        EXPECT_EQ(ts.MaxIntervalDocCount(), largest);
        // Interval numbers out of range are answered with 0 instead of failing. For the two
        // document index accessors that 0 looks the same as a real row 0, so a caller has to check
        // the interval number first.
        EXPECT_EQ(ts.IntervalDocCount(0), 0);
        EXPECT_EQ(ts.IntervalDocCount(-3), 0);
        EXPECT_EQ(ts.IntervalDocCount(r.intervals + 1), 0);
        EXPECT_EQ(ts.FirstDocumentIndex(r.intervals + 1), 0);
        EXPECT_EQ(ts.LastDocumentIndex(0), 0);
        // The build yields to the host at least once per interval, however few rows there are.
        EXPECT_GE(host.yields, r.intervals);
    }
}

// The passes over every row yield within an interval too: 50,000 rows in two intervals turn
// the loop while the times are read, while the rows are counted and while the sentiment is
// counted, not only when an interval closes.
TEST(TextStreamBuild, PassesOverManyRowsYieldWithinAnInterval) {
    constexpr int kRows = 50000;
    std::vector<StreamRow> rows;
    // The first 25,000 rows have time 0 and the rest time 1, so length 1 gives two intervals of
    // 25,000 rows each. Both are longer than 16,384 rows, which is what makes yields inside an
    // interval observable.
    for (int k = 0; k < kRows; ++k) rows.push_back({k < kRows / 2 ? "0" : "1", "alpha beta", "", "3", "-2"});
    RecordingHost host;
    const std::shared_ptr<DocumentSet> corpus = MakeCorpus(rows, &host);
    TextStream ts;
    ts.SetDocumentSet(corpus);
    ts.SetTermDocumentMatrix(MakeIndex(*corpus));
    // The corpus was made with the same host, so the count is cleared to measure the build alone.
    host.yields = 0;
    ASSERT_TRUE(ts.BuildTermIntervalFrequencyModel(kTimeField, 1));
    ASSERT_EQ(ts.IntervalCount(), 2);
    const int perPass = kRows / 16384; // at least one yield per 16,384 rows
    // 50000 / 16384 is 3 in integer division. Two passes over the rows give at least 6 yields and
    // the two closing intervals add 2, so the build must reach 8.
    EXPECT_GE(host.yields, 2 * perPass + 2);
    host.yields = 0;
    // The sentiment model is built on the intervals that the term build just made, so it has to
    // come second. Its single pass over the rows must yield at least 3 times.
    ASSERT_TRUE(ts.BuildSentimentIntervalFrequencyModel(kPosField, kNegField));
    EXPECT_GE(host.yields, perPass);
}

// Each entry must fail with exactly one note and leave the accessors answering with zeros, so a
// caller that ignores the result still reads defined values.
TEST(TextStreamBuild, RefusesWhatItCannotBuild) {
    struct Row {
        const char *name;
        std::vector<std::string> times;
        int32_t length;
        // A span that fits in one interval is refused, yet leaves an interval count of 1. The
        // other refusals leave 0.
        int32_t intervalsAfter;
        const char *note;
    };
    const char *oneInterval = "Only one interval - reduce intervals or increase data period";
    // The counts follow from the span. 69988850 / 24 is 2916202 and a remainder, so 2916203
    // intervals are needed. The suggested length is the number of time values divided by 10000 and
    // rounded up: 69988851 gives 6999, 452385016 gives 45239 and 10001 gives 2. It depends on the
    // span alone, so lengths 24 and 1 get the same suggestion. Rows in the notes are counted from
    // 0: in 0, 5, 3, 9 the offending row is 2.
    const Row rows[] = {
        {"a span of one interval", timeRange(0, 9), 10, 1, oneInterval},
        {"all rows at one time", {"7", "7", "7"}, 1, 1, oneInterval},
        {"length 0", timeRange(0, 9), 0, 0, "The interval length must be at least 1"},
        {"negative length", timeRange(0, 9), -5, 0, "The interval length must be at least 1"},
        {"rows out of time order", {"0", "5", "3", "9"}, 2, 0, "The rows are not in time order (row 2)"},
        {"a time beyond the 32-bit range", {"0", "1e12"}, 2, 0, "The time value of row 1 is out of range"},
        // Ten daily tweets of March 2015 and one dated 15 June 9999, in elapsed hours.
        {"one tweet in 9999 at 24 hours", everyDayThen("69988850", 24), 24, 0,
         "An interval length of 24 gives 2916203 intervals; at most 10000 can be built. Use an interval length "
         "of at least 6999"},
        {"one tweet in 9999 at 1 hour", everyDayThen("69988850", 24), 1, 0,
         "An interval length of 1 gives 69988851 intervals; at most 10000 can be built. Use an interval length "
         "of at least 6999"},
        // Hourly tweets from 01/03/2015 10:00 and one at 01/07/2029 08:30:15, in elapsed seconds.
        {"one tweet in 2029 in seconds", everyDayThen("452385015", 3600), 1, 0,
         "An interval length of 1 gives 452385016 intervals; at most 10000 can be built. Use an interval length "
         "of at least 45239"},
        {"one interval more than the most", {"0", "10000"}, 1, 0,
         "An interval length of 1 gives 10001 intervals; at most 10000 can be built. Use an interval length of "
         "at least 2"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        RecordingHost host;
        auto s = BuildStream(rowsAt(r.times), r.length, &host);
        EXPECT_FALSE(s->built);
        // An assertion, because the next lines read the first note. A second note would also mean
        // that the build went on after refusing.
        ASSERT_EQ(host.notes.size(), 1u);
        EXPECT_EQ(host.notes[0].first, r.note);
        EXPECT_EQ(host.notes[0].second, "Exiting Build TIFM");
        const TextStream &ts = s->stream;
        EXPECT_EQ(ts.IntervalCount(), r.intervalsAfter);
        EXPECT_EQ(ts.TIFM->ColCount(), r.intervalsAfter);
        // Holds for the one-interval refusals too: interval 1 exists there, but no rows have been
        // counted into it.
        EXPECT_EQ(ts.IntervalDocCount(1), 0);
        EXPECT_EQ(ts.MaxIntervalDocCount(), 0);
        EXPECT_EQ(ts.IntervalFrequency(1, 1), 0.0f);
        EXPECT_EQ(ts.URLRatio(1), 0.0f);
    }
}

// Times 0 to 9999 at length 1 need exactly 10000 intervals, the largest count accepted. A time t
// falls in interval t + 1 here, so 5000 is found in interval 5001.
TEST(TextStreamBuild, BuildsTheMostIntervalsAllowed) {
    RecordingHost host;
    auto s = BuildStream(rowsAt({"0", "5000", "9999"}), 1, &host);
    ASSERT_TRUE(s->built);
    EXPECT_TRUE(host.notes.empty());
    EXPECT_EQ(s->stream.IntervalCount(), TextStream::MaxIntervalCount);
    EXPECT_EQ(s->stream.IntervalDocCount(5001), 1);
    EXPECT_EQ(s->stream.IntervalDocCount(10000), 1);
    // The shortest length the refusal suggests keeps a longer span within the bound.
    for (long long span : {0LL, 1LL, 9999LL, 10000LL, 69988850LL, 452385015LL}) {
        SCOPED_TRACE(span);
        // The range starts at 7, not 0, so a calculation that used the end value in place of the
        // difference would show up.
        const long long shortest = TextStream::ShortestIntervalLength(7, 7 + span);
        EXPECT_LE(TextStream::IntervalCountOf(7, 7 + span, shortest), TextStream::MaxIntervalCount);
        // Checks that the suggestion is the smallest that works: one less must exceed the limit.
        // For spans up to 9999 the answer is 1 and there is no shorter length to try.
        if (shortest > 1) {
            EXPECT_GT(TextStream::IntervalCountOf(7, 7 + span, shortest - 1), TextStream::MaxIntervalCount);
        }
    }
}

TEST(TextStreamBuild, RefusesAMismatchedBinding) {
    RecordingHost host;
    auto corpus = MakeCorpus(rowsAt(timeRange(0, 5)), &host);
    // Ten rows against the six of `corpus`, so the index made from it covers more documents than
    // the corpus has rows.
    auto longer = MakeCorpus(rowsAt(timeRange(0, 9)));
    auto index = MakeIndex(*longer);

    // With no corpus bound there is no host to receive a note, so this refusal shows only in the
    // return value. That is why three notes are expected below after four failed builds.
    TextStream unbound;
    EXPECT_FALSE(unbound.BuildTermIntervalFrequencyModel(kTimeField, 2));

    TextStream ts;
    ts.SetDocumentSet(corpus);
    EXPECT_FALSE(ts.BuildTermIntervalFrequencyModel(kTimeField, 2));
    ts.SetTermDocumentMatrix(index);
    EXPECT_FALSE(ts.BuildTermIntervalFrequencyModel(kTimeField, 2));
    // The index still does not match at this point, but the note is about the field: the time
    // field is checked before the index size.
    EXPECT_FALSE(ts.BuildTermIntervalFrequencyModel(200, 2));
    ASSERT_EQ(host.notes.size(), 3u);
    EXPECT_EQ(host.notes[0].first, "No corpus or term index is bound to the interval model");
    EXPECT_EQ(host.notes[1].first, "The term index covers 10 documents, the corpus holds 6 rows");
    EXPECT_EQ(host.notes[2].first, "The time field is not a field of the corpus");
    EXPECT_EQ(ts.IntervalCount(), 0);

    auto empty = std::make_shared<DocumentSet>();
    empty->SetHost(&host);
    // Only the corpus is replaced. The expected note names the missing rows and not the index, so
    // the row check comes ahead of the check on document counts.
    ts.SetDocumentSet(empty);
    EXPECT_FALSE(ts.BuildTermIntervalFrequencyModel(kTimeField, 2));
    EXPECT_EQ(host.notes.back().first, "The corpus holds no rows");
}

// An index over the first rows only: the model is the one of a full index whose later rows
// hold no terms (shares, counts, homogeneity, burst scores, sentiment, first and last intervals).
TEST(TextStreamBuild, AnIndexOverTheFirstRowsCountsTheOtherRowsWithoutTerms) {
    const char *texts[] = {"alpha beta", "beta gamma", "alpha gamma", "gamma", "alpha beta gamma",
                           "beta",       "alpha",      "gamma beta",  "alpha", "beta alpha"};
    std::vector<StreamRow> rows, blanked;
    for (int k = 0; k < 10; ++k) {
        // The positive scores cycle through 1 to 5 and the negative ones through -1 to -3, so
        // counting a row in the wrong interval is likely to change the sentiment results.
        StreamRow r{std::to_string(k), texts[k], "", std::to_string(1 + k % 5), std::to_string(-1 - k % 3), ""};
        rows.push_back(r);
        // The text is cleared after the row has gone into `rows` and before it goes into
        // `blanked`. The two corpora therefore differ only in the text of rows 5 to 9.
        if (k >= 5) r.text.clear(); // interval 2 (rows 3 to 5) is covered in part
        blanked.push_back(r);
    }
    auto corpus = MakeCorpus(rows);
    auto firstRows = std::make_shared<TermDocumentMatrix>();
    // Only the first five rows are given to the index, although the corpus holds ten.
    firstRows->AssignText(*corpus, 5);
    firstRows->Preprocess();
    firstRows->BuildVocab(0);
    firstRows->BuildTDM(1, 10);
    ASSERT_EQ(firstRows->DocCount(), 5);
    TextStream partial;
    partial.SetDocumentSet(corpus);
    partial.SetTermDocumentMatrix(firstRows);
    // An index with fewer documents than the corpus has rows is accepted, while one with more is
    // refused. Length 3 puts rows 0 to 2, 3 to 5, 6 to 8 and 9 in the four intervals.
    ASSERT_TRUE(partial.BuildTermIntervalFrequencyModel(kTimeField, 3));

    auto full = BuildStream(blanked, 3);
    ASSERT_TRUE(full->built);
    const TextStream &oracle = full->stream;
    // The loops below use one term number for both models, so the two vocabularies must have the
    // same size. The first five texts already contain all three words.
    ASSERT_EQ(firstRows->TermCount(), full->index->TermCount());
    ASSERT_EQ(partial.IntervalCount(), oracle.IntervalCount());
    for (int32_t i = 1; i <= oracle.IntervalCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(partial.IntervalDocCount(i), oracle.IntervalDocCount(i));
        EXPECT_EQ(partial.IntervalHomogScore(i, 1), oracle.IntervalHomogScore(i, 1));
        for (int32_t measure = 0; measure <= 2; ++measure)
            EXPECT_EQ(partial.IntervalBurstScores(i, measure), oracle.IntervalBurstScores(i, measure)) << measure;
        EXPECT_EQ(partial.TermSentimentScores(i, kPosField, kNegField),
                  oracle.TermSentimentScores(i, kPosField, kNegField));
        for (int32_t t = 1; t <= oracle.TDM->TermCount(); ++t)
            EXPECT_EQ(partial.IntervalFrequency(t, i), oracle.IntervalFrequency(t, i)) << t;
    }
    for (int32_t t = 1; t <= oracle.TDM->TermCount(); ++t) {
        EXPECT_EQ(partial.FirstTermInterval(t), oracle.FirstTermInterval(t)) << t;
        EXPECT_EQ(partial.LastTermInterval(t), oracle.LastTermInterval(t)) << t;
    }
    // The last interval (rows 9 alone) holds no term the index saw: its shares are all 0.
    EXPECT_EQ(partial.TIFM->Vector(partial.IntervalCount())->NZElementCount(), 0);
}

TEST(TextStreamBuild, SharesAreTheFractionOfRowsHoldingTheTerm) {
    // Interval 1: rows 0..3, interval 2: rows 4..5, interval 3 empty, interval 4: row 6..7.
    const std::vector<StreamRow> rows = {
        {"0", "alpha beta"},  {"1", "alpha beta beta"}, {"2", "alpha gamma"}, {"3", "alpha"},
        {"4", "beta delta"},  {"5", "gamma delta"},     {"12", "delta alpha"}, {"13", "delta"},
    };
    // The expected shares are the same for both kinds of index, because a share depends on whether
    // a row holds the term and not on the value stored for it.
    for (bool weighted : {false, true}) {
        SCOPED_TRACE(weighted ? "weighted index" : "counted index");
        auto s = BuildStream(rows, 4, nullptr, weighted);
        ASSERT_TRUE(s->built);
        const TextStream &ts = s->stream;
        const TermDocumentMatrix &tdm = *s->index;
        ASSERT_EQ(ts.IntervalCount(), 4);
        ASSERT_EQ(ts.TIFM->RowCount(), tdm.TermCount());
        struct Share { const char *term; std::vector<float> shares; };
        // "beta" is in rows 0 and 1 of the four in interval 1, which gives 2 / 4 = 0.5; its second
        // occurrence in row 1 adds nothing. All the shares are halves, quarters or whole numbers,
        // which a float holds exactly, so exact comparison works.
        const Share shares[] = {
            {"alpha", {1.0f, 0.0f, 0.0f, 0.5f}},
            {"beta", {0.5f, 0.5f, 0.0f, 0.0f}},
            {"gamma", {0.25f, 0.5f, 0.0f, 0.0f}},
            {"delta", {0.0f, 1.0f, 0.0f, 1.0f}},
        };
        for (const Share &sh : shares) {
            SCOPED_TRACE(sh.term);
            const int32_t t = tdm.TermIndex(sh.term);
            // Term numbers start at 1, so a smaller result means that the word is not in the
            // index.
            ASSERT_GE(t, 1);
            for (int32_t i = 1; i <= 4; ++i)
                EXPECT_EQ(ts.IntervalFrequency(t, i), sh.shares[static_cast<size_t>(i - 1)]) << i;
        }
        EXPECT_EQ(ts.TIFM->Vector(3)->NZElementCount(), 0);
        EXPECT_EQ(ts.MaxIntervalDocCount(), 4);
        // "delta" occurs in intervals 2 and 4 but not in the empty interval 3. First and last mark
        // the outer ends and do not promise that the term occurs in between.
        EXPECT_EQ(ts.FirstTermInterval(tdm.TermIndex("delta")), 2);
        EXPECT_EQ(ts.LastTermInterval(tdm.TermIndex("delta")), 4);
        EXPECT_EQ(ts.FirstTermInterval(tdm.TermIndex("gamma")), 1);
        EXPECT_EQ(ts.LastTermInterval(tdm.TermIndex("gamma")), 2);
        // Term 0 and interval 5 are both out of range and read as a share of 0.
        EXPECT_EQ(ts.IntervalFrequency(0, 1), 0.0f);
        EXPECT_EQ(ts.IntervalFrequency(1, 5), 0.0f);
    }
}

TEST(TextStreamBuild, ATermInEveryRowKeepsItsShareWhenWeighted) {
    // Weighting gives "alpha" the stored weight 0 (it is in every document); it is present all the same.
    const std::vector<StreamRow> rows = {{"0", "alpha beta"}, {"1", "alpha"}, {"2", "alpha gamma"}, {"3", "alpha"}};
    auto s = BuildStream(rows, 2, nullptr, true);
    ASSERT_TRUE(s->built);
    const int32_t alpha = s->index->TermIndex("alpha");
    // Confirms the condition under test: the stored value is 0, so the shares of 1 below cannot
    // come from testing that value for nonzero.
    ASSERT_EQ(s->index->TDM.Value(alpha, 1), 0.0f);
    EXPECT_EQ(s->stream.IntervalFrequency(alpha, 1), 1.0f);
    EXPECT_EQ(s->stream.IntervalFrequency(alpha, 2), 1.0f);
}

TEST(TextStreamBuild, ATermInNoIntervalHasNoFirstOrLast) {
    // Empty texts leave the single placeholder term, found in no row.
    auto s = BuildStream(rowsAt(timeRange(0, 5), ""), 2);
    ASSERT_TRUE(s->built);
    ASSERT_EQ(s->index->TermCount(), 1);
    // A term found nowhere gets a first interval one past the end and a last interval of 0. Six
    // rows at length 2 make three intervals, giving 4 and 0, so a loop from first to last runs
    // zero times. Term numbers out of range get the same pair.
    EXPECT_EQ(s->stream.FirstTermInterval(1), s->stream.IntervalCount() + 1);
    EXPECT_EQ(s->stream.LastTermInterval(1), 0);
    EXPECT_EQ(s->stream.FirstTermInterval(2), s->stream.IntervalCount() + 1);
    EXPECT_EQ(s->stream.LastTermInterval(-1), 0);
}

TEST(TextStreamBuild, ASecondBuildReplacesTheIntervals) {
    auto s = BuildStream(rowsAt(timeRange(0, 9)), 5);
    ASSERT_TRUE(s->built);
    s->stream.Events(1, "launch");
    // Going from length 5 to length 2 turns two intervals into five, the last one holding rows 8
    // and 9. The events are dropped as well, since their interval numbers would now refer to other
    // time spans.
    ASSERT_TRUE(s->stream.BuildTermIntervalFrequencyModel(kTimeField, 2));
    EXPECT_EQ(s->stream.IntervalCount(), 5);
    EXPECT_EQ(s->stream.TIFM->ColCount(), 5);
    EXPECT_EQ(s->stream.Events(1), "");
    EXPECT_EQ(s->stream.IntervalDocCount(5), 2);
}

// Events with one argument reads the text of an interval, and with two arguments appends to it.
// The text therefore starts with a bar once anything has been added.
TEST(TextStreamEvents, AppendsWithABarBeforeEachDescription) {
    auto s = BuildStream(rowsAt(timeRange(0, 9)), 5);
    TextStream &ts = s->stream;
    EXPECT_EQ(ts.Events(1), "");
    ts.Events(1, "a");
    EXPECT_EQ(ts.Events(1), "|a");
    ts.Events(1, "b");
    EXPECT_EQ(ts.Events(1), "|a|b");
    // An empty description still adds its bar, so the number of bars equals the number of calls.
    ts.Events(2, "");
    EXPECT_EQ(ts.Events(2), "|");
    // The stream has intervals 1 and 2 only; text for 0 or 3 is dropped and reads back as empty.
    ts.Events(0, "x");
    ts.Events(3, "x");
    EXPECT_EQ(ts.Events(0), "");
    EXPECT_EQ(ts.Events(3), "");
}

TEST(TextStreamUrls, CountsTheRowsWithALink) {
    const std::vector<StreamRow> rows = {
        {"0", "alpha", "http://a"}, {"1", "alpha", ""}, {"2", "alpha", "http://b"}, {"3", "alpha", ""},
        {"4", "alpha", ""},         {"5", "alpha", ""}, {"12", "alpha", "x"},
    };
    auto s = BuildStream(rows, 4);
    ASSERT_TRUE(s->built);
    const TextStream &ts = s->stream;
    // Two of the four rows in interval 1 have a link. Interval 2 has rows without links and
    // interval 3 has no rows, and both give 0, so the ratio alone does not tell them apart.
    EXPECT_EQ(ts.URLRatio(1), 0.5f);
    EXPECT_EQ(ts.URLRatio(2), 0.0f);
    EXPECT_EQ(ts.URLRatio(3), 0.0f); // no rows
    EXPECT_EQ(ts.URLRatio(4), 1.0f);
    EXPECT_EQ(ts.URLRatio(5), 0.0f);
}

TEST(TextStreamDates, TurnsDatesIntoIntervals) {
    std::vector<StreamRow> rows = rowsAt(timeRange(0, 99));
    // Only row 0 gets a date, and it is the origin for all date conversions. The quotation marks
    // around it are accepted.
    rows[0].date = "\"01/05/11 10:00:00\"";
    auto s = BuildStream(rows, 24);
    ASSERT_TRUE(s->built);
    const TextStream &ts = s->stream;
    // An empty optional means that the date or the unit was not understood. Zero and negative
    // numbers are real answers, for dates before the first interval.
    struct Row { const char *date; const char *unit; std::optional<int32_t> interval; };
    // Dates are day first, and distance is counted in unit boundaries crossed, then divided by the
    // length and rounded down. 02/05/11 09:59:59 is 23 hour boundaries after row 0, so 23 / 24
    // gives interval 1; one second later it is 24 and interval 2. 30/04/11 09:59:59 is 25 before,
    // and -25 / 24 rounds down to -2, giving interval -1. In minutes, 12:00 is 120 after 10:00,
    // and 120 / 24 + 1 is 6.
    const Row cases[] = {
        {"01/05/11 10:00:00", "h", 1},
        {"01/05/11 23:59:59", "h", 1},
        {"02/05/11 09:59:59", "h", 1},
        {"02/05/11 10:00:00", "h", 2},
        {"01/05/11 09:59:59", "h", 0},
        {"01/05/11 09:00:00", "h", 0},
        {"30/04/11 10:00:00", "h", 0},
        {"30/04/11 09:59:59", "h", -1},
        {"05/05/11 10:00:00", "h", 5},
        {"24/05/11 23:59:59", "d", 1},
        {"25/05/11 00:00:00", "d", 2},
        {"2011-05-01 12:00", "n", 6},
        {"not a date", "h", std::nullopt},
        {"01/05/11 10:00:00", "m", std::nullopt},
    };
    for (const Row &c : cases) {
        SCOPED_TRACE(std::string(c.date) + " in " + c.unit);
        EXPECT_EQ(ts.IntervalFromDateTime(c.date, c.unit), c.interval);
    }
    TextStream unbuilt;
    EXPECT_FALSE(unbuilt.IntervalFromDateTime("01/05/11 10:00:00", "h").has_value());
}

// With row 0 dated off every unit boundary (Tuesday 02:44:53), the dates put into interval i
// lie within interval i's bounds, in every unit: the bounds start at the beginning of row 0's
// unit, from which the boundaries are counted.
TEST(TextStreamDates, BoundsHoldTheDatesPutIntoTheirInterval) {
    std::vector<StreamRow> rows = rowsAt(timeRange(0, 99));
    rows[0].date = "03/05/11 02:44:53";
    auto s = BuildStream(rows, 3);
    ASSERT_TRUE(s->built);
    const TextStream &ts = s->stream;
    const struct {
        const char *unit;
        long long seconds;
        const char *firstStart;
    } units[] = {
        {"s", 1, "03/05/2011 02:44:53"},
        {"n", 60, "03/05/2011 02:44:00"},
        {"h", 3600, "03/05/2011 02:00:00"},
        {"d", 86400, "03/05/2011"},
        {"ww", 7 * 86400, "01/05/2011"},
    };
    const DateTime base = *ParseDateTime("03/05/11 02:44:53");
    for (const auto &u : units) {
        SCOPED_TRACE(u.unit);
        EXPECT_EQ((*ts.IntervalDateTimeBounds(1, u.unit))[0], u.firstStart);
        // Dates from two units before row 0 to twenty after, in steps of 0.37 units.
        for (int k = -6; k <= 54; ++k) {
            // Multiplying before dividing keeps the fraction of a unit in whole seconds: for
            // hours, k = 1 gives 1332 seconds. For the unit of one second the steps collapse to
            // whole seconds, so some dates repeat.
            const DateTime date = base + std::chrono::seconds(k * u.seconds * 37 / 100);
            const std::string text = FormatGeneralDate(date);
            SCOPED_TRACE(text);
            const std::optional<int32_t> i = ts.IntervalFromDateTime(text, u.unit);
            ASSERT_TRUE(i.has_value());
            const auto bounds = ts.IntervalDateTimeBounds(*i, u.unit);
            ASSERT_TRUE(bounds.has_value());
            // The start belongs to the interval and the end does not, so a date on a boundary is
            // in the later interval only.
            EXPECT_LE(*ParseDateTime((*bounds)[0]), date);
            EXPECT_LT(date, *ParseDateTime((*bounds)[1]));
        }
    }
}

TEST(TextStreamDates, IntervalBoundsChainInTheGeneralForm) {
    std::vector<StreamRow> rows = rowsAt(timeRange(0, 99));
    rows[0].date = "\"01/05/11 10:00:00\"";
    auto s = BuildStream(rows, 7);
    ASSERT_TRUE(s->built);
    const TextStream &ts = s->stream;
    struct Row { int32_t interval; const char *unit; const char *start; const char *end; };
    // Length 7 from 10:00 puts the start of interval 3 fourteen hours on, at midnight, where the
    // general form leaves out the time. 01/05/2011 is itself a Sunday, so interval 2 in weeks
    // starts 49 days later, on 19/06/2011. Interval 0 is the stretch of one length before row 0.
    const Row cases[] = {
        {1, "h", "01/05/2011 10:00:00", "01/05/2011 17:00:00"},
        {3, "h", "02/05/2011", "02/05/2011 07:00:00"},
        // Days and weeks start at the midnight, or the Sunday midnight, before row 0's date.
        {1, "d", "01/05/2011", "08/05/2011"},
        {2, "ww", "19/06/2011", "07/08/2011"},
        {0, "h", "01/05/2011 03:00:00", "01/05/2011 10:00:00"},
    };
    for (const Row &c : cases) {
        SCOPED_TRACE(std::to_string(c.interval) + " in " + c.unit);
        auto bounds = ts.IntervalDateTimeBounds(c.interval, c.unit);
        ASSERT_TRUE(bounds.has_value());
        EXPECT_EQ((*bounds)[0], c.start);
        EXPECT_EQ((*bounds)[1], c.end);
    }
    // Stops one short of the last interval because each step compares with interval i + 1. The
    // shared boundary is the end of one and the start of the next, unlike IntervalUBound, whose
    // value still belongs to its interval.
    for (int32_t i = 1; i < ts.IntervalCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*ts.IntervalDateTimeBounds(i, "n"))[1], (*ts.IntervalDateTimeBounds(i + 1, "n"))[0]);
        // The start of every interval lies in that interval.
        EXPECT_EQ(ts.IntervalFromDateTime((*ts.IntervalDateTimeBounds(i, "h"))[0], "h"), i);
    }
    EXPECT_FALSE(ts.IntervalDateTimeBounds(1, "x").has_value());

    // When row 0's date cannot be read there is no origin, so both directions return nothing, even
    // for a valid date and unit.
    rows[0].date = "soon";
    auto undated = BuildStream(rows, 7);
    EXPECT_FALSE(undated->stream.IntervalDateTimeBounds(1, "h").has_value());
    EXPECT_FALSE(undated->stream.IntervalFromDateTime("01/05/11", "h").has_value());
}
