// The supplier selection over 10,000 memberships, search "1", into the result grid of the
// window, beside the plain select of KVP_AUSW_LIEFERANT with the same parameters, embedded engine.
#include "bench_best.h"
#include "database/product_db.h"

#include "platform/fb/kv_fb_script.h"
#include "platform/ui/kv_grid.h"
#include "shell/addresses/kvAdressen.h"
#include "shell/addresses/ui/fm_AuswLieferant.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv::fb;

namespace {

// One dairy, 2012, with 10,000 suppliers (200 in the smoke run), each holding one membership. Both
// sides of the comparison read this same database.
struct Setup {
    kvtest::FbDatabase fb{kvtest::FbMode::Embedded};
    kvtest::ProductDb p{fb, kvtest::freshProductDatabase(fb, QStringLiteral("bench"))};
    Setup()
    {
        p.open();
        p.tr.commitIfActive();
        p.exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(2012,'Molkerei',0)"));
        p.exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,JOB) values(2012,12,1,0)"));
        Transaction tr(p.db, "test", "tr");
        // The loop counter yields all keys: I = 0 gives address and supplier 100000, membership
        // 200000 and supplier number 1; I = 9999 gives number 10000.
        runScript(p.db, tr, {
            "SET TERM ^ ;",
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN",
            QStringLiteral(" WHILE (I < %1) DO BEGIN").arg(kvbench::Size(10000, 200)),
            "  INSERT INTO KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) VALUES (100000 + :I, 'Hof ' || :I, 'Hof Nummer ' || :I, 'Kiel', 0);",
            "  INSERT INTO KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) VALUES (100000 + :I, '2020-01-01', 2012, 0);",
            "  INSERT INTO KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,AKTIV,ANMELDUNG,JOB)",
            "   VALUES (200000 + :I, 2012, 100000 + :I, :I + 1, 1, '2020-01-01', 0);",
            "  I = I + 1; END END^",
            "SET TERM ; ^",
            "COMMIT;"});
    }
};

Setup &setup()
{
    // Built on the first call and held by a plain pointer, so nothing destroys it at exit; main
    // deletes it through the reference. The pointer is not reset, so setup() must not be called
    // after that.
    static Setup *s = new Setup;
    return *s;
}

kvAdressen::AuswLieferant::TSuche suche()
{
    kvAdressen::AuswLieferant::TSuche s;
    // Must stay equal to the NUMMER that windowSearch posts, or the two sides search for different
    // things.
    s.Nummer = QStringLiteral("1");
    return s;
}

// The window's way: parameters posted, the procedure opened into the grid's dataset, the grid shown.
qint64 windowSearch()
{
    Setup &s = setup();
    TfmAuswLieferant f(s.p.db);
    f.memSuche.FieldByName(QStringLiteral("NUMMER"))->SetAsString(QStringLiteral("1"));
    f.ShowResults();
    // Renders the grid into a pixmap, so the drawing is part of the measured time too.
    f.Grid()->grab();
    return f.Query().RecordCount();
}

// The plain select of the procedure with the same parameters, every row read.
qint64 plainSelect()
{
    Setup &s = setup();
    Transaction tr(s.p.db, "test", "tr");
    Statement q(s.p.db, tr, kvAdressen::AuswLieferant::SelectSql(QStringLiteral("Nummer")));
    hvs_FIBTools::BindParams(q, kvAdressen::AuswLieferant::Params(suche()));
    q.execute();
    // Counts the rows whose second column is above zero, which also makes the loop read a field of
    // each row.
    qint64 n = 0;
    while (q.next())
        n += q.field(1).asInteger() > 0;
    return n;
}

void BM_SupplierSelectionWindow(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(windowSearch());
}
BENCHMARK(BM_SupplierSelectionWindow)->Unit(benchmark::kMillisecond);

void BM_PlainProcedureSelect(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(plainSelect());
}
BENCHMARK(BM_PlainProcedureSelect)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to precede QApplication, which chooses its platform plugin on construction; "offscreen"
    // lets the window be rendered without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The first windowSearch here also builds the database; taking the best of several runs keeps
    // that cost out of the printed figure.
    kvbench::PrintBeside("supplier selection, search \"1\" over 10000 memberships into the grid", windowSearch,
                         "plain select of KVP_AUSW_LIEFERANT", plainSelect, 2);
    kvbench::RunSpecified();
    benchmark::Shutdown();
    delete &setup(); // its temporary folders go with it
    return 0;
}
