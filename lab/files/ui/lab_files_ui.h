#pragma once
// The tanker and analyser imports ("Datei" > "Datenübernahme") as dialogs; kvFilesEntries
// registers them with the main window at start.
#include <QString>

namespace kv::fb {
class Database;
}

namespace lab_files_ui {
// The tanker frame, the analyser frame, or both in turn; 1 when every
// dialog shown closed with OK (the second one shows only after OK on the first), else 0.
int ShowTankwagen(kv::fb::Database &db, int job, const QString &archiveRoot);
int ShowLabor(kv::fb::Database &db, int job, const QString &archiveRoot);
int ShowTankLabordaten(kv::fb::Database &db, int job, const QString &archiveRoot);
} // namespace lab_files_ui
