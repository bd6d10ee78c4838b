// A grown laboratory on the embedded engine, in page fetches (the engine's own count for this
// attachment) and time side by side, on the database as the program leaves it: no index
// statistics are taken after the tables are filled.
// 1. The search for due letters of the whole laboratory, as "Briefe erstellen" runs it (address 1,
//    the chosen kinds in the transaction's work table), at 1,000 and at 10,000 memberships of the
//    same shape (four results of ten values, the last of the month before with its letters, a
//    rating a month, every third with a notification): cost per membership and the ratio of the
//    larger to the smaller (goal: at most 1.5). After a new result of every membership, the first
//    search (each membership's cache of its last sample stale) against the second (goal: at most 2).
// 2. Per unit of work, a membership of an old dairy (ten years of results every tenth day with
//    their ten values, result-less samples, corrections with their history rows, a monthly rating,
//    letters of the months before) against one of a new dairy whose whole history is the measured
//    month: both hold the same rows in that month. One month of results, its rating, its samples,
//    the letter search of one membership, a month's letter dispatches and their billing, and an
//    ADIS result taken over on a new day and again on the same day (goal: at most 1.5).
// The laboratory's letter settings: a warning letter on the cell count, the two notification
// letters of the first level and the letter on a new sample, each with a paid letter article.
//   --members=1000,10000   the sizes of the letter search
//   --old-members=100      memberships of each of the old and the new dairy (0: none)
#include "bench_best.h"
#include "database/product_db.h"

#include "interchange/dm_AdisImport.h"
#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_statement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace kvtest;
namespace fb = kv::fb;

namespace {

const QDate kMonth(2026, 6, 1); // the measured month; results on its 5th, 15th and 25th

int runs()
{
    const int n = qEnvironmentVariableIntValue("KV_BENCH_RUNS");
    return n > 0 ? n : kvbench::Runs(3);
}

QString lit(const QDate &d) { return QStringLiteral("'%1'").arg(d.toString(Qt::ISODate)); }

// the pages this attachment fetched, read from the file and wrote so far; the monitoring tables
// are read in a transaction of their own, so that they show the present
struct Pages {
    qint64 fetches = 0, reads = 0, writes = 0;
};
Pages pages(fb::Database &db)
{
    fb::Transaction t(db, "test", "t");
    fb::Statement q(db, t, QStringLiteral("select S.MON$PAGE_FETCHES, S.MON$PAGE_READS, S.MON$PAGE_WRITES from MON$ATTACHMENTS A "
                                          "join MON$IO_STATS S on S.MON$STAT_ID = A.MON$STAT_ID where A.MON$ATTACHMENT_ID = current_connection"));
    q.execute();
    q.next();
    return {q.field(0).value().toLongLong(), q.field(1).value().toLongLong(), q.field(2).value().toLongLong()};
}

struct Cost {
    double fetches = 0, reads = 0, writes = 0, ms = 1e18; // per unit: pages of the last round, time of the best
    qint64 rows = 0;
    double firstFetches = 0, firstMs = 0; // the first run, which also loads the procedures
};

// Runs the work once, then KV_BENCH_RUNS times; per unit.
Cost measure(fb::Database &db, int units, const std::function<qint64()> &work)
{
    Cost c;
    {
        const Pages p0 = pages(db);
        QElapsedTimer t;
        t.start();
        work();
        c.firstMs = double(t.nsecsElapsed()) / 1e6 / units;
        c.firstFetches = double(pages(db).fetches - p0.fetches) / units;
    }
    for (int r = 0; r < runs(); ++r) {
        const Pages p0 = pages(db);
        QElapsedTimer t;
        t.start();
        c.rows = work();
        c.ms = std::min(c.ms, double(t.nsecsElapsed()) / 1e6 / units);
        const Pages p1 = pages(db);
        c.fetches = double(p1.fetches - p0.fetches) / units;
        c.reads = double(p1.reads - p0.reads) / units;
        c.writes = double(p1.writes - p0.writes) / units;
    }
    return c;
}

struct Lab {
    FbDatabase fb{FbMode::Embedded};
    QString path;
    std::unique_ptr<ProductDb> p;
    TempDir tmp;

