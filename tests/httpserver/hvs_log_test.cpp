/*
 * Tests ThvsLog on real files in a temporary folder: when it writes, what a line looks like, who
 * may read the file and when it is rotated. A new ThvsLog object plays the part of a program
 * restart, and its clock is passed in, so whole files can be compared byte for byte. Tests that
 * expect output call switchOn() before they make the run, because a run looks for the switch file
 * only once. One test drives the process-wide log behind the hvs_log functions instead, and the
 * last one checks the folder named in the service unit's text.
 */
#include "httpserver/hvs_log.h"
#include "httpserver/kvHTTPServerMain.h"

#include "tests/support/kv_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

class EventLogTest : public ::testing::Test {
protected:
    // The first folder is searched for the switch file, the second takes the log files. Neither
    // exists until a test or the log makes it.
    ThvsLog::Folders folders() const { return {tmp.file("Halvorsted"), tmp.file("Halvorsted/LogFiles")}; }
    void switchOn() const
    {
        QDir().mkpath(tmp.file("Halvorsted"));
        QFile f(tmp.file("Halvorsted/hvs_log_datei_on.txt"));
        // Opening creates the file; it stays empty, since its existence alone is the switch. A
        // failed ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QByteArray logFile(const QString &name = "wwsHTTP.log") const
    {
        QFile f(tmp.file("Halvorsted/LogFiles/" + name));
        // The marker tells a missing file from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    void writeLogFile(const QByteArray &bytes) const
    {
        QDir().mkpath(tmp.file("Halvorsted/LogFiles"));
        QFile f(tmp.file("Halvorsted/LogFiles/wwsHTTP.log"));
        // WriteOnly truncates, so the bytes replace whatever the log held.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A run whose clock stands still at 14.12.2026 09:05:07.
    std::unique_ptr<ThvsLog> newRun() const
    {
        return std::make_unique<ThvsLog>(folders(), [] { return kv::TDateTime::encode(2026, 12, 14, 9, 5, 7); });
    }

    kvtest::TempDir tmp;
};

TEST_F(EventLogTest, WithoutTheSwitchFileNothingIsWritten)
{
    auto run = newRun();
    EXPECT_FALSE(run->LogEnabled());
    run->WriteLog("wwsHTTP.log", "Start Session 1", false);
    EXPECT_FALSE(QDir(tmp.file("Halvorsted/LogFiles")).exists());

    // Too late for this run: it has already looked for the switch and stays off until a new object
    // is made.
    switchOn();
    run->WriteLog("wwsHTTP.log", "Start Session 2", false);
    EXPECT_FALSE(run->LogEnabled()) << "the switch is tested once per run";
    EXPECT_EQ(logFile(), "<none>");

    auto next = newRun();
    EXPECT_TRUE(next->LogEnabled());
}

TEST_F(EventLogTest, TheFirstEventOfARunStartsTheFileAnew)
{
    switchOn();
    writeLogFile("14.12.26 08:00:00 - aus dem letzten Lauf\r\n");
    auto run = newRun();
    run->WriteLog("wwsHTTP.log", "eins", false);
    // The name is matched without regard to case. Were it taken for another file, "zwei" would
    // start a file of its own instead of following "eins".
    run->WriteLog("WWSHTTP.LOG", "zwei", false);
    EXPECT_EQ(logFile(), "14.12.26 09:05:07 - eins\r\n14.12.26 09:05:07 - zwei\r\n");
    EXPECT_EQ(QDir(tmp.file("Halvorsted/LogFiles")).entryList(QDir::Files), QStringList{"wwsHTTP.log"});

    auto next = newRun();
    next->WriteLog("wwsHTTP.log", "drei", false);
    EXPECT_EQ(logFile(), "14.12.26 09:05:07 - drei\r\n");
}

TEST_F(EventLogTest, KeepingTheFileSeparatesTheRunsWithAnEmptyLine)
{
    switchOn();
    auto run = newRun();
    run->WriteLog("wwsHTTP.log", "eins", true);
    EXPECT_EQ(logFile(), "14.12.26 09:05:07 - eins\r\n") << "no empty line at the top of a new file";
    // The empty line comes before a run's first event only, and only when the file already holds
    // text; "drei" follows "zwei" directly.
    auto next = newRun();
    next->WriteLog("wwsHTTP.log", "zwei", true);
    next->WriteLog("wwsHTTP.log", "drei", true);
    EXPECT_EQ(logFile(), "14.12.26 09:05:07 - eins\r\n\r\n14.12.26 09:05:07 - zwei\r\n14.12.26 09:05:07 - drei\r\n");
}

TEST_F(EventLogTest, LineFormat)
{
    switchOn();
    const struct {
        kv::TDateTime when;
        QString text;
        // Bytes in Windows-1252: the euro sign is \x80. At exactly midnight the time is left out,
        // one second later it is there. CR, LF and other control characters are spelled out as
        // visible text, while a tab stays as it is.
        QByteArray line;
    } cases[] = {
        {kv::TDateTime::encode(2026, 12, 14, 9, 5, 7), "Start Session 1a2b3c4d", "14.12.26 09:05:07 - Start Session 1a2b3c4d\r\n"},
        {kv::TDateTime::encode(2027, 1, 2, 23, 59, 59), "x", "02.01.27 23:59:59 - x\r\n"},
        {kv::TDateTime::encode(2027, 1, 2), "Mitternacht", "02.01.27 - Mitternacht\r\n"},
        {kv::TDateTime::encode(2027, 1, 2, 0, 0, 1), "", "02.01.27 00:00:01 - \r\n"},
        {kv::TDateTime::encode(2027, 1, 2, 12), QString::fromUtf8("Seite nicht gefunden: /müll€.html"),
         "02.01.27 12:00:00 - Seite nicht gefunden: /m\xfcll\x80.html\r\n"},
        // A request cannot forge a line of its own.
        {kv::TDateTime::encode(2027, 1, 2, 12), "/x\r\n02.01.27 12:00:00 - Start Session 1",
         "02.01.27 12:00:00 - /x\\r\\n02.01.27 12:00:00 - Start Session 1\r\n"},
        {kv::TDateTime::encode(2027, 1, 2, 12), QString::fromUtf8("a\tb\x01" "c\u2028d\x7f"),
         "02.01.27 12:00:00 - a\tb\\x01c\\x2028d\\x7f\r\n"},
    };
    for (const auto &c : cases) {
        // A new run for each case, and its first event truncates, so the file holds just this one
        // line.
        ThvsLog run(folders(), [&c] { return c.when; });
        run.WriteLog("wwsHTTP.log", c.text, false);
        EXPECT_EQ(logFile(), c.line) << c.text.toStdString();
    }
}

// Request paths and user names stand in the log: like the settings files, it is readable by its
// owner only, whatever the umask, and a file left with wider rights is narrowed.
TEST_F(EventLogTest, TheLogIsReadableByItsOwnerOnly)
{
    switchOn();
    // Answers the permission bits, or -1 when the file is missing, so that an absent file cannot
    // pass.
    const auto mode = [this](const QString &name) {
        struct stat st {};
        return ::stat(QFile::encodeName(tmp.file("Halvorsted/LogFiles/" + name)).constData(), &st) == 0 ? int(st.st_mode & 0777)
                                                                                                       : -1;
    };
    // With the umask at 0 nothing else narrows the mode, so 0600 must come from the log itself.
    // The umask belongs to the whole process and is put back before the checks.
    const mode_t saved = ::umask(0);
    auto run = newRun();
    run->WriteLog("wwsHTTP.log", "neu", false);
    // The run has had its first event, so its next write appends to this file instead of starting
    // it anew.
    writeLogFile("14.12.26 08:00:00 - alt\r\n");
    ASSERT_TRUE(QFile::setPermissions(tmp.file("Halvorsted/LogFiles/wwsHTTP.log"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    run->WriteLog("wwsHTTP.log", "angehängt", false);
    run->WriteLog("zweite.log", "neu", false);
    ::umask(saved);
    EXPECT_EQ(mode("wwsHTTP.log"), 0600);
    EXPECT_EQ(mode("zweite.log"), 0600);
    EXPECT_TRUE(logFile().endsWith(" - angeh\xe4ngt\r\n"));
}

TEST_F(EventLogTest, AFolderInTheNameStaysInsideTheLogFolder)
{
    switchOn();
    auto run = newRun();
    // Only the part after the last separator counts, be it a slash or a backslash. Followed
    // literally, this path would end in the root of the temporary folder, where the last check
    // looks.
    run->WriteLog("../../boese.log", "x", false);
    run->WriteLog("..\\boese2.log", "y", false);
    EXPECT_EQ(logFile("boese.log"), "14.12.26 09:05:07 - x\r\n");
    EXPECT_EQ(logFile("boese2.log"), "14.12.26 09:05:07 - y\r\n");
    EXPECT_FALSE(QFile::exists(tmp.file("boese.log")));
}

TEST_F(EventLogTest, AnUnwritableFolderLosesTheLineSilently)
{
    switchOn();
    QFile blocker(tmp.file("Halvorsted/LogFiles"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    auto run = newRun();
    EXPECT_NO_THROW(run->WriteLog("wwsHTTP.log", "verloren", false));
    // A failed write neither throws nor switches the run off.
    EXPECT_TRUE(run->LogEnabled());
}

TEST_F(EventLogTest, LinesFromManyThreadsArriveWhole)
{
    switchOn();
    auto run = newRun();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&run, t] {
            for (int i = 0; i < 200; ++i)
                run->WriteLog("wwsHTTP.log", QStringLiteral("Faden %1 Zeile %2 ").arg(t).arg(i) + QString(100, 'x'), false);
        });
    }
    for (auto &thread : threads)
        thread.join();
    const QList<QByteArray> lines = logFile().split('\n');
    // Four threads write 200 lines each, and the split adds an empty piece after the last line
    // end: 801. A second truncation by a thread that also took its event for the run's first would
    // lose lines and show here.
    ASSERT_EQ(lines.size(), 801);
    // The order of the lines is left open; each must only be unbroken. The \r stays because the
    // split is at \n.
    static const QRegularExpression whole("^14\\.12\\.26 09:05:07 - Faden \\d Zeile \\d+ x{100}\r$");
    for (int i = 0; i < 800; ++i)
        ASSERT_TRUE(whole.match(QString::fromLatin1(lines[i])).hasMatch()) << lines[i].toStdString();
}

TEST_F(EventLogTest, TheRunsLogUsesTheGivenFoldersAndTheDefaultsLieUnderTheMaker)
{
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    // Changed only around DefaultFolders() and then restored, as the environment is shared by all
    // tests of the process.
    qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.file("daten")));
    const ThvsLog::Folders defaults = hvs_log::DefaultFolders();
    if (savedDataHome.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedDataHome);
    EXPECT_EQ(defaults.Maker, tmp.file("daten/Halvorsted/"));
    EXPECT_EQ(defaults.Logs, tmp.file("daten/Halvorsted/LogFiles/"));
    EXPECT_FALSE(QDir(defaults.Logs).exists()) << "made by the first write only";

    switchOn();
    // Must follow switchOn(): the new process-wide log looks for the switch once, like any run.
    hvs_log::UseFolders(folders());
    EXPECT_TRUE(hvs_log::LogEnabled());
    hvs_log::WriteLog("wwsHTTP.log", "global", false);
    EXPECT_TRUE(logFile().endsWith(" - global\r\n"));
    // Empty folders turn the process-wide log off, so nothing later writes into this test's
    // folder.
    hvs_log::UseFolders({});
    EXPECT_FALSE(hvs_log::LogEnabled());
}

} // namespace

namespace {

// A flood of events (a 404 per request) fills at most the file and the one before it.
TEST_F(EventLogTest, AFullFileIsRotatedSoThatAFloodFillsNoDisk)
{
    switchOn();
    auto run = newRun();
    // A line here has at most 108 bytes, so the 1000 lines come to over 100 KB, many times this
    // limit, and force repeated rotation.
    run->MaxBytes = 4096;
    const QString text = "Seite nicht gefunden: /" + QString(60, 'x');
    for (int i = 0; i < 1000; ++i)
        run->WriteLog("wwsHTTP.log", text + QString::number(i), false);
    const QFileInfo current(tmp.file("Halvorsted/LogFiles/wwsHTTP.log"));
    const QFileInfo older(tmp.file("Halvorsted/LogFiles/wwsHTTP.log.1"));
    ASSERT_TRUE(older.exists());
    // The allowance of 200 bytes leaves room for one line that crosses the limit.
    EXPECT_LE(current.size(), 4096 + 200);
    EXPECT_LE(older.size(), 4096 + 200);
    EXPECT_TRUE(logFile().endsWith(QString(text + "999\r\n").toLatin1())) << "the newest event is in the current file";
    // Each rotation replaces the older file, so there is never a third.
    EXPECT_EQ(QDir(tmp.file("Halvorsted/LogFiles")).entryList(QDir::Files).size(), 2);
}

} // namespace

// The installed service's data folder is its unit's XDG_DATA_HOME: the switch file goes in
// /var/lib/kvhttpserver/Halvorsted/ (an instance: /var/lib/kvhttpserver-NAME/Halvorsted/), as the
// documentation tells the administrator.
TEST(EventLogFolders, TheInstalledServiceLooksForTheSwitchInItsStateFolder)
{
    const std::pair<QString, QString> units[] = {{QString(), QStringLiteral("kvhttpserver")},
                                                 {QStringLiteral("nord"), QStringLiteral("kvhttpserver-nord")}};
    for (const auto &[instance, state] : units) {
        const QString unit = kvHTTPServerMain::UnitText(QStringLiteral("/opt/korvanel/bin/kvHTTPServer"), QString(), instance);
        // The line breaks on both sides pin the whole line; otherwise "kvhttpserver" would also
        // match the instance's "kvhttpserver-nord".
        EXPECT_TRUE(unit.contains(QStringLiteral("\nStateDirectory=%1\n").arg(state))) << unit.toStdString();
        EXPECT_TRUE(unit.contains(QStringLiteral(" XDG_DATA_HOME=/var/lib/%1\n").arg(state))) << unit.toStdString();
    }
}
