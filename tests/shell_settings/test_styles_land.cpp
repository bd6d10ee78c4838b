// The display-style page and the federal-state page.
#include "platform/ui/kv_actions.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvInitialData.h"
#include "foundation/kvException.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"
#include "settings_db.h"
#include "shell/settings/ui/fm_Einstellungen.h"
#include "shell/settings/ui/fr_Anzeige.h"
#include "shell/settings/ui/fr_EinstLand.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QKeyEvent>
#include <QTabWidget>
#include "platform/ui/kv_dateedit.h"
#include "shell/month/ui/kvMonatEingabe.h"
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// The tests below compare three places that hold a style: the page's memory dataset memEinst, the
// live entries in dm_->AnzeigeFarben and the table KV_ANZEIGE_EINST. Edits go into memEinst first;
// closing the dialog with mrOk or mrAbort decides whether the other two follow.
class SettingsStyles : public SettingsTest {
protected:
    // Returns a reference into the live list, so a test sees the style the data module holds now
    // and not the page's working row. An unknown ID throws, which fails the test instead of
    // handing back a wrong entry.
    TAnzeigeFarbeRec &entry(int id)
    {
        for (TAnzeigeFarbeRec &e : dm_->AnzeigeFarben)
            if (e.ID == id)
                return e;
        throw kv::Exception("kein Eintrag");
    }
    // Leaves the row in edit mode, so the caller sets its fields and then posts. When the ID is
    // not found, the assertion returns from this helper before Edit, and no other row is opened by
    // mistake.
    void row(TfrAnzeige &page, int id)
    {
        ASSERT_TRUE(page.memEinst.Locate("ID", id));
        page.memEinst.Edit();
    }
};

// Covers both outcomes of saving: an entry in its designed state loses its row, and a changed one
// gets a row. The table is checked by ID and by total, so a stray row for another entry would also
// be noticed.
TEST_P(SettingsStyles, UnchangedStylesLeaveNoRowsAndASwitchedOffStyleStoresNullStatus)
{
    // The row is active and has no colours or text style of its own, so it says nothing beyond the
    // design. It has to exist before the dialog opens, so that saving finds something to remove.
    exec("insert into KV_ANZEIGE_EINST(ID,NAME,STATUS,FARBE_HG,FARBE_TEXT,TEXT_STYLE,JOB) values(1,'alt',1,null,null,null,0)");
    {
        TfmEinstellungen dlg;
        ASSERT_TRUE(dlg.SelectNode("Anzeige"));
        auto *page = dlg.PageOf<TfrAnzeige>();
        // Eight entries are listed although the table holds one row: the list comes from the
        // styles, and the table adds only what differs from them.
        EXPECT_EQ(page->memEinst.RecordCount(), 8);
        row(*page, 3);
        page->memEinst.FieldByName("AKTIV")->SetValue(false);
        page->memEinst.Post();
        dlg.done(mrOk);
    }
    // the style of entry 1 is in its designed state: its row is gone
    EXPECT_EQ(count("select count(*) from KV_ANZEIGE_EINST where ID=1"), 0);
    EXPECT_EQ(count("select count(*) from KV_ANZEIGE_EINST where ID=3 and STATUS is null"), 1);
    EXPECT_EQ(count("select count(*) from KV_ANZEIGE_EINST"), 1);
    // The save has to reach the live style as well as the table; a switched-off style carries Tag
    // 0.
    EXPECT_EQ(entry(3).Style->Tag, 0);
}

