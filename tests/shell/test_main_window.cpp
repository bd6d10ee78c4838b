// The main window, the login and the password dialog on a fresh embedded product database.
#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"
#include "printing/hvsPrint.h"
#include "foundation/hvs_hash.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_gui_test.h"
#include "foundation/kvWindowMessages.h"
#include "shell/ui/fm_About.h"
#include "shell/ui/fm_Anmeldung.h"
#include "shell/ui/fm_Passwort.h"
#include "shell/ui/fm_main.h"
#include "shell/ui/kvProgram.h"
#include "shell/ui/kvWebHelp.h"
#include "shell_db.h"
#include "shell_env.h"
#include "kv_build_info.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QSet>
#include <functional>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QMap>
#include <QMenuBar>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kvguitest;
using namespace kvWindowMessages;

namespace {

const QString kNutzer = QStringLiteral("Nutzer");

// One database serves the whole suite, so what a test changes there is seen by the next ones.
// Tests that switch a setting in KV_LABOR therefore put it back at their end. Registrations and
// the remembered password are reset for each test.
class Shell : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db = new shelltest::ShellDb;
        // Copied right away, because every later reopen() overwrites the result and the messages
        // of the first opening.
        firstOpen = db->opened;
        firstMessages = db->messages;
        // Users for rights level 1 and 2; the administrator comes with the new database. The third
        // has an apostrophe in the signum, doubled here for SQL, so O'K is stored.
        db->exec(QStringLiteral("insert into KV_NUTZER(ID,SIGNUM,NAME,RECHTE,JOB) values(21,'LES','Leser',1,0)"));
        db->exec(QStringLiteral("insert into KV_NUTZER(ID,SIGNUM,NAME,RECHTE,JOB) values(22,'SCH','Schreiber',2,0)"));
        db->exec(QStringLiteral("insert into KV_NUTZER(ID,SIGNUM,NAME,RECHTE,JOB) values(23,'O''K','Apostroph',2,0)"));
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    void SetUp() override
    {
        // Registrations are shared by the whole program, and some handlers refer to local
        // variables of their test. They are removed before and after each test so that none is
        // called once those variables are gone.
        UnregisterAll();
        // 0 means that no password hash is remembered.
        ini().WriteInteger(kNutzer, QStringLiteral("Passwort"), 0);
    }
    void TearDown() override { UnregisterAll(); }
    static ThvsIniFile &ini() { return Hvs_ini::IniFile(); }
    // A new session of the user, as after a new start.
    static void loginAs(const QString &signum)
    {
        // The signum has to be in the settings before the new session starts, as reopen() is not
        // told the user.
        ini().WriteString(kNutzer, QStringLiteral("Signum"), signum);
        db->reopen();
    }
    static shelltest::ShellDb *db;
    static TibDBOpenResult firstOpen;
    static QStringList firstMessages;
};
QStringList Shell::firstMessages;
shelltest::ShellDb *Shell::db = nullptr;
TibDBOpenResult Shell::firstOpen = iboNone;

TEST_F(Shell, TheNewDatabaseKnowsTheAdministratorWithTheStandardPassword)
{
    EXPECT_EQ(firstOpen, iboNewFile);
    EXPECT_EQ(firstMessages, QStringList{QStringLiteral("Datenbank wurde neu erzeugt")});
    db->reopen();
    EXPECT_EQ(db->opened, iboNone) << "reopened: nothing to change";
    EXPECT_TRUE(db->messages.isEmpty()) << db->messages.join(QLatin1Char('\n')).toStdString();
    // The check takes the hash of the password, not its text.
    EXPECT_TRUE(db->db->CheckPasswort(QStringLiteral("ADM"), hvs_hash::HashString(QStringLiteral("korvanel"))));
    EXPECT_FALSE(db->db->CheckPasswort(QStringLiteral("ADM"), hvs_hash::HashString(QStringLiteral("falsch"))));
    // An unknown user gets a message as well as the refusal, whereas a wrong password above is
    // refused by the return value.
    for (const QString &unknown : {QStringLiteral("XYZ"), QStringLiteral("0")}) {
        BoxRecorder boxes;
        EXPECT_FALSE(db->db->CheckPasswort(unknown, 0));
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Nutzer ist nicht angemeldet!")}) << unknown.toStdString();
    }
}

