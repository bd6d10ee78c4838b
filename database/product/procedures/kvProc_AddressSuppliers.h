#pragma once
// Procedure bodies: the suppliers that an address sees, the search within them and the web login.
#include "database/schema/hvsIBDef.h"

namespace kvProc_AddressSuppliers {
void Fill(THvsIBDef &def);
}
