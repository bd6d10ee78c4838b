// The laboratory page: rows made on load, test barcodes, web users, the retention check, the
// freezing-point limits, the one S-class and the plausibility colours.
#include "database/dm/ui/kvLetterColumns.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvInitialData.h"
#include "foundation/hvs_hash.h"
#include "platform/ui/kv_actions.h"
#include "settings_db.h"
#include "shell/settings/kvEinstellungen.h"
#include "shell/settings/ui/fm_Einstellungen.h"
#include "shell/settings/ui/fr_Labor.h"

#include "foundation/kvWindowMessages.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"
#include "platform/ui/kv_messages.h"

#include <QAction>
#include <QApplication>
#include <QScopeGuard>
#include <QTabWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QScrollBar>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>

using namespace kvtest;
using namespace kvguitest;

namespace {

// The rows a grid of the page shows ("PUebern_Art", "Plausi_Art", "Skl", "SKL_ART", "WBrief",
// "IBrief", "Barcode", "Web").
TDataSet &rowsOf(TfrLabor *page, const char *grid) { return *page->Grid(QString::fromLatin1(grid))->DataSource()->DataSet(); }

// The record the page's editor of the field shows: the laboratory's, its address's.
TDataSet &recordOf(QWidget *page, const char *field)
{
    // findChildren goes down through all levels, so editors nested inside tabs are found too. An
    // editor without a data source is passed over, which keeps the dereference below valid. The
    // first match wins. The field name is just a handle to the record: callers pass PROBENEDIT_TYP
    // and then work on other fields of the same laboratory row.
    for (QWidget *w : page->findChildren<QWidget *>())
        if (auto *edit = dynamic_cast<kvui::TkvDataAware *>(w); edit && edit->DataField() == QLatin1String(field) && edit->DataSource())
            return *edit->DataSource()->DataSet();
    // The function returns a reference, so there is no null to hand back. The exception ends the
    // test, and gtest reports it as a failure with this text.
    throw std::runtime_error(std::string("the page shows no editor of ") + field);
}

// Fixture for the page's tests. Database access (exec, count, scalar), the recorded message boxes
// and the data module come from SettingsTest. This class adds known kinds, the way to the page and
// a catcher for refusal texts.
class SettingsLabor : public SettingsTest {
protected:
    // The constant tables (kinds, keys) as the reorganisation writes them, and the codes of
    // kinds 1, 2 and 8 known.
    void kinds()
    {
        // A fatal assertion returns from the function it stands in, which is why kinds() is void.
        // It ends this helper but not the test that called it.
        ASSERT_TRUE(kvInitialData::RunReorganisation(other_->db, 0).ok());
        // "update or insert ... matching(ID)" overwrites the row if the reorganisation has already
        // written kind 1, so short sign, text and scan code are known either way. Scan code 7 is
        // the value the takeover test expects as "#07" and finds again after a cancel.
        exec("update or insert into KV_SCHL_PWERT(ID,NAME,TXT,SCAN,SCANCODE,AART,SKLASSE,MITTELWERT,AKTIV,JOB) "
             "values(1,'F','Fett',2,7,1,1,1,1,0) matching(ID)");
        // Kind 2 is the one the search test looks for by "E", "Eiw", "Eiweiss" and "2". Its text
        // needs the ß so that the spelling with ss is really put to the test.
        exec("update or insert into KV_SCHL_PWERT(ID,NAME,TXT,SCAN,SCANCODE,AART,SKLASSE,MITTELWERT,AKTIV,JOB) "
             "values(2,'E','Eiweiß',2,8,1,1,1,1,0) matching(ID)");
        // Kind 8 is the freezing point: a limit typed as "520" is stored as -0.520. Its text has
        // 12 letters, more than the 10 of a short sign, which the test of long kind texts relies
        // on. It has no scan code.
        exec("update or insert into KV_SCHL_PWERT(ID,NAME,TXT,SCAN,SCANCODE,AART,SKLASSE,MITTELWERT,AKTIV,JOB) "
             "values(8,'GP','Gefrierpunkt',2,null,1,1,1,1,0) matching(ID)");
    }
    TfrLabor *open(TfmEinstellungen &dlg)
    {
        // The node has to be selected before PageOf can be asked for its page. When the selection
        // fails the result is null, which callers can check before they use the page.
        if (!dlg.SelectNode("Labor"))
            return nullptr;
        return dlg.PageOf<TfrLabor>();
    }
    QString message(const std::function<void()> &fn)
    {
        // Runs the action and turns its exception into text. An empty result means nothing was
        // thrown, so the same helper serves for "refused with this message" and for "accepted". An
        // exception not derived from std::exception passes through to gtest.
        try {
            fn();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
};

TEST_P(SettingsLabor, RowsMadeOnLoadAreRolledBackByCancel)
{
    // Both tables have to be empty at the start. Only then does a count of 1 after saving prove
    // that opening the page made the row.
    ASSERT_EQ(count("select count(*) from KV_PGRENZE"), 0);
    ASSERT_EQ(count("select count(*) from KV_PUEBERN"), 0);
    // Cancel comes first because saving leaves its rows in the database. In the other order the
    // cancel pass would find the stored rows and its expected 0 would fail.
    for (int result : {mrAbort, mrOk}) {
        TfmEinstellungen dlg;
        TfrLabor *page = open(dlg);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->LaborID(), 1);
        if (result == mrOk)
            KeepPicture(page, QStringLiteral("labor"));
        dlg.done(result);
        // Counted while the dialog object still exists, so it is done() that has to store or roll
        // back the rows, not the dialog's destructor.
        EXPECT_EQ(count("select count(*) from KV_PGRENZE where ADRESSE=1"), result == mrOk ? 1 : 0);
        EXPECT_EQ(count("select count(*) from KV_PUEBERN where ADRESSE=1"), result == mrOk ? 1 : 0);
    }
}

// The test barcodes typed as a person types them on "Ba&rcode": a number, Enter, the next number,
// Enter. Each number is posted and the next one goes into a new row, in an empty list as in one
// with stored numbers; "Speichern" then stores them, the empty row the last Enter opened dropped
// without a word.
TEST_P(SettingsLabor, TestBarcodesTypedWithEnterAreEachPosted)
{
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored numbers" : "empty list");
        // Both passes run in the same database. Without this delete the second pass would still
        // hold 4711 and 4712 from the first, and its count of 4 would be wrong.
        exec("delete from KV_BARCODE");
        if (stored) {
            exec("insert into KV_BARCODE(ID,NUMMER,STATUS,JOB) values(7101,'00000555',2,0)");
            exec("insert into KV_BARCODE(ID,NUMMER,STATUS,JOB) values(7102,'00000556',2,0)");
        }
        TfmEinstellungen dlg;
        TfrLabor *page = open(dlg);
        ASSERT_NE(page, nullptr);
        // The dialog has to be on screen before keys are sent, because the helper below recognises
        // an open cell editor by isVisible(), which is false for children of a hidden window.
        dlg.show();
        auto *tabs = page->findChild<QTabWidget *>();
        ASSERT_NE(tabs, nullptr);
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QStringLiteral("Ba&rcode"))
                tabs->setCurrentIndex(i);
        kvui::TkvGrid *grid = nullptr;
        grid = page->Grid(QStringLiteral("Barcode"));
        ASSERT_NE(grid, nullptr);
        QApplication::processEvents();
        rowsOf(page, "Barcode").Last();
        rowsOf(page, "Barcode").Append();
        QApplication::processEvents();
        // Puts the cursor on the number cell of the row just appended, so that the first digit
        // opens the editor there and not in another column or row.
        grid->View()->setCurrentIndex(grid->IndexOf(grid->Model()->CurrentRow(), grid->Model()->ColumnOfField("NUMMER")));
        // each key to the open cell editor, else to the grid, which opens one with the first digit
        const auto key = [&](int k, const QString &text) {
            // The target is looked up again for each key, since a cell editor opens with the first
            // digit and closes with Enter. A pointer kept from the last key could belong to an
            // editor already closed; the visibility check below also skips one that is still
            // waiting to be deleted.
            QWidget *target = grid->View();
            for (QLineEdit *e : grid->View()->viewport()->findChildren<QLineEdit *>())
                if (e->isVisible())
                    target = e;
            // The event carries the character as well as the key code, because a line edit inserts
            // the event's text and not its key. sendEvent delivers at once; processEvents
            // afterwards lets queued work, such as closing an editor, finish before the next key.
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
            QApplication::sendEvent(target, &release);
            QApplication::processEvents();
        };
        for (const char *code : {"4711", "4712"}) {
            // Qt's digit keys are consecutive, so the distance from '0' gives the key: '7' - '0'
            // is 7, and Key_0 + 7 is Key_7.
            for (const char *d = code; *d; ++d)
                key(Qt::Key_0 + (*d - '0'), QString(QLatin1Char(*d)));
            key(Qt::Key_Return, QStringLiteral("\r"));
        }
        // The row still open for input is not in this count: two typed numbers give 2, or 4
        // together with the two stored ones, not 3 or 5.
        EXPECT_EQ(rowsOf(page, "Barcode").RecordCount(), stored ? 4 : 2);
        // the last Enter opened a row for the next number, nothing typed into it
        EXPECT_EQ(rowsOf(page, "Barcode").State(), dsInsert);
        // Forget the messages shown so far, so that the check after the click sees nothing but
        // what saving brings up.
        boxes_.shown.clear();
        // The real button is clicked instead of calling done(mrOk), so saving takes the user's
        // path with an empty row still in insert state.
        dlg.btnSpeichern->click();
        QApplication::processEvents();
        EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.shown.join('|').toStdString();
        EXPECT_FALSE(dlg.isVisible());
        // Four digits were typed, but the stored form is padded to eight: "4711" becomes
        // "00004711".
        EXPECT_EQ(count("select count(*) from KV_BARCODE where STATUS=2 and NUMMER in ('00004711','00004712')"), 2);
        EXPECT_EQ(count("select count(*) from KV_BARCODE where STATUS=2"), stored ? 4 : 2);
        // This count has no STATUS condition. Together with the one above it shows that no extra
        // row was stored under another status either.
        EXPECT_EQ(count("select count(*) from KV_BARCODE"), stored ? 4 : 2) << "no empty barcode";
    }
}

