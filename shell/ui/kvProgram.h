#pragma once
// The desktop program's start: single-instance guard, connection file, settings, the database
// opened (created or upgraded) behind the wait form, the main window with its login, and after
// the main window has closed the restore program or the downloaded installer.
#include <QString>
#include <QStringList>
#include <functional>

namespace kvProgram {

struct TOptions {
    // The connection file: a name (found as hvsIBConfigFile::FindConfigFile finds it), or an
    // absolute path.
    QString ConfigFile = QStringLiteral("Korvanel.ibconf");
    // Folder of the embedded database a new connection file names; empty: the user's data folder.
    QString DataFolder;
};

// What runs before the program block: the settings file first (in the maker's folder), then the
// product name of the data folders, then two-digit years in short dates.
void InitUnit();

// The connection file the program reads. An absolute path is taken as it is. For a name: the
// user's own file, else the laboratory's beside the programs; when neither exists, a new one
// beside the programs, or the user's own where that folder cannot be written (and always for
// root, whose first start must not take the laboratory's place). A laboratory's file that exists
// but cannot be read raises, naming its owner, group and rights: it is not passed over for a
// database of the user's own.
QString ConfigFilePath(const QString &ConfigFile, const QString &DataFolder);
// When no connection file exists there: writes one that selects the embedded engine with the
// database "Korvanel.fdb" in DataFolder (created). True when it wrote one.
bool EnsureConnectionFile(const QString &Path, const QString &DataFolder);
// The folder of an embedded database the file names (made for the user who starts, as the engine
// makes the file but not its folder).
void EnsureDatabaseFolder(const QString &Path);
// The embedded engine's lock folder (hvsIBConfigFile::PrepareEmbeddedEngine) when the file names an
// embedded database or is missing; a database on a server needs none, so a lock folder another
// user took does not stop its start.
void PrepareEngineFor(const QString &Path);

// The standard password of new users from the settings file, section "Datenbank", key
// "Standardpasswort" (default "korvanel"); it must be read before the schema is built.
QString StandardPasswordSetting();

// The program block; needs the application object. 0 also for a second start, which ends at once.
int Run(const TOptions &Options = {});

// Runs a program block: whatever escapes it is written to stderr and shown in a message box (when
// a window can be shown), and the status is then 1.
int Guarded(const char *Program, const std::function<int()> &Block);

// Starts the program line (program first) without a shell and without waiting.
bool StartDetached(const QStringList &Argv);

} // namespace kvProgram
