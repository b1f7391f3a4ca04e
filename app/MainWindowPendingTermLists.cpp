// The term statistics lists are not built yet: their fillers draw nothing.
#include "app/MainWindow.h"

namespace quillmap {

void MainWindow::FillCorpusTermLists() {}
void MainWindow::FillIntervalTermLists() {}

} // namespace quillmap
