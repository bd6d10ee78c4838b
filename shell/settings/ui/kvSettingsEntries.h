#pragma once
// The entry routine of "Einstellungen", registered with the main window at start.
#include <functional>

namespace kvSettingsEntries {
// The program's password dialog serves the laboratory page's standard web password.
void RegisterEntries(std::function<bool(bool forUser)> passwortDialog = {});
} // namespace kvSettingsEntries
