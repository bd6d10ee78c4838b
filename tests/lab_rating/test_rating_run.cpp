// The monthly rating run on a real product database, embedded and on the server.
#include "rating_db.h"

#include "database/plan_of.h"
#include "database/product/kvConstPWert.h"

#include "platform/core/kv_error.h"
#include "platform/core/kv_eventpump.h"
#include "platform/core/kv_progress.h"

#include <QScopeGuard>

using namespace kvtest;

namespace {

class RatingRun : public RatingTest {};

TEST_P(RatingRun, MeansClassesAndSampleLinksOfAMonth)
{
    const int m = newDairy();
    const int lm = newSupplier(m);
    // May: fat 4.0 and 4.2, the newest April sample fills the robust window up to three
    const int r1 = sampleResult(lm, "2024-05-31", {{1, 4.0}, {5, 200}, {6, 50}, {8, -0.520}});  // last day counts
    const int r2 = sampleResult(lm, "2024-05-02", {{1, 4.2}, {5, 800}, {6, 20}, {8, -0.524}});
    const int r3 = sampleResult(lm, "2024-04-20", {{1, 3.9}, {5, 400}, {6, 40}});
    const int r4 = sampleResult(lm, "2024-04-10", {{1, 3.0}});
    sampleResult(lm, "2024-06-01", {{5, 9999}}); // next month: outside the window
    EXPECT_EQ(rate(0, lm, 1, QDate(2024, 5, 17)), 1);

    const Row b = bew(lm, "2024-05-01");
    ASSERT_FALSE(b.isEmpty());
    EXPECT_DOUBLE_EQ(b["MW_FETT"].toDouble(), 4.03);
    EXPECT_EQ(b["MW_ZELLEN"].toInt(), 400);     // geometric: (200 · 800 · 400)^(1/3)
    EXPECT_EQ(b["MW_ZELLEN_A"].toInt(), 400);   // (200 · 800)^(1/2)
    EXPECT_EQ(b["GMW_ZELLEN"].toInt(), 400);
    EXPECT_EQ(b["MW_KEIME"].toInt(), 34);       // (50 · 20 · 40)^(1/3) = 34.2
    EXPECT_DOUBLE_EQ(b["MW_GPKT"].toDouble(), -0.522);
    EXPECT_TRUE(b["MW_EIW"].isNull());
    EXPECT_EQ(b["GT_KLASSE"].toInt(), 1);
    EXPECT_EQ(b["BEZ_KLASSE"].toInt(), 1);
    EXPECT_EQ(b["ZZ_ABZUG"].toInt(), 0);
    EXPECT_EQ(b["N_ZZ"].toInt(), 1);
    EXPECT_EQ(b["N_KZ"].toInt(), 1);
    EXPECT_EQ(b["BEW_STATUS"].toInt(), 1);
    const auto links = rows(QStringLiteral("select UERGEBNIS, AART from KV_BEW_PROBE where BEWERTUNG=%1 order by UERGEBNIS")
                                .arg(b["ID"].toInt()));
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0]["UERGEBNIS"].toInt(), r1);
    EXPECT_EQ(links[0]["AART"].toLongLong(), (1 << 1) | (1 << 5) | (1 << 6) | (1 << 8));
    EXPECT_EQ(links[1]["UERGEBNIS"].toInt(), r2);
    EXPECT_EQ(links[2]["UERGEBNIS"].toInt(), r3);
    EXPECT_EQ(links[2]["AART"].toLongLong(), (1 << 1) | (1 << 5) | (1 << 6)); // fill-up fat and the cell window
    (void)r4;
}

// Every statement of the monthly rating of a dairy finds a membership's results, links and
// months through an index that leads with it: none reads a table of results, values, ratings or
// links in full, nor walks a whole index of one in its order.
TEST_P(RatingRun, NoStatementOfTheDairysMonthReadsTheHistoryInFull)
{
    const int m = newDairy();
    for (int i = 0; i < 3; ++i) {
        const int lm = newSupplier(m);
        sampleResult(lm, "2024-04-20", {{1, 3.9}, {5, 400}, {6, 40}});
        sampleResult(lm, "2024-05-02", {{1, 4.2}, {5, 800}, {6, 20}});
        sampleResult(lm, "2024-05-02 18:00", {{5, 600}});
    }
    tr_->commit();
    std::vector<kv::fb::PlanRecorder::Entry> seen;
    QStringList found;
    {
        kv::fb::PlanRecorder recorder;
        EXPECT_EQ(dm_Bew::RunBewertung(p_->db, 1, m, 0, 1, QDate(2024, 5, 1), nullptr, false, QDate(2024, 5, 17)), 3);
        seen = recorder.entries();
        found = HistoryReadsInFull(recorder, HistoryIndexes(p_->db));
    }
    tr_->start();
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const auto &e) { return e.sql.contains(QStringLiteral("KV_BEWERTUNG")); }))
        << "the months were not read";
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST_P(RatingRun, FinalOnTheFifteenthWritesProvisionalAndKeepsOldLetters)
{
    const int m = newDairy();
    const int lm = newSupplier(m);
    sampleResult(lm, "2024-05-03", {{5, 200}});
    run("update KV_LABOR set WBRIEF_DEL_AKTIV=1, WBRIEF_DEL_MON=2 where ID=1");
    const int old = sampleResult(lm, "2023-01-05", {});
    run(QStringLiteral("insert into KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,UERGEBNIS,DRUCK,JOB) values(gen_id(KV_BRIEF_VERSAND,1),%1,1,1,%2,'x',0)")
            .arg(lm).arg(old));
    EXPECT_EQ(rate(m, 0, 2, QDate(2024, 5, 1), false, QDate(2024, 5, 15)), 1);
    EXPECT_EQ(bew(lm, "2024-05-01")["BEW_STATUS"].toInt(), 1);
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where LIEF_MOLK=%1 and DRUCK is not null").arg(lm)).toInt(), 1);
    // after the month's last day began: final, and the dairy's old letters go
    EXPECT_EQ(rate(m, 0, 2, QDate(2024, 5, 1), false, QDate(2024, 5, 31)), 1);
    EXPECT_EQ(bew(lm, "2024-05-01")["BEW_STATUS"].toInt(), 2);
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where LIEF_MOLK=%1 and DRUCK is not null").arg(lm)).toInt(), 0);
    run("update KV_LABOR set WBRIEF_DEL_AKTIV=0 where ID=1");
    commit();
}

