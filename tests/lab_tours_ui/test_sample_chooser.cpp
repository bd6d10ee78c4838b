// The sample chooser on imported files: a tanker file whose third sample came without analyser
// values and a second tanker file with a sample without barcode; an analyser file without
// barcodes. A tour sample picks a batch sample (its barcode passes, the values move), a sample
// that already has fat is refused a second fat value, and a batch sample picks a tour sample.
#include "foundation/ui/hvsWizard.h"
#include "lab/tours/ui/fm_ProbeAuswaehlen.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"
#include "tours_ui_db.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// The sample chooser as a person meets it: the wizard's page shown, the samples its grid offers.
QString chooserPage(QWidget &f) { return kvguitest::ChildNamed<ThvsWizard>(&f, "wzAuswahl")->ActivePage()->objectName(); }
// Returns the dataset behind the grid, not a copy. Moving its cursor moves the form's current row,
// which is the row that Choose() takes. The reference is good only while the form exists.
TDataSet &chooserRows(QWidget &f) { return *kvguitest::ChildNamed<kvui::TkvGrid>(&f, "grProben")->DataSource()->DataSet(); }

} // namespace

// Holds the IDs of the imported tours, samples and analyser file that the tests start from. Each
// test gets them freshly imported by SetUp, for both FbMode values.
class SampleChooser : public ToursUiDb {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ToursUiDb);
        const QDate d(2026, 3, 9);
        const int m = dairy(56);
        for (int l : {561, 562, 563, 564})
            supplier(m, l);
        // The tanker file is imported before LAB1.DAT, so the analyser samples find tour samples
        // with their barcodes. LAB1.DAT names only the first two barcodes, which leaves the third
        // sample without values.
        const QList<int> t = importTanker(QStringLiteral("WAHL1.DAT"),
                                          {makHeader(8, 1, 1, 56, d, QStringLiteral("0500")),
                                           makSample(561, QStringLiteral("0510"), QStringLiteral("71000001"), 40, 1000),
                                           makSample(562, QStringLiteral("0520"), QStringLiteral("71000002"), 40, 2000),
                                           makSample(563, QStringLiteral("0530"), QStringLiteral("71000003"), 40, 3000)});
        ASSERT_EQ(t.size(), 1);
        tour_ = t[0];
        // The empty QString gives this sample no barcode, so it can later be found only through
        // its tour.
        const QList<int> t2 = importTanker(QStringLiteral("WAHL2.DAT"), {makHeader(9, 1, 1, 56, d, QStringLiteral("0600")),
                                                                         makSample(564, QStringLiteral("0610"), QString(), 40, 4000)});
        ASSERT_EQ(t2.size(), 1);
        tour2_ = t2[0];
        importLab(QStringLiteral("LAB1.DAT"), d.addDays(1), {"71000001", "71000002"});
        lab3_ = importWithoutBarcodes(QStringLiteral("LAB3.DAT"), d.addDays(1), 3);
        // The digit is appended to the common start of the barcodes: i = 2 looks for 71000003 and
        // fills probe_[2].
        for (int i = 0; i < 3; ++i)
            probe_[i] = scalar(QStringLiteral("select P.ID from KV_PROBE P join KV_BARCODE B on B.ID=P.BARCODE where P.TOUR=%1 and B.NUMMER='7100000%2'")
                                   .arg(tour_).arg(i + 1)).toInt();
        // A lookup without a hit would give 0 here, and the count below would then be 0 for the
        // wrong reason.
        ASSERT_GT(probe_[2], 0);
        ASSERT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1").arg(probe_[2])), 0);
    }
    // An analyser file of n samples with fat and protein and no barcodes.
    int importWithoutBarcodes(const QString &name, const QDate &udatum, int n)
    {
        configureKinds();
        QByteArray file = labHeader1(QByteArray(), udatum.toString(QStringLiteral("ddMMyy")).toLatin1());
        // Each sample takes three records: its running number, then 3,9 and 3,3 with a decimal
        // comma. With n = 3 the loop appends nine records after the header.
        for (int i = 1; i <= n; ++i)
            file += labRec("#F3", QByteArray::number(i)) + labRec("#01", "3,9") + labRec("#02", "3,3");
        QFile f(QDir(in()).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
        // Closing flushes the buffered bytes, so the importer reads the complete file.
        f.close();
        TdmLabordaten m(db(), 1, archive());
        m.SetProgress(nullptr);
        EXPECT_TRUE(m.ImportFile(in(), 2, name)) << m.ErrorText().toStdString();
        // If several entries have this file name, the highest ID is taken.
        return scalar(QStringLiteral("select max(ID) from KV_BATCHLAB where BATCH_LABOR='%1'").arg(name)).toInt();
    }
    // The IDs stay 0 until SetUp has filled them.
    int tour_ = 0, tour2_ = 0, lab3_ = 0;
    int probe_[3] = {};
};


