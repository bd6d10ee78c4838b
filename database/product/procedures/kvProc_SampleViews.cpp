// One row per sample with a column per analysis kind: a sample, a tour (with the germ-count
// correction), a laboratory batch, the open tours, a supplier's samples, the previous values of a
// supplier and the other samples of a multiple sample. The wide column lists are built here from
// one table of kinds, so that every view keeps the same order.
#include "database/product/procedures/kvProc_Lab.h"
#include "database/product/procedures/kvProc_Text.h"

namespace kvProc_Lab {

namespace {

// A row of the table below produces the declarations, the resets, the assignments and the
// previous-value columns of its kind, so a new kind normally needs only a new row.
// KVP_I_MEHRFACHPROBE is the exception: its column list is written by hand and does not follow the
// table.
struct SampleGroup {
    // Stem of the generated column names: FETT yields FETT_BP, FETT, FETT_BKZ, FETT_BGR and the
    // previous-value set VFETT_ID, VFETT_P, VFETT. Renaming it renames those output columns, which
    // are read by name.
    const char *name;
    // Compared with ART of a stored value and also used as a bit number in AART, where only 1 to
    // 30 are recorded. Kinds 6 and 7 form the germ-count pair and are handled apart in the lists
    // below.
    int kind;
    // Pasted unchanged into the SQL, for the value and for its previous value alike. Values arrive
    // as NUMERIC(9,4), so assigning them to a column with fewer decimals rounds them.
    const char *type;
    // False only for KEIME. The flag is read by valueGroup, which declares the _BP column, and by
    // assignValue, which fills it; both must go by it, or the procedure text would assign a
    // variable it never declared.
    bool batchColumn; // G_BP
};

// Value groups of the sample views in column order.
const SampleGroup sampleGroups[] = {
    {"FETT", 1, "NUMERIC(9,2)", true},    {"EIW", 2, "NUMERIC(9,2)", true},     {"LAKT", 3, "NUMERIC(9,2)", true},
    {"FFT", 4, "NUMERIC(9,2)", true},     {"ZELLEN", 5, "INTEGER", true},       {"KEIME_O", 7, "INTEGER", true},
    {"KEIME", 6, "INTEGER", false},       {"GPKT", 8, "NUMERIC(9,3)", true},    {"HEMM", 9, "SMALLINT", true},
    {"HARN", 10, "SMALLINT", true},       {"BS", 11, "SMALLINT", true},         {"STK", 12, "SMALLINT", true},
    {"PH", 13, "NUMERIC(4,2)", true},     {"CLOST", 14, "NUMERIC(9,1)", true},  {"COLI", 15, "INTEGER", true},
    {"FFS", 16, "NUMERIC(9,4)", true},    {"CASEIN", 17, "NUMERIC(4,2)", true}, {"ZS", 18, "NUMERIC(4,2)", true},
    {"IBC", 30, "INTEGER", true},
};

// The reference points into the constant table and stays valid for the life of the program.
const SampleGroup &group(const char *name)
{
    for (const SampleGroup &g : sampleGroups)
        if (qstrcmp(g.name, name) == 0)
            return g;
    // Reaching this point is undefined behaviour, so a caller must pass a name that stands in the
    // table. The one call in use asks for KEIME; whoever renames that row must change the call
    // too.
    Q_UNREACHABLE();
}

// One output column. The lists of these are the common source of the returns clause, the select
// list and the into list, which SQL matches by position only.
struct Col {
    QString name, type;
};
using Cols = QList<Col>;

// Gives four columns for most kinds, for example FETT_BP, FETT, FETT_BKZ, FETT_BGR, but three for
// KEIME, which has no batch sample of its own.
Cols valueGroup(const SampleGroup &g)
{
    const QString n = QString::fromLatin1(g.name);
    Cols c;
    if (g.batchColumn)
        c << Col{n + QStringLiteral("_BP"), QStringLiteral("INTEGER")};
    c << Col{n, QString::fromLatin1(g.type)} << Col{n + QStringLiteral("_BKZ"), QStringLiteral("SMALLINT")}
      << Col{n + QStringLiteral("_BGR"), QStringLiteral("SMALLINT")};
    return c;
}

// Joins the groups in table order, 18 with four columns and KEIME with three, 75 in all.
Cols allValueGroups()
{
    Cols c;
    for (const SampleGroup &g : sampleGroups)
        c << valueGroup(g);
    return c;
}

// previous-value set VG_ID, VG_P, VG of a group under the name set
Cols previousSet(const QString &set, const char *type)
{
    return {{set + QStringLiteral("_ID"), QStringLiteral("INTEGER")}, {set + QStringLiteral("_P"), QStringLiteral("DATE")},
            {set, QString::fromLatin1(type)}};
}

// The previous-value sets in the order of the previous-value procedure; germPrefix names the
// germ-count sets (VKEIME in the procedure itself, VKEIME_O in the views).
Cols previousColumns(const QString &germPrefix)
{
    // The quantity comes first and is added by hand, since it is a column of the result and not a
    // kind in the table.
    Cols c = previousSet(QStringLiteral("VMMENGE"), "NUMERIC(9,1)");
    for (const SampleGroup &g : sampleGroups) {
        // KEIME gets no set of its own; the KEIME_O row below supplies the germ-count sets for the
        // pair.
        if (g.kind == 6)
            continue;
        // Three sets run from old to new: suffix 2 and 1 hold the two latest values of the
        // previous month, the one without a suffix the latest of the current month.
        // KVP_I_VPROBE_AWERTE fills them that way, and the order must not depend on germPrefix
        // because previousInto pairs two such lists by position.
        if (g.kind == 7) {
            c << previousSet(germPrefix + QLatin1Char('2'), "INTEGER") << previousSet(germPrefix + QLatin1Char('1'), "INTEGER")
              << previousSet(germPrefix, "INTEGER");
            continue;
        }
        c << previousSet(QStringLiteral("V") + QLatin1String(g.name), g.type);
    }
    return c;
}

// The order matters beyond display: listBody cuts out the stretch from LIEF_MOLK to P_BGR and
// places the batch columns around PDATUM and PZEIT, so these must stay inside it and in this
// sequence. The names are also written out in the body of KVP_I_PROBE, so a rename has to be made
// in both places.
const Cols &probeHead()
{
    // Built once on the first call and then shared, which is why callers get a const reference.
    static const Cols c = {
        {"PROBE", "INTEGER"},         {"BATCHPROBE", "INTEGER"},     {"UERGEBNIS", "INTEGER"},
        {"LIEF_MOLK", "INTEGER"},     {"MOLKEREI_ID", "INTEGER"},    {"MOLKEREI", "INTEGER"},
        {"LIEFERANT_ID", "INTEGER"},  {"LIEFERANT", "INTEGER"},      {"ORG_LNR", "INTEGER"},
        {"TWAGEN", "INTEGER"},        {"BATCH_TW", "VARCHAR(30)"},   {"TOUR_ID", "INTEGER"},
        {"TOUR", "SMALLINT"},         {"TOUR_S", "SMALLINT"},        {"FAHRER", "SMALLINT"},
        {"FAHRZEUG", "INTEGER"},      {"PDATUM", "DATE"},            {"PZEIT", "TIME"},
        {"BATCHLAB", "INTEGER"},      {"BATCH_LABOR", "VARCHAR(30)"}, {"BATCHLAB_S", "SMALLINT"},
        {"UDATUM", "DATE"},           {"PNR_TW", "INTEGER"},         {"PNR_LAB", "INTEGER"},
        {"AART", "INTEGER"},          {"BARCODE_ID", "INTEGER"},     {"BARCODE", "VARCHAR(8)"},
        {"BARCODE_KZEIT", "SMALLINT"}, {"MPROBE", "SMALLINT"},       {"P_STATUS", "SMALLINT"},
        {"P_BKZ", "SMALLINT"},        {"P_BGR", "SMALLINT"},         {"MMENGE", "NUMERIC(9,1)"},
        {"MMENGE_BKZ", "SMALLINT"},   {"MMENGE_BGR", "SMALLINT"},    {"FW", "NUMERIC(4,2)"},
        {"TEMP", "NUMERIC(4,1)"},
    };
    return c;
}

// This is the complete output of KVP_I_PROBE, 37 head columns and 75 value columns. The views that
// select from it use the same list, so a column added here reaches their into list and must be
// declared in their returns clause as well.
Cols probeColumns() { return probeHead() + allValueGroups(); }

// The result follows the order of names, not that of from. A name missing in from is dropped
// without a message, so a misspelt column shows up only as a gap in the view.
Cols pick(const Cols &from, const QStringList &names)
{
    Cols c;
    for (const QString &n : names)
        for (const Col &x : from)
            if (x.name == n)
                c << x;
    return c;
}

// The list views: the sample head from LIEF_MOLK to P_BGR with the batch columns where batchAt
// says ("before PDATUM", "after PZEIT" or nowhere), the quantity set, then per kind the
// previous-value set and the value group.
Cols listBody(const QString &batchAt)
{
    // These three are taken out of their normal place and put back where batchAt says, or left to
    // the caller.
    const QStringList batch = {QStringLiteral("BATCHLAB"), QStringLiteral("BATCH_LABOR"), QStringLiteral("BATCHLAB_S")};
    QStringList head;
    bool on = false;
    for (const Col &c : probeHead()) {
        // PROBE, BATCHPROBE and UERGEBNIS stand before this point and are left out, as the callers
        // put them in front themselves, together with LFDNR.
        if (c.name == QLatin1String("LIEF_MOLK"))
            on = true;
        if (!on || batch.contains(c.name))
            continue;
        // The insertion happens before PDATUM is appended here and after PZEIT is appended below;
        // swapping the steps would move the batch columns by one place.
        if (c.name == QLatin1String("PDATUM") && batchAt == QLatin1String("before PDATUM"))
            head << batch;
        head << c.name;
        if (c.name == QLatin1String("PZEIT") && batchAt == QLatin1String("after PZEIT"))
            head << batch;
        // The test comes after the append, so P_BGR is still included. The quantity columns that
        // follow it in the head are picked separately, because VMMENGE has to stand before them.
        if (c.name == QLatin1String("P_BGR"))
            break;
    }
    Cols c = pick(probeHead(), head);
    c << previousSet(QStringLiteral("VMMENGE"), "NUMERIC(9,1)")
      << pick(probeHead(), {QStringLiteral("MMENGE"), QStringLiteral("MMENGE_BKZ"), QStringLiteral("MMENGE_BGR"),
                            QStringLiteral("FW"), QStringLiteral("TEMP")});
    for (const SampleGroup &g : sampleGroups) {
        if (g.kind == 6)
            continue;
        // The germ count takes its three previous sets under the VKEIME_O names, then the measured
        // KEIME_O group and last the KEIME group. KEIME is fetched by name here because its own
        // table row was skipped above; without that skip its columns would be declared twice.
        if (g.kind == 7) {
            c << previousSet(QStringLiteral("VKEIME_O2"), "INTEGER") << previousSet(QStringLiteral("VKEIME_O1"), "INTEGER")
              << previousSet(QStringLiteral("VKEIME_O"), "INTEGER") << valueGroup(g) << valueGroup(group("KEIME"));
            continue;
        }
        c << previousSet(QStringLiteral("V") + QLatin1String(g.name), g.type) << valueGroup(g);
    }
    return c;
}

// Builds the inside of a returns clause, for example "PROBE INTEGER, BATCHPROBE INTEGER".
QString declare(const Cols &c)
{
    QStringList s;
    for (const Col &x : c)
        s << x.name + QLatin1Char(' ') + x.type;
    return s.join(QStringLiteral(", "));
}

// The prefix makes the two halves of a select from one list: "X." reads the source columns and ":"
// names the variables that receive them.
QString names(const Cols &c, const QString &prefix = {})
{
    QStringList s;
    for (const Col &x : c)
        s << prefix + x.name;
    return s.join(QStringLiteral(", "));
}

// PSQL variables keep their value until they are assigned again, and a select without a row
// assigns nothing. A column that may not be filled therefore has to be reset explicitly, or it
// would carry an earlier value into the next row.
QString clear(const Cols &c)
{
    QStringList s;
    for (const Col &x : c)
        s << x.name + QStringLiteral(" = null;");
    return s.join(QLatin1Char(' '));
}

// "select <cols> from SOURCE into :<cols>" with the columns of the source named as in the view
QString selectInto(const Cols &c, const QString &source)
{
    // Both lists come from the same c, so the positions agree by construction. The source must
    // give the alias X, and must return at most one row, because a singleton select raises an
    // error on a second one. If it returns none, the targets keep their old values.
    return QStringLiteral("select %1 from %2 into %3;").arg(names(c, QStringLiteral("X.")), source, names(c, QStringLiteral(":")));
}

// the previous values of the sample into the view's columns (germ sets renamed)
QString previousInto(const QString &args)
{
    // The two lists differ only in the germ prefix and pair up by position: X.VKEIME2 goes to
    // :VKEIME_O2 and X.VKEIME to :VKEIME_O. The views need the longer names because their measured
    // germ count is KEIME_O.
    const Cols from = previousColumns(QStringLiteral("VKEIME"));
    const Cols to = previousColumns(QStringLiteral("VKEIME_O"));
    return QStringLiteral("select %1 from KVP_I_VPROBE_AWERTE(%2) X into %3;")
        .arg(names(from, QStringLiteral("X.")), args, names(to, QStringLiteral(":")));
}

QString columnComment(const Cols &c) { return QStringLiteral("/* Columns in this order (read by name): %1 */").arg(names(c)); }

// Builds one if/else chain over the kinds, for use inside a loop that has read a value into A, W,
// BK, BG and its batch sample into XBP. For kind 1 it yields "if (A = 1) then begin FETT_BP = XBP;
// FETT = W; FETT_BKZ = BK; FETT_BGR = BG; end". A second value of the same kind overwrites the
// first, so the order of the rows in the loop decides which one is shown.
QString assignValue()
{
    QStringList s;
    for (const SampleGroup &g : sampleGroups) {
        const QString n = QString::fromLatin1(g.name);
        // The kind is filled in first; the second call then replaces %2 and %3 together. The
        // optional _BP part gets its name beforehand through an arg of its own, so that no marker
        // is left over in it.
        s << QStringLiteral("if (A = %1) then begin %2%3 = W; %3_BKZ = BK; %3_BGR = BG; end")
                 .arg(g.kind)
                 .arg(g.batchColumn ? QStringLiteral("%1_BP = XBP; ").arg(n) : QString(), n);
    }
    return s.join(QStringLiteral("\n    else "));
}

} // namespace

// The views build on one another: KVP_I_PROBE1 delivers single values, KVP_I_PROBE turns them into
// one row, and the lists call it per sample. KVP_I_MEHRFACHPROBE looks for samples of the same
// supplier around a given one, within ABSTAND_MPROBE hours but at least over its whole day: with
// 12 hours and a sample at 06:00 the window runs from 18:00 the day before to 23:59:59. Samples
// without a result come first, those of the same TWAGEN leading, then the results in that window.
void FillSampleViews(THvsIBDef &def)
{
    // Without a batch sample it returns the values of APROBE. With one, APROBE is ignored and the
    // values of ABATCHPROBE, ABP1 and ABP2 come in that order, followed by those of ABP_TO_PROBE
    // from other batch samples; "is distinct from" lets values without a batch sample through as
    // well. The order is part of the result, because KVP_I_PROBE lets a later value of a kind
    // replace an earlier one. The date of the value goes before that of its batch.
    kvProc_Text::Set(def, "KVP_I_PROBE1", QStringLiteral(R"(
(APROBE INTEGER, ABATCHPROBE INTEGER, ABP_TO_PROBE INTEGER, ABP1 INTEGER, ABP2 INTEGER)
returns (ID_BATCHPROBE INTEGER, ID_PROBE INTEGER, ART INTEGER, WERT NUMERIC(9,4), BKZ SMALLINT, BGR SMALLINT,
         UDATUM DATE)
as
declare variable I integer;
declare variable BPX integer;
begin
  if (APROBE is null and ABATCHPROBE is null) then exit;
  if (ABATCHPROBE is null) then begin
    for select W.BATCHPROBE, W.PROBE, W.ART, W.WERT, W.BKZ, W.BGR, coalesce(W.UDATUM, B.UDATUM)
        from KV_PROBE_AWERTE W left join KV_BATCHPROBE BP on BP.ID = W.BATCHPROBE
          left join KV_BATCHLAB B on B.ID = BP.BATCHLAB
        where W.PROBE = :APROBE order by W.PROBE, W.ID
        into :ID_BATCHPROBE, :ID_PROBE, :ART, :WERT, :BKZ, :BGR, :UDATUM do
      suspend;
    exit;
  end
  I = 0;
  while (I < 3) do begin
    BPX = case I when 0 then ABATCHPROBE when 1 then ABP1 else ABP2 end;
    if (BPX is not null) then
      for select W.BATCHPROBE, W.PROBE, W.ART, W.WERT, W.BKZ, W.BGR, coalesce(W.UDATUM, B.UDATUM)
          from KV_PROBE_AWERTE W join KV_BATCHPROBE BP on BP.ID = W.BATCHPROBE
            left join KV_BATCHLAB B on B.ID = BP.BATCHLAB
          where W.BATCHPROBE = :BPX order by W.BATCHPROBE, W.ID
          into :ID_BATCHPROBE, :ID_PROBE, :ART, :WERT, :BKZ, :BGR, :UDATUM do
        suspend;
    I = I + 1;
  end
  if (ABP_TO_PROBE is not null) then
    for select W.BATCHPROBE, W.PROBE, W.ART, W.WERT, W.BKZ, W.BGR, coalesce(W.UDATUM, B.UDATUM)
        from KV_PROBE_AWERTE W left join KV_BATCHPROBE BP on BP.ID = W.BATCHPROBE
          left join KV_BATCHLAB B on B.ID = BP.BATCHLAB
        where W.PROBE = :ABP_TO_PROBE and W.BATCHPROBE is distinct from :ABATCHPROBE order by W.PROBE, W.ID
        into :ID_BATCHPROBE, :ID_PROBE, :ART, :WERT, :BKZ, :BGR, :UDATUM do
      suspend;
end)"));

    // Shared by the procedures below, so that what KVP_I_PROBE returns and what the others select
    // from it cannot drift apart.
    const Cols probe = probeColumns();
    // AUMFANG sets the extra work. From 2 on, the sample is looked up through the batch sample's
    // first value; if there is none and its STATUS is 0, up to two other unassigned batch samples
    // with the same barcode and date are added. 1, 3 and 4 fill BARCODE_KZEIT, and 1 and 3 also
    // MPROBE if the sample has no result yet. AART gathers the kinds found as bits: kinds 1 and 5
    // give 2 + 32 = 34. The first sample and batch sample found are kept, while UDATUM takes the
    // last date. Zero ids count as missing; if both are missing, no row comes.
    kvProc_Text::Set(def, "KVP_I_PROBE", QStringLiteral(R"(
(APROBE INTEGER, ABATCHPROBE INTEGER, AUMFANG SMALLINT)
returns (%1)
as
declare variable BS_STATUS smallint;
declare variable PF integer;
declare variable BP1 integer;
declare variable BP2 integer;
declare variable XID integer;
declare variable XBP integer;
declare variable XP integer;
declare variable A integer;
declare variable W numeric(9,4);
declare variable BK smallint;
declare variable BG smallint;
declare variable UD date;
declare variable N integer;
declare variable PD timestamp;
begin
  %2
  if (APROBE = 0) then APROBE = null;
  if (ABATCHPROBE = 0) then ABATCHPROBE = null;
  if (APROBE is null and ABATCHPROBE is null) then exit;
  if (AUMFANG is null) then AUMFANG = 0;
  %3
  PROBE = APROBE;
  BATCHPROBE = ABATCHPROBE;
  if (ABATCHPROBE is not null) then begin
    select BP.PNR_LAB, BP.BARCODE, BP.STATUS, B.ID, B.BATCH_LABOR, B.STATUS, B.UDATUM
      from KV_BATCHPROBE BP join KV_BATCHLAB B on B.ID = BP.BATCHLAB where BP.ID = :ABATCHPROBE
      into :PNR_LAB, :BARCODE_ID, :BS_STATUS, :BATCHLAB, :BATCH_LABOR, :BATCHLAB_S, :UDATUM;
    if (AUMFANG >= 2) then begin
      select first 1 W.PROBE from KV_PROBE_AWERTE W where W.BATCHPROBE = :ABATCHPROBE order by W.BATCHPROBE, W.ID into :PF;
      if (PF is null and BS_STATUS = 0) then begin
        N = 0;
        for select X.ID from KV_BATCHPROBE X join KV_BATCHLAB B on B.ID = X.BATCHLAB
            where X.BARCODE = :BARCODE_ID and X.STATUS = 0 and X.ID <> :ABATCHPROBE and B.STATUS <= 8
              and B.UDATUM = :UDATUM
              and (select first 1 W.PROBE from KV_PROBE_AWERTE W where W.BATCHPROBE = X.ID order by W.BATCHPROBE, W.ID) is null
            -- sorted from the barcode's few rows ("+ 0"): in the batches' order the index of every
            -- batch's samples would be walked whole
            order by B.ID + 0, X.ID + 0 into :XID do begin
          N = N + 1;
          if (N = 1) then BP1 = XID;
          else begin
            BP2 = XID;
            leave;
          end
        end
      end
      if (PROBE is null) then PROBE = PF;
    end
  end
  AART = 0;
  for select X.ID_BATCHPROBE, X.ID_PROBE, X.ART, X.WERT, X.BKZ, X.BGR, X.UDATUM
      from KVP_I_PROBE1(:APROBE, :ABATCHPROBE, :PF, :BP1, :BP2) X into :XBP, :XP, :A, :W, :BK, :BG, :UD do begin
    if (PROBE is null) then PROBE = XP;
    if (BATCHPROBE is null) then BATCHPROBE = XBP;
    if (UD is not null) then UDATUM = UD;
    if (A between 1 and 30) then AART = bin_or(AART, bin_shl(1, A));
    %4
  end
  if (PROBE is not null) then begin
    select P.UERGEBNIS, P.LIEF_MOLK, P.ORG_LNR, P.TOUR, P.PDATUM, P.BARCODE, P.PNR_TW, P.STATUS, P.P_BKZ,
           P.P_BGR, P.MMENGE, P.MMENGE_BKZ, P.MMENGE_BGR, P.FW, P.TEMP
      from KV_PROBE P where P.ID = :PROBE
      into :UERGEBNIS, :LIEF_MOLK, :ORG_LNR, :TOUR_ID, :PD, :BARCODE_ID, :PNR_TW, :P_STATUS, :P_BKZ,
           :P_BGR, :MMENGE, :MMENGE_BKZ, :MMENGE_BGR, :FW, :TEMP;
    PDATUM = cast(PD as date);
    PZEIT = cast(PD as time);
    select LM.MOLKEREI, LM.LIEFERANT, LM.NUMMER, M.NUMMER from KV_LIEF_MOLK LM
      left join KV_MOLKEREI M on M.ID = LM.MOLKEREI where LM.ID = :LIEF_MOLK
      into :MOLKEREI_ID, :LIEFERANT_ID, :LIEFERANT, :MOLKEREI;
    select T.TWAGEN, T.TOUR, T.STATUS, T.FAHRER, T.FAHRZEUG, TW.BATCH_TW from KV_TOUR T
      left join KV_TWAGEN TW on TW.ID = T.TWAGEN where T.ID = :TOUR_ID
      into :TWAGEN, :TOUR, :TOUR_S, :FAHRER, :FAHRZEUG, :BATCH_TW;
    if (PNR_LAB is null and BATCHPROBE is not null) then
      select BP.PNR_LAB, B.ID, B.BATCH_LABOR, B.STATUS from KV_BATCHPROBE BP join KV_BATCHLAB B on B.ID = BP.BATCHLAB
        where BP.ID = :BATCHPROBE into :PNR_LAB, :BATCHLAB, :BATCH_LABOR, :BATCHLAB_S;
  end
  if (BARCODE_ID is not null) then
    select B.NUMMER from KV_BARCODE B where B.ID = :BARCODE_ID into :BARCODE;
  if (AUMFANG in (1, 3, 4)) then begin
    if (AUMFANG <> 4 and PROBE is not null and UERGEBNIS is null) then
      select X.MPROBE from KVP_MEHRFACHPROBE(:PROBE, :LIEF_MOLK, :LIEFERANT, :PD) X into :MPROBE;
    BARCODE_KZEIT = 0;
    if (PROBE is not null) then begin
      if (bin_and(coalesce(P_STATUS, 0), 4) = 4) then BARCODE_KZEIT = 1;
    end else if (bin_and(coalesce(BS_STATUS, 0), 2) = 2) then
      BARCODE_KZEIT = 1;
  end
  suspend;
end)").arg(declare(probe), columnComment(probe), clear(probe), assignValue()));

    // UDATUM and the batch sample are each the first non-null entry in ID order and may come from
    // different values; the loop ends once both are known. The processing job of the tour takes
    // precedence, that of the batch only fills a gap, and the batch is read only if the job or the
    // date is still missing. UD and X are set to null before that read because the loop used them.
    // An unknown sample returns no row. Unlike here, KVP_I_PROBE keeps the last date instead of
    // the first.
    kvProc_Text::Set(def, "KVP_I_PROBE_KOPF", QStringLiteral(R"(
(APROBE INTEGER)
returns (PROBE KV_ID, LIEF_MOLK KV_ID, PDATUM KV_DATUM, PZEIT KV_ZEIT, UDATUM KV_DATUM, BARCODE KV_BARCODE,
         MMENGE KV_MMENGE, P_BKZ KV_SCHLUESSEL, P_BGR KV_SCHLUESSEL, P_BGR_NAME KV_SCHLUESSEL_NAME,
         P_BGR_TXT KV_SCHLUESSEL_TXT, VERARB KV_DATUMZEIT)
as
declare variable PD timestamp;
declare variable BC integer;
declare variable VJ integer;
declare variable BPID integer;
declare variable X integer;
declare variable UD date;
begin
  PROBE = null;
  select P.ID, P.LIEF_MOLK, P.PDATUM, P.MMENGE, P.P_BKZ, P.P_BGR, P.BARCODE, T.VERARBJOB
    from KV_PROBE P left join KV_TOUR T on T.ID = P.TOUR where P.ID = :APROBE
    into :PROBE, :LIEF_MOLK, :PD, :MMENGE, :P_BKZ, :P_BGR, :BC, :VJ;
  if (PROBE is null) then exit;
  PDATUM = cast(PD as date);
  PZEIT = cast(PD as time);
  UDATUM = null;
  BPID = null;
  for select W.UDATUM, W.BATCHPROBE from KV_PROBE_AWERTE W where W.PROBE = :APROBE order by W.PROBE, W.ID into :UD, :X do begin
    if (UDATUM is null and UD is not null) then UDATUM = UD;
    if (BPID is null and X is not null) then BPID = X;
    if (UDATUM is not null and BPID is not null) then leave;
  end
  if (BPID is not null and (VJ is null or UDATUM is null)) then begin
    UD = null;
    X = null;
    select B.UDATUM, B.VERARBJOB from KV_BATCHPROBE BP join KV_BATCHLAB B on B.ID = BP.BATCHLAB
      where BP.ID = :BPID into :UD, :X;
    if (UDATUM is null) then UDATUM = UD;
    if (VJ is null) then VJ = X;
  end
  VERARB = null;
  select V.DATUM from KV_VERARBJOB V where V.ID = :VJ into :VERARB;
  P_BGR_NAME = null;
  P_BGR_TXT = null;
  select S.NAME, S.TXT from KV_SCHLUESSEL S where S.GRUPPE = 2 and S.SCHLUESSEL = :P_BGR into :P_BGR_NAME, :P_BGR_TXT;
  BARCODE = null;
  select B.NUMMER from KV_BARCODE B where B.ID = :BC into :BARCODE;
  suspend;
end)"));

    // Lists the samples from old to new, each expanded through KVP_I_PROBE with scope 1. A missing
    // start date gives the whole history and ignores the end date; a missing end date means the
    // start day alone. The end is compared as "< ADATUMBIS + 1" so that samples taken during the
    // last day count. The two branches share their body through %3 and %4, both of which arg fills
    // in twice. BATCH_TW is reset before it is read, or a missing TWAGEN would leave an old value
    // standing.
    kvProc_Text::Set(def, "KVP_I_LIEFERANT_PROBE", QStringLiteral(R"(
(ALIEF_MOLK INTEGER, ADATUMVON DATE, ADATUMBIS DATE)
returns (%1)
as
declare variable PID integer;
begin
  %2
  if (ADATUMBIS is null) then ADATUMBIS = ADATUMVON;
  if (ADATUMVON is null) then
    for select P.ID from KV_PROBE P where P.LIEF_MOLK = :ALIEF_MOLK
        order by P.LIEF_MOLK, P.PDATUM, P.ID into :PID do begin
      %3
      %4
    end
  else
    -- the period alone bounds the index (an "or" with a missing period reads the whole history)
    for select P.ID from KV_PROBE P where P.LIEF_MOLK = :ALIEF_MOLK
        and P.PDATUM >= :ADATUMVON and P.PDATUM < :ADATUMBIS + 1
        plan (P index (IDX_KV_PROBE_LIEF_PDATUM))
        order by P.LIEF_MOLK, P.PDATUM, P.ID into :PID do begin
      %3
      %4
    end
end)").arg(declare(probe), columnComment(probe), selectInto(probe, QStringLiteral("KVP_I_PROBE(:PID, null, 1) X")),
           QStringLiteral("BATCH_TW = null;\n"
                          "      select TW.BATCH_TW from KV_TWAGEN TW where TW.ID = :TWAGEN into :BATCH_TW;\n"
                          "      suspend;")));

    // Uses the VKEIME prefix, the same that previousInto reads from this procedure; changing it in
    // one place only would select columns that don't exist.
    const Cols prev = previousColumns(QStringLiteral("VKEIME"));
    QStringList prevAssign;
    for (const SampleGroup &g : sampleGroups) {
        // Germ counts are left out of the chain because the procedure text sorts them by month
        // itself.
        if (g.kind == 6 || g.kind == 7)
            continue;
        // Results are read from new to old, so the "is null" test keeps the latest value: with
        // 4.10 on 20 March and 4.00 on 18 March, VFETT is 4.10. The outer begin and end are needed
        // for the join below: without them the following "else" would belong to the inner if, and
        // the chain would stop at the first kind.
        prevAssign << QStringLiteral("if (A = %1) then begin if (V%2 is null) then begin V%2_ID = WID; V%2_P = D; V%2 = W; end end")
                          .arg(g.kind)
                          .arg(QLatin1String(g.name));
    }
    // Walks the results before APDATUM from new to old, leaving out the parts of a mean, and fills
    // only kinds whose bit is set in AART. For 15 March, VKEIME is the latest value since 1 March,
    // and VKEIME1 and VKEIME2 the two latest of February. Stored germ counts are kind 6, but the
    // request is bit 7 (128), the kind measured in samples. The search ends after ten results, or
    // with germ counts requested goes on until VKEIME2 is filled or February is passed. Without a
    // date one row of nulls is returned.
    kvProc_Text::Set(def, "KVP_I_VPROBE_AWERTE", QStringLiteral(R"(
(ALIEF_MOLK INTEGER, APDATUM DATE, AART INTEGER, AMPROBE SMALLINT)
returns (%1)
as
declare variable MA date;
declare variable MV date;
declare variable U integer;
declare variable UPD timestamp;
declare variable UMM numeric(9,1);
declare variable N integer;
declare variable A integer;
declare variable W numeric(9,4);
declare variable WID integer;
declare variable D date;
begin
  %2
  %3
  if (AART is null) then AART = 0;
  if (APDATUM is null) then begin
    suspend;
    exit;
  end
  MA = dateadd(1 - extract(day from APDATUM) day to APDATUM);
  MV = dateadd(-1 month to MA);
  N = 0;
  for select U.ID, U.PDATUM, U.MMENGE from KV_UERGEBNIS U
      where U.LIEF_MOLK = :ALIEF_MOLK and U.PDATUM < :APDATUM and U.UERGEBNIS_MW is null and U.P_BKZ <= 5
      plan (U order IDX_KV_UERGEBNIS_LIEF_PD_DESC)
      order by U.PDATUM desc, U.ID desc into :U, :UPD, :UMM do begin
    D = cast(UPD as date);
    N = N + 1;
    if (N = 1) then begin
      VMMENGE_ID = U;
      VMMENGE_P = D;
      VMMENGE = UMM;
    end
    for select X.ID, X.ART, X.WERT from KV_UERG_AWERTE X where X.UERGEBNIS = :U and X.BKZ <= 5 order by X.ART
        into :WID, :A, :W do begin
      if (A = 6) then begin
        if (bin_and(AART, 128) <> 0) then begin
          if (D >= MA) then begin
            if (VKEIME is null) then begin VKEIME_ID = WID; VKEIME_P = D; VKEIME = W; end
          end else if (D >= MV) then begin
            if (VKEIME1 is null) then begin VKEIME1_ID = WID; VKEIME1_P = D; VKEIME1 = W; end
            else if (VKEIME2 is null) then begin VKEIME2_ID = WID; VKEIME2_P = D; VKEIME2 = W; end
          end
        end
      end else if (A between 1 and 30 and A <> 7) then begin
        if (bin_and(AART, bin_shl(1, A)) <> 0) then begin
          %4
        end
      end
    end
    if (N >= 10 and (bin_and(AART, 128) = 0 or D < MV or VKEIME2 is not null)) then leave;
  end
  suspend;
end)").arg(declare(prev), columnComment(prev), clear(prev), prevAssign.join(QStringLiteral("\n          else "))));

    // the germ-count correction of a tour and the list views
    const Cols tourCols = Cols{{"PROBE", "INTEGER"}, {"BATCHPROBE", "INTEGER"}, {"UERGEBNIS", "INTEGER"}, {"LFDNR", "INTEGER"}}
                          + listBody(QStringLiteral("before PDATUM"));
    // Scope 1 fills MPROBE and BARCODE_KZEIT without searching for batch samples by barcode.
    // KVP_I_PROBE returns a row for any nonzero sample id, so each pass of the loop overwrites the
    // columns of the sample before it. Every name in probe is a target here, so the two lists
    // using it must declare them all.
    const QString probeInto = selectInto(probe, QStringLiteral("KVP_I_PROBE(:PID, null, 1) X"));
    // With KZK_AKTIV 1, a count lower than the one of the sample before it is reduced by KZK_X
    // percent of the difference. Previous 1000, now 200, X 5, Y 100, Z 10: the difference 800
    // reaches Y, 5 percent is 40, so KEIME is 160 with KEIME_BKZ 3. Z is the floor, a positive G
    // the ceiling. PREV_K keeps the measured KEIME_O, so corrections don't add up along the tour.
    // The order by PNR_TW is essential for this, and a call for a single APROBE has no predecessor
    // and gets no such reduction.
    kvProc_Text::Set(def, "KVP_I_TOUR", QStringLiteral(R"(
(ATOUR INTEGER, APROBE INTEGER, AVPROBE SMALLINT)
returns (%1)
as
declare variable PID integer;
declare variable PREV_NR integer;
declare variable PREV_K integer;
declare variable KZK_AKTIV smallint;
declare variable KZK_X numeric(9,4);
declare variable KZK_Y integer;
declare variable KZK_Z integer;
declare variable KZK_G integer;
declare variable D integer;
%5
begin
  %2
  if (AVPROBE is null) then AVPROBE = 0;
  if (APROBE = 0) then APROBE = null;
  select L.KZK_AKTIV, L.KZK_X, L.KZK_Y, L.KZK_Z, L.KZK_G from KV_LABOR L where L.ID = 1
    into :KZK_AKTIV, :KZK_X, :KZK_Y, :KZK_Z, :KZK_G;
  LFDNR = 0;
  PREV_NR = null;
  PREV_K = null;
  for select P.ID from KV_PROBE P where (:APROBE is null and P.TOUR = :ATOUR) or P.ID = :APROBE
      order by P.PNR_TW, P.ID into :PID do begin
    %3
    if (KZK_AKTIV = 1) then begin
      KEIME = null;
      KEIME_BKZ = null;
      if (KEIME_O > 0 and PNR_TW > 0) then begin
        if (PREV_NR is null or PREV_NR >= PNR_TW or PREV_K is null or KEIME_O >= PREV_K) then
          KEIME = KEIME_O;
        else begin
          D = PREV_K - KEIME_O;
          if (D < coalesce(KZK_Y, 0)) then
            KEIME = KEIME_O;
          else begin
            D = round(D * coalesce(KZK_X, 0) / 100, 0);
            if (KEIME_O - D > coalesce(KZK_Z, 0)) then KEIME = KEIME_O - D;
            else KEIME = KZK_Z;
          end
        end
        if (KZK_G > 0 and KEIME > KZK_G) then KEIME = KZK_G;
        if (KEIME <> KEIME_O) then KEIME_BKZ = 3;
        else KEIME_BKZ = 1;
      end
    end
    PREV_NR = PNR_TW;
    PREV_K = KEIME_O;
    LFDNR = LFDNR + 1;
    if (AVPROBE = 1) then
      %4
    suspend;
  end
end)").arg(declare(tourCols), columnComment(tourCols), probeInto,
           previousInto(QStringLiteral(":LIEF_MOLK, :PDATUM, :AART, :MPROBE")), QString()));

    // The same columns as the tour list, but with the batch columns after PZEIT instead of before
    // PDATUM.
    const Cols probenCols = Cols{{"PROBE", "INTEGER"}, {"BATCHPROBE", "INTEGER"}, {"UERGEBNIS", "INTEGER"}, {"LFDNR", "INTEGER"}}
                            + listBody(QStringLiteral("after PZEIT"));
    // Covers tours with STATUS up to 2. A tour is taken whole if the date of its first or last
    // sample lies in the period: one from 1 to 3 March is listed with its samples of 1 March too
    // when asked for 3 to 4 March. A missing bound is replaced by the tour's own date and so
    // excludes nothing. LFDNR is set to 0 only once and keeps counting across tours.
    kvProc_Text::Set(def, "KVP_I_PROBEN", QStringLiteral(R"(
(AMOLKEREI INTEGER, AVPDATUM DATE, ABPDATUM DATE, AVPROBE SMALLINT)
returns (%1)
as
declare variable TID integer;
declare variable PID integer;
declare variable VP date;
declare variable BP date;
begin
  %2
  if (AVPROBE is null) then AVPROBE = 0;
  LFDNR = 0;
  for select T.ID, (select cast(min(P.PDATUM) as date) from KV_PROBE P where P.TOUR = T.ID),
             (select cast(max(P.PDATUM) as date) from KV_PROBE P where P.TOUR = T.ID)
      from KV_TOUR T where T.STATUS <= 2 and (:AMOLKEREI is null or T.MOLKEREI = :AMOLKEREI) order by T.ID + 0
      into :TID, :VP, :BP do begin
    if ((AVPDATUM is null and ABPDATUM is null)
        or ((VP >= coalesce(AVPDATUM, VP) and VP <= coalesce(ABPDATUM, VP))
            or (BP >= coalesce(AVPDATUM, BP) and BP <= coalesce(ABPDATUM, BP)))) then
      for select P.ID from KV_PROBE P where P.TOUR = :TID order by P.PNR_TW, P.ID into :PID do begin
        %3
        LFDNR = LFDNR + 1;
        if (BATCHPROBE is not null) then
          select B.ID, B.BATCH_LABOR, B.STATUS from KV_BATCHPROBE X join KV_BATCHLAB B on B.ID = X.BATCHLAB
            where X.ID = :BATCHPROBE into :BATCHLAB, :BATCH_LABOR, :BATCHLAB_S;
        if (AVPROBE = 1) then
          %4
        suspend;
      end
  end
end)").arg(declare(probenCols), columnComment(probenCols), probeInto,
           previousInto(QStringLiteral(":LIEF_MOLK, :PDATUM, :AART, :MPROBE"))));

    // The batch columns lead here, so listBody gets an empty position and leaves them out;
    // otherwise they would be declared twice. B_STATUS is the status of the batch sample,
    // BATCHLAB_S that of the batch.
    Cols batchCols = Cols{{"BATCHLAB", "INTEGER"}, {"BATCH_LABOR", "VARCHAR(30)"}, {"BATCHLAB_S", "SMALLINT"},
                          {"BATCHPROBE", "INTEGER"}, {"B_STATUS", "SMALLINT"}, {"PROBE", "INTEGER"},
                          {"UERGEBNIS", "INTEGER"}, {"LFDNR", "INTEGER"}}
                     + listBody(QString());
    // KV_TMP_ID holds the batches to list and is emptied first, as rows of an earlier call would
    // add foreign samples. With ALLE 1 a batch that has an ID_HAUPT brings that one along, and a
    // batch without one brings those that refer to it: if 11 and 12 refer to 10, asking for 10
    // lists three batches, asking for 11 only 10 and 11. AUMFANG 2 and 3 call KVP_I_PROBE with
    // scope 3, 4 with 4, others with 1. Previous values are read for 1, 3 and 4 and otherwise
    // cleared.
    kvProc_Text::Set(def, "KVP_I_BATCH", QStringLiteral(R"(
(AID INTEGER, AUMFANG INTEGER, ALLE KV_FLAG = 0)
returns (%1)
as
declare variable SC smallint;
declare variable H integer;
declare variable XBP integer;
%5
begin
  %2
  if (AUMFANG is null) then AUMFANG = 0;
  SC = 1;
  if (AUMFANG in (2, 3)) then SC = 3;
  else if (AUMFANG = 4) then SC = 4;
  delete from KV_TMP_ID;
  insert into KV_TMP_ID (ID) values (:AID);
  if (ALLE = 1) then begin
    H = null;
    select B.ID_HAUPT from KV_BATCHLAB B where B.ID = :AID into :H;
    if (H is not null) then
      insert into KV_TMP_ID (ID) values (:H);
    else
      insert into KV_TMP_ID (ID) select B.ID from KV_BATCHLAB B where B.ID_HAUPT = :AID;
  end
  LFDNR = 0;
  for select BP.ID, BP.STATUS from KV_TMP_ID T join KV_BATCHPROBE BP on BP.BATCHLAB = T.ID
      order by T.ID, BP.PNR_LAB, BP.ID into :XBP, :B_STATUS do begin
    %3
    LFDNR = LFDNR + 1;
    if (AUMFANG in (1, 3, 4)) then
      %4
    else begin
      %6
    end
    suspend;
  end
end)").arg(declare(batchCols), columnComment(batchCols),
           selectInto(probe, QStringLiteral("KVP_I_PROBE(null, :XBP, :SC) X")),
           previousInto(QStringLiteral(":LIEF_MOLK, :PDATUM, :AART, :MPROBE")),
           QString(), clear(previousColumns(QStringLiteral("VKEIME_O")))));

    // the head of the sample and the other samples and results of its multiple sample
    kvProc_Text::Set(def, "KVP_I_MEHRFACHPROBE", QStringLiteral(R"(
(APROBE INTEGER)
returns (PROBE INTEGER, PDATUM DATE, PZEIT TIME, UDATUM DATE, TWAGEN INTEGER, BATCH_TW KV_BATCH_TW, TOUR_ID INTEGER,
         TOUR SMALLINT, PNR_TW INTEGER, BARCODE_ID INTEGER, BARCODE VARCHAR(8), P_BKZ SMALLINT, P_BGR SMALLINT,
         MMENGE NUMERIC(9,1), FW NUMERIC(4,2), TEMP NUMERIC(4,1), FETT NUMERIC(9,2), EIW NUMERIC(9,2),
         LAKT NUMERIC(9,2), FFT NUMERIC(9,2), LAKT_ART SMALLINT, LAKT_FFT NUMERIC(9,2), ZELLEN INTEGER,
         KEIME INTEGER, GPKT NUMERIC(9,3), HEMM SMALLINT, HARN SMALLINT, BS SMALLINT, STK SMALLINT,
         PH NUMERIC(4,2), CLOST NUMERIC(9,1), COLI INTEGER, FFS NUMERIC(9,4), CASEIN NUMERIC(4,2),
         ZS NUMERIC(4,2), TYP SMALLINT)
as
declare variable LM integer;
declare variable LNR integer;
declare variable M integer;
declare variable D date;
declare variable Z time;
declare variable PD timestamp;
declare variable TW0 integer;
declare variable H integer;
declare variable VON timestamp;
declare variable BIS timestamp;
declare variable XP integer;
declare variable XU integer;
declare variable K smallint;
declare variable KO integer;
begin
  LM = null;
  select X.LIEF_MOLK, X.LIEFERANT, X.MOLKEREI_ID, X.PDATUM, X.PZEIT, X.TWAGEN
    from KVP_I_PROBE(:APROBE, null, 0) X into :LM, :LNR, :M, :D, :Z, :TW0;
  if (LM is null or coalesce(LNR, 0) = 0 or D is null) then exit;
  LAKT_ART = 1;
  if (exists(select 1 from KVP_I_PUEBERN_ART(1, :M) X where X.ART = 4 and X.AKTIV = 1)) then LAKT_ART = 0;
  PD = D + coalesce(Z, time '00:00:00');
  H = null;
  select L.ABSTAND_MPROBE from KV_LABOR L where L.ID = 1 into :H;
  H = coalesce(H, 0);
  VON = dateadd(hour, -H, PD);
  if (VON > cast(D as timestamp)) then VON = cast(D as timestamp);
  BIS = dateadd(hour, H, PD);
  if (BIS < dateadd(second, 86399, cast(D as timestamp))) then BIS = dateadd(second, 86399, cast(D as timestamp));
  for select P.ID, iif(T.TWAGEN = :TW0, 0, 1) from KV_PROBE P join KV_TOUR T on T.ID = P.TOUR
      where P.LIEF_MOLK = :LM and P.ID <> :APROBE and P.UERGEBNIS + 0 is null and T.STATUS < 4
        and P.PDATUM between :VON and :BIS
      plan join (P index (IDX_KV_PROBE_LIEF_PDATUM), T index (PK_KV_TOUR))
      order by 2, T.ID, P.ID into :XP, :K do begin
    select X.PROBE, X.PDATUM, X.PZEIT, X.UDATUM, X.TWAGEN, X.BATCH_TW, X.TOUR_ID, X.TOUR, X.PNR_TW, X.BARCODE_ID,
           X.BARCODE, X.P_BKZ, X.P_BGR, X.MMENGE, X.FW, X.TEMP, X.FETT, X.EIW, X.LAKT, X.FFT, X.ZELLEN, X.KEIME,
           X.KEIME_O, X.GPKT, X.HEMM, X.HARN, X.BS, X.STK, X.PH, X.CLOST, X.COLI, X.FFS, X.CASEIN, X.ZS
      from KVP_I_PROBE(:XP, null, 0) X
      into :PROBE, :PDATUM, :PZEIT, :UDATUM, :TWAGEN, :BATCH_TW, :TOUR_ID, :TOUR, :PNR_TW, :BARCODE_ID,
           :BARCODE, :P_BKZ, :P_BGR, :MMENGE, :FW, :TEMP, :FETT, :EIW, :LAKT, :FFT, :ZELLEN, :KEIME,
           :KO, :GPKT, :HEMM, :HARN, :BS, :STK, :PH, :CLOST, :COLI, :FFS, :CASEIN, :ZS;
    if (LAKT_ART = 1) then LAKT_FFT = LAKT; else LAKT_FFT = FFT;
    if (KEIME is null) then KEIME = KO;
    TYP = 0;
    suspend;
  end
  for select U.ID from KV_UERGEBNIS U where U.LIEF_MOLK = :LM and U.PDATUM between :VON and :BIS
      plan (U order IDX_KV_UERGEBNIS_LIEF_PD_DESC)
      order by U.PDATUM desc, U.ID desc into :XU do
    for select X.ID, X.PDATUM, X.PZEIT, X.UDATUM, X.TOUR_ID, X.TOUR, X.PNR_TW, X.BARCODE_ID, X.BARCODE, X.P_BKZ,
               X.P_BGR, X.MMENGE, X.FW, X.TEMP, X.FETT, X.EIW, X.LAKT, X.FFT, X.LAKT_FFT, X.ZELLEN, X.KEIME,
               X.GPKT, X.HEMM, X.HARN, X.BS, X.STK, X.PH, X.CLOST, X.COLI, X.FFS, X.CASEIN, X.ZS, X.TYP
        from KVP_I_UERGEBNIS(:XU, null, null, null, 1, 1) X
        into :PROBE, :PDATUM, :PZEIT, :UDATUM, :TOUR_ID, :TOUR, :PNR_TW, :BARCODE_ID, :BARCODE, :P_BKZ,
             :P_BGR, :MMENGE, :FW, :TEMP, :FETT, :EIW, :LAKT, :FFT, :LAKT_FFT, :ZELLEN, :KEIME,
             :GPKT, :HEMM, :HARN, :BS, :STK, :PH, :CLOST, :COLI, :FFS, :CASEIN, :ZS, :TYP do begin
      TWAGEN = null;
      BATCH_TW = null;
      select T.TWAGEN, TW.BATCH_TW from KV_TOUR T left join KV_TWAGEN TW on TW.ID = T.TWAGEN
        where T.ID = :TOUR_ID into :TWAGEN, :BATCH_TW;
      suspend;
    end
end)"));
}

} // namespace kvProc_Lab