    explicit Lab(const QString &name)
    {
        path = freshProductDatabase(fb, name);
        p = std::make_unique<ProductDb>(fb, path);
        if (p->open() != iboNone)
            throw kv::Exception(QStringLiteral("Produktdatenbank nicht geöffnet"));
        // the laboratory's letters, each with a paid letter article
        script({"insert into KV_ARTIKEL(ID,NUMMER,BEZEICHNUNG,PREIS,MWST,JOB) values(9001,'B1','Brief',1.00,19.0,1);",
                "insert into KV_MOLK_WBRIEFE(ID,MOLKEREI,ART,EW_VBED,EW_VWERT,EW_AKTIV,VERSAND,LISTE,ART_VERSAND_BRIEF,JOB) "
                "values(gen_id(KV_MOLK_WBRIEFE,1),1,5,4,400,1,1,15,9001,1);",
                "insert into KV_MOLK_IBRIEFE(ID,MOLKEREI,ART,AKTIV,VERSAND,LISTE,ART_VERSAND_BRIEF,JOB) "
                "values(gen_id(KV_MOLK_IBRIEFE,1),1,1,1,1,16,9001,1);",
                "insert into KV_MOLK_IBRIEFE(ID,MOLKEREI,ART,AKTIV,VERSAND,LISTE,ART_VERSAND_BRIEF,JOB) "
                "values(gen_id(KV_MOLK_IBRIEFE,1),1,2,1,1,16,9001,1);",
                "insert into KV_MOLK_IBRIEFE(ID,MOLKEREI,ART,AKTIV,VERSAND,LISTE,ART_VERSAND_BRIEF,JOB) "
                "values(gen_id(KV_MOLK_IBRIEFE,1),1,9,1,1,16,9001,1);",
                "COMMIT;"});
    }
    void script(const QStringList &lines)
    {
        fb::Transaction t(p->db, "test", "t");
        fb::runScript(p->db, t, lines);
    }

    // A dairy of `members` memberships, each with results every tenth day back from the 25th of the
    // measured month (`depth` of them), two values each (the 15th of the month: cells above the
    // warning), a result-less sample beside each, every fifth result corrected; a rating for every
    // month; with `letters`, a letter on a new sample for each month's newest result and a warning
    // letter for each result above the limit before the measured month.
    int dairy(int nr, int members, int depth, bool letters)
    {
        const int id = p->scalar(QStringLiteral("select gen_id(KV_ID,1) from RDB$DATABASE")).toInt();
        script({QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'M%2',0);").arg(id).arg(nr),
                QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(%1,%2,1,'2010-01-01',0);").arg(id).arg(nr),
                "SET TERM ^ ;",
                QStringLiteral(R"(EXECUTE BLOCK AS
DECLARE I INTEGER = 0; DECLARE K INTEGER; DECLARE A INTEGER; DECLARE LM INTEGER; DECLARE U INTEGER;
DECLARE D DATE; DECLARE NX DATE; DECLARE TW INTEGER; DECLARE T INTEGER; DECLARE W INTEGER; DECLARE V INTEGER;
DECLARE B INTEGER; DECLARE NZ INTEGER;
BEGIN
  TW = gen_id(KV_TWAGEN, 1);
  INSERT INTO KV_TWAGEN(ID,BATCH_TW,JOB) VALUES (:TW, 'TW', 0);
  T = gen_id(KV_TOUR, 1);
  INSERT INTO KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) VALUES (:T, :TW, 1, 1, %1, 0);
  WHILE (I < %2) DO BEGIN
    A = gen_id(KV_ID, 1);
    INSERT INTO KV_ADRESSE(ID,KURZ,JOB) VALUES (:A, 'L' || :I, 0);
    INSERT INTO KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) VALUES (:A, '2010-01-01', %1, 0);
    LM = gen_id(KV_LIEF_MOLK, 1);
    INSERT INTO KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) VALUES (:LM, %1, :A, :I + 1, '2010-01-01', 1, 0);
    K = %3 - 1;
    WHILE (K >= 0) DO BEGIN
      D = dateadd(-10 * K day to date '%5');
      W = iif(extract(day from D) = 15, 450, 200);
      U = gen_id(KV_UERGEBNIS, 1);
      INSERT INTO KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) VALUES (:U, :LM, dateadd(6 hour to cast(:D as timestamp)), 1, 0, 1000, 1);
      V = 1;
      WHILE (V <= 10) DO BEGIN
        INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB)
          VALUES (gen_id(KV_UERG_AWERTE,1), :U, :D, :V, iif(:V = 5, :W, iif(:V = 6, 50, 4)), 1, 0, 1);
        V = V + 1;
      END
      INSERT INTO KV_PROBE(ID,LIEF_MOLK,PDATUM,STATUS,TOUR,MMENGE,JOB) VALUES (gen_id(KV_PROBE,1), :LM, dateadd(18 hour to cast(:D as timestamp)), 1, :T, 1000, 0);
      IF (mod(K, 5) = 0) THEN
        UPDATE KV_UERGEBNIS SET MMENGE = 1010, KORR = dateadd(1 day to cast(:D as timestamp)) WHERE ID = :U;
      IF (%4 = 1 and W > 400 and D < date '%6') THEN
        INSERT INTO KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,UERGEBNIS,VERSAND,DRUCKFORMAT,JOB) VALUES (gen_id(KV_BRIEF_VERSAND,1), :LM, 1, 5, :U, 1, 1, 0);
      NX = dateadd(10 day to D);
      IF (K = 0 or extract(month from NX) <> extract(month from D)) THEN BEGIN
        -- every third membership has a first notification on the cell count every month
        B = gen_id(KV_BEWERTUNG,1);
        NZ = iif(mod(:I, 3) = 0, 2, 1);
        INSERT INTO KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,BEW_STATUS,N_ZZ,N_KZ,JOB)
          VALUES (:B, dateadd(1 - extract(day from :D) day to :D), :LM, 2, :NZ, 1, 1);
        IF (%4 = 1 and D < date '%6') THEN BEGIN
          INSERT INTO KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,UERGEBNIS,VERSAND,DRUCKFORMAT,JOB) VALUES (gen_id(KV_BRIEF_VERSAND,1), :LM, 2, 9, :U, 1, 1, 0);
          IF (NZ = 2) THEN
            INSERT INTO KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,BEWERTUNG,VERSAND,DRUCKFORMAT,JOB) VALUES (gen_id(KV_BRIEF_VERSAND,1), :LM, 2, 1, :B, 1, 1, 0);
        END
      END
      K = K - 1;
    END
    I = I + 1;
  END
