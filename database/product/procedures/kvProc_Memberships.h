#pragma once
// Procedure bodies: dairies, information recipients and memberships by number, membership in a
// period, a dairy's memberships over time, the supplier information and the last-sample cache.
#include "database/schema/hvsIBDef.h"

#include <QString>

namespace kvProc_Memberships {
void Fill(THvsIBDef &def);
// PSQL setting :%4 to a sample's "dd.mm.yy (Tour t/n)" from its date :%1, tour :%2 and number on
// the tanker file :%3 (the date alone without a number; left as it is without a date).
QString SampleTourText(const char *date, const char *tour, const char *pnr, const char *into);
}
