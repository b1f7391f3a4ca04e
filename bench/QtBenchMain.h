// The main of the benchmarks that drive widgets: the registered benchmarks run inside a
// QApplication on the offscreen platform.
#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>

#include <functional>

namespace quillmap::bench {

// Runs the benchmarks; beforeExit runs while the application still exists (to let go of
// widgets) and gives the exit code.
inline int RunQtBenchmarks(int argc, char **argv, const std::function<int()> &beforeExit = {}) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return beforeExit ? beforeExit() : 0;
}

} // namespace quillmap::bench
