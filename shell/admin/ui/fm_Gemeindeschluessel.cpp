/*
 * Shows a wizard with a single page that asks for a folder and passes it to the municipality
 * import on the form's database. The button runs Uebernehmen, which imports behind a wait form,
 * keeps the row count and closes the window with mrOk. Execute builds the form, shows it modally
 * and returns the modal result.
 */
#include "shell/admin/ui/fm_Gemeindeschluessel.h"

#include "database/dm/dm_DB.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/core/kv_progress.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_folderbox.h"
#include "shell/admin/kvGemeindeschluessel.h"

#include <QLabel>
#include <QDir>
#include <QStandardPaths>
#include <QVBoxLayout>

TfmGemeindeschluessel::TfmGemeindeschluessel(kv::fb::Database &db, QWidget *owner) : THvsForm(owner), db_(db)
{
    setObjectName(QStringLiteral("fmGemeindeschluessel"));
    setWindowTitle(QStringLiteral("Gemeindeverzeichnis importieren"));
    setProperty("helpKeyword", QStringLiteral("gemeindeverzeichnis_importieren"));
    resize(480, 220);
    Wizard = new ThvsWizard(this);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Wizard);
    wpDatei = new ThvsWizardPage(Wizard);
    laDatei = new QLabel(QStringLiteral("Auswahl Datei"), wpDatei);
    edVerzeichnis = new kvui::TkvFolderBox(wpDatei);
    edVerzeichnis->setObjectName(QStringLiteral("edVerzeichnis"));
    // the directory file comes as a download: the chooser starts where downloads land, else at home
    QString start = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (start.isEmpty() || !QDir(start).exists())
        start = QDir::homePath();
    edVerzeichnis->setFolder(start + QLatin1Char('/'));
    auto *p = new QVBoxLayout(wpDatei);
    p->addWidget(laDatei);
    p->addWidget(edVerzeichnis);
    p->addStretch();
    Wizard->BtnNext()->SetLast_Caption(QStringLiteral("Übernehmen"));
    Wizard->BtnNext()->SetLast_TAction(true);
    // With one page, the next button is the last button from the start, so its caption reads
    // "Übernehmen" and a click comes here.
    Wizard->OnLastAction = [this](QObject *) { kvui::Guarded([this] { Uebernehmen(); }); };
}

// The count and mrOk are set after the wait form returns. An exception leaving the import skips
// both, so the window stays open and Anzahl() keeps its earlier value, -1 at first.
void TfmGemeindeschluessel::Uebernehmen()
{
    int n = 0;
    hvs_dbtools::RunWithWaitForm([&] {
        kv::SilentProgress progress;
        n = kvGemeindeschluessel::Importieren(db_, edVerzeichnis->folder(), progress, this);
    });
    count_ = n;
    SetModalResult(mrOk);
}

int fm_Gemeindeschluessel::Execute(kv::fb::Database *db)
{
    return hvs_tools::ShowModalAndFree<TfmGemeindeschluessel>([](TfmGemeindeschluessel &) {}, db ? *db : dmDB->db, nullptr);
}
