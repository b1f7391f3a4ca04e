// The main window's cluster maps: the word, interval and tweet maps, built as the laid-out
// minimum spanning trees of similarity networks; the tab switch that builds the pending
// maps and moves the shared panels; the word-map controls; and the handlers of the maps'
// events and of the interval table lens's cell events.
#include "app/MainWindow.h"
#include "app/PathsFile.h"
#include "engine/Numbers.h"
#include "engine/ProximityLinks.h"
#include "engine/ProximityMatrix.h"
#include "engine/SparseMatrixSingle.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"
#include "platform/BusyPointer.h"
#include "platform/PictureBox.h"
#include "views/PointMap2D.h"
#include "views/Spatial.h"
#include "views/TableLens.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmap {

namespace {

constexpr int kTimeLineTab = 1;
constexpr int kClusterTab = 2;
// Matrix type codes of the proximity matrix.
constexpr int32_t kDocumentSimilarity = 1;
constexpr int32_t kTermSimilarity = 2;
constexpr int32_t kCircle = 2;
constexpr int32_t kZScoreBurst = 2;
constexpr int16_t kSameTweet = -1;
constexpr int16_t kSameInterval = 0;
// The recolouring's ramp: clusters 0 (black, no visible word) to 9 (green, every one).
constexpr int16_t kTopCluster = 9;

const QString kWordMapCaption = QStringLiteral("Computing word cluster visualization...");
const QString kIntervalMapCaption = QStringLiteral("Computing interval cluster visualization...");

QString number(long long value) { return QString::fromStdString(FormatInt(value)); }

// The handler's own turn of the message loop, so that a new caption shows before a build.
void yieldToLoop() { QCoreApplication::processEvents(); }

// The middle of the build chain: the similarities of a square dense copy (-1 where no
// value) become distances, of which the minimum spanning tree is kept. The dense copy is released as soon
// as the proximity matrix holds its values. The steps over the whole N x N table (a third
// of a second each for some 13,000 words) yield between them.
ProximityMatrix spanningTree(std::vector<std::vector<float>> dense, int32_t nodes, int32_t matrixType, Host &host) {
    ProximityMatrix network;
    try {
        network.CopyFromDense(dense, nodes, matrixType);
    } catch (const std::invalid_argument &) {
        network.InitMatrix(std::max(nodes, 0), matrixType); // a copy short of N x N links nothing
    }
    std::vector<std::vector<float>>().swap(dense);
    host.Yield();
    network.Sim2Dis();
    host.Yield();
    int32_t start = -1;
    return network.Transform2MST(start, host);
}

// The spanning tree of a square similarity matrix through its dense copy (N its column
// count).
ProximityMatrix spanningTreeOf(const SparseMatrixSingle &similarity, int32_t matrixType, Host &host) {
    std::vector<std::vector<float>> dense = similarity.GetDenseMatrix();
    host.Yield();
    return spanningTree(std::move(dense), similarity.ColCount(), matrixType, host);
}

// Re-enables a picture box when the scope ends, however it ends.
class DisabledWhile {
public:
    explicit DisabledWhile(QWidget *w) : w_(w) { w_->setEnabled(false); }
    ~DisabledWhile() { w_->setEnabled(true); }
    DisabledWhile(const DisabledWhile &) = delete;
    DisabledWhile &operator=(const DisabledWhile &) = delete;

private:
    QWidget *w_;
};

// The box layout within `layout` (searched depth first) that holds `w`, and its index there.
bool findPlace(QLayout *layout, QWidget *w, QBoxLayout *&box, int &index) {
    if (!layout) return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w) {
            box = qobject_cast<QBoxLayout *>(layout);
            index = i;
            return box != nullptr;
        }
        if (item->layout() && findPlace(item->layout(), w, box, index)) return true;
    }
    return false;
}

} // namespace

