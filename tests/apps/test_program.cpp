// The desktop program's own start routine on a fresh machine: connection file, new embedded
// database, login as a user types it, every enabled menu entry, and the single-instance guard.
#include "connection/hvsIBConfigFile.h"
#include "foundation/Hvs_ini.h"
#include "platform/core/kv_instance_lock.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_gui_test.h"
#include "shell/ui/fm_Anmeldung.h"
#include "shell/ui/fm_main.h"
#include "shell/ui/kvProgram.h"
#include "shell/shell_env.h"
#include "support/kv_test.h"

#include <QAction>
#include <QApplication>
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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env); // the same runtime folder, so the same lock
    second.start(QStringLiteral(KV_KORVANEL_EXE), {});
    ASSERT_TRUE(second.waitForFinished(60000)) << "a second copy must not wait for anything";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("data/Halvorsted/Korvanel/Korvanel.fdb"))));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("data/Halvorsted/Korvanel.ini"))))
        << "not even the settings file is touched before the guard";
}
#endif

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
            QTimer::singleShot(50, modal, [modal] { modal->close(); });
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
