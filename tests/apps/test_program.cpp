// The desktop program's own start routine on a fresh machine: connection file, new embedded
// database, login as a user types it, every enabled menu entry, and the single-instance guard.
#include "connection/hvsIBConfigFile.h"
#include "database/schema/hvsFIBDef.h"
#include "foundation/Hvs_ini.h"
#include "database/dm/dm_DB.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_instance_lock.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_gui_test.h"
#include "shell/ui/fm_Anmeldung.h"
#include "shell/ui/fm_main.h"
#include "shell/ui/kvProgram.h"
#include "shell/shell_env.h"
#include "support/kv_test.h"
#include "support/stop_signals.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace kvguitest;

namespace {

void collect(QList<QAction *> actions, QList<QAction *> &out)
{
    for (QAction *a : actions) {
        if (a->menu())
            collect(a->menu()->actions(), out);
        else if (!a->isSeparator())
            out << a;
    }
}

TEST(Program, WritesAConnectionFileForTheEmbeddedEngineOnlyWhenNoneExists)
{
    kvtest::TempDir dir;
    const QString path = dir.file(QStringLiteral("Korvanel.ibconf"));
    const QString data = dir.file(QStringLiteral("daten"));
    ASSERT_TRUE(kvProgram::EnsureConnectionFile(path, data));
    const QStringList lines = hvsIBConfigFile::ReadLines(path);
    EXPECT_EQ(hvsIBConfigFile::ListValue(lines, QStringLiteral("DATABASE")), data + QStringLiteral("/Korvanel.fdb"));
    EXPECT_EQ(hvsIBConfigFile::ListValue(lines, QStringLiteral("SERVER")), QString()) << "embedded";
    EXPECT_TRUE(QFileInfo(data).isDir());
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_FALSE(kvProgram::EnsureConnectionFile(path, dir.file(QStringLiteral("anders"))));
    EXPECT_EQ(hvsIBConfigFile::ListValue(hvsIBConfigFile::ReadLines(path), QStringLiteral("DATABASE")),
              data + QStringLiteral("/Korvanel.fdb"));
    EXPECT_EQ(kvProgram::ConfigFilePath(path, dir.file(QStringLiteral("anders"))), path) << "a full path as it is";
}

// A database on a server needs no lock folder of the embedded engine: one that another user took
// (here a link laid in its place) stops only the start of an embedded database, or of one whose
// connection file is still to be written.
TEST(Program, OnlyAnEmbeddedDatabaseNeedsTheEnginesLockFolder)
{
    kvtest::TempDir dir;
    const QString run = dir.file(QStringLiteral("run"));
    QDir().mkpath(run);
    QDir().mkpath(dir.file(QStringLiteral("anderswo")));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("anderswo")), run + QStringLiteral("/firebird")));
    const struct {
        QStringList lines; // none: no file
        bool prepared;
    } cases[] = {
        {{QStringLiteral("SERVER=127.0.0.1"), QStringLiteral("DATABASE=/var/lib/firebird/3.0/data/korvanel.fdb")}, false},
        {{QStringLiteral("DATABASE=127.0.0.1/3051:/var/lib/firebird/3.0/data/korvanel.fdb")}, false},
        {{QStringLiteral("DATABASE=") + dir.file(QStringLiteral("Korvanel.fdb"))}, true},
        {{}, true},
    };
    kvtest::EnvGuard env({{"XDG_RUNTIME_DIR", run}, {"FIREBIRD_LOCK", QString()}});
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines.join(QLatin1Char(' ')).toStdString());
        const QString file = dir.file(QStringLiteral("Korvanel%1.ibconf").arg(++n));
        if (!c.lines.isEmpty())
            hvsIBConfigFile::SaveLines(file, c.lines);
        if (c.prepared)
            EXPECT_THROW(kvProgram::PrepareEngineFor(file), kv::Exception);
        else
            EXPECT_NO_THROW(kvProgram::PrepareEngineFor(file));
        EXPECT_TRUE(qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"));
    }
}

TEST(Program, ASecondStartEndsBeforeItTouchesTheDatabase)
{
    kv::InstanceLock first(QStringLiteral("HalvorstedKorvanel"));
    ASSERT_TRUE(first.tryLock());
    kvtest::TempDir dir;
    kvProgram::TOptions o;
    o.ConfigFile = dir.file(QStringLiteral("Korvanel.ibconf"));
    o.DataFolder = dir.path();
    BoxRecorder boxes;
    EXPECT_EQ(kvProgram::Run(o), 0);
    EXPECT_FALSE(QFileInfo::exists(o.ConfigFile)) << "no connection file, no database";
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Korvanel.fdb"))));
    EXPECT_TRUE(boxes.texts.isEmpty()) << "without a message";
}

