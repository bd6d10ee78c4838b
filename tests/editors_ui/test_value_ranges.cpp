// Every numeric field of an editor checks the range its column holds when a value is typed: a
// value beyond it is refused at once with a German message naming the field, the value, the range
// and (where the row's kind names it) the unit; it never reaches the database's raw overflow
// error, and the stored value stays. KV_UI_SHOTS keeps the pictures.
#include "shell_settings/settings_db.h"

#include "database/product/kvInitialData.h"
#include "lab/rating/dm_Bew.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"
#include "shell/addresses/ui/fm_ErfMolkerei.h"
#include "shell/settings/ui/fm_Einstellungen.h"
#include "shell/settings/ui/fr_EinstLand.h"
#include "shell/settings/ui/fr_Labor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QComboBox>
#include "platform/ui/kv_dbedits.h"
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// Each test builds its own rows in the test database. The using declarations make inherited
// helpers callable from the case table's lambdas and from the free functions below, which are not
// members of the fixture.
class ValueRanges : public SettingsTest {
public:
    using SettingsTest::exec;
    using SettingsTest::scalar;
    // An S-class of the address with one parameter of the kind (Monats-MW 4).
    int sklasse(int address, int art)
    {
        // The ID is drawn before the inserts because the class row and its parameter row both need
        // it. It is also what the caller gets back, so later selects find the parameter by
        // MOLK_SKL and not by its own ID.
        const int skl = make(QStringLiteral("select gen_id(KV_MOLK_SKL, 1) from RDB$DATABASE"));
        exec(QStringLiteral("insert into KV_MOLK_SKL(ID, MOLKEREI, NUMMER, BEZEICHNUNG, JOB) values (%1, %2, 1, 'Standard', 0)").arg(skl).arg(address));
        // The value 4 and the 2 months are what the range cases expect to read back after a
        // refused entry; change them here and the `expected` texts of the table must follow.
        exec(QStringLiteral("insert into KV_MOLK_SKL_ART(ID, MOLK_SKL, ART, AMW_VBED, AMW_VWERT, MMW_ANZ_MON, JOB) "
                            "values (gen_id(KV_MOLK_SKL_ART, 1), %1, %2, 1, 4, 2, 0)").arg(skl).arg(art));
        return skl;
    }
    // Handed out by reference, so clear() on the result empties the fixture's own list of shown
    // messages.
    Boxes &boxes() { return boxes_; }
    using SettingsTest::count;
    using SettingsTest::make;
};

// Types the text into the field's cell of the grid's first row and presses Return there.
void typeIntoCell(kvui::TkvGrid *grid, const QString &field, const QString &text)
{
    // A failed ASSERT leaves only this helper. The calling test runs on and then fails at its
    // check for the message.
    ASSERT_NE(grid, nullptr);
    const int col = grid->Model()->ColumnOfField(field);
    ASSERT_GE(col, 0) << field.toStdString();
    ASSERT_GT(grid->Model()->rowCount(), 0);
    QTableView *view = grid->View();
    // The cell is taken from row 0, so the row a case has prepared must be the first one its grid
    // shows.
    const QModelIndex index = grid->IndexOf(0, col);
    view->setFocus();
    view->setCurrentIndex(index);
    view->edit(index);
    // The cast gives null for an editor that is no line edit, a combo box for instance, so the
    // helper serves text cells only.
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(index));
    ASSERT_NE(editor, nullptr) << "no cell editor for " << field.toStdString();
    // With everything selected, insert replaces the old text. It counts as an edit by the user,
    // whereas setText would clear the line edit's modified mark.
    editor->selectAll();
    editor->insert(text);
    // sendEvent delivers at once and does not take ownership, so an event on the stack is enough.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &press);
    // Qt's standard item delegates queue the commit that follows Return. The pending events have
    // to run before the caller looks for the refusal.
    QApplication::processEvents();
}

