/*
 * Checks ThvsIniFile from its reading rules to writes by two processes at once, and the window
 * positions and the program's settings path built on it. The fixture gives each test its own
 * folder, and writeRaw and readRaw go around the class, so tests can set and compare the exact
 * bytes on disk. The two-process test starts this same executable again in its ini-writer mode.
 * The last test can run once per process, because the settings path is fixed by the first request
 * for it.
 */
#include "foundation/Hvs_ini.h"
#include "foundation/hvs_tools.h"
#include "foundation_test_app.h"
#include "support/kv_test.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <utility>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // Has to be declared before path, whose initial value is taken from it.
    kvtest::TempDir dir;
    QString path = dir.file(QStringLiteral("Korvanel.ini"));

    // Replaces the whole file. The QFile closes at the end of the function, so the content is on
    // disk when an ini object reads it.
    void writeRaw(const QByteArray &content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // A file that cannot be opened gives an empty array, the same as an empty file.
    QByteArray readRaw()
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Reading an ini file written by hand (or by the Windows programs) with the profile rules.
TEST_F(IniFileTest, ReadsWithProfileRules)
{
    writeRaw("; Kommentar\r\n"
             "[Drucker]\r\n"
             "  Drucker Briefe =  HP LaserJet  \r\n"
             "Drucker Liste=\"  (Standarddrucker)  \"\r\n"
             "Größe=12\r\n"
             "größe=99\r\n"
             "Leer=\r\n"
             "[Nutzer]\n"
             "Signum=ab\n"
             "[drucker]\n"
             "Spät=1\n");
    ThvsIniFile ini(path);
    // Names are found without regard to case, and blanks around names and values are dropped.
    // Quotes keep the blanks inside them and are themselves removed. The default "?" shows that a
    // value was not found, as opposed to found empty.
    const struct {
        const char *section, *ident, *expected;
    } cases[] = {
        {"Drucker", "Drucker Briefe", "HP LaserJet"},
        {"DRUCKER", "drucker briefe", "HP LaserJet"},
        {"Drucker", "Drucker Liste", "  (Standarddrucker)  "},
        {"Drucker", "GRÖSSE", "?"},           // no folding beyond case
        {"Drucker", "GRÖßE", "12"},           // first of two equal idents
        {"Drucker", "Leer", ""},              // present but empty: not the default
        {"Drucker", "Spät", "?"},             // a repeated section is not read
        {"Nutzer", "Signum", "ab"},
        {"Nutzer", "Fehlt", "?"},
        {"Fehlt", "Signum", "?"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.ident), QStringLiteral("?")),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.ident;
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("nutzer")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Drucker"), QStringLiteral("leer")));
    QStringList idents;
    ini.ReadSection(QStringLiteral("Drucker"), idents);
    // The second spelling of the same ident is not listed, nor is the repeated section below.
    EXPECT_EQ(idents, (QStringList{"Drucker Briefe", "Drucker Liste", "Größe", "Leer"}));
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, (QStringList{"Drucker", "Nutzer"}));
}

TEST_F(IniFileTest, WindowsAnsiFileIsRead)
{
    // The literal is split before the "e" because a hex escape would otherwise take it as a
    // further digit. The bytes FC DF are not valid UTF-8, so the text has to be read as
    // Windows-1252.
    writeRaw("[Verzeichnis]\nDavid=C:\\Gr\xFC\xDF" "e\n");
    EXPECT_EQ(ThvsIniFile(path).ReadString("Verzeichnis", "David", ""), QStringLiteral("C:\\Grüße"));
}

TEST_F(IniFileTest, WritesKeepTheRestOfTheFile)
{
    writeRaw("; Kopf\n[A]\nx=1\nY=2\n\n[B]\nz=3\n");
    ThvsIniFile ini(path);
    ini.WriteString("a", "y", "neu");           // replaced in place, stored spelling kept
    ini.WriteString("A", "Neuer Schlüssel", "ä"); // appended to its section before the blank line
    ini.WriteInteger("C", "n", -5);             // new section at the end
    ini.DeleteKey("B", "Z");
    // The comment and the blank lines survive, section B stays although its last key is gone, and
    // the new section is set off by a blank line. New text is written as UTF-8.
    EXPECT_EQ(readRaw(), QByteArray("; Kopf\n[A]\nx=1\nY=neu\nNeuer Schlüssel=\xC3\xA4\n\n[B]\n\n[C]\nn=-5\n"));
    ini.EraseSection("b");
    EXPECT_FALSE(ini.SectionExists("B"));
    EXPECT_EQ(ini.ReadInteger("C", "N", 0), -5);
}

