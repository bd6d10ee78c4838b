#pragma once
// The service frame of kvHTTPServer on Linux: a foreground process run by a systemd unit.
// INSTALL writes and enables the unit, UNINSTALL disables and removes it, SILENT suppresses the
// messages; the program never listens while it installs.
#include <QString>
#include <QStringList>

namespace kvHTTPServerMain {

inline const QString ServiceName = QStringLiteral("kvhttpserver");
inline const QString DisplayName = QStringLiteral("HTTP-Server für Korvanel");
inline const QString SystemUnitDir = QStringLiteral("/etc/systemd/system");
// The system user (and group) the service runs as; it owns the settings file, mode 0600.
inline const QString ServiceUser = QStringLiteral("kvhttpserver");

struct TCommandLine {
    bool Install = false;
    bool Uninstall = false;
    bool Silent = false;
    QString ConfigFile;    // --config FILE
    QString Instance;      // --instance NAME: a unit of its own, kvhttpserver-NAME
    QString UnitDir = SystemUnitDir; // --unit-dir DIR (systemctl runs only for the system folder)
    QString GrantsUser;    // GRANTS NAME: print the grants script for that database user
    QString Error;         // an argument that was not understood
};

// INSTALL, UNINSTALL, SILENT and GRANTS in any case, with or without a leading "/" or "-".
TCommandLine ParseCommandLine(const QStringList &Arguments);
QString UnitName(const QString &Instance);
// The unit: the service user, restart on failure, the hardening options.
QString UnitText(const QString &Executable, const QString &ConfigFile, const QString &Instance);
// Creates the service user when it is missing and makes the settings file its own, readable by
// it only (when the file exists). Returns a line for the user; raises kv::Exception on failure.
QString GiveSettingsToServiceUser(const QString &ConfigFile);
// Warnings for the program, the settings file and the files and folders it names (TLS key and
// certificate, StartDir) that lie under /home, /root or /tmp, which the unit's ProtectHome and
// PrivateTmp hide from the service: it could not start or serve from there.
QStringList HiddenFromService(const QString &Executable, const QString &ConfigFile);
// Returns the message for the user; raises kv::Exception on failure.
QString Install(const TCommandLine &Line, const QString &Executable);
QString Uninstall(const TCommandLine &Line);

} // namespace kvHTTPServerMain
