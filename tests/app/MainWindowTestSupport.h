// A sandbox for main-window tests: its own configuration folder, program folder, PATH and
// current directory, restored when the test ends.
#pragma once

#include "app/MainWindow.h"
#include "tests/app/ScriptedPrompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace quillmap::testing {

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
    template <typename T = QWidget> T *Find(const char *name) const {
        return window_ ? window_->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    QString Text(const char *name) const {
        auto *box = Find<QLineEdit>(name);
        return box ? box->text() : QStringLiteral("<no box %1>").arg(QLatin1String(name));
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
