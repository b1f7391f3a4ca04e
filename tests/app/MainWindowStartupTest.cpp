// Start-up of the main window: paths file, Graphviz and stop-list defaults, warnings,
// caption, command line, "Save", "Show Advanced Options" and closing.
#include "engine/TermDocumentMatrix.h"
#include "tests/app/MainWindowTestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace quillmap::testing {
namespace {

using StartupTest = WindowSandbox;

// Where a paths file is put before the start.
enum class Saved { None, User, Program, Both, UserIsFolder };

// One row of the start-up table: what is put in place before the start, then the box texts and
// warnings expected after it. userFile is written only for User and Both, programFile only for
// Program and Both, so in other rows they have no effect.
struct StartupCase {
    const char *name;
    Saved saved;
    QByteArray userFile;    // "{stop}" and "{onpath}" are replaced by the sandbox's folders
    QByteArray programFile;
    bool sfdpOnPath;
    bool sfdpInProgramBin;
    bool stopLists;
    QString expectStop; // same placeholders, and "{program}"
    QString expectGraphViz;
    bool graphvizWarning;
    bool stopWarning;
};

// Defaults apply only when there is no paths file, and a default path is shown even where nothing
// lies there: without sfdp the box still reads "{program}/bin", with a warning. Once a paths file
// exists, its first line is the stop list and its second the Graphviz folder, and a missing line
// leaves the box empty. So the file with one line expects "" and a Graphviz warning although sfdp
// is on PATH.
TEST_F(StartupTest, PathsFileAndDefaults) {
    const StartupCase cases[] = {
        {"no paths file, sfdp on PATH", Saved::None, {}, {}, true, false, true,
         "{program}/common_words.txt", "{onpath}", false, false},
        {"no paths file, no sfdp anywhere", Saved::None, {}, {}, false, false, true,
         "{program}/common_words.txt", "{program}/bin", true, false},
        {"no paths file, sfdp only in bin beside the program", Saved::None, {}, {}, false, true, true,
         "{program}/common_words.txt", "{program}/bin", false, false},
        {"PATH comes before bin beside the program", Saved::None, {}, {}, true, true, true,
         "{program}/common_words.txt", "{onpath}", false, false},
        {"no paths file, no sfdp, no stop list", Saved::None, {}, {}, false, false, false,
         "{program}/common_words.txt", "{program}/bin", true, true},
        {"paths file with one line", Saved::User, "{stop}", {}, true, false, true, "{stop}", "", true, false},
        {"paths file with one line and its CR LF", Saved::User, "{stop}\r\n", {}, true, false, true, "{stop}", "",
         true, false},
        {"empty paths file", Saved::User, "", {}, true, false, true, "", "", true, true},
        {"CR LF lines", Saved::User, "{stop}\r\n{onpath}\r\n", {}, true, false, true, "{stop}", "{onpath}", false,
         false},
        {"CR lines", Saved::User, "{stop}\r{onpath}\r", {}, true, false, true, "{stop}", "{onpath}", false, false},
        {"LF lines, the last without end", Saved::User, "{stop}\n{onpath}", {}, true, false, true, "{stop}",
         "{onpath}", false, false},
        {"saved Graphviz folder without sfdp", Saved::User, "{stop}\r\n{program}\r\n", {}, true, false, true,
         "{stop}", "{program}", true, false},
        {"saved stop list missing", Saved::User, "{stop}.gone\r\n{onpath}\r\n", {}, true, false, true, "{stop}.gone",
         "{onpath}", false, true},
        {"old paths file in the program folder", Saved::Program, {}, "{stop}\r\n{onpath}\r\n", true, false, true,
         "{stop}", "{onpath}", false, false},
        {"saved file wins over the program folder's", Saved::Both, "{stop}\r\n{onpath}\r\n", "elsewhere\r\n", true,
         false, true, "{stop}", "{onpath}", false, false},
        {"a folder named paths is no paths file", Saved::UserIsFolder, {}, {}, true, false, true,
         "{program}/common_words.txt", "{onpath}", false, false},
    };
    for (const StartupCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Comes first in each round, before a folder is asked for. The rows hold placeholders
        // instead of paths because the table is built ahead of this call.
        Renew();
        // Takes its argument by value because QString::replace changes the string in place; the
        // copy keeps the row of the table as it is.
        auto fill = [&](QString s) {
            return s.replace("{stop}", OtherStopList())
                .replace("{onpath}", Dir("onpath"))
                .replace("{program}", Dir("program"));
        };
        // Only the placeholders change on the way through QString and back; CR and LF pass through
        // untouched, which the line-end rows depend on.
        auto fillBytes = [&](const QByteArray &b) { return fill(QString::fromUtf8(b)).toUtf8(); };
        // An empty userFile still creates a file of zero bytes. That is a different case from
        // Saved::None: the empty file leads to empty boxes, no file to the defaults.
        if (c.saved == Saved::User || c.saved == Saved::Both) WriteFile(SavedPathsFile(), fillBytes(c.userFile));
        if (c.saved == Saved::Program || c.saved == Saved::Both)
            WriteFile(Dir("program") + "/paths", fillBytes(c.programFile));
        // Takes the place of the paths file with a folder of the same name, so a mere check that
        // the path exists would wrongly pick it up. The row expects the same defaults as a start
        // without a file.
        if (c.saved == Saved::UserIsFolder) {
            ASSERT_TRUE(QDir().mkpath(SavedPathsFile()));
        }
        if (c.sfdpOnPath) PutSfdpOnPath();
        if (c.sfdpInProgramBin) PutSfdpInProgramBin();
        if (c.stopLists) PutStopLists();
        // Warnings come up while the window starts, so they have to be announced before
        // StartWindow().
        if (c.graphvizWarning) ExpectWarning(GraphvizWarning());
        if (c.stopWarning) ExpectWarning(StopListWarning());

        StartWindow();

        // Both sides go through fill() or plain text to std::string, which GoogleTest prints
        // legibly when a row fails.
        EXPECT_EQ(Text("StopPath").toStdString(), fill(c.expectStop).toStdString());
        EXPECT_EQ(Text("GraphVisPath").toStdString(), fill(c.expectGraphViz).toStdString());
        prompter_.ExpectAllShown();
        // Start-up goes on past the warnings.
        EXPECT_EQ(Find<QComboBox>("ETI_Combo")->currentText(), QStringLiteral("Hours"));
        EXPECT_EQ(window_->startDirectory(), Dir("cwd"));
    }
}

// Saved paths whose names on disk are Latin-1 bytes (not UTF-8): the boxes show them
// decoded, the start-up finds both, indexing reads that stop list, and "Save" writes the
// same bytes back.
TEST_F(StartupTest, SavedPathsThatAreNotUtf8AreUsedByTheirBytes) {
    const std::string folder = Dir("lists").toStdString();
    // Built as std::string because a lone 0xE9 byte is not valid UTF-8 and has to reach the disk
    // as it is. A hex escape swallows all hex digits after it: "." and "t" end it here, but a
    // letter from a to f in that place would become part of the escape.
    const std::string stop = folder + "/stop-caf\xE9.txt";
    const std::string graphViz = folder + "/graphviz-\xE9t\xE9";
    // The sandbox's own clean-up cannot name these files: remove them by their bytes.
    struct Remove {
        std::string stop, graphViz;
        // Runs when the test body is left, also through a failed ASSERT, and before the fixture's
        // TearDown. The sfdp file goes before its folder because rmdir removes only an empty one;
        // calls for files not yet created simply fail.
        ~Remove() {
            ::unlink(stop.c_str());
            ::unlink((graphViz + "/sfdp").c_str());
            ::rmdir(graphViz.c_str());
        }
    } remove{stop, graphViz};
    // The temporary stream closes the file at the end of this statement, so the content is on disk
    // before the window starts. A failed open also makes the test false. "apple" is the one stop
    // word, looked up again after indexing.
    ASSERT_TRUE(std::ofstream(stop, std::ios::binary) << "apple\n");
    ASSERT_EQ(::mkdir(graphViz.c_str(), 0755), 0);
    const std::string sfdp = graphViz + "/sfdp";
    ASSERT_TRUE(std::ofstream(sfdp, std::ios::binary) << "#!/bin/sh\n");
    // A file made by ofstream has no execute permission; this turns the stub into an executable
    // script.
    ASSERT_EQ(::chmod(sfdp.c_str(), 0755), 0);
    // Joined as bytes, with no decoding, and kept for the comparison after "Save" at the end.
    const QByteArray saved = QByteArray::fromStdString(stop + "\r\n" + graphViz + "\r\n");
    WriteFile(SavedPathsFile(), saved);

    MainWindow &w = StartWindow(); // no warning: both are found by their bytes
    prompter_.ExpectAllShown();
    // The single byte E9 on disk has to appear as the character U+00E9, written here in its UTF-8
    // form C3 A9.
    EXPECT_EQ(Text("StopPath"), Dir("lists") + QString::fromUtf8("/stop-caf\xC3\xA9.txt"));
    EXPECT_EQ(Text("GraphVisPath"), Dir("lists") + QString::fromUtf8("/graphviz-\xC3\xA9t\xC3\xA9"));

    PressLoad(fixture("index7.txt"));
    ASSERT_EQ(w.Session().Corpus->DocumentCount(), 6);
    PressIndex();
    ASSERT_TRUE(w.Session().TDM);
    EXPECT_EQ(w.Session().TDM->TermIndex("apple"), -1); // stop-listed
    // The counter-check: a word outside the stop list does get an index, so the -1 above is not
    // merely the sign of an empty matrix.
    EXPECT_GT(w.Session().TDM->TermIndex("cherry"), 0);

    // Empties the file first, so that the bytes compared below can only come from the click on
    // "Save" and not from the set-up.
    WriteFile(SavedPathsFile(), "");
    QTest::mouseClick(Find<QPushButton>("SavePaths"), Qt::LeftButton);
    EXPECT_EQ(ReadFile(SavedPathsFile()), saved);
}

TEST_F(StartupTest, CaptionTabsAndSize) {
    PutSfdpOnPath();
    PutStopLists();
    MainWindow &w = StartWindow();
    const QString version = QStringLiteral("Quillmap v%1.%2.%3")
                                .arg(QUILLMAP_VERSION_MAJOR)
                                .arg(QUILLMAP_VERSION_MINOR)
                                .arg(QUILLMAP_VERSION_PATCH);
    EXPECT_EQ(w.windowTitle(), version);
    EXPECT_EQ(w.baseCaption(), version);
    EXPECT_TRUE(w.isVisible());
    auto *tabs = Find<QTabWidget>("MainTabs");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Start"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Time Line Explorer"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Cluster Explorer"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    // 20460 x 12435 twips of client area, filled by the tab strip.
    EXPECT_EQ(tabs->size(), QSize(1364, 829));
}

TEST_F(StartupTest, IntervalUnitChoice) {
    PutSfdpOnPath();
    PutStopLists();
    MainWindow &w = StartWindow();
    auto *combo = Find<QComboBox>("ETI_Combo");
    ASSERT_EQ(combo->count(), 5);
    const char *entries[] = {"Seconds", "Minutes", "Hours", "Days", "Weeks"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(combo->itemText(i), QLatin1String(entries[i]));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Hours"));
    EXPECT_EQ(w.intervalUnit(), "h");
    // The keys build on each other, starting from "Hours": Down gives Days, Down gives Weeks, Home
    // jumps to Seconds and Down gives Minutes. Reordering or removing a step changes what the
    // later ones expect.
    const struct {
        Qt::Key key;
        const char *unit;
    } steps[] = {{Qt::Key_Down, "d"}, {Qt::Key_Down, "ww"}, {Qt::Key_Home, "s"}, {Qt::Key_Down, "n"}};
    for (const auto &s : steps) {
        QTest::keyClick(combo, s.key);
        EXPECT_EQ(w.intervalUnit(), s.unit) << combo->currentText().toStdString();
    }
}

// Records what the load saw and reports a completed or a failed load.
class LoadingWindow : public MainWindow {
public:
    using MainWindow::MainWindow;
    // The result the replaced load hands back. The load runs during the start, so a test that
    // wants a failure has to set this before Start().
    bool completes = true;
    int loads = 0;
    QString pathSeen;

protected:
    // Stands in for the real load and reads no file. It notes the text of the path box at the
    // moment of the call, which shows that the start-up fills the box before it loads.
    bool LoadCorpus_Click() override {
        ++loads;
        pathSeen = findChild<QLineEdit *>(QStringLiteral("CorpusFilePath"))->text();
        return completes;
    }
};

TEST_F(StartupTest, CommandLineNamingNoFileIsIgnoredQuietly) {
    PutSfdpOnPath();
    PutStopLists();
    // An existing folder, a file that does not exist and an empty command line: none of them may
    // reach the load or change the path box.
    for (const QString &commandLine : {Dir("lists"), Dir("lists") + "/none.txt", QString()}) {
        SCOPED_TRACE(commandLine.toStdString());
        auto &w = StartWindow<LoadingWindow>(commandLine);
        EXPECT_EQ(w.loads, 0);
        EXPECT_EQ(Text("CorpusFilePath"), QStringLiteral("[enter path]"));
        EXPECT_EQ(w.openDialogFileName(), QString());
        EXPECT_EQ(w.windowTitle(), w.baseCaption());
    }
    // Checked after the loop, so it covers all three starts.
    EXPECT_EQ(prompter_.Shown(), 0);
}

TEST_F(StartupTest, CommandLineFileIsLoaded) {
    PutSfdpOnPath();
    PutStopLists();
    const QString corpus = Dir("lists") + "/my tweets.txt"; // the whole command line, blanks included
    WriteFile(corpus, "a\tb\tc\n");

    // The replaced load only returns true, so this note has to come from the start-up code that
    // called it.
    prompter_.Expect({BoxStyle::OkInfo, QStringLiteral("Quillmap"),
                      "'" + corpus + "' was successfully loaded. Click 'Create Tweet Indexes' to proceed"});
    auto &loaded = StartWindow<LoadingWindow>(corpus);
    EXPECT_EQ(loaded.loads, 1);
    EXPECT_EQ(loaded.pathSeen, corpus);
    EXPECT_EQ(loaded.openDialogFileName(), corpus);
    EXPECT_EQ(loaded.openDialogFolder(), Dir("cwd"));
    prompter_.ExpectAllShown();

    // A load that does not complete shows no success message.
    window_.reset();
    // Put together by hand because StartWindow() returns only after the load has run, too late to
    // set completes. The previous window is already gone, so the two do not exist side by side.
    auto *failing = new LoadingWindow(prompter_, corpus);
    // window_ owns the window from here on; failing stays usable until the next StartWindow()
    // replaces it.
    window_.reset(failing);
    failing->completes = false;
    failing->SetProgramFolder(Dir("program"));
    failing->Start();
    EXPECT_EQ(failing->loads, 1);
    EXPECT_EQ(Text("CorpusFilePath"), corpus);

    // The window's own load of a file that is no corpus shows its load error and no note.
    prompter_.Expect({BoxStyle::OkCritical, QStringLiteral("Load Error"), "There was an error loading " + corpus});
    // A plain MainWindow this time, so the real load runs on the one-line file.
    StartWindow(corpus);
    EXPECT_EQ(Text("CorpusFilePath"), corpus);
    // Counts over all three starts: the success note and the load error. The failed load in
    // between added nothing.
    EXPECT_EQ(prompter_.Shown(), 2);
}

TEST_F(StartupTest, SaveThenNewStartReadsSavedPaths) {
    PutSfdpOnPath();
    PutStopLists();
    // Neither path exists, so both warnings are due. The old content also makes the later
    // comparison show that "Save" replaces the file.
    WriteFile(SavedPathsFile(), "old\r\nold\r\n");
    ExpectWarning(GraphvizWarning());
    ExpectWarning(StopListWarning());
    StartWindow();
    prompter_.ExpectAllShown();

    Find<QLineEdit>("StopPath")->setText(OtherStopList());
    Find<QLineEdit>("GraphVisPath")->setText(Dir("onpath"));
    QTest::mouseClick(Find<QPushButton>("SavePaths"), Qt::LeftButton);
    EXPECT_EQ(ReadFile(SavedPathsFile()), (OtherStopList() + "\r\n" + Dir("onpath") + "\r\n").toUtf8());
    // Hidden files are listed too, so a temporary or backup file left behind by the save would
    // fail the test.
    EXPECT_EQ(QDir(Dir("config") + "/quillmap").entryList(QDir::Files | QDir::Hidden), QStringList{"paths"});
    EXPECT_FALSE(QFileInfo::exists(Dir("cwd") + "/paths"));

    StartWindow(); // no warnings: both saved paths are good
    EXPECT_EQ(Text("StopPath"), OtherStopList());
    EXPECT_EQ(Text("GraphVisPath"), Dir("onpath"));
}

TEST_F(StartupTest, SaveCreatesTheConfigurationFolder) {
    PutSfdpOnPath();
    PutStopLists();
    const QString nested = Dir("config") + "/not/yet";
    // Set before the start. Nothing has created "not" or "yet", so "Save" has to make the whole
    // chain of folders down to "quillmap".
    qputenv("XDG_CONFIG_HOME", nested.toUtf8());
    StartWindow();
    QTest::mouseClick(Find<QPushButton>("SavePaths"), Qt::LeftButton);
    // With no paths file the boxes hold the defaults, and these are what an untouched "Save"
    // writes.
    EXPECT_EQ(ReadFile(nested + "/quillmap/paths"), (ProgramStopList() + "\r\n" + Dir("onpath") + "\r\n").toUtf8());
}

TEST_F(StartupTest, FailedSaveIsReported) {
    PutSfdpOnPath();
    PutStopLists();
    const QString blocker = Dir("config") + "/file";
    WriteFile(blocker, "not a folder");
    // The configuration home is a regular file here, so no folder can be created beneath it,
    // whatever the user's permissions.
    qputenv("XDG_CONFIG_HOME", blocker.toUtf8());
    StartWindow();
    prompter_.Expect({BoxStyle::OkCritical, QStringLiteral("Quillmap"),
                      "The paths could not be saved to '" + blocker + "/quillmap/paths': ", Answer::Ok, true});
    QTest::mouseClick(Find<QPushButton>("SavePaths"), Qt::LeftButton);
    prompter_.ExpectAllShown();
    EXPECT_EQ(ReadFile(blocker), QByteArray("not a folder"));
}

TEST_F(StartupTest, ShowAdvancedOptionsIsOneWay) {
    PutSfdpOnPath();
    PutStopLists();
    MainWindow &w = StartWindow();
    auto *panel = Find<QGroupBox>("ExpertPanel");
    auto *show = Find<QPushButton>("ShowExpPan");
    // isVisibleTo() asks whether the panel would show if w itself were shown, so the answer does
    // not hang on the window being on screen.
    EXPECT_FALSE(panel->isVisibleTo(&w));
    EXPECT_TRUE(show->isEnabled());
    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_TRUE(panel->isVisibleTo(&w));
    EXPECT_FALSE(show->isEnabled());
    QTest::mouseClick(show, Qt::LeftButton); // a disabled button takes no click
    EXPECT_TRUE(panel->isVisibleTo(&w));
}

TEST_F(StartupTest, ClosingEndsTheRunAndWaitsForAnOperation) {
    PutSfdpOnPath();
    PutStopLists();
    MainWindow &w = StartWindow();
    auto *load = Find<QPushButton>("LoadCorpus");
    auto *index = Find<QPushButton>("DoIndex");
    {
        // The operation lasts as long as this object: the controls are disabled while it lives,
        // and the end of the block releases them.
        MainWindow::Operation running(w);
        EXPECT_TRUE(w.OperationRunning());
        EXPECT_FALSE(load->isEnabled());
        EXPECT_FALSE(Find<QGroupBox>("Paths_Frame")->isEnabled());
        EXPECT_TRUE(Find<QPushButton>("ShowExpPan")->isEnabled());
        w.close();
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.isVisible()); // the close waits for the operation
    }
    EXPECT_TRUE(load->isEnabled());
    EXPECT_FALSE(index->isEnabled()); // still needs a corpus
    // No second close() is needed: the one held back during the operation takes effect when events
    // are processed. The buttons are checked before that, while the window is still open.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.isVisible());

    // The shutdown leaves no pending quit behind that would end the next message loop at once.
    QEventLoop loop;
    // The exit code 7 serves as a marker. A leftover quit would end the loop with another code,
    // normally 0, before or instead of this timer.
    QTimer::singleShot(0, &loop, [&loop] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7);
}

} // namespace
} // namespace quillmap::testing
