// "(Re)Build Views" and "Get Event Time Line" from the main window: the span test, the
// large-interval question and what a cancelled build keeps, the five models, the interval
// table lens, the events, and what the window allows while a build runs.
#include "engine/Dates.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"
#include "platform/BusyPointer.h"
#include "platform/PictureBox.h"
#include "tests/app/MainWindowTestSupport.h"
#include "views/TableLens.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <string>
#include <vector>

namespace quillmap::testing {
namespace {

const QString lengthRefusal = QStringLiteral(
    "Interval length too long for this dataset. Length must be short enough to build a model with at least two "
    "intervals");
const QString fewIntervals = QStringLiteral("Model will have fewer than 10 intervals. Proceed anyway?");
const QString largeInterval = QStringLiteral(
    "Largest interval contains >2000 tweets. This could cause long delays when performing certain calculations. "
    "Suggest reducing interval length. Click OK to continue anyway or Cancel to make changes and try again.");
const QString manyIntervals = QStringLiteral(
    "Currently there are too many intervals to display precisely within the current timeline view. For instance, "
    "you may that you can only select every second or third interval. To correct this, try increasing the "
    "interval size.");

std::string numbered(const char *prefix, size_t k) {
    std::string s(prefix);
    s += std::to_string(k);
    return s;
}

// A Radian6 export (layout 9) with one row per elapsed-hour value, dated that many hours
// after 01/05/2011 00:00; the texts share a few words so that every index has terms.
QByteArray radianFile(const std::vector<long long> &elapsedHours) {
    QByteArray text = "ARTICLE_ID\tHEADLINE\tAUTHOR\tCONTENT\tARTICLE_URL\tMEDIA_PROVIDER\tPUBLISH_DATE";
    for (int i = 7; i < 18; ++i) text += "\tEXTRA_" + QByteArray::number(i);
    text += "\tELAPSED_HOURS\tLINK\tSENT_POS\tSENT_NEG\tNOTE\n";
    const DateTime base = *ParseDateTime("01/05/2011 00:00");
    const char *words[] = {"coffee", "market", "evening", "news"};
    for (size_t k = 0; k < elapsedHours.size(); ++k) {
        const std::string date = FormatGeneralDate(*AddUnits(base, elapsedHours[k], "h"));
        std::string content = "talking about ";
        content.append(words[k % 4]).append(" and ").append(words[(k + 1) % 4]);
        content.append(" ").append(numbered("#tag", k % 3)).append(" ").append(numbered("@user", k % 5));
        std::vector<std::string> row = {numbered("a", k),     "h",       numbered("user", k % 7), content,
                                        numbered("http://radian.example/a", k), "Twitter", date};
        for (int i = 7; i < 18; ++i) row.emplace_back();
        for (const std::string &cell : {std::to_string(elapsedHours[k]), std::string(), std::string("2"),
                                        std::string("-1"), std::string("n")})
            row.push_back(cell);
        for (size_t f = 0; f < row.size(); ++f) {
            if (f > 0) text += '\t';
            text += QByteArray::fromStdString(row[f]);
        }
        text += '\n';
    }
    return text;
}

class ModelsTest : public WindowSandbox {
protected:
    void SetUp() override {
        WindowSandbox::SetUp();
        StartPrepared();
    }

    const TableLens &Lens() { return *W().intervalTableLens(); }

    void Load(const QString &path, bool radian) {
        Find<QCheckBox>("Radian")->setChecked(radian);
        PressLoad(path);
        ASSERT_GT(W().Session().Corpus->DocumentCount(), 0) << path.toStdString();
    }
    void LoadRadian(const std::vector<long long> &elapsedHours) {
        Load(Put(QStringLiteral("radian.txt"), radianFile(elapsedHours)), true);
    }

    void Index() {
        PressIndex();
        ASSERT_TRUE(W().Session().TDM && W().Session().Users);
    }

