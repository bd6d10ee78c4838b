#pragma once
// Procedure bodies: deleting or deactivating master data, undoing a membership's last change,
// the memberships of a dairy merger and removing a dairy's data from a month on.
#include "database/schema/hvsIBDef.h"

namespace kvProc_MasterDelete {
void Fill(THvsIBDef &def);
}
