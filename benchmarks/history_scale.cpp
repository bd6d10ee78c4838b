// The daily work on databases of 10,000, 100,000 and 1,000,000 examination results (3,000,000
// with --with-3m): dairies of 300 memberships sampled every third day, each membership with the
// same history at every size (30 results, 90 days: the depth the jobs read), so that a larger
// database has more dairies, not a deeper history per membership nor larger dairies (the jobs work
// in the first); three values per result, every result linked to its month's rating, a day's mean
// now and then. Every result came from a sample of a tour of up to 100 with its barcode, its batch
// sample in the tour's laboratory batch and ten values: the sample history a grown database holds.
// Each job is timed per unit (best of KV_BENCH_RUNS rounds, else 3; its pages those of the first
// round) and printed beside the ratio of the largest size to the smallest, which stays near 1 for a
// job whose cost does not grow with the history. The plans of the statements these jobs run are
// printed at 1,000,000 (else at the largest size). Memberships of different ages side by side, and
// a laboratory's letter search at 1,000 and 10,000 memberships: bench_grown_lab.
// On the server a day's second result costs a few per cent more at 1,000,000 than at 10,000 when
// both run back to back (2.0-2.1 ms against 2.1 ms, best of 8): every index of the results and
// their values is one level deeper (depth 2 to 3), which is the 23 % more fetches, and the commit
// writes a few more pages (1.84 to 1.92 per result). Nothing is read: the 2,048 pages of the
// cache hold what the inserts touch of a 2 GB database. Runs far apart on a loaded machine differ
// by more than that.
//   --sizes=10000,100000   other sizes
//   --with-3m              adds 3,000,000
//   --forced-writes-off    measures without waiting for the disk at each commit, as a database
//                          whose forced writes are off; it shows what the commits cost
//   --drop-added-indexes   the same without the indexes that keep the results' jobs independent
//                          of the history (KV_UERGEBNIS (LIEF_MOLK, PDATUM) and (LIEF_MOLK,
//                          UERGEBNIS_MW), KV_BEW_PROBE (UERGEBNIS))
//   --drop-sample-indexes  the same without the indexes that read the rows of one sample,
//                          batch, result or tour in order (KV_PROBE_AWERTE (PROBE, ID) and
//                          (BATCHPROBE, ID), KV_PROBE (UERGEBNIS, ID) and (TOUR, PDATUM),
//                          KV_BATCHPROBE (BATCHLAB, ID), KV_UERGEBNIS (LIEF_MOLK, PDATUM, ID)
//                          descending): the plans they replace
//   --server               on the server engine (127.0.0.1:3050) instead of the embedded one
//   --inserts-only         measures only the inserts of a day's first and second results (with
//                          KV_BENCH_RUNS rounds, one day each): their growth on the server
//   --statements           prints the page fetches per unit of each statement of the first
//                          round's takeovers, day file, supplier information (per open, per F8
//                          step), tour editor and laboratory-file editor, and of the monthly rating
//   --keep=DIR             keeps each seeded database in DIR and starts from a copy of it when it
//                          is there (on the server too: a copy in the server's folder): the
//                          1,000,000 seed takes long; a kept database gets the schema's changes
//                          through the program's upgrade
#include "bench_best.h"
#include "database/plan_of.h"
#include "database/product_db.h"
#include "database_dm/dm_test.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvSchema.h"
#include "database/tools/DB_pruefen.h"
#include "foundation/Hvs_ini.h"
#include "interchange/dm_AdisExport.h"
#include "lab/batches/ui/fm_Laborwerte.h"
#include "lab/rating/dm_Bew.h"
#include "lab/rating/kvProbenUebernahme.h"
#include "lab/suppliers/kvInfoLieferant.h"
#include "lab/suppliers/ui/fm_InfoLieferant.h"
#include "lab/tours/ui/fm_TourBearb.h"
#include "platform/core/kv_progress.h"
#include "platform/fb/kv_fb_fetches.h"
#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_services.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_grid.h"
#include "printing/lists/dm_Liste.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTabBar>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace kv::fb;

