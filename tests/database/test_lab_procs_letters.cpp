// Letter settings of laboratory, dairy and supplier; open letters, dispatched letters, billing,
// print jobs and the removal of old print images.
#include "lab_procs_db.h"

using namespace kvtest;

namespace {

class LettersProc : public LabProcTest {
protected:
    // laboratory warning letter of a kind: condition, value, layout, dispatch
    void labWarning(int art, int vbed, double vwert, int liste, int versand = 0, int artikel = 0)
    {
        run(QStringLiteral("insert into KV_MOLK_WBRIEFE(ID,MOLKEREI,ART,EW_VBED,EW_VWERT,EW_AKTIV,VERSAND,LISTE,ART_VERSAND_BRIEF,JOB) "
                           "values(gen_id(KV_MOLK_WBRIEFE,1),1,%1,%2,%3,1,%4,%5,%6,1)")
                .arg(art).arg(vbed).arg(vwert).arg(versand).arg(liste)
                .arg(artikel ? QString::number(artikel) : QStringLiteral("null")));
    }
    void labInfo(int art, int liste, int versand = 0)
    {
        run(QStringLiteral("insert into KV_MOLK_IBRIEFE(ID,MOLKEREI,ART,AKTIV,VERSAND,LISTE,JOB) values(gen_id(KV_MOLK_IBRIEFE,1),1,%1,1,%2,%3,1)")
                .arg(art).arg(versand).arg(liste));
    }
    int letter(int lm, int gruppe, int art, int uerg, int bew, int versand = 1, int druckjob = 0)
    {
        const int id = gen("KV_BRIEF_VERSAND");
        run(QStringLiteral("insert into KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,UERGEBNIS,BEWERTUNG,VERSAND,DRUCK,DRUCKJOB,JOB) "
                           "values(%1,%2,%3,%4,%5,%6,%7,x'01',%8,0)")
                .arg(id).arg(lm).arg(gruppe).arg(art)
                .arg(uerg ? QString::number(uerg) : QStringLiteral("null"))
                .arg(bew ? QString::number(bew) : QStringLiteral("null")).arg(versand)
                .arg(druckjob ? QString::number(druckjob) : QStringLiteral("null")));
        return id;
    }
    std::vector<Row> open(int dairyId, int mitAuswahl = 0)
    {
        return rows(QStringLiteral("select * from KVP_I_OFFENE_LIEF_BRIEFE(%1, 0, '2026-03-01', '2026-03-31', %2) order by TYP, ART, UERGEBNIS")
                        .arg(dairyId).arg(mitAuswahl));
    }
};

TEST_P(LettersProc, DeviationsAreStoredOnlyWhileTheyDiffer)
{
    const int m = dairy(1101), lm = supplier(m, 1);
    labWarning(5, 4, 400, 77);
    // the generated procedures are called by their parameters' names, so that a letter column
    // added to them leaves these calls as they are
    const Row dairyRow = {{"LABOR", 1}, {"MOLKEREI", m}, {"JOB", 1}};
    auto with = [](Row row, const Row &more) {
        row.insert(more);
        return row;
    };
    struct Step {
        const char *what;
        const char *procedure;
        Row args;
        QString check; // count query
        int expected;
    } steps[] = {
        {"equal to the laboratory: nothing stored", "KVP_UPD_WBRIEF_EINST",
         with(dairyRow, {{"ART", 5}, {"EW_VBED", 4}, {"EW_VWERT", 400}, {"EW_AKTIV", 1}, {"LISTE", 77}}),
         QStringLiteral("select count(*) from KV_MOLK_WBRIEFE where MOLKEREI=%1").arg(m), 0},
        {"another value", "KVP_UPD_WBRIEF_EINST",
         with(dairyRow, {{"ART", 5}, {"EW_VBED", 4}, {"EW_VWERT", 300}, {"EW_AKTIV", 1}, {"LISTE", 77}}),
         QStringLiteral("select count(*) from KV_MOLK_WBRIEFE where MOLKEREI=%1 and EW_VWERT=300").arg(m), 1},
        {"an empty layout inherits the laboratory's: no deviation of its own", "KVP_UPD_WBRIEF_EINST",
         with(dairyRow, {{"ART", 5}, {"EW_VBED", 4}, {"EW_VWERT", 400}, {"EW_AKTIV", 1}, {"LISTE", 0}}),
         QStringLiteral("select count(*) from KV_MOLK_WBRIEFE where MOLKEREI=%1").arg(m), 0},
        {"a kind the laboratory does not define", "KVP_UPD_WBRIEF_EINST",
         with(dairyRow, {{"ART", 6}, {"EW_VBED", 4}, {"EW_VWERT", 100}, {"EW_AKTIV", 1}, {"LISTE", 77}}),
         QStringLiteral("select count(*) from KV_MOLK_WBRIEFE where MOLKEREI=%1").arg(m), 0},
        {"the supplier switches the letter off", "KVP_UPD_WBRIEF_LIEF", {{"LIEF_MOLK", lm}, {"ART", 5}, {"AKTIV", 0}, {"JOB", 1}},
         QStringLiteral("select count(*) from KV_LIEF_WBRIEFE where LIEF_MOLK=%1 and AKTIV=0 and LISTE is null").arg(lm), 1},
        {"and back on", "KVP_UPD_WBRIEF_LIEF", {{"LIEF_MOLK", lm}, {"ART", 5}, {"AKTIV", 1}, {"JOB", 1}},
         QStringLiteral("select count(*) from KV_LIEF_WBRIEFE where LIEF_MOLK=%1").arg(lm), 0},
    };
    for (const Step &s : steps) {
        call(s.procedure, s.args);
        EXPECT_EQ(val(s.check).toInt(), s.expected) << s.what;
    }
    call("KVP_UPD_WBRIEF_LIEF", {{"LIEF_MOLK", lm}, {"ART", 5}, {"AKTIV", 0}, {"JOB", 1}});
    Row eff = one(QStringLiteral("select * from KVP_I_WBRIEF_EINST(1, %1, %2)").arg(m).arg(lm));
    EXPECT_EQ(eff.value(QStringLiteral("EW_AKTIV")).toInt(), 0);
    EXPECT_EQ(eff.value(QStringLiteral("LISTE")).toInt(), 77);
    // the two-argument call of the editors
    EXPECT_EQ(one(QStringLiteral("select * from KVP_I_WBRIEF_EINST(1, %1)").arg(m)).value(QStringLiteral("EW_AKTIV")).toInt(), 1);

    labInfo(1, 88);
    call("KVP_UPD_IBRIEF_EINST", with(dairyRow, {{"ART", 1}, {"AKTIV", 0}, {"LISTE", 88}}));
    EXPECT_EQ(one(QStringLiteral("select AKTIV from KVP_I_IBRIEF_EINST(1, %1)").arg(m)).value(QStringLiteral("AKTIV")).toInt(), 0);
    call("KVP_UPD_IBRIEF_LIEF", {{"LIEF_MOLK", lm}, {"ART", 1}, {"AKTIV", 1}, {"LISTE", 99}, {"JOB", 1}});
    Row ib = one(QStringLiteral("select * from KVP_I_IBRIEF_EINST(1, %1, %2)").arg(m).arg(lm));
    EXPECT_EQ(ib.value(QStringLiteral("AKTIV")).toInt(), 1);
    EXPECT_EQ(ib.value(QStringLiteral("LISTE")).toInt(), 99);
}

TEST_P(LettersProc, WorkTableOfAMembershipsLetters)
{
    const int m = dairy(1102), lm = supplier(m, 1);
    run(QStringLiteral("update KV_LIEFERANT set WBRIEF_VERSAND = 2 where ID = (select LIEFERANT from KV_LIEF_MOLK where ID=%1)").arg(lm));
    labWarning(5, 4, 400, 77, 2);
    labWarning(9, 1, 0, 78, 1);
    labInfo(1, 88, 1);
    run(QStringLiteral("execute procedure KVP_FILL_TMP_BRIEFEINST(%1, 0)").arg(lm));
    Row w = one(QStringLiteral("select * from KV_TMP_BRIEFEINST where GRUPPE=1 and ART=5"));
    EXPECT_EQ(w.value(QStringLiteral("VERSAND")).toInt(), 3); // e-mail standard plus the letter
    Row h = one(QStringLiteral("select * from KV_TMP_BRIEFEINST where GRUPPE=1 and ART=9"));
    EXPECT_EQ(h.value(QStringLiteral("VBED")).toInt(), 3);
    EXPECT_DOUBLE_EQ(h.value(QStringLiteral("VWERT")).toDouble(), 1.0);
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_TMP_BRIEFEINST")).toInt(), 3);
    // the user's choice: only the notification letter
    run(QStringLiteral("insert into KV_TMP_BRIEFAUSW(GRUPPE,ART) values(2,1)"));
    run(QStringLiteral("execute procedure KVP_FILL_TMP_BRIEFEINST(%1, 1)").arg(lm));
    EXPECT_EQ(val(QStringLiteral("select list(GRUPPE || '/' || ART) from KV_TMP_BRIEFEINST")).toString(), QStringLiteral("2/1"));
}

TEST_P(LettersProc, OpenLettersOnResultsAndRatings)
{
    const int m = dairy(1103), lm = supplier(m, 1);
    labWarning(5, 4, 400, 77, 1);
    labInfo(1, 88, 1);
    labInfo(9, 89, 1);
    struct Case {
        const char *pdatum;
        int cells;
    } cases[] = {{"2026-03-05 06:00", 450}, {"2026-03-12 06:00", 400}};
    int u[2];
    for (int i = 0; i < 2; ++i) {
        u[i] = result(lm, QString::fromLatin1(cases[i].pdatum), 1000);
        rvalue(u[i], 5, cases[i].cells);
    }
    const int bew = rating(lm, QStringLiteral("2026-03-01"), 2, QStringLiteral("N_ZZ,N_KZ"), QStringLiteral("2,1"));
    auto r = open(m);
    QStringList got;
    for (const Row &x : r)
        got << QStringLiteral("%1/%2/%3").arg(x.value(QStringLiteral("TYP")).toInt()).arg(x.value(QStringLiteral("ART")).toInt())
                   .arg(x.value(QStringLiteral("UERGEBNIS")).toInt() == u[0] ? QStringLiteral("450")
                        : x.value(QStringLiteral("UERGEBNIS")).toInt() == u[1] ? QStringLiteral("400") : QStringLiteral("-"));
    // warning only for 450 (> 400), new-sample letter for the newest result, notification letter
    EXPECT_EQ(got.join(QLatin1Char(',')), QStringLiteral("1/5/450,2/9/400,3/1/-"));

    // once logged, a letter is no longer open; a newer result of the month gets a new-sample letter again
    letter(lm, 1, 5, u[0], 0);
    letter(lm, 2, 9, u[1], 0);
    letter(lm, 2, 1, 0, bew);
    EXPECT_TRUE(open(m).empty());
    const int u3 = result(lm, QStringLiteral("2026-03-20 06:00"), 1000);
    rvalue(u3, 5, 100);
    auto again = open(m);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].value(QStringLiteral("UERGEBNIS")).toInt(), u3);
}

