/*
 * Registers just ProbenBereinigen and FindBarcode, with the same handlers as
 * kvToursEntries::RegisterEntries; the barcode dialog's yes/no outcome becomes 1 or 0.
 */
#include "lab/tours/ui/lab_tours_ui.h"

#include "foundation/kvWindowMessages.h"
#include "lab/tours/ui/fm_FindBarcode.h"
#include "lab/tours/ui/fm_TWagen_Labordaten_bereinigen.h"

void lab_tours_ui::RegisterEntries()
{
    using kvWindowMessages::TEntry;
    kvWindowMessages::Register(TEntry::ProbenBereinigen, [](qintptr, qintptr) -> qintptr { return fm_TWagen_Labordaten_bereinigen::Execute(); });
    kvWindowMessages::Register(TEntry::FindBarcode, [](qintptr id, qintptr kind) -> qintptr { return fm_FindBarcode::Execute(int(id), int(kind)) ? 1 : 0; });
}
