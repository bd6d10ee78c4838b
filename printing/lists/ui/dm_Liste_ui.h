#pragma once
// The list module's window side: the program-list menus and the printer dialog.
class QAction;
class QMenu;

namespace dm_Liste_ui {

// Builds a window's program-list menu: one checked item per list of the slot's family (tag =
// list id in the item's data), a separator and the new-list action. Returns the active list, 0
// when none.
int FillProgramListMenu(QMenu &menu, int slot, QAction *chooseAction, QAction *newListAction);

// The printer dialog of the screen output (QPrintDialog).
void InstallPrinterDialog();

} // namespace dm_Liste_ui
