// Letter settings: the laboratory defines each letter kind, a dairy and a supplier membership
// store only where they deviate; the effective settings and a membership's active letters.
#include "database/kvProc_Lab.h"

namespace kvProc_Lab {

namespace {

// An empty layout inherits the layout of the level above (that is how the effective settings read
// it), so it is no deviation of its own.

// KVP_UPD_WBRIEF_LIEF and KVP_UPD_IBRIEF_LIEF differ only in their tables and the dairy's flag
QString updSupplierText(const char *dairyTable, const char *activeColumn, const char *supplierTable)
{
    // First works out what the supplier would get without a row of its own: the laboratory's
    // values (MOLKEREI = 1) with the dairy's laid over them. It stores a row if the wanted values
    // differ, otherwise deletes the one there. With laboratory 1 and list 5 and a dairy row of 0
    // without list, EA is 0 and EL is 5; a call with AAKTIV 0 and no list removes the supplier's
    // row, one with AAKTIV 1 stores it. F is cleared before the second select because a select
    // into that finds no row leaves its variables as they were.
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

} // namespace

// The KVP_UPD_ texts decide which rows may be deleted, the KVP_I_ texts how the stored rows add
// up. Both must treat the same columns as inheritable: if a reader changed and its writer did not,
// a row could be deleted although its values still counted.
void FillLetterSettings(THvsIBDef &def)
{
    // Stores the dairy's row as a whole as soon as one value differs, so the equal values are
    // copied too and a later change of the laboratory's threshold no longer reaches that dairy.
    // With 2, 400 and active 1 at the laboratory, a call with 2, 500 and 1 writes a row, and a
    // later call with 2, 400, 1 and no list deletes it. The test "is distinct from" counts two
    // nulls as equal, where "<>" would give null. Without a laboratory row for the kind, or
    // without a dairy, nothing is written.
    SetText(def, "KVP_UPD_WBRIEF_EINST", QStringLiteral(R"(
(ALABOR INTEGER, AMOLKEREI INTEGER, AART SMALLINT, AEW_VBED SMALLINT, AEW_VWERT NUMERIC(9,4), AEW_AKTIV INTEGER,
 ALISTE KV_ID, AJOB INTEGER)
as
declare variable F smallint;
declare variable LV smallint;
declare variable LW numeric(9,4);
declare variable LA smallint;
declare variable LL integer;
declare variable MID integer;
begin
  if (ALABOR = 0) then ALABOR = null;
  if (AMOLKEREI = 0) then AMOLKEREI = null;
  if (ALISTE = 0) then ALISTE = null;
  if (ALABOR is null) then exit;
  F = 0;
  select 1, L.EW_VBED, L.EW_VWERT, L.EW_AKTIV, L.LISTE from KV_MOLK_WBRIEFE L
    where L.MOLKEREI = :ALABOR and L.ART = :AART into :F, :LV, :LW, :LA, :LL;
  if (F = 0 or AMOLKEREI is null) then exit;
  MID = null;
  select D.ID from KV_MOLK_WBRIEFE D where D.MOLKEREI = :AMOLKEREI and D.ART = :AART into :MID;
  if (AEW_VBED is distinct from LV or AEW_VWERT is distinct from LW or AEW_AKTIV is distinct from LA
      or (ALISTE is not null and ALISTE is distinct from LL)) then begin
    if (MID is null) then
      insert into KV_MOLK_WBRIEFE (ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, LISTE, JOB)
        values (gen_id(KV_MOLK_WBRIEFE, 1), :AMOLKEREI, :AART, :AEW_VBED, :AEW_VWERT, coalesce(:AEW_AKTIV, 0),
                :ALISTE, coalesce(:AJOB, 0));
    else
      update KV_MOLK_WBRIEFE D set D.EW_VBED = :AEW_VBED, D.EW_VWERT = :AEW_VWERT, D.EW_AKTIV = coalesce(:AEW_AKTIV, 0),
        D.LISTE = :ALISTE, D.JOB = coalesce(:AJOB, 0) where D.ID = :MID;
  end else if (MID is not null) then
    delete from KV_MOLK_WBRIEFE D where D.ID = :MID;
end)"));

    // Follows the same store-or-delete rule with just the active flag and the list to compare.
    // ALISTE 0 is turned into null first, so it inherits and does not count as a difference. When
    // another value differs, the row is still written with LISTE null, and the reader then falls
    // back to the laboratory's list.
    SetText(def, "KVP_UPD_IBRIEF_EINST", QStringLiteral(R"(
(ALABOR INTEGER, AMOLKEREI INTEGER, AART SMALLINT, AAKTIV INTEGER, ALISTE KV_ID, AJOB INTEGER)
as
declare variable F smallint;
declare variable LA smallint;
declare variable LL integer;
declare variable MID integer;
begin
  if (ALABOR = 0) then ALABOR = null;
  if (AMOLKEREI = 0) then AMOLKEREI = null;
  if (ALISTE = 0) then ALISTE = null;
  if (ALABOR is null) then exit;
  F = 0;
  select 1, L.AKTIV, L.LISTE from KV_MOLK_IBRIEFE L where L.MOLKEREI = :ALABOR and L.ART = :AART into :F, :LA, :LL;
  if (F = 0 or AMOLKEREI is null) then exit;
  MID = null;
  select D.ID from KV_MOLK_IBRIEFE D where D.MOLKEREI = :AMOLKEREI and D.ART = :AART into :MID;
  if (AAKTIV is distinct from LA or (ALISTE is not null and ALISTE is distinct from LL)) then begin
    if (MID is null) then
      insert into KV_MOLK_IBRIEFE (ID, MOLKEREI, ART, AKTIV, LISTE, JOB)
        values (gen_id(KV_MOLK_IBRIEFE, 1), :AMOLKEREI, :AART, coalesce(:AAKTIV, 0), :ALISTE, coalesce(:AJOB, 0));
    else
      update KV_MOLK_IBRIEFE D set D.AKTIV = coalesce(:AAKTIV, 0), D.LISTE = :ALISTE, D.JOB = coalesce(:AJOB, 0)
        where D.ID = :MID;
  end else if (MID is not null) then
    delete from KV_MOLK_IBRIEFE D where D.ID = :MID;
end)"));

    // The flag column is passed in because the two dairy tables name it differently; both supplier
    // tables call it AKTIV, which is fixed in the text.
    SetText(def, "KVP_UPD_WBRIEF_LIEF", updSupplierText("KV_MOLK_WBRIEFE", "EW_AKTIV", "KV_LIEF_WBRIEFE"));
    SetText(def, "KVP_UPD_IBRIEF_LIEF", updSupplierText("KV_MOLK_IBRIEFE", "AKTIV", "KV_LIEF_IBRIEFE"));

    // The laboratory's rows drive the loop, so a kind it does not define is not returned, even if
    // a dairy or supplier row exists for it. A dairy row replaces condition, value and active flag
    // even with null, but the list only when it has one; a supplier row can change just the active
    // flag and the list. With lists 5, null and 8 on the three levels the result is 8. VERSAND
    // comes from the laboratory alone. F must be cleared before each lookup, or the values of the
    // preceding kind would be applied again.
    SetText(def, "KVP_I_WBRIEF_EINST", QStringLiteral(R"(
(ALABOR INTEGER, AMOLKEREI INTEGER, ALIEF_MOLK INTEGER = null)
returns (ART SMALLINT, EW_VBED SMALLINT, EW_VWERT NUMERIC(9,4), EW_AKTIV SMALLINT, VERSAND SMALLINT, LISTE INTEGER)
as
declare variable F smallint;
declare variable V smallint;
declare variable W numeric(9,4);
declare variable A smallint;
declare variable L integer;
begin
  if (ALABOR = 0) then ALABOR = null;
  if (AMOLKEREI = 0) then AMOLKEREI = null;
  if (ALIEF_MOLK = 0) then ALIEF_MOLK = null;
  if (ALABOR is null) then exit;
  for select X.ART, X.EW_VBED, X.EW_VWERT, X.EW_AKTIV, coalesce(X.VERSAND, 0), X.LISTE from KV_MOLK_WBRIEFE X
      where X.MOLKEREI = :ALABOR order by X.ART
      into :ART, :EW_VBED, :EW_VWERT, :EW_AKTIV, :VERSAND, :LISTE do begin
    if (AMOLKEREI is not null) then begin
      F = 0;
      select 1, D.EW_VBED, D.EW_VWERT, D.EW_AKTIV, D.LISTE from KV_MOLK_WBRIEFE D
        where D.MOLKEREI = :AMOLKEREI and D.ART = :ART into :F, :V, :W, :A, :L;
      if (F = 1) then begin
        EW_VBED = V;
        EW_VWERT = W;
        EW_AKTIV = A;
        if (L is not null) then LISTE = L;
      end
    end
    if (ALIEF_MOLK is not null) then begin
      F = 0;
      select 1, S.AKTIV, S.LISTE from KV_LIEF_WBRIEFE S where S.LIEF_MOLK = :ALIEF_MOLK and S.ART = :ART
        into :F, :A, :L;
      if (F = 1) then begin
        EW_AKTIV = A;
        if (L is not null) then LISTE = L;
      end
    end
    suspend;
  end
end)"));

    // Layers the three levels in the same order, laboratory, dairy, supplier, the later one
    // winning. Output variables keep their contents from one suspend to the next, but the loop's
    // select sets all four anew for each kind, so no override leaks into the next row.
    SetText(def, "KVP_I_IBRIEF_EINST", QStringLiteral(R"(
(ALABOR INTEGER, AMOLKEREI INTEGER, ALIEF_MOLK INTEGER = null)
returns (ART SMALLINT, AKTIV SMALLINT, VERSAND SMALLINT, LISTE INTEGER)
as
declare variable F smallint;
declare variable A smallint;
declare variable L integer;
begin
  if (ALABOR = 0) then ALABOR = null;
  if (AMOLKEREI = 0) then AMOLKEREI = null;
  if (ALIEF_MOLK = 0) then ALIEF_MOLK = null;
  if (ALABOR is null) then exit;
  for select X.ART, X.AKTIV, coalesce(X.VERSAND, 0), X.LISTE from KV_MOLK_IBRIEFE X
      where X.MOLKEREI = :ALABOR order by X.ART into :ART, :AKTIV, :VERSAND, :LISTE do begin
    if (AMOLKEREI is not null) then begin
      F = 0;
      select 1, D.AKTIV, D.LISTE from KV_MOLK_IBRIEFE D where D.MOLKEREI = :AMOLKEREI and D.ART = :ART
        into :F, :A, :L;
      if (F = 1) then begin
        AKTIV = A;
        if (L is not null) then LISTE = L;
      end
    end
    if (ALIEF_MOLK is not null) then begin
      F = 0;
      select 1, S.AKTIV, S.LISTE from KV_LIEF_IBRIEFE S where S.LIEF_MOLK = :ALIEF_MOLK and S.ART = :ART
        into :F, :A, :L;
      if (F = 1) then begin
        AKTIV = A;
        if (L is not null) then LISTE = L;
      end
    end
    suspend;
  end
end)"));

    // Collects the active letters of one membership that have a list. Rows of other memberships
    // are removed first; rows already there for this one are kept as they are, so a repeated call
    // adds missing kinds but does not refresh stored values. VERSAND 0 takes the membership's own
    // setting, 2 takes it with bit 1 added (a setting of 2 gives 3, one of 0 gives 1), and a
    // result of 0 skips the kind. Kind 9 of group 1 gets a fixed condition and value, so it passes
    // the null test. With MIT_BRIEFAUSW 1, a kind not chosen in KV_TMP_BRIEFAUSW is removed.
    SetText(def, "KVP_FILL_TMP_BRIEFEINST", QStringLiteral(R"(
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
  delete from KV_TMP_BRIEFEINST E where E.LIEF_MOLK is distinct from :ALIEF_MOLK;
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
        if (not exists(select 1 from KV_TMP_BRIEFEINST E where E.GRUPPE = 1 and E.ART = :A)) then
          insert into KV_TMP_BRIEFEINST (LIEF_MOLK, GRUPPE, ART, AKTIV, VBED, VWERT, VERSAND, LISTE)
            values (:ALIEF_MOLK, 1, :A, 1, :V, :VW, :VS, :L);
      end else
        delete from KV_TMP_BRIEFEINST E where E.GRUPPE = 1 and E.ART = :A;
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
        if (not exists(select 1 from KV_TMP_BRIEFEINST E where E.GRUPPE = 2 and E.ART = :A)) then
          insert into KV_TMP_BRIEFEINST (LIEF_MOLK, GRUPPE, ART, AKTIV, VERSAND, LISTE)
            values (:ALIEF_MOLK, 2, :A, 1, :VS, :L);
      end else
        delete from KV_TMP_BRIEFEINST E where E.GRUPPE = 2 and E.ART = :A;
    end
  end
end)"));
}

} // namespace kvProc_Lab
