// Korvanel, the laboratory's desktop program.
#include "apps/entries/kvAllEntries.h"
#include "platform/ui/kv_boundary.h"
#include "shell/ui/kvProgram.h"

int main(int argc, char **argv)
{
    kvui::TkvApplication app(argc, argv);
    // The application object is built before Guarded is entered, so it outlives everything the
    // lambda creates and runs.
    return kvProgram::Guarded("Korvanel", [] {
        kvProgram::InitUnit();
        kvAllEntries::RegisterAll();
        return kvProgram::Run();
    });
}