TEST_P(SettingsStyles, FieldRulesAndCancelChangeNoStyle)
{
    TfmEinstellungen dlg;
    ASSERT_TRUE(dlg.SelectNode("Anzeige"));
    auto *page = dlg.PageOf<TfrAnzeige>();
    // bold makes the text no longer the default; the default text clears bold again
    row(*page, 8);
    // The field rules run as soon as a value is set, before Post, so each expectation can follow
    // its assignment directly.
    page->memEinst.FieldByName("FETT")->SetValue(true);
    EXPECT_FALSE(page->memEinst.FieldByName("FARBE_TEXT_DEFAULT")->AsBoolean());
    page->memEinst.FieldByName("FARBE_TEXT_DEFAULT")->SetValue(true);
    EXPECT_FALSE(page->memEinst.FieldByName("FETT")->AsBoolean());
    // Going back to the default does more than set a flag: the colour field itself is put back to
    // the window text colour.
    EXPECT_EQ(page->memEinst.FieldByName("FARBE_TEXT")->AsInteger(), clWindowText);
    page->memEinst.FieldByName("FARBE_HG")->SetAsInteger(clRed);
    // Choosing a background colour clears its default flag in the same way as bold clears the one
    // for the text.
    EXPECT_FALSE(page->memEinst.FieldByName("FARBE_HG_DEFAULT")->AsBoolean());
    page->memEinst.Post();
    const TColor before = entry(8).Style->Color;
    KeepPicture(page, QStringLiteral("anzeige"));
    // The red background is already posted to memEinst at this point. Aborting must drop it there,
    // with the live colour unchanged and no row written.
    dlg.done(mrAbort);
    EXPECT_EQ(entry(8).Style->Color, before);
    EXPECT_EQ(count("select count(*) from KV_ANZEIGE_EINST"), 0);
}

// Checks the order inside a save: live styles may take new values only once the table has accepted
// them, otherwise the screen would show a colour that the next start does not know.
TEST_P(SettingsStyles, AFailedSaveLeavesTheStylesAsTheyWere)
{
    TfmEinstellungen dlg;
    ASSERT_TRUE(dlg.SelectNode("Anzeige"));
    auto *page = dlg.PageOf<TfrAnzeige>();
    row(*page, 2);
    page->memEinst.FieldByName("FARBE_HG")->SetAsInteger(clBlue);
    page->memEinst.Post();
    const TColor before = entry(2).Style->Color;
    // the table refuses every row: the save fails and nothing may show the unsaved colour
    exec("create exception KV_TEST_NEIN 'nein'");
    // Created after the page has loaded and its row is posted, so the refusal hits the save and
    // nothing earlier. The exception must exist before the trigger that names it.
    exec("create trigger KV_TEST_NEIN for KV_ANZEIGE_EINST before insert or update as begin exception KV_TEST_NEIN; end");
    dlg.done(mrOk);
    // mrNone means the dialog did not close: the user sees the message and keeps the input.
    EXPECT_EQ(dlg.result(), mrNone);
    EXPECT_FALSE(boxes_.shown.isEmpty());
    EXPECT_EQ(entry(2).Style->Color, before);
}

// The rows a grid of the federal-state page shows (the grid by the name it was built with).
TDataSet &landRows(QWidget *page, const char *grid) { return *kvguitest::ChildNamed<kvui::TkvGrid>(page, grid)->DataSource()->DataSet(); }

class SettingsLand : public SettingsTest {
protected:
    // Changes the existing address row 1, from which the page takes its state. Call it before
    // building the dialog, since the tests that need another state open a new dialog after the
    // change.
    void setLand(int land) { exec(QStringLiteral("update KV_ADRESSE set LAND=%1 where ID=1").arg(land)); }
};

