// The tour editor driven as a user would on tours as the tanker import leaves them: loading with
// the row rules, footer means and filter tabs; saving, finishing, cancelling the window, the
// sampling day of the whole tour, a tour taken over meanwhile, marks and unbinding that fail
// part-way, and the window opened through its registered entry routine.
#include "database_dm/dm_test.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/fm_AuswDatum.h"
#include "foundation/ui/hvsCheckTreeView.h"
#include "foundation/ui/hvsCxListe.h"
#include "lab/tours/ui/fm_InfoTour.h"
#include "lab/tours/ui/fm_TourBearb.h"
#include "lab/tours/ui/kvTourEditorSeam.h"
#include "lab/tours/ui/kvToursEntries.h"
#include "lab_tours/tours_db.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_gui_test.h"
#include "platform/fb/kv_fb_statement.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kvtest;
using namespace kvguitest;

namespace {

// Answers each message box with `answer` where it has that button, else with OK.
struct TourEditorBoxes : kvguitest::BoxRecorder {
    TourEditorBoxes() : BoxRecorder(QStringLiteral("Ja")) {}
};

// Writes the window as a PNG into the directory named by KV_UI_SHOTS. When the variable is unset
// or empty nothing is written, and the tests do not depend on the picture.
void tourEditorShot(QWidget &w, const char *name)
{
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        w.grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

// The helpers insert tours, members, samples and values straight into the tables, so each test
// decides every number it later expects. rowValue() and footer() read the open window while
// stored() reads the database, which lets a test tell an unsaved change from a saved one.
class TourEditorWindow : public ToursDb {
protected:
    void TearDown() override
    {
        // MarkDialog is static and outlives the test, and some tests give it a lambda that
        // captures their local variables by reference. It is cleared here, which also runs after a
        // failed assertion, so that no later test calls into variables that are gone.
        TfmTourBearb::MarkDialog = nullptr;
        ToursDb::TearDown();
    }
    // A membership of a new supplier with the number under the unknown dairy 3.
    int member(int lnr)
    {
        // The address comes first, the supplier reuses its ID, and the membership ties the
        // supplier to dairy 3. The membership's ID is returned, since that is what
        // KV_PROBE.LIEF_MOLK refers to. member(4711), for example, creates the address 'L4711' and
        // a membership with NUMMER 4711.
        const int a = gen("KV_ID");
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'L%2',0)").arg(a).arg(lnr));
        exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(%1,'2020-01-01',3,0)").arg(a));
        const int lm = gen("KV_LIEF_MOLK");
        exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(%1,3,%2,%3,'2020-01-01',1,0)")
                 .arg(lm).arg(a).arg(lnr));
        return lm;
    }
    // Inserts a sample without values and returns its ID; wert() adds the values. Passing 0 for lm
    // makes a sample of an unknown supplier. The time of day is stored too, which the redating
    // test relies on.
    int sample(int tourId, int lm, const QDateTime &at, int pnr)
    {
        const int id = gen("KV_ID");
        exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,PDATUM,TOUR,PNR_TW,JOB) values(%1,%2,'%3',%4,%5,0)")
                 .arg(id).arg(lm).arg(at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))).arg(tourId).arg(pnr));
        return id;
    }
    // The value is put into the statement as it stands, so it has to be written with a decimal
    // point. No mark is set; BKZ and BGR are left to the database and the editor.
    void wert(int probeId, int art, const char *value)
    {
        exec(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,JOB) values(gen_id(KV_ID,1),%1,%2,%3,0)")
                 .arg(probeId).arg(art).arg(QLatin1String(value)));
    }
    // Reads one column of a stored value, WERT unless another is named. It does not look at the
    // window, so changes not yet saved do not show up here.
    QVariant stored(int probeId, int art, const char *column = "WERT")
    {
        return scalar(QStringLiteral("select %1 from KV_PROBE_AWERTE where PROBE=%2 and ART=%3")
                          .arg(QLatin1String(column)).arg(probeId).arg(art));
    }
    // Selects the dataset rows in the grid with the focus in the column of the field.
    static void select(TfmTourBearb &f, const QList<int> &rows, const char *field)
    {
        // Setting the current cell can itself change the selection, so it comes first; then the
        // selection is cleared and the wanted rows are added. The focused column matters because
        // the mark actions work on the value it shows. The list must not be empty, as its first
        // row gets the focus.
        auto *view = f.Grid()->View();
        const int c = f.Grid()->Model()->ColumnOfField(QString::fromLatin1(field));
        view->setCurrentIndex(f.Grid()->IndexOf(rows.first(), c));
        view->selectionModel()->clearSelection();
        for (int r : rows)
            view->selectionModel()->select(f.Grid()->IndexOf(r, c), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Brings the enabled state of the actions up to date at once, so a test can check or
        // trigger them straight after selecting.
        f.Actions()->UpdateActions();
    }
    // Finds the row by sample ID, because the row number depends on the order and filter of the
    // grid. Returns -1 when the sample is not among the rows shown.
    static int rowOf(TfmTourBearb &f, int probeId)
    {
        for (int r = 0; r < f.Grid()->Model()->rowCount(); ++r)
            if (f.Grid()->Model()->RowValue(r, QStringLiteral("PROBE")).toInt() == probeId)
                return r;
        return -1;
    }
    // Returns the text as displayed, with decimal comma and rounding, and an empty string when the
    // column has no mean.
    static QString footer(TfmTourBearb &f, const char *field)
    {
        return f.Grid()->FooterText(f.Grid()->Model()->ColumnOfField(QString::fromLatin1(field)));
    }
    // The sample must be visible under the current filter, since the row found is passed on
    // without a check.
    QVariant rowValue(TfmTourBearb &f, int probeId, const char *field)
    {
        return f.Grid()->Model()->RowValue(rowOf(f, probeId), QString::fromLatin1(field));
    }
};