TEST_F(Shell, LoginWithTheRememberedHashNeedsOnlyOK)
{
    loginAs(QStringLiteral("ADM"));
    ini().WriteInteger(kNutzer, QStringLiteral("Passwort"), hvs_hash::HashString(QStringLiteral("korvanel")));
    {
        TfmAnmeldung f;
        EXPECT_EQ(f.edSignum->text(), QStringLiteral("ADM"));
        // The field shows ten stars whatever the length of the password, here eight characters.
        // They only stand for the remembered hash.
        EXPECT_EQ(f.edPasswort->text(), QString(10, QLatin1Char('*')));
        // With the signum already filled in, the password is the next thing to enter. Without one,
        // the cursor starts in the signum field, as the next test checks.
        EXPECT_EQ(f.focusWidget(), f.edPasswort);
        f.show();
        shelltest::shot(&f, QStringLiteral("login"));
        f.OKClick();
        EXPECT_EQ(f.ModalResult(), mrOk);
    }
    // a typed character makes the typed text count; so does a changed signum
    for (QLineEdit *TfmAnmeldung::*edit : {&TfmAnmeldung::edPasswort, &TfmAnmeldung::edSignum}) {
        // Each field gets a new dialog, because the first key press already discards the
        // remembered hash there. The stored hash stays, since OK is not clicked in this loop.
        TfmAnmeldung f;
        f.show();
        (f.*edit)->setFocus();
        (f.*edit)->selectAll();
        // A real key event is sent because setText() would not count as typing by the user.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(f.*edit, &key);
        EXPECT_EQ(f.RememberedHash(), 0);
    }
    ini().WriteInteger(kNutzer, QStringLiteral("Passwort"), 0);
}

TEST_F(Shell, LoginChecksSignumAndPassword)
{
    // A null box means that no message may appear. The order matters: O'K with rights 2 follows
    // ADM with rights 3, so rights left over from the earlier login would show.
    const struct {
        const char *signum;
        const char *password;
        int result;
        const char *box;
        int rights;
    } cases[] = {
        {"ADM", "korvanel", mrOk, nullptr, 3},
        {"ADM", "falsch", mrCancel, "Anmeldung fehlgeschlagen", 0}, // said before the program ends
        {"XYZ", "korvanel", mrCancel, "Nutzer ist nicht angemeldet!", 0},
        {"0", "", mrCancel, "Nutzer ist nicht angemeldet!", 0},
        {"O'K", "korvanel", mrOk, nullptr, 2}, // the rights of the new login, not of the one before
        {"O'", "korvanel", mrCancel, "Nutzer ist nicht angemeldet!", 0},
    };
    for (const auto &c : cases) {
        // SetUp() does not run between the cases, so the signum stored by a successful login is
        // cleared here.
        ini().WriteString(kNutzer, QStringLiteral("Signum"), QString());
        TfmAnmeldung f;
        EXPECT_EQ(f.focusWidget(), f.edSignum);
        f.edSignum->setText(QString::fromUtf8(c.signum));
        f.edPasswort->setText(QLatin1String(c.password));
        BoxRecorder boxes;
        f.OKClick();
        EXPECT_EQ(f.ModalResult(), c.result) << c.signum;
        EXPECT_EQ(boxes.texts, c.box ? QStringList{QString::fromUtf8(c.box)} : QStringList()) << c.signum;
        if (c.result == mrOk) {
            EXPECT_EQ(ini().ReadString(kNutzer, QStringLiteral("Signum"), QString()), QString::fromUtf8(c.signum));
            // Value 1 is the number of the session and value 3 the rights of its user. They are
            // read only after a successful login.
            EXPECT_GT(db->db->GetAnmeldung(1), 0) << "the session is open";
            EXPECT_EQ(db->db->GetAnmeldung(3), c.rights) << c.signum;
        }
    }
}

