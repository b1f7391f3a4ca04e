// The point map's node model, set-up, view fitting and drawing.
#include "views/PointMap2D.h"

#include "engine/Numbers.h"
#include "platform/MousePointer.h"
#include "platform/RuntimeControls.h"
#include "platform/UiHost.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string_view>

namespace quillmap {

namespace {

// The classic 16-colour text palette.
constexpr Colour kStartPalette[16] = {
    RGB(0, 0, 0),       RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128),
    RGB(128, 0, 0),     RGB(128, 0, 128), RGB(128, 128, 0), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(0, 255, 255),
    RGB(255, 0, 0),     RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 255, 255)};

constexpr Colour kEdgeGrey = RGB(100, 100, 100);
constexpr Colour kLassoRed = RGB(255, 0, 0);
constexpr int kTickMs = 1000 / 60;

void startPalette(std::array<Colour, 256> &colours) {
    colours.fill(RGB(0, 0, 0));
    std::copy(std::begin(kStartPalette), std::end(kStartPalette), colours.begin());
}

bool readWhole(const std::string &path, std::string &text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The lines of a text, ended by LF, CR LF or CR; a last line without an end is a line.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    }
    return lines;
}

// Characters first..first + count - 1 of a line (1-based), "" beyond its end.
std::string_view columns(std::string_view line, size_t first, size_t count) {
    if (first - 1 >= line.size()) return {};
    return line.substr(first - 1, count);
}

// Field k (from 0) of a tab-separated line, "" when the line has fewer fields.
std::string_view tabField(std::string_view line, int k) {
    size_t begin = 0;
    for (int i = 0; i < k; ++i) {
        size_t tab = line.find('\t', begin);
        if (tab == std::string_view::npos) return {};
        begin = tab + 1;
    }
    size_t end = line.find('\t', begin);
    return line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

} // namespace

PointMap2D::PointMap2D(QObject *parent) : QObject(parent) { startPalette(clusterColors_); }

PointMap2D::~PointMap2D() {
    for (const auto &c : connections_) disconnect(c);
    if (ticker_) ticker_->stop(); // the timer belongs to the form and outlives the map
}

// ---------------------------------------------------------------- node model

void PointMap2D::makeNodes(int32_t count) {
    nodeCount_ = std::max<int32_t>(0, count);
    const auto n = static_cast<size_t>(nodeCount_);
    x_.assign(n, 0.0f);
    y_.assign(n, 0.0f);
    weights_.assign(n, 0.0f);
    sizes_.assign(n, 0.0f);
    clusters_.assign(n, 0);
    labels_.assign(n, std::string());
    labelLayouts_.assign(n, LabelLayout());
}

std::string PointMap2D::NodeLabel(int32_t Index) const { return inRange(Index) ? labels_[Index] : std::string(); }

void PointMap2D::NodeLabel(int32_t Index, const std::string &LblStr) {
    if (!inRange(Index)) return;
    labels_[Index] = LblStr;
    labelLayouts_[Index] = LabelLayout();
}

void PointMap2D::SetLabelsAsIndex() {
    for (int32_t i = 0; i < nodeCount_; ++i) NodeLabel(i, FormatInt(static_cast<long long>(i) + 1));
}

void PointMap2D::ResetNodeLabels(const std::string &DefString) {
    for (int32_t i = 0; i < nodeCount_; ++i) NodeLabel(i, DefString);
}

float PointMap2D::NodeX(int32_t Index) const { return inRange(Index) ? x_[Index] : 0.0f; }

float PointMap2D::NodeY(int32_t Index) const { return inRange(Index) ? y_[Index] : 0.0f; }

void PointMap2D::SelectedNode(int32_t Index) {
    selectedNode_ = Index;
    RenderView(false, false);
}

void PointMap2D::HoverNode(int32_t Index) {
    hoverNode_ = Index;
    RenderView(false, false);
}

