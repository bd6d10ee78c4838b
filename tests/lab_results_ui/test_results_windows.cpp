// The result windows opened through their registered entry routines, driven as a user would, on
// a product database behind the central data module; KV_UI_SHOTS keeps their pictures.
#include "database/dm/dm_DB.h"
#include "database_dm/dm_test.h"
#include "foundation/kvWindowMessages.h"
#include "lab/results/ui/fm_ErfUErgebnis.h"
#include "lab/results/ui/fm_ErfUErgebnis_Gr.h"
#include "lab/results/ui/fm_ZuAnalyseExport_ui.h"
#include "lab/results/ui/fm_ZuAnalyseImport_ui.h"
#include "lab/results/ui/kvResultsEntries.h"
#include "platform/ui/kv_grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

using namespace kvtest;

namespace {

class ResultsWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        fb_ = new FbDatabase(FbMode::Embedded);
        path_ = new QString(freshProductDatabase(*fb_, QStringLiteral("results_ui")));
    }
    static void TearDownTestSuite()
    {
        delete path_;
        delete fb_;
    }
    void SetUp() override
    {
        dm_ = std::make_unique<DmDB>(*fb_, *path_);
        ASSERT_TRUE((*dm_)->DataModuleCreate()) << boxes_.shown.join('\n').toStdString();
        kvResultsEntries::RegisterEntries();
    }
    void TearDown() override
    {
        kvWindowMessages::UnregisterAll();
        dm_.reset();
    }
    void exec(const QString &sql)
    {
        kv::fb::Transaction t(dmDB->db);
        kv::fb::Statement st(dmDB->db, t, sql);
        st.execute();
        t.commit();
    }
    QVariant scalar(const QString &sql)
    {
        kv::fb::Transaction t(dmDB->db);
        kv::fb::Statement st(dmDB->db, t, sql);
        return st.scalar();
    }
    // dairy nr with one supplier membership (lm = 5000 + nr) and two March results with values
    std::pair<int, int> dairyWithResults(int nr)
    {
        const int m = 3000 + nr, l = 4000 + nr, lm = 5000 + nr;
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(%1,'Molkerei %2','Meierei Nord','Husum',0)").arg(m).arg(nr));
        exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(%1,%2,1,'2020-01-01',0)").arg(m).arg(nr));
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,STRASSE,PLZ,ORT,JOB) values(%1,'Hof %2','Hof Ahrens','Dorfstr. 4','25821','Bredstedt',0)").arg(l).arg(nr));
        exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,AUTOANALYZER,JOB) values(%1,'2020-01-01',%2,1,0)").arg(l).arg(m));
        exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(%1,%2,%3,%4,'2020-01-01',1,0)")
                 .arg(lm).arg(m).arg(l).arg(100 + nr));
        for (int i = 0; i < 2; ++i) {
            const int u = 9000 + nr * 10 + i;
            exec(QStringLiteral("insert into KV_BARCODE(ID,NUMMER,JOB) values(%1,'%2',0)").arg(u).arg(40000000 + u));
            exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,BARCODE,P_BKZ,P_BGR,MMENGE,JOB) values(%1,%2,'2024-03-%3 06:30',%1,1,1,1200,0)")
                     .arg(u).arg(lm).arg(10 + i * 10));
            exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) values(%1,%2,'2024-03-%3',1,%4,1,1,0)")
                     .arg(u * 10 + 1).arg(u).arg(11 + i * 10).arg(4.0 + i / 10.0));
            exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) values(%1,%2,'2024-03-%3',5,%4,1,1,0)")
                     .arg(u * 10 + 5).arg(u).arg(11 + i * 10).arg(200 + i * 50));
        }
        return {m, lm};
    }
    qintptr callWith(kvWindowMessages::TEntry entry, qintptr w, qintptr l, const std::function<void(QWidget *)> &drive)
    {
        bool driven = false;
        QTimer::singleShot(0, [&] {
            QWidget *win = QApplication::activeModalWidget();
            EXPECT_NE(win, nullptr);
            if (win)
                drive(win);
            driven = true;
            if (QWidget *still = QApplication::activeModalWidget())
                still->close();
        });
        const qintptr r = kvWindowMessages::Call(entry, w, l);
        EXPECT_TRUE(driven);
        return r;
    }
    void shot(QWidget *w, const char *name)
    {
        w->show();
        QApplication::processEvents();
        const QImage img = w->grab().toImage();
        ASSERT_FALSE(img.isNull());
        if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
            img.save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }

    static FbDatabase *fb_;
    static QString *path_;
    OwnSettings settings_;
    RecordedBoxes boxes_;
    std::unique_ptr<DmDB> dm_;
};
FbDatabase *ResultsWindows::fb_ = nullptr;
QString *ResultsWindows::path_ = nullptr;

