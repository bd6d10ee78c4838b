/*
 * Installs the print modules' routines and the standard layouts, and answers a registered window
 * message by opening the layout editor that belongs to a list's key.
 */
#include "printing/modules/dm_PR_Modules.h"

#include "foundation/kvWindowMessages.h"
#include "printing/modules/dm_PR_Layouts.h"
#include "printing/modules/dm_PR_Lieferant.h"
#include "printing/modules/dm_PR_Molkerei.h"
#include "printing/modules/dm_PR_Organisation.h"
#include "printing/modules/dm_PR_Proben.h"
#include "printing/modules/dm_PR_Statistik.h"

namespace dm_PR_Modules {

// True only says that a module was found for the key, not that a layout was changed or saved.
bool EditListLayout(int listeID, int key)
{
    switch (key) {
    case 5: case 8: case 39: case 40:
        dm_PR_Molkerei::PrintUErgebnisJob(listeID);
        return true;
    case 9: case 10: case 11:
        dm_PR_Proben::EditTourLayout(listeID);
        return true;
    case 36: case 37: case 38:
        dm_PR_Proben::EditLabBatchLayout(listeID);
        return true;
    case 53: case 54:
        dm_PR_Molkerei::PrintZuAnalyseJob(listeID);
        return true;
    default:
        return false;
    }
}

void RegisterPrintRoutines()
{
    dm_PR_Molkerei::RegisterPrintRoutines();
    dm_PR_Lieferant::RegisterPrintRoutines();
    dm_PR_Statistik::RegisterPrintRoutines();
    dm_PR_Organisation::RegisterPrintRoutines();
    dm_PR_Layouts::Install();
    // The message carries id and key as qintptr values, so both are narrowed to int, and the bool
    // answer becomes 1 or 0.
    kvWindowMessages::Register(kvWindowMessages::TEntry::ListLayoutEditor,
                               [](qintptr listeID, qintptr key) -> qintptr { return EditListLayout(int(listeID), int(key)) ? 1 : 0; });
}

} // namespace dm_PR_Modules
