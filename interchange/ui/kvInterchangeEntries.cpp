#include "interchange/ui/kvInterchangeEntries.h"

#include "foundation/kvWindowMessages.h"
#include "interchange/ui/fm_Liefer_Datenbereitstellung.h"

namespace kvInterchangeEntries {

void RegisterEntries()
{
    using namespace kvWindowMessages;
    Register(TEntry::Lieferantenergebnisse, [](qintptr, qintptr) -> qintptr { return fm_Liefer_Datenbereitstellung::Execute(); });
}

} // namespace kvInterchangeEntries
