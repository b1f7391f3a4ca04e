// The main window's controls after start-up: names, kinds, captions, states, tabs, the
// term-list columns and the menus.
#include "app/HeaderAlignedDelegate.h"
#include "tests/app/MainWindowTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>

namespace quillmap::testing {
namespace {

// Compares the controls of a started main window with tables of expected values written out in the
// tests, so a renamed, moved or reworded control fails at the row that names it. The tests look
// widgets, menus and menu items up by object name and read them through Qt's own accessors, while
// captionOf and cellNeed turn different widgets and texts into values that compare directly. The
// ASSERT checks end a test where the next lines would use a missing widget or read past a list;
// EXPECT failures let the remaining rows run. The sorting and cell alignment tests add rows to a
// list first, the others only read.
class ControlsTest : public WindowSandbox {
protected:
    // gtest makes a new fixture object for each TEST_F and runs this before the body. The override
    // has to call the base step itself, since overriding would otherwise replace it.
    void SetUp() override {
        WindowSandbox::SetUp();
        StartPrepared();
    }
};

// Tries one widget kind after another and returns the text of the first that fits. QAbstractButton
// covers push buttons, check boxes and radio buttons in one cast. A kind that fits none gives a
// null QString, which becomes "" in toStdString, so a row of such a kind can only match an
// expected caption of "".
QString captionOf(const QObject *o) {
    if (auto *b = qobject_cast<const QAbstractButton *>(o)) return b->text();
    if (auto *g = qobject_cast<const QGroupBox *>(o)) return g->title();
    if (auto *e = qobject_cast<const QLineEdit *>(o)) return e->text();
    if (auto *l = qobject_cast<const QLabel *>(o)) return l->text();
    if (auto *c = qobject_cast<const QComboBox *>(o)) return c->currentText();
    if (auto *p = qobject_cast<const QPlainTextEdit *>(o)) return p->toPlainText();
    return {};
}

// The two tables read NoTick differently: Inventory skips the tick check for it, while Menus
// requires that the item is not checkable at all.
enum Tick { NoTick = -1, Unticked = 0, Ticked = 1 };

// The rows are filled by position, so a row that gives a later member must give the ones before it
// too: a tool tip needs enabled and shown written out first. Members left off at the end take the
// defaults, so the DoIndex row, ending in false, means disabled, shown, tool tip not checked, no
// tick.
struct ControlRow {
    const char *name;
    // The exact class name from the meta object, with its namespace, as in "quillmap::PictureBox";
    // a base class name does not match.
    const char *kind;
    int tab;             // of MainTabs
    const char *caption; // nullptr: not checked
    bool enabled = true;
    // Measured against the tab page, not the screen, so controls on a page that is not in front
    // can still count as shown.
    bool shown = true;
    // nullptr means not checked, which is different from expecting an empty tool tip.
    const char *toolTip = nullptr;
    Tick tick = NoTick;
};

// Shared by the rows DF(0) and SecDF, which must carry the same tip.
const char *minDfTip = "Remove index terms that occur in fewer than this many documents";

// The order of the rows does not matter, but a name may stand for one widget only in the whole
// window. Indexes such as "(0)" are part of the object name. A caption of "" demands an empty
// text, while nullptr leaves the text alone.
const ControlRow controlTable[] = {
    {"Go_Frame", "QGroupBox", 0, "Load and Index"},
    {"CFPLabel", "QLabel", 0, "File Path"},
    {"CorpusFilePath", "QLineEdit", 0, "[enter path]"},
    {"GetCorpusFilePath", "QPushButton", 0, "Browse"},
    {"Radian", "QCheckBox", 0, "Radian 6 data?", true, true, nullptr, Unticked},
    {"LoadCorpus", "QPushButton", 0, "Load Twitter File"},
    {"LoadProgress", "QLabel", 0, "Select or type a file path then click the button above to load it"},
    {"Label13", "QLabel", 0, "Derive elapsed time field in:"},
    {"ETI_Combo", "QComboBox", 0, "Hours"},
    {"DoIndex", "QPushButton", 0, "Create Tweet Indexes", false},
    {"IndexingStatus", "QLabel", 0, "Click button above to start indexing..."},
    {"GetTL", "QPushButton", 0, "Get Event Time Line", false, true,
     "Requires R6 data. Will activate once interval models have been built"},
    {"EventList", "QComboBox", 0, "", false},
    {"Paths_Frame", "QGroupBox", 0, "Set Paths"},
    {"StopPath", "QLineEdit", 0, nullptr},
    {"GraphVisPath", "QLineEdit", 0, nullptr},
    {"SavePaths", "QPushButton", 0, "Save"},
    {"ShowExpPan", "QPushButton", 0, "Show Advanced Options"},
    {"ExpertPanel", "QGroupBox", 0, "Advanced Options", true, false},
    {"Frame2", "QGroupBox", 0, "Load Options", true, false},
    {"MinDocLen", "QLineEdit", 0, "64", true, false},
    {"MaxDocCount", "QLineEdit", 0, "0", true, false},
    {"Frame14", "QGroupBox", 0, "Word Index Options", true, false},
    {"Abbrev", "QCheckBox", 0, "Index Abbreviations", true, false, "Treat capitalised word forms as distinct",
     Unticked},
    {"Port", "QCheckBox", 0, "Porter stemming", true, false, nullptr, Unticked},
    {"AllowNumbers", "QCheckBox", 0, "Allow Numbers", true, false, nullptr, Unticked},
    {"MinChars", "QLineEdit", 0, "3", true, false, "Remove tokens of less than this length"},
    {"DF(0)", "QLineEdit", 0, "2", true, false, minDfTip},
    {"DF(1)", "QLineEdit", 0, "50", true, false,
     "Remove index terms that occur in more than <this>% of all documents"},
    {"TDMLog", "QPlainTextEdit", 0, "", true, false},
    {"Frame15", "QGroupBox", 0, "Index Options for Tags, Links, Users, Mentions ", true, false},
    {"SecDF", "QLineEdit", 0, "2", true, false, minDfTip},
    {"DocView_Frame", "QGroupBox", 0, "Document Viewer"},
    {"DocView", "QPlainTextEdit", 0, ""},
    {"DocViewScroll", "QScrollBar", 0, nullptr},
    {"DocViewIndex", "QLineEdit", 0, "0"},
    {"DocCountLbl", "QLabel", 0, "/0"},
    {"FieldList", "QListWidget", 0, nullptr, true, true,
     "Use this to select fields for main (word) index. Usually this will be Tweet field only."},
    {"TDM_Frame", "QGroupBox", 0, "Word Index Viewer"},
    {"TDMViewContainer", "quillmap::PictureBox", 0, nullptr},
    {"TDMViewHScroller", "QScrollBar", 0, nullptr},
    {"TDMViewVScroller", "QScrollBar", 0, nullptr},
    {"TDMViewCols", "QSlider", 0, nullptr},

    {"TLE_Frame", "QGroupBox", 1, ""},
    {"Chart", "quillmap::PictureBox", 1, nullptr},
    {"ChartDetails", "quillmap::DetailLine", 1, ""},
    {"TIFMViewContainer", "quillmap::PictureBox", 1, nullptr},
    {"TIFMViewHScroller", "QScrollBar", 1, nullptr},
    {"TIFMViewVScroller", "QScrollBar", 1, nullptr},
    {"TweetViewSummary", "quillmap::DetailLine", 1, ""},
    {"TweetView_Frame(0)", "QGroupBox", 1, nullptr},
    {"TweetView", "QTreeWidget", 1, nullptr},
    {"FindTermStr", "QLineEdit", 1, "[enter search term]"},
    {"FindTerm(0)", "QPushButton", 1, "Find in Time Line View"},
    {"FindTerm(1)", "QPushButton", 1, "Find in Tweet View"},
    {"ConfigFrame", "QGroupBox", 1, "Configure Views"},
    {"IntervalLen", "QLineEdit", 1, "24"},
    {"NovWinSz", "QLineEdit", 1, "1"},
    {"TrunK", "QLineEdit", 1, "100"},
    {"BuildModels", "QPushButton", 1, "(Re)Build Views"},
    {"AllTerms_Frame", "QGroupBox", 1, "Term Statistics"},
    {"TermLists", "QTabWidget", 1, nullptr},
    {"IntervalTerms_Frame", "QGroupBox", 1, "Interval # Term Statistics"},
    {"IntTermLists", "QTabWidget", 1, nullptr},

    {"CE_Frame", "QGroupBox", 2, ""},
    {"ISVisContainer", "quillmap::PictureBox", 2, nullptr, false},
    {"TweetSimVisContainer", "quillmap::PictureBox", 2, nullptr, false},
    {"TermSimVisContainer", "quillmap::PictureBox", 2, nullptr, false},
    {"Frame16", "QGroupBox", 2, "Word Map"},
    {"FeatureType(0)", "QRadioButton", 2, "Tweet ", true, true, nullptr, Ticked},
    {"FeatureType(1)", "QRadioButton", 2, "Interval ", true, true, nullptr, Unticked},
    {"AdjTermNodeSz(0)", "QPushButton", 2, "-"},
    {"AdjTermNodeSz(1)", "QPushButton", 2, "+"},
    {"TermLabelThresh", "QSlider", 2, nullptr},
};

TEST_F(ControlsTest, Inventory) {
    auto *tabs = Find<QTabWidget>("MainTabs");
    ASSERT_NE(tabs, nullptr);
    for (const ControlRow &row : controlTable) {
        SCOPED_TRACE(row.name);
        // Collects all matches at any depth instead of the first one, so that a second widget with
        // the same name is noticed as well as a missing one.
        const auto all = window_->findChildren<QWidget *>(QString::fromLatin1(row.name));
        ASSERT_EQ(all.size(), 1) << "controls of that name";
        QWidget *w = all.front();
        // className gives the most derived class that has its own meta object, so replacing a
        // plain Qt widget by a subclass with Q_OBJECT needs a change to the row.
        EXPECT_STREQ(w->metaObject()->className(), row.kind);
        EXPECT_TRUE(tabs->widget(row.tab)->isAncestorOf(w)) << "on tab " << row.tab;
        // The guard is also needed because comparing a std::string with a null char pointer is
        // undefined.
        if (row.caption) {
            EXPECT_EQ(captionOf(w).toStdString(), row.caption);
        }
        // isEnabled is false below a disabled parent too, so disabling a frame changes the result
        // for the rows of the controls inside it.
        EXPECT_EQ(w->isEnabled(), row.enabled);
        // isVisible would be false for controls on the tab pages behind the current one.
        // isVisibleTo asks instead whether the control would show if its page did, and is false
        // when the control or a parent below the page is hidden.
        EXPECT_EQ(w->isVisibleTo(tabs->widget(row.tab)), row.shown);
        if (row.toolTip) {
            EXPECT_EQ(w->toolTip().toStdString(), row.toolTip);
        }
        // Rows without a tick must not get past this test: for a label or a line edit the cast
        // below gives null.
        if (row.tick != NoTick) {
            EXPECT_EQ(qobject_cast<QAbstractButton *>(w)->isChecked(), row.tick == Ticked);
        }
    }
}

// These labels are found by their text inside a frame, not by object name. The frame is needed to
// tell equal captions apart: "Min Chars" is expected in Frame2 and Frame14, "Min DF" in Frame14
// and Frame15.
TEST_F(ControlsTest, CaptionsBesideTheBoxes) {
    const struct {
        const char *frame;
        const char *label;
    } rows[] = {
        {"Paths_Frame", "Stop List"},      {"Paths_Frame", "GraphViz"},
        {"Frame2", "Min Chars"},           {"Frame2", "Max # Docs"},
        {"Frame14", "Min Chars"},          {"Frame14", "Min DF"},
        {"Frame14", "Max DF (%)"},         {"Frame15", "Min DF"},
        {"DocView_Frame", "Doc #"},        {"DocView_Frame", "Field List"},
        {"ConfigFrame", "Interval Length"}, {"ConfigFrame", "Novelty comparison period (intervals)"},
        {"Frame16", "Co-occurence level:"}, {"Frame16", "Node Size"},
        {"Frame16", "More Labels"},        {"Frame16", "Fewer Labels"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.frame) + " / " + r.label);
        QWidget *frame = Find(r.frame);
        ASSERT_NE(frame, nullptr);
        bool found = false;
        // Looks through labels at any depth under the frame; one exact match is enough, and
        // further labels with the same text do no harm.
        for (QLabel *l : frame->findChildren<QLabel *>()) found = found || l->text() == QLatin1String(r.label);
        EXPECT_TRUE(found);
    }
    // The ticks of these boxes stand to the right of their captions.
    for (const char *name : {"Radian", "Abbrev", "Port"}) EXPECT_EQ(Find(name)->layoutDirection(), Qt::RightToLeft);
    // The counterpart to the loop above: this box keeps its tick on the left, so a layout
    // direction set for a whole frame would fail here.
    EXPECT_EQ(Find("AllowNumbers")->layoutDirection(), Qt::LeftToRight);
}

// font().family() returns the family that was asked for, not the one the system put in its place,
// so the font checks hold on machines without Calibri or Courier.
TEST_F(ControlsTest, FontsAndColours) {
    EXPECT_EQ(Find("LoadCorpus")->font().family(), QStringLiteral("Calibri"));
    EXPECT_EQ(Find("DocView")->font().family(), QStringLiteral("Courier"));
    EXPECT_EQ(Find("Chart")->palette().color(QPalette::Window), QColor(Qt::white));
    for (const char *name : {"ChartDetails", "TweetViewSummary"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Find(name)->palette().color(QPalette::WindowText), QColor(255, 255, 0));
        EXPECT_EQ(Find(name)->palette().color(QPalette::Window), QColor(64, 64, 64));
    }
    // The inventory expects these three to be disabled at the start, and palette() then reads from
    // the disabled colour group. The background must therefore be set for that group too, not for
    // the active one alone.
    for (const char *name : {"ISVisContainer", "TweetSimVisContainer", "TermSimVisContainer"})
        EXPECT_EQ(Find(name)->palette().color(QPalette::Window), QColor(120, 120, 90)) << name;
}

TEST_F(ControlsTest, WordIndexColumnsSlider) {
    auto *slider = Find<QSlider>("TDMViewCols");
    EXPECT_EQ(slider->minimum(), 10);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->singleStep(), 1);
    EXPECT_EQ(slider->pageStep(), 5);
    // The slider starts at its minimum, so raising the minimum alone would move this value as
    // well.
    EXPECT_EQ(slider->value(), 10);
    // The group box is reached through the slider and known by its title only. It must be the
    // slider's direct parent, so a container put between them makes the cast give null and ends
    // the test.
    auto *preview = qobject_cast<QGroupBox *>(slider->parentWidget());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->title(), QStringLiteral("Preview and Filter"));
    EXPECT_TRUE(Find("TDM_Frame")->isAncestorOf(preview));
}

