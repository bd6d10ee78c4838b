#pragma once
// Procedure bodies: the information recipients of a membership or a district, the memberships of a
// recipient, and editing the two link tables.
#include "database/schema/hvsIBDef.h"

namespace kvProc_Recipients {
void Fill(THvsIBDef &def);
}
