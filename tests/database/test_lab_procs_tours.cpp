// Tours and laboratory batches: locks, end of work, dairy correction, splitting, head rows.
#include "lab_procs_db.h"

using namespace kvtest;

namespace {

// Runs the stored procedures for tours and laboratory batches against rows that each test creates
// itself, and checks the rows or error texts that come back. The fixture's helpers insert dairies,
// suppliers, samples and values and return their ids; run() and fails() execute statements, and
// val(), one() and rows() read results. The steps inside a test build on each other, since each
// call sees the locks and statuses left by earlier ones. Tests that need a dairy use a number of
// their own, 701 to 707, and filter by their own ids.
class ToursProc : public LabProcTest {};

TEST_P(ToursProc, LockingTwiceRaisesAndUnlockingFreesAgain)
{
    const int t = tour(dairy(701));
    const int b = batch(QStringLiteral("2026-03-02"));
    struct Step {
        const char *sql;
        const char *error; // part of the expected error, or empty
    };
    const QString T = QString::number(t), B = QString::number(b);
    // The order matters, as each step meets the lock left by the one before. Leaving out the
    // second argument locks, so the second step fails; unlocking twice is accepted. An unknown
    // tour raises nothing, whereas an unknown batch raises the same error as a locked one.
    const Step steps[] = {
        {"execute procedure KVP_TOUR_SPERRE(T)", ""},
        {"execute procedure KVP_TOUR_SPERRE(T, 1)", "Tour wird schon bearbeitet"},
        {"execute procedure KVP_TOUR_SPERRE(T, 0)", ""},
        {"execute procedure KVP_TOUR_SPERRE(T, 0)", ""},
        {"execute procedure KVP_TOUR_SPERRE(T, 1)", ""},
        {"execute procedure KVP_TOUR_SPERRE(999999, 1)", ""},
        {"execute procedure KVP_BATCHLAB_SPERRE(B, 1)", ""},
        {"execute procedure KVP_BATCHLAB_SPERRE(B, 1)", "Labordatei wird schon bearbeitet"},
        {"execute procedure KVP_BATCHLAB_SPERRE(999999, 1)", "Labordatei wird schon bearbeitet"},
        {"execute procedure KVP_BATCHLAB_SPERRE(B, 0)", ""},
    };
    for (const Step &s : steps) {
        QString sql = QString::fromLatin1(s.sql);
        // The parenthesis is part of the pattern so that only the argument is replaced, not the
        // letters T and B inside the procedure names: with tour 12, "(T, 1)" becomes "(12, 1)".
        sql.replace(QLatin1String("(T"), QLatin1String("(") + T).replace(QLatin1String("(B"), QLatin1String("(") + B);
        const QString err = fails(sql);
        if (*s.error)
            EXPECT_TRUE(err.contains(QString::fromUtf8(s.error))) << s.sql << ": " << err.toStdString();
        else
            EXPECT_TRUE(err.isEmpty()) << s.sql << ": " << err.toStdString();
    }
    // A lock is the number of the connection holding it. The tour's last effective step locked it,
    // the batch's last step unlocked it, hence a number here and null below.
    EXPECT_EQ(val(QStringLiteral("select SPERRE from KV_TOUR where ID=%1").arg(t)),
              val(QStringLiteral("select CURRENT_CONNECTION from RDB$DATABASE")));
    EXPECT_TRUE(val(QStringLiteral("select SPERRE from KV_BATCHLAB where ID=%1").arg(b)).isNull());
}

TEST_P(ToursProc, LockOfAConnectionThatIsGoneIsTakenOver)
{
    const int t = tour(dairy(702));
    // the number of a connection that has ended, written as a killed program leaves it
    int gone = 0;
    {
        // These locals are destroyed in reverse order at the end of the block, so the statement
        // and transaction go before the database, and all of them before the number is used.
        kv::fb::Database other;
        shared()[GetParam()].fb->configure(other, shared()[GetParam()].path);
        other.open();
        kv::fb::Transaction ot(other, "test", "ot");
        kv::fb::Statement st(other, ot, QStringLiteral("select CURRENT_CONNECTION from RDB$DATABASE"));
        gone = st.scalar().toInt();
        ot.commit();
    }
    run(QStringLiteral("update KV_TOUR set SPERRE = %1 where ID=%2").arg(gone).arg(t));
    // A filled SPERRE alone does not block: the same call raises in the test above, where the
    // holder is still connected.
    EXPECT_TRUE(fails(QStringLiteral("execute procedure KVP_TOUR_SPERRE(%1, 1)").arg(t)).isEmpty());
    EXPECT_EQ(val(QStringLiteral("select SPERRE from KV_TOUR where ID=%1").arg(t)),
              val(QStringLiteral("select CURRENT_CONNECTION from RDB$DATABASE")));
}

TEST_P(ToursProc, TourAndBatchEndWhenTheirSamplesAreComplete)
{
    const int m = dairy(703), lm = supplier(m, 11);
    const int bc1 = barcode(QStringLiteral("70300001")), bc2 = barcode(QStringLiteral("70300002"));
    const int t = tour(m);
    const int p1 = sample(t, lm, QStringLiteral("2026-03-01 08:00"), bc1, 1, 11);
    const int p2 = sample(t, lm, QStringLiteral("2026-03-01 09:00"), bc2, 2, 11);
    const int b = batch(QStringLiteral("2026-03-02"), 1);
    const int bp1 = batchSample(b, bc1, 1), bp2 = batchSample(b, bc2, 2);
    value(p1, bp1, 1, 4.0);
    // Returns the status that the procedure reports after its attempt to end the work. The 7 is
    // stored as JOB when a batch ends, which is checked further down.
    auto ende = [&](const char *proc, int id) {
        return one(QStringLiteral("select STATUS from %1(%2, 7)").arg(QLatin1String(proc)).arg(id)).value(QStringLiteral("STATUS")).toInt();
    };
    // one sample without values: nothing moves
    EXPECT_EQ(ende("KVP_TOUR_ENDE", t), 0);
    EXPECT_EQ(ende("KVP_BATCHLAB_ENDE", b), 1);
    const int w2 = value(p2, bp2, 1, 3.5);
    // complete, but the batch is open: the tour waits in work; the batch waits for the tour
    EXPECT_EQ(ende("KVP_TOUR_ENDE", t), 1);
    EXPECT_EQ(ende("KVP_BATCHLAB_ENDE", b), 1);
    // Tour and batch wait for each other, so the batch is set to 9 by hand to let the tour reach
    // 3. Put back to 0, the batch then finds its tour finished and reaches 9 itself.
    run(QStringLiteral("update KV_BATCHLAB set STATUS = 9 where ID=%1").arg(b));
    EXPECT_EQ(ende("KVP_TOUR_ENDE", t), 3);
    run(QStringLiteral("update KV_BATCHLAB set STATUS = 0 where ID=%1").arg(b));
    EXPECT_EQ(ende("KVP_BATCHLAB_ENDE", b), 9);
    EXPECT_EQ(val(QStringLiteral("select JOB from KV_BATCHLAB where ID=%1").arg(b)).toInt(), 7);
    // unknown tour: one row of nulls
    Row r = one(QStringLiteral("select * from KVP_TOUR_ENDE(999999, 7)"));
    EXPECT_TRUE(r.value(QStringLiteral("ID")).isNull());
    (void)w2;
}

TEST_P(ToursProc, DairyCorrectionResolvesSuppliersAgain)
{
    const int m1 = dairy(704), m2 = dairy(705);
    const int lm1 = supplier(m1, 21), lm2 = supplier(m2, 21);
    const int t = tour(m1);
    const int known = sample(t, lm1, QStringLiteral("2026-03-01 08:00"), 0, 1, 21);
    // Number 22 exists at neither dairy, while 21 exists at both under different supplier ids.
    // After the change 21 must point to lm2, not lm1.
    const int unknown = sample(t, lm1, QStringLiteral("2026-03-01 08:10"), 0, 2, 22);
    run(QStringLiteral("execute procedure KVP_EDIT_TOUR_MOLK(%1, %2)").arg(t).arg(m2));
    struct Case {
        // An lm of 0 stands for no supplier, because toInt() also turns a null into 0.
        int probe, lm, status;
    } cases[] = {{known, lm2, 1}, {unknown, 0, 3}};
    for (const Case &c : cases) {
        Row r = one(QStringLiteral("select LIEF_MOLK, STATUS from KV_PROBE where ID=%1").arg(c.probe));
        EXPECT_EQ(r.value(QStringLiteral("LIEF_MOLK")).toInt(), c.lm);
        EXPECT_EQ(r.value(QStringLiteral("STATUS")).toInt(), c.status);
    }
    EXPECT_EQ(val(QStringLiteral("select MOLKEREI from KV_TOUR where ID=%1").arg(t)).toInt(), m2);
}

TEST_P(ToursProc, HeadRowsOfBatchesAndTours)
{
    const int m = dairy(706), lm = supplier(m, 31);
    const int bc1 = barcode(QStringLiteral("70600001")), bc2 = barcode(QStringLiteral("70600002"));
    const int t = tour(m, 0, 5);
    const int p1 = sample(t, lm, QStringLiteral("2026-03-01 08:00"), bc1, 1, 31);
    const int b = batch(QStringLiteral("2026-03-02"));
    const int bp1 = batchSample(b, bc1, 1), bp2 = batchSample(b, bc2, 2);
    value(p1, bp1, 1, 4.0);
    value(p1, bp1, 5, 120);
    // This value has no tour sample, so bp2 counts as a laboratory sample with values but without
    // a counterpart in a tour.
    value(0, bp2, 1, 3.9);
    Row k = one(QStringLiteral("select * from KVP_I_BATCH_KOPF(%1, 1)").arg(b));
    EXPECT_EQ(k.value(QStringLiteral("PROBEN_LAB")).toInt(), 2);
    EXPECT_EQ(k.value(QStringLiteral("OHNE_AWERTE")).toInt(), 0);
    EXPECT_EQ(k.value(QStringLiteral("OHNE_TW_PROBE")).toInt(), 1);
    EXPECT_EQ(k.value(QStringLiteral("BATCHLAB_AS")).toInt(), 1);
    // One bit per kind of value: kind 1 gives 2 and kind 5 gives 32. Kind 1 occurs on both samples
    // but counts once, so the result is 34.
    EXPECT_EQ(k.value(QStringLiteral("AART")).toInt(), 2 + 32);
    // empty batch: no row; status 8 shows as 3
    EXPECT_TRUE(rows(QStringLiteral("select * from KVP_I_BATCH_KOPF(%1, 1)").arg(batch(QStringLiteral("2026-03-02")))).empty());
    run(QStringLiteral("update KV_BATCHLAB set STATUS = 8 where ID=%1").arg(b));
    EXPECT_EQ(one(QStringLiteral("select BATCHLAB_AS from KVP_I_BATCH_KOPF(%1, 0)").arg(b)).value(QStringLiteral("BATCHLAB_AS")).toInt(), 3);
    run(QStringLiteral("update KV_BATCHLAB set STATUS = 0 where ID=%1").arg(b));

    Row tk = one(QStringLiteral("select * from KVP_I_TWAGEN_KOPF(%1, 1)").arg(t));
    EXPECT_EQ(tk.value(QStringLiteral("TOUR_NR")).toInt(), 5);
    EXPECT_EQ(tk.value(QStringLiteral("MOLKEREI_NR")).toInt(), 706);
    EXPECT_EQ(tk.value(QStringLiteral("PROBEN_TW")).toInt(), 1);
    EXPECT_EQ(tk.value(QStringLiteral("BATCHLAB")).toInt(), b);
    EXPECT_EQ(tk.value(QStringLiteral("AART")).toInt(), 34);
    // a locked tour leaves the open list
    auto listed = [&] {
        // The null asks for the whole list, which may hold other tours, so the count is narrowed
        // to this one.
        return val(QStringLiteral("select count(*) from KVP_I_TWAGEN_KOPF(null, 0) where TOUR=%1").arg(t)).toInt();
    };
    EXPECT_EQ(listed(), 1);
    run(QStringLiteral("execute procedure KVP_TOUR_SPERRE(%1, 1)").arg(t));
    EXPECT_EQ(listed(), 0);
    run(QStringLiteral("execute procedure KVP_TOUR_SPERRE(%1, 0)").arg(t));

    auto bt = rows(QStringLiteral("select * from KVP_I_BATCH_TWAGEN_KOPF(2) where BATCHLAB=%1 or TOUR=%2").arg(b).arg(t));
    // One row means that batch and tour are joined, not listed separately. The assertion also ends
    // the test before bt[0] could read an empty result.
    ASSERT_EQ(bt.size(), 1u);
    EXPECT_EQ(bt[0].value(QStringLiteral("TOUR")).toInt(), t);
    // The date is that of the tour sample, 1 March, not the batch's 2 March.
    EXPECT_EQ(bt[0].value(QStringLiteral("B_VPDATUM")).toDate(), QDate(2026, 3, 1));
    auto tb = rows(QStringLiteral("select * from KVP_I_TWAGEN_BATCH_KOPF(2) where TOUR=%1").arg(t));
    ASSERT_EQ(tb.size(), 1u);
    EXPECT_EQ(tb[0].value(QStringLiteral("BATCHLAB")).toInt(), b);
}

TEST_P(ToursProc, SplittingBatchSamplesAndDeletingATour)
{
    const int b = batch(QStringLiteral("2026-03-02"), 1, QStringLiteral("X"));
    const int bp1 = batchSample(b, 0, 1), bp2 = batchSample(b, 0, 2);
    (void)bp1;
    // KV_TMP_ID passes the samples to split off; bp1 is not listed.
    run(QStringLiteral("insert into KV_TMP_ID(ID) values(%1)").arg(bp2));
    run(QStringLiteral("execute procedure KVP_BATCHPROBE_TRENNEN(9, 2)"));
    // The new batch's id is not returned, so it is found through the moved sample.
    Row n = one(QStringLiteral("select B.ID, B.ID_HAUPT, B.STATUS, B.BATCH_LABOR from KV_BATCHLAB B join KV_BATCHPROBE P on P.BATCHLAB=B.ID where P.ID=%1").arg(bp2));
    EXPECT_NE(n.value(QStringLiteral("ID")).toInt(), b);
    EXPECT_EQ(n.value(QStringLiteral("ID_HAUPT")).toInt(), b);
    EXPECT_EQ(n.value(QStringLiteral("STATUS")).toInt(), 2);
    EXPECT_EQ(n.value(QStringLiteral("BATCH_LABOR")).toString(), QStringLiteral("X"));

    const int m = dairy(707), lm = supplier(m, 41);
    const int t = tour(m);
    sample(t, lm, QStringLiteral("2026-03-01 08:00"));
    // Read before the deletion, while the tour's row can still be queried for it.
    const int tw = val(QStringLiteral("select TWAGEN from KV_TOUR where ID=%1").arg(t)).toInt();
    run(QStringLiteral("execute procedure KVP_DEL_TOUR(%1)").arg(t));
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_TWAGEN where ID=%1").arg(tw)).toInt(), 0);
}

// TEST_P bodies run only for parameters instantiated here.
KV_FB_INSTANTIATE(ToursProc);

} // namespace
