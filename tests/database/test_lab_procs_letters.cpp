// Letter settings of laboratory, dairy and supplier; open letters, dispatched letters, billing,
// print jobs and the removal of old print images. Statements given a period: the rows at the
// period's edges, and that they read the period's rows only, an old membership as cheap as a new one.
#include "lab_procs_db.h"

using namespace kvtest;

namespace {

// The tests set up letter settings at the laboratory's level, add results or ratings, and ask with
// open() which letters are due. Writing a row with letter() stands for dispatch, after which that
// letter must no longer be due.
class LettersProc : public LabProcTest {
protected:
    // laboratory warning letter of a kind: condition, value, layout, dispatch
    void labWarning(int art, int vbed, double vwert, int liste, int versand = 0, int artikel = 0)
    {
        // MOLKEREI 1 is the laboratory's own level here, from which dairies and suppliers inherit.
        // An article of 0 is written as null, so that kind of letter has no price and is not
        // billed.
        run(QStringLiteral("insert into KV_MOLK_WBRIEFE(ID,MOLKEREI,ART,EW_VBED,EW_VWERT,EW_AKTIV,VERSAND,LISTE,ART_VERSAND_BRIEF,JOB) "
                           "values(gen_id(KV_MOLK_WBRIEFE,1),1,%1,%2,%3,1,%4,%5,%6,1)")
                .arg(art).arg(vbed).arg(vwert).arg(versand).arg(liste)
                .arg(artikel ? QString::number(artikel) : QStringLiteral("null")));
    }
    // Notification letters have no condition or value of their own, only a switch, a dispatch way
    // and a layout, so fewer columns are filled than for a warning.
    void labInfo(int art, int liste, int versand = 0)
    {
        run(QStringLiteral("insert into KV_MOLK_IBRIEFE(ID,MOLKEREI,ART,AKTIV,VERSAND,LISTE,JOB) values(gen_id(KV_MOLK_IBRIEFE,1),1,%1,1,%2,%3,1)")
                .arg(art).arg(versand).arg(liste));
    }
    // Writes a letter as if it had been sent and returns its id. 0 for result, rating or print job
    // becomes null, so that the letter does not point to a row 0. DRUCK gets one byte as a print
    // image, which lets the removal test see whether the image was taken away.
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
    // Asks for the letters due in March 2026. The 0 after the id says that the id is a dairy; the
    // period tests further down pass 1 there together with a membership. The fixed sort order is
    // needed because callers compare the rows as one joined text.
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
    // row is taken by value, so each step gets its own copy and dairyRow stays unchanged for the
    // next one.
    auto with = [](Row row, const Row &more) {
        row.insert(more);
        return row;
    };
    // The steps build on each other and must run in this order. The second stores the limit 300 as
    // a deviation, and the third expects that row to be gone again because its values equal the
    // laboratory's. In the same way, switching the supplier's letter back on has to remove the row
    // that switching it off had created.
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
    // The last step left the supplier without a row, so the letter is switched off once more
    // before the effective settings are read.
    call("KVP_UPD_WBRIEF_LIEF", {{"LIEF_MOLK", lm}, {"ART", 5}, {"AKTIV", 0}, {"JOB", 1}});
    // With a membership given, the levels are merged: the switch comes from the supplier, 0, while
    // the layout 77 still comes from the laboratory, because the supplier's row has no layout.
    Row eff = one(QStringLiteral("select * from KVP_I_WBRIEF_EINST(1, %1, %2)").arg(m).arg(lm));
    EXPECT_EQ(eff.value(QStringLiteral("EW_AKTIV")).toInt(), 0);
    EXPECT_EQ(eff.value(QStringLiteral("LISTE")).toInt(), 77);
    // the two-argument call of the editors
    EXPECT_EQ(one(QStringLiteral("select * from KVP_I_WBRIEF_EINST(1, %1)").arg(m)).value(QStringLiteral("EW_AKTIV")).toInt(), 1);

    labInfo(1, 88);
    call("KVP_UPD_IBRIEF_EINST", with(dairyRow, {{"ART", 1}, {"AKTIV", 0}, {"LISTE", 88}}));
    EXPECT_EQ(one(QStringLiteral("select AKTIV from KVP_I_IBRIEF_EINST(1, %1)").arg(m)).value(QStringLiteral("AKTIV")).toInt(), 0);
    // The nearest level wins. The laboratory has the letter on with layout 88, the dairy turns it
    // off, and the supplier turns it on again with layout 99, so on with 99 is the result for this
    // membership.
    call("KVP_UPD_IBRIEF_LIEF", {{"LIEF_MOLK", lm}, {"ART", 1}, {"AKTIV", 1}, {"LISTE", 99}, {"JOB", 1}});
    Row ib = one(QStringLiteral("select * from KVP_I_IBRIEF_EINST(1, %1, %2)").arg(m).arg(lm));
    EXPECT_EQ(ib.value(QStringLiteral("AKTIV")).toInt(), 1);
    EXPECT_EQ(ib.value(QStringLiteral("LISTE")).toInt(), 99);
}

TEST_P(LettersProc, WorkTableOfAMembershipsLetters)
{
    const int m = dairy(1102), lm = supplier(m, 1);
    // The dispatch way is stored with the supplier itself, not with the membership, so the row is
    // reached through the membership's LIEFERANT.
    run(QStringLiteral("update KV_LIEFERANT set WBRIEF_VERSAND = 2 where ID = (select LIEFERANT from KV_LIEF_MOLK where ID=%1)").arg(lm));
    labWarning(5, 4, 400, 77, 2);
    labWarning(9, 1, 0, 78, 1);
    labInfo(1, 88, 1);
    run(QStringLiteral("execute procedure KVP_FILL_TMP_BRIEFEINST(%1, 0)").arg(lm));
    Row w = one(QStringLiteral("select * from KV_TMP_BRIEFEINST where GRUPPE=1 and ART=5"));
    EXPECT_EQ(w.value(QStringLiteral("VERSAND")).toInt(), 3); // e-mail standard plus the letter
    Row h = one(QStringLiteral("select * from KV_TMP_BRIEFEINST where GRUPPE=1 and ART=9"));
    // Kind 9 was set up with condition 1 and value 0, but the work table shows 3 and 1.0. The
    // procedure puts in its own condition for this kind and does not copy the stored one.
    EXPECT_EQ(h.value(QStringLiteral("VBED")).toInt(), 3);
    EXPECT_DOUBLE_EQ(h.value(QStringLiteral("VWERT")).toDouble(), 1.0);
    // One row for each of the three kinds defined above. The count also shows that kinds without a
    // laboratory setting do not get into the table.
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_TMP_BRIEFEINST")).toInt(), 3);
    // the user's choice: only the notification letter
    run(QStringLiteral("insert into KV_TMP_BRIEFAUSW(GRUPPE,ART) values(2,1)"));
    // The last argument turns the user's choice on. The two warning rows of the first call must be
    // gone afterwards, so the procedure refills the table and does not add to it.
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
    // The rating carries the counts that make a notification letter due, N_ZZ = 2 and N_KZ = 1.
    // Its month is given by the first day.
    const int bew = rating(lm, QStringLiteral("2026-03-01"), 2, QStringLiteral("N_ZZ,N_KZ"), QStringLiteral("2,1"));
    auto r = open(m);
    // Result ids are only known at run time, so each is replaced by its cell count to get a fixed
    // text. A letter on a rating names neither result and shows as a dash.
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
    // The notification letter is logged against the rating, the other two against their results. A
    // letter has to be logged with the same reference it was due for.
    letter(lm, 2, 1, 0, bew);
    EXPECT_TRUE(open(m).empty());
    // 100 cells stay below the limit of 400, so the new result can only call for the new-sample
    // letter and exactly one row is expected.
    const int u3 = result(lm, QStringLiteral("2026-03-20 06:00"), 1000);
    rvalue(u3, 5, 100);
    auto again = open(m);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].value(QStringLiteral("UERGEBNIS")).toInt(), u3);
}

