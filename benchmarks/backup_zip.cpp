// The backup streamed into the day's zip archive beside the plain streamed backup into a file, on
// a database of 200,000 result rows (embedded engine; the server when one listens).
#include "bench_best.h"
#include "support/fb_database.h"

#include "database/tools/Datensicherung.h"
#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_services.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using kvtest::FbMode;

namespace {

// Must stand above kScript, which reads it during static initialisation; within a file that
// follows the order of definition.
const int kRows = kvbench::Size(200000, 2000);

// The row number spreads the values: I = 3001 gives LIEF_MOLK 1, a date 301 days after 2024-01-01,
// FETT 4.01 and EIWEISS 3.61.
const QStringList kScript = {
    "CREATE TABLE KV_UERGEBNIS (ID INTEGER NOT NULL PRIMARY KEY, LIEF_MOLK INTEGER NOT NULL, PDATUM DATE,",
    "  FETT NUMERIC(9,4), EIWEISS NUMERIC(9,4), ZELLZAHL INTEGER, KEIMZAHL INTEGER, GEFRIERPUNKT INTEGER,",
    "  STATUS SMALLINT, KORR TIMESTAMP, JOB INTEGER NOT NULL);",
    "COMMIT;",
    "SET TERM ^;",
    "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN",
    QStringLiteral("  WHILE (I < %1) DO BEGIN").arg(kRows),
    "    INSERT INTO KV_UERGEBNIS VALUES (:I, MOD(:I, 3000), DATEADD(MOD(:I, 900) DAY TO DATE '2024-01-01'),",
    "      4 + MOD(:I, 100) / 100.0, 3 + MOD(:I, 70) / 100.0, MOD(:I * 7, 400000), MOD(:I * 13, 100000),",
    "      -520 + MOD(:I, 30), MOD(:I, 4), CURRENT_TIMESTAMP, MOD(:I, 500));",
    "    I = I + 1;",
    "  END",
    "END^",
    "SET TERM ;^",
    "COMMIT;"};

std::map<std::string, double> g_secs; // best seconds by "<mode>/<kind>"
// One filled database per mode, shared by both benchmarks, so each pair backs up the same rows.
std::map<FbMode, std::unique_ptr<kvtest::FbDatabase>> g_db;

const char *modeName(FbMode m) { return m == FbMode::Server ? "server" : "embedded"; }

kvtest::FbDatabase *database(benchmark::State &state, FbMode mode)
{
    // The null result tells run() to leave before its loop; the state has been marked as skipped
    // by then.
    if (mode == FbMode::Server && !kvtest::serverListening()) {
        kvbench::SkipPart(state, "no Firebird server listening");
        return nullptr;
    }
    auto &db = g_db[mode];
    // Filled on the first request for a mode, outside the timed loop.
    if (!db) {
        db = std::make_unique<kvtest::FbDatabase>(mode);
        kv::fb::Transaction tr(db->db(), "test", "tr");
        kv::fb::runScript(db->db(), tr, kScript);
    }
    return db.get();
}

void run(benchmark::State &state, bool zip)
{
    const auto mode = static_cast<FbMode>(state.range(0));
    kvtest::FbDatabase *db = database(state, mode);
    if (!db)
        return;
    kvtest::TempDir dir;
    double best = 1e9;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (zip) {
            // The fixed date makes all iterations work on the archive of the same day.
            Datensicherung::BackupToZip(db->serviceTarget(), db->path(), dir.path(), QDate(2026, 12, 14));
        } else {
            // Lets each iteration write a new file; on the first there is nothing to remove and
            // the call merely returns false.
            QFile::remove(dir.file(QStringLiteral("Korvanel.fbk")));
            kv::fb::Services(db->serviceTarget()).backupToFile(db->path(), dir.file(QStringLiteral("Korvanel.fbk")));
        }
        const double secs = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(secs);
        best = std::min(best, secs);
    }
    // Keys look like "embedded/zip" and "embedded/file"; main pairs them by the part before the
    // slash. A skipped mode leaves no entry.
    g_secs[std::string(modeName(mode)) + (zip ? "/zip" : "/file")] = best;
}

void BM_BackupToFile(benchmark::State &state) { run(state, false); }
void BM_BackupToZip(benchmark::State &state) { run(state, true); }

// The mode travels as an integer argument and is cast back from state.range(0). Manual time means
// the reported figure is what run() hands to SetIterationTime.
BENCHMARK(BM_BackupToFile)->Arg(int(FbMode::Embedded))->Arg(int(FbMode::Server))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BackupToZip)->Arg(int(FbMode::Embedded))->Arg(int(FbMode::Server))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    kvbench::RunSpecified();
    for (FbMode m : {FbMode::Embedded, FbMode::Server}) {
        const std::string n = modeName(m);
        // Tested with count because operator[] would insert a zero for a missing key. A mode that
        // was skipped or filtered out prints nothing.
        if (g_secs.count(n + "/zip") && g_secs.count(n + "/file"))
            std::printf("%s: backup into zip %.3f s, plain streamed backup into a file (baseline) %.3f s, ratio %.2f (goal <= 1.5)\n",
                        n.c_str(), g_secs[n + "/zip"], g_secs[n + "/file"], g_secs[n + "/zip"] / g_secs[n + "/file"]);
    }
    // Destroys the databases while main still runs, not during static destruction after it.
    g_db.clear();
    benchmark::Shutdown();
    return 0;
}