TEST_F(Shell, PasswordDialogRefusesUnequalAndShortEntries)
{
    // The dialog has no user handed to it and changes the password of the one logged in, here ID
    // 22.
    loginAs(QStringLiteral("SCH"));
    // The cases also fix the order of the checks. The first pair is both unequal and too short
    // with five characters, yet the inequality is reported; the empty pair gets its own message
    // instead of the one about length.
    const struct {
        const char *first;
        const char *second;
        const char *box;
        bool ok;
    } cases[] = {
        {"abcde", "abcdf", "Paßwort ist nicht gleich!", false},
        {"abcde", "abcde", "Paßwort muss mindestens 6-Zeichen lang sein.", false},
        {"", "", "Eingabe Paßwort fehlt.", false},
        {"abcdef", "abcdef", "Paßwort wurde geändert", true},
    };
    for (const auto &c : cases) {
        TfmPasswort f(nullptr, true);
        f.show();
        f.edPasswort->setText(QString::fromUtf8(c.first));
        f.edPasswortW->setText(QString::fromUtf8(c.second));
        if (c.ok)
            shelltest::shot(&f, QStringLiteral("password"));
        BoxRecorder boxes;
        f.btnOK->click();
        QElapsedTimer t;
        t.start();
        // The message need not appear within the click itself, so events are handled until it
        // does, for five seconds at most.
        while (boxes.texts.isEmpty() && t.elapsed() < 5000)
            QApplication::processEvents();
        EXPECT_EQ(boxes.texts, QStringList{QString::fromUtf8(c.box)});
        // Only the accepted entry closes the dialog; after a refusal it stays open for another
        // try.
        EXPECT_EQ(f.isVisible(), !c.ok) << c.first;
    }
    EXPECT_EQ(db->scalar(QStringLiteral("select PASSWORT from KV_NUTZER where ID=22")).toInt(),
              hvs_hash::HashString(QStringLiteral("abcdef")));
    // The changed record carries the number of the session that changed it.
    EXPECT_EQ(db->scalar(QStringLiteral("select JOB from KV_NUTZER where ID=22")).toInt(), db->db->GetAnmeldung(1));

    // With false the same dialog sets the laboratory's password: the hash goes into KV_LABOR and
    // not to the user.
    TfmPasswort lab(nullptr, false);
    lab.show();
    lab.edPasswort->setText(QStringLiteral("labor1"));
    lab.edPasswortW->setText(QStringLiteral("labor1"));
    BoxRecorder boxes;
    lab.btnOK->click();
    EXPECT_EQ(db->scalar(QStringLiteral("select STAND_PASSWORT from KV_LABOR where ID=1")).toInt(),
              hvs_hash::HashString(QStringLiteral("labor1")));
}

