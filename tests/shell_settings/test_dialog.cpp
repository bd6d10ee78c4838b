// The settings dialog: the tree by rights, pages made once and kept, OK and cancel over all
// visited pages, the entry routine, and the program-key page.
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/hvsCheckTreeView.h"
#include "foundation/ui/hvsCxListe.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_mnemonics.h"
#include "settings_db.h"
#include "shell/settings/ui/fm_Einstellungen.h"
#include "shell/settings/ui/kvSettingsEntries.h"
#include "shell/settings/ui/fr_EinstAdresse.h"
#include "shell/settings/ui/fr_PrgSchluessel.h"

#include <QApplication>
#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// Runs the settings dialog on a fresh product database and checks it from three sides: its pages
// and datasets, the recorded message boxes, and a second connection that sees the dialog's changes
// only once they are committed. Where keys() is used it runs before the dialog is built, because
// the group nodes of the tree come from the rows it writes. SelectNode then moves between the
// pages, and done() with mrOk or mrAbort settles the changes of all of them at once.
class SettingsDialog : public SettingsTest {
protected:
    // The program-key group 2 with a header row and keys 1, 11 and 15 (13 and 14 free).
    void keys()
    {
        // Emptied first, so that 15 is the highest key of group 2 whatever the seeded database
        // holds.
        exec("delete from KV_SCHLUESSEL where GRUPPE in (2, 90)");
        // The row with SCHLUESSEL -1 heads its group, and its TXT is the name of the group's node
        // in the tree.
        exec("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,NAME,TXT,AKTIV,JOB) values(5000001,2,-1,'G','Bearbeitungsgrund',1,0)");
        exec("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,NAME,TXT,AKTIV,JOB) values(5000002,2,1,'A','Erster',1,0)");
        exec("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,NAME,TXT,AKTIV,JOB) values(5000003,2,11,'B','Elfter',1,0)");
        exec("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,NAME,TXT,AKTIV,JOB) values(5000004,2,15,'C','Fünfzehnter',1,0)");
        exec("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,NAME,TXT,AKTIV,JOB) values(5000010,90,-1,'X','Testgruppe',1,0)");
        exec("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,NAME,TXT,AKTIV,JOB) values(5000011,90,1,'x1','Eins',1,0)");
    }
    // The group is given by the TXT of its header row, for example "Testgruppe" for group 90.
    static QString keyPath(const QString &group) { return QStringLiteral("Schlüssel/Programm/") + group; }
};

TEST_P(SettingsDialog, LevelOneSeesPrinterAndServicePagesOnly)
{
    // Has to come before the dialog is built, as the tree is already cut to the user's rights when
    // the constructor is done.
    loginLevel(1);
    TfmEinstellungen dlg;
    // The whole list is compared, so a page too many fails as well as a missing one.
    EXPECT_EQ(dlg.NodePaths(), (QStringList{"Drucker", "Service", "Service/Datenbankserver"}));
    dlg.show();
    KeepPicture(&dlg, QStringLiteral("tree_level1"));
}

TEST_P(SettingsDialog, LevelThreeSeesEveryPageAndEachOpensFromTheMenuEntry)
{
    keys();
    loginLevel(3);
    kvSettingsEntries::RegisterEntries();
    QStringList paths;
    // Queued before the entry is called, since the call blocks in the dialog; the timer fires once
    // the dialog's event loop runs.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<TfmEinstellungen *>(QApplication::activeModalWidget());
        if (!dlg) {
            ADD_FAILURE() << "no settings dialog";
            // Closes whatever other dialog came up, so that the call below returns and the test
            // fails instead of hanging.
            if (auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                w->reject();
            return;
        }
        paths = dlg->NodePaths();
        for (const QString &p : paths) {
            EXPECT_TRUE(dlg->SelectNode(p)) << p.toStdString();
            // A copy, because replace() changes the string in place; a slash left in the name
            // would be taken for a folder.
            QString name = p;
            KeepPicture(dlg, QStringLiteral("page_") + name.replace(QLatin1Char('/'), QLatin1Char('_')));
        }
        dlg->btnAbbrechen->click();
    });
    EXPECT_EQ(kvWindowMessages::Call(kvWindowMessages::TEntry::Einstellungen), mrAbort);
    kvWindowMessages::Unregister(kvWindowMessages::TEntry::Einstellungen);
    // Only presence is checked: keys() replaces just groups 2 and 90, and other key groups may add
    // nodes of their own.
    for (const char *p : {"Labor", "Bundesland", "Anzeige", "Adresse", "Verzeichnisse", "Drucker", "Schlüssel",
                          "Schlüssel/Programm", "Schlüssel/Programm/Bearbeitungsgrund", "Schlüssel/Programm/Testgruppe",
                          "Service", "Service/Datenbankserver"})
        EXPECT_TRUE(paths.contains(QString::fromUtf8(p))) << p;
}