TEST_P(SettingsLabor, TestBarcodesArePaddedResetAndAddedAgainByNumber)
{
    // Padding fills up to eight digits: "123" gets five zeros in front. "0000" below consists of
    // digits but has the value 0, so it fails the range rule, while "12A" fails the digit rule.
    EXPECT_EQ(kvEinstellungen::TestBarcode("123"), "00000123");
    EXPECT_EQ(message([] { kvEinstellungen::TestBarcode("0000"); }), "Barcode muss > 0 und max. 8-stellig sein!");
    EXPECT_EQ(message([] { kvEinstellungen::TestBarcode("12A"); }), "Barcode darf nur Ziffern enthalten!");
    exec("insert into KV_BARCODE(ID,NUMMER,STATUS,JOB) values(7001,'00000555',2,0)");
    // TestBarcode refuses "12A", so such a number cannot be entered on the page and has to be put
    // into the table directly.
    exec("insert into KV_BARCODE(ID,NUMMER,STATUS,JOB) values(7002,'12A',2,0)");
    {
        TfmEinstellungen dlg;
        TfrLabor *page = open(dlg);
        ASSERT_EQ(rowsOf(page, "Barcode").RecordCount(), 2);
        rowsOf(page, "Barcode").Append();
        // Set without padding; the row found after saving is '00000123', so the page brings the
        // number into its eight-digit form.
        rowsOf(page, "Barcode").FieldByName("NUMMER")->SetAsString("123");
        rowsOf(page, "Barcode").Post();
        rowsOf(page, "Barcode").Append();
        rowsOf(page, "Barcode").FieldByName("NUMMER")->SetAsString("0000");
        EXPECT_ANY_THROW(rowsOf(page, "Barcode").Post());
        // A refused Post leaves the row in insert state. It has to be cancelled here, otherwise
        // the move to another row by Locate would meet the invalid row again.
        rowsOf(page, "Barcode").Cancel();
        ASSERT_TRUE(rowsOf(page, "Barcode").Locate("NUMMER", "00000555"));
        // Deleting in this list does not remove the database row. The number is noted for
        // ResetBarcodes(), and after saving the row is still there with STATUS 1 instead of 2.
        rowsOf(page, "Barcode").Delete();
        // a stored number that is no number is reset like any other
        ASSERT_TRUE(rowsOf(page, "Barcode").Locate("NUMMER", "12A"));
        rowsOf(page, "Barcode").Delete();
        // The list holds the deleted numbers in the order they were deleted, in their stored form.
        EXPECT_EQ(page->ResetBarcodes(), (QStringList{"00000555", "12A"}));
        dlg.done(mrOk);
        EXPECT_EQ(dlg.result(), mrOk) << boxes_.shown.join('|').toStdString();
    }
    // count() returns the first column of the result as a number, so here it delivers the status
    // itself and not a number of rows.
    EXPECT_EQ(count("select STATUS from KV_BARCODE where NUMMER='00000555'"), 1);
    EXPECT_EQ(count("select STATUS from KV_BARCODE where NUMMER='12A'"), 1);
    EXPECT_EQ(count("select STATUS from KV_BARCODE where NUMMER='00000123'"), 2);
    {
        TfmEinstellungen dlg;
        TfrLabor *page = open(dlg);
        rowsOf(page, "Barcode").Append();
        // "555" is padded to "00000555", a number that is still in the table with STATUS 1 from
        // the first dialog. Adding it must revive that row: the checks below want exactly one row,
        // with STATUS 2 again.
        rowsOf(page, "Barcode").FieldByName("NUMMER")->SetAsString("555");
        rowsOf(page, "Barcode").Post();
        dlg.done(mrOk);
    }
    EXPECT_EQ(count("select count(*) from KV_BARCODE where NUMMER='00000555'"), 1);
    EXPECT_EQ(count("select STATUS from KV_BARCODE where NUMMER='00000555'"), 2);
}

