// The cluster maps from the main window, with the real sfdp: which maps the "Cluster
// Explorer" tab builds and from what, the shared panels it moves, the word-map controls,
// failed layouts, the hover texts, the tweet map of a clicked interval and the recolouring
// of the interval and tweet maps by the word map's view.
#include "engine/Numbers.h"
#include "engine/ProximityMatrix.h"
#include "engine/SparseMatrixSingle.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"
#include "platform/BusyPointer.h"
#include "platform/PictureBox.h"
#include "tests/app/MainWindowTestSupport.h"
#include "views/PointMap2D.h"
#include "views/Spatial.h"
#include "views/TableLens.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillmap::testing {
namespace {

const QString kIntervalLayoutFailed =
    QStringLiteral("Graph layout failed (probable timeout). Rebuild models and check path to GraphVis");
const QString kWordMapCaption = QStringLiteral("Computing word cluster visualization...");

using Edges = std::set<std::pair<int32_t, int32_t>>;

// The node pairs of the minimum spanning tree of a square similarity matrix, as the maps'
// build chain is given it.
Edges spanningTreeOf(const SparseMatrixSingle &similarity, int32_t type) {
    ProximityMatrix p;
    p.CopyFromDense(similarity.GetDenseMatrix(), similarity.ColCount(), type);
    p.Sim2Dis();
    int32_t start = -1;
    Edges edges;
    for (const WeightedEdge &e : p.Transform2MST(start).GetEdgeList(0.0f, 1.0f)) edges.insert({e.NodeA, e.NodeB});
    return edges;
}

// The cosine network of the columns of `m`, upper triangle mirrored.
SparseMatrixSingle cosines(const SparseMatrixSingle &m) {
    SparseMatrixSingle s = m.GetSimilarityMatrix(m, 2);
    s.MakeSymmetric(true);
    return s;
}

// The term network of a term-by-something matrix: cosines of its rows.
SparseMatrixSingle termCosines(const SparseMatrixSingle &termRows) {
    SparseMatrixSingle t;
    t.SetMatrix(termRows);
    t.Transpose();
    return cosines(t);
}

Edges edgesOf(const PointMap2D &map) {
    Edges edges;
    for (const WeightedEdge &e : map.Layout.Edges()) edges.insert({std::min(e.NodeA, e.NodeB), std::max(e.NodeA, e.NodeB)});
    return edges;
}

std::vector<std::string> labelsOf(const PointMap2D &map) {
    std::vector<std::string> labels;
    for (int32_t k = 0; k < map.NodeCount(); ++k) labels.push_back(map.NodeLabel(k));
    return labels;
}

std::vector<std::string> numbersTo(int32_t n) {
    std::vector<std::string> labels;
    for (int32_t k = 1; k <= n; ++k) labels.push_back(std::to_string(k));
    return labels;
}

std::vector<int16_t> clustersOf(const PointMap2D &map) {
    std::vector<int16_t> clusters;
    for (int32_t k = 0; k < map.NodeCount(); ++k) clusters.push_back(map.NodeCluster(k));
    return clusters;
}

// A layout-8 corpus over `hours` hours of 1 May 2011 on: every tweet two to
// five words of a small vocabulary, so that the intervals and tweets share words unevenly.
QByteArray generatedCorpus(uint32_t seed, int tweets, int hours) {
    static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *words[] = {"apple", "bread", "cheese", "dates", "eggs", "figs",
                                  "grapes", "honey", "jam", "kale", "lemon", "mango"};
    std::mt19937 random(seed);
    std::vector<int> times;
    for (int k = 0; k < tweets; ++k) times.push_back(k == 0 ? 0 : k == tweets - 1 ? hours * 60 : static_cast<int>(random() % (hours * 60)));
    std::sort(times.begin(), times.end());
    std::vector<QByteArray> lines;
    for (int k = 0; k < tweets; ++k) {
        const int minutes = times[static_cast<size_t>(k)];
        const int day = 1 + minutes / (24 * 60);
        const QString date = QStringLiteral("%1 May %2 %3:%4:00 +0000 2011")
                                 .arg(QLatin1String(days[(day - 1) % 7]))
                                 .arg(day, 2, 10, QLatin1Char('0'))
                                 .arg(minutes / 60 % 24, 2, 10, QLatin1Char('0'))
                                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        QByteArray content;
        const int count = 2 + static_cast<int>(random() % 4);
        for (int w = 0; w < count; ++w) {
            // Earlier words more often: a few words in most tweets, some in few.
            const size_t pick = std::min<size_t>(random() % 12, random() % 12);
            if (w > 0) content += ' ';
            content += words[pick];
        }
        lines.push_back(date.toLatin1() + "\tuser" + QByteArray::number(k % 7) + '\t' + content + '\t' +
                        QByteArray::number(3000 + k) + "\tReal Name\t10\t20\t1\tLondon\t\t100\t0\t\t2\t-1\t1\n");
    }
    QByteArray text; // newest first, as the tweet files come
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) text += *line;
    return text;
}

class MapsTest : public WindowSandbox {
protected:
    void SetUp() override {
        WindowSandbox::SetUp();
        StartPrepared(); // no start-up warning; the maps use the real program below
        UseRealGraphviz();
    }

    PointMap2D &WordMap() { return *W().wordMap(); }
    PointMap2D &IntervalMap() { return *W().intervalMap(); }
    PointMap2D &TweetMap() { return *W().tweetMap(); }
    void UseGraphviz(const QString &folder) { Find<QLineEdit>("GraphVisPath")->setText(folder); }

