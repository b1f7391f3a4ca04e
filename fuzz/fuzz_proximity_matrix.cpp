// ProximityMatrix::LoadMatrix on the input; a network it accepts goes through the map's
// road (distances, spanning tree, graph text) when it is small.
#include "FuzzSupport.h"

#include "engine/ProximityMatrix.h"

using namespace quillmap;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = fuzz::WriteScratch("matrix.txt", fuzz::AsText(data, size));
    ProximityMatrix m;
    if (!m.LoadMatrix(path, 0, 1 + static_cast<int32_t>(size % 4)) || m.NodeCount() > 200) return 0;
    m.Sim2Dis();
    int32_t start = -1;
    ProximityMatrix tree = m.Transform2MST(start);
    uint8_t firstNode = 1;
    (void)tree.Matrix2Dot(1.0f, firstNode);
    return 0;
}
