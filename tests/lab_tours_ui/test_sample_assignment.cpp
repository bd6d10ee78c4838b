// The sample assignment on imported files: a tanker file with three samples, a first analyser
// file that the import joined with two of them, a second one measuring the same kinds with the
// last two barcodes, whose third sample was separated again. Both directions, driven as a user
// would: the partner states, "Alle deaktivieren", the refusal without ticked rows and the join,
// all in the caller's transaction.
#include "database/plan_of.h"
#include "foundation/ui/hvsWizard.h"
#include "lab/samples/dm_Probe.h"
#include "lab/tours/kvProbenZuordnen.h"
#include "lab/tours/ui/fm_ProbenZuordnen.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_grid.h"
#include "tours_ui_db.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kvtest;

class SampleAssignment : public ToursUiDb {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ToursUiDb);
        const QDate d(2026, 3, 9);
        const int m = dairy(55);
        for (int l : {551, 552, 553})
            supplier(m, l);
        const QList<int> t = importTanker(QStringLiteral("ZUORD.DAT"),
                                          {makHeader(7, 1, 1, 55, d, QStringLiteral("0500")),
                                           makSample(551, QStringLiteral("0510"), QStringLiteral("70000001"), 40, 1000),
                                           makSample(552, QStringLiteral("0520"), QStringLiteral("70000002"), 40, 2000),
                                           makSample(553, QStringLiteral("0530"), QStringLiteral("70000003"), 40, 3000)});
        ASSERT_EQ(t.size(), 1);
        tour_ = t[0];
        lab1_ = importLab(QStringLiteral("LAB1.DAT"), d.addDays(1), {"70000001", "70000002"});
        lab2_ = importLab(QStringLiteral("LAB2.DAT"), d.addDays(2), {"70000002", "70000003"});
        for (int i = 0; i < 3; ++i)
            probe_[i] = scalar(QStringLiteral("select P.ID from KV_PROBE P join KV_BARCODE B on B.ID=P.BARCODE where P.TOUR=%1 and B.NUMMER='7000000%2'")
                                   .arg(tour_).arg(i + 1)).toInt();
        // the third sample's values separated again, as "trennen" does
        kv::fb::Transaction tr(db(), "test", "tr");
        dm_Probe::UnbindSample(db(), tr, probe_[2]);
        tr.commit();
        ASSERT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1").arg(probe_[2])), 0);
        ASSERT_GT(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1").arg(probe_[1])), 0);
    }
    int batchProbe(int lab, const char *barcode)
    {
        return scalar(QStringLiteral("select BP.ID from KV_BATCHPROBE BP join KV_BARCODE B on B.ID=BP.BARCODE where BP.BATCHLAB=%1 and B.NUMMER='%2'")
                          .arg(lab).arg(QLatin1String(barcode))).toInt();
    }
    // Z_Status and Z_Aktiv of the list's rows in list order ("-" for NULL).
    static QStringList states(TfmProbenZuordnen &f)
    {
        QStringList s;
        for (zuordnenRows(&f).First(); !zuordnenRows(&f).Eof(); zuordnenRows(&f).Next()) {
            const TField *st = zuordnenRows(&f).FieldByName(QStringLiteral("Z_Status"));
            const TField *ak = zuordnenRows(&f).FieldByName(QStringLiteral("Z_Aktiv"));
            s << (st->IsNull() ? QStringLiteral("-") : st->AsString()) + QLatin1Char('/') + (ak->IsNull() ? QStringLiteral("-") : ak->AsString());
        }
        zuordnenRows(&f).First();
        return s;
    }
    int tour_ = 0, lab1_ = 0, lab2_ = 0;
    int probe_[3] = {};
};


