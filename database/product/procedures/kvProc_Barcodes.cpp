// Barcodes and samples: duplicates within the grace days, multiple samples, attaching batch
// samples to tour samples (each analysis kind once), batches that belong together, and where a
// barcode occurs.
#include "database/product/procedures/kvProc_Lab.h"
#include "database/product/procedures/kvProc_Text.h"

namespace kvProc_Lab {

// Stores the barcode procedures in def. They meet in KV_PROBE_AWERTE, where a value can point to a
// tour sample through PROBE and to a batch sample through BATCHPROBE: attaching sets PROBE,
// detaching clears it and keeps BATCHPROBE. The duplicate tests mark samples in STATUS and detach
// their values, and the automatic assignment then takes only batch samples with status 0. Where
// each analysis kind may occur once, the kinds are collected as bits of a bigint, ART 3 being the
// value 8, so ART has to stay within 0 to 63.
void FillBarcodes(THvsIBDef &def)
{
    // The grace days reach to both sides and the upper bound is exclusive, so the times of the
    // last day still count: with 2 days and 10 March the range runs from 8 March 00:00 up to, but
    // not including, 13 March 00:00. The sample being checked normally lies in the range itself,
    // hence more than one row is needed for DOPPELT. The work table is emptied on each call, even
    // with null input, and KVP_TEST_BCODE_DOPP_PROBE reads the other samples from it, so they must
    // be used before the next call.
    kvProc_Text::Set(def, "KVP_BARCODE_DOPP_PROBE", QStringLiteral(R"(
(ABARCODE INTEGER, APDATUM DATE)
returns (BARCODE INTEGER, PDATUM DATE, DOPPELT SMALLINT)
as
declare variable G integer;
declare variable N integer;
begin
  BARCODE = ABARCODE;
  PDATUM = APDATUM;
  DOPPELT = 0;
  delete from KV_TMP_PROBE_BCODE_DOPP;
  G = null;
  select L.BARCODE_KTAGE from KV_LABOR L where L.ID = 1 into :G;
  G = coalesce(G, 0);
  if (ABARCODE is not null and APDATUM is not null) then begin
    -- by the barcode alone ("+ 0"): the days' range holds every sample of those days
    insert into KV_TMP_PROBE_BCODE_DOPP (ID, PDATUM, STATUS, BARCODE, TOUR, UERGEBNIS, P_BKZ, P_BGR)
      select P.ID, P.PDATUM, P.STATUS, P.BARCODE, P.TOUR, P.UERGEBNIS, P.P_BKZ, P.P_BGR from KV_PROBE P
        where P.BARCODE = :ABARCODE and P.PDATUM + 0 >= :APDATUM - :G and P.PDATUM + 0 < :APDATUM + :G + 1;
    select count(*) from KV_TMP_PROBE_BCODE_DOPP into :N;
    if (N > 1) then DOPPELT = 1;
  end
  suspend;
end)"));

    // Only values that came from a batch sample are detached: a value of the tanker file alone
    // would be left without owner.
    kvProc_Text::Set(def, "KVP_TEST_BCODE_DOPP_PROBE", QStringLiteral(R"(
(ATOUR INTEGER)
returns (TOUR INTEGER, ANZ INTEGER)
as
declare variable PID integer;
declare variable BC integer;
declare variable PD timestamp;
declare variable D smallint;
declare variable XID integer;
begin
  if (ATOUR = 0) then ATOUR = null;
  if (ATOUR is null) then exit;
  TOUR = ATOUR;
  ANZ = 0;
  -- the tour in the order: sorted from the tour's rows, not the whole key walked in order
  for select P.ID, P.BARCODE, P.PDATUM from KV_PROBE P where P.TOUR = :ATOUR and P.BARCODE is not null
      order by P.TOUR, P.ID into :PID, :BC, :PD do begin
    D = 0;
    select X.DOPPELT from KVP_BARCODE_DOPP_PROBE(:BC, cast(:PD as date)) X into :D;
    if (D = 1) then begin
      update KV_PROBE P set P.STATUS = P.STATUS + iif(bin_and(P.STATUS, 4) = 0, 4, 0), P.P_BKZ = 8, P.P_BGR = 10
        where P.ID = :PID;
      ANZ = ANZ + 1;
      update KV_PROBE_AWERTE W set W.PROBE = null where W.PROBE = :PID and W.BATCHPROBE is not null;
      for select X.ID from KV_TMP_PROBE_BCODE_DOPP X join KV_TOUR R on R.ID = X.TOUR
          where X.ID <> :PID and X.UERGEBNIS is null and R.STATUS < 3 into :XID do
        update KV_PROBE P set P.STATUS = P.STATUS + 4, P.P_BKZ = 8, P.P_BGR = 10
          where P.ID = :XID and bin_and(P.STATUS, 4) = 0 and P.UERGEBNIS + 0 is null;
    end
  end
  suspend;
end)"));

    // A batch of 0 or null gives no row; otherwise there is one row, with ANZ 0 when nothing is
    // doubled. Every sample of a doubled barcode is marked, not just the later ones, so three
    // samples with one barcode give ANZ 3. The mark is the bit 2 of STATUS, and it is added only
    // where it is missing: 1 becomes 3 and a second run leaves 3, while a plain repeated addition
    // would spill into other bits. ANZ still counts samples marked earlier. Samples without a
    // barcode are never doubled.
    kvProc_Text::Set(def, "KVP_TEST_BCODE_DOPP_BATCH", QStringLiteral(R"(
(ABATCHLAB INTEGER)
returns (BATCHLAB INTEGER, ANZ INTEGER)
as
declare variable PID integer;
begin
  if (ABATCHLAB = 0) then ABATCHLAB = null;
  if (ABATCHLAB is null) then exit;
  BATCHLAB = ABATCHLAB;
  ANZ = 0;
  -- the doubled barcodes grouped once and hashed against the batch ("+ 0" keeps the barcode
  -- index out): a subquery per batch sample made a batch of n samples cost n * n
  for select BP.ID from KV_BATCHPROBE BP
      join (select X.BARCODE + 0 as BC from KV_BATCHPROBE X where X.BATCHLAB = :ABATCHLAB
            and X.BARCODE is not null group by 1 having count(*) > 1) D on D.BC = BP.BARCODE + 0
      where BP.BATCHLAB = :ABATCHLAB
      order by BP.BATCHLAB, BP.ID into :PID do begin
    update KV_BATCHPROBE BP set BP.STATUS = BP.STATUS + 2 where BP.ID = :PID and bin_and(BP.STATUS, 2) = 0;
    ANZ = ANZ + 1;
    update KV_PROBE_AWERTE W set W.PROBE = null where W.BATCHPROBE = :PID and W.PROBE is not null;
  end
  suspend;
end)"));

    // MPROBE is 1 when the same membership has another sample on the same day, 2 when one lies
    // only within the hours of the laboratory, else 0. The range covers at least the whole day:
    // with 12 hours and a sample of 10 March 06:00 it runs from 9 March 18:00 to 10 March
    // 23:59:59, so a sample of 9 March 20:00 gives 2. The order by K is needed: once an open
    // sample has given 2, the loop stops at the first result, even one of the same day. ALIEFERANT
    // only switches the check on; the search goes by ALIEF_MOLK.
    kvProc_Text::Set(def, "KVP_MEHRFACHPROBE", QStringLiteral(R"(
(APROBE INTEGER, ALIEF_MOLK INTEGER, ALIEFERANT INTEGER, APDATUM TIMESTAMP)
returns (PROBE INTEGER, MPROBE SMALLINT)
as
declare variable D date;
declare variable H integer;
declare variable VON timestamp;
declare variable BIS timestamp;
declare variable T timestamp;
declare variable K smallint;
begin
  PROBE = APROBE;
  MPROBE = 0;
  if (coalesce(ALIEFERANT, 0) <> 0 and APDATUM is not null) then begin
    D = cast(APDATUM as date);
    H = null;
    select L.ABSTAND_MPROBE from KV_LABOR L where L.ID = 1 into :H;
    H = coalesce(H, 0);
    VON = dateadd(hour, -H, APDATUM);
    if (VON > cast(D as timestamp)) then VON = cast(D as timestamp);
    BIS = dateadd(hour, H, APDATUM);
    if (BIS < dateadd(second, 86399, cast(D as timestamp))) then BIS = dateadd(second, 86399, cast(D as timestamp));
    -- first the other open tour samples; the results only when they found none
    for select X.PDATUM, X.K from (
          select P.PDATUM, 0 as K from KV_PROBE P where P.LIEF_MOLK = :ALIEF_MOLK and P.ID is distinct from :APROBE
            and P.UERGEBNIS + 0 is null and P.PDATUM between :VON and :BIS
            plan (P index (IDX_KV_PROBE_LIEF_PDATUM))
          union all
          select U.PDATUM, 1 from KV_UERGEBNIS U where U.LIEF_MOLK = :ALIEF_MOLK and U.PDATUM between :VON and :BIS
            plan (U index (IDX_KV_UERGEBNIS_LIEF_PDATUM))) X
        order by X.K into :T, :K do begin
      if (K = 1 and MPROBE <> 0) then leave;
      if (cast(T as date) = D) then begin
        MPROBE = 1;
        leave;
      end
      MPROBE = 2;
    end
  end
  suspend;
end)"));

    kvProc_Text::Set(def, "KVP_FIND_BATCHPROBE", QStringLiteral(R"(
(ABARCODE INTEGER, AUDATUM DATE, ART INTEGER)
returns (I INTEGER)
as
declare variable BPID integer;
begin
  I = 0;
  -- by the barcode alone ("+ 0"): a batch's own samples are thousands
  for select BP.ID from KV_BATCHPROBE BP join KV_BATCHLAB B on B.ID = BP.BATCHLAB + 0
      where BP.BARCODE = :ABARCODE and B.UDATUM = :AUDATUM order by BP.ID + 0 into :BPID do begin
    if (I > 1) then leave;
    if (exists(select 1 from KV_PROBE_AWERTE W where W.BATCHPROBE = :BPID and W.ART = :ART)) then I = 2;
    else I = 1;
  end
  suspend;
end)"));

    // Attaches all matching batch samples or none. Two samples that share a kind, or whose batches
    // have different dates, make the match ambiguous, and as the update comes after the loop
    // nothing has been written by then. With kinds 2 and 5 the first sample gives 4 + 32 = 36; a
    // second with kind 3 adds 8 and makes 44, but one with kind 5 hits the 32 and stops
    // everything. K is merged only after the whole sample is read. Unused variables among B1 to B3
    // stay null, which matches nothing in the in list.
    kvProc_Text::Set(def, "KVP_BATCHPROBE_ZUORDNEN", QStringLiteral(R"(
(APROBE INTEGER, ABARCODE INTEGER, VUDATUM DATE, BUDATUM DATE)
as
declare variable BPID integer;
declare variable UD date;
declare variable FIRST_UD date;
declare variable KINDS bigint;
declare variable K bigint;
declare variable A integer;
declare variable N integer;
declare variable B1 integer;
declare variable B2 integer;
declare variable B3 integer;
declare variable AMB smallint;
begin
  KINDS = 0;
  N = 0;
  AMB = 0;
  -- by the barcode alone ("+ 0"): a batch's own samples are thousands, and values without a
  -- sample most of their table
  for select BP.ID, B.UDATUM from KV_BATCHLAB B join KV_BATCHPROBE BP on BP.BATCHLAB + 0 = B.ID
      where B.STATUS < 2 and B.UDATUM between :VUDATUM and :BUDATUM and BP.BARCODE = :ABARCODE and BP.STATUS = 0
        and exists(select 1 from KV_PROBE_AWERTE W where W.BATCHPROBE = BP.ID and W.PROBE + 0 is null)
      order by B.ID + 0, BP.ID + 0 into :BPID, :UD do begin
    K = 0;
    for select distinct W.ART from KV_PROBE_AWERTE W where W.BATCHPROBE = :BPID into :A do begin
      if (bin_and(KINDS, bin_shl(cast(1 as bigint), A)) <> 0) then AMB = 1;
      K = bin_or(K, bin_shl(cast(1 as bigint), A));
    end
    if (FIRST_UD is not null and UD <> FIRST_UD) then AMB = 1;
    if (AMB = 1) then leave;
    if (FIRST_UD is null) then FIRST_UD = UD;
    KINDS = bin_or(KINDS, K);
    N = N + 1;
    if (N = 1) then B1 = BPID;
    else if (N = 2) then B2 = BPID;
    else B3 = BPID;
  end
  if (AMB = 0 and N > 0) then
    update KV_PROBE_AWERTE W set W.PROBE = :APROBE where W.PROBE + 0 is null and W.BATCHPROBE in (:B1, :B2, :B3);
end)"));

    // Each kind is added to the set as soon as it is attached, so that a batch sample with two
    // values of one kind cannot give the tour sample both.
    kvProc_Text::Set(def, "KVP_PROBE_TO_MF_ANALYSE", QStringLiteral(R"(
(APROBE INTEGER, ABATCHPROBE INTEGER, AJOB INTEGER)
as
declare variable KINDS bigint;
declare variable A integer;
declare variable S smallint;
declare variable BC integer;
declare variable UD date;
declare variable WID integer;
declare variable XBP integer;
begin
  KINDS = 0;
  for select distinct W.ART from KV_PROBE_AWERTE W where W.PROBE = :APROBE into :A do
    KINDS = bin_or(KINDS, bin_shl(cast(1 as bigint), A));
  for select W.ID, W.ART from KV_PROBE_AWERTE W where W.BATCHPROBE = :ABATCHPROBE
      and W.PROBE is distinct from :APROBE order by W.BATCHPROBE, W.ID into :WID, :A do
    if (bin_and(KINDS, bin_shl(cast(1 as bigint), A)) = 0) then begin
      update KV_PROBE_AWERTE W set W.PROBE = :APROBE, W.JOB = :AJOB where W.ID = :WID;
      KINDS = bin_or(KINDS, bin_shl(cast(1 as bigint), A));
    end
  for select W.ART from KV_PROBE_AWERTE W where W.BATCHPROBE = :ABATCHPROBE and W.PROBE = :APROBE into :A do
    KINDS = bin_or(KINDS, bin_shl(cast(1 as bigint), A));
  S = null;
  select BP.STATUS, BP.BARCODE, B.UDATUM from KV_BATCHPROBE BP join KV_BATCHLAB B on B.ID = BP.BATCHLAB
    where BP.ID = :ABATCHPROBE into :S, :BC, :UD;
  if (S = 0) then
    for select BP.ID from KV_BATCHPROBE BP join KV_BATCHLAB B on B.ID = BP.BATCHLAB
        where BP.BARCODE = :BC and BP.STATUS = 0 and BP.ID <> :ABATCHPROBE and B.STATUS <= 8 and B.UDATUM = :UD
        -- sorted from the barcode's few rows, as below
        order by B.ID + 0, BP.ID + 0 into :XBP do
      for select W.ID, W.ART from KV_PROBE_AWERTE W where W.BATCHPROBE = :XBP and W.PROBE + 0 is null
          order by W.BATCHPROBE, W.ID into :WID, :A do
        if (bin_and(KINDS, bin_shl(cast(1 as bigint), A)) = 0) then begin
          update KV_PROBE_AWERTE W set W.PROBE = :APROBE, W.JOB = :AJOB where W.ID = :WID;
          KINDS = bin_or(KINDS, bin_shl(cast(1 as bigint), A));
        end
end)"));

    // Goes from each sample of the batch to the tour sample it is attached to, and from there to
    // the other batch samples with values on that tour sample. The first attached value by ID
    // decides which tour sample is followed. PID is cleared for each sample, or an unattached one
    // would repeat the links of the one before. A row comes out per value, so a batch can appear
    // many times and the asked batch can appear too; KVP_BATCHLAB_MF_ANALYSE removes both. Values
    // without a batch sample drop out, since a comparison with null is not true.
    kvProc_Text::Set(def, "KVP_BATCHLAB_MF_ANALYSE1", QStringLiteral(R"(
(ABATCHLAB INTEGER)
returns (BATCHLAB INTEGER)
as
declare variable BPID integer;
declare variable PID integer;
begin
  for select BP.ID from KV_BATCHPROBE BP where BP.BATCHLAB = :ABATCHLAB order by BP.BATCHLAB, BP.ID into :BPID do begin
    PID = null;
    select first 1 W.PROBE from KV_PROBE_AWERTE W where W.BATCHPROBE = :BPID and W.PROBE is not null
      order by W.BATCHPROBE, W.ID into :PID;
    if (PID is not null) then
      -- outer join: the sample's values lead, whatever the statistics
      for select X.BATCHLAB from KV_PROBE_AWERTE W left join KV_BATCHPROBE X on X.ID = W.BATCHPROBE
          where W.PROBE = :PID and W.BATCHPROBE <> :BPID and X.ID is not null into :BATCHLAB do
        suspend;
  end
end)"));

    // Reduces the raw links to one row per other batch: if the inner procedure returns 7, 7, 5 and
    // 9 for batch 5, the result is 7 and 9. Only direct links are followed; a batch that shares
    // samples with 7 but not with 5 is not listed. Without any link there is no row, so BATCHLAB
    // alone is never returned.
    kvProc_Text::Set(def, "KVP_BATCHLAB_MF_ANALYSE", QStringLiteral(R"(
(ABATCHLAB INTEGER)
returns (BATCHLAB INTEGER, BATCHLAB_W INTEGER)
as
begin
  BATCHLAB = ABATCHLAB;
  for select distinct X.BATCHLAB from KVP_BATCHLAB_MF_ANALYSE1(:ABATCHLAB) X where X.BATCHLAB <> :ABATCHLAB
      into :BATCHLAB_W do
    suspend;
end)"));

    // AWO is a set of bits: 1 searches open tour samples, 2 batch samples, 4 results; 0 or null
    // finds nothing. With both 1 and 2, the second part leaves out batch samples that have a tour
    // sample. The dates limit only the results: without BPDATUM it is the single day VPDATUM,
    // without VPDATUM that part is skipped. There TYP starts at 4 and becomes 5 with a tour sample
    // and 7 with a batch sample as well. Result columns keep their values after a suspend, so each
    // part must clear those it does not fill.
    kvProc_Text::Set(def, "KVP_FIND_BARCODE", QStringLiteral(R"(
(ABARCODE INTEGER, VPDATUM DATE, BPDATUM DATE, AWO SMALLINT)
returns (BARCODE INTEGER, LIEF_MOLK INTEGER, MOLKEREI INTEGER, TWAGEN INTEGER, BATCH_TW VARCHAR(30),
         TOUR_ID INTEGER, TOUR SMALLINT, PROBE INTEGER, PNR_TW INTEGER, BATCHLAB INTEGER, BATCH_LABOR VARCHAR(30),
         BATCHPROBE INTEGER, PNR_LAB INTEGER, PDATUM DATE, PZEIT TIME, UDATUM DATE, UERGEBNIS INTEGER, TYP SMALLINT)
as
declare variable N integer;
declare variable BPID integer;
declare variable PID integer;
declare variable PD timestamp;
begin
  if (BPDATUM is null) then BPDATUM = VPDATUM;
  if (AWO is null) then AWO = 0;
  BARCODE = ABARCODE;
  if (bin_and(AWO, 1) = 1) then
    for select P.ID, P.LIEF_MOLK, LM.MOLKEREI, T.TWAGEN, TW.BATCH_TW, T.ID, T.TOUR, P.PNR_TW, P.PDATUM
        from KV_TOUR T join KV_PROBE P on P.TOUR = T.ID left join KV_LIEF_MOLK LM on LM.ID = P.LIEF_MOLK
          left join KV_TWAGEN TW on TW.ID = T.TWAGEN
        -- "+ 0": through the barcode, not the null entries of the result's key (every sample of
        -- the years that never got a result)
        where T.STATUS < 3 and P.UERGEBNIS + 0 is null and P.BARCODE = :ABARCODE order by T.ID, P.ID
        into :PROBE, :LIEF_MOLK, :MOLKEREI, :TWAGEN, :BATCH_TW, :TOUR_ID, :TOUR, :PNR_TW, :PD do begin
      PDATUM = cast(PD as date);
      PZEIT = cast(PD as time);
      UERGEBNIS = null;
      N = 0;
      for select distinct W.BATCHPROBE from KV_PROBE_AWERTE W where W.PROBE = :PROBE and W.BATCHPROBE is not null
          into :BPID do begin
        N = N + 1;
        select BP.ID, BP.PNR_LAB, B.ID, B.BATCH_LABOR, B.UDATUM from KV_BATCHPROBE BP
          join KV_BATCHLAB B on B.ID = BP.BATCHLAB where BP.ID = :BPID
          into :BATCHPROBE, :PNR_LAB, :BATCHLAB, :BATCH_LABOR, :UDATUM;
        TYP = 1 + 2 * N;
        suspend;
      end
      if (N = 0) then begin
        BATCHPROBE = null; PNR_LAB = null; BATCHLAB = null; BATCH_LABOR = null; UDATUM = null;
        TYP = 1;
        suspend;
      end
    end
  if (bin_and(AWO, 2) = 2) then
    for select BP.ID, BP.PNR_LAB, B.ID, B.BATCH_LABOR, B.UDATUM from KV_BATCHLAB B
        join KV_BATCHPROBE BP on BP.BATCHLAB = B.ID where B.STATUS < 9 and BP.BARCODE = :ABARCODE
        -- sorted from the barcode's few rows ("+ 0"): in the batches' order the index of every
        -- batch's samples would be walked whole
        order by B.ID + 0, BP.ID + 0 into :BATCHPROBE, :PNR_LAB, :BATCHLAB, :BATCH_LABOR, :UDATUM do begin
      PID = null;
      select first 1 W.PROBE from KV_PROBE_AWERTE W where W.BATCHPROBE = :BATCHPROBE and W.PROBE is not null
        into :PID;
      if (PID is null) then begin
        PROBE = null; LIEF_MOLK = null; MOLKEREI = null; TWAGEN = null; BATCH_TW = null; TOUR_ID = null;
        TOUR = null; PNR_TW = null; PDATUM = null; PZEIT = null; UERGEBNIS = null;
        TYP = 2;
        suspend;
      end else if (bin_and(AWO, 1) = 0) then begin
        select P.ID, P.LIEF_MOLK, LM.MOLKEREI, T.TWAGEN, TW.BATCH_TW, T.ID, T.TOUR, P.PNR_TW, P.PDATUM, P.UERGEBNIS
          from KV_PROBE P left join KV_TOUR T on T.ID = P.TOUR left join KV_LIEF_MOLK LM on LM.ID = P.LIEF_MOLK
            left join KV_TWAGEN TW on TW.ID = T.TWAGEN
          where P.ID = :PID
          into :PROBE, :LIEF_MOLK, :MOLKEREI, :TWAGEN, :BATCH_TW, :TOUR_ID, :TOUR, :PNR_TW, :PD, :UERGEBNIS;
        PDATUM = cast(PD as date);
        PZEIT = cast(PD as time);
        TYP = 3;
        suspend;
      end
    end
  if (bin_and(AWO, 4) = 4 and VPDATUM is not null) then
    for select U.ID, U.LIEF_MOLK, LM.MOLKEREI, U.PDATUM from KV_UERGEBNIS U
        left join KV_LIEF_MOLK LM on LM.ID = U.LIEF_MOLK
        where U.BARCODE = :ABARCODE and U.PDATUM >= :VPDATUM and U.PDATUM < :BPDATUM + 1
        plan join (U index (IDX_KV_UERGEBNIS_BARCODE), LM index (PK_KV_LIEF_MOLK))
        order by U.PDATUM desc, U.ID desc into :UERGEBNIS, :LIEF_MOLK, :MOLKEREI, :PD do begin
      PDATUM = cast(PD as date);
      PZEIT = cast(PD as time);
      UDATUM = null;
      select first 1 X.UDATUM from KV_UERG_AWERTE X where X.UERGEBNIS = :UERGEBNIS and X.UDATUM is not null
        into :UDATUM;
      PROBE = null; TWAGEN = null; BATCH_TW = null; TOUR_ID = null; TOUR = null; PNR_TW = null;
      BATCHLAB = null; BATCH_LABOR = null; BATCHPROBE = null; PNR_LAB = null;
      TYP = 4;
      PID = null;
      select first 1 P.ID, T.ID, T.TOUR, T.TWAGEN, TW.BATCH_TW, P.PNR_TW from KV_PROBE P
        left join KV_TOUR T on T.ID = P.TOUR left join KV_TWAGEN TW on TW.ID = T.TWAGEN
        where P.UERGEBNIS = :UERGEBNIS order by P.UERGEBNIS, P.ID into :PID, :TOUR_ID, :TOUR, :TWAGEN, :BATCH_TW, :PNR_TW;
      if (PID is not null) then begin
        PROBE = PID;
        TYP = 5;
        BPID = null;
        select first 1 W.BATCHPROBE from KV_PROBE_AWERTE W where W.PROBE = :PID and W.BATCHPROBE is not null
          order by W.PROBE, W.ID into :BPID;
        if (BPID is not null) then begin
          select BP.ID, BP.PNR_LAB, B.ID, B.BATCH_LABOR from KV_BATCHPROBE BP join KV_BATCHLAB B on B.ID = BP.BATCHLAB
            where BP.ID = :BPID into :BATCHPROBE, :PNR_LAB, :BATCHLAB, :BATCH_LABOR;
          TYP = 7;
        end
      end
      suspend;
    end
end)"));
}

} // namespace kvProc_Lab
