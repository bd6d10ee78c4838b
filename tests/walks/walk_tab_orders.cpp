// Tab runs through a window in the order its fields are drawn, and a window opens with the cursor
// where its work starts: the letter run's dates before the check boxes below them, the supplier
// editor's "Auswahl" beside the supplier before the row of buttons, the articles in their grid;
// Escape in the user administration's "Signum" takes back what was typed first.
#include "walk_look.h"

#include "foundation/kvWindowMessages.h"
#include "printing/modules/ui/fm_Briefe_erstellen.h"
#include "shell/addresses/ui/fm_ErfLieferant.h"
#include "shell/admin/ui/fm_ErfArtikel.h"
#include "shell/admin/ui/fm_ErfNutzer.h"

#include <QComboBox>

using namespace walk;

// named: the walks are compiled as one unit
namespace tab_orders_walk {

using kvWindowMessages::TEntry;

class TabOrderWalk : public WalkTest {};

// The stops without the texts their edits show.
QStringList bare(QStringList stops)
{
    for (QString &s : stops)
        if (const qsizetype at = s.indexOf(QStringLiteral(" [")); at > 0)
            s.truncate(at);
    return stops;
}

// "Lieferantenbriefe erstellen": from "Molkerei" Tab reaches the dates, then the check boxes drawn
// below them; the address, which only shows, is no stop.
TEST_P(TabOrderWalk, TheLetterRunsDatesComeBeforeTheCheckBoxesBelow)
{
    Reorganise();
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::BriefeErstellen, 0, 0); });
        const QPointer<TfmBriefe_erstellen> f = w.WaitForWindow<TfmBriefe_erstellen>();
        ASSERT_FALSE(f.isNull()) << "the letter run opens";
        w.Settle(60);
        ASSERT_TRUE(w.Click([f] { return ScreenRect(Need(FieldOf(f, QStringLiteral("Molkerei")), "Molkerei")); }));
        const QStringList stops = bare(tabStops(w, 7));
        const qsizetype date = stops.indexOf(QStringLiteral("P-Datum"));
        ASSERT_GE(date, 0) << stops.join(QStringLiteral(" -> ")).toStdString();
        EXPECT_EQ(stops.mid(date, 5), (QStringList{QStringLiteral("P-Datum"), QStringLiteral("bis"), QStringLiteral("button Warnbriefe"),
                                                   QStringLiteral("button Infobriefe"), QStringLiteral("button Notifizierungsbriefe")}))
            << stops.join(QStringLiteral(" -> ")).toStdString();
        EXPECT_LE(date, 3) << "no stop between the supplier and the dates: " << stops.join(QStringLiteral(" -> ")).toStdString();
        closeWindow(w, f.data());
    });
}

// The supplier editor: Tab from "Lieferant" goes to "Auswahl" beside it and then along the buttons
// below, not back up to "Bearbeiten" and through "Auswahl" between "Abm. löschen" and "Info".
TEST_P(TabOrderWalk, TheSupplierEditorsButtonsInTheirRows)
{
    const int d = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(301, 1, 0)"));
    const int m = make(QStringLiteral("select ID from KVP_FIND_APPEND_LIEFMOLK(%1, null, 42, 1, null, 0)").arg(d));
    Run([&](Walker &w) {
        w.Post([m] { kvWindowMessages::Call(TEntry::ErfLieferant, 0, m); });
        const QPointer<TfmErfLieferant> ed = w.WaitForWindow<TfmErfLieferant>();
        ASSERT_FALSE(ed.isNull()) << "the supplier editor opens";
        ASSERT_TRUE(w.WaitUntil([ed] { return !ButtonRect(ed, QStringLiteral("Abmelden")).isEmpty(); }, 3000));
        ASSERT_TRUE(w.Click([ed] { return ScreenRect(Need(FieldOf(ed, QStringLiteral("Lieferant")), "Lieferant")); }));
        const QStringList stops = bare(tabStops(w, 4));
        EXPECT_EQ(stops.mid(0, 3), (QStringList{QStringLiteral("button Auswahl"), QStringLiteral("button Neu"), QStringLiteral("button Abmelden")}))
            << stops.join(QStringLiteral(" -> ")).toStdString();
        closeWindow(w, ed.data());
    });
}

// "Artikelverwaltung" opens with the cursor in its grid.
TEST_P(TabOrderWalk, TheArticlesOpenInTheirGrid)
{
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::ErfArtikel, 0, 0); });
        const QPointer<TfmErfArtikel> f = w.WaitForWindow<TfmErfArtikel>(QStringLiteral("Artikelverwaltung"));
        ASSERT_FALSE(f.isNull()) << "the articles open";
        w.Settle(60);
        EXPECT_TRUE(w.Gui([f] {
            QWidget *focus = QApplication::focusWidget();
            return focus && (focus == f->Grid() || f->Grid()->isAncestorOf(focus));
        })) << "the cursor on " << w.Gui([] { return focusText(); }).toStdString();
        closeWindow(w, f.data());
    });
}

// "Nutzerverwaltung": "ABC" typed into "Signum", Escape takes it back without a word and the window
// stays; the next Escape closes it.
TEST_P(TabOrderWalk, EscapeInTheSignumTakesBackWhatWasTyped)
{
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::Nutzer, 0, 0); });
        const QPointer<TfmErfNutzer> f = w.WaitForWindow<TfmErfNutzer>(QStringLiteral("Nutzerverwaltung"));
        ASSERT_FALSE(f.isNull()) << "the user administration opens";
        w.Settle(60);
        ASSERT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Signum"));
        const QString before = w.Gui([f] { return f->cbSignum->currentText(); });
        const int mark = w.Opened();
        w.Type(QStringLiteral("ABC"));
        w.Escape();
        NoMessage(w, "Escape after the signum typed", mark);
        ASSERT_TRUE(w.Gui([f] { return !f.isNull() && f->isVisible(); })) << "the window stays";
        EXPECT_EQ(w.Gui([f] { return f->cbSignum->currentText(); }), before) << "the typing taken back";
        w.Escape();
        EXPECT_TRUE(gone<TfmErfNutzer>(w)) << "the second Escape closes";
        NoMessage(w, "the second Escape");
    });
}

INSTANTIATE_TEST_SUITE_P(Embedded, TabOrderWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace tab_orders_walk
