/*
 * Carries out the supplier, delivery-block and information-recipient operations as SQL on the
 * caller's transaction, without committing or rolling back itself. Creation, deletion and undo
 * rest on stored procedures, while renumbering and a corrected registration are checked first and
 * then written to the row directly. A delivery block runs in steps: the state of the month is
 * loaded, the chosen date is checked against the earliest day computed there, and the block is
 * entered through a routine that must have been registered before. Input that breaks a rule raises
 * EkvExceptionEingabe with a message for the user.
 */
#include "shell/addresses/kvLieferant.h"

#include "database/data/hvs_FIBTools.h"
#include "foundation/kvException.h"
#include "platform/core/kv_error.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "shell/addresses/kvAdressen.h"
#include "shell/addresses/kvLieferSperre.h"

#include <QScopeGuard>

using hvs_FIBTools::TParamValues;
using kv::fb::Transaction;

namespace {

QVariant valueOf(const kv::fb::Field &f) { return f.isNull() ? QVariant() : f.value(); }
QDate dateOf(const kv::fb::Field &f) { return f.isNull() ? QDate() : f.asDate(); }
// For a region key, 0 and NULL both mean that the level is not set; binding NULL keeps the
// procedures from being asked for a key 0.
QVariant nullIfZero(const QVariant &v) { return (!v.isValid() || v.isNull() || v.toInt() == 0) ? QVariant() : v; }

} // namespace

namespace kvLieferant {

// Without a row, or with a NULL dairy, the result comes back with its initial values and no
// exception is raised, so the caller has to test for it.
TKopf Kopf(Transaction &tr, int membership)
{
    TKopf k;
    auto q = hvs_FIBTools::CreateQuery(tr, QStringLiteral("select MOLKEREI, LIEFERANT, L_PROBE_TOUR, cast(L_PROBE as date), "
                                                          "ANMELDUNG, ABMELDUNG, AKTIV, NUMMER from KVP_I_LIEFERANT(null, :ID, null, null, 1)"));
    // Closes the query on every way out, exceptions included. It is declared after q and so runs
    // before q is destroyed.
    const auto close = qScopeGuard([&] { q->close(); });
    hvs_FIBTools::BindParams(*q, {{QStringLiteral("ID"), membership}});
    q->execute();
    if (!q->next() || q->field(0).isNull())
        return k;
    k.Molkerei = q->field(0).asInteger();
    k.Lieferant = q->field(1).isNull() ? 0 : q->field(1).asInteger();
    k.LProbeTour = q->field(2).asString();
    k.LProbe = dateOf(q->field(3));
    k.Anmeldung = dateOf(q->field(4));
    k.Abmeldung = dateOf(q->field(5));
    k.Aktiv = q->field(6).isNull() ? 0 : q->field(6).asInteger();
    k.Nummer = q->field(7).isNull() ? 0 : q->field(7).asInteger();
    return k;
}

int FindAppend(Transaction &tr, int dairy, int number, int job, bool &existed)
{
    auto q = hvs_FIBTools::CreateQuery(tr, QStringLiteral("select ID, NEU from KVP_FIND_APPEND_LIEFMOLK(:M, null, :N, 1, null, :J)"));
    const auto close = qScopeGuard([&] { q->close(); });
    hvs_FIBTools::BindParams(*q, {{QStringLiteral("M"), dairy}, {QStringLiteral("N"), number}, {QStringLiteral("J"), job}});
    q->execute();
    // Reset before the early return, so that a result of 0 does not come with an old value of the
    // caller. Afterwards only a NEU of -1 counts as found; NULL leaves the flag false.
    existed = false;
    if (!q->next() || q->field(0).isNull())
        return 0;
    existed = !q->field(1).isNull() && q->field(1).asInteger() == -1;
    return q->field(0).asInteger();
}

void Delete(Transaction &tr, int membership, int job)
{
    hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("execute procedure KVP_DEL_LIEFERANT(:ID, :J)"),
                             {{QStringLiteral("ID"), membership}, {QStringLiteral("J"), job}});
}