    void Build(const QString &length) { PressBuild(length); }
    void ExpectLengthRefusal() {
        prompter_.Expect({BoxStyle::OkExclamation, QStringLiteral("Reset Interval Length"), lengthRefusal});
    }
    void ExpectFewIntervals(Answer answer) {
        prompter_.Expect({BoxStyle::OkCancel, QStringLiteral("Interval length warning"), fewIntervals, answer});
    }
    void ExpectLargeInterval(Answer answer, std::function<void()> whileShown = {}) {
        prompter_.Expect({BoxStyle::OkCancel, QStringLiteral("Warning"), largeInterval, answer, false,
                          std::move(whileShown)});
    }

    // The five models of the window, to tell whether a build replaced them.
    std::vector<const TextStream *> Models() {
        return {W().Session().TS.get(), W().Session().LINKTS.get(), W().Session().TAGTS.get(), W().Session().MENTS.get(), W().Session().USETS.get()};
    }
    std::vector<std::string> ColumnNames() {
        std::vector<std::string> names;
        for (int32_t i = 1; i <= Lens().VisibleColumns(); ++i) names.push_back(Lens().ColumnName(i));
        return names;
    }
};

// The interval length against the span (last minus first elapsed time): fewer than two
// intervals by the typed length is refused, fewer than ten asks; the models take the
// length to the nearest whole number, halves to even.
TEST_F(ModelsTest, IntervalLengthIsTestedAgainstTheSpanAndRoundedForTheModels) {
    enum Kind { Refused, Asks, Silent };
    const struct {
        const char *name;
        int span;
        const char *length;
        Kind kind;
        Answer answer;
        int32_t wantLength;
        int32_t wantIntervals;
    } cases[] = {
        {"47/24: ratio 1.96 is refused, though the model would have two intervals", 47, "24", Refused, Answer::Ok, 0, 0},
        {"48/24: ratio 2 asks; OK builds", 48, "24", Asks, Answer::Ok, 24, 3},
        {"48/24: Cancel changes nothing", 48, "24", Asks, Answer::Cancel, 0, 0},
        {"240/24: ratio exactly 10 asks nothing", 240, "24", Silent, Answer::Ok, 24, 11},
        {"empty length", 240, "", Refused, Answer::Ok, 0, 0},
        {"zero", 240, "0", Refused, Answer::Ok, 0, 0},
        {"negative", 240, "-1", Refused, Answer::Ok, 0, 0},
        {"not a number", 240, "abc", Refused, Answer::Ok, 0, 0},
        {"0.5 rounds to 0 (halves to even)", 240, "0.5", Refused, Answer::Ok, 0, 0},
        {"2.5: ratio 9.6 by 2.5 asks, the models take 2", 24, "2.5", Asks, Answer::Ok, 2, 13},
        {"3.5: ratio 10.3 by 3.5 is silent, the models take 4", 36, "3.5", Silent, Answer::Ok, 4, 10},
        {"the span counts from the first row's elapsed time", 0, "24", Refused, Answer::Ok, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The last case starts at 200: a span of 40 hours, not 240.
        if (c.span == 0) LoadRadian({200, 220, 240});
        else LoadRadian({0, c.span / 2, c.span});
        Index();
        const std::vector<const TextStream *> before = Models();
        if (c.kind == Refused) ExpectLengthRefusal();
        if (c.kind == Asks) ExpectFewIntervals(c.answer);
        Build(QString::fromLatin1(c.length));
        prompter_.ExpectAllShown();
        EXPECT_EQ(BusyPointer::Depth(), 0);
        EXPECT_TRUE(Find<QGroupBox>("TLE_Frame")->isEnabled());
        if (c.kind == Refused || c.answer == Answer::Cancel) {
            EXPECT_EQ(Models(), before);
            continue;
        }
        ASSERT_TRUE(W().Session().TS);
        EXPECT_NE(W().Session().TS.get(), before[0]);
        EXPECT_EQ(W().Session().TS->IntervalLength(), c.wantLength);
        EXPECT_EQ(W().Session().TS->IntervalCount(), c.wantIntervals);
        for (const TextStream *m : Models()) {
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->IntervalCount(), c.wantIntervals);
        }
        EXPECT_EQ(Lens().VisibleColumns(), c.wantIntervals);
        EXPECT_TRUE(W().intervalMapPending());
    }
}

// Rows out of time order, and a corpus whose dates gave no elapsed time, are refused
// before anything is built; so is a build before any corpus is loaded.
TEST_F(ModelsTest, BuildIsRefusedWithoutUsableElapsedTimes) {
    ExpectLengthRefusal(); // nothing loaded: the span reads as 0
    Build(QStringLiteral("24"));
    prompter_.ExpectAllShown();
    EXPECT_FALSE(W().Session().TS);

    LoadRadian({0, 100, 50, 300});
    Index();
    prompter_.Expect({BoxStyle::OkExclamation, QStringLiteral("Quillmap"),
                      QStringLiteral("The tweets of this file are not in time order: tweet 3 has an earlier elapsed "
                                     "time than the one before it. Sort the file by its elapsed-time column and "
                                     "load it again.")});
    Build(QStringLiteral("24"));
    prompter_.ExpectAllShown();
    EXPECT_FALSE(W().Session().TS);

    // Dates that cannot be read: the rows keep their order and have no elapsed time.
    QByteArray layout7 = "DateTime\tUser\tTweet\tSent+\tSent-\tSentSum\n";
    for (int k = 1; k <= 3; ++k)
        layout7 += "x\tuser" + QByteArray::number(k) + "\ttweet number " + QByteArray::number(k) + " with words\t1\t0\t1\n";
    ExpectNoDateNote();
    Load(Put(QStringLiteral("nodates.txt"), layout7), false);
    ASSERT_EQ(W().Session().Corpus->ElapsedTimeField(), 0);
    Index();
    prompter_.Expect({BoxStyle::OkExclamation, QStringLiteral("Quillmap"),
                      QStringLiteral("No elapsed time could be derived for this corpus (a date could not be read), "
                                     "so it cannot be split into time intervals.")});
    Build(QStringLiteral("1"));
    prompter_.ExpectAllShown();
    EXPECT_FALSE(W().Session().TS);
    EXPECT_FALSE(W().intervalMapPending());
}

// A word model that cannot be built (an elapsed time beyond the model's 32-bit time values)
// shows the model's own message, and nothing is replaced or marked pending.
TEST_F(ModelsTest, FailedWordModelShowsWhyAndChangesNothing) {
    LoadRadian({0, 100, 200, 2147483700});
    Index();
    ExpectFewIntervals(Answer::Ok);
    prompter_.Expect({BoxStyle::Ok, QStringLiteral("Exiting Build TIFM"),
                      QStringLiteral("The time value of row 3 is out of range")});
    Build(QStringLiteral("1000000000"));
    prompter_.ExpectAllShown();
    EXPECT_FALSE(W().Session().TS);
    EXPECT_FALSE(W().Session().LINKTS);
    EXPECT_FALSE(W().intervalMapPending());
    EXPECT_EQ(Lens().VisibleColumns(), 0);
    EXPECT_TRUE(Find<QGroupBox>("TLE_Frame")->isEnabled());
    EXPECT_EQ(BusyPointer::Depth(), 0);
}

// "Max # Docs" below the tweet count indexes the words of the first tweets only: the log says
// how many tweets carry words, and the models build, the later tweets counting as tweets
// without words. Above the tweet count every tweet is indexed and the log says nothing of it.
TEST_F(ModelsTest, MaxDocsBelowAndAboveTheTweetCountStillModels) {
    const struct {
        const char *maxDocs;
        int32_t indexed;
        const char *note; // "" for none
    } cases[] = {
        {"4", 4,
         "Words were indexed in the first 4 of the 10 tweets (\"Max # Docs\"): 4 tweets carry words, the other 6 "
         "count as tweets without words\r\n"},
        {"25", 10, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.maxDocs);
        Renew();
        StartWindow();
        Load(PutRoad(), false);
        Find<QLineEdit>("MaxDocCount")->setText(QLatin1String(c.maxDocs));
        Find<QLineEdit>("DF(0)")->setText(QStringLiteral("1"));
        Index();
        prompter_.ExpectAllShown();
        const TermDocumentMatrix &words = *W().Session().TDM;
        EXPECT_EQ(words.DocCount(), c.indexed);
        const QString log = Find<QPlainTextEdit>("TDMLog")->toPlainText();
        if (*c.note) EXPECT_TRUE(log.endsWith(QString::fromLatin1(c.note).replace("\r\n", "\n"))) << log.toStdString();
        else EXPECT_FALSE(log.contains(QStringLiteral("Max # Docs"))) << log.toStdString();

        Build(QStringLiteral("6"));
        prompter_.ExpectAllShown();
        ASSERT_TRUE(W().Session().TS);
        ASSERT_TRUE(W().Session().USETS);
        const TextStream &ts = *W().Session().TS;
        EXPECT_EQ(ts.TDM.get(), &words);
        // Each share counts the interval's rows that the index covers and that hold the term,
        // over all of the interval's rows.
        int32_t rows = 0;
        for (int32_t i = 1; i <= ts.IntervalCount(); ++i) {
            rows += ts.IntervalDocCount(i);
            for (int32_t t = 1; t <= words.TermCount(); ++t) {
                int32_t holding = 0;
                for (int32_t d = ts.FirstDocumentIndex(i); d <= ts.LastDocumentIndex(i); ++d)
                    if (d < words.DocCount() && words.TDM.Value(t, d + 1) != 0) ++holding;
                const float want =
                    holding == 0 ? 0.0f : static_cast<float>(static_cast<double>(holding) / ts.IntervalDocCount(i));
                EXPECT_EQ(ts.IntervalFrequency(t, i), want) << words.Term(t) << " in " << i;
            }
        }
        EXPECT_EQ(rows, 10);
        EXPECT_GT(Find<QTreeWidget>("AllWords")->topLevelItemCount(), 0);
    }
}

// 2,001 tweets in the first hour and one 240 hours later: eleven 24-hour intervals, the
// first with more than 2,000 tweets. Cancel keeps whatever the previous build left: no
// models on the first try, the previous five models and the lens's binding later.
TEST_F(ModelsTest, CancelAtTheLargeIntervalQuestionKeepsThePreviousBuild) {
    std::vector<long long> hours(2001, 0);
    hours.push_back(240);
    LoadRadian(hours);
    Index();

    ExpectLargeInterval(Answer::Cancel);
    Build(QStringLiteral("24"));
    prompter_.ExpectAllShown();
    EXPECT_EQ(Models(), std::vector<const TextStream *>(5, nullptr));
    EXPECT_EQ(Lens().VisibleColumns(), 0);
    EXPECT_FALSE(W().intervalMapPending());
    EXPECT_TRUE(Find<QGroupBox>("TLE_Frame")->isEnabled());

    ExpectLargeInterval(Answer::Ok);
    Build(QStringLiteral("24"));
    prompter_.ExpectAllShown();
    ASSERT_TRUE(W().Session().TS);
    EXPECT_EQ(W().Session().TS->MaxIntervalDocCount(), 2001);
    EXPECT_EQ(W().Session().TS->IntervalCount(), 11);
    EXPECT_TRUE(W().intervalMapPending());
    const std::vector<const TextStream *> built = Models();
    const std::vector<std::string> names = ColumnNames();
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names[1], "02/05/2011");

