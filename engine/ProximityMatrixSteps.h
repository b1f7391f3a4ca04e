// Steps that the dense network (ProximityMatrix) and its link form (ProximityLinks) share,
// so that both give the same tree and the same graph text from the same sorted links.
#pragma once

#include "engine/Host.h"
#include "engine/WeightedEdge.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmap::proximity {

// The minimum spanning tree that Prim's growth over `sorted` (the candidate links in the
// order ShellSortWeighted left them, best first) builds from StartNode (-1: from the first
// link, and StartNode receives its NodeA): the tree's links in the order they were taken
// by Kruskal's pass over the same list, those outside StartNode's component left out.
// Empty when no link touches StartNode. Yields after each link taken.
std::vector<WeightedEdge> SpanningTreeOfSortedLinks(std::span<const WeightedEdge> sorted, size_t nodes,
                                                    int32_t &StartNode, Host &host);

// The graph text of edges already in their ascending order: the three header lines, one
// line per edge (ids = node + firstId, length = weight ^ LenPwr written "0.00000", "0.00001"
// for a length that would print as 0) and "}". Yields after each edge.
std::string GraphTextOfSortedLinks(std::span<const WeightedEdge> sorted, float LenPwr, long long firstId,
                                   Host &host);

} // namespace quillmap::proximity
