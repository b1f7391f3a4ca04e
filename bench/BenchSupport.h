// Pieces the benchmarks share: peak memory, the program folder beside the benchmarks, and
// a prompter that answers every box the same way and counts them.
#pragma once

#include "platform/Prompter.h"

#include <QHash>
#include <QString>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>

namespace quillmap::bench {

// The process's peak resident memory so far, in megabytes.
inline double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// The folder of the program's own files (the shipped stop list): build/bin beside build/bench.
inline QString ProgramFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return QString::fromStdString((exe.parent_path().parent_path() / "bin").string());
}

// No to every Yes/No question (the short-link question), OK to every other box; counts the
// boxes by title and prints those not named in `quiet`.
class BenchPrompter : public Prompter {
public:
    int messages = 0;
    QHash<QString, int> byTitle;
    QStringList quiet;

    Answer Message(BoxStyle style, const QString &title, const QString &text) override {
        ++messages;
        ++byTitle[title];
        if (!quiet.contains(title))
            std::fprintf(stderr, "box: [%s] %s\n", title.toUtf8().constData(), text.toUtf8().constData());
        return style == BoxStyle::YesNo ? Answer::No : Answer::Ok;
    }
    QString OpenFile(const QString &, const QString &, const QString &, const QString &) override { return {}; }
    bool OpenLink(const QString &) override { return true; }
    void SetClipboardText(const QString &) override {}
    void SetClipboardImage(const QImage &) override {}
};

} // namespace quillmap::bench