// Follows blocks and mean rules from the page's checks to the stored rows. A date that is too
// early throws, while a month entered twice returns false and shows a message, so the two refusals
// are tested differently.
TEST_P(SettingsLand, TheDeliveryBlockPlanRefusesEarlyAndDoubleDates)
{
    setLand(1);
    TfmEinstellungen dlg;
    ASSERT_TRUE(dlg.SelectNode("Bundesland"));
    auto *page = dlg.PageOf<TfrEinstLand>();
    EXPECT_EQ(page->Land(), 1);
    try {
        // The limit is the last day of the rating month. For February 2017 that is the 28th, so
        // the 27th is refused here and the 28th is accepted below.
        page->AddLiefersperre(QDate(2017, 2, 1), QDate(2017, 2, 27));
        ADD_FAILURE() << "27.02.2017 taken";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Liefersperre liegt vor der Bewertung!");
    }
    EXPECT_TRUE(page->AddLiefersperre(QDate(2017, 2, 1), QDate(2017, 2, 28)));
    // 5 March would be late enough, and it differs from the stored 28 February. It is refused
    // because the month alone decides what counts as a duplicate.
    EXPECT_FALSE(page->AddLiefersperre(QDate(2017, 2, 1), QDate(2017, 3, 5)));
    EXPECT_TRUE(boxes_.has("E: Liefersperrdatum für Bewertungsmonat schon vorhanden!"));
    EXPECT_EQ(landRows(page, "gridLSperre").RecordCount(), 1);
    // mean rules: the distance limits only for kinds 1 and 2
    page->NeuMW();
    // The kind has to be set first, because it decides whether the distance fields can be written.
    // Kind 5 locks MAA_MIN, and kind 1 in the next rule opens it again.
    landRows(page, "gridMW").FieldByName("ART")->SetAsInteger(5);
    EXPECT_TRUE(landRows(page, "gridMW").FieldByName("MAA_MIN")->ReadOnly);
    // The lock holds for code as well as for typing: the assignment throws and the field stays
    // empty, which the query for ART=5 confirms after saving.
    EXPECT_ANY_THROW(landRows(page, "gridMW").FieldByName("MAA_MIN")->SetAsInteger(3));
    landRows(page, "gridMW").Post();
    page->NeuMW();
    landRows(page, "gridMW").FieldByName("ART")->SetAsInteger(1);
    EXPECT_FALSE(landRows(page, "gridMW").FieldByName("MAA_MIN")->ReadOnly);
    landRows(page, "gridMW").FieldByName("MAA_MIN")->SetAsInteger(3);
    landRows(page, "gridMW").Post();
    KeepPicture(page, QStringLiteral("bundesland"));
    dlg.done(mrOk);
    // The join also proves that the block hangs on the record of state 1. The rating month is
    // stored as its first day.
    EXPECT_EQ(count("select count(*) from KV_BLAND_LSPERRE P join KV_BLAND B on B.ID=P.BLAND "
                    "where B.LAND=1 and P.BEW_MONAT='2017-02-01' and P.LIEFERSPERRE='2017-02-28'"), 1);
    EXPECT_EQ(count("select count(*) from KV_BLAND_MW where ART=5 and MAA_MIN is null"), 1);
    // count() returns the first value of the result, so it serves here to read a stored number:
    // the 3 entered for kind 1.
    EXPECT_EQ(count("select cast(MAA_MIN as integer) from KV_BLAND_MW where ART=1"), 3);
}

// The mean rules' kind and mean kind are chosen by their texts; a kind twice is refused by its name.
TEST_P(SettingsLand, MeanRulesChooseKindsByTextAndNameADuplicate)
{
    ASSERT_TRUE(kvInitialData::RunReorganisation(other_->db, 0).ok());
    // Fixes the name and text of kind 1 whether or not the initial data already contains it, so
    // that "fett", "F" and "F - Fett" below have known results.
    exec("update or insert into KV_SCHL_PWERT(ID,NAME,TXT,SCAN,SCANCODE,AART,SKLASSE,MITTELWERT,AKTIV,JOB) "
         "values(1,'F','Fett',2,7,1,1,1,1,0) matching(ID)");
    setLand(1);
    TfmEinstellungen dlg;
    ASSERT_TRUE(dlg.SelectNode("Bundesland"));
    auto *page = dlg.PageOf<TfrEinstLand>();
    for (const char *f : {"ART", "MW"}) {
        // The column is looked up by field name, so the test does not depend on the column order.
        // A missing field would give a negative column, for which no delegate could be checked.
        const int col = kvguitest::ChildNamed<kvui::TkvGrid>(page, "gridMW")->Model()->ColumnOfField(f);
        ASSERT_GE(col, 0);
        EXPECT_NE(dynamic_cast<TkvSearchDelegate *>(kvguitest::ChildNamed<kvui::TkvGrid>(page, "gridMW")->View()->itemDelegateForColumn(col)), nullptr) << f;
    }
    page->NeuMW();
    // The lower-case "fett" finds "Fett", so the search ignores case. Both fields take text but
    // store the key, which is 1 for each here.
    landRows(page, "gridMW").FieldByName("ART")->SetText("fett");
    landRows(page, "gridMW").FieldByName("MW")->SetText("robust");
    EXPECT_EQ(landRows(page, "gridMW").FieldByName("ART")->AsInteger(), 1);
    EXPECT_EQ(landRows(page, "gridMW").FieldByName("MW")->AsInteger(), 1);
    landRows(page, "gridMW").Post();
    page->NeuMW();
    // The short name leads to the same key 1 as the text did. The clash with the posted first rule
    // shows on Post, not when the text is set.
    landRows(page, "gridMW").FieldByName("ART")->SetText("F");
    EXPECT_ANY_THROW(landRows(page, "gridMW").Post());
    // named as the cell shows the kind, not by its number
    EXPECT_TRUE(boxes_.has(QStringLiteral("E: Probenart \"F - Fett\" schon vorhanden!"))) << boxes_.shown.join('\n').toStdString();
}