// A letter on a result names that result's sample and tour, however many tours the month has; a
// letter on a rating names the membership's newest sample.
TEST_P(LettersProc, ALetterOnAResultNamesItsOwnSample)
{
    const int m = dairy(1104), lm = supplier(m, 1);
    labWarning(5, 4, 400, 77, 1);
    labInfo(1, 88, 1);
    labInfo(9, 89, 1);
    // The tour and sample numbers differ between the two months' samples, so a letter that picked
    // the wrong sample is recognised by its text: 11/3 belongs to 5 March, 12/7 to 20 March.
    struct Tour {
        int nr, pnr;
        const char *pdatum;
        int cells;
    } tours[] = {{11, 3, "2026-03-05 06:00", 450}, {12, 7, "2026-03-20 06:00", 100}};
    int u[2];
    for (int i = 0; i < 2; ++i) {
        u[i] = result(lm, QString::fromLatin1(tours[i].pdatum), 1000);
        rvalue(u[i], 5, tours[i].cells);
        const int p = sample(tour(m, 3, tours[i].nr), lm, QString::fromLatin1(tours[i].pdatum), 0, tours[i].pnr);
        // The letter names the result, and the tour is found through the sample that refers to it.
        // Without this link the result would have no sample to take a tour number from.
        run(QStringLiteral("update KV_PROBE set UERGEBNIS=%1 where ID=%2").arg(u[i]).arg(p));
    }
    rating(lm, QStringLiteral("2026-03-01"), 2, QStringLiteral("N_ZZ,N_KZ"), QStringLiteral("2,1"));
    const struct {
        const char *what;
        int gruppe, art;
        QString tour;
        int lTour, lPnr;
    } expected[] = {
        {"the warning letter on the older sample", 1, 5, QStringLiteral("05.03.26 (Tour 11/3)"), 11, 3},
        {"the letter on the newest sample", 2, 9, QStringLiteral("20.03.26 (Tour 12/7)"), 12, 7},
        {"the notification letter on the month's rating", 2, 1, QStringLiteral("20.03.26 (Tour 12/7)"), 12, 7},
    };
    const auto got = open(m);
    // Equal sizes together with a search for each expected pair rule out both missing and extra
    // letters, without depending on the order of the rows.
    ASSERT_EQ(got.size(), std::size(expected));
    for (const auto &e : expected) {
        const auto r = std::find_if(got.begin(), got.end(), [&](const Row &x) {
            return x.value(QStringLiteral("GRUPPE")).toInt() == e.gruppe && x.value(QStringLiteral("ART")).toInt() == e.art;
        });
        // The iterator is checked with ASSERT because the lines after it read from the row it
        // points to.
        ASSERT_NE(r, got.end()) << e.what;
        EXPECT_EQ(r->value(QStringLiteral("L_PROBE_TOUR")).toString(), e.tour) << e.what;
        EXPECT_EQ(r->value(QStringLiteral("L_TOUR")).toInt(), e.lTour) << e.what;
        EXPECT_EQ(r->value(QStringLiteral("L_PNR_TW")).toInt(), e.lPnr) << e.what;
    }
}

