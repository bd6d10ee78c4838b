#pragma once
// What a database holds besides its schema: the seed rows that the other tables and procedures
// rely on, and the removal of objects that older schemas had. The central data module calls them
// after opening, with the reorganisation (dm_Reorganisation).
#include "database/schema/hvsIBDef.h"

#include <QString>
#include <QStringList>

namespace kv::fb {
class Database;
class Transaction;
} // namespace kv::fb

namespace kvInitialData {

// The outcome of a run of independent steps: each failed step with its error.
struct StepFailures {
    QStringList failures; // "<step>: <message>"
    bool ok() const { return failures.isEmpty(); }
};

// Seeds a new database in one transaction and commits. A failing statement rolls everything
// back and raises, so that the next start seeds again from scratch.
void CreateInitialData(kv::fb::Transaction &tr);
// Whether the seed rows are missing: a creation that failed or was killed before seeding leaves a
// database that every start must seed, not only the one that created it.
bool SeedRowsMissing(kv::fb::Transaction &tr);

// Drops the objects of older schemas that still exist. A failure is rolled back, logged and
// returned.
StepFailures DropObsoleteObjects(kv::fb::Transaction &tr);

// = dm_Reorganisation::RunReorganisation
StepFailures RunReorganisation(kv::fb::Database &db, int job);

} // namespace kvInitialData
