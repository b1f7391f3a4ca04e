// The main window's menu commands and its two sliders: the time line's sentiment average
// and redraw, the interval table lens's filter and cell style, the burst measure, the
// word-index columns and the word map's label threshold. "Copy Selected Users" belongs to
// the term lists (MainWindowTermListEvents.cpp), "Follow URL" to the tweet list
// (MainWindowTweetList.cpp).
#include "app/MainWindow.h"
#include "engine/Numbers.h"
#include "views/PointMap2D.h"
#include "views/TableLens.h"

#include <QAction>
#include <QCoreApplication>
#include <QLocale>
#include <QSlider>

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace quillmap {

namespace {

// The chosen item gets the check mark, every other item loses it.
void checkOnly(QAction *chosen, std::initializer_list<QAction *> items) {
    for (QAction *item : items) item->setChecked(item == chosen);
}

// A threshold in per mille of the tweets as a percentage: the single-precision value / 10 in
// its shortest plain form, with the decimal mark of the user's regional settings.
QString percentOfTweets(int perMille) {
    const std::string digits = FormatGeneral(static_cast<float>(perMille) / 10.0f);
    QString text = QString::fromStdString(digits);
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text;
}

} // namespace

// The time line draws the chosen average; the items carry no check mark. Before the first
// build there is no model and the time line draws nothing: the choice is kept for later.
void MainWindow::mSentiAvg_Click(int16_t Index) {
    SentimentAverage = Index;
    DrawTimeLine();
    QCoreApplication::processEvents();
    DrawTimeLine();
}

void MainWindow::mTVRedraw_Click() { DrawTimeLine(); }

// The check mark alone says whether the filter is on: a word click may have switched the
// filter on without it, and this command then switches it on again and sets the mark.
void MainWindow::mFilterRows_Click() {
    const bool on = !mFilterRows->isChecked();
    if (TIFMView) TIFMView->SetFilterRows(on);
    mFilterRows->setChecked(on);
}

// 0 text, 1 tile, 2 line, 3 horizontal bar, 4 vertical bar; the table lens may change the
// style again when its cells are too small or too large for it.
void MainWindow::mTIVCell_Click(int16_t Index) {
    if (TIFMView) TIFMView->SetCellStyle(static_cast<uint8_t>(Index));
}

void MainWindow::mRatioBurst_Click() {
    checkOnly(mRatioBurst, {mRatioBurst, mTemporalBurst, mTIZBurst});
    BurstMeasure = 0;
}

void MainWindow::mTemporalBurst_Click() {
    checkOnly(mTemporalBurst, {mRatioBurst, mTemporalBurst, mTIZBurst});
    BurstMeasure = 1;
}

void MainWindow::mTIZBurst_Click() {
    checkOnly(mTIZBurst, {mRatioBurst, mTemporalBurst, mTIZBurst});
    BurstMeasure = 2;
}

// Before the first indexing there is no word-index table lens: only the tool tip changes.
void MainWindow::TDMViewCols_Change() {
    const int value = TDMViewCols->value();
    TDMViewCols->setToolTip(QString::number(value));
    if (TDMView) TDMView->SetVisibleColumns(value);
}

// The word map's weights are document shares in per mille; the tool tip gives the threshold
// as a percentage of the tweets.
void MainWindow::TermLabelThresh_Scroll() {
    const int value = TermLabelThresh->sliderPosition();
    TermLabelThresh->setToolTip(QStringLiteral("Doc Freq >= ") + percentOfTweets(value) + QStringLiteral("%"));
    if (!TermSimVis || OperationRunning()) return; // the word map may be under construction
    TermSimVis->NodeLabelThreshold(static_cast<int16_t>(
        std::clamp<int>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max())));
    TermSimVis->RenderView(true, false);
}

} // namespace quillmap
