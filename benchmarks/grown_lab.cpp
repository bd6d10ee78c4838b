// A grown laboratory on the embedded engine, in page fetches (the engine's own count for this
// attachment) and time side by side, on the database as the program leaves it: no index
// statistics are taken after the tables are filled.
// 1. At 1,000 and 10,000 memberships (--members=), a laboratory filled by the program's own calls:
//    the memberships and results (four of ten values in the month before, three in the measured
//    month) through its ADIS take-over, each month rated finally by its rating run, the letters of the month
//    before found by its letter search; every third membership's cells above the notification limit.
//    The search for due letters of the whole laboratory, as "Briefe erstellen" runs it, right after
//    the measured month's results came in (every cache of a membership's last sample stale) against
//    the second (goal: at most 2); and on the first memberships of the last dairy (--sample=) one
//    month of results, its rating, the letter search of one membership, and an ADIS result taken
//    over on a new day and again on that day, each beside the former procedures (the same without
//    the plans they name). Goal: per unit, the larger laboratory at most 1.5 times the smaller.
// 2. Per unit of work, a membership of an old dairy (ten years of results every tenth day with
//    their ten values, result-less samples, corrections with their history rows, a monthly rating,
//    letters of the months before) against one of a new dairy whose whole history is the measured
//    month: both hold the same rows in that month. One month of results, its rating, its samples,
//    the letter search of one membership, a month's letter dispatches and their billing, and an
//    ADIS result taken over on a new day and again on the same day (goal: at most 1.5).
// The laboratory's letter settings: a warning letter on the cell count, the two notification
// letters of the first level and the letter on a new sample, each with a paid letter article.
//   --members=1000,10000   the sizes of part 1
//   --sample=100           the memberships of part 1's jobs of one membership
//   --old-members=100      memberships of each of the old and the new dairy in part 2 (0: none)
#include "bench_best.h"
#include "database/product_db.h"

#include "interchange/dm_AdisImport.h"
#include "lab/rating/dm_Bew.h"
#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_statement.h"

#include <QCoreApplication>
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

// A laboratory of `members` memberships in dairies of at most 1,000, made as the program makes it:
// each dairy's memberships and results of the month before through its ADIS take-over (suppliers
// registered from the file), that month rated by the rating run, its due letters found by the
// letter search and recorded as sent; then the measured month's letter search (every cache
// filled) and its results through the take-over and its rating: a month of new results.
struct GrownLab {
    Lab lab;
    std::vector<int> dairies;
    QElapsedTimer seeding;
    explicit GrownLab(int members) : lab(QStringLiteral("letters%1").arg(members))
    {
        seeding.start();
        const QDate before = kMonth.addMonths(-1);
        for (int done = 0, nr = 1; done < members; ++nr) {
            const int n = std::min(1000, members - done);
            // a dairy is made in its editor window only
            const int id = lab.p->scalar(QStringLiteral("select gen_id(KV_ID,1) from RDB$DATABASE")).toInt();
            lab.script({QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'M%2',0);").arg(id).arg(nr),
                        QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(%1,%2,1,'2010-01-01',0);").arg(id).arg(100 + nr),
                        "COMMIT;"});
            takeOver(lab, id, seedFile(lab, 100 + nr, n, before, {5, 12, 19, 26}));
            dm_Bew::RunBewertung(lab.p->db, 0, id, 0, 2, before, nullptr, false, kMonth.addMonths(6));
            dairies.push_back(id);
            done += n;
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
        for (size_t k = 0; k < dairies.size(); ++k) {
            const int n = std::min(1000, members - int(k) * 1000);
            takeOver(lab, dairies[k], seedFile(lab, 101 + int(k), n, kMonth, {5, 15, 25}));
            dm_Bew::RunBewertung(lab.p->db, 0, dairies[k], 0, 2, kMonth, nullptr, false, kMonth.addMonths(6));
        }
        seedMs = double(seeding.nsecsElapsed()) / 1e6;
        notified = lab.p->scalar(QStringLiteral("select count(*) from KV_BEWERTUNG where N_ZZ > 1 or N_KZ > 1")).toLongLong();
    }
    qint64 lettersBefore = 0, notified = 0;
    double seedMs = 0;
};

