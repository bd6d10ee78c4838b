/*
 * Checks the hvs_tools helpers against a real file system and real child processes. Many of the
 * tests walk a table of inputs with expected results and print the input of a failed row. The file
 * search tests share a fixture that builds the same small tree in a temporary folder of its own
 * for each test, so one test may delete or link files without touching the next. The command tests
 * start programs by absolute Unix paths and look at the exit code and the collected lines.
 */
#include "foundation/hvs_tools.h"
#include "foundation_test_app.h"
#include "platform/core/kv_eventpump.h"
#include "support/kv_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(HvsTools, CompareVersions)
{
    // The sign points to the newer side: -1 when a is newer, 1 when b is newer, 0 when they are
    // equal. For 1.2.10 against 1.2.9 the third parts 10 and 9 decide, so the result is -1.
    const struct {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"1.2.10", "1.2.9", -1}, // numbers, not texts
        {"1.2", "1.2.0", 0},
        {"2.0", "10.0", 1},
        {"1.2", "1.2.1", 1},     // a missing part counts as 0: the longer one is newer
        {"1.2.1", "1.2", -1},
        {"1.2.0.0", "1.2", 0},
        {"3.1.4.159", "3.1.4.159", 0},
        {"", "0.0.1", 1},
        {"1.x.3", "1.0.4", 1},   // no number counts as 0
        {"7", "6.9.9", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hvs_tools::CompareVersions(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(HvsTools, NextVersionPart)
{
    const struct {
        const char *text;
        int part;
        const char *rest;
    } cases[] = {{"12.3.4", 12, "3.4"}, {"7", 7, ""}, {".5", 0, ""}, {"a.5", 0, "5"}, {"", 0, ""}};
    for (const auto &c : cases) {
        // A fresh copy per row, because the call cuts the part it returns off the front of its
        // argument: "12.3.4" gives 12 and leaves "3.4" for the next call.
        QString s = c.text;
        EXPECT_EQ(hvs_tools::NextVersionPart(s), c.part) << c.text;
        EXPECT_EQ(s, QString(c.rest)) << c.text;
    }
}

TEST(HvsTools, FileVersionOfThisBuild)
{
    const QString own = hvs_tools::GetFileVersion(QCoreApplication::applicationFilePath());
    EXPECT_EQ(own, hvs_tools::VersionText() + ".0");
    // A file without a version and a missing file give the same empty text, not an exception.
    EXPECT_EQ(hvs_tools::GetFileVersion("/bin/sh"), "");
    EXPECT_EQ(hvs_tools::GetFileVersion("/gibt/es/nicht"), "");
}

class FindFilesTest : public ::testing::Test {
protected:
    kvtest::TempDir dir;
    void touch(const QString &relative)
    {
        // QFile creates no folders, so the parent must exist before the open.
        QDir().mkpath(QFileInfo(dir.file(relative)).path());
        QFile f(dir.file(relative));
        // A failed ASSERT leaves touch() alone; the calling test runs on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void SetUp() override
    {
        // The names cover an upper case extension, a name without extension and two levels of
        // folders.
        for (const char *f : {"b.TXT", "a.txt", "c.dat", "ohne", "Unter/x.txt", "Unter/Tief/y.txt", "anders/z.txt"})
            touch(f);
    }
};

TEST_F(FindFilesTest, SubFoldersComeFirst)
{
    // The old entry must vanish, since the last argument asks for an emptied list.
    QStringList list{"alt"};
    hvs_tools::FindFiles(list, dir.path(), "*.txt", false, true, true);
    // Within each folder the subfolders come before its own files. Sorting ignores case: "anders"
    // stands before "Unter", although a capital U has the smaller character code.
    EXPECT_EQ(list, (QStringList{"anders/z.txt", "Unter/Tief/y.txt", "Unter/x.txt", "a.txt", "b.TXT"}));
}

TEST_F(FindFilesTest, MasksCaseAndClear)
{
    QStringList list;
    // The first flag turns names into lower case (b.TXT becomes b.txt), the second would enter
    // subfolders. The mask *.* also matches "ohne", which has no dot.
    hvs_tools::FindFiles(list, dir.path() + "/", "*.*", true, false, true);
    EXPECT_EQ(list, (QStringList{"a.txt", "b.txt", "c.dat", "ohne"}));
    // Without clearing, the hit is appended: four names from before plus c.dat make five, and
    // c.dat is there twice.
    hvs_tools::FindFiles(list, dir.path(), "?.dat", false, false, false);
    EXPECT_EQ(list.last(), "c.dat");
    EXPECT_EQ(list.size(), 5);
    hvs_tools::FindFiles(list, dir.file("fehlt"), "*", false, true, false);
    EXPECT_EQ(list.size(), 5);
    // A missing folder adds nothing, but the list is still emptied when that is asked for.
    hvs_tools::FindFiles(list, dir.file("fehlt"), "*", false, true, true);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(FindFilesTest, LinkedFolderLoopsAreNotFollowed)
{
    // The link in Unter leads back to the top folder. Following it would list the same files
    // again, so the count must stay at the five text files of the fixture.
    ASSERT_TRUE(QFile::link(dir.path(), dir.file("Unter/zurueck")));
    QStringList list;
    hvs_tools::FindFiles(list, dir.path(), "*.txt", false, true, true);
    EXPECT_EQ(list.size(), 5);
}

TEST_F(FindFilesTest, DeleteFiles)
{
    // A hidden file that fits the mask otherwise; it has to survive, as do files in subfolders.
    touch(".versteckt.txt");
    EXPECT_TRUE(hvs_tools::DeleteFiles(dir.path() + "/", "*.txt"));
    EXPECT_FALSE(QFileInfo::exists(dir.file("a.txt")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("b.TXT")));
    EXPECT_TRUE(QFileInfo::exists(dir.file(".versteckt.txt")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("Unter/x.txt")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("c.dat")));
    // Nothing to delete counts as success.
    EXPECT_TRUE(hvs_tools::DeleteFiles(dir.path() + "/", "*.nichts"));
}

TEST(HvsTools, PathToEnvVarsAndBack)
{
    kvtest::TempDir home;
    // The folders are nested on purpose: TMPDIR lies in XDG_DATA_HOME and that in HOME, so one
    // path can fit three variables and the order of choice shows.
    const kvtest::EnvGuard env({{"HOME", home.path()},
                                {"XDG_DATA_HOME", home.file(".local/share")},
                                {"TMPDIR", home.file(".local/share/tmp")},
                                {"XDG_RUNTIME_DIR", QString()},
                                {"XDG_CACHE_HOME", QString()},
                                {"XDG_CONFIG_HOME", QString()}});
    const struct {
        QString path, expected;
    } cases[] = {
        {home.file(".local/share/Halvorsted/x.ini"), "%XDG_DATA_HOME%/Halvorsted/x.ini"},
        {home.file(".local/share/tmp/a"), "%XDG_DATA_HOME%/tmp/a"}, // the earlier variable wins
        {home.file("Dokumente"), "%HOME%/Dokumente"},
        {home.path(), "%HOME%"},
        {home.path() + "x/datei", home.path() + "x/datei"},          // not inside HOME
        {"/opt/Korvanel", "/opt/Korvanel"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(hvs_tools::PathToEnvVars(c.path), c.expected) << c.path.toStdString();
        // Expanding the shortened text must give back the exact path, also where nothing was
        // replaced.
        EXPECT_EQ(hvs_tools::ExpandEnvVars(hvs_tools::PathToEnvVars(c.path)), c.path);
    }
    // An unknown variable and a single percent sign stay as they are.
    EXPECT_EQ(hvs_tools::ExpandEnvVars("%KV_GIBT_ES_NICHT%/a%"), "%KV_GIBT_ES_NICHT%/a%");
}

TEST(HvsTools, TempFiles)
{
    const QString a = hvs_tools::CreateTempFile();
    const QString b = hvs_tools::CreateTempFile();
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith("$$$"));
    EXPECT_TRUE(a.startsWith(hvs_tools::GetTempDir()));
    EXPECT_EQ(QFileInfo(a).size(), 0);
    // The test removes both files itself, so that repeated runs don't fill the temporary folder.
    QFile::remove(a);
    QFile::remove(b);
    // Just the file name is kept from the given path; the folder "/irgendwo" is dropped.
    EXPECT_EQ(hvs_tools::TempFileFor("/irgendwo/bericht.rpt"), hvs_tools::GetTempDir() + "bericht.rpt");
    EXPECT_TRUE(hvs_tools::GetTempDir().endsWith('/'));
}

TEST(HvsTools, IncludeSlash)
{
    EXPECT_EQ(hvs_tools::IncludeSlash(" /a/b "), "/a/b/");
    EXPECT_EQ(hvs_tools::IncludeSlash("/a/b/"), "/a/b/");
    // An empty path stays empty: a slash added here would turn "no folder" into the root folder.
    EXPECT_EQ(hvs_tools::IncludeSlash(""), "");
}

TEST(HvsTools, RunAndWaitGivesTheExitCode)
{
    EXPECT_EQ(hvs_tools::RunAndWait({"/bin/true"}), 0);
    EXPECT_EQ(hvs_tools::RunAndWait({"/bin/sh", "-c", "exit 7"}), 7);
    EXPECT_EQ(hvs_tools::RunAndWait({"/gibt/es/nicht"}), -1);
    EXPECT_EQ(hvs_tools::RunAndWait({}), -1);
    // The shell kills itself, so there is no exit code to pass on; this gives -1, like a program
    // that cannot be started or an empty command.
    EXPECT_EQ(hvs_tools::RunAndWait({"/bin/sh", "-c", "kill -9 $$"}), -1);
}

// An argument is one argument: no shell sees it.
TEST(HvsTools, RunCommandPassesArgumentsUnchanged)
{
    QStringList lines;
    EXPECT_EQ(hvs_tools::RunCommand(lines, {"/bin/echo", "a; touch /tmp/kv_nie", "$HOME", "\"q\""}), 0);
    // echo joins its arguments with single spaces. A shell would have replaced $HOME, dropped the
    // quotes and run the touch.
    EXPECT_EQ(lines, QStringList{"a; touch /tmp/kv_nie $HOME \"q\""});
}

TEST(HvsTools, RunCommandLines)
{
    const struct {
        const char *output;
        QStringList expected;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"ohne Ende", {"ohne Ende"}},
        {"", {}},
        {"Grüße\n", {"Grüße"}},
    };
    for (const auto &c : cases) {
        // The entry from before must survive, because RunCommand appends to the list.
        QStringList lines{"vorher"};
        // The text goes in as an argument of %s, so printf prints it unchanged and adds no line
        // end of its own.
        EXPECT_EQ(hvs_tools::RunCommand(lines, {"/usr/bin/printf", "%s", QString::fromUtf8(c.output)}), 0);
        EXPECT_EQ(lines, QStringList{"vorher"} + c.expected) << c.output;
    }
    // CR and LF of one line break arriving in two pieces are still one line break.
    QStringList split;
    // The pauses make the pieces arrive separately. The second CR is followed by "c" instead of LF
    // and must still end the line "b".
    EXPECT_EQ(hvs_tools::RunCommand(split, {"/bin/sh", "-c", "printf 'a\\r'; sleep 0.3; printf '\\nb\\r'; sleep 0.3; printf 'c'"}), 0);
    EXPECT_EQ(split, (QStringList{"a", "b", "c"}));

    QStringList lines;
    EXPECT_EQ(hvs_tools::RunCommand(lines, {"/bin/sh", "-c", "echo aus; echo fehler >&2; exit 3"}), 3);
    EXPECT_EQ(lines.size(), 2);
    // Error output lands in the same list; the order of the two streams is left open.
    EXPECT_TRUE(lines.contains("aus") && lines.contains("fehler"));
    EXPECT_EQ(hvs_tools::RunCommand(lines, {"/gibt/es/nicht"}), -1);
    EXPECT_EQ(lines.size(), 2);
}

// A window stays drawn while a command runs: the installed event pump runs before the command
// and after every line it prints.
TEST(HvsTools, RunCommandLetsTheWindowsEventsThroughPerLine)
{
    QStringList seen;
    QStringList lines;
    // Each run of the pump records the lines collected so far, which shows when it was called.
    auto before = kv::SetEventPump([&] { seen << lines.join(QLatin1Char('|')); });
    EXPECT_EQ(hvs_tools::RunCommand(lines, {"/usr/bin/printf", "%s", "a\nb\nc\n"}), 0);
    // The old pump must be back before the test ends, because the lambda refers to local
    // variables.
    kv::SetEventPump(std::move(before));
    EXPECT_EQ(seen, (QStringList{"", "a", "a|b", "a|b|c"}));
}

TEST(HvsTools, ColorNames)
{
    // Red sits in the lowest byte: 255 is full red, and 32768 is 128 * 256, a half-bright green.
    const struct {
        int color;
        const char *name;
    } known[] = {{0, "Schwarz"}, {255, "Rot"}, {32768, "Grün"}, {16777215, "Weiß"}, {536870911, "Ohne"},
                 {12639424, "Dollargrün"}, {15780518, "Himmelblau"}};
    for (const auto &c : known) {
        QString name;
        EXPECT_TRUE(hvs_tools::ColorName(c.color, name));
        EXPECT_EQ(name, QString::fromUtf8(c.name));
    }
    // An unknown colour returns false and leaves the caller's text alone.
    QString name = "bleibt";
    EXPECT_FALSE(hvs_tools::ColorName(1, name));
    EXPECT_EQ(name, "bleibt");
}

TEST(HvsTools, StringListHelpers)
{
    QStringList list{"Alpha", "Beta"};
    // The result is the index of the entry. "beta" finds "Beta" at 1 and adds nothing, while
    // "Gamma" is new and lands at 2.
    EXPECT_EQ(hvs_tools::AddUnique(list, "beta"), 1);
    EXPECT_EQ(hvs_tools::AddUnique(list, "Gamma"), 2);
    EXPECT_EQ(list.size(), 3);
    hvs_tools::RemoveString(list, "ALPHA");
    hvs_tools::RemoveString(list, "fehlt");
    EXPECT_EQ(list, (QStringList{"Beta", "Gamma"}));
}

TEST(HvsTools, UserNameAndDeveloperMode)
{
    const QString user = hvs_tools::GetWindowsUserName();
    EXPECT_FALSE(user.isEmpty());
    const QString marker = QCoreApplication::applicationDirPath() + "/entwickler_test.txt";
    // With the marker file beside the program the answers may differ, so they are checked just
    // without it.
    if (!QFileInfo::exists(marker)) {
        EXPECT_FALSE(hvs_tools::IsDeveloperMode(QString()));
        EXPECT_FALSE(hvs_tools::IsDeveloperMode(user));
    }
    EXPECT_FALSE(hvs_tools::IsWow64() && sizeof(void *) == 8);
}

} // namespace
