/*
 * Binds window entries to lambdas that open the matching dialog and turn its result into 1 or 0.
 * The database pointer is captured by value and handed on at call time, so a database given here
 * must outlive the registrations.
 */
#include "shell/admin/ui/kvAdminEntries.h"

#include "foundation/kvWindowMessages.h"
#include "foundation/ui/HvsForm.h"
#include "shell/admin/ui/fm_Ausw_LieferantMonat.h"
#include "shell/admin/ui/fm_DelMolkUErgebnisse.h"
#include "shell/admin/ui/fm_ErfArtikel.h"
#include "shell/admin/ui/fm_ErfMolkFusion.h"
#include "shell/admin/ui/fm_ErfNutzer.h"
#include "shell/admin/ui/fm_Gemeindeschluessel.h"

void kvAdminEntries::RegisterEntries(kv::fb::Database *db)
{
    using namespace kvWindowMessages;
    Register(TEntry::ErfArtikel, [db](qintptr, qintptr) -> qintptr { return fm_ErfArtikel::Execute(db) == mrOk ? 1 : 0; });
    Register(TEntry::Nutzer, [db](qintptr, qintptr) -> qintptr { return fm_ErfNutzer::Execute(db) == mrOk ? 1 : 0; });
    Register(TEntry::Gemeindeschluessel,
             [db](qintptr, qintptr) -> qintptr { return fm_Gemeindeschluessel::Execute(db) == mrOk ? 1 : 0; });
    // This Execute result is tested as a plain truth value, as is the one for AuswLieferantMonat,
    // while the other entries compare theirs with mrOk.
    Register(TEntry::Molkereifusion, [db](qintptr, qintptr) -> qintptr { return fm_ErfMolkFusion::Execute(db) ? 1 : 0; });
    Register(TEntry::DelMolkUErgebnisse,
             [db](qintptr, qintptr) -> qintptr { return fm_DelMolkUErgebnisse::Execute(db) == mrOk ? 1 : 0; });
    // the supplier information window's search
    Register(TEntry::AuswLieferantMonat, [](qintptr, qintptr) -> qintptr { return fm_Ausw_LieferantMonat::Execute() ? 1 : 0; });
}
