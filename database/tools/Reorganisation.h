#pragma once
// The reorganisation by hand: the parts a user with full rights picks, in their fixed order, each
// in its own transaction. A failed step is reported by name, and the steps after it still run.
#include "database/product/kvInitialData.h"

namespace kv::fb {
class Database;
}

namespace Reorganisation {

struct TAuswahl {
    bool Schluessel = false;
    bool Listen = false;
    bool Regionalschluessel = false;
    bool Any() const { return Schluessel || Listen || Regionalschluessel; }
};

// job: the KV_JOB row stamped on the written rows.
kvInitialData::StepFailures Run(kv::fb::Database &db, int job, const TAuswahl &auswahl);

} // namespace Reorganisation
