#pragma once
// The entry routines of the tour windows, registered with the main window at start.
namespace kvToursEntries {
void RegisterEntries();
} // namespace kvToursEntries
