#pragma once
// The entry routines of the supplier information windows, registered with the main window at start.
namespace lab_suppliers_ui {
void RegisterEntries();
} // namespace lab_suppliers_ui