// A second search in one transaction (the wizard's Back and Next) sees letter settings changed
// in between: a limit, a supplier's letter switched off, another list.
TEST_P(LettersProc, ASecondSearchInTheTransactionSeesChangedSettings)
{
    // The first supplier will be above the limit with 450 cells, the second below it with 100. A
    // change of the limit must therefore touch the first alone, while both get the letter on a new
    // sample.
    const int m = dairy(1190), lm = supplier(m, 1), lm2 = supplier(m, 2);
    labWarning(5, 4, 400, 77, 1);
    labInfo(9, 89, 1);
    const int u = result(lm, QStringLiteral("2026-03-05 06:00"), 1000);
    rvalue(u, 5, 450);
    const int u2 = result(lm2, QStringLiteral("2026-03-06 06:00"), 1000);
    rvalue(u2, 5, 100);
    // Describes each due letter as supplier:group/kind, with 1 or 2 for the supplier in place of
    // its id. Sorting makes the text independent of the order in which the search returns the
    // rows.
    auto kinds = [&] {
        QStringList got;
        for (const Row &x : open(m))
            got << QStringLiteral("%1:%2/%3").arg(x.value(QStringLiteral("LIEF_MOLK")).toInt() == lm ? 1 : 2)
                       .arg(x.value(QStringLiteral("GRUPPE")).toInt()).arg(x.value(QStringLiteral("ART")).toInt());
        got.sort();
        return got.join(QLatin1Char(','));
    };
    EXPECT_EQ(kinds(), QStringLiteral("1:1/5,1:2/9,2:2/9"));
    // the laboratory raises the cell-count limit to 500: no warning letter any more
    run(QStringLiteral("update KV_MOLK_WBRIEFE set EW_VWERT=500 where MOLKEREI=1 and ART=5"));
    // The settings are read directly before the search is repeated. If this passes and the next
    // check fails, the search has kept older settings, and the settings procedure is not to blame.
    EXPECT_EQ(val(QStringLiteral("select EW_VWERT from KVP_I_WBRIEF_EINST(1, %1, %2) where ART=5").arg(m).arg(lm)).toDouble(), 500.0);
    EXPECT_EQ(kinds(), QStringLiteral("1:2/9,2:2/9")) << "limit change not seen";
    // the first supplier's letter on a new sample switched off
    run(QStringLiteral("execute procedure KVP_UPD_IBRIEF_LIEF(%1, 9, 0, null, 1)").arg(lm));
    EXPECT_EQ(val(QStringLiteral("select AKTIV from KVP_I_IBRIEF_EINST(1, %1, %2) where ART=9").arg(m).arg(lm)).toInt(), 0);
    EXPECT_EQ(kinds(), QStringLiteral("2:2/9")) << "deactivation not seen";
    // the list of the letter on a new sample changed
    run(QStringLiteral("update KV_MOLK_IBRIEFE set LISTE=95 where MOLKEREI=1 and ART=9"));
    // kinds() does not show the layout, so the list number is read from the search itself. Only
    // the second supplier still has this letter, which is why one maximum is enough.
    EXPECT_EQ(val(QStringLiteral("select max(LISTE) from KVP_I_OFFENE_LIEF_BRIEFE(%1, 0, '2026-03-01', '2026-03-31', 0) where ART=9").arg(m)).toInt(), 95)
        << "list change not seen";
}

// A period holds its first and last instant, and nothing of the days beside it.
TEST_P(LettersProc, APeriodHoldsItsFirstAndLastInstant)
{
    const int m = dairy(1191), lm = supplier(m, 1);
    // The first id serves as zero point. The later rows are written after it, so their differences
    // are small fixed numbers, and the one missing among them, 3, is taken by the mean the
    // triggers add.
    const int a = result(lm, QStringLiteral("2028-02-28 23:59:59.9999"), 1000);
    for (const char *at : {"2028-02-29 00:00:00", "2028-02-29 23:59:59.9999", "2028-03-01 00:00:00"})
        result(lm, QString::fromLatin1(at), 1000);
    // The bounds are passed as finished SQL text, quotes included, so that null can be given in
    // the place of a date.
    auto ids = [&](const QString &von, const QString &bis) {
        QStringList out;
        for (const Row &x : rows(QStringLiteral("select ID from KVP_I_UERGEBNIS1(null, %1, %2, %3, 0, 5)").arg(lm).arg(von, bis)))
            out << QString::number(x.value(QStringLiteral("ID")).toInt() - a);
        return out.join(QLatin1Char(','));
    };
    // relative ids: 0 Feb 28 23:59:59.9999, 1 Feb 29 00:00, 2 Feb 29 23:59:59.9999, 3 the day's sample mean
    // (made by the triggers at 00:00 of Feb 29), 4 Mar 1 00:00
    EXPECT_EQ(ids(QStringLiteral("'2028-02-29'"), QStringLiteral("null")), QStringLiteral("2,3,1"));
    // A start without an end means that one day, so this call must list the same rows as the one
    // before. The end is a date, yet 23:59:59.9999 of that day belongs to the period and 00:00 of
    // the next does not.
    EXPECT_EQ(ids(QStringLiteral("'2028-02-29'"), QStringLiteral("'2028-02-29'")), QStringLiteral("2,3,1"));
    EXPECT_EQ(ids(QStringLiteral("'2028-02-01'"), QStringLiteral("'2028-02-29'")), QStringLiteral("2,3,1,0"));
    // Without a start the end has no effect: id 4, on 1 March, is listed although the end is 29
    // February.
    EXPECT_EQ(ids(QStringLiteral("null"), QStringLiteral("'2028-02-29'")), QStringLiteral("4,2,3,1,0"));
    // A start after the end gives an empty list and no error.
    EXPECT_EQ(ids(QStringLiteral("'2028-03-01'"), QStringLiteral("'2028-02-01'")), QString());
}

// Memberships of one dairy searched together each keep their own settings, with and without the
// user's choice of kinds.
TEST_P(LettersProc, EachMembershipOfASearchKeepsItsOwnSettings)
{
    const int m = dairy(1192), lm = supplier(m, 1), lm2 = supplier(m, 2), lm3 = supplier(m, 3);
    labWarning(5, 4, 400, 77, 1);
    labInfo(9, 89, 1);
    // The second membership turns the new-sample letter off, the third only replaces the layout of
    // the warning, 66 for 77. The first changes nothing, so settings carried over from one
    // membership to the next would show up in the comparison.
    run(QStringLiteral("execute procedure KVP_UPD_IBRIEF_LIEF(%1, 9, 0, null, 1)").arg(lm2));
    run(QStringLiteral("execute procedure KVP_UPD_WBRIEF_LIEF(%1, 5, 1, 66, 1)").arg(lm3));
    // All three get the same result, above the limit. Differences between their letters can then
    // only come from their settings.
    for (int x : {lm, lm2, lm3}) {
        const int u = result(x, QStringLiteral("2026-03-05 06:00"), 1000);
        rvalue(u, 5, 450);
    }
    auto kinds = [&](int mit) {
        QStringList got;
        for (const Row &x : open(m, mit))
            got << QStringLiteral("%1:%2/%3/%4").arg(x.value(QStringLiteral("LIEF_MOLK")).toInt() - lm)
                       .arg(x.value(QStringLiteral("GRUPPE")).toInt()).arg(x.value(QStringLiteral("ART")).toInt()).arg(x.value(QStringLiteral("LISTE")).toInt());
        got.sort();
        return got.join(QLatin1Char(','));
    };
    // The ids are drawn when the test runs, so the distances from the first membership are
    // computed and filled into the expected text.
    const QString d2 = QString::number(lm2 - lm), d3 = QString::number(lm3 - lm);
    EXPECT_EQ(kinds(0), QStringLiteral("0:1/5/77,0:2/9/89,%1:1/5/77,%2:1/5/66,%2:2/9/89").arg(d2, d3));
    run(QStringLiteral("insert into KV_TMP_BRIEFAUSW(GRUPPE,ART) values(2,9)"));
    // The choice allows group 2, kind 9 only. The second membership drops out entirely, because
    // the choice does not switch on a letter it has turned off.
    EXPECT_EQ(kinds(1), QStringLiteral("0:2/9/89,%1:2/9/89").arg(d3));
    // The chosen row is still in the table, but with 0 the search must ignore it and give the full
    // list again.
    EXPECT_EQ(kinds(0), QStringLiteral("0:1/5/77,0:2/9/89,%1:1/5/77,%2:1/5/66,%2:2/9/89").arg(d2, d3));
}

