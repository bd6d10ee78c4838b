// The schema engine against real databases: create, compare, upgrade, the refusals and what a
// failure leaves behind.
#include "database/schema/hvsFIBDef.h"
#include "support/fb_database.h"
#include "support/kv_smalldisk.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "schema_sample.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace kvtest;
namespace fb = kv::fb;

namespace {

const kv::TDateTime kProgramDate = kv::TDateTime::encode(2026, 6, 1);

// The definition bound to its own attachment of the test database.
struct Bound {
    fb::Database db;
    fb::Transaction tr{db, "test", "tr"};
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
        KV_SET_UP_BASE(FbTest);
        path_ = fb().siblingPath(QStringLiteral("schema"));
    }
    QString path_;

    QVariant scalar(const QString &sql)
    {
        fb::Database d;
        fb().configure(d, path_);
        d.open();
        fb::Transaction t(d, "test", "t");
        fb::Statement st(d, t, sql);
        return st.scalar();
    }
    void exec(const QString &sql)
    {
        fb::Database d;
        fb().configure(d, path_);
        d.open();
        fb::Transaction t(d, "test", "t");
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

// A procedure that does not compile fails after the drops: the upgrade stays marked as begun, so
// the older program refuses the database, and the next start of this one completes it.
TEST_P(SchemaOpen, FailureAfterTheDropsLeavesTheUpgradeToComplete)
{
    {
        Bound b(fb(), 1, path_);
        ASSERT_EQ(b.def.Open(kProgramDate), iboNewFile);
    }
    exec(QStringLiteral("insert into KV_KUNDE (ID, NAME, AKTIV) values (1, 'Hof Brandt', 'J')"));
    const kv::TDateTime later = kProgramDate.addDays(1);
    {
        Bound b(fb(), 2, path_);
        b.def.StoredProcedure.Add(QStringLiteral("KVP_KAPUTT")).Text =
            QStringList{QStringLiteral("as"), QStringLiteral("begin"), QStringLiteral("  insert into NIRGENDS (A) values (1);"),
                        QStringLiteral("end")};
        try {
            b.def.Open(later);
            FAIL() << "no exception";
        } catch (const EhvsIBDefException &e) {
            EXPECT_EQ(e.code(), iboScriptError);
            EXPECT_TRUE(e.message().contains(QLatin1String("NIRGENDS"), Qt::CaseInsensitive)) << e.message().toStdString();
        }
        EXPECT_FALSE(b.def.IsConnected());
    }
    EXPECT_EQ(scalar(QStringLiteral("select DATUM from HVS$UPDATE where ID = 0")).toDate(), later.date());
    EXPECT_EQ(scalar(QStringLiteral("select SQL from HVS$UPDATE where ID = 0")).toString(), QString());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from RDB$PROCEDURES where RDB$PROCEDURE_NAME = 'KVP_SETZE'")).toInt(), 0);
    {
        Bound older(fb(), 1, path_);
        try {
            older.def.Open(kProgramDate);
            FAIL() << "the older program accepted a database upgraded in part";
        } catch (const EhvsIBDefException &e) {
            EXPECT_EQ(e.code(), iboOldExe);
            EXPECT_EQ(e.message(), QStringLiteral("Das Programm erfordert ein Update!"));
        }
    }
    {
        Bound b(fb(), 2, path_);
        EXPECT_EQ(b.def.Open(later), iboChange);
    }
    struct Count {
        const char *sql;
        int expected;
    } counts[] = {
        {"select count(*) from RDB$PROCEDURES where RDB$PROCEDURE_NAME in ('KVP_SETZE','KVP_HIST_JOB','KVP_HIST_KUNDE')", 3},
        {"select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME in ('KV_KUNDE_BI','KV_KUNDE_AU','KV_KUNDE_H$','DBTR_ENDE')", 4},
        {"select count(*) from RDB$RELATIONS where RDB$RELATION_NAME in ('KV_V_KUNDE','KV_TEMP_LISTE','KV_TEMP_TR','KV_NEU')", 4},
        {"select count(*) from RDB$FUNCTIONS where RDB$FUNCTION_NAME = 'KV_PLUS'", 1},
        {"select count(*) from KV_KUNDE where NAME = 'Hof Brandt'", 1},
    };
    for (const Count &c : counts)
        EXPECT_EQ(scalar(QString::fromLatin1(c.sql)).toInt(), c.expected) << c.sql;
    Bound b(fb(), 2, path_);
    EXPECT_EQ(b.def.Open(later), iboNone);
}

// A failure in the table phase comes before anything is dropped or marked: the database stays
// as the older program left it, and that program still works with it.
TEST_P(SchemaOpen, FailureInTheTablePhaseLeavesTheDatabaseAsItWas)
{
    {
        Bound b(fb(), 1, path_);
        ASSERT_EQ(b.def.Open(kProgramDate), iboNewFile);
    }
    // version 2 adds a unique index on SCHLUESSEL, which these rows break
    exec(QStringLiteral("insert into KV_KUNDE (ID, NAME, AKTIV) values (1, 'Hof Brandt', 'J')"));
    for (int id : {1, 2})
        exec(QStringLiteral("insert into KV_POSTEN (ID, KUNDE, SCHLUESSEL) values (%1, 1, x'00112233445566778899AABBCCDDEEFF')")
                 .arg(id));
    {
        Bound b(fb(), 2, path_);
        try {
            b.def.Open(kProgramDate.addDays(1));
            FAIL() << "no exception";
        } catch (const EhvsIBDefException &e) {
            EXPECT_EQ(e.code(), iboScriptError);
            EXPECT_TRUE(e.message().contains(QLatin1String("IDX_KV_POSTEN_SCHLUESSEL"))) << e.message().toStdString();
        }
        ASSERT_FALSE(b.executed.isEmpty());
        for (const QString &s : b.executed)
            EXPECT_FALSE(s.startsWith(QLatin1String("DROP"), Qt::CaseInsensitive)) << s.toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("select DATUM from HVS$UPDATE where ID = 0")).toDate(), kProgramDate.date());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from RDB$PROCEDURES where RDB$PROCEDURE_NAME = 'KVP_SETZE'")).toInt(), 1);
    Bound older(fb(), 1, path_);
    EXPECT_EQ(older.def.Open(kProgramDate), iboNone);
}

// Changes Firebird cannot make are refused while the script is built, naming what is wrong,
// before anything is written.
TEST_P(SchemaOpen, RefusesChangesFirebirdCannotMake)
{
    {
        Bound b(fb(), 1, path_);
        ASSERT_EQ(b.def.Open(kProgramDate), iboNewFile);
    }
    auto addField = [](THvsIBDef &d, const char *name, const char *dflt) {
        TFieldItem &f = d.Table.Find(QStringLiteral("KV_KUNDE"))->Fields.Add(QString::fromLatin1(name));
        f.SetDomainName(QStringLiteral("KV_ID"));
        f.notNull = true;
        f.Default = QString::fromLatin1(dflt);
    };
    struct Case {
        const char *what;
        std::function<void(THvsIBDef &)> change;
        bool filled;       // KV_KUNDE holds a row
        const char *named; // empty: the upgrade runs
    };
    // the upgrades that run come last: they change the database for the cases after them
    const Case cases[] = {
        {"scale", [](THvsIBDef &d) { d.Domain.Find(QStringLiteral("KV_WERT"))->SetDecimal(2); }, true, "KV_WERT"},
        {"precision", [](THvsIBDef &d) { d.Domain.Find(QStringLiteral("KV_WERT"))->SetSize(15); }, true, "KV_WERT"},
        {"not null without default, filled table", [&](THvsIBDef &d) { addField(d, "PFLICHT", ""); }, true, "KV_KUNDE.PFLICHT"},
        {"not null with a default, filled table", [&](THvsIBDef &d) { addField(d, "STUFE", "0"); }, true, ""},
        {"not null without default, empty table", [&](THvsIBDef &d) { addField(d, "LEER", ""); }, false, ""},
    };
    for (const Case &c : cases) {
        exec(QStringLiteral("delete from KV_KUNDE"));
        if (c.filled)
            exec(QStringLiteral("insert into KV_KUNDE (ID, NAME, AKTIV) values (1, 'Hof Brandt', 'J')"));
        Bound b(fb(), 1, path_);
        c.change(b.def);
        if (!*c.named) {
            EXPECT_EQ(b.def.Open(kProgramDate), iboChange) << c.what;
            continue;
        }
        try {
            b.def.Open(kProgramDate);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const EhvsIBDefException &e) {
            EXPECT_EQ(e.code(), iboScriptError) << c.what;
            EXPECT_TRUE(e.message().contains(QLatin1String(c.named))) << c.what << ": " << e.message().toStdString();
        }
        EXPECT_FALSE(b.def.IsConnected()) << c.what;
        EXPECT_TRUE(b.executed.isEmpty()) << c.what;
    }
}

// A creation whose script fails removes its file, so that the next start creates it anew
// instead of upgrading a half-built database.
// An upgrade of a definition that re-creates its temporary tables drops and makes anew only those
// whose kind, columns, keys or indexes changed: each drop and creation is a window in which a kill
// can leave the catalog damaged.
TEST_P(SchemaOpen, AnUpgradeMakesAnewOnlyTheTemporaryTablesThatChanged)
{
    const struct {
        const char *what;
        std::function<void(THvsIBDef &)> change;
        QStringList dropped;
    } cases[] = {
        {"none changed", [](THvsIBDef &) {}, {}},
        {"a column more",
         [](THvsIBDef &d) { d.Table.Find(QStringLiteral("KV_TEMP_TR"))->Fields.Add(QStringLiteral("NAME")).SetDomainName(QStringLiteral("KV_NAME")); },
         {QStringLiteral("DROP TABLE KV_TEMP_TR")}},
        {"rows kept for the connection instead of the transaction",
         [](THvsIBDef &d) { d.Table.Find(QStringLiteral("KV_TEMP_TR"))->Typ = TTableTyp::ttGlobalTemporyTableConnection; },
         {QStringLiteral("DROP TABLE KV_TEMP_TR")}},
        {"an index more",
         [](THvsIBDef &d) {
             TIndexItem &x = d.Table.Find(QStringLiteral("KV_TEMP_LISTE"))->Indexes.Add(QStringLiteral("NAME"));
             x.FieldNames = QStringLiteral("NAME");
         },
         {QStringLiteral("DROP TABLE KV_TEMP_LISTE")}},
        {"a column no longer null",
         [](THvsIBDef &d) { d.Table.Find(QStringLiteral("KV_TEMP_LISTE"))->Fields.Find(QStringLiteral("NAME"))->notNull = true; },
         {QStringLiteral("DROP TABLE KV_TEMP_LISTE")}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        path_ = fb().siblingPath(QStringLiteral("temp%1").arg(++n));
        {
            Bound b(fb(), 1, path_);
            b.def.ReCreateTempTable = true;
            ASSERT_EQ(b.def.Open(kProgramDate), iboNewFile);
        }
        {
            Bound b(fb(), 2, path_);
            b.def.ReCreateTempTable = true;
            c.change(b.def);
            ASSERT_EQ(b.def.Open(kProgramDate.addDays(1)), iboChange);
            QStringList drops;
            for (const QString &s : b.executed)
                if (s.trimmed().startsWith(QLatin1String("DROP TABLE")))
                    drops << s.trimmed();
            EXPECT_EQ(drops, c.dropped);
        }
        Bound again(fb(), 2, path_);
        again.def.ReCreateTempTable = true;
        c.change(again.def);
        EXPECT_EQ(again.def.Open(kProgramDate.addDays(1)), iboNone);
        again.tr.commitIfActive();
        again.db.close();
        if (c.dropped.isEmpty())
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'KV_TEMP_TR'")).toInt(), 1);
        else
            EXPECT_GE(scalar(QStringLiteral("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME in ('KV_TEMP_TR', 'KV_TEMP_LISTE')")).toInt(), 3);
    }
}

// A database is made only where no file lies. Whatever else lies there is named in German with
// what is wrong with it, above the engine's own words, and left as it is; a sound database still
// opens and a missing one is still made.
TEST_P(SchemaOpen, AFileThatIsNoDatabaseIsNamedAndLeftAlone)
{
    QByteArray good;
    {
        Bound b(fb(), 1, path_);
        ASSERT_EQ(b.def.Open(kProgramDate), iboNewFile) << "no file: made";
        b.tr.commitIfActive();
        b.db.close();
    }
    {
        Bound b(fb(), 1, path_);
        EXPECT_EQ(b.def.Open(kProgramDate), iboNone) << "a sound database opens";
    }
    // the server's files are its own to look at
    if (GetParam() == FbMode::Server)
        return;
    {
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        good = f.readAll();
    }
    const QString other = fb().siblingPath(QStringLiteral("keine"));
    const auto lay = [&](const QByteArray &bytes) {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    QByteArray zeroed = good;
    zeroed.fill('\0', 4096);
    zeroed.append(good.mid(4096));
    const struct {
        const char *what;
        std::function<void()> make;
        const char *says;
    } cases[] = {
        {"a text file", [&] { lay("DATABASE=/nirgends\n"); }, "ist eine Textdatei"},
        {"a truncated database", [&] { lay(good.left(good.size() / 2 + 100)); }, "ist unvollständig"},
        {"a folder", [&] { QDir().mkpath(other); }, "ist ein Ordner"},
        {"a zeroed header", [&] { lay(zeroed); }, "genullten"},
        {"a zip archive", [&] { lay(QByteArray("PK\x03\x04", 4) + QByteArray(2000, 'x')); }, "Zip-Archiv"},
        {"a database the user may not write",
         [&] {
             lay(good);
             QFile::setPermissions(other, QFileDevice::ReadOwner);
         },
         "nicht geschrieben"},
    };
    // a marker a creation cut off left beside the name proves nothing of a file that does not open
    const QString marker = hvsFIBDef::CreationMarker(other);
    for (const bool withMarker : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << (withMarker ? ", a stale marker beside it" : ""));
            QFile::setPermissions(other, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QFile::remove(other);
            QDir(other).removeRecursively();
            QFile::remove(marker);
            c.make();
            if (withMarker) {
                QFile m(marker);
                ASSERT_TRUE(m.open(QIODevice::WriteOnly));
            }
            const bool folder = QFileInfo(other).isDir();
            QByteArray before;
            if (!folder) {
                QFile f(other);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                before = f.readAll();
            }
            Bound b(fb(), 1, other);
            if (::geteuid() == 0 && QString::fromLatin1(c.what).contains(QLatin1String("not write")))
                continue; // root writes anything
            try {
                b.def.Open(kProgramDate);
                ADD_FAILURE() << "opened";
            } catch (const EhvsIBDefException &e) {
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Die Datenbank \"%1\"").arg(other))) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QLatin1String("Firebird meldet: "))) << "the engine's words below";
            }
            EXPECT_FALSE(b.def.IsConnected());
            EXPECT_EQ(QFileInfo(other).isDir(), folder);
            if (!folder) {
                QFile f(other);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), before) << "left as it was";
            }
            EXPECT_EQ(QFileInfo::exists(marker), withMarker);
            EXPECT_EQ(QFileInfo(other).dir().entryList({QStringLiteral("keine_unfertig_*")}), QStringList());
        }
    }
    QFile::setPermissions(other, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(other);
    QFile::remove(marker);
}

