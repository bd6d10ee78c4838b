// The monthly rating of one dairy (10,000 memberships × 30 results over the three-month window,
// embedded engine) beside one plain SQL pass that reads the same results and values.
#include "bench_best.h"
#include "support/fb_database.h"

#include "database/product/kvInitialData.h"
#include "database/product/kvSchema.h"
#include "database/schema/hvsFIBDef.h"
#include "lab/rating/dm_Bew.h"
#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QCoreApplication>
#include <algorithm>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv::fb;

namespace {

// KV_BENCH_MEMBERS makes a smaller dairy for a quick figure.
const int kMembers = qEnvironmentVariableIntValue("KV_BENCH_MEMBERS") > 0 ? qEnvironmentVariableIntValue("KV_BENCH_MEMBERS") : kvbench::Size(10000, 50);
// The key of the one dairy the setup creates. The insert scripts below spell out 5001 as a
// literal, so the two must change together; otherwise the rating and the plain read would look for
// a dairy that has no memberships.
constexpr int kDairy = 5001;
// The first day of the rated month. The setup dates its results backwards from 2024-05-31 in steps
// of three days, so the 30th lies 87 days earlier, on 2024-03-05, and all of them fall between
// 2024-03-01 and 2024-06-01.
const QDate kMonth(2024, 5, 1);

// Holds the database for the whole program run. The order of the members matters: they are
// destroyed from last to first, so the definition and the transaction go before the database they
// point to, and the holder of the database files goes last.
struct RatingDb {
    kvtest::FbDatabase holder{kvtest::FbMode::Embedded};
    Database db;
    Transaction tr{db, "test", "tr"};
    THvsFIBDef def;
    RatingDb()
    {
        holder.configure(db, holder.siblingPath(QStringLiteral("rating_bench")));
        def.Database = &db;
        def.Transaction = &tr;
        kvSchema::Fill(def);
        def.Open(kv::TDateTime::encode(2026, 6, 1));
        kvInitialData::CreateInitialData(tr);
        // The scripts below run in transactions of their own, which cannot see uncommitted rows of
        // this one. Without the commit, the updates of the rows with ID 1 would find nothing to
        // change.
        tr.commitIfActive();
        Transaction t(db, "test", "t");
        runScript(db, t, {
            "UPDATE KV_ADRESSE SET LAND=9 WHERE ID=1;",
            "UPDATE KV_LABOR SET GK1_KZ=100, GK2_KZ=0, ZZ_NOTI=400, KZ_NOTI=100 WHERE ID=1;",
            "INSERT INTO KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) VALUES(900,9,0,0);",
            "INSERT INTO KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) VALUES(901,900,1,1,3,1,0,0);",
            "INSERT INTO KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) VALUES(902,900,5,3,0,3,0,0);",
            "INSERT INTO KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) VALUES(903,900,6,3,0,3,0,0);",
            "INSERT INTO KV_ADRESSE(ID,KURZ,JOB) VALUES(5001,'M',0);",
            "INSERT INTO KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) VALUES(5001,1,1,'2020-01-01',0);",
            "COMMIT;"});
        // in blocks with a commit after each: one statement inserting every row grows its undo
        // log without end and never finishes at 10,000 memberships
        for (int from = 0; from < kMembers; from += 500) {
            Transaction b(db, "test", "b");
            // The statement terminator is switched because the block itself contains semicolons.
            // Keys are computed, not drawn from a generator: membership I = 1 gets ID 10001, its
            // result J = 2 gets U = 100000 + 30 + 2 = 100032, and the three values of that result
            // get 300096 to 300098. The factors 30 and 3 keep these ranges from overlapping, so
            // they must follow any change in the number of results or values.
            runScript(db, b, {
                "SET TERM ^ ;",
                QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = %1; DECLARE J INTEGER; DECLARE U INTEGER; BEGIN").arg(from),
                QStringLiteral(" WHILE (I < %1) DO BEGIN").arg(std::min(from + 500, kMembers)),
                "  INSERT INTO KV_ADRESSE(ID,KURZ,JOB) VALUES(10000 + :I, 'L', 0);",
                "  INSERT INTO KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) VALUES(10000 + :I, '2020-01-01', 5001, 0);",
                "  INSERT INTO KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) VALUES(10000 + :I, 5001, 10000 + :I, :I, '2020-01-01', 1, 0);",
                "  J = 0;",
                "  WHILE (J < 30) DO BEGIN",
                "   U = 100000 + :I * 30 + :J;",
                "   INSERT INTO KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) VALUES(:U, 10000 + :I, DATEADD(-(:J * 3) DAY TO DATE '2024-05-31'), 1, 0);",
                "   INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,JOB) VALUES(:U * 3, :U, 1, 4 + MOD(:J, 5) / 10.0, 1, 0, 0);",
                "   INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,JOB) VALUES(:U * 3 + 1, :U, 5, 150 + MOD(:I + :J, 300), 1, 0, 0);",
                "   INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,JOB) VALUES(:U * 3 + 2, :U, 6, 20 + MOD(:I * :J, 90), 1, 0, 0);",
                "   J = J + 1; END",
                "  I = I + 1; END END^",
                "SET TERM ; ^",
                "COMMIT;"});
        }
    }
};

// Builds the database on the first call and returns the same object afterwards. main() makes that
// first call before any timing, so the setup is not counted in a measured run.
RatingDb &database()
{
    static RatingDb *d = new RatingDb;
    return *d;
}

// Takes no parameters so that it fits the function pointer of seconds() as well as the benchmark
// loop.
qint64 rate()
{
    return dm_Bew::RunBewertung(database().db, 0, kDairy, 0, 1, kMonth, nullptr, false, QDate(2025, 1, 1));
}

// The same results and values, read once in one pass.
qint64 plainRead()
{
    Transaction tr(database().db, "test", "tr");
    Statement q(database().db, tr,
                QStringLiteral("select U.ID, U.LIEF_MOLK, U.PDATUM, W.ART, W.WERT from KV_LIEF_MOLK L "
                               "join KV_UERGEBNIS U on U.LIEF_MOLK=L.ID join KV_UERG_AWERTE W on W.UERGEBNIS=U.ID "
                               "where L.MOLKEREI=:M and U.PDATUM >= :VON and U.PDATUM < :BIS and U.P_BKZ <= 5 "
                               "and U.UERGEBNIS_MW is null and W.BKZ <= 5 order by L.ID, U.PDATUM desc"));
    q.param(QStringLiteral("M")).setInteger(kDairy);
    // The window is half open: two months back from 2024-05-01 gives 2024-03-01, which is
    // included, and one month on gives 2024-06-01, which is not. A result with a time on the last
    // day of May would therefore still count.
    q.param(QStringLiteral("VON")).setDate(kMonth.addMonths(-2));
    q.param(QStringLiteral("BIS")).setDate(kMonth.addMonths(1));
    q.execute();
    qint64 n = 0;
    while (q.next()) {
        // All five selected columns are fetched, so the cost of reading the values is part of the
        // baseline; DoNotOptimize keeps the compiler from dropping the unused results. The count
        // rises by one per value, not per result.
        for (int i = 0; i < 5; ++i)
            benchmark::DoNotOptimize(q.field(i).value());
        ++n;
    }
    q.close();
    tr.commit();
    return n;
}

double seconds(qint64 (*work)())
{
    QElapsedTimer t;
    t.start();
    benchmark::DoNotOptimize(work());
    return double(t.nsecsElapsed()) / 1e9;
}

void BM_RatingRunOfADairyMonth(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(rate());
    // Items are memberships, not results or values. The plain read below counts the same way, so
    // the two items-per-second figures can be compared directly.
    state.SetItemsProcessed(state.iterations() * kMembers);
}
// The iteration count is fixed at one; otherwise the library would choose it itself and could
// repeat this long run to reach its minimum measuring time.
BENCHMARK(BM_RatingRunOfADairyMonth)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PlainReadOfTheSameSamples(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRead());
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_PlainReadOfTheSameSamples)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Line buffering makes each finished line appear at once even when the output goes to a pipe
    // or file. It has to be set before anything is written to stdout.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    benchmark::Initialize(&argc, argv);
    database();
    // the first run inserts the ratings and their links; the compared ones rate the month again
    const double first = seconds(rate);
    // Measured between the two rating runs. Only the second run enters the ratio: 12 s beside a
    // plain read of 4 s would print 3.00.
    const double plain = seconds(plainRead);
    const double run = seconds(rate);
    std::printf("first rating run (inserts every row), %d memberships: %.2f s\n"
                "rating run, %d memberships x 30 results: %.2f s\nplain SQL pass over the same samples: %.2f s\n"
                "ratio (run / plain): %.2f\n", kMembers, first, kMembers, run, plain, run / plain);
    kvbench::RunSpecified();
    benchmark::Shutdown();
    // Frees the object behind the static pointer, and with it the holder of the database files.
    // The pointer is not reset, so database() must not be called after this.
    delete &database();
    return 0;
}
