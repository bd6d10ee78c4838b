/*
 * Registers the print routines, then one handler per letter window; both handlers ignore their two
 * message parameters and pass the window's Execute result back as the message result.
 */
#include "printing/modules/ui/kvModulesEntries.h"

#include "foundation/kvWindowMessages.h"
#include "printing/modules/dm_PR_Modules.h"
#include "printing/modules/ui/fm_Briefe_erstellen.h"
#include "printing/modules/ui/fm_DrJob_Wiederholung.h"

void kvModulesEntries::RegisterEntries()
{
    dm_PR_Modules::RegisterPrintRoutines();
    using namespace kvWindowMessages;
    Register(TEntry::BriefeErstellen, [](qintptr, qintptr) -> qintptr { return fm_Briefe_erstellen::Execute(); });
    Register(TEntry::DrJobWiederholung, [](qintptr, qintptr) -> qintptr { return fm_DrJob_Wiederholung::Execute(); });
}
