// What the barcode search and the clean-up show when the database fails, and how the barcode
// result list shows its kinds and times.
#include "foundation/ui/hvsWizard.h"
#include "lab/tours/ui/fm_FindBarcode.h"
#include "lab/tours/ui/fm_TWagen_Labordaten_bereinigen.h"
#include "platform/ui/kv_grid.h"
#include "tours_ui_db.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace kvtest;

// Makes the database fail on purpose and checks that the user sees the database's own message
// while the wizard stays on its first page. The search test looks at a good result first and then
// replaces the search procedure by one that raises an exception, so the order of its two halves
// matters. The clean-up test uses a trigger that fails partway through the work, then reads the
// tables to see that neither data nor settings have changed. TourBoxes collects the message texts
// for both.
class TourWindowFailures : public ToursUiDb {};

TEST_P(TourWindowFailures, BarcodeListShowsKindsAndTimesAndADatabaseErrorIsNoNotFound)
{
    const int m = dairy(44);
    supplier(m, 401);
    const QDate d = QDate::currentDate().addDays(-3);
    const QList<int> t = importTanker(QStringLiteral("BC.DAT"), {makHeader(1, 1, 1, 44, d, QStringLiteral("0500")),
                                                                 makSample(401, QStringLiteral("0507"), QStringLiteral("60000001"), 40, 1000)});
    ASSERT_EQ(t.size(), 1);
    const int p = scalar(QStringLiteral("select ID from KV_PROBE where TOUR=%1").arg(t[0])).toInt();

    TourBoxes boxes;
    {
        // This window lives in its own block, so it is gone before the procedure it searches with
        // is altered.
        TfmFindBarcode f(nullptr, db(), 5);
        f.Preset(p, 1);
        f.show();
        kvguitest::ChildNamed<ThvsWizard>(&f, "Wizard")->ButtonClick(1);
        QApplication::processEvents();
        ASSERT_EQ(kvguitest::ChildNamed<ThvsWizard>(&f, "Wizard")->ActivePageIndex(), 1);
        ASSERT_EQ(f.qFindBCode.RecordCount(), 1);
        auto *model = f.vBCode->Model();
        EXPECT_EQ(model->RowDisplayText(0, QStringLiteral("TYP")), QStringLiteral("Tour"));
        // The time imported as 0507 must appear as 05:07, and the date below with a two-digit
        // year.
        EXPECT_EQ(model->RowDisplayText(0, QStringLiteral("PZEIT")), QStringLiteral("05:07"));
        EXPECT_EQ(model->RowDisplayText(0, QStringLiteral("PDATUM")), d.toString(QStringLiteral("dd.MM.yy")));
        tourShot(&f, QStringLiteral("fm_FindBarcode_Ergebnis"));
    }
    EXPECT_EQ(TfmFindBarcode::TypText(2), QStringLiteral("Labor"));
    EXPECT_EQ(TfmFindBarcode::TypText(5), QString()) << "kinds without a picture show nothing";

    // the search itself fails
    exec(QStringLiteral("create exception KV_TEST_SUCHE 'Suche gestört'"));
    // The procedure still declares its result columns and contains a suspend, so Firebird accepts
    // a select from it. The exception comes before the suspend, so the search fails when it runs
    // and returns no row.
    exec(QStringLiteral("alter procedure KVP_FIND_BARCODE (ABARCODE INTEGER, VPDATUM DATE, BPDATUM DATE, AWO SMALLINT) "
                        "returns (BARCODE INTEGER, LIEF_MOLK INTEGER, MOLKEREI INTEGER, TWAGEN INTEGER, BATCH_TW VARCHAR(30), "
                        "TOUR_ID INTEGER, TOUR SMALLINT, PROBE INTEGER, PNR_TW INTEGER, BATCHLAB INTEGER, BATCH_LABOR VARCHAR(30), "
                        "BATCHPROBE INTEGER, PNR_LAB INTEGER, PDATUM DATE, PZEIT TIME, UDATUM DATE, UERGEBNIS INTEGER, TYP SMALLINT) "
                        "as begin exception KV_TEST_SUCHE; suspend; end"));
    // a new attachment, so that no statement prepared before the change is reused
    auto other = otherAttachment();
    TfmFindBarcode f(nullptr, *other, 5);
    f.Preset(p, 1);
    f.show();
    // Counted after show(), so that exactly the messages caused by the button click are compared.
    const int shown = boxes.texts.size();
    kvguitest::ChildNamed<ThvsWizard>(&f, "Wizard")->ButtonClick(1);
    QApplication::processEvents();
    EXPECT_EQ(kvguitest::ChildNamed<ThvsWizard>(&f, "Wizard")->ActivePageIndex(), 0);
    ASSERT_EQ(boxes.texts.size(), shown + 1) << "one message, the error";
    EXPECT_TRUE(boxes.texts.last().contains(QStringLiteral("Suche gestört"))) << boxes.texts.last().toStdString();
    // An error must not be reported as an empty search result.
    EXPECT_FALSE(boxes.texts.last().contains(QStringLiteral("nicht gefunden")));
}

