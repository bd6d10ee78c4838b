// The daily work on databases of 10,000, 100,000 and 1,000,000 examination results (3,000,000
// with --with-3m): one dairy of 10,000 memberships sampled every third day, three values per
// result, every result linked to its month's rating, a day's mean now and then. Each job is timed
// per unit (best of KV_BENCH_RUNS rounds, else 3) and printed beside the ratio of the largest size
// to the smallest, which stays near 1 for a job whose cost does not grow with the history. The
// plans of the statements these jobs run are printed at 1,000,000 (else at the largest size).
//   --sizes=10000,100000   other sizes
//   --with-3m              adds 3,000,000
//   --forced-writes-off    measures without waiting for the disk at each commit, as a database
//                          whose forced writes are off; it shows what the commits cost
//   --drop-added-indexes   the same without the indexes that keep these jobs independent of the
//                          history (KV_UERGEBNIS (LIEF_MOLK, PDATUM) and (LIEF_MOLK, UERGEBNIS_MW),
//                          KV_BEW_PROBE (UERGEBNIS))
#include "database/plan_of.h"
#include "database/product_db.h"

#include "database/product/kvSchema.h"
#include "database/tools/DB_pruefen.h"
#include "interchange/dm_AdisExport.h"
#include "lab/rating/dm_Bew.h"
#include "lab/rating/kvProbenUebernahme.h"
#include "platform/core/kv_progress.h"
#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_services.h"
#include "platform/fb/kv_fb_statement.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

using namespace kv::fb;

namespace {

constexpr int kMembers = 10000;
constexpr int kDairy = 5001;
constexpr int kFirstMember = 100000; // address and membership ids
const QDate kLastHistoryDay(2024, 6, 27);
const QDate kFirstJobDay(2024, 7, 1);
constexpr int kInserts = 50;    // results inserted (and deleted) per round
constexpr int kTourSamples = 100;

int runs()
{
    const int n = qEnvironmentVariableIntValue("KV_BENCH_RUNS");
    return n > 0 ? n : 3;
}

QString ts(const QDate &d, const char *time) { return d.toString(QStringLiteral("yyyy-MM-dd ")) + QLatin1String(time); }

struct Job {
    const char *name;
    const char *unit;
    const char *goal; // of the ratio largest/smallest
};
const QStringList kAddedIndexes = {"IDX_KV_UERGEBNIS_LIEF_PDATUM", "IDX_KV_UERGEBNIS_LIEF_MW", "IDX_KV_BEW_PROBE_UERGEBNIS"};

const Job kJobs[] = {
    {"insert of a day's first result with 3 values", "result", "flat"},
    {"insert of a day's second result with 3 values (the day's mean)", "result", "at most 1.5"},
    {"delete of a result just taken over (values, rating links, mean)", "result", "at most 1.5"},
    {"takeover of a tour, first of the day", "sample", "flat"},
    {"takeover of a tour, second of the day", "sample", "at most 1.5"},
    {"ADIS day file of the 200 samples of a day", "file", "at most 1.5"},
    {"monthly rating of the dairy", "membership", "with its 3 months' rows"},
    {"database check", "1000 results", "flat (linear in size)"},
    {"backup", "1000 results", "flat (linear in size)"},
};
constexpr int kJobCount = int(sizeof(kJobs) / sizeof(kJobs[0]));

class ScaleDb {
public:
    ScaleDb(kvtest::FbDatabase &holder, int results, bool dropAdded, bool forcedWrites)
        : holder_(holder), results_(results), path_(kvtest::freshProductDatabase(holder, QStringLiteral("scale%1").arg(results)))
    {
        QElapsedTimer t;
        t.start();
        Services services(holder_.serviceTarget());
        services.setForcedWrites(path_, false);
        seed(dropAdded);
        services.setForcedWrites(path_, forcedWrites);
        std::printf("seed of %d results: %.1f s\n", count("select count(*) from KV_UERGEBNIS"), t.elapsed() / 1000.0);
        holder_.configure(db_, path_);
        db_.open();
        kvSchema::Fill(def_);
    }

