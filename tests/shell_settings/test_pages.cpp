// The pages of the settings file and the read-only pages: required address fields, folders,
// printers and the Ghostscript folder, service folders and the database server's versions.
#include "database/product/kvListe.h"
#include "settings_db.h"
#include "shell/settings/ui/fm_Einstellungen.h"
#include "shell/settings/ui/fr_EinstAdresse.h"
#include "shell/settings/ui/fr_EinstDruck.h"
#include "shell/settings/kvServerInfo.h"
#include "shell/settings/ui/fr_FirebirdServer.h"
#include "shell/settings/ui/fr_Service.h"
#include "shell/settings/ui/fr_Verzeichnisse.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_folderbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

class SettingsPages : public SettingsTest {
protected:
    QStringList stored()
    {
        QStringList out;
        kv::fb::Transaction t(other_->db, "test", "t");
        kv::fb::Statement q(other_->db, t, "select FIELD_NAME, STATUS from KV_TAB_EINST where TAB_TYP=1 order by FIELD_NAME");
        q.execute();
        while (q.next())
            out << q.field(0).asString().trimmed() + ":" + q.field(1).asString();
        return out;
    }
    void addRow(int id, const char *field, int status)
    {
        exec(QStringLiteral("insert into KV_TAB_EINST(ID,TAB_TYP,FIELD_NAME,STATUS,JOB) values(%1,1,'%2',%3,0)")
                 .arg(id).arg(field).arg(status));
    }
    // Saves the address page with exactly these fields ticked.
    void saveAddress(const QStringList &ticked)
    {
        TfmEinstellungen dlg;
        ASSERT_TRUE(dlg.SelectNode("Adresse"));
        auto *page = dlg.PageOf<TfrEinstAdresse>();
        for (const kvui::TkvFieldDef &f : TfrEinstAdresse::Fields)
            page->SetChecked(f.FieldName, ticked.contains(f.FieldName));
        dlg.done(mrOk);
    }
};

TEST_P(SettingsPages, RequiredAddressFieldsAreExactlyTheTickedOnes)
{
    // two ticked on an empty table: two rows with status 1
    saveAddress({"KURZ", "ORT"});
    EXPECT_EQ(stored(), (QStringList{"KURZ:1", "ORT:1"}));
    // one of three unticked: its row goes, the others stay
    saveAddress({"KURZ", "ORT", "PLZ"});
    saveAddress({"KURZ", "PLZ"});
    EXPECT_EQ(stored(), (QStringList{"KURZ:1", "PLZ:1"}));
    // a row that is not required becomes required when its field is ticked
    addRow(950, "FAX", 0);
    saveAddress({"KURZ", "PLZ", "FAX"});
    EXPECT_EQ(stored(), (QStringList{"FAX:1", "KURZ:1", "PLZ:1"}));
    // none ticked: no row left, so addresses need nothing
    saveAddress({});
    EXPECT_TRUE(stored().isEmpty());
}

TEST_P(SettingsPages, AddressCancelLeavesTheTable)
{
    addRow(951, "ORT", 1);
    TfmEinstellungen dlg;
    ASSERT_TRUE(dlg.SelectNode("Adresse"));
    auto *page = dlg.PageOf<TfrEinstAdresse>();
    EXPECT_EQ(page->Checked(), QStringList{"ORT"});
    page->SetChecked("ORT", false);
    page->SetChecked("EMAIL", true);
    dlg.done(mrAbort);
    EXPECT_EQ(stored(), QStringList{"ORT:1"});
}

TEST_P(SettingsPages, FoldersAreCheckedAndWrittenToTheSettingsFile)
{
    TempDir folder;
    TfmEinstellungen dlg;
    ASSERT_TRUE(dlg.SelectNode("Verzeichnisse"));
    auto *page = dlg.PageOf<TfrVerzeichnisse>();
    for (const kvui::TkvFieldDef &f : TfrVerzeichnisse::Fields)
        page->Box(f.FieldName)->setFolder(QString());
    page->Box("TWagen")->setFolder("  " + folder.path() + "  ");
    page->Box("MSC")->setFolder(folder.file("fehlt"));
    // a missing folder is offered to be made; refused, the page keeps the user
    boxes_.answer = false;
    EXPECT_FALSE(page->ValidateSettings());
    EXPECT_TRUE(boxes_.has("E: Verzeichnis \"MSC-Dateien\" ist ungültig!")) << boxes_.shown.join('|').toStdString();
    EXPECT_TRUE(boxes_.shown.first().startsWith("Q: Das Verzeichnis")) << boxes_.shown.join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.file("fehlt")));
    // OK keeps the dialog open while the page fails
    dlg.done(mrOk);
    EXPECT_EQ(dlg.result(), mrNone);
    // accepted, it is made and the page passes
    boxes_.answer = true;
    EXPECT_TRUE(page->ValidateSettings());
    EXPECT_TRUE(QFileInfo(folder.file("fehlt")).isDir());
    page->Box("MSC")->setFolder(folder.path());
    page->cbTWagenMolk->setChecked(true);
    dlg.done(mrOk);
    EXPECT_EQ(ini_.ReadString("Verzeichnis", "TWagen", ""), folder.path());
    EXPECT_EQ(ini_.ReadString("Verzeichnis", "MSC", ""), folder.path());
    EXPECT_TRUE(ini_.ReadBool("Verzeichnis", "TWagen Molk", false));
}

