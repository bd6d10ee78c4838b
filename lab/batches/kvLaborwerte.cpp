/*
 * Writes edited lab rows and batch states to the database, deletes batches and separates rows from
 * their tour samples. The functions work in the transaction passed in and issue no commit
 * themselves, so the caller decides what becomes of earlier writes when one throws. State changes
 * and deletion test inside the SQL statement that the batch is still open, and the number of
 * affected rows tells whether it was. WriteBatch relies on this by claiming its own batch before
 * it saves a row.
 */
#include "lab/batches/kvLaborwerte.h"

#include "platform/data/kv_field_read.h"
#include "database/product/kvConstPWert.h"
#include "foundation/kvException.h"
#include "lab/samples/dm_Probe.h"
#include "lab/tours/kvTourBearb.h"
#include "platform/core/kv_fixed.h"
#include "platform/core/kv_format.h"
#include "platform/data/kv_dataset.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QRegularExpression>

namespace kvLaborwerte {

namespace {

using kv::fb::Statement;

// A field the dataset lacks is skipped, so one field list serves datasets with different columns.
void laborwerteSet(TDataSet &ds, const QString &name, const QVariant &v)
{
    if (TField *f = ds.FindField(name))
        f->SetValue(v);
}

using kvdata::IntOf;
using kvdata::NullOf;

} // namespace

// ---- writing --------------------------------------------------------------------------------

QString NotEditableText(const QString &batchName)
{
    return QStringLiteral("Labordatei %1 kann nicht mehr bearbeitet werden. Sie wurde schon übernommen!").arg(batchName);
}

namespace {

// Falls back to the ID as text when the batch row no longer exists, so the error message still
// names something.
QString laborwerteBatchName(kv::fb::Database &db, kv::fb::Transaction &tr, int batch)
{
    Statement n(db, tr, QStringLiteral("select BATCH_LABOR from KV_BATCHLAB where ID=:ID"));
    n.param(QStringLiteral("ID")).setInteger(batch);
    n.execute();
    return n.next() ? n.field(0).asString() : QString::number(batch);
}

// Only a batch below 9 and without takeover lock takes a state; the number of rows written.
int laborwerteStatus(kv::fb::Database &db, kv::fb::Transaction &tr, int batch, int status, int job)
{
    // The test sits in the update itself, leaving no gap between check and write. A missing,
    // closed or locked batch gives 0 rows. Adding 0 leaves null as null but keeps Firebird from
    // using an index on SPERRE here.
    Statement q(db, tr, QStringLiteral("update KV_BATCHLAB set STATUS=:STATUS, JOB=:JOB where ID=:ID and STATUS<9 and SPERRE + 0 is null"));
    q.param(QStringLiteral("STATUS")).setInteger(status);
    q.param(QStringLiteral("JOB")).setInteger(job);
    q.param(QStringLiteral("ID")).setInteger(batch);
    q.execute();
    return int(q.rowsAffected());
}

} // namespace

void WriteBatchStatus(kv::fb::Database &db, kv::fb::Transaction &tr, int batch, int status, int job)
{
    if (laborwerteStatus(db, tr, batch, status, job) != 1)
        throw EkvExceptionEingabe(nullptr, NotEditableText(laborwerteBatchName(db, tr, batch)));
}

// Saves the rows, collects the samples to separate and, with target state 8, carries the state
// over to related batches. Returns only the names of batches reached through
// KVP_BATCHLAB_MF_ANALYSE whose state was really changed.
QStringList WriteBatch(kv::fb::Database &db, kv::fb::Transaction &tr, TDataSet &rows, const TWriteBatch &w)
{
    // refused before anything is written when a takeover locked or closed the batch meanwhile
    WriteBatchStatus(db, tr, w.BatchId, w.TargetStatus, w.Job);
    {
        // The table collects the samples to separate in this call; IDs left from an earlier one
        // would otherwise be mixed in.
        Statement d(db, tr, QStringLiteral("delete from KV_TMP_ID"));
        d.execute();
    }
    dm_Probe::TSaveTables tables;
    tables.Db = &db;
    tables.Tr = &tr;
    tables.Job = w.Job;
    // also with tanker tours the values belong to their batch samples: a row separated from its
    // tour sample updates its value rows instead of adding a second set
    tables.KeyByBatchProbe = true;
    QList<int> foreign, separate;
    Statement tmp(db, tr, QStringLiteral("update or insert into KV_TMP_ID(ID) values(:ID) matching(ID)"));
    // Each ID goes into the table once, although several rows or values can point to the same
    // sample.
    const auto toTmp = [&](int id) {
        if (separate.contains(id))
            return;
        separate << id;
        tmp.param(QStringLiteral("ID")).setInteger(id);
        tmp.execute();
    };
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // A row with UERGEBNIS set is passed over completely: it is neither saved nor separated,
        // and its values add no foreign batches.
        if (!NullOf(rows, "UERGEBNIS"))
            continue;
        if (w.WriteRows)
            dm_Probe::SaveProbe(tables, !w.LaborModus, rows);
        const int own = IntOf(rows, "BATCHPROBE");
        const bool ohneTour = NullOf(rows, "TOUR_ID");
        if (w.SeparateNoTour && ohneTour && own > 0)
            toTmp(own);
        // Kinds count from 1 but the array from 0, so kind 1 reads Kinds[0].
        for (int kind = 1; kind <= kvConstPWert::KindCount; ++kind) {
            if (kvConstPWert::Kinds[kind - 1].Level != 3)
                continue;
            const QString name = kind == 6 ? QStringLiteral("KEIME_O") : kvConstPWert::PWertName(kind);
            const TField *bp = rows.FindField(name + QStringLiteral("_BP"));
            // Finds values that belong to another batch sample. With own = 500, a KEIME_O_BP of
            // 720 is foreign, while 500, null or 0 is skipped.
            if (!bp || bp->IsNull() || bp->AsInteger() <= 0 || bp->AsInteger() == own)
                continue;
            if (!foreign.contains(bp->AsInteger()))
                foreign << bp->AsInteger();
            // For a row without tour, the samples holding its foreign values are separated along
            // with its own.
            if (w.SeparateNoTour && ohneTour)
                toTmp(bp->AsInteger());
        }
    }
    // with "Fertig" the batches of the values measured elsewhere and their open related batches
    QList<int> batches = {w.BatchId};
    // Say this batch is 10, a foreign value lies in 12, and 12 is linked to 15. Then batches is
    // 10, 12, 15 but added only 15, so 12 changes state without being reported.
    QList<int> added;
    if (w.TargetStatus == 8 && !foreign.isEmpty()) {
        QStringList ids;
        for (int id : foreign)
            ids << QString::number(id);
        // program integers only
        Statement f(db, tr, QStringLiteral("SELECT distinct(BATCHLAB) FROM KV_BATCHPROBE where ID in (%1) order by 1").arg(ids.join(QLatin1Char(','))));
        f.execute();
        QList<int> found;
        while (f.next())
            found << f.field(0).asInteger();
        f.close();
        Statement linked(db, tr, QStringLiteral("SELECT A.BATCHLAB_W FROM KVP_BATCHLAB_MF_ANALYSE(:ID) A where (exists(select ID from "
                                                "KV_BATCHLAB B where B.ID=A.BATCHLAB_W and B.STATUS<=8 and B.SPERRE + 0 is null))"));
        for (int b : found) {
            if (!batches.contains(b))
                batches << b;
            linked.param(QStringLiteral("ID")).setInteger(b);
            linked.execute();
            while (linked.next()) {
                const int l = linked.field(0).asInteger();
                if (!batches.contains(l)) {
                    batches << l;
                    added << l;
                }
            }
            linked.close();
        }
    }
    // Runs once for all collected samples, after the loop has saved the rows.
    if (!separate.isEmpty()) {
        Statement s(db, tr, QStringLiteral("execute procedure KVP_BATCHPROBE_TRENNEN(:JOB, 1)"));
        s.param(QStringLiteral("JOB")).setInteger(w.Job);
        s.execute();
    }
    QStringList names;
    // The own batch got its state at the start. Another batch that refuses the update is left out
    // quietly, where the own one would have thrown.
    for (int b : batches) {
        if (b == w.BatchId)
            continue;
        // never reopens a batch closed or locked by a takeover
        if (laborwerteStatus(db, tr, b, w.TargetStatus, w.Job) == 1 && added.contains(b))
            names << laborwerteBatchName(db, tr, b);
    }
    return names;
}