    // ms per unit of each job, the best of the rounds
    std::vector<double> measure()
    {
        std::vector<double> best(kJobCount, 1e18);
        for (int round = 0; round < runs(); ++round) {
            const QDate day = kFirstJobDay.addDays(round);
            const auto keep = [&](int job, double ms, int units) { best[job] = std::min(best[job], ms / units); };
            // memberships of this round's inserts, deletes and tours: none has a result on the day
            const int insertFrom = round * kInserts;
            const int tourFrom = 2000 + round * kTourSamples;
            keep(0, timeInserts(insertFrom, day, "06:30:00"), kInserts);
            keep(1, timeInserts(insertFrom, day, "17:30:00"), kInserts);
            int jobs[2], tours[2];
            keep(3, timeTakeover(tourFrom, day, "05:00:00", jobs[0], tours[0]), kTourSamples);
            keep(4, timeTakeover(tourFrom, day, "16:00:00", jobs[1], tours[1]), kTourSamples);
            // the day file reads the processing jobs of the day: both tours belong to this round's
            exec(QStringLiteral("update KV_VERARBJOB set DATUM='%1' where ID in (%2,%3)")
                     .arg(ts(day, "10:00:00")).arg(jobs[0]).arg(jobs[1]));
            keep(5, timeDayFile(day), 1);
            keep(2, timeDeletes(tours[1]), kInserts);
        }
        // once: they take seconds, and their growth is the point, not their noise
        best[6] = timeRating() / kMembers;
        best[7] = timeCheck() / (results_ / 1000.0);
        best[8] = timeBackup() / (results_ / 1000.0);
        return best;
    }

    void printPlans()
    {
        Transaction tr(db_);
        std::printf("\nPlans at %d results:\n", results_);
        for (const char *proc : {"KVP_SYNC_MW_UERGEBNIS", "KVP_SYNC_MW_UERG_AWERT", "KVP_I_UERGEBNIS_KORR"})
            std::printf("%s:\n%s\n\n", proc, qPrintable(kvtest::PlanOf(tr, kvtest::ProcedureAsBlock(def_.StoredProcedure.Find(QLatin1String(proc))->Text), false)));
        for (const char *table : {"KV_UERGEBNIS", "KV_UERG_AWERTE"}) {
            const TTableItem *t = def_.Table.Find(QLatin1String(table));
            for (int i = 0; i < t->Triggers.Count(); ++i)
                std::printf("trigger %s_%s:\n%s\n\n", table, qPrintable(t->Triggers[i]->Name()),
                            qPrintable(kvtest::PlanOf(tr, kvtest::TriggerAsBlock(*t->Triggers[i], QLatin1String(table)), false)));
        }
    }

private:
    int count(const char *sql)
    {
        Database d;
        holder_.configure(d, path_);
        d.open();
        Transaction t(d);
        Statement q(d, t, QString::fromLatin1(sql));
        return q.scalar().toInt();
    }
    void exec(const QString &sql)
    {
        Transaction t(db_);
        Statement q(db_, t, sql);
        q.execute();
        t.commit();
    }

