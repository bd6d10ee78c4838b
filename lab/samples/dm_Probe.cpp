/*
 * Judges and stores laboratory samples. TdmProbe loads the limits and dairy settings of one
 * laboratory when it is created and answers from memory afterwards: whether a value breaks a
 * limit, strays from the pre-sample or has to be cancelled. The functions of dm_Probe work on
 * rows: ApplyRowRules puts such answers and the state bits into a row, SaveProbe writes a row to
 * KV_PROBE and KV_PROBE_AWERTE in the caller's transaction. Limit checks compare whole
 * ten-thousandths, so 3.7 enters as 37000.
 */
#include "lab/samples/dm_Probe.h"

#include "database/product/kvConstPWert.h"
#include "database/product/kvConstSchluessel.h"
#include "database/product/kvTools.h"
#include "platform/core/kv_fixed.h"
#include "platform/data/kv_dataset.h"
#include "platform/data/kv_field_read.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QHash>
#include <QMap>
#include <cmath>

using kv::Fixed4;

namespace {

constexpr int kLabor = 1;

// Gives the value in ten-thousandths: 3.7 becomes 37000. A Fixed4 is taken as it is; other types
// go through double.
qint64 rawOf(const QVariant &v)
{
    if (v.canConvert<Fixed4>() && v.userType() == qMetaTypeId<Fixed4>())
        return v.value<Fixed4>().raw();
    return Fixed4::fromDouble(v.toDouble()).raw();
}

// Null counts as zero, and so does anything too small for the four decimals, such as 0.00001.
bool isZero(const QVariant &v)
{
    return !v.isValid() || v.isNull() || rawOf(v) == 0;
}

qint64 absRaw(qint64 v)
{
    return v < 0 ? -v : v;
}

} // namespace

TdmProbe::TdmProbe(kv::fb::Database &db) : db_(db), tr_(std::make_unique<kv::fb::Transaction>(db, this, QStringLiteral("tr")))
{
    LoadSettings();
}

TdmProbe::~TdmProbe() = default;

// The first two loaders do not end the transaction they read in; the commit at the end of
// LoadMolkereiSettings does it for them, and LoadPlausiLimits commits its own.
void TdmProbe::LoadSettings()
{
    LoadLaborSettings();
    LoadNotificationLimits();
    LoadMolkereiSettings();
    LoadPlausiLimits();
}

void TdmProbe::LoadLaborSettings()
{
    kv::fb::Statement q(db_, *tr_, QStringLiteral("SELECT DIFF_PROBENAHME, ALTER_PROBENAHME, BATCHLAB_BARCODE FROM KV_LABOR WHERE ID=:ID"));
    q.param(QStringLiteral("ID")).setInteger(kLabor);
    q.execute();
    if (q.next()) {
        DiffProbenahme = q.field(0).isNull() ? 5 : q.field(0).asInteger();
        BatchLabBarcode = q.field(2).asInteger() == 1;
    }
    q.close();
}

void TdmProbe::LoadNotificationLimits()
{
    kv::fb::Statement q(db_, *tr_, QStringLiteral("SELECT ZZ_NOTI, KZ_NOTI FROM KV_LABOR WHERE ID=:ID"));
    q.param(QStringLiteral("ID")).setInteger(kLabor);
    q.execute();
    if (q.next()) {
        ZZNoti = q.field(0).asInteger();
        KZNoti = q.field(1).asInteger();
    }
    q.close();
}

void TdmProbe::LoadMolkereiSettings()
{
    EinstMolkListe.clear();
    // The cache points into the list just cleared and would dangle.
    EinstMolkCache = nullptr;
    try {
        kv::fb::Statement q(db_, *tr_,
                            QStringLiteral("SELECT ID, M_GPKT_STORNO, M_GPKT_STORNO_GW, M_GPKT_FW_GW, M_FP_STORNO, M_FP_STORNO_INH, "
                                           "M_FP_STORNO_KZ FROM KVP_I_LABOR_MOLK_EINST(:LABOR, :MOLKEREI, null)"));
        q.param(QStringLiteral("LABOR")).setInteger(kLabor);
        q.param(QStringLiteral("MOLKEREI")).setInteger(-1);
        // Run once per dairy inside the loop below with new parameters, which is why it is closed
        // before the next round.
        kv::fb::Statement arten(db_, *tr_, QStringLiteral("select ART from KVP_I_PUEBERN_ART(:L, :M) where AKTIV = 1"));
        q.execute();
        while (q.next()) {
            auto e = std::make_unique<TEinstMolk>();
            e->Molkerei = q.field(0).asInteger();
            e->GPktStorno = q.field(1).asInteger() == 1;
            e->GPktStornoGW = q.field(2).asFixed();
            e->GPktFwGW = q.field(3).asFixed();
            e->FPStorno = q.field(4).asInteger() == 1;
            e->FPStornoInh = q.field(5).asInteger();
            e->FPStornoKZ = q.field(6).asInteger();
            arten.param(QStringLiteral("L")).setInteger(kLabor);
            arten.param(QStringLiteral("M")).setInteger(e->Molkerei);
            arten.execute();
            while (arten.next())
                e->UebernahmeArten << arten.field(0).asString();
            arten.close();
            EinstMolkListe.push_back(std::move(e));
        }
        q.close();
    } catch (...) {
        // The read transaction is ended on the way out too, so an error does not leave it open.
        tr_->commitIfActive();
        throw;
    }
    tr_->commitIfActive();
}

