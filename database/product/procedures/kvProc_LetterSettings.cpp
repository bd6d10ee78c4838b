// Letter settings: the laboratory defines each letter kind, a dairy and a supplier membership
// store only where they deviate; the effective settings and a membership's active letters.
#include "database/product/procedures/kvProc_Lab.h"
#include "database/product/procedures/kvProc_Text.h"

namespace kvProc_Lab {

namespace {

// An empty layout inherits the layout of the level above (that is how the effective settings read
// it), so it is no deviation of its own.

// KVP_UPD_WBRIEF_LIEF and KVP_UPD_IBRIEF_LIEF differ only in their tables and the dairy's flag
QString updSupplierText(const char *dairyTable, const char *activeColumn, const char *supplierTable)
{
    // The stored row is a deviation from what the membership would inherit, so the procedure first
    // works out that value: the laboratory's row (dairy 1), then the dairy's flag and, if not
    // null, its layout. F tells whether a row was found, because a select into without a row
    // leaves its variables alone. With laboratory 1 and layout 5, and dairy 0 without a layout,
    // the inherited value is 0 and 5: the input 0 and 5 deletes the membership's row, the input 1
    // stores one. Deleting lets later changes above reach the membership again.
    return QStringLiteral(R"(
(ALIEF_MOLK INTEGER, AART SMALLINT, AAKTIV SMALLINT, ALISTE KV_ID, AJOB INTEGER)
as
declare variable M integer;
declare variable EA smallint;
declare variable EL integer;
declare variable DA smallint;
declare variable DL integer;
declare variable F smallint;
begin
  if (ALIEF_MOLK = 0) then ALIEF_MOLK = null;
  if (ALISTE = 0) then ALISTE = null;
  if (AAKTIV is null) then AAKTIV = 0;
  if (ALIEF_MOLK is null) then exit;
  M = null;
  select LM.MOLKEREI from KV_LIEF_MOLK LM where LM.ID = :ALIEF_MOLK into :M;
  if (M is null) then exit;
  EA = null;
  EL = null;
  F = 0;
  select 1, L.%2, L.LISTE from %1 L where L.MOLKEREI = 1 and L.ART = :AART into :F, :EA, :EL;
  if (F = 1) then begin
    F = 0;
    select 1, D.%2, D.LISTE from %1 D where D.MOLKEREI = :M and D.ART = :AART into :F, :DA, :DL;
    if (F = 1) then begin
      EA = DA;
      if (DL is not null) then EL = DL;
    end
  end
  if (AAKTIV is distinct from EA or (ALISTE is not null and ALISTE is distinct from EL)) then
    update or insert into %3 (LIEF_MOLK, ART, AKTIV, LISTE, JOB)
      values (:ALIEF_MOLK, :AART, :AAKTIV, :ALISTE, coalesce(:AJOB, 0)) matching (LIEF_MOLK, ART);
  else
    delete from %3 S where S.LIEF_MOLK = :ALIEF_MOLK and S.ART = :AART;
end)")
        .arg(QLatin1String(dairyTable), QLatin1String(activeColumn), QLatin1String(supplierTable));
}


// The two letter groups differ in their tables, the name of the active flag and the condition
// columns that only warning letters have. A condition column is one entry here: the effective
// settings return it after the kind, the dairy's update takes it as "A" + name after the kind
// (its callers name their arguments).
struct LetterGroup {
    // The active name applies to the dairy table and to the effective settings' output; in the
    // membership table the flag is called AKTIV for both groups.
    const char *dairyTable, *supplierTable, *active;
    // condition columns (name, type)
    QList<QPair<const char *, const char *>> conditions;
};

const LetterGroup warning = {"KV_MOLK_WBRIEFE", "KV_LIEF_WBRIEFE", "EW_AKTIV", {{"EW_VBED", "SMALLINT"}, {"EW_VWERT", "NUMERIC(9,4)"}}};
// Without conditions, list returns an empty text, so the condition parts vanish from the shared
// templates.
const LetterGroup information = {"KV_MOLK_IBRIEFE", "KV_LIEF_IBRIEFE", "AKTIV", {}};

// Each condition column through the pattern: %1 its name, %2 (where used) its type.
QString list(const LetterGroup &g, const QString &pattern)
{
    QString out;
    // Each pattern brings its own trailing separator, so that an empty list leaves no stray comma.
    // For the warning letters ":%1, " becomes ":EW_VBED, :EW_VWERT, ". The pattern is copied
    // because replace changes the string it is called on, and replace, unlike arg, accepts a
    // pattern without %2.
    for (const auto &x : g.conditions)
        out += QString(pattern)
                   .replace(QLatin1String("%1"), QLatin1String(x.first))
                   .replace(QLatin1String("%2"), QLatin1String(x.second));
    return out;
}

// the effective settings: laboratory, replaced by the dairy's row, the active flag and layout by
// the membership's row
QString effectiveText(const LetterGroup &g)
{
    // The laboratory's rows drive the loop, so a kind it does not define is never returned. A
    // dairy's row replaces the conditions and the flag as a whole, but the layout only when it has
    // one; a membership's row never touches the conditions, and VERSAND always stays the
    // laboratory's. F is reset before each lookup, or a hit from an earlier kind would apply old
    // values again. Laboratory 1 and layout 5, dairy 0 without a layout, membership 1 and layout 7
    // give 1 and 7.
    return QStringLiteral(R"(
(ALABOR INTEGER, AMOLKEREI INTEGER, ALIEF_MOLK INTEGER = null)
returns (%1)
as
declare variable F smallint;
%4declare variable A smallint;
declare variable L integer;
begin
  if (ALABOR = 0) then ALABOR = null;
  if (AMOLKEREI = 0) then AMOLKEREI = null;
  if (ALIEF_MOLK = 0) then ALIEF_MOLK = null;
  if (ALABOR is null) then exit;
  for select X.ART, %5X.%3, coalesce(X.VERSAND, 0), X.LISTE from %2 X where X.MOLKEREI = :ALABOR order by X.ART
      into :ART, %6:%3, :VERSAND, :LISTE do begin
    if (AMOLKEREI is not null) then begin
      F = 0;
      select 1, %5D.%3, D.LISTE from %2 D where D.MOLKEREI = :AMOLKEREI and D.ART = :ART
        into :F, %7:A, :L;
      if (F = 1) then begin
        %8%3 = A;
        if (L is not null) then LISTE = L;
      end
    end
    if (ALIEF_MOLK is not null) then begin
      F = 0;
      select 1, S.AKTIV, S.LISTE from %9 S where S.LIEF_MOLK = :ALIEF_MOLK and S.ART = :ART into :F, :A, :L;
      if (F = 1) then begin
        %3 = A;
        if (L is not null) then LISTE = L;
      end
    end
    suspend;
  end
end)")
        .arg(QStringLiteral("ART SMALLINT, %1%2 SMALLINT, VERSAND SMALLINT, LISTE INTEGER").arg(list(g, QStringLiteral("%1 %2, ")), QLatin1String(g.active)),
             QLatin1String(g.dairyTable), QLatin1String(g.active),
             list(g, QStringLiteral("declare variable D_%1 %2;\n")), list(g, QStringLiteral("%1, ")),
             list(g, QStringLiteral(":%1, ")), list(g, QStringLiteral(":D_%1, ")), list(g, QStringLiteral("%1 = D_%1; ")),
             QLatin1String(g.supplierTable));
}

// a dairy's deviation from the laboratory's setting of a kind
QString updDairyText(const LetterGroup &g)
{
    // Nothing is written unless the laboratory has a row for the kind and a dairy is given. One
    // differing value is enough to store the complete row, because the effective settings take the
    // conditions and the flag from it together. When everything equals the laboratory's setting,
    // or the layout is empty and the rest is equal, an existing row is deleted and the dairy
    // inherits again. The table's name also serves as the name of the generator for new IDs.
    return QStringLiteral(R"(
(ALABOR INTEGER, AMOLKEREI INTEGER, AART SMALLINT, %3A%2 INTEGER, ALISTE KV_ID, AJOB INTEGER)
as
declare variable F smallint;
%4declare variable LA smallint;
declare variable LL integer;
declare variable MID integer;
begin
  if (ALABOR = 0) then ALABOR = null;
  if (AMOLKEREI = 0) then AMOLKEREI = null;
  if (ALISTE = 0) then ALISTE = null;
  if (ALABOR is null) then exit;
  F = 0;
  select 1, %5L.%2, L.LISTE from %1 L where L.MOLKEREI = :ALABOR and L.ART = :AART into :F, %6:LA, :LL;
  if (F = 0 or AMOLKEREI is null) then exit;
  MID = null;
  select D.ID from %1 D where D.MOLKEREI = :AMOLKEREI and D.ART = :AART into :MID;
  if (%7A%2 is distinct from LA or (ALISTE is not null and ALISTE is distinct from LL)) then begin
    if (MID is null) then
      insert into %1 (ID, MOLKEREI, ART, %5%2, LISTE, JOB)
        values (gen_id(%1, 1), :AMOLKEREI, :AART, %8coalesce(:A%2, 0), :ALISTE, coalesce(:AJOB, 0));
    else
      update %1 D set %9D.%2 = coalesce(:A%2, 0), D.LISTE = :ALISTE, D.JOB = coalesce(:AJOB, 0) where D.ID = :MID;
  end else if (MID is not null) then
    delete from %1 D where D.ID = :MID;
end)")
        .arg(QLatin1String(g.dairyTable), QLatin1String(g.active), list(g, QStringLiteral("A%1 %2, ")),
             list(g, QStringLiteral("declare variable L_%1 %2;\n")), list(g, QStringLiteral("%1, ")),
             list(g, QStringLiteral(":L_%1, ")), list(g, QStringLiteral("A%1 is distinct from L_%1 or ")),
             list(g, QStringLiteral(":A%1, ")), list(g, QStringLiteral("D.%1 = :A%1, ")));
}

} // namespace

void FillLetterSettings(THvsIBDef &def)
{
    kvProc_Text::Set(def, "KVP_UPD_WBRIEF_EINST", updDairyText(warning));
    kvProc_Text::Set(def, "KVP_UPD_IBRIEF_EINST", updDairyText(information));
    // A membership has no conditions of its own, so these two need only the names and no
    // LetterGroup.
    kvProc_Text::Set(def, "KVP_UPD_WBRIEF_LIEF", updSupplierText("KV_MOLK_WBRIEFE", "EW_AKTIV", "KV_LIEF_WBRIEFE"));
    kvProc_Text::Set(def, "KVP_UPD_IBRIEF_LIEF", updSupplierText("KV_MOLK_IBRIEFE", "AKTIV", "KV_LIEF_IBRIEFE"));

    // KVP_FILL_TMP_BRIEFEINST below reads the columns of both procedures by name, so a renamed
    // flag or condition must be changed there too.
    kvProc_Text::Set(def, "KVP_I_WBRIEF_EINST", effectiveText(warning));
    kvProc_Text::Set(def, "KVP_I_IBRIEF_EINST", effectiveText(information));

    // The membership's old rows go first, then each active kind with a layout is added. A VERSAND
    // of 0 takes the general setting for the group, 2 takes it with bit 1 added, and other values
    // stand: with a general setting of 2, 0 becomes 2 and 2 becomes 3. A kind that ends at 0 has
    // no dispatch way and is left out, as is a warning letter without a condition or value. Kind 9
    // has the fixed condition "equal to 1" whatever is stored. With MIT_BRIEFAUSW = 1 only kinds
    // listed in KV_TMP_BRIEFAUSW remain.
    kvProc_Text::Set(def, "KVP_FILL_TMP_BRIEFEINST", QStringLiteral(R"(
(ALIEF_MOLK INTEGER, MIT_BRIEFAUSW SMALLINT)
as
declare variable M integer;
declare variable WV smallint;
declare variable IV smallint;
declare variable A smallint;
declare variable V smallint;
declare variable VW numeric(9,4);
declare variable AK smallint;
declare variable VS smallint;
declare variable L integer;
declare variable CH smallint;
begin
  if (MIT_BRIEFAUSW is null) then MIT_BRIEFAUSW = 0;
  delete from KV_TMP_BRIEFEINST E where E.LIEF_MOLK = :ALIEF_MOLK;
  M = null;
  select LM.MOLKEREI from KV_LIEF_MOLK LM where LM.ID = :ALIEF_MOLK into :M;
  WV = null;
  IV = null;
  select first 1 X.L_WBRIEF_VERSAND, X.L_IBRIEF_VERSAND from KVP_I_LABOR_MOLK_EINST(1, :ALIEF_MOLK, 1) X
    into :WV, :IV;
  WV = coalesce(WV, 0);
  IV = coalesce(IV, 0);
  for select X.ART, X.EW_VBED, X.EW_VWERT, X.EW_AKTIV, X.VERSAND, X.LISTE
      from KVP_I_WBRIEF_EINST(1, :M, :ALIEF_MOLK) X where X.EW_AKTIV = 1 and X.LISTE is not null
      into :A, :V, :VW, :AK, :VS, :L do begin
    if (VS = 0) then VS = WV;
    else if (VS = 2) then VS = bin_or(WV, 1);
    if (A = 9) then begin
      V = 3;
      VW = 1;
    end
    if (VS > 0 and V is not null and VW is not null) then begin
      CH = 1;
      if (MIT_BRIEFAUSW = 1) then
        if (not exists(select 1 from KV_TMP_BRIEFAUSW B where B.GRUPPE = 1 and B.ART = :A)) then CH = 0;
      if (CH = 1) then begin
        if (not exists(select 1 from KV_TMP_BRIEFEINST E where E.LIEF_MOLK = :ALIEF_MOLK and E.GRUPPE = 1 and E.ART = :A)) then
          insert into KV_TMP_BRIEFEINST (LIEF_MOLK, GRUPPE, ART, AKTIV, VBED, VWERT, VERSAND, LISTE)
            values (:ALIEF_MOLK, 1, :A, 1, :V, :VW, :VS, :L);
      end else
        delete from KV_TMP_BRIEFEINST E where E.LIEF_MOLK = :ALIEF_MOLK and E.GRUPPE = 1 and E.ART = :A;
    end
  end
  for select X.ART, X.VERSAND, X.LISTE from KVP_I_IBRIEF_EINST(1, :M, :ALIEF_MOLK) X
      where X.AKTIV = 1 and X.LISTE is not null into :A, :VS, :L do begin
    if (VS = 0) then VS = IV;
    else if (VS = 2) then VS = bin_or(IV, 1);
    if (VS > 0) then begin
      CH = 1;
      if (MIT_BRIEFAUSW = 1) then
        if (not exists(select 1 from KV_TMP_BRIEFAUSW B where B.GRUPPE = 2 and B.ART = :A)) then CH = 0;
      if (CH = 1) then begin
        if (not exists(select 1 from KV_TMP_BRIEFEINST E where E.LIEF_MOLK = :ALIEF_MOLK and E.GRUPPE = 2 and E.ART = :A)) then
          insert into KV_TMP_BRIEFEINST (LIEF_MOLK, GRUPPE, ART, AKTIV, VERSAND, LISTE)
            values (:ALIEF_MOLK, 2, :A, 1, :VS, :L);
      end else
        delete from KV_TMP_BRIEFEINST E where E.LIEF_MOLK = :ALIEF_MOLK and E.GRUPPE = 2 and E.ART = :A;
    end
  end
end)"));
}

} // namespace kvProc_Lab
