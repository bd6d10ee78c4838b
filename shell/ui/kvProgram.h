#pragma once
// The desktop program's start: single-instance guard, connection file, settings, the database
// opened (created or upgraded) behind the wait form, the main window with its login, and after
// the main window has closed the restore program or the downloaded installer.
#include <QString>
#include <QStringList>

namespace kvProgram {

struct TOptions {
    // The connection file: a name beside the executable, or an absolute path.
    QString ConfigFile = QStringLiteral("Korvanel.ibconf");
    // Folder of the embedded database a new connection file names; empty: the user's data folder.
    QString DataFolder;
};

// What runs before the program block: the settings file first (in the maker's folder), then the
// product name of the data folders, then two-digit years in short dates.
void InitUnit();

// The connection file's path for the option (beside the executable for a plain name).
QString ConfigFilePath(const QString &ConfigFile);
// When no connection file exists there: writes one that selects the embedded engine with the
// database "Korvanel.fdb" in DataFolder (created). True when it wrote one.
bool EnsureConnectionFile(const QString &Path, const QString &DataFolder);

// The standard password of new users from the settings file, section "Datenbank", key
// "Standardpasswort" (default "korvanel"); it must be read before the schema is built.
QString StandardPasswordSetting();

// The program block; needs the application object. 0 also for a second start, which ends at once.
int Run(const TOptions &Options = {});

// Starts the program line (program first) without a shell and without waiting.
bool StartDetached(const QStringList &Argv);

} // namespace kvProgram
