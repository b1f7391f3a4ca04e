// Stateless routines several classes share: file test, weighted-edge sort, top-N selection, string swap.
#pragma once

#include "engine/Host.h"
#include "engine/WeightedEdge.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmap::MiscFunctions {

// True when Path names an existing regular file (symbolic links followed). Folders,
// devices, sockets, pipes, missing paths and the empty path give False.
bool FileExists(const std::string &Path);

// Sorts the records in place by Weight: ascending, or descending when Descending is
// True. The sort is a Shell sort with the gaps n/2, n/4, ... 1 and a strict weight
// comparison, and equal weights end in exactly the order that sort leaves them.
// Yields to the host after each gap pass.
void ShellSortWeighted(std::span<WeightedEdge> Edges, bool Descending, Host &host = Host::None());

// The positions of the N largest (Descending) or smallest values, most extreme first,
// ties to the lowest position. Values[0] is position Base, so positions run
// Base..Base + size - 1; SkipIndex (a position) is never chosen. N is first limited to
// U + Base - 1 (U the last position) and the caller's N receives the limit: for Base 1
// that is the number of values, for Base 0 two less. Element k of the result is the
// k-th choice (the result's position Base + k); -1 where no candidate is left. NaN
// values, and infinite values at the far end (-inf when Descending, +inf otherwise),
// are never chosen. A negative N gives an empty result.
std::vector<int32_t> TopNIndices(std::span<const float> Values, int32_t SkipIndex, int32_t &N, bool Descending,
                                 uint8_t Base);

// A receives B's text and B receives A's former text.
void SwapStrings(std::string &A, std::string &B);

} // namespace quillmap::MiscFunctions
