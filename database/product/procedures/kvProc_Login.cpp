// Login with the job of the day, the daily clean-up at the session start, print and processing
// jobs, and the per-user grid layouts and program-list choices.
#include "database/product/procedures/kvProc_Login.h"
#include "database/product/procedures/kvProc_Text.h"

namespace kvProc_Login {

// Many bodies set a variable to null before a "select ... into", because a select that finds no
// row leaves the variable as it was.
void Fill(THvsIBDef &def)
{
    using kvProc_Text::Set;
    // One job is kept per user and DATUM: the first login of a day inserts it, later ones get the
    // same JOB back. An unknown ASIGNUM, or a user whose ID is not above 0, yields no row at all,
    // so the caller must treat an empty result as a failed login.
    Set(def, "KVP_ANMELDUNG", R"(
(ASIGNUM VARCHAR(3), DATUM DATE)
returns (JOB INTEGER, NUTZER INTEGER, RECHTE SMALLINT)
as
begin
  select ID, RECHTE from KV_NUTZER where SIGNUM = :ASIGNUM into :NUTZER, :RECHTE;
  if (NUTZER is not null and NUTZER > 0) then
  begin
    select ID from KV_JOB where NUTZER = :NUTZER and DATUM = :DATUM into :JOB;
    if (JOB is null) then
    begin
      JOB = gen_id(KV_JOB, 1);
      insert into KV_JOB(ID, NUTZER, DATUM) values (:JOB, :NUTZER, :DATUM);
    end
    suspend;
  end
end)");
    // A membership whose ABMELDUNG is today is already deactivated; one without ABMELDUNG stays,
    // as the comparison with null is not true. Row 0 of KV_TEMP_NUTZER is overwritten at each
    // start, so it holds only the latest session's user and job.
    Set(def, "KVP_SYNC_START", R"(
(AJOB INTEGER)
as
declare variable N integer;
begin
  update KV_LIEF_MOLK set AKTIV = 0, JOB = :AJOB where AKTIV = 1 and ABMELDUNG <= current_date;
  update KV_BATCHLAB set STATUS = 9, JOB = :AJOB where STATUS = 2;
  N = null;
  select NUTZER from KV_JOB where ID = :AJOB into :N;
  update or insert into KV_TEMP_NUTZER(ID, NUTZER, JOB) values (0, :N, :AJOB) matching (ID);
end)");
    // The ID is drawn before the insert so that it can be returned to the caller.
    Set(def, "KVP_APPEND_DRUCKJOB", R"(
(AJOB INTEGER, ADATUM TIMESTAMP, ALISTE INTEGER)
returns (ID INTEGER)
as
begin
  ID = gen_id(KV_DRUCKJOB, 1);
  insert into KV_DRUCKJOB(ID, JOB, LISTE, DATUM) values (:ID, :AJOB, :ALISTE, :ADATUM);
  suspend;
end)");
    Set(def, "KVP_APPEND_VERARBJOB", R"(
(AJOB INTEGER, ADATUM TIMESTAMP)
returns (ID INTEGER)
as
begin
  ID = gen_id(KV_VERARBJOB, 1);
  insert into KV_VERARBJOB(ID, JOB, DATUM) values (:ID, :AJOB, :ADATUM);
  suspend;
end)");
    // The user's own row wins over the default stored under NUTZER 0. All lists sharing the chosen
    // list's GUID are returned, with AKTIV = 1 on the chosen one. Without a choice or default G
    // stays null, which equals nothing, and no row comes back.
    Set(def, "KVP_I_NUTZER_PRGLST", R"(
(ANUTZER INTEGER, APRGLST INTEGER)
returns (PRGLST INTEGER, LISTE INTEGER, LISTE_NAME VARCHAR(10), LISTE_TXT VARCHAR(100), AKTIV INTEGER)
as
declare variable L integer;
declare variable G char(38);
begin
  L = null;
  G = null;
  if (exists(select 1 from KV_NUTZER_PRGLST where NUTZER = :ANUTZER and PRGLST = :APRGLST)) then
    select LISTE from KV_NUTZER_PRGLST where NUTZER = :ANUTZER and PRGLST = :APRGLST into :L;
  else
    select LISTE from KV_NUTZER_PRGLST where NUTZER = 0 and PRGLST = :APRGLST into :L;
  select GUID from KV_LISTE where ID = :L into :G;
  PRGLST = APRGLST;
  for select ID, NAME, TXT from KV_LISTE where GUID = :G order by NAME
    into :LISTE, :LISTE_NAME, :LISTE_TXT do
  begin
    AKTIV = iif(LISTE = L, 1, 0);
    suspend;
  end
end)");
    // Moves every choice of ALISTE, the defaults of NUTZER 0 included, to the highest list ID
    // below 1000 with the same GUID. Without such a list the choices stay.
    Set(def, "KVP_SYNC_NUTZER_PRGLST", R"(
(ALISTE INTEGER, AGUID VARCHAR(38))
as
declare variable S integer;
begin
  S = null;
  select max(ID) from KV_LISTE where ID < 1000 and GUID = :AGUID into :S;
  if (S is not null) then
    update KV_NUTZER_PRGLST set LISTE = :S where LISTE = :ALISTE;
end)");
    // For an existing AID only FELDER is changed; name, type and user are kept. The row returned
    // has a null ID when user, type or name is missing, which tells the caller that nothing was
    // stored.
    Set(def, "KVP_EDIT_LISTENCONT", R"(
(AID INTEGER, ANUTZER INTEGER, ATYP INTEGER, ANAME VARCHAR(30), AFELDER BLOB SUB_TYPE TEXT SEGMENT SIZE 80, APRG_LISTE INTEGER, ASTD SMALLINT)
returns (ID INTEGER)
as
begin
  ANUTZER = nullif(ANUTZER, 0);
  ATYP = nullif(ATYP, 0);
  if (APRG_LISTE <= 0) then
    APRG_LISTE = null;
  ID = null;
  if (ANUTZER is not null and ATYP is not null and coalesce(ANAME, '') <> '') then
  begin
    if (exists(select 1 from KV_LISTENCONT where ID = :AID)) then
    begin
      update KV_LISTENCONT set FELDER = :AFELDER where ID = :AID;
      ID = AID;
    end
    else
    begin
      if (ASTD = 1) then
        ID = gen_id(KV_LISTENCONT_STD, 1);
      else
        ID = gen_id(KV_LISTENCONT, 1);
      insert into KV_LISTENCONT(ID, NUTZER, TYP, NAME, FELDER, PRG_LISTE)
        values (:ID, :ANUTZER, :ATYP, :ANAME, :AFELDER, :APRG_LISTE);
    end
  end
  suspend;
end)");
    // Only departures from the default are stored. With default 12, choosing 15 writes a row for
    // the user, while choosing 12 or 0 deletes it, so the user follows the default again. The
    // check on ANUTZER keeps the default row itself from being deleted.
    Set(def, "KVP_EDIT_NUTZER_PRGLST", R"(
(ANUTZER INTEGER, APRGLST INTEGER, ALISTE INTEGER, AJOB INTEGER)
as
declare variable D integer;
begin
  ALISTE = nullif(ALISTE, 0);
  D = null;
  select LISTE from KV_NUTZER_PRGLST where NUTZER = 0 and PRGLST = :APRGLST into :D;
  if (D is not null and ALISTE is not null and D <> ALISTE) then
  begin
    if (exists(select 1 from KV_NUTZER_PRGLST where NUTZER = :ANUTZER and PRGLST = :APRGLST)) then
      update KV_NUTZER_PRGLST set LISTE = :ALISTE, JOB = :AJOB where NUTZER = :ANUTZER and PRGLST = :APRGLST;
    else
      insert into KV_NUTZER_PRGLST(ID, NUTZER, PRGLST, LISTE, JOB)
        values (gen_id(KV_NUTZER_PRGLST, 1), :ANUTZER, :APRGLST, :ALISTE, :AJOB);
  end
  else if (ANUTZER <> 0) then
    delete from KV_NUTZER_PRGLST where NUTZER = :ANUTZER and PRGLST = :APRGLST;
end)");
    // An unknown AID still gives one row, with GUID and ID_SCHL null; only null or 0 gives none.
    Set(def, "KVP_GUID_LISTENSCHL", R"(
(AID INTEGER)
returns (ID INTEGER, ID_SCHL INTEGER, GUID CHAR(38))
as
begin
  AID = nullif(AID, 0);
  if (AID is null) then
    exit;
  ID = AID;
  GUID = null;
  select GUID from KV_LISTE where ID = :AID into :GUID;
  ID_SCHL = null;
  select max(ID) from KV_LISTE where ID < 1000 and GUID = :GUID into :ID_SCHL;
  suspend;
end)");
}

} // namespace kvProc_Login
