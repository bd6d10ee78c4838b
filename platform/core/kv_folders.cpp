/*
 * Finds the folders the program works with, mostly by asking Qt. The executable and temp folders
 * come back with a trailing slash, so a file name can be appended directly; specialFolder and
 * runtimeFolder add none.
 */
#include "platform/core/kv_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kv {

QString withTrailingSlash(const QString &path)
{
    // An empty path stays empty, because adding a slash would turn it into the root folder.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString specialFolder(SpecialFolder folder)
{
    switch (folder) {
    case SpecialFolder::LocalAppData:
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    case SpecialFolder::RoamingAppData:
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    case SpecialFolder::CommonAppData:
        return QStringLiteral("/var/lib");
    case SpecialFolder::Documents:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    return {};
}

QString executableFolder()
{
    // Qt needs the application object to know this path. The fallback resolves the link and drops
    // the last part: /opt/app/prog gives /opt/app/.
    if (QCoreApplication::instance())
        return withTrailingSlash(QCoreApplication::applicationDirPath());
    // Before the application object exists the kernel still knows our executable.
    return withTrailingSlash(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2));
}

QString tempFolder()
{
    return withTrailingSlash(QDir::tempPath());
}

QString runtimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Qt may have no runtime folder to offer; the temp folder then stands in.
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

} // namespace kv
