// The statistics, organisation and sample modules on a seeded product database: calculated means
// and shares, the address selection, tours and laboratory files through the preview.
#include "modules_fixture.h"

#include "platform/data/kv_memdata.h"
#include "platform/report/kv_document.h"
#include "foundation/kvWindowMessages.h"
#include "platform/ui/kv_grid.h"
#include "printing/lists/ui/fm_ErfListe.h"
#include "printing/modules/dm_PR_Modules.h"
#include "printing/modules/dm_PR_Organisation.h"
#include "printing/modules/dm_PR_Proben.h"
#include "printing/modules/dm_PR_Statistik.h"

#include <QRegularExpression>
#include <cmath>

using namespace modulestest;

namespace {

// Runs the statistics, organisation and sample print modules on seeded rows and checks the text
// that comes out. SetUp commits one dairy with three suppliers, and the tests add what else they
// need. Output is read back in two ways: a print requested under a name such as "S32" is fetched
// by printed with that name, while a preview leaves its document in lastDocument_, which
// previewText turns into a PDF and reads. The counters previews_ and editors_ show how many
// previews and layout editors were opened.
class OtherModules : public ModulesTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ModulesTest);
        dairy_ = dairy(4711, QStringLiteral("Molkerei Nordmark"));
        janssen_ = supplier(dairy_, 101, QStringLiteral("Hof Janssen"));
        meyer_ = supplier(dairy_, 102, QStringLiteral("Hof Meyer"));
        // The false makes this membership inactive; the organisation test relies on it when it
        // expects two addresses instead of three.
        onken_ = supplier(dairy_, 103, QStringLiteral("Hof Onken"), false);
        commit();
    }
    // The text of the document the preview last showed, through its PDF export.
    QString previewText()
    {
        // The counter gives each export of a test its own file, so a later call does not overwrite
        // an earlier one.
        const QString file = tmp_.file(QStringLiteral("preview_%1.pdf").arg(++exported_));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kv::report::pdfBytes(lastDocument_));
        // Closing writes out what is still buffered; the copy below and pdfFileText both read the
        // file from disk.
        f.close();
        // With KV_UI_SHOTS set, the PDF is also kept in that folder. exported_ starts at 0 in each
        // test, so names repeat, and the old file is removed first because QFile::copy does not
        // overwrite.
        if (const QString shots = qEnvironmentVariable("KV_UI_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            const QString kept = QDir(shots).filePath(QStringLiteral("preview_%1.pdf").arg(exported_));
            QFile::remove(kept);
            QFile::copy(file, kept);
        }
        return pdfFileText(file);
    }
    // A statistics row with the database's columns and the calculated ones, all zero.
    void statisticsRow(TMemData &d)
    {
        TdmPR_Statistik m;
        m.qStatistikDB.Params().ParamByName(QStringLiteral("ID")).SetAsInteger(dairy_);
        m.qStatistikDB.Params().ParamByName(QStringLiteral("IS_LIEFERANT")).SetAsInteger(0);
        m.qStatistikDB.Params().ParamByName(QStringLiteral("MONATVON")).SetAsDate(QDate(2026, 3, 1));
        m.qStatistikDB.Params().ParamByName(QStringLiteral("MONATBIS")).SetAsDate(QDate(2026, 3, 1));
        m.qStatistikDB.Open();
        // The query is opened for the names, types and sizes of its columns; its rows are not
        // read. FindField passes over a name that d already has, so no field is added twice.
        for (int i = 0; i < m.qStatistikDB.FieldCount(); ++i)
            if (!d.FindField(m.qStatistikDB.Fields(i)->FieldName()))
                d.AddField(m.qStatistikDB.Fields(i)->FieldName(), m.qStatistikDB.Fields(i)->DataType(), m.qStatistikDB.Fields(i)->Size());
        // CalculatedFields(true) names the whole-number results and CalculatedFields(false) the
        // decimal ones. The fields are complete before d is opened.
        for (const QString &n : dm_PR_Statistik::CalculatedFields(true))
            d.AddField(n, ftInteger);
        for (const QString &n : dm_PR_Statistik::CalculatedFields(false))
            d.AddField(n, ftFixed);
        d.Open();
        // The new row is not posted here, so the caller goes on filling the same row with set.
        d.Append();
        // The zeros go to the numeric columns that come from the query; RecId and read-only fields
        // are passed over. The calculated fields are left to MeanFields and ShareFields.
        for (int i = 0; i < m.qStatistikDB.FieldCount(); ++i)
            if (TField *f = d.FindField(m.qStatistikDB.Fields(i)->FieldName()); f && f->IsNumeric() && !f->ReadOnly &&
                f->FieldName().compare(QStringLiteral("RecId"), Qt::CaseInsensitive) != 0)
                f->SetValue(0);
    }
    void set(TMemData &d, const char *name, const QVariant &v) { d.FieldByName(QLatin1String(name))->SetValue(v); }
    QString text(TMemData &d, const char *name) { return d.FieldByName(QLatin1String(name))->AsString(); }

    int dairy_ = 0, janssen_ = 0, meyer_ = 0, onken_ = 0, exported_ = 0;
};

