// The connection file: the default file, the keys and their rules, instances and ports, and the
// password scrambler.
#include "connection/hvsIBConfigFile.h"
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_folders.h"
#include "support/kv_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>
#include <QScopeGuard>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kvtest::EnvGuard;

// ASSERT_TRUE returns from this helper only: when the file can't be opened the failure is
// recorded, but the calling test goes on. WriteOnly truncates, so a second call for the same path
// replaces the content. The QFile is closed, and so flushed, when it leaves scope, before anything
// under test reads the file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates the missing parent folders, so a test can name "fb3051/firebird.conf" directly. A
    // test that needs a folder to be missing must therefore not write below it.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The first flag is wrapped in the set type so that the | yields a set of options.
// cfoApplicationDir stays out, because these tests keep their files in temporary folders.
const TConfigFileOptions kDesktop = TConfigFileOptions(cfoUseUser) | cfoUsePassword;

// A connection file as the desktop program configures it, at a full path.
ThvsIBConfigFile desktopConfig(const QString &path, bool createDefault)
{
    ThvsIBConfigFile c;
    // Replaces the options a new object starts with. Under those, a configured path keeps its file
    // name but moves to the program's folder, as the FilePath test shows, and the temporary file
    // would be missed.
    c.SetOptions(kDesktop);
    c.SetCreateDefaultFile(createDefault);
    c.SetConfigFile(path);
    return c;
}

