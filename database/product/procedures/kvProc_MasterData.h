#pragma once
// The procedure bodies of the helpers, login and jobs, addresses, settings, memberships, delivery
// stops, information recipients and the web login, in one call.
#include "database/schema/hvsIBDef.h"

namespace kvProc_MasterData {
void FillAll(THvsIBDef &def);
}
