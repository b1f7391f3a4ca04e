#include "app/MainWindow.h"

#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"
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

MainWindow::~MainWindow() = default;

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
