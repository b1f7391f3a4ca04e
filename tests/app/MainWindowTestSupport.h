// A sandbox for main-window tests: its own configuration folder, program folder, PATH and
// current directory, restored when the test ends; and the road the window tests share
// (a corpus loaded, indexed and built through the window's own buttons).
#pragma once

#include "app/MainWindow.h"
#include "engine/Dates.h"
#include "engine/TextStream.h"
#include "tests/app/ScriptedPrompter.h"
#include "views/PointMap2D.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace quillmap::testing {

// A file of the main-window fixtures.
inline QString fixture(const char *name) { return QStringLiteral(QUILLMAP_FIXTURES "/window/") + QLatin1String(name); }

// A date as the 16-column layout writes it: "Tue May 03 02:44:53 +0000 2011".
inline QByteArray TwitterDate(DateTime t) {
    using namespace std::chrono;
    static const char *dayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const sys_days day = floor<days>(t);
    const year_month_day ymd(day);
    const hh_mm_ss<seconds> time(t - day);
    return QStringLiteral("%1 %2 %3 %4:%5:%6 +0000 %7")
        .arg(QLatin1String(dayNames[weekday(day).c_encoding()]))
        .arg(QLatin1String(monthNames[static_cast<unsigned>(ymd.month()) - 1]))
        .arg(static_cast<unsigned>(ymd.day()), 2, 10, QLatin1Char('0'))
        .arg(time.hours().count(), 2, 10, QLatin1Char('0'))
        .arg(time.minutes().count(), 2, 10, QLatin1Char('0'))
        .arg(static_cast<long long>(time.seconds().count()), 2, 10, QLatin1Char('0'))
        .arg(static_cast<int>(ymd.year()))
        .toLatin1();
}

// The interval holding the most tweets (the first of them on a tie).
inline int32_t BusiestInterval(const TextStream &ts) {
    int32_t busiest = 1;
    for (int32_t i = 1; i <= ts.IntervalCount(); ++i)
        if (ts.IntervalDocCount(i) > ts.IntervalDocCount(busiest)) busiest = i;
    return busiest;
}

class WindowSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(root_->isValid());
        savedPath_ = qgetenv("PATH");
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        hadConfig_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        savedExpansionHost_ = qgetenv("QUILLMAP_EXPANSION_HOST");
        hadExpansionHost_ = qEnvironmentVariableIsSet("QUILLMAP_EXPANSION_HOST");
        qunsetenv("QUILLMAP_EXPANSION_HOST"); // no expansion service unless a test sets one
        savedCwd_ = QDir::currentPath();
        for (const char *sub : {"config", "program", "onpath", "lists", "cwd"})
            ASSERT_TRUE(QDir(root_->path()).mkdir(QLatin1String(sub)));
        qputenv("XDG_CONFIG_HOME", Dir("config").toUtf8());
        qputenv("PATH", Dir("onpath").toUtf8());
        ASSERT_TRUE(QDir::setCurrent(Dir("cwd")));
    }
    void TearDown() override {
        window_.reset();
        prompter_.ExpectAllShown();
        QDir::setCurrent(savedCwd_);
        qputenv("PATH", savedPath_);
        if (hadConfig_) qputenv("XDG_CONFIG_HOME", savedConfig_);
        else qunsetenv("XDG_CONFIG_HOME");
        if (hadExpansionHost_) qputenv("QUILLMAP_EXPANSION_HOST", savedExpansionHost_);
        else qunsetenv("QUILLMAP_EXPANSION_HOST");
    }
    // A fresh sandbox, for a table of cases within one test.
    void Renew() {
        TearDown();
        SetUp();
    }

    // Canonical, as the current directory reads back.
    QString Dir(const char *sub) const {
        return QFileInfo(root_->path()).canonicalFilePath() + QLatin1Char('/') + QLatin1String(sub);
    }
    QString SavedPathsFile() const { return Dir("config") + QStringLiteral("/quillmap/paths"); }
    // The shipped stop list in the program folder, a stop list elsewhere, and sfdp files.
    QString ProgramStopList() const { return Dir("program") + QStringLiteral("/common_words.txt"); }
    QString OtherStopList() const { return Dir("lists") + QStringLiteral("/stop.txt"); }

    static void WriteFile(const QString &path, const QByteArray &bytes, bool executable = false) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();
        if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
    static QByteArray ReadFile(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void PutSfdpOnPath() { WriteFile(Dir("onpath") + QStringLiteral("/sfdp"), "#!/bin/sh\n", true); }
    void PutSfdpInProgramBin() { WriteFile(Dir("program") + QStringLiteral("/bin/sfdp"), "#!/bin/sh\n", true); }
    void PutStopLists() {
        WriteFile(ProgramStopList(), "the\r\na\r\n");
        WriteFile(OtherStopList(), "of\r\n");
    }

    static QString GraphvizWarning() {
        return QStringLiteral("File path to Graphviz bin folder may be wrong. Please check that Graphviz is "
                              "installed and set the correct path before continuing");
    }
    static QString StopListWarning() {
        return QStringLiteral("File path to common_words.txt is wrong. Please correct it before continuing");
    }
    void ExpectWarning(const QString &text) { prompter_.Expect({BoxStyle::Ok, QStringLiteral("Quillmap"), text}); }
    // The note at the end of a load of which no date can be read (the generated corpora of
    // many tests date every tweet "x", so that the rows keep the file's order).
    void ExpectNoDateNote() {
        prompter_.Expect({BoxStyle::OkExclamation, QStringLiteral("Quillmap"), QStringLiteral("No date of the "),
                          Answer::Ok, true});
    }

    template <typename Window = MainWindow> Window &StartWindow(const QString &commandLine = QString()) {
        window_.reset();
        auto *w = new Window(prompter_, commandLine);
        window_.reset(w);
        w->SetProgramFolder(Dir("program"));
        w->Start();
        return *w;
    }
    // The usual start: sfdp on PATH and both stop lists in place (no start-up warning).
    MainWindow &StartPrepared() {
        PutSfdpOnPath();
        PutStopLists();
        return StartWindow();
    }
    // The maps laid out by the real sfdp.
    void UseRealGraphviz() {
        ASSERT_TRUE(std::filesystem::exists(std::string(kGraphviz) + "/sfdp")) << "Graphviz (sfdp) is needed";
        Find<QLineEdit>("GraphVisPath")->setText(QString::fromLatin1(kGraphviz));
    }
    static constexpr const char *kGraphviz = "/usr/bin";
    MainWindow &W() { return *window_; }
    template <typename T = QWidget> T *Find(const char *name) const {
        return window_ ? window_->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    QString Text(const char *name) const {
        auto *box = Find<QLineEdit>(name);
        return box ? box->text() : QStringLiteral("<no box %1>").arg(QLatin1String(name));
    }

    // A file of the test's bytes in the sandbox, under a name of the test's choice. Files
    // ending in "_" are never offered the short-link expansion.
    QString Put(const QString &name, const QByteArray &bytes) {
        const QString path = Dir("lists") + QLatin1Char('/') + name;
        WriteFile(path, bytes);
        return path;
    }
    // The road fixture (ten tweets over 60 hours) under a name ending in "_".
    QString PutRoad() { return Put(QStringLiteral("road8.txt_"), ReadFile(fixture("road8.txt"))); }
    // Types the path and presses "Load Twitter File".
    void PressLoad(const QString &path) {
        Find<QLineEdit>("CorpusFilePath")->setText(path);
        QTest::mouseClick(Find<QPushButton>("LoadCorpus"), Qt::LeftButton);
    }
    void PressIndex() { QTest::mouseClick(Find<QPushButton>("DoIndex"), Qt::LeftButton); }
    // Types the interval length and presses "(Re)Build Views".
    void PressBuild(const QString &length) {
        Find<QLineEdit>("IntervalLen")->setText(length);
        QTest::mouseClick(Find<QPushButton>("BuildModels"), Qt::LeftButton);
    }
    void IndexAndBuild(const QString &length) {
        PressIndex();
        PressBuild(length);
        ASSERT_TRUE(W().Session().TS);
    }
    // The road fixture loaded, indexed and built in 6-hour intervals (11 intervals, no question).
    void LoadIndexBuildRoad() {
        PressLoad(PutRoad());
        IndexAndBuild(QStringLiteral("6"));
    }
    // A click on the tab of the main tab strip.
    void OpenTab(int tab) {
        QTabBar *bar = Find<QTabWidget>("MainTabs")->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    }
    // A click on a row of a list.
    void ClickRow(const char *list, int row) {
        auto *l = Find<QTreeWidget>(list);
        ASSERT_GT(l->topLevelItemCount(), row) << list;
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->topLevelItem(row)).center());
    }

    // The mouse moved off every node of a map.
    static void Leave(PointMap2D &map) {
        const MapRect bounds = map.DataBounds();
        map.Map_MouseMove(0, 0, bounds.MaxX + 10 * map.RangeX() + 100, bounds.MaxY + 10 * map.RangeY() + 100);
    }
    // Moves the mouse off every node, then onto node k; the node hovered there (k, or a
    // lighter one over it).
    static int32_t Hover(PointMap2D &map, int32_t k) {
        Leave(map);
        map.Map_MouseMove(0, 0, map.NodeX(k), map.NodeY(k));
        return map.HoverNode();
    }
    static void ClickNode(PointMap2D &map, int32_t k) {
        ASSERT_GE(Hover(map, k), 0);
        map.Map_Click();
    }

    std::unique_ptr<QTemporaryDir> root_;
    ScriptedPrompter prompter_;
    std::unique_ptr<MainWindow> window_;

private:
    QByteArray savedPath_, savedConfig_, savedExpansionHost_;
    bool hadConfig_ = false;
    bool hadExpansionHost_ = false;
    QString savedCwd_;
};

} // namespace quillmap::testing
