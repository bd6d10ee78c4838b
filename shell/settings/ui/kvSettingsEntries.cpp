/*
 * Hands the password dialog to the laboratory page and registers the handler that opens the
 * settings dialog; without an argument the stored function is empty.
 */
#include "shell/settings/ui/kvSettingsEntries.h"

#include "foundation/kvWindowMessages.h"
#include "shell/settings/ui/fm_Einstellungen.h"
#include "shell/settings/ui/fr_Labor.h"

void kvSettingsEntries::RegisterEntries(std::function<bool(bool forUser)> passwortDialog)
{
    fr_Labor::PasswortDialog = std::move(passwortDialog);
    kvWindowMessages::Register(kvWindowMessages::TEntry::Einstellungen, [](qintptr, qintptr) -> qintptr { return fm_Einstellungen::Execute(); });
}
