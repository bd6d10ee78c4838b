// Ratings: a rating month with release samples and means, the ratings of a period, the course
// of a notification, last values and means, a dairy's results.
#include "lab_procs_db.h"

using namespace kvtest;

namespace {

// These tests fill tables with the helpers inherited from LabProcTest, query a stored procedure
// and compare single columns of what comes back. The helpers return row IDs, so a dairy comes
// first, then the supplier, then its results, values and ratings. The dairy numbers differ from
// test to test, which keeps each expected row count tied to the rows that test made. Dates and
// masks are chosen so that a wrong month, a wrong sample or a wrong order gives a different
// number.
class RatingsProc : public LabProcTest {};

TEST_P(RatingsProc, RatingMonthRowsWithReleaseSamples)
{
    const int lm = supplier(dairy(1001), 1);
    // Value kind 1 comes back as FETT, kind 5 as ZELLEN and kind 9 as HEMM. The two results differ
    // in all three, so each later check shows which sample it came from.
    const int u1 = result(lm, QStringLiteral("2026-03-03 06:00"), 1000);
    rvalue(u1, 1, 4.1);
    rvalue(u1, 5, 210);
    rvalue(u1, 9, 0);
    const int u2 = result(lm, QStringLiteral("2026-03-17 06:00"), 1000);
    rvalue(u2, 1, 4.3);
    rvalue(u2, 5, 250);
    rvalue(u2, 9, 1);
    // Column names and values are paired by position. The adjusted cell mean is 229 and the plain
    // one 230, so a mix-up of the two columns shows.
    const int bew = rating(lm, QStringLiteral("2026-03-01"), 2,
                           QStringLiteral("MW_FETT,MW_ZELLEN,GMW_ZELLEN,MW_ZELLEN_A,GMW_ZELLEN_A"),
                           QStringLiteral("4.2,230,230,229,240"));
    // The mask has one bit per value kind: 2 is kind 1, 32 is kind 5 and 512 is kind 9. u2 is
    // linked without the 2, so its stored fat of 4.3 must not appear.
    ratingSample(bew, u1, 2 + 32 + 512);
    ratingSample(bew, u2, 32 + 512); // used only for its cell count and inhibitor
    // The release sample is a row of its own table, not a result. Sampled on 20 March, it is newer
    // than u1 and u2, which the last-values check below relies on.
    run(QStringLiteral("insert into KV_LIEF_FPROBE(ID,LIEF_MOLK,PDATUM,UDATUM,ZELLEN,KEIME,JOB) values(gen_id(KV_LIEF_FPROBE,1),%1,'2026-03-20','2026-03-21',180,30,1)").arg(lm));
    // The rating is stored under the first of the month, but the query asks with the 15th: a day
    // inside the month must find it.
    auto r = rows(QStringLiteral("select * from KVP_I_BEWERTUNG(%1, '2026-03-15')").arg(lm));
    QStringList dtyp;
    for (const Row &x : r)
        dtyp << x.value(QStringLiteral("DTYP")).toString();
    // GMW_ZELLEN equals MW_ZELLEN: no row 4; GMW_ZELLEN_A differs: row 6
    EXPECT_EQ(dtyp.join(QLatin1Char(',')), QStringLiteral("2,2,0,3,5,6"));
    // A wrong row count has to stop the test here, because the indexes 0 to 5 below would run past
    // the end.
    ASSERT_EQ(r.size(), 6u);
    EXPECT_DOUBLE_EQ(r[0].value(QStringLiteral("FETT")).toDouble(), 4.1);
    EXPECT_TRUE(r[1].value(QStringLiteral("FETT")).isNull());
    EXPECT_EQ(r[1].value(QStringLiteral("ZELLEN")).toInt(), 250);
    EXPECT_EQ(r[2].value(QStringLiteral("P_BKZ")).toInt(), 9);
    EXPECT_EQ(r[2].value(QStringLiteral("KEIME")).toInt(), 30);
    // The row of the month's means is dated with the last day of the month, not with the first day
    // under which the rating is stored.
    EXPECT_EQ(r[3].value(QStringLiteral("PDATUM")).toDate(), QDate(2026, 3, 31));
    EXPECT_EQ(r[3].value(QStringLiteral("HEMM")).toInt(), 1);
    EXPECT_EQ(r[4].value(QStringLiteral("ZELLEN")).toInt(), 229);
    EXPECT_EQ(r[5].value(QStringLiteral("ZELLEN")).toInt(), 240);

    Row mw = one(QStringLiteral("select * from KVP_I_BEWERTUNG_MW(%1, '2026-03-01', null)").arg(lm));
    // Two samples are linked, but 1 is expected: u2, linked without fat, does not raise the count
    // of rating samples.
    EXPECT_EQ(mw.value(QStringLiteral("BEW_PROBEN")).toInt(), 1);
    EXPECT_EQ(mw.value(QStringLiteral("HEMM_ANZ")).toInt(), 1);
    // a month without rating samples
    rating(lm, QStringLiteral("2026-04-01"), 2);
    Row apr = one(QStringLiteral("select * from KVP_I_BEWERTUNG_MW(%1, '2026-04-10', null)").arg(lm));
    EXPECT_EQ(apr.value(QStringLiteral("BEW_PROBEN")).toInt(), 0);
    // Without samples the inhibitor count is null, not 0, while the sample count is a real 0.
    EXPECT_TRUE(apr.value(QStringLiteral("HEMM_ANZ")).isNull());
    // A null date drops the month filter, so both March and April come back.
    EXPECT_EQ(rows(QStringLiteral("select * from KVP_I_BEWERTUNG_MW(%1, null, null)").arg(lm)).size(), 2u);

    Row zz = one(QStringLiteral("select * from KVP_I_LIEF_ZZ_KZ(%1, '2026-03-31')").arg(lm));
    EXPECT_EQ(zz.value(QStringLiteral("ZZ")).toInt(), 180); // the release sample is the newest
    // The values go back in time by sampling date: 180 from 20 March, 250 from 17 March, 210 from
    // 3 March.
    EXPECT_EQ(zz.value(QStringLiteral("ZZ_1")).toInt(), 250);
    EXPECT_EQ(zz.value(QStringLiteral("ZZ_2")).toInt(), 210);
    EXPECT_EQ(zz.value(QStringLiteral("ZZ_AMW")).toInt(), 229);
    EXPECT_EQ(zz.value(QStringLiteral("LPDATUM_ZZ")).toDate(), QDate(2026, 3, 20));
}

TEST_P(RatingsProc, CourseOfANotification)
{
    const int lm = supplier(dairy(1002), 1);
    struct Month {
        const char *bdatum;
        int nzz, cells;
    } months[] = {{"2026-01-01", 2, 420}, {"2026-02-01", 3, 430}, {"2026-03-01", 4, 440}};
    // N_ZZ rises by one level a month from 2 to 4, while N_KZ stays at 1 throughout.
    for (const Month &m : months)
        rating(lm, QString::fromLatin1(m.bdatum), 2, QStringLiteral("N_ZZ,N_KZ,MW_ZELLEN"),
               QStringLiteral("%1,1,%2").arg(m.nzz).arg(m.cells));
    Row n = one(QStringLiteral("select * from KVP_I_NOTIFIZIERUNG(%1, '2026-03-10')").arg(lm));
    // Asked in March, the course is followed back over February to January, where the level was 2.
    // The three means then stand in order of time.
    EXPECT_EQ(n.value(QStringLiteral("NZZ_BEGINN")).toDate(), QDate(2026, 1, 1));
    EXPECT_EQ(n.value(QStringLiteral("NZZ_MW1")).toInt(), 420);
    EXPECT_EQ(n.value(QStringLiteral("NZZ_MW2")).toInt(), 430);
    EXPECT_EQ(n.value(QStringLiteral("NZZ_MW3")).toInt(), 440);
    EXPECT_EQ(n.value(QStringLiteral("NZZ_AKT")).toInt(), 4);
    // Level 1 in all three months is no notification, so the germ side stays null.
    EXPECT_TRUE(n.value(QStringLiteral("NKZ_AKT")).isNull());
    // the first notification month begins its own course; no rating gives no row
    Row first = one(QStringLiteral("select * from KVP_I_NOTIFIZIERUNG(%1, '2026-01-10')").arg(lm));
    EXPECT_EQ(first.value(QStringLiteral("NZZ_BEGINN")).toDate(), QDate(2026, 1, 1));
    // February is stored with level 3, but it lies after the month asked for and must not be read
    // ahead.
    EXPECT_TRUE(first.value(QStringLiteral("NZZ_MW2")).isNull());
    EXPECT_TRUE(rows(QStringLiteral("select * from KVP_I_NOTIFIZIERUNG(%1, '2026-06-10')").arg(lm)).empty());
}

TEST_P(RatingsProc, DairyResultsByAnalysisDateAndJob)
{
    // Samples may be at most 5 days older than their analysis. For an analysis on 10 March the
    // sample of 5 March still counts; the one of 4 March is 6 days old and drops out.
    run(QStringLiteral("update KV_LABOR set DIFF_PROBENAHME = 5 where ID = 1"));
    const int m = dairy(1003), lm = supplier(m, 1);
    const int old = result(lm, QStringLiteral("2026-03-05 06:00"), 1000);
    rvalue(old, 1, 4.0, 1, QStringLiteral("2026-03-10"));
    const int tooOld = result(lm, QStringLiteral("2026-03-04 06:00"), 1000);
    rvalue(tooOld, 1, 4.0, 1, QStringLiteral("2026-03-10"));
    auto r = rows(QStringLiteral("select * from KVP_I_MOLK_UERG(%1, null, null, '2026-03-10', null)").arg(m));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].value(QStringLiteral("U_ID")).toInt(), old);
    EXPECT_EQ(r[0].value(QStringLiteral("L_NUMMER")).toInt(), 1);

    // by processing job: the dairy's tours of that job
    const int job = gen("KV_VERARBJOB");
    // The job row must exist first, because the tour is then pointed at its ID.
    run(QStringLiteral("insert into KV_VERARBJOB(ID,DATUM,JOB) values(%1,'2026-03-10 12:00',1)").arg(job));
    const int t = tour(m);
    run(QStringLiteral("update KV_TOUR set VERARBJOB=%1 where ID=%2").arg(job).arg(t));
    const int p = sample(t, lm, QStringLiteral("2026-03-09 06:00"), 0, 1, 1);
    const int u = result(lm, QStringLiteral("2026-03-09 06:00"), 2000);
    rvalue(u, 5, 111);
    // This closes the chain from job to tour to sample to result. The query by job is given no
    // date, so the links must lead it to the value 111.
    run(QStringLiteral("update KV_PROBE set UERGEBNIS=%1 where ID=%2").arg(u).arg(p));
    Row j = one(QStringLiteral("select * from KVP_I_MOLK_UERG(%1, %2, null, null, null)").arg(m).arg(job));
    EXPECT_EQ(j.value(QStringLiteral("ZELLEN")).toInt(), 111);
    EXPECT_EQ(j.value(QStringLiteral("TWAGEN")).toInt(), val(QStringLiteral("select TWAGEN from KV_TOUR where ID=%1").arg(t)).toInt());
    // its sample mean once the day has a second result
    const int u2 = result(lm, QStringLiteral("2026-03-09 18:00"), 2000);
    rvalue(u2, 5, 222);
    // The second sample is created while the arguments are built, so it exists before the update
    // links it to u2.
    run(QStringLiteral("update KV_PROBE set UERGEBNIS=%1 where ID=%2").arg(u2).arg(sample(t, lm, QStringLiteral("2026-03-09 18:00"), 0, 2, 1)));
    Row g = one(QStringLiteral("select * from KVP_I_MOLK_GMW(%1, %2, null, null)").arg(m).arg(job));
    // Both results weigh 2000, so the mean is (111 + 222) / 2 = 166.5, expected as 167.
    EXPECT_EQ(g.value(QStringLiteral("ZELLEN")).toInt(), 167);
    EXPECT_EQ(g.value(QStringLiteral("TYP")).toInt(), 3);
    // Asked by sampling day instead of by job, the same mean must be found, and only once.
    EXPECT_EQ(rows(QStringLiteral("select * from KVP_I_MOLK_GMW(%1, null, null, '2026-03-09')").arg(m)).size(), 1u);
}

// A TEST_P body runs only when its suite is instantiated, so this line has to stay with the class.
KV_FB_INSTANTIATE(RatingsProc);

} // namespace
