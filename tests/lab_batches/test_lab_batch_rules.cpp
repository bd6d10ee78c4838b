// The batch editor's rules without its window: footer means from the integer sums, what a row
// loses with its tour sample, the examination-date checks, and writing a batch on a real
// database (separating the samples without tour, the batches joined by multiple analyses, a
// batch taken over meanwhile, "Speichern" leaving the joined batches alone).
#include "database/product/kvConstPWert.h"
#include "lab/batches/kvLaborwerte.h"
#include "lab/samples/kvSampleSums.h"
#include "lab_tours/tours_db.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "foundation/kvException.h"

#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// The mean is rounded twice: first sum / count to whole ten-thousandths, a half going to the even
// neighbour, then to the decimals of the kind. Sum 11 over 2 values gives 5.5, then 6, which is
// 0.0006 and shows as 0,001. The cell count case has a sum above the 32-bit range, so sums must
// stay 64-bit: 2150000000 / 2 / 10000 = 107500, shown with a German thousands dot.
TEST(LabBatchFooterMean, HalvesGoToTheEvenNeighbourAndTheKindDecides)
{
    const int ffs = kvConstPWert::PWertByName(QStringLiteral("FFS"), -1);
    const int gpkt = kvConstPWert::PWertByName(QStringLiteral("GPKT"), -1);
    const int fett = kvConstPWert::PWertByName(QStringLiteral("FETT"), -1);
    const int zellen = kvConstPWert::PWertByName(QStringLiteral("ZELLEN"), -1);
    // The expected texts of the first four cases hold only while this kind shows three decimals.
    ASSERT_EQ(kvConstPWert::Decimals(ffs), 3);
    struct Case {
        int kind;
        qint64 count, sum; // sum x 10000
        const char *text;
    } cases[] = {
        {ffs, 2, 9, "0,000"},        // 4.5 ten-thousandths go to 4, not up to 5 (which would show 0,001)
        {ffs, 2, 11, "0,001"},       // 5.5 go to 6
        {gpkt, 2, -1049, "-0,052"},  // -524.5 go to -524
        {gpkt, 2, -1051, "-0,053"},  // -525.5 go to -526
        {fett, 2, 79500, "3,98"},    // 3.975 shown with the kind's two decimals
        {fett, 1, 41000, "4,10"},
        {fett, 0, 0, ""},            // no value: nothing
        {zellen, 2, 2150000000, "107.500"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kvSampleSums::MeanText(c.kind, c.count, c.sum), QString::fromUtf8(c.text)) << c.kind << " " << c.sum << "/" << c.count;
}

// A row is added with sign 1 and taken out with sign -1, and the mask limits which groups of
// fields the second call touches. Sums are integers of value x 10000, so 4.1 counts as 41000 and
// the previous value 3.9 as 39000. The flag of Count and Sum picks the previous values when true.
TEST(LabBatchSums, TheTourPartLeavesTheSumsAndTheAnalysisValuesStay)
{
    TMemData row;
    // ZELLEN gets a column but no value, so the last check shows that a null is not counted.
    for (const char *n : {"FETT", "VFETT", "MMENGE", "VMMENGE", "ZELLEN"})
        row.AddField(QString::fromLatin1(n), ftFixed);
    row.Open();
    row.Append();
    row.FieldByName(QStringLiteral("FETT"))->SetValue(4.1);
    row.FieldByName(QStringLiteral("VFETT"))->SetValue(3.9);
    row.FieldByName(QStringLiteral("MMENGE"))->SetValue(1000.0);
    row.FieldByName(QStringLiteral("VMMENGE"))->SetValue(900.0);
    row.Post();
    TkvSampleSums s;
    s.AddRow(row, 1);
    EXPECT_EQ(s.Count(1, false), 1);
    EXPECT_EQ(s.Sum(1, true), 39000);
    EXPECT_EQ(s.Count(23, false), 1);
    // The mask leaves out the analysis values, so the fat of 4.1 stays in the sums while its
    // previous value and both milk quantities go.
    s.AddRow(row, -1, TkvSampleSums::PreValues | TkvSampleSums::MilkQuantity | TkvSampleSums::PreMilkQuantity);
    EXPECT_EQ(s.Count(1, false), 1) << "the analysis value stays";
    EXPECT_EQ(s.Sum(1, false), 41000);
    EXPECT_EQ(s.Count(1, true), 0);
    EXPECT_EQ(s.Count(23, false), 0) << "the milk quantity leaves with the tour sample";
    EXPECT_EQ(s.Count(23, true), 0);
    EXPECT_EQ(s.Count(5, false), 0);
}

TEST(LabBatchTrennen, ClearsTheTourFieldsAndThePreviousValuesOnly)
{
    TMemData row;
    for (const char *n : {"PROBE", "LIEF_MOLK", "TOUR_ID", "PDATUM", "P_BKZ", "MMENGE", "FW", "VFETT", "VFETT_P", "VFETT_ID", "VKEIME_O1",
                          "VKEIME_O2_P", "FETT", "FETT_BKZ", "BATCHPROBE", "PNR_LAB", "BARCODE"})
        row.AddField(QString::fromLatin1(n), ftInteger);
    row.Open();
    row.Append();
    // Every field except the record's own key gets a non-null value, so a null after the call can
    // only come from the clearing.
    for (int i = 0; i < row.FieldCount(); ++i)
        if (row.Fields(i) != row.RecIdField())
            row.Fields(i)->SetValue(i + 1);
    kvLaborwerte::ClearTourFields(row);
    QStringList kept, cleared;
    for (int i = 0; i < row.FieldCount(); ++i)
        if (row.Fields(i) != row.RecIdField())
            (row.Fields(i)->IsNull() ? cleared : kept) << row.Fields(i)->FieldName();
    // The list is in the order in which the fields were added. These 5 and the 12 cleared ones
    // make up all 17 fields.
    EXPECT_EQ(kept, (QStringList{"FETT", "FETT_BKZ", "BATCHPROBE", "PNR_LAB", "BARCODE"}));
    EXPECT_EQ(cleared.size(), 12);
}

// Both ends of the range are allowed. With the latest sampling on 10 March and a run time of 5
// days, the 10th and the 15th pass, while the 9th is too early and the 16th too late.
TEST(LabBatchUDatum, BetweenTheLatestSamplingDayAndTheRunTime)
{
    const QDate maxP(2026, 3, 10);
    struct Case {
        QDate day;
        const char *error;
    } cases[] = {
        {QDate(2026, 3, 9), "P-Datum muss <= U-Datum sein!"},
        {QDate(2026, 3, 16), "Die max. Probelaufzeit, Diff. P-Datum - U-Datum, ist überschritten."},
        {QDate(2026, 3, 15), nullptr},
        {QDate(2026, 3, 10), nullptr},
    };
    for (const Case &c : cases) {
        try {
            kvLaborwerte::CheckUDatum(c.day, maxP, 5);
            // Reached only when nothing was thrown, so a case that expects a message fails here.
            EXPECT_EQ(c.error, nullptr) << c.day.toString().toStdString();
        } catch (const EkvExceptionEingabe &e) {
            // Fatal, so that an unexpected exception is reported before the null text is used.
            ASSERT_NE(c.error, nullptr) << c.day.toString().toStdString();
            EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
        }
    }
    // The day lies years back, so it passes only because a null sampling date switches the check
    // off.
    EXPECT_NO_THROW(kvLaborwerte::CheckUDatum(QDate(2020, 1, 1), QDate(), 5)) << "no sampling day: no check";
}

// Batch rows as the editor holds them: batch sample, tour and the batch samples of two values.
class LabBatchWrite : public ToursDb {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ToursDb);
        // The _BP columns name the batch sample a value belongs to, which can lie in another batch
        // than the row's own. The columns must be added before the table is opened.
        for (const char *n : {"BATCHPROBE", "TOUR_ID", "UERGEBNIS", "FETT_BP", "EIW_BP"})
            rows_.AddField(QString::fromLatin1(n), ftInteger);
        for (const char *n : {"FETT", "EIW"})
            rows_.AddField(QString::fromLatin1(n), ftFloat);
        rows_.Open();
    }
    // Zero leaves a column null instead of storing 0. A null TOUR_ID is what marks a sample as
    // being without a tour.
    void row(int bp, int tourId, int fettBp, int eiwBp)
    {
        rows_.Append();
        rows_.FieldByName(QStringLiteral("BATCHPROBE"))->SetAsInteger(bp);
        if (tourId > 0)
            rows_.FieldByName(QStringLiteral("TOUR_ID"))->SetAsInteger(tourId);
        if (fettBp > 0)
            rows_.FieldByName(QStringLiteral("FETT_BP"))->SetAsInteger(fettBp);
        if (eiwBp > 0)
            rows_.FieldByName(QStringLiteral("EIW_BP"))->SetAsInteger(eiwBp);
        rows_.Post();
    }
    // Runs one write in its own transaction and returns the names WriteBatch reports. When
    // WriteBatch throws, the commit is not reached and the exception goes on to the test.
    QStringList write(int batch, int status, bool separate, bool writeRows = false)
    {
        kv::fb::Transaction tr(db(), "test", "tr");
        kvLaborwerte::TWriteBatch w;
        w.BatchId = batch;
        w.TargetStatus = status;
        // A recognisable job number, which the tests look for in JOB to tell written records from
        // untouched ones.
        w.Job = 7;
        w.SeparateNoTour = separate;
        w.WriteRows = writeRows;
        w.LaborModus = true;
        const QStringList names = kvLaborwerte::WriteBatch(db(), tr, rows_, w);
        tr.commit();
        return names;
    }
    TMemData rows_;
};

