// Sample views: one sample with its values, the tour with the germ-count correction, the batch
// with sister batch samples, a supplier's samples and previous values.
#include "lab_procs_db.h"

using namespace kvtest;

namespace {

// The tests build samples, batch samples and results and read them back through the view
// procedures. A value hangs on a tour sample, on a batch sample or on both; a zero ID passed to
// the value helper leaves that side out, while results get their values separately. Barcodes tie a
// batch sample to a tour sample or to a batch sample of another batch. Laboratory settings that a
// procedure reads are written to row 1 of KV_LABOR before the query.
class SampleViewsProc : public LabProcTest {};

TEST_P(SampleViewsProc, OneSampleWithItsValues)
{
    const int m = dairy(950), lm = supplier(m, 7);
    // The tour sample and the batch sample below both use this barcode, which is what joins the
    // two.
    const int bc = barcode(QStringLiteral("95000001"));
    const int t = tour(m, 0, 3);
    const int p = sample(t, lm, QStringLiteral("2026-03-01 08:15"), bc, 4, 7);
    const int b = batch(QStringLiteral("2026-03-02"), 0, QStringLiteral("MSC"));
    const int bp = batchSample(b, bc, 9);
    value(p, bp, 1, 4.12);
    value(p, bp, 2, 3.45);
    value(p, bp, 5, 210);
    // AART is a mask with one bit per value kind present: kinds 1, 2 and 5 give 2 + 4 + 32 = 38.
    // FETT_BP names the batch sample the fat value came from, and UDATUM is the batch's date, one
    // day after sampling.
    Row r = one(QStringLiteral("select * from KVP_I_PROBE(%1, null, 1)").arg(p));
    struct Expect {
        const char *col;
        QVariant value;
    } expected[] = {
        {"AART", 38},        {"FETT", 4.12},      {"FETT_BP", bp},     {"ZELLEN", 210},
        {"LIEFERANT", 7},    {"MOLKEREI", 950},   {"TOUR", 3},         {"PNR_TW", 4},
        {"PNR_LAB", 9},      {"BATCH_LABOR", QStringLiteral("MSC")}, {"BARCODE", QStringLiteral("95000001")},
        {"PZEIT", QTime(8, 15)}, {"MPROBE", 0},   {"BARCODE_KZEIT", 0}, {"UDATUM", QDate(2026, 3, 2)},
    };
    // Numbers, texts, times and dates are compared as strings, so one loop can check every column;
    // the column name is printed on failure.
    for (const Expect &e : expected)
        EXPECT_EQ(r.value(QString::fromLatin1(e.col)).toString(), e.value.toString()) << e.col;
    // the same through the batch sample
    Row rb = one(QStringLiteral("select * from KVP_I_PROBE(null, %1, 0)").arg(bp));
    // Asked by batch sample, the procedure must find its way back to the tour sample.
    EXPECT_EQ(rb.value(QStringLiteral("PROBE")).toInt(), p);
    EXPECT_EQ(rb.value(QStringLiteral("AART")).toInt(), 38);
    // Zero for both IDs matches nothing and gives no row, not a row of empty columns.
    EXPECT_TRUE(rows(QStringLiteral("select * from KVP_I_PROBE(0, 0, 1)")).empty());

    Row k = one(QStringLiteral("select * from KVP_I_PROBE_KOPF(%1)").arg(p));
    EXPECT_EQ(k.value(QStringLiteral("UDATUM")).toDate(), QDate(2026, 3, 2));
    EXPECT_EQ(k.value(QStringLiteral("BARCODE")).toString(), QStringLiteral("95000001"));
}

TEST_P(SampleViewsProc, GermCountCorrectionAlongTheTour)
{
    // The correction takes 3 percent of the drop from the preceding sample and does not go below
    // 10. A null KZK_G means no upper limit, so the first sample keeps its 500.
    run(QStringLiteral("update KV_LABOR set KZK_AKTIV = 1, KZK_X = 3, KZK_Y = 1, KZK_Z = 10, KZK_G = null where ID = 1"));
    const int m = dairy(960), lm = supplier(m, 1);
    const int t = tour(m);
    struct Case {
        int pnr;
        int original;   // 0: no original germ count
        int expected;   // KEIME, 0 for none
        int bkz;
    } cases[] = {
        {1, 500, 500, 1}, // first on the tour: no correction
        {2, 100, 88, 3},  // 500 -> 100: d 400, 3 % of it 12
        {3, 500, 500, 1}, // rising: no correction
        {4, 15, 10, 3},   // 500 -> 15: 15 - 15 = 0, held at 10
        {5, 0, 0, 0},     // without original count no germ count at all
    };
    // The minutes follow the position on the tour, 08:11 to 08:15, so time and sample number give
    // the same order.
    for (const Case &c : cases) {
        const int p = sample(t, lm, QStringLiteral("2026-03-01 08:%1").arg(10 + c.pnr), 0, c.pnr, 1);
        // The original count is kind 7. Case 5 stores none, not a 0, so it tests a missing value.
        if (c.original)
            value(p, 0, 7, c.original);
        // Kind 6 is stored for case 5 too, which proves that 999 is not used as a substitute when
        // the original count is missing.
        value(p, 0, 6, 999); // a stored germ count is replaced by the correction
    }
    auto r = rows(QStringLiteral("select PNR_TW, KEIME, KEIME_BKZ, KEIME_O, LFDNR from KVP_I_TOUR(%1, null, null) order by LFDNR").arg(t));
    // The size must match before the loop, which indexes the cases by row number.
    ASSERT_EQ(r.size(), std::size(cases));
    for (size_t i = 0; i < r.size(); ++i) {
        // For 500 to 100 the count is 100 - 12 = 88. For 500 to 15 the 3 percent are 14.55,
        // rounded to 15, which would leave 0. A null also reads as 0 here, so the last row is
        // checked for null separately below.
        EXPECT_EQ(r[i].value(QStringLiteral("KEIME")).toInt(), cases[i].expected) << cases[i].pnr;
        EXPECT_EQ(r[i].value(QStringLiteral("KEIME_BKZ")).toInt(), cases[i].bkz) << cases[i].pnr;
        EXPECT_EQ(r[i].value(QStringLiteral("LFDNR")).toInt(), int(i) + 1);
    }
    EXPECT_TRUE(r[4].value(QStringLiteral("KEIME")).isNull());
    // with an upper limit G
    run(QStringLiteral("update KV_LABOR set KZK_G = 300 where ID = 1"));
    // The first sample has no predecessor and so no correction, yet the limit still cuts its 500
    // to 300.
    EXPECT_EQ(val(QStringLiteral("select KEIME from KVP_I_TOUR(%1, null, 0) where PNR_TW = 1").arg(t)).toInt(), 300);
}

TEST_P(SampleViewsProc, BatchWithSistersAndSupplierSamples)
{
    const int m = dairy(970), lm = supplier(m, 2);
    const int bc = barcode(QStringLiteral("97000001"));
    const int b1 = batch(QStringLiteral("2026-03-02"), 0, QStringLiteral("MSC"));
    const int b2 = batch(QStringLiteral("2026-03-02"), 0, QStringLiteral("BSC"));
    // Two batches of the same day hold the same barcode, which makes these batch samples sisters.
    // Fat is stored only in the first and the cell count only in the second.
    const int bp1 = batchSample(b1, bc, 1), bp2 = batchSample(b2, bc, 1);
    value(0, bp1, 1, 4.0);
    value(0, bp2, 5, 150);
    Row alone = one(QStringLiteral("select * from KVP_I_BATCH(%1, 0)").arg(b1));
    EXPECT_TRUE(alone.value(QStringLiteral("ZELLEN")).isNull());
    // With 2 as the second argument the sister fills the gap. ZELLEN_BP then names the sister's
    // batch sample, while the batch's own columns still come from b1.
    Row withSister = one(QStringLiteral("select * from KVP_I_BATCH(%1, 2)").arg(b1));
    EXPECT_EQ(withSister.value(QStringLiteral("ZELLEN")).toInt(), 150);
    EXPECT_EQ(withSister.value(QStringLiteral("ZELLEN_BP")).toInt(), bp2);
    EXPECT_EQ(withSister.value(QStringLiteral("BATCH_LABOR")).toString(), QStringLiteral("MSC"));

    const int t = tour(m);
    // 18:00 on the last day tests that the end date covers the whole day. Compared with midnight
    // of 31 March, this sample would be lost.
    sample(t, lm, QStringLiteral("2026-03-31 18:00"), 0, 1, 2);
    sample(t, lm, QStringLiteral("2026-04-01 06:00"), 0, 2, 2);
    EXPECT_EQ(rows(QStringLiteral("select * from KVP_I_LIEFERANT_PROBE(%1, '2026-03-01', '2026-03-31')").arg(lm)).size(), 1u);
    EXPECT_EQ(rows(QStringLiteral("select * from KVP_I_LIEFERANT_PROBE(%1, null, null)").arg(lm)).size(), 2u);
    EXPECT_EQ(rows(QStringLiteral("select * from KVP_I_PROBEN(%1, null, null, 1)").arg(m)).size(), 2u);
}

TEST_P(SampleViewsProc, PreviousValues)
{
    const int lm = supplier(dairy(980), 3);
    // same day as asked: ignored; parts of a mean: ignored, the mean counts
    const int today = result(lm, QStringLiteral("2026-03-10 06:00"), 1000);
    rvalue(today, 1, 9.99);
    // a and b share a day, so their mean counts: (1000 * 4.00 + 3000 * 3.60) / 4000 = 3.70, with a
    // quantity of 4000. Only a has a germ count, so the mean carries its 40.
    const int a = result(lm, QStringLiteral("2026-03-05 06:00"), 1000);
    rvalue(a, 1, 4.00);
    rvalue(a, 6, 40);
    const int b = result(lm, QStringLiteral("2026-03-05 18:00"), 3000);
    rvalue(b, 1, 3.60);
    const int feb = result(lm, QStringLiteral("2026-02-20 06:00"), 1000);
    rvalue(feb, 6, 70);
    const int feb2 = result(lm, QStringLiteral("2026-02-10 06:00"), 1000);
    rvalue(feb2, 6, 80);
    // The mask selects the kinds to look up: 2 asks for fat, 128 for the germ counts. The date
    // asked for is itself excluded, otherwise the 9.99 would win.
    Row v = one(QStringLiteral("select * from KVP_I_VPROBE_AWERTE(%1, '2026-03-10', %2, 0)").arg(lm).arg(2 + 128));
    EXPECT_DOUBLE_EQ(v.value(QStringLiteral("VFETT")).toDouble(), 3.70);
    EXPECT_DOUBLE_EQ(v.value(QStringLiteral("VMMENGE")).toDouble(), 4000.0);
    EXPECT_EQ(v.value(QStringLiteral("VKEIME")).toInt(), 40);
    // The older germ counts follow backwards in time, 70 from 20 February and then 80 from 10
    // February, each with its own date.
    EXPECT_EQ(v.value(QStringLiteral("VKEIME1")).toInt(), 70);
    EXPECT_EQ(v.value(QStringLiteral("VKEIME2")).toInt(), 80);
    EXPECT_EQ(v.value(QStringLiteral("VKEIME1_P")).toDate(), QDate(2026, 2, 20));
    // kinds not asked for stay empty
    Row w = one(QStringLiteral("select * from KVP_I_VPROBE_AWERTE(%1, '2026-03-10', 2, 0)").arg(lm));
    EXPECT_TRUE(w.value(QStringLiteral("VKEIME")).isNull());
}

TEST_P(SampleViewsProc, OtherSamplesOfAMultipleSample)
{
    // The window is 4 hours either way. From 22:00, the sample at 01:00 and the result at 19:00
    // are both 3 hours away and count; the one at noon on 3 March does not.
    run(QStringLiteral("update KV_LABOR set ABSTAND_MPROBE = 4 where ID = 1"));
    const int m = dairy(990), lm = supplier(m, 4);
    const int t = tour(m);
    const int p1 = sample(t, lm, QStringLiteral("2026-03-01 22:00"), 0, 1, 4);
    // This sample belongs to another tour and the next day, so neither may limit the search.
    const int p2 = sample(tour(m), lm, QStringLiteral("2026-03-02 01:00"), 0, 1, 4);
    value(p2, 0, 5, 220);
    const int u = result(lm, QStringLiteral("2026-03-01 19:00"), 800);
    rvalue(u, 5, 310);
    sample(t, lm, QStringLiteral("2026-03-03 12:00"), 0, 2, 4); // outside the window
    auto r = rows(QStringLiteral("select PROBE, TYP, ZELLEN from KVP_I_MEHRFACHPROBE(%1)").arg(p1));
    // The sample asked about is not listed itself, so two rows remain.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].value(QStringLiteral("PROBE")).toInt(), p2);
    EXPECT_EQ(r[0].value(QStringLiteral("TYP")).toInt(), 0);
    EXPECT_EQ(r[0].value(QStringLiteral("ZELLEN")).toInt(), 220);
    // With TYP 1 the PROBE column holds the ID of a result, not of a sample, so it must be read
    // together with TYP.
    EXPECT_EQ(r[1].value(QStringLiteral("PROBE")).toInt(), u);
    EXPECT_EQ(r[1].value(QStringLiteral("TYP")).toInt(), 1);
    // the tour samples are asked first: the one of the next day decides
    EXPECT_EQ(one(QStringLiteral("select MPROBE from KVP_I_PROBE(%1, null, 1)").arg(p1)).value(QStringLiteral("MPROBE")).toInt(), 2);
}

KV_FB_INSTANTIATE(SampleViewsProc);

} // namespace