// Each map: on its picture box, disabled until first built, on a dark olive ground; the
// interval map in Arial 8, the word map in Arial Narrow 10, the tweet map in the map's own
// font.
void MainWindow::CreateMaps() {
    const struct {
        std::unique_ptr<PointMap2D> &map;
        PictureBox *box;
        const char *font;
        double size;
    } maps[] = {
        {ISVis, ISVisContainer, "Arial", 8},
        {TweetSimVis, TweetSimVisContainer, nullptr, 0},
        {TermSimVis, TermSimVisContainer, "Arial Narrow", 10},
    };
    for (const auto &m : maps) {
        m.map = std::make_unique<PointMap2D>();
        m.map->InitializePM2DCtl(this, m.box);
        PictureBox *surface = m.map->PM2DCtlObject();
        surface->setEnabled(false);
        surface->SetBackColour(RGB(120, 120, 90));
        QPalette ground = surface->palette(); // the ground beside the picture, while it is resized
        ground.setColor(QPalette::Window, ToQColor(RGB(120, 120, 90)));
        surface->setPalette(ground);
        if (m.font) {
            surface->SetFontName(QString::fromLatin1(m.font));
            surface->SetFontSize(m.size);
        }
    }

    // The maps' events reach their handlers only while no long operation runs (the window's
    // own calls of the handlers, as the recolouring after a tweet map, are not events).
    PointMap2D *word = TermSimVis.get(), *interval = ISVis.get(), *tweet = TweetSimVis.get();
    connect(word, &PointMap2D::OnNewNodeOver, this, WhenIdle(&MainWindow::TermSimVis_OnNewNodeOver));
    connect(word, &PointMap2D::OnNodeClick, this, WhenIdle(&MainWindow::TermSimVis_OnNodeClick));
    connect(word, &PointMap2D::ViewChanged, this, WhenIdle(&MainWindow::TermSimVis_ViewChanged));
    connect(interval, &PointMap2D::OnNewNodeOver, this, WhenIdle(&MainWindow::ISVis_OnNewNodeOver));
    connect(interval, &PointMap2D::OnNodeClick, this, WhenIdle(&MainWindow::ISVis_OnNodeClick));
    connect(tweet, &PointMap2D::OnNewNodeOver, this, WhenIdle(&MainWindow::TweetSimVis_OnNewNodeOver));
    connect(tweet, &PointMap2D::OnNodeClick, this, WhenIdle(&MainWindow::TweetSimVis_OnNodeClick));
    connect(tweet, &PointMap2D::SelectionEnded, this, WhenIdle(&MainWindow::TweetSimVis_SelectionEnded));
    connect(tweet, &PointMap2D::ViewChanged, this, WhenIdle(&MainWindow::TweetSimVis_ViewChanged));
    ConnectIntervalLens();

    // The shared panels start on the time-line tab; their places there are kept for the
    // moves back.
    timeLinePanelPlaces_.clear();
    for (QWidget *panel : std::initializer_list<QWidget *>{TweetViewSummary, TweetView_Frame, AllTerms_Frame,
                                                           IntervalTerms_Frame}) {
        PanelPlace place{panel, nullptr, 0, 0};
        if (!findPlace(TLE_Frame->layout(), panel, place.layout, place.index)) continue;
        place.stretch = place.layout->stretch(place.index);
        timeLinePanelPlaces_.push_back(place);
    }
    std::sort(timeLinePanelPlaces_.begin(), timeLinePanelPlaces_.end(),
              [](const PanelPlace &a, const PanelPlace &b) { return a.index < b.index; });
}

// Like the maps' events, the lens's reach their handlers only while no long operation runs.
void MainWindow::ConnectIntervalLens() {
    connect(TIFMView.get(), &TableLens::CellMouseClick, this, WhenIdle(&MainWindow::TIFMView_CellMouseClick));
    connect(TIFMView.get(), &TableLens::CellMouseOver, this, WhenIdle(&MainWindow::TIFMView_CellMouseOver));
}

// Moved out in any order, moved back in ascending order of their old indexes, so that each
// lands where it stood.
void MainWindow::MoveSharedPanels(QGroupBox *frame) {
    if (timeLinePanelPlaces_.empty()) return; // before the start-up has found their places
    if (frame == CE_Frame) {
        if (TweetView_Frame->parentWidget() == CE_Frame) return;
        for (const PanelPlace &p : timeLinePanelPlaces_) p.layout->removeWidget(p.panel);
        clusterTweetArea_->addWidget(TweetViewSummary);
        clusterTweetArea_->addWidget(TweetView_Frame, 1);
        clusterTermArea_->addWidget(AllTerms_Frame, 1);
        clusterTermArea_->addWidget(IntervalTerms_Frame, 1);
    } else if (frame == TLE_Frame) {
        if (TweetView_Frame->parentWidget() == TLE_Frame) return;
        for (const PanelPlace &p : timeLinePanelPlaces_) {
            clusterTweetArea_->removeWidget(p.panel);
            clusterTermArea_->removeWidget(p.panel);
        }
        for (const PanelPlace &p : timeLinePanelPlaces_) p.layout->insertWidget(p.index, p.panel, p.stretch);
    }
}

