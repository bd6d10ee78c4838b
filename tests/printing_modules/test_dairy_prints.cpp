// The dairy module's lists printed to PDF from a seeded product database with their shipped
// layouts, read back with pdftotext.
#include "modules_fixture.h"

#include "database/plan_of.h"
#include "database/product/kvListe.h"
#include "platform/data/kv_memdata.h"
#include "printing/modules/dm_PR_Molkerei.h"

#include <QRegularExpression>

using namespace modulestest;

namespace {

// Each test starts from the same committed month: a dairy with Janssen and Meyer as active
// suppliers, each with a rating and one result, and Onken, who is not active and has neither. The
// expected texts below are derived from these numbers, so a changed seed value has to be followed
// into the strings. Tests add further rows on top and commit them when the print has to find them
// outside the fixture's transaction.
class DairyPrints : public ModulesTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ModulesTest);
        dairy_ = dairy(4711, QStringLiteral("Molkerei Nordmark"));
        janssen_ = supplier(dairy_, 101, QStringLiteral("Hof Janssen"));
        meyer_ = supplier(dairy_, 102, QStringLiteral("Hof Meyer"));
        onken_ = supplier(dairy_, 103, QStringLiteral("Hof Onken"), false);
        // March 2026: both active suppliers rated, Meyer notified for cells
        ratingJanssen_ = rating(janssen_, QStringLiteral("2026-03-01"), QStringLiteral("MW_FETT,MW_EIW,GMW_ZELLEN,GMW_KEIME,N_ZZ,N_KZ,GT_KLASSE"),
               QStringLiteral("4.12,3.41,180,25,1,1,1"));
        // Names and values pair up by position, so Meyer's N_ZZ is 11 where Janssen's is 1. The
        // condition of list 14 takes states other than 1 and 13, which puts Meyer on it and leaves
        // Janssen off.
        rating(meyer_, QStringLiteral("2026-03-01"), QStringLiteral("MW_FETT,MW_EIW,GMW_ZELLEN,GMW_KEIME,N_ZZ,N_KZ,GT_KLASSE"),
               QStringLiteral("3.95,3.38,420,30,11,1,2"));
        // examined on 5 March: Janssen with 100 cells, Meyer with 101
        r1_ = result(janssen_, QStringLiteral("2026-03-04"), 1250.5);
        // The second argument is the kind of value, 1 for fat and 5 for cells; the last is the day
        // of examination, one day after the sample was taken.
        rvalue(r1_, 1, 4.05, QStringLiteral("2026-03-05"));
        rvalue(r1_, 5, 100, QStringLiteral("2026-03-05"));
        const int r2 = result(meyer_, QStringLiteral("2026-03-04"), 980);
        rvalue(r2, 1, 3.9, QStringLiteral("2026-03-05"));
        rvalue(r2, 5, 101, QStringLiteral("2026-03-05"));
        // The supplier lists are printed without being handed the fixture's transaction, so the
        // rows must be committed to be found.
        commit();
        dm_PR_Molkerei::RegisterPrintRoutines();
    }
    void TearDown() override
    {
        // Takes back the registration made in SetUp before the base is torn down, so that it does
        // not carry over into the next test.
        dm_Liste::UnregisterPrintRoutines();
        ModulesTest::TearDown();
    }
    // Row IDs from the seeding. Meyer's rating and result are not kept, because no test here
    // refers to them by ID.
    int dairy_ = 0, janssen_ = 0, meyer_ = 0, onken_ = 0, ratingJanssen_ = 0, r1_ = 0;
};

