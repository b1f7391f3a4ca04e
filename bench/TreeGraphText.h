// A random tree as graph text, for the benchmarks that lay maps out with Graphviz.
#pragma once

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace quillmap::bench {

// A random tree over nodes 0..n-1 as the graph writer would write it: ids from 1, edge lines
// in ascending length.
inline std::string TreeGraphText(int n, unsigned seed) {
    std::mt19937 rng(seed);
    struct Edge {
        int len, a, b;
    };
    std::vector<Edge> edges;
    for (int i = 1; i < n; ++i)
        edges.push_back({1 + static_cast<int>(rng() % 99999), static_cast<int>(rng() % i), i});
    std::stable_sort(edges.begin(), edges.end(), [](const Edge &x, const Edge &y) { return x.len < y.len; });
    std::string text = "graph G {\r\n\tnode [shape=plaintext,height=.0,width=.0];\r\n\tedge [weight=1.0];\r\n";
    for (const Edge &e : edges) {
        std::string digits = std::to_string(e.len);
        digits.insert(0, 5 - digits.size(), '0');
        text.append("\t").append(std::to_string(e.a + 1)).append(" -- ").append(std::to_string(e.b + 1));
        text.append(" [len=0.").append(digits).append("];\r\n");
    }
    return text + "}";
}

} // namespace quillmap::bench