// One term list with its place and columns. The widest texts leave out the term column, so there
// is one fewer of them than headers, and the pattern for column i is widest[i - 1].
struct ListRow {
    const char *list;
    const char *strip;
    // Index within the strip named above, not within MainTabs.
    int tab;
    // Compared exactly: the first tab of TermLists is " Words" with a leading blank, that of
    // IntTermLists is "Words" without one.
    const char *tabCaption;
    QStringList headers;
    QStringList widest; // of each statistic column: the widest text its number pattern writes
};

// The width a list's cell needs for `text`, as a list with the same font measures it.
int cellNeed(const QTreeWidget *list, const QString &text) {
    // A throwaway list with one row, so that measuring neither changes the real list nor depends
    // on the rows it holds.
    QTreeWidget probe;
    probe.setFont(list->font());
    // The text is measured in column 0, where a decorated root would add the branch indent. The
    // result is compared with columns further right, which have no such indent.
    probe.setRootIsDecorated(false);
    probe.addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
    // QTreeView makes sizeHintForColumn protected while QAbstractItemView has it public, so the
    // call goes through a reference to the base class; being virtual, it still runs the tree's
    // version.
    return static_cast<const QAbstractItemView &>(probe).sizeHintForColumn(0);
}

TEST_F(ControlsTest, TermListColumns) {
    // Each statistic column holds its header and the widest text of its number pattern; the
    // term column at least its header.
    const QStringList corpusWords{"00000", "00000", "000", "000", "000"}, corpus{"00000", "000", "000", "000"};
    // Example: AllWords has six headers and five patterns, so DF and GI must each hold "00000" and
    // the last three columns "000". AllTags has no GI column and uses the shorter set of four.
    const ListRow rows[] = {
        {"AllWords", "TermLists", 0, " Words", {"Word", "DF", "GI", "FI", "LI", "Dur"}, corpusWords},
        {"AllTags", "TermLists", 1, "Hashtags", {"Tag", "DF", "FI", "LI", "Dur"}, corpus},
        {"AllLinks", "TermLists", 2, "Links", {"Link", "DF", "FI", "LI", "Dur"}, corpus},
        {"AllMentions", "TermLists", 3, "Mentions", {"Mention", "DF", "FI", "LI", "Dur"}, corpus},
        {"AllUsers", "TermLists", 4, "Users", {"User", "DF", "FI", "LI", "Dur"}, corpus},
        {"IntWords",
         "IntTermLists",
         0,
         "Words",
         {"Word", "Z", "LG", "TR", "DF", "Age", "+Sent", "-Sent"},
         {"-000.00", "000.00", "000.00", "000", "000", "0.00", "-0.00"}},
        {"IntTags",
         "IntTermLists",
         1,
         "Hashtags",
         {"Tag", "Z", "LG", "TR", "DF", "Age"},
         {"-00.00", "00.00", "00.00", "000", "000"}},
        {"IntLinks", "IntTermLists", 2, "Links", {"Link", "DF", "Age"}, {"000", "000"}},
        {"IntMentions", "IntTermLists", 3, "Mentions", {"Mention", "DF", "Age"}, {"000", "000"}},
        {"IntUsers", "IntTermLists", 4, "Users", {"User", "DF", "Age"}, {"000", "000"}},
    };
    for (const ListRow &r : rows) {
        SCOPED_TRACE(r.list);
        auto *list = Find<QTreeWidget>(r.list);
        auto *strip = Find<QTabWidget>(r.strip);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->count(), 5);
        EXPECT_EQ(strip->tabText(r.tab).toStdString(), r.tabCaption);
        EXPECT_TRUE(strip->widget(r.tab)->isAncestorOf(list));
        // Both size checks must come before the loop: it reads headers[i] for each column and
        // widest[i - 1] from column 1 on, and a row of the wrong length would read outside the
        // list.
        ASSERT_EQ(list->columnCount(), r.headers.size());
        ASSERT_EQ(r.widest.size() + 1, r.headers.size());
        for (int i = 0; i < r.headers.size(); ++i) {
            EXPECT_EQ(list->headerItem()->text(i), r.headers[i]) << i;
            // A lower bound only, so a column may be wider than its header needs.
            EXPECT_GE(list->columnWidth(i), list->header()->sectionSizeHint(i)) << i;
            // Column 0 is skipped because its terms have no fixed pattern. In IntWords, column 1
            // is checked with widest[0], "-000.00".
            if (i > 0) EXPECT_GE(list->columnWidth(i), cellNeed(list, r.widest[i - 1])) << i;
            // textAlignment may carry vertical flags as well; the mask leaves just the left or
            // right part to compare.
            EXPECT_EQ(Qt::Alignment(list->headerItem()->textAlignment(i)) & Qt::AlignHorizontal_Mask,
                      i == 0 ? Qt::AlignLeft : Qt::AlignRight)
                << i;
        }
        EXPECT_TRUE(list->isSortingEnabled());
        // Section 1 is the first statistic column: DF in most of these lists, Z in IntWords and
        // IntTags.
        EXPECT_EQ(list->header()->sortIndicatorSection(), 1);
        EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    }
}