TEST_P(SchemaOpen, FailedCreationRemovesItsFile)
{
    {
        Bound b(fb(), 1, path_);
        b.def.StoredProcedure.Add(QStringLiteral("KVP_KAPUTT")).Text =
            QStringList{QStringLiteral("as"), QStringLiteral("begin"), QStringLiteral("  insert into NIRGENDS (A) values (1);"),
                        QStringLiteral("end")};
        try {
            b.def.Open(kProgramDate);
            FAIL() << "no exception";
        } catch (const EhvsIBDefException &e) {
            EXPECT_EQ(e.code(), iboScriptError);
        }
        EXPECT_FALSE(b.def.IsConnected());
    }
    fb::Database d;
    fb().configure(d, path_);
    try {
        d.open();
        FAIL() << "the file of the failed creation is still there";
    } catch (const fb::Error &e) {
        EXPECT_EQ(fb::connectFailure(e), fb::ConnectFailure::MissingFile) << e.message().toStdString();
    }
    Bound b(fb(), 1, path_);
    EXPECT_EQ(b.def.Open(kProgramDate), iboNewFile);
}

// A creation killed before it ended leaves an empty file (killed before the engine wrote a page)
// or a half-made one, its marker beside it: the next start makes it anew. A creation still at
// work keeps its marker locked, and its file is left alone.
TEST_P(SchemaOpen, AnUnfinishedCreationIsMadeAnew)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server makes its files itself";
    const QString marker = hvsFIBDef::CreationMarker(path_);
    auto emptyFile = [&] {
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    };
    {
        // what is at work: the marker locked by another descriptor
        emptyFile();
        const int fd = ::open(QFile::encodeName(marker).constData(), O_RDWR | O_CREAT, 0600);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        Bound b(fb(), 1, path_);
        EXPECT_ANY_THROW(b.def.Open(kProgramDate));
        EXPECT_EQ(QFileInfo(path_).size(), 0) << "left alone";
        ::close(fd);
        QFile::remove(marker);
    }
    const struct {
        const char *what;
        bool halfMade;
    } cases[] = {{"an empty file with its marker", false}, {"a half-made file with its marker", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path_);
        // the file itself, whatever an attachment writes into its header
        auto inode = [](const QString &file) {
            struct stat st{};
            return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        ino_t halfMade = 0;
        if (c.halfMade) {
            // what a creation has committed when its second phase is cut off
            fb::Database d;
            fb().configure(d, path_);
            d.createDatabase();
            fb::Transaction t(d, "test", "t");
            fb::Statement(d, t, QStringLiteral("create table HVS$UPDATE (ID integer not null, DATUM date, SQL blob sub_type text)")).execute();
            fb::Statement(d, t, QStringLiteral("create table KV_KUNDE (ID integer)")).execute();
            t.commit();
            fb::Transaction w(d, "test", "w");
            fb::Statement(d, w, QStringLiteral("insert into HVS$UPDATE (ID, DATUM, SQL) values (0, current_date, '')")).execute();
            w.commit();
            d.close();
            halfMade = inode(path_);
        } else {
            emptyFile();
        }
        {
            QFile m(marker);
            ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        }
        {
            Bound b(fb(), 1, path_);
            EXPECT_EQ(b.def.Open(kProgramDate), iboNewFile);
            const QStringList aside = QFileInfo(path_).dir().entryList({QStringLiteral("schema_unfertig_*.fdb")}, QDir::Files);
            if (c.halfMade) {
                // set aside, not deleted: a file that opens is never thrown away
                ASSERT_EQ(aside.size(), 1);
                const QString file = QFileInfo(path_).dir().filePath(aside.first());
                EXPECT_EQ(inode(file), halfMade);
                EXPECT_TRUE(b.def.Notice.contains(file)) << b.def.Notice.toStdString();
                QFile::remove(file);
            } else {
                EXPECT_TRUE(aside.isEmpty());
            }
            b.tr.commitIfActive();
            b.db.close();
        }
        EXPECT_FALSE(QFileInfo::exists(marker));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from HVS$UPDATE where ID=0")).toInt(), 1);
        Bound again(fb(), 1, path_);
        EXPECT_EQ(again.def.Open(kProgramDate), iboNone) << "a finished creation is kept";
    }
}

