/*
 * Ties the Execute functions of the rating windows to their entries in kvWindowMessages, so a
 * caller needs only the entry and two integers to open one, and hands kvLieferSperre the function
 * that updates the delivery block.
 */
#include "lab/rating/ui/kvRatingEntries.h"

#include "database/dm/dm_DB.h"
#include "foundation/kvWindowMessages.h"
#include "lab/rating/dm_Bew.h"
#include "lab/rating/ui/fm_AuswBewertung.h"
#include "lab/rating/ui/fm_ErfFProben.h"
#include "lab/rating/ui/fm_ErfBewStatus.h"
#include "lab/rating/ui/fm_ProbenUebernahme.h"
#include "platform/core/kv_datetime.h"
#include "shell/addresses/kvLieferSperre.h"

namespace kvRatingEntries {

void RegisterEntries()
{
    using namespace kvWindowMessages;
    Register(TEntry::Bewertung, [](qintptr, qintptr) -> qintptr { return fm_AuswBewertung::Execute(); });
    Register(TEntry::ProbenUebernehmen, [](qintptr wParam, qintptr) -> qintptr {
        // Any nonzero wParam selects tour mode; Execute has no result, so the entry answers 0.
        fm_ProbenUebernahme::Execute(wParam != 0);
        return 0;
    });
    // lParam: the month as a whole day number
    Register(TEntry::BewStatus, [](qintptr wParam, qintptr lParam) -> qintptr {
        // Zero or less stands for no month and is passed on as an invalid date.
        const QDate month = lParam > 0 ? kv::TDateTime(double(lParam)).date() : QDate();
        return fm_ErfBewStatus::Execute(int(wParam), month);
    });
    Register(TEntry::Freigabeproben, [](qintptr wParam, qintptr) -> qintptr { return fm_ErfFProben::Execute(int(wParam)); });
    kvLieferSperre::Register(dm_Bew::UpdateLieferSperre);
}

} // namespace kvRatingEntries
