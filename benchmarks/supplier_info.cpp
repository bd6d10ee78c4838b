// The supplier information window paging with F8 through the 500 active suppliers of a dairy,
// each with twelve months of 30 results (fat and cells), the result page's "Verlauf" tab shown
// off screen, beside the same statements run plainly (paging select, header, address-page
// histories, twelve months of results, the month's rating and its history), embedded engine.
#include "bench_best.h"
#include "database/product_db.h"
#include "database_dm/dm_test.h"

#include "database/dm/dm_DB.h"
#include "foundation/Hvs_ini.h"
#include "lab/suppliers/kvInfoLieferant.h"
#include "lab/suppliers/ui/fm_InfoLieferant.h"
#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_services.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

using namespace kv::fb;

namespace {

const int kSuppliers = kvbench::Size(500, 10);
const QDate kMonth(2017, 3, 15);

struct Setup {
    kvtest::FbDatabase fb{kvtest::FbMode::Embedded};
    QString path = kvtest::freshProductDatabase(fb, QStringLiteral("bench"));
    kvtest::OwnSettings settings;
    std::unique_ptr<kvtest::DmDB> dm;
    std::unique_ptr<TfmInfoLieferant> window;
    Setup()
    {
        QElapsedTimer seedT;
        seedT.start();
        // The seed writes half a million rows: without waiting for every page to reach the disk
        // (the run measures with the database's setting as it was).
        kv::fb::Services services(fb.serviceTarget());
        services.setForcedWrites(path, false);
        {
            kvtest::ProductDb p(fb, path);
            p.open();
            p.tr.commitIfActive();
            p.exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(2012,'Molkerei',0)"));
            p.exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(2012,12,1,'2010-01-01',0)"));
            Transaction tr(p.db, "test", "tr");
            // The results' insert trigger computes the day's mean (below, once per day that has
            // one); the values' trigger and the cache trigger find nothing to do for new suppliers
            // without means. They sleep during the bulk insert, and so do the indexes that are no
            // constraint's (as the schema has them now): built afterwards in one sort each
            // instead of one entry per row.
            QStringList indexes, off, on;
            {
                Statement q(p.db, tr, QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES where RDB$RELATION_NAME in "
                                                     "('KV_UERGEBNIS', 'KV_UERG_AWERTE') and RDB$INDEX_NAME starting with 'IDX_' "
                                                     // one a stored plan names stays awake: its procedure cannot run without it
                                                     "and not exists (select 1 from RDB$PROCEDURES p where p.RDB$PROCEDURE_SOURCE "
                                                     "containing trim(RDB$INDICES.RDB$INDEX_NAME)) "
                                                     "and not exists (select 1 from RDB$TRIGGERS g where g.RDB$TRIGGER_SOURCE "
                                                     "containing trim(RDB$INDICES.RDB$INDEX_NAME))"));
                q.execute();
                while (q.next())
                    indexes << q.field(0).asString();
            }
            for (const QString &ix : indexes) {
                off << QStringLiteral("ALTER INDEX %1 INACTIVE;").arg(ix);
                on << QStringLiteral("ALTER INDEX %1 ACTIVE;").arg(ix);
            }
            runScript(p.db, tr, QStringList{
                "ALTER TRIGGER KV_UERGEBNIS_AFT_INS INACTIVE;",
                "ALTER TRIGGER KV_UERGEBNIS_CACHE INACTIVE;",
                "ALTER TRIGGER KV_UERG_AWERTE_AFT_INS INACTIVE;"} + off + QStringList{
                "COMMIT;",
                "SET TERM ^ ;",
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE M INTEGER; DECLARE D INTEGER; DECLARE U INTEGER;",
                " DECLARE T TIMESTAMP; BEGIN",
                QStringLiteral(" WHILE (I < %1) DO BEGIN").arg(kSuppliers),
                "  INSERT INTO KV_ADRESSE(ID,KURZ,NAME1,STRASSE,PLZ,ORT,JOB) VALUES (100000 + :I, 'Hof ' || :I, 'Hof Nummer ' || :I,",
                "   'Deichweg ' || :I, '26789', 'Leer', 0);",
                "  INSERT INTO KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) VALUES (100000 + :I, '2010-01-01', 2012, 0);",
                "  INSERT INTO KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,AKTIV,ANMELDUNG,JOB)",
                "   VALUES (200000 + :I, 2012, 100000 + :I, :I + 1, 1, '2010-01-01', 0);",
                "  M = 0;",
                "  WHILE (M < 12) DO BEGIN",
                "   D = 0;",
                "   WHILE (D < 30) DO BEGIN",
                "    T = dateadd(D day to dateadd(M month to timestamp '2016-04-01 06:15:00'));",
                "    U = gen_id(KV_UERGEBNIS, 1);",
                "    INSERT INTO KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) VALUES (:U, 200000 + :I, :T, 1, 0, 1000, 1);",
                "    INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB)",
                "     VALUES (gen_id(KV_UERG_AWERTE, 1), :U, cast(:T as date) + 1, 1, 4.1, 1, 0, 1);",
                "    INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB)",
                "     VALUES (gen_id(KV_UERG_AWERTE, 1), :U, cast(:T as date) + 1, 5, 180000 + :D * 1000, 1, 0, 1);",
                "    D = D + 1; END",
                "   M = M + 1; END",
                "  I = I + 1; END END^",
                "SET TERM ; ^",
                "ALTER TRIGGER KV_UERGEBNIS_AFT_INS ACTIVE;",
                "ALTER TRIGGER KV_UERGEBNIS_CACHE ACTIVE;",
                "ALTER TRIGGER KV_UERG_AWERTE_AFT_INS ACTIVE;",
                "COMMIT;"} + on + QStringList{
                // the plans below are made for the filled tables
                "SET STATISTICS INDEX FK_KV_UERGEBNIS_LIEF_MOLK;",
                "SET STATISTICS INDEX FK_KV_UERG_AWERTE_UERGEBNIS;",
                "SET STATISTICS INDEX PK_KV_UERGEBNIS;",
                "SET STATISTICS INDEX PK_KV_UERG_AWERTE;",
                "COMMIT;"});
        }
        {
            // Then the product's own procedure once for every day with more than one result (the
            // 29th and 30th of February fall on the 1st and 2nd of March): the same means, inputs
            // marked the same, as the trigger writes. On an attachment of its own, whose plans see
            // the filled tables; those of the filling one were made for empty ones.
            Database db;
            fb.configure(db, path);
            db.open();
            Transaction tr(db, "test", "tr");
            runScript(db, tr, {"SET TERM ^ ;",
                               "EXECUTE BLOCK AS DECLARE U INTEGER; BEGIN",
                               " FOR SELECT MIN(ID) FROM KV_UERGEBNIS WHERE P_BKZ <> 5 GROUP BY LIEF_MOLK, CAST(PDATUM AS DATE)",
                               "  HAVING COUNT(*) > 1 INTO :U DO",
                               "   EXECUTE PROCEDURE KVP_SYNC_MW_UERGEBNIS(:U, NULL, 1);",
                               " END^",
                               "SET TERM ; ^",
                               "COMMIT;"});
        }
        services.setForcedWrites(path, true);
        std::fprintf(stderr, "seed: %.1f s\n", seedT.elapsed() / 1000.0);
        settings.ini.WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QStringLiteral("ADM"));
        Hvs_ini::IniFile().WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QStringLiteral("ADM"));
        dm = std::make_unique<kvtest::DmDB>(fb, path);
        if (!(*dm)->DataModuleCreate()) {
            std::fprintf(stderr, "%s\n", qPrintable((*dm)->Messages.join('\n')));
            std::abort();
        }
        window = std::make_unique<TfmInfoLieferant>();
        window->Init(200000, kMonth);
        window->show();
        window->findChild<QTabBar *>(QStringLiteral("tcUErgebnis"))->setCurrentIndex(1); // "Verlauf"
        QApplication::processEvents();
    }
};