// An empty file under the database's name without a marker holds nothing to keep (a name an
// administrator made for it): the database is made there. One reached through a link is named and
// left as it is.
TEST_P(SchemaOpen, AnEmptyFileWithoutAMarkerBecomesTheDatabaseUnlessALinkLeadsToIt)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server makes its files itself";
    const QString target = fb().siblingPath(QStringLiteral("leer_ziel"));
    const struct {
        const char *what;
        bool throughLink;
    } cases[] = {{"an empty file", false}, {"a link to an empty file", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path_);
        QFile::remove(target);
        {
            QFile f(c.throughLink ? target : path_);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        if (c.throughLink) {
            ASSERT_TRUE(QFile::link(target, path_));
        }
        {
            Bound b(fb(), 1, path_);
            try {
                b.def.Open(kProgramDate);
                EXPECT_FALSE(c.throughLink) << "opened through the link";
                EXPECT_TRUE(b.db.connected());
            } catch (const EhvsIBDefException &e) {
                EXPECT_TRUE(c.throughLink) << e.message().toStdString();
                for (const QString &part : {path_, QStringLiteral("ist leer")})
                    EXPECT_TRUE(e.message().contains(part)) << part.toStdString() << " in: " << e.message().toStdString();
            }
        }
        EXPECT_EQ(QFileInfo(path_).isSymLink(), c.throughLink);
        EXPECT_TRUE(QFileInfo(path_).isFile());
        EXPECT_EQ(QFileInfo(path_).size() == 0, c.throughLink);
        EXPECT_FALSE(QFileInfo::exists(hvsFIBDef::CreationMarker(path_)));
    }
    QFile::remove(path_);
    QFile::remove(target);
}

