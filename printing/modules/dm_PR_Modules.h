#pragma once
// The print modules as the program installs them at start: their routines by list key and the
// shipped standard layouts in the reorganisation.
namespace dm_PR_Modules {
void RegisterPrintRoutines();
} // namespace dm_PR_Modules
