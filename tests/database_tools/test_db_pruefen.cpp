// The check of date fields on a product database, with the clock in 2017.
#include "database/tools/DB_pruefen.h"
#include "platform/core/kv_progress.h"
#include "tools_db.h"

#include <QFile>

using namespace kvtest;

namespace {

const QDate k2017(2017, 6, 1);

class DBPruefen : public ToolsDbTest {
protected:
    QStringList check()
    {
        kv::SilentProgress progress;
        p().tr.start();
        const QStringList lines = DB_pruefen::Check(p().def, p().tr, k2017, progress);
        EXPECT_EQ(progress.Position(), p().def.Table.Count());
        return lines;
    }
    // Every row of the tables the check looks at, to prove it changes nothing.
    QString content()
    {
        QStringList all;
        for (const char *sql : {"select ID,PDATUM,JOB from KV_PROBE order by ID", "select ID,KORR from KV_UERGEBNIS order by ID",
                                "select ID,ANMELDUNG from KV_MOLKEREI order by ID", "select ID,DATUM from KV_JOB order by ID"}) {
            kv::fb::Transaction t(p().db, "test", "t");
            kv::fb::Statement q(p().db, t, QString::fromLatin1(sql));
            q.execute();
            while (q.next())
                for (int i = 0; i < q.columnCount(); ++i)
                    all << q.field(i).asString();
        }
        return all.join(QLatin1Char('|'));
    }
};

TEST_P(DBPruefen, CleanDatabaseGivesAnEmptyReportFile)
{
    EXPECT_TRUE(check().isEmpty());
    TempDir dir;
    const QString file = DB_pruefen::SaveReport({}, dir.path(), QDateTime(QDate(2017, 3, 4), QTime(9, 7)));
    EXPECT_EQ(file, dir.file(QStringLiteral("KV_Pruefen_170304_0907.log")));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.size(), 0);
}

TEST_P(DBPruefen, ListsImplausibleDatesAndProposesCorrectionsFromTheJob)
{
    p().exec(QStringLiteral("insert into KV_JOB(ID,NUTZER,DATUM) values(50,0,'2017-02-10')"));
    p().exec(QStringLiteral("insert into KV_JOB(ID,NUTZER,DATUM) values(51,0,'2017-12-20')"));
    p().exec(QStringLiteral("insert into KV_JOB(ID,NUTZER,DATUM) values(52,0,'1890-01-05')"));
    struct Row {
        int id;
        const char *pdatum;
        int job;
    };
    for (const Row r : {Row{101, "1899-06-01 10:00:00", 0}, Row{102, "1968-01-01 00:00:00", 0},
                        Row{103, "0217-11-15 08:30:00", 50}, Row{104, "0217-11-15 08:30:00", 51},
                        Row{105, "2067-01-01 00:00:00", 50}, Row{106, "2067-01-01 00:00:01", 52},
                        Row{107, "0216-02-29 00:00:00", 50}})
        p().exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,PDATUM,STATUS,JOB) values(%1,0,'%2',0,%3)")
                     .arg(r.id)
                     .arg(QLatin1String(r.pdatum))
                     .arg(r.job));
    // never scanned: the registration and correction dates
    p().exec(QStringLiteral("update KV_UERGEBNIS set KORR='0001-01-01 00:00:00'"));
    p().exec(QStringLiteral("update KV_MOLKEREI set ANMELDUNG='0001-01-01'"));
    const QString before = content();

    // a temporary table is never scanned, not even within the check's own transaction
    p().tr.start();
    kv::fb::Statement tmp(p().db, p().tr,
                          QStringLiteral("insert into KV_TMP_PROBE_BCODE_DOPP(ID,PDATUM,STATUS) values(9,'1899-01-01',0)"));
    tmp.execute();
    const QStringList lines = check();
    p().tr.rollback();

    // the seeded job 0 is of the day the template was made: its year corrects sample 101
    const QDate job0 = p().scalar(QStringLiteral("select DATUM from KV_JOB where ID=0")).toDate();
    const int year101 = job0.year() - (6 > job0.month() ? 1 : 0);
    const QStringList expected = {
        // a job itself out of range is listed, with nothing to correct it from
        QStringLiteral("KV_JOB"), QStringLiteral("ID:52,DATUM:05.01.1890"),
        QStringLiteral("KV_PROBE"), QStringLiteral("ID:101,PDATUM:01.06.1899 10:00:00:000"),
        QStringLiteral("UPDATE KV_PROBE SET PDATUM='06/01/%1 10:00:00:000' where ID=101").arg(year101),
        QStringLiteral("KV_PROBE"), QStringLiteral("ID:103,PDATUM:15.11.0217 08:30:00:000"),
        QStringLiteral("UPDATE KV_PROBE SET PDATUM='11/15/2016 08:30:00:000' where ID=103"),
        QStringLiteral("KV_PROBE"), QStringLiteral("ID:104,PDATUM:15.11.0217 08:30:00:000"),
        QStringLiteral("UPDATE KV_PROBE SET PDATUM='11/15/2017 08:30:00:000' where ID=104"),
        // the upper bound itself is plausible; past it, a job out of range proposes nothing
        QStringLiteral("KV_PROBE"), QStringLiteral("ID:106,PDATUM:01.01.2067 00:00:01:000"),
        // no 29 February in the job's year: listed without a correction
        QStringLiteral("KV_PROBE"), QStringLiteral("ID:107,PDATUM:29.02.0216 00:00:00:000"),
    };
    EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(content(), before);

    TempDir dir;
    const QString file = DB_pruefen::SaveReport(lines, dir.path(), QDateTime(QDate(2017, 12, 31), QTime(23, 59)));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("KV_JOB\r\nID:52,DATUM:05.01.1890\r\nKV_PROBE\r\n"));
}

TEST(DBPruefenBereich, FiftyYearsFromTheFirstOfJanuary)
{
    const auto b = DB_pruefen::Bereich(QDate(2017, 8, 9));
    EXPECT_EQ(b.Von, QDate(1967, 1, 1));
    EXPECT_EQ(b.Bis, QDate(2067, 1, 1));
}

KV_FB_INSTANTIATE(DBPruefen);

} // namespace