TEST_P(RatingRun, FinalMonthWithoutStopDateWritesNothing)
{
    const int m = newDairy();
    const int lm = newSupplier(m);
    sampleResult(lm, "2024-03-03", {{5, 200}});
    rating(lm, "2024-03-01", 1, "N_ZZ", "7");
    // the message says where the stop date is set
    EXPECT_EQ(rateError(m, 0, 2, QDate(2024, 3, 9)),
              QStringLiteral("Für Bewertungsmonat 03/24 fehlt im Liefersperrplan das Sperrdatum!\nDas Sperrdatum wird unter "
                             "Organisation > Einstellungen, Seite \"Bundesland\", Reiter \"Liefersperre\", eingetragen."));
    EXPECT_EQ(bew(lm, "2024-03-01")["N_ZZ"].toInt(), 7);
    EXPECT_TRUE(bew(lm, "2024-03-01")["MW_ZELLEN"].isNull());
}

TEST_P(RatingRun, ImportedIsSkippedButCountedCorrectedKeepsItsStates)
{
    const int m = newDairy();
    const int imported = newSupplier(m);
    const int corrected = newSupplier(m);
    const int plain = newSupplier(m);
    for (int lm : {imported, corrected, plain})
        sampleResult(lm, "2024-05-03", {{5, 200}, {6, 30}});
    rating(imported, "2024-05-01", 4, "MW_ZELLEN", "123");
    rating(corrected, "2024-05-01", 3, "N_ZZ,N_KZ,MW_ZELLEN", "11,5,999");
    EXPECT_EQ(rate(m, 0, 1, QDate(2024, 5, 1)), 3);
    EXPECT_EQ(bew(imported, "2024-05-01")["MW_ZELLEN"].toInt(), 123);
    EXPECT_EQ(bew(imported, "2024-05-01")["BEW_STATUS"].toInt(), 4);
    const Row c = bew(corrected, "2024-05-01");
    EXPECT_EQ(c["MW_ZELLEN"].toInt(), 200); // means are recomputed
    EXPECT_EQ(c["N_ZZ"].toInt(), 11);
    EXPECT_EQ(c["N_KZ"].toInt(), 5);
    EXPECT_EQ(c["BEW_STATUS"].toInt(), 3);
    EXPECT_EQ(bew(plain, "2024-05-01")["N_ZZ"].toInt(), 1);
    // with Force everything is rated afresh
    EXPECT_EQ(rate(m, 0, 1, QDate(2024, 5, 1), true), 3);
    EXPECT_EQ(bew(imported, "2024-05-01")["MW_ZELLEN"].toInt(), 200);
    EXPECT_EQ(bew(corrected, "2024-05-01")["N_ZZ"].toInt(), 1);
    EXPECT_EQ(bew(corrected, "2024-05-01")["BEW_STATUS"].toInt(), 1);
}

TEST_P(RatingRun, RowsWithoutResultsOrWithoutAMonthSample)
{
    const int m = newDairy();
    const int none = newSupplier(m);
    const int quiet = newSupplier(m);
    const int notified = newSupplier(m);
    const int invalid = newSupplier(m);
    rating(none, "2024-05-01", 3, "N_ZZ", "3");
    for (int lm : {quiet, notified, invalid})
        sampleResult(lm, "2024-04-03", {{5, 900}});
    rating(quiet, "2024-04-01", 1, "N_ZZ,N_KZ", "1,1");
    rating(quiet, "2024-05-01", 1, "N_ZZ,N_KZ,MW_ZELLEN", "1,1,500");
    // states outside the key group read as 0: nothing to carry on either
    rating(invalid, "2024-04-01", 1, "N_ZZ,N_KZ", "20,15");
    rating(invalid, "2024-05-01", 1, "N_ZZ,N_KZ,MW_ZELLEN", "20,15,500");
    rating(notified, "2024-04-01", 1, "N_ZZ,N_KZ", "3,1");
    const int row = rating(notified, "2024-05-01", 1, "N_ZZ,MW_ZELLEN,GT_KLASSE", "3,500,1");
    ratingSample(row, sampleResult(notified, "2024-03-03", {}), 32);
    EXPECT_EQ(rate(m, 0, 1, QDate(2024, 5, 1)), 4);
    EXPECT_TRUE(bew(none, "2024-05-01").isEmpty());   // deleted even with status 3
    EXPECT_TRUE(bew(quiet, "2024-05-01").isEmpty());  // nothing to carry on
    EXPECT_TRUE(bew(invalid, "2024-05-01").isEmpty());
    const Row n = bew(notified, "2024-05-01");
    ASSERT_FALSE(n.isEmpty());
    EXPECT_EQ(n["N_ZZ"].toInt(), 4);
    EXPECT_EQ(n["N_KZ"].toInt(), 1);
    EXPECT_TRUE(n["MW_ZELLEN"].isNull());
    EXPECT_TRUE(n["GT_KLASSE"].isNull());
    EXPECT_EQ(n["BEW_STATUS"].toInt(), 1);
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BEW_PROBE where BEWERTUNG=%1").arg(row)).toInt(), 0);
}