    // Twelve-hour intervals: 21 of them, but the user stops.
    ExpectLargeInterval(Answer::Cancel);
    Build(QStringLiteral("12"));
    prompter_.ExpectAllShown();
    EXPECT_EQ(Models(), built);
    EXPECT_EQ(W().Session().TS->IntervalLength(), 24);
    EXPECT_EQ(ColumnNames(), names);
    EXPECT_EQ(Lens().CellValue(1, 1), W().Session().TS->TIFM->Value(1, 1));

    ExpectLargeInterval(Answer::Ok);
    Build(QStringLiteral("12"));
    prompter_.ExpectAllShown();
    for (const TextStream *m : Models()) {
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->IntervalCount(), 21);
    }
    EXPECT_NE(W().Session().TS.get(), built[0]);
    EXPECT_EQ(Lens().VisibleColumns(), 21);
    EXPECT_EQ(Lens().ColumnName(2), "01/05/2011 12:00:00");
}

// While a build runs (here: while its question is up) the workflow commands and the
// time-line frame are disabled, clicks on them are ignored, the pointer is busy, and a
// close waits until the build has ended.
TEST_F(ModelsTest, CommandsAreIgnoredWhileBuildingAndCloseWaits) {
    std::vector<long long> hours(2001, 0);
    hours.push_back(240);
    LoadRadian(hours);
    Index();
    bool checked = false;
    ExpectLargeInterval(Answer::Ok, [&] {
        checked = true;
        EXPECT_GT(BusyPointer::Depth(), 0);
        EXPECT_FALSE(Find<QGroupBox>("TLE_Frame")->isEnabled());
        for (const char *name : {"BuildModels", "LoadCorpus", "DoIndex", "GetTL"}) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(Find(name)->isEnabled());
        }
        // A second build or an event-file dialog would show a box nobody expects.
        emit Find<QPushButton>("BuildModels")->clicked();
        emit Find<QPushButton>("GetTL")->clicked();
        W().close();
        QApplication::processEvents();
        EXPECT_TRUE(W().isVisible());
    });
    Build(QStringLiteral("24"));
    prompter_.ExpectAllShown();
    EXPECT_TRUE(checked);
    ASSERT_TRUE(W().Session().TS);
    EXPECT_EQ(W().Session().TS->IntervalCount(), 11);
    EXPECT_EQ(BusyPointer::Depth(), 0);
    QApplication::processEvents();
    EXPECT_FALSE(W().isVisible());
}