TEST_P(LettersProc, AStopOfAnEarlierMonthGetsNoNewStopLetter)
{
    const int m = dairy(1105), lm = supplier(m, 1);
    labInfo(7, 90, 1);
    // The stop belongs to the rating month of February and is the only thing that sets the two
    // months apart, as the ratings below are equal. In February it is the month's own stop and one
    // letter is due; in March it already exists from before and none is due.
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
    // gen_id with a step of 0 reads the generator without moving it, which gives the id the insert
    // just drew.
    const int art = val(QStringLiteral("select gen_id(KV_ARTIKEL,0) from RDB$DATABASE")).toInt();
    // Kind 5 has an article and so a price, kind 6 has none. This is what separates the full list
    // of two letters from the paid list and the bill, which hold one.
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
    // The price includes the tax of the article: 1.00 plus 19 percent gives 1.19.
    EXPECT_DOUBLE_EQ(paid[0].value(QStringLiteral("BPREIS_VERSAND_BRIEF")).toDouble(), 1.19);

    // The bill takes any day and covers its month: the letter is on a result of 5 March, and 15
    // March is asked for.
    auto bill = rows(QStringLiteral("select * from KVP_I_ABRECHN_BRIEF_VERSAND(%1, '2026-03-15')").arg(m));
    ASSERT_EQ(bill.size(), 1u);
    EXPECT_EQ(bill[0].value(QStringLiteral("ANZAHL")).toInt(), 1);
    EXPECT_EQ(bill[0].value(QStringLiteral("ART_NUMMER")).toString(), QStringLiteral("A1"));

    Row job = one(QStringLiteral("select * from KVP_I_DRUCKJOB(0, -1) where DRUCKJOB=%1").arg(dj));
    EXPECT_EQ(job.value(QStringLiteral("ANZ_BRIEFE")).toInt(), 2);
    EXPECT_EQ(job.value(QStringLiteral("VERSAND_EMAIL")).toInt(), 1);
    // A way of dispatch that no letter of the job used is reported as null, not as 0.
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
    // The same cutoff as in the line before, but now with the selection that covers warnings: one
    // row comes back and reports two letters.
    EXPECT_EQ(one(QStringLiteral("select * from KVP_DEL_BRIEF_VERSAND(%1, 0, '2026-04-01', null, 1)").arg(m)).value(QStringLiteral("ANZ_BRIEFE")).toInt(), dels[1].count);
    // Both letters are still counted, so the removal empties the print image and leaves the rows,
    // which the lists and the bill still need.
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where LIEF_MOLK=%1 and DRUCK is null").arg(lm)).toInt(), 2);
}

KV_FB_INSTANTIATE(LettersProc);

