/*
 * Runs real copies of the test program as separate processes and checks which of them may stay
 * running. A copy started under a title prints a line when it runs, or ends silently with exit
 * code 3 when another copy holds the same title. The copies of one test share a temporary runtime
 * folder, and each start must be followed by its check before the next, or the order of the copies
 * is left to chance. The last test needs no process: it checks the guard's owner and the name it
 * builds.
 */
#include "foundation/hvs_single.h"
#include "support/kv_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    kvtest::TempDir runtime;

    // A copy of the program under the title, started from `program` (default: this executable).
    void start(QProcess &p, const QString &title, bool onlyDir = false, const QString &program = {})
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("KV_TEST_HELPER", "single");
        e.insert("KV_HELPER_TITLE", title);
        e.insert("KV_HELPER_ONLY_DIR", onlyDir ? "1" : "0");
        e.insert("XDG_RUNTIME_DIR", runtime.path());
        e.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(e);
        p.setProgram(program.isEmpty() ? QCoreApplication::applicationFilePath() : program);
        p.start();
        ASSERT_TRUE(p.waitForStarted(30000));
    }
    static void expectRunning(QProcess &p)
    {
        // Also ends when the process dies early; the line read is then empty and the check fails.
        while (!p.canReadLine() && p.state() == QProcess::Running)
            p.waitForReadyRead(30000);
        EXPECT_EQ(p.readLine().trimmed(), "LAEUFT");
    }
    static void expectRefused(QProcess &p)
    {
        // The wait comes first because exit status and code are valid only after the end.
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 3);
        EXPECT_EQ(p.readAllStandardOutput(), "");
        EXPECT_EQ(p.readAllStandardError(), "");
    }
    static void killHard(QProcess &p)
    {
        p.kill(); // SIGKILL: no clean-up of any kind
        p.waitForFinished(30000);
    }
};

TEST_F(SingleInstanceTest, SecondCopyEndsAndTheLockIsFreedByAKill)
{
    QProcess first, second, other, third;
    start(first, "Korvanel");
    expectRunning(first);

    start(second, "Korvanel");
    expectRefused(second);
    start(other, "Brevikon"); // another title is another program
    expectRunning(other);

    killHard(first);
    start(third, "Korvanel");
    expectRunning(third);
    killHard(third);
    killHard(other);
}

TEST_F(SingleInstanceTest, TestOnlyDirCountsCopiesOfOneFolderOnly)
{
    const QString copy = runtime.file("anderer Ordner/korvanel");
    // QFile::copy creates no folders, so the target folder must exist first.
    QDir().mkpath(runtime.file("anderer Ordner"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QProcess first, second, elsewhere;
    start(first, "Korvanel", true);
    expectRunning(first);
    start(second, "Korvanel", true);
    expectRefused(second);
    start(elsewhere, "Korvanel", true, copy);
    expectRunning(elsewhere);
    killHard(first);
    killHard(elsewhere);
}

TEST(SingleInstance, OwnerIsCheckedAndNameIsBuilt)
{
    QObject notAWindow;
    TSingleInstance lonely(&notAWindow);
    try {
        // The owner is checked in Loaded; constructing the guard with a plain QObject succeeds.
        lonely.Loaded();
        FAIL() << "no exception";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), "Owner of TSingleInstance should be Application's main form");
    }
    QWidget main;
    TSingleInstance guard(&main);
    EXPECT_EQ(guard.MutexName(), "Halvorsted" + QCoreApplication::applicationName());
    // The switch changes the name at once, without Loaded.
    guard.SetTestOnlyDir(true);
    EXPECT_TRUE(guard.MutexName().startsWith("hvs"));
    EXPECT_FALSE(guard.MutexName().contains('/'));
}

} // namespace