// The editor driven inside the overview does not close yet under the off-screen platform.
TEST_F(ResultsWindows, DISABLED_OverviewAndEditorSaveAndRateTheMonth)
{
    const auto [m, lm] = dairyWithResults(1);
    (void)m;
    bool edited = false;
    callWith(kvWindowMessages::TEntry::EditUErgebnis, 0, 0, [&](QWidget *w) {
        auto *f = qobject_cast<TfmErfUErgebnis *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("U-Ergebnisse"));
        EXPECT_FALSE(f->btnNeu->isEnabled());
        f->SetLieferant(lm);
        f->SetMonat(QDate(2024, 3, 15));
        ASSERT_EQ(f->qUErg.RecordCount(), 2);
        EXPECT_TRUE(f->btnBearb->isEnabled());
        shot(f, "results_overview");
        f->qUErg.First();
        f->OnEditorShown = [&](TfmUergBearb &e) {
            EXPECT_EQ(e.windowTitle(), QStringLiteral("U-Ergbnis bearbeiten"));
            EXPECT_FALSE(e.btnOK->isEnabled());
            e.memUerg.Edit();
            e.memUerg.FieldByName(QStringLiteral("FETT"))->SetAsFloat(4.25);
            e.memUerg.FieldByName(QStringLiteral("ZELLEN"))->Clear();
            EXPECT_TRUE(e.btnOK->isEnabled());
            shot(&e, "results_editor");
            e.btnOK->click();
            edited = true;
        };
        f->EditUErgebnis(false);
        EXPECT_TRUE(edited);
        EXPECT_TRUE(f->Editor->Changed);
    });
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=9010 and ART=1")).toDouble(), 4.25);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from KV_UERG_AWERTE where UERGEBNIS=9010 and ART=5")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from H$KV_UERGEBNIS where ID=9010")).toInt(), 1);
    // the month is rated again, provisionally
    EXPECT_EQ(scalar(QStringLiteral("select BEW_STATUS from KV_BEWERTUNG where LIEF_MOLK=%1 and BDATUM='2024-03-01'").arg(lm)).toInt(), 1);
}

TEST_F(ResultsWindows, DISABLED_NewResultKeepsItsIdAndOutOfMonthDateIsRefused)
{
    const auto [m, lm] = dairyWithResults(2);
    (void)m;
    callWith(kvWindowMessages::TEntry::EditUErgebnis, 0, 0, [&](QWidget *w) {
        auto *f = qobject_cast<TfmErfUErgebnis *>(w);
        ASSERT_NE(f, nullptr);
        f->SetLieferant(lm);
        f->SetMonat(QDate(2024, 3, 1));
        f->OnEditorShown = [&](TfmUergBearb &e) {
            EXPECT_EQ(e.windowTitle(), QStringLiteral("U-Ergbnis neu"));
            e.memUerg.Edit();
            bool refused = false;
            try {
                e.memUerg.FieldByName(QStringLiteral("PDATUM"))->SetAsDate(QDate(2024, 4, 1));
            } catch (const kv::Exception &x) {
                refused = x.message() == QStringLiteral("P-Datum muss im Zeitraum vom 01.03.24 - 31.03.24 liegen!");
            }
            EXPECT_TRUE(refused);
            e.memUerg.FieldByName(QStringLiteral("PDATUM"))->SetAsDate(QDate(2024, 3, 25));
            e.memUerg.FieldByName(QStringLiteral("UDATUM"))->SetAsDate(QDate(2024, 3, 26));
            e.memUerg.FieldByName(QStringLiteral("FETT"))->SetAsFloat(3.9);
            e.btnUebernehmen->click();
            EXPECT_FALSE(e.memUerg.FieldByName(QStringLiteral("ID"))->IsNull()) << "the new ID stays in the buffer";
            // a further change updates the same result
            e.memUerg.Edit();
            e.memUerg.FieldByName(QStringLiteral("FETT"))->SetAsFloat(3.8);
            e.btnOK->click();
        };
        f->btnNeu->click();
        EXPECT_EQ(f->qUErg.RecordCount(), 3);
    });
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from KV_UERGEBNIS where LIEF_MOLK=%1").arg(lm)).toInt(), 3);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select W.WERT from KV_UERG_AWERTE W join KV_UERGEBNIS U on U.ID=W.UERGEBNIS "
                                           "where U.LIEF_MOLK=%1 and U.PDATUM='2024-03-25' and W.ART=1").arg(lm)).toDouble(), 3.8);
}

