#pragma once
// Procedure bodies: dairy, information-recipient and supplier search and selection, the
// municipality directory and the check of an address's state, region and district.
#include "database/schema/hvsIBDef.h"

namespace kvProc_AddressSearch {
void Fill(THvsIBDef &def);
}