TEST_F(IniFileTest, WrittenFileIsReadBackByTheNextObject)
{
    {
        // The inner block ends this object first, so the next one can get the values from the file
        // alone.
        ThvsIniFile first(path);
        first.WriteBool("Online-Update", "Proxy", true);
        first.WriteString("Online-Update", "HTTP-Proxy", "proxy.example");
        first.WriteInteger("Online-Update", "Proxy-Port", 8080);
    }
    ThvsIniFile next(path);
    EXPECT_TRUE(next.ReadBool("online-update", "proxy", false));
    EXPECT_EQ(next.ReadString("Online-Update", "HTTP-Proxy", ""), "proxy.example");
    EXPECT_EQ(next.ReadInteger("Online-Update", "Proxy-Port", 80), 8080);
    // No read permission for group or others may be set on a newly created file.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

// The file may hold the remembered login: owner-only after every write, also when it had wider
// rights, and no file ever appears in its folder that others could open, not even for a moment.
TEST_F(IniFileTest, OwnerOnlyAlwaysAndAtEveryMoment)
{
    writeRaw("[Login]\nUser=alt\n");
    // Starts with a file that others can read, so the writes have to narrow its rights.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    // This mask lets group and others read new files, so owner-only rights have to come from the
    // class itself. The mask belongs to the whole process, hence the guard that restores it.
    const mode_t oldMask = ::umask(022);
    const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    // Watching both creation and moving in also catches a temporary file that is renamed over the
    // target. The watch is set before the first write so that no event is missed.
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_CREATE | IN_MOVED_TO), 0);
    std::atomic<bool> done{false};
    // Plain integers are enough: the watcher thread alone changes them, and they are read after
    // join.
    int created = 0, open = 0;
    std::thread watcher([&] {
        // Aligned because the bytes are read as inotify_event structures.
        alignas(inotify_event) char buffer[4096];
        for (bool last = false; !last;) {
            // Read before the poll, so one more pass runs after the writer has finished and picks
            // up events still queued.
            last = done.load();
            pollfd p{watch, POLLIN, 0};
            ::poll(&p, 1, 10);
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            // A read can return several events. It gives -1 when nothing is waiting, and then the
            // loop is skipped.
            for (ssize_t at = 0; n > 0 && at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                struct stat st {};
                const QByteArray name = QFile::encodeName(dir.path()) + '/' + event->name;
                // Lock files are left out, as are names already moved away by the time lstat looks
                // at them.
                if (event->len > 0 && !QByteArray(event->name).contains(".lock") &&
                    ::lstat(name.constData(), &st) == 0) {
                    ++created;
                    // 077 covers the read, write and execute bits of group and others.
                    if (st.st_mode & 077)
                        ++open;
                }
                // Events vary in length: the fixed header is followed by len bytes of name.
                at += qsizetype(sizeof(inotify_event)) + event->len;
            }
        }
    });
    ThvsIniFile ini(path);
    // Many writes give the watcher many chances to see a file while it is being replaced.
    for (int i = 0; i < 200; ++i)
        ini.WriteString("Login", "User", QString::number(i));
    done = true;
    watcher.join();
    // Without at least one file seen, the zero count below would prove nothing.
    EXPECT_GT(created, 0);
    EXPECT_EQ(open, 0);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ini.ReadString("Login", "User", ""), "199");
    // No temporary or lock file may be left in the folder, not even a hidden one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Korvanel.ini"});
}

// A reader sees every change another writer made, also one of the same size in the same instant.
TEST_F(IniFileTest, ReaderSeesChangesOfAnotherWriter)
{
    // Both objects stay open throughout, so the reader has to notice changes made after its own
    // first read.
    ThvsIniFile reader(path), writer(path);
    EXPECT_EQ(reader.ReadString("A", "b", "fehlt"), "fehlt");
    for (int i = 0; i < 20; ++i) {
        // The remainder keeps the value at one digit, so from the second write on the file size
        // stays the same and cannot reveal the change.
        writer.WriteInteger("A", "b", i % 10);
        EXPECT_EQ(reader.ReadInteger("A", "b", -1), i % 10);
    }
    QFile::remove(path);
    // Once the file is removed, the last value read must not survive in the object.
    EXPECT_EQ(reader.ReadString("A", "b", "fehlt"), "fehlt");
}