TEST_P(SettingsPages, PrinterPageChecksPdfDavidAndGhostscriptFolders)
{
    kvListe::Printers().AvailablePrinters = [] { return QStringList{"Labor-Laser", "Büro"}; };
    const auto restore = qScopeGuard([] { kvListe::Printers().AvailablePrinters = nullptr; });
    ini_.WriteString("Drucker", "Drucker Liste", "Entfernt");
    ini_.WriteString("Drucker", "Drucker Briefe", "Büro");
    TempDir folder, noGs;
    TfmEinstellungen dlg;
    ASSERT_TRUE(dlg.SelectNode("Drucker"));
    auto *page = dlg.PageOf<TfrEinstDruck>();
    // a printer no longer installed shows as the standard printer
    EXPECT_EQ(page->cbListe->currentText(), "(Standarddrucker)");
    EXPECT_EQ(page->cbBriefe->currentText(), "Büro");
    EXPECT_EQ(page->cbListe->count(), 3);
    // never set: Ghostscript from the search path, which passes
    EXPECT_EQ(page->edGhostscript->folder(), "");
    page->edPDF->setFolder("");
    page->edDavid->setFolder("");
    EXPECT_TRUE(page->ValidateSettings()) << boxes_.shown.join('|').toStdString();
    page->edPDF->setFolder(folder.file("fehlt"));
    EXPECT_FALSE(page->ValidateSettings());
    EXPECT_TRUE(boxes_.has("E: Verzeichnis \"Ausgabe PDF-Dateien\" ist ungültig!"));
    page->edPDF->setFolder(folder.path());
    page->edGhostscript->setFolder(noGs.path());
    EXPECT_FALSE(page->ValidateSettings());
    EXPECT_TRUE(boxes_.has(QStringLiteral("E: Programm \"gs\" ist im Verzeichnis \"%1\" nicht vorhanden!").arg(noGs.path())));
    page->edGhostscript->setFolder("");
    ASSERT_FALSE(page->cbDruckauswahl->isChecked());
    page->cbDruckauswahl->click();
    dlg.done(mrOk);
    EXPECT_EQ(dlg.result(), mrOk);
    EXPECT_EQ(ini_.ReadString("Drucker", "Drucker Liste", ""), "(Standarddrucker)");
    EXPECT_EQ(ini_.ReadString("Verzeichnis", "Druck PDF_Datei", ""), folder.path());
    EXPECT_EQ(count("select DRUCKAUSWAHL from KV_NUTZER where SIGNUM='ADM'"), 1);
}

TEST_P(SettingsPages, ServiceShowsTheFoldersAndTheServerItsVersions)
{
    TfmEinstellungen dlg;
    ASSERT_TRUE(dlg.SelectNode("Service"));
    auto *service = dlg.PageOf<TfrService>();
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->Edit("KORVANEL")->text().contains("Halvorsted")) << service->Edit("KORVANEL")->text().toStdString();
    EXPECT_TRUE(QDir(service->Edit("KORVANEL")->text()).exists());
    EXPECT_FALSE(service->Edit("TEMP")->text().isEmpty());
    EXPECT_FALSE(service->Edit("PROGRAMM")->text().isEmpty());
    ASSERT_TRUE(dlg.SelectNode("Service/Datenbankserver"));
    auto *server = dlg.PageOf<TfrFirebirdServer>();
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->Edit("SERVER")->text().contains("3.0")) << boxes_.shown.join('|').toStdString();
    // the implementation as the server names it ("Firebird/Linux/AMD/Intel/x64"), not cut from the version
    EXPECT_TRUE(server->Edit("IMPLEMENTATION")->text().startsWith("Firebird/")) << server->Edit("IMPLEMENTATION")->text().toStdString();
    EXPECT_TRUE(server->Edit("DLL")->text().contains("libfbclient"));
    EXPECT_TRUE(server->Edit("VERSION")->text().startsWith("3.0")) << server->Edit("VERSION")->text().toStdString();
    EXPECT_GT(server->Edit("SERVICE")->text().toInt(), 0) << "the services API's version number";
    // embedded: the local engine; server: through TCP to the connection's server
    EXPECT_EQ(kvServerInfo::TargetOf(dmDB->db).server,
              GetParam() == FbMode::Server ? QStringLiteral("127.0.0.1/") + qEnvironmentVariable("KV_FB_PORT", "3050") : QString());
    KeepPicture(server, QStringLiteral("server_") + (GetParam() == FbMode::Server ? "server" : "embedded"));
    // a service that cannot be reached shows its error; the page stays usable
    boxes_.shown.clear();
    server->ShowVersions({QStringLiteral("127.0.0.1/1"), QStringLiteral("SYSDBA"), QStringLiteral("x")});
    EXPECT_EQ(boxes_.shown.size(), 1);
    EXPECT_TRUE(server->Edit("SERVER")->text().isEmpty());
    EXPECT_FALSE(server->Edit("DLL")->text().isEmpty());
}

} // namespace

KV_FB_INSTANTIATE(SettingsPages);
