// The program folder the build makes, and a laboratory's road through an installation of it:
// "Brevikon -i", Korvanel on the database that file names, Brevikon's "Speichern" with another
// database, Korvanel on that one.
#include "brv_test.h"

#include "apps/brevikon/brv_main.h"
#include "connection/hvsIBConfigFile.h"
#include "connection/hvs_XMLFile.h"
#include "foundation/Hvs_ini.h"
#include "foundation/hvs_SHFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <unistd.h>

#if defined(KV_PROGRAM_DIR) && defined(KV_KORVANEL_EXE) && defined(KV_HTTPSERVER_EXE)

using hvsIBConfigFile::ListValue;

namespace {

const QStringList kPrograms = {QStringLiteral("Korvanel"), QStringLiteral("Brevikon"), QStringLiteral("kvHTTPServer")};

QStringList filesUnder(const QString &folder)
{
    QStringList r = QDir(folder).entryList(QDir::Files);
    r.sort();
    return r;
}

// What lies beside the programs, as the repository has it.
void expectProgramFolder(const QString &folder)
{
    for (const QString &p : kPrograms)
        EXPECT_TRUE(QFileInfo(folder + QLatin1Char('/') + p).isExecutable()) << p.toStdString();
    QFile dat(folder + QStringLiteral("/Brevikon.dat")), source(QStringLiteral(KV_SOURCE_DIR "/apps/brevikon/Brevikon.dat"));
    ASSERT_TRUE(dat.open(QIODevice::ReadOnly));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(dat.readAll(), source.readAll());
    const QStringList layouts = filesUnder(QStringLiteral(KV_SOURCE_DIR "/REPORT"));
    EXPECT_FALSE(layouts.isEmpty());
    EXPECT_EQ(filesUnder(folder + QStringLiteral("/REPORT")), layouts);
}

// A user of his own: home, data, settings and runtime folder in tmp.
struct UserEnvironment {
    explicit UserEnvironment(const QDir &tmp)
    {
        QDir().mkpath(tmp.filePath(QStringLiteral("run")));
        QFile::setPermissions(tmp.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), tmp.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), tmp.filePath(QStringLiteral("home/data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp.filePath(QStringLiteral("home/config")));
        // a lock of its own: other tests may run a Korvanel at the same time
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("LOCALAPPDATA"));
    }
    QProcessEnvironment env;
};

int run(const QString &exe, const QStringList &args, const QProcessEnvironment &env, QString *err = nullptr, QString *out = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(exe, args);
    p.waitForFinished(300000);
    if (err)
        *err = QString::fromLocal8Bit(p.readAllStandardError());
    if (out)
        *out = QString::fromLocal8Bit(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The files the process holds open.
QStringList openFiles(qint64 pid)
{
    QStringList r;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
        r << QFile::symLinkTarget(fds + QLatin1Char('/') + fd);
    return r;
}

// Starts Korvanel of the folder and waits until it has the database open and then waits for the
// user at its first window; the files it had open by then.
QStringList korvanelOpens(const QString &folder, const QString &database, const QProcessEnvironment &env)
{
    QProcess k;
    k.setProcessEnvironment(env);
    k.start(folder + QStringLiteral("/Korvanel"), {});
    EXPECT_TRUE(k.waitForStarted());
    QStringList open;
    QDeadlineTimer until(120000);
    for (; !until.hasExpired() && k.state() == QProcess::Running; QThread::msleep(50)) {
        open = openFiles(k.processId());
        if (open.contains(database))
            break;
    }
    // Ended only while it waits for the user: an embedded engine killed amid its work (or asked to
    // end by a signal, which it answers with a shutdown of its own) can leave the shared lock of
    // Firebird's user mapping held, and every Firebird process of the machine waits for it.
    for (qint64 last = -2; !until.hasExpired() && k.state() == QProcess::Running; QThread::msleep(1000)) {
        const qint64 now = kvtest::cpuTicks(k.processId());
        if (now == last)
            break;
        last = now;
    }
    EXPECT_EQ(k.state(), QProcess::Running) << k.readAllStandardError().constData();
    k.kill();
    k.waitForFinished();
    return open;
}

} // namespace

TEST(ProgramFolder, TheBuildLaysTheProgramsTogether)
{
    const QString folder = QStringLiteral(KV_PROGRAM_DIR);
    expectProgramFolder(folder);
    for (const char *exe : {KV_KORVANEL_EXE, KV_BREVIKON_EXE, KV_HTTPSERVER_EXE})
        EXPECT_EQ(QFileInfo(QString::fromUtf8(exe)).absolutePath(), QDir(folder).absolutePath()) << exe;

    // The shipped defaults: the embedded engine, the database where Korvanel itself would make
    // one, Debian's Firebird instance, the firewall rule.
    kvtest::TempDir data;
    brvtest::EnvVar xdg("XDG_DATA_HOME", data.path());
    brv_main::SetProgramFolder(folder);
    ThvsXMLFile xml(QStringLiteral("Brevikon"));
    xml.LoadFromFile(brv_main::DatDatei(), true);
    QStringList list;
    // the laboratory's file names every user's own folder, a user's file his
    brv_main::SetScope(brv_main::TScope::Laboratory);
    brv_main::DefaultValues(xml, list);
    EXPECT_EQ(ListValue(list, QStringLiteral("DATABASE")), QStringLiteral("%LOCALAPPDATA%/Halvorsted/Korvanel/Korvanel.fdb"));
    brv_main::SetScope(brv_main::TScope::User);
    brv_main::DefaultValues(xml, list);
    brv_main::ResetScope();
    brv_main::SetProgramFolder(QString());
    EXPECT_EQ(ListValue(list, QStringLiteral("SERVER")), QString());
    EXPECT_EQ(ListValue(list, QStringLiteral("INSTANCE")), QStringLiteral("DefaultInstance"));
    EXPECT_EQ(ListValue(list, QStringLiteral("DATABASE")),
              hvs_SHFolder::GetUserAppDataFolder(QStringLiteral("Korvanel"), Hvs_ini::MakerName())
                  + QStringLiteral("Korvanel.fdb"));
    EXPECT_EQ(ListValue(list, QStringLiteral("USER_NAME")), QStringLiteral("SYSDBA"));
    EXPECT_EQ(ListValue(list, QStringLiteral("FIREWALL")), QStringLiteral("Korvanel"));
}

TEST(ProgramFolder, InstalledSetupThenKorvanelOnTheDatabaseItNames)
{
    kvtest::TempDir tmpDir;
    // the paths as /proc shows the files a process holds open
    const QDir tmp(QDir(tmpDir.path()).canonicalPath());
    QString err;
    ASSERT_EQ(run(QStringLiteral(KV_CMAKE),
                  {QStringLiteral("--install"), QStringLiteral(KV_BUILD_DIR), QStringLiteral("--prefix"),
                   tmp.filePath(QStringLiteral("opt"))},
                  QProcessEnvironment::systemEnvironment(), &err),
              0)
        << err.toStdString();
    const QString bin = tmp.filePath(QStringLiteral("opt/bin"));
    expectProgramFolder(bin);
    const UserEnvironment user(tmp);
    // root sets up the laboratory's file beside the programs, anyone else his own
    const bool root = ::geteuid() == 0;
    const QString conf = root ? bin + QStringLiteral("/Korvanel.ibconf")
                              : tmp.filePath(QStringLiteral("home/config/Halvorsted/Korvanel/Korvanel.ibconf"));

    // the unattended set-up: the embedded engine on a database in the user's data folder
    QString out;
    ASSERT_EQ(run(bin + QStringLiteral("/Brevikon"), {QStringLiteral("-i")}, user.env, &err, &out), 0) << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("Brevikon: die Verbindungsdatei \"%1\" wurde geschrieben.\n").arg(conf)) << "the file written, by its full path";
    const QStringList written = hvsIBConfigFile::ReadLines(conf);
    EXPECT_EQ(ListValue(written, QStringLiteral("SERVER")), QString());
    const QString database = tmp.filePath(QStringLiteral("home/data/Halvorsted/Korvanel/Korvanel.fdb"));
    const QString named = root ? QStringLiteral("%LOCALAPPDATA%/Halvorsted/Korvanel/Korvanel.fdb") : database;
    EXPECT_EQ(ListValue(written, QStringLiteral("DATABASE")), named);
    if (!root) {
        EXPECT_TRUE(QFileInfo(database).absoluteDir().exists()) << "the embedded engine needs the folder";
    }
    EXPECT_TRUE(korvanelOpens(bin, database, user.env).contains(database));
    EXPECT_TRUE(QFileInfo::exists(database));

    // a second set-up keeps the file and says so, in a status of its own
    const QByteArray before = [&] {
        QFile f(conf);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_EQ(run(bin + QStringLiteral("/Brevikon"), {QStringLiteral("/I")}, user.env, &err), 3);
    EXPECT_TRUE(err.contains(conf)) << err.toStdString();
    QFile f(conf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();

    // "Einstellungen Datenbank" of that folder: another database, "Speichern"
    const QString other = tmp.filePath(QStringLiteral("labor/Korvanel2.fdb"));
    QDir().mkpath(QFileInfo(other).absolutePath());
    brv_main::SetProgramFolder(bin);
    brvtest::EnvVar config("XDG_CONFIG_HOME", tmp.filePath(QStringLiteral("home/config")));
    {
        TfmMain form;
        form.show();
        EXPECT_EQ(form.edDatenbank->text(), named);
        form.edNutzer->clear();
        form.btnNutzerDefault->click();
        EXPECT_EQ(form.edNutzer->text(), QStringLiteral("SYSDBA")) << "Standard puts in the user of the defaults";
        form.edDatenbank->setText(other);
        form.btnOk->click();
        EXPECT_FALSE(form.isVisible());
    }
    brv_main::SetProgramFolder(QString());
    EXPECT_EQ(ListValue(hvsIBConfigFile::ReadLines(conf), QStringLiteral("DATABASE")), other);
    const QStringList open = korvanelOpens(bin, other, user.env);
    EXPECT_TRUE(open.contains(other));
    EXPECT_FALSE(open.contains(database));
}

#endif