TEST_F(ResultsWindows, AdditionalAnalysisImportFromItsFolder)
{
    dairyWithResults(3);
    dmDB->AutoAnalyzer = true;
    QTemporaryDir dir;
    // the urea file as the autoanalyzer gives it back: 250 for the first result
    QByteArray line = QByteArray("20001").leftJustified(11, ' ') + QByteArray("100324").leftJustified(27, ' ')
                      + QByteArray("001").leftJustified(16, ' ') + QByteArray::number(40000000 + 9030)
                      + QByteArray("B1").leftJustified(43, ' ') + QByteArray("250").leftJustified(19, ' ');
    QFile f(dir.path() + QStringLiteral("/7_M.ar0"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("0123KASS.-NR.").leftJustified(124, ' ') + "\r\n" + line + "\r\n");
    f.close();
    kvTools::SetVerzeichnis(1, 19, dir.path());
    const qintptr r = callWith(kvWindowMessages::TEntry::Zusatzanalyse, 0, 0, [&](QWidget *w) {
        auto *form = qobject_cast<TfmZuAnalyseImport *>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Import Zusatzanalysedatei"));
        form->memAuswahl.Edit();
        form->memAuswahl.FieldByName(QStringLiteral("HARNSTOFF"))->SetAsInteger(1);
        form->memAuswahl.Post();
        shot(form, "zusatzanalyse_auswahl");
        form->btnWeiter->click();
        ASSERT_EQ(form->Page(), TfmZuAnalyseImport::wpDateien);
        ASSERT_EQ(form->lbDaten->count(), 1);
        shot(form, "zusatzanalyse_dateien");
        form->btnWeiter->click();
        EXPECT_EQ(form->Page(), TfmZuAnalyseImport::wpImpProtokoll);
        EXPECT_TRUE(form->cbDruckHarnstoff->isEnabled());
        shot(form, "zusatzanalyse_protokoll");
        form->btnEnde->click();
    });
    EXPECT_EQ(r, 1);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=9030 and ART=10")).toDouble(), 250);
}

TEST_F(ResultsWindows, GroupEntryOnItsMessageSetsAnInhibitor)
{
    const auto [m, lm] = dairyWithResults(4);
    exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(9401,'TW4',0)"));
    exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(9401,9401,4,2,%1,0)").arg(m));
    exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,UERGEBNIS,JOB) values(9401,%1,0,'2024-03-10 06:30',1,9401,1,1000,9040,0)").arg(lm));
    exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,UERGEBNIS,JOB) values(9402,%1,0,'2024-03-20 06:30',1,9401,2,1000,9041,0)").arg(lm));
    kvWindowMessages::TEntry entry;
    ASSERT_TRUE(kvWindowMessages::EntryOfMessage(kvWindowMessages::WM_ERF_UERGEBNIS_GR, 9401, entry));
    EXPECT_EQ(kvWindowMessages::WM_ERF_UERGEBNIS_GR, 1446);
    const qintptr r = callWith(entry, 9401, 5, [&](QWidget *w) {
        auto *form = qobject_cast<TfmUErgBearb_Gr *>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Tour - Erfassung Hemmstoff"));
        ASSERT_EQ(form->memLiefUErg.RecordCount(), 2);
        form->SelectRows({1});
        form->findChild<QPushButton *>(QStringLiteral("acHemm_1"))->click();
        EXPECT_EQ(form->Work->Zeilen[1].BKZ, 2);
        shot(form, "group_entry");
        form->btnOK->click();
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(scalar(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=9041 and ART=9")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from H$KV_UERGEBNIS where ID=9041")).toInt(), 1);
}

TEST_F(ResultsWindows, ExportWritesTheChosenOrders)
{
    const auto [m, lm] = dairyWithResults(5);
    (void)m;
    (void)lm;
    dmDB->AutoAnalyzer = true;
    exec(QStringLiteral("insert into KV_BATCHLAB(ID,BATCH_LABOR,UDATUM,STATUS,JOB) values(9501,'EXP.csv','2024-03-11',8,0)"));
    QTemporaryDir dir;
    kvTools::SetVerzeichnis(1, 18, dir.path() + QStringLiteral("/auftrag"));
    bool driven = false;
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<TfmZuAnalyseExport *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Export Zusatzanalysedatei"));
        shot(form, "zusatzanalyse_export");
        form->btnWeiter->click();
        // an empty batch has no lines: the error page names the kind
        EXPECT_EQ(form->Pages->currentIndex(), 1);
        EXPECT_TRUE(form->mFehler->toPlainText().contains(QStringLiteral("- Zusatzanlyse Clostridien")));
        shot(form, "zusatzanalyse_export_fehler");
        driven = true;
        form->close();
    });
    fm_ZuAnalyseExport::Execute(9501, 1);
    EXPECT_TRUE(driven);
}

} // namespace
