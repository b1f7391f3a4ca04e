/*
 * Puts the program's questions to the user through Qt's modal dialogs and passes text, images and
 * links on to the desktop. Callers work through the Prompter interface and get plain results back:
 * an Answer, a path or a bool. Both dialogs take the active window as parent and hold a
 * BusyPointerLift for as long as they run.
 */
#include "platform/Prompter.h"

#include "platform/BusyPointer.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace quillmap {

Answer WidgetPrompter::Message(BoxStyle style, const QString &title, const QString &text) {
    BusyPointerLift lift; // the busy pointer is lifted while the box is up
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(text);
    // Qt's default format would render a text that looks like HTML as rich text.
    box.setTextFormat(Qt::PlainText);
    switch (style) {
    case BoxStyle::Ok: box.setIcon(QMessageBox::NoIcon); box.setStandardButtons(QMessageBox::Ok); break;
    case BoxStyle::OkInfo: box.setIcon(QMessageBox::Information); box.setStandardButtons(QMessageBox::Ok); break;
    case BoxStyle::OkExclamation: box.setIcon(QMessageBox::Warning); box.setStandardButtons(QMessageBox::Ok); break;
    case BoxStyle::OkCritical: box.setIcon(QMessageBox::Critical); box.setStandardButtons(QMessageBox::Ok); break;
    case BoxStyle::OkCancel:
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case BoxStyle::YesNo:
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // Covers the Ok button and a box that closed without any button. In the second case
    // clickedButton() is null, and for OkCancel that has to count as Cancel, not as consent.
    default: return (style == BoxStyle::OkCancel && box.clickedButton() == nullptr) ? Answer::Cancel : Answer::Ok;
    }
}

QString WidgetPrompter::OpenFile(const QString &title, const QString &startFolder, const QString &fileName,
                                 const QString &filter) {
    BusyPointerLift lift;
    // Folder "/data" and name "a.txt" start the dialog at "/data/a.txt". An absolute fileName
    // comes back from filePath unchanged, and startFolder then plays no part.
    QString start = fileName.isEmpty() ? startFolder : QDir(startFolder).filePath(fileName);
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, start, filter);
}

// False when Qt finds no program for the link (on Linux: no xdg-open and no known browser).
// A handler that starts and then fails on its own is not seen here.
bool WidgetPrompter::OpenLink(const QString &url) { return QDesktopServices::openUrl(QUrl(url)); }

void WidgetPrompter::SetClipboardText(const QString &text) { QApplication::clipboard()->setText(text); }

void WidgetPrompter::SetClipboardImage(const QImage &image) { QApplication::clipboard()->setImage(image); }

} // namespace quillmap
