// The main window's term-list events: header clicks sort a list; a row click lists the
// term's tweets (over all intervals from a corpus list, in the selected interval from an
// interval list) and, for words, marks the word in the interval table lens and moves the word
// map to it; double-clicks open a link or the Related Words window; the right button on the
// user list offers to copy the selected names. While a long operation runs (a load, an
// indexing, a build, a map) their connections let none of these events through: the lists
// may stand outside the frame the operation disables, and their models and indexes may be
// under construction.
#include "app/MainWindow.h"
#include "platform/WebLink.h"
#include "app/RelatedTerms.h"
#include "app/SortedTreeList.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"
#include "platform/UiHost.h"
#include "views/PointMap2D.h"
#include "views/TableLens.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

#include <optional>

namespace quillmap {

namespace {

// The term of the list's selected row; empty when no row is selected.
std::optional<std::string> selectedTerm(QTreeWidget *list) {
    if (QTreeWidgetItem *row = SortedTreeList::Of(list)->SelectedRow()) return SortedTreeList::RowTerm(row);
    return std::nullopt;
}

// The term's number in the model's own index: -1 when the index does not hold it or there
// is no model yet.
int32_t termIndex(const std::shared_ptr<TextStream> &model, const std::string &term) {
    return model && model->TDM ? model->TDM->TermIndex(term) : -1;
}

constexpr float kWordZoomPercent = 400.0f;

} // namespace

void MainWindow::TermList_ColumnClick(QTreeWidget *list, int ColumnHeader) {
    SortedTreeList::Of(list)->SortByHeader(ColumnHeader);
}

// Marks accumulate: each word clicked joins the words already marked. The table lens then
// shows only its marked rows; the "Show Selected Terms Only" check mark stays as it was.
void MainWindow::AllWords_Click() {
    const CorpusSession &s = *session_;
    const std::optional<std::string> term = selectedTerm(AllWords);
    if (!term || !s.TS) return;
    const int32_t i = termIndex(s.TS, *term);
    TIFMView->SetRowMarked(i, true);
    TIFMView->SetFilterRows(true);
    ShowWordTweets(i, 1, s.TS->IntervalCount());
    // The word map numbers the terms of the index it was built from: it follows the list only
    // when that is the word model's index. The zoom reports no view change, so the other maps
    // are not recoloured.
    if (!s.WordMapPending && TermSimVis && wordMapIndex_.lock() == s.TS->TDM) {
        TermSimVis->ZoomTo(i - 1, kWordZoomPercent);
        TermSimVis->SelectedNode(i - 1);
    }
}

void MainWindow::AllTags_Click() {
    const CorpusSession &s = *session_;
    const std::optional<std::string> term = selectedTerm(AllTags);
    if (!term || !s.TAGTS) return;
    ShowTagTweets(termIndex(s.TAGTS, *term), 1, s.TAGTS->IntervalCount());
}

void MainWindow::AllLinks_Click() {
    const CorpusSession &s = *session_;
    const std::optional<std::string> term = selectedTerm(AllLinks);
    if (!term || !s.LINKTS) return;
    ShowLinkTweets(termIndex(s.LINKTS, *term), 1, s.LINKTS->IntervalCount());
    TweetView->sortByColumn(0, Qt::AscendingOrder);
}

void MainWindow::AllMentions_Click() {
    const CorpusSession &s = *session_;
    const std::optional<std::string> term = selectedTerm(AllMentions);
    if (!term || !s.MENTS) return;
    ShowMentionTweets(termIndex(s.MENTS, *term), 1, s.MENTS->IntervalCount());
}

void MainWindow::AllUsers_Click() {
    const CorpusSession &s = *session_;
    const std::optional<std::string> term = selectedTerm(AllUsers);
    if (!term || !s.USETS) return;
    ShowUserTweets(termIndex(s.USETS, *term), 1, s.USETS->IntervalCount());
}

// The selection raises no click in the corpus list.
void MainWindow::ShowInCorpusList(int tab, QTreeWidget *corpusList, const std::string &term) {
    TermLists->setCurrentIndex(tab);
    SortedTreeList *list = SortedTreeList::Of(corpusList);
    if (QTreeWidgetItem *row = list->FindRow(term)) list->SelectRow(row);
}

// A word the model's index does not hold (the list was filled from an earlier model) is
// refused with a message; every other step needs the word's number.
void MainWindow::IntWords_Click() {
    const CorpusSession &s = *session_;
    const std::optional<std::string> term = selectedTerm(IntWords);
    if (!term) return;
    const int32_t i = termIndex(s.TS, *term);
    if (i < 1) {
        prompter_.Message(BoxStyle::OkCritical, QStringLiteral("Error"),
                          QStringLiteral("Couldn't locate term in index"));
        return;
    }
    ShowWordTweets(i, s.SelectedInterval, s.SelectedInterval);
    ShowInCorpusList(0, AllWords, *term);
    TIFMView->SetRowMarked(i, true);
    TIFMView->SetFilterRows(true);
    mFilterRows->setChecked(true);
}

void MainWindow::IntTags_Click() {
    const CorpusSession &s = *session_;
    const std::optional<std::string> term = selectedTerm(IntTags);
    if (!term) return;
    ShowTagTweets(termIndex(s.TAGTS, *term), s.SelectedInterval, s.SelectedInterval);
    ShowInCorpusList(1, AllTags, *term);
}

void MainWindow::IntLinks_Click() {
    const CorpusSession &s = *session_;
    const std::optional<std::string> term = selectedTerm(IntLinks);
    if (!term) return;
    ShowLinkTweets(termIndex(s.LINKTS, *term), s.SelectedInterval, s.SelectedInterval);
    ShowInCorpusList(2, AllLinks, *term);
}

void MainWindow::IntMentions_Click() {
    const CorpusSession &s = *session_;
    const std::optional<std::string> term = selectedTerm(IntMentions);
    if (!term) return;
    ShowMentionTweets(termIndex(s.MENTS, *term), s.SelectedInterval, s.SelectedInterval);
    ShowInCorpusList(3, AllMentions, *term);
}

void MainWindow::IntUsers_Click() {
    const CorpusSession &s = *session_;
    const std::optional<std::string> term = selectedTerm(IntUsers);
    if (!term) return;
    ShowUserTweets(termIndex(s.USETS, *term), s.SelectedInterval, s.SelectedInterval);
    ShowInCorpusList(4, AllUsers, *term);
}

void MainWindow::AllLinks_DblClick() { OpenSelectedLink(AllLinks); }

void MainWindow::IntLinks_DblClick() { OpenSelectedLink(IntLinks); }

// Handed to the system's default handler as one argument, never through a shell, when it is
// a web link (a message says so when the system has no handler for it); the click that started the double-click has already listed its tweets.
void MainWindow::OpenSelectedLink(QTreeWidget *list) {
    const std::optional<std::string> term = selectedTerm(list);
    if (!term) return;
    const size_t blank = term->find(' ');
    const QString link = DisplayText(blank == std::string::npos ? *term : term->substr(blank + 1));
    OpenWebLink(prompter_, link, AppTitle());
}

// The Related Words window for the word, shown without blocking this window; it is made
// again after the user has closed it.
void MainWindow::AllWords_DblClick() {
    const std::optional<std::string> term = selectedTerm(AllWords);
    if (!term) return;
    if (!relatedTerms_)
        relatedTerms_ =
            new RelatedTerms(AllWords, [this] { return std::shared_ptr<const TextStream>(session_->TS); }, this);
    relatedTerms_->ShowRelatedTerms(session_->TS, *term);
    relatedTerms_->show();
    relatedTerms_->raise();
    relatedTerms_->activateWindow();
}

void MainWindow::AllUsers_MouseUp(int16_t Button, int16_t, float x, float y) {
    if (Button != 2) return;
    mUsers->popup(AllUsers->viewport()->mapToGlobal(QPointF(x, y).toPoint()));
}

// The names of the selected rows in list order, each followed by CR LF; with none selected
// the clipboard gets an empty text.
void MainWindow::mCopySelectedUsers_Click() {
    QString names;
    for (int r = 0, n = AllUsers->topLevelItemCount(); r < n; ++r) {
        const QTreeWidgetItem *row = AllUsers->topLevelItem(r);
        if (row->isSelected()) names += row->text(0) + QStringLiteral("\r\n");
    }
    prompter_.SetClipboardText(names);
}

} // namespace quillmap
