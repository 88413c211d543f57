// The 5.0 rewriter against loading the same project text with
// luaL_loadbuffer, which RunLua does right after it.
#include "shell/lua50.h"

#include <lua.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace
{

// About 1 MB of project script: object lines and ide_data blocks whose
// method sources hold nested long strings, CP1251 text, CR LF lines.
const std::string &projectText()
{
    // Built on the first call and kept, so both benchmarks work from the same bytes and the
    // building is paid for once.
    static const std::string text = [] {
        const std::string table = "\xf1\xf2\xee\xeb"; // "стол"
        std::string t;
        // The size is tested only between objects, so the text ends a little over 1 MiB but with
        // its last block complete, and it still loads as a chunk.
        for (int i = 0; t.size() < (1u << 20); ++i) {
            const std::string id = "x" + std::to_string(i);
            t += "room:create (\"" + id + "\", \"" + table + "\")\r\n";
            t += id + ".weight = " + std::to_string(i % 17) + ".5 -- " + table + " [[note]]\r\n";
            if (i % 4 == 0) {
                t += "ide_data[\"" + id + "\"] = {\r\n";
                t += "  look = [[\r\nif ev.obj == self then\r\n";
                // Three levels of brackets are open here: the method source, the printed string
                // and the id. Lua 5.0 counts such nesting, while 5.1 rejects it, which gives the
                // rewriter real work in every fourth object.
                t += "  print [[" + table + " [[" + id + "]] ]]\r\n  return true\r\nend]],\r\n";
                t += "  name = [[" + table + " " + id + "]],\r\n}\r\n";
            }
        }
        return t;
    }();
    return text;
}

void BM_Rewrite(benchmark::State &state)
{
    const std::string &text = projectText();
    for (auto _ : state)
        benchmark::DoNotOptimize(rewriteLua50(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_LoadBuffer(benchmark::State &state)
{
    // Rewritten before the loop, so the baseline times loading alone.
    const std::string source = rewriteLua50(projectText()); // the same text, as 5.1 reads it
    lua_State *L = luaL_newstate();
    for (auto _ : state) {
        if (luaL_loadbuffer(L, source.data(), source.size(), "project") != 0) { // chunk or message
            // The message belongs to the Lua string on the stack, so it is handed over before the
            // pop. SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError(lua_tostring(L, -1));
            lua_pop(L, 1);
            break;
        }
        // The chunk is compiled but not run. Dropping it in each iteration keeps the stack from
        // growing.
        lua_pop(L, 1); //
    }
    lua_close(L);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}

BENCHMARK(BM_Rewrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBuffer)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each benchmark's mean time per iteration.
class MeanReporter : public benchmark::ConsoleReporter
{
public:
    MeanReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // Aggregates are left out because they would count the same repetitions twice, and
            // failed runs because their time means nothing.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
                // The bare function name, without any suffix for arguments or repetitions, is what
                // main looks up.
                Mean &mean = means[run.run_name.function_name];
                mean.seconds += run.real_accumulated_time;
                mean.iterations += double(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Total time over total iterations: 2 s for 100 and 1 s for 50 give 0.02 s. An entry exists
    // only after a run with iterations, so the division is never by zero; an unknown name gives 0.
    double mean(const std::string &name) const
    {
        const auto found = means.find(name);
        return found == means.end() ? 0 : found->second.seconds / found->second.iterations;
    }

private:
    struct Mean {
        double seconds = 0;
        double iterations = 0;
    };
    std::map<std::string, Mean> means;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    MeanReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double load = reporter.mean("BM_LoadBuffer");
    // A load benchmark that failed or was filtered out has mean 0, which must not become the
    // divisor.
    if (load <= 0) {
        std::printf("bench rewriter: no baseline measured (goal 0.5)\n");
        return 1;
    }
    std::printf("bench rewriter: ratio %.3f (goal 0.5)\n", reporter.mean("BM_Rewrite") / load);
    return 0;
}
