/*
 * Runs the selected parts one after another on a single TdmReorganisation and gathers their
 * failures in one list, which stays empty when nothing is selected.
 */
#include "database/tools/Reorganisation.h"

#include "database/product/dm_Reorganisation.h"

namespace Reorganisation {

kvInitialData::StepFailures Run(kv::fb::Database &db, int job, const TAuswahl &auswahl)
{
    TdmReorganisation dm(db, job);
    kvInitialData::StepFailures result;
    if (auswahl.Schluessel)
        result.failures << dm.ReorganiseKeys().failures;
    if (auswahl.Listen)
        result.failures << dm.ReorganiseLists().failures;
    if (auswahl.Regionalschluessel)
        result.failures << dm.CorrectRegionalKeys().failures;
    return result;
}

} // namespace Reorganisation
