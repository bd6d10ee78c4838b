// The database component applies its connection file before every connect.
#include "support/fb_database.h"

#include "database/data/hvsFIBDatabase.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QFile>
#include <QFileInfo>

using namespace kv::fb;
using kvtest::FbMode;

namespace {

// The mode parameter decides whether a connection file gets a SERVER line, and with it which
// database name a test may expect. The fixture's own connection serves just to set up the test
// database.
class FIBDatabase : public kvtest::FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(kvtest::FbTest);
        db().close(); // the component connects on its own
    }

    // A connection file that names the test database, as the setup program writes it.
    QString writeFile(const QStringList &extra, bool withUser = true, const QString &database = {})
    {
        QStringList lines;
        if (GetParam() == FbMode::Server)
            lines << QStringLiteral("SERVER=%1").arg(kvtest::serverHost());
        // An empty argument means the fixture's own database, so this helper cannot produce an
        // empty DATABASE line. The test for that case edits the file itself.
        lines << QStringLiteral("DATABASE=") + (database.isEmpty() ? fb().path() : database);
        if (withUser) {
            // The password is stored scrambled and isKey=JA marks it so. Whoever replaces it with
            // plain text has to clear that mark too.
            lines << QStringLiteral("USER_NAME=") + kvtest::serverUser()
                  << QStringLiteral("PASSWORD=") + hvsIBConfigFile::ScramblePassword(kvtest::serverPassword())
                  << QStringLiteral("isKey=JA");
        }
        lines << extra;
        // The file name is fixed, so a second call within one test overwrites the first file.
        // EveryConnectReadsTheFileAgain relies on this.
        const QString path = dir_.file(QStringLiteral("Korvanel.ibconf"));
        hvsIBConfigFile::SaveLines(path, lines);
        return path;
    }

    // For the tests in which the file counts, login included. The test of values set in code
    // chooses its own options instead.
    void configure(ThvsFIBDatabase &c, const QString &file)
    {
        c.ConfigFile().SetOptions(TConfigFileOptions(cfoUseUser) | cfoUsePassword);
        c.ConfigFile().SetConfigFile(file);
    }

    // rdb$database is Firebird's system table with exactly one row, so a result of 1 shows that a
    // statement really ran over this connection.
    static int servedRows(kv::fb::Database &d)
    {
        Transaction tr(d, "test", "tr");
        Statement st(d, tr, QStringLiteral("select count(*) from rdb$database"));
        return st.scalar().toInt();
    }

    kvtest::TempDir dir_;
};

TEST_P(FIBDatabase, ConnectsWithTheValuesOfTheConnectionFile)
{
    ThvsFIBDatabase c;
    configure(c, writeFile({}));
    // Checked before Open and with no dialect line in the file, so 3 is the component's own
    // default.
    EXPECT_EQ(c.sqlDialect(), 3);
    ASSERT_TRUE(c.Open());
    EXPECT_EQ(servedRows(c), 1);
    EXPECT_EQ(c.userName(), kvtest::serverUser());
    EXPECT_EQ(c.charSet(), QStringLiteral("UTF8"));
    // With a server the name takes Firebird's remote form host:path, otherwise it is the bare
    // path.
    if (GetParam() == FbMode::Server)
        EXPECT_EQ(c.dbName(), kvtest::serverHost() + QLatin1Char(':') + fb().path());
    else
        EXPECT_EQ(c.dbName(), fb().path());
    c.Close();
}

TEST_P(FIBDatabase, LoadedAppliesTheFileWithoutConnecting)
{
    ThvsFIBDatabase c;
    configure(c, writeFile({}));
    int calls = 0;
    // Counts the calls and leaves the name as it is, so the name checked below still comes from
    // the file.
    c.OnChangeDatabaseName = [&](QObject *, QString &) { ++calls; };
    c.Loaded();
    EXPECT_FALSE(c.Connected());
    EXPECT_TRUE(c.dbName().endsWith(fb().path()));
    EXPECT_EQ(c.userName(), kvtest::serverUser());
    EXPECT_EQ(calls, 1) << "no -ibConf switch, so the handler stays";
}

TEST_P(FIBDatabase, AFileWithoutUserKeepsTheComponentsLogin)
{
    ThvsFIBDatabase c;
    configure(c, writeFile({}, false));
    c.setUserName(kvtest::serverUser());
    // Outside server mode an empty password is enough to connect, so the file's missing login
    // lines are replaced there by the user name alone.
    c.setPassword(GetParam() == FbMode::Server ? kvtest::serverPassword() : QString());
    ASSERT_TRUE(c.Open());
    EXPECT_EQ(c.userName(), kvtest::serverUser());
    c.Close();
}

TEST_P(FIBDatabase, TheNameHandlerRewritesTheDatabaseName)
{
    // The file gets the path without its four-character ending, for example "x" for "x.fdb". Open
    // can then succeed only with the name the handler completes.
    QString stem = fb().path();
    stem.chop(4); // ".fdb"
    ThvsFIBDatabase c;
    configure(c, writeFile({}, true, stem));
    int calls = 0;
    c.OnChangeDatabaseName = [&](QObject *sender, QString &name) {
        EXPECT_EQ(sender, &c);
        ++calls;
        name += QStringLiteral(".fdb");
    };
    ASSERT_TRUE(c.Open());
    // The handler appends, so a second call on its own result would give ".fdb.fdb". One connect
    // must run it exactly once.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(c.ConfigFile().DBName(), fb().path());
    c.Close();
}

