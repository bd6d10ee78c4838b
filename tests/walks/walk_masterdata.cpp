// The small master-data dialogs and tables as a person drives them: from the supplier editor's
// buttons the deregistration, the number and the change of dairy; the delivery block as the
// supplier information opens it; the articles table, the user administration, the tour
// selection's filter and the list administration's copy from the menu.
#include "walk_look.h"

#include "foundation/kvWindowMessages.h"
#include "platform/core/kv_datetime.h"
#include "lab/files/dm_Tankwagen.h"
#include "lab/tours/ui/fm_AuswTour_Filter.h"
#include "lab/tours/ui/fm_Ausw_Tour.h"
#include "lab_files/files_db.h"
#include "platform/core/kv_ansi.h"
#include "printing/lists/ui/fm_ErfListe.h"
#include "printing/lists/ui/fm_ErfListeNeu.h"
#include "platform/ui/kv_grid.h"
#include "shell/addresses/ui/fm_ErfAbmeldung.h"
#include "shell/addresses/ui/fm_ErfAdresseNeu.h"
#include "shell/addresses/ui/fm_ErfLieferant.h"
#include "shell/addresses/ui/fm_ErfLiefersperre.h"
#include "shell/addresses/ui/fm_ErfMolkWechsel.h"
#include "shell/admin/ui/fm_ErfArtikel.h"
#include "shell/admin/ui/fm_ErfNutzer.h"

#include <QButtonGroup>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

using namespace walk;

// named: the walks are compiled as one unit
namespace masterdata_walk {

// Fixture for the walks through the small dialogs. Its two helpers create a dairy and a supplier's
// membership through the database's own procedures and return the generated IDs, which the tests
// put into their queries. A test fills the tables first, then drives the windows inside Run, and
// compares both what the screen shows and what the tables hold.
class MasterDataWalk : public WalkTest {
protected:
    int dairy(int number)
    {
        // The procedure yields the ID of the dairy with this number, and the address row updated
        // next has the same ID.
        const int d = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(%1, 1, 0)").arg(number));
        // QString::arg fills each occurrence of the lowest marker at once, so the first arg puts
        // the number into both texts and the second the ID. dairy(302) is named "Molkerei 302 eG",
        // the text the change-of-dairy walk looks for.
        exec(QStringLiteral("update KV_ADRESSE set KURZ='Molkerei %1', NAME1='Molkerei %1 eG', ORT='Düren' where ID=%2").arg(number).arg(d));
        return d;
    }
    // A supplier of the dairy registered in March 2016; its history starts empty.
    int member(int d, int number)
    {
        // The ID returned is the membership's, not the supplier's. The tests hand it to the
        // editors and use it in their queries on KV_LIEF_MOLK.
        const int m = make(QStringLiteral("select ID from KVP_FIND_APPEND_LIEFMOLK(%1, null, %2, 1, null, 0)").arg(d).arg(number));
        exec(QStringLiteral("update KV_LIEF_MOLK set ANMELDUNG='2016-03-15' where ID=%1").arg(m));
        // The history is cleared after the registration date is set and not before, so that an
        // entry written for that update goes as well.
        exec(QStringLiteral("delete from H$KV_LIEF_MOLK where ID=%1").arg(m));
        // The address belongs to the supplier, while m is the membership, hence the subselect
        // through LIEFERANT. Here too the number is the first marker and the ID the second.
        exec(QStringLiteral("update KV_ADRESSE set KURZ='Hof %1', NAME1='Hof Lindner', STRASSE='Weide 4', PLZ='52349', ORT='Düren' "
                            "where ID=(select LIEFERANT from KV_LIEF_MOLK where ID=%2)")
                 .arg(number)
                 .arg(m));
        return m;
    }
};

// The captions the cursor visits with Tab from where it is, `steps` times.
QStringList tabRound(Walker &w, int steps)
{
    QStringList out;
    for (int i = 0; i < steps; ++i) {
        // The Tab keys are really pressed, so the cursor stays where the last one took it. A
        // caller has to count a full round, or go back by hand, before it types on.
        w.Tab();
        out << w.Gui([] {
            // A focused button is named by its own text, other widgets by FocusCaption, so that
            // one list of strings can hold fields and buttons in the order visited.
            auto *b = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
            return b ? plain(b->text()) : FocusCaption();
        });
    }
    return out;
}

// Where a person clicks a radio button: its circle and caption, not the empty width beside them.
QRect radioRect(QWidget *window, const QString &caption)
{
    // The cast gives null both when no button has this caption and when it is not a radio button.
    // These cases and a disabled button all end in an empty rectangle.
    auto *r = qobject_cast<QRadioButton *>(ButtonOf(window, caption));
    if (!r || !r->isEnabled())
        return {};
    QStyleOptionButton opt;
    // initFrom copies size, state and font but not the caption. The text must be set before the
    // style is asked, or the rectangle would leave out the words beside the circle.
    opt.initFrom(r);
    opt.text = r->text();
    return GlobalRect(r, r->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &opt, r));
}

// ---- the supplier editor's dialogs ----------------------------------------------------------

