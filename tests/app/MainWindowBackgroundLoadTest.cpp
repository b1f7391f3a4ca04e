// "Load Twitter File" reads, splits and derives off the window's thread: the message loop
// keeps turning while a generated large file loads (a timer records what the window shows at
// each turn), the workflow commands stay disabled from the first byte read, the status line
// says what runs, and the note the sort shows comes up on the window's thread while the load
// waits for it.
#include "engine/DocumentSet.h"
#include "tests/app/MainWindowTestSupport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <string>
#include <vector>

namespace quillmap::testing {
namespace {

// n 16-column tweets newest first, 43 seconds apart from 1 March 2012 (a Thursday) on.
QByteArray manyTweets(int n) {
    using namespace std::chrono;
    const sys_seconds start = sys_days(year(2012) / March / 1);
    QByteArray text;
    text.reserve(static_cast<qsizetype>(n) * 150);
    for (int k = n - 1; k >= 0; --k) {
        text += TwitterDate(start + seconds(43LL * k));
        text += "\tuser" + QByteArray::number(k % 97) + "\tnews about topic" + QByteArray::number(k % 13) +
                " #tag" + QByteArray::number(k % 7) + " @user" + QByteArray::number(k % 5) + " http://ex.com/" +
                QByteArray::number(k % 11) + "\t" + QByteArray::number(100000 + k) +
                "\tReal Name\t10\t20\t1\tLondon\t\t100\t0\t\t2\t-1\t1\n";
    }
    return text;
}

class BackgroundLoadTest : public WindowSandbox {
protected:
    void SetUp() override {
        WindowSandbox::SetUp();
        StartPrepared();
    }
    QString Progress() { return Find<QLabel>("LoadProgress")->text(); }
};

TEST_F(BackgroundLoadTest, TheLoopTurnsWhileALargeFileLoads) {
    constexpr int kTweets = 60000;
    const QString path = Put(QStringLiteral("big.txt_"), manyTweets(kTweets)); // no short-link question

    struct Turn {
        bool running, loadEnabled, indexEnabled;
        QString progress, document;
        int tweetRows;
    };
    std::vector<Turn> turns;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!W().OperationRunning()) return; // before the click, or after the load
        turns.push_back({W().OperationRunning(), Find("LoadCorpus")->isEnabled(), Find("DoIndex")->isEnabled(),
                         Progress(), Find<QPlainTextEdit>("DocView")->toPlainText(),
                         Find<QTreeWidget>("TweetView")->topLevelItemCount()});
        // Typing a document number while the corpus is being written shows nothing yet.
        Find<QLineEdit>("DocViewIndex")->setText(QString::number(1 + turns.size() % 5));
    });
    probe.start();
    PressLoad(path);
    probe.stop();
    prompter_.ExpectAllShown();

    ASSERT_EQ(W().Session().Corpus->DocumentCount(), kTweets);
    EXPECT_TRUE(W().Session().Complete);
    EXPECT_EQ(W().windowTitle(), W().baseCaption() + QStringLiteral(" [big.txt_, 60000 tweets loaded]"));
    EXPECT_TRUE(Find("DoIndex")->isEnabled());
    EXPECT_EQ(Progress(), QStringLiteral("Converting Dates to native format...\r\nExtracting hashtags and mentions to "
                                         "new fields...\r\nAll done :)"));

    ASSERT_GE(turns.size(), 3u) << "the message loop did not turn while the file loaded";
    // The status lines in the order of the load's steps: the read, the split, the links, the
    // dates, the elapsed time with the sort, the hashtags and mentions (the text before the
    // load first).
    const std::vector<QString> phases = {
        QStringLiteral("Select or type a file path then click the button above to load it"),
        QStringLiteral("Reading ") + path + QStringLiteral(" ..."),
        QStringLiteral("Splitting 60000 records into fields ..."),
        QStringLiteral("Extracting links..."),
        QStringLiteral("Converting Dates to native format...\r\n"),
        QStringLiteral("Converting Dates to native format...\r\nExtracting hashtags and mentions to new fields...\r\n"
                       "Counting the time from the first tweet and sorting the tweets by it..."),
        QStringLiteral("Converting Dates to native format...\r\nExtracting hashtags and mentions to new fields...\r\n"),
    };
    size_t phase = 0;
    bool sawWork = false, sawRead = false;
    for (const Turn &t : turns) {
        EXPECT_TRUE(t.running);
        EXPECT_FALSE(t.loadEnabled);
        EXPECT_FALSE(t.indexEnabled);
        EXPECT_EQ(t.tweetRows, 0);
        size_t at = phase;
        while (at < phases.size() && phases[at] != t.progress) ++at;
        ASSERT_LT(at, phases.size()) << "out of order or unknown: " << t.progress.toStdString();
        phase = at;
        if (phase >= 1) sawWork = true;
        if (phase >= 1 && phase <= 3) sawRead = true;
        if (phase <= 3) EXPECT_EQ(t.document, QString()) << "a document shown while the file is read";
    }
    EXPECT_TRUE(sawWork);
    EXPECT_TRUE(sawRead) << "no turn of the loop while the file was read and split";
    // The tweets are in time order and the first document shows.
    const DocumentSet &corpus = *W().Session().Corpus;
    const uint8_t elapsed = corpus.ElapsedTimeField();
    ASSERT_GT(elapsed, 0);
    for (int32_t d = 1; d < kTweets; d += 997) EXPECT_LE(std::stoll(corpus.Text(d - 1, elapsed)), std::stoll(corpus.Text(d, elapsed)));
    EXPECT_TRUE(Find<QPlainTextEdit>("DocView")->toPlainText().startsWith(QStringLiteral("Tweet: news about")));
}

// The sort's note comes up while the load is off the window's thread: it is shown by the
// window's thread, the load waiting in the sort meanwhile.
TEST_F(BackgroundLoadTest, TheSortNoteIsShownOnTheWindowsThreadWhileTheLoadWaits) {
    const QString path = Put(QStringLiteral("eight.txt"), ReadFile(fixture("layout8.txt")));
    prompter_.Expect({BoxStyle::YesNo, QStringLiteral("Expanding Short URLs"), QStringLiteral("Quillmap can attempt"),
                      Answer::No, true});
    int checks = 0;
    prompter_.Expect({BoxStyle::Ok, QStringLiteral("Ascending sort"),
                      QStringLiteral("Documents need to be sorted. This might take a moment..."), Answer::Ok, false,
                      [&] {
                          ++checks;
                          EXPECT_EQ(QThread::currentThread(), qApp->thread());
                          EXPECT_TRUE(W().OperationRunning());
                          EXPECT_TRUE(Progress().endsWith(QStringLiteral("sorting the tweets by it...")))
                              << Progress().toStdString();
                          // The load waits in the sort: the elapsed times are there, the hashtags not yet.
                          EXPECT_EQ(W().Session().Corpus->FieldCount(), 17);
                      }});
    PressLoad(path);
    prompter_.ExpectAllShown();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(W().Session().Corpus->FieldCount(), 19);
    EXPECT_EQ(W().Session().Corpus->ElapsedTimeField(), 16);
}

} // namespace
} // namespace quillmap::testing
