// The main window's controls: three tabs, their frames, boxes, lists and buttons, and the menus.
#include "app/DetailLine.h"
#include "app/HeaderAlignedDelegate.h"
#include "app/ListColumns.h"
#include "app/MainWindow.h"
#include "app/SortedTreeList.h"
#include "platform/PictureBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillmap {

namespace {

// Builds the window's controls as a Qt parent-child tree, keeps the pointers in MainWindow
// members, then wires their signals. BuildControls drives it: the three tab builders run first,
// then the menus, the registration of controls in workflowCommands_, and last the connections.
// That order matters because the later steps dereference members the earlier ones fill, and
// because starting texts, ranges and marks are set before a handler is attached. The helpers in
// front name each widget and give it its parent, so the window owns them all. The cluster tab also
// keeps two layouts as landing places for panels built on the time-line tab.
template <typename W> W *named(W *widget, const char *name) {
    if (name) widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The name is optional: fixed captions pass none and keep an empty object name, while labels kept
// in members pass theirs.
QLabel *label(const QString &text, QWidget *parent, const char *name = nullptr) {
    auto *l = named(new QLabel(text, parent), name);
    // QLabel's default mode guesses whether a string is rich text. Plain text makes characters
    // such as < or & appear as typed, also in texts set later.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLineEdit *textBox(const char *name, const QString &text, QWidget *parent) {
    return named(new QLineEdit(text, parent), name);
}

QPushButton *button(const char *name, const QString &caption, QWidget *parent) {
    return named(new QPushButton(caption, parent), name);
}

// boxRight puts the tick box to the right of its caption.
QCheckBox *checkBox(const char *name, const QString &caption, bool boxRight, QWidget *parent) {
    auto *c = named(new QCheckBox(caption, parent), name);
    // Mirroring the layout direction of this one widget moves the box to the right of the caption.
    // Alignment in the surrounding grid is set separately, which is why such boxes are added with
    // Qt::AlignLeft.
    if (boxRight) c->setLayoutDirection(Qt::RightToLeft);
    return c;
}

QGroupBox *frame(const char *name, const QString &caption, QWidget *parent) {
    return named(new QGroupBox(caption, parent), name);
}

// Light text on a dark grey ground, as the detail lines under the time line; writing one
// never resizes the chart beside it.
QLabel *darkLine(const char *name, QWidget *parent) {
    auto *l = named(new DetailLine(parent), name);
    // The palette is a copy, so it has to be set back on the label after both colours are changed.
    // The text colour is full red plus full green, which is yellow.
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QColor(64, 64, 64));
    p.setColor(QPalette::WindowText, QColor(255, 255, 0));
    l->setPalette(p);
    // A child widget doesn't paint its Window colour by default. Without this the grey would stay
    // invisible and the yellow text would stand on the parent's background.
    l->setAutoFillBackground(true);
    return l;
}

// Makes the child cover the page edge to edge by giving the page a layout with no margins. The
// page must not have a layout yet, since Qt refuses a second one; addWidget also makes the page
// the child's parent.
void fillWith(QWidget *page, QWidget *child) {
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
}

} // namespace

// Makes the drawing surfaces for the chart, the two table views and the three maps.
PictureBox *MainWindow::NewViewHost(const char *name, QWidget *parent) {
    auto *host = named(new PictureBox(parent), name);
    // The minimum keeps the layouts from squeezing a surface to nothing when the window is made
    // small.
    host->setMinimumSize(40, 40);
    // Lets the host paint its own palette background. The chart relies on this when
    // BuildTimeLineTab gives it a white Window colour.
    host->setAutoFillBackground(true);
    return host;
}

// Makes a flat multi-column list out of a tree widget. The tweet list and the ten term lists all
// come from here, so a change affects all eleven.
QTreeWidget *MainWindow::NewList(const char *name, QWidget *parent) {
    auto *list = named(new QTreeWidget(parent), name);
    // The rows are used as a flat list, so the space and arrows for expanding top-level items are
    // dropped.
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    // Lets the view measure one row and reuse its height, which matters for long lists. It holds
    // only while all rows are equally high, so a taller item would be cut off.
    list->setUniformRowHeights(true);
    // A view doesn't take ownership of its delegate. Passing the list as parent ties the
    // delegate's life to it.
    list->setItemDelegate(new HeaderAlignedDelegate(list));
    return list;
}

// The order of calls is a requirement: all three tabs must exist before the commands are
// registered, and menus and tabs before the handlers are connected.
void MainWindow::BuildControls() {
    // Child widgets inherit the window's font, and tab pages created without a parent pick it up
    // when addTab adopts them.
    setFont(QFont(QStringLiteral("Calibri"), 9));
    MainTabs = named(new QTabWidget(this), "MainTabs");
    // The order of the addTab calls fixes the indexes 0, 1 and 2 that currentChanged later hands
    // to MainTabs_Click. Adding the first page already changes the current tab, but nothing is
    // connected yet, so no handler runs on a half-built window.
    MainTabs->addTab(BuildStartTab(), QStringLiteral("Start"));
    MainTabs->addTab(BuildTimeLineTab(), QStringLiteral("Time Line Explorer"));
    MainTabs->addTab(BuildClusterTab(), QStringLiteral("Cluster Explorer"));
    setCentralWidget(MainTabs);
    // Has to come before the resize below, which adds the menu bar's preferred height to the
    // client height and so needs the bar filled.
    BuildMenus();
    BuildWorkflowCommands();
    ConnectHandlers();
    // The client area below the menu bar is 20460 x 12435 twips.
    resize(TwipsToPixels(20460), TwipsToPixels(12435) + menuBar()->sizeHint().height());
}

