// A laid-out network drawn as a zoomable, selectable map of weighted, clustered, labelled nodes.
#pragma once

#include "platform/PictureBox.h"
#include "views/Spatial.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillmap {

// A rectangle of the map plane: minimum and maximum x, minimum and maximum y.
struct MapRect {
    float MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
};

// The two corners of the selection square: the start corner (X1, Y1) and the end corner (X2, Y2).
struct LassoCorners {
    float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

struct MapPoint {
    float X = 0, Y = 0;
};

// Nodes are numbered from 0. The map draws on a picture box whose user scale is the view
// rectangle, y growing downward. Node numbers outside 0..NodeCount - 1 given to any member
// are ignored (setters) or answered with 0, "" or False (getters).
class PointMap2D : public QObject {
    Q_OBJECT
public:
    explicit PointMap2D(QObject *parent = nullptr);
    ~PointMap2D() override;

    // The layout last given to SetCoordinates; it supplies the edges.
    Spatial Layout;

    Colour LabelColor() const { return labelColor_; }
    void LabelColor(Colour Value) { labelColor_ = Value; }
    bool IsSet() const { return nodeCount_ >= 1; }
    bool ShowEdges() const { return showEdges_; }
    void ShowEdges(bool TF) { showEdges_ = TF; }
    std::string NodeLabel(int32_t Index) const;
    void NodeLabel(int32_t Index, const std::string &LblStr);
    // Every label becomes its node number + 1 in plain digits.
    void SetLabelsAsIndex();
    bool ShowNodeLabels() const { return showNodeLabels_; }
    void ShowNodeLabels(bool Value) { showNodeLabels_ = Value; }
    // Labels are drawn for nodes whose weight is at least this.
    int16_t NodeLabelThreshold() const { return nodeLabelThreshold_; }
    void NodeLabelThreshold(int16_t MinWeight) { nodeLabelThreshold_ = MinWeight; }
    // On: ordinary nodes keep the pen and fill colours the previous drawing step left.
    bool TemporalMask() const { return temporalMask_; }
    void TemporalMask(bool Value) { temporalMask_ = Value; }
    // 0 box, 1 filled box, 2 circle, 3 filled circle; stored as the low byte.
    int32_t NodeShape() const { return nodeShape_; }
    void NodeShape(int32_t Shape) { nodeShape_ = static_cast<uint8_t>(Shape & 0xFF); }
    float NodeX(int32_t Index) const;
    float NodeY(int32_t Index) const;
    int32_t SelectedNode() const { return selectedNode_; }
    // Redraws without clearing.
    void SelectedNode(int32_t Index);
    int32_t HoverNode() const { return hoverNode_; }
    // Redraws without clearing.
    void HoverNode(int32_t Index);
    // True when the node lies strictly inside the view rectangle.
    bool NodeVisible(int32_t Index) const;
    // Grows the node by ScaleFactor; the timer shrinks it back.
    void PulseNode(int32_t Node, float ScaleFactor = 2.0f);
    bool NodeIsPulsing() const { return pulsingNode_ >= 0; }
    void ResetNodeLabels(const std::string &DefString = std::string());
    void ClickedEdgeColor(uint8_t R, uint8_t G, uint8_t B) { clickedEdgeColor_ = RGB(R, G, B); }
    Colour ClickedEdgeColor() const { return clickedEdgeColor_; }
    void PointEdgeColor(uint8_t R, uint8_t G, uint8_t B) { pointEdgeColor_ = RGB(R, G, B); }
    Colour PointEdgeColor() const { return pointEdgeColor_; }
    void ResetNodeClusters();
    void SetClusterColor(uint8_t Index, uint8_t R, uint8_t G, uint8_t B) { clusterColors_[Index] = RGB(R, G, B); }
    Colour GetClusterColor(uint8_t Index) const { return clusterColors_[Index]; }
    // Colours clusters Cluster1..Cluster2 as a ramp from (R1, G1, B1) to (R2, G2, B2). False,
    // and nothing changed, when Cluster2 - Cluster1 is less than 2.
    bool SetClusterColorRange(uint8_t Cluster1, uint8_t Cluster2, uint8_t R1, uint8_t G1, uint8_t B1, uint8_t R2,
                              uint8_t G2, uint8_t B2);
    // A cluster outside 0..255 is kept but drawn black.
    int16_t NodeCluster(int32_t Index) const;
    void NodeCluster(int32_t Index, int16_t C);
    float Weight(int32_t Index) const;
    // Weight = W and size = W x BaseNodeSize (linear until the next size recomputation); no redraw.
    void Weight(int32_t Index, float W);
    float BaseNodeSize() const { return static_cast<float>(baseNodeSize_); }
    // Recomputes every size (weight^0.75 x Size) and redraws.
    void BaseNodeSize(float Size);
    // Moves the picture box (pixels of the form).
    void TopLeft(float iX, float iY);
    // Sizes the picture box so that its bottom-right corner lies at (iX, iY).
    void BottomRight(float iX, float iY);
    // Centres the view on a node, RangeX / (ZoomPercent / 50) wide and RangeY / (ZoomPercent
    // / 50) high, and redraws. Raises no ViewChanged. Ignored for a percent of 0 or less.
    void ZoomTo(int32_t Index, float ZoomPercent = 400.0f);
    // Draws the map: edges, nodes, the lasso square when Lassoo, labels. Clear false draws
    // over the picture. Does nothing before the first fit or without a surface.
    void RenderView(bool Clear, bool Lassoo);
    PictureBox *PM2DCtlObject() const { return surface_; }
    // Takes targetPictureBox as the drawing surface, or adds one named "PM2DMap" to targetForm,
    // and adds the timer named after the surface followed by "_ticker". Always false.
    bool InitializePM2DCtl(QWidget *targetForm, PictureBox *targetPictureBox = nullptr);
    // Weight of node i = iWeights[i] (nodes beyond the array keep theirs), sizes recomputed. Always false.
    bool SetNodeWeights(const std::vector<float> &iWeights);
    // Weight of every node = its degree in Layout, sizes recomputed. Always false.
    bool SetNodeWeightAsDegree();
    // Every weight 1, sizes recomputed (which redraws).
    void ResetNodeWeights();
    // Node positions from the vertex lines of a Pajek file (fixed columns), NumNodes nodes.
    // A file that cannot be read leaves the map as it is.
    void LoadPajekCoordinates(const std::string &iFilePath, int32_t NumNodes = 0);
    // Takes the nodes of a layout: positions, weights 1, clusters 0, labels "", the view
    // fitted to the data, and draws. Hovered and selected node numbers are kept. Always false.
    bool SetCoordinates(const Spatial &iSpatial);
    // Node positions from tab-separated lines (x in field 1, y in field 2), NumNodes nodes.
    // Always false; a file that cannot be read leaves the map as it is.
    bool LoadCoordinatesTest(const std::string &iFilePath, int32_t NumNodes);

