#include "app/MainWindow.h"

namespace quillmap {

MainWindow::MainWindow(Prompter &prompter, QString commandLine, QWidget *parent)
    : QMainWindow(parent), prompter_(prompter), commandLine_(std::move(commandLine)) {}

void MainWindow::Start() { show(); }

} // namespace quillmap