TEST_P(SampleChooser, ATourSampleTakesABatchSampleAndIsRefusedASecondFat)
{
    ASSERT_EQ(count(QStringLiteral("select count(*) from KV_BATCHPROBE where BATCHLAB=%1 and BARCODE is null").arg(lab3_)), 3);
    TourBoxes boxes;
    // The transaction belongs to the test and serves both blocks. The chooser only works inside
    // it; commit and rollback are called here.
    kv::fb::Transaction tr(db(), "test", "tr");
    {
        TfmprobeAuswaehlen f(nullptr, db(), 5, &tr);
        // With true a tour sample looks for a batch sample. The file ID preselects the file; the
        // other test passes false, and 0 for no preselection.
        f.Init(probe_[2], lab3_, true);
        f.show();
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Laborprobe auswählen"));
        // the preselected file opens the samples page at once
        ASSERT_EQ(chooserPage(f), QStringLiteral("wpProben"));
        EXPECT_EQ(chooserRows(f).RecordCount(), 3);
        EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(&f, "edBATCH_LABOR")->text(), QStringLiteral("LAB3.DAT"));
        tourShot(&f, QStringLiteral("chooser_labor"));
        // Moves off the first row, so the check on ChosenId() shows that the current row is taken.
        // The ID is read before Choose() changes the data.
        chooserRows(f).Last();
        const int chosen = chooserRows(f).FieldByName(QStringLiteral("BATCHPROBE"))->AsInteger();
        ASSERT_TRUE(f.Choose());
        EXPECT_EQ(f.ChosenId(), chosen);
        EXPECT_EQ(f.ModalResult(), mrOk);
        tr.commit();
        // Two values are expected because each sample of the file was written with fat and
        // protein.
        EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1 and BATCHPROBE=%2").arg(probe_[2]).arg(chosen)), 2);
        // The batch sample had no barcode before. SetUp found the tour sample through its barcode,
        // so this cannot be a match of two NULLs.
        EXPECT_EQ(scalar(QStringLiteral("select BARCODE from KV_BATCHPROBE where ID=%1").arg(chosen)),
                  scalar(QStringLiteral("select BARCODE from KV_PROBE where ID=%1").arg(probe_[2])));
    }
    {
        // the second sample has fat and protein of the first file: both kinds are named
        TfmprobeAuswaehlen f(nullptr, db(), 5, &tr);
        f.Init(probe_[1], lab3_, true);
        f.show();
        EXPECT_EQ(chooserRows(f).RecordCount(), 2) << "the sample that has a barcode now is no longer offered";
        EXPECT_FALSE(f.Choose());
        EXPECT_NE(f.ModalResult(), mrOk);
        EXPECT_EQ(boxes.texts.value(0), QStringLiteral("Die Tourenprobe hat schon Analysewerte dieser Analysearten: Fett, Eiw."));
        // Ends the transaction whether or not the refused choice left it open. The sample must
        // still have exactly its two values from the first file.
        tr.rollbackIfActive();
        EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1").arg(probe_[1])), 2);
    }
}

TEST_P(SampleChooser, ABatchSampleTakesATourSampleWithoutBarcode)
{
    TourBoxes boxes;
    const int bp = scalar(QStringLiteral("select min(ID) from KV_BATCHPROBE where BATCHLAB=%1").arg(lab3_)).toInt();
    // The second tour has a single sample, so its tour ID is enough to find it.
    const int ohne = scalar(QStringLiteral("select ID from KV_PROBE where TOUR=%1").arg(tour2_)).toInt();
    kv::fb::Transaction tr(db(), "test", "tr");
    TfmprobeAuswaehlen f(nullptr, db(), 6, &tr);
    f.Init(bp, 0, false);
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tourenprobe auswählen"));
    EXPECT_EQ(chooserPage(f), QStringLiteral("wpTour"));
    // without a tour the page stays
    kvguitest::ChildNamed<ThvsWizard>(&f, "wzAuswahl")->ButtonClick(1);
    EXPECT_EQ(chooserPage(f), QStringLiteral("wpTour"));
    EXPECT_EQ(boxes.texts.value(0), QStringLiteral("Feld 'Auswahl Tour' muss einen Wert haben"));
    f.SetTour(tour2_);
    EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(&f, "edTOUR_NR")->text(), QStringLiteral("9"));
    EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(&f, "edVPDATUM")->text(), QStringLiteral("09.03.26"));
    EXPECT_TRUE(kvguitest::ChildNamed<QLineEdit>(&f, "edMOLKEREI")->text().contains(QStringLiteral("Molkerei 56")))
        << kvguitest::ChildNamed<QLineEdit>(&f, "edMOLKEREI")->text().toStdString();
    tourShot(&f, QStringLiteral("chooser_tour_page1"));
    // Button 1 moves on from the tour page now that a tour is set. On the samples page the same
    // button takes the current row and closes the window with mrOk.
    kvguitest::ChildNamed<ThvsWizard>(&f, "wzAuswahl")->ButtonClick(1);
    ASSERT_EQ(chooserPage(f), QStringLiteral("wpProben"));
    ASSERT_EQ(chooserRows(f).RecordCount(), 1);
    EXPECT_EQ(chooserRows(f).FieldByName(QStringLiteral("PROBE"))->AsInteger(), ohne);
    tourShot(&f, QStringLiteral("chooser_tour_page2"));
    kvguitest::ChildNamed<ThvsWizard>(&f, "wzAuswahl")->ButtonClick(1);
    EXPECT_EQ(f.ModalResult(), mrOk);
    EXPECT_EQ(f.ChosenId(), ohne);
    tr.commit();
    // the batch sample has no barcode to pass on: only the values move
    EXPECT_TRUE(scalar(QStringLiteral("select BARCODE from KV_PROBE where ID=%1").arg(ohne)).isNull());
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1 and BATCHPROBE=%2").arg(ohne).arg(bp)), 2);
    // The one box is the refusal of the missing tour; the join itself must not ask or report
    // anything.
    EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Embedded, SampleChooser, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, SampleChooser, ::testing::Values(FbMode::Server), fbModeName);
