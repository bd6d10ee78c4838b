/*
 * Decides which tours a list shows, guards and writes changes to tours, prepares barcode searches,
 * cleans up old data and supplies list texts. The filters work on plain row structs without
 * database access, while the writes run in the caller's transaction and are never committed here.
 * A tour counts as open while its STATUS is below 3 and SPERRE is NULL. The writing statements for
 * deletion and status repeat that condition themselves, so an earlier check by the caller may be
 * out of date without harm.
 */
#include "lab/tours/kvTouren.h"

#include "database/product/kvConstPWert.h"
#include "database/product/kvTools.h"
#include "foundation/kvException.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/data/kv_field_read.h"

using kv::fb::Statement;

namespace kvTouren {

namespace {

// Drops the time of day. NULL becomes an invalid QDate, which the callers test with isValid().
QDate dayOf(const Statement &q, const char *name)
{
    const auto f = q.field(QString::fromLatin1(name));
    return f.isNull() ? QDate() : f.asDateTime().date();
}

// Integers only: the lists go into the statement text.
QString idList(const QList<int> &ids)
{
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// The column name goes into the statement text, so it must be a constant from this code. Lock,
// status and examination results are tested inside the delete itself, so tours that fail a test
// are left out without an error and the returned count can be smaller than the list.
int deleteWhere(kv::fb::Database &db, kv::fb::Transaction &tr, const char *column, const QList<int> &ids, int belowStatus)
{
    // An empty list would give "in ()", which is not valid SQL.
    if (ids.isEmpty())
        return 0;
    // "ID + 0": the named tours are read by their own index and sorted, not every tour walked in key order
    Statement q(db, tr,
                QStringLiteral("delete from KV_TOUR A where (A.%1 in (%2)) and A.Status<%3 and A.SPERRE + 0 is null "
                               "and (not exists(select B.ID from KV_PROBE B where B.TOUR=A.ID and B.UERGEBNIS is not null)) "
                               "order by A.ID + 0")
                    .arg(QString::fromLatin1(column), idList(ids))
                    .arg(belowStatus));
    q.execute();
    return int(q.rowsAffected());
}

} // namespace

bool TabAccepts(int tab, const TTourRow &row)
{
    using kvConstPWert::MaskContains;
    // Tabs 1 and 2 accept a row when either the tour's own kinds or the AArt kinds match. Tab 3
    // needs a tanker file and no AArt kinds at all. Tab 0 and unknown numbers show everything.
    switch (tab) {
    case 1: return MaskContains(row.TourAArt, {1}) || MaskContains(row.AArt, {1});
    case 2: return MaskContains(row.TourAArt, {6, 7}) || MaskContains(row.AArt, {6, 7});
    case 3: return row.TWagen >= 1 && row.AArt == 0;
    case 4: return row.TWagen == 0;
    case 5: return row.Molkerei == 3;
    default: return true;
    }
}

bool FilterAccepts(const TRecTourfilter &filter, const TTourRow &row)
{
    if (!filter.Aktiv)
        return true;
    if (filter.Molkerei > 0 && filter.Molkerei != row.Molkerei)
        return false;
    // Compares only as many characters as the filter has, ignoring case: "ab" accepts "AB12" but
    // not "A1".
    if (!filter.BatchTW.isEmpty() && row.BatchTW.toUpper().left(filter.BatchTW.size()) != filter.BatchTW.toUpper())
        return false;
    if (filter.TourNr > 0 && filter.TourNr != row.TourNr)
        return false;
    // The date is compared with the first and last sampling day only. A tour from the 3rd to the
    // 5th is found by the 3rd or the 5th, not by the 4th.
    if (filter.PDatum.isValid() && filter.PDatum != row.VPDatum && filter.PDatum != row.BPDatum)
        return false;
    return true;
}

bool RowAccepted(int tab, const TRecTourfilter &filter, const TTourRow &row)
{
    return TabAccepts(tab, row) && FilterAccepts(filter, row);
}

int DeleteTours(kv::fb::Database &db, kv::fb::Transaction &tr, const QList<int> &tours)
{
    return deleteWhere(db, tr, "ID", tours, 3);
}

// The limit is stricter than in DeleteTours: a tour in status 2 can be deleted singly but stays
// when its tanker file is deleted. The result counts tours.
int DeleteTankerFile(kv::fb::Database &db, kv::fb::Transaction &tr, int twagen)
{
    return deleteWhere(db, tr, "TWAGEN", {twagen}, 2);
}

bool TourEditable(kv::fb::Database &db, kv::fb::Transaction &tr, int tour)
{
    // The count is 1 for an open tour and 0 otherwise, so an unknown ID also reads as not
    // editable. The answer holds only for this moment; WriteTourStatus tests again when it writes.
    Statement q(db, tr, QStringLiteral("select count(ID) from KV_TOUR where (ID=:TOUR) and (STATUS<3) and (SPERRE + 0 is null)"));
    q.param(QStringLiteral("TOUR")).setInteger(tour);
    q.execute();
    return q.next() && q.field(0).asInteger() == 1;
}

QString NotEditableText(const QString &tourNr)
{
    return QStringLiteral("Tour %1 kann nicht mehr bearbeitet werden. Sie wurde schon übernommen!").arg(tourNr);
}

void WriteTourStatus(kv::fb::Database &db, kv::fb::Transaction &tr, int tour, int status, int job)
{
    // A takeover that locked or processed the tour meanwhile must not be undone by this save.
    Statement q(db, tr, QStringLiteral("update KV_TOUR set STATUS=:STATUS, JOB=:JOB where ID=:ID and STATUS<3 and SPERRE + 0 is null"));
    q.param(QStringLiteral("STATUS")).setInteger(status);
    q.param(QStringLiteral("JOB")).setInteger(job);
    q.param(QStringLiteral("ID")).setInteger(tour);
    q.execute();
    if (q.rowsAffected() == 1)
        return;
    // No row was changed, so the tour is locked, finished or gone. Its number is read for the
    // message; if the row no longer exists, the ID is shown instead.
    Statement n(db, tr, QStringLiteral("select TOUR from KV_TOUR where ID=:ID"));
    n.param(QStringLiteral("ID")).setInteger(tour);
    n.execute();
    const QString nr = n.next() ? n.field(0).asString() : QString::number(tour);
    throw EkvExceptionEingabe(nullptr, NotEditableText(nr));
}

bool TourLoeschbar(kv::fb::Database &db, kv::fb::Transaction &tr, int tour)
{
    // A tour without samples also counts 0 and returns true.
    Statement q(db, tr, QStringLiteral("select count(*) from KV_PROBE where TOUR=:T and UERGEBNIS is not null"));
    q.param(QStringLiteral("T")).setInteger(tour);
    q.execute();
    return q.next() && q.field(0).asInteger() == 0;
}

bool RedateTour(kv::fb::Database &db, kv::fb::Transaction &tr, int tour, const QDate &day, int diffProbenahme)
{
    // An invalid day or a sample with an examination result returns false without an error; only
    // the date limits below raise one.
    if (!day.isValid() || !TourLoeschbar(db, tr, tour))
        return false;
    Statement h(db, tr, QStringLiteral("select VPDATUM, BPDATUM, UDATUM from KVP_I_TWAGEN_KOPF(:T, 1)"));
    h.param(QStringLiteral("T")).setInteger(tour);
    h.execute();
    if (!h.next())
        return false;
    const QDate first = dayOf(h, "VPDATUM"), last = dayOf(h, "BPDATUM");
    const QDate udatum = h.field(QStringLiteral("UDATUM")).isNull() ? QDate() : h.field(QStringLiteral("UDATUM")).asDate();
    // Both days must match. A tour spanning several days is still rewritten when the new day
    // equals just one of them.
    if (day == first && day == last)
        return false;
    // Without an examination day neither limit applies. With the 10th as examination day and a
    // difference of 5, the 5th is accepted, the 4th is too early and the 11th too late.
    if (udatum.isValid()) {
        if (day > udatum)
            throw EkvExceptionEingabe(nullptr, QStringLiteral("P-Datum muss <= U-Datum sein!"));
        if (day.daysTo(udatum) > diffProbenahme)
            throw EkvExceptionEingabe(nullptr, QStringLiteral("Die max. Probelaufzeit, Diff. P-Datum - U-Datum, ist überschritten."));
    }
    // the day is bound and every sample keeps its own time of day
    Statement u(db, tr, QStringLiteral("update KV_PROBE set PDATUM = cast(:D as date) + coalesce(cast(PDATUM as time), time '00:00:00') "
                                       "where TOUR=:T"));
    // All samples get this one day; a sample whose PDATUM was NULL gets midnight.
    u.param(QStringLiteral("D")).setDate(day);
    u.param(QStringLiteral("T")).setInteger(tour);
    u.execute();
    return true;
}

QString PadBarcode(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // "123" has three characters and gets five zeros. Texts of eight or more are kept whole, never
    // cut.
    return t.size() >= 8 ? t : QString(8 - t.size(), QLatin1Char('0')) + t;
}

void ReadBarcodeSettings(kv::fb::Database &db, kv::fb::Transaction &tr, int &diffProbenahme, int &kTage)
{
    Statement q(db, tr, QStringLiteral("select DIFF_PROBENAHME, BARCODE_KTAGE from KV_LABOR where ID=1"));
    q.execute();
    // Set before reading, so the defaults also hold when the settings row is missing.
    diffProbenahme = 5;
    kTage = 0;
    if (q.next()) {
        if (const int d = q.field(0).asInteger(); d != 0)
            diffProbenahme = d;
        kTage = q.field(1).asInteger();
    }
}

TBarcodePreset PresetRange(const QDate &date, bool examinationDate, int diffProbenahme, int kTage)
{
    TBarcodePreset p;
    if (!date.isValid())
        return p;
    // An examination day can lie up to diffProbenahme days after sampling, so the range starts
    // that much earlier. With the 20th, a difference of 5 and kTage 2, an examination day gives
    // the 13th to the 22nd, a sampling day the 18th to the 22nd.
    p.Von = date.addDays(-kTage - (examinationDate ? diffProbenahme : 0));
    p.Bis = date.addDays(kTage);
    return p;
}

TBarcodePreset PresetBarcode(kv::fb::Database &db, kv::fb::Transaction &tr, int id, int kind)
{
    TBarcodePreset p;
    // Besides refusing missing records, this keeps kind - 1 within the statement array below.
    if (id <= 0 || kind < 1 || kind > 3)
        return p;
    static const char *const sql[] = {
        "select PDATUM, BARCODE from KV_PROBE where ID=:ID order by ID",
        "select B.UDATUM, A.BARCODE from KV_BATCHPROBE A left join KV_BATCHLAB B on A.BATCHLAB=B.ID where A.ID=:ID order by A.ID",
        "select PDATUM, BARCODE from KV_UERGEBNIS where ID=:ID order by ID"};
    Statement q(db, tr, QString::fromLatin1(sql[kind - 1]));
    q.param(QStringLiteral("ID")).setInteger(id);
    q.execute();
    if (!q.next())
        return p;
    int diff = 5, kTage = 0;
    ReadBarcodeSettings(db, tr, diff, kTage);
    const QDate date = q.field(0).isNull() ? QDate() : (kind == 2 ? q.field(0).asDate() : q.field(0).asDateTime().date());
    const int barcode = q.field(1).asInteger();
    // This replaces the whole preset, so the barcode must be filled in afterwards. If no barcode
    // row is found, the date range is still returned with BarcodeId 0.
    p = PresetRange(date, kind == 2, diff, kTage);
    Statement b(db, tr, QStringLiteral("select NUMMER from KV_BARCODE where ID=:ID"));
    b.param(QStringLiteral("ID")).setInteger(barcode);
    b.execute();
    if (b.next()) {
        p.BarcodeId = barcode;
        p.Barcode = PadBarcode(b.field(0).asString());
    }
    return p;
}

QString BereinigenTageText(int limit)
{
    return QStringLiteral("Anz. Tage Tour-und Labordaten bereinigen muss >= %1 Tage sein!").arg(limit);
}

TBereinigenResult Bereinigen(kv::fb::Database &db, kv::fb::Transaction &tr, const QDate &cutoff, int scope, int job)
{
    TBereinigenResult r;
    const auto exec = [&](const QString &sql) {
        Statement s(db, tr, sql);
        s.execute();
    };
    // For scope 3 the laboratory files go first: the tour part tests BATCHLAB_S in the same
    // transaction and should meet the files already closed or deleted here.
    if (scope == 2 || scope == 3) {
        struct Lab { int id, haupt; bool verarbeitet; };
        QList<Lab> labs;
        {
            // The rows are collected first and changed after the query has ended, so the updates
            // and deletes do not disturb the reading.
            Statement q(db, tr, QStringLiteral("SELECT * FROM KVP_I_BATCH_KOPF(null, 0) where BATCHLAB_S<8"));
            q.execute();
            while (q.next()) {
                const QDate u = q.field(QStringLiteral("UDATUM")).asDate();
                if (u.isValid() && u < cutoff)
                    labs.append({q.field(QStringLiteral("BATCHLAB")).asInteger(),
                                 q.field(QStringLiteral("BATCHLAB_HAUPT")).isNull() ? 0 : q.field(QStringLiteral("BATCHLAB_HAUPT")).asInteger(),
                                 q.field(QStringLiteral("PROBE_VERARBEITET")).asInteger() > 0});
            }
        }
        for (const Lab &l : labs) {
            // -1 stands for no main file or one not found, and never passes the test for a status
            // above 7.
            int hauptStatus = -1;
            if (l.haupt > 0) {
                Statement s(db, tr, QStringLiteral("select STATUS from KV_BATCHLAB where ID=:ID"));
                s.param(QStringLiteral("ID")).setInteger(l.haupt);
                s.execute();
                if (s.next())
                    hauptStatus = s.field(0).asInteger();
            }
            // A file with processed samples, or whose main file is past status 7, is kept and
            // closed with status 9; the rest are deleted.
            if (l.verarbeitet || hauptStatus > 7) {
                exec(QStringLiteral("update KV_BATCHLAB set STATUS=%1, JOB=%2 where ID=%3").arg(9).arg(job).arg(l.id));
                ++r.LabEnde;
            } else {
                exec(QStringLiteral("delete from KV_BATCHLAB where ID=%1").arg(l.id));
                ++r.LabDel;
            }
        }
    }
    if (scope == 1 || scope == 3) {
        struct Tour { int id; bool used, lab; };
        QList<Tour> tours;
        {
            Statement q(db, tr, QStringLiteral("SELECT * FROM KVP_I_TWAGEN_KOPF(null, 1)"));
            q.execute();
            while (q.next()) {
                const QDate last = dayOf(q, "BPDATUM");
                // The last sampling day decides, so a tour that began before the cut-off but ended
                // on or after it stays.
                if (!last.isValid() || last >= cutoff)
                    continue;
                tours.append({q.field(QStringLiteral("TOUR")).asInteger(),
                              q.field(QStringLiteral("PROBEN_LAB")).asInteger() > 0 ||
                                  q.field(QStringLiteral("PROBE_VERARBEITET")).asInteger() > 0,
                              !q.field(QStringLiteral("BATCHLAB")).isNull()});
            }
        }
        for (const Tour &t : tours) {
            if (!t.used) {
                // An unused tour that still names a laboratory file is neither deleted nor closed.
                if (t.lab)
                    continue;
                exec(QStringLiteral("delete from KV_TOUR where ID=%1").arg(t.id));
                ++r.TourDel;
                continue;
            }
            // One sample whose laboratory file is below 9 is enough to leave the tour as it is.
            Statement open(db, tr, QStringLiteral("select first 1 PROBE from KVP_I_TOUR(:T, null, null) where BATCHLAB is not null and BATCHLAB_S<9"));
            open.param(QStringLiteral("T")).setInteger(t.id);
            open.execute();
            if (open.next())
                continue;
            exec(QStringLiteral("update KV_TOUR set STATUS=%1, JOB=%2 where ID=%3").arg(3).arg(job).arg(t.id));
            ++r.TourEnde;
        }
    }
    return r;
}

int TourStatusImage(const TDataSet &row)
{
    if (kvdata::NullOf(row, "TOUR_S") || kvdata::IntOf(row, "TOUR_S") < 0)
        return -1;
    const int s = kvdata::IntOf(row, "TOUR_S");
    // Stored states 2 and 3 move up to pictures 3 and 4, making room for the picture for complete
    // values. Below that the samples decide: of 8 samples, 5 with values give 1 and 8 give 2.
    // Without values the stored 0 or 1 is returned.
    if (s > 1)
        return s + 1;
    if (const int werte = kvdata::IntOf(row, "PROBEN_TW_AWERTE"); werte > 0)
        return werte == kvdata::IntOf(row, "PROBEN_TW") ? 2 : 1;
    return s;
}

const QStringList &TourStatusTexts()
{
    // The position is the picture number from TourStatusImage, so the order must match it.
    static const QStringList texts = {QStringLiteral("neu"), QStringLiteral("geändert"), QStringLiteral("Werte"),
                                      QStringLiteral("fertig"), QStringLiteral("verarbeitet")};
    return texts;
}

const QStringList &LabBatchStatusTexts()
{
    static const QStringList texts = {QStringLiteral("offen"), QStringLiteral("teilweise"), QStringLiteral("zugeordnet"),
                                      QStringLiteral("fertig")};
    return texts;
}

QString StatusText(const QStringList &texts, int picture)
{
    // Callers pass -1 for a row without a state and get an empty text.
    return picture >= 0 && picture < texts.size() ? texts[picture] : QString();
}

// Columns the dataset lacks are skipped, so both lists can use this. Two handlers keep a reference
// to the list and read other fields of its current record, so the list must outlive them.
void SetListTexts(TDataSet &list, const QString &tourStatus)
{
    if (TField *f = list.FindField(QStringLiteral("MOLKEREI_NR")))
        f->OnGetText = [](TField &s, QString &text, bool) { text = s.IsNull() ? QString() : kvTools::NummerText(s.AsInteger(), 0); };
    if (TField *f = list.FindField(QStringLiteral("VPDATUM")))
        f->OnGetText = [&list](TField &s, QString &text, bool) {
            text.clear();
            if (s.IsNull())
                return;
            // A missing or equal last day gives a single date; otherwise the first day is shown
            // without its year.
            const QDate first = s.AsDate(), last = kvdata::DateOf(list, "BPDATUM");
            if (!last.isValid() || first == last)
                text = first.toString(QStringLiteral("dd.MM.yy"));
            else
                text = QStringLiteral("%1 - %2").arg(first.toString(QStringLiteral("dd.MM")), last.toString(QStringLiteral("dd.MM.yy")));
        };
    if (TField *f = list.FindField(QStringLiteral("PROBEN_TW_AWERTE")))
        f->OnGetText = [](TField &s, QString &text, bool) {
            text = !s.IsNull() && s.AsInteger() >= 1 ? QString::number(s.AsInteger()) : QString();
        };
    for (const char *n : {"TOUR_AART", "AART"})
        if (TField *f = list.FindField(QString::fromLatin1(n)))
            f->OnGetText = [](TField &s, QString &text, bool) { text = s.IsNull() ? QString() : kvConstPWert::MaskText(s.AsLargeInt()); };
    if (TField *f = list.FindField(QStringLiteral("BATCHLAB_AS")))
        f->OnGetText = [](TField &s, QString &text, bool) {
            text = StatusText(LabBatchStatusTexts(), s.IsNull() ? -1 : s.AsInteger());
        };
    // The column's own value is ignored: the text comes from TOUR_S and the sample counts of the
    // current record.
    if (TField *f = list.FindField(tourStatus))
        f->OnGetText = [&list](TField &, QString &text, bool) { text = StatusText(TourStatusTexts(), TourStatusImage(list)); };
}

} // namespace kvTouren
