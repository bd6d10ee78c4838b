// Supplier letters: letters due and not yet sent, a membership's letters with articles and
// prices, billing of paid dispatch, print jobs and their letters, removing old print images.
#include "database/product/procedures/kvProc_Lab.h"
#include "database/product/procedures/kvProc_Memberships.h"
#include "database/product/procedures/kvProc_Text.h"

namespace kvProc_Lab {

namespace {

// letter type and the name of its kind
const char *const letterKind =
    "if (GRUPPE = 2 and ART <= 8) then TYP = 3; else TYP = GRUPPE;\n"
    "    ART_NAME = null;\n"
    "    if (GRUPPE = 1) then\n"
    "      select K.NAME from KV_SCHL_PWERT K where K.ID = :ART into :ART_NAME;\n"
    "    else\n"
    "      select K.NAME from KV_SCHLUESSEL K where K.GRUPPE = 17 and K.SCHLUESSEL = :ART into :ART_NAME;";

// a dispatch way: kept when its bit is set and (all letters are asked for or it has an article)
QString dispatchWay(const char *way, int bit)
{
    // The text expects VERSAND, AWAS and the article of this way to be filled already. A way that
    // is dropped loses its article and prices too, so the caller never sees a price for a way that
    // is not used. With VERSAND 5 and bits 1, 2 and 4, BRIEF and FAX are kept and EMAIL is
    // cleared. The flag becomes null, not 0, so the test before the suspend in dispatchedLetter
    // does not hold for it, and KVP_I_ABRECHN_BRIEF_VERSAND has to turn it into 0 before summing.
    return QStringLiteral("if (bin_and(coalesce(VERSAND, 0), %2) = %2 and (AWAS = 0 or ART_VERSAND_%1 is not null)) then\n"
                          "        VERSAND_%1 = 1;\n"
                          "      else begin\n"
                          "        VERSAND_%1 = null; ART_VERSAND_%1 = null; NPREIS_VERSAND_%1 = null; BPREIS_VERSAND_%1 = null;\n"
                          "      end")
        .arg(QLatin1String(way))
        .arg(bit);
}

// The billing procedure puts this block into its loop three times, for the sums and articles of
// BRIEF, EMAIL and FAX. Each use can emit a row of its own, so one group of letters gives between
// zero and three rows. Both arguments are names of PSQL variables, not values, and the article
// variable must belong to the same dispatch way as the sum.
QString billingRow(const char *sum, const char *article)
{
    // A positive sum implies an article here: the letters are read with AWAS = 1, where
    // dispatchWay keeps a way only if it has one. The four article columns are emptied before the
    // lookup because a select into that finds no row leaves its targets unchanged, and the row
    // would then show the name and price of the article billed before it. A sum of 0 emits
    // nothing, so ways without letters do not appear in the bill.
    return QStringLiteral("if (%1 > 0) then begin\n"
                          "        ANZAHL = %1;\n"
                          "        ARTIKEL = %2;\n"
                          "        ART_NUMMER = null; ART_NAME = null; ART_PREIS = null; ART_MWST = null;\n"
                          "        select A.NUMMER, A.BEZEICHNUNG, A.PREIS, A.MWST from KV_ARTIKEL A where A.ID = :%2\n"
                          "          into :ART_NUMMER, :ART_NAME, :ART_PREIS, :ART_MWST;\n"
                          "        suspend;\n"
                          "      end")
        .arg(QLatin1String(sum), QLatin1String(article));
}

// A letter on a result names that result's sample and tour, not the membership's newest sample:
// looked up once per result, for the results that get a letter.
QString ownSample()
{
    // The text uses U, PD and OWN of the loop over results in KVP_I_OFFENE_LIEF_BRIEFE, which sets
    // OWN to 0 for each result; the block sets it to 1, so a result with several letters is looked
    // up once. The three outputs are emptied first, since a result without a sample would
    // otherwise keep the tour of the result before it. The sample with the lowest ID counts.
    // Overwriting the membership's values is harmless to the rating letters, which are emitted
    // earlier, and the next membership fetches its own.
    return QStringLiteral(R"(
            if (OWN = 0) then begin
              L_TOUR = null; L_PNR_TW = null; L_PROBE_TOUR = null;
              select first 1 T.TOUR, P.PNR_TW from KV_PROBE P left join KV_TOUR T on T.ID = P.TOUR
                where P.UERGEBNIS = :U order by P.UERGEBNIS, P.ID into :L_TOUR, :L_PNR_TW;
%1
              OWN = 1;
            end)")
        .arg(kvProc_Memberships::SampleTourText("PD", "L_TOUR", "L_PNR_TW", "L_PROBE_TOUR"));
}

} // namespace

// The procedures build on each other. KVP_I_OFFENE_LIEF_BRIEFE relies on the rows that
// KVP_FILL_TMP_BRIEFEINST, set in FillLetterSettings, leaves in KV_TMP_BRIEFEINST.
// KVP_FILL_TMP_BRIEFARTIKEL prepares the articles for KVP_I_LIEF_BRIEF_VERSAND, whose rows the
// billing sums up. They read each other's outputs by column name, so a renamed output must be
// followed through the other texts. In the texts that end in arg, a percent sign with a digit is a
// marker, and one used twice receives the same block in both places.
void FillLetters(THvsIBDef &def)
{
    // Ratings are searched from the first of the month, results from VONPDATUM. N_ZZ leads to the
    // odd kinds and N_KZ to the even ones: 3 and 5 give kinds 3 and 2. Codes 11 and 12 are skipped
    // when a different, still effective lock is found. Results come by month with the highest ID
    // first, and only the first of a month can get the kind 9 letter: if 41 is the newest, a
    // letter sent for 40 leaves it due, one for 41 does not. Warnings compare by VBED 1 to 5:
    // less, at most, equal, greater, at least.
    kvProc_Text::Set(def, "KVP_I_OFFENE_LIEF_BRIEFE", QStringLiteral(R"(
(AADRESSE INTEGER, AIS_LIEFERANT SMALLINT, VONPDATUM DATE, BISPDATUM DATE, MIT_BRIEFAUSW SMALLINT)
returns (LIEF_MOLK INTEGER, NUMMER_S VARCHAR(6), M_NUMMER_S VARCHAR(4), TYP SMALLINT, GRUPPE SMALLINT, ART SMALLINT,
         DATUM DATE, UERGEBNIS INTEGER, BEWERTUNG INTEGER, LISTE INTEGER, VERSAND SMALLINT, FAX VARCHAR(20),
         EMAIL VARCHAR(50), L_TOUR SMALLINT, L_PNR_TW SMALLINT, L_PROBE_TOUR VARCHAR(25))
as
declare variable VM date;
declare variable BEW integer;
declare variable BD date;
declare variable NZ smallint;
declare variable NK smallint;
declare variable OLD smallint;
declare variable F smallint;
declare variable SB date;
declare variable SF date;
declare variable I integer;
declare variable B smallint;
declare variable L integer;
declare variable VS smallint;
declare variable NEU_L integer;
declare variable NEU_VS smallint;
declare variable U integer;
declare variable PD date;
declare variable ZZ integer;
declare variable KZ integer;
declare variable GP numeric(9,3);
declare variable HM smallint;
declare variable MN integer;
declare variable LASTMN integer;
declare variable MAXU integer;
declare variable MA date;
declare variable A smallint;
declare variable VB smallint;
declare variable VWT numeric(9,4);
declare variable W numeric(18,4);
declare variable OWN smallint;
begin
  if (VONPDATUM is null) then exit;
  if (BISPDATUM is null) then BISPDATUM = VONPDATUM;
  VM = dateadd(1 - extract(day from VONPDATUM) day to VONPDATUM);
  for select X.LIEF_MOLK, X.NUMMER_S, X.M_NUMMER_S, X.FAX, X.EMAIL, X.L_TOUR, X.L_PNR_TW, X.L_PROBE_TOUR
      from KVP_ID_LIEFERANTEN(:AADRESSE, :AIS_LIEFERANT, :VONPDATUM, :BISPDATUM, 0) X
      into :LIEF_MOLK, :NUMMER_S, :M_NUMMER_S, :FAX, :EMAIL, :L_TOUR, :L_PNR_TW, :L_PROBE_TOUR do begin
    execute procedure KVP_FILL_TMP_BRIEFEINST(:LIEF_MOLK, :MIT_BRIEFAUSW);
    -- notification letters on ratings
    if (exists(select 1 from KV_TMP_BRIEFEINST E where E.LIEF_MOLK = :LIEF_MOLK and E.GRUPPE = 2 and E.ART between 1 and 8)) then
      for select R.ID, R.BDATUM, R.N_ZZ, R.N_KZ from KV_BEWERTUNG R
          where R.LIEF_MOLK = :LIEF_MOLK and R.BDATUM between :VM and :BISPDATUM and R.BEW_STATUS in (2, 3)
          plan (R index (IDX_KV_BEWERTUNG_LIEF_BDATUM))
          order by R.ID + 0 into :BEW, :BD, :NZ, :NK do begin
        OLD = 0;
        if (NZ in (11, 12) or NK in (11, 12)) then begin
          F = 0;
          select first 1 1, S.BEW_MONAT, S.FREIGABE from KVP_I_LIEFERANT_LSPERRE(:LIEF_MOLK) S
            where S.ID_SPERRE is not null into :F, :SB, :SF;
          if (F = 1 and SB is distinct from BD and (SF is null or SF > BD)) then OLD = 1;
        end
        if (OLD = 0) then begin
          I = 0;
          while (I < 2) do begin
            if (I = 0) then
              B = case when NZ in (2, 5) then 1 when NZ in (3, 6) then 3 when NZ in (4, 7) then 5
                       when NZ in (11, 12) then 7 else null end;
            else
              B = case when NK in (2, 5) then 2 when NK in (3, 6) then 4 when NK in (4, 7) then 6
                       when NK in (11, 12) then 8 else null end;
            if (B is not null) then begin
              L = null;
              VS = null;
              select E.LISTE, E.VERSAND from KV_TMP_BRIEFEINST E where E.LIEF_MOLK = :LIEF_MOLK and E.GRUPPE = 2 and E.ART = :B into :L, :VS;
              -- through the rating alone ("+ 0"): the membership's or the kind's letters are many
              if (L is not null and not exists(select 1 from KV_BRIEF_VERSAND V where V.BEWERTUNG = :BEW
                                               and V.LIEF_MOLK + 0 = :LIEF_MOLK and V.GRUPPE + 0 = 2 and V.ART + 0 = :B)) then begin
                TYP = 3; GRUPPE = 2; ART = B; DATUM = BD; UERGEBNIS = null; BEWERTUNG = BEW; LISTE = L; VERSAND = VS;
                suspend;
              end
            end
            I = I + 1;
          end
        end
      end
    -- warning letters and the letter on a new sample
    NEU_L = null;
    NEU_VS = null;
    select E.LISTE, E.VERSAND from KV_TMP_BRIEFEINST E where E.LIEF_MOLK = :LIEF_MOLK and E.GRUPPE = 2 and E.ART = 9 into :NEU_L, :NEU_VS;
    if (NEU_L is not null or exists(select 1 from KV_TMP_BRIEFEINST E where E.LIEF_MOLK = :LIEF_MOLK and E.GRUPPE = 1)) then begin
      LASTMN = null;
      for select X.ID, X.PDATUM, X.ZELLEN, X.KEIME, X.GPKT, X.HEMM
          from KVP_I_UERGEBNIS(null, :LIEF_MOLK, :VONPDATUM, :BISPDATUM, 3, 0) X
          order by extract(year from X.PDATUM) * 12 + extract(month from X.PDATUM), X.ID desc
          into :U, :PD, :ZZ, :KZ, :GP, :HM do begin
        OWN = 0;
        MN = extract(year from PD) * 12 + extract(month from PD);
        if (NEU_L is not null and (LASTMN is null or MN <> LASTMN)) then begin
          MAXU = null;
          -- the membership's own letters, whoever their result belongs to now: a letter stays with the
          -- membership it was sent for when its result moves; those of the month by their day, whose
          -- result is of the month ("+ 0": not through every kind-9 letter; the result by its key)
          MA = dateadd(1 - extract(day from PD) day to PD);
          select max(V.UERGEBNIS) from KV_BRIEF_VERSAND V
            where V.LIEF_MOLK = :LIEF_MOLK and V.BRIEF_DATUM >= :MA and V.BRIEF_DATUM < dateadd(1 month to :MA)
              and V.GRUPPE + 0 = 2 and V.ART + 0 = 9
              and exists(select 1 from KV_UERGEBNIS R where R.ID = V.UERGEBNIS
                           and extract(year from R.PDATUM) * 12 + extract(month from R.PDATUM) = :MN) into :MAXU;
          if (MAXU is null or MAXU < U) then begin
            TYP = 2; GRUPPE = 2; ART = 9; DATUM = PD; UERGEBNIS = U; BEWERTUNG = null; LISTE = NEU_L; VERSAND = NEU_VS;%1
            suspend;
          end
        end
        LASTMN = MN;
        for select E.ART, E.VBED, E.VWERT, E.LISTE, E.VERSAND from KV_TMP_BRIEFEINST E
            where E.LIEF_MOLK = :LIEF_MOLK and E.GRUPPE = 1 and E.ART between 1 and 18 and E.LISTE is not null and E.VBED is not null
              and E.VWERT is not null order by E.ART into :A, :VB, :VWT, :L, :VS do begin
          W = case A when 5 then ZZ when 6 then KZ when 8 then GP when 9 then HM else null end;
          if (W is not null and ((VB = 1 and W < VWT) or (VB = 2 and W <= VWT) or (VB = 3 and W = VWT)
                                 or (VB = 4 and W > VWT) or (VB = 5 and W >= VWT))
              and not exists(select 1 from KV_BRIEF_VERSAND V where V.UERGEBNIS = :U and V.LIEF_MOLK + 0 = :LIEF_MOLK
                             and V.GRUPPE + 0 = 1 and V.ART + 0 = :A)) then begin
            TYP = 1; GRUPPE = 1; ART = A; DATUM = PD; UERGEBNIS = U; BEWERTUNG = null; LISTE = L; VERSAND = VS;%1
            suspend;
          end
        end
      end
    end
  end
end)")
                                                                  .arg(ownSample()));

    // Filled rows are kept: as long as the table holds any, the procedure returns at once, so the
    // prices are looked up once and a later change of price or article shows only after the table
    // has been emptied. Articles come from the laboratory's rows (dairy 1) alone; a dairy's own
    // rows play no part. Rows are read by group and ID and written by group and kind, so of two
    // rows for the same kind the one with the higher ID wins. The prices are reset for each row,
    // because a way without an article skips its lookup and would keep the previous price.
    kvProc_Text::Set(def, "KVP_FILL_TMP_BRIEFARTIKEL", QStringLiteral(R"(
as
declare variable G smallint;
declare variable A smallint;
declare variable AB integer;
declare variable AE integer;
declare variable AF integer;
declare variable NB numeric(4,2);
declare variable BB numeric(4,2);
declare variable NE numeric(4,2);
declare variable BE numeric(4,2);
declare variable NF numeric(4,2);
declare variable BF numeric(4,2);
declare variable XID integer;
begin
  if (exists(select 1 from KV_TMP_BRIEFARTIKEL)) then exit;
  for select 1, X.ART, X.ART_VERSAND_BRIEF, X.ART_VERSAND_EMAIL, X.ART_VERSAND_FAX, X.ID from KV_MOLK_WBRIEFE X
      where X.MOLKEREI = 1
      union all
      select 2, X.ART, X.ART_VERSAND_BRIEF, X.ART_VERSAND_EMAIL, X.ART_VERSAND_FAX, X.ID from KV_MOLK_IBRIEFE X
      where X.MOLKEREI = 1
      order by 1, 6 into :G, :A, :AB, :AE, :AF, :XID do begin
    NB = null; BB = null; NE = null; BE = null; NF = null; BF = null;
    if (AB is not null) then select P.NPREIS, P.BPREIS from KVP_I_ARTIKEL_PREIS(:AB) P into :NB, :BB;
    if (AE is not null) then select P.NPREIS, P.BPREIS from KVP_I_ARTIKEL_PREIS(:AE) P into :NE, :BE;
    if (AF is not null) then select P.NPREIS, P.BPREIS from KVP_I_ARTIKEL_PREIS(:AF) P into :NF, :BF;
    update or insert into KV_TMP_BRIEFARTIKEL (GRUPPE, ART, ART_VERSAND_BRIEF, NPREIS_VERSAND_BRIEF, BPREIS_VERSAND_BRIEF,
        ART_VERSAND_EMAIL, NPREIS_VERSAND_EMAIL, BPREIS_VERSAND_EMAIL, ART_VERSAND_FAX, NPREIS_VERSAND_FAX,
        BPREIS_VERSAND_FAX)
      values (:G, :A, :AB, :NB, :BB, :AE, :NE, :BE, :AF, :NF, :BF) matching (GRUPPE, ART);
  end
end)"));

    // a letter with its articles, prices and job date, emitted when it is asked for
    const QString dispatchedLetter = QStringLiteral(R"(begin
      ART_VERSAND_BRIEF = null; NPREIS_VERSAND_BRIEF = null; BPREIS_VERSAND_BRIEF = null;
      ART_VERSAND_EMAIL = null; NPREIS_VERSAND_EMAIL = null; BPREIS_VERSAND_EMAIL = null;
      ART_VERSAND_FAX = null; NPREIS_VERSAND_FAX = null; BPREIS_VERSAND_FAX = null;
      select A.ART_VERSAND_BRIEF, A.NPREIS_VERSAND_BRIEF, A.BPREIS_VERSAND_BRIEF, A.ART_VERSAND_EMAIL,
             A.NPREIS_VERSAND_EMAIL, A.BPREIS_VERSAND_EMAIL, A.ART_VERSAND_FAX, A.NPREIS_VERSAND_FAX, A.BPREIS_VERSAND_FAX
        from KV_TMP_BRIEFARTIKEL A where A.GRUPPE = :GRUPPE and A.ART = :ART
        into :ART_VERSAND_BRIEF, :NPREIS_VERSAND_BRIEF, :BPREIS_VERSAND_BRIEF, :ART_VERSAND_EMAIL,
             :NPREIS_VERSAND_EMAIL, :BPREIS_VERSAND_EMAIL, :ART_VERSAND_FAX, :NPREIS_VERSAND_FAX, :BPREIS_VERSAND_FAX;
      %1
      %2
      %3
      %4
      ERSTELLUNG = null;
      select JB.DATUM from KV_JOB JB where JB.ID = :J into :ERSTELLUNG;
      if (AWAS = 0 or VERSAND_BRIEF = 1 or VERSAND_EMAIL = 1 or VERSAND_FAX = 1) then suspend;
    end)").arg(dispatchWay("BRIEF", 1), dispatchWay("EMAIL", 2), dispatchWay("FAX", 4), QLatin1String(letterKind));

    // A membership's letters, of a period or all: a letter stays with the membership it was sent for
    // when its result moves to another one, so they are found by membership, not through the
    // period's results. A letter's day (its result's sampling day, else its rating's month) is kept
    // with it, so that a period is a range of the membership's letters, not all its years of them.
    kvProc_Text::Set(def, "KVP_I_LIEF_BRIEF_VERSAND", QStringLiteral(R"(
(ALIEF_MOLK INTEGER, VDATUM KV_DATUM, BDATUM KV_DATUM, AWAS SMALLINT)
returns (LIEF_MOLK INTEGER, BRIEF_VERSAND INTEGER, TYP SMALLINT, GRUPPE SMALLINT, ART SMALLINT, ART_NAME VARCHAR(10),
         DATUM DATE, UERGEBNIS INTEGER, BEWERTUNG INTEGER, VERSAND SMALLINT, VERSAND_BRIEF SMALLINT,
         ART_VERSAND_BRIEF INTEGER, NPREIS_VERSAND_BRIEF KV_ART_PREIS, BPREIS_VERSAND_BRIEF KV_ART_PREIS,
         VERSAND_FAX SMALLINT, ART_VERSAND_FAX INTEGER, NPREIS_VERSAND_FAX KV_ART_PREIS, BPREIS_VERSAND_FAX KV_ART_PREIS,
         VERSAND_EMAIL SMALLINT, ART_VERSAND_EMAIL INTEGER, NPREIS_VERSAND_EMAIL KV_ART_PREIS,
         BPREIS_VERSAND_EMAIL KV_ART_PREIS, BRIEF_NAME VARCHAR(22), DRUCKFORMAT SMALLINT, ERSTELLUNG TIMESTAMP,
         DRUCKJOB INTEGER, ZIP SMALLINT)
as
declare variable J integer;
begin
  if (AWAS is null) then AWAS = 0;
  if (BDATUM is null) then BDATUM = VDATUM;
  execute procedure KVP_FILL_TMP_BRIEFARTIKEL;
  if (VDATUM is null) then
    for select V.ID, V.LIEF_MOLK, V.GRUPPE, V.ART, V.UERGEBNIS, V.BEWERTUNG, V.VERSAND, V.NAME, V.DRUCKFORMAT,
               V.DRUCKJOB, V.ZIP, V.JOB, V.BRIEF_DATUM
        from KV_BRIEF_VERSAND V where V.LIEF_MOLK = :ALIEF_MOLK order by V.LIEF_MOLK, V.ID
        into :BRIEF_VERSAND, :LIEF_MOLK, :GRUPPE, :ART, :UERGEBNIS, :BEWERTUNG, :VERSAND, :BRIEF_NAME, :DRUCKFORMAT,
             :DRUCKJOB, :ZIP, :J, :DATUM do
    %1
  else
    -- the period's few letters sorted ("+ 0"), not all of the membership's walked in order
    for select V.ID, V.LIEF_MOLK, V.GRUPPE, V.ART, V.UERGEBNIS, V.BEWERTUNG, V.VERSAND, V.NAME, V.DRUCKFORMAT,
               V.DRUCKJOB, V.ZIP, V.JOB, V.BRIEF_DATUM
        from KV_BRIEF_VERSAND V where V.LIEF_MOLK = :ALIEF_MOLK and V.BRIEF_DATUM between :VDATUM and :BDATUM
        order by V.ID + 0
        into :BRIEF_VERSAND, :LIEF_MOLK, :GRUPPE, :ART, :UERGEBNIS, :BEWERTUNG, :VERSAND, :BRIEF_NAME, :DRUCKFORMAT,
             :DRUCKJOB, :ZIP, :J, :DATUM do
    %1
end)").arg(dispatchedLetter));

    // Any day of a month bills the whole month: 15 May gives 1 May to 31 May, the end being the
    // first of the next month less one day. The range applies to the letter's day, not to the day
    // it was created. Sums are formed for each kind and its articles, so two kinds sharing an
    // article give separate rows. Three letters with VERSAND 3 and articles for both ways give a
    // row of 3 for BRIEF and a row of 3 for EMAIL. The price is read from KV_ARTIKEL, not from the
    // prices returned with the letters. A null date returns nothing.
    kvProc_Text::Set(def, "KVP_I_ABRECHN_BRIEF_VERSAND", QStringLiteral(R"(
(AADRESSE INTEGER, ADATUM DATE)
returns (LIEF_MOLK INTEGER, NUMMER INTEGER, ANZAHL INTEGER, ARTIKEL INTEGER, ART_NUMMER VARCHAR(10),
         ART_NAME VARCHAR(20), ART_PREIS NUMERIC(4,2), ART_MWST NUMERIC(4,1))
as
declare variable MA date;
declare variable ME date;
declare variable AB integer;
declare variable AE integer;
declare variable AF integer;
declare variable SB integer;
declare variable SE integer;
declare variable SF integer;
begin
  if (ADATUM is null) then exit;
  MA = dateadd(1 - extract(day from ADATUM) day to ADATUM);
  ME = dateadd(1 month to MA) - 1;
  for select L.LIEF_MOLK, L.NUMMER from KVP_ID_LIEFERANTEN(:AADRESSE, 0, :MA, :ME, 3) L order by L.NUMMER
      into :LIEF_MOLK, :NUMMER do
    for select X.ART_VERSAND_BRIEF, X.ART_VERSAND_EMAIL, X.ART_VERSAND_FAX, sum(coalesce(X.VERSAND_BRIEF, 0)),
               sum(coalesce(X.VERSAND_EMAIL, 0)), sum(coalesce(X.VERSAND_FAX, 0))
        from KVP_I_LIEF_BRIEF_VERSAND(:LIEF_MOLK, :MA, :ME, 1) X
        group by X.GRUPPE, X.ART, X.ART_VERSAND_BRIEF, X.ART_VERSAND_EMAIL, X.ART_VERSAND_FAX
        into :AB, :AE, :AF, :SB, :SE, :SF do begin
      %1
      %2
      %3
    end
end)").arg(billingRow("SB", "AB"), billingRow("SE", "AE"), billingRow("SF", "AF")));

    // Here the VERSAND columns are counts, not flags, and a letter counts once for each of its
    // ways: letters with VERSAND 1, 3 and 4 give 3 letters, BRIEF 2, EMAIL 1 and FAX 1. Counting
    // is done only for list -1; for other lists ANZ_BRIEFE stays 0 and the ways come back as null.
    // A null or 0 user means all users, but a null list becomes 0 and is matched as list 0. The
    // left joins keep print jobs without a job or user, though a given user filters them out,
    // since their user is null.
    kvProc_Text::Set(def, "KVP_I_DRUCKJOB", QStringLiteral(R"(
(ANUTZER INTEGER, ALISTE INTEGER)
returns (DRUCKJOB INTEGER, ERSTELLUNG TIMESTAMP, LISTE INTEGER, ANZ_BRIEFE INTEGER, VERSAND_BRIEF SMALLINT,
         VERSAND_FAX SMALLINT, VERSAND_EMAIL SMALLINT, NUTZER INTEGER, SIGNUM VARCHAR(3))
as
begin
  ANUTZER = coalesce(ANUTZER, 0);
  ALISTE = coalesce(ALISTE, 0);
  for select D.ID, D.DATUM, D.LISTE, J.NUTZER, N.SIGNUM from KV_DRUCKJOB D left join KV_JOB J on J.ID = D.JOB
        left join KV_NUTZER N on N.ID = J.NUTZER
      where D.LISTE = :ALISTE and (:ANUTZER = 0 or J.NUTZER = :ANUTZER) order by D.ID
      into :DRUCKJOB, :ERSTELLUNG, :LISTE, :NUTZER, :SIGNUM do begin
    ANZ_BRIEFE = 0;
    VERSAND_BRIEF = 0;
    VERSAND_FAX = 0;
    VERSAND_EMAIL = 0;
    if (ALISTE = -1) then
      select count(*), sum(iif(bin_and(coalesce(V.VERSAND, 0), 1) = 1, 1, 0)),
             sum(iif(bin_and(coalesce(V.VERSAND, 0), 4) = 4, 1, 0)), sum(iif(bin_and(coalesce(V.VERSAND, 0), 2) = 2, 1, 0))
        from KV_BRIEF_VERSAND V where V.DRUCKJOB = :DRUCKJOB
        into :ANZ_BRIEFE, :VERSAND_BRIEF, :VERSAND_FAX, :VERSAND_EMAIL;
    if (VERSAND_BRIEF = 0) then VERSAND_BRIEF = null;
    if (VERSAND_FAX = 0) then VERSAND_FAX = null;
    if (VERSAND_EMAIL = 0) then VERSAND_EMAIL = null;
    suspend;
  end
end)"));

    // The day is the result's sampling date, or the rating's date if there is no result. Left
    // joins keep a letter for which neither is found, with a null day. That day is passed on to
    // KVP_I_LIEFERANT for the numbers and addresses, which are emptied beforehand so that a
    // membership not found does not show those of the letter before. letterKind must come after
    // the fetch, as it works on GRUPPE and ART: group 2 gives TYP 3 for kinds up to 8 and TYP 2
    // for kind 9, group 1 gives TYP 1. The name comes from a different key table for each group.
    kvProc_Text::Set(def, "KVP_I_DRUCKJOB_LIEF_BRIEFE", QStringLiteral(R"(
(ADRUCKJOB INTEGER)
returns (LIEF_MOLK INTEGER, NUMMER_S VARCHAR(6), M_NUMMER_S VARCHAR(4), BRIEF_VERSAND INTEGER, TYP SMALLINT,
         GRUPPE SMALLINT, ART SMALLINT, ART_NAME VARCHAR(10), DATUM DATE, UERGEBNIS INTEGER, BEWERTUNG INTEGER,
         VERSAND SMALLINT, BRIEF_NAME VARCHAR(22), DRUCKFORMAT SMALLINT, DRUCKJOB INTEGER, FAX VARCHAR(20),
         EMAIL VARCHAR(50))
as
begin
  for select V.ID, V.LIEF_MOLK, V.GRUPPE, V.ART, V.UERGEBNIS, V.BEWERTUNG, V.VERSAND, V.NAME, V.DRUCKFORMAT,
             V.DRUCKJOB, coalesce(cast(R.PDATUM as date), B.BDATUM)
      from KV_BRIEF_VERSAND V left join KV_UERGEBNIS R on R.ID = V.UERGEBNIS
        left join KV_BEWERTUNG B on B.ID = V.BEWERTUNG
      where V.DRUCKJOB = :ADRUCKJOB order by V.DRUCKJOB, V.ID
      into :BRIEF_VERSAND, :LIEF_MOLK, :GRUPPE, :ART, :UERGEBNIS, :BEWERTUNG, :VERSAND, :BRIEF_NAME, :DRUCKFORMAT,
           :DRUCKJOB, :DATUM do begin
    %1
    NUMMER_S = null; M_NUMMER_S = null; FAX = null; EMAIL = null;
    select first 1 L.NUMMER_S, L.M_NUMMER_S, L.FAX, L.EMAIL from KVP_I_LIEFERANT(null, :LIEF_MOLK, :DATUM, null, 0) L
      into :NUMMER_S, :M_NUMMER_S, :FAX, :EMAIL;
    suspend;
  end
end)").arg(QLatin1String(letterKind)));

    // Only the two image columns are emptied; the row must stay, because KVP_I_OFFENE_LIEF_BRIEFE
    // takes its existence as the sign that a letter was sent and would otherwise list it again.
    // AWAS is a bit mask, 1 for warning and 2 for information letters, so 3 treats both, each with
    // its own date limit, and the limit day itself is kept. If a requested group has no limit, the
    // procedure ends without returning a row, whereas a run that finds nothing returns 0. AID is a
    // membership when AIS_LIEFERANT is 1, otherwise a dairy, with 0 for all dairies. Letters
    // already emptied are not counted again.
    kvProc_Text::Set(def, "KVP_DEL_BRIEF_VERSAND", QStringLiteral(R"(
(AID KV_ID, AIS_LIEFERANT KV_INT16, ABISDATUM_WBRIEF KV_DATUM, ABISDATUM_IBRIEF KV_DATUM, AWAS KV_INT16)
returns (ANZ_BRIEFE KV_INT32)
as
declare variable VID integer;
begin
  ANZ_BRIEFE = 0;
  AWAS = coalesce(AWAS, 0);
  AID = coalesce(AID, 0);
  if ((bin_and(AWAS, 1) = 1 and ABISDATUM_WBRIEF is null) or (bin_and(AWAS, 2) = 2 and ABISDATUM_IBRIEF is null)) then exit;
  AIS_LIEFERANT = coalesce(AIS_LIEFERANT, 0);
  for select V.ID from KV_BRIEF_VERSAND V join KV_UERGEBNIS R on R.ID = V.UERGEBNIS
        join KV_LIEF_MOLK LM on LM.ID = V.LIEF_MOLK
      where V.DRUCK is not null
        and ((:AIS_LIEFERANT = 1 and V.LIEF_MOLK = :AID) or (:AIS_LIEFERANT <> 1 and (:AID = 0 or LM.MOLKEREI = :AID)))
        and ((V.GRUPPE = 1 and bin_and(:AWAS, 1) = 1 and R.PDATUM < :ABISDATUM_WBRIEF)
             or (V.GRUPPE = 2 and bin_and(:AWAS, 2) = 2 and R.PDATUM < :ABISDATUM_IBRIEF))
      into :VID do begin
    update KV_BRIEF_VERSAND V set V.DRUCK = null, V.DRUCK_E = null where V.ID = :VID;
    ANZ_BRIEFE = ANZ_BRIEFE + 1;
  end
  suspend;
end)"));
}

} // namespace kvProc_Lab
