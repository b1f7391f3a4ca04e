// "Create Tweet Indexes" from the main window: the five indexes and their options, the
// indexing log, the word-index table lens, the term-list captions, the tweet-list columns
// per layout, the refusals, and what the window allows while indexing runs.
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"
#include "platform/BusyPointer.h"
#include "tests/app/MainWindowTestSupport.h"
#include "views/TableLens.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace quillmap::testing {
namespace {

using Terms = std::vector<std::string>;

Terms termsOf(const TermDocumentMatrix &index) {
    Terms terms;
    for (int32_t t = 1; t <= index.TermCount(); ++t) terms.push_back(index.Term(t));
    return terms;
}

// The log of one run with its timings and date blanked out as "T" and "D".
QString shapeOf(QString log) {
    log.replace(QRegularExpression(QStringLiteral("Completed in [0-9.E+-]+ s")), QStringLiteral("Completed in T s"));
    log.replace(QRegularExpression(QStringLiteral("\\[\\d\\d/\\d\\d/\\d{4}( \\d\\d:\\d\\d:\\d\\d)?\\]")),
                QStringLiteral("[D]"));
    return log;
}

class IndexingTest : public WindowSandbox {
protected:
    void SetUp() override {
        WindowSandbox::SetUp();
        PutSfdpOnPath();
        PutStopLists();
    }

    // Loads a corpus through "Load Twitter File", answering the layout-8 question with No.
    MainWindow &Load(const QString &path, bool radian = false, bool sortNote = false) {
        MainWindow &w = window_ ? *window_ : StartWindow();
        Find<QCheckBox>("Radian")->setChecked(radian);
        if (!radian && ReadFile(path).split('\n').front().count('\t') > 6)
            prompter_.Expect({BoxStyle::YesNo, QStringLiteral("Expanding Short URLs"), QString(), Answer::No, true});
        if (sortNote) prompter_.Expect({BoxStyle::Ok, QStringLiteral("Ascending sort"), QString(), Answer::Ok, true});
        PressLoad(path);
        prompter_.ExpectAllShown();
        return w;
    }
    MainWindow &LoadFixture(const char *name, bool radian = false, bool sortNote = false) {
        return Load(Put(QLatin1String(name), ReadFile(fixture(name))), radian, sortNote);
    }
    void Index() { PressIndex(); }