    // Files ending in "_" are never offered the short-link expansion.
    void Load(const QString &name, const QByteArray &bytes) {
        PressLoad(Put(name, bytes));
        ASSERT_GT(W().Session().Corpus->DocumentCount(), 0);
    }
    void LoadRoad() { Load(QStringLiteral("road8.txt_"), ReadFile(fixture("road8.txt"))); }
    void Index() { PressIndex(); }
    // Ten tweets over 60 hours in 6-hour intervals: 11 intervals, no question.
    void Build(const char *length = "6") {
        PressBuild(QString::fromLatin1(length));
        ASSERT_TRUE(W().Session().TS);
    }
    void Road() {
        LoadRoad();
        Index();
        Build();
    }
    void OpenTab(int tab) {
        WindowSandbox::OpenTab(tab);
        ASSERT_EQ(Find<QTabWidget>("MainTabs")->currentIndex(), tab);
    }

    // A view change without a move: any key that is no digit redraws and reports one.
    static void ReportView(PointMap2D &map) { map.Map_KeyPress(' '); }

    // The interval map's node of interval i.
    int32_t IntervalNodeWith(int32_t tweets) {
        for (int32_t i = 1; i <= W().Session().TS->IntervalCount(); ++i)
            if (W().Session().TS->IntervalDocCount(i) == tweets) return i - 1;
        ADD_FAILURE() << "no interval with " << tweets << " tweets";
        return 0;
    }

    // The clusters that visiting every visible word node with every interval and every tweet
    // of the tweet map gives, as the recolouring is defined; empty when no word is visible.
    struct Colours {
        std::vector<int16_t> intervals, tweets;
    };
    Colours LiteralColours(int32_t firstRow) {
        const TextStream &ts = *W().Session().TS;
        const TermDocumentMatrix &index = *ts.TDM;
        const int32_t T = ts.IntervalCount(), m = TweetMap().NodeCount();
        std::vector<int32_t> c(static_cast<size_t>(T) + 1, 0), t(static_cast<size_t>(m), 0);
        int32_t V = 0;
        for (int32_t k = 0; k < index.TermCount(); ++k) {
            if (!WordMap().NodeVisible(k)) continue;
            ++V;
            for (int32_t j = 1; j <= T; ++j)
                if (ts.TIFM->Value(k + 1, j) != 0) ++c[static_cast<size_t>(j)];
            for (int32_t d = firstRow; d < firstRow + m; ++d)
                if (index.TermFreq(k + 1, d + 1) != 0) ++t[static_cast<size_t>(d - firstRow)];
        }
        Colours colours;
        if (V == 0) return colours;
        for (int32_t j = 1; j <= T; ++j)
            colours.intervals.push_back(static_cast<int16_t>(
                std::min(*ToInt32(static_cast<double>(c[static_cast<size_t>(j)]) / V * 9), 9)));
        for (int32_t k = 0; k < m; ++k)
            colours.tweets.push_back(static_cast<int16_t>(*ToInt32(static_cast<double>(t[static_cast<size_t>(k)]) / V * 9)));
        return colours;
    }
    int32_t VisibleWords() {
        int32_t v = 0;
        for (int32_t k = 0; k < WordMap().NodeCount(); ++k) v += WordMap().NodeVisible(k) ? 1 : 0;
        return v;
    }

    bool InFrame(const char *frame, QWidget *panel) { return Find<QGroupBox>(frame)->isAncestorOf(panel); }
    QTreeWidget *TweetList() { return Find<QTreeWidget>("TweetView"); }
    QString Summary() { return Find<QLabel>("TweetViewSummary")->text(); }
    // The position tags of the listed rows, in list order.
    std::vector<int> ListedTags() {
        std::vector<int> tags;
        for (int i = 0; i < TweetList()->topLevelItemCount(); ++i)
            tags.push_back(TweetList()->topLevelItem(i)->data(0, MainWindow::TweetRowTagRole).toString().toInt());
        return tags;
    }
    TableLens &Lens() { return *const_cast<TableLens *>(W().intervalTableLens()); }
    // The tweet map's nodes inside its view.
    std::vector<int> VisibleTweets() {
        std::vector<int> nodes;
        for (int32_t j = 0; j < TweetMap().NodeCount(); ++j)
            if (TweetMap().NodeVisible(j)) nodes.push_back(j);
        return nodes;
    }
    QString Caption() { return W().windowTitle(); }
};

// Created at start-up on their picture boxes: disabled, on an olive ground, each in its font,
// with no nodes until built.
TEST_F(MapsTest, MapsStartEmptyAndDisabledOnTheirBoxes) {
    const struct {
        PointMap2D *map;
        const char *box;
        const char *font;
        double size;
    } maps[] = {{W().intervalMap(), "ISVisContainer", "Arial", 8},
                {W().tweetMap(), "TweetSimVisContainer", "Courier", 0},
                {W().wordMap(), "TermSimVisContainer", "Arial Narrow", 10}};
    for (const auto &m : maps) {
        SCOPED_TRACE(m.box);
        ASSERT_NE(m.map, nullptr);
        EXPECT_EQ(m.map->PM2DCtlObject(), Find<PictureBox>(m.box));
        EXPECT_FALSE(m.map->PM2DCtlObject()->isEnabled());
        EXPECT_EQ(m.map->PM2DCtlObject()->BackColour(), RGB(120, 120, 90));
        EXPECT_EQ(m.map->PM2DCtlObject()->FontName(), QLatin1String(m.font));
        if (m.size > 0) EXPECT_EQ(m.map->PM2DCtlObject()->FontSize(), m.size);
        EXPECT_FALSE(m.map->IsSet());
    }
}