// One sample with a tour and two without share a batch. Finishing it moves the two into a new
// batch and raises only the original to status 8.
TEST_P(LabBatchWrite, FertigSeparatesTheSamplesWithoutTourIntoABatchOfTheSameName)
{
    const int t = tour(twagen(QStringLiteral("TW.DAT")), 1);
    const int a = labfile(QStringLiteral("LAB0310.DAT"), QDate(2026, 3, 11));
    const int withTour = batchprobe(a), without1 = batchprobe(a), without2 = batchprobe(a);
    row(withTour, t, withTour, 0);
    row(without1, 0, without1, 0);
    row(without2, 0, without2, 0);
    EXPECT_TRUE(write(a, 8, true).isEmpty());
    EXPECT_EQ(status("KV_BATCHLAB", a), 8);
    // The new batch is found through ID_HAUPT, which points back to the batch it was split from.
    const int part = scalar(QStringLiteral("select ID from KV_BATCHLAB where ID_HAUPT=%1").arg(a)).toInt();
    ASSERT_GT(part, 0);
    // The separated part stays open at status 1, although the write asked for 8.
    EXPECT_EQ(status("KV_BATCHLAB", part), 1);
    EXPECT_EQ(scalar(QStringLiteral("select BATCH_LABOR from KV_BATCHLAB where ID=%1").arg(part)).toString(), QStringLiteral("LAB0310.DAT"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BATCHPROBE where BATCHLAB=%1").arg(part)), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BATCHPROBE where BATCHLAB=%1").arg(a)), 1);
    EXPECT_EQ(scalar(QStringLiteral("select JOB from KV_BATCHLAB where ID=%1").arg(a)).toInt(), 7);
}