    QString Log() { return Find<QPlainTextEdit>("TDMLog")->toPlainText(); }
    QString Status() { return Find<QLabel>("IndexingStatus")->text(); }
    QStringList TabCaptions() {
        auto *tabs = Find<QTabWidget>("TermLists");
        QStringList captions;
        for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
        return captions;
    }
    QStringList TweetViewHeaders() {
        auto *list = Find<QTreeWidget>("TweetView");
        QStringList headers;
        for (int i = 0; i < list->columnCount(); ++i) headers << list->headerItem()->text(i);
        return headers;
    }
    void ExpectRefusal(const QString &text) {
        prompter_.Expect({BoxStyle::OkExclamation, QStringLiteral("Quillmap"), text});
    }
    void ExpectNothingLeftRunning(const MainWindow &w) {
        EXPECT_FALSE(w.OperationRunning());
        EXPECT_EQ(BusyPointer::Depth(), 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(Find("DoIndex")->isEnabled());
        EXPECT_TRUE(Find("LoadCorpus")->isEnabled());
    }
};

// The layout-7 fixture with the options the load leaves: "Max # Docs" 6, "Min Chars" 3,
// "Min DF" 2, "Max DF (%)" 3, the second "Min DF" 2, the Tweet field ticked, the stop list
// "the", "a". Worked out by hand:
//   words, in vocabulary order: apple and anyone banana cherry durian elder figs grape juice
//   ("the" stop-listed); document frequencies 3 1 1 4 3 1 1 1 2 1, so 2..3 keeps apple,
//   cherry, grape;
//   hashtags fruit (3 tweets), snack (2); links ex.com/a (2), ex.com/b (1); mentions bob (2),
//   cat (1); users ann (2), bob (2), cat (1), dan (1).
TEST_F(IndexingTest, BuildsTheFiveIndexesWithTheBoxOptionsAndShowsTheWordIndex) {
    MainWindow &w = LoadFixture("index7.txt");
    ASSERT_EQ(w.Session().Corpus->DocumentCount(), 6);
    Index();
    prompter_.ExpectAllShown();

    EXPECT_EQ(termsOf(*w.Session().TDM), (Terms{"apple", "cherry", "grape"}));
    EXPECT_EQ(termsOf(*w.Session().Tags), (Terms{"fruit", "snack"}));
    EXPECT_EQ(termsOf(*w.Session().Links), (Terms{"http://ex.com/a"}));
    EXPECT_EQ(termsOf(*w.Session().Mentions), (Terms{"bob"}));
    EXPECT_EQ(termsOf(*w.Session().Users), (Terms{"ann", "bob"}));
    for (const auto *index : {w.Session().TDM.get(), w.Session().Tags.get(), w.Session().Links.get(), w.Session().Mentions.get(), w.Session().Users.get()})
        EXPECT_EQ(index->DocCount(), 6);

    // Only the word index is weighted: count x ln(N / df). "apple" twice in tweet 1 and in
    // 3 of 6 tweets: 2 ln 2; "grape" three times in tweet 5 and in 2 of 6: 3 ln 3.
    EXPECT_TRUE(w.Session().TDM->IsWeighted);
    EXPECT_FLOAT_EQ(w.Session().TDM->TDM.Value(1, 1), static_cast<float>(2 * std::log(2.0)));
    EXPECT_FLOAT_EQ(w.Session().TDM->TDM.Value(3, 5), static_cast<float>(3 * std::log(3.0)));
    EXPECT_EQ(w.Session().TDM->TDM.Value(1, 3), 0.0f);
    EXPECT_FALSE(w.Session().Tags->IsWeighted);
    EXPECT_EQ(w.Session().Tags->TDM.Value(1, 4), 1.0f);

    EXPECT_EQ(shapeOf(Log()), QStringLiteral("Assigning text for processing...[Completed in T s]\n"
                                             "Pre-processing input text... [Completed in T s]\n"
                                             "Building vocabulary...10 index terms retained [Completed in T s]\n"
                                             "Counting Term-Doc occurrences...Terms retained within DF bounds = 3 "
                                             "[Completed in T s]\n"
                                             "All done! [D]\n"));
    EXPECT_EQ(Status(), QStringLiteral("All done :-)"));
    EXPECT_EQ(TabCaptions(), (QStringList{"Words (3)", "Tags (2)", "Links (1)", "Mentions (1)", "Users (2)"}));
    EXPECT_TRUE(w.wordMapPending());

    // No field stays expressed; the ticks stay, and the viewer shows nothing until a tick changes.
    for (int f = 0; f < w.Session().Corpus->FieldCount(); ++f) EXPECT_FALSE(w.Session().Corpus->FieldExpressed(static_cast<uint8_t>(f))) << f;
    EXPECT_EQ(Find<QListWidget>("FieldList")->item(2)->checkState(), Qt::Checked);
    Find<QLineEdit>("DocViewIndex")->setText(QStringLiteral("2"));
    EXPECT_EQ(Find<QPlainTextEdit>("DocView")->toPlainText(), QString());

    // The table lens: terms by tweets on the word-index viewer's controls.
    const TableLens *lens = w.wordIndexView();
    ASSERT_NE(lens, nullptr);
    EXPECT_EQ(lens->TLContainer(), Find("TDMViewContainer"));
    EXPECT_EQ(lens->HScroll(), Find("TDMViewHScroller"));
    EXPECT_EQ(lens->VScroll(), Find("TDMViewVScroller"));
    EXPECT_EQ(lens->RowName(1), "apple");
    EXPECT_EQ(lens->RowName(3), "grape");
    EXPECT_FLOAT_EQ(lens->CellValue(3, 5), static_cast<float>(3 * std::log(3.0)));
    EXPECT_EQ(lens->VisibleColumns(), 6);
    ExpectNothingLeftRunning(w);
}

TEST_F(IndexingTest, IndexingTwiceGivesTheSameIndexesAndALogOfTheSecondRunOnly) {
    MainWindow &w = LoadFixture("index7.txt");
    Index();
    const QString firstLog = Log();
    const QStringList captions = TabCaptions();
    const auto firstWords = w.Session().TDM;
    const TableLens *firstLens = w.wordIndexView();
    ASSERT_NE(firstLens, nullptr);

    // The second run starts from the ticks, as the first did.
    Index();
    prompter_.ExpectAllShown();
    EXPECT_NE(w.Session().TDM, firstWords);
    EXPECT_EQ(termsOf(*w.Session().TDM), termsOf(*firstWords));
    EXPECT_EQ(w.Session().TDM->TDM.Value(1, 1), firstWords->TDM.Value(1, 1));
    EXPECT_EQ(termsOf(*w.Session().Users), (Terms{"ann", "bob"}));
    EXPECT_EQ(TabCaptions(), captions);
    EXPECT_EQ(Log().count(QStringLiteral("Assigning text")), 1);
    EXPECT_EQ(Log().count(QStringLiteral("All done!")), 1);
    EXPECT_EQ(shapeOf(Log()), shapeOf(firstLog));
    ASSERT_NE(w.wordIndexView(), nullptr);
    EXPECT_EQ(w.wordIndexView()->RowName(2), "cherry");
    ExpectNothingLeftRunning(w);
}

// Interval models keep the indexes they were bound to until the next model build; the
// window's members move on to the new indexes.
TEST_F(IndexingTest, NewIndexesLeaveTheModelsWithTheirOwn) {
    MainWindow &w = LoadFixture("index7.txt");
    Index();
    w.Session().TS = std::make_shared<TextStream>();
    w.Session().TS->SetTermDocumentMatrix(w.Session().TDM);
    w.Session().USETS = std::make_shared<TextStream>();
    w.Session().USETS->SetTermDocumentMatrix(w.Session().Users);
    const TermDocumentMatrix *words = w.Session().TDM.get();

    Find<QLineEdit>("DF(1)")->setText(QStringLiteral("4"));
    Find<QLineEdit>("SecDF")->setText(QStringLiteral("1"));
    Index();
    prompter_.ExpectAllShown();
    EXPECT_EQ(w.Session().TS->TDM.get(), words);
    EXPECT_EQ(termsOf(*w.Session().TS->TDM), (Terms{"apple", "cherry", "grape"}));
    EXPECT_FLOAT_EQ(w.Session().TS->TDM->TDM.Value(3, 5), static_cast<float>(3 * std::log(3.0)));
    EXPECT_EQ(termsOf(*w.Session().USETS->TDM), (Terms{"ann", "bob"}));
    EXPECT_EQ(termsOf(*w.Session().TDM), (Terms{"apple", "banana", "cherry", "grape"}));
    EXPECT_EQ(termsOf(*w.Session().Users), (Terms{"ann", "bob", "cat", "dan"}));
    EXPECT_EQ(w.wordIndexView()->RowName(2), "banana");
    ExpectNothingLeftRunning(w);
}

TEST_F(IndexingTest, WordIndexOptionsComeFromTheBoxes) {
    struct Case {
        const char *name;
        const char *maxDocs, *minChars, *minDF, *maxDF, *secMinDF;
        bool abbrev, porter;
        Terms words;
        int32_t wordDocs;
        Terms tags;
    };
    const Case cases[] = {
        {"Max DF is a number of documents: 4 keeps banana (4 tweets)", "6", "3", "2", "4", "2", false, false,
         {"apple", "banana", "cherry", "grape"}, 6, {"fruit", "snack"}},
        {"whole numbers halve to even: 3.5 is 4, 2.5 is 2", "6", "3", "2.5", "3.5", "2", false, false,
         {"apple", "banana", "cherry", "grape"}, 6, {"fruit", "snack"}},
        {"Max # Docs indexes the first tweets only; the other indexes take all", "4", "3", "2", "3", "2", false,
         false, {"apple", "cherry"}, 4, {"fruit", "snack"}},
        {"Max # Docs above the tweet count indexes every tweet", "7", "3", "2", "4", "2", false, false,
         {"apple", "banana", "cherry", "grape"}, 6, {"fruit", "snack"}},
        {"Min Chars 6: only banana, cherry, anyone, durian are long enough", "6", "6", "1", "3", "2", false, false,
         {"anyone", "cherry", "durian"}, 6, {"fruit", "snack"}},
        {"the second Min DF prunes the other four indexes only", "6", "3", "2", "3", "3", false, false,
         {"apple", "cherry", "grape"}, 6, {"fruit"}},
        {"Porter stemming", "6", "3", "1", "1", "2", false, true,
         {"and", "anyon", "durian", "elder", "fig", "juic"}, 6, {"fruit", "snack"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Renew();
        MainWindow &w = LoadFixture("index7.txt");
        Find<QLineEdit>("MaxDocCount")->setText(QLatin1String(c.maxDocs));
        Find<QLineEdit>("MinChars")->setText(QLatin1String(c.minChars));
        Find<QLineEdit>("DF(0)")->setText(QLatin1String(c.minDF));
        Find<QLineEdit>("DF(1)")->setText(QLatin1String(c.maxDF));
        Find<QLineEdit>("SecDF")->setText(QLatin1String(c.secMinDF));
        Find<QCheckBox>("Abbrev")->setChecked(c.abbrev);
        Find<QCheckBox>("Port")->setChecked(c.porter);
        Index();
        prompter_.ExpectAllShown();
        EXPECT_EQ(termsOf(*w.Session().TDM), c.words);
        EXPECT_EQ(w.Session().TDM->DocCount(), c.wordDocs);
        EXPECT_EQ(termsOf(*w.Session().Tags), c.tags);
        EXPECT_EQ(w.Session().Users->DocCount(), 6);
    }
}

// Every index keeps every term, however many share an initial: 1,003 words beginning with
// "w", 1,350 links that all begin "t.co/" (with either scheme) and 1,300 users beginning
// with a capital. Each index lists its terms in the order of first appearance, its first
// 1,000 of an initial as the per-letter limit of 1,000 gave them; the log leaves nothing
// out. A second run's table lens alone follows the scroll bars.
TEST_F(IndexingTest, EveryIndexKeepsEveryTermWhateverItsInitial) {
    QByteArray bytes = "DateTime\tUser\tTweet\tSent+\tSent-\tSentSum\n";
    auto word = [](int k) {
        QByteArray w = "w";
        for (int d = 676; d >= 1; d /= 26) w += static_cast<char>('a' + k / d % 26);
        return w;
    };
    Terms links, users;
    for (int t = 0; t < 1300; ++t) {
        const QByteArray user = "User" + QByteArray::number(10000 + t);
        users.push_back(user.toStdString());
        bytes += "x\t" + user + "\t";
        for (int k = 0; k < 17 && t * 17 + k < 1003; ++k) bytes += word(t * 17 + k) + " ";
        const QByteArray link = (t % 2 ? "https://t.co/" : "http://t.co/") + QByteArray::number(t, 36);
        links.push_back(link.toStdString());
        bytes += link + " tail\t1\t0\t1\n";
    }
    // Fifty links more, each a second time in a later tweet.
    for (int t = 0; t < 50; ++t) {
        const QByteArray link = "https://t.co/again" + QByteArray::number(t);
        links.push_back(link.toStdString());
        bytes += "x\tUser10000\t" + link + " tail\t1\t0\t1\n";
        bytes += "x\tUser10001\t" + link + " tail\t1\t0\t1\n";
    }
    const QString path = Dir("lists") + QStringLiteral("/many.txt");
    WriteFile(path, bytes);
    ExpectNoDateNote();
    MainWindow &w = Load(path);
    Find<QLineEdit>("DF(0)")->setText(QStringLiteral("0"));
    Find<QLineEdit>("SecDF")->setText(QStringLiteral("1"));
    Index();
    prompter_.ExpectAllShown();

    ASSERT_EQ(links.size(), 1350u);
    EXPECT_EQ(termsOf(*w.Session().Links), links);
    EXPECT_EQ(termsOf(*w.Session().Users), users);
    // "tail", in every tweet, lies above the word index's "Max DF (%)" bound.
    const Terms words = termsOf(*w.Session().TDM);
    ASSERT_EQ(words.size(), 1003u);
    EXPECT_EQ(words.front(), "waaa");
    EXPECT_EQ(words.back(), "wbmo");
    for (const TermDocumentMatrix *index : {w.Session().TDM.get(), w.Session().Links.get(), w.Session().Users.get()})
        EXPECT_EQ(index->DroppedTermCount(), 0);

    // The same links and users under the limit of 1,000 terms per initial: the first 1,000
    // of the bucket are the window's first 1,000.
    for (const auto &[field, url, kept] : {std::tuple{w.Session().Corpus->URLField(), true, termsOf(*w.Session().Links)},
                                           std::tuple{w.Session().Corpus->AuthorField(), false, termsOf(*w.Session().Users)}}) {
        SCOPED_TRACE(url ? "links" : "users");
        TermDocumentMatrix limited;
        w.Session().Corpus->FieldExpressed(field, true);
        limited.AssignText(*w.Session().Corpus, w.Session().Corpus->DocumentCount(), url);
        w.Session().Corpus->FieldExpressed(field, false);
        limited.Preprocess(true, false, 3, "", false);
        limited.BuildVocab(0, 999);
        limited.BuildTDM(1, w.Session().Corpus->DocumentCount());
        ASSERT_EQ(limited.TermCount(), 1000);
        EXPECT_GT(limited.DroppedTermCount(), 0);
        EXPECT_EQ(termsOf(limited), Terms(kept.begin(), kept.begin() + 1000));
    }

    const QStringList lines = Log().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Building vocabulary...1004 index terms retained")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Counting Term-Doc occurrences..."))) << lines[3].toStdString();
    EXPECT_FALSE(Log().contains(QStringLiteral("left out")));

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 2) Index();
        const TableLens *lens = w.wordIndexView();
        ASSERT_NE(lens, nullptr);
        auto *rows = Find<QScrollBar>("TDMViewVScroller");
        rows->setValue(5 * run);
        EXPECT_EQ(lens->FirstRow(), 5 * run + 1);
        EXPECT_EQ(lens->RowName(lens->FirstRow()), w.Session().TDM->Term(5 * run + 1));
        rows->setValue(0);
    }
}

