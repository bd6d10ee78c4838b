// Interchange: samples processed in a period and corrected results for the ADIS files, the
// versions of a corrected result, the ADIS import work table, and the additional analyses.
#include "database/product/procedures/kvProc_Lab.h"
#include "database/product/procedures/kvProc_Text.h"

namespace kvProc_Lab {

namespace {

// fills KV_TMP_LIEFAUSW with the address's suppliers active in the period
const char *const fillSuppliers =
    "insert into KV_TMP_LIEFAUSW (LIEF_MOLK, NUMMER, M_NUMMER, EUNR)\n"
    "    select L.LIEF_MOLK, coalesce(L.NUMMER, 0), coalesce(L.M_NUMMER, 0), L.EUNR\n"
    "      from KVP_ID_LIEFERANTEN(:AID, :AIS_LIEFERANT, :AVON_VERARB, :ABIS_VERARB, 3) L where L.LIEF_MOLK is not null;";

} // namespace

// Registers the procedures that report processed and corrected results and that store imported
// ones. The two period reports first fill KV_TMP_LIEFAUSW with the suppliers wanted, then walk the
// processing jobs and drop results of other suppliers. KVP_I_UERGEBNIS_KORR takes a single result
// and rebuilds its versions in two work tables before it reports what changed in the period. The
// import procedures expect their work tables to be filled by the caller. KVP_ZUANALYSE_SPEICHERN
// must run before KVP_ZUANALYSE_IMP, which reads back the header and value rows saved under the
// same ID.
void FillInterchange(THvsIBDef &def)
{
    // The limits are whole days while a job's DATUM carries a time, so the upper limit is the day
    // after, exclusive: from 1 March to 1 March covers times up to the end of that day. A null end
    // means a single day. ATWTOUR switches the halves of the union: 1 leaves only the tours, any
    // other value, null included, only the laboratory batches. The supplier insert replaces %1
    // through arg, so no other percent sign followed by a digit may enter the text.
    kvProc_Text::Set(def, "KVP_I_VERARB_PROBEN", QStringLiteral(R"(
(AID INTEGER, ATWTOUR SMALLINT, AIS_LIEFERANT SMALLINT, AVON_VERARB DATE, ABIS_VERARB DATE)
returns (LIEF_MOLK INTEGER, NUMMER INTEGER, EUNR KV_EUNR, MOLKEREI INTEGER, M_NUMMER INTEGER, UERGEBNIS INTEGER,
         PDATUM DATE)
as
declare variable VJ integer;
declare variable XLM integer;
declare variable XM integer;
declare variable XU integer;
declare variable MW integer;
declare variable PD timestamp;
begin
  if (AVON_VERARB is null) then exit;
  if (ABIS_VERARB is null) then ABIS_VERARB = AVON_VERARB;
  if (ATWTOUR is null) then ATWTOUR = 0;
  delete from KV_TMP_LIEFAUSW X where X.LIEF_MOLK is not null;
  %1
  if (not exists(select 1 from KV_TMP_LIEFAUSW)) then exit;
  -- the period's jobs by their time, sorted ("+ 0"): the key's order walks every job
  for select J.ID from KV_VERARBJOB J where J.DATUM >= :AVON_VERARB and J.DATUM < :ABIS_VERARB + 1 order by J.ID + 0
      into :VJ do begin
    -- the results of the job's tours, or of its laboratory batches
    for select X.LIEF_MOLK, X.MOLKEREI, X.UERGEBNIS from (
          -- outer join: the job's tours lead, whatever the statistics (no sample, no result)
          select P.LIEF_MOLK, T.MOLKEREI, P.UERGEBNIS, T.ID as K1, P.PNR_TW as K2, P.ID as K3
            from KV_TOUR T left join KV_PROBE P on P.TOUR = T.ID where :ATWTOUR = 1 and T.VERARBJOB = :VJ
          union all
          select B.LIEF_MOLK, B.MOLKEREI_ID, B.UERGEBNIS, L.ID, B.LFDNR, 0
            from KV_BATCHLAB L cross join KVP_I_BATCH(L.ID, 0) B where :ATWTOUR <> 1 and L.VERARBJOB = :VJ) X
        where X.UERGEBNIS is not null order by X.K1, X.K2, X.K3 into :XLM, :XM, :XU do begin
      LIEF_MOLK = null;
      select first 1 X.LIEF_MOLK, X.NUMMER, X.EUNR, X.M_NUMMER from KV_TMP_LIEFAUSW X where X.LIEF_MOLK = :XLM
        into :LIEF_MOLK, :NUMMER, :EUNR, :M_NUMMER;
      if (LIEF_MOLK is not null) then begin
        MW = null;
        select R.UERGEBNIS_MW, R.PDATUM from KV_UERGEBNIS R where R.ID = :XU into :MW, :PD;
        MOLKEREI = XM;
        UERGEBNIS = coalesce(MW, XU);
        PDATUM = cast(PD as date);
        suspend;
      end
    end
  end
end)").arg(QLatin1String(fillSuppliers)));

    // Here the limits are timestamps and both are inclusive, so an end given as a plain date stops
    // at its midnight. The while loop runs both values of I, but ATWTOUR lets only one of them
    // read. P_TYP tells the rows apart: 1 is a sample without a result, let through only when
    // P_BKZ is 8; 2 is a result that was not replaced; 3 is a replaced result, followed at once by
    // a row of type 4 for its replacement, with PROBE null and the replacement's own date and
    // time.
    kvProc_Text::Set(def, "KVP_I_PROBEN_VERARB_ZR", QStringLiteral(R"(
(AID KV_ID, ATWTOUR KV_INT16, AIS_LIEFERANT KV_INT16, AVON_VERARB KV_DATUMZEIT, ABIS_VERARB KV_DATUMZEIT)
returns (LIEF_MOLK KV_ID, NUMMER KV_LIEF_NR, EUNR KV_EUNR, MOLKEREI KV_ID, M_NUMMER KV_MOLK_NR, PROBE KV_ID,
         UERGEBNIS KV_ID, PDATUM KV_DATUM, PZEIT KV_ZEIT, P_TYP KV_INT16)
as
declare variable VJ integer;
declare variable XB integer;
declare variable XP integer;
declare variable XLM integer;
declare variable XM integer;
declare variable XU integer;
declare variable XPB smallint;
declare variable XD date;
declare variable XZ time;
declare variable MW integer;
declare variable PB smallint;
declare variable PD timestamp;
declare variable I integer;
begin
  if (AVON_VERARB is null) then exit;
  if (ABIS_VERARB is null) then ABIS_VERARB = AVON_VERARB;
  if (ATWTOUR is null) then ATWTOUR = 0;
  delete from KV_TMP_LIEFAUSW;
  %1
  if (not exists(select 1 from KV_TMP_LIEFAUSW)) then exit;
  -- the period's jobs by their time, sorted ("+ 0"): the key's order walks every job
  for select J.ID from KV_VERARBJOB J where J.DATUM between :AVON_VERARB and :ABIS_VERARB order by J.ID + 0
      into :VJ do begin
    I = 0;
    while (I < 2) do begin
      -- first the tours of the job, then its laboratory batches, as asked
      if ((I = 0 and ATWTOUR = 1) or (I = 1 and ATWTOUR <> 1)) then
        for select X.PROBE, X.LIEF_MOLK, X.MOLKEREI, X.UERGEBNIS, X.P_BKZ, X.PDATUM, X.PZEIT from (
              select P.ID as PROBE, P.LIEF_MOLK, T.MOLKEREI, P.UERGEBNIS, P.P_BKZ, cast(P.PDATUM as date) as PDATUM,
                     cast(P.PDATUM as time) as PZEIT, T.ID as K1, P.PNR_TW as K2
                from KV_TOUR T left join KV_PROBE P on P.TOUR = T.ID where :I = 0 and T.VERARBJOB = :VJ
                  and P.ID is not null
              union all
              select B.PROBE, B.LIEF_MOLK, B.MOLKEREI_ID, B.UERGEBNIS, B.P_BKZ, B.PDATUM, B.PZEIT, L.ID, B.LFDNR
                from KV_BATCHLAB L cross join KVP_I_BATCH(L.ID, 0) B
                where :I = 1 and L.VERARBJOB = :VJ and B.PROBE is not null) X
            where X.UERGEBNIS is not null or X.P_BKZ = 8
            order by X.K1, X.K2
            into :XP, :XLM, :XM, :XU, :XPB, :XD, :XZ do begin
          LIEF_MOLK = null;
          select first 1 X.LIEF_MOLK, X.NUMMER, X.EUNR, X.M_NUMMER from KV_TMP_LIEFAUSW X where X.LIEF_MOLK = :XLM
            into :LIEF_MOLK, :NUMMER, :EUNR, :M_NUMMER;
          if (LIEF_MOLK is not null) then begin
            PROBE = XP;
            MOLKEREI = XM;
            PDATUM = XD;
            PZEIT = XZ;
            if (XU is null) then begin
              UERGEBNIS = null;
              P_TYP = 1;
              suspend;
            end else begin
              MW = null;
              select R.UERGEBNIS_MW from KV_UERGEBNIS R where R.ID = :XU into :MW;
              UERGEBNIS = XU;
              if (MW is null) then begin
                P_TYP = 2;
                suspend;
              end else begin
                P_TYP = 3;
                suspend;
                select R.PDATUM from KV_UERGEBNIS R where R.ID = :MW into :PD;
                P_TYP = 4;
                PROBE = null;
                UERGEBNIS = MW;
                PDATUM = cast(PD as date);
                PZEIT = cast(PD as time);
                suspend;
              end
            end
          end
        end
      I = I + 1;
    end
  end
  -- corrections of the period
  for select R.ID, R.LIEF_MOLK, R.UERGEBNIS_MW, R.P_BKZ, R.PDATUM from KV_UERGEBNIS R
      where R.KORR >= :AVON_VERARB
        and (R.KORR <= :ABIS_VERARB
             or exists(select 1 from H$KV_UERGEBNIS H where H.ID = R.ID and H.KORR between :AVON_VERARB and :ABIS_VERARB))
      -- sorted from the period's corrections, not the whole key walked in order
      order by R.ID + 0 into :XU, :XLM, :MW, :PB, :PD do begin
    LIEF_MOLK = null;
    select first 1 X.LIEF_MOLK, X.NUMMER, X.EUNR, X.M_NUMMER from KV_TMP_LIEFAUSW X where X.LIEF_MOLK = :XLM
      into :LIEF_MOLK, :NUMMER, :EUNR, :M_NUMMER;
    if (LIEF_MOLK is not null) then begin
      MOLKEREI = null;
      select LM.MOLKEREI from KV_LIEF_MOLK LM where LM.ID = :XLM into :MOLKEREI;
      PROBE = null;
      select first 1 P.ID from KV_PROBE P where P.UERGEBNIS = :XU order by P.UERGEBNIS, P.ID into :PROBE;
      UERGEBNIS = XU;
      PDATUM = cast(PD as date);
      PZEIT = cast(PD as time);
      if (MW is not null) then P_TYP = 3;
      else if (PB = 5) then P_TYP = 4;
      else P_TYP = 2;
      suspend;
    end
  end
end)").arg(QLatin1String(fillSuppliers)));

    // VDATUM, the time the result was taken over, is searched in steps: the job of the sample's
    // tour, the job of the laboratory batch behind the sample's values, the first KORR in the
    // history, and last the current KORR. It must be known before the work tables are filled,
    // because it stands in for each null KORR. A result with P_BKZ 5 is a replacement, so its
    // sample is looked up through the highest result ID that points to it with UERGEBNIS_MW.
    kvProc_Text::Set(def, "KVP_I_UERGEBNIS_KORR", QStringLiteral(R"(
(AUERGEBNIS KV_ID, AVON_VERARB KV_DATUMZEIT, ABIS_VERARB KV_DATUMZEIT)
returns (UERGEBNIS KV_ID, LIEF_MOLK KV_ID, PDATUM KV_DATUMZEIT, BARCODE KV_BARCODE, P_TYP KV_INT16,
         P_BKZ KV_SCHLUESSEL, P_BGR KV_SCHLUESSEL, MMENGE KV_MMENGE, UDATUM KV_DATUM, ART INTEGER, WERT KV_AWERT,
         BKZ KV_SCHLUESSEL, BGR KV_SCHLUESSEL, BGR_NAME KV_SCHLUESSEL_NAME, BGR_TXT KV_SCHLUESSEL_TXT,
         KDATUM KV_DATUMZEIT, VDATUM KV_DATUMZEIT, ID_KORR KV_ID, KORR KV_FLAG)
as
declare variable MW integer;
declare variable PB smallint;
declare variable PG smallint;
declare variable PD timestamp;
declare variable BC integer;
declare variable MM numeric(9,1);
declare variable REF integer;
declare variable PID integer;
declare variable VJ integer;
declare variable BPID integer;
declare variable M integer;
declare variable LA smallint;
declare variable HID integer;
declare variable A integer;
declare variable W numeric(9,4);
declare variable B smallint;
declare variable G smallint;
declare variable UD date;
declare variable K timestamp;
declare variable OH integer;
declare variable V integer;
declare variable LK timestamp;
declare variable NPD timestamp;
declare variable NBC integer;
declare variable NPB smallint;
declare variable NPG smallint;
declare variable NMM numeric(9,1);
declare variable NK timestamp;
declare variable R99 integer;
declare variable HV integer;
declare variable X99 integer;
declare variable VV integer;
begin
  -- every statement on the work tables names the result: the rows of the results before it in
  -- the same transaction stay there, deleted, until its end, and would be read again by each
  delete from KV_TMP_UERG_AWERT X where X.UERGEBNIS = :AUERGEBNIS;
  delete from KV_TMP_UERGEBNIS H where H.ID = :AUERGEBNIS;
  LIEF_MOLK = null;
  select R.LIEF_MOLK, R.UERGEBNIS_MW, R.PDATUM, R.BARCODE, R.P_BKZ, R.P_BGR, R.MMENGE, R.KORR
    from KV_UERGEBNIS R where R.ID = :AUERGEBNIS into :LIEF_MOLK, :MW, :PD, :BC, :PB, :PG, :MM, :KDATUM;
  if (LIEF_MOLK is null) then exit;
  UERGEBNIS = AUERGEBNIS;
  REF = AUERGEBNIS;
  if (PB = 5) then begin
    P_TYP = 4;
    select max(R.ID) from KV_UERGEBNIS R where R.LIEF_MOLK = :LIEF_MOLK and R.UERGEBNIS_MW = :AUERGEBNIS into :REF;
    REF = coalesce(REF, AUERGEBNIS);
  end else if (MW is not null) then P_TYP = 3;
  else P_TYP = 2;
  -- the time the result was taken over: its processing job, else its first entry
  VJ = null;
  PID = null;
  select first 1 P.ID, T.VERARBJOB from KV_PROBE P left join KV_TOUR T on T.ID = P.TOUR where P.UERGEBNIS = :REF
    order by P.UERGEBNIS, P.ID into :PID, :VJ;
  if (VJ is null and PID is not null) then begin
    BPID = null;
    select first 1 W.BATCHPROBE from KV_PROBE_AWERTE W where W.PROBE = :PID and W.BATCHPROBE is not null
      order by W.PROBE, W.ID into :BPID;
    select B.VERARBJOB from KV_BATCHPROBE BP join KV_BATCHLAB B on B.ID = BP.BATCHLAB where BP.ID = :BPID into :VJ;
  end
  VDATUM = null;
  select J.DATUM from KV_VERARBJOB J where J.ID = :VJ into :VDATUM;
  if (VDATUM is null) then begin
    select first 1 H.KORR from H$KV_UERGEBNIS H where H.ID = :AUERGEBNIS order by H.ID, H.H$_ID into :VDATUM;
    VDATUM = coalesce(VDATUM, KDATUM);
  end
  M = null;
  select LM.MOLKEREI from KV_LIEF_MOLK LM where LM.ID = :LIEF_MOLK into :M;
  LA = 1;
  if (exists(select 1 from KVP_I_PUEBERN_ART(1, :M) X where X.ART = 4 and X.AKTIV = 1)) then LA = 0;
  insert into KV_TMP_UERG_AWERT (UERGEBNIS, ID_HIST, UDATUM, ART, WERT, BKZ, BGR, KORR)
    select :AUERGEBNIS, 0, X.UDATUM, X.ART, X.WERT, X.BKZ, X.BGR, coalesce(X.KORR, :VDATUM) from KV_UERG_AWERTE X
      where X.UERGEBNIS = :AUERGEBNIS and not (X.ART = 3 and :LA = 0) and not (X.ART = 4 and :LA = 1);
  -- the current head is version 1
  insert into KV_TMP_UERGEBNIS (ID, LIEF_MOLK, UERGEBNIS_MW, PDATUM, BARCODE, P_BKZ, P_BGR, MMENGE, ID_KORR, KORR)
    values (:AUERGEBNIS, :LIEF_MOLK, :MW, :PD, :BC, :PB, :PG, :MM, 1, coalesce(:KDATUM, :VDATUM));
  if (KDATUM is not null and KDATUM is distinct from VDATUM) then begin
    for select H.H$_ID, H.UDATUM, H.ART, H.WERT, H.BKZ, H.BGR, coalesce(H.KORR, :VDATUM) from H$KV_UERG_AWERTE H
        where H.UERGEBNIS = :AUERGEBNIS and not (H.ART = 3 and :LA = 0) and not (H.ART = 4 and :LA = 1)
        order by H.UERGEBNIS, H.H$_ID into :HID, :UD, :A, :W, :B, :G, :K do begin
      OH = null;
      select first 1 X.ID_HIST from KV_TMP_UERG_AWERT X where X.UERGEBNIS = :AUERGEBNIS and X.ART = :A and X.KORR = :K
        into :OH;
      if (OH is null) then
        insert into KV_TMP_UERG_AWERT (UERGEBNIS, ID_HIST, UDATUM, ART, WERT, BKZ, BGR, KORR)
          values (:AUERGEBNIS, :HID, :UD, :A, :W, coalesce(:B, 0), coalesce(:G, 0), :K);
      else if (OH > 0) then
        update KV_TMP_UERG_AWERT X set X.WERT = :W, X.BKZ = coalesce(:B, 0), X.BGR = coalesce(:G, 0), X.UDATUM = :UD,
          X.ID_HIST = :HID where X.UERGEBNIS = :AUERGEBNIS and X.ART = :A and X.KORR = :K and X.ID_HIST > 0;
    end
    -- older heads, newest first, each new correction time a version; a changed head a kind-99 row
    V = 1;
    NPD = PD; NBC = BC; NPB = PB; NPG = PG; NMM = MM; NK = coalesce(KDATUM, VDATUM);
    for select H.PDATUM, H.BARCODE, H.P_BKZ, H.P_BGR, H.MMENGE, coalesce(H.KORR, :VDATUM) from H$KV_UERGEBNIS H
        where H.ID = :AUERGEBNIS order by H.H$_ID desc into :PD, :BC, :PB, :PG, :MM, :K do begin
      if (K is distinct from NK) then begin
        V = V + 1;
        insert into KV_TMP_UERGEBNIS (ID, LIEF_MOLK, UERGEBNIS_MW, PDATUM, BARCODE, P_BKZ, P_BGR, MMENGE, ID_KORR, KORR)
          values (:AUERGEBNIS, :LIEF_MOLK, :MW, :PD, :BC, :PB, :PG, :MM, :V, :K);
        if (PD is distinct from NPD or BC is distinct from NBC or PB is distinct from NPB or MM is distinct from NMM) then begin
          UD = null;
          select max(X.UDATUM) from KV_TMP_UERG_AWERT X
            where X.UERGEBNIS = :AUERGEBNIS and X.KORR = (select max(Y.KORR) from KV_TMP_UERG_AWERT Y
              where Y.UERGEBNIS = :AUERGEBNIS and Y.KORR <= :NK) into :UD;
          insert into KV_TMP_UERG_AWERT (UERGEBNIS, ID_HIST, UDATUM, ART, WERT, BKZ, BGR, KORR)
            values (:AUERGEBNIS, -1, coalesce(:UD, cast(:NPD as date)), 99, null, coalesce(:NPB, 0), coalesce(:NPG, 0), :NK);
        end
        NPD = PD; NBC = BC; NPB = PB; NPG = PG; NMM = MM; NK = K;
      end
    end
  end
  -- value rows without a head version of their time take one of the same second
  for select distinct X.KORR from KV_TMP_UERG_AWERT X
      where X.UERGEBNIS = :AUERGEBNIS and not exists(select 1 from KV_TMP_UERGEBNIS H
        where H.ID = :AUERGEBNIS and H.KORR = X.KORR) into :K do begin
    LK = null;
    select first 1 H.KORR from KV_TMP_UERGEBNIS H
      where H.ID = :AUERGEBNIS and cast(H.KORR as date) = cast(:K as date) and extract(hour from H.KORR) = extract(hour from :K)
        and extract(minute from H.KORR) = extract(minute from :K)
        and trunc(extract(second from H.KORR)) = trunc(extract(second from :K)) into :LK;
    if (LK is not null) then
      update KV_TMP_UERG_AWERT X set X.KORR = :LK where X.UERGEBNIS = :AUERGEBNIS and X.KORR = :K;
  end
  update KV_TMP_UERG_AWERT X
    set X.ID_KORR = (select first 1 H.ID_KORR from KV_TMP_UERGEBNIS H where H.ID = :AUERGEBNIS and H.KORR = X.KORR)
    where X.UERGEBNIS = :AUERGEBNIS;
  -- what the period reports: the newest head change and the newest value of each kind
  R99 = null;
  X99 = null;
  select first 1 X.ID_KORR from KV_TMP_UERG_AWERT X join KV_TMP_UERGEBNIS H on H.ID = X.UERGEBNIS and H.ID_KORR = X.ID_KORR
    where X.UERGEBNIS = :AUERGEBNIS and X.ART = 99 and H.KORR between :AVON_VERARB and :ABIS_VERARB order by X.ID_KORR
    into :X99;
  if (X99 is not null) then begin
    if (not exists(select 1 from KV_TMP_UERG_AWERT X where X.UERGEBNIS = :AUERGEBNIS and X.ID_KORR = :X99 and X.ART <> 99))
    then R99 = X99;
    select H.PDATUM, H.BARCODE, H.P_BKZ, H.P_BGR, H.MMENGE, H.KORR, X.UDATUM, X.BKZ, X.BGR
      from KV_TMP_UERGEBNIS H join KV_TMP_UERG_AWERT X on X.UERGEBNIS = H.ID and X.ID_KORR = H.ID_KORR and X.ART = 99
      where H.ID = :AUERGEBNIS and H.ID_KORR = :X99 into :PDATUM, :BC, :P_BKZ, :P_BGR, :MMENGE, :KDATUM, :UDATUM, :BKZ, :BGR;
    ART = 99;
    WERT = null;
    ID_KORR = X99;
    KORR = 1;
    BARCODE = null;
    select N.NUMMER from KV_BARCODE N where N.ID = :BC into :BARCODE;
    BGR_NAME = null; BGR_TXT = null;
    select S.NAME, S.TXT from KV_SCHLUESSEL S where S.GRUPPE = 2 and S.SCHLUESSEL = :BGR into :BGR_NAME, :BGR_TXT;
    suspend;
  end
  for select distinct X.ART from KV_TMP_UERG_AWERT X join KV_TMP_UERGEBNIS H on H.ID = X.UERGEBNIS and H.ID_KORR = X.ID_KORR
      where X.UERGEBNIS = :AUERGEBNIS and X.ART <> 99 and H.KORR between :AVON_VERARB and :ABIS_VERARB order by X.ART
      into :A do begin
    select first 1 X.ID_KORR, X.WERT, X.BKZ, X.BGR, X.UDATUM, X.KORR from KV_TMP_UERG_AWERT X
      join KV_TMP_UERGEBNIS H on H.ID = X.UERGEBNIS and H.ID_KORR = X.ID_KORR
      where X.UERGEBNIS = :AUERGEBNIS and X.ART = :A and H.KORR between :AVON_VERARB and :ABIS_VERARB order by X.ID_KORR
      into :VV, :WERT, :BKZ, :BGR, :UDATUM, :KDATUM;
    HV = VV;
    if (R99 is not null and R99 < VV) then HV = R99;
    select H.PDATUM, H.BARCODE, H.P_BKZ, H.P_BGR, H.MMENGE from KV_TMP_UERGEBNIS H where H.ID = :AUERGEBNIS and H.ID_KORR = :HV
      into :PDATUM, :BC, :P_BKZ, :P_BGR, :MMENGE;
    if (BKZ <= 5 and P_BKZ > 5) then begin
      BKZ = P_BKZ;
      BGR = P_BGR;
    end
    ART = A;
    ID_KORR = VV;
    if ((KDATUM = VDATUM or VDATUM >= AVON_VERARB) and BKZ <= 5) then KORR = 0; else KORR = 1;
    BARCODE = null;
    select N.NUMMER from KV_BARCODE N where N.ID = :BC into :BARCODE;
    BGR_NAME = null; BGR_TXT = null;
    select S.NAME, S.TXT from KV_SCHLUESSEL S where S.GRUPPE = 2 and S.SCHLUESSEL = :BGR into :BGR_NAME, :BGR_TXT;
    suspend;
  end
end)"));

    // ANZ_NEU is the highest ID found, so it equals the number of imported rows only if the caller
    // numbered them from 1 without gaps. Ten-character barcodes are then cut to the eight-digit
    // number, 1234567880 to 12345678, or set to null when the check number does not match; other
    // lengths stay as they are. Numbering continues for results already stored: three imported
    // rows and two existing results give IDs 4 and 5, ANZ_NEU 3 and ANZ_VORHANDEN 2.
    kvProc_Text::Set(def, "KVP_FILL_TMP_IMP_ADIS", QStringLiteral(R"(
returns (ANZ_NEU KV_INT16, ANZ_VORHANDEN KV_INT16)
as
declare variable N integer;
declare variable XID integer;
declare variable B10 varchar(10);
declare variable NR varchar(8);
declare variable OK smallint;
declare variable LM integer;
declare variable D date;
declare variable LN integer;
declare variable MN integer;
declare variable K integer;
declare variable RID integer;
declare variable RPD timestamp;
declare variable RBC integer;
declare variable RMM numeric(9,1);
declare variable UD date;
declare variable BN varchar(8);
begin
  N = null;
  select max(X.ID) from KV_TMP_IMP_ADIS X into :N;
  N = coalesce(N, 0);
  ANZ_NEU = N;
  ANZ_VORHANDEN = 0;
  for select X.ID, X.BARCODE10 from KV_TMP_IMP_ADIS X where char_length(X.BARCODE10) = 10 into :XID, :B10 do begin
    NR = null;
    OK = 0;
    select first 1 P.NUMMER, P.PZ_OK from KVP_BARCODE_PZ(:B10) P into :NR, :OK;
    if (OK = 1) then
      update KV_TMP_IMP_ADIS X set X.BARCODE10 = :NR where X.ID = :XID;
    else
      update KV_TMP_IMP_ADIS X set X.BARCODE10 = null where X.ID = :XID;
  end
  for select distinct X.LIEF_MOLK, cast(X.PDATUM as date), X.L_NUMMER, X.M_NUMMER from KV_TMP_IMP_ADIS X
      where X.UERGEBNIS is null and X.LIEF_MOLK is not null into :LM, :D, :LN, :MN do begin
    K = 0;
    for select R.ID, R.PDATUM, R.BARCODE, R.MMENGE from KV_UERGEBNIS R
        where R.LIEF_MOLK = :LM and R.PDATUM >= :D and R.PDATUM < :D + 1 and R.P_BKZ is distinct from 5
          and not exists(select 1 from KV_TMP_IMP_ADIS X where X.UERGEBNIS = R.ID)
        plan (R index (IDX_KV_UERGEBNIS_LIEF_PDATUM))
        order by R.PDATUM, R.ID into :RID, :RPD, :RBC, :RMM do begin
      N = N + 1;
      UD = null;
      select first 1 W.UDATUM from KV_UERG_AWERTE W where W.UERGEBNIS = :RID and W.UDATUM is not null into :UD;
      BN = null;
      select B.NUMMER from KV_BARCODE B where B.ID = :RBC into :BN;
      insert into KV_TMP_IMP_ADIS (ID, LIEF_MOLK, L_NUMMER, M_NUMMER, PDATUM, UDATUM, UERGEBNIS, STATUS, AKTION, BARCODE,
                                   BARCODE10, MMENGE)
        values (:N, :LM, :LN, :MN, :RPD, :UD, :RID, 2, 3, :RBC, :BN, :RMM);
      K = K + 1;
      ANZ_VORHANDEN = ANZ_VORHANDEN + 1;
    end
    if (K > 0) then
      update KV_TMP_IMP_ADIS X set X.STATUS = 1
        where X.LIEF_MOLK = :LM and X.PDATUM >= :D and X.PDATUM < :D + 1 and X.STATUS = 0 and X.UERGEBNIS is null;
  end
  suspend;
end)"));

    // A row finds its result by barcode and sample date; a supplier number of 0 or null accepts
    // any supplier, another one must match. Two hits cancel each other, so the value is attached
    // to neither. The history call comes before the updates, while the old value is still in the
    // table, and only when an existing value differs in WERT, BKZ or BGR. Its mask has one bit for
    // the kind: 10 gives 1024. The result's own KORR and JOB are set even if the value is
    // unchanged.
    kvProc_Text::Set(def, "KVP_ZUANALYSE_SPEICHERN", QStringLiteral(R"(
(KORR_ZEIT KV_DATUMZEIT, AID_DNAME KV_ID, ADNAME KV_DNAME, JOB KV_ID)
returns (ANZAHL KV_INT16)
as
declare variable XID integer;
declare variable B varchar(8);
declare variable PD date;
declare variable LN integer;
declare variable A smallint;
declare variable W numeric(9,4);
declare variable BCID integer;
declare variable U integer;
declare variable LM integer;
declare variable N integer;
declare variable XU integer;
declare variable XLM integer;
declare variable XLN integer;
declare variable M integer;
declare variable HDR smallint;
declare variable WID integer;
declare variable OW numeric(9,4);
declare variable OB smallint;
declare variable OG smallint;
begin
  ANZAHL = 0;
  HDR = 0;
  M = null;
  for select X.ID, X.BARCODE, X.PDATUM, X.LIEF_NUMMER, X.ART, X.WERT from KV_TMP_ZUANALYSE X order by X.ID
      into :XID, :B, :PD, :LN, :A, :W do begin
    BCID = null;
    U = null;
    LM = null;
    select N.ID from KV_BARCODE N where N.NUMMER = :B into :BCID;
    if (BCID is not null and PD is not null) then begin
      N = 0;
      for select F.UERGEBNIS, F.LIEF_MOLK from KVP_FIND_BARCODE(:BCID, :PD, :PD, 4) F into :XU, :XLM do begin
        XLN = null;
        select X.NUMMER from KV_LIEF_MOLK X where X.ID = :XLM into :XLN;
        if (coalesce(LN, 0) = 0 or XLN = LN) then begin
          N = N + 1;
          if (N = 1) then begin
            U = XU;
            LM = XLM;
          end
        end
      end
      -- two matching results: ambiguous, none is taken
      if (N > 1) then begin
        U = null;
        LM = null;
      end
    end
    if (U is not null) then begin
      update KV_TMP_ZUANALYSE X set X.BARCODE_ID = :BCID, X.LIEF_MOLK = :LM, X.UERGEBNIS = :U where X.ID = :XID;
      if (M is null) then begin
        select X.MOLKEREI from KV_LIEF_MOLK X where X.ID = :LM into :M;
        if (HDR = 1) then update KV_TMP_ZUANALYSE_PRT P set P.MOLKEREI = :M where P.ID = :AID_DNAME;
      end
      WID = null;
      select V.ID, V.WERT, V.BKZ, V.BGR from KV_UERG_AWERTE V where V.UERGEBNIS = :U and V.ART = :A
        into :WID, :OW, :OB, :OG;
      if (WID is not null and (OW is distinct from W or OB is distinct from 4 or OG is distinct from 1)) then
        execute procedure KVP_APPEND_HIST_UERGEBNIS(:U, bin_shl(1, :A), current_timestamp);
      update KV_UERGEBNIS R set R.KORR = :KORR_ZEIT, R.JOB = :JOB where R.ID = :U;
      if (WID is null) then
        insert into KV_UERG_AWERTE (ID, UERGEBNIS, ART, WERT, BKZ, BGR, JOB, KORR)
          values (gen_id(KV_UERG_AWERTE, 1), :U, :A, :W, 4, 1, :JOB, :KORR_ZEIT);
      else
        update KV_UERG_AWERTE V set V.ART = :A, V.WERT = :W, V.BKZ = 4, V.BGR = 1, V.JOB = :JOB, V.KORR = :KORR_ZEIT
          where V.ID = :WID;
      ANZAHL = ANZAHL + 1;
    end
    if (HDR = 0) then begin
      insert into KV_TMP_ZUANALYSE_PRT (ID, MOLKEREI, ART, DNAME, KORR) values (:AID_DNAME, :M, :A, :ADNAME, :KORR_ZEIT);
      HDR = 1;
    end
    insert into KV_TMP_ZUANALYSE_WERT (ID, PRT, BARCODE, BARCODE_ID, PDATUM, LIEF_NUMMER, LIEF_MOLK, UERGEBNIS, WERT)
      values (:XID, :AID_DNAME, :B, :BCID, :PD, :LN, :LM, :U, :W);
  end
  suspend;
end)"));

    // The header's ART decides the column for the values of all rows: 10 goes to HARN, 14 to
    // CLOST, and any other kind leaves both null. CLOST keeps one decimal, so 3.27 becomes 3.3.
    // The sample columns are cleared for each row, or one without a result would show the details
    // of the row before. OK is 1 when saving found a result, even if KVP_I_UERGEBNIS returns no
    // details; first 1 keeps the output at one row for each saved value.
    kvProc_Text::Set(def, "KVP_ZUANALYSE_IMP", QStringLiteral(R"(
(AID KV_ID)
returns (ID KV_ID, PRT KV_ID, MOLKEREI KV_ID, ART KV_SCHLUESSEL, DNAME KV_DNAME, KORR KV_DATUMZEIT, BARCODE KV_BARCODE,
         BARCODE_ID KV_ID, PDATUM KV_DATUM, PZEIT KV_ZEIT, UDATUM KV_DATUM, LIEF_NUMMER KV_LIEF_NR, LIEF_MOLK KV_ID,
         TOUR SMALLINT, PNR_TW INTEGER, BATCH_LABOR VARCHAR(30), PNR_LAB INTEGER, MMENGE NUMERIC(9,1), HARN KV_ID,
         HARN_BKZ KV_INT16, HARN_BGR KV_INT16, CLOST NUMERIC(9,1), CLOST_BKZ KV_INT16, CLOST_BGR KV_INT16, OK KV_FLAG)
as
declare variable U integer;
declare variable W numeric(9,4);
begin
  MOLKEREI = null;
  select P.MOLKEREI, P.ART, P.DNAME, P.KORR from KV_TMP_ZUANALYSE_PRT P where P.ID = :AID
    into :MOLKEREI, :ART, :DNAME, :KORR;
  for select X.ID, X.PRT, X.BARCODE, X.BARCODE_ID, X.PDATUM, X.LIEF_NUMMER, X.LIEF_MOLK, X.UERGEBNIS, X.WERT
      from KV_TMP_ZUANALYSE_WERT X where X.PRT = :AID order by X.ID
      into :ID, :PRT, :BARCODE, :BARCODE_ID, :PDATUM, :LIEF_NUMMER, :LIEF_MOLK, :U, :W do begin
    HARN = null;
    CLOST = null;
    if (ART = 10) then HARN = W;
    if (ART = 14) then CLOST = W;
    PZEIT = null; UDATUM = null; TOUR = null; PNR_TW = null; BATCH_LABOR = null; PNR_LAB = null; MMENGE = null;
    OK = 0;
    if (U is not null) then begin
      select first 1 R.PZEIT, R.UDATUM, R.TOUR, R.PNR_TW, R.BATCH_LABOR, R.PNR_LAB, R.MMENGE
        from KVP_I_UERGEBNIS(:U, null, null, null, null, 2) R
        into :PZEIT, :UDATUM, :TOUR, :PNR_TW, :BATCH_LABOR, :PNR_LAB, :MMENGE;
      OK = 1;
    end
    suspend;
  end
end)"));
}

} // namespace kvProc_Lab
