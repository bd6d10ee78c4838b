// The suppliers an address sees (the laboratory all, a dairy its own, a supplier itself, an
// information recipient those it is responsible for), the search within them and the web login.
#include "database/product/procedures/kvProc_AddressSuppliers.h"
#include "database/product/procedures/kvProc_Text.h"

namespace kvProc_AddressSuppliers {

namespace {
// Reads the supplier information of membership :LM into the result columns; %1 dairy, %2 kind.
QString readSupplier(const char *dairy, const char *was)
{
    // A singular select that finds no row leaves its into variables as they were, so LIEF_MOLK is
    // cleared first; otherwise the laboratory's test for null would see the membership of the
    // previous pass. The two lists are matched by position and must change together. Both
    // arguments are pasted in as SQL text, so a caller passes an expression such as null, 3 or
    // :A_ID, and the procedure around it must declare LM, AVDATUM, ABDATUM and all the result
    // columns.
    return QStringLiteral(R"(
      LIEF_MOLK = null;
      select ID, LIEFERANT, NUMMER, NUMMER_S, MOLK_LIEF_NR, KURZ, NAME1, NAME2, NAME3, STRASSE, ORTSTEIL, PLZ, ORT,
             PFACH_PLZ, PFACH_NR, TEL1, TEL2, FAX, EMAIL, LAND, RBEZ, KREIS, EUNR, MLPNR, TSKNR, HARNST_ZEIGEN,
             ADIS_BEREITST, MAILBOXFACH, AUTOANALYZER, ADIS_BEREITST_AKTIV, ANMELDUNG, ABMELDUNG, AKTIV,
             L_PROBE, L_TOUR, L_PNR_TW, L_PROBE_TOUR, MOLKEREI, M_NUMMER, M_NUMMER_S
        from KVP_I_LIEFERANT(%1, :LM, :AVDATUM, :ABDATUM, %2)
        into :LIEF_MOLK, :LIEFERANT, :NUMMER, :NUMMER_S, :MOLK_LIEF_NR, :KURZ, :NAME1, :NAME2, :NAME3, :STRASSE, :ORTSTEIL,
             :PLZ, :ORT, :PFACH_PLZ, :PFACH_NR, :TEL1, :TEL2, :FAX, :EMAIL, :LAND, :RBEZ, :KREIS, :EUNR, :MLPNR, :TSKNR,
             :HARNST_ZEIGEN, :ADIS_BEREITST, :MAILBOXFACH, :AUTOANALYZER, :ADIS_BEREITST_AKTIV, :ANMELDUNG, :ABMELDUNG,
             :AKTIV, :L_PROBE, :L_TOUR, :L_PNR_TW, :L_PROBE_TOUR, :MOLKEREI, :M_NUMMER, :M_NUMMER_S;)")
        .arg(QString::fromLatin1(dairy), QString::fromLatin1(was));
}
} // namespace

// Stores three procedure texts in def. The list and the search both let KVP_I_ADRESSE resolve the
// address and then branch on its kind: 1 laboratory, 2 dairy, 3 supplier, 4 information recipient.
// The login reports the same numbers but finds the kind itself from the tables. The list reads
// each membership through KVP_I_LIEFERANT, while the search joins the tables directly and returns
// fewer columns. For a supplier, the list and the search use A_ID as a membership of KV_LIEF_MOLK,
// whereas the ID of the login is that of the address.
void Fill(THvsIBDef &def)
{
    using kvProc_Text::Set;
    // An unknown name and password pair ends without a suspend, so the caller gets no row at all.
    // The order of the tests matters: an address that is both dairy and information recipient is
    // reported as 2, and kind 3 is simply what remains. ANZAHL counts memberships whether active
    // or not, except for a recipient, where it counts the rows of its procedure. A supplier takes
    // MMENGE_VERBERGEN from the dairy of its lowest membership ID: with memberships 12 and 40 the
    // dairy of 12 decides, and a null there leaves 0.
    Set(def, "KVP_WEB_ANMELDUNG", R"(
(ANAME VARCHAR(30), APASSWORT INTEGER)
returns (ID INTEGER, WEB_ID INTEGER, KURZ VARCHAR(30), NAME1 VARCHAR(50), NAME2 VARCHAR(50), NAME3 VARCHAR(50), STRASSE VARCHAR(50), ORTSTEIL VARCHAR(50), PLZ VARCHAR(8), ORT VARCHAR(50), TYP SMALLINT, ANZAHL INTEGER, MMENGE_VERBERGEN KV_FLAG)
as
declare variable MV smallint;
begin
  MMENGE_VERBERGEN = 0;
  WEB_ID = null;
  select first 1 ID, ADRESSE from KV_WEB where NAME = :ANAME and PASSWORT = :APASSWORT order by ID into :WEB_ID, :ID;
  if (WEB_ID is null) then
    exit;
  select KURZ, NAME1, NAME2, NAME3, STRASSE, ORTSTEIL, PLZ, ORT from KV_ADRESSE where ID = :ID
    into :KURZ, :NAME1, :NAME2, :NAME3, :STRASSE, :ORTSTEIL, :PLZ, :ORT;
  if (exists(select 1 from KV_LABOR where ID = :ID)) then
  begin
    TYP = 1;
    select count(*) from KV_LIEF_MOLK into :ANZAHL;
  end
  else if (exists(select 1 from KV_MOLKEREI where ID = :ID)) then
  begin
    TYP = 2;
    select count(*) from KV_LIEF_MOLK where MOLKEREI = :ID into :ANZAHL;
  end
  else if (exists(select 1 from KV_INFOEMPF where ID = :ID)) then
  begin
    TYP = 4;
    select count(*) from KVP_I_IEMPF_LIEFERANTEN(:ID) into :ANZAHL;
  end
  else
  begin
    TYP = 3;
    select count(*) from KV_LIEF_MOLK where LIEFERANT = :ID into :ANZAHL;
    MV = null;
    select first 1 M.MMENGE_VERBERGEN from KV_LIEF_MOLK LM join KV_MOLKEREI M on M.ID = LM.MOLKEREI
      where LM.LIEFERANT = :ID order by LM.ID into :MV;
    if (MV = 1) then
      MMENGE_VERBERGEN = 1;
  end
  suspend;
end)");
    // An address that cannot be resolved gives no rows. Only the laboratory gets a default for
    // ABDATUM; the other kinds pass a null on. The cache refresh comes before the loops, and AWAS
    // 3 skips it. The laboratory also sees inactive memberships that end after AVDATUM: with
    // AVDATUM 1 March, an end on 15 March is still listed, one on 1 March is not. The other kinds
    // list a membership only with AKTIV = 1, and a recipient is read with kind 3 whatever AWAS
    // says.
    Set(def, "KVP_ID_LIEFERANTEN", QStringLiteral(R"(
(AID INTEGER, AIS_LIEFERANT SMALLINT, AVDATUM DATE, ABDATUM DATE, AWAS SMALLINT)
returns (A_TYP SMALLINT, A_ID INTEGER, A_NUMMER INTEGER, A_NUMMER_S VARCHAR(6), A_KURZ VARCHAR(30), LIEF_MOLK INTEGER, LIEFERANT INTEGER, NUMMER INTEGER, NUMMER_S VARCHAR(6), MOLK_LIEF_NR VARCHAR(11), KURZ VARCHAR(30), NAME1 VARCHAR(50), NAME2 VARCHAR(50), NAME3 VARCHAR(50), STRASSE VARCHAR(50), ORTSTEIL VARCHAR(50), PLZ VARCHAR(8), ORT VARCHAR(50), PFACH_PLZ VARCHAR(8), PFACH_NR VARCHAR(50), TEL1 VARCHAR(20), TEL2 VARCHAR(20), FAX VARCHAR(20), EMAIL VARCHAR(50), LAND SMALLINT, RBEZ SMALLINT, KREIS SMALLINT, EUNR VARCHAR(15), MLPNR VARCHAR(8), TSKNR VARCHAR(10), HARNST_ZEIGEN KV_INT16, ADIS_BEREITST KV_INT16, MAILBOXFACH KV_MAILBOXFACH, AUTOANALYZER KV_INT16, ADIS_BEREITST_AKTIV KV_INT16, ANMELDUNG DATE, ABMELDUNG DATE, AKTIV SMALLINT, L_PROBE TIMESTAMP, L_TOUR SMALLINT, L_PNR_TW SMALLINT, L_PROBE_TOUR VARCHAR(25), MOLKEREI INTEGER, M_NUMMER INTEGER, M_NUMMER_S VARCHAR(4))
as
declare variable LM integer;
declare variable CA smallint;
begin
  AIS_LIEFERANT = coalesce(AIS_LIEFERANT, 0);
  AVDATUM = coalesce(AVDATUM, current_date);
  AWAS = coalesce(AWAS, 0);
  A_TYP = null;
  select TYP, ID, NUMMER, NUMMER_S, KURZ from KVP_I_ADRESSE(:AID, :AIS_LIEFERANT)
    into :A_TYP, :A_ID, :A_NUMMER, :A_NUMMER_S, :A_KURZ;
  if (A_TYP is null) then
    exit;
  if (A_TYP = 1) then
  begin
    if (ABDATUM is null) then
      select DATUM from KVP_MONATENDE(:AVDATUM) into :ABDATUM;
    if (AWAS <> 3) then
      execute procedure KVP_LIEF_MOLK_CACHE_AKTU_ALLE(null);
    for select ID, AKTIV from KV_LIEF_MOLK order by ID into :LM, :CA do
    begin%1
      if (LIEF_MOLK is not null and MOLKEREI is not null and (CA = 1 or ABMELDUNG > AVDATUM)) then
        suspend;
    end
  end
  else if (A_TYP = 3) then
  begin
    LM = A_ID;%1
    if (AKTIV = 1) then
      suspend;
  end
  else if (A_TYP = 2) then
  begin
    if (AWAS <> 3) then
      execute procedure KVP_LIEF_MOLK_CACHE_AKTU_ALLE(:A_ID);
    for select ID from KVP_I_MOLK_LIEFERANTEN(:A_ID) into :LM do
    begin%2
      if (AKTIV = 1) then
        suspend;
    end
  end
  else if (A_TYP = 4) then
  begin
    for select LIEF_MOLK from KVP_I_IEMPF_LIEFERANTEN(:A_ID) into :LM do
    begin%3
      if (AKTIV = 1) then
        suspend;
    end
  end
end)")
                                         .arg(readSupplier("null", ":AWAS"), readSupplier(":A_ID", ":AWAS"),
                                              readSupplier("null", "3")));
    // One statement per kind of address, so that each reads only its candidates through an index:
    // a dairy's memberships through the dairy's index in ID order (no sort of whole address rows),
    // a recipient's through the work table. CONTAINING ignores case by itself.
    const QString candidates = QStringLiteral(R"(
    for select LM.ID, LM.LIEFERANT, LM.NUMMER, A.KURZ, A.NAME1, A.NAME2, A.NAME3, A.STRASSE, A.ORTSTEIL, A.PLZ, A.ORT,
               LM.AKTIV, LM.MOLKEREI, M.NUMMER
      from %1
        join KV_ADRESSE A on A.ID = LM.LIEFERANT
        join KV_MOLKEREI M on M.ID = LM.MOLKEREI
      where LM.AKTIV = 1 and %2
        and (:S is null
          or (:WAS = 1 and cast(LM.NUMMER as varchar(11)) starting with :S)
          or (:WAS = 2 and (A.NAME1 containing :S or A.NAME2 containing :S or A.NAME3 containing :S))
          or (:WAS = 3 and A.KURZ containing :S)
          or (:WAS = 4 and (A.ORT containing :S or A.PLZ containing :S)))
      %3
      order by LM.ID
      into :LIEF_MOLK, :LIEFERANT, :NUMMER, :KURZ, :NAME1, :NAME2, :NAME3, :STRASSE, :ORTSTEIL, :PLZ, :ORT,
           :AKTIV, :MOLKEREI, :M_NUMMER do
    begin
      N = M_NUMMER;
      M_NUMMER_S = iif(char_length(N) < 4, lpad(N, 4, '0'), N);
      N = NUMMER;
      NUMMER_S = iif(char_length(N) < 6, lpad(N, 6, '0'), N);
      suspend;
    end)");
    // The from text must bring in KV_LIEF_MOLK under the alias LM, since the joins and the select
    // list rely on it. The where text stands after an "and", so it has to be a complete condition;
    // the laboratory, which has nothing to restrict, passes 1 = 1.
    const auto loop = [&candidates](const char *from, const char *where, const char *plan) {
        // One call with all three texts replaces the markers in a single pass, so nothing inside
        // an inserted text is taken for a marker.
        return candidates.arg(QLatin1String(from), QLatin1String(where), QLatin1String(plan));
    };
    // A null S lets every active candidate through; with a search text, a WAS outside 1 to 4 finds
    // nothing. The number is compared without its padding: 123 is shown as 000123 and is found by
    // 12, but not by 0001. The recipient branch first reads KVP_I_IEMPF_LIEFERANTEN to its end and
    // drops the rows, then takes its candidates from the work table, so that loop is not idle and
    // must stay ahead of the search. The plans name indexes, so renaming one of these breaks the
    // procedure.
    Set(def, "KVP_FIND_ID_LIEFERANTEN", QStringLiteral(R"(
(AID INTEGER, AIS_LIEFERANT SMALLINT, SUCH VARCHAR(30), WAS SMALLINT)
returns (A_TYP SMALLINT, A_ID INTEGER, A_NUMMER INTEGER, A_NUMMER_S VARCHAR(6), A_KURZ VARCHAR(30), LIEF_MOLK INTEGER, LIEFERANT INTEGER, NUMMER INTEGER, NUMMER_S VARCHAR(6), KURZ VARCHAR(30), NAME1 VARCHAR(50), NAME2 VARCHAR(50), NAME3 VARCHAR(50), STRASSE VARCHAR(50), ORTSTEIL VARCHAR(50), PLZ VARCHAR(8), ORT VARCHAR(50), AKTIV SMALLINT, MOLKEREI INTEGER, M_NUMMER INTEGER, M_NUMMER_S VARCHAR(4))
as
declare variable S varchar(30);
declare variable N varchar(12);
declare variable X integer;
begin
  AIS_LIEFERANT = coalesce(AIS_LIEFERANT, 0);
  S = upper(trim(SUCH));
  if (S = '') then
    S = null;
  A_TYP = null;
  select TYP, ID, NUMMER, NUMMER_S, KURZ from KVP_I_ADRESSE(:AID, :AIS_LIEFERANT)
    into :A_TYP, :A_ID, :A_NUMMER, :A_NUMMER_S, :A_KURZ;
  if (A_TYP is null) then
    exit;
  if (A_TYP = 1) then
  begin%1
  end
  else if (A_TYP = 2) then
  begin%2
  end
  else if (A_TYP = 3) then
  begin%3
  end
  else if (A_TYP = 4) then
  begin
    for select LIEF_MOLK from KVP_I_IEMPF_LIEFERANTEN(:A_ID) into :X do
      X = null;%4
  end
end)")
                                              .arg(loop("KV_LIEF_MOLK LM", "1 = 1",
                                                        "plan join (LM order PK_KV_LIEF_MOLK, A index (PK_KV_ADRESSE), "
                                                        "M index (PK_KV_MOLKEREI))"),
                                                   loop("KV_LIEF_MOLK LM", "LM.MOLKEREI = :A_ID",
                                                        "plan join (LM order PK_KV_LIEF_MOLK index (FK_KV_LIEF_MOLK_MOLKEREI), "
                                                        "A index (PK_KV_ADRESSE), M index (PK_KV_MOLKEREI))"),
                                                   loop("KV_LIEF_MOLK LM", "LM.ID = :A_ID", ""),
                                                   loop("KV_TMP_LIEF_IEMPF T join KV_LIEF_MOLK LM on LM.ID = T.LIEF_MOLK",
                                                        "T.IEMPF = :A_ID", "")));
}

} // namespace kvProc_AddressSuppliers
