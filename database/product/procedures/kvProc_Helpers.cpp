// Small procedures the others build on: month arithmetic, zero-padded numbers, "number - name"
// texts, the barcode check number and article prices.
#include "database/product/procedures/kvProc_Helpers.h"
#include "database/product/procedures/kvProc_Text.h"

namespace kvProc_Helpers {

// Hands each procedure body to Set under its name; the bodies run in the database and return their
// results as rows through suspend. The barcode and key text procedures build on KVP_STR_VORNULL,
// and KVP_FIND_APPEND_BARCODE on KVP_BARCODE_PZ. Where a body exits early the caller gets no row
// at all, not a row of nulls.
void Fill(THvsIBDef &def)
{
    using kvProc_Text::Set;
    // Subtracting the day number gives the last day of the month before: 15 March - 15 + 1 is 1
    // March.
    Set(def, "KVP_MONATANFANG", R"(
(ADATUM DATE)
returns (DATUM DATE)
as
begin
  if (ADATUM is null) then
    exit;
  DATUM = ADATUM - extract(day from ADATUM) + 1;
  suspend;
end)");
    // The day before the first of the next month, so that 2100 is no leap year either.
    Set(def, "KVP_MONATENDE", R"(
(ADATUM DATE)
returns (DATUM DATE)
as
begin
  if (ADATUM is null) then
    exit;
  DATUM = dateadd(1 month to ADATUM - extract(day from ADATUM) + 1) - 1;
  suspend;
end)");
    // Goes to the first of the month before shifting, so month lengths play no part: 31 March and
    // 1 give 1 February. A count of zero or less returns no row.
    Set(def, "KVP_MONATE_ZURUECK", R"(
(ADATUM DATE, AANZAHL INTEGER)
returns (DATUM DATE)
as
begin
  if (ADATUM is null or AANZAHL is null or AANZAHL <= 0) then
    exit;
  DATUM = dateadd(-AANZAHL month to ADATUM - extract(day from ADATUM) + 1);
  suspend;
end)");
    // A null text still returns a row, with length 0.
    Set(def, "KVP_STRLEN", R"(
(STR VARCHAR(60))
returns (LAENGE SMALLINT)
as
begin
  LAENGE = 0;
  if (STR is not null) then
    LAENGE = minvalue(char_length(STR), 60);
  suspend;
end)");
    // lpad would cut a number longer than SCHL_LEN, hence the length test: 42 with 5 becomes
    // 00042, 12345 with 3 stays whole.
    Set(def, "KVP_STR_VORNULL", R"(
(ASCHLUESSEL INTEGER, SCHL_LEN SMALLINT)
returns (SCHLUESSEL_S VARCHAR(12))
as
begin
  SCHLUESSEL_S = null;
  if (ASCHLUESSEL is not null) then
  begin
    SCHLUESSEL_S = cast(ASCHLUESSEL as varchar(12));
    if (coalesce(SCHL_LEN, 0) > char_length(SCHLUESSEL_S)) then
      SCHLUESSEL_S = lpad(SCHLUESSEL_S, SCHL_LEN, '0');
  end
  suspend;
end)");
    // 7, Milch and length 3 give "007 - Milch". Without a name the number stands alone and
    // unpadded.
    Set(def, "KVP_STR_SCHLUESSEL", R"(
(ASCHLUESSEL INTEGER, ANAME VARCHAR(50), SCHL_LEN SMALLINT)
returns (SCHLUESSEL INTEGER, NAME VARCHAR(50))
as
declare variable S varchar(12);
begin
  SCHLUESSEL = ASCHLUESSEL;
  if (ANAME = '') then
    ANAME = null;
  if (ASCHLUESSEL is not null and ANAME is not null) then
  begin
    select SCHLUESSEL_S from KVP_STR_VORNULL(:ASCHLUESSEL, :SCHL_LEN) into :S;
    NAME = S || ' - ' || ANAME;
  end
  else if (ANAME is null) then
    NAME = cast(ASCHLUESSEL as varchar(12));
  else
    NAME = ANAME;
  suspend;
end)");
    // The check number is the sum of the four digit pairs modulo 100: 12345678 gives 12 + 34 + 56
    // + 78 = 180, so 80. Ten digits are compared with it, eight get it appended. Seven or nine
    // digits not starting with 0 first get the missing zero. Other lengths are padded to eight and
    // pass with a null PZ.
    Set(def, "KVP_BARCODE_PZ", R"(
(ANUMMER VARCHAR(10))
returns (NUMMER VARCHAR(8), PZ CHAR(2), PZ_OK SMALLINT)
as
declare variable N varchar(10);
declare variable L integer;
declare variable S integer;
begin
  N = trim(ANUMMER);
  if (N is null or N = '' or trim(leading '0' from N) = '') then
    exit;
  L = char_length(N);
  if ((L = 7 or L = 9) and substring(N from 1 for 1) <> '0') then
  begin
    N = '0' || N;
    L = L + 1;
  end
  if (L = 8 or L = 10) then
  begin
    S = cast(substring(N from 1 for 2) as integer) + cast(substring(N from 3 for 2) as integer) +
        cast(substring(N from 5 for 2) as integer) + cast(substring(N from 7 for 2) as integer);
    PZ = lpad(cast(mod(S, 100) as varchar(3)), 2, '0');
    if (L = 8) then
      N = N || PZ;
    PZ_OK = iif(substring(N from 9 for 2) = PZ, 1, 0);
    NUMMER = substring(N from 1 for 8);
  end
  else
  begin
    N = trim(leading '0' from N);
    select SCHLUESSEL_S from KVP_STR_VORNULL(cast(:N as integer), 8) into :NUMMER;
    PZ = null;
    PZ_OK = 1;
  end
  suspend;
end)");
    // Selecting from this can write: an unknown number is inserted with status 1. A failed check
    // number returns no row and stores nothing.
    Set(def, "KVP_FIND_APPEND_BARCODE", R"(
(ANUMMER VARCHAR(10), AJOB INTEGER)
returns (ID INTEGER, NUMMER VARCHAR(8), STATUS SMALLINT, NEU SMALLINT)
as
declare variable OK smallint;
begin
  OK = null;
  select NUMMER, PZ_OK from KVP_BARCODE_PZ(:ANUMMER) into :NUMMER, :OK;
  if (OK is distinct from 1) then
    exit;
  ID = null;
  select ID, STATUS from KV_BARCODE where NUMMER = :NUMMER into :ID, :STATUS;
  if (ID is null) then
  begin
    ID = gen_id(KV_BARCODE, 1);
    STATUS = 1;
    insert into KV_BARCODE(ID, NUMMER, STATUS, JOB) values (:ID, :NUMMER, 1, coalesce(:AJOB, 0));
    NEU = 1;
  end
  else
    NEU = 0;
  suspend;
end)");
    // The full rate: a rate with a decimal (5.5, 10.7) must not lose it before the price is taxed.
    Set(def, "KVP_I_ARTIKEL_PREIS", R"(
(AID KV_ID)
returns (ID KV_ID, NUMMER KV_ARTNR, BEZEICHNUNG KV_ART_NAME, MWST KV_MWST, NPREIS KV_ART_PREIS, BPREIS KV_ART_PREIS)
as
begin
  ID = AID;
  select NUMMER, BEZEICHNUNG, MWST, PREIS from KV_ARTIKEL where ID = :AID
    into :NUMMER, :BEZEICHNUNG, :MWST, :NPREIS;
  if (NPREIS is not null) then
    BPREIS = NPREIS + round(NPREIS * MWST / 100.0000, 2);
  suspend;
end)");
}

} // namespace kvProc_Helpers