// Statements given a period.
class PeriodProc : public LabProcTest {
protected:
    // the pages this attachment fetched so far; the monitoring tables show the present in a
    // transaction of their own
    qint64 fetches()
    {
        // The monitoring tables keep the state of their first reading for the rest of a
        // transaction. Read twice in the test's own transaction, the counter would not move and
        // each difference would be 0.
        kv::fb::Transaction t(p_->db, "test", "t");
        kv::fb::Statement q(p_->db, t, QStringLiteral("select S.MON$PAGE_FETCHES from MON$ATTACHMENTS A join MON$IO_STATS S "
                                                      "on S.MON$STAT_ID = A.MON$STAT_ID where A.MON$ATTACHMENT_ID = current_connection"));
        return q.scalar().toLongLong();
    }
    // Gives every kind used here the same article, so a letter missing from a paid list is missing
    // for its way of dispatch or its day, not for want of a price. The warning limit is 400 cells.
    void letterSettings()
    {
        run(QStringLiteral("insert into KV_ARTIKEL(ID,NUMMER,BEZEICHNUNG,PREIS,MWST,JOB) values(gen_id(KV_ARTIKEL,1),'B1','Brief',1.00,19.0,1)"));
        const int art = val(QStringLiteral("select gen_id(KV_ARTIKEL,0) from RDB$DATABASE")).toInt();
        run(QStringLiteral("insert into KV_MOLK_WBRIEFE(ID,MOLKEREI,ART,EW_VBED,EW_VWERT,EW_AKTIV,VERSAND,LISTE,ART_VERSAND_BRIEF,JOB) "
                           "values(gen_id(KV_MOLK_WBRIEFE,1),1,5,4,400,1,1,77,%1,1)").arg(art));
        for (int kind : {1, 2, 9})
            run(QStringLiteral("insert into KV_MOLK_IBRIEFE(ID,MOLKEREI,ART,AKTIV,VERSAND,LISTE,ART_VERSAND_BRIEF,JOB) "
                               "values(gen_id(KV_MOLK_IBRIEFE,1),1,%1,1,1,88,%2,1)").arg(kind).arg(art));
    }
    // Result and rating come as SQL text, so a test can pass null or an id without a row behind
    // it. Unlike the helper of the letter tests, it writes neither print image nor print job.
    int letter(int lm, int gruppe, int art, const QString &uerg, const QString &bew, int versand = 1)
    {
        const int id = gen("KV_BRIEF_VERSAND");
        run(QStringLiteral("insert into KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,UERGEBNIS,BEWERTUNG,VERSAND,JOB) values(%1,%2,%3,%4,%5,%6,%7,0)")
                .arg(id).arg(lm).arg(gruppe).arg(art).arg(uerg, bew).arg(versand));
        return id;
    }
    // Joins one column in row order. A null shows as a dash, so a row without a value can be told
    // from no rows at all, which gives an empty text.
    QString ids(const std::vector<Row> &r, const char *column)
    {
        QStringList out;
        for (const Row &x : r)
            out << (x.value(QLatin1String(column)).isNull() ? QStringLiteral("-") : x.value(QLatin1String(column)).toString());
        return out.join(QLatin1Char(','));
    }
    // A membership of a dairy of its own with a result every tenth day, the last on 25 March 2026,
    // with a cell count (above the warning limit on the 15th) and a germ count, a rating for every
    // month, and the letters of every month: on its newest sample and on each warning before March.
    struct Member {
        int dairy, lm;
    };
    Member member(int nr, int results)
    {
        const int m = dairy(nr), lm = supplier(m, 1);
        // The block runs on the server, so even a long history needs a single call. K counts down
        // to 0 and the day is 25 March less 10 times K: 3 results give 5, 15 and 25 March, and 110
        // reach back to 31 March 2023. A day is the newest of its month when K is 0 or ten days
        // later falls in another month; then the rating, moved to the first of the month, and the
        // new-sample letter are written.
        run(QStringLiteral(R"(EXECUTE BLOCK AS
DECLARE K INTEGER; DECLARE U INTEGER; DECLARE D DATE; DECLARE W INTEGER;
BEGIN
  K = %2 - 1;
  WHILE (K >= 0) DO BEGIN
    D = dateadd(-10 * K day to date '2026-03-25');
    W = iif(extract(day from D) = 15, 450, 200);
    U = gen_id(KV_UERGEBNIS, 1);
    INSERT INTO KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) VALUES (:U, %1, dateadd(6 hour to cast(:D as timestamp)), 1, 0, 1000, 1);
    INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) VALUES (gen_id(KV_UERG_AWERTE,1), :U, :D, 5, :W, 1, 0, 1);
    INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) VALUES (gen_id(KV_UERG_AWERTE,1), :U, :D, 6, 50, 1, 0, 1);
    INSERT INTO KV_PROBE(ID,LIEF_MOLK,PDATUM,STATUS,UERGEBNIS,JOB) VALUES (gen_id(KV_PROBE,1), %1, dateadd(6 hour to cast(:D as timestamp)), 1, :U, 1);
    IF (W > 400 and D < date '2026-03-01') THEN
      INSERT INTO KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,UERGEBNIS,VERSAND,JOB) VALUES (gen_id(KV_BRIEF_VERSAND,1), %1, 1, 5, :U, 1, 0);
    IF (K = 0 or extract(month from dateadd(10 day to D)) <> extract(month from D)) THEN BEGIN
      INSERT INTO KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,BEW_STATUS,N_ZZ,N_KZ,JOB)
        VALUES (gen_id(KV_BEWERTUNG,1), dateadd(1 - extract(day from :D) day to :D), %1, 2, 1, 1, 1);
      INSERT INTO KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,UERGEBNIS,VERSAND,JOB) VALUES (gen_id(KV_BRIEF_VERSAND,1), %1, 2, 9, :U, 1, 0);
    END
    K = K - 1;
  END
END)")
                .arg(lm)
                .arg(results));
        return {m, lm};
    }
};

