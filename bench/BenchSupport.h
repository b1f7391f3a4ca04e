// Pieces the benchmarks share: peak, resident and heap memory, the program folder beside
// the benchmarks, a prompter that answers every box the same way and counts them, and a
// main window started with both.
#pragma once

#include "app/MainWindow.h"
#include "engine/TextStream.h"
#include "platform/Prompter.h"

#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTreeWidget>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace quillmap::bench {

// The process's peak resident memory so far, in megabytes.
inline double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// A line "Name:   <kB> kB" of /proc/self/status, in megabytes; -1 when it cannot be read.
inline double StatusMegabytes(const char *name) {
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    double mb = -1;
    const size_t n = std::strlen(name);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, name, n) == 0 && line[n] == ':') {
            mb = std::strtod(line + n + 1, nullptr) / 1024.0;
            break;
        }
    std::fclose(f);
    return mb;
}

// The resident memory now, and its peak since the last ResetPeakMemory (or the start).
inline double ResidentMegabytes() { return StatusMegabytes("VmRSS"); }
inline double PeakSinceResetMegabytes() { return StatusMegabytes("VmHWM"); }
// Sets the peak to the resident memory now (Linux: "5" written to /proc/self/clear_refs).
inline bool ResetPeakMemory() {
    std::FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}
// The heap the program holds now (allocated and not freed), in megabytes: what its objects
// take, whatever the allocator keeps in reserve.
inline double HeapInUseMegabytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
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

// A main window on its own BenchPrompter, started as the program starts it (Start), with its
// boxes, buttons and lists found by their names.
struct BenchWindow {
    BenchPrompter prompter;
    std::unique_ptr<MainWindow> window;

    void Start() {
        window = std::make_unique<MainWindow>(prompter, QString());
        window->SetProgramFolder(ProgramFolder());
        window->Start();
    }
    QLineEdit *Box(const char *name) const { return window->findChild<QLineEdit *>(QString::fromLatin1(name)); }
    QPushButton *Button(const char *name) const {
        return window->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    QTreeWidget *List(const char *name) const { return window->findChild<QTreeWidget *>(QString::fromLatin1(name)); }
    // Types the path and presses "Load Twitter File".
    void Load(const std::string &path) {
        Box("CorpusFilePath")->setText(QString::fromStdString(path));
        Button("LoadCorpus")->click();
    }
    // Types the interval length and presses "(Re)Build Views".
    void Build(const QString &intervalLength) {
        Box("IntervalLen")->setText(intervalLength);
        Button("BuildModels")->click();
    }
};

// The interval with the most tweets (the first of them on a tie).
inline int32_t FullestInterval(const TextStream &ts) {
    int32_t fullest = 1;
    for (int32_t i = 1; i <= ts.IntervalCount(); ++i)
        if (ts.IntervalDocCount(i) > ts.IntervalDocCount(fullest)) fullest = i;
    return fullest;
}

} // namespace quillmap::bench
