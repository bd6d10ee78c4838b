#pragma once
// The entry routines of the laboratory-batch windows, registered with the main window at start.
namespace kvBatchesEntries {
void RegisterEntries();
} // namespace kvBatchesEntries
