// The user's configuration folder and the search for a program on PATH.
#include "platform/DesktopPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quillmap {
namespace {

// Saves a variable on construction and puts it back on destruction, so the tests can change HOME
// or PATH without affecting tests that run later in the same process.
class EnvironmentGuard {
public:
    explicit EnvironmentGuard(const char *name) : name_(name), set_(qEnvironmentVariableIsSet(name)), value_(qgetenv(name)) {}
    ~EnvironmentGuard() {
        if (set_) qputenv(name_, value_);
        else qunsetenv(name_);
    }

private:
    // The pointer is kept, not the text, so the name must outlive the guard; the string literals
    // used here do.
    const char *name_;
    // qgetenv returns an empty array for an unset variable as well as for an empty one, so this
    // flag tells the destructor which of the two to restore.
    bool set_;
    QByteArray value_;
};

// A failed ASSERT leaves this helper alone, not the test that called it; the caller carries on
// with the file missing or its permissions wrong.
void makeFile(const QString &path, bool executable) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    // setPermissions replaces the whole set, so the file is executable exactly when asked,
    // whatever the umask gave it.
    QFile::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable) p |= QFileDevice::ExeOwner;
    ASSERT_TRUE(f.setPermissions(p));
}

TEST(DesktopPathsTest, UserConfigFolder) {
    EnvironmentGuard xdg("XDG_CONFIG_HOME");
    EnvironmentGuard home("HOME");
    qputenv("HOME", "/home/someone");
    const struct {
        const char *name;
        const char *xdg; // nullptr: unset
        const char *expected;
    } cases[] = {
        {"absolute", "/srv/config", "/srv/config"},
        {"trailing slash", "/srv/config/", "/srv/config"},
        {"relative is ignored", "config", "/home/someone/.config"},
        {"empty is ignored", "", "/home/someone/.config"},
        {"unset", nullptr, "/home/someone/.config"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.xdg) qputenv("XDG_CONFIG_HOME", c.xdg);
        else qunsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(UserConfigFolder().toStdString(), c.expected);
    }
}

TEST(DesktopPathsTest, FolderOnPathHolding) {
    EnvironmentGuard path("PATH");
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The temporary folder may lie behind a symbolic link. With the canonical path the results
    // compare equal whether or not the search resolves links.
    const QString base = QFileInfo(root.path()).canonicalFilePath();
    makeFile(base + "/plain/sfdp", false);          // not executable
    QDir().mkpath(base + "/folder/sfdp");            // a folder of that name
    makeFile(base + "/first/sfdp", true);
    makeFile(base + "/second/sfdp", true);
    QDir().mkpath(base + "/empty");
    // The first case passes a file without the execute bit, a folder named sfdp and an empty entry
    // before it reaches "/first/", whose trailing slash is missing from the expected result;
    // "/second" must not win.
    const struct {
        const char *name;
        QString path;
        QString expected;
    } cases[] = {
        {"first executable wins", base + "/plain:" + base + "/folder::" + base + "/first/:" + base + "/second",
         base + "/first"},
        {"none holds it", base + "/plain:" + base + "/empty", QString()},
        {"empty PATH", QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("PATH", c.path.toUtf8());
        EXPECT_EQ(FolderOnPathHolding("sfdp").toStdString(), c.expected.toStdString());
    }
    // The name is looked up as given: sfdp lies in this folder, yet "sfdp.exe" is not found.
    qputenv("PATH", (base + "/first").toUtf8());
    EXPECT_EQ(FolderOnPathHolding("sfdp.exe"), QString());
}

TEST(DesktopPathsTest, IsExistingFile) {
    QTemporaryDir root;
    makeFile(root.filePath("f"), false);
    EXPECT_TRUE(IsExistingFile(root.filePath("f")));
    EXPECT_FALSE(IsExistingFile(root.path()));
    EXPECT_FALSE(IsExistingFile(root.filePath("missing")));
    EXPECT_FALSE(IsExistingFile(QString()));
}

} // namespace
} // namespace quillmap