// After "Create Tweet Indexes" and before any model: the tab builds the same-tweet word map
// and no interval map, takes the shared panels, and sets the caption; the panels go back
// to their places on the time-line tab. Opening the tab again only sets the caption.
TEST_F(MapsTest, OpeningTheTabAfterIndexingBuildsTheWordMapOnly) {
    LoadRoad();
    Index();
    ASSERT_TRUE(W().wordMapPending());
    const TermDocumentMatrix &index = *W().Session().TDM;

    std::vector<QWidget *> panels = {Find("TweetViewSummary"), Find("TweetView_Frame(0)"), Find("AllTerms_Frame"),
                                     Find("IntervalTerms_Frame")};
    std::vector<std::pair<QLayout *, int>> places;
    for (QWidget *p : panels) {
        QLayout *holder = nullptr;
        for (QLayout *l : Find<QGroupBox>("TLE_Frame")->findChildren<QLayout *>())
            if (l->indexOf(p) >= 0) holder = l;
        ASSERT_NE(holder, nullptr);
        places.push_back({holder, holder->indexOf(p)});
    }

    OpenTab(2);
    EXPECT_FALSE(W().wordMapPending());
    PointMap2D &map = WordMap();
    ASSERT_EQ(map.NodeCount(), index.TermCount());
    ASSERT_EQ(index.TermCount(), 4);
    EXPECT_EQ(labelsOf(map), std::vector<std::string>({"coffee", "evening", "market", "news"}));
    EXPECT_TRUE(map.ShowNodeLabels());
    EXPECT_TRUE(map.ShowEdges());
    EXPECT_EQ(map.NodeShape(), 2);
    EXPECT_TRUE(map.PM2DCtlObject()->isEnabled());
    for (int32_t k = 0; k < 4; ++k) // the document share in per mille
        EXPECT_FLOAT_EQ(map.Weight(k), static_cast<float>(index.DocFreq(k + 1) / 10.0 * 1000)) << k;
    EXPECT_EQ(map.Weight(1), 200.0f); // "evening" is in 2 of the 10 tweets
    EXPECT_EQ(edgesOf(map), spanningTreeOf(termCosines(index.TDM), 2));
    EXPECT_EQ(edgesOf(map).size(), 3u);
    auto *slider = Find<QSlider>("TermLabelThresh");
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 250);
    EXPECT_EQ(slider->singleStep(), 1);
    EXPECT_EQ(slider->pageStep(), 10);
    EXPECT_EQ(slider->value(), 120);
    EXPECT_EQ(map.NodeLabelThreshold(), 120);

    EXPECT_FALSE(IntervalMap().IsSet());
    EXPECT_FALSE(IntervalMap().PM2DCtlObject()->isEnabled());
    EXPECT_EQ(Caption(), W().baseCaption() + QStringLiteral(" [road8.txt_, 10 tweets loaded]"));
    for (QWidget *p : panels) EXPECT_TRUE(InFrame("CE_Frame", p)) << p->objectName().toStdString();
    EXPECT_EQ(BusyPointer::Depth(), 0);

    OpenTab(1);
    for (size_t i = 0; i < panels.size(); ++i) {
        SCOPED_TRACE(panels[i]->objectName().toStdString());
        EXPECT_EQ(places[i].first->indexOf(panels[i]), places[i].second);
    }

    // A map that is not rebuilt keeps what was changed on it.
    map.Weight(0, 7.0f);
    OpenTab(0);
    EXPECT_EQ(Caption(), W().baseCaption() + QStringLiteral(" [road8.txt_, 10 tweets loaded]"));
    OpenTab(2);
    EXPECT_EQ(map.Weight(0), 7.0f);
    EXPECT_FALSE(IntervalMap().IsSet());
}

// "(Re)Build Views" makes the interval map pending: one node per interval, labelled by its
// number, sized by its tweets; the word map waits for the next indexing.
TEST_F(MapsTest, ABuildMakesTheIntervalMapPending) {
    Road();
    OpenTab(2);
    EXPECT_FALSE(W().intervalMapPending());
    const TextStream &ts = *W().Session().TS;
    PointMap2D &map = IntervalMap();
    ASSERT_EQ(map.NodeCount(), 11);
    EXPECT_EQ(labelsOf(map), numbersTo(11));
    EXPECT_TRUE(map.ShowNodeLabels());
    EXPECT_TRUE(map.ShowEdges());
    EXPECT_EQ(map.NodeShape(), 2);
    EXPECT_TRUE(map.PM2DCtlObject()->isEnabled());
    for (int32_t k = 0; k < 11; ++k)
        EXPECT_FLOAT_EQ(map.Weight(k), static_cast<float>(ts.IntervalDocCount(k + 1) / 3.0 * 5)) << k;
    EXPECT_EQ(edgesOf(map), spanningTreeOf(*ts.NM, 1));
    EXPECT_TRUE(WordMap().IsSet());

    WordMap().Weight(0, 7.0f);
    map.Weight(0, 7.0f);
    OpenTab(1);
    Build();
    OpenTab(2);
    EXPECT_FLOAT_EQ(map.Weight(0), 5.0f); // rebuilt: the first interval holds the most tweets
    EXPECT_EQ(WordMap().Weight(0), 7.0f); // not rebuilt
}

// "Interval " rebuilds the word map at once from the term-by-interval shares, "Tweet " from
// the weighted counts; the "Computing" caption stays until the next tab click. Without an
// interval model there is nothing to build "Interval " from.
TEST_F(MapsTest, TheCoOccurrenceLevelRebuildsTheWordMap) {
    Load(QStringLiteral("generated.txt_"), generatedCorpus(3, 60, 60));
    Index();
    OpenTab(2);
    const Edges byTweet = spanningTreeOf(termCosines(W().Session().TDM->TDM), 2);
    ASSERT_EQ(edgesOf(WordMap()), byTweet);

    prompter_.Expect({BoxStyle::OkExclamation, QStringLiteral("Quillmap"),
                      QStringLiteral("The word map by interval needs the interval models. Click '(Re)Build Views' "
                                     "first")});
    Find<QRadioButton>("FeatureType(1)")->click();
    prompter_.ExpectAllShown();
    EXPECT_TRUE(Find<QRadioButton>("FeatureType(0)")->isChecked());
    EXPECT_EQ(edgesOf(WordMap()), byTweet);

    OpenTab(1);
    Build();
    OpenTab(2);
    const Edges byInterval = spanningTreeOf(termCosines(*W().Session().TS->TIFM), 2);
    ASSERT_NE(byInterval, byTweet) << "the fixture must tell the two levels apart";
    Find<QRadioButton>("FeatureType(1)")->click();
    EXPECT_EQ(edgesOf(WordMap()), byInterval);
    std::vector<std::string> terms;
    for (int32_t t = 1; t <= W().Session().TDM->TermCount(); ++t) terms.push_back(W().Session().TDM->Term(t));
    EXPECT_EQ(labelsOf(WordMap()), terms);
    EXPECT_EQ(Caption(), kWordMapCaption);
    Find<QRadioButton>("FeatureType(0)")->click();
    EXPECT_EQ(edgesOf(WordMap()), byTweet);
    EXPECT_EQ(BusyPointer::Depth(), 0);
}

