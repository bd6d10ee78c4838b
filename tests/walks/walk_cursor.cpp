// Where the cursor is when a person begins: the list administration opens in its list with
// nothing to save; after "Neu" the new record's first field has the cursor in the address
// editors and in the grids of the laboratory page, wherever the cursor stood before; the
// laboratory's "Anrede" is a key chosen by its text, and a second and third analysis kind are
// taken; read-only fields take no Tab stop.
#include "walk_look.h"

#include "foundation/kvWindowMessages.h"
#include "platform/ui/kv_grid.h"
#include "printing/lists/ui/fm_ErfListe.h"
#include "shell/admin/ui/fm_ErfArtikel.h"
#include "shell/addresses/ui/fm_ErfAdresseNeu.h"
#include "shell/addresses/ui/fm_ErfInfoEmpf.h"
#include "shell/addresses/ui/fm_ErfLieferant.h"
#include "shell/addresses/ui/fm_ErfMolkerei.h"
#include "shell/admin/ui/fm_ErfNutzer.h"
#include "shell/settings/ui/fm_Einstellungen.h"
#include "shell/settings/ui/fr_Labor.h"

#include <QComboBox>
#include <QGroupBox>
#include <QMessageBox>
#include <QRadioButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTableView>
#include <QToolBar>

using namespace walk;
using kvWindowMessages::TEntry;

// named: the walks are compiled as one unit
namespace cursor_walk {

// Drives the settings, the address editors and several administration windows by keys and clicks,
// and checks where the cursor lands and what is stored. Each test seeds its rows with exec, dairy
// or Reorganise before Run; the script then posts a window's entry, waits for the window, acts,
// and looks at widgets through Gui or a condition that Click or WaitUntil asks on the window
// thread. The helpers focusedGrid, cursorAt, newRowCells and typedInCell read the live focus, so
// they must be called there too. Stored rows are checked after Run has returned, when the script
// is done and its windows are closed.
class CursorWalk : public WalkTest {
protected:
    // Makes a dairy with a known number and names, and returns the ID of its record, not the
    // number: a walk types the number into a field but hands the ID to kvWindowMessages::Call.
    int dairy(int number)
    {
        const int d = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(%1, 1, 0)").arg(number));
        // The first arg fills both places of %1 and the second fills %2, so dairy(330) stores
        // 'Molkerei 330' and 'Molkerei 330 eG'. The web user part of a later walk waits for
        // exactly that second text in the field Name, so the two must change together.
        exec(QStringLiteral("update KV_ADRESSE set KURZ='Molkerei %1', NAME1='Molkerei %1 eG' where ID=%2").arg(number).arg(d));
        return d;
    }
};

// ---- what the walks look at, on the window thread ------------------------------------------

// The grid whose view has the cursor, if any.
kvui::TkvGrid *focusedGrid()
{
    // Climbs from the focus widget to its parents, because the focus lies deeper than the grid
    // itself: on one of its views or on the editor open in a cell. With no focus widget the loop
    // does not run and the answer is null.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto *g = qobject_cast<kvui::TkvGrid *>(w))
            return g;
    return nullptr;
}

// Where the cursor is, as a person reads it: "<grid column>" in a grid, else the field's caption.
QString cursorAt()
{
    // The grid is asked for first, since an editor open in a cell is a field of its own and would
    // otherwise be taken for one outside the grid.
    if (kvui::TkvGrid *g = focusedGrid()) {
        // A grid has two views, and each keeps a current index of its own. The index counts only
        // in the view that has the focus or contains the focused cell editor; otherwise the column
        // of the idle view could be reported.
        for (QTableView *v : {g->View(), g->FixedView()})
            if (v->currentIndex().isValid() && (v->hasFocus() || v->isAncestorOf(QApplication::focusWidget())))
                return QStringLiteral("grid:") + v->model()->headerData(v->currentIndex().column(), Qt::Horizontal).toString();
        return QStringLiteral("grid:<no cell>");
    }
    // The prefix keeps a focused button, radio buttons included, apart from a field with the same
    // caption, so a comparison with a bare field name cannot succeed on a button.
    if (auto *b = qobject_cast<QAbstractButton *>(QApplication::focusWidget()))
        return QStringLiteral("button:") + plain(b->text());
    return FocusCaption();
}

// ---- the list administration ----------------------------------------------------------------

TEST_P(CursorWalk, TheListAdministrationOpensInItsListWithNothingToSave)
{
    Reorganise();
    // The list's name is kept from before the walk, so that the check after Run can ask for the
    // same list again. The query needs the standard lists that Reorganise wrote; with none there
    // the walk is not begun.
    const QString first = scalar(QStringLiteral("select first 1 NAME from KV_LISTE where ART=2 order by NAME")).toString();
    ASSERT_FALSE(first.isEmpty());
    Run([&](Walker &w) {
        // Posted, not run through Gui: a modal window keeps its entry call from returning until it
        // is closed, and Gui would wait for that return until the walk counts as stuck.
        w.Post([] { kvWindowMessages::Call(TEntry::ErfListe, 0, 0); });
        const QPointer<TfmErfListe> f = w.WaitForWindow<TfmErfListe>(QStringLiteral("Listenverwaltung"));
        ASSERT_FALSE(f.isNull()) << "the list administration opens";
        w.Settle(150);
        w.Shot(QStringLiteral("cursor_listen_open"));
        EXPECT_TRUE(w.Gui([f] { return focusedGrid() == f->findChild<kvui::TkvGrid *>(QStringLiteral("grListe")); }))
            << "the cursor starts in the list: " << w.Gui(cursorAt).toStdString();
        // ButtonRect is empty for a hidden button as well as for a disabled one, so this holds
        // whichever way the window withholds OK. The same goes for the next check.
        EXPECT_TRUE(w.Gui([f] { return ButtonRect(f, QStringLiteral("OK")).isEmpty(); })) << "OK before anything changed";
        EXPECT_TRUE(w.Gui([f] { return ButtonRect(f, QStringLiteral("Übernehmen")).isEmpty(); })) << "Übernehmen before anything changed";
        // a key typed at once changes nothing
        w.Type(QStringLiteral("X"));
        w.Shot(QStringLiteral("cursor_listen_key"));
        EXPECT_EQ(w.Gui([f] { return f->Editing(); }), false) << "a key put the list into editing";
        // a change offers both
        ASSERT_TRUE(w.Click([f] { return ScreenRect(Need(FieldOf(f, QStringLiteral("Bezeichnung")), "Bezeichnung")); })) << "Bezeichnung";
        // The click put the cursor somewhere inside the text. End moves it behind the last
        // character, so " neu" is appended with its leading space, which is the text the query
        // after the walk looks for.
        w.Key(Qt::Key_End);
        w.Type(QStringLiteral(" neu"));
        // The 1000 does not shorten the wait: WaitUntil raises it to StateWaitMs and stretches
        // that by the load. It matters only for a value above 30000.
        EXPECT_TRUE(w.WaitUntil([f] { return !ButtonRect(f, QStringLiteral("OK")).isEmpty() && !ButtonRect(f, QStringLiteral("Übernehmen")).isEmpty(); }, 1000))
            << "OK and Übernehmen after a change";
        w.Shot(QStringLiteral("cursor_listen_changed"));
        // "Abbrechen" asks before the change is dropped
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Abbrechen")); })) << "Abbrechen";
        // The box must be seen before the next step looks for its button: Click does not wait for
        // a place that is empty at the first look.
        ASSERT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 5000)) << "the question before the change is dropped";
        ASSERT_TRUE(w.Click([] { return ButtonRect(ShownBox(), QStringLiteral("Ja")); })) << "Ja, verwerfen";
        EXPECT_TRUE(gone<TfmErfListe>(w, 5000)) << "Abbrechen closes";
    });
    // Run has closed the windows by now, so these two queries see what is left in the database
    // after the change was dropped: the name still there once, and the typed ending in no TXT.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LISTE where ART=2 and NAME='%1'").arg(first)), 1) << first.toStdString() << " keeps its name";
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LISTE where TXT containing ' neu'")), 0) << "Abbrechen stores nothing";
}