TEST_P(RatingRun, FinalRowsEnterTheStopWithItsFlags)
{
    const int m = newDairy();
    const int cells = newSupplier(m);
    const int both = newSupplier(m);
    sampleResult(cells, "2024-05-03", {{5, 900}, {6, 20}});
    rating(cells, "2024-04-01", 2, "N_ZZ,N_KZ", "4,1");
    sampleResult(both, "2024-05-03", {{5, 900}, {6, 900}});
    rating(both, "2024-04-01", 2, "N_ZZ,N_KZ", "4,4");
    EXPECT_EQ(rate(m, 0, 2, QDate(2024, 5, 1)), 2);
    EXPECT_EQ(bew(cells, "2024-05-01")["N_ZZ"].toInt(), 11);
    EXPECT_EQ(bew(both, "2024-05-01")["N_KZ"].toInt(), 11);
    const Row s1 = one(QStringLiteral("select PART, SPERRE, BEW_MONAT from KV_LIEF_SPERRE where LIEF_MOLK=%1").arg(cells));
    EXPECT_EQ(s1["PART"].toInt(), 32);
    EXPECT_EQ(s1["SPERRE"].toDate(), QDate(2024, 5, 21));
    EXPECT_EQ(one(QStringLiteral("select PART from KV_LIEF_SPERRE where LIEF_MOLK=%1").arg(both))["PART"].toInt(), 96);
}

TEST_P(RatingRun, AFailureAtTheThirdOfFiveLeavesNothingWritten)
{
    const int m = newDairy();
    std::vector<int> lms;
    for (int i = 0; i < 5; ++i) {
        lms.push_back(newSupplier(m));
        // a cell count below 0 has no logarithm for the geometric mean
        sampleResult(lms.back(), "2024-05-03", {{5, i == 2 ? -5.0 : 200.0}});
    }
    const QString error = rateError(m, 0, 1, QDate(2024, 5, 1));
    EXPECT_NE(error.indexOf(QStringLiteral("Lieferant/Molkerei-ID %1").arg(lms[2])), -1) << error.toStdString();
    EXPECT_NE(error.indexOf(QStringLiteral("Zellzahl")), -1) << error.toStdString();
    for (int lm : lms)
        EXPECT_TRUE(bew(lm, "2024-05-01").isEmpty());
}

TEST_P(RatingRun, ReleaseMonthWithoutStopDateEntersNoStopDated1899)
{
    // a final row of March (no stop date in the plan) re-rated provisionally in its readmission
    // month for germs, while the cells' 3rd notification moves on to a stop
    const int m = newDairy();
    const int lm = newSupplier(m);
    sampleResult(lm, "2024-03-05", {{5, 200}, {6, 500}});
    sampleResult(lm, "2024-03-20", {{5, 300}, {6, 50}});
    rating(lm, "2024-02-01", 1, "N_ZZ,N_KZ", "4,11");
    rating(lm, "2024-03-01", 2, "N_ZZ,N_KZ", "11,11");
    run(QStringLiteral("insert into KV_LIEF_SPERRE(ID,LIEF_MOLK,BEW_MONAT,PART,SPERRE,FREIGABE,JOB) "
                       "values(gen_id(KV_LIEF_SPERRE,1),%1,'2024-01-01',64,'2024-01-21','2024-03-10',0)").arg(lm));
    EXPECT_EQ(rate(0, lm, 1, QDate(2024, 3, 1), true), 1);
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_LIEF_SPERRE where LIEF_MOLK=%1").arg(lm)).toInt(), 1);
    const Row b = bew(lm, "2024-03-01");
    EXPECT_EQ(b["N_KZ"].toInt(), 13);          // readmission month, no single germ value above 100
    EXPECT_EQ(b["MW_KEIME"].toInt(), 50);      // the germ sample up to the release is left out
    EXPECT_EQ(b["MW_ZELLEN"].toInt(), 245);    // cells are not: (200 · 300)^(1/2)
    EXPECT_EQ(b["N_ZZ"].toInt(), 1);
    EXPECT_EQ(b["BEW_STATUS"].toInt(), 1);
}

TEST_P(RatingRun, LinksGoWhenNoResultEntersAWindow)
{
    // cell samples only up to the release: the month counts, but no result enters a mean
    const int m = newDairy();
    const int lm = newSupplier(m);
    const int r = sampleResult(lm, "2024-05-05", {{5, 200}});
    run(QStringLiteral("insert into KV_LIEF_SPERRE(ID,LIEF_MOLK,BEW_MONAT,PART,SPERRE,FREIGABE,JOB) "
                       "values(gen_id(KV_LIEF_SPERRE,1),%1,'2024-02-01',32,'2024-02-21','2024-05-10',0)").arg(lm));
    const int row = rating(lm, "2024-05-01", 1, "N_ZZ", "11");
    ratingSample(row, r, 32);
    EXPECT_EQ(rate(0, lm, 1, QDate(2024, 5, 1), true), 1);
    const Row b = bew(lm, "2024-05-01");
    EXPECT_EQ(b["N_ZZ"].toInt(), 13);
    EXPECT_TRUE(b["MW_ZELLEN"].isNull());
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BEW_PROBE where BEWERTUNG=%1").arg(row)).toInt(), 0);
}

TEST_P(RatingRun, StopDateOfTheMonthAndTheStopPlanCall)
{
    EXPECT_EQ(dm_Bew::GetSperrdatum(*tr_, QDate(2024, 5, 1)), QDate(2024, 5, 21));
    EXPECT_FALSE(dm_Bew::GetSperrdatum(*tr_, QDate(2024, 3, 1)).isValid());
    const int m = newDairy();
    const int lm = newSupplier(m);
    dm_Bew::UpdateLieferSperre(*tr_, lm, QDate(2024, 5, 1), QDate(2024, 5, 21), 12, 1, 1);
    EXPECT_EQ(one(QStringLiteral("select PART from KV_LIEF_SPERRE where LIEF_MOLK=%1").arg(lm))["PART"].toInt(), 32);
    dm_Bew::UpdateLieferSperre(*tr_, lm, QDate(2024, 5, 1), QDate(2024, 5, 21), 1, 1, 1); // flags 0 remove it
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_LIEF_SPERRE where LIEF_MOLK=%1").arg(lm)).toInt(), 0);
}