// "+" then "-" leaves 0.99 of the base node size (each product taken to single precision).
TEST_F(MapsTest, NodeSizeButtons) {
    LoadRoad();
    Index();
    OpenTab(2);
    const float before = WordMap().BaseNodeSize();
    ASSERT_GT(before, 0.0f);
    const std::vector<float> sizes = WordMap().NodeSizes();
    QTest::mouseClick(Find<QPushButton>("AdjTermNodeSz(1)"), Qt::LeftButton);
    EXPECT_EQ(WordMap().BaseNodeSize(), static_cast<float>(before * 1.1));
    EXPECT_GT(WordMap().NodeSizes()[0], sizes[0]);
    QTest::mouseClick(Find<QPushButton>("AdjTermNodeSz(0)"), Qt::LeftButton);
    EXPECT_EQ(WordMap().BaseNodeSize(), static_cast<float>(static_cast<float>(before * 1.1) * 0.9));
    EXPECT_NEAR(WordMap().BaseNodeSize(), before * 0.99, before * 1e-6);
}

// The word map's tip names the hovered word and is cleared on leaving it; the tweet map's
// tip shows the hovered tweet's text and stays on leaving it.
TEST_F(MapsTest, HoverTips) {
    Road();
    OpenTab(2);
    auto *wordBox = Find<PictureBox>("TermSimVisContainer");
    const int32_t word = Hover(WordMap(), 2);
    ASSERT_GE(word, 0);
    EXPECT_EQ(wordBox->ToolTipText().toStdString(), W().Session().TDM->Term(word + 1));
    Leave(WordMap());
    EXPECT_EQ(wordBox->ToolTipText(), QString());

    ClickNode(IntervalMap(), IntervalNodeWith(3));
    ASSERT_EQ(TweetMap().NodeCount(), 3);
    auto *tweetBox = Find<PictureBox>("TweetSimVisContainer");
    const int32_t first = W().Session().TS->FirstDocumentIndex(IntervalMap().HoverNode() + 1);
    const int32_t tweet = Hover(TweetMap(), 1);
    ASSERT_GE(tweet, 0);
    const QString text = QString::fromStdString(W().Session().Corpus->Text(first + tweet, W().Session().Corpus->ContentField()));
    EXPECT_EQ(tweetBox->ToolTipText(), text);
    Leave(TweetMap());
    EXPECT_EQ(tweetBox->ToolTipText(), text);
}

// The interval map's tip: the interval, then the two terms that last held the best score
// (z-score x ln(1 + share)), a tie going to the later term; cleared on leaving.
TEST_F(MapsTest, IntervalTipNamesTheBestTwoTerms) {
    Road();
    OpenTab(2);
    const TextStream &ts = *W().Session().TS;
    auto *box = Find<PictureBox>("ISVisContainer");
    for (int32_t node = 0; node < 11; ++node) {
        SCOPED_TRACE(node);
        if (Hover(IntervalMap(), node) != node) continue; // covered by a lighter node
        const int32_t k = node + 1;
        std::vector<float> s = ts.IntervalBurstScores(k, 2);
        int32_t best = 0, second = 0;
        float top = 0;
        for (int32_t i = 1; i <= ts.TDM->TermCount(); ++i) {
            s[static_cast<size_t>(i)] = static_cast<float>(s[static_cast<size_t>(i)] * std::log(ts.IntervalFrequency(i, k) + 1.0));
            if (s[static_cast<size_t>(i)] >= top) {
                second = best;
                best = i;
                top = s[static_cast<size_t>(i)];
            }
        }
        EXPECT_EQ(box->ToolTipText().toStdString(),
                  std::to_string(k) + ": " + ts.TDM->Term(best) + ", " + ts.TDM->Term(second));
    }
    // "coffee" and "news" hold the same shares over the intervals (2 of the 3 tweets of
    // interval 1, every tweet of three others), so they tie over interval 1: the later term
    // takes the best slot and the earlier one moves to the second.
    ASSERT_EQ(Hover(IntervalMap(), 0), 0);
    EXPECT_EQ(box->ToolTipText(), QStringLiteral("1: news, coffee"));
    Leave(IntervalMap());
    EXPECT_EQ(box->ToolTipText(), QString());
}

