// The engine host of the windows: yields run the Qt message loop (throttled), status
// texts go to a callback, notes go through the prompter.
#pragma once

#include "engine/Host.h"

#include <QElapsedTimer>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace quillmap {

class Prompter;

class UiHost : public Host {
public:
    // status may be empty; prompter may be null (notes are then dropped).
    UiHost(Prompter *prompter, std::function<void(const std::string &)> status = {});
    // Runs QCoreApplication::processEvents at most every interval milliseconds.
    void Yield() override;
    void Status(const std::string &text) override;
    void Notify(const std::string &text, const std::string &title) override;
    void SetInterval(int milliseconds) { interval_ = milliseconds; }

private:
    Prompter *prompter_;
    std::function<void(const std::string &)> status_;
    QElapsedTimer sinceYield_;
    int interval_ = 25;
};

// Text from a corpus or a reply for display: UTF-8 when valid, otherwise Windows-1252.
QString DisplayText(const std::string &bytes);
// The bytes of the first `characters` characters of a text (all of it when it holds fewer)
// when it is UTF-8 that far, whole sequences only; empty when it is not UTF-8 up to there.
std::optional<size_t> Utf8PrefixBytes(std::string_view text, size_t characters);
// Text typed by the user (paths, option boxes) as bytes: UTF-8.
std::string Bytes(const QString &text);

} // namespace quillmap
