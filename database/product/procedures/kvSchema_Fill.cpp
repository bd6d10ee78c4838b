// The whole schema lives beside the procedures: its last step declares them, so whoever builds the
// complete schema links the procedure bodies while the tables and constants stay without them.
#include "database/product/kvSchema.h"

namespace kvSchema {

void Fill(THvsIBDef &def)
{
    def.Description = QStringLiteral("Korvanel");
    // before the generators are added, so that they take it as their start
    def.SetDefaultGeneratorStart(1000);
    def.ProjektID = 0;
    def.ReCreateTempTable = true;
    def.SetJobProcedure(QStringLiteral("KVP_HIST_JOB"));
    FillObjects(def);
    FillUsers(def);
    FillKeys(def);
    FillSettings(def);
    FillAddresses(def);
    FillSuppliers(def);
    FillSamples(def);
    FillResults(def);
    FillLists(def);
    FillWorkTables(def);
    FillProcedures(def);
}

} // namespace kvSchema