// The rows at the edges of a period, the same as a membership's whole history gives them.
TEST_P(PeriodProc, APeriodsResultsAndLettersAtItsEdges)
{
    letterSettings();
    const int m = dairy(1201), lm = supplier(m, 1);
    // The four results stand on both sides of each edge of March: the last minute of February, the
    // first and last minute of March, and the first minute of April.
    const int before = result(lm, QStringLiteral("2026-02-28 23:59"), 1000), first = result(lm, QStringLiteral("2026-03-01 00:00"), 1000),
              last = result(lm, QStringLiteral("2026-03-31 23:59"), 1000), after = result(lm, QStringLiteral("2026-04-01 00:00"), 1000);
    // Only the result in the last minute of March is above the limit, so it alone can call for a
    // warning.
    for (int u : {before, first, last, after})
        rvalue(u, 5, u == last ? 450 : 200);
    const int march = rating(lm, QStringLiteral("2026-03-01"), 2), april = rating(lm, QStringLiteral("2026-04-01"), 2);
    auto n = [](int id) { return QString::number(id); };
    const QString none = QStringLiteral("null");
    // Each letter's day comes from its result, or from its rating if there is no such result. The
    // seventh names a result of April and the rating of March and so belongs to April; the eighth
    // names a missing result and falls back to March.
    struct Sent {
        int gruppe, art;
        QString uerg, bew;
        int versand;
    } const sent[] = {
        {2, 9, n(before), none, 1},     // before the period
        {2, 9, n(first), none, 1},      // its first moment
        {1, 5, n(last), none, 2},       // its last minute, by e-mail
        {1, 5, n(after), none, 1},      // after it
        {2, 1, none, n(march), 1},      // on the period's rating
        {2, 1, none, n(april), 1},      // on the next month's
        {2, 2, n(after), n(march), 1},  // the result's day counts before the rating's month
        {2, 2, n(999999), n(march), 1}, // a result gone: the rating's month
        {2, 2, none, none, 1},          // on nothing: no day
    };
    std::vector<int> letters;
    // The ids are collected in the order of sent[], so letters[1] is the second entry there. The
    // expected lists below depend on these positions.
    for (const Sent &s : sent)
        letters.push_back(letter(lm, s.gruppe, s.art, s.uerg, s.bew, s.versand));

    const QString all = QStringList({n(letters[0]), n(letters[1]), n(letters[2]), n(letters[3]), n(letters[4]), n(letters[5]),
                                     n(letters[6]), n(letters[7]), n(letters[8])}).join(QLatin1Char(','));
    // March holds letters 1, 2, 4 and 7. The paid list drops letter 2, which went by e-mail. The
    // bill then has three rows of one letter each, as the remaining ones are of kinds 9, 1 and 2.
    struct Case {
        const char *what;
        QString sql;
        const char *column;
        QString expected;
    } const cases[] = {
        {"a month's results, newest first", QStringLiteral("select * from KVP_I_UERGEBNIS(null, %1, '2026-03-01', '2026-03-31', 0, 0)").arg(lm),
         "ID", QStringLiteral("%1,%2").arg(last).arg(first)},
        {"all results without a period", QStringLiteral("select * from KVP_I_UERGEBNIS(null, %1, null, null, 0, 0)").arg(lm), "ID",
         QStringLiteral("%1,%2,%3,%4").arg(after).arg(last).arg(first).arg(before)},
        {"a month's rating", QStringLiteral("select * from KVP_I_BEWERTUNG_MW(%1, '2026-03-15', null)").arg(lm), "ID", n(march)},
        {"all ratings without a month", QStringLiteral("select * from KVP_I_BEWERTUNG_MW(%1, null, null)").arg(lm), "ID",
         QStringLiteral("%1,%2").arg(april).arg(march)},
        {"a month's letters", QStringLiteral("select * from KVP_I_LIEF_BRIEF_VERSAND(%1, '2026-03-01', '2026-03-31', 0)").arg(lm),
         "BRIEF_VERSAND", QStringList({n(letters[1]), n(letters[2]), n(letters[4]), n(letters[7])}).join(QLatin1Char(','))},
        {"their days", QStringLiteral("select * from KVP_I_LIEF_BRIEF_VERSAND(%1, '2026-03-01', '2026-03-31', 0)").arg(lm), "DATUM",
         QStringLiteral("2026-03-01,2026-03-31,2026-03-01,2026-03-01")},
        {"a month's paid letters", QStringLiteral("select * from KVP_I_LIEF_BRIEF_VERSAND(%1, '2026-03-01', '2026-03-31', 1)").arg(lm),
         "BRIEF_VERSAND", QStringList({n(letters[1]), n(letters[4]), n(letters[7])}).join(QLatin1Char(','))},
        {"all letters without a period", QStringLiteral("select * from KVP_I_LIEF_BRIEF_VERSAND(%1, null, null, 0)").arg(lm),
         "BRIEF_VERSAND", all},
        {"the month's billing", QStringLiteral("select * from KVP_I_ABRECHN_BRIEF_VERSAND(%1, '2026-03-15')").arg(m), "ANZAHL",
         QStringLiteral("1,1,1")}, // one row for each kind
        // the newest sample of March is newer than the one its letter is on; the warning on it is sent
        {"the letters due in March", QStringLiteral("select * from KVP_I_OFFENE_LIEF_BRIEFE(%1, 1, '2026-03-01', '2026-03-31', 0)").arg(lm),
         "UERGEBNIS", n(last)},
        {"the letters due on the 1st of March",
         QStringLiteral("select * from KVP_I_OFFENE_LIEF_BRIEFE(%1, 1, '2026-03-01', '2026-03-01', 0)").arg(lm), "UERGEBNIS", QString()},
    };
    for (const Case &c : cases) {
        QString got = ids(rows(c.sql), c.column);
        // A day may be read as a date with time and then ends in T00:00:00. Only midnight is cut
        // off, so a letter dated with any other time would still fail.
        if (QLatin1String(c.column) == QLatin1String("DATUM"))
            got.replace(QStringLiteral("T00:00:00"), QString());
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// A letter stays with the membership it was sent for when its result moves to another one (the
// ADIS import corrects a sample's supplier): still listed and billed in its month, and no second
// letter on a new sample becomes due for that month; the new membership's month has no letter yet.
TEST_P(PeriodProc, ALetterStaysWithItsMembershipWhenItsResultMoves)
{
    letterSettings();
    const int m = dairy(1204), a = supplier(m, 1), b = supplier(m, 2);
    // The letter is put on the newer of the two results, and that one then moves. What is left to
    // the first membership is the result of 5 March, which has no letter of its own.
    const int older = result(a, QStringLiteral("2026-03-05 06:00"), 1000), moved = result(a, QStringLiteral("2026-03-20 06:00"), 1000);
    // 200 cells stay below the limit, so no warning can appear among the letters due.
    for (int u : {older, moved})
        rvalue(u, 5, 200);
    const int sent = letter(a, 2, 9, QString::number(moved), QStringLiteral("null"), 1);
    run(QStringLiteral("update KV_UERGEBNIS set LIEF_MOLK=%1 where ID=%2").arg(b).arg(moved));

    auto n = [](int id) { return QString::number(id); };
    auto letters = [](int lm, const char *von, const char *bis) {
        return QStringLiteral("select * from KVP_I_LIEF_BRIEF_VERSAND(%1, %2, %3, 1)").arg(lm).arg(QLatin1String(von), QLatin1String(bis));
    };
    // Asks for the new-sample letter alone. For the first membership the answer must be empty
    // although its remaining result was never written about: the letter already sent in March
    // counts for the month.
    auto due = [](int lm) {
        return QStringLiteral("select * from KVP_I_OFFENE_LIEF_BRIEFE(%1, 1, '2026-03-01', '2026-03-31', 0) where GRUPPE = 2 and ART = 9").arg(lm);
    };
    struct Case {
        const char *what;
        QString sql;
        const char *column;
        QString expected;
    } const cases[] = {
        {"the first membership's March", letters(a, "'2026-03-01'", "'2026-03-31'"), "BRIEF_VERSAND", n(sent)},
        {"dated by its result", letters(a, "'2026-03-01'", "'2026-03-31'"), "DATUM", QStringLiteral("2026-03-20")},
        {"only on the result's day", letters(a, "'2026-03-21'", "'2026-03-31'"), "BRIEF_VERSAND", QString()},
        {"the first membership's letters", letters(a, "null", "null"), "BRIEF_VERSAND", n(sent)},
        {"the new membership's March", letters(b, "'2026-03-01'", "'2026-03-31'"), "BRIEF_VERSAND", QString()},
        {"billed to the first membership", QStringLiteral("select * from KVP_I_ABRECHN_BRIEF_VERSAND(%1, '2026-03-15')").arg(m), "LIEF_MOLK",
         n(a)},
        {"once", QStringLiteral("select * from KVP_I_ABRECHN_BRIEF_VERSAND(%1, '2026-03-15')").arg(m), "ANZAHL", QStringLiteral("1")},
        {"no second letter for the first membership's March", due(a), "UERGEBNIS", QString()},
        {"the new membership's first letter", due(b), "UERGEBNIS", n(moved)},
    };
    for (const Case &c : cases) {
        QString got = ids(rows(c.sql), c.column);
        if (QLatin1String(c.column) == QLatin1String("DATUM"))
            got.replace(QStringLiteral("T00:00:00"), QString());
        // The texts are compared as std::string, so that a failure prints them readably.
        EXPECT_EQ(got.toStdString(), c.expected.toStdString()) << c.what;
    }
}

// A letter's month follows its result's day and its rating's month as they change or go, and the
// result and rating the letter names: each step's March is the one they give it, and every
// letter's day is theirs.
TEST_P(PeriodProc, ALettersMonthFollowsItsResultAndRating)
{
    const int m = dairy(1205), lm = supplier(m, 1);
    // The rating of February is there for the letter that names both a result and a rating: as
    // long as the result exists its day counts, and February only shows once the result is gone.
    const int u = result(lm, QStringLiteral("2026-03-10 06:00"), 1000), march = rating(lm, QStringLiteral("2026-03-01"), 2),
              feb = rating(lm, QStringLiteral("2026-02-01"), 2);
    auto n = [](int id) { return QString::number(id); };
    const int onResult = letter(lm, 1, 5, n(u), QStringLiteral("null")), onBoth = letter(lm, 2, 2, n(u), n(feb)),
              onRating = letter(lm, 2, 1, QStringLiteral("null"), n(march));
    const int april = result(lm, QStringLiteral("2026-04-15 06:00"), 1000);
    // The steps add up and must keep their order. After the result is deleted, the letter on both
    // falls back to February and leaves March. It returns when that rating moves to March, leaves
    // again when it names the April result, and comes back when it names none.
    struct Step {
        const char *what;
        QString sql;
        QString march; // the letters of March
    } const steps[] = {
        {"as written", QString(), QStringList({n(onResult), n(onBoth), n(onRating)}).join(QLatin1Char(','))},
        {"the result's day moves to April", QStringLiteral("update KV_UERGEBNIS set PDATUM = '2026-04-01 00:00' where ID = %1").arg(u),
         n(onRating)},
        {"and back to the last minute of March", QStringLiteral("update KV_UERGEBNIS set PDATUM = '2026-03-31 23:59' where ID = %1").arg(u),
         QStringList({n(onResult), n(onBoth), n(onRating)}).join(QLatin1Char(','))},
        {"the result moves to another membership", QStringLiteral("update KV_UERGEBNIS set LIEF_MOLK = %1 where ID = %2").arg(supplier(m, 2)).arg(u),
         QStringList({n(onResult), n(onBoth), n(onRating)}).join(QLatin1Char(','))},
        {"the result is gone: the rating's month", QStringLiteral("delete from KV_UERGEBNIS where ID = %1").arg(u), n(onRating)},
        {"a rating is gone", QStringLiteral("delete from KV_BEWERTUNG where ID = %1").arg(march), QString()},
        {"the other moves to March", QStringLiteral("update KV_BEWERTUNG set BDATUM = '2026-03-01' where ID = %1").arg(feb), n(onBoth)},
        {"a letter names another result", QStringLiteral("update KV_BRIEF_VERSAND set UERGEBNIS = %1 where ID = %2").arg(april).arg(onBoth),
         QString()},
        {"and none", QStringLiteral("update KV_BRIEF_VERSAND set UERGEBNIS = null where ID = %1").arg(onBoth), n(onBoth)},
    };
    for (const Step &st : steps) {
        // The first step has no statement; it checks the letters as they were written.
        if (!st.sql.isEmpty())
            run(st.sql);
        EXPECT_EQ(ids(rows(QStringLiteral("select * from KVP_I_LIEF_BRIEF_VERSAND(%1, '2026-03-01', '2026-03-31', 0)").arg(lm)),
                      "BRIEF_VERSAND")
                      .toStdString(),
                  st.march.toStdString())
            << st.what;
        // Checks the stored day of every letter against the day worked out afresh. "is distinct
        // from" treats two nulls as equal, so a letter with neither result nor rating passes if
        // its day is empty, and it reports a null against a date, which a plain comparison would
        // let through.
        EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND V left join KV_UERGEBNIS R on R.ID = V.UERGEBNIS "
                                     "left join KV_BEWERTUNG B on B.ID = V.BEWERTUNG "
                                     "where V.BRIEF_DATUM is distinct from coalesce(cast(R.PDATUM as date), B.BDATUM)"))
                      .toInt(),
                  0)
            << st.what;
    }
}

