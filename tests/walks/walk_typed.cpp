// What a field shows is what the next step takes: a month typed and the wizard's "Weiter >" by
// its access key in both print wizards, a message about a field leaving the cursor there, a text
// too long refused once, Ctrl with numeric plus from a typed month, a Super chord typing nothing,
// and the delivery-block plan's next month typed after "Hinzufügen".
#include "walk_look.h"

#include "foundation/kvWindowMessages.h"
#include "foundation/ui/hvsWizard.h"
#include "platform/ui/kv_dateedit.h"
#include "printing/lists/ui/fm_LstEinzeldruck.h"
#include "printing/lists/ui/fm_LstSammeldruck.h"
#include "shell/admin/ui/fm_ErfNutzer.h"
#include "shell/month/ui/fm_AuswMonat.h"
#include "shell/settings/ui/fm_Einstellungen.h"
#include "shell/settings/ui/fr_EinstLand.h"

#include <QStackedWidget>

using namespace walk;

// named: the walks are compiled as one unit
namespace typed_walk {

using kvWindowMessages::TEntry;

class TypedWalk : public WalkTest {};

// The page a print wizard shows.
QString wizardPage(QWidget *f, const char *wizard)
{
    auto *wz = f ? f->findChild<ThvsWizard *>(QString::fromLatin1(wizard)) : nullptr;
    return wz && wz->ActivePage() ? wz->ActivePage()->objectName() : QStringLiteral("<none>");
}

// How often a shown window (a message box: its text) since the mark contained the text.
int timesShown(Walker &w, int mark, const QString &text)
{
    return w.Gui([mark, text] {
        int n = 0;
        for (const QString &t : Walker::ShownWindows().mid(mark))
            n += t.contains(text);
        return n;
    });
}

// "Liste für Einzeldruck" of a list printed for a dairy without naming one: the month left empty
// and "Weiter >" by Alt+W says so and puts the cursor into the month, not into "Molkerei"; the
// month typed and Alt+W goes on with it.
TEST_P(TypedWalk, SinglePrintTakesTheMonthTypedBeforeAltW)
{
    Reorganise();
    const int list = count(QStringLiteral("select first 1 L.ID from KV_LISTE L where (select first 1 ID_SCHL from "
                                          "KVP_GUID_LISTENSCHL(L.ID)) in (14, 20, 21, 22, 42, 43) order by L.ID"));
    ASSERT_GT(list, 0) << "a list of the dairies printed without one";
    Run([&](Walker &w) {
        w.Post([list] { kvWindowMessages::Call(TEntry::LstEinzeldruck, list, 2); });
        const QPointer<TfmLstEinzeldruck> f = w.WaitForWindow<TfmLstEinzeldruck>();
        ASSERT_FALSE(f.isNull()) << "the single print opens";
        w.Settle(60);
        ASSERT_EQ(w.Gui([f] { return wizardPage(f, "wzAuswahl"); }), QStringLiteral("wpAdresse"));
        const QString label = w.Gui([f] {
            QLabel *l = LabelBeside(Need(f->findChild<QWidget *>(QStringLiteral("edDatum")), "the month"));
            return l ? plain(l->text()) : QString();
        });
        ASSERT_FALSE(label.isEmpty()) << "the month's label";
        ASSERT_TRUE(w.Click([f] { return ScreenRect(f->findChild<QStackedWidget *>(QStringLiteral("edDatum"))->currentWidget()); }))
            << "into the month";

        // nothing typed: the message about the month leaves the cursor in the month
        w.Alt('w');
        EXPECT_EQ(BoxText(w, 3000), QStringLiteral("Eingabe %1 fehlt.").arg(label));
        w.Return();
        ASSERT_TRUE(w.WaitUntil([f] { return ShownBox() == nullptr && QApplication::activeWindow() == f; }, 3000));
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), label) << "the cursor in the field the message names";

        // the month typed, Alt+W at once
        const int mark = w.Opened();
        w.Type(QStringLiteral("12/26"));
        w.Alt('w');
        NoMessage(w, "Alt+W after the month typed", mark);
        EXPECT_TRUE(w.WaitUntil([f] { return wizardPage(f, "wzAuswahl") == QLatin1String("wpDruck"); }, 3000))
            << "goes on: " << w.Gui([f] { return wizardPage(f, "wzAuswahl"); }).toStdString();
        EXPECT_EQ(w.Gui([f] { return Need(f->findChild<kvui::TkvMonthEdit *>(QStringLiteral("edMonat")), "the month")->month(); }),
                  QDate(2026, 12, 1));
        closeWindow(w, f.data());
    });
}

