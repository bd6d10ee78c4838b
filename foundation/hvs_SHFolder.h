#pragma once
// The user's folders. On Linux the shell folders are the XDG folders (see kv_folders.h):
// local application data ~/.local/share, roaming application data ~/.config, common /var/lib.
// Every folder returned here ends with '/'.
#include <QString>

namespace hvs_SHFolder {

// The shell folder ids the programs ask for.
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_APPDATA = 0x001a;
constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;

// False (Path untouched) for an unknown id or when the system names no such folder.
bool GetShellFolder(int CSIDL, QString &Path);

// Common: the folder shared by all users; else the roaming folder with the marker file "Roaming.hvs"
// beside the executable, the local one without. Maker and then Product are appended and created;
// with an empty Maker the shell folder itself (Product ignored). Falls back to the executable's
// folder when there is no shell folder.
QString GetAppDataFolder(bool Common, const QString &Product, const QString &Maker);
QString GetUserAppDataFolder(const QString &Product, const QString &Maker);

bool GetMyDocumentsFolder(QString &Path);
QString GetTempFolder();

// Linux has no Windows versions before Vista: always True.
bool IsVistaOrLater();

// True when "Roaming.hvs" lay beside the executable at the first call; fixed for the run.
bool IsRoaming();

} // namespace hvs_SHFolder
