// The marks' road: a result opened from "U-Ergebnisse", made a special sample with the reason
// picked in the mark dialog, its fat cancelled from the value's pop-up menu with the reason picked
// from the fat's reason box by the mouse, the cells' reason picked by Alt+Down and the arrow keys,
// saved with OK and opened again; "Tour - Info" of a tour with a cancelled
// sample on the user's own layout, chosen by its tab.
#include "walk_look.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvConstPWert.h"
#include "foundation/kvWindowMessages.h"
#include "lab/results/ui/fm_ErfUErgebnis.h"
#include "lab/results/ui/fm_UErgBearb.h"
#include "lab/tours/ui/fm_InfoTour.h"
#include "platform/ui/kv_grid.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace walk;
using kvWindowMessages::TEntry;

namespace marks_walk {

// Fixture for the two mark walks. Its helpers only write rows through exec, with fixed IDs that
// the tests name again later, so they have to run before Run opens a window that reads those rows.
// The first test changes the marks of one result through the editor and then checks the tables;
// the second inserts samples that are already marked and checks how a tour's grid shows them.
class MarksWalk : public WalkTest {
protected:
    void ratingSettings()
    {
        // The three rows hang together: address 1 gets LAND 9, KV_BLAND row 900 carries LAND 9,
        // and KV_BLAND_MW row 901 points back to 900 with ART 5, the kind under which the cells
        // are stored. The first statement is an update, so it takes effect only where address 1
        // already exists.
        exec(QStringLiteral("update KV_ADRESSE set LAND=9 where ID=1"));
        exec(QStringLiteral("insert into KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) values(900,9,0,0)"));
        exec(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(901,900,5,2,0,3,0,0)"));
    }
    // Dairy 78 with the membership of supplier number 180 (ID 5180) and one March 2024 result
    // (9180): fat 4,0, cells 200, marks 1 and reasons "Orginalwert".
    int memberWithResult()
    {
        // The rows go in from parent to child: dairy, supplier, membership, barcode, result,
        // values. An address shares its ID with the record it describes, 3078 for the dairy and
        // 4180 for the supplier, while membership 5180 joins the two under the supplier number
        // 180.
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(3078,'Molkerei 78','Meierei Süd','Husum',0)"));
        exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(3078,78,1,'2010-01-01',0)"));
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,STRASSE,PLZ,ORT,JOB) values(4180,'Hof 180','Hof Brandt','Dorfstr. 8','25821','Bredstedt',0)"));
        exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(4180,'2010-01-01',3078,0)"));
        exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(5180,3078,4180,180,'2010-01-01',1,0)"));
        exec(QStringLiteral("insert into KV_BARCODE(ID,NUMMER,JOB) values(9180,'40009180',0)"));
        exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,BARCODE,P_BKZ,P_BGR,MMENGE,MMENGE_BKZ,MMENGE_BGR,JOB) "
                            "values(9180,5180,'2024-03-12 06:30',9180,1,1,1200,1,1,0)"));
        // ART tells the values of one result apart: 1 is the fat, 5 the cells. Both start with BKZ
        // 1 and BGR 1, so a different number in these columns at the end of the walk comes from
        // the editor.
        exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) values(91801,9180,'2024-03-13',1,4.0,1,1,0)"));
        exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) values(91805,9180,'2024-03-13',5,200,1,1,0)"));
        // the dairy takes over fat and cells: their values, marks and reasons are edited
        // (a kind counts where the laboratory knows it)
        TakeOverKinds([this](const QString &q) { exec(q); }, [this](const QString &q) { return count(q); }, 3078, 9078, {1, 5, 7});
        // This is the ID of the membership, not of the supplier (4180) and not the number 180 that
        // gets typed. The walk compares it with what the window's Lieferant() returns.
        return 5180;
    }
};

// The edit of the window by object name, on screen.
QRect namedRect(QWidget *window, const char *name)
{
    // A null window, an unknown name and a hidden edit all give an empty rectangle, so callers can
    // test for isEmpty before they work out a place to click.
    QWidget *e = window ? window->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr;
    return e && e->isVisible() ? ScreenRect(e) : QRect();
}

