#include "printing/lists/ui/kvListsEntries.h"

#include "foundation/kvWindowMessages.h"
#include "printing/lists/dm_Liste.h"
#include "printing/lists/ui/dm_Liste_ui.h"
#include "printing/lists/ui/fm_ErfListe.h"
#include "printing/lists/ui/fm_LstEinzeldruck.h"
#include "printing/lists/ui/fm_LstSammeldruck.h"

void kvListsEntries::RegisterEntries()
{
    using kvWindowMessages::TEntry;
    dm_Liste_ui::InstallPrinterDialog();
    kvWindowMessages::Register(TEntry::LstEinzeldruck, [](qintptr w, qintptr l) {
        fm_LstEinzeldruck::Execute(int(w), int(l));
        return qintptr(0);
    });
    kvWindowMessages::Register(TEntry::LstSammeldruck, [](qintptr w, qintptr) {
        fm_LstSammeldruck::Execute(int(w));
        return qintptr(0);
    });
    kvWindowMessages::Register(TEntry::ErfListe, [](qintptr, qintptr) { return qintptr(fm_ErfListe::Execute() == 1 ? 1 : 0); });
    kvWindowMessages::Register(TEntry::FreeListeModule, [](qintptr, qintptr) {
        dm_Liste::FreeListeModule();
        return qintptr(0);
    });
}