// ---- "Neu" in the address editors -------------------------------------------------------------

TEST_P(CursorWalk, AfterNeuTheNewPartnersFirstLineHasTheCursor)
{
    // The dairy has to exist before the supplier part below, which types 310 into the header. The
    // returned ID is not needed, as the walk names the dairy by its number.
    const int d = dairy(310);
    Q_UNUSED(d);
    Run([&](Walker &w) {
        // "Neu", the number, Return: the short name is typed next, wherever the window's cursor was
        auto newAddress = [&](QWidget *ed, const QString &title, const QString &number, const QString &name) {
            // The trace names the editor in every failure below, since three editors run through
            // this same lambda. A failed ASSERT leaves only the lambda; the walk itself ends at
            // its next act, which finds the fatal failure.
            SCOPED_TRACE(title.toStdString());
            ASSERT_TRUE(w.WaitUntil([ed] { return !ButtonRect(ed, QStringLiteral("Neu")).isEmpty(); }, 3000)) << "Neu offered";
            ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Neu")); })) << "Neu";
            const QPointer<TfmErfAdresseNeu> nr = w.WaitForWindow<TfmErfAdresseNeu>(title);
            ASSERT_FALSE(nr.isNull()) << "the number dialog";
            w.Type(number);
            w.Return();
            ASSERT_TRUE(gone<TfmErfAdresseNeu>(w)) << "Return takes the number";
            // Both are waited for, because the editor can be the active window a moment before one
            // of its widgets has the focus, and the cursor is read right after this.
            ASSERT_TRUE(w.WaitUntil([ed] { return QApplication::activeWindow() == ed && QApplication::focusWidget(); }, 2000));
            w.Settle(100);
            EXPECT_EQ(w.Gui(cursorAt), QStringLiteral("Kurzname")) << "the cursor after Neu";
            w.Type(name);
            w.Shot(QStringLiteral("cursor_neu_") + number);
            NoMessage(w, "typing the name");
            // Looks at the field's own text as well as the cursor: the focus may be right while
            // the first letters went elsewhere before it moved.
            EXPECT_EQ(w.Gui([ed] { return ShownText(FieldOf(ed, QStringLiteral("Kurzname"))); }), name) << "the name typed is in Kurzname";
        };

        w.Post([] { kvWindowMessages::Call(TEntry::ErfIEmpf, 0, 0); });
        const QPointer<TfmErfInfoEmpf> ie = w.WaitForWindow<TfmErfInfoEmpf>();
        ASSERT_FALSE(ie.isNull()) << "Stammdaten Informationsempfänger";
        newAddress(ie, QStringLiteral("neuer Informationsempfänger"), QStringLiteral("501"), QStringLiteral("Kontrollverband Nord"));
        EXPECT_TRUE(w.Gui([] { return ShownBox() == nullptr; })) << "no question to delete";
        // The qualified call goes straight to QDialog's done and bypasses any override in the
        // editor, so the window closes without storing and without the editor's own closing steps.
        w.Gui([ie] { ie->QDialog::done(QDialog::Rejected); });
        // The editor must be gone before the next entry is posted, so that the following window
        // opens and is waited for on its own.
        ASSERT_TRUE(gone<TfmErfInfoEmpf>(w));

        w.Post([] { kvWindowMessages::Call(TEntry::ErfMolkerei, 0, 0); });
        const QPointer<TfmErfMolkerei> md = w.WaitForWindow<TfmErfMolkerei>();
        ASSERT_FALSE(md.isNull()) << "Stammdaten Molkerei";
        newAddress(md, QStringLiteral("neue Molkerei"), QStringLiteral("902"), QStringLiteral("Meierei Ost"));
        w.Gui([md] { md->QDialog::done(QDialog::Rejected); });
        ASSERT_TRUE(gone<TfmErfMolkerei>(w));

        // the supplier: its dairy typed into the header first
        w.Post([] { kvWindowMessages::Call(TEntry::ErfLieferant, 0, 0); });
        const QPointer<TfmErfLieferant> lf = w.WaitForWindow<TfmErfLieferant>();
        ASSERT_FALSE(lf.isNull()) << "Stammdaten Lieferant";
        ASSERT_TRUE(w.Click([lf] { return ScreenRect(FieldOf(lf, QStringLiteral("Molkerei"))); })) << "the field Molkerei";
        // The supplier's header needs its dairy first: 310 is the number given to dairy() at the
        // start of the test, and Return takes it. A message here would stand in the way of "Neu",
        // hence the check for one.
        w.Type(QStringLiteral("310"));
        w.Return();
        w.Settle(200);
        NoMessage(w, "the dairy");
        newAddress(lf, QStringLiteral("neuer Lieferant"), QStringLiteral("4711"), QStringLiteral("Hof Brandt"));
        // "Hof" is the start of the name typed by the last call, so finding it here would mean
        // that the keys went to the search box in the header and not to Kurzname.
        EXPECT_FALSE(w.Gui([lf] { return ShownText(FieldOf(lf, QStringLiteral("Lieferant"))); }).contains(QStringLiteral("Hof")))
            << "nothing typed into the supplier's search box";
        w.Gui([lf] { lf->QDialog::done(QDialog::Rejected); });
    });
}

// ---- the laboratory page --------------------------------------------------------------------

