// The laboratory-batch editor on a batch of 5,000 samples (embedded engine): opening it beside
// the plain select of KVP_I_BATCH, and "Fertig" writing every row beside raw prepared updates of
// the same samples and values.
#include "bench_best.h"
#include "database/product_db.h"

#include "lab/batches/ui/fm_Laborwerte.h"
#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_statement.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace kv::fb;

namespace {

// The seed script repeats this number as a literal in its KV_BATCHPROBE insert, so a change here
// must be made there too, or the batch is left without samples.
constexpr int kBatch = 900000;
const int kSamples = kvbench::Size(5000, 100);

// The order of the members matters: p is built from fb, so fb has to be declared first, and it is
// destroyed last.
struct LabBatchSetup {
    kvtest::FbDatabase fb{kvtest::FbMode::Embedded};
    kvtest::ProductDb p{fb, kvtest::freshProductDatabase(fb, QStringLiteral("bench"))};
    LabBatchSetup()
    {
        p.open();
        p.tr.commitIfActive();
        p.exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(2012,'Molkerei',0)"));
        p.exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(2012,12,1,'2020-01-01',0)"));
        p.exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(800000,'TW.DAT',0)"));
        p.exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(800001,800000,1,0,2012,0)"));
        p.exec(QStringLiteral("insert into KV_BATCHLAB(ID,BATCH_LABOR,UDATUM,STATUS,JOB) values(%1,'LAB.DAT','2026-03-11',0,0)").arg(kBatch));
        Transaction tr(p.db, "test", "tr");
        // Each sample's ids are a fixed base plus I, which lets rawUpdates compute them without a
        // lookup. Sample 7 has address and supplier 100007, membership 200007, barcode 300007,
        // sample 400007 and batch sample 500007; its three values take 600021 to 600023, since
        // they step by 3 * I. Within a round the rows are inserted with the referred-to row first,
        // such as the barcode before the sample that names it.
        runScript(p.db, tr, {
            "SET TERM ^ ;",
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN",
            QStringLiteral(" WHILE (I < %1) DO BEGIN").arg(kSamples),
            "  INSERT INTO KV_ADRESSE(ID,KURZ,JOB) VALUES (100000 + :I, 'Hof ' || :I, 0);",
            "  INSERT INTO KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) VALUES (100000 + :I, '2020-01-01', 2012, 0);",
            "  INSERT INTO KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,AKTIV,ANMELDUNG,JOB)",
            "   VALUES (200000 + :I, 2012, 100000 + :I, :I + 1, 1, '2020-01-01', 0);",
            "  INSERT INTO KV_BARCODE(ID,NUMMER,STATUS,JOB) VALUES (300000 + :I, 10000000 + :I, 1, 0);",
            "  INSERT INTO KV_PROBE(ID,LIEF_MOLK,PDATUM,TOUR,PNR_TW,BARCODE,MMENGE,JOB)",
            "   VALUES (400000 + :I, 200000 + :I, '2026-03-10 06:00', 800001, :I + 1, 300000 + :I, 1000, 0);",
            "  INSERT INTO KV_BATCHPROBE(ID,BATCHLAB,BARCODE,PNR_LAB,JOB) VALUES (500000 + :I, 900000, 300000 + :I, :I + 1, 0);",
            "  INSERT INTO KV_PROBE_AWERTE(ID,PROBE,BATCHPROBE,ART,WERT,JOB) VALUES (600000 + 3 * :I, 400000 + :I, 500000 + :I, 1, 4.1, 0);",
            "  INSERT INTO KV_PROBE_AWERTE(ID,PROBE,BATCHPROBE,ART,WERT,JOB) VALUES (600001 + 3 * :I, 400000 + :I, 500000 + :I, 2, 3.4, 0);",
            "  INSERT INTO KV_PROBE_AWERTE(ID,PROBE,BATCHPROBE,ART,WERT,JOB) VALUES (600002 + 3 * :I, 400000 + :I, 500000 + :I, 5, 150000, 0);",
            "  I = I + 1; END END^",
            "SET TERM ; ^",
            "COMMIT;"});
    }
};

LabBatchSetup &labBatchSetup()
{
    static LabBatchSetup *s = new LabBatchSetup;
    return *s;
}

// One window serves all runs. Creating it calls labBatchSetup(), so the database exists before the
// window that uses it.
TfmLaborwerte &editor()
{
    static TfmLaborwerte *f = new TfmLaborwerte(nullptr, labBatchSetup().p.db, 0, true);
    return *f;
}

// After the first call the window already exists, so what is measured is loading the batch into
// it, not building the form.
qint64 editorOpen()
{
    TfmLaborwerte &f = editor();
    f.Load(kBatch, 0, true);
    return f.Rows().RecordCount();
}

qint64 plainBatchSelect()
{
    LabBatchSetup &s = labBatchSetup();
    Transaction tr(s.p.db, "test", "tr");
    Statement q(s.p.db, tr, QStringLiteral("SELECT * FROM KVP_I_BATCH(:ID, 3)"));
    q.param(QStringLiteral("ID")).setInteger(kBatch);
    q.execute();
    qint64 n = 0;
    while (q.next()) {
        // Every column is fetched as a value, because a loop that only stepped through the rows
        // would leave out the conversion work. NULL becomes an empty QVariant.
        for (int i = 0; i < q.columnCount(); ++i)
            benchmark::DoNotOptimize(q.field(i).isNull() ? QVariant() : q.field(i).value());
        ++n;
    }
    return n;
}

// "Fertig" with every row changed: each sample and its values written, state 8, one commit.
qint64 editorFertig()
{
    TfmLaborwerte &f = editor();
    // A window that already holds the whole batch is not loaded again, so the run then measures
    // the saving alone. A different batch or an incomplete row count forces a load first.
    if (f.Id() != kBatch || f.Rows().RecordCount() != kSamples)
        f.Load(kBatch, 0, true);
    // Nothing has been edited since the load, so the changed mark is set by hand before SaveAll.
    f.SetModified(true);
    f.SaveAll(8, true);
    return f.Rows().RecordCount();
}

// The yardstick for editorFertig: both sample statements are created once and only get new
// parameters per row, and everything goes into one transaction. The values equal the seeded ones,
// so repeated runs leave the samples' data as it was.
qint64 rawUpdates()
{
    LabBatchSetup &s = labBatchSetup();
    Transaction tr(s.p.db, "test", "tr");
    Statement probe(s.p.db, tr, QStringLiteral("update KV_PROBE set LIEF_MOLK=:LM, PDATUM=:PD, BARCODE=:BC, TOUR=:T, PNR_TW=:PNR, "
                                               "P_BKZ=:BKZ, P_BGR=:BGR, MMENGE=:M, MMENGE_BKZ=1, JOB=0 where ID=:ID"));
    Statement wert(s.p.db, tr, QStringLiteral("update KV_PROBE_AWERTE set PROBE=:P, WERT=:W, BKZ=1, BGR=1, JOB=0 where ID=:ID"));
    for (int i = 0; i < kSamples; ++i) {
        probe.param(QStringLiteral("LM")).setInteger(200000 + i);
        probe.param(QStringLiteral("PD")).setTimestamp(QDateTime(QDate(2026, 3, 10), QTime(6, 0)));
        probe.param(QStringLiteral("BC")).setInteger(300000 + i);
        probe.param(QStringLiteral("T")).setInteger(800001);
        probe.param(QStringLiteral("PNR")).setInteger(i + 1);
        probe.param(QStringLiteral("BKZ")).setInteger(1);
        probe.param(QStringLiteral("BGR")).setInteger(1);
        // Fixed-point numbers are passed as integers with four decimals: 10000000 stands for the
        // seeded 1000.
        probe.param(QStringLiteral("M")).setFixed(10000000);
        probe.param(QStringLiteral("ID")).setInteger(400000 + i);
        probe.execute();
        for (int k = 0; k < 3; ++k) {
            wert.param(QStringLiteral("P")).setInteger(400000 + i);
            // In the same scale, k = 0 writes 4.1, k = 1 writes 3.4 and k = 2 writes 150000,
            // matching the kinds 1, 2 and 5 in the order the seed numbered them.
            wert.param(QStringLiteral("W")).setFixed(k == 2 ? 1500000000 : k == 1 ? 34000 : 41000);
            wert.param(QStringLiteral("ID")).setInteger(600000 + 3 * i + k);
            wert.execute();
        }
    }
    // The batch gets the same state 8 that editorFertig passes to SaveAll, so both sides end with
    // a change to the batch row.
    Statement st(s.p.db, tr, QStringLiteral("update KV_BATCHLAB set STATUS=8, JOB=0 where ID=:ID"));
    st.param(QStringLiteral("ID")).setInteger(kBatch);
    st.execute();
    tr.commit();
    return kSamples;
}

void BM_LabBatchEditorOpen(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(editorOpen());
}
// Only the opening pair is registered with the benchmark library; the writing pair is measured
// solely by the printed comparison in main.
BENCHMARK(BM_LabBatchEditorOpen)->Unit(benchmark::kMillisecond);

void BM_PlainKvpIBatch(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(plainBatchSelect());
}
BENCHMARK(BM_PlainKvpIBatch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this variable when the application object is constructed, so it has to be set
    // before that. With it the window needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    kvbench::PrintBeside("batch editor opening 5000 samples", editorOpen, "plain select of KVP_I_BATCH", plainBatchSelect, 2);
    kvbench::PrintBeside("batch editor \"Fertig\" writing 5000 samples", editorFertig, "raw prepared updates", rawUpdates, 3);
    kvbench::RunSpecified();
    benchmark::Shutdown();
    // the window before its database; the temporary folders go with the set-up
    delete &editor();
    delete &labBatchSetup();
    return 0;
}