END^)")
                    .arg(id).arg(members).arg(depth).arg(letters ? 1 : 0)
                    .arg(kMonth.addDays(24).toString(Qt::ISODate), kMonth.toString(Qt::ISODate)),
                "SET TERM ; ^",
                "COMMIT;"});
        return id;
    }
    // A new attachment on the database as the program leaves it: no index statistics taken since
    // its tables were empty, unless a reorganisation ran.
    void reopen()
    {
        p.reset();
        p = std::make_unique<ProductDb>(fb, path);
        p->db.open();
    }
    std::vector<int> members(int dairyId)
    {
        std::vector<int> out;
        fb::Transaction t(p->db, "test", "t");
        fb::Statement q(p->db, t, QStringLiteral("select ID from KV_LIEF_MOLK where MOLKEREI=%1 order by ID").arg(dairyId));
        q.execute();
        while (q.next())
            out.push_back(q.field(0).asInteger());
        return out;
    }
    qint64 count(const QString &sql, fb::Transaction &t)
    {
        fb::Statement q(p->db, t, sql);
        q.execute();
        qint64 n = 0;
        while (q.next())
            ++n;
        return n;
    }
};

// 1. the letter search of the whole laboratory, per membership
Cost letterSearch(int members)
{
    Lab lab(QStringLiteral("letters%1").arg(members));
    for (int done = 0, nr = 1; done < members; ++nr) {
        const int n = std::min(1000, members - done);
        lab.dairy(100 + nr, n, 4, true);
        done += n;
    }
    lab.reopen();
    const auto search = [&] {
        fb::Transaction t(lab.p->db, "test", "t");
        for (const char *k : {"(1,5)", "(2,1)", "(2,2)", "(2,9)"})
            fb::Statement(lab.p->db, t, QStringLiteral("insert into KV_TMP_BRIEFAUSW(GRUPPE,ART) values%1").arg(QLatin1String(k))).execute();
        return lab.count(QStringLiteral("select * from KVP_I_OFFENE_LIEF_BRIEFE(1, 0, %1, %2, 1)")
                             .arg(lit(kMonth), lit(kMonth.addMonths(1).addDays(-1))), t);
    };
    // a search fills the caches, then a new result of every membership: each one's cache of its
    // last sample is stale at the first search after it, current at the second
    search();
    lab.script({"SET TERM ^ ;",
                QStringLiteral("EXECUTE BLOCK AS DECLARE LM INTEGER; DECLARE U INTEGER; BEGIN "
                               "FOR SELECT ID FROM KV_LIEF_MOLK WHERE ID > 0 INTO :LM DO BEGIN U = gen_id(KV_UERGEBNIS, 1); "
                               "INSERT INTO KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) VALUES (:U, :LM, timestamp '%1 06:00', 1, 0, 1000, 1); "
                               "INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) VALUES (gen_id(KV_UERG_AWERTE,1), :U, date '%1', 5, 200, 1, 0, 1); "
                               "END END^")
                    .arg(kMonth.addDays(27).toString(Qt::ISODate)),
                "SET TERM ; ^", "COMMIT;"});
    return measure(lab.p->db, members, search);
}