// "Sammeldruck" of the dairies: Tab goes between "Molkerei" and "Monat" directly; the month typed
// and Alt+W goes on to the subscribed lists.
TEST_P(TypedWalk, CollectivePrintTakesTheMonthTypedBeforeAltW)
{
    Reorganise();
    const int list = count(QStringLiteral("select first 1 ID from KV_LISTE where ART=2 and (TYP=2 or bin_and(AUSW_EBENE, 4)=4) order by ID"));
    ASSERT_GT(list, 0) << "a list for the dairies";
    const int dairy = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(4711, 1, 0)"));
    exec(QStringLiteral("update KV_LISTE set SDRUCK=3 where ID=%1").arg(list));
    exec(QStringLiteral("insert into KV_LISTE_SDRUCK(ID,ADRESSE,LISTE,STATUS,JOB) values(1,%1,%2,1,0)").arg(dairy).arg(list));
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::LstSammeldruck, 2, 0); });
        const QPointer<TfmLstSammeldruck> f = w.WaitForWindow<TfmLstSammeldruck>();
        ASSERT_FALSE(f.isNull()) << "the collective print opens";
        w.Settle(60);
        ASSERT_EQ(w.Gui([f] { return wizardPage(f, "wzSammeldruck"); }), QStringLiteral("wpAdresse"));
        // "Molkerei" and "Monat" drawn below it are next to each other in the Tab order, with no
        // stop unseen between
        ASSERT_TRUE(w.Click([f] { return ScreenRect(Need(FieldOf(f, QStringLiteral("Monat")), "Monat")); })) << "into Monat";
        w.Key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Molkerei")) << "Shift+Tab from Monat";
        w.Tab();
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Monat")) << "Tab from Molkerei";
        ASSERT_TRUE(w.Click([f] { return ScreenRect(Need(FieldOf(f, QStringLiteral("Monat")), "Monat")); })) << "into Monat";
        const int mark = w.Opened();
        w.Type(QStringLiteral("12/26"));
        w.Alt('w');
        NoMessage(w, "Alt+W after the month typed", mark);
        EXPECT_TRUE(w.WaitUntil([f] { return wizardPage(f, "wzSammeldruck") == QLatin1String("wpListen"); }, 3000))
            << "goes on: " << w.Gui([f] { return wizardPage(f, "wzSammeldruck"); }).toStdString();
        closeWindow(w, f.data());
    });
}

// "neuer Nutzer": "ABCD" into the three characters of "Signum" and Return says so once, the
// cursor and the text stay; in the new user's name a Super chord types nothing, and nothing of it
// is stored.
TEST_P(TypedWalk, ATooLongTextIsRefusedOnceAndASuperChordTypesNothing)
{
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::Nutzer, 0, 0); });
        const QPointer<TfmErfNutzer> f = w.WaitForWindow<TfmErfNutzer>(QStringLiteral("Nutzerverwaltung"));
        ASSERT_FALSE(f.isNull()) << "the user administration opens";
        w.Settle(60);
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("neuer Nutzer")); }));
        const QPointer<TfmErfNutzerNeu> neu = w.WaitForWindow<TfmErfNutzerNeu>(QStringLiteral("neuer Nutzer"));
        ASSERT_FALSE(neu.isNull());
        const int mark = w.Opened();
        w.Type(QStringLiteral("ABCD"));
        w.Return();
        EXPECT_EQ(BoxText(w, 3000), QStringLiteral("'ABCD' ist zu lang: höchstens 3 Zeichen"));
        answerBoxes(w);
        w.NothingOpens(w.Opened(), QStringLiteral("the refusal answered"));
        EXPECT_EQ(timesShown(w, mark, QStringLiteral("ist zu lang")), 1) << w.OpenedSince(mark).toStdString();
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Signum"));
        EXPECT_EQ(w.Gui([neu] { return ShownText(FieldOf(neu, QStringLiteral("Signum"))); }), QStringLiteral("ABCD"));

        // put right (the text comes back chosen): the signum taken, the name typed with a Super
        // chord in it
        w.Key(Qt::Key_End);
        w.Key(Qt::Key_Backspace);
        w.Return();
        ASSERT_TRUE(gone<TfmErfNutzerNeu>(w)) << "Return takes the signum";
        ASSERT_TRUE(w.WaitUntil([f] { return QApplication::activeWindow() == f; }, 3000));
        ASSERT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Name"));
        w.Type(QStringLiteral("Anna"));
        w.Press(Qt::Key_Q, Qt::MetaModifier, QStringLiteral("q"));
        w.Type(QStringLiteral(" M"));
        EXPECT_EQ(w.Gui([f] { return ShownText(FieldOf(f, QStringLiteral("Name"))); }), QStringLiteral("Anna M")) << "Super+Q typed";
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Übernehmen")); })) << "Übernehmen";
        EXPECT_TRUE(w.WaitUntil([&] { return count(QStringLiteral("select count(*) from KV_NUTZER where SIGNUM='ABC'")) == 1; }, 3000));
        EXPECT_EQ(w.Gui([&] { return scalar(QStringLiteral("select NAME from KV_NUTZER where SIGNUM='ABC'")).toString(); }),
                  QStringLiteral("Anna M"));
        closeWindow(w, f.data());
    });
}