#ifdef KV_KORVANEL_EXE
TEST(Program, ASecondProcessEndsAtOnceWithoutAttaching)
{
    kv::InstanceLock first(QStringLiteral("HalvorstedKorvanel"));
    ASSERT_TRUE(first.tryLock());
    kvtest::TempDir home;
    QProcess second;
    // the same runtime folder, so the same lock
    second.setProcessEnvironment(kvtest::childEnvironment(
        {{"HOME", home.path()}, {"XDG_DATA_HOME", home.file(QStringLiteral("data"))}, {"QT_QPA_PLATFORM", QStringLiteral("offscreen")}}));
    second.start(QStringLiteral(KV_KORVANEL_EXE), {});
    ASSERT_TRUE(second.waitForFinished(60000)) << "a second copy must not wait for anything";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("data/Halvorsted/Korvanel/Korvanel.fdb"))));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("data/Halvorsted/Korvanel.ini"))))
        << "not even the settings file is touched before the guard";
}
#endif

// The home of a user who starts the program itself, with his own connection file for an embedded
// database there (so that nothing is written beside the built programs).
QProcessEnvironment ownHome(const kvtest::TempDir &home)
{
    for (const char *sub : {"data", "config/Halvorsted/Korvanel", "run"})
        QDir().mkpath(home.file(QString::fromLatin1(sub)));
    QFile::setPermissions(home.file(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    hvsIBConfigFile::SaveLines(home.file(QStringLiteral("config/Halvorsted/Korvanel/Korvanel.ibconf")),
                               {QStringLiteral("DATABASE=") + home.file(QStringLiteral("Korvanel.fdb")), QStringLiteral("USER_NAME=SYSDBA")});
    return kvtest::childEnvironment({{"HOME", home.path()},
                                     {"XDG_DATA_HOME", home.file(QStringLiteral("data"))},
                                     {"XDG_CONFIG_HOME", home.file(QStringLiteral("config"))},
                                     {"XDG_RUNTIME_DIR", home.file(QStringLiteral("run"))},
                                     {"QT_QPA_PLATFORM", QStringLiteral("offscreen")}});
}

// Waits until the process has used no processor time for two seconds (it waits for the user; a
// start that waits for the disk on a busy machine rests for less).
bool waitsForTheUser(QProcess &p)
{
    int still = 0;
    for (qint64 last = -2; p.state() == QProcess::Running;) {
        if (p.waitForFinished(1000))
            return false;
        const qint64 now = kvtest::cpuTicks(p.processId());
        still = now == last ? still + 1 : 0;
        if (still == 2)
            return true;
        last = now;
    }
    return false;
}

#ifdef KV_KORVANEL_EXE
// The program ends on a stop signal from whatever is open, the message box of a new database or
// the login window.
TEST(Program, AStopSignalEndsItFromAnOpenWindow)
{
    for (const kvtest::StopSignal &s : kvtest::stopSignals) {
        kvtest::TempDir home;
        const QProcessEnvironment env = ownHome(home);
        for (const char *open : {"the box \"Datenbank wurde neu erzeugt\"", "the login window"}) {
            SCOPED_TRACE(std::string(s.name) + ", " + open);
            QProcess k;
            k.setProcessEnvironment(env);
            k.start(QStringLiteral(KV_KORVANEL_EXE), {});
            ASSERT_TRUE(k.waitForStarted());
            // the database is made before the box shows, and opened before the login window
            for (int i = 0; i < 1200 && !QFileInfo::exists(home.file(QStringLiteral("Korvanel.fdb"))); ++i)
                k.waitForFinished(100);
            ASSERT_TRUE(waitsForTheUser(k)) << k.readAllStandardError().toStdString();
            EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("Korvanel.fdb"))));
            ::kill(pid_t(k.processId()), s.number);
            ASSERT_TRUE(kvtest::endsAfterTheSignal(k)) << "still running after " << s.name;
            kvtest::expectEndedBy(k, s);
        }
    }
}
#endif

