#pragma once
// The entry routines of the rating windows, registered with the main window at start.
namespace kvRatingEntries {
void RegisterEntries();
}
