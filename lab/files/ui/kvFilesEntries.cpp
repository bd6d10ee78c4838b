/*
 * Connects three main window messages to the import dialogs. Each handler looks up the database,
 * the login number and the archive root when the message arrives, then returns the dialog's
 * result.
 */
#include "lab/files/ui/kvFilesEntries.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "foundation/kvWindowMessages.h"
#include "lab/files/ui/lab_files_ui.h"

namespace {

// The archive root of the imports (folder kind 5).
QString archiveRoot()
{
    return kvTools::GetVerzeichnis(1, 5);
}

template <class F>
void add(kvWindowMessages::TEntry entry, F show)
{
    kvWindowMessages::Register(entry, [show](qintptr, qintptr) -> qintptr {
        // Checked on each message, since registration does not need the data module; 0 equals a
        // dialog not confirmed.
        if (!dmDB)
            return 0;
        return show(dmDB->db, dmDB->GetAnmeldung(1), archiveRoot());
    });
}

} // namespace

void kvFilesEntries::RegisterEntries()
{
    add(kvWindowMessages::TEntry::TankLabordaten, &lab_files_ui::ShowTankLabordaten);
    add(kvWindowMessages::TEntry::Tankwagen, &lab_files_ui::ShowTankwagen);
    add(kvWindowMessages::TEntry::Labor, &lab_files_ui::ShowLabor);
}