// The date is written first with the membership set active; a second update switches it off only
// if the date has passed. With today at 15.05., a date of 14.05. makes it inactive, while 15.05.
// leaves it active. A date of today or later therefore also reactivates a membership that was
// inactive.
void Deregister(Transaction &tr, int membership, const QDate &date, int job, const QDate &today)
{
    const TParamValues p{{QStringLiteral("D"), date}, {QStringLiteral("J"), job}, {QStringLiteral("ID"), membership}};
    hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("update KV_LIEF_MOLK set ABMELDUNG=:D, AKTIV=1, JOB=:J where ID=:ID"), p);
    if (date < today)
        hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("update KV_LIEF_MOLK set AKTIV=0, JOB=:J where ID=:ID"),
                                 {{QStringLiteral("J"), job}, {QStringLiteral("ID"), membership}});
}

void Renumber(Transaction &tr, int membership, int number, int job)
{
    const TKopf k = Kopf(tr, membership);
    // Must come before the search below, which would find this membership under its own number and
    // refuse the call.
    if (k.Nummer == number)
        return;
    // A number is taken per dairy, so the same number at another dairy is no conflict. AKTIV is
    // not tested: an inactive membership still occupies its number.
    const int other = hvs_FIBTools::QueryInteger(tr, QStringLiteral("select ID from KV_LIEF_MOLK where MOLKEREI=:M and NUMMER=:N"), 0,
                                                 {{QStringLiteral("M"), k.Molkerei}, {QStringLiteral("N"), number}});
    if (other != 0)
        throw EkvExceptionEingabe(nullptr, QStringLiteral("Lieferant unter der Nummer schon vorhanden!"));
    hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("update KV_LIEF_MOLK set NUMMER=:N, JOB=:J where ID=:ID"),
                             {{QStringLiteral("N"), number}, {QStringLiteral("J"), job}, {QStringLiteral("ID"), membership}});
}

// The date is always moved to the first of the month. With results present it may not lie after
// the month of the first sample: for a sample of 17.04.2024 the limit is 01.04.2024, so April
// passes and May is refused. Without results no limit applies.
void CorrectRegistration(Transaction &tr, int membership, const QDate &month, bool hasResult, int job)
{
    const QDate first(month.year(), month.month(), 1);
    if (hasResult) {
        auto q = hvs_FIBTools::CreateQuery(tr, QStringLiteral("select E_PROBE from KVP_LIEF_MOLK_E_PROBE(:ID)"));
        const auto close = qScopeGuard([&] { q->close(); });
        hvs_FIBTools::BindParams(*q, {{QStringLiteral("ID"), membership}});
        q->execute();
        // Remains the limit when the procedure returns no sample date; a month after January 2000
        // is then refused.
        QDate e(2000, 1, 1);
        if (q->next() && !q->field(0).isNull())
            e = q->field(0).asDate();
        const QDate bound(e.year(), e.month(), 1);
        if (first > bound)
            throw EkvExceptionEingabe(nullptr, QStringLiteral("Anmeldedatum Lieferant muss <= %1 (1.Probe) sein !")
                                                   .arg(bound.toString(QStringLiteral("dd.MM.yy"))));
    }
    hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("update KV_LIEF_MOLK set ANMELDUNG=:D, JOB=:J where ID=:ID"),
                             {{QStringLiteral("D"), first}, {QStringLiteral("J"), job}, {QStringLiteral("ID"), membership}});
}

void UndoChange(Transaction &tr, int membership, int what, int job)
{
    auto q = hvs_FIBTools::CreateQuery(tr, QStringLiteral("select ERROR from KVP_DEL_LIEF_MOLK_HISTORIE(:ID, :W, :J)"));
    const auto close = qScopeGuard([&] { q->close(); });
    hvs_FIBTools::BindParams(*q, {{QStringLiteral("ID"), membership}, {QStringLiteral("W"), what}, {QStringLiteral("J"), job}});
    q->execute();
    // The procedure reports a refusal through ERROR, and a value above 0 is turned into an
    // exception here. No row, NULL or 0 counts as done.
    if (q->next() && !q->field(0).isNull() && q->field(0).asInteger() > 0)
        throw EkvExceptionEingabe(nullptr, QStringLiteral("Änderung löschen nicht möglich! Lieferant schon vorhanden"));
}

int HistoryCount(Transaction &tr, int membership)
{
    return hvs_FIBTools::QueryInteger(tr, QStringLiteral("select count(*) from H$KV_LIEF_MOLK where ID=:ID"), 0,
                                      {{QStringLiteral("ID"), membership}});
}

