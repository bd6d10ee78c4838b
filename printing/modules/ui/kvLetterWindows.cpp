#include "printing/modules/ui/kvLetterWindows.h"

#include "database/product/kvTools.h"
#include "foundation/kvWindowMessages.h"
#include "platform/data/kv_dataset.h"
#include "platform/fb/kv_fb_statement.h"
#include "printing/modules/ui/fm_Briefe_erstellen.h"
#include "printing/modules/ui/fm_DrJob_Wiederholung.h"

namespace kvLetterWindows {

void FillFrom(TDataSet &ds, kv::fb::Statement &q)
{
    while (q.next()) {
        ds.Append();
        for (int i = 0; i < q.columnCount(); ++i)
            if (TField *f = ds.FindField(q.column(i).name))
                f->SetValue(q.field(i).value());
        ds.Post();
    }
    ds.First();
}

bool DispatchFoldersOk()
{
    return kvTools::CheckDavidVerzeichnis(kvTools::GetVerzeichnis(1, 11)) && kvTools::CheckIrfanViewVerzeichnis(kvTools::GetVerzeichnis(1, 12));
}

} // namespace kvLetterWindows


namespace kvLetterWindows {
void RegisterEntries()
{
    using namespace kvWindowMessages;
    Register(TEntry::BriefeErstellen, [](qintptr, qintptr) -> qintptr { return fm_Briefe_erstellen::Execute(); });
    Register(TEntry::DrJobWiederholung, [](qintptr, qintptr) -> qintptr { return fm_DrJob_Wiederholung::Execute(); });
}
} // namespace kvLetterWindows