QPointer<TfmEinstellungen> openSettings(Walker &w)
{
    w.Post([] { kvWindowMessages::Call(TEntry::Einstellungen, 0, 0); });
    // Null when the window did not come up within the wait; callers must check that before use.
    // The pointer is guarded because the walk may close the dialog while still holding it.
    QPointer<TfmEinstellungen> dlg = w.WaitForWindow<TfmEinstellungen>();
    // The dialog can be active before its laboratory page is built and visible. The result of this
    // wait is not reported here; a caller that needs the page looks it up again.
    if (dlg)
        w.WaitUntil([dlg] { return dlg->PageOf<TfrLabor>() && dlg->PageOf<TfrLabor>()->isVisible(); }, 5000);
    w.Settle(150);
    return dlg;
}

TEST_P(CursorWalk, TheLaboratoryPageTakesKeysWhereTheCursorIs)
{
    // The forms of address and the kinds of analysis are chosen by their key texts below, and
    // those keys are among what Reorganise writes into the database.
    Reorganise();
    // Declared outside the script because the query after Run compares the stored rows with it.
    // The script fills it in through its reference capture.
    int before = 0;
    Run([&](Walker &w) {
        const QPointer<TfmEinstellungen> dlg = openSettings(w);
        ASSERT_FALSE(dlg.isNull()) << "Einstellungen";
        // A plain pointer into the dialog: it may be used only while the settings are open, which
        // in this walk is up to the final "Speichern".
        TfrLabor *page = w.Gui([dlg] { return dlg->PageOf<TfrLabor>(); });
        ASSERT_NE(page, nullptr) << "the page Labor";
        w.Shot(QStringLiteral("cursor_labor"));

        // Tab from the number reaches the federal state beside it
        ASSERT_TRUE(w.Click([dlg] { return ScreenRect(FieldOf(dlg, QStringLiteral("Labornummer"))); })) << "Labornummer";
        w.Tab();
        EXPECT_EQ(w.Gui(cursorAt), QStringLiteral("Land")) << "Tab after Labornummer";

        // "Anrede" by its text, from "Kurzname" on by Tab: no message, Tab on to the name
        ASSERT_TRUE(ClickTab(w, dlg, QStringLiteral("Adresse")));
        ASSERT_TRUE(w.Click([dlg] { return ScreenRect(FieldOf(dlg, QStringLiteral("Kurzname"))); })) << "Kurzname";
        w.Tab();
        EXPECT_EQ(w.Gui(cursorAt), QStringLiteral("Anrede")) << "Tab after Kurzname";
        // a text naming no entry, left by Tab or by Return: said, the cursor stays in the box
        for (const Qt::Key leave : {Qt::Key_Tab, Qt::Key_Return}) {
            // The same refusal is tried by both keys, and the trace tells which round failed.
            // Neither round clicks the field again, so each relies on the cursor having stayed in
            // the box after the message before it.
            SCOPED_TRACE(leave == Qt::Key_Tab ? "Tab" : "Return");
            w.Type(QStringLiteral("Xy"));
            if (leave == Qt::Key_Tab)
                w.Tab();
            else
                w.Return();
            ASSERT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 2000)) << "no message for Xy";
            // The box is looked up again inside this call. If it has gone since the wait, Need
            // raises Stop there, and Gui carries it over to the walk's thread instead of reading
            // through a null pointer.
            EXPECT_EQ(w.Gui([] { return Need(ShownBox(), "a message box")->text(); }), QStringLiteral("Xy wurde nicht gefunden"));
            w.Shot(QStringLiteral("cursor_labor_anrede_unknown"));
            // Goes to the message box, and Key holds it back until the box takes keys, so it
            // cannot be lost on a box that has only just appeared.
            w.Return();
            EXPECT_TRUE(w.WaitUntil([] { return ShownBox() == nullptr; }, 2000));
            EXPECT_EQ(w.Gui(cursorAt), QStringLiteral("Anrede")) << "the cursor after the message";
            EXPECT_TRUE(w.Gui([dlg] { return dlg->isVisible(); })) << "Einstellungen still open";
        }
        // Typed over the refused "Xy" without a click. Two letters are enough: on leaving, the box
        // completes them to "Firma", which is checked below along with the key stored for it.
        w.Type(QStringLiteral("Fi"));
        w.Tab();
        NoMessage(w, "Anrede typed");
        w.Shot(QStringLiteral("cursor_labor_anrede"));
        EXPECT_EQ(w.Gui(cursorAt), QStringLiteral("Name")) << "Tab after Anrede";
        EXPECT_EQ(w.Gui([page] {
            auto *c = page->findChild<QComboBox *>(QStringLiteral("edANREDE"));
            return c ? c->currentText() : QStringLiteral("<no drop-down>");
        }), QStringLiteral("Firma"));
        w.Type(QStringLiteral("Milchlabor Nord"));

        ASSERT_TRUE(ClickTab(w, dlg, QStringLiteral("Datenübernahme")));

        // the analysis kinds: "Neu" with the cursor in a field of the page, each kind typed
        kvui::TkvGrid *kinds = w.Gui([page] { return page->Grid(QStringLiteral("PUebern_Art")); });
        ASSERT_NE(kinds, nullptr);
        // The lists typed and shown belong together by index: typed[i] is what the keyboard gives
        // and shown[i] what the cell must read after Tab. A kind added to one needs its partner in
        // the other, and changes the totals checked further down.
        const QStringList typed{QStringLiteral("Eiw"), QStringLiteral("Lakt"), QStringLiteral("ZZ")};
        const QStringList shown{QStringLiteral("Eiw. - Eiweiss"), QStringLiteral("Lakt. - Laktose"), QStringLiteral("ZZ - Zellzahl")};
        // Rows count from 0, so the old number of rows is also the index of the first new one.
        // With before = 2, the kinds go to rows 2, 3 and 4, and a failure for i = 1 speaks of row
        // 4, counted from 1.
        before = w.Gui([kinds] { return kinds->DataSource()->DataSet()->RecordCount(); });
        for (int i = 0; i < typed.size(); ++i) {
            SCOPED_TRACE(typed[i].toStdString());
            // Puts the cursor into a field outside the grid before each "Neu", so that the check
            // after it shows the button moving the cursor and not a cursor left over from the last
            // row.
            ASSERT_TRUE(w.Click([dlg] { return ScreenRect(FieldOf(dlg, QStringLiteral("max. Alter der Probenahme"))); }));
            // The search for the tool is limited to this group box, so a "Neu" belonging to
            // another part of the page is not taken.
            ASSERT_TRUE(w.Click([page] { return toolRect(page->findChild<QGroupBox *>(QStringLiteral("gbAnalysewerte")), QStringLiteral("Neu")); }))
                << "Neu of Analysewerte";
            w.Settle(100);
            EXPECT_EQ(w.Gui(cursorAt), QStringLiteral("grid:Probenart")) << "the cursor after Neu";
            w.Type(typed[i]);
            w.Tab();
            NoMessage(w, "the kind typed");
            w.Shot(QStringLiteral("cursor_labor_art_%1").arg(i + 1));
            // The row is read by its index, not through the cursor, which Tab has already moved
            // on. What must stand there is the key's full caption, for instance "Lakt. - Laktose"
            // for the typed "Lakt".
            EXPECT_EQ(w.Gui([kinds, before, i] { return captionText(kinds, before + i, QStringLiteral("Probenart")); }), shown[i])
                << "the kind of row " << before + i + 1;
            // the row is kept with the grid's "Speichern", as a person does before the next one
            ASSERT_TRUE(w.Click([page] { return toolRect(page->findChild<QGroupBox *>(QStringLiteral("gbAnalysewerte")), QStringLiteral("Speichern")); }))
                << "Speichern of Analysewerte";
            NoMessage(w, "the row kept");
        }
        EXPECT_EQ(w.Gui([dlg] { return ShownText(FieldOf(dlg, QStringLiteral("max. Alter der Probenahme"))); }).contains(QStringLiteral("Eiw")), false)
            << "nothing typed into max. Alter der Probenahme";

        // a kind naming none: said, the cursor stays in its cell, no row kept
        const int kept = before + typed.size();
        // Counts the rows afresh at each call, and must run on the window thread. Its results are
        // measured against kept, which is before + 3: with before = 2, kept is 5, both the number
        // of rows so far and the index of the next one.
        const auto rows = [kinds] { return kinds->DataSource()->DataSet()->RecordCount(); };
        // Reports whether the button was there to click, so each caller can assert it with a
        // message of its own. The pause lets the new row and its cursor settle before the cursor
        // is read.
        const auto clickNeu = [&w, page] {
            const bool clicked = w.Click([page] { return toolRect(page->findChild<QGroupBox *>(QStringLiteral("gbAnalysewerte")), QStringLiteral("Neu")); });
            w.Settle(100);
            return clicked;
        };
        ASSERT_TRUE(w.Click([dlg] { return ScreenRect(FieldOf(dlg, QStringLiteral("max. Alter der Probenahme"))); }));
        ASSERT_TRUE(clickNeu()) << "Neu of Analysewerte";
        EXPECT_EQ(w.Gui(cursorAt), QStringLiteral("grid:Probenart")) << "the cursor after Neu";
        w.Type(QStringLiteral("Xyz"));
        w.Tab();
        ASSERT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 2000)) << "no message for Xyz";
        EXPECT_EQ(w.Gui([] { return Need(ShownBox(), "a message box")->text(); }), QStringLiteral("Xyz wurde nicht gefunden"));
        w.Shot(QStringLiteral("cursor_labor_art_unknown"));
        w.Return();
        EXPECT_TRUE(w.WaitUntil([] { return ShownBox() == nullptr; }, 2000));
        EXPECT_EQ(w.Gui(cursorAt), QStringLiteral("grid:Probenart")) << "the cursor after the message";
        EXPECT_EQ(w.Gui([kinds, kept] { return captionText(kinds, kept, QStringLiteral("Probenart")); }), QString()) << "no kind taken";
        // After the refusal the data set is still inserting: the row is neither stored nor thrown
        // away, and so the right kind can be typed into the same row next.
        EXPECT_EQ(w.Gui([kinds] { return kinds->DataSource()->DataSet()->State(); }), dsInsert) << "the row is not kept";
        // the right kind over it, and "Neu" straight after Tab: the row is kept, a new one begins
        w.Key(Qt::Key_A, Qt::ControlModifier);
        // The selection made by Ctrl+A is replaced by this text; without it the letters would join
        // the refused "Xyz" still open in the cell.
        w.Type(QStringLiteral("GPkt"));
        w.Tab();
        NoMessage(w, "GPkt typed");
        ASSERT_TRUE(clickNeu()) << "Neu of Analysewerte straight after Tab";
        EXPECT_EQ(w.Gui(cursorAt), QStringLiteral("grid:Probenart")) << "the cursor in the new row";
        NoMessage(w, "Neu after Tab");
        // The row just begun is not in the count while it is being inserted. With kept = 5 the
        // count is 6 here, for GPkt at index 5, and becomes 7 once Harn at index 6 is saved.
        EXPECT_EQ(w.Gui(rows), kept + 1) << "the row typed is kept";
        EXPECT_EQ(w.Gui([kinds] { return kinds->DataSource()->DataSet()->State(); }), dsInsert) << "a new row begins";
        EXPECT_EQ(w.Gui([kinds, kept] { return captionText(kinds, kept, QStringLiteral("Probenart")); }), QStringLiteral("GPkt. - Gefrierpunkt"));
        w.Type(QStringLiteral("Harn"));
        w.Tab();
        NoMessage(w, "Harn typed");
        w.Shot(QStringLiteral("cursor_labor_art_after_neu"));
        ASSERT_TRUE(w.Click([page] { return toolRect(page->findChild<QGroupBox *>(QStringLiteral("gbAnalysewerte")), QStringLiteral("Speichern")); }))
            << "Speichern of Analysewerte";
        NoMessage(w, "the last row kept");
        EXPECT_EQ(w.Gui(rows), kept + 2);
        EXPECT_EQ(w.Gui([kinds, kept] { return captionText(kinds, kept + 1, QStringLiteral("Probenart")); }), QStringLiteral("Harn. - Harnstoff"));

        ASSERT_TRUE(w.Click([dlg] { return ScreenRect(dlg->btnSpeichern); })) << "Speichern";
        NoMessage(w, "Speichern");
        EXPECT_TRUE(gone<TfmEinstellungen>(w, 5000)) << "Speichern closes";
    });
    // Joins the stored key back to its text within key group 10, so the check fails both when the
    // typed letters were stored as they are and when a wrong key was.
    EXPECT_EQ(scalar(QStringLiteral("select S.TXT from KV_ADRESSE A join KV_SCHLUESSEL S on S.GRUPPE=10 and S.SCHLUESSEL=A.ANREDE where A.ID=1")).toString(),
              QStringLiteral("Firma"))
        << "Anrede stored as the key";
    // Exactly three, so a kind stored twice fails as well as one that is missing. The keys 2, 3
    // and 5 belong to the three kinds typed in the loop.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PUEBERN_ART A join KV_PUEBERN P on P.ID=A.PUEBERN where P.ADRESSE=1 and A.ART in (2,3,5)")), 3)
        << "the three kinds stored";
    // Five are added: three from the loop, then GPkt and Harn. With before = 2 that makes 7, and
    // an eighth would mean that the refused "Xyz" row was stored after all.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PUEBERN_ART A join KV_PUEBERN P on P.ID=A.PUEBERN where P.ADRESSE=1")), before + 5)
        << "the kind naming none is not stored, the rows before and after Neu are";
}