// A build started while another operation runs (an indexing or a model build that turns
// the message loop) would read indexes and models that are being replaced: the maps then
// stay pending for the next opening of the tab.
void MainWindow::MainTabs_Click(int /*PreviousTab*/) {
    const int tab = MainTabs->currentIndex();
    if (tab == kTimeLineTab) MoveSharedPanels(TLE_Frame);
    if (tab == kClusterTab && ISVis) {
        if (session_->IntervalMapPending && !OperationRunning()) {
            Operation operation(*this);
            BusyPointer busy;
            setWindowTitle(kIntervalMapCaption);
            yieldToLoop();
            BuildIntervalMap();
            session_->IntervalMapPending = false;
        }
        if (session_->WordMapPending && !OperationRunning()) {
            Operation operation(*this);
            BusyPointer busy;
            setWindowTitle(kWordMapCaption);
            yieldToLoop();
            BuildWordMap(kSameTweet);
            session_->WordMapPending = false;
            corpusHost_.Yield(); // the map's last drawing, before the panels move
        }
        // A tab switch while the maps were built has moved the panels already.
        if (MainTabs->currentIndex() == kClusterTab) MoveSharedPanels(CE_Frame);
    }
    setWindowTitle(LoadedCaption());
    yieldToLoop();
}

// The interval level needs the word model; without one the map stays as it is.
void MainWindow::FeatureType_Click(int16_t Index) {
    if (OperationRunning() || !TermSimVis) return;
    const TextStream *TS = session_->TS.get();
    if (Index != 0 && !(TS && TS->TDM && TS->TIFM && TS->IntervalCount() >= 1)) {
        FeatureType[0]->setChecked(true);
        prompter_.Message(BoxStyle::OkExclamation, AppTitle(),
                          QStringLiteral("The word map by interval needs the interval models. Click '(Re)Build "
                                         "Views' first"));
        return;
    }
    Operation operation(*this);
    BusyPointer busy;
    setWindowTitle(kWordMapCaption);
    yieldToLoop();
    BuildWordMap(Index == 0 ? kSameTweet : kSameInterval);
    session_->WordMapPending = false;
}

void MainWindow::AdjTermNodeSz_Click(int16_t Index) {
    if (!TermSimVis || OperationRunning()) return;
    const double size = TermSimVis->BaseNodeSize();
    if (Index == 0) TermSimVis->BaseNodeSize(static_cast<float>(size * 0.9));
    else if (Index == 1) TermSimVis->BaseNodeSize(static_cast<float>(size * 1.1));
}

