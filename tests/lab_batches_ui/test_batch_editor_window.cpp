// The laboratory-batch editor driven as a user would, on batches as the tanker and analyser
// imports leave them (embedded and server): loading with footers and filter tabs, marks on
// three rows, "Fertig" separating the samples without tour, the examination date of the whole
// batch, "trennen" with a second file's values, a save made to fail, "Batch abschließen" with a
// pending edit and a separation, a batch taken over by another program while open, and the
// information mode.
#include "foundation/kvException.h"
#include "foundation/kvWindowMessages.h"
#include "foundation_ui/layout_chooser.h"
#include "lab/batches/ui/fm_Laborwerte.h"
#include "lab_tours_ui/tours_ui_db.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// Drives the batch editor through its actions and buttons and compares what the grid shows with
// what reaches the database. A test takes its batch from importBatch, opens the editor with
// showBatch or by loading and showing it directly, finds rows by their field values and selects
// them before it triggers an action. Message boxes are collected with a prepared answer, so both
// the questions and their absence can be checked. Row numbers are positions in the grid as
// filtered at that moment, so they are looked up again for each new editor.
class BatchEditorWindow : public ToursUiDb {
protected:
    void TearDown() override
    {
        // The dialog hook is static and outlives the editor, so a later test would inherit the
        // answer given by storno if it were left in place.
        TfmLaborwerte::MarkDialog = nullptr;
        ToursUiDb::TearDown();
    }
    // Three suppliers sampled on 10 March on one tour, and an analyser file of the 11th with
    // their three barcodes and one barcode no tour knows; the batch.
    int importBatch()
    {
        const QDate d(2026, 3, 10);
        const int m = dairy(77);
        for (int l : {701, 702, 703})
            supplier(m, l);
        // The last figures appear in the editor's MMENGE as a tenth: 1000, 1200 and 800 become
        // 100, 120 and 80, on which the footer checks rest.
        tours_ = importTanker(QStringLiteral("TW0310.DAT"), {makHeader(4, 1, 1, 77, d, QStringLiteral("0500")),
                                                             makSample(701, QStringLiteral("0510"), QStringLiteral("77000001"), 40, 1000),
                                                             makSample(702, QStringLiteral("0520"), QStringLiteral("77000002"), 40, 1200),
                                                             makSample(703, QStringLiteral("0530"), QStringLiteral("77000003"), 40, 800)});
        EXPECT_EQ(tours_.size(), 1);
        return importLab(QStringLiteral("LAB0311.DAT"), d.addDays(1), {"77000001", "77000002", "77000003", "77999999"});
    }
    // the editor on the batch, shown
    static void showBatch(TfmLaborwerte &f, int lab)
    {
        // The rows are loaded before the window is shown, and the pending events are processed
        // afterwards, so the tests read a grid that has finished its first layout.
        f.Load(lab, 0, true);
        f.show();
        QApplication::processEvents();
    }
    // Gives the id of the tour sample carrying the barcode, which is the value the editor holds in
    // PROBE. The barcode's number is in a table of its own, hence the join.
    int sampleOf(const char *barcode)
    {
        return scalar(QStringLiteral("select P.ID from KV_PROBE P join KV_BARCODE B on B.ID=P.BARCODE where B.NUMMER='%1'")
                          .arg(QLatin1String(barcode))).toInt();
    }
    // Searches the rows the grid shows at present and returns the first match, or -1 if the
    // current filter hides the row or no row has the value. Callers that go on to select the row
    // rely on its not being -1.
    static int rowOf(TfmLaborwerte &f, const char *field, const QVariant &v)
    {
        for (int r = 0; r < f.Grid()->Model()->rowCount(); ++r)
            if (f.Grid()->Model()->RowValue(r, QString::fromLatin1(field)) == v)
                return r;
        return -1;
    }
    // An empty PROBE marks an analysed sample to which no tour sample belongs. In a batch of
    // importBatch that is the row of barcode 77999999, until another row is separated.
    static int rowWithoutTour(TfmLaborwerte &f)
    {
        for (int r = 0; r < f.Grid()->Model()->rowCount(); ++r)
            if (f.Grid()->Model()->RowValue(r, QStringLiteral("PROBE")).isNull())
                return r;
        return -1;
    }
    // Selects whole rows with the current cell in the given column, as an action may depend on
    // both. The list of rows must not be empty, because its first entry becomes the current row.
    static void select(TfmLaborwerte &f, const QList<int> &rows, const char *field)
    {
        auto *view = f.Grid()->View();
        const int c = f.Grid()->Model()->ColumnOfField(QString::fromLatin1(field));
        // A failed ASSERT leaves this helper alone; the calling test goes on and reports its own
        // failures.
        ASSERT_GE(c, 0) << field;
        view->setCurrentIndex(f.Grid()->IndexOf(rows.first(), c));
        // Setting the current cell may already select something. clearSelection drops that but
        // keeps the current cell, which clear would lose.
        view->selectionModel()->clearSelection();
        for (int r : rows)
            view->selectionModel()->select(f.Grid()->IndexOf(r, c), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Brings the enabled state of the actions up to date with the new selection, so that the
        // callers can check isEnabled straight away.
        f.Actions()->UpdateActions();
    }
    static void storno(TfmLaborwerte &f, const QList<int> &rows)
    {
        TfmLaborwerte::MarkDialog = [](QWidget *, TAWertKZRec &rec) {
            rec.BGR = 3;
            return true;
        };
        select(f, rows, "LIEF_MOLK");
        ASSERT_TRUE(f.acWert_Storno()->isEnabled());
        f.acWert_Storno()->trigger();
    }
    // The tours of the last importBatch, kept for tests that change their status or add a sample
    // to them.
    QList<int> tours_;
};

// Follows one batch from loading to saving: header, footers and filter tabs first, then the marks
// on three rows in the grid, and at last the same marks in the tables.
TEST_P(BatchEditorWindow, LoadsWithFootersAndTabsThenStornoOnThreeRowsIsSaved)
{
    const int lab = importBatch();
    ASSERT_GT(lab, 0);
    TourBoxes boxes;
    TfmLaborwerte f(nullptr, db(), 5, true);
    showBatch(f, lab);
    // the caption names the file and its examination day
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Labordatei bearbeiten \\(LAB0311\\.DAT, \\d\\d\\.\\d\\d\\.\\d\\d\\)$"))
                    .match(f.windowTitle())
                    .hasMatch())
        << f.windowTitle().toStdString();
    ASSERT_EQ(f.Rows().RecordCount(), 4);
    EXPECT_EQ(f.Kopf().FieldByName(QStringLiteral("BATCH_LABOR"))->AsString(), QStringLiteral("LAB0311.DAT"));
    // Loading alone must not count as a change.
    EXPECT_FALSE(f.Modified());
    EXPECT_FALSE(f.SeparatedPart());
    // isVisibleTo asks for the label's own state within the form, whether or not the window is on
    // the screen.
    EXPECT_FALSE(kvguitest::ChildNamed<QLabel>(&f, "lGetrennterDatenteil")->isVisibleTo(&f));
    EXPECT_TRUE(kvguitest::ChildNamed<QAction>(&f, "acLaborBatchDel")->isEnabled());
    EXPECT_EQ(f.btnFertig()->text(), QStringLiteral("Fertig"));
    // fat 4.1 and protein 3.4 in every row; no cell count in the file
    EXPECT_EQ(f.FooterText(QStringLiteral("FETT")), QStringLiteral("4,10"));
    EXPECT_EQ(f.FooterText(QStringLiteral("EIW")), QStringLiteral("3,40"));
    EXPECT_EQ(f.FooterText(QStringLiteral("ZELLEN")), QString());
    // The average of the rows that have a quantity: (100 + 120 + 80) / 3 = 100. The row without a
    // tour sample has none and does not pull it down to 75.
    EXPECT_EQ(f.FooterText(QStringLiteral("MMENGE")), QStringLiteral("100,0"));
    // The grid's footer cell must show the same text as the editor's own calculation.
    EXPECT_EQ(f.Grid()->FooterText(f.Grid()->Model()->ColumnOfField(QStringLiteral("FETT"))), QStringLiteral("4,10"));
    EXPECT_TRUE(f.Grid()->FooterVisible());
    tourShot(&f, QStringLiteral("fm_Laborwerte"));
    // "Fehler": the batch sample without tour sample; the footer only without a filter
    f.findChild<QTabBar *>("tcFilter")->setCurrentIndex(2);
    QApplication::processEvents();
    EXPECT_EQ(f.Rows().RecordCount(), 1);
    EXPECT_TRUE(f.Rows().FieldByName(QStringLiteral("PROBE"))->IsNull());
    EXPECT_FALSE(f.Grid()->FooterVisible());
    tourShot(&f, QStringLiteral("fm_Laborwerte_fehler"));
    f.findChild<QTabBar *>("tcFilter")->setCurrentIndex(1);
    QApplication::processEvents();
    // No sample of this batch is a multiple one, so the tab is empty, and even then the footer
    // stays hidden.
    EXPECT_EQ(f.Rows().RecordCount(), 0);
    EXPECT_FALSE(f.Grid()->FooterVisible());
    f.findChild<QTabBar *>("tcFilter")->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_EQ(f.Rows().RecordCount(), 4);
    EXPECT_TRUE(f.Grid()->FooterVisible());