bool PointMap2D::NodeVisible(int32_t Index) const {
    if (!inRange(Index)) return false;
    const float x = x_[Index], y = y_[Index];
    return viewRect_.MinX < x && x < viewRect_.MaxX && viewRect_.MinY < y && y < viewRect_.MaxY;
}

void PointMap2D::PulseNode(int32_t Node, float ScaleFactor) {
    if (!inRange(Node)) return;
    pulsingNode_ = Node;
    pulseSize_ = sizes_[Node];
    sizes_[Node] = pulseSize_ * ScaleFactor;
    MousePointer::Set(hostForm_, PointerKind::ArrowQuestion);
    startTicker();
}

void PointMap2D::endPulse() {
    if (pulsingNode_ < 0) return;
    pulsingNode_ = -1;
    MousePointer::Set(hostForm_, PointerKind::Normal);
}

void PointMap2D::ResetNodeClusters() { std::fill(clusters_.begin(), clusters_.end(), int16_t(0)); }

// t = (c - Cluster1) / (Cluster2 - Cluster1) and each component the nearest whole number to
// component1 + t x (component2 - component1), halves to even.
bool PointMap2D::SetClusterColorRange(uint8_t Cluster1, uint8_t Cluster2, uint8_t R1, uint8_t G1, uint8_t B1,
                                      uint8_t R2, uint8_t G2, uint8_t B2) {
    const int c1 = Cluster1, c2 = Cluster2;
    if (c2 - c1 < 2) return false; // also every Cluster1 above Cluster2
    auto component = [](int a, int b, double t) {
        return static_cast<int>(ToInt32(a + t * (b - a)).value_or(0));
    };
    for (int c = c1; c <= c2; ++c) {
        const double t = static_cast<double>(c - c1) / (c2 - c1);
        clusterColors_[static_cast<size_t>(c)] = RGB(component(R1, R2, t), component(G1, G2, t), component(B1, B2, t));
    }
    return true;
}

int16_t PointMap2D::NodeCluster(int32_t Index) const { return inRange(Index) ? clusters_[Index] : int16_t(0); }

void PointMap2D::NodeCluster(int32_t Index, int16_t C) {
    if (inRange(Index)) clusters_[Index] = C;
}

Colour PointMap2D::clusterColour(int16_t c) const {
    return (c >= 0 && c <= 255) ? clusterColors_[static_cast<size_t>(c)] : RGB(0, 0, 0);
}

float PointMap2D::Weight(int32_t Index) const { return inRange(Index) ? weights_[Index] : 0.0f; }

void PointMap2D::Weight(int32_t Index, float W) {
    if (!inRange(Index)) return;
    weights_[Index] = W;
    sizes_[Index] = static_cast<float>(W * baseNodeSize_);
}

void PointMap2D::BaseNodeSize(float Size) {
    baseNodeSize_ = Size;
    RecomputeNodeSizes();
}

bool PointMap2D::SetNodeWeights(const std::vector<float> &iWeights) {
    const size_t n = std::min(iWeights.size(), static_cast<size_t>(nodeCount_));
    std::copy_n(iWeights.begin(), n, weights_.begin());
    RecomputeNodeSizes();
    return false;
}

bool PointMap2D::SetNodeWeightAsDegree() {
    for (int32_t i = 0; i < nodeCount_; ++i) weights_[i] = static_cast<float>(Layout.NodeDegree(i));
    RecomputeNodeSizes();
    return false;
}

void PointMap2D::ResetNodeWeights() {
    std::fill(weights_.begin(), weights_.end(), 1.0f);
    std::fill(sizes_.begin(), sizes_.end(), static_cast<float>(baseNodeSize_));
    RecomputeNodeSizes();
}

// Size = weight^0.75 x BaseNodeSize; a negative weight (which has no such power) gives 0.
void PointMap2D::computeSizes() {
    float sum = 0.0f;
    for (int32_t i = 0; i < nodeCount_; ++i) {
        const double w = weights_[i];
        sizes_[i] = w > 0 ? static_cast<float>(std::pow(w, 0.75) * baseNodeSize_) : 0.0f;
        sum += sizes_[i];
    }
    meanNodeSize_ = nodeCount_ > 0 ? sum / static_cast<float>(nodeCount_) : 0.0f;
}