// ---- recipients -------------------------------------------------------------------------------------

namespace {
// Reads by position, so each statement passed in must select recipient, number, type and status in
// this order. NULL becomes 0 for the last three, which the left join in Additional needs for a
// recipient without a row in KV_INFOEMPF.
QList<TEmpfaenger> readRecipients(Transaction &tr, const QString &sql, const TParamValues &params)
{
    QList<TEmpfaenger> out;
    auto q = hvs_FIBTools::CreateQuery(tr, sql);
    const auto close = qScopeGuard([&] { q->close(); });
    hvs_FIBTools::BindParams(*q, params);
    q->execute();
    while (q->next()) {
        TEmpfaenger e;
        e.IEmpf = q->field(0).asInteger();
        e.Nummer = q->field(1).isNull() ? 0 : q->field(1).asInteger();
        e.Typ = q->field(2).isNull() ? 0 : q->field(2).asInteger();
        e.Status = q->field(3).isNull() ? 0 : q->field(3).asInteger();
        out << e;
    }
    return out;
}
} // namespace

QList<TEmpfaenger> StandardStored(Transaction &tr, int membership)
{
    return readRecipients(tr, QStringLiteral("select IEMPF, NUMMER, TYP, STATUS from KVP_I_LIEF_IEMPF(:ID) where AUTO_ZW=1 order by NUMMER"),
                          {{QStringLiteral("ID"), membership}});
}

QList<TEmpfaenger> StandardOfRegion(Transaction &tr, const QVariant &land, const QVariant &rbez, const QVariant &kreis)
{
    QList<TEmpfaenger> out = readRecipients(
        tr, QStringLiteral("select IEMPF, NUMMER, TYP, STATUS from KVP_I_IEMPF_STANDARD(:L, :R, :K) order by NUMMER"),
        {{QStringLiteral("L"), nullIfZero(land)}, {QStringLiteral("R"), nullIfZero(rbez)}, {QStringLiteral("K"), nullIfZero(kreis)}});
    // a changed region starts with all its standard recipients active
    for (TEmpfaenger &e : out)
        e.Status = 0;
    return out;
}

// Rows with a status other than 0 are left out, so they do not show up as additional recipients.
QList<TEmpfaenger> Additional(Transaction &tr, int membership)
{
    return readRecipients(tr, QStringLiteral("select A.IEMPF, B.NUMMER, B.TYP, A.STATUS from KV_LIEF_IEMPF A left join KV_INFOEMPF B "
                                             "on A.IEMPF=B.ID where A.LIEF_MOLK=:ID and A.STATUS=0 order by B.NUMMER"),
                          {{QStringLiteral("ID"), membership}});
}

int RecipientType(Transaction &tr, int recipient)
{
    return hvs_FIBTools::QueryInteger(tr, QStringLiteral("select TYP from KV_INFOEMPF where ID=:ID"), 0, {{QStringLiteral("ID"), recipient}});
}

// A row is kept only where the membership deviates from the standard. Take 10 (Status 0) and 11
// (Status 1) as standard, and 10 and 20 as additional: 11 is written with W=2, 20 with W=1, and a
// stored row for 10 is deleted. No savepoint is set here, so after an exception the caller must
// roll back to avoid a half-saved list.
void SaveRecipients(Transaction &tr, int membership, const QList<TEmpfaenger> &standard, const QList<int> &additional, int job)
{
    QList<int> keep;
    QList<int> standardIds;
    for (const TEmpfaenger &e : standard)
        standardIds << e.IEmpf;
    const QString edit = QStringLiteral("execute procedure KVP_EDIT_LIEF_IEMPF(:LM, :IE, :J, :W)");
    for (const TEmpfaenger &e : standard)
        if (e.Status == 1) {
            hvs_FIBTools::ExecuteSQL(tr, edit, {{QStringLiteral("LM"), membership}, {QStringLiteral("IE"), e.IEmpf},
                                                {QStringLiteral("J"), job}, {QStringLiteral("W"), 2}});
            keep << e.IEmpf;
        }
    for (int id : additional)
        if (!standardIds.contains(id)) {
            hvs_FIBTools::ExecuteSQL(tr, edit, {{QStringLiteral("LM"), membership}, {QStringLiteral("IE"), id},
                                                {QStringLiteral("J"), job}, {QStringLiteral("W"), 1}});
            keep << id;
        }
    // every other row of the membership goes, one bound delete per row
    QList<int> stored;
    {
        // Read after the writes above, whose recipients are protected by keep. The inner block
        // closes the query before the deletes on the same table start.
        auto q = hvs_FIBTools::CreateQuery(tr, QStringLiteral("select IEMPF from KV_LIEF_IEMPF where LIEF_MOLK=:ID"));
        const auto close = qScopeGuard([&] { q->close(); });
        hvs_FIBTools::BindParams(*q, {{QStringLiteral("ID"), membership}});
        q->execute();
        while (q->next())
            stored << q->field(0).asInteger();
    }
    for (int id : stored)
        if (!keep.contains(id))
            hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("delete from KV_LIEF_IEMPF where LIEF_MOLK=:LM and IEMPF=:IE"),
                                     {{QStringLiteral("LM"), membership}, {QStringLiteral("IE"), id}});
}