void TdmProbe::LoadPlausiLimits()
{
    PGrenzen.clear();
    int set = 0;
    {
        kv::fb::Statement q(db_, *tr_, QStringLiteral("select max(ID) from KV_PGRENZE where ADRESSE=:A"));
        q.param(QStringLiteral("A")).setInteger(kLabor);
        // NULL becomes 0 when the laboratory has no limit set; with no rows for that ID PGrenzen
        // stays empty and neither status check finds a limit.
        set = q.scalar().toInt();
    }
    // With several limit sets only the newest counts: its size and its rows.
    kv::fb::Statement q(db_, *tr_,
                        QStringLiteral("SELECT B.ART, B.NB_VWERT, B.NB_BWERT, B.NB_AKTIV, B.ABWVP_WERT, B.ABWVP_PROZ, B.ABWVP_AKTIV "
                                       "FROM KV_PGRENZE A join KV_PGRENZE_ART B on A.ID=B.PGRENZE WHERE A.ID=:ID order by B.ID"));
    q.param(QStringLiteral("ID")).setInteger(set);
    q.execute();
    while (q.next()) {
        TPGrenzeRec r;
        r.Art = quint8(q.field(0).asInteger());
        // Bit 1 marks a lower limit, bit 2 an upper one. A NULL side leaves its bit unset, so a
        // limit can be one-sided; both sides together give 3.
        if (q.field(3).asInteger() == 1) {
            if (!q.field(1).isNull()) {
                r.NBFlags |= 1;
                r.NBVon = q.field(1).asFixed();
            }
            if (!q.field(2).isNull()) {
                r.NBFlags |= 2;
                r.NBBis = q.field(2).asFixed();
            }
        }
        if (q.field(6).asInteger() == 1 && !q.field(4).isNull()) {
            // The active flag is 1 here, so the percent column selects the mode: 1 + 0 = 1
            // compares the absolute difference, 1 + 1 = 2 the percentage.
            r.AbwModus = qint16(q.field(6).asInteger() + q.field(5).asInteger());
            r.AbwWert = q.field(4).asFixed();
        }
        PGrenzen.push_back(r);
    }
    q.close();
    tr_->commitIfActive();
}

// Returns the dairy's settings or null. The pointer belongs to EinstMolkListe and dies with the
// next LoadMolkereiSettings. Dairy 0 is looked up as dairy 3; since the cache test comes before
// that change, calls with 0 search the list anew each time.
TEinstMolk *TdmProbe::FindEinstMolk(int molkerei)
{
    if (EinstMolkCache && EinstMolkCache->Molkerei == molkerei)
        return EinstMolkCache;
    EinstMolkCache = nullptr;
    if (molkerei == 0)
        molkerei = 3;
    for (const auto &e : EinstMolkListe)
        if (e->Molkerei == molkerei) {
            EinstMolkCache = e.get();
            break;
        }
    return EinstMolkCache;
}

bool TdmProbe::IsUebernahmeArt(int molkerei, quint8 kind)
{
    const TEinstMolk *e = FindEinstMolk(molkerei);
    return e && e->UebernahmeArten.contains(QString::number(kind));
}

// Kind 7 has to be turned into 6 by the caller, as ValueStatus and DeviationStatus do; null means
// no limit is kept for the kind.
const TPGrenzeRec *TdmProbe::Limit(int kind) const
{
    for (const auto &r : PGrenzen)
        if (r.Art == kind)
            return &r;
    return nullptr;
}

// Returns 1 below the lower limit, 2 above the upper one, 3 above the notification limit and -1
// for nothing to report, which includes null, zero and kind 0. Kind 7 is judged by the limits of
// kind 6.
int TdmProbe::ValueStatus(quint8 kind, quint8 stateBits, const QVariant &value) const
{
    if (kind == 7)
        kind = 6;
    if (kind == 0 || isZero(value))
        return -1;
    const qint64 v = rawOf(value);
    // Tested before the ordinary limits, so 3 wins over 2. With KZNoti at 100, a value of 100.0001
    // is 1000001 > 1000000 and gives 3; exactly 100 does not.
    if (stateBits & 32) {
        if (kind == 5 && v > qint64(ZZNoti) * 10000)
            return 3;
        if (kind == 6 && v > qint64(KZNoti) * 10000)
            return 3;
    }
    const TPGrenzeRec *r = Limit(kind);
    if (!r || r->NBFlags <= 0)
        return -1;
    // A value equal to a limit is within it: with NBVon at 30000, 3.0 passes and 2.9 (29000) gives
    // 1.
    if ((r->NBFlags & 1) && v < r->NBVon)
        return 1;
    if ((r->NBFlags & 2) && v > r->NBBis)
        return 2;
    return -1;
}

