// The main window's document viewer: one document at a time, field by field, and the
// field list that decides which fields are shown and which feed the word index.
#include "app/MainWindow.h"
#include "engine/Numbers.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <optional>

namespace quillmap {

namespace {

// The viewer shows at most this many characters of a field (a broken export can hold tweets
// of megabytes, which would hold the window for seconds each time they are shown).
constexpr size_t kViewedCharacters = 100000;

// A cell as the viewer shows it: whole, or its first kViewedCharacters characters (UTF-8
// sequences when it is UTF-8 that far, bytes of Windows-1252 otherwise) and a note that the
// rest is cut.
QString viewed(const std::string &cell) {
    if (cell.size() <= kViewedCharacters) return DisplayText(cell);
    const std::optional<size_t> utf8 = Utf8PrefixBytes(cell, kViewedCharacters);
    const size_t cut = utf8 ? *utf8 : kViewedCharacters;
    if (cut >= cell.size()) return DisplayText(cell);
    return DisplayText(cell.substr(0, cut)) +
           QStringLiteral(" [... the rest of this field is cut: the viewer shows its first 100,000 characters]");
}

} // namespace

// Shows the document numbered (from 1) in DocViewIndex. A number outside the corpus is
// replaced by the scroll bar's position; a number beyond the scroll bar's end still shows
// its document while the scroll bar stays at its end.
void MainWindow::DocViewIndex_Change() {
    if (corpusInWork_) return; // the load shows its first document when it has read it
    const DocumentSet &Corpus = *session_->Corpus;
    const double v = Val(Bytes(DocViewIndex->text()));
    const int32_t n = Corpus.DocumentCount();
    if (!(v > 0) || v > n) {
        const QString position = QString::number(DocViewScroll->value());
        if (DocViewIndex->text() != position) DocViewIndex->setText(position); // shows that document
        return;
    }
    const int32_t row = RoundToInt32Clamped(v - 1);
    QString text;
    for (int f = 0; f < Corpus.FieldCount(); ++f) {
        const auto field = static_cast<uint8_t>(f);
        if (!Corpus.FieldExpressed(field)) continue;
        text += DisplayText(Corpus.FieldName(field)) + QStringLiteral(": ") + viewed(Corpus.Text(row, field)) +
                QStringLiteral("\r\n");
    }
    DocView->setPlainText(text);
    // Moved without its change handler, which would put the clamped position back into
    // DocViewIndex.
    const QSignalBlocker quiet(DocViewScroll);
    DocViewScroll->setValue(std::min(RoundToInt32Clamped(v), DocViewScroll->maximum()));
}

void MainWindow::DocViewScroll_Change() {
    const QString position = QString::number(DocViewScroll->value());
    if (DocViewIndex->text() != position) DocViewIndex->setText(position);
}

QListWidgetItem *MainWindow::FieldListEntry(int field) const {
    for (int i = 0; i < FieldList->count(); ++i) {
        QListWidgetItem *entry = FieldList->item(i);
        if (entry->data(Qt::UserRole).toInt() == field) return entry;
    }
    return nullptr;
}

// The word index viewer is shown while at least one field is ticked.
void MainWindow::FieldList_ItemCheck(int16_t Item) {
    if (corpusInWork_) return;
    QListWidgetItem *entry = FieldListEntry(Item);
    if (!entry) return;
    session_->Corpus->FieldExpressed(static_cast<uint8_t>(Item), entry->checkState() == Qt::Checked);
    bool anyTicked = false;
    for (int i = 0; i < FieldList->count() && !anyTicked; ++i)
        anyTicked = FieldList->item(i)->checkState() == Qt::Checked;
    TDM_Frame->setVisible(anyTicked);
    DocViewIndex_Change();
}

} // namespace quillmap
