// The main window's start-up, its paths file, "Show Advanced Options" and the shutdown.
#include "app/MainWindow.h"
#include "views/TableLens.h"
#include "app/ListColumns.h"
#include "app/PathsFile.h"
#include "app/RedrawOnResize.h"
#include "platform/DesktopPaths.h"
#include "platform/PictureBox.h"
#include "views/PointMap2D.h"
#include "platform/UiHost.h"
#include "engine/MiscFunctions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTreeWidget>

namespace quillmap {

namespace {

// The Graphviz layout program whose folder the Graphviz path names.
const QString layoutProgram = QStringLiteral("sfdp");

} // namespace

// Every step runs whether or not the ones before it succeeded.
void MainWindow::Form_Load() {
    show();
    MainTabs->setCurrentIndex(0);
    BaseCaption = QStringLiteral("Quillmap v%1.%2.%3")
                      .arg(QUILLMAP_VERSION_MAJOR)
                      .arg(QUILLMAP_VERSION_MINOR)
                      .arg(QUILLMAP_VERSION_PATCH);
    setWindowTitle(BaseCaption);
    LoadPaths();
    WarnAboutPaths();
    CreateViews();
    SetUpTermListColumns();
    FillIntervalUnits();
    StartDirectory = QDir::currentPath();
    Req.InitDir = StartDirectory;
    LoadCommandLineFile();
}

// The saved paths from the user's configuration folder, else from an old "paths" file in
// the program folder, else the defaults: the shipped stop list, and the first folder on
// PATH that holds sfdp or else "bin" beside the program.
void MainWindow::LoadPaths() {
    const QString userFile = UserPathsFile();
    const QString programFile = QDir(programFolder_).filePath(QStringLiteral("paths"));
    const QString file = IsExistingFile(userFile) ? userFile : IsExistingFile(programFile) ? programFile : QString();
    if (!file.isEmpty()) {
        PathsFileLines lines;
        ReadPathsFile(file, lines); // an unreadable file leaves both boxes empty
        SetPathBox(StopPath, lines.StopPath);
        SetPathBox(GraphVisPath, lines.GraphVisPath);
        return;
    }
    StopPath->setText(QDir(programFolder_).filePath(QStringLiteral("common_words.txt")));
    QString graphViz = FolderOnPathHolding(layoutProgram);
    if (graphViz.isEmpty()) graphViz = QDir(programFolder_).filePath(QStringLiteral("bin"));
    GraphVisPath->setText(graphViz);
}

// The paths as the boxes' bytes, so a saved name that is not UTF-8 is tested as it is.
void MainWindow::WarnAboutPaths() {
    const std::string graphViz = PathBoxBytes(GraphVisPath);
    if (graphViz.empty() || !MiscFunctions::FileExists(graphViz + "/" + Bytes(layoutProgram)))
        prompter_.Message(BoxStyle::Ok, AppTitle(),
                          QStringLiteral("File path to Graphviz bin folder may be wrong. Please check that Graphviz "
                                         "is installed and set the correct path before continuing"));
    const std::string stopList = PathBoxBytes(StopPath);
    if (stopList.empty() || !MiscFunctions::FileExists(stopList))
        prompter_.Message(BoxStyle::Ok, AppTitle(),
                          QStringLiteral("File path to common_words.txt is wrong. Please correct it before continuing"));
}

// The views that live for the whole run: the interval table lens (set up and bound by every
// model build) and the three maps, which stay disabled until first built. Each picture is
// drawn again whenever its box changes size (a map, the word-index lens; the interval lens
// and the time line together, since the chart takes its scale from the lens), once no long
// operation runs.
void MainWindow::CreateViews() {
    TIFMView = std::make_unique<TableLens>(prompter_);
    CreateMaps();
    auto *redraw = new RedrawOnResize(this, [this] { return OperationRunning(); });
    redraw->Watch({TIFMViewContainer, Chart}, [this] {
        TIFMView->Refresh();
        DrawTimeLine();
    });
    redraw->Watch({TDMViewContainer}, [this] {
        if (TDMView) TDMView->Refresh();
    });
    for (PointMap2D *map : {ISVis.get(), TweetSimVis.get(), TermSimVis.get()})
        redraw->Watch({map->PM2DCtlObject()}, [map] {
            if (map->IsSet()) map->RenderView(true, false);
        });
}

// Term column first (left-aligned), then the statistics (right-aligned). Every list keeps
// itself sorted on the texts of its second column, descending.
//
// Widths follow the texts, not fixed sizes: each statistic column is as wide as its header
// and the widest text its number pattern writes (more after a fill that holds wider values);
// the term column takes the rest of the list, widened for long terms up to a cap, a cut term
// shown whole in a tool tip. The term-list frames (and the configuration frame above them) are as wide as
// the widest list needs with a term column of kTermColumn and as the tab captions need
// with five-digit counts, so that every tab shows whole.
void MainWindow::SetUpTermListColumns() {
    struct Columns {
        QTreeWidget *list;
        const char *term;
        int termCap; // twips
        std::initializer_list<std::pair<const char *, const char *>> statistics; // header, widest pattern text
    };
    constexpr int kTermCap = 2400, kLinkCap = 4800;
    const Columns table[] = {
        {AllWords, "Word", kTermCap, {{"DF", "00000"}, {"GI", "00000"}, {"FI", "000"}, {"LI", "000"}, {"Dur", "000"}}},
        {AllLinks, "Link", kLinkCap, {{"DF", "00000"}, {"FI", "000"}, {"LI", "000"}, {"Dur", "000"}}},
        {AllTags, "Tag", kTermCap, {{"DF", "00000"}, {"FI", "000"}, {"LI", "000"}, {"Dur", "000"}}},
        {AllMentions, "Mention", kTermCap, {{"DF", "00000"}, {"FI", "000"}, {"LI", "000"}, {"Dur", "000"}}},
        {AllUsers, "User", kTermCap, {{"DF", "00000"}, {"FI", "000"}, {"LI", "000"}, {"Dur", "000"}}},
        {IntWords,
         "Word",
         kTermCap,
         {{"Z", "-000.00"},
          {"LG", "000.00"},
          {"TR", "000.00"},
          {"DF", "000"},
          {"Age", "000"},
          {"+Sent", "0.00"},
          {"-Sent", "-0.00"}}},
        {IntLinks, "Link", kLinkCap, {{"DF", "000"}, {"Age", "000"}}},
        {IntTags, "Tag", kTermCap, {{"Z", "-00.00"}, {"LG", "00.00"}, {"TR", "00.00"}, {"DF", "000"}, {"Age", "000"}}},
        {IntMentions, "Mention", kTermCap, {{"DF", "000"}, {"Age", "000"}}},
        {IntUsers, "User", kTermCap, {{"DF", "000"}, {"Age", "000"}}},
    };
    constexpr int kTermColumn = 1800; // twips: about eighteen characters
    int listWidth = 0;
    for (const Columns &c : table) {
        QStringList headers{QString::fromLatin1(c.term)};
        std::vector<ListColumns::Column> widths{{QString(), TwipsToPixels(c.termCap)}};
        for (const auto &[header, widest] : c.statistics) {
            headers << QString::fromLatin1(header);
            widths.push_back({QString::fromLatin1(widest), 0});
        }
        c.list->setColumnCount(static_cast<int>(headers.size()));
        c.list->setHeaderLabels(headers);
        c.list->header()->setStretchLastSection(false);
        c.list->headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
        for (int i = 1; i < headers.size(); ++i)
            c.list->headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
        c.list->setSortingEnabled(true);
        c.list->sortByColumn(1, Qt::DescendingOrder);
        // Header clicks re-sort only through the lists' own column handlers; no sort arrow
        // takes room from the statistics columns.
        c.list->header()->setSectionsClickable(false);
        c.list->header()->setSortIndicatorShown(false);
        const ListColumns *fitter = ListColumns::Attach(c.list, std::move(widths), 0);
        const int chrome = 2 * c.list->frameWidth() +
                           c.list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, c.list->verticalScrollBar());
        listWidth = std::max(listWidth, fitter->NeededWidth(TwipsToPixels(kTermColumn)) + chrome);
    }

