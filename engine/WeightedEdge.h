// One link of a network: its weight and its two end nodes (0-based node numbers).
#pragma once

#include <cstdint>

namespace quillmap {

struct WeightedEdge {
    float Weight = 0.0f; // a similarity or a distance
    int32_t NodeA = 0;
    int32_t NodeB = 0;
};

} // namespace quillmap
