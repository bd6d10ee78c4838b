#pragma once
// The entry routines of the tanker and analyser imports ("Datei" > "Datenübernahme"), registered
// with the main window at start.
#include <QString>

namespace kv::fb {
class Database;
}

namespace lab_files_ui {
// Registers TankLabordaten, Tankwagen and Labor on the central data module's database.
void RegisterEntries();
// The dialogs themselves: the tanker frame, the analyser frame, or both in turn; 1 when every
// dialog shown closed with OK (the second one shows only after OK on the first), else 0.
int ShowTankwagen(kv::fb::Database &db, int job, const QString &archiveRoot);
int ShowLabor(kv::fb::Database &db, int job, const QString &archiveRoot);
int ShowTankLabordaten(kv::fb::Database &db, int job, const QString &archiveRoot);
} // namespace lab_files_ui