TEST_P(TourEditorWindow, LoadsWithItsRulesFootersAndTabsThenFinishes)
{
    // Switches on cancelling by freezing point with the limit -0.5. Of the two values below, -0.52
    // lies under it and is cancelled, while -0.45 stays.
    exec(QStringLiteral("update KV_LABOR set GPKT_STORNO=1, GPKT_STORNO_GW=-0.5 where ID=1"));
    const int tw = twagen(QStringLiteral("TW0302.DAT"));
    const int t = tour(tw, 7);
    const int lm = member(4711);
    const int unbekannt = sample(t, 0, QDateTime(QDate(2026, 3, 2), QTime(6, 15)), 1);
    const int bekannt = sample(t, lm, QDateTime(QDate(2026, 3, 2), QTime(7, 40)), 2);
    wert(unbekannt, 1, "4.1");
    wert(unbekannt, 8, "-0.52");
    wert(bekannt, 1, "3.85");
    wert(bekannt, 8, "-0.45");
    // the known supplier's earlier result with fat 3.20; a fat deviation above 0.10 is shown
    exec(QStringLiteral("insert into KV_PGRENZE(ID,ADRESSE,JOB) values(1,1,0)"));
    // The absolute deviation 0.1 is set and active, the percentage is 0. For the known supplier
    // 3.85 - 3.20 = 0.65, which is above 0.1, so its cell gets an indicator.
    exec(QStringLiteral("insert into KV_PGRENZE_ART(ID,PGRENZE,ART,NB_AKTIV,ABWVP_WERT,ABWVP_PROZ,ABWVP_AKTIV,JOB) "
                        "values(gen_id(KV_PGRENZE_ART,1),1,1,0,0.1,0,1,0)"));
    const int u = gen("KV_ID");
    // The earlier result is dated before the tour and belongs to the known supplier's membership.
    // The unknown sample therefore has no earlier value, and the VFETT mean below comes from one
    // row alone.
    exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) values(%1,%2,'2026-02-20 06:00:00',1,0)").arg(u).arg(lm));
    exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,JOB) values(gen_id(KV_ID,1),%1,1,3.2,1,0)").arg(u));

    TourEditorBoxes boxes;
    TfmTourBearb f(nullptr, db(), 5, true);
    f.Load(t, 0, true);
    f.show();
    QApplication::processEvents();
    // the caption names the tour a person works on
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tour bearbeiten (Tour 7, 02.03.26)"));
    EXPECT_EQ(f.Kopf().FieldByName("PDATUM")->AsString(), QStringLiteral("02.03.26"));
    EXPECT_EQ(f.Kopf().FieldByName("TOUR_S")->DisplayText(), QStringLiteral("Tour neu"));
    ASSERT_EQ(f.Rows().RecordCount(), 2);
    // the freezing point below the limit is cancelled while loading, the other one not
    EXPECT_EQ(rowValue(f, unbekannt, "GPKT_BKZ").toInt(), 6);
    // Mark 6 with reason 4 is what the freezing point rule sets by itself.
    EXPECT_EQ(rowValue(f, unbekannt, "GPKT_BGR").toInt(), 4);
    EXPECT_NE(rowValue(f, bekannt, "GPKT_BKZ").toInt(), 6);
    EXPECT_EQ(rowValue(f, unbekannt, "PROBE_OFFEN").toInt(), unbekannt);
    // Marks set by the rule during loading do not count as a change by the user, so closing at
    // this point would have nothing to discard.
    EXPECT_FALSE(f.Modified());
    // means from the integer sums: (4.10 + 3.85) / 2 = 3.975 shown with two decimals; no cell count at all
    EXPECT_EQ(footer(f, "FETT"), QStringLiteral("3,98"));
    // The sums are integers in ten-thousandths: 41000 + 38500 = 79500. Half of that is 39750,
    // which is 3.975 and is shown as 3,98.
    EXPECT_EQ(f.Sums().Sum(1, false), 79500);
    EXPECT_EQ(footer(f, "ZELLEN"), QString());
    // The cancelled value still counts in the mean: (-0.52 - 0.45) / 2 = -0.485.
    EXPECT_EQ(footer(f, "GPKT"), QStringLiteral("-0,485"));
    ASSERT_TRUE(f.Rows().Locate("PROBE", bekannt));
    // The raw fixed-point value has the same four decimals as the sums, so 32000 is 3.20.
    EXPECT_EQ(f.Rows().FieldByName("VFETT")->AsFixed().raw(), 32000);
    EXPECT_EQ(footer(f, "VFETT"), QStringLiteral("3,20"));
    const int fett = f.Grid()->Model()->ColumnOfField(QStringLiteral("FETT"));
    EXPECT_EQ(f.Grid()->CellIndicator(rowOf(f, bekannt), fett), 1) << "3.85 lies above 3.20 by more than 0.10";
    // -1 means no indicator; without an earlier result there is nothing to compare with.
    EXPECT_EQ(f.Grid()->CellIndicator(rowOf(f, unbekannt), fett), -1);

    // and on every later post, whatever the row's mark was
    ASSERT_TRUE(f.Rows().Locate("PROBE", unbekannt));
    f.Rows().Edit();
    f.Rows().FieldByName("GPKT_BKZ")->SetAsInteger(1);
    f.Rows().FieldByName("GPKT_BGR")->SetAsInteger(0);
    // Posting runs the freezing point rule again. The value is still -0.52, so the mark 1 and
    // reason 0 entered by hand turn back into 6 and 4.
    f.Rows().Post();
    EXPECT_EQ(f.Rows().FieldByName("GPKT_BKZ")->AsInteger(), 6);
    EXPECT_EQ(f.Rows().FieldByName("GPKT_BGR")->AsInteger(), 4);
    EXPECT_TRUE(f.Modified());

    // "Fehler" shows the unknown supplier although its state bits are 0
    f.findChild<QTabBar *>("tcTourFilter")->setCurrentIndex(2);
    QApplication::processEvents();
    EXPECT_EQ(f.Rows().RecordCount(), 1);
    EXPECT_EQ(f.Rows().FieldByName("PROBE")->AsInteger(), unbekannt);
    // The footer is visible only on filter tab 0, where the means cover the whole tour; it returns
    // further down together with both rows.
    EXPECT_FALSE(f.Grid()->FooterVisible());
    tourEditorShot(f, "fm_TourBearb_fehler");
    f.findChild<QTabBar *>("tcTourFilter")->setCurrentIndex(1);
    EXPECT_EQ(f.Rows().RecordCount(), 0);
    f.findChild<QTabBar *>("tcTourFilter")->setCurrentIndex(0);
    EXPECT_EQ(f.Rows().RecordCount(), 2);
    EXPECT_TRUE(f.Grid()->FooterVisible());
    f.ShowVorprobe(true);
    f.ShowMehrfachproben(true);
    QApplication::processEvents();
    tourEditorShot(f, "fm_TourBearb");

    // the built-in layouts decide the value columns and the list kind of the print
    const auto shown = [&f](const char *field) { return f.Grid()->ColumnVisible(f.Grid()->Model()->ColumnOfField(QString::fromLatin1(field))); };
    // Layout tabs 0, 1 and 2 give the list kinds 6, 7 and 8. Tab 0 shows fat and cell count, tab 1
    // only fat, tab 2 only the cell count.
    EXPECT_EQ(f.ListenArt(), 6);
    EXPECT_TRUE(shown("ZELLEN"));
    f.SetLayoutTab(1);
    EXPECT_EQ(f.ListenArt(), 7);
    EXPECT_TRUE(shown("FETT"));
    EXPECT_TRUE(shown("VFETT"));
    EXPECT_FALSE(shown("ZELLEN"));
    EXPECT_TRUE(shown("LIEF_MOLK"));
    // Changing the filter must not throw the user back to the first layout, so the layout tab is
    // checked while another filter is active.
    f.SetFilterTab(1);
    EXPECT_EQ(f.findChild<QTabBar *>("tcTourAWerte")->currentIndex(), 1) << "the tab index stays where the layout exists";
    f.SetFilterTab(0);
    f.SetLayoutTab(2);
    EXPECT_EQ(f.ListenArt(), 8);
    EXPECT_TRUE(shown("ZELLEN"));
    EXPECT_FALSE(shown("FETT"));
    // The layout alone does not bring up the columns of the earlier result; they also need
    // ShowVorprobe to be on.
    f.ShowVorprobe(false);
    EXPECT_FALSE(shown("VZELLEN"));
    f.SetLayoutTab(0);

    // the processed-by-result rows stay: here none, so all can go; "Fertig" writes status 2
    EXPECT_TRUE(f.NoneTakenOver());
    // Finishing saves and closes in one step. The marks 6 and 4 reach the database with it,
    // although only the rule has set them and no mark action was used.
    f.btnFertig()->click();
    QApplication::processEvents();
    EXPECT_EQ(f.result(), int(mrOk));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
    EXPECT_EQ(status("KV_TOUR", t), 2);
    EXPECT_EQ(stored(unbekannt, 8, "BKZ").toInt(), 6);
    EXPECT_EQ(stored(unbekannt, 8, "BGR").toInt(), 4);
}