// A run reads the values as the result view gives them (cells as whole numbers) and brings the
// stored links to the results: unchanged ones keep their rows, a changed mask is updated in place,
// a result that left the window loses its link.
TEST_P(RatingRun, RerunsKeepLinksAndValuesAreRoundedAsTheResultViewShowsThem)
{
    const int m = newDairy();
    const int lm = newSupplier(m);
    const int r1 = sampleResult(lm, "2024-05-03", {{5, 100.5}});
    const int r2 = sampleResult(lm, "2024-05-10", {{5, 102.5}});
    rate(0, lm, 1, QDate(2024, 5, 1));
    EXPECT_EQ(bew(lm, "2024-05-01")["MW_ZELLEN"].toInt(), 102); // (101 · 103)^(1/2) = 101.995; unrounded 101.496
    auto links = [&] {
        return rows(QStringLiteral("select P.UERGEBNIS, P.ID, P.AART from KV_BEW_PROBE P join KV_BEWERTUNG B on B.ID=P.BEWERTUNG "
                                   "where B.LIEF_MOLK=%1 order by P.UERGEBNIS").arg(lm));
    };
    const auto first = links();
    ASSERT_EQ(first.size(), 2u);
    rate(0, lm, 1, QDate(2024, 5, 1));
    const auto second = links();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0]["ID"], first[0]["ID"]);
    EXPECT_EQ(second[1]["ID"], first[1]["ID"]);

    rvalue(r1, 1, 4.0);
    run(QStringLiteral("update KV_UERGEBNIS set P_BKZ=8 where ID=%1").arg(r2));
    rate(0, lm, 1, QDate(2024, 5, 1));
    const auto third = links();
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0]["UERGEBNIS"].toInt(), r1);
    EXPECT_EQ(third[0]["ID"], first[0]["ID"]);
    EXPECT_EQ(third[0]["AART"].toLongLong(), (1 << 1) | (1 << 5));
    EXPECT_EQ(bew(lm, "2024-05-01")["MW_ZELLEN"].toInt(), 101);
}

// Two results of one day whose IDs run against their sampling times (the morning one without a
// quantity, so the day has no sample mean): the later sample is the newest and fills the short
// robust fat window.
TEST_P(RatingRun, ResultsOfOneDayInSamplingTimeOrder)
{
    const int m = newDairy();
    const int lm = newSupplier(m);
    sampleResult(lm, "2024-05-31", {{1, 4.0}});
    sampleResult(lm, "2024-05-02", {{1, 4.2}});
    const int evening = sampleResult(lm, "2024-04-20 18:00", {{1, 3.9}});
    const int morning = gen("KV_UERGEBNIS");
    run(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,JOB) values(%1,%2,'2024-04-20 08:00',1,0,1)")
            .arg(morning).arg(lm));
    rvalue(morning, 1, 3.0);
    ASSERT_GT(morning, evening);
    rate(0, lm, 1, QDate(2024, 5, 1));
    const Row b = bew(lm, "2024-05-01");
    EXPECT_DOUBLE_EQ(b["MW_FETT"].toDouble(), 4.03);
    const auto links = rows(QStringLiteral("select UERGEBNIS from KV_BEW_PROBE where BEWERTUNG=%1 and UERGEBNIS in (%2,%3)")
                                .arg(b["ID"].toInt()).arg(evening).arg(morning));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]["UERGEBNIS"].toInt(), evening);
}

