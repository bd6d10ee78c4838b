// Importing a generated tanker file and an analyser file of 10,000 samples each into a product
// database (embedded engine) beside raw prepared inserts of the same rows in one transaction.
#include "bench_best.h"
#include "database/product_db.h"
#include "lab/files/dm_Labordaten.h"
#include "lab/files/dm_Tankwagen.h"
#include "platform/core/kv_ansi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kvtest;

namespace {

const int kSamples = kvbench::Size(10000, 200);

struct Env {
    FbDatabase fb{FbMode::Embedded};
    std::unique_ptr<ProductDb> p;
    TempDir tmp;
    int run = 0;
    Env()
    {
        p = std::make_unique<ProductDb>(fb, freshProductDatabase(fb, QStringLiteral("bench")));
        if (p->open() != iboNone)
            throw kv::Exception(QStringLiteral("Produktdatenbank nicht geöffnet"));
        for (const auto &[id, code] : {std::pair{1, 1}, {22, 105}, {25, 102}, {27, 243}, {2, 2}})
            p->exec(QStringLiteral("update or insert into KV_SCHL_PWERT(ID,NAME,SCAN,SCANCODE,AKTIV,JOB) values(%1,'K',1,%2,1,0) matching(ID)")
                        .arg(id).arg(code));
        p->exec(QStringLiteral("insert into KV_PUEBERN(ID,ADRESSE,JOB) values(9001,1,0)"));
        p->exec(QStringLiteral("insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(9002,9001,1,1,0)"));
        p->exec(QStringLiteral("insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(9003,9001,2,1,0)"));
        QDir().mkpath(tmp.file(QStringLiteral("in")));
    }
};

Env &env()
{
    static Env *e = new Env;
    return *e;
}

QString num(int v, int w)
{
    return QString::number(v).rightJustified(w, QLatin1Char('0'));
}

// Barcodes of one run: 8 digits, unique over the runs.
QString barcode(int run, int i)
{
    return num(run % 90 + 10, 2) + num(i, 6);
}

QByteArray tankerFile(int run)
{
    const QDate d = QDate::currentDate().addDays(-1);
    QStringList lines;
    for (int i = 0; i < kSamples; ++i) {
        if (i % 1000 == 0)
            lines << (QStringLiteral("1") + num(i / 1000 + 1, 4) + num(2, 4) + num(3, 4) + QString(6, u' ') + num(4, 4) +
                      num(d.month(), 2) + num(d.day(), 2) + QStringLiteral("0600") + QString(5, u' ') + num(d.year() % 100, 2))
                         .leftJustified(50, u' ');
        lines << (QStringLiteral("8") + num(100000 + i, 6) + QStringLiteral("0610") + barcode(run, i) + QString(3, u' ') +
                  QStringLiteral("040") + QStringLiteral("001000"))
                     .leftJustified(50, u' ');
    }
    return kv::toAnsi(lines.join(QStringLiteral("\r\n")));
}

QByteArray labRec(const char *code, const QByteArray &value)
{
    return (QByteArray(code) + ' ' + value.rightJustified(10, ' ')).left(14);
}

QByteArray analyserFile(int run)
{
    const QByteArray udatum = QDate::currentDate().toString(QStringLiteral("ddMMyy")).toLatin1();
    QByteArray b = QByteArray("Lauf #01").leftJustified(128, ' ') + labRec("#66", udatum).leftJustified(252, ' ') + "    ";
    for (int i = 0; i < kSamples; ++i)
        b += labRec("#F3", QByteArray::number(i % 30000 + 1)) + labRec("#69", barcode(run + 50, i).toLatin1()) +
             labRec("#01", "4,1") + labRec("#02", "3,4");
    return b;
}

void write(const QString &name, const QByteArray &bytes)
{
    QFile f(QDir(env().tmp.file(QStringLiteral("in"))).filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

double importTanker()
{
    Env &e = env();
    const int run = e.run++;
    write(QStringLiteral("tw.dat"), tankerFile(run));
    QElapsedTimer t;
    t.start();
    TdmTankwagen m(e.p->db, 1, e.tmp.file(QStringLiteral("archiv")));
    if (!m.ImportFile(0, QStringLiteral("tw.dat"), e.tmp.file(QStringLiteral("in"))))
        throw kv::Exception(m.ErrorText());
    return double(t.nsecsElapsed()) / 1e9;
}

double importAnalyser()
{
    Env &e = env();
    const int run = e.run++;
    write(QStringLiteral("lab.dat"), analyserFile(run));
    QElapsedTimer t;
    t.start();
    TdmLabordaten m(e.p->db, 1, e.tmp.file(QStringLiteral("archiv")));
    if (!m.ImportFile(e.tmp.file(QStringLiteral("in")), 2, QStringLiteral("lab.dat")))
        throw kv::Exception(m.ErrorText());
    return double(t.nsecsElapsed()) / 1e9;
}

// The same rows as the tanker import writes: barcodes, one batch, ten tours, the samples.
double rawTanker()
{
    Env &e = env();
    const int run = e.run++;
    QElapsedTimer t;
    t.start();
    kv::fb::Transaction tr(e.p->db);
    kv::fb::Statement bc(e.p->db, tr, QStringLiteral("insert into KV_BARCODE(ID,NUMMER,STATUS,JOB) values(gen_id(KV_BARCODE,1),:N,1,1) returning ID"));
    kv::fb::Statement tw(e.p->db, tr, QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(gen_id(KV_TWAGEN,1),'tw.dat',1) returning ID"));
    kv::fb::Statement tour(e.p->db, tr, QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,MOLKEREI,ORG_MNR,FAHRER,FAHRZEUG,JOB,STATUS) "
                                                       "values(gen_id(KV_TOUR,1),:TW,:T,3,4,2,3,1,0) returning ID"));
    kv::fb::Statement probe(e.p->db, tr, QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,TOUR,BARCODE,PNR_TW,P_BKZ,P_BGR,MMENGE,"
                                                        "MMENGE_BKZ,MMENGE_BGR,TEMP,JOB,STATUS) values(gen_id(KV_PROBE,1),0,:L,:PD,:T,:B,:P,1,1,100,1,1,4,1,2)"));
    const int batch = tw.scalar().toInt();
    tw.close();
    int tourId = 0;
    const QDateTime pd(QDate::currentDate().addDays(-1), QTime(6, 10));
    for (int i = 0; i < kSamples; ++i) {
        bc.param(QStringLiteral("N")).setString(barcode(run, i));
        const int b = bc.scalar().toInt();
        bc.close();
        if (i % 1000 == 0) {
            tour.param(QStringLiteral("TW")).setInteger(batch);
            tour.param(QStringLiteral("T")).setInteger(i / 1000 + 1);
            tourId = tour.scalar().toInt();
            tour.close();
        }
        probe.param(QStringLiteral("L")).setInteger(100000 + i);
        probe.param(QStringLiteral("PD")).setTimestamp(pd);
        probe.param(QStringLiteral("T")).setInteger(tourId);
        probe.param(QStringLiteral("B")).setInteger(b);
        probe.param(QStringLiteral("P")).setInteger(i % 30000 + 1);
        probe.execute();
    }
    tr.commit();
    return double(t.nsecsElapsed()) / 1e9;
}

// The same rows as the analyser import writes: barcodes, one batch, batch samples, two values each.
double rawAnalyser()
{
    Env &e = env();
    const int run = e.run++;
    QElapsedTimer t;
    t.start();
    kv::fb::Transaction tr(e.p->db);
    kv::fb::Statement bc(e.p->db, tr, QStringLiteral("insert into KV_BARCODE(ID,NUMMER,STATUS,JOB) values(gen_id(KV_BARCODE,1),:N,1,1) returning ID"));
    kv::fb::Statement bl(e.p->db, tr, QStringLiteral("insert into KV_BATCHLAB(ID,BATCH_LABOR,UDATUM,STATUS,JOB) values(gen_id(KV_BATCHLAB,1),'lab.dat',:U,0,1) returning ID"));
    kv::fb::Statement bp(e.p->db, tr, QStringLiteral("insert into KV_BATCHPROBE(ID,BATCHLAB,BARCODE,PNR_LAB,JOB,STATUS) values(gen_id(KV_BATCHPROBE,1),:BL,:B,:P,1,0) returning ID"));
    kv::fb::Statement w(e.p->db, tr, QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,BKZ,BGR,BATCHPROBE,JOB) values(gen_id(KV_PROBE_AWERTE,1),null,:A,:W,1,1,:BP,1)"));
    bl.param(QStringLiteral("U")).setDate(QDate::currentDate());
    const int batch = bl.scalar().toInt();
    bl.close();
    for (int i = 0; i < kSamples; ++i) {
        bc.param(QStringLiteral("N")).setString(barcode(run + 50, i));
        const int b = bc.scalar().toInt();
        bc.close();
        bp.param(QStringLiteral("BL")).setInteger(batch);
        bp.param(QStringLiteral("B")).setInteger(b);
        bp.param(QStringLiteral("P")).setInteger(i % 30000 + 1);
        const int id = bp.scalar().toInt();
        bp.close();
        for (const auto &[art, wert] : {std::pair{1, 41000}, {2, 34000}}) {
            w.param(QStringLiteral("A")).setInteger(art);
            w.param(QStringLiteral("W")).setFixed(wert);
            w.param(QStringLiteral("BP")).setInteger(id);
            w.execute();
        }
    }
    tr.commit();
    return double(t.nsecsElapsed()) / 1e9;
}

void BM_TankerImport(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(importTanker());
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_TankerImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TankerRawInserts(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(rawTanker());
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_TankerRawInserts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AnalyserImport(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(importAnalyser());
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_AnalyserImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AnalyserRawInserts(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(rawAnalyser());
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_AnalyserRawInserts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

double best(double (*run)())
{
    double t = 1e99;
    for (int i = 0; i < kvbench::Runs(2); ++i)
        t = std::min(t, run());
    return kSamples / t;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const double tw = best(importTanker), twRaw = best(rawTanker);
    const double lab = best(importAnalyser), labRaw = best(rawAnalyser);
    std::printf("tanker import: %.0f samples/s, raw inserts: %.0f samples/s, ratio %.2f (goal 0.5 or more)\n", tw, twRaw, tw / twRaw);
    std::printf("analyser import: %.0f samples/s, raw inserts: %.0f samples/s, ratio %.2f (goal 0.5 or more)\n", lab, labRaw, lab / labRaw);
    // again, now that earlier tanker and analyser rows of the same days are in the tables
    const double twAgain = best(importTanker), twRawAgain = best(rawTanker);
    const double labAgain = best(importAnalyser), labRawAgain = best(rawAnalyser);
    std::printf("tanker import again: %.0f samples/s, raw inserts: %.0f samples/s, ratio %.2f\n", twAgain, twRawAgain, twAgain / twRawAgain);
    std::printf("analyser import again: %.0f samples/s, raw inserts: %.0f samples/s, ratio %.2f\n", labAgain, labRawAgain,
                labAgain / labRawAgain);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