TEST_P(TourEditorWindow, CancelAnsweredNoKeepsTheChangesYesDropsThem)
{
    const int t = tour(twagen(QStringLiteral("TW0303.DAT")), 3);
    const int p = sample(t, member(12), QDateTime(QDate(2026, 3, 3), QTime(5, 0)), 1);
    // Kind 9 is the value in the HEMM column; it starts as 0 so that the action below has
    // something to change.
    wert(p, 9, "0");

    TourEditorBoxes boxes;
    // Overrides the default "Ja", so the question about unsaved changes is declined first.
    boxes.answer = QStringLiteral("Nein");
    TfmTourBearb f(nullptr, db(), 5, true);
    f.Load(t, 0, true);
    f.show();
    QApplication::processEvents();
    select(f, {0}, "HEMM");
    EXPECT_TRUE(f.acHemm_Pos()->isEnabled());
    // Sets the value to 1 and its mark to 2, in the window only. The stored value is still 0 at
    // the end of the test.
    f.acHemm_Pos()->trigger();
    EXPECT_TRUE(f.Modified());
    EXPECT_EQ(rowValue(f, p, "HEMM").toInt(), 1);
    EXPECT_EQ(rowValue(f, p, "HEMM_BKZ").toInt(), 2);

    f.btnAbbrechen()->click();
    QApplication::processEvents();
    ASSERT_FALSE(boxes.texts.isEmpty());
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("Änderungen verwerfen!"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.Modified());
    EXPECT_EQ(rowValue(f, p, "HEMM").toInt(), 1);

    // The same button is pressed again with the other answer. The window now closes with mrCancel,
    // and neither the value nor the tour status has changed.
    boxes.answer = QStringLiteral("Ja");
    f.btnAbbrechen()->click();
    QApplication::processEvents();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), int(mrCancel));
    EXPECT_EQ(stored(p, 9).toInt(), 0);
    EXPECT_EQ(status("KV_TOUR", t), 0);
}

TEST_P(TourEditorWindow, ATourWithAResultCannotBeDeletedCancelledOrRedated)
{
    // Accepts at once without opening a dialog, so a mark action could not leave the test waiting
    // for input.
    TfmTourBearb::MarkDialog = [](QWidget *, kvTourBearb::TAWertKZRec &) { return true; };
    const int t = tour(twagen(QStringLiteral("TW0304.DAT")), 4);
    const int offen = sample(t, member(21), QDateTime(QDate(2026, 3, 4), QTime(6, 0)), 1);
    // One sample with a result is enough to lock the actions that affect the whole tour, even
    // though the other sample is still open.
    const int fertig = probe(t, QDateTime(QDate(2026, 3, 4), QTime(6, 30)), true);

    TourEditorBoxes boxes;
    TfmTourBearb f(nullptr, db(), 5, true);
    f.Load(t, 0, true);
    f.show();
    QApplication::processEvents();
    f.Actions()->UpdateActions();
    EXPECT_FALSE(f.NoneTakenOver());
    EXPECT_FALSE(kvguitest::ChildNamed<QAction>(&f, "acTourDel")->isEnabled());
    EXPECT_FALSE(kvguitest::ChildNamed<QAction>(&f, "acTourStorno")->isEnabled());
    EXPECT_FALSE(kvguitest::ChildNamed<QAction>(&f, "acAuswPDatum")->isEnabled());
    EXPECT_FALSE(kvguitest::ChildNamed<QPushButton>(&f, "btnTourDel")->isEnabled());
    // The methods are called directly as well, because they have to refuse by themselves and not
    // merely through disabled buttons.
    EXPECT_FALSE(f.TourDel());
    EXPECT_FALSE(f.TourStorno());
    EXPECT_FALSE(f.ChangePDatum(QDate(2026, 3, 5)));
    // the row with a result can be neither selected nor marked
    EXPECT_FALSE(f.Grid()->RowSelectable(rowOf(f, fertig)));
    EXPECT_TRUE(f.Grid()->RowSelectable(rowOf(f, offen)));
    f.close();
    EXPECT_TRUE(exists("KV_TOUR", t));
    // Compares the day only; the sample that is still open must not have been moved by the refused
    // change.
    EXPECT_EQ(scalar(QStringLiteral("select cast(PDATUM as date) from KV_PROBE where ID=%1").arg(offen)).toDate(), QDate(2026, 3, 4));
}

