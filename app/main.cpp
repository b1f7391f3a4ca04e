// Quillmap: explore a collection of short messages.
#include "app/MainWindow.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    quillmap::WidgetPrompter prompter;
    // The whole command line after the program name is the corpus path.
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    quillmap::MainWindow window(prompter, args.join(' '));
    window.Start();
    return app.exec();
}
