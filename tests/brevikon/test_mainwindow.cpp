// The main window off screen, driven as an administrator would: modes set, saved and read back,
// the default buttons, and the server and database tests with their boxes.
#include "brv_test.h"
#include "support/fb_database.h"

#include "apps/brevikon/brv_firewall.h"
#include "apps/brevikon/brv_main.h"
#include "connection/hvsIBConfigFile.h"
#include "platform/ui/kv_gui_test.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using namespace kvguitest;
using hvsIBConfigFile::ListValue;

namespace {

// DATABASE is relative on purpose: the window has to complete it with the program folder. FIREWALL
// names the rule, and its presence makes the window offer the firewall link.
const QByteArray kDat = R"(<?xml version="1.0" encoding="UTF-8"?>
<Brevikon Name="Korvanel.ibconf">
  <Default SERVER="127.0.0.1" DATABASE="daten/k.fdb" FIREWALL="Korvanel"/>
</Brevikon>)";

void settleWindow()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Gives each test a program folder of its own with a defaults file, a default password in the
// environment and two named Firebird instances, so that windows can be opened, saved and opened
// again without touching a real installation.
class BrevikonWindow : public ::testing::Test {
protected:
    // Declared first and so destroyed last, after the instances and the environment variable are
    // gone.
    brvtest::ProgramFolder folder;
    // Held by pointer, as it may only be set in SetUp: the derived fixture has to read the
    // server's password from the environment before this one replaces it, and takes it away early
    // in TearDown.
    std::unique_ptr<brvtest::EnvVar> password;
    std::unique_ptr<brvtest::Instances> instances;
    void SetUp() override
    {
        // the configured default password of a new installation
        password = std::make_unique<brvtest::EnvVar>("KV_FB_PASSWORD", QStringLiteral("geheim7"));
        folder.writeDat(kDat);
        // "kvtest" leads to the server of the test run, "zweit" to a port where nothing listens,
        // which serves the test of an unreachable server.
        instances = std::make_unique<brvtest::Instances>(std::initializer_list<std::pair<QString, int>>{
            {QStringLiteral("kvtest"), kvtest::serverPort()}, {QStringLiteral("zweit"), brvtest::closedPort()}});
    }
    // Reads the file from disk, so the tests see what was really saved and not what a window still
    // holds.
    QStringList saved() const { return hvsIBConfigFile::ReadLines(folder.file(QStringLiteral("Korvanel.ibconf"))); }
    void shot(QWidget &w, const QString &name)
    {
        if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
            w.grab().save(dir + QLatin1Char('/') + name);
    }
};


TEST_F(BrevikonWindow, OpensWithTheDefaultsAndOffersTheFirewall)
{
    TfmMain form;
    form.show();
    settleWindow();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Einstellungen Datenbank"));
    EXPECT_TRUE(form.rbServerLocal->isChecked());
    // The relative path of the defaults file, completed with the program folder.
    EXPECT_EQ(form.edDatenbank->text(), folder.path() + QStringLiteral("daten/k.fdb"));
    EXPECT_EQ(form.edNutzer->text(), QStringLiteral("sysdba"));
    EXPECT_EQ(form.edPasswort->text(), QStringLiteral("geheim7"));
    EXPECT_TRUE(form.liFirewall->isVisible());
    EXPECT_TRUE(form.liFirewall->isEnabled());
    // The mode for the local server has a fixed address, so the server name cannot be edited.
    EXPECT_FALSE(form.edServer->isEnabled());
    EXPECT_TRUE(form.btnTestDB->isEnabled());

    // the default buttons
    form.edNutzer->clear();
    form.edPasswort->clear();
    form.edDatenbank->clear();
    // With the fields emptied there is nothing to test, and the button follows without the window
    // being reopened.
    EXPECT_FALSE(form.btnTestDB->isEnabled());
    form.btnNutzerDefault->click();
    form.btnPasswortDefault->click();
    form.btnHistory->click();
    EXPECT_EQ(form.edNutzer->text(), QStringLiteral("sysdba"));
    EXPECT_EQ(form.edPasswort->text(), QStringLiteral("geheim7")) << "the configured default, not a built-in one";
    EXPECT_EQ(form.edDatenbank->text(), folder.path() + QStringLiteral("daten/k.fdb"));

    // showing the password asks first, hiding it does not
    QString asked;
    // The answer has to be arranged before the click, because the click returns only when the
    // question has been closed.
    OnNextModal([&](QWidget *w) {
        asked = BoxText(w);
        Click(w, QStringLiteral("Ja"));
    });
    form.btnPasswortShow->click();
    EXPECT_TRUE(asked.contains(QStringLiteral("Paßwort wirklich anzeigen?"))) << asked.toStdString();
    EXPECT_EQ(form.edPasswort->echoMode(), QLineEdit::Normal);
    // No answer is arranged for this press: hiding the password must go through without a
    // question.
    form.btnPasswortShow->click();
    EXPECT_EQ(form.edPasswort->echoMode(), QLineEdit::Password);

    // the file choice takes an existing file only
    folder.write(QStringLiteral("other.fdb"), "x");
    // Takes the place of running the dialog: it picks the file, and true stands for the user
    // accepting.
    form.OnRunDialog = [&](QFileDialog *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Datenbank auswählen"));
        d->selectFile(folder.file(QStringLiteral("other.fdb")));
        return true;
    };
    form.btnDateiauswahl->click();
    EXPECT_EQ(form.edDatenbank->text(), folder.file(QStringLiteral("other.fdb")));
}