TEST_P(FIBDatabase, EveryConnectReadsTheFileAgain)
{
    const QString other = fb().siblingPath(QStringLiteral("other"));
    {
        // The second database must really exist, because the component connects to it later. The
        // block ends this connection object before that happens.
        kv::fb::Database d;
        fb().configure(d, other);
        d.createDatabase();
    }
    ThvsFIBDatabase c;
    const QString file = writeFile({});
    configure(c, file);
    ASSERT_TRUE(c.Open());
    const QString first = c.dbName();
    c.Close();
    // Same path, new DATABASE line, and the component is not configured again. The new name can
    // reach it only by reading the file once more.
    writeFile({}, true, other);
    ASSERT_TRUE(c.Open());
    EXPECT_NE(c.dbName(), first);
    EXPECT_TRUE(c.dbName().endsWith(other));
    c.Close();
}

TEST_P(FIBDatabase, WithoutTheFileOptionTheValuesInCodeCount)
{
    ThvsFIBDatabase c;
    c.ConfigFile().SetOptions(TConfigFileOptions(cfoApplicationDir) | cfoNotConfigFile);
    // The file names a database that does not exist, so the connect would fail if its values were
    // applied after all.
    c.ConfigFile().SetConfigFile(writeFile({}, true, QStringLiteral("/nonexistent/elsewhere.fdb")));
    fb().configure(c);
    ASSERT_TRUE(c.Open());
    EXPECT_EQ(c.dbName(), fb().connectName());
    c.Close();
}

TEST_P(FIBDatabase, FailedConnectsAreRaisedOrReported)
{
    ThvsFIBDatabase c;
    // siblingPath only gives a name here. No database is created under it, so the engine reports a
    // missing file.
    configure(c, writeFile({}, true, fb().siblingPath(QStringLiteral("missing"))));
    try {
        c.Open();
        FAIL() << "connected to a missing file";
    } catch (const Error &e) {
        EXPECT_TRUE(isMissingFile(e)) << e.message().toStdString();
    }
    // With false as argument the same failure comes back as a result and not as an exception.
    EXPECT_FALSE(c.Open(false));
    EXPECT_FALSE(c.Connected());
    if (GetParam() == FbMode::Server) {
        ThvsFIBDatabase w;
        configure(w, writeFile({QStringLiteral("isKey=nein")}));
        QStringList lines = hvsIBConfigFile::ReadLines(w.ConfigFile().ConfigFile());
        // The wrong password is plain text, so isKey is emptied along with it. The login then
        // fails because of the password itself.
        hvsIBConfigFile::SetListValue(lines, QStringLiteral("PASSWORD"), QStringLiteral("wrong"));
        hvsIBConfigFile::SetListValue(lines, QStringLiteral("isKey"), QString());
        hvsIBConfigFile::SaveLines(w.ConfigFile().ConfigFile(), lines);
        try {
            w.Open();
            FAIL() << "connected with a wrong password";
        } catch (const Error &e) {
            EXPECT_TRUE(isLoginFailure(e)) << e.message().toStdString();
        }
    }
}

// A file whose DATABASE line is empty (or missing) is named, not left to the engine's open error.
TEST_P(FIBDatabase, AFileWithoutADatabaseIsNamed)
{
    // Three ways to name no database: an empty value, blanks alone and a commented-out line.
    for (const char *line : {"DATABASE=\r\n", "DATABASE=  \r\n", "#DATABASE=/x.fdb\r\n"}) {
        SCOPED_TRACE(line);
        const QString path = writeFile({});
        QStringList lines = hvsIBConfigFile::ReadLines(path);
        // Server and login lines stay, so the database is the one thing the file lacks.
        lines.removeIf([](const QString &l) { return l.startsWith(QLatin1String("DATABASE=")); });
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Written as raw bytes, not through SaveLines, so the blanks and the comment sign reach
        // the file exactly as given above.
        f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1() + line);
        f.close();
        ThvsFIBDatabase c;
        configure(c, path);
        try {
            c.Open();
            FAIL() << "connected without a database";
        } catch (const kv::Exception &e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("nennt keine Datenbank"))) << e.message().toStdString();
        }
        EXPECT_FALSE(c.Open(false));
        EXPECT_FALSE(c.Connected());
    }
}

// An empty file (the user's own or the laboratory's: whichever the component reads) names no
// database: said so, naming the file, instead of the engine's words for an empty name.
TEST_P(FIBDatabase, AnEmptyFileIsNamed)
{
    const QString path = dir_.file(QStringLiteral("Leer.ibconf"));
    {
        // Opening with Truncate creates the file with zero bytes, and nothing is written to it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    ThvsFIBDatabase c;
    configure(c, path);
    try {
        c.Open();
        FAIL() << "connected without a database";
    } catch (const kv::Exception &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Die Verbindungsdatei \"%1\" ist leer").arg(path))) << e.message().toStdString();
    }
    EXPECT_FALSE(c.Connected());
    EXPECT_EQ(QFileInfo(path).size(), 0) << "left as it is";
    // a file that names the database still connects
    configure(c, writeFile({}));
    // The same component connects after its failed attempt, so the error leaves nothing behind
    // that blocks a later Open.
    EXPECT_TRUE(c.Open(false));
    c.close();
}

} // namespace

KV_FB_INSTANTIATE(FIBDatabase);
