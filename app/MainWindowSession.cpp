// The main window's corpus sessions: a new load replaces the session of the corpus before it
// as a whole, and every view that showed the old session is cleared at that moment.
#include "app/MainWindow.h"
#include "app/RelatedTerms.h"
#include "app/SortedTreeList.h"
#include "engine/Numbers.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"
#include "platform/PictureBox.h"
#include "views/PointMap2D.h"
#include "views/Spatial.h"
#include "views/TableLens.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>

namespace quillmap {

std::shared_ptr<CorpusSession> MainWindow::NewSession() {
    auto session = std::make_shared<CorpusSession>();
    session->Corpus->SetHost(&corpusHost_);
    return session;
}

void MainWindow::KeepDesignerTexts() {
    for (int i = 0; i < TermLists->count(); ++i) designerTexts_.termTabs << TermLists->tabText(i);
    for (int i = 0; i < IntTermLists->count(); ++i) designerTexts_.intervalTabs << IntTermLists->tabText(i);
    designerTexts_.intervalFrame = IntervalTerms_Frame->title();
    designerTexts_.indexingStatus = IndexingStatus->text();
}

namespace {

// A map without nodes, nothing selected or hovered, disabled as before its first build.
void clearMap(PointMap2D &map) {
    map.SetCoordinates(Spatial());
    map.SelectedNode(-1);
    map.HoverNode(-1);
    map.ShowNodeLabels(false);
    if (PictureBox *surface = map.PM2DCtlObject()) {
        surface->SetToolTipText(QString());
        surface->setEnabled(false);
    }
}

void clearPicture(PictureBox *box) {
    if (!box) return;
    const bool persistent = box->Persistent();
    box->SetPersistent(true); // the drawn picture, and with it the overlay
    box->Clear();
    box->SetPersistent(persistent);
    box->ClearOverlay();
    box->SetToolTipText(QString());
}

} // namespace

std::shared_ptr<CorpusSession> MainWindow::ReplaceSession(std::shared_ptr<CorpusSession> next) {
    std::shared_ptr<CorpusSession> old = std::exchange(session_, std::move(next));

    // The views that hold parts of the old session let go of them first.
    if (relatedTerms_) {
        relatedTerms_->close();
        relatedTerms_->deleteLater();
        relatedTerms_ = nullptr;
    }
    TDMView.reset();
    clearPicture(TDMViewContainer);
    for (QScrollBar *bar : {TDMViewHScroller, TDMViewVScroller, TIFMViewHScroller, TIFMViewVScroller}) {
        const QSignalBlocker quiet(bar);
        bar->setRange(0, 0);
    }
    if (TIFMView) {
        // A new lens, neither set up nor bound, as at start-up.
        TIFMView = std::make_unique<TableLens>(prompter_);
        ConnectIntervalLens();
        clearPicture(TIFMViewContainer);
        mFilterRows->setChecked(false);
    }
    for (PointMap2D *map : {ISVis.get(), TweetSimVis.get(), TermSimVis.get()})
        if (map) clearMap(*map);
    wordMapIndex_.reset();
    tweetMapFirstRow_ = 0;

    // Lists, captions and labels.
    for (QTreeWidget *list :
         {AllWords, AllTags, AllLinks, AllMentions, AllUsers, IntWords, IntTags, IntLinks, IntMentions, IntUsers})
        SortedTreeList::Of(list)->Refill({});
    for (int i = 0; i < designerTexts_.termTabs.size() && i < TermLists->count(); ++i)
        TermLists->setTabText(i, designerTexts_.termTabs[i]);
    for (int i = 0; i < designerTexts_.intervalTabs.size() && i < IntTermLists->count(); ++i)
        IntTermLists->setTabText(i, designerTexts_.intervalTabs[i]);
    IntervalTerms_Frame->setTitle(designerTexts_.intervalFrame);
    IndexingStatus->setText(designerTexts_.indexingStatus);
    TDMLog->clear();
    TweetView->clear();
    TweetViewSummary->clear();
    clearPicture(Chart);
    ChartDetails->clear();

    // The document viewer and the field list show no corpus.
    {
        const QSignalBlocker quietList(FieldList);
        FieldList->clear();
        const QSignalBlocker quietScroll(DocViewScroll);
        DocViewScroll->setRange(0, 0);
    }
    DocView->clear();
    DocCountLbl->setText(QStringLiteral("/0"));
    EventList->clear();
    workflowCommands_.SetEnabled(DoIndex, false);
    workflowCommands_.SetEnabled(GetTL, false);
    workflowCommands_.SetEnabled(EventList, false);
    setWindowTitle(LoadedCaption());
    return old;
}

QString MainWindow::LoadedCaption() const {
    const CorpusSession &s = *session_;
    if (!s.Complete) return BaseCaption;
    return BaseCaption + QStringLiteral(" [") + s.FileTitle + QStringLiteral(", ") +
           QString::fromStdString(FormatInt(s.Corpus->DocumentCount())) + QStringLiteral(" tweets loaded]");
}

} // namespace quillmap