    // "Stornieren" on the supplier column of three rows, one of them without tour sample
    const int p1 = sampleOf("77000001"), p2 = sampleOf("77000002"), p3 = sampleOf("77000003");
    // Looked up after the filter is back on the first tab, because the positions on the other tabs
    // would name different rows.
    const int r1 = rowOf(f, "PROBE", p1), r2 = rowOf(f, "PROBE", p2), r0 = rowWithoutTour(f);
    ASSERT_GE(r1, 0);
    ASSERT_GE(r2, 0);
    ASSERT_GE(r0, 0);
    storno(f, {r1, r2, r0});
    EXPECT_TRUE(f.Modified());
    for (int r : {r1, r2, r0}) {
        // The cancel mark is 6 in the BKZ fields, and the reason 3 given by the replaced dialog
        // arrives in the BGR fields.
        EXPECT_EQ(f.Grid()->Model()->RowValue(r, QStringLiteral("FETT_BKZ")).toInt(), 6) << r;
        EXPECT_EQ(f.Grid()->Model()->RowValue(r, QStringLiteral("EIW_BGR")).toInt(), 3) << r;
    }
    EXPECT_EQ(f.Grid()->Model()->RowValue(r1, QStringLiteral("P_BKZ")).toInt(), 6);
    EXPECT_EQ(f.Grid()->Model()->RowValue(r2, QStringLiteral("P_BKZ")).toInt(), 6);
    // P_BKZ belongs to the tour sample; where there is none, the values are marked but this field
    // stays empty.
    EXPECT_TRUE(f.Grid()->Model()->RowValue(r0, QStringLiteral("P_BKZ")).isNull());
    tourShot(&f, QStringLiteral("fm_Laborwerte_storno"));
    ASSERT_TRUE(f.btnOK()->isEnabled());
    f.btnOK()->click();
    EXPECT_EQ(f.ModalResult(), mrOk);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
    // The third supplier's sample is in the list although it was not selected, so a mark that
    // spread too far would make this 3.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE where P_BKZ=6 and ID in (%1,%2,%3)").arg(p1).arg(p2).arg(p3)), 2);
    // Three cancelled rows with a fat and a protein value each give 6, including the row without a
    // tour sample.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE W join KV_BATCHPROBE B on B.ID=W.BATCHPROBE "
                                   "where B.BATCHLAB=%1 and W.BKZ=6").arg(lab)), 6);
    // The first save moves the batch from status 0 to 1.
    EXPECT_EQ(status("KV_BATCHLAB", lab), 1);
}