// An old membership and a new one hold the same rows in March; each statement given March reads
// about as many pages for either.
TEST_P(PeriodProc, APeriodReadsOnlyItsOwnRows)
{
    letterSettings();
    // 110 results reach about three years back, 3 lie in March alone. Both have the same results,
    // rating and letters in March, as the last three days of either are 5, 15 and 25 March.
    const Member old = member(1202, 110), young = member(1203, 3); // three years against March alone
    struct Case {
        const char *what;
        const char *sql; // %1 the membership, or its dairy
        bool dairy;
    } const cases[] = {
        {"a month of results", "select * from KVP_I_UERGEBNIS(null, %1, '2026-03-01', '2026-03-31', 0, 1)", false},
        {"a month of values counted", "select * from KVP_I_LIEFERANT_PROBENANZ(%1, '2026-03-01', '2026-03-31')", false},
        {"a month's rating with its means", "select * from KVP_I_BEWERTUNG_MW(%1, '2026-03-01', '2026-03-31')", false},
        {"a month of samples", "select * from KVP_I_LIEFERANT_PROBE(%1, '2026-03-01', '2026-03-31')", false},
        // a letter stays with the membership it was sent for when its result moves: its letters
        // are found by membership, and still only the period's
        {"a month's letters", "select * from KVP_I_LIEF_BRIEF_VERSAND(%1, '2026-03-01', '2026-03-31', 0)", false},
        {"a month's letters billed", "select * from KVP_I_ABRECHN_BRIEF_VERSAND(%1, '2026-03-15')", true},
        {"the letters due in a month", "select * from KVP_I_OFFENE_LIEF_BRIEFE(%1, 1, '2026-03-01', '2026-03-31', 0)", false},
    };
    for (const Case &c : cases) {
        // Most statements take the membership, the bill takes its dairy; the flag in the case
        // decides which id is filled in.
        auto sql = [&c](const Member &x) { return QString::fromLatin1(c.sql).arg(c.dairy ? x.dairy : x.lm); };
        // the first call of each compiles the procedures and fills the transaction's work tables
        const size_t oldRows = rows(sql(old)).size(), youngRows = rows(sql(young)).size();
        // The costs can only be compared if both statements return the same number of rows.
        ASSERT_EQ(oldRows, youngRows) << c.what;
        qint64 cost[2];
        for (int i = 0; i < 2; ++i) {
            // The difference of two readings is the cost of the statement between them. What the
            // counter query itself reads falls on both memberships alike.
            const qint64 f0 = fetches();
            rows(sql(i ? young : old));
            cost[i] = fetches() - f0;
        }
        // The factor leaves room for small differences, such as a deeper index: if the young
        // membership needs 200 pages, the old one may need 300. A statement that walked through
        // the whole history would have 110 results to read against 3.
        EXPECT_LE(double(cost[0]), 1.5 * double(cost[1])) << c.what << ": " << cost[0] << " pages for three years, " << cost[1]
                                                          << " for one month";
    }
}

