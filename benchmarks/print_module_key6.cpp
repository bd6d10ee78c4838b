// List key 6 ("Untersuchungsergebnisse" of a month) for a dairy of 2,000 memberships, each with its
// rating and one rated sample, printed by the dairy module with its standard layout to a PDF file,
// beside the plain statement loop over the same selects (the memberships, then each one's rating
// rows), embedded engine. Goal: at most 3 times the loop.
#include "bench_best.h"
#include "database/product_db.h"
#include "database_dm/dm_test.h"

#include "database/product/kvInitialData.h"
#include "database/product/kvTools.h"
#include "platform/fb/kv_fb_script.h"
#include "printing/lists/dm_Liste.h"
#include "printing/modules/dm_PR_Layouts.h"
#include "printing/modules/dm_PR_Molkerei.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv::fb;

namespace {

// The insert statements in Setup carry the same number as literal text, so both have to change
// together.
constexpr int dairyId = 2012;

// Builds the database with its test rows, then opens the data module on it. The order of the
// members matters: path is made from fb, and dm, declared last, is destroyed first, while the
// database and folders it uses are still there.
struct Setup {
    kvtest::FbDatabase fb{kvtest::FbMode::Embedded};
    kvtest::TempDir tmp;
    kvtest::OwnSettings settings;
    kvtest::RecordedBoxes boxes;
    QString path = kvtest::freshProductDatabase(fb, QStringLiteral("bench_key6"));
    std::unique_ptr<kvtest::DmDB> dm;
    Setup()
    {
        {
            // This connection lives only in the inner block, so it is gone before the data module
            // opens the same database.
            kvtest::ProductDb p{fb, path};
            p.open();
            p.tr.commitIfActive();
            p.exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,JOB) values(2012,'M12','Molkerei Nordmark',0)"));
            p.exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(2012,12,1,'2020-01-01',0)"));
            Transaction tr(p.db, "test", "tr");
            runScript(p.db, tr, {
                "SET TERM ^ ;",
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN",
                QStringLiteral(" WHILE (I < %1) DO BEGIN").arg(kvbench::Size(2000, 20)),
                "  INSERT INTO KV_ADRESSE(ID,KURZ,NAME1,PLZ,ORT,JOB) VALUES (100000 + :I, 'L' || :I, 'Hof Nummer ' || :I, '26789', 'Leer', 0);",
                "  INSERT INTO KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) VALUES (100000 + :I, '2020-01-01', 2012, 0);",
                "  INSERT INTO KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,AKTIV,ANMELDUNG,JOB)",
                "   VALUES (200000 + :I, 2012, 100000 + :I, :I + 1, 1, '2020-01-01', 0);",
                "  INSERT INTO KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,BEW_STATUS,MW_FETT,MW_EIW,GMW_ZELLEN,GMW_KEIME,JOB)",
                "   VALUES (300000 + :I, '2026-03-01', 200000 + :I, 2, 4.1, 3.4, 150 + mod(:I, 200), 20 + mod(:I, 40), 1);",
                "  INSERT INTO KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) VALUES (400000 + :I, 200000 + :I, '2026-03-04', 1, 0, 1000, 1);",
                "  INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) VALUES (500000 + :I, 400000 + :I, '2026-03-05', 1, 4.05, 1, 0, 1);",
                "  INSERT INTO KV_BEW_PROBE(ID,BEWERTUNG,UERGEBNIS,AART,JOB) VALUES (600000 + :I, 300000 + :I, 400000 + :I, 2, 1);",
                "  I = I + 1; END END^",
                "SET TERM ; ^",
                "COMMIT;"});
        }
        QDir().mkpath(tmp.file(QStringLiteral("pdf")));
        settings.ini.WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QStringLiteral("ADM"));
        kvTools::SetVerzeichnis(1, 10, tmp.file(QStringLiteral("pdf")));
        dm_Liste::ProgramFolder() = QDir::cleanPath(kvtest::dataFile(QStringLiteral("../..")));
        dm_PR_Layouts::Install();
        dm = std::make_unique<kvtest::DmDB>(fb, path);
        // The reorganisation is run only if the module could be created. The message texts
        // collected in boxes are printed to tell the reason.
        if (!(*dm)->DataModuleCreate() || !kvInitialData::RunReorganisation(dm->dm->db, 0).ok())
            std::fprintf(stderr, "set-up failed: %s\n", qPrintable(boxes.shown.join(QLatin1Char('\n'))));
        // Answers the printer dialog with yes, so that the run does not wait for a user.
        dm_Liste::Hooks().PrinterDialog = [](QPrinter &) { return true; };
        dm_PR_Molkerei::RegisterPrintRoutines();
    }
};