QString namedText(QWidget *window, const char *name)
{
    // Unlike namedRect this reads hidden edits too. A name that is not found comes back as text,
    // for example "<no edFETT>", so a failed comparison prints which edit was absent instead of an
    // empty string.
    QWidget *e = window ? window->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr;
    return e ? ShownText(e) : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

TEST_P(MarksWalk, AResultIsMarkedWholeAndOneValueCancelledWithTheReasonsPicked)
{
    // The data must stand before the windows open: first Reorganise, then the rating rows, then
    // the dairy with its one result. The value that memberWithResult returns is not kept; the walk
    // writes 5180 out.
    Reorganise();
    ratingSettings();
    memberWithResult();
    // An ASSERT inside this lambda returns from the lambda and not from the test body. The
    // database checks after Run are therefore separate from it and can add their own failures when
    // the walk stopped early.
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::EditUErgebnis); });
        // A QPointer turns null when its widget is destroyed. The lambdas below take it by value,
        // so they can still ask whether the window is gone after it has closed, where a plain
        // pointer would dangle.
        const QPointer<TfmErfUErgebnis> u = w.WaitForWindow<TfmErfUErgebnis>(QStringLiteral("U-Ergebnisse"));
        ASSERT_FALSE(u.isNull()) << "U-Ergebnisse opens";
        w.Settle(100);
        // The field is looked up by its caption and may not be found, so the lambda returns an
        // empty rectangle then instead of passing a null widget to ScreenRect.
        ASSERT_TRUE(w.Click([u] { return FieldOf(u, QStringLiteral("Lieferant")) ? ScreenRect(FieldOf(u, QStringLiteral("Lieferant"))) : QRect(); }));
        w.Type(QStringLiteral("180"));
        w.Tab();
        // The number 180 typed has to be resolved to membership 5180 before the month is entered,
        // since the list asked for next belongs to that supplier.
        ASSERT_TRUE(w.WaitUntil([u] { return u->Lieferant() == 5180; }, 2000)) << "the supplier typed";
        ASSERT_TRUE(w.Click([u] { return FieldOf(u, QStringLiteral("Monat")) ? ScreenRect(FieldOf(u, QStringLiteral("Monat"))) : QRect(); }));
        w.Type(QStringLiteral("03/24"));
        w.Return();
        // 03/24 takes in the sample of 12 March 2024, the one result of this supplier. The count
        // is awaited because the edit button below needs a listed result to work on.
        ASSERT_TRUE(w.WaitUntil([u] { return Need(u->findChild<kvui::TkvGrid *>(QStringLiteral("grUErg")), "the results grid")->DataSource()->DataSet()->RecordCount() == 1; }, 3000)) << "the month's result is listed";

        ASSERT_TRUE(w.Click([u] { return ButtonRect(u, QStringLiteral("U-Ergebnis bearbeiten")); })) << "U-Ergebnis bearbeiten";
        // Not const, unlike the window's pointer above: the editor is opened a second time after
        // saving, and the same variable then takes the new window.
        QPointer<TfmUergBearb> ed = w.WaitForWindow<TfmUergBearb>();
        ASSERT_FALSE(ed.isNull()) << "the editor opens";
        w.Settle(100);
        w.Shot(QStringLiteral("marks_editor"));
        // the sample's head as the laboratory knows it: dairy, the supplier's address
        EXPECT_TRUE(w.Gui([ed] { return namedText(ed, "edMOLKEREI_ID"); }).contains(QStringLiteral("Molkerei 78")))
            << w.Gui([ed] { return namedText(ed, "edMOLKEREI_ID"); }).toStdString();
        EXPECT_TRUE(w.Gui([ed] { return Need(ed->findChild<QPlainTextEdit *>(QStringLiteral("mAnschrift")), "the address")->toPlainText(); }).contains(QStringLiteral("Hof Brandt")));

        // the whole sample a special sample: the mark dialog asks for the reason
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Sonderprobe")); })) << "Sonderprobe";
        const QPointer<QWidget> dlg = w.WaitForWindow<QWidget>(QStringLiteral("Bearbeitungskennzeichen setzen"));
        ASSERT_FALSE(dlg.isNull()) << "the mark dialog";
        w.Settle(60);
        w.Shot(QStringLiteral("marks_dialog"));
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Bearbeitungsgrund"));
        PickFromList(w, [dlg] { return FieldOf(dlg, QStringLiteral("Bearbeitungsgrund")) ? ScreenRect(FieldOf(dlg, QStringLiteral("Bearbeitungsgrund"))) : QRect(); },
                     QStringLiteral("D - Doppelprobe"), QStringLiteral("marks_dialog_reasons"));
        // Picking the reason may already have closed the dialog, so OK is clicked only while it is
        // still there. The lambda in the click checks dlg again because the dialog can vanish
        // between the question and the click.
        if (!w.Gui([dlg] { return gone(dlg); })) {
            ASSERT_TRUE(w.Click([dlg] { return dlg ? ButtonRect(dlg, QStringLiteral("OK")) : QRect(); })) << "OK of the mark dialog";
        }
        ASSERT_TRUE(w.WaitUntil([dlg] { return gone(dlg); }, 2000)) << "the dialog closes";
        EXPECT_TRUE(w.Gui([ed] { return namedText(ed, "edP_BKZ"); }).contains(QStringLiteral("Sonderprobe")))
            << w.Gui([ed] { return namedText(ed, "edP_BKZ"); }).toStdString();

        // the fat alone cancelled from its pop-up menu; its reason picked in its own box
        const QString fat = w.Gui([] { return kvConstPWert::PWertText(1, true); });
        // The right click goes to the edit of the value, edFETT, and not to the edit of its mark:
        // the menu with "Stornieren" belongs to the value, and choosing it changes edFETT_BKZ
        // beside it.
        w.ContextClickAt(w.Gui([ed] { return namedRect(ed, "edFETT"); }).center());
        ASSERT_TRUE(w.WaitUntil([] { return !MenuEntryRect(QStringLiteral("Stornieren")).isEmpty(); }, 2000)) << "the value's menu";
        w.Shot(QStringLiteral("marks_value_menu"));
        ASSERT_TRUE(w.Click([] { return MenuEntryRect(QStringLiteral("Stornieren")); }));
        w.Settle(60);
        // The single value's mark edit shows a digit, whereas the mark of the whole sample above
        // is checked by its word. The 5 shown here is stored as 6, as the database checks at the
        // end expect.
        EXPECT_EQ(w.Gui([ed] { return namedText(ed, "edFETT_BKZ"); }), QStringLiteral("5")) << "the fat's mark: storniert";
        // the fat's reason picked from its box's list by the mouse: the list stays open for the pick,
        // the choice moves the cursor on as Return does
        const auto inBox = [ed](const char *name) {
            // The focus may sit in a child of the box, such as the line edit inside an editable
            // combo box. Comparing only the box itself would then report the cursor as outside,
            // hence the isAncestorOf.
            QWidget *box = ed->findChild<QWidget *>(QString::fromLatin1(name));
            QWidget *f = QApplication::focusWidget();
            return box && f && (box == f || box->isAncestorOf(f));
        };
        PickFromList(w, [ed] { return namedRect(ed, "edFETT_BGR"); }, QStringLiteral("L - leere Flasche"), QStringLiteral("marks_value_reasons"));
        EXPECT_TRUE(w.Gui([ed] { return namedText(ed, "edFETT_BGR"); }).contains(QStringLiteral("leere Flasche")))
            << "the fat's reason: " << w.Gui([ed] { return namedText(ed, "edFETT_BGR"); }).toStdString();
        EXPECT_TRUE(w.WaitUntil([] { return OpenList() == nullptr; }, 2000)) << "the pick closes the list";
        EXPECT_FALSE(w.Gui([inBox] { return inBox("edFETT_BGR"); })) << "the cursor moves on from the fat's reason";

        // the cells' reason by the keyboard: into the box, Alt+Down opens its list, the arrow keys walk
        // it and Return takes the entry
        ASSERT_TRUE(w.Click([ed] {
            // The click is kept to a strip 20 wide at the left of the box, away from its right end
            // where a drop-down button sits, because the list is to be opened by the keyboard. A
            // box at 100,50 with height 24 gives the strip 104,52 of 20 by 20.
            const QRect r = namedRect(ed, "edZELLEN_BGR");
            return r.isEmpty() ? QRect() : QRect(r.left() + 4, r.top() + 2, 20, r.height() - 4);
        })) << "the cells' reason";
        // Keys go to the widget with the focus, so the cursor must be in this box first; otherwise
        // Alt+Down would reach some other field and the wait for the list would fail without
        // telling why.
        ASSERT_TRUE(w.Gui([inBox] { return inBox("edZELLEN_BGR"); })) << w.Gui([] { return FocusCaption(); }).toStdString();
        w.Key(Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(w.WaitUntil([] { return OpenList() != nullptr; }, 2000)) << "Alt+Down opens the list";
        // The pause and the second look at OpenList below catch a list that opens and shuts again
        // by itself, which the first wait alone would accept.
        w.Settle(300);
        w.Shot(QStringLiteral("marks_cells_reasons"));
        ASSERT_TRUE(w.Gui([] { return OpenList() != nullptr; })) << "the list stays open";
        const auto current = [] {
            // With no list open the lambda returns an empty string, which matches no entry. The
            // loop below then runs out by its count instead of reading through a null view.
            QAbstractItemView *v = OpenList();
            return v ? v->currentIndex().data().toString() : QString();
        };
        // The entry is tested before each key, so a list that already stands on "K - " gets no key
        // at all. The limit of 15 ends the walk through the list when the entry is not there, and
        // the check after the loop then prints where it stopped.
        for (int i = 0; i < 15 && !w.Gui(current).startsWith(QStringLiteral("K - ")); ++i)
            w.Key(Qt::Key_Down);
        ASSERT_TRUE(w.Gui(current).startsWith(QStringLiteral("K - KZ Verschleppung"))) << w.Gui(current).toStdString();
        w.Return();
        w.Settle(60);
        EXPECT_TRUE(w.WaitUntil([] { return OpenList() == nullptr; }, 2000)) << "Return closes the list";
        EXPECT_TRUE(w.Gui([ed] { return namedText(ed, "edZELLEN_BGR"); }).contains(QStringLiteral("KZ Verschleppung")))
            << "the cells' reason: " << w.Gui([ed] { return namedText(ed, "edZELLEN_BGR"); }).toStdString();
        // a value the dairy does not take over stays closed to typing
        EXPECT_FALSE(w.Gui([ed] { return ed->findChild<QWidget *>(QStringLiteral("edEIW"))->isEnabled(); })) << "protein is not taken over";
        w.Shot(QStringLiteral("marks_marked"));
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("OK")); })) << "OK";
        // When saving raises a message the editor stays open and this wait runs out. The failure
        // text then carries the words of the box on screen.
        ASSERT_TRUE(w.WaitUntil([ed] { return gone(ed); }, 5000)) << "OK saves and closes: "
                                                                  << w.Gui([] { return ShownBox() ? ShownBox()->text() : QString(); }).toStdString();

        // opened again: the marks and reasons as saved
        ASSERT_TRUE(w.WaitUntil([u] { return Need(u->findChild<kvui::TkvGrid *>(QStringLiteral("grUErg")), "the results grid")->DataSource()->DataSet()->RecordCount() == 1; }, 3000));
        ASSERT_TRUE(w.Click([u] { return ButtonRect(u, QStringLiteral("U-Ergebnis bearbeiten")); })) << "U-Ergebnis bearbeiten again";
        // From here ed is the second editor. The lambda inBox above still holds its own copy of
        // the first one, so it can't be used for checks below this line.
        ed = w.WaitForWindow<TfmUergBearb>();
        ASSERT_FALSE(ed.isNull()) << "the editor opens again";
        w.Settle(100);
        w.Shot(QStringLiteral("marks_reopened"));
        EXPECT_TRUE(w.Gui([ed] { return namedText(ed, "edP_BKZ"); }).contains(QStringLiteral("Sonderprobe")));
        EXPECT_TRUE(w.Gui([ed] { return namedText(ed, "edP_BGR"); }).contains(QStringLiteral("Doppelprobe")));
        EXPECT_EQ(w.Gui([ed] { return namedText(ed, "edFETT_BKZ"); }), QStringLiteral("5"));
        EXPECT_TRUE(w.Gui([ed] { return namedText(ed, "edFETT_BGR"); }).contains(QStringLiteral("leere Flasche")))
            << w.Gui([ed] { return namedText(ed, "edFETT_BGR"); }).toStdString();
        // This mark was not set on the cells themselves. It comes from the special sample set for
        // the whole result, while the reason in the next line is the one picked for the cells
        // alone.
        EXPECT_EQ(w.Gui([ed] { return namedText(ed, "edZELLEN_BKZ"); }), QStringLiteral("6")) << "the cells: Sonderprobe";
        EXPECT_TRUE(w.Gui([ed] { return namedText(ed, "edZELLEN_BGR"); }).contains(QStringLiteral("KZ Verschleppung")));
        // Left by "Abbrechen", so the tables read below hold what the first editor's OK stored,
        // not a second save.
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Abbrechen")); }));
        EXPECT_TRUE(w.WaitUntil([ed] { return gone(ed); }, 3000));
        ASSERT_TRUE(w.Click([u] { return ButtonRect(u, QStringLiteral("Beenden")); })) << "Beenden";
        EXPECT_TRUE(w.WaitUntil([u] { return gone(u); }, 3000));
    });
    // An absent row or an empty column converts to 0, and none of the numbers expected below is 0,
    // so a lost row fails the comparison.
    const auto stored = [&](const QString &sql) { return scalar(sql).toInt(); };
    // The whole sample's mark 7 with reason 2 (Doppelprobe) is expected on the result and also on
    // its quantity MMENGE, which began with 1 and 1 and was not touched in the walk.
    EXPECT_EQ(stored(QStringLiteral("select P_BKZ from KV_UERGEBNIS where ID=9180")), 7);
    EXPECT_EQ(stored(QStringLiteral("select P_BGR from KV_UERGEBNIS where ID=9180")), 2);
    EXPECT_EQ(stored(QStringLiteral("select MMENGE_BKZ from KV_UERGEBNIS where ID=9180")), 7);
    EXPECT_EQ(stored(QStringLiteral("select MMENGE_BGR from KV_UERGEBNIS where ID=9180")), 2);
    // The fat keeps its own pair against the whole sample's: mark 6, shown as "5" in the editor,
    // and reason 7 (leere Flasche). The cells below have a mixed pair: mark 7 from the whole
    // sample and their own reason 8 (KZ Verschleppung).
    EXPECT_EQ(stored(QStringLiteral("select BKZ from KV_UERG_AWERTE where UERGEBNIS=9180 and ART=1")), 6);
    EXPECT_EQ(stored(QStringLiteral("select BGR from KV_UERG_AWERTE where UERGEBNIS=9180 and ART=1")), 7);
    EXPECT_EQ(stored(QStringLiteral("select BKZ from KV_UERG_AWERTE where UERGEBNIS=9180 and ART=5")), 7);
    EXPECT_EQ(stored(QStringLiteral("select BGR from KV_UERG_AWERTE where UERGEBNIS=9180 and ART=5")), 8);
}

