/*
 * Runs the searches, changes and input checks behind the address editors on a transaction that the
 * caller passes in; nothing here commits, and a failure surfaces as an exception. The region
 * functions load a list and map typed text back to its key. The supplier search is split into a
 * statement and a parameter map, which must use the same parameter names. For a change of dairy
 * the month is checked by one function and written by another, so the caller has to keep that
 * order. A dairy setting that equals the laboratory's is stored as NULL.
 */
#include "shell/addresses/kvAdressen.h"

#include "database/product/kvConstPWert.h"
#include "foundation/kvException.h"
#include "platform/core/kv_error.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QRegularExpression>
#include <cmath>

using hvs_FIBTools::TParamValues;
using kv::fb::Statement;
using kv::fb::Transaction;

namespace kvAdressen {

// NULL and 0 differ, since the null test comes before any conversion. Text that reads as a number
// is compared by value, so "7" equals 7.0; the tolerance of 1e-9 absorbs binary rounding. If only
// one side is numeric, both are compared as text.
bool SameValue(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    bool okA = false, okB = false;
    const double da = a.toDouble(&okA);
    const double db = b.toDouble(&okB);
    if (okA && okB)
        return std::abs(da - db) < 1e-9;
    return a.toString() == b.toString();
}

QString PWertText(const QVariant &kind, bool shortText)
{
    if (!kind.isValid() || kind.isNull())
        return {};
    const QString t = kvConstPWert::PWertText(kind.toInt(), shortText);
    return t.isEmpty() ? QString::number(kind.toInt()) : t;
}

QString ScanCodeText(const QVariant &code)
{
    if (!code.isValid() || code.isNull())
        return {};
    // Pads to two digits and turns the letters into capitals: 10 gives #0A. Two is a minimum, so
    // 300 gives #12C.
    return QStringLiteral("#%1").arg(code.toInt(), 2, 16, QLatin1Char('0')).toUpper();
}

// ---- region lists --------------------------------------------------------------------------------

hvs_FIBTools::TStringItems RegionItems(Transaction &tr, int level, int land, int rbez)
{
    static const char *const columns[] = {"LAND", "RBEZ", "KREIS"};
    // Has to precede the array access below, because level - 1 is the index.
    if (level < 1 || level > 3)
        throw kv::Exception(QStringLiteral("Ebene %1 des Gemeindeverzeichnisses gibt es nicht").arg(level));
    const QString col = QString::fromLatin1(columns[level - 1]);
    QString filter;
    TParamValues params;
    if (level >= 2) {
        filter = QStringLiteral(" where LAND=:L");
        params[QStringLiteral("L")] = land;
    }
    if (level == 3) {
        if (rbez <= 0) {
            // A comparison with a bound NULL would match no row in SQL, so counties without a
            // district need a condition of their own.
            filter += QStringLiteral(" and RBEZ is null");
        } else {
            filter += QStringLiteral(" and RBEZ=:R");
            params[QStringLiteral("R")] = rbez;
        }
    }
    // Level 2 reads "select RBEZ as NR, RBEZ, NAME". The column is selected twice because NR goes
    // to the item's object and is left out of its text, where the number should still appear.
    const QString sql = QStringLiteral("select %1 as NR, %1, NAME from KVP_I_GEMEINDESCHL(%2, null, null, null, null, "
                                       "null, null, null, null)%3")
                            .arg(col)
                            .arg(level)
                            .arg(filter);
    auto q = hvs_FIBTools::CreateQuery(tr, sql);
    hvs_FIBTools::BindParams(*q, params);
    hvs_FIBTools::TStringItems items;
    hvs_FIBTools::FillJoinedList(*q, items, QStringLiteral("NR"));
    return items;
}

int IndexOfObject(const hvs_FIBTools::TStringItems &items, int value)
{
    // An item without a key is skipped; toInt would turn it into 0 and let it match a search for
    // 0.
    for (int i = 0; i < items.Count(); ++i)
        if (items.Objects.at(i).isValid() && items.Objects.at(i).toInt() == value)
            return i;
    return -1;
}

// For an item "7 - Nord" the inputs 7, nord and "7 - nord" all return its key. The first matching
// item wins, and a fragment of a name is not enough.
QVariant RegionTextToKey(const hvs_FIBTools::TStringItems &items, const QString &label, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    for (int i = 0; i < items.Count(); ++i) {
        const QString &s = items.Strings.at(i);
        const QStringList parts = s.split(QStringLiteral(" - "));
        if (s.compare(t, Qt::CaseInsensitive) == 0 || parts.first().compare(t, Qt::CaseInsensitive) == 0 ||
            (parts.size() > 1 && parts.last().compare(t, Qt::CaseInsensitive) == 0))
            return items.Objects.at(i);
    }
    throw EkvExceptionEingabe(nullptr, QStringLiteral("%1 %2 wurde nicht gefunden!").arg(label, t));
}

// ---- supplier selection --------------------------------------------------------------------------

namespace AuswLieferant {

const QStringList &SortLabels()
{
    static const QStringList labels = {QStringLiteral("Nummer"),   QStringLiteral("EU-Nr."), QStringLiteral("MLP-Nr."),
                                       QStringLiteral("Kurzname"), QStringLiteral("Name"),   QStringLiteral("Anschrift")};
    return labels;
}

// Label and clause are tied by position: "MLP-Nr." is index 2 in both lists and gives "order by
// MLPNR". A new label needs its clause at the same index. The label itself never enters the
// statement; an unknown one gives index -1 and falls back to entry 0.
QString OrderClause(const QString &label)
{
    static const QStringList clauses = {QStringLiteral("NUMMER, MNR"), QStringLiteral("EUNR"), QStringLiteral("MLPNR"),
                                        QStringLiteral("KURZ"),        QStringLiteral("NAME1, NAME2"),
                                        QStringLiteral("ORT")};
    const int i = SortLabels().indexOf(label);
    return QStringLiteral("order by ") + clauses.at(i < 0 ? 0 : i);
}

QString ValidSort(const QString &stored)
{
    return SortLabels().contains(stored) ? stored : SortLabels().first();
}

// Trims just as Params does, so a field holding only blanks counts as unset here and is bound as
// NULL there.
bool HasParameter(const TSuche &s)
{
    if (s.Molkerei > 0 || s.Land > 0)
        return true;
    for (const QString *t : {&s.Nummer, &s.EuNr, &s.MlpNr, &s.Kurz, &s.Name, &s.Strasse, &s.Ort, &s.Tel})
        if (!t->trimmed().isEmpty())
            return true;
    return false;
}

// The parameter names must match the keys filled by Params. AKTIV is compared for equality, so a
// search with Aktiv off lists the inactive suppliers alone, not both groups.
QString SelectSql(const QString &sort)
{
    // membership 0 is the unknown supplier and never offered
    return QStringLiteral("SELECT * FROM KVP_AUSW_LIEFERANT(:AMOLKEREI,:ANUMMER,:AEUNR,:AMLPNR,:AKURZ,:ANAME,:ASTRASSE,"
                          ":AORT,:ATEL,:ALAND) where ID<>0 and AKTIV=:AKTIV ") +
           OrderClause(sort);
}

TParamValues Params(const TSuche &s)
{
    TParamValues p;
    auto text = [&](const char *name, const QString &v) {
        const QString t = v.trimmed();
        p[QString::fromLatin1(name)] = t.isEmpty() ? QVariant() : QVariant(t);
    };
    auto number = [&](const char *name, int v) { p[QString::fromLatin1(name)] = v > 0 ? QVariant(v) : QVariant(); };
    number("AMOLKEREI", s.Molkerei);
    text("ANUMMER", s.Nummer);
    text("AEUNR", s.EuNr);
    text("AMLPNR", s.MlpNr);
    text("AKURZ", s.Kurz);
    text("ANAME", s.Name);
    text("ASTRASSE", s.Strasse);
    text("AORT", s.Ort);
    text("ATEL", s.Tel);
    number("ALAND", s.Land);
    p[QStringLiteral("AKTIV")] = s.Aktiv ? 1 : 0;
    return p;
}

} // namespace AuswLieferant

// ---- change of dairy -----------------------------------------------------------------------------

namespace MolkWechsel {

namespace {
QDate firstOfMonth(const QDate &d) { return QDate(d.year(), d.month(), 1); }
} // namespace

// Registered on 15.03.2024 and deregistered on 10.05.2024 gives 01.05.2024. With neither date the
// result is an invalid date, which CheckMonth takes as no limit.
QDate LowerBound(const QDate &anmeldung, const QDate &abmeldung)
{
    QDate bound = anmeldung.isValid() ? firstOfMonth(anmeldung) : QDate();
    if (abmeldung.isValid() && (!bound.isValid() || firstOfMonth(abmeldung) > bound))
        bound = firstOfMonth(abmeldung);
    return bound;
}

QString CheckMonth(const QDate &month, const QDate &anmeldung, const QDate &abmeldung, const QDate &today)
{
    if (!month.isValid())
        return QStringLiteral("Anmeldemonat für Molkereiwechsel fehlt");
    const QDate m = firstOfMonth(month);
    const QDate bound = LowerBound(anmeldung, abmeldung);
    // The limit month itself is refused: Apply ends the old membership on the day before the new
    // month, so a move in the month of registration would end it before it began. With a limit of
    // 05/24, 06/24 is the first month accepted.
    if (bound.isValid() && m <= bound)
        return QStringLiteral("Anmeldemonat für Molkereiwechsel muss > %1 sein").arg(bound.toString(QStringLiteral("MM/yy")));
    if (m > firstOfMonth(today))
        return QStringLiteral("Anmeldemonat für Molkereiwechsel muss <= aktueller Monat sein");
    return {};
}

// Expects a month that CheckMonth has accepted, as it is not checked again here; a renumbering
// does not use it. A newDairy of 0 or less, or the current dairy, means no move, and if the number
// is unchanged too, nothing is written.
TResult Apply(Transaction &tr, int membership, int newDairy, int newNumber, const QDate &month, int job)
{
    TParamValues key{{QStringLiteral("ID"), membership}};
    auto q = hvs_FIBTools::CreateQuery(tr, QStringLiteral("select MOLKEREI, NUMMER from KV_LIEF_MOLK where ID=:ID"));
    hvs_FIBTools::BindParams(*q, key);
    q->execute();
    if (!q->next())
        throw kv::Exception(QStringLiteral("Molkereizuordnung %1 nicht gefunden").arg(membership));
    const int oldDairy = q->field(0).asInteger();
    const int oldNumber = q->field(1).asInteger();
    q->close();

    const bool move = newDairy > 0 && newDairy != oldDairy;
    if (!move && newNumber == oldNumber)
        return TResult::Nothing;

    hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("SAVEPOINT KV_MOLK_WECHSEL"));
    try {
        if (move) {
            // A move in June 2024 ends the old membership on 31.05.2024 and starts the new one on
            // 01.06.2024.
            const QDate first(month.year(), month.month(), 1);
            // the history keeps the old membership with its end date
            hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("update KV_LIEF_MOLK set ABMELDUNG=:D, JOB=:J where ID=:ID"),
                                     {{QStringLiteral("D"), first.addDays(-1)}, {QStringLiteral("J"), job}, {QStringLiteral("ID"), membership}});
            // The same row becomes the new membership and keeps its ID. This write must come
            // second: it clears the ABMELDUNG set just before, which would otherwise remain on the
            // new membership.
            hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("update KV_LIEF_MOLK set MOLKEREI=:M, NUMMER=:N, ANMELDUNG=:D, "
                                                        "ABMELDUNG=null, AKTIV=1, JOB=:J where ID=:ID"),
                                     {{QStringLiteral("M"), newDairy},
                                      {QStringLiteral("N"), newNumber},
                                      {QStringLiteral("D"), first},
                                      {QStringLiteral("J"), job},
                                      {QStringLiteral("ID"), membership}});
        } else {
            hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("update KV_LIEF_MOLK set NUMMER=:N, JOB=:J where ID=:ID"),
                                     {{QStringLiteral("N"), newNumber}, {QStringLiteral("J"), job}, {QStringLiteral("ID"), membership}});
        }
    } catch (...) {
        // Undoes only what this call wrote; earlier work of the caller in the same transaction
        // stays, and the rethrow leaves the decision about it to the caller.
        hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("ROLLBACK TO SAVEPOINT KV_MOLK_WECHSEL"));
        throw;
    }
    hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("RELEASE SAVEPOINT KV_MOLK_WECHSEL"));
    return move ? TResult::Moved : TResult::Renumbered;
}

} // namespace MolkWechsel