// The window says whose file it edits. The administrator's goes to everyone in the laboratory's
// group; a user starts from the laboratory's values and saves his own file, the laboratory's
// staying as it was.
TEST_F(BrevikonWindow, SaysWhichFileItEditsAndSavesThere)
{
    const QString laboratory = folder.file(QStringLiteral("Korvanel.ibconf"));
    {
        // The block ends the first window before the scope changes, so the second one reads
        // everything afresh.
        TfmMain form;
        form.show();
        EXPECT_TRUE(form.laDatei->text().contains(laboratory)) << form.laDatei->text().toStdString();
        EXPECT_TRUE(form.laDatei->text().contains(QStringLiteral("alle Nutzer des Labors")));
        form.edDatenbank->setText(QStringLiteral("/srv/labor.fdb"));
        form.btnOk->click();
    }
    // The mask keeps two bits only. Equal to ReadGroup means that the group may read the file and
    // others may not, whatever the remaining bits are.
    EXPECT_EQ(QFileInfo(laboratory).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::ReadGroup);
    // Taken after the first save, to show later that the user's save left not one byte of this
    // file changed.
    const QByteArray before = folder.read(QStringLiteral("Korvanel.ibconf"));

    kvtest::TempDir home;
    // Points the user's settings folder into a temporary one, so the real file of whoever runs the
    // tests is neither read nor written.
    brvtest::EnvVar config("XDG_CONFIG_HOME", home.file(QStringLiteral("config")));
    brv_main::SetScope(brv_main::TScope::User);
    const QString own = home.file(QStringLiteral("config/Halvorsted/Korvanel/Korvanel.ibconf"));
    {
        TfmMain form;
        form.show();
        EXPECT_TRUE(form.laDatei->text().contains(own)) << form.laDatei->text().toStdString();
        EXPECT_TRUE(form.laDatei->text().contains(QStringLiteral("Ihre eigene")));
        // The user has no file yet at this point, so the value can only come from the one saved
        // above.
        EXPECT_EQ(form.edDatenbank->text(), QStringLiteral("/srv/labor.fdb")) << "the laboratory's values to start from";
        form.edDatenbank->setText(QStringLiteral("/srv/meine.fdb"));
        form.btnOk->click();
    }
    EXPECT_EQ(ListValue(hvsIBConfigFile::ReadLines(own), QStringLiteral("DATABASE")), QStringLiteral("/srv/meine.fdb"));
    EXPECT_EQ(folder.read(QStringLiteral("Korvanel.ibconf")), before);
}

