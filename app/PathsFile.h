// The paths file: the stop-word file and the Graphviz program folder, one per line.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

class QLineEdit;

namespace quillmap {

// The two lines as bytes: a Linux path is bytes, and a name on disk that is not UTF-8 must
// be named by the same bytes.
struct PathsFileLines {
    std::string StopPath;     // line 1
    std::string GraphVisPath; // line 2
};

// Where the paths file is read and saved: <user configuration folder>/quillmap/paths.
QString UserPathsFile();

// The first two lines of a paths file, their bytes as they stand. Lines end at LF, CR LF or
// CR, so a trailing CR is never part of a path; a line the file lacks is empty.
PathsFileLines ParsePathsFile(const QByteArray &bytes);

// Reads a paths file; a file that cannot be read gives two empty lines and false.
bool ReadPathsFile(const QString &path, PathsFileLines &lines);

// Writes both lines' bytes, each ending CR LF, through a temporary file beside the target
// that is renamed into place; creates the folder when it is missing. Returns an empty
// string on success, otherwise why the file could not be written.
QString WritePathsFile(const QString &path, const PathsFileLines &lines);

// A text box holding a path: it shows the bytes decoded (UTF-8 when valid, otherwise
// Windows-1252) and keeps the bytes themselves.
void SetPathBox(QLineEdit *box, const std::string &path);
// The path of a box: the bytes it was given while its text is still their decoding,
// otherwise the text as UTF-8 (what the user typed).
std::string PathBoxBytes(const QLineEdit *box);

} // namespace quillmap
