// One link of a network: its value and its two 0-based node numbers.
#pragma once

#include <cstdint>

namespace quillmap {

// Networks hand their links to the edge sort, the graph text and the layout in this
// record. ProximityMatrix builds edges with NodeA < NodeB.
struct WeightedEdge {
    float Weight = 0.0f; // a similarity or a distance
    int32_t NodeA = 0;
    int32_t NodeB = 0;

    friend bool operator==(const WeightedEdge &, const WeightedEdge &) = default;
};

} // namespace quillmap