namespace {

constexpr int kDepth = 30;       // results per membership at every size (fewer only below 9,000)
constexpr int kDairyMembers = 300;
constexpr int kMinMembers = kDairyMembers; // the jobs' memberships and a full tour of each third
constexpr int kDairy = 5001;               // the first dairy, the jobs'; the others follow
constexpr int kFirstMember = 100000; // address and membership ids
const QDate kLastHistoryDay(2024, 6, 27);
const QDate kFirstJobDay(2024, 7, 1);
constexpr int kInserts = 50;    // results inserted (and deleted) per round
constexpr int kTourSamples = 100;
// History tours of a three-day slot, each dairy's own: a morning tour of 100 samples per third of
// its memberships (those sampled on the same day), and an evening tour per third for the second
// samples of a day (one in 25).
// The jobs' memberships, the same in every round (each round is another day): inserts [0, 50),
// tours [50, 150), the supplier information, its F8 steps and the barcode searches from 150 on.
constexpr int kTourMembers = kInserts;
constexpr int kInfoMembers = kTourMembers + kTourSamples;
constexpr int kValuesPerSample = 10;
constexpr int kSupplierSteps = 10; // F8 steps through the supplier information
constexpr int kBarcodeSearches = 20;

bool gStatements = false; // --statements
bool gInsertsOnly = false; // --inserts-only

int runs()
{
    const int n = qEnvironmentVariableIntValue("KV_BENCH_RUNS");
    return n > 0 ? n : kvbench::Runs(3);
}

QString ts(const QDate &d, const char *time) { return d.toString(QStringLiteral("yyyy-MM-dd ")) + QLatin1String(time); }

struct Job {
    const char *name;
    const char *unit;
    const char *goal; // of the ratio largest/smallest
};
const QStringList kAddedIndexes = {"IDX_KV_UERGEBNIS_LIEF_PDATUM", "IDX_KV_UERGEBNIS_LIEF_MW", "IDX_KV_BEW_PROBE_UERGEBNIS"};
const QStringList kSampleIndexes = {"IDX_KV_PROBE_AWERTE_PROBE_ID", "IDX_KV_PROBE_AWERTE_BPROBE_ID", "IDX_KV_PROBE_UERGEBNIS_ID",
                                    "IDX_KV_PROBE_TOUR_PDATUM",     "IDX_KV_BATCHPROBE_BATCHLAB_ID", "IDX_KV_UERGEBNIS_LIEF_PD_DESC"};
// the procedures whose plans read the rows of one sample, batch or result
const char *const kSampleProcedures[] = {"KVP_I_PROBE1", "KVP_I_PROBE", "KVP_I_PROBE_KOPF", "KVP_I_UERGEBNIS", "KVP_I_UERGEBNIS_KORR",
                                         "KVP_I_PROBEN_VERARB_ZR", "KVP_FIND_BARCODE", "KVP_LIEF_MOLK_CACHE",
                                         "KVP_LIEF_MOLK_CACHE_AKTU", "KVP_TEST_BCODE_DOPP_PROBE", "KVP_PROBE_TO_MF_ANALYSE",
                                         "KVP_BATCHLAB_MF_ANALYSE1", "KVP_I_VPROBE_AWERTE", "KVP_I_TOUR", "KVP_I_BATCH"};

enum JobIndex {
    jInsertFirst,
    jInsertSecond,
    jDelete,
    jTakeoverFirst,
    jTakeoverSecond,
    jDayFile,
    jInfoOpen,
    jInfoF8,
    jUErg0,
    jUErg1,
    jUErg2,
    jTourEditor,
    jLabEditor,
    jBarcode,
    jRating,
    jCheck,
    jBackup,
    kJobCount
};
const Job kJobs[kJobCount] = {
    {"insert of a day's first result with 3 values", "result", "flat"},
    {"insert of a day's second result with 3 values (the day's mean)", "result", "at most 1.5"},
    {"delete of a result just taken over (values, rating links, mean)", "result", "at most 1.5"},
    {"takeover of a tour, first of the day", "sample", "flat"},
    {"takeover of a tour, second of the day", "sample", "at most 1.5"},
    {"ADIS day file of the 200 samples of a day", "file", "at most 1.5"},
    {"supplier information opened, \"Verlauf\" shown", "row shown", "at most 1.5"},
    {"supplier information, F8 to the next supplier", "row shown", "at most 1.5"},
    {"KVP_I_UERGEBNIS of a membership's year, AWAS 0", "row", "at most 1.5"},
    {"KVP_I_UERGEBNIS of a membership's year, AWAS 1 (tour)", "row", "at most 1.5"},
    {"KVP_I_UERGEBNIS of a membership's year, AWAS 2 (tour, batch)", "row", "at most 1.5"},
    {"tour editor opening a tour of 100 samples", "sample", "at most 1.5"},
    {"laboratory-file editor opening its batch", "sample", "at most 1.5"},
    {"barcode search (tours, batches, results of 3 days)", "search", "at most 1.5"},
    {"monthly rating of the dairy", "membership", "with its 3 months' rows"},
    {"database check", "1000 results", "flat (linear in size)"},
    {"backup", "1000 results", "flat (linear in size)"},
};

// The page work of this attachment: what the engine fetched from its cache, read from the file
// into it, marked dirty and wrote to the file.
struct IoStats {
    double fetches = 0, reads = 0, marks = 0, writes = 0;
    IoStats operator-(const IoStats &o) const { return {fetches - o.fetches, reads - o.reads, marks - o.marks, writes - o.writes}; }
    IoStats operator/(double n) const { return {fetches / n, reads / n, marks / n, writes / n}; }
};

class ScaleDb {
public:
    IoStats insertIo[2]; // per result, of the first and second of a day in the last round
    double commitMs[2] = {1e18, 1e18}; // of the 50 inserts' commit, first and second of a day, best round
    IoStats jobIo[kJobCount]; // per unit, of the first round: the same work at every size

    ScaleDb(kvtest::FbDatabase &holder, int results, const QStringList &drop, bool forcedWrites, const QString &keep)
        : holder_(holder), results_(results), path_(kvtest::freshProductDatabase(holder, QStringLiteral("scale%1").arg(results)))
    {
        QElapsedTimer t;
        t.start();
        Services services(holder_.serviceTarget());
        const QString kept = keep.isEmpty() ? QString() : QDir(keep).filePath(QStringLiteral("scale%1.fdb").arg(results));
        QFile bases(kept + QStringLiteral(".tours"));
        if (!kept.isEmpty() && QFile::exists(kept) && bases.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> ids = bases.readAll().split(' ');
            tourBase_ = ids.value(0).toInt();
            batchBase_ = ids.value(1).toInt();
            if (!QFile::remove(path_) || !QFile::copy(kept, path_) || !ownedAsItsFolder(path_)) {
                std::fprintf(stderr, "%s not copied\n", qPrintable(kept));
                std::abort();
            }
        } else {
            services.setForcedWrites(path_, false);
            seed(drop);
            if (!kept.isEmpty()) {
                QDir().mkpath(keep);
                QFile::remove(kept);
                if (!QFile::copy(path_, kept) || !bases.open(QIODevice::WriteOnly) ||
                    bases.write(QByteArray::number(tourBase_) + ' ' + QByteArray::number(batchBase_)) < 0) {
                    std::fprintf(stderr, "%s not kept\n", qPrintable(kept));
                    std::abort();
                }
            }
        }
        services.setForcedWrites(path_, forcedWrites);
        std::printf("seed of %d memberships in %d dairies with %d results each (tours of a slot: %d): %d results, %d samples, "
                    "%d sample values: %.1f s\n",
                    members(), dairies(), depth(), toursPerSlot(), count("select count(*) from KV_UERGEBNIS"), count("select count(*) from KV_PROBE"),
                    count("select count(*) from KV_PROBE_AWERTE"), t.elapsed() / 1000.0);
        kvSchema::Fill(def_);
        attach();
    }
    ~ScaleDb() { detach(); }

