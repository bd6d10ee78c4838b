// The whole desktop program as a new laboratory meets it: every window the main window can open
// (its menu and its window messages, with every subsystem registered) on a fresh database, on a
// screen of 1366×768. Each window must fit that screen, show a picture on every action of its
// tool bars and menus, give each access key it shows to one control, and close on Escape as its
// Cancel does. Every transaction on the program's attachment, while a window is open and after
// the menu's actions, names its holder as the developer's page of the transactions shows it.
#include "apps/entries/kvAllEntries.h"
#include "database/dm/dm_DB.h"
#include "foundation/Hvs_ini.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/HvsForm.h"
#include "platform/ui/kv_bilder.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_gui_test.h"
#include "platform/ui/kv_mnemonics.h"
#include "platform/ui/kv_pages.h"
#include "shell/shell_env.h"
#include "shell/ui/fm_Anmeldung.h"
#include "shell/ui/fm_main.h"
#include "shell/ui/kvProgram.h"
#include "printing/ui/hvsfrVorschau.h"
#include "support/kv_test.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>
#include <gtest/gtest.h>
#include <iostream>

using namespace kvguitest;
using namespace kvWindowMessages;

namespace {

void collectActions(const QList<QAction *> &actions, QList<QAction *> &out)
{
    for (QAction *a : actions) {
        if (a->menu())
            collectActions(a->menu()->actions(), out);
        else if (!a->isSeparator())
            out << a;
    }
}

// Mnemonics ("&B") that open more than one entry of the same bar or menu.
void duplicateMnemonics(const QList<QAction *> &actions, const QString &where, QStringList &out)
{
    QMap<QChar, QStringList> seen;
    for (QAction *a : actions) {
        if (a->isSeparator())
            continue;
        const QString t = a->text();
        const qsizetype at = t.indexOf(QLatin1Char('&'));
        if (at >= 0 && at + 1 < t.size() && t[at + 1] != QLatin1Char('&'))
            seen[t[at + 1].toLower()] << t;
        if (a->menu())
            duplicateMnemonics(a->menu()->actions(), t, out);
    }
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value().size() > 1)
            out << where + QStringLiteral(": ") + it.value().join(QStringLiteral(", "));
}

struct Findings {
    QStringList windows, tooBig, withoutBild, escapeIgnored, boxes, accessKeys, pages;
    QSet<QString> unnamed;
};

// The transactions on the program's attachment that the developer's page would show without a
// holder: "<owner>--><name>" with both parts, as the page reads them.
void unnamedTransactions(const QString &where, Findings &f)
{
    if (!dmDB)
        return;
    int nameless = 0, active = 0;
    for (kv::fb::Transaction *t : dmDB->db.transactions()) {
        const QString name = t->name();
        const qsizetype arrow = name.indexOf(QStringLiteral("-->"));
        if (arrow <= 0 || arrow + 3 >= name.size()) {
            ++nameless;
            active += t->active() ? 1 : 0;
        }
    }
    if (nameless > 0)
        f.unnamed << QStringLiteral("%1: %2 ohne Eigentümer (%3 aktiv)").arg(where).arg(nameless).arg(active);
}

// Checks a window that has just appeared, then presses Escape on it.
void inspect(QWidget *w, Findings &f)
{
    const QString name = QString::fromLatin1(w->metaObject()->className());
    f.windows << name;
    std::cerr << "window " << name.toStdString() << std::endl;
    unnamedTransactions(name, f);
    if (const QString big = TooBigForSmallScreen(w); !big.isEmpty())
        f.tooBig << big;
    for (const QString &a : kvui::ActionsWithoutBild(w))
        f.withoutBild << name + QStringLiteral(": ") + a;
    for (const QString &c : kvui::AccessKeyClashes(w))
        f.accessKeys << name + QStringLiteral(": ") + c;
    for (const QString &p : kvui::PagesNotOfTheKit(w))
        f.pages << name + QStringLiteral(": ") + p;
    shelltest::shot(w, QStringLiteral("every_window_%1").arg(name));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w->focusWidget() ? w->focusWidget() : w, &esc);
    // ignored when the window, still open, waits for the user again (a question its close asked
    // answered); a fixed delay could come while the question was still up
    WhenSettled(w, [w, name, &f] {
        f.escapeIgnored << name;
        // past its own close handlers, so that the walk goes on
        if (auto *d = qobject_cast<QDialog *>(w))
            d->QDialog::done(QDialog::Rejected);
        else
            w->hide();
    });
}