// More intervals than the lens's picture has pixel columns: a note, and the build goes on.
TEST_F(ModelsTest, ManyIntervalsGiveANoteAndTheBuildGoesOn) {
    const int width = Find<PictureBox>("TIFMViewContainer")->WidthPixels();
    const int span = 2 * width + 10;
    LoadRadian({0, span / 2, span});
    Index();
    prompter_.Expect({BoxStyle::OkInfo, QStringLiteral("Quillmap"), manyIntervals});
    Build(QStringLiteral("1"));
    prompter_.ExpectAllShown();
    ASSERT_TRUE(W().Session().TS);
    EXPECT_EQ(W().Session().TS->IntervalCount(), span + 1);
    EXPECT_EQ(Lens().VisibleColumns(), span + 1);
    EXPECT_TRUE(W().intervalMapPending());
}

// The road on ten tweets over 60 hours in 6-hour intervals: load, index, build.
TEST_F(ModelsTest, RoadLoadIndexBuild) {
    Load(PutRoad(), false);
    ASSERT_EQ(W().Session().Corpus->DocumentCount(), 10);
    Index();
    Build(QStringLiteral("6")); // ratio 60 / 6 = 10: no question
    prompter_.ExpectAllShown();

    const TextStream &ts = *W().Session().TS;
    ASSERT_EQ(ts.IntervalCount(), 11);
    EXPECT_EQ(ts.IntervalLength(), 6);
    const std::vector<int32_t> counts = {3, 1, 1, 1, 0, 1, 1, 0, 1, 0, 1};
    int32_t sum = 0;
    for (int32_t i = 1; i <= ts.IntervalCount(); ++i) {
        EXPECT_EQ(ts.IntervalDocCount(i), counts[static_cast<size_t>(i) - 1]) << "interval " << i;
        sum += ts.IntervalDocCount(i);
    }
    EXPECT_EQ(sum, W().Session().Corpus->DocumentCount());
    EXPECT_EQ(ts.MaxIntervalDocCount(), 3);

    // Words in 2 to 5 of the 10 tweets, by first letter: coffee, evening, market, news.
    const std::vector<std::string> terms = {"coffee", "evening", "market", "news"};
    ASSERT_EQ(W().Session().TDM->TermCount(), 4);
    for (int32_t t = 1; t <= 4; ++t) {
        EXPECT_EQ(W().Session().TDM->Term(t), terms[static_cast<size_t>(t) - 1]);
        EXPECT_EQ(Lens().RowName(t), terms[static_cast<size_t>(t) - 1]);
    }
    // Interval 1 holds "coffee morning ...", "coffee and news ..." and "news about market":
    // coffee is in 2 of its 3 tweets.
    EXPECT_EQ(ts.TIFM->Value(1, 1), 2.0f / 3.0f);
    EXPECT_EQ(ts.TIFM->Value(3, 1), 1.0f / 3.0f);
    EXPECT_EQ(ts.TIFM->Value(2, 1), 0.0f);
    EXPECT_EQ(ts.TIFM->Value(3, 2), 1.0f); // "market coffee" alone in interval 2

    EXPECT_EQ(Lens().VisibleColumns(), 11);
    EXPECT_EQ(Lens().CellStyle(), 2);
    EXPECT_FALSE(Lens().NormedCellValues());
    EXPECT_EQ(Lens().ColumnName(1), "01/05/2011");
    EXPECT_EQ(Lens().ColumnName(2), "01/05/2011 06:00:00");
    EXPECT_EQ(Lens().ColumnName(11), "03/05/2011 12:00:00");

    ASSERT_EQ(ts.NM->ColCount(), 11);
    for (int32_t i = 1; i <= 11; ++i)
        for (int32_t j = 1; j <= 11; ++j) EXPECT_EQ(ts.NM->Value(i, j), ts.NM->Value(j, i)) << i << "," << j;
    EXPECT_GT(ts.NM->Value(1, 2), 0.0f); // both hold coffee and market
    EXPECT_EQ(ts.SIFM->ColCount(), 11);

    // The other four, each on its own index: the link, the two tags, the mention, four users.
    EXPECT_EQ(W().Session().LINKTS->TDM, W().Session().Links);
    EXPECT_EQ(W().Session().TAGTS->TDM, W().Session().Tags);
    EXPECT_EQ(W().Session().MENTS->TDM, W().Session().Mentions);
    EXPECT_EQ(W().Session().USETS->TDM, W().Session().Users);
    EXPECT_EQ(W().Session().TAGTS->TDM->TermCount(), 2);
    for (const TextStream *m : Models()) EXPECT_EQ(m->IntervalCount(), 11);
    EXPECT_TRUE(W().intervalMapPending());
    EXPECT_TRUE(Find<QGroupBox>("TLE_Frame")->isEnabled());
}