// A name that is no file (a device node, a named pipe), with or without a marker beside it: named
// in German, left as it is, and nothing created; the engine never touches it (on a pipe it would
// wait for ever).
TEST_P(SchemaOpen, ANameThatIsNoFileIsNamedAndLeftAlone)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server makes its files itself";
    const struct {
        const char *what;
        mode_t mode;
        const char *says;
    } cases[] = {
        {"a named pipe", S_IFIFO | 0600, "benannte Pipe"},
        // the number of /dev/null, made in the test's folder
        {"a character device", S_IFCHR | 0600, "zeichenorientiertes Gerät"},
    };
    const QString marker = hvsFIBDef::CreationMarker(path_);
    for (const bool withMarker : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << (withMarker ? ", a marker beside it" : ""));
            QFile::remove(path_);
            QFile::remove(marker);
            if (::mknod(QFile::encodeName(path_).constData(), c.mode, makedev(1, 3)) != 0) {
                std::cout << "[ skipped ] " << c.what << ": mknod refused: " << std::strerror(errno) << std::endl;
                continue;
            }
            if (withMarker) {
                QFile m(marker);
                ASSERT_TRUE(m.open(QIODevice::WriteOnly));
            }
            struct stat before{};
            ASSERT_EQ(::lstat(QFile::encodeName(path_).constData(), &before), 0);
            Bound b(fb(), 1, path_);
            try {
                b.def.Open(kProgramDate);
                ADD_FAILURE() << "opened";
            } catch (const EhvsIBDefException &e) {
                EXPECT_EQ(e.code(), iboConfigError);
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Die Datenbank \"%1\" ist keine Datei").arg(path_)))
                    << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
            }
            EXPECT_FALSE(b.def.IsConnected());
            struct stat after{};
            ASSERT_EQ(::lstat(QFile::encodeName(path_).constData(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode) << "the node is still there";
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_rdev, before.st_rdev);
            EXPECT_EQ(QFileInfo::exists(marker), withMarker);
            EXPECT_EQ(QFileInfo(path_).dir().entryList({QStringLiteral("schema_*")}), QStringList()) << "nothing made beside it";
        }
    }
    QFile::remove(path_);
    QFile::remove(marker);
}

