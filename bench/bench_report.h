// Runs the registered benchmarks and prints, at the end, one line per figure:
// "bench NAME: ratio R (goal G)", R being the time of one benchmark over the
// time of its baseline, both measured in this run. A benchmark repeated
// several times counts with the median of its repetitions. A baseline may be
// a counter of seconds that the measured benchmark keeps ("NAME#COUNTER").
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct BenchRatio {
    std::string name, measured, baseline;
    double goal;
};

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    // Plain text: the figures are read by scripts and in logs.
    CollectingReporter() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                record(run);
        ConsoleReporter::ReportRuns(runs);
    }
    // Times by run name; a counter of a run is kept as "NAME#COUNTER", in the
    // run's unit, so that a figure may set two times of one run against each other.
    std::map<std::string, double> seconds;

private:
    void record(const Run &run)
    {
        seconds[run.run_name.str()] = run.GetAdjustedRealTime();
        for (const auto &counter : run.counters)
            seconds[run.run_name.str() + "#" + counter.first] =
                counter.second.value * benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
};

inline int runBenchmarks(int argc, char **argv, const std::vector<BenchRatio> &ratios)
{
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int status = 0;
    for (const BenchRatio &r : ratios) {
        const auto measured = reporter.seconds.find(r.measured), baseline = reporter.seconds.find(r.baseline);
        if (measured == reporter.seconds.end() || baseline == reporter.seconds.end() || baseline->second <= 0) {
            std::printf("bench %s: not measured\n", r.name.c_str());
            status = 1;
            continue;
        }
        std::printf("bench %s: ratio %.3f (goal %g)\n", r.name.c_str(), measured->second / baseline->second, r.goal);
    }
    return status;
}