// A window once met is marked on itself, not remembered by its address: the next window of a
// kind (the tanker files after the tanker and laboratory files) often takes the address of the
// one just deleted.
bool seenBefore(QWidget *w)
{
    if (w->property("kvWalkSeen").toBool())
        return true;
    w->setProperty("kvWalkSeen", true);
    return false;
}

// Every window or command the main window and the windows' messages reach has its routine once
// the program's entries are in: none waits for a subsystem still to come.
TEST(EveryWindow, EveryEntryHasItsRoutine)
{
    UnregisterAll();
    kvAllEntries::RegisterAll();
    for (int e = 0; e < int(TEntry::Count); ++e)
        EXPECT_TRUE(IsRegistered(TEntry(e))) << "entry " << e << " of kvWindowMessages::TEntry";
    UnregisterAll();
}

TEST(EveryWindow, FitsTheScreenShowsPicturesAndClosesOnEscape)
{
    kvtest::TempDir dir;
    kvProgram::TOptions o;
    o.ConfigFile = dir.file(QStringLiteral("Korvanel.ibconf"));
    o.DataFolder = dir.file(QStringLiteral("daten"));
    Hvs_ini::IniFile().WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QString());
    UnregisterAll();
    kvAllEntries::RegisterAll();

    Findings found;
    QStringList mnemonics;
    QList<QAction *> pending;
    QList<TEntry> entries;
    bool loggedIn = false, collected = false, busy = false;
    QString lastAction;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal); box && box->isVisible() && !seenBefore(box)) {
            found.boxes << BoxText(box);
            // a question is answered No: nothing is started, deleted or ended
            QTimer::singleShot(0, box, [box] {
                if (!Click(box, QStringLiteral("Nein")) && !Click(box, QStringLiteral("OK")))
                    box->close();
            });
            return;
        }
        if (auto *login = qobject_cast<TfmAnmeldung *>(modal); login && login->isVisible() && !loggedIn) {
            loggedIn = true;
            login->edSignum->setText(QStringLiteral("ADM"));
            login->edPasswort->setText(QStringLiteral("korvanel"));
            QTimer::singleShot(0, login, [login] { login->btnOK->click(); });
            return;
        }
        if (modal && modal->isVisible() && modal->objectName() != QLatin1String("fmMain") && loggedIn &&
            !seenBefore(modal)) {
            inspect(modal, found);
            return;
        }
        // windows that are not modal
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && qobject_cast<THvsForm *>(w) && w->objectName() != QLatin1String("fmMain") && loggedIn &&
                !modal && !seenBefore(w)) {
                inspect(w, found);
                return;
            }
        auto *main = qobject_cast<TfmMain *>(kvui::MainForm());
        if (busy || modal || !main || !main->isVisible() || main->sbPanel[2]->text().isEmpty())
            return;
        // after the last action's windows have closed: what it left behind on the attachment
        if (!lastAction.isEmpty())
            unnamedTransactions(QStringLiteral("nach ") + lastAction, found);
        if (!collected) {
            collected = true;
            found.withoutBild << kvui::ActionsWithoutBild(main);
            duplicateMnemonics(main->mmMain->actions(), QStringLiteral("Menüleiste"), mnemonics);
            QList<QAction *> all;
            collectActions(main->mmMain->actions(), all);
            for (QAction *a : all)
                if (a->isEnabled() && a->isVisible() && a->objectName() != QLatin1String("acBeenden") &&
                    a->objectName() != QLatin1String("acRuecksicherung") && a->objectName() != QLatin1String("acOnlineUpdate"))
                    pending << a;
        }
        busy = true;
        if (!pending.isEmpty()) {
            QAction *a = pending.takeFirst();
            lastAction = a->objectName();
            std::cerr << "menu " << a->objectName().toStdString() << std::endl;
            QTimer::singleShot(0, a, [a, &busy] {
                a->trigger();
                busy = false;
            });
            return;
        }
        main->Action(QStringLiteral("acBeenden"))->trigger();
    });
    // a window that cannot be closed ends the walk instead of hanging it
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        pending.clear();
        found.escapeIgnored << QStringLiteral("(Zeit abgelaufen)");
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->objectName() != QLatin1String("fmMain"))
                d->QDialog::done(QDialog::Rejected);
        if (auto *main = qobject_cast<TfmMain *>(kvui::MainForm()))
            main->QDialog::done(QDialog::Rejected);
    });
    deadline.start(180000);
    driver.start(20);
    EXPECT_EQ(kvProgram::Run(o), 0);
    driver.stop();
    UnregisterAll();

    EXPECT_TRUE(loggedIn);
    EXPECT_GE(found.windows.size(), 25) << found.windows.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(found.tooBig.isEmpty()) << found.tooBig.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(found.withoutBild.isEmpty()) << found.withoutBild.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(found.escapeIgnored.isEmpty()) << found.escapeIgnored.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(mnemonics.isEmpty()) << mnemonics.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(found.accessKeys.isEmpty()) << found.accessKeys.join(QLatin1Char('\n')).toStdString();
    // pages chosen by key take the cursor into them only on the kit's page control
    EXPECT_TRUE(found.pages.isEmpty()) << found.pages.join(QLatin1Char('\n')).toStdString();
    QStringList unnamed = found.unnamed.values();
    unnamed.sort();
    EXPECT_TRUE(unnamed.isEmpty()) << "transactions the developer's page shows without a holder:\n"
                                   << unnamed.join(QLatin1Char('\n')).toStdString();
    std::cout << "windows: " << found.windows.join(QStringLiteral(", ")).toStdString() << "\nboxes: "
              << found.boxes.join(QStringLiteral(" | ")).toStdString() << std::endl;
}