// The rows go in unordered and no sort is called for, so the order read back comes from the list's
// own sorting, descending on column 1 as TermListColumns expects it.
TEST_F(ControlsTest, TermListsKeepThemselvesSortedAsText) {
    auto *list = Find<QTreeWidget>("AllTags");
    // Zero-padded numbers sort as numbers; unpadded ones sort as text ("9" after "10").
    for (const char *df : {"00009", "00010", "00002", "9", "10"}) {
        auto *item = new QTreeWidgetItem(QStringList{QStringLiteral("#tag"), QLatin1String(df)});
        list->addTopLevelItem(item);
    }
    QStringList order;
    for (int i = 0; i < list->topLevelItemCount(); ++i) order << list->topLevelItem(i)->text(1);
    // Traced from the first character down: "9" is above "1", which is above "0", so "9" and "10"
    // lead. Among the padded texts, "00010" wins at its fourth character, and "00009" beats
    // "00002" at the last.
    EXPECT_EQ(order, (QStringList{"9", "10", "00010", "00009", "00002"}));
}

// Exposes the style options the list's cells are drawn with.
struct AlignmentProbe : HeaderAlignedDelegate {
    using HeaderAlignedDelegate::HeaderAlignedDelegate;
    using HeaderAlignedDelegate::initStyleOption;
};

