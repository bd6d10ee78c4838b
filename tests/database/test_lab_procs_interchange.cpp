// Interchange: processed samples and corrections of a period, the versions of a corrected result,
// the ADIS import work table and the additional analyses.
#include "lab_procs_db.h"

using namespace kvtest;

namespace {

class InterchangeProc : public LabProcTest {
protected:
    // a tour of the dairy taken over by a processing job at the given time, with one sample and its result
    struct Taken {
        int job, tour, probe, result;
    };
    // Builds the whole chain in the order its ids are needed: job, tour stamped with the job,
    // sample in the tour, result, and last the link from sample to result. The time in when serves
    // twice, as the job's date and as the result's entry time, so a period query can meet the same
    // takeover by either route.
    Taken takeOver(int m, int lm, const QString &when, const QString &pdatum, int bc = 0)
    {
        Taken t;
        t.job = gen("KV_VERARBJOB");
        run(QStringLiteral("insert into KV_VERARBJOB(ID,DATUM,JOB) values(%1,'%2',1)").arg(t.job).arg(when));
        t.tour = tour(m, 3);
        run(QStringLiteral("update KV_TOUR set VERARBJOB=%1 where ID=%2").arg(t.job).arg(t.tour));
        t.probe = sample(t.tour, lm, pdatum, bc, 1, 1);
        t.result = result(lm, pdatum, 1000, 1, bc, when);
        // The result is created on its own and knows nothing of the sample; this link is what
        // makes the sample a processed one with a result.
        run(QStringLiteral("update KV_PROBE set UERGEBNIS=%1 where ID=%2").arg(t.result).arg(t.probe));
        return t;
    }
};

TEST_P(InterchangeProc, CorrectionsAreReportedInTheirPeriodOnly)
{
    const int m = dairy(1201), lm = supplier(m, 1);
    const Taken t = takeOver(m, lm, QStringLiteral("2026-03-05 12:00"), QStringLiteral("2026-03-04 06:00"));
    // The first value carries the takeover's time in KORR as well, so the version 4.00 belongs to
    // 5 March and not to a correction.
    run(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,KORR,JOB) values(gen_id(KV_UERG_AWERTE,1),%1,'2026-03-05',1,4.00,1,0,'2026-03-05 12:00',1)").arg(t.result));
    // the correction on 20 March: history first, then the new value
    run(QStringLiteral("execute procedure KVP_APPEND_HIST_UERGEBNIS(%1, 2, '2026-03-20 10:00')").arg(t.result));
    // The history call before this has to see 4.00. If the update ran first, the old value would
    // be lost and the query for 5 March could no longer return it. Value and head get the same
    // KORR as the history entry, 20 March 10:00.
    run(QStringLiteral("update KV_UERG_AWERTE set WERT = 4.20, KORR = '2026-03-20 10:00' where UERGEBNIS=%1 and ART=1").arg(t.result));
    run(QStringLiteral("update KV_UERGEBNIS set KORR = '2026-03-20 10:00' where ID=%1").arg(t.result));

    struct Case {
        const char *von, *bis;
        int rowsExpected;
        double wert;
        int korr;
    } cases[] = {
        {"2026-03-20 00:00", "2026-03-20 23:59", 1, 4.20, 1}, // the correction's period: a correction
        {"2026-03-10 00:00", "2026-03-10 23:59", 0, 0, 0},    // no version in it
        {"2026-03-05 00:00", "2026-03-05 23:59", 1, 4.00, 0}, // the takeover: the first value, new
    };
    for (const Case &c : cases) {
        auto r = rows(QStringLiteral("select * from KVP_I_UERGEBNIS_KORR(%1, '%2', '%3')").arg(t.result).arg(QLatin1String(c.von), QLatin1String(c.bis)));
        // The row count is asserted before r[0] is read, and a case that expects no row skips the
        // field checks altogether.
        ASSERT_EQ(int(r.size()), c.rowsExpected) << c.von;
        if (c.rowsExpected) {
            EXPECT_DOUBLE_EQ(r[0].value(QStringLiteral("WERT")).toDouble(), c.wert) << c.von;
            EXPECT_EQ(r[0].value(QStringLiteral("KORR")).toInt(), c.korr) << c.von;
            // VDATUM stays the time of the takeover in both versions: the correction of 20 March
            // does not move the date of processing.
            EXPECT_EQ(r[0].value(QStringLiteral("VDATUM")).toDateTime(), QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
        }
    }
    // asked again in the same transaction, as the day file asks for each result: the same answer
    const auto twice = rows(QStringLiteral("select K.WERT, K.KORR from (select 1 as N from RDB$DATABASE union all select 2 from "
                                           "RDB$DATABASE) cross join KVP_I_UERGEBNIS_KORR(%1, '2026-03-20 00:00', '2026-03-20 23:59') K")
                                .arg(t.result));
    // The union supplies N = 1 and N = 2, and the cross join pairs the procedure's single row with
    // each of them, so two equal rows are due. Anything remembered wrongly from the first answer
    // would show in the second.
    ASSERT_EQ(twice.size(), 2u);
    for (const auto &r : twice) {
        EXPECT_DOUBLE_EQ(r.value(QStringLiteral("WERT")).toDouble(), 4.20);
        EXPECT_EQ(r.value(QStringLiteral("KORR")).toInt(), 1);
    }
    // the daily file lists the corrected result in the correction's period only
    auto zr = [&](const char *von, const char *bis) {
        return rows(QStringLiteral("select * from KVP_I_PROBEN_VERARB_ZR(%1, 1, 0, '%2', '%3')").arg(m).arg(QLatin1String(von), QLatin1String(bis)));
    };
    auto march20 = zr("2026-03-20 00:00", "2026-03-20 23:59");
    ASSERT_EQ(march20.size(), 1u);
    EXPECT_EQ(march20[0].value(QStringLiteral("UERGEBNIS")).toInt(), t.result);
    // Although nothing was processed on 20 March, the corrected result appears with the type of a
    // processed sample, 2, and not with the 1 that stands for a deleted one in the next test.
    EXPECT_EQ(march20[0].value(QStringLiteral("P_TYP")).toInt(), 2);
    EXPECT_TRUE(zr("2026-03-10 00:00", "2026-03-10 23:59").empty());
    // the takeover's period: the processed sample, and the result once more for its entry time
    EXPECT_EQ(zr("2026-03-05 00:00", "2026-03-05 23:59").size(), 2u);

    // a corrected sampling date: a head change, reported as a correction
    run(QStringLiteral("execute procedure KVP_APPEND_HIST_UERGEBNIS(%1, 2, '2026-03-25 09:00')").arg(t.result));
    run(QStringLiteral("update KV_UERGEBNIS set PDATUM = '2026-03-03 06:00', KORR = '2026-03-25 09:00' where ID=%1").arg(t.result));
    auto head = rows(QStringLiteral("select * from KVP_I_UERGEBNIS_KORR(%1, '2026-03-25 00:00', '2026-03-25 23:59')").arg(t.result));
    // Only the first row is examined. It must be the head change, marked by ART 99 in place of a
    // value's kind, and it already shows the new sampling date, 3 March in place of 4 March.
    ASSERT_FALSE(head.empty());
    EXPECT_EQ(head[0].value(QStringLiteral("ART")).toInt(), 99);
    EXPECT_EQ(head[0].value(QStringLiteral("KORR")).toInt(), 1);
    EXPECT_EQ(head[0].value(QStringLiteral("PDATUM")).toDateTime().date(), QDate(2026, 3, 3));
}

TEST_P(InterchangeProc, ProcessedSamplesOfAPeriod)
{
    const int m = dairy(1202), lm = supplier(m, 1);
    const Taken a = takeOver(m, lm, QStringLiteral("2026-03-05 12:00"), QStringLiteral("2026-03-04 06:00"));
    // The deleted sample sits in the same tour and so under the same processing job, but it never
    // gets a result. It must still be reported for the period.
    const int deleted = sample(a.tour, lm, QStringLiteral("2026-03-04 07:00"), 0, 2, 1);
    run(QStringLiteral("update KV_PROBE set P_BKZ = 8 where ID=%1").arg(deleted));
    // Sorting by P_TYP puts the deleted sample, type 1, at index 0, which the checks by position
    // rely on.
    auto r = rows(QStringLiteral("select * from KVP_I_PROBEN_VERARB_ZR(%1, 1, 0, '2026-03-05 00:00', '2026-03-05 23:59') order by P_TYP").arg(m));
    // the deleted sample, the processed one, and its result for its entry time in the period
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].value(QStringLiteral("P_TYP")).toInt(), 1);
    EXPECT_EQ(r[0].value(QStringLiteral("PROBE")).toInt(), deleted);
    EXPECT_EQ(r[1].value(QStringLiteral("P_TYP")).toInt(), 2);
    EXPECT_EQ(r[2].value(QStringLiteral("UERGEBNIS")).toInt(), a.result);
    // The day asked for is the day of the takeover, 5 March, not the sampling day, 4 March. The
    // deleted sample is not in this list, so one row remains, and the following day has none.
    auto v = rows(QStringLiteral("select * from KVP_I_VERARB_PROBEN(%1, 1, 0, '2026-03-05', null)").arg(m));
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].value(QStringLiteral("UERGEBNIS")).toInt(), a.result);
    EXPECT_EQ(v[0].value(QStringLiteral("M_NUMMER")).toInt(), 1202);
    EXPECT_TRUE(rows(QStringLiteral("select * from KVP_I_VERARB_PROBEN(%1, 1, 0, '2026-03-06', null)").arg(m)).empty());
}

