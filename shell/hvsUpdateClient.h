#pragma once
// The headless half of the online update: the channel addresses and credentials from the
// settings file, the index file "update.log", the comparison with the running program, the
// download into a private temporary folder with size and checksum check, and the installer kept
// for the end of the program.
//
// Settings file, section "Online-Update": "Proxy", "HTTP-Proxy", "Proxy-Port", "Update Typ"
// (channel index), "Server Release"/"Server Erprober"/"Server Entwickler" (http:// or https://
// addresses), "Benutzer"/"Passwort" (basic authentication, defaults "updateserver"/"kolu58"),
// "Installationsprogramm" (the program started at program end with the installer's path; empty:
// the downloaded file itself is started).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class ThvsIniFile;

namespace hvsUpdateClient {

enum TChannel { chRelease = 0, chErprober = 1, chEntwickler = 2 };

struct TProxy {
    bool Use = false;
    QString Host;
    int Port = 80;
};

// Where and how the update server is reached.
struct TServer {
    QString BaseUrl; // channel address without trailing "/"
    QString User;
    QString Password;
    TProxy Proxy;
};

// The channel's address, credentials and proxy from the settings file.
TServer ServerFromIni(const ThvsIniFile &Ini, TChannel Channel);
// "<base>/<product folder>/<file>", on the release channel "<base>/<file>".
QString FileUrl(const TServer &Server, TChannel Channel, const QString &ProductFolder, const QString &FileName);

// The index entry of one file.
struct TIndexEntry {
    bool Found = false;
    qint64 Size = 0;
    QDateTime Date; // invalid when missing
    QString Version;
    QByteArray Sha256; // lower-case hex, empty when missing
};
// The "File" child with the name (any case) of the first "Files" element anywhere.
TIndexEntry ParseIndex(const QByteArray &Xml, const QString &FileName);

enum TVerdict { vdRecommended, vdPossible, vdImpossible };
// Versions first; equal versions: the offered day later recommends, the same day allows.
TVerdict Compare(const QString &InstalledVersion, const QDate &InstalledDate, const QString &OfferedVersion,
                 const QDate &OfferedDate);

// Received bytes and expected total (-1 unknown); returns false to cancel the transfer.
using TProgress = std::function<bool(qint64 Received, qint64 Total)>;

// GET of the address with basic authentication; HTTPS certificates are checked against the
// system's authorities and the host name. Raises kv::Exception on a network error or an answer
// other than 200 (300 and 301 give their body). The password is never part of a message.
QByteArray Fetch(const TServer &Server, const QString &Url, const TProgress &Progress = {});

// Downloads into a new private folder (mode 0700) below the temporary folder and checks size and
// checksum. On success the file's path; otherwise the file is deleted and the result is empty.
QString Download(const TServer &Server, const QString &Url, const QString &FileName, const TIndexEntry &Entry,
                 const TProgress &Progress = {});

// The installer kept for the end of the program (empty: none).
QString KeptInstaller();
void SetKeptInstaller(const QString &Path);
// The program line that starts the kept installer: the configured program followed by the
// path, or the path alone. Empty without a kept installer.
QStringList InstallerCommand(const ThvsIniFile &Ini);
// Starts the kept installer without waiting (once) and forgets it; false when it could not start.
bool RunKeptInstaller(const ThvsIniFile &Ini);

// Lower-case hex SHA-256 of the file; empty when it cannot be read.
QByteArray FileSha256(const QString &Path);

} // namespace hvsUpdateClient
