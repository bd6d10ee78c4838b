#pragma once
// The print modules' routines and the letter windows' entry routines, registered with the list
// module and the main window at start.
namespace kvModulesEntries {
// The print routines of the lists, "Lieferantenbriefe erstellen" and "Wiederholung
// Lieferantenbriefe".
void RegisterEntries();
} // namespace kvModulesEntries