TEST_P(InterchangeProc, AdditionalAnalysesAndTheirProtocol)
{
    const int m = dairy(1203), lm1 = supplier(m, 1), lm2 = supplier(m, 2);
    // bc belongs to one result. bcTwice is put on results of two suppliers on the same day, so the
    // barcode alone cannot decide between them.
    const int bc = barcode(QStringLiteral("12030001")), bcTwice = barcode(QStringLiteral("12030002"));
    const int u = result(lm1, QStringLiteral("2026-03-04 06:00"), 1000, 1, bc);
    rvalue(u, 10, 200); // an older urea value
    result(lm1, QStringLiteral("2026-03-04 07:00"), 1000, 1, bcTwice);
    result(lm2, QStringLiteral("2026-03-04 07:30"), 1000, 1, bcTwice);
    struct Row_ {
        int id;
        const char *barcode;
        int lnr;
        double wert;
    } in[] = {{1, "12030001", 1, 250}, {2, "12030002", 0, 300}, {3, "99999999", 0, 100}};
    // The three rows cover the three outcomes: a barcode with one result of the day, one with two
    // results and no supplier number to help, and one that no result carries.
    for (const Row_ &x : in)
        run(QStringLiteral("insert into KV_TMP_ZUANALYSE(ID,BARCODE,PDATUM,LIEF_NUMMER,ART,WERT) values(%1,'%2','2026-03-04',%3,10,%4)")
                .arg(x.id).arg(QLatin1String(x.barcode)).arg(x.lnr).arg(x.wert));
    // Only the first of the three rows can be stored, so ANZAHL is 1. The 77 passed here is the
    // key under which the protocol is read back below.
    Row s = one(QStringLiteral("select * from KVP_ZUANALYSE_SPEICHERN('2026-03-10 08:00', 77, 'harn.csv', 5)"));
    EXPECT_EQ(s.value(QStringLiteral("ANZAHL")).toInt(), 1);
    Row w = one(QStringLiteral("select WERT, BKZ, BGR, KORR from KV_UERG_AWERTE where UERGEBNIS=%1 and ART=10").arg(u));
    EXPECT_DOUBLE_EQ(w.value(QStringLiteral("WERT")).toDouble(), 250.0);
    EXPECT_EQ(w.value(QStringLiteral("BKZ")).toInt(), 4);
    EXPECT_EQ(w.value(QStringLiteral("BGR")).toInt(), 1);
    // the value it replaced went into the history
    EXPECT_EQ(val(QStringLiteral("select count(*) from H$KV_UERG_AWERTE where UERGEBNIS=%1 and ART=10 and WERT=200").arg(u)).toInt(), 1);
    auto prt = rows(QStringLiteral("select * from KVP_ZUANALYSE_IMP(77) order by ID"));
    // The protocol keeps a row for each input, including the two that were refused; OK tells them
    // apart.
    ASSERT_EQ(prt.size(), 3u);
    EXPECT_EQ(prt[0].value(QStringLiteral("OK")).toInt(), 1);
    EXPECT_EQ(prt[0].value(QStringLiteral("HARN")).toInt(), 250);
    EXPECT_EQ(prt[0].value(QStringLiteral("MOLKEREI")).toInt(), m);
    EXPECT_EQ(prt[1].value(QStringLiteral("OK")).toInt(), 0); // two results of the day: ambiguous
    EXPECT_TRUE(prt[1].value(QStringLiteral("LIEF_MOLK")).isNull());
    EXPECT_EQ(prt[2].value(QStringLiteral("OK")).toInt(), 0);
}