TEST_F(IndexingTest, CorpusWithoutHashtagsLinksOrMentionsIsIndexed) {
    QByteArray bytes = "DateTime\tUser\tTweet\tSent+\tSent-\tSentSum\n";
    for (const char *line : {"x\tann\tplain words about nothing much at all\t1\t0\t1\n",
                             "x\tbob\tmore plain words about something else\t1\t0\t1\n",
                             "x\tann\tand the last plain tweet of three\t1\t0\t1\n"})
        bytes += line;
    const QString path = Dir("lists") + QStringLiteral("/plain.txt");
    WriteFile(path, bytes);
    ExpectNoDateNote();
    MainWindow &w = Load(path);
    Index();
    prompter_.ExpectAllShown();
    EXPECT_EQ(termsOf(*w.Session().TDM), (Terms{"about", "words"})); // "plain" is in more than Max DF 1.5 = 2 tweets
    // An index without terms holds the placeholder term alone.
    for (const auto *index : {w.Session().Tags.get(), w.Session().Links.get(), w.Session().Mentions.get()}) {
        EXPECT_EQ(termsOf(*index), Terms{"foo"});
        EXPECT_EQ(index->DocFreq(1), 0);
    }
    EXPECT_EQ(termsOf(*w.Session().Users), Terms{"ann"});
    EXPECT_EQ(TabCaptions(), (QStringList{"Words (2)", "Tags (1)", "Links (1)", "Mentions (1)", "Users (1)"}));
    EXPECT_EQ(Status(), QStringLiteral("All done :-)"));
    EXPECT_EQ(TweetViewHeaders().size(), 9);
}