// Every action of the main window's menu and tool bar, and of the preview's tool bar, shows a
// picture; no two entries of one menu share a mnemonic (Alt+B opened two).
TEST(EveryWindow, MainWindowAndPreviewActionsShowPicturesWithUniqueMnemonics)
{
    TfmMain main;
    main.OnAfterCreate = nullptr;
    EXPECT_EQ(QIcon::themeName(), kvui::IconThemeName());
    EXPECT_FALSE(kvui::Bild(kvui::TkvBild::Speichern).isNull()) << "the icon theme is installed";
    EXPECT_TRUE(kvui::ActionsWithoutBild(&main).isEmpty()) << kvui::ActionsWithoutBild(&main).join('\n').toStdString();
    for (QAction *a : main.mmMain->actions())
        EXPECT_TRUE(a->icon().isNull()) << a->text().toStdString() << ": on the menu bar a picture hides the caption";
    QStringList mnemonics;
    duplicateMnemonics(main.mmMain->actions(), QStringLiteral("Menüleiste"), mnemonics);
    EXPECT_TRUE(mnemonics.isEmpty()) << mnemonics.join('\n').toStdString();
    for (QAction *a : main.tbMain->actions())
        if (!a->isSeparator() && !qobject_cast<QWidgetAction *>(a)) {
            EXPECT_FALSE(a->toolTip().isEmpty()) << a->objectName().toStdString() << ": a picture needs its hint";
        }

    TfrVorschau preview(nullptr);
    EXPECT_TRUE(kvui::ActionsWithoutBild(&preview).isEmpty()) << kvui::ActionsWithoutBild(&preview).join('\n').toStdString();
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        main.resize(1024, 200);
        main.show();
        QApplication::processEvents();
        main.grab().save(dir + QStringLiteral("/main_window_pictures.png"));
        preview.resize(800, 100);
        preview.show();
        QApplication::processEvents();
        preview.grab().save(dir + QStringLiteral("/preview_pictures.png"));
    }
}

} // namespace
