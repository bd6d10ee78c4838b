/*
 * Joins tour samples (KV_PROBE) with batch samples (KV_BATCHPROBE) by writing the tour sample's id
 * into the analysis rows that carry the batch sample's id. A single pair goes through Choose, fed
 * from the list of ChooserListSQL. Whole lists come from AssignListSQL; FindPartners then writes
 * partner, status and selection into the Z_ fields of the rows, SetAllActive and CountActive work
 * on that selection, and Assign carries it out, so FindPartners has to run before Assign. Writing
 * functions work in the caller's transaction, starting it when it is inactive, and leave commit or
 * rollback to the caller.
 */
#include "lab/tours/kvProbenZuordnen.h"

#include "platform/data/kv_field_read.h"
#include "database/product/kvConstPWert.h"
#include "foundation/kvException.h"
#include "platform/data/kv_dataset.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QScopeGuard>

using kv::fb::Statement;

namespace kvProbenZuordnen {

namespace {

// Gives the first column of the first row; no row and a null value both come back as 0, so a
// caller cannot tell them from a stored 0.
int probenZuordnenInt(kv::fb::Database &db, kv::fb::Transaction &tr, const QString &sql, std::initializer_list<int> args)
{
    Statement q(db, tr, sql);
    int i = 0;
    // Parameters are bound by position: {b, job, chosenId} fills P1, P2 and P3, so the SQL text
    // has to number its parameters in the order of the list.
    for (int a : args)
        q.param(QStringLiteral("P%1").arg(++i)).setInteger(a);
    q.execute();
    return q.next() && !q.field(0).isNull() ? q.field(0).asInteger() : 0;
}

void probenZuordnenExec(kv::fb::Database &db, kv::fb::Transaction &tr, const QString &sql, std::initializer_list<int> args)
{
    Statement q(db, tr, sql);
    int i = 0;
    for (int a : args)
        q.param(QStringLiteral("P%1").arg(++i)).setInteger(a);
    q.execute();
}

// Moves the batch sample's values to the tour sample.
void moveValues(kv::fb::Database &db, kv::fb::Transaction &tr, int probe, int batchProbe, int job)
{
    // The condition asks for the batch sample only, so rows that already belong to another tour
    // sample move as well. That is why callers test DoubleKinds first.
    probenZuordnenExec(db, tr, QStringLiteral("update KV_PROBE_AWERTE set PROBE=:P1, JOB=:P2 where BATCHPROBE=:P3"),
                       {probe, job, batchProbe});
}

// A field the data set lacks is skipped silently, which lets FindPartners use the same calls for
// lists with different columns.
void setField(TDataSet &ds, const char *name, const QVariant &v)
{
    if (TField *f = ds.FindField(QString::fromLatin1(name)))
        f->SetValue(v);
}

using kvdata::IntOf;
using kvdata::NullOf;

} // namespace

QString ChooserListSQL(bool laborMode, int listId)
{
    // Each mode lists the opposite side: batch samples without a tour sample, or tour samples
    // without a batch sample. Both are limited to rows without a barcode, because Choose hands
    // them the barcode of the sample at hand.
    const QString from = laborMode ? QStringLiteral("KVP_I_BATCH(%1, null) where PROBE is null").arg(listId)
                                   : QStringLiteral("KVP_I_TOUR(%1,null, null) where BATCHPROBE is null").arg(listId);
    return QStringLiteral("select * from %1 and BARCODE_ID is null order by LFDNR").arg(from);
}

QString DoubleKinds(kv::fb::Database &db, kv::fb::Transaction &tr, int probe, int batchProbe)
{
    // "is distinct from" also keeps rows whose BATCHPROBE is null, which "<>" would drop. Rows of
    // this same batch sample are left out, so a pair already joined does not conflict with itself.
    // Example: the tour sample has kinds 1 and 2 from batch sample 7, and batch sample 9 has kinds
    // 2 and 3; asked for 9, the result names kind 2 alone.
    Statement q(db, tr,
                QStringLiteral("select distinct A.ART from KV_PROBE_AWERTE A where A.PROBE=:P and "
                               "A.BATCHPROBE is distinct from :BP and exists(select 1 from KV_PROBE_AWERTE B "
                               "where B.BATCHPROBE=:BP2 and B.ART=A.ART) order by A.ART"));
    q.param(QStringLiteral("P")).setInteger(probe);
    q.param(QStringLiteral("BP")).setInteger(batchProbe);
    q.param(QStringLiteral("BP2")).setInteger(batchProbe);
    q.execute();
    QStringList kinds;
    while (q.next()) {
        const int k = q.field(0).asInteger();
        const QString t = kvConstPWert::PWertText(k, true);
        // A kind without a text appears as its number, so every conflict leaves a visible entry;
        // callers take an empty result as "no conflict".
        kinds << (t.isEmpty() ? QString::number(k) : t);
    }
    return kinds.join(QStringLiteral(", "));
}

QString DoubleKindsText(const QString &kinds)
{
    return QStringLiteral("Die Tourenprobe hat schon Analysewerte dieser Analysearten: %1").arg(kinds);
}

void Choose(kv::fb::Database &db, kv::fb::Transaction &tr, int sampleId, int chosenId, bool laborMode, int job)
{
    // Without two valid ids nothing happens, and the transaction is not started either.
    if (sampleId <= 0 || chosenId <= 0)
        return;
    if (!tr.active())
        tr.start();
    // From here on the pair is independent of the mode: probe is the tour sample, batchProbe the
    // batch sample.
    const int probe = laborMode ? sampleId : chosenId;
    const int batchProbe = laborMode ? chosenId : sampleId;
    // two values of one kind on one tour sample would be taken over side by side
    if (const QString kinds = DoubleKinds(db, tr, probe, batchProbe); !kinds.isEmpty())
        throw EkvExceptionEingabe(nullptr, DoubleKindsText(kinds));
    // The barcode goes from the sample at hand to the chosen one. If it is null or 0, the chosen
    // sample keeps its barcode and JOB, but the values still move below.
    if (laborMode) {
        const int b = probenZuordnenInt(db, tr, QStringLiteral("select BARCODE from KV_PROBE where ID=:P1"), {sampleId});
        if (b > 0)
            probenZuordnenExec(db, tr, QStringLiteral("update KV_BATCHPROBE set BARCODE=:P1, JOB=:P2 where ID=:P3"), {b, job, chosenId});
    } else {
        const int b = probenZuordnenInt(db, tr, QStringLiteral("select BARCODE from KV_BATCHPROBE where ID=:P1"), {sampleId});
        if (b > 0)
            probenZuordnenExec(db, tr, QStringLiteral("update KV_PROBE set BARCODE=:P1, JOB=:P2 where ID=:P3"), {b, job, chosenId});
    }
    moveValues(db, tr, probe, batchProbe, job);
}

QString ZStatusText(int status)
{
    switch (status) {
    case zsNichtVorhanden: return QStringLiteral("Barcode nicht vorhanden");
    case zsZuordnen: return QStringLiteral("zuordnen");
    case zsZugeordnet: return QStringLiteral("Labordatei zugeordnet");
    case zsAndere: return QStringLiteral("anderen Labordaten zugeordnet");
    default: return QString();
    }
}

QString AssignListSQL(bool twMode, int tour, int batchLab)
{
    // Only the id belonging to the mode is used; the other argument is ignored.
    const QString from = twMode ? QStringLiteral("KVP_I_TOUR(%1, null, null)").arg(tour)
                                : QStringLiteral("KVP_I_Batch(%1, null)").arg(batchLab);
    return QStringLiteral("select * from %1 where UERGEBNIS is null").arg(from);
}

// Edits the rows in place and leaves the cursor on the first one. batchAArt matters in twMode
// only, where it decides whether a second batch file may add to a tour sample.
void FindPartners(kv::fb::Database &db, kv::fb::Transaction &tr, TDataSet &rows, bool twMode, int tour, int batchLab,
                  qint64 batchAArt)
{
    if (!tr.active())
        tr.start();
    // ordered by the file's own index, or sorted: once per row, never a walk of every sample in key order;
    // "UERGEBNIS + 0": the tour's rows, not the null entries of the result's key (every result-less sample)
    Statement find(db, tr,
                   twMode ? QStringLiteral("SELECT A.ID, A.BARCODE, A.PNR_LAB as PNR FROM KV_BATCHPROBE A "
                                           "where (A.BATCHLAB=:ID) and (A.BARCODE=:BARCODE) order by A.BATCHLAB, A.ID")
                          : QStringLiteral("SELECT ID, LIEF_MOLK, BARCODE, PNR_TW as PNR, STATUS, P_BKZ, P_BGR,"
                                           "cast(PDATUM as DATE) as PDATUM, cast(PDATUM as Time) as PZEIT, MMENGE FROM KV_PROBE "
                                           "where (TOUR=:ID) and (BARCODE=:BARCODE) and (UERGEBNIS + 0 is null) order by ID + 0"));
    Statement count(db, tr, QStringLiteral("select COUNT(BATCHPROBE) from KV_PROBE_AWERTE where PROBE=:P and BATCHPROBE=:BP"));
    // A pair counts as joined as soon as one value row carries both ids, even if the list row
    // itself names another partner.
    const auto joined = [&](int probe, int batchProbe) {
        count.param(QStringLiteral("P")).setInteger(probe);
        count.param(QStringLiteral("BP")).setInteger(batchProbe);
        count.execute();
        const int n = count.next() ? count.field(0).asInteger() : 0;
        count.close();
        return n >= 1;
    };
    rows.DisableControls();
    // The guard turns the controls on again even when a statement throws in the middle of the
    // loop.
    const auto enable = qScopeGuard([&] { rows.EnableControls(); });
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const int barcode = IntOf(rows, "BARCODE_ID");
        // Rows without a barcode cannot be matched and stay untouched, status included.
        if (barcode <= 0)
            continue;
        // The search runs on the opposite side: tour rows look into the batch file, batch rows
        // into the tour.
        find.param(QStringLiteral("ID")).setInteger(twMode ? batchLab : tour);
        find.param(QStringLiteral("BARCODE")).setInteger(barcode);
        find.execute();
        rows.Edit();
        int status = zsNichtVorhanden;
        // Only the first hit is used; by the sort order, the lowest ID wins when a barcode occurs
        // twice.
        if (find.next()) {
            const int partner = find.field(QStringLiteral("ID")).asInteger();
            setField(rows, "Z_PROBE", partner);
            setField(rows, "Z_BARCODE_ID", find.field(QStringLiteral("BARCODE")).value());
            setField(rows, "Z_BARCODE", rows.FindField(QStringLiteral("BARCODE")) ? rows.FieldByName(QStringLiteral("BARCODE"))->Value() : QVariant());
            setField(rows, "Z_PNR", find.field(QStringLiteral("PNR")).value());
            if (twMode) {
                const int own = IntOf(rows, "BATCHPROBE");
                const TField *aart = rows.FindField(QStringLiteral("AART"));
                // A tour sample joined to a different batch sample is refused as zsAndere only if
                // its kinds overlap those of the batch file. With no overlap, or no AART field, it
                // can still take the further values.
                if (NullOf(rows, "BATCHPROBE"))
                    status = zsZuordnen;
                else if (own == partner || joined(IntOf(rows, "PROBE"), partner))
                    status = zsZugeordnet;
                else
                    status = aart && kvConstPWert::MasksOverlap(aart->AsLargeInt(), batchAArt) ? zsAndere : zsZuordnen;
            } else {
                // The batch list has the tour sample's data filled in from the partner found.
                setField(rows, "LIEF_MOLK", find.field(QStringLiteral("LIEF_MOLK")).value());
                setField(rows, "PDATUM", find.field(QStringLiteral("PDATUM")).value());
                setField(rows, "PZEIT", find.field(QStringLiteral("PZEIT")).value());
                setField(rows, "P_STATUS", find.field(QStringLiteral("STATUS")).value());
                setField(rows, "P_BKZ", find.field(QStringLiteral("P_BKZ")).value());
                setField(rows, "P_BGR", find.field(QStringLiteral("P_BGR")).value());
                setField(rows, "MMENGE", find.field(QStringLiteral("MMENGE")).value());
                // zsAndere does not arise in this mode: a batch sample joined to a different tour
                // sample is offered again, and Assign then moves its values to the partner.
                if (NullOf(rows, "PROBE"))
                    status = zsZuordnen;
                else if (IntOf(rows, "PROBE") == partner || joined(partner, IntOf(rows, "BATCHPROBE")))
                    status = zsZugeordnet;
                else
                    status = zsZuordnen;
            }
        }
        find.close();
        setField(rows, "Z_Status", status);
        // Joinable rows are preselected, so Assign takes them unless the selection is changed.
        if (status == zsZuordnen)
            setField(rows, "Z_Aktiv", 1);
        rows.Post();
    }
    rows.First();
}

