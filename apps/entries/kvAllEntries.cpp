#include "apps/entries/kvAllEntries.h"

#include "database/tools/ui/kvDBTools.h"
#include "interchange/ui/kvInterchangeEntries.h"
#include "lab/batches/ui/lab_batches_ui.h"
#include "lab/files/ui/lab_files_ui.h"
#include "lab/rating/ui/kvRatingEntries.h"
#include "lab/results/ui/kvResultsEntries.h"
#include "lab/suppliers/ui/lab_suppliers_ui.h"
#include "lab/tours/ui/lab_tours_ui.h"
#include "printing/lists/ui/dm_Liste_ui.h"
#include "printing/modules/dm_PR_Modules.h"
#include "printing/modules/ui/kvLetterWindows.h"
#include "shell/addresses/ui/kvAdressenEntries.h"
#include "shell/admin/ui/kvAdminEntries.h"
#include "shell/settings/ui/fm_Einstellungen.h"
#include "shell/ui/fm_Passwort.h"

namespace kvAllEntries {

void RegisterAll()
{
    fm_Einstellungen::RegisterEntries(fm_Passwort::Execute);
    dm_Liste_ui::RegisterEntries();
    dm_PR_Modules::RegisterPrintRoutines();
    kvLetterWindows::RegisterEntries();
    kvRatingEntries::RegisterEntries();
    kvDBTools::RegisterEntries();
    lab_files_ui::RegisterEntries();
    kvAdressenEntries::RegisterEntries();
    lab_tours_ui::RegisterEntries();
    kvInterchangeEntries::RegisterEntries();
    kvAdminEntries::RegisterEntries();
    kvResultsEntries::RegisterEntries();
    lab_batches_ui::RegisterEntries();
    lab_suppliers_ui::RegisterEntries();
}

} // namespace kvAllEntries