// The first editable cell of the cursor's row and the cursor's cell in the grid that has it, both
// as "row:column".
std::pair<QString, QString> newRowCells()
{
    kvui::TkvGrid *g = focusedGrid();
    // Without a focused grid the two texts can never be equal, so a caller comparing them fails,
    // and the second one says where the cursor was instead.
    if (!g)
        return std::pair{QStringLiteral("<no grid>"), cursorAt()};
    QTableView *v = g->View();
    // The cursor may be in either view, on the view itself or in an editor inside it. The view
    // found here supplies the cell, and its row is the one searched for an editable column.
    for (QTableView *view : {g->FixedView(), g->View()})
        if (view->hasFocus() || view->isAncestorOf(QApplication::focusWidget()))
            v = view;
    const QModelIndex at = v->currentIndex();
    QString first = QStringLiteral("<none>");
    // The fixed view is searched before the other one, and the second is skipped once a cell was
    // found. A hidden fixed view is passed over, so the first cell is one that a person can see.
    for (QTableView *view : {g->FixedView(), g->View()}) {
        if (!view->isVisible() || first != QStringLiteral("<none>"))
            continue;
        // Goes by visual position and translates each to the model's column, because the header
        // may show the columns in another order than the model has them.
        for (int visual = 0; visual < view->horizontalHeader()->count(); ++visual) {
            const int c = view->horizontalHeader()->logicalIndex(visual);
            if (view->isColumnHidden(c))
                continue;
            // Editable is asked for the cursor's own row, as the flags can differ from row to row.
            // With the cursor in row 3, a hidden first column and an editable second one headed
            // "Name", the result is "3:Name".
            if (view->model()->index(at.row(), c).flags() & Qt::ItemIsEditable) {
                first = QStringLiteral("%1:%2").arg(at.row()).arg(view->model()->headerData(c, Qt::Horizontal).toString());
                break;
            }
        }
    }
    return std::pair{first, QStringLiteral("%1:%2").arg(at.row()).arg(v->model()->headerData(at.column(), Qt::Horizontal).toString())};
}

