// Tours and laboratory batches: locks, end of work, dairy correction, splitting a batch, and the
// head rows of the selection windows.
#include "database/product/procedures/kvProc_Lab.h"
#include "database/product/procedures/kvProc_Text.h"

namespace kvProc_Lab {

namespace {

// The lock of a tour or batch: the connection number in SPERRE. A lock held by a connection that
// no longer exists (a program killed without its disconnect trigger running) counts as free. The
// lock is written only while the row still holds what was read, so that two programs that both
// saw a free lock cannot both take it.
QString lockText(const char *param, const char *table, const char *error, const char *whenMissing)
{
    // The placeholders are filled in one call: parameter name, table, exception, the statement run
    // for a missing row, and the test for seeing all attachments. N is set to 0 first because a
    // select that finds no row leaves its target variables as they were. O holds the value the row
    // must still contain and starts as null. For a row locked by the vanished connection 57, S is
    // 57, N comes back 0 and V 1, so O becomes 57 and the update matches SPERRE = 57. A lock the
    // calling connection already holds skips the attachment test and raises the exception. A
    // SPERRE argument other than 1 releases the row.
    return QStringLiteral(R"(
(%1 INTEGER, SPERRE SMALLINT = 1)
as
declare variable S integer;
declare variable N integer;
declare variable O integer;
declare variable V smallint;
begin
  if (SPERRE = 1) then begin
    N = 0;
    select 1, X.SPERRE from %2 X where X.ID = :%1 into :N, :S;
    if (N = 0) then %4;
    if (S is not null and S <> CURRENT_CONNECTION) then begin
      -- a fresh monitoring snapshot: the holder may have attached after this transaction began;
      -- only a user who sees every attachment can tell that a connection is gone
      N = 1;
      V = 0;
      in autonomous transaction do
        select (select count(*) from MON$ATTACHMENTS MA where MA.MON$ATTACHMENT_ID = :S), %5
          from RDB$DATABASE into :N, :V;
      if (N = 0 and V = 1) then begin
        O = S;
        S = null;
      end
    end
    if (S is not null) then exception %3;
    update %2 X set X.SPERRE = CURRENT_CONNECTION where X.ID = :%1 and X.SPERRE is not distinct from :O;
    if (ROW_COUNT = 0) then exception %3;
  end else
    update %2 X set X.SPERRE = null where X.ID = :%1 and X.SPERRE is not null;
end)")
        .arg(QLatin1String(param), QLatin1String(table), QLatin1String(error), QLatin1String(whenMissing),
             SeesAllAttachments());
}

} // namespace

// Each call stores one complete procedure text under its name. The texts depend on each other:
// KVP_I_TWAGEN_KOPF reads KVP_I_BATCH_KOPF, and the two combined lists, KVP_I_BATCH_TWAGEN_KOPF
// and KVP_I_TWAGEN_BATCH_KOPF, read both. Renaming or dropping a result column therefore means
// changing the column lists of the callers too. Many variables are set to null or 0 right before a
// select; Firebird keeps the old value when a select finds no row, so without these lines a row
// could carry values of the one before it.
void FillTours(THvsIBDef &def)
{
    // A tour that does not exist ends the procedure quietly through "exit", so the caller gets no
    // error and no lock. The word is pasted in front of a semicolon inside the template and must
    // therefore be a single PSQL statement without its own semicolon, as the exception statement
    // for the batches is.
    kvProc_Text::Set(def, "KVP_TOUR_SPERRE", lockText("TOUR", "KV_TOUR", "KV_ERROR_SPERRE_TOUR", "exit"));
    // a batch that does not exist cannot be locked, and says so
    kvProc_Text::Set(def, "KVP_BATCHLAB_SPERRE", lockText("BATCHLAB", "KV_BATCHLAB", "KV_ERROR_SPERRE_LABDATEI",
                                                 "exception KV_ERROR_SPERRE_LABDATEI"));

    // A tour moves on when every one of its samples has at least one row in KV_PROBE_AWERTE and
    // none of these rows lacks a BATCHPROBE. If a linked batch still has a STATUS below 9, the
    // tour goes from 0 to 1 and otherwise keeps its value; if there is none, it goes to 3. A tour
    // without samples passes both tests and goes straight to 3. The status is read again at the
    // end so that the result shows the new value. For an unknown AID one row with two nulls comes
    // back, because suspend runs in either case.
    kvProc_Text::Set(def, "KVP_TOUR_ENDE", QStringLiteral(R"(
(AID INTEGER, AJOB INTEGER)
returns (ID INTEGER, STATUS SMALLINT)
as
begin
  ID = null;
  STATUS = null;
  select T.ID, T.STATUS from KV_TOUR T where T.ID = :AID into :ID, :STATUS;
  if (ID is not null and STATUS < 3) then begin
    if (not exists(select 1 from KV_PROBE P where P.TOUR = :AID
                   and not exists(select 1 from KV_PROBE_AWERTE W where W.PROBE = P.ID))
        -- the tour's samples lead, never the values without a batch sample of all years
        and not exists(select 1 from KV_PROBE P where P.TOUR = :AID
                       and exists(select 1 from KV_PROBE_AWERTE W where W.PROBE = P.ID and W.BATCHPROBE + 0 is null))) then begin
      -- outer joins: the tour's samples lead, whatever the statistics
      if (exists(select 1 from KV_PROBE P left join KV_PROBE_AWERTE W on W.PROBE = P.ID
                 left join KV_BATCHPROBE BP on BP.ID = W.BATCHPROBE left join KV_BATCHLAB B on B.ID = BP.BATCHLAB
                 where P.TOUR = :AID and B.STATUS < 9)) then begin
        if (STATUS = 0) then
          update KV_TOUR set STATUS = 1, JOB = :AJOB where ID = :AID;
      end else
        update KV_TOUR set STATUS = 3, JOB = :AJOB where ID = :AID;
    end
    select T.STATUS from KV_TOUR T where T.ID = :AID into :STATUS;
  end
  suspend;
end)"));

    // A batch waiting for one open tour is in work just as one waiting for several.
    kvProc_Text::Set(def, "KVP_BATCHLAB_ENDE", QStringLiteral(R"(
(AID INTEGER, AJOB INTEGER)
returns (ID INTEGER, STATUS SMALLINT)
as
declare variable N integer;
begin
  ID = null;
  STATUS = null;
  select B.ID, B.STATUS from KV_BATCHLAB B where B.ID = :AID into :ID, :STATUS;
  if (ID is not null and STATUS < 9) then begin
    select count(*) from KV_BATCHPROBE BP where BP.BATCHLAB = :AID
      and not exists(select 1 from KV_PROBE_AWERTE W where W.BATCHPROBE = BP.ID and W.PROBE is not null) into :N;
    if (N = 0) then begin
      -- outer joins: the batch's samples lead, whatever the statistics
      select count(distinct P.TOUR) from KV_BATCHPROBE BP left join KV_PROBE_AWERTE W on W.BATCHPROBE = BP.ID
        left join KV_PROBE P on P.ID = W.PROBE left join KV_TOUR T on T.ID = P.TOUR
        where BP.BATCHLAB = :AID and T.STATUS < 3 into :N;
      if (N = 0) then
        update KV_BATCHLAB set STATUS = 9, JOB = :AJOB where ID = :AID;
      else if (STATUS = 0) then
        update KV_BATCHLAB set STATUS = 1, JOB = :AJOB where ID = :AID;
    end
    select B.STATUS from KV_BATCHLAB B where B.ID = :AID into :STATUS;
  end
  suspend;
end)"));

    // TWAGEN is read before the tour is deleted, since the row that holds it is gone afterwards.
    // The KV_TWAGEN row goes only after the tour, when no other tour refers to it; tested earlier,
    // the tour being deleted would itself count as a reference and keep the row alive. With tours
    // 1 and 2 both on TWAGEN 7, deleting tour 1 keeps row 7 and deleting tour 2 then removes it. A
    // missing tour or one without TWAGEN leaves TW null, and KV_TWAGEN stays untouched.
    kvProc_Text::Set(def, "KVP_DEL_TOUR", QStringLiteral(R"(
(ATOUR INTEGER)
as
declare variable TW integer;
begin
  select T.TWAGEN from KV_TOUR T where T.ID = :ATOUR into :TW;
  delete from KV_TOUR where ID = :ATOUR;
  if (TW is not null and not exists(select 1 from KV_TOUR T where T.TWAGEN = :TW)) then
    delete from KV_TWAGEN where ID = :TW;
end)"));

    // After the change of dairy each sample's ORG_LNR is looked up again among the numbers of the
    // new dairy. Bit 2 of STATUS means that no match was found, and LIEF_MOLK is then 0. The other
    // bits are kept: status 1 without a match becomes 3, and 3 with a match becomes 1. A result of
    // 0 is raised to 1, so status 2 with a match also ends as 1. LM is cleared on each pass, or a
    // sample without a match would inherit the supplier of the previous one. Two matching rows for
    // one number make the select fail.
    kvProc_Text::Set(def, "KVP_EDIT_TOUR_MOLK", QStringLiteral(R"(
(ATOUR INTEGER, AMOLKEREI INTEGER)
as
declare variable PID integer;
declare variable LNR integer;
declare variable S smallint;
declare variable LM integer;
begin
  update KV_TOUR set MOLKEREI = :AMOLKEREI where ID = :ATOUR;
  for select P.ID, P.ORG_LNR, P.STATUS from KV_PROBE P where P.TOUR = :ATOUR into :PID, :LNR, :S do begin
    LM = null;
    select LM.ID from KV_LIEF_MOLK LM where LM.MOLKEREI = :AMOLKEREI and LM.NUMMER = :LNR and LM.ID <> 0 into :LM;
    S = coalesce(S, 0);
    if (LM is null) then begin
      LM = 0;
      if (bin_and(S, 2) = 0) then S = S + 2;
    end else if (bin_and(S, 2) = 2) then
      S = S - 2;
    if (S = 0) then S = 1;
    update KV_PROBE set LIEF_MOLK = :LM, STATUS = :S where ID = :PID;
  end
end)"));

    // The samples listed in KV_TMP_ID are moved into new batches, one for each batch they come
    // from. The loop starts a new batch whenever BATCHLAB changes, so the sort by BATCHLAB is
    // essential; unsorted rows would create several new batches for one source. Samples 11 and 12
    // of batch 5 and sample 20 of batch 6 give two new batches, with ID_HAUPT 5 and 6. SPERRE is
    // copied, so a lock on the source covers the new batch as well. The source batch stays, even
    // when all its samples were moved. Ids without a batch sample are ignored.
    kvProc_Text::Set(def, "KVP_BATCHPROBE_TRENNEN", QStringLiteral(R"(
(AJOB KV_ID, ASTATUS KV_INT16)
as
declare variable PID integer;
declare variable B integer;
declare variable LAST_B integer;
declare variable NEU integer;
begin
  LAST_B = null;
  -- the chosen ids lead: BP.ID in (select ...) would test every batch sample there is
  for select BP.ID, BP.BATCHLAB from (select distinct X.ID from KV_TMP_ID X) X
      left join KV_BATCHPROBE BP on BP.ID = X.ID where BP.ID is not null
      order by BP.BATCHLAB, BP.ID into :PID, :B do begin
    if (LAST_B is null or LAST_B <> B) then begin
      LAST_B = B;
      NEU = gen_id(KV_BATCHLAB, 1);
      insert into KV_BATCHLAB (ID, ID_HAUPT, BATCH_LABOR, UDATUM, STATUS, SPERRE, JOB)
        select :NEU, B.ID, B.BATCH_LABOR, B.UDATUM, coalesce(:ASTATUS, 0), B.SPERRE, :AJOB from KV_BATCHLAB B where B.ID = :B;
    end
    update KV_BATCHPROBE set BATCHLAB = :NEU, JOB = :AJOB where ID = :PID;
  end
end)"));

    // With AID null or 0 the procedure calls itself for each open batch that is not locked; a
    // given AID is answered whatever its lock or status. An unknown batch or one without samples
    // gives no row. AART is a bit mask filled only for WAS = 1: values of ART 1 and 3 give 2 + 8 =
    // 10. BATCHLAB_AS raises the stored status by the progress found and does not lower it: status
    // 0 becomes 2 when OHNE_TW_PROBE is 0, and 1 when it lies between 0 and PROBEN_LAB. Status 8
    // is shown as 3.
    kvProc_Text::Set(def, "KVP_I_BATCH_KOPF", QStringLiteral(R"(
(AID INTEGER, WAS SMALLINT)
returns (BATCHLAB INTEGER, BATCHLAB_HAUPT INTEGER, BATCHLAB_S SMALLINT, BATCHLAB_AS SMALLINT,
         BATCH_LABOR VARCHAR(30), UDATUM DATE, AART INTEGER, PROBEN_LAB INTEGER, OHNE_TW_PROBE INTEGER,
         OHNE_AWERTE INTEGER, PROBE_VERARBEITET SMALLINT)
as
declare variable B integer;
declare variable A integer;
declare variable N integer;
begin
  if (AID = 0) then AID = null;
  if (WAS is null) then WAS = 0;
  if (AID is null) then begin
    -- "+ 0": the open files by their status, not every file of the years walked in key order
    for select B.ID from KV_BATCHLAB B where B.STATUS < 9 and %1 order by B.ID + 0 into :B do
      for select BATCHLAB, BATCHLAB_HAUPT, BATCHLAB_S, BATCHLAB_AS, BATCH_LABOR, UDATUM, AART, PROBEN_LAB,
                 OHNE_TW_PROBE, OHNE_AWERTE, PROBE_VERARBEITET from KVP_I_BATCH_KOPF(:B, :WAS)
          into :BATCHLAB, :BATCHLAB_HAUPT, :BATCHLAB_S, :BATCHLAB_AS, :BATCH_LABOR, :UDATUM, :AART, :PROBEN_LAB,
               :OHNE_TW_PROBE, :OHNE_AWERTE, :PROBE_VERARBEITET do
        suspend;
    exit;
  end
  BATCHLAB = null;
  select B.ID, B.ID_HAUPT, B.STATUS, B.BATCH_LABOR, B.UDATUM from KV_BATCHLAB B where B.ID = :AID
    into :BATCHLAB, :BATCHLAB_HAUPT, :BATCHLAB_S, :BATCH_LABOR, :UDATUM;
  if (BATCHLAB is null) then exit;
  PROBE_VERARBEITET = 0;
  -- outer joins here and below: the batch's samples lead, whatever the statistics (the where
  -- drops the rows that an inner join would not give)
  if (exists(select 1 from KV_BATCHPROBE BP left join KV_PROBE_AWERTE W on W.BATCHPROBE = BP.ID
             left join KV_PROBE P on P.ID = W.PROBE where BP.BATCHLAB = :AID and P.UERGEBNIS is not null)) then
    PROBE_VERARBEITET = 1;
  select count(*) from KV_BATCHPROBE BP where BP.BATCHLAB = :AID into :PROBEN_LAB;
  if (PROBEN_LAB = 0) then exit;
  select count(*) from KV_BATCHPROBE BP where BP.BATCHLAB = :AID
    and not exists(select 1 from KV_PROBE_AWERTE W where W.BATCHPROBE = BP.ID) into :OHNE_AWERTE;
  AART = null;
  if (WAS = 1) then begin
    AART = 0;
    for select distinct W.ART from KV_BATCHPROBE BP left join KV_PROBE_AWERTE W on W.BATCHPROBE = BP.ID
        where BP.BATCHLAB = :AID and W.ART in (1, 3, 4, 5, 7, 8, 9) into :A do
      AART = AART + bin_shl(1, A);
  end
  select count(*) from KV_BATCHPROBE BP where BP.BATCHLAB = :AID
    and (not exists(select 1 from KV_PROBE_AWERTE W where W.BATCHPROBE = BP.ID)
         or exists(select 1 from KV_PROBE_AWERTE W where W.BATCHPROBE = BP.ID and W.PROBE + 0 is null)) into :N;
  OHNE_TW_PROBE = N + OHNE_AWERTE;
  if (BATCHLAB_S = 8) then
    BATCHLAB_AS = 3;
  else begin
    BATCHLAB_AS = BATCHLAB_S;
    if (OHNE_TW_PROBE = 0) then begin
      if (BATCHLAB_AS < 2) then BATCHLAB_AS = 2;
    end else if (OHNE_TW_PROBE < PROBEN_LAB) then begin
      if (BATCHLAB_AS < 1) then BATCHLAB_AS = 1;
    end
  end
  suspend;
end)").arg(LockFree(QStringLiteral("B.SPERRE"))));

    // The list form works as in KVP_I_BATCH_KOPF, for tours with STATUS up to 2. A tour without
    // samples still gives a row, with PROBEN_TW 0 and null for both dates. TOUR_AART is a bit
    // mask: ART 4 and 7 give 16 + 128 = 144. The batch columns are filled only for WAS = 1. If the
    // samples are spread over several batches, max() picks the one with the highest id, so a tour
    // yields one row. BATCHLAB_AS = -1 then marks a tour without a batch, while for WAS = 0 it
    // stays null.
    kvProc_Text::Set(def, "KVP_I_TWAGEN_KOPF", QStringLiteral(R"(
(AID INTEGER, WAS SMALLINT)
returns (TWAGEN INTEGER, TWAGEN_W INTEGER, BATCH_TW VARCHAR(30), TOUR INTEGER, TOUR_S SMALLINT, TOUR_NR SMALLINT,
         TOUR_AART INTEGER, FAHRER SMALLINT, FAHRZEUG INTEGER, MOLKEREI INTEGER, MOLKEREI_NR INTEGER,
         VPDATUM TIMESTAMP, BPDATUM TIMESTAMP, PROBEN_TW INTEGER, PROBEN_TW_AWERTE INTEGER, BATCHLAB INTEGER,
         BATCHLAB_W INTEGER, BATCHLAB_S SMALLINT, BATCHLAB_AS SMALLINT, BATCH_LABOR VARCHAR(30), UDATUM DATE,
         PROBEN_LAB INTEGER, OHNE_TW_PROBE INTEGER, PROBE_VERARBEITET INTEGER, AART INTEGER)
as
declare variable T integer;
declare variable A integer;
begin
  if (AID = 0) then AID = null;
  if (WAS is null) then WAS = 0;
  if (AID is null) then begin
    -- "+ 0": the open tours by their status, not every tour of the years walked in key order
    for select T.ID from KV_TOUR T where T.STATUS <= 2 and %1 order by T.ID + 0 into :T do
      for select TWAGEN, TWAGEN_W, BATCH_TW, TOUR, TOUR_S, TOUR_NR, TOUR_AART, FAHRER, FAHRZEUG, MOLKEREI,
                 MOLKEREI_NR, VPDATUM, BPDATUM, PROBEN_TW, PROBEN_TW_AWERTE, BATCHLAB, BATCHLAB_W, BATCHLAB_S,
                 BATCHLAB_AS, BATCH_LABOR, UDATUM, PROBEN_LAB, OHNE_TW_PROBE, PROBE_VERARBEITET, AART
          from KVP_I_TWAGEN_KOPF(:T, :WAS)
          into :TWAGEN, :TWAGEN_W, :BATCH_TW, :TOUR, :TOUR_S, :TOUR_NR, :TOUR_AART, :FAHRER, :FAHRZEUG, :MOLKEREI,
               :MOLKEREI_NR, :VPDATUM, :BPDATUM, :PROBEN_TW, :PROBEN_TW_AWERTE, :BATCHLAB, :BATCHLAB_W, :BATCHLAB_S,
               :BATCHLAB_AS, :BATCH_LABOR, :UDATUM, :PROBEN_LAB, :OHNE_TW_PROBE, :PROBE_VERARBEITET, :AART do
        suspend;
    exit;
  end
  TWAGEN_W = 0;
  BATCHLAB_W = 0;
  TOUR = null;
  select T.ID, T.TOUR, T.STATUS, T.FAHRER, T.FAHRZEUG, T.MOLKEREI, T.TWAGEN, W.BATCH_TW, M.NUMMER
    from KV_TOUR T left join KV_TWAGEN W on W.ID = T.TWAGEN left join KV_MOLKEREI M on M.ID = T.MOLKEREI
    where T.ID = :AID
    into :TOUR, :TOUR_NR, :TOUR_S, :FAHRER, :FAHRZEUG, :MOLKEREI, :TWAGEN, :BATCH_TW, :MOLKEREI_NR;
  if (TOUR is null) then exit;
  PROBE_VERARBEITET = 0;
  if (exists(select 1 from KV_PROBE P where P.TOUR = :AID and P.UERGEBNIS is not null)) then
    PROBE_VERARBEITET = 1;
  select count(*), min(P.PDATUM), max(P.PDATUM) from KV_PROBE P where P.TOUR = :AID
    into :PROBEN_TW, :VPDATUM, :BPDATUM;
  select count(*) from KV_PROBE P where P.TOUR = :AID
    and exists(select 1 from KV_PROBE_AWERTE W where W.PROBE = P.ID and W.ART > 0) into :PROBEN_TW_AWERTE;
  TOUR_AART = 0;
  -- outer joins here and below: the tour's samples lead, whatever the statistics
  for select distinct W.ART from KV_PROBE P left join KV_PROBE_AWERTE W on W.PROBE = P.ID
      where P.TOUR = :AID and W.ART in (1, 3, 4, 5, 7, 8, 9) into :A do
    TOUR_AART = TOUR_AART + bin_shl(1, A);
  BATCHLAB = null;
  BATCHLAB_S = null;
  BATCHLAB_AS = null;
  BATCH_LABOR = null;
  UDATUM = null;
  PROBEN_LAB = null;
  OHNE_TW_PROBE = null;
  if (WAS = 1) then begin
    select max(BP.BATCHLAB) from KV_PROBE P left join KV_PROBE_AWERTE W on W.PROBE = P.ID
      left join KV_BATCHPROBE BP on BP.ID = W.BATCHPROBE where P.TOUR = :AID into :BATCHLAB;
    if (BATCHLAB is not null) then begin
      select B.UDATUM from KV_BATCHLAB B where B.ID = :BATCHLAB into :UDATUM;
      select K.BATCHLAB_S, K.BATCHLAB_AS, K.BATCH_LABOR, K.PROBEN_LAB, K.OHNE_TW_PROBE
        from KVP_I_BATCH_KOPF(:BATCHLAB, 0) K
        into :BATCHLAB_S, :BATCHLAB_AS, :BATCH_LABOR, :PROBEN_LAB, :OHNE_TW_PROBE;
    end else
      BATCHLAB_AS = -1;
  end
  if (BATCHLAB is not null) then AART = TOUR_AART; else AART = null;
  suspend;
end)").arg(LockFree(QStringLiteral("T.SPERRE"))));

    // The open batches lead, locked ones included, and their tours follow. KV_TMP_BATCH_TOUR is
    // emptied for each batch and filled before the first row goes out, because B_VPDATUM and
    // B_BPDATUM span all its tours and must stand in each row. N counts the rows given: a batch
    // with tours 21 and 22 gives two rows, one without tours gives a single row with null tour
    // columns, as does every batch for WAS = 0. WAS = 2 appends tours without a batch as TYP 2.
    // They are requested with WAS 1, since with 0 BATCHLAB would be null for every tour.
    kvProc_Text::Set(def, "KVP_I_BATCH_TWAGEN_KOPF", QStringLiteral(R"(
(WAS INTEGER)
returns (TYP SMALLINT, TWAGEN INTEGER, TWAGEN_W INTEGER, BATCH_TW VARCHAR(30), TOUR INTEGER, TOUR_S SMALLINT,
         TOUR_NR SMALLINT, TOUR_AART INTEGER, FAHRER SMALLINT, FAHRZEUG INTEGER, MOLKEREI INTEGER,
         MOLKEREI_NR INTEGER, VPDATUM TIMESTAMP, BPDATUM TIMESTAMP, AART INTEGER, PROBEN_TW INTEGER,
         PROBEN_TW_AWERTE INTEGER, BATCHLAB INTEGER, BATCHLAB_HAUPT INTEGER, BATCHLAB_W INTEGER,
         BATCHLAB_S SMALLINT, BATCHLAB_AS SMALLINT, BATCH_LABOR VARCHAR(30), PROBEN_LAB INTEGER,
         OHNE_TW_PROBE INTEGER, OHNE_AWERTE INTEGER, PROBE_VERARBEITET INTEGER, UDATUM DATE,
         B_VPDATUM KV_DATUM, B_BPDATUM KV_DATUM)
as
declare variable B integer;
declare variable T integer;
declare variable N integer;
begin
  if (WAS is null) then WAS = 0;
  TWAGEN_W = 0;
  BATCHLAB_W = 0;
  for select B.ID, B.ID_HAUPT, B.STATUS, B.BATCH_LABOR, B.UDATUM from KV_BATCHLAB B where B.STATUS < 9 order by B.ID + 0
      into :B, :BATCHLAB_HAUPT, :BATCHLAB_S, :BATCH_LABOR, :UDATUM do begin
    TYP = 1;
    BATCHLAB = B;
    BATCHLAB_AS = null; AART = null; PROBEN_LAB = null; OHNE_TW_PROBE = null; OHNE_AWERTE = null;
    PROBE_VERARBEITET = null;
    select K.BATCHLAB_AS, K.AART, K.PROBEN_LAB, K.OHNE_TW_PROBE, K.OHNE_AWERTE, K.PROBE_VERARBEITET
      from KVP_I_BATCH_KOPF(:B, 1) K
      into :BATCHLAB_AS, :AART, :PROBEN_LAB, :OHNE_TW_PROBE, :OHNE_AWERTE, :PROBE_VERARBEITET;
    N = 0;
    B_VPDATUM = null;
    B_BPDATUM = null;
    if (WAS in (1, 2)) then begin
      delete from KV_TMP_BATCH_TOUR;
      -- outer joins: the batch's samples lead, whatever the statistics
      for select distinct P.TOUR from KV_BATCHPROBE BP left join KV_PROBE_AWERTE W on W.BATCHPROBE = BP.ID
          left join KV_PROBE P on P.ID = W.PROBE where BP.BATCHLAB = :B and P.TOUR is not null into :T do
        insert into KV_TMP_BATCH_TOUR (ID, TOUR_NR, FAHRER, FAHRZEUG, MOLKEREI, TWAGEN, BATCH_TW, MOLKEREI_NR,
                                       PROBEN_TW, PROBEN_TW_AWERTE, VPDATUM, BPDATUM)
          select T.ID, T.TOUR, T.FAHRER, T.FAHRZEUG, T.MOLKEREI, T.TWAGEN, TW.BATCH_TW, M.NUMMER,
                 (select count(*) from KV_PROBE P where P.TOUR = T.ID),
                 (select count(*) from KV_PROBE P where P.TOUR = T.ID
                    and exists(select 1 from KV_PROBE_AWERTE A where A.PROBE = P.ID and A.ART > 0)),
                 (select min(P.PDATUM) from KV_PROBE P where P.TOUR = T.ID),
                 (select max(P.PDATUM) from KV_PROBE P where P.TOUR = T.ID)
            from KV_TOUR T left join KV_TWAGEN TW on TW.ID = T.TWAGEN left join KV_MOLKEREI M on M.ID = T.MOLKEREI
            where T.ID = :T;
      select min(cast(X.VPDATUM as date)), max(cast(X.BPDATUM as date)) from KV_TMP_BATCH_TOUR X
        into :B_VPDATUM, :B_BPDATUM;
      for select X.ID, X.TOUR_NR, X.FAHRER, X.FAHRZEUG, X.MOLKEREI, X.TWAGEN, X.BATCH_TW, X.MOLKEREI_NR,
                 X.PROBEN_TW, X.PROBEN_TW_AWERTE, X.VPDATUM, X.BPDATUM, T.STATUS
          from KV_TMP_BATCH_TOUR X left join KV_TOUR T on T.ID = X.ID order by X.ID
          into :TOUR, :TOUR_NR, :FAHRER, :FAHRZEUG, :MOLKEREI, :TWAGEN, :BATCH_TW, :MOLKEREI_NR,
               :PROBEN_TW, :PROBEN_TW_AWERTE, :VPDATUM, :BPDATUM, :TOUR_S do begin
        TOUR_AART = null;
        N = N + 1;
        suspend;
      end
    end
    if (N = 0) then begin
      TOUR = null; TOUR_NR = null; TOUR_S = null; TOUR_AART = null; FAHRER = null; FAHRZEUG = null;
      MOLKEREI = null; MOLKEREI_NR = null; TWAGEN = null; BATCH_TW = null; PROBEN_TW = null;
      PROBEN_TW_AWERTE = null; VPDATUM = null; BPDATUM = null;
      suspend;
    end
  end
  if (WAS = 2) then begin
    TYP = 2;
    BATCHLAB_HAUPT = null; OHNE_AWERTE = null; B_VPDATUM = null; B_BPDATUM = null;
    for select K.TWAGEN, K.BATCH_TW, K.TOUR, K.TOUR_S, K.TOUR_NR, K.FAHRER, K.FAHRZEUG, K.MOLKEREI, K.MOLKEREI_NR,
               K.VPDATUM, K.BPDATUM, K.PROBEN_TW, K.PROBEN_TW_AWERTE, K.PROBE_VERARBEITET
        from KVP_I_TWAGEN_KOPF(null, 1) K where K.BATCHLAB is null
        into :TWAGEN, :BATCH_TW, :TOUR, :TOUR_S, :TOUR_NR, :FAHRER, :FAHRZEUG, :MOLKEREI, :MOLKEREI_NR,
             :VPDATUM, :BPDATUM, :PROBEN_TW, :PROBEN_TW_AWERTE, :PROBE_VERARBEITET do begin
      BATCHLAB = null; BATCHLAB_S = null; BATCH_LABOR = null; UDATUM = null; PROBEN_LAB = null;
      OHNE_TW_PROBE = null; AART = null; TOUR_AART = null;
      BATCHLAB_AS = -1;
      suspend;
    end
  end
end)"));

    // Here the tours lead, as TYP 1. WAS is reduced to 0 or 1 before it is passed on, because
    // KVP_I_TWAGEN_KOPF looks up the batch only for exactly 1; a 2 handed through would leave the
    // batch columns empty. For WAS = 2, batches from KVP_I_BATCH_KOPF follow as TYP 2. Their tour
    // columns are cleared once before that loop, which does not write them, so the last tour of
    // the first part does not show up beside a batch. TOUR_S = -1 marks these rows as having no
    // tour.
    kvProc_Text::Set(def, "KVP_I_TWAGEN_BATCH_KOPF", QStringLiteral(R"(
(WAS SMALLINT)
returns (TYP SMALLINT, TWAGEN INTEGER, TWAGEN_W INTEGER, BATCH_TW VARCHAR(30), TOUR INTEGER, TOUR_S SMALLINT,
         TOUR_NR SMALLINT, TOUR_AART INTEGER, FAHRER SMALLINT, FAHRZEUG INTEGER, MOLKEREI INTEGER,
         MOLKEREI_NR INTEGER, VPDATUM TIMESTAMP, BPDATUM TIMESTAMP, AART INTEGER, PROBEN_TW INTEGER,
         PROBEN_TW_AWERTE INTEGER, BATCHLAB INTEGER, BATCHLAB_W INTEGER, BATCHLAB_S SMALLINT,
         BATCHLAB_AS SMALLINT, BATCH_LABOR VARCHAR(30), PROBEN_LAB INTEGER, OHNE_TW_PROBE INTEGER,
         PROBE_VERARBEITET INTEGER, UDATUM DATE)
as
declare variable A smallint;
begin
  if (WAS is null) then WAS = 0;
  A = 0;
  if (WAS >= 1) then A = 1;
  TYP = 1;
  for select K.TWAGEN, K.TWAGEN_W, K.BATCH_TW, K.TOUR, K.TOUR_S, K.TOUR_NR, K.TOUR_AART, K.FAHRER, K.FAHRZEUG,
             K.MOLKEREI, K.MOLKEREI_NR, K.VPDATUM, K.BPDATUM, K.AART, K.PROBEN_TW, K.PROBEN_TW_AWERTE, K.BATCHLAB,
             K.BATCHLAB_W, K.BATCHLAB_S, K.BATCHLAB_AS, K.BATCH_LABOR, K.PROBEN_LAB, K.OHNE_TW_PROBE,
             K.PROBE_VERARBEITET, K.UDATUM
      from KVP_I_TWAGEN_KOPF(null, :A) K
      into :TWAGEN, :TWAGEN_W, :BATCH_TW, :TOUR, :TOUR_S, :TOUR_NR, :TOUR_AART, :FAHRER, :FAHRZEUG,
           :MOLKEREI, :MOLKEREI_NR, :VPDATUM, :BPDATUM, :AART, :PROBEN_TW, :PROBEN_TW_AWERTE, :BATCHLAB,
           :BATCHLAB_W, :BATCHLAB_S, :BATCHLAB_AS, :BATCH_LABOR, :PROBEN_LAB, :OHNE_TW_PROBE,
           :PROBE_VERARBEITET, :UDATUM do
    suspend;
  if (WAS = 2) then begin
    TYP = 2;
    TWAGEN = null; TWAGEN_W = 0; BATCH_TW = null; TOUR = null; TOUR_NR = null; FAHRER = null; FAHRZEUG = null;
    MOLKEREI = null; MOLKEREI_NR = null; VPDATUM = null; BPDATUM = null; PROBEN_TW = null;
    PROBEN_TW_AWERTE = null; TOUR_S = -1; TOUR_AART = null; BATCHLAB_W = 0;
    for select K.BATCHLAB, K.BATCHLAB_S, K.BATCHLAB_AS, K.BATCH_LABOR, K.UDATUM, K.AART, K.PROBEN_LAB,
               K.OHNE_TW_PROBE, K.PROBE_VERARBEITET
        from KVP_I_BATCH_KOPF(null, 1) K where K.OHNE_TW_PROBE > 0 and K.OHNE_TW_PROBE = K.PROBEN_LAB
        order by K.UDATUM, K.BATCH_LABOR
        into :BATCHLAB, :BATCHLAB_S, :BATCHLAB_AS, :BATCH_LABOR, :UDATUM, :AART, :PROBEN_LAB,
             :OHNE_TW_PROBE, :PROBE_VERARBEITET do
      suspend;
  end
end)"));
}

} // namespace kvProc_Lab