// Level -1 builds on the window's word index, the newest one; level 0 on the word model's
// shares, whose rows are the terms of the model's own index.
void MainWindow::BuildWordMap(int16_t Level) {
    const std::shared_ptr<const TermDocumentMatrix> &TDM = session_->TDM;
    const std::shared_ptr<const TextStream> TS = session_->TS;
    std::shared_ptr<const TermDocumentMatrix> index = TDM;
    SparseMatrixSingle s;
    if (Level == kSameTweet) {
        if (TDM) s.SetMatrix(TDM->TDM);
    } else if (Level == kSameInterval) {
        if (!TS || !TS->TIFM) return;
        index = TS->TDM;
        s.SetMatrix(*TS->TIFM);
    }
    if (!index) return;
    corpusHost_.Yield();
    s.Transpose();
    corpusHost_.Yield();
    // The words' cosine network, held as its links: a map of some ten thousand words would
    // otherwise take gigabytes of N x N tables and seconds of passes over them.
    ProximityLinks network = CosineNetwork(s, kTermSimilarity, corpusHost_);
    const int32_t nodes = s.ColCount();
    s.Reset();
    corpusHost_.Yield();
    network.Sim2Dis();
    int32_t start = -1;
    ProximityLinks tree = std::move(network).Transform2MST(start, corpusHost_);
    uint8_t firstNode = 1;
    std::string graph = tree.Matrix2Dot(1.0f, firstNode, "", 0.0f, 1.0f, corpusHost_);
    Spatial layout(corpusHost_, &prompter_);
    PointMap2D &map = *TermSimVis;
    // Each drawing of a map of some thousand words takes a few hundredths of a second (more
    // while the picture box builds its stamps of the new node sizes): the loop turns between
    // the steps that draw.
    if (LayOutGraph(graph, nodes, layout)) {
        map.SetCoordinates(layout);
        corpusHost_.Yield();
        for (int32_t i = 1; i <= index->TermCount(); ++i) map.NodeLabel(i - 1, index->Term(i));
        map.ShowNodeLabels(true);
        wordMapIndex_ = index;
        corpusHost_.Yield();
    }

    map.PM2DCtlObject()->setEnabled(true);
    map.ShowEdges(true);
    map.NodeShape(kCircle);
    // A map left from another index keeps its own weights: these would size its nodes by
    // the document counts of other terms.
    if (wordMapIndex_.lock() == index) {
        const double docs = index->DocCount();
        for (int32_t i = 1; i <= index->TermCount(); ++i)
            map.Weight(i - 1, static_cast<float>(index->DocFreq(i) / docs * 1000));
    }
    TermLabelThresh->setMinimum(0);
    TermLabelThresh->setMaximum(250);
    TermLabelThresh->setSingleStep(1);
    TermLabelThresh->setPageStep(10);
    TermLabelThresh->setValue(120);
    map.NodeLabelThreshold(static_cast<int16_t>(TermLabelThresh->value()));
    corpusHost_.Yield();
    map.BaseNodeSize(map.BaseNodeSize()); // the node sizes of the new weights, and the whole map drawn
}

void MainWindow::BuildIntervalMap() {
    const std::shared_ptr<const TextStream> model = session_->TS;
    if (!model || !model->NM) return;
    ProximityMatrix tree = spanningTreeOf(*model->NM, kDocumentSimilarity, corpusHost_);
    Spatial layout(corpusHost_, &prompter_);
    if (!LayOutTree(tree, model->IntervalCount(), layout)) {
        prompter_.Message(BoxStyle::OkExclamation, AppTitle(),
                          QStringLiteral("Graph layout failed (probable timeout). Rebuild models and check path to "
                                         "GraphVis"));
        return;
    }
    PointMap2D &map = *ISVis;
    map.SetCoordinates(layout);
    const double most = model->MaxIntervalDocCount();
    for (int32_t i = 1; i <= model->IntervalCount(); ++i)
        map.Weight(i - 1, static_cast<float>(model->IntervalDocCount(i) / most * 5));
    map.SetLabelsAsIndex();
    map.ShowNodeLabels(true);
    map.ShowEdges(true);
    map.NodeShape(kCircle);
    map.PM2DCtlObject()->setEnabled(true);
    map.RenderView(true, false);
}

