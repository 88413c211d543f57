// The vocabulary's file round trip against plain line I/O, and the word
// grid model's memory against one widget item per cell.
#include "bench/bench_report.h"

#include "shell/text.h"
#include "vocabulary/region.h"
#include "vocabulary/word_grid.h"

#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <malloc.h>

namespace
{

const int Rows = 5000, WordsPerLine = 10, GridColumns = 50;

QByteArray word(int row, int column)
{
    return QByteArray::fromStdString(toCp1251(QStringLiteral("слово%1_%2*").arg(row).arg(column)));
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A verbs file of 5,000 word lines of 10 words, in CP1251 with CR LF.
const QString &vocabularyFile()
{
    static const QString path = [] {
        Lines lines{"verbs = new_vocabulary (\"verbs\")", "-- vocabulary", "verbs:words [["};
        for (int r = 0; r < Rows; ++r) {
            QByteArray line = word(r, 0);
            for (int c = 1; c < WordsPerLine; ++c)
                line += ' ' + word(r, c);
            lines.append(line);
        }
        lines << "]]"
              << "-- /vocabulary"
              << "verbs:build ()";
        const QString file = folder().filePath(QStringLiteral("verbs.lua"));
        writeFileLines(file, lines);
        return file;
    }();
    return path;
}

// Load into the grid, then write back as "Применить" does (reading the file again).
void BM_VocabularyLoadAndWrite(benchmark::State &state)
{
    const QString file = vocabularyFile();
    for (auto _ : state) {
        WordGridModel grid;
        Lines lines;
        readFileLines(file, &lines);
        grid.load(readRegion(lines).wordLines, GridColumns);
        Lines again;
        readFileLines(file, &again);
        const RegionWrite write = writeRegion(again, grid.wordLines());
        writeFileLines(file, write.lines);
        benchmark::DoNotOptimize(write.lines.size());
    }
}
BENCHMARK(BM_VocabularyLoadAndWrite)->Unit(benchmark::kMillisecond);

// The same file read as lines and written back as lines.
void BM_PlainLinesReadAndWrite(benchmark::State &state)
{
    const QString file = vocabularyFile();
    for (auto _ : state) {
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        const Lines lines = splitLines(in.readAll());
        in.close();
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(joinLinesCrLf(lines));
        out.close();
        benchmark::DoNotOptimize(lines.size());
    }
}
BENCHMARK(BM_PlainLinesReadAndWrite)->Unit(benchmark::kMillisecond);

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

// Heap held by a view over the model for 5,000 x 50 filled cells.
size_t modelBytes()
{
    const size_t before = heapInUse();
    auto *grid = new WordGridModel;
    {
        Lines rows;
        for (int r = 0; r < Rows; ++r) {
            WordRow row;
            for (int c = 0; c < GridColumns; ++c)
                row.append(word(r, c));
            rows.append(row.join(' '));
        }
        grid->load(rows, GridColumns);
    }
    auto *view = new QTableView;
    view->setModel(grid);
    const size_t used = heapInUse() - before;
    delete view;
    delete grid;
    return used;
}

// Heap held by a table widget with one item per cell, holding the same words.
size_t widgetBytes()
{
    const size_t before = heapInUse();
    auto *table = new QTableWidget(Rows, GridColumns);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < GridColumns; ++c)
            table->setItem(r, c, new QTableWidgetItem(fromCp1251(word(r, c))));
    const size_t used = heapInUse() - before;
    delete table;
    return used;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int status =
        runBenchmarks(argc, argv, {{"vocabulary-io", "BM_VocabularyLoadAndWrite", "BM_PlainLinesReadAndWrite", 3}});
    widgetBytes(); // the first table widget also allocates Qt's shared state
    const double model = double(modelBytes()), widget = double(widgetBytes());
    std::printf("grid memory: model %.1f MB, widget items %.1f MB\n", model / 1e6, widget / 1e6);
    std::printf("bench grid-memory: ratio %.3f (goal 1)\n", widget > 0 ? model / widget : 0.0);
    return status;
}
