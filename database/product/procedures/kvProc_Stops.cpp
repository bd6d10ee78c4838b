// Delivery stops: the current stop of a membership, entering and removing the stop of a rating
// month, the month of readmission and the status flags of a supplier on a sampling date.
#include "database/product/procedures/kvProc_Stops.h"
#include "database/product/procedures/kvProc_Text.h"

namespace kvProc_Stops {

// The procedures build on each other: KVP_I_LIEFERANT_STATUS reads the current stop from
// KVP_I_LIEFERANT_LSPERRE and the month of readmission from KVP_TEST_WIEDERZULASSUNG, so their
// output columns must keep their names.
void Fill(THvsIBDef &def)
{
    using kvProc_Text::Set;
    // Looks for the latest release up to the end of the sampling month, not up to the sampling
    // date: for 2024-03-15 ME is 2024-03-31, so a release on 2024-03-20 already marks the month.
    // Without any release PART stays 0 and FREIGABE null. A null or zero membership or a null date
    // gives no row.
    Set(def, "KVP_TEST_WIEDERZULASSUNG", R"(
(ALIEF_MOLK INTEGER, APDATUM DATE)
returns (LIEF_MOLK INTEGER, PDATUM DATE, PART KV_AARTEN, FREIGABE DATE, IS_MON_WIEDERZUL SMALLINT)
as
declare variable ME date;
begin
  ALIEF_MOLK = nullif(ALIEF_MOLK, 0);
  if (ALIEF_MOLK is null or APDATUM is null) then
    exit;
  LIEF_MOLK = ALIEF_MOLK;
  PDATUM = APDATUM;
  PART = 0;
  IS_MON_WIEDERZUL = 0;
  ME = dateadd(1 month to APDATUM - extract(day from APDATUM) + 1) - 1;
  select first 1 PART, FREIGABE from KV_LIEF_SPERRE
    where LIEF_MOLK = :ALIEF_MOLK and FREIGABE <= :ME
    order by FREIGABE desc, ID desc
    into :PART, :FREIGABE;
  if (FREIGABE is not null and extract(year from FREIGABE) = extract(year from APDATUM)
      and extract(month from FREIGABE) = extract(month from APDATUM)) then
    IS_MON_WIEDERZUL = 1;
  suspend;
end)");
    // Reads the two latest stops: the first fills the result, the second only gives LFREIGABE. One
    // row comes back even without a stop. FREIGABE_DEL is 1 while no rating is dated on or after
    // the last day of the month following the release: for a release on 2024-03-15 that day is
    // 2024-04-30, so a rating of 2024-04-01 leaves the flag set and one of 2024-05-01 clears it.
    Set(def, "KVP_I_LIEFERANT_LSPERRE", R"(
(ALIEF_MOLK INTEGER)
returns (LIEF_MOLK INTEGER, ANMELDUNG DATE, ABMELDUNG DATE, AKTIV SMALLINT, BEW_MONAT DATE, N_ZZ SMALLINT, N_KZ SMALLINT, ID_SPERRE KV_ID, SPERRE DATE, FREIGABE DATE, FREIGABE_DEL KV_FLAG, LFREIGABE KV_DATUM, AART KV_INT32)
as
declare variable I integer;
declare variable SID integer;
declare variable BM date;
declare variable SP date;
declare variable FR date;
declare variable PA bigint;
begin
  LIEF_MOLK = ALIEF_MOLK;
  select ANMELDUNG, ABMELDUNG, AKTIV from KV_LIEF_MOLK where ID = :ALIEF_MOLK into :ANMELDUNG, :ABMELDUNG, :AKTIV;
  I = 0;
  for select first 2 ID, BEW_MONAT, SPERRE, FREIGABE, PART from KV_LIEF_SPERRE
    where LIEF_MOLK = :ALIEF_MOLK
    order by BEW_MONAT desc, SPERRE desc
    into :SID, :BM, :SP, :FR, :PA do
  begin
    I = I + 1;
    if (I = 1) then
    begin
      ID_SPERRE = SID;
      BEW_MONAT = BM;
      SPERRE = SP;
      FREIGABE = FR;
      AART = PA;
    end
    else
      LFREIGABE = FR;
  end
  FREIGABE_DEL = 0;
  if (ID_SPERRE is not null) then
  begin
    select N_ZZ, N_KZ from KV_BEWERTUNG where LIEF_MOLK = :ALIEF_MOLK and BDATUM = :BEW_MONAT into :N_ZZ, :N_KZ;
    if (FREIGABE is not null and not exists(select 1 from KV_BEWERTUNG where LIEF_MOLK = :ALIEF_MOLK
          and BDATUM >= dateadd(2 month to :FREIGABE - extract(day from :FREIGABE) + 1) - 1)) then
      FREIGABE_DEL = 1;
  end
  suspend;
end)");
    // AART above 0 enters a stop, otherwise the month's unreleased stop is deleted; released ones
    // stay. No second stop is entered while an earlier one is still open or was released only
    // after the month's end. An open stop of the same month just gets the new date, unless
    // KV_LIEF_FPROBE has an entry between the first of that month and the day before: for
    // 2024-04-10 that is 04-01 to 04-09. Without ASPERRE nothing is entered.
    Set(def, "KVP_UPD_LSPERRE", R"(
(ALIEF_MOLK INTEGER, ABEW_MONAT DATE, ASPERRE DATE, AART INTEGER, AJOB INTEGER)
as
declare variable ME date;
declare variable ENTER smallint;
declare variable BM date;
declare variable FR date;
declare variable SID integer;
declare variable SP date;
begin
  ALIEF_MOLK = nullif(ALIEF_MOLK, 0);
  if (ALIEF_MOLK is null or ABEW_MONAT is null or AART is null) then
    exit;
  ABEW_MONAT = ABEW_MONAT - extract(day from ABEW_MONAT) + 1;
  ME = dateadd(1 month to ABEW_MONAT) - 1;
  ENTER = iif(AART > 0, 1, 0);
  if (ENTER = 1) then
  begin
    BM = null;
    FR = null;
    select first 1 BEW_MONAT, FREIGABE from KV_LIEF_SPERRE
      where LIEF_MOLK = :ALIEF_MOLK and BEW_MONAT <= :ABEW_MONAT
      order by BEW_MONAT desc, SPERRE desc
      into :BM, :FR;
    if (BM is not null) then
    begin
      if (FR is null and BM < ABEW_MONAT) then
        ENTER = 0;
      else if (FR > ME) then
        exit;
    end
  end
  if (ENTER = 1) then
  begin
    if (ASPERRE is not null) then
    begin
      SID = null;
      select first 1 ID, SPERRE from KV_LIEF_SPERRE
        where LIEF_MOLK = :ALIEF_MOLK and BEW_MONAT = :ABEW_MONAT and FREIGABE is null
        order by ID
        into :SID, :SP;
      if (SID is null) then
        insert into KV_LIEF_SPERRE(ID, LIEF_MOLK, BEW_MONAT, PART, SPERRE, JOB)
          values (gen_id(KV_LIEF_SPERRE, 1), :ALIEF_MOLK, :ABEW_MONAT, :AART, :ASPERRE, :AJOB);
      else if (SP <> ASPERRE and not exists(select 1 from KV_LIEF_FPROBE where LIEF_MOLK = :ALIEF_MOLK
                 and PDATUM >= :ASPERRE - extract(day from :ASPERRE) + 1 and PDATUM < :ASPERRE)) then
        update KV_LIEF_SPERRE set SPERRE = :ASPERRE, JOB = :AJOB where ID = :SID;
    end
  end
  else
    delete from KV_LIEF_SPERRE where LIEF_MOLK = :ALIEF_MOLK and BEW_MONAT = :ABEW_MONAT and FREIGABE is null;
end)");
    // STATUS adds up flags: 8 stopped, 16 inactive or signed off, 32 month of readmission, and 1
    // if none applies. The release day still counts as stopped, and 32 is tested only without 8.
    // With a stop from 2024-03-01 released on 03-10, a sample of 03-10 gives 8 and one of 03-11
    // gives 32.
    Set(def, "KVP_I_LIEFERANT_STATUS", R"(
(ALIEF_MOLK INTEGER, APDATUM DATE)
returns (LIEF_MOLK INTEGER, PDATUM DATE, STATUS INTEGER)
as
declare variable AB date;
declare variable AK smallint;
declare variable SP date;
declare variable FR date;
declare variable W smallint;
begin
  ALIEF_MOLK = nullif(ALIEF_MOLK, 0);
  if (ALIEF_MOLK is null or APDATUM is null) then
    exit;
  LIEF_MOLK = ALIEF_MOLK;
  PDATUM = APDATUM;
  STATUS = 0;
  select ABMELDUNG, AKTIV, SPERRE, FREIGABE from KVP_I_LIEFERANT_LSPERRE(:ALIEF_MOLK) into :AB, :AK, :SP, :FR;
  if (SP <= APDATUM and (FR is null or FR >= APDATUM)) then
    STATUS = STATUS + 8;
  if (AK = 0 or AB <= APDATUM) then
    STATUS = STATUS + 16;
  if (bin_and(STATUS, 8) = 0) then
  begin
    W = 0;
    select IS_MON_WIEDERZUL from KVP_TEST_WIEDERZULASSUNG(:ALIEF_MOLK, :APDATUM) into :W;
    if (W = 1) then
      STATUS = STATUS + 32;
    if (STATUS = 0) then
      STATUS = 1;
  end
  suspend;
end)");
}

} // namespace kvProc_Stops