TEST_P(MasterDataWalk, SupplierDeregisteredRenumberedAndMovedFromTheEditorsButtons)
{
    // The supplier starts as number 42 of dairy 301, is deregistered and registered again, becomes
    // number 77 and ends as number 55 of dairy 302. Each step needs the state the one before left
    // behind.
    const int d = dairy(301), other = dairy(302);
    const int m = member(d, 42);
    // a result in March 2017: "Abmelden" deregisters instead of deleting
    exec(QStringLiteral("insert into KV_UERGEBNIS(ID, LIEF_MOLK, PDATUM, P_BKZ, JOB) values (gen_id(KV_UERGEBNIS, 1), %1, '2017-03-15 08:00', 1, 0)")
             .arg(m));
    Run([&](Walker &w) {
        w.Post([m] { kvWindowMessages::Call(kvWindowMessages::TEntry::ErfLieferant, 0, m); });
        const QPointer<TfmErfLieferant> ed = w.WaitForWindow<TfmErfLieferant>();
        ASSERT_FALSE(ed.isNull()) << "the supplier editor opens";
        ASSERT_TRUE(w.WaitUntil([ed] { return !ButtonRect(ed, QStringLiteral("Abmelden")).isEmpty(); }, 3000));

        // "Abmelden": the cursor waits in the date; Escape stores nothing
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Abmelden")); }));
        // The pointer is reused for the second round of the dialog, which is why it is not const.
        QPointer<TfmErfAbmeldung> abm = w.WaitForWindow<TfmErfAbmeldung>(QStringLiteral("Lieferant abmelden"));
        ASSERT_FALSE(abm.isNull()) << "the deregistration dialog";
        w.Settle(60);
        w.Shot(QStringLiteral("md_abmeldung"));
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Abmeldedatum")) << "the cursor starts in the date to type";
        // This is the date that member() wrote into KV_LIEF_MOLK. The refusal further down is
        // measured against it.
        EXPECT_EQ(w.Gui([abm] { return ShownText(FieldOf(abm, QStringLiteral("Anmeldedatum"))); }), QStringLiteral("15.03.2016"));
        // Three steps make the full round, from the date over both buttons and back into it, so
        // the typing that follows lands in the date again.
        EXPECT_EQ(tabRound(w, 3), (QStringList{QStringLiteral("OK"), QStringLiteral("Abbrechen"), QStringLiteral("Abmeldedatum")}));
        w.Type(QStringLiteral("30.06.17"));
        // One Escape is enough in this dialog even with text typed. The new-user dialog further
        // down uses up the first Escape on the text.
        w.Escape();
        EXPECT_TRUE(gone<TfmErfAbmeldung>(w)) << "Escape closes the dialog";
        // An empty ABMELDUNG arrives as an invalid variant, so isValid tells an open membership
        // from a deregistered one.
        EXPECT_FALSE(w.Gui([&] { return scalar(QStringLiteral("select ABMELDUNG from KV_LIEF_MOLK where ID=%1").arg(m)); }).isValid())
            << "Abbrechen stores nothing";

        // again: a date before the registration is refused and the cursor waits in it to be put
        // right; a German date and Return on OK
        ASSERT_TRUE(w.WaitUntil([ed] { return QApplication::activeWindow() == ed; }));
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Abmelden")); }));
        abm = w.WaitForWindow<TfmErfAbmeldung>(QStringLiteral("Lieferant abmelden"));
        ASSERT_FALSE(abm.isNull());
        // 1 January 2016 lies before the registration of 15 March 2016, which is what the dialog
        // refuses.
        w.Type(QStringLiteral("01.01.16"));
        w.Return();
        EXPECT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 2000)) << "the early date is refused";
        // The sentence is read from the box's accessible description; other checks in these walks
        // read text() of the box.
        EXPECT_EQ(w.Gui([] { return ShownBox() ? ShownBox()->accessibleDescription() : QString(); }),
                  QStringLiteral("Abmeldedatum muss > Anmeldedatum sein"));
        // This Return answers the message, not the dialog. The refused date is still in the field,
        // so it is selected with Ctrl+A before the new one is typed, or the digits would mix with
        // the old ones.
        w.Return();
        ASSERT_TRUE(w.WaitUntil([abm] { return QApplication::activeWindow() == abm; }, 2000)) << "the dialog stays";
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Abmeldedatum")) << "the cursor back in the date";
        w.Key(Qt::Key_A, Qt::ControlModifier);
        w.Type(QStringLiteral("30.06.17"));
        w.Shot(QStringLiteral("md_abmeldung_typed"));
        w.Return();
        w.Settle(100);
        // No message is expected here. If one comes it is reported with its words and answered, so
        // that it does not stay in front of the windows and make later steps fail for another
        // reason.
        if (w.Gui([] { return ShownBox() != nullptr; })) {
            ADD_FAILURE() << "a message: " << w.Gui([] { return Need(ShownBox(), "a message box")->text(); }).toStdString();
            w.Return();
        }
        EXPECT_TRUE(gone<TfmErfAbmeldung>(w)) << "Return takes the date";
        // The table is asked again until the date is there or three seconds are over, since the
        // dialog's closing alone does not show that the row has been written.
        EXPECT_TRUE(w.WaitUntil([&] {
            return scalar(QStringLiteral("select ABMELDUNG from KV_LIEF_MOLK where ID=%1").arg(m)).toDate() == QDate(2017, 6, 30);
        }, 3000)) << "the deregistration is stored";
        // The editor shows the year with two digits, "30.06.17", where the dialog showed the
        // registration date with four.
        const auto abmeldung = [ed] { return Need(ed->findChild<QLineEdit *>(QStringLiteral("edAbmeldung")), "Abmeldung")->text(); };
        EXPECT_TRUE(w.WaitUntil([abmeldung] { return abmeldung() == QStringLiteral("30.06.17"); }, 2000))
            << "the editor shows it: " << w.Gui(abmeldung).toStdString();

        // "Abm. löschen" takes it back, and the supplier is open for the other buttons again
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Abm. löschen")); }));
        // The column must be empty again, not merely changed: "Nummer" and "Wechsel" below need a
        // supplier who is still registered.
        EXPECT_TRUE(w.WaitUntil([&] {
            return !scalar(QStringLiteral("select ABMELDUNG from KV_LIEF_MOLK where ID=%1").arg(m)).isValid();
        }, 3000));

        // "Nummer": the number typed and Return
        ASSERT_TRUE(w.WaitUntil([ed] { return !ButtonRect(ed, QStringLiteral("Nummer")).isEmpty(); }, 2000));
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Nummer")); }));
        const QPointer<TfmErfAdresseNeu> nr = w.WaitForWindow<TfmErfAdresseNeu>();
        ASSERT_FALSE(nr.isNull()) << "the number dialog";
        w.Settle(60);
        w.Shot(QStringLiteral("md_nummer"));
        // Typed without a click first, so this also tests that the dialog opens with the cursor in
        // the number.
        w.Type(QStringLiteral("77"));
        w.Return();
        EXPECT_TRUE(gone<TfmErfAdresseNeu>(w)) << "Return takes the number";
        // count returns the first number a query yields, here the column NUMMER itself and not a
        // number of rows.
        EXPECT_TRUE(w.WaitUntil([&] { return count(QStringLiteral("select NUMMER from KV_LIEF_MOLK where ID=%1").arg(m)) == 77; }, 3000))
            << "the new number is stored";

        // "Wechsel": the other dairy by its number, Tab through the number to the month, Return
        ASSERT_TRUE(w.WaitUntil([ed] { return !ButtonRect(ed, QStringLiteral("Wechsel")).isEmpty(); }, 2000));
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Wechsel")); }));
        const QPointer<TfmErfMolkWechsel> mw = w.WaitForWindow<TfmErfMolkWechsel>(QStringLiteral("Molkereiwechsel"));
        ASSERT_FALSE(mw.isNull()) << "the change-of-dairy dialog";
        w.Settle(60);
        w.Shot(QStringLiteral("md_wechsel"));
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("neue Molkerei")) << "the cursor starts in the dairy";
        // The dialog offers the present number, 77 from the step before. That is why Ctrl+A comes
        // before the 55 below; without it the new digits would join the old.
        EXPECT_EQ(w.Gui([mw] { return ShownText(FieldOf(mw, QStringLiteral("neue Lieferantennummer"))); }), QStringLiteral("77"));
        w.Type(QStringLiteral("302"));
        w.Tab();
        // Leaving the dairy field with Tab looks the number up, and the address of dairy 302 has
        // to appear before the walk goes on to the number.
        EXPECT_TRUE(w.WaitUntil([mw] { return mw->memAdresse->toPlainText().contains(QStringLiteral("Molkerei 302 eG")); }, 2000))
            << "the new dairy's address: " << w.Gui([mw] { return mw->memAdresse->toPlainText(); }).toStdString();
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("neue Lieferantennummer")) << "Tab after the dairy";
        w.Key(Qt::Key_A, Qt::ControlModifier);
        w.Type(QStringLiteral("55"));
        w.Tab();
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("ab Monat")) << "Tab after the number";
        w.Type(QStringLiteral("05/17"));
        w.Shot(QStringLiteral("md_wechsel_typed"));
        EXPECT_EQ(tabRound(w, 2), (QStringList{QStringLiteral("OK"), QStringLiteral("Abbrechen")}));
        // The two steps just checked left the cursor on "Abbrechen". Shift+Tab takes it back to
        // "OK"; a Return without it would give up the change.
        w.Key(Qt::Key_Backtab, Qt::ShiftModifier);
        w.Return();
        w.Settle(100);
        if (w.Gui([] { return ShownBox() != nullptr; })) {
            ADD_FAILURE() << "a message: " << w.Gui([] { return Need(ShownBox(), "a message box")->text(); }).toStdString();
            w.Return();
        }
        EXPECT_TRUE(gone<TfmErfMolkWechsel>(w)) << "Return on OK";
        // The change makes a membership with the other dairy, so the query goes by dairy, number
        // and date instead of by the old ID m. The month 05/17 becomes its first day, 1 May 2017.
        EXPECT_TRUE(w.WaitUntil([&] {
            return count(QStringLiteral("select count(*) from KV_LIEF_MOLK where MOLKEREI=%1 and NUMMER=55 and ANMELDUNG='2017-05-01'")
                             .arg(other)) == 1;
        }, 3000)) << "the supplier is registered with the other dairy from May";
        w.Shot(QStringLiteral("md_wechsel_done"));
    });
}

