#pragma once
// The entry routines of the result windows, registered with the main window at start.
namespace kvResultsEntries {
void RegisterEntries();
}