TEST_F(IniFileTest, NumbersAndBooleans)
{
    // Hexadecimal is accepted as $1F and 0x10. 99999999999 does not fit an int and gives the
    // default, just like text that is no number.
    writeRaw("[N]\na=42\nb=$1F\nc=0x10\nd=abc\ne=-7\nf=99999999999\ng=0\nh= 3 \n");
    ThvsIniFile ini(path);
    const struct {
        const char *ident;
        int expected;
    } ints[] = {{"a", 42}, {"b", 31}, {"c", 16}, {"d", -1}, {"e", -7}, {"f", -1}, {"h", 3}, {"missing", -1}};
    for (const auto &c : ints)
        EXPECT_EQ(ini.ReadInteger("N", c.ident, -1), c.expected) << c.ident;
    // A number other than 0 is true, and 0 is false even when the default is true.
    EXPECT_TRUE(ini.ReadBool("N", "a", false));
    EXPECT_FALSE(ini.ReadBool("N", "g", true));
    EXPECT_TRUE(ini.ReadBool("N", "d", true)); // no number: the default
}

TEST_F(IniFileTest, IntegerRange)
{
    writeRaw("[R]\nfuenf=5\nminus=-1\nzwei=2\ntext=x\ndrei=3\n");
    ThvsIniFile ini(path);
    const struct {
        const char *ident;
        // The upper limit 3 is included, while 5 and -1 fall outside. The default 9 is returned as
        // it is, although it lies above the limit.
        int expected;
    } cases[] = {{"fuenf", 9}, {"minus", 9}, {"zwei", 2}, {"text", 9}, {"drei", 3}, {"fehlt", 9}};
    for (const auto &c : cases)
        EXPECT_EQ(ini.ReadIntegerRange("R", c.ident, 3, 9), c.expected) << c.ident;
}

TEST_F(IniFileTest, StringLists)
{
    ThvsIniFile ini(path);
    // An empty entry and one with an equals sign test that lines come back unchanged.
    QStringList lines{"eins", "", "drei = 3"};
    ini.WriteStrings("Liste", "Felder", lines);
    // Filled beforehand to show that reading replaces the list rather than adding to it.
    QStringList read{"alt"};
    ini.ReadStrings("Liste", "Felder", read);
    EXPECT_EQ(read, (QStringList{"eins", "", "drei = 3"}));

    ini.WriteStrings("Liste", "Felder", {"nur"});
    // The stored count decides how many lines are read, so lines of the earlier, longer list are
    // ignored.
    ini.ReadStrings("Liste", "Felder", read);
    EXPECT_EQ(read, QStringList{"nur"});
    EXPECT_EQ(ini.ReadString("Liste", "Felder_Line_2", ""), "drei = 3"); // left behind, not read

    ini.WriteInteger("Liste", "Null_count", 0);
    ini.ReadStrings("Liste", "Null", read);
    EXPECT_TRUE(read.isEmpty());
    // A missing count also empties the list instead of leaving the old content.
    read = QStringList{"x"};
    ini.ReadStrings("Liste", "Fehlt", read);
    EXPECT_TRUE(read.isEmpty());
    ini.WriteInteger("Liste", "Kaputt_count", 2000000000);
    ini.WriteString("Liste", "Kaputt_Line_1", "zwei");
    ini.ReadStrings("Liste", "Kaputt", read);
    // A huge stored count must not lead to a list of that size; the line that does exist is still
    // found at its index.
    EXPECT_LE(read.size(), 20000);
    EXPECT_EQ(read.value(1), "zwei");

    // Into a section that others follow: known idents keep their place and spelling, new ones
    // come at the end of the section; a long list in one pass.
    writeRaw("[Liste]\nfelder_COUNT=9\nanders=1\n\n[Danach]\nx=1\n");
    QStringList many;
    for (int i = 0; i < 16000; ++i)
        many << QString::number(i);
    ini.WriteStrings("Liste", "Felder", many.mid(0, 2));
    // The count is replaced on its own line in its stored spelling, and the new lines go before
    // the blank line that ends the section.
    EXPECT_EQ(readRaw(), "[Liste]\nfelder_COUNT=2\nanders=1\nFelder_Line_0=0\nFelder_Line_1=1\n\n[Danach]\nx=1\n");
    // 16000 lines stay below the bound of 20000 checked above, so the list must come back
    // complete.
    ini.WriteStrings("Liste", "Felder", many);
    ini.ReadStrings("Liste", "Felder", read);
    EXPECT_EQ(read, many);
    EXPECT_EQ(ini.ReadString("Danach", "x", ""), "1");
}