// A click on an interval node maps that interval's tweets: one node per tweet labelled by
// its number, the interval map enabled again afterwards and the node selected. An interval
// with a single tweet gives a single node, without any message from the layout.
TEST_F(MapsTest, AnIntervalClickMapsItsTweets) {
    Road();
    OpenTab(2);
    const int32_t three = IntervalNodeWith(3);
    ClickNode(IntervalMap(), three);
    EXPECT_EQ(W().hoverInterval(), three + 1);
    EXPECT_EQ(IntervalMap().SelectedNode(), three);
    EXPECT_TRUE(IntervalMap().PM2DCtlObject()->isEnabled());
    PointMap2D &map = TweetMap();
    ASSERT_EQ(map.NodeCount(), 3);
    EXPECT_EQ(labelsOf(map), numbersTo(3));
    EXPECT_TRUE(map.ShowEdges());
    EXPECT_EQ(map.NodeShape(), 2);
    EXPECT_TRUE(map.PM2DCtlObject()->isEnabled());
    // Second-order cosines of the interval's tweets.
    {
        const TextStream &ts = *W().Session().TS;
        SparseMatrixSingle tweets;
        tweets.SetMatrixSelective(ts.TDM->TDM, ts.FirstDocumentIndex(three + 1) + 1, ts.LastDocumentIndex(three + 1) + 1);
        EXPECT_EQ(edgesOf(map), spanningTreeOf(cosines(cosines(tweets)), 1));
    }
    EXPECT_EQ(BusyPointer::Depth(), 0);

    ClickNode(IntervalMap(), IntervalNodeWith(1));
    EXPECT_EQ(map.NodeCount(), 1);
    EXPECT_EQ(labelsOf(map), numbersTo(1));
    EXPECT_EQ(map.Layout.EdgeCount(), 0);

    // An interval without tweets: a map without nodes, and no message either.
    emit IntervalMap().OnNodeClick(IntervalNodeWith(0));
    EXPECT_EQ(map.NodeCount(), 0);
    EXPECT_EQ(map.Layout.EdgeCount(), 0);
}

// A click on the node of an interval listed in batches (more tweets than the list takes per
// turn) selects, lists and maps it under one operation: the commands are disabled once at
// the click and enabled once at the end, and stay disabled at every turn of the loop between.
TEST_F(MapsTest, AnIntervalClickListsAndMapsUnderOneOperation) {
    Road();
    OpenTab(2);
    const int32_t three = IntervalNodeWith(3);
    W().SetTweetRowsPerTurn(2);
    W().SetYieldInterval(0);
    QPushButton *command = Find<QPushButton>("DoIndex");
    ASSERT_TRUE(command->isEnabled());
    struct EnabledChanges : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::EnabledChange) ++count;
            return false;
        }
    } changes;
    command->installEventFilter(&changes);
    int turns = 0, enabledTurns = 0;
    QTimer loop;
    QObject::connect(&loop, &QTimer::timeout, [&] {
        ++turns;
        if (command->isEnabled()) ++enabledTurns;
    });
    loop.start(0);
    ClickNode(IntervalMap(), three);
    loop.stop();
    command->removeEventFilter(&changes);
    W().SetYieldInterval(25);

    EXPECT_GT(turns, 0);
    EXPECT_EQ(enabledTurns, 0);
    EXPECT_EQ(changes.count, 2) << "disabled and enabled once each";
    EXPECT_TRUE(command->isEnabled());
    EXPECT_FALSE(W().OperationRunning());
    EXPECT_EQ(TweetList()->topLevelItemCount(), 3);
    EXPECT_EQ(TweetMap().NodeCount(), 3);
    EXPECT_EQ(IntervalMap().SelectedNode(), three);
}

// With sfdp missing the first opening after a build says so once for the interval map and
// keeps it empty; the word map fails silently and keeps the nodes and labels it had; both
// flags are cleared, so the next opening tries nothing.
TEST_F(MapsTest, FailedLayouts) {
    Road();
    UseGraphviz(Dir("lists")); // no sfdp there
    prompter_.Expect({BoxStyle::OkExclamation, QStringLiteral("Quillmap"), kIntervalLayoutFailed});
    OpenTab(2);
    prompter_.ExpectAllShown();
    EXPECT_FALSE(IntervalMap().IsSet());
    EXPECT_FALSE(IntervalMap().PM2DCtlObject()->isEnabled());
    EXPECT_FALSE(WordMap().IsSet());
    EXPECT_TRUE(WordMap().PM2DCtlObject()->isEnabled());
    EXPECT_FALSE(W().intervalMapPending());
    EXPECT_FALSE(W().wordMapPending());
    OpenTab(1);
    OpenTab(2); // no message expected
    EXPECT_EQ(BusyPointer::Depth(), 0);

    UseGraphviz(QString::fromLatin1(kGraphviz));
    Find<QRadioButton>("FeatureType(0)")->click();
    ASSERT_EQ(WordMap().NodeCount(), 4);
    const std::vector<std::string> labels = labelsOf(WordMap());
    const Edges edges = edgesOf(WordMap());
    UseGraphviz(Dir("lists"));
    Find<QRadioButton>("FeatureType(1)")->click();
    EXPECT_EQ(labelsOf(WordMap()), labels);
    EXPECT_EQ(edgesOf(WordMap()), edges);
}

// A tab switch while a map is being built (here while its message is up) builds nothing of
// its own; the build under way finishes and leaves the panels with the tab then shown.
TEST_F(MapsTest, ATabSwitchDuringABuildWaitsForIt) {
    Road();
    UseGraphviz(Dir("lists"));
    bool checked = false;
    prompter_.Expect({BoxStyle::OkExclamation, QStringLiteral("Quillmap"), kIntervalLayoutFailed, Answer::Ok, false,
                      [&] {
                          checked = true;
                          EXPECT_GT(BusyPointer::Depth(), 0);
                          EXPECT_FALSE(Find("BuildModels")->isEnabled());
                          UseGraphviz(QString::fromLatin1(kGraphviz));
                          auto *tabs = Find<QTabWidget>("MainTabs");
                          tabs->setCurrentIndex(1);
                          tabs->setCurrentIndex(2);
                          EXPECT_TRUE(W().wordMapPending());
                          EXPECT_FALSE(WordMap().IsSet());
                          EXPECT_TRUE(InFrame("CE_Frame", Find("TweetView_Frame(0)")));
                          tabs->setCurrentIndex(1);
                      }});
    QTabBar *bar = Find<QTabWidget>("MainTabs")->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    prompter_.ExpectAllShown();
    EXPECT_TRUE(checked);
    EXPECT_FALSE(W().wordMapPending());
    EXPECT_EQ(WordMap().NodeCount(), 4);
    EXPECT_TRUE(InFrame("TLE_Frame", Find("TweetView_Frame(0)")));
    EXPECT_EQ(BusyPointer::Depth(), 0);
    EXPECT_TRUE(Find("BuildModels")->isEnabled());
}

