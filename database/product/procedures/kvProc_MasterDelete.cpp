// Master data is deleted where nothing refers to it and deactivated otherwise; a membership's
// last change can be undone from its history; a dairy merger lists what can move; a dairy's
// results can be removed from a month on so that it can be taken over again.
#include "database/product/procedures/kvProc_MasterDelete.h"
#include "database/product/procedures/kvProc_Text.h"

namespace kvProc_MasterDelete {

// The deletes run in an inner block: a handled error undoes only the failing statement, while an
// error leaving a block undoes the whole block, so the fallback starts from the state before.
void Fill(THvsIBDef &def)
{
    using kvProc_Text::Set;
    // A recipient has the same ID as its address, so AID serves both tables. Only sqlcode -530, a
    // foreign key violation, leads to the deactivation; any other error reaches the caller.
    Set(def, "KVP_DEL_INFOEMPF", R"(
(AID INTEGER, AJOB INTEGER)
as
begin
  begin
    delete from KV_ADRESSE where ID = :AID;
  end
  when sqlcode -530 do
    update KV_INFOEMPF set AKTIV = 0, JOB = :AJOB where ID = :AID;
end)");
    // Membership 0 stands for every unknown supplier and is never removed.
    Set(def, "KVP_DEL_LIEFERANT", R"(
(ALIEF_MOLK INTEGER, AJOB INTEGER)
as
declare variable L integer;
declare variable N integer;
begin
  if (ALIEF_MOLK is null or ALIEF_MOLK = 0) then
    exit;
  L = null;
  select LIEFERANT from KV_LIEF_MOLK where ID = :ALIEF_MOLK into :L;
  if (L is null) then
    exit;
  begin
    select count(*) from KV_LIEF_MOLK where LIEFERANT = :L into :N;
    if (N > 1) then
      delete from KV_LIEF_MOLK where ID = :ALIEF_MOLK;
    else
      delete from KV_ADRESSE where ID = :L;
  end
  when sqlcode -530 do
    update KV_LIEF_MOLK set AKTIV = 0, JOB = :AJOB where ID = :ALIEF_MOLK;
end)");
    // AWAS 1 puts back the newest history row, AWAS 0 only lifts the deregistration. With AWAS 1,
    // ERROR = 1 means another membership now holds the old number, and nothing is changed.
    // ABMELDUNG survives only a pure number change: going back from dairy 5, number 120 to dairy
    // 5, number 110 keeps it, going back to another dairy clears it. HID is read before the
    // update, so deleting from HID on removes the row used and any the update adds. The variable
    // ABMELDUNG still holds the old date when it is compared with PAB.
    Set(def, "KVP_DEL_LIEF_MOLK_HISTORIE", R"(
(ALIEF_MOLK INTEGER, AWAS SMALLINT, AJOB INTEGER)
returns (LIEF_MOLK INTEGER, MOLKEREI INTEGER, NUMMER INTEGER, ANMELDUNG DATE, ABMELDUNG DATE, AKTIV SMALLINT, ERROR INTEGER)
as
declare variable HID integer;
declare variable PM integer;
declare variable PN integer;
declare variable PAN date;
declare variable PAB date;
declare variable PA smallint;
declare variable NAB date;
begin
  AWAS = coalesce(AWAS, 0);
  ERROR = 0;
  LIEF_MOLK = ALIEF_MOLK;
  select MOLKEREI, NUMMER, ANMELDUNG, ABMELDUNG, AKTIV from KV_LIEF_MOLK where ID = :ALIEF_MOLK
    into :MOLKEREI, :NUMMER, :ANMELDUNG, :ABMELDUNG, :AKTIV;
  HID = null;
  select max(H$_ID) from H$KV_LIEF_MOLK where ID = :ALIEF_MOLK into :HID;
  if (HID is not null) then
    select MOLKEREI, NUMMER, ANMELDUNG, ABMELDUNG, AKTIV from H$KV_LIEF_MOLK where H$_ID = :HID
      into :PM, :PN, :PAN, :PAB, :PA;
  if (AWAS = 1 and HID is not null) then
  begin
    if (exists(select 1 from KV_LIEF_MOLK where MOLKEREI = :PM and NUMMER = :PN and ID <> :ALIEF_MOLK)) then
      ERROR = 1;
    else
    begin
      NAB = ABMELDUNG;
      if (MOLKEREI <> PM or (MOLKEREI = PM and NUMMER = PN)) then
        NAB = null;
      update KV_LIEF_MOLK set MOLKEREI = :PM, NUMMER = :PN, ANMELDUNG = :PAN, ABMELDUNG = :NAB, AKTIV = 1, JOB = :AJOB
        where ID = :ALIEF_MOLK;
      delete from H$KV_LIEF_MOLK where ID = :ALIEF_MOLK and H$_ID >= :HID;
    end
  end
  else if (AWAS = 0 and ABMELDUNG is not null) then
  begin
    update KV_LIEF_MOLK set ABMELDUNG = null, AKTIV = 1, JOB = :AJOB where ID = :ALIEF_MOLK;
    delete from H$KV_LIEF_MOLK where ID = :ALIEF_MOLK and H$_ID > coalesce(:HID, 0);
    if (HID is not null and PM = MOLKEREI and PN = NUMMER and PAB = ABMELDUNG) then
      delete from H$KV_LIEF_MOLK where H$_ID = :HID;
  end
  if (ERROR = 0) then
    select MOLKEREI, NUMMER, ANMELDUNG, ABMELDUNG, AKTIV from KV_LIEF_MOLK where ID = :ALIEF_MOLK
      into :MOLKEREI, :NUMMER, :ANMELDUNG, :ABMELDUNG, :AKTIV;
  suspend;
end)");
    // A membership with samples is never deregistered on or before its last sample's day: for
    // AABMELDUNG 1 March, a last sample on 5 March gives 6 March, one on 20 February gives 1
    // March. Those without samples go through KVP_DEL_LIEFERANT, which decides itself between
    // deleting and deactivating. The address goes last; if it is still referred to, the dairy is
    // only deactivated and the work done on its memberships stays.
    Set(def, "KVP_DEL_MOLKEREI", R"(
(AID INTEGER, AJOB INTEGER, AABMELDUNG DATE)
as
declare variable LM integer;
declare variable LP timestamp;
declare variable D date;
begin
  AABMELDUNG = coalesce(AABMELDUNG, current_date);
  begin
    for select LIEF_MOLK, L_PROBE from KVP_ID_LIEFERANTEN(:AID, 0, null, null, 0) into :LM, :LP do
    begin
      if (LP is not null) then
      begin
        D = iif(cast(LP as date) >= AABMELDUNG, cast(LP as date) + 1, AABMELDUNG);
        update KV_LIEF_MOLK set AKTIV = 0, JOB = :AJOB, ABMELDUNG = :D where ID = :LM;
      end
      else
        execute procedure KVP_DEL_LIEFERANT(:LM, :AJOB);
    end
    delete from KV_ADRESSE where ID = :AID;
  end
  when sqlcode -530 do
    update KV_MOLKEREI set AKTIV = 0, JOB = :AJOB where ID = :AID;
end)");
    // Changes nothing; FM tells for each active membership what stands against the move, as a sum:
    // 1 when its month of registration ends after the change date, 2 when its number is already
    // active at the new dairy, 3 for both. The change date is first set to the first of its month:
    // 15 May becomes 1 May, so a registration on 10 May (month end 31 May) gets 1 and one on 20
    // April (30 April) does not.
    Set(def, "KVP_I_MOLKEREIFUSION", R"(
(AALT_MOLKEREI INTEGER, ANEU_MOLKEREI INTEGER, AWECHSEL DATE)
returns (LIEF_MOLK INTEGER, NUMMER INTEGER, ANMELDUNG DATE, FM INTEGER)
as
begin
  AALT_MOLKEREI = nullif(AALT_MOLKEREI, 0);
  ANEU_MOLKEREI = nullif(ANEU_MOLKEREI, 0);
  if (AALT_MOLKEREI is null or ANEU_MOLKEREI is null) then
    exit;
  AWECHSEL = AWECHSEL - extract(day from AWECHSEL) + 1;
  for select ID, NUMMER, ANMELDUNG from KV_LIEF_MOLK
    where MOLKEREI = :AALT_MOLKEREI and AKTIV = 1 and ABMELDUNG is null
    order by ID
    into :LIEF_MOLK, :NUMMER, :ANMELDUNG do
  begin
    FM = 0;
    if (dateadd(1 month to ANMELDUNG - extract(day from ANMELDUNG) + 1) - 1 > AWECHSEL) then
      FM = FM + 1;
    if (exists(select 1 from KV_LIEF_MOLK where MOLKEREI = :ANEU_MOLKEREI and NUMMER = :NUMMER and AKTIV = 1)) then
      FM = FM + 2;
    suspend;
  end
end)");
    // AB_MON is set back to the first of its month, so 17 March removes data from 1 March on.
    // Batch samples are found through the sample's rows in KV_PROBE_AWERTE and so have to go
    // before the sample. The second pass takes samples that are tied to the dairy only by their
    // tour. The last one is not limited to this dairy: it empties each batch from that month on in
    // which no batch sample is linked to a sample any more, so it has to run after the other
    // deletes. The KV_BATCHLAB rows themselves are not deleted here.
    Set(def, "KVP_DEL_MOLKEREI_DATEN", R"(
(AMOLKEREI INTEGER, AB_MON DATE)
as
declare variable LM integer;
declare variable U integer;
declare variable P integer;
declare variable B integer;
declare variable XBP integer;
begin
  AMOLKEREI = nullif(AMOLKEREI, 0);
  if (AMOLKEREI is null or AB_MON is null) then
    exit;
  AB_MON = AB_MON - extract(day from AB_MON) + 1;
  for select ID from KV_LIEF_MOLK where MOLKEREI = :AMOLKEREI order by ID into :LM do
  begin
    delete from KV_BEWERTUNG where LIEF_MOLK = :LM and BDATUM >= :AB_MON;
    for select ID from KV_UERGEBNIS where LIEF_MOLK = :LM and PDATUM >= :AB_MON
        plan (KV_UERGEBNIS index (IDX_KV_UERGEBNIS_LIEF_PDATUM)) into :U do
      for select ID from KV_PROBE where UERGEBNIS = :U into :P do
      begin
        -- the sample's batch samples by their ids: ID in (select ...) would test every one there is
        for select distinct BATCHPROBE from KV_PROBE_AWERTE where PROBE = :P and BATCHPROBE is not null into :XBP do
          delete from KV_BATCHPROBE where ID = :XBP;
        delete from KV_PROBE where ID = :P;
      end
    delete from KV_UERGEBNIS where LIEF_MOLK = :LM and PDATUM >= :AB_MON
      plan (KV_UERGEBNIS index (IDX_KV_UERGEBNIS_LIEF_PDATUM));
    delete from KV_BRIEF_VERSAND
      where LIEF_MOLK = :LM and JOB in (select ID from KV_JOB where DATUM >= :AB_MON);
  end
  for select P.ID from KV_PROBE P join KV_TOUR T on T.ID = P.TOUR
    where T.MOLKEREI = :AMOLKEREI and P.PDATUM >= :AB_MON
    into :P do
  begin
    for select distinct BATCHPROBE from KV_PROBE_AWERTE where PROBE = :P and BATCHPROBE is not null into :XBP do
      delete from KV_BATCHPROBE where ID = :XBP;
    delete from KV_PROBE where ID = :P;
  end
  for select ID from KV_BATCHLAB where UDATUM >= :AB_MON into :B do
    -- outer join: the batch's samples lead, whatever the statistics
    if (not exists(select 1 from KV_BATCHPROBE BP left join KV_PROBE_AWERTE PA on PA.BATCHPROBE = BP.ID
                   where BP.BATCHLAB = :B and PA.PROBE is not null)) then
      delete from KV_BATCHPROBE where BATCHLAB = :B;
end)");
}

} // namespace kvProc_MasterDelete
