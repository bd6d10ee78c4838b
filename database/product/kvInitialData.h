#pragma once
// What a database holds besides its schema: the seed rows of a new database, the removal of
// objects that older schemas had, and the key part of the reorganisation, which writes the
// constant key tables into the database. The central data module calls them after opening.
#include <QString>
#include <QStringList>

namespace kv::fb {
class Database;
class Transaction;
} // namespace kv::fb

namespace kvInitialData {

// Seeds a new database in one transaction and commits. A failing statement rolls everything
// back and raises, so that the next start seeds again from scratch.
void CreateInitialData(kv::fb::Transaction &tr);

// The outcome of a run of independent steps: each failed step with its error.
struct StepFailures {
    QStringList failures; // "<step>: <message>"
    bool ok() const { return failures.isEmpty(); }
};

// Drops the objects of older schemas that still exist. A failure is rolled back, logged and
// returned.
StepFailures DropObsoleteObjects(kv::fb::Transaction &tr);

// The key part of the reorganisation: standard keys, sample-value kinds, reset of the membership
// cache. Each step runs in its own transaction and commits; a failing step is rolled back,
// logged and returned while the following steps still run. job: the KV_JOB row stamped.
StepFailures ReorganiseKeys(kv::fb::Database &db, int job);
void WriteStandardKeys(kv::fb::Transaction &tr, int job);
void WriteSampleValueKinds(kv::fb::Transaction &tr, int job);
void ResetMembershipCache(kv::fb::Transaction &tr);

// The list part (standard lists, program lists, stored layouts) needs the report engine; it
// plugs in here and runs after the key part in RunReorganisation.
using ListPart = StepFailures (*)(kv::fb::Database &db, int job);
void SetListPart(ListPart part);
// Key part, then the list part when one is installed.
StepFailures RunReorganisation(kv::fb::Database &db, int job);

// By hand only: land, district and county of every address corrected from the municipality
// directory (KVP_TEST_ADRESSE for all addresses), in a transaction of its own.
StepFailures CorrectRegionalKeys(kv::fb::Database &db);

} // namespace kvInitialData
