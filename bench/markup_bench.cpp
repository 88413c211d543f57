// RenderHelpMarkup of the largest built-in topic against setting the same
// text, tags taken out, into a document.
#include "help/help_source.h"
#include "help/markup.h"
#include "shell/lua_host.h"
#include "shell/text.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Reads HELP [1] to HELP [14] from a host that has run the keeper text, and compares lengths after
// decoding, in QString characters. The first of equally long topics wins.
QString largestTopic()
{
    LuaHost host;
    host.RunLua(helpKeeperText().toStdString());
    QString largest;
    for (int n = 1; n <= 14; ++n) {
        const QString topic = fromCp1251(host.LuaValueText("HELP [" + std::to_string(n) + "]"));
        if (topic.size() > largest.size())
            largest = topic;
    }
    return largest;
}

const QString &tagged()
{
    // The Lua host is needed only for the first call; later calls return the stored topic.
    static const QString text = largestTopic();
    return text;
}

void BM_PlainText(benchmark::State &state)
{
    // The tags are taken out before the loop, so the baseline pays only for filling the document.
    const QString plain = parseHelpMarkup(tagged()).text;
    QTextDocument doc;
    for (auto _ : state) {
        doc.setPlainText(plain);
        benchmark::DoNotOptimize(doc.characterCount());
    }
}
BENCHMARK(BM_PlainText);

void BM_RenderHelpMarkup(benchmark::State &state)
{
    QTextDocument doc;
    for (auto _ : state) {
        // The tagged text is set anew each time because rendering works on the document itself.
        // The figure therefore includes one setPlainText, as the baseline does.
        doc.setPlainText(tagged());
        RenderHelpMarkup(doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
}
BENCHMARK(BM_RenderHelpMarkup);

// The share of the tag pass alone, for reading the figure above.
void BM_ParseHelpMarkup(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parseHelpMarkup(tagged()).text.size());
}
BENCHMARK(BM_ParseHelpMarkup);

// Keeps the time per iteration of every run for the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Under a repeated name the last run wins. Both compared benchmarks use the default time unit,
    // so the unit cancels out in the ratio.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    // Text documents need Qt's font support, so the application object comes before the first of
    // them.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Looking up a name that was not run inserts 0, and the test below then prints 0.00 instead of
    // dividing by it. With 20 for plain and 90 for render the ratio is 4.50.
    const double plain = reporter.times["BM_PlainText"];
    const double render = reporter.times["BM_RenderHelpMarkup"];
    std::printf("largest topic: %lld characters\n", static_cast<long long>(tagged().size()));
    std::printf("bench help-markup: ratio %.2f (goal 5)\n", plain > 0 ? render / plain : 0.0);
    return 0;
}
