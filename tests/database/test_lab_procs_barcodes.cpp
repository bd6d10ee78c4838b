// Barcodes: duplicates within the grace days, multiple samples, attaching laboratory values,
// batches that belong together, the barcode search.
#include "lab_procs_db.h"

using namespace kvtest;

namespace {

// The fixture adds nothing of its own: the helpers that create rows (dairy, supplier, tour,
// sample, batch, value) and those that run SQL (run, one, val, rows) come from the shared test
// code.
class BarcodesProc : public LabProcTest {};

TEST_P(BarcodesProc, DuplicateBarcodesWithinTheGraceDays)
{
    // The two samples of a round lie three days apart, 1 and 4 March. A grace of 2 days does not
    // reach back that far, 3 just does, so the limit day itself still counts. With 0 the same pair
    // is no duplicate.
    struct Case {
        int graceDays;
        bool duplicate;
    } cases[] = {{2, false}, {3, true}, {0, false}};
    int n = 0;
    for (const Case &c : cases) {
        run(QStringLiteral("update KV_LABOR set BARCODE_KTAGE = %1 where ID = 1").arg(c.graceDays));
        // Each round has its own dairy and barcode, 900 with 90000000, then 901 with 90000001, so
        // samples of an earlier round cannot be taken for duplicates. n is read here and raised
        // only in the barcode line, which keeps both numbers in step.
        const int m = dairy(900 + n), lm = supplier(m, 1);
        const int bc = barcode(QStringLiteral("9000000%1").arg(n++));
        const int t1 = tour(m), t2 = tour(m);
        const int p1 = sample(t1, lm, QStringLiteral("2026-03-01 08:00"), bc, 1, 1);
        const int p2 = sample(t2, lm, QStringLiteral("2026-03-04 08:00"), bc, 1, 1);
        const int bp = batchSample(batch(QStringLiteral("2026-03-04")), bc);
        // The value is tied to the tour sample p2 as well as to the batch sample, so the count at
        // the end of the round has something to lose.
        value(p2, bp, 1, 4.1);
        Row d = one(QStringLiteral("select * from KVP_BARCODE_DOPP_PROBE(%1, '2026-03-04')").arg(bc));
        EXPECT_EQ(d.value(QStringLiteral("DOPPELT")).toInt(), c.duplicate ? 1 : 0) << c.graceDays;
        Row t = one(QStringLiteral("select * from KVP_TEST_BCODE_DOPP_PROBE(%1)").arg(t2));
        EXPECT_EQ(t.value(QStringLiteral("ANZ")).toInt(), c.duplicate ? 1 : 0) << c.graceDays;
        // Only the second tour was handed to the check, yet p1 in the first tour must be marked
        // too: both samples of a duplicate pair change, not just the later one.
        for (int p : {p1, p2}) {
            Row s = one(QStringLiteral("select STATUS, P_BKZ, P_BGR from KV_PROBE where ID=%1").arg(p));
            EXPECT_EQ(s.value(QStringLiteral("STATUS")).toInt(), c.duplicate ? 5 : 1) << c.graceDays;
            EXPECT_EQ(s.value(QStringLiteral("P_BKZ")).toInt(), c.duplicate ? 8 : 0) << c.graceDays;
        }
        // the values of the tested sample leave it
        EXPECT_EQ(val(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1").arg(p2)).toInt(), c.duplicate ? 0 : 1);
    }
    // two batch samples with one barcode in one batch
    const int b = batch(QStringLiteral("2026-03-05"));
    const int bc = barcode(QStringLiteral("90000099"));
    const int bp1 = batchSample(b, bc, 1), bp2 = batchSample(b, bc, 2);
    const int single = batchSample(b, barcode(QStringLiteral("90000098")), 3);
    // the same barcode once in another batch is no duplicate there
    const int elsewhere = batchSample(batch(QStringLiteral("2026-03-06")), bc, 4);
    EXPECT_EQ(one(QStringLiteral("select ANZ from KVP_TEST_BCODE_DOPP_BATCH(%1)").arg(b)).value(QStringLiteral("ANZ")).toInt(), 2);
    EXPECT_EQ(val(QStringLiteral("select sum(STATUS) from KV_BATCHPROBE where ID in (%1,%2)").arg(bp1).arg(bp2)).toInt(), 4);
    EXPECT_EQ(val(QStringLiteral("select sum(STATUS) from KV_BATCHPROBE where ID in (%1,%2)").arg(single).arg(elsewhere)).toInt(), 0);
    // a second run marks nothing twice
    EXPECT_EQ(one(QStringLiteral("select ANZ from KVP_TEST_BCODE_DOPP_BATCH(%1)").arg(b)).value(QStringLiteral("ANZ")).toInt(), 2);
    EXPECT_EQ(val(QStringLiteral("select sum(STATUS) from KV_BATCHPROBE where ID in (%1,%2)").arg(bp1).arg(bp2)).toInt(), 4);
}

TEST_P(BarcodesProc, MultipleSamples)
{
    // With a distance of 4, 22:00 to 01:00 is 3 hours and gives 2, even across midnight. 06:00 to
    // 20:00 is 14 hours within one day and gives 1. 24 hours, on the next day, gives 0.
    run(QStringLiteral("update KV_LABOR set ABSTAND_MPROBE = 4 where ID = 1"));
    struct Case {
        const char *first, *second;
        int expected;
    } cases[] = {
        {"2026-03-01 22:00", "2026-03-02 01:00", 2},
        {"2026-03-01 06:00", "2026-03-01 20:00", 1},
        {"2026-03-01 06:00", "2026-03-02 06:00", 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        const int m = dairy(920 + n), lm = supplier(m, 5);
        ++n;
        const int t = tour(m);
        sample(t, lm, QString::fromLatin1(c.first), 0, 1, 5);
        const int p2 = sample(t, lm, QString::fromLatin1(c.second), 0, 2, 5);
        Row r = one(QStringLiteral("select * from KVP_MEHRFACHPROBE(%1, %2, 5, '%3')").arg(p2).arg(lm).arg(QLatin1String(c.second)));
        EXPECT_EQ(r.value(QStringLiteral("MPROBE")).toInt(), c.expected) << c.second;
        // the unknown supplier never has multiple samples
        EXPECT_EQ(one(QStringLiteral("select * from KVP_MEHRFACHPROBE(%1, %2, 0, '%3')").arg(p2).arg(lm).arg(QLatin1String(c.second)))
                      .value(QStringLiteral("MPROBE")).toInt(), 0);
    }
}

TEST_P(BarcodesProc, AssigningValuesTakesEachKindOnce)
{
    const int m = dairy(930), lm = supplier(m, 1);
    const int bc = barcode(QStringLiteral("93000001"));
    const int t = tour(m);
    const int p = sample(t, lm, QStringLiteral("2026-03-01 08:00"), bc, 1, 1);
    const int b1 = batch(QStringLiteral("2026-03-02"), 0, QStringLiteral("MSC"));
    const int b2 = batch(QStringLiteral("2026-03-02"), 0, QStringLiteral("BSC"));
    const int bp1 = batchSample(b1, bc), bp2 = batchSample(b2, bc);
    // Sample 0 leaves these values with their batch samples alone, so p starts without values and
    // every one it has later was assigned by a procedure.
    value(0, bp1, 1, 4.0);
    value(0, bp1, 2, 3.4);
    value(0, bp2, 1, 4.2); // a second fat value of a sister analyser
    value(0, bp2, 5, 180);
    // both carry fat: the automatic assignment refuses the ambiguity
    run(QStringLiteral("execute procedure KVP_BATCHPROBE_ZUORDNEN(%1, %2, '2026-03-01', '2026-03-03')").arg(p).arg(bc));
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1").arg(p)).toInt(), 0);
    // by hand: the chosen batch sample's values and the sister's other kinds, fat once
    run(QStringLiteral("execute procedure KVP_PROBE_TO_MF_ANALYSE(%1, %2, 3)").arg(p).arg(bp1));
    // The inner select sorts the kinds before list() joins them, as list() does not sort by
    // itself. 1 and 2 come from bp1, 5 only exists on the sister bp2.
    EXPECT_EQ(val(QStringLiteral("select list(ART) from (select ART from KV_PROBE_AWERTE where PROBE=%1 order by ART)").arg(p)).toString(),
              QStringLiteral("1,2,5"));
    // 4.0 is the fat value of bp1, the batch sample named in the call; 4.2 here would mean that
    // the sister's value had won.
    EXPECT_DOUBLE_EQ(val(QStringLiteral("select WERT from KV_PROBE_AWERTE where PROBE=%1 and ART=1").arg(p)).toDouble(), 4.0);
    // again with the sister: no second value of a kind
    run(QStringLiteral("execute procedure KVP_PROBE_TO_MF_ANALYSE(%1, %2, 3)").arg(p).arg(bp2));
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1 and ART=1").arg(p)).toInt(), 1);

    auto w = rows(QStringLiteral("select * from KVP_BATCHLAB_MF_ANALYSE(%1)").arg(b1));
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].value(QStringLiteral("BATCHLAB_W")).toInt(), b2);

    EXPECT_EQ(one(QStringLiteral("select I from KVP_FIND_BATCHPROBE(%1, '2026-03-02', 5)").arg(bc)).value(QStringLiteral("I")).toInt(), 2);
    EXPECT_EQ(one(QStringLiteral("select I from KVP_FIND_BATCHPROBE(%1, '2026-03-02', 8)").arg(bc)).value(QStringLiteral("I")).toInt(), 1);
    EXPECT_EQ(one(QStringLiteral("select I from KVP_FIND_BATCHPROBE(%1, '2026-03-09', 8)").arg(bc)).value(QStringLiteral("I")).toInt(), 0);

    // the search lists the pair under the tour sample once per batch sample
    auto f = rows(QStringLiteral("select * from KVP_FIND_BARCODE(%1, '2026-03-01', null, 7)").arg(bc));
    // The types are joined in the order the rows arrive, so one comparison checks their number,
    // their kinds and their sequence.
    QStringList typ;
    for (const Row &r : f)
        typ << r.value(QStringLiteral("TYP")).toString();
    EXPECT_EQ(typ.join(QLatin1Char(',')), QStringLiteral("3,5"));
    // without tour samples asked for, the batch samples show with their tour sample
    auto g = rows(QStringLiteral("select * from KVP_FIND_BARCODE(%1, null, null, 2)").arg(bc));
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].value(QStringLiteral("TYP")).toInt(), 3);
    EXPECT_EQ(g[0].value(QStringLiteral("PROBE")).toInt(), p);
}

TEST_P(BarcodesProc, ValuesReadBeforeTheTankerFileReachTheNewSample)
{
    const int m = dairy(940), lm = supplier(m, 1);
    const int bc = barcode(QStringLiteral("94000001"));
    // Here the batches share no kind: one carries 1, the other 5. That is the difference from the
    // test before, where fat on both sides stopped the automatic assignment, so both values must
    // arrive at the sample.
    const int b1 = batch(QStringLiteral("2026-03-02")), b2 = batch(QStringLiteral("2026-03-02"));
    value(0, batchSample(b1, bc), 1, 4.0);
    value(0, batchSample(b2, bc), 5, 200);
    const int p = sample(tour(m), lm, QStringLiteral("2026-03-01 08:00"), bc, 1, 1);
    run(QStringLiteral("execute procedure KVP_BATCHPROBE_ZUORDNEN(%1, %2, '2026-03-01', '2026-03-03')").arg(p).arg(bc));
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1").arg(p)).toInt(), 2);
}

KV_FB_INSTANTIATE(BarcodesProc);

} // namespace