    void seed(bool dropAdded)
    {
        Database d;
        holder_.configure(d, path_);
        d.open();
        const int perMember = std::max(1, results_ / kMembers);
        {
            Transaction t(d);
            runScript(d, t, {
                "UPDATE KV_ADRESSE SET LAND=9 WHERE ID=1;",
                "UPDATE KV_LABOR SET GK1_KZ=100, GK2_KZ=0, ZZ_NOTI=400, KZ_NOTI=100 WHERE ID=1;",
                "INSERT INTO KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) VALUES(900,9,0,0);",
                "INSERT INTO KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) VALUES(901,900,1,1,3,1,0,0);",
                "INSERT INTO KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) VALUES(902,900,5,3,0,3,0,0);",
                "INSERT INTO KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) VALUES(903,900,6,3,0,3,0,0);",
                QStringLiteral("INSERT INTO KV_ADRESSE(ID,KURZ,JOB) VALUES(%1,'Molkerei',0);").arg(kDairy),
                QStringLiteral("INSERT INTO KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) VALUES(%1,1,1,'2010-01-01',0);").arg(kDairy),
                "COMMIT;"});
        }
        // The bulk insert runs without the triggers (they find nothing to do for a history whose
        // means are written directly) and without the indexes that are no constraint's: built
        // afterwards in one sort each instead of one entry per row.
        QStringList indexes;
        {
            Transaction t(d);
            Statement q(d, t, QStringLiteral(
                "select trim(RDB$INDEX_NAME) from RDB$INDICES where RDB$RELATION_NAME in "
                "('KV_UERGEBNIS','KV_UERG_AWERTE','KV_BEW_PROBE','KV_BEWERTUNG') and RDB$INDEX_NAME not in "
                "(select RDB$INDEX_NAME from RDB$RELATION_CONSTRAINTS where RDB$INDEX_NAME is not null)"));
            q.execute();
            while (q.next())
                indexes << q.field(0).asString();
        }
        const QStringList triggers = {"KV_UERGEBNIS_AFT_INS", "KV_UERGEBNIS_CACHE", "KV_UERG_AWERTE_AFT_INS"};
        QStringList off, on;
        for (const QString &tr : triggers) {
            off << QStringLiteral("ALTER TRIGGER %1 INACTIVE;").arg(tr);
            on << QStringLiteral("ALTER TRIGGER %1 ACTIVE;").arg(tr);
        }
        for (const QString &ix : indexes)
            off << QStringLiteral("ALTER INDEX %1 INACTIVE;").arg(ix);
        off << QStringLiteral("COMMIT;");
        {
            Transaction t(d);
            runScript(d, t, off);
        }
        // in blocks with a commit after each, so that no undo log grows without end
        constexpr int block = 250;
        for (int from = 0; from < kMembers; from += block) {
            Transaction t(d);
            runScript(d, t, {
                "SET TERM ^ ;",
                QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = %1; DECLARE J INTEGER; DECLARE U INTEGER; DECLARE U2 INTEGER;").arg(from),
                " DECLARE MW INTEGER; DECLARE D DATE; DECLARE M DATE; DECLARE LASTM DATE; DECLARE B INTEGER; DECLARE LM INTEGER;",
                " BEGIN",
                QStringLiteral(" WHILE (I < %1) DO BEGIN").arg(std::min(from + block, kMembers)),
                QStringLiteral("  LM = %1 + I;").arg(kFirstMember),
                "  INSERT INTO KV_ADRESSE(ID,KURZ,JOB) VALUES(:LM, 'L', 0);",
                QStringLiteral("  INSERT INTO KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) VALUES(:LM, '2010-01-01', %1, 0);").arg(kDairy),
                QStringLiteral("  INSERT INTO KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) "
                               "VALUES(:LM, %1, :LM, :I + 1, '2010-01-01', 1, 0);").arg(kDairy),
                "  J = 0; LASTM = NULL;",
                QStringLiteral("  WHILE (J < %1) DO BEGIN").arg(perMember),
                QStringLiteral("   D = DATEADD(-(:J * 3 + MOD(:I, 3)) DAY TO DATE '%1');").arg(kLastHistoryDay.toString(Qt::ISODate)),
                "   M = DATEADD(1 - EXTRACT(DAY FROM :D) DAY TO :D);",
                "   IF (LASTM IS DISTINCT FROM M) THEN BEGIN",
                "    B = GEN_ID(KV_BEWERTUNG, 1);",
                "    INSERT INTO KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,BEW_STATUS,JOB) VALUES(:B, :M, :LM, 2, 1);",
                "    LASTM = M;",
                "   END",
                "   MW = NULL;",
                "   IF (MOD(I + J, 25) = 24) THEN MW = GEN_ID(KV_UERGEBNIS, 1);",
                "   U = GEN_ID(KV_UERGEBNIS, 1);",
                "   INSERT INTO KV_UERGEBNIS(ID,LIEF_MOLK,UERGEBNIS_MW,PDATUM,P_BKZ,P_BGR,MMENGE,JOB)",
                "    VALUES(:U, :LM, :MW, :D + TIME '06:15:00', 1, 0, 1000, 1);",
                "   INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) VALUES(GEN_ID(KV_UERG_AWERTE, 1), :U, :D + 1, 1, 4 + MOD(:J, 5) / 10.0, 1, 0, 1);",
                "   INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) VALUES(GEN_ID(KV_UERG_AWERTE, 1), :U, :D + 1, 5, 150 + MOD(:I + :J, 300), 1, 0, 1);",
                "   INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) VALUES(GEN_ID(KV_UERG_AWERTE, 1), :U, :D + 1, 6, 20 + MOD(:I * :J, 90), 1, 0, 1);",
                "   INSERT INTO KV_BEW_PROBE(ID,BEWERTUNG,UERGEBNIS,AART,JOB) VALUES(GEN_ID(KV_BEW_PROBE, 1), :B, :U, 98, 1);",
                "   IF (MW IS NOT NULL) THEN BEGIN",
                "    U2 = GEN_ID(KV_UERGEBNIS, 1);",
                "    INSERT INTO KV_UERGEBNIS(ID,LIEF_MOLK,UERGEBNIS_MW,PDATUM,P_BKZ,P_BGR,MMENGE,JOB)",
                "     VALUES(:U2, :LM, :MW, :D + TIME '17:45:00', 1, 0, 1000, 1);",
                "    INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) VALUES(GEN_ID(KV_UERG_AWERTE, 1), :U2, :D + 1, 5, 200, 1, 0, 1);",
                "    INSERT INTO KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,MMENGE_BKZ,MMENGE_BGR,JOB)",
                "     VALUES(:MW, :LM, :D, 5, 2, 2000, 5, 2, 1);",
                "   END",
                "   J = J + 1; END",
                "  I = I + 1; END END^",
                "SET TERM ; ^",
                "COMMIT;"});
        }
        on << QStringLiteral("COMMIT;");
        for (const QString &ix : indexes)
            if (!(dropAdded && kAddedIndexes.contains(ix)))
                on << QStringLiteral("ALTER INDEX %1 ACTIVE;").arg(ix);
            else
                on << QStringLiteral("DROP INDEX %1;").arg(ix);
        on << QStringLiteral("COMMIT;");
        {
            Transaction t(d);
            runScript(d, t, on);
        }
        // the plans of later attachments are made for the filled tables
        QStringList stats;
        {
            Transaction t(d);
            Statement q(d, t, QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES where RDB$RELATION_NAME in "
                                             "('KV_UERGEBNIS','KV_UERG_AWERTE','KV_BEW_PROBE','KV_BEWERTUNG','KV_LIEF_MOLK')"));
            q.execute();
            while (q.next())
                stats << QStringLiteral("SET STATISTICS INDEX %1;").arg(q.field(0).asString());
        }
        stats << QStringLiteral("COMMIT;");
        Transaction t(d);
        runScript(d, t, stats);
    }

