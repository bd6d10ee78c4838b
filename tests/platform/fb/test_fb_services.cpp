// Services API: server version, and backup and restore whose data passes through the client.
#include "support/fb_database.h"

#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_services.h"
#include "platform/fb/kv_fb_validation.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QBuffer>

using namespace kv::fb;

namespace {

class FbServices : public kvtest::FbTest {
protected:
    static QStringList rows(Database &d)
    {
        Transaction tr(d, "test", "tr");
        Statement st(d, tr, QStringLiteral("select ID, TXT, MEMO from T order by ID"));
        st.execute();
        QStringList out;
        while (st.next())
            out << QStringLiteral("%1|%2|%3").arg(st.field(0).asString(), st.field(1).asString(), st.field(2).asString());
        return out;
    }
};

TEST_P(FbServices, BackupAndRestoreGiveTheSameRows)
{
    {
        Transaction tr(db(), "test", "tr");
        runScript(db(), tr, {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(40), MEMO BLOB SUB_TYPE TEXT);",
                             "COMMIT;"});
        Statement ins(db(), tr, QStringLiteral("insert into T values (:ID, :TXT, :MEMO)"));
        for (int i = 1; i <= 300; ++i) {
            ins.param("ID").setInteger(i);
            ins.param("TXT").setString(QStringLiteral("Zeile %1 äö§°'").arg(i));
            ins.param("MEMO").setString(QString(i, QLatin1Char('x')));
            ins.execute();
        }
        tr.commit();
    }
    const QStringList before = rows(db());
    ASSERT_EQ(before.size(), 300);

    Services svc(fb().serviceTarget());
    QBuffer backup;
    backup.open(QIODevice::WriteOnly);
    svc.backup(fb().path(), backup);
    backup.close();
    ASSERT_GT(backup.data().size(), 1000);

    const QString restored = fb().siblingPath(QStringLiteral("restored"));
    backup.open(QIODevice::ReadOnly);
    svc.restore(backup, restored);

    Database copy;
    fb().configure(copy, restored);
    copy.open();
    EXPECT_EQ(rows(copy), before);
    copy.close();

    // a second restore onto the same file needs replace
    backup.seek(0);
    EXPECT_THROW(svc.restore(backup, restored), Error);
    backup.seek(0);
    EXPECT_NO_THROW(svc.restore(backup, restored, true));
}

TEST_P(FbServices, FailuresRaiseTheServiceError)
{
    Services svc(fb().serviceTarget());
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_THROW(svc.backup(fb().siblingPath(QStringLiteral("missing")), out), Error);
    EXPECT_TRUE(svc.serverVersion().contains(QStringLiteral("3.0"))) << svc.serverVersion().toStdString();
    if (GetParam() == kvtest::FbMode::Server) {
        Services wrong({fb().serverPrefix(), kvtest::serverUser(), QStringLiteral("not-the-password")});
        try {
            wrong.serverVersion();
            ADD_FAILURE() << "wrong password accepted";
        } catch (const Error &e) {
            EXPECT_TRUE(isLoginFailure(e)) << e.message().toStdString();
        }
    }
}

// Bulk loads switch the waiting off and on again; the setting is the file's, seen by any attachment.
TEST_P(FbServices, ForcedWritesAreSwitchedOffAndOn)
{
    const QString path = fb().siblingPath(QStringLiteral("writes"));
    {
        Database d;
        fb().configure(d, path);
        d.createDatabase();
        d.close();
    }
    const auto forcedWrites = [&] {
        Database d;
        fb().configure(d, path);
        d.open();
        Transaction tr(d, "test", "tr");
        Statement st(d, tr, QStringLiteral("select MON$FORCED_WRITES from MON$DATABASE"));
        return st.scalar().toInt();
    };
    Services svc(fb().serviceTarget());
    for (const bool on : {false, true, false}) {
        svc.setForcedWrites(path, on);
        EXPECT_EQ(forcedWrites(), on ? 1 : 0) << "switched " << (on ? "on" : "off");
    }
    EXPECT_THROW(svc.setForcedWrites(fb().siblingPath(QStringLiteral("missing")), false), Error);
}

// The validation reads a database without changing it: a clean one is clean, one with damaged
// index pages gives the engine's summary of its errors; one that is attached elsewhere, or
// missing, is no validation at all but a failure.
TEST_P(FbServices, ValidationTellsACleanDatabaseFromADamagedOne)
{
    const QString path = fb().siblingPath(QStringLiteral("pruefen"));
    {
        Database d;
        fb().configure(d, path);
        d.createDatabase();
        Transaction tr(d, "test", "tr");
        runScript(d, tr, {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(20));", "CREATE INDEX T_TXT ON T (TXT);",
                          "COMMIT;", "SET TERM ^ ;",
                          "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 2000) DO BEGIN "
                          "INSERT INTO T VALUES (:I, 'Zeile ' || :I); I = I + 1; END END^",
                          "SET TERM ; ^", "COMMIT;"});
        d.close();
    }
    Services svc(fb().serviceTarget());
    const Services::Validation clean = svc.validate(path);
    EXPECT_TRUE(clean.clean) << clean.report.toStdString();
    EXPECT_THROW(svc.validate(fb().siblingPath(QStringLiteral("missing"))), Error);
    {
        Database other;
        fb().configure(other, path);
        other.open();
        EXPECT_THROW(svc.validate(path), Error) << "it needs the database to itself";
    }
    if (GetParam() == kvtest::FbMode::Server)
        return; // the server's files are not this process's to damage
    ASSERT_GT(kvtest::damageIndexPages(path, QStringLiteral("T")), 0);
    const Services::Validation damaged = svc.validate(path);
    EXPECT_FALSE(damaged.clean);
    EXPECT_TRUE(damaged.report.contains(QStringLiteral("index page errors"))) << damaged.report.toStdString();
}

