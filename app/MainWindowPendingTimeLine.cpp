// The time line chart is not built yet: it draws nothing and ignores the pointer.
#include "app/MainWindow.h"

namespace quillmap {

void MainWindow::DrawTimeLine() {}
void MainWindow::Chart_MouseMove(int16_t, int16_t, float, float) {}
void MainWindow::Chart_Click() {}
void MainWindow::Chart_DblClick() {}

} // namespace quillmap
