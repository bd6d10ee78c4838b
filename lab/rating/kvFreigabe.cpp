/*
 * Enters release samples against a membership's delivery stop and grants or revokes the release
 * they lead to. Load and LoadGrenzwerte supply the stop and the limits that the caller hands to
 * Speichern, which does its checks and questions first and writes afterwards. The database work
 * runs in the caller's transaction; Speichern and Aufheben each set a savepoint in it, so that a
 * failure takes back their own writes and leaves the caller's earlier ones. Speichern keeps the
 * passed TSperre in step with the database, while Aufheben leaves the caller's copy as it was.
 */
#include "lab/rating/kvFreigabe.h"

#include "foundation/kvException.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QScopeGuard>

using kv::fb::Statement;

namespace kvFreigabe {

namespace {

[[noreturn]] void fpFehler(const QString &msg) { throw EkvExceptionEingabe(nullptr, msg); }

std::optional<int> fpOptInt(const kv::fb::Field &f) { return f.isNull() ? std::nullopt : std::optional<int>(f.asInteger()); }
QDate fpOptDate(const kv::fb::Field &f) { return f.isNull() ? QDate() : f.asDate(); }

// An empty optional is stored as NULL and not as 0, so a value that was not measured stays
// recognisable in the row.
void fpBindOpt(kv::fb::Param &p, const std::optional<qint64> &v)
{
    if (v)
        p.setBigInt(*v);
    else
        p.setNull();
}

// NULL counts as 0.
bool fpInnerhalb(std::optional<qint64> zellen, std::optional<qint64> keime, const TGrenzwerte &gw)
{
    // Both limits are inclusive: with limits of 400 and 100, a sample of 400 and 100 passes and
    // one of 401 and 100 does not. With limits of 0 a measured value of 1 already fails.
    return zellen.value_or(0) <= gw.Zellen && keime.value_or(0) <= gw.Keime;
}

void fpExec(kv::fb::Transaction &tr, const QString &sql)
{
    Statement q(tr.database(), tr, sql);
    q.execute();
    q.close();
}

} // namespace

TSperre Load(kv::fb::Transaction &tr, int membership)
{
    TSperre s;
    kv::fb::Database &db = tr.database();
    {
        // Read separately because the procedure below does not return the dairy; it is filled even
        // for a membership without a stop.
        Statement q(db, tr, QStringLiteral("select MOLKEREI from KV_LIEF_MOLK where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(membership);
        s.Molkerei = q.scalar().toInt();
        q.close();
    }
    Statement q(db, tr, QStringLiteral("select ID_SPERRE, SPERRE, BEW_MONAT, N_ZZ, N_KZ, AART, FREIGABE, FREIGABE_DEL, "
                                       "LFREIGABE from KVP_I_LIEFERANT_LSPERRE(:ID)"));
    q.param(QStringLiteral("ID")).setInteger(membership);
    q.execute();
    // A row whose ID_SPERRE is null counts as no stop: the defaults remain, and Speichern refuses
    // the invalid Sperre.
    if (q.next() && !q.field(0).isNull()) {
        s.Id = q.field(0).asInteger();
        s.Sperre = fpOptDate(q.field(1));
        s.BewMonat = fpOptDate(q.field(2));
        s.NZZ = fpOptInt(q.field(3));
        s.NKZ = fpOptInt(q.field(4));
        s.AArt = q.field(5).isNull() ? 0 : q.field(5).asBigInt();
        s.Freigabe = fpOptDate(q.field(6));
        s.FreigabeDel = !q.field(7).isNull() && q.field(7).asInteger() == 1;
        s.LFreigabe = fpOptDate(q.field(8));
    }
    q.close();
    return s;
}

TGrenzwerte LoadGrenzwerte(kv::fb::Transaction &tr)
{
    TGrenzwerte gw;
    Statement q(tr.database(), tr, QStringLiteral("SELECT ZZ_Noti, KZ_Noti FROM KV_LABOR where ID=1"));
    q.execute();
    if (q.next()) {
        // A null limit is read like a missing row, as 0.
        gw.Zellen = q.field(0).isNull() ? 0 : q.field(0).asBigInt();
        gw.Keime = q.field(1).isNull() ? 0 : q.field(1).asBigInt();
    }
    q.close();
    return gw;
}

TErgebnis Speichern(kv::fb::Transaction &tr, int membership, TSperre &sperre, const TGrenzwerte &gw, const TProbe &probe,
                    int job, const TFragen &fragen)
{
    kv::fb::Database &db = tr.database();
    if (!sperre.Sperre.isValid())
        fpFehler(QStringLiteral("Der Lieferant ist nicht gesperrt!"));
    if (!probe.PDatum.isValid() || !probe.UDatum.isValid())
        fpFehler(QStringLiteral("P-Datum und U-Datum müssen einen Wert haben!"));

    // the last release sample of this stop
    QDate letzte;
    {
        // Samples dated before the stop belong to an earlier one and must not count. max() yields
        // one row even without samples, with a null in it, hence the null test below.
        Statement q(db, tr, QStringLiteral("select max(PDATUM) from KV_LIEF_FPROBE where LIEF_MOLK=:ID and PDATUM>=:SPERRE"));
        q.param(QStringLiteral("ID")).setInteger(membership);
        q.param(QStringLiteral("SPERRE")).setDate(sperre.Sperre);
        const QVariant v = q.scalar();
        q.close();
        if (v.isValid() && !v.isNull())
            letzte = v.toDate();
    }
    bool letzteGueltig = false;
    bool korrektur = false;
    if (letzte.isValid()) {
        // Strictly later, so a second sample of the same day is refused and the lookup by date
        // below stays unambiguous.
        if (probe.PDatum <= letzte)
            fpFehler(QStringLiteral("P-Datum der Freigabeproben muss > letzte Freigabeprobe sein!"));
        Statement q(db, tr, QStringLiteral("select ZELLEN, KEIME from KV_LIEF_FPROBE where LIEF_MOLK=:ID and PDATUM=:PDATUM"));
        q.param(QStringLiteral("ID")).setInteger(membership);
        q.param(QStringLiteral("PDATUM")).setDate(letzte);
        q.execute();
        // The previous sample is judged again by its values and the limits passed in now; its own
        // distance to the sample before it is not looked at.
        if (q.next())
            letzteGueltig = fpInnerhalb(q.field(0).isNull() ? std::nullopt : std::optional<qint64>(q.field(0).asBigInt()),
                                      q.field(1).isNull() ? std::nullopt : std::optional<qint64>(q.field(1).asBigInt()), gw);
        q.close();
    } else if (probe.PDatum < sperre.Sperre) {
        // A first sample may lie before the stop if it falls in the same calendar month and after
        // the release of the previous stop. For a stop on 20 March, 12 March can be accepted, 28
        // February cannot.
        const bool gleicherMonat = probe.PDatum.year() == sperre.Sperre.year() && probe.PDatum.month() == sperre.Sperre.month();
        if (!gleicherMonat || (sperre.LFreigabe.isValid() && sperre.LFreigabe >= probe.PDatum))
            fpFehler(QStringLiteral("P-Datum der Freigabeprobe muss >= Liefersperre sein!"));
        // Without a callback the question counts as answered No, and nothing has been written yet.
        if (!fragen.SperreKorrigieren || !fragen.SperreKorrigieren(QStringLiteral("Freigabeprobe liegt vor Liefersperrdatum. Sperrdatum korrigieren?")))
            return {};
        korrektur = true;
    }
    if (probe.PDatum > probe.UDatum)
        fpFehler(QStringLiteral("P-Datum muss <= U-Datum sein!"));
    // An empty value is allowed and means not measured; an entered one must be at least 1.
    if (probe.Zellen && *probe.Zellen < 1)
        fpFehler(QStringLiteral("%1 muss >0 sein.").arg(QStringLiteral("Zellzahl")));
    if (probe.Keime && *probe.Keime < 1)
        fpFehler(QStringLiteral("%1 muss >0 sein.").arg(QStringLiteral("Keimzahl")));

    // More than 4 days must lie between two samples: after one on 1 March, 5 March (4 days) is not
    // valid and 6 March (5 days) is. The first sample of a stop has no distance to keep.
    const bool gueltig = (!letzte.isValid() || letzte.daysTo(probe.PDatum) > 4) && fpInnerhalb(probe.Zellen, probe.Keime, gw);
    // With a level of 11 the first valid sample is stored without a release; the next valid one
    // releases if the sample before it was within the limits.
    const bool freigabe = gueltig && (letzteGueltig || sperre.EineProbeReicht());
    // Without a callback the sample is saved, the opposite default of the stop date question.
    if (!gueltig && fragen.TrotzdemSpeichern &&
        !fragen.TrotzdemSpeichern(QStringLiteral("Es ist keine gültige Freigabeprobe. Freigabeprobe trotzdem speichern?")))
        return {};

    // a failing write takes the writes before it along (the moved stop date above all)
    fpExec(tr, QStringLiteral("SAVEPOINT KV_FREIGABEPROBE"));
    // Runs when an exception leaves the function. It has to swallow a failing rollback, because an
    // exception escaping during unwinding would end the program.
    auto undo = qScopeGuard([&tr] {
        try {
            fpExec(tr, QStringLiteral("ROLLBACK TO SAVEPOINT KV_FREIGABEPROBE"));
        } catch (const kv::Exception &) {
            // the transaction itself is gone; nothing of it will be committed
        }
    });
    // The stop moves back to the sample's date, otherwise the sample would fall outside
    // PDATUM>=SPERRE, by which Speichern and Aufheben find the samples of a stop.
    if (korrektur) {
        Statement q(db, tr, QStringLiteral("update KV_LIEF_SPERRE set SPERRE=:SPERRE, JOB=:JOB where ID=:ID"));
        q.param(QStringLiteral("SPERRE")).setDate(probe.PDatum);
        q.param(QStringLiteral("JOB")).setInteger(job);
        q.param(QStringLiteral("ID")).setInteger(sperre.Id);
        q.execute();
        q.close();
    }
    {
        // Stored whether or not it releases, since the next call measures its distance and
        // validity against this row.
        Statement q(db, tr, QStringLiteral("insert into KV_LIEF_FPROBE(ID, LIEF_MOLK, PDATUM, UDATUM, ZELLEN, KEIME, JOB) "
                                           "values(gen_id(KV_LIEF_FPROBE, 1), :LIEF_MOLK, :PDATUM, :UDATUM, :ZELLEN, :KEIME, :JOB)"));
        q.param(QStringLiteral("LIEF_MOLK")).setInteger(membership);
        q.param(QStringLiteral("PDATUM")).setDate(probe.PDatum);
        q.param(QStringLiteral("UDATUM")).setDate(probe.UDatum);
        fpBindOpt(q.param(QStringLiteral("ZELLEN")), probe.Zellen);
        fpBindOpt(q.param(QStringLiteral("KEIME")), probe.Keime);
        q.param(QStringLiteral("JOB")).setInteger(job);
        q.execute();
        q.close();
    }
    // The release takes effect on the sample's P-Datum, not on its U-Datum or today.
    if (freigabe) {
        Statement q(db, tr, QStringLiteral("update KV_LIEF_SPERRE set FREIGABE=:FREIGABE, JOB=:JOB where ID=:ID"));
        q.param(QStringLiteral("FREIGABE")).setDate(probe.PDatum);
        q.param(QStringLiteral("JOB")).setInteger(job);
        q.param(QStringLiteral("ID")).setInteger(sperre.Id);
        q.execute();
        q.close();
    }
    // Dismissed first: once the savepoint is released, there is nothing left to roll back to.
    undo.dismiss();
    fpExec(tr, QStringLiteral("RELEASE SAVEPOINT KV_FREIGABEPROBE"));
    // The caller's copy changes after the writes have gone through, so after an error it still
    // shows the old state.
    if (korrektur)
        sperre.Sperre = probe.PDatum;
    if (freigabe)
        sperre.Freigabe = probe.PDatum;
    return {true, freigabe, korrektur};
}

// Removes the sample row alone; a release it led to stays in KV_LIEF_SPERRE until Aufheben clears
// it. An unknown id deletes nothing and raises no error.
void Loeschen(kv::fb::Transaction &tr, int probeId)
{
    Statement q(tr.database(), tr, QStringLiteral("delete from KV_LIEF_FPROBE where ID=:ID"));
    q.param(QStringLiteral("ID")).setInteger(probeId);
    q.execute();
    q.close();
}

// Expects the stop as loaded, because its date selects the samples and its Id the row. Samples of
// earlier stops lie before that date and stay.
void Aufheben(kv::fb::Transaction &tr, int membership, const TSperre &sperre, int job)
{
    kv::fb::Database &db = tr.database();
    fpExec(tr, QStringLiteral("SAVEPOINT KV_FREIGABE_AUFHEBEN"));
    auto undo = qScopeGuard([&tr] {
        try {
            fpExec(tr, QStringLiteral("ROLLBACK TO SAVEPOINT KV_FREIGABE_AUFHEBEN"));
        } catch (const kv::Exception &) {
        }
    });
    {
        Statement q(db, tr, QStringLiteral("delete from KV_LIEF_FPROBE where LIEF_MOLK=:ID and PDATUM>=:SPERRE"));
        q.param(QStringLiteral("ID")).setInteger(membership);
        q.param(QStringLiteral("SPERRE")).setDate(sperre.Sperre);
        q.execute();
        q.close();
    }
    {
        // The stop row and its date remain, so the membership counts as stopped again and the next
        // sample is treated as the first one.
        Statement q(db, tr, QStringLiteral("update KV_LIEF_SPERRE set FREIGABE=null, JOB=:JOB where ID=:ID"));
        q.param(QStringLiteral("JOB")).setInteger(job);
        q.param(QStringLiteral("ID")).setInteger(sperre.Id);
        q.execute();
        q.close();
    }
    undo.dismiss();
    fpExec(tr, QStringLiteral("RELEASE SAVEPOINT KV_FREIGABE_AUFHEBEN"));
}

QString MonatText(const QDate &day)
{
    if (!day.isValid())
        return {};
    // The name list starts at 0 and QDate months at 1, so March (3) reads entry 2.
    return kv::germanSettings().longMonthNames.value(day.month() - 1) + QLatin1Char('/') + QString::number(day.year());
}

} // namespace kvFreigabe
