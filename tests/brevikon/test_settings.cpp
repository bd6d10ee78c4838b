// The main window's values without a screen, the defaults file and the unattended mode.
#include "brv_test.h"

#include "apps/brevikon/brv_mainModel.h"
#include "connection/hvsIBConfigFile.h"
#include "connection/hvs_XMLFile.h"
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <unistd.h>

using namespace brv_main;
using hvsIBConfigFile::ListValue;

namespace {

// A missing key and a blank value look the same in the comparisons below, so whether a line exists
// at all is checked through keysOf.
QString value(const QStringList &l, const char *key) { return ListValue(l, QString::fromLatin1(key)); }

// Order and duplicates are kept, so comparing the result also pins the order of the lines.
// "SERVER=db1" has its first '=' at index 6 and gives "SERVER"; without an '=' the index is -1,
// for which left() returns the whole line.
QStringList keysOf(const QStringList &l)
{
    QStringList r;
    for (const QString &line : l)
        r << line.left(line.indexOf(QLatin1Char('=')));
    return r;
}

// FIREBIRD=JA is expected only where this file exists, so the tests take that key out of their
// fixed lists and check it against this result.
bool libraryPresent() { return QFileInfo::exists(hvsIBConfigFile::ClientLibraryPath(QString())); }

} // namespace

