#pragma once
// The entry routines of the database tools, registered with the main window at start.
namespace kvToolsEntries {
void RegisterEntries();
} // namespace kvToolsEntries
