// One laid-out network: node positions from a Graphviz layout run and the edges of its graph text.
#pragma once

#include "engine/Host.h"
#include "engine/WeightedEdge.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmap {

class Prompter;

class Spatial {
public:
    // host gets the yields of the layout wait and of the read-back; prompter shows the
    // failure message and takes Copy2Clip's text (null: both are dropped). Neither is owned.
    explicit Spatial(Host &host = Host::None(), Prompter *prompter = nullptr);
    ~Spatial(); // removes the work folder of the last run
    // A copy takes the layout but not the work folder, which stays with the original.
    Spatial(const Spatial &other);
    Spatial &operator=(const Spatial &other);
    Spatial(Spatial &&other) noexcept;
    Spatial &operator=(Spatial &&other) noexcept;

    // Number of edges with Index as either end (an edge from a node to itself counts once).
    int32_t NodeDegree(int32_t Index) const;
    int32_t EdgeCount() const { return static_cast<int32_t>(edges_.size()); }
    float ScaleX() const { return scaleX_; }
    float ScaleY() const { return scaleY_; }
    // Coordinates of a node; 0 for a node number outside 0..NodeCount - 1.
    float X(int32_t Node) const;
    float Y(int32_t Node) const;
    int32_t NodeCount() const { return nodeCount_; }
    // Extremes of the node coordinates, the minima never above 100 and the maxima never
    // below -100 (100 and -100 with no nodes).
    float MinX() const;
    float MaxX() const;
    float MinY() const;
    float MaxY() const;

    // Reads the edges from a graph text: three header lines, one edge per line
    // ("a -- b [len=w];"), and a closing "}" with no line end. Removes every tab and blank
    // from DotStr. Node numbers are the ids less FirstNode. False (and no edges) when the
    // text has no edge line or an edge line that does not read as two ids and a length.
    bool SetGraphFromDot(std::string &DotStr, int32_t FirstNode);
    // The text file iPath with every line followed by CR LF; empty when it cannot be read.
    std::string GraphFromFile(const std::string &iPath) const;
    // With at least one node, puts "x<Tab>y<CR LF>" for every node on the clipboard, the
    // numbers in the general form with the system's decimal mark.
    void Copy2Clip() const;
    // Lays out DotStr with the Graphviz program Algorithm ("sfdp", "neato" or "fdp"; any
    // other value runs sfdp) from the folder GVPath, in a fresh work folder of its own,
    // waiting at most about 20 seconds. True when the coordinates and edges were read.
    // GVPath receives the command line run; DotStr loses its tabs and blanks (SetGraphFromDot).
    // A program that cannot be started or times out gives False with no message; any other
    // failure (work files, a non-zero exit, missing or unreadable output, a graph text without
    // edges) shows "Command:" and the command line, titled "Graph layout failed".
    bool GraphVisLayout_CLI(std::string &GVPath, const std::string &Algorithm, std::string &DotStr,
                            int32_t NodeCount, int32_t FirstNode);
    // Reads "gvout.txt" in the work folder of the last run (FilePath is not used): layout
    // size and the coordinates of the nodes FirstNode..FirstNode + NodeCount - 1. A node
    // without a line is placed at x = n / NodeCount x ScaleX, y = ScaleY / 1000. False when
    // the file is missing or unreadable or a line it needs is cut short.
    bool LoadGVPlain(const std::string &FilePath, int32_t FirstNode, int32_t NodeCount);
    // NodeCount x NodeCount Euclidean distances between the nodes, row by row; empty with no nodes.
    std::vector<float> GetProximityMatrix() const;
    // The edge at Index; weight 0 and nodes -1 outside 0..EdgeCount - 1.
    WeightedEdge GetEdge(int32_t Index) const;

    // x then y for every node.
    const std::vector<float> &Coords() const { return coords_; }
    const std::vector<WeightedEdge> &Edges() const { return edges_; }

    // The plain-output reading of LoadGVPlain, on a text already in memory.
    bool loadPlainText(std::string_view text, int32_t FirstNode, int32_t NodeCount);
    // The folder in which each run makes its work folder (default: the system's temporary folder).
    void setWorkRoot(std::string folder) { workRoot_ = std::move(folder); }
    // The work folder of the last run ("" before the first run); it holds gvin.txt,
    // gvout.txt and the program's stdout.log and stderr.log until the next run.
    const std::string &workFolder() const { return workFolder_; }
    // The program file and the display command line of a run, for a work folder.
    static std::string layoutProgram(const std::string &GVPath, const std::string &Algorithm);
    static std::string commandLine(const std::string &GVPath, const std::string &Algorithm,
                                   const std::string &workFolder);

private:
    void resize(int32_t nodeCount);
    void removeWorkFolder();
    bool fail(const std::string &command);
    void rebuildDegrees();

    Host *host_;
    Prompter *prompter_;
    int32_t nodeCount_ = 0;
    std::vector<float> coords_;
    float scaleX_ = 0.0f;
    float scaleY_ = 0.0f;
    std::vector<WeightedEdge> edges_;
    std::vector<int32_t> endpoints_; // every edge's ends, sorted, for NodeDegree
    std::string workRoot_;
    std::string workFolder_;
    bool running_ = false;
};

} // namespace quillmap
