#pragma once
// Procedure bodies: dairies, information recipients and memberships by number, membership in a
// period, a dairy's memberships over time, the supplier information and the last-sample cache.
#include "database/schema/hvsIBDef.h"

namespace kvProc_Memberships {
void Fill(THvsIBDef &def);
}
