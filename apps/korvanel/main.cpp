// Korvanel, the laboratory's desktop program.
#include "database/tools/ui/kvDBTools.h"
#include "platform/ui/kv_boundary.h"
#include "lab/rating/ui/kvRatingEntries.h"
#include "shell/settings/ui/fm_Einstellungen.h"
#include "shell/ui/fm_Passwort.h"
#include "printing/lists/ui/dm_Liste_ui.h"
#include "lab/files/ui/lab_files_ui.h"
#include "shell/ui/kvProgram.h"

int main(int argc, char **argv)
{
    kvui::TkvApplication app(argc, argv);
    kvProgram::InitUnit();
    fm_Einstellungen::RegisterEntries(fm_Passwort::Execute);
    dm_Liste_ui::RegisterEntries();
    // The windows of the laboratory, list and master-data subsystems register their entry
    // routines with kvWindowMessages::Register here as they are built.
    kvRatingEntries::RegisterEntries();
    kvDBTools::RegisterEntries();
    lab_files_ui::RegisterEntries();
    return kvProgram::Run();
}
