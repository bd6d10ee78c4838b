// The schema engine against real databases: create, compare, upgrade and the refusals.
#include "database/schema/hvsFIBDef.h"
#include "support/fb_database.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "schema_sample.h"

using namespace kvtest;
namespace fb = kv::fb;

namespace {

const kv::TDateTime kProgramDate = kv::TDateTime::encode(2026, 6, 1);

// The definition bound to its own attachment of the test database.
struct Bound {
    fb::Database db;
    fb::Transaction tr{db};
    THvsFIBDef def;
    QStringList executed;
    Bound(const FbDatabase &f, int version, const QString &path)
    {
        f.configure(db, path);
        def.Database = &db;
        def.Transaction = &tr;
        def.OnExecuteStatement = [this](const QString &s) { executed << s; };
        fillSampleSchema(def, version);
    }
    QString fullScript()
    {
        QStringList sl;
        def.BuildScript(sl, true);
        return sl.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
    }
};

// Each test opens a database file that does not exist yet, beside the fixture's.
class SchemaOpen : public FbTest {
protected:
    void SetUp() override
    {
        FbTest::SetUp();
        if (fb_)
            path_ = fb().siblingPath(QStringLiteral("schema"));
    }
    QString path_;

    QVariant scalar(const QString &sql)
    {
        fb::Database d;
        fb().configure(d, path_);
        d.open();
        fb::Transaction t(d);
        fb::Statement st(d, t, sql);
        return st.scalar();
    }
    void exec(const QString &sql)
    {
        fb::Database d;
        fb().configure(d, path_);
        d.open();
        fb::Transaction t(d);
        fb::Statement st(d, t, sql);
        st.execute();
        t.commit();
    }
};

TEST_P(SchemaOpen, NewThenUnchangedThenUpgraded)
{
    {
        Bound b(fb(), 1, path_);
        EXPECT_EQ(b.def.Open(kProgramDate), iboNewFile);
        ASSERT_FALSE(b.executed.isEmpty());
        EXPECT_TRUE(b.executed.first().startsWith(QLatin1String("CREATE TABLE HVS$UPDATE")));
        kv::TDateTime stored;
        bool exists = true;
        EXPECT_FALSE(b.def.ReadStoredScript(b.fullScript(), stored, exists));
        EXPECT_EQ(stored, kProgramDate);
    }
    {
        Bound b(fb(), 1, path_);
        EXPECT_EQ(b.def.Open(kProgramDate), iboNone);
        EXPECT_TRUE(b.executed.isEmpty());
    }
    exec(QStringLiteral("insert into KV_KUNDE (ID, NAME, AKTIV) values (1, 'Hof Brandt', 'J')"));
    {
        Bound b(fb(), 2, path_);
        EXPECT_EQ(b.def.Open(kProgramDate.addDays(1)), iboChange);
        kv::TDateTime stored;
        bool exists = true;
        EXPECT_FALSE(b.def.ReadStoredScript(b.fullScript(), stored, exists));
        EXPECT_EQ(stored, kProgramDate.addDays(1));
        // nothing of the old rows is lost, the new column and table exist
        fb::Statement st(b.db, b.tr, QStringLiteral("select NAME, ORT from KV_KUNDE where ID = 1"));
        st.execute();
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.field(0).asString(), QStringLiteral("Hof Brandt"));
        EXPECT_TRUE(st.field(1).isNull());
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from KV_NEU")).toInt(), 0);
    // the widened domain took effect
    EXPECT_EQ(scalar(QStringLiteral("select RDB$CHARACTER_LENGTH from RDB$FIELDS where RDB$FIELD_NAME = 'KV_TEXT'")).toInt(), 60);
    {
        Bound b(fb(), 2, path_);
        EXPECT_EQ(b.def.Open(kProgramDate.addDays(1)), iboNone);
    }
}

// Against a database of version 1: what a later definition adds, and what an unchanged one
// re-creates (only the procedural objects, the grants and the closing statements).
TEST_P(SchemaOpen, UpgradeScriptsMatchGolden)
{
    {
        Bound b(fb(), 1, path_);
        ASSERT_EQ(b.def.Open(kProgramDate), iboNewFile);
    }
    for (int version : {2, 1}) {
        Bound b(fb(), version, path_);
        b.db.open();
        QStringList sl;
        b.def.BuildScript(sl, false);
        b.tr.commitIfActive();
        kvtest::expectGolden(sl.join(QLatin1Char('\n')) + QLatin1Char('\n'),
                             QStringLiteral("database/schema_upgrade_v%1.sql").arg(version));
    }
}

TEST_P(SchemaOpen, RefusesWhenProgramIsOlderOrOthersAreAttached)
{
    {
        Bound b(fb(), 1, path_);
        ASSERT_EQ(b.def.Open(kProgramDate), iboNewFile);
    }
    // a program built before the stored script's date leaves the database alone
    {
        Bound b(fb(), 2, path_);
        try {
            b.def.Open(kProgramDate.addDays(-1));
            FAIL() << "no exception";
        } catch (const EhvsIBDefException &e) {
            EXPECT_EQ(e.code(), iboOldExe);
            EXPECT_EQ(e.message(), QStringLiteral("Das Programm erfordert ein Update!"));
        }
        EXPECT_FALSE(b.def.IsConnected());
    }
    // the same date with another script is an upgrade, but not while another program is attached
    fb::Database other;
    fb().configure(other, path_);
    other.open();
    {
        Bound b(fb(), 2, path_);
        try {
            b.def.Open(kProgramDate);
            FAIL() << "no exception";
        } catch (const EhvsIBDefException &e) {
            EXPECT_EQ(e.code(), iboNotExclusive);
        }
        EXPECT_FALSE(b.def.IsConnected());
    }
    other.close();
    Bound b(fb(), 2, path_);
    EXPECT_EQ(b.def.Open(kProgramDate), iboChange);
}

TEST_P(SchemaOpen, FailingStatementStoresNothingAndReportsIt)
{
    {
        Bound b(fb(), 1, path_);
        ASSERT_EQ(b.def.Open(kProgramDate), iboNewFile);
    }
    Bound b(fb(), 2, path_);
    b.def.StoredProcedure.Add(QStringLiteral("KVP_KAPUTT")).Text =
        QStringList{QStringLiteral("as"), QStringLiteral("begin"), QStringLiteral("  insert into NIRGENDS (A) values (1);"), QStringLiteral("end")};
    try {
        b.def.Open(kProgramDate.addDays(1));
        FAIL() << "no exception";
    } catch (const EhvsIBDefException &e) {
        EXPECT_EQ(e.code(), iboScriptError);
        EXPECT_TRUE(e.message().contains(QLatin1String("NIRGENDS"), Qt::CaseInsensitive)) << e.message().toStdString();
    }
    EXPECT_FALSE(b.def.IsConnected());
    // the old script is still stored, so the next start tries again
    EXPECT_EQ(scalar(QStringLiteral("select DATUM from HVS$UPDATE where ID = 0")).toDate(), kProgramDate.date());
}

TEST_P(SchemaOpen, DatabaseWithoutScriptTableGetsItFirst)
{
    {
        fb::Database d;
        fb().configure(d, path_);
        d.createDatabase();
    }
    exec(QStringLiteral("create table KV_ALT (A integer)"));
    Bound b(fb(), 1, path_);
    EXPECT_EQ(b.def.Open(kProgramDate), iboChange);
    ASSERT_FALSE(b.executed.isEmpty());
    EXPECT_TRUE(b.executed.first().startsWith(QLatin1String("CREATE TABLE HVS$UPDATE")));
}

TEST_P(SchemaOpen, ExtractsProcedureAndTriggerSource)
{
    Bound b(fb(), 1, path_);
    ASSERT_EQ(b.def.Open(kProgramDate), iboNewFile);
    QStringList lines;
    b.def.ExtractDDL(okProcedure, QStringLiteral("KVP_SETZE"), lines);
    const QStringList head{QString(), "CREATE PROCEDURE KVP_SETZE", "(", "A INTEGER,", "B INTEGER", ")", "RETURNS", "(",
                           "C INTEGER", ")", "AS"};
    EXPECT_EQ(lines.mid(0, head.size()), head);
    EXPECT_TRUE(lines.join('\n').contains(QLatin1String("C = coalesce(A, -1) + coalesce(B, -1);")));
    b.def.ExtractDDL(okTrigger, QStringLiteral("KV_KUNDE_BI"), lines);
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines.first(), QStringLiteral("SET TERM ^ ;"));
    EXPECT_TRUE(lines.contains(QStringLiteral("CREATE TRIGGER KV_KUNDE_BI FOR KV_KUNDE")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ACTIVE BEFORE INSERT OR UPDATE POSITION 0"))) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("SET TERM ;^"));
    for (int kind : {int(okProcedure), int(okTrigger)})
        EXPECT_THROW(b.def.ExtractDDL(kind, QStringLiteral("GIBTS_NICHT"), lines), kv::Exception);
    lines = QStringList{QStringLiteral("bleibt")};
    b.def.ExtractDDL(okTable, QStringLiteral("KV_KUNDE"), lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("bleibt")});
}

KV_FB_INSTANTIATE(SchemaOpen);

// Connect failures map to their result codes without creating anything.
TEST(SchemaOpenFailuresOnServer, WrongPasswordAndNoServer)
{
    KV_REQUIRE_SERVER_OR_SKIP();
    FbDatabase f(FbMode::Server);
    const QString path = f.siblingPath(QStringLiteral("schema"));
    {
        Bound b(f, 1, path);
        EXPECT_EQ(b.def.Open(kProgramDate), iboNewFile);
    }
    Bound wrong(f, 1, path);
    wrong.db.setPassword(QStringLiteral("falsch"));
    try {
        wrong.def.Open(kProgramDate);
        FAIL() << "no exception";
    } catch (const EhvsIBDefException &e) {
        EXPECT_EQ(e.code(), iboUserPassword);
        EXPECT_EQ(e.message(), QStringLiteral("Ungültiger Nutzer bzw. Passwort"));
    }
    Bound away(f, 1, path);
    away.db.setDBName(QStringLiteral("127.0.0.1/1:") + path);
    try {
        away.def.Open(kProgramDate);
        FAIL() << "no exception";
    } catch (const EhvsIBDefException &e) {
        EXPECT_EQ(e.code(), iboConfigError);
    }
}

} // namespace
