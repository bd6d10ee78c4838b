#include "lab/results/ui/kvResultsEntries.h"

#include "foundation/kvWindowMessages.h"
#include "lab/results/ui/fm_ErfUErgebnis.h"
#include "lab/results/ui/fm_ErfUErgebnis_Gr.h"
#include "lab/results/ui/fm_ZuAnalyseExport_ui.h"
#include "lab/results/ui/fm_ZuAnalyseImport_ui.h"

namespace kvResultsEntries {

void RegisterEntries()
{
    using namespace kvWindowMessages;
    Register(TEntry::EditUErgebnis, [](qintptr, qintptr) -> qintptr { return fm_ErfUErgebnis::Execute() == 1 ? 1 : 0; });
    Register(TEntry::Zusatzanalyse, [](qintptr, qintptr) -> qintptr { return fm_ZuAnalyseImport::Execute(); });
    // wParam: the tour or laboratory file, lParam: the mode
    Register(TEntry::ErfUErgebnisGr, [](qintptr wParam, qintptr lParam) -> qintptr {
        return fm_ErfUErgebnis_Gr::Execute(int(wParam), int(lParam)) ? 1 : 0;
    });
    // from the laboratory-file windows: wParam the batch, lParam the kind checked beforehand
    Register(TEntry::ZuAnalyseExport, [](qintptr wParam, qintptr lParam) -> qintptr {
        return fm_ZuAnalyseExport::Execute(int(wParam), int(lParam));
    });
    // from the laboratory-file editor: its transaction and rows, lParam the kind (0 on "Fertig")
    Register(TEntry::ZuAnalyseExportRows, [](qintptr wParam, qintptr lParam) -> qintptr {
        const auto *r = reinterpret_cast<const TRowsRequest *>(wParam);
        if (!r || !r->Tr || !r->Rows)
            return 0;
        return fm_ZuAnalyseExport::Execute(r->Owner, *r->Tr, *r->Rows, int(lParam));
    });
}

} // namespace kvResultsEntries
