// Direct take-over of an ADIS file of 10,000 result lines with 15 values each for 500 suppliers
// (embedded engine) beside raw prepared inserts of the same results and values in one
// transaction.
#include "bench_best.h"
#include "database/product_db.h"
#include "interchange/dm_AdisImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kvtest;

namespace {

// Lines divided by suppliers gives the number of sample days: 10000 / 500 = 20, and 200 / 20 = 10
// in the smoke run.
const int kLines = kvbench::Size(10000, 200);
const int kSuppliers = kvbench::Size(500, 20);

// One column of the file: item number, width in characters, decimals, and the ART under which
// rawInserts stores the value. The first two entries have art 0 and are no values, so the value
// loops start at index 2, leaving 15 of the 17.
struct BenchItem {
    qint32 nr;
    int len, dec, art;
};
// supplier, sample date, then the 15 value items of 884412
const BenchItem kBenchItems[] = {{804014, 12, 0, 0}, {804638, 8, 0, 0},   {900077, 4, 2, 1},  {900031, 4, 2, 2},
                                 {900048, 4, 2, 3},  {805018, 4, 3, 4},   {900047, 5, 0, 5},  {805020, 4, 0, 6},
                                 {805021, 5, 3, 8},  {804650, 1, 0, 9},   {900026, 3, 0, 10}, {805023, 1, 0, 11},
                                 {805022, 1, 0, 12}, {805036, 4, 2, 13},  {805039, 4, 1, 14}, {805037, 4, 0, 15},
                                 {805025, 4, 3, 16}};

// The database with one dairy and its suppliers, and the import file that takeOver loads.
struct Env {
    FbDatabase fb{FbMode::Embedded};
    std::unique_ptr<ProductDb> p;
    TempDir tmp;
    QString file;
    Env()
    {
        p = std::make_unique<ProductDb>(fb, freshProductDatabase(fb, QStringLiteral("benchadis")));
        if (p->open() != iboNone)
            throw kv::Exception(QStringLiteral("Produktdatenbank nicht geöffnet"));
        p->exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(7001,'M',0)"));
        p->exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(7001,4701,1,'2010-01-01',0)"));
        {
            kv::fb::Transaction t(p->db, "test", "t");
            kv::fb::Statement a(p->db, t, QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(?,'Hof',0)"));
            kv::fb::Statement l(p->db, t, QStringLiteral("insert into KV_LIEFERANT(ID,MOLKEREI,ANMELDUNG,JOB) values(?,7001,'2010-01-01',0)"));
            kv::fb::Statement m(p->db, t, QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) "
                                                         "values(?,7001,?,?,'2010-01-01',1,0)"));
            // Address and supplier share an id and the membership has its own: s = 1 gives 10001,
            // 20001 and supplier number 1. rawInserts computes the membership ids by the same
            // rule.
            for (int s = 1; s <= kSuppliers; ++s) {
                a.param(0).setInteger(10000 + s);
                a.execute();
                l.param(0).setInteger(10000 + s);
                l.execute();
                m.param(0).setInteger(20000 + s);
                m.param(1).setInteger(10000 + s);
                m.param(2).setInteger(s);
                m.execute();
            }
            t.commit();
        }
        QByteArray text = "DN884412";
        // The heading describes each column by eight digits of item number, two of width and one
        // of decimals: {804014, 12, 0} becomes "00804014120".
        for (const BenchItem &i : kBenchItems)
            text += QStringLiteral("%1%2%3").arg(i.nr, 8, 10, QLatin1Char('0')).arg(i.len, 2, 10, QLatin1Char('0')).arg(i.dec).toLatin1();
        text += "\r\n";
        for (int k = 0; k < kLines; ++k) {
            const QDate day = QDate(2017, 1, 1).addDays(k / kSuppliers);
            QByteArray line = "VN884412";
            line += QByteArray::number(k % kSuppliers + 1).rightJustified(12, ' ');
            line += day.toString(QStringLiteral("yyyyMMdd")).toLatin1();
            // Values run from 1 to 7 and so fit even the columns of width 1; k = 0, i = 2 gives 3,
            // padded to "   3". The padding must match the widths in the heading, as the line has
            // no separators.
            for (size_t i = 2; i < std::size(kBenchItems); ++i)
                line += (kBenchItems[i].art == 9 ? QByteArray("1") : QByteArray::number(1 + (k + int(i)) % 7)).rightJustified(kBenchItems[i].len, ' ');
            text += line + "\r\n";
        }
        file = tmp.file(QStringLiteral("bench.ads"));
        QFile f(file);
        // The file object goes out of scope at the end of the constructor, which closes it and
        // flushes the text before LoadFile reads it.
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            throw kv::Exception(QStringLiteral("Datei nicht geschrieben"));
    }
    void clear()
    {
        p->exec(QStringLiteral("delete from KV_UERGEBNIS"));
    }
};

