#pragma once
// The print modules as the program installs them at start: their routines by list key, the
// layout editors of the organisation lists and the shipped standard layouts in the reorganisation.
namespace dm_PR_Modules {
void RegisterPrintRoutines();
// The layout editor of the module owning the key (results of the last job, tour, laboratory
// file, additional analyses); false for keys no module edits this way.
bool EditListLayout(int listeID, int key);
} // namespace dm_PR_Modules