// The mean rules show a kind and a mean kind in their cells whole ("GE - geometrisch", not
// "GE - …"), whichever the row holds.
TEST_P(SettingsLand, MeanRuleCellsShowTheirWholeTexts)
{
    ASSERT_TRUE(kvInitialData::RunReorganisation(other_->db, 0).ok());
    setLand(1);
    TfmEinstellungen dlg;
    ASSERT_TRUE(dlg.SelectNode("Bundesland"));
    auto *page = dlg.PageOf<TfrEinstLand>();
    auto *g = kvguitest::ChildNamed<kvui::TkvGrid>(page, "gridMW");
    TDataSet &rows = landRows(page, "gridMW");
    ASSERT_TRUE(rows.Active());
    // Keys run from 1 to last, so each case names a field and its highest key.
    struct Case {
        const char *field;
        int last;
    };
    // Cut texts are collected and reported together at the end, so one run names every cell that
    // is too narrow.
    QStringList cut;
    for (const Case c : {Case{"ART", kvConstPWert::KindCount}, Case{"MW", 4}}) {
        const int column = g->Model()->ColumnOfField(QLatin1String(c.field));
        for (int key = 1; key <= c.last; ++key) {
            // Each key gets a fresh row that is cancelled after the look at its cell. Nothing is
            // posted, so the rule against a kind entered twice cannot interfere.
            page->NeuMW();
            rows.FieldByName(c.field)->SetAsInteger(key);
            // The view has to take in the new value before its cell is measured.
            QApplication::processEvents();
            if (const QString shown = kvtest::CutCell(g->View(), g->IndexOf(g->Model()->CurrentRow(), column)); !shown.isEmpty())
                cut << QLatin1String(c.field) + QStringLiteral(": ") + shown;
            rows.Cancel();
        }
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(", ")).toStdString();
}

// The rating month comes from its edit or its calendar: a double click takes the clicked month,
// and "Hinzufügen" adds it with the date.
TEST_P(SettingsLand, TheRatingMonthFromTheCalendar)
{
    setLand(1);
    TfmEinstellungen dlg;
    ASSERT_TRUE(dlg.SelectNode("Bundesland"));
    auto *page = dlg.PageOf<TfrEinstLand>();
    // The dialog is really shown and the tab with the month edit brought to the front, because the
    // calendar opens as a window placed on the screen.
    dlg.show();
    // the plan's page, where the month edit sits
    if (auto *tabs = page->findChild<QTabWidget *>())
        tabs->setCurrentIndex(tabs->count() - 1);
    QApplication::processEvents();
    kvguitest::ChildNamed<TkvMonatEingabe>(page, "edBewMonat")->SetMonat(QDate(2017, 5, 1));
    // The calendar is asked for after it has been opened, and the month set before that decides
    // which page it starts on.
    kvguitest::ChildNamed<TkvMonatEingabe>(page, "edBewMonat")->ShowKalender();
    QCalendarWidget *cal = kvguitest::ChildNamed<TkvMonatEingabe>(page, "edBewMonat")->Kalender();
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->selectedDate().month(), 5) << "opens on the set month";
    QApplication::processEvents();
    // Pictures are made only when the variable names a folder. The calendar is a window of its own
    // and missing from the grab of the dialog, so it is painted on at its place, converted through
    // screen coordinates.
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty()) {
        QPixmap shot = page->window()->grab();
        QPainter painter(&shot);
        painter.drawPixmap(page->window()->mapFromGlobal(cal->window()->mapToGlobal(QPoint(0, 0))), cal->window()->grab());
        painter.end();
        shot.save(dir + "/bundesland_kalender.png");
    }
    // The day is dropped: 17 February 2017 becomes 1 February 2017, the form in which the rating
    // month is kept and stored.
    emit cal->activated(QDate(2017, 2, 17)); // a double click on 17 February
    EXPECT_EQ(kvguitest::ChildNamed<TkvMonatEingabe>(page, "edBewMonat")->Monat(), QDate(2017, 2, 1));
    // The last day of February is the earliest date the plan accepts for that month.
    kvguitest::ChildNamed<kvui::TkvDateEdit>(page, "edLiefersperre")->setDate(QDate(2017, 2, 28));
    kvguitest::ChildNamed<QPushButton>(page, "btnHinzufuegen")->click();
    EXPECT_EQ(landRows(page, "gridLSperre").RecordCount(), 1);
    EXPECT_TRUE(kvguitest::ChildNamed<TkvMonatEingabe>(page, "edBewMonat")->Monat().isNull()) << "emptied after adding";
    dlg.done(mrOk);
    EXPECT_EQ(count("select count(*) from KV_BLAND_LSPERRE where BEW_MONAT='2017-02-01' and LIEFERSPERRE='2017-02-28'"), 1);
}