// A first start on a disk without room for its database: it says in German how much is missing and
// where, makes nothing (neither file nor marker), and the next start with room makes the database.
TEST_P(SchemaOpen, AFirstStartOnAFullDiskSaysWhatIsMissingAndMakesNothing)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server makes its files itself, on its own disk";
    kvtest::SmallDisk disk(16 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    ASSERT_TRUE(disk.fill(1 << 20));
    const QString path = disk.file(QStringLiteral("Labor.fdb"));
    {
        Bound b(fb(), 1, path);
        b.def.CreationRoom = 8 << 20;
        try {
            b.def.Open(kProgramDate);
            ADD_FAILURE() << "made on a full disk";
        } catch (const EhvsIBDefException &e) {
            for (const QString &part : {QStringLiteral("nicht genug Platz"), QStringLiteral("es fehlen"), disk.path(), path})
                EXPECT_TRUE(e.message().contains(part)) << part.toStdString() << " in: " << e.message().toStdString();
        }
        EXPECT_FALSE(b.def.IsConnected());
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(hvsFIBDef::CreationMarker(path)));
    disk.unfill();
    Bound b(fb(), 1, path);
    b.def.CreationRoom = 8 << 20;
    EXPECT_EQ(b.def.Open(kProgramDate), iboNewFile);
    b.tr.commitIfActive();
    b.db.close();
    EXPECT_FALSE(QFileInfo::exists(hvsFIBDef::CreationMarker(path)));
}

