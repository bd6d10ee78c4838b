#pragma once
// The entry routines of the list windows, registered with the main window at start.
namespace kvListsEntries {
// "Einzeldruck", "Sammeldruck", "Listenverwaltung" and freeing the list module, with the printer
// dialog.
void RegisterEntries();
} // namespace kvListsEntries