// The layouts' field chooser offers no id, kind, barcode time mark, previous value, raw lactose
// or fat-free value, nor the remark; a layout chosen empty still shows the row's number, the
// supplier and the multiple-sample mark.
TEST_P(BatchEditorWindow, TheChooserOffersNoIdsAndAnEmptyLayoutKeepsNumberAndSupplier)
{
    const int lab = importBatch();
    ASSERT_GT(lab, 0);
    TourBoxes boxes;
    TfmLaborwerte f(nullptr, db(), 5, true);
    showBatch(f, lab);
    QStringList offered;
    // the emptied layout is not the next test's
    const auto answered = kvguitest::ChoosersAnswered(false, {QStringLiteral("Anzeige Labardatei bearbeiten - Labordatei")}, &offered);
    QAction *chooser = nullptr;
    // The chooser is reached as a user reaches it, through an action of the grid view, which is
    // found by its caption.
    for (QAction *a : f.Grid()->View()->actions())
        if (a->text() == QLatin1String("Anzeige Einstellen"))
            chooser = a;
    ASSERT_NE(chooser, nullptr);
    chooser->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(offered.contains(QStringLiteral("FETT"))) << offered.join(QLatin1Char(' ')).toStdString();
    // The last three names are also those that must stay visible below: what the chooser does not
    // offer cannot be taken away with it.
    for (const char *never : {"PROBE", "BATCHPROBE", "TOUR_ID", "LIEFERANT_ID", "AART", "BARCODE_KZEIT", "VFETT", "VKEIME_O1", "VMMENGE",
                              "LAKT", "FFT_BKZ", "FEHLER", "UERGEBNIS", "LFDNR", "LIEF_MOLK", "MPROBE"})
        EXPECT_FALSE(offered.contains(QLatin1String(never))) << never;
    QStringList shown;
    for (const kvui::TkvColumn &c : f.Grid()->Model()->Columns())
        if (c.Visible)
            shown << c.FieldName.toUpper();
    for (const char *always : {"LFDNR", "LIEF_MOLK", "MPROBE"})
        EXPECT_TRUE(shown.contains(QLatin1String(always))) << always << " in " << shown.join(QLatin1Char(' ')).toStdString();
    // Proves that the layout really was emptied; otherwise the three columns above might be there
    // just because nothing had changed.
    EXPECT_FALSE(shown.contains(QStringLiteral("FETT"))) << shown.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
}

// Opens both tour dialogs from the row without a tour sample and closes them unanswered. Their
// titles show which direction each was opened in.
TEST_P(BatchEditorWindow, TheTourDialogsOpenInTheirLaboratoryDirection)
{
    const int lab = importBatch();
    ASSERT_GT(lab, 0);
    TourBoxes boxes;
    TfmLaborwerte f(nullptr, db(), 5, true);
    showBatch(f, lab);
    const int row = rowWithoutTour(f);
    ASSERT_GE(row, 0);
    select(f, {row}, "LIEF_MOLK");
    ASSERT_TRUE(kvguitest::ChildNamed<QAction>(&f, "acTWTour_AuswProbe")->isEnabled());
    QStringList titles;
    // Each call prepares for one dialog, so it is repeated before every trigger. The trigger
    // blocks until the dialog is closed, which leaves no later moment to do it.
    const auto closeNext = [&titles] {
        kvguitest::OnNextModal([&titles](QWidget *w) {
            titles << w->windowTitle();
            tourShot(w, QStringLiteral("batch_") + QString::fromLatin1(w->metaObject()->className()));
            w->close();
        });
    };
    closeNext();
    kvguitest::ChildNamed<QAction>(&f, "acTWTour_AuswProbe")->trigger();
    closeNext();
    kvguitest::ChildNamed<QAction>(&f, "acTWTour_Add")->trigger();
    // a tour sample is chosen for the batch sample, and the tour is joined to this batch's samples
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Tourenprobe auswählen"), QStringLiteral("Tour zuordnen")}));
    // Dialogs closed without a choice leave the batch unchanged.
    EXPECT_FALSE(f.Modified());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
}