TEST_P(MarksWalk, TourInfoShowsTheCancelledSampleOnTheUsersLayout)
{
    // Everything is written by SQL here: the marks are already in the samples when the window
    // opens, so this test depends on the display and not on the editor of the other test.
    Reorganise();
    exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(3079,'Molkerei 79','Meierei West','Husum',0)"));
    exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(3079,79,1,'2010-01-01',0)"));
    exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(9790,'TW0790.DAT',0)"));
    exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(9791,9790,17,1,3079,0)"));
    for (int i = 1; i <= 2; ++i) {
        // For i = 1 this is sample 9792 at 06:10 with mark 1 and reason 1; for i = 2 it is sample
        // 9793 at 06:20 with mark 6 and reason 7, the cancelled one.
        exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,PDATUM,TOUR,PNR_TW,MMENGE,P_BKZ,P_BGR,JOB) values(%1,0,'2024-03-12 06:%2',9791,%3,1000,%4,%5,0)")
                 .arg(9791 + i).arg(10 * i).arg(i).arg(i == 2 ? 6 : 1).arg(i == 2 ? 7 : 1));
        // Fat (ART 1) becomes 4.1 and 4.2, pH (ART 13) is 6.6 for both. Their own marks stay 1 in
        // both samples, so the cancellation sits on the sample row alone.
        exec(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,BKZ,BGR,JOB) values(%1,%2,1,%3,1,1,0)").arg(97910 + i).arg(9791 + i).arg(4.0 + i / 10.0));
        exec(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,BKZ,BGR,JOB) values(%1,%2,13,6.6,1,1,0)").arg(97920 + i).arg(9791 + i));
    }
    // the user's own layout of the window: the sample's mark and reason, fat and pH
    exec(QStringLiteral("insert into KV_LISTENCONT(ID,NUTZER,TYP,NAME,FELDER) values(gen_id(KV_LISTENCONT,1),%1,13,'Meine',"
                            "'LFDNR\r\nPNR_TW\r\nP_BKZ\r\nP_BGR\r\nFETT\r\nFETT_BKZ\r\nFETT_BGR\r\nPH\r\n')")
             .arg(dmDB->GetAnmeldung(2)));
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::InfoTour, 9791, 2); });
        const QPointer<TfmInfoTour> f = w.WaitForWindow<TfmInfoTour>(QStringLiteral("Tour - Info"));
        ASSERT_FALSE(f.isNull()) << "Tour - Info opens";
        w.Settle(150);
        w.Shot(QStringLiteral("tourinfo_alle"));
        EXPECT_TRUE(w.Gui([f] { return Need(f->findChild<QLineEdit *>(QStringLiteral("edMOLKEREI_NR")), "the dairy")->text(); }).contains(QStringLiteral("Molkerei 79")));
        // The tab carries the NAME of the layout row inserted above, so the two texts have to
        // change together.
        ASSERT_TRUE(ClickTab(w, f, QStringLiteral("Meine"))) << "the user's tab";
        w.Settle(80);
        w.Shot(QStringLiteral("tourinfo_meine"));
        const auto shown = [f](const char *field) {
            // ColumnOfField can give a negative number for a field the model lacks, and the test c
            // >= 0 must come before Columns() is indexed with it. An absent column and a hidden
            // one both count as not shown.
            const int c = Need(f->findChild<kvui::TkvGrid *>(QStringLiteral("vTour")), "the tour grid")->Model()->ColumnOfField(QLatin1String(field));
            return c >= 0 && Need(f->findChild<kvui::TkvGrid *>(QStringLiteral("vTour")), "the tour grid")->Model()->Columns()[c].Visible;
        };
        EXPECT_TRUE(w.Gui([shown] { return shown("PH") && shown("P_BGR") && shown("FETT_BKZ"); })) << "the layout's columns";
        // ZELLEN and BARCODE are not among the field names in the layout's FELDER, which lists one
        // name per line.
        EXPECT_FALSE(w.Gui([shown] { return shown("ZELLEN") || shown("BARCODE"); })) << "nothing beyond the layout";
        const auto cell = [f](int row, const char *field) {
            // Rows count from 0, so the row 1 asked for below is the second sample, the one of
            // 06:20.
            const int c = Need(f->findChild<kvui::TkvGrid *>(QStringLiteral("vTour")), "the tour grid")->Model()->ColumnOfField(QLatin1String(field));
            return Need(f->findChild<kvui::TkvGrid *>(QStringLiteral("vTour")), "the tour grid")->IndexOf(row, c).data().toString().trimmed();
        };
        // The grid shows codes and not the stored numbers: mark 6 appears as "5" and reason 7 as
        // "L", the same pairs as in the result editor.
        EXPECT_EQ(w.Gui([cell] { return cell(1, "P_BKZ"); }), QStringLiteral("5")) << "the cancelled sample says so (storniert)";
        EXPECT_EQ(w.Gui([cell] { return cell(1, "P_BGR"); }), QStringLiteral("L")) << "and why (leere Flasche)";
        // 6.6 was inserted; the grid adds the second decimal and the German comma.
        EXPECT_EQ(w.Gui([cell] { return cell(1, "PH"); }), QStringLiteral("6,60"));
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Ende")); })) << "Ende";
        EXPECT_TRUE(w.WaitUntil([f] { return gone(f); }, 3000));
    });
}

// A TEST_P body runs only through such an instantiation; without this line both walks would
// compile and not run.
INSTANTIATE_TEST_SUITE_P(Embedded, MarksWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace marks_walk