TEST(IBConfigFile, DefaultFileCreatedWhenFolderExists)
{
    // Passes a null value for the variable, so that a password set in the tester's environment
    // can't take the place of the built-in default expected below.
    EnvGuard pw("KV_FB_PASSWORD", QString());
    kvtest::TempDir dir;
    ThvsIBConfigFile c = desktopConfig(dir.file(QStringLiteral("Korvanel.ibconf")), true);
    ASSERT_TRUE(c.LoadFromFile());
    // Stays false after a load from a file, whereas UserOptions expects true after LoadFromList
    // under the same options.
    EXPECT_FALSE(c.UseCache());

    QFile f(dir.file(QStringLiteral("Korvanel.ibconf")));
    ASSERT_TRUE(f.exists());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(f.fileName()).constData(), &st), 0);
    // The mask drops the file type bits of st_mode. 0600 leaves reading and writing to the owner
    // alone, since the file carries a password.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // The text ends in a line break, which would give an empty eighth part; skipping empty parts
    // leaves the seven lines counted next.
    const QStringList lines = kv::fromAnsi(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("SERVER=127.0.0.1"));
    EXPECT_EQ(lines[1], QStringLiteral("#Instance=hvs"));
    EXPECT_EQ(lines[2], QStringLiteral("DATABASE=") + kv::executableFolder() + QStringLiteral("test_connection.fdb"));
    EXPECT_EQ(lines[3], QStringLiteral("USER_NAME=sysdba"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("PASSWORD=")));
    // The password must not stand in the file as plain text. The line isKey=JA after it marks it
    // as scrambled, and the loader relies on that mark to turn it back.
    EXPECT_FALSE(lines[4].contains(QStringLiteral("quillfern")));
    EXPECT_EQ(lines[5], QStringLiteral("isKey=JA"));
    // The last line depends on the machine: the key is active when the client library exists at
    // its path, otherwise it is written disabled by a leading "#". The test asks for the same
    // path, so it passes either way.
    EXPECT_EQ(lines[6], QFileInfo::exists(hvsIBConfigFile::ClientLibraryPath(QString())) ? QStringLiteral("Firebird=JA")
                                                                                       : QStringLiteral("#Firebird=JA"));

    EXPECT_EQ(c.DBServer(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(c.DBPort(), QString());
    EXPECT_EQ(c.UserName(), QStringLiteral("sysdba"));
    EXPECT_EQ(c.Password(), QStringLiteral("quillfern"));
    EXPECT_EQ(c.DB_URL(), QStringLiteral("127.0.0.1:") + kv::executableFolder() + QStringLiteral("test_connection.fdb"));

    // A second load reads the file just written.
    ThvsIBConfigFile again = desktopConfig(c.ConfigFile(), false);
    // With default creation off, success means that the file on disk was read. The password then
    // has to survive the whole way: scrambled on writing, marked by isKey, unscrambled on reading.
    ASSERT_TRUE(again.LoadFromFile());
    EXPECT_EQ(again.Password(), QStringLiteral("quillfern"));
}

TEST(IBConfigFile, DefaultPasswordIsASetting)
{
    EnvGuard pw("KV_FB_PASSWORD", QStringLiteral("anders"));
    kvtest::TempDir dir;
    ThvsIBConfigFile c = desktopConfig(dir.file(QStringLiteral("Korvanel.ibconf")), true);
    ASSERT_TRUE(c.LoadFromFile());
    // The variable replaces the built-in password in the default values, so a site can choose its
    // own without a file being there first.
    EXPECT_EQ(c.Password(), QStringLiteral("anders"));
}

TEST(IBConfigFile, NoDefaultFileWithoutFolder)
{
    kvtest::TempDir dir;
    ThvsIBConfigFile c = desktopConfig(dir.file(QStringLiteral("fehlt/Korvanel.ibconf")), true);
    EXPECT_TRUE(c.LoadFromFile()); // the default values are used all the same
    EXPECT_EQ(c.DBServer(), QStringLiteral("127.0.0.1"));
    // Default creation writes into an existing folder but doesn't make one. The values are still
    // filled in memory, which is why the load above reports success.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("fehlt"))));
}

TEST(IBConfigFile, MissingFileWithoutDefaultChangesNothing)
{
    kvtest::TempDir dir;
    ThvsIBConfigFile c;
    c.SetOptions(kDesktop);
    // Set before the load as a marker: if the failed load reset or filled the fields, this name
    // would be gone afterwards.
    c.SetDBName(QStringLiteral("/alt.fdb"));
    c.SetConfigFile(dir.file(QStringLiteral("Korvanel.ibconf")));
    EXPECT_FALSE(c.LoadFromFile());
    EXPECT_EQ(c.DBName(), QStringLiteral("/alt.fdb"));
    EXPECT_FALSE(QFileInfo::exists(c.ConfigFile()));
    // A path of blanks counts as no file at all, and the load reports failure instead of trying to
    // open it.
    c.SetConfigFile(QStringLiteral("  "));
    EXPECT_FALSE(c.LoadFromFile());
}

TEST(IBConfigFile, FilePath)
{
    EnvGuard home("KV_TEST_CONF", QStringLiteral("/srv/conf"));
    ThvsIBConfigFile c;
    c.SetConfigFile(QStringLiteral("/somewhere/else/Korvanel.ibconf"));
    // Under the starting options only the file name of the configured path counts; its folder
    // gives way to that of the executable.
    EXPECT_EQ(c.FilePath(), kv::executableFolder() + QStringLiteral("Korvanel.ibconf"));
    c.SetOptions({});
    // Both spellings, $NAME and ${NAME}, are replaced as plain text. With the value /srv/conf the
    // second one begins with a slash right after a slash, hence the "//" in the result: the path
    // isn't tidied. A variable that isn't set stays as written.
    c.SetConfigFile(QStringLiteral("$KV_TEST_CONF/${KV_TEST_CONF}/$NOT_SET_ANYWHERE/x.ibconf"));
    EXPECT_EQ(c.FilePath(), QStringLiteral("/srv/conf//srv/conf/$NOT_SET_ANYWHERE/x.ibconf"));
}

// Keys of a file and what the connection makes of them.
struct KeyCase {
    // Becomes part of the test's name, so it must be unique in the list and consist of characters
    // GoogleTest accepts there.
    const char *name;
    // The file's content. The word SCRAMBLED in it is replaced by a freshly scrambled password
    // before the file is written.
    const char *text;
    const char *server;
    // Built as server, "/port" if one is known, ":" and database. Without a server it is the
    // database path alone.
    const char *url;
    const char *password;
};

class IBConfigKeys : public testing::TestWithParam<KeyCase> {
protected:
    // The firebird.conf files are written first and the environment variables are then pointed at
    // their folders, so each case finds the same instances whatever the machine has installed.
    void SetUp() override
    {
        writeFile(dir_.file(QStringLiteral("fb3051/firebird.conf")), "# port\nRemoteServicePort=3051\n");
        writeFile(dir_.file(QStringLiteral("blanks/firebird.conf")), "RemoteServicePort = 3053  # as Debian writes it\n");
        writeFile(dir_.file(QStringLiteral("hashed/firebird.conf")), "#RemoteServicePort=3052\n");
        // The list has the form name=folder, separated by semicolons. The blanks around "hashed"
        // and its equals sign are deliberate: they must not become part of the name or the folder.
        // The three-argument arg() fills the places in one pass, so a percent sign in a folder
        // name isn't taken for another place.
        instances_ = std::make_unique<EnvGuard>(
            "KV_FB_INSTANCES", QStringLiteral("p3051=%1;blanks=%2; hashed = %3")
                                   .arg(dir_.file(QStringLiteral("fb3051")), dir_.file(QStringLiteral("blanks")),
                                        dir_.file(QStringLiteral("hashed"))));
        // the system's own Firebird as Debian ships it: no port (the line commented out)
        writeFile(dir_.file(QStringLiteral("system/firebird.conf")), "#RemoteServicePort = 3050\n");
        // Without this guard the cases that name no instance would pick up a port from the
        // firebird.conf of the machine running the tests.
        system_ = std::make_unique<EnvGuard>("KV_FB_CONF_DIR", dir_.file(QStringLiteral("system")));
    }
    // Declared before the guards because members are destroyed in reverse order: the guards go
    // first, while the folder their variables name still exists.
    kvtest::TempDir dir_;
    std::unique_ptr<EnvGuard> instances_;
    std::unique_ptr<EnvGuard> system_;
};

TEST_P(IBConfigKeys, Apply)
{
    const KeyCase &k = GetParam();
    const QString path = dir_.file(QStringLiteral("k.ibconf"));
    // Scrambling gives a different text from run to run, so it can't be a constant in the table.
    // The accented letter shows that the password also survives the conversion to the file's ANSI
    // bytes.
    writeFile(path, QByteArray(k.text).replace("SCRAMBLED", kv::toAnsi(hvsIBConfigFile::ScramblePassword(
                                                                           QStringLiteral("gehéim")))));
    ThvsIBConfigFile c = desktopConfig(path, false);
    ASSERT_TRUE(c.LoadFromFile());
    EXPECT_EQ(c.DBServer(), QString::fromUtf8(k.server));
    EXPECT_EQ(c.DB_URL(), QString::fromUtf8(k.url));
    EXPECT_EQ(c.Password(), QString::fromUtf8(k.password));
    EXPECT_EQ(c.LibraryName(), hvsIBConfigFile::ClientLibraryPath(QString()));
}

// A leading "#" disables a key, and the first occurrence of a key counts even when it is empty:
// "SERVER=" followed by "SERVER=later" leaves no server. Key names ignore case but aren't trimmed,
// so "SERVER =db1" and " DATABASE=/x.fdb" set nothing and DATABASE=/y.fdb wins. For server=db1
// with Instance=P3051 the port comes from that instance's firebird.conf, giving
// db1/3051:D:\data\x.fdb. An unknown instance, or one whose port line is commented out, gives no
// port. isKey=Ja has the password unscrambled, isKey=yes leaves it as it stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, IBConfigKeys,
    testing::Values(
        KeyCase{"DisabledServer", "#SERVER=host\r\nDATABASE=/d/x.fdb\r\n", "", "/d/x.fdb", ""},
        KeyCase{"EmptyServer", "SERVER=\r\nSERVER=later\r\nDATABASE=/d/x.fdb\r\n", "", "/d/x.fdb", ""},
        KeyCase{"ServerWithPort", "server=db1\nInstance=P3051\nDATABASE=D:\\data\\x.fdb\n", "db1", "db1/3051:D:\\data\\x.fdb", ""},
        KeyCase{"ServerWithoutInstance", "SERVER=db1\nDATABASE=D:\\data\\x.fdb\n", "db1", "db1:D:\\data\\x.fdb", ""},
        KeyCase{"PortLineWithBlanks", "SERVER=db1\nINSTANCE=blanks\nDATABASE=/x.fdb\n", "db1", "db1/3053:/x.fdb", ""},
        KeyCase{"PortLineCommented", "SERVER=db1\nINSTANCE=hashed\nDATABASE=/x.fdb\n", "db1", "db1:/x.fdb", ""},
        KeyCase{"UnknownInstance", "SERVER=db1\nINSTANCE=none\nDATABASE=/x.fdb\n", "db1", "db1:/x.fdb", ""},
        KeyCase{"DisabledInstance", "SERVER=db1\n#INSTANCE=p3051\nDATABASE=/x.fdb\n", "db1", "db1:/x.fdb", ""},
        KeyCase{"NamesNotTrimmed", "SERVER =db1\n DATABASE=/x.fdb\nDATABASE=/y.fdb\n", "", "/y.fdb", ""},
        KeyCase{"ScrambledPassword", "PASSWORD=SCRAMBLED\nisKey=Ja\n", "", "", "gehéim"},
        KeyCase{"PlainPassword", "PASSWORD=klar\nisKey=yes\n", "", "", "klar"},
        KeyCase{"FirstKeyWins", "PASSWORD=eins\npassword=zwei\n", "", "", "eins"}),
    [](const auto &info) { return std::string(info.param.name); });