// The former procedures: the stored procedures without the plans they name, which leave the
// choice of index to the statistics.
int dropPlans(Lab &lab)
{
    static const QRegularExpression planStart(QStringLiteral("\\bplan\\s+(join\\s*|sort\\s*|merge\\s*)?\\("),
                                              QRegularExpression::CaseInsensitiveOption);
    int changed = 0;
    const THvsFIBDef &def = lab.p->def;
    for (int i = 0; i < def.StoredProcedure.Count(); ++i) {
        QString text = def.StoredProcedure[i]->Text.join(QLatin1Char('\n'));
        bool any = false;
        for (auto m = planStart.match(text); m.hasMatch(); m = planStart.match(text, m.capturedStart())) {
            qsizetype k = m.capturedEnd(), depth = 1;
            for (; k < text.size() && depth > 0; ++k)
                depth += text[k] == QLatin1Char('(') ? 1 : text[k] == QLatin1Char(')') ? -1 : 0;
            text.remove(m.capturedStart(), k - m.capturedStart());
            any = true;
        }
        if (!any)
            continue;
        fb::Transaction t(lab.p->db, "test", "t");
        fb::Statement(lab.p->db, t, QStringLiteral("alter procedure ") + def.StoredProcedure[i]->Name() + QLatin1Char(' ') + text).execute();
        t.commit();
        ++changed;
    }
    lab.reopen();
    return changed;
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
    // the smoke run of CI: one small laboratory
    std::vector<int> sizes = kvbench::Smoke() ? std::vector<int>{20} : std::vector<int>{1000, 10000};
    int oldMembers = kvbench::Size(100, 4), sample = kvbench::Size(100, 10);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--members=", 10) == 0) {
            sizes.clear();
            for (const QString &s : QString::fromLatin1(argv[i] + 10).split(QLatin1Char(',')))
                sizes.push_back(s.toInt());
        } else if (std::strncmp(argv[i], "--sample=", 9) == 0)
            sample = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--old-members=", 14) == 0)
            oldMembers = std::atoi(argv[i] + 14);
    }

    std::printf("1. A laboratory made and filled by the program's own calls, no index statistics taken; per membership (per result for ADIS)\n");
    std::printf("   ours: the procedures as they are; former: the same without the plans they name\n");
    struct Line {
        QString name;
        Cost ours, former;
    };
    std::vector<std::vector<Line>> bySize;
    std::vector<Cost> search;
    for (int n : sizes) {
        GrownLab g(n);
        // the attachment changes when the plans are dropped
        const auto db = [&]() -> fb::Database & { return g.lab.p->db; };
        std::printf("\n%d memberships in %zu dairies, seeded in %.0f s (%lld letters of the month before, %lld ratings with a notification)\n",
                    n, g.dairies.size(), g.seedMs / 1000, static_cast<long long>(g.lettersBefore), static_cast<long long>(g.notified));
        std::fflush(stdout);
        // the whole laboratory's search right after a month of new results (every cache stale), then again
        search.push_back(measure(db(), n, [&] { return dueLetters(g.lab, kMonth); }));
        const Cost &c = search.back();
        std::printf("   letter search of the laboratory: first %.1f fetches %.2f writes %.4f ms, second %.1f fetches %.2f writes %.4f ms, "
                    "ratio %.2f fetches %.2f time (goal: at most 2), %lld letters\n",
                    c.firstFetches, c.firstWrites, c.firstMs, c.fetches, c.writes, c.ms, c.firstFetches / std::max(1.0, c.fetches),
                    c.firstMs / c.ms, static_cast<long long>(c.rows));
        std::fflush(stdout);
        // the jobs of one membership, on the first memberships of the last dairy
        std::vector<int> lms = g.lab.members(g.dairies.back());
        lms.resize(std::min<size_t>(lms.size(), size_t(sample)));
        const int dairyId = g.dairies.back(), dairyNr = 100 + int(g.dairies.size());
        const QString von = lit(kMonth), bis = lit(kMonth.addMonths(1).addDays(-1));
        const auto perMembership = [&](const char *sql, bool ownTransaction) {
            return [&, sql, ownTransaction] {
                std::optional<fb::Transaction> t;
                qint64 rows = 0;
                for (int lm : lms) {
                    if (!t || ownTransaction)
                        t.emplace(db(), "test", "t");
                    rows += g.lab.count(QString::fromLatin1(sql).arg(lm).arg(von, bis), *t);
                }
                return rows;
            };
        };
        // an ADIS file of the sample's results taken over on a day free of results, then again on that day
        const auto adis = [&](Cost &newDay, Cost &again) {
            for (int r = 0; r <= runs(); ++r) {
                const QDate day = kMonth.addDays(1 + r % 3);
                Pages p[3];
                double ms[2];
                for (int k = 0; k < 2; ++k) {
                    p[k] = pages(db());
                    QElapsedTimer t;
                    t.start();
                    TdmAdisImport m(db());
                    m.LoadFile(dairyId, adisFile(g.lab, dairyNr, int(lms.size()), day, k));
                    m.TakeOver(nullptr, QString());
                    ms[k] = double(t.nsecsElapsed()) / 1e6 / double(lms.size());
                }
                p[2] = pages(db());
                for (int k = 0; k < 2; ++k) {
                    Cost &c = k ? again : newDay;
                    if (r == 0) {
                        c.firstMs = ms[k];
                        c.firstFetches = double(p[k + 1].fetches - p[k].fetches) / double(lms.size());
                        continue;
                    }
                    c.ms = std::min(c.ms, ms[k]);
                    c.fetches = double(p[k + 1].fetches - p[k].fetches) / double(lms.size());
                    c.reads = double(p[k + 1].reads - p[k].reads) / double(lms.size());
                    c.writes = double(p[k + 1].writes - p[k].writes) / double(lms.size());
                    c.rows = qint64(lms.size());
                }
                fb::Transaction t(db(), "test", "t");
                fb::Statement(db(), t, QStringLiteral("delete from KV_UERGEBNIS U where U.LIEF_MOLK in (select ID from KV_LIEF_MOLK "
                                                    "where MOLKEREI = %1) and U.PDATUM >= %2 and U.PDATUM < %3")
                                         .arg(dairyId).arg(lit(day), lit(day.addDays(1))))
                    .execute();
                t.commit();
            }
        };
        const std::pair<const char *, std::function<qint64()>> jobs[] = {
            {"one month of results (KVP_I_UERGEBNIS, tour)", perMembership("select * from KVP_I_UERGEBNIS(null, %1, %2, %3, 0, 1)", false)},
            {"a month's rating with its means (KVP_I_BEWERTUNG_MW)", perMembership("select * from KVP_I_BEWERTUNG_MW(%1, %2, %3)", false)},
            {"letter search of one membership for the month", perMembership("select * from KVP_I_OFFENE_LIEF_BRIEFE(%1, 1, %2, %3, 0)", true)},
        };
        std::vector<Line> lines;
        for (const auto &[name, work] : jobs)
            lines.push_back({QString::fromLatin1(name), measure(db(), int(lms.size()), work), {}});
        lines.push_back({QStringLiteral("ADIS result on a day without one (its look-up)"), {}, {}});
        lines.push_back({QStringLiteral("ADIS result again on that day (the second of a day, its mean)"), {}, {}});
        adis(lines[lines.size() - 2].ours, lines.back().ours);
        const int changed = dropPlans(g.lab);
        for (size_t k = 0; k < std::size(jobs); ++k)
            lines[k].former = measure(db(), int(lms.size()), jobs[k].second);
        adis(lines[lines.size() - 2].former, lines.back().former);
        std::printf("   the jobs of %zu memberships (former: %d procedures without their plans)\n", lms.size(), changed);
        std::printf("   %-62s %10s %10s %7s %10s %10s %7s %8s\n", "work (per unit)", "fetch", "former", "ratio", "ms", "former",
                    "ratio", "rows");
        for (const Line &l : lines)
            std::printf("   %-62s %10.1f %10.1f %7.3f %10.4f %10.4f %7.3f %8lld\n", qPrintable(l.name), l.ours.fetches, l.former.fetches,
                        l.ours.fetches / std::max(1.0, l.former.fetches), l.ours.ms, l.former.ms, l.ours.ms / l.former.ms,
                        static_cast<long long>(l.ours.rows));
        std::fflush(stdout);
        bySize.push_back(std::move(lines));
    }
    if (sizes.size() > 1) {
        std::printf("\nratio %d/%d memberships in fetches per unit (goal: at most 1.5): letter search of the laboratory first %.2f, second %.2f",
                    sizes.back(), sizes.front(), search.back().firstFetches / std::max(1.0, search.front().firstFetches),
                    search.back().fetches / std::max(1.0, search.front().fetches));
        for (size_t k = 0; k < bySize.front().size(); ++k)
            std::printf("; %s %.2f (former %.2f)", qPrintable(bySize.front()[k].name),
                        bySize.back()[k].ours.fetches / std::max(1.0, bySize.front()[k].ours.fetches),
                        bySize.back()[k].former.fetches / std::max(1.0, bySize.front()[k].former.fetches));
        std::printf("\n\n");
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
