// What a settings read or write costs when every call goes to the file, and what compressing and
// expanding a stored document costs.
#include "bench_best.h"
#include "foundation/Hvs_ini.h"
#include "foundation/hvs_Zip.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A settings file of a long-used installation: 40 sections of 25 values.
struct Settings {
    QTemporaryDir dir;
    // Declared after dir because members are built in order: the path comes from the folder, and
    // the folder is removed only after ini is gone.
    ThvsIniFile ini{dir.filePath("Korvanel.ini")};
    Settings()
    {
        // All 1000 values go through a single Update call, so filling the file is not 1000
        // separate writes.
        ini.Update([](ThvsIniFile::Batch &b) {
            for (int s = 0; s < 40; ++s)
                for (int k = 0; k < 25; ++k)
                    b.WriteString(QStringLiteral("Abschnitt %1").arg(s), QStringLiteral("Schlüssel %1").arg(k),
                                  QStringLiteral("Wert %1/%2").arg(s).arg(k));
        });
        ini.WriteStrings("Listen", "Felder", QStringList(100, QStringLiteral("FELDNAME")));
    }
};

void ReadOneValue(benchmark::State &state)
{
    // The names asked for are in lower case, unlike the stored ones, and belong to the last
    // section and its last key.
    Settings s;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.ini.ReadString("abschnitt 39", "schlüssel 24", ""));
}
BENCHMARK(ReadOneValue);

void WriteOneValue(benchmark::State &state)
{
    Settings s;
    // Counting up gives each write a value different from the one before.
    int i = 0;
    for (auto _ : state)
        s.ini.WriteInteger("Abschnitt 20", "Zähler", ++i);
}
BENCHMARK(WriteOneValue);

void ReadListOf100(benchmark::State &state)
{
    Settings s;
    QStringList lines;
    for (auto _ : state)
        s.ini.ReadStrings("Listen", "Felder", lines);
}
BENCHMARK(ReadListOf100);

QByteArray document()
{
    // A rendered letter: repetitive drawing steps with some varying numbers.
    QByteArray data;
    // The fixed seed yields the same document in each run, which keeps the timings comparable.
    QRandomGenerator gen(1);
    // Stops with the first line that reaches 1 MiB, so the size may exceed 1 << 20 by less than
    // one line.
    while (data.size() < (1 << 20))
        data += "TEXT 25.4 " + QByteArray::number(gen.bounded(300)) + " Arial 10 Molkerei Nord eG\n";
    return data;
}

void CompressDocument(benchmark::State &state)
{
    const QByteArray data = document();
    for (auto _ : state)
        benchmark::DoNotOptimize(hvs_Zip::CompressBytes(data));
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(CompressDocument);

void DecompressDocument(benchmark::State &state)
{
    const QByteArray blob = hvs_Zip::CompressBytes(document());
    for (auto _ : state)
        benchmark::DoNotOptimize(hvs_Zip::DecompressBytes(blob));
    // Counts expanded bytes, not those of the blob, at the nominal 1 MiB.
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(DecompressDocument);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    kvbench::RunSpecified();
    benchmark::Shutdown();
    return 0;
}