    // ms per unit of each job, the best of the rounds
    std::vector<double> measure()
    {
        std::vector<double> best(kJobCount, 1e18);
        for (int round = 0; round < runs(); ++round) {
            const QDate day = kFirstJobDay.addDays(round);
            // later rounds find the results of the earlier ones in the months they rate
            const auto keep = [&](int job, double ms, int units) {
                best[job] = std::min(best[job], ms / std::max(units, 1));
                if (round == 0)
                    jobIo[job] = span_ / std::max(units, 1);
            };
            // memberships of this round's inserts, deletes and tours: none has a result on the day
            const int insertFrom = 0;
            const int tourFrom = kTourMembers;
            const IoStats io0 = io();
            keep(jInsertFirst, timeInserts(insertFrom, day, "06:30:00", commitMs[0]), kInserts);
            const IoStats io1 = io();
            keep(jInsertSecond, timeInserts(insertFrom, day, "17:30:00", commitMs[1]), kInserts);
            const IoStats io2 = io();
            insertIo[0] = (io1 - io0) / kInserts;
            insertIo[1] = (io2 - io1) / kInserts;
            if (gInsertsOnly)
                continue;
            int jobs[2], tours[2];
            {
                const Statements st(round, "takeover of a tour, first of the day", kTourSamples);
                keep(jTakeoverFirst, timeTakeover(tourFrom, day, "05:00:00", jobs[0], tours[0]), kTourSamples);
            }
            {
                const Statements st(round, "takeover of a tour, second of the day", kTourSamples);
                keep(jTakeoverSecond, timeTakeover(tourFrom, day, "16:00:00", jobs[1], tours[1]), kTourSamples);
            }
            // the day file reads the processing jobs of the day: both tours belong to this round's
            exec(QStringLiteral("update KV_VERARBJOB set DATUM='%1' where ID in (%2,%3)")
                     .arg(ts(day, "10:00:00")).arg(jobs[0]).arg(jobs[1]));
            {
                const Statements st(round, "ADIS day file", 1);
                keep(jDayFile, timeDayFile(day), 1);
            }
            keep(jDelete, timeDeletes(tours[1]), kInserts);
            const int member = kFirstMember + kInfoMembers;
            int rows = 0;
            double ms;
            {
                const Statements st(round, "supplier information open", 1);
                ms = timeInfoOpen(member, rows);
            }
            keep(jInfoOpen, ms, rows);
            {
                const Statements st(round, "supplier information, F8", kSupplierSteps);
                ms = timeInfoSteps(rows);
            }
            keep(jInfoF8, ms, rows);
            for (int awas = 0; awas <= 2; ++awas) {
                ms = timeUErgebnis(member + 1 + awas, awas, rows);
                keep(jUErg0 + awas, ms, rows);
            }
            // a full morning tour of the latest history slots and its batch: another in every round
            const int tourOffset = round * toursPerSlot();
            {
                const Statements st(round, "tour editor", kTourSamples);
                ms = timeEditor(true, tourBase_ + tourOffset, rows);
            }
            keep(jTourEditor, ms, rows);
            {
                const Statements st(round, "laboratory-file editor", kTourSamples);
                ms = timeEditor(false, batchBase_ + tourOffset, rows);
            }
            keep(jLabEditor, ms, rows);
            keep(jBarcode, timeBarcodeSearches(member), kBarcodeSearches);
        }
        if (gInsertsOnly)
            return best;
        // once: they take seconds, and their growth is the point, not their noise
        {
            const Statements st(0, "monthly rating of the dairy", kDairyMembers);
            best[jRating] = timeRating() / kDairyMembers;
        }
        jobIo[jRating] = span_ / kDairyMembers;
        best[jCheck] = timeCheck() / (results_ / 1000.0);
        jobIo[jCheck] = span_ / (results_ / 1000.0);
        best[jBackup] = timeBackup() / (results_ / 1000.0);
        jobIo[jBackup] = span_ / (results_ / 1000.0);
        return best;
    }

    void printPlans()
    {
        Transaction tr(db_, "test", "tr");
        std::printf("\nPlans at %d results:\n", results_);
        const auto procedure = [&](const char *proc) {
            std::printf("%s:\n%s\n\n", proc, qPrintable(kvtest::PlanOf(tr, kvtest::ProcedureAsBlock(def_.StoredProcedure.Find(QLatin1String(proc))->Text), false)));
        };
        for (const char *proc : {"KVP_SYNC_MW_UERGEBNIS", "KVP_SYNC_MW_UERG_AWERT"})
            procedure(proc);
        for (const char *proc : kSampleProcedures)
            procedure(proc);
        for (const char *table : {"KV_UERGEBNIS", "KV_UERG_AWERTE"}) {
            const TTableItem *t = def_.Table.Find(QLatin1String(table));
            for (int i = 0; i < t->Triggers.Count(); ++i)
                std::printf("trigger %s_%s:\n%s\n\n", table, qPrintable(t->Triggers[i]->Name()),
                            qPrintable(kvtest::PlanOf(tr, kvtest::TriggerAsBlock(*t->Triggers[i], QLatin1String(table)), false)));
        }
    }

private:
    // With --statements, in the first round: the page fetches per unit of each statement the job
    // ran, the largest first.
    class Statements {
    public:
        Statements(int round, const char *job, int units) : job_(job), units_(units)
        {
            if (gStatements && round == 0)
                recorder_ = std::make_unique<PlanRecorder>();
        }
        ~Statements()
        {
            if (!recorder_)
                return;
            std::vector<StatementFetches> seen = recordedFetches();
            std::sort(seen.begin(), seen.end(), [](const auto &a, const auto &b) { return a.fetches > b.fetches; });
            std::printf("\nstatements of the %s, fetches / executions per unit:\n", job_);
            for (size_t i = 0; i < seen.size() && i < 15; ++i)
                std::printf("%10.1f %7.2f  %s\n", double(seen[i].fetches) / units_, double(seen[i].executions) / units_,
                            qPrintable(seen[i].sql.simplified().left(220)));
        }

    private:
        const char *job_;
        int units_;
        std::unique_ptr<PlanRecorder> recorder_;
    };

    // A copy in the server's folder belongs to the server's user, as the server's own files.
    static bool ownedAsItsFolder(const QString &file)
    {
        struct stat folder;
        const QByteArray name = QFile::encodeName(file);
        return ::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &folder) == 0 &&
               (::geteuid() != 0 || ::chown(name.constData(), folder.st_uid, folder.st_gid) == 0);
    }