// Finishes a batch with one unknown barcode and agrees to the separation. The batch splits into
// itself with three samples and a new part with one; the part is then opened and finished in its
// turn.
TEST_P(BatchEditorWindow, FertigSeparatesTheSamplesWithoutTourAndThePartStays)
{
    const int lab = importBatch();
    TourBoxes boxes;
    // "Ja" accepts the separation; tests that answer "Nein" keep the batch whole.
    boxes.answer = QStringLiteral("Ja");
    {
        // This editor lives in a block of its own, so it is gone before the tables are read and
        // the part is opened.
        TfmLaborwerte f(nullptr, db(), 5, true);
        f.Load(lab, 0, true);
        f.show();
        ASSERT_TRUE(f.btnFertig()->isEnabled());
        f.btnFertig()->click();
        EXPECT_EQ(f.ModalResult(), mrOk);
    }
    ASSERT_EQ(boxes.texts, QStringList{QStringLiteral("Batchproben trennen")});
    EXPECT_EQ(status("KV_BATCHLAB", lab), 8);
    // ID_HAUPT of the separated part points to the batch it came from, which is how the new batch
    // is found.
    const int part = scalar(QStringLiteral("select ID from KV_BATCHLAB where ID_HAUPT=%1").arg(lab)).toInt();
    ASSERT_GT(part, 0);
    EXPECT_EQ(status("KV_BATCHLAB", part), 1);
    EXPECT_EQ(scalar(QStringLiteral("select BATCH_LABOR from KV_BATCHLAB where ID=%1").arg(part)).toString(), QStringLiteral("LAB0311.DAT"));
    // One and three samples make up the four of the file, so none was lost or copied by the split.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BATCHPROBE where BATCHLAB=%1").arg(part)), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BATCHPROBE where BATCHLAB=%1").arg(lab)), 3);

    // the separated part: marked, never deletable, finished without the question
    boxes.texts.clear();
    TfmLaborwerte f(nullptr, db(), 5, true);
    showBatch(f, part);
    EXPECT_TRUE(f.SeparatedPart());
    EXPECT_TRUE(kvguitest::ChildNamed<QLabel>(&f, "lGetrennterDatenteil")->isVisibleTo(&f));
    EXPECT_EQ(kvguitest::ChildNamed<QLabel>(&f, "lGetrennterDatenteil")->text(), QStringLiteral("zurückgestellte Labordaten"));
    EXPECT_FALSE(kvguitest::ChildNamed<QAction>(&f, "acLaborBatchDel")->isEnabled());
    EXPECT_FALSE(kvguitest::ChildNamed<QPushButton>(&f, "btnDel")->isEnabled());
    ASSERT_EQ(f.Rows().RecordCount(), 1);
    tourShot(&f, QStringLiteral("fm_Laborwerte_getrennt"));
    f.btnFertig()->click();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(status("KV_BATCHLAB", part), 8);
}

// The samples are of 10 March and the file of the 11th. The 9th is before the sampling and the
// 16th is six days after it, so both are refused; the 15th, five days after it, is accepted and
// saved.
TEST_P(BatchEditorWindow, TheExaminationDateLiesBetweenTheSamplingDayAndTheRunTime)
{
    const int lab = importBatch();
    TourBoxes boxes;
    TfmLaborwerte f(nullptr, db(), 5, true);
    f.Load(lab, 0, true);
    f.show();
    ASSERT_EQ(f.Rows().RecordCount(), 4);
    EXPECT_EQ(f.Kopf().FieldByName(QStringLiteral("UDATUM"))->AsDate(), QDate(2026, 3, 11));
    struct Case {
        QDate day;
        const char *message;
    } cases[] = {
        {QDate(2026, 3, 9), "P-Datum muss <= U-Datum sein!"},
        {QDate(2026, 3, 16), "Die max. Probelaufzeit, Diff. P-Datum - U-Datum, ist überschritten."},
    };
    for (const Case &c : cases) {
        boxes.texts.clear();
        // A refusal returns false, shows exactly one message and leaves the header's date as it
        // was, so each case starts from 11 March.
        EXPECT_FALSE(f.ChangeUDatum(c.day));
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_EQ(boxes.texts.first(), QString::fromUtf8(c.message));
        EXPECT_EQ(f.Kopf().FieldByName(QStringLiteral("UDATUM"))->AsDate(), QDate(2026, 3, 11));
    }
    boxes.texts.clear();
    EXPECT_TRUE(f.ChangeUDatum(QDate(2026, 3, 15)));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f.Kopf().FieldByName(QStringLiteral("UDATUM"))->AsDate(), QDate(2026, 3, 15));
    EXPECT_TRUE(f.Modified());
    f.btnOK()->click();
    EXPECT_EQ(f.ModalResult(), mrOk);
    // The changed day is stored with the batch itself, not just held in the editor.
    EXPECT_EQ(scalar(QStringLiteral("select UDATUM from KV_BATCHLAB where ID=%1").arg(lab)).toDate(), QDate(2026, 3, 15));
}

