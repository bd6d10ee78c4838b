#pragma once
// The reorganisation: writes the constant tables into the database (standard keys, sample-value
// kinds, standard lists and the program-list defaults) after every creation or upgrade, and by
// hand corrects the regional keys of addresses. Each step works in the module's transaction,
// commits at its end, and on a failure rolls back and lets the next step run.
#include "database/product/kvInitialData.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace kv::fb {
class Database;
}

namespace dm_Reorganisation {

using kvInitialData::StepFailures;

// Loading a standard layout and re-saving the stored ones need the report engine, which installs
// them here; without it a list row is written without layout and the next run tries again.
struct LayoutHooks {
    // The standard layout of a list, when its file exists and carries the list's GUID; false when
    // the list ships no layout; raises naming the file when a shipped one cannot be taken.
    std::function<bool(int id, const QString &guid, QByteArray &report)> LoadStandardLayout;
    // Rewrites the stored layouts of the lists of kind 2 and 3 in the current format.
    std::function<void(kv::fb::Transaction &tr, int job)> ResaveStoredLayouts;
};
LayoutHooks &Layouts();

// Key part, then list part, in a module of their own. job: the KV_JOB row stamped.
StepFailures RunReorganisation(kv::fb::Database &db, int job);
// Runs one step in tr; a failure is rolled back, logged and noted, and the caller goes on.
void RunStep(StepFailures &result, kv::fb::Transaction &tr, const QString &step, const std::function<void()> &work);

} // namespace dm_Reorganisation

class TdmReorganisation {
public:
    TdmReorganisation(kv::fb::Database &db, int job);
    TdmReorganisation(const TdmReorganisation &) = delete;
    TdmReorganisation &operator=(const TdmReorganisation &) = delete;

    kv::fb::Transaction tr;

    // Standard keys, sample-value kinds, reset of the membership cache, index statistics.
    dm_Reorganisation::StepFailures ReorganiseKeys();
    // Standard lists, program lists of user 0, stored layouts.
    dm_Reorganisation::StepFailures ReorganiseLists();
    // By hand only: land, district and county of every address from the municipality directory.
    dm_Reorganisation::StepFailures CorrectRegionalKeys();

    // The single steps, on tr without commit.
    void WriteStandardKeys();
    void WriteSampleValueKinds();
    void ResetMembershipCache();
    // The selectivity of every index of the schema from the present rows, the tables' pointer
    // pages noted (kvIndexStatistics). Here too after an upgrade: the user waits for the
    // reorganisation then anyway, and it reads the indexes only.
    void RefreshIndexStatistics();
    void WriteStandardLists();
    void WriteProgramLists();

private:
    void runStep(dm_Reorganisation::StepFailures &result, const QString &step, const std::function<void()> &work);
    int job_;
    QStringList layoutFailures_;
};
