// A grown laboratory on the embedded engine, in page fetches (the engine's own count for this
// attachment) and time side by side.
// 1. At 1,000 and 10,000 memberships (--members=, 30,000 on request), a laboratory as the program
//    creates it (its creation's reorganisation took the statistics of the empty tables), filled by
//    its own calls: the memberships and results (four of ten values in the month before, three in
//    the measured month) through its ADIS take-over, each month rated by its rating run, the
//    letters of the month before found by its letter search; every third membership's cells above
//    the notification limit. In that state and again with every index's statistics taken (and a
//    further month of results), per unit: the letters of the month of the first memberships of the
//    last dairy (--sample=) made by "Briefe erstellen", their ADIS lines taken over on a day every
//    membership's result stands on, the laboratory's letter search right after the month's results
//    (first, second, steady) and after a year of writes without a search (--year-days= writing
//    transactions, each leaving a mark on every membership), with the record versions those two
//    searches removed as garbage. Goal: each job at most 1.3 times from 1,000 to 10,000 memberships
//    and 1.3 times the same job with statistics; the first search at most 1.3 times a steady one.
// 2. Per unit of work, a membership of an old dairy (ten years of results every tenth day with
//    their ten values, result-less samples, corrections with their history rows, a monthly rating,
//    letters of the months before) against one of a new dairy whose whole history is the measured
//    month: both hold the same rows in that month. One month of results, its rating, its samples,
//    the letter search of one membership, a month's letter dispatches and their billing, and an
//    ADIS result taken over on a new day and again on the same day (goal: at most 1.5).
// The laboratory's letter settings: a warning letter on the cell count, the two notification
// letters of the first level and the letter on a new sample, each with a paid letter article.
//   --members=1000,10000   the sizes of part 1
//   --sample=100           the memberships of part 1's letters and ADIS lines
//   --year-days=30         the writing transactions of part 1's year
//   --old-members=100      memberships of each of the old and the new dairy in part 2 (0: none)
//   --server               on the server engine (127.0.0.1:3050) instead of the embedded one
#include "bench_best.h"
#include "database/product_db.h"

#include "database/product/kvIndexStatistics.h"
#include "database/product/kvInitialData.h"
#include "database_dm/dm_test.h"
#include "interchange/dm_AdisImport.h"
#include "lab/rating/dm_Bew.h"
#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_statement.h"
#include "printing/hvsPrintStd.h"
#include "printing/modules/kvLieferBriefe.h"

#include <QDir>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <QRegularExpression>
#include <vector>

using namespace kvtest;
namespace fb = kv::fb;

namespace {

const QDate kMonth(2026, 6, 1); // the measured month; results on its 5th, 15th and 25th
FbMode gMode = FbMode::Embedded;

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
    qint64 cleaned = 0; // record versions this attachment removed as garbage (purged, expunged)
};
Pages pages(fb::Database &db)
{
    fb::Transaction t(db, "test", "t");
    fb::Statement q(db, t, QStringLiteral("select S.MON$PAGE_FETCHES, S.MON$PAGE_READS, S.MON$PAGE_WRITES, "
                                          "R.MON$RECORD_PURGES + R.MON$RECORD_EXPUNGES from MON$ATTACHMENTS A "
                                          "join MON$IO_STATS S on S.MON$STAT_ID = A.MON$STAT_ID "
                                          "join MON$RECORD_STATS R on R.MON$STAT_ID = A.MON$STAT_ID where A.MON$ATTACHMENT_ID = current_connection"));
    q.execute();
    q.next();
    return {q.field(0).value().toLongLong(), q.field(1).value().toLongLong(), q.field(2).value().toLongLong(),
            q.field(3).value().toLongLong()};
}

struct Cost {
    double fetches = 0, reads = 0, writes = 0, ms = 1e18; // per unit: pages of the last round, time of the best
    qint64 rows = 0;
    double firstFetches = 0, firstWrites = 0, firstMs = 0; // the first run, which also loads the procedures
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
        const Pages p1 = pages(db);
        c.firstFetches = double(p1.fetches - p0.fetches) / units;
        c.firstWrites = double(p1.writes - p0.writes) / units;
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
    FbDatabase fb{gMode};
    QString path;
    std::unique_ptr<ProductDb> p;
    TempDir tmp;

