/*
 * Prints the master-data list of addresses. PrintStammdaten builds a module, stores the caller's
 * choices in it and runs the report inside the wait form. The select is put together from those
 * stored values only when qAdressen is about to open, so they must be set before that.
 */
#include "printing/modules/dm_PR_Organisation.h"

#include "database/product/kvTools.h"
#include "foundation/hvs_dbtools_wait.h"

namespace dm_PR_Organisation {

QString AdressenSelect(int address, int typ, int auswTyp)
{
    const QString table = auswTyp == 3 ? QStringLiteral("KV_LIEF_MOLK") : auswTyp == 4 ? QStringLiteral("KV_InfoEmpf") : QStringLiteral("KV_MOLKEREI");
    // The check on B also drops rows for which the left join finds no address, since a null NUMMER
    // fails it.
    QString cond = QStringLiteral("where B.NUMMER>0");
    if (address > 0) {
        // With kind 3 and typ 2 the address is a dairy, and its active memberships are listed.
        // Otherwise it is the ID of the single row wanted. An address of 0 or below adds no
        // further condition.
        if (auswTyp == 3 && typ == 2)
            cond = QStringLiteral("%1 and  A.MOLKEREI=%2 and A.AKTIV=1").arg(cond).arg(address);
        else
            cond = QStringLiteral("%1 and  A.ID=%2").arg(cond).arg(address);
    }
    return QStringLiteral("select B.* from %1 A left join KVP_I_ADRESSE(A.ID, %2) B on A.ID=B.ID %3")
        .arg(table)
        .arg(auswTyp == 3 ? 1 : 0)
        .arg(cond);
}

void PrintStammdaten(const TPrParameter &param)
{
    auto m = std::make_unique<TdmPR_Organisation>();
    m->Prepare(param, m->prStammdaten, &m->qAdressen);
    hvs_dbtools::RunWithWaitForm([&] { m->DoPrint(); });
}

void RegisterPrintRoutines() { dm_Liste::RegisterPrintRoutine(dm_Liste::TPrintRoutine::PrintStammdaten, PrintStammdaten); }

} // namespace dm_PR_Organisation

TdmPR_Organisation::TdmPR_Organisation() : qAdressen(NewQuery(QStringLiteral("qAdressen")))
{
    AddEntry(prStammdaten, QStringLiteral("Adressen"), qAdressen, nullptr, false, {QStringLiteral("NUMMER")});
    BindLayoutEvents(prStammdaten);
    qAdressen.BeforeOpen = [this](TDataSet &) { qAdressen.SetSQL(dm_PR_Organisation::AdressenSelect(address_, typ_, auswTyp_)); };
}

void TdmPR_Organisation::SetParameter(int address, int listeID, int typ, int auswTyp)
{
    address_ = address;
    typ_ = typ;
    auswTyp_ = auswTyp;
    SetListe(listeID);
    if (layout_) {
        dm_Liste::SetStdVariable(*layout_, 3, kvTools::AdressTypText(auswTyp));
        dm_Liste::ApplyEmptyListText(*layout_);
    }
}

void TdmPR_Organisation::Prepare(const TPrParameter &param, ThvsPrint &layout, TDataSet *emptyCheck)
{
    PrepareCommon(param, layout, emptyCheck);
    SetParameter(param.Adresse, param.Liste, param.Typ, param.AuswTyp);
}
