#pragma once
// Registers the entry routines of the interchange windows with the main window.
namespace kvInterchangeEntries {
void RegisterEntries();
} // namespace kvInterchangeEntries