// "Hinzufügen" only while something is in the plan's input; after every refusal but a missing
// input the input is emptied, a missing input is kept for completing.
TEST_P(SettingsLand, AddingIsOfferedForAnInputAndARefusedDateEmptiesIt)
{
    setLand(1);
    TfmEinstellungen dlg;
    ASSERT_TRUE(dlg.SelectNode("Bundesland"));
    auto *page = dlg.PageOf<TfrEinstLand>();
    dlg.show();
    if (auto *tabs = page->findChild<QTabWidget *>())
        tabs->setCurrentIndex(tabs->count() - 1);
    QApplication::processEvents();
    // Brings the button's state up to date before it is read.
    page->UpdateActions();
    EXPECT_FALSE(kvguitest::ChildNamed<QPushButton>(page, "btnHinzufuegen")->isEnabled()) << "nothing typed";
    // One of the two inputs is enough to offer the button; whether both are there is checked on
    // the click.
    kvguitest::ChildNamed<TkvMonatEingabe>(page, "edBewMonat")->SetMonat(QDate(2017, 2, 1));
    QApplication::processEvents();
    EXPECT_TRUE(kvguitest::ChildNamed<QPushButton>(page, "btnHinzufuegen")->isEnabled()) << "the input row is being edited";
    // the date missing: the month stays for completing
    kvguitest::ChildNamed<QPushButton>(page, "btnHinzufuegen")->click();
    QApplication::processEvents();
    EXPECT_TRUE(boxes_.has(QStringLiteral("E: Eingabe Bewertungsmonat oder Liefersperrdatum fehlt!"))) << boxes_.shown.join('\n').toStdString();
    EXPECT_EQ(kvguitest::ChildNamed<TkvMonatEingabe>(page, "edBewMonat")->Monat(), QDate(2017, 2, 1));
    // a date before the end of the rating month: refused, and the input emptied
    kvguitest::ChildNamed<kvui::TkvDateEdit>(page, "edLiefersperre")->setDate(QDate(2017, 2, 27));
    kvguitest::ChildNamed<QPushButton>(page, "btnHinzufuegen")->click();
    QApplication::processEvents();
    EXPECT_TRUE(boxes_.has(QStringLiteral("E: Liefersperre liegt vor der Bewertung!"))) << boxes_.shown.join('\n').toStdString();
    // Month and date are emptied together, and with nothing left in the input the button goes off
    // again. A new attempt starts from the beginning.
    EXPECT_TRUE(kvguitest::ChildNamed<TkvMonatEingabe>(page, "edBewMonat")->Monat().isNull());
    EXPECT_TRUE(kvguitest::ChildNamed<kvui::TkvDateEdit>(page, "edLiefersperre")->date().isNull());
    EXPECT_FALSE(kvguitest::ChildNamed<QPushButton>(page, "btnHinzufuegen")->isEnabled());
    // Neither of the two refused clicks may have left a row in the plan.
    EXPECT_EQ(landRows(page, "gridLSperre").RecordCount(), 0);
    dlg.done(mrAbort);
}