// Gives null for any other window, and the table's lambdas use the result unchecked, so it belongs
// only to cases that open the settings dialog.
TfmEinstellungen *settingsOf(QWidget *w) { return qobject_cast<TfmEinstellungen *>(w); }

// The laboratory page on its tab.
std::shared_ptr<QWidget> laboratory(const char *tab)
{
    auto dlg = std::make_shared<TfmEinstellungen>();
    dlg->show();
    // EXPECT and not ASSERT, here and in the next function: gtest's fatal assertions need a
    // function returning void, and these return the window.
    EXPECT_TRUE(dlg->SelectNode(QStringLiteral("Labor")));
    // The page is asked for only after its node has been selected. The tab name is read as UTF-8
    // because one caller passes an umlaut.
    EXPECT_TRUE(kvguitest::SelectTab(dlg->PageOf<TfrLabor>(), QString::fromUtf8(tab))) << tab;
    QApplication::processEvents();
    return dlg;
}

// The dairy editor on the page of the S-class whose ID is key.
std::shared_ptr<QWidget> dairySClasses(ValueRanges &t, int key)
{
    auto f = std::make_shared<TfmErfMolkerei>(dmDB->db);
    // The key is the ID of an S-class, but the editor is opened by address, so the owning dairy is
    // looked up first. The signature matches RangeCase::open, which lets the table name this
    // function directly.
    f->SelectAddress(t.scalar(QStringLiteral("select MOLKEREI from KV_MOLK_SKL where ID=%1").arg(key)).toInt());
    f->show();
    EXPECT_TRUE(kvguitest::SelectTab(f.get(), QStringLiteral("S-Klassen")));
    QApplication::processEvents();
    return f;
}

// One refused entry. The test runs the members in a fixed order: prepare, open, type into the
// grid, compare the message, take the text back, commit, and read the stored value.
struct RangeCase {
    // Serves as the trace text of a failure and goes into the picture's name, so it should differ
    // from case to case.
    const char *name;
    // rows of the case; `key` names the stored row
    std::function<void(ValueRanges &, int &key)> prepare;
    std::function<std::shared_ptr<QWidget>(ValueRanges &, int key)> open;
    // Called anew at each use with the open window; the pointer belongs to the window and must not
    // outlive it.
    std::function<kvui::TkvGrid *(QWidget *)> grid;
    // The dataset behind the grid, from which the field's label is read. The lambdas spell out the
    // reference as return type, since a deduced one would drop it and try to return a copy.
    std::function<TDataSet &(QWidget *)> rows;
    // Used both as the grid's column and as the dataset's field, so the name has to exist in both.
    const char *field;
    const char *typed;
    // Differs from `typed` where the kind shifts the decimals: 99999999 typed for fat is named as
    // 999999,99, while 400000 for a cell count stays 400000.
    const char *value; // the value the message names: the typed text by the kind's rule
    // Only the start of the message is compared, so this may stop before the message does. The
    // limit 214748,3647 is 2147483647 / 10000, the largest 32-bit number with four decimals; 32767
    // is the largest 16-bit one.
    const char *range; // the range and unit the message names
    std::function<void(QWidget *)> commit;
    // Has to contain %1 even where the case sets no key; such selects carry "%1=%1", which becomes
    // the always true 0=0.
    const char *stored; // select of the stored value, %1 the key
    // The value written by `prepare`, as text: a refused entry must leave it untouched even after
    // the commit button.
    const char *expected;
};

