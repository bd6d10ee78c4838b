/*
 * Lists the memberships a dairy merger would touch and carries out the move for those handed back.
 * Kandidaten takes the list and its obstacle bits from a stored procedure, FehlerText words the
 * bits for display, and Ausfuehren rewrites the memberships. Ausfuehren takes the ids as given and
 * does not look at the bits, so the choice of ids lies with the caller. Both database functions
 * work in the caller's transaction.
 */
#include "shell/admin/kvMolkFusion.h"

#include "platform/core/kv_progress.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

namespace kvMolkFusion {

std::vector<TKandidat> Kandidaten(kv::fb::Transaction &tr, int alteMolkerei, int neueMolkerei, const QDate &monat)
{
    kv::fb::Statement q(tr.database(), tr,
                        QStringLiteral("SELECT LIEF_MOLK, NUMMER, ANMELDUNG, FM FROM KVP_I_MOLKEREIFUSION(:AALT_MOLKEREI, "
                                       ":ANEU_MOLKEREI, :AWECHSEL)"));
    q.param(QStringLiteral("AALT_MOLKEREI")).setInteger(alteMolkerei);
    q.param(QStringLiteral("ANEU_MOLKEREI")).setInteger(neueMolkerei);
    q.param(QStringLiteral("AWECHSEL")).setDate(monat);
    q.execute();
    std::vector<TKandidat> out;
    while (q.next()) {
        TKandidat k;
        k.LiefMolk = q.field(0).asInteger();
        k.Nummer = q.field(1).asInteger();
        // A null date leaves Anmeldung an invalid QDate, and a null FM below counts as no
        // obstacle.
        if (!q.field(2).isNull())
            k.Anmeldung = q.field(2).asDate();
        k.FM = q.field(3).isNull() ? 0 : q.field(3).asInteger();
        out.push_back(k);
    }
    q.close();
    return out;
}

// One text at most: with both bits set (3) the taken supplier number wins over the registration
// date.
QString FehlerText(int fm)
{
    if (fm & fmNummerVergeben)
        return QStringLiteral("Lieferant unter der Nummer schon vorhanden!");
    if (fm & fmAnmeldung)
        return QStringLiteral("Lieferanten Anmeldedatum >= ab Monat!");
    return {};
}

int Ausfuehren(kv::fb::Transaction &tr, const std::vector<int> &memberships, int neueMolkerei, const QDate &monat,
               int infoEmpfaenger, int job, kv::Progress &progress)
{
    kv::fb::Database &db = tr.database();
    // Any day of the month will do: 17 May 2024 gives a registration on 1 May and a deregistration
    // on 30 April.
    const QDate first(monat.year(), monat.month(), 1);
    // two updates, so that the history keeps the deregistered state as well
    kv::fb::Statement ab(db, tr, QStringLiteral("update KV_LIEF_MOLK set ABMELDUNG=:ABMELDUNG, AKTIV=0, JOB=:JOB where ID=:ID"));
    kv::fb::Statement an(db, tr,
                         QStringLiteral("update KV_LIEF_MOLK set MOLKEREI=:MOLKEREI, ANMELDUNG=:ANMELDUNG, ABMELDUNG=null, "
                                        "AKTIV=1, JOB=:JOB where ID=:ID"));
    kv::fb::Statement find(db, tr,
                           QStringLiteral("SELECT STATUS, AUTO_ZW FROM KVP_I_LIEF_IEMPF(:LIEF_MOLK) where IEMPF=:IEMPF"));
    kv::fb::Statement edit(db, tr, QStringLiteral("execute procedure KVP_EDIT_LIEF_IEMPF(:LIEF_MOLK, :IEMPF, :JOB, 1)"));
    kv::fb::Statement del(db, tr, QStringLiteral("delete from KV_LIEF_IEMPF where LIEF_MOLK=:LIEF_MOLK and IEMPF=:IEMPF"));
    progress.Start(int(memberships.size()), QStringLiteral("Wechsel zur Molkerei"));
    int moved = 0;
    for (const int id : memberships) {
        progress.Cancelled();
        ab.param(QStringLiteral("ABMELDUNG")).setDate(first.addDays(-1));
        ab.param(QStringLiteral("JOB")).setInteger(job);
        ab.param(QStringLiteral("ID")).setInteger(id);
        ab.execute();
        an.param(QStringLiteral("MOLKEREI")).setInteger(neueMolkerei);
        an.param(QStringLiteral("ANMELDUNG")).setDate(first);
        an.param(QStringLiteral("JOB")).setInteger(job);
        an.param(QStringLiteral("ID")).setInteger(id);
        an.execute();
        if (infoEmpfaenger > 0) {
            find.param(QStringLiteral("LIEF_MOLK")).setInteger(id);
            find.param(QStringLiteral("IEMPF")).setInteger(infoEmpfaenger);
            find.execute();
            const bool found = find.next();
            // Nulls are read as 0. The values are taken before find is closed, and it is closed so
            // that the next membership can execute it again.
            const int status = found && !find.field(0).isNull() ? find.field(0).asInteger() : 0;
            const int autoZw = found && !find.field(1).isNull() ? find.field(1).asInteger() : 0;
            find.close();
            // Three outcomes: status 1 with AUTO_ZW 1 deletes the KV_LIEF_IEMPF row; no row found,
            // or status 1 without AUTO_ZW, calls the edit procedure; a row found with another
            // status is left as it is.
            if (found && status == 1 && autoZw == 1) {
                del.param(QStringLiteral("LIEF_MOLK")).setInteger(id);
                del.param(QStringLiteral("IEMPF")).setInteger(infoEmpfaenger);
                del.execute();
            } else if (!found || status == 1) {
                edit.param(QStringLiteral("LIEF_MOLK")).setInteger(id);
                edit.param(QStringLiteral("IEMPF")).setInteger(infoEmpfaenger);
                edit.param(QStringLiteral("JOB")).setInteger(job);
                edit.execute();
            }
        }
        ++moved;
        progress.Step();
    }
    // Reached only when all memberships went through. An exception on the way leaves the earlier
    // moves in tr, for the caller to roll back.
    return moved;
}

} // namespace kvMolkFusion