TEST_F(ControlsTest, TermListCellsAlignAsTheirHeaders) {
    auto *list = Find<QTreeWidget>("IntLinks");
    // The loop below asks a delegate made by the test, which by itself says nothing about the
    // list. This check ties the two together by showing that the list draws with the same class.
    EXPECT_NE(dynamic_cast<HeaderAlignedDelegate *>(list->itemDelegate()), nullptr);
    // Without a row, index(0, column) would be invalid and there would be no cell to ask about.
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{"http://a.example", "00003", "00001"}));
    AlignmentProbe probe(list);
    for (int column = 0; column < 3; ++column) {
        // A new option for each column, so an alignment set for one column cannot carry over and
        // hide that the next one was left unset.
        QStyleOptionViewItem option;
        probe.initStyleOption(&option, list->model()->index(0, column));
        EXPECT_EQ(option.displayAlignment & Qt::AlignHorizontal_Mask, column == 0 ? Qt::AlignLeft : Qt::AlignRight)
            << column;
    }
}

// Checks the menus first, then the items in them. Menus outside the bar are found by name as well,
// since they belong to the window's object tree.
TEST_F(ControlsTest, Menus) {
    struct MenuRow {
        const char *name;
        const char *caption;
        bool inBar; // shown in the menu bar
    };
    const MenuRow menus[] = {
        {"mTV", "Main Time Line", true},   {"mSelSentiAvg", "Sentiment Average", false},
        {"mTIView", "Term Time Line", true}, {"mTIVCellStyle", "Cell Style", false},
        {"mBurst", "Burst Terms", false},  {"mEv", "Event", true},
        {"mUsers", "Users", false},        {"mTweet", "Tweet", false},
    };
    for (const MenuRow &m : menus) {
        SCOPED_TRACE(m.name);
        auto *menu = Find<QMenu>(m.name);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title().toStdString(), m.caption);
        // Both halves are needed: an action can be in the bar but hidden, or visible but not in
        // the bar. A menu expected outside the bar passes in either case.
        EXPECT_EQ(menu->menuAction()->isVisible() && window_->menuBar()->actions().contains(menu->menuAction()),
                  m.inBar);
    }
    // The table above tests menus one at a time. Collecting the visible captions also fixes their
    // order from left to right and catches a menu that the table does not list.
    QStringList bar;
    for (QAction *a : window_->menuBar()->actions())
        if (a->isVisible()) bar << a->text();
    EXPECT_EQ(bar, (QStringList{"Main Time Line", "Term Time Line", "Event"}));

    struct ItemRow {
        const char *menu;
        const char *name;
        const char *caption;
        // NoTick is checked here: the item must then not be checkable.
        Tick tick;
    };
    const ItemRow items[] = {
        {"mSelSentiAvg", "mSentiAvg(0)", "Mean", NoTick},
        {"mSelSentiAvg", "mSentiAvg(1)", "Mode", NoTick},
        {"mSelSentiAvg", "mSentiAvg(2)", "Median", NoTick},
        {"mTV", "mTVRedraw", "Redraw", NoTick},
        {"mTIView", "mFilterRows", "Show Selected Terms Only", Unticked},
        {"mTIVCellStyle", "mTIVCell(0)", "Text", NoTick},
        {"mTIVCellStyle", "mTIVCell(1)", "Tile", NoTick},
        {"mTIVCellStyle", "mTIVCell(2)", "Line", NoTick},
        {"mTIVCellStyle", "mTIVCell(3)", "Horizontal Bar", NoTick},
        {"mTIVCellStyle", "mTIVCell(4)", "Vertical Bar", NoTick},
        {"mBurst", "mRatioBurst", "Use Local-Global Ratio ", Ticked},
        {"mBurst", "mTemporalBurst", "Use Current-Recent (Temporal) Ratio", Unticked},
        {"mBurst", "mTIZBurst", "Use Term-Interval Z-score", Unticked},
        {"mEv", "mEvAdd", "Add", NoTick},
        {"mUsers", "mCopySelectedUsers", "Copy Selected Users", NoTick},
        {"mTweet", "mFollURL", "Follow URL", NoTick},
    };
    for (const ItemRow &i : items) {
        SCOPED_TRACE(i.name);
        const auto found = window_->findChildren<QAction *>(QString::fromLatin1(i.name));
        ASSERT_EQ(found.size(), 1);
        QAction *a = found.front();
        EXPECT_EQ(a->text().toStdString(), i.caption);
        // actions() lists a menu's direct entries only, so an item that has moved into a submenu
        // fails here even though the search by name still finds it.
        EXPECT_TRUE(Find<QMenu>(i.menu)->actions().contains(a));
        EXPECT_EQ(a->isCheckable(), i.tick != NoTick);
        // For NoTick the right side is false, which fits because an action that is not checkable
        // reports unchecked. Among the three burst items only mRatioBurst starts ticked.
        EXPECT_EQ(a->isChecked(), i.tick == Ticked);
        EXPECT_TRUE(a->isEnabled());
    }
    // The items in design order within their menus.
    QStringList cellStyles;
    // The contains check above accepts any order and extra entries. Comparing the full list of
    // captions settles both for this menu, and a separator would show up as an additional entry.
    for (QAction *a : Find<QMenu>("mTIVCellStyle")->actions()) cellStyles << a->text();
    EXPECT_EQ(cellStyles, (QStringList{"Text", "Tile", "Line", "Horizontal Bar", "Vertical Bar"}));
}

} // namespace
} // namespace quillmap::testing
