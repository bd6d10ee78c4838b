#include "printing/modules/dm_PR_Modules.h"

#include "printing/modules/dm_PR_Layouts.h"
#include "printing/modules/dm_PR_Lieferant.h"
#include "printing/modules/dm_PR_Molkerei.h"
#include "printing/modules/dm_PR_Organisation.h"
#include "printing/modules/dm_PR_Statistik.h"

namespace dm_PR_Modules {

void RegisterPrintRoutines()
{
    dm_PR_Molkerei::RegisterPrintRoutines();
    dm_PR_Lieferant::RegisterPrintRoutines();
    dm_PR_Statistik::RegisterPrintRoutines();
    dm_PR_Organisation::RegisterPrintRoutines();
    dm_PR_Layouts::Install();
}

} // namespace dm_PR_Modules