TEST_P(SettingsLabor, WebUsersGetOnlyAPasswordHash)
{
    // Written before the dialog opens, so that the page loads the laboratory with this value. With
    // 0 there is no standard password to fall back on, and a user without a password of their own
    // is refused.
    exec("update KV_LABOR set STAND_PASSWORT=0 where ID=1");
    TfmEinstellungen dlg;
    TfrLabor *page = open(dlg);
    rowsOf(page, "Web").Append();
    rowsOf(page, "Web").FieldByName("NAME")->SetAsString("webnutzer");
    // no password while the standard one is 0: refused
    EXPECT_ANY_THROW(rowsOf(page, "Web").Post());
    // SetText is the way typed input takes, so the length rule applies here: "kurz" has 4
    // characters, fewer than 6. The row is still in insert state after the refused Post above and
    // can be completed.
    EXPECT_EQ(message([&] { rowsOf(page, "Web").FieldByName("PASSWORT")->SetText("kurz"); }), "Paßwort muss mindestens 6-Zeichen lang sein.");
    rowsOf(page, "Web").FieldByName("PASSWORT")->SetText("geheim123");
    // Reading the field back gives six stars although nine characters were typed, so not even the
    // length of the password shows.
    EXPECT_EQ(rowsOf(page, "Web").FieldByName("PASSWORT")->Text(), "******");
    rowsOf(page, "Web").Post();
    dlg.done(mrOk);
    // The column holds the integer hash of the password. Comparing it with HashString of the same
    // text proves the stored form without the plain text ever being read from the table.
    EXPECT_EQ(scalar("select PASSWORT from KV_WEB where NAME='webnutzer'").toInt(), hvs_hash::HashString("geheim123"));
}

TEST_P(SettingsLabor, RetentionOfOneMonthIsRefused)
{
    TfmEinstellungen dlg;
    TfrLabor *page = open(dlg);
    recordOf(page, "PROBENEDIT_TYP").Edit();
    // The retention is switched on in the same edit as the value 1 is set, so the record has an
    // active period that is too short when it is posted.
    recordOf(page, "PROBENEDIT_TYP").FieldByName("WBRIEF_DEL_AKTIV")->SetAsInteger(1);
    recordOf(page, "PROBENEDIT_TYP").FieldByName("WBRIEF_DEL_MON")->SetAsInteger(1);
    EXPECT_EQ(message([&] { recordOf(page, "PROBENEDIT_TYP").Post(); }), "Warnbrief - Aufbewahrungsfrist in Monaten muss > 1");
    // The refused Post left the record in edit, so the value can be corrected without another
    // Edit(). 6 is greater than 1 and passes.
    recordOf(page, "PROBENEDIT_TYP").FieldByName("WBRIEF_DEL_MON")->SetAsInteger(6);
    recordOf(page, "PROBENEDIT_TYP").Post();
    dlg.done(mrOk);
    EXPECT_EQ(count("select WBRIEF_DEL_MON from KV_LABOR where ID=1"), 6);
}

TEST_P(SettingsLabor, LetterDispatchKindsAreTickBoxesOverTheBits)
{
    {
        TfmEinstellungen dlg;
        TfrLabor *page = open(dlg);
        // The group of tick boxes is found by its object name, which is the name of the field it
        // edits.
        auto *w = page->findChild<QWidget *>(QStringLiteral("WBRIEF_VERSAND"));
        ASSERT_NE(w, nullptr);
        const QList<QCheckBox *> boxes = w->findChildren<QCheckBox *>();
        ASSERT_EQ(boxes.size(), 3);
        EXPECT_EQ(boxes[0]->text(), "Brief");
        // Each box stands for one bit: 1, 2 and 4 in their order. Box 0 ends up off, boxes 1 and 2
        // on, which gives 2 + 4 = 6. Box 1 is first cleared and then set, so clearing a bit and
        // setting it again is covered whatever the loaded value was.
        boxes[0]->setChecked(false);
        boxes[1]->setChecked(false);
        boxes[2]->setChecked(true);
        boxes[1]->setChecked(true);
        EXPECT_EQ(recordOf(page, "PROBENEDIT_TYP").FieldByName("WBRIEF_VERSAND")->AsInteger(), 6);
        recordOf(page, "PROBENEDIT_TYP").Post();
        dlg.done(mrOk);
    }
    EXPECT_EQ(count("select WBRIEF_VERSAND from KV_LABOR where ID=1"), 6);
    // A second dialog reads the value from the database. The stored 6 has to be taken apart again
    // into bit 1 off, bits 2 and 4 on.
    TfmEinstellungen again;
    TfrLabor *page = open(again);
    const QList<QCheckBox *> boxes = page->findChild<QWidget *>(QStringLiteral("WBRIEF_VERSAND"))->findChildren<QCheckBox *>();
    EXPECT_FALSE(boxes[0]->isChecked());
    EXPECT_TRUE(boxes[1]->isChecked());
    EXPECT_TRUE(boxes[2]->isChecked());
}

TEST_P(SettingsLabor, FreezingPointLimitsAreStoredNegativeAndThereIsOneSClass)
{
    TfmEinstellungen dlg;
    TfrLabor *page = open(dlg);
    struct Case {
        int art;
        const char *von;
    };
    // The same steps for a freezing point and an ordinary kind: "520" for kind 8 has to become
    // -0.520, while "3,5" for kind 1 stays positive as typed.
    for (Case c : {Case{8, "520"}, Case{1, "3,5"}}) {
        rowsOf(page, "Plausi_Art").Append();
        rowsOf(page, "Plausi_Art").FieldByName("ART")->SetAsInteger(c.art);
        rowsOf(page, "Plausi_Art").FieldByName("NB_VWERT")->SetText(QString::fromLatin1(c.von));
        rowsOf(page, "Plausi_Art").FieldByName("NB_BWERT")->SetText("0,52");
        rowsOf(page, "Plausi_Art").Post();
    }
    // The actions' enabled state is brought up to date by hand before it is read, here and again
    // after the S-class is posted. Without the second call the check could still see the state
    // from before the row existed.
    page->UpdateActions();
    QAction *neu = page->Action("Skl.Neu");
    ASSERT_NE(neu, nullptr);
    EXPECT_TRUE(neu->isEnabled());
    // Triggering the action opens the new S-class row; the fields set next belong to it.
    neu->trigger();
    rowsOf(page, "Skl").FieldByName("NUMMER")->SetAsInteger(1);
    rowsOf(page, "Skl").FieldByName("BEZEICHNUNG")->SetAsString("S");
    rowsOf(page, "Skl").Post();
    page->UpdateActions();
    EXPECT_FALSE(neu->isEnabled());
    dlg.done(mrOk);
    // count() works with integers, so the decimal is scaled by 10000 first: -0.520 becomes -5200.
    // The upper limit typed "0,52" ends at the same value as "520", with the minus sign added in
    // both cases.
    EXPECT_EQ(count("select cast(NB_VWERT*10000 as integer) from KV_PGRENZE_ART where ART=8"), -5200);
    EXPECT_EQ(count("select cast(NB_BWERT*10000 as integer) from KV_PGRENZE_ART where ART=8"), -5200);
    EXPECT_EQ(count("select cast(NB_VWERT*10000 as integer) from KV_PGRENZE_ART where ART=1"), 35000);
    EXPECT_EQ(count("select count(*) from KV_MOLK_SKL where MOLKEREI=1"), 1);
}