// A damaged index of the catalog stays damaged whatever the engine does meanwhile: changes of the
// catalog and repeated validations find it every time, so the verdict rests on the database alone.
TEST_P(FbServices, ADamagedCatalogIndexIsFoundEveryTime)
{
    if (GetParam() == kvtest::FbMode::Server)
        GTEST_SKIP() << "the server's files are not this process's to damage";
    const QString path = fb().siblingPath(QStringLiteral("katalog"));
    auto change = [&](int n) {
        Database d;
        fb().configure(d, path);
        if (n == 0)
            d.createDatabase();
        else
            d.open();
        Transaction tr(d, "test", "tr");
        runScript(d, tr, {QStringLiteral("CREATE TABLE T%1 (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(20));").arg(n),
                          QStringLiteral("COMMIT;")});
        d.close();
    };
    change(0);
    ASSERT_GT(kvtest::damageIndexPages(path, QStringLiteral("RDB$RELATION_FIELDS")), 0);
    Services svc(fb().serviceTarget());
    // the engine now and then sends its summary without the counters; such a report is asked
    // for again, and one that stays cut is no verdict, never a clean one
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE(round);
        try {
            const Services::Validation v = svc.validate(path);
            EXPECT_FALSE(v.clean) << v.report.toStdString();
            EXPECT_TRUE(v.report.contains(QStringLiteral("index page errors"))) << v.report.toStdString();
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("unvollständig"))) << e.message().toStdString();
        }
        change(round);
    }
}

// An empty report from the service is no verdict (its summary can be lost whole): the engine's own
// counters decide. They come whole with the answer of an attachment that validates, so a damaged
// catalog is found every time, a clean database is clean, and one attached elsewhere is no
// verdict but a failure.
TEST_P(FbServices, TheEnginesCountersGiveAVerdictEveryTime)
{
    const QString path = fb().siblingPath(QStringLiteral("zaehler"));
    {
        Database d;
        fb().configure(d, path);
        d.createDatabase();
        Transaction tr(d, "test", "tr");
        runScript(d, tr, {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(20));", "COMMIT;"});
        d.close();
    }
    const Services::Validation clean = validateOnAttach(fb().serviceTarget(), path);
    EXPECT_TRUE(clean.clean) << clean.report.toStdString();
    EXPECT_TRUE(clean.known);
    {
        Database other;
        fb().configure(other, path);
        other.open();
        EXPECT_THROW(validateOnAttach(fb().serviceTarget(), path), Error) << "it needs the database to itself";
    }
    if (GetParam() == kvtest::FbMode::Server)
        return; // the server's files are not this process's to damage
    ASSERT_GT(kvtest::damageIndexPages(path, QStringLiteral("RDB$RELATION_FIELDS")), 0);
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE(round);
        const Services::Validation v = validateOnAttach(fb().serviceTarget(), path);
        EXPECT_FALSE(v.clean) << v.report.toStdString();
        EXPECT_TRUE(v.known);
        EXPECT_TRUE(v.report.contains(QStringLiteral("index page errors"))) << v.report.toStdString();
    }
}

// The verdict rests on the whole report, the engine's counters and its messages alike; warnings
// alone are no damage.
TEST(FbValidationReport, DamageIsFoundInCountersAndMessages)
{
    const struct {
        const char *report;
        bool clean;
        bool known = true;
    } cases[] = {
        {"", true},
        // the summary, sent only when something was found, without its counters: cut on its way
        {"Summary of validation errors", true, false},
        {"Summary of validation errors\n\tNumber of database page warnings\t: 321", true},
        {"Summary of validation errors\n\tNumber of index page errors\t: 2\n\tNumber of database page warnings\t: 321", false},
        {"Summary of validation errors\n\tNumber of record level errors\t: 0\n\tNumber of index page errors\t: 0", true},
        {"Summary of validation errors\n\tNumber of database page warnings\t: 3\n\n\tNumber of data page errors\t: 1", false},
        {"Validation started\nRelation 128 (T)\nError: Index 1 is corrupt on page 262 level 1 at offset 0\n"
         "Relation 128 (T) : 2 ERRORS found\nValidation finished",
         false},
        {"Relation 128 (T)\nRelation 128 (T) : 1 ERRORS found", false},
        {"Validation started\nRelation 128 (T) is ok\nValidation finished", true},
    };
    for (const auto &c : cases) {
        const Services::Validation v = Services::judgeValidation(QString::fromLatin1(c.report));
        EXPECT_EQ(v.clean, c.clean) << c.report;
        EXPECT_EQ(v.known, c.known) << c.report;
        EXPECT_EQ(v.report, QString::fromLatin1(c.report));
    }
}

} // namespace

KV_FB_INSTANTIATE(FbServices);
