/*
 * Ties the entries for checking, backing up and reorganising the database to their dialogs; each
 * handler ignores its two message parameters and returns what the dialog's Execute() gives back.
 */
#include "database/tools/ui/kvDBTools.h"

#include "database/tools/ui/fm_DB_pruefen.h"
#include "database/tools/ui/fm_Datensicherung.h"
#include "database/tools/ui/fm_Reorganisation.h"
#include "foundation/kvWindowMessages.h"

namespace kvDBTools {

void RegisterEntries()
{
    using namespace kvWindowMessages;
    Register(TEntry::DBPruefen, [](qintptr, qintptr) -> qintptr { return fm_DB_pruefen::Execute(); });
    Register(TEntry::Datensicherung, [](qintptr, qintptr) -> qintptr { return fm_Datensicherung::Execute(); });
    Register(TEntry::Reorganisation, [](qintptr, qintptr) -> qintptr { return fm_Reorganisation::Execute(); });
}

} // namespace kvDBTools