TEST_P(SettingsLabor, APlausibilityColourChangedBackIsStoredAndCancelRestoresTheStyles)
{
    // A reference into the data module's style set, which outlives the dialogs. So the test can
    // see the colour change while a dialog is open and check it after the dialog has closed.
    TcxStyle &kl = dm_->srGrid.Style("syPlausiNorm_Kl");
    const TColor loaded = kl.Color;
    {
        TfmEinstellungen dlg;
        TfrLabor *page = open(dlg);
        // Red, blue, red: the last choice equals an earlier one. A page that compared it with an
        // outdated value could take it for unchanged, so both the style and the stored colour are
        // checked for red.
        page->SetPlausiColor(0, clRed);
        page->SetPlausiColor(0, clBlue);
        EXPECT_EQ(kl.Color, clBlue);
        page->SetPlausiColor(0, clRed);
        EXPECT_EQ(kl.Color, clRed);
        dlg.done(mrOk);
    }
    EXPECT_EQ(count("select NB_VFARBE from KV_PGRENZE where ADRESSE=1"), clRed);
    EXPECT_EQ(kl.Color, clRed);
    {
        TfmEinstellungen dlg;
        TfrLabor *page = open(dlg);
        // This dialog starts from the stored red. Blue changes the shared style at once, so
        // cancelling has to put the style back as well as leave the table alone.
        page->SetPlausiColor(0, clBlue);
        dlg.done(mrAbort);
    }
    EXPECT_EQ(kl.Color, clRed);
    EXPECT_EQ(count("select NB_VFARBE from KV_PGRENZE where ADRESSE=1"), clRed);
    (void)loaded;
}

// Takeover kinds: a kind brings its scan code, shown "#0A" and typed as two hexadecimal digits;
// each row is written when posted, a kind twice is refused, a delete goes at once, and all of it
// goes with the dialog's cancel.
TEST_P(SettingsLabor, TakeoverKindsWithHexScanCodes)
{
    EXPECT_EQ(kvEinstellungen::ScanCodeText(10), "#0A");
    EXPECT_EQ(kvEinstellungen::ScanCodeText(QVariant()), "");
    // Input may have one or two hex digits in either case, with or without the leading "#": "ff"
    // is 15*16 + 15 = 255, "#1f" is 1*16 + 15 = 31.
    for (auto [text, value] : {std::pair{"a", 10}, std::pair{"0A", 10}, std::pair{"ff", 255}, std::pair{"#1f", 31}})
        EXPECT_EQ(kvEinstellungen::ScanCodeFromText(QString::fromLatin1(text)), value) << text;
    // G and x are no hex digits, and "123" has one digit too many.
    for (const char *bad : {"G1", "123", "x"})
        EXPECT_FALSE(message([&] { kvEinstellungen::ScanCodeFromText(QString::fromLatin1(bad)); }).isEmpty()) << bad;
    kinds();
    // Cancel has to run first: saving changes kind 1's scan code from 7 to 10 in the kind table,
    // and the expectation of 7 at the start of a pass would then fail.
    for (int result : {mrAbort, mrOk}) {
        TfmEinstellungen dlg;
        TfrLabor *page = open(dlg);
        ASSERT_NE(page, nullptr);
        TDataSet &m = rowsOf(page, "PUebern_Art");
        m.Append();
        m.FieldByName("ART")->SetAsInteger(1);
        EXPECT_EQ(m.FieldByName("SCANCODE")->AsInteger(), 7) << "the kind's own code";
        EXPECT_EQ(m.FieldByName("SCANCODE")->DisplayText(), "#07");
        // Typed text is read as hexadecimal, so "0a" is stored as 10. The cell shows it as "#0A",
        // while the text offered for editing leaves out the "#".
        m.FieldByName("SCANCODE")->SetText("0a");
        EXPECT_EQ(m.FieldByName("SCANCODE")->DisplayText(), "#0A");
        EXPECT_EQ(m.FieldByName("SCANCODE")->Text(), "0A");
        EXPECT_FALSE(message([&] { m.FieldByName("SCANCODE")->SetText("G1"); }).isEmpty());
        // The refused "G1" must not touch the field; it keeps the 10 set before.
        EXPECT_EQ(m.FieldByName("SCANCODE")->AsInteger(), 10);
        m.FieldByName("AKTIV")->SetAsInteger(1);
        m.Post();
        EXPECT_GT(m.FieldByName("ID")->AsInteger(), 0) << "written at once";
        m.Append();
        m.FieldByName("ART")->SetAsInteger(2);
        m.Post();
        // a kind twice is refused; the row keeping its own kind is not
        m.Append();
        m.FieldByName("ART")->SetAsInteger(1);
        EXPECT_EQ(message([&] { m.Post(); }), "Probenart für Datenübernahme schon vorhanden!");
        m.Cancel();
        // Back to the stored row of kind 2, to try the duplicate by editing an existing row and
        // not just by adding one.
        ASSERT_TRUE(m.Locate("ART", 2));
        m.Edit();
        m.FieldByName("ART")->SetAsInteger(1);
        EXPECT_EQ(message([&] { m.Post(); }), "Probenart für Datenübernahme schon vorhanden!");
        // The row is still in edit after the refusal. With its own kind 2 again it must pass, so
        // the check for duplicates may not count the row itself.
        m.FieldByName("ART")->SetAsInteger(2);
        m.Post();
        // a delete goes at once (inside the page's transaction)
        m.Delete();
        // The question is recorded with the prefix "Q:". The row count falling from 2 to 1 shows
        // that it was answered with yes.
        EXPECT_EQ(boxes_.shown.last(), "Q: Probenart für Datenübernahme löschen?");
        EXPECT_EQ(m.RecordCount(), 1);
        if (result == mrOk) {
            ASSERT_TRUE(SelectTab(page, QStringLiteral("Datenübernahme")));
            page->show();
            QApplication::processEvents();
            EXPECT_EQ(page->Grid("PUebern_Art")->Model()->RowDisplayText(0, "SCANCODE"), "#0A");
            EXPECT_FALSE(page->Grid("PUebern_Art")->Model()->RowDisplayText(0, "ART").startsWith("1")) << "the kind's text";
            KeepPicture(page, "labor_datenuebernahme");
        }
        dlg.done(result);
        EXPECT_EQ(count("select count(*) from KV_PUEBERN_ART"), result == mrOk ? 1 : 0);
        // The scan code set on the page goes into the kind's own row in KV_SCHL_PWERT, beyond the
        // takeover table. That change has to follow the dialog's result too: 10 after saving, 7
        // after cancelling.
        EXPECT_EQ(count("select SCANCODE from KV_SCHL_PWERT where ID=1"), result == mrOk ? 10 : 7);
    }
    // loaded again with its code
    TfmEinstellungen dlg;
    TfrLabor *page = open(dlg);
    ASSERT_EQ(rowsOf(page, "PUebern_Art").RecordCount(), 1);
    EXPECT_EQ(rowsOf(page, "PUebern_Art").FieldByName("SCANCODE")->DisplayText(), "#0A");
}

// The S-class's parameters: a kind with its conditions, shown as texts, a freezing point stored
// negative; the S-class saved saves them.
// A kind typed into a key cell is found as the search boxes find it: by its short sign in any case
// and without its dot, by its text (ss for ß), by its number.
TEST_P(SettingsLabor, TypedKindsAreFoundByShortSignTextOrNumber)
{
    kinds();
    TfmEinstellungen dlg;
    TfrLabor *page = open(dlg);
    ASSERT_NE(page, nullptr);
    TDataSet &art = rowsOf(page, "PUebern_Art");
    ASSERT_TRUE(art.Active());
    // Short sign, beginning of the text and full text, each in several spellings, then the number:
    // every one of them must lead to kind 2.
    for (const char *typed : {"E", "e", "Eiw", "eiw", "Eiweiss", "Eiweiß", "2"}) {
        art.Append();
        art.FieldByName("ART")->SetText(QString::fromUtf8(typed));
        EXPECT_EQ(art.FieldByName("ART")->AsInteger(), 2) << typed;
        // Each attempt is dropped, so the next one starts with a fresh row and no kind is left
        // over from the one before.
        art.Cancel();
    }
    art.Append();
    EXPECT_ANY_THROW(art.FieldByName("ART")->SetText("Zucker"));
    art.Cancel();
}

