#pragma once
// The entry routines of the laboratory-batch windows, registered with the main window at start.
namespace lab_batches_ui {
void RegisterEntries();
} // namespace lab_batches_ui
