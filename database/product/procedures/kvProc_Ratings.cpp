// Ratings: a rating month with its samples, release samples and means, the ratings of a period,
// the course of a notification, a supplier's last cell, germ and freezing-point values, and a
// dairy's results and sample means.
#include "database/product/procedures/kvProc_Lab.h"
#include "database/product/procedures/kvProc_Text.h"

namespace kvProc_Lab {

namespace {

// the columns of the dairy result lists after U_ID: those of the result view from UERGEBNIS_MW
// on, with the tanker file after BARCODE
QString dairyResultColumns()
{
    // The commas inside NUMERIC(9,1) and the like matter to columnNames, which splits this text at
    // each comma. The closing comma and blank are needed because the columns of ResultColumns()
    // follow directly. A name here must stay spelled as in the procedure bodies, where rows are
    // filled by name and not by position.
    const char *head = "UERGEBNIS_MW INTEGER, PMONAT DATE, PDATUM DATE, PZEIT TIME, UDATUM DATE, BARCODE_ID INTEGER, "
                       "BARCODE VARCHAR(8), TWAGEN KV_ID, BATCH_TW KV_BATCH_TW, TOUR_ID INTEGER, TOUR SMALLINT, "
                       "PNR_TW INTEGER, BATCHLAB INTEGER, BATCH_LABOR VARCHAR(30), PNR_LAB INTEGER, P_BKZ SMALLINT, "
                       "P_BGR SMALLINT, MMENGE NUMERIC(9,1), MMENGE_BKZ SMALLINT, MMENGE_BGR SMALLINT, FW NUMERIC(4,2), "
                       "TEMP NUMERIC(4,1), ";
    return QLatin1String(head) + ResultColumns() + QStringLiteral(", TYP SMALLINT");
}

// select of a result row into the dairy list's columns (U_ID for ID)
QString resultInto(const QString &source)
{
    // Both lists come from the same function and differ only in the prefix, so the n-th selected
    // column always meets the n-th target. Building one of them by hand would let values slide
    // into the wrong columns as soon as the result columns change.
    QString from = ResultColumnNames(QStringLiteral("X."));
    QString to = ResultColumnNames(QStringLiteral(":"));
    // Only the target is renamed; the source is still read as X.ID. The colon in the pattern keeps
    // longer names out: ":TOUR_ID, " does not contain ":ID, ", so it stays as it is. The pattern
    // also needs the comma and blank behind it, so ID must not become the last column.
    to.replace(QStringLiteral(":ID, "), QStringLiteral(":U_ID, "));
    // The text has no closing semicolon because the bodies use it as the head of a loop, "for ...
    // do". The alias X is set here and must match the "X." prefix of the column names.
    return QStringLiteral("select %1 from %2 X into %3").arg(from, source, to);
}

// The fields are cleared first because a PSQL select that finds no row leaves its targets
// unchanged, and inside the loops the supplier of the row before would then be shown again. It
// looks up by LIEF_MOLK, so it has to run after the result row has been fetched and before
// suspend. The left join keeps the number and LIEFERANT when there is no address.
const char *const supplierData =
    "L_NUMMER = null; LIEFERANT = null; L_NAME1 = null; L_PLZ = null; L_ORT = null;\n"
    "        select LM.LIEFERANT, LM.NUMMER, A.NAME1, A.PLZ, A.ORT from KV_LIEF_MOLK LM\n"
    "          left join KV_ADRESSE A on A.ID = LM.LIEFERANT where LM.ID = :LIEF_MOLK\n"
    "          into :LIEFERANT, :L_NUMMER, :L_NAME1, :L_PLZ, :L_ORT;";

// the last-values list: ZZ, ZZ_1 .. ZZ_7 and the month means
QString lastValueColumns(const char *g, const char *type, const char *dateType)
{
    // One call makes 16 columns. For ZZ these are LPDATUM_ZZ, ZZ, ZZ_1 to ZZ_7, ZZ_AMW, ZZ_AMW_1
    // to ZZ_AMW_5 and ZZ_MMW. The names are assigned by the statements of fillLast and
    // fillMonthMeans, so a change here has to be made there too.
    QStringList c;
    // The date has a type of its own because the GPKT group is declared with domains, KV_DATUM for
    // the date and KV_GPKT for the values, while ZZ and KZ use plain DATE and INTEGER.
    c << QStringLiteral("LPDATUM_%1 %2").arg(QLatin1String(g), QLatin1String(dateType));
    c << QStringLiteral("%1 %2").arg(QLatin1String(g), QLatin1String(type));
    // With the unnumbered column this gives eight places. The 7 has to agree with the loop in
    // fillLast and with its limit of 8.
    for (int i = 1; i <= 7; ++i)
        c << QStringLiteral("%1_%2 %3").arg(QLatin1String(g)).arg(i).arg(QLatin1String(type));
    c << QStringLiteral("%1_AMW %2").arg(QLatin1String(g), QLatin1String(type));
    // Five earlier months plus the current one. The 5 has to agree with the loop in fillMonthMeans
    // and with the "-5 month" in KVP_I_LIEF_ZZ_KZ.
    for (int i = 1; i <= 5; ++i)
        c << QStringLiteral("%1_AMW_%2 %3").arg(QLatin1String(g)).arg(i).arg(QLatin1String(type));
    // MMW exists for the current month only; there are no numbered columns for the earlier months.
    c << QStringLiteral("%1_MMW %2").arg(QLatin1String(g), QLatin1String(type));
    return c.join(QStringLiteral(", "));
}

// fills G, G_1 .. G_7 with value v in the n-th place (newest first)
QString fillLast(const char *g, const char *v, const char *n)
{
    // Generates PSQL, not a result: v and n are names of PSQL variables, the value just read and
    // the counter of places already filled. The statement also reads PD, the sample date, which
    // the surrounding loop must have fetched.
    QStringList c;
    // Place 0 is the newest value, so the date of the last sample is taken here and nowhere else
    // in this chain.
    c << QStringLiteral("if (%1 = 0) then begin LPDATUM_%2 = PD; %2 = %3; end").arg(QLatin1String(n), QLatin1String(g), QLatin1String(v));
    // The number fills both %2 marks, so the tested count and the column suffix cannot differ: for
    // NZ, 3, ZZ and Z the text is "if (NZ = 3) then ZZ_3 = Z;".
    for (int i = 1; i <= 7; ++i)
        c << QStringLiteral("if (%1 = %2) then %3_%2 = %4;").arg(QLatin1String(n)).arg(i).arg(QLatin1String(g), QLatin1String(v));
    // A null value takes no place and does not move the counter, so each group counts for itself.
    // The values 210, null, 180 give ZZ = 210, ZZ_1 = 180 and a counter of 2. The counter is
    // raised after the whole else chain, so one value fills one place, and from the ninth value on
    // nothing is stored.
    return QStringLiteral("if (%1 is not null and %2 < 8) then begin\n        %3\n        %2 = %2 + 1;\n      end")
        .arg(QLatin1String(v), QLatin1String(n), c.join(QStringLiteral("\n        else ")));
}

QString fillMonthMeans()
{
    QStringList c;
    // The MMW columns are set in this branch alone; ZM, KM and GM of earlier months are read but
    // not kept.
    c << QStringLiteral("if (I = 0) then begin ZZ_AMW = ZA; ZZ_MMW = ZM; KZ_AMW = KA; KZ_MMW = KM; GPKT_AMW = GA; GPKT_MMW = GM; end");
    for (int i = 1; i <= 5; ++i)
        c << QStringLiteral("if (I = %1) then begin ZZ_AMW_%1 = ZA; KZ_AMW_%1 = KA; GPKT_AMW_%1 = GA; end").arg(i);
    return c.join(QStringLiteral("\n    else "));
}

// the names of a column declaration list
QString columnNames(const QString &declared)
{
    QStringList n;
    // Splitting at commas also cuts types such as NUMERIC(4,2): "FW NUMERIC(4,2)" becomes "FW
    // NUMERIC(4" and "2)". The second piece starts with a digit and is skipped, and the first word
    // of the other is the name FW.
    for (const QString &c : declared.split(QLatin1Char(',')))
        if (!c.trimmed().isEmpty() && !c.trimmed().front().isDigit())
            n << c.trimmed().section(QLatin1Char(' '), 0, 0);
    // The list goes only into the comments at the head of the generated bodies, where it shows the
    // column order to a reader of the database.
    return n.join(QStringLiteral(", "));
}

} // namespace

// KVP_I_LIEF_ZZ_KZ reads the first two procedures by column name, so renaming their outputs breaks
// it. KVP_I_BEWERTUNG_MW returns one row per rating, newest month first. Its dates are moved to
// the first of their month; a start without an end means that one month, and without a start the
// end is ignored. HEMM_ANZ counts the linked samples with bit 512 in AART and a value of 1, and is
// null instead of 0. Missing A means for GPKT are filled from the plain ones.
void FillRatings(THvsIBDef &def)
{
    // Samples come first, then the KV_LIEF_FPROBE rows (DTYP 0), then the means (DTYP 3 to 6),
    // which need a rating and at least one row before them. Linked samples from before the month
    // get DTYP 1 and ATYP 3, the others DTYP 2 and ATYP 1. The bits of AART decide which values
    // count: 98 is 64 + 32 + 2, so KEIME, ZELLEN and FETT stay while EIW, LAKT, FFT, GPKT and HEMM
    // become null. DTYP 4 and 6 appear only if a GMW value is present and differs from its MW
    // value.
    kvProc_Text::Set(def, "KVP_I_BEWERTUNG", QStringLiteral(R"(
(ALIEF_MOLK INTEGER, ABDATUM DATE)
returns (PDATUM DATE, DTYP SMALLINT, ATYP SMALLINT, P_BKZ SMALLINT, BARCODE VARCHAR(8), MMENGE NUMERIC(9,1),
         FW NUMERIC(4,2), TEMP NUMERIC(4,1), PH NUMERIC(4,2), FETT NUMERIC(9,2), EIW NUMERIC(9,2), LAKT NUMERIC(9,2),
         FFT NUMERIC(9,2), LAKT_ART SMALLINT, LAKT_FFT NUMERIC(9,2), ZELLEN INTEGER, KEIME INTEGER,
         GPKT NUMERIC(9,3), HEMM SMALLINT, HARN INTEGER)
as
declare variable MA date;
declare variable ME date;
declare variable BEW integer;
declare variable U integer;
declare variable K bigint;
declare variable N integer;
declare variable HN integer;
declare variable HP smallint;
declare variable LA smallint;
declare variable B_FETT numeric(9,2);
declare variable B_EIW numeric(9,2);
declare variable B_LAKT numeric(9,2);
declare variable B_FFT numeric(9,2);
declare variable B_ZELLEN integer;
declare variable B_KEIME integer;
declare variable B_GPKT numeric(9,3);
declare variable B_HARN integer;
declare variable G_ZELLEN integer;
declare variable G_KEIME integer;
declare variable G_GPKT numeric(9,3);
declare variable A_ZELLEN integer;
declare variable A_KEIME integer;
declare variable A_GPKT numeric(9,3);
declare variable GA_ZELLEN integer;
declare variable GA_KEIME integer;
declare variable GA_GPKT numeric(9,3);
begin
  if (ABDATUM is null) then exit;
  MA = dateadd(1 - extract(day from ABDATUM) day to ABDATUM);
  ME = dateadd(1 month to MA) - 1;
  BEW = null;
  select B.ID, B.MW_FETT, B.MW_EIW, B.MW_LAKT, B.MW_FFT, B.MW_ZELLEN, B.MW_KEIME, B.MW_GPKT, B.MW_HARN,
         B.GMW_ZELLEN, B.GMW_KEIME, B.GMW_GPKT, B.MW_ZELLEN_A, B.MW_KEIME_A, B.MW_GPKT_A,
         B.GMW_ZELLEN_A, B.GMW_KEIME_A, B.GMW_GPKT_A
    from KV_BEWERTUNG B where B.LIEF_MOLK = :ALIEF_MOLK and B.BDATUM = :MA
    into :BEW, :B_FETT, :B_EIW, :B_LAKT, :B_FFT, :B_ZELLEN, :B_KEIME, :B_GPKT, :B_HARN,
         :G_ZELLEN, :G_KEIME, :G_GPKT, :A_ZELLEN, :A_KEIME, :A_GPKT, :GA_ZELLEN, :GA_KEIME, :GA_GPKT;
  N = 0;
  HN = 0;
  HP = 0;
  LA = null;
  if (BEW is not null) then
    -- outer join: the rating's links lead, whatever the statistics (every link has its result)
    for select BP.UERGEBNIS, BP.AART from KV_BEW_PROBE BP left join KV_UERGEBNIS R on R.ID = BP.UERGEBNIS
        where BP.BEWERTUNG = :BEW order by R.PDATUM, R.ID into :U, :K do
      for select X.PDATUM, X.P_BKZ, X.BARCODE, X.MMENGE, X.FW, X.TEMP, X.PH, X.FETT, X.EIW, X.LAKT, X.FFT,
                 X.LAKT_ART, X.LAKT_FFT, X.ZELLEN, X.KEIME, X.GPKT, X.HEMM, X.HARN
          from KVP_I_UERGEBNIS(:U, null, null, null, 1, 0) X
          into :PDATUM, :P_BKZ, :BARCODE, :MMENGE, :FW, :TEMP, :PH, :FETT, :EIW, :LAKT, :FFT,
               :LAKT_ART, :LAKT_FFT, :ZELLEN, :KEIME, :GPKT, :HEMM, :HARN do begin
        if (PDATUM >= MA) then begin
          DTYP = 2;
          ATYP = 1;
        end else begin
          DTYP = 1;
          ATYP = 3;
          FW = null;
          PH = null;
          HARN = null;
        end
        if (bin_and(K, 2) = 0) then FETT = null;
        if (bin_and(K, 4) = 0) then EIW = null;
        if (bin_and(K, 8) = 0) then LAKT = null;
        if (bin_and(K, 16) = 0) then FFT = null;
        if (bin_and(K, 24) = 0) then LAKT_FFT = null;
        if (bin_and(K, 32) = 0) then ZELLEN = null;
        if (bin_and(K, 64) = 0) then KEIME = null;
        if (bin_and(K, 256) = 0) then GPKT = null;
        if (bin_and(K, 512) = 0) then HEMM = null;
        if (HEMM is not null) then begin
          HN = HN + 1;
          if (HEMM = 1) then HP = 1;
        end
        LA = LAKT_ART;
        N = N + 1;
        suspend;
      end
  for select F.PDATUM, F.ZELLEN, F.KEIME from KV_LIEF_FPROBE F
      where F.LIEF_MOLK = :ALIEF_MOLK and F.PDATUM between :MA and :ME order by F.PDATUM, F.ID
      into :PDATUM, :ZELLEN, :KEIME do begin
    DTYP = 0; ATYP = 1; P_BKZ = 9;
    BARCODE = null; MMENGE = null; FW = null; TEMP = null; PH = null; FETT = null; EIW = null; LAKT = null;
    FFT = null; LAKT_FFT = null; GPKT = null; HEMM = null; HARN = null;
    N = N + 1;
    suspend;
  end
  if (BEW is not null and N > 0) then begin
    PDATUM = ME; P_BKZ = null; BARCODE = null; MMENGE = null; FW = null; TEMP = null; PH = null;
    DTYP = 3;
    ATYP = 2;
    FETT = B_FETT; EIW = B_EIW; LAKT = B_LAKT; FFT = B_FFT; ZELLEN = B_ZELLEN; KEIME = B_KEIME;
    GPKT = B_GPKT; HARN = B_HARN;
    LAKT_ART = LA;
    if (LA = 1) then LAKT_FFT = LAKT; else LAKT_FFT = FFT;
    HEMM = null;
    if (HN > 0) then HEMM = HP;
    suspend;
    FETT = null; EIW = null; LAKT = null; FFT = null; LAKT_FFT = null; GPKT = null; HEMM = null; HARN = null;
    if ((G_ZELLEN is not null and G_ZELLEN is distinct from B_ZELLEN) or (G_KEIME is not null and G_KEIME is distinct from B_KEIME)
        or (G_GPKT is not null and G_GPKT is distinct from B_GPKT)) then begin
      DTYP = 4;
      ZELLEN = G_ZELLEN; KEIME = G_KEIME; GPKT = G_GPKT;
      suspend;
    end
    DTYP = 5;
    ZELLEN = A_ZELLEN; KEIME = A_KEIME; GPKT = A_GPKT;
    suspend;
    if ((GA_ZELLEN is not null and GA_ZELLEN is distinct from A_ZELLEN) or (GA_KEIME is not null and GA_KEIME is distinct from A_KEIME)
        or (GA_GPKT is not null and GA_GPKT is distinct from A_GPKT)) then begin
      DTYP = 6;
      ZELLEN = GA_ZELLEN; KEIME = GA_KEIME; GPKT = GA_GPKT;
      suspend;
    end
  end
end)"));

    // ID is an INTEGER: rating numbers outgrow a SMALLINT.
    kvProc_Text::Set(def, "KVP_I_BEWERTUNG_MW", QStringLiteral(R"(
(ALIEF_MOLK INTEGER, ABDATUMVON DATE, ABDATUMBIS DATE)
returns (ID INTEGER, BEW_STATUS SMALLINT, LIEF_MOLK INTEGER, BDATUM DATE, LAKT_ART SMALLINT, MW_FETT NUMERIC(9,2),
         MW_EIW NUMERIC(9,2), MW_LAKT NUMERIC(9,2), MW_FFT NUMERIC(9,2), MW_LAKT_FFT NUMERIC(9,2), MW_HARN INTEGER,
         GMW_ZELLEN_A INTEGER, GMW_ZELLEN INTEGER, MW_ZELLEN_A INTEGER, MW_ZELLEN INTEGER, GMW_KEIME_A INTEGER,
         GMW_KEIME INTEGER, MW_KEIME_A INTEGER, MW_KEIME INTEGER, MW_GPKT_A NUMERIC(9,3), MW_GPKT NUMERIC(9,3),
         GMW_GPKT_A NUMERIC(9,3), GMW_GPKT NUMERIC(9,3), HEMM_ANZ SMALLINT, GT_KLASSE SMALLINT, BEZ_KLASSE SMALLINT,
         S_KLASSE SMALLINT, ZZ_ABZUG SMALLINT, BEW_PROBEN SMALLINT, N_ZZ SMALLINT, N_KZ SMALLINT)
as
declare variable VON date;
declare variable BIS date;
declare variable M integer;
declare variable K bigint;
declare variable H numeric(9,4);
begin
  VON = null;
  BIS = null;
  if (ABDATUMVON is not null) then begin
    VON = dateadd(1 - extract(day from ABDATUMVON) day to ABDATUMVON);
    BIS = VON;
    if (ABDATUMBIS is not null) then BIS = dateadd(1 - extract(day from ABDATUMBIS) day to ABDATUMBIS);
  end
  M = null;
  select LM.MOLKEREI from KV_LIEF_MOLK LM where LM.ID = :ALIEF_MOLK into :M;
  LAKT_ART = 1;
  if (exists(select 1 from KVP_I_PUEBERN_ART(1, :M) X where X.ART = 4 and X.AKTIV = 1)) then LAKT_ART = 0;
  for select B.ID, B.BEW_STATUS, B.LIEF_MOLK, B.BDATUM, B.MW_FETT, B.MW_EIW, B.MW_LAKT, B.MW_FFT, B.MW_HARN,
             B.GMW_ZELLEN_A, B.GMW_ZELLEN, B.MW_ZELLEN_A, B.MW_ZELLEN, B.GMW_KEIME_A, B.GMW_KEIME, B.MW_KEIME_A,
             B.MW_KEIME, B.MW_GPKT_A, B.MW_GPKT, B.GMW_GPKT_A, B.GMW_GPKT, B.GT_KLASSE, B.BEZ_KLASSE, B.S_KLASSE,
             B.ZZ_ABZUG, B.N_ZZ, B.N_KZ
      from KV_BEWERTUNG B where B.LIEF_MOLK = :ALIEF_MOLK
        and B.BDATUM between coalesce(:VON, date '0001-01-01') and coalesce(:BIS, date '9999-12-31')
      -- the months bound the index whether given or not ("or" with a missing month reads every rating);
      -- sorted from the membership's months: "order by BDATUM desc" alone walks every rating's month
      plan (B index (IDX_KV_BEWERTUNG_LIEF_BDATUM))
      order by B.LIEF_MOLK desc, B.BDATUM desc
      into :ID, :BEW_STATUS, :LIEF_MOLK, :BDATUM, :MW_FETT, :MW_EIW, :MW_LAKT, :MW_FFT, :MW_HARN,
           :GMW_ZELLEN_A, :GMW_ZELLEN, :MW_ZELLEN_A, :MW_ZELLEN, :GMW_KEIME_A, :GMW_KEIME, :MW_KEIME_A,
           :MW_KEIME, :MW_GPKT_A, :MW_GPKT, :GMW_GPKT_A, :GMW_GPKT, :GT_KLASSE, :BEZ_KLASSE, :S_KLASSE,
           :ZZ_ABZUG, :N_ZZ, :N_KZ do begin
    BEW_PROBEN = 0;
    HEMM_ANZ = 0;
    if (LAKT_ART = 1) then MW_LAKT_FFT = MW_LAKT; else MW_LAKT_FFT = MW_FFT;
    if (MW_GPKT_A is null) then MW_GPKT_A = MW_GPKT;
    if (GMW_GPKT_A is null) then GMW_GPKT_A = GMW_GPKT;
    for select BP.AART, (select W.WERT from KV_UERG_AWERTE W where W.UERGEBNIS = BP.UERGEBNIS and W.ART = 9)
        from KV_BEW_PROBE BP where BP.BEWERTUNG = :ID into :K, :H do begin
      BEW_PROBEN = 1;
      if (bin_and(K, 512) <> 0 and H = 1) then HEMM_ANZ = HEMM_ANZ + 1;
    end
    if (HEMM_ANZ = 0) then HEMM_ANZ = null;
    suspend;
  end
end)"));

    // Returns at most one row, and none if the month has no rating or both states are 1 or less. F
    // is set to 0 before each select because a missing row leaves it unchanged. With state 11 or
    // 12, the first loop goes back while both states stay the same. The second collects the
    // course: N_ZZ of 4 in June, 3 in May and 2 in April gives NZZ_MW3 from June, NZZ_MW2 from
    // May, and NZZ_MW1 and NZZ_BEGINN from April. A month without a rating counts as state 0.
    kvProc_Text::Set(def, "KVP_I_NOTIFIZIERUNG", QStringLiteral(R"(
(ALIEF_MOLK INTEGER, ABDATUM DATE)
returns (LIEF_MOLK INTEGER, NZZ_BEGINN DATE, NZZ_MW1 INTEGER, NZZ_MW2 INTEGER, NZZ_MW3 INTEGER, NZZ_AKT_MW INTEGER,
         NZZ_AKT INTEGER, NKZ_BEGINN DATE, NKZ_MW1 INTEGER, NKZ_MW2 INTEGER, NKZ_MW3 INTEGER, NKZ_AKT_MW INTEGER,
         NKZ_AKT INTEGER)
as
declare variable MA date;
declare variable F smallint;
declare variable ZMW integer;
declare variable KMW integer;
declare variable NZ smallint;
declare variable NK smallint;
declare variable RM date;
declare variable RZMW integer;
declare variable RKMW integer;
declare variable RNZ smallint;
declare variable RNK smallint;
declare variable XM date;
declare variable XZ integer;
declare variable XK integer;
declare variable XNZ smallint;
declare variable XNK smallint;
declare variable I integer;
begin
  LIEF_MOLK = ALIEF_MOLK;
  if (ABDATUM is null) then exit;
  MA = dateadd(1 - extract(day from ABDATUM) day to ABDATUM);
  F = 0;
  select 1, B.MW_ZELLEN, B.MW_KEIME, B.N_ZZ, B.N_KZ from KV_BEWERTUNG B
    where B.LIEF_MOLK = :ALIEF_MOLK and B.BDATUM = :MA into :F, :ZMW, :KMW, :NZ, :NK;
  if (F = 0) then exit;
  RM = MA; RZMW = ZMW; RKMW = KMW; RNZ = NZ; RNK = NK;
  if (NZ in (11, 12) or NK in (11, 12)) then
    while (1 = 1) do begin
      XM = dateadd(-1 month to RM);
      F = 0;
      select 1, B.MW_ZELLEN, B.MW_KEIME, B.N_ZZ, B.N_KZ from KV_BEWERTUNG B
        where B.LIEF_MOLK = :ALIEF_MOLK and B.BDATUM = :XM into :F, :XZ, :XK, :XNZ, :XNK;
      if (F = 1 and XNZ is not distinct from NZ and XNK is not distinct from NK) then begin
        RM = XM; RZMW = XZ; RKMW = XK; RNZ = XNZ; RNK = XNK;
      end else
        leave;
    end
  if (coalesce(NZ, 0) <= 1 and coalesce(NK, 0) <= 1) then exit;
  if (NZ > 1) then begin
    NZZ_AKT = NZ;
    NZZ_AKT_MW = ZMW;
  end
  if (NK > 1) then begin
    NKZ_AKT = NK;
    NKZ_AKT_MW = KMW;
  end
  I = 1;
  XNZ = RNZ;
  XNK = RNK;
  while ((I < coalesce(RNZ, 0) or I < coalesce(RNK, 0)) and (coalesce(XNZ, 0) > 1 or coalesce(XNK, 0) > 1)) do begin
    if (I = 1) then begin
      XM = RM; XZ = RZMW; XK = RKMW; XNZ = RNZ; XNK = RNK;
    end else begin
      XM = dateadd(-(I - 1) month to MA);
      XZ = 0; XK = 0; XNZ = 0; XNK = 0;
      select B.MW_ZELLEN, B.MW_KEIME, B.N_ZZ, B.N_KZ from KV_BEWERTUNG B
        where B.LIEF_MOLK = :ALIEF_MOLK and B.BDATUM = :XM into :XZ, :XK, :XNZ, :XNK;
    end
    if (NZZ_BEGINN is null) then begin
      if (XNZ in (2, 5)) then begin NZZ_BEGINN = XM; NZZ_MW1 = XZ; end
      else if (XNZ in (3, 6)) then NZZ_MW2 = XZ;
      else if (XNZ in (4, 7)) then NZZ_MW3 = XZ;
    end
    if (NKZ_BEGINN is null) then begin
      if (XNK in (2, 5)) then begin NKZ_BEGINN = XM; NKZ_MW1 = XK; end
      else if (XNK in (3, 6)) then NKZ_MW2 = XK;
      else if (XNK in (4, 7)) then NKZ_MW3 = XK;
    end
    I = I + 1;
  end
  suspend;
end)"));

    // The values come only from the asked month's rows with ATYP 1, read newest first because
    // fillLast numbers them in reading order. The second loop adds the means of up to six months.
    // While a last date is missing it also searches that month's samples; as the months arrive
    // newest first, the first hit is the latest. This sets the date alone, so LPDATUM_ZZ can be
    // filled while ZZ is null. Without any of the three dates no row is returned, even if there
    // are means.
    kvProc_Text::Set(def, "KVP_I_LIEF_ZZ_KZ", QStringLiteral(R"(
(ALIEF_MOLK INTEGER, ADATUM DATE)
returns (LIEF_MOLK INTEGER, BDATUM DATE, %1, %2, %3)
as
declare variable PD date;
declare variable Z integer;
declare variable K integer;
declare variable G numeric(9,3);
declare variable NZ integer;
declare variable NK integer;
declare variable NG integer;
declare variable XB date;
declare variable I integer;
declare variable ZA integer;
declare variable ZM integer;
declare variable KA integer;
declare variable KM integer;
declare variable GA numeric(9,3);
declare variable GM numeric(9,3);
begin
  /* Columns in this order (read by name): LIEF_MOLK, BDATUM, %8 */
  if (ADATUM is null) then exit;
  LIEF_MOLK = ALIEF_MOLK;
  BDATUM = dateadd(1 - extract(day from ADATUM) day to ADATUM);
  NZ = 0;
  NK = 0;
  NG = 0;
  for select X.PDATUM, X.ZELLEN, X.KEIME, X.GPKT from KVP_I_BEWERTUNG(:ALIEF_MOLK, :BDATUM) X where X.ATYP = 1
      order by X.PDATUM desc into :PD, :Z, :K, :G do begin
      %4
      %5
      %6
  end
  for select X.BDATUM, X.MW_ZELLEN_A, X.MW_ZELLEN, X.MW_KEIME_A, X.MW_KEIME, X.MW_GPKT_A, X.MW_GPKT
      from KVP_I_BEWERTUNG_MW(:ALIEF_MOLK, dateadd(-5 month to :BDATUM), :BDATUM) X
      into :XB, :ZA, :ZM, :KA, :KM, :GA, :GM do begin
    I = (extract(year from BDATUM) * 12 + extract(month from BDATUM)) - (extract(year from XB) * 12 + extract(month from XB));
    %7
    if (LPDATUM_ZZ is null or LPDATUM_KZ is null or LPDATUM_GPKT is null) then
      for select X.PDATUM, X.ZELLEN, X.KEIME, X.GPKT from KVP_I_BEWERTUNG(:ALIEF_MOLK, :XB) X where X.ATYP = 1
          order by X.PDATUM desc into :PD, :Z, :K, :G do begin
        if (LPDATUM_ZZ is null and Z is not null) then LPDATUM_ZZ = PD;
        if (LPDATUM_KZ is null and K is not null) then LPDATUM_KZ = PD;
        if (LPDATUM_GPKT is null and G is not null) then LPDATUM_GPKT = PD;
      end
  end
  if (LPDATUM_ZZ is not null or LPDATUM_KZ is not null or LPDATUM_GPKT is not null) then suspend;
end)").arg(lastValueColumns("ZZ", "INTEGER", "DATE"), lastValueColumns("KZ", "INTEGER", "DATE"),
           lastValueColumns("GPKT", "KV_GPKT", "KV_DATUM"), fillLast("ZZ", "Z", "NZ"), fillLast("KZ", "K", "NK"),
           fillLast("GPKT", "G", "NG"), fillMonthMeans(),
           columnNames(lastValueColumns("ZZ", "INTEGER", "DATE") + QStringLiteral(", ") + lastValueColumns("KZ", "INTEGER", "DATE")
                       + QStringLiteral(", ") + lastValueColumns("GPKT", "KV_GPKT", "KV_DATUM"))));

    // Shared by the two dairy procedures as their returns list, so both have the same columns in
    // the same order. The supplier fields other than LIEF_MOLK are filled by supplierData.
    const QString cols = QStringLiteral("LIEF_MOLK INTEGER, LIEFERANT INTEGER, L_NUMMER INTEGER, L_NAME1 VARCHAR(50), "
                                        "L_PLZ VARCHAR(8), L_ORT VARCHAR(50), U_ID KV_ID, ") + dairyResultColumns();
    // XU is not an output but a variable that both bodies must declare and set in an outer loop
    // before this select runs.
    const QString row = resultInto(QStringLiteral("KVP_I_UERGEBNIS(:XU, null, null, null, null, 2)"));
    // A job number of 0 counts as not given. Comparing with null is never true, so only the given
    // job matches in the "or". The job branch ends with exit, so dates matter only without a job.
    // There, results are found by sample date, starting DIFF days before AUDATUM but at least 4: a
    // setting of 2 and the 10th start at the 6th. The exists then demands a value with UDATUM in
    // the asked period. TWAGEN and BATCH_TW are cleared first, since a result without a tour would
    // keep those of the row before.
    kvProc_Text::Set(def, "KVP_I_MOLK_UERG", QStringLiteral(R"(
(AADRESSE INTEGER, AVERARBJOB INTEGER, ADRUCKJOB INTEGER, AUDATUM DATE, AUDATUMBIS DATE)
returns (%1)
as
declare variable TID integer;
declare variable XU integer;
declare variable XLM integer;
declare variable XTW integer;
declare variable XBTW varchar(30);
declare variable D date;
declare variable DIFF integer;
begin
  /* Columns in this order (read by name): %4 */
  if (AVERARBJOB = 0) then AVERARBJOB = null;
  if (ADRUCKJOB = 0) then ADRUCKJOB = null;
  if (AUDATUMBIS is null) then AUDATUMBIS = AUDATUM;
  if (AVERARBJOB is not null or ADRUCKJOB is not null) then begin
    for select T.ID, T.TWAGEN, TW.BATCH_TW from KV_TOUR T left join KV_TWAGEN TW on TW.ID = T.TWAGEN
        where T.MOLKEREI = :AADRESSE and (T.VERARBJOB = :AVERARBJOB or T.DRUCKJOB = :ADRUCKJOB) order by T.ID + 0
        into :TID, :XTW, :XBTW do
      for select P.UERGEBNIS from KV_PROBE P where P.TOUR = :TID and P.UERGEBNIS is not null
          order by P.PNR_TW, P.ID into :XU do
        for %2 do begin
          TWAGEN = XTW;
          BATCH_TW = XBTW;
          %3
          suspend;
        end
    exit;
  end
  if (AUDATUM is null) then exit;
  DIFF = null;
  select L.DIFF_PROBENAHME from KV_LABOR L where L.ID = 1 into :DIFF;
  if (DIFF is null or DIFF < 4) then DIFF = 4;
  D = AUDATUM - DIFF;
  for select L.LIEF_MOLK from KVP_ID_LIEFERANTEN(:AADRESSE, 0, :AUDATUM, :AUDATUMBIS, 0) L
      order by L.NUMMER into :XLM do
    for select U.ID from KV_UERGEBNIS U where U.LIEF_MOLK = :XLM and U.PDATUM >= :D and U.PDATUM < :AUDATUMBIS + 1
        and exists(select 1 from KV_UERG_AWERTE W where W.UERGEBNIS = U.ID and W.UDATUM between :AUDATUM and :AUDATUMBIS)
        plan (U order IDX_KV_UERGEBNIS_LIEF_PD_DESC)
        order by U.PDATUM desc, U.ID desc into :XU do
      for %2 do begin
        TWAGEN = null;
        BATCH_TW = null;
        select T.TWAGEN, TW.BATCH_TW from KV_TOUR T left join KV_TWAGEN TW on TW.ID = T.TWAGEN
          where T.ID = :TOUR_ID into :TWAGEN, :BATCH_TW;
        %3
        suspend;
      end
end)").arg(cols, row, QLatin1String(supplierData), columnNames(cols)));

    // With a job, XU is the number of the mean result, not of a sample. The grouping returns each
    // mean once: three samples pointing to mean 70 give one pass for 70. Since these samples may
    // come from several tours, min picks one TWAGEN, the lowest. Without a job, the results with
    // P_BKZ 5 sampled on APDATUM are listed by supplier number, and TWAGEN and BATCH_TW stay null.
    // The upper limit "< APDATUM + 1" takes in the whole day.
    kvProc_Text::Set(def, "KVP_I_MOLK_GMW", QStringLiteral(R"(
(AMOLKEREI INTEGER, AVERARBJOB INTEGER, ADRUCKJOB INTEGER, APDATUM DATE)
returns (%1)
as
declare variable XU integer;
declare variable XLM integer;
declare variable XTW integer;
declare variable XBTW varchar(30);
begin
  /* Columns in this order (read by name): %4 */
  if (AVERARBJOB = 0) then AVERARBJOB = null;
  if (ADRUCKJOB = 0) then ADRUCKJOB = null;
  if (AVERARBJOB is not null or ADRUCKJOB is not null) then begin
    -- outer joins: the job's tours lead, whatever the statistics (the where drops the rows
    -- without a result in a mean)
    for select R.UERGEBNIS_MW, min(T.TWAGEN) from KV_TOUR T left join KV_PROBE P on P.TOUR = T.ID
        left join KV_UERGEBNIS R on R.ID = P.UERGEBNIS
        where T.MOLKEREI = :AMOLKEREI and (T.VERARBJOB = :AVERARBJOB or T.DRUCKJOB = :ADRUCKJOB)
          and R.UERGEBNIS_MW is not null
        group by R.UERGEBNIS_MW order by R.UERGEBNIS_MW into :XU, :XTW do
      for %2 do begin
        TWAGEN = XTW;
        BATCH_TW = null;
        select TW.BATCH_TW from KV_TWAGEN TW where TW.ID = :XTW into :BATCH_TW;
        %3
        suspend;
      end
    exit;
  end
  if (APDATUM is null) then exit;
  for select L.LIEF_MOLK from KVP_ID_LIEFERANTEN(:AMOLKEREI, 0, :APDATUM, :APDATUM, 0) L
      order by L.NUMMER into :XLM do
    for select U.ID from KV_UERGEBNIS U where U.LIEF_MOLK = :XLM and U.P_BKZ = 5
        and U.PDATUM >= :APDATUM and U.PDATUM < :APDATUM + 1 plan (U order IDX_KV_UERGEBNIS_LIEF_PD_DESC)
        order by U.PDATUM desc, U.ID desc into :XU do
      for %2 do begin
        TWAGEN = null;
        BATCH_TW = null;
        %3
        suspend;
      end
end)").arg(cols, row, QLatin1String(supplierData), columnNames(cols)));
}

} // namespace kvProc_Lab