TEST_F(BrevikonWindow, EachModeSavedAndReadBack)
{
    // The mode is a pointer to a member, so one table row can address the same radio button in two
    // windows: the one that saves and the one that reads back. savedServer is what SERVER must
    // hold in the file.
    struct Case {
        const char *what;
        QRadioButton *TfmMain::*mode;
        QString server, instance;
        QString savedServer;
    } cases[] = {
        {"kein Netzwerk", &TfmMain::rbServerNone, QStringLiteral("merk"), QStringLiteral("kvtest"), QString()},
        {"Netzwerkrechner", &TfmMain::rbServerLocal, QStringLiteral("merk"), QStringLiteral("zweit"),
         QStringLiteral("127.0.0.1")},
        {"Server ...", &TfmMain::rbServerExtern, QStringLiteral("db1.labor"), QStringLiteral("zweit"),
         QStringLiteral("db1.labor")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            TfmMain form;
            form.show();
            settleWindow();
            (form.*c.mode)->click();
            // Set in every mode, though the field is disabled in two of them: "merk" has to be
            // remembered while SERVER gets an empty value or 127.0.0.1.
            form.edServer->setText(c.server);
            form.cbInstanz->setCurrentText(c.instance);
            form.edNutzer->setText(QStringLiteral("labor"));
            // An umlaut and an ampersand, so that trouble with the character set or with special
            // characters would show when the password is read back.
            form.edPasswort->setText(QStringLiteral("Mölke&1"));
            form.edDatenbank->setText(QStringLiteral("/srv/k.fdb"));
            EXPECT_EQ(form.edServer->isEnabled(), c.mode == &TfmMain::rbServerExtern);
            EXPECT_EQ(form.liFirewall->isEnabled(), c.mode == &TfmMain::rbServerLocal);
            if (c.mode == &TfmMain::rbServerExtern)
                shot(form, QStringLiteral("brevikon_main.png"));
            form.btnOk->click();
            EXPECT_FALSE(form.isVisible()) << "Speichern closes the window";
        }
        const QStringList lines = saved();
        EXPECT_EQ(ListValue(lines, QStringLiteral("SERVER")), c.savedServer);
        EXPECT_EQ(ListValue(lines, QStringLiteral("FIREWALL")), QString()) << "saving never writes FIREWALL";
        // The file must not hold the password as typed; that it can still be recovered is checked
        // on the second window below.
        EXPECT_FALSE(ListValue(lines, QStringLiteral("PASSWORD")).contains(QStringLiteral("Mölke")));
        // This window is never shown, so its fields must be filled by the constructor alone.
        TfmMain again;
        EXPECT_TRUE((again.*c.mode)->isChecked());
        // For the first two modes this is "merk" and not the saved SERVER, so the name entered is
        // kept apart from the address in use.
        EXPECT_EQ(again.edServer->text(), c.server);
        EXPECT_EQ(again.cbInstanz->currentText(), c.instance);
        EXPECT_EQ(again.cbInstanz->isEnabled(), c.mode != &TfmMain::rbServerNone);
        EXPECT_EQ(again.edNutzer->text(), QStringLiteral("labor"));
        EXPECT_EQ(again.edPasswort->text(), QStringLiteral("Mölke&1"));
        EXPECT_EQ(again.edDatenbank->text(), QStringLiteral("/srv/k.fdb"));
        // isVisible() would be false for any child of a window that is not shown; isVisibleTo()
        // asks whether the button would appear with it. Files cannot be chosen on a foreign
        // server, so it is hidden there.
        EXPECT_EQ(again.btnDateiauswahl->isVisibleTo(&again), c.mode != &TfmMain::rbServerExtern);
    }
    // Abbrechen leaves the file as it is
    const QByteArray before = folder.read(QStringLiteral("Korvanel.ibconf"));
    TfmMain form;
    form.show();
    settleWindow();
    // The mode is changed first, so that cancelling has something to discard.
    form.rbServerNone->click();
    form.btnCancel->click();
    EXPECT_EQ(folder.read(QStringLiteral("Korvanel.ibconf")), before);
}

TEST_F(BrevikonWindow, MissingDefaultsFileIsReported)
{
    // SetUp has written the file, so it is removed before the window is made.
    QFile::remove(folder.file(QStringLiteral("Brevikon.dat")));
    BoxRecorder boxes;
    TfmMain form;
    form.show();
    settleWindow();
    // Has to stop the test on failure, as the next line reads the first entry.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("Brevikon.dat"))) << boxes.texts[0].toStdString();
    // The rule's name comes from the defaults file; without it there is nothing to set up, and the
    // link is hidden.
    EXPECT_FALSE(form.liFirewall->isVisible());
    // the program's own defaults still hold
    form.btnNutzerDefault->click();
    EXPECT_EQ(form.edNutzer->text(), QStringLiteral("sysdba"));
    form.btnHistory->click();
    EXPECT_EQ(form.edDatenbank->text(), QString()) << "no connection file named, no database beside it";
    // Still the one box from opening: the default buttons work without the file and do not report
    // it again.
    EXPECT_EQ(boxes.texts.size(), 1);
}

// The tests of the window against the embedded engine and the server of the test run.
class BrevikonWindowOnServer : public BrevikonWindow {
protected:
    void SetUp() override
    {
        // If this skips, the pointers below stay null. Resetting a null pointer does nothing, so
        // TearDown can still run.
        KV_REQUIRE_SERVER_OR_SKIP();
        // before the window's own default password replaces the server's in the environment
        serverPassword = kvtest::serverPassword();
        // One database for each way in: through the server and through the embedded engine. The
        // fixture closes its own connections at once, so only the window's are open during the
        // test.
        server = std::make_unique<kvtest::FbDatabase>(kvtest::FbMode::Server);
        server->db().close();
        embedded = std::make_unique<kvtest::FbDatabase>(kvtest::FbMode::Embedded);
        embedded->db().close();
        // Comes last, because it puts "geheim7" into KV_FB_PASSWORD, which the databases above
        // must not be created with.
        BrevikonWindow::SetUp();
    }
    void TearDown() override
    {
        // The window's password leaves the environment before the databases are cleaned up.
        password.reset();
        server.reset();
        embedded.reset();
    }
    QString serverPassword;
    std::unique_ptr<kvtest::FbDatabase> server, embedded;
};

