#include "lab/suppliers/ui/kvSuppliersEntries.h"

#include "foundation/kvWindowMessages.h"
#include "lab/suppliers/ui/fm_InfoLieferant.h"
#include "platform/core/kv_datetime.h"

void kvSuppliersEntries::RegisterEntries()
{
    using namespace kvWindowMessages;
    // lParam: a day of the month as a whole day number (0: the month shown last)
    Register(TEntry::InfoLieferant, [](qintptr membership, qintptr day) -> qintptr {
        fm_InfoLieferant::Execute(int(membership), day > 0 ? kv::TDateTime(double(day)).date() : QDate());
        return 0;
    });
    Register(TEntry::FreeInfoLieferant, [](qintptr, qintptr) -> qintptr {
        fm_InfoLieferant::FreeInstance();
        return 0;
    });
}