// Gives the first supplier's sample a value from another laboratory file as well, then separates
// the row. The row must lose its tour data and the other file's value must lose its link to the
// tour sample, while no measured value is deleted.
TEST_P(BatchEditorWindow, TrennenDetachesTheValuesOfASecondFile)
{
    const int lab = importBatch();
    const int p1 = sampleOf("77000001");
    // the same sample's cell count measured in a second file
    const int lab2 = labfile(QStringLiteral("LAB0312.DAT"), QDate(2026, 3, 12));
    const int bp2 = batchprobe(lab2);
    // Bound both to the tour sample of the first file and to a batch sample of the second; this
    // double link is what makes the value show up in the first batch. ART 5 is the cell count, as
    // the ZELLEN footer below shows.
    exec(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,BATCHPROBE,ART,WERT,JOB) values(gen_id(KV_PROBE_AWERTE,1),%1,%2,5,150000,0)").arg(p1).arg(bp2));
    TourBoxes boxes;
    TfmLaborwerte f(nullptr, db(), 5, true);
    showBatch(f, lab);
    EXPECT_EQ(f.FooterText(QStringLiteral("ZELLEN")), QStringLiteral("150.000"));
    const int r1 = rowOf(f, "PROBE", p1);
    ASSERT_GE(r1, 0);
    select(f, {r1}, "FETT");
    ASSERT_TRUE(kvguitest::ChildNamed<QAction>(&f, "acTWTour_Del")->isEnabled());
    kvguitest::ChildNamed<QAction>(&f, "acTWTour_Del")->trigger();
    EXPECT_TRUE(f.Modified());
    // Found by its running number, because PROBE is empty after the separation and no longer
    // identifies the row.
    ASSERT_TRUE(f.Rows().Locate(QStringLiteral("LFDNR"), f.Grid()->Model()->RowValue(r1, QStringLiteral("LFDNR"))));
    EXPECT_TRUE(f.Rows().FieldByName(QStringLiteral("PROBE"))->IsNull());
    EXPECT_TRUE(f.Rows().FieldByName(QStringLiteral("LIEF_MOLK"))->IsNull());
    EXPECT_TRUE(f.Rows().FieldByName(QStringLiteral("MMENGE"))->IsNull());
    EXPECT_FALSE(f.Rows().FieldByName(QStringLiteral("FETT"))->IsNull()) << "the file's own value stays";
    EXPECT_EQ(f.FooterText(QStringLiteral("MMENGE")), QStringLiteral("100,0")) << "(120 + 80) / 2";
    f.btnOK()->click();
    EXPECT_EQ(f.ModalResult(), mrOk);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
    // Counts over both files: fat and protein of this batch and the cell count of the second have
    // all let go of the tour sample.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1").arg(p1)), 0);
    // The second file's value still exists and still belongs to its own batch sample; it has
    // merely lost the tour sample.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where BATCHPROBE=%1 and PROBE is null").arg(bp2)), 1);
}

// Uses a database trigger to break the save halfway, then checks that the tables are untouched and
// that the editor still holds the marks for another attempt.
TEST_P(BatchEditorWindow, ASaveMadeToFailWritesNothingAndKeepsTheEditorOpen)
{
    const int lab = importBatch();
    const int p1 = sampleOf("77000001");
    exec(QStringLiteral("create exception KV_TEST_REFUSED 'refused by test'"));
    // Fires as soon as a tour sample is to be stored with the cancel mark 6, which is exactly what
    // the storno below leads to.
    exec(QStringLiteral("create trigger KV_TEST_REFUSE for KV_PROBE before update as begin if (new.P_BKZ = 6) then exception KV_TEST_REFUSED; end"));
    TourBoxes boxes;
    TfmLaborwerte f(nullptr, db(), 5, true);
    f.Load(lab, 0, true);
    f.show();
    storno(f, {rowOf(f, "PROBE", p1)});
    f.btnOK()->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.first().contains(QStringLiteral("refused by test"))) << boxes.texts.first().toStdString();
    // The button must not end the editor with mrOk, and the changes must still count as unsaved,
    // or the user would lose them on closing.
    EXPECT_NE(f.ModalResult(), mrOk);
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.Modified());
    // Status 0 and no marked value show that nothing from the failed attempt stayed behind, not
    // even the parts written before the trigger fired.
    EXPECT_EQ(status("KV_BATCHLAB", lab), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE W join KV_BATCHPROBE B on B.ID=W.BATCHPROBE "
                                   "where B.BATCHLAB=%1 and W.BKZ=6").arg(lab)), 0);
    // the rows are still there: with the trigger gone the same save goes through
    exec(QStringLiteral("drop trigger KV_TEST_REFUSE"));
    boxes.texts.clear();
    f.btnOK()->click();
    EXPECT_EQ(f.ModalResult(), mrOk);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select P_BKZ from KV_PROBE where ID=%1").arg(p1)).toInt(), 6);
}

