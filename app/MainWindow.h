// The main window: owns the session of the loaded corpus (the corpus, its indexes and interval
// models) and the views, and drives the load, index, build and explore workflow.
#pragma once

#include "app/CorpusSession.h"
#include "app/TimelineEvent.h"
#include "engine/DocumentSet.h"
#include "engine/ProximityLinks.h"
#include "platform/CommandGroup.h"
#include "platform/Prompter.h"
#include "platform/UiHost.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <array>
#include <memory>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSlider;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace quillmap {
struct EventFileContents;
class PictureBox;
class PointMap2D;
class Spatial;
class ProximityMatrix;
class RelatedTerms;
class TableLens;
class TermDocumentMatrix;
class TextStream;
} // namespace quillmap

namespace quillmap::testing {
class TweetListAccess;
} // namespace quillmap::testing

namespace quillmap {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // commandLine is the whole command-line text after the program name: a corpus path or "".
    MainWindow(Prompter &prompter, QString commandLine, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The folder of the program's own files (the shipped stop-word file, a "bin" folder and
    // an old "paths" file); the executable's folder unless set before Start.
    void SetProgramFolder(const QString &folder) { programFolder_ = folder; }
    const QString &ProgramFolder() const { return programFolder_; }

    // Shows the window and runs the start-up.
    void Start();

    // The title of every message box that names none of its own.
    static QString AppTitle() { return QStringLiteral("Quillmap"); }

    // What belongs to the loaded corpus (never null): the corpus, its five indexes and five
    // models, the selected interval, the unit of its elapsed-time field, its events. Every
    // load replaces it whole; the views are cleared or rebound at that moment.
    CorpusSession &Session() { return *session_; }
    const CorpusSession &Session() const { return *session_; }
    // The current session as the window holds it, to compare with a later one.
    std::shared_ptr<const CorpusSession> SessionHandle() const { return session_; }

    // Held by a long operation for its whole run (beside its BusyPointer): the workflow
    // commands are disabled, the term lists, the tweet list, the maps and the interval table
    // lens ignore the user, and a request to close the window waits until the outermost
    // operation has ended.
    class Operation {
    public:
        explicit Operation(MainWindow &window);
        ~Operation();
        Operation(const Operation &) = delete;
        Operation &operator=(const Operation &) = delete;

    private:
        MainWindow &window_;
    };
    bool OperationRunning() const { return workflowCommands_.Locked(); }

    // Read-only views of the window state. intervalUnit() is the unit chosen for the next load.
    const std::string &intervalUnit() const { return IntervalUnit; }
    const QString &startDirectory() const { return StartDirectory; }
    const QString &baseCaption() const { return BaseCaption; }
    const QString &openDialogFolder() const { return Req.InitDir; }
    const QString &openDialogFileName() const { return Req.FileName; }
    const QString &openDialogFileTitle() const { return Req.FileTitle; }
    int32_t corpusFormat() const { return session_->CorpusFormat; }
    uint8_t posSentField() const { return session_->PosSentField; }
    uint8_t negSentField() const { return session_->NegSentField; }
    const std::vector<TimelineEvent> &timelineEvents() const { return session_->TimelineEvents; }
    bool intervalMapPending() const { return session_->IntervalMapPending; }
    // The interval table lens; null before Start, a new one, unbound, after every load.
    const TableLens *intervalTableLens() const { return TIFMView.get(); }
    bool wordMapPending() const { return session_->WordMapPending; }
    // The word-index table lens of the last indexing run; null before the first.
    const TableLens *wordIndexView() const { return TDMView.get(); }
    // The least time between two turns of the message loop that the window's long work
    // gives (25 ms unless set); 0 turns it at every yield.
    void SetYieldInterval(int milliseconds) { corpusHost_.SetInterval(milliseconds); }
    // The rows the tweet list takes between two yields while it fills (1,024 unless set, at
    // least 1); a listing of more rows fills in batches as a long operation.
    void SetTweetRowsPerTurn(int rows) { tweetRowsPerTurn_ = std::max(rows, 1); }

    // The tag of a tweet-list row, item->data(0, TweetRowTagRole) as a QString: for layouts
    // 8 and 9 the row's position in the selected interval (the tweet-map node of that row);
    // layout-7 rows, and rows listed while no interval is selected, carry none.
    static constexpr int TweetRowTagRole = Qt::UserRole;
    // The interval, tweet and word maps; null before Start.
    PointMap2D *intervalMap() const { return ISVis.get(); }
    PointMap2D *tweetMap() const { return TweetSimVis.get(); }
    PointMap2D *wordMap() const { return TermSimVis.get(); }
    // Bounds on the tweet map's network: an interval whose tweets pass them is not mapped.
    TweetNetworkLimits TweetMapLimits;
    int32_t selectedInterval() const { return session_->SelectedInterval; }
    int32_t hoverInterval() const { return session_->HoverInterval; }

    // Menus and sliders (MainWindowMenus.cpp): the choices the menus store.
    int16_t sentimentAverage() const { return SentimentAverage; }
    int32_t burstMeasure() const { return BurstMeasure; }

protected:
    // Loads the corpus named in CorpusFilePath; true when the load completed.
    virtual bool LoadCorpus_Click();

    void closeEvent(QCloseEvent *event) override;

private:
    // The window's file-open dialog: the folder it starts in, the file it last held, and
    // the name without its folder of the last file loaded.
    struct FileDialogState {
        QString InitDir;
        QString FileName;
        QString FileTitle;
    };

    static int TwipsToPixels(int twips);

    // Building the controls (MainWindowLayout.cpp).
    void BuildControls();
    QWidget *BuildStartTab();
    QWidget *BuildTimeLineTab();
    QWidget *BuildClusterTab();
    void BuildMenus();
    void BuildWorkflowCommands();
    void ConnectHandlers();
    // `handler` as the receiver of a connection from the user's events on the term lists, the
    // tweet list, the maps or the interval table lens: it runs only while no long operation
    // runs (those panels may stand outside the frame an operation disables, and the models,
    // indexes and maps their handlers read may be under construction). The window's own calls
    // of a handler are not events and are not held back.
    template <class... Args> auto WhenIdle(void (MainWindow::*handler)(Args...)) {
        return [this, handler](Args... args) {
            if (!OperationRunning()) (this->*handler)(args...);
        };
    }
    // Every picture box that hosts a view is made here.
    PictureBox *NewViewHost(const char *name, QWidget *parent);
    QTreeWidget *NewList(const char *name, QWidget *parent);

    // Start-up, paths file and shutdown (MainWindowStartup.cpp).
    void Form_Load();
    void LoadPaths();
    void WarnAboutPaths();
    void CreateViews();
    void SetUpTermListColumns();
    void FillIntervalUnits();
    void LoadCommandLineFile();
    void SavePaths_Click();
    void ShowExpPan_Click();
    void Form_Unload();
    void OperationEnded();

    // Corpus sessions (MainWindowSession.cpp).
    // A new, empty session whose corpus reports to the window's host.
    std::shared_ptr<CorpusSession> NewSession();
    // Makes `next` the current session: every view bound to the old one is cleared (term
    // lists, tweet list, interval table lens, word-index table lens, time line, maps, Related
    // Words, captions, counts, document viewer, event list) and the commands that need a
    // loaded corpus are disabled. Returns the old session, which the caller lets go of.
    std::shared_ptr<CorpusSession> ReplaceSession(std::shared_ptr<CorpusSession> next);
    // The caption of a completed load: the base caption, the file's name and the tweet count;
    // the base caption alone while no load has completed.
    QString LoadedCaption() const;
    // The captions and labels that a new session puts back, as the controls were built.
    void KeepDesignerTexts();
    struct DesignerTexts {
        QStringList termTabs, intervalTabs;
        QString intervalFrame, indexingStatus;
    } designerTexts_;

    // Loading (MainWindowLoading.cpp).
    void GetCorpusFilePath_Click();
    void ETI_Combo_Click(int index);
    // The corpus layout of a file: 9 for Radian6 (radian), else 7 or 8 by the columns of its
    // first line. Reads no control: the load calls it off the window's thread.
    static int32_t ChooseCorpusLayout(const QString &path, bool radian);
    // The role-field numbers and the sentiment fields of the session's CorpusFormat.
    static void SetLayoutRoles(CorpusSession &session);
    // Adds field `field` of the corpus to FieldList, unticked.
    void AddFieldListEntry(uint8_t field);
    void ResolveShortURLs();
    // Long work on the corpus of the load, off the window's thread.
    void RunOnCorpus(DocumentSet &corpus, const std::function<void()> &work);
    struct UnreadDates;
    static UnreadDates CountUnreadDates(const DocumentSet &corpus);
    void ReportUnreadDates(const UnreadDates &unread);
    // True while work off the window's thread writes the corpus: nothing may read it then.
    bool corpusInWork_ = false;

    // Indexing (MainWindowIndexing.cpp).
    // The option boxes of an indexing run, read as whole numbers.
    struct IndexOptions {
        int32_t maxDocs = 0;  // "Max # Docs"
        uint8_t minChars = 0; // "Min Chars" of the word index
        int32_t minDF = 0;    // "Min DF" of the word index
        int32_t maxDF = 0;    // "Max DF (%)": a number of documents
        int32_t secMinDF = 0; // "Min DF" of the four other indexes
    };
    void DoIndex_Click();
    // Reads the option boxes; false, after a message naming the first box that holds no
    // usable whole number or no field is ticked, when indexing must not start.
    bool ReadIndexOptions(IndexOptions &options);
    // The tweet list's column headers for the corpus layout, and its sorting switched on.
    void SetUpTweetViewColumns();

    // Interval models and the event file (MainWindowModels.cpp).
    void BuildModels_Click();
    // The span test of a build: the whole-number interval length the models are built
    // with, or empty when the build is refused or the user stops it (the user has been
    // told why).
    std::optional<int32_t> TestIntervalLength();
    // False, after telling the user, when the span of firstTime..lastTime at `length` holds
    // more intervals than a model may have.
    bool IntervalCountFits(double firstTime, double lastTime, int32_t length);
    // Builds the word model on TDM into `model`, which is not TS yet (a build the user
    // stops keeps the previous TS), warns when the interval table lens cannot show every
    // interval and attaches the loaded events. False when the build failed; the model's
    // host has shown why.
    bool BuildWordIntervalModel(TextStream &model, int32_t intervalLength);
    // Sets TIFMView up on TS.TIFM: style, visible cells, term and interval names.
    void ShowWordIntervalModel();
    // Builds `model` on `index` with the corpus's elapsed-time field.
    void BuildIntervalModel(TextStream &model, std::shared_ptr<const TermDocumentMatrix> index,
                            int32_t intervalLength);
    void GetTL_Click();
    // What the user is told after an event file is read; empty when every line was used.
    static QString EventFileReport(const EventFileContents &read);

    // Term statistics lists (MainWindowTermLists.cpp).
    void FillCorpusTermLists();
    // The interval lists for SelectedInterval, which the caller has set.
    void FillIntervalTermLists();

    // Term list events (MainWindowTermListEvents.cpp). A header click of any of the ten
    // lists sorts it by the column rule of SortedTreeList::SortByHeader.
    void TermList_ColumnClick(QTreeWidget *list, int ColumnHeader);
    // Row clicks: the term's tweets, over all intervals from a corpus list, in the selected
    // interval from an interval list (which also shows the term in its corpus list).
    void AllWords_Click();
    void AllTags_Click();
    void AllLinks_Click();
    void AllMentions_Click();
    void AllUsers_Click();
    void IntWords_Click();
    void IntTags_Click();
    void IntLinks_Click();
    void IntMentions_Click();
    void IntUsers_Click();
    // Selects the corpus-list tab and the first row of the corpus list that holds the term.
    void ShowInCorpusList(int tab, QTreeWidget *corpusList, const std::string &term);
    void AllLinks_DblClick();
    void IntLinks_DblClick();
    // Opens the link of the list's selected row, what follows its first blank or all of it,
    // when it is an http or https link.
    void OpenSelectedLink(QTreeWidget *list);
    void AllWords_DblClick();
    // Button 2 (right) opens the "Users" pop-up menu at (x, y), pixels of the list's rows.
    void AllUsers_MouseUp(int16_t Button, int16_t Shift, float x, float y);
    void mCopySelectedUsers_Click();
    // The Related Words window while it is open.
    QPointer<RelatedTerms> relatedTerms_;
    // The term-list tests and benchmarks reach the fills through this peer.
    friend class TermListsPeer;

    // Time line chart (MainWindowTimeLine.cpp). Chart_MouseMove reads only X, the interval.
    void DrawTimeLine();
    void Chart_MouseMove(int16_t Button, int16_t Shift, float X, float Y);
    void Chart_Click();
    // Chart_Click's work once it has been let through: whether the hovered interval is one
    // of the model's, and making it the selected interval (its tweets and term lists listed).
    bool hoveredIntervalSelectable() const;
    void selectHoveredInterval();
    void Chart_DblClick();
    // One drawing of the chart from `model`; false when it was given up after a yield
    // because a newer drawing was asked for or the model was replaced.
    bool DrawTimeLineOnce(const std::shared_ptr<const TextStream> &model);
    // The novelty comparison period of NovWinSz: a whole number 1 to 255, else none.
    std::optional<uint8_t> NoveltyPeriod() const;
    // The hover details text of interval h.
    QString ChartDetailsText(const TextStream &model, int32_t h) const;
    // True while DrawTimeLine runs (its yields let handlers in); a call meanwhile only asks
    // for one more drawing when the running one ends.
    bool timeLineDrawing_ = false;
    bool timeLineRedrawAsked_ = false;

    // Tweet list (MainWindowTweetList.cpp): the list fillers list the rows of their index's
    // term TermIndex from interval FromInterval to ToInterval.
    void ShowIntervalTweets();
    void ShowWordTweets(int32_t TermIndex, int32_t FromInterval, int32_t ToInterval);
    void ShowLinkTweets(int32_t TermIndex, int32_t FromInterval, int32_t ToInterval);
    void ShowTagTweets(int32_t TermIndex, int32_t FromInterval, int32_t ToInterval);
    void ShowMentionTweets(int32_t TermIndex, int32_t FromInterval, int32_t ToInterval);
    void ShowUserTweets(int32_t TermIndex, int32_t FromInterval, int32_t ToInterval);
    // Adds the tweet-list row of corpus row d.
    void AddTweetViewRow(int32_t d);

    // Tweet list handlers and helpers (MainWindowTweetList.cpp).
    friend class testing::TweetListAccess; // tests and benchmarks call the fillers directly
    // The row a filler or AddTweetViewRow lists for corpus row d of the session; `first` is the
    // first row of SelectedInterval, empty when no interval of TS is selected (no position, no
    // tag). Reads the session only, so that worker threads may make rows.
    static QTreeWidgetItem *NewTweetViewRow(const CorpusSession &s, int32_t d, std::optional<int32_t> first);
    std::optional<int32_t> SelectedIntervalFirstRow() const;
    // Empties the list and lists the corpus rows from..to that `keep` accepts (every one
    // without it), in corpus order; the list then orders them by its sort settings, rows of
    // equal texts in corpus order. Returns the number of rows listed. More rows than
    // tweetRowsPerTurn_ (to look at, or in the list) are made on worker threads and go in a
    // batch of tweetRowsPerTurn_ at a time, with a yield between, as a long operation: the
    // commands are disabled and the user's clicks ignored meanwhile, so no other listing can
    // start before this one has ended. `keep` is called on worker threads then.
    int32_t FillTweetView(int32_t from, int32_t to, const std::function<bool(int32_t)> &keep);
    int tweetRowsPerTurn_ = 1024;
    // Empties the list and lists the rows of `model` from FromInterval to ToInterval that hold
    // term TermIndex of the model's index (every row when TermIndex is empty): their count and
    // the start and end of the range, for the summary.
    struct TweetListing {
        int32_t count = 0;
        std::string start, end;
    };
    TweetListing ListTweets(const TextStream *model, std::optional<int32_t> TermIndex, int32_t FromInterval,
                            int32_t ToInterval);
    void TweetView_ColumnClick(int column);
    // A press on a header section, before the header's own handling of the click.
    void TweetView_HeaderPressed(int column);
    // The list's sort order when a header section was last pressed.
    std::optional<Qt::SortOrder> tweetSortAtPress_;
    void TweetView_MouseUp(int16_t Button, int16_t Shift, float x, float y);
    void FindTerm_Click(int16_t Index);
    void FindTermStr_Click();
    void FindTermStr_KeyPress(int16_t KeyAscii);
    void mFollURL_Click();
    // The mouse-button hooks of the tweet list (the pop-up menu) and the search box (a click
    // empties it).
    void ConnectTweetListMouse();

    // Menus and sliders (MainWindowMenus.cpp).
    void mSentiAvg_Click(int16_t Index);
    void mTVRedraw_Click();
    // Reads the item's check mark as the filter's state and turns both the other way; the
    // connection gives the item back the mark it had before Qt ticked it.
    void mFilterRows_Click();
    void mTIVCell_Click(int16_t Index);
    void mRatioBurst_Click();
    void mTemporalBurst_Click();
    void mTIZBurst_Click();
    void TDMViewCols_Change();
    // Reads the thumb's position, which a user's move has set before the value follows.
    void TermLabelThresh_Scroll();

    // Cluster maps (MainWindowMaps.cpp).
    // Makes the three maps on their picture boxes and connects their events and those of
    // the interval table lens; part of the start-up's view creation.
    void CreateMaps();
    // The interval table lens's cell events to their handlers (again for every new lens).
    void ConnectIntervalLens();
    void MainTabs_Click(int PreviousTab);
    void FeatureType_Click(int16_t Index);
    void AdjTermNodeSz_Click(int16_t Index);
    // Level -1: terms linked by co-occurrence in the same tweet; 0: in the same interval.
    void BuildWordMap(int16_t Level);
    void BuildIntervalMap();
    void BuildTweetMap(int32_t Interval);
    // The last steps of the build chain the maps share: the graph text of a spanning tree,
    // laid out by sfdp into `layout` with layoutNodes nodes. True when the layout was read
    // back; a tree without links is not handed to sfdp, its nodes are set in a row.
    bool LayOutTree(ProximityMatrix &tree, int32_t layoutNodes, Spatial &layout);
    // The same for a graph text already written.
    bool LayOutGraph(std::string &graph, int32_t layoutNodes, Spatial &layout);
    // Moves the tweet list, its summary and the two term-list panels into `frame`.
    void MoveSharedPanels(QGroupBox *frame);
    void TermSimVis_OnNewNodeOver(int32_t Node);
    void TermSimVis_OnNodeClick(int32_t Node);
    void TermSimVis_ViewChanged();
    void ISVis_OnNewNodeOver(int32_t Node);
    void ISVis_OnNodeClick(int32_t Node);
    void TweetSimVis_OnNewNodeOver(int32_t Node);
    void TweetSimVis_OnNodeClick(int32_t Node);
    void TweetSimVis_SelectionEnded();
    void TweetSimVis_ViewChanged();
    // Lists the tweets of the tweet map's nodes that lie in its view.
    void ListVisibleTweetMapRows();
    void TIFMView_CellMouseClick(int32_t Row, int32_t Column, int16_t Button);
    // The lens raises its hover with the hovered column first and the row second, so Row
    // holds the column (the interval) and Column the row.
    void TIFMView_CellMouseOver(int32_t Row, int32_t Column);

    // Document viewer (MainWindowDocumentViewer.cpp).
    void DocViewIndex_Change();
    void DocViewScroll_Change();
    // The tick of the entry of field Item changed, by the user or by the load.
    void FieldList_ItemCheck(int16_t Item);
    // The FieldList entry of a field number; null when the field has none.
    QListWidgetItem *FieldListEntry(int field) const;

    Prompter &prompter_;
    UiHost corpusHost_;

    // Views. TDMView is made by every indexing run; TIFMView lives for the whole run.
    std::unique_ptr<TableLens> TDMView;
    std::unique_ptr<TableLens> TIFMView;
    // The interval map, the tweet map of the selected interval and the word map: made at
    // start-up on their containers, kept for the whole run.
    std::unique_ptr<PointMap2D> ISVis, TweetSimVis, TermSimVis;
    // What the word map and the tweet map were built from: the word map's node k is term
    // k + 1 of wordMapIndex_ (not held: a replaced index is freed as usual), the tweet map's
    // node j is corpus row tweetMapFirstRow_ + j.
    std::weak_ptr<const TermDocumentMatrix> wordMapIndex_;
    int32_t tweetMapFirstRow_ = 0;
    // Where the shared panels stand on the time-line tab, and their places on the cluster tab.
    struct PanelPlace {
        QWidget *panel;
        QBoxLayout *layout;
        int index;
        int stretch;
    };
    std::vector<PanelPlace> timeLinePanelPlaces_;
    QBoxLayout *clusterTweetArea_ = nullptr;
    QBoxLayout *clusterTermArea_ = nullptr;
    QString commandLine_;
    QString programFolder_;
    // The workflow commands (listed in BuildWorkflowCommands): enable or disable them only
    // through workflowCommands_.SetEnabled, so an operation's lock cannot be undone early.
    CommandGroup workflowCommands_;
    bool closePending_ = false;

    // The loaded corpus and everything built on it (never null).
    std::shared_ptr<CorpusSession> session_;

    // Window state. IntervalUnit is the unit chosen for the next load; a loaded corpus keeps
    // the unit it was loaded in (CorpusSession::ElapsedTimeUnit).
    std::string IntervalUnit;
    int32_t BurstMeasure = 0;
    int16_t SentimentAverage = 0;
    QString StartDirectory;
    QString BaseCaption;
    FileDialogState Req;

    // Controls, named as their object names.
    QTabWidget *MainTabs = nullptr;

    // Tab "Start".
    QGroupBox *Go_Frame = nullptr;
    QLabel *CFPLabel = nullptr;
    QLineEdit *CorpusFilePath = nullptr;
    QPushButton *GetCorpusFilePath = nullptr;
    QCheckBox *Radian = nullptr;
    QPushButton *LoadCorpus = nullptr;
    QLabel *LoadProgress = nullptr;
    QLabel *Label13 = nullptr;
    QComboBox *ETI_Combo = nullptr;
    QPushButton *DoIndex = nullptr;
    QLabel *IndexingStatus = nullptr;
    QPushButton *GetTL = nullptr;
    QComboBox *EventList = nullptr;
    QGroupBox *Paths_Frame = nullptr;
    QLineEdit *StopPath = nullptr;
    QLineEdit *GraphVisPath = nullptr;
    QPushButton *SavePaths = nullptr;
    QPushButton *ShowExpPan = nullptr;
    QGroupBox *ExpertPanel = nullptr;
    QGroupBox *Frame2 = nullptr;
    QLineEdit *MinDocLen = nullptr;
    QLineEdit *MaxDocCount = nullptr;
    QGroupBox *Frame14 = nullptr;
    QCheckBox *Abbrev = nullptr;
    QCheckBox *Port = nullptr;
    QCheckBox *AllowNumbers = nullptr;
    QLineEdit *MinChars = nullptr;
    std::array<QLineEdit *, 2> DF{};
    QPlainTextEdit *TDMLog = nullptr;
    QGroupBox *Frame15 = nullptr;
    QLineEdit *SecDF = nullptr;
    QGroupBox *DocView_Frame = nullptr;
    QPlainTextEdit *DocView = nullptr;
    QScrollBar *DocViewScroll = nullptr;
    QLineEdit *DocViewIndex = nullptr;
    QLabel *DocCountLbl = nullptr;
    QListWidget *FieldList = nullptr;
    QGroupBox *TDM_Frame = nullptr;
    PictureBox *TDMViewContainer = nullptr;
    QScrollBar *TDMViewHScroller = nullptr;
    QScrollBar *TDMViewVScroller = nullptr;
    QSlider *TDMViewCols = nullptr;

    // Tab "Time Line Explorer".
    QGroupBox *TLE_Frame = nullptr;
    PictureBox *Chart = nullptr;
    QLabel *ChartDetails = nullptr;
    PictureBox *TIFMViewContainer = nullptr;
    QScrollBar *TIFMViewHScroller = nullptr;
    QScrollBar *TIFMViewVScroller = nullptr;
    QLabel *TweetViewSummary = nullptr;
    QGroupBox *TweetView_Frame = nullptr; // element 0, the only one
    QTreeWidget *TweetView = nullptr;
    QLineEdit *FindTermStr = nullptr;
    std::array<QPushButton *, 2> FindTerm{};
    QGroupBox *ConfigFrame = nullptr;
    QLineEdit *IntervalLen = nullptr;
    QLineEdit *NovWinSz = nullptr;
    QLineEdit *TrunK = nullptr;
    QPushButton *BuildModels = nullptr;
    QGroupBox *AllTerms_Frame = nullptr;
    QTabWidget *TermLists = nullptr;
    QTreeWidget *AllWords = nullptr;
    QTreeWidget *AllTags = nullptr;
    QTreeWidget *AllLinks = nullptr;
    QTreeWidget *AllMentions = nullptr;
    QTreeWidget *AllUsers = nullptr;
    QGroupBox *IntervalTerms_Frame = nullptr;
    QTabWidget *IntTermLists = nullptr;
    QTreeWidget *IntWords = nullptr;
    QTreeWidget *IntTags = nullptr;
    QTreeWidget *IntLinks = nullptr;
    QTreeWidget *IntMentions = nullptr;
    QTreeWidget *IntUsers = nullptr;

    // Tab "Cluster Explorer".
    QGroupBox *CE_Frame = nullptr;
    PictureBox *ISVisContainer = nullptr;
    PictureBox *TweetSimVisContainer = nullptr;
    PictureBox *TermSimVisContainer = nullptr;
    QGroupBox *Frame16 = nullptr;
    std::array<QRadioButton *, 2> FeatureType{};
    std::array<QPushButton *, 2> AdjTermNodeSz{};
    QSlider *TermLabelThresh = nullptr;

    // Menus.
    QMenu *mTV = nullptr;
    QMenu *mSelSentiAvg = nullptr;
    std::array<QAction *, 3> mSentiAvg{};
    QAction *mTVRedraw = nullptr;
    QMenu *mTIView = nullptr;
    QAction *mFilterRows = nullptr;
    QMenu *mTIVCellStyle = nullptr;
    std::array<QAction *, 5> mTIVCell{};
    QMenu *mBurst = nullptr;
    QAction *mRatioBurst = nullptr;
    QAction *mTemporalBurst = nullptr;
    QAction *mTIZBurst = nullptr;
    QMenu *mEv = nullptr;
    QAction *mEvAdd = nullptr;
    QMenu *mUsers = nullptr;
    QAction *mCopySelectedUsers = nullptr;
    QMenu *mTweet = nullptr;
    QAction *mFollURL = nullptr;
};

} // namespace quillmap
