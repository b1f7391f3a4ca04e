// A prompter for the window tests: every message box and file-open dialog must be expected,
// in order, with its exact style, title and text (or start folder and file name); anything
// else fails the test.
#pragma once

#include "platform/Prompter.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <utility>

namespace quillmap::testing {

// The message shown when the system has no program to open a web link.
inline QString NoBrowserMessage(const char *link) {
    return QStringLiteral("The link could not be opened: this system has no web browser or other program set up "
                          "to open it.\n\n") +
           QLatin1String(link);
}

class ScriptedPrompter : public Prompter {
public:
    struct Box {
        BoxStyle style;
        QString title;
        QString text;
        Answer answer = Answer::Ok;
        bool textIsPrefix = false; // the box's text only has to start with `text`
        std::function<void()> whileShown = {}; // runs while the box is up, before it is answered
    };
    struct FileDialog {
        QString startFolder;
        QString fileName;
        QString answer; // the chosen path; empty: cancelled
    };

    ~ScriptedPrompter() override { ExpectAllShown(); }

    void Expect(Box box) { expected_.push_back(std::move(box)); }
    // A link handed to the system's handler (answered as opened, or as a system that has no
    // handler for it), and a text put on the clipboard, in order.
    void ExpectLink(QString url, bool opens = true) { links_.push_back({std::move(url), opens}); }
    void ExpectClipboardText(QString text) { clipboardTexts_.push_back(std::move(text)); }
    void ExpectOpenFile(FileDialog dialog) { dialogs_.push_back(std::move(dialog)); }
    void ExpectAllShown() {
        for (const Box &b : expected_) ADD_FAILURE() << "expected box never shown: " << b.text.toStdString();
        expected_.clear();
        for (const FileDialog &d : dialogs_)
            ADD_FAILURE() << "expected file-open dialog never shown, answer " << d.answer.toStdString();
        dialogs_.clear();
        for (const auto &l : links_) ADD_FAILURE() << "expected link never opened: " << l.first.toStdString();
        links_.clear();
        for (const QString &t : clipboardTexts_)
            ADD_FAILURE() << "expected clipboard text never put: " << t.toStdString();
        clipboardTexts_.clear();
    }
    int Shown() const { return shown_; }

    Answer Message(BoxStyle style, const QString &title, const QString &text) override {
        ++shown_;
        if (expected_.empty()) {
            ADD_FAILURE() << "unexpected box: [" << title.toStdString() << "] " << text.toStdString();
            return Answer::Ok;
        }
        Box b = expected_.front();
        expected_.pop_front();
        EXPECT_EQ(static_cast<int>(style), static_cast<int>(b.style)) << text.toStdString();
        EXPECT_EQ(title.toStdString(), b.title.toStdString()) << text.toStdString();
        if (b.textIsPrefix)
            EXPECT_TRUE(text.startsWith(b.text)) << text.toStdString();
        else
            EXPECT_EQ(text.toStdString(), b.text.toStdString());
        if (b.whileShown) b.whileShown();
        return b.answer;
    }
    QString OpenFile(const QString &, const QString &startFolder, const QString &fileName,
                     const QString &) override {
        if (dialogs_.empty()) {
            ADD_FAILURE() << "unexpected file-open dialog";
            return {};
        }
        FileDialog d = dialogs_.front();
        dialogs_.pop_front();
        EXPECT_EQ(startFolder.toStdString(), d.startFolder.toStdString());
        EXPECT_EQ(fileName.toStdString(), d.fileName.toStdString());
        return d.answer;
    }
    bool OpenLink(const QString &url) override {
        if (links_.empty()) {
            ADD_FAILURE() << "unexpected link: " << url.toStdString();
            return false;
        }
        EXPECT_EQ(url.toStdString(), links_.front().first.toStdString());
        const bool opens = links_.front().second;
        links_.pop_front();
        return opens;
    }
    void SetClipboardText(const QString &text) override {
        if (clipboardTexts_.empty()) {
            ADD_FAILURE() << "unexpected clipboard text: " << text.toStdString();
            return;
        }
        EXPECT_EQ(text.toStdString(), clipboardTexts_.front().toStdString());
        clipboardTexts_.pop_front();
    }
    void SetClipboardImage(const QImage &) override { ADD_FAILURE() << "unexpected clipboard image"; }

private:
    std::deque<Box> expected_;
    std::deque<FileDialog> dialogs_;
    std::deque<std::pair<QString, bool>> links_;
    std::deque<QString> clipboardTexts_;
    int shown_ = 0;
};

} // namespace quillmap::testing