TEST_P(SettingsDialog, APageIsLoadedOnceAndKeepsItsEditsAcrossVisits)
{
    TfmEinstellungen dlg;
    ASSERT_TRUE(dlg.SelectNode("Adresse"));
    auto *page = dlg.PageOf<TfrEinstAdresse>();
    ASSERT_NE(page, nullptr);
    page->SetChecked("ORT", true);
    ASSERT_TRUE(dlg.SelectNode("Anzeige"));
    // stored meanwhile by someone else: a second load would show it
    exec("insert into KV_TAB_EINST(ID,TAB_TYP,FIELD_NAME,STATUS,JOB) values(900,1,'PLZ',1,0)");
    ASSERT_TRUE(dlg.SelectNode("Adresse")) << boxes_.shown.join('|').toStdString();
    // The same pointer shows that the page was kept, and the missing "PLZ" that it was not loaded
    // again. "ORT" is still ticked although it was never saved.
    EXPECT_EQ(dlg.PageOf<TfrEinstAdresse>(), page);
    EXPECT_EQ(page->Checked(), QStringList{"ORT"});
    // a node without page shows the placeholder and keeps the last page current
    ASSERT_TRUE(dlg.SelectNode("Schlüssel/Programm"));
    EXPECT_EQ(dlg.Current(), page);
}