// A mean rule typed as a person types it: "Neu", then the kind, the mean kind by its short name
// and the two numbers, Tab between; the short name is taken whole before a start ("GM", not
// "GE"), and the numbers stay. "GM" itself gives no mean and is refused on saving.
TEST_P(SettingsLand, AMeanRuleTypedWithTabsKeepsEveryValue)
{
    ASSERT_TRUE(kvInitialData::RunReorganisation(other_->db, 0).ok());
    setLand(1);
    TfmEinstellungen dlg;
    ASSERT_TRUE(dlg.SelectNode("Bundesland"));
    auto *page = dlg.PageOf<TfrEinstLand>();
    dlg.show();
    dlg.activateWindow();
    // Qt reports a focus widget only for the active window, and the key events below are sent to
    // that widget.
    QApplication::setActiveWindow(&dlg);
    QApplication::processEvents();
    page->UpdateActions();
    ASSERT_TRUE(kvguitest::ChildNamed<QAction>(page, "actNeu")->isEnabled());
    kvguitest::ChildNamed<QAction>(page, "actNeu")->trigger();
    QApplication::processEvents();
    QTableView *view = kvguitest::ChildNamed<kvui::TkvGrid>(page, "gridMW")->View();
    view->setFocus();
    // Typing starts in the kind's cell of the new row; from there each Tab moves on to the next
    // value.
    view->setCurrentIndex(kvguitest::ChildNamed<kvui::TkvGrid>(page, "gridMW")->IndexOf(kvguitest::ChildNamed<kvui::TkvGrid>(page, "gridMW")->Model()->CurrentRow(), kvguitest::ChildNamed<kvui::TkvGrid>(page, "gridMW")->Model()->ColumnOfField("ART")));
    QApplication::processEvents();
    // The receiver is looked up again for every character, because the first key can open a cell
    // editor that then takes the focus. Only the text of the event matters, so the key code stays
    // 0.
    auto type = [](const QString &text) {
        for (QChar ch : text) {
            QWidget *to = QApplication::focusWidget();
            ASSERT_NE(to, nullptr);
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(to, &press);
            QApplication::processEvents();
        }
    };
    // Tab goes to whatever has the focus at that moment, normally the open editor, which hands
    // over its value as the cell is left.
    auto tab = [] {
        QWidget *to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(to, &press);
        QApplication::processEvents();
    };
    type(QStringLiteral("ZZ"));
    tab();
    type(QStringLiteral("GM"));
    tab();
    type(QStringLiteral("1"));
    tab();
    type(QStringLiteral("3"));
    // The last Tab ends the editing of the second number, so that it too is in the row before the
    // values are read.
    tab();
    EXPECT_EQ(landRows(page, "gridMW").FieldByName("MW")->AsInteger(), 4) << "GM, not GE";
    // "GM" computes no mean: the rule is refused, naming the kinds that do
    dlg.btnSpeichern->click();
    QApplication::processEvents();
    EXPECT_TRUE(boxes_.shown.join('\n').contains(QStringLiteral("Die Mittelwertart \"GM - geometrischer MW\" ergibt keinen Mittelwert!\n"
                                                                 "Bitte \"R\", \"A\" oder \"GE\" wählen.")))
        << boxes_.shown.join('\n').toStdString();
    // The refusal comes before anything is written, and the dialog stays open with the typed row,
    // so correcting the mean kind is enough.
    EXPECT_EQ(count("select count(*) from KV_BLAND_MW"), 0);
    ASSERT_TRUE(dlg.isVisible());
    // Replaces key 4 by key 3 and touches nothing else. The stored 5, 1 and 3 for kind and numbers
    // then prove that the typed values survived the refused save.
    landRows(page, "gridMW").FieldByName("MW")->SetText("GE");
    dlg.btnSpeichern->click();
    QApplication::processEvents();
    EXPECT_EQ(count("select ART from KV_BLAND_MW"), 5) << boxes_.shown.join('\n').toStdString();
    EXPECT_EQ(count("select MW from KV_BLAND_MW"), 3);
    EXPECT_EQ(count("select ANZ_PROBEN from KV_BLAND_MW"), 1);
    EXPECT_EQ(count("select ANZ_MON from KV_BLAND_MW"), 3);
}

