// The main window: owns the corpus, the indexes, the interval models and the views.
#pragma once

#include "platform/Prompter.h"

#include <QMainWindow>

namespace quillmap {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Prompter &prompter, QString commandLine, QWidget *parent = nullptr);
    // Shows the window and runs the start-up.
    void Start();

private:
    Prompter &prompter_;
    QString commandLine_;
};

} // namespace quillmap
