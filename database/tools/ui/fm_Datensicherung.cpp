/*
 * Asks for a folder in a wizard and writes a backup of the database into a zip archive there.
 * Execute takes server, user and database name from the open connection and its configuration, and
 * the constructor fills the folder box from the settings. Leaving the first page checks and stores
 * the folder; the last action then calls Start, which streams the progress into the memo and
 * closes the dialog on success.
 */
#include "database/tools/ui/fm_Datensicherung.h"

#include "database/product/kvTools.h"

#include "database/dm/dm_DB.h"
#include "database/tools/Datensicherung.h"
#include "foundation/Hvs_ini.h"
#include "foundation/hvs_SHFolder.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_folderbox.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Verzeichnis() reads and the first page writes under this pair, so changing either name loses the
// folder a user has already stored.
const QString kSection = QStringLiteral("Datensicherung");
const QString kKey = QStringLiteral("Verzeichnis");
} // namespace

TfmDatensicherung::TfmDatensicherung(QWidget *owner, const kv::fb::ServiceTarget &target, const QString &database,
                                     std::function<QDate()> today)
    : THvsForm(owner), target_(target), database_(database), today_(std::move(today))
{
    setObjectName(QStringLiteral("fmDatensicherung"));
    setWindowTitle(QStringLiteral("Datensicherung"));
    setProperty("helpKeyword", QStringLiteral("datensicherung"));
    resize(480, 300);
    Wizard = new ThvsWizard(this);
    Wizard->setObjectName(QStringLiteral("Wizard"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Wizard);

    wpVerzeichnis = new ThvsWizardPage(Wizard);
    wpVerzeichnis->setObjectName(QStringLiteral("wpVerzeichnis"));
    laVerzeichnis = new QLabel(QStringLiteral("&Verzeichnis Datensicherung"), wpVerzeichnis);
    edVerzeichnis = new kvui::TkvFolderBox(wpVerzeichnis);
    edVerzeichnis->setObjectName(QStringLiteral("edVerzeichnis"));
    laVerzeichnis->setBuddy(edVerzeichnis->edit());
    edVerzeichnis->setFolder(fm_Datensicherung::Verzeichnis());
    auto *p1 = new QVBoxLayout(wpVerzeichnis);
    p1->addWidget(laVerzeichnis);
    p1->addWidget(edVerzeichnis);
    p1->addStretch();

    wpAusgabe = new ThvsWizardPage(Wizard);
    wpAusgabe->setObjectName(QStringLiteral("wpAusgabe"));
    mmAusgabe = new QPlainTextEdit(wpAusgabe);
    mmAusgabe->setObjectName(QStringLiteral("mmAusgabe"));
    mmAusgabe->setReadOnly(true);
    auto *p2 = new QVBoxLayout(wpAusgabe);
    p2->addWidget(mmAusgabe);

    Wizard->BtnNext()->SetLast_Caption(QStringLiteral("Start"));
    Wizard->BtnNext()->SetLast_TAction(true);
    // The folder is stored when the page is left, not after the backup, so it is remembered even
    // if the backup then fails. cleanPath only tidies the stored text, for example "D:/a/../b"
    // becomes "D:/b"; Start reads the box again.
    wpVerzeichnis->OnChanging = [this](QObject *, bool &allow) {
        const QString folder = edVerzeichnis->folder().trimmed();
        // a missing folder keeps the page without a word: the box shows what is wrong
        allow = !folder.isEmpty() && QFileInfo(folder).isDir();
        if (allow)
            Hvs_ini::IniFile().WriteString(kSection, kKey, QDir::cleanPath(folder));
    };
    Wizard->OnLastAction = [this](QObject *) { kvui::Guarded([this] { Start(); }); };
}

void TfmDatensicherung::Start()
{
    Wizard->SetFinished(true);
    // The backup runs inside this one call and keeps the event loop waiting, so repaint draws each
    // line at once instead of all of them at the end.
    auto add = [this](const QString &line) {
        mmAusgabe->appendPlainText(line);
        mmAusgabe->repaint();
    };
    try {
        // The date is asked for here and not when the dialog opens, so a dialog left open past
        // midnight uses the new day. archive_ is assigned only when the backup returns; after an
        // exception it keeps its earlier value.
        archive_ = Datensicherung::BackupToZip(target_, database_, edVerzeichnis->folder().trimmed(), today_(), add);
    } catch (const std::exception &e) {
        // the page stays with what the backup said so far; the error box follows
        add(QString::fromUtf8(e.what()));
        throw;
    }
    HVS_Str::ShowInfo(QStringLiteral("Es wurde eine Datensicherung nach\n%1\ngesichert").arg(QDir::toNativeSeparators(archive_)));
    SetModalResult(mrOk);
}

namespace fm_Datensicherung {

QString Verzeichnis()
{
    return kvTools::ReadFolderSetting(Hvs_ini::IniFile(), kSection, kKey, kvTools::DatensicherungStandard());
}

int Execute()
{
    const ThvsIBConfigFile &config = dmDB->db.ConfigFile();
    kv::fb::ServiceTarget target;
    target.server = Datensicherung::ServiceServer(config);
    target.user = dmDB->db.userName();
    target.password = dmDB->db.password();
    return hvs_tools::ShowModalAndFree<TfmDatensicherung>([](TfmDatensicherung &) {}, nullptr, target, config.DBName(), dmDB->Today);
}

} // namespace fm_Datensicherung