// One tour sample has values in four batches, but the row names only the batch samples of A and B.
// C and D can therefore be found only through the shared tour sample.
TEST_P(LabBatchWrite, FertigReachesTheBatchesOfMultipleAnalysesAndNamesTheLinkedOnes)
{
    const int t = tour(twagen(QStringLiteral("TW.DAT")), 1);
    const int p = probe(t, QDateTime(QDate(2026, 3, 10), QTime(6, 0)));
    const int a = labfile(QStringLiteral("A.DAT"), QDate(2026, 3, 11));
    const int b = labfile(QStringLiteral("B.DAT"), QDate(2026, 3, 11));
    const int c = labfile(QStringLiteral("C.DAT"), QDate(2026, 3, 12));
    const int closed = labfile(QStringLiteral("D.DAT"), QDate(2026, 3, 12), 9);
    const int bpA = batchprobe(a), bpB = batchprobe(b), bpC = batchprobe(c), bpD = batchprobe(closed);
    value(p, bpA, 1);
    value(p, bpB, 2);
    value(p, bpC, 5);
    value(p, bpD, 6);
    // The row belongs to batch A, while its protein value comes from the batch sample in B.
    row(bpA, t, bpA, bpB);
    // "Speichern" keeps to its own batch
    EXPECT_TRUE(write(a, 1, false).isEmpty());
    // Only A takes the target status; B and C still have the 0 they were created with.
    EXPECT_EQ(status("KV_BATCHLAB", a), 1);
    EXPECT_EQ(status("KV_BATCHLAB", b), 0);
    EXPECT_EQ(status("KV_BATCHLAB", c), 0);
    // "Fertig": B through the value, C only through the link and named, the closed one untouched
    EXPECT_EQ(write(a, 8, false), QStringList{QStringLiteral("C.DAT")});
    // All three are finished, but only C is returned, since no row of the editor refers to it.
    for (int x : {a, b, c})
        EXPECT_EQ(status("KV_BATCHLAB", x), 8) << x;
    // Status 9 counts as closed, so D is neither changed nor named.
    EXPECT_EQ(status("KV_BATCHLAB", closed), 9);
}

