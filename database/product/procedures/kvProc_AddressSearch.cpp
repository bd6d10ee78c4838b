// Search and selection of dairies, information recipients and suppliers, the municipality
// directory as flat lists and names, and the check of addresses against the directory.
#include "database/product/procedures/kvProc_AddressSearch.h"
#include "database/product/procedures/kvProc_Text.h"

namespace kvProc_AddressSearch {

namespace {
// The search text as typed, and the number text: the text without leading zeros. Numbers are
// compared as texts wide enough for any stored number, so that one long number does not make
// every search fail.
const char *const searchTexts = R"(
  S = trim(SUCH);
  if (S = '') then
    S = null;
  NR = trim(leading '0' from S);
  if (NR = '') then
    NR = null;)";

// %1 master table, %2 text match on the address A.
QString findMaster(const char *table, const char *textMatch)
{
    // Builds one search text for two master tables. The three-argument arg() call fills %1, %2 and
    // %3 in a single pass, so the inserted texts are not scanned for markers again. N counts exact
    // number matches, and exactly one match suppresses the list: "0012" gives NR = "12", and if
    // one master has number 12, only that row comes back, not 120 or 1234. With no exact match or
    // several, rows match by number prefix or by text. An empty search leaves S null and lists
    // everything. A search of only zeros leaves NR null, so only the text match can find rows.
    return QStringLiteral(R"(
(SUCH VARCHAR(30))
returns (ID INTEGER, NUMMER INTEGER, KURZ VARCHAR(30), NAME VARCHAR(50), PLZ VARCHAR(8), ORT VARCHAR(50), AKTIV SMALLINT)
as
declare variable S varchar(30);
declare variable NR varchar(30);
declare variable N integer;
begin%3
  N = 0;
  if (NR is not null) then
    select count(*) from %1 where cast(NUMMER as varchar(11)) = :NR into :N;
  for select M.ID, M.NUMMER, A.KURZ, A.NAME1, A.PLZ, A.ORT, M.AKTIV
    from %1 M join KV_ADRESSE A on A.ID = M.ID
    where (:N = 1 and cast(M.NUMMER as varchar(11)) = :NR)
       or (:N <> 1 and (:S is null or cast(M.NUMMER as varchar(11)) starting with :NR or %2))
    order by M.NUMMER
    into :ID, :NUMMER, :KURZ, :NAME, :PLZ, :ORT, :AKTIV do
    suspend;
end)")
        .arg(QString::fromLatin1(table), QString::fromLatin1(textMatch), QString::fromLatin1(searchTexts));
}
} // namespace