QString adisFile(Lab &lab, int dairyNr, int members, const QDate &day, int n)
{
    // supplier, sampling date, cell count
    QByteArray text = "DN884412";
    for (const auto &[item, len] : {std::pair{804014, 12}, std::pair{804638, 8}, std::pair{900047, 5}})
        text += QStringLiteral("%1%2%3").arg(item, 8, 10, QLatin1Char('0')).arg(len, 2, 10, QLatin1Char('0')).arg(0).toLatin1();
    text += "\r\n";
    for (int i = 0; i < members; ++i) {
        QByteArray line = "VN884412";
        line += QByteArray::number(i + 1).rightJustified(12, ' ');
        line += day.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        line += QByteArray::number(100 + n).rightJustified(5, ' ');
        text += line + "\r\n";
    }
    const QString file = lab.tmp.file(QStringLiteral("m%1_%2_%3.ads").arg(dairyNr).arg(day.toString(Qt::ISODate)).arg(n));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        throw kv::Exception(QStringLiteral("Datei nicht geschrieben"));
    return file;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> sizes = {kvbench::Size(1000, 20), kvbench::Size(10000, 200)};
    int oldMembers = kvbench::Size(100, 4);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--members=", 10) == 0) {
            sizes.clear();
            for (const QString &s : QString::fromLatin1(argv[i] + 10).split(QLatin1Char(',')))
                sizes.push_back(s.toInt());
        } else if (std::strncmp(argv[i], "--old-members=", 14) == 0)
            oldMembers = std::atoi(argv[i] + 14);
    }

    std::printf("1. Search for due letters of the whole laboratory (KVP_I_OFFENE_LIEF_BRIEFE, address 1), per membership\n");
    std::printf("   after a new result of every membership: the first search, then the second (goal: the first at most 2 times the second)\n");
    std::printf("%12s %14s %12s %14s %12s %7s %10s\n", "memberships", "first fetch", "first ms", "second fetch", "second ms",
                "ratio", "letters");
    std::vector<Cost> search;
    for (int n : sizes) {
        search.push_back(letterSearch(n));
        const Cost &c = search.back();
        std::printf("%12d %14.1f %12.4f %14.1f %12.4f %7.2f %10lld\n", n, c.firstFetches, c.firstMs, c.fetches, c.ms, c.firstMs / c.ms,
                    static_cast<long long>(c.rows));
        std::fflush(stdout);
    }
    if (search.size() > 1)
        std::printf("ratio %d/%d: fetches %.2f (first %.2f), time %.2f (first %.2f) (goal: at most 1.5)\n\n", sizes.back(), sizes.front(),
                    search.back().fetches / std::max(1.0, search.front().fetches),
                    search.back().firstFetches / std::max(1.0, search.front().firstFetches), search.back().ms / search.front().ms,
                    search.back().firstMs / search.front().firstMs);
    if (oldMembers <= 0)
        return 0;

    // 2. an old against a new dairy
    Lab lab(QStringLiteral("grown"));
    const int depth = kvbench::Size(365, 73); // ten years of every tenth day (two in the smoke run)
    const int oldDairy = lab.dairy(1, oldMembers, depth, true), newDairy = lab.dairy(2, oldMembers, 3, true);
    lab.reopen();
    const QString von = lit(kMonth), bis = lit(kMonth.addMonths(1).addDays(-1));
    struct Work {
        const char *name, *unit;
        std::function<qint64(int dairyId, const std::vector<int> &lms, int round)> run;
    };
    fb::Database &db = lab.p->db;
    const std::vector<Work> work = {
        {"one month of results (KVP_I_UERGEBNIS, tour)", "membership",
         [&](int, const std::vector<int> &lms, int) {
             fb::Transaction t(db, "test", "t");
             qint64 n = 0;
             for (int lm : lms)
                 n += lab.count(QStringLiteral("select * from KVP_I_UERGEBNIS(null, %1, %2, %3, 0, 1)").arg(lm).arg(von, bis), t);
             return n;
         }},
        {"a month's rating with its means (KVP_I_BEWERTUNG_MW)", "membership",
         [&](int, const std::vector<int> &lms, int) {
             fb::Transaction t(db, "test", "t");
             qint64 n = 0;
             for (int lm : lms)
                 n += lab.count(QStringLiteral("select * from KVP_I_BEWERTUNG_MW(%1, %2, %3)").arg(lm).arg(von, bis), t);
             return n;
         }},
        {"a month's samples (KVP_I_LIEFERANT_PROBE)", "membership",
         [&](int, const std::vector<int> &lms, int) {
             fb::Transaction t(db, "test", "t");
             qint64 n = 0;
             for (int lm : lms)
                 n += lab.count(QStringLiteral("select * from KVP_I_LIEFERANT_PROBE(%1, %2, %3)").arg(lm).arg(von, bis), t);
             return n;
         }},
        {"letter search of one membership for the month", "membership",
         [&](int, const std::vector<int> &lms, int) {
             qint64 n = 0;
             for (int lm : lms) {
                 fb::Transaction t(db, "test", "t");
                 n += lab.count(QStringLiteral("select * from KVP_I_OFFENE_LIEF_BRIEFE(%1, 1, %2, %3, 0)").arg(lm).arg(von, bis), t);
             }
             return n;
         }},
        {"a month's letter dispatches (KVP_I_LIEF_BRIEF_VERSAND, paid)", "membership",
         [&](int, const std::vector<int> &lms, int) {
             fb::Transaction t(db, "test", "t");
             qint64 n = 0;
             for (int lm : lms)
                 n += lab.count(QStringLiteral("select * from KVP_I_LIEF_BRIEF_VERSAND(%1, %2, %3, 1)").arg(lm).arg(von, bis), t);
             return n;
         }},
        {"billing of a month's letters (KVP_I_ABRECHN_BRIEF_VERSAND)", "membership",
         [&](int dairyId, const std::vector<int> &, int) {
             fb::Transaction t(db, "test", "t");
             return lab.count(QStringLiteral("select * from KVP_I_ABRECHN_BRIEF_VERSAND(%1, %2)").arg(dairyId).arg(von), t);
         }},
        {"ADIS result taken over on a new day, then again on that day", "result",
         [&](int dairyId, const std::vector<int> &lms, int round) {
             // each round its own day of the month, free of results
             const QDate day = kMonth.addDays(1 + round % 3);
             const int nr = dairyId == oldDairy ? 1 : 2;
             for (int n = 0; n < 2; ++n) {
                 TdmAdisImport m(db);
                 m.LoadFile(dairyId, adisFile(lab, nr, int(lms.size()), day, n));
                 m.TakeOver(nullptr, QString());
             }
             fb::Transaction t(db, "test", "t");
             const qint64 rows = lab.count(QStringLiteral("select U.ID from KV_UERGEBNIS U join KV_LIEF_MOLK L on L.ID = U.LIEF_MOLK "
                                                          "where L.MOLKEREI = %1 and U.PDATUM >= %2 and U.PDATUM < %3")
                                               .arg(dairyId).arg(lit(day), lit(day.addDays(1))), t);
             fb::Statement(db, t, QStringLiteral("delete from KV_UERGEBNIS U where U.LIEF_MOLK in (select ID from KV_LIEF_MOLK "
                                                 "where MOLKEREI = %1) and U.PDATUM >= %2 and U.PDATUM < %3")
                                      .arg(dairyId).arg(lit(day), lit(day.addDays(1))))
                 .execute();
             t.commit();
             return rows;
         }},
    };
    const std::vector<int> oldLms = lab.members(oldDairy), newLms = lab.members(newDairy);
    std::printf("2. Per unit of work: a membership with %d results over %d years against a new one, the same rows in %s\n",
                depth, (depth * 10 + 364) / 365, qPrintable(kMonth.toString(QStringLiteral("MM/yyyy"))));
    std::printf("%-62s %10s %10s %7s %10s %10s %7s %8s  %s\n", "work (per unit)", "old fetch", "new fetch", "ratio", "old ms", "new ms",
                "ratio", "rows", "reads/writes old, new");
    for (const Work &w : work) {
        int round = 0;
        const Cost o = measure(db, int(oldLms.size()), [&] { return w.run(oldDairy, oldLms, round++); });
        round = 0;
        const Cost n = measure(db, int(newLms.size()), [&] { return w.run(newDairy, newLms, round++); });
        std::printf("%-62s %10.1f %10.1f %7.2f %10.4f %10.4f %7.2f %4lld/%lld  %.2f/%.2f, %.2f/%.2f\n", w.name, o.fetches, n.fetches,
                    o.fetches / std::max(1.0, n.fetches), o.ms, n.ms, o.ms / n.ms, static_cast<long long>(o.rows),
                    static_cast<long long>(n.rows), o.reads, o.writes, n.reads, n.writes);
        std::fflush(stdout);
    }
    std::printf("(goal of each ratio: at most 1.5; per %s)\n", "membership or result");
    return 0;
}
