#pragma once
// The backup into a zip archive: the services API streams the backup through the client straight
// into the entry "Korvanel.fbk" of "Korvanel_yyyymmdd.zip", so that it works alike for the embedded
// engine and a server on another machine, and no backup file lies around unpacked.
#include "platform/fb/kv_fb_services.h"

#include <QDate>
#include <QString>
#include <functional>

class ThvsIBConfigFile;

namespace Datensicherung {

// "<folder>/Korvanel_yyyymmdd.zip"
QString ArchiveName(const QString &folder, const QDate &day);
// The server of a connection file as the services API names it ("host" or "host/port"); empty
// for a local connection.
QString ServiceServer(const ThvsIBConfigFile &config);

using TLogLine = std::function<void(const QString &line)>;

// Backs database (its name as the server sees it) up into the day's archive in folder and returns
// the archive's name. An earlier archive of that name is replaced only by a complete new one; a
// failure raises and leaves no archive behind. The archive is readable by its owner only.
QString BackupToZip(const kv::fb::ServiceTarget &target, const QString &database, const QString &folder,
                    const QDate &day, const TLogLine &log = {});

} // namespace Datensicherung
