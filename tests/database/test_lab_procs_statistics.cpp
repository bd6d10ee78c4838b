// Quality statistics and the best list over the suppliers of a dairy.
#include "lab_procs_db.h"

using namespace kvtest;

namespace {

// Each test gives a dairy some suppliers with month ratings and samples, then reads the totals the
// procedures form over them. supplierMonth builds one supplier with its rating and a linked
// sample, and stat fetches the figures for March 2026. Since the procedures sum over a whole
// dairy, cases that must be counted apart get a dairy each, while cases that must be sorted out
// from each other share one.
class StatisticsProc : public LabProcTest {
protected:
    // a supplier of the dairy with a final rating of March 2026 and one month sample
    int supplierMonth(int m, int lnr, const QString &mlp, const QString &cols, const QString &vals, int status = 2,
                      double gpkt = 0, int cells = 0)
    {
        const int lm = supplier(m, lnr, mlp);
        const int bew = rating(lm, QStringLiteral("2026-03-01"), status, cols, vals);
        const int u = result(lm, QStringLiteral("2026-03-10 06:00"), 1000);
        // The mask is built up along with the values, so the rating is linked only to kinds that
        // were really stored.
        qint64 aart = 0;
        // Zero stands for no value, so a freezing point of 0 cannot be stored through this helper.
        // The same holds for the cell count.
        if (gpkt != 0) {
            rvalue(u, 8, gpkt);
            aart |= 256;
        }
        if (cells) {
            rvalue(u, 5, cells);
            aart |= 32;
        }
        // The sample is linked even when the mask stays 0; the rating then has a sample that
        // contributes no value.
        ratingSample(bew, u, aart);
        return lm;
    }
    Row stat(int m)
    {
        // An empty Row stands for no result, so callers must check isEmpty before they read
        // columns. The null end date limits the query to the single month.
        auto r = rows(QStringLiteral("select * from KVP_I_STATISTIK(%1, 0, '2026-03-01', null)").arg(m));
        return r.empty() ? Row{} : r.front();
    }
};

TEST_P(StatisticsProc, CountsAndClasses)
{
    // only a preliminary rating: no row
    const int m0 = dairy(1300);
    supplierMonth(m0, 1, QString(), QStringLiteral("MW_ZELLEN"), QStringLiteral("200"), 1);
    EXPECT_TRUE(stat(m0).isEmpty());

    // Each supplier falls into one class of 1 to 4 and one of 5 to 6. The third case tells the
    // groups apart: 450 with a month value of 380 moves KL3 to KL4 while KL5 stays. ZZ_GW still
    // counts at 280 but no longer at 320.
    struct Case {
        int cells, monthCells;
        const char *classes; // expected cell classes (each counts 1)
        bool gw;
    } cases[] = {
        {280, 280, "ZZ_KL5,ZZ_KL3", true},
        {320, 320, "ZZ_KL5,ZZ_KL3", false},
        {450, 380, "ZZ_KL4,ZZ_KL5", false},
        {100, 100, "ZZ_KL5,ZZ_KL1", true},
    };
    int nr = 1;
    for (const Case &c : cases) {
        // A dairy of its own for each case, 1301 to 1304, keeps the counts at 0 or 1.
        const int m = dairy(1300 + nr);
        supplierMonth(m, 1, QString(), QStringLiteral("MW_ZELLEN,MW_ZELLEN_A"), QStringLiteral("%1,%2").arg(c.cells).arg(c.monthCells));
        ++nr;
        Row s = stat(m);
        ASSERT_FALSE(s.isEmpty()) << c.cells;
        EXPECT_EQ(s.value(QStringLiteral("LIEF")).toInt(), 1);
        EXPECT_EQ(s.value(QStringLiteral("LIEF_OHNEMLP")).toInt(), 1);
        const QStringList expected = QString::fromLatin1(c.classes).split(QLatin1Char(','));
        // All six classes are checked, so a supplier counted in an extra class fails as well as a
        // missing one.
        for (int k = 1; k <= 6; ++k) {
            const QString col = QStringLiteral("ZZ_KL%1").arg(k);
            EXPECT_EQ(s.value(col).toInt(), expected.contains(col) ? 1 : 0) << c.cells << " " << col.toStdString();
        }
        EXPECT_EQ(s.value(QStringLiteral("ZZ_GW")).toInt(), c.gw ? 1 : 0) << c.cells;
        // The two group totals add up to 2 for one supplier, because it is counted once in each
        // group.
        EXPECT_EQ(s.value(QStringLiteral("ZZ_GES_KL1_4")).toInt() + s.value(QStringLiteral("ZZ_GES_KL5_6")).toInt(), 2);
    }
}

TEST_P(StatisticsProc, NotificationLevelsMembersAndSamples)
{
    const int m = dairy(1320);
    // member with cell level 6 (second form of the second notification month)
    supplierMonth(m, 1, QStringLiteral("MLP1"), QStringLiteral("N_ZZ,N_KZ,MW_FETT"), QStringLiteral("6,1,4.10"), 2, -0.520, 180);
    // non-member: cells 2 and germs 11 -> overall stop
    supplierMonth(m, 2, QString(), QStringLiteral("N_ZZ,N_KZ"), QStringLiteral("2,11"), 3, -0.505, 500);
    Row s = stat(m);
    ASSERT_FALSE(s.isEmpty());
    // The sums run over both suppliers: cells 180 + 500 = 680 and freezing points -0.520 - 0.505 =
    // -1.025. Fat counts 1 because only the member's rating has it. The second supplier's rating
    // has status 3 and counts too.
    struct Expect {
        const char *col;
        double v;
    } expected[] = {
        {"LIEF", 2}, {"LIEF_MLP", 1}, {"LIEF_OHNEMLP", 1},
        {"N2", 1}, {"N2_MLP", 1}, {"N2_ZZ", 1}, {"KM_KZ", 1},
        {"SP", 1}, {"SP_OHNEMLP", 1}, {"N1_ZZ_OHNEMLP", 1}, {"SP_KZ_OHNEMLP", 1},
        {"FETT_ANZ_S", 1}, {"FETT_MLP_S", 4.10},
        {"ZZ", 2}, {"ZZ_S", 680}, {"ZZ_EW_KL2", 1}, {"ZZ_EW_OHNEMLP_KL4", 1},
        {"GPKT", 2}, {"GPKT_S", -1.025},
        {"MONAT_ANZ", 1},
    };
    for (const Expect &e : expected)
        EXPECT_NEAR(s.value(QString::fromLatin1(e.col)).toDouble(), e.v, 1e-9) << e.col;
    // The logarithms are summed so that a geometric mean can be formed from the total: here
    // exp(ZZ_LN / 2) is the root of 180 * 500, which is 300.
    EXPECT_NEAR(s.value(QStringLiteral("ZZ_LN")).toDouble(), std::log(180.0) + std::log(500.0), 1e-9);
}

TEST_P(StatisticsProc, BestList)
{
    const int m = dairy(1330);
    // The first case meets every condition, and the others fail on one criterion each. All share
    // one dairy, so the procedure has to pick the right supplier out of five.
    struct Case {
        double monthGpkt, sampleGpkt;
        int germs, cells;
        bool listed;
    } cases[] = {
        {-0.520, -0.520, 10, 100, true},
        {-0.510, -0.520, 10, 100, false}, // freezing point of the month above -0.515
        {0, 0, 10, 100, false},           // no freezing point at all
        {-0.520, -0.520, 25, 100, false}, // germs
        {-0.520, -0.520, 10, 260, false}, // cells
    };
    std::vector<int> members;
    int nr = 1;
    for (const Case &c : cases) {
        // Without a freezing point the columns are left out altogether, so the rating has no value
        // there instead of a 0.
        const QString cols = c.monthGpkt != 0 ? QStringLiteral("MW_GPKT_A,MW_GPKT,MW_KEIME_A,MW_ZELLEN_A") : QStringLiteral("MW_KEIME_A,MW_ZELLEN_A");
        // The marker %1 stands twice and one arg call fills both, so three values serve the four
        // columns.
        const QString vals = c.monthGpkt != 0 ? QStringLiteral("%1,%1,%2,%3").arg(c.monthGpkt).arg(c.germs).arg(c.cells)
                                              : QStringLiteral("%1,%2").arg(c.germs).arg(c.cells);
        // No cell count is passed for the sample, so the cell limit is tested on the month's
        // rating alone. The members are stored in case order, which makes members[0] the one
        // listed.
        members.push_back(supplierMonth(m, nr++, QString(), cols, vals, 2, c.sampleGpkt));
    }
    auto r = rows(QStringLiteral("select * from KVP_I_DLG(%1, 0, '2026-03-01', '2026-03-31')").arg(m));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].value(QStringLiteral("LIEF_MOLK")).toInt(), members[0]);
    EXPECT_EQ(r[0].value(QStringLiteral("ANZ_MONATE")).toInt(), 1);
    // With one month the sum is just that month's germ count of 10.
    EXPECT_DOUBLE_EQ(r[0].value(QStringLiteral("SUM_K_AMW")).toDouble(), 10.0);
}