TEST_P(SampleAssignment, TourModeShowsThePartnerStatesAndJoinsTheTickedRows)
{
    TourBoxes boxes;
    kv::fb::Transaction tr(db(), "test", "tr");
    TfmProbenZuordnen f(nullptr, db(), 5, &tr);
    f.SetMode(true);
    f.SetTour(tour_);
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Labordatei zuordnen"));
    EXPECT_TRUE(kvguitest::ChildNamed<QPushButton>(&f, "btnAuswLabBatch")->isVisible());
    EXPECT_FALSE(kvguitest::ChildNamed<QPushButton>(&f, "btnAuswTour")->isVisible());
    // without a laboratory file the first page stays
    kvguitest::ChildNamed<ThvsWizard>(&f, "wzLabordaten")->ButtonClick(1);
    EXPECT_EQ(kvguitest::ChildNamed<ThvsWizard>(&f, "wzLabordaten")->ActivePage()->objectName(), QStringLiteral("wpAuswahl"));
    EXPECT_EQ(boxes.texts.value(0), QStringLiteral("Es wurde keine Labordatei ausgewählt."));
    f.SetBatchLab(lab2_);
    EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(&f, "edBATCH_LABOR")->text(), QStringLiteral("LAB2.DAT"));
    EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(&f, "edTOUR_NR")->text(), QStringLiteral("7"));
    EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(&f, "edPDATUM")->text(), QStringLiteral("09.03.26"));
    tourShot(&f, QStringLiteral("assignment_tour_page1"));
    kvguitest::ChildNamed<ThvsWizard>(&f, "wzLabordaten")->ButtonClick(1);
    ASSERT_EQ(kvguitest::ChildNamed<ThvsWizard>(&f, "wzLabordaten")->ActivePage()->objectName(), QStringLiteral("wpZuordnen"));
    // no partner / fat from the other file / separated: joinable and ticked
    EXPECT_EQ(states(f), (QStringList{"0/-", "3/-", "1/1"}));
    EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(&f, "grProben")->Model()->RowDisplayText(1, QStringLiteral("Z_Status")), QStringLiteral("anderen Labordaten zugeordnet"));
    EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(&f, "grProben")->Model()->RowDisplayText(0, QStringLiteral("Z_Status")), QStringLiteral("Barcode nicht vorhanden"));
    EXPECT_EQ(kvguitest::ChildNamed<QCheckBox>(&f, "cbZuordnen")->text(), QStringLiteral("Alle deaktivieren"));
    tourShot(&f, QStringLiteral("assignment_tour_page2"));

    // "Alle deaktivieren" unticks the state-1 row only; finishing is then refused
    kvguitest::ChildNamed<QCheckBox>(&f, "cbZuordnen")->click();
    EXPECT_EQ(kvguitest::ChildNamed<QCheckBox>(&f, "cbZuordnen")->text(), QStringLiteral("Alle aktivieren"));
    EXPECT_EQ(states(f), (QStringList{"0/-", "3/-", "1/0"}));
    kvguitest::ChildNamed<ThvsWizard>(&f, "wzLabordaten")->ButtonClick(1);
    EXPECT_EQ(boxes.texts.value(1), QStringLiteral("Es wurden keine Labordaten zugeordnet."));
    EXPECT_NE(f.ModalResult(), mrOk);
    kvguitest::ChildNamed<QCheckBox>(&f, "cbZuordnen")->click();
    EXPECT_EQ(states(f), (QStringList{"0/-", "3/-", "1/1"}));
    kvguitest::ChildNamed<ThvsWizard>(&f, "wzLabordaten")->ButtonClick(1);
    EXPECT_EQ(f.ModalResult(), mrOk);
    // joined in the caller's transaction only
    const int bp3 = batchProbe(lab2_, "70000003");
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1").arg(probe_[2])), 0);
    tr.commit();
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1 and BATCHPROBE=%2").arg(probe_[2]).arg(bp3)), 2);
    EXPECT_EQ(scalar(QStringLiteral("select max(JOB) from KV_PROBE_AWERTE where BATCHPROBE=%1").arg(bp3)).toInt(), 5);
    // the second sample keeps the first file's values
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1 and BATCHPROBE=%2")
                        .arg(probe_[1]).arg(batchProbe(lab1_, "70000002"))), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1 and BATCHPROBE=%2")
                        .arg(probe_[1]).arg(batchProbe(lab2_, "70000002"))), 0);

    // against the first file the joined rows say so and cannot be ticked
    kv::fb::Transaction tr2(db(), "test", "tr2");
    TfmProbenZuordnen g(nullptr, db(), 5, &tr2);
    g.SetMode(true);
    g.SetTour(tour_);
    g.SetBatchLab(lab1_);
    g.show();
    kvguitest::ChildNamed<ThvsWizard>(&g, "wzLabordaten")->ButtonClick(1);
    EXPECT_EQ(states(g), (QStringList{"2/-", "2/-", "0/-"}));
    EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(&g, "grProben")->Model()->RowDisplayText(0, QStringLiteral("Z_Status")), QStringLiteral("Labordatei zugeordnet"));
}

