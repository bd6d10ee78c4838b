// Dairies, information recipients and supplier memberships created by number; whether a
// membership was active in a period (also through its history); the supplier information; and
// the cache of each membership's last sample.
#include "database/product/procedures/kvProc_Memberships.h"
#include "database/product/procedures/kvProc_Text.h"

namespace kvProc_Memberships {

QString SampleTourText(const char *date, const char *tour, const char *pnr, const char *into)
{
    return QStringLiteral(R"(  if (%1 is not null) then
  begin
    %4 = lpad(cast(extract(day from %1) as varchar(2)), 2, '0') || '.' || lpad(cast(extract(month from %1) as varchar(2)), 2, '0') || '.' ||
                   lpad(cast(mod(extract(year from %1), 100) as varchar(2)), 2, '0');
    if (%3 is not null) then
      %4 = %4 || ' (Tour ' || coalesce(cast(%2 as varchar(6)), '') || '/' || %3 || ')';
  end)")
        .arg(QLatin1String(date), QLatin1String(tour), QLatin1String(pnr), QLatin1String(into));
}

namespace {
// Finds a master row by number or creates it with its address; %1 is the master table.
QString findAppendMaster(const char *table)
{
    return QStringLiteral(R"(
(ANUMMER INTEGER, AAKTIV SMALLINT, AJOB INTEGER)
returns (ID INTEGER, NUMMER INTEGER, AKTIV SMALLINT, NEU SMALLINT)
as
begin
  ID = null;
  select ID, NUMMER, AKTIV from %1 where NUMMER = :ANUMMER into :ID, :NUMMER, :AKTIV;
  if (ID is null) then
  begin
    ID = gen_id(KV_ID, 1);
    NUMMER = ANUMMER;
    AKTIV = coalesce(AAKTIV, 0);
    insert into KV_ADRESSE(ID, JOB) values (:ID, :AJOB);
    insert into %1(ID, NUMMER, AKTIV, JOB) values (:ID, :NUMMER, :AKTIV, :AJOB);
    NEU = 1;
  end
  else
  begin
    if (AKTIV = 0) then
    begin
      update %1 set AKTIV = 1, JOB = :AJOB where ID = :ID;
      AKTIV = 1;
    end
    NEU = 0;
  end
  suspend;
end)")
        .arg(QString::fromLatin1(table));
}

// The last valid sample of membership %1 as seen by the running transaction, into LP (time
// stamp), LT (tour number) and LPN (sample number on the tanker file).
QString lastSample(const char *membership)
{
    return QStringLiteral(R"(
      LP = null;
      LT = null;
      LPN = null;
      U = null;
      TR = null;
      select max(PDATUM) from KV_UERGEBNIS where LIEF_MOLK = :%1 and P_BKZ is distinct from 5 into :LP;
      if (LP is not null) then
      begin
        select max(ID) from KV_UERGEBNIS where LIEF_MOLK = :%1 and PDATUM = :LP and P_BKZ is distinct from 5 into :U;
        select first 1 TOUR, PNR_TW from KV_PROBE where UERGEBNIS = :U order by UERGEBNIS, ID into :TR, :LPN;
        if (TR is not null) then
          select TOUR from KV_TOUR where ID = :TR into :LT;
      end)")
        .arg(QString::fromLatin1(membership));
}

const char *const lastSampleVariables = R"(
declare variable LP timestamp;
declare variable LT smallint;
declare variable LPN smallint;
declare variable U integer;
declare variable TR integer;)";

// A membership's cache row is stale while it is not current or a change of its results has left a
// mark (KV_LIEF_MOLK_AEND) since it was computed; %1 is the membership.
QString stale(const char *membership)
{
    return QStringLiteral("(not exists(select 1 from KV_LIEF_MOLK_CACHE where ID = :%1 and AKTUELL = 1) "
                          "or exists(select 1 from KV_LIEF_MOLK_AEND where LIEF_MOLK = :%1))")
        .arg(QString::fromLatin1(membership));
}

// The caller changed the cache row or the results of %1 itself: what it sees is its own, never
// stored (and a transaction of its own would wait for the caller).
QString ownChange(const char *membership)
{
    return QStringLiteral("(exists(select 1 from KV_LIEF_MOLK_CACHE where ID = :%1 and RDB$RECORD_VERSION = CURRENT_TRANSACTION) "
                          "or exists(select 1 from KV_LIEF_MOLK_AEND where LIEF_MOLK = :%1 and TRANS = CURRENT_TRANSACTION "
                          "and RDB$RECORD_VERSION = CURRENT_TRANSACTION))")
        .arg(QString::fromLatin1(membership));
}

// Writes the cache row of :LIEF_MOLK, which the caller found stale, in a transaction of its own,
// unless the membership is gone; a row another refresh made current meanwhile is written again
// rather than its marks looked at twice. The marks go before the last sample is read: each belongs
// to a change committed before, which the reading sees; a change committed after leaves its mark,
// and the row stays stale. Nothing here waits for a writer: its marks are not yet seen, its results
// not read.
QString cacheWrite()
{
    return QStringLiteral(R"(
    if (exists(select 1 from KV_LIEF_MOLK where ID = :LIEF_MOLK)) then
    begin
      delete from KV_LIEF_MOLK_AEND where LIEF_MOLK = :LIEF_MOLK;%1
      update or insert into KV_LIEF_MOLK_CACHE(ID, AKTUELL, AKTUELL_ZEIT, L_PROBE, L_TOUR, L_PNR_TW)
        values (:LIEF_MOLK, 1, current_timestamp, :LP, :LT, :LPN) matching (ID);
    end)")
        .arg(lastSample("LIEF_MOLK"));
}

// The refresh is committed on its own so that read-only and rolled-back readers leave a valid
// cache. A read-only caller, or one that changed the membership's row or results itself, stores
// nothing: the reader gets the values computed in its own view from KVP_LIEF_MOLK_CACHE. A
// membership the caller has deleted (or cannot see) gets no row that would outlive it.
QString cacheRefresh()
{
    return QStringLiteral(R"(
(LIEF_MOLK KV_ID)
as%1
begin
  if (LIEF_MOLK is null) then
    exit;
  if (not exists(select 1 from KV_LIEF_MOLK where ID = :LIEF_MOLK)) then
    exit;
  if (not %2) then
    exit;
  if (rdb$get_context('SYSTEM', 'READ_ONLY') = 'TRUE') then
    exit;
  if (%3) then
    exit;
  begin
    in autonomous transaction do
    begin%4
    end
    when any do
    begin
    end
  end
end)")
        .arg(QString::fromLatin1(lastSampleVariables), stale("LIEF_MOLK"), ownChange("LIEF_MOLK"), cacheWrite());
}
// The stale rows of every membership (of dairy AMOLKEREI when given) refreshed before a search
// reads them one by one: a few thousand in one autonomous transaction, not one each, which costs
// a commit per membership. The memberships are picked in the caller's view, without those it
// changed itself (left to KVP_LIEF_MOLK_CACHE); a dairy's through its index in the key's order,
// not every membership of the laboratory; membership 0 (unknown suppliers) as well, or its marks
// would be left for ever. A membership that fails is skipped and the others are still written.
QString cacheRefreshAll()
{
    const QString pick = QStringLiteral(R"(
    for select first 2500 L.ID from KV_LIEF_MOLK L
        where L.ID > :LM0 and %1
          and (not exists(select 1 from KV_LIEF_MOLK_CACHE C where C.ID = L.ID and C.AKTUELL = 1)
               or exists(select 1 from KV_LIEF_MOLK_AEND A where A.LIEF_MOLK = L.ID))
          and not exists(select 1 from KV_LIEF_MOLK_CACHE C where C.ID = L.ID and C.RDB$RECORD_VERSION = CURRENT_TRANSACTION)
          and not exists(select 1 from KV_LIEF_MOLK_AEND A where A.LIEF_MOLK = L.ID and A.TRANS = CURRENT_TRANSACTION
                         and A.RDB$RECORD_VERSION = CURRENT_TRANSACTION)
        plan (L order PK_KV_LIEF_MOLK%2)
        order by L.ID into :LIEF_MOLK do
    begin
      LISTE = LISTE || LIEF_MOLK || ',';
      NX = LIEF_MOLK;
    end)");
    return QStringLiteral(R"(
(AMOLKEREI KV_ID)
as%1
declare variable LIEF_MOLK integer;
declare variable LISTE varchar(30000) character set ascii;
declare variable LM0 integer;
declare variable NX integer;
declare variable P integer;
declare variable Q integer;
begin
  if (rdb$get_context('SYSTEM', 'READ_ONLY') = 'TRUE') then
    exit;
  LM0 = -1;
  while (LM0 is not null) do
  begin
    LISTE = '';
    NX = null;
    if (AMOLKEREI is null) then%2
    else%3
    LM0 = NX;
    if (LISTE <> '') then
      in autonomous transaction do
      begin
        P = 1;
        while (P < char_length(LISTE)) do
        begin
          Q = position(',', LISTE, P);
          LIEF_MOLK = cast(substring(LISTE from P for Q - P) as integer);
          P = Q + 1;
          begin%4
            when any do
              LIEF_MOLK = null;
          end
        end
      end
  end
end)")
        .arg(QString::fromLatin1(lastSampleVariables), pick.arg(QStringLiteral("1 = 1"), QString()),
             pick.arg(QStringLiteral("L.MOLKEREI = :AMOLKEREI"), QStringLiteral(" index (FK_KV_LIEF_MOLK_MOLKEREI)")), cacheWrite());
}
} // namespace