// Each case: a connection file as it is read, what the window makes of it, what it saves.
TEST(BrevikonSettings, ConnectionFileToWindowAndBack)
{
    brvtest::Instances instances{{QStringLiteral("DefaultInstance"), 3050}, {QStringLiteral("hvs"), 3051}};
    QStringList registered;
    // Read once for all cases. The check on InstanzEnabled uses the size of this list and not a
    // fixed number.
    hvsIBConfigFile::FirebirdInstances(registered);

    struct Case {
        const char *what;
        QStringList file;
        TServerMode mode;
        bool testDb;
        // Compared as a list, so the order counts too, and a key not named here must not be saved.
        // The last case reads a FIREWALL line for a named server and expects none in the saved
        // list.
        QStringList savedKeys; // FIREBIRD left out, it depends on the machine
        QString savedServer;
    } cases[] = {
        {"LOCALHOST is the local server through the network",
         {"SERVER=LOCALHOST", "_SERVER=db7", "DATABASE=/d/k.fdb", "USER_NAME=sysdba", "PASSWORD=pw"},
         TServerMode::Local, true, {"INSTANCE", "SERVER", "_SERVER", "DATABASE", "USER_NAME", "PASSWORD", "isKey"},
         "127.0.0.1"},
        {"no server is a local file without network",
         {"DATABASE=/d/k.fdb", "USER_NAME=sysdba", "PASSWORD=pw"},
         TServerMode::None, true, {"INSTANCE", "DATABASE", "USER_NAME", "PASSWORD", "isKey"}, ""},
        {"a blank password disables the test and is not saved",
         {"SERVER=127.0.0.1", "DATABASE=/d/k.fdb", "USER_NAME=sysdba"},
         TServerMode::Local, false, {"INSTANCE", "SERVER", "DATABASE", "USER_NAME", "isKey"}, "127.0.0.1"},
        {"a named server",
         {"SERVER=db1", "DATABASE=/d/k.fdb", "USER_NAME=sysdba", "PASSWORD=pw", "FIREWALL=Korvanel"},
         TServerMode::Extern, true, {"INSTANCE", "SERVER", "DATABASE", "USER_NAME", "PASSWORD", "isKey"}, "db1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, so that no field keeps a value from the case before, such as
        // a password in the case that has none.
        TbrvSettings s;
        s.Instances = registered;
        s.ListToControls(c.file);
        EXPECT_EQ(s.Mode, c.mode);
        EXPECT_EQ(s.TestDBEnabled(), c.testDb);
        // The choice needs two or more names and a server mode. The case without a server has the
        // names but reads as None, so the list is disabled, yet INSTANCE is still among its saved
        // keys.
        EXPECT_EQ(s.InstanzEnabled(), registered.size() >= 2 && c.mode != TServerMode::None);
        EXPECT_EQ(s.FirewallEnabled(), c.mode == TServerMode::Local);
        const QStringList saved = s.ControlsToList();
        QStringList keys = keysOf(saved);
        keys.removeAll(QStringLiteral("FIREBIRD"));
        EXPECT_EQ(keys, c.savedKeys) << saved.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(value(saved, "SERVER"), c.savedServer);
        EXPECT_EQ(value(saved, "isKey"), QStringLiteral("JA"));
        // The saved text is scrambled, so it is turned back before the comparison. In the case
        // without a password there is no PASSWORD line, and both sides are empty.
        EXPECT_EQ(hvsIBConfigFile::UnscramblePassword(value(saved, "PASSWORD")), s.Password);
        EXPECT_EQ(value(saved, "FIREBIRD"), libraryPresent() ? QStringLiteral("JA") : QString());
    }
    // LOCALHOST keeps the server field's text under _SERVER
    TbrvSettings s;
    s.Instances = registered;
    s.ListToControls({"SERVER=LOCALHOST", "_SERVER=db7"});
    EXPECT_EQ(value(s.ControlsToList(), "_SERVER"), QStringLiteral("db7"));
}

TEST(BrevikonSettings, InstanceListAndServerField)
{
    {
        // one registered instance: the list is disabled, its entry still written
        brvtest::EnvVar noDefault("KV_FB_CONF_DIR", QStringLiteral("/nonexistent"));
        brvtest::Instances one{{QStringLiteral("hvs"), 3051}};
        TbrvSettings s;
        hvsIBConfigFile::FirebirdInstances(s.Instances);
        // An ASSERT, because the rest of the block only means something with a single entry.
        ASSERT_EQ(s.Instances, QStringList{QStringLiteral("hvs")});
        // The file spells the name in capitals and the list does not: the entry is found
        // regardless of case and saved in the list's spelling.
        s.ListToControls({"SERVER=127.0.0.1", "INSTANCE=HVS"});
        EXPECT_FALSE(s.InstanzEnabled());
        EXPECT_EQ(value(s.ControlsToList(), "INSTANCE"), QStringLiteral("hvs"));
    }
    {
        brvtest::Instances two{{QStringLiteral("a"), 3051}, {QStringLiteral("b"), 3052}};
        TbrvSettings s;
        hvsIBConfigFile::FirebirdInstances(s.Instances);
        s.ListToControls({"SERVER=127.0.0.1", "INSTANCE=b"});
        EXPECT_TRUE(s.InstanzEnabled());
        // The answer follows the current Mode without the file being read again: the two names are
        // still there, only the mode has changed.
        s.Mode = TServerMode::None;
        EXPECT_FALSE(s.InstanzEnabled());
    }
    // "Server ..." with an empty name: no database test; a ping or server test puts in 127.0.0.1
    TbrvSettings s;
    s.ListToControls({"SERVER=db1", "DATABASE=/d/k.fdb", "USER_NAME=u", "PASSWORD=p"});
    // Mode stays Extern and database, user and password stay filled, so the empty name alone is
    // what blocks the database test. That is why it is possible again once FillBlankServer has put
    // in an address.
    s.Server.clear();
    EXPECT_FALSE(s.TestDBEnabled());
    EXPECT_FALSE(s.FileChoiceVisible());
    s.FillBlankServer();
    EXPECT_EQ(s.Server, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(s.TestDBEnabled());
}

TEST(BrevikonSettings, SavingKeepsTheLinesItDoesNotManage)
{
    // Traced against the list below: both SERVER lines go, since SERVER is a managed key the list
    // does not have; DATABASE, PASSWORD and isKey are replaced where they stand; the comment
    // lines, FIREWALL and the line without '=' stay as they are. INSTANCE, _SERVER and USER_NAME
    // have no line yet and are appended in the order of the list. "#Instance=hvs" counts as a
    // comment, not as the INSTANCE line.
    const QStringList existing = {"# Verbindung des Labors", "SERVER=db1", "#Instance=hvs", "DATABASE=/old.fdb",
                                  "FIREWALL=Korvanel",       "PASSWORD=x", "isKey=nein",    "SERVER=ignored",
                                  "Sonstiges"};
    const QStringList list = {"INSTANCE=hvs", "_SERVER=db1", "DATABASE=/new.fdb", "USER_NAME=sysdba",
                              "PASSWORD=AB12", "isKey=JA"};
    EXPECT_EQ(MergeConnectionLines(existing, list),
              QStringList({"# Verbindung des Labors", "#Instance=hvs", "DATABASE=/new.fdb", "FIREWALL=Korvanel",
                           "PASSWORD=AB12", "isKey=JA", "Sonstiges", "INSTANCE=hvs", "_SERVER=db1",
                           "USER_NAME=sysdba"}));

    brvtest::ProgramFolder folder;
    // The same rules on a real file with Windows line ends. Only SERVER is managed here and it is
    // dropped, so all six entries of the list follow the two kept lines, each ending in CR LF.
    folder.write(QStringLiteral("K.ibconf"), "# Kommentar\r\nFIREWALL=Korvanel\r\nSERVER=db1\r\n");
    SaveConnectionFile(folder.file(QStringLiteral("K.ibconf")), list);
    EXPECT_EQ(folder.read(QStringLiteral("K.ibconf")),
              QByteArray("# Kommentar\r\nFIREWALL=Korvanel\r\nINSTANCE=hvs\r\n_SERVER=db1\r\nDATABASE=/new.fdb\r\n"
                         "USER_NAME=sysdba\r\nPASSWORD=AB12\r\nisKey=JA\r\n"));
    // Qt reports the rights of the running user beside those of the owner, so for a file of one's
    // own mode 0600 shows up as these four flags. Group and others get nothing, as the file
    // carries a password.
    EXPECT_EQ(QFileInfo(folder.file(QStringLiteral("K.ibconf"))).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
}

// The defaults file and what the unattended mode writes from it.
TEST(BrevikonDefaults, ConnectionFileFromTheDefaults)
{
    // The password expected wherever the defaults file gives none, as in the first case.
    brvtest::EnvVar password("KV_FB_PASSWORD", QStringLiteral("geheim7"));
    kvtest::TempDir data;
    brvtest::EnvVar xdg("XDG_DATA_HOME", data.path());
    // The last case goes through this variable: "%KV_LABOR_DIR%/../labor2/K.fdb" becomes
    // labor/../labor2/K.fdb under the temporary folder and is expected cleaned up, as
    // labor2/K.fdb.
    brvtest::EnvVar labor("KV_LABOR_DIR", data.file(QStringLiteral("labor")));
    struct Case {
        const char *what;
        QByteArray dat;
        // In the order written, which does not follow the order of the attributes: the second case
        // names SERVER last and expects it first. USER_NAME and isKey are written even when the
        // defaults leave them out.
        QStringList keys;  // FIREBIRD left out, it depends on the machine
        QString server;
        QString database;  // relative to the program folder unless absolute
        QString password;  // plain
        QString firewall;
    } cases[] = {
        {"only Name: the embedded engine on a database beside the program",
         R"(<?xml version="1.0"?><Brevikon Name="Korvanel.ibconf"/>)",
         {"DATABASE", "USER_NAME", "isKey", "PASSWORD"}, "", "Korvanel.fdb", "geheim7", ""},
        {"relative database, plain password, firewall",
         R"(<?xml version="1.0"?><Setup Name="Korvanel.ibconf"><default DATABASE="data\x.fdb" PASSWORD="abc" isKey="true" INSTANCE="hvs" FIREWALL="Korvanel" SERVER="db1"/></Setup>)",
         {"SERVER", "INSTANCE", "DATABASE", "USER_NAME", "isKey", "PASSWORD", "FIREWALL"}, "db1", "data/x.fdb", "abc",
         "Korvanel"},
        {"scrambled password, the local server",
         R"(<?xml version="1.0"?><Setup Name="Korvanel.ibconf"><Default SERVER="127.0.0.1" PASSWORD=")"
             + hvsIBConfigFile::ScramblePassword(QStringLiteral("Milch!")).toLatin1() + R"(" isKey="True"/></Setup>)",
         {"SERVER", "DATABASE", "USER_NAME", "isKey", "PASSWORD"}, "127.0.0.1", "Korvanel.fdb", "Milch!", ""},
        {"the data folder of each user who reads the laboratory's file",
         R"(<?xml version="1.0"?><Brevikon Name="Korvanel.ibconf"><Default DATABASE="%LOCALAPPDATA%\Halvorsted\K.fdb"/></Brevikon>)",
         {"DATABASE", "USER_NAME", "isKey", "PASSWORD"}, "", QStringLiteral("%LOCALAPPDATA%/Halvorsted/K.fdb"), "geheim7", ""},
        {"a folder of the environment, an absolute path",
         R"(<?xml version="1.0"?><Brevikon Name="Korvanel.ibconf"><Default DATABASE="%KV_LABOR_DIR%/../labor2/K.fdb"/></Brevikon>)",
         {"DATABASE", "USER_NAME", "isKey", "PASSWORD"}, "", data.file(QStringLiteral("labor2/K.fdb")), "geheim7", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so no connection file is there yet.
        brvtest::ProgramFolder folder;
        folder.writeDat(c.dat);
        ASSERT_TRUE(ErstellenDefaultDefDatei(false));
        const QByteArray bytes = folder.read(QStringLiteral("Korvanel.ibconf"));
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        EXPECT_FALSE(bytes.contains(c.password.toLatin1())) << "the password is written scrambled";
        const QStringList lines = hvsIBConfigFile::ReadLines(folder.file(QStringLiteral("Korvanel.ibconf")));
        QStringList keys = keysOf(lines);
        // removeAll returns how many entries it took out, so this line both strips the key for the
        // next comparison and checks that it was written once or not at all.
        EXPECT_EQ(keys.removeAll(QStringLiteral("FIREBIRD")), libraryPresent() ? 1 : 0);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(value(lines, "SERVER"), c.server);
        const bool placeholder = c.database.startsWith(QLatin1Char('%'));
        // A placeholder or an absolute path is expected as it stands. A relative one is appended
        // directly, so folder.path() has to end in a slash: "data/x.fdb" is then looked for in the
        // program folder.
        const QString database = QDir::isAbsolutePath(c.database) || placeholder ? c.database : folder.path() + c.database;
        EXPECT_EQ(value(lines, "DATABASE"), database);
        // the embedded engine makes a new database, but not its folder; a server's folders are its
        // own, and a user's his first start makes
        if (c.server.isEmpty() && !placeholder) {
            EXPECT_TRUE(QFileInfo(QFileInfo(database).absolutePath()).isDir());
        }
        EXPECT_FALSE(QFileInfo::exists(data.file(QStringLiteral("Halvorsted")))) << "no folder of the administrator's own";
        // The second case puts its database into data/ but names a server, so no such folder may
        // appear on this machine.
        EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("data"))));
        EXPECT_EQ(value(lines, "USER_NAME"), QStringLiteral("sysdba"));
        EXPECT_EQ(value(lines, "isKey"), QStringLiteral("JA"));
        EXPECT_EQ(hvsIBConfigFile::UnscramblePassword(value(lines, "PASSWORD")), c.password);
        EXPECT_EQ(value(lines, "FIREWALL"), c.firewall);
    }
}