// Returns the page without a parent; addTab in BuildControls takes it over. The left column keeps
// its natural width and the right one, added with stretch 1, takes the rest.
QWidget *MainWindow::BuildStartTab() {
    auto *page = new QWidget;
    auto *columns = new QHBoxLayout(page);

    // Left: load and index, paths, advanced options.
    auto *left = new QVBoxLayout;
    columns->addLayout(left);

    Go_Frame = frame("Go_Frame", QStringLiteral("Load and Index"), page);
    {
        auto *g = new QGridLayout(Go_Frame);
        CFPLabel = label(QStringLiteral("File Path"), Go_Frame, "CFPLabel");
        CorpusFilePath = textBox("CorpusFilePath", QStringLiteral("[enter path]"), Go_Frame);
        GetCorpusFilePath = button("GetCorpusFilePath", QStringLiteral("Browse"), Go_Frame);
        Radian = checkBox("Radian", QStringLiteral("Radian 6 data?"), true, Go_Frame);
        LoadCorpus = button("LoadCorpus", QStringLiteral("Load Twitter File"), Go_Frame);
        LoadProgress = label(QStringLiteral("Select or type a file path then click the button above to load it"),
                             Go_Frame, "LoadProgress");
        // Wrapping lets a long status message grow downwards instead of widening the whole left
        // column.
        LoadProgress->setWordWrap(true);
        // Reserves half an inch (1440 twips make an inch), so short and two-line messages don't
        // shift the controls below.
        LoadProgress->setMinimumHeight(TwipsToPixels(720));
        LoadProgress->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Label13 = label(QStringLiteral("Derive elapsed time field in:"), Go_Frame, "Label13");
        ETI_Combo = named(new QComboBox(Go_Frame), "ETI_Combo");
        DoIndex = button("DoIndex", QStringLiteral("Create Tweet Indexes"), Go_Frame);
        IndexingStatus = label(QStringLiteral("Click button above to start indexing..."), Go_Frame, "IndexingStatus");
        IndexingStatus->setWordWrap(true);
        GetTL = button("GetTL", QStringLiteral("Get Event Time Line"), Go_Frame);
        GetTL->setToolTip(QStringLiteral("Requires R6 data. Will activate once interval models have been built"));
        EventList = named(new QComboBox(Go_Frame), "EventList");
        // Works together with the policy on the next line: the width comes from 12 characters plus
        // an icon, not from the longest entry, so long event texts can't push the column wider.
        EventList->setMinimumContentsLength(12);
        EventList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

        g->addWidget(CFPLabel, 0, 0);
        g->addWidget(CorpusFilePath, 0, 1);
        g->addWidget(GetCorpusFilePath, 0, 2);
        // Spans the caption and path columns but is left-aligned, so the box stays next to its
        // caption instead of being stretched across both.
        g->addWidget(Radian, 1, 0, 1, 2, Qt::AlignLeft);
        g->addWidget(LoadCorpus, 1, 2);
        g->addWidget(LoadProgress, 2, 0, 1, 3);
        g->addWidget(Label13, 3, 0, 1, 2);
        g->addWidget(ETI_Combo, 3, 2);
        g->addWidget(DoIndex, 4, 0, 1, 3);
        g->addWidget(IndexingStatus, 5, 0, 1, 3);
        g->addWidget(GetTL, 6, 0, 1, 2);
        g->addWidget(EventList, 6, 2);
        // Extra width goes to the column with the path box, while the caption and the buttons keep
        // their size.
        g->setColumnStretch(1, 1);
    }
    left->addWidget(Go_Frame);

    Paths_Frame = frame("Paths_Frame", QStringLiteral("Set Paths"), page);
    {
        auto *g = new QGridLayout(Paths_Frame);
        StopPath = textBox("StopPath", QString(), Paths_Frame);
        GraphVisPath = textBox("GraphVisPath", QString(), Paths_Frame);
        SavePaths = button("SavePaths", QStringLiteral("Save"), Paths_Frame);
        g->addWidget(label(QStringLiteral("Stop List"), Paths_Frame), 0, 0);
        g->addWidget(StopPath, 0, 1);
        g->addWidget(label(QStringLiteral("GraphViz"), Paths_Frame), 1, 0);
        g->addWidget(GraphVisPath, 1, 1);
        g->addWidget(SavePaths, 2, 1, Qt::AlignRight);
    }
    left->addWidget(Paths_Frame);

    ShowExpPan = button("ShowExpPan", QStringLiteral("Show Advanced Options"), page);
    left->addWidget(ShowExpPan, 0, Qt::AlignLeft);

    // Holds the load and the word-index settings side by side. The panel is built in full even
    // though it starts hidden, so its text boxes can be read whether or not it was ever opened.
    ExpertPanel = frame("ExpertPanel", QStringLiteral("Advanced Options"), page);
    {
        auto *h = new QHBoxLayout(ExpertPanel);
        Frame2 = frame("Frame2", QStringLiteral("Load Options"), ExpertPanel);
        {
            auto *g = new QGridLayout(Frame2);
            // These starting values are plain text in line edits; a number has to be converted
            // from it when the box is read.
            MinDocLen = textBox("MinDocLen", QStringLiteral("64"), Frame2);
            MaxDocCount = textBox("MaxDocCount", QStringLiteral("0"), Frame2);
            g->addWidget(label(QStringLiteral("Min Chars"), Frame2), 0, 0);
            g->addWidget(MinDocLen, 0, 1);
            g->addWidget(label(QStringLiteral("Max # Docs"), Frame2), 1, 0);
            g->addWidget(MaxDocCount, 1, 1);
            g->setRowStretch(2, 1);
        }
        Frame14 = frame("Frame14", QStringLiteral("Word Index Options"), ExpertPanel);
        {
            auto *g = new QGridLayout(Frame14);
            Abbrev = checkBox("Abbrev", QStringLiteral("Index Abbreviations"), true, Frame14);
            Abbrev->setToolTip(QStringLiteral("Treat capitalised word forms as distinct"));
            Port = checkBox("Port", QStringLiteral("Porter stemming"), true, Frame14);
            AllowNumbers = checkBox("AllowNumbers", QStringLiteral("Allow Numbers"), false, Frame14);
            MinChars = textBox("MinChars", QStringLiteral("3"), Frame14);
            MinChars->setToolTip(QStringLiteral("Remove tokens of less than this length"));
            // Shared by DF[0] and SecDF, which set the same kind of lower limit for different
            // indexes.
            const QString minDfTip = QStringLiteral("Remove index terms that occur in fewer than this many documents");
            // The two limits use different units: DF[0] is a number of documents, DF[1] a
            // percentage. Going by their tooltips, 2 and 50 with 1000 documents keep the terms
            // found in 2 to 500 of them.
            DF[0] = textBox("DF(0)", QStringLiteral("2"), Frame14);
            DF[0]->setToolTip(minDfTip);
            DF[1] = textBox("DF(1)", QStringLiteral("50"), Frame14);
            DF[1]->setToolTip(QStringLiteral("Remove index terms that occur in more than <this>% of all documents"));
            TDMLog = named(new QPlainTextEdit(Frame14), "TDMLog");
            TDMLog->setReadOnly(true);
            // With the bar always shown, the width left for text stays the same as the log grows,
            // so lines don't wrap anew when it first overflows.
            TDMLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            TDMLog->setMinimumHeight(TwipsToPixels(900));
            // Nested in the word-index frame but with its own lower limit, SecDF, so words and the
            // other kinds of term can be cut at different frequencies.
            Frame15 = frame("Frame15", QStringLiteral("Index Options for Tags, Links, Users, Mentions "), Frame14);
            {
                auto *f = new QHBoxLayout(Frame15);
                SecDF = textBox("SecDF", QStringLiteral("2"), Frame15);
                SecDF->setToolTip(minDfTip);
                f->addWidget(label(QStringLiteral("Min DF"), Frame15));
                f->addWidget(SecDF);
            }
            g->addWidget(Abbrev, 0, 0, 1, 2, Qt::AlignLeft);
            g->addWidget(Port, 1, 0, 1, 2, Qt::AlignLeft);
            g->addWidget(AllowNumbers, 2, 0, 1, 2, Qt::AlignLeft);
            g->addWidget(label(QStringLiteral("Min Chars"), Frame14), 0, 2);
            g->addWidget(MinChars, 0, 3);
            g->addWidget(label(QStringLiteral("Min DF"), Frame14), 1, 2);
            g->addWidget(DF[0], 1, 3);
            g->addWidget(label(QStringLiteral("Max DF (%)"), Frame14), 2, 2);
            g->addWidget(DF[1], 2, 3);
            g->addWidget(TDMLog, 3, 0, 1, 4);
            g->addWidget(Frame15, 4, 0, 1, 4);
        }
        h->addWidget(Frame2);
        h->addWidget(Frame14, 1);
    }
    // An explicit hide survives the showing of the window, and the layout gives a hidden panel no
    // space. The ShowExpPan button is the control wired to reveal it.
    ExpertPanel->hide();
    left->addWidget(ExpertPanel);
    // Takes the spare height at the bottom, so the frames stay packed at the top whether or not
    // the advanced panel is open.
    left->addStretch(1);

    // Right: document viewer above the word index viewer.
    auto *right = new QVBoxLayout;
    columns->addLayout(right, 1);

    DocView_Frame = frame("DocView_Frame", QStringLiteral("Document Viewer"), page);
    {
        auto *g = new QGridLayout(DocView_Frame);
        auto *indexRow = new QHBoxLayout;
        // Together with the "/0" label this reads as document 0 of 0 until a corpus is loaded. The
        // text is set before textChanged is connected, so DocViewIndex_Change doesn't run for it.
        DocViewIndex = textBox("DocViewIndex", QStringLiteral("0"), DocView_Frame);
        DocViewIndex->setMaximumWidth(TwipsToPixels(1200));
        DocCountLbl = label(QStringLiteral("/0"), DocView_Frame, "DocCountLbl");
        indexRow->addWidget(label(QStringLiteral("Doc #"), DocView_Frame));
        indexRow->addWidget(DocViewIndex);
        indexRow->addWidget(DocCountLbl);
        indexRow->addStretch(1);
        DocView = named(new QPlainTextEdit(DocView_Frame), "DocView");
        DocView->setReadOnly(true);
        QFont courier(QStringLiteral("Courier"), 9);
        // If the font isn't installed, the hint steers Qt to a typewriter-like substitute.
        courier.setStyleHint(QFont::TypeWriter);
        DocView->setFont(courier);
        DocViewScroll = named(new QScrollBar(Qt::Vertical, DocView_Frame), "DocViewScroll");
        // Qt's default range is 0 to 99, which would offer positions before there are documents.
        // With equal ends the bar has a single position and can't be moved.
        DocViewScroll->setRange(0, 0); // a load sets 1 to the document count
        FieldList = named(new QListWidget(DocView_Frame), "FieldList");
        FieldList->setToolTip(
            QStringLiteral("Use this to select fields for main (word) index. Usually this will be Tweet field only."));
        FieldList->setMaximumWidth(TwipsToPixels(3000));
        g->addLayout(indexRow, 0, 0, 1, 2);
        g->addWidget(label(QStringLiteral("Field List"), DocView_Frame), 0, 2);
        g->addWidget(DocView, 1, 0);
        g->addWidget(DocViewScroll, 1, 1);
        g->addWidget(FieldList, 1, 2);
        g->setColumnStretch(0, 1);
    }
    right->addWidget(DocView_Frame, 1);

    TDM_Frame = frame("TDM_Frame", QStringLiteral("Word Index Viewer"), page);
    {
        auto *g = new QGridLayout(TDM_Frame);
        // The view and its two scroll bars are separate widgets set side by side in the grid; the
        // host doesn't scroll by itself.
        TDMViewContainer = NewViewHost("TDMViewContainer", TDM_Frame);
        TDMViewHScroller = named(new QScrollBar(Qt::Horizontal, TDM_Frame), "TDMViewHScroller");
        TDMViewVScroller = named(new QScrollBar(Qt::Vertical, TDM_Frame), "TDMViewVScroller");
        // A null name is allowed here: named() skips it, and no member keeps the frame because
        // nothing else refers to it.
        auto *preview = frame(nullptr, QStringLiteral("Preview and Filter"), TDM_Frame);
        {
            auto *v = new QVBoxLayout(preview);
            TDMViewCols = named(new QSlider(Qt::Horizontal, preview), "TDMViewCols");
            // Setting the range lifts the slider from Qt's initial 0 to 10, the lowest value it
            // can now have. This happens before valueChanged is connected, so TDMViewCols_Change
            // first runs when the value later moves.
            TDMViewCols->setRange(10, 100);
            TDMViewCols->setSingleStep(1);
            TDMViewCols->setPageStep(5);
            TDMViewCols->setValue(10);
            v->addWidget(TDMViewCols);
            v->addStretch(1);
        }
        preview->setMinimumWidth(TwipsToPixels(2400));
        g->addWidget(TDMViewContainer, 0, 0);
        g->addWidget(TDMViewVScroller, 0, 1);
        g->addWidget(TDMViewHScroller, 1, 0);
        // Spans both rows, so the preview stands beside the view and its horizontal scroll bar,
        // while the stretches below give all extra room to the view.
        g->addWidget(preview, 0, 2, 2, 1);
        g->setColumnStretch(0, 1);
        g->setRowStretch(0, 1);
    }
    right->addWidget(TDM_Frame, 1);
    return page;
}