TEST_P(TourEditorWindow, RedatingKeepsEachTimeAndDeletingRemovesTheTour)
{
    const int t = tour(twagen(QStringLiteral("TW0305.DAT")), 5);
    // The two samples lie on different days, so the header shows a range until both have been
    // moved to the same day.
    const int a = sample(t, member(31), QDateTime(QDate(2026, 3, 2), QTime(6, 15)), 1);
    const int b = sample(t, member(32), QDateTime(QDate(2026, 3, 3), QTime(7, 40)), 2);

    TourEditorBoxes boxes;
    {
        TfmTourBearb f(nullptr, db(), 5, true);
        f.Load(t, 0, true);
        f.show();
        EXPECT_EQ(f.Kopf().FieldByName("PDATUM")->AsString(), QStringLiteral("02.03.26 - 03.03.26"));
        // Replaces the day and keeps each time: 02.03. 06:15 becomes 04.03. 06:15, and 03.03.
        // 07:40 becomes 04.03. 07:40.
        EXPECT_TRUE(f.ChangePDatum(QDate(2026, 3, 4)));
        EXPECT_TRUE(f.Modified());
        EXPECT_EQ(f.Kopf().FieldByName("PDATUM")->AsString(), QStringLiteral("04.03.26"));
        EXPECT_TRUE(f.Speichern());
        EXPECT_EQ(f.result(), int(mrOk));
    }
    EXPECT_EQ(scalar(QStringLiteral("select PDATUM from KV_PROBE where ID=%1").arg(a)).toDateTime(),
              QDateTime(QDate(2026, 3, 4), QTime(6, 15)));
    EXPECT_EQ(scalar(QStringLiteral("select PDATUM from KV_PROBE where ID=%1").arg(b)).toDateTime(),
              QDateTime(QDate(2026, 3, 4), QTime(7, 40)));
    // Speichern() leaves status 1, whereas "Fertig" writes 2 and closing or taking over a tour
    // means 3.
    EXPECT_EQ(status("KV_TOUR", t), 1);

    // The first window is already destroyed by the end of its block, so this one loads the tour as
    // it was saved.
    TfmTourBearb f(nullptr, db(), 5, true);
    f.Load(t, 0, true);
    f.show();
    boxes.answer = QStringLiteral("Nein");
    // Deleting asks first, and "Nein" must leave the tour in the table. Only the second call,
    // answered "Ja", removes it.
    EXPECT_FALSE(f.TourDel());
    EXPECT_TRUE(exists("KV_TOUR", t));
    boxes.answer = QStringLiteral("Ja");
    EXPECT_TRUE(f.TourDel());
    EXPECT_FALSE(exists("KV_TOUR", t));
    EXPECT_EQ(boxes.texts.first(), QStringLiteral("Tour \"5\" wirklich löschen?"));
}

TEST_P(TourEditorWindow, ATourTakenOverWhileOpenIsRefusedOnSaveAndStaysProcessed)
{
    const int t = tour(twagen(QStringLiteral("TW0306.DAT")), 6);
    const int p = sample(t, member(41), QDateTime(QDate(2026, 3, 6), QTime(6, 0)), 1);
    wert(p, 9, "0");

    TourEditorBoxes boxes;
    TfmTourBearb f(nullptr, db(), 5, true);
    f.Load(t, 0, true);
    f.show();
    QApplication::processEvents();
    select(f, {0}, "HEMM");
    // Makes an unsaved change, so that saving has something to write and its rollback can be
    // checked at the end.
    f.acHemm_NA()->trigger();
    ASSERT_TRUE(f.Modified());

    // another program takes the tour over meanwhile: on the server a second process (isql), the
    // embedded engine holds the file for this process, so there a second attachment
    const QString takeover = QStringLiteral("update KV_TOUR set STATUS=3 where ID=%1").arg(t);
    if (GetParam() == FbMode::Server) {
        kv::fb::Database settings;
        // Fills in the connection data of the test server, which isql needs to reach the same
        // database.
        fb_->configure(settings, path_);
        QProcess isql;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // isql reads user and password from these two variables, so they need not appear among its
        // arguments.
        env.insert(QStringLiteral("ISC_USER"), settings.userName());
        env.insert(QStringLiteral("ISC_PASSWORD"), settings.password());
        isql.setProcessEnvironment(env);
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), settings.dbName()});
        ASSERT_TRUE(isql.waitForStarted());
        // The commit is needed for the editor's side to see the new status. The closed input
        // channel then tells isql that nothing more follows.
        isql.write((takeover + QStringLiteral(";\ncommit;\nexit;\n")).toUtf8());
        isql.closeWriteChannel();
        ASSERT_TRUE(isql.waitForFinished(60000));
        ASSERT_EQ(isql.exitCode(), 0) << isql.readAllStandardError().toStdString();
    } else {
        auto other = otherAttachment();
        kv::fb::Transaction tr(*other, "test", "tr");
        kv::fb::Statement q(*other, tr, takeover);
        q.execute();
        // Without this commit the new status would stay invisible outside the second attachment.
        tr.commit();
    }
    // Makes sure the takeover has arrived; otherwise the refusal below would be tested against an
    // unchanged tour.
    ASSERT_EQ(status("KV_TOUR", t), 3);
    // Saving checks the stored status again and not the one read while loading. It returns false,
    // leaves the window open and keeps status 3; TourFertig() has to refuse in the same way.
    EXPECT_FALSE(f.Speichern());
    QApplication::processEvents();
    ASSERT_FALSE(boxes.texts.isEmpty());
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("Tour 6 kann nicht mehr bearbeitet werden. Sie wurde schon übernommen!"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_NE(f.result(), int(mrOk));
    EXPECT_FALSE(f.TourFertig());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(status("KV_TOUR", t), 3);
    EXPECT_EQ(stored(p, 9).toInt(), 0) << "the sample's values were rolled back with the tour";
    boxes.answer = QStringLiteral("Ja");
    // The refused change is still pending, so closing asks whether to discard it and gets "Ja".
    f.close();
}

