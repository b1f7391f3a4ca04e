// The point map's coordinate readers: the input as Pajek vertex lines and as tab-separated
// coordinate lines, for node counts the input's length chooses. The map has no picture box,
// so nothing is drawn.
#include "FuzzSupport.h"

#include "views/PointMap2D.h"

#include <QGuiApplication>

using namespace quillmap;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = fuzz::WriteScratch("coords.txt", fuzz::AsText(data, size));
    const int32_t nodes = static_cast<int32_t>(size % 50);
    PointMap2D pajek;
    pajek.LoadPajekCoordinates(path, nodes);
    PointMap2D tab;
    tab.LoadCoordinatesTest(path, nodes);
    for (int32_t n = 0; n < tab.NodeCount(); ++n) (void)tab.NodeX(n);
    return 0;
}