// A tour sample whose fat was typed in by hand (its value has no batch sample) is joinable; a
// file that measures fat again is refused as the sample chooser refuses it, and nothing moves.
TEST_P(SampleAssignment, AJoinThatWouldGiveASecondValueOfAKindIsRefused)
{
    TourBoxes boxes;
    exec(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,BKZ,BGR,JOB) values(gen_id(KV_PROBE_AWERTE,1),%1,1,4.2,2,1,0)")
             .arg(probe_[2]));
    kv::fb::Transaction tr(db(), "test", "tr");
    TfmProbenZuordnen f(nullptr, db(), 5, &tr);
    f.SetMode(true);
    f.SetTour(tour_);
    f.SetBatchLab(lab2_);
    f.show();
    kvguitest::ChildNamed<ThvsWizard>(&f, "wzLabordaten")->ButtonClick(1);
    ASSERT_EQ(kvguitest::ChildNamed<ThvsWizard>(&f, "wzLabordaten")->ActivePage()->objectName(), QStringLiteral("wpZuordnen"));
    EXPECT_EQ(states(f), (QStringList{"0/-", "3/-", "1/1"}));
    kvguitest::ChildNamed<ThvsWizard>(&f, "wzLabordaten")->ButtonClick(1);
    EXPECT_NE(f.ModalResult(), mrOk);
    EXPECT_EQ(boxes.texts.value(0), QStringLiteral("Die Tourenprobe hat schon Analysewerte dieser Analysearten: Fett"));
    tr.commit();
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1").arg(probe_[2])), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where BATCHPROBE=%1 and PROBE is null")
                        .arg(batchProbe(lab2_, "70000003"))), 2);
}

TEST_P(SampleAssignment, LaboratoryModeListsTheFileAndTakesOverThePartnersData)
{
    TourBoxes boxes;
    kv::fb::Transaction tr(db(), "test", "tr");
    TfmProbenZuordnen f(nullptr, db(), 6, &tr);
    f.SetMode(false);
    f.SetBatchLab(lab2_);
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tour zuordnen"));
    EXPECT_FALSE(kvguitest::ChildNamed<QPushButton>(&f, "btnAuswLabBatch")->isVisible());
    kvguitest::ChildNamed<ThvsWizard>(&f, "wzLabordaten")->ButtonClick(1);
    EXPECT_EQ(boxes.texts.value(0), QStringLiteral("Es wurde keine Tour ausgewählt."));
    f.SetTour(tour_);
    kvguitest::ChildNamed<ThvsWizard>(&f, "wzLabordaten")->ButtonClick(1);
    ASSERT_EQ(kvguitest::ChildNamed<ThvsWizard>(&f, "wzLabordaten")->ActivePage()->objectName(), QStringLiteral("wpZuordnen"));
    // both samples of the second file are unjoined and find their tour sample
    EXPECT_EQ(states(f), (QStringList{"1/1", "1/1"}));
    // the rows take over their partner's supplier, sampling and quantity
    zuordnenRows(&f).Last();
    EXPECT_EQ(zuordnenRows(&f).FieldByName(QStringLiteral("MMENGE"))->AsFloat(), 300.0);
    EXPECT_EQ(zuordnenRows(&f).FieldByName(QStringLiteral("PZEIT"))->AsDateTime().time(), QTime(5, 30));
    EXPECT_EQ(zuordnenRows(&f).FieldByName(QStringLiteral("Z_PROBE"))->AsInteger(), probe_[2]);
    tourShot(&f, QStringLiteral("assignment_lab_page2"));
    kvguitest::ChildNamed<ThvsWizard>(&f, "wzLabordaten")->ButtonClick(1);
    EXPECT_EQ(f.ModalResult(), mrOk);
    tr.commit();
    // the separated sample gets the file's values; the second keeps the first file's kinds
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1 and BATCHPROBE=%2")
                        .arg(probe_[2]).arg(batchProbe(lab2_, "70000003"))), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1 and ART=1").arg(probe_[1])), 1);
    EXPECT_TRUE(boxes.texts.size() == 1) << boxes.texts.join('\n').toStdString();
}

// Looking up each row's partner, in either direction, reads the partners of the file or tour at
// hand, not every sample of the years in key order, nor every sample that never got a result.
TEST_P(SampleAssignment, NoStatementReadsTheHistoryInFull)
{
    TourBoxes boxes;
    kv::fb::PlanRecorder recorder;
    for (const bool twMode : {true, false}) {
        kv::fb::Transaction tr(db(), "test", "tr");
        TfmProbenZuordnen f(nullptr, db(), 5, &tr);
        f.SetMode(twMode);
        f.SetTour(tour_);
        f.SetBatchLab(lab2_);
        f.show();
        kvguitest::ChildNamed<ThvsWizard>(&f, "wzLabordaten")->ButtonClick(1);
        ASSERT_EQ(kvguitest::ChildNamed<ThvsWizard>(&f, "wzLabordaten")->ActivePage()->objectName(), QStringLiteral("wpZuordnen")) << twMode;
        EXPECT_FALSE(states(f).isEmpty()) << twMode;
    }
    const QStringList found = HistoryReadsInFull(recorder, HistoryIndexes(db())) + NullEntryLookups(recorder, HistoryIndexHeads(db()));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Embedded, SampleAssignment, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, SampleAssignment, ::testing::Values(FbMode::Server), fbModeName);
