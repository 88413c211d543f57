// The properties window: marking keywords while typing and on load, and the
// data tree, each against its baseline measured in the same run.
#include "bench/bench_builder.h"

#include "objects/items_tree.h"
#include "properties/keywords.h"
#include "properties/properties.h"
#include "shell/main.h"

#include <QPlainTextEdit>
#include <QTextBlock>

#include <lua.hpp>

#include <string>

namespace
{

// Shows the action "take" of lamp with a source of `lines` lines, as the
// author would select it.
QPlainTextEdit &editorWithLines(int lines)
{
    b().RunLua("lamp = world:create ('lamp', 'x'); local t = {}\n"
               "for i = 1, " +
               std::to_string(lines) +
               " do\n"
               "  t[i] = '\\tif count > ' .. i .. ' then print (\"line\", count) else return end'\n"
               "end\n"
               "lamp.ide_data = {take = table.concat (t, '\\n')}");
    b().items->RefreshWorld("lamp");
    b().properties->SelectProperty("take");
    return *b().properties->Method;
}

// The caret after "then" on the middle line.
int middleCaret(QPlainTextEdit &editor)
{
    const QTextBlock line = editor.document()->findBlockByNumber(editor.document()->blockCount() / 2);
    return line.position() + int(line.text().indexOf(QStringLiteral("then"))) + 4;
}

void MarkWordAtCaret(benchmark::State &state)
{
    QPlainTextEdit &editor = editorWithLines(int(state.range(0)));
    QTextCursor caret = editor.textCursor();
    caret.setPosition(middleCaret(editor));
    editor.setTextCursor(caret);
    for (auto _ : state)
        b().properties->MarkWordAtCaret();
}

void MarkKeywords(benchmark::State &state)
{
    editorWithLines(int(state.range(0)));
    for (auto _ : state)
        b().properties->MarkKeywords();
}

// The baseline: the same text read and scanned for the keywords, a word at a time.
void PlainKeywordScan(benchmark::State &state)
{
    QPlainTextEdit &editor = editorWithLines(int(state.range(0)));
    for (auto _ : state) {
        const QString text = editor.document()->toPlainText();
        int found = 0, start = 0;
        for (int i = 0; i <= text.size(); ++i) {
            if (i < text.size() && !text[i].isSpace())
                continue;
            if (i > start && isKeyword(QStringView(text).mid(start, i - start)))
                ++found;
            start = i + 1;
        }
        benchmark::DoNotOptimize(found);
    }
}

// lamp.data with `count` entries: numbers, strings, booleans and small tables.
void fillData(int count)
{
    b().RunLua("lamp = world:create ('lamp', 'x'); local d = {}\n"
               "for i = 1, " +
               std::to_string(count) +
               ", 4 do\n"
               "  d['n' .. i] = i * 1.5; d['s' .. i] = 'text ' .. i; d[i] = true; d['t' .. i] = {i}\n"
               "end\n"
               "lamp.data = d");
}

void ShowDataTree(benchmark::State &state)
{
    fillData(int(state.range(0)));
    b().items->RefreshWorld("lamp");
    for (auto _ : state)
        b().properties->ShowDataTree("lamp", -1);
}

int bareWalk(lua_State *L)
{
    int entries = 0;
    lua_pushnil(L);                // table, nil
    while (lua_next(L, -2) != 0) { // table, key, value
        ++entries;
        if (lua_type(L, -1) == LUA_TTABLE)
            entries += bareWalk(L);
        benchmark::DoNotOptimize(lua_type(L, -2));
        lua_pop(L, 1); // table, key
    }
    return entries;
}

// The baseline: every entry of the same table visited with lua_next.
void BareDataWalk(benchmark::State &state)
{
    fillData(int(state.range(0)));
    lua_State *L = b().host.state();
    for (auto _ : state) {
        lua_getglobal(L, "lamp");    // lamp
        lua_getfield(L, -1, "data"); // lamp, data
        benchmark::DoNotOptimize(bareWalk(L));
        lua_pop(L, 2); // (nothing)
    }
}

BENCHMARK(MarkWordAtCaret)->Arg(10)->Arg(10000);
BENCHMARK(MarkKeywords)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainKeywordScan)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(ShowDataTree)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BareDataWalk)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBuilderBenchmarks(argc, argv,
                                {{"mark-word-at-caret", "MarkWordAtCaret/10000", "MarkWordAtCaret/10", 2},
                                 {"mark-keywords", "MarkKeywords/10000", "PlainKeywordScan/10000", 20},
                                 {"show-data-tree", "ShowDataTree/10000", "BareDataWalk/10000", 10}});
}