// A result that comes back under its key (the editor saves a result someone deleted meanwhile)
// dates its letters again, as does one written after its letter; a new time of the same day
// leaves the letters unwritten.
TEST_P(PeriodProc, ALettersDayFollowsAResultBackUnderItsKeyButNotItsTime)
{
    letterSettings();
    // letters of the membership whose day is not their result's (or rating's)
    auto stale = [&](int lm) {
        // Counts the letters of one membership whose stored day differs from the one their result
        // or rating gives. 0 means that each is dated correctly, including those where both sides
        // are null.
        return val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND V left join KV_UERGEBNIS R on R.ID = V.UERGEBNIS "
                                  "left join KV_BEWERTUNG B on B.ID = V.BEWERTUNG where V.LIEF_MOLK = %1 "
                                  "and V.BRIEF_DATUM is distinct from coalesce(cast(R.PDATUM as date), B.BDATUM)")
                       .arg(lm))
            .toInt();
    };
    auto march = [&](int lm) {
        return ids(rows(QStringLiteral("select * from KVP_I_LIEF_BRIEF_VERSAND(%1, '2026-03-01', '2026-03-31', 0)").arg(lm)),
                   "BRIEF_VERSAND");
    };
    // Writes a result under a given id and not a newly drawn one, which is what bringing a deleted
    // result back requires. The day is the same each time, 10 March.
    auto insertResult = [&](int id, int lm) {
        run(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) "
                           "values(%1,%2,'2026-03-10 06:00',1,0,1000,1)")
                .arg(id)
                .arg(lm));
    };
    {
        // back under its key: listed in its month again, and its letter on a new sample counts as sent
        const int m = dairy(1301), lm = supplier(m, 1);
        const int u = result(lm, QStringLiteral("2026-03-10 06:00"), 1000);
        rvalue(u, 5, 200);
        const int l = letter(lm, 2, 9, QString::number(u), QStringLiteral("null"));
        run(QStringLiteral("delete from KV_UERGEBNIS where ID = %1").arg(u));
        // With the result gone and no rating named, the letter has no day left and is in no
        // period.
        EXPECT_EQ(march(lm), QString());
        insertResult(u, lm);
        rvalue(u, 5, 200);
        EXPECT_EQ(march(lm), QString::number(l));
        EXPECT_EQ(stale(lm), 0);
        // The letter found again must also count as sent. Otherwise the result that came back
        // would ask for a second letter on the same sample.
        EXPECT_EQ(val(QStringLiteral("select count(*) from KVP_I_OFFENE_LIEF_BRIEFE(%1, 1, '2026-03-01', '2026-03-31', 0) "
                                     "where GRUPPE = 2 and ART = 9")
                          .arg(lm))
                      .toInt(),
                  0);
    }
    {
        // a letter written before its result
        const int m = dairy(1302), lm = supplier(m, 1);
        // Only the key is drawn, no result is written yet. The letter is stored with a reference
        // that leads nowhere until insertResult creates the row, which then has to date it.
        const int u = gen("KV_UERGEBNIS");
        const int l = letter(lm, 1, 5, QString::number(u), QStringLiteral("null"));
        insertResult(u, lm);
        EXPECT_EQ(march(lm), QString::number(l));
        EXPECT_EQ(stale(lm), 0);
    }
    {
        const int m = dairy(1311), lm = supplier(m, 1);
        const int u = result(lm, QStringLiteral("2026-03-10 06:00"), 1000);
        const int l = letter(lm, 1, 5, QString::number(u), QStringLiteral("null"));
        // The record version tells which transaction wrote a row last. Letter and update within
        // one transaction would show the same number even if the letter had been rewritten, so the
        // letter is committed first.
        commitAndGoOn();
        const QString version = QStringLiteral("select RDB$RECORD_VERSION from KV_BRIEF_VERSAND where ID = %1").arg(l);
        const QString before = val(version).toString();
        // The time changes from 06:00 to 07:15 and the day does not. The letter's date would come
        // out the same, so its row must not be written.
        run(QStringLiteral("update KV_UERGEBNIS set PDATUM = '2026-03-10 07:15' where ID = %1").arg(u));
        EXPECT_EQ(val(version).toString(), before) << "a new time of the same day wrote the letter";
        // The counterpart: a change of day does have to reach the letter, which leaves March and
        // is dated in April.
        run(QStringLiteral("update KV_UERGEBNIS set PDATUM = '2026-04-01 00:00' where ID = %1").arg(u));
        EXPECT_EQ(march(lm), QString());
        EXPECT_EQ(stale(lm), 0);
    }
}

// Tests written with TEST_P do not run until their fixture is instantiated, so each of the
// fixtures has such a line after its tests.
KV_FB_INSTANTIATE(PeriodProc);

} // namespace