// Rights and registrations decide which commands are enabled.
TEST_F(Shell, CommandsFollowRightsAndRegisteredWindows)
{
    // The handlers do nothing; it only counts that they are there. A command needs both a
    // registered window and sufficient rights, and the entries left out here serve to test the
    // first condition.
    for (const TEntry e : {TEntry::ErfLieferant, TEntry::Nutzer, TEntry::InfoLieferant, TEntry::DelMolkUErgebnisse,
                           TEntry::Lieferantenergebnisse, TEntry::FindBarcode})
        Register(e, [](qintptr, qintptr) { return qintptr(0); });
    const struct {
        const char *signum;
        int rights;
    } users[] = {{"LES", 1}, {"SCH", 2}, {"ADM", 3}};
    for (const auto &u : users) {
        loginAs(QLatin1String(u.signum));
        TfmMain m;
        m.OnAfterCreate = nullptr; // the login is driven by the test
        // Called by hand in place of the login, so the window takes over the rights of the session
        // opened by loginAs().
        m.AfterLogin();
        const auto enabled = [&](const char *name) { return m.Action(QLatin1String(name))->isEnabled(); };
        // The bounds by level: with 1 neither group is open, with 2 only the editing of suppliers,
        // with 3 also users, update and restore.
        EXPECT_EQ(enabled("acErfLieferant"), u.rights >= 2) << u.signum;
        EXPECT_EQ(enabled("acNutzer"), u.rights >= 3) << u.signum;
        EXPECT_EQ(enabled("acOnlineUpdate"), u.rights >= 3) << u.signum;
        EXPECT_EQ(enabled("acRuecksicherung"), u.rights >= 3) << u.signum;
        for (const char *always : {"acInfLieferant", "acFindBarcode", "acPasswort", "acAbout", "acBeenden"})
            EXPECT_TRUE(enabled(always)) << always << " " << u.signum;
        // Without a registered window even the administrator's rights do not enable the command.
        for (const char *unregistered : {"acErfMolkerei", "acListe", "acLstEinzeldruck", "acEinstellungen",
                                         "acTankLabordaten", "acDatensicherung", "acBewertung"})
            EXPECT_FALSE(enabled(unregistered)) << unregistered << " " << u.signum;
        // Both entries are registered above, so these two show that a registration and full rights
        // can still be too little.
        EXPECT_FALSE(enabled("acDelMolkUErgebnisse")) << "never";
        EXPECT_FALSE(enabled("acLieferantenergebnisse")) << "only with ADIS provision";
        EXPECT_EQ(m.sbPanel[2]->text(), QStringLiteral("Nutzer: %1").arg(QLatin1String(u.signum)));
        if (u.rights == 1) {
            // level 1: every command of level 2 and 3 disabled
            const QStringList open = {"acInfLieferant", "acFindBarcode", "acPasswort", "acAbout", "acBeenden"};
            // Goes through every action instead of a fixed selection, so a new command that is
            // open to level 1 by mistake is noticed.
            for (const QString &name : m.ActionNames()) {
                if (m.Action(name)->isEnabled()) {
                    EXPECT_TRUE(open.contains(name)) << name.toStdString();
                }
            }
        }
    }
    db->exec(QStringLiteral("update KV_LABOR set ADIS_BEREITST=1"));
    // The settings are held in memory. After a change by plain SQL they must be read again, or the
    // window would still see the old value.
    db->db->LoadEinstellungen(true);
    {
        TfmMain m;
        m.OnAfterCreate = nullptr;
        m.AfterLogin();
        EXPECT_TRUE(m.Action(QStringLiteral("acLieferantenergebnisse"))->isEnabled());
        EXPECT_TRUE(m.Action(QStringLiteral("acLieferantenergebnisse"))->isVisible());
    }
    // Put back and read again, because the following tests use the same database and module.
    db->exec(QStringLiteral("update KV_LABOR set ADIS_BEREITST=0"));
    db->db->LoadEinstellungen(true);
}

// Every entry of the main menu is reached by keys: each entry of a menu (and of its submenus) has
// an access key of its own there.
TEST_F(Shell, EveryMenuEntryHasAnAccessKeyOfItsOwn)
{
    loginAs(QStringLiteral("ADM"));
    TfmMain m;
    m.OnAfterCreate = nullptr;
    m.AfterLogin();
    // Failures are collected, so one run names all entries concerned and not just the first.
    QStringList wrong;
    // The search also finds nested submenus. Each menu gets its own map, so the same letter may
    // appear in two different menus.
    for (QMenu *menu : m.mmMain->findChildren<QMenu *>()) {
        QMap<QChar, QString> taken;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            const QString t = a->text();
            const qsizetype at = t.indexOf(QLatin1Char('&'));
            // An "&" at the very end marks no letter and counts as missing. In "T&our übernehmen"
            // the key is O; upper case makes o and O the same key.
            if (at < 0 || at + 1 >= t.size()) {
                wrong << QStringLiteral("%1: \"%2\" has no key").arg(menu->title(), t);
                continue;
            }
            const QChar key = t.at(at + 1).toUpper();
            if (taken.contains(key))
                wrong << QStringLiteral("%1: \"%2\" and \"%3\" share Alt+%4").arg(menu->title(), taken.value(key), t, QString(key));
            taken.insert(key, t);
        }
    }
    EXPECT_EQ(wrong, QStringList());
}