// Returns an unparented page like the other tab builders. It makes the tweet and term panels that
// the cluster tab keeps places for, so those widgets exist once and are not duplicated there.
QWidget *MainWindow::BuildTimeLineTab() {
    auto *page = new QWidget;
    // The frame is created and stored in its member inside the call, so TLE_Frame is valid from
    // the next line on, where it gets the column layout.
    fillWith(page, TLE_Frame = frame("TLE_Frame", QString(), page));
    auto *columns = new QHBoxLayout(TLE_Frame);

    // Left: the chart over the interval table lens (same left edge and width), then the tweets.
    auto *left = new QVBoxLayout;
    columns->addLayout(left, 1);
    Chart = NewViewHost("Chart", TLE_Frame);
    {
        QPalette p = Chart->palette();
        // Replaces the background colour alone; it shows because NewViewHost switched on
        // background filling.
        p.setColor(QPalette::Window, Qt::white);
        Chart->setPalette(p);
    }
    ChartDetails = darkLine("ChartDetails", TLE_Frame);
    auto *lens = new QGridLayout;
    TIFMViewContainer = NewViewHost("TIFMViewContainer", TLE_Frame);
    TIFMViewHScroller = named(new QScrollBar(Qt::Horizontal, TLE_Frame), "TIFMViewHScroller");
    TIFMViewVScroller = named(new QScrollBar(Qt::Vertical, TLE_Frame), "TIFMViewVScroller");
    lens->addWidget(TIFMViewContainer, 0, 0);
    lens->addWidget(TIFMViewVScroller, 0, 1);
    lens->addWidget(TIFMViewHScroller, 1, 0);
    // No gap between the view and its bars. The chart row below uses the same spacing, which the
    // shared left and right edges depend on.
    lens->setSpacing(0);
    TweetViewSummary = darkLine("TweetViewSummary", TLE_Frame);
    TweetView_Frame = frame("TweetView_Frame(0)", QString(), TLE_Frame);
    {
        auto *v = new QVBoxLayout(TweetView_Frame);
        TweetView = NewList("TweetView", TweetView_Frame);
        // One empty label gives the list a single blank column to start with.
        TweetView->setHeaderLabels({QString()});
        TweetView->header()->setSortIndicator(0, Qt::AscendingOrder); // the sort key and order until changed
        // Columns as wide as their headers and texts, each text column up to a cap (the tweet
        // text widest, and taking what the others leave of the list's width); indexing sets
        // the columns up for the corpus layout, the hidden position column stays hidden.
        const int textCap = TwipsToPixels(2400);
        // The 3 is the zero-based place of the entry with the 7200-twip cap, the tweet text. In
        // inches, that cap is 5 and the others are about 1.67.
        ListColumns::Attach(TweetView, {{{}, textCap}, {{}, textCap}, {{}, textCap}, {{}, TwipsToPixels(7200)}}, 3,
                            {{}, textCap});
        // The two search buttons share FindTermStr. The array index tells them apart in
        // FindTerm_Click: 0 searches the time line view, 1 the tweet view.
        FindTerm[1] = button("FindTerm(1)", QStringLiteral("Find in Tweet View"), TweetView_Frame);
        v->addWidget(TweetView, 1);
        v->addWidget(FindTerm[1], 0, Qt::AlignRight);
    }
    auto *search = new QHBoxLayout;
    FindTermStr = textBox("FindTermStr", QStringLiteral("[enter search term]"), TLE_Frame);
    FindTerm[0] = button("FindTerm(0)", QStringLiteral("Find in Time Line View"), TLE_Frame);
    search->addWidget(FindTermStr, 1);
    search->addWidget(FindTerm[0]);

    // The chart and the table lens share the column; the scroll bar's width is kept free
    // beside the chart too, so both start and end at the same x.
    auto *chartRow = new QGridLayout;
    chartRow->addWidget(Chart, 0, 0);
    // Needs TIFMViewVScroller to exist already. Column 1 holds no widget; its minimum width alone
    // stands in for the scroll bar.
    chartRow->setColumnMinimumWidth(1, TIFMViewVScroller->sizeHint().width());
    chartRow->setSpacing(0);
    // The chart, the table lens and the tweet frame each get stretch 3, so they share spare height
    // equally, while the detail lines and the search row keep their natural height.
    left->addLayout(chartRow, 3);
    left->addWidget(ChartDetails);
    left->addLayout(lens, 3);
    left->addWidget(TweetViewSummary);
    left->addWidget(TweetView_Frame, 3);
    left->addLayout(search);

    // Right: configuration and the two sets of term lists.
    auto *right = new QVBoxLayout;
    columns->addLayout(right);
    ConfigFrame = frame("ConfigFrame", QStringLiteral("Configure Views"), TLE_Frame);
    {
        auto *g = new QGridLayout(ConfigFrame);
        IntervalLen = textBox("IntervalLen", QStringLiteral("24"), ConfigFrame);
        NovWinSz = textBox("NovWinSz", QStringLiteral("1"), ConfigFrame);
        TrunK = textBox("TrunK", QStringLiteral("100"), ConfigFrame);
        BuildModels = button("BuildModels", QStringLiteral("(Re)Build Views"), ConfigFrame);
        // Limits all three number boxes in one go, so the captions and not the boxes decide the
        // width of this frame.
        for (QLineEdit *box : {IntervalLen, NovWinSz, TrunK}) box->setMaximumWidth(TwipsToPixels(900));
        g->addWidget(label(QStringLiteral("Interval Length"), ConfigFrame), 0, 0);
        g->addWidget(IntervalLen, 0, 1);
        g->addWidget(label(QStringLiteral("Novelty comparison period (intervals)"), ConfigFrame), 1, 0);
        g->addWidget(NovWinSz, 1, 1);
        g->addWidget(TrunK, 2, 1);
        g->addWidget(BuildModels, 3, 0, 1, 2);
    }
    right->addWidget(ConfigFrame);

    // Describes one tab of a term strip. The list field points to a MainWindow member, so the
    // lambda below can store the new list there; the two texts are string literals and outlive the
    // call.
    struct Tab {
        QTreeWidget **list;
        const char *name;
        const char *caption;
    };
    // Fills a frame with a tab strip and creates one list per entry. The strip is passed by
    // reference because it too ends up in a member. The holder must not have a layout yet.
    auto termTabs = [&](QGroupBox *holder, QTabWidget *&strip, const char *stripName,
                        std::initializer_list<Tab> tabs) {
        auto *v = new QVBoxLayout(holder);
        strip = named(new QTabWidget(holder), stripName);
        for (const Tab &t : tabs) {
            // Created without a parent; addTab makes it part of the strip a few lines on, after
            // the list has been placed in it.
            auto *tabPage = new QWidget;
            *t.list = NewList(t.name, tabPage);
            fillWith(tabPage, *t.list);
            strip->addTab(tabPage, QString::fromLatin1(t.caption));
        }
        v->addWidget(strip);
    };
    AllTerms_Frame = frame("AllTerms_Frame", QStringLiteral("Term Statistics"), TLE_Frame);
    // The tab order is words, hashtags, links, mentions, users, here and in IntTermLists, so equal
    // tab indexes mean the same kind of term in both strips. Keep the two tables in step when
    // adding a kind.
    termTabs(AllTerms_Frame, TermLists, "TermLists",
             {{&AllWords, "AllWords", " Words"},
              {&AllTags, "AllTags", "Hashtags"},
              {&AllLinks, "AllLinks", "Links"},
              {&AllMentions, "AllMentions", "Mentions"},
              {&AllUsers, "AllUsers", "Users"}});
    IntervalTerms_Frame = frame("IntervalTerms_Frame", QStringLiteral("Interval # Term Statistics"), TLE_Frame);
    termTabs(IntervalTerms_Frame, IntTermLists, "IntTermLists",
             {{&IntWords, "IntWords", "Words"},
              {&IntTags, "IntTags", "Hashtags"},
              {&IntLinks, "IntLinks", "Links"},
              {&IntMentions, "IntMentions", "Mentions"},
              {&IntUsers, "IntUsers", "Users"}});
    AllUsers->setSelectionMode(QAbstractItemView::ExtendedSelection); // "Copy Selected Users" takes several
    // The three frames get their common fixed width when the term-list columns are set up.
    right->addWidget(AllTerms_Frame, 1);
    right->addWidget(IntervalTerms_Frame, 1);
    return page;
}