// The text open in the grid cell that has the cursor.
QString typedInCell()
{
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    // Both conditions are needed: a line edit with the focus can also be a field beside the grid.
    // The text returned otherwise names the place of the cursor and cannot pass for what was
    // typed.
    return edit && focusedGrid() ? edit->text() : QStringLiteral("<not in a grid's cell: %1>").arg(cursorAt());
}

// "Neu" of a key page's grid with the cursor in a cell of an old row: the keys typed right after
// it land in the new row's first editable cell (a field beside a grid: the laboratory page above).
TEST_P(CursorWalk, TypingRightAfterNeuLandsInTheNewRowsFirstCell)
{
    Reorganise();
    Run([&](Walker &w) {
        const QPointer<TfmEinstellungen> dlg = openSettings(w);
        ASSERT_FALSE(dlg.isNull()) << "Einstellungen";
        const auto page = [&](const QString &entry, const QStringList &branches) {
            // The branches are given from the outside in, since an inner one can be clicked only
            // once the outer one is open.
            for (const QString &b : branches)
                if (w.Gui([dlg, b] { QTreeWidgetItem *i = TreeEntry(dlg, b); return i && !i->isExpanded(); })) {
                    // A double click opens a closed branch but would close an open one, which is
                    // why it is given only after the entry was found not expanded.
                    EXPECT_TRUE(w.Click([dlg, b] { return TreeEntryRect(dlg, b); }, true)) << b.toStdString();
                }
            EXPECT_TRUE(w.Click([dlg, entry] { return TreeEntryRect(dlg, entry); })) << entry.toStdString();
            w.Settle(300);
        };
        const auto neuAndType = [&](QWidget *in, const QString &text) {
            ASSERT_TRUE(w.Click([in] { return toolRect(in, QStringLiteral("Neu")); })) << "Neu";
            w.Type(text);
            w.Settle(60);
            // Both texts come from a single call on the window thread, so the focus cannot move
            // between reading the first editable cell and reading the cursor's cell.
            const auto [first, at] = w.Gui(newRowCells);
            EXPECT_EQ(at, first) << "the cursor after Neu";
            EXPECT_EQ(w.Gui(typedInCell), text) << "typed into the new row's cell";
            // Gives up the cell's editing, so the typed "Q9" is not taken as the walk ends.
            w.Escape();
            w.Settle(60);
        };

        // a key page: the cursor in the last cell of an old row
        page(QStringLiteral("Bearbeitungsgrund"), {QStringLiteral("Schlüssel"), QStringLiteral("Programm")});
        QWidget *keys = w.Gui([dlg] { return dlg->findChild<QStackedWidget *>()->currentWidget(); });
        // Clicks the last column shown in the first row, as far from the new row's first cell as
        // possible. If columns 0 to 3 exist and 3 is hidden, last ends as 2. A grid without rows
        // gives an empty rectangle, so Click returns false and the assertion stops the test.
        ASSERT_TRUE(w.Click([keys] {
            auto *g = keys->findChild<kvui::TkvGrid *>();
            QTableView *v = g ? g->View() : nullptr;
            if (!v || v->model()->rowCount() == 0)
                return QRect();
            int last = -1;
            for (int c = 0; c < v->model()->columnCount(); ++c)
                if (!v->isColumnHidden(c))
                    last = c;
            // The cell's rectangle is relative to the view's viewport and not to the view with its
            // headers, so the viewport has to be the one that maps it to the screen.
            return GlobalRect(v->viewport(), v->visualRect(v->model()->index(0, last)));
        })) << "a cell of the first key";
        SCOPED_TRACE("Bearbeitungsgrund");
        neuAndType(keys, QStringLiteral("Q9"));
    });
}

