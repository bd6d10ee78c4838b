// Importing a generated tanker file and an analyser file of 10,000 samples each into a product
// database (embedded engine) beside raw prepared inserts of the same rows in one transaction.
// Then a tanker file of 20,000 samples without a dairy chosen (each sample's membership found by
// its supplier number) on a new database beside the same on one grown by years of work (200,000
// results with their values and tour samples, four times the memberships): the import's time must
// not grow with the history (goal: at most 1.5 times the new database's).
#include "bench_best.h"
#include "database/product_db.h"
#include "lab/files/dm_Labordaten.h"
#include "lab/files/dm_Tankwagen.h"
#include "platform/core/kv_ansi.h"
#include "platform/fb/kv_fb_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace kvtest;

namespace {

// Sets the length of both generated files and of both raw insert loops, which keeps the two sides
// comparable.
const int kSamples = kvbench::Size(10000, 200);

// The shared surroundings of all runs: the engine, one product database, a temporary folder and
// the run counter. fb is declared before p because p is built on it, and so it also outlives p.
struct Env {
    FbDatabase fb{FbMode::Embedded};
    std::unique_ptr<ProductDb> p;
    TempDir tmp;
    // Imports and raw inserts draw from this one counter, so each run gets a number of its own and
    // with it a different barcode prefix.
    int run = 0;
    Env()
    {
        p = std::make_unique<ProductDb>(fb, freshProductDatabase(fb, QStringLiteral("bench")));
        if (p->open() != iboNone)
            throw kv::Exception(QStringLiteral("Produktdatenbank nicht geöffnet"));
        // UPDATE OR INSERT with MATCHING(ID) changes the row if the fresh database already has
        // that id and adds it otherwise. The pair {22, 105} thus leaves row 22 active with scan
        // code 105 in either case.
        for (const auto &[id, code] : {std::pair{1, 1}, {22, 105}, {25, 102}, {27, 243}, {2, 2}})
            p->exec(QStringLiteral("update or insert into KV_SCHL_PWERT(ID,NAME,SCAN,SCANCODE,AKTIV,JOB) values(%1,'K',1,%2,1,0) matching(ID)")
                        .arg(id).arg(code));
        // This row goes in before the two below, which refer to it by its id 9001.
        p->exec(QStringLiteral("insert into KV_PUEBERN(ID,ADRESSE,JOB) values(9001,1,0)"));
        p->exec(QStringLiteral("insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(9002,9001,1,1,0)"));
        p->exec(QStringLiteral("insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(9003,9001,2,1,0)"));
        // write() opens its files in this folder, and QFile does not create missing directories.
        QDir().mkpath(tmp.file(QStringLiteral("in")));
    }
};

// The timed functions call this before they start their clocks, so the set-up on first use never
// counts as import time.
Env &env()
{
    static Env *e = new Env;
    return *e;
}

// Pads with zeros on the left: num(7, 4) gives 0007. A number wider than w is not cut, so it would
// push all later columns of the record to the right.
QString num(int v, int w)
{
    return QString::number(v).rightJustified(w, QLatin1Char('0'));
}

// Barcodes of one run: 8 digits, unique over the runs.
QString barcode(int run, int i)
{
    // Run 3 and sample 42 give 13000042. The prefix goes from 10 to 99 and starts over after 90
    // run numbers, and i must stay below 1,000,000 to keep the length at 8.
    return num(run % 90 + 10, 2) + num(i, 6);
}

// Tours of 1000 samples; with members, the samples of those suppliers' numbers (1..members),
// else of suppliers unknown to the database.
QByteArray tankerFile(int run, int samples = kSamples, int members = 0)
{
    // The samples are dated yesterday. The raw inserts use the same day, and the check in
    // importWithoutDairy counts samples from yesterday on.
    const QDate d = QDate::currentDate().addDays(-1);
    QStringList lines;
    for (int i = 0; i < samples; ++i) {
        // Sample 0, 1000, 2000 and so on first writes a tour record, so the samples that follow
        // belong to it. Sample 2000 opens tour 0003. The fields take 38 characters and are padded
        // to 50.
        if (i % 1000 == 0)
            lines << (QStringLiteral("1") + num(i / 1000 + 1, 4) + num(2, 4) + num(3, 4) + QString(6, u' ') + num(4, 4) +
                      num(d.month(), 2) + num(d.day(), 2) + QStringLiteral("0600") + QString(5, u' ') + num(d.year() % 100, 2))
                         .leftJustified(50, u' ');
        // With 2500 members sample 2500 wraps round to supplier 1, so a file of 20,000 samples
        // names each supplier eight times. Without members the numbers start at 100000, which
        // rawTanker uses as well. The fields come to 31 characters, again padded to 50.
        lines << (QStringLiteral("8") + num(members > 0 ? i % members + 1 : 100000 + i, 6) + QStringLiteral("0610") + barcode(run, i) + QString(3, u' ') +
                  QStringLiteral("040") + QStringLiteral("001000"))
                     .leftJustified(50, u' ');
    }
    return kv::toAnsi(lines.join(QStringLiteral("\r\n")));
}

// Builds a record of exactly 14 bytes: a three-character code, a space and the value right-aligned
// in ten. rightJustified does not shorten a longer value, so left(14) does, at the cost of its
// last characters.
QByteArray labRec(const char *code, const QByteArray &value)
{
    return (QByteArray(code) + ' ' + value.rightJustified(10, ' ')).left(14);
}

QByteArray analyserFile(int run)
{
    const QByteArray udatum = QDate::currentDate().toString(QStringLiteral("ddMMyy")).toLatin1();
    // The file has no line breaks, so everything depends on byte positions. The head is 128 + 252
    // + 4 = 384 bytes, and each sample adds four records of 14, or 56 bytes; sample 2 therefore
    // starts at byte 384 + 2 * 56 = 496.
    QByteArray b = QByteArray("Lauf #01").leftJustified(128, ' ') + labRec("#66", udatum).leftJustified(252, ' ') + "    ";
    // The sample number runs from 1 to 30000 and then begins again at 1. Adding 50 to the run
    // moves the barcode prefix: run 1 gives 61 here, where a tanker file would have 11.
    for (int i = 0; i < kSamples; ++i)
        b += labRec("#F3", QByteArray::number(i % 30000 + 1)) + labRec("#69", barcode(run + 50, i).toLatin1()) +
             labRec("#01", "4,1") + labRec("#02", "3,4");
    return b;
}

// Opening for writing empties an existing file, so each run can reuse the same name and leaves
// only its own content.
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
    // The file is generated and written before the clock starts; only the import itself is to be
    // measured.
    write(QStringLiteral("tw.dat"), tankerFile(run));
    QElapsedTimer t;
    t.start();
    // Constructing the import module is part of the measured time. Its destruction is not, because
    // the return value is computed before the locals go.
    TdmTankwagen m(e.p->db, 1, e.tmp.file(QStringLiteral("archiv")));
    // A failed import throws, since it would otherwise pass for a very fast one.
    if (!m.ImportFile(0, QStringLiteral("tw.dat"), e.tmp.file(QStringLiteral("in"))))
        throw kv::Exception(m.ErrorText());
    return double(t.nsecsElapsed()) / 1e9;
}

