/*
 * Moves two paths, as raw bytes, between a small file and the text boxes that edit them. Loading
 * reads the whole file and splits it with takeLine; saving joins the two strings and replaces the
 * file in one step. SetPathBox and PathBoxBytes share a dynamic property on the box, so a path
 * whose bytes are not valid UTF-8 survives being shown as text.
 */
#include "app/PathsFile.h"

#include "platform/DesktopPaths.h"
#include "platform/UiHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSaveFile>
#include <QVariant>

namespace quillmap {

QString UserPathsFile() { return UserConfigFolder() + QStringLiteral("/quillmap/paths"); }

namespace {

// The property of a path box that holds the bytes it was given.
const char *const kPathBytes = "quillmapPathBytes";

// Takes the line starting at `pos` and moves `pos` past its end (LF, CR LF or CR).
std::string takeLine(const QByteArray &bytes, qsizetype &pos) {
    const qsizetype start = pos;
    while (pos < bytes.size() && bytes[pos] != '\n' && bytes[pos] != '\r') ++pos;
    std::string line(bytes.constData() + start, static_cast<size_t>(pos - start));
    if (pos < bytes.size()) {
        if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ++pos;
        ++pos;
    }
    return line;
}

} // namespace

PathsFileLines ParsePathsFile(const QByteArray &bytes) {
    PathsFileLines lines;
    qsizetype pos = 0;
    // The calls depend on their order, since takeLine advances pos. For "a\r\nb" the first call
    // stops at 1, steps over both end bytes to 3, and the second takes "b".
    if (pos < bytes.size()) lines.StopPath = takeLine(bytes, pos);
    if (pos < bytes.size()) lines.GraphVisPath = takeLine(bytes, pos);
    return lines;
}

bool ReadPathsFile(const QString &path, PathsFileLines &lines) {
    lines = {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got even when reading fails, so only the error state tells a
    // cut-off read from a short file. The lines are still empty here.
    if (file.error() != QFileDevice::NoError) return false;
    lines = ParsePathsFile(bytes);
    return true;
}

QString WritePathsFile(const QString &path, const PathsFileLines &lines) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return QStringLiteral("the folder '%1' cannot be created").arg(folder);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    const QByteArray text = QByteArray::fromStdString(lines.StopPath) + "\r\n" +
                            QByteArray::fromStdString(lines.GraphVisPath) + "\r\n";
    if (file.write(text) != text.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    // Only commit replaces the target; every earlier return leaves an existing file as it was.
    if (!file.commit()) return file.errorString();
    return {};
}

void SetPathBox(QLineEdit *box, const std::string &path) {
    box->setText(DisplayText(path));
    box->setProperty(kPathBytes, QByteArray::fromStdString(path));
}

std::string PathBoxBytes(const QLineEdit *box) {
    const QVariant kept = box->property(kPathBytes);
    if (kept.isValid()) {
        const std::string bytes = kept.toByteArray().toStdString();
        // An edit makes the text differ from the decoding, which retires the kept bytes. A lone
        // byte E9 is shown as é: untouched it comes back as E9, whereas encoding the text would
        // give C3 A9.
        if (DisplayText(bytes) == box->text()) return bytes;
    }
    return Bytes(box->text());
}

} // namespace quillmap