// ---- dairy ---------------------------------------------------------------------------------------

namespace Molkerei {

// The position of a name numbers its parameters in SaveSettings and its ending picks the SQL type
// there, so a new column with decimals has to end in _GW.
const std::array<const char *, 9> &SettingColumns()
{
    static const std::array<const char *, 9> cols = {"GPKT_STORNO", "GPKT_STORNO_GW", "GPKT_FW_GW",
                                                      "FP_STORNO",   "FP_STORNO_INH",  "FP_STORNO_KZ",
                                                      "TW_TYP_LNR",  "WBRIEF_VERSAND", "IBRIEF_VERSAND"};
    return cols;
}

int FindAppend(Transaction &tr, int number, int job, bool &neu)
{
    auto q = hvs_FIBTools::CreateQuery(tr, QStringLiteral("select ID, NEU from KVP_FIND_APPEND_MOLKEREI(:N, 1, :J)"));
    hvs_FIBTools::BindParams(*q, {{QStringLiteral("N"), number}, {QStringLiteral("J"), job}});
    q->execute();
    int id = 0;
    if (q->next()) {
        id = q->field(0).asInteger();
        // A NEU of -1 or NULL gives false, every other value true.
        neu = !q->field(1).isNull() && q->field(1).asInteger() != -1;
    }
    q->close();
    return id;
}

void SaveSettings(Transaction &tr, int dairy, int job, const QVariantMap &dairyValues, const QVariantMap &laborValues)
{
    // fixed column names; each value and its standard bound, so that a decimal comma or a NULL
    // cannot change the statement
    QStringList sets;
    TParamValues params;
    int i = 0;
    for (const char *c : SettingColumns()) {
        const QString col = QString::fromLatin1(c);
        // GPKT_STORNO_GW at index 1 becomes nullif(cast(:V1 as numeric(9,3)), cast(:L1 as
        // numeric(9,3))). The casts give the parameters a type, which the server cannot derive
        // from two bare parameters, and bring both sides to the same precision before they are
        // compared.
        sets << QStringLiteral("%1=nullif(cast(:V%2 as %3), cast(:L%2 as %3))")
                    .arg(col)
                    .arg(i)
                    .arg(col.endsWith(QLatin1String("_GW")) ? QStringLiteral("numeric(9,3)") : QStringLiteral("smallint"));
        params[QStringLiteral("V%1").arg(i)] = dairyValues.value(QStringLiteral("M_") + col);
        params[QStringLiteral("L%1").arg(i)] = laborValues.value(col);
        ++i;
    }
    params[QStringLiteral("JOB")] = job;
    params[QStringLiteral("ID")] = dairy;
    hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("update KV_MOLKEREI set %1, JOB=:JOB where ID=:ID").arg(sets.join(QStringLiteral(", "))),
                             params);
}

