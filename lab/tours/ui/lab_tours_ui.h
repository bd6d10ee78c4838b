#pragma once
// The entry routines of the tour windows, registered with the main window at start.
namespace lab_tours_ui {
void RegisterEntries();
} // namespace lab_tours_ui