TEST_P(TourWindowFailures, AFailedCleanUpUndoesEverythingAndStaysOnPage1)
{
    const int tw = twagen(QStringLiteral("ALT.DAT"));
    // Two tours of the same vehicle file: the sample of the second is created with the extra flag
    // and is the one whose tour gets closed.
    const int leer = tour(tw, 1), verarbeitet = tour(tw, 2);
    probe(leer, QDateTime(QDate(2026, 1, 10), QTime(6, 0)));
    probe(verarbeitet, QDateTime(QDate(2026, 1, 10), QTime(6, 0)), true);
    const int lab = labfile(QStringLiteral("ALT.LAB"), QDate(2026, 1, 11));
    // closing the processed tour fails after the empty one was deleted and the file handled
    exec(QStringLiteral("create exception KV_TEST_BEREINIGEN 'Abschluss gestört'"));
    // Rejects just those updates that set STATUS to 3. Deletions and other changes to KV_TOUR
    // pass, so the clean-up has work to undo when it fails.
    exec(QStringLiteral("create trigger KV_TEST_BEREINIGEN_T for KV_TOUR before update as begin "
                        "if (new.STATUS = 3) then exception KV_TEST_BEREINIGEN; end"));

    TourBoxes boxes;
    boxes.answer = QStringLiteral("Ja");
    // The date function fixes today at 15 March 2026. The samples of 10 January are then 64 days
    // old on whatever day the test runs.
    TfmTWagen_Labordaten_bereinigen f(nullptr, db(), 5, [] { return QDate(2026, 3, 15); });
    f.show();
    // Differs from the stored 30, so the last check can tell whether the changed setting was
    // undone with the rest.
    cleanUpSettings(&f).FieldByName(QStringLiteral("PROBEN_BEREINIGEN"))->SetAsInteger(20);
    cleanUpSettings(&f).FieldByName(QStringLiteral("PROBEN_BEREINIGEN_WAS"))->SetAsInteger(3);
    kvguitest::ChildNamed<ThvsWizard>(&f, "Wizard")->ButtonClick(1);
    QApplication::processEvents();
    EXPECT_EQ(kvguitest::ChildNamed<ThvsWizard>(&f, "Wizard")->ActivePageIndex(), 0);
    ASSERT_FALSE(boxes.texts.isEmpty());
    EXPECT_TRUE(boxes.texts.last().contains(QStringLiteral("Abschluss gestört"))) << boxes.texts.last().toStdString();
    // A failed run must not leave a count of deleted tours on display.
    EXPECT_TRUE(kvguitest::ChildNamed<QLineEdit>(&f, "edTour_del")->text().isEmpty());
    f.close();
    EXPECT_TRUE(exists("KV_TOUR", leer));
    // Still 0 and not 3: the tour was not closed.
    EXPECT_EQ(status("KV_TOUR", verarbeitet), 0);
    EXPECT_TRUE(exists("KV_BATCHLAB", lab));
    EXPECT_EQ(scalar(QStringLiteral("select PROBEN_BEREINIGEN from KV_LABOR where ID=1")).toInt(), 30) << "settings undone too";
}

INSTANTIATE_TEST_SUITE_P(Embedded, TourWindowFailures, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, TourWindowFailures, ::testing::Values(FbMode::Server), fbModeName);
