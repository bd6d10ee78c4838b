/*
 * Opens the tanker import, the analyser import or both in a row as frame dialogs. The Show
 * functions hand fm_Leer a list of frame factories and turn its result into 1 for mrOk and 0 for
 * anything else.
 */
#include "lab/files/ui/lab_files_ui.h"

#include "foundation/ui/fm_Leer.h"
#include "lab/files/ui/fr_DatenLabor.h"
#include "lab/files/ui/fr_DatenTWagen.h"

namespace {

const QString kTWagen = QStringLiteral("Tankwagendaten übernehmen");
const QString kLabor = QStringLiteral("Labordaten übernehmen");

TFrameRec twagen(kv::fb::Database &db, int job, const QString &root)
{
    // The factory holds db by reference, so the database must outlive the dialog; job and root are
    // copied into it.
    return {[&db, job, root](QWidget *owner) -> ThvsFrame * { return new TfrDatenTWagen(db, job, root, owner); }, kTWagen};
}

TFrameRec labor(kv::fb::Database &db, int job, const QString &root)
{
    return {[&db, job, root](QWidget *owner) -> ThvsFrame * { return new TfrDatenLabor(db, job, root, owner); }, kLabor};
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
