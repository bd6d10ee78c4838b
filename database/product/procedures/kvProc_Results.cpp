// Examination results one row per result, counts of valid values, the sample mean of a
// supplier's day kept in step by the table triggers, history rows before a correction.
#include "database/product/procedures/kvProc_Lab.h"
#include "database/product/procedures/kvProc_Text.h"

namespace kvProc_Lab {

namespace {

// LAKT_ART of a dairy: 0 when its takeover settings carry fat-free dry matter, else 1.
const char *const LaktArtOfDairy =
    "LAKT_ART = 1;\n"
    "    if (exists(select 1 from KVP_I_PUEBERN_ART(1, :M) X where X.ART = 4 and X.AKTIV = 1)) then LAKT_ART = 0;";

} // namespace

// A day's mean is the KV_UERGEBNIS row with P_BKZ 5, and its parts point to it through
// UERGEBNIS_MW. KVP_SYNC_MW_UERGEBNIS needs at least two valid results with a quantity; with fewer
// it detaches the parts first and then deletes the mean. Otherwise it writes the mean row before
// calling KVP_SYNC_MW_UERG_AWERT for kinds 1 to 18, 29 and 30, because the values hang on its ID.
// Weighting is by quantity: 100 at 4.00 and 300 at 4.20 give (400 + 1260) / 400 = 4.15. A kind
// left without a usable value loses its mean value.
void FillResults(THvsIBDef &def)
{
    // One of three branches runs: a given result ID ignores membership and period, a missing start
    // date reads the whole history, otherwise the period applies. ATYP 0, or any value outside 1
    // to 3, filters nothing; 1 keeps results with P_BKZ up to ABKZ; 2 and 3 also drop the parts of
    // a mean, leaving the mean itself. The end is compared with the following day, as PDATUM
    // carries a time: a period up to 31 March still holds a sample taken at 23:30 that day. The
    // select and into lists of the three branches must stay in the same order.
    kvProc_Text::Set(def, "KVP_I_UERGEBNIS1", QStringLiteral(R"(
(AUERGEBNIS INTEGER, ALIEF_MOLK INTEGER, ADATUMVON DATE, ADATUMBIS DATE, ATYP SMALLINT, ABKZ SMALLINT)
returns (ID INTEGER, LIEF_MOLK INTEGER, UERGEBNIS_MW INTEGER, PDATUM DATE, PZEIT TIME, BARCODE_ID INTEGER,
         P_BKZ SMALLINT, P_BGR SMALLINT, MMENGE NUMERIC(9,1), MMENGE_BKZ SMALLINT, MMENGE_BGR SMALLINT,
         FW NUMERIC(4,2), TEMP NUMERIC(4,1), JOB INTEGER)
as
begin
  if (ATYP is null or ATYP not in (1, 2, 3)) then ATYP = 0;
  if (ADATUMBIS is null) then ADATUMBIS = ADATUMVON;
  if (AUERGEBNIS is not null) then
    for select U.ID, U.LIEF_MOLK, U.UERGEBNIS_MW, cast(U.PDATUM as date), cast(U.PDATUM as time), U.BARCODE,
               U.P_BKZ, U.P_BGR, U.MMENGE, U.MMENGE_BKZ, U.MMENGE_BGR, U.FW, U.TEMP, U.JOB
        from KV_UERGEBNIS U where U.ID = :AUERGEBNIS
          and (:ATYP = 0 or (:ATYP = 1 and U.P_BKZ <= :ABKZ) or (U.P_BKZ <= :ABKZ and U.UERGEBNIS_MW is null))
        into :ID, :LIEF_MOLK, :UERGEBNIS_MW, :PDATUM, :PZEIT, :BARCODE_ID, :P_BKZ, :P_BGR, :MMENGE, :MMENGE_BKZ,
             :MMENGE_BGR, :FW, :TEMP, :JOB do
      suspend;
  else if (ADATUMVON is null) then
    for select U.ID, U.LIEF_MOLK, U.UERGEBNIS_MW, cast(U.PDATUM as date), cast(U.PDATUM as time), U.BARCODE,
               U.P_BKZ, U.P_BGR, U.MMENGE, U.MMENGE_BKZ, U.MMENGE_BGR, U.FW, U.TEMP, U.JOB
        from KV_UERGEBNIS U where U.LIEF_MOLK = :ALIEF_MOLK
          and (:ATYP = 0 or (:ATYP = 1 and U.P_BKZ <= :ABKZ) or (U.P_BKZ <= :ABKZ and U.UERGEBNIS_MW is null))
        order by U.LIEF_MOLK desc, U.PDATUM desc, U.ID desc
        into :ID, :LIEF_MOLK, :UERGEBNIS_MW, :PDATUM, :PZEIT, :BARCODE_ID, :P_BKZ, :P_BGR, :MMENGE, :MMENGE_BKZ,
             :MMENGE_BGR, :FW, :TEMP, :JOB do
      suspend;
  else
    -- the period alone bounds the index (an "or" with a missing period reads the whole history);
    -- the membership named first in the order, so that its descending index serves both
    for select U.ID, U.LIEF_MOLK, U.UERGEBNIS_MW, cast(U.PDATUM as date), cast(U.PDATUM as time), U.BARCODE,
               U.P_BKZ, U.P_BGR, U.MMENGE, U.MMENGE_BKZ, U.MMENGE_BGR, U.FW, U.TEMP, U.JOB
        from KV_UERGEBNIS U where U.LIEF_MOLK = :ALIEF_MOLK
          and U.PDATUM >= :ADATUMVON and U.PDATUM < dateadd(1 day to :ADATUMBIS)
          and (:ATYP = 0 or (:ATYP = 1 and U.P_BKZ <= :ABKZ) or (U.P_BKZ <= :ABKZ and U.UERGEBNIS_MW is null))
        plan (U order IDX_KV_UERGEBNIS_LIEF_PD_DESC)
        order by U.LIEF_MOLK desc, U.PDATUM desc, U.ID desc
        into :ID, :LIEF_MOLK, :UERGEBNIS_MW, :PDATUM, :PZEIT, :BARCODE_ID, :P_BKZ, :P_BGR, :MMENGE, :MMENGE_BKZ,
             :MMENGE_BGR, :FW, :TEMP, :JOB do
      suspend;
end)"));

    // The column order is written into the procedure text and kept stable: windows read by name.
    kvProc_Text::Set(def, "KVP_I_UERGEBNIS", QStringLiteral(R"(
(AUERGEBNIS INTEGER, ALIEF_MOLK INTEGER, ADATUMVON DATE, ADATUMBIS DATE, ATYP SMALLINT, AWAS SMALLINT)
returns (ID INTEGER, LIEF_MOLK INTEGER, UERGEBNIS_MW INTEGER, PMONAT DATE, PDATUM DATE, PZEIT TIME, UDATUM DATE,
         BARCODE_ID INTEGER, BARCODE VARCHAR(8), TOUR_ID INTEGER, TOUR SMALLINT, PNR_TW INTEGER, BATCHLAB INTEGER,
         BATCH_LABOR VARCHAR(30), PNR_LAB INTEGER, P_BKZ SMALLINT, P_BGR SMALLINT, MMENGE NUMERIC(9,1),
         MMENGE_BKZ SMALLINT, MMENGE_BGR SMALLINT, FW NUMERIC(4,2), TEMP NUMERIC(4,1),
         %1, TYP SMALLINT)
as
declare variable M integer;
declare variable J integer;
declare variable A integer;
declare variable W numeric(9,4);
declare variable BK smallint;
declare variable BG smallint;
declare variable UD date;
declare variable N integer;
declare variable PID integer;
declare variable BPID integer;
declare variable FBP integer;
declare variable LBP integer;
begin
  /* Columns in this order (read by name): %5 */
  if (AUERGEBNIS = 0) then AUERGEBNIS = null;
  if (ADATUMBIS is null) then ADATUMBIS = ADATUMVON;
  if (ATYP is null) then ATYP = 0;
  if (AWAS is null) then AWAS = 0;
  LAKT_ART = null;
  for select ID, LIEF_MOLK, UERGEBNIS_MW, PDATUM, PZEIT, BARCODE_ID, P_BKZ, P_BGR, MMENGE, MMENGE_BKZ,
             MMENGE_BGR, FW, TEMP, JOB
      from KVP_I_UERGEBNIS1(:AUERGEBNIS, :ALIEF_MOLK, :ADATUMVON, :ADATUMBIS, :ATYP, 5)
      into :ID, :LIEF_MOLK, :UERGEBNIS_MW, :PDATUM, :PZEIT, :BARCODE_ID, :P_BKZ, :P_BGR, :MMENGE, :MMENGE_BKZ,
           :MMENGE_BGR, :FW, :TEMP, :J do begin
    if (LAKT_ART is null) then begin
      M = null;
      select LM.MOLKEREI from KV_LIEF_MOLK LM where LM.ID = :LIEF_MOLK into :M;
      %2
    end
    if (PZEIT = time '00:00:00' and (J = 0 or P_BKZ = 5)) then PZEIT = null;
    if (UERGEBNIS_MW is not null) then TYP = 2;
    else if (P_BKZ = 5) then TYP = 3;
    else TYP = 1;
    PMONAT = dateadd(1 - extract(day from PDATUM) day to PDATUM);
    BARCODE = null;
    select B.NUMMER from KV_BARCODE B where B.ID = :BARCODE_ID into :BARCODE;
    TOUR_ID = null; TOUR = null; PNR_TW = null; BATCHLAB = null; BATCH_LABOR = null; PNR_LAB = null;
    if (AWAS > 0) then begin
      PID = null;
      select first 1 P.ID, P.TOUR, T.TOUR, P.PNR_TW from KV_PROBE P left join KV_TOUR T on T.ID = P.TOUR
        where P.UERGEBNIS = :ID order by P.UERGEBNIS, P.ID into :PID, :TOUR_ID, :TOUR, :PNR_TW;
      if (AWAS = 2 and PID is not null) then begin
        FBP = null;
        LBP = null;
        for select W.BATCHPROBE, W.ART from KV_PROBE_AWERTE W where W.PROBE = :PID and W.BATCHPROBE is not null
            order by W.PROBE, W.ID into :BPID, :A do begin
          if (FBP is null and A between 1 and 4) then FBP = BPID;
          LBP = BPID;
        end
        BPID = coalesce(FBP, LBP);
        if (BPID is not null) then
          select B.ID, B.BATCH_LABOR, BP.PNR_LAB from KV_BATCHPROBE BP join KV_BATCHLAB B on B.ID = BP.BATCHLAB
            where BP.ID = :BPID into :BATCHLAB, :BATCH_LABOR, :PNR_LAB;
      end
    end
    %3
    N = 0;
    UDATUM = null;
    for select W.ART, W.WERT, W.BKZ, W.BGR, W.UDATUM from KV_UERG_AWERTE W
        where W.UERGEBNIS = :ID and (:ATYP = 0 or W.BKZ <= 5) into :A, :W, :BK, :BG, :UD do begin
      N = N + 1;
      if (UD is not null and (UDATUM is null or UD < UDATUM)) then UDATUM = UD;
      %4
      if ((A = 3 and LAKT_ART = 1) or (A = 4 and LAKT_ART = 0)) then begin
        LAKT_FFT = W; LAKT_FFT_BKZ = BK; LAKT_FFT_BGR = BG;
      end
    end
    if (ATYP <> 3 or N > 0) then suspend;
  end
end)").arg(ResultColumns(), QLatin1String(LaktArtOfDairy), ClearGroups(ResultGroups, ResultGroupCount),
           AssignGroups(ResultGroups, ResultGroupCount, "A", "W", "BK", "BG"), ResultColumnNames(QString())));

    // A day with a mean counts once: its parts have UERGEBNIS_MW set and are left out, while the
    // mean row with P_BKZ 5 is counted. One day with a single result and another with two results
    // and their mean give ANZ_FETT 2, not 4. The counters start at 0 because the grouping returns
    // no row for a kind without values. M must be read before %1, which derives LAKT_ART from the
    // dairy and so chooses whether ANZ_LAKT_FFT repeats the count of kind 3 or of kind 4. A
    // missing membership returns no row; a missing start date matches nothing and returns zeros.
    kvProc_Text::Set(def, "KVP_I_LIEFERANT_PROBENANZ", QStringLiteral(R"(
(ALIEF_MOLK INTEGER, ADATUMVON DATE, ADATUMBIS DATE)
returns (LIEF_MOLK INTEGER, LAKT_ART SMALLINT, ANZ_FETT INTEGER, ANZ_EIW INTEGER, ANZ_LAKT INTEGER, ANZ_FFT INTEGER,
         ANZ_LAKT_FFT INTEGER, ANZ_ZELLEN INTEGER, ANZ_KEIME INTEGER, ANZ_GPKT INTEGER, ANZ_HEMM INTEGER,
         ANZ_HARN INTEGER, ANZ_BS INTEGER, ANZ_STK INTEGER, ANZ_PH INTEGER, ANZ_CLOST INTEGER, ANZ_COLI INTEGER,
         ANZ_FFS INTEGER, ANZ_CASEIN INTEGER, ANZ_ZS INTEGER, ANZ_CHCL3 INTEGER)
as
declare variable M integer;
declare variable A integer;
declare variable N integer;
begin
  if (ALIEF_MOLK is null or ALIEF_MOLK = 0) then exit;
  if (ADATUMBIS is null) then ADATUMBIS = ADATUMVON;
  LIEF_MOLK = ALIEF_MOLK;
  ANZ_FETT = 0; ANZ_EIW = 0; ANZ_LAKT = 0; ANZ_FFT = 0; ANZ_LAKT_FFT = 0; ANZ_ZELLEN = 0; ANZ_KEIME = 0;
  ANZ_GPKT = 0; ANZ_HEMM = 0; ANZ_HARN = 0; ANZ_BS = 0; ANZ_STK = 0; ANZ_PH = 0; ANZ_CLOST = 0; ANZ_COLI = 0;
  ANZ_FFS = 0; ANZ_CASEIN = 0; ANZ_ZS = 0; ANZ_CHCL3 = 0;
  M = null;
  select LM.MOLKEREI from KV_LIEF_MOLK LM where LM.ID = :ALIEF_MOLK into :M;
  %1
  -- outer join: the membership's results lead, whatever the statistics (the where drops the
  -- rows without a value)
  for select W.ART, count(*) from KV_UERGEBNIS U left join KV_UERG_AWERTE W on W.UERGEBNIS = U.ID
      where U.LIEF_MOLK = :ALIEF_MOLK and U.PDATUM >= :ADATUMVON and U.PDATUM < dateadd(1 day to :ADATUMBIS)
        and U.UERGEBNIS_MW is null and U.P_BKZ <= 5 and W.BKZ <= 5
      group by W.ART
      plan join (U index (IDX_KV_UERGEBNIS_LIEF_PDATUM), W index (FK_KV_UERG_AWERTE_UERGEBNIS)) into :A, :N do begin
    if (A = 1) then ANZ_FETT = N;
    else if (A = 2) then ANZ_EIW = N;
    else if (A = 3) then ANZ_LAKT = N;
    else if (A = 4) then ANZ_FFT = N;
    else if (A = 5) then ANZ_ZELLEN = N;
    else if (A = 6) then ANZ_KEIME = N;
    else if (A = 8) then ANZ_GPKT = N;
    else if (A = 9) then ANZ_HEMM = N;
    else if (A = 10) then ANZ_HARN = N;
    else if (A = 11) then ANZ_BS = N;
    else if (A = 12) then ANZ_STK = N;
    else if (A = 13) then ANZ_PH = N;
    else if (A = 14) then ANZ_CLOST = N;
    else if (A = 15) then ANZ_COLI = N;
    else if (A = 16) then ANZ_FFS = N;
    else if (A = 17) then ANZ_CASEIN = N;
    else if (A = 18) then ANZ_ZS = N;
    else if (A = 21) then ANZ_CHCL3 = N;
  end
  if (LAKT_ART = 1) then ANZ_LAKT_FFT = ANZ_LAKT; else ANZ_LAKT_FFT = ANZ_FFT;
  suspend;
end)").arg(QLatin1String(LaktArtOfDairy)));

    // One value of a sample mean: quantity-weighted for measured values, the decisive finding
    // for inhibitor, butyric-acid spores, streptococci and clostridia.
    kvProc_Text::Set(def, "KVP_SYNC_MW_UERG_AWERT", QStringLiteral(R"(
(LIEF_MOLK INTEGER, ID_MW INTEGER, PDATUM DATE, ART INTEGER, AJOB INTEGER)
as
declare variable LM integer;
declare variable MW integer;
declare variable D date;
declare variable Q numeric(9,1);
declare variable W numeric(9,4);
declare variable UD date;
declare variable K timestamp;
declare variable QSUM numeric(18,1);
declare variable VSUM numeric(18,4);
declare variable V numeric(9,4);
declare variable VQ numeric(9,1);
declare variable NF integer;
declare variable LUD date;
declare variable LK timestamp;
declare variable MWERT numeric(18,4);
declare variable WID integer;
declare variable UID integer;
begin
  if (ART is null or not (ART <= 18 or ART in (29, 30))) then exit;
  if (LIEF_MOLK is null or LIEF_MOLK = 0) then begin
    LM = null;
    MW = null;
    select U.LIEF_MOLK, U.UERGEBNIS_MW, cast(U.PDATUM as date) from KV_UERGEBNIS U where U.ID = :ID_MW
      into :LM, :MW, :D;
    if (LM is null or MW is null) then exit;
  end else begin
    LM = LIEF_MOLK;
    MW = ID_MW;
    D = PDATUM;
  end
  QSUM = 0;
  VSUM = 0;
  NF = 0;
  -- the day's results first and their value by its key: a join could start with every value of
  -- the kind when the procedure is compiled on tables without statistics
  for select U.ID, U.MMENGE from KV_UERGEBNIS U
      where U.LIEF_MOLK = :LM and U.PDATUM >= :D and U.PDATUM < dateadd(1 day to :D) and U.P_BKZ <= 4
        and U.ID <> :MW and U.MMENGE is not null and (U.MMENGE_BKZ is null or U.MMENGE_BKZ <= 4)
      plan (U index (IDX_KV_UERGEBNIS_LIEF_PDATUM))
      into :UID, :Q do
    for select X.WERT, X.UDATUM, X.KORR from KV_UERG_AWERTE X
        where X.UERGEBNIS = :UID and X.ART = :ART and (X.BKZ is null or X.BKZ <= 4)
        into :W, :UD, :K do begin
    if (UD is not null and (LUD is null or UD > LUD)) then LUD = UD;
    if (K is not null and (LK is null or K > LK)) then LK = K;
    if (ART in (9, 29)) then begin
      NF = NF + 1;
      if (W = 1) then V = 1;
      else if (V is null or (V <> 1 and W > V)) then V = W;
    end else if (ART in (11, 12)) then begin
      NF = NF + 1;
      if (V is null or Q > VQ or (Q = VQ and W > V)) then begin
        V = W;
        VQ = Q;
      end
    end else if (ART = 14) then begin
      -- counted as a finding too, else a clostridia mean would never be written
      NF = NF + 1;
      if (V is null or W > V) then begin
        V = W;
        VQ = Q;
      end
    end else begin
      QSUM = QSUM + Q;
      VSUM = VSUM + W * Q;
    end
  end
  if ((VSUM <> 0 and QSUM > 0) or (ART in (9, 11, 12, 14, 29) and NF > 0)) then begin
    if (ART in (9, 11, 12, 14, 29)) then MWERT = V;
    else if (ART in (1, 2, 3, 4, 13, 17, 18)) then MWERT = round(VSUM / QSUM, 2);
    else if (ART in (8, 16)) then MWERT = round(VSUM / QSUM, 3);
    else MWERT = round(VSUM / QSUM, 0);
    WID = null;
    select X.ID from KV_UERG_AWERTE X where X.UERGEBNIS = :MW and X.ART = :ART into :WID;
    if (WID is null) then
      insert into KV_UERG_AWERTE (ID, UERGEBNIS, UDATUM, ART, WERT, BKZ, BGR, KORR, JOB)
        values (gen_id(KV_UERG_AWERTE, 1), :MW, :LUD, :ART, :MWERT, 5, 2, :LK, coalesce(:AJOB, 0));
    else
      update KV_UERG_AWERTE X set X.UDATUM = :LUD, X.WERT = :MWERT, X.BKZ = 5, X.BGR = 2, X.KORR = :LK,
        X.JOB = coalesce(:AJOB, 0) where X.ID = :WID;
  end else
    delete from KV_UERG_AWERTE X where X.UERGEBNIS = :MW and X.ART = :ART;
end)"));

    // A result that stops being a valid part of its day (other code, other day) is detached, so
    // that no result points to a mean that does not count it.
    kvProc_Text::Set(def, "KVP_SYNC_MW_UERGEBNIS", QStringLiteral(R"(
(AID INTEGER, APDATUM DATE, AJOB INTEGER)
as
declare variable LM integer;
declare variable D date;
declare variable MW integer;
declare variable N integer;
declare variable SUMME numeric(18,1);
declare variable TSUM numeric(18,4);
declare variable TQ numeric(18,1);
declare variable KZ timestamp;
declare variable U integer;
declare variable PB smallint;
declare variable MB smallint;
declare variable MM numeric(9,1);
declare variable T numeric(4,1);
declare variable K timestamp;
declare variable MWX integer;
declare variable TMW numeric(4,1);
declare variable A integer;
begin
  if (AID = 0) then AID = null;
  if (AID is null) then exit;
  LM = null;
  select R.LIEF_MOLK, cast(R.PDATUM as date) from KV_UERGEBNIS R where R.ID = :AID into :LM, :D;
  if (LM is null) then exit;
  if (APDATUM is not null) then D = APDATUM;
  MW = null;
  -- "+ 0": sorting the day's few rows, not walking the whole primary key
  select first 1 R.ID from KV_UERGEBNIS R where R.LIEF_MOLK = :LM and R.PDATUM >= :D
    and R.PDATUM < dateadd(1 day to :D) and R.P_BKZ = 5 plan (R index (IDX_KV_UERGEBNIS_LIEF_PDATUM)) order by R.ID + 0 into :MW;
  N = 0;
  SUMME = 0;
  TSUM = 0;
  TQ = 0;
  KZ = null;
  for select R.ID, R.P_BKZ, R.MMENGE_BKZ, R.MMENGE, R.TEMP, R.KORR, R.UERGEBNIS_MW from KV_UERGEBNIS R
      where R.LIEF_MOLK = :LM and R.PDATUM >= :D and R.PDATUM < dateadd(1 day to :D)
        and (R.P_BKZ is null or R.P_BKZ <> 5)
      plan (R index (IDX_KV_UERGEBNIS_LIEF_PDATUM))
      into :U, :PB, :MB, :MM, :T, :K, :MWX do begin
    if (PB <= 4 and (MB is null or MB <= 4) and MM is not null) then begin
      SUMME = SUMME + MM;
      N = N + 1;
      if (T is not null) then begin
        TSUM = TSUM + MM * T;
        TQ = TQ + MM;
      end
      if (K is not null and (KZ is null or K > KZ)) then KZ = K;
    end else if (PB > 5 and MWX is not null) then
      update KV_UERGEBNIS R set R.UERGEBNIS_MW = null where R.ID = :U;
  end
  if (N >= 2) then begin
    TMW = null;
    if (TSUM > 0 and TQ > 0) then TMW = TSUM / TQ;
    if (MW is null) then begin
      MW = gen_id(KV_UERGEBNIS, 1);
      insert into KV_UERGEBNIS (ID, LIEF_MOLK, PDATUM, P_BKZ, P_BGR, MMENGE, MMENGE_BKZ, MMENGE_BGR, TEMP, KORR, JOB)
        values (:MW, :LM, :D, 5, 2, :SUMME, 5, 2, :TMW, :KZ, coalesce(:AJOB, 0));
    end else
      update KV_UERGEBNIS R set R.MMENGE = :SUMME, R.TEMP = :TMW, R.KORR = :KZ where R.ID = :MW;
    update KV_UERGEBNIS R set R.UERGEBNIS_MW = :MW
      where R.LIEF_MOLK = :LM and R.PDATUM >= :D and R.PDATUM < dateadd(1 day to :D) and R.ID <> :MW
        and R.P_BKZ <= 4 and (R.MMENGE_BKZ is null or R.MMENGE_BKZ <= 4) and R.UERGEBNIS_MW is distinct from :MW
      plan (R index (IDX_KV_UERGEBNIS_LIEF_PDATUM));
    -- a result of another membership is freed when it moves (the update trigger)
    update KV_UERGEBNIS R set R.UERGEBNIS_MW = null
      where R.LIEF_MOLK = :LM and R.UERGEBNIS_MW = :MW and not (R.PDATUM >= :D and R.PDATUM < dateadd(1 day to :D)
        and coalesce(R.P_BKZ, 99) <= 4 and coalesce(R.MMENGE_BKZ, 0) <= 4);
    A = 1;
    while (A <= 18) do begin
      execute procedure KVP_SYNC_MW_UERG_AWERT(:LM, :MW, :D, :A, :AJOB);
      A = A + 1;
    end
    execute procedure KVP_SYNC_MW_UERG_AWERT(:LM, :MW, :D, 29, :AJOB);
    execute procedure KVP_SYNC_MW_UERG_AWERT(:LM, :MW, :D, 30, :AJOB);
  end else if (MW is not null) then begin
    update KV_UERGEBNIS R set R.UERGEBNIS_MW = null where R.LIEF_MOLK = :LM and R.UERGEBNIS_MW = :MW;
    delete from KV_UERGEBNIS R where R.ID = :MW;
  end
end)"));

    // AWAS is a bit mask in which bit A selects the value of kind A: 6 is 2 + 4 and copies kinds 1
    // and 2, while 1 copies only the result row itself. Null, 0 or a negative mask writes nothing.
    // It has to run before the change, as it copies what the tables hold at that moment. The
    // procedure then calls itself for the mean the result belongs to, passing Z on so that both
    // copies carry the same time. It ends there because a mean row has no UERGEBNIS_MW of its own,
    // and the comparison with AUERGEBNIS stops a row that points to itself.
    kvProc_Text::Set(def, "KVP_APPEND_HIST_UERGEBNIS", QStringLiteral(R"(
(AUERGEBNIS KV_ID, AWAS KV_INT32, AZEIT KV_DATUMZEIT)
as
declare variable Z timestamp;
declare variable A integer;
declare variable MW integer;
begin
  Z = coalesce(AZEIT, current_timestamp);
  if (AWAS is null or AWAS <= 0) then exit;
  insert into H$KV_UERGEBNIS (H$_ID, H$_ZEIT, H$_TYP, ID, LIEF_MOLK, UERGEBNIS_MW, PDATUM, BARCODE, P_BKZ, P_BGR,
                              MMENGE, MMENGE_BKZ, MMENGE_BGR, TEMP, FW, KORR, JOB)
    select gen_id(H$KV_UERGEBNIS, 1), :Z, 1, R.ID, R.LIEF_MOLK, R.UERGEBNIS_MW, R.PDATUM, R.BARCODE, R.P_BKZ, R.P_BGR,
           R.MMENGE, R.MMENGE_BKZ, R.MMENGE_BGR, R.TEMP, R.FW, R.KORR, R.JOB
      from KV_UERGEBNIS R where R.ID = :AUERGEBNIS;
  A = 1;
  while (A <= 30) do begin
    if (bin_and(AWAS, bin_shl(1, A)) <> 0) then
      insert into H$KV_UERG_AWERTE (H$_ID, H$_ZEIT, H$_TYP, ID, UERGEBNIS, UDATUM, ART, WERT, BKZ, BGR, KORR, JOB)
        select gen_id(H$KV_UERG_AWERTE, 1), :Z, 1, X.ID, X.UERGEBNIS, X.UDATUM, X.ART, X.WERT, X.BKZ, X.BGR, X.KORR, X.JOB
          from KV_UERG_AWERTE X where X.UERGEBNIS = :AUERGEBNIS and X.ART = :A;
    A = A + 1;
  end
  MW = null;
  select R.UERGEBNIS_MW from KV_UERGEBNIS R where R.ID = :AUERGEBNIS into :MW;
  if (MW is not null and MW <> AUERGEBNIS) then
    execute procedure KVP_APPEND_HIST_UERGEBNIS(:MW, :AWAS, :Z);
end)"));

    // One pair of codes goes to every value of the result, whatever its kind; WERT and UDATUM
    // stay, and the codes of the result row in KV_UERGEBNIS are not touched here. KORR is
    // overwritten without a test, so a null AKORR clears an earlier correction time. The old codes
    // are not kept by this procedure: a caller who needs them must call KVP_APPEND_HIST_UERGEBNIS
    // first.
    kvProc_Text::Set(def, "KVP_EDIT_UERG_AWERTE", QStringLiteral(R"(
(AUERGEBNIS KV_ID, ABKZ KV_SCHLUESSEL, ABGR KV_SCHLUESSEL, AJOB KV_ID, AKORR KV_DATUMZEIT)
as
begin
  update KV_UERG_AWERTE X set X.BKZ = :ABKZ, X.BGR = :ABGR, X.JOB = :AJOB, X.KORR = :AKORR
    where X.UERGEBNIS = :AUERGEBNIS;
end)"));
}

} // namespace kvProc_Lab