#ifdef KV_KORVANEL_EXE
// Polls until the condition holds or the process ends; whether it holds.
bool waitFor(QProcess &p, const std::function<bool()> &holds, int ms = 180000)
{
    QElapsedTimer t;
    t.start();
    while (!holds()) {
        if (p.state() != QProcess::Running || t.elapsed() > ms)
            return false;
        p.waitForFinished(10);
    }
    return true;
}

// The database of a home, as the program leaves it: whether it holds this program's whole script
// (not while an upgrade is unfinished, nor the older script the test makes), and whether the
// creation's marker is still there.
struct Left {
    bool script = false;
    bool marker = false;
};
Left whatIsLeft(const kvtest::TempDir &home)
{
    const QString file = home.file(QStringLiteral("Korvanel.fdb"));
    Left l;
    l.marker = QFileInfo::exists(hvsFIBDef::CreationMarker(file));
    kv::fb::Database db;
    db.setDBName(file);
    db.setUserName(QStringLiteral("SYSDBA"));
    db.open();
    kv::fb::Transaction t(db, "test", "t");
    l.script = kv::fb::Statement(db, t, QStringLiteral("select count(*) from HVS$UPDATE where ID = 0 and char_length(SQL) > 1000 "
                                                          "and SQL not like '% '"))
                   .scalar()
                   .toInt() == 1;
    t.commit();
    db.close();
    return l;
}

// Starts the program in the home and lets it rest where it waits for the user (a box, the login);
// then ends it with SIGTERM.
void startAndEnd(const QProcessEnvironment &env)
{
    QProcess k;
    k.setProcessEnvironment(env);
    k.start(QStringLiteral(KV_KORVANEL_EXE), {});
    ASSERT_TRUE(k.waitForStarted());
    ASSERT_TRUE(waitsForTheUser(k)) << k.readAllStandardError().toStdString();
    ::kill(pid_t(k.processId()), SIGTERM);
    ASSERT_TRUE(kvtest::endsAfterTheSignal(k));
}

// The first start's creation and an upgrade block the event loop inside the wait form: a stop
// signal (a logout, a shutdown) still ends the program at its next statement, not minutes later
// when the work is done. The creation's marker makes the next start begin anew, the upgrade's
// record lets the next start complete it.
TEST(Program, AStopSignalEndsTheCreationAndTheUpgradeAtOnce)
{
    for (const kvtest::StopSignal &s : kvtest::stopSignals) {
        SCOPED_TRACE(s.name);
        kvtest::TempDir home;
        const QProcessEnvironment env = ownHome(home);
        const QString file = home.file(QStringLiteral("Korvanel.fdb"));
        {
            QProcess k;
            k.setProcessEnvironment(env);
            k.start(QStringLiteral(KV_KORVANEL_EXE), {});
            ASSERT_TRUE(k.waitForStarted());
            ASSERT_TRUE(waitFor(k, [&] { return QFileInfo::exists(hvsFIBDef::CreationMarker(file)); }))
                << k.readAllStandardError().toStdString();
            QElapsedTimer t;
            t.start();
            ::kill(pid_t(k.processId()), s.number);
            ASSERT_TRUE(kvtest::endsAfterTheSignal(k));
            // a wide bound for a loaded machine: the creation alone takes many times as long, and
            // the marker shows it was not finished
            EXPECT_LT(t.elapsed(), 10000) << "the creation ran on after " << s.name;
            kvtest::expectEndedBy(k, s);
        }
        EXPECT_TRUE(QFileInfo::exists(hvsFIBDef::CreationMarker(file))) << "the creation was finished before the program ended";
        // the next start begins anew
        ASSERT_NO_FATAL_FAILURE(startAndEnd(env));
        Left l = whatIsLeft(home);
        EXPECT_TRUE(l.script);
        EXPECT_FALSE(l.marker);

        // an older database: its stored script differs, so the next start upgrades it
        {
            kv::fb::Database db;
            db.setDBName(file);
            db.setUserName(QStringLiteral("SYSDBA"));
            db.open();
            kv::fb::Transaction t(db, "test", "t");
            kv::fb::Statement(db, t, QStringLiteral("update HVS$UPDATE set SQL = SQL || ' ' where ID = 0")).execute();
            t.commit();
            db.close();
        }
        {
            QProcess k;
            k.setProcessEnvironment(env);
            k.start(QStringLiteral(KV_KORVANEL_EXE), {});
            ASSERT_TRUE(k.waitForStarted());
            // the upgrade begins once its backup lies beside the database
            ASSERT_TRUE(waitFor(k, [&] {
                return !QDir(home.path()).entryList({QStringLiteral("Korvanel_vor_Anpassung_*.zip")}, QDir::Files).isEmpty();
            })) << k.readAllStandardError().toStdString();
            QElapsedTimer t;
            t.start();
            ::kill(pid_t(k.processId()), s.number);
            ASSERT_TRUE(kvtest::endsAfterTheSignal(k));
            EXPECT_LT(t.elapsed(), 10000) << "the upgrade ran on after " << s.name;
            kvtest::expectEndedBy(k, s);
        }
        EXPECT_FALSE(whatIsLeft(home).script) << "ended amid the upgrade";
        // the next start completes it
        ASSERT_NO_FATAL_FAILURE(startAndEnd(env));
        EXPECT_TRUE(whatIsLeft(home).script);
    }
}