// A file that names no instance (a hand-written one, or the default file with its disabled
// "#Instance=hvs") talks to the system's own Firebird: the port its administrator set in that
// firebird.conf, in the form Debian writes, is the port; a named instance keeps its own.
TEST(IBConfigFile, WithoutInstanceThePortOfTheSystemsFirebird)
{
    kvtest::TempDir dir;
    writeFile(dir.file(QStringLiteral("zweite/firebird.conf")), "RemoteServicePort=3052\n");
    // The folder is still empty here; the loop writes its firebird.conf anew for each case.
    EnvGuard conf("KV_FB_CONF_DIR", dir.file(QStringLiteral("system")));
    EnvGuard instances("KV_FB_INSTANCES", QStringLiteral("zweite=%1").arg(dir.file(QStringLiteral("zweite"))));
    // INSTANCE= with no value counts like a missing key, so the system's port 3051 applies.
    // INSTANCE=zweite brings 3052 although the system's file says 3051. The last case has no
    // server, and then no port appears either: the URL is just /x.fdb.
    const struct {
        const char *conf;
        const char *file;
        const char *url;
    } cases[] = {
        {"RemoteServicePort = 3051\n", "SERVER=db1\nDATABASE=/x.fdb\n", "db1/3051:/x.fdb"},
        {"RemoteServicePort = 3051\n", "SERVER=127.0.0.1\n#Instance=hvs\nDATABASE=/x.fdb\n", "127.0.0.1/3051:/x.fdb"},
        {"RemoteServicePort = 3051\n", "SERVER=db1\nINSTANCE=\nDATABASE=/x.fdb\n", "db1/3051:/x.fdb"},
        {"#RemoteServicePort = 3050\n", "SERVER=db1\nDATABASE=/x.fdb\n", "db1:/x.fdb"},
        {"RemoteServicePort = 3051\n", "SERVER=db1\nINSTANCE=zweite\nDATABASE=/x.fdb\n", "db1/3052:/x.fdb"},
        {"RemoteServicePort = 3051\n", "DATABASE=/x.fdb\n", "/x.fdb"},
    };
    // Both files are rewritten under the same paths on each pass, so a port remembered from an
    // earlier pass would show up as a wrong URL.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.conf) + c.file);
        writeFile(dir.file(QStringLiteral("system/firebird.conf")), c.conf);
        const QString path = dir.file(QStringLiteral("k.ibconf"));
        writeFile(path, c.file);
        ThvsIBConfigFile f = desktopConfig(path, false);
        ASSERT_TRUE(f.LoadFromFile());
        EXPECT_EQ(f.DB_URL(), QString::fromLatin1(c.url));
    }
}

