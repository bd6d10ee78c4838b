#pragma once
// The entry routines of the supplier information windows, registered with the main window at start.
namespace kvSuppliersEntries {
void RegisterEntries();
} // namespace kvSuppliersEntries