TEST_P(OtherModules, StatisticsMeansAndSharesAddUpToHundred)
{
    TMemData d;
    statisticsRow(d);
    // three cell classes with one sample each, two months of 200 suppliers, cells 100000 and 400000
    set(d, "ZZ_KL1", 1);
    set(d, "ZZ_KL2", 1);
    set(d, "ZZ_KL3", 1);
    set(d, "ZZ_GES_KL1_4", 3);
    set(d, "ZZ", 2);
    set(d, "ZZ_LN", std::log(100000.0) + std::log(400000.0));
    set(d, "ZZ_S", 500000);
    set(d, "LIEF", 201);
    set(d, "MONAT_ANZ", 2);
    set(d, "FETT_S", 8.25);
    set(d, "FETT_ANZ_S", 2);
    // a part without its total: the share stays empty instead of ending the print
    set(d, "HEMM_POS_PROBEN", 2);
    set(d, "HEMM", 0);
    // Each suffix picks one group of fields, as in ZZ_MLP_MW_G or ZZ_OHNEMLP_MW_A beside the plain
    // ZZ_MW_G. The means of all groups are worked out before the first share.
    for (const char *s : dm_PR_Statistik::GroupSuffixes)
        dm_PR_Statistik::MeanFields(d, QLatin1String(s));
    for (const char *s : dm_PR_Statistik::GroupSuffixes)
        dm_PR_Statistik::ShareFields(d, QLatin1String(s));
    // One part of three rounds to 33.33, and three of those add up to 99.99. The missing 0.01 goes
    // to class 1, which makes it 33.34.
    EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("ZZ_KL1_ANT"))->AsFloat(), 33.34);
    EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("ZZ_KL2_ANT"))->AsFloat(), 33.33);
    EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("ZZ_KL3_ANT"))->AsFloat(), 33.33);
    // The geometric mean: the sum of the logarithms is divided by ZZ = 2, and exp of that is the
    // square root of 100000 * 400000, which is 200000.
    EXPECT_EQ(d.FieldByName(QStringLiteral("ZZ_MW_G"))->AsInteger(), 200000);
    // The arithmetic mean of the same two counts: ZZ_S / ZZ = 500000 / 2.
    EXPECT_EQ(d.FieldByName(QStringLiteral("ZZ_MW_A"))->AsInteger(), 250000);
    // Halves are rounded by two different rules: 201 / 2 = 100.5 goes down to 100, while 8.25 / 2
    // = 4.125 goes up to 4.13. One shared rounding function would break one of the two.
    EXPECT_EQ(d.FieldByName(QStringLiteral("LIEF_ANZ"))->AsInteger(), 100); // 100.5 to the even neighbour
    EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("FETT_D"))->AsFloat(), 4.13);                    // 4.125 away from zero
    // 2 out of 0 has no quotient, and null keeps this case apart from a true share of 0.
    EXPECT_TRUE(d.FieldByName(QStringLiteral("HEMM_POS_PROBEN_ANT"))->IsNull());
    // the groups without suppliers: zeros, no correction
    for (const char *n : {"ZZ_MLP_MW_G", "LIEF_MLP_ANZ", "ZZ_OHNEMLP_MW_A"})
        EXPECT_EQ(d.FieldByName(QLatin1String(n))->AsInteger(), 0) << n;
    for (const char *n : {"ZZ_MLP_KL1_ANT", "FETT_MLP_D", "BEZ_OHNEMLP_KL2_ANT"})
        EXPECT_EQ(d.FieldByName(QLatin1String(n))->AsFloat(), 0.0) << n;
    // Drops the appended row, which was never posted.
    d.Cancel();
}

