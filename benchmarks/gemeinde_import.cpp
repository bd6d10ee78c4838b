// Importing a 12,000-line municipality directory (read, checked, owners resolved, old rows
// replaced in one transaction) beside plain prepared inserts of the same rows in one transaction.
#include "bench_best.h"
#include "database/product_db.h"
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_progress.h"
#include "shell/admin/kvGemeindeschluessel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kvtest;

namespace {

// Counts the data lines; the heading comes on top. The loop in GemEnv relies on that: it stops
// once the list holds one line more than this number.
const int kGemLines = kvbench::Size(12000, 300);

// The database and the directory file that both measurements share. p works on fb, so fb is
// declared before it.
struct GemEnv {
    FbDatabase fb{FbMode::Embedded};
    std::unique_ptr<ProductDb> p;
    TempDir tmp;
    GemEnv()
    {
        p = std::make_unique<ProductDb>(fb, freshProductDatabase(fb, QStringLiteral("bench")));
        if (p->open() != iboNone)
            throw kv::Exception(QStringLiteral("Produktdatenbank nicht geöffnet"));
        // 16 states, 40 districts each, the rest municipalities
        QStringList lines{QStringLiteral("Satzart,Text,Land,RB,Kreis,VB,Gem,Name,a,b,c,d,e,PLZ")};
        // Runs on across the states instead of starting again at 1 in each.
        int district = 0;
        for (int i = 1; lines.size() <= kGemLines; ++i) {
            const int state = (i - 1) / 750 + 1;
            if ((i - 1) % 750 == 0)
                lines << QStringLiteral("10,,%1,,,,,Land Ä%1").arg(state);
            else if ((i - 1) % 19 == 1)
                lines << QStringLiteral("40,,%1,,%2,,,Kreis Ö%2").arg(state).arg(++district);
            else
                lines << QStringLiteral("60,,%1,,%2,,%3,\"Gemeinde %3, Stadt\",,,,,,%4").arg(state).arg(district).arg(i).arg(10000 + i);
        }
        QFile f(tmp.file(kvGemeindeschluessel::DateiName));
        f.open(QIODevice::WriteOnly);
        f.write(kv::toAnsi(lines.join(QStringLiteral("\r\n"))));
    }
};

GemEnv &gemEnv()
{
    // Built on first use and never deleted, so the database is not torn down among the static
    // objects at exit. All runs share it, and each one replaces the rows the run before left.
    static GemEnv *e = new GemEnv;
    return *e;
}

double importGem()
{
    // Fetched before the clock starts, so that building the environment is not charged to the
    // first import.
    GemEnv &e = gemEnv();
    QElapsedTimer t;
    t.start();
    kv::SilentProgress progress;
    kvGemeindeschluessel::Importieren(e.p->db, e.tmp.path(), progress);
    return double(t.nsecsElapsed()) / 1e9;
}

// The rows the import writes, taken from a parsed copy outside the timing, with plain inserts.
double rawGem()
{
    GemEnv &e = gemEnv();
    QFile f(e.tmp.file(kvGemeindeschluessel::DateiName));
    f.open(QIODevice::ReadOnly);
    const auto rows = kvGemeindeschluessel::Lesen(f.readAll());
    QElapsedTimer t;
    t.start();
    kv::fb::Transaction tr(e.p->db, "test", "tr");
    // The import replaces old rows, so the plain run also pays for deleting them; this also frees
    // the IDs, which start at the same number in every run.
    kv::fb::Statement del(e.p->db, tr, QStringLiteral("delete from KV_GEMEINDESCHL"));
    del.execute();
    kv::fb::Statement ins(e.p->db, tr, QStringLiteral("insert into KV_GEMEINDESCHL (ID, OWNER, SCHLUESSEL, NAME, PLZ, TYP) "
                                                      "values (:ID, :OWNER, :S, :N, :P, :T)"));
    qint64 id = 5000000;
    for (const auto &r : rows) {
        ins.param(QStringLiteral("ID")).setBigInt(++id);
        // Owner is the position of the owning row in the list, and IDs are given out in list order
        // from 5000001: owner 0 becomes 5000001, owner 5 becomes 5000006. A negative position
        // means no owner and is stored as 0.
        ins.param(QStringLiteral("OWNER")).setBigInt(r.Owner >= 0 ? 5000001 + r.Owner : 0);
        ins.param(QStringLiteral("S")).setBigInt(r.Schluessel);
        ins.param(QStringLiteral("N")).setString(r.Name);
        if (r.PLZ.isEmpty())
            ins.param(QStringLiteral("P")).setNull();
        else
            ins.param(QStringLiteral("P")).setString(r.PLZ);
        ins.param(QStringLiteral("T")).setInteger(r.Typ);
        ins.execute();
    }
    tr.commit();
    return double(t.nsecsElapsed()) / 1e9;
}

void BM_GemeindeImport(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(importGem());
    state.SetItemsProcessed(state.iterations() * kGemLines);
}
BENCHMARK(BM_GemeindeImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GemeindePlainInserts(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(rawGem());
    state.SetItemsProcessed(state.iterations() * kGemLines);
}
BENCHMARK(BM_GemeindePlainInserts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps the shortest of the runs, so a slow spell of the machine in one of them does not decide
// the ratio.
double bestGem(double (*run)())
{
    double t = 1e99;
    for (int i = 0; i < kvbench::Runs(3); ++i)
        t = std::min(t, run());
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // All the import runs finish before the plain ones begin, so the first plain run already has
    // the import's rows to delete. A ratio of 1.5 means the import takes half as long again.
    const double ours = bestGem(importGem), plain = bestGem(rawGem);
    std::printf("municipality import of %d lines: %.3f s, plain prepared inserts: %.3f s, ratio %.2f (goal at most 1.5)\n",
                kGemLines, ours, plain, ours / plain);
    kvbench::RunSpecified();
    benchmark::Shutdown();
    return 0;
}