// Returns 0 when the value lies too far below the pre-sample, 1 when too far above, -1 when the
// deviation is allowed or cannot be judged. A zero counts as missing, which also keeps the percent
// branch from dividing by zero.
int TdmProbe::DeviationStatus(quint8 kind, const QVariant &value, const QVariant &preValue) const
{
    if (kind == 7)
        kind = 6;
    if (kind == 0 || isZero(value) || isZero(preValue))
        return -1;
    const qint64 x = rawOf(value), y = rawOf(preValue);
    const TPGrenzeRec *r = Limit(kind);
    if (!r)
        return -1;
    int result = -1;
    if (r->AbwModus == 1) {
        // Both sides enter by magnitude, so negative values are compared by their size.
        const qint64 d = absRaw(absRaw(x) - absRaw(y));
        if (r->AbwWert < d)
            result = 0;
    } else if (r->AbwModus == 2) {
        // the pre-sample as percentage of the value, x 10000
        const __int128 num = __int128(absRaw(y)) * 1000000;
        // q is rounded half up, with 1000000 for 100 percent. Value 4.0 and pre-sample 5.0: 50000
        // * 1000000 / 40000 = 1250000, so d is 250000, that is 25 percent, and a limit of 20
        // (200000) is exceeded. The product needs 128 bits for large values.
        const __int128 den = absRaw(x);
        const qint64 q = qint64((num * 2 + den) / (den * 2));
        const qint64 d = q >= 1000000 ? q - 1000000 : 1000000 - q;
        if (r->AbwWert < d)
            result = 0;
    }
    if (result == 0 && x > y)
        result = 1;
    return result;
}

void TdmProbe::SetPlausiClassField(quint8 kind, TField *target, const TField *preField, const TField *valueField) const
{
    if (!target)
        return;
    if (!preField || !valueField || preField->IsNull() || valueField->IsNull()) {
        target->Clear();
        return;
    }
    const int s = DeviationStatus(kind, valueField->Value(), preField->Value());
    // No finding clears the field, so a class set for earlier values does not remain.
    if (s == -1)
        target->Clear();
    else
        target->SetAsInteger(s);
}

int TdmProbe::FieldStatus(const TField *value, const TField *stateBits) const
{
    if (!value || value->IsNull())
        return -1;
    int kind = kvConstPWert::PWertByName(value->FieldName(), -1);
    if (kind == 7)
        kind = 6;
    // Missing state bits count as 0, which leaves out the notification limits in ValueStatus.
    const int bits = stateBits && !stateBits->IsNull() ? stateBits->AsInteger() : 0;
    return ValueStatus(quint8(kind), quint8(bits), value->Value());
}

bool TdmProbe::CalcFremdwasser(int molkerei, const TField &gefrierpunkt, TField &fremdwasser)
{
    const TEinstMolk *e = FindEinstMolk(molkerei);
    // Only a negative GPktFwGW switches the calculation on; otherwise fremdwasser stays untouched
    // and the result is false.
    if (e && e->GPktFwGW < 0)
        return kvTools::CalcFremdwasser(gefrierpunkt, fremdwasser, Fixed4::fromRaw(e->GPktFwGW));
    return false;
}

bool TdmProbe::VorprobeZuJung(int molkerei, const TField *preDate, const TField *date, bool inhalt)
{
    const TEinstMolk *e = FindEinstMolk(molkerei);
    if (!e || !e->FPStorno || !preDate || !date || preDate->IsNull() || date->IsNull())
        return false;
    const int limit = inhalt ? e->FPStornoInh : e->FPStornoKZ;
    // Full days between the samples, in either direction. The small addend below keeps a
    // difference held as 2.9999999999 at 3 days. With a limit of 3, 3.9 days count as 3 and are
    // too young, 4.0 are not; a limit of 0 switches the rule off.
    const double diff = std::abs(date->AsDateTime() - preDate->AsDateTime());
    const int days = int(std::trunc(diff + 1e-9));
    return limit > 0 && limit >= days;
}

bool TdmProbe::GPktStorno(int molkerei, const TField *gefrierpunkt)
{
    const TEinstMolk *e = FindEinstMolk(molkerei);
    return e && e->GPktStorno && gefrierpunkt && !gefrierpunkt->IsNull() && gefrierpunkt->AsFixed().raw() < e->GPktStornoGW;
}

// ---- state bits and remarks -----------------------------------------------------------------

int dm_Probe::SampleStateBits(const QVariant &pStatus, const QVariant &barcodeKZeit, const QVariant &aart, bool noSample)
{
    // Without a sample pStatus is ignored and the bits are 2, or 2 + 4 = 6 if barcodeKZeit is 1.
    // With one, bit 32 is dropped and the others are kept. In both cases an aart of 0 or NULL adds
    // 64, so pStatus 33 with aart 0 gives 1 + 64 = 65.
    int s;
    if (noSample) {
        s = 2;
        if (barcodeKZeit.toInt() == 1)
            s += 4;
    } else {
        s = pStatus.toInt() & ~32;
    }
    if (aart.toLongLong() == 0)
        s |= 64;
    return s;
}

