// Save and Open of a project of 10,000 objects, each with a 20-line method,
// against writing its bytes at once and against loading and running its text.
#include "bench/bench_builder.h"

#include "objects/items_tree.h"
#include "shell/main.h"
#include "shell/project.h"
#include "shell/text.h"

#include <QDir>
#include <QTemporaryDir>

#include <lua.hpp>

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> folder;

std::string projectPath()
{
    return QDir(folder->path()).filePath(QStringLiteral("big.tlm")).toStdString();
}

// 10,000 objects under ten rooms, each with a method of 20 lines.
void buildProject()
{
    b().RunLua("dofile 'startup.lua'");
    // The builder hands Lua Windows-1251 text, so the saved project is in it too.
    b().RunLua(toCp1251(QStringLiteral(
        "local body = {} for i = 1, 20 do table.insert (body, 'if event.verb == \"look\" then print (\"line ' "
        ".. i .. '\") end') end\n"
        "local source = table.concat (body, '\\n')\n"
        "for r = 1, 10 do local room = world:create ('room' .. r, 'комната')\n"
        "  for i = 1, 1000 do local o = room:create ('thing' .. r .. '_' .. i, 'вещь')\n"
        "    o.ide_data = {look = source} end end")));
    b().items->RefreshWorld("player");
}

std::string savedBytes()
{
    std::string bytes, error;
    readFile(projectPath(), &bytes, &error);
    return bytes;
}

void Save(benchmark::State &state)
{
    for (auto _ : state)
        benchBuilder()->SaveProject(projectPath());
}

void WriteSameBytes(benchmark::State &state)
{
    const std::string bytes = savedBytes();
    const std::string path = projectPath() + ".plain";
    for (auto _ : state) {
        FILE *out = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

// A new world, with the previous one collected: each repetition starts from
// the same heap, whichever benchmark ran before it.
void startFreshWorld()
{
    b().RunLua("dofile 'startup.lua'; collectgarbage ('collect')");
}

void Open(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        startFreshWorld();
        state.ResumeTiming();
        benchBuilder()->LoadProject(projectPath());
    }
}

void LoadRunAndRefresh(benchmark::State &state)
{
    const std::string bytes = savedBytes();
    lua_State *L = b().host.state();
    for (auto _ : state) {
        state.PauseTiming();
        startFreshWorld();
        state.ResumeTiming();
        luaL_loadbuffer(L, bytes.data(), bytes.size(), "big.tlm");
        lua_pcall(L, 0, 0, 0);
        b().items->RefreshWorld("player");
    }
}

BENCHMARK(Save)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(9);
BENCHMARK(WriteSameBytes)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(9);
BENCHMARK(Open)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(9);
BENCHMARK(LoadRunAndRefresh)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(9);

} // namespace

int main(int argc, char **argv)
{
    folder = std::make_unique<QTemporaryDir>();
    return runBuilderBenchmarks(argc, argv,
                                {{"save", "Save/iterations:5/repeats:9", "WriteSameBytes/iterations:5/repeats:9", 3},
                                 {"open", "Open/iterations:3/repeats:9", "LoadRunAndRefresh/iterations:3/repeats:9",
                                  1.5}},
                                [] {
                                    b().host.setProgramFolder(QDir::currentPath().toStdString() + "/");
                                    benchBuilder()->showError = [](const QString &text) {
                                        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
                                    };
                                    buildProject();
                                    benchBuilder()->SaveProject(projectPath());
                                });
}