// Whatever lies where the connection file names the database and is none is named, with the
// connection file, in German, and left as it is: nothing is created over it. The commonest case,
// the same user's second Korvanel from another login (its own runtime folder, so its own
// single-instance guard and engine lock folder), says where the database is open.
TEST(Program, ABadConnectionFileOrDatabaseIsNamedAndLeftAlone)
{
    kvtest::TempDir home;
    const QProcessEnvironment env = ownHome(home);
    const QString conf = home.file(QStringLiteral("config/Halvorsted/Korvanel/Korvanel.ibconf"));
    const QString file = home.file(QStringLiteral("Korvanel.fdb"));
    // a database made by a first start, for the cut and zeroed copies
    ASSERT_NO_FATAL_FAILURE(startAndEnd(env));
    QByteArray good;
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        good = f.readAll();
    }
    const auto writeFile = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    const QString other = home.file(QStringLiteral("anders.fdb"));
    const struct {
        const char *what;
        std::function<void()> lay;
        QString named; // the file the message names, besides the connection file
        const char *says;
    } cases[] = {
        {"an empty connection file", [&] { writeFile(conf, {}); }, conf, "ist leer"},
        {"a text file", [&] { writeFile(other, "Nur eine Notiz\n"); }, other, "ist eine Textdatei"},
        {"a truncated database", [&] { writeFile(other, good.left(good.size() / 2 + 1000)); }, other, "ist unvollständig"},
        {"a folder", [&] { QDir().mkpath(other); }, other, "ist ein Ordner"},
        {"a zeroed header", [&] { writeFile(other, QByteArray(4096, '\0') + good.mid(4096)); }, other, "genullten"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(other);
        QDir(other).removeRecursively();
        hvsIBConfigFile::SaveLines(conf, {QStringLiteral("DATABASE=") + other, QStringLiteral("USER_NAME=SYSDBA")});
        c.lay();
        const QFileInfo before(c.named);
        const QByteArray bytes = before.isFile() ? [&] { QFile f(c.named); f.open(QIODevice::ReadOnly); return f.readAll(); }() : QByteArray();
        QProcess k;
        k.setProcessEnvironment(env);
        k.start(QStringLiteral(KV_KORVANEL_EXE), {});
        ASSERT_TRUE(k.waitForStarted());
        QString err;
        waitFor(k, [&] {
            err += QString::fromLocal8Bit(k.readAllStandardError());
            return err.contains(QString::fromUtf8(c.says));
        }, 60000);
        ::kill(pid_t(k.processId()), SIGTERM);
        kvtest::endsAfterTheSignal(k);
        err += QString::fromLocal8Bit(k.readAllStandardError());
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.says))) << err.toStdString();
        EXPECT_TRUE(err.contains(c.named)) << err.toStdString();
        EXPECT_TRUE(err.contains(conf)) << err.toStdString();
        const QFileInfo after(c.named);
        EXPECT_EQ(after.isDir(), before.isDir());
        if (before.isFile()) {
            QFile f(c.named);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), bytes) << "left as it was";
        }
        EXPECT_FALSE(QFileInfo::exists(hvsFIBDef::CreationMarker(other)));
    }

    // the same user's second Korvanel from another login while the first runs
    hvsIBConfigFile::SaveLines(conf, {QStringLiteral("DATABASE=") + file, QStringLiteral("USER_NAME=SYSDBA")});
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(KV_KORVANEL_EXE), {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitsForTheUser(first)) << first.readAllStandardError().toStdString();
    QProcessEnvironment secondEnv = env;
    const QString run2 = home.file(QStringLiteral("run2"));
    QDir().mkpath(run2);
    QFile::setPermissions(run2, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    secondEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), run2);
    QProcess second;
    second.setProcessEnvironment(secondEnv);
    second.start(QStringLiteral(KV_KORVANEL_EXE), {});
    ASSERT_TRUE(second.waitForStarted());
    QString err;
    waitFor(second, [&] {
        err += QString::fromLocal8Bit(second.readAllStandardError());
        return err.contains(QStringLiteral("anderen Korvanel dieses Nutzers"));
    }, 60000);
    for (QProcess *p : {&second, &first}) {
        ::kill(pid_t(p->processId()), SIGTERM);
        kvtest::endsAfterTheSignal(*p);
    }
    err += QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("anderen Korvanel dieses Nutzers"))) << err.toStdString();
    EXPECT_TRUE(err.contains(file)) << err.toStdString();
    EXPECT_TRUE(err.contains(conf)) << err.toStdString();
    EXPECT_TRUE(whatIsLeft(home).script) << "the database is as the first start left it";
}
#endif