Setup &setup()
{
    static Setup *s = new Setup;
    return *s;
}

// The window's way: first supplier, then F8 to the last; every step drawn. Returns the rows shown.
qint64 windowWalk()
{
    TfmInfoLieferant &w = *setup().window;
    // the rows of the result grid, as it reads them
    TDataSet &shown = *w.findChild<kvui::TkvGrid *>(QStringLiteral("vUErg"))->DataSource()->DataSet();
    qint64 rows = 0;
    w.Paging(kvInfoLieferant::TPaging::First);
    for (int i = 0; i < kSuppliers; ++i) {
        if (i > 0)
            w.Paging(kvInfoLieferant::TPaging::Next);
        QApplication::processEvents();
        rows += shown.RecordCount();
    }
    return rows;
}

qint64 readAll(Database &db, Transaction &tr, const QString &sql, const std::function<void(Statement &)> &bind)
{
    Statement q(db, tr, sql);
    bind(q);
    q.execute();
    qint64 n = 0;
    while (q.next())
        for (int c = 0; c < q.columnCount(); ++c)
            n += q.field(c).isNull() ? 0 : 1;
    return n;
}

// The statements of one step, run plainly: every row and column read. Returns the result rows.
qint64 plainWalk()
{
    Setup &s = setup();
    Database &db = (*s.dm)->db;
    Transaction tr(db, "test", "tr");
    const QDate anf = kvInfoLieferant::MonthStart(kMonth), ende = kvInfoLieferant::MonthEnd(kMonth),
                verlauf = kvInfoLieferant::MonthVerlauf(kMonth);
    qint64 rows = 0;
    int lm = kvInfoLieferant::PagingTarget(db, tr, 2012, 0, kvInfoLieferant::TPaging::First), number = 1;
    for (int i = 0; i < kSuppliers; ++i) {
        if (i > 0) {
            lm = kvInfoLieferant::PagingTarget(db, tr, 2012, number, kvInfoLieferant::TPaging::Next);
            ++number;
        }
        const auto id = [lm](Statement &q) { q.param(QStringLiteral("ID")).setInteger(lm); };
        // the window asks with the dairy of the supplier shown before
        readAll(db, tr, QStringLiteral("SELECT * FROM KVP_I_LIEFERANT(:MOLKEREI,:ID,null, null,1)"), [lm](Statement &q) {
            q.param(QStringLiteral("MOLKEREI")).setInteger(2012);
            q.param(QStringLiteral("ID")).setInteger(lm);
        });
        readAll(db, tr, QStringLiteral("SELECT ID, NAME1, NAME2, NAME3, STRASSE, ORTSTEIL, PLZ, ORT, PFACH_PLZ, PFACH_NR, TEL1, TEL2, FAX, "
                                       "EMAIL, JOB FROM KV_POST_ADR WHERE ID=:ID"),
                [lm](Statement &q) { q.param(QStringLiteral("ID")).setInteger(lm - 100000); });
        readAll(db, tr, QStringLiteral("SELECT ID, BDATUM, LIEF_MOLK, MW_ZELLEN, MW_KEIME, N_ZZ, N_KZ, BEW_STATUS FROM KV_BEWERTUNG where "
                                       "LIEF_MOLK=:ID and ((N_ZZ>1 and N_ZZ<>13) or (N_KZ>1 and N_KZ<>13)) order by BDATUM desc"), id);
        readAll(db, tr, QStringLiteral("SELECT LIEF_MOLK, IEMPF, NUMMER, TYP, STATUS, AUTO_ZW FROM KVP_I_LIEF_IEMPF(:ID) where STATUS=0 "
                                       "order by NUMMER"), id);
        readAll(db, tr, QStringLiteral("SELECT ID, LIEF_MOLK, PART, SPERRE, FREIGABE, JOB, BEW_MONAT FROM KV_LIEF_SPERRE WHERE LIEF_MOLK=:ID "
                                       "order by BEW_MONAT desc"), id);
        Statement q(db, tr, kvInfoLieferant::UErgSQL(true));
        q.param(QStringLiteral("ID")).setInteger(lm);
        q.param(QStringLiteral("MON_VERLAUF")).setDate(verlauf);
        q.param(QStringLiteral("MON_ENDE")).setDate(ende);
        q.execute();
        while (q.next()) {
            for (int c = 0; c < q.columnCount(); ++c)
                benchmark::DoNotOptimize(q.field(c).isNull());
            ++rows;
        }
        readAll(db, tr, QStringLiteral("SELECT * FROM KVP_I_BEWERTUNG_MW(:ID, :MON_ANF, null)"), [&](Statement &s2) {
            s2.param(QStringLiteral("ID")).setInteger(lm);
            s2.param(QStringLiteral("MON_ANF")).setDate(anf);
        });
        readAll(db, tr, QStringLiteral("select * from KVP_I_BEWERTUNG_MW(:ID,:MON_VERLAUF,:MON_ANF) ORDER by BDATUM desc"), [&](Statement &s2) {
            s2.param(QStringLiteral("ID")).setInteger(lm);
            s2.param(QStringLiteral("MON_VERLAUF")).setDate(verlauf);
            s2.param(QStringLiteral("MON_ANF")).setDate(anf);
        });
    }
    tr.commit();
    return rows;
}

void BM_InfoLieferantF8(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(windowWalk());
}
BENCHMARK(BM_InfoLieferantF8)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PlainStatements(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(plainWalk());
}
BENCHMARK(BM_PlainStatements)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    qint64 oursRows = 0, plainRows = 0;
    setup();
    double ours = 0, plain = 0;
    kvbench::BestInTurns(windowWalk, oursRows, ours, plainWalk, plainRows, plain, kvbench::RunsInTurns());
    std::printf("F8 through %d suppliers, \"Verlauf\" shown: %.2f ms per step (%lld result rows)\n"
                "baseline, the same statements run plainly: %.2f ms per step (%lld result rows)\n"
                "ratio: %.2f (goal: at most 1.5)\n",
                kSuppliers, ours / kSuppliers, static_cast<long long>(oursRows), plain / kSuppliers,
                static_cast<long long>(plainRows), ours / plain);
    std::fflush(stdout);
    kvbench::RunSpecified();
    benchmark::Shutdown();
    delete &setup(); // its temporary folders go with it
    return 0;
}
