// Every list of the print modules printed to PDF (the sample lists through the preview's export)
// from one seeded month: a dairy with two active suppliers and one that left, an organisation
// recipient over their district, ratings, results with their weighted means, a processed tour and
// a processed laboratory file, an imported clostridia file and letters sent.
#include "modules_fixture.h"

#include "printing/hvsPrintStd.h"

#include "platform/report/kv_document.h"
#include "printing/modules/dm_PR_Molkerei.h"
#include "printing/modules/dm_PR_Proben.h"
#include "printing/modules/dm_PR_Statistik.h"

#include <QRegularExpression>
#include <functional>

using namespace modulestest;

namespace {

// Holds one month rich enough for lists that look at it from different sides: by dairy, by
// recipient, by day, by tour job and by laboratory job. Values that could be confused are seeded
// differently, such as 4.05 for a single sample and 4.07 for its weighted mean, so that the text
// shows which row was printed.
class EveryList : public ModulesTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ModulesTest);
        const March m = seedMarch(true);
        dairy_ = m.dairy;
        janssen_ = m.janssen;
        meyer_ = m.meyer;
        onken_ = m.onken;
        recipient_ = m.recipient;
        ratingJanssen_ = m.ratingJanssen;
        ratingMeyer_ = m.ratingMeyer;
        // sampled on 4 March, examined on the 5th; Janssen's weighted mean of the day
        r1_ = result(janssen_, QStringLiteral("2026-03-04"), 1250.5);
        rvalue(r1_, 1, 4.05, QStringLiteral("2026-03-05"));
        rvalue(r1_, 5, 100, QStringLiteral("2026-03-05"));
        rvalue(r1_, 8, -0.520, QStringLiteral("2026-03-05"));
        r2_ = result(meyer_, QStringLiteral("2026-03-04"), 980);
        rvalue(r2_, 1, 3.9, QStringLiteral("2026-03-05"));
        rvalue(r2_, 5, 101, QStringLiteral("2026-03-05"));
        // The weighted mean is a result row of its own, with the same supplier, sampling day and
        // quantity as the single result but P_BKZ 5.
        gmw_ = gen("KV_UERGEBNIS");
        run(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) values(%1,%2,'2026-03-04',5,0,1250.5,1)")
                .arg(gmw_).arg(janssen_));
        rvalue(gmw_, 1, 4.07, QStringLiteral("2026-03-05"));
        // Links the single result to its mean. Lists 7, 8 and 40 expect the mean's line with the
        // single values printed below it.
        run(QStringLiteral("update KV_UERGEBNIS set UERGEBNIS_MW=%1 where ID=%2").arg(gmw_).arg(r1_));
        const int gmw2 = gen("KV_UERGEBNIS");
        run(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) values(%1,%2,'2026-03-04',5,0,980,1)")
                .arg(gmw2).arg(meyer_));
        // Meyer's mean is 3.92 against a single value of 3.9, so the two stay distinguishable in
        // the text.
        rvalue(gmw2, 1, 3.92, QStringLiteral("2026-03-05"));
        run(QStringLiteral("update KV_UERGEBNIS set UERGEBNIS_MW=%1 where ID=%2").arg(gmw2).arg(r2_));
        // tour 12 of job 77 with Janssen's sample
        run(QStringLiteral("insert into KV_VERARBJOB(ID,DATUM,JOB) values(77,'2026-03-05 07:00',(select max(ID) from KV_JOB))"));
        // A second job for the laboratory file, so that job 77 selects the tour and job 78 the
        // file.
        run(QStringLiteral("insert into KV_VERARBJOB(ID,DATUM,JOB) values(78,'2026-03-06 07:00',(select max(ID) from KV_JOB))"));
        const int tw = gen("KV_TWAGEN");
        run(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(%1,'TW-0305',0)").arg(tw));
        const int tour = gen("KV_TOUR");
        run(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,VERARBJOB,JOB) values(%1,%2,12,3,%3,77,0)")
                .arg(tour).arg(tw).arg(dairy_));
        const int probe = gen("KV_PROBE");
        run(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,UERGEBNIS,JOB) "
                           "values(%1,%2,101,'2026-03-04 06:10',1,%3,1,1250.5,%4,0)").arg(probe).arg(janssen_).arg(tour).arg(r1_));
        // laboratory file LAB-0306 of job 78 holding Meyer's sample
        const int batch = gen("KV_BATCHLAB");
        run(QStringLiteral("insert into KV_BATCHLAB(ID,BATCH_LABOR,UDATUM,STATUS,VERARBJOB,JOB) values(%1,'LAB-0306','2026-03-05',9,78,0)")
                .arg(batch));
        const int bp = gen("KV_BATCHPROBE");
        run(QStringLiteral("insert into KV_BATCHPROBE(ID,BATCHLAB,STATUS,PNR_LAB,JOB) values(%1,%2,1,1,0)").arg(bp).arg(batch));
        const int probe2 = gen("KV_PROBE");
        // Meyer's sample rides on the same tour as Janssen's, which is why the tour's list 8 names
        // both suppliers.
        run(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,UERGEBNIS,JOB) "
                           "values(%1,%2,102,'2026-03-04 06:20',1,%3,2,980,%4,0)").arg(probe2).arg(meyer_).arg(tour).arg(r2_));
        // This row connects the sample to its place in the laboratory file. Janssen's sample has
        // none, so he must be missing from lists 39 and 40.
        run(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,BATCHPROBE,ART,WERT,JOB) values(gen_id(KV_PROBE_AWERTE,1),%1,%2,1,3.9,0)")
                .arg(probe2).arg(bp));
        // each rating counts its supplier's sample of the 4th
        run(QStringLiteral("insert into KV_BEW_PROBE(ID,BEWERTUNG,UERGEBNIS,AART,JOB) values(gen_id(KV_BEW_PROBE,1),%1,%2,%3,1)")
                .arg(ratingMeyer_).arg(r2_).arg((1 << 1) | (1 << 5)));
        // AART holds one bit for each kind of value counted. Bits 1, 5 and 8 give 2+32+256 = 290
        // for Janssen, whose sample also has a freezing point; Meyer's row has bits 1 and 5, which
        // is 34.
        run(QStringLiteral("insert into KV_BEW_PROBE(ID,BEWERTUNG,UERGEBNIS,AART,JOB) values(gen_id(KV_BEW_PROBE,1),%1,%2,%3,1)")
                .arg(ratingJanssen_).arg(r1_).arg((1 << 1) | (1 << 5) | (1 << 8)));
        // The prints that are not given the fixture's transaction depend on this commit.
        commit();
        dm_PR_Molkerei::RegisterPrintRoutines();
        dm_PR_Statistik::RegisterPrintRoutines();
    }
    void TearDown() override
    {
        dm_Liste::UnregisterPrintRoutines();
        ModulesTest::TearDown();
    }
    // The PDF of the print, or the empty-list message when the laboratory suppresses empty lists.
    QString printedOrEmpty(const QString &name)
    {
        // Returning the messages lets a case without a PDF go through the same text checks. Key 33
        // expects no particular text, so it passes with either outcome.
        return pdfExists(name) ? printed(name) : boxes_.shown.join('|');
    }

    int dairy_ = 0, janssen_ = 0, meyer_ = 0, onken_ = 0, recipient_ = 0, r1_ = 0, r2_ = 0, gmw_ = 0, ratingMeyer_ = 0, ratingJanssen_ = 0;
};