double importAnalyser()
{
    Env &e = env();
    const int run = e.run++;
    // As with the tanker file, building the content stays outside the measured time.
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
    // Takes a run number like an import does, so its barcodes differ from those of the imports
    // before it.
    Env &e = env();
    const int run = e.run++;
    QElapsedTimer t;
    t.start();
    kv::fb::Transaction tr(e.p->db, "test", "tr");
    // The statements are created once and run again with new parameters. RETURNING hands back the
    // generated id, which the dependent rows need, without a second query.
    kv::fb::Statement bc(e.p->db, tr, QStringLiteral("insert into KV_BARCODE(ID,NUMMER,STATUS,JOB) values(gen_id(KV_BARCODE,1),:N,1,1) returning ID"));
    kv::fb::Statement tw(e.p->db, tr, QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(gen_id(KV_TWAGEN,1),'tw.dat',1) returning ID"));
    kv::fb::Statement tour(e.p->db, tr, QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,MOLKEREI,ORG_MNR,FAHRER,FAHRZEUG,JOB,STATUS) "
                                                       "values(gen_id(KV_TOUR,1),:TW,:T,3,4,2,3,1,0) returning ID"));
    kv::fb::Statement probe(e.p->db, tr, QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,TOUR,BARCODE,PNR_TW,P_BKZ,P_BGR,MMENGE,"
                                                        "MMENGE_BKZ,MMENGE_BGR,TEMP,JOB,STATUS) values(gen_id(KV_PROBE,1),0,:L,:PD,:T,:B,:P,1,1,100,1,1,4,1,2)"));
    // scalar() runs the insert and yields the new batch id, which all tours of this run refer to.
    const int batch = tw.scalar().toInt();
    tw.close();
    int tourId = 0;
    const QDateTime pd(QDate::currentDate().addDays(-1), QTime(6, 10));
    for (int i = 0; i < kSamples; ++i) {
        // The barcode comes first because the sample row stores its id. The statement is closed
        // after each read so that it can be run again in the next round.
        bc.param(QStringLiteral("N")).setString(barcode(run, i));
        const int b = bc.scalar().toInt();
        bc.close();
        // The tour id is kept between rounds: sample 1000 creates tour 2, and samples up to 1999
        // use it. As i = 0 also meets the condition, the starting value 0 never reaches a sample.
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
    // The commit lies inside the measured time, as writing the rows is not complete without it.
    tr.commit();
    return double(t.nsecsElapsed()) / 1e9;
}