// Returns how many rows are joinable, not how many changed: with 3 such rows among 5 the result is
// 3, whether switching on or off and whatever they held before.
int SetAllActive(TDataSet &rows, bool on)
{
    int n = 0;
    rows.DisableControls();
    const auto enable = qScopeGuard([&] { rows.EnableControls(); });
    const TBookmark mark = rows.GetBookmark();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // Null is tested separately, so that a row without a status is not judged by the number a
        // null reads as.
        if (NullOf(rows, "Z_Status") || IntOf(rows, "Z_Status") != zsZuordnen)
            continue;
        rows.Edit();
        rows.FieldByName(QStringLiteral("Z_Aktiv"))->SetAsInteger(on ? 1 : 0);
        rows.Post();
        ++n;
    }
    if (mark && rows.BookmarkValid(mark))
        rows.GotoBookmark(mark);
    return n;
}

// Counts the selection by Z_Aktiv alone, without looking at the status, and puts the cursor back
// on its row.
int CountActive(TDataSet &rows)
{
    int n = 0;
    const TBookmark mark = rows.GetBookmark();
    rows.DisableControls();
    for (rows.First(); !rows.Eof(); rows.Next())
        if (IntOf(rows, "Z_Aktiv") == 1)
            ++n;
    if (mark && rows.BookmarkValid(mark))
        rows.GotoBookmark(mark);
    rows.EnableControls();
    return n;
}