void dm_Probe::SampleStateFlags(const TField *pStatus, const TField *barcodeKZeit, const TField *aart, TField *target,
                                bool noSample)
{
    if (!target)
        return;
    const int s = SampleStateBits(pStatus ? pStatus->Value() : QVariant(), barcodeKZeit ? barcodeKZeit->Value() : QVariant(),
                                  aart ? aart->Value() : QVariant(), noSample);
    if (s == 0)
        target->Clear();
    else
        target->SetAsInteger(s);
}

QString dm_Probe::SampleRemarkText(const QVariant &orgLnr, bool hasField, int bits)
{
    if (!hasField)
        return {};
    QStringList parts;
    if (orgLnr.isValid() && !orgLnr.isNull() && (bits & 2))
        parts << QStringLiteral("%1 %2").arg(QStringLiteral("Org. LNr."), orgLnr.toString());
    parts << kvConstSchluessel::StatusLang(bits);
    if (bits & 64)
        parts << QStringLiteral("keine Analysewerte");
    parts.removeAll(QString());
    return parts.join(QStringLiteral("; "));
}

bool dm_Probe::FilterAccepts(int tab, const TDataSet &row)
{
    const auto intOf = [&row](const char *name) { return kvdata::IntOf(row, name); };
    switch (tab) {
    case 1: return intOf("MPROBE") > 0;
    // Where FEHLER holds the bits of SampleStateFlags, as ApplyRowRules writes them, bit 1 alone
    // does not bring a row in here; 64 does.
    case 2: return intOf("FEHLER") > 1 || intOf("LIEFERANT") == 0 || intOf("BARCODE_KZEIT") == 1;
    default: return true;
    }
}

void dm_Probe::UnbindSample(kv::fb::Database &db, kv::fb::Transaction &tr, int probe)
{
    // The value rows stay and lose only their sample; the hint queries below look for batch
    // samples whose values are all in that state.
    kv::fb::Statement q(db, tr, QStringLiteral("update KV_PROBE_AWERTE set PROBE=null where PROBE=:PROBE"));
    q.param(QStringLiteral("PROBE")).setInteger(probe);
    q.execute();
}

namespace {

// Rows of (key, text, day) read by the select with :ID.
QHash<int, QString> apartHints(kv::fb::Database &db, kv::fb::Transaction &tr, int id, const QString &sql,
                               const std::function<QString(const QString &, const QDate &)> &hint)
{
    QHash<int, QString> out;
    kv::fb::Statement q(db, tr, sql);
    q.param(QStringLiteral("ID")).setInteger(id);
    q.execute();
    while (q.next())
        out.insert(q.field(0).asInteger(), hint(q.field(1).isNull() ? QString() : q.field(1).asString().trimmed(), q.field(2).asDate()));
    q.close();
    return out;
}

// A batch sample's values that went to no tour sample.
const char *const unassigned = "not exists (select 1 from KV_PROBE_AWERTE W where W.BATCHPROBE=BP.ID and W.PROBE is not null)";

} // namespace

// Finds tour samples without values whose barcode occurs in a laboratory file examined on the very
// day the sample was taken, while the values there belong to no sample. The result maps the tour
// sample's ID to its hint; with several such files the lowest name and day are shown.
QHash<int, QString> dm_Probe::TourApartHints(kv::fb::Database &db, kv::fb::Transaction &tr, int tour)
{
    // outer joins: the tour's samples lead, whatever the statistics, and not every file of the years;
    // grouped by "ID + 0": the tour's samples sorted, not every sample walked in key order
    return apartHints(db, tr, tour,
                      QStringLiteral("select P.ID + 0, min(B.BATCH_LABOR), min(B.UDATUM) from KV_PROBE P "
                                     "left join KV_BATCHPROBE BP on BP.BARCODE=P.BARCODE "
                                     "left join KV_BATCHLAB B on B.ID=BP.BATCHLAB and B.UDATUM=cast(P.PDATUM as date) "
                                     "where P.TOUR=:ID and B.ID is not null "
                                     "and not exists (select 1 from KV_PROBE_AWERTE V where V.PROBE=P.ID) and %1 "
                                     "group by 1")
                          .arg(QLatin1String(unassigned)),
                      [](const QString &file, const QDate &day) {
                          return QStringLiteral("Werte der Labordatei %1 nicht zugeordnet: Probenahme nicht vor dem Untersuchungstag %2")
                              .arg(file, day.toString(QStringLiteral("dd.MM.yy")));
                      });
}

