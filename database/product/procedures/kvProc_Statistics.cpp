// Quality statistics over the suppliers of an address and the best list. Both count
// supplier-months: one final rating of one membership in one month.
#include "database/product/procedures/kvProc_Lab.h"
#include "database/product/procedures/kvProc_Text.h"

#include <map>

namespace kvProc_Lab {

namespace {

// One measure of the statistics: its three columns (all suppliers, members, non-members).
struct Measure {
    // The pointers refer to string literals and are never freed. In each row key and all hold the
    // same text; mlp and ohne are spelled out because the place of the infix varies: FETT_S
    // becomes FETT_MLP_S, but GPKT_GW becomes GPKT_GW_MLP and HEMM_POS_PROBEN becomes
    // HEMM_POS_PROBEN_MLP. type is the SQL type shared by the three columns. A new row becomes a
    // triple of output columns, is zeroed at the start and is summed at the end without further
    // code.
    const char *key, *all, *mlp, *ohne, *type;
};

// The column order of KVP_I_STATISTIK after MONAT_VON, MONAT_BIS, MONAT_ANZ; GPKT_GW_PARAM stands
// alone between the GPKT_S and GPKT_GW triples.
const Measure measures[] = {
    {"LIEF", "LIEF", "LIEF_MLP", "LIEF_OHNEMLP", "INTEGER"},
    {"FETT", "FETT", "FETT_MLP", "FETT_OHNEMLP", "INTEGER"},
    {"FETT_ANZ_S", "FETT_ANZ_S", "FETT_MLP_ANZ_S", "FETT_OHNEMLP_ANZ_S", "INTEGER"},
    {"FETT_S", "FETT_S", "FETT_MLP_S", "FETT_OHNEMLP_S", "NUMERIC(18,2)"},
    {"EIW", "EIW", "EIW_MLP", "EIW_OHNEMLP", "INTEGER"},
    {"EIW_ANZ_S", "EIW_ANZ_S", "EIW_MLP_ANZ_S", "EIW_OHNEMLP_ANZ_S", "INTEGER"},
    {"EIW_S", "EIW_S", "EIW_MLP_S", "EIW_OHNEMLP_S", "NUMERIC(18,2)"},
    {"LAKT", "LAKT", "LAKT_MLP", "LAKT_OHNEMLP", "INTEGER"},
    {"LAKT_ANZ_S", "LAKT_ANZ_S", "LAKT_MLP_ANZ_S", "LAKT_OHNEMLP_ANZ_S", "INTEGER"},
    {"LAKT_S", "LAKT_S", "LAKT_MLP_S", "LAKT_OHNEMLP_S", "NUMERIC(18,2)"},
    {"FFT", "FFT", "FFT_MLP", "FFT_OHNEMLP", "INTEGER"},
    {"FFT_ANZ_S", "FFT_ANZ_S", "FFT_MLP_ANZ_S", "FFT_OHNEMLP_ANZ_S", "INTEGER"},
    {"FFT_S", "FFT_S", "FFT_MLP_S", "FFT_OHNEMLP_S", "NUMERIC(18,2)"},
    {"HARN", "HARN", "HARN_MLP", "HARN_OHNEMLP", "INTEGER"},
    {"ZZ", "ZZ", "ZZ_MLP", "ZZ_OHNEMLP", "INTEGER"},
    {"ZZ_S", "ZZ_S", "ZZ_MLP_S", "ZZ_OHNEMLP_S", "BIGINT"},
    {"ZZ_LN", "ZZ_LN", "ZZ_MLP_LN", "ZZ_OHNEMLP_LN", "DOUBLE PRECISION"},
    {"ZZ_KL1", "ZZ_KL1", "ZZ_MLP_KL1", "ZZ_OHNEMLP_KL1", "INTEGER"},
    {"ZZ_KL2", "ZZ_KL2", "ZZ_MLP_KL2", "ZZ_OHNEMLP_KL2", "INTEGER"},
    {"ZZ_KL3", "ZZ_KL3", "ZZ_MLP_KL3", "ZZ_OHNEMLP_KL3", "INTEGER"},
    {"ZZ_KL4", "ZZ_KL4", "ZZ_MLP_KL4", "ZZ_OHNEMLP_KL4", "INTEGER"},
    {"ZZ_KL5", "ZZ_KL5", "ZZ_MLP_KL5", "ZZ_OHNEMLP_KL5", "INTEGER"},
    {"ZZ_KL6", "ZZ_KL6", "ZZ_MLP_KL6", "ZZ_OHNEMLP_KL6", "INTEGER"},
    {"ZZ_GES_KL1_4", "ZZ_GES_KL1_4", "ZZ_MLP_GES_KL1_4", "ZZ_OHNEMLP_GES_KL1_4", "INTEGER"},
    {"ZZ_GES_KL5_6", "ZZ_GES_KL5_6", "ZZ_MLP_GES_KL5_6", "ZZ_OHNEMLP_GES_KL5_6", "INTEGER"},
    {"ZZ_GW", "ZZ_GW", "ZZ_MLP_GW", "ZZ_OHNEMLP_GW", "INTEGER"},
    {"ZZ_EW_KL1", "ZZ_EW_KL1", "ZZ_EW_MLP_KL1", "ZZ_EW_OHNEMLP_KL1", "INTEGER"},
    {"ZZ_EW_KL2", "ZZ_EW_KL2", "ZZ_EW_MLP_KL2", "ZZ_EW_OHNEMLP_KL2", "INTEGER"},
    {"ZZ_EW_KL3", "ZZ_EW_KL3", "ZZ_EW_MLP_KL3", "ZZ_EW_OHNEMLP_KL3", "INTEGER"},
    {"ZZ_EW_KL4", "ZZ_EW_KL4", "ZZ_EW_MLP_KL4", "ZZ_EW_OHNEMLP_KL4", "INTEGER"},
    {"KZ_GW", "KZ_GW", "KZ_MLP_GW", "KZ_OHNEMLP_GW", "INTEGER"},
    {"KZ_S", "KZ_S", "KZ_MLP_S", "KZ_OHNEMLP_S", "BIGINT"},
    {"KZ", "KZ", "KZ_MLP", "KZ_OHNEMLP", "INTEGER"},
    {"KZ_LN", "KZ_LN", "KZ_MLP_LN", "KZ_OHNEMLP_LN", "DOUBLE PRECISION"},
    {"GPKT", "GPKT", "GPKT_MLP", "GPKT_OHNEMLP", "INTEGER"},
    {"GPKT_S", "GPKT_S", "GPKT_MLP_S", "GPKT_OHNEMLP_S", "NUMERIC(18,3)"},
    {"GPKT_GW", "GPKT_GW", "GPKT_GW_MLP", "GPKT_GW_OHNEMLP", "INTEGER"},
    {"GPKT_GW_PROBEN", "GPKT_GW_PROBEN", "GPKT_GW_MLP_PROBEN", "GPKT_GW_OHNEMLP_PROBEN", "INTEGER"},
    {"HEMM", "HEMM", "HEMM_MLP", "HEMM_OHNEMLP", "INTEGER"},
    {"HEMM_POS", "HEMM_POS", "HEMM_POS_MLP", "HEMM_POS_OHNEMLP", "INTEGER"},
    {"HEMM_POS_PROBEN", "HEMM_POS_PROBEN", "HEMM_POS_PROBEN_MLP", "HEMM_POS_PROBEN_OHNEMLP", "INTEGER"},
    {"GT_KLS", "GT_KLS", "GT_MLP_KLS", "GT_OHNEMLP_KLS", "INTEGER"},
    {"GT_KL1", "GT_KL1", "GT_MLP_KL1", "GT_OHNEMLP_KL1", "INTEGER"},
    {"GT_KL2", "GT_KL2", "GT_MLP_KL2", "GT_OHNEMLP_KL2", "INTEGER"},
    {"GT_GES", "GT_GES", "GT_MLP_GES", "GT_OHNEMLP_GES", "INTEGER"},
    {"BEZ_KLS", "BEZ_KLS", "BEZ_MLP_KLS", "BEZ_OHNEMLP_KLS", "INTEGER"},
    {"BEZ_KL1", "BEZ_KL1", "BEZ_MLP_KL1", "BEZ_OHNEMLP_KL1", "INTEGER"},
    {"BEZ_KL2", "BEZ_KL2", "BEZ_MLP_KL2", "BEZ_OHNEMLP_KL2", "INTEGER"},
    {"BEZ_GES", "BEZ_GES", "BEZ_MLP_GES", "BEZ_OHNEMLP_GES", "INTEGER"},
    {"KM", "KM", "KM_MLP", "KM_OHNEMLP", "INTEGER"},
    {"N1", "N1", "N1_MLP", "N1_OHNEMLP", "INTEGER"},
    {"N2", "N2", "N2_MLP", "N2_OHNEMLP", "INTEGER"},
    {"N3", "N3", "N3_MLP", "N3_OHNEMLP", "INTEGER"},
    {"SP", "SP", "SP_MLP", "SP_OHNEMLP", "INTEGER"},
    {"UE", "UE", "UE_MLP", "UE_OHNEMLP", "INTEGER"},
    {"KM_ZZ", "KM_ZZ", "KM_ZZ_MLP", "KM_ZZ_OHNEMLP", "INTEGER"},
    {"N1_ZZ", "N1_ZZ", "N1_ZZ_MLP", "N1_ZZ_OHNEMLP", "INTEGER"},
    {"N2_ZZ", "N2_ZZ", "N2_ZZ_MLP", "N2_ZZ_OHNEMLP", "INTEGER"},
    {"N3_ZZ", "N3_ZZ", "N3_ZZ_MLP", "N3_ZZ_OHNEMLP", "INTEGER"},
    {"SP_ZZ", "SP_ZZ", "SP_ZZ_MLP", "SP_ZZ_OHNEMLP", "INTEGER"},
    {"UE_ZZ", "UE_ZZ", "UE_ZZ_MLP", "UE_ZZ_OHNEMLP", "INTEGER"},
    {"KM_KZ", "KM_KZ", "KM_KZ_MLP", "KM_KZ_OHNEMLP", "INTEGER"},
    {"N1_KZ", "N1_KZ", "N1_KZ_MLP", "N1_KZ_OHNEMLP", "INTEGER"},
    {"N2_KZ", "N2_KZ", "N2_KZ_MLP", "N2_KZ_OHNEMLP", "INTEGER"},
    {"N3_KZ", "N3_KZ", "N3_KZ_MLP", "N3_KZ_OHNEMLP", "INTEGER"},
    {"SP_KZ", "SP_KZ", "SP_KZ_MLP", "SP_KZ_OHNEMLP", "INTEGER"},
    {"UE_KZ", "UE_KZ", "UE_KZ_MLP", "UE_KZ_OHNEMLP", "INTEGER"},
};

// Finds the row by an exact, case-sensitive comparison of the key, so GPKT_GW does not hit
// GPKT_GW_PROBEN. The reference points into the static table and stays valid for the whole run.
const Measure &measure(const char *key)
{
    for (const Measure &m : measures)
        if (qstrcmp(m.key, key) == 0)
            return m;
    // Precondition: the key stands in the table. Arriving here is undefined behaviour, not a
    // reported error, so a new key needs its row before inc, totals or levelCount may use it.
    Q_UNREACHABLE();
}

// Builds the column list of KVP_I_STATISTIK from the table, once with types for the returns clause
// and once as bare names for the comment inside the procedure body. Both come from the same loop,
// so the documented order cannot drift from the declared one.
QString columns(bool withTypes)
{
    QStringList c;
    auto add = [&](const char *n, const char *t) {
        // With types an entry reads "MONAT_VON DATE", without them just "MONAT_VON".
        c << (withTypes ? QStringLiteral("%1 %2").arg(QLatin1String(n), QLatin1String(t)) : QString::fromLatin1(n));
    };
    add("MONAT_VON", "DATE");
    add("MONAT_BIS", "DATE");
    add("MONAT_ANZ", "SMALLINT");
    for (const Measure &m : measures) {
        // GPKT_GW_PARAM is a single value and not a triple, so it has no row in the table and is
        // slipped in just before GPKT_GW. Renaming or removing that row would drop the column from
        // the returns clause, while the body still assigns and reads it.
        if (qstrcmp(m.key, "GPKT_GW") == 0)
            add("GPKT_GW_PARAM", "NUMERIC(9,3)");
        add(m.all, m.type);
        add(m.mlp, m.type);
        add(m.ohne, m.type);
    }
    return c.join(QStringLiteral(", "));
}

// adds expr to the member's or the non-member's column of a measure
QString inc(const char *key, const char *expr = "1")
{
    // inc("FETT_S", "MFE") gives: if (ISMLP = 1) then FETT_MLP_S = FETT_MLP_S + (MFE); else
    // FETT_OHNEMLP_S = FETT_OHNEMLP_S + (MFE);. The body must have set ISMLP before. expr must not
    // be null at run time, since one null would turn the sum null for good; that is why the sums
    // stand behind tests such as MFE > 0 or GP <> 0. The "all" column is left alone here, totals
    // fills it at the end.
    const Measure &m = measure(key);
    return QStringLiteral("if (ISMLP = 1) then %1 = %1 + (%3); else %2 = %2 + (%3);")
        .arg(QLatin1String(m.mlp), QLatin1String(m.ohne), QLatin1String(expr));
}

// Output columns of a procedure start as null, and null + 1 is null again, so without these
// assignments no counter would ever leave null. The text has to run before the loop over the
// suppliers.
QString zeroAll()
{
    QStringList c;
    for (const Measure &m : measures)
        c << QStringLiteral("%1 = 0; %2 = 0; %3 = 0;").arg(QLatin1String(m.all), QLatin1String(m.mlp), QLatin1String(m.ohne));
    return c.join(QStringLiteral("\n  "));
}

// the "all" columns and the class totals
QString totals()
{
    QStringList c;
    // Writes one assignment for the members' column of the target and one for the non-members',
    // each adding up the same column of the parts. For GT_GES the first pass gives GT_MLP_GES =
    // GT_MLP_KL1 + GT_MLP_KL2; and the second the same with OHNEMLP.
    auto sum = [&](const char *target, std::initializer_list<const char *> parts) {
        const Measure &t = measure(target);
        for (int w = 0; w < 2; ++w) {
            QStringList p;
            for (const char *k : parts)
                p << QLatin1String(w == 0 ? measure(k).mlp : measure(k).ohne);
            c << QStringLiteral("%1 = %2;").arg(QLatin1String(w == 0 ? t.mlp : t.ohne), p.join(QStringLiteral(" + ")));
        }
    };
    // A month with a cell count mean lands in exactly one of the classes 1 to 4 and also in
    // exactly one of 5 and 6, so these two totals are two divisions of the same months and must
    // not be added together.
    sum("ZZ_GES_KL1_4", {"ZZ_KL1", "ZZ_KL2", "ZZ_KL3", "ZZ_KL4"});
    sum("ZZ_GES_KL5_6", {"ZZ_KL5", "ZZ_KL6"});
    // GT_KLS is left out on purpose of the sum: a month with SK = 1 is counted in GT_KLS and again
    // in GT_KL1, so adding it would count that month twice.
    sum("GT_GES", {"GT_KL1", "GT_KL2"});
    // Here BEZ_KLS does belong to the sum, because BK = 3 is counted in BEZ_KLS alone; the three
    // branches on BK exclude each other.
    sum("BEZ_GES", {"BEZ_KLS", "BEZ_KL1", "BEZ_KL2"});
    // Has to come after the class totals: it also adds the member and non-member columns of the
    // four _GES measures, which would still be 0 before the sums above have run. It sets LIEF too,
    // which the final test for a result row reads.
    for (const Measure &m : measures)
        c << QStringLiteral("%1 = %2 + %3;").arg(QLatin1String(m.all), QLatin1String(m.mlp), QLatin1String(m.ohne));
    return c.join(QStringLiteral("\n  "));
}

// Makes an else-if chain that counts one level variable. suffix picks the group of measures: "_ZZ"
// and "_KZ" for the two single levels, an empty one for the higher of both. A null or unlisted
// level matches no branch and is not counted.
QString levelCount(const char *var, const char *suffix)
{
    // The level code runs one ahead of the column: 2 counts as N1, 3 as N2 and 4 as N3. The body
    // first folds other codes into these: 13 becomes 1, 5 to 7 become 2 to 4, and 12 becomes 11. A
    // rating with level 6 is thus treated as 3 and counted in N2.
    const char *names[][2] = {{"1", "KM"}, {"2", "N1"}, {"3", "N2"}, {"4", "N3"}, {"11", "SP"}, {"14", "UE"}};
    QStringList c;
    for (const auto &n : names) {
        const QByteArray key = QByteArray(n[1]) + suffix;
        // The begin and end are needed: inc itself returns an if with an else, and without the
        // block the "else" that joins the branches would not belong to the test of the level.
        c << QStringLiteral("if (%1 = %2) then begin %3 end").arg(QLatin1String(var), QLatin1String(n[0]), inc(key.constData()));
    }
    return c.join(QStringLiteral("\n        else "));
}

// the supplier-months of a supplier that count: final ratings, with several months only those in
// which the supplier was active (which also gives the month's dairy)
const char *const countedRatings =
    "for select B.BEW_STATUS, B.BDATUM, B.LAKT_ART, B.MW_FETT, B.MW_EIW, B.MW_LAKT, B.MW_FFT, B.MW_ZELLEN,\n"
    "             B.MW_ZELLEN_A, B.MW_KEIME, B.MW_KEIME_A, B.MW_GPKT, B.MW_GPKT_A, B.HEMM_ANZ, B.GT_KLASSE,\n"
    "             B.BEZ_KLASSE, B.S_KLASSE, B.N_ZZ, B.N_KZ\n"
    "        from KVP_I_BEWERTUNG_MW(:LM, :VON, :BIS) B where B.BEW_STATUS > 1\n"
    "        into :BS, :BD, :LA, :MFE, :MEI, :MLA, :MFF, :MZ, :MZA, :MK, :MKA, :MG, :MGA, :HA, :GK, :BK, :SK,\n"
    "             :NZ, :NK do begin\n"
    "      OK = 1;\n"
    "      XM = null;\n"
    "      if (MANZ > 1) then begin\n"
    "        F = 0;\n"
    "        select first 1 A.AKTIV, A.MOLKEREI from KVP_I_LIEFERANT_AKTIV(:DM, :LM, :BD, dateadd(1 month to :BD) - 1) A\n"
    "          into :F, :XM;\n"
    "        if (F is distinct from 1) then OK = 0;\n"
    "      end else\n"
    "        select LM.MOLKEREI from KV_LIEF_MOLK LM where LM.ID = :LM into :XM;\n";

// Shared by both procedures. The names must match those used in monthRange and countedRatings;
// each procedure adds its own extra variables after this block, so a name declared here must not
// be declared there again. The levels, classes and means are refilled by each row that
// countedRatings fetches, while FE to HM take the single samples of a month.
const char *const ratingDeclarations = R"(declare variable VON date;
declare variable BIS date;
declare variable MANZ integer;
declare variable LM integer;
declare variable ATYP smallint;
declare variable MLPNR varchar(8);
declare variable ISMLP smallint;
declare variable DM integer;
declare variable XM integer;
declare variable F smallint;
declare variable OK smallint;
declare variable BS smallint;
declare variable BD date;
declare variable LA smallint;
declare variable MFE numeric(9,2);
declare variable MEI numeric(9,2);
declare variable MLA numeric(9,2);
declare variable MFF numeric(9,2);
declare variable MZ integer;
declare variable MZA integer;
declare variable MK integer;
declare variable MKA integer;
declare variable MG numeric(9,3);
declare variable MGA numeric(9,3);
declare variable HA smallint;
declare variable GK smallint;
declare variable BK smallint;
declare variable SK smallint;
declare variable NZ smallint;
declare variable NK smallint;
declare variable FE numeric(9,2);
declare variable EI numeric(9,2);
declare variable SLA numeric(9,2);
declare variable SFF numeric(9,2);
declare variable HR integer;
declare variable ZE integer;
declare variable KE integer;
declare variable GP numeric(9,3);
declare variable HM smallint;)";

// Widens the two dates to whole months. AMONATVON 2024-03-15 and AMONATBIS 2024-05-10 give VON
// 2024-03-01, BIS 2024-05-31 and MANZ = (24288 + 5) - (24288 + 3) + 1 = 3. Without an end date the
// range is the one month of AMONATVON; without a start date the procedure ends with no row. It
// must run before countedRatings, which takes VON and BIS as its range and tests MANZ to decide
// whether activity is checked month by month.
const char *const monthRange =
    "if (AMONATVON is null) then exit;\n"
    "  VON = dateadd(1 - extract(day from AMONATVON) day to AMONATVON);\n"
    "  if (AMONATBIS is null) then AMONATBIS = AMONATVON;\n"
    "  BIS = dateadd(1 month to dateadd(1 - extract(day from AMONATBIS) day to AMONATBIS)) - 1;\n"
    "  MANZ = (extract(year from BIS) * 12 + extract(month from BIS)) - (extract(year from VON) * 12 + extract(month from VON)) + 1;";

} // namespace

