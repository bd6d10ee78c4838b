/*
 * Reads one membership's stored rating of a month and saves changed notification states to it.
 * Load supplies the TRow that Save needs, with its Id and month. Save brings the delivery stop in
 * line with the new states before it updates the row, all in the caller's transaction, which
 * neither function commits.
 */
#include "lab/rating/kvBewStatus.h"

#include "foundation/kvException.h"
#include "lab/rating/dm_Bew.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

namespace kvBewStatus {

namespace {
std::optional<int> opt(const kv::fb::Field &f)
{
    // NULL must stay distinct from 0, because the engine treats a missing previous state as 1.
    return f.isNull() ? std::nullopt : std::optional<int>(f.asInteger());
}
void setOpt(kv::fb::Param &p, std::optional<int> v)
{
    if (v)
        p.setInteger(*v);
    else
        p.setNull();
}
} // namespace

TRow Load(kv::fb::Transaction &tr, int membership, const QDate &month)
{
    kv::fb::Statement q(tr.database(), tr,
                        QStringLiteral("SELECT ID, BDATUM, LIEF_MOLK, BEW_STATUS, GT_KLASSE, BEZ_KLASSE, S_KLASSE, ZZ_ABZUG, "
                                       "N_ZZ, N_KZ from KV_BEWERTUNG WHERE LIEF_MOLK=:LIEF_MOLK and BDATUM=:BDATUM"));
    q.param(QStringLiteral("LIEF_MOLK")).setInteger(membership);
    // Ratings are looked up by the first of the month, so any day of the month may be passed.
    q.param(QStringLiteral("BDATUM")).setDate(QDate(month.year(), month.month(), 1));
    q.execute();
    if (!q.next())
        throw EkvExceptionEingabe(nullptr, QStringLiteral("Für diese Auswahl existiert keine Bewertung!"));
    TRow r;
    r.Id = q.field(0).asInteger();
    r.BDatum = q.field(1).asDate();
    r.LiefMolk = q.field(2).asInteger();
    r.BewStatus = opt(q.field(3));
    r.GtKlasse = opt(q.field(4));
    r.BezKlasse = opt(q.field(5));
    r.SKlasse = opt(q.field(6));
    r.ZZAbzug = opt(q.field(7));
    r.NZZ = opt(q.field(8));
    r.NKZ = opt(q.field(9));
    q.close();
    return r;
}

void Save(kv::fb::Transaction &tr, TRow &row, std::optional<int> nzz, std::optional<int> nkz, int job,
          TSperrCache &cache)
{
    // The stop date is read again only when the month changes. The cache is filled after the
    // check, so a month without a stop date throws on each attempt and writes nothing, even if the
    // new states would need no stop.
    if (row.BDatum != cache.Monat) {
        const QDate d = dm_Bew::GetSperrdatum(tr, row.BDatum);
        if (!d.isValid())
            throw EkvExceptionEingabe(nullptr, dm_Bew::FehlendesSperrdatumText(row.BDatum));
        cache.Monat = row.BDatum;
        cache.Sperrdatum = d;
    }
    dm_Bew::UpdateLieferSperre(tr, row.LiefMolk, row.BDatum, cache.Sperrdatum, nzz, nkz, job);
    // Status 3 makes later unforced runs keep these states. The classes and the deduction are not
    // written.
    kv::fb::Statement u(tr.database(), tr,
                        QStringLiteral("update KV_BEWERTUNG set BDATUM=:BDATUM, LIEF_MOLK=:LIEF_MOLK, N_ZZ=:N_ZZ, N_KZ=:N_KZ, "
                                       "BEW_STATUS=3, JOB=:JOB where ID=:ID"));
    u.param(QStringLiteral("BDATUM")).setDate(row.BDatum);
    u.param(QStringLiteral("LIEF_MOLK")).setInteger(row.LiefMolk);
    setOpt(u.param(QStringLiteral("N_ZZ")), nzz);
    setOpt(u.param(QStringLiteral("N_KZ")), nkz);
    u.param(QStringLiteral("JOB")).setInteger(job);
    u.param(QStringLiteral("ID")).setInteger(row.Id);
    u.execute();
    // Set only after the update has run, so the caller's row does not get ahead of the statement.
    row.NZZ = nzz;
    row.NKZ = nkz;
    row.BewStatus = 3;
}

} // namespace kvBewStatus
