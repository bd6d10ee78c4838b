/*
 * Moves one examination result between the database and an in-memory record: it is read with its
 * analysis values, compared with its loaded state, checked and written back. The kind number is
 * used throughout: as index into the value array, as bit position in the masks and as ART in
 * KV_UERG_AWERTE. Saving trusts the change mask it is given, which decides on the history entry
 * and on which rows get a new correction time. The date checks and the delivery stop check are not
 * called by the save, so the caller has to run them first. Nothing here commits.
 */
#include "lab/results/kvUErgebnis.h"

#include "database/product/kvConstPWert.h"
#include "foundation/kvException.h"
#include "lab/samples/dm_Probe.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QStringList>
#include <cmath>

namespace kvUErgebnis {

namespace {

using kv::fb::Statement;

[[noreturn]] void inputError(const QString &msg) { throw EkvExceptionEingabe(nullptr, msg); }

std::optional<int> optInt(const Statement &st, const QString &name)
{
    const kv::fb::Field f = st.field(name);
    return f.isNull() ? std::nullopt : std::optional<int>(f.asInteger());
}

// Values travel as whole numbers with four decimals, so 38500 in the column becomes 3.85;
// bindValue is the exact reverse.
std::optional<double> optDouble(const Statement &st, const QString &name)
{
    const kv::fb::Field f = st.field(name);
    return f.isNull() ? std::nullopt : std::optional<double>(double(f.asFixed()) / 10000.0);
}

void bindInt(Statement &st, const QString &name, std::optional<int> v)
{
    if (v)
        st.param(name).setInteger(*v);
    else
        st.param(name).setNull();
}

void bindValue(Statement &st, const QString &name, std::optional<double> v)
{
    // Rounds instead of truncating, because the product of a double can land just below the whole
    // number: 38499.9999 cut off would store 3.8499 for 3.85.
    if (v)
        st.param(name).setFixed(std::llround(*v * 10000.0));
    else
        st.param(name).setNull();
}

QString dd(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yy")); }

} // namespace

// Searches the list rather than testing a range, since 7 and 19 to 28 lie between 1 and 30 but are
// not edited.
bool IsEditKind(int kind)
{
    for (int k : EditKinds)
        if (k == kind)
            return true;
    return false;
}

TUErgDaten Laden(kv::fb::Transaction &tr, int id)
{
    TUErgDaten d;
    // with the tour and the laboratory file of its sample
    Statement st(tr.database(), tr, QStringLiteral("select * from KVP_I_UERGEBNIS(:ID, null, null, null, 0, 2)"));
    st.param(QStringLiteral("ID")).setInteger(id);
    st.execute();
    // Without a row the default record goes back, so the caller has to test ID before using
    // anything else.
    if (!st.next())
        return d;
    d.ID = st.field(QStringLiteral("ID")).asInteger();
    d.LIEF_MOLK = st.field(QStringLiteral("LIEF_MOLK")).asInteger();
    d.PDATUM = st.field(QStringLiteral("PDATUM")).asDate();
    if (!st.field(QStringLiteral("PZEIT")).isNull())
        d.PZEIT = st.field(QStringLiteral("PZEIT")).asTime();
    d.UDATUM = st.field(QStringLiteral("UDATUM")).asDate();
    d.BARCODE_ID = optInt(st, QStringLiteral("BARCODE_ID"));
    d.BARCODE = st.field(QStringLiteral("BARCODE")).asString();
    d.P_BKZ = st.field(QStringLiteral("P_BKZ")).asInteger();
    d.P_BGR = optInt(st, QStringLiteral("P_BGR"));
    d.MMENGE = optDouble(st, QStringLiteral("MMENGE"));
    d.MMENGE_BKZ = optInt(st, QStringLiteral("MMENGE_BKZ"));
    d.MMENGE_BGR = optInt(st, QStringLiteral("MMENGE_BGR"));
    d.TEMP = optDouble(st, QStringLiteral("TEMP"));
    d.FW = optDouble(st, QStringLiteral("FW"));
    d.TYP = st.field(QStringLiteral("TYP")).asInteger();
    d.TOUR = optInt(st, QStringLiteral("TOUR"));
    d.PNR_TW = optInt(st, QStringLiteral("PNR_TW"));
    d.PNR_LAB = optInt(st, QStringLiteral("PNR_LAB"));
    for (int k : EditKinds) {
        const QString n = kvConstPWert::PWertName(k);
        // A kind the procedure returns no column for stays empty in the record, and Speichern
        // treats an empty value as one to delete.
        if (st.columnIndex(n) < 0)
            continue;
        d.Werte[k] = {optDouble(st, n), optInt(st, n + QStringLiteral("_BKZ")), optInt(st, n + QStringLiteral("_BGR"))};
    }
    return d;
}

qint64 ChangeMask(const TUErgDaten &now, const TUErgDaten &loaded, qint64 kinds)
{
    qint64 mask = 0;
    // These six fields alone set bit 0; a change of TEMP, FW or a reason (BGR) leaves the mask as
    // it is.
    if (now.LIEF_MOLK != loaded.LIEF_MOLK || now.BARCODE_ID != loaded.BARCODE_ID || now.PDATUM != loaded.PDATUM
        || now.PZEIT != loaded.PZEIT || now.MMENGE != loaded.MMENGE || now.P_BKZ != loaded.P_BKZ)
        mask |= 1;
    // UDATUM is written into each value row, so a new date touches kinds whose value stayed the
    // same.
    const bool udatum = now.UDATUM != loaded.UDATUM;
    // With kinds 2 and 3 in the mask (4 + 8 = 12), a changed value of kind 2 gives 4, while a
    // changed UDATUM gives 12. Kind 30 is the last index of Werte and also the highest bit that
    // still fits a positive int, which Speichern relies on.
    for (int k = 1; k <= 30; ++k) {
        if (!((kinds >> k) & 1))
            continue;
        if (udatum || now.Werte[k].Wert != loaded.Werte[k].Wert || now.Werte[k].BKZ != loaded.Werte[k].BKZ)
            mask |= qint64(1) << k;
    }
    return mask;
}

void CheckDaten(const TUErgDaten &d, const QDate &month)
{
    // Both dates are tested for validity first, because the comparisons below mean nothing with an
    // invalid date.
    if (!d.PDATUM.isValid())
        inputError(QStringLiteral("Feld \"P-Datum\" muss einen Wert enthalten!"));
    if (!d.UDATUM.isValid())
        inputError(QStringLiteral("Feld \"U-Datum\" muss einen Wert enthalten!"));
    // An invalid month switches the month check off; the other checks still apply.
    if (month.isValid()) {
        const QDate first(month.year(), month.month(), 1);
        // One month on and one day back finds the last day whatever the length: for February 2024
        // it goes from 01.02. to 01.03. and back to 29.02.
        const QDate last = first.addMonths(1).addDays(-1);
        if (d.PDATUM < first || d.PDATUM > last)
            inputError(QStringLiteral("%1 muss im Zeitraum vom %2 - %3 liegen!").arg(QStringLiteral("P-Datum"), dd(first), dd(last)));
    }
    // Sampling and examination on the same day are allowed.
    if (d.UDATUM < d.PDATUM)
        inputError(QStringLiteral("P-Datum muss <= U-Datum sein!"));
}

QString LiefersperreText() { return QStringLiteral("Probe ist ungültig! Lieferant hat während der Liefersperre geliefert."); }

bool CheckLiefersperre(kv::fb::Transaction &tr, TUErgDaten &d)
{
    // A sample already marked 10 returns false, so true means that the mark was set by this very
    // call.
    if (d.P_BKZ == 10 || !d.PDATUM.isValid())
        return false;
    Statement st(tr.database(), tr,
                 QStringLiteral("SELECT SPERRE, FREIGABE FROM KVP_I_LIEFERANT_LSPERRE(:LIEF_MOLK)"));
    st.param(QStringLiteral("LIEF_MOLK")).setInteger(d.LIEF_MOLK);
    st.execute();
    if (!st.next() || st.field(0).isNull())
        return false;
    const QDate sperre = st.field(0).asDate();
    const QDate freigabe = st.field(1).isNull() ? QDate() : st.field(1).asDate();
    // Both ends belong to the stop, and a missing release leaves it open. With a stop from 05.03.
    // and a release on 10.03., a sample of 10.03. is marked and one of 11.03. is not.
    if (sperre <= d.PDATUM && (!freigabe.isValid() || d.PDATUM <= freigabe)) {
        // Changes the record only, not the database. ChangeMask compares P_BKZ, so this has to run
        // before the mask is built if the new mark is to count as a change.
        d.P_BKZ = 10;
        return true;
    }
    return false;
}

int Speichern(kv::fb::Transaction &tr, TUErgDaten &d, qint64 changeMask, int job, const QDateTime &now)
{
    auto &db = tr.database();
    // only an existing result has something to keep
    if (changeMask > 0 && d.ID && *d.ID > 0) {
        // The history call comes before the updates, while the tables still hold the old values in
        // this transaction.
        Statement h(db, tr, QStringLiteral("EXECUTE PROCEDURE KVP_APPEND_HIST_UERGEBNIS (:UERGEBNIS,:WAS,null)"));
        h.param(QStringLiteral("UERGEBNIS")).setInteger(*d.ID);
        // The cast loses nothing with a mask from ChangeMask: bits 0 to 30 all set make
        // 2147483647, the largest int.
        h.param(QStringLiteral("WAS")).setInteger(int(changeMask));
        h.execute();
    }
    // An existing row saved with mask 0 keeps its correction time, because KORR is then left out
    // of the update altogether.
    const bool korr = !d.ID || changeMask > 0;
    const QString cols = QStringLiteral("LIEF_MOLK=:LIEF_MOLK, PDATUM=:PDATUM, BARCODE=:BARCODE, P_BKZ=:P_BKZ, "
                                        "P_BGR=:P_BGR, MMENGE=:MMENGE, MMENGE_BKZ=:MMENGE_BKZ, MMENGE_BGR=:MMENGE_BGR, "
                                        "TEMP=:TEMP, FW=:FW, JOB=:JOB");
    // Fills the parameters that update and insert have in common, so both statements must use the
    // same names; ID is bound separately.
    auto bindRow = [&](Statement &st) {
        st.param(QStringLiteral("LIEF_MOLK")).setInteger(d.LIEF_MOLK);
        // Date and time share one column; a missing time is stored as 00:00.
        st.param(QStringLiteral("PDATUM")).setTimestamp(QDateTime(d.PDATUM, d.PZEIT.value_or(QTime(0, 0))));
        // The BARCODE column takes the number from BARCODE_ID, not the text in d.BARCODE.
        bindInt(st, QStringLiteral("BARCODE"), d.BARCODE_ID);
        st.param(QStringLiteral("P_BKZ")).setInteger(d.P_BKZ);
        bindInt(st, QStringLiteral("P_BGR"), d.P_BGR);
        bindValue(st, QStringLiteral("MMENGE"), d.MMENGE);
        // Without a quantity its mark and reason are cleared too. With one, a missing mark is
        // taken from the sample: a quantity of 1200 with P_BKZ 10 and no mark of its own is stored
        // with mark 10.
        bindInt(st, QStringLiteral("MMENGE_BKZ"), d.MMENGE ? std::optional<int>(d.MMENGE_BKZ.value_or(d.P_BKZ)) : std::nullopt);
        bindInt(st, QStringLiteral("MMENGE_BGR"), d.MMENGE ? (d.MMENGE_BGR ? d.MMENGE_BGR : d.P_BGR) : std::nullopt);
        bindValue(st, QStringLiteral("TEMP"), d.TEMP);
        bindValue(st, QStringLiteral("FW"), d.FW);
        st.param(QStringLiteral("JOB")).setInteger(job);
        if (korr)
            st.param(QStringLiteral("KORR")).setTimestamp(now);
    };
    bool updated = false;
    if (d.ID) {
        Statement up(db, tr, QStringLiteral("update KV_UERGEBNIS set %1%2 where ID=:ID").arg(cols, korr ? QStringLiteral(", KORR=:KORR") : QString()));
        bindRow(up);
        up.param(QStringLiteral("ID")).setInteger(*d.ID);
        up.execute();
        updated = up.rowsAffected() > 0;
    }
    // Reached for a new result and also when the update hit no row; in the second case the row is
    // inserted under the ID it came with.
    if (!updated) {
        if (!d.ID) {
            // RDB$DATABASE has exactly one row, so the generator moves on by one and yields one
            // number.
            Statement g(db, tr, QStringLiteral("select gen_id(KV_UERGEBNIS, 1) from RDB$DATABASE"));
            d.ID = g.scalar().toInt();
        }
        Statement ins(db, tr,
                      QStringLiteral("insert into KV_UERGEBNIS(ID, LIEF_MOLK, PDATUM, BARCODE, P_BKZ, P_BGR, MMENGE, "
                                     "MMENGE_BKZ, MMENGE_BGR, TEMP, FW, JOB, KORR) values(:ID, :LIEF_MOLK, :PDATUM, "
                                     ":BARCODE, :P_BKZ, :P_BGR, :MMENGE, :MMENGE_BKZ, :MMENGE_BGR, :TEMP, :FW, :JOB, :KORR)"));
        bindRow(ins);
        ins.param(QStringLiteral("ID")).setInteger(*d.ID);
        ins.execute();
    }
    const int id = *d.ID;

    QStringList written;
    // an unchanged value keeps its correction time
    Statement upW(db, tr, QStringLiteral("update KV_UERG_AWERTE set UDATUM=:UDATUM, WERT=:WERT, BKZ=:BKZ, BGR=:BGR, "
                                         "JOB=:JOB where UERGEBNIS=:UERGEBNIS and ART=:ART"));
    Statement upWK(db, tr, QStringLiteral("update KV_UERG_AWERTE set UDATUM=:UDATUM, WERT=:WERT, BKZ=:BKZ, BGR=:BGR, "
                                          "JOB=:JOB, KORR=:KORR where UERGEBNIS=:UERGEBNIS and ART=:ART"));
    Statement insW(db, tr, QStringLiteral("insert into KV_UERG_AWERTE(ID, UERGEBNIS, UDATUM, ART, WERT, BKZ, BGR, JOB, KORR) "
                                          "values(gen_id(KV_UERG_AWERTE, 1), :UERGEBNIS, :UDATUM, :ART, :WERT, :BKZ, :BGR, :JOB, :KORR)"));
    for (int k : EditKinds) {
        // A kind without a value is skipped here and missing from written, which is what makes the
        // delete at the end remove its row.
        const TWert &w = d.Werte[k];
        if (!w.Wert)
            continue;
        const bool changed = (changeMask >> k) & 1;
        // The two updates differ only in KORR, so an unchanged value is still rewritten with
        // UDATUM and JOB but not stamped.
        Statement &up = changed ? upWK : upW;
        // Both statements are filled before it is known which one is needed; the insert runs only
        // if the update finds no row for this kind.
        for (Statement *st : {&up, &insW}) {
            st->param(QStringLiteral("UERGEBNIS")).setInteger(id);
            st->param(QStringLiteral("ART")).setInteger(k);
            st->param(QStringLiteral("UDATUM")).setDate(d.UDATUM);
            bindValue(*st, QStringLiteral("WERT"), w.Wert);
            st->param(QStringLiteral("BKZ")).setInteger(w.BKZ.value_or(d.P_BKZ));
            bindInt(*st, QStringLiteral("BGR"), w.BGR ? w.BGR : d.P_BGR);
            st->param(QStringLiteral("JOB")).setInteger(job);
            // upW has no KORR parameter, whereas insW has it in either case and therefore gets
            // null for an unchanged value.
            if (changed)
                st->param(QStringLiteral("KORR")).setTimestamp(now);
            else if (st == &insW)
                st->param(QStringLiteral("KORR")).setNull();
        }
        up.execute();
        if (up.rowsAffected() == 0)
            insW.execute();
        written << QString::number(k);
    }
    // written holds only the program's own kind numbers
    Statement del(db, tr, QStringLiteral("delete from KV_UERG_AWERTE where UERGEBNIS=:ID %1")
                              .arg(written.isEmpty() ? QString() : QStringLiteral("and (not ART in (%1))").arg(written.join(QLatin1Char(',')))));
    // With kinds 2 and 3 written the condition reads "and (not ART in (2,3))"; with none written
    // it is dropped and the result loses all its value rows.
    del.param(QStringLiteral("ID")).setInteger(id);
    del.execute();
    return id;
}

void Loeschen(kv::fb::Transaction &tr, int id)
{
    // Deletes by key without a history entry; an ID that has no row is no error.
    Statement st(tr.database(), tr, QStringLiteral("delete from KV_UERGEBNIS where ID=:ID"));
    st.param(QStringLiteral("ID")).setInteger(id);
    st.execute();
}

qint64 DairyKinds(TdmProbe &probe, int dairy)
{
    qint64 mask = 0;
    // Kind 6 is asked about as 7, but the bit stays at 6 because the record and ChangeMask keep
    // germs there: an active 7 sets 64. Bit 0 is never set here.
    for (int k : EditKinds)
        if (probe.IsUebernahmeArt(dairy, quint8(k == 6 ? 7 : k)))
            mask |= qint64(1) << k;
    return mask;
}

} // namespace kvUErgebnis
