#pragma once
// The list module's window side: the program-list menus, the printer dialog, and the entry
// routines of the list windows registered with the main window.
class QAction;
class QMenu;

namespace dm_Liste_ui {

// Builds a window's program-list menu: one checked item per list of the slot's family (tag =
// list id in the item's data), a separator and the new-list action. Returns the active list, 0
// when none.
int FillProgramListMenu(QMenu &menu, int slot, QAction *chooseAction, QAction *newListAction);

// The printer dialog of the screen output (QPrintDialog).
void InstallPrinterDialog();

// "Einzeldruck", "Sammeldruck", "Listenverwaltung" and freeing the list module, with the printer
// dialog: one call of the program block at start.
void RegisterEntries();

} // namespace dm_Liste_ui