TEST_F(Shell, NoRightsBeforeTheLogin)
{
    Register(TEntry::Nutzer, [](qintptr, qintptr) { return qintptr(0); });
    loginAs(QStringLiteral("ADM")); // the user of the last run
    TfmMain m;
    m.OnAfterCreate = nullptr;
    // The actions are updated without AfterLogin(). The remembered user would have rights 3, but
    // they must not count until the login is done.
    m.acMain->UpdateActions();
    EXPECT_FALSE(m.Action(QStringLiteral("acNutzer"))->isEnabled());
    EXPECT_FALSE(m.Action(QStringLiteral("acOnlineUpdate"))->isEnabled());
    EXPECT_TRUE(m.Action(QStringLiteral("acAbout"))->isEnabled());
    m.AfterLogin();
    EXPECT_TRUE(m.Action(QStringLiteral("acNutzer"))->isEnabled());
}

TEST_F(Shell, TourOrBatchBindingFollowsTheSettingsReload)
{
    loginAs(QStringLiteral("ADM"));
    // the settings dialog: switches the laboratory to batch mode and closes with OK
    Register(TEntry::Einstellungen, [](qintptr, qintptr) {
        // The handler changes only the database and returns OK; it is up to the main window to
        // read the settings again after that.
        db->exec(QStringLiteral("update KV_LABOR set PROBENEDIT_TYP=1"));
        return qintptr(mrOk);
    });
    int freed = 0;
    // Returns the new count and so also records how often the main window asked for the cached
    // windows to be freed.
    Register(TEntry::FreeListeModule, [&](qintptr, qintptr) { return qintptr(++freed); });
    TfmMain m;
    m.OnAfterCreate = nullptr;
    m.AfterLogin();
    EXPECT_EQ(m.tbProbenBearbeiten->defaultAction(), m.Action(QStringLiteral("acAuswTour")));
    EXPECT_EQ(m.mProbenUebernehmen->text(), QStringLiteral("T&our übernehmen"));
    m.Action(QStringLiteral("acEinstellungen"))->trigger();
    EXPECT_EQ(freed, 1) << "cached windows discarded";
    // Button and menu entry must change together, both away from the tour and to the batch,
    // without a new main window.
    EXPECT_EQ(m.tbProbenBearbeiten->defaultAction(), m.Action(QStringLiteral("acAuswLabBatch")));
    EXPECT_EQ(m.mProbenUebernehmen->text(), QStringLiteral("Labordatei &übernehmen"));

    // the take-over entry posts the message that reaches the registered take-over in batch mode
    qintptr mode = -1;
    Register(TEntry::ProbenUebernehmen, [&](qintptr w, qintptr) { return mode = w; });
    m.AfterLogin();
    m.mProbenUebernehmen->trigger();
    // The message is posted and not sent, so it reaches the handler only when events are
    // processed.
    QApplication::processEvents();
    EXPECT_EQ(mode, 0);
    db->exec(QStringLiteral("update KV_LABOR set PROBENEDIT_TYP=0"));
    db->db->LoadEinstellungen(true);
}

// The preview's PDF folder is the setting "Druck PDF_Datei", at creation and after the settings dialog.
TEST_F(Shell, PdfFolderFollowsTheSettings)
{
    loginAs(QStringLiteral("ADM"));
    kvtest::TempDir first, second;
    const QString saved = kvTools::GetVerzeichnis(1, 10);
    // Restores the folder however the test ends. The guard is declared after the two temporary
    // folders and therefore runs before they are deleted.
    const auto restore = qScopeGuard([&] { kvTools::SetVerzeichnis(1, 10, saved); });
    kvTools::SetVerzeichnis(1, 10, first.path());
    Register(TEntry::Einstellungen, [&](qintptr, qintptr) {
        kvTools::SetVerzeichnis(1, 10, second.path());
        return qintptr(mrOk);
    });
    Register(TEntry::FreeListeModule, [](qintptr, qintptr) { return qintptr(0); });
    TfmMain m;
    m.OnAfterCreate = nullptr;
    EXPECT_EQ(ThvsPrint::PDFDirectory(), first.path() + QLatin1Char('/'));
    m.AfterLogin();
    m.Action(QStringLiteral("acEinstellungen"))->trigger();
    EXPECT_EQ(ThvsPrint::PDFDirectory(), second.path() + QLatin1Char('/'));
}

