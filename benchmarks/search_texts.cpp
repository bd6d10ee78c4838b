// Display texts of a 10,000-row grid column of supplier keys (500 suppliers) through the
// supplier search, beside one select of those 500 texts, embedded engine.
#include "bench_best.h"
#include "database/product_db.h"

#include "database/product/kvInitialData.h"
#include "database/product/kvStdSearch.h"
#include "platform/data/kv_memdata.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_script.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv::fb;

namespace {

const int kRows = kvbench::Size(10000, 200);
const int kSuppliers = kvbench::Size(500, 20);

// One database and one in-memory column shared by all the walks. The product database is built on
// fb and therefore declared after it, so it is destroyed first.
struct Setup {
    kvtest::FbDatabase fb{kvtest::FbMode::Embedded};
    kvtest::ProductDb p{fb, fb.siblingPath(QStringLiteral("bench"))};
    TMemData ds;
    Setup()
    {
        p.open();
        kvInitialData::CreateInitialData(p.tr);
        p.exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(2012,'Molkerei',0)"));
        p.exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,JOB) values(2012,12,1,0)"));
        Transaction tr(p.db, "test", "tr");
        runScript(p.db, tr, {
            "SET TERM ^ ;",
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN",
            QStringLiteral(" WHILE (I < %1) DO BEGIN").arg(kSuppliers),
            "  INSERT INTO KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) VALUES (10000 + :I, 'Hof ' || :I, 'Hof Nummer ' || :I, 'Kiel', 0);",
            "  INSERT INTO KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) VALUES (10000 + :I, '2020-01-01', 2012, 0);",
            "  INSERT INTO KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,AKTIV,ANMELDUNG,JOB)",
            "   VALUES (20000 + :I, 2012, 10000 + :I, :I + 1, 1, '2020-01-01', 0);",
            "  I = I + 1; END END^",
            "SET TERM ; ^",
            "COMMIT;"});
        ds.AddField(QStringLiteral("LIEF_MOLK"), ftInteger);
        ds.Open();
        for (int r = 0; r < kRows; ++r) {
            ds.Append();
            // Spreads the suppliers over the rows. 7 and 500 have no common factor, so every 500
            // consecutive rows name each supplier once, and 10,000 rows name each one 20 times.
            // Row 100 gives 700 % 500 = 200, so the key is 20200, whose number is 201.
            // Neighbouring rows always differ, so no text can be reused from the row just before.
            ds.Fields(1)->SetAsInteger(20000 + (r * 7) % kSuppliers);
            ds.Post();
        }
    }
};

// The first caller pays for building the database and the column; later calls return the same
// object.
Setup &setup()
{
    static Setup *s = new Setup;
    return *s;
}

// A new search each time, so its cache starts empty as after the transaction started.
qint64 gridTexts()
{
    Setup &s = setup();
    Transaction tr(s.p.db, "test", "tr");
    // The search box lives for this call only, while the dataset it is attached to is shared and
    // lives on.
    TkvSearchBox box;
    box.SetDatabase(&s.p.db, &tr);
    box.SetDataSet(&s.ds);
    box.SetMolkerei(2012);
    // The cast relies on the class name passed to AddItem() on the same line; the two have to stay
    // in step.
    static_cast<TkvsAdresse *>(box.AddItem(QStringLiteral("LIEF_MOLK"), QStringLiteral("TkvsAdresse")).Properties())
        ->SetUmfang(TKVAdresse::adLieferant);
    TField *f = s.ds.FieldByName(QStringLiteral("LIEF_MOLK"));
    qint64 n = 0;
    for (int r = 0; r < s.ds.DisplayCount(); ++r) {
        // The scope lasts for one turn of the loop, so the text is asked for while row r is the
        // one selected.
        TDataSet::TRecordScope scope(s.ds, r);
        n += f->DisplayText().size();
    }
    // The field outlives the box, so its handlers are cleared before the box is destroyed.
    // Otherwise plainTexts(), which reads the same field, could call into a search that is gone,
    // and would not measure the bare column.
    f->OnGetText = nullptr;
    f->OnSetText = nullptr;
    return n;
}

// The same walk over the column without a search: what the grid costs by itself.
qint64 plainTexts()
{
    Setup &s = setup();
    TField *f = s.ds.FieldByName(QStringLiteral("LIEF_MOLK"));
    qint64 n = 0;
    for (int r = 0; r < s.ds.DisplayCount(); ++r) {
        TDataSet::TRecordScope scope(s.ds, r);
        n += f->DisplayText().size();
    }
    return n;
}

// Formats the numbers as well as fetching them, so the baseline also ends in finished texts: 201
// becomes "000201". With 500 suppliers the sum of the lengths is 3000.
qint64 oneSelect()
{
    Setup &s = setup();
    Transaction tr(s.p.db, "test", "tr");
    Statement q(s.p.db, tr, QStringLiteral("select NUMMER from KV_LIEF_MOLK where MOLKEREI=2012"));
    q.execute();
    qint64 n = 0;
    while (q.next())
        n += kv::FormatFloat(QStringLiteral("000000"), q.field(0).asInteger()).size();
    return n;
}

void BM_GridColumnTexts(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(gridTexts());
}
// No iteration count is fixed, unlike for runs that take seconds: the library repeats this short
// one until its measuring time is reached.
BENCHMARK(BM_GridColumnTexts)->Unit(benchmark::kMillisecond);

void BM_OneSelectOfTheTexts(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(oneSelect());
}
BENCHMARK(BM_OneSelectOfTheTexts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Receive the character counts that the functions return; only the times are printed.
    qint64 rows = 0, selectRows = 0;
    double grid = 0, select = 0;
    // taken in turns and many times: the runs are a few milliseconds, a busy machine's pauses as long
    kvbench::BestInTurns(gridTexts, rows, grid, oneSelect, selectRows, select, 20);
    // Runs after the comparison on the field whose handlers gridTexts() has cleared, and so shows
    // how much of the grid time is spent without any search. It reuses rows, whose earlier count
    // is no longer needed.
    const double plain = kvbench::BestMs(plainTexts, rows);
    std::printf("the same column without search (plain numbers): %.2f ms\n", plain);
    std::printf("grid column, 10000 display texts over 500 suppliers: %.2f ms\n"
                "baseline, one select of the 500 texts: %.2f ms\nratio: %.2f (goal: at most 1.5)\n",
                grid, select, grid / select);
    // The registered benchmarks come after the summary and measure the same functions once more
    // under the library's own timing.
    kvbench::RunSpecified();
    benchmark::Shutdown();
    return 0;
}
