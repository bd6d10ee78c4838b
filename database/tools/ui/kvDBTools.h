#pragma once
// The entry routines of the database tools, registered with the main window at start.
namespace kvDBTools {
void RegisterEntries();
} // namespace kvDBTools