TEST_P(MasterDataWalk, DeliveryBlockTypedOrCancelled)
{
    Reorganise();
    const int m = member(dairy(305), 70);
    // Moves the registration from the 15 March that member() sets to the start of 2016.
    exec(QStringLiteral("update KV_LIEF_MOLK set ANMELDUNG='2016-01-01' where ID=%1").arg(m));
    // The rating for April 2017 starts with N_ZZ 14. Its ID is fixed so that the checks below can
    // read the same row before and after the block.
    exec(QStringLiteral("insert into KV_BEWERTUNG(ID, BDATUM, LIEF_MOLK, N_ZZ, N_KZ, BEW_STATUS, JOB) values (7101, '2017-04-01', %1, 14, 2, 1, 0)").arg(m));
    // The message call takes whole numbers, so the date travels as a count of days. 20 April lies
    // inside the month on purpose: the dialog is expected to propose the first of it.
    const qintptr day = kv::TDateTime::fromDate(QDate(2017, 4, 20)).days();
    Run([&](Walker &w) {
        // as the supplier information opens it; Escape leaves everything
        w.Post([m, day] { kvWindowMessages::Call(kvWindowMessages::TEntry::ErfLiefersperre, m, day); });
        QPointer<TfmErfLiefersperre> f = w.WaitForWindow<TfmErfLiefersperre>();
        ASSERT_FALSE(f.isNull()) << "the delivery-block dialog";
        w.Settle(60);
        w.Shot(QStringLiteral("md_liefersperre"));
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Liefersperre ab")) << "the cursor starts in the one field to type";
        // The proposal is 1 April although the call named the 20th, so it comes from the month and
        // not from the day handed over.
        EXPECT_EQ(w.Gui([f] { return ShownText(FieldOf(f, QStringLiteral("Liefersperre ab"))); }), QStringLiteral("01.04.2017"));
        w.Escape();
        EXPECT_TRUE(gone<TfmErfLiefersperre>(w));
        // Both tables are checked after Escape, because storing a block changes both: a row in
        // KV_LIEF_SPERRE and the N_ZZ of the rating.
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_LIEF_SPERRE where LIEF_MOLK=%1").arg(m)); }), 0);
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select N_ZZ from KV_BEWERTUNG where ID=7101")); }), 14);

        // a date before the month is refused and stays to be put right; then Return on OK
        w.Post([m, day] { kvWindowMessages::Call(kvWindowMessages::TEntry::ErfLiefersperre, m, day); });
        f = w.WaitForWindow<TfmErfLiefersperre>();
        ASSERT_FALSE(f.isNull());
        w.Settle(60);
        // The field opens with the proposed date in it, which Ctrl+A selects so that the typed one
        // replaces it.
        w.Key(Qt::Key_A, Qt::ControlModifier);
        w.Type(QStringLiteral("31.03.17"));
        w.Return();
        EXPECT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 2000)) << "the early date is refused";
        // 31 March is the last day before the limit of 1 April, so the refusal is tested right at
        // its edge. The message gives the limit with a two-digit year.
        EXPECT_EQ(w.Gui([] { return ShownBox() ? ShownBox()->accessibleDescription() : QString(); }),
                  QStringLiteral("Liefersperre muss >= 01.04.17 sein!"));
        w.Shot(QStringLiteral("md_liefersperre_refused"));
        w.Return();
        ASSERT_TRUE(w.WaitUntil([f] { return QApplication::activeWindow() == f; }, 2000)) << "the dialog stays";
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Liefersperre ab")) << "the cursor back in the date";
        w.Key(Qt::Key_A, Qt::ControlModifier);
        w.Type(QStringLiteral("03.04.17"));
        w.Return();
        EXPECT_TRUE(gone<TfmErfLiefersperre>(w)) << "Return on OK";
        EXPECT_TRUE(w.WaitUntil([&] {
            return scalar(QStringLiteral("select SPERRE from KV_LIEF_SPERRE where LIEF_MOLK=%1").arg(m)).toDate() == QDate(2017, 4, 3);
        }, 3000));
        // The block from 3 April also alters the rating of that month, which is a row of another
        // table: N_ZZ goes from 14 to 11.
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select N_ZZ from KV_BEWERTUNG where ID=7101")); }), 11);
    });
}

