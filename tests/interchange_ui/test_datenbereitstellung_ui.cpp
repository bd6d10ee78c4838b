// The wizard "Datenbereitstellung Lieferant" off screen on a product database: the start page
// with the count of marked suppliers, the run, and the error page with the suppliers whose file
// was not written. KV_UI_SHOTS keeps the pictures.
#include "interchange/ui/fm_Liefer_Datenbereitstellung.h"

#include "database/product_db.h"
#include "foundation/ui/hvsWizard.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Does nothing unless KV_UI_SHOTS is set, so an ordinary run writes no pictures. The folder is
// made first because saving a picture does not create missing directories.
void KeepProvisionPicture(QWidget *w, const QString &name)
{
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
}

// Gives each test three marked suppliers, 101 to 103, under one dairy, each with one result and
// one value. They differ only in their mailbox entry, so any difference in the outcome comes from
// it.
class ProvisionWindow : public kvtest::FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        path_ = kvtest::freshProductDatabase(fb(), QStringLiteral("bereitstui"));
        p_ = std::make_unique<kvtest::ProductDb>(fb(), path_);
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // database that did not open.
        ASSERT_EQ(p_->open(), iboNone);
        p_->exec("update KV_LABOR set NUMMER=815, ADIS_BEREITST=1 where ID=1");
        p_->exec("insert into KV_ADRESSE(ID,KURZ,JOB) values(7001,'Molkerei',0)");
        p_->exec("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(7001,12,1,'2010-01-01',0)");
        // SQL literals with their own quotes, so that the last one can be a real null: a usable
        // folder name, a name the export cannot create, and no entry.
        const char *boxes[] = {"'hof101'", "'..'", "null"};
        for (int k = 0; k < 3; ++k) {
            // The number fixes every key of a supplier: for k=1 it is 102, giving address and
            // supplier 8102, dairy link 9102 and result 102.
            const int nr = 101 + k;
            p_->exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'Hof',0)").arg(8000 + nr));
            p_->exec(QStringLiteral("insert into KV_LIEFERANT(ID,MOLKEREI,ANMELDUNG,ADIS_BEREITST,ADIS_BEREITST_AKTIV,MAILBOXFACH,JOB) "
                                    "values(%1,7001,'2010-01-01',1,1,%2,0)")
                         .arg(8000 + nr)
                         .arg(QLatin1String(boxes[k])));
            p_->exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) "
                                    "values(%1,7001,%2,%3,'2010-01-01',1,0)")
                         .arg(9000 + nr)
                         .arg(8000 + nr)
                         .arg(nr));
            p_->exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) values(%1,%2,'2017-03-06 06:00',1,0)")
                         .arg(nr)
                         .arg(9000 + nr));
            // One argument fills both %1, so the value has the same ID as the result it belongs
            // to.
            p_->exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,JOB) values(%1,%1,1,4.1,0,0,0)").arg(nr));
        }
    }
    void TearDown() override
    {
        // The product database was built on fb(), so it is released before the base class tears
        // down.
        p_.reset();
        FbTest::TearDown();
    }
    QString path_;
    std::unique_ptr<kvtest::ProductDb> p_;
};

TEST_P(ProvisionWindow, StartExportAndErrorPages)
{
    QTemporaryDir tmp;
    TfmLiefer_Datenbereitstellung form(nullptr, p_->db, tmp.path());
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.Wizard->ActivePage(), form.wpStart);
    EXPECT_EQ(form.pInfo->text(), "Datenbereitstellung für 3 Lieferanten exportieren?");
    KeepProvisionPicture(&form, QStringLiteral("datenbereitstellung_1_start"));
    // This one step runs the whole export: the wizard stops next on the error page because two of
    // the three suppliers failed.
    form.Wizard->GoPage(true);
    QApplication::processEvents();
    EXPECT_EQ(form.Wizard->ActivePage(), form.wpFehler);
    const QStringList lines = form.mFehler->toPlainText().split('\n');
    // Fatal, because the next lines index into the list.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(" - Mailboxfach '..'konnte nicht angelegt werden.")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" - Eintrag Mailboxfach fehlt.")) << lines[1].toStdString();
    EXPECT_EQ(QDir(tmp.filePath("hof101")).entryList(QDir::Files).size(), 1);
    // Only the supplier whose file was written loses its mark, 3 - 1 = 2; the two failed ones stay
    // marked.
    EXPECT_EQ(p_->count("select count(*) from KV_LIEFERANT where ADIS_BEREITST_AKTIV=1"), 2);
    EXPECT_TRUE(form.Wizard->BtnNext()->Button()->isEnabled());
    KeepProvisionPicture(&form, QStringLiteral("datenbereitstellung_2_fehler"));
    form.Wizard->ButtonClick(1);
    EXPECT_EQ(form.ModalResult(), int(mrOk));
}

TEST_P(ProvisionWindow, NoSupplierMarkedHasNoExportPage)
{
    // ADIS_BEREITST stays 1 on all three suppliers, so the start page must go by the active mark
    // alone.
    p_->exec("update KV_LIEFERANT set ADIS_BEREITST_AKTIV=0");
    QTemporaryDir tmp;
    TfmLiefer_Datenbereitstellung form(nullptr, p_->db, tmp.path());
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.pInfo->text(), "Keine Datenbereitstellung vorhanden!");
    EXPECT_FALSE(form.wpExport->RuntimeVisible());
    KeepProvisionPicture(&form, QStringLiteral("datenbereitstellung_0_leer"));
}

KV_FB_INSTANTIATE(ProvisionWindow);

} // namespace
