// Korvanel, the laboratory's desktop program.
#include "platform/ui/kv_boundary.h"
#include "lab/rating/ui/kvRatingEntries.h"
#include "shell/addresses/ui/kvAdressenEntries.h"
#include "shell/ui/kvProgram.h"

int main(int argc, char **argv)
{
    kvui::TkvApplication app(argc, argv);
    kvProgram::InitUnit();
    // The windows of the laboratory, list and master-data subsystems register their entry
    // routines with kvWindowMessages::Register here as they are built.
    kvRatingEntries::RegisterEntries();
    kvAdressenEntries::RegisterEntries();
    return kvProgram::Run();
}
