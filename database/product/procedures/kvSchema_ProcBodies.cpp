// The written procedure bodies. Each group of procedures lives in a file of its own that sets the
// full text of its procedures with SetProcedureText; this is the one place that calls them.
#include "database/product/kvSchema.h"
#include "database/product/procedures/kvProc_MasterData.h"
#include "database/product/procedures/kvProc_Lab.h"

namespace kvSchema {

namespace {
// The job of the connection for the history rows: row 0 of KV_TEMP_NUTZER, written at login.
void FillHistoryJob(THvsIBDef &def)
{
    SetProcedureText(def, QStringLiteral("KVP_HIST_JOB"),
                     {QStringLiteral("returns (JOB KV_ID)"), QStringLiteral("as"), QStringLiteral("begin"),
                      QStringLiteral("  JOB = 0;"), QStringLiteral("  select JOB from KV_TEMP_NUTZER where ID = 0 into :JOB;"),
                      QStringLiteral("  suspend;"), QStringLiteral("end")});
}
} // namespace

void FillProcedureBodies(THvsIBDef &def)
{
    FillHistoryJob(def);
    kvProc_MasterData::FillAll(def);
    kvProc_Lab::FillAll(def);
}

} // namespace kvSchema