// Re-indexing leaves the old indexes to the models built on them; the next build frees
// those models and, with them, the indexes.
TEST_F(ModelsTest, ABuildFreesThePreviousModelsAndTheIndexesOnlyTheyHeld) {
    Load(PutRoad(), false);
    Index();
    Build(QStringLiteral("6"));
    std::weak_ptr<TextStream> oldWords = W().Session().TS, oldUsers = W().Session().USETS;
    std::weak_ptr<TermDocumentMatrix> oldIndex = W().Session().TDM, oldTags = W().Session().Tags;
    Index();
    EXPECT_FALSE(oldIndex.expired()); // the word model still holds it
    EXPECT_FALSE(oldTags.expired());
    Build(QStringLiteral("6"));
    prompter_.ExpectAllShown();
    EXPECT_TRUE(oldWords.expired());
    EXPECT_TRUE(oldUsers.expired());
    EXPECT_TRUE(oldIndex.expired());
    EXPECT_TRUE(oldTags.expired());
    EXPECT_EQ(W().Session().TS->TDM, W().Session().TDM);
    EXPECT_EQ(W().Session().TAGTS->TDM, W().Session().Tags);
}

// A layout-7 export, newest first: one tweet at `lastDate` (year first), then ten tweets
// `stepHours` apart back to 2015-03-01 10:00.
QByteArray layout7WithOneLate(int stepHours, const char *lastDate) {
    QByteArray text = "DateTime\tUser\tTweet\tSent+\tSent-\tSentSum\n";
    auto row = [&](const std::string &date, int k) {
        text += QByteArray::fromStdString(date) + "\tuser" + QByteArray::number(k % 3) +
                "\tcoffee and the evening news #tag" + QByteArray::number(k % 2) + " http://example.com/" +
                QByteArray::number(k) + "\t2\t-1\t1\n";
    };
    row(lastDate, 10);
    for (int k = 9; k >= 0; --k) {
        char date[32];
        const int hours = k * stepHours;
        std::snprintf(date, sizeof date, "2015-03-%02d %02d:00:00", 1 + (10 + hours) / 24, (10 + hours) % 24);
        row(date, k);
    }
    return text;
}