// The same search from the file's side, keyed by the batch sample's ID. The text column is a NULL
// cast because apartHints reads three columns, and a tour sample that already has values counts
// here too.
QHash<int, QString> dm_Probe::BatchApartHints(kv::fb::Database &db, kv::fb::Transaction &tr, int batch)
{
    // grouped by the file's own index (BATCHLAB, ID), not by walking every laboratory sample in key order
    return apartHints(db, tr, batch,
                      QStringLiteral("select BP.ID, cast(null as varchar(30)), min(cast(P.PDATUM as date)) from KV_BATCHPROBE BP "
                                     "join KV_BATCHLAB B on B.ID=BP.BATCHLAB "
                                     "join KV_PROBE P on P.BARCODE=BP.BARCODE and cast(P.PDATUM as date)=B.UDATUM "
                                     "where BP.BATCHLAB=:ID and %1 group by BP.BATCHLAB, BP.ID")
                          .arg(QLatin1String(unassigned)),
                      [](const QString &, const QDate &day) {
                          return QStringLiteral("Tourprobe vom %1 nicht zugeordnet: Probenahme nicht vor dem Untersuchungstag")
                              .arg(day.toString(QStringLiteral("dd.MM.yy")));
                      });
}

void dm_Probe::SampleRemarkText(const TField *orgLnr, int bits, QString &text)
{
    text = SampleRemarkText(orgLnr ? orgLnr->Value() : QVariant(), orgLnr != nullptr, bits);
}

// ---- writing a sample row -------------------------------------------------------------------

QVariant dm_Probe::CopyMark(const QVariant &mark, const QVariant &value, const QVariant &fallback, bool fallbackIsSampleMark)
{
    // The first rule that applies wins: no value, no mark; then the value's own mark, then the
    // fallback, then 1 if asked for. SaveProbe asks for it, so a value whose own mark and sample
    // mark are both empty is stored with 1.
    if (!value.isValid() || value.isNull())
        return {};
    if (mark.isValid() && !mark.isNull())
        return mark;
    if (fallback.isValid() && !fallback.isNull())
        return fallback;
    return fallbackIsSampleMark ? QVariant(1) : QVariant();
}

