#include "shell/ui/kvProgram.h"

#include "connection/hvsIBConfigFile.h"
#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvSchema.h"
#include "foundation/Hvs_ini.h"
#include "foundation/hvs_SHFolder.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvs_dbtoolsForm.h"
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_folders.h"
#include "platform/core/kv_format.h"
#include "platform/core/kv_instance_lock.h"
#include "platform/ui/kv_boundary.h"
#include "shell/ui/fm_main.h"
#include "shell/ui/hvsOnlineUpdate.h"
#include "shell/ui/kvWebHelp.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace kvProgram {

void InitUnit()
{
    Hvs_ini::IniFile();
    Hvs_ini::SetProductName(QStringLiteral("Korvanel"));
    QString &fmt = kv::germanSettings().shortDateFormat;
    if (const qsizetype at = fmt.indexOf(QLatin1String("yyyy")); at >= 0)
        fmt.replace(at, 4, QStringLiteral("yy"));
}

QString ConfigFilePath(const QString &ConfigFile)
{
    return QDir::isAbsolutePath(ConfigFile) ? ConfigFile
                                            : kv::executableFolder() + QFileInfo(ConfigFile).fileName();
}

bool EnsureConnectionFile(const QString &Path, const QString &DataFolder)
{
    if (QFileInfo::exists(Path))
        return false;
    QDir().mkpath(DataFolder);
    // no SERVER: the embedded engine opens the file itself
    hvsIBConfigFile::SaveLines(Path, {QStringLiteral("DATABASE=") + QDir(DataFolder).filePath(QStringLiteral("Korvanel.fdb")),
                                      QStringLiteral("USER_NAME=SYSDBA")});
    return true;
}

QString StandardPasswordSetting()
{
    return Hvs_ini::IniFile().ReadString(QStringLiteral("Datenbank"), QStringLiteral("Standardpasswort"),
                                         QString::fromLatin1(kvSchema::DefaultStandardPassword));
}

bool StartDetached(const QStringList &Argv)
{
    return !Argv.isEmpty() && QProcess::startDetached(Argv.first(), Argv.mid(1));
}

int Run(const TOptions &Options)
{
    QApplication::setApplicationName(QStringLiteral("Korvanel"));
    // no display name: the window system would add it to every title that names the program already

    // a second start ends here, before it touches the database
    kv::InstanceLock instance(QStringLiteral("Halvorsted") + QStringLiteral("Korvanel"));
    if (!instance.tryLock())
        return 0;

    const QString configPath = ConfigFilePath(Options.ConfigFile);
    const QString dataFolder = Options.DataFolder.isEmpty()
                                   ? hvs_SHFolder::GetUserAppDataFolder(QStringLiteral("Korvanel"), Hvs_ini::MakerName())
                                   : Options.DataFolder;
    EnsureConnectionFile(configPath, dataFolder);
    kvSchema::SetStandardPassword(StandardPasswordSetting());

    hvs_dbtools::InstallWaitForm();
    kvWebHelp::Install();

    // the one data module of the program; its start shows what became of the database
    dm_DB_ui::InstallMessageBoxes();
    dm_DB_ui::InstallListStyles();
    TdmDB dm;
    dm.SetConfigFile(QDir::isAbsolutePath(Options.ConfigFile) ? configPath : QFileInfo(configPath).fileName());
    dm.SetSchemaFiller(kvSchema::Fill);
    if (!dm.DataModuleCreate())
        return 1;

    QStringList restore;
    int rc = 0;
    {
        TfmMain fmMain(nullptr);
        kvui::SetMainForm(&fmMain);
        QObject::connect(&fmMain, &QDialog::finished, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        fmMain.showMaximized();
        rc = QApplication::exec();
        restore = fmMain.RestoreCommand();
        kvui::SetMainForm(nullptr);
    }
    dm.DataModuleDestroy();
    if (!restore.isEmpty() && !StartDetached(restore))
        HVS_Str::ShowError(QStringLiteral("Das Programm zur Datenrücksicherung ist nicht installiert !"));
    hvsOnlineUpdate::RunAtProgramEnd();
    return rc;
}

} // namespace kvProgram
