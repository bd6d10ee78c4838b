#pragma once
// The entry routines of the tanker and analyser imports, registered with the main window at start.
namespace kvFilesEntries {
// TankLabordaten, Tankwagen and Labor on the central data module's database.
void RegisterEntries();
} // namespace kvFilesEntries