// Works in two passes, first testing every selected pair and then writing. The result counts the
// rows handled, not the values moved. If a statement fails in the second pass, earlier rows are
// already changed within the transaction, so the caller has to roll back.
int Assign(kv::fb::Database &db, kv::fb::Transaction &tr, TDataSet &rows, bool twMode, int job)
{
    if (!tr.active())
        tr.start();
    int n = 0;
    rows.DisableControls();
    const auto enable = qScopeGuard([&] { rows.EnableControls(); });
    // the plain joins move every value: refused before anything moves when a tour sample would
    // carry a kind twice (the procedure of a fresh join takes only the kinds still missing)
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (IntOf(rows, "Z_Aktiv") != 1 || (!twMode && NullOf(rows, "PROBE")))
            continue;
        const int partner = IntOf(rows, "Z_PROBE");
        // Both modes lead to the same pair: a tour row with PROBE 12 and Z_PROBE 40, or a batch
        // row with BATCHPROBE 40 and Z_PROBE 12, gives probe 12 and batchProbe 40.
        const int probe = twMode ? IntOf(rows, "PROBE") : partner;
        const int batchProbe = twMode ? partner : IntOf(rows, "BATCHPROBE");
        if (const QString kinds = DoubleKinds(db, tr, probe, batchProbe); !kinds.isEmpty())
            throw EkvExceptionEingabe(nullptr, DoubleKindsText(kinds));
    }
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (IntOf(rows, "Z_Aktiv") != 1)
            continue;
        const int partner = IntOf(rows, "Z_PROBE");
        // This condition must match the one that skips rows in the first pass; otherwise a row
        // would reach moveValues without having been tested.
        if (!twMode && NullOf(rows, "PROBE")) {
            probenZuordnenExec(db, tr, QStringLiteral("execute procedure KVP_PROBE_TO_MF_ANALYSE(:P1,:P2,:P3)"),
                               {partner, IntOf(rows, "BATCHPROBE"), job});
        } else if (twMode) {
            moveValues(db, tr, IntOf(rows, "PROBE"), partner, job);
        } else {
            moveValues(db, tr, partner, IntOf(rows, "BATCHPROBE"), job);
        }
        ++n;
    }
    return n;
}

} // namespace kvProbenZuordnen
