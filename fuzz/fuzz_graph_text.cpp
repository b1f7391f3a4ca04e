// The graph layout's readers: the input as a graph text (SetGraphFromDot) and as Graphviz
// plain output (the reading of LoadGVPlain) for a node count the input's length chooses.
#include "FuzzSupport.h"

#include "views/Spatial.h"

using namespace quillmap;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text = fuzz::AsText(data, size);
    Spatial dot;
    std::string graph(text);
    if (dot.SetGraphFromDot(graph, 1))
        for (int32_t e = 0; e < dot.EdgeCount(); ++e) (void)dot.GetEdge(e);
    Spatial plain;
    const int32_t nodes = static_cast<int32_t>(size % 64);
    if (plain.loadPlainText(text, 1, nodes)) {
        for (int32_t n = 0; n < plain.NodeCount(); ++n) (void)(plain.X(n) + plain.Y(n));
        (void)plain.MinX();
    }
    return 0;
}