// One tweet far from the others asks for more intervals than a model may hold: the build is
// refused before any model is made, naming the count and the shortest length that fits.
TEST_F(ModelsTest, TooManyIntervalsAreRefusedBeforeAnyModelIsMade) {
    const struct {
        const char *name;
        int unitEntry; // of "Derive elapsed time field in"
        int stepHours;
        const char *lastDate;
        const char *length;
        QString text;
    } cases[] = {
        {"one tweet in 9999 at 24 hours", 2, 24, "9999-06-15 12:00:00", "24",
         "An interval length of 24 would split this corpus into 2,916,203 intervals, more than the 10,000 whose "
         "tables fit in memory. Please choose a longer interval: at least 6,999."},
        {"one tweet in 9999 at 1 hour", 2, 24, "9999-06-15 12:00:00", "1",
         "An interval length of 1 would split this corpus into 69,988,851 intervals, more than the 10,000 whose "
         "tables fit in memory. Please choose a longer interval: at least 6,999."},
        {"one tweet in 2029 in seconds", 0, 1, "2029-07-01 08:30:15", "1",
         "An interval length of 1 would split this corpus into 452,385,016 intervals, more than the 10,000 whose "
         "tables fit in memory. Please choose a longer interval: at least 45,239."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *units = Find<QComboBox>("ETI_Combo");
        units->setCurrentIndex(c.unitEntry);
        emit units->activated(c.unitEntry);
        Load(Put(QStringLiteral("late.txt"), layout7WithOneLate(c.stepHours, c.lastDate)), false);
        Index();
        prompter_.ExpectAllShown();
        prompter_.Expect({BoxStyle::OkExclamation, QStringLiteral("Reset Interval Length"), c.text});
        Build(QString::fromLatin1(c.length));
        prompter_.ExpectAllShown();
        for (const TextStream *m : Models()) EXPECT_EQ(m, nullptr);
        EXPECT_FALSE(W().intervalMapPending());
        EXPECT_TRUE(Find("TLE_Frame")->isEnabled());
    }
}

// The event file: date, Tab, description; every line with a Tab is listed, a line without
// one is no event; dates the date reader cannot read are placed in no interval, and one
// message after the read names those lines. Events attach to the word model's intervals at
// the next build, two to one interval alike, those outside the intervals nowhere.
TEST_F(ModelsTest, EventsAreReadListedAndAttachedAtTheNextBuild) {
    const QString road = PutRoad();
    Load(road, false);
    Index();
    Build(QStringLiteral("6"));
    prompter_.ExpectAllShown();
    ASSERT_TRUE(W().Session().TS);

    // A cancelled dialog changes nothing; a file that cannot be read stores nothing.
    const QString start = Dir("cwd");
    prompter_.ExpectOpenFile({start, road, QString()});
    emit Find<QPushButton>("GetTL")->clicked();
    const QString missing = Dir("lists") + QStringLiteral("/missing.txt");
    prompter_.ExpectOpenFile({start, road, missing});
    prompter_.Expect({BoxStyle::OkCritical, QStringLiteral("Quillmap"),
                      QStringLiteral("The event file '") + missing + QStringLiteral("' could not be read: "),
                      Answer::Ok, true});
    emit Find<QPushButton>("GetTL")->clicked();
    prompter_.ExpectAllShown();
    EXPECT_TRUE(W().timelineEvents().empty());
    EXPECT_TRUE(Find("GetTL")->isEnabled());

    const QString events = fixture("events_mixed.txt");
    prompter_.ExpectOpenFile({start, missing, events});
    prompter_.Expect({BoxStyle::Ok, QStringLiteral("Quillmap"),
                      QStringLiteral("Some lines of the event file could not be used as events.\n\n"
                                     "2 events have dates that cannot be read; they are listed but placed in no "
                                     "interval: line 5 (\"\"), line 7 (\"31/04/2011 10:00\").\n\n"
                                     "1 line has no Tab between a date and a description, so no event was read "
                                     "from it: line 2.")});
    QTest::mouseClick(Find<QPushButton>("GetTL"), Qt::LeftButton);
    prompter_.ExpectAllShown();
    EXPECT_FALSE(Find("GetTL")->isEnabled());

    const std::vector<std::pair<std::string, std::string>> want = {
        {"01/05/11 02:00:00", "Opening"},    {"01/05/2011 04:30:00", "Second"},   {"", "No date"},
        {"2011-05-01 03:00", "Year first"}, {"31/04/2011 10:00", "No such day"}, {"02/05/2011", "Midnight"},
        {"10/05/2011 10:00:00", "Later"},    {"30/04/2011 23:00", "Before"}};
    ASSERT_EQ(W().timelineEvents().size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(W().timelineEvents()[k].DateTime, want[k].first);
        EXPECT_EQ(W().timelineEvents()[k].Description, want[k].second);
    }
    auto *list = Find<QComboBox>("EventList");
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    EXPECT_EQ(items, QStringList({"01/05/11 02:00:00-Opening-extra word", "01/05/2011 04:30:00-Second", "-No date",
                                  "2011-05-01 03:00-Year first", "31/04/2011 10:00-No such day",
                                  "02/05/2011-Midnight", "10/05/2011 10:00:00-Later", "30/04/2011 23:00-Before"}));

    // Read after a build: nothing attached until the next one.
    for (int32_t i = 1; i <= W().Session().TS->IntervalCount(); ++i) EXPECT_EQ(W().Session().TS->Events(i), "") << i;
    Build(QStringLiteral("6"));
    prompter_.ExpectAllShown();
    const TextStream &ts = *W().Session().TS;
    for (int32_t i = 1; i <= ts.IntervalCount(); ++i) {
        const std::string wantText = i == 1 ? "|Opening|Second|Year first" : i == 5 ? "|Midnight" : "";
        EXPECT_EQ(ts.Events(i), wantText) << "interval " << i;
    }
    for (const TextStream *m : {W().Session().LINKTS.get(), W().Session().TAGTS.get(), W().Session().MENTS.get(), W().Session().USETS.get()})
        for (int32_t i = 1; i <= m->IntervalCount(); ++i) EXPECT_EQ(m->Events(i), "");

    // A new load empties the events and allows one more file.
    Load(road, false);
    EXPECT_TRUE(W().timelineEvents().empty());
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(Find("GetTL")->isEnabled());
}

// An event file of more lines than events are read: the first 32,767 events are listed,
// the message says how many further ones were left out and names the first ten unreadable
// dates with the count of the rest.
TEST_F(ModelsTest, EventsBeyondTheMostAreLeftOutWithTheirCount) {
    const QString road = PutRoad();
    Load(road, false);
    QByteArray text;
    for (int k = 1; k <= 32767 + 40; ++k) {
        const bool unreadable = k % 1000 == 0;
        text += (unreadable ? QByteArray("day ") + QByteArray::number(k) : QByteArray("01/05/2011 04:30:00")) +
                "\tevent " + QByteArray::number(k) + "\r\n";
    }
    const QString path = Put(QStringLiteral("many.txt"), text);
    prompter_.ExpectOpenFile({Dir("cwd"), road, path});
    prompter_.Expect(
        {BoxStyle::Ok, QStringLiteral("Quillmap"),
         QStringLiteral("Some lines of the event file could not be used as events.\n\n"
                        "32 events have dates that cannot be read; they are listed but placed in no interval: "
                        "line 1,000 (\"day 1000\"), line 2,000 (\"day 2000\"), line 3,000 (\"day 3000\"), line "
                        "4,000 (\"day 4000\"), line 5,000 (\"day 5000\"), line 6,000 (\"day 6000\"), line 7,000 "
                        "(\"day 7000\"), line 8,000 (\"day 8000\"), line 9,000 (\"day 9000\"), line 10,000 "
                        "(\"day 10000\") and 22 more.\n\n"
                        "40 further events were left out: at most 32,767 events are read from an event file.")});
    QTest::mouseClick(Find<QPushButton>("GetTL"), Qt::LeftButton);
    prompter_.ExpectAllShown();
    ASSERT_EQ(W().timelineEvents().size(), 32767u);
    EXPECT_EQ(W().timelineEvents().back().Description, "event 32767");
    EXPECT_EQ(Find<QComboBox>("EventList")->count(), 32767);
}

} // namespace
} // namespace quillmap::testing