// The month bar: "05/26" typed over the month shown and Ctrl with numeric plus steps from the
// typed month.
TEST_P(TypedWalk, CtrlPlusStepsFromTheTypedMonth)
{
    Run([&](Walker &w) {
        w.Post([] {
            QDate d(2026, 1, 1);
            fm_AuswMonat::Execute(d);
        });
        const QPointer<TfmAusw_Monat> f = w.WaitForWindow<TfmAusw_Monat>();
        ASSERT_FALSE(f.isNull()) << "the month dialog opens";
        w.Settle(60);
        ASSERT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Anmeldemonat"));
        ASSERT_EQ(w.Gui([] { return ShownText(QApplication::focusWidget()); }), QStringLiteral("01/26"));
        retype(w, QStringLiteral("05/26"));
        w.Press(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, QStringLiteral("+"));
        EXPECT_EQ(w.Gui([] { return ShownText(QApplication::focusWidget()); }), QStringLiteral("06/26"));
        w.Press(Qt::Key_Minus, Qt::ControlModifier, QStringLiteral("-"));
        EXPECT_EQ(w.Gui([] { return ShownText(QApplication::focusWidget()); }), QStringLiteral("05/26"));
        closeWindow(w, f.data());
    });
}

// "Liefersperre" of a state: a month and its date typed, "Hinzufügen", and the next month typed
// at once goes into "Bewertungsmonat" again and is added the same way; Escape asks before the
// added rows are dropped, "Speichern" keeps them.
TEST_P(TypedWalk, TheNextDeliveryBlockIsTypedAfterHinzufuegen)
{
    Reorganise();
    exec(QStringLiteral("update KV_ADRESSE set LAND=1 where ID=1"));
    exec(QStringLiteral("insert into KV_GEMEINDESCHL(ID,OWNER,SCHLUESSEL,TYP,NAME) values(7201,0,1,1,'Schleswig-Holstein')"));
    exec(QStringLiteral("insert into KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) values(910,1,0,0)"));
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::Einstellungen); });
        const QPointer<TfmEinstellungen> dlg = w.WaitForWindow<TfmEinstellungen>();
        ASSERT_FALSE(dlg.isNull());
        w.Gui([dlg] { dlg->SelectNode(QStringLiteral("Bundesland")); });
        ASSERT_TRUE(w.WaitUntil([dlg] { return !TabRect(dlg, QStringLiteral("Liefersperre")).isEmpty(); }, 3000));
        ASSERT_TRUE(ClickTab(w, dlg, QStringLiteral("Liefersperre")));
        ASSERT_TRUE(w.Click([dlg] { return ScreenRect(Need(FieldOf(dlg, QStringLiteral("Bewertungsmonat")), "Bewertungsmonat")); }));
        const int mark = w.Opened();
        w.Type(QStringLiteral("03/26"));
        w.Tab();
        w.Type(QStringLiteral("15.04.26"));
        w.Tab();
        w.Return();
        NoMessage(w, "Hinzufügen", mark);
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Bewertungsmonat")) << "the cursor back in the month";
        w.Type(QStringLiteral("04/26"));
        w.Tab();
        w.Type(QStringLiteral("15.05.26"));
        w.Tab();
        w.Return();
        NoMessage(w, "the second month");
        auto *page = w.Gui([dlg] { return dlg->PageOf<TfrEinstLand>(); });
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(w.WaitUntil([page] {
            TDataSet *rows = Need(page->findChild<kvui::TkvGrid *>(QStringLiteral("gridLSperre")), "the plan")->DataSource()->DataSet();
            return rows && rows->Active() && rows->RecordCount() == 2;
        }, 3000)) << "both months planned";
        EXPECT_FALSE(dlg.isNull() || !dlg->isVisible()) << "the settings stay open";
        // Escape asks before it drops what was added; "Nein" keeps it
        w.Escape();
        EXPECT_EQ(BoxText(w, 3000), QStringLiteral("Änderungen verwerfen!"));
        ASSERT_TRUE(w.Click([] { return ButtonRect(ShownBox(), QStringLiteral("Nein")); })) << "Nein";
        ASSERT_TRUE(w.WaitUntil([dlg] { return ShownBox() == nullptr && QApplication::activeWindow() == dlg; }, 3000));
        ASSERT_TRUE(w.Click([dlg] { return ScreenRect(dlg->btnSpeichern); })) << "Speichern";
        EXPECT_TRUE(w.WaitUntil([dlg] { return dlg.isNull() || !dlg->isVisible(); }, 3000)) << "Speichern closes";
    });
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BLAND_LSPERRE where BLAND=910")), 2);
}

INSTANTIATE_TEST_SUITE_P(Embedded, TypedWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace typed_walk