void PointMap2D::RecomputeNodeSizes() {
    computeSizes();
    RenderView(true, false);
}

// ---------------------------------------------------------------- the picture box

void PointMap2D::TopLeft(float iX, float iY) {
    if (!surface_) return;
    surface_->move(RoundToInt32Clamped(iX), RoundToInt32Clamped(iY));
}

void PointMap2D::BottomRight(float iX, float iY) {
    if (!surface_) return;
    const int w = RoundToInt32Clamped(iX) - surface_->x(), h = RoundToInt32Clamped(iY) - surface_->y();
    surface_->resize(std::max(0, w), std::max(0, h));
}

bool PointMap2D::InitializePM2DCtl(QWidget *targetForm, PictureBox *targetPictureBox) {
    PictureBox *box = targetPictureBox ? targetPictureBox : RuntimeControls::AddPictureBox(targetForm, "PM2DMap");
    if (!box) return false;
    for (const auto &c : connections_) disconnect(c);
    connections_.clear();
    if (ticker_) ticker_->stop();

    surface_ = box;
    connections_.push_back(connect(box, &PictureBox::Click, this, &PointMap2D::Map_Click));
    connections_.push_back(connect(box, &PictureBox::DblClick, this, &PointMap2D::Map_DblClick));
    connections_.push_back(
        connect(box, &PictureBox::KeyPress, this, [this](int key) { Map_KeyPress(static_cast<int16_t>(key)); }));
    connections_.push_back(connect(box, &PictureBox::KeyUp, this, [this](int code, int shift) {
        Map_KeyUp(static_cast<int16_t>(code), static_cast<int16_t>(shift));
    }));
    connections_.push_back(connect(box, &PictureBox::MouseDown, this, [this](int b, int s, float x, float y) {
        Map_MouseDown(static_cast<int16_t>(b), static_cast<int16_t>(s), x, y);
    }));
    connections_.push_back(connect(box, &PictureBox::MouseUp, this, [this](int b, int s, float x, float y) {
        Map_MouseUp(static_cast<int16_t>(b), static_cast<int16_t>(s), x, y);
    }));
    connections_.push_back(connect(box, &PictureBox::MouseMove, this, [this](int b, int s, float x, float y) {
        Map_MouseMove(static_cast<int16_t>(b), static_cast<int16_t>(s), x, y);
    }));

    box->setVisible(true);
    box->setEnabled(true);
    box->SetScale(0, 0, 1, 1);
    box->SetPersistent(true);
    box->SetDrawWidth(2);
    box->SetBackColour(RGB(255, 255, 255));
    box->SetFontName(QStringLiteral("Courier"));

    pulsingNode_ = -1;

    // The timer only runs while there is something to animate (a zoom-out or a pulse);
    // a tick with neither does nothing.
    QObject *timerOwner = targetForm ? static_cast<QObject *>(targetForm) : box;
    const QString timerName = box->objectName() + QStringLiteral("_ticker");
    QTimer *timer = targetForm ? RuntimeControls::AddTimer(targetForm, timerName) : nullptr;
    if (!timer) {
        timer = new QTimer(timerOwner);
        timer->setObjectName(timerName);
    }
    timer->setInterval(kTickMs);
    ticker_ = timer;
    connections_.push_back(connect(timer, &QTimer::timeout, this, &PointMap2D::Ticker_Timer));

    startPalette(clusterColors_);
    clickedEdgeColor_ = RGB(255, 255, 0);
    pointEdgeColor_ = RGB(255, 255, 255);
    labelColor_ = RGB(255, 255, 0);
    hostForm_ = targetForm;
    return false;
}

void PointMap2D::startTicker() {
    if (ticker_ && !ticker_->isActive()) ticker_->start();
}

