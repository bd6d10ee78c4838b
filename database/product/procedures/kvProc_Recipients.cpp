// Information recipients: responsible through their own district, further districts or by hand.
// KV_TMP_LIEF_IEMPF remembers within one call what was already listed.
#include "database/product/procedures/kvProc_Recipients.h"
#include "database/product/procedures/kvProc_Text.h"

namespace kvProc_Recipients {

namespace {
// Recipients of district :L/:R/:K under membership :LM: own district (KREIS_AKTIV) first, then the
// further districts; %1 is the statement run for each new recipient :IEMPF.
QString districtRecipients(const char *each)
{
    // QString::arg replaces both places of %1, so each new recipient runs the same statement in
    // either loop. The first loop inserts unchecked because the caller has just emptied the table;
    // the second must check, as a recipient can match its own district as well as several further
    // rows. With rows 9/null/null and 9/1/72, district 9/1/72 matches both but is listed once. A
    // null RBEZ or KREIS in KV_IEMPF_KREISE matches any value, while in the own-district test a
    // null RBEZ matches only null. The procedure around it must declare LM, L, R, K, IEMPF, NUMMER
    // and TYP, and set LM to a non-null value.
    return QStringLiteral(R"(
  for select I.ID, I.NUMMER, I.TYP from KV_INFOEMPF I join KV_ADRESSE A on A.ID = I.ID
    where I.KREIS_AKTIV = 1 and A.LAND = :L and A.KREIS = :K and A.RBEZ is not distinct from :R
    order by I.ID
    into :IEMPF, :NUMMER, :TYP do
  begin
    insert into KV_TMP_LIEF_IEMPF(LIEF_MOLK, IEMPF) values (:LM, :IEMPF);
%1
  end
  for select KR.IEMPF, I.NUMMER, I.TYP from KV_IEMPF_KREISE KR join KV_INFOEMPF I on I.ID = KR.IEMPF
    where KR.LAND = :L and (KR.RBEZ is null or KR.RBEZ = :R) and (KR.KREIS is null or KR.KREIS = :K)
    order by KR.IEMPF
    into :IEMPF, :NUMMER, :TYP do
    if (not exists(select 1 from KV_TMP_LIEF_IEMPF where LIEF_MOLK = :LM and IEMPF = :IEMPF)) then
    begin
      insert into KV_TMP_LIEF_IEMPF(LIEF_MOLK, IEMPF) values (:LM, :IEMPF);
%1
    end)")
        .arg(QString::fromLatin1(each));
}
} // namespace

// STATUS 0 in KV_LIEF_IEMPF adds a recipient by hand, any other value takes a district match back:
// KVP_I_IEMPF_LIEFERANTEN drops a membership stored with a nonzero STATUS from its district hits
// and appends those stored with 0. That procedure runs the lookup the other way round. It first
// collects the recipient's own district (only if KREIS_AKTIV is 1) and its further districts in
// KV_TMP_KREISE, then walks the addresses there, so overlapping districts don't list a membership
// twice.
void Fill(THvsIBDef &def)
{
    using kvProc_Text::Set;
    // AUTO_ZW is 1 for rows found through the district; the last loop then adds the stored links
    // not listed yet. STATUS has to be set to 0 before it is read for each recipient, because in
    // PSQL a select that finds no row leaves the variable as it was, and the previous recipient's
    // status would be returned. Without a land or a KREIS no row comes back at all, not even the
    // stored links; a missing RBEZ is accepted.
    Set(def, "KVP_I_LIEF_IEMPF", QStringLiteral(R"(
(ALIEF_MOLK INTEGER)
returns (LIEF_MOLK INTEGER, IEMPF INTEGER, NUMMER KV_IEMPF_NR, TYP SMALLINT, STATUS SMALLINT, AUTO_ZW SMALLINT)
as
declare variable LM integer;
declare variable L smallint;
declare variable R smallint;
declare variable K smallint;
begin
  delete from KV_TMP_LIEF_IEMPF;
  LM = null;
  select ID, LAND, RBEZ, KREIS from KVP_I_ADRESSE(:ALIEF_MOLK, 1) into :LM, :L, :R, :K;
  if (LM is null or L is null or K is null) then
    exit;
  LIEF_MOLK = LM;
  AUTO_ZW = 1;%1
  for select LI.IEMPF, LI.STATUS, I.NUMMER, I.TYP from KV_LIEF_IEMPF LI join KV_INFOEMPF I on I.ID = LI.IEMPF
    where LI.LIEF_MOLK = :LM
    order by LI.IEMPF
    into :IEMPF, :STATUS, :NUMMER, :TYP do
    if (not exists(select 1 from KV_TMP_LIEF_IEMPF where LIEF_MOLK = :LM and IEMPF = :IEMPF)) then
    begin
      AUTO_ZW = iif(STATUS = 1 and exists(select 1 from KV_INFOEMPF I join KV_ADRESSE A on A.ID = I.ID
                      where I.ID = :IEMPF and I.KREIS_AKTIV = 1 and A.LAND = :L and A.KREIS = :K
                        and A.RBEZ is not distinct from :R), 1, 0);
      insert into KV_TMP_LIEF_IEMPF(LIEF_MOLK, IEMPF) values (:LM, :IEMPF);
      suspend;
    end
end)")
                                       .arg(districtRecipients(R"(
    STATUS = 0;
    select STATUS from KV_LIEF_IEMPF where LIEF_MOLK = :LM and IEMPF = :IEMPF into :STATUS;
    STATUS = coalesce(STATUS, 0);
    suspend;)")));
    // WAS 1 stores STATUS 0 and WAS 2 stores STATUS 1; any other value, null included, changes
    // nothing. F stays 0 when the select finds no row and so decides between insert and update. An
    // unchanged status is not written again, so JOB keeps the job of the last real change: WAS 2
    // on a row with STATUS 0 sets STATUS 1 and the new JOB, and a second WAS 2 leaves both alone.
    // Rows are never deleted here.
    Set(def, "KVP_EDIT_LIEF_IEMPF", R"(
(ALIEF_MOLK INTEGER, AIEMPF INTEGER, AJOB INTEGER, WAS SMALLINT)
as
declare variable S smallint;
declare variable OS smallint;
declare variable F smallint;
begin
  if (WAS = 1) then
    S = 0;
  else if (WAS = 2) then
    S = 1;
  else
    exit;
  F = 0;
  select 1, STATUS from KV_LIEF_IEMPF where LIEF_MOLK = :ALIEF_MOLK and IEMPF = :AIEMPF into :F, :OS;
  if (F = 0) then
    insert into KV_LIEF_IEMPF(LIEF_MOLK, IEMPF, STATUS, JOB) values (:ALIEF_MOLK, :AIEMPF, :S, :AJOB);
  else if (OS is distinct from S) then
    update KV_LIEF_IEMPF set STATUS = :S, JOB = :AJOB where LIEF_MOLK = :ALIEF_MOLK and IEMPF = :AIEMPF;
end)");
    // A null RBEZ or KREIS stands for the whole area above it, and since Firebird sorts nulls
    // first in ascending order, the wider entries of a land come before the narrower ones.
    Set(def, "KVP_I_IEMPF_KREISE", R"(
(AIEMPF INTEGER)
returns (IEMPF INTEGER, LAND SMALLINT, LAND_S VARCHAR(50), RBEZ SMALLINT, RBEZ_S VARCHAR(50), KREIS SMALLINT, KREIS_S VARCHAR(50))
as
begin
  for select IEMPF, LAND, RBEZ, KREIS from KV_IEMPF_KREISE where IEMPF = :AIEMPF order by LAND, RBEZ, KREIS
    into :IEMPF, :LAND, :RBEZ, :KREIS do
  begin
    select LAND_S, RBEZ_S, KREIS_S from KVP_I_GEMEINDENAME(:LAND, :RBEZ, :KREIS) into :LAND_S, :RBEZ_S, :KREIS_S;
    suspend;
  end
end)");
    // AWAS 1 adds a district unless it is already there, AWAS 2 deletes it, other values do
    // nothing. RBEZ and KREIS are compared with "is not distinct from" because null is a valid
    // entry here: with "=" a whole-land row would not be found, so it would be inserted again and
    // could not be deleted. Only AIEMPF and AWAS have 0 turned into null; a caller who means the
    // whole area must pass null for ARBEZ and AKREIS, since the lookups test for null.
    Set(def, "KVP_EDIT_IEMPF_KREISE", R"(
(AIEMPF INTEGER, ALAND SMALLINT, ARBEZ SMALLINT, AKREIS SMALLINT, AWAS INTEGER, AJOB INTEGER)
as
begin
  AIEMPF = nullif(AIEMPF, 0);
  AWAS = nullif(AWAS, 0);
  if (AIEMPF is null or AWAS is null) then
    exit;
  if (AWAS = 1) then
  begin
    if (not exists(select 1 from KV_IEMPF_KREISE where IEMPF = :AIEMPF and LAND = :ALAND
                   and RBEZ is not distinct from :ARBEZ and KREIS is not distinct from :AKREIS)) then
      insert into KV_IEMPF_KREISE(IEMPF, LAND, RBEZ, KREIS, JOB) values (:AIEMPF, :ALAND, :ARBEZ, :AKREIS, :AJOB);
  end
  else if (AWAS = 2) then
    delete from KV_IEMPF_KREISE where IEMPF = :AIEMPF and LAND = :ALAND
      and RBEZ is not distinct from :ARBEZ and KREIS is not distinct from :AKREIS;
end)");
    // There is no membership here, so LM is -1: the temporary table needs a key that compares, as
    // "LIEF_MOLK = null" would match no row and a recipient with overlapping districts would
    // appear twice. Zeros count as missing: a call with 9, 0, 72 looks for LAND 9, KREIS 72 and a
    // null RBEZ. LAND and KREIS are required. STATUS is 0 throughout, as no stored link is read.
    Set(def, "KVP_I_IEMPF_STANDARD", QStringLiteral(R"(
(ALAND SMALLINT, ARBEZ SMALLINT, AKREIS SMALLINT)
returns (IEMPF INTEGER, NUMMER KV_IEMPF_NR, TYP SMALLINT, STATUS SMALLINT)
as
declare variable LM integer;
declare variable L smallint;
declare variable R smallint;
declare variable K smallint;
begin
  delete from KV_TMP_LIEF_IEMPF;
  L = nullif(ALAND, 0);
  R = nullif(ARBEZ, 0);
  K = nullif(AKREIS, 0);
  if (L is null or K is null) then
    exit;
  LM = -1;
  STATUS = 0;%1
end)")
                                           .arg(districtRecipients("    suspend;")));
    // Every membership of a supplier in a district counts, also when it delivers to several dairies.
    Set(def, "KVP_I_IEMPF_LIEFERANTEN", R"(
(AIEMPF INTEGER)
returns (IEMPF INTEGER, LIEF_MOLK INTEGER)
as
declare variable KA smallint;
declare variable L smallint;
declare variable R smallint;
declare variable K smallint;
declare variable A integer;
begin
  IEMPF = AIEMPF;
  delete from KV_TMP_KREISE;
  delete from KV_TMP_LIEF_IEMPF;
  if (AIEMPF is null or AIEMPF = 0) then
    exit;
  KA = null;
  L = null;
  select I.KREIS_AKTIV, A.LAND, A.RBEZ, A.KREIS from KV_INFOEMPF I join KV_ADRESSE A on A.ID = I.ID
    where I.ID = :AIEMPF into :KA, :L, :R, :K;
  if (KA = 1 and L is not null) then
    insert into KV_TMP_KREISE(LAND, RBEZ, KREIS) values (:L, :R, :K);
  insert into KV_TMP_KREISE(LAND, RBEZ, KREIS) select LAND, RBEZ, KREIS from KV_IEMPF_KREISE where IEMPF = :AIEMPF;
  for select A.ID from KV_ADRESSE A
    where exists(select 1 from KV_TMP_KREISE T where T.LAND = A.LAND
                   and (T.RBEZ is null or T.RBEZ = A.RBEZ) and (T.KREIS is null or T.KREIS = A.KREIS))
    order by A.ID
    into :A do
    for select LM.ID from KV_LIEF_MOLK LM where LM.LIEFERANT = :A order by LM.ID into :LIEF_MOLK do
      if (not exists(select 1 from KV_LIEF_IEMPF where LIEF_MOLK = :LIEF_MOLK and IEMPF = :AIEMPF and STATUS <> 0)
          and not exists(select 1 from KV_TMP_LIEF_IEMPF where LIEF_MOLK = :LIEF_MOLK and IEMPF = :AIEMPF)) then
      begin
        insert into KV_TMP_LIEF_IEMPF(LIEF_MOLK, IEMPF) values (:LIEF_MOLK, :AIEMPF);
        suspend;
      end
  for select LIEF_MOLK from KV_LIEF_IEMPF where IEMPF = :AIEMPF and STATUS = 0 order by LIEF_MOLK into :LIEF_MOLK do
    if (not exists(select 1 from KV_TMP_LIEF_IEMPF where LIEF_MOLK = :LIEF_MOLK and IEMPF = :AIEMPF)) then
    begin
      insert into KV_TMP_LIEF_IEMPF(LIEF_MOLK, IEMPF) values (:LIEF_MOLK, :AIEMPF);
      suspend;
    end
end)");
}

} // namespace kvProc_Recipients