void Delete(Transaction &tr, int dairy, int job, const QDate &date)
{
    hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("execute procedure KVP_DEL_MOLKEREI(:ID, :JOB, :D)"),
                             {{QStringLiteral("ID"), dairy}, {QStringLiteral("JOB"), job}, {QStringLiteral("D"), date}});
}

int ActiveSuppliers(Transaction &tr, int dairy)
{
    return hvs_FIBTools::QueryInteger(tr, QStringLiteral("select count(ID) from KV_LIEF_MOLK where MOLKEREI=:M and AKTIV=1"), 0,
                                      {{QStringLiteral("M"), dairy}});
}

double FreezingPointValue(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        throw EkvExceptionEingabe(nullptr, QStringLiteral("Eingabe ist ungültig!"));
    const bool hasSeparator = t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok)
        throw EkvExceptionEingabe(nullptr, QStringLiteral("'%1' ist keine gültige Zahl").arg(text.trimmed()));
    // The separator decides the unit, not the size of the number: 520 becomes 0.52, while "520,0"
    // is taken as 520.
    if (!hasSeparator)
        v /= 1000.0;
    if (v > 0)
        v = -v;
    // Three decimals are kept, so "0,5204" gives -0.52.
    return std::round(v * 1000.0) / 1000.0;
}