void PointMap2D::stopTickerWhenIdle() {
    if (ticker_ && !zoomingOut_ && pulsingNode_ < 0) ticker_->stop();
}

// ---------------------------------------------------------------- coordinates and the view

bool PointMap2D::SetCoordinates(const Spatial &iSpatial) {
    makeNodes(iSpatial.NodeCount());
    for (int32_t i = 0; i < nodeCount_; ++i) {
        x_[i] = iSpatial.X(i);
        y_[i] = iSpatial.Y(i);
    }
    if (&iSpatial != &Layout) Layout = iSpatial;
    endPulse(); // a pulse of the old nodes ends here, pointer included
    FitViewToData();
    pulsingNode_ = -1;
    stopTickerWhenIdle();
    return false;
}

// The bounds of the node positions, starting from the first node (so that any extent of
// the layout is taken in), the ranges (0.1 where 0) and the 10% widening on each side.
// With no nodes the bounds are those of a single node at (0, 0).
void PointMap2D::fitBounds(MapRect &bounds) {
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    if (nodeCount_ > 0) {
        minX = maxX = x_[0];
        minY = maxY = y_[0];
    }
    for (int32_t i = 1; i < nodeCount_; ++i) {
        minX = std::min(minX, x_[i]);
        maxX = std::max(maxX, x_[i]);
        minY = std::min(minY, y_[i]);
        maxY = std::max(maxY, y_[i]);
    }
    rangeX_ = std::abs(maxX - minX);
    rangeY_ = std::abs(maxY - minY);
    if (rangeX_ == 0) rangeX_ = 0.1f;
    if (rangeY_ == 0) rangeY_ = 0.1f;
    bounds.MinX = static_cast<float>(minX - 0.1 * rangeX_);
    bounds.MaxX = static_cast<float>(maxX + 0.1 * rangeX_);
    bounds.MinY = static_cast<float>(minY - 0.1 * rangeY_);
    bounds.MaxY = static_cast<float>(maxY + 0.1 * rangeY_);
}

// A base size where the edges give none (no edges, or every edge vertical): a fifth of the
// side of the square that each node would have if the nodes shared the widened data area
// evenly, which is about what the mean edge length / 3 gives for a laid-out tree; at most a
// twentieth of the narrower side, so that a node never fills the view.
double PointMap2D::baseFromArea(const MapRect &bounds, int32_t count) {
    const double w = std::abs(static_cast<double>(bounds.MaxX) - bounds.MinX);
    const double h = std::abs(static_cast<double>(bounds.MaxY) - bounds.MinY);
    const double even = std::sqrt(w * h / std::max<int32_t>(1, count)) / 5.0;
    return std::min(even, std::min(w, h) / 20.0);
}

void PointMap2D::FitViewToData() {
    fitBounds(dataBounds_);

    // Mean horizontal edge length over the edges whose two ends are nodes of the map.
    double sum = 0;
    long long counted = 0;
    for (const WeightedEdge &e : Layout.Edges()) {
        if (!inRange(e.NodeA) || !inRange(e.NodeB)) continue;
        sum += std::abs(x_[e.NodeA] - x_[e.NodeB]);
        ++counted;
    }
    const double mean = counted > 0 ? sum / static_cast<double>(counted) : 0.0;
    baseNodeSize_ = (mean > 0 && std::isfinite(mean)) ? mean / 3.0 : baseFromArea(dataBounds_, nodeCount_);

    viewRect_ = dataBounds_;
    // Weights 1 and sizes from them. Each size recomputation also draws the map cleared;
    // the picture after the last of these draws is the one drawn here once.
    std::fill(weights_.begin(), weights_.end(), 1.0f);
    computeSizes();
    RenderView(true, false);
}