void Fill(THvsIBDef &def)
{
    using kvProc_Text::Set;
    Set(def, "KVP_LIEF_MOLK_E_PROBE", R"(
(ALIEF_MOLK KV_ID)
returns (LIEF_MOLK KV_ID, E_PROBE KV_DATUM)
as
begin
  ALIEF_MOLK = nullif(ALIEF_MOLK, 0);
  if (not exists(select 1 from KV_LIEF_MOLK where ID = :ALIEF_MOLK)) then
    exit;
  LIEF_MOLK = ALIEF_MOLK;
  -- in the order of the membership's days: min(PDATUM) may walk every result's time from the oldest
  E_PROBE = null;
  select first 1 cast(PDATUM as date) from KV_UERGEBNIS where LIEF_MOLK = :ALIEF_MOLK and P_BKZ is distinct from 5
    order by LIEF_MOLK, PDATUM into :E_PROBE;
  suspend;
end)");
    Set(def, "KVP_LIEF_MOLK_CACHE_AKTU", cacheRefresh());
    Set(def, "KVP_LIEF_MOLK_CACHE_AKTU_ALLE", cacheRefreshAll());
    Set(def, "KVP_LIEF_MOLK_CACHE", QStringLiteral(R"(
(ALIEF_MOLK KV_ID)
returns (ID KV_ID, AKTUELL KV_INT16, AKTUELL_ZEIT KV_DATUMZEIT, L_PROBE KV_DATUMZEIT, L_TOUR KV_TOUR_NR, L_PNR_TW KV_INT16, L_PROBE_TOUR VARCHAR(25))
as%1
declare variable ST smallint;
begin
  ID = ALIEF_MOLK;
  AKTUELL = 0;
  -- the marks are looked at once: after a refresh in this transaction each one it removed is
  -- still walked until the transaction ends; a current row without marks is read as it is
  ST = 0;
  if (%4) then
  begin
    ST = 1;
    execute procedure KVP_LIEF_MOLK_CACHE_AKTU(:ALIEF_MOLK);
  end
  select AKTUELL, AKTUELL_ZEIT, L_PROBE, L_TOUR, L_PNR_TW from KV_LIEF_MOLK_CACHE where ID = :ALIEF_MOLK
    into :AKTUELL, :AKTUELL_ZEIT, :L_PROBE, :L_TOUR, :L_PNR_TW;
  if ((AKTUELL is distinct from 1 or (ST = 1 and exists(select 1 from KV_LIEF_MOLK_AEND where LIEF_MOLK = :ALIEF_MOLK)))
      and exists(select 1 from KV_LIEF_MOLK where ID = :ALIEF_MOLK)) then
  begin%2
    AKTUELL = 0;
    L_PROBE = LP;
    L_TOUR = LT;
    L_PNR_TW = LPN;
  end
%3
  suspend;
end)")
                                          .arg(QString::fromLatin1(lastSampleVariables), lastSample("ALIEF_MOLK"),
                                               SampleTourText("L_PROBE", "L_TOUR", "L_PNR_TW", "L_PROBE_TOUR"), stale("ALIEF_MOLK")));
    Set(def, "KVP_FIND_APPEND_MOLKEREI", findAppendMaster("KV_MOLKEREI"));
    Set(def, "KVP_FIND_APPEND_INFOEMPF", findAppendMaster("KV_INFOEMPF"));
    // Number 0 is the unknown supplier: the supplier of membership 0, not a supplier row of its own.
    Set(def, "KVP_FIND_APPEND_LIEFMOLK", R"(
(AMOLKEREI INTEGER, AMNR INTEGER, ALNR INTEGER, AAKTIV SMALLINT, AANMELDUNG DATE, AJOB INTEGER)
returns (ID INTEGER, MOLKEREI INTEGER, MNR INTEGER, LIEFERANT INTEGER, LNR INTEGER, ANMELDUNG DATE, AKTIV SMALLINT, NEU SMALLINT)
as
declare variable A smallint;
declare variable AN date;
begin
  AMOLKEREI = nullif(AMOLKEREI, 0);
  ANMELDUNG = coalesce(AANMELDUNG, current_date);
  ANMELDUNG = ANMELDUNG - extract(day from ANMELDUNG) + 1;
  MOLKEREI = null;
  LNR = ALNR;
  NEU = -1;
  if (AMOLKEREI is not null) then
    select ID, NUMMER from KV_MOLKEREI where ID = :AMOLKEREI into :MOLKEREI, :MNR;
  else
    select ID, NUMMER from KV_MOLKEREI where NUMMER = :AMNR into :MOLKEREI, :MNR;
  if (MOLKEREI is not null) then
  begin
    ID = null;
    select ID, LIEFERANT, AKTIV, ANMELDUNG from KV_LIEF_MOLK where MOLKEREI = :MOLKEREI and NUMMER = :ALNR
      into :ID, :LIEFERANT, :A, :AN;
    if (ID is null) then
    begin
      if (ALNR = 0) then
        select LIEFERANT from KV_LIEF_MOLK where ID = 0 into :LIEFERANT;
      else
      begin
        LIEFERANT = gen_id(KV_ID, 1);
        insert into KV_ADRESSE(ID, JOB) values (:LIEFERANT, :AJOB);
        insert into KV_LIEFERANT(ID, MOLKEREI, ANMELDUNG, JOB) values (:LIEFERANT, :MOLKEREI, :ANMELDUNG, :AJOB);
      end
      ID = gen_id(KV_LIEF_MOLK, 1);
      AKTIV = coalesce(AAKTIV, 0);
      insert into KV_LIEF_MOLK(ID, MOLKEREI, LIEFERANT, NUMMER, ANMELDUNG, AKTIV, JOB)
        values (:ID, :MOLKEREI, :LIEFERANT, :ALNR, :ANMELDUNG, :AKTIV, :AJOB);
      NEU = 1;
    end
    else if (A = 0) then
    begin
      update KV_LIEF_MOLK set AKTIV = 1, ANMELDUNG = :ANMELDUNG, ABMELDUNG = null, JOB = :AJOB where ID = :ID;
      AKTIV = 1;
      NEU = 0;
    end
    else
    begin
      AKTIV = A;
      ANMELDUNG = AN;
    end
  end
  suspend;
end)");
    Set(def, "KVP_I_MOLK_LIEFERANTEN", R"(
(AMOLKEREI INTEGER)
returns (ID INTEGER, MOLKEREI INTEGER, LIEFERANT INTEGER, NUMMER INTEGER, ANMELDUNG DATE, ABMELDUNG DATE)
as
declare variable CM integer;
declare variable CL integer;
declare variable CN integer;
declare variable CAN date;
declare variable CAB date;
declare variable HF integer;
declare variable HL integer;
declare variable D date;
begin
  -- the dairy's memberships and those it once had, each through its index and once: one
  -- condition with "or" would walk every membership of every dairy
  for select LM.ID, LM.MOLKEREI, LM.LIEFERANT, LM.NUMMER, LM.ANMELDUNG, LM.ABMELDUNG from KV_LIEF_MOLK LM
    where LM.MOLKEREI = :AMOLKEREI
    union
    select LM.ID, LM.MOLKEREI, LM.LIEFERANT, LM.NUMMER, LM.ANMELDUNG, LM.ABMELDUNG
      from H$KV_LIEF_MOLK H join KV_LIEF_MOLK LM on LM.ID = H.ID
      where H.MOLKEREI = :AMOLKEREI
    order by 1
    into :ID, :CM, :CL, :CN, :CAN, :CAB do
  begin
    MOLKEREI = null;
    LIEFERANT = null;
    NUMMER = null;
    ANMELDUNG = null;
    ABMELDUNG = null;
    HF = null;
    HL = null;
    select min(H$_ID), max(H$_ID) from H$KV_LIEF_MOLK where ID = :ID and MOLKEREI = :AMOLKEREI into :HF, :HL;
    if (HF is not null) then
    begin
      select MOLKEREI, LIEFERANT, NUMMER, ANMELDUNG, ABMELDUNG from H$KV_LIEF_MOLK where H$_ID = :HF
        into :MOLKEREI, :LIEFERANT, :NUMMER, :ANMELDUNG, :ABMELDUNG;
      if (HL <> HF) then
      begin
        D = null;
        select MOLKEREI, LIEFERANT, NUMMER, ABMELDUNG from H$KV_LIEF_MOLK where H$_ID = :HL
          into :MOLKEREI, :LIEFERANT, :NUMMER, :D;
        if (D is not null and (ABMELDUNG is null or ABMELDUNG < D)) then
          ABMELDUNG = D;
      end
    end
    if (CM = AMOLKEREI) then
    begin
      MOLKEREI = CM;
      LIEFERANT = CL;
      NUMMER = CN;
      ANMELDUNG = iif(ANMELDUNG is null or CAN < ANMELDUNG, CAN, ANMELDUNG);
      ABMELDUNG = CAB;
    end
    if (MOLKEREI is not null) then
      suspend;
  end
end)");
    Set(def, "KVP_I_LIEFERANT_AKTIV", R"(
(AMOLKEREI INTEGER, ALIEF_MOLK INTEGER, AVDATUM DATE, ABDATUM DATE)
returns (LIEF_MOLK INTEGER, LIEFERANT INTEGER, NUMMER INTEGER, NUMMER_S VARCHAR(6), MOLK_LIEF_NR VARCHAR(11), MOLKEREI INTEGER, M_NUMMER INTEGER, M_NUMMER_S VARCHAR(4), M_KURZ VARCHAR(30), M_NR_KURZ VARCHAR(40), ANMELDUNG DATE, ABMELDUNG DATE, AKTIV SMALLINT)
as
declare variable M integer;
declare variable L integer;
declare variable N integer;
declare variable AN date;
declare variable AB date;
declare variable HI integer;
begin
  AMOLKEREI = nullif(AMOLKEREI, 0);
  ALIEF_MOLK = nullif(ALIEF_MOLK, 0);
  if (ALIEF_MOLK is null) then
    exit;
  AVDATUM = coalesce(AVDATUM, current_date);
  if (ABDATUM is null) then
    select DATUM from KVP_MONATENDE(:AVDATUM) into :ABDATUM;
  AKTIV = 0;
  LIEF_MOLK = ALIEF_MOLK;
  MOLKEREI = AMOLKEREI;
  M = null;
  select MOLKEREI, LIEFERANT, NUMMER, ANMELDUNG, ABMELDUNG from KV_LIEF_MOLK where ID = :ALIEF_MOLK
    into :M, :L, :N, :AN, :AB;
  if (M is not null and (AMOLKEREI is null or M = AMOLKEREI) and (AN <= ABDATUM or AN <= AVDATUM)
      and (AB is null or AB >= AVDATUM)) then
  begin
    AKTIV = 1;
    MOLKEREI = M;
    LIEFERANT = L;
    NUMMER = N;
    ANMELDUNG = AN;
    ABMELDUNG = AB;
  end
  else
  begin
    HI = null;
    select first 1 H$_ID from H$KV_LIEF_MOLK
      where ID = :ALIEF_MOLK and (:AMOLKEREI is null or MOLKEREI = :AMOLKEREI)
        and ANMELDUNG <= :ABDATUM and ABMELDUNG >= :AVDATUM
      order by H$_ZEIT desc, H$_ID desc
      into :HI;
    if (HI is not null) then
    begin
      select MOLKEREI, LIEFERANT, NUMMER, ANMELDUNG, ABMELDUNG from H$KV_LIEF_MOLK where H$_ID = :HI
        into :M, :LIEFERANT, :NUMMER, :ANMELDUNG, :ABMELDUNG;
      AKTIV = 1;
      if (MOLKEREI is null) then
        MOLKEREI = M;
    end
  end
  if (MOLKEREI is not null) then
  begin
    select M.NUMMER, A.KURZ from KV_MOLKEREI M join KV_ADRESSE A on A.ID = M.ID where M.ID = :MOLKEREI
      into :M_NUMMER, :M_KURZ;
    select SCHLUESSEL_S from KVP_STR_VORNULL(:M_NUMMER, 4) into :M_NUMMER_S;
    if (coalesce(M_KURZ, '') <> '') then
      M_NR_KURZ = M_NUMMER_S || ' - ' || M_KURZ;
  end
  select SCHLUESSEL_S from KVP_STR_VORNULL(:NUMMER, 6) into :NUMMER_S;
  MOLK_LIEF_NR = M_NUMMER_S || '/' || NUMMER_S;
  suspend;
end)");
    Set(def, "KVP_I_LIEFERANT", R"(
(AMOLKEREI INTEGER, ALIEF_MOLK INTEGER, AVDATUM DATE, ABDATUM DATE, AWAS SMALLINT)
returns (ID INTEGER, LIEFERANT INTEGER, NUMMER INTEGER, NUMMER_S VARCHAR(6), MOLK_LIEF_NR VARCHAR(11), EUNR VARCHAR(15), MLPNR VARCHAR(8), TSKNR VARCHAR(10), HARNST_ZEIGEN KV_INT16, ADIS_BEREITST KV_INT16, MAILBOXFACH KV_MAILBOXFACH, AUTOANALYZER KV_INT16, ADIS_BEREITST_AKTIV KV_INT16, KNR VARCHAR(15), KURZ VARCHAR(30), ANREDE SMALLINT, ANREDE_S VARCHAR(10), NAME1 VARCHAR(50), NAME2 VARCHAR(50), NAME3 VARCHAR(50), STRASSE VARCHAR(50), ORTSTEIL VARCHAR(50), PLZ VARCHAR(8), ORT VARCHAR(50), PFACH_PLZ VARCHAR(8), PFACH_NR VARCHAR(50), ANSPRECH VARCHAR(50), TEL1 VARCHAR(20), TEL2 VARCHAR(20), FAX VARCHAR(20), EMAIL VARCHAR(50), LAND SMALLINT, LAND_S VARCHAR(50), RBEZ SMALLINT, RBEZ_S VARCHAR(50), KREIS SMALLINT, KREIS_S VARCHAR(50), NOTIZ BLOB SUB_TYPE 0 SEGMENT SIZE 80, MOLKEREI INTEGER, M_NUMMER INTEGER, M_NUMMER_S VARCHAR(4), M_KURZ VARCHAR(30), M_NR_KURZ VARCHAR(40), ANMELDUNG DATE, ABMELDUNG DATE, L_PROBE TIMESTAMP, L_TOUR SMALLINT, L_PNR_TW SMALLINT, L_PROBE_TOUR VARCHAR(25), LIEFERSPERRE DATE, LAKT_ART SMALLINT, AKTIV SMALLINT)
as
declare variable A integer;
declare variable SP date;
declare variable FR date;
begin
  AMOLKEREI = nullif(AMOLKEREI, 0);
  ALIEF_MOLK = nullif(ALIEF_MOLK, 0);
  AVDATUM = coalesce(AVDATUM, current_date);
  AWAS = coalesce(AWAS, 0);
  ID = null;
  if (AWAS = 1) then
  begin
    select ID, MOLKEREI, LIEFERANT, NUMMER, ANMELDUNG, ABMELDUNG, AKTIV from KV_LIEF_MOLK where ID = :ALIEF_MOLK
      into :ID, :MOLKEREI, :LIEFERANT, :NUMMER, :ANMELDUNG, :ABMELDUNG, :AKTIV;
    if (ID is not null) then
    begin
      select M.NUMMER, A.KURZ from KV_MOLKEREI M join KV_ADRESSE A on A.ID = M.ID where M.ID = :MOLKEREI
        into :M_NUMMER, :M_KURZ;
      select SCHLUESSEL_S from KVP_STR_VORNULL(:M_NUMMER, 4) into :M_NUMMER_S;
      M_NR_KURZ = M_NUMMER_S || iif(coalesce(M_KURZ, '') <> '', ' - ' || M_KURZ, '');
      select SCHLUESSEL_S from KVP_STR_VORNULL(:NUMMER, 6) into :NUMMER_S;
      MOLK_LIEF_NR = M_NUMMER_S || '/' || NUMMER_S;
    end
  end
  else
    select LIEF_MOLK, LIEFERANT, NUMMER, NUMMER_S, MOLK_LIEF_NR, MOLKEREI, M_NUMMER, M_NUMMER_S, M_KURZ, M_NR_KURZ,
           ANMELDUNG, ABMELDUNG, AKTIV
      from KVP_I_LIEFERANT_AKTIV(:AMOLKEREI, :ALIEF_MOLK, :AVDATUM, :ABDATUM)
      into :ID, :LIEFERANT, :NUMMER, :NUMMER_S, :MOLK_LIEF_NR, :MOLKEREI, :M_NUMMER, :M_NUMMER_S, :M_KURZ, :M_NR_KURZ,
           :ANMELDUNG, :ABMELDUNG, :AKTIV;
  if (ID is null) then
    exit;
  A = LIEFERANT;
  if (A is null) then
    select LIEFERANT from KV_LIEF_MOLK where ID = :ID into :A;
  select EUNR, MLPNR, TSKNR, HARNST_ZEIGEN, ADIS_BEREITST, MAILBOXFACH, AUTOANALYZER, ADIS_BEREITST_AKTIV
    from KV_LIEFERANT where ID = :A
    into :EUNR, :MLPNR, :TSKNR, :HARNST_ZEIGEN, :ADIS_BEREITST, :MAILBOXFACH, :AUTOANALYZER, :ADIS_BEREITST_AKTIV;
  select NUMMER, KURZ, ANREDE, NAME1, NAME2, NAME3, STRASSE, ORTSTEIL, PLZ, ORT, PFACH_PLZ, PFACH_NR, ANSPRECH,
         TEL1, TEL2, FAX, EMAIL, LAND, RBEZ, KREIS, NOTIZ
    from KV_ADRESSE where ID = :A
    into :KNR, :KURZ, :ANREDE, :NAME1, :NAME2, :NAME3, :STRASSE, :ORTSTEIL, :PLZ, :ORT, :PFACH_PLZ, :PFACH_NR, :ANSPRECH,
         :TEL1, :TEL2, :FAX, :EMAIL, :LAND, :RBEZ, :KREIS, :NOTIZ;
  if (AWAS = 2 and exists(select 1 from KV_POST_ADR where ID = :A)) then
    select NAME1, NAME2, NAME3, STRASSE, ORTSTEIL, PLZ, ORT, PFACH_PLZ, PFACH_NR, TEL1, TEL2, FAX, EMAIL
      from KV_POST_ADR where ID = :A
      into :NAME1, :NAME2, :NAME3, :STRASSE, :ORTSTEIL, :PLZ, :ORT, :PFACH_PLZ, :PFACH_NR, :TEL1, :TEL2, :FAX, :EMAIL;
  select NAME from KV_SCHLUESSEL where GRUPPE = 10 and SCHLUESSEL = :ANREDE into :ANREDE_S;
  select LAND_S, RBEZ_S, KREIS_S from KVP_I_GEMEINDENAME(:LAND, :RBEZ, :KREIS) into :LAND_S, :RBEZ_S, :KREIS_S;
  if (AWAS <> 3 and LIEFERANT is not null) then
    select L_PROBE, L_TOUR, L_PNR_TW, L_PROBE_TOUR from KVP_LIEF_MOLK_CACHE(:ID)
      into :L_PROBE, :L_TOUR, :L_PNR_TW, :L_PROBE_TOUR;
  LAKT_ART = iif(exists(select 1 from KVP_I_PUEBERN_ART(1, :MOLKEREI) P where P.ART = 4 and P.AKTIV = 1), 0, 1);
  SP = null;
  FR = null;
  select SPERRE, FREIGABE from KVP_I_LIEFERANT_LSPERRE(:ID) into :SP, :FR;
  if (FR is null) then
    LIEFERSPERRE = SP;
  suspend;
end)");
}

} // namespace kvProc_Memberships