TEST_P(BatchEditorWindow, BatchAbschliessenWritesTheRowsAndTheSeparationInOneCommit)
{
    // with tanker tours the button closes the batch once its tours are closed
    const int lab = importBatch();
    // Status 3 is the closed tour, which is the condition for closing the batch here.
    for (int t : tours_)
        exec(QStringLiteral("update KV_TOUR set STATUS=3 where ID=%1").arg(t));
    const int p1 = sampleOf("77000001"), p2 = sampleOf("77000002");
    const int bp1 = scalar(QStringLiteral("select B.ID from KV_BATCHPROBE B join KV_PROBE P on P.BARCODE=B.BARCODE "
                                          "where P.ID=%1 and B.BATCHLAB=%2").arg(p1).arg(lab)).toInt();
    ASSERT_GT(bp1, 0);
    exec(QStringLiteral("create exception KV_TEST_REFUSED 'refused by test'"));
    const QString values = QStringLiteral("select count(*) from KV_PROBE_AWERTE W join KV_BATCHPROBE B on B.ID=W.BATCHPROBE "
                                          "where B.BATCHLAB=%1").arg(lab);
    // Four samples with fat and protein each; the figure is compared again after both runs to
    // catch lost or doubled values.
    ASSERT_EQ(count(values), 8);
    // The failure comes with the edited value, after the separation went to the database; the
    // rollback leaves the database as it was, so the second run starts alike.
    struct Case {
        // Whether the trigger is in place; the fields after it are the state expected in the
        // database once the button has been pressed.
        bool refuse;
        int status;
        int boundToP1;
        double fettP2;
    } cases[] = {{true, 0, 2, 4.1}, {false, 9, 0, 4.55}};
    // The refused run has to come first: it leaves the batch open, whereas the successful one
    // closes it with status 9 and there would be nothing left to close.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refuse ? "refused" : "written");
        // Refuses the one value typed in below, 4.55, so the separation of the other row does not
        // set it off. The second run drops the trigger that the first one created.
        exec(c.refuse ? QStringLiteral("create trigger KV_TEST_REFUSE for KV_PROBE_AWERTE before update as "
                                       "begin if (new.WERT = 4.55) then exception KV_TEST_REFUSED; end")
                      : QStringLiteral("drop trigger KV_TEST_REFUSE"));
        TourBoxes boxes;
        boxes.answer = QStringLiteral("Ja");
        // With false as the last argument the button reads "Batch abschließen" and closes the
        // batch; with true, as in the other tests, it is "Fertig".
        TfmLaborwerte f(nullptr, db(), 5, false);
        f.Load(lab, 0, true);
        f.show();
        QApplication::processEvents();
        EXPECT_EQ(f.btnFertig()->text(), QStringLiteral("Batch abschließen"));
        ASSERT_TRUE(f.btnFertig()->isEnabled());
        // "trennen" on the first supplier's row, then the fat of the second typed in, not posted
        select(f, {rowOf(f, "PROBE", p1)}, "FETT");
        ASSERT_TRUE(kvguitest::ChildNamed<QAction>(&f, "acTWTour_Del")->isEnabled());
        kvguitest::ChildNamed<QAction>(&f, "acTWTour_Del")->trigger();
        ASSERT_TRUE(f.Rows().Locate(QStringLiteral("PROBE"), p2));
        // The row is left in edit mode on purpose: the button itself has to take over the pending
        // value, or the second run would still find 4.1 in the table.
        f.Rows().Edit();
        f.Rows().FieldByName(QStringLiteral("FETT"))->SetAsFloat(4.55);
        EXPECT_TRUE(f.Modified());
        f.btnFertig()->click();
        ASSERT_GE(boxes.texts.size(), 1);
        EXPECT_EQ(boxes.texts.first(), QStringLiteral("Labordatei \"LAB0311.DAT\" wirklich abschließen?"));
        if (c.refuse) {
            // The question comes first and the database's refusal second; in the successful run
            // the question is the single box.
            ASSERT_EQ(boxes.texts.size(), 2);
            EXPECT_TRUE(boxes.texts[1].contains(QStringLiteral("refused by test"))) << boxes.texts[1].toStdString();
            EXPECT_NE(f.ModalResult(), mrOk);
            EXPECT_TRUE(f.isVisible());
        } else {
            EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(f.ModalResult(), mrOk);
        }
        EXPECT_EQ(status("KV_BATCHLAB", lab), c.status);
        EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1").arg(p1)), c.boundToP1);
        // The two values of the separated sample are either bound to the tour sample or free, so
        // the counts add up to 2: 2 and 0 after the refusal, 0 and 2 after the success.
        EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where BATCHPROBE=%1 and PROBE is null").arg(bp1)), 2 - c.boundToP1);
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select WERT from KV_PROBE_AWERTE where PROBE=%1 and ART=1").arg(p2)).toDouble(), c.fettP2);
        EXPECT_EQ(count(values), 8) << "each value of the batch once";
    }
}

// Changes the batch's status from a second connection while the editor has unsaved marks. Saving
// must notice this, write nothing and leave the other program's status 9 alone.
TEST_P(BatchEditorWindow, ABatchTakenOverWhileOpenIsRefusedAndStaysClosed)
{
    const int lab = importBatch();
    TourBoxes boxes;
    TfmLaborwerte f(nullptr, db(), 5, true);
    f.Load(lab, 0, true);
    f.show();
    storno(f, {rowOf(f, "PROBE", sampleOf("77000002"))});
    // another program's takeover closes the batch meanwhile
    {
        // The connection and its transaction end with this block, and the change is committed by
        // then, so the save below meets a finished takeover and not a lock.
        auto other = otherAttachment();
        kv::fb::Transaction t(*other, "test", "t");
        kv::fb::Statement q(*other, t, QStringLiteral("update KV_BATCHLAB set STATUS=9 where ID=%1").arg(lab));
        q.execute();
        t.commit();
    }
    f.btnOK()->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts.first(), QStringLiteral("Labordatei LAB0311.DAT kann nicht mehr bearbeitet werden. Sie wurde schon übernommen!"));
    EXPECT_NE(f.ModalResult(), mrOk);
    EXPECT_EQ(status("KV_BATCHLAB", lab), 9);
    // The mark set in the editor has not reached any tour sample, though the editor still holds
    // it.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE where P_BKZ=6")), 0);
    // "Abbrechen" asks before the changes go
    boxes.answer = QStringLiteral("Ja");
    f.btnAbbrechen()->click();
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("Änderungen verwerfen!"));
    EXPECT_FALSE(f.isVisible());
}