// A kind's whole text longer than the 10-letter short sign chooses the kind in every kind grid of
// the page; a longer text that names none is reported as not found, not as the server's error.
TEST_P(SettingsLabor, LongKindTextsInEveryKindGrid)
{
    kinds();
    TfmEinstellungen dlg;
    TfrLabor *page = open(dlg);
    ASSERT_NE(page, nullptr);
    // One table drives the same check for all four datasets with a kind column. The pointers lead
    // to datasets of the open page and are used while dlg is alive.
    const std::pair<const char *, TDataSet *> grids[] = {
        {"PUebern_Art", &rowsOf(page, "PUebern_Art")}, {"Plausi_Art", &rowsOf(page, "Plausi_Art")}, {"SKL_ART", &rowsOf(page, "SKL_ART")},
        {"WBrief", &rowsOf(page, "WBrief")}};
    for (auto [grid, ds] : grids) {
        ASSERT_TRUE(ds->Active()) << grid;
        // The expected kind 0 stands for "not found". "Gefrierpunktgrenze" starts with the whole
        // text of kind 8 but goes on, so a match on the beginning alone would be wrong.
        for (auto [typed, kind] : {std::pair{"Gefrierpunkt", 8}, std::pair{"gefrierpunkt", 8}, std::pair{"Gefrierpunktgrenze", 0}}) {
            const std::string what = std::string(grid) + " <- " + typed;
            ds->Append();
            const QString error = message([&] { ds->FieldByName("ART")->SetText(QString::fromUtf8(typed)); });
            if (kind) {
                EXPECT_EQ(error, QString()) << what;
                EXPECT_EQ(ds->FieldByName("ART")->AsInteger(), kind) << what;
            } else {
                EXPECT_EQ(error, QString::fromUtf8(typed) + " wurde nicht gefunden") << what;
            }
            ds->Cancel();
        }
    }
}

// Each kind grid of the page shows a kind in its cell whole ("GPkt. - Gefrierpunkt", not
// "GPkt. - …"), whichever kind of the constant table a row holds.
TEST_P(SettingsLabor, KindCellsShowTheirWholeTexts)
{
    // The reorganisation is run directly and not through kinds(), because kinds() replaces some
    // rows with shorter test texts, and the column width has to suit the real ones.
    ASSERT_TRUE(kvInitialData::RunReorganisation(other_->db, 0).ok());
    TfmEinstellungen dlg;
    TfrLabor *page = open(dlg);
    ASSERT_NE(page, nullptr);
    for (const char *grid : {"PUebern_Art", "Plausi_Art", "SKL_ART"}) {
        kvui::TkvGrid *g = page->Grid(QString::fromLatin1(grid));
        TDataSet &rows = rowsOf(page, grid);
        ASSERT_TRUE(rows.Active()) << grid;
        const int column = g->Model()->ColumnOfField(QStringLiteral("ART"));
        QStringList cut;
        for (int kind = 1; kind <= kvConstPWert::KindCount; ++kind) {
            rows.Append();
            rows.FieldByName("ART")->SetAsInteger(kind);
            // The grid has to take in the new value before the cell is measured.
            QApplication::processEvents();
            // An empty result means the text fits. Cut texts are collected so that one failure
            // names all kinds that are too wide for the column, not just the first.
            if (const QString c = CutCell(g->View(), g->IndexOf(g->Model()->CurrentRow(), column)); !c.isEmpty())
                cut << c;
            rows.Cancel();
        }
        EXPECT_TRUE(cut.isEmpty()) << grid << ": " << cut.join(QStringLiteral(", ")).toStdString();
    }
    KeepPicture(page, QStringLiteral("labor_kind_cells"));
}

TEST_P(SettingsLabor, SClassParametersBelowTheSClass)
{
    kinds();
    TfmEinstellungen dlg;
    TfrLabor *page = open(dlg);
    page->UpdateActions();
    EXPECT_FALSE(page->Action("SKL_ART.Neu")->isEnabled()) << "no S-class yet";
    page->Action("Skl.Neu")->trigger();
    rowsOf(page, "Skl").FieldByName("NUMMER")->SetAsInteger(1);
    rowsOf(page, "Skl").FieldByName("BEZEICHNUNG")->SetAsString("S-Klasse");
    rowsOf(page, "Skl").Post();
    page->UpdateActions();
    ASSERT_TRUE(page->Action("SKL_ART.Neu")->isEnabled());
    page->Action("SKL_ART.Neu")->trigger();
    // Adding a parameter also puts the S-class above it into edit. That is what makes posting the
    // S-class possible below, although none of its own fields has changed.
    EXPECT_EQ(rowsOf(page, "Skl").State(), dsEdit) << "the S-class goes into edit with its parameter";
    TDataSet &p = rowsOf(page, "SKL_ART");
    p.FieldByName("ART")->SetAsInteger(8);
    p.FieldByName("AMW_VBED")->SetAsInteger(4);
    p.FieldByName("AMW_VWERT")->SetText("520");
    p.FieldByName("VERGL_MW")->SetAsInteger(1);
    // Posting the S-class posts its open parameter too. The parameter is never posted on its own
    // here, so its browse state afterwards can only come from this call.
    rowsOf(page, "Skl").Post();
    EXPECT_EQ(p.State(), dsBrowse) << "posted with the S-class";
    ASSERT_TRUE(SelectTab(page, QStringLiteral("S-Klassen")));
    page->show();
    QApplication::processEvents();
    kvui::TkvDataSetModel *m = page->Grid("SKL_ART")->Model();
    // The cells must show texts in place of the key numbers. The raw values set above were 4, 1
    // and 8, so each is compared with its own number.
    EXPECT_NE(m->RowDisplayText(0, "AMW_VBED"), "4") << "the operator's sign, not its number";
    EXPECT_NE(m->RowDisplayText(0, "VERGL_MW"), "1");
    EXPECT_NE(m->RowDisplayText(0, "ART"), "8");
    KeepPicture(page, "labor_sklassen");
    dlg.done(mrOk);
    EXPECT_EQ(count("select cast(AMW_VWERT*10000 as integer) from KV_MOLK_SKL_ART where ART=8"), -5200);
    EXPECT_EQ(count("select A.MOLK_SKL - S.ID from KV_MOLK_SKL_ART A join KV_MOLK_SKL S on S.ID=A.MOLK_SKL"), 0);
}