// Writing rows compares the stored values of a batch sample with the row, kind by kind: the lowest
// ID of a kind is updated, a further one of the same kind is left alone, and a kind that is empty
// in the row is deleted.
TEST_P(LabBatchWrite, WrittenRowsUpdateTheFirstValueOfAKindAndDropTheKindsTheyLack)
{
    const int a = labfile(QStringLiteral("A.DAT"), QDate(2026, 3, 11));
    const int b = labfile(QStringLiteral("B.DAT"), QDate(2026, 3, 11));
    const int bp = batchprobe(a), other = batchprobe(b);
    // The same kind twice on purpose, to show which of the two records the write picks.
    value(0, bp, 1);
    value(0, bp, 1);
    value(0, bp, 2);
    // A value in another batch, which the write must leave alone although the row has no cell
    // count.
    value(0, other, 5);
    const int first = scalar(QStringLiteral("select min(ID) from KV_PROBE_AWERTE where BATCHPROBE=%1 and ART=1").arg(bp)).toInt();
    const int second = scalar(QStringLiteral("select max(ID) from KV_PROBE_AWERTE where BATCHPROBE=%1 and ART=1").arg(bp)).toInt();
    ASSERT_LT(first, second);
    // Both values are assigned to this batch sample, so both are written to it.
    row(bp, 0, bp, bp);
    // The helper has already posted the row, so it must be put back into edit mode before the
    // values are set.
    rows_.Edit();
    rows_.FieldByName(QStringLiteral("FETT"))->SetAsFloat(4.2);
    rows_.FieldByName(QStringLiteral("EIW"))->SetAsFloat(3.5);
    rows_.Post();
    // twice, each time with a cell count the row lacks; the second write finds its own rows
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Stored anew in each pass because the write before has deleted it.
        value(0, bp, 5);
        EXPECT_TRUE(write(a, 1, false, true).isEmpty());
        const auto wert = [&](const QString &where) {
            return scalar(QStringLiteral("select WERT from KV_PROBE_AWERTE where %1").arg(where)).toDouble();
        };
        EXPECT_DOUBLE_EQ(wert(QStringLiteral("ID=%1").arg(first)), 4.2);
        EXPECT_DOUBLE_EQ(wert(QStringLiteral("ID=%1").arg(second)), 4.1) << "only the first of a kind";
        EXPECT_DOUBLE_EQ(wert(QStringLiteral("BATCHPROBE=%1 and ART=2").arg(bp)), 3.5);
        // Four values are stored before the write, two fat, one protein and one cell count;
        // without the cell count 3 remain.
        EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where BATCHPROBE=%1").arg(bp)), 3);
        // Only the updated fat and protein values carry the mark and the job; the second fat value
        // was not touched.
        EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where BATCHPROBE=%1 and BKZ=1 and JOB=7").arg(bp)), 2);
        EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where BATCHPROBE=%1").arg(other)), 1);
    }
}