    // Every tab whole with a five-digit count in its caption (an index keeps at most 27,000
    // terms); the strips never hide a tab behind scroll arrows.
    int stripWidth = 0;
    for (QTabWidget *strip : {TermLists, IntTermLists}) {
        strip->setUsesScrollButtons(false);
        strip->setElideMode(Qt::ElideRight);
        QStringList captions;
        for (int i = 0; i < strip->count(); ++i) captions << strip->tabText(i);
        const char *samples[] = {"Words (00000)", "Tags (00000)", "Links (00000)", "Mentions (00000)", "Users (00000)"};
        for (int i = 0; i < strip->count() && i < 5; ++i) strip->setTabText(i, QString::fromLatin1(samples[i]));
        stripWidth = std::max(stripWidth, strip->sizeHint().width());
        for (int i = 0; i < strip->count(); ++i) strip->setTabText(i, captions[i]);
    }
    // The lists' least width, taken in by the layouts up to the frames (the hidden pages
    // pass no change up by themselves).
    for (QTreeWidget *list :
         {AllWords, AllTags, AllLinks, AllMentions, AllUsers, IntWords, IntTags, IntLinks, IntMentions, IntUsers}) {
        list->setMinimumWidth(listWidth);
        for (QWidget *w = list; w && w != this; w = w->parentWidget()) {
            w->updateGeometry();
            if (w->layout()) w->layout()->invalidate();
        }
    }
    int width = TwipsToPixels(6000);
    for (QGroupBox *frame : {AllTerms_Frame, IntervalTerms_Frame}) {
        const QTabWidget *strip = frame == AllTerms_Frame ? TermLists : IntTermLists;
        const int margins = frame->minimumSizeHint().width() - strip->minimumSizeHint().width();
        width = std::max({width, frame->minimumSizeHint().width(), stripWidth + margins});
    }
    for (QGroupBox *frame : {AllTerms_Frame, IntervalTerms_Frame, ConfigFrame}) frame->setFixedWidth(width);
}