// ---- the articles table -----------------------------------------------------------------------

QString cell(kvui::TkvGrid *g, int row, const QString &field)
{
    QTableView *v = g->View();
    // A column is found by the field name kept in the header's user role or by the caption shown,
    // and the first match wins. A row beyond the end gives an empty string, an unknown column a
    // text that names it, so the two failures look different in the output.
    for (int c = 0; c < v->model()->columnCount(); ++c)
        if (v->model()->headerData(c, Qt::Horizontal, Qt::UserRole).toString() == field ||
            v->model()->headerData(c, Qt::Horizontal).toString() == field)
            return row < v->model()->rowCount() ? v->model()->index(row, c).data().toString() : QString();
    return QStringLiteral("<no column %1>").arg(field);
}

QString currentColumn(kvui::TkvGrid *g)
{
    QTableView *v = g->View();
    const QModelIndex i = v->currentIndex();
    return i.isValid() ? v->model()->headerData(i.column(), Qt::Horizontal).toString() : QStringLiteral("<none>");
}

TEST_P(MasterDataWalk, ArticlesTypedIntoNewRowsSavedAndDeleted)
{
    exec(QStringLiteral("insert into KV_ARTIKEL(ID, NUMMER, BEZEICHNUNG, PREIS, MWST, JOB) values (gen_id(KV_ARTIKEL, 1), 'A100', 'Porto', 0.85, 19, 0)"));
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::ErfArtikel, 0, 0); });
        const QPointer<TfmErfArtikel> f = w.WaitForWindow<TfmErfArtikel>(QStringLiteral("Artikelverwaltung"));
        ASSERT_FALSE(f.isNull()) << "the articles open";
        w.Settle(60);
        w.Shot(QStringLiteral("md_artikel"));
        // The row numbers used below rest on this count: A100 is row 0, and the new article
        // becomes row 1.
        ASSERT_EQ(w.Gui([f] { return f->Grid()->View()->model()->rowCount(); }), 1);

        // "Neu": the cursor in the new row's first cell; each cell typed, Tab to the next
        ASSERT_TRUE(w.Click([f] { return toolRect(f, QStringLiteral("Neu")); })) << "the tool button Neu";
        ASSERT_TRUE(w.WaitUntil([f] { return f->Grid()->View()->model()->rowCount() == 2; }, 2000)) << "a new row";
        // The cell is not clicked before typing, so the text "B200" would land elsewhere if the
        // new row did not take the cursor by itself.
        EXPECT_EQ(w.Gui([f] { return currentColumn(f->Grid()); }), QStringLiteral("Nummer")) << "the cursor in the new row's first cell";
        w.Type(QStringLiteral("B200"));
        w.Tab();
        EXPECT_EQ(w.Gui([f] { return currentColumn(f->Grid()); }), QStringLiteral("Bezeichnung"));
        w.Type(QStringLiteral("Einschreiben"));
        w.Tab();
        EXPECT_EQ(w.Gui([f] { return currentColumn(f->Grid()); }), QStringLiteral("Preis (EUR)"));
        // Typed with the German comma; the query at the end looks for 2.65.
        w.Type(QStringLiteral("2,65"));
        w.Tab();
        EXPECT_EQ(w.Gui([f] { return currentColumn(f->Grid()); }), QStringLiteral("MwSt (%)"));
        w.Type(QStringLiteral("7"));
        w.Shot(QStringLiteral("md_artikel_typed"));
        // No Tab follows the 7, so saving has to take the value out of a cell that was only just
        // typed into. MWST=7 in the last query confirms it.
        ASSERT_TRUE(w.Click([f] { return toolRect(f, QStringLiteral("Speichern")); })) << "the tool button Speichern";
        w.Settle(100);
        if (w.Gui([] { return ShownBox() != nullptr; })) {
            ADD_FAILURE() << "a message: " << w.Gui([] { return Need(ShownBox(), "a message box")->text(); }).toStdString();
            w.Return();
        }
        w.Shot(QStringLiteral("md_artikel_saved"));
        EXPECT_EQ(w.Gui([f] { return cell(f->Grid(), 1, QStringLiteral("Bezeichnung")); }), QStringLiteral("Einschreiben"));

        // "Löschen" on the first article asks; Nein keeps it, Ja removes it
        ASSERT_TRUE(w.Click([f] {
            // The cursor is still in the new row, and "Löschen" is meant for the first, so a cell
            // of row 0 is clicked. visualRect counts from the viewport and not from the view,
            // whose headers would shift the point, hence the viewport in GlobalRect.
            QTableView *v = f->Grid()->View();
            return GlobalRect(v->viewport(), v->visualRect(v->model()->index(0, 1)));
        }));
        ASSERT_TRUE(w.Click([f] { return toolRect(f, QStringLiteral("Löschen")); })) << "the tool button Löschen";
        ASSERT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 2000)) << "the question";
        EXPECT_EQ(w.Gui([] { return Need(ShownBox(), "a message box")->text(); }), QStringLiteral("Artikel löschen?"));
        w.Shot(QStringLiteral("md_artikel_loeschen"));
        // Escape stands for "Nein" in this question. "Ja" is clicked by name below, so the test
        // does not depend on which button Return would press.
        w.Escape();
        ASSERT_TRUE(w.WaitUntil([f] { return QApplication::activeWindow() == f; }, 2000));
        EXPECT_EQ(w.Gui([f] { return f->Grid()->View()->model()->rowCount(); }), 2) << "Nein keeps the article";
        ASSERT_TRUE(w.Click([f] { return toolRect(f, QStringLiteral("Löschen")); }));
        ASSERT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 2000));
        ASSERT_TRUE(w.Click([] { return ButtonRect(ShownBox(), QStringLiteral("Ja")); })) << "Ja";
        ASSERT_TRUE(w.WaitUntil([f] { return QApplication::activeWindow() == f; }, 2000));
        EXPECT_EQ(w.Gui([f] { return f->Grid()->View()->model()->rowCount(); }), 1);

        // OK stores both changes
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("OK")); }));
        EXPECT_TRUE(gone<TfmErfArtikel>(w)) << "OK closes";
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_ARTIKEL where NUMMER='A100'")); }), 0) << "deleted";
        // The four columns are asked for in one query, so it yields 1 only if every typed cell
        // ended up in the same row.
        EXPECT_EQ(w.Gui([&] {
                      return count(QStringLiteral("select count(*) from KV_ARTIKEL where NUMMER='B200' and BEZEICHNUNG='Einschreiben' "
                                                  "and PREIS=2.65 and MWST=7"));
                  }),
                  1)
            << "the typed article";
    });
}