// The same rows as the analyser import writes: barcodes, one batch, batch samples, two values each.
double rawAnalyser()
{
    Env &e = env();
    // The same run + 50 as in analyserFile is applied below, so both analyser variants draw their
    // barcodes in the same way.
    const int run = e.run++;
    QElapsedTimer t;
    t.start();
    kv::fb::Transaction tr(e.p->db, "test", "tr");
    kv::fb::Statement bc(e.p->db, tr, QStringLiteral("insert into KV_BARCODE(ID,NUMMER,STATUS,JOB) values(gen_id(KV_BARCODE,1),:N,1,1) returning ID"));
    kv::fb::Statement bl(e.p->db, tr, QStringLiteral("insert into KV_BATCHLAB(ID,BATCH_LABOR,UDATUM,STATUS,JOB) values(gen_id(KV_BATCHLAB,1),'lab.dat',:U,0,1) returning ID"));
    kv::fb::Statement bp(e.p->db, tr, QStringLiteral("insert into KV_BATCHPROBE(ID,BATCHLAB,BARCODE,PNR_LAB,JOB,STATUS) values(gen_id(KV_BATCHPROBE,1),:BL,:B,:P,1,0) returning ID"));
    // PROBE is NULL here; the values hang on the batch sample through BATCHPROBE, whose id
    // therefore has to be known first.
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
        // Kinds and values match the file's #01 and #02 records: 41000 is 4.1 and 34000 is 3.4, as
        // integers with four decimals.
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
    // The time is reported by hand because the function measures only a part of itself. Otherwise
    // generating the file would count too.
    for (auto _ : state)
        state.SetIterationTime(importTanker());
    state.SetItemsProcessed(state.iterations() * kSamples);
}
// UseManualTime makes the library use the reported seconds. The number of iterations is fixed,
// since each one adds its rows to the same database and an open-ended count would keep enlarging
// it.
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

// ---- the tanker import on a grown database -----------------------------------------------------

const int kGrowSamples = kvbench::Size(20000, 400);
// Must not exceed kGrownMembers, because the files name suppliers 1 to this number and both
// databases have to know them all.
const int kFileMembers = kvbench::Size(2500, 50);  // the suppliers the files name, members of both databases
const int kGrownMembers = kvbench::Size(10000, 200); // the grown database's memberships, former suppliers included
// Divided by kGrownMembers as integers this gives the results per membership: 200000 / 10000 = 20.
// A total that is no multiple would be rounded down.
const int kGrownResults = kvbench::Size(200000, 2000);
constexpr int kGrowDairy = 5001;