// Two separate grounds lead to the same refusal: status 9, or the lock SPERRE on a batch whose
// status 1 would still allow editing.
TEST_P(LabBatchWrite, ABatchTakenOverMeanwhileIsRefusedAndKeepsItsState)
{
    const int a = labfile(QStringLiteral("TAKEN.DAT"), QDate(2026, 3, 11), 9);
    const int locked = labfile(QStringLiteral("LOCKED.DAT"), QDate(2026, 3, 11), 1);
    exec(QStringLiteral("update KV_BATCHLAB set SPERRE=1 where ID=%1").arg(locked));
    for (int x : {a, locked}) {
        // The rows outlive a pass of the loop; without emptying them, the second batch would be
        // written with the sample of the first.
        rows_.EmptyTable();
        // The sample has no tour and separation is switched on, so a write that was not refused
        // would split off a new batch.
        row(batchprobe(x), 0, 0, 0);
        try {
            write(x, 1, true);
            // Reached only when the write came back without an exception.
            ADD_FAILURE() << "no refusal";
        } catch (const EkvExceptionEingabe &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Labordatei %1 kann nicht mehr bearbeitet werden. Sie wurde schon übernommen!")
                                       .arg(x == a ? QStringLiteral("TAKEN.DAT") : QStringLiteral("LOCKED.DAT")));
        }
    }
    EXPECT_EQ(status("KV_BATCHLAB", a), 9);
    EXPECT_EQ(status("KV_BATCHLAB", locked), 1);
    // The refusal leaves no half-done work behind: neither batch has a separated part.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BATCHLAB where ID_HAUPT in (%1,%2)").arg(a).arg(locked)), 0);
}

// Deleting a batch that a takeover closed or locked meanwhile is refused as saving it is; the
// batch keeps its samples.
TEST_P(LabBatchWrite, ABatchTakenOverMeanwhileIsNotDeleted)
{
    // The locked batch has status 8 rather than 9, so its refusal rests on the lock alone, and
    // that of the taken one on the status alone.
    struct Case {
        const char *name;
        int status;
        bool locked, deleted;
    } cases[] = {{"OPEN.DAT", 1, false, true}, {"TAKEN.DAT", 9, false, false}, {"LOCKED.DAT", 8, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int b = labfile(QString::fromLatin1(c.name), QDate(2026, 3, 11), c.status);
        batchprobe(b);
        if (c.locked)
            exec(QStringLiteral("update KV_BATCHLAB set SPERRE=1 where ID=%1").arg(b));
        kv::fb::Transaction tr(db(), "test", "tr");
        try {
            kvLaborwerte::DeleteBatch(db(), tr, b);
            tr.commit();
            EXPECT_TRUE(c.deleted) << "no refusal";
        } catch (const EkvExceptionEingabe &e) {
            // The refusal came before the commit, so the transaction is ended here, ahead of the
            // counts below.
            tr.rollbackIfActive();
            EXPECT_FALSE(c.deleted);
            EXPECT_EQ(e.message(), QStringLiteral("Labordatei %1 kann nicht mehr bearbeitet werden. Sie wurde schon übernommen!")
                                       .arg(QLatin1String(c.name)));
        }
        // Batch and samples go together or stay together: both counts are 0 after a deletion and 1
        // after a refusal.
        EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BATCHLAB where ID=%1").arg(b)), c.deleted ? 0 : 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BATCHPROBE where BATCHLAB=%1").arg(b)), c.deleted ? 0 : 1);
    }
}

// Each TEST_P of this fixture runs twice, on the embedded engine and against a server; the plain
// TESTs above need no database and run once.
INSTANTIATE_TEST_SUITE_P(Engines, LabBatchWrite, ::testing::Values(FbMode::Embedded, FbMode::Server), fbModeName);

} // namespace