// Lays out three columns and three rows: two maps stacked on the left, the term map beside them
// over both rows, and the controls on the right over all three. Row 2 is left open for the tweet
// list.
QWidget *MainWindow::BuildClusterTab() {
    auto *page = new QWidget;
    fillWith(page, CE_Frame = frame("CE_Frame", QString(), page));
    auto *g = new QGridLayout(CE_Frame);
    ISVisContainer = NewViewHost("ISVisContainer", CE_Frame);
    TweetSimVisContainer = NewViewHost("TweetSimVisContainer", CE_Frame);
    TermSimVisContainer = NewViewHost("TermSimVisContainer", CE_Frame);

    Frame16 = frame("Frame16", QStringLiteral("Word Map"), CE_Frame);
    {
        auto *v = new QVBoxLayout(Frame16);
        // The two radio buttons exclude each other because they have the same parent, Frame16;
        // placing them in different parents would need a QButtonGroup.
        FeatureType[0] = named(new QRadioButton(QStringLiteral("Tweet "), Frame16), "FeatureType(0)");
        FeatureType[1] = named(new QRadioButton(QStringLiteral("Interval "), Frame16), "FeatureType(1)");
        // Gives the pair a defined starting choice. FeatureType_Click is tied to clicked, which
        // setChecked doesn't emit, so the choice alone starts no work.
        FeatureType[0]->setChecked(true);
        AdjTermNodeSz[0] = button("AdjTermNodeSz(0)", QStringLiteral("-"), Frame16);
        AdjTermNodeSz[1] = button("AdjTermNodeSz(1)", QStringLiteral("+"), Frame16);
        for (QPushButton *b : AdjTermNodeSz) b->setFixedWidth(TwipsToPixels(450));
        // The captions on either side give the direction: a higher slider value, further right,
        // stands for fewer labels. The range is left at Qt's default of 0 to 99.
        TermLabelThresh = named(new QSlider(Qt::Horizontal, Frame16), "TermLabelThresh");
        auto *sizeRow = new QHBoxLayout;
        sizeRow->addWidget(label(QStringLiteral("Node Size"), Frame16));
        sizeRow->addWidget(AdjTermNodeSz[0]);
        sizeRow->addWidget(AdjTermNodeSz[1]);
        sizeRow->addStretch(1);
        auto *labelRow = new QHBoxLayout;
        labelRow->addWidget(label(QStringLiteral("More Labels"), Frame16));
        labelRow->addWidget(TermLabelThresh, 1);
        labelRow->addWidget(label(QStringLiteral("Fewer Labels"), Frame16));
        v->addWidget(label(QStringLiteral("Co-occurence level:"), Frame16));
        v->addWidget(FeatureType[0]);
        v->addWidget(FeatureType[1]);
        v->addLayout(sizeRow);
        v->addLayout(labelRow);
        v->addStretch(1);
    }
    Frame16->setFixedWidth(TwipsToPixels(3600));
    g->addWidget(ISVisContainer, 0, 0);
    g->addWidget(TweetSimVisContainer, 1, 0);
    // Row 0, column 1, two rows high and one column wide, so this map is as tall as the two on its
    // left together.
    g->addWidget(TermSimVisContainer, 0, 1, 2, 1);
    // The places of the panels this tab shares with the time-line tab: the tweet list under
    // the maps, the term lists under the word-map controls.
    auto *right = new QVBoxLayout;
    right->addWidget(Frame16, 0, Qt::AlignRight);
    // Remembers the column so that panels can be added under Frame16 later. The grid owns the
    // layout after addLayout, so the member is a plain reference and must not be deleted.
    clusterTermArea_ = right;
    g->addLayout(right, 0, 2, 3, 1);
    // Stays empty here and takes no noticeable space of its own until a widget is added. Adding a
    // widget to it makes CE_Frame the widget's parent, taking it out of its former place.
    clusterTweetArea_ = new QVBoxLayout;
    g->addLayout(clusterTweetArea_, 2, 0, 1, 2);
    // Spare width is split 2 to 3 between the map columns: of 500 extra pixels the left gets about
    // 200 and the term map about 300. Column 2 has no stretch and keeps its own width.
    g->setColumnStretch(0, 2);
    g->setColumnStretch(1, 3);
    g->setRowStretch(0, 1);
    g->setRowStretch(1, 1);
    g->setRowStretch(2, 1);
    return page;
}