// ---- the user administration -----------------------------------------------------------------

TEST_P(MasterDataWalk, NewUserTypedWithRightsAndSaved)
{
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::Nutzer, 0, 0); });
        const QPointer<TfmErfNutzer> f = w.WaitForWindow<TfmErfNutzer>(QStringLiteral("Nutzerverwaltung"));
        ASSERT_FALSE(f.isNull()) << "the user administration opens";
        w.Settle(60);
        w.Shot(QStringLiteral("md_nutzer"));
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Signum"));

        // "neuer Nutzer": Escape first stores nothing
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("neuer Nutzer")); }));
        QPointer<TfmErfNutzerNeu> neu = w.WaitForWindow<TfmErfNutzerNeu>(QStringLiteral("neuer Nutzer"));
        ASSERT_FALSE(neu.isNull()) << "the new-user dialog";
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Signum"));
        // The signum is typed but the dialog is given up. A name other than the MUE used later
        // keeps the two rounds apart in the table.
        w.Type(QStringLiteral("XYZ"));
        // the first Escape takes back what was typed, the second cancels
        w.Escape();
        // The field must be empty while the dialog is still there; if the first Escape had closed
        // it, the second would go to the administration window behind.
        EXPECT_EQ(w.Gui([neu] { return ShownText(FieldOf(neu, QStringLiteral("Signum"))); }), QString());
        w.Escape();
        EXPECT_TRUE(gone<TfmErfNutzerNeu>(w));
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_NUTZER where SIGNUM='XYZ'")); }), 0);

        ASSERT_TRUE(w.WaitUntil([f] { return QApplication::activeWindow() == f; }, 2000));
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("neuer Nutzer")); }));
        neu = w.WaitForWindow<TfmErfNutzerNeu>(QStringLiteral("neuer Nutzer"));
        ASSERT_FALSE(neu.isNull());
        w.Type(QStringLiteral("MUE"));
        w.Shot(QStringLiteral("md_nutzer_neu"));
        w.Return();
        EXPECT_TRUE(gone<TfmErfNutzerNeu>(w)) << "Return takes the signum";
        ASSERT_TRUE(w.WaitUntil([f] { return QApplication::activeWindow() == f; }, 2000));
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Name")) << "the new user's name is typed next";
        w.Type(QStringLiteral("Anna Mueller"));
        // Tab goes on past the registration date, which only shows, to the rights; chosen by a click
        w.Tab();
        EXPECT_TRUE(w.Gui([] { return qobject_cast<QRadioButton *>(QApplication::focusWidget()) != nullptr; }))
            << "Tab after the name reaches the rights: " << w.Gui([] { return FocusCaption(); }).toStdString();
        // The IDs of the buttons in the group are the numbers stored in RECHTE: 1 for "Lesen", 2
        // for "Lesen/Schreiben", 3 for full rights. The queries below rely on this match.
        EXPECT_EQ(w.Gui([f] { return f->rgRechte->checkedId(); }), 3) << "a new user starts with full rights";
        ASSERT_TRUE(w.Click([f] { return radioRect(f, QStringLiteral("Lesen")); }));
        EXPECT_EQ(w.Gui([f] { return f->rgRechte->checkedId(); }), 1) << "the click chooses Lesen";
        w.Shot(QStringLiteral("md_nutzer_typed"));
        // The new user shows in the window by now, but the table must not have the row yet. This
        // is what sets the dialog's Return apart from "Übernehmen" and OK.
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_NUTZER where SIGNUM='MUE'")); }), 0)
            << "nothing is committed before OK";
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Übernehmen")); })) << "Übernehmen";
        EXPECT_TRUE(w.WaitUntil([&] {
            return count(QStringLiteral("select count(*) from KV_NUTZER where SIGNUM='MUE' and NAME='Anna Mueller' and RECHTE=1")) == 1;
        }, 3000)) << "the new user with the rights to read";

        // then the rights raised one by the arrow key from the chosen one, OK
        ASSERT_TRUE(w.Click([f] { return radioRect(f, QStringLiteral("Lesen")); }));
        w.Key(Qt::Key_Down);
        EXPECT_EQ(w.Gui([f] { return f->rgRechte->checkedId(); }), 2) << "the arrow moves the choice to Lesen/Schreiben";
        w.Shot(QStringLiteral("md_nutzer_rechte"));
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("OK")); }));
        EXPECT_TRUE(gone<TfmErfNutzer>(w)) << "OK closes";
        // Reads RECHTE itself: 1 was stored by "Übernehmen", and OK has to replace it with 2.
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select RECHTE from KV_NUTZER where SIGNUM='MUE'")); }), 2);
    });
}