// Puts the two procedure texts together from the shared fragments and hands them to
// kvProc_Text::Set. In the first one each arg call fills the nine lowest markers still open, so
// the order of the arguments is the numbering: the first call serves %1 to %9, the second %10 to
// %18, and the last %55. A new marker in the middle shifts all later ones. Inserted text must hold
// no percent sign with a digit, as the next call would take it for a marker. countedRatings opens
// a loop whose end stands in each template.
void FillStatistics(THvsIBDef &def)
{
    // Returns one row, or none if no supplier-month counted. The dairy's flag is read again only
    // when XM changes; with it set, ratings of status 4 drop out. With the default limit L = 400,
    // a mean MZ of 280 counts in ZZ_KL5, ZZ_KL3 and ZZ_GW; an MZ of 450 counts in ZZ_KL4, and in
    // ZZ_KL5 if MZA is at most 400, else in ZZ_KL6. NX is the higher of the folded levels, or the
    // one that is not null. The inner loop counts single samples; ln is reached only for values
    // above 0.
    kvProc_Text::Set(def, "KVP_I_STATISTIK", QStringLiteral(R"(
(AID INTEGER, AIS_LIEFERANT SMALLINT, AMONATVON DATE, AMONATBIS DATE)
returns (%1)
as
%2
declare variable L integer;
declare variable OHNE smallint;
declare variable LASTM integer;
declare variable GA numeric(9,3);
declare variable NX smallint;
begin
  /* Columns in this order (read by name): %3 */
  %4
  MONAT_VON = VON;
  MONAT_BIS = BIS;
  MONAT_ANZ = MANZ;
  %5
  GPKT_GW_PARAM = null;
  select first 1 X.GPKT_FW_GW from KVP_I_LABOR_MOLK_EINST(1, 0, 0) X into :GPKT_GW_PARAM;
  L = null;
  select X.ZZ_NOTI from KV_LABOR X where X.ID = 1 into :L;
  L = coalesce(L, 400);
  LASTM = null;
  OHNE = 0;
  for select X.LIEF_MOLK, X.A_TYP, X.MLPNR from KVP_ID_LIEFERANTEN(:AID, :AIS_LIEFERANT, :VON, :BIS, 0) X
      into :LM, :ATYP, :MLPNR do begin
    DM = null;
    if (ATYP = 2) then DM = AID;
    ISMLP = 0;
    if (coalesce(trim(MLPNR), '') <> '') then ISMLP = 1;
    %6
      if (OK = 1 and XM is distinct from LASTM) then begin
        OHNE = 0;
        select X.STATISTIK_OHNE_BEWIMP from KV_MOLKEREI X where X.ID = :XM into :OHNE;
        LASTM = XM;
      end
      if (OK = 1 and BS = 4 and OHNE = 1) then OK = 0;
      if (OK = 1) then begin
        %7
        if (MFE > 0) then begin %8 %9 end
        if (MEI > 0) then begin %10 %11 end
        if (LA = 1 and MLA > 0) then begin %12 %13 end
        if (LA = 0 and MFF > 0) then begin %14 %15 end
        if (MZ is not null) then begin
          if (MZ <= L) then begin
            %16
            if (MZ <= 125) then begin %17 end
            else if (MZ <= 250) then begin %18 end
            else begin %19 end
            if (MZ <= 300) then begin %20 end
          end else begin
            %21
            if (MZA <= L) then begin %16 end
            else begin %22 end
          end
        end
        if (MK <= 50) then begin %23 end
        if (SK = 1) then begin %24 end
        if (SK = 1 or GK = 1) then begin %25 end
        else if (GK = 2) then begin %26 end
        if (BK = 3) then begin %27 end
        else if (BK in (1, 4)) then begin %28 end
        else if (BK = 2) then begin %29 end
        if (MG is not null and MG <> 0) then begin
          GA = MGA;
          if (GA is null or GA = 0) then GA = MG;
          if (GA > GPKT_GW_PARAM) then begin %30 end
        end
        if (HA > 0) then begin %31 end
        NZ = case when NZ = 13 then 1 when NZ in (5, 6, 7) then NZ - 3 when NZ = 12 then 11 else NZ end;
        NK = case when NK = 13 then 1 when NK in (5, 6, 7) then NK - 3 when NK = 12 then 11 else NK end;
        %32
        %33
        NX = NZ;
        if (NK > NZ or NZ is null) then NX = NK;
        %34
        for select X.FETT, X.EIW, X.LAKT, X.FFT, X.HARN, X.ZELLEN, X.KEIME, X.GPKT, X.HEMM
            from KVP_I_BEWERTUNG(:LM, :BD) X where X.DTYP = 2 into :FE, :EI, :SLA, :SFF, :HR, :ZE, :KE, :GP, :HM do begin
          if (FE > 0) then begin %35 end
          if (EI > 0) then begin %36 end
          if (LA = 1 and SLA > 0) then begin %37 end
          if (LA = 0 and SFF > 0) then begin %38 end
          if (HR > 0) then begin %39 end
          if (ZE > 0) then begin
            %40 %41 %42
            if (ZE <= 125) then begin %43 end
            else if (ZE <= 250) then begin %44 end
            else if (ZE <= 400) then begin %45 end
            else begin %46 end
          end
          if (KE > 0) then begin %47 %48 %49 end
          if (GP <> 0) then begin
            %50 %51
            if (GP > GPKT_GW_PARAM) then begin %52 end
          end
          if (HM is not null) then begin
            %53
            if (HM = 1) then begin %54 end
          end
        end
      end
    end
  end
  %55
  if (LIEF > 0) then suspend;
end)")
                                         .arg(columns(true), QLatin1String(ratingDeclarations), columns(false),
                                              QLatin1String(monthRange), zeroAll(), QLatin1String(countedRatings),
                                              inc("LIEF"), inc("FETT_ANZ_S"), inc("FETT_S", "MFE"))
                                         .arg(inc("EIW_ANZ_S"), inc("EIW_S", "MEI"), inc("LAKT_ANZ_S"), inc("LAKT_S", "MLA"),
                                              inc("FFT_ANZ_S"), inc("FFT_S", "MFF"), inc("ZZ_KL5"), inc("ZZ_KL1"), inc("ZZ_KL2"))
                                         .arg(inc("ZZ_KL3"), inc("ZZ_GW"), inc("ZZ_KL4"), inc("ZZ_KL6"), inc("KZ_GW"),
                                              inc("GT_KLS"), inc("GT_KL1"), inc("GT_KL2"), inc("BEZ_KLS"))
                                         .arg(inc("BEZ_KL1"), inc("BEZ_KL2"), inc("GPKT_GW"), inc("HEMM_POS"),
                                              levelCount("NZ", "_ZZ"), levelCount("NK", "_KZ"), levelCount("NX", ""),
                                              inc("FETT"), inc("EIW"))
                                         .arg(inc("LAKT"), inc("FFT"), inc("HARN"), inc("ZZ"), inc("ZZ_S", "ZE"),
                                              inc("ZZ_LN", "ln(ZE)"), inc("ZZ_EW_KL1"), inc("ZZ_EW_KL2"), inc("ZZ_EW_KL3"))
                                         .arg(inc("ZZ_EW_KL4"), inc("KZ"), inc("KZ_S", "KE"), inc("KZ_LN", "ln(KE)"),
                                              inc("GPKT"), inc("GPKT_S", "GP"), inc("GPKT_GW_PROBEN"), inc("HEMM"),
                                              inc("HEMM_POS_PROBEN"))
                                         .arg(totals()));

    // Returns a row only for memberships that meet every limit in the last test. A maximum that
    // stayed null, for want of samples or means, makes that test not true, so such a membership is
    // left out. Values are reset per membership because variables keep their content between rows.
    // SUM_K_AMW and SUM_Z_AMW end up as averages: germ means adding up to 31 over 3 months give
    // trunc(310 / 3) / 10 = 10.3, which is below 10.5, while a sum of 32 gives 10.6 and fails.
    // Cell means adding up to 299 over 2 months give 149.
    kvProc_Text::Set(def, "KVP_I_DLG", QStringLiteral(R"(
(AID INTEGER, AIS_LIEFERANT SMALLINT, AMONATVON DATE, AMONATBIS DATE)
returns (LIEF_MOLK KV_ID, MLP KV_INT16, ANZ_MONATE KV_INT16, ANZ_HEMM KV_INT16, MIN_G_EW KV_GPKT, MAX_G_EW KV_GPKT,
         MIN_G_MW KV_GPKT, MAX_G_MW KV_GPKT, MIN_K_MW KV_KEIME, MAX_K_MW KV_KEIME, ANZ_K_AMW KV_INT16,
         MIN_K_AMW KV_KEIME, MAX_K_AMW KV_KEIME, SUM_K_AMW NUMERIC(18,1), MIN_Z_MW KV_ZELLEN, MAX_Z_MW KV_ZELLEN,
         ANZ_Z_AMW KV_INT16, MIN_Z_AMW KV_ZELLEN, MAX_Z_AMW KV_ZELLEN, SUM_Z_AMW KV_INT64)
as
%1
declare variable SK_SUM numeric(18,4);
begin
  %2
  for select X.LIEF_MOLK, X.A_TYP, X.MLPNR from KVP_ID_LIEFERANTEN(:AID, :AIS_LIEFERANT, :VON, :BIS, 0) X
      into :LM, :ATYP, :MLPNR do begin
    DM = null;
    if (ATYP = 2) then DM = AID;
    LIEF_MOLK = LM;
    MLP = 0;
    if (coalesce(trim(MLPNR), '') <> '') then MLP = 1;
    ANZ_MONATE = 0; ANZ_HEMM = 0; ANZ_K_AMW = 0; ANZ_Z_AMW = 0; SK_SUM = 0; SUM_Z_AMW = 0;
    MIN_G_EW = null; MAX_G_EW = null; MIN_G_MW = null; MAX_G_MW = null; MIN_K_MW = null; MAX_K_MW = null;
    MIN_K_AMW = null; MAX_K_AMW = null; MIN_Z_MW = null; MAX_Z_MW = null; MIN_Z_AMW = null; MAX_Z_AMW = null;
    %3
      if (OK = 1) then begin
        ANZ_MONATE = ANZ_MONATE + 1;
        if (HA > 0) then ANZ_HEMM = ANZ_HEMM + HA;
        if (MGA is not null) then begin
          if (MIN_G_MW is null or MGA < MIN_G_MW) then MIN_G_MW = MGA;
          if (MAX_G_MW is null or MGA > MAX_G_MW) then MAX_G_MW = MGA;
        end
        if (MKA is not null) then begin
          if (MIN_K_MW is null or MKA < MIN_K_MW) then MIN_K_MW = MKA;
          if (MAX_K_MW is null or MKA > MAX_K_MW) then MAX_K_MW = MKA;
          ANZ_K_AMW = ANZ_K_AMW + 1;
          SK_SUM = SK_SUM + MKA;
          if (MIN_K_AMW is null or MKA < MIN_K_AMW) then MIN_K_AMW = MKA;
          if (MAX_K_AMW is null or MKA > MAX_K_AMW) then MAX_K_AMW = MKA;
        end
        if (MZA is not null) then begin
          if (MIN_Z_MW is null or MZA < MIN_Z_MW) then MIN_Z_MW = MZA;
          if (MAX_Z_MW is null or MZA > MAX_Z_MW) then MAX_Z_MW = MZA;
          ANZ_Z_AMW = ANZ_Z_AMW + 1;
          SUM_Z_AMW = SUM_Z_AMW + MZA;
          if (MIN_Z_AMW is null or MZA < MIN_Z_AMW) then MIN_Z_AMW = MZA;
          if (MAX_Z_AMW is null or MZA > MAX_Z_AMW) then MAX_Z_AMW = MZA;
        end
        for select X.GPKT from KVP_I_BEWERTUNG(:LM, :BD) X where X.DTYP = 2 and X.GPKT is not null into :GP do begin
          if (MIN_G_EW is null or GP < MIN_G_EW) then MIN_G_EW = GP;
          if (MAX_G_EW is null or GP > MAX_G_EW) then MAX_G_EW = GP;
        end
      end
    end
    if (ANZ_MONATE > 0) then begin
      -- averages of the month means, cut, not rounded
      if (ANZ_K_AMW > 1) then SUM_K_AMW = trunc(SK_SUM * 10 / ANZ_K_AMW) / 10.0;
      else SUM_K_AMW = SK_SUM;
      if (ANZ_Z_AMW > 1) then SUM_Z_AMW = trunc(SUM_Z_AMW / ANZ_Z_AMW);
      if (ANZ_HEMM = 0 and MAX_G_EW <= -0.515 and MAX_G_MW <= -0.515 and MAX_K_MW < 20 and SUM_K_AMW < 10.5
          and MAX_Z_MW < 250 and SUM_Z_AMW < 150) then
        suspend;
    end
  end
end)").arg(QLatin1String(ratingDeclarations), QLatin1String(monthRange), QLatin1String(countedRatings)));
}

} // namespace kvProc_Lab