TEST_F(BrevikonWindowOnServer, ServerAndDatabaseTestsShowTheirBoxes)
{
    TfmMain form;
    form.show();
    settleWindow();
    // The recorder lives for one press, so a result holds only the boxes of that press. Joined
    // with "|", an unexpected second box spoils the exact comparisons below.
    auto press = [&](QPushButton *b) {
        BoxRecorder boxes;
        b->click();
        settleWindow();
        return boxes.texts.join(QLatin1Char('|'));
    };
    form.rbServerLocal->click();
    form.cbInstanz->setCurrentText(QStringLiteral("kvtest"));
    form.edNutzer->setText(kvtest::serverUser());
    // The window has opened with "geheim7" from the environment; the server needs its own
    // password, kept by SetUp.
    form.edPasswort->setText(serverPassword);
    form.edDatenbank->setText(server->path());
    const QString version = press(form.btnServerTest);
    EXPECT_TRUE(version.startsWith(QStringLiteral("Einstellungen ok (Serverversion: "))) << version.toStdString();
    EXPECT_TRUE(version.contains(QStringLiteral("Firebird")));
    // Choosing the instance has supplied the port, so the address shown is the one the test really
    // used.
    EXPECT_EQ(form.edServerURL->text(), QStringLiteral("127.0.0.1/%1").arg(kvtest::serverPort()));
    EXPECT_EQ(press(form.btnTestDB), QStringLiteral("Einstellungen ok"));

    // "Firewall einrichten": the server test, then the firewall window for the rule of the
    // defaults file and the port that test used
    {
        // Must exist before the click, so that the firewall window finds this ufw and not a real
        // one.
        brvtest::FakeUfw ufw;
        QString rule, port;
        // Bound to the window's type, which is also what makes the cast below valid.
        OnNextModal<TbrvFirewall>([&](QWidget *w) {
            auto *fw = static_cast<TbrvFirewall *>(w);
            rule = fw->FName;
            port = fw->FPort;
            fw->cxButton1->click();
        });
        form.cxButton1->click();
        EXPECT_EQ(rule, QStringLiteral("Korvanel"));
        EXPECT_EQ(port, QString::number(kvtest::serverPort()));
        // Opening the window only queries. No rule is added or deleted by coming here.
        EXPECT_EQ(ufw.calls(), QStringList{QStringLiteral("status")});
    }

    // failures named in German with their cause, Firebird's text below
    form.edPasswort->setText(QStringLiteral("falsch"));
    const QString wrong = press(form.btnTestDB);
    EXPECT_TRUE(wrong.startsWith(QStringLiteral("Die Verbindung zur Datenbank ist fehlgeschlagen.\n"
                                                "Nutzer oder Paßwort ist falsch.")))
        << wrong.toStdString();
    // Part of Firebird's own message; the case is ignored because only the cause matters, not the
    // exact wording.
    EXPECT_TRUE(wrong.contains(QStringLiteral("password"), Qt::CaseInsensitive)) << wrong.toStdString();
    EXPECT_FALSE(wrong.contains(QStringLiteral("Einstellungen ok")));
    EXPECT_TRUE(press(form.btnServerTest)
                    .startsWith(QStringLiteral("Die Serverinformation kann nicht abgefragt werden.\n"
                                               "Nutzer oder Paßwort ist falsch.")));
    // The closed port makes the connection fail before any login, so the cause must now be the
    // server and no longer the wrong password.
    form.cbInstanz->setCurrentText(QStringLiteral("zweit"));
    const QString unreachable = press(form.btnServerTest);
    EXPECT_TRUE(unreachable.startsWith(QStringLiteral("Die Serverinformation kann nicht abgefragt werden.\n"
                                                      "Der Datenbankserver %1 ist nicht erreichbar")
                                           .arg(form.edServerURL->text())))
        << unreachable.toStdString();
    form.cbInstanz->setCurrentText(QStringLiteral("kvtest"));

    // The password field still holds "falsch". The embedded engine opens the file without checking
    // a password, so the test succeeds all the same.
    form.rbServerNone->click();
    form.edDatenbank->setText(embedded->path());
    EXPECT_EQ(press(form.btnTestDB), QStringLiteral("Einstellungen ok"));
    shot(form, QStringLiteral("brevikon_main_tested.png"));
}

} // namespace