// Creates the menus and stores their actions in members; nothing is connected here. Menus meant as
// pop-ups are made through the menu bar as well and then have their titles hidden.
void MainWindow::BuildMenus() {
    // A null parent puts the menu on the menu bar, otherwise it becomes a submenu. The name goes
    // on both the menu and the action that opens it, since these are two separate objects.
    auto menu = [this](QMenu *parent, const char *name, const QString &caption) {
        QMenu *m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    // Items can't be ticked unless asked for. For a checkable one Qt flips the mark by itself on
    // each trigger, which the handlers connected later have to reckon with.
    auto item = [](QMenu *parent, const char *name, const QString &caption, bool checkable = false) {
        QAction *a = parent->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(checkable);
        return a;
    };

    mTV = menu(nullptr, "mTV", QStringLiteral("Main Time Line"));
    mSelSentiAvg = menu(mTV, "mSelSentiAvg", QStringLiteral("Sentiment Average"));
    mSentiAvg[0] = item(mSelSentiAvg, "mSentiAvg(0)", QStringLiteral("Mean"));
    mSentiAvg[1] = item(mSelSentiAvg, "mSentiAvg(1)", QStringLiteral("Mode"));
    mSentiAvg[2] = item(mSelSentiAvg, "mSentiAvg(2)", QStringLiteral("Median"));
    mTVRedraw = item(mTV, "mTVRedraw", QStringLiteral("Redraw"));

    mTIView = menu(nullptr, "mTIView", QStringLiteral("Term Time Line"));
    mFilterRows = item(mTIView, "mFilterRows", QStringLiteral("Show Selected Terms Only"), true);
    mTIVCellStyle = menu(mTIView, "mTIVCellStyle", QStringLiteral("Cell Style"));
    // The names and captions run in parallel and their index is the cell style number passed to
    // mTIVCell_Click. Reordering one array alone would give items the wrong caption.
    const char *cellNames[] = {"mTIVCell(0)", "mTIVCell(1)", "mTIVCell(2)", "mTIVCell(3)", "mTIVCell(4)"};
    const char *cellCaptions[] = {"Text", "Tile", "Line", "Horizontal Bar", "Vertical Bar"};
    for (int i = 0; i < 5; ++i) mTIVCell[i] = item(mTIVCellStyle, cellNames[i], QString::fromLatin1(cellCaptions[i]));

    // In the menu bar's design but never shown there.
    mBurst = menu(nullptr, "mBurst", QStringLiteral("Burst Terms"));
    mRatioBurst = item(mBurst, "mRatioBurst", QStringLiteral("Use Local-Global Ratio "), true);
    // One ratio is ticked from the start. The three items are in no QActionGroup, so Qt doesn't
    // clear the other marks when one is triggered.
    mRatioBurst->setChecked(true);
    mTemporalBurst = item(mBurst, "mTemporalBurst", QStringLiteral("Use Current-Recent (Temporal) Ratio"), true);
    mTIZBurst = item(mBurst, "mTIZBurst", QStringLiteral("Use Term-Interval Z-score"), true);
    // Hides the title on the bar while the menu and its actions go on existing, so their members
    // stay valid and can be connected and ticked from code.
    mBurst->menuAction()->setVisible(false);

    mEv = menu(nullptr, "mEv", QStringLiteral("Event"));
    mEvAdd = item(mEv, "mEvAdd", QStringLiteral("Add"));

    // Pop-up menus of the user list and the tweet list.
    mUsers = menu(nullptr, "mUsers", QStringLiteral("Users"));
    mCopySelectedUsers = item(mUsers, "mCopySelectedUsers", QStringLiteral("Copy Selected Users"));
    // A hidden title takes the menu off the bar but doesn't stop it from being opened as a pop-up
    // at the mouse.
    mUsers->menuAction()->setVisible(false);
    mTweet = menu(nullptr, "mTweet", QStringLiteral("Tweet"));
    mFollURL = item(mTweet, "mFollURL", QStringLiteral("Follow URL"));
    mTweet->menuAction()->setVisible(false);
}

// Paths_Frame and ExpertPanel are entered as whole frames: Qt disables child widgets along with
// their parent, so the boxes and buttons inside need no entry. A new control that starts a long
// operation or feeds one belongs in one of these lists.
void MainWindow::BuildWorkflowCommands() {
    // The commands that start a long operation, and the inputs such an operation reads while
    // it runs. Loading enables the three that need a corpus.
    for (QWidget *w : std::initializer_list<QWidget *>{
             CorpusFilePath, GetCorpusFilePath, Radian, LoadCorpus, ETI_Combo, Paths_Frame, ExpertPanel,
             FieldList, IntervalLen, NovWinSz, TrunK, BuildModels, FindTermStr, FindTerm[0], FindTerm[1],
             FeatureType[0], FeatureType[1]})
        workflowCommands_.Add(w, true);
    // The false marks these three as not available at the start. The list type is spelled out
    // because the widgets are of different classes and the compiler couldn't deduce a common one.
    for (QWidget *w : std::initializer_list<QWidget *>{DoIndex, GetTL, EventList}) workflowCommands_.Add(w, false);
}

// Connects signals in three ways: directly, through a lambda that fixes or converts arguments, and
// through WhenIdle for handlers that must stay out of a running operation. It must run once, after
// the controls exist; a second run would make handlers fire twice.
void MainWindow::ConnectHandlers() {
    // Controls whose handlers are not listed here do nothing yet.
    connect(GetCorpusFilePath, &QPushButton::clicked, this, &MainWindow::GetCorpusFilePath_Click);
    // The lambda drops the checked flag that clicked carries, so the handler is called without
    // arguments.
    connect(LoadCorpus, &QPushButton::clicked, this, [this] { LoadCorpus_Click(); });
    connect(DoIndex, &QPushButton::clicked, this, &MainWindow::DoIndex_Click);
    // This signal and the scroll bar's below also fire when code changes the value. If one handler
    // updates the other control, the exchange ends once both agree, because neither signal fires
    // for an unchanged value.
    connect(DocViewIndex, &QLineEdit::textChanged, this, &MainWindow::DocViewIndex_Change);
    connect(DocViewScroll, &QScrollBar::valueChanged, this, &MainWindow::DocViewScroll_Change);
    // Fires for any change to an entry's data, not just its tick. The number stored under
    // Qt::UserRole identifies the field; an entry without one would be passed on as 0.
    connect(FieldList, &QListWidget::itemChanged, this, [this](QListWidgetItem *entry) {
        FieldList_ItemCheck(static_cast<int16_t>(entry->data(Qt::UserRole).toInt()));
    });
    // activated reports a choice made by the user, including picking the same entry again, and
    // stays silent when code fills the list or sets the index.
    connect(ETI_Combo, &QComboBox::activated, this, &MainWindow::ETI_Combo_Click);
    connect(SavePaths, &QPushButton::clicked, this, &MainWindow::SavePaths_Click);
    connect(ShowExpPan, &QPushButton::clicked, this, &MainWindow::ShowExpPan_Click);
    connect(GetTL, &QPushButton::clicked, this, &MainWindow::GetTL_Click);
    connect(BuildModels, &QPushButton::clicked, this, &MainWindow::BuildModels_Click);
    // Menus and sliders. Qt ticks a checkable item before its handler runs: "Show Selected
    // Terms Only" gets its old mark back first, since its handler reads the mark it had.
    for (int16_t i = 0; i < 3; ++i)
        connect(mSentiAvg[i], &QAction::triggered, this, [this, i] { mSentiAvg_Click(i); });
    connect(mTVRedraw, &QAction::triggered, this, &MainWindow::mTVRedraw_Click);
    // For an unticked item Qt ticks it and passes true; setChecked(false) restores the old mark
    // and the handler then sees false. setChecked doesn't emit triggered, so this can't call
    // itself.
    connect(mFilterRows, &QAction::triggered, this,
            [this](bool ticked) { mFilterRows->setChecked(!ticked); mFilterRows_Click(); });
    for (int16_t i = 0; i < 5; ++i) connect(mTIVCell[i], &QAction::triggered, this, [this, i] { mTIVCell_Click(i); });
    // Unlike mFilterRows, these three handlers see the mark as Qt has already flipped it.
    connect(mRatioBurst, &QAction::triggered, this, &MainWindow::mRatioBurst_Click);
    connect(mTemporalBurst, &QAction::triggered, this, &MainWindow::mTemporalBurst_Click);
    connect(mTIZBurst, &QAction::triggered, this, &MainWindow::mTIZBurst_Click);
    connect(TDMViewCols, &QSlider::valueChanged, this, &MainWindow::TDMViewCols_Change);
    // actionTriggered answers to user actions, not to setValue. It comes before the value is
    // updated: at that moment sliderPosition() holds the new place and value() still the old one.
    connect(TermLabelThresh, &QSlider::actionTriggered, this, &MainWindow::TermLabelThresh_Scroll);
    // The signal's button and shift state arrive as int, while the handler takes 16-bit integers,
    // hence the explicit narrowing.
    connect(Chart, &PictureBox::MouseMove, this, [this](int b, int s, float x, float y) {
        Chart_MouseMove(static_cast<int16_t>(b), static_cast<int16_t>(s), x, y);
    });
    connect(Chart, &PictureBox::Click, this, &MainWindow::Chart_Click);
    connect(Chart, &PictureBox::DblClick, this, &MainWindow::Chart_DblClick);
    // A press on the header is reported before the click that follows on release, so
    // TweetView_HeaderPressed runs ahead of TweetView_ColumnClick.
    connect(TweetView->header(), &QHeaderView::sectionPressed, this, WhenIdle(&MainWindow::TweetView_HeaderPressed));
    connect(TweetView->header(), &QHeaderView::sectionClicked, this, WhenIdle(&MainWindow::TweetView_ColumnClick));
    connect(FindTerm[0], &QPushButton::clicked, this, [this] { FindTerm_Click(0); });
    connect(FindTerm[1], &QPushButton::clicked, this, [this] { FindTerm_Click(1); });
    // Enter is the one key forwarded, as 13, the carriage-return code. Other typing in the box
    // doesn't reach the handler.
    connect(FindTermStr, &QLineEdit::returnPressed, this, [this] { FindTermStr_KeyPress(13); });
    connect(mFollURL, &QAction::triggered, this, WhenIdle(&MainWindow::mFollURL_Click));
    ConnectTweetListMouse();
    // Connected after the tabs were added, so the handler sees later switches alone, whether made
    // by the user or by code.
    connect(MainTabs, &QTabWidget::currentChanged, this, &MainWindow::MainTabs_Click);
    // clicked fires once, for the button pressed. toggled would fire for both buttons at each
    // change, once for the one losing its mark.
    for (int16_t i = 0; i < 2; ++i) connect(FeatureType[i], &QRadioButton::clicked, this, [this, i] { FeatureType_Click(i); });
    for (int16_t i = 0; i < 2; ++i) connect(AdjTermNodeSz[i], &QPushButton::clicked, this, [this, i] { AdjTermNodeSz_Click(i); });
    // Term lists: header clicks of all ten, row clicks, double-clicks, the user list's pop-up;
    // like the tweet list's, none reaches its handler while a long operation runs.
    for (QTreeWidget *list :
         {AllWords, AllTags, AllLinks, AllMentions, AllUsers, IntWords, IntTags, IntLinks, IntMentions, IntUsers})
        connect(SortedTreeList::Of(list), &SortedTreeList::ColumnClick, this, [this, list](int c) {
            // The check is made at the moment of the click, not when connecting. A click during an
            // operation is dropped, not kept for later.
            if (!OperationRunning()) TermList_ColumnClick(list, c);
        });
    connect(AllWords, &QTreeWidget::itemClicked, this, WhenIdle(&MainWindow::AllWords_Click));
    connect(AllTags, &QTreeWidget::itemClicked, this, WhenIdle(&MainWindow::AllTags_Click));
    connect(AllLinks, &QTreeWidget::itemClicked, this, WhenIdle(&MainWindow::AllLinks_Click));
    connect(AllMentions, &QTreeWidget::itemClicked, this, WhenIdle(&MainWindow::AllMentions_Click));
    connect(AllUsers, &QTreeWidget::itemClicked, this, WhenIdle(&MainWindow::AllUsers_Click));
    connect(IntWords, &QTreeWidget::itemClicked, this, WhenIdle(&MainWindow::IntWords_Click));
    connect(IntTags, &QTreeWidget::itemClicked, this, WhenIdle(&MainWindow::IntTags_Click));
    connect(IntLinks, &QTreeWidget::itemClicked, this, WhenIdle(&MainWindow::IntLinks_Click));
    connect(IntMentions, &QTreeWidget::itemClicked, this, WhenIdle(&MainWindow::IntMentions_Click));
    connect(IntUsers, &QTreeWidget::itemClicked, this, WhenIdle(&MainWindow::IntUsers_Click));
    // The first click of a double-click is reported as a click too, so AllLinks_Click has run
    // before AllLinks_DblClick. The same goes for IntLinks and AllWords.
    connect(AllLinks, &QTreeWidget::itemDoubleClicked, this, WhenIdle(&MainWindow::AllLinks_DblClick));
    connect(IntLinks, &QTreeWidget::itemDoubleClicked, this, WhenIdle(&MainWindow::IntLinks_DblClick));
    connect(AllWords, &QTreeWidget::itemDoubleClicked, this, WhenIdle(&MainWindow::AllWords_DblClick));
    // Uses the list's SortedTreeList object, as the header clicks above do, because QTreeWidget
    // has no signal of its own for a released mouse button.
    connect(SortedTreeList::Of(AllUsers), &SortedTreeList::MouseUp, this, WhenIdle(&MainWindow::AllUsers_MouseUp));
    connect(mCopySelectedUsers, &QAction::triggered, this, WhenIdle(&MainWindow::mCopySelectedUsers_Click));
}

} // namespace quillmap
