// Loading a tweet corpus from the main window: layout choice, field roles, derived fields,
// time order, captions, option boxes, the document viewer and the field list, failures,
// the command line, Browse, and what the window allows while a load runs.
#include "platform/BusyPointer.h"
#include "tests/app/MainWindowTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <map>
#include <vector>

namespace quillmap::testing {
namespace {

using Column = std::vector<std::string>;

// The words the sort box must show. ExpectSortNote compares against them, so a changed message in
// the window needs the same change here.
const QString sortNote = QStringLiteral("Documents need to be sorted. This might take a moment...");
// The progress label's full text after a completed load. It accumulates one line per stage,
// separated by CR LF, and reads the same for layouts 7, 8 and 9.
const QString allDone = QStringLiteral(
    "Converting Dates to native format...\r\nExtracting hashtags and mentions to new fields...\r\nAll done :)");

// Tests queue the message boxes they expect, start a window, load a small file through the real
// controls and then compare the corpus with what the window shows. The helpers read the current
// window, so a test must call StartWindow before it uses them.
class LoadingTest : public WindowSandbox {
protected:
    // No window is started here. A test may first have to queue boxes or put a file in place, as
    // the command-line test does, where the load already runs inside StartWindow.
    void SetUp() override {
        WindowSandbox::SetUp();
        PutSfdpOnPath();
        PutStopLists();
    }

    // Dereferences window_ without a check, so calling this before StartWindow is undefined
    // behaviour. FieldNames, Cells and Caption go through it.
    MainWindow &Window() { return *window_; }

    // Types the path, sets the Radian6 tick and presses "Load Twitter File".
    void Load(const QString &path, bool radian = false) {
        // Set on every load, in both directions, so a tick left by an earlier Load in the same
        // window cannot turn a later file into a Radian6 one.
        Find<QCheckBox>("Radian")->setChecked(radian);
        PressLoad(path);
    }
    // A copy of a fixture in the sandbox, under a name of the test's choice.
    QString PutFixture(const char *fixtureName, const QString &name) {
        // The name matters beyond telling files apart: it appears in the window caption, and a
        // trailing "_" suppresses the short-link question for a layout-8 file.
        return Put(name, ReadFile(fixture(fixtureName)));
    }

    // Queues the yes/no box that a layout-8 load opens with. Call it before Load, because the box
    // is answered while Load is still running. The text names the output file as the path plus
    // "_", so pass the same path that is loaded. whileShown runs while the box is up, which lets a
    // test look at the window in the middle of a load.
    void ExpectShortLinkQuestion(const QString &path, Answer answer = Answer::No,
                                 std::function<void()> whileShown = {}) {
        prompter_.Expect({BoxStyle::YesNo, QStringLiteral("Expanding Short URLs"),
                          "Quillmap can attempt to resolve Short URLs. This may take several minutes depending on "
                          "the size of the file. \r\nThe resolved URLs will be saved to a new file named " +
                              path +
                              "_ .\r\nUsing this file in future sessions will result in faster load times.",
                          answer, false, std::move(whileShown)});
    }
    // Queue this after the short-link question and before Load, and only for a file whose rows
    // really get sorted. A file in exactly reversed order, such as layout7.txt, is turned round
    // without this note.
    void ExpectSortNote(std::function<void()> whileShown = {}) {
        prompter_.Expect({BoxStyle::Ok, QStringLiteral("Ascending sort"), sortNote, Answer::Ok, false,
                          std::move(whileShown)});
    }
    // The box for a file that exists but yields no usable corpus. A missing file or a folder gets
    // a different box, with an exclamation style and its own text.
    void ExpectLoadError(const QString &path) {
        prompter_.Expect(
            {BoxStyle::OkCritical, QStringLiteral("Load Error"), QStringLiteral("There was an error loading ") + path});
    }