// The S-class rule sets as the database holds them: the laboratory's first set decides S_KLASSE,
// the supplier's own set or else its dairy's decides payment class 3, a rule's months replace
// the quality window of its kind for that supplier only, and a set once read serves the next
// supplier with the same set.
TEST_P(RatingRun, SClassRuleSetsFromTheDatabase)
{
    auto ruleSet = [&](int owner, int nummer) {
        const int id = gen("KV_MOLK_SKL");
        run(QStringLiteral("insert into KV_MOLK_SKL(ID,MOLKEREI,NUMMER,JOB) values(%1,%2,%3,0)").arg(id).arg(owner).arg(nummer));
        return id;
    };
    auto rule = [&](int set, int art, const QString &cols, const QString &vals) {
        run(QStringLiteral("insert into KV_MOLK_SKL_ART(ID,MOLK_SKL,ART,%1,JOB) values(gen_id(KV_MOLK_SKL_ART,1),%2,%3,%4,0)")
                .arg(cols).arg(set).arg(art).arg(vals));
    };
    // the laboratory's sets stay for the suite's other tests only while this one runs
    const auto cleanup = qScopeGuard([this] {
        if (tr_->active())
            tr_->rollback();
        tr_->start();
        run(QStringLiteral("delete from KV_MOLK_SKL where MOLKEREI=1"));
        commit();
    });
    // laboratory: the first set asks for a month cell mean below 300, the second for one above
    rule(ruleSet(1, 91), 5, QStringLiteral("AMW_VBED,AMW_VWERT"), QStringLiteral("1,300"));
    rule(ruleSet(1, 92), 5, QStringLiteral("AMW_VBED,AMW_VWERT"), QStringLiteral("4,300"));
    const int m = newDairy();
    // the dairy's set: germs of the month below 50; a supplier's own set: the cells' quality
    // mean at most 300 over one month
    const int dairySet = ruleSet(m, 1);
    rule(dairySet, 6, QStringLiteral("AMW_VBED,AMW_VWERT"), QStringLiteral("1,50"));
    run(QStringLiteral("update KV_MOLKEREI set SKLASSE=%1 where ID=%2").arg(dairySet).arg(m));
    const int ownSet = ruleSet(m, 2);
    rule(ownSet, 5, QStringLiteral("MMW_VBED,MMW_VWERT,MMW_ANZ_MON"), QStringLiteral("2,300,1"));
    struct Member {
        bool own;
        double cells, germs;
        int lm = 0;
    };
    Member members[] = {{false, 200, 30}, {true, 200, 30}, {false, 200, 30}, {true, 350, 80}, {false, 350, 80}};
    for (Member &mb : members) {
        mb.lm = newSupplier(m);
        if (mb.own)
            run(QStringLiteral("update KV_LIEFERANT set SKLASSE=%1 where ID=(select LIEFERANT from KV_LIEF_MOLK where ID=%2)")
                    .arg(ownSet).arg(mb.lm));
        sampleResult(mb.lm, "2024-05-10", {{5, mb.cells}, {6, mb.germs}});
        sampleResult(mb.lm, "2024-04-10", {{5, 900}});
    }
    EXPECT_EQ(rate(m, 0, 1, QDate(2024, 5, 1)), 5);
    for (const Member &mb : members) {
        SCOPED_TRACE(testing::Message() << "own set " << mb.own << " cells " << mb.cells);
        const Row b = bew(mb.lm, "2024-05-01");
        EXPECT_EQ(b["MW_ZELLEN_A"].toInt(), int(mb.cells));
        EXPECT_EQ(b["S_KLASSE"].isNull(), mb.cells >= 300);
        if (mb.own) {
            EXPECT_EQ(b["GMW_ZELLEN"].toInt(), int(mb.cells)); // one month only
            EXPECT_TRUE(b["GMW_ZELLEN_A"].isNull());
            EXPECT_EQ(b["BEZ_KLASSE"].toInt(), mb.cells <= 300 ? 3 : 1);
        } else {
            EXPECT_EQ(b["GMW_ZELLEN"].toInt(), b["MW_ZELLEN"].toInt()); // three months
            EXPECT_EQ(b["GMW_ZELLEN_A"].toInt(), int(mb.cells));
            EXPECT_EQ(b["BEZ_KLASSE"].toInt(), mb.germs < 50 ? 3 : 1);
        }
    }
}

// Quality class 2 with the month's germ mean within class 1 but one single value above it: the
// better class only when the dairy takes the mean, not its largest single value.
TEST_P(RatingRun, PaymentClassFromTheSingleValuesByTheDairysOption)
{
    for (const bool singles : {false, true}) {
        const int m = newDairy();
        run(QStringLiteral("update KV_MOLKEREI set BKLASSE_BESSERST_EWERTE=%1 where ID=%2").arg(singles ? 1 : 0).arg(m));
        const int lm = newSupplier(m);
        sampleResult(lm, "2024-05-03", {{6, 60}});
        sampleResult(lm, "2024-05-13", {{6, 150}});
        sampleResult(lm, "2024-04-13", {{6, 400}});
        rate(m, 0, 1, QDate(2024, 5, 1));
        const Row b = bew(lm, "2024-05-01");
        EXPECT_EQ(b["MW_KEIME"].toInt(), 153);
        EXPECT_EQ(b["GMW_KEIME_A"].toInt(), 95);
        EXPECT_EQ(b["GT_KLASSE"].toInt(), 2);
        EXPECT_EQ(b["BEZ_KLASSE"].toInt(), singles ? 2 : 4) << "single values " << singles;
    }
}

// The final run of a dairy clears its old information letters when only they are to go.
TEST_P(RatingRun, FinalDairyRunClearsOldInformationLetters)
{
    const int m = newDairy();
    const int lm = newSupplier(m);
    sampleResult(lm, "2024-05-03", {{5, 200}});
    run("update KV_LABOR set WBRIEF_DEL_AKTIV=0, IBRIEF_DEL_AKTIV=1, IBRIEF_DEL_MON=3 where ID=1");
    auto letter = [&](int gruppe, const char *day) {
        const int r = sampleResult(lm, QLatin1String(day), {});
        const int id = gen("KV_BRIEF_VERSAND");
        run(QStringLiteral("insert into KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,UERGEBNIS,DRUCK,JOB) values(%1,%2,%3,1,%4,'x',0)")
                .arg(id).arg(lm).arg(gruppe).arg(r));
        return id;
    };
    const int oldWarning = letter(1, "2023-06-05");
    const int oldInfo = letter(2, "2024-01-31");
    const int recentInfo = letter(2, "2024-02-01");
    EXPECT_EQ(rate(m, 0, 2, QDate(2024, 5, 1)), 1);
    auto printed = [&](int id) {
        return !val(QStringLiteral("select DRUCK from KV_BRIEF_VERSAND where ID=%1").arg(id)).isNull();
    };
    EXPECT_TRUE(printed(oldWarning));
    EXPECT_FALSE(printed(oldInfo));
    EXPECT_TRUE(printed(recentInfo));
    run("update KV_LABOR set IBRIEF_DEL_AKTIV=0 where ID=1");
    commit();
}

TEST_P(RatingRun, EventsGetThroughEveryHundredMemberships)
{
    const int m = newDairy();
    for (int i = 0; i < 250; ++i)
        newSupplier(m);
    std::vector<int> calls;
    kv::SilentProgress progress;
    const auto before = kv::SetEventPump([&] { calls.push_back(progress.Position()); });
    const auto restore = qScopeGuard([&] { kv::SetEventPump(before); });
    tr_->commit();
    const int visited = dm_Bew::RunBewertung(p_->db, 1, m, 0, 1, QDate(2024, 5, 1), &progress, false, QDate(2025, 1, 1));
    tr_->start();
    EXPECT_EQ(visited, 250);
    EXPECT_EQ(calls, (std::vector<int>{100, 200}));
}