// Each typed value lies just outside what its column holds: 400000 and 999999,99 exceed
// 214748,3647, and 70000 exceeds 32767. The two dairy cases use separate dairies, 401 and 402, so
// that each grid has just its own S-class in the first row.
const RangeCase kRangeCases[] = {
    {"laboratory S-class parameter, cell count typed whole",
     [](ValueRanges &t, int &key) { key = t.sklasse(1, 5); },
     [](ValueRanges &, int) { return laboratory("S-Klassen"); },
     [](QWidget *w) { return settingsOf(w)->PageOf<TfrLabor>()->Grid(QStringLiteral("SKL_ART")); },
     [](QWidget *w) -> TDataSet & { return *settingsOf(w)->PageOf<TfrLabor>()->Grid(QStringLiteral("SKL_ART"))->DataSource()->DataSet(); }, "AMW_VWERT", "400000", "400000",
     "-214748,3648 bis 214748,3647 Tsd./ml", [](QWidget *w) { settingsOf(w)->btnSpeichern->click(); },
     "select cast(AMW_VWERT as integer) from KV_MOLK_SKL_ART where MOLK_SKL=%1", "4"},
    {"dairy S-class parameter, cell count typed whole",
     [](ValueRanges &t, int &key) { key = t.sklasse(t.make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(401, 1, 0)")), 5); },
     dairySClasses,
     [](QWidget *w) { return kvguitest::ChildNamed<kvui::TkvGrid>(w, "grSklArt"); },
     [](QWidget *w) -> TDataSet & { return *kvguitest::ChildNamed<kvui::TkvGrid>(w, "grSklArt")->DataSource()->DataSet(); }, "AMW_VWERT", "400000", "400000",
     "-214748,3648 bis 214748,3647 Tsd./ml", [](QWidget *w) { kvguitest::Click(w, QStringLiteral("OK")); },
     "select cast(AMW_VWERT as integer) from KV_MOLK_SKL_ART where MOLK_SKL=%1", "4"},
    {"dairy S-class parameter, months",
     [](ValueRanges &t, int &key) { key = t.sklasse(t.make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(402, 1, 0)")), 1); },
     dairySClasses,
     [](QWidget *w) { return kvguitest::ChildNamed<kvui::TkvGrid>(w, "grSklArt"); },
     [](QWidget *w) -> TDataSet & { return *kvguitest::ChildNamed<kvui::TkvGrid>(w, "grSklArt")->DataSource()->DataSet(); }, "MMW_ANZ_MON", "70000", "70000",
     "-32768 bis 32767.", [](QWidget *w) { kvguitest::Click(w, QStringLiteral("OK")); },
     "select MMW_ANZ_MON from KV_MOLK_SKL_ART where MOLK_SKL=%1", "2"},
    {"laboratory warning letter threshold of fat",
     [](ValueRanges &t, int &key) {
         // Here the key is the ID of the edited row itself, unlike the S-class cases, where it is
         // the parent's.
         key = t.make(QStringLiteral("select gen_id(KV_MOLK_WBRIEFE, 1) from RDB$DATABASE"));
         t.exec(QStringLiteral("insert into KV_MOLK_WBRIEFE(ID,MOLKEREI,ART,EW_VBED,EW_VWERT,EW_AKTIV,VERSAND,JOB) "
                               "values(%1,1,1,4,5,1,0,0)").arg(key));
     },
     [](ValueRanges &, int) { return laboratory("Warnbriefe"); },
     [](QWidget *w) { return settingsOf(w)->PageOf<TfrLabor>()->Grid(QStringLiteral("WBrief")); },
     [](QWidget *w) -> TDataSet & { return *settingsOf(w)->PageOf<TfrLabor>()->Grid(QStringLiteral("WBrief"))->DataSource()->DataSet(); }, "EW_VWERT", "99999999", "999999,99",
     "-214748,3648 bis 214748,3647 %", [](QWidget *w) { settingsOf(w)->btnSpeichern->click(); },
     "select cast(EW_VWERT as integer) from KV_MOLK_WBRIEFE where ID=%1", "5"},
    {"laboratory plausibility limit of fat",
     [](ValueRanges &t, int &) {
         // Inserted only if address 1 has no such row yet. With a second one, the subselect of the
         // next statement would return two rows and Firebird would reject it.
         t.exec(QStringLiteral("insert into KV_PGRENZE(ID,ADRESSE,JOB) select gen_id(KV_PGRENZE,1),1,0 from RDB$DATABASE "
                               "where not exists(select 1 from KV_PGRENZE where ADRESSE=1)"));
         t.exec(QStringLiteral("insert into KV_PGRENZE_ART(ID,PGRENZE,ART,NB_VWERT,JOB) "
                               "values(gen_id(KV_PGRENZE_ART,1),(select ID from KV_PGRENZE where ADRESSE=1),1,3,0)"));
     },
     [](ValueRanges &, int) { return laboratory("Plausibilitätsgrenzen"); },
     [](QWidget *w) { return settingsOf(w)->PageOf<TfrLabor>()->Grid(QStringLiteral("Plausi_Art")); },
     [](QWidget *w) -> TDataSet & { return *settingsOf(w)->PageOf<TfrLabor>()->Grid(QStringLiteral("Plausi_Art"))->DataSource()->DataSet(); }, "NB_VWERT", "99999999", "999999,99",
     "-214748,3648 bis 214748,3647 %", [](QWidget *w) { settingsOf(w)->btnSpeichern->click(); },
     "select cast(NB_VWERT as integer) from KV_PGRENZE_ART where ART=1 and %1=%1", "3"},
    {"federal-state mean rule, samples per month",
     [](ValueRanges &t, int &) {
         // Address 1 and the KV_BLAND row get the same LAND. The rule inserted last finds its
         // parent by that number, so the parent has to be there first.
         t.exec(QStringLiteral("update KV_ADRESSE set LAND=1 where ID=1"));
         t.exec(QStringLiteral("insert into KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) values(gen_id(KV_BLAND,1),1,0,0)"));
         t.exec(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,JOB) "
                               "values(gen_id(KV_BLAND_MW,1),(select ID from KV_BLAND where LAND=1),5,1,2,3,0)"));
     },
     [](ValueRanges &, int) {
         auto dlg = std::make_shared<TfmEinstellungen>();
         dlg->show();
         EXPECT_TRUE(dlg->SelectNode(QStringLiteral("Bundesland")));
         QApplication::processEvents();
         return std::shared_ptr<QWidget>(dlg);
     },
     [](QWidget *w) { return kvguitest::ChildNamed<kvui::TkvGrid>(settingsOf(w)->PageOf<TfrEinstLand>(), "gridMW"); },
     [](QWidget *w) -> TDataSet & { return *kvguitest::ChildNamed<kvui::TkvGrid>(settingsOf(w)->PageOf<TfrEinstLand>(), "gridMW")->DataSource()->DataSet(); }, "ANZ_PROBEN", "70000", "70000",
     "-32768 bis 32767.", [](QWidget *w) { settingsOf(w)->btnSpeichern->click(); },
     "select ANZ_PROBEN from KV_BLAND_MW where ART=5 and %1=%1", "2"},
};

TEST_P(ValueRanges, AValueBeyondItsColumnIsRefusedWhenTypedNamingFieldValueAndRange)
{
    // All cases run in one test on the same database, so rows of earlier cases are still there. A
    // failed EXPECT lets the sweep go on, a failed ASSERT ends it.
    for (const RangeCase &c : kRangeCases) {
        SCOPED_TRACE(c.name);
        int key = 0;
        c.prepare(*this, key);
        const QString field = QString::fromLatin1(c.field);
        {
            // The inner block destroys the window before the stored value is read, so the last
            // check sees the database and not the window's state.
            std::shared_ptr<QWidget> window = c.open(*this, key);
            ASSERT_NE(window, nullptr);
            // Drops whatever opening the window may have shown, so that only messages caused by
            // the typing can match.
            boxes().shown.clear();
            typeIntoCell(c.grid(window.get()), field, QString::fromLatin1(c.typed));
            // Read from the dataset, so the message has to name the field by the very label the
            // field carries.
            const QString label = c.rows(window.get()).FieldByName(field)->DisplayLabel();
            // One arg call with three texts replaces all markers in a single pass; a percent sign
            // inside an inserted range, as in "214748,3647 %", is therefore not taken for a
            // marker.
            const QString expected = QStringLiteral("E: Der Wert %1 für \"%2\" liegt außerhalb des zulässigen Bereichs von %3")
                                         .arg(QString::fromLatin1(c.value), label, QString::fromUtf8(c.range));
            bool named = false;
            for (const QString &s : boxes().shown)
                named = named || s.startsWith(expected);
            EXPECT_TRUE(named) << "expected " << expected.toStdString() << "\nshown: " << boxes().shown.join('\n').toStdString();
            // the refused text stays in its cell (a commit would write it again): taken back
            QTableView *view = c.grid(window.get())->View();
            // There may be no editor left after the refusal; then there is nothing to take back
            // and the check below holds at once.
            if (QWidget *open = view->indexWidget(view->currentIndex())) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(open, &escape);
                QApplication::processEvents();
            }
            EXPECT_EQ(view->indexWidget(view->currentIndex()), nullptr) << "Escape takes the refused text back";
            KeepPicture(window.get(), PictureName("range", c.name));
            // The messages are not cleared before the commit, so the loop below covers both the
            // typing and the saving.
            c.commit(window.get());
            QApplication::processEvents();
            // These are fragments of Firebird's own error texts. Finding one means the value got
            // as far as the database.
            for (const QString &s : boxes().shown)
                EXPECT_FALSE(s.contains(QStringLiteral("out of range")) || s.contains(QStringLiteral("Dynamic SQL"))) << s.toStdString();
            // Covers the case that the commit left the window open; closing a closed window does
            // nothing.
            window->close();
        }
        // Compared as text. The selects cast decimals to integer, so a stored 4.0000 reads as "4"
        // whatever the column's scale.
        EXPECT_EQ(scalar(QString::fromLatin1(c.stored).arg(key)).toString().toStdString(), c.expected);
        boxes().shown.clear();
    }
}

// The dairy editor: a freezing-point value typed before its kind takes the kind's rule when the
// row is posted; entering a page puts the cursor where its work starts; "alle auswählen" only
// while a dairy is chosen.
TEST_P(ValueRanges, DairyEditorKindsFocusAndListChoice)
{
    const int d = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(403, 1, 0)"));
    // The prepared parameter has kind 1, so the final select with ART=8 can only find the row
    // appended further down.
    const int skl = sklasse(d, 1);
    {
        TfmErfMolkerei f(dmDB->db);
        f.show();
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // focus checks below depend on these two calls.
        f.activateWindow();
        QApplication::setActiveWindow(&f);
        QApplication::processEvents();
        auto *all = kvguitest::ChildNamed<QCheckBox>(&f, "cbAlleListen");
        EXPECT_FALSE(all->isEnabled()) << "no dairy chosen";
        f.SelectAddress(d);
        QApplication::processEvents();
        EXPECT_TRUE(all->isEnabled());
        // Climbs from the focused widget through its parents, because a compound widget such as
        // the grid passes the focus to a child and a direct comparison would miss it.
        auto focusedIn = [](QWidget *w) {
            for (QWidget *x = QApplication::focusWidget(); x; x = x->parentWidget())
                if (x == w)
                    return true;
            return false;
        };
        // Each pair is a tab's caption and the object name of the widget that should receive the
        // cursor on that page.
        for (auto [tab, name] : {std::pair{"Datenübernahme", "edM_GPKT_STORNO"}, std::pair{"Einstellung", "edSKLASSE"},
                                 std::pair{"S-Klassen", "grSkl"}}) {
            // Going back to the address page first makes every choice below a real change of page.
            ASSERT_TRUE(kvguitest::SelectTab(&f, QStringLiteral("Adresse")));
            // the tab chosen while the tabs have the cursor, then the first Tab goes into the page
            int at = -1;
            QTabBar *bar = kvguitest::ShownTabBar(&f, QString::fromUtf8(tab), &at);
            ASSERT_NE(bar, nullptr) << tab;
            // The bar gets the focus before the page changes; only then can the check after
            // SelectTab show that entering a page does not pull the cursor away.
            bar->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(kvguitest::SelectTab(&f, QString::fromUtf8(tab)));
            EXPECT_TRUE(bar->hasFocus()) << tab << ": the cursor stays on the tabs";
            // Sent straight to the bar, where QWidget's event handling turns a Tab press into a
            // move to the next widget in the focus chain.
            QKeyEvent tabKey(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
            QApplication::sendEvent(bar, &tabKey);
            QApplication::processEvents();
            QWidget *page = kvguitest::TabPage(&f, QString::fromUtf8(tab));
            ASSERT_NE(page, nullptr) << tab;
            // Searched below the page only, and as a plain QWidget, since the names belong to
            // widgets of different classes.
            QWidget *first = page->findChild<QWidget *>(QLatin1String(name));
            ASSERT_NE(first, nullptr) << name;
            EXPECT_TRUE(focusedIn(first)) << name << ": focus in "
                                          << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "-");
        }
        TDataSet &p = *kvguitest::ChildNamed<kvui::TkvGrid>(&f, "grSklArt")->DataSource()->DataSet();
        p.Append();
        // The order is the point of this part: the 520 arrives while the row has no kind yet.
        // Setting ART first would test the simpler path, which the warning letter in the next test
        // takes.
        p.FieldByName(QStringLiteral("AMW_VWERT"))->SetText(QStringLiteral("520"));
        p.FieldByName(QStringLiteral("ART"))->SetAsInteger(8);
        p.FieldByName(QStringLiteral("AMW_VBED"))->SetAsInteger(4);
        p.Post();
        QApplication::processEvents();
        KeepPicture(&f, QStringLiteral("dairy_sclasses_freezing_point"));
        kvguitest::Click(&f, QStringLiteral("OK"));
        QApplication::processEvents();
    }
    // The typed 520 is stored as -0,520, and times 10000 that is -5200. Scaling to a whole number
    // avoids comparing decimals.
    EXPECT_EQ(scalar(QStringLiteral("select cast(AMW_VWERT * 10000 as integer) from KV_MOLK_SKL_ART where MOLK_SKL=%1 and ART=8").arg(skl)).toInt(),
              -5200);
}

// As a new laboratory sets itself up, without SQL: the federal state chosen on the page "Labor"
// with a freezing-point warning letter "> 520", the state's mean rules on the page "Bundesland";
// then a rating runs, and a supplier whose month mean is -0,510 has the warning letter due.
TEST_P(ValueRanges, ANewLaboratorySetsUpItsRatingAndWarningLetterOnThePages)
{
    ASSERT_TRUE(kvInitialData::RunReorganisation(other_->db, 0).ok());
    exec(QStringLiteral("insert into KV_GEMEINDESCHL(ID,OWNER,SCHLUESSEL,TYP,NAME) values(7001,0,3,1,'Niedersachsen')"));
    // Starts without a state, so the first check can find it reported as missing; the same
    // function must return an empty text once both pages have been filled in.
    exec(QStringLiteral("update KV_ADRESSE set LAND=null where ID=1"));
    // The row is picked by its NAME on the warning letter page below, so it is created before the
    // dialog opens.
    exec(QStringLiteral("insert into KV_LISTE(ID,NAME,TXT,ART,TYP,JOB) values(9101,'WB-GP','Warnbrief Gefrierpunkt',3,3,0)"));
    {
        kv::fb::Transaction tr(other_->db, "test", "tr");
        EXPECT_TRUE(dm_Bew::FehlendeBewertungsregeln(tr).contains(QStringLiteral("kein Bundesland")));
    }
    {
        TfmEinstellungen dlg;
        dlg.show();
        ASSERT_TRUE(dlg.SelectNode(QStringLiteral("Labor")));
        TfrLabor *page = dlg.PageOf<TfrLabor>();
        auto *state = kvguitest::ChildNamed<kvui::TkvDBComboBox>(page, "edLAND");
        // The entry joins the state's number and name. If it were not found, the index would be -1
        // and the combo box would be left without a choice.
        const int land = state->findText(QStringLiteral("3 - Niedersachsen"));
        state->setCurrentIndex(land);
        // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so
        // the signal is raised by hand.
        emit state->activated(land);
        ASSERT_TRUE(kvguitest::SelectTab(page, QStringLiteral("Warnbriefe")));
        QApplication::processEvents();
        page->Action(QStringLiteral("WBrief.Neu"))->trigger();
        TDataSet &w = *page->Grid(QStringLiteral("WBrief"))->DataSource()->DataSet();
        // The kind is set before the value here, so the cell already shows -0,520 for the typed
        // 520 before the row is saved.
        w.FieldByName(QStringLiteral("ART"))->SetText(QStringLiteral("GPkt."));
        w.FieldByName(QStringLiteral("EW_VBED"))->SetText(QStringLiteral(">"));
        w.FieldByName(QStringLiteral("EW_VWERT"))->SetText(QStringLiteral("520"));
        w.FieldByName(QStringLiteral("LISTE"))->SetText(QStringLiteral("WB-GP"));
        w.FieldByName(QStringLiteral("EW_AKTIV"))->SetAsInteger(1);
        // Reads row 0, so the new warning letter has to be the first row of the grid.
        EXPECT_EQ(page->Grid(QStringLiteral("WBrief"))->Model()->RowDisplayText(0, QStringLiteral("EW_VWERT")), QStringLiteral("-0,520"));
        // the warning letters go out as letters
        QWidget *versand = page->findChild<QWidget *>(QStringLiteral("WBRIEF_VERSAND"));
        ASSERT_NE(versand, nullptr);
        for (QCheckBox *b : versand->findChildren<QCheckBox *>())
            if (b->text() == QStringLiteral("Brief"))
                b->setChecked(true);
        QApplication::processEvents();
        KeepPicture(&dlg, QStringLiteral("laboratory_warning_letter"));
        dlg.btnSpeichern->click();
        QApplication::processEvents();
        EXPECT_FALSE(dlg.isVisible()) << boxes().shown.join('\n').toStdString();
    }
    {
        // A second dialog, so the state it shows comes from what the first one saved and not from
        // its widgets.
        TfmEinstellungen dlg;
        dlg.show();
        ASSERT_TRUE(dlg.SelectNode(QStringLiteral("Bundesland")));
        auto *page = dlg.PageOf<TfrEinstLand>();
        EXPECT_EQ(page->Land(), 3) << "the state chosen on the laboratory page";
        kvguitest::ChildNamed<QAction>(page, "actNeu")->trigger();
        kvguitest::ChildNamed<kvui::TkvGrid>(page, "gridMW")->DataSource()->DataSet()->FieldByName(QStringLiteral("ART"))->SetText(QStringLiteral("GPkt."));
        kvguitest::ChildNamed<kvui::TkvGrid>(page, "gridMW")->DataSource()->DataSet()->FieldByName(QStringLiteral("MW"))->SetText(QStringLiteral("A"));
        // One sample within one month is enough for a mean, so the single result inserted below
        // can be rated.
        kvguitest::ChildNamed<kvui::TkvGrid>(page, "gridMW")->DataSource()->DataSet()->FieldByName(QStringLiteral("ANZ_PROBEN"))->SetText(QStringLiteral("1"));
        kvguitest::ChildNamed<kvui::TkvGrid>(page, "gridMW")->DataSource()->DataSet()->FieldByName(QStringLiteral("ANZ_MON"))->SetText(QStringLiteral("1"));
        QApplication::processEvents();
        KeepPicture(&dlg, QStringLiteral("federal_state_mean_rule"));
        dlg.btnSpeichern->click();
        QApplication::processEvents();
        EXPECT_FALSE(dlg.isVisible()) << boxes().shown.join('\n').toStdString();
    }
    const int m = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(404, 1, 0)"));
    const int lm = make(QStringLiteral("select ID from KVP_FIND_APPEND_LIEFMOLK(%1, null, 44, 1, null, 0)").arg(m));
    // a member since before the month of its sample
    exec(QStringLiteral("update KV_LIEF_MOLK set ANMELDUNG='2020-01-01' where ID=%1").arg(lm));
    exec(QStringLiteral("update KV_LIEFERANT set ANMELDUNG='2020-01-01' where ID=(select LIEFERANT from KV_LIEF_MOLK where ID=%1)").arg(lm));
    exec(QStringLiteral("update KV_MOLKEREI set ANMELDUNG='2020-01-01' where ID=%1").arg(m));
    // Drawn beforehand because the analysis value inserted afterwards refers to this sample.
    const int u = make(QStringLiteral("select gen_id(KV_UERGEBNIS, 1) from RDB$DATABASE"));
    // The fifth of last month: from 17 March it goes to 1 March, 1 February and 5 February. Going
    // to the first before stepping back keeps addMonths from clipping a day such as the 31st.
    const QDate day = QDate::currentDate().addDays(-QDate::currentDate().day() + 1).addMonths(-1).addDays(4);
    exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,MMENGE,JOB) values(%1,%2,'%3 06:00',1,1000,0)")
             .arg(u).arg(lm).arg(day.toString(Qt::ISODate)));
    exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,JOB) values(gen_id(KV_UERG_AWERTE,1),%1,8,-0.510,1,0,0)").arg(u));
    {
        // A new transaction, opened after both dialogs have saved, so that it can see their
        // changes.
        kv::fb::Transaction tr(other_->db, "test", "tr");
        EXPECT_EQ(dm_Bew::FehlendeBewertungsregeln(tr), QString());
    }
    const QDate month(day.year(), day.month(), 1);
    EXPECT_EQ(dm_Bew::RunBewertung(other_->db, 1, m, 0, 1, month, nullptr, false, QDate::currentDate()), 1);
    // With a single sample the mean is its own value: -0.510 times 1000 gives -510.
    EXPECT_EQ(count(QStringLiteral("select cast(MW_GPKT * 1000 as integer) from KV_BEWERTUNG where LIEF_MOLK=%1 and BDATUM='%2'")
                        .arg(lm).arg(month.toString(Qt::ISODate))),
              -510)
        << "the month mean";
    // The period runs from the first to the last day of the month; adding a month and taking one
    // day off fits any length of month. The selects in the failure text run only if the check
    // fails.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KVP_I_OFFENE_LIEF_BRIEFE(%1, 0, '%2', '%3', 0) where TYP=1 and ART=8")
                        .arg(m).arg(month.toString(Qt::ISODate), month.addMonths(1).addDays(-1).toString(Qt::ISODate))),
              1)
        << "-0,510 > -0,520: the warning letter is due; settings "
        << scalar(QStringLiteral("select list(ART||'/'||EW_VBED||'/'||EW_VWERT) from KV_MOLK_WBRIEFE")).toString().toStdString()
        << " open: " << scalar(QStringLiteral("select list(TYP||'/'||ART) from KVP_I_OFFENE_LIEF_BRIEFE(%1, 0, '%2', '%3', 0)")
                                   .arg(m).arg(month.toString(Qt::ISODate), month.addMonths(1).addDays(-1).toString(Qt::ISODate))).toString().toStdString();
}

} // namespace

// A TEST_P body is only a pattern; it runs once the suite is instantiated with its parameters,
// which this line does for the tests above.
KV_FB_INSTANTIATE(ValueRanges);
