// The object tree's rebuild and the console's output, against their baselines.
#include "bench/bench_builder.h"

#include "objects/items_tree.h"
#include "objects/object_walk.h"
#include "shell/console.h"
#include "shell/main.h"

#include <chrono>

namespace {

// A world of `count` objects, four levels deep, with count/10 references.
void buildWorld(int count)
{
    b().RunLua("dofile 'startup.lua'");
    b().RunLua("local n, made = " + std::to_string(count) +
               ", 0\n"
               "local level = {world}\n"
               "while made < n do\n"
               "  local next = {}\n"
               "  for _, o in ipairs (level) do\n"
               "    for i = 1, 10 do\n"
               "      if made >= n then break end\n"
               "      made = made + 1\n"
               "      table.insert (next, o:create ('o' .. made, 'x'))\n"
               "    end\n"
               "  end\n"
               "  level = next\n"
               "end\n"
               "for i = 1, n / 10 do _G['o' .. i]:add (_G['o' .. (n - i + 1)]) end");
}

// The world of `count` objects, built only when the one in the state is of
// another size: each repetition refreshes the same world, so the heap that
// replacing a large world leaves behind does not weigh on the later ones.
void useWorld(int count)
{
    const std::string n = std::to_string(count), beyond = std::to_string(count + 1);
    if (b().host.LuaValueText("tostring (rawget (_G, 'o" + n + "') ~= nil and rawget (_G, 'o" + beyond +
                              "') == nil)") != "true")
        buildWorld(count);
}

class CountingSink : public ObjectTreeSink {
public:
    void child(const std::string &, bool) override { ++nodes; }
    void enter() override {}
    void leave() override {}
    long nodes = 0;
};

void RefreshWorld(benchmark::State &state)
{
    useWorld(int(state.range(0)));
    for (auto _ : state)
        b().items->RefreshWorld("player");
}

void CheckAndBareWalk(benchmark::State &state)
{
    useWorld(int(state.range(0)));
    for (auto _ : state) {
        b().RunLua("world:check()");
        CountingSink sink;
        walkObjectTree(b().host.state(), "world", sink);
        benchmark::DoNotOptimize(sink.nodes);
    }
}

// Seconds that writing lines [first, first + 1000) to a console takes.
double timeThousandLines(TConsoleWin *console, long first)
{
    const auto start = std::chrono::steady_clock::now();
    for (long i = first; i < first + 1000; ++i)
        console->ConsoleWrite("line " + std::to_string(i) + " of the run", int(i % 4));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Lines 99,001 to 100,000 of one console, timed against lines 1 to 1,000 of
// the same console (the counter "first"): the two thousands are measured a
// moment apart, so that a change in the machine's pace between them is rare.
void ConsoleLines(benchmark::State &state)
{
    double first = 0;
    for (auto _ : state) {
        b().RunLua("dofile 'startup.lua'");
        auto *console = new TConsoleWin(b(), benchBuilder().get());
        first += timeThousandLines(console, 0);
        for (long i = 1000; i < 99000; ++i)
            console->ConsoleWrite("line " + std::to_string(i) + " of the run", Print);
        state.SetIterationTime(timeThousandLines(console, 99000));
        delete console;
    }
    state.counters["first"] = benchmark::Counter(first, benchmark::Counter::kAvgIterations);
}

// Nine repetitions: a refresh of 10,000 objects is short enough that three
// samples let one slow moment of the machine decide a figure.
BENCHMARK(RefreshWorld)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(9);
BENCHMARK(CheckAndBareWalk)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(9);
// A thousand lines take well under a millisecond: nine repetitions of ten
// keep one slow moment of the machine from deciding the figure.
BENCHMARK(ConsoleLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(9);

// Fonts and glyph caches are filled once before anything is timed.
void warmUpConsole()
{
    auto *console = new TConsoleWin(b(), benchBuilder().get());
    for (int i = 0; i < 2000; ++i)
        console->ConsoleWrite("line " + std::to_string(i) + " of the run", i % 4);
    delete console;
}

} // namespace

int main(int argc, char **argv)
{
    return runBuilderBenchmarks(argc, argv,
                                {{"refresh-world", "RefreshWorld/10000/iterations:3/repeats:9",
                                  "CheckAndBareWalk/10000/iterations:3/repeats:9", 10},
                                 {"refresh-growth", "RefreshWorld/100000/iterations:3/repeats:9",
                                  "RefreshWorld/10000/iterations:3/repeats:9", 12},
                                 {"console-growth", "ConsoleLines/iterations:10/repeats:9/manual_time",
                                  "ConsoleLines/iterations:10/repeats:9/manual_time#first", 1.3}},
                                warmUpConsole);
}
