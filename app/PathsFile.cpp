#include "app/PathsFile.h"

#include "platform/DesktopPaths.h"
#include "platform/UiHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quillmap {

QString UserPathsFile() { return UserConfigFolder() + QStringLiteral("/quillmap/paths"); }

namespace {

// Takes the line starting at `pos` and moves `pos` past its end (LF, CR LF or CR).
QString takeLine(const QByteArray &bytes, qsizetype &pos) {
    const qsizetype start = pos;
    while (pos < bytes.size() && bytes[pos] != '\n' && bytes[pos] != '\r') ++pos;
    const std::string line(bytes.constData() + start, static_cast<size_t>(pos - start));
    if (pos < bytes.size()) {
        if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ++pos;
        ++pos;
    }
    return DisplayText(line);
}

} // namespace

PathsFileLines ParsePathsFile(const QByteArray &bytes) {
    PathsFileLines lines;
    qsizetype pos = 0;
    if (pos < bytes.size()) lines.StopPath = takeLine(bytes, pos);
    if (pos < bytes.size()) lines.GraphVisPath = takeLine(bytes, pos);
    return lines;
}

bool ReadPathsFile(const QString &path, PathsFileLines &lines) {
    lines = {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    lines = ParsePathsFile(bytes);
    return true;
}

QString WritePathsFile(const QString &path, const PathsFileLines &lines) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return QStringLiteral("the folder '%1' cannot be created").arg(folder);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    const QByteArray text = QByteArray::fromStdString(Bytes(lines.StopPath)) + "\r\n" +
                            QByteArray::fromStdString(Bytes(lines.GraphVisPath)) + "\r\n";
    if (file.write(text) != text.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) return file.errorString();
    return {};
}

} // namespace quillmap
