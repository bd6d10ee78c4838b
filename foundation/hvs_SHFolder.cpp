/*
 * Finds the folders for settings, documents and temporary files, and picks the local, roaming or
 * common application data folder. GetUserAppDataFolder goes through GetAppDataFolder to
 * GetShellFolder, which returns paths with a trailing slash so that names can be appended
 * directly.
 */
#include "foundation/hvs_SHFolder.h"

#include "platform/core/kv_folders.h"

#include <QDir>
#include <QFileInfo>

namespace hvs_SHFolder {

// Path is written only on success; an unknown CSIDL or an empty folder leaves it unchanged.
bool GetShellFolder(int CSIDL, QString &Path)
{
    QString dir;
    switch (CSIDL) {
    case CSIDL_PERSONAL: dir = kv::specialFolder(kv::SpecialFolder::Documents); break;
    case CSIDL_APPDATA: dir = kv::specialFolder(kv::SpecialFolder::RoamingAppData); break;
    case CSIDL_LOCAL_APPDATA: dir = kv::specialFolder(kv::SpecialFolder::LocalAppData); break;
    case CSIDL_COMMON_APPDATA: dir = kv::specialFolder(kv::SpecialFolder::CommonAppData); break;
    default: return false;
    }
    if (dir.isEmpty())
        return false;
    Path = kv::withTrailingSlash(dir);
    return true;
}

QString GetAppDataFolder(bool Common, const QString &Product, const QString &Maker)
{
    int csidl = CSIDL_LOCAL_APPDATA;
    if (Common)
        csidl = CSIDL_COMMON_APPDATA;
    else if (!IsVistaOrLater() || IsRoaming())
        csidl = CSIDL_APPDATA;
    QString path;
    // Without a shell folder the executable's folder is returned, and no maker or product folder
    // is added.
    if (!GetShellFolder(csidl, path) || path.isEmpty())
        return kv::executableFolder();
    // Product counts only together with Maker; without a maker the bare folder is returned.
    if (Maker.isEmpty())
        return path;
    path += Maker + QLatin1Char('/');
    if (!Product.isEmpty())
        path += Product + QLatin1Char('/');
    QDir().mkpath(path);
    return path;
}

QString GetUserAppDataFolder(const QString &Product, const QString &Maker)
{
    return GetAppDataFolder(false, Product, Maker);
}

bool GetMyDocumentsFolder(QString &Path)
{
    return GetShellFolder(CSIDL_PERSONAL, Path);
}

QString GetTempFolder()
{
    return kv::tempFolder();
}

bool IsVistaOrLater()
{
    return true;
}

bool IsRoaming()
{
    // The marker file is looked up once per run, so adding or removing it takes effect at the next
    // start.
    static const bool roaming = QFileInfo::exists(kv::executableFolder() + QStringLiteral("Roaming.hvs"));
    return roaming;
}

} // namespace hvs_SHFolder