namespace {

QVariant valueOf(const TDataSet &ds, const QString &name)
{
    const TField *f = ds.FindField(name);
    return f ? f->Value() : QVariant();
}

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Update of the row with the ID where there is one, else insert (a NULL ID takes one from the
// generator).
int writeById(kv::fb::Database &db, kv::fb::Transaction &tr, const QString &table, const QString &generator, int id,
              const QMap<QString, QVariant> &values)
{
    // An update that hits no row falls through to the insert below, with an ID in the values kept
    // as it is. The parameter is called ID_ because the values may bring an ID column of their
    // own.
    if (id > 0) {
        QStringList sets;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            sets << QStringLiteral("%1=:%1").arg(it.key());
        kv::fb::Statement q(db, tr, QStringLiteral("update %1 set %2 where ID=:ID_").arg(table, sets.join(QLatin1Char(','))));
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            q.param(it.key()).setValue(it.value());
        q.param(QStringLiteral("ID_")).setInteger(id);
        q.execute();
        if (q.rowsAffected() > 0)
            return id;
    }
    // Without an ID the generator supplies one; it stands in the SQL text and so has no parameter
    // to bind. names and params are built in the same order and both get the ID in front, which
    // keeps column and value paired.
    QMap<QString, QVariant> v = values;
    if (isNull(v.value(QStringLiteral("ID"))))
        v.remove(QStringLiteral("ID"));
    const QStringList cols = v.keys();
    QStringList names = cols, params;
    for (const QString &c : cols)
        params << QStringLiteral(":") + c;
    if (!v.contains(QStringLiteral("ID"))) {
        names.prepend(QStringLiteral("ID"));
        params.prepend(QStringLiteral("gen_id(%1,1)").arg(generator));
    }
    kv::fb::Statement q(db, tr, QStringLiteral("update or insert into %1(%2) values(%3) matching(ID) returning ID")
                                   .arg(table, names.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
    for (const QString &c : cols)
        q.param(c).setValue(v.value(c));
    return q.scalar().toInt();
}

// The lowest ID of the rows with the key's values, 0 without. Asked with "first 1 ... order by
// ID" or min(ID) the optimizer walks the primary key index in order, through the whole table on
// every call; the key's own index and the minimum taken here cost only the rows of the key.
int lowestIdByKey(kv::fb::Database &db, kv::fb::Transaction &tr, const QString &table, const QStringList &key,
                  const QMap<QString, QVariant> &values)
{
    // A NULL in the key would match no row with "="; writeByKey calls this only with all parts
    // filled.
    QStringList cond;
    for (const QString &k : key)
        cond << QStringLiteral("%1=:%1").arg(k);
    kv::fb::Statement q(db, tr, QStringLiteral("select ID from %1 where %2").arg(table, cond.join(QStringLiteral(" and "))));
    for (const QString &k : key)
        q.param(k).setValue(values.value(k));
    q.execute();
    int id = 0;
    while (q.next()) {
        const int x = q.field(0).asInteger();
        if (x > 0 && (id == 0 || x < id))
            id = x;
    }
    q.close();
    return id;
}

// Insert or update of a row by its key columns (a NULL key part inserts).
int writeByKey(kv::fb::Database &db, kv::fb::Transaction &tr, const QString &table, const QString &generator,
               const QStringList &key, const QMap<QString, QVariant> &values)
{
    // An empty key counts as incomplete, as does any NULL part; the 0 passed on then skips the
    // update in writeById.
    bool complete = !key.isEmpty();
    for (const QString &k : key)
        complete = complete && !isNull(values.value(k));
    // keyed by the row itself: no lookup
    if (complete && key == QStringList{QStringLiteral("ID")})
        return writeById(db, tr, table, generator, values.value(QStringLiteral("ID")).toInt(), values);
    return writeById(db, tr, table, generator, complete ? lowestIdByKey(db, tr, table, key, values) : 0, values);
}

QString fieldName(int kind)
{
    return QString::fromLatin1(kvConstPWert::Kinds[kind - 1].FieldName);
}

// The value rows of one sample or batch sample, read once for all the kinds a row writes: the
// lowest ID per kind.
class TValueRows {
public:
    TValueRows(kv::fb::Database &db, kv::fb::Transaction &tr) : db_(db), tr_(tr) {}
    // column PROBE or BATCHPROBE
    const QMap<int, int> &Of(const QString &column, int id)
    {
        const QString k = column + QLatin1Char('=') + QString::number(id);
        auto it = rows_.find(k);
        if (it != rows_.end())
            return it.value();
        // The entry is made before the query, so a sample without rows is remembered too and not
        // asked for again. The map shows the rows as first read: later writes do not enter it,
        // which needsDelete builds on. Use the reference before calling Of with a new key, as a
        // growing QHash may move its entries.
        QMap<int, int> &m = rows_[k];
        kv::fb::Statement q(db_, tr_, QStringLiteral("select ID, ART from KV_PROBE_AWERTE where %1=:ID").arg(column));
        q.param(QStringLiteral("ID")).setInteger(id);
        q.execute();
        while (q.next()) {
            const int x = q.field(0).asInteger(), art = q.field(1).asInteger();
            auto e = m.find(art);
            if (e == m.end())
                m.insert(art, x);
            else if (x < e.value())
                e.value() = x;
        }
        q.close();
        return m;
    }
    bool Read(const QString &column, int id) const { return rows_.contains(column + QLatin1Char('=') + QString::number(id)); }

private:
    kv::fb::Database &db_;
    kv::fb::Transaction &tr_;
    QHash<QString, QMap<int, int>> rows_;
};

} // namespace

dm_Probe::TRowOutcome dm_Probe::ApplyRowRules(TDataSet &row, const TRowRules &rules)
{
    TRowOutcome out;
    const TField *probe = row.FindField(QStringLiteral("PROBE"));
    const bool hatProbe = probe && !probe->IsNull();
    const TField *uerg = row.FindField(QStringLiteral("UERGEBNIS"));
    const bool ohneErgebnis = !uerg || uerg->IsNull();
    // Writes only where the row has the field, so rows of different shape can pass through.
    const auto set = [&row](const QString &name, const QVariant &v) {
        if (TField *f = row.FindField(name))
            f->SetValue(v);
    };
    const TField *rowDairy = row.FindField(QStringLiteral("MOLKEREI_ID"));
    // A dairy given in the rules wins over the row's own; with neither it is 0, which
    // FindEinstMolk treats as dairy 3.
    const int molkerei = rules.Molkerei >= 0 ? rules.Molkerei : rowDairy && !rowDairy->IsNull() ? rowDairy->AsInteger() : 0;
    if (rules.Laden) {
        set(QStringLiteral("PROBE_OFFEN"), hatProbe && ohneErgebnis ? probe->Value() : QVariant());
        if (rules.Molkerei >= 0)
            set(QStringLiteral("MOLKEREI_ID"), molkerei);
        // VFETT_P is measured against FPStornoInh, VKEIME_O_P against FPStornoKZ. One pre-sample
        // date that is too close is enough to mark the sample and each filled value with 6 and 5.
        if (rules.DairyRules && rules.Neu && ohneErgebnis && rules.Probe) {
            const TField *pdatum = row.FindField(QStringLiteral("PDATUM"));
            if (rules.Probe->VorprobeZuJung(molkerei, row.FindField(QStringLiteral("VFETT_P")), pdatum, true) ||
                rules.Probe->VorprobeZuJung(molkerei, row.FindField(QStringLiteral("VKEIME_O_P")), pdatum, false)) {
                set(QStringLiteral("P_BKZ"), 6);
                set(QStringLiteral("P_BGR"), 5);
                for (int kind = 1; kind <= kvConstPWert::KindCount; ++kind) {
                    const QString name = kvConstPWert::PWertName(kind);
                    const TField *v = name.isEmpty() ? nullptr : row.FindField(name);
                    if (!v || v->IsNull())
                        continue;
                    set(name + QStringLiteral("_BKZ"), 6);
                    set(name + QStringLiteral("_BGR"), 5);
                }
                out.Cancelled = true;
            }
        }
    }
    if (rules.DairyRules && rules.Probe) {
        TField *gpkt = row.FindField(QStringLiteral("GPKT"));
        // Runs after the marking above, so where both rules hit GPKT its reason ends as 4, not 5.
        if (rules.Probe->GPktStorno(molkerei, gpkt)) {
            set(QStringLiteral("GPKT_BKZ"), 6);
            set(QStringLiteral("GPKT_BGR"), 4);
        }
        TField *fw = row.FindField(QStringLiteral("FW"));
        if (gpkt && fw && rules.Probe->CalcFremdwasser(molkerei, *gpkt, *fw))
            out.FwRecomputed = true;
    }
    SampleStateFlags(row.FindField(QStringLiteral("P_STATUS")), row.FindField(QStringLiteral("BARCODE_KZEIT")),
                     row.FindField(QStringLiteral("AART")), row.FindField(QStringLiteral("FEHLER")), !hatProbe);
    return out;
}

// Writes the sample row, then its values, then deletes value rows of kinds the source no longer
// fills. Returns the sample's ID, or 0 when PROBE is NULL and the values are stored without a
// sample. Nothing is committed here.
int dm_Probe::SaveProbe(const TSaveTables &t, bool tourMode, const TDataSet &src)
{
    kv::fb::Database &db = *t.Db;
    kv::fb::Transaction &tr = *t.Tr;
    // the sample row
    int sampleId = 0;
    const QVariant probe = valueOf(src, QStringLiteral("PROBE"));
    QVariant pbkz = valueOf(src, QStringLiteral("P_BKZ")), pbgr = valueOf(src, QStringLiteral("P_BGR"));
    if (!isNull(probe)) {
        QMap<QString, QVariant> v;
        v[QStringLiteral("ID")] = probe;
        v[QStringLiteral("LIEF_MOLK")] = valueOf(src, QStringLiteral("LIEF_MOLK"));
        kv::TDateTime pd = src.FindField(QStringLiteral("PDATUM")) ? src.FindField(QStringLiteral("PDATUM"))->AsDateTime() : kv::TDateTime();
        const TField *pz = src.FindField(QStringLiteral("PZEIT"));
        // PDATUM gives the day and PZEIT the fraction of it: 45000.0 and 0.25 make 45000.25, six
        // in the morning. Without PZEIT the date keeps the time it has.
        if (pz && !pz->IsNull() && !pd.isNull())
            pd = kv::TDateTime(pd.datePart().value() + pz->AsDateTime().timePart().value());
        v[QStringLiteral("PDATUM")] = pd.isNull() ? QVariant() : QVariant(pd.toDateTime());
        v[QStringLiteral("BARCODE")] = valueOf(src, QStringLiteral("BARCODE_ID"));
        v[QStringLiteral("TOUR")] = valueOf(src, QStringLiteral("TOUR_ID"));
        // Columns the source lacks stay out of the statement, so an update keeps their stored
        // values.
        for (const char *c : {"PNR_TW", "P_BKZ", "P_BGR", "TEMP", "FW", "MMENGE"})
            if (src.FindField(QLatin1String(c)))
                v[QLatin1String(c)] = valueOf(src, QLatin1String(c));
        const QVariant menge = v.value(QStringLiteral("MMENGE"));
        v[QStringLiteral("MMENGE_BKZ")] = CopyMark(valueOf(src, QStringLiteral("MMENGE_BKZ")), menge, pbkz, true);
        v[QStringLiteral("MMENGE_BGR")] = CopyMark(valueOf(src, QStringLiteral("MMENGE_BGR")), menge, pbgr, true);
        v[QStringLiteral("JOB")] = t.Job;
        sampleId = writeByKey(db, tr, QStringLiteral("KV_PROBE"), QStringLiteral("KV_PROBE"), {QStringLiteral("ID")}, v);
    }
    // the values
    const QString table = QStringLiteral("KV_PROBE_AWERTE");
    const QString art = QStringLiteral("ART");
    TValueRows existing(db, tr);
    QStringList keyColumns; // the first key column of every value written
    QList<int> saved;
    QMap<int, QList<int>> perBatch; // batch sample → its kinds
    for (int kind = 1; kind <= kvConstPWert::KindCount; ++kind) {
        if (kvConstPWert::Kinds[kind - 1].Level != 3)
            continue;
        const QString name = fieldName(kind);
        // An empty value is not written; its old row goes in the deletion at the end, provided
        // some other value is saved under the same key.
        const TField *valueField = src.FindField(name);
        if (!valueField || valueField->IsNull())
            continue;
        // Kind 6 takes its batch sample and its reason from the KEIME_O columns, but its BKZ from
        // its own name.
        const QString own = kind == 6 ? QStringLiteral("KEIME_O") : name;
        QVariant bp;
        // Outside tour mode a value without a batch sample of its own falls back to the row's
        // BATCHPROBE; in tour mode it stays without.
        if (!tourMode) {
            const TField *bpField = src.FindField(own + QStringLiteral("_BP"));
            if (!bpField || bpField->IsNull() || bpField->AsInteger() < 1)
                bpField = src.FindField(QStringLiteral("BATCHPROBE"));
            bp = bpField ? bpField->Value() : QVariant();
        } else {
            bp = valueOf(src, own + QStringLiteral("_BP"));
        }
        if (!isNull(bp) && bp.toInt() > 0) {
            // perBatch gets its entry only afterwards, so the barcode is written once per batch
            // sample, at its first kind.
            if (!perBatch.contains(bp.toInt())) {
                const QVariant bc = valueOf(src, QStringLiteral("BARCODE_ID"));
                if (!isNull(bc)) {
                    kv::fb::Statement q(db, tr, QStringLiteral("update KV_BATCHPROBE set BARCODE=:BC, JOB=:JOB where ID=:ID"));
                    q.param(QStringLiteral("BC")).setValue(bc);
                    q.param(QStringLiteral("JOB")).setInteger(t.Job);
                    q.param(QStringLiteral("ID")).setValue(bp);
                    q.execute();
                }
            }
            perBatch[bp.toInt()] << kind;
        }
        QMap<QString, QVariant> v;
        v[QStringLiteral("PROBE")] = sampleId >= 1 ? QVariant(sampleId) : QVariant();
        v[QStringLiteral("BATCHPROBE")] = isNull(bp) ? QVariant() : bp;
        if (isNull(bp) || bp.toInt() == 0)
            v[QStringLiteral("UDATUM")] = valueOf(src, QStringLiteral("UDATUM"));
        v[art] = kind;
        const QVariant wert = valueField->Value();
        v[QStringLiteral("WERT")] = wert;
        const QString reason = kind == 6 ? QStringLiteral("KEIME_O_BGR") : name + QStringLiteral("_BGR");
        v[QStringLiteral("BKZ")] = CopyMark(valueOf(src, name + QStringLiteral("_BKZ")), wert, pbkz, true);
        v[QStringLiteral("BGR")] = CopyMark(valueOf(src, reason), wert, pbgr, true);
        v[QStringLiteral("JOB")] = t.Job;
        // The key decides which stored row is replaced: the caller's ValueKey first, then sample
        // and kind if there is no batch sample or tour mode does not ask for the batch key, else
        // batch sample and kind. Batch sample 12 with kind 3 outside tour mode gives
        // BATCHPROBE=12, ART=3.
        const QStringList key = !t.ValueKey.isEmpty() ? t.ValueKey
                                : isNull(bp) || bp.toInt() < 1 || (tourMode && !t.KeyByBatchProbe)
                                    ? QStringList{QStringLiteral("PROBE"), art}
                                    : QStringList{QStringLiteral("BATCHPROBE"), art};
        keyColumns << key.value(0);
        const QVariant keyValue = v.value(key.value(0));
        // For the two usual keys one query through existing serves all kinds of a sample; any
        // other key is looked up value by value.
        if (key.size() == 2 && key[1] == art && (key[0] == QLatin1String("PROBE") || key[0] == QLatin1String("BATCHPROBE")) &&
            !isNull(keyValue) && keyValue.toInt() > 0)
            writeById(db, tr, table, table, existing.Of(key[0], keyValue.toInt()).value(kind, 0), v);
        else
            writeByKey(db, tr, table, table, key, v);
        saved << kind;
    }
    // older values of kinds no longer in the row
    auto joined = [](const QList<int> &kinds) {
        QStringList s;
        for (int k : kinds)
            s << QString::number(k);
        return s.join(QLatin1Char(','));
    };
    // Nothing to delete when the rows read before writing hold only kinds written now: every write
    // kept its key column, so the rows of that key are those read plus the kinds inserted.
    const auto needsDelete = [&](const QString &column, int id, const QList<int> &kinds) {
        // Without a first reading, or with values written under another key column, the rows of
        // this key are not known for certain, so the delete runs.
        if (!existing.Read(column, id) || keyColumns.count(column) != keyColumns.size())
            return true;
        const QMap<int, int> &rows = existing.Of(column, id);
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            if (!kinds.contains(it.key()))
                return true;
        return false;
    };
    // kinds must not be empty, as "in ()" is no valid SQL; the calls below give at least one.
    const auto deleteOthers = [&](const QString &column, int id, const QList<int> &kinds) {
        if (!needsDelete(column, id, kinds))
            return;
        // the kinds are program integers
        kv::fb::Statement q(db, tr, QStringLiteral("delete from KV_PROBE_AWERTE where %1=:ID and (not ART in (%2))").arg(column, joined(kinds)));
        q.param(QStringLiteral("ID")).setInteger(id);
        q.execute();
    };
    // With no value saved nothing is deleted, so a row without values leaves the stored ones
    // alone. If kinds 1 and 2 are written and 5 is also stored, 5 goes; outside tour mode each
    // batch sample is compared with its own kinds only.
    if (!saved.isEmpty()) {
        if (tourMode) {
            if (sampleId > 0)
                deleteOthers(QStringLiteral("PROBE"), sampleId, saved);
        } else {
            for (auto it = perBatch.cbegin(); it != perBatch.cend(); ++it)
                deleteOthers(QStringLiteral("BATCHPROBE"), it.key(), it.value());
        }
    }
    return sampleId;
}
