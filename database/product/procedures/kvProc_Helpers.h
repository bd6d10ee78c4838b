#pragma once
// Procedure bodies: month arithmetic, zero-padded numbers, key texts, barcodes and article prices.
#include "database/schema/hvsIBDef.h"

namespace kvProc_Helpers {
void Fill(THvsIBDef &def);
}