TEST_P(TourEditorWindow, AResetProposesReasonOneThenTheEarlierReasonReturns)
{
    QList<kvTourBearb::TAWertKZRec> proposed;
    TfmTourBearb::MarkDialog = [&proposed](QWidget *, kvTourBearb::TAWertKZRec &rec) {
        // Records the proposal before changing it, so `proposed` holds what the window suggested.
        // For marks other than 1 the reason becomes 3, as if the user had picked it; a reset,
        // which is mark 1, keeps the proposed reason.
        proposed << rec;
        if (rec.BKZ != 1)
            rec.BGR = 3;
        return true;
    };
    const int t = tour(twagen(QStringLiteral("TW0307.DAT")), 8);
    const int a = sample(t, member(51), QDateTime(QDate(2026, 3, 7), QTime(6, 0)), 1);
    const int b = sample(t, member(52), QDateTime(QDate(2026, 3, 7), QTime(6, 5)), 2);
    wert(a, 1, "4.0");
    wert(b, 1, "4.2");
    wert(b, 2, "3.4");

    TourEditorBoxes boxes;
    TfmTourBearb f(nullptr, db(), 5, true);
    f.Load(t, 0, true);
    f.show();
    QApplication::processEvents();

    // the whole sample of both rows: no value text, every value marked
    select(f, {rowOf(f, a), rowOf(f, b)}, "LIEF_MOLK");
    // Focus in LIEF_MOLK means the whole sample, whereas focus in a value column such as FETT
    // means that value alone.
    ASSERT_TRUE(f.acWert_Storno()->isEnabled());
    f.acWert_Storno()->trigger();
    // Two rows were selected but the dialog is asked once; its answer then applies to both.
    ASSERT_EQ(proposed.size(), 1);
    EXPECT_TRUE(proposed[0].Probe);
    EXPECT_TRUE(proposed[0].Wert.isEmpty());
    EXPECT_EQ(rowValue(f, b, "P_BKZ").toInt(), 6);
    EXPECT_EQ(rowValue(f, b, "P_BGR").toInt(), 3);
    EXPECT_EQ(rowValue(f, b, "EIW_BKZ").toInt(), 6);
    EXPECT_EQ(rowValue(f, a, "FETT_BKZ").toInt(), 6);

    // a single value of one row carries its text; the reset proposes reason 1
    select(f, {rowOf(f, b)}, "FETT");
    f.acWert_Ruecksetzen()->trigger();
    ASSERT_EQ(proposed.size(), 2);
    EXPECT_FALSE(proposed[1].Probe);
    EXPECT_EQ(proposed[1].PWert, 1);
    EXPECT_EQ(proposed[1].Wert, QStringLiteral("4,20"));
    EXPECT_EQ(proposed[1].BGR, 1);
    EXPECT_EQ(rowValue(f, b, "FETT_BKZ").toInt(), 1);
    EXPECT_EQ(rowValue(f, b, "FETT_BGR").toInt(), 1);
    // Only FETT was reset; EIW keeps the 6 it got from cancelling the whole sample.
    EXPECT_EQ(rowValue(f, b, "EIW_BKZ").toInt(), 6);

    select(f, {rowOf(f, b)}, "FETT");
    // The reason for FETT went from 3 to 1 with the reset. The new mark proposes 3 again and not
    // the current 1.
    f.acWert_SProbe()->trigger();
    ASSERT_EQ(proposed.size(), 3);
    EXPECT_EQ(proposed[2].BGR, 3) << "the reason remembered before the reset";
    EXPECT_EQ(rowValue(f, b, "FETT_BKZ").toInt(), 7);

    EXPECT_TRUE(f.Speichern());
    // The stored marks match the last state of the window: 7 for the value marked again, 6 for the
    // value left cancelled.
    EXPECT_EQ(stored(b, 1, "BKZ").toInt(), 7);
    EXPECT_EQ(stored(b, 2, "BKZ").toInt(), 6);
    EXPECT_EQ(scalar(QStringLiteral("select P_BKZ from KV_PROBE where ID=%1").arg(a)).toInt(), 6);
}

TEST_P(TourEditorWindow, UnbindingFailingPartWayFlagsTheWindowAtTheFirstChange)
{
    const int t = tour(twagen(QStringLiteral("TW0308.DAT")), 9);
    const int a = sample(t, member(61), QDateTime(QDate(2026, 3, 8), QTime(6, 0)), 1);
    const int b = sample(t, member(62), QDateTime(QDate(2026, 3, 8), QTime(6, 5)), 2);
    wert(a, 1, "4.0");
    wert(b, 1, "4.4");
    // the stored values of the second sample refuse to be unbound
    exec(QStringLiteral("create exception E_TOUR_EDITOR_TEST 'gesperrt'"));
    // Unbinding updates the value rows, so this trigger stops it for the second sample while the
    // first one goes through. The exception has to exist before a trigger can name it.
    exec(QStringLiteral("create trigger T_TOUR_EDITOR_TEST for KV_PROBE_AWERTE before update as begin "
                        "if (old.PROBE = %1) then exception E_TOUR_EDITOR_TEST; end").arg(b));

    TourEditorBoxes boxes;
    TfmTourBearb f(nullptr, db(), 5, true);
    f.Load(t, 0, true);
    f.show();
    QApplication::processEvents();
    // (4.0 + 4.4) / 2 = 4.20. Once the first row has lost its value, only 4.4 is left and the mean
    // becomes 4,40.
    EXPECT_EQ(footer(f, "FETT"), QStringLiteral("4,20"));
    select(f, {rowOf(f, a), rowOf(f, b)}, "FETT");
    ASSERT_TRUE(kvguitest::ChildNamed<QAction>(&f, "acBatchLabor_Del")->isEnabled());
    // Works through both rows, the first successfully and the second stopped by the trigger. The
    // error is reported in a box, and the window keeps the half-done state with the first row
    // unbound.
    kvguitest::ChildNamed<QAction>(&f, "acBatchLabor_Del")->trigger();
    QApplication::processEvents();
    ASSERT_FALSE(boxes.texts.isEmpty());
    EXPECT_TRUE(boxes.texts.last().contains(QStringLiteral("gesperrt"))) << boxes.texts.last().toStdString();
    EXPECT_TRUE(f.Modified()) << "the first row changed before the second failed";
    EXPECT_TRUE(rowValue(f, a, "FETT").isNull());
    EXPECT_EQ(rowValue(f, a, "AART").toInt(), 0);
    EXPECT_FALSE(rowValue(f, b, "FETT").isNull());
    EXPECT_EQ(footer(f, "FETT"), QStringLiteral("4,40")) << "the unbound row left the sums";
    boxes.answer = QStringLiteral("Ja");
    // The change of the first row was never committed, so discarding it brings back its stored
    // value as well.
    f.close();
    EXPECT_EQ(stored(a, 1).toDouble(), 4.0) << "cancelled: the unbinding is rolled back";
}

