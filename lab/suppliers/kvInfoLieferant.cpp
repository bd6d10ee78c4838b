/*
 * Builds the statements, dates, print slots and enable rules of the supplier window as plain
 * functions that keep no state; PagingTarget alone reads the database, in the transaction it is
 * given. The flag verlauf switches both statements to the longer period by naming another start
 * parameter, which the caller binds together with the end from the month functions. The rating
 * functions take the two notification keys as QVariant so that a null key stays distinct from a
 * key 0.
 */
#include "lab/suppliers/kvInfoLieferant.h"

#include "database/product/kvConstSchluessel.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_statement.h"

namespace kvInfoLieferant {

QString UErgSQL(bool verlauf)
{
    // The cast drops a time of day, so that TYP and the time sort within one day and ID settles
    // equal times.
    return QStringLiteral("select * from KVP_I_UERGEBNIS(null,:ID,:%1,:MON_ENDE,null,1) "
                          "order by cast(PDATUM as DATE) desc, TYP, PZEIT desc, ID desc")
        .arg(verlauf ? QStringLiteral("MON_VERLAUF") : QStringLiteral("MON_ANF"));
}

QString ProbeSQL(bool verlauf)
{
    // trimmed() takes off the blank that remains before the empty order word of the month.
    return QStringLiteral("select * from KVP_I_LIEFERANT_PROBE(:ID,:%1,:MON_ENDE) order by PDATUM %2")
        .arg(verlauf ? QStringLiteral("MON_VERLAUF") : QStringLiteral("MON_ANF"), verlauf ? QStringLiteral("desc") : QString())
        .trimmed();
}

QDate MonthStart(const QDate &anyDay) { return anyDay.isValid() ? QDate(anyDay.year(), anyDay.month(), 1) : QDate(); }
// The day before the next month's first, so the length of the month need not be known: any day of
// February 2024 gives 29.02.2024.
QDate MonthEnd(const QDate &anyDay) { return anyDay.isValid() ? MonthStart(anyDay).addMonths(1).addDays(-1) : QDate(); }
QDate MonthVerlauf(const QDate &anyDay) { return anyDay.isValid() ? MonthStart(anyDay).addMonths(-12) : QDate(); }

int PagingTarget(kv::fb::Database &db, kv::fb::Transaction &tr, int dairy, int number, TPaging step)
{
    // the comparison and order come from this fixed table; dairy and number are bound
    const bool before = step == TPaging::Previous || step == TPaging::Last;
    // First looks above 0 and Last below 1000000, so the current number does not matter for them.
    const int from = step == TPaging::First ? 0 : step == TPaging::Last ? 1000000 : number;
    kv::fb::Statement q(db, tr,
                        before ? QStringLiteral("select first 1 ID from KV_LIEF_MOLK where MOLKEREI=:M and NUMMER<:N and AKTIV=1 "
                                                "order by MOLKEREI desc, NUMMER desc")
                               : QStringLiteral("select first 1 ID from KV_LIEF_MOLK where MOLKEREI=:M and NUMMER>:N and AKTIV=1 "
                                                "order by MOLKEREI, NUMMER"));
    q.param(QStringLiteral("M")).setInteger(dairy);
    q.param(QStringLiteral("N")).setInteger(from);
    q.execute();
    // A step past either end finds no row and gives 0, which the caller takes as staying where it
    // is.
    return q.next() && !q.field(0).isNull() ? q.field(0).asInteger() : 0;
}

int PrintSlot(TPage page, int tab)
{
    switch (page) {
    case TPage::UErgebnisse:
        return tab == 0 ? 4 : 5;
    case TPage::Bewertung:
        return tab == 0 ? 1 : tab == 1 ? 2 : 3;
    default:
        return 0;
    }
}

QString KeyLong(const QHash<int, QString> &texts, const QVariant &key)
{
    if (key.isNull() || !key.isValid())
        return {};
    return texts.value(key.toInt(), key.toString());
}

namespace {
bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }
} // namespace

QVariant KMilch(const QVariant &bewProben, const QVariant &nzz, const QVariant &nkz)
{
    // With one key null the rating still goes on; toInt() then judges that key as 0.
    if ((isNull(nzz) && isNull(nkz)) || isNull(bewProben) || bewProben.toInt() != 1)
        return {};
    return kvConstSchluessel::IsKonsumqualitaet(nzz.toInt()) && kvConstSchluessel::IsKonsumqualitaet(nkz.toInt()) ? 1 : 0;
}

QString NotifInfo(const QVariant &nzz, const QVariant &nkz, const QHash<int, QString> &texts)
{
    if (isNull(nzz) && isNull(nkz))
        return {};
    return kv::Format(QStringLiteral("%s:%s / %s:%s"), {QStringLiteral("ZZ"), KeyLong(texts, nzz), QStringLiteral("KZ"), KeyLong(texts, nkz)});
}

bool StatusResetAllowed(int status, int rightsLevel) { return (status == 3 || status == 4) && rightsLevel >= 2; }

bool LieferSperreShown(const QVariant &nzz, const QVariant &nkz)
{
    return (!isNull(nzz) && nzz.toInt() == 14) || (!isNull(nkz) && nkz.toInt() == 14);
}

bool LieferSperreAllowed(int rightsLevel, bool hasBlock, const QVariant &nzz, const QVariant &nkz)
{
    return rightsLevel >= 2 && !hasBlock && LieferSperreShown(nzz, nkz);
}

QString MonthBar(const QDate &month)
{
    if (!month.isValid())
        return {};
    return kv::FormatDateTime(QStringLiteral("'- 'mmmm'/'yyyy' -'"), kv::TDateTime::fromDate(month));
}

} // namespace kvInfoLieferant
