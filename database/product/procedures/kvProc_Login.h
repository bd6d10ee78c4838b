#pragma once
// Procedure bodies: login and the day's job, the session start, print and processing jobs, and the
// users' grid layouts and list choices.
#include "database/schema/hvsIBDef.h"

namespace kvProc_Login {
void Fill(THvsIBDef &def);
}