TEST_P(TourEditorWindow, InformationModeOnlyShows)
{
    const int t = tour(twagen(QStringLiteral("TW0309.DAT")), 10);
    sample(t, member(71), QDateTime(QDate(2026, 3, 9), QTime(6, 0)), 1);
    sample(t, member(72), QDateTime(QDate(2026, 3, 9), QTime(6, 10)), 2);
    TfmTourBearb f(nullptr, db(), 5, true);
    // Set before loading, so that the tour opens in information mode from the start.
    f.SetInfomodus(true);
    f.Load(t, 0, true);
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tour - Info"));
    // the remark line only under the focused row
    ASSERT_EQ(f.Rows().RecordCount(), 2);
    f.Rows().First();
    QApplication::processEvents();
    // The focused row is taller by its remark line. When the focus moves to the last row the
    // comparison turns round.
    EXPECT_GT(f.Grid()->RowHeight(0), f.Grid()->RowHeight(1));
    f.Rows().Last();
    QApplication::processEvents();
    EXPECT_LT(f.Grid()->RowHeight(0), f.Grid()->RowHeight(1));
    EXPECT_EQ(f.btnAbbrechen()->text(), QStringLiteral("Ende"));
    EXPECT_FALSE(f.btnOK()->isVisible());
    EXPECT_FALSE(f.btnFertig()->isVisible());
    EXPECT_FALSE(kvguitest::ChildNamed<QPushButton>(&f, "btnTourDel")->isVisible());
    EXPECT_FALSE(f.acWert_Storno()->isVisible());
    tourEditorShot(f, "fm_TourBearb_info");
    // Nothing was changed, so the button closes the window without a question. The test has no box
    // recorder that could answer one.
    f.btnAbbrechen()->click();
    EXPECT_FALSE(f.isVisible());
}

TEST_P(TourEditorWindow, CancellingTheTourMarksEveryRowAndFinishesIt)
{
    kvTourBearb::TAWertKZRec seen;
    // Copies the record as proposed and then chooses reason 2, which must turn up in every sample
    // of the tour.
    TfmTourBearb::MarkDialog = [&seen](QWidget *, kvTourBearb::TAWertKZRec &rec) {
        seen = rec;
        rec.BGR = 2;
        return true;
    };
    const int t = tour(twagen(QStringLiteral("TW0313.DAT")), 14);
    const int a = sample(t, member(95), QDateTime(QDate(2026, 3, 13), QTime(6, 0)), 1);
    const int b = sample(t, member(96), QDateTime(QDate(2026, 3, 13), QTime(6, 5)), 2);
    // Only the first sample has a value. The second one must be cancelled as well, by its sample
    // mark alone.
    wert(a, 1, "4.0");

    TourEditorBoxes boxes;
    TfmTourBearb f(nullptr, db(), 5, true);
    f.Load(t, 0, true);
    f.show();
    QApplication::processEvents();
    f.Actions()->UpdateActions();
    ASSERT_TRUE(kvguitest::ChildNamed<QPushButton>(&f, "btnTourStorno")->isEnabled());
    // The button asks for confirmation, then has the mark dialog supply the reason, marks the
    // samples and finishes the tour. There is no separate save, yet the status is 2 and the window
    // is closed.
    kvguitest::ChildNamed<QPushButton>(&f, "btnTourStorno")->click();
    QApplication::processEvents();
    ASSERT_FALSE(boxes.texts.isEmpty());
    EXPECT_EQ(boxes.texts.first(), QStringLiteral("Tour \"14\" wirklich stornieren?"));
    EXPECT_TRUE(seen.Probe);
    // The proposal already carries mark 6 for whole samples; only the reason is left to the
    // dialog.
    EXPECT_EQ(seen.BKZ, 6);
    EXPECT_EQ(f.result(), int(mrOk));
    EXPECT_EQ(status("KV_TOUR", t), 2);
    for (int p : {a, b}) {
        EXPECT_EQ(scalar(QStringLiteral("select P_BKZ from KV_PROBE where ID=%1").arg(p)).toInt(), 6);
        EXPECT_EQ(scalar(QStringLiteral("select P_BGR from KV_PROBE where ID=%1").arg(p)).toInt(), 2);
    }
    EXPECT_EQ(stored(a, 1, "BKZ").toInt(), 6);
}

TEST_P(TourEditorWindow, BatchModeClosesOnlyWhenNoLaboratoryFileIsOpen)
{
    const int t = tour(twagen(QStringLiteral("TW0311.DAT")), 12);
    const int p = sample(t, member(81), QDateTime(QDate(2026, 3, 11), QTime(6, 0)), 1);
    const int lab = labfile(QStringLiteral("LAB0311.CSV"), QDate(2026, 3, 12), 8);
    // Gives the sample a value from the laboratory file, and this link is what makes the tour wait
    // for the file.
    value(p, batchprobe(lab));

    TourEditorBoxes boxes;
    // With false as the last argument the window works in batch mode, where the finishing button
    // closes the tour and leads to status 3, not 2.
    TfmTourBearb f(nullptr, db(), 5, false);
    f.Load(t, 0, true);
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.btnFertig()->text(), QStringLiteral("Tour abschließen"));
    EXPECT_FALSE(f.Abschliessbar()) << "its laboratory file is still at status 8";
    EXPECT_FALSE(f.btnFertig()->isEnabled());
    // A direct call has to refuse as well, not only the disabled button.
    EXPECT_FALSE(f.TourEnde());

    exec(QStringLiteral("update KV_BATCHLAB set STATUS=9 where ID=%1").arg(lab));
    // The file's status was changed past the window, so the tour is loaded again before the
    // actions are updated.
    f.Load(t, 0, true);
    f.Actions()->UpdateActions();
    EXPECT_TRUE(f.Abschliessbar());
    EXPECT_TRUE(f.btnFertig()->isEnabled());
    f.btnFertig()->click();
    QApplication::processEvents();
    ASSERT_FALSE(boxes.texts.isEmpty());
    EXPECT_EQ(boxes.texts.first(), QStringLiteral("Tour \"12\" wirklich abschließen?"));
    EXPECT_EQ(f.result(), int(mrOk));
    EXPECT_EQ(status("KV_TOUR", t), 3);
}

// "Tour abschließen" with marks not yet saved stores them with the closed state.
TEST_P(TourEditorWindow, ClosingTheTourKeepsItsUnsavedMarks)
{
    // Confirms each mark with reason 2 without opening a dialog.
    TfmTourBearb::MarkDialog = [](QWidget *, kvTourBearb::TAWertKZRec &rec) {
        rec.BGR = 2;
        return true;
    };
    const int t = tour(twagen(QStringLiteral("TW0314.DAT")), 15);
    const int p = sample(t, member(97), QDateTime(QDate(2026, 3, 14), QTime(6, 0)), 1);
    // The file is at status 9 from the start, so nothing blocks closing and the test is only about
    // the mark.
    const int lab = labfile(QStringLiteral("LAB0314.CSV"), QDate(2026, 3, 15), 9);
    value(p, batchprobe(lab));

    TourEditorBoxes boxes;
    TfmTourBearb f(nullptr, db(), 5, false);
    f.Load(t, 0, true);
    f.show();
    QApplication::processEvents();
    select(f, {rowOf(f, p)}, "LIEF_MOLK");
    ASSERT_TRUE(f.acWert_Storno()->isEnabled());
    // The mark exists only in the window at this point; Speichern() is not called anywhere in this
    // test.
    f.acWert_Storno()->trigger();
    EXPECT_EQ(rowValue(f, p, "P_BKZ").toInt(), 6);
    f.Actions()->UpdateActions();
    ASSERT_TRUE(f.btnFertig()->isEnabled());
    // Closing has to write the pending mark and reason along with status 3, or they would be lost
    // when the window closes.
    f.btnFertig()->click();
    QApplication::processEvents();
    EXPECT_EQ(f.result(), int(mrOk)) << boxes.texts.join('\n').toStdString();
    EXPECT_EQ(status("KV_TOUR", t), 3);
    EXPECT_EQ(scalar(QStringLiteral("select P_BKZ from KV_PROBE where ID=%1").arg(p)).toInt(), 6) << "the mark is kept";
    EXPECT_EQ(scalar(QStringLiteral("select P_BGR from KV_PROBE where ID=%1").arg(p)).toInt(), 2);
}

