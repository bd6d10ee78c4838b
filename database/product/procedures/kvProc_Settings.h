#pragma once
// Procedure bodies: an address with its type and numbers, a dairy's master data, and the settings
// of laboratory, dairy and supplier as they apply.
#include "database/schema/hvsIBDef.h"

namespace kvProc_Settings {
void Fill(THvsIBDef &def);
}