TEST_F(Shell, RestoreEndsTheProgramAndHandsOverFiveValues)
{
    loginAs(QStringLiteral("ADM"));
    kvtest::TempDir dir;
    // The path is entered in the settings while the file does not exist yet. So the first attempt
    // ends with the message, and the window stays open.
    const QString program = dir.file(QStringLiteral("restore.sh"));
    ini().WriteString(QStringLiteral("Datensicherung"), QStringLiteral("Ruecksicherungsprogramm"), program);
    ini().WriteString(QStringLiteral("Datensicherung"), QStringLiteral("Verzeichnis"), dir.path());
    {
        TfmMain m;
        m.OnAfterCreate = nullptr;
        m.show();
        BoxRecorder boxes;
        m.Ruecksicherung();
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Das Programm zur Datenrücksicherung ist nicht installiert !")});
        EXPECT_TRUE(m.isVisible());
    }
    const QString out = dir.file(QStringLiteral("args.txt"));
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes each argument on a line of its own into a temporary file and then renames
    // it. The waiting loop below thus never finds a half-written file.
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(out).toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    TfmMain m;
    m.OnAfterCreate = nullptr;
    m.show();
    // Answering "Nein" leaves the command empty and the window open, so the same window can be
    // asked again.
    OnNextModal([](QWidget *box) { Click(box, QStringLiteral("Nein")); });
    m.Ruecksicherung();
    EXPECT_TRUE(m.RestoreCommand().isEmpty());
    EXPECT_TRUE(m.isVisible());
    OnNextModal([](QWidget *box) { Click(box, QStringLiteral("Ja")); });
    m.Ruecksicherung();
    EXPECT_FALSE(m.isVisible()) << "the program ends";
    // Six entries: the program itself and its five values. The window only prepares the command
    // and closes; the test starts it.
    ASSERT_EQ(m.RestoreCommand().size(), 6);
    ASSERT_TRUE(kvProgram::StartDetached(m.RestoreCommand()));
    QElapsedTimer t;
    t.start();
    // The script runs on its own, so its result is awaited in steps of 20 ms, for ten seconds at
    // most.
    while (!QFile::exists(out) && t.elapsed() < 10000)
        QThread::msleep(20);
    QFile args(out);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The last line ends with a line break, which would add an empty sixth part; skipping empty
    // parts leaves the five values.
    const QStringList values = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(values, (QStringList{db->config, dir.path(), QStringLiteral("Korvanel_????????.zip"),
                                   QStringLiteral("Korvanel.fbk"), QCoreApplication::applicationFilePath()}));
}

TEST_F(Shell, DeveloperPagesOnlyForAdministratorsWithTheMarkerFile)
{
    const QString marker = QCoreApplication::applicationDirPath() + QStringLiteral("/entwickler_test.txt");
    // Removes a marker left behind by an aborted run, which would spoil the first check.
    QFile::remove(marker);
    loginAs(QStringLiteral("ADM"));
    {
        TfmMain m;
        m.OnAfterCreate = nullptr;
        m.AfterLogin();
        EXPECT_EQ(m.pcEntwickler, nullptr) << "without the marker file";
    }
    // Opening for writing creates the empty file, and the temporary object closes it at once. Only
    // its existence counts.
    QFile(marker).open(QIODevice::WriteOnly);
    auto removeMarker = qScopeGuard([&] { QFile::remove(marker); });
    // The two strings are the lines of one statement, stored before the window that runs it is
    // created.
    ini().WriteStrings(QStringLiteral("Entwickler"), QStringLiteral("SQL"),
                       {QStringLiteral("select ID, SIGNUM from KV_NUTZER"), QStringLiteral("order by ID")});
    {
        TfmMain m;
        m.OnAfterCreate = nullptr;
        m.show();
        m.AfterLogin();
        ASSERT_NE(m.pcEntwickler, nullptr);
        EXPECT_TRUE(m.pcEntwickler->isVisible());
        EXPECT_EQ(m.pcEntwickler->count(), 3);
        EXPECT_EQ(m.pcEntwickler->tabText(2), QStringLiteral("SQL-Editor"));
        auto *drucken = m.tsDB->findChild<QToolButton *>(QStringLiteral("tbDBDrucken"));
        ASSERT_NE(drucken, nullptr);
        EXPECT_FALSE(drucken->isEnabled()) << "the schema print is not registered";
        m.pcEntwickler->setCurrentIndex(2);
        m.SqlAusfuehren();
        // Three of the rows are the users added for the suite; the rest come with the new
        // database.
        EXPECT_GE(m.grSql->rowCount(), 5);
        EXPECT_TRUE(m.laZeit->text().endsWith(QStringLiteral(" ms")));
        QApplication::processEvents();
        shelltest::shot(&m, QStringLiteral("main_developer"));
    }
    loginAs(QStringLiteral("LES"));
    {
        TfmMain m;
        m.OnAfterCreate = nullptr;
        m.show();
        m.AfterLogin();
        // The marker file decides whether the pages are created, the rights decide whether they
        // are shown. Here they exist but stay hidden, unlike the null pointer without the file.
        ASSERT_NE(m.pcEntwickler, nullptr);
        EXPECT_FALSE(m.pcEntwickler->isVisible()) << "free SQL only with rights 3";
    }
}