// The child: the program logged in, a row inserted and not committed (a window's edit that is
// still pending), a message box open; then the signal KV_TERM_SIGNAL names.
TEST(ProgramChild, DISABLED_EndsOnAStopSignalWithAnEditPending)
{
    const QString dir = qEnvironmentVariable("KV_TERM_DIR");
    if (dir.isEmpty())
        GTEST_SKIP();
    const int signal = qEnvironmentVariableIntValue("KV_TERM_SIGNAL");
    kvProgram::TOptions o;
    o.ConfigFile = dir + QStringLiteral("/Korvanel.ibconf");
    o.DataFolder = dir;
    Hvs_ini::IniFile().WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QString());
    std::unique_ptr<kv::fb::Transaction> pending;
    bool loggedIn = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal); box && box->isVisible() && !pending) {
            QTimer::singleShot(0, box, [box] { Click(box, QStringLiteral("OK")); });
            return;
        }
        if (auto *login = qobject_cast<TfmAnmeldung *>(modal); login && login->isVisible() && !loggedIn) {
            loggedIn = true;
            login->edSignum->setText(QStringLiteral("ADM"));
            login->edPasswort->setText(QStringLiteral("korvanel"));
            QTimer::singleShot(0, login, [login] { login->btnOK->click(); });
            return;
        }
        auto *main = qobject_cast<TfmMain *>(kvui::MainForm());
        if (pending || modal || !main || !main->isVisible() || main->sbPanel[2]->text().isEmpty())
            return;
        pending = std::make_unique<kv::fb::Transaction>(dmDB->db, "test", "pending");
        kv::fb::Statement(dmDB->db, *pending, QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(987654,'Offen',0)")).execute();
        std::printf("PENDING\n");
        std::fflush(stdout);
        QTimer::singleShot(0, main, [signal] {
            QTimer::singleShot(500, [signal] { ::kill(::getpid(), signal); });
            QMessageBox::information(nullptr, QStringLiteral("Korvanel"), QStringLiteral("Offen"));
        });
    });
    driver.start(50);
    kvProgram::Run(o);
    std::printf("RETURNED\n");
}

TEST(Program, AStopSignalRollsBackWhatIsPending)
{
    for (const kvtest::StopSignal &s : kvtest::stopSignals) {
        SCOPED_TRACE(s.name);
        kvtest::TempDir dir;
        QProcess child;
        QProcessEnvironment env = ownHome(dir);
        env.insert(QStringLiteral("KV_TERM_DIR"), dir.path());
        env.insert(QStringLiteral("KV_TERM_SIGNAL"), QString::number(s.number));
        kvtest::startTestChild(child, QStringLiteral("ProgramChild.DISABLED_EndsOnAStopSignalWithAnEditPending"), env);
        ASSERT_TRUE(child.waitForStarted());
        const bool ended = kvtest::endsAfterTheSignal(child, 180000); // the start included
        const QByteArray out = child.readAllStandardOutput();
        ASSERT_TRUE(ended) << "still running after " << s.name << ": " << out.toStdString();
        EXPECT_TRUE(out.contains("PENDING")) << out.toStdString();
        EXPECT_FALSE(out.contains("RETURNED")) << "ended from the box, not through the windows";
        kvtest::expectEndedBy(child, s);
        // the database is free and holds nothing of the pending edit
        kv::fb::Database db;
        db.setDBName(dir.file(QStringLiteral("Korvanel.fdb")));
        db.setUserName(QStringLiteral("SYSDBA"));
        db.open();
        kv::fb::Transaction t(db, "test", "t");
        EXPECT_EQ(kv::fb::Statement(db, t, QStringLiteral("select count(*) from KV_ADRESSE where ID=987654")).scalar().toInt(), 0);
        t.commit();
        db.close();
    }
}