QVariant UpdateTakeoverKind(Transaction &tr, int dairy, int kind, int active, int job)
{
    auto q = hvs_FIBTools::CreateQuery(tr, QStringLiteral("select ID from KVP_UPD_PUEBERN_ART(1, :M, :A, :F, :J)"));
    hvs_FIBTools::BindParams(*q, {{QStringLiteral("M"), dairy}, {QStringLiteral("A"), kind}, {QStringLiteral("F"), active}, {QStringLiteral("J"), job}});
    q->execute();
    QVariant id;
    if (q->next() && !q->field(0).isNull())
        id = q->field(0).asInteger();
    q->close();
    return id;
}

// The letters hang on the membership, so they are found through its ID. AKTIV is not tested, so
// inactive memberships lose theirs too.
void PushLetters(Transaction &tr, int dairy, bool warnLetters)
{
    const QString table = warnLetters ? QStringLiteral("KV_LIEF_WBRIEFE") : QStringLiteral("KV_LIEF_IBRIEFE");
    hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("delete from %1 A where exists(select B.ID from KV_LIEF_MOLK B where "
                                                "A.LIEF_MOLK=B.ID and B.MOLKEREI=:M)")
                                     .arg(table),
                             {{QStringLiteral("M"), dairy}});
}

// Here the value sits on the supplier's own row, so the match runs over LIEFERANT instead of the
// membership's ID.
void PushDispatch(Transaction &tr, int dairy, bool warnLetters)
{
    const QString col = warnLetters ? QStringLiteral("WBRIEF_VERSAND") : QStringLiteral("IBRIEF_VERSAND");
    hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("update KV_LIEFERANT A set %1=null where exists(select B.ID from "
                                                "KV_LIEF_MOLK B where A.ID=B.LIEFERANT and B.MOLKEREI=:M)")
                                     .arg(col),
                             {{QStringLiteral("M"), dairy}});
}

} // namespace Molkerei