TEST_P(RatingRun, ACancelEndsTheRunAtTheNextMembershipAndKeepsNothing)
{
    // the user presses Cancel while the hundredth membership is rated
    struct CancelAt : kv::SilentProgress {
        int at = 0;
        void Step(int count) override
        {
            kv::SilentProgress::Step(count);
            if (Position() == at)
                Cancel();
        }
    } progress;
    progress.at = 100;
    const int m = newDairy();
    for (int i = 0; i < 250; ++i)
        sampleResult(newSupplier(m), "2024-05-10", {{5, 300}});
    tr_->commit();
    EXPECT_THROW(dm_Bew::RunBewertung(p_->db, 1, m, 0, 1, QDate(2024, 5, 1), &progress, false, QDate(2025, 1, 1)),
                 kv::EAbort);
    tr_->start();
    EXPECT_EQ(progress.Total(), 250);
    EXPECT_EQ(progress.Position(), 100) << "no membership after the cancel is rated";
    EXPECT_EQ(rows(QStringLiteral("select B.ID from KV_BEWERTUNG B join KV_LIEF_MOLK L on L.ID=B.LIEF_MOLK "
                                  "where L.MOLKEREI=%1").arg(m)).size(),
              0u);

    // without a cancel the same run rates them all
    EXPECT_EQ(rate(m, 0, 1, QDate(2024, 5, 1)), 250);
    EXPECT_EQ(rows(QStringLiteral("select B.ID from KV_BEWERTUNG B join KV_LIEF_MOLK L on L.ID=B.LIEF_MOLK "
                                  "where L.MOLKEREI=%1").arg(m)).size(),
              250u);
}

// A fresh database knows no federal state of the laboratory, and a state may have no rules yet:
// the run refuses, says what is missing and where to set it, and writes nothing, instead of
// reporting its memberships as rated.
TEST_P(RatingRun, WithoutTheStatesRulesTheRunSaysWhatIsMissing)
{
    const int m = newDairy();
    const int lm = newSupplier(m);
    sampleResult(lm, "2024-05-03", {{5, 200}});
    const int land = val(QStringLiteral("select LAND from KV_ADRESSE where ID=1")).toInt();
    const struct {
        const char *change;
        const char *undo;
        const char *says;
    } cases[] = {
        {"update KV_ADRESSE set LAND=null where ID=1", "update KV_ADRESSE set LAND=%1 where ID=1",
         "Für das Labor ist kein Bundesland eingestellt"},
        {"update KV_ADRESSE set LAND=8 where ID=1", "update KV_ADRESSE set LAND=%1 where ID=1",
         "Für das Bundesland des Labors sind keine Bewertungsregeln"},
        // a mean kind without mean would rate the cells with a mean of 0
        {"update KV_BLAND_MW set MW=4 where BLAND=900 and ART=5", "update KV_BLAND_MW set MW=3 where BLAND=900 and ART=5 and %1=%1",
         "Für das Bundesland 9 ist für Zellzahl die Mittelwertart \"GM - geometrischer MW\" eingestellt: sie ergibt keinen Mittelwert"},
    };
    // the inhibitor's rule has no mean and needs no mean kind
    run(QStringLiteral("update KV_BLAND_MW set MW=4 where BLAND=900 and ART=9"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        run(QString::fromUtf8(c.change));
        const QString error = rateError(m, lm, 1, QDate(2024, 5, 17));
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.says))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("Organisation > Einstellungen"))) << error.toStdString();
        EXPECT_TRUE(bew(lm, "2024-05-01").isEmpty()) << "nothing written";
        run(QString::fromUtf8(c.undo).arg(land));
    }
    EXPECT_EQ(rate(0, lm, 1, QDate(2024, 5, 17)), 1);
    EXPECT_FALSE(bew(lm, "2024-05-01").isEmpty());
    run(QStringLiteral("update KV_BLAND_MW set MW=0 where BLAND=900 and ART=9"));
    commit();
}

// A state whose rule rows all lack a mean kind rates nobody, as a state without rules: the run
// refuses and says so, and the month's provisional row stays as it was. One kind without mean kind,
// or all with one, still rate.
TEST_P(RatingRun, RulesAllWithoutMeanKindAreRefusedAndKeepTheMonth)
{
    const int m = newDairy();
    const int lm = newSupplier(m);
    sampleResult(lm, "2024-05-03", {{1, 4.1}, {5, 200}});
    ASSERT_EQ(rate(0, lm, 1, QDate(2024, 5, 17)), 1);
    const Row provisional = bew(lm, "2024-05-01");
    ASSERT_FALSE(provisional.isEmpty());
    const std::vector<Row> seeded = rows(QStringLiteral("select ID, MW from KV_BLAND_MW where BLAND=900"));
    const auto restore = [&] {
        for (const Row &r : seeded)
            run(QStringLiteral("update KV_BLAND_MW set MW=%1 where ID=%2")
                    .arg(r["MW"].isNull() ? QStringLiteral("null") : r["MW"].toString()).arg(r["ID"].toInt()));
        commit();
    };
    const auto atEnd = qScopeGuard(restore);
    const struct {
        const char *change;
        bool refused;
    } cases[] = {
        {"update KV_BLAND_MW set MW=null where BLAND=900", true},
        {"update KV_BLAND_MW set MW=0 where BLAND=900", true},
        // the inhibitor has no mean: a mean kind on its row alone rates nobody either
        {"update KV_BLAND_MW set MW=iif(ART=9, 2, 0) where BLAND=900", true},
        {"update KV_BLAND_MW set MW=0 where BLAND=900 and ART=4", false},
        {"update KV_BLAND_MW set MW=2 where BLAND=900 and ART=9", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        run(QString::fromUtf8(c.change));
        const QString error = rateError(0, lm, 1, QDate(2024, 5, 17), true);
        const Row after = bew(lm, "2024-05-01");
        if (c.refused) {
            EXPECT_TRUE(error.startsWith(QStringLiteral("Für das Bundesland 9 ist bei keiner Bewertungsregel eine Mittelwertart "
                                                        "eingestellt: es wird nicht bewertet.")))
                << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("Organisation > Einstellungen"))) << error.toStdString();
            EXPECT_EQ(after, provisional) << "nothing deleted or changed";
        } else {
            EXPECT_EQ(error, QString());
            EXPECT_FALSE(after["MW_ZELLEN"].isNull());
        }
        restore();
    }
}