// ---- letters and dispatch ---------------------------------------------------------------------------

void ResetLetters(Transaction &tr, bool warnLetters, int membership)
{
    hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("delete from %1 where LIEF_MOLK=:LM")
                                     .arg(warnLetters ? QStringLiteral("KV_LIEF_WBRIEFE") : QStringLiteral("KV_LIEF_IBRIEFE")),
                             {{QStringLiteral("LM"), membership}});
}

// With 2 at the dairy, a shown 2 is stored as NULL and a shown 3 as 3. NULL means that the dairy's
// value applies, the same state that kvAdressen::Molkerei::PushDispatch produces.
QVariant DispatchToStore(const QVariant &shown, const QVariant &dairy)
{
    return kvAdressen::SameValue(shown, dairy) ? QVariant() : shown;
}

} // namespace kvLieferant

// ---- delivery block ---------------------------------------------------------------------------------

namespace kvLiefersperre {

// Only 14 changes, to 11; 12 for example stays 12. NULL stays NULL, so that Apply can pass it on
// as no level.
QVariant NewLevel(const QVariant &level)
{
    if (!level.isValid() || level.isNull())
        return {};
    return level.toInt() == 14 ? QVariant(11) : QVariant(level.toInt());
}

// For March 2024 there are three outcomes: without a block 01.03.2024; with a block released on
// 10.03.2024 the day after, 11.03.2024; with a block not released, or released on 31.03.2024 or
// later, an invalid date, which Check reports as no date possible.
QDate Earliest(const QDate &month, const QDate &sperre, const QDate &freigabe)
{
    const QDate first(month.year(), month.month(), 1);
    if (!sperre.isValid())
        return first;
    const QDate last = first.addMonths(1).addDays(-1);
    if (freigabe.isValid() && freigabe < last)
        return freigabe.addDays(1);
    return {};
}

// Any day of the month may be passed; it is brought to the first, the form in which BDATUM is
// searched. Without a rating row Bewertung and the levels stay unset, and Apply relies on that to
// skip its own update. Min comes last because it needs Sperre and Freigabe.
TSperre Load(Transaction &tr, int membership, const QDate &date)
{
    TSperre s;
    s.LiefMolk = membership;
    s.Monat = QDate(date.year(), date.month(), 1);
    {
        auto q = hvs_FIBTools::CreateQuery(tr, QStringLiteral("select SPERRE, FREIGABE from KVP_I_LIEFERANT_LSPERRE(:ID)"));
        const auto close = qScopeGuard([&] { q->close(); });
        hvs_FIBTools::BindParams(*q, {{QStringLiteral("ID"), membership}});
        q->execute();
        if (q->next()) {
            s.Sperre = dateOf(q->field(0));
            s.Freigabe = dateOf(q->field(1));
        }
    }
    {
        auto q = hvs_FIBTools::CreateQuery(tr, QStringLiteral("select ID, N_ZZ, N_KZ from KV_BEWERTUNG where LIEF_MOLK=:ID and BDATUM=:D"));
        const auto close = qScopeGuard([&] { q->close(); });
        hvs_FIBTools::BindParams(*q, {{QStringLiteral("ID"), membership}, {QStringLiteral("D"), s.Monat}});
        q->execute();
        if (q->next()) {
            s.Bewertung = valueOf(q->field(0));
            s.NZZ = valueOf(q->field(1));
            s.NKZ = valueOf(q->field(2));
        }
    }
    s.NZZNeu = NewLevel(s.NZZ);
    s.NKZNeu = NewLevel(s.NKZ);
    s.Min = Earliest(s.Monat, s.Sperre, s.Freigabe);
    return s;
}

QString Check(const QDate &date, const QDate &earliest)
{
    // Has to be caught first, as an invalid date would leave the second message without a day to
    // show.
    if (!earliest.isValid())
        return QStringLiteral("Liefersperre nicht möglich: die offene Liefersperre lässt kein Datum zu!");
    if (!date.isValid() || date < earliest)
        return QStringLiteral("Liefersperre muss >= %1 sein!").arg(earliest.toString(QStringLiteral("dd.MM.yy")));
    return {};
}

// Checks the date again against the Min from Load, so a caller that skipped Check still cannot
// enter a day before it. Nothing is written until the date and the routine have both been tested.
void Apply(Transaction &tr, const TSperre &s, const QDate &sperre, int job)
{
    const QString error = Check(sperre, s.Min);
    if (!error.isEmpty())
        throw EkvExceptionEingabe(nullptr, error);
    const kvLieferSperre::TUpdate &update = kvLieferSperre::Routine();
    // The routine is empty until it has been registered; calling an empty std::function would
    // raise std::bad_function_call instead of this message.
    if (!update)
        throw kv::Exception(QStringLiteral("Liefersperre kann nicht eingetragen werden: die Bewertung ist nicht geladen"));
    auto level = [](const QVariant &v) { return v.isValid() && !v.isNull() ? std::optional<int>(v.toInt()) : std::optional<int>(); };
    update(tr, s.LiefMolk, s.Monat, sperre, level(s.NZZNeu), level(s.NKZNeu), job);
    // Runs after the routine, so that these levels and BEW_STATUS are written last. If Load found
    // no rating there is no ID to update, and only the routine's work remains.
    if (s.Bewertung.isValid() && !s.Bewertung.isNull())
        // a level the month did not have stays NULL
        hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("update KV_BEWERTUNG set N_ZZ=:ZZ, N_KZ=:KZ, BEW_STATUS=3, JOB=:J where ID=:ID"),
                                 {{QStringLiteral("ZZ"), s.NZZNeu},
                                  {QStringLiteral("KZ"), s.NKZNeu},
                                  {QStringLiteral("J"), job},
                                  {QStringLiteral("ID"), s.Bewertung}});
}

} // namespace kvLiefersperre