// Two tweets are close when they are similar to the same tweets: the cosine of the columns
// of their cosine matrix. An interval without tweets gives a map without nodes.
//
// The network is held as its links (ProximityLinks), never as an N x N table: its tree and
// graph text are those of the dense copy (held by ProximityLinks.TweetNetworkMatchesTheDenseRoute
// and MapsTest.AnIntervalClickMapsItsTweets). An interval whose network would pass
// TweetMapLimits is refused with a message, and so is a layout that failed (sfdp missing,
// or running past its time limit): the map then keeps what it showed.
void MainWindow::BuildTweetMap(int32_t Interval) {
    const std::shared_ptr<const TextStream> model = session_->TS;
    if (!model || !model->TDM || Interval < 1 || Interval > model->IntervalCount()) return;
    const int32_t first = model->FirstDocumentIndex(Interval);
    const int32_t last = model->LastDocumentIndex(Interval);

    std::optional<ProximityLinks> network;
    TweetNetworkRefusal refusal;
    {
        // Columns first + 1 .. last + 1 of the index are the interval's tweets; for an empty
        // interval (last = first - 1) the copy would take every column from first + 1 on.
        SparseMatrixSingle tweets;
        if (last >= first) tweets.SetMatrixSelective(model->TDM->TDM, first + 1, last + 1, false);
        corpusHost_.Yield();
        network = TweetNetwork(tweets, kDocumentSimilarity, TweetMapLimits, corpusHost_, &refusal);
    }
    if (!network) {
        const bool links = refusal.Why == TweetNetworkRefusal::Reason::TooManyLinks;
        prompter_.Message(BoxStyle::OkExclamation, QStringLiteral("Graph layout failed"),
                          QStringLiteral("The %1 tweets of interval %2 are too alike to map: %3 %4. Choose a shorter "
                                         "interval length, click '(Re)Build Views' and map a shorter interval")
                              .arg(number(std::max(last - first + 1, 0)), number(Interval),
                                   links ? QStringLiteral("their network would hold more than")
                                         : QStringLiteral("their similarities would take more than"),
                                   links ? number(static_cast<long long>(refusal.Limit)) + QStringLiteral(" links")
                                         : number(static_cast<long long>(refusal.Limit)) +
                                               QStringLiteral(" steps to work out")));
        return;
    }
    corpusHost_.Yield();
    network->Sim2Dis();
    int32_t start = -1;
    ProximityLinks tree = std::move(*network).Transform2MST(start, corpusHost_);
    network.reset();
    uint8_t firstNode = 1;
    std::string graph = tree.Matrix2Dot(1.0f, firstNode, "", 0.0f, 1.0f, corpusHost_);
    Spatial layout(corpusHost_, &prompter_);
    if (!LayOutGraph(graph, tree.NodeCount(), layout)) {
        prompter_.Message(BoxStyle::OkExclamation, AppTitle(),
                          QStringLiteral("Graph layout failed (probable timeout). Rebuild models and check path to "
                                         "GraphVis"));
        return;
    }

    PointMap2D &map = *TweetSimVis;
    map.NodeShape(kCircle);
    map.SetCoordinates(layout);
    map.ShowEdges(true);
    map.RenderView(true, false);
    map.SetLabelsAsIndex();
    map.PM2DCtlObject()->setEnabled(true);
    tweetMapFirstRow_ = first;

    TermSimVis_ViewChanged();
}

bool MainWindow::LayOutTree(ProximityMatrix &tree, int32_t layoutNodes, Spatial &layout) {
    uint8_t firstNode = 1;
    std::string graph = tree.Matrix2Dot(1.0f, firstNode, "", 0.0f, 1.0f, corpusHost_);
    return LayOutGraph(graph, layoutNodes, layout);
}

bool MainWindow::LayOutGraph(std::string &graph, int32_t layoutNodes, Spatial &layout) {
    // sfdp is not needed to place nodes without links, and the layout reads a graph text
    // without links as a failure: the nodes stand in a row, one unit apart.
    if (graph.find(" -- ") == std::string::npos) {
        const std::string plain = "graph 1 " + FormatInt(std::max(layoutNodes, 0)) + " 1\nstop\n";
        return layout.loadPlainText(plain, 1, std::max(layoutNodes, 0));
    }
    std::string folder = PathBoxBytes(GraphVisPath); // the run writes its command line here
    return layout.GraphVisLayout_CLI(folder, "sfdp", graph, layoutNodes, 1);
}

void MainWindow::TermSimVis_OnNewNodeOver(int32_t Node) {
    TermSimVisContainer->SetToolTipText(DisplayText(TermSimVis->NodeLabel(Node)));
}

// The tweet list reads the word model's index: the word map must show that index's terms.
void MainWindow::TermSimVis_OnNodeClick(int32_t Node) {
    const TextStream *TS = session_->TS.get();
    if (Node < 0 || !TS || !TS->TDM || wordMapIndex_.lock() != TS->TDM) return;
    ShowWordTweets(Node + 1, 1, TS->IntervalCount());
}