// Both limits are inclusive: with maxPDatum on the 10th and a difference of 3, the 10th to the
// 13th pass, the 9th and the 14th throw. Without a valid maxPDatum there is nothing to compare and
// any day passes.
void CheckUDatum(const QDate &day, const QDate &maxPDatum, int diffProbenahme)
{
    if (!maxPDatum.isValid())
        return;
    if (day < maxPDatum)
        throw EkvExceptionEingabe(nullptr, QStringLiteral("P-Datum muss <= U-Datum sein!"));
    if (day > maxPDatum.addDays(diffProbenahme))
        throw EkvExceptionEingabe(nullptr, QStringLiteral("Die max. Probelaufzeit, Diff. P-Datum - U-Datum, ist überschritten."));
}

void WriteUDatum(kv::fb::Database &db, kv::fb::Transaction &tr, int batch, const QDate &day)
{
    Statement q(db, tr, QStringLiteral("update KV_BATCHLAB set UDATUM=:UDATUM where ID=:ID"));
    q.param(QStringLiteral("UDATUM")).setDate(day);
    q.param(QStringLiteral("ID")).setInteger(batch);
    q.execute();
}

void DeleteBatch(kv::fb::Database &db, kv::fb::Transaction &tr, int batch)
{
    // a batch that a takeover locked or closed meanwhile stays with its samples
    Statement q(db, tr, QStringLiteral("delete from KV_BATCHLAB where ID=:ID and STATUS<9 and SPERRE + 0 is null"));
    q.param(QStringLiteral("ID")).setInteger(batch);
    q.execute();
    // An unknown ID also ends here; the message then shows the number instead of a name.
    if (q.rowsAffected() != 1)
        throw EkvExceptionEingabe(nullptr, NotEditableText(laborwerteBatchName(db, tr, batch)));
}