// One loop runs all the cases on the same database, and what a case commits stays for those after
// it. The one that stores its own layout for list 51 therefore comes last, behind the case that
// needs the shipped layout.
TEST_P(EveryList, ListsOfDairyRecipientStatisticsAndJobs)
{
    using Print = std::function<void(const TPrParameter &)>;
    // recipient chooses whose address the list is printed for, the organisation's or the dairy's,
    // and job becomes the print job, 0 where none is meant. print is a function object so that a
    // case can add its own rows first.
    struct Case {
        int key;
        bool recipient;
        int job;
        QDate date;
        Print print;
        QStringList present;
        QStringList absent;
    };
    // day is the sampling day. Key 4 goes by the examination day instead and therefore has 5 March
    // written out in its case.
    const QDate month(2026, 3, 1), day(2026, 3, 4);
    const Print lieferanten = dm_PR_Molkerei::PrintLieferanten, uergebnis = dm_PR_Molkerei::PrintUErgebnis,
                analyse = dm_PR_Molkerei::PrintAnalyse, abrechnung = dm_PR_Molkerei::PrintAbrechnung;
    // the protocol of an imported clostridia file lives in the importing transaction only
    const Print zuAnalyse = [this](const TPrParameter &p) {
        // The protocol's ID 6 must match the job given in the case for key 54, as that is how the
        // print is told which protocol to take.
        run(QStringLiteral("insert into KV_TMP_ZUANALYSE_PRT(ID,MOLKEREI,ART,DNAME,KORR) values(6,%1,14,'clost_0306.csv','2026-03-06 08:00')")
                .arg(dairy_));
        // The value refers to protocol 6. Neither row is committed, so the print is handed this
        // same transaction.
        run(QStringLiteral("insert into KV_TMP_ZUANALYSE_WERT(ID,PRT,BARCODE,PDATUM,LIEF_NUMMER,LIEF_MOLK,WERT) "
                           "values(11,6,'40000101','2026-03-04',101,%1,250)").arg(janssen_));
        dm_PR_Molkerei::PrintZuAnalyse(p, &t());
    };
    const Print dlg = dm_PR_Statistik::PrintDLG, statistik = dm_PR_Statistik::PrintStatistik;
    const Case cases[] = {
        // results of an examination day: the sampling day as "dd.", the rows in the suppliers' order
        {4, false, 0, QDate(2026, 3, 5), uergebnis, {"U-Datum: 05.03.26", "101 Hof Janssen 04. 1.250,5 4,05",
                                                     "102 Hof Meyer 04. 980,0 3,90"}, {"04.03.26", "Hof Onken"}},
        {7, false, 0, day, uergebnis, {"Gewogene Mittelwerte", "P-Datum: 04.03.26", "101 Hof Janssen 04.03.26 1.250,5 4,07",
                                        "102 Hof Meyer 04.03.26 980,0 3,92", "04.03.26 00:00 980,0 3,90 101"}, {"Hof Onken"}},
        // the weighted mean of the tour's sample with the single value below it
        {8, false, 77, day, uergebnis, {"Tourenübernahme - GMW", "101 Hof Janssen 04.03.26 1.250,5 4,07", "04.03.26 00:00 1.250,5 4,05 100", "102 Hof Meyer 04.03.26 980,0 3,92"}, {"Hof Onken"}},
        {39, false, 78, day, uergebnis, {"Übernahme der Labordateien", "LAB-0306", "102 Hof Meyer 04.03.26 980,0 3,90"}, {"Hof Janssen"}},
        {40, false, 78, day, uergebnis, {"Übernahme Labordateien - GMW", "102 Hof Meyer 04.03.26 980,0 3,92", "04.03.26 00:00 980,0 3,90 101"}, {"Hof Janssen"}},
        {18, true, 0, month, lieferanten, {"Untersuchungsergebnisse", "Veterinäramt Leer", "101 Hof Janssen", "4,12", "102 Hof Meyer", "3,95", "Anzahl Lieferanten 2"}, {"Hof Onken"}},
        {19, true, 0, month, lieferanten, {"Bewertungen", "Veterinäramt Leer", "Hof Janssen", "Hof Meyer"}, {"Hof Onken"}},
        {20, true, 0, month, lieferanten, {"Notifizierung", "102 Hof Meyer", "Anzahl Lieferanten 1"}, {"Hof Janssen"}},
        // notification states print as their keys' short names: "S" delivery block, "K" consumer quality
        {22, true, 0, month, lieferanten, {"Lieferausschluß", "102 Hof Meyer S K"}, {"Hof Janssen"}},
        {42, false, 0, month, lieferanten, {"Notifizierung mit Proben", "102 Hof Meyer", "Monatswerte 04.03.26 3,90 101"}, {"Hof Janssen"}},
        {43, true, 0, month, lieferanten, {"Lieferausschluß mit Proben", "102 Hof Meyer"}, {"Hof Janssen"}},
        // the sample overview's own condition prints with the texts of its kind and comparison
        {41, false, 0, month, [this](const TPrParameter &p) {
             // Kind 5 with comparison 3 and count 0 stands for cells equal to 0, which the list
             // prints as "ZZ = 0".
             run(QStringLiteral("insert into KV_LISTE_ART(ID,LISTE,ART,VBED,ANZAHL,JOB) values(gen_id(KV_LISTE_ART,1),41,5,3,0,0)"));
             // The stored condition has to be committed before the list is printed on the next
             // line.
             commit();
             dm_PR_Molkerei::PrintLieferanten(p);
         },
         {"Probenübersicht", "ZZ = 0", "101 Hof Janssen", "102 Hof Meyer"}, {"Hof Onken"}},
        {33, false, 0, month, abrechnung, {}, {"Hof Onken"}},
        {35, false, 0, month, analyse, {"Auswertung Keimzahl", "Keimzahl bis März"}, {"Hof Onken"}},
        {44, true, 0, month, analyse, {"Auswertung Gefrierpunkt", "Gefrierpunkt bis März"}, {"Hof Onken"}},
        {54, false, 6, QDate(2026, 3, 6), zuAnalyse, {"Übernahme Zusatzanalyse Clostridien", "Import vom 06.03.26", "Datei: clost_0306.csv", "40000101 04.03.26 101"}, {}},
        {32, false, 0, month, statistik, {"Statistik Korvanelprüfung", "Lieferanten je Monat 2"}, {}},
        {51, false, 0, month, dlg, {"DLG Bestenliste", "von 03/2026 bis 03/2026"}, {"Hof Meyer", "Hof Onken"}},
        // a user's best list with the calculated postcode and town
        {51, false, 0, month, [this, dlg](const TPrParameter &p) {
             ThvsPrint own;
             // The content takes over the new box and hands back a pointer of a more general type,
             // hence the cast. The pointer does not own the box and is good as long as own exists.
             auto *box = static_cast<ThvsPrintDBBox *>(own.Page.Content.Add(std::make_unique<ThvsPrintDBBox>(&own.Page.Content)));
             box->Table = QStringLiteral("qDLG");
             box->Width = 16;
             box->Height = 1;
             auto *line = static_cast<ThvsPrintMemo *>(box->Add(std::make_unique<ThvsPrintMemo>(box)));
             // Each bracket names a table and one of its fields, so Janssen's line becomes "Hof
             // Janssen / 26789 Leer".
             line->Text = QStringList{QStringLiteral("[qDLG|NAME1] / [qDLG|PLZ_ORT]")};
             line->Width = 15;
             line->Height = 0.6;
             // A prepared statement, because the saved layout is bytes and cannot be written into
             // the SQL text as the other values are.
             kv::fb::Statement q(dm().db, t(), QStringLiteral("update KV_LISTE set REPORT=:R where ID=51"));
             q.param(QStringLiteral("R")).setBytes(own.SaveToStream());
             q.execute();
             // The statement is finished before the commit ends the transaction it runs in.
             q.close();
             commit();
             // Both cases for key 51 print under the name E51. If the old file stayed, a second
             // print that produced nothing would be judged by the first one's text.
             QFile::remove(QDir(pdfDir()).filePath(p.David.Name + QStringLiteral(".pdf"))); // the shipped list's print of the case before
             dlg(p);
         },
         {"Hof Janssen / 26789 Leer"}, {"Hof Meyer"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // Otherwise a message from an earlier case could be taken for the outcome of this one.
        boxes_.shown.clear();
        const QString name = QStringLiteral("E%1").arg(c.key);
        TPrParameter p = request(c.key, c.recipient ? recipient_ : dairy_, c.date, name);
        p.DruckJob = c.job;
        // The period ends on the date it starts with, which is why the best list reads "von
        // 03/2026 bis 03/2026".
        p.BisDatum = c.date;
        c.print(p);
        const QString text = printedOrEmpty(name);
        // the present texts in their order
        qsizetype from = 0;
        for (const QString &s : c.present) {
            // The search starts behind the previous hit, so a text that appears just before that
            // point counts as missing. This is what checks that Janssen's row precedes Meyer's.
            const qsizetype at = text.indexOf(s, from);
            EXPECT_GE(at, 0) << s.toStdString() << "\n" << text.toStdString() << "\n" << boxes_.shown.join('|').toStdString();
            // After a miss the position stays where it was, so the remaining texts are still
            // looked for from the last hit.
            from = at >= 0 ? at + s.size() : from;
        }
        // Unlike the loop above, this one searches the whole text, since an unwanted name may not
        // appear at any place.
        for (const QString &s : c.absent)
            EXPECT_FALSE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
    }
}

KV_FB_INSTANTIATE(EveryList);

} // namespace