    // the seed's shape: results per membership, memberships, tours of a three-day slot
    int depth() const { return results_ >= kMinMembers * kDepth ? kDepth : std::max(1, results_ / kMinMembers); }
    int members() const { return std::max(kMinMembers, results_ / depth()); }
    int dairies() const { return (members() + kDairyMembers - 1) / kDairyMembers; }
    int toursPerSlot() const { return 6 * dairies(); }

    int count(const QString &sql)
    {
        Database d;
        holder_.configure(d, path_);
        d.open();
        Transaction t(d, "test", "t");
        Statement q(d, t, sql);
        return q.scalar().toInt();
    }
    int count(const char *sql) { return count(QString::fromLatin1(sql)); }
    void exec(const QString &sql)
    {
        Transaction t(db_, "test", "t");
        Statement q(db_, t, sql);
        q.execute();
        t.commit();
    }

    void seed(const QStringList &drop)
    {
        Database d;
        holder_.configure(d, path_);
        d.open();
        const int perMember = depth();
        const int memberCount = members();
        const int toursPerRound = toursPerSlot();
        {
            Transaction t(d, "test", "t");
            runScript(d, t, {
                "UPDATE KV_ADRESSE SET LAND=9 WHERE ID=1;",
                "UPDATE KV_LABOR SET GK1_KZ=100, GK2_KZ=0, ZZ_NOTI=400, KZ_NOTI=100 WHERE ID=1;",
                "INSERT INTO KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) VALUES(900,9,0,0);",
                "INSERT INTO KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) VALUES(901,900,1,1,3,1,0,0);",
                "INSERT INTO KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) VALUES(902,900,5,3,0,3,0,0);",
                "INSERT INTO KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) VALUES(903,900,6,3,0,3,0,0);",
                "SET TERM ^ ;",
                QStringLiteral("EXECUTE BLOCK AS DECLARE D INTEGER = 0; BEGIN WHILE (D < %1) DO BEGIN").arg(dairies()),
                QStringLiteral(" INSERT INTO KV_ADRESSE(ID,KURZ,JOB) VALUES(%1 + :D,'Molkerei',0);").arg(kDairy),
                QStringLiteral(" INSERT INTO KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) VALUES(%1 + :D,:D + 1,1,'2010-01-01',0);").arg(kDairy),
                " D = D + 1; END END^",
                "SET TERM ; ^",
                "COMMIT;"});
        }
        // The bulk insert runs without the triggers (they find nothing to do for a history whose
        // means are written directly) and without the indexes that are no constraint's: built
        // afterwards in one sort each instead of one entry per row.
        QStringList indexes;
        {
            Transaction t(d, "test", "t");
            Statement q(d, t, QStringLiteral(
                "select trim(RDB$INDEX_NAME) from RDB$INDICES where RDB$RELATION_NAME in "
                "('KV_UERGEBNIS','KV_UERG_AWERTE','KV_BEW_PROBE','KV_BEWERTUNG','KV_PROBE','KV_PROBE_AWERTE','KV_BATCHPROBE',"
                "'KV_BARCODE') and RDB$INDEX_NAME not in "
                "(select RDB$INDEX_NAME from RDB$RELATION_CONSTRAINTS where RDB$INDEX_NAME is not null) "
                // a procedure or trigger whose plan names an index cannot run while it sleeps
                "and not exists (select 1 from RDB$PROCEDURES p where p.RDB$PROCEDURE_SOURCE containing trim(RDB$INDICES.RDB$INDEX_NAME)) "
                "and not exists (select 1 from RDB$TRIGGERS g where g.RDB$TRIGGER_SOURCE containing trim(RDB$INDICES.RDB$INDEX_NAME))"));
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
            Transaction t(d, "test", "t");
            runScript(d, t, off);
        }
        // The history's tours, their tanker files and laboratory batches, with ids of their own
        // generators kept from the rounds' tours.
        const int tours = perMember * toursPerRound;
        {
            Transaction t(d, "test", "t");
            const auto reserve = [&](const char *generator, int n) {
                Statement q(d, t, QStringLiteral("select gen_id(%1, %2) - %2 + 1 from RDB$DATABASE").arg(QLatin1String(generator)).arg(n));
                return q.scalar().toInt();
            };
            tourBase_ = reserve("KV_TOUR", tours);
            batchBase_ = reserve("KV_BATCHLAB", tours);
            const int tanker = reserve("KV_TWAGEN", perMember);
            runScript(d, t, {
                "SET TERM ^ ;",
                "EXECUTE BLOCK AS DECLARE J INTEGER = 0; DECLARE K INTEGER; DECLARE D DATE; BEGIN",
                QStringLiteral(" WHILE (J < %1) DO BEGIN").arg(perMember),
                QStringLiteral("  INSERT INTO KV_TWAGEN(ID,BATCH_TW,JOB) VALUES(%1 + :J, 'TW' || :J, 1);").arg(tanker),
                "  K = 0;",
                QStringLiteral("  WHILE (K < %1) DO BEGIN").arg(toursPerRound),
                QStringLiteral("   D = DATEADD(-(:J * 3 + MOD(:K, 3)) DAY TO DATE '%1');").arg(kLastHistoryDay.toString(Qt::ISODate)),
                QStringLiteral("   INSERT INTO KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) VALUES(%1 + :J * %2 + :K, %3 + :J, :K + 1, 3, "
                               "%4 + MOD(:K, %5) / 3, 1);")
                    .arg(tourBase_).arg(toursPerRound).arg(tanker).arg(kDairy).arg(3 * dairies()),
                QStringLiteral("   INSERT INTO KV_BATCHLAB(ID,BATCH_LABOR,UDATUM,STATUS,JOB) VALUES(%1 + :J * %2 + :K, 'L' || :J || '.' || :K, :D + 1, 9, 1);")
                    .arg(batchBase_).arg(toursPerRound),
                "   K = K + 1; END",
                "  J = J + 1; END END^",
                "SET TERM ; ^",
                "COMMIT;"});
        }
        // in blocks with a commit after each, so that no undo log grows without end
        constexpr int block = 250;
        for (int from = 0; from < memberCount; from += block) {
            Transaction t(d, "test", "t");
            runScript(d, t, {
                "SET TERM ^ ;",
                QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = %1; DECLARE J INTEGER; DECLARE U INTEGER; DECLARE U2 INTEGER;").arg(from),
                " DECLARE MW INTEGER; DECLARE D DATE; DECLARE M DATE; DECLARE LASTM DATE; DECLARE B INTEGER; DECLARE LM INTEGER;",
                " DECLARE S INTEGER; DECLARE SU INTEGER; DECLARE T INTEGER; DECLARE P INTEGER; DECLARE BP INTEGER; DECLARE BC INTEGER;",
                " DECLARE BC2 INTEGER; DECLARE PNR INTEGER; DECLARE K INTEGER; DECLARE PT TIME;",
                " BEGIN",
                QStringLiteral(" WHILE (I < %1) DO BEGIN").arg(std::min(from + block, memberCount)),
                QStringLiteral("  LM = %1 + I;").arg(kFirstMember),
                "  INSERT INTO KV_ADRESSE(ID,KURZ,JOB) VALUES(:LM, 'L', 0);",
                QStringLiteral("  INSERT INTO KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) VALUES(:LM, '2010-01-01', %1 + :I / %2, 0);")
                    .arg(kDairy).arg(kDairyMembers),
                QStringLiteral("  INSERT INTO KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) "
                               "VALUES(:LM, %1 + :I / %2, :LM, :I + 1, '2010-01-01', 1, 0);").arg(kDairy).arg(kDairyMembers),
                "  J = 0; LASTM = NULL;",
                QStringLiteral("  WHILE (J < %1) DO BEGIN").arg(perMember),
                QStringLiteral("   D = DATEADD(-(:J * 3 + MOD(:I, 3)) DAY TO DATE '%1');").arg(kLastHistoryDay.toString(Qt::ISODate)),
                "   M = DATEADD(1 - EXTRACT(DAY FROM :D) DAY TO :D);",
                "   IF (LASTM IS DISTINCT FROM M) THEN BEGIN",
                "    B = GEN_ID(KV_BEWERTUNG, 1);",
                "    INSERT INTO KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,BEW_STATUS,JOB) VALUES(:B, :M, :LM, 2, 1);",
                "    LASTM = M;",
                "   END",
                "   MW = NULL; U2 = NULL;",
                "   IF (MOD(I + J, 25) = 24) THEN MW = GEN_ID(KV_UERGEBNIS, 1);",
                "   U = GEN_ID(KV_UERGEBNIS, 1);",
                "   BC = GEN_ID(KV_BARCODE, 1);",
                "   INSERT INTO KV_UERGEBNIS(ID,LIEF_MOLK,UERGEBNIS_MW,PDATUM,BARCODE,P_BKZ,P_BGR,MMENGE,JOB)",
                "    VALUES(:U, :LM, :MW, :D + TIME '06:15:00', :BC, 1, 0, 1000, 1);",
                "   INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) VALUES(GEN_ID(KV_UERG_AWERTE, 1), :U, :D + 1, 1, 4 + MOD(:J, 5) / 10.0, 1, 0, 1);",
                "   INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) VALUES(GEN_ID(KV_UERG_AWERTE, 1), :U, :D + 1, 5, 150 + MOD(:I + :J, 300), 1, 0, 1);",
                "   INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) VALUES(GEN_ID(KV_UERG_AWERTE, 1), :U, :D + 1, 6, 20 + MOD(:I * :J, 90), 1, 0, 1);",
                "   INSERT INTO KV_BEW_PROBE(ID,BEWERTUNG,UERGEBNIS,AART,JOB) VALUES(GEN_ID(KV_BEW_PROBE, 1), :B, :U, 98, 1);",
                "   IF (MW IS NOT NULL) THEN BEGIN",
                "    U2 = GEN_ID(KV_UERGEBNIS, 1);",
                "    BC2 = GEN_ID(KV_BARCODE, 1);",
                "    INSERT INTO KV_UERGEBNIS(ID,LIEF_MOLK,UERGEBNIS_MW,PDATUM,BARCODE,P_BKZ,P_BGR,MMENGE,JOB)",
                "     VALUES(:U2, :LM, :MW, :D + TIME '17:45:00', :BC2, 1, 0, 1000, 1);",
                "    INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) VALUES(GEN_ID(KV_UERG_AWERTE, 1), :U2, :D + 1, 5, 200, 1, 0, 1);",
                "    INSERT INTO KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,MMENGE_BKZ,MMENGE_BGR,JOB)",
                "     VALUES(:MW, :LM, :D, 5, 2, 2000, 5, 2, 1);",
                "   END",
                // the samples they came from: the morning one in its third's tour of 100, the
                // second in the evening tour, each with its barcode, batch sample and ten values
                "   S = 0;",
                "   WHILE (S < 2) DO BEGIN",
                "    IF (S = 0) THEN BEGIN",
                QStringLiteral("     SU = U; T = :J * %1 + (:I / %2) * 3 + MOD(:I, 3); PT = TIME '06:15:00'; PNR = MOD(:I, %2) / 3 + 1;")
                    .arg(toursPerRound).arg(kDairyMembers),
                "    END ELSE BEGIN",
                QStringLiteral("     SU = U2; BC = BC2; T = :J * %1 + %2 + (:I / %3) * 3 + MOD(:I, 3); PT = TIME '17:45:00'; "
                               "PNR = MOD(:I, %3) / 3 + 1;")
                    .arg(toursPerRound).arg(3 * dairies()).arg(kDairyMembers),
                "    END",
                "    IF (SU IS NOT NULL) THEN BEGIN",
                "     P = GEN_ID(KV_PROBE, 1);",
                "     BP = GEN_ID(KV_BATCHPROBE, 1);",
                "     INSERT INTO KV_BARCODE(ID,NUMMER,STATUS,JOB) VALUES(:BC, 10000000 + :BC, 1, 1);",
                QStringLiteral("     INSERT INTO KV_BATCHPROBE(ID,BATCHLAB,STATUS,BARCODE,PNR_LAB,JOB) VALUES(:BP, %1 + :T, 1, :BC, :PNR, 1);")
                    .arg(batchBase_),
                "     INSERT INTO KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,BARCODE,TOUR,UERGEBNIS,PNR_TW,MMENGE,JOB)",
                QStringLiteral("      VALUES(:P, :LM, :I + 1, :D + :PT, 1, :BC, %1 + :T, :SU, :PNR, 1000, 1);").arg(tourBase_),
                "     K = 1;",
                QStringLiteral("     WHILE (K <= %1) DO BEGIN").arg(kValuesPerSample),
                "      INSERT INTO KV_PROBE_AWERTE(ID,PROBE,ART,WERT,BKZ,BGR,BATCHPROBE,JOB)",
                "       VALUES(GEN_ID(KV_PROBE_AWERTE, 1), :P, :K, :K + MOD(:I + :J, 7) / 10.0, 1, 0, :BP, 1);",
                "      K = K + 1; END",
                "    END",
                "    S = S + 1; END",
                "   J = J + 1; END",
                "  I = I + 1; END END^",
                "SET TERM ; ^",
                "COMMIT;"});
        }
        on << QStringLiteral("COMMIT;");
        for (const QString &ix : indexes)
            if (!drop.contains(ix))
                on << QStringLiteral("ALTER INDEX %1 ACTIVE;").arg(ix);
            else
                on << QStringLiteral("DROP INDEX %1;").arg(ix);
        on << QStringLiteral("COMMIT;");
        {
            Transaction t(d, "test", "t");
            runScript(d, t, on);
        }
        // the plans of later attachments are made for the filled tables
        QStringList stats;
        {
            Transaction t(d, "test", "t");
            Statement q(d, t, QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES where RDB$RELATION_NAME in "
                                             "('KV_UERGEBNIS','KV_UERG_AWERTE','KV_BEW_PROBE','KV_BEWERTUNG','KV_LIEF_MOLK',"
                                             "'KV_PROBE','KV_PROBE_AWERTE','KV_BATCHPROBE','KV_BARCODE','KV_TOUR','KV_BATCHLAB')"));
            q.execute();
            while (q.next())
                stats << QStringLiteral("SET STATISTICS INDEX %1;").arg(q.field(0).asString());
        }
        stats << QStringLiteral("COMMIT;");
        Transaction t(d, "test", "t");
        runScript(d, t, stats);
    }

    // Results of the memberships [from, from + kInserts) on the day, each with three values.
    double timeInserts(int from, const QDate &day, const char *time, double &bestCommitMs)
    {
        Transaction t(db_, "test", "t");
        Statement r(db_, t, QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) "
                                           "values(gen_id(KV_UERGEBNIS,1),:LM,:PD,1,0,1000,1) returning ID"));
        Statement v(db_, t, QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) "
                                           "values(gen_id(KV_UERG_AWERTE,1),:U,:UD,:ART,:W,1,0,1)"));
        begin();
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
        const qint64 beforeCommit = timer_.nsecsElapsed();
        t.commit();
        const double ms = end();
        bestCommitMs = std::min(bestCommitMs, ms - double(beforeCommit) / 1e6);
        return ms;
    }

    // Results of a tour taken over by mistake, deleted one by one: each with its values, its
    // rating links and its part in the day's mean.
    double timeDeletes(int tour)
    {
        Transaction t(db_, "test", "t");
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
        begin();
        for (int id : ids) {
            del.param(QStringLiteral("ID")).setInteger(id);
            del.execute();
        }
        t.commit();
        return end();
    }

    // A tour of kTourSamples samples of the memberships from `from` on, taken over.
    double timeTakeover(int from, const QDate &day, const char *time, int &verarbJob, int &tourId)
    {
        int tour = 0;
        {
            Transaction t(db_, "test", "t");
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
        begin();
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
        const double ms = end();
        verarbJob = take.VerarbJob();
        tourId = tour;
        if (!take.BewertungsFehler().isEmpty())
            std::fprintf(stderr, "rating failures: %s\n", qPrintable(take.BewertungsFehler().first()));
        return ms;
    }

    double timeDayFile(const QDate &day)
    {
        Transaction t(db_, "test", "t");
        begin();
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
        const double ms = end();
        t.commit();
        if (day == kFirstJobDay)
            std::printf("day file: %lld bytes, %lld lines\n", static_cast<long long>(out.data().size()),
                        static_cast<long long>(out.data().count('\n')));
        return ms;
    }

    double timeRating()
    {
        begin();
        dm_Bew::RunBewertung(db_, 0, kDairy, 0, 1, kLastHistoryDay.addDays(1 - kLastHistoryDay.day()), nullptr, false,
                             QDate(2024, 7, 15));
        return end();
    }

    double timeCheck()
    {
        Transaction t(db_, "test", "t");
        kv::SilentProgress progress;
        begin();
        DB_pruefen::Check(def_, t, QDate(2024, 8, 1), progress);
        return end();
    }

    double timeBackup()
    {
        const QString file = holder_.siblingPath(QStringLiteral("scale%1_fbk").arg(results_));
        begin();
        Services(holder_.serviceTarget()).backupToFile(path_, file);
        const double ms = end();
        QFile::remove(file);
        return ms;
    }

    // The timed part of a job: its time, and the page work of every attachment in it.
    void begin()
    {
        spanStart_ = io(true);
        timer_.start();
    }
    double end()
    {
        const double ms = double(timer_.nsecsElapsed()) / 1e6;
        span_ = io(true) - spanStart_;
        return ms;
    }

    IoStats io(bool database = false)
    {
        if (database) {
            Transaction t(db_, "test", "t");
            Statement q(db_, t, QStringLiteral("select S.MON$PAGE_FETCHES, S.MON$PAGE_READS, S.MON$PAGE_MARKS, S.MON$PAGE_WRITES "
                                               "from MON$DATABASE D join MON$IO_STATS S on S.MON$STAT_ID = D.MON$STAT_ID"));
            q.execute();
            q.next();
            return {q.field(0).asDouble(), q.field(1).asDouble(), q.field(2).asDouble(), q.field(3).asDouble()};
        }
        Transaction t(db_, "test", "t");
        Statement q(db_, t, QStringLiteral("select S.MON$PAGE_FETCHES, S.MON$PAGE_READS, S.MON$PAGE_MARKS, S.MON$PAGE_WRITES "
                                           "from MON$ATTACHMENTS A join MON$IO_STATS S on S.MON$STAT_ID = A.MON$STAT_ID "
                                           "where A.MON$ATTACHMENT_ID = current_connection"));
        q.execute();
        q.next();
        return {q.field(0).asDouble(), q.field(1).asDouble(), q.field(2).asDouble(), q.field(3).asDouble()};
    }

    void attach()
    {
        // the supplier information runs on the program's data module; first, as the program's
        // upgrade of a kept database wants no other attachment
        dm_ = std::make_unique<kvtest::DmDB>(holder_, path_);
        if (!(*dm_)->DataModuleCreate()) {
            std::fprintf(stderr, "%s\n", qPrintable((*dm_)->Messages.join('\n')));
            std::abort();
        }
        holder_.configure(db_, path_);
        db_.open();
        info_ = std::make_unique<TfmInfoLieferant>();
        tourEditor_ = std::make_unique<TfmTourBearb>(nullptr, db_, 1, true);
        labEditor_ = std::make_unique<TfmLaborwerte>(nullptr, db_, 1, true);
    }
    void detach()
    {
        labEditor_.reset();
        tourEditor_.reset();
        info_.reset();
        // the list module lives on the program's data module: the next database gets its own
        dm_Liste::FreeListeModule();
        dm_.reset();
        if (db_.connected())
            db_.close();
    }

    // The supplier information of a membership with its month's results, the "Verlauf" tab shown:
    // its year's results on the screen.
    double timeInfoOpen(int member, int &rows)
    {
        TfmInfoLieferant &w = *info_;
        begin();
        w.Init(member, kLastHistoryDay);
        if (!w.isVisible())
            w.show();
        w.findChild<QTabBar *>(QStringLiteral("tcUErgebnis"))->setCurrentIndex(1);
        QApplication::processEvents();
        const double ms = end();
        rows = infoRows();
        return ms;
    }

    // The result rows the supplier information's grid shows.
    int infoRows() const { return info_->findChild<kvui::TkvGrid *>(QStringLiteral("vUErg"))->DataSource()->DataSet()->RecordCount(); }

    // F8 from the supplier shown to the next ones, each drawn.
    double timeInfoSteps(int &rows)
    {
        TfmInfoLieferant &w = *info_;
        rows = 0;
        begin();
        for (int i = 0; i < kSupplierSteps; ++i) {
            w.Paging(kvInfoLieferant::TPaging::Next);
            QApplication::processEvents();
            rows += infoRows();
        }
        return end();
    }

    // A membership's results of the year before the last history day, every column read.
    double timeUErgebnis(int member, int awas, int &rows)
    {
        Transaction t(db_, "test", "t");
        Statement q(db_, t, QStringLiteral("select * from KVP_I_UERGEBNIS(null, :LM, :VON, :BIS, 0, :AWAS)"));
        q.param(QStringLiteral("LM")).setInteger(member);
        q.param(QStringLiteral("VON")).setDate(kLastHistoryDay.addYears(-1));
        q.param(QStringLiteral("BIS")).setDate(kLastHistoryDay);
        q.param(QStringLiteral("AWAS")).setInteger(awas);
        rows = 0;
        int withBatch = 0;
        begin();
        q.execute();
        while (q.next()) {
            for (int c = 0; c < q.columnCount(); ++c)
                (void)q.field(c).isNull();
            withBatch += q.field(QStringLiteral("BATCHLAB")).isNull() ? 0 : 1;
            ++rows;
        }
        const double ms = end();
        if (rows == 0 || (awas == 2) != (withBatch > 0)) {
            std::fprintf(stderr, "membership %d, AWAS %d: %d results, %d with their batch\n", member, awas, rows, withBatch);
            std::abort();
        }
        return ms;
    }

    // The tour editor on a history tour, or the laboratory-file editor on its batch.
    double timeEditor(bool tour, int id, int &rows)
    {
        TkvSampleGridForm &f = tour ? static_cast<TkvSampleGridForm &>(*tourEditor_) : *labEditor_;
        begin();
        f.Load(id, 0, true);
        const double ms = end();
        rows = f.Rows().RecordCount();
        if (rows < kTourSamples * 9 / 10) {
            std::fprintf(stderr, "%s %d: %d samples\n", tour ? "tour" : "batch", id, rows);
            std::abort();
        }
        return ms;
    }

    // The barcode search of the tours, batches and results of the last three history days (every
    // membership's latest sample, at every size), for the samples of memberships from `member` on.
    double timeBarcodeSearches(int member)
    {
        Transaction t(db_, "test", "t");
        std::vector<int> barcodes;
        {
            Statement q(db_, t, QStringLiteral("select first 1 BARCODE from KV_PROBE where LIEF_MOLK = :LM order by PDATUM desc"));
            for (int i = 0; i < kBarcodeSearches; ++i) {
                q.param(QStringLiteral("LM")).setInteger(member + i);
                q.execute();
                if (q.next())
                    barcodes.push_back(q.field(0).asInteger());
                q.close();
            }
        }
        Statement q(db_, t, QStringLiteral("SELECT F.*, LM.NUMMER as LIEF_NR, M.NUMMER as MOLK_NR "
                                           "FROM KVP_FIND_BARCODE(:BARCODE, :VPDATUM, :BPDATUM, 7) F "
                                           "left join KV_LIEF_MOLK LM on LM.ID = F.LIEF_MOLK "
                                           "left join KV_MOLKEREI M on M.ID = coalesce(F.MOLKEREI, LM.MOLKEREI) "
                                           "order by F.PDATUM desc"));
        int found = 0;
        begin();
        for (int bc : barcodes) {
            q.param(QStringLiteral("BARCODE")).setInteger(bc);
            q.param(QStringLiteral("VPDATUM")).setDate(kLastHistoryDay.addDays(-2));
            q.param(QStringLiteral("BPDATUM")).setDate(kLastHistoryDay);
            q.execute();
            while (q.next())
                found += q.field(QStringLiteral("UERGEBNIS")).isNull() ? 0 : 1;
            q.close();
        }
        const double ms = end();
        if (int(barcodes.size()) != kBarcodeSearches || found < kBarcodeSearches) {
            std::fprintf(stderr, "barcode search: %d barcodes, %d results found\n", int(barcodes.size()), found);
            std::abort();
        }
        return ms;
    }

    QElapsedTimer timer_;
    IoStats spanStart_, span_;
    kvtest::FbDatabase &holder_;
    int results_;
    QString path_;
    Database db_;
    THvsFIBDef def_;
    int tourBase_ = 0;  // the history's first tour
    int batchBase_ = 0; // and laboratory batch
    std::unique_ptr<kvtest::DmDB> dm_;
    std::unique_ptr<TfmInfoLieferant> info_;
    std::unique_ptr<TfmTourBearb> tourEditor_;
    std::unique_ptr<TfmLaborwerte> labEditor_;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<int> sizes = kvbench::Smoke() ? std::vector<int>{2000} : std::vector<int>{10000, 100000, 1000000};
    QStringList drop;
    bool forcedWrites = true;
    kvtest::FbMode mode = kvtest::FbMode::Embedded;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--with-3m"))
            sizes.push_back(3000000);
        else if (!std::strcmp(argv[i], "--drop-added-indexes"))
            drop += kAddedIndexes;
        else if (!std::strcmp(argv[i], "--drop-sample-indexes"))
            drop += kSampleIndexes;
        else if (!std::strcmp(argv[i], "--forced-writes-off"))
            forcedWrites = false;
        else if (!std::strcmp(argv[i], "--server"))
            mode = kvtest::FbMode::Server;
        else if (!std::strcmp(argv[i], "--statements"))
            gStatements = true;
        else if (!std::strcmp(argv[i], "--inserts-only"))
            gInsertsOnly = true;
        else if (!std::strncmp(argv[i], "--keep=", 7))
            keep = QString::fromLocal8Bit(argv[i] + 7);
        else if (!std::strncmp(argv[i], "--sizes=", 8)) {
            sizes.clear();
            for (const QString &s : QString::fromLatin1(argv[i] + 8).split(QLatin1Char(',')))
                sizes.push_back(s.toInt());
        }
    }
    // the program's settings, with a user, for the supplier information; a box that a window
    // shows is printed, not waited for
    kvtest::OwnSettings settings;
    settings.ini.WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QStringLiteral("ADM"));
    Hvs_ini::IniFile().WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QStringLiteral("ADM"));
    kvtest::RecordedBoxes boxes;
    std::printf("%s, %s engine, forced writes %s, %d results per membership, best of %d rounds\n",
                drop.isEmpty() ? "product schema" : qPrintable(QStringLiteral("without ") + drop.join(QStringLiteral(", "))),
                mode == kvtest::FbMode::Server ? "server" : "embedded", forcedWrites ? "on" : "off", kDepth, runs());
    std::map<int, std::vector<double>> figures;
    std::map<int, std::pair<IoStats, IoStats>> insertIo;
    std::map<int, std::pair<double, double>> commitMs;
    std::map<int, std::vector<IoStats>> jobIo;
    for (int size : sizes) {
        kvtest::FbDatabase holder(mode);
        ScaleDb db(holder, size, drop, forcedWrites, keep);
        figures[size] = db.measure();
        insertIo[size] = {db.insertIo[0], db.insertIo[1]};
        commitMs[size] = {db.commitMs[0], db.commitMs[1]};
        jobIo[size].assign(std::begin(db.jobIo), std::end(db.jobIo));
        const bool planSize = std::find(sizes.begin(), sizes.end(), 1000000) != sizes.end() ? size == 1000000 : size == sizes.back();
        if (planSize && !gInsertsOnly)
            db.printPlans();
    }
    for (const QString &box : boxes.shown)
        std::printf("box shown: %s\n", qPrintable(box));
    const auto table = [&](const char *title, const char *sizeFormat, const char *ratioTitle,
                           const std::function<void(int size, int job)> &cell, const std::function<void(int job)> &tail) {
        std::printf("\n%-66s %-13s", title, "per");
        for (int size : sizes)
            std::printf(sizeFormat, size);
        std::printf("%s\n", ratioTitle);
        for (int j = 0; j < kJobCount; ++j) {
            if (gInsertsOnly && j != jInsertFirst && j != jInsertSecond)
                continue;
            std::printf("%-66s %-13s", kJobs[j].name, kJobs[j].unit);
            for (int size : sizes)
                cell(size, j);
            tail(j);
        }
    };
    table("job", " %11d", "  largest/smallest  goal", [&](int size, int j) { std::printf(" %8.2f ms", figures[size][size_t(j)]); },
          [&](int j) {
              std::printf("  %16.2f  %s\n", figures[sizes.back()][size_t(j)] / figures[sizes.front()][size_t(j)], kJobs[j].goal);
          });
    // steadier than the times on a loaded machine: the pages each job fetched and read per unit
    table("page fetches / reads of the database (all attachments), first round", " %17d", "  fetches largest/smallest",
          [&](int size, int j) { std::printf(" %10.1f / %5.1f", jobIo[size][size_t(j)].fetches, jobIo[size][size_t(j)].reads); },
          [&](int j) {
              std::printf("  %23.2f\n", jobIo[sizes.back()][size_t(j)].fetches / std::max(1.0, jobIo[sizes.front()][size_t(j)].fetches));
          });
    std::printf("\nPage work per result inserted (fetches / reads / marks / writes), and the commit of the 50:\n");
    for (int size : sizes)
        for (int k = 0; k < 2; ++k) {
            const IoStats &s = k ? insertIo[size].second : insertIo[size].first;
            std::printf("%9d  %-7s  %7.1f / %5.2f / %5.2f / %5.2f   commit %6.2f ms\n", size, k ? "second" : "first", s.fetches, s.reads,
                        s.marks, s.writes, k ? commitMs[size].second : commitMs[size].first);
        }
    return 0;
}
