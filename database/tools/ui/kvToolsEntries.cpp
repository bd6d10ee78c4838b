/*
 * Connects the database tools with the main window: four entries that run a dialog or the print
 * window, and two developer pages built on demand. The lambdas capture nothing and look at dmDB
 * when they are called, so registering needs no open database.
 */
#include "database/tools/ui/kvToolsEntries.h"

#include "database/dm/dm_DB.h"
#include "database/tools/ui/fm_DB_pruefen.h"
#include "database/tools/ui/fm_Datensicherung.h"
#include "database/tools/ui/fm_Reorganisation.h"
#include "database/tools/ui/hvsIBDefDruck.h"
#include "database/tools/ui/hvsFIBDBInfoFrame.h"
#include "database/tools/ui/hvsTransactionView.h"
#include "foundation/hvs_tools.h"
#include "foundation/kvWindowMessages.h"

namespace kvToolsEntries {

void RegisterEntries()
{
    using namespace kvWindowMessages;
    Register(TEntry::DBPruefen, [](qintptr, qintptr) -> qintptr { return fm_DB_pruefen::Execute(); });
    Register(TEntry::Datensicherung, [](qintptr, qintptr) -> qintptr { return fm_Datensicherung::Execute(); });
    Register(TEntry::Reorganisation, [](qintptr, qintptr) -> qintptr { return fm_Reorganisation::Execute(); });
    Register(TEntry::DBBeschreibungDrucken, [](qintptr, qintptr) -> qintptr {
        hvsIBDefDruck::PrintDatenbank(dmDB->def);
        // PrintDatenbank returns nothing, so the entry answers with a fixed 0.
        return 0;
    });
    // the main window makes its developer pages before the database is open: they bind when shown
    RegisterFrame(TDeveloperFrame::Datenbank, [](QWidget *parent) -> QWidget * {
        auto *frame = new ThvsFIBDBInfoFrame(parent);
        frame->BindOnShow = [](ThvsFIBDBInfoFrame &f) {
            // Without a connection the frame stays unbound.
            if (dmDB && dmDB->db.connected())
                f.SetDef(&dmDB->def, &dmDB->db);
        };
        // free SQL: the developer marker file and full rights, checked when it runs
        frame->SqlAllowed = [] { return hvs_tools::IsDeveloperMode(QString()) && dmDB && dmDB->HatRechte(3); };
        return frame;
    });
    RegisterFrame(TDeveloperFrame::Transaktionen, [](QWidget *parent) -> QWidget * {
        auto *view = new ThvsTransactionView(parent);
        // nullptr leaves the view unbound, and it asks again the next time it is shown. Once
        // bound, it no longer calls this.
        view->BindOnShow = []() -> kv::fb::Database * { return dmDB && dmDB->db.connected() ? &dmDB->db : nullptr; };
        return view;
    });
}

} // namespace kvToolsEntries