// ---- the tour filter ---------------------------------------------------------------------------

// A tanker file of dairy 4711 with tour 2, imported as the tanker import leaves it.
void oneTour(kvtest::ProductDb &db, const QString &folder)
{
    // The file has two lines, the header of tour 2 of dairy 4711 and one sample of supplier 701,
    // each converted to ANSI bytes and closed with CR and LF.
    QByteArray b;
    for (const QString &l : {kvtest::makHeader(2, 1, 1, 4711, QDate(2026, 3, 10), QStringLiteral("0500")),
                             kvtest::makSample(701, QStringLiteral("0510"), QStringLiteral("47000001"), 40, 1000)})
        b += kv::toAnsi(l) + "\r\n";
    QFile f(QDir(folder).filePath(QStringLiteral("AB0310.DAT")));
    // An ASSERT in this helper returns from the helper only. The test that called it goes on and
    // would then find no tour to filter.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
    // Closed before the import, which opens the file by folder and name; bytes still in the buffer
    // would otherwise not be there to read.
    f.close();
    TdmTankwagen m(db.db, 1, folder + QStringLiteral("/archiv"));
    ASSERT_TRUE(m.ImportFile(0, QStringLiteral("AB0310.DAT"), folder)) << m.ErrorText().toStdString();
}

TEST_P(MasterDataWalk, TourFilterTypedDownItsRowsAndTaken)
{
    // The dairy 4711 and its supplier 701 are created before the import, with the numbers that the
    // file's header and sample carry.
    const int d4711 = dairy(4711);
    member(d4711, 701);
    // The folder is deleted when dir goes out of scope at the end of the test, so it outlives both
    // the import and the walk.
    QTemporaryDir dir;
    oneTour(*other_, dir.path());
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::AuswTour, 1, 0); });
        const QPointer<TfmAusw_Tour> f = w.WaitForWindow<TfmAusw_Tour>();
        ASSERT_FALSE(f.isNull()) << "the tour selection opens";
        // The button is waited for because the window can be on screen before its filter is
        // enabled.
        ASSERT_TRUE(w.WaitUntil([f] { return f->btnFilter->isEnabled(); }, 3000)) << "the filter button";
        auto openFilter = [&] {
            w.Click([f] { return ScreenRect(f->btnFilter); });
            // The result of this wait is not looked at: if the menu does not come, the click in
            // the next line reports it. EXPECT is used since a lambda that returns a pointer can't
            // contain an ASSERT.
            w.WaitUntil([] { return !MenuEntryRect(QStringLiteral("Auswahl Filter")).isEmpty(); }, 2000);
            EXPECT_TRUE(w.Click([] { return MenuEntryRect(QStringLiteral("Auswahl Filter")); })) << "the menu entry";
            return w.WaitForWindow<TfmAuswTour_Filter>(QStringLiteral("Auswahl"));
        };

        // the cursor starts in the dairy at the top, Tab runs down the rows to the buttons;
        // Escape stores nothing
        QPointer<TfmAuswTour_Filter> d = openFilter();
        ASSERT_FALSE(d.isNull()) << "the filter dialog";
        w.Settle(60);
        w.Shot(QStringLiteral("md_tourfilter"));
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Molkerei")) << "the cursor starts in the first row";
        // Six steps lead once round the three other rows and both buttons and back to the dairy,
        // where the next text is typed.
        EXPECT_EQ(tabRound(w, 6), (QStringList{QStringLiteral("Batch-Tankwagen"), QStringLiteral("Tour-Nr."), QStringLiteral("P-Datum"),
                                               QStringLiteral("OK"), QStringLiteral("Abbrechen"), QStringLiteral("Molkerei")}));
        w.Type(QStringLiteral("4711"));
        w.Escape();
        // The dialog gets 300 ms to go before a second Escape is sent. Sent without asking, it
        // could reach the tour selection behind and close that instead.
        if (!w.Probe([] { return ShownWindow<TfmAuswTour_Filter>() == nullptr; }, 300))
            w.Escape(); // the first one took back what was typed
        EXPECT_TRUE(gone<TfmAuswTour_Filter>(w)) << "Escape closes the dialog";
        EXPECT_FALSE(w.Gui([f] { return f->Filter().Aktiv; })) << "Abbrechen sets no filter";

        // typed down the rows, Return in the last one takes them
        ASSERT_TRUE(w.WaitUntil([f] { return QApplication::activeWindow() == f; }, 2000));
        d = openFilter();
        ASSERT_FALSE(d.isNull());
        w.Type(QStringLiteral("4711"));
        w.Tab();
        // Typed in small letters; the filter taken below holds "AB", as in the file's name
        // AB0310.DAT.
        w.Type(QStringLiteral("ab"));
        w.Tab();
        w.Type(QStringLiteral("2"));
        w.Tab();
        w.Type(QStringLiteral("10.03.2026"));
        w.Shot(QStringLiteral("md_tourfilter_typed"));
        w.Return();
        EXPECT_TRUE(gone<TfmAuswTour_Filter>(w)) << "Return in the last row takes the filter";
        // The filter is copied once on the window's side, so the comparisons below look at one
        // state and need no further calls into the window.
        const kvTouren::TRecTourfilter got = w.Gui([f] { return f->Filter(); });
        EXPECT_TRUE(got.Aktiv);
        // The number 4711 was typed, but the filter keeps the dairy's database ID, the value that
        // dairy() returned.
        EXPECT_EQ(got.Molkerei, d4711);
        EXPECT_EQ(got.BatchTW, QStringLiteral("AB"));
        EXPECT_EQ(got.TourNr, 2);
        EXPECT_EQ(got.PDatum, QDate(2026, 3, 10));
        EXPECT_EQ(w.Gui([f] { return f->OwnQuery().RecordCount(); }), 1) << "the tour the filter matches stays listed";
        w.Shot(QStringLiteral("md_tourfilter_taken"));
    });
}