Env &env()
{
    // Both timed functions fetch this before they start their clock, so building the data is not
    // measured.
    static Env *e = new Env;
    return *e;
}

double takeOver()
{
    Env &e = env();
    // Emptied before the clock starts, so each run begins without the results of the one before
    // and the deletion is not counted.
    e.clear();
    QElapsedTimer t;
    t.start();
    TdmAdisImport m(e.p->db);
    // 7001 is the dairy that Env inserted.
    m.LoadFile(7001, e.file);
    m.TakeOver(nullptr, QString());
    return t.nsecsElapsed() / 1e9;
}

double rawInserts()
{
    Env &e = env();
    e.clear();
    QElapsedTimer t;
    t.start();
    kv::fb::Transaction tr(e.p->db, "test", "tr");
    kv::fb::Statement r(e.p->db, tr, QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,JOB) "
                                                   "values(gen_id(KV_UERGEBNIS,1),?,?,1,1,0) returning ID"));
    kv::fb::Statement w(e.p->db, tr, QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,JOB) "
                                                   "values(gen_id(KV_UERG_AWERTE,1),?,?,?,1,1,0)"));
    for (int k = 0; k < kLines; ++k) {
        // The same round as in the file: k = 0 gives membership 20001, k = 500 gives 20001 again,
        // one day later.
        r.param(0).setInteger(20000 + k % kSuppliers + 1);
        r.param(1).setDate(QDate(2017, 1, 1).addDays(k / kSuppliers));
        r.execute();
        // The returned row carries the new id, which the 15 value rows below need as their parent;
        // the cursor is closed before the next round executes the statement again.
        r.next();
        const int id = r.field(0).asInteger();
        r.close();
        for (size_t i = 2; i < std::size(kBenchItems); ++i) {
            w.param(0).setInteger(id);
            w.param(1).setInteger(kBenchItems[i].art);
            w.param(2).setInteger(1 + (k + int(i)) % 7);
            w.execute();
        }
    }
    // Inside the measured span, so the cost of the commit counts.
    tr.commit();
    return t.nsecsElapsed() / 1e9;
}

double best(double (*run)())
{
    double b = 1e9;
    for (int i = 0; i < (kvbench::Smoke() ? 1 : 2); ++i)
        b = std::min(b, run());
    return b;
}

void BM_TakeOver(benchmark::State &state)
{
    // Hands over the seconds that takeOver measured itself, which leave out the clearing.
    for (auto _ : state)
        state.SetIterationTime(takeOver());
}
BENCHMARK(BM_TakeOver)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Each side runs twice, once in the smoke run, and the faster time counts.
    const double ours = best(takeOver), raw = best(rawInserts);
    std::printf("direct take-over of %d lines x 15 values, %d suppliers: %.2f s\n"
                "raw prepared inserts of the same rows: %.2f s\nratio %.2f (goal at most 3)\n",
                kLines, kSuppliers, ours, raw, ours / raw);
    kvbench::RunSpecified();
    benchmark::Shutdown();
    return 0;
}
