#pragma once
// Procedure bodies: delivery stops of a membership, the readmission month and the supplier status
// on a sampling date.
#include "database/schema/hvsIBDef.h"

namespace kvProc_Stops {
void Fill(THvsIBDef &def);
}