// ---- the list administration's copy ----------------------------------------------------------

TEST_P(MasterDataWalk, ListCopiedUnderATypedName)
{
    Reorganise();
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::ErfListe, 0, 0); });
        const QPointer<TfmErfListe> f = w.WaitForWindow<TfmErfListe>(QStringLiteral("Listenverwaltung"));
        ASSERT_FALSE(f.isNull()) << "the list administration opens";
        ASSERT_TRUE(w.WaitUntil([f] { return !ButtonRect(f, QStringLiteral("Kopie")).isEmpty(); }, 3000)) << "Kopie offered";
        // Taken as the starting value, since the number of lists already there is not fixed by
        // this test. Giving up the copy must leave it alone, and taking one must raise it by
        // exactly one.
        const int before = w.Gui([&] { return count(QStringLiteral("select count(*) from KV_LISTE")); });

        // "Kopie": the cursor in the name; Escape stores nothing
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Kopie")); }));
        QPointer<TfmErfListeNeu> d = w.WaitForWindow<TfmErfListeNeu>();
        ASSERT_FALSE(d.isNull()) << "the name dialog";
        w.Settle(60);
        w.Shot(QStringLiteral("md_liste_kopie"));
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Name"));
        // The name given up differs from the L99 taken later, so a copy stored by mistake here
        // could not pass for the real one.
        w.Type(QStringLiteral("L98"));
        w.Escape();
        // As with the tour filter, the second Escape is sent only if the dialog is still open, so
        // that it does not reach the list administration.
        if (!w.Probe([] { return ShownWindow<TfmErfListeNeu>() == nullptr; }, 300))
            w.Escape(); // the first one took back what was typed
        EXPECT_TRUE(gone<TfmErfListeNeu>(w)) << "Escape closes the dialog";
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_LISTE")); }), before) << "Abbrechen copies nothing";

        // the name and Return; the copy is stored with OK
        ASSERT_TRUE(w.WaitUntil([f] { return QApplication::activeWindow() == f; }, 2000));
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Kopie")); }));
        d = w.WaitForWindow<TfmErfListeNeu>();
        ASSERT_FALSE(d.isNull());
        w.Type(QStringLiteral("L99"));
        w.Return();
        EXPECT_TRUE(gone<TfmErfListeNeu>(w)) << "Return takes the name";
        ASSERT_TRUE(w.WaitUntil([f] { return QApplication::activeWindow() == f; }, 2000));
        w.Shot(QStringLiteral("md_liste_kopiert"));
        // the copy's text is typed next; no key may fall on a button ("Löschen")
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Bezeichnung")) << "the cursor after the copy";
        w.Type(QStringLiteral("Kopie Zellzahl"));
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("OK")); })) << "OK";
        EXPECT_TRUE(w.WaitUntil([] { return ShownWindow<TfmErfListe>() == nullptr; }, 2000)) << "OK closes";
        // Name and text are checked together: the name comes from the dialog, the text was typed
        // into the window afterwards, and both must be in one row.
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_LISTE where NAME='L99' and TXT='Kopie Zellzahl'")); }), 1)
            << "the copy with its text";
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_LISTE")); }), before + 1);
    });
}