// The interval map and the tweet map coloured by the share of the word map's visible words
// that occur in each interval and in each tweet of the tweet map.
//
// Kept: the counts of visiting every visible word node with every interval (its share is not
// 0) and every tweet of the tweet map (its rounded weight is not 0). Visited instead: every
// stored share of every interval column and every stored weight of every tweet column,
// counted when the term's node is visible. A stored value is never 0 and a term without a
// stored value has share and weight 0, so the counts are the same; the cost is the stored
// values of those columns instead of (visible words) x (intervals + tweets) look-ups. No
// ties. Held against the literal visit by MapsTest.RecolouringMatchesVisitingEveryWord.
void MainWindow::TermSimVis_ViewChanged() {
    const std::shared_ptr<const TextStream> model = session_->TS;
    if (!model || !model->TIFM || !model->TDM || wordMapIndex_.lock() != model->TDM) return;
    const TermDocumentMatrix &index = *model->TDM;
    const int32_t intervals = model->IntervalCount();
    const int32_t terms = index.TermCount();
    if (intervals < 1) return;

    std::vector<char> visible(static_cast<size_t>(std::max(terms, 0)), 0);
    int32_t shown = 0;
    for (int32_t k = 0; k < terms; ++k)
        if (TermSimVis->NodeVisible(k)) {
            visible[static_cast<size_t>(k)] = 1;
            ++shown;
        }
    if (shown == 0) return;
    auto isVisible = [&](int32_t term) { return term >= 1 && term <= terms && visible[static_cast<size_t>(term - 1)]; };

    std::vector<int32_t> inInterval(static_cast<size_t>(intervals) + 1, 0);
    for (int32_t j = 1; j <= intervals; ++j) {
        const SparseVectorSingle *shares = model->TIFM->Vector(j);
        if (!shares) continue;
        for (int32_t p = 1; p <= shares->NZElementCount(); ++p)
            if (isVisible(shares->ElementByListIndex(p)) && shares->ValueByListIndex(p) != 0)
                ++inInterval[static_cast<size_t>(j)];
    }
    const int32_t tweets = TweetSimVis->NodeCount();
    std::vector<int32_t> inTweet(static_cast<size_t>(tweets), 0);
    for (int32_t k = 0; k < tweets; ++k) {
        const int32_t doc = tweetMapFirstRow_ + k + 1;
        const SparseVectorSingle *weights = index.TDM.Vector(doc);
        if (!weights) continue;
        for (int32_t p = 1; p <= weights->NZElementCount(); ++p) {
            const int32_t term = weights->ElementByListIndex(p);
            if (isVisible(term) && index.TermFreq(term, doc) != 0) ++inTweet[static_cast<size_t>(k)];
        }
    }

    // The share of the visible words, in tenths of nine, halves to even.
    auto cluster = [shown](int32_t count) {
        return static_cast<int16_t>(ToInt32(static_cast<double>(count) / shown * kTopCluster).value_or(0));
    };
    ISVis->SetClusterColorRange(0, kTopCluster, 0, 0, 0, 0, 255, 0);
    for (int32_t j = 1; j <= intervals; ++j)
        ISVis->NodeCluster(j - 1, std::min(cluster(inInterval[static_cast<size_t>(j)]), kTopCluster));
    ISVis->RenderView(true, false);

    if (!TweetSimVis->IsSet()) return;
    TweetSimVis->SetClusterColorRange(0, kTopCluster, 0, 0, 0, 0, 255, 0);
    for (int32_t k = 0; k < tweets; ++k) TweetSimVis->NodeCluster(k, cluster(inTweet[static_cast<size_t>(k)]));
    TweetSimVis->RenderView(true, false);
}

void MainWindow::ISVis_OnNewNodeOver(int32_t Node) {
    if (Node < 0) {
        ISVisContainer->SetToolTipText(QString());
        return;
    }
    const std::shared_ptr<const TextStream> model = session_->TS;
    if (!model || !model->TDM) return;
    const TermDocumentMatrix &index = *model->TDM;
    const int32_t k = Node + 1;

    // Each term's z-score in the interval, weighted by ln(1 + its share of the interval's
    // tweets); the best two by a take-over on >=, so ties go to the later term.
    std::vector<float> scores = model->IntervalBurstScores(k, kZScoreBurst);
    float bestScore = 0;
    int32_t best = 0, second = 0;
    const int32_t terms = std::min<int32_t>(index.TermCount(), static_cast<int32_t>(scores.size()) - 1);
    for (int32_t i = 1; i <= terms; ++i) {
        float &s = scores[static_cast<size_t>(i)];
        s = static_cast<float>(s * std::log(static_cast<double>(model->IntervalFrequency(i, k)) + 1.0));
        if (s >= bestScore) {
            second = best;
            bestScore = s;
            best = i;
        }
    }
    ISVisContainer->SetToolTipText(number(k) + QStringLiteral(": ") + DisplayText(index.Term(best)) +
                                   QStringLiteral(", ") + DisplayText(index.Term(second)));
    Chart_MouseMove(0, 0, static_cast<float>(ISVis->HoverNode() + 1), 0);
}

