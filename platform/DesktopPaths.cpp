/*
 * Answers each question from the environment and the file system at the time of the call and keeps
 * nothing, so later changes are seen.
 */
#include "platform/DesktopPaths.h"

#include "engine/MiscFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillmap {

QString UserConfigFolder() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return QDir::cleanPath(xdg);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.config"));
}

QString FolderOnPathHolding(const QString &program) {
    if (program.isEmpty()) return {};
    const QStringList folders = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        const QFileInfo candidate(QDir(folder), program);
        // Folders usually carry the execute bit too, so isFile must rule them out. A relative
        // entry such as bin resolves against the current directory.
        if (candidate.isFile() && candidate.isExecutable()) return QDir::cleanPath(QDir(folder).absolutePath());
    }
    return {};
}

bool IsExistingFile(const QString &path) {
    return !path.isEmpty() && MiscFunctions::FileExists(QFile::encodeName(path).toStdString());
}

} // namespace quillmap
