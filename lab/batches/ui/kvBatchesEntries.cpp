/*
 * Hooks three laboratory-batch windows to window-message entries: each lambda narrows the two
 * message values to integers, opens its window and hands the result back as the message's answer.
 */
#include "lab/batches/ui/kvBatchesEntries.h"

#include "foundation/kvWindowMessages.h"
#include "lab/batches/ui/fm_AuswLabBatch.h"
#include "lab/batches/ui/fm_InfoLabBatch.h"
#include "lab/batches/ui/fm_Laborwerte.h"

void kvBatchesEntries::RegisterEntries()
{
    using kvWindowMessages::TEntry;
    kvWindowMessages::Register(TEntry::AuswLabBatch, [](qintptr art, qintptr value) -> qintptr {
        return fm_AuswLabBatch::Execute(int(art), int(value));
    });
    // The information window yields no result, so the entry answers 0 whatever happened in it.
    kvWindowMessages::Register(TEntry::InfoLabBatch, [](qintptr batch, qintptr pnr) -> qintptr {
        fm_InfoLabBatch::Execute(int(batch), int(pnr));
        return 0;
    });
    // batch id, mode (above 4: information only); 1 when the editor closed with OK
    kvWindowMessages::Register(TEntry::Laborwerte, [](qintptr batch, qintptr mode) -> qintptr {
        return fm_Laborwerte::Execute(int(batch), unsigned(mode)) ? 1 : 0;
    });
}