// The key grid's columns are the user's: a column taken away stays away on the next visit (kept
// under "Einstellungen"), required columns carry the required style on their header.
TEST_P(SettingsDialog, TheKeyGridKeepsTheUsersColumns)
{
    const kvui::TkvCellStyle required{QColor(192, 220, 192), QColor(), false};
    hvsCxListe::SetListStyles(&required, nullptr);
    // The style is handed over as a pointer to the local above. The guard is declared after it and
    // so clears the pointer before the style is gone; the dialogs, declared later still, are
    // destroyed before both.
    const auto unset = qScopeGuard([] { hvsCxListe::SetListStyles(nullptr, nullptr); });
    keys();
    {
        TfmEinstellungen dlg;
        ASSERT_TRUE(dlg.SelectNode(keyPath("Bearbeitungsgrund")));
        auto *page = dlg.PageOf<TfrPrgSchluessel>();
        ThvsListeItem *item = page->lcEinst()->GetListe(0);
        ASSERT_NE(item, nullptr);
        kvui::TkvGrid *grid = page->viewEinst();
        const int name = grid->Model()->ColumnOfField("NAME");
        ASSERT_GE(name, 0);
        EXPECT_EQ(grid->Model()->headerData(name, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(192, 220, 192));
        // Plays the user in the column chooser: unticks AKTIV, saves and accepts. It must be set
        // before the menu action is triggered, because the chooser opens during that call.
        TcxListenContainer::OnChooserShown() = [](TfmCxListenEditor &chooser) {
            ThvsCheckTreeView *tree = chooser.Tree();
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                if (tree->Node(tree->topLevelItem(i))->DataText == "AKTIV")
                    tree->Node(tree->topLevelItem(i))->SetChecked(false);
            chooser.Save();
            chooser.accept();
        };
        // The hook is shared by all list containers, so it must not outlive this block.
        const auto noHook = qScopeGuard([] { TcxListenContainer::OnChooserShown() = nullptr; });
        const QList<QAction *> menu = grid->View()->horizontalHeader()->actions();
        ASSERT_EQ(menu.size(), 1);
        EXPECT_EQ(menu[0]->text(), "Anzeige einstellen");
        menu[0]->trigger();
        EXPECT_FALSE(grid->ColumnVisible(grid->Model()->ColumnOfField("AKTIV")));
        KeepPicture(&dlg, QStringLiteral("schluessel_spalten"));
        // Closed with mrAbort on purpose: the choice of columns goes to the settings file and is
        // kept even when the dialog's data changes are dropped.
        dlg.done(mrAbort);
    }
    EXPECT_FALSE(ini_.ReadString("Einstellungen", "TfrPrgSchluessel", "").contains("AKTIV"));
    TfmEinstellungen dlg;
    ASSERT_TRUE(dlg.SelectNode(keyPath("Bearbeitungsgrund")));
    kvui::TkvGrid *grid = dlg.PageOf<TfrPrgSchluessel>()->viewEinst();
    EXPECT_FALSE(grid->ColumnVisible(grid->Model()->ColumnOfField("AKTIV"))) << "the user's columns again";
    // NAME is still there, so the stored choice took away AKTIV alone and not the whole list.
    EXPECT_TRUE(grid->ColumnVisible(grid->Model()->ColumnOfField("NAME")));
}

TEST_P(SettingsDialog, ANewProcessingReasonGetsTheHighestNumberPlusOne)
{
    keys();
    TfmEinstellungen dlg;
    ASSERT_TRUE(dlg.SelectNode(keyPath("Bearbeitungsgrund")));
    auto *page = dlg.PageOf<TfrPrgSchluessel>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Gruppe(), 2);
    // Refreshed by hand, as no event loop runs between the steps of this test to update the
    // actions.
    page->Actions()->UpdateActions();
    EXPECT_TRUE(page->actNeu()->isEnabled());
    page->actNeu()->trigger();
    page->qEinst().FieldByName("NAME")->SetAsString("N");
    page->qEinst().FieldByName("TXT")->SetAsString("Neu");
    page->qEinst().Post();
    // 15 is the highest key, so the new one is 16; the free numbers 13 and 14 are not filled.
    EXPECT_EQ(page->qEinst().FieldByName("SCHLUESSEL")->AsInteger(), 16);
    // "Deaktiv" switches the key off and never deletes it
    page->Actions()->UpdateActions();
    ASSERT_TRUE(page->actLoeschen()->isEnabled());
    page->actLoeschen()->trigger();
    dlg.done(mrOk);
    // Read over the second connection, so it also proves that mrOk committed the row: it still
    // exists, with AKTIV 0.
    EXPECT_EQ(count("select count(*) from KV_SCHLUESSEL where GRUPPE=2 and SCHLUESSEL=16 and NAME='N' and AKTIV=0"), 1);
}

TEST_P(SettingsDialog, ATakenSignAndAVanishedRowShowTheirOwnMessages)
{
    keys();
    TfmEinstellungen dlg;
    ASSERT_TRUE(dlg.SelectNode(keyPath("Bearbeitungsgrund")));
    auto *page = dlg.PageOf<TfrPrgSchluessel>();
    ASSERT_TRUE(page->qEinst().Locate("SCHLUESSEL", 11));
    page->qEinst().Edit();
    page->qEinst().FieldByName("NAME")->SetAsString("A");
    // Key 1 of the same group already has the sign "A". EAbort ends the post without a message of
    // its own, as the box has already told the user.
    EXPECT_THROW(page->qEinst().Post(), kv::EAbort);
    EXPECT_TRUE(boxes_.has("E: Zeichen schon vorhanden.")) << boxes_.shown.join('|').toStdString();
    EXPECT_EQ(page->qEinst().State(), dsEdit);
    // The refused row is still being edited; without this the next Locate would start with the bad
    // sign pending.
    page->qEinst().Cancel();
    // another connection removed the key meanwhile: not "Zeichen schon vorhanden."
    boxes_.shown.clear();
    // The row is key 15. The page has already read it, so Locate still finds it, and only the post
    // discovers that it is gone.
    exec("delete from KV_SCHLUESSEL where ID=5000004");
    ASSERT_TRUE(page->qEinst().Locate("SCHLUESSEL", 15));
    page->qEinst().Edit();
    page->qEinst().FieldByName("TXT")->SetAsString("geändert");
    EXPECT_ANY_THROW(page->qEinst().Post());
    EXPECT_FALSE(boxes_.has("E: Zeichen schon vorhanden."));
    // leaving the page with the failing row: its message, and the page keeps the focus
    EXPECT_FALSE(dlg.SelectNode("Drucker"));
    ASSERT_FALSE(boxes_.shown.isEmpty());
    EXPECT_TRUE(boxes_.shown.last().contains("gelöscht")) << boxes_.shown.last().toStdString();
    EXPECT_EQ(dlg.Current(), page);
}

