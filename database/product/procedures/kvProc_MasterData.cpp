/*
 * Completes a database definition with its stored procedures: it first supplies two missing
 * descriptions, then passes the same THvsIBDef through the Fill function of each procedure group
 * in turn. All results are left in that object.
 */
#include "database/product/procedures/kvProc_MasterData.h"
#include "database/product/procedures/kvProc_AddressSearch.h"
#include "database/product/procedures/kvProc_AddressSuppliers.h"
#include "database/product/procedures/kvProc_Helpers.h"
#include "database/product/procedures/kvProc_Login.h"
#include "database/product/procedures/kvProc_MasterDelete.h"
#include "database/product/procedures/kvProc_Memberships.h"
#include "database/product/procedures/kvProc_Recipients.h"
#include "database/product/procedures/kvProc_Settings.h"
#include "database/product/procedures/kvProc_Stops.h"

namespace kvProc_MasterData {

void FillAll(THvsIBDef &def)
{
    // two procedures that came without a description of their own
    const struct {
        const char *name, *description;
    } descriptions[] = {{"KVP_I_ADRESSE", "Info Adresse mit Typ und Nummern"},
                        {"KVP_I_MOLK_LIEFERANTEN", "alle Lieferanten einer Molkerei (mit Historie)"}};
    // The procedures must already be in def for this to take effect: a name that is not found is
    // skipped, and a description that is already there is kept.
    for (const auto &d : descriptions)
        if (TProcedureItem *p = def.StoredProcedure.Find(QString::fromLatin1(d.name)); p && p->Description.isEmpty())
            p->Description = QString::fromUtf8(d.description);
    kvProc_Helpers::Fill(def);
    kvProc_Login::Fill(def);
    kvProc_AddressSearch::Fill(def);
    kvProc_Settings::Fill(def);
    kvProc_Memberships::Fill(def);
    kvProc_MasterDelete::Fill(def);
    kvProc_Stops::Fill(def);
    kvProc_Recipients::Fill(def);
    kvProc_AddressSuppliers::Fill(def);
}

} // namespace kvProc_MasterData