// ---- information recipients ------------------------------------------------------------------------

namespace kvInfoEmpf {

int FindAppend(Transaction &tr, int number, int job, bool &created)
{
    auto q = hvs_FIBTools::CreateQuery(tr, QStringLiteral("select ID, NEU from KVP_FIND_APPEND_INFOEMPF(:N, 1, :J)"));
    const auto close = qScopeGuard([&] { q->close(); });
    hvs_FIBTools::BindParams(*q, {{QStringLiteral("N"), number}, {QStringLiteral("J"), job}});
    q->execute();
    created = false;
    if (!q->next() || q->field(0).isNull())
        return 0;
    // The flag has the opposite sense of the one in kvLieferant::FindAppend: everything but -1
    // counts as created, NULL included.
    created = q->field(1).isNull() || q->field(1).asInteger() != -1;
    return q->field(0).asInteger();
}

void Delete(Transaction &tr, int recipient, int job)
{
    hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("execute procedure KVP_DEL_INFOEMPF(:ID, :J)"),
                             {{QStringLiteral("ID"), recipient}, {QStringLiteral("J"), job}});
}

// A number is taken across all recipients, not per dairy. An unchanged number returns first, since
// the search would otherwise find the recipient itself and refuse the call.
void Renumber(Transaction &tr, int recipient, int number, int job)
{
    const int current = hvs_FIBTools::QueryInteger(tr, QStringLiteral("select NUMMER from KV_INFOEMPF where ID=:ID"), 0,
                                                   {{QStringLiteral("ID"), recipient}});
    if (current == number)
        return;
    const int other = hvs_FIBTools::QueryInteger(tr, QStringLiteral("select ID from KV_INFOEMPF where NUMMER=:N"), 0,
                                                 {{QStringLiteral("N"), number}});
    if (other != 0)
        throw EkvExceptionEingabe(nullptr, QStringLiteral("Informationsempfänger unter der Nummer schon vorhanden!"));
    hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("update KV_INFOEMPF set NUMMER=:N, JOB=:J where ID=:ID"),
                             {{QStringLiteral("N"), number}, {QStringLiteral("J"), job}, {QStringLiteral("ID"), recipient}});
}

