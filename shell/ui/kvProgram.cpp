#include "shell/ui/kvProgram.h"

#include "connection/hvsIBConfigFile.h"
#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvIndexStatistics.h"
#include "database/product/kvSchema.h"
#include "foundation/Hvs_ini.h"
#include "foundation/hvs_SHFolder.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvs_dbtoolsForm.h"
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_folders.h"
#include "platform/core/kv_format.h"
#include "platform/core/kv_instance_lock.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_name.h"
#include "platform/fb/kv_fb_stop.h"
#include "platform/ui/kv_boundary.h"
#include "shell/ui/fm_main.h"
#include "shell/ui/hvsOnlineUpdate.h"
#include "shell/ui/kvWebHelp.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kvProgram {

void InitUnit()
{
    Hvs_ini::IniFile();
    Hvs_ini::SetProductName(QStringLiteral("Korvanel"));
    QString &fmt = kv::germanSettings().shortDateFormat;
    if (const qsizetype at = fmt.indexOf(QLatin1String("yyyy")); at >= 0)
        fmt.replace(at, 4, QStringLiteral("yy"));
}

namespace {

QString groupName(gid_t gid)
{
    const struct group *g = ::getgrgid(gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);
}

bool inGroup(gid_t gid)
{
    if (::getegid() == gid)
        return true;
    const int n = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(size_t(std::max(n, 0)));
    return n > 0 && ::getgroups(n, groups.data()) == n && std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// What keeps this user from reading the laboratory's file, as the administrator can mend it.
QString unreadableText(const QString &file)
{
    const QString group = hvsIBConfigFile::LaboratoryGroup();
    struct stat st{};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return QStringLiteral("Die Verbindungsdatei \"%1\" kann nicht gelesen werden: %2")
            .arg(file, QString::fromLocal8Bit(std::strerror(errno)));
    const QString rights = QStringLiteral("Eigentümer %1, Gruppe %2, Rechte %3")
                               .arg(hvsIBConfigFile::UserName(st.st_uid), groupName(st.st_gid))
                               .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    if (groupName(st.st_gid) == group && (st.st_mode & S_IRGRP) && !inGroup(st.st_gid))
        return QStringLiteral("Die Verbindungsdatei \"%1\" (%2) kann nicht gelesen werden. Nutzer des Labors gehören "
                              "der Gruppe \"%3\" an, die sie lesen darf; \"%4\" gehört ihr nicht an.")
            .arg(file, rights, group, hvsIBConfigFile::UserName(::geteuid()));
    return QStringLiteral("Die Verbindungsdatei \"%1\" (%2) kann von \"%3\" nicht gelesen werden. Die Datei des Labors "
                          "gehört root und der Gruppe \"%4\" mit den Rechten 0640; so schreibt sie "
                          "\"sudo Brevikon -i --force\" neu.")
        .arg(file, rights, hvsIBConfigFile::UserName(::geteuid()), group);
}

} // namespace

QString ConfigFilePath(const QString &ConfigFile, const QString &DataFolder)
{
    if (QDir::isAbsolutePath(ConfigFile)) {
        EnsureConnectionFile(ConfigFile, DataFolder);
        return ConfigFile;
    }
    const QString found = hvsIBConfigFile::FindConfigFile(ConfigFile);
    if (!found.isEmpty()) {
        if (!QFileInfo(found).isReadable())
            throw kv::Exception(unreadableText(found));
        return found;
    }
    // A program folder of the user's own (a build, a copy in his home) takes the file beside it.
    // Root's first start does not: the file beside the programs is the laboratory's, which only
    // Brevikon writes, in the form every member of the laboratory reads.
    const QString laboratory = hvsIBConfigFile::LaboratoryConfigFile(ConfigFile);
    if (::geteuid() != 0 && QFileInfo(QFileInfo(laboratory).absolutePath()).isWritable()) {
        try {
            EnsureConnectionFile(laboratory, DataFolder);
            return laboratory;
        } catch (const kv::Exception &) {
            // the user's own then
        }
    }
    const QString own = hvsIBConfigFile::UserConfigFile(ConfigFile);
    QDir().mkpath(QFileInfo(own).absolutePath());
    EnsureConnectionFile(own, DataFolder);
    return own;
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

namespace {

// The database the connection file names, empty when it lies on a server ("SERVER=", or
// "host:path" in DATABASE).
QString embeddedDatabase(const QString &Path)
{
    const QStringList lines = hvsIBConfigFile::ReadLines(Path);
    const QString database = hvsIBConfigFile::ExpandUserFolders(hvsIBConfigFile::ListValue(lines, QStringLiteral("DATABASE")));
    if (!hvsIBConfigFile::ListValue(lines, QStringLiteral("SERVER")).isEmpty()
        || !kv::fb::splitDatabaseName(database).server.isEmpty())
        return {};
    return database;
}

} // namespace

void EnsureDatabaseFolder(const QString &Path)
{
    // a server's folders are its own
    // resolved first: an empty folder under the name as read must not stand beside the database
    // that a start reading the file as Windows-1252 made
    const QString database = hvsIBConfigFile::ExistingDatabaseName(Path, QString(), embeddedDatabase(Path));
    if (!QDir::isAbsolutePath(database))
        return;
    QDir().mkpath(QFileInfo(database).absolutePath());
}

void PrepareEngineFor(const QString &Path)
{
    if (!QFileInfo::exists(Path) || !embeddedDatabase(Path).isEmpty())
        hvsIBConfigFile::PrepareEmbeddedEngine();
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
    const QString dataFolder = Options.DataFolder.isEmpty()
                                   ? hvs_SHFolder::GetUserAppDataFolder(QStringLiteral("Korvanel"), Hvs_ini::MakerName())
                                   : Options.DataFolder;
    const QString configPath = ConfigFilePath(Options.ConfigFile, dataFolder);
    // before the client library is used (below), which takes the engine's lock folder once
    PrepareEngineFor(configPath);
    TdmDB *dataModule = nullptr;
    const kv::fb::EndOnStopSignals ending([&dataModule] {
        // what no window has committed goes: every open transaction is rolled back. The statistics
        // job ends first: the attachment's end would cut its own off amid a table
        if (dataModule) {
            kvIndexStatistics::StopBackground(dataModule->db);
            dataModule->db.Close();
        }
    });

    EnsureDatabaseFolder(configPath);
    kvSchema::SetStandardPassword(StandardPasswordSetting());

    hvs_dbtools::InstallWaitForm();
    kvWebHelp::Install();

    // the one data module of the program; its start shows what became of the database
    dm_DB_ui::InstallMessageBoxes();
    dm_DB_ui::InstallListStyles();
    TdmDB dm;
    dataModule = &dm;
    const auto forget = qScopeGuard([&dataModule] { dataModule = nullptr; });
    dm.SetConfigFile(configPath);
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

int Guarded(const char *Program, const std::function<int()> &Block)
{
    try {
        return Block();
    } catch (...) {
        const QString text = kvui::ExceptionMessage(std::current_exception());
        std::fprintf(stderr, "%s: %s\n", Program, text.isEmpty() ? "abgebrochen" : text.toLocal8Bit().constData());
        std::fflush(stderr);
        kvui::HandleException(std::current_exception());
        return 1;
    }
}

} // namespace kvProgram