// Built at the first call and shared by both sides. It is on the heap so that main can delete it
// while the application object still exists; after that, setup() must not be called again.
Setup &setup()
{
    static Setup *s = new Setup;
    return *s;
}

// The module's way: the list printed from its layout into a PDF file; the pages counted.
qint64 modulePrint()
{
    Setup &s = setup();
    const QString file = QDir(s.tmp.file(QStringLiteral("pdf"))).filePath(QStringLiteral("K6.pdf"));
    // Without this, a print that writes nothing would be counted by the file of the run before.
    QFile::remove(file);
    TPrParameter p;
    p.Liste = 6;
    p.Adresse = dairyId;
    p.VonDatum = QDate(2026, 3, 1);
    p.Ausgabe = 4;
    // Together with the folder set in Setup this gives the K6.pdf that is read below.
    p.David.Name = QStringLiteral("K6");
    dm_PR_Molkerei::PrintLieferanten(p);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray pdf = f.readAll();
    // KV_BENCH_PDF keeps a copy, to compare the pages before and after a change
    if (const QString keep = qEnvironmentVariable("KV_BENCH_PDF"); !keep.isEmpty()) {
        // QFile::copy does not overwrite, so an older copy has to go first.
        QFile::remove(keep);
        QFile::copy(file, keep);
    }
    // The first pattern also matches the page tree nodes, "/Type /Pages", so these are taken off:
    // 40 pages under one node give 41 - 1 = 40. It relies on the page objects being uncompressed
    // and written with exactly this spacing.
    return pdf.count("/Type /Page") - pdf.count("/Type /Pages");
}

// The same selects as a plain loop: the memberships, then each one's rating rows, every field read.
qint64 plainLoop()
{
    Setup &s = setup();
    Database &db = s.dm->dm->db;
    Transaction tr(db, "test", "tr");
    Statement q(db, tr, dm_PR_Molkerei::LieferantSelect(6, false, {}));
    q.param(QStringLiteral("ID")).setInteger(dairyId);
    q.param(QStringLiteral("IS_LIEFERANT")).setInteger(0);
    q.param(QStringLiteral("VDATUM")).setDate(QDate(2026, 3, 1));
    // First and last day of the month that modulePrint asks for with VonDatum; change the two
    // together.
    q.param(QStringLiteral("BDATUM")).setDate(QDate(2026, 3, 31));
    q.execute();
    Statement d(db, tr, dm_PR_Molkerei::BewPosSelect(6));
    // The positions are looked up by name once, before the loop. The select has to deliver both
    // columns, as the indexes are used unchecked for every row.
    int lm = -1, bd = -1;
    for (int i = 0; i < q.columnCount(); ++i) {
        if (q.column(i).name == QLatin1String("LIEF_MOLK"))
            lm = i;
        else if (q.column(i).name == QLatin1String("BDATUM"))
            bd = i;
    }
    qint64 rows = 0, cells = 0;
    while (q.next()) {
        // Testing each field makes the loop touch every column.
        for (int i = 0; i < q.columnCount(); ++i)
            cells += !q.field(i).isNull();
        d.param(QStringLiteral("LIEF_MOLK")).setInteger(q.field(lm).asInteger());
        // A membership without a rating date passes null on, instead of a date made from an empty
        // field.
        if (q.field(bd).isNull())
            d.param(QStringLiteral("BDATUM")).setNull();
        else
            d.param(QStringLiteral("BDATUM")).setDate(q.field(bd).asDate());
        d.execute();
        while (d.next()) {
            for (int i = 0; i < d.columnCount(); ++i)
                cells += !d.field(i).isNull();
            ++rows;
        }
        // Closes the cursor so that the statement, prepared once, can be executed again for the
        // next membership.
        d.close();
        // Counts the membership itself: one with a single rating row adds 2 to the result.
        ++rows;
    }
    tr.commit();
    // Returning a value that depends on cells keeps the field reads from being optimised away. 0
    // means that no field held a value.
    return cells > 0 ? rows : 0;
}

void Key6ToPdf(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(modulePrint());
}
BENCHMARK(Key6ToPdf)->Iterations(1)->Unit(benchmark::kMillisecond);

void PlainSelectLoop(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(plainLoop());
}
BENCHMARK(PlainSelectLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the QApplication is constructed, which loads the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    kvbench::RunSpecified();
    benchmark::Shutdown();
    // ours counts pages, the baseline rows (memberships and their rating rows)
    kvbench::PrintBeside("list key 6 to PDF (pages)", modulePrint, "plain select loop (rows)", plainLoop, 3.0);
    // Comes after the last measurement, since both functions use the set-up, and before app is
    // destroyed.
    delete &setup(); // its temporary folders go with it
    return 0;
}
