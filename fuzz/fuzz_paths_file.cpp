// The paths file's lines read from the input; their bytes must come back unchanged when
// written, and a path box must give back the bytes it was given.
#include "FuzzSupport.h"

#include "app/PathsFile.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdlib>

using namespace quillmap;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const PathsFileLines lines = ParsePathsFile(bytes);
    if (lines.StopPath.find_first_of("\r\n") != std::string::npos ||
        lines.GraphVisPath.find_first_of("\r\n") != std::string::npos)
        std::abort(); // a line end inside a path
    static QLineEdit box;
    SetPathBox(&box, lines.StopPath);
    if (PathBoxBytes(&box) != lines.StopPath) std::abort();
    const PathsFileLines again = ParsePathsFile(QByteArray::fromStdString(lines.StopPath + "\r\n" + lines.GraphVisPath + "\r\n"));
    if (again.StopPath != lines.StopPath || again.GraphVisPath != lines.GraphVisPath) std::abort();
    return 0;
}
