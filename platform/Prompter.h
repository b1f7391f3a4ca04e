// Every message box, file-open dialog, opened link and clipboard write of the windows
// goes through one Prompter, so tests can script the answers.
#pragma once

#include <QImage>
#include <QString>

namespace quillmap {

enum class BoxStyle {
    Ok,            // OK, no icon (warnings)
    OkInfo,        // OK with an info icon (notes)
    OkExclamation, // OK with an exclamation icon (refusals)
    OkCritical,    // OK with a critical icon (errors)
    OkCancel,      // question, no icon
    YesNo          // question, no icon
};

enum class Answer { Ok, Cancel, Yes, No };

class Prompter {
public:
    virtual ~Prompter() = default;
    // A modal message box; the text is shown as plain text.
    virtual Answer Message(BoxStyle style, const QString &title, const QString &text) = 0;
    // The file-open dialog; returns the chosen path or an empty string when cancelled.
    virtual QString OpenFile(const QString &title, const QString &startFolder, const QString &fileName,
                             const QString &filter) = 0;
    // Hands a link to the system's default handler, without waiting; false when the system
    // has no handler for it (nothing was started).
    virtual bool OpenLink(const QString &url) = 0;
    virtual void SetClipboardText(const QString &text) = 0;
    virtual void SetClipboardImage(const QImage &image) = 0;
};

// The real dialogs, clipboard and desktop services.
class WidgetPrompter : public Prompter {
public:
    Answer Message(BoxStyle style, const QString &title, const QString &text) override;
    QString OpenFile(const QString &title, const QString &startFolder, const QString &fileName,
                     const QString &filter) override;
    bool OpenLink(const QString &url) override;
    void SetClipboardText(const QString &text) override;
    void SetClipboardImage(const QImage &image) override;
};

} // namespace quillmap
