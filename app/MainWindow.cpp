#include "app/MainWindow.h"

#include "app/RelatedTerms.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"
#include "platform/ReleaseInBackground.h"
#include "views/PointMap2D.h"
#include "views/TableLens.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace quillmap {

MainWindow::MainWindow(Prompter &prompter, QString commandLine, QWidget *parent)
    : QMainWindow(parent), prompter_(prompter), corpusHost_(&prompter), commandLine_(std::move(commandLine)),
      programFolder_(QCoreApplication::applicationDirPath()) {
    session_ = NewSession();
    BuildControls();
    KeepDesignerTexts();
}

// The views that hold parts of the session let go of them first; the session itself (the
// corpus, its indexes and models: gigabytes of small objects after a big session) is freed
// on a thread of its own, so that closing takes no longer than for an empty window.
MainWindow::~MainWindow() {
    if (relatedTerms_) delete relatedTerms_.data();
    TDMView.reset();
    TIFMView.reset();
    ReleaseInBackground(std::move(session_));
}

void MainWindow::Start() { Form_Load(); }

int MainWindow::TwipsToPixels(int twips) { return (twips + 7) / 15; } // 15 twips per pixel, nearest

MainWindow::Operation::Operation(MainWindow &window) : window_(window) { window_.workflowCommands_.Lock(); }

MainWindow::Operation::~Operation() {
    window_.workflowCommands_.Unlock();
    if (!window_.workflowCommands_.Locked()) window_.OperationEnded();
}

void MainWindow::OperationEnded() {
    // A close asked for during the operation happens now, once the handler has returned.
    if (closePending_) {
        closePending_ = false;
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
    }
}

} // namespace quillmap
