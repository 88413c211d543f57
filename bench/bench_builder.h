// The whole builder, offscreen, for the benchmarks that time its windows.
#pragma once

#include "bench/bench_report.h"

#include "shell/main.h"

#include <QApplication>

#include <functional>
#include <memory>

inline std::unique_ptr<TMainWin> &benchBuilder()
{
    static std::unique_ptr<TMainWin> main;
    return main;
}

inline Builder &b()
{
    return benchBuilder()->builder();
}

// Starts the builder, lets `prepare` set it up, runs the benchmarks and
// closes the builder without asking to save.
inline int runBuilderBenchmarks(int argc, char **argv, const std::vector<BenchRatio> &ratios,
                                const std::function<void()> &prepare = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchBuilder() = TMainWin::create();
    benchBuilder()->show();
    if (prepare)
        prepare();
    const int status = runBenchmarks(argc, argv, ratios);
    b().modified = false;
    benchBuilder().reset();
    return status;
}