void PointMap2D::ZoomTo(int32_t Index, float ZoomPercent) {
    if (!inRange(Index) || !(ZoomPercent > 0) || !std::isfinite(ZoomPercent)) return;
    const double halfWidth = rangeX_ / (ZoomPercent * 0.02);
    const double halfHeight = rangeY_ / (ZoomPercent * 0.02);
    const double x = x_[Index], y = y_[Index];
    viewRect_.MinX = static_cast<float>(x - halfWidth);
    viewRect_.MaxX = static_cast<float>(x + halfWidth);
    viewRect_.MinY = static_cast<float>(y - halfHeight);
    viewRect_.MaxY = static_cast<float>(y + halfHeight);
    RenderView(true, false);
}

// ---------------------------------------------------------------- files

void PointMap2D::LoadPajekCoordinates(const std::string &iFilePath, int32_t NumNodes) {
    std::string text;
    if (NumNodes < 0 || !readWhole(iFilePath, text)) return;
    makeNodes(NumNodes);
    const std::vector<std::string_view> lines = splitLines(text);
    for (size_t k = 2; k < lines.size(); ++k) {
        const std::string_view line = lines[k];
        const double node = Val(columns(line, 8, 6)) - 1;
        const auto i = ToInt32(node);
        if (i && inRange(*i)) {
            x_[*i] = static_cast<float>(Val(columns(line, 48, 6)));
            y_[*i] = static_cast<float>(Val(columns(line, 58, 6)));
            clusters_[*i] = 0;
        }
        if (Val(line) == NumNodes) break;
    }
    fitBounds(dataBounds_);
    const double w = static_cast<double>(dataBounds_.MaxX) - dataBounds_.MinX;
    const double h = static_cast<double>(dataBounds_.MaxY) - dataBounds_.MinY;
    const double n = std::max<int32_t>(1, nodeCount_);
    baseNodeSize_ = 4 * std::sqrt(w * h / (n * n));
    std::fill(sizes_.begin(), sizes_.end(), static_cast<float>(baseNodeSize_));
    float sum = 0;
    for (float s : sizes_) sum += s;
    meanNodeSize_ = nodeCount_ > 0 ? sum / static_cast<float>(nodeCount_) : 0.0f;
    viewRect_ = dataBounds_;
    RenderView(false, false);
}

bool PointMap2D::LoadCoordinatesTest(const std::string &iFilePath, int32_t NumNodes) {
    std::string text;
    if (NumNodes < 0 || !readWhole(iFilePath, text)) return false;
    makeNodes(NumNodes);
    const std::vector<std::string_view> lines = splitLines(text);
    const size_t count = std::min(lines.size(), static_cast<size_t>(nodeCount_));
    for (size_t k = 0; k < count; ++k) {
        x_[k] = static_cast<float>(Val(tabField(lines[k], 1)));
        y_[k] = static_cast<float>(Val(tabField(lines[k], 2)));
    }
    fitBounds(dataBounds_);
    const double w = static_cast<double>(dataBounds_.MaxX) - dataBounds_.MinX;
    const double h = static_cast<double>(dataBounds_.MaxY) - dataBounds_.MinY;
    const double n = std::max<int32_t>(1, nodeCount_);
    baseNodeSize_ = std::sqrt(w * h / (n * n));
    std::fill(sizes_.begin(), sizes_.end(), static_cast<float>(baseNodeSize_));
    float sum = 0;
    for (float s : sizes_) sum += s;
    meanNodeSize_ = nodeCount_ > 0 ? sum / static_cast<float>(nodeCount_) : 0.0f;
    viewRect_ = dataBounds_;
    RenderView(false, false);
    return false;
}

// ---------------------------------------------------------------- drawing