// A word-map view change recolours the interval map and the tweet map by the share of the
// visible words found in each interval and tweet: all of them 9 (green), none 0, one of two
// 4.5, which is 4 (halves to even). A view with no word leaves the colours.
TEST_F(MapsTest, AViewChangeRecoloursByTheVisibleWords) {
    Road();
    OpenTab(2);
    ClickNode(IntervalMap(), 0); // interval 1: three tweets
    const int32_t first = W().Session().TS->FirstDocumentIndex(1);
    ASSERT_EQ(TweetMap().NodeCount(), 3);
    // The tweet-map build recolours at once, with every word in view.
    ASSERT_EQ(VisibleWords(), 4);
    EXPECT_EQ(clustersOf(IntervalMap()), LiteralColours(first).intervals);
    EXPECT_EQ(clustersOf(TweetMap()), LiteralColours(first).tweets);
    EXPECT_EQ(IntervalMap().GetClusterColor(9), RGB(0, 255, 0));
    EXPECT_EQ(IntervalMap().GetClusterColor(0), RGB(0, 0, 0));

    // Zoomed in on two words: one of them alone gives 4.
    bool halves = false;
    for (int32_t k = 0; k < 4 && !halves; ++k)
        for (float zoom = 150; zoom <= 3000 && !halves; zoom *= 1.25f) {
            WordMap().ZoomTo(k, zoom);
            if (VisibleWords() != 2) continue;
            ReportView(WordMap());
            const Colours want = LiteralColours(first);

            EXPECT_EQ(clustersOf(IntervalMap()), want.intervals);
            EXPECT_EQ(clustersOf(TweetMap()), want.tweets);
            for (int16_t c : clustersOf(IntervalMap())) halves = halves || c == 4;
        }
    EXPECT_TRUE(halves) << "no view of two words with an interval holding one of them";

    // A lasso beyond every word.
    const std::vector<int16_t> intervals = clustersOf(IntervalMap()), tweets = clustersOf(TweetMap());
    const MapRect b = WordMap().DataBounds();
    const float side = 2 * (WordMap().RangeX() + WordMap().MeanNodeSize()) + 1; // longer than a node is wide
    const float x = b.MaxX + side, y = b.MaxY + side;
    WordMap().Map_MouseDown(1, 0, x, y);
    WordMap().Map_MouseMove(1, 0, x + side, y + side);
    WordMap().Map_MouseUp(1, 0, x + side, y + side);
    ASSERT_EQ(WordMap().ViewRect().MinX, x);
    ASSERT_EQ(VisibleWords(), 0);
    EXPECT_EQ(clustersOf(IntervalMap()), intervals);
    EXPECT_EQ(clustersOf(TweetMap()), tweets);
}

// The clicked interval becomes the selected one (table-lens cursor, tweet list); a view
// change of the tweet map lists the tweets of its nodes in view, leaving the summary; a
// click on a tweet node lists the interval again when the list holds other rows and selects
// the node's row.
TEST_F(MapsTest, TweetMapClicksAndViewsLeadToTheTweetList) {
    Road();
    OpenTab(2);
    const int32_t node = IntervalNodeWith(3);
    ClickNode(IntervalMap(), node);
    EXPECT_EQ(W().selectedInterval(), node + 1);
    EXPECT_EQ(W().intervalTableLens()->CursorColumn(), node + 1);
    ASSERT_EQ(TweetList()->topLevelItemCount(), 3);
    std::vector<int> tags = ListedTags();
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, std::vector<int>({0, 1, 2}));
    const QString summary = Summary();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("SHOWING THE 3 TWEETS FROM: "))) << summary.toStdString();

    // Zoomed in on one tweet.
    bool single = false;
    for (float zoom = 150; zoom <= 5000 && !single; zoom *= 1.25f) {
        TweetMap().ZoomTo(1, zoom);
        single = VisibleTweets().size() == 1;
    }
    ASSERT_TRUE(single);
    ReportView(TweetMap());
    EXPECT_EQ(ListedTags(), VisibleTweets());
    EXPECT_EQ(Summary(), summary);

    for (int32_t j : {2, 0}) {
        SCOPED_TRACE(j);
        TweetMap().Map_DblClick(); // every tweet in view again
        const int32_t hovered = Hover(TweetMap(), j);
        ASSERT_GE(hovered, 0);
        TweetMap().Map_Click();
        EXPECT_EQ(TweetList()->topLevelItemCount(), 3);
        QTreeWidgetItem *current = TweetList()->currentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_TRUE(current->isSelected());
        EXPECT_EQ(current->data(0, MainWindow::TweetRowTagRole).toString(), QString::number(hovered));
        EXPECT_EQ(W().focusWidget(), TweetList());
    }
}