TEST_F(IniFileTest, RefusedWriteRaises)
{
    // A plain file stands where a folder is needed. That stops the write whatever rights the user
    // running the test has.
    QFile blocker(dir.file("keinordner"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ThvsIniFile ini(dir.file("keinordner/Korvanel.ini"));
    try {
        ini.WriteString("A", "b", "c");
        FAIL() << "no exception";
    } catch (const EIniFileError &e) {
        EXPECT_TRUE(e.message().contains("kann nicht geschrieben werden")) << e.message().toStdString();
    }
    // The refused value must not linger in the object: reading gives the default.
    EXPECT_EQ(ini.ReadString("A", "b", "vorgabe"), "vorgabe");
}

TEST_F(IniFileTest, NamesAndValuesThatWouldChangeOtherSettingsAreRefused)
{
    ThvsIniFile ini(path);
    ini.WriteString("A", "b", "1");
    // Written as they are, these would be read back as something else: a line break starts a new
    // section, "x=y" splits at the equals sign, "A]" closes the section name early and "[B]" looks
    // like a section line. Empty and blank names are refused as well.
    const struct {
        const char *section, *ident, *value;
    } cases[] = {
        {"A", "b", "zwei\n[A]\nb=3"}, {"A", "x=y", "1"}, {"A]", "b", "1"}, {"", "b", "1"}, {"A", " ", "1"},
        {"A", "[B]", "1"},
    };
    for (const auto &c : cases)
        EXPECT_THROW(ini.WriteString(c.section, c.ident, c.value), EIniFileError) << c.ident;
    // A refused write leaves the file byte for byte as it was.
    EXPECT_EQ(readRaw(), QByteArray("[A]\nb=1\n"));
}

// Two programs writing into one file at the same time lose nothing and leave a readable file.
TEST_F(IniFileTest, TwoProcessesWritingOneFile)
{
    QProcess first, second;
    kvtest::prepareHelper(first, "ini-writer",
                          {{"KV_HELPER_FILE", path}, {"KV_HELPER_PREFIX", "erster"}, {"KV_HELPER_COUNT", "60"}});
    kvtest::prepareHelper(second, "ini-writer",
                          {{"KV_HELPER_FILE", path}, {"KV_HELPER_PREFIX", "zweiter"}, {"KV_HELPER_COUNT", "60"}});
    first.start();
    // Both are started before either is waited for, so that their writes can overlap.
    second.start();
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().constData();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    ThvsIniFile ini(path);
    QStringList idents;
    ini.ReadSection("Gemeinsam", idents);
    // 60 idents from each process. If one wrote back an outdated copy of the file, idents of the
    // other would be missing.
    EXPECT_EQ(idents.size(), 120);
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(ini.ReadInteger("Gemeinsam", QStringLiteral("erster%1").arg(i), -1), i);
        EXPECT_EQ(ini.ReadInteger("Gemeinsam", QStringLiteral("zweiter%1").arg(i), -1), i);
    }
}

// The window positions' stored form and the fit to the screen, with the screen passed in.
TEST_F(IniFileTest, WindowPositions)
{
    ThvsIniFile ini(path);
    const QRect screen(0, 0, 1024, 768);
    // The numbers are Maximized, Top, Left, Height and Width. A size larger than the screen is cut
    // to it and starts at 0. A window that fits but sticks out also moves to 0 on that axis: 900 +
    // 400 is beyond 1024, so Left becomes 0. 624 + 400 is exactly 1024 and stays.
    const struct {
        const char *name;
        hvs_tools::TFormPosition saved;
        hvs_tools::TFormPosition expected;
    } cases[] = {
        {"passt", {false, 10, 20, 300, 400}, {false, 10, 20, 300, 400}},
        {"maximiert", {true, 10, 20, 300, 400}, {true, 1, 2, 3, 4}},
        {"zu breit", {false, 10, 50, 300, 1500}, {false, 10, 0, 300, 1024}},
        {"rechts heraus", {false, 10, 900, 300, 400}, {false, 10, 0, 300, 400}},
        {"zu hoch", {false, 40, 20, 900, 400}, {false, 0, 20, 768, 400}},
        {"unten heraus", {false, 700, 20, 300, 400}, {false, 0, 20, 300, 400}},
        {"genau am Rand", {false, 468, 624, 300, 400}, {false, 468, 624, 300, 400}},
    };
    for (const auto &c : cases) {
        hvs_tools::SaveFormPosition(ini, c.name, c.saved);
        // Recognisable starting values show what is left alone: for a maximised window the
        // position keeps 1, 2, 3, 4.
        hvs_tools::TFormPosition pos{false, 1, 2, 3, 4};
        ASSERT_TRUE(hvs_tools::RestoreFormPosition(ini, c.name, pos, screen)) << c.name;
        EXPECT_EQ(pos.Maximized, c.expected.Maximized) << c.name;
        EXPECT_EQ(pos.Top, c.expected.Top) << c.name;
        EXPECT_EQ(pos.Left, c.expected.Left) << c.name;
        EXPECT_EQ(pos.Height, c.expected.Height) << c.name;
        EXPECT_EQ(pos.Width, c.expected.Width) << c.name;
    }
    QStringList idents;
    ini.ReadSection("maximiert_Position", idents);
    // A maximised window stores this one key, and a normal window stores the four numbers without
    // it.
    EXPECT_EQ(idents, QStringList{"Maximum"});
    EXPECT_EQ(ini.ReadString("maximiert_Position", "Maximum", ""), "1");
    ini.ReadSection("passt_Position", idents);
    EXPECT_EQ(idents, (QStringList{"Top", "Left", "Height", "Width"}));

    hvs_tools::TFormPosition untouched{false, 1, 2, 3, 4};
    // With nothing stored the function returns false and leaves the passed position unchanged.
    EXPECT_FALSE(hvs_tools::RestoreFormPosition(ini, "nie gespeichert", untouched, screen));
    EXPECT_EQ(untouched.Left, 2);
}

TEST(HvsIni, SettingsFileLiesInTheMakersFolder)
{
    static bool ran = false;
    // exchange returns the earlier value, so the first run goes on and a repeated run in the same
    // process is skipped.
    if (std::exchange(ran, true))
        GTEST_SKIP() << "the first call of a process fixes the path";
    kvtest::TempDir home;
    // Must be set before the first call of IniFile, which takes the path from the environment and
    // keeps it.
    const kvtest::EnvGuard env({{"XDG_DATA_HOME", home.path()}, {"XDG_CONFIG_HOME", home.file("config")}});
    EXPECT_EQ(Hvs_ini::MakerName(), "Halvorsted");
    EXPECT_EQ(Hvs_ini::ProductName(), "");
    ThvsIniFile &ini = Hvs_ini::IniFile();
    EXPECT_EQ(&ini, &Hvs_ini::IniFile());
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The file is named after the executable and lies directly in the maker's folder, as the
    // product name is still empty.
    EXPECT_EQ(ini.FileName(), home.path() + "/Halvorsted/" + exe + ".ini");
    Hvs_ini::SetProductName("Korvanel");
    // The folder follows the new product name at once, whereas the ini object already handed out
    // keeps its file.
    EXPECT_EQ(Hvs_ini::GetIniFolder(), home.path() + "/Halvorsted/Korvanel/");
    EXPECT_EQ(ini.FileName(), home.path() + "/Halvorsted/" + exe + ".ini"); // fixed by the first call
    ini.WriteString("Nutzer", "Signum", "xy");
    // A second object on the same path shows that the value reached the disk.
    EXPECT_EQ(ThvsIniFile(ini.FileName()).ReadString("Nutzer", "Signum", ""), "xy");
    // The product name is shared by the whole process, so it is set back to empty for later tests.
    Hvs_ini::SetProductName(QString());
}

} // namespace