void PointMap2D::RenderView(bool Clear, bool Lassoo) {
    if (rangeX_ == 0 || rangeY_ == 0) return;
    PictureBox *pb = surface_;
    if (!pb) return;

    pb->SetScale(viewRect_.MinX, viewRect_.MinY, viewRect_.MaxX, viewRect_.MaxY);
    if (Clear) pb->Clear();
    pb->SetForeColour(RGB(0, 0, 0));

    // Edges with at least one visible end; the picture box clips each line to the surface.
    if (showEdges_) {
        pb->SetForeColour(kEdgeGrey);
        for (const WeightedEdge &e : Layout.Edges()) {
            if (!inRange(e.NodeA) || !inRange(e.NodeB)) continue;
            if (!NodeVisible(e.NodeA) && !NodeVisible(e.NodeB)) continue;
            pb->Line(x_[e.NodeA], y_[e.NodeA], x_[e.NodeB], y_[e.NodeB]);
        }
    }

    for (int32_t i = 0; i < nodeCount_; ++i) {
        if (!NodeVisible(i)) continue;
        const Colour fill = clusterColour(clusters_[i]);
        if (i == selectedNode_) {
            pb->SetForeColour(clickedEdgeColor_);
            pb->SetFillColour(fill);
        } else if (i == hoverNode_) {
            pb->SetForeColour(pointEdgeColor_);
            pb->SetFillColour(fill);
        } else if (!temporalMask_) {
            pb->SetForeColour(fill);
            pb->SetFillColour(fill);
        }
        const double x = x_[i], y = y_[i], s = sizes_[i];
        switch (nodeShape_) {
        case 0: pb->Box(x - s, y - s, x + s, y + s); break;
        case 1: pb->FilledBox(x - s, y - s, x + s, y + s); break;
        case 2: pb->Circle(x, y, s); break;
        case 3:
            pb->SetFillStyle(FillStyle::Solid);
            pb->Circle(x, y, s);
            pb->SetFillStyle(FillStyle::Transparent);
            break;
        default: break; // no such shape: nothing drawn
        }
    }

    if (Lassoo) {
        const quillmap::FillStyle was = pb->FillStyle();
        pb->SetFillStyle(FillStyle::Transparent);
        pb->Box(lasso_.X1, lasso_.Y1, lasso_.X2, lasso_.Y2, kLassoRed);
        pb->SetFillStyle(was);
    }

    if (showNodeLabels_) drawLabels(*pb);
}

// Labels of every node whose weight reaches the threshold, visible or not, each with its
// top-left corner at the node's centre. A label whose text rectangle (measured once per
// label and font) lies wholly off the surface would paint no pixel and is skipped; the
// rectangle is widened by a few pixels so that no label that could touch the surface is.
void PointMap2D::drawLabels(PictureBox &pb) {
    if (pb.FontName() != layoutFont_ || pb.FontSize() != layoutFontSize_ || pb.FontBold() != layoutFontBold_) {
        layoutFont_ = pb.FontName();
        layoutFontSize_ = pb.FontSize();
        layoutFontBold_ = pb.FontBold();
        for (LabelLayout &l : labelLayouts_) l.measured = false;
    }
    const double pxPerUnitX = pb.WidthPixels() / std::abs(pb.ScaleWidth());
    const double pxPerUnitY = pb.HeightPixels() / std::abs(pb.ScaleHeight());
    const int w = std::max(1, pb.WidthPixels()), h = std::max(1, pb.HeightPixels());
    constexpr int margin = 4;

    pb.SetForeColour(labelColor_);
    for (int32_t i = 0; i < nodeCount_; ++i) {
        if (!(weights_[i] >= nodeLabelThreshold_)) continue;
        LabelLayout &l = labelLayouts_[i];
        if (!l.measured) {
            l.text = DisplayText(labels_[i]);
            l.widthPx = static_cast<float>(pb.TextWidth(l.text) * pxPerUnitX);
            l.heightPx = static_cast<float>(pb.TextHeight(l.text) * pxPerUnitY);
            l.measured = true;
        }
        if (l.text.isEmpty()) continue; // draws nothing
        const QPoint at = pb.ToPixel(x_[i], y_[i]);
        if (at.x() - margin >= w || at.y() - margin >= h || at.x() + l.widthPx + margin < 0 ||
            at.y() + l.heightPx + margin < 0)
            continue;
        pb.SetCurrentPoint(x_[i], y_[i]);
        pb.Text(l.text);
    }
}

} // namespace quillmap