// A NULL key stays an invalid value and is not turned into 0, so a level that is not set remains
// recognisable.
QList<TBereich> Areas(Transaction &tr, int recipient)
{
    QList<TBereich> out;
    auto q = hvs_FIBTools::CreateQuery(tr, QStringLiteral("select LAND, RBEZ, KREIS, LAND_S, RBEZ_S, KREIS_S from KVP_I_IEMPF_KREISE(:ID) "
                                                          "order by LAND, RBEZ, KREIS"));
    const auto close = qScopeGuard([&] { q->close(); });
    hvs_FIBTools::BindParams(*q, {{QStringLiteral("ID"), recipient}});
    q->execute();
    while (q->next())
        out << TBereich{valueOf(q->field(0)), valueOf(q->field(1)), valueOf(q->field(2)),
                        q->field(3).asString(), q->field(4).asString(), q->field(5).asString()};
    return out;
}

// The names play no part. 0 and NULL are equal in each key, so (9, 0, NULL) is the same area as
// (9, NULL, 0), and neither equals (9, 1, NULL).
bool SameArea(const TBereich &a, const TBereich &b)
{
    return kvAdressen::SameValue(nullIfZero(a.Land), nullIfZero(b.Land)) && kvAdressen::SameValue(nullIfZero(a.RBez), nullIfZero(b.RBez)) &&
           kvAdressen::SameValue(nullIfZero(a.Kreis), nullIfZero(b.Kreis));
}

// Binds 0 as NULL, in line with SameArea, and hands what to the procedure unchanged.
void EditArea(Transaction &tr, int recipient, const TBereich &area, int what, int job)
{
    hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("execute procedure KVP_EDIT_IEMPF_KREISE(:IE, :L, :R, :K, :W, :J)"),
                             {{QStringLiteral("IE"), recipient},
                              {QStringLiteral("L"), nullIfZero(area.Land)},
                              {QStringLiteral("R"), nullIfZero(area.RBez)},
                              {QStringLiteral("K"), nullIfZero(area.Kreis)},
                              {QStringLiteral("W"), what},
                              {QStringLiteral("J"), job}});
}

// Works on a copy and leaves the keys alone; if the procedure gives no row, the names passed in
// remain.
TBereich Named(Transaction &tr, const TBereich &area)
{
    TBereich out = area;
    auto q = hvs_FIBTools::CreateQuery(tr, QStringLiteral("select LAND_S, RBEZ_S, KREIS_S from KVP_I_GEMEINDENAME(:L, :R, :K)"));
    const auto close = qScopeGuard([&] { q->close(); });
    hvs_FIBTools::BindParams(*q, {{QStringLiteral("L"), nullIfZero(area.Land)},
                                  {QStringLiteral("R"), nullIfZero(area.RBez)},
                                  {QStringLiteral("K"), nullIfZero(area.Kreis)}});
    q->execute();
    if (q->next()) {
        out.LandS = q->field(0).asString();
        out.RBezS = q->field(1).asString();
        out.KreisS = q->field(2).asString();
    }
    return out;
}

// Only the text is returned; the caller creates the query and binds :ID.
QString SuppliersSql()
{
    return QStringLiteral("SELECT A_TYP, A_ID, A_NUMMER, A_NUMMER_S, A_KURZ, LIEF_MOLK, LIEFERANT, NUMMER, NUMMER_S, MOLK_LIEF_NR, KURZ, "
                          "NAME1, NAME2, NAME3, STRASSE, ORTSTEIL, PLZ, ORT, TEL1, TEL2, FAX, EMAIL, LAND, RBEZ, KREIS, L_PROBE, "
                          "L_TOUR, L_PNR_TW, L_PROBE_TOUR, MOLKEREI, M_NUMMER, M_NUMMER_S FROM KVP_ID_LIEFERANTEN(:ID, 0, null, "
                          "null, 3) order by MOLK_LIEF_NR");
}

} // namespace kvInfoEmpf