    // Results of the memberships [from, from + kInserts) on the day, each with three values.
    double timeInserts(int from, const QDate &day, const char *time)
    {
        Transaction t(db_);
        Statement r(db_, t, QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) "
                                           "values(gen_id(KV_UERGEBNIS,1),:LM,:PD,1,0,1000,1) returning ID"));
        Statement v(db_, t, QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) "
                                           "values(gen_id(KV_UERG_AWERTE,1),:U,:UD,:ART,:W,1,0,1)"));
        QElapsedTimer el;
        el.start();
        for (int i = 0; i < kInserts; ++i) {
            r.param(QStringLiteral("LM")).setInteger(kFirstMember + from + i);
            r.param(QStringLiteral("PD")).setString(ts(day, time));
            r.execute();
            r.next();
            const int u = r.field(0).asInteger();
            r.close();
            const std::pair<int, double> values[] = {{1, 4.2}, {5, 180}, {6, 30}};
            for (auto [art, w] : values) {
                v.param(QStringLiteral("U")).setInteger(u);
                v.param(QStringLiteral("UD")).setDate(day.addDays(1));
                v.param(QStringLiteral("ART")).setInteger(art);
                v.param(QStringLiteral("W")).setDouble(w);
                v.execute();
            }
        }
        t.commit();
        return double(el.nsecsElapsed()) / 1e6;
    }

    // Results of a tour taken over by mistake, deleted one by one: each with its values, its
    // rating links and its part in the day's mean.
    double timeDeletes(int tour)
    {
        Transaction t(db_);
        std::vector<int> ids;
        {
            Statement q(db_, t, QStringLiteral("select first %1 UERGEBNIS from KV_PROBE where TOUR=%2 and UERGEBNIS is not null "
                                               "order by ID").arg(kInserts).arg(tour));
            q.execute();
            while (q.next())
                ids.push_back(q.field(0).asInteger());
        }
        if (int(ids.size()) != kInserts) {
            std::fprintf(stderr, "tour %d: %d results\n", tour, int(ids.size()));
            std::abort();
        }
        Statement del(db_, t, QStringLiteral("delete from KV_UERGEBNIS where ID=:ID"));
        QElapsedTimer el;
        el.start();
        for (int id : ids) {
            del.param(QStringLiteral("ID")).setInteger(id);
            del.execute();
        }
        t.commit();
        return double(el.nsecsElapsed()) / 1e6;
    }

    // A tour of kTourSamples samples of the memberships from `from` on, taken over.
    double timeTakeover(int from, const QDate &day, const char *time, int &verarbJob, int &tourId)
    {
        int tour = 0;
        {
            Transaction t(db_);
            Statement g(db_, t, QStringLiteral("select gen_id(KV_TWAGEN,1), gen_id(KV_TOUR,1) from RDB$DATABASE"));
            g.execute();
            g.next();
            const int tw = g.field(0).asInteger();
            tour = g.field(1).asInteger();
            g.close();
            Statement(db_, t, QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(%1,'TW%1',0)").arg(tw)).execute();
            Statement(db_, t, QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(%1,%2,%1,2,%3,0)")
                                  .arg(tour).arg(tw).arg(kDairy)).execute();
            Statement p(db_, t, QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,JOB) "
                                               "values(gen_id(KV_PROBE,1),:LM,:NR,:PD,1,:T,:PNR,1000,0) returning ID"));
            Statement v(db_, t, QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,JOB) values(gen_id(KV_PROBE_AWERTE,1),:P,:ART,:W,0)"));
            for (int i = 0; i < kTourSamples; ++i) {
                p.param(QStringLiteral("LM")).setInteger(kFirstMember + from + i);
                p.param(QStringLiteral("NR")).setInteger(from + i + 1);
                p.param(QStringLiteral("PD")).setString(ts(day, qPrintable(QTime::fromString(QString::fromLatin1(time)).addSecs(i).toString(QStringLiteral("hh:mm:ss")))));
                p.param(QStringLiteral("T")).setInteger(tour);
                p.param(QStringLiteral("PNR")).setInteger(i + 1);
                p.execute();
                p.next();
                const int probe = p.field(0).asInteger();
                p.close();
                const std::pair<int, double> values[] = {{1, 4.1}, {5, 210}, {6, 25}};
                for (auto [art, w] : values) {
                    v.param(QStringLiteral("P")).setInteger(probe);
                    v.param(QStringLiteral("ART")).setInteger(art);
                    v.param(QStringLiteral("W")).setDouble(w);
                    v.execute();
                }
            }
            t.commit();
        }
        QElapsedTimer el;
        el.start();
        TProbenUebernahme take(db_, true, 1);
        std::vector<TProbenUebernahme::TEntry> chosen;
        for (const auto &e : take.FillList())
            if (e.Id == tour)
                chosen.push_back(e);
        if (chosen.size() != 1) {
            std::fprintf(stderr, "tour %d not offered for the takeover\n", tour);
            std::abort();
        }
        take.LockChosen(chosen);
        take.TakeOver({}, day);
        const double ms = double(el.nsecsElapsed()) / 1e6;
        verarbJob = take.VerarbJob();
        tourId = tour;
        if (!take.BewertungsFehler().isEmpty())
            std::fprintf(stderr, "rating failures: %s\n", qPrintable(take.BewertungsFehler().first()));
        return ms;
    }

    double timeDayFile(const QDate &day)
    {
        Transaction t(db_);
        QElapsedTimer el;
        el.start();
        TdmAdisExport m;
        m.SetTransaction(&t);
        m.Program = QStringLiteral("bench");
        m.TWTour = true;
        m.Clock = [] { return kv::TDateTime::encode(2024, 8, 1, 12, 0, 0); };
        m.SetParameter(kDairy, TdmAdisExport::efTagesdatei, false, kv::TDateTime::fromDate(day),
                       kv::TDateTime::encode(day.year(), day.month(), day.day(), 23, 59, 59));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        m.SaveToStream(out, false);
        const double ms = double(el.nsecsElapsed()) / 1e6;
        t.commit();
        if (day == kFirstJobDay)
            std::printf("day file: %lld bytes, %lld lines\n", static_cast<long long>(out.data().size()),
                        static_cast<long long>(out.data().count('\n')));
        return ms;
    }

    double timeRating()
    {
        QElapsedTimer el;
        el.start();
        dm_Bew::RunBewertung(db_, 0, kDairy, 0, 1, kLastHistoryDay.addDays(1 - kLastHistoryDay.day()), nullptr, false,
                             QDate(2024, 7, 15));
        return double(el.nsecsElapsed()) / 1e6;
    }

    double timeCheck()
    {
        Transaction t(db_);
        kv::SilentProgress progress;
        QElapsedTimer el;
        el.start();
        DB_pruefen::Check(def_, t, QDate(2024, 8, 1), progress);
        return double(el.nsecsElapsed()) / 1e6;
    }

    double timeBackup()
    {
        const QString file = holder_.siblingPath(QStringLiteral("scale%1_fbk").arg(results_));
        QElapsedTimer el;
        el.start();
        Services(holder_.serviceTarget()).backupToFile(path_, file);
        const double ms = double(el.nsecsElapsed()) / 1e6;
        QFile::remove(file);
        return ms;
    }

    kvtest::FbDatabase &holder_;
    int results_;
    QString path_;
    Database db_;
    THvsFIBDef def_;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<int> sizes = {10000, 100000, 1000000};
    bool dropAdded = false;
    bool forcedWrites = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--with-3m"))
            sizes.push_back(3000000);
        else if (!std::strcmp(argv[i], "--drop-added-indexes"))
            dropAdded = true;
        else if (!std::strcmp(argv[i], "--forced-writes-off"))
            forcedWrites = false;
        else if (!std::strncmp(argv[i], "--sizes=", 8)) {
            sizes.clear();
            for (const QString &s : QString::fromLatin1(argv[i] + 8).split(QLatin1Char(',')))
                sizes.push_back(s.toInt());
        }
    }
    std::printf("%s, forced writes %s, %d memberships, best of %d rounds\n",
                dropAdded ? "without the added indexes" : "product schema", forcedWrites ? "on" : "off", kMembers, runs());
    std::map<int, std::vector<double>> figures;
    for (int size : sizes) {
        kvtest::FbDatabase holder(kvtest::FbMode::Embedded);
        ScaleDb db(holder, size, dropAdded, forcedWrites);
        figures[size] = db.measure();
        const bool planSize = std::find(sizes.begin(), sizes.end(), 1000000) != sizes.end() ? size == 1000000 : size == sizes.back();
        if (planSize)
            db.printPlans();
    }
    std::printf("\n%-66s %-13s", "job", "per");
    for (int size : sizes)
        std::printf(" %11d", size);
    std::printf("  largest/smallest  goal\n");
    for (int j = 0; j < kJobCount; ++j) {
        std::printf("%-66s %-13s", kJobs[j].name, kJobs[j].unit);
        for (int size : sizes)
            std::printf(" %8.2f ms", figures[size][size_t(j)]);
        std::printf("  %16.2f  %s\n", figures[sizes.back()][size_t(j)] / figures[sizes.front()][size_t(j)], kJobs[j].goal);
    }
    return 0;
}
