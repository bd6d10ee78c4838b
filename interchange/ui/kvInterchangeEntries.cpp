/*
 * Connects three window entries to the functions that open the interchange windows, so that
 * callers go through kvWindowMessages. Only the ADIS export uses a message parameter, its mode as
 * int; the other two ignore both.
 */
#include "interchange/ui/kvInterchangeEntries.h"

#include "foundation/kvWindowMessages.h"
#include "interchange/ui/fm_AdisExport.h"
#include "interchange/ui/fm_AdisImport.h"
#include "interchange/ui/fm_Liefer_Datenbereitstellung.h"

namespace kvInterchangeEntries {

void RegisterEntries()
{
    using namespace kvWindowMessages;
    Register(TEntry::AdisExport, [](qintptr mode, qintptr) -> qintptr { return fm_AdisExport::Execute(int(mode)); });
    Register(TEntry::AdisImport, [](qintptr, qintptr) -> qintptr { return fm_AdisImport::Execute(); });
    Register(TEntry::Lieferantenergebnisse, [](qintptr, qintptr) -> qintptr { return fm_Liefer_Datenbereitstellung::Execute(); });
}

} // namespace kvInterchangeEntries
