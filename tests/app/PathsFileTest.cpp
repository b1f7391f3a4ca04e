// Reading and writing the paths file.
#include "app/PathsFile.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quillmap {
namespace {

// Carries two paths, as raw bytes, between a file, a PathsFileLines and the line edit that shows
// them, and checks that none of the steps alters them. Parsing is tested on bytes in memory,
// writing and reading on files in a temporary folder, and the box functions on a bare QLineEdit. A
// write reports success as an empty string, a read as true.
TEST(PathsFileTest, ParseLines) {
    // Only CR LF counts as one line end. In "/a/s.txt\r\r/usr/bin" the second CR closes an empty
    // second line, so /usr/bin is the third line and is dropped.
    const struct {
        const char *name;
        QByteArray bytes;
        std::string stop, graphViz;
    } cases[] = {
        {"empty file", "", "", ""},
        {"one line without end", "/a/stop.txt", "/a/stop.txt", ""},
        {"one line with CR LF", "/a/stop.txt\r\n", "/a/stop.txt", ""},
        {"CR LF", "/a/s.txt\r\n/usr/bin\r\n", "/a/s.txt", "/usr/bin"},
        {"CR", "/a/s.txt\r/usr/bin\r", "/a/s.txt", "/usr/bin"},
        {"LF", "/a/s.txt\n/usr/bin\n", "/a/s.txt", "/usr/bin"},
        {"empty first line", "\r\n/usr/bin", "", "/usr/bin"},
        {"CR CR is two line ends", "/a/s.txt\r\r/usr/bin", "/a/s.txt", ""},
        {"LF CR is two line ends", "/a/s.txt\n\r/usr/bin", "/a/s.txt", ""},
        {"further lines ignored", "a\nb\nc\n", "a", "b"},
        {"blanks kept", " a b \r\n c ", " a b ", " c "},
        {"UTF-8", "/home/z\xC3\xA9/s.txt\r\n", "/home/z\xC3\xA9/s.txt", ""},
        {"not UTF-8: the bytes as they are", "/home/z\xE9\x80\r\n/opt/gv\xFF\n", "/home/z\xE9\x80", "/opt/gv\xFF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PathsFileLines lines = ParsePathsFile(c.bytes);
        EXPECT_EQ(lines.StopPath, c.stop);
        EXPECT_EQ(lines.GraphVisPath, c.graphViz);
    }
}

TEST(PathsFileTest, WriteReplacesTheFileWhole) {
    QTemporaryDir root;
    // Neither sub nor dir exists yet, so the first write has to create both.
    const QString file = root.filePath("sub/dir/paths");
    const PathsFileLines first{"/home/z\xC3\xA9/s.txt", "/opt/z\xE9"};
    EXPECT_EQ(WritePathsFile(file, first), QString());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("/home/z\xC3\xA9/s.txt\r\n/opt/z\xE9\r\n"));
    // QFile refuses to open while already open, and f is opened again below.
    f.close();

    EXPECT_EQ(WritePathsFile(file, {"", ""}), QString()); // shorter than before: nothing of it stays
    // Filled beforehand, so that empty results prove the read overwrote both fields.
    PathsFileLines read{"x", "y"};
    EXPECT_TRUE(ReadPathsFile(file, read));
    EXPECT_EQ(read.StopPath, "");
    EXPECT_EQ(read.GraphVisPath, "");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\r\n\r\n"));
    // Hidden files are listed too, so a temporary file left beside the target would fail this.
    EXPECT_EQ(QDir(root.filePath("sub/dir")).entryList(QDir::Files | QDir::Hidden), QStringList{"paths"});
}

// A box keeps the bytes it was given while its text is their decoding; an edited text is
// the user's, as UTF-8.
TEST(PathsFileTest, APathBoxKeepsItsBytesUntilEdited) {
    QLineEdit box;
    EXPECT_EQ(PathBoxBytes(&box), "");
    SetPathBox(&box, "/data/caf\xE9/stop.txt");
    EXPECT_EQ(box.text(), QString::fromUtf8("/data/caf\xC3\xA9/stop.txt")); // shown as Windows-1252
    EXPECT_EQ(PathBoxBytes(&box), "/data/caf\xE9/stop.txt");
    // The text no longer matches the kept bytes, so the single byte E9 comes back as the UTF-8
    // pair C3 A9.
    box.setText(box.text() + "2");
    EXPECT_EQ(PathBoxBytes(&box), "/data/caf\xC3\xA9/stop.txt2");
    box.setText(QString::fromUtf8("/data/caf\xC3\xA9/stop.txt")); // typed back: the kept bytes again
    EXPECT_EQ(PathBoxBytes(&box), "/data/caf\xE9/stop.txt");
    SetPathBox(&box, "/usr/bin");
    EXPECT_EQ(PathBoxBytes(&box), "/usr/bin");
}

TEST(PathsFileTest, Failures) {
    QTemporaryDir root;
    PathsFileLines read{"x", "y"};
    EXPECT_FALSE(ReadPathsFile(root.filePath("missing"), read));
    // A failed read still clears the old "x".
    EXPECT_EQ(read.StopPath, "");
    EXPECT_FALSE(ReadPathsFile(root.path(), read)); // a folder
    // A plain file where the write below needs a folder.
    QFile blocker(root.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_NE(WritePathsFile(root.filePath("file/paths"), {"a", "b"}), QString());
    EXPECT_NE(WritePathsFile(root.path(), {"a", "b"}), QString()); // the target is a folder
}

} // namespace
} // namespace quillmap