// A database with the memberships the files name; grown: with the history of years besides.
struct GrowDb {
    std::unique_ptr<ProductDb> p;
    // Counted per database, so the new and the grown one receive the same sequence of files with
    // the same barcodes. It also tells importWithoutDairy how many samples must be there.
    int run = 0;
    GrowDb(FbDatabase &fb, const QString &name, bool grown)
    {
        const QString path = freshProductDatabase(fb, name);
        // both databases without waiting for the disk at each commit: the seed takes minutes, not hours
        kv::fb::Services(fb.serviceTarget()).setForcedWrites(path, false);
        // The connection is opened only after the write mode has been set on the file by its path.
        p = std::make_unique<ProductDb>(fb, path);
        if (p->open() != iboNone)
            throw kv::Exception(QStringLiteral("Produktdatenbank nicht geöffnet"));
        // the history is written without the triggers and the indexes that are no constraint's,
        // which are built afterwards in one sort each
        const QString tables = QStringLiteral("'KV_UERGEBNIS','KV_UERG_AWERTE','KV_PROBE','KV_BARCODE','KV_TOUR','KV_TWAGEN'");
        // Only triggers that are active now are collected. Switching the list back on later thus
        // cannot wake one that was inactive from the start.
        const QStringList triggers = names(QStringLiteral("select trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS where RDB$RELATION_NAME in (%1) "
                                                          "and coalesce(RDB$SYSTEM_FLAG, 0) = 0 and coalesce(RDB$TRIGGER_INACTIVE, 0) = 0")
                                                .arg(tables));
        // Indexes behind constraints are left out because Firebird does not allow them to be
        // deactivated. The inner IS NOT NULL is essential: a single NULL in the list of a NOT IN
        // makes the condition unknown for every name not found, and the query would return
        // nothing.
        const QStringList indexes = names(QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES where RDB$RELATION_NAME in (%1) "
                                                         "and RDB$INDEX_NAME not in (select RDB$INDEX_NAME from RDB$RELATION_CONSTRAINTS "
                                                         "where RDB$INDEX_NAME is not null)")
                                               .arg(tables));
        // The names are put into the text because DDL statements take no parameters. Setting an
        // index to ACTIVE also builds it anew from the rows present.
        auto upkeep = [&](const QString &state) {
            for (const QString &t : triggers)
                p->exec(QStringLiteral("ALTER TRIGGER %1 %2").arg(t, state));
            for (const QString &ix : indexes)
                p->exec(QStringLiteral("ALTER INDEX %1 %2").arg(ix, state));
        };
        // The new database gets no history, so its triggers and indexes simply stay on.
        if (grown)
            upkeep(QStringLiteral("INACTIVE"));
        p->exec(QStringLiteral("INSERT INTO KV_ADRESSE(ID,KURZ,JOB) VALUES(%1,'Molkerei',0)").arg(kGrowDairy));
        p->exec(QStringLiteral("INSERT INTO KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) VALUES(%1,1,1,'2010-01-01',0)").arg(kGrowDairy));
        const int members = grown ? kGrownMembers : kFileMembers;
        // With 0 the inner loop of the seed block never runs, so the new database receives
        // memberships but no results, tours or samples.
        const int perMember = grown ? kGrownResults / kGrownMembers : 0;
        QElapsedTimer t;
        t.start();
        // in blocks with a commit after each; a result every third day, two values, its tour sample
        for (int from = 0; from < members; from += 250) {
            p->exec(QStringLiteral(
                        "EXECUTE BLOCK AS DECLARE I INTEGER = %1; DECLARE J INTEGER; DECLARE LM INTEGER; DECLARE U INTEGER; "
                        "DECLARE B INTEGER; DECLARE T INTEGER; DECLARE D DATE; "
                        "BEGIN WHILE (I < %2) DO BEGIN "
                        " LM = 100000 + I; "
                        " INSERT INTO KV_ADRESSE(ID,KURZ,JOB) VALUES(:LM,'L',0); "
                        " INSERT INTO KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) VALUES(:LM,'2010-01-01',%3,0); "
                        " INSERT INTO KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) VALUES(:LM,%3,:LM,:I + 1,'2010-01-01',1,0); "
                        " T = NULL; J = 0; "
                        " WHILE (J < %4) DO BEGIN "
                        "  D = DATEADD(-(:J * 3 + 30) DAY TO CURRENT_DATE); "
                        "  IF (T IS NULL) THEN BEGIN "
                        "   INSERT INTO KV_TWAGEN(ID,BATCH_TW,JOB) VALUES(GEN_ID(KV_TWAGEN,1),'alt',0) RETURNING ID INTO :B; "
                        "   INSERT INTO KV_TOUR(ID,TWAGEN,TOUR,MOLKEREI,ORG_MNR,FAHRER,FAHRZEUG,JOB,STATUS) "
                        "    VALUES(GEN_ID(KV_TOUR,1),:B,1,%3,1,2,3,0,3) RETURNING ID INTO :T; "
                        "  END "
                        "  U = GEN_ID(KV_UERGEBNIS,1); "
                        "  INSERT INTO KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) VALUES(:U,:LM,:D + TIME '06:10:00',1,1,1000,0); "
                        "  INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) VALUES(GEN_ID(KV_UERG_AWERTE,1),:U,:D + 1,1,4.1,1,1,0); "
                        "  INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) VALUES(GEN_ID(KV_UERG_AWERTE,1),:U,:D + 1,5,180,1,1,0); "
                        "  INSERT INTO KV_BARCODE(ID,NUMMER,STATUS,JOB) VALUES(GEN_ID(KV_BARCODE,1),'9' || LPAD(CAST(:U AS VARCHAR(10)), 7, '0'),1,0) RETURNING ID INTO :B; "
                        "  INSERT INTO KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,TOUR,BARCODE,PNR_TW,P_BKZ,P_BGR,MMENGE,MMENGE_BKZ,MMENGE_BGR,TEMP,JOB,STATUS,UERGEBNIS) "
                        "   VALUES(GEN_ID(KV_PROBE,1),:LM,:I + 1,:D + TIME '06:10:00',:T,:B,1,1,1,1000,1,1,4,0,1,:U); "
                        "  IF (MOD(J, 50) = 49) THEN T = NULL; "
                        "  J = J + 1; END "
                        " I = I + 1; END END")
                        .arg(from)
                        .arg(std::min(from + 250, members))
                        .arg(kGrowDairy)
                        .arg(perMember));
        }
        // Has to happen before any import, so that the grown database works with the same triggers
        // and indexes as the new one.
        if (grown)
            upkeep(QStringLiteral("ACTIVE"));
        // The printed time covers the inserts and the rebuilding of the indexes, but not the
        // switching off, which came before the timer started.
        std::printf("%s database: %d memberships, %d results, %d tour samples (seeded in %.1f s)\n", grown ? "grown" : "new",
                    p->count(QStringLiteral("select count(*) from KV_LIEF_MOLK where ID >= 100000")),
                    p->count(QStringLiteral("select count(*) from KV_UERGEBNIS")), p->count(QStringLiteral("select count(*) from KV_PROBE")),
                    t.elapsed() / 1000.0);
        // the plans of later statements are made for the filled tables
        for (const QString &ix : names(QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES where RDB$RELATION_NAME starting with 'KV_'")))
            p->exec(QStringLiteral("SET STATISTICS INDEX %1").arg(ix));
        // The messages would otherwise wait in the buffer when the output goes to a file or pipe,
        // while the next long step is running.
        std::fflush(stdout);
    }
    // Reads the first column of all rows into a list. The query and its transaction are finished
    // on return, so the callers' ALTER and SET STATISTICS statements do not run while it is still
    // reading the system tables.
    QStringList names(const QString &sql)
    {
        QStringList out;
        kv::fb::Transaction tr(p->db, "test", "tr");
        kv::fb::Statement q(p->db, tr, sql);
        q.execute();
        while (q.next())
            out << q.field(0).asString();
        return out;
    }
};

// Passes the number of members to tankerFile, so the samples carry supplier numbers the database
// knows and the import has to find each membership.
double importWithoutDairy(GrowDb &g)
{
    Env &e = env();
    const int run = g.run++;
    write(QStringLiteral("twm.dat"), tankerFile(run, kGrowSamples, kFileMembers));
    QElapsedTimer t;
    t.start();
    TdmTankwagen m(g.p->db, 1, e.tmp.file(QStringLiteral("archiv")));
    if (!m.ImportFile(0, QStringLiteral("twm.dat"), e.tmp.file(QStringLiteral("in"))))
        throw kv::Exception(m.ErrorText());
    const double s = double(t.nsecsElapsed()) / 1e9;
    // Checked after the time is taken. The condition counts yesterday's samples that were given a
    // seeded membership, whose ids start at 100000; after the second run (run = 1) that must be
    // 20000 * 2 = 40000. A missing membership would make the comparison worthless, so it throws.
    if (g.p->count(QStringLiteral("select count(*) from KV_PROBE where PDATUM >= current_date - 1 and LIEF_MOLK >= 100000")) !=
        kGrowSamples * (run + 1))
        throw kv::Exception(QStringLiteral("Proben ohne Mitgliedschaft"));
    return s;
}

void grownComparison()
{
    // Both databases live on the engine of the shared environment but are files of their own, so
    // the runs of the other imports do not touch them.
    FbDatabase &fb = env().fb;
    GrowDb fresh(fb, QStringLiteral("bench_neu"), false);
    GrowDb grown(fb, QStringLiteral("bench_alt"), true);
    double tNew = 1e99, tGrown = 1e99;
    // The two databases take turns, so a slow phase of the machine is less likely to hit only one
    // of them. The better of two times counts for each.
    for (int i = 0; i < 2; ++i) {
        tNew = std::min(tNew, importWithoutDairy(fresh));
        tGrown = std::min(tGrown, importWithoutDairy(grown));
    }
    // This ratio compares times, so a value above 1 means the grown database is slower: 3.0 s
    // against 2.5 s prints 1.20. The ratios in main compare rates, where higher is better.
    std::printf("tanker import of %d samples without a dairy: new database %.2f s, grown database %.2f s, ratio %.2f "
                "(goal at most 1.5)\n",
                kGrowSamples, tNew, tGrown, tGrown / tNew);
}

// Turns the shortest time into samples per second: 10,000 samples in 2.5 s give 4000. It divides
// kSamples, so only functions that handle that many samples may be passed in, not
// importWithoutDairy.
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
    // The library removes the options it knows from argv and lowers argc. --grown-only is not one
    // of them, so it is still there for the search below.
    benchmark::Initialize(&argc, argv);
    // --grown-only: only the comparison of a new and a grown database
    const bool grownOnly = std::any_of(argv + 1, argv + argc, [](const char *a) { return std::strcmp(a, "--grown-only") == 0; });
    grownComparison();
    if (grownOnly)
        return 0;
    // The import runs before its raw counterpart, and both add to the same tables, so the raw side
    // finds the import's rows already there.
    const double tw = best(importTanker), twRaw = best(rawTanker);
    const double lab = best(importAnalyser), labRaw = best(rawAnalyser);
    // The import's rate divided by the raw rate: 4000 against 8000 samples per second gives 0.50,
    // just reaching the goal.
    std::printf("tanker import: %.0f samples/s, raw inserts: %.0f samples/s, ratio %.2f (goal 0.5 or more)\n", tw, twRaw, tw / twRaw);
    std::printf("analyser import: %.0f samples/s, raw inserts: %.0f samples/s, ratio %.2f (goal 0.5 or more)\n", lab, labRaw, lab / labRaw);
    // again, now that earlier tanker and analyser rows of the same days are in the tables
    const double twAgain = best(importTanker), twRawAgain = best(rawTanker);
    const double labAgain = best(importAnalyser), labRawAgain = best(rawAnalyser);
    std::printf("tanker import again: %.0f samples/s, raw inserts: %.0f samples/s, ratio %.2f\n", twAgain, twRawAgain, twAgain / twRawAgain);
    std::printf("analyser import again: %.0f samples/s, raw inserts: %.0f samples/s, ratio %.2f\n", labAgain, labRawAgain,
                labAgain / labRawAgain);
    // The registered benchmarks come last and work on tables that already hold the rows of all
    // runs above, so their times are not those of an empty database.
    kvbench::RunSpecified();
    benchmark::Shutdown();
    return 0;
}