// ---- separating a row from its tour sample --------------------------------------------------

const QStringList &TourTrennenFields()
{
    static const QStringList fields = {"PROBE",   "LIEF_MOLK",  "MOLKEREI_ID", "MOLKEREI",   "LIEFERANT_ID", "LIEFERANT",
                                       "ORG_LNR", "TWAGEN",     "BATCH_TW",    "TOUR_ID",    "TOUR",         "TOUR_S",
                                       "FAHRER",  "FAHRZEUG",   "PDATUM",      "PZEIT",      "PNR_TW",       "MPROBE",
                                       "P_STATUS", "P_BKZ",     "P_BGR",       "VLAKT_FFT",  "MMENGE",       "MMENGE_BKZ",
                                       "MMENGE_BGR", "FW",      "TEMP"};
    return fields;
}

// Empties the row in two passes: first the fixed list, then the V fields found by pattern, which
// therefore needn't be listed one by one.
void ClearTourFields(TDataSet &row)
{
    QStringList kinds = {QStringLiteral("MMENGE"), QStringLiteral("KEIME_O")};
    for (int kind = 1; kind <= kvConstPWert::KindCount; ++kind)
        if (const QString n = kvConstPWert::PWertName(kind); !n.isEmpty())
            kinds << QRegularExpression::escape(n);
    // Matches V, a kind name, an optional 1 or 2 and an optional _P or _ID: VMMENGE, VKEIME_O_P
    // and VMMENGE2_ID fit, MMENGE and VMMENGE3 don't. Being static, it is built from the kinds of
    // the first call.
    static const QRegularExpression pre(QStringLiteral("^V(%1)[12]?(_P|_ID)?$").arg(kinds.join(QLatin1Char('|'))));
    for (const QString &n : TourTrennenFields())
        laborwerteSet(row, n, QVariant());
    for (int i = 0; i < row.FieldCount(); ++i) {
        TField *f = row.Fields(i);
        // Only writable data fields are emptied; calculated and lookup fields are left alone.
        // Upper-casing the name makes the match independent of its case.
        if (f->FieldKind() == fkData && !f->ReadOnly && pre.match(f->FieldName().toUpper()).hasMatch())
            f->SetValue(QVariant());
    }
}

} // namespace kvLaborwerte