TEST_P(TourEditorWindow, AnotherDairyMovesTheSamplesToItsMemberships)
{
    const int t = tour(twagen(QStringLiteral("TW0312.DAT")), 13);
    const int alt = member(91);
    const int p = sample(t, alt, QDateTime(QDate(2026, 3, 12), QTime(6, 0)), 1);
    // The sample carries the supplier number 91, and the new dairy below gets a member with the
    // same number for it to move to.
    exec(QStringLiteral("update KV_PROBE set ORG_LNR=91 where ID=%1").arg(p));
    // dairy 4400 with its own member 91
    exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(4400,'Meierei',0)"));
    // The dairy's ID is 4400 but its number is 44. ChangeMolkerei() takes the ID, while the header
    // shows the number.
    exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(4400,44,1,'2020-01-01',0)"));
    exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(4401,'L91',0)"));
    exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(4401,'2020-01-01',4400,0)"));
    const int neu = gen("KV_LIEF_MOLK");
    exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(%1,4400,4401,91,'2020-01-01',1,0)").arg(neu));

    TourEditorBoxes boxes;
    TfmTourBearb f(nullptr, db(), 5, true);
    f.Load(t, 0, true);
    f.show();
    // Choosing the current dairy returns false and leaves the window unmodified.
    EXPECT_FALSE(f.ChangeMolkerei(3)) << "the dairy it has already";
    EXPECT_FALSE(f.Modified());
    EXPECT_TRUE(f.ChangeMolkerei(4400));
    EXPECT_TRUE(f.Modified());
    EXPECT_EQ(f.Kopf().FieldByName("MOLKEREI_NR")->AsInteger(), 44);
    EXPECT_EQ(rowValue(f, p, "LIEF_MOLK").toInt(), neu);
    // The new dairy and membership reach the database only here; both are checked in the tables
    // afterwards.
    EXPECT_TRUE(f.TourFertig());
    EXPECT_EQ(scalar(QStringLiteral("select LIEF_MOLK from KV_PROBE where ID=%1").arg(p)).toInt(), neu);
    EXPECT_EQ(scalar(QStringLiteral("select MOLKEREI from KV_TOUR where ID=%1").arg(t)).toInt(), 4400);
}

INSTANTIATE_TEST_SUITE_P(Embedded, TourEditorWindow, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, TourEditorWindow, ::testing::Values(FbMode::Server), fbModeName);

// The tour windows behind the program's central data module, on a product database of their own,
// user "ADM" logged in by a settings file of their own (a layout is stored per user);
// run() writes one statement in a transaction of its own.
class TourEditorEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The user has to be in the settings before the data module is created, as that is where
        // the login takes place.
        settings_.ini.WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QStringLiteral("ADM"));
        // The database is named after the running test, so the tests of this fixture do not share
        // data.
        path_ = freshProductDatabase(fb_, QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower());
        dm_ = std::make_unique<DmDB>(fb_, path_);
        ASSERT_TRUE((*dm_)->DataModuleCreate()) << recorded_.shown.join('\n').toStdString();
    }
    void run(const QString &sql)
    {
        kv::fb::Transaction tr(dmDB->db, "test", "tr");
        kv::fb::Statement q(dmDB->db, tr, sql);
        q.execute();
        tr.commit();
    }
    // Members are destroyed in reverse order, so dm_ goes first while its settings, box recorder
    // and database server still exist. Keep dm_ last when adding members.
    FbDatabase fb_{FbMode::Embedded};
    QString path_;
    RecordedBoxes recorded_;
    OwnSettings settings_;
    std::unique_ptr<DmDB> dm_;
};

// "Auswahl P-Datum für gesamte Tour" behind the central data module: its date dialog refuses a day
// in the future or before 2011 by the program's own date rules and stays open; a day within them
// re-dates the tour.
TEST_F(TourEditorEntry, TheSamplingDayOfTheWholeTourKeepsTheDateRange)
{
    // Tanker file, tour and sample are inserted in this order because each row refers to the one
    // before it.
    for (const char *sql : {"insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(9201,'TW0311.DAT',0)",
                            "insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(9202,9201,12,0,3,0)",
                            "insert into KV_PROBE(ID,LIEF_MOLK,PDATUM,TOUR,PNR_TW,JOB) values(9203,0,'2026-03-10 06:00:00',9202,1,0)"})
        run(QString::fromLatin1(sql));
    TfmTourBearb f(nullptr, dmDB->db, 5, true);
    f.Load(9202, 0, true);
    f.show();
    BoxRecorder boxes;
    bool driven = false;
    // Has to be registered before the action is triggered, because trigger() returns only when the
    // modal dialog has closed. `driven` then shows that the dialog really came up.
    OnNextModal<TfmAuswDatum>([&](QWidget *w) {
        auto *dlg = static_cast<TfmAuswDatum *>(w);
        EXPECT_EQ(dlg->lDatum->text(), QStringLiteral("P-Datum"));
        for (const QString &day : {QDate::currentDate().addYears(4).toString(QStringLiteral("dd.MM.yyyy")), QStringLiteral("01.01.1999")}) {
            dlg->edDatum->setText(day);
            // setText() does not emit textEdited, so the signal is sent by hand to make the dialog
            // treat the text as typed.
            emit dlg->edDatum->textEdited(dlg->edDatum->text());
            dlg->btnOK->click();
            EXPECT_TRUE(dlg->isVisible()) << day.toStdString();
        }
        dlg->edDatum->setText(QStringLiteral("05.03.2026"));
        emit dlg->edDatum->textEdited(dlg->edDatum->text());
        dlg->btnOK->click();
        driven = true;
    });
    kvguitest::ChildNamed<QAction>(&f, "acAuswPDatum")->trigger();
    EXPECT_TRUE(driven);
    // One message for each refused day, in the order tried: first four years ahead, then 1999. The
    // accepted day must not add a third.
    EXPECT_EQ(boxes.texts, (QStringList{QStringLiteral("P-Datum liegt in der Zukunft!"), QStringLiteral("P-Datum muss >= \"01.01.11\" !")}));
    EXPECT_EQ(f.Kopf().FieldByName("PDATUM")->AsString(), QStringLiteral("05.03.26"));
}

