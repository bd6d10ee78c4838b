// Opening a query dataset (select copied into memory) beside a plain statement loop over the
// same select on the same attachment: 100,000 rows of 10 columns, embedded engine.
#include "bench_best.h"
#include "support/fb_database.h"

#include "database/data/hvsFIBQuery.h"
#include "platform/fb/kv_fb_script.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv::fb;

namespace {

// The seed block and the items-per-iteration figures both take their row count from here, so the
// reported rows per second stay right when the size changes.
const int kRows = kvbench::Size(100000, 2000);
const QString kSelect = QStringLiteral("select ID, KLEIN, GROSS, BETRAG, WERT, TAG, ZEIT, NAME, KURZ, NR from T");

kvtest::FbDatabase &database()
{
    // The first call builds and fills the table, and later calls get the same object. It is held
    // by pointer so that main can delete it at a chosen moment; a call after that would hand out a
    // dead reference.
    static kvtest::FbDatabase *fb = [] {
        auto *d = new kvtest::FbDatabase(kvtest::FbMode::Embedded);
        Transaction tr(d->db(), "test", "tr");
        // SET TERM makes ^ the terminator, so the semicolons inside the block do not cut it into
        // pieces. The first COMMIT is needed because Firebird must commit a new table before rows
        // can go into it. For I = 10 the row gets KLEIN 10, GROSS 10000, WERT 5.0, TAG 2015-01-11
        // and KURZ 'K10'.
        runScript(d->db(), tr, {
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, KLEIN SMALLINT, GROSS BIGINT, BETRAG NUMERIC(15,4),"
            " WERT DOUBLE PRECISION, TAG DATE, ZEIT TIMESTAMP, NAME VARCHAR(40), KURZ CHAR(10), NR INTEGER);",
            "COMMIT;",
            "SET TERM ^ ;",
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN",
            QStringLiteral(" WHILE (I < %1) DO BEGIN").arg(kRows),
            "  INSERT INTO T VALUES (:I, MOD(:I, 100), :I * 1000, :I / 7.0, :I * 0.5, DATEADD(MOD(:I, 3000) DAY TO DATE '2015-01-01'),",
            "   TIMESTAMP '2020-01-01 10:00:00', 'Lieferant ' || :I, 'K' || MOD(:I, 97), :I);",
            "  I = I + 1; END END^",
            "SET TERM ; ^",
            "COMMIT;"});
        return d;
    }();
    return *fb;
}

qint64 plainRead(Transaction &tr)
{
    Statement q(database().db(), tr, kSelect);
    q.execute();
    qint64 n = 0;
    while (q.next()) {
        // Field indexes start at 0 here, while Fields() in queryRead is counted from 1; both loops
        // touch the same ten columns.
        for (int i = 0; i < 10; ++i)
            benchmark::DoNotOptimize(q.field(i).value());
        ++n;
    }
    q.close();
    return n;
}

// The query object holds on to a database and a transaction it does not own. Being local, it is
// gone before the caller's transaction ends.
qint64 queryRead(Transaction &tr)
{
    ThvsFIBQuery q;
    q.SetDatabase(&database().db());
    q.SetTransaction(&tr);
    q.SetSQL(kSelect);
    q.Open();
    qint64 n = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        for (int i = 1; i <= 10; ++i)
            benchmark::DoNotOptimize(q.Fields(i)->Value());
        ++n;
    }
    return n;
}

void BM_PlainStatementLoop(benchmark::State &state)
{
    // Created before the loop, so starting a transaction is not part of the measured iterations;
    // plainRun and queryRun do include it.
    Transaction tr(database().db(), "test", "tr");
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRead(tr));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainStatementLoop)->Unit(benchmark::kMillisecond);

void BM_FIBQueryOpenAndIterate(benchmark::State &state)
{
    Transaction tr(database().db(), "test", "tr");
    for (auto _ : state)
        benchmark::DoNotOptimize(queryRead(tr));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FIBQueryOpenAndIterate)->Unit(benchmark::kMillisecond);

// Each side on a transaction of its own, as the printed comparison takes them in turns.
qint64 plainRun()
{
    Transaction tr(database().db(), "test", "tr");
    return plainRead(tr);
}

qint64 queryRun()
{
    Transaction tr(database().db(), "test", "tr");
    return queryRead(tr);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    kvbench::PrintBeside("ThvsFIBQuery open+iterate", queryRun, "plain statement loop", plainRun, 1.1);
    kvbench::RunSpecified();
    benchmark::Shutdown();
    // Comes last because each benchmark and both printed runs reach the table through database().
    delete &database();
    return 0;
}