    // --- state, for the windows and the tests ---
    int32_t NodeCount() const { return nodeCount_; }
    const std::array<Colour, 256> &ClusterColors() const { return clusterColors_; }
    // The node positions' bounds widened by 10% of their range on each side.
    MapRect DataBounds() const { return dataBounds_; }
    // Width and height of the node positions, 0.1 when 0; 0 before the first fit.
    float RangeX() const { return rangeX_; }
    float RangeY() const { return rangeY_; }
    MapRect ViewRect() const { return viewRect_; }
    float MeanNodeSize() const { return meanNodeSize_; }
    // Half the drawn width of each node.
    const std::vector<float> &NodeSizes() const { return sizes_; }
    int32_t PulsingNode() const { return pulsingNode_; }
    float PulseSize() const { return pulseSize_; }
    LassoCorners LassoRect() const { return lasso_; }
    bool ZoomingOut() const { return zoomingOut_; }
    float ZoomStep() const { return zoomStep_; }
    MapPoint MousePos() const { return mousePos_; }
    bool DoubleClicked() const { return doubleClicked_; }
    QTimer *Ticker() const { return ticker_; }
    QWidget *HostForm() const { return hostForm_; }

public slots:
    // Handlers of the surface (user units; Button 1 left, 2 right, 4 middle) and the timer.
    void Map_Click();
    void Map_DblClick();
    void Map_KeyPress(int16_t KeyAscii);
    void Map_KeyUp(int16_t KeyCode, int16_t Shift);
    void Map_MouseDown(int16_t Button, int16_t Shift, float X, float Y);
    void Map_MouseUp(int16_t Button, int16_t Shift, float X, float Y);
    void Map_MouseMove(int16_t Button, int16_t Shift, float X, float Y);
    // One 16 ms tick: a step of the zoom-out and of the pulse.
    void Ticker_Timer();

signals:
    // After the map has been redrawn with the new hovered node; -1 for none.
    void OnNewNodeOver(int Node);
    // On a click while a node is hovered, before it becomes the selected node.
    void OnNodeClick(int Node);
    void SelectionStarted();
    void SelectionEnded();
    void ViewChanged();

private:
    void FitViewToData();
    void RecomputeNodeSizes();
    void UpdateHoverNode();

    bool inRange(int32_t i) const { return i >= 0 && i < nodeCount_; }
    void makeNodes(int32_t count);
    void computeSizes();
    void fitBounds(MapRect &bounds);
    static double baseFromArea(const MapRect &bounds, int32_t count);
    Colour clusterColour(int16_t c) const;
    void drawLabels(PictureBox &pb);
    void startTicker();
    void stopTickerWhenIdle();
    bool yieldToLoop();
    void endPulse();

    int32_t nodeCount_ = 0;
    std::vector<float> x_, y_, weights_, sizes_;
    std::vector<int16_t> clusters_;
    std::vector<std::string> labels_;

    // The displayed form of each label and its extent in pixels, measured once per label and
    // font; cleared when the label or the surface's font changes.
    struct LabelLayout {
        QString text;
        float widthPx = 0, heightPx = 0;
        bool measured = false;
    };
    std::vector<LabelLayout> labelLayouts_;
    QString layoutFont_;
    double layoutFontSize_ = 0;
    bool layoutFontBold_ = false;

    std::array<Colour, 256> clusterColors_{};
    MapRect dataBounds_, viewRect_;
    float rangeX_ = 0, rangeY_ = 0;
    double baseNodeSize_ = 0;
    float meanNodeSize_ = 0;
    int32_t hoverNode_ = 0;
    int32_t selectedNode_ = 0;
    int32_t pulsingNode_ = -1;
    float pulseSize_ = 0;
    LassoCorners lasso_;
    bool zoomingOut_ = false;
    float zoomStep_ = 0;
    uint8_t nodeShape_ = 0;
    bool showEdges_ = false;
    bool showNodeLabels_ = false;
    int16_t nodeLabelThreshold_ = 0;
    bool temporalMask_ = false;
    Colour labelColor_ = RGB(255, 255, 0);
    Colour clickedEdgeColor_ = RGB(255, 255, 0);
    Colour pointEdgeColor_ = RGB(255, 255, 255);
    MapPoint mousePos_;
    bool doubleClicked_ = false;

    QPointer<PictureBox> surface_;
    QPointer<QTimer> ticker_;
    QPointer<QWidget> hostForm_;
    std::vector<QMetaObject::Connection> connections_;
    bool yielding_ = false;
};

} // namespace quillmap
