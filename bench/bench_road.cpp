// The whole road of a session in the real main window, offscreen, on the generated
// 1,000,000-tweet corpus: "Load Twitter File" (the short-link question answered No), "Create
// Tweet Indexes", "(Re)Build Views" with 24-hour intervals, the first opening of the "Cluster
// Explorer" tab, the tweet map of the fullest interval (a click on its interval-map node) and
// closing the window. Each step is timed, watched by a message-loop probe, and measured: its
// peak resident memory, and the heap and resident memory it leaves.
//
// The road is driven only through what a user does (buttons, boxes, the tab, the map's node
// click, closing) and waits after each step until the window's operation has ended, so it
// holds whether a step runs to its end inside the click or goes on in the background.
//
//   build/bench/bench_road [--runs=N] [--hours=H]
//       N roads (default 3), each in a process of its own, with intervals of H hours (default
//       24); prints every run and the min and median per step.
//   build/bench/bench_road --one-road [--hours=H]   one road in this process, a line per step.
#include "BenchCorpus.h"
#include "BenchSupport.h"
#include "LoopProbe.h"

#include "app/MainWindow.h"
#include "views/PointMap2D.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

using namespace quillmap;

namespace {

constexpr size_t kTweets = 1000000;
constexpr int kClusterTab = 2;

const char *const kSteps[] = {"load", "index", "build", "cluster_tab", "tweet_map", "close"};

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// One road in this process: a line per step on stdout,
// "step <name> <seconds> <longest gap ms> <peak MB> <heap MB after> <resident MB after> <note>".
int oneRoad(int hours) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_road";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);

    const std::string corpus = bench::CorpusFile(kTweets);
    bench::BenchPrompter prompter;
    prompter.quiet << QStringLiteral("Warning"); // the question on intervals of over 2,000 tweets
    auto window = std::make_unique<MainWindow>(prompter, QString());
    window->SetProgramFolder(bench::ProgramFolder());
    window->Start();
    auto box = [&](const char *n) { return window->findChild<QLineEdit *>(QString::fromLatin1(n)); };
    auto button = [&](const char *n) { return window->findChild<QPushButton *>(QString::fromLatin1(n)); };
    box("GraphVisPath")->setText(QStringLiteral("/usr/bin"));
    box("CorpusFilePath")->setText(QString::fromStdString(corpus));
    box("IntervalLen")->setText(QString::number(hours));
    QCoreApplication::processEvents();