TEST_F(Shell, MainWindowAboutBoxAndHelp)
{
    loginAs(QStringLiteral("ADM"));
    TfmMain m;
    m.OnAfterCreate = nullptr;
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Korvanel (Version vom %1)").arg(fm_About::BuildDateText()));
    EXPECT_EQ(m.minimumSize(), QSize(1024, 768));
    m.resize(1024, 768);
    m.show();
    m.AfterLogin();
    QStringList menus;
    for (QAction *a : m.mmMain->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&Datei", "&Bearbeiten", "&Stammdaten", "&Info", "&Listen", "Be&wertung",
                                  "&Organisation", "&Über..."}));
    // every entry of the menu bar, of the "Info" and "Listen" menus and of their sub-menus is
    // reached by its own letter
    std::function<void(QWidget *, const QString &)> letters = [&](QWidget *menu, const QString &path) {
        // A new set for every call, so letters have to differ only within one menu.
        QSet<QChar> taken;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
            EXPECT_TRUE(amp >= 0 && amp + 1 < a->text().size()) << (path + a->text()).toStdString() << " has no mnemonic";
            if (amp >= 0 && amp + 1 < a->text().size()) {
                const QChar letter = a->text().at(amp + 1).toLower();
                EXPECT_FALSE(taken.contains(letter)) << (path + a->text()).toStdString() << " shares its letter";
                taken.insert(letter);
            }
            // From the menu bar only "Info" and "Listen" are entered; below them every submenu is
            // followed. The path grows on the way down and names the entry in a failure.
            if (a->menu() && (menu != m.mmMain || a->text() == QStringLiteral("&Info") || a->text() == QStringLiteral("&Listen")))
                letters(a->menu(), path + a->text() + QStringLiteral(" > "));
        }
    };
    letters(m.mmMain, QString());
    shelltest::shot(&m, QStringLiteral("main"));

    TfmAbout about;
    about.show();
    EXPECT_EQ(about.lVersion->text(), QStringLiteral("%1.%2.%3.0").arg(KV_VERSION_MAJOR).arg(KV_VERSION_MINOR).arg(KV_VERSION_PATCH));
    EXPECT_EQ(about.lVersDatum->text(), fm_About::BuildDateText());
    EXPECT_EQ(about.lVersDatum->text().size(), 8);
    shelltest::shot(&about, QStringLiteral("about"));

    QUrl opened;
    // The address is caught here instead of opening a browser. The function refers to a local
    // variable and is therefore taken out again at the end of the test.
    kvWebHelp::SetOpener([&](const QUrl &u) { opened = u; });
    kvWebHelp::Install();
    ini().WriteString(QStringLiteral("Hilfe"), QStringLiteral("Server"), QStringLiteral("https://hilfe.example/"));
    about.activateWindow();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // The key goes to the button and not to the dialog, so the help has to find the page that
    // belongs to the window around it. The server's address is put in front of that page as it
    // stands, with its closing slash.
    QApplication::sendEvent(about.btnOK, &f1);
    EXPECT_EQ(opened.toString(), QStringLiteral("https://hilfe.example/raruriz.php?seite=ueber"));
    kvWebHelp::SetOpener(nullptr);
}

} // namespace