TEST_P(LettersProc, AStopOfAnEarlierMonthGetsNoNewStopLetter)
{
    const int m = dairy(1105), lm = supplier(m, 1);
    labInfo(7, 90, 1);
    run(QStringLiteral("insert into KV_LIEF_SPERRE(ID,LIEF_MOLK,BEW_MONAT,PART,SPERRE,JOB) values(gen_id(KV_LIEF_SPERRE,1),%1,'2026-02-01',32,'2026-02-10',1)").arg(lm));
    rating(lm, QStringLiteral("2026-02-01"), 2, QStringLiteral("N_ZZ,N_KZ"), QStringLiteral("11,1"));
    rating(lm, QStringLiteral("2026-03-01"), 2, QStringLiteral("N_ZZ,N_KZ"), QStringLiteral("11,1"));
    struct Case {
        const char *von, *bis;
        int letters;
    } cases[] = {{"2026-02-01", "2026-02-28", 1}, {"2026-03-01", "2026-03-31", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(int(rows(QStringLiteral("select * from KVP_I_OFFENE_LIEF_BRIEFE(%1, 0, '%2', '%3', 0)").arg(m).arg(QLatin1String(c.von), QLatin1String(c.bis))).size()),
                  c.letters) << c.von;
}

TEST_P(LettersProc, DispatchedLettersBillingAndPrintJobs)
{
    const int m = dairy(1104), lm = supplier(m, 1);
    run(QStringLiteral("insert into KV_ARTIKEL(ID,NUMMER,BEZEICHNUNG,PREIS,MWST,JOB) values(gen_id(KV_ARTIKEL,1),'A1','Brief',1.00,19.0,1)"));
    const int art = val(QStringLiteral("select gen_id(KV_ARTIKEL,0) from RDB$DATABASE")).toInt();
    labWarning(5, 4, 400, 77, 1, art);
    labWarning(6, 4, 100, 78, 1);
    const int u = result(lm, QStringLiteral("2026-03-05 06:00"), 1000);
    const int dj = gen("KV_DRUCKJOB");
    run(QStringLiteral("insert into KV_DRUCKJOB(ID,DATUM,LISTE,JOB) values(%1,'2026-03-06 10:00',-1,0)").arg(dj));
    letter(lm, 1, 5, u, 0, 1, dj);
    letter(lm, 1, 6, u, 0, 3, dj);
    EXPECT_EQ(rows(QStringLiteral("select * from KVP_I_LIEF_BRIEF_VERSAND(%1, null, null, 0)").arg(lm)).size(), 2u);
    auto paid = rows(QStringLiteral("select * from KVP_I_LIEF_BRIEF_VERSAND(%1, '2026-03-01', '2026-03-31', 1)").arg(lm));
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].value(QStringLiteral("ART")).toInt(), 5);
    EXPECT_DOUBLE_EQ(paid[0].value(QStringLiteral("BPREIS_VERSAND_BRIEF")).toDouble(), 1.19);

    auto bill = rows(QStringLiteral("select * from KVP_I_ABRECHN_BRIEF_VERSAND(%1, '2026-03-15')").arg(m));
    ASSERT_EQ(bill.size(), 1u);
    EXPECT_EQ(bill[0].value(QStringLiteral("ANZAHL")).toInt(), 1);
    EXPECT_EQ(bill[0].value(QStringLiteral("ART_NUMMER")).toString(), QStringLiteral("A1"));

    Row job = one(QStringLiteral("select * from KVP_I_DRUCKJOB(0, -1) where DRUCKJOB=%1").arg(dj));
    EXPECT_EQ(job.value(QStringLiteral("ANZ_BRIEFE")).toInt(), 2);
    EXPECT_EQ(job.value(QStringLiteral("VERSAND_EMAIL")).toInt(), 1);
    EXPECT_TRUE(job.value(QStringLiteral("VERSAND_FAX")).isNull());
    EXPECT_EQ(rows(QStringLiteral("select * from KVP_I_DRUCKJOB_LIEF_BRIEFE(%1)").arg(dj)).size(), 2u);

    struct Del {
        const char *args;
        int rowsExpected, count;
    } dels[] = {
        {"AWAS 3 with a warning cutoff only", 0, 0},
        {"warnings before April", 1, 2},
    };
    EXPECT_EQ(rows(QStringLiteral("select * from KVP_DEL_BRIEF_VERSAND(%1, 0, '2026-04-01', null, 3)").arg(m)).size(), size_t(dels[0].rowsExpected));
    EXPECT_EQ(one(QStringLiteral("select * from KVP_DEL_BRIEF_VERSAND(%1, 0, '2026-04-01', null, 1)").arg(m)).value(QStringLiteral("ANZ_BRIEFE")).toInt(), dels[1].count);
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where LIEF_MOLK=%1 and DRUCK is null").arg(lm)).toInt(), 2);
}

KV_FB_INSTANTIATE(LettersProc);

} // namespace