TEST_P(StatisticsProc, SeveralMonthsCountOnlyActiveMonths)
{
    const int m = dairy(1340);
    const int stays = supplierMonth(m, 1, QString(), QStringLiteral("MW_ZELLEN"), QStringLiteral("200"));
    const int leaves = supplierMonth(m, 2, QString(), QStringLiteral("MW_ZELLEN"), QStringLiteral("200"));
    // Both get an April rating, so the deregistration date is the only difference between them.
    for (int lm : {stays, leaves})
        rating(lm, QStringLiteral("2026-04-01"), 2, QStringLiteral("MW_ZELLEN"), QStringLiteral("210"));
    // deregistered at the end of March: its April rating does not count
    run(QStringLiteral("update KV_LIEF_MOLK set ABMELDUNG = '2026-03-31' where ID=%1").arg(leaves));
    Row s = one(QStringLiteral("select * from KVP_I_STATISTIK(%1, 0, '2026-03-01', '2026-04-30')").arg(m));
    EXPECT_EQ(s.value(QStringLiteral("MONAT_ANZ")).toInt(), 2);
    // LIEF adds up supplier months, not suppliers: two for the one that stays and one for the one
    // that leaves, 3 in all over two months.
    EXPECT_EQ(s.value(QStringLiteral("LIEF")).toInt(), 3);
}

KV_FB_INSTANTIATE(StatisticsProc);

} // namespace