// A state may leave an averaged kind without mean kind (a laboratory that measures lactose leaves
// the fat-free dry matter so): that kind goes unrated, exactly as when it has no rule row at all,
// and the final monthly run of the dairy rates every supplier, writes the classes, moves the
// notifications on, enters the delivery stop and clears the old letters as ever. "GM" names a
// mean the rating cannot compute and still stops the run.
TEST_P(RatingRun, AKindWithoutMeanKindIsUnratedAsWithoutItsRule)
{
    struct Supplier {
        QStringList means; // "COLUMN=value" as worked out from the rules; a column not named is empty
        int bezKlasse, gtKlasse, zzAbzug, nzz, nkz;
        bool stop;
        qint64 mayMask;
    };
    const struct {
        const char *name;
        int kind;
        Supplier a, b;
    } cases[] = {
        // A: fat 4.0, 4.2 in May filled up with April's 3.9 (robust, three samples): 4.03; protein
        // 3.5, lactose 4.85; cells geometric over three months (800 · 500 · 400)^(1/3) = 542.9, May
        // alone (800 · 500)^(1/2) = 632.5, above 400 after the 3rd notification with single values
        // above it: stop (11); germs (20 · 50 · 40)^(1/3) = 34.2, May 31.6: class 1, payment 1.
        // B: germs (300 · 200)^(1/2) = 244.9 above 100: class 2, 1st notification; cells 122.5.
        {"fettfreie Trockenmasse",
         4,
         {{"MW_FETT=4.03", "MW_EIW=3.5", "MW_LAKT=4.85", "MW_ZELLEN=543", "GMW_ZELLEN=543", "MW_ZELLEN_A=632",
           "GMW_ZELLEN_A=632", "MW_KEIME=34", "GMW_KEIME=34", "MW_KEIME_A=32", "GMW_KEIME_A=32"},
          1, 1, 1, 11, 1, true, (1 << 1) | (1 << 2) | (1 << 3) | (1 << 5) | (1 << 6)},
         {{"MW_ZELLEN=122", "GMW_ZELLEN=122", "MW_ZELLEN_A=122", "GMW_ZELLEN_A=122", "MW_KEIME=245", "GMW_KEIME=245",
           "MW_KEIME_A=245", "GMW_KEIME_A=245"},
          2, 2, 0, 1, 2, false, (1 << 5) | (1 << 6)}},
        // without cell means the cell state reads the mean 0: back to consumption quality, no stop
        {"Zellzahl",
         5,
         {{"MW_FETT=4.03", "MW_EIW=3.5", "MW_LAKT=4.85", "MW_FFT=8.7", "MW_KEIME=34", "GMW_KEIME=34", "MW_KEIME_A=32",
           "GMW_KEIME_A=32"},
          1, 1, 0, 1, 1, false, (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4) | (1 << 6)},
         {{"MW_FFT=9.1", "MW_KEIME=245", "GMW_KEIME=245", "MW_KEIME_A=245", "GMW_KEIME_A=245"},
          2, 2, 0, 1, 2, false, (1 << 4) | (1 << 6)}},
    };
    const QStringList meanColumns = {"MW_FETT", "MW_EIW", "MW_LAKT", "MW_FFT", "MW_ZELLEN", "MW_ZELLEN_A", "GMW_ZELLEN",
                                     "GMW_ZELLEN_A", "MW_KEIME", "MW_KEIME_A", "GMW_KEIME", "GMW_KEIME_A", "MW_GPKT",
                                     "MW_GPKT_A", "GMW_GPKT", "GMW_GPKT_A", "MW_HARN"};
    run(QStringLiteral("update KV_LABOR set WBRIEF_DEL_AKTIV=1, WBRIEF_DEL_MON=2 where ID=1"));
    commit();
    const auto letters = qScopeGuard([this] {
        run(QStringLiteral("update KV_LABOR set WBRIEF_DEL_AKTIV=0 where ID=1"));
        commit();
    });

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Row rule = one(QStringLiteral("select * from KV_BLAND_MW where BLAND=900 and ART=%1").arg(c.kind));
        const auto restore = qScopeGuard([&] {
            run(QStringLiteral("update or insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) "
                               "values(%1,900,%2,%3,%4,%5,0,0) matching(ID)")
                    .arg(rule["ID"].toInt()).arg(c.kind).arg(rule["MW"].toInt()).arg(rule["ANZ_PROBEN"].toInt())
                    .arg(rule["ANZ_MON"].toInt()));
            commit();
        });
        // what one supplier's May row, its sample links and its stop hold, keys left out
        const auto snapshot = [&](int lm) {
            QStringList out;
            const Row b = bew(lm, QStringLiteral("2024-05-01"));
            for (auto it = b.begin(); it != b.end(); ++it)
                if (it.key() != QLatin1String("ID") && it.key() != QLatin1String("LIEF_MOLK") && it.key() != QLatin1String("JOB"))
                    out << it.key() + QLatin1Char('=') + it.value().toString();
            for (const Row &l : rows(QStringLiteral("select U.PDATUM, P.AART from KV_BEW_PROBE P join KV_UERGEBNIS U on U.ID=P.UERGEBNIS "
                                                    "where P.BEWERTUNG=%1 order by U.PDATUM")
                                         .arg(b["ID"].toInt())))
                out << l["PDATUM"].toString() + QStringLiteral(" AART=") + l["AART"].toString();
            for (const Row &s : rows(QStringLiteral("select BEW_MONAT, PART, SPERRE, FREIGABE from KV_LIEF_SPERRE where LIEF_MOLK=%1")
                                         .arg(lm)))
                out << QStringLiteral("Sperre %1 %2 %3 %4")
                           .arg(s["BEW_MONAT"].toString(), s["PART"].toString(), s["SPERRE"].toString(), s["FREIGABE"].toString());
            return out;
        };
        // the same dairy of two suppliers, rated final for May once the month is over
        const auto rateDairy = [&] {
            const int m = newDairy();
            const int a = newSupplier(m);
            const int b = newSupplier(m);
            rating(a, "2024-04-01", 1, "N_ZZ,N_KZ", "4,1");
            sampleResult(a, "2024-05-17", {{1, 4.2}, {2, 3.6}, {3, 4.9}, {4, 8.8}, {5, 800}, {6, 20}});
            sampleResult(a, "2024-05-03", {{1, 4.0}, {2, 3.4}, {3, 4.8}, {4, 8.6}, {5, 500}, {6, 50}});
            sampleResult(a, "2024-04-20", {{1, 3.9}, {4, 8.0}, {5, 400}, {6, 40}});
            sampleResult(b, "2024-05-25", {{4, 9.2}, {5, 150}, {6, 200}});
            sampleResult(b, "2024-05-05", {{4, 9.0}, {5, 100}, {6, 300}});
            const int old = sampleResult(a, "2023-01-05", {});
            run(QStringLiteral("insert into KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,UERGEBNIS,DRUCK,JOB) "
                               "values(gen_id(KV_BRIEF_VERSAND,1),%1,1,1,%2,'x',0)")
                    .arg(a).arg(old));
            EXPECT_EQ(rate(m, 0, 2, QDate(2024, 5, 1), false, QDate(2024, 6, 2)), 2);
            EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where LIEF_MOLK=%1 and DRUCK is not null").arg(a)).toInt(), 0)
                << "the dairy's old letters are cleared";
            return std::pair{a, b};
        };

        run(QStringLiteral("delete from KV_BLAND_MW where BLAND=900 and ART=%1").arg(c.kind));
        const auto [noRuleA, noRuleB] = rateDairy();
        for (const char *mw : {"null", "0"}) {
            SCOPED_TRACE(mw);
            run(QStringLiteral("update or insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) "
                               "values(%1,900,%2,%3,%4,%5,0,0) matching(ID)")
                    .arg(rule["ID"].toInt()).arg(c.kind).arg(QLatin1String(mw)).arg(rule["ANZ_PROBEN"].toInt())
                    .arg(rule["ANZ_MON"].toInt()));
            const auto [a, b] = rateDairy();
            EXPECT_EQ(snapshot(a), snapshot(noRuleA));
            EXPECT_EQ(snapshot(b), snapshot(noRuleB));
            for (const auto &[lm, want] : {std::pair{a, c.a}, std::pair{b, c.b}}) {
                const Row r = bew(lm, QStringLiteral("2024-05-01"));
                ASSERT_FALSE(r.isEmpty()) << "every supplier is rated";
                QStringList means;
                for (const QString &col : meanColumns)
                    if (!r[col].isNull())
                        means << col + QLatin1Char('=') + QString::number(r[col].toDouble());
                QStringList wanted = want.means;
                std::sort(wanted.begin(), wanted.end(),
                          [&](const QString &x, const QString &y) { return meanColumns.indexOf(x.section('=', 0, 0)) < meanColumns.indexOf(y.section('=', 0, 0)); });
                EXPECT_EQ(means, wanted);
                EXPECT_EQ(r["GT_KLASSE"].toInt(), want.gtKlasse);
                EXPECT_EQ(r["BEZ_KLASSE"].toInt(), want.bezKlasse);
                EXPECT_TRUE(r["S_KLASSE"].isNull());
                EXPECT_EQ(r["ZZ_ABZUG"].toInt(), want.zzAbzug);
                EXPECT_EQ(r["N_ZZ"].toInt(), want.nzz);
                EXPECT_EQ(r["N_KZ"].toInt(), want.nkz);
                EXPECT_EQ(r["BEW_STATUS"].toInt(), 2);
                EXPECT_EQ(val(QStringLiteral("select count(*) from KV_LIEF_SPERRE where LIEF_MOLK=%1 and SPERRE='2024-05-21'").arg(lm)).toInt(),
                          want.stop ? 1 : 0);
                // the kind left unrated is in no sample's link
                for (const Row &l : rows(QStringLiteral("select P.AART from KV_BEW_PROBE P join KV_UERGEBNIS U on U.ID=P.UERGEBNIS "
                                                        "where P.BEWERTUNG=%1 and U.PDATUM>='2024-05-01'").arg(r["ID"].toInt())))
                    EXPECT_EQ(l["AART"].toLongLong(), want.mayMask);
            }
        }
        // "GM" names a mean the rating cannot compute: the run stops with the message, writes nothing
        run(QStringLiteral("update KV_BLAND_MW set MW=4 where ID=%1").arg(rule["ID"].toInt()));
        const int m = newDairy();
        const int lm = newSupplier(m);
        sampleResult(lm, "2024-05-03", {{4, 8.6}, {5, 200}});
        EXPECT_TRUE(rateError(m, 0, 1, QDate(2024, 5, 1))
                        .startsWith(QStringLiteral("Für das Bundesland 9 ist für %1 die Mittelwertart \"GM - geometrischer MW\" "
                                                   "eingestellt: sie ergibt keinen Mittelwert, es wird nicht bewertet.\n")
                                        .arg(kvConstPWert::PWertText(c.kind, false))));
        EXPECT_TRUE(bew(lm, "2024-05-01").isEmpty());
    }
}

KV_FB_INSTANTIATE(RatingRun);

} // namespace