TEST_P(InterchangeProc, AdisImportWorkTable)
{
    const int m = dairy(1204), lm = supplier(m, 1);
    const int u = result(lm, QStringLiteral("2026-03-04 06:00"), 1000);
    rvalue(u, 1, 4.0, 1, QStringLiteral("2026-03-05"));
    // The time differs from the stored result, 08:00 against 06:00, but the day is the same, and
    // that is enough for the row to count as present.
    run(QStringLiteral("insert into KV_TMP_IMP_ADIS(ID,LIEF_MOLK,L_NUMMER,M_NUMMER,PDATUM,STATUS,BARCODE10) values(1,%1,1,1204,'2026-03-04 08:00',0,'1234567800')").arg(lm));
    // a barcode whose check number fits keeps its eight digits
    const QString pz = val(QStringLiteral("select PZ from KVP_BARCODE_PZ('87654321')")).toString().trimmed();
    ASSERT_EQ(pz.size(), 2);
    run(QStringLiteral("insert into KV_TMP_IMP_ADIS(ID,LIEF_MOLK,L_NUMMER,M_NUMMER,PDATUM,STATUS,BARCODE10) values(2,%1,1,1204,'2026-03-09 08:00',0,'87654321%2')").arg(lm).arg(pz));
    Row r = one(QStringLiteral("select * from KVP_FILL_TMP_IMP_ADIS"));
    EXPECT_EQ(r.value(QStringLiteral("ANZ_NEU")).toInt(), 2);
    EXPECT_EQ(r.value(QStringLiteral("ANZ_VORHANDEN")).toInt(), 1);
    // The table was filled with ids 1 and 2. Row 3 is added by the procedure for the stored result
    // that row 1 meets, and takes its date from that result's value, 5 March.
    Row added = one(QStringLiteral("select * from KV_TMP_IMP_ADIS where ID=3"));
    EXPECT_EQ(added.value(QStringLiteral("UERGEBNIS")).toInt(), u);
    EXPECT_EQ(added.value(QStringLiteral("STATUS")).toInt(), 2);
    EXPECT_EQ(added.value(QStringLiteral("AKTION")).toInt(), 3);
    EXPECT_EQ(added.value(QStringLiteral("UDATUM")).toDate(), QDate(2026, 3, 5));
    // The import row on a day with a stored result changes to status 1, while the one on 9 March,
    // where there is none, keeps 0.
    EXPECT_EQ(val(QStringLiteral("select STATUS from KV_TMP_IMP_ADIS where ID=1")).toInt(), 1);
    EXPECT_EQ(val(QStringLiteral("select STATUS from KV_TMP_IMP_ADIS where ID=2")).toInt(), 0);
    // a check number that does not fit leaves the barcode empty
    EXPECT_TRUE(val(QStringLiteral("select BARCODE10 from KV_TMP_IMP_ADIS where ID=1")).isNull());
    EXPECT_EQ(val(QStringLiteral("select BARCODE10 from KV_TMP_IMP_ADIS where ID=2")).toString(), QStringLiteral("87654321"));
}

KV_FB_INSTANTIATE(InterchangeProc);

} // namespace
