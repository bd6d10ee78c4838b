// Addresses with their type and display numbers, dairy master data, and the effective settings:
// laboratory defaults, replaced by a dairy's and a supplier's own values.
#include "database/product/procedures/kvProc_Settings.h"
#include "database/product/procedures/kvProc_Text.h"

namespace kvProc_Settings {

namespace {
// The nine values a dairy may set apart from the laboratory.
const char *const dairyValues[] = {"GPKT_STORNO", "GPKT_STORNO_GW", "GPKT_FW_GW", "FP_STORNO", "FP_STORNO_INH",
                                   "FP_STORNO_KZ", "TW_TYP_LNR", "WBRIEF_VERSAND", "IBRIEF_VERSAND"};

// Builds the text of KVP_I_LABOR_MOLK_EINST from one name list, so that the select columns, the
// into targets and the fallback lines for the nine shared values stay in step. The returns clause
// is the exception: it is written out by hand, so a name added to dairyValues must be added there
// too, plain and with M_, at the matching position.
QString laborMolkEinst()
{
    QStringList labCols, labVars, dairyCols, dairyVars, fallback;
    for (const char *c : dairyValues) {
        const QString n = QString::fromLatin1(c);
        dairyCols << n;
        // The column has the same name in KV_LABOR and KV_MOLKEREI; only the output variable
        // carries M_, which keeps both values side by side in one row.
        dairyVars << QStringLiteral(":M_") + n;
        // FP_STORNO, for example, gives "M_FP_STORNO = coalesce(M_FP_STORNO, FP_STORNO);". Only
        // null falls back to the laboratory, so a 0 stored at the dairy counts as its own value.
        fallback << QStringLiteral("    M_%1 = coalesce(M_%1, %1);").arg(n);
    }
    for (const QString &n : dairyCols)
        labCols << n;
    // Index 7 places the laboratory-only column between TW_TYP_LNR and WBRIEF_VERSAND, where the
    // returns clause has it. It goes into the copy, not into dairyCols, because KV_MOLKEREI is not
    // asked for this value.
    labCols.insert(7, QStringLiteral("BATCHLAB_EINLESEN"));
    for (const QString &n : labCols)
        labVars << QStringLiteral(":") + n;
    // The full target list is 1 + 10 + 9 + 2 = 22 variables. It receives a "select *" from the
    // procedure itself, which assigns by position, so the order has to equal that of the returns
    // clause.
    QStringList allOut = {QStringLiteral(":ID")};
    allOut << labVars << dairyVars << QStringLiteral(":L_WBRIEF_VERSAND") << QStringLiteral(":L_IBRIEF_VERSAND");
    // With AADRESSE -1 and no supplier flag the procedure calls itself once per dairy and passes
    // the rows on. Otherwise it yields one row: laboratory values first, then M_ values from the
    // dairy, completed by the fallback lines. For a supplier, AADRESSE is a KV_LIEF_MOLK ID that
    // leads to both dairy and supplier, and the L_ values fall back to the M_ values, hence to the
    // laboratory. The fallback must therefore run before the L_ step. Without an address, the M_
    // and L_ values stay null.
    return QStringLiteral(R"(
(ALABOR INTEGER, AADRESSE INTEGER, AIS_LIEFERANT SMALLINT)
returns (ID INTEGER, GPKT_STORNO SMALLINT, GPKT_STORNO_GW NUMERIC(9,3), GPKT_FW_GW NUMERIC(9,3), FP_STORNO SMALLINT, FP_STORNO_INH SMALLINT, FP_STORNO_KZ SMALLINT, TW_TYP_LNR SMALLINT, BATCHLAB_EINLESEN SMALLINT, WBRIEF_VERSAND SMALLINT, IBRIEF_VERSAND SMALLINT, M_GPKT_STORNO SMALLINT, M_GPKT_STORNO_GW NUMERIC(9,3), M_GPKT_FW_GW NUMERIC(9,3), M_FP_STORNO SMALLINT, M_FP_STORNO_INH SMALLINT, M_FP_STORNO_KZ SMALLINT, M_TW_TYP_LNR SMALLINT, M_WBRIEF_VERSAND SMALLINT, M_IBRIEF_VERSAND SMALLINT, L_WBRIEF_VERSAND SMALLINT, L_IBRIEF_VERSAND SMALLINT)
as
declare variable M integer;
declare variable LF integer;
begin
  ALABOR = nullif(ALABOR, 0);
  AADRESSE = nullif(AADRESSE, 0);
  AIS_LIEFERANT = coalesce(AIS_LIEFERANT, 0);
  if (ALABOR is null) then
    exit;
  if (AIS_LIEFERANT = 0 and AADRESSE = -1) then
  begin
    for select ID from KV_MOLKEREI order by ID into :M do
      for select * from KVP_I_LABOR_MOLK_EINST(:ALABOR, :M, 0)
        into %1 do
        suspend;
    exit;
  end
  select ID, %2 from KV_LABOR where ID = :ALABOR
    into :ID, %3;
  if (AADRESSE is not null) then
  begin
    M = AADRESSE;
    LF = null;
    if (AIS_LIEFERANT = 1) then
    begin
      M = null;
      select MOLKEREI, LIEFERANT from KV_LIEF_MOLK where ID = :AADRESSE into :M, :LF;
    end
    select ID, %4 from KV_MOLKEREI where ID = :M
      into :ID, %5;
%6
    if (AIS_LIEFERANT = 1) then
    begin
      ID = AADRESSE;
      select WBRIEF_VERSAND, IBRIEF_VERSAND from KV_LIEFERANT where ID = :LF
        into :L_WBRIEF_VERSAND, :L_IBRIEF_VERSAND;
      L_WBRIEF_VERSAND = coalesce(L_WBRIEF_VERSAND, M_WBRIEF_VERSAND);
      L_IBRIEF_VERSAND = coalesce(L_IBRIEF_VERSAND, M_IBRIEF_VERSAND);
    end
  end
  suspend;
end)")
        .arg(allOut.join(QStringLiteral(", ")), labCols.join(QStringLiteral(", ")), labVars.join(QStringLiteral(", ")),
             dairyCols.join(QStringLiteral(", ")), dairyVars.join(QStringLiteral(", ")), fallback.join(QLatin1Char('\n')));
}
} // namespace

// Hands each procedure text to Set under its name. The texts build on one another: KVP_I_MOLKEREI
// asks KVP_I_PUEBERN_ART, with laboratory 1, whether ART 4 is active for the dairy and returns
// LAKT_ART 0 if so, otherwise 1. It skips IDs up to 1000 and dairies without a KV_ADRESSE row. Its
// NR_KURZ pads short numbers, so 12 with KURZ "Nord" becomes "0012 - Nord", while 12345 is left
// unpadded because lpad to 4 would cut it.
void Fill(THvsIBDef &def)
{
    using kvProc_Text::Set;
    // Stores a dairy's setting only where it differs from the laboratory. If the laboratory has
    // the same ART with the same AKTIV, the dairy's own row is deleted and ID comes back null;
    // with laboratory 1, a dairy value of 0 is stored and a 1 removes the row. "is not distinct
    // from" lets two nulls count as equal. The KV_PUEBERN head row is created beforehand, even
    // when no ART row follows. Without a dairy, the laboratory's own row is inserted or updated.
    Set(def, "KVP_UPD_PUEBERN_ART", R"(
(ALABOR INTEGER, AMOLKEREI INTEGER, AART SMALLINT, AAKTIV INTEGER, AJOB INTEGER)
returns (ID INTEGER)
as
declare variable A integer;
declare variable H integer;
declare variable F smallint;
begin
  ALABOR = nullif(ALABOR, 0);
  AMOLKEREI = nullif(AMOLKEREI, 0);
  if (ALABOR is null) then
    exit;
  A = coalesce(AMOLKEREI, ALABOR);
  H = null;
  select first 1 ID from KV_PUEBERN where ADRESSE = :A order by ID into :H;
  if (H is null) then
  begin
    H = gen_id(KV_PUEBERN, 1);
    insert into KV_PUEBERN(ID, ADRESSE, JOB) values (:H, :A, :AJOB);
  end
  ID = null;
  F = 0;
  if (AMOLKEREI is not null) then
    if (exists(select 1 from KV_PUEBERN P join KV_PUEBERN_ART PA on PA.PUEBERN = P.ID
               where P.ADRESSE = :ALABOR and PA.ART = :AART and PA.AKTIV is not distinct from :AAKTIV)) then
    begin
      delete from KV_PUEBERN_ART where PUEBERN = :H and ART = :AART;
      F = 1;
    end
  if (F = 0) then
  begin
    select ID from KV_PUEBERN_ART where PUEBERN = :H and ART = :AART into :ID;
    if (ID is null) then
    begin
      ID = gen_id(KV_PUEBERN_ART, 1);
      insert into KV_PUEBERN_ART(ID, PUEBERN, ART, AKTIV, JOB) values (:ID, :H, :AART, :AAKTIV, :AJOB);
    end
    else
      update KV_PUEBERN_ART set AKTIV = :AAKTIV, JOB = :AJOB where ID = :ID;
  end
  suspend;
end)");
    // TYP is 1 for a laboratory, 2 for a dairy, 3 for a supplier and 4 for an entry of
    // KV_INFOEMPF. KV_LABOR is checked first, even with the supplier flag set. For a supplier, AID
    // is the KV_LIEF_MOLK ID, while the address is read through A, the LIEFERANT of that link. The
    // decode gives number widths 2, 4 and 5 for types 1, 2 and 4, and 6 for suppliers; NUMMER_G
    // then needs 4 + 1 + 6 = 11 characters. An ID that matches nothing returns no row.
    Set(def, "KVP_I_ADRESSE", R"(
(AID INTEGER, AIS_LIEFERANT SMALLINT)
returns (ID INTEGER, TYP SMALLINT, NUMMER INTEGER, NUMMER_S VARCHAR(6), NUMMER_G VARCHAR(11), KURZ VARCHAR(30), NAME1 VARCHAR(50), NAME2 VARCHAR(50), NAME3 VARCHAR(50), STRASSE VARCHAR(50), ORTSTEIL VARCHAR(50), PLZ VARCHAR(8), ORT VARCHAR(50), PLZ_ORT VARCHAR(50), ANSPRECH KV_ADRESSE, TEL1 VARCHAR(20), TEL2 VARCHAR(20), FAX VARCHAR(20), EMAIL VARCHAR(50), LAND SMALLINT, LAND_S VARCHAR(50), RBEZ SMALLINT, RBEZ_S VARCHAR(50), KREIS SMALLINT, KREIS_S VARCHAR(50))
as
declare variable A integer;
declare variable MN integer;
declare variable MNS varchar(12);
declare variable W smallint;
begin
  if (AID is null or AID = 0) then
    exit;
  AIS_LIEFERANT = coalesce(AIS_LIEFERANT, 0);
  ID = AID;
  A = AID;
  TYP = iif(AIS_LIEFERANT = 1, 3, 0);
  if (exists(select 1 from KV_LABOR where ID = :AID)) then
  begin
    TYP = 1;
    select NUMMER from KV_LABOR where ID = :AID into :NUMMER;
  end
  else if (TYP = 0 and exists(select 1 from KV_MOLKEREI where ID = :AID)) then
  begin
    TYP = 2;
    select NUMMER from KV_MOLKEREI where ID = :AID into :NUMMER;
  end
  else if (TYP = 0 and exists(select 1 from KV_INFOEMPF where ID = :AID)) then
  begin
    TYP = 4;
    select NUMMER from KV_INFOEMPF where ID = :AID into :NUMMER;
  end
  if (TYP = 3) then
  begin
    A = null;
    select LM.LIEFERANT, LM.NUMMER, M.NUMMER from KV_LIEF_MOLK LM join KV_MOLKEREI M on M.ID = LM.MOLKEREI
      where LM.ID = :AID into :A, :NUMMER, :MN;
    if (A is null) then
      TYP = 0;
    else
      select SCHLUESSEL_S from KVP_STR_VORNULL(:MN, 4) into :MNS;
  end
  if (TYP = 0) then
    exit;
  W = decode(TYP, 1, 2, 2, 4, 4, 5, 6);
  select SCHLUESSEL_S from KVP_STR_VORNULL(:NUMMER, :W) into :NUMMER_S;
  NUMMER_G = iif(TYP = 3, MNS || '/' || NUMMER_S, NUMMER_S);
  select KURZ, NAME1, NAME2, NAME3, STRASSE, ORTSTEIL, ORT, PLZ, ANSPRECH, TEL1, TEL2, FAX, EMAIL, LAND, RBEZ, KREIS
    from KV_ADRESSE where ID = :A
    into :KURZ, :NAME1, :NAME2, :NAME3, :STRASSE, :ORTSTEIL, :ORT, :PLZ, :ANSPRECH, :TEL1, :TEL2, :FAX, :EMAIL, :LAND, :RBEZ, :KREIS;
  select LAND_S, RBEZ_S, KREIS_S from KVP_I_GEMEINDENAME(:LAND, :RBEZ, :KREIS) into :LAND_S, :RBEZ_S, :KREIS_S;
  PLZ_ORT = trim(coalesce(PLZ, '') || ' ' || coalesce(ORT, ''));
  if (PLZ_ORT = '') then
    PLZ_ORT = null;
  suspend;
end)");
    // The laboratory decides which ARTs are listed; a dairy row for any other ART does not appear.
    // The iif sorts dairy rows (1) before laboratory rows (0), so the dairy's AKTIV wins, and the
    // highest ID wins among several. A null AMOLKEREI matches nothing, which leaves the
    // laboratory's row. SCANCODE is cleared on each pass because a select without a hit keeps the
    // previous value.
    Set(def, "KVP_I_PUEBERN_ART", R"(
(ALABOR INTEGER, AMOLKEREI INTEGER)
returns (ID INTEGER, PUEBERN INTEGER, ART INTEGER, AKTIV SMALLINT, SCANCODE SMALLINT)
as
begin
  ALABOR = nullif(ALABOR, 0);
  AMOLKEREI = nullif(AMOLKEREI, 0);
  if (ALABOR is null) then
    exit;
  for select distinct PA.ART from KV_PUEBERN P join KV_PUEBERN_ART PA on PA.PUEBERN = P.ID
    where P.ADRESSE = :ALABOR order by PA.ART into :ART do
  begin
    select first 1 PA.ID, PA.PUEBERN, PA.AKTIV from KV_PUEBERN P join KV_PUEBERN_ART PA on PA.PUEBERN = P.ID
      where PA.ART = :ART and (P.ADRESSE = :ALABOR or P.ADRESSE = :AMOLKEREI)
      order by iif(P.ADRESSE = :ALABOR, 0, 1) desc, PA.ID desc
      into :ID, :PUEBERN, :AKTIV;
    SCANCODE = null;
    select SCANCODE from KV_SCHL_PWERT where ID = :ART into :SCANCODE;
    suspend;
  end
end)");
    // Each side's LAND comes from its address and selects the KV_BLAND row. M_MW_NACH_SPERRE falls
    // back to the laboratory's value, also when no dairy is given, whereas M_LAND stays null in
    // that case.
    Set(def, "KVP_I_BLAND_EINST", R"(
(ALABOR KV_ID, AMOLKEREI KV_ID)
returns (MOLKEREI KV_ID, LAND KV_SCHLUESSEL, MW_NACH_SPERRE KV_INT16, M_LAND KV_SCHLUESSEL, M_MW_NACH_SPERRE KV_INT16)
as
begin
  ALABOR = nullif(ALABOR, 0);
  AMOLKEREI = nullif(AMOLKEREI, 0);
  if (ALABOR is null) then
    exit;
  MOLKEREI = AMOLKEREI;
  select LAND from KV_ADRESSE where ID = :ALABOR into :LAND;
  select MW_NACH_SPERRE from KV_BLAND where LAND = :LAND into :MW_NACH_SPERRE;
  if (AMOLKEREI is not null) then
  begin
    select LAND from KV_ADRESSE where ID = :AMOLKEREI into :M_LAND;
    select MW_NACH_SPERRE from KV_BLAND where LAND = :M_LAND into :M_MW_NACH_SPERRE;
  end
  M_MW_NACH_SPERRE = coalesce(M_MW_NACH_SPERRE, MW_NACH_SPERRE);
  suspend;
end)");
    Set(def, "KVP_I_LABOR_MOLK_EINST", laborMolkEinst());
    // AKTIV carries the dairy's own flag, so that prints can tell inactive dairies.
    Set(def, "KVP_I_MOLKEREI", R"(
(AMOLKEREI INTEGER)
returns (MOLKEREI INTEGER, NUMMER INTEGER, KNR VARCHAR(15), KURZ VARCHAR(30), NR_KURZ VARCHAR(40), ANREDE SMALLINT, ANREDE_S VARCHAR(10), NAME1 VARCHAR(50), NAME2 VARCHAR(50), NAME3 VARCHAR(50), STRASSE VARCHAR(50), ORTSTEIL VARCHAR(50), PLZ VARCHAR(8), ORT VARCHAR(50), PFACH_PLZ VARCHAR(8), PFACH_NR VARCHAR(50), ANSPRECH VARCHAR(50), TEL1 VARCHAR(20), TEL2 VARCHAR(20), FAX VARCHAR(20), EMAIL VARCHAR(50), LAND SMALLINT, LAND_S VARCHAR(50), RBEZ SMALLINT, KREIS SMALLINT, NOTIZ BLOB SUB_TYPE 0 SEGMENT SIZE 80, LAKT_ART SMALLINT, AKTIV SMALLINT)
as
declare variable NM varchar(50);
begin
  for select M.ID, M.NUMMER, A.NUMMER, A.KURZ, A.ANREDE, A.NAME1, A.NAME2, A.NAME3, A.STRASSE, A.ORTSTEIL, A.PLZ, A.ORT,
             A.PFACH_PLZ, A.PFACH_NR, A.ANSPRECH, A.TEL1, A.TEL2, A.FAX, A.EMAIL, A.LAND, A.RBEZ, A.KREIS, A.NOTIZ, M.AKTIV
    from KV_MOLKEREI M join KV_ADRESSE A on A.ID = M.ID
    where M.ID > 1000 and (:AMOLKEREI is null or :AMOLKEREI = 0 or M.ID = :AMOLKEREI)
    order by M.ID
    into :MOLKEREI, :NUMMER, :KNR, :KURZ, :ANREDE, :NAME1, :NAME2, :NAME3, :STRASSE, :ORTSTEIL, :PLZ, :ORT,
         :PFACH_PLZ, :PFACH_NR, :ANSPRECH, :TEL1, :TEL2, :FAX, :EMAIL, :LAND, :RBEZ, :KREIS, :NOTIZ, :AKTIV do
  begin
    NR_KURZ = iif(NUMMER < 9999, lpad(cast(NUMMER as varchar(11)), 4, '0'), cast(NUMMER as varchar(11)));
    if (coalesce(KURZ, '') <> '') then
      NR_KURZ = NR_KURZ || ' - ' || KURZ;
    ANREDE_S = null;
    select NAME from KV_SCHLUESSEL where GRUPPE = 10 and SCHLUESSEL = :ANREDE into :ANREDE_S;
    LAND_S = null;
    if (LAND is not null) then
    begin
      NM = null;
      select first 1 NAME from KV_GEMEINDESCHL where OWNER = 0 and TYP = 1 and SCHLUESSEL = :LAND order by ID into :NM;
      LAND_S = lpad(cast(LAND as varchar(6)), 2, '0') || coalesce(' - ' || NM, '');
    end
    LAKT_ART = iif(exists(select 1 from KVP_I_PUEBERN_ART(1, :MOLKEREI) P where P.ART = 4 and P.AKTIV = 1), 0, 1);
    suspend;
  end
end)");
    // The supplier's SKLASSE comes first, then the dairy's if that is null. If the chosen ID is
    // null or not in KV_MOLK_SKL, the dairy's class with the lowest ID is used; a supplier class
    // that no longer exists thus skips the dairy's SKLASSE. No class at all gives no row, but a
    // class without KV_MOLK_SKL_ART entries gives one row with ART and limits null, so callers
    // still learn MOLK_SKL. N tells these cases apart.
    Set(def, "KVP_I_LIEF_SKL", R"(
(ALIEF_MOLK INTEGER)
returns (LIEF_MOLK INTEGER, MOLKEREI INTEGER, MOLK_SKL INTEGER, ART SMALLINT, AMW_VBED SMALLINT, AMW_VWERT NUMERIC(9,4), MMW_VBED SMALLINT, MMW_VWERT NUMERIC(9,4), MMW_ANZ_MON SMALLINT, AEW_VBED SMALLINT, AEW_VWERT NUMERIC(9,4), VEW_VBED SMALLINT, VEW_VWERT NUMERIC(9,4), VERGL_MW SMALLINT, VERGL_EW SMALLINT, VERGL_MW_EW SMALLINT)
as
declare variable S integer;
declare variable N integer;
begin
  LIEF_MOLK = ALIEF_MOLK;
  S = null;
  select LM.MOLKEREI, L.SKLASSE from KV_LIEF_MOLK LM join KV_LIEFERANT L on L.ID = LM.LIEFERANT
    where LM.ID = :ALIEF_MOLK into :MOLKEREI, :S;
  if (S is null) then
    select SKLASSE from KV_MOLKEREI where ID = :MOLKEREI into :S;
  if (not exists(select 1 from KV_MOLK_SKL where ID = :S)) then
  begin
    S = null;
    select first 1 ID from KV_MOLK_SKL where MOLKEREI = :MOLKEREI order by ID into :S;
  end
  if (S is null) then
    exit;
  MOLK_SKL = S;
  N = 0;
  for select ART, AMW_VBED, AMW_VWERT, MMW_VBED, MMW_VWERT, MMW_ANZ_MON, AEW_VBED, AEW_VWERT, VEW_VBED, VEW_VWERT,
             VERGL_MW, VERGL_EW, VERGL_MW_EW
    from KV_MOLK_SKL_ART where MOLK_SKL = :S order by ART
    into :ART, :AMW_VBED, :AMW_VWERT, :MMW_VBED, :MMW_VWERT, :MMW_ANZ_MON, :AEW_VBED, :AEW_VWERT, :VEW_VBED, :VEW_VWERT,
         :VERGL_MW, :VERGL_EW, :VERGL_MW_EW do
  begin
    N = N + 1;
    suspend;
  end
  if (N = 0) then
    suspend;
end)");
}

} // namespace kvProc_Settings
