// The paths file: the stop-word file and the Graphviz program folder, one per line.
#pragma once

#include <QByteArray>
#include <QString>

namespace quillmap {

struct PathsFileLines {
    QString StopPath;     // line 1
    QString GraphVisPath; // line 2
};

// Where the paths file is read and saved: <user configuration folder>/quillmap/paths.
QString UserPathsFile();

// The first two lines of a paths file. Lines end at LF, CR LF or CR, so a trailing CR is
// never part of a path; a line the file lacks is empty. Bytes are decoded as UTF-8 when
// valid, otherwise as Windows-1252.
PathsFileLines ParsePathsFile(const QByteArray &bytes);

// Reads a paths file; a file that cannot be read gives two empty lines and false.
bool ReadPathsFile(const QString &path, PathsFileLines &lines);

// Writes both lines as UTF-8, each ending CR LF, through a temporary file beside the
// target that is renamed into place; creates the folder when it is missing. Returns
// an empty string on success, otherwise why the file could not be written.
QString WritePathsFile(const QString &path, const PathsFileLines &lines);

} // namespace quillmap
