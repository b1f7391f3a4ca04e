// The point map's answers to the mouse, the keyboard and its timer, and the raising of its events.
#include "views/PointMap2D.h"

#include "platform/MousePointer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quillmap {

// A turn of the message loop after drawing, so that the picture shows and further events
// (timer ticks included) run. A handler reached from inside that turn does not yield again,
// so that a stream of events cannot nest turns without end. False when the map was
// destroyed meanwhile.
bool PointMap2D::yieldToLoop() {
    if (yielding_) return true;
    QPointer<PointMap2D> alive(this);
    yielding_ = true;
    QCoreApplication::processEvents();
    if (!alive) return false;
    yielding_ = false;
    return true;
}

void PointMap2D::Map_MouseMove(int16_t Button, int16_t /*Shift*/, float X, float Y) {
    mousePos_ = {X, Y};
    if (Button != 0) {
        // The lasso is a square from its start corner, its side set by the mouse's x alone.
        lasso_.X2 = X;
        lasso_.Y2 = lasso_.Y1 + (X - lasso_.X1);
        RenderView(true, true);
        yieldToLoop();
    } else {
        UpdateHoverNode();
    }
}

// The node whose square (centre ± size, strictly) holds the mouse; of several, the one with
// the smallest weight, and of equal weights the lowest number. Every node is tested.
void PointMap2D::UpdateHoverNode() {
    const int32_t previous = hoverNode_;
    int32_t found = -1;
    float lightest = 0;
    const float mx = mousePos_.X, my = mousePos_.Y;
    for (int32_t i = 0; i < nodeCount_; ++i) {
        const float s = sizes_[i];
        if (!(std::abs(mx - x_[i]) < s) || !(std::abs(my - y_[i]) < s)) continue;
        if (found < 0 || weights_[i] < lightest) {
            found = i;
            lightest = weights_[i];
        }
    }
    hoverNode_ = found;
    if (hoverNode_ != previous) {
        RenderView(false, false);
        emit OnNewNodeOver(hoverNode_);
    }
}

void PointMap2D::Map_MouseDown(int16_t Button, int16_t /*Shift*/, float X, float Y) {
    if (Button == 1) {
        lasso_.X1 = X;
        lasso_.Y1 = Y;
        emit SelectionStarted();
    } else if (Button == 2) {
        zoomingOut_ = true;
        zoomStep_ = meanNodeSize_;
        startTicker();
    }
    RenderView(true, false);
}

void PointMap2D::Map_MouseUp(int16_t Button, int16_t /*Shift*/, float X, float Y) {
    if (Button == 1 && !doubleClicked_ && std::abs(X - lasso_.X1) > meanNodeSize_ &&
        std::abs(Y - lasso_.Y1) > meanNodeSize_) {
        MapRect square;
        square.MinX = std::min(lasso_.X1, lasso_.X2);
        square.MaxX = std::max(lasso_.X1, lasso_.X2);
        square.MinY = std::min(lasso_.Y1, lasso_.Y2);
        square.MaxY = std::max(lasso_.Y1, lasso_.Y2);
        // A square without extent (no drag movement reached the map) would leave no view.
        if (square.MinX < square.MaxX && square.MinY < square.MaxY) {
            viewRect_ = square;
            if (surface_) surface_->SetScale(viewRect_.MinX, viewRect_.MinY, viewRect_.MaxX, viewRect_.MaxY);
            RenderView(true, false);
            emit SelectionEnded();
            emit ViewChanged();
        }
    }
    if (Button == 2 && zoomingOut_) {
        zoomingOut_ = false;
        stopTickerWhenIdle();
        emit ViewChanged();
    }
    doubleClicked_ = false;
}

void PointMap2D::Map_Click() {
    if (hoverNode_ >= 0) emit OnNodeClick(hoverNode_);
    lasso_.X1 = lasso_.X2;
    lasso_.Y1 = lasso_.Y2;
    // The handler of the event may have changed the hovered node.
    if (hoverNode_ >= 0) selectedNode_ = hoverNode_;
}

void PointMap2D::Map_DblClick() {
    viewRect_ = dataBounds_;
    doubleClicked_ = true;
    RenderView(true, false);
    emit ViewChanged();
}

// The digits pan as on a numeric keypad (y grows downward) by 3 x BaseNodeSize; every key,
// digit or not, redraws and raises ViewChanged.
void PointMap2D::Map_KeyPress(int16_t KeyAscii) {
    const double d = 3 * baseNodeSize_;
    double dx = 0, dy = 0;
    switch (KeyAscii) {
    case '1': dx = -d; dy = d; break;
    case '2': dy = d; break;
    case '3': dx = d; dy = d; break;
    case '4': dx = -d; break;
    case '6': dx = d; break;
    case '7': dx = -d; dy = -d; break;
    case '8': dy = -d; break;
    case '9': dx = d; dy = -d; break;
    default: break;
    }
    if (dx != 0) {
        viewRect_.MinX = static_cast<float>(viewRect_.MinX + dx);
        viewRect_.MaxX = static_cast<float>(viewRect_.MaxX + dx);
    }
    if (dy != 0) {
        viewRect_.MinY = static_cast<float>(viewRect_.MinY + dy);
        viewRect_.MaxY = static_cast<float>(viewRect_.MaxY + dy);
    }
    RenderView(true, false);
    if (!yieldToLoop()) return;
    emit ViewChanged();
}

void PointMap2D::Map_KeyUp(int16_t KeyCode, int16_t /*Shift*/) {
    if (KeyCode == 50 || KeyCode == 52 || KeyCode == 54 || KeyCode == 56) emit ViewChanged();
}

void PointMap2D::Ticker_Timer() {
    if (zoomingOut_) {
        viewRect_.MinX -= zoomStep_;
        viewRect_.MaxX += zoomStep_;
        viewRect_.MinY -= zoomStep_;
        viewRect_.MaxY += zoomStep_;
        viewRect_.MinX = std::max(viewRect_.MinX, dataBounds_.MinX);
        viewRect_.MaxX = std::min(viewRect_.MaxX, dataBounds_.MaxX);
        viewRect_.MinY = std::max(viewRect_.MinY, dataBounds_.MinY);
        viewRect_.MaxY = std::min(viewRect_.MaxY, dataBounds_.MaxY);
        if (surface_) surface_->SetScale(viewRect_.MinX, viewRect_.MinY, viewRect_.MaxX, viewRect_.MaxY);
        RenderView(true, false);
        if (rangeX_ / 100 > zoomStep_) zoomStep_ = static_cast<float>(zoomStep_ * 1.05);
    }
    if (pulsingNode_ >= 0) {
        if (inRange(pulsingNode_)) {
            float &size = sizes_[static_cast<size_t>(pulsingNode_)];
            size = static_cast<float>(size * 0.95);
            if (size <= pulseSize_) {
                size = pulseSize_;
                endPulse();
            }
        } else {
            endPulse();
        }
        RenderView(true, false);
    }
    stopTickerWhenIdle();
}

} // namespace quillmap
