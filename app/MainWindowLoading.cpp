// The main window's corpus loading: the load command and the interval-unit choice.
#include "app/MainWindow.h"

#include <QComboBox>

namespace quillmap {

// The load itself comes with the corpus store; until it is wired in, nothing is loaded
// and the load reports that it did not complete.
bool MainWindow::LoadCorpus_Click() { return false; }

// The unit code of the chosen entry, by exact text; any other text keeps the unit.
void MainWindow::ETI_Combo_Click(int /*index*/) {
    static const struct {
        const char *entry;
        const char *code;
    } units[] = {{"Seconds", "s"}, {"Minutes", "n"}, {"Hours", "h"}, {"Days", "d"}, {"Weeks", "ww"}};
    const QString text = ETI_Combo->currentText();
    for (const auto &u : units)
        if (text == QLatin1String(u.entry)) IntervalUnit = u.code;
}

} // namespace quillmap