// Through the program's entry routine and the selection's hook, behind the central data module.
TEST_F(TourEditorEntry, OpensThroughTheEntryRoutineAndTheHook)
{
    // The call by entry number further down works only after the routines have been registered.
    kvToursEntries::RegisterEntries();
    run(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(9101,'TW0310.DAT',0)"));
    run(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(9102,9101,11,0,3,0)"));
    run(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,PDATUM,TOUR,PNR_TW,JOB) values(9103,0,'2026-03-10 06:00:00',9102,1,0)"));
    run(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,JOB) values(9104,9103,1,4.05,0)"));

    QStringList titles;
    // Prepares for the next modal editor only, so it is called again before each opening. It waits
    // until the window has settled, notes title and row count, and cancels, which lets the
    // blocking call return.
    const auto driveAndClose = [&titles](const char *shot) {
        kvguitest::OnNextModal<TfmTourBearb>([&titles, shot](QWidget *shown) {
            kvguitest::WhenSettled(shown, [&titles, shot] {
                auto *form = qobject_cast<TfmTourBearb *>(QApplication::activeModalWidget());
                ASSERT_NE(form, nullptr);
                titles << form->windowTitle();
                EXPECT_EQ(form->Rows().RecordCount(), 1);
                form->resize(1280, 760);
                tourEditorShot(*form, shot);
                form->btnAbbrechen()->click();
            });
        });
    };
    driveAndClose("fm_TourBearb_entry");
    EXPECT_EQ(kvWindowMessages::Call(kvWindowMessages::TEntry::TourBearb, 9102, 0), 0);
    driveAndClose("fm_TourBearb_hook_info");
    // Mode 1 opens the same tour for information only, as the second title shows. The result is
    // false because the window was closed without saving.
    EXPECT_FALSE(lab_tours_ui::OpenTourEditor(nullptr, 9102, 1));
    ASSERT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles[0].startsWith(QStringLiteral("Tour bearbeiten")));
    EXPECT_EQ(titles[1], QStringLiteral("Tour - Info"));
    // Entries and opener are registered for the whole process, so they are removed again before
    // other tests run.
    kvWindowMessages::UnregisterAll();
    lab_tours_ui::SetTourEditorOpener({});
}

// "Anzeige einstellen" in "Tour - Info": the fields the user leaves out of a tab's layout go from the
// grid, the layout is stored as the user's (kind 13) and the window shows it so when it opens again.
TEST_F(TourEditorEntry, TourInfoStoresTheLayoutTheUserSetsUp)
{
    run(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(9301,'TW0312.DAT',0)"));
    run(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(9302,9301,13,1,3,0)"));
    run(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,PDATUM,TOUR,PNR_TW,JOB) values(9303,0,'2026-03-10 06:00:00',9302,1,0)"));
    // The value IDs are built from the sample and the kind: 9303 * 10 + 1 = 93031 for fat and
    // 93032 for protein.
    for (const auto &[art, wert] : {std::pair{1, 4.05}, std::pair{2, 3.41}})
        run(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,JOB) values(%1,9303,%2,%3,0)").arg(9303 * 10 + art).arg(art).arg(wert));
    const auto shown = [](TfmInfoTour &f, const char *field) {
        return kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vTour")->ColumnVisible(kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vTour")->Model()->ColumnOfField(QString::fromLatin1(field)));
    };
    {
        TfmInfoTour f(nullptr, dmDB->db);
        f.LoadTour(9302, 0);
        f.show();
        // Tab 1 has list kind 13, and the layout is later looked up in the table under this TYP.
        kvguitest::ChildNamed<QTabBar>(&f, "tcTour")->setCurrentIndex(1);
        ASSERT_TRUE(shown(f, "FETT"));
        bool chooser = false;
        // The hook is static and its lambda captures local variables by reference, so it is reset
        // right after the click.
        TcxListenContainer::OnChooserShown() = [&](TfmCxListenEditor &dlg) {
            chooser = true;
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Anzeige einstellen"));
            ThvsCheckTreeView *tree = dlg.Tree();
            // A std::function, since the lambda calls itself for the children. It visits the whole
            // tree and unticks just the nodes whose data is exactly FETT; fields such as EIW stay
            // ticked.
            std::function<void(QTreeWidgetItem *)> untick = [&](QTreeWidgetItem *it) {
                if (auto *n = tree->Node(it); n->DataText == QLatin1String("FETT"))
                    n->SetChecked(false);
                for (int i = 0; i < it->childCount(); ++i)
                    untick(it->child(i));
            };
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                untick(tree->topLevelItem(i));
            // Save() stores the layout; accept() then closes the dialog so that the click can
            // return.
            dlg.Save();
            dlg.accept();
        };
        kvguitest::ChildNamed<QPushButton>(&f, "acSetupAnzeige")->click();
        TcxListenContainer::OnChooserShown() = nullptr;
        EXPECT_TRUE(chooser);
        EXPECT_FALSE(shown(f, "FETT"));
        EXPECT_TRUE(shown(f, "EIW"));
    }
    const QString stored = DmScalar(QStringLiteral("select FELDER from KV_LISTENCONT where TYP=13 and NAME='Inh.'")).toString();
    // The fields are stored one to a line. Splitting them allows a comparison of whole names, so a
    // longer name that starts with FETT would not count as FETT.
    const QStringList fields = stored.split(QRegularExpression(QStringLiteral("[\r\n]+")));
    EXPECT_FALSE(fields.contains(QStringLiteral("FETT"))) << stored.toStdString();
    EXPECT_TRUE(fields.contains(QStringLiteral("EIW"))) << stored.toStdString();
    TfmInfoTour again(nullptr, dmDB->db);
    again.LoadTour(9302, 0);
    // A new window has to be switched to the tab again before its layout can be checked.
    kvguitest::ChildNamed<QTabBar>(&again, "tcTour")->setCurrentIndex(1);
    EXPECT_FALSE(shown(again, "FETT")) << "the stored layout";
    EXPECT_TRUE(shown(again, "EIW"));
}

} // namespace