    explicit Lab(const QString &name)
    {
        path = freshProductDatabase(fb, name);
        p = std::make_unique<ProductDb>(fb, path);
        if (p->open() != iboNone)
            throw kv::Exception(QStringLiteral("Produktdatenbank nicht geöffnet"));
        // as the program's creation leaves it: its reorganisation takes the statistics of the
        // empty tables
        if (!kvInitialData::RunReorganisation(p->db, 0).ok())
            throw kv::Exception(QStringLiteral("Reorganisation nicht gelaufen"));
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
                // the rating rules of the laboratory's state: cell count and germs over three months
                "update KV_ADRESSE set LAND=9 where ID=1;",
                "update KV_LABOR set GK1_KZ=100, GK2_KZ=0, ZZ_NOTI=400, KZ_NOTI=100 where ID=1;",
                "insert into KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) values(900,9,0,0);",
                "insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(901,900,1,1,3,1,0,0);",
                "insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(902,900,5,3,0,3,0,0);",
                "insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(903,900,6,3,0,3,0,0);",
                // the delivery-block days of the rated months, which a final rating needs
                "insert into KV_BLAND_LSPERRE(ID,BLAND,BEW_MONAT,LIEFERSPERRE,JOB) values(904,900,'2026-05-01','2026-06-21',0);",
                "insert into KV_BLAND_LSPERRE(ID,BLAND,BEW_MONAT,LIEFERSPERRE,JOB) values(905,900,'2026-06-01','2026-07-21',0);",
                "insert into KV_BLAND_LSPERRE(ID,BLAND,BEW_MONAT,LIEFERSPERRE,JOB) values(906,900,'2026-07-01','2026-08-21',0);",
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

// The monthly ADIS file of a dairy's `members` memberships (numbers 1..members): results on `days`
// of the month, ten values each; every third membership's cells above the notification limit.
QString seedFile(Lab &lab, int dairyNr, int members, const QDate &month, const std::vector<int> &days)
{
    struct Item {
        qint32 nr;
        int len, dec;
        const char *normal, *high; // the raw text of the value
    };
    static const Item items[] = {{900077, 4, 2, "0410", "0410"},   {900031, 4, 2, "0340", "0340"},  {900048, 4, 2, "0480", "0480"},
                                 {805018, 4, 2, "0870", "0870"},   {900047, 5, 0, "200", "650"},    {805020, 5, 0, "40", "40"},
                                 {805021, 5, 3, "00520", "00520"}, {900026, 5, 0, "20", "20"},      {805023, 5, 0, "5", "5"},
                                 {805022, 5, 0, "3", "3"}};
    QByteArray text = "DN884412";
    const auto item = [&](qint32 nr, int len, int dec) {
        text += QStringLiteral("%1%2%3").arg(nr, 8, 10, QLatin1Char('0')).arg(len, 2, 10, QLatin1Char('0')).arg(dec).toLatin1();
    };
    item(804014, 12, 0); // supplier
    item(804638, 8, 0); // sampling date
    for (const Item &i : items)
        item(i.nr, i.len, i.dec);
    text += "\r\n";
    for (int m = 0; m < members; ++m)
        for (int day : days) {
            QByteArray line = "VN884412" + QByteArray::number(m + 1).rightJustified(12, ' ') +
                              month.addDays(day - 1).toString(QStringLiteral("yyyyMMdd")).toLatin1();
            for (const Item &i : items)
                line += QByteArray(m % 3 == 0 ? i.high : i.normal).rightJustified(i.len, ' ');
            text += line + "\r\n";
        }
    const QString file = lab.tmp.file(QStringLiteral("seed%1_%2.ads").arg(dairyNr).arg(month.toString(QStringLiteral("yyyyMM"))));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        throw kv::Exception(QStringLiteral("Datei nicht geschrieben"));
    return file;
}

// A file through the program's ADIS take-over, its new suppliers registered.
void takeOver(Lab &lab, int dairyId, const QString &file)
{
    TdmAdisImport m(lab.p->db);
    if (!m.LoadFile(dairyId, file))
        throw kv::Exception(QStringLiteral("ADIS-Datei nicht gelesen"));
    for (auto &s : m.NeueLieferanten)
        s.AKTIV = true;
    m.TakeOver(nullptr, QString());
    if (!m.Meldungen.isEmpty())
        throw kv::Exception(m.Meldungen.join(QLatin1Char('\n')));
}

const char *const kChosenKinds[] = {"(1,5)", "(2,1)", "(2,2)", "(2,9)"};

// The due letters of the laboratory (address 1) for a month, as "Briefe erstellen" searches them:
// the chosen kinds in the transaction's work table.
qint64 dueLetters(Lab &lab, const QDate &month, const std::function<void(fb::Statement &)> &row = {})
{
    fb::Transaction t(lab.p->db, "test", "t");
    for (const char *k : kChosenKinds)
        fb::Statement(lab.p->db, t, QStringLiteral("insert into KV_TMP_BRIEFAUSW(GRUPPE,ART) values%1").arg(QLatin1String(k))).execute();
    fb::Statement q(lab.p->db, t, QStringLiteral("select * from KVP_I_OFFENE_LIEF_BRIEFE(1, 0, %1, %2, 1)")
                                      .arg(lit(month), lit(month.addMonths(1).addDays(-1))));
    q.execute();
    qint64 n = 0;
    for (; q.next(); ++n)
        if (row)
            row(q);
    return n;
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

// What "Briefe erstellen" needs besides the database: the program's data module, one for the
// process (the print modules keep it), on an attachment of its own to each laboratory (opened
// while the tables are small, so that its start's statistics job finds nothing grown), folders
// for PDF files and e-mail jobs, and a one-page letter as the layout of the letter lists.
struct LetterDesk {
    kvtest::TempDir tmp;
    kvtest::OwnSettings settings;
    std::unique_ptr<kvtest::DmDB> dm;
    LetterDesk()
    {
        for (const char *d : {"pdf", "david"})
            QDir().mkpath(tmp.file(QString::fromLatin1(d)));
        QFile mail(tmp.file(QStringLiteral("david/david_mail.txt")));
        if (!mail.open(QIODevice::WriteOnly) || mail.write("To: [mail]\r\nAttach: [david]\\pdf\\[liste].pdf\r\n") < 0)
            throw kv::Exception(QStringLiteral("Datei nicht geschrieben"));
        mail.close();
        kvTools::SetVerzeichnis(1, 10, tmp.file(QStringLiteral("pdf")));
        kvTools::SetVerzeichnis(1, 11, tmp.file(QStringLiteral("david")));
    }
    ~LetterDesk() { close(); }
    // A new laboratory's letter layouts, on a new attachment.
    void open(Lab &lab, bool layouts)
    {
        if (!dm) {
            dm = std::make_unique<kvtest::DmDB>(lab.fb, lab.path);
        } else {
            close();
            lab.fb.configure((*dm)->db, lab.path);
        }
        if (!(*dm)->DataModuleCreate())
            throw kv::Exception(QStringLiteral("Datenmodul nicht gestartet"));
        if (const auto *job = kvIndexStatistics::Background((*dm)->db))
            job->Wait();
        if (!layouts)
            return;
        ThvsPrint stored;
        for (const char *line : {"Sehr geehrte Damen und Herren,", "in Ihrer Milchprobe wurde eine zu hohe Zellzahl festgestellt.",
                                 "Mit freundlichen Gr\u00fc\u00dfen"}) {
            auto *t = static_cast<ThvsPrintText *>(stored.Page.Content.Add(std::make_unique<ThvsPrintText>(&stored.Page.Content)));
            t->Text = QString::fromUtf8(line);
            t->Width = 16;
            t->Height = 1;
        }
        fb::Transaction t((*dm)->db, "test", "t");
        fb::Statement q((*dm)->db, t, QStringLiteral("update KV_LISTE set REPORT=:R where ID in (15, 16)"));
        q.param(QStringLiteral("R")).setBytes(stored.SaveToStream());
        q.execute();
        q.close();
        t.commit();
    }
    void close()
    {
        if (dm)
            (*dm)->CloseDatabase();
    }
};

// A laboratory of `members` memberships in dairies of at most 1,000, made as the program makes it
// (its creation's reorganisation took the statistics of empty tables): each dairy's memberships
// and results of the month before through its ADIS take-over (suppliers registered from the
// file), that month rated by the rating run, its due letters found by the letter search and
// recorded as sent; then the measured month's letter search (every cache filled) and its results
// through the take-over and its rating: a month of new results.
struct GrownLab {
    Lab lab;
    LetterDesk &desk;
    std::vector<int> dairies;
    int members = 0;
    QElapsedTimer seeding;
    GrownLab(int n, LetterDesk &d) : lab(QStringLiteral("letters%1").arg(n)), desk(d), members(n)
    {
        desk.open(lab, true);
        seeding.start();
        const QDate before = kMonth.addMonths(-1);
        for (int done = 0, nr = 1; done < members; ++nr) {
            const int k = std::min(1000, members - done);
            // a dairy is made in its editor window only
            const int id = lab.p->scalar(QStringLiteral("select gen_id(KV_ID,1) from RDB$DATABASE")).toInt();
            lab.script({QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'M%2',0);").arg(id).arg(nr),
                        QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(%1,%2,1,'2010-01-01',0);").arg(id).arg(100 + nr),
                        "COMMIT;"});
            takeOver(lab, id, seedFile(lab, 100 + nr, k, before, {5, 12, 19, 26}));
            dm_Bew::RunBewertung(lab.p->db, 0, id, 0, 2, before, nullptr, false, kMonth.addMonths(6));
            dairies.push_back(id);
            done += k;
        }
        // the letters of the month before, as a letter run records them
        {
            struct Due {
                int lm, gruppe, art, uergebnis, bewertung;
            };
            std::vector<Due> due;
            dueLetters(lab, before, [&](fb::Statement &q) {
                const auto i = [&q](const char *n) { return q.field(QString::fromLatin1(n)).isNull() ? 0 : q.field(QString::fromLatin1(n)).asInteger(); };
                due.push_back({i("LIEF_MOLK"), i("GRUPPE"), i("ART"), i("UERGEBNIS"), i("BEWERTUNG")});
            });
            fb::Transaction t(lab.p->db, "test", "t");
            fb::Statement ins(lab.p->db, t, QStringLiteral("insert into KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,UERGEBNIS,BEWERTUNG,VERSAND,DRUCKFORMAT,JOB) "
                                                           "values(gen_id(KV_BRIEF_VERSAND,1),:LM,:G,:A,:U,:B,1,1,0)"));
            for (const Due &d : due) {
                ins.param(QStringLiteral("LM")).setInteger(d.lm);
                ins.param(QStringLiteral("G")).setInteger(d.gruppe);
                ins.param(QStringLiteral("A")).setInteger(d.art);
                if (d.uergebnis)
                    ins.param(QStringLiteral("U")).setInteger(d.uergebnis);
                else
                    ins.param(QStringLiteral("U")).setNull();
                if (d.bewertung)
                    ins.param(QStringLiteral("B")).setInteger(d.bewertung);
                else
                    ins.param(QStringLiteral("B")).setNull();
                ins.execute();
            }
            t.commitIfActive();
            lettersBefore = qint64(due.size());
        }
        // a new attachment, as the program's next start; its first search loads the procedures
        lab.reopen();
        dueLetters(lab, kMonth);
        month(kMonth);
        seedMs = double(seeding.nsecsElapsed()) / 1e6;
        notified = lab.p->scalar(QStringLiteral("select count(*) from KV_BEWERTUNG where N_ZZ > 1 or N_KZ > 1")).toLongLong();
    }
    // A month's results of every dairy through the take-over (the 5th, 15th and 25th), and its rating.
    void month(const QDate &m)
    {
        for (size_t k = 0; k < dairies.size(); ++k) {
            const int n = std::min(1000, members - int(k) * 1000);
            takeOver(lab, dairies[k], seedFile(lab, 101 + int(k), n, m, {5, 15, 25}));
            dm_Bew::RunBewertung(lab.p->db, 0, dairies[k], 0, 2, m, nullptr, false, kMonth.addMonths(6));
        }
    }
    // Every index's statistics taken, as a reorganisation does, and every attachment anew, so that
    // the procedures are compiled with them.
    void takeStatistics()
    {
        desk.close();
        {
            fb::Transaction t(lab.p->db, "test", "t");
            kvIndexStatistics::RefreshAll(t);
            t.commit();
        }
        lab.reopen();
        desk.open(lab, false);
        // the new attachment's procedures loaded by a search of a month with nothing stale, as the
        // measured month's first search found them before
        dueLetters(lab, kMonth.addMonths(-1));
    }
    ~GrownLab() { desk.close(); }
    qint64 lettersBefore = 0, notified = 0;
    double seedMs = 0;
};

// The jobs of a state of the database, in fetches per unit.
struct StateCost {
    double letters = 0, adisLine = 0, searchFirst = 0, searchSecond = 0, searchSteady = 0, yearFirst = 0, yearSecond = 0;
    double yearFirstCleaned = 0, yearSecondCleaned = 0; // record versions removed as garbage, per membership
    qint64 letterCount = 0, lines = 0, dueMonth = 0, dueYear = 0, marks = 0;
    double lettersMs = 0, adisMs = 0, searchFirstMs = 0, searchSteadyMs = 0, yearFirstMs = 0;
};

// The whole laboratory's letter search three times in a row, in fetches and ms per membership.
// cleaned: the record versions each of the first two removed as garbage, per membership.
void searches(GrownLab &g, const QDate &month, double &first, double &second, double *steady, double &firstMs, double *steadyMs,
              qint64 &due, double *cleaned = nullptr)
{
    double gc[2] = {};
    const auto once = [&](double &fetches, double &ms, double &removed) {
        const Pages p0 = pages(g.lab.p->db);
        QElapsedTimer t;
        t.start();
        due = dueLetters(g.lab, month);
        ms = double(t.nsecsElapsed()) / 1e6 / g.members;
        const Pages p1 = pages(g.lab.p->db);
        fetches = double(p1.fetches - p0.fetches) / g.members;
        removed = double(p1.cleaned - p0.cleaned) / g.members;
    };
    double ms2 = 0, ms3 = 0, f3 = 0, gc3 = 0;
    once(first, firstMs, gc[0]);
    once(second, ms2, gc[1]);
    if (cleaned)
        std::copy(gc, gc + 2, cleaned);
    if (steady) {
        once(f3, ms3, gc3);
        *steady = f3;
        *steadyMs = ms3;
    }
}

// One state: the search after the month's results, the month's letters of the sample's
// memberships made by "Briefe erstellen", the sample's ADIS lines taken over on the 15th, where
// every membership's result of the day stands, and a year of writes without a search.
StateCost measureState(GrownLab &g, const QDate &month, const std::vector<int> &sample, int yearDays)
{
    StateCost c;
    searches(g, month, c.searchFirst, c.searchSecond, &c.searchSteady, c.searchFirstMs, &c.searchSteadyMs, c.dueMonth);
    // the letters of the sample's memberships, as the letter window makes them (by e-mail)
    {
        TdmDB &d = *(*g.desk.dm).dm;
        fb::Transaction tr(d.db, "test", "tr");
        kvLieferBriefe::SetChosenKinds(tr, {{1, 5}, {2, 1}, {2, 2}, {2, 9}});
        std::vector<kvLieferBriefe::TDueLetter> due;
        for (kvLieferBriefe::TDueLetter &l :
             kvLieferBriefe::LoadDueLetters(tr, g.dairies.back(), false, month, month.addMonths(1).addDays(-1)))
            if (std::find(sample.begin(), sample.end(), l.LiefMolk) != sample.end()) {
                l.Versand = 2;
                l.EMail = QStringLiteral("hof@example.org");
                due.push_back(l);
            }
        tr.commit();
        const Pages p0 = pages(d.db);
        QElapsedTimer t;
        t.start();
        const auto r = kvLieferBriefe::CreateLetters(tr, due, false);
        tr.commitIfActive();
        c.letterCount = r.Created;
        c.lettersMs = double(t.nsecsElapsed()) / 1e6 / std::max(1, r.Created);
        c.letters = double(pages(d.db).fetches - p0.fetches) / std::max(1, r.Created);
        if (!r.Errors.isEmpty())
            throw kv::Exception(r.Errors.join(QLatin1Char('\n')));
    }
    // the sample's lines on the 15th: each updates its membership's stored result of that day;
    // the first file prepares the statements, the second counts
    const int dairyNr = 100 + int(g.dairies.size());
    for (int k = 0; k < 2; ++k) {
        const Pages p0 = pages(g.lab.p->db);
        QElapsedTimer t;
        t.start();
        TdmAdisImport m(g.lab.p->db);
        if (!m.LoadFile(g.dairies.back(), adisFile(g.lab, dairyNr, int(sample.size()), month.addDays(14), k)))
            throw kv::Exception(QStringLiteral("ADIS-Datei nicht gelesen"));
        m.TakeOver(nullptr, QString());
        c.adisMs = double(t.nsecsElapsed()) / 1e6 / double(sample.size());
        c.adisLine = double(pages(g.lab.p->db).fetches - p0.fetches) / double(sample.size());
        c.lines = qint64(sample.size());
    }
    // a year without a search: every membership's results written in as many transactions as a
    // year has days of results (each leaves its mark), then the search twice
    const QString day = lit(month.addDays(14)), next = lit(month.addDays(15));
    for (int d = 0; d < yearDays; ++d) {
        fb::Transaction t(g.lab.p->db, "test", "t");
        fb::Statement(g.lab.p->db, t,
                      QStringLiteral("update KV_UERGEBNIS set MMENGE = MMENGE + 1 where PDATUM >= %1 and PDATUM < %2").arg(day, next))
            .execute();
        t.commit();
    }
    c.marks = g.lab.p->scalar(QStringLiteral("select count(*) from KV_LIEF_MOLK_AEND")).toLongLong();
    double cleaned[2] = {};
    searches(g, month, c.yearFirst, c.yearSecond, nullptr, c.yearFirstMs, nullptr, c.dueYear, cleaned);
    c.yearFirstCleaned = cleaned[0];
    c.yearSecondCleaned = cleaned[1];
    return c;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the letters are rendered
    // the smoke run of CI: one small laboratory
    std::vector<int> sizes = kvbench::Smoke() ? std::vector<int>{20} : std::vector<int>{1000, 10000};
    int oldMembers = kvbench::Size(100, 4), sample = kvbench::Size(100, 10), yearDays = kvbench::Size(30, 2);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--members=", 10) == 0) {
            sizes.clear();
            for (const QString &s : QString::fromLatin1(argv[i] + 10).split(QLatin1Char(',')))
                sizes.push_back(s.toInt());
        } else if (std::strncmp(argv[i], "--sample=", 9) == 0)
            sample = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--year-days=", 12) == 0)
            yearDays = std::max(1, std::atoi(argv[i] + 12));
        else if (std::strncmp(argv[i], "--old-members=", 14) == 0)
            oldMembers = std::atoi(argv[i] + 14);
        else if (!std::strcmp(argv[i], "--server"))
            gMode = FbMode::Server;
    }