TEST_P(OtherModules, StatisticsListPrintsTheMonthRange)
{
    // Registered here and taken back at the end of the test, so that the routines do not stay
    // behind for the tests that follow.
    dm_PR_Statistik::RegisterPrintRoutines();
    // The request gets an invalid date and only BisDatum is set. The heading expected below shows
    // that the range then begins in the end month.
    TPrParameter p = request(32, dairy_, QDate(), QStringLiteral("S32"));
    p.BisDatum = QDate(2026, 3, 1);
    dm_PR_Statistik::PrintStatistik(p);
    const QString t = printed(QStringLiteral("S32"));
    EXPECT_TRUE(t.contains(QStringLiteral("Statistik Korvanelprüfung"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("von 03/2026 bis 03/2026"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Molkerei Nordmark"))) << t.toStdString();
    dm_Liste::UnregisterPrintRoutines();
}

TEST_P(OtherModules, OrganisationListByChosenType)
{
    // The select is compared as a whole, double blanks included, so a change of spacing in
    // AdressenSelect has to be repeated here. Id 0 with 2, 2 takes every dairy and puts no
    // condition on A.
    EXPECT_EQ(dm_PR_Organisation::AdressenSelect(0, 2, 2),
              QStringLiteral("select B.* from KV_MOLKEREI A left join KVP_I_ADRESSE(A.ID, 0) B on A.ID=B.ID where B.NUMMER>0"));
    // With 2, 3 the id is a dairy: it is matched against A.MOLKEREI, and inactive memberships drop
    // out.
    EXPECT_EQ(dm_PR_Organisation::AdressenSelect(7, 2, 3),
              QStringLiteral("select B.* from KV_LIEF_MOLK A left join KVP_I_ADRESSE(A.ID, 1) B on A.ID=B.ID where B.NUMMER>0 and  "
                             "A.MOLKEREI=7 and A.AKTIV=1"));
    // With 3, 3 the id is the membership itself, so it is matched against A.ID and AKTIV is not
    // asked.
    EXPECT_EQ(dm_PR_Organisation::AdressenSelect(9, 3, 3),
              QStringLiteral("select B.* from KV_LIEF_MOLK A left join KVP_I_ADRESSE(A.ID, 1) B on A.ID=B.ID where B.NUMMER>0 and  A.ID=9"));

    // a dairy's supplier list holds only its active memberships
    TPrParameter p = request(17, dairy_, QDate(2026, 3, 1), QStringLiteral("O17"));
    // Typ 2 with AuswTyp 3 leads to the second select above, with dairy_ in place of 7. Janssen
    // and Meyer pass and Onken fails A.AKTIV=1, which gives the count of 2.
    p.Typ = 2;
    p.AuswTyp = 3;
    dm_PR_Organisation::PrintStammdaten(p);
    QString t = printed(QStringLiteral("O17"));
    EXPECT_TRUE(t.contains(QStringLiteral("Adresstyp: Lieferant"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Hof Janssen"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Hof Meyer"))) << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("Hof Onken"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Anzahl Adressen 2"))) << t.toStdString();

    // Id 0 names no dairy, so the seeded one has to turn up through the unrestricted select.
    p = request(17, 0, QDate(2026, 3, 1), QStringLiteral("O17b"));
    p.AuswTyp = 2;
    dm_PR_Organisation::PrintStammdaten(p);
    t = printed(QStringLiteral("O17b"));
    EXPECT_TRUE(t.contains(QStringLiteral("Adresstyp: Molkerei"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Molkerei Nordmark"))) << t.toStdString();
}

TEST_P(OtherModules, TourWithFiltersThroughThePreview)
{
    const int tw = gen("KV_TWAGEN");
    run(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(%1,'TW-0305',0)").arg(tw));
    const int tour = gen("KV_TOUR");
    run(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(%1,%2,12,1,%3,0)").arg(tour).arg(tw).arg(dairy_));
    // The placeholder %3 stands twice in the sample's insert, so pnr becomes both ORG_LNR and
    // PNR_TW. The barcode row is written first because the sample refers to its ID.
    auto sample = [&](int lm, int pnr, const char *barcode) {
        const int bc = gen("KV_BARCODE");
        run(QStringLiteral("insert into KV_BARCODE(ID,NUMMER,JOB) values(%1,'%2',0)").arg(bc).arg(QLatin1String(barcode)));
        const int id = gen("KV_PROBE");
        run(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,BARCODE,TOUR,PNR_TW,MMENGE,JOB) "
                           "values(%1,%2,%3,'2026-03-04 06:10',1,%4,%5,%3,1000,0)").arg(id).arg(lm).arg(pnr).arg(bc).arg(tour));
        return id;
    };
    const int s1 = sample(janssen_, 1, "40000101");
    sample(meyer_, 2, "40000102"); // no values: analysis kinds 0
    // Only the first sample gets a value: kind 1 is fat, and 4.21 is printed with a decimal comma
    // as "4,21".
    run(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,JOB) values(gen_id(KV_PROBE_AWERTE,1),%1,1,4.21,0)").arg(s1));
    // PrintTour gets a null pointer where PrintLabBatch is given the test's transaction, so the
    // rows have to be committed before it can find them.
    commit();

    // every tour list shows both samples; filter 2 only the one without analysis kinds
    for (int key : {9, 10, 11, 45, 46, 47}) {
        SCOPED_TRACE(key);
        // previewText reads the document shown last, so each print has to be read before the next
        // one starts.
        dm_PR_Proben::PrintTour(tour, 0, key, 1, nullptr, false);
        const QString t = previewText();
        EXPECT_TRUE(t.contains(QStringLiteral("Tour 12 - Tankwagen TW-0305"))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("Molkerei Nordmark"))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("40000101"))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("40000102"))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("Anzahl Proben 2"))) << t.toStdString();
        if (key != 11 && key != 47) {
            EXPECT_TRUE(t.contains(QStringLiteral("4,21"))) << t.toStdString();
        }
    }
    // Six keys open one preview each. The check has to stand before the filtered print, which
    // opens a seventh.
    EXPECT_EQ(previews_, 6);
    // Filter 2 keeps a sample if one of its conditions holds. Meyer's sample has no values and
    // passes by AART=0; Janssen's has a value, a supplier and status 1, so it drops out and the
    // count is 1.
    dm_PR_Proben::PrintTour(tour, 2, 9, 1, nullptr, false);
    {
        const QString t = previewText();
        EXPECT_TRUE(t.contains(QStringLiteral("40000102"))) << t.toStdString();
        EXPECT_FALSE(t.contains(QStringLiteral("40000101"))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("Anzahl Proben 1"))) << t.toStdString();
    }
    // the layout editor opens on the oldest open tour
    dm_PR_Proben::EditTourLayout(10);
    EXPECT_EQ(editors_, 1);
    EXPECT_EQ(dm_PR_Proben::FilterClause(2),
              QStringLiteral("where P_STATUS>1 or AART=0 or Lieferant is null or Lieferant=0 or BARCODE_KZEIT=1"));
    EXPECT_EQ(dm_PR_Proben::FilterClause(1), QStringLiteral("where MPROBE>0"));
    // Filter 0 gives an empty text, which is why the six prints above show both samples.
    EXPECT_EQ(dm_PR_Proben::FilterClause(0), QString());

    // the tour information: no pre-sample columns
    {
        // SetLayout and SetParameter already settle the text of the query, so it can be checked
        // without opening qProbenDB.
        TdmPR_Proben m;
        m.SetLayout(m.prTour, false, 1);
        m.SetParameter(tour, 0, 45, false, nullptr, std::nullopt);
        EXPECT_FALSE(m.VorprobeColumns());
        EXPECT_TRUE(m.qProbenDB.SQL().contains(QStringLiteral("KVP_I_TOUR(:ID, null, 0)"))) << m.qProbenDB.SQL().toStdString();
    }
}

TEST_P(OtherModules, LaboratoryFileRowsByIdsAndTheCallersTransaction)
{
    const int batch = gen("KV_BATCHLAB");
    run(QStringLiteral("insert into KV_BATCHLAB(ID,BATCH_LABOR,UDATUM,STATUS,JOB) values(%1,'LAB-0307','2026-03-07',1,0)").arg(batch));
    QStringList ids;
    // Samples 1 to 3 get the barcodes 41000101 to 41000103 and the places 1 to 3 in the file. The
    // second belongs to Meyer, the other two to Janssen.
    for (int i = 1; i <= 3; ++i) {
        const int bc = gen("KV_BARCODE");
        run(QStringLiteral("insert into KV_BARCODE(ID,NUMMER,JOB) values(%1,'4100010%2',0)").arg(bc).arg(i));
        const int bp = gen("KV_BATCHPROBE");
        run(QStringLiteral("insert into KV_BATCHPROBE(ID,BATCHLAB,STATUS,BARCODE,PNR_LAB,JOB) values(%1,%2,1,%3,%4,0)").arg(bp).arg(batch).arg(bc).arg(i));
        const int id = gen("KV_PROBE");
        run(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,BARCODE,MMENGE,JOB) values(%1,%2,%3,'2026-03-06 06:00',1,%4,900,0)")
                .arg(id).arg(i == 2 ? meyer_ : janssen_).arg(100 + i).arg(bc));
        // Dividing by 10.0 keeps the fraction and gives 4.1, 4.2 and 4.3; a whole-number division
        // would give 4 for each sample.
        run(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,BATCHPROBE,ART,WERT,JOB) values(gen_id(KV_PROBE_AWERTE,1),%1,%2,1,%3,0)")
                .arg(id).arg(bp).arg(4 + i / 10.0));
        // ids collects keys of KV_BATCHPROBE, not of KV_PROBE, and leaves out the second sample.
        if (i != 2)
            ids << QString::number(bp);
    }
    // uncommitted: only the caller's transaction sees the file
    for (int key : {36, 37, 38, 48, 49, 50}) {
        SCOPED_TRACE(key);
        // There must be no commit before this call, or the test would no longer show that the
        // print reads through the transaction it is given. With std::nullopt in place of ids, no
        // row is left out.
        dm_PR_Proben::PrintLabBatch(batch, 0, key, 1, &t(), std::nullopt, false, false);
        const QString text = previewText();
        EXPECT_TRUE(text.contains(QStringLiteral("Labordatei LAB-0307 vom 07.03.26"))) << text.toStdString();
        for (const char *bc : {"41000101", "41000102", "41000103"})
            EXPECT_TRUE(text.contains(QLatin1String(bc))) << bc << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Anzahl Proben 3"))) << text.toStdString();
        // Barcode, dairy number, supplier number and sample date in one line. 102 is Meyer's
        // number as well as the sample's ORG_LNR of 100 + 2.
        EXPECT_TRUE(text.contains(QStringLiteral("41000102 4711/102 06.03.26"))) << text.toStdString();
    }
    // two ids print two rows
    dm_PR_Proben::PrintLabBatch(batch, 0, 36, 1, &t(), ids, false, false);
    const QString text = previewText();
    EXPECT_TRUE(text.contains(QStringLiteral("41000101"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("41000102"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("41000103"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Anzahl Proben 2"))) << text.toStdString();
    // The values of samples 1 and 3, which shows that the chosen rows keep their own results.
    EXPECT_TRUE(text.contains(QStringLiteral("4,10"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("4,30"))) << text.toStdString();
}

TEST_P(OtherModules, ListAdministrationOpensTheEditorOfTheOwningModule)
{
    // Call can reach an editor only after this registration, and so can the form further down.
    dm_PR_Modules::RegisterPrintRoutines();
    using kvWindowMessages::TEntry;
    struct Case {
        int key;
        bool editor;
    };
    // Lists marked true have a module that opens an editor for them. For 6, 17 and 45 Call has to
    // answer 0 and no editor may open.
    const Case cases[] = {{5, true}, {8, true}, {39, true}, {40, true}, {9, true}, {11, true}, {36, true}, {38, true},
                          {53, true}, {54, true}, {6, false}, {17, false}, {45, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // editors_ keeps growing over the cases, so each one compares with the count just before
        // its own call.
        const int before = editors_;
        EXPECT_EQ(kvWindowMessages::Call(TEntry::ListLayoutEditor, c.key, c.key), c.editor ? 1 : 0);
        EXPECT_EQ(editors_, before + (c.editor ? 1 : 0));
    }
    // "Vorlage bearbeiten" of the list administration on the tour-takeover list opens its editor
    {
        // The form lives in its own block, so it is gone before the entry it calls is
        // unregistered.
        TfmErfListe w;
        // EditLayout works on the list the form stands on, so nothing after this makes sense if
        // list 5 is not found.
        ASSERT_TRUE(w.Locate(5));
        const int before = editors_;
        w.EditLayout();
        EXPECT_EQ(editors_, before + 1);
        // the list shown in the administration's grid stays the one edited
        auto *lists = w.findChild<kvui::TkvGrid *>(QStringLiteral("grListe"));
        ASSERT_NE(lists, nullptr);
        EXPECT_EQ(lists->DataSource()->DataSet()->FieldByName(QStringLiteral("ID"))->AsInteger(), 5);
    }
    // The window message entry and the print routines are separate registrations, and both are
    // taken back.
    kvWindowMessages::Unregister(TEntry::ListLayoutEditor);
    dm_Liste::UnregisterPrintRoutines();
}

KV_FB_INSTANTIATE(OtherModules);

} // namespace