TEST_P(BatchEditorWindow, TheInformationModeOnlyShows)
{
    const int lab = importBatch();
    TfmLaborwerte f(nullptr, db(), 5, true);
    // The mode is set before loading. The value 7 ends up as mode 1, the information mode.
    f.SetMode(7);
    EXPECT_EQ(f.Mode(), 1);
    f.Load(lab, 0, true);
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.Rows().RecordCount(), 4);
    // The actions that change, save or discard are hidden altogether, not merely disabled.
    for (QAction *a : {f.acSpeichern(), kvguitest::ChildNamed<QAction>(&f, "acLabBatchFertig"), kvguitest::ChildNamed<QAction>(&f, "acLaborBatchDel"), f.acWert_Storno(), kvguitest::ChildNamed<QAction>(&f, "acTWTour_Del"), f.acAbbrechen()})
        EXPECT_FALSE(a->isVisible()) << a->text().toStdString();
    EXPECT_FALSE(f.btnOK()->isVisible());
    EXPECT_FALSE(f.btnFertig()->isVisible());
    // With nothing to discard, the cancel button becomes a plain way out, while the supplier
    // information stays available.
    EXPECT_EQ(f.btnAbbrechen()->text(), QStringLiteral("Ende"));
    EXPECT_TRUE(f.acInfoLieferant()->isVisible());
    tourShot(&f, QStringLiteral("fm_Laborwerte_info"));
}

// The load itself puts cancel marks on rows, without the editor counting as modified. "Fertig"
// must nevertheless write them, so it cannot decide by Modified alone whether there are rows to
// save.
TEST_P(BatchEditorWindow, CancelMarksOfTheLoadRulesAreWrittenByFertigWithoutOtherChanges)
{
    // the laboratory cancels a sample whose previous fat sample lies at most five days back
    exec(QStringLiteral("update KV_LABOR set FP_STORNO=1, FP_STORNO_INH=5, FP_STORNO_KZ=0 where ID=1"));
    const int lab = importBatch();
    const int p1 = sampleOf("77000001");
    const int lm = scalar(QStringLiteral("select LIEF_MOLK from KV_PROBE where ID=%1").arg(p1)).toInt();
    const int u = gen("KV_ID");
    // An earlier result of the same supplier on 8 March, two days before the sample of the 10th
    // and therefore within the five days. The fat value belonging to it follows in the next
    // statement.
    exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) values(%1,%2,'2026-03-08 06:00:00',1,0)").arg(u).arg(lm));
    exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,JOB) values(gen_id(KV_ID,1),%1,1,3.9,1,0)").arg(u));
    TourBoxes boxes;
    boxes.answer = QStringLiteral("Nein");
    TfmLaborwerte f(nullptr, db(), 5, true);
    showBatch(f, lab);
    const int r1 = rowOf(f, "PROBE", p1);
    ASSERT_GE(r1, 0);
    EXPECT_EQ(f.Grid()->Model()->RowValue(r1, QStringLiteral("P_BKZ")).toInt(), 6);
    // These marks carry 5 as BGR, which tells them from the 3 that the storno helper enters.
    EXPECT_EQ(f.Grid()->Model()->RowValue(r1, QStringLiteral("P_BGR")).toInt(), 5);
    EXPECT_EQ(f.Grid()->Model()->RowValue(r1, QStringLiteral("FETT_BKZ")).toInt(), 6);
    EXPECT_EQ(f.Grid()->Model()->RowValue(r1, QStringLiteral("EIW_BGR")).toInt(), 5);
    const int r2 = rowOf(f, "PROBE", sampleOf("77000002"));
    // The second supplier has no earlier result, so the rule must leave its row alone.
    EXPECT_NE(f.Grid()->Model()->RowValue(r2, QStringLiteral("FETT_BKZ")).toInt(), 6);
    EXPECT_FALSE(f.Modified());
    f.btnFertig()->click();
    EXPECT_EQ(f.ModalResult(), mrOk);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Batchproben trennen")});
    EXPECT_EQ(status("KV_BATCHLAB", lab), 8);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BATCHLAB where ID_HAUPT=%1").arg(lab)), 0) << "answered No";
    EXPECT_EQ(scalar(QStringLiteral("select P_BKZ from KV_PROBE where ID=%1").arg(p1)).toInt(), 6);
    // The fat and the protein value are both marked in the table, although the earlier sample had
    // fat alone.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1 and BKZ=6 and BGR=5").arg(p1)), 2);
}