    // Names in field order, so the position in the result is the field number that the roles and
    // Cells use.
    std::vector<std::string> FieldNames() {
        std::vector<std::string> names;
        for (int f = 0; f < Window().Session().Corpus->FieldCount(); ++f) names.push_back(Window().Session().Corpus->FieldName(f));
        return names;
    }
    // One field of every document in the corpus's current row order. After a sorted load that is
    // time order, not file order, so comparing the author column shows how the rows were moved.
    Column Cells(uint8_t field) {
        Column cells;
        for (int32_t d = 0; d < Window().Session().Corpus->DocumentCount(); ++d) cells.push_back(Window().Session().Corpus->Text(d, field));
        return cells;
    }
    // Each entry's text, with "+" in front when it is ticked.
    std::vector<std::string> ListEntries() {
        // Reads the list widget, not the corpus. The two can differ: a field without a usable
        // role, like the elapsed time after a bad date, exists in the corpus but has no entry
        // here.
        std::vector<std::string> entries;
        auto *list = Find<QListWidget>("FieldList");
        for (int i = 0; i < list->count(); ++i) {
            std::string entry = list->item(i)->checkState() == Qt::Checked ? "+" : "";
            entry += list->item(i)->text().toStdString();
            entries.push_back(std::move(entry));
        }
        return entries;
    }
    // Matches the whole text and returns null when no entry has it. The tests call setCheckState
    // on the result directly, so the entry must be listed at that point.
    QListWidgetItem *Entry(const char *text) {
        auto found = Find<QListWidget>("FieldList")->findItems(QLatin1String(text), Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    QString DocViewText() { return Find<QPlainTextEdit>("DocView")->toPlainText(); }
    QString Caption(const QString &tail) { return Window().baseCaption() + tail; }
    bool Enabled(const char *name) { return Find(name)->isEnabled(); }
};

// A layout-7 file of n tweets in file order with dates that cannot be read (so the rows
// keep their order): tweet k (from 1) reads "tweet number k".
QByteArray generatedTweets(int n) {
    // The header line does not become a tweet, so n tweets are loaded from n + 1 lines. Six
    // columns select layout 7, which asks no short-link question, but the unreadable date "x"
    // makes the load end with a note that the test must expect.
    QByteArray text = "DateTime\tUser\tTweet\tSent+\tSent-\tSentSum\n";
    for (int k = 1; k <= n; ++k)
        text += "x\tuser" + QByteArray::number(k) + "\ttweet number " + QByteArray::number(k) + " with words\t1\t0\t1\n";
    return text;
}

// Field numbers by role. A 0 is ambiguous: for the date it is the first column, while for a role
// such as elapsed or cited it means that the layout has no such field.
struct Roles {
    int content, author, date, elapsed, url, keyWord, refList, cited;
    int pos, neg;
};

// Eight roles live in the corpus and the two sentiment roles in the window. The initialiser is
// positional, so its order must follow the members of Roles; a swap of two ints would still
// compile.
Roles rolesOf(const MainWindow &w) {
    const DocumentSet &c = *w.Session().Corpus;
    return {c.ContentField(), c.AuthorField(),  c.DateTimeField(), c.ElapsedTimeField(), c.URLField(),
            c.KeyWordField(), c.RefListField(), c.CitedField(),    w.posSentField(),     w.negSentField()};
}

// Uses EXPECT throughout, so one wrong role does not hide the others, and the failing line names
// the role.
void expectRoles(const Roles &got, const Roles &want) {
    EXPECT_EQ(got.content, want.content);
    EXPECT_EQ(got.author, want.author);
    EXPECT_EQ(got.date, want.date);
    EXPECT_EQ(got.elapsed, want.elapsed);
    EXPECT_EQ(got.url, want.url);
    EXPECT_EQ(got.keyWord, want.keyWord);
    EXPECT_EQ(got.refList, want.refList);
    EXPECT_EQ(got.cited, want.cited);
    EXPECT_EQ(got.pos, want.pos);
    EXPECT_EQ(got.neg, want.neg);
}

// One file to load together with all that must be true afterwards. question and sortNote say which
// boxes to queue, and docView is the viewer's text for document 1 in the final row order.
struct LayoutCase {
    const char *name;
    const char *file;
    bool radian;
    bool question;
    bool sortNote;
    int layout;
    std::vector<std::string> fieldNames;
    Roles roles;
    // Fields that are not listed go unchecked. The size of the first column listed also serves as
    // the expected number of tweets, so the map must not be empty.
    std::map<int, Column> cells; // field -> cells in row order
    const char *maxDf;
    const char *docView;
};

// The position is the field number: 0 to 15 are the file's sixteen columns, and 16, 17 and 18 are
// derived by the load. The unreadable-date test copies the first sixteen by position, so the order
// must not change.
const std::vector<std::string> layout8Names = {
    "DateTime",   "UserName",    "Tweet",     "Tweet ID",     "Real Name",     "Followers", "Following",
    "Public Lists", "Time Zone", "Geo coordinates", "User Tweets", "Retweeted", "Link URL",  "Sent+",
    "Sent-",      "NetSent",     "Elapsed_Hours", "HashTags",  "Mentions"};

// Twenty-five names: 23 columns of the export and the two derived ones. The loop begins at 7 so
// that the number in EXTRA_7 to EXTRA_17 is also the field number, which puts ELAPSED_HOURS at 18,
// HashTags at 23 and Mentions at 24.
std::vector<std::string> layout9Names() {
    std::vector<std::string> names = {"ARTICLE_ID", "HEADLINE", "AUTHOR", "CONTENT", "ARTICLE_URL", "MEDIA_PROVIDER",
                                      "PUBLISH_DATE"};
    for (int i = 7; i < 18; ++i) names.push_back("EXTRA_" + std::to_string(i));
    for (const char *n : {"ELAPSED_HOURS", "LINK", "SENT_POS", "SENT_NEG", "NOTE", "HashTags", "Mentions"})
        names.push_back(n);
    return names;
}

// Runs the same checks over three files, from the corpus outwards to the captions, the lists, the
// viewer and the enabled state of the commands.
TEST_F(LoadingTest, LoadsEachTweetLayoutWithItsRolesDerivedFieldsAndTimeOrder) {
    // Elapsed hours derived by the load count the hour boundaries crossed, not full hours. In
    // layout 8, 08:59:59 to 09:00:00 is one second but gives 1, and 00:00:00 on the next day gives
    // 16 although only 15 full hours have passed. In layout 7, 22:00:00 to 09:15:00 on the next
    // day gives 11. The cells are listed in time order, so the authors bob, dan, ann, cat of
    // layout 8 differ from the file's ann, bob, cat, dan.
    const LayoutCase cases[] = {
        {"layout 7: header row, compact dates ending in Z, newest first (reversed without a note)",
         "layout7.txt", false, false, false, 7,
         {"DateTime", "User", "Tweet", "Sent+", "Sent-", "SentSum", "Extracted Links", "Elapsed_Hours", "HashTags",
          "Mentions"},
         {2, 1, 0, 7, 6, 8, 9, 0, 3, 4},
         {{0, {"01/05/11 22:00:00", "01/05/11 23:59:59", "02/05/11 09:15:00"}},
          {1, {"cat", "bob", "ann"}},
          {2, {"Reading  and more", "Late night [#] [#]", "Morning all [#]  [@]"}},
          {5, {"2", "-2", "1"}},
          {6, {" http://example.com/page", "", " http://bit.ly/abc123"}},
          {7, {"0", "1", "11"}},
          {8, {"", " coffee tea", " coffee"}},
          {9, {"", "", " bob"}}},
         "1.5", "Tweet: Reading  and more\n"},
        {"layout 8: sixteen columns, CR LF lines, out of time order (sorted after the note)", "layout8.txt", false,
         true, true, 8, layout8Names,
         {2, 1, 0, 16, 12, 17, 18, 11, 13, 14},
         {{0, {"01/05/11 08:59:59", "01/05/11 09:00:00", "01/05/11 10:30:00", "02/05/11 00:00:00"}},
          {1, {"bob", "dan", "ann", "cat"}},
          {2, {"RT [@]: first [#] ", "[#] [#] [#] [@] [@]", "Hello [#] see  [@]", "no tags here "}},
          {12, {"", "", " http://t.co/abcdef", " http://x.co/lnk"}},
          {15, {"-1", "0", "1", "2"}},
          {16, {"0", "1", "2", "16"}},
          {17, {" news", " a b", " World", ""}},
          {18, {" ann", " dan", " bob", ""}}},
         "2", "Tweet: RT [@]: first [#] \n"},
        {"layout 9: Radian6 export, 23 named columns, its own dates and elapsed times", "layout9.txt", true, false,
         false, 9, layout9Names(),
         {3, 2, 6, 18, 19, 23, 24, 0, 20, 21},
         {{2, {"eve", "fay", "gus"}},
          {3, {"Opening day [#] at  for [@]", "More news  [#]", "Quiet evening with friends and family"}},
          {6, {"01/05/2011 10:00", "01/05/2011 11:30", "01/05/2011 15:05"}},
          {18, {"0", "1", "5"}},
          {19, {" http://shop.example/new", "http://given.example/x", ""}},
          {23, {" launch", " launch", ""}},
          {24, {" all", "", ""}}},
         "1.5", "CONTENT: Opening day [#] at  for [@]\n"},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own window because a role can outlive a load: layout 7 sets no
        // retweet role and would keep field 11 from a layout-8 load, where this table expects 0.
        Renew();
        MainWindow &w = StartWindow();
        const QString path = PutFixture(c.file, QLatin1String(c.file));
        // Both boxes must be queued before Load, in the order in which they appear: first the
        // question, then the sort note.
        if (c.question) ExpectShortLinkQuestion(path);
        if (c.sortNote) ExpectSortNote();
        Load(path, c.radian);
        prompter_.ExpectAllShown();

        const int32_t n = w.Session().Corpus->DocumentCount();
        // An ASSERT, since the row-by-row comparisons below mean little when the number of tweets
        // is already wrong.
        ASSERT_EQ(n, static_cast<int32_t>(c.cells.begin()->second.size()));
        EXPECT_EQ(w.corpusFormat(), c.layout);
        EXPECT_EQ(FieldNames(), c.fieldNames);
        expectRoles(rolesOf(w), c.roles);
        for (const auto &[field, cells] : c.cells) {
            SCOPED_TRACE("field " + std::to_string(field));
            EXPECT_EQ(Cells(static_cast<uint8_t>(field)), cells);
        }

        // Captions, progress and option boxes.
        EXPECT_EQ(w.windowTitle(), Caption(QStringLiteral(" [%1, %2 tweets loaded]").arg(QLatin1String(c.file)).arg(n)));
        EXPECT_EQ(Find<QLabel>("LoadProgress")->text(), allDone);
        // A load overwrites the option boxes from the number of tweets: the document limit becomes
        // n, the lower frequency bound is 2 for these tiny files, and the upper one is half of n,
        // so 3 tweets give 1.5.
        EXPECT_EQ(Text("MaxDocCount"), QString::number(n));
        EXPECT_EQ(Text("DF(0)"), QStringLiteral("2"));
        EXPECT_EQ(Text("DF(1)"), QLatin1String(c.maxDf));
        EXPECT_EQ(w.openDialogFileName(), path);
        EXPECT_EQ(w.openDialogFileTitle(), QLatin1String(c.file));

        // Field list: every field, only the content field ticked and included.
        std::vector<std::string> entries = c.fieldNames;
        // The content field differs by layout, 2 for layouts 7 and 8 but 3 for layout 9, so the
        // tick mark goes in by role instead of by a fixed position.
        entries[static_cast<size_t>(c.roles.content)].insert(0, "+");
        EXPECT_EQ(ListEntries(), entries);
        for (int f = 0; f < w.Session().Corpus->FieldCount(); ++f)
            EXPECT_EQ(w.Session().Corpus->FieldExpressed(static_cast<uint8_t>(f)), f == c.roles.content) << f;

        // Viewer on document 1.
        EXPECT_EQ(Text("DocViewIndex"), QStringLiteral("1"));
        // The viewer counts documents from 1 while corpus rows count from 0, so this is row 0
        // after sorting, the earliest tweet.
        EXPECT_EQ(DocViewText(), QLatin1String(c.docView));
        EXPECT_EQ(Find<QLabel>("DocCountLbl")->text(), QStringLiteral("/%1").arg(n));
        auto *scroll = Find<QScrollBar>("DocViewScroll");
        EXPECT_EQ(scroll->minimum(), 1);
        EXPECT_EQ(scroll->maximum(), n);
        EXPECT_EQ(scroll->value(), 1);
        // isVisibleTo asks whether the frame would show if the window did, so the answer does not
        // depend on the window being on the screen.
        EXPECT_TRUE(Find<QGroupBox>("TDM_Frame")->isVisibleTo(&w));

        // Commands: indexing and the event file now have a corpus; nothing is left locked.
        EXPECT_FALSE(w.OperationRunning());
        EXPECT_TRUE(Enabled("DoIndex"));
        EXPECT_TRUE(Enabled("GetTL"));
        EXPECT_TRUE(Enabled("EventList"));
        EXPECT_TRUE(Enabled("LoadCorpus"));
        EXPECT_EQ(Find<QComboBox>("EventList")->count(), 0);
        // Both are checked because a busy pointer that is not released could survive in the
        // counter or as Qt's application-wide override cursor.
        EXPECT_EQ(BusyPointer::Depth(), 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// The unit has to be chosen before the load, because the elapsed-time field is named and filled
// during it.
TEST_F(LoadingTest, IntervalUnitChosenBeforeTheLoadNamesAndCountsTheElapsedTimeField) {
    MainWindow &w = StartWindow();
    auto *units = Find<QComboBox>("ETI_Combo");
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the signal is sent by hand to reach the window's handler.
    units->setCurrentIndex(3);
    emit units->activated(3); // "Days"
    const QString path = PutFixture("layout8.txt", QStringLiteral("tweets.txt"));
    ExpectShortLinkQuestion(path);
    ExpectSortNote();
    Load(path);
    EXPECT_EQ(w.Session().Corpus->FieldName(16), "Elapsed_Days");
    // One midnight: only the 2 May tweet is on day 1. Equal keys keep the file's order.
    EXPECT_EQ(Cells(16), (Column{"0", "0", "0", "1"}));
    // On days 0, 0, 0 and 1 the order is ann, bob, dan, cat. The same file sorted by hours gives
    // bob, dan, ann, cat, so the coarser unit also changes the row order.
    EXPECT_EQ(Cells(1), (Column{"ann", "bob", "dan", "cat"}));
}

// The number of columns in the first line decides: seven select layout 7, and eight or sixteen
// select layout 8. The cases sit on that boundary and on first lines too long to be judged from a
// short leading piece of the file.
TEST_F(LoadingTest, ColumnsOfTheFirstLineChooseTheLayout) {
    // Three columns, to which each case appends the rest of its second line. It ends without a tab
    // or line end, so the appended text must begin with a tab.
    const QByteArray second = "x\tbob\tanother tweet text long enough";
    const QByteArray seven = "x\tann\tfirst half\tsecond half\t0.5\t0\t1\n" + second + "\t1\t0\t1\t0\n";
    const QByteArray eight = "x\tann\ta tweet that is long enough\t1\t2\t3\t4\t5\n" + second + "\t1\t2\t3\t4\t5\n";
    // 340 CJK characters (1,020 bytes) in the tweet, so the tabs after it
    // lie beyond the first 1,024 bytes.
    QByteArray cjk;
    for (int k = 0; k < 340; ++k) cjk += "\xE6\xBC\xA2";
    // The tweet's 1,020 bytes follow the 6 bytes of "x", "ann" and their tabs, so the first tab
    // after the tweet is at byte offset 1,026. Counting columns in the first 1,024 bytes would
    // find just three.
    const QByteArray sixteen = "x\tann\t" + cjk + "\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\n" + second + "\t1\t0\t1\n";
    const QByteArray longSixteen =
        "x\tann\t" + QByteArray(70000, 'a') + "\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\n" + second + "\t1\t0\t1\n";
    // The reverse check: sixteen columns in the second line must not change the choice that the
    // first line has made.
    const QByteArray sevenThenSixteen =
        "x\tann\ta first tweet long enough to stay\t1\t0\t1\t0\n" + second + "\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\n";
    // layout is also what the loop uses to decide whether to expect the short-link question and
    // which name field 1 must have.
    struct Case {
        const char *name;
        QByteArray bytes;
        int layout;
    } cases[] = {
        {"exactly seven columns", seven, 7},
        {"eight columns", eight, 8},
        {"a 16-column first line whose tweet is 340 CJK characters", sixteen, 8},
        {"a 16-column first line longer than a read block (64 KiB)", longSixteen, 8},
        {"seven columns, then a line of sixteen", sevenThenSixteen, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Renew();
        MainWindow &w = StartWindow();
        const QString path = Put(QStringLiteral("tweets.txt"), c.bytes);
        if (c.layout == 8) ExpectShortLinkQuestion(path);
        // The date column holds "x" in both lines, so every case ends with the note on unreadable
        // dates. It comes after the question, hence the order of these calls.
        ExpectNoDateNote();
        Load(path);
        prompter_.ExpectAllShown();
        EXPECT_EQ(w.corpusFormat(), c.layout);
        EXPECT_EQ(w.Session().Corpus->FieldName(1), c.layout == 7 ? "User" : "UserName");
        // Both lines count as tweets: a first line with ordinary content is not taken for a
        // header.
        EXPECT_EQ(w.Session().Corpus->DocumentCount(), 2);
    }
}

// The same content as the other layout-8 tests, so the missing question can come from the file
// name alone. The sort is independent of it and still announces itself.
TEST_F(LoadingTest, FileEndingInUnderscoreIsLoadedWithoutTheShortLinkQuestion) {
    MainWindow &w = StartWindow();
    const QString path = PutFixture("layout8.txt", QStringLiteral("tweets.txt_"));
    ExpectSortNote(); // and no question
    Load(path);
    EXPECT_EQ(w.windowTitle(), Caption(QStringLiteral(" [tweets.txt_, 4 tweets loaded]")));
    EXPECT_EQ(w.Session().Corpus->FieldCount(), 19);
}

// Without a configured expansion service the answer Yes is told so and loads the links as
// they are.
TEST_F(LoadingTest, AnsweringYesToTheShortLinkQuestionLoadsTheLinksAsTheyAre) {
    MainWindow &w = StartWindow();
    const QString path = PutFixture("layout8.txt", QStringLiteral("tweets.txt"));
    // The answer Yes leads to a second box at once, before the sort note, so the three
    // expectations stand in that order.
    ExpectShortLinkQuestion(path, Answer::Yes);
    prompter_.Expect({BoxStyle::OkInfo, QStringLiteral("Expanding Short URLs"),
                      QStringLiteral("No URL-expansion service is configured, so the links are loaded as they are."),
                      Answer::Ok, true});
    ExpectSortNote();
    Load(path);
    // Same cells as when the answer is No, listed in time order: bob and dan have no link, ann and
    // cat have one each.
    EXPECT_EQ(Cells(12), (Column{"", "", " http://t.co/abcdef", " http://x.co/lnk"}));
    // The question promises a new file with "_" at the end of its name. Without a service nothing
    // is expanded, so that file must not appear.
    EXPECT_FALSE(QFileInfo::exists(path + "_"));
    EXPECT_EQ(Find<QLabel>("LoadProgress")->text(), allDone);
    EXPECT_EQ(w.windowTitle(), Caption(QStringLiteral(" [tweets.txt, 4 tweets loaded]")));
}

// A date that cannot be read: no sort, no elapsed-time role (also none left from the
// earlier load) and no list entry for that field; the list still ticks the fields it names.
TEST_F(LoadingTest, UnusableDateKeepsFileOrderAndClearsTheElapsedTimeRole) {
    const struct {
        const char *name;
        const char *date;
        // The note shows the date as the load converted it: day 02, an empty month and year 11
        // give "02//11 00:00:00". Tweets are counted from 1 in file order, so the third one is
        // cat's.
        const char *note; // the end of the load's note on dates that cannot be read; none
    } cases[] = {
        {"month name that is no month", "Mon Xyz 02 00:00:00 +0000 2011",
         "1 of the 4 tweets has a date that cannot be read (the first is tweet 3, dated \"02//11 00:00:00\", which "
         "reads \"no tags here \"). No elapsed time was derived, so the tweets keep the file's order and cannot be "
         "split into time intervals."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Renew();
        MainWindow &w = StartWindow();
        // A good load comes first, so that the elapsed-time role really holds 16. Otherwise the
        // later check for 0 would also pass if the load never cleared it.
        const QString good = PutFixture("layout8.txt", QStringLiteral("good.txt"));
        ExpectShortLinkQuestion(good);
        ExpectSortNote();
        Load(good);
        ASSERT_EQ(w.Session().Corpus->ElapsedTimeField(), 16);

        QByteArray bytes = ReadFile(fixture("layout8.txt"));
        // Only cat's tweet has this date. One unreadable date among four is enough to give up the
        // elapsed time for the whole corpus.
        bytes.replace("Mon May 02 00:00:00 +0000 2011", c.date);
        const QString bad = Put(QStringLiteral("bad.txt"), bytes);
        ExpectShortLinkQuestion(bad); // and no sort note
        if (c.note) prompter_.Expect({BoxStyle::OkExclamation, QStringLiteral("Quillmap"), QString::fromUtf8(c.note)});
        Load(bad);
        prompter_.ExpectAllShown();

        EXPECT_EQ(w.Session().Corpus->ElapsedTimeField(), 0);
        EXPECT_EQ(w.Session().Corpus->DateTimeField(), 0);
        // File order. The same file with readable dates ends as bob, dan, ann, cat.
        EXPECT_EQ(Cells(1), (Column{"ann", "bob", "cat", "dan"}));
        // The elapsed-time field still takes its place as field 16, so HashTags and Mentions keep
        // the numbers 17 and 18 even though field 16 plays no role.
        EXPECT_EQ(w.Session().Corpus->FieldCount(), 19);
        EXPECT_EQ(w.Session().Corpus->KeyWordField(), 17);
        EXPECT_EQ(w.Session().Corpus->RefListField(), 18);
        // Sixteen file columns plus the two derived lists give 18 entries for 19 fields. From here
        // on an entry's position no longer equals its field number.
        std::vector<std::string> entries(layout8Names.begin(), layout8Names.begin() + 16);
        entries[2] = "+Tweet";
        entries.push_back("HashTags");
        entries.push_back("Mentions");
        EXPECT_EQ(ListEntries(), entries);
        EXPECT_EQ(w.windowTitle(), Caption(QStringLiteral(" [bad.txt, 4 tweets loaded]")));
        EXPECT_TRUE(Enabled("DoIndex"));

        // HashTags is entry 16 of the list but field 17 of the corpus. Using the entry's position
        // as the field number would include field 16 instead, which the next two checks would
        // catch.
        Entry("HashTags")->setCheckState(Qt::Checked);
        EXPECT_TRUE(w.Session().Corpus->FieldExpressed(17));
        EXPECT_FALSE(w.Session().Corpus->FieldExpressed(16));
        EXPECT_EQ(DocViewText(), QStringLiteral("Tweet: Hello [#] see  [@]\nHashTags:  World\n"));
    }
}

// Alternates layouts in one window to show which roles a load replaces and that repeated loads do
// not add up.
TEST_F(LoadingTest, LaterLoadsSetTheirOwnLayoutsRoles) {
    MainWindow &w = StartWindow();
    const QString seven = PutFixture("layout7.txt", QStringLiteral("seven.txt"));
    const QString eight = PutFixture("layout8.txt", QStringLiteral("eight.txt"));
    Load(seven);
    ExpectShortLinkQuestion(eight);
    ExpectSortNote();
    Load(eight);
    expectRoles(rolesOf(w), {2, 1, 0, 16, 12, 17, 18, 11, 13, 14});

    // Each layout-7 load puts its links into a new last field; the retweet role of the
    // layout-8 load stays, since layout 7 sets none.
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        Load(seven);
        // Ten on both rounds: six file columns, the extracted links, the elapsed time, the
        // hashtags and the mentions. A field added on top of the previous load's would show as 11
        // in the second round.
        EXPECT_EQ(w.Session().Corpus->FieldCount(), 10);
        EXPECT_EQ(w.Session().Corpus->FieldName(6), "Extracted Links");
        expectRoles(rolesOf(w), {2, 1, 0, 7, 6, 8, 9, 11, 3, 4});
        EXPECT_EQ(ListEntries().size(), 10u);
        EXPECT_EQ(w.windowTitle(), Caption(QStringLiteral(" [seven.txt, 3 tweets loaded]")));
    }
}

// The sizes lie on both sides of 1,000 tweets and beyond the scroll bar's end of 32,000.
TEST_F(LoadingTest, OptionBoxesAndScrollBarFollowTheDocumentCount) {
    const struct {
        int n;
        const char *maxDf;
        // The values fit 2 plus one for each full thousand tweets: 999 gives 2, 1001 gives 3, and
        // 32005 gives 2 + 32 = 34. maxDf is simply n / 2, with its half kept.
        const char *minDf;
        int scrollEnd;
    } cases[] = {
        {999, "499.5", "2", 999},
        {1001, "500.5", "3", 1001},
        {32005, "16002.5", "34", 32000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        Renew();
        MainWindow &w = StartWindow();
        Find<QLineEdit>("MaxDocCount")->setText(QStringLiteral("10")); // set to 0 before reading
        ExpectNoDateNote();
        Load(Put(QStringLiteral("many.txt"), generatedTweets(c.n)));
        EXPECT_EQ(w.Session().Corpus->DocumentCount(), c.n);
        EXPECT_EQ(Text("MaxDocCount"), QString::number(c.n));
        EXPECT_EQ(Text("DF(1)"), QLatin1String(c.maxDf));
        EXPECT_EQ(Text("DF(0)"), QLatin1String(c.minDf));
        // The bar stops at 32,000 even when the corpus is larger. The label beside it still shows
        // the full count, 32005.
        EXPECT_EQ(Find<QScrollBar>("DocViewScroll")->maximum(), c.scrollEnd);
        EXPECT_EQ(Find<QLabel>("DocCountLbl")->text(), QStringLiteral("/%1").arg(c.n));
    }
}

// The limit is in bytes at two per character, and a record must exceed it. The length is that of
// the whole line with its tabs, not of the tweet alone.
TEST_F(LoadingTest, MinCharsBoxKeepsOnlyLongerRecords) {
    StartWindow();
    // Two bytes a character: 64 keeps records of 33 characters or more.
    Find<QLineEdit>("MinDocLen")->setText(QStringLiteral("63.5")); // 64, halves to even
    // The 6 characters of "x", "ann" and two tabs plus 26 letters make 32, or 64 bytes. That
    // equals the limit and is not above it, so ann's record is dropped, while bob's 33 characters
    // make 66 bytes and stay.
    QByteArray bytes = "x\tann\t" + QByteArray(26, 'a') + "\n"; // 32 characters
    bytes += "x\tbob\t" + QByteArray(27, 'b') + "\n";             // 33
    bytes += "x\tcat\t" + QByteArray(28, 'c') + "\n";             // 34
    ExpectNoDateNote();
    Load(Put(QStringLiteral("lengths.txt"), bytes));
    EXPECT_EQ(Cells(1), (Column{"bob", "cat"}));
}

TEST_F(LoadingTest, ViewerShowsTheTypedOrScrolledDocument) {
    MainWindow &w = StartWindow();
    ExpectNoDateNote();
    // Five documents more than the scroll bar can reach, so that typing a number beyond the bar's
    // end can be told apart from typing one beyond the corpus.
    Load(Put(QStringLiteral("many.txt"), generatedTweets(32005)));
    auto *index = Find<QLineEdit>("DocViewIndex");
    auto *scroll = Find<QScrollBar>("DocViewScroll");
    // The cases run in one window and depend on their order: the last three fall back to the
    // scroll bar's position, which is 32000 because the case before them typed 32003. For 2.5 the
    // row is 2.5 - 1 = 1.5, which rounds to 2 and so shows document 3, whereas the scroll bar
    // rounds 2.5 itself to 2.
    const struct {
        const char *name;
        const char *typed;
        const char *indexAfter;
        const char *shown; // tweet number
        int scrollAfter;
    } cases[] = {
        {"a document", "7", "7", "7", 7},
        {"leading number of the text", "12 and more", "12 and more", "12", 12},
        {"row halves to even: 2.5 shows document 3", "2.5", "2.5", "3", 2},
        {"beyond the scroll bar's end", "32003", "32003", "32003", 32000},
        {"beyond the corpus: the scroll bar's position", "32006", "32000", "32000", 32000},
        {"zero: the scroll bar's position", "0", "32000", "32000", 32000},
        {"no number: the scroll bar's position", "abc", "32000", "32000", 32000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        index->setText(QLatin1String(c.typed));
        // A number that names a document leaves the typed text alone, even "12 and more".
        // Otherwise the box is rewritten with the scroll bar's position.
        EXPECT_EQ(index->text(), QLatin1String(c.indexAfter));
        EXPECT_EQ(DocViewText(), QStringLiteral("Tweet: tweet number %1 with words\n").arg(QLatin1String(c.shown)));
        EXPECT_EQ(scroll->value(), c.scrollAfter);
    }
    // The other direction: moving the bar rewrites the index box and the viewer follows.
    scroll->setValue(41);
    EXPECT_EQ(index->text(), QStringLiteral("41"));
    EXPECT_EQ(DocViewText(), QStringLiteral("Tweet: tweet number 41 with words\n"));
    EXPECT_EQ(w.Session().Corpus->DocumentCount(), 32005);
}

TEST_F(LoadingTest, FieldTicksChooseTheShownFieldsAndTheWordIndexViewer) {
    MainWindow &w = StartWindow();
    Load(PutFixture("layout7.txt", QStringLiteral("seven.txt")));
    auto *wordIndex = Find<QGroupBox>("TDM_Frame");

    // The content field is the only one ticked after a load, so this leaves no field included. The
    // word-index frame then hides and the viewer is empty.
    Entry("Tweet")->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(w.Session().Corpus->FieldExpressed(2));
    EXPECT_FALSE(wordIndex->isVisibleTo(&w));
    EXPECT_EQ(DocViewText(), QString());

    // Any included field brings the frame back, not just the content field: here it is the author.
    Entry("User")->setCheckState(Qt::Checked);
    EXPECT_TRUE(w.Session().Corpus->FieldExpressed(1));
    EXPECT_TRUE(wordIndex->isVisibleTo(&w));
    EXPECT_EQ(DocViewText(), QStringLiteral("User: cat\n"));

    Entry("Elapsed_Hours")->setCheckState(Qt::Checked);
    // The viewer lists the ticked fields in field order, one line each, and a new index keeps the
    // ticks.
    Find<QLineEdit>("DocViewIndex")->setText(QStringLiteral("3"));
    EXPECT_EQ(DocViewText(), QStringLiteral("User: ann\nElapsed_Hours: 11\n"));

    // The next load lists the fields afresh, with only the content field ticked.
    Load(PutFixture("layout7.txt", QStringLiteral("seven.txt")));
    EXPECT_EQ(ListEntries()[1], "User");
    EXPECT_FALSE(w.Session().Corpus->FieldExpressed(1));
    EXPECT_EQ(DocViewText(), QStringLiteral("Tweet: Morning all [#]  [@]\n")); // still document 3
}

// The encoding is decided for a whole cell and for each cell separately, and only for display.
TEST_F(LoadingTest, CellsThatAreNotUtf8AreShownAsWindows1252) {
    MainWindow &w = StartWindow();
    // The lone byte E9 makes the cell invalid as UTF-8, although the three bytes E2 82 AC further
    // on would be a valid euro sign. Since the cell is read as a whole, these three must show as
    // three Windows-1252 characters.
    QByteArray bytes = "x\tann\tcaf\xe9 au lait \xe2\x82\xac for everyone\t1\t0\t1\n";
    bytes += "x\tbob\tna\xc3\xafve text long enough here\t1\t0\t1\n";
    ExpectNoDateNote();
    Load(Put(QStringLiteral("bytes.txt"), bytes));
    // The corpus keeps the file's bytes unchanged; the conversion belongs to the viewer.
    EXPECT_EQ(w.Session().Corpus->Text(0, 2), "caf\xe9 au lait \xe2\x82\xac for everyone");
    // The first cell is not valid UTF-8 as a whole; the field name around it still is.
    EXPECT_EQ(DocViewText(), QStringLiteral("Tweet: caf\u00e9 au lait \u00e2\u201a\u00ac for everyone\n"));
    // This cell is valid UTF-8, so its bytes C3 AF show as one character. The first cell's
    // fallback does not affect it.
    Find<QLineEdit>("DocViewIndex")->setText(QStringLiteral("2"));
    EXPECT_EQ(DocViewText(), QStringLiteral("Tweet: na\u00efve text long enough here\n"));
}

// A load that fails after a good one shows no success note, disables indexing and leaves
// nothing of the earlier corpus: the caption, the document count, the viewer and the field
// list are reset, since the earlier corpus is gone.
TEST_F(LoadingTest, FailedLoadLeavesTheWindowConsistent) {
    // Every file leaves fewer than two records: none, one and none. The middle case shows that a
    // single usable tweet is not accepted as a corpus.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty file", ""},
        {"one record long enough", "x\tann\ta tweet that is long enough\t1\t0\t1\nshort\n"},
        {"only short lines", "a\tb\tc\nd\te\tf\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Renew();
        MainWindow &w = StartWindow();
        Load(PutFixture("layout7.txt", QStringLiteral("seven.txt")));
        // Preconditions: caption, viewer and indexing must be in their loaded state first, or the
        // checks for a reset below would prove nothing.
        ASSERT_NE(w.windowTitle(), w.baseCaption());
        ASSERT_FALSE(DocViewText().isEmpty());
        ASSERT_TRUE(Enabled("DoIndex"));

        const QString path = Put(QStringLiteral("broken.txt"), c.bytes);
        ExpectLoadError(path);
        Load(path);
        prompter_.ExpectAllShown();
        EXPECT_EQ(w.Session().Corpus->DocumentCount(), 0);
        EXPECT_EQ(w.windowTitle(), w.baseCaption());
        EXPECT_EQ(Find<QLabel>("DocCountLbl")->text(), QStringLiteral("/0"));
        EXPECT_EQ(DocViewText(), QString());
        EXPECT_EQ(Find<QListWidget>("FieldList")->count(), 0);
        EXPECT_FALSE(Enabled("DoIndex"));
        EXPECT_FALSE(Enabled("GetTL"));
        // Loading must stay possible, since it is the way out of this state, while indexing and
        // the event file need a corpus.
        EXPECT_TRUE(Enabled("LoadCorpus"));
        EXPECT_EQ(Text("MaxDocCount"), QStringLiteral("0"));
        EXPECT_EQ(BusyPointer::Depth(), 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);

        // The viewer has nothing to show: an index stays on the scroll bar's position.
        Find<QLineEdit>("DocViewIndex")->setText(QStringLiteral("2"));
        // With no documents any number is out of range, so the same fallback applies as for a
        // number beyond the corpus.
        EXPECT_EQ(Text("DocViewIndex"), QString::number(Find<QScrollBar>("DocViewScroll")->value()));
    }
}

// A path that names no file, or a folder, is refused with a message that says which and how
// to go on; nothing is loaded.
TEST_F(LoadingTest, MissingFileOrFolderLoadsNothingAndSaysWhy) {
    MainWindow &w = StartWindow();
    // The advice is the same for all three messages, so only the reason in front of it differs.
    const QString next =
        QStringLiteral(". Please type the path of a tweet file in \"File Path\", or choose one with \"Browse\", then "
                       "click \"Load Twitter File\".");
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {Dir("lists") + "/none.txt", "There is no file '" + Dir("lists") + "/none.txt'" + next},
        {Dir("lists"), "'" + Dir("lists") + "' is a folder" + next},
        {QStringLiteral("[enter path]"), "There is no file '[enter path]'" + next},
    };
    // All cases share one window, so a refusal must also leave it able to take the next attempt.
    for (const auto &c : cases) {
        const QString &path = c.path;
        SCOPED_TRACE(path.toStdString());
        prompter_.Expect({BoxStyle::OkExclamation, QStringLiteral("Quillmap"), c.message});
        Load(path);
        prompter_.ExpectAllShown();
        EXPECT_EQ(w.windowTitle(), w.baseCaption());
        EXPECT_EQ(Text("MaxDocCount"), QStringLiteral("0"));
        // Still 0, the value before any load: the path is refused before a layout is chosen.
        EXPECT_EQ(w.corpusFormat(), 0);
        EXPECT_FALSE(Enabled("DoIndex"));
    }
    // One box per attempt and no further one, such as a load error following the refusal.
    EXPECT_EQ(prompter_.Shown(), 3);
}

TEST_F(LoadingTest, BrowsePutsThePickedPathAndCancellingKeepsTheTypedOne) {
    MainWindow &w = StartWindow();
    auto *browse = Find<QPushButton>("GetCorpusFilePath");
    Find<QLineEdit>("CorpusFilePath")->setText(QStringLiteral("typed.txt"));
    // The three parts are the folder the dialog opens in, the file it starts on and the answer. An
    // empty answer stands for cancelling.
    prompter_.ExpectOpenFile({Dir("cwd"), QString(), QString()});
    QTest::mouseClick(browse, Qt::LeftButton);
    prompter_.ExpectAllShown();
    EXPECT_EQ(Text("CorpusFilePath"), QStringLiteral("typed.txt"));

    const QString picked = PutFixture("layout7.txt", QStringLiteral("picked.txt"));
    prompter_.ExpectOpenFile({Dir("cwd"), QString(), picked});
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(Text("CorpusFilePath"), picked);
    EXPECT_EQ(w.windowTitle(), w.baseCaption()); // picking is not loading

    // The dialog opens on the file it last held, and a cancel keeps the path.
    prompter_.ExpectOpenFile({Dir("cwd"), picked, QString()});
    QTest::mouseClick(browse, Qt::LeftButton);
    prompter_.ExpectAllShown();
    EXPECT_EQ(Text("CorpusFilePath"), picked);

    // Clicks the button directly without typing a path, so the file loaded is the one that Browse
    // put into the box.
    QTest::mouseClick(Find<QPushButton>("LoadCorpus"), Qt::LeftButton);
    EXPECT_EQ(w.windowTitle(), Caption(QStringLiteral(" [picked.txt, 3 tweets loaded]")));
}

// The load runs inside StartWindow, so the boxes are queued before the window exists. The blank in
// the file name checks that the path arrives in one piece.
TEST_F(LoadingTest, CommandLineLoadsTheFileAndShowsTheNote) {
    const QString path = PutFixture("layout7.txt", QStringLiteral("my tweets.txt"));
    prompter_.Expect({BoxStyle::OkInfo, QStringLiteral("Quillmap"),
                      "'" + path + "' was successfully loaded. Click 'Create Tweet Indexes' to proceed"});
    MainWindow &w = StartWindow(path);
    prompter_.ExpectAllShown();
    EXPECT_EQ(w.windowTitle(), Caption(QStringLiteral(" [my tweets.txt, 3 tweets loaded]")));
    EXPECT_EQ(Text("CorpusFilePath"), path);
    EXPECT_EQ(Cells(1), (Column{"cat", "bob", "ann"}));
    EXPECT_EQ(DocViewText(), QStringLiteral("Tweet: Reading  and more\n"));
    EXPECT_TRUE(Enabled("DoIndex"));

    // A command-line file that is no corpus: only the load error, no note.
    const QString broken = Put(QStringLiteral("broken.txt"), "a\tb\n");
    ExpectLoadError(broken);
    MainWindow &failed = StartWindow(broken);
    prompter_.ExpectAllShown();
    EXPECT_EQ(failed.windowTitle(), failed.baseCaption());
    EXPECT_FALSE(Enabled("DoIndex"));
}

// While the load waits on its message boxes (and while it yields) the commands that would
// start another load, an indexing or a model build are disabled and ignored, the busy
// pointer stays, and a close waits for the load to end.
TEST_F(LoadingTest, WhileLoadingCommandsAreIgnoredAndClosingWaits) {
    MainWindow &w = StartWindow();
    const QString path = PutFixture("layout8.txt", QStringLiteral("tweets.txt"));
    // Layout 7 loads without a box and enables indexing. The disabled state seen during the second
    // load is therefore the lock at work, not the starting state.
    Load(PutFixture("layout7.txt", QStringLiteral("seven.txt"))); // indexing enabled before
    ASSERT_TRUE(Enabled("DoIndex"));
    int checks = 0;
    // Runs inside each of the two message boxes, with the load suspended beneath it. It captures
    // by reference, which holds because Load returns before the locals go out of scope.
    auto duringLoad = [&] {
        ++checks;
        EXPECT_TRUE(w.OperationRunning());
        EXPECT_GT(BusyPointer::Depth(), 0);
        for (const char *name : {"LoadCorpus", "GetCorpusFilePath", "CorpusFilePath", "Radian", "ETI_Combo",
                                 "DoIndex", "BuildModels", "GetTL", "EventList", "FieldList"})
            EXPECT_FALSE(Enabled(name)) << name;
        // A click that reaches a handler anyway starts nothing: no second question, no dialog.
        emit Find<QPushButton>("LoadCorpus")->clicked();
        emit Find<QPushButton>("GetCorpusFilePath")->clicked();
        // The close is asked for twice, once per box. Handling events afterwards gives a wrongly
        // accepted close the chance to hide the window before the check.
        w.close();
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.isVisible());
    };
    ExpectShortLinkQuestion(path, Answer::No, duringLoad);
    ExpectSortNote(duringLoad);
    Load(path);
    prompter_.ExpectAllShown();
    // Guards the checks themselves: if a box never ran its callback, the expectations in the
    // lambda would be skipped silently.
    EXPECT_EQ(checks, 2);
    // The pending close does not cut the load short: all tweets and all 19 fields are there.
    EXPECT_EQ(w.windowTitle(), Caption(QStringLiteral(" [tweets.txt, 4 tweets loaded]")));
    EXPECT_EQ(w.Session().Corpus->FieldCount(), 19);
    EXPECT_TRUE(Enabled("DoIndex"));
    EXPECT_EQ(BusyPointer::Depth(), 0);
    // The postponed close is carried out from the event loop, so events must be handled once more
    // before the window is seen to be gone.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.isVisible()); // the close asked for during the load
}

} // namespace
} // namespace quillmap::testing

namespace quillmap::testing {
namespace {

// Files that are no tweet export load as far as their lines go, and the load ends by saying
// that no date can be read, naming the first tweet and what it holds, before anything is
// indexed, the caption already showing what was read.
TEST_F(LoadingTest, FilesThatAreNoTweetExportSaySoAtTheEndOfTheLoad) {
    // Since 37 is odd, 400 steps modulo 256 pass through every byte value, zero included. Tabs and
    // line ends are then blanked out, so each copy is one record without columns and the three
    // copies load as exactly three tweets.
    QByteArray binary;
    for (int k = 0; k < 400; ++k) binary += static_cast<char>((k * 37 + 11) % 256);
    binary.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
    binary = binary + "\n" + binary + "\n" + binary + "\n";
    // Two-byte characters behind three one-byte ones: a cut after a fixed number of bytes
    // would fall inside a character.
    const QByteArray cyrillic = "#  " + QByteArray("\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 ").repeated(60);
    // None of these lines has a tab, so the whole line counts as the date and the tweet is empty,
    // hence the ending: which reads "". Short and empty lines are dropped: the comma-separated
    // file keeps 2 of its 3 lines and the markdown file 3 of 4. The message quotes the first 80
    // characters of a long date. In the Cyrillic line these are 3 + 11 * 7 characters but 3 + 11 *
    // 13 = 146 bytes.
    const struct {
        const char *name;
        QByteArray bytes;
        int tweets;
        QString first; // the message's text after "(the first is "
    } cases[] = {
        {"a comma-separated export", "date,user,text\n2011-05-01 10:00,ann,a tweet that is long enough here\n"
                                      "2011-05-01 11:00,bob,another tweet long enough to stay\n",
         2, QStringLiteral("tweet 1, dated \"2011-05-01 10:00,ann,a tweet that is long enough here\", which reads \"\"")},
        {"a markdown file", "# Notes about the launch of the product\n\nSome paragraph text that is long enough.\n"
                             "- a list item that is long enough as well\n",
         3, QStringLiteral("tweet 1, dated \"# Notes about the launch of the product\", which reads \"\"")},
        {"a binary file", binary, 3, QString()},
        {"a long first line in Cyrillic, shown as it reads", cyrillic + "\n\nSome paragraph text that is long enough.\n"
                                                            "- a list item that is long enough as well\n",
         3, QStringLiteral("tweet 1, dated \"") + QString::fromUtf8(cyrillic).left(80) + QStringLiteral("\", which reads \"\"")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Renew();
        MainWindow &w = StartWindow();
        const QString path = Put(QStringLiteral("notweets.txt"), c.bytes);
        const QString text = QStringLiteral("No date of the %1 tweets of this file can be read (the first is ").arg(c.tweets);
        // For the binary file first is empty, so only the opening of the message is compared. The
        // callback runs while the box is up, which proves that the caption was set before the note
        // appeared.
        prompter_.Expect({BoxStyle::OkExclamation, QStringLiteral("Quillmap"), text + c.first, Answer::Ok, true,
                          [&] { EXPECT_EQ(w.windowTitle(), Caption(QStringLiteral(" [notweets.txt, %1 tweets loaded]").arg(c.tweets))); }});
        Load(path);
        prompter_.ExpectAllShown();
        EXPECT_EQ(w.Session().Corpus->DocumentCount(), c.tweets);
        EXPECT_EQ(w.Session().Corpus->ElapsedTimeField(), 0);
        // Indexing needs tweets but no dates, so it stays available; what is lost is the split
        // into time intervals.
        EXPECT_TRUE(Enabled("DoIndex"));
    }
}

} // namespace
} // namespace quillmap::testing

namespace quillmap::testing {
namespace {

// A field of more than 100,000 characters shows its first 100,000 and a note that the rest
// is cut: whole UTF-8 sequences (two- and four-byte ones here), or bytes of Windows-1252 in a
// text that is not UTF-8; a field of exactly 100,000 characters shows whole.
TEST_F(LoadingTest, TheViewerCutsALongFieldAtAWholeCharacter) {
    const QString cutNote =
        QStringLiteral(" [... the rest of this field is cut: the viewer shows its first 100,000 characters]");
    // Words of one character and a blank, so that the viewer can wrap its lines.
    const QString e = QStringLiteral("\u00e9 "), smiley = QString::fromUtf8("\xf0\x9f\x98\x80 ");
    // Every repeated unit is a symbol and a blank, two characters, so 50,000 units fill the limit.
    // The smiley counts as one character although it takes four bytes in the file and two units in
    // a QString. The last case has 49,999 units, or 99,998 characters, plus two more: exactly
    // 100,000, so no note follows.
    const struct {
        const char *name;
        QByteArray tweet;
        QString shown;
    } cases[] = {
        {"two-byte characters", QByteArray("\xc3\xa9 ").repeated(75000), e.repeated(50000) + cutNote},
        {"four-byte characters", QByteArray("\xf0\x9f\x98\x80 ").repeated(50001), smiley.repeated(50000) + cutNote},
        {"not UTF-8: one byte a character", QByteArray("\xe9 ").repeated(50001), e.repeated(50000) + cutNote},
        {"exactly 100,000 characters", QByteArray("\xc3\xa9 ").repeated(49999) + "\xc3\xa9x",
         e.repeated(49999) + QStringLiteral("\u00e9x")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Renew();
        StartWindow();
        ExpectNoDateNote();
        // The second tweet is needed for two reasons: a file with one usable record fails to load,
        // and it shows below that the viewer displays the next document normally after a cut one.
        Load(Put(QStringLiteral("long.txt"), "x\tann\t" + c.tweet + "\t1\t0\t1\nx\tbob\ta short tweet that stays whole\t1\t0\t1\n"));
        prompter_.ExpectAllShown();
        const QString shown = DocViewText();
        // Comparing the sizes first gives a readable failure.
        EXPECT_EQ(shown.size(), c.shown.size() + 8); // "Tweet: " and the line end
        // A plain comparison inside EXPECT_TRUE, because EXPECT_EQ would print both texts of about
        // 100,000 characters on a mismatch.
        EXPECT_TRUE(shown == QStringLiteral("Tweet: ") + c.shown + QLatin1Char('\n'));
        Find<QLineEdit>("DocViewIndex")->setText(QStringLiteral("2"));
        EXPECT_EQ(DocViewText(), QStringLiteral("Tweet: a short tweet that stays whole\n"));
    }
}

} // namespace
} // namespace quillmap::testing