// The laboratory's federal state is chosen on the page from the municipality directory's states
// and saved with it; the page shows the state's name.
TEST_P(SettingsLabor, TheFederalStateIsChosenOnThePage)
{
    // The rows have to exist before the dialog opens so that the list can offer them. ID and
    // SCHLUESSEL differ on purpose: the address must store the key 3, not the row's ID 7001.
    exec("insert into KV_GEMEINDESCHL(ID,OWNER,SCHLUESSEL,TYP,NAME) values(7001,0,3,1,'Niedersachsen')");
    exec("insert into KV_GEMEINDESCHL(ID,OWNER,SCHLUESSEL,TYP,NAME) values(7002,0,5,1,'Nordrhein-Westfalen')");
    exec("update KV_ADRESSE set LAND=null where ID=1");
    {
        TfmEinstellungen dlg;
        TfrLabor *page = open(dlg);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(ChildNamed<kvui::TkvDBComboBox>(page, "edLAND"), nullptr);
        const int i = ChildNamed<kvui::TkvDBComboBox>(page, "edLAND")->findText(QStringLiteral("3 - Niedersachsen"));
        ASSERT_GE(i, 0) << "the states of the directory are offered";
        EXPECT_EQ(ChildNamed<kvui::TkvDBComboBox>(page, "edLAND")->currentText(), QString()) << "no state yet";
        // picked from the drop-down
        ChildNamed<kvui::TkvDBComboBox>(page, "edLAND")->setCurrentIndex(i);
        // Qt sends activated() when a user picks an entry, not when setCurrentIndex is called. It
        // is emitted by hand so that the choice reaches the record.
        emit ChildNamed<kvui::TkvDBComboBox>(page, "edLAND")->activated(i);
        EXPECT_EQ(recordOf(page, "LAND").FieldByName("LAND")->DisplayText(), QStringLiteral("3 - Niedersachsen"));
        dlg.done(mrOk);
    }
    EXPECT_EQ(count("select LAND from KV_ADRESSE where ID=1"), 3);
    // Opened afresh after saving, so the name shown now has been found from the stored key 3 and
    // is not left over from the choice above.
    TfmEinstellungen dlg;
    TfrLabor *page = open(dlg);
    EXPECT_EQ(ChildNamed<kvui::TkvDBComboBox>(page, "edLAND")->currentText(), QStringLiteral("3 - Niedersachsen")) << "shown again";
    dlg.done(mrAbort);
}

// Thresholds, limits and S-class values are shown in their kind's format and typed by its rule,
// as in the dairy editor: a freezing point typed "520" is -0,520, also when typed before its kind.
TEST_P(SettingsLabor, ValuesTakeTheFormatAndRuleOfTheirKind)
{
    kinds();
    TfmEinstellungen dlg;
    TfrLabor *page = open(dlg);
    TDataSet &w = rowsOf(page, "WBrief");
    w.Append();
    w.FieldByName("ART")->SetAsInteger(8);
    w.FieldByName("EW_VBED")->SetAsInteger(4);
    // For kind 8 a whole number is taken as thousandths and made negative: "520" becomes -0.520,
    // shown with three decimals.
    w.FieldByName("EW_VWERT")->SetText("520");
    EXPECT_EQ(w.FieldByName("EW_VWERT")->DisplayText(), QStringLiteral("-0,520"));
    w.Post();
    // typed first, the kind chosen after
    w.Append();
    w.FieldByName("EW_VWERT")->SetText("3,5");
    // The kind arrives after the value, so choosing it has to apply its format to what is already
    // there: "3,5" turns into "3,50".
    w.FieldByName("ART")->SetAsInteger(1);
    EXPECT_EQ(w.FieldByName("EW_VWERT")->DisplayText(), QStringLiteral("3,50"));
    w.Post();
    w.Append();
    // As long as no kind is chosen the value keeps a general format with four decimals and a
    // thousands point, and nothing is converted.
    w.FieldByName("EW_VWERT")->SetText("1234,5");
    EXPECT_EQ(w.FieldByName("EW_VWERT")->DisplayText(), QStringLiteral("1.234,5000")) << "without kind";
    w.Cancel();
    TDataSet &pl = rowsOf(page, "Plausi_Art");
    pl.Append();
    pl.FieldByName("ART")->SetAsInteger(1);
    pl.FieldByName("NB_VWERT")->SetText("3,1");
    pl.FieldByName("ABWVP_WERT")->SetText("0,2");
    EXPECT_EQ(pl.FieldByName("NB_VWERT")->DisplayText(), QStringLiteral("3,10"));
    EXPECT_EQ(pl.FieldByName("ABWVP_WERT")->DisplayText(), QStringLiteral("0,20"));
    pl.Post();
    page->Action("Skl.Neu")->trigger();
    rowsOf(page, "Skl").FieldByName("NUMMER")->SetAsInteger(1);
    rowsOf(page, "Skl").FieldByName("BEZEICHNUNG")->SetAsString("S");
    rowsOf(page, "Skl").Post();
    TDataSet &p = rowsOf(page, "SKL_ART");
    p.Append();
    // The harder order for a freezing point: "510" is typed while no kind is known, and choosing
    // kind 8 afterwards must still turn it into -0.510. The display is checked after Post.
    p.FieldByName("AMW_VWERT")->SetText("510");
    p.FieldByName("ART")->SetAsInteger(8);
    p.FieldByName("AMW_VBED")->SetAsInteger(4);
    p.Post();
    EXPECT_EQ(p.FieldByName("AMW_VWERT")->DisplayText(), QStringLiteral("-0,510"));
    dlg.done(mrOk);
    EXPECT_EQ(count("select cast(EW_VWERT*10000 as integer) from KV_MOLK_WBRIEFE where MOLKEREI=1 and ART=8"), -5200);
    EXPECT_EQ(count("select cast(EW_VWERT*10000 as integer) from KV_MOLK_WBRIEFE where MOLKEREI=1 and ART=1"), 35000);
    EXPECT_EQ(count("select cast(AMW_VWERT*10000 as integer) from KV_MOLK_SKL_ART where ART=8"), -5100);
}

// Warning letters come only for cells, germs, freezing point and inhibitor: the kind column takes
// only those, and an active setting of another kind is refused at once with the reason.
TEST_P(SettingsLabor, WarningLettersOnlyForKindsThatGiveOne)
{
    kinds();
    exec("update or insert into KV_SCHL_PWERT(ID,NAME,TXT,SCAN,SCANCODE,AART,SKLASSE,MITTELWERT,AKTIV,JOB) "
         "values(5,'ZZ','Zellzahl',2,null,1,1,1,1,0) matching(ID)");
    TfmEinstellungen dlg;
    TfrLabor *page = open(dlg);
    TDataSet &w = rowsOf(page, "WBrief");
    w.Append();
    // "Fett" is a known kind, since kinds() has written it. It is refused because this column
    // accepts no kind without warning letters, not because the text is unknown.
    EXPECT_ANY_THROW(w.FieldByName("ART")->SetText("Fett"));
    w.FieldByName("ART")->SetText("Zellzahl");
    EXPECT_EQ(w.FieldByName("ART")->AsInteger(), 5);
    // another kind (set without the column's choice, or from before) cannot be switched on
    w.FieldByName("ART")->SetAsInteger(1);
    w.FieldByName("EW_VBED")->SetAsInteger(4);
    w.FieldByName("EW_VWERT")->SetText("5");
    // The active flag is what makes kind 1 unacceptable here. The duplicate test below posts a row
    // of the same kind without the flag, and that one is accepted.
    w.FieldByName("EW_AKTIV")->SetAsInteger(1);
    EXPECT_EQ(message([&] { w.Post(); }), QStringLiteral("Für die Probenart \"%1\" werden keine Warnbriefe erstellt.")
                                              .arg(w.FieldByName("ART")->DisplayText()));
    // The refused row is still open, so changing kind and value is enough for it to pass; the
    // active flag stays set and is found in the table afterwards.
    w.FieldByName("ART")->SetAsInteger(5);
    w.FieldByName("EW_VWERT")->SetText("400");
    w.Post();
    dlg.done(mrOk);
    EXPECT_EQ(count("select count(*) from KV_MOLK_WBRIEFE where MOLKEREI=1 and ART=5 and EW_AKTIV=1"), 1);
}