// "Neu" in the windows with a new row that the walks above leave out: the state's mean rules on
// the settings page "Bundesland", the articles, the list administration's paper templates and a
// dairy's web users. The cursor stood in a cell of an old record; the keys typed at once land in
// the new record's first field, it is stored, and the old record is as it was.
TEST_P(CursorWalk, NeuInEveryOtherWindowTakesTheKeysIntoTheNewRecord)
{
    Reorganise();
    // The address with ID 1 is put into state 1, and the state record 900 made next is for that
    // same state. The rule 901 hangs on record 900, and is the one old row the page must show.
    exec(QStringLiteral("update KV_ADRESSE set LAND=1 where ID=1"));
    exec(QStringLiteral("insert into KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) values(900,1,0,0)"));
    exec(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(901,900,5,2,0,3,0,0)"));
    exec(QStringLiteral("insert into KV_ARTIKEL(ID,NUMMER,BEZEICHNUNG,PREIS,MWST,JOB) values(gen_id(KV_ARTIKEL,1),'A100','Porto',0.85,19,0)"));
    const int d = dairy(330);
    exec(QStringLiteral("insert into KV_WEB(ID,ADRESSE,NAME,PASSWORT) values(gen_id(KV_WEB,1),%1,'meierei330',4711)").arg(d));
    exec(QStringLiteral("insert into KV_LISTE(ID,NAME,TXT,ART,TYP,SDRUCK,JOB) values(5001,'P10','Briefbogen',1,1,1,0)"));
    // Every list but the new P77 as one text of name|description pairs in ID order, compared
    // before and after the walk. The coalesce matters: joining with a null gives null, which
    // list() leaves out, so a list without a description would go unwatched.
    const QString listsSql = QStringLiteral("select list(R, ';') from (select NAME||'|'||coalesce(TXT,'') as R from KV_LISTE where NAME<>'P77' order by ID)");
    const QString lists = scalar(listsSql).toString();
    // Neu clicked, the text typed at once: it stands in the new row's first cell
    const auto neuAndType = [](Walker &w, QWidget *in, const QString &text) {
        ASSERT_TRUE(w.Click([in] { return toolRect(in, QStringLiteral("Neu")); })) << "Neu";
        // Queued at once, unlike Type, which waits for the windows between keys. A cursor that
        // reached the new row late would leave the first letters in the old record.
        w.TypeAhead(text);
        w.Settle(60);
        const auto [first, at] = w.Gui(newRowCells);
        EXPECT_EQ(at, first) << "the cursor after Neu";
        EXPECT_EQ(w.Gui(typedInCell), text) << "typed into the new row's cell";
    };
    Run([&](Walker &w) {
        {
            SCOPED_TRACE("Bundesland");
            const QPointer<TfmEinstellungen> dlg = openSettings(w);
            ASSERT_FALSE(dlg.isNull()) << "Einstellungen";
            ASSERT_TRUE(w.Click([dlg] { return TreeEntryRect(dlg, QStringLiteral("Bundesland")); }));
            // the page shown once the click is taken, not the one before it on a loaded machine
            const auto statePage = [dlg]() -> QWidget * {
                // The page is recognised by what it shows, a visible grid with a column MW, and
                // not by its position in the stack. The current widget may still be the previous
                // page while the click is being worked off.
                QWidget *page = dlg->findChild<QStackedWidget *>()->currentWidget();
                for (kvui::TkvGrid *g : page->findChildren<kvui::TkvGrid *>())
                    if (g->isVisible() && columnOf(g, QStringLiteral("MW")) >= 0)
                        return page;
                return nullptr;
            };
            ASSERT_TRUE(w.WaitUntil([statePage] { return statePage() != nullptr; }, 3000)) << "the page Bundesland";
            QWidget *land = w.Gui(statePage);
            const auto rules = [land] {
                for (kvui::TkvGrid *g : land->findChildren<kvui::TkvGrid *>())
                    if (g->isVisible() && columnOf(g, QStringLiteral("MW")) >= 0)
                        return g;
                // The cast is needed for the compiler: both returns of the lambda must have the
                // same type, and a bare nullptr has a type of its own.
                return static_cast<kvui::TkvGrid *>(nullptr);
            };
            // The page can be visible before its rows are loaded. Row 0 is clicked next, so the
            // one seeded rule must be there first.
            ASSERT_TRUE(w.WaitUntil([rules] { return rules() && rules()->Model()->rowCount() == 1; }, 3000)) << "the state's rule";
            ASSERT_TRUE(w.Click([rules] { return cellInSight(rules(), 0, QStringLiteral("ANZ_MON")); })) << "a cell of the old rule";
            neuAndType(w, land, QStringLiteral("Fett"));
            w.Tab();
            // Fills the cells that follow the kind. The query after Run expects the outcome: ART=1
            // for "Fett", an MW that is not null, and ANZ_MON=1 where the old rule has 3.
            typeRow(w, {QStringLiteral("GE"), QString(), QStringLiteral("1")});
            NoMessage(w, "the new rule typed");
            w.Shot(QStringLiteral("cursor_neu_bundesland"));
            ASSERT_TRUE(w.Click([land] { return toolRect(land, QStringLiteral("Speichern")); })) << "the rules' Speichern";
            NoMessage(w, "the rule saved");
            // the dialog's button, not the tool of the same name above the rules
            ASSERT_TRUE(w.Click([dlg] {
                // Limited to push buttons because ButtonRect also considers tool buttons and
                // returns the first one with the caption, which could be the "Speichern" that was
                // just used for the rules.
                for (QPushButton *b : dlg->findChildren<QPushButton *>())
                    if (b->isVisible() && b->isEnabled() && plain(b->text()) == QStringLiteral("Speichern"))
                        return ScreenRect(b);
                return QRect();
            })) << "the dialog's Speichern";
            NoMessage(w, "the settings saved");
            EXPECT_TRUE(gone<TfmEinstellungen>(w)) << "Speichern closes the settings";
        }
        {
            SCOPED_TRACE("Artikelverwaltung");
            w.Post([] { kvWindowMessages::Call(TEntry::ErfArtikel, 0, 0); });
            const QPointer<TfmErfArtikel> f = w.WaitForWindow<TfmErfArtikel>(QStringLiteral("Artikelverwaltung"));
            ASSERT_FALSE(f.isNull()) << "the articles open";
            w.Settle(60);
            ASSERT_TRUE(w.Click([f] { return cellInSight(f->Grid(), 0, QStringLiteral("BEZEICHNUNG")); })) << "the old article's Bezeichnung";
            neuAndType(w, f, QStringLiteral("B200"));
            // Each Tab leaves one cell and enters the next before its text is typed, so this order
            // follows the grid's columns: Bezeichnung, price, tax. The price is typed with a
            // decimal comma, and "2,65" must be stored as 2.65.
            for (const QString &cell : {QStringLiteral("Einschreiben"), QStringLiteral("2,65"), QStringLiteral("7")}) {
                w.Tab();
                w.Type(cell);
            }
            w.Shot(QStringLiteral("cursor_neu_artikel"));
            ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("OK")); })) << "OK";
            NoMessage(w, "the articles stored");
            EXPECT_TRUE(gone<TfmErfArtikel>(w)) << "OK closes";
        }
        {
            SCOPED_TRACE("Listenverwaltung");
            w.Post([] { kvWindowMessages::Call(TEntry::ErfListe, 0, 0); });
            const QPointer<TfmErfListe> f = w.WaitForWindow<TfmErfListe>(QStringLiteral("Listenverwaltung"));
            ASSERT_FALSE(f.isNull()) << "the list administration opens";
            ASSERT_TRUE(ClickTab(w, f, QStringLiteral("Papier"))) << "the tab Papier";
            // The button is offered only on the right tab and may come a moment after it is shown.
            // Click does not wait for it, so the walk does so here.
            ASSERT_TRUE(w.WaitUntil([f] { return !ButtonRect(f, QStringLiteral("Neu")).isEmpty(); }, 3000)) << "Neu offered";
            ASSERT_TRUE(w.Click([f] { return cellInSight(gridOf(f, "grListe"), 0, QStringLiteral("NAME")); })) << "the old template";
            ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Neu")); })) << "Neu";
            // the new template's name first, in its own dialog
            ASSERT_NE(TopWindow(w, QStringLiteral("neue Vorlage")), nullptr) << "the name's dialog: " << whereAmI();
            EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Name")) << "the cursor in the dialog";
            // The "\r" becomes a Return queued right behind the name, so name and confirmation
            // arrive in one go, as from a fast typist.
            w.TypeAhead(QStringLiteral("P77\r"));
            ASSERT_TRUE(w.WaitUntil([f] { return QApplication::activeWindow() == f; }, 3000)) << "Return takes the name: " << whereAmI();
            w.Settle(100);
            EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Bezeichnung")) << "the cursor after the name";
            w.TypeAhead(QStringLiteral("Papier Nord"));
            w.Shot(QStringLiteral("cursor_neu_liste"));
            EXPECT_EQ(w.Gui([f] { return ShownText(Need(FieldOf(f, QStringLiteral("Bezeichnung")), "Bezeichnung")); }), QStringLiteral("Papier Nord"));
            ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("OK")); })) << "OK";
            NoMessage(w, "the template stored");
            EXPECT_TRUE(gone<TfmErfListe>(w)) << "OK closes";
        }
        {
            SCOPED_TRACE("Web-Nutzer");
            w.Post([d] { kvWindowMessages::Call(TEntry::ErfMolkerei, 0, d); });
            const QPointer<TfmErfMolkerei> ed = w.WaitForWindow<TfmErfMolkerei>();
            ASSERT_FALSE(ed.isNull()) << "the dairy editor opens";
            // The editor is up before its record is loaded. The name set by dairy(330) appearing
            // in the field shows that the right dairy is in, before the walk changes to another
            // page.
            ASSERT_TRUE(w.WaitUntil([ed] { return ShownText(FieldOf(ed, QStringLiteral("Name"))) == QLatin1String("Molkerei 330 eG"); }, 3000));
            ASSERT_TRUE(ClickTab(w, ed, QStringLiteral("Web-Nutzer"))) << "the page Web-Nutzer";
            ASSERT_TRUE(w.WaitUntil([ed] { return ed->grWeb()->isVisible() && ed->grWeb()->Model()->rowCount() == 1; }, 3000)) << "the dairy's web user";
            ASSERT_TRUE(w.Click([ed] { return cellInSight(ed->grWeb(), 0, QStringLiteral("PASSWORT")); })) << "the old user's password";
            neuAndType(w, ed->tsWeb(), QStringLiteral("meierei331"));
            w.Tab();
            w.Type(QStringLiteral("geheim99"));
            // Takes the password out of its cell before "Speichern" is clicked, so the row is
            // complete by then.
            w.Tab();
            w.Shot(QStringLiteral("cursor_neu_web"));
            // Two steps, in this order: the tool on the page keeps the web user's row, then OK
            // closes the editor with the dairy.
            ASSERT_TRUE(w.Click([ed] { return toolRect(ed->tsWeb(), QStringLiteral("Speichern")); })) << "the web users' Speichern";
            NoMessage(w, "the web user saved");
            ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("OK")); })) << "OK";
            NoMessage(w, "the dairy stored");
            EXPECT_TRUE(gone<TfmErfMolkerei>(w)) << "OK closes";
        }
    });
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BLAND_MW where BLAND=900 and ART=1 and MW is not null and ANZ_MON=1")), 1)
        << "the new rule";
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BLAND_MW where ID=901 and ART=5 and MW=2 and ANZ_MON=3")), 1) << "the old rule";
    // Together with the two checks above this leaves no room for anything else: one new rule, the
    // old one unchanged, and no third row, empty or doubled. The articles and the web users are
    // counted in the same way.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BLAND_MW")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_ARTIKEL where NUMMER='B200' and BEZEICHNUNG='Einschreiben' and PREIS=2.65 and MWST=7")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_ARTIKEL where NUMMER='A100' and BEZEICHNUNG='Porto' and PREIS=0.85 and MWST=19")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_ARTIKEL")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LISTE where NAME='P77' and TXT='Papier Nord' and ART=1")), 1) << "the new template";
    EXPECT_EQ(scalar(listsSql).toString(), lists) << "the other lists as they were";
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_WEB where ADRESSE=%1 and NAME='meierei331'").arg(d)), 1) << "the new web user";
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_WEB where ADRESSE=%1 and NAME='meierei330' and PASSWORT=4711").arg(d)), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_WEB")), 2);
}