// "Neu" clicked while the header's search box still holds a number found nowhere: the number
// dialog of the new record opens, in each address editor, and no message repeats the search's.
TEST_P(MasterDataWalk, NewAfterAFailedSearchOpensTheNumberDialog)
{
    // The variables dairy and member hide the fixture's helpers of the same names within this
    // test, so the procedures are called directly and the records keep the names they were created
    // with.
    const int dairy = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(819, 1, 0)"));
    const int member = make(QStringLiteral("select ID from KVP_FIND_APPEND_LIEFMOLK(%1, null, 4711, 1, null, 0)").arg(dairy));
    const int recipient = make(QStringLiteral("select ID from KVP_FIND_APPEND_INFOEMPF(820, 1, 0)"));
    struct Case {
        kvWindowMessages::TEntry entry;
        int id;
        // The class is held as a string for inherits(), so the three editors go through one loop
        // without a common type. search is the caption of the box in the editor's header.
        const char *window, *search;
    };
    const Case cases[] = {
        {kvWindowMessages::TEntry::ErfMolkerei, dairy, "TfmErfMolkerei", "Molkerei"},
        {kvWindowMessages::TEntry::ErfLieferant, member, "TfmErfLieferant", "Lieferant"},
        {kvWindowMessages::TEntry::ErfIEmpf, recipient, "TfmErfInfoEmpf", "Info-Empf."},
    };
    Run([&](Walker &w) {
        // An ASSERT that fails for one editor leaves the whole lambda, so the editors after it are
        // not walked. The trace adds the class name to each failure, as the steps are the same for
        // all three.
        for (const Case &c : cases) {
            SCOPED_TRACE(c.window);
            w.Post([c] { kvWindowMessages::Call(c.entry, 0, c.id); });
            QPointer<QWidget> ed;
            w.WaitUntil([&] {
                QWidget *a = QApplication::activeWindow();
                // Set anew at each look: while another window is active ed is null again, so after
                // the wait it holds an editor of the right class or nothing.
                ed = a && a->inherits(c.window) ? a : nullptr;
                return !ed.isNull();
            });
            ASSERT_FALSE(ed.isNull()) << "the editor opens";
            const QString search = QString::fromLatin1(c.search);
            ASSERT_TRUE(w.Click([ed, search] { QWidget *f = FieldOf(ed, search); return f ? ScreenRect(f) : QRect(); })) << c.search;
            // The records made above have the numbers 819, 4711 and 820, so a search for 2 finds
            // none of them.
            retype(w, QStringLiteral("2"));
            // The second round clicks "Neu" again after the first number dialog was closed, to see
            // that the failed search does not come back then either.
            for (int click = 0; click < 2; ++click) {
                // The mark notes how many windows have opened so far. OpenedSince then lists those
                // of this click alone, so a message from an earlier round does not count.
                const int mark = w.Opened();
                ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Neu")); })) << "Neu";
                const QPointer<TfmErfAdresseNeu> number = w.WaitForWindow<TfmErfAdresseNeu>();
                w.Shot(QStringLiteral("neu_after_failed_search_") + QString::fromLatin1(c.window));
                EXPECT_FALSE(number.isNull()) << "the number dialog opens; shown: " << w.OpenedSince(mark).toStdString();
                EXPECT_FALSE(w.OpenedSince(mark).contains(QStringLiteral("nicht gefunden"))) << w.OpenedSince(mark).toStdString();
                // Either way what lies over the editor is cleared: messages if the dialog did not
                // come, else the dialog itself. The wait below needs the editor active again
                // before the next click.
                if (number.isNull())
                    answerBoxes(w);
                else
                    closeWindow(w, number.data());
                w.WaitUntil([ed] { return QApplication::activeWindow() == ed; });
            }
            // The editor is closed before the next case opens its own, so the windows don't pile
            // up from one editor to the next.
            closeWindow(w, ed);
        }
    });
}

// Runs the walks above with the embedded database mode; fbModeName supplies the ending of each
// test's name. The suite is registered through this line, so a new TEST_P of this fixture needs no
// further entry.
INSTANTIATE_TEST_SUITE_P(Embedded, MasterDataWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace masterdata_walk