    std::printf("1. A laboratory as the program creates it (its creation's reorganisation took the statistics of empty\n"
                "   tables), grown through its own calls; fetches per unit, each job as created and with every statistic taken;\n"
                "   %s engine\n", gMode == FbMode::Server ? "server" : "embedded");
    struct Job {
        const char *name;
        double StateCost::*fetches;
    };
    static const Job kJobs[] = {
        {"letters made (per letter, \"Briefe erstellen\")", &StateCost::letters},
        {"ADIS line on a day every result stands on (per line)", &StateCost::adisLine},
        {"first search after a month of results (per membership)", &StateCost::searchFirst},
        {"second search after a month (per membership)", &StateCost::searchSecond},
        {"steady search (per membership)", &StateCost::searchSteady},
        {"first search after a year without one (per membership)", &StateCost::yearFirst},
        {"second search after a year (per membership)", &StateCost::yearSecond},
    };
    std::vector<std::pair<StateCost, StateCost>> bySize; // as created, with statistics
    LetterDesk desk;
    for (int n : sizes) {
        GrownLab g(n, desk);
        std::printf("\n%d memberships in %zu dairies, seeded in %.0f s (%lld letters of the month before, %lld ratings with a notification)\n",
                    n, g.dairies.size(), g.seedMs / 1000, static_cast<long long>(g.lettersBefore), static_cast<long long>(g.notified));
        std::fflush(stdout);
        std::vector<int> lms = g.lab.members(g.dairies.back());
        lms.resize(std::min<size_t>(lms.size(), size_t(sample)));
        const StateCost created = measureState(g, kMonth, lms, yearDays);
        g.takeStatistics();
        g.month(kMonth.addMonths(1));
        const StateCost analysed = measureState(g, kMonth.addMonths(1), lms, yearDays);
        std::printf("   %-58s %10s %10s %7s   %10s %10s\n", "job", "as created", "with stats", "ratio", "ms created", "ms stats");
        const double StateCost::*ms[] = {&StateCost::lettersMs, &StateCost::adisMs, &StateCost::searchFirstMs, nullptr,
                                         &StateCost::searchSteadyMs, &StateCost::yearFirstMs, nullptr};
        for (size_t k = 0; k < std::size(kJobs); ++k) {
            const double a = created.*kJobs[k].fetches, b = analysed.*kJobs[k].fetches;
            std::printf("   %-58s %10.1f %10.1f %7.2f", kJobs[k].name, a, b, a / std::max(1.0, b));
            if (ms[k])
                std::printf("   %10.3f %10.3f", created.*ms[k], analysed.*ms[k]);
            std::printf("\n");
        }
        std::printf("   first search against the steady one: %.2f as created, %.2f analysed; after a year %.2f, %.2f (goal: at most 1.3)\n",
                    created.searchFirst / std::max(1.0, created.searchSteady), analysed.searchFirst / std::max(1.0, analysed.searchSteady),
                    created.yearFirst / std::max(1.0, created.searchSteady), analysed.yearFirst / std::max(1.0, analysed.searchSteady));
        // a search that meets the versions the one before left removes them: pages that depend on
        // when the engine's own collector came by, not on the plans
        std::printf("   record versions removed as garbage per membership by the searches after a year: %.2f, %.2f as created; "
                    "%.2f, %.2f with statistics\n",
                    created.yearFirstCleaned, created.yearSecondCleaned, analysed.yearFirstCleaned, analysed.yearSecondCleaned);
        std::printf("   %lld and %lld letters made, %lld lines, %lld and %lld letters due, %lld marks left by the year's %d writes\n",
                    static_cast<long long>(created.letterCount), static_cast<long long>(analysed.letterCount),
                    static_cast<long long>(created.lines), static_cast<long long>(created.dueMonth),
                    static_cast<long long>(analysed.dueMonth), static_cast<long long>(created.marks), yearDays);
        std::fflush(stdout);
        bySize.emplace_back(created, analysed);
    }
    if (sizes.size() > 1) {
        std::printf("\nratio to %d memberships in fetches per unit (goal: at most 1.3)\n", sizes.front());
        std::printf("   %-58s", "job");
        for (size_t i = 1; i < sizes.size(); ++i)
            std::printf(" %8d created %8d analysed", sizes[i], sizes[i]);
        std::printf("\n");
        for (const Job &j : kJobs) {
            std::printf("   %-58s", j.name);
            for (size_t i = 1; i < sizes.size(); ++i)
                std::printf(" %16.2f %17.2f", bySize[i].first.*j.fetches / std::max(1.0, bySize.front().first.*j.fetches),
                            bySize[i].second.*j.fetches / std::max(1.0, bySize.front().second.*j.fetches));
            std::printf("\n");
        }
        std::printf("\n");
    }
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