// Links three batches in a chain: the opened one and B share a tour sample, B and C share another.
// Finishing the first must carry status 8 through B to C, which has no sample in common with the
// first.
TEST_P(BatchEditorWindow, FertigSetsTheLinkedBatchesAndSaysSo)
{
    const int lab = importBatch();
    const int p1 = sampleOf("77000001");
    // B measured p1's cell count and another sample q whose protein C measured
    const int q = probe(tours_.value(0), QDateTime(QDate(2026, 3, 10), QTime(7, 0)));
    const int b = labfile(QStringLiteral("B0312.DAT"), QDate(2026, 3, 12));
    const int c = labfile(QStringLiteral("C0313.DAT"), QDate(2026, 3, 13));
    const int bpB = batchprobe(b), bpB2 = batchprobe(b), bpC = batchprobe(c);
    // The last argument is the kind of value: 5 for the cell count, 1 for fat and 2 for protein.
    value(p1, bpB, 5);
    value(q, bpB2, 1);
    value(q, bpC, 2);
    TourBoxes boxes;
    boxes.answer = QStringLiteral("Nein");
    TfmLaborwerte f(nullptr, db(), 5, true);
    f.Load(lab, 0, true);
    f.show();
    f.btnFertig()->click();
    EXPECT_EQ(f.ModalResult(), mrOk);
    // The message names C alone, although the loop below finds B at status 8 as well.
    EXPECT_EQ(boxes.texts, (QStringList{QStringLiteral("Batchproben trennen"),
                                        QStringLiteral("Achtung!! Bei folgenden Labordateien 'C0313.DAT' musste zusätzlich der Status 'Fertig' gesetzt werden.")}));
    for (int x : {lab, b, c})
        EXPECT_EQ(status("KV_BATCHLAB", x), 8) << x;
}

// The export of additional analyses works on what the editor holds: "Fertig" (kind 0, before the
// batch is written) and the toolbar button (-1) hand over the editor's rows and its transaction,
// in which a separation made with "trennen" is still uncommitted.
TEST_P(BatchEditorWindow, TheAdditionalAnalysisExportGetsTheEditorsRowsAndTransaction)
{
    const int lab = importBatch();
    const int p1 = sampleOf("77000001");
    TourBoxes boxes(QStringLiteral("Nein"));
    TfmLaborwerte f(nullptr, db(), 5, true);
    // What one call of the export handler saw, recorded for later. The checks come after both
    // calls, outside the handler.
    struct Seen {
        int how;
        bool owner, rows;
        int withoutSupplier, valuesOfP1, statusInTr;
    };
    QList<Seen> seen;
    // Takes the place of the export: the first parameter carries the address of the request, the
    // second the kind of call. The request is read during the call and its pointers are not kept.
    kvWindowMessages::Register(kvWindowMessages::TEntry::ZuAnalyseExportRows, [&](qintptr w, qintptr l) -> qintptr {
        const auto *r = reinterpret_cast<const kvWindowMessages::TRowsRequest *>(w);
        // The two database results start at -1, so a query that gave nothing cannot be mistaken
        // for the expected 0 before it has run.
        Seen x{int(l), r->Owner == &f, r->Rows == &f.Rows(), 0, -1, -1};
        for (r->Rows->First(); !r->Rows->Eof(); r->Rows->Next())
            x.withoutSupplier += r->Rows->FieldByName(QStringLiteral("LIEFERANT_ID"))->IsNull() ? 1 : 0;
        // Asked through the transaction handed over, as another one would not see the uncommitted
        // separation and would still count the values at the tour sample.
        kv::fb::Statement v(r->Tr->database(), *r->Tr, QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1").arg(p1));
        x.valuesOfP1 = v.scalar().toInt();
        kv::fb::Statement b(r->Tr->database(), *r->Tr, QStringLiteral("select STATUS from KV_BATCHLAB where ID=%1").arg(lab));
        x.statusInTr = b.scalar().toInt();
        seen << x;
        // After this answer "Fertig" goes on and writes the batch.
        return 0;
    });
    // The handler refers to local variables of this test, so it must be gone before they are, even
    // when an ASSERT leaves the test early. Declared after them, the guard runs first.
    const auto unregister = qScopeGuard([] { kvWindowMessages::Unregister(kvWindowMessages::TEntry::ZuAnalyseExportRows); });
    f.Load(lab, 0, true);
    f.show();
    QApplication::processEvents();
    select(f, {rowOf(f, "PROBE", p1)}, "FETT");
    ASSERT_TRUE(kvguitest::ChildNamed<QAction>(&f, "acTWTour_Del")->isEnabled());
    kvguitest::ChildNamed<QAction>(&f, "acTWTour_Del")->trigger();
    // Refreshes the actions again, because the separation has changed the row since they were last
    // updated.
    f.Actions()->UpdateActions();
    ASSERT_TRUE(kvguitest::ChildNamed<QAction>(&f, "acZusatzanzeige")->isEnabled());
    kvguitest::ChildNamed<QAction>(&f, "acZusatzanzeige")->trigger();
    f.btnFertig()->click();
    EXPECT_EQ(f.ModalResult(), mrOk) << boxes.texts.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(seen.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The toolbar button was triggered first and reports -1, the finish button second with 0.
        EXPECT_EQ(seen[i].how, i == 0 ? -1 : 0);
        EXPECT_TRUE(seen[i].owner);
        EXPECT_TRUE(seen[i].rows);
        EXPECT_EQ(seen[i].withoutSupplier, 2) << "the unknown barcode and the separated row";
        EXPECT_EQ(seen[i].valuesOfP1, 0) << "the separation is seen in the editor's transaction";
        // Status 0 during both calls against 8 at the end shows that the export runs ahead of the
        // writing.
        EXPECT_EQ(seen[i].statusInTr, 0) << "asked before the batch is written";
    }
    EXPECT_EQ(status("KV_BATCHLAB", lab), 8);
}

// Both engines run the whole set, since the triggers, the rollback and the second connection
// depend on the database.
INSTANTIATE_TEST_SUITE_P(Engines, BatchEditorWindow, ::testing::Values(FbMode::Embedded, FbMode::Server), fbModeName);

} // namespace
