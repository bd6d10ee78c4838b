/*
 * Registers the dairy editor under ErfMolkerei, choosing the database at call time and reporting
 * the dialog's outcome as 1 or 0.
 */
#include "shell/addresses/ui/kvAdressenEntries.h"

#include "database/dm/dm_DB.h"
#include "foundation/kvWindowMessages.h"
#include "shell/addresses/ui/fm_ErfMolkerei.h"

void kvAdressenEntries::RegisterEntries(kv::fb::Database *db)
{
    using namespace kvWindowMessages;
    Register(TEntry::ErfMolkerei, [db](qintptr, qintptr id) -> qintptr {
        return TfmErfMolkerei::Execute(db ? *db : dmDB->db, int(id)) ? 1 : 0;
    });
}