// Each text starts with its parameter list. KVP_TEST_ADRESSE and the recursion pass the nine
// arguments of KVP_I_GEMEINDESCHL by position, so a changed parameter list must be carried into
// those calls as well. KVP_FIND_LIEFERANT tries the number first, then the end of the MLP number,
// then the end of the EU number, and goes on only while nothing matched. A stage with several
// matches keeps K at -1: if two dairies both have a supplier 45 and AMOLKEREI is 0, a search for
// 45 gives the broad list, while one chosen dairy with a single 45 gives just that row.
void Fill(THvsIBDef &def)
{
    using kvProc_Text::Set;
    // The match text is pasted into the template's where clause, so it may refer only to the
    // address alias A and the procedure's own variables such as S. "containing" ignores case,
    // which is why S is not converted to upper case here, unlike in the supplier search. Dairies
    // can also be found by their town.
    Set(def, "KVP_FIND_MOLKEREI",
        findMaster("KV_MOLKEREI", "A.KURZ containing :S or A.NAME1 containing :S or A.ORT containing :S"));
    // Recipients are matched by short name and first name line only. The town is still returned in
    // ORT, but typing a town finds a recipient only when the town is also part of one of those two
    // texts.
    Set(def, "KVP_FIND_INFOEMPF", findMaster("KV_INFOEMPF", "A.KURZ containing :S or A.NAME1 containing :S"));
    // K: the kind of the single match (0 number, 1 MLP number, 2 EU number), -1 for a list.
    Set(def, "KVP_FIND_LIEFERANT", QStringLiteral(R"(
(AMOLKEREI INTEGER, SUCH VARCHAR(30))
returns (ID INTEGER, NUMMER INTEGER, EUNR VARCHAR(15), MLPNR VARCHAR(8), MOLKEREI INTEGER, MNR INTEGER, KURZ VARCHAR(30), NAME VARCHAR(50), PLZ VARCHAR(8), ORT VARCHAR(50), AKTIV SMALLINT)
as
declare variable S varchar(30);
declare variable NR varchar(30);
declare variable N integer;
declare variable K smallint;
begin
  AMOLKEREI = nullif(AMOLKEREI, 0);
  SUCH = upper(SUCH);%1
  K = -1;
  if (S is not null) then
  begin
    N = 0;
    if (NR is not null) then
      select count(*) from KV_LIEF_MOLK LM
        where (:AMOLKEREI is null or LM.MOLKEREI = :AMOLKEREI) and cast(LM.NUMMER as varchar(11)) = :NR into :N;
    if (N > 0) then
      K = iif(N = 1, 0, -1);
    else
    begin
      select count(*) from KV_LIEF_MOLK LM join KV_LIEFERANT L on L.ID = LM.LIEFERANT
        where (:AMOLKEREI is null or LM.MOLKEREI = :AMOLKEREI)
          and right(upper(trim(L.MLPNR)), char_length(:S)) = :S into :N;
      if (N > 0) then
        K = iif(N = 1, 1, -1);
      else
      begin
        select count(*) from KV_LIEF_MOLK LM join KV_LIEFERANT L on L.ID = LM.LIEFERANT
          where (:AMOLKEREI is null or LM.MOLKEREI = :AMOLKEREI)
            and right(upper(trim(L.EUNR)), char_length(:S)) = :S into :N;
        if (N = 1) then
          K = 2;
      end
    end
  end
  for select LM.ID, LM.NUMMER, L.EUNR, L.MLPNR, LM.MOLKEREI, M.NUMMER, A.KURZ, A.NAME1, A.PLZ, A.ORT, LM.AKTIV
    from KV_LIEF_MOLK LM
      join KV_MOLKEREI M on M.ID = LM.MOLKEREI
      join KV_LIEFERANT L on L.ID = LM.LIEFERANT
      join KV_ADRESSE A on A.ID = LM.LIEFERANT
    where (:AMOLKEREI is null or LM.MOLKEREI = :AMOLKEREI)
      and ((:K = 0 and cast(LM.NUMMER as varchar(11)) = :NR)
        or (:K = 1 and right(upper(trim(L.MLPNR)), char_length(:S)) = :S)
        or (:K = 2 and right(upper(trim(L.EUNR)), char_length(:S)) = :S)
        or (:K = -1 and (:S is null
          or cast(LM.NUMMER as varchar(11)) starting with :NR
          or right(upper(trim(L.EUNR)), char_length(:S)) = :S
          or right(upper(trim(L.MLPNR)), char_length(:S)) = :S
          or A.PLZ = :S
          or upper(A.KURZ) containing :S or upper(A.NAME1) containing :S
          or upper(A.NAME2) containing :S or upper(A.ORT) containing :S)))
    order by M.NUMMER, LM.NUMMER
    into :ID, :NUMMER, :EUNR, :MLPNR, :MOLKEREI, :MNR, :KURZ, :NAME, :PLZ, :ORT, :AKTIV do
    suspend;
end)")
                                         .arg(QString::fromLatin1(searchTexts)));
    // Every filter is optional and all given ones must hold together. Zero IDs and blank texts
    // become null first, and a null filter lets each row through by its "is null" branch; without
    // that step a blank field would be compared as a value. The number matches from its beginning
    // ("12" finds 12, 120 and 1234), while the EU and MLP numbers match from their end, so the
    // last few digits are enough. AORT also searches the post code and district of the town. ID is
    // the membership of a supplier in a dairy, not the supplier itself. The rows come in no
    // defined order.
    Set(def, "KVP_AUSW_LIEFERANT", R"(
(AMOLKEREI INTEGER, ANUMMER VARCHAR(6), AEUNR VARCHAR(15), AMLPNR VARCHAR(8), AKURZ VARCHAR(30), ANAME VARCHAR(30), ASTRASSE VARCHAR(30), AORT VARCHAR(30), ATEL VARCHAR(20), ALAND SMALLINT)
returns (ID INTEGER, NUMMER INTEGER, EUNR VARCHAR(15), MLPNR VARCHAR(8), MOLKEREI INTEGER, MNR INTEGER, KURZ VARCHAR(30), NAME1 VARCHAR(50), NAME2 VARCHAR(50), STRASSE VARCHAR(50), PLZ VARCHAR(8), ORT VARCHAR(50), AKTIV SMALLINT)
as
begin
  AMOLKEREI = nullif(AMOLKEREI, 0);
  ALAND = nullif(ALAND, 0);
  ANUMMER = nullif(upper(trim(ANUMMER)), '');
  AEUNR = nullif(upper(trim(AEUNR)), '');
  AMLPNR = nullif(upper(trim(AMLPNR)), '');
  AKURZ = nullif(upper(trim(AKURZ)), '');
  ANAME = nullif(upper(trim(ANAME)), '');
  ASTRASSE = nullif(upper(trim(ASTRASSE)), '');
  AORT = nullif(upper(trim(AORT)), '');
  ATEL = nullif(upper(trim(ATEL)), '');
  for select LM.ID, LM.NUMMER, L.EUNR, L.MLPNR, LM.MOLKEREI, M.NUMMER, A.KURZ, A.NAME1, A.NAME2, A.STRASSE, A.PLZ, A.ORT, LM.AKTIV
    from KV_LIEF_MOLK LM
      join KV_MOLKEREI M on M.ID = LM.MOLKEREI
      join KV_LIEFERANT L on L.ID = LM.LIEFERANT
      join KV_ADRESSE A on A.ID = LM.LIEFERANT
    where (:AMOLKEREI is null or LM.MOLKEREI = :AMOLKEREI)
      and (:ANUMMER is null or cast(LM.NUMMER as varchar(11)) starting with :ANUMMER)
      and (:AEUNR is null or right(upper(trim(L.EUNR)), char_length(:AEUNR)) = :AEUNR)
      and (:AMLPNR is null or right(upper(trim(L.MLPNR)), char_length(:AMLPNR)) = :AMLPNR)
      and (:AKURZ is null or upper(A.KURZ) containing :AKURZ)
      and (:ANAME is null or upper(A.NAME1) containing :ANAME or upper(A.NAME2) containing :ANAME or upper(A.NAME3) containing :ANAME)
      and (:ASTRASSE is null or upper(A.STRASSE) containing :ASTRASSE)
      and (:AORT is null or upper(A.ORT) containing :AORT or upper(A.PLZ) containing :AORT or upper(A.ORTSTEIL) containing :AORT)
      and (:ATEL is null or upper(A.TEL1) containing :ATEL or upper(A.TEL2) containing :ATEL or upper(A.FAX) containing :ATEL)
      and (:ALAND is null or A.LAND = :ALAND)
    into :ID, :NUMMER, :EUNR, :MLPNR, :MOLKEREI, :MNR, :KURZ, :NAME1, :NAME2, :STRASSE, :PLZ, :ORT, :AKTIV do
    suspend;
end)");
    // Walks the directory depth first from AOWNER (0 or null is the root) and returns only entries
    // of type MAXTYP, each with the keys of the levels above it. An entry sets the key of its own
    // level, the rest come from the parameters, and a higher level calls the procedure again with
    // its ID as owner. With MAXTYP 3, land 9, region 1 and district 62 return 9, 1, 62; a district
    // directly under a land keeps RBEZ null. The inner loop overwrites the output variables, so
    // each pass must rebuild them from the parameters. Entries with nothing of type MAXTYP below
    // them return no row.
    Set(def, "KVP_I_GEMEINDESCHL", R"(
(MAXTYP SMALLINT, AOWNER INTEGER, ALAND SMALLINT, ARBEZ SMALLINT, AKREIS SMALLINT, AVB SMALLINT, AGEMEINDE SMALLINT, ANAME VARCHAR(50), APLZ VARCHAR(8))
returns (LAND SMALLINT, RBEZ SMALLINT, KREIS SMALLINT, VB SMALLINT, GEMEINDE SMALLINT, NAME VARCHAR(50), PLZ VARCHAR(8))
as
declare variable I integer;
declare variable T smallint;
declare variable N smallint;
declare variable NM varchar(50);
declare variable P varchar(8);
begin
  AOWNER = coalesce(AOWNER, 0);
  for select ID, TYP, SCHLUESSEL, NAME, PLZ from KV_GEMEINDESCHL
    where OWNER = :AOWNER or (:AOWNER = 0 and OWNER is null)
    order by SCHLUESSEL, ID
    into :I, :T, :N, :NM, :P do
  begin
    if (T <= MAXTYP) then
    begin
      LAND = iif(T = 1, N, ALAND);
      RBEZ = iif(T = 2, N, ARBEZ);
      KREIS = iif(T = 3, N, AKREIS);
      VB = iif(T = 4, N, AVB);
      GEMEINDE = iif(T = 5, N, null);
      if (T < MAXTYP) then
      begin
        for select LAND, RBEZ, KREIS, VB, GEMEINDE, NAME, PLZ
          from KVP_I_GEMEINDESCHL(:MAXTYP, :I, :LAND, :RBEZ, :KREIS, :VB, :GEMEINDE, :NM, :P)
          into :LAND, :RBEZ, :KREIS, :VB, :GEMEINDE, :NAME, :PLZ do
          suspend;
      end
      else
      begin
        NAME = NM;
        PLZ = P;
        suspend;
      end
    end
  end
end)");
    // Resolves the names from the top down, since a key is looked up only below its owner: the
    // land's ID leads to the region, the region's ID to the district. Without a region ID,
    // coalesce(IR, IL) looks for the district directly under the land. NM is reset before each
    // lookup because a select that finds no row leaves its variables unchanged, and the name of
    // the level above would be passed on. Duplicates resolve to the lowest ID. Exactly one row is
    // returned, also for unknown keys; with an unknown land RBEZ_S and KREIS_S stay null.
    Set(def, "KVP_I_GEMEINDENAME", R"(
(ALAND SMALLINT, ARBEZ SMALLINT, AKREIS SMALLINT)
returns (LAND SMALLINT, LAND_S VARCHAR(50), RBEZ SMALLINT, RBEZ_S VARCHAR(50), KREIS SMALLINT, KREIS_S VARCHAR(50))
as
declare variable IL integer;
declare variable IR integer;
declare variable NM varchar(50);
begin
  LAND = ALAND;
  RBEZ = ARBEZ;
  KREIS = AKREIS;
  IL = null;
  IR = null;
  NM = null;
  select first 1 ID, NAME from KV_GEMEINDESCHL where OWNER = 0 and TYP = 1 and SCHLUESSEL = :ALAND order by ID
    into :IL, :NM;
  select NAME from KVP_STR_SCHLUESSEL(:ALAND, :NM, 0) into :LAND_S;
  if (ARBEZ is not null and IL is not null) then
  begin
    NM = null;
    select first 1 ID, NAME from KV_GEMEINDESCHL where OWNER = :IL and TYP = 2 and SCHLUESSEL = :ARBEZ order by ID
      into :IR, :NM;
    select NAME from KVP_STR_SCHLUESSEL(:ARBEZ, :NM, 0) into :RBEZ_S;
  end
  if (AKREIS is not null and IL is not null) then
  begin
    NM = null;
    select first 1 NAME from KV_GEMEINDESCHL where OWNER = coalesce(:IR, :IL) and TYP = 3 and SCHLUESSEL = :AKREIS
      order by ID into :NM;
    select NAME from KVP_STR_SCHLUESSEL(:AKREIS, :NM, 0) into :KREIS_S;
  end
  suspend;
end)");
    // Municipalities (type 5) carry the post codes; type 4 groups them and is no municipality.
    Set(def, "KVP_FIND_PLZ_GEMEINDESCHL", R"(
(APLZ VARCHAR(8))
returns (LAND INTEGER, RBEZ INTEGER, KREIS INTEGER, GEMEINDE INTEGER)
as
declare variable I integer;
declare variable O integer;
declare variable T smallint;
declare variable N smallint;
declare variable STEPS integer;
begin
  for select ID, OWNER, TYP, SCHLUESSEL from KV_GEMEINDESCHL where PLZ = :APLZ order by ID
    into :I, :O, :T, :N do
  begin
    LAND = null;
    RBEZ = null;
    KREIS = null;
    GEMEINDE = null;
    STEPS = 0;
    while (I is not null and STEPS < 10) do
    begin
      if (T = 1) then LAND = N;
      else if (T = 2) then RBEZ = N;
      else if (T = 3) then KREIS = N;
      else if (T = 5) then GEMEINDE = N;
      STEPS = STEPS + 1;
      I = null;
      if (coalesce(O, 0) <> 0) then
        select ID, OWNER, TYP, SCHLUESSEL from KV_GEMEINDESCHL where ID = :O into :I, :O, :T, :N;
    end
    suspend;
  end
end)");
    // Looks for one distinct district in three stages: post code with keys, post code alone, keys
    // alone. A later stage runs only when the earlier found none, so several hits end the search.
    // TEST_ADR becomes 0 when the result is not unique (keys stay), 1 when corrected, null when
    // confirmed. Keys are compared as joined text: region 1 and district 62 give "162", so an
    // address with only district 162 counts as confirmed, yet is stored split as 1 and 62. With N
    // = 1, max() just reads the single row. LN is looked up again only when the land changes. A
    // null AID checks all IDs above 1000.
    Set(def, "KVP_TEST_ADRESSE", R"(
(AID INTEGER)
returns (ANZ_ADR_KORR INTEGER, ANZ_ADR_ERR INTEGER)
as
declare variable ID integer;
declare variable L smallint;
declare variable R smallint;
declare variable K smallint;
declare variable P varchar(8);
declare variable KT varchar(12);
declare variable NKT varchar(12);
declare variable PL smallint;
declare variable LN integer;
declare variable N integer;
declare variable FL smallint;
declare variable FR smallint;
declare variable FK smallint;
begin
  ANZ_ADR_KORR = 0;
  ANZ_ADR_ERR = 0;
  PL = null;
  LN = null;
  for select ID, coalesce(LAND, 0), RBEZ, KREIS, PLZ from KV_ADRESSE
    where (:AID is null and ID > 1000) or ID = :AID
    order by ID
    into :ID, :L, :R, :K, :P do
  begin
    if (trim(P) = '') then
      P = null;
    KT = coalesce(cast(R as varchar(6)), '') || coalesce(cast(K as varchar(6)), '');
    if (PL is null or L <> PL) then
    begin
      LN = null;
      select first 1 ID from KV_GEMEINDESCHL where OWNER = 0 and TYP = 1 and SCHLUESSEL = :L order by ID into :LN;
      PL = L;
    end
    N = 0;
    FL = null;
    FR = null;
    FK = null;
    if (KT <> '' and P is not null and LN is not null) then
      select count(*), max(LAND), max(RBEZ), max(KREIS) from (
        select distinct G.LAND, G.RBEZ, G.KREIS, G.PLZ
          from KVP_I_GEMEINDESCHL(5, :LN, :L, null, null, null, null, null, null) G
          where G.LAND = :L and G.PLZ = :P
            and (cast(G.KREIS as varchar(6)) = :KT or coalesce(cast(G.RBEZ as varchar(6)), '') || cast(G.KREIS as varchar(6)) = :KT))
        into :N, :FL, :FR, :FK;
    if (N = 0 and P is not null) then
      select count(*), max(LAND), max(RBEZ), max(KREIS) from (
        select distinct G.LAND, G.RBEZ, G.KREIS from KVP_FIND_PLZ_GEMEINDESCHL(:P) G)
        into :N, :FL, :FR, :FK;
    if (N = 0 and KT <> '' and LN is not null) then
      select count(*), max(LAND), max(RBEZ), max(KREIS) from (
        select distinct G.LAND, G.RBEZ, G.KREIS
          from KVP_I_GEMEINDESCHL(3, :LN, :L, null, null, null, null, null, null) G
          where G.LAND = :L
            and (cast(G.KREIS as varchar(6)) = :KT or coalesce(cast(G.RBEZ as varchar(6)), '') || cast(G.KREIS as varchar(6)) = :KT))
        into :N, :FL, :FR, :FK;
    if (N <> 1) then
    begin
      update KV_ADRESSE set TEST_ADR = 0 where ID = :ID;
      ANZ_ADR_ERR = ANZ_ADR_ERR + 1;
    end
    else
    begin
      NKT = coalesce(cast(FR as varchar(6)), '') || coalesce(cast(FK as varchar(6)), '');
      if (FL <> L or (KT <> NKT and KT is distinct from cast(FK as varchar(6)))) then
      begin
        update KV_ADRESSE set LAND = :FL, RBEZ = :FR, KREIS = :FK, TEST_ADR = 1 where ID = :ID;
        ANZ_ADR_KORR = ANZ_ADR_KORR + 1;
      end
      else
        update KV_ADRESSE set LAND = :FL, RBEZ = :FR, KREIS = :FK, TEST_ADR = null where ID = :ID;
    end
  end
  suspend;
end)");
}

} // namespace kvProc_AddressSearch