// A letter kind twice is refused naming the kind or the event as the cell shows it.
TEST_P(SettingsLabor, ADuplicateLetterNamesItsKindOrEvent)
{
    kinds();
    TfmEinstellungen dlg;
    TfrLabor *page = open(dlg);
    // The first pass stores the row, the second repeats it with the same kind and has to be
    // refused.
    for (int run = 0; run < 2; ++run) {
        rowsOf(page, "WBrief").Append();
        rowsOf(page, "WBrief").FieldByName("ART")->SetAsInteger(1);
        rowsOf(page, "WBrief").FieldByName("EW_VBED")->SetAsInteger(4);
        rowsOf(page, "WBrief").FieldByName("EW_VWERT")->SetText("5");
        if (run == 0)
            rowsOf(page, "WBrief").Post();
        else
            EXPECT_ANY_THROW(rowsOf(page, "WBrief").Post());
    }
    // Read before Cancel, while the refused row is still current, so the expected message contains
    // the kind just as the cell shows it.
    const QString kind = rowsOf(page, "WBrief").FieldByName("ART")->DisplayText();
    EXPECT_TRUE(boxes_.has(QStringLiteral("E: Probenart \"%1\" schon vorhanden!").arg(kind))) << boxes_.shown.join('\n').toStdString();
    rowsOf(page, "WBrief").Cancel();
    for (int run = 0; run < 2; ++run) {
        rowsOf(page, "IBrief").Append();
        rowsOf(page, "IBrief").FieldByName("ART")->SetAsInteger(1);
        if (run == 0)
            rowsOf(page, "IBrief").Post();
        else
            EXPECT_ANY_THROW(rowsOf(page, "IBrief").Post());
    }
    const QString event = rowsOf(page, "IBrief").FieldByName("ART")->DisplayText();
    // Makes sure the display is a text. If it were the bare number, the message check below would
    // be satisfied by a message that names the event as "1".
    EXPECT_NE(event, QStringLiteral("1")) << "the event's text";
    EXPECT_TRUE(boxes_.has(QStringLiteral("E: Ereignis \"%1\" schon vorhanden!").arg(event))) << boxes_.shown.join('\n').toStdString();
    dlg.done(mrAbort);
}

// At the settings dialog's size the takeover page shows the analysis kinds with one header row,
// five rows, no horizontal scroll bar and their buttons, and no option's caption is cut.
TEST_P(SettingsLabor, TheTakeoverKindsHaveRoomForTheirRowsAndButtons)
{
    kinds();
    // Six extra kinds with the IDs 40 to 45, one more than the five rows that have to fit. The
    // page then has enough different kinds to fill the grid without duplicates.
    for (int k = 0; k < 6; ++k)
        exec(QStringLiteral("insert into KV_SCHL_PWERT(ID,NAME,TXT,SCAN,AKTIV,JOB) values(%1,'K%1','Art %1',2,1,0)").arg(40 + k));
    TfmEinstellungen dlg;
    dlg.show();
    TfrLabor *page = open(dlg);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(SelectTab(page, QStringLiteral("Datenübernahme")));
    QApplication::processEvents();
    kvui::TkvGrid *g = page->Grid("PUebern_Art");
    ASSERT_NE(g, nullptr);
    for (int k = 0; k < 6; ++k) {
        rowsOf(page, "PUebern_Art").Append();
        rowsOf(page, "PUebern_Art").FieldByName("ART")->SetAsInteger(40 + k);
        rowsOf(page, "PUebern_Art").Post();
    }
    // Layout and scroll bars settle in the event loop, so the sizes below are read after it has
    // run.
    QApplication::processEvents();
    KeepPicture(page, "labor_datenuebernahme");
    QTableView *v = g->View();
    EXPECT_FALSE(v->horizontalScrollBar()->isVisible()) << "all columns shown";
    const int rowHeight = v->verticalHeader()->defaultSectionSize();
    EXPECT_GE(v->viewport()->height(), 5 * rowHeight) << "five rows: " << v->viewport()->height() << " for " << rowHeight;
    EXPECT_GE(g->mapTo(page, QPoint(0, 0)).y() + g->height() - v->viewport()->height(), 0);
    // the buttons of the grid are on its tool bar, none behind the overflow arrow
    auto *tb = g->parentWidget()->findChild<QToolBar *>();
    ASSERT_NE(tb, nullptr);
    // A tool bar hides the buttons that do not fit and offers them behind its arrow, so
    // isVisible() tells whether there was room. widgetForAction gives null for an action without a
    // widget, and such an action is passed over.
    for (QAction *a : tb->actions()) {
        if (QWidget *b = tb->widgetForAction(a)) {
            EXPECT_TRUE(b->isVisible()) << a->text().toStdString();
        }
    }
    // one header row: the column captions name themselves
    EXPECT_TRUE(g->Bands().isEmpty()) << "no band row over the columns";
    for (QCheckBox *b : TabPage(page, QStringLiteral("Datenübernahme"))->findChildren<QCheckBox *>()) {
        // Boxes that are not on screen are left out, as their size has not been settled by the
        // layout. For the rest, the size hint is the width the caption needs.
        if (b->isVisible()) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        }
    }
    dlg.done(mrAbort);
}

// Stands in for the main window. It keeps each platform message it receives and reports it as
// handled; all other events go on to QWidget.
struct MessageCatcher : QWidget {
    QList<kvui::TMessage> got;
    bool event(QEvent *e) override
    {
        if (e->type() == kvui::TMessageEvent::eventType()) {
            // The message itself is copied, because the event object does not outlive its delivery
            // and the test reads the list later.
            got << static_cast<kvui::TMessageEvent *>(e)->message;
            return true;
        }
        return QWidget::event(e);
    }
};