// A word node lists the word's tweets over all intervals; a left click on a table-lens cell
// selects the column's interval and lists the row's word within it; a hover over a cell
// (row above 0) or an interval node reaches the time line with that interval.
TEST_F(MapsTest, WordClicksCellClicksAndHoversReachTheListAndTheTimeLine) {
    Road();
    OpenTab(2);
    const TermDocumentMatrix &index = *W().Session().TDM;
    const int32_t word = Hover(WordMap(), 3);
    ASSERT_GE(word, 0);
    WordMap().Map_Click();
    int32_t holding = 0;
    for (int32_t d = 1; d <= index.DocCount(); ++d) holding += index.TermFreq(word + 1, d) != 0 ? 1 : 0;
    EXPECT_EQ(TweetList()->topLevelItemCount(), holding);
    EXPECT_TRUE(Summary().startsWith(QStringLiteral("SHOWING THE %1 OCCURRENCES OF %2 FROM: 01/05/2011 TO: ")
                                         .arg(holding)
                                         .arg(QString::fromStdString(index.Term(word + 1)))))
        << Summary().toStdString();

    emit Lens().CellMouseClick(1, 1, 2); // right button: nothing
    EXPECT_EQ(W().selectedInterval(), 0);
    emit Lens().CellMouseClick(1, 1, 1); // "coffee" in interval 1: 2 of its 3 tweets
    EXPECT_EQ(W().hoverInterval(), 1);
    EXPECT_EQ(W().selectedInterval(), 1);
    EXPECT_EQ(TweetList()->topLevelItemCount(), 2);
    EXPECT_EQ(Summary(), QStringLiteral("SHOWING THE 2 OCCURRENCES OF coffee FROM: 01/05/2011 TO: 01/05/2011 06:00:00"));

    emit Lens().CellMouseOver(4, 2); // column 4, row 2
    EXPECT_EQ(W().hoverInterval(), 4);
    emit Lens().CellMouseOver(6, 0); // no row
    EXPECT_EQ(W().hoverInterval(), 4);
    ASSERT_EQ(Hover(IntervalMap(), 1), 1);
    EXPECT_EQ(W().hoverInterval(), 2);
}

// After the time line selects another interval, the tweet map still shows the interval it
// was built for: its hover, its view change and the recolouring keep to that interval's
// tweets.
TEST_F(MapsTest, ATweetMapKeepsToItsOwnIntervalWhenAnotherIsSelected) {
    Road();
    OpenTab(2);
    ClickNode(IntervalMap(), 0); // interval 1: three tweets
    const int32_t first = W().Session().TS->FirstDocumentIndex(1), other = W().Session().TS->FirstDocumentIndex(2);
    ASSERT_EQ(TweetMap().NodeCount(), 3);
    emit Lens().CellMouseClick(1, 2, 1); // interval 2 becomes the selected one
    ASSERT_EQ(W().selectedInterval(), 2);
    ASSERT_EQ(IntervalMap().SelectedNode(), 1);

    const int32_t j = Hover(TweetMap(), 2);
    ASSERT_GE(j, 0);
    EXPECT_EQ(Find<PictureBox>("TweetSimVisContainer")->ToolTipText(),
              QString::fromStdString(W().Session().Corpus->Text(first + j, W().Session().Corpus->ContentField())));
    TweetMap().Map_DblClick();
    std::vector<int> tags = ListedTags(), want;
    std::sort(tags.begin(), tags.end());
    for (int k = 0; k < 3; ++k) want.push_back(first + k - other); // positions in interval 2
    EXPECT_EQ(tags, want);

    WordMap().Map_DblClick();
    EXPECT_EQ(clustersOf(TweetMap()), LiteralColours(first).tweets);
}

// A word map built on a newer word index than the word model's: its term numbers are not
// the model's, so its clicks and view changes leave the tweet list and the colours alone
// until the models are built on that index.
TEST_F(MapsTest, AWordMapOfANewerIndexWaitsForTheModels) {
    Road();
    OpenTab(2);
    OpenTab(0);
    Index();
    OpenTab(2);
    ASSERT_NE(W().Session().TS->TDM, W().Session().TDM);
    ASSERT_EQ(WordMap().NodeCount(), 4);
    const QString summary = Summary();
    const std::vector<int16_t> colours = clustersOf(IntervalMap());
    ClickNode(WordMap(), 0);
    WordMap().ZoomTo(0, 2000);
    ReportView(WordMap());
    EXPECT_EQ(Summary(), summary);
    EXPECT_EQ(clustersOf(IntervalMap()), colours);

    // A click in the word list names a term of the model's index: the map does not follow.
    QTreeWidget *words = Find<QTreeWidget>("AllWords");
    auto clickWord = [&](const TermDocumentMatrix &index) -> int32_t {
        for (int r = 0; r < words->topLevelItemCount(); ++r) {
            QTreeWidgetItem *item = words->topLevelItem(r);
            const int32_t node = index.TermIndex(item->text(0).toStdString()) - 1;
            if (node < 0 || node == WordMap().SelectedNode()) continue;
            words->setCurrentItem(item);
            emit words->itemClicked(item, 0);
            return node;
        }
        return -1;
    };
    const int32_t before = WordMap().SelectedNode();
    ASSERT_GE(clickWord(*W().Session().TS->TDM), 0);
    EXPECT_EQ(WordMap().SelectedNode(), before);

    OpenTab(1);
    Build();
    OpenTab(2);
    ClickNode(WordMap(), 0);
    EXPECT_TRUE(Summary().contains(QStringLiteral(" OCCURRENCES OF "))) << Summary().toStdString();
    const int32_t node = clickWord(*W().Session().TS->TDM);
    ASSERT_GE(node, 0);
    EXPECT_EQ(WordMap().SelectedNode(), node);
}

// Layout-7 rows carry no tag: a tweet-node click selects no row, and nothing fails.
TEST_F(MapsTest, ATweetClickOnALayout7CorpusSelectsNothing) {
    Load(QStringLiteral("index7.txt_"), ReadFile(fixture("index7.txt")));
    Index();
    prompter_.Expect({BoxStyle::OkCancel, QStringLiteral("Interval length warning"),
                      QStringLiteral("Model will have fewer than 10 intervals. Proceed anyway?")});
    Build("1");
    OpenTab(2);
    ClickNode(IntervalMap(), 0);
    ASSERT_EQ(TweetMap().NodeCount(), 1);
    ASSERT_EQ(TweetList()->topLevelItemCount(), 1);
    ClickNode(TweetMap(), 0);
    EXPECT_EQ(TweetList()->topLevelItemCount(), 1);
    EXPECT_TRUE(TweetList()->selectedItems().isEmpty());
}