// A number refused as the cursor leaves it, with keys typed right behind the Tab: the message
// takes none of them (a Return would answer it unread), none land in the field the Tab was going
// to, and once the message is answered the cursor is back in the refused number.
TEST_P(CursorWalk, KeysTypedOnPastARefusedNumberLandNowhereElse)
{
    Reorganise();
    // Gives the two fields behind the refused number known contents, 7 and 4, so that the text
    // "7|4" proves later that no key reached them.
    exec(QStringLiteral("update KV_LABOR set BARCODE_KTAGE=7, DIFF_PROBENAHME=4 where ID=1"));
    Run([&](Walker &w) {
        const QPointer<TfmEinstellungen> dlg = openSettings(w);
        ASSERT_FALSE(dlg.isNull()) << "Einstellungen";
        ASSERT_TRUE(ClickTab(w, dlg, QStringLiteral("Datenübernahme")));
        // Finds the field by its caption at each use instead of keeping a pointer. It reads the
        // dialog's widgets, so it may be called only inside a function run on the window thread.
        const auto field = [dlg](const char *caption) { return FieldOf(dlg, QString::fromUtf8(caption)); };
        ASSERT_TRUE(w.Click([field] { return ScreenRect(Need(field("max. Alter der Probenahme"), "max. Alter der Probenahme")); }));
        w.Key(Qt::Key_A, Qt::ControlModifier);
        // Replaces the selected number by letters. Nothing is refused yet: the field is checked
        // when the cursor leaves it.
        w.Type(QStringLiteral("Fi"));
        // Taken before the keys are queued, so that if the expected message does not come, the
        // failure can name whatever window opened instead.
        const int mark = w.Opened();
        // Tab leaves the field and brings up the message, while Return, 1, 2 and a space are
        // already queued behind it. Key would not do here, as it waits until a box reads keys. Had
        // the digits followed the cursor, the next field would show 12 in place of 7.
        w.TypeAhead(QStringLiteral("\t\r12 "));
        ASSERT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 3000))
            << "the number is refused; shown since: " << w.OpenedSince(mark).toStdString();
        w.Shot(QStringLiteral("cursor_typed_on_box"));
        EXPECT_EQ(BoxText(w), QStringLiteral("'Fi' ist keine ganze Zahl"))
            << "the message is still shown: the keys typed on did not answer it";
        // the fields after it as they were
        const auto others = [field] { return ShownText(field("Karenzzeit Barcode")) + u'|' + ShownText(field("max. Probelaufzeit")); };
        EXPECT_EQ(w.Gui(others), QStringLiteral("7|4")) << "nothing typed on went into the fields after it";
        // This Return does go through Key, which waits until the box takes keys, and so it is the
        // first one allowed to answer the message.
        w.Return();
        ASSERT_TRUE(w.WaitUntil([] { return ShownBox() == nullptr; }, 3000)) << "Return answers the message once it is read";
        w.Settle(100);
        w.Shot(QStringLiteral("cursor_typed_on_back"));
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("max. Alter der Probenahme")) << "the cursor is back in the number";
        EXPECT_EQ(w.Gui(others), QStringLiteral("7|4"));
        // the correction is typed over the refused text
        w.Type(QStringLiteral("5"));
        // Leaves the field a second time, now with a valid number. No message may follow, and the
        // cursor has to arrive in the field that the first Tab was heading for.
        w.Tab();
        EXPECT_EQ(w.Gui([] { return ShownBox() == nullptr; }), true) << "the correction is taken";
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Karenzzeit Barcode"));
        w.Gui([dlg] { dlg->QDialog::done(QDialog::Rejected); });
    });
}