// Letter rows show kinds, articles, dispatch and layouts as texts; "Bearbeiten" appears only with
// a layout and opens it through the main window.
TEST_P(SettingsLabor, LetterRowsShowTextsAndTheLayoutLink)
{
    exec("insert into KV_ARTIKEL(ID,NUMMER,BEZEICHNUNG,PREIS,MWST,JOB) values(9001,'A7','Warnbrief Porto',1.5,19,0)");
    exec("insert into KV_LISTE(ID,NAME,TXT,ART,TYP,JOB) values(9101,'WB-Std','Warnbrief Standard',3,3,0)");
    kinds();
    // The order of declaration matters: locals are destroyed in reverse, so the dialog goes first,
    // then the guard unregisters the main form, and the catcher goes last. The registered pointer
    // is therefore never left pointing to a destroyed window, even when an assertion returns
    // early.
    MessageCatcher main;
    kvui::SetMainForm(&main);
    const auto unset = qScopeGuard([] { kvui::SetMainForm(nullptr); });
    TfmEinstellungen dlg;
    TfrLabor *page = open(dlg);
    TDataSet &w = rowsOf(page, "WBrief");
    w.Append();
    w.FieldByName("ART")->SetAsInteger(1);
    w.FieldByName("EW_VBED")->SetAsInteger(4);
    // The article is typed by its number "A7" and the field holds the article's ID 9001.
    w.FieldByName("ART_VERSAND_BRIEF")->SetText("A7");
    EXPECT_EQ(w.FieldByName("ART_VERSAND_BRIEF")->AsInteger(), 9001) << "typed by number";
    // Dispatch can be typed as the full entry "1 - Brief" or as its number alone; "2" is completed
    // to "2 - Einst.& Brief" in the display.
    w.FieldByName("VERSAND")->SetText("1 - Brief");
    EXPECT_EQ(w.FieldByName("VERSAND")->AsInteger(), 1);
    w.FieldByName("VERSAND")->SetText("2");
    EXPECT_EQ(w.FieldByName("VERSAND")->DisplayText(), "2 - Einst.& Brief");
    w.Post();
    ASSERT_TRUE(SelectTab(page, QStringLiteral("Warnbriefe")));
    page->show();
    QApplication::processEvents();
    kvui::TkvGrid *g = page->Grid("WBrief");
    // The link to the layout is the last column, behind the columns of the letter table.
    const int link = g->Model()->columnCount() - 1;
    EXPECT_EQ(g->Model()->RowDisplayText(0, "ART_VERSAND_BRIEF"), "A7 - Warnbrief Porto");
    EXPECT_EQ(g->Model()->index(0, link).data().toString(), "") << "no layout, no link";
    EXPECT_FALSE(page->EditLayout(w));
    w.Edit();
    // Typed by the layout's name and resolved to its ID 9101, which comes back as WParam of the
    // message below.
    w.FieldByName("LISTE")->SetText("WB-Std");
    w.Post();
    EXPECT_EQ(g->Model()->RowDisplayText(0, "LISTE"), "WB-Std");
    EXPECT_EQ(g->Model()->index(0, link).data().toString(), "Bearbeiten");
    KeepPicture(page, "labor_warnbriefe");
    EXPECT_TRUE(page->EditLayout(w));
    // Gives a queued message the chance to arrive before the catcher is read.
    QApplication::processEvents();
    ASSERT_EQ(main.got.size(), 1);
    EXPECT_EQ(main.got[0].Msg, kvWindowMessages::WM_LST_EINZELDRUCK);
    EXPECT_EQ(main.got[0].WParam, 9101);
    EXPECT_EQ(main.got[0].LParam, 3);
    // info letters: the event of key group 17
    rowsOf(page, "IBrief").Append();
    rowsOf(page, "IBrief").FieldByName("ART")->SetAsInteger(1);
    rowsOf(page, "IBrief").Post();
    EXPECT_NE(page->Grid("IBrief")->Model()->RowDisplayText(0, "ART"), "1");
    ASSERT_TRUE(SelectTab(page, QStringLiteral("Notif.-/Infobriefe")));
    QApplication::processEvents();
    KeepPicture(page, "labor_infobriefe");
    dlg.done(mrAbort);
}

// Both letter grids show the letter table's columns (then the layout's link), and their rows read
// and label exactly those fields: a column added to the table is read and shown without more.
TEST_P(SettingsLabor, LetterGridsAreTheLetterTable)
{
    TfmEinstellungen dlg;
    TfrLabor *page = open(dlg);
    ASSERT_NE(page, nullptr);
    for (bool warn : {true, false}) {
        const kvui::TkvFieldTable table = kvLetterColumns::Fields(warn, kvLetterColumns::TGrid::Labor);
        const QList<kvui::TkvColumn> &cols = page->Grid(warn ? "WBrief" : "IBrief")->Model()->Columns();
        // One column more than the table has fields: the link at the end. Stopping here on a
        // mismatch keeps the indexed comparison below within the list.
        ASSERT_EQ(cols.size(), qsizetype(table.size()) + 1) << "the table's columns and the link";
        TDataSet &ds = warn ? rowsOf(page, "WBrief") : rowsOf(page, "IBrief");
        ASSERT_TRUE(ds.Active());
        for (size_t i = 0; i < table.size(); ++i) {
            const QString name = table[i].FieldName;
            EXPECT_EQ(cols[i].FieldName, name);
            EXPECT_EQ(cols[i].Caption, table[i].Caption) << name.toStdString();
            // FindField gives null for an unknown name, so a field that is not read shows up as a
            // failure with its name.
            TField *f = ds.FindField(name);
            ASSERT_NE(f, nullptr) << name.toStdString() << " is read";
            EXPECT_EQ(f->DisplayLabel(), table[i].Caption) << name.toStdString();
        }
        // the dispatch is chosen from the table's texts
        kvui::TkvGrid *grid = page->Grid(warn ? "WBrief" : "IBrief");
        const kvui::TkvFieldDef *versand = kvui::FindFieldDef(table, QStringLiteral("VERSAND"));
        ASSERT_NE(versand, nullptr);
        ASSERT_FALSE(versand->Items.isEmpty());
        const int col = grid->Model()->ColumnOfField(QStringLiteral("VERSAND"));
        // The delegate is asked directly for its editor, so no cell has to be opened. The
        // unique_ptr deletes the editor at the end of the pass; a QObject then leaves its parent's
        // list, so the viewport does not delete it a second time.
        std::unique_ptr<QWidget> editor(grid->View()->itemDelegateForColumn(col)->createEditor(grid->View()->viewport(), {}, {}));
        auto *box = qobject_cast<QComboBox *>(editor.get());
        ASSERT_NE(box, nullptr);
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        QStringList items;
        for (const auto &item : versand->Items)
            items << item.first;
        EXPECT_EQ(texts, items);
        EXPECT_EQ(items.first(), QStringLiteral("0 - wie Einstellung"));
    }
    dlg.done(mrAbort);
}

// The two radio groups of the options, and the note text only for "erstellen mit Hinweis".
TEST_P(SettingsLabor, OptionsAreRadioGroups)
{
    TfmEinstellungen dlg;
    TfrLabor *page = open(dlg);
    auto *typ = page->findChild<kvui::TkvDBRadioGroup *>("edPROBENEDIT_TYP");
    auto *leer = page->findChild<kvui::TkvDBRadioGroup *>("edLISTENDRUCK_LEER");
    ASSERT_NE(typ, nullptr);
    ASSERT_NE(leer, nullptr);
    ASSERT_EQ(typ->Buttons().size(), 2);
    ASSERT_EQ(leer->Buttons().size(), 3);
    EXPECT_EQ(typ->Buttons()[1]->text(), "Labordatei");
    // click() acts like a user and sends the clicked signals. The button's position is the stored
    // value, so the second button writes 1.
    typ->Buttons()[1]->click();
    EXPECT_EQ(recordOf(page, "PROBENEDIT_TYP").FieldByName("PROBENEDIT_TYP")->AsInteger(), 1);
    QWidget *txt = page->findChild<QWidget *>("edLISTENDRUCK_LEER_TXT");
    ASSERT_NE(txt, nullptr);
    // Choosing the first option has to lock the note text, and the second has to open it again, so
    // both directions are checked.
    leer->Buttons()[0]->click();
    EXPECT_FALSE(txt->isEnabled());
    leer->Buttons()[1]->click();
    EXPECT_EQ(recordOf(page, "PROBENEDIT_TYP").FieldByName("LISTENDRUCK_LEER")->AsInteger(), 1);
    EXPECT_TRUE(txt->isEnabled());
    ASSERT_TRUE(SelectTab(page, QStringLiteral("Einstellungen")));
    page->show();
    QApplication::processEvents();
    KeepPicture(page, "labor_einstellungen");
    // The record is still in edit, with no Post before this call. Saving the dialog has to post
    // it, as the two counts below show.
    dlg.done(mrOk);
    EXPECT_EQ(count("select PROBENEDIT_TYP from KV_LABOR where ID=1"), 1);
    EXPECT_EQ(count("select LISTENDRUCK_LEER from KV_LABOR where ID=1"), 1);
}

} // namespace

// TEST_P merely defines the tests; this line supplies the parameters they run with. A new TEST_P
// on this fixture is picked up without any change here.
KV_FB_INSTANTIATE(SettingsLabor);