// ---- lists for collective printing ---------------------------------------------------------------

namespace Listen {

QList<int> Stored(Transaction &tr, int address)
{
    QList<int> ids;
    auto q = hvs_FIBTools::CreateQuery(tr, QStringLiteral("select LISTE from KV_LISTE_SDRUCK where ADRESSE=:A order by ID"));
    hvs_FIBTools::BindParams(*q, {{QStringLiteral("A"), address}});
    q->execute();
    while (q->next())
        if (!q->field(0).isNull())
            ids << q->field(0).asInteger();
    q->close();
    return ids;
}

// Writes the difference only: with 3 and 5 stored and 5 and 8 checked, 8 is inserted, 3 is
// deleted, and the row of 5 keeps its ID and thus its place in the order of Stored. The stored
// lists are read once before the writes, so checked must hold each list once.
void Save(Transaction &tr, int address, const QList<int> &checked, int job)
{
    const QList<int> stored = Stored(tr, address);
    for (int liste : checked)
        if (!stored.contains(liste))
            hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("insert into KV_LISTE_SDRUCK (ID, ADRESSE, LISTE, STATUS, JOB) "
                                                        "values (gen_id(KV_LISTE_SDRUCK, 1), :A, :L, 1, :J)"),
                                     {{QStringLiteral("A"), address}, {QStringLiteral("L"), liste}, {QStringLiteral("J"), job}});
    for (int liste : stored)
        if (!checked.contains(liste))
            hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("delete from KV_LISTE_SDRUCK where ADRESSE=:A and LISTE=:L"),
                                     {{QStringLiteral("A"), address}, {QStringLiteral("L"), liste}});
}

} // namespace Listen

} // namespace kvAdressen