// The hashtag index and its list take each tag whole, as the hashtag field lists it: a tag
// and a longer tag it starts stay apart, digits, "_" and letters of other scripts stay in
// the tag, long tags are kept; case folds and two-letter tags go as for words.
TEST_F(IndexingTest, HashtagIndexKeepsWholeTags) {
    QByteArray bytes = "DateTime\tUser\tTweet\tSent+\tSent-\tSentSum\n";
    for (const char *line : {"x\tann\t#Oscars tonight #oscars2015. \xF0\x9F\x8E\xAC\t1\t0\t1\n",
                             "x\tbob\tRT @ann: #oscars2015 #\xC3\xA9xito, #new_york #AI\t1\t0\t1\n",
                             "x\tcy\t#\xE6\x9D\xB1\xE4\xBA\xAC #BlackLivesMatter! #COVID19 #oscars\t1\t0\t1\n"})
        bytes += line;
    const QString path = Dir("lists") + QStringLiteral("/tags.txt");
    WriteFile(path, bytes);
    ExpectNoDateNote();
    MainWindow &w = Load(path);
    Find<QLineEdit>("SecDF")->setText(QStringLiteral("1"));
    Index();
    prompter_.ExpectAllShown();
    const Terms tags{"oscars", "oscars2015", "\xC3\xA9xito", "new_york", "\xE6\x9D\xB1\xE4\xBA\xAC",
                     "blacklivesmatter", "covid19"};
    Terms indexed = termsOf(*w.Session().Tags);
    std::sort(indexed.begin(), indexed.end());
    Terms expected = tags;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(indexed, expected);
    const int32_t oscars = w.Session().Tags->TermIndex("oscars");
    ASSERT_GT(oscars, 0);
    EXPECT_EQ(w.Session().Tags->DocFreq(oscars), 2);
    EXPECT_EQ(w.Session().Tags->DocFreq(w.Session().Tags->TermIndex("oscars2015")), 2);
    EXPECT_EQ(TabCaptions().at(1), QStringLiteral("Tags (7)"));
}

