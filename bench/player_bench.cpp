// The player's start of a compiled game of 1,000 objects against a stock
// lua5.1 running the same file with empty input, both as processes.
#include "shell/lua50.h"
#include "shell/lua_host.h"
#include "shell/text.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

// 100 rooms of 9 objects each plus what the player holds: every object with
// data, a constructor and a look method, as the builder would hold them.
const char *const World = R"lua(
for r = 1, 100 do
  local room = world:create ("room" .. r, "комната")
  room.ide_data = {constructor = "self.data.visits = 0", look = "print ('Комната ' .. self.uid)"}
  for i = 1, 9 do
    local thing = room:create ("thing" .. r .. "_" .. i, "красный стол")
    thing.data = {weight = i, tags = {"a", "b"}, room = room}
    thing.ide_data = {constructor = "self.data.seen = false", look = "print ('Стол ' .. self.data.weight)",
                      take = "self:moveto (player) print ('Взято.')"}
  end
end
player:moveto (room1)
)lua";

// Writes the game into the folder and returns its path. The order matters: the startup script
// first, then the objects, postload, and compile last, with the path passed in the global
// `filename`. The result is not checked here; main compares what the game prints.
std::string compiledGame(const QTemporaryDir &folder)
{
    const std::string path = QDir(folder.path()).filePath(QStringLiteral("game.lua")).toStdString();
    LuaHost host;
    host.setConsoleWrite([](const std::string &, int) {});
    host.RunLua("dofile 'startup.lua'");
    // The literal is UTF-8, while the host is given Windows-1251 text.
    host.RunLua(toCp1251(QString::fromUtf8(World)));
    host.RunLua("dofile 'postload.lua'");
    host.RunLua("filename = " + luaQuoted(path, '\'') + "; dofile 'compile.lua'");
    return path;
}

// Wall time of the whole command, including the shell that std::system starts, a cost both sides
// share. A failing command is reported on stderr, but its time is still returned.
double seconds(const std::string &command)
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Collects standard output up to its end. If the pipe cannot be opened the result is empty, which
// main takes as a failed start when it comes from lua5.1.
std::string output(const std::string &command)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Sums over every call of a benchmark, including the shorter trial calls the library makes to
// choose its iteration count. Without runs the mean is 0.
struct Measured {
    double total = 0;
    long runs = 0;
    double mean() const { return runs ? total / double(runs) : 0; }
};

Measured player, lua51;

void run(benchmark::State &state, const std::string &command, Measured &measured)
{
    for (auto _ : state) {
        const double s = seconds(command);
        measured.total += s;
        ++measured.runs;
        // The benchmarks are registered with UseManualTime, so this value is the one the library
        // reports and uses to decide how long to run.
        state.SetIterationTime(s);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Its destructor deletes the game file, so it must live until the last benchmark has run.
    QTemporaryDir folder;
    const std::string game = compiledGame(folder);
    // The single quotes keep a path with spaces one word for the shell. Input from /dev/null ends
    // at once, so the game does not wait for a player.
    const std::string playerCommand =
        "'" + executableFolder() + "../bin/talemill-player' --transcript /dev/null '" + game + "' </dev/null";
    const std::string luaCommand = "/usr/bin/lua5.1 '" + game + "' </dev/null";
    // Both must start the same game before their times mean anything.
    const std::string started = output(luaCommand + " 2>/dev/null");
    if (started.empty() || output(playerCommand + " 2>/dev/null") != started) {
        std::fprintf(stderr, "the player and lua5.1 do not start the game alike:\n%s", started.c_str());
        return 1;
    }
    // Output is thrown away on both sides, so a slow terminal does not count.
    const std::string quiet = " >/dev/null 2>&1";

    // Registered at run time because the commands depend on the temporary folder. The lambdas
    // refer to locals of main, which are still alive when the benchmarks run below.
    benchmark::RegisterBenchmark("lua5.1/start", [&](benchmark::State &s) { run(s, luaCommand + quiet, lua51); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("player/start", [&](benchmark::State &s) { run(s, playerCommand + quiet, player); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Means of 30 ms for the player and 20 ms for lua5.1 print 1.50; without a lua5.1 run it
    // prints 0.00.
    std::printf("bench player-start: ratio %.2f (goal 2)\n", lua51.mean() > 0 ? player.mean() / lua51.mean() : 0.0);
    return 0;
}
