// The main window's time line: the chart of the word interval model (tweet volume, link
// share, novelty, sentiment, homogeneity and events per interval), its hover details, and
// the click that makes an interval the selected interval of the whole window.
#include "app/MainWindow.h"
#include "engine/Numbers.h"
#include "engine/TextStream.h"
#include "platform/BusyPointer.h"
#include "platform/PictureBox.h"
#include "views/PointMap2D.h"
#include "views/TableLens.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace quillmap {

namespace {

constexpr Colour kBlack = RGB(0, 0, 0);
constexpr Colour kVolume = RGB(150, 150, 150);
constexpr Colour kLinks = RGB(100, 100, 100);
constexpr Colour kNovelty = RGB(255, 0, 0);
constexpr Colour kPositive = RGB(0, 255, 0);
constexpr Colour kNegative = RGB(0, 0, 255);
constexpr Colour kHomogeneity = RGB(200, 200, 0);
constexpr Colour kEvent = RGB(0, 0, 128);
constexpr Colour kHoverBox = RGB(50, 50, 50);
constexpr Colour kSelectionBox = RGB(160, 0, 160);

// The novelty points' circles, in x units.
constexpr double kPointRadius = 0.1;
// The hover and selection boxes cover this much of their interval's width.
constexpr double kBoxWidth = 0.9;
// The sample step of the homogeneity score is a 16-bit number: a larger interval samples
// with the largest step it can take.
constexpr int32_t kMaxSampleStep = std::numeric_limits<int16_t>::max();

// Sets a flag for its lifetime.
class FlagScope {
public:
    explicit FlagScope(bool &flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &flag_;
};

// Sends the chart's drawing to its overlay for its lifetime, whatever layer a drawing under
// way (suspended in one of its yields) had chosen, and gives that layer back afterwards.
class OverlayDrawing {
public:
    explicit OverlayDrawing(PictureBox &box) : box_(box), was_(box.Persistent()) {
        box_.SetPersistent(false);
        box_.SetFillStyle(FillStyle::Transparent);
    }
    ~OverlayDrawing() { box_.SetPersistent(was_); }
    OverlayDrawing(const OverlayDrawing &) = delete;
    OverlayDrawing &operator=(const OverlayDrawing &) = delete;

private:
    PictureBox &box_;
    bool was_;
};

// The interval whose strip of the chart holds x: the largest whole number not above x.
// Values beyond the 32-bit range give 0, which names no interval.
int32_t intervalAt(float x) {
    const double f = std::floor(static_cast<double>(x));
    if (!(f >= std::numeric_limits<int32_t>::min() && f <= std::numeric_limits<int32_t>::max())) return 0;
    return static_cast<int32_t>(f);
}

bool hasIntervals(const std::shared_ptr<TextStream> &model) { return model && model->IntervalCount() >= 1; }

} // namespace

std::optional<uint8_t> MainWindow::NoveltyPeriod() const {
    const std::optional<uint8_t> n = ToByte(Val(Bytes(NovWinSz->text())));
    if (!n || *n < 1) return std::nullopt;
    return n;
}

// A call while a drawing is under way (from a handler run by one of its yields) is not
// nested in it, which would mix two drawings in one picture: the running drawing gives up
// at its next yield and the chart is drawn again from the start, with the settings and the
// model of that moment. Without a model with intervals nothing is drawn.
void MainWindow::DrawTimeLine() {
    if (timeLineDrawing_) {
        timeLineRedrawAsked_ = true;
        return;
    }
    const FlagScope drawing(timeLineDrawing_);
    for (;;) {
        timeLineRedrawAsked_ = false;
        if (!hasIntervals(session_->TS)) break;
        const std::shared_ptr<const TextStream> model = session_->TS; // kept alive through the yields
        if (DrawTimeLineOnce(model)) break;
    }
    Chart->SetPersistent(false);
}

// Every segment of a line is drawn from the end point the previous segment computed, not
// from the picture's current point, which the hover and selection boxes drawn during a
// yield move.
bool MainWindow::DrawTimeLineOnce(const std::shared_ptr<const TextStream> &model) {
    const TextStream &ts = *model;
    const int32_t T = ts.IntervalCount();
    PictureBox &chart = *Chart;
    auto superseded = [&] { return timeLineRedrawAsked_ || session_->TS != model; };
    auto yield = [&] {
        corpusHost_.Yield();
        return !superseded();
    };

    chart.setEnabled(true);
    const double left = TIFMViewContainer->ScaleLeft(), width = TIFMViewContainer->ScaleWidth();
    chart.SetScale(left, 1, left + width, 0);
    chart.SetPersistent(true);
    chart.Clear();
    chart.SetForeColour(kBlack);
    chart.SetFillStyle(FillStyle::Transparent);
    const std::optional<uint8_t> N = NoveltyPeriod();

    // Bars: the volume, and over it the share of it with links.
    const double maxCount = ts.MaxIntervalDocCount();
    for (int32_t i = 1; i <= T && maxCount > 0; ++i) {
        const double count = ts.IntervalDocCount(i);
        chart.FilledBox(i, 0, i + 1.0, count / maxCount, kVolume);
        chart.FilledBox(i, 0, i + 1.0, static_cast<double>(ts.URLRatio(i)) * count / maxCount, kLinks);
    }

    const BusyPointer busy;

    // Novelty from interval N + 1 on, the chain starting flat at that interval's left edge.
    // Without a usable comparison period there is no novelty line.
    if (N) {
        const int32_t first = int32_t{*N} + 1;
        std::vector<double> nov;
        for (int32_t i = first; i <= T; ++i) nov.push_back(ts.IntervalNoveltyScore(i, *N));
        double px = first, py = ts.IntervalNoveltyScore(first, *N);
        for (int32_t i = first; i <= T; ++i) {
            const double y = nov[static_cast<size_t>(i - first)];
            chart.Line(px, py, i + 0.5, y, kNovelty);
            px = i + 0.5;
            py = y;
        }
        for (int32_t i = first; i <= T; ++i)
            chart.Circle(i + 0.5, nov[static_cast<size_t>(i - first)], kPointRadius, chart.ForeColour());
    }
    if (!yield()) return false;

    // Sentiment, on the 1..5 scale, by the chosen average; both chains rise from (-1, 0).
    const int16_t average = SentimentAverage;
    for (const int16_t valence : {int16_t{1}, int16_t{-1}}) {
        const Colour colour = valence > 0 ? kPositive : kNegative;
        double px = -1, py = 0;
        for (int32_t i = 1; i <= T; ++i) {
            double s = 0;
            switch (average) {
            case 1: s = ts.IntervalSentimentMode(i, valence); break;
            case 2: s = ts.IntervalSentimentMedian(i, valence); break;
            default: s = ts.IntervalSentimentMean(i, valence); break;
            }
            chart.Line(px, py, i + 0.5, s / 5, colour);
            px = i + 0.5;
            py = s / 5;
        }
    }

    // Homogeneity: interval 1 fully sampled, the others with their tweet count as the step.
    double px = 1, py = ts.IntervalHomogScore(1, 1);
    for (int32_t i = 2; i <= T; ++i) {
        const auto step = static_cast<int16_t>(std::min(ts.IntervalDocCount(i), kMaxSampleStep));
        const double y = ts.IntervalHomogScore(i, step);
        chart.Line(px, py, i + 0.5, y, kHomogeneity);
        px = i + 0.5;
        py = y;
        if (!yield()) return false;
    }

    // A mark at the top of every interval with an event.
    for (int32_t i = 1; i <= T; ++i)
        if (!ts.Events(i).empty()) chart.FilledBox(i + 0.3, 0.9, i + 0.6, 1, kEvent);
    return true;
}

QString MainWindow::ChartDetailsText(const TextStream &ts, int32_t h) const {
    const std::optional<uint8_t> N = NoveltyPeriod();
    const float novelty = N ? ts.IntervalNoveltyScore(h, *N) : 0.0f;
    float homogeneity = 0;
    {
        const BusyPointer busy;
        homogeneity = ts.IntervalHomogScore(h, 1);
    }
    const std::optional<std::array<std::string, 2>> bounds = ts.IntervalDateTimeBounds(h, session_->ElapsedTimeUnit);

    std::string text = FormatInt(ts.IntervalDocCount(h));
    text += " docs @ INT #";
    text += FormatInt(h);
    text += " (";
    if (bounds) text += (*bounds)[0];
    text += "), NOV=";
    text += FormatPattern(100.0f * novelty, "###");
    text += "%, HOM=";
    text += FormatPattern(100.0f * homogeneity, "###");
    text += "%, LR=";
    text += FormatPattern(ts.URLRatio(h), "0.00");
    text += ", SENT+ ";
    text += FormatPattern(ts.IntervalSentimentMean(h, 1), "0.00");
    text += "(";
    text += FormatInt(ts.IntervalSentimentMode(h, 1));
    text += ") , SENT- ";
    text += FormatPattern(ts.IntervalSentimentMean(h, -1), "0.00");
    text += "(";
    text += FormatInt(ts.IntervalSentimentMode(h, -1));
    text += ")";
    return QString::fromStdString(text);
}

// Only X, the interval, is read. Without a model nothing happens. A pointer over a strip
// that holds no interval of the model (over the table lens's row headers, right of the last
// interval, or an interval a rebuild took away) leaves no interval hovered: the details and
// the tool tip are emptied and only the selection box stays, so a click there selects
// nothing.
void MainWindow::Chart_MouseMove(int16_t /*Button*/, int16_t /*Shift*/, float X, float /*Y*/) {
    CorpusSession &s = *session_;
    if (!(X > 0) || !hasIntervals(s.TS)) return;
    const int32_t k = intervalAt(X);
    const std::shared_ptr<const TextStream> model = s.TS;
    const bool inModel = k >= 1 && k <= model->IntervalCount();
    int32_t &HoverInterval = s.HoverInterval;
    if (k == HoverInterval || (!inModel && HoverInterval == 0)) return;
    HoverInterval = inModel ? k : 0;

    {
        const OverlayDrawing overlay(*Chart);
        Chart->ClearOverlay();
        if (inModel) Chart->Box(HoverInterval, 0, HoverInterval + kBoxWidth, 1, kHoverBox);
        Chart->Box(s.SelectedInterval, 0, s.SelectedInterval + kBoxWidth, 1, kSelectionBox);
    }
    ChartDetails->setText(inModel ? ChartDetailsText(*model, HoverInterval) : QString());
    if (ISVis) ISVis->HoverNode(HoverInterval - 1);
    Chart->SetToolTipText(inModel ? DisplayText(model->Events(HoverInterval)) : QString());
}

// Makes the hovered interval the selected interval of the whole window. Ignored while a
// long operation runs (the lists it fills read models that may be under construction),
// and for an interval the current model does not hold.
void MainWindow::Chart_Click() {
    if (OperationRunning() || !hoveredIntervalSelectable()) return;
    const BusyPointer busy;
    // A large interval's tweets and terms are listed as a long operation, whose lists yield.
    std::optional<Operation> operation;
    if (session_->TS->IntervalDocCount(session_->HoverInterval) > tweetRowsPerTurn_) operation.emplace(*this);
    selectHoveredInterval();
}

bool MainWindow::hoveredIntervalSelectable() const {
    const CorpusSession &s = *session_;
    return s.HoverInterval > 0 && hasIntervals(s.TS) && s.HoverInterval <= s.TS->IntervalCount();
}

void MainWindow::selectHoveredInterval() {
    CorpusSession &s = *session_;
    int32_t &SelectedInterval = s.SelectedInterval;
    SelectedInterval = s.HoverInterval;
    TIFMView->MoveCursor(0, SelectedInterval);
    if (ISVis) ISVis->SelectedNode(SelectedInterval - 1);
    {
        const OverlayDrawing overlay(*Chart);
        Chart->ClearOverlay();
        Chart->Box(SelectedInterval, 0, SelectedInterval + kBoxWidth, 1, kBlack);
    }
    ShowIntervalTweets();
    FillIntervalTermLists();
}

// The picture copied is the chart as drawn, without the overlay's boxes. Nothing is offered
// before there is a chart, nor while a drawing is under way (the picture would be half
// drawn).
void MainWindow::Chart_DblClick() {
    if (!hasIntervals(session_->TS) || timeLineDrawing_) return;
    const QString question = QStringLiteral("Copy Temporal View to Clipboard?");
    if (prompter_.Message(BoxStyle::YesNo, QStringLiteral("Copy"), question) != Answer::Yes) return;
    const QImage picture = Chart->Image();
    DrawTimeLine();
    corpusHost_.Yield();
    prompter_.SetClipboardImage(picture);
    DrawTimeLine();
    corpusHost_.Yield();
}

} // namespace quillmap