TEST(IBConfigFile, UserOptions)
{
    const QStringList file{QStringLiteral("USER_NAME=u1"), QStringLiteral("PASSWORD=p1")};
    // One object goes through three loads, and each starts from what the last one left. With both
    // options on, u1 and p1 are taken; with the user alone, u2 replaces u1 while p1 stays; with
    // neither, both end up empty.
    ThvsIBConfigFile c;
    c.SetOptions(kDesktop);
    c.LoadFromList(file);
    EXPECT_TRUE(c.UseCache());
    EXPECT_EQ(c.UserName(), QStringLiteral("u1"));
    EXPECT_EQ(c.Password(), QStringLiteral("p1"));

    c.SetOptions(cfoUseUser); // the password stays
    c.LoadFromList({QStringLiteral("USER_NAME=u2"), QStringLiteral("PASSWORD=p2")});
    EXPECT_EQ(c.UserName(), QStringLiteral("u2"));
    EXPECT_EQ(c.Password(), QStringLiteral("p1"));

    c.SetOptions(cfoApplicationDir); // a file's user and password are ignored, the own ones cleared
    c.LoadFromList(file);
    EXPECT_EQ(c.UserName(), QString());
    EXPECT_EQ(c.Password(), QString());
}

TEST(IBConfigFile, SavedFileIsAnsiAndPrivate)
{
    kvtest::TempDir dir;
    const QString path = dir.file(QStringLiteral("s.ibconf"));
    // The file exists beforehand with wider rights, set explicitly because the umask decides what
    // a new file gets. The check for 0600 thus proves that saving narrows an existing file, not
    // just that new ones start out private.
    writeFile(path, "alt");
    ::chmod(QFile::encodeName(path).constData(), 0644);
    hvsIBConfigFile::SaveLines(path, {QStringLiteral("SERVER=db1"), QStringLiteral("_SERVER="),
                                      QStringLiteral("DATABASE=/daten/käse.fdb")});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Lines end in CR LF, the umlaut is the single byte E4, and the entry "_SERVER=" is missing
    // from the saved file.
    EXPECT_EQ(f.readAll(), QByteArray("SERVER=db1\r\nDATABASE=/daten/k\xE4se.fdb\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The user's own file first, then the laboratory's beside the programs; "%LOCALAPPDATA%" of a
// laboratory's file is each reader's own folder.
TEST(IBConfigFile, UsersOwnFileFirstThenTheLaboratorys)
{
    kvtest::TempDir home;
    // Moves the user's configuration and data folders into the temporary one, so the test neither
    // finds nor overwrites the tester's own files.
    EnvGuard env({{"XDG_CONFIG_HOME", home.file(QStringLiteral("config"))}, {"XDG_DATA_HOME", home.file(QStringLiteral("data"))}});
    const QString name = QStringLiteral("KvTestLookup.ibconf");
    const QString own = hvsIBConfigFile::UserConfigFile(name);
    const QString laboratory = hvsIBConfigFile::LaboratoryConfigFile(name);
    EXPECT_EQ(own, home.file(QStringLiteral("config/Halvorsted/Korvanel/KvTestLookup.ibconf")));
    EXPECT_EQ(laboratory, kv::executableFolder() + name);
    // With neither file there, the lookup answers with an empty text rather than with a path to
    // create.
    EXPECT_EQ(hvsIBConfigFile::FindConfigFile(name), QString());
    // This goes into the real folder of the test program, as that place can't be redirected here.
    // The file name is therefore one used for this test, and the scope guard below removes the
    // file even when an ASSERT leaves the test early.
    writeFile(laboratory, "SERVER=\r\nDATABASE=%LocalAppData%\\Halvorsted\\K.fdb\r\nUSER_NAME=SYSDBA\r\n");
    const auto removeLaboratory = qScopeGuard([&] { QFile::remove(laboratory); });
    EXPECT_EQ(hvsIBConfigFile::FindConfigFile(name), laboratory);
    ThvsIBConfigFile c = desktopConfig(laboratory, false);
    ASSERT_TRUE(c.LoadFromFile());
    // The placeholder is recognised in any mixture of case and replaced by the reader's data
    // folder, and the backslashes behind it become slashes. A path without the placeholder, such
    // as D:\data\x.fdb in the key cases, keeps its backslashes.
    EXPECT_EQ(c.DBName(), home.file(QStringLiteral("data/Halvorsted/K.fdb")));
    // Both files exist from here on, so the next lookup tests the order and not merely presence.
    writeFile(own, "SERVER=db1\r\nDATABASE=/labor/K.fdb\r\n");
    EXPECT_EQ(hvsIBConfigFile::FindConfigFile(name), own);
    EXPECT_EQ(hvsIBConfigFile::ExpandUserFolders(QStringLiteral("/labor/K.fdb")), QStringLiteral("/labor/K.fdb"));
}

// The laboratory's file: its group may read it, nobody else; without the group nothing is written.
TEST(IBConfigFile, LaboratoryFileIsReadableByItsGroupOnly)
{
    kvtest::TempDir dir;
    const QString path = dir.file(QStringLiteral("l.ibconf"));
    // A process without special rights can hand a file to a group it belongs to, so its own
    // effective group serves as the laboratory's. The returned record lies in static storage of
    // the C library, so the name is copied before another group lookup can overwrite it.
    const struct group *own = ::getgrgid(::getegid());
    ASSERT_NE(own, nullptr);
    {
        // The inner block ends this guard before the second one sets the same variable to a group
        // that doesn't exist.
        EnvGuard group("KV_LAB_GROUP", QString::fromLocal8Bit(own->gr_name));
        hvsIBConfigFile::SaveLaboratoryLines(path, {QStringLiteral("SERVER=db1")});
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_gid, ::getegid());
    EnvGuard missing("KV_LAB_GROUP", QStringLiteral("kv-keine-gruppe"));
    const QString other = dir.file(QStringLiteral("m.ibconf"));
    try {
        hvsIBConfigFile::SaveLaboratoryLines(other, {QStringLiteral("SERVER=db1")});
        // ADD_FAILURE records the missing error without leaving the test, so the check that no
        // file was left behind still runs.
        ADD_FAILURE() << "no error";
    } catch (const kv::Exception &e) {
        // The message has to name the command that creates the missing group, so that whoever sees
        // it can act on it.
        EXPECT_TRUE(e.message().contains(QStringLiteral("groupadd --system kv-keine-gruppe"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(other));
}

TEST(IBConfigFile, Utf8FileWithByteOrderMark)
{
    kvtest::TempDir dir;
    // The literal is split after \xBF because a hex escape takes in every hex digit that follows,
    // and the D of DATABASE is one.
    writeFile(dir.file(QStringLiteral("u.ibconf")), "\xEF\xBB\xBF" "DATABASE=/daten/k\xC3\xA4se.fdb\r\n");
    writeFile(dir.file(QStringLiteral("a.ibconf")), "DATABASE=/daten/k\xE4se.fdb\r\n");
    // The same name once as UTF-8 with a byte order mark and once as single ANSI bytes: both must
    // come out as the same text, so the mark has to be recognised and removed before the first key
    // is looked up.
    for (const char *name : {"u.ibconf", "a.ibconf"}) {
        ThvsIBConfigFile c;
        c.SetOptions({});
        c.SetConfigFile(dir.file(QString::fromLatin1(name)));
        ASSERT_TRUE(c.LoadFromFile());
        EXPECT_EQ(c.DBName(), QStringLiteral("/daten/käse.fdb")) << name;
    }
}

// A UTF-8 file naming "Mölkerei.fdb", which read as Windows-1252 names "MÃ¶lkerei.fdb": the name as
// read whenever a file lies there, and then the other, when it lies there too, is told of with both
// names; the other only where the name as read is missing.
TEST(IBConfigFile, Utf8NameAndItsWindows1252Reading)
{
    const struct {
        const char *what;
        bool asRead, other; // which files lie there
        bool opensOther, told;
    } cases[] = {
        {"neither", false, false, false, false},
        {"the name as read", true, false, false, false},
        {"the other reading only", false, true, true, false},
        {"both", true, true, false, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        kvtest::TempDir dir;
        const QString asRead = dir.file(QStringLiteral("Mölkerei.fdb"));
        // Builds the second reading: the two UTF-8 bytes of the umlaut, C3 B6, are decoded as two
        // Windows-1252 characters.
        const QString other = dir.file(kv::fromAnsi(QStringLiteral("Mölkerei.fdb").toUtf8()));
        ASSERT_NE(asRead, other);
        if (k.asRead)
            writeFile(asRead, "Labor");
        if (k.other)
            writeFile(other, "Labor");
        const QString conf = dir.file(QStringLiteral("k.ibconf"));
        // UTF-8 bytes without a byte order mark, so the loader has to judge the encoding from the
        // bytes and from which file exists.
        writeFile(conf, "DATABASE=" + asRead.toUtf8() + "\n");
        ThvsIBConfigFile c;
        c.SetOptions({});
        c.SetConfigFile(conf);
        ASSERT_TRUE(c.LoadFromFile());
        // When neither file exists the UTF-8 reading stands.
        EXPECT_EQ(c.DBName(), k.opensOther ? other : asRead);
        if (k.told) {
            // The notice must let the reader act without looking further: it names the connection
            // file, both database paths and whom to turn to.
            for (const QString &part : {conf, asRead, other, QStringLiteral("Administrator")})
                EXPECT_TRUE(c.Notice().contains(part)) << part.toStdString() << " in: " << c.Notice().toStdString();
        } else {
            EXPECT_EQ(c.Notice(), QString());
        }
    }
}

TEST(IBConfigFile, CommandParameterAndParams)
{
    ThvsIBConfigFile c;
    c.SetConfigFile(QStringLiteral("/opt/kv/Korvanel.ibconf"));
    const QStringList args{QStringLiteral("korvanel"), QStringLiteral("-IBCONF"), QStringLiteral("Test.txt")};
    // The switch is ignored as long as cfoCommandParameter isn't among the options, even though
    // the arguments are complete.
    EXPECT_FALSE(c.CommandParameter(args));
    c.SetOptions(cfoCommandParameter);
    // A switch at the end of the arguments has no file name after it and counts as not given.
    EXPECT_FALSE(c.CommandParameter({QStringLiteral("korvanel"), QStringLiteral("-ibConf")}));
    EXPECT_TRUE(c.CommandParameter(args));
    EXPECT_EQ(c.ConfigFile(), QStringLiteral("/opt/kv/Test.ibconf"));

    c.SetCharSet(QStringLiteral("utf8"));
    c.SetOptions(kDesktop);
    c.LoadFromList({QStringLiteral("USER_NAME=u")});
    QStringList params{QStringLiteral("PASSWORD=alt"), QStringLiteral("x=1")};
    c.SetParams(params);
    // The stale PASSWORD line is dropped and not replaced, since no password was loaded. The
    // unrelated x=1 keeps its place, the connection's own entries follow it, and the character set
    // is written in capitals.
    EXPECT_EQ(params, (QStringList{QStringLiteral("x=1"), QStringLiteral("user_name=u"), QStringLiteral("lc_ctype=UTF8")}));
}

TEST(FirebirdInstances, DefaultInstanceIsTheConfigurationFolder)
{
    kvtest::TempDir dir;
    writeFile(dir.file(QStringLiteral("firebird.conf")), "RemoteServicePort=3099\n");
    EnvGuard conf("KV_FB_CONF_DIR", dir.path());
    EnvGuard more("KV_FB_INSTANCES", QStringLiteral("zweite=/srv/fb2"));
    // A name of blanks stands for the default instance, whose folder is the configuration folder.
    // Folders come back with a closing slash, so a file name can be appended directly.
    EXPECT_EQ(hvsIBConfigFile::FirebirdInstanceDir(QStringLiteral("  ")), dir.path() + QLatin1Char('/'));
    EXPECT_EQ(hvsIBConfigFile::FirebirdInstanceDir(QStringLiteral("ZWEITE")), QStringLiteral("/srv/fb2/"));
    EXPECT_EQ(hvsIBConfigFile::FirebirdInstanceDir(QStringLiteral("dritte")), QString());
    EXPECT_EQ(hvsIBConfigFile::InstancePort(QStringLiteral("DefaultInstance")), QStringLiteral("3099"));
    // InstancePort doesn't treat an empty name as the default instance, unlike FirebirdInstanceDir
    // above. A caller who wants the system's port has to ask for "DefaultInstance" by name.
    EXPECT_EQ(hvsIBConfigFile::InstancePort(QString()), QString());
    QStringList list{QStringLiteral("alt")};
    // The list is replaced, not extended: the entry "alt" is gone, and the default instance comes
    // before the configured ones.
    hvsIBConfigFile::FirebirdInstances(list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("DefaultInstance"), QStringLiteral("zweite")}));

    // A second guard on the same variable, now naming a missing folder. The default instance then
    // disappears from both the folder lookup and the list, while the configured one remains.
    EnvGuard gone("KV_FB_CONF_DIR", dir.file(QStringLiteral("fehlt")));
    EXPECT_EQ(hvsIBConfigFile::FirebirdInstanceDir(QString()), QString());
    hvsIBConfigFile::FirebirdInstances(list);
    EXPECT_EQ(list, QStringList{QStringLiteral("zweite")});
}

// Debian's own firebird.conf, copied: as shipped it names no port (the line is commented out);
// an administrator who uncomments it and changes the port moves the programs with the server.
TEST(FirebirdInstances, PortOfDebiansOwnFile)
{
    QFile shipped(QStringLiteral("/etc/firebird/3.0/firebird.conf"));
    if (!shipped.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no firebird.conf of Debian's package here";
    const QByteArray text = shipped.readAll();
    // The replacement below does nothing when this line isn't found, and the cases would then test
    // the unchanged file. The line breaks on both sides make sure that a whole line is meant.
    ASSERT_TRUE(text.contains("\n#RemoteServicePort = 3050\n")) << "the form Debian writes";
    kvtest::TempDir dir;
    EnvGuard conf("KV_FB_CONF_DIR", dir.path());
    // A commented line and an empty value both give no port. The third case checks blanks and tabs
    // around the name and the equals sign as well as a comment behind the number: "
    // RemoteServicePort\t=\t3052   # moved" yields 3052.
    const struct {
        const char *line;
        const char *port;
    } cases[] = {{"#RemoteServicePort = 3050", ""},
                 {"RemoteServicePort = 3051", "3051"},
                 {"  RemoteServicePort\t=\t3052   # moved", "3052"},
                 {"remoteserviceport=3053", "3053"},
                 {"RemoteServicePort =", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        writeFile(dir.file(QStringLiteral("firebird.conf")),
                  QByteArray(text).replace("\n#RemoteServicePort = 3050\n", QByteArray("\n") + c.line + "\n"));
        EXPECT_EQ(hvsIBConfigFile::InstancePort(QStringLiteral("DefaultInstance")), QString::fromLatin1(c.port));
    }
}

TEST(FirebirdInstances, ClientLibraryIsTheSystemsFbclient)
{
    // The instance name has no influence on the result: an invented one gives the same library as
    // an empty one.
    const QString lib = hvsIBConfigFile::ClientLibraryPath(QStringLiteral("irgendeine"));
    EXPECT_TRUE(lib.endsWith(QStringLiteral("libfbclient.so.2")));
    EXPECT_EQ(lib, hvsIBConfigFile::ClientLibraryPath(QString()));
}

// ---- scrambler ----------------------------------------------------------------------------

TEST(Scrambler, RoundTrips)
{
    // A single character, umlauts and the euro sign, the character codes 0xFE and 1, and a long
    // text of 36 characters.
    const QString passwords[] = {
        QStringLiteral("q"), QStringLiteral("quillfern"), QStringLiteral("zwölf Zeichen+"),
        QStringLiteral("ÄÖÜäöüß€ mit Umlaut"), QString(QChar(0xFE)) + QChar(0xFE) + QChar(1),
        QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789")};
    for (const QString &pw : passwords) {
        QSet<QString> seen;
        for (int run = 0; run < 40; ++run) {
            const QString s = hvsIBConfigFile::ScramblePassword(pw);
            // Two characters come in front and each character of the password takes two more: "q"
            // gives 4, the 36 characters give 74. The euro sign takes no more room than a letter.
            EXPECT_EQ(s.size(), 2 + 2 * pw.size());
            EXPECT_EQ(s, s.toUpper());
            EXPECT_EQ(hvsIBConfigFile::UnscramblePassword(s), pw) << s.toStdString();
            seen.insert(s);
        }
        // The same password is scrambled 40 times. Single repeats are allowed, so the check asks
        // just for more than one distinct text.
        EXPECT_GT(seen.size(), 1) << "the scrambled text must differ from run to run";
    }
    // An empty password stays empty and doesn't get the two leading characters. Reading keeps the
    // same rule: empty text is valid, but the two characters alone are an error, as the next test
    // shows.
    EXPECT_EQ(hvsIBConfigFile::ScramblePassword(QString()), QString());
    EXPECT_EQ(hvsIBConfigFile::UnscramblePassword(QString()), QString());
}

TEST(Scrambler, BadTextIsAConversionError)
{
    // Besides a bare head, odd lengths and letters that aren't hex digits, the list holds "AB 1"
    // and "AB+1": a lenient number conversion would take " 1" and "+1" for 1, so each of the two
    // places must be checked as a digit.
    for (const char *bad : {"AB", "ABZZ", "A", "AB1", "AB 1", "AB+1"})
        EXPECT_THROW(hvsIBConfigFile::UnscramblePassword(QString::fromLatin1(bad)), kv::EConvertError) << bad;
}

} // namespace
