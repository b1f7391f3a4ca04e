// The main window's start-up, its paths file, "Show Advanced Options" and the shutdown.
#include "app/MainWindow.h"
#include "views/TableLens.h"
#include "app/PathsFile.h"
#include "platform/DesktopPaths.h"
#include "platform/UiHost.h"
#include "engine/MiscFunctions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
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
// model build) and the three maps, which stay disabled until first built.
void MainWindow::CreateViews() {
    TIFMView = std::make_unique<TableLens>(prompter_);
    CreateMaps();
}

// Term column first (left-aligned), then the statistics (right-aligned, 400 twips). Every
// list keeps itself sorted on the texts of its second column, descending.
void MainWindow::SetUpTermListColumns() {
    struct Columns {
        QTreeWidget *list;
        const char *term;
        int termWidth; // twips
        std::initializer_list<const char *> statistics;
    };
    const Columns table[] = {
        {AllWords, "Word", 768, {"DF", "GI", "FI", "LI", "Dur"}},
        {AllLinks, "Link", 2000, {"DF", "FI", "LI", "Dur"}},
        {AllTags, "Tag", 1024, {"DF", "FI", "LI", "Dur"}},
        {AllMentions, "Mention", 1024, {"DF", "FI", "LI", "Dur"}},
        {AllUsers, "User", 1024, {"DF", "FI", "LI", "Dur"}},
        {IntWords, "Word", 1024, {"Z", "LG", "TR", "DF", "Age", "+Sent", "-Sent"}},
        {IntLinks, "Link", 2000, {"DF", "Age"}},
        {IntTags, "Tag", 1024, {"Z", "LG", "TR", "DF", "Age"}},
        {IntMentions, "Mention", 1024, {"DF", "Age"}},
        {IntUsers, "User", 1024, {"DF", "Age"}},
    };
    for (const Columns &c : table) {
        QStringList headers{QString::fromLatin1(c.term)};
        for (const char *s : c.statistics) headers << QString::fromLatin1(s);
        c.list->setColumnCount(static_cast<int>(headers.size()));
        c.list->setHeaderLabels(headers);
        c.list->header()->setStretchLastSection(false);
        c.list->headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
        c.list->setColumnWidth(0, TwipsToPixels(c.termWidth));
        for (int i = 1; i < headers.size(); ++i) {
            c.list->headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
            c.list->setColumnWidth(i, TwipsToPixels(400));
        }
        c.list->setSortingEnabled(true);
        c.list->sortByColumn(1, Qt::DescendingOrder);
        // Header clicks re-sort only through the lists' own column handlers; no sort arrow
        // takes room from the narrow statistics columns.
        c.list->header()->setSectionsClickable(false);
        c.list->header()->setSortIndicatorShown(false);
    }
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