TEST_P(DairyPrints, SupplierListsOfTheMonthFromTheirLayouts)
{
    struct Case {
        int key;
        QStringList present;
        QStringList absent;
    };
    const Case cases[] = {
        {6, {"Untersuchungsergebnisse", "Monat: 03/2026", "Molkerei Nordmark", "101 Hof Janssen", "4,12", "102 Hof Meyer", "3,95",
             "Anzahl Lieferanten 2"},
         {"Hof Onken"}},
        {13, {"Bewertungen", "Hof Janssen", "Hof Meyer", "Bez.-Kl."}, {"Hof Onken"}},
        // cells notified for Meyer only
        {14, {"Notifizierung", "102 Hof Meyer", "Anzahl Lieferanten 1"}, {"Hof Janssen"}},
        {21, {"Lieferausschluß", "102 Hof Meyer"}, {"Hof Janssen"}},
        {29, {"Lieferantenstammdaten", "Hof Janssen", "26789", "Leer"}, {}},
        {41, {"Probenübersicht", "Hof Janssen", "Hof Meyer"}, {"Hof Onken"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // The name carries the key, so each case reads back its own PDF and not that of the case
        // before.
        const QString name = QStringLiteral("L%1").arg(c.key);
        // The first of the month is the date the ratings are stored under, and the supplier
        // condition compares that date for equality.
        dm_PR_Molkerei::PrintLieferanten(request(c.key, dairy_, QDate(2026, 3, 1), name));
        const QString text = printed(name);
        for (const QString &s : c.present)
            EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
        // An empty text would pass this loop, so it is the texts in present that show the list was
        // printed at all.
        for (const QString &s : c.absent)
            EXPECT_FALSE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
    }
}

// The list names whoever has fewer samples than required. Janssen has the seeded sample and three
// more from 10 to 12 March, which makes four, and 4<4 is false. Meyer has the seeded one, and 1<4
// lists him.
TEST_P(DairyPrints, SampleCountListNamesSuppliersShortOfSamples)
{
    // the laboratory's state asks for four fat samples and nothing else
    run(QStringLiteral("update KV_ADRESSE set LAND=9 where ID=1"));
    run(QStringLiteral("insert into KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) values(900,9,1,0)"));
    // Row 901 hangs on state row 900, which carries the LAND number 9 just given to address 1.
    // Kind 1 with ANZ_PROBEN 4 is the demand for four fat samples.
    run(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(901,900,1,1,4,1,0,0)"));
    // Janssen has four fat samples in March, Meyer one
    for (int d = 10; d < 13; ++d)
        rvalue(result(janssen_, QStringLiteral("2026-03-%1").arg(d)), 1, 4.0, QStringLiteral("2026-03-%1").arg(d + 1));
    commit();
    dm_PR_Molkerei::PrintLieferanten(request(12, dairy_, QDate(2026, 3, 1), QStringLiteral("L12")));
    const QString text = printed(QStringLiteral("L12"));
    EXPECT_TRUE(text.contains(QStringLiteral("Untersuchte Proben"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("102 Hof Meyer"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Hof Janssen"))) << text.toStdString();
}

// The last row averages the two results: the quantities 1250.5 and 980 give 1115.25, printed as
// 1.115,3, and the fat values 4.05 and 3.90 give 3.975, printed as 3,98.
TEST_P(DairyPrints, ResultsOfTheExaminationDayWithIntegerMeans)
{
    // The date asked for is the day of examination, while the rows show the sampling day, hence
    // 05.03.26 in the heading and 04. in the lines.
    dm_PR_Molkerei::PrintUErgebnis(request(4, dairy_, QDate(2026, 3, 5), QStringLiteral("T4")));
    const QString text = printed(QStringLiteral("T4"));
    EXPECT_TRUE(text.contains(QStringLiteral("U-Datum: 05.03.26"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("101 Hof Janssen 04. 1.250,5 4,05 100")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("102 Hof Meyer 04. 980,0 3,90 101")))) << text.toStdString();
    // 100 and 101 give 100 (halves to even); the fat mean keeps its decimals
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Mittelwerte 1.115,3 3,98 100")))) << text.toStdString();
}

// Checks the heading variables straight after Prepare, without printing. For keys 4, 6 and 7 it
// also checks that the date variables of the other lists are not there.
TEST_P(DairyPrints, VariablesByKey)
{
    struct Case {
        int key;
        const char *variable;
        const char *value;
    };
    // The same request date, 5 March 2026, is written as a day for keys 4 and 7 and as a month for
    // key 6. For key 34 it gives MMM2 the value Jan.
    const Case cases[] = {{4, "U-Datum", "05.03.26"}, {7, "P-Datum", "05.03.26"}, {6, "Monat", "03/2026"}, {34, "MMM2", "Jan"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // A new module for each case, so a variable set for an earlier key cannot be found by a
        // later one.
        TdmPR_Molkerei m;
        // Prepare fills the layout it is handed, so the test has to pick the one that goes with
        // the key: one for the day's results, one for the evaluation and one for the supplier
        // lists.
        ThvsPrint &layout = c.key == 4 || c.key == 7 ? m.prUErgebnis : c.key == 34 ? m.prAnalayse : m.prAdresse;
        m.Prepare(request(c.key, dairy_, QDate(2026, 3, 5), QStringLiteral("x")), layout, nullptr);
        const ThvsPrintVariableItem *v = layout.Variables.Find(QLatin1String(c.variable));
        // An assertion that stops the test, since v is dereferenced on the next line.
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Value, QLatin1String(c.value));
        for (const char *other : {"U-Datum", "P-Datum", "Monat"}) {
            // Key 34 is left out of this cross-check. For key 6, for example, U-Datum and P-Datum
            // must both be missing.
            if (qstrcmp(other, c.variable) != 0 && c.key != 34) {
                EXPECT_EQ(layout.Variables.Find(QLatin1String(other)), nullptr) << other;
            }
        }
    }
}

// Calls the same job print twice, first with no processed tour and then with one, and afterwards
// prints that job to PDF by its number.
TEST_P(DairyPrints, ResultsOfATourTakeoverAndTheLastJob)
{
    // without a processed tour the editor opens on an empty list: address 0, job 0
    int address = -1, job = -1;
    // Takes the place of the layout editor and notes what the print module was set to when the
    // editor would have opened.
    dm_Liste::Hooks().Editor = [&](ThvsPrint &p) {
        ++editors_;
        // Address and job are read inside the hook because the current module is the one at work
        // during this call.
        address = dm_PR_Molkerei::Current()->Address();
        job = dm_PR_Molkerei::Current()->JobID();
        lastDocument_ = p.RenderDocument();
        return false;
    };
    dm_PR_Molkerei::PrintUErgebnisJob(5);
    EXPECT_EQ(editors_, 1);
    // Both variables started at -1, so a 0 shows that the hook really wrote it.
    EXPECT_EQ(address, 0);
    EXPECT_EQ(job, 0);

    // a processed tour of the session's job with Janssen's sample
    const int jobId = 77;
    // The ID 77 in the text has to stay equal to jobId, which links the tour below to this row.
    run(QStringLiteral("insert into KV_VERARBJOB(ID,DATUM,JOB) values(77,'2026-03-05 07:00',(select max(ID) from KV_JOB))"));
    const int tw = gen("KV_TWAGEN");
    run(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(%1,'TW-0305',0)").arg(tw));
    const int tour = gen("KV_TOUR");
    // The tour carries the dairy and the processing job. Its number 12 and the batch name TW-0305
    // of its vehicle row return in the printed line.
    run(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,VERARBJOB,JOB) values(%1,%2,12,3,%3,%4,0)").arg(tour).arg(tw).arg(dairy_).arg(jobId));
    // Janssen has just the seeded result in this test, so the smallest ID is that one.
    const int u = val(QStringLiteral("select min(ID) from KV_UERGEBNIS where LIEF_MOLK=%1").arg(janssen_)).toInt();
    // The sample ties supplier, tour and result together. Its ID is drawn inside the statement
    // because nothing refers to it later.
    run(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,UERGEBNIS,JOB) "
                       "values(gen_id(KV_PROBE,1),%1,101,'2026-03-04 06:10',1,%2,1,1250.5,%3,0)").arg(janssen_).arg(tour).arg(u));
    commit();
    // The call is unchanged and names neither dairy nor job, so the values noted now must come
    // from the tour just committed.
    dm_PR_Molkerei::PrintUErgebnisJob(5);
    EXPECT_EQ(address, dairy_);
    EXPECT_EQ(job, jobId);

    TPrParameter p = request(5, dairy_, QDate(2026, 3, 5), QStringLiteral("O5"));
    // The takeover list finds its rows by this job, and Meyer stays off it because the tour holds
    // no sample of his.
    p.DruckJob = jobId;
    dm_PR_Molkerei::PrintUErgebnis(p);
    const QString text = printed(QStringLiteral("O5"));
    EXPECT_TRUE(text.contains(QStringLiteral("Tourenübernahme"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("12 TW-0305 101 Hof Janssen 04.03.26")))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Hof Meyer"))) << text.toStdString();
}

TEST_P(DairyPrints, EvaluationHighlightsAboveTheLimitOnly)
{
    // Sets the limits the highlighting compares with: 400 for cells and 0 for the freezing point.
    run(QStringLiteral("update KV_LABOR set ZZ_NOTI=400, KZ_NOTI=100, GPKT_ABZUG=0 where ID=1"));
    // Janssen's March rating counts his sample of the 4th for fat and cells
    run(QStringLiteral("insert into KV_BEW_PROBE(ID,BEWERTUNG,UERGEBNIS,AART,JOB) values(gen_id(KV_BEW_PROBE,1),%1,%2,%3,1)")
            .arg(ratingJanssen_).arg(r1_).arg((1 << 1) | (1 << 5)));
    // Committed before the module below is created, so that it finds the new limits.
    commit();
    {
        TdmPR_Molkerei m;
        EXPECT_EQ(m.CellLimit(), 400);
        // A table in memory is enough here, because the column's name and value decide the
        // highlighting. The row is appended but never posted.
        TMemData d;
        d.AddField(QStringLiteral("ZZ_3"), ftInteger);
        d.AddField(QStringLiteral("GPKT_AMW"), ftFloat);
        d.AddField(QStringLiteral("NAME1"), ftString, 20);
        d.Open();
        d.Append();
        d.FieldByName(QStringLiteral("ZZ_3"))->SetAsInteger(400);
        // -0.1 lies below the limit of 0 and must stay plain.
        d.FieldByName(QStringLiteral("GPKT_AMW"))->SetAsFloat(-0.1);
        EXPECT_FALSE(m.Highlighted(d.FieldByName(QStringLiteral("ZZ_3"))));   // at the limit
        EXPECT_FALSE(m.Highlighted(d.FieldByName(QStringLiteral("GPKT_AMW")))); // freezing-point limit 0
        // One above the limit of 400 is the smallest whole number that gets highlighted.
        d.FieldByName(QStringLiteral("ZZ_3"))->SetAsInteger(401);
        EXPECT_TRUE(m.Highlighted(d.FieldByName(QStringLiteral("ZZ_3"))));
        EXPECT_FALSE(m.Highlighted(d.FieldByName(QStringLiteral("NAME1"))));
        // Drops the row still being edited before the table goes out of scope.
        d.Cancel();
    }
    // The second half needs a freezing-point limit other than 0. The first module is gone by now,
    // and a new one is created after the commit.
    run(QStringLiteral("update KV_LABOR set GPKT_ABZUG=-0.515 where ID=1"));
    commit();
    {
        TdmPR_Molkerei m;
        TMemData d;
        d.AddField(QStringLiteral("GPKT"), ftFloat);
        d.Open();
        d.Append();
        d.FieldByName(QStringLiteral("GPKT"))->SetAsFloat(-0.510);
        // Freezing points are negative, so above the limit means nearer to zero: -0.510 is greater
        // than -0.515.
        EXPECT_TRUE(m.Highlighted(d.FieldByName(QStringLiteral("GPKT"))));
        d.Cancel();
    }
    dm_PR_Molkerei::PrintAnalyse(request(34, dairy_, QDate(2026, 3, 1), QStringLiteral("A34")));
    const QString text = printed(QStringLiteral("A34"));
    EXPECT_TRUE(text.contains(QStringLiteral("Auswertung Zellzahl"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Zellzahl bis März"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Hof Janssen"))) << text.toStdString();
}

TEST_P(DairyPrints, AdditionalAnalysisProtocolInTheCallersTransaction)
{
    // the protocol rows live in the caller's transaction only
    run(QStringLiteral("insert into KV_TMP_ZUANALYSE_PRT(ID,MOLKEREI,ART,DNAME,KORR) values(5,%1,10,'harn_0305.csv','2026-03-06 08:00')").arg(dairy_));
    run(QStringLiteral("insert into KV_TMP_ZUANALYSE_WERT(ID,PRT,BARCODE,PDATUM,LIEF_NUMMER,LIEF_MOLK,WERT) values(1,5,'40000101','2026-03-04',101,%1,23)").arg(janssen_));
    // PRT 5 joins both values to the protocol row, whose ID is handed to the print as its job
    // below.
    run(QStringLiteral("insert into KV_TMP_ZUANALYSE_WERT(ID,PRT,BARCODE,PDATUM,LIEF_NUMMER,LIEF_MOLK,WERT) values(2,5,'40000102','2026-03-04',102,%1,26)").arg(meyer_));
    TPrParameter p = request(53, dairy_, QDate(2026, 3, 6), QStringLiteral("Z53"));
    p.DruckJob = 5;
    // The rows are not committed, so the print has to read through the transaction passed here;
    // another one would not see them.
    dm_PR_Molkerei::PrintZuAnalyse(p, &t());
    const QString text = printed(QStringLiteral("Z53"));
    EXPECT_TRUE(text.contains(QStringLiteral("Datei: harn_0305.csv"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("40000101 04.03.26 101 .*23")))) << text.toStdString();
    // The mean of 23 and 26 is 24.5, and the pattern accepts it whether it prints as 24 or 25.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Mittel 2[45]")))) << text.toStdString();
}

// No letters are seeded, so the list has nothing to bill. The test accepts a PDF with its title
// or, failing that, a single message that the list is empty.
TEST_P(DairyPrints, BillingOfTheLetterDispatchPrintsEvenWhenNothingWasSent)
{
    dm_PR_Molkerei::PrintAbrechnung(request(31, dairy_, QDate(2026, 3, 1), QStringLiteral("B31")));
    if (pdfExists(QStringLiteral("B31"))) {
        const QString text = printed(QStringLiteral("B31"));
        EXPECT_TRUE(text.contains(QStringLiteral("Abrechnung Nachrichtenversand"))) << text.toStdString();
    } else {
        // an empty list may be suppressed by the laboratory's option
        EXPECT_EQ(boxes_.shown.join('|').count(QStringLiteral("Liste ist leer!")), 1) << boxes_.shown.join('|').toStdString();
    }
}

// The month's lists of a dairy, on a database as the program creates it (the statistics of its
// empty tables): no statement reads a table of results, ratings, samples or letters in full, nor
// searches a history index for its null entries, and what one membership's rows are looked up by
// is that membership's index, never an index of the laboratory's days or months.
TEST_P(DairyPrints, TheListsOfTheMonthReadTheirMembershipsRowsByIndexNeverAnalysed)
{
    // Has to exist before the first print, as it collects the statements and their plans while the
    // lists run.
    kv::fb::PlanRecorder recorder;
    for (int key : {6, 12, 13, 14, 21, 41})
        dm_PR_Molkerei::PrintLieferanten(request(key, dairy_, QDate(2026, 3, 1), QStringLiteral("L%1").arg(key)));
    dm_PR_Molkerei::PrintUErgebnis(request(4, dairy_, QDate(2026, 3, 5), QStringLiteral("T4")));
    dm_PR_Molkerei::PrintAbrechnung(request(31, dairy_, QDate(2026, 3, 1), QStringLiteral("B31")));
    const kvtest::PeriodIndexes indexes = kvtest::HistoryPeriodIndexes(dm().db);
    // Recognises a statement that ties two tables by membership, such as A.LIEF_MOLK=E.LIEF_MOLK,
    // whatever the aliases and spacing.
    static const QRegularExpression byMembership(QStringLiteral("\\b\\w+\\.LIEF_MOLK\\s*=\\s*\\w+\\.LIEF_MOLK\\b"));
    // Gathers the offending statements of all three checks, so that one failure shows them
    // together. The first two checks cover all recorded statements, the loop below just the
    // lookups by membership.
    QStringList found = kvtest::HistoryReadsInFull(recorder, kvtest::HistoryIndexes(dm().db)) +
                        kvtest::NullEntryLookups(recorder, kvtest::HistoryIndexHeads(dm().db));
    int lookUps = 0;
    for (const auto &e : recorder.entries()) {
        if (!e.sql.contains(byMembership))
            continue;
        ++lookUps;
        // Keeps the statement, the day indexes it read and its plan, so the failure message can be
        // followed without running the lists again.
        if (const QStringList days = kvtest::DayIndexReads(e.plan, indexes); !days.isEmpty())
            found << e.sql + QStringLiteral("\n  reads ") + days.join(QStringLiteral(", ")) + QLatin1Char('\n') + e.plan;
    }
    // Without this the day-index check would pass unnoticed if the pattern matched no statement.
    EXPECT_GT(lookUps, 0) << "no membership's rows were looked up";
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

KV_FB_INSTANTIATE(DairyPrints);

} // namespace
