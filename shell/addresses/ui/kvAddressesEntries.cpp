/*
 * Binds the address dialogs to registry entries: a handler gets two integers, turns them into the
 * dialog's arguments, runs it and returns an integer. The database is picked inside the handler,
 * so dmDB is not touched while registering, and a given db must outlive the registrations.
 */
#include "shell/addresses/ui/kvAddressesEntries.h"

#include "database/dm/dm_DB.h"
#include "foundation/kvWindowMessages.h"
#include "platform/core/kv_datetime.h"
#include "shell/addresses/ui/fm_AuswLieferant.h"
#include "shell/addresses/ui/fm_ErfInfoEmpf.h"
#include "shell/addresses/ui/fm_ErfLieferant.h"
#include "shell/addresses/ui/fm_ErfLiefersperre.h"
#include "shell/addresses/ui/fm_ErfMolkerei.h"
#include "shell/month/ui/fm_AuswMonat.h"

void kvAddressesEntries::RegisterEntries(kv::fb::Database *db)
{
    using namespace kvWindowMessages;
    TfmErfLieferant::SetMonthDialog([](const QString &, QDate &month) { return fm_AuswMonat::Execute(month); });
    Register(TEntry::ErfMolkerei, [db](qintptr, qintptr id) -> qintptr {
        return TfmErfMolkerei::Execute(db ? *db : dmDB->db, int(id)) ? 1 : 0;
    });
    // lParam -1: a new supplier for the section "Neuer Lieferant"; the caller reads Lief_Molk
    Register(TEntry::ErfLieferant, [db](qintptr, qintptr id) -> qintptr {
        // The dialog's outcome is dropped, so 0 tells the caller nothing about success.
        TfmErfLieferant::Execute(db ? *db : dmDB->db, int(id));
        return 0;
    });
    Register(TEntry::ErfIEmpf, [db](qintptr, qintptr id) -> qintptr {
        return TfmErfInfoEmpf::Execute(db ? *db : dmDB->db, int(id)) ? 1 : 0;
    });
    Register(TEntry::AuswLieferant, [db](qintptr molkerei, qintptr) -> qintptr {
        // Passed on unchanged, not reduced to 1 or 0 as for the editors.
        return fm_AuswLieferant::Execute(db ? *db : dmDB->db, int(molkerei));
    });
    // the supplier information window offers the block for the membership and month it shows
    Register(TEntry::ErfLiefersperre, [db](qintptr membership, qintptr day) -> qintptr {
        // The day arrives as a whole day count without a time.
        const QDate date = kv::TDateTime(double(day)).date();
        return fm_ErfLiefersperre::Execute(db ? *db : dmDB->db, int(membership), date) ? 1 : 0;
    });
}