// Run by a user, the unattended mode writes his own file, with his own folders; the
// laboratory's file beside the programs stays as the administrator wrote it.
TEST(BrevikonDefaults, AUserWritesHisOwnFile)
{
    kvtest::TempDir home;
    // Two separate places: the connection file goes under the configuration folder, the database
    // under the data folder.
    brvtest::EnvVar xdg({{"XDG_DATA_HOME", home.file(QStringLiteral("data"))},
                         {"XDG_CONFIG_HOME", home.file(QStringLiteral("config"))}});
    brvtest::ProgramFolder folder(TScope::User);
    folder.writeDat(R"(<?xml version="1.0"?><Brevikon Name="Korvanel.ibconf"><Default DATABASE="%LOCALAPPDATA%/Halvorsted/K.fdb"/></Brevikon>)");
    // Laid down first so that the last check can show it was neither replaced nor changed.
    folder.write(QStringLiteral("Korvanel.ibconf"), "SERVER=labor\r\n");
    QString target;
    ASSERT_TRUE(ErstellenDefaultDefDatei(false, &target));
    EXPECT_EQ(target, home.file(QStringLiteral("config/Halvorsted/Korvanel/Korvanel.ibconf")));
    // The placeholder is resolved here, while the administrator's file in the test above keeps
    // %LOCALAPPDATA% as text. The folder it leads to is made at once, too.
    EXPECT_EQ(value(hvsIBConfigFile::ReadLines(target), "DATABASE"), home.file(QStringLiteral("data/Halvorsted/K.fdb")));
    EXPECT_TRUE(QFileInfo(home.file(QStringLiteral("data/Halvorsted"))).isDir());
    EXPECT_EQ(QFileInfo(target).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(folder.read(QStringLiteral("Korvanel.ibconf")), QByteArray("SERVER=labor\r\n"));
}

TEST(BrevikonDefaults, FaultyDefaultsFilesWriteNothing)
{
    struct Case {
        const char *what;
        QByteArray dat; // empty: no file
        // Part of the expected message. It is empty for the missing file, and contains() is true
        // for an empty text, so there any kv::Exception passes.
        QString message;
    } cases[] = {
        {"no defaults file", {}, {}},
        {"no XML", "Name=Korvanel.ibconf", QStringLiteral("Das XML-Dokument ist fehlerhaft")},
        {"no Name", R"(<?xml version="1.0"?><Brevikon><Default SERVER="db1"/></Brevikon>)",
         QStringLiteral("nennt keine Verbindungsdatei")},
        {"a Name leading out of the folder", R"(<?xml version="1.0"?><Brevikon Name="../Korvanel.ibconf"/>)",
         QStringLiteral("darf keinen Ordner enthalten")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        brvtest::ProgramFolder folder;
        if (!c.dat.isEmpty())
            folder.writeDat(c.dat);
        try {
            ErstellenDefaultDefDatei(true);
            // Reached only when nothing was thrown. ADD_FAILURE does not leave the test, so the
            // folder is still checked and the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const kv::Exception &e) {
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
        }
        // After the error the folder holds just what the test put there, with no connection file,
        // not even an empty one.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                  c.dat.isEmpty() ? QStringList() : QStringList{QStringLiteral("Brevikon.dat")});
    }
}

#ifdef KV_BREVIKON_EXE
// The program itself, copied into a folder with its defaults file, run without any display.
TEST(BrevikonProgram, UnattendedModeWritesOnlyAMissingFileUnlessForced)
{
    brvtest::ProgramFolder folder;
    const QString exe = folder.file(QStringLiteral("Brevikon"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KV_BREVIKON_EXE), exe));
    folder.writeDat(R"(<?xml version="1.0"?><Brevikon Name="Korvanel.ibconf"><Default SERVER="db9"/></Brevikon>)");
    // root writes the laboratory's file beside the program, anyone else his own
    kvtest::TempDir home;
    const QString confPath = ::geteuid() == 0 ? folder.file(QStringLiteral("Korvanel.ibconf"))
                                              : home.file(QStringLiteral("config/Halvorsted/Korvanel/Korvanel.ibconf"));
    // A file that cannot be opened reads as empty, so the comparisons below fail instead of the
    // helper.
    const auto readConf = [&] {
        QFile f(confPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto writeConf = [&](const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(confPath).absolutePath());
        QFile f(confPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // Gives the exit code, or -1 after a crash, which no expected status equals. The platform
    // variable is removed along with both display variables, so a setting such as offscreen in the
    // caller's environment cannot hide that the program needs a display.
    auto run = [&](const QStringList &args, QString *err = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(exe, args);
        p.waitForFinished(60000);
        if (err)
            *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    EXPECT_EQ(run({QStringLiteral("/I")}), 0);
    EXPECT_TRUE(readConf().startsWith("SERVER=db9\r\n"));

    // Stands for a file edited by hand: the next run must leave it alone, and the forced one must
    // replace it.
    writeConf("SERVER=admin\r\n");
    QString err;
    EXPECT_EQ(run({QStringLiteral("-i")}, &err), 3) << "a status of its own, for install scripts";
    EXPECT_EQ(readConf(), QByteArray("SERVER=admin\r\n")) << "an upgrade keeps the administrator's file";
    EXPECT_TRUE(err.contains(QStringLiteral("--force"))) << err.toStdString();
    EXPECT_TRUE(err.contains(confPath)) << err.toStdString();

    EXPECT_EQ(run({QStringLiteral("-I"), QStringLiteral("--force")}), 0);
    EXPECT_TRUE(readConf().startsWith("SERVER=db9\r\n"));

    folder.writeDat(R"(<?xml version="1.0"?><Brevikon/>)");
    // Forcing does not help against a faulty defaults file: the status is 1, different from the 3
    // for a file that already exists.
    EXPECT_EQ(run({QStringLiteral("/i"), QStringLiteral("--force")}, &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("Name"))) << err.toStdString();
}
#endif