    bench::LoopProbe probe(10, 100);
    auto untilIdle = [&] {
        while (window && window->OperationRunning()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        QCoreApplication::processEvents();
    };
    auto step = [&](const char *stepName, auto &&run) {
        bench::ResetPeakMemory();
        const auto t0 = std::chrono::steady_clock::now();
        probe.Start();
        const std::string note = run();
        probe.Stop();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("step %s %.3f %.1f %.0f %.0f %.0f %s\n", stepName, seconds, probe.MaxGapMs(),
                    bench::PeakSinceResetMegabytes(), bench::HeapInUseMegabytes(), bench::ResidentMegabytes(),
                    note.empty() ? "-" : note.c_str());
        std::fflush(stdout);
    };
    const QString layoutFailed = QStringLiteral("Graph layout failed");

    step("load", [&] {
        button("LoadCorpus")->click();
        untilIdle();
        const bool loaded = window->windowTitle().contains(QStringLiteral("1000000 tweets loaded"));
        return std::string(loaded ? "1000000_tweets" : "LOAD_INCOMPLETE");
    });
    step("index", [&] {
        button("DoIndex")->click();
        untilIdle();
        return std::string();
    });
    step("build", [&] {
        button("BuildModels")->click();
        untilIdle();
        return std::string();
    });
    step("cluster_tab", [&] {
        const int failed = prompter.byTitle.value(layoutFailed);
        window->findChild<QTabWidget *>(QStringLiteral("MainTabs"))->setCurrentIndex(kClusterTab);
        untilIdle();
        return "interval_nodes=" + std::to_string(window->intervalMap()->NodeCount()) +
               ",word_nodes=" + std::to_string(window->wordMap()->NodeCount()) +
               (prompter.byTitle.value(layoutFailed) != failed ? ",LAYOUT_FAILED" : "");
    });
    step("tweet_map", [&] {
        // The fullest interval's node has the greatest weight (tweets / most tweets x 5).
        PointMap2D &intervals = *window->intervalMap();
        int32_t fullest = 0;
        for (int32_t k = 1; k < intervals.NodeCount(); ++k)
            if (intervals.Weight(k) > intervals.Weight(fullest)) fullest = k;
        const int refused = prompter.byTitle.value(layoutFailed);
        emit intervals.OnNodeClick(fullest);
        untilIdle();
        const bool mapped = prompter.byTitle.value(layoutFailed) == refused;
        return "interval=" + std::to_string(fullest + 1) + "," +
               (mapped ? "tweet_nodes=" + std::to_string(window->tweetMap()->NodeCount()) : std::string("refused"));
    });
    step("close", [&] {
        window->close();
        untilIdle();
        window.reset();
        return std::string();
    });
    return 0;
}

struct StepResult {
    double seconds = 0, gapMs = 0, peakMB = 0, heapMB = 0, residentMB = 0;
    std::string note;
};

// Runs this program with --one-road and collects its step lines.
bool runChild(int hours, std::map<std::string, StepResult> &steps) {
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    self[n] = '\0';
    char flag[] = "--one-road";
    std::string hoursFlag = "--hours=" + std::to_string(hours);
    char *argv[] = {self, flag, hoursFlag.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return false;
    }
    std::string text;
    char buf[4096];
    for (ssize_t r; (r = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(r));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string tag, stepName;
        StepResult s;
        if (!(fields >> tag >> stepName >> s.seconds >> s.gapMs >> s.peakMB >> s.heapMB >> s.residentMB >> s.note) ||
            tag != "step")
            continue;
        steps[stepName] = s;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && steps.size() == std::size(kSteps);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int manyRoads(int runs, int hours) {
    unsigned cores = std::thread::hardware_concurrency();
    std::string model;
    {
        std::ifstream in("/proc/cpuinfo");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("model name", 0) == 0) {
                model = line.substr(line.find(':') + 2);
                break;
            }
    }
    std::printf("bench_road: %d roads on %u cores (%s), %zu generated tweets, %d-hour intervals\n", runs, cores,
                model.c_str(), kTweets, hours);
    std::vector<std::map<std::string, StepResult>> all;
    for (int r = 1; r <= runs; ++r) {
        const std::string before = loadAverage();
        std::map<std::string, StepResult> steps;
        const bool ok = runChild(hours, steps);
        std::printf("run %d: load average %s before, %s after%s\n", r, before.c_str(), loadAverage().c_str(),
                    ok ? "" : "  (FAILED)");
        for (const char *name : kSteps) {
            const auto it = steps.find(name);
            if (it == steps.end()) continue;
            const StepResult &s = it->second;
            std::printf("  %-12s %8.3f s  gap %7.1f ms  peak %6.0f MB  heap after %6.0f MB  resident after %6.0f MB  %s\n",
                        name, s.seconds, s.gapMs, s.peakMB, s.heapMB, s.residentMB, s.note.c_str());
        }
        std::fflush(stdout);
        if (!ok) return 1;
        all.push_back(std::move(steps));
    }
    std::printf("min / median of %d roads:\n", runs);
    std::vector<double> untilTab, peak;
    for (const auto &steps : all) {
        double sum = 0, most = 0;
        for (const char *name : {"load", "index", "build", "cluster_tab"}) sum += steps.at(name).seconds;
        for (const auto &[name, s] : steps) most = std::max(most, s.peakMB);
        untilTab.push_back(sum);
        peak.push_back(most);
    }
    for (const char *name : kSteps) {
        std::vector<double> t, g, p, h;
        for (const auto &steps : all) {
            const StepResult &s = steps.at(name);
            t.push_back(s.seconds);
            g.push_back(s.gapMs);
            p.push_back(s.peakMB);
            h.push_back(s.heapMB);
        }
        std::printf("  %-12s time %7.3f / %7.3f s   gap %7.1f / %7.1f ms   peak %6.0f / %6.0f MB   heap after %6.0f / %6.0f MB\n",
                    name, *std::min_element(t.begin(), t.end()), median(t), *std::min_element(g.begin(), g.end()),
                    median(g), *std::min_element(p.begin(), p.end()), median(p), *std::min_element(h.begin(), h.end()),
                    median(h));
    }
    std::printf("  up to the tab time %7.3f / %7.3f s; road peak %6.0f / %6.0f MB\n",
                *std::min_element(untilTab.begin(), untilTab.end()), median(untilTab),
                *std::min_element(peak.begin(), peak.end()), median(peak));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    int runs = 3, hours = 24;
    bool one = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--one-road") == 0) one = true;
        else if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
        else if (std::strncmp(argv[i], "--hours=", 8) == 0) hours = std::max(1, std::atoi(argv[i] + 8));
    }
    return one ? oneRoad(hours) : manyRoads(runs, hours);
}