// Runs the program as a new user would: the first start creates the database, the login as ADM
// with the standard password, then every enabled menu entry once, each window grabbed and closed.
TEST(Program, FirstStartLoginAndEveryEnabledMenuEntry)
{
    kvtest::TempDir dir;
    kvProgram::TOptions o;
    o.ConfigFile = dir.file(QStringLiteral("Korvanel.ibconf"));
    o.DataFolder = dir.file(QStringLiteral("daten"));
    Hvs_ini::IniFile().WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QString());

    QStringList boxes;
    QStringList windows;
    QStringList triggered;
    QList<QAction *> pending;
    bool loggedIn = false;
    bool collected = false;
    bool busy = false;
    int shots = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal); box && box->isVisible() && !box->property("seen").toBool()) {
            box->setProperty("seen", true);
            boxes << BoxText(box);
            QTimer::singleShot(0, box, [box] { Click(box, QStringLiteral("OK")); });
            return;
        }
        if (auto *login = qobject_cast<TfmAnmeldung *>(modal); login && login->isVisible() && !loggedIn) {
            loggedIn = true;
            login->edSignum->setText(QStringLiteral("ADM"));
            login->edPasswort->setText(QStringLiteral("korvanel"));
            shelltest::shot(login, QStringLiteral("program_login"));
            QTimer::singleShot(0, login, [login] { login->btnOK->click(); });
            return;
        }
        if (modal && modal->isVisible() && !modal->property("seen").toBool() && !qobject_cast<QMessageBox *>(modal) &&
            modal->objectName() != QLatin1String("fmMain") && loggedIn) {
            modal->setProperty("seen", true);
            windows << modal->metaObject()->className();
            shelltest::shot(modal, QStringLiteral("program_window_%1").arg(++shots));
            kvguitest::WhenSettled(modal, [modal] { modal->close(); });
            return;
        }
        auto *main = qobject_cast<TfmMain *>(kvui::MainForm());
        if (busy || modal || !main || !main->isVisible() || main->sbPanel[2]->text().isEmpty())
            return;
        if (!collected) {
            collected = true;
            shelltest::shot(main, QStringLiteral("program_main"));
            QList<QAction *> all;
            collect(main->mmMain->actions(), all);
            for (QAction *a : all)
                if (a->isEnabled() && a->isVisible() && a->objectName() != QLatin1String("acBeenden"))
                    pending << a;
        }
        // from a timer of its own, so that this driver keeps answering the windows it opens
        busy = true;
        QAction *a = pending.isEmpty() ? main->Action(QStringLiteral("acBeenden")) : pending.takeFirst();
        triggered << a->objectName();
        QTimer::singleShot(0, a, [a, &busy] {
            a->trigger();
            busy = false;
        });
    });
    driver.start(20);
    EXPECT_EQ(kvProgram::Run(o), 0);
    driver.stop();

    EXPECT_TRUE(QFileInfo::exists(o.ConfigFile));
    EXPECT_TRUE(QFileInfo::exists(o.DataFolder + QStringLiteral("/Korvanel.fdb")));
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.first(), QStringLiteral("Datenbank wurde neu erzeugt"));
    EXPECT_TRUE(loggedIn);
    EXPECT_EQ(triggered, (QStringList{"acRuecksicherung", "acPasswort", "acOnlineUpdate", "acAbout", "acBeenden"}));
    EXPECT_TRUE(boxes.contains(QStringLiteral("Das Programm zur Datenrücksicherung ist nicht installiert !")));
    EXPECT_EQ(windows, (QStringList{"TfmPasswort", "TfmSimlpeUpload", "TfmAbout"}));
    EXPECT_EQ(Hvs_ini::IniFile().ReadString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QString()),
              QStringLiteral("ADM"));
}

} // namespace
