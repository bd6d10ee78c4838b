/*
 * Checks where hvs_SHFolder places application data, with the XDG variables pointed into a
 * temporary directory so that the real user folders stay out of these checks. Two tests call the
 * functions directly. The third runs a copy of the test program as a child process, because the
 * marker files are looked for beside the executable. Returned folders end in a slash.
 */
#include "foundation/hvs_SHFolder.h"
#include "foundation_test_app.h"
#include "support/kv_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class AppDataFolderTest : public ::testing::Test {
protected:
    // Must stay declared before env, whose initializer builds its paths from it.
    kvtest::TempDir home;
    kvtest::EnvGuard env{{{"XDG_DATA_HOME", home.file("local")}, {"XDG_CONFIG_HOME", home.file("roaming")}}};
};

TEST_F(AppDataFolderTest, MakerAndProductAreCreated)
{
    // The product is passed first and the maker second, but the path nests them the other way
    // round, as maker/product.
    EXPECT_EQ(hvs_SHFolder::GetUserAppDataFolder("LogFiles", "Halvorsted"), home.file("local/Halvorsted/LogFiles/"));
    EXPECT_TRUE(QFileInfo(home.file("local/Halvorsted/LogFiles")).isDir());
    EXPECT_EQ(hvs_SHFolder::GetUserAppDataFolder("", "Halvorsted"), home.file("local/Halvorsted/"));
    // Without maker the shell folder itself, product ignored, nothing created.
    EXPECT_EQ(hvs_SHFolder::GetUserAppDataFolder("Korvanel", ""), home.file("local") + "/");
    EXPECT_FALSE(QFileInfo::exists(home.file("local/Korvanel")));
}

TEST_F(AppDataFolderTest, ShellFolders)
{
    // An unknown folder number returns false and must leave the caller's text untouched, hence the
    // recognisable starting value.
    QString path = "unverändert";
    EXPECT_FALSE(hvs_SHFolder::GetShellFolder(0x7777, path));
    EXPECT_EQ(path, "unverändert");
    ASSERT_TRUE(hvs_SHFolder::GetShellFolder(hvs_SHFolder::CSIDL_APPDATA, path));
    EXPECT_EQ(path, home.file("roaming") + "/");
    ASSERT_TRUE(hvs_SHFolder::GetShellFolder(hvs_SHFolder::CSIDL_LOCAL_APPDATA, path));
    EXPECT_EQ(path, home.file("local") + "/");
    EXPECT_TRUE(hvs_SHFolder::GetMyDocumentsFolder(path));
    EXPECT_TRUE(path.endsWith('/'));
    EXPECT_TRUE(hvs_SHFolder::GetTempFolder().endsWith('/'));
}

// The marker files beside the executable: a copy of this program in a folder of its own.
TEST_F(AppDataFolderTest, MarkerFilesBesideTheExecutable)
{
    const QString program = home.file("bin/korvanel");
    QDir().mkpath(home.file("bin"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
    // Starts the copy in its "appdata" mode, waits up to 30 seconds and returns its output lines:
    // the folder, then local or roaming, then normal or entwickler.
    auto run = [&] {
        QProcess p;
        kvtest::prepareHelper(p, "appdata", {}, program);
        p.start();
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    };
    EXPECT_EQ(run(), (QStringList{home.file("local/Hersteller/Produkt/"), "local", "normal"}));

    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement. Nothing is written, so the mere presence of the empty file has to switch the
    // mode.
    QFile(home.file("bin/Roaming.hvs")).open(QIODevice::WriteOnly);
    QFile(home.file("bin/entwickler_test.txt")).open(QIODevice::WriteOnly);
    EXPECT_EQ(run(), (QStringList{home.file("roaming/Hersteller/Produkt/"), "roaming", "entwickler"}));
}

} // namespace
