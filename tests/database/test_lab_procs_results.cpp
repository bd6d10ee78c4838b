// Examination results: the sample mean kept by the triggers, the result views, history rows.
#include "lab_procs_db.h"

using namespace kvtest;

namespace {

class ResultsProc : public LabProcTest {
protected:
    Row mean(int lm, const char *day)
    {
        auto r = rows(QStringLiteral("select ID, MMENGE, P_BKZ, P_BGR from KV_UERGEBNIS where LIEF_MOLK=%1 and P_BKZ=5 "
                                     "and cast(PDATUM as date)='%2'").arg(lm).arg(QLatin1String(day)));
        return r.empty() ? Row{} : r.front();
    }
    QVariant meanValue(int mw, int art)
    {
        return val(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=%1 and ART=%2").arg(mw).arg(art));
    }
    QVariant partOf(int u) { return val(QStringLiteral("select UERGEBNIS_MW from KV_UERGEBNIS where ID=%1").arg(u)); }
};

TEST_P(ResultsProc, WeightedSampleMeanAndItsRebuild)
{
    const int lm = supplier(dairy(801), 1);
    const int a = result(lm, QStringLiteral("2026-03-05 06:00"), 1000);
    rvalue(a, 1, 4.00);
    const int b = result(lm, QStringLiteral("2026-03-05 18:00"), 3000);
    rvalue(b, 1, 3.60);
    const int c = result(lm, QStringLiteral("2026-03-05 19:00"), 5000, 8); // deleted sample: not counted
    rvalue(c, 1, 9.00);
    Row m = mean(lm, "2026-03-05");
    ASSERT_FALSE(m.isEmpty());
    int mw = m.value(QStringLiteral("ID")).toInt();
    EXPECT_DOUBLE_EQ(m.value(QStringLiteral("MMENGE")).toDouble(), 4000.0);
    EXPECT_EQ(m.value(QStringLiteral("P_BGR")).toInt(), 2);
    EXPECT_DOUBLE_EQ(meanValue(mw, 1).toDouble(), 3.70);
    EXPECT_EQ(partOf(a).toInt(), mw);
    EXPECT_EQ(partOf(b).toInt(), mw);
    EXPECT_TRUE(partOf(c).isNull());

    // a quantity marked invalid (from no mark at all) leaves the mean with one part: it goes
    run(QStringLiteral("update KV_UERGEBNIS set MMENGE_BKZ = 8 where ID=%1").arg(b));
    EXPECT_TRUE(mean(lm, "2026-03-05").isEmpty());
    EXPECT_TRUE(partOf(a).isNull());
    run(QStringLiteral("update KV_UERGEBNIS set MMENGE_BKZ = 1 where ID=%1").arg(b));
    m = mean(lm, "2026-03-05");
    ASSERT_FALSE(m.isEmpty());
    mw = m.value(QStringLiteral("ID")).toInt();

    // a value changes: the mean follows
    run(QStringLiteral("update KV_UERG_AWERTE set WERT = 4.40 where UERGEBNIS=%1 and ART=1").arg(b));
    EXPECT_DOUBLE_EQ(meanValue(mw, 1).toDouble(), 4.30);

    // a part moves to another day: the old day has one part left, its mean goes, both are free
    run(QStringLiteral("update KV_UERGEBNIS set PDATUM = '2026-03-06 07:00' where ID=%1").arg(b));
    EXPECT_TRUE(mean(lm, "2026-03-05").isEmpty());
    EXPECT_TRUE(mean(lm, "2026-03-06").isEmpty());
    EXPECT_TRUE(partOf(a).isNull());
    EXPECT_TRUE(partOf(b).isNull());

    // a second part arrives on the new day: a new mean there
    const int d = result(lm, QStringLiteral("2026-03-06 19:00"), 1000);
    rvalue(d, 1, 4.00);
    Row m2 = mean(lm, "2026-03-06");
    ASSERT_FALSE(m2.isEmpty());
    EXPECT_DOUBLE_EQ(meanValue(m2.value(QStringLiteral("ID")).toInt(), 1).toDouble(), 4.30);

    // deleting one of two parts deletes the mean and frees the other
    run(QStringLiteral("delete from KV_UERGEBNIS where ID=%1").arg(d));
    EXPECT_TRUE(mean(lm, "2026-03-06").isEmpty());
    EXPECT_TRUE(partOf(b).isNull());

    // a part moves to another membership: the mean it leaves goes with its last other part, both
    // are free, and the moved one counts for no mean of the other membership's day
    const int e = result(lm, QStringLiteral("2026-03-07 06:00"), 1000);
    rvalue(e, 1, 4.00);
    const int f = result(lm, QStringLiteral("2026-03-07 18:00"), 1000);
    rvalue(f, 1, 3.00);
    ASSERT_FALSE(mean(lm, "2026-03-07").isEmpty());
    const int other = supplier(dairy(802), 2);
    run(QStringLiteral("update KV_UERGEBNIS set LIEF_MOLK = %1 where ID=%2").arg(other).arg(f));
    EXPECT_TRUE(mean(lm, "2026-03-07").isEmpty());
    EXPECT_TRUE(mean(other, "2026-03-07").isEmpty());
    EXPECT_TRUE(partOf(e).isNull());
    EXPECT_TRUE(partOf(f).isNull());
}

TEST_P(ResultsProc, FindingsOfAMean)
{
    struct Case {
        int art;
        double first, second, expected; // first from 1000 kg, second from 3000 kg
    } cases[] = {
        {9, 0, 1, 1},     // a positive inhibitor finding wins
        {9, 1, 0, 1},
        {11, 2, 1, 1},    // butyric-acid spores: the larger quantity decides
        {12, 1, 2, 2},
        {14, 50, 20, 50}, // clostridia: the highest value
        {5, 100, 300, 250},
        {8, -0.520, -0.510, -0.513}, // three decimals: -0.5125 rounds away from zero
    };
    int nr = 10;
    for (const Case &c : cases) {
        const int lm = supplier(dairy(810 + nr), nr);
        ++nr;
        const int a = result(lm, QStringLiteral("2026-03-05 06:00"), 1000);
        rvalue(a, c.art, c.first);
        const int b = result(lm, QStringLiteral("2026-03-05 18:00"), 3000);
        rvalue(b, c.art, c.second);
        Row m = mean(lm, "2026-03-05");
        ASSERT_FALSE(m.isEmpty()) << c.art;
        EXPECT_NEAR(meanValue(m.value(QStringLiteral("ID")).toInt(), c.art).toDouble(), c.expected, 1e-9) << c.art;
    }
}

TEST_P(ResultsProc, ResultViewsTypesAndHistory)
{
    const int lm = supplier(dairy(830), 2);
    const int a = result(lm, QStringLiteral("2026-03-05 06:00"), 1000);
    rvalue(a, 1, 4.00);
    rvalue(a, 5, 150);
    const int b = result(lm, QStringLiteral("2026-03-05 18:00"), 3000);
    rvalue(b, 1, 3.60);
    const int single = result(lm, QStringLiteral("2026-03-07 06:00"), 2000);
    rvalue(single, 5, 90, 8); // invalid value only
    struct Case {
        int atyp;
        int rowsExpected;
        const char *types; // TYP of the rows, newest first
    } cases[] = {
        // newest first: the mean stands at 00:00 of its day, after its parts
        {0, 4, "1,2,2,3"},
        {1, 4, ""}, // the result with only an invalid value still has P_BKZ 1
        {2, 2, "1,3"},
        {3, 1, "3"},
    };
    for (const Case &c : cases) {
        auto r = rows(QStringLiteral("select * from KVP_I_UERGEBNIS(null, %1, '2026-03-01', '2026-03-31', %2, 0)").arg(lm).arg(c.atyp));
        QStringList t;
        for (const Row &x : r)
            t << x.value(QStringLiteral("TYP")).toString();
        if (c.atyp == 1) // ATYP 1 keeps the result with only an invalid value
            EXPECT_EQ(int(r.size()), 4) << c.atyp;
        else
            EXPECT_EQ(t.join(QLatin1Char(',')), QString::fromLatin1(c.types)) << c.atyp;
    }
    Row one1 = one(QStringLiteral("select * from KVP_I_UERGEBNIS(%1, null, null, null, 0, 0)").arg(a));
    EXPECT_DOUBLE_EQ(one1.value(QStringLiteral("FETT")).toDouble(), 4.0);
    EXPECT_EQ(one1.value(QStringLiteral("ZELLEN")).toInt(), 150);
    EXPECT_EQ(one1.value(QStringLiteral("PMONAT")).toDate(), QDate(2026, 3, 1));

    Row anz = one(QStringLiteral("select * from KVP_I_LIEFERANT_PROBENANZ(%1, '2026-03-01', '2026-03-31')").arg(lm));
    EXPECT_EQ(anz.value(QStringLiteral("ANZ_ZELLEN")).toInt(), 1); // the mean's, not its part's
    EXPECT_EQ(anz.value(QStringLiteral("ANZ_FETT")).toInt(), 1);   // the mean's fat

    // history with fat and cell count: the result and its mean
    run(QStringLiteral("execute procedure KVP_APPEND_HIST_UERGEBNIS(%1, %2, '2026-04-01 10:00')").arg(a).arg(2 + 32));
    const int mw = partOf(a).toInt();
    EXPECT_EQ(val(QStringLiteral("select count(*) from H$KV_UERGEBNIS where ID in (%1,%2) and H$_ZEIT='2026-04-01 10:00'").arg(a).arg(mw)).toInt(), 2);
    EXPECT_EQ(val(QStringLiteral("select list(ART) from (select ART from H$KV_UERG_AWERTE where UERGEBNIS=%1 order by ART)").arg(a)).toString(), QStringLiteral("1,5"));
    // the mean carries fat and the cell count of its one part with a cell count
    EXPECT_EQ(val(QStringLiteral("select count(*) from H$KV_UERG_AWERTE where UERGEBNIS=%1").arg(mw)).toInt(), 2);

    run(QStringLiteral("execute procedure KVP_EDIT_UERG_AWERTE(%1, 8, 3, 5, '2026-04-02 00:00')").arg(single));
    EXPECT_EQ(val(QStringLiteral("select BGR from KV_UERG_AWERTE where UERGEBNIS=%1").arg(single)).toInt(), 3);
}

KV_FB_INSTANTIATE(ResultsProc);

} // namespace