TEST_P(SettingsDialog, OkCommitsEveryGroupTogetherAndCancelRollsAllBack)
{
    keys();
    for (int result : {mrOk, mrAbort}) {
        // The mrOk round has committed "AA" and "xx"; without this reset the mrAbort round would
        // not start from the old names.
        exec("update KV_SCHLUESSEL set NAME='A' where ID=5000002");
        exec("update KV_SCHLUESSEL set NAME='x1' where ID=5000011");
        TfmEinstellungen dlg;
        ASSERT_TRUE(dlg.SelectNode(keyPath("Bearbeitungsgrund")));
        auto *page = dlg.PageOf<TfrPrgSchluessel>();
        ASSERT_TRUE(page->qEinst().Locate("SCHLUESSEL", 1));
        page->qEinst().Edit();
        page->qEinst().FieldByName("NAME")->SetAsString("AA");
        // Key 1 is still in edit and was never posted. Changing the group must post it, or "AA"
        // would be missing after mrOk.
        ASSERT_TRUE(dlg.SelectNode(keyPath("Testgruppe")));
        EXPECT_EQ(dlg.PageOf<TfrPrgSchluessel>(), page);
        EXPECT_EQ(page->Gruppe(), 90);
        // New keys can be added to group 2, but not to group 90.
        EXPECT_FALSE(page->actNeu()->isEnabled());
        page->qEinst().First();
        page->qEinst().Edit();
        page->qEinst().FieldByName("NAME")->SetAsString("xx");
        page->qEinst().Post();
        dlg.done(result);
        const bool ok = result == mrOk;
        // Both groups share one fate: "AA" and "xx" after mrOk, "A" and "x1" after mrAbort,
        // although "xx" had been posted before the dialog closed.
        EXPECT_EQ(scalar("select NAME from KV_SCHLUESSEL where ID=5000002").toString(), ok ? "AA" : "A");
        EXPECT_EQ(scalar("select NAME from KV_SCHLUESSEL where ID=5000011").toString(), ok ? "xx" : "x1");
    }
}

// Alt and a letter reaches one control on every page and every tab of a page: "&Speichern" is not
// shared with a tab or a field of the page shown.
TEST_P(SettingsDialog, NoTwoAccessKeysShownAtOnceClash)
{
    keys();
    loginLevel(3);
    TfmEinstellungen dlg;
    dlg.show();
    QApplication::processEvents();
    QStringList clashes;
    // Pending events are handled first, so that the clash check sees the page or tab just chosen
    // as it is finally shown.
    auto look = [&](const QString &where) {
        QApplication::processEvents();
        for (const QString &c : kvui::AccessKeyClashes(&dlg))
            clashes << where + QStringLiteral(": ") + c;
    };
    for (const QString &p : dlg.NodePaths()) {
        ASSERT_TRUE(dlg.SelectNode(p)) << p.toStdString() << boxes_.shown.join('|').toStdString();
        look(p);
        QWidget *page = dlg.Current();
        for (QTabWidget *tabs : page ? page->findChildren<QTabWidget *>() : QList<QTabWidget *>()) {
            // On a node without a page, Current() is still the page visited before; its tabs are
            // hidden then and cannot clash.
            if (!tabs->isVisible())
                continue;
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                look(p + QLatin1Char('/') + tabs->tabText(i));
            }
            // A page is kept and used again, the key page even for several groups, so it is left
            // on its first tab.
            tabs->setCurrentIndex(0);
        }
    }
    // Clashes are collected over all pages and reported together, each with the page and tab where
    // it was found.
    EXPECT_TRUE(clashes.isEmpty()) << clashes.join('\n').toStdString();
}

} // namespace

KV_FB_INSTANTIATE(SettingsDialog);
