// Writing a long string list to the settings file, beside the bare write of the same lines with
// QSaveFile: the list costs one pass over the file, so the ratio stays small however long it is.
#include "bench_best.h"
#include "foundation/Hvs_ini.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>

namespace {

// The list, the item counts and the printed line all use this one length, so both writers handle
// the same data.
const int kLines = kvbench::Size(16000, 500);

QStringList lines()
{
    QStringList l;
    for (int i = 0; i < kLines; ++i)
        l << QStringLiteral("FELD_%1;Spalte %1;120;links").arg(i);
    return l;
}

void iniWrite(const QString &folder, const QStringList &l)
{
    // A new object for each call, so its construction is part of the measured time. From the
    // second call on, the file already holds the same list.
    ThvsIniFile ini(folder + QStringLiteral("/Korvanel.ini"));
    ini.WriteStrings(QStringLiteral("Listen"), QStringLiteral("Felder"), l);
}

void bareWrite(const QString &folder, const QStringList &l)
{
    // Builds the whole text in memory first, beginning "[Listen]", "Felder_count=16000",
    // "Felder_Line_0=FELD_0;Spalte 0;120;links" for 16000 lines.
    QByteArray data = "[Listen]\nFelder_count=" + QByteArray::number(l.size()) + '\n';
    for (qsizetype i = 0; i < l.size(); ++i)
        data += "Felder_Line_" + QByteArray::number(i) + '=' + l[i].toUtf8() + '\n';
    // QSaveFile writes to a temporary file and puts it in place at commit. A failed open, a short
    // write or a failed commit aborts, so no broken run is timed as a fast one.
    QSaveFile f(folder + QStringLiteral("/bare.ini"));
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        std::abort();
}

void BM_IniWriteStrings(benchmark::State &state)
{
    QTemporaryDir dir;
    const QStringList l = lines();
    for (auto _ : state)
        iniWrite(dir.path(), l);
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_IniWriteStrings)->Unit(benchmark::kMillisecond);

void BM_BareSaveFileWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    const QStringList l = lines();
    for (auto _ : state)
        bareWrite(dir.path(), l);
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_BareSaveFileWrite)->Unit(benchmark::kMillisecond);

// Best of a few runs, in milliseconds, for the printed comparison.
double bestMs(void (*write)(const QString &, const QStringList &))
{
    QTemporaryDir dir;
    const QStringList l = lines();
    // Larger than any real time, so the first run replaces it.
    double best = 1e300;
    for (int run = 0; run < kvbench::Runs(5); ++run) {
        QElapsedTimer t;
        t.start();
        write(dir.path(), l);
        // Nanoseconds to milliseconds: 2500000 ns become 2.5. Folder and list are made before the
        // timer starts and do not count.
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const double ini = bestMs(iniWrite);
    const double bare = bestMs(bareWrite);
    std::printf("WriteStrings of %d lines: %.1f ms\nbare QSaveFile write:       %.1f ms\nratio:                      %.2f\n",
                kLines, ini, bare, ini / bare);
    kvbench::RunSpecified();
    benchmark::Shutdown();
    return 0;
}
