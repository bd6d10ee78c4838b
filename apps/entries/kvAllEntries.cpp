/*
 * Calls the RegisterEntries routine of each included subsystem in turn, on the caller's thread and
 * without a check of its own for a second call. A new subsystem needs both its include and its
 * line in RegisterAll.
 */
#include "apps/entries/kvAllEntries.h"

#include "database/tools/ui/kvToolsEntries.h"
#include "interchange/ui/kvInterchangeEntries.h"
#include "lab/batches/ui/kvBatchesEntries.h"
#include "lab/files/ui/kvFilesEntries.h"
#include "lab/rating/ui/kvRatingEntries.h"
#include "lab/results/ui/kvResultsEntries.h"
#include "lab/suppliers/ui/kvSuppliersEntries.h"
#include "lab/tours/ui/kvToursEntries.h"
#include "printing/lists/ui/kvListsEntries.h"
#include "printing/modules/ui/kvModulesEntries.h"
#include "shell/addresses/ui/kvAddressesEntries.h"
#include "shell/admin/ui/kvAdminEntries.h"
#include "shell/settings/ui/kvSettingsEntries.h"
#include "shell/ui/fm_Passwort.h"

namespace kvAllEntries {

void RegisterAll()
{
    // The settings entries take the password window's Execute as a function argument, so the two
    // subsystems are joined here; the other registrations take nothing.
    kvSettingsEntries::RegisterEntries(fm_Passwort::Execute);
    kvListsEntries::RegisterEntries();
    kvModulesEntries::RegisterEntries();
    kvRatingEntries::RegisterEntries();
    kvToolsEntries::RegisterEntries();
    kvFilesEntries::RegisterEntries();
    kvAddressesEntries::RegisterEntries();
    kvToursEntries::RegisterEntries();
    kvInterchangeEntries::RegisterEntries();
    kvAdminEntries::RegisterEntries();
    kvResultsEntries::RegisterEntries();
    kvBatchesEntries::RegisterEntries();
    kvSuppliersEntries::RegisterEntries();
}

} // namespace kvAllEntries
