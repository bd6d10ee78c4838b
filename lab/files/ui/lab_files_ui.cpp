#include "lab/files/ui/lab_files_ui.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/fm_Leer.h"
#include "lab/files/ui/fr_DatenLabor.h"
#include "lab/files/ui/fr_DatenTWagen.h"

namespace {

const QString kTWagen = QStringLiteral("Tankwagendaten übernehmen");
const QString kLabor = QStringLiteral("Labordaten übernehmen");

TFrameRec twagen(kv::fb::Database &db, int job, const QString &root)
{
    return {[&db, job, root](QWidget *owner) -> ThvsFrame * { return new TfrDatenTWagen(db, job, root, owner); }, kTWagen};
}

TFrameRec labor(kv::fb::Database &db, int job, const QString &root)
{
    return {[&db, job, root](QWidget *owner) -> ThvsFrame * { return new TfrDatenLabor(db, job, root, owner); }, kLabor};
}

// The archive root of the imports (folder kind 5).
QString archiveRoot()
{
    return kvTools::GetVerzeichnis(1, 5);
}

template <class F>
void add(kvWindowMessages::TEntry entry, F show)
{
    kvWindowMessages::Register(entry, [show](qintptr, qintptr) -> qintptr {
        if (!dmDB)
            return 0;
        return show(dmDB->db, dmDB->GetAnmeldung(1), archiveRoot());
    });
}

} // namespace

int lab_files_ui::ShowTankwagen(kv::fb::Database &db, int job, const QString &root)
{
    return fm_Leer::ShowFrameDialogs({twagen(db, job, root)}) == mrOk ? 1 : 0;
}

int lab_files_ui::ShowLabor(kv::fb::Database &db, int job, const QString &root)
{
    return fm_Leer::ShowFrameDialogs({labor(db, job, root)}) == mrOk ? 1 : 0;
}

int lab_files_ui::ShowTankLabordaten(kv::fb::Database &db, int job, const QString &root)
{
    return fm_Leer::ShowFrameDialogs({twagen(db, job, root), labor(db, job, root)}) == mrOk ? 1 : 0;
}

void lab_files_ui::RegisterEntries()
{
    add(kvWindowMessages::TEntry::TankLabordaten, &ShowTankLabordaten);
    add(kvWindowMessages::TEntry::Tankwagen, &ShowTankwagen);
    add(kvWindowMessages::TEntry::Labor, &ShowLabor);
}