// What statvfs reports as free: a file system that gives no blocks or no block size (some FUSE and
// network mounts) tells nothing, and no first start may be refused for it.
TEST(SchemaOpenRoom, FreeRoomFromStatvfs)
{
    const struct {
        quint64 blocks, available, fragmentSize;
        qint64 free;
    } cases[] = {
        {1000, 250, 4096, 250 * 4096},
        {1000, 0, 4096, 0},
        {0, 0, 4096, -1},
        {0, 250, 4096, -1},
        {1000, 250, 0, -1},
        {0, 0, 0, -1},
        {~quint64(0), ~quint64(0), 1 << 20, std::numeric_limits<qint64>::max()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hvsFIBDef::FreeRoom(c.blocks, c.available, c.fragmentSize), c.free)
            << c.blocks << " blocks, " << c.available << " available of " << c.fragmentSize << " bytes";
}

// A marker that a creation cut off left beside its file, and a database copied under that name
// later (the move to a new machine: installed, started once, the laboratory's database copied
// there): whatever holds more than a creation writes is kept with its rows, the stale marker
// goes, and the user is told. A database without one opens as ever.
TEST_P(SchemaOpen, AStaleCreationMarkerNeverCostsADatabase)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server makes its files itself";
    const QString marker = hvsFIBDef::CreationMarker(path_);
    const struct {
        const char *what;
        const char *prepare; // run on the filled database of version 1
        bool withScriptTable;
        TibDBOpenResult result;
    } cases[] = {
        {"a database with its stored script", "", true, iboNone},
        {"a database amid an upgrade, its backup recorded",
         "update HVS$UPDATE set SQL = '' where ID = 0;"
         "insert into HVS$UPDATE (ID, DATUM, SQL) values (-1, current_date, 'Datei=x')",
         true, iboChange},
        {"an older database without the script table", "", false, iboChange},
        {"an older database whose first upgrade stopped after marking itself begun",
         "create table HVS$UPDATE (ID integer not null, DATUM date, SQL blob sub_type text);"
         "insert into HVS$UPDATE (ID, DATUM, SQL) values (0, date '2020-01-01', '')",
         false, iboChange},
    };
    for (const bool withMarker : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << (withMarker ? ", marker beside it" : ""));
            QFile::remove(path_);
            if (c.withScriptTable) {
                Bound b(fb(), 1, path_);
                ASSERT_EQ(b.def.Open(kProgramDate), iboNewFile);
                b.tr.commitIfActive();
                b.db.close();
            } else {
                fb::Database d;
                fb().configure(d, path_);
                d.createDatabase();
                d.close();
            }
            // the laboratory's own table, as an administrator may add one
            exec(QStringLiteral("create table KV_EIGEN (ID integer, NAME varchar(40))"));
            exec(QStringLiteral("execute block as declare i integer = 1; begin while (i <= 500) do begin "
                                "insert into KV_EIGEN (ID, NAME) values (:i, 'Hof'); i = i + 1; end end"));
            for (const QString &sql : QString::fromLatin1(c.prepare).split(QLatin1Char(';'), Qt::SkipEmptyParts))
                exec(sql);
            if (withMarker) {
                QFile m(marker);
                ASSERT_TRUE(m.open(QIODevice::WriteOnly));
            }
            {
                Bound b(fb(), 1, path_);
                EXPECT_EQ(b.def.Open(kProgramDate), c.result);
                if (withMarker) {
                    for (const QString &part : {path_, marker, QStringLiteral("bleibt erhalten")})
                        EXPECT_TRUE(b.def.Notice.contains(part)) << part.toStdString() << " in: " << b.def.Notice.toStdString();
                } else {
                    EXPECT_EQ(b.def.Notice, QString());
                }
                b.tr.commitIfActive();
                b.db.close();
            }
            EXPECT_FALSE(QFileInfo::exists(marker));
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from KV_EIGEN")).toInt(), 500);
            EXPECT_EQ(QFileInfo(path_).dir().entryList({QStringLiteral("schema_unfertig_*")}), QStringList());
        }
    }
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