// ---- read-only fields -------------------------------------------------------------------------

TEST_P(CursorWalk, ReadOnlyFieldsTakeNoTabStop)
{
    const int d = dairy(320);
    const int m = make(QStringLiteral("select ID from KVP_FIND_APPEND_LIEFMOLK(%1, null, 42, 1, null, 0)").arg(d));
    // Gives the supplier's header a date to show. The walk waits for it as "15.03.16", so the date
    // here and the text there must be changed together.
    exec(QStringLiteral("update KV_LIEF_MOLK set ANMELDUNG='2016-03-15' where ID=%1").arg(m));
    Run([&](Walker &w) {
        // the user administration: a new user's name, then on to the rights
        w.Post([] { kvWindowMessages::Call(TEntry::Nutzer, 0, 0); });
        const QPointer<TfmErfNutzer> nu = w.WaitForWindow<TfmErfNutzer>(QStringLiteral("Nutzerverwaltung"));
        ASSERT_FALSE(nu.isNull());
        ASSERT_TRUE(w.Click([nu] { return ButtonRect(nu, QStringLiteral("neuer Nutzer")); }));
        ASSERT_FALSE(w.WaitForWindow<TfmErfNutzerNeu>(QStringLiteral("neuer Nutzer")).isNull());
        w.Type(QStringLiteral("RO"));
        w.Return();
        // The small name dialog has to be closed and the user administration active again before
        // the cursor is read, or the answer would still come from the dialog.
        ASSERT_TRUE(w.WaitUntil([nu] { return QApplication::activeWindow() == nu; }, 2000));
        EXPECT_EQ(w.Gui(cursorAt), QStringLiteral("Name"));
        w.Type(QStringLiteral("Rita Ohl"));
        w.Tab();
        // Any radio button will do, as the rights are chosen by a group of them. What matters is
        // that Tab did not stop at a read-only field on the way.
        EXPECT_TRUE(w.Gui([] { return qobject_cast<QRadioButton *>(QApplication::focusWidget()) != nullptr; }))
            << "Tab after the name reaches the rights, not " << w.Gui(cursorAt).toStdString();
        w.Gui([nu] { nu->QDialog::done(QDialog::Rejected); });
        ASSERT_TRUE(gone<TfmErfNutzer>(w));

        // the supplier editor's header: the dates only show
        w.Post([m] { kvWindowMessages::Call(TEntry::ErfLieferant, 0, m); });
        const QPointer<TfmErfLieferant> lf = w.WaitForWindow<TfmErfLieferant>();
        ASSERT_FALSE(lf.isNull());
        // Finds the date fields by object name. A wrong name stops the walk through Need; with a
        // null pointer the comparisons below would simply never match, and the test would pass
        // without having looked.
        const auto dateField = [lf](const char *name) { return Need(lf->findChild<QLineEdit *>(QString::fromLatin1(name)), name); };
        ASSERT_TRUE(w.WaitUntil([dateField] { return ShownText(dateField("edAnmeldung")) == QStringLiteral("15.03.16"); }, 3000));
        ASSERT_TRUE(w.Click([lf] { return ScreenRect(FieldOf(lf, QStringLiteral("Lieferant"))); })) << "Lieferant";
        QStringList passed;
        // Records twelve stops one after the other, starting from the field Lieferant, so a
        // failure can print the whole path and show after which field a date was reached.
        for (int i = 0; i < 12; ++i) {
            w.Tab();
            passed << w.Gui([dateField] {
                QWidget *f = QApplication::focusWidget();
                // The two date fields are recognised by their pointers first, and any other stop
                // is described by cursorAt. The result therefore does not depend on the captions
                // that stand beside the dates.
                return f == dateField("edAnmeldung") ? QStringLiteral("Anmeldung") : f == dateField("edAbmeldung") ? QStringLiteral("Abmeldung") : cursorAt();
            });
        }
        EXPECT_FALSE(passed.contains(QStringLiteral("Anmeldung")) || passed.contains(QStringLiteral("Abmeldung")))
            << passed.join(QStringLiteral(" -> ")).toStdString();
        w.Gui([lf] { lf->QDialog::done(QDialog::Rejected); });
    });
}

// Without this line the TEST_P bodies above would be defined but have no parameter to run with.
// Each is run once, on the embedded database mode.
INSTANTIATE_TEST_SUITE_P(Embedded, CursorWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace cursor_walk
