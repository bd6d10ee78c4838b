/*
 * Asks for a number and a name and stores a copy of an existing list under them. The caller sets
 * ListeID, the list to copy, before the dialog is shown; DoClose does the insert when the dialog
 * closes with OK and leaves the new id in NewID. Database errors are turned into input errors
 * after a rollback.
 */
#include "printing/lists/ui/fm_NeueListe.h"

#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "database/product/kvListe.h"
#include "foundation/kvException.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_statement.h"

#include <QPushButton>
#include <QFormLayout>
#include <QVBoxLayout>

namespace fb = kv::fb;

TfmNeueListe::TfmNeueListe(QWidget *owner) : TkvInputDialogOf(Fields, owner), Tr(dmDB->db, this, QStringLiteral("Tr"))
{
    setWindowTitle(QStringLiteral("neue Liste"));
    resize(420, 130);
}

TfmNeueListe::~TfmNeueListe() { Tr.rollbackIfActive(); }

void TfmNeueListe::SetSlot(int slot)
{
    // Slots count from 1 while the array counts from 0, so slot 1 takes ProgramLists[0]. A slot
    // outside the range keeps the plain title.
    Slot = slot;
    if (slot >= 1 && slot <= kvListe::ProgramListCount)
        setWindowTitle(kv::Format(QStringLiteral("neue Liste - %s"), {QString::fromUtf8(kvListe::ProgramLists[slot - 1].Caption)}));
}

void TfmNeueListe::DoClose()
{
    if (ModalResult() != mrOk) {
        NewID = 0;
        return;
    }
    // Input still being edited is checked and posted first, so the values read below are complete.
    if (mem().State() != dsBrowse) {
        kvui::CheckRequired(Fields, mem());
        mem().Post();
    }
    const QString name = mem().FieldByName("NAME")->AsString().trimmed();
    try {
        // The id is drawn beforehand because it is needed both for the insert and as the result. A
        // generator is not rolled back, so a failed attempt leaves a gap.
        fb::Statement gen(dmDB->db, Tr, QStringLiteral("select gen_id(KV_LISTE, 1) from RDB$DATABASE"));
        const int id = gen.scalar().toInt();
        // Copies within the database: number, name, job and id are new, the remaining columns come
        // from the source row.
        fb::Statement q(dmDB->db, Tr,
                        QStringLiteral("insert into KV_LISTE (ID, NAME, TXT, VORLAGE, VORLAGE_AKTIV, AUSRICHTUNG, REPORT, JOB, ART, TYP, "
                                       "GUID, VORLAGE_E, VORLAGE_E_AKTIV, AUSW_EBENE, SDRUCK) "
                                       "select :NEWID, :NAME, :TXT, VORLAGE, VORLAGE_AKTIV, AUSRICHTUNG, REPORT, :JOB, ART, TYP, "
                                       "GUID, VORLAGE_E, VORLAGE_E_AKTIV, AUSW_EBENE, SDRUCK from KV_LISTE where ID=:ID"));
        q.param(QStringLiteral("NEWID")).setInteger(id);
        q.param(QStringLiteral("NAME")).setString(name);
        q.param(QStringLiteral("TXT")).setString(mem().FieldByName("TXT")->AsString());
        dm_DB::SetJobParam(&q.param(QStringLiteral("JOB")));
        q.param(QStringLiteral("ID")).setInteger(ListeID);
        q.execute();
        // If the source list has been deleted meanwhile, the select finds nothing and the insert
        // adds no row without raising an error.
        if (q.rowsAffected() != 1)
            throw kv::Exception(QStringLiteral("Die Liste ist nicht mehr vorhanden!"));
        Tr.commit();
        // Set only after the commit, so a caller never gets the id of a list that was not stored.
        NewID = id;
    } catch (const fb::Error &e) {
        Tr.rollbackIfActive();
        if (fb::isUniqueViolation(e))
            RaiseInputError(kv::Format(QStringLiteral("Nummer '%s' schon vorhanden!"), {name}));
        RaiseInputError(e.message());
    } catch (const kv::EAbort &) {
        throw;
    } catch (const EkvExceptionEingabe &) {
        throw;
    } catch (const kv::Exception &e) {
        Tr.rollbackIfActive();
        RaiseInputError(e.message());
    }
}

namespace fm_NeueListe {
int Execute(int slot, int listeID)
{
    int id = 0;
    hvs_tools::ShowModalAndFree<TfmNeueListe>([&](TfmNeueListe &f) {
        f.SetSlot(slot);
        f.ListeID = listeID;
        // The id is copied out while the form still exists; id stays 0 when the dialog was
        // cancelled.
        f.OnClose = [&](QObject *) { id = f.NewID; };
    });
    return id;
}
} // namespace fm_NeueListe
