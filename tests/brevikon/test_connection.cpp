// The setup program's connection and its server and database tests, against the Firebird server
// of the test run and the embedded engine.
#include "brv_test.h"
#include "support/fb_database.h"

#include "apps/brevikon/brv_mainModel.h"
#include "apps/brevikon/hvsIBDACConnection.h"
#include "platform/core/kv_error.h"
#include "platform/fb/kv_fb_error.h"

#include <QDir>
#include <QFile>

using namespace brv_main;

namespace {

// The message of the failure fn raises, empty when it succeeds.
template <class F>
QString failure(F fn)
{
    try {
        fn();
    } catch (const kv::fb::Error &e) {
        return e.message();
    } catch (const kv::Exception &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(BrevikonConnection, AppliesTheConnectionValues)
{
    ThvsIBCConnection db;
    db.ConfigFile()->SetOptions(cfoApplicationDir | cfoUseUser | cfoUsePassword);
    db.Username = QStringLiteral("own");
    db.Password = QStringLiteral("ownpw");

    // A user without a password keeps the component's password.
    db.ConfigFile()->LoadFromList({"SERVER=db1", "DATABASE=/d/k.fdb", "USER_NAME=lab"});
    db.ApplyConfigFile();
    EXPECT_EQ(db.Username, QStringLiteral("lab"));
    EXPECT_EQ(db.Password, QStringLiteral("ownpw"));
    EXPECT_EQ(db.ConnectName(), QStringLiteral("db1:/d/k.fdb"));

    // The handler may point the connection elsewhere; the file object keeps the new name.
    db.OnChangeDatabaseName = [](ThvsIBCConnection *, QString &name) { name += QStringLiteral(".neu"); };
    db.ApplyConfigFile();
    EXPECT_EQ(db.Database, QStringLiteral("/d/k.fdb.neu"));
    EXPECT_EQ(db.ConfigFile()->DBName(), QStringLiteral("/d/k.fdb.neu"));

    // "-ibConf" switching the file drops the handler: the other file names its own database.
    brvtest::ProgramFolder folder;
    ThvsIBCConnection switched;
    switched.ConfigFile()->SetOptions(cfoUseUser | cfoCommandParameter);
    switched.ConfigFile()->SetConfigFile(folder.file(QStringLiteral("Korvanel.ibconf")));
    folder.write(QStringLiteral("Filiale.ibconf"), "SERVER=db3\r\nDATABASE=/f/k.fdb\r\n");
    switched.OnChangeDatabaseName = [](ThvsIBCConnection *, QString &name) { name = QStringLiteral("/anders.fdb"); };
    switched.Loaded({QStringLiteral("Brevikon"), QStringLiteral("-IBCONF"), QStringLiteral("Filiale")});
    EXPECT_FALSE(switched.OnChangeDatabaseName);
    EXPECT_EQ(switched.ConnectName(), QStringLiteral("db3:/f/k.fdb"));

    // cfoNotConfigFile: only the component's own values count.
    ThvsIBCConnection own;
    own.ConfigFile()->SetOptions(cfoNotConfigFile | cfoUseUser);
    own.Server = QStringLiteral("db2");
    own.Database = QStringLiteral("/x.fdb");
    own.ConfigFile()->LoadFromList({"SERVER=db1", "DATABASE=/d/k.fdb"});
    own.ApplyConfigFile();
    EXPECT_EQ(own.ConnectName(), QStringLiteral("db2:/x.fdb"));
}

TEST(BrevikonConnection, ChangedDatabaseNameIsWhereItConnects)
{
    kvtest::FbDatabase fb(kvtest::FbMode::Embedded);
    ThvsIBCConnection db;
    db.ConfigFile()->SetOptions(cfoApplicationDir | cfoUseUser | cfoUsePassword);
    db.ConfigFile()->LoadFromList({"DATABASE=/nonexistent/k.fdb", "USER_NAME=SYSDBA", "PASSWORD=x"});
    const QString real = fb.path();
    db.OnChangeDatabaseName = [real](ThvsIBCConnection *, QString &name) { name = real; };
    db.Connect();
    EXPECT_TRUE(db.connected());
    db.Disconnect();
    EXPECT_EQ(db.ConfigFile()->DBName(), real);
}

// The embedded engine: the mode "kein Netzwerk".
TEST(BrevikonTests, EmbeddedServerAndDatabase)
{
    kvtest::FbDatabase fb(kvtest::FbMode::Embedded);
    fb.db().close();
    TbrvSettings s;
    s.Mode = TServerMode::None;
    s.Database = fb.path();
    s.User = QStringLiteral("SYSDBA");
    s.Password = QStringLiteral("egal");
    ThvsIBCConnection db;
    QString url;
    EXPECT_TRUE(TestServerVersion(s, db, &url).contains(QStringLiteral("Firebird")));
    EXPECT_EQ(url, QString()) << "no server URL without a server";
    // The embedded engine does not check passwords: it opens the file with the rights of this
    // process, so a wrong password is no failure here.
    EXPECT_EQ(failure([&] { TestDatabase(s, db); }), QString());
    // a missing file, and files of this machine that are no database, each named for what it is
    const QString text = fb.path() + QStringLiteral(".txt"), folder = fb.path() + QStringLiteral(".d");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("DATABASE=/srv/k.fdb\n");
    f.close();
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        QString file;
        const char *says;
    } cases[] = {
        {fb.path() + QStringLiteral(".fehlt"), "fehlt oder darf nicht geöffnet werden."},
        {text, "ist eine Textdatei, keine Datenbank."},
        {folder, "ist ein Ordner, keine Datenbankdatei."},
    };
    for (const auto &c : cases) {
        s.Database = c.file;
        const QString said = failure([&] { TestDatabase(s, db); });
        EXPECT_TRUE(said.startsWith(QStringLiteral("Die Verbindung zur Datenbank ist fehlgeschlagen.\nDie Datenbank \"%1\" %2\n\nFirebird: ")
                                        .arg(c.file, QString::fromUtf8(c.says))))
            << said.toStdString();
    }
}

// The server of the test run, in the mode "Netzwerkrechner" through an instance with its port.
class BrevikonTestsOnServer : public ::testing::Test {
protected:
    void SetUp() override { KV_REQUIRE_SERVER_OR_SKIP(); }
};

TEST_F(BrevikonTestsOnServer, ServerAndDatabaseWithRightAndWrongValues)
{
    kvtest::FbDatabase fb(kvtest::FbMode::Server);
    fb.db().close();
    const int closed = brvtest::closedPort();
    brvtest::Instances instances{{QStringLiteral("kvtest"), kvtest::serverPort()}, {QStringLiteral("zu"), closed}};
    TbrvSettings s;
    hvsIBConfigFile::FirebirdInstances(s.Instances);
    s.Instance = QStringLiteral("kvtest");
    s.Mode = TServerMode::Local;
    s.Database = fb.path();
    s.User = kvtest::serverUser();
    s.Password = kvtest::serverPassword();
    ThvsIBCConnection db;

    QString url, port;
    EXPECT_TRUE(TestServerVersion(s, db, &url, &port).contains(QStringLiteral("Firebird")));
    EXPECT_EQ(url, QStringLiteral("127.0.0.1/%1").arg(kvtest::serverPort()));
    EXPECT_EQ(port, QString::number(kvtest::serverPort()));
    EXPECT_EQ(failure([&] { TestDatabase(s, db); }), QString());

    struct Case {
        const char *what;
        QString instance, password, message, cause;
    } cases[] = {
        {"wrong password", "kvtest", "falsch", "password", "\nNutzer oder Paßwort ist falsch.\n"},
        {"nothing listens on the port", "zu", kvtest::serverPassword(), "network",
         QStringLiteral("\nDer Datenbankserver 127.0.0.1/%1 ist nicht erreichbar").arg(closed)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TbrvSettings w = s;
        w.Instance = c.instance;
        w.Password = c.password;
        const QString server = failure([&] { TestServerVersion(w, db); });
        const QString database = failure([&] { TestDatabase(w, db); });
        EXPECT_TRUE(server.contains(c.message, Qt::CaseInsensitive)) << server.toStdString();
        EXPECT_TRUE(database.contains(c.message, Qt::CaseInsensitive)) << database.toStdString();
        EXPECT_TRUE(server.startsWith(QStringLiteral("Die Serverinformation kann nicht abgefragt werden.") + c.cause))
            << server.toStdString();
        EXPECT_TRUE(database.startsWith(QStringLiteral("Die Verbindung zur Datenbank ist fehlgeschlagen.") + c.cause))
            << database.toStdString();
        EXPECT_FALSE(db.connected());
    }
}
