// The supplier page of an information recipient responsible for a whole federal state with
// 10,000 suppliers, computed as the window does (list reopened into the grid), beside the plain
// select of KVP_ID_LIEFERANTEN in the same run, embedded engine.
#include "bench_best.h"
#include "database/product_db.h"

#include "platform/fb/kv_fb_script.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_messages.h"
#include "shell/addresses/kvLieferant.h"
#include "shell/addresses/ui/fm_ErfInfoEmpf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv::fb;

namespace {

constexpr int kRecipient = 3000;

struct Setup {
    kvtest::FbDatabase fb{kvtest::FbMode::Embedded};
    kvtest::ProductDb p{fb, kvtest::freshProductDatabase(fb, QStringLiteral("bench"))};
    Setup()
    {
        p.open();
        p.tr.commitIfActive();
        p.exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(2012,'Molkerei',0)"));
        p.exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,JOB) values(2012,12,1,0)"));
        p.exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(3000,'Landesamt',0)"));
        p.exec(QStringLiteral("insert into KV_INFOEMPF(ID,NUMMER,TYP,AKTIV,JOB) values(3000,1,1,1,0)"));
        p.exec(QStringLiteral("insert into KV_IEMPF_KREISE(IEMPF,LAND,JOB) values(3000,5,0)"));
        Transaction tr(p.db, "test", "tr");
        runScript(p.db, tr, {
            "SET TERM ^ ;",
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN",
            QStringLiteral(" WHILE (I < %1) DO BEGIN").arg(kvbench::Size(10000, 200)),
            "  INSERT INTO KV_ADRESSE(ID,KURZ,NAME1,ORT,LAND,RBEZ,KREIS,JOB) VALUES (100000 + :I, 'Hof ' || :I, 'Hof Nummer ' || :I, 'Kiel', 5, 1 + mod(:I, 4), 1 + mod(:I, 20), 0);",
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
    static Setup *s = new Setup;
    return *s;
}

// The window's way: the page shown, the list marked out of date and computed into the grid.
qint64 windowPage()
{
    Setup &s = setup();
    static TfmErfInfoEmpf *f = [&] {
        auto *w = new TfmErfInfoEmpf(s.p.db);
        w->SelectAddress(kRecipient);
        // the page "&Lieferanten", where the suppliers' grid stands
        w->pcDetail()->setCurrentWidget(w->findChild<kvui::TkvGrid *>(QStringLiteral("grIEmpf_Lief"))->parentWidget());
        QApplication::processEvents();
        return w;
    }();
    kvui::SendMessage(f, TfmErfInfoEmpf::WM_IEMPF_LIEFERANTEN, 1, 0);
    auto *suppliers = f->findChild<kvui::TkvGrid *>(QStringLiteral("grIEmpf_Lief"));
    suppliers->parentWidget()->grab();
    return suppliers->DataSource()->DataSet()->RecordCount();
}

// The plain select of the procedure, every row read.
qint64 plainSelect()
{
    Setup &s = setup();
    Transaction tr(s.p.db, "test", "tr");
    Statement q(s.p.db, tr, kvInfoEmpf::SuppliersSql());
    q.param(QStringLiteral("ID")).setInteger(kRecipient);
    q.execute();
    qint64 n = 0;
    while (q.next())
        n += q.field(5).asInteger() > 0;
    return n;
}

void BM_RecipientSupplierPage(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(windowPage());
}
BENCHMARK(BM_RecipientSupplierPage)->Unit(benchmark::kMillisecond);

void BM_PlainIdLieferanten(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(plainSelect());
}
BENCHMARK(BM_PlainIdLieferanten)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    kvbench::PrintBeside("recipient's supplier page, a federal state with 10000 suppliers, into the grid", windowPage,
                         "plain select of KVP_ID_LIEFERANTEN", plainSelect, 2);
    kvbench::RunSpecified();
    benchmark::Shutdown();
    delete &setup(); // its temporary folders go with it
    return 0;
}