TEST_F(IndexingTest, TweetListColumnsFollowTheLayout) {
    struct Case {
        const char *name;
        const char *file;
        bool radian, sortNote;
        QStringList headers;
        std::vector<bool> right;
    };
    const std::vector<bool> nine = {false, false, false, false, false, true, true, false, false};
    auto with = [&](std::initializer_list<bool> more) {
        std::vector<bool> v = nine;
        v.insert(v.end(), more);
        return v;
    };
    const Case cases[] = {
        {"layout 7: nine columns", "index7.txt", false, false,
         {"DateTime", "DateTime", "User", "Tweet", "Extracted Links", "Sent+", "Sent-", "HashTags", "Mentions"}, nine},
        {"layout 8: fourteen columns", "layout8.txt", false, true,
         {"DateTime", "DateTime", "UserName", "Tweet", "Link URL", "Sent+", "Sent-", "HashTags", "Mentions",
          "Followers", "Following", "Retweeted", "Time Zone", "CorpIdx"},
         with({true, true, false, false, false})},
        {"layout 9: twelve columns", "layout9.txt", true, false,
         {"PUBLISH_DATE", "PUBLISH_DATE", "AUTHOR", "CONTENT", "LINK", "SENT_POS", "SENT_NEG", "HashTags",
          "Mentions", "EXTRA_15", "EXTRA_14", "CorpIdx"},
         with({true, true, false})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Renew();
        LoadFixture(c.file, c.radian, c.sortNote);
        Index();
        prompter_.ExpectAllShown();
        EXPECT_EQ(TweetViewHeaders(), c.headers);
        auto *list = Find<QTreeWidget>("TweetView");
        for (int i = 0; i < list->columnCount(); ++i) {
            const bool right = list->headerItem()->textAlignment(i) & Qt::AlignRight;
            EXPECT_EQ(right, c.right[static_cast<size_t>(i)]) << i;
        }
        QApplication::processEvents(); // the columns are fitted to their headers at the next turn
        const int last = c.headers.size() > 9 ? list->columnCount() - 1 : list->columnCount();
        for (int i = 0; i < last; ++i) EXPECT_GE(list->columnWidth(i), list->header()->sectionSizeHint(i)) << i;
        if (c.headers.size() > 9) {
            EXPECT_LE(list->columnWidth(list->columnCount() - 1), 1); // CorpIdx, hidden
        }
        EXPECT_TRUE(list->isSortingEnabled());
        EXPECT_EQ(list->header()->sortIndicatorSection(), 0);
        EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    }
}

// A refused run shows one message, changes no index, no log and no caption.
TEST_F(IndexingTest, UnusableBoxesAndNoTickedFieldAreRefused) {
    const QString fix = QStringLiteral(". Please correct it before creating the indexes");
    const QString documents = QStringLiteral("a whole number of documents, 0 or more");
    struct Case {
        const char *name;
        const char *box; // nullptr: untick the Tweet field
        const char *text;
        QString message;
    };
    const Case cases[] = {
        {"Max # Docs 0", "MaxDocCount", "0",
         "The \"Max # Docs\" (Load Options) box must hold a whole number of tweets, 1 or more" + fix},
        {"Max # Docs not a number", "MaxDocCount", "all",
         "The \"Max # Docs\" (Load Options) box must hold a whole number of tweets, 1 or more" + fix},
        {"Min Chars empty", "MinChars", "",
         "The \"Min Chars\" (Word Index Options) box must hold a whole number from 1 to 255" + fix},
        {"Min Chars 256 (no wrap to its low byte)", "MinChars", "256",
         "The \"Min Chars\" (Word Index Options) box must hold a whole number from 1 to 255" + fix},
        {"Min Chars 0.4, which rounds to 0", "MinChars", "0.4",
         "The \"Min Chars\" (Word Index Options) box must hold a whole number from 1 to 255" + fix},
        {"Min DF not a number", "DF(0)", "two", "The \"Min DF\" (Word Index Options) box must hold " + documents + fix},
        {"Max DF negative", "DF(1)", "-1", "The \"Max DF (%)\" (Word Index Options) box must hold " + documents + fix},
        {"Max DF beyond 32 bits", "DF(1)", "3000000000",
         "The \"Max DF (%)\" (Word Index Options) box must hold " + documents + fix},
        {"second Min DF empty", "SecDF", " ",
         "The \"Min DF\" (Index Options for Tags, Links, Users, Mentions) box must hold " + documents + fix},
        {"no field ticked", nullptr, nullptr,
         QStringLiteral("No field is ticked in the Field List. Please tick the fields to build the word index from "
                        "(usually the Tweet field) before creating the indexes")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Renew();
        MainWindow &w = LoadFixture("index7.txt");
        Index();
        const auto words = w.Session().TDM, users = w.Session().Users;
        const TableLens *lens = w.wordIndexView();
        const QString log = Log();
        const QStringList captions = TabCaptions();
        Find<QLabel>("IndexingStatus")->setText(QStringLiteral("before"));

        if (c.box) Find<QLineEdit>(c.box)->setText(QLatin1String(c.text));
        else Find<QListWidget>("FieldList")->item(2)->setCheckState(Qt::Unchecked);
        ExpectRefusal(c.message);
        Index();
        prompter_.ExpectAllShown();
        EXPECT_EQ(w.Session().TDM, words);
        EXPECT_EQ(w.Session().Users, users);
        EXPECT_EQ(w.wordIndexView(), lens);
        EXPECT_EQ(Log(), log);
        EXPECT_EQ(TabCaptions(), captions);
        EXPECT_EQ(Status(), QStringLiteral("before"));
        ExpectNothingLeftRunning(w);
    }
}

// While the run yields, the commands that would start another load, indexing or build are
// disabled and ignored, the busy pointer shows, and a close waits for the run to end.
TEST_F(IndexingTest, WhileIndexingCommandsAreIgnoredAndClosingWaits) {
    MainWindow &w = LoadFixture("index7.txt");
    const int32_t fields = w.Session().Corpus->FieldCount();
    int checks = 0;
    QTimer::singleShot(0, &w, [&] {
        ++checks;
        EXPECT_TRUE(w.OperationRunning());
        EXPECT_GT(BusyPointer::Depth(), 0);
        EXPECT_EQ(Log(), QStringLiteral("Assigning text for processing..."));
        EXPECT_EQ(Status(), QStringLiteral("Building word index..."));
        for (const char *name : {"DoIndex", "LoadCorpus", "GetCorpusFilePath", "BuildModels", "FieldList",
                                 "ExpertPanel", "GetTL", "EventList"})
            EXPECT_FALSE(Find(name)->isEnabled()) << name;
        emit Find<QPushButton>("DoIndex")->clicked();
        emit Find<QPushButton>("LoadCorpus")->clicked();
        EXPECT_EQ(Log(), QStringLiteral("Assigning text for processing..."));
        w.close();
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.isVisible());
    });
    Index();
    prompter_.ExpectAllShown();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(w.Session().Corpus->FieldCount(), fields);
    EXPECT_EQ(Log().count(QStringLiteral("Assigning text")), 1);
    EXPECT_EQ(Status(), QStringLiteral("All done :-)"));
    EXPECT_EQ(BusyPointer::Depth(), 0);
    EXPECT_TRUE(Find("DoIndex")->isEnabled());
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.isVisible()); // the close asked for during the run
}

} // namespace
} // namespace quillmap::testing