// The recolouring against visiting every visible word with every interval and tweet, on a
// generated corpus and random lasso views of the word map.
TEST_F(MapsTest, RecolouringMatchesVisitingEveryWord) {
    Load(QStringLiteral("generated.txt_"), generatedCorpus(7, 160, 60));
    Index();
    Build();
    OpenTab(2);
    ASSERT_GE(WordMap().NodeCount(), 8);
    const int32_t busiest = BusiestInterval(*W().Session().TS);
    ClickNode(IntervalMap(), busiest - 1);
    ASSERT_EQ(TweetMap().NodeCount(), W().Session().TS->IntervalDocCount(busiest));
    const int32_t first = W().Session().TS->FirstDocumentIndex(busiest);

    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int views = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        PointMap2D &map = WordMap();
        map.Map_DblClick(); // the whole map, a view change of its own
        const MapRect b = map.DataBounds();
        const float x = b.MinX + unit(random) * (b.MaxX - b.MinX), y = b.MinY + unit(random) * (b.MaxY - b.MinY);
        const float side = (0.1f + unit(random) * 0.6f) * (b.MaxX - b.MinX);
        map.Map_MouseDown(1, 0, x, y);
        map.Map_MouseMove(1, 0, x + side, y + side);
        map.Map_MouseUp(1, 0, x + side, y + side);
        if (VisibleWords() == 0) continue;
        ++views;
        const Colours want = LiteralColours(first);
        EXPECT_EQ(clustersOf(IntervalMap()), want.intervals);
        EXPECT_EQ(clustersOf(TweetMap()), want.tweets);
    }
    EXPECT_GE(views, 10);
}

// The tweet map of the busiest interval of a corpus with few words (equal weights
// everywhere, repeated tweets): its edges, in the order of the graph text, are those of the
// dense route (second-order cosines, dense copy, distances, spanning tree, graph text).
TEST_F(MapsTest, TheTweetMapIsTheDenseRoutesTree) {
    Load(QStringLiteral("generated.txt_"), generatedCorpus(3, 300, 60));
    Index();
    Build();
    OpenTab(2);
    const TextStream &ts = *W().Session().TS;
    const int32_t busiest = BusiestInterval(ts);
    ASSERT_GE(ts.IntervalDocCount(busiest), 20);
    emit IntervalMap().OnNodeClick(busiest - 1); // the map's click on that node (nodes may overlap)
    ASSERT_EQ(TweetMap().NodeCount(), ts.IntervalDocCount(busiest));

    SparseMatrixSingle tweets;
    tweets.SetMatrixSelective(ts.TDM->TDM, ts.FirstDocumentIndex(busiest) + 1, ts.LastDocumentIndex(busiest) + 1);
    const SparseMatrixSingle second = cosines(cosines(tweets));
    ProximityMatrix dense;
    dense.CopyFromDense(second.GetDenseMatrix(), second.ColCount(), 1);
    dense.Sim2Dis();
    int32_t start = -1;
    ProximityMatrix tree = dense.Transform2MST(start);
    uint8_t firstNode = 1;
    std::string text = tree.Matrix2Dot(1.0f, firstNode, "", 0.0f, 1.0f);
    Spatial expected;
    ASSERT_TRUE(expected.SetGraphFromDot(text, 1));
    ASSERT_GE(expected.EdgeCount(), ts.IntervalDocCount(busiest) / 2);
    EXPECT_EQ(TweetMap().Layout.Edges(), expected.Edges());
}

// An interval whose tweets are too alike for the limits is not mapped: a message says why,
// and the tweet map keeps the interval it showed. So does a layout that fails.
TEST_F(MapsTest, ATweetMapBeyondItsLimitsOrWithoutALayoutIsRefused) {
    Road();
    OpenTab(2);
    ClickNode(IntervalMap(), IntervalNodeWith(1));
    ASSERT_EQ(TweetMap().NodeCount(), 1);
    const int32_t three = IntervalNodeWith(3);
    struct Row {
        const char *name;
        TweetNetworkLimits limits;
        QString title, text;
    };
    const QString interval = QString::number(three + 1);
    const Row rows[] = {
        {"links", {1, UINT64_MAX}, QStringLiteral("Graph layout failed"),
         QStringLiteral("The 3 tweets of interval %1 are too alike to map: their network would hold more than 1 "
                        "links. Choose a shorter interval length, click '(Re)Build Views' and map a shorter interval")
             .arg(interval)},
        {"products", {UINT64_MAX, 0}, QStringLiteral("Graph layout failed"),
         QStringLiteral("The 3 tweets of interval %1 are too alike to map: their similarities would take more than 0 "
                        "steps to work out. Choose a shorter interval length, click '(Re)Build Views' and map a "
                        "shorter interval")
             .arg(interval)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        W().TweetMapLimits = r.limits;
        prompter_.Expect({BoxStyle::OkExclamation, r.title, r.text});
        ClickNode(IntervalMap(), three);
        prompter_.ExpectAllShown();
        EXPECT_EQ(TweetMap().NodeCount(), 1);
        EXPECT_EQ(W().selectedInterval(), three + 1);
        EXPECT_TRUE(IntervalMap().PM2DCtlObject()->isEnabled());
        EXPECT_EQ(BusyPointer::Depth(), 0);
    }
    W().TweetMapLimits = TweetNetworkLimits{};
    UseGraphviz(Dir("lists")); // no sfdp there
    prompter_.Expect({BoxStyle::OkExclamation, QStringLiteral("Quillmap"), kIntervalLayoutFailed});
    ClickNode(IntervalMap(), three);
    prompter_.ExpectAllShown();
    EXPECT_EQ(TweetMap().NodeCount(), 1);
    UseGraphviz(QString::fromLatin1(kGraphviz));
    ClickNode(IntervalMap(), three);
    EXPECT_EQ(TweetMap().NodeCount(), 3);
}

} // namespace
} // namespace quillmap::testing
