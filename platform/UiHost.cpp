/*
 * Connects the engine's host calls to the Qt application: a long job that calls Yield keeps the
 * windows responsive, and its notes pass through DisplayText before a message box shows them. The
 * decoder and the prefix counter share one sequence check, so they agree on where a character
 * starts and ends.
 */
#include "platform/UiHost.h"

#include "platform/Prompter.h"

#include <QCoreApplication>

namespace quillmap {

UiHost::UiHost(Prompter *prompter, std::function<void(const std::string &)> status)
    : prompter_(prompter), status_(std::move(status)) {
    // The first Yield already reads elapsed(), which has a meaning only on a started timer.
    sinceYield_.start();
}

void UiHost::Yield() {
    if (sinceYield_.elapsed() < interval_) return;
    QCoreApplication::processEvents();
    // Restarted after the events have run, so that time spent in slow handlers does not count
    // towards the next interval.
    sinceYield_.restart();
}

void UiHost::Status(const std::string &text) {
    if (status_) status_(text);
}

void UiHost::Notify(const std::string &text, const std::string &title) {
    if (prompter_) prompter_->Message(BoxStyle::Ok, DisplayText(title), DisplayText(text));
}

namespace {

// The length of the UTF-8 sequence that starts at text[i]; 0 when no whole one starts there.
size_t sequenceAt(std::string_view text, size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the length: 0xE2 is 1110 0010, so c >> 4 is 0xE and the length
    // 3. A continuation byte (10xxxxxx) matches no case and gives 0.
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    return len;
}

// Every cell shown passes here: no count of characters on the way.
bool validUtf8(std::string_view text) {
    for (size_t i = 0, len; i < text.size(); i += len)
        if ((len = sequenceAt(text, i)) == 0) return false;
    return true;
}

} // namespace

std::optional<size_t> Utf8PrefixBytes(std::string_view text, size_t characters) {
    size_t i = 0;
    for (size_t count = 0; count < characters && i < text.size(); ++count) {
        const size_t len = sequenceAt(text, i);
        if (len == 0) return std::nullopt;
        // Steps over a whole character: for the bytes C3 A9 21, one character gives 2 and two give
        // 3.
        i += len;
    }
    return i;
}

QString DisplayText(const std::string &bytes) {
    if (validUtf8(bytes)) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Windows-1252; Qt 6.4 has no built-in decoder for it, so map the 0x80-0x9F block by hand.
    static const char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (unsigned char c : bytes) {
        // Only this block needs the table (0x85 reads high[5]); any other byte value is itself the
        // code point.
        if (c >= 0x80 && c < 0xA0) out += QChar(high[c - 0x80]);
        else out += QChar(static_cast<char16_t>(c));
    }
    return out;
}

std::string Bytes(const QString &text) { return text.toStdString(); }

} // namespace quillmap
