/*
 * Names the archive of a day, forms the server text from a connection file and runs a backup with
 * messages before and after it. BackupToZip checks the folder and hands the work to
 * kvBackup::BackupToArchive; an exception from there passes through, so the closing message
 * appears only after success.
 */
#include "database/tools/Datensicherung.h"

#include "connection/hvsIBConfigFile.h"
#include "database/dm/kvBackup.h"

#include <QDir>
#include <QFileInfo>

namespace Datensicherung {

QString ArchiveName(const QString &folder, const QDate &day)
{
    return QDir(folder).filePath(QStringLiteral("%1_%2.zip").arg(QStringLiteral("Korvanel"), day.toString(QStringLiteral("yyyyMMdd"))));
}

QString ServiceServer(const ThvsIBConfigFile &config)
{
    const QString server = config.DBServer().trimmed();
    if (server.isEmpty())
        return {};
    // A port without a server never gets this far, since an empty server already means a local
    // connection.
    const QString port = config.DBPort().trimmed();
    return port.isEmpty() ? server : server + QLatin1Char('/') + port;
}

QString BackupToZip(const kv::fb::ServiceTarget &target, const QString &database, const QString &folder,
                    const QDate &day, const TLogLine &log)
{
    if (!QFileInfo(folder).isDir())
        throw kv::Exception(QStringLiteral("Das Verzeichnis %1 ist nicht vorhanden").arg(folder));
    const QString archive = ArchiveName(folder, day);
    auto say = [&](const QString &line) {
        // Calling an empty std::function would throw, and log is empty by default.
        if (log)
            log(line);
    };
    say(QStringLiteral("Datensicherung von %1").arg(target.server.isEmpty() ? database : target.server + QLatin1Char(':') + database));
    say(QStringLiteral("nach %1").arg(QDir::toNativeSeparators(archive)));
    const qint64 total = kvBackup::BackupToArchive(target, database, archive, log);
    // Shifting by 10 bits divides by 1024 and rounds down, so 2047 bytes are shown as 1 KB.
    say(QStringLiteral("Datensicherung abgeschlossen: %1 KB gesichert, Archiv %2 KB")
            .arg(total >> 10)
            .arg(QFileInfo(archive).size() >> 10));
    return archive;
}

} // namespace Datensicherung