// The click selects the interval on the time line, then maps its tweets; the map makes the
// node its selected node itself afterwards. The click comes only while no other operation
// runs (the map's connection). Selecting and mapping run as one operation, so the commands
// are disabled once for both (not enabled and disabled again between them, which would
// repaint every panel they sit in while the map is being built).
void MainWindow::ISVis_OnNodeClick(int32_t Node) {
    if (Node < 0) return;
    session_->HoverInterval = Node + 1;
    const DisabledWhile noInput(ISVisContainer);
    Operation operation(*this);
    BusyPointer busy;
    if (hoveredIntervalSelectable()) selectHoveredInterval();
    BuildTweetMap(Node + 1);
}

void MainWindow::TweetSimVis_OnNewNodeOver(int32_t Node) {
    if (Node < 0) return;
    const DocumentSet &Corpus = *session_->Corpus;
    TweetSimVisContainer->SetToolTipText(
        DisplayText(Corpus.Text(tweetMapFirstRow_ + Node, Corpus.ContentField())));
}

// The node's tweet is the row tagged with its position in the selected interval (the node's
// own number while the tweet map shows the selected interval). Rows of layout 7 carry no
// tag, so nothing is selected then.
void MainWindow::TweetSimVis_OnNodeClick(int32_t Node) {
    const CorpusSession &s = *session_;
    if (Node < 0 || !s.TS) return;
    if (TweetView->topLevelItemCount() != s.TS->IntervalDocCount(s.SelectedInterval)) ShowIntervalTweets();
    if (const std::optional<int32_t> first = SelectedIntervalFirstRow()) {
        const QString tag = number(static_cast<long long>(tweetMapFirstRow_) + Node - *first);
        for (int i = 0; i < TweetView->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = TweetView->topLevelItem(i);
            const QVariant rowTag = row->data(0, TweetRowTagRole);
            if (!rowTag.isValid() || rowTag.toString() != tag) continue;
            TweetView->clearSelection();
            TweetView->setCurrentItem(row);
            row->setSelected(true);
            TweetView->scrollToItem(row);
            break;
        }
    }
    TweetView->setFocus();
}

void MainWindow::TweetSimVis_SelectionEnded() { ListVisibleTweetMapRows(); }

void MainWindow::TweetSimVis_ViewChanged() { ListVisibleTweetMapRows(); }

// The summary line keeps what it said. The rows are those AddTweetViewRow would add one by
// one, node by node, and the list sorts them the same way; a map of many tweets lists them in
// batches.
void MainWindow::ListVisibleTweetMapRows() {
    const int32_t nodes = TweetSimVis->NodeCount();
    std::vector<char> visible(static_cast<size_t>(std::max(nodes, 0)), 0);
    for (int32_t j = 0; j < nodes; ++j) visible[static_cast<size_t>(j)] = TweetSimVis->NodeVisible(j) ? 1 : 0;
    const int32_t first = tweetMapFirstRow_;
    FillTweetView(first, first + nodes - 1,
                  [&visible, first](int32_t d) { return visible[static_cast<size_t>(d - first)] != 0; });
}

void MainWindow::TIFMView_CellMouseClick(int32_t Row, int32_t Column, int16_t Button) {
    if (Button != 1) return;
    session_->HoverInterval = Column;
    Chart_Click();
    ShowWordTweets(Row, session_->SelectedInterval, session_->SelectedInterval);
}

void MainWindow::TIFMView_CellMouseOver(int32_t Row, int32_t Column) {
    if (Column > 0) Chart_MouseMove(0, 0, static_cast<float>(Row), static_cast<float>(Column));
}

} // namespace quillmap