void MainWindow::FillIntervalUnits() {
    ETI_Combo->clear();
    ETI_Combo->addItems({QStringLiteral("Seconds"), QStringLiteral("Minutes"), QStringLiteral("Hours"),
                         QStringLiteral("Days"), QStringLiteral("Weeks")});
    ETI_Combo->setCurrentIndex(2);
    IntervalUnit = std::string("h");
}

// The whole command line is the path; anything but an existing file is ignored quietly.
void MainWindow::LoadCommandLineFile() {
    const QString path = commandLine_;
    if (!IsExistingFile(path)) return;
    CorpusFilePath->setText(path);
    Req.FileName = path;
    if (LoadCorpus_Click())
        prompter_.Message(BoxStyle::OkInfo, AppTitle(),
                          QStringLiteral("'") + path +
                              QStringLiteral("' was successfully loaded. Click 'Create Tweet Indexes' to proceed"));
}

void MainWindow::SavePaths_Click() {
    const QString file = UserPathsFile();
    const QString failure = WritePathsFile(file, {PathBoxBytes(StopPath), PathBoxBytes(GraphVisPath)});
    if (!failure.isEmpty())
        prompter_.Message(BoxStyle::OkCritical, AppTitle(),
                          QStringLiteral("The paths could not be saved to '") + file + QStringLiteral("': ") + failure);
}

// One-way: the panel stays for the rest of the run.
void MainWindow::ShowExpPan_Click() {
    ExpertPanel->show();
    ShowExpPan->setEnabled(false);
}

void MainWindow::closeEvent(QCloseEvent *event) {
    if (OperationRunning()) {
        closePending_ = true; // closed when the operation ends
        event->ignore();
        return;
    }
    event->accept();
    Form_Unload();
}

// Ends the program: every other window closes and the message loop stops; nothing is
// saved or asked.
void MainWindow::Form_Unload() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible()) w->close();
    // Only a running loop is stopped: exit() without one would end the next loop at once.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

} // namespace quillmap