// A stored rule without mean kind, empty or 0, saves as it is (its kind goes unrated); one whose
// mean kind computes no mean is refused when its row is saved.
TEST_P(SettingsLand, AStoredRuleWithoutMeanKindSavesAndGMIsRefused)
{
    ASSERT_TRUE(kvInitialData::RunReorganisation(other_->db, 0).ok());
    setLand(1);
    // The rules refer to this state record by its ID 7001, so it is inserted before them, and both
    // before the dialog opens.
    exec("insert into KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) values(7001,1,0,0)");
    const struct {
        int art;
        // Goes into the insert without quotes, so "null" becomes a real SQL null and "0" the
        // number 0.
        const char *mw; // as stored
        bool saved;
    } cases[] = {
        {5, "null", true},
        {6, "0", true},
        {7, "4", false}, // GM
        {8, "2", true},
    };
    // The IDs run from 7105 to 7108. Each rule starts with ANZ_PROBEN 1, so a 4 found later can
    // only come from the edit below.
    for (const auto &c : cases)
        exec(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,JOB) values(%1,7001,%2,%3,1,3,0)")
                 .arg(7100 + c.art)
                 .arg(c.art)
                 .arg(QString::fromLatin1(c.mw)));
    TfmEinstellungen dlg;
    ASSERT_TRUE(dlg.SelectNode("Bundesland"));
    auto *page = dlg.PageOf<TfrEinstLand>();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mw);
        ASSERT_TRUE(landRows(page, "gridMW").Locate("ART", c.art));
        landRows(page, "gridMW").Edit();
        // A change in another field is enough to have the mean kind checked on Post, even though
        // nobody touched it.
        landRows(page, "gridMW").FieldByName("ANZ_PROBEN")->SetAsInteger(4);
        QString refused;
        try {
            landRows(page, "gridMW").Post();
        } catch (const EkvExceptionEingabe &e) {
            refused = e.message();
            landRows(page, "gridMW").Cancel();
        }
        // An empty text stands for a row that was accepted, so one comparison covers both
        // outcomes.
        const QString says = c.saved ? QString()
                                     : QStringLiteral("Die Mittelwertart \"GM - geometrischer MW\" ergibt keinen Mittelwert!\n"
                                                      "Bitte \"R\", \"A\" oder \"GE\" wählen.");
        EXPECT_EQ(refused.toStdString(), says.toStdString());
    }
    // The untouched rule with mean kind 4 does not stop the dialog from saving the others.
    dlg.done(mrOk);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mw);
        // The accepted rules carry the new 4, while the refused one for kind 7 still has its 1.
        EXPECT_EQ(count(QStringLiteral("select ANZ_PROBEN from KV_BLAND_MW where ART=%1").arg(c.art)), c.saved ? 4 : 1);
        // A null is read as -1 to keep it apart from a stored 0: saving must not turn one into the
        // other.
        EXPECT_EQ(count(QStringLiteral("select coalesce(MW, -1) from KV_BLAND_MW where ART=%1").arg(c.art)),
                  QString::fromLatin1(c.mw) == QLatin1String("null") ? -1 : QString::fromLatin1(c.mw).toInt());
    }
}

// Uses two dialogs, one without and one with a state, because the state is changed between them.
TEST_P(SettingsLand, WithoutStateNewIsDisabledAndCancelRollsBack)
{
    setLand(0);
    {
        TfmEinstellungen dlg;
        ASSERT_TRUE(dlg.SelectNode("Bundesland"));
        auto *page = dlg.PageOf<TfrEinstLand>();
        page->UpdateActions();
        EXPECT_EQ(page->Land(), 0);
        EXPECT_FALSE(kvguitest::ChildNamed<QAction>(page, "actNeu")->isEnabled());
    }
    setLand(1);
    TfmEinstellungen dlg;
    ASSERT_TRUE(dlg.SelectNode("Bundesland"));
    auto *page = dlg.PageOf<TfrEinstLand>();
    page->UpdateActions();
    EXPECT_TRUE(kvguitest::ChildNamed<QAction>(page, "actNeu")->isEnabled());
    // The block of 2 April lies after the end of March and is accepted, which gives the page a
    // change that cancelling has to ask about.
    EXPECT_TRUE(page->AddLiefersperre(QDate(2017, 3, 1), QDate(2017, 4, 2)));
    {
        // Answers the question with "Ja" and must exist while done() runs, since the box appears
        // inside that call.
        kvguitest::BoxRecorder boxes(QStringLiteral("Ja"));
        dlg.done(mrAbort);
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Änderungen verwerfen!")}) << "the added block is not dropped unasked";
    }
    EXPECT_EQ(count("select count(*) from KV_BLAND_LSPERRE"), 0);
    // Cancelling takes back the state's own record too, not just the block that was added under
    // it.
    EXPECT_EQ(count("select count(*) from KV_BLAND"), 0);
}

} // namespace

// The parameterised tests run only through these instantiations, so a new fixture needs its own
// line here.
KV_FB_INSTANTIATE(SettingsStyles);
KV_FB_INSTANTIATE(SettingsLand);
