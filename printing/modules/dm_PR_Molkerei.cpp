/*
 * Prints lists for one address: suppliers with ratings, results, letter dispatch totals, limit
 * analyses and imported additional analyses. A print run builds its own module, whose Prepare
 * stores address, list, month and job in members before DoPrint runs. BeforeOpen handlers turn
 * these members into statements and parameters, so the setters have to run before a data set
 * opens. The list key decides which SQL the builder functions return, which data sets stay in the
 * layout and which variables it gets. AfterOpen handlers attach the display texts, and values
 * above the laboratory's limits are marked while the cells print.
 */
#include "printing/modules/dm_PR_Molkerei.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvConstSchluessel.h"
#include "database/product/kvTools.h"
#include "database/product/procedures/kvProc_Lab.h"
#include "foundation/hvs_dbtools_wait.h"
#include "platform/report/kv_writer.h"

#include <cmath>

using hvs_FIBTools::TParamValues;

namespace {

// Points to the module constructed last and becomes null when that one is destroyed. An older
// module that is still alive is not put back.
TdmPR_Molkerei *currentDairyModule = nullptr;

QDate firstOfMonth(const QDate &d) { return QDate(d.year(), d.month(), 1); }
// daysInMonth takes care of leap years: 2024-02-10 gives 2024-02-29.
QDate lastOfMonth(const QDate &d) { return QDate(d.year(), d.month(), d.daysInMonth()); }

// Needs an outer query with the alias A and a VDATUM parameter. BDatum is compared for equality,
// so VDATUM has to be exactly the date the rating is stored under; the month handler in bindEvents
// binds the first of the month. The placeholder takes further conditions on E and has to be
// filled, if only with an empty string.
const QString rated = QStringLiteral(
    "where EXISTS(select E.ID from KV_BEWERTUNG E where A.LIEF_MOLK=E.LIEF_MOLK and E.BDatum=:VDATUM %1)");
// Refers to the outer alias A, so it works only inside a select that has it. A null flag does not
// pass either, because not (null=1) is unknown in SQL.
const QString ownNotification =
    QStringLiteral("EXISTS(select F.ID from KV_MOLKEREI F where F.ID=A.MOLKEREI and (not F.NOTIF_MOLKEREI=1))");

// Gives the 15 column names of one value group: for "ZZ" these are ZZ, ZZ_1 to ZZ_7, ZZ_AMW,
// ZZ_AMW_1 to ZZ_AMW_5 and ZZ_MMW. Highlighted compares field names with them exactly, so a new
// column of the select is marked only once it is added here.
QStringList valueFields(const char *group)
{
    const QString g = QLatin1String(group);
    QStringList names{g};
    for (int i = 1; i <= 7; ++i)
        names << QStringLiteral("%1_%2").arg(g).arg(i);
    names << g + QStringLiteral("_AMW");
    for (int i = 1; i <= 5; ++i)
        names << QStringLiteral("%1_AMW_%2").arg(g).arg(i);
    names << g + QStringLiteral("_MMW");
    return names;
}

// Supplier statuses shown as "-" for none counted.
void dashForZero(TField &f, QString &text, bool)
{
    // Null stays blank and only a real zero becomes the dash, so a count that the left join did
    // not deliver can be told from a count of 0.
    text = f.IsNull() ? QString() : f.AsInteger() == 0 ? QStringLiteral("-") : f.AsString();
}

} // namespace

namespace dm_PR_Molkerei {

// Null while no module exists. The pointer stays valid only as long as the print run that owns the
// module.
TdmPR_Molkerei *Current() { return currentDairyModule; }

// Months outside 1 to 12 give an empty text, which also covers an invalid QDate, whose month() is
// 0. MonthName(3) reads names[2], "März"; the umlaut is why the bytes go through fromUtf8.
QString MonthName(int month)
{
    static const char *const names[] = {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August",
                                        "September", "Oktober", "November", "Dezember"};
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}

// Same range rule as MonthName. The two tables have to keep the same order, since the analysis
// layout shows entries of both for one date.
QString ShortMonthName(int month)
{
    static const char *const names[] = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}

// Every branch returns a complete where clause, because LieferantSelect appends its extra
// condition, which starts with "and", directly behind it. The restriction for organisation
// recipients applies only to the two notification groups; the other keys ignore the flag.
QString LieferantCondition(int key, bool organisationRecipient)
{
    const QString org = organisationRecipient ? QStringLiteral(" and ") + ownNotification : QString();
    switch (key) {
    case 14:
    case 20:
    case 42:
        // Passes when at least one of the two values lies outside 1 and 13: N_ZZ=1 with N_KZ=12 is
        // listed, N_ZZ=1 with N_KZ=13 is not. The organisation condition lands inside the EXISTS,
        // where A is still visible.
        return rated.arg(QStringLiteral("and (not(E.N_ZZ in (1,13)) or not(E.N_KZ in (1,13)))") + org);
    case 21:
    case 22:
    case 43:
        // One value is enough here: N_ZZ=12 with N_KZ=1 passes, N_ZZ=1 with N_KZ=1 does not.
        return rated.arg(QStringLiteral("and ((E.N_ZZ in (11,12,14)) or (E.N_KZ in (11,12,14)))") + org);
    case 41:
        // The only key that does not ask for a rating of the month; its own conditions come from
        // ListKindCondition.
        return QStringLiteral("where (A.AKTIV=1)");
    default:
        // Filling the placeholder with nothing leaves the plain test that a rating exists for the
        // month.
        return rated.arg(QString());
    }
}

// Builds the filter for suppliers with fewer samples than required. Kinds are joined with "or", so
// one missed count is enough, except that kinds 3 and 4 count as one requirement and both have to
// be short. With kinds 3, 4 and 5 and counts 2, 2 and 1, the result reads "and ((kind 5 <1) or
// ((kind 3 <2) and (kind 4 <2)))", each kind standing for its ANZ_ column.
QString SampleCountCondition(const std::vector<std::pair<int, int>> &kindCounts)
{
    QString lakt, fft, other;
    for (const auto &[art, count] : kindCounts) {
        const int kind = kvConstPWert::ValidPWert(art);
        const QString name = kvConstPWert::PWertName(kind);
        // A kind without a name has no ANZ_ column; its term would make the statement invalid.
        if (name.isEmpty())
            continue;
        const QString term = QStringLiteral("(ANZ_%1<%2)").arg(name).arg(count);
        // Kinds 3 and 4 are held back until the loop is done, because their partner may come in a
        // later row. A second row of the same kind replaces the first, while repeated rows of the
        // other kinds add another term.
        if (kind == 3)
            lakt = term;
        else if (kind == 4)
            fft = term;
        else
            other = other.isEmpty() ? term : other + QStringLiteral(" or ") + term;
    }
    QString both;
    // If only one of the two kinds has a required count, its term stands alone; the pair needs the
    // brackets to stay one unit in the chain of "or".
    if (!lakt.isEmpty() && !fft.isEmpty())
        both = QStringLiteral("(%1 and %2)").arg(lakt, fft);
    else
        both = lakt.isEmpty() ? fft : lakt;
    if (!both.isEmpty())
        other = other.isEmpty() ? both : other + QStringLiteral(" or ") + both;
    // The outer brackets keep the "or" chain from escaping the preceding where clause. Without a
    // term the result is empty, as "and ()" would not parse, and the list is then not narrowed.
    return other.isEmpty() ? QString() : QStringLiteral("and (%1)").arg(other);
}

// Turns the condition rows stored for a list into a filter; a supplier passes when one of the rows
// applies. Unlike SampleCountCondition it takes the comparison from the row and does not pair
// kinds.
QString ListKindCondition(const std::vector<TListeArtRow> &rows)
{
    // Indexed by the operator number, with the entry at 0 only filling the place of "no operator".
    static const char *const ops[] = {"", "<", "<=", "=", ">", ">="};
    QString cond;
    for (const TListeArtRow &r : rows) {
        // Kind 7 is compared through the count of kind 6, so a row for either tests the same ANZ_
        // column.
        int kind = kvConstPWert::ValidPWert(r.Art);
        if (kind == 7)
            kind = 6;
        const QString name = kvConstPWert::PWertName(kind);
        const int op = kvConstSchluessel::ValidOperator(r.VBed);
        // The range test has to come before ops[op] is read. Rows without a usable operator or
        // name are skipped, and if no row is left the filter is empty and every active supplier is
        // listed.
        if (op <= 0 || op > 5 || name.isEmpty())
            continue;
        // Operator 4 with Anzahl 3 gives the column name followed by ">3".
        const QString term = QStringLiteral("(ANZ_%1%2%3)").arg(name, QLatin1String(ops[op])).arg(r.Anzahl);
        cond = cond.isEmpty() ? term : cond + QStringLiteral(" or ") + term;
    }
    return cond.isEmpty() ? QString() : QStringLiteral("and (%1)").arg(cond);
}

// Joins rating, sample counts and notification to each supplier with left joins, so a missing row
// on the right leaves nulls instead of removing the supplier. The conditions decide afterwards who
// is printed. VDATUM and BDATUM occur several times and are bound by name in the BeforeOpen
// handler of qLieferant.
QString LieferantSelect(int key, bool organisationRecipient, const QString &extraCondition)
{
    QStringList lines{QStringLiteral(
        "SELECT A.*, C.ANZ_FETT, C.ANZ_EIW, C.ANZ_LAKT, C.ANZ_FFT,C.ANZ_LAKT_FFT, C.ANZ_ZELLEN,B.BEW_STATUS, B.BDATUM, "
        "B.LAKT_ART, B.MW_FETT, B.MW_EIW, B.MW_LAKT, B.MW_FFT,B.MW_LAKT_FFT, B.MW_HARN, B.GMW_ZELLEN_A, B.GMW_ZELLEN, "
        "B.MW_ZELLEN_A, B.MW_ZELLEN,B.GMW_KEIME_A, B.GMW_KEIME, B.MW_KEIME_A, B.MW_KEIME,B.GMW_GPKT_A, B.GMW_GPKT, "
        "B.MW_GPKT_A, B.MW_GPKT,B.HEMM_ANZ, B.GT_KLASSE, B.BEZ_KLASSE, B.S_KLASSE, B.ZZ_ABZUG,B.N_ZZ, B.N_KZ,"
        "C.ANZ_KEIME, C.ANZ_GPKT, C.ANZ_HEMM, C.ANZ_HARN, C.ANZ_PH,D.NZZ_BEGINN, D.NZZ_MW1, D.NZZ_MW2, D.NZZ_MW3, "
        "D.NZZ_AKT_MW, D.NZZ_AKT,D.NKZ_BEGINN, D.NKZ_MW1, D.NKZ_MW2, D.NKZ_MW3, D.NKZ_AKT_MW, D.NKZ_AKT "
        "FROM KVP_ID_LIEFERANTEN(:ID, :IS_LIEFERANT, :VDATUM, :BDATUM, 0) A "
        "left join KVP_I_BEWERTUNG_MW(A.LIEF_MOLK, :BDATUM, null)B on A.LIEF_MOLK=B.LIEF_MOLK "
        "left join KVP_I_LIEFERANT_PROBENANZ(A.LIEF_MOLK, :VDATUM, :BDATUM) C on A.LIEF_MOLK=C.LIEF_MOLK "
        "left join KVP_I_NOTIFIZIERUNG(A.LIEF_MOLK, :BDATUM) D on A.LIEF_MOLK=D.LIEF_MOLK")};
    lines << LieferantCondition(key, organisationRecipient);
    // The filter names the ANZ_ columns without an alias, so no other joined source may gain
    // columns of the same names.
    if (!extraCondition.isEmpty())
        lines << extraCondition;
    lines << QStringLiteral("order by M_NUMMER_S,NUMMER");
    return lines.join(QLatin1Char('\n'));
}

// Keys 42 and 43 also get the rows with DTYP 1. For the other keys the comparison drops rows with
// a null DTYP too, since null<>1 is unknown. Within one ATYP the newest sample comes first.
QString BewPosSelect(int key)
{
    QStringList lines{QStringLiteral("select * from KVP_I_BEWERTUNG(:LIEF_MOLK,:BDATUM)")};
    if (key != 42 && key != 43)
        lines << QStringLiteral("where DTYP<>1");
    lines << QStringLiteral("order by ATYP, PDATUM desc");
    return lines.join(QLatin1Char('\n'));
}

// Wraps a select of result ids in an execute block that looks up result, supplier, address and
// tour for each id. idSelect is given without the word "select", has to deliver exactly one column
// and may use :AJOB and :AADRESSE, the two inputs of the block.
QString UErgBlock(const QString &idSelect)
{
    using namespace kvProc_Lab;
    // The target list has to match the column list read from X in number and order; both come from
    // ResultColumnNames, which keeps them in step.
    QString into = ResultColumnNames(QStringLiteral(":"));
    // The block returns the result's id as U_ID, so the target :ID is renamed. The colon in the
    // search text keeps names that merely end in ID, such as :BARCODE_ID, untouched.
    into.replace(QStringLiteral(":ID, "), QStringLiteral(":U_ID, "));
    // The fields are set to null before the supplier, address and tour lookups because a select
    // into that finds no row leaves its variables alone, and the values of the previous result
    // would be printed again. XTOUR remembers the last tour so that its vehicle is read only when
    // the tour changes; it starts at -1, which differs from the 0 used for a missing tour, so the
    // first row always does the lookup. All four placeholders are filled by one arg call, so
    // percent signs in the inserted texts are not replaced again.
    return QStringLiteral(
               "execute block (AJOB integer = :AJOB, AADRESSE integer = :AADRESSE)\n"
               "returns (LIEF_MOLK INTEGER, LIEFERANT INTEGER, L_NUMMER INTEGER, L_NAME1 VARCHAR(50), L_PLZ VARCHAR(8), "
               "L_ORT VARCHAR(50), NUMMER INTEGER, NUMMER_S VARCHAR(6), MOLK_LIEF_NR VARCHAR(11), KURZ VARCHAR(30), "
               "NAME1 VARCHAR(50), NAME2 VARCHAR(50), NAME3 VARCHAR(50), STRASSE VARCHAR(50), ORTSTEIL VARCHAR(50), "
               "PLZ VARCHAR(8), ORT VARCHAR(50), M_NUMMER_S VARCHAR(4), U_ID INTEGER, UERGEBNIS_MW INTEGER, PMONAT DATE, "
               "PDATUM DATE, PZEIT TIME, UDATUM DATE, BARCODE_ID INTEGER, BARCODE VARCHAR(8), TOUR_ID INTEGER, "
               "TOUR SMALLINT, PNR_TW INTEGER, BATCHLAB INTEGER, BATCH_LABOR VARCHAR(30), PNR_LAB INTEGER, "
               "P_BKZ SMALLINT, P_BGR SMALLINT, MMENGE NUMERIC(9,1), MMENGE_BKZ SMALLINT, MMENGE_BGR SMALLINT, "
               "FW NUMERIC(4,2), TEMP NUMERIC(4,1), %1, TYP SMALLINT, TWAGEN INTEGER, BATCH_TW VARCHAR(30))\n"
               "as\n"
               "declare variable XTOUR integer = -1;\n"
               "declare variable XLM integer;\n"
               "begin\n"
               "  for select %2 into :U_ID do begin\n"
               "    if (U_ID is not null) then begin\n"
               "      select %3 from KVP_I_UERGEBNIS(:U_ID, null, null, null, null,2) X into %4;\n"
               "      XLM = LIEF_MOLK;\n"
               "      LIEFERANT = null; L_NUMMER = null; L_NAME1 = null; L_PLZ = null; L_ORT = null;\n"
               "      select LM.LIEFERANT, LM.NUMMER, A.NAME1, A.PLZ, A.ORT from KV_LIEF_MOLK LM\n"
               "        left join KV_ADRESSE A on A.ID = LM.LIEFERANT where LM.ID = :XLM\n"
               "        into :LIEFERANT, :L_NUMMER, :L_NAME1, :L_PLZ, :L_ORT;\n"
               "      NUMMER = null; NUMMER_S = null; MOLK_LIEF_NR = null; KURZ = null; NAME1 = null; NAME2 = null;\n"
               "      NAME3 = null; STRASSE = null; ORTSTEIL = null; PLZ = null; ORT = null; M_NUMMER_S = null;\n"
               "      select first 1 B.NUMMER, B.NUMMER_S, B.MOLK_LIEF_NR, B.KURZ, B.NAME1, B.NAME2, B.NAME3, B.STRASSE,\n"
               "          B.ORTSTEIL, B.PLZ, B.ORT, B.M_NUMMER_S\n"
               "        from KVP_ID_LIEFERANTEN(:XLM, 1, :PDATUM, :PDATUM, 3) B\n"
               "        into :NUMMER, :NUMMER_S, :MOLK_LIEF_NR, :KURZ, :NAME1, :NAME2, :NAME3, :STRASSE, :ORTSTEIL,\n"
               "          :PLZ, :ORT, :M_NUMMER_S;\n"
               "      if (coalesce(TOUR_ID, 0) <> XTOUR) then begin\n"
               "        XTOUR = coalesce(TOUR_ID, 0);\n"
               "        TWAGEN = null; BATCH_TW = null;\n"
               "        select T.TWAGEN, TW.BATCH_TW from KV_TOUR T left join KV_TWAGEN TW on TW.ID = T.TWAGEN\n"
               "          where T.ID = :XTOUR into :TWAGEN, :BATCH_TW;\n"
               "      end\n"
               "      suspend;\n"
               "    end\n"
               "  end\n"
               "end")
        .arg(ResultColumns(), idSelect, ResultColumnNames(QStringLiteral("X.")), into);
}

// The four job keys select ids for UErgBlock, all others read one day of an address through a
// procedure. The two forms have different parameters, so a key that changes sides here has to
// change in the switch of qUErg's BeforeOpen as well.
QString UErgSelect(int key)
{
    QString ids;
    switch (key) {
    case 5:
        // The order given here is the printed order: AfterOpen does not sort key 5 again.
        ids = QStringLiteral("B.UERGEBNIS from KV_TOUR A left join KV_PROBE B on A.ID=B.TOUR "
                             "where (A.VERARBJOB=:AJOB) and A.MOLKEREI=:AADRESSE order by A.ID, B.PNR_TW, B.ID");
        break;
    case 8:
        // Several samples can point to the same mean value, hence distinct. Results without one
        // are left out; AfterOpen sorts the rows by SORT.
        ids = QStringLiteral("distinct(C.UERGEBNIS_MW)  from KV_TOUR A left join KV_PROBE B on A.ID=B.TOUR "
                             "left join KV_UERGEBNIS C on C.ID=B.UERGEBNIS where (A.VERARBJOB=:AJOB) and "
                             "A.MOLKEREI=:AADRESSE and not C.UERGEBNIS_MW is null");
        break;
    case 39:
        // distinct rows cannot be ordered by a column they do not carry: the ids keep their order
        ids = QStringLiteral("distinct(B.UERGEBNIS) from KV_BATCHLAB A left join KVP_I_BATCH(A.ID,null) B "
                             "on A.ID=B.BATCHLAB where (VERARBJOB=:AJOB) and (MOLKEREI_ID=:AADRESSE)");
        break;
    case 40:
        // The counterpart of key 8 for laboratory batches: mean values instead of single results,
        // each once, and only for samples that already have a result.
        ids = QStringLiteral("distinct(C.UERGEBNIS_MW) from KV_BATCHLAB A left join KVP_I_BATCH(A.ID, null) B "
                             "on A.ID=B.BATCHLAB left join KV_UERGEBNIS C on B.UERGEBNIS=C.ID where (VERARBJOB=:AJOB) "
                             "and (B.MOLKEREI_ID=:AADRESSE) and (B.UERGEBNIS is not null) and (not C.UERGEBNIS_MW is null)");
        break;
    default:
        break;
    }
    // Empty ids mean that the key is not a job key, so the statement for a single day follows.
    if (!ids.isEmpty())
        return UErgBlock(ids);
    // Both procedures take the address and the day, so the parameters bound in BeforeOpen fit
    // either of them.
    const QString source = key == 7 ? QStringLiteral("KVP_I_MOLK_GMW(:ID,null,null,:TAG) A")
                                    : QStringLiteral("KVP_I_MOLK_UERG(:ID,null,null,:TAG, null) A");
    return QStringLiteral("select A.*, B.NUMMER, B.NUMMER_S, B.MOLK_LIEF_NR, B.KURZ, B.NAME1, B.NAME2, B.NAME3, "
                          "B.STRASSE, B.ORTSTEIL, B.PLZ, B.ORT, B.M_NUMMER_S from %1 "
                          "left join KVP_ID_LIEFERANTEN(A.LIEF_MOLK, 1, :VDATUM, :BDATUM, 3) B on A.LIEF_MOLK=B.LIEF_MOLK "
                          "order by A.L_NUMMER, A.PDATUM, A.TYP")
        .arg(source);
}

} // namespace dm_PR_Molkerei

using namespace dm_PR_Molkerei;

// qLieferant, qUErg, qSelectLief and qAnaLief are created without a statement; their BeforeOpen
// handlers set it. A query's parameters can therefore be reached only after its SetSQL.
TdmPR_Molkerei::TdmPR_Molkerei()
    : qAdresse(NewQuery(QStringLiteral("qAdresse"),
                        QStringLiteral("SELECT ID, TYP, NUMMER, NUMMER_S, KURZ, NAME1, NAME2, NAME3, STRASSE, ORTSTEIL, PLZ, "
                                       "ORT, TEL1, TEL2, FAX, EMAIL, LAND FROM KVP_I_ADRESSE(:ID,:IS_LIEFERANT)"))),
      qLieferant(NewQuery(QStringLiteral("qLieferant"))),
      qBewPos(NewQuery(QStringLiteral("qBewPos"), QStringLiteral("select * from KVP_I_BEWERTUNG(:LIEF_MOLK,:BDATUM)"))),
      qListe_Art(NewQuery(QStringLiteral("qListe_Art"),
                          QStringLiteral("SELECT ID, LISTE, ART, VBED, ANZAHL, JOB FROM KV_LISTE_ART WHERE LISTE=:LISTE order by ID"))),
      qBLand_MW(NewQuery(QStringLiteral("qBLand_MW"),
                         QStringLiteral("SELECT M.ART, M.ANZ_PROBEN FROM KV_LABOR l left join KV_ADRESSE a on l.ID=a.ID "
                                        "left join KV_BLAND b on A.Land=b.LAND left join KV_BLAND_MW m on b.ID=m.BLAND "
                                        "where L.ID=:ID order by l.ID"))),
      qUErg(NewQuery(QStringLiteral("qUErg"))),
      qUErg_EW(NewQuery(QStringLiteral("qUErg_EW"),
                        QStringLiteral("SELECT * FROM KVP_I_UERGEBNIS(null, :LIEF_MOLK,:PDATUM, null, 1, 2) where TYP=2 "
                                       "order by PDATUM, PZEIT"))),
      qSelectLief(NewQuery(QStringLiteral("qSelectLief"))),
      qBriefe_Lief(NewQuery(
          QStringLiteral("qBriefe_Lief"),
          QStringLiteral("SELECT LIEF_MOLK, TYP, ART, ART_NAME, SUM(VERSAND_BRIEF) as VERSAND_BRIEF, SUM(NPREIS_VERSAND_BRIEF) "
                         "as NPREIS_BRIEF, SUM(BPREIS_VERSAND_BRIEF) as BPREIS_BRIEF, SUM(VERSAND_FAX) as VERSAND_FAX, "
                         "SUM(NPREIS_VERSAND_FAX) as NPREIS_FAX, SUM(BPREIS_VERSAND_FAX) as BPREIS_FAX, SUM(VERSAND_EMAIL) "
                         "as VERSAND_EMAIL, SUM(NPREIS_VERSAND_EMAIL) as NPREIS_EMAIL, SUM(BPREIS_VERSAND_EMAIL) as "
                         "BPREIS_EMAIL FROM KVP_I_LIEF_BRIEF_VERSAND(:LIEF_MOLK,:VDATUM ,:BDATUM ,:WAS) group by "
                         "LIEF_MOLK, TYP, ART, ART_NAME order by TYP, ART"))),
      qBriefe_Sum(NewQuery(
          QStringLiteral("qBriefe_Sum"),
          QStringLiteral("SELECT B.TYP, B.ART, B.ART_NAME, SUM(B.VERSAND_BRIEF) as VERSAND_BRIEF, SUM(B.NPREIS_VERSAND_BRIEF) "
                         "as NPREIS_BRIEF, SUM(B.BPREIS_VERSAND_BRIEF) as BPREIS_BRIEF, SUM(B.VERSAND_FAX) as VERSAND_FAX, "
                         "SUM(B.NPREIS_VERSAND_FAX) as NPREIS_FAX, SUM(B.BPREIS_VERSAND_FAX) as BPREIS_FAX, "
                         "SUM(B.VERSAND_EMAIL) as VERSAND_EMAIL, SUM(B.NPREIS_VERSAND_EMAIL) as NPREIS_EMAIL, "
                         "SUM(B.BPREIS_VERSAND_EMAIL) as BPREIS_EMAIL FROM KVP_ID_LIEFERANTEN(:ID, :IS_LIEFERANT, "
                         ":VDATUM, :BDATUM, 0) A left join KVP_I_LIEF_BRIEF_VERSAND(A.LIEF_MOLK,:VDATUM,:BDATUM,:WAS) B "
                         "on A.LIEF_MOLK=B.LIEF_MOLK where B.TYP is not null group by B.TYP, B.ART, B.ART_NAME "
                         "order by B.TYP, B.ART"))),
      qAnaLief(NewQuery(QStringLiteral("qAnaLief"))),
      qImpZuAnalyse(NewQuery(QStringLiteral("qImpZuAnalyse"),
                             QStringLiteral("SELECT A.* from KV_TMP_ZUANALYSE_PRT A where A.ID=:ID"))),
      // a urea file carries no supplier number: the protocol names the supplier its sample was found for
      qImpZuAnalyseEW(NewQuery(
          QStringLiteral("qImpZuAnalyseEW"),
          QStringLiteral("SELECT A.ID, A.PRT, A.MOLKEREI, A.ART, A.DNAME, A.KORR, A.BARCODE, A.BARCODE_ID, A.PDATUM, A.PZEIT, "
                         "A.UDATUM, coalesce(A.LIEF_NUMMER, L.NUMMER) as LIEF_NUMMER, A.LIEF_MOLK, A.TOUR, A.PNR_TW, "
                         "A.BATCH_LABOR, A.PNR_LAB, A.MMENGE, A.HARN, A.HARN_BKZ, A.HARN_BGR, A.CLOST, A.CLOST_BKZ, "
                         "A.CLOST_BGR, A.OK FROM KVP_ZUANALYSE_IMP(:ID) A left join KV_LIEF_MOLK L on L.ID=A.LIEF_MOLK "
                         "order by A.ID")))
{
    // Set before the entries and handlers are built, so Current() already returns this module
    // during the rest of the construction.
    currentDairyModule = this;
    const QString addr = QStringLiteral("Adresse");
    // All five layouts share the one address query. Entries that name a master, such as qBewPos
    // under qLieferant, deliver the details of the master's current row.
    AddEntry(prAdresse, addr, qAdresse, nullptr, true, {QStringLiteral("ID")});
    AddEntry(prAdresse, QStringLiteral("Parameter"), qListe_Art);
    AddEntry(prAdresse, QStringLiteral("Lieferant"), qLieferant, nullptr, false,
             {QStringLiteral("A_NUMMER_S"), QStringLiteral("A_KURZ"), QStringLiteral("LIEF_MOLK"), QStringLiteral("LIEFERANT"),
              QStringLiteral("MOLKEREI"), QStringLiteral("LAKT_ART")});
    AddEntry(prAdresse, QStringLiteral("Bew. U-Erg"), qBewPos, &qLieferant, false, {QStringLiteral("DTYP")});

    AddEntry(prUErgebnis, addr, qAdresse, nullptr, true, {QStringLiteral("ID")});
    AddEntry(prUErgebnis, QStringLiteral("U-Ergebnisse"), qUErg, nullptr, false,
             {QStringLiteral("LIEF_MOLK"), QStringLiteral("UERGEBNIS_MW"), QStringLiteral("LAKT_ART"), QStringLiteral("U_ID"),
              QStringLiteral("TYP"), QStringLiteral("SORT")});
    AddEntry(prUErgebnis, QStringLiteral("UErg-EW"), qUErg_EW, &qUErg, false, {QStringLiteral("LIEF_MOLK"), QStringLiteral("LAKT_ART")});

    AddEntry(prAbrechnung, addr, qAdresse, nullptr, true, {QStringLiteral("ID")});
    AddEntry(prAbrechnung, QStringLiteral("Lieferant"), qSelectLief, nullptr, false,
             {QStringLiteral("A_NUMMER_S"), QStringLiteral("A_KURZ"), QStringLiteral("LIEF_MOLK"), QStringLiteral("LIEFERANT"),
              QStringLiteral("MOLKEREI")});
    AddEntry(prAbrechnung, QStringLiteral("Briefe"), qBriefe_Lief, &qSelectLief, false, {QStringLiteral("GRUPPE"), QStringLiteral("ART")});
    // Has no master, unlike qBriefe_Lief: it adds up the letters of all suppliers of the address,
    // so it must use the same period and WAS value to agree with the detail rows.
    AddEntry(prAbrechnung, QStringLiteral("Briefe_Ges"), qBriefe_Sum, nullptr, false, {QStringLiteral("GRUPPE"), QStringLiteral("ART")});

    AddEntry(prAnalayse, addr, qAdresse, nullptr, true, {QStringLiteral("ID")});
    AddEntry(prAnalayse, QStringLiteral("Liefer. ZZ-/KK-/GPkt.-Ausw."), qAnaLief, nullptr, false,
             {QStringLiteral("LIEF_MOLK"), QStringLiteral("LIEFERANT")});

    AddEntry(prImpZuAnalyse, addr, qAdresse, nullptr, true, {QStringLiteral("ID")});
    AddEntry(prImpZuAnalyse, QStringLiteral("ZuAnalyse"), qImpZuAnalyse, nullptr, true,
             {QStringLiteral("ID"), QStringLiteral("MOLKEREI"), QStringLiteral("ART")});
    AddEntry(prImpZuAnalyse, QStringLiteral("ZuAnalyse_EW"), qImpZuAnalyseEW, nullptr, false,
             {QStringLiteral("PRT"), QStringLiteral("LIEF_NUMMER"), QStringLiteral("HARN_BKZ"), QStringLiteral("HARN_BGR"),
              QStringLiteral("CLOST_BKZ"), QStringLiteral("CLOST_BGR"), QStringLiteral("OK")});

    // Calculated fields are filled row by row in OnCalcFields and have to exist before the queries
    // open. In the job select MOLK_LIEF_NR has at most 11 characters, so with 8 for the date and
    // the type SORT fits into 40.
    AddCalculatedField(qUErg, QStringLiteral("SORT"), ftString, 40);
    AddCalculatedField(qUErg, QStringLiteral("PT"), ftDate);
    AddCalculatedField(qListe_Art, QStringLiteral("Bedingung"), ftString, 60);
    AddCalculatedField(qListe_Art, QStringLiteral("Parameter"), ftString, 120);

    // The layouts are bound first, so the row sum and cell handlers that bindEvents assigns
    // afterwards are the ones that stay in force.
    for (ThvsPrint *p : {&prAdresse, &prUErgebnis, &prAbrechnung, &prAnalayse, &prImpZuAnalyse})
        BindLayoutEvents(*p);
    bindEvents();
    bindKeyTexts();

    // the laboratory's notification limits
    kv::fb::Statement q(dmDB->db, tr, QStringLiteral("SELECT ZZ_NOTI, KZ_NOTI, GPKT_ABZUG FROM KV_LABOR where ID=1"));
    q.execute();
    // Null limits become 0. For cell and germ counts that means every value above 0 is marked,
    // while a freezing-point limit of 0 switches its marking off, see Highlighted.
    if (q.next()) {
        zzLimit_ = q.field(0).isNull() ? 0 : q.field(0).asInteger();
        kzLimit_ = q.field(1).isNull() ? 0 : q.field(1).asInteger();
        // Rounded to four decimals before it is compared: 1.23456 becomes 1.2346.
        gpktLimit_ = q.field(2).isNull() ? 0 : std::round(q.field(2).value().toDouble() * 10000) / 10000;
    }
    q.close();
    // Ends the transaction used for reading the limits, so a module does not keep it open until it
    // prints.
    tr.commitIfActive();
}

TdmPR_Molkerei::~TdmPR_Molkerei()
{
    // Only the newest module may clear the pointer: if A is built, then B, destroying A must leave
    // Current() at B.
    if (currentDairyModule == this)
        currentDairyModule = nullptr;
}

// The handlers read the members when a data set opens, not now. Address, list, month and job may
// therefore change until then, but a change afterwards needs the data set to be opened again.
void TdmPR_Molkerei::bindEvents()
{
    // Stretches monthDate_ to its whole month: 2024-02-10 binds 2024-02-01 and 2024-02-29.
    // Handlers capture this helper by value because it is local and they outlive this method.
    auto month = [this](TParams &p) {
        p.ParamByName(QStringLiteral("VDATUM")).SetAsDate(firstOfMonth(monthDate_));
        p.ParamByName(QStringLiteral("BDATUM")).SetAsDate(lastOfMonth(monthDate_));
    };
    auto addressParams = [this](TParams &p) {
        p.ParamByName(QStringLiteral("ID")).SetAsInteger(address_);
        p.ParamByName(QStringLiteral("IS_LIEFERANT")).SetAsInteger(isSupplier_ ? 1 : 0);
    };
    qAdresse.BeforeOpen = [this, addressParams](TDataSet &) { addressParams(qAdresse.Params()); };
    qAdresse.AfterOpen = [](TDataSet &ds) {
        dm_PR_Base::ApplyStandardFormats(ds);
        if (TField *f = ds.FindField(QStringLiteral("TYP")))
            f->OnGetText = [](TField &s, QString &text, bool) { text = s.IsNull() ? QString() : kvTools::AdressTypText(s.AsInteger()); };
    };
    // Collects the extra filter, then sets the statement and binds its parameters, in that order.
    // The statement is rebuilt at every open because list key, recipient and stored conditions may
    // have changed.
    qLieferant.BeforeOpen = [this, month, addressParams](TDataSet &) {
        QString extra;
        // The required sample counts come from the state assigned to the address of laboratory 1,
        // the same laboratory whose limits the constructor reads.
        if (ListKey() == 12) {
            qBLand_MW.Close();
            qBLand_MW.Params().ParamByName(QStringLiteral("ID")).SetAsInteger(1);
            qBLand_MW.Open();
            std::vector<std::pair<int, int>> rows;
            TField *art = qBLand_MW.FieldByName(QStringLiteral("ART"));
            TField *count = qBLand_MW.FieldByName(QStringLiteral("ANZ_PROBEN"));
            // The left joins still deliver a row when the state has no counts; its null ART is
            // skipped so that it does not become a condition.
            for (qBLand_MW.First(); !qBLand_MW.Eof(); qBLand_MW.Next())
                if (!art->IsNull())
                    rows.emplace_back(art->AsInteger(), count->AsInteger());
            qBLand_MW.Close();
            extra = SampleCountCondition(rows);
        } else if (ListKey() == 41) {
            // the list's own conditions are read here, whether or not the layout prints them
            const bool wasOpen = qListe_Art.Active();
            if (!wasOpen) {
                qListe_Art.Params().ParamByName(QStringLiteral("LISTE")).SetAsInteger(Liste());
                qListe_Art.Open();
            }
            std::vector<TListeArtRow> rows;
            for (qListe_Art.First(); !qListe_Art.Eof(); qListe_Art.Next())
                rows.push_back({qListe_Art.FieldByName(QStringLiteral("ART"))->AsInteger(),
                                qListe_Art.FieldByName(QStringLiteral("VBED"))->AsInteger(),
                                qListe_Art.FieldByName(QStringLiteral("ANZAHL"))->AsInteger()});
            // The query may be open for the layout as well, so it is set back to its first row; it
            // is closed only if it was opened here.
            qListe_Art.First();
            if (!wasOpen)
                qListe_Art.Close();
            extra = ListKindCondition(rows);
        }
        // SetSQL has to precede the binding, since the parameters belong to the new statement.
        qLieferant.SetSQL(LieferantSelect(ListKey(), orgRecipient_, extra));
        addressParams(qLieferant.Params());
        month(qLieferant.Params());
    };
    qLieferant.AfterOpen = [](TDataSet &ds) {
        dm_PR_Base::ApplyStandardFormats(ds);
        for (int i = 0; i < ds.FieldCount(); ++i) {
            TField *f = ds.Fields(i);
            const QString n = f->FieldName().toUpper();
            if (n.startsWith(QStringLiteral("ANZ_")))
                f->OnGetText = dashForZero;
            else if (n == QStringLiteral("S_KLASSE") || n == QStringLiteral("ZZ_ABZUG"))
                f->OnGetText = [](TField &s, QString &text, bool) {
                    // Only 1 prints "ja"; every other value prints "nein", and null stays blank.
                    text = s.IsNull() ? QString() : (s.AsInteger() == 1 ? QStringLiteral("ja") : QStringLiteral("nein"));
                };
            else if (n == QStringLiteral("BDATUM"))
                f->OnGetText = [](TField &s, QString &text, bool) {
                    // The rating date 2024-03-31 prints as "März/2024".
                    text = s.IsNull() ? QString() : QStringLiteral("%1/%2").arg(MonthName(s.AsDate().month())).arg(s.AsDate().year());
                };
        }
    };
    qBewPos.BeforeOpen = [this](TDataSet &) {
        // opened again for every supplier: the same statement stays prepared
        if (const QString sql = BewPosSelect(ListKey()); sql != qBewPos.SQL())
            qBewPos.SetSQL(sql);
        // With a master the date is not bound here; the supplier select carries a BDATUM column of
        // its own. Standing alone, the query uses the end of the chosen month.
        if (!qBewPos.MasterSource())
            qBewPos.Params().ParamByName(QStringLiteral("BDATUM")).SetAsDate(lastOfMonth(monthDate_));
    };
    qBewPos.AfterOpen = [](TDataSet &ds) {
        dm_PR_Base::ApplyStandardFormats(ds);
        dm_PR_Base::RatingPositionTexts(ds);
    };
    qListe_Art.BeforeOpen = [this](TDataSet &) { qListe_Art.Params().ParamByName(QStringLiteral("LISTE")).SetAsInteger(Liste()); };
    qListe_Art.OnCalcFields = [](TDataSet &ds) {
        // Uses the display texts, so the key texts bound to ART and VBED appear instead of their
        // numbers. If VBED shows "<" and ANZAHL is 3, Bedingung becomes "< 3" and Parameter puts
        // the text of ART before it.
        const QString condition = ds.FieldByName(QStringLiteral("VBED"))->DisplayText() + QLatin1Char(' ') +
                                  ds.FieldByName(QStringLiteral("ANZAHL"))->DisplayText();
        ds.FieldByName(QStringLiteral("Bedingung"))->SetAsString(condition);
        ds.FieldByName(QStringLiteral("Parameter"))
            ->SetAsString(ds.FieldByName(QStringLiteral("ART"))->DisplayText() + QLatin1Char(' ') + condition);
    };
    qUErg.OnCalcFields = [](TDataSet &ds) {
        TField *day = ds.FieldByName(QStringLiteral("PDATUM"));
        // Number, day and type are joined to one sort text; yyyyMMdd makes the days of one
        // supplier sort in time order as text. Number 123, 15 March 2024 and type 2 give
        // "123202403152". Without a sample date that part is left out.
        ds.FieldByName(QStringLiteral("SORT"))
            ->SetAsString(ds.FieldByName(QStringLiteral("MOLK_LIEF_NR"))->AsString() +
                          (day->IsNull() ? QString() : day->AsDate().toString(QStringLiteral("yyyyMMdd"))) +
                          ds.FieldByName(QStringLiteral("TYP"))->AsString());
        // Holds the same date as PDATUM in a field of its own, so AfterOpen can show only the day
        // here while PDATUM keeps its format.
        if (!day->IsNull())
            ds.FieldByName(QStringLiteral("PT"))->SetAsDate(day->AsDate());
    };
    qUErg.BeforeOpen = [this](TDataSet &) {
        // the sort names fields of the last open, which closing dropped
        qUErg.SetSortedField({});
        qUErg.SetSQL(UErgSelect(ListKey()));
        TParams &p = qUErg.Params();
        // The cases have to be the same keys for which UErgSelect returns the block, because AJOB
        // and AADRESSE exist only there.
        switch (ListKey()) {
        case 5:
        case 8:
        case 39:
        case 40:
            p.ParamByName(QStringLiteral("AJOB")).SetAsInteger(jobId_);
            p.ParamByName(QStringLiteral("AADRESSE")).SetAsInteger(address_);
            break;
        default:
            p.ParamByName(QStringLiteral("ID")).SetAsInteger(address_);
            // Here monthDate_ is a single day, not a month: the supplier data is also read as of
            // that day, with equal start and end.
            p.ParamByName(QStringLiteral("TAG")).SetAsDate(monthDate_);
            p.ParamByName(QStringLiteral("VDATUM")).SetAsDate(monthDate_);
            p.ParamByName(QStringLiteral("BDATUM")).SetAsDate(monthDate_);
            break;
        }
    };
    qUErg.AfterOpen = [this](TDataSet &ds) {
        dm_PR_Base::ApplyStandardFormats(ds);
        // the job lists keep the order of the job's select
        if (ListKey() != 5 && ListKey() != 39)
            ds.SetSortedField(QStringLiteral("SORT"));
        // The 5th of a month prints as "05.".
        ds.FieldByName(QStringLiteral("PT"))->OnGetText = [](TField &s, QString &text, bool) {
            text = s.IsNull() ? QString() : s.AsDate().toString(QStringLiteral("dd."));
        };
        // These id fields print the readable number from another column of the same row while
        // their value stays the id. If the select does not deliver that column, the cell is blank.
        if (TField *f = ds.FindField(QStringLiteral("TWAGEN")))
            f->OnGetText = [](TField &s, QString &text, bool) {
                TField *b = s.DataSet()->FindField(QStringLiteral("BATCH_TW"));
                text = b ? b->AsString() : QString();
            };
        if (TField *f = ds.FindField(QStringLiteral("TOUR_ID")))
            f->OnGetText = [](TField &s, QString &text, bool) {
                TField *t = s.DataSet()->FindField(QStringLiteral("TOUR"));
                text = t ? t->AsString() : QString();
            };
        if (TField *f = ds.FindField(QStringLiteral("BATCHLAB")))
            f->OnGetText = [](TField &s, QString &text, bool) {
                TField *t = s.DataSet()->FindField(QStringLiteral("BATCH_LABOR"));
                text = t ? t->AsString() : QString();
            };
    };
    // Shared by the supplier select and both letter queries, so that the three cover the same
    // address, month and kind of letter. WAS is 1 only for key 33.
    auto lettersParams = [this, month, addressParams](ThvsFIBQuery &q) {
        addressParams(q.Params());
        month(q.Params());
        q.Params().ParamByName(QStringLiteral("WAS")).SetAsInteger(ListKey() == 33 ? 1 : 0);
    };
    qSelectLief.BeforeOpen = [this, lettersParams](TDataSet &) {
        // The EXISTS leaves out suppliers without letters in the month, which would otherwise
        // print an empty detail block.
        qSelectLief.SetSQL(QStringLiteral(
            "select A.* FROM KVP_ID_LIEFERANTEN(:ID, :IS_LIEFERANT, :VDATUM, :BDATUM, 3) A where EXISTS(select B.LIEF_MOLK "
            "from KVP_I_LIEF_BRIEF_VERSAND(A.LIEF_MOLK,:VDATUM,:BDATUM,:WAS) B )order by A.M_NUMMER_S, A.NUMMER"));
        lettersParams(qSelectLief);
    };
    qBriefe_Lief.BeforeOpen = [this, lettersParams](TDataSet &) { lettersParams(qBriefe_Lief); };
    qBriefe_Sum.BeforeOpen = [this, lettersParams](TDataSet &) { lettersParams(qBriefe_Sum); };
    qAnaLief.BeforeOpen = [this, month, addressParams](TDataSet &) {
        // The test for B.LIEF_MOLK removes the rows the left join filled with nulls, so only
        // suppliers with analysis values are printed.
        qAnaLief.SetSQL(QStringLiteral(
            "select A.*, B.* FROM KVP_ID_LIEFERANTEN(:ID, :IS_LIEFERANT, :VDATUM, :BDATUM, 3) A left join "
            "KVP_I_LIEF_ZZ_KZ(A.LIEF_MOLK, :VDATUM) B on A.LIEF_MOLK=B.LIEF_MOLK where B.LIEF_MOLK is not null "
            "order by A.M_NUMMER_S, A.NUMMER"));
        addressParams(qAnaLief.Params());
        month(qAnaLief.Params());
    };
    qImpZuAnalyse.BeforeOpen = [this](TDataSet &) { qImpZuAnalyse.Params().ParamByName(QStringLiteral("ID")).SetAsInteger(jobId_); };
    qImpZuAnalyseEW.BeforeOpen = [this](TDataSet &) { qImpZuAnalyseEW.Params().ParamByName(QStringLiteral("ID")).SetAsInteger(jobId_); };

    for (ThvsPrint *p : {&prUErgebnis, &prImpZuAnalyse})
        p->OnRowSumEvent = [](TField *f, bool, ThvsPrintColResult kind, const QVariant &sum, int count, QString &text) {
            dm_PR_Base::IntegerMeanSum(f, kind, sum, count, text);
        };
    // Runs for each cell of the analysis grid and changes only the font of the active writer; the
    // printed text stays as it is.
    prAnalayse.OnPrintGridCell = [this](ThvsPrint &p, TField *field, QString &, bool &) {
        if (!Highlighted(field))
            return;
        Writer *w = p.ActiveWriter();
        if (!w || !dmDB)
            return;
        // The grid style supplies colour and underline. If it is missing, the cell is printed red
        // and underlined, so the mark does not vanish.
        const TcxStyle *style = dmDB->srGrid.Find(QStringLiteral("syGW_Notif"));
        w->font.color = quint32(style ? style->Color : clRed);
        if (!style || style->Underline)
            w->setStyleBit(fsUnderline, true);
    };
}

// Coded fields listed here print the text of their key instead of the number; the calculated texts
// of qListe_Art rely on that.
void TdmPR_Molkerei::bindKeyTexts()
{
    BindKeyTexts(qUErg, dm_PR_Base::ValueKeyFields());
    BindKeyTexts(qBewPos, dm_PR_Base::ValueKeyFields());
    // the rating's status and the supplier and dairy print their numbers here
    BindKeyTexts(qLieferant, {QStringLiteral("N_ZZ"), QStringLiteral("N_KZ"), QStringLiteral("GT_KLASSE"), QStringLiteral("BEZ_KLASSE")});
    BindKeyTexts(qListe_Art, {QStringLiteral("ART"), QStringLiteral("VBED")});
    // the marks of the urea and clostridia values print their numbers
    BindKeyTexts(qImpZuAnalyseEW, {QStringLiteral("MOLKEREI"), QStringLiteral("LIEF_MOLK"), QStringLiteral("ART")});
}

// True when a value lies strictly above the limit of its group: with a limit of 400, 400 is not
// marked and 401 is. Null values and fields outside the three groups are not marked.
bool TdmPR_Molkerei::Highlighted(const TField *field) const
{
    if (!field || field->IsNull())
        return false;
    // Built once at the first call, since this runs for every printed cell.
    static const QStringList zz = valueFields("ZZ"), kz = valueFields("KZ"), gp = valueFields("GPKT");
    const QString n = field->FieldName().toUpper();
    if (zz.contains(n))
        return field->AsFloat() > zzLimit_;
    if (kz.contains(n))
        return field->AsFloat() > kzLimit_;
    // Only this group treats a limit of 0 as "no limit".
    if (gp.contains(n))
        return gpktLimit_ != 0 && field->AsFloat() > gpktLimit_;
    return false;
}

// Remembers the recipient and derives its type, which later narrows the supplier select. The same
// address with the same flag returns early and saves the queries; changes made to its type in the
// database meanwhile are not noticed.
void TdmPR_Molkerei::SetAdresse(int address, bool isSupplier)
{
    if (address == address_ && isSupplier == isSupplier_)
        return;
    address_ = address;
    isSupplier_ = isSupplier;
    addressType_ = QueryInt(QStringLiteral("select TYP from KVP_I_ADRESSE(:A,:S)"),
                            TParamValues{{QStringLiteral("A"), address}, {QStringLiteral("S"), isSupplier ? 1 : 0}});
    // Types outside 0 to 4 are treated as 0.
    if (addressType_ < 0 || addressType_ > 4)
        addressType_ = 0;
    // The second query runs only for type 4. orgRecipient_ adds the condition on NOTIF_MOLKEREI to
    // the keys of the two notification groups.
    orgRecipient_ = addressType_ == 4 &&
                    QueryInt(QStringLiteral("select TYP from KV_INFOEMPF where ID=:ID"), TParamValues{{QStringLiteral("ID"), address}}) == 1;
}

// Stores the date and writes the variables that the current layout and list key use. The list has
// to be set first, because ListKey() chooses between them.
void TdmPR_Molkerei::SetMonthVariables(const QDate &date)
{
    // A repeated valid date changes nothing, so the variables are not written again either; an
    // invalid date is always passed on.
    if (date == monthDate_ && monthDate_.isValid())
        return;
    monthDate_ = date;
    // Without a layout only the date is kept, which is enough for the parameters of the queries.
    if (!layout_)
        return;
    ThvsPrint &p = *layout_;
    // Result lists work with a day instead of a month: keys 4 and 5 show it as U-Datum, key 7 as
    // P-Datum, and other keys get no date variable.
    if (&p == &prUErgebnis) {
        if (ListKey() == 4 || ListKey() == 5)
            dm_Liste::SetVariable(p, QStringLiteral("U-Datum"), QStringLiteral("U-Datum"), date.toString(QStringLiteral("dd.MM.yy")));
        else if (ListKey() == 7)
            dm_Liste::SetVariable(p, QStringLiteral("P-Datum"), QStringLiteral("P-Datum"), date.toString(QStringLiteral("dd.MM.yy")));
        return;
    }
    dm_Liste::SetVariable(p, QStringLiteral("Monat"), QStringLiteral("Monat"), date.toString(QStringLiteral("MM/yyyy")));
    if (&p == &prAnalayse) {
        dm_Liste::SetVariable(p, QStringLiteral("MMMM"), QStringLiteral("Monatsname"), MonthName(date.month()));
        dm_Liste::SetVariable(p, QStringLiteral("MMM"), QStringLiteral("Abk.Monatsname"), ShortMonthName(date.month()));
        // Names the five months before the chosen one, across the turn of the year: for March 2024
        // MMM1 is "Feb", MMM3 "Dez" and MMM5 "Okt". addMonths shortens the day where needed, so
        // from the 31st no month is skipped.
        for (int i = 1; i <= 5; ++i)
            dm_Liste::SetVariable(p, QStringLiteral("MMM%1").arg(i), QStringLiteral("Abk.Monatsname (-%1)").arg(i),
                                  ShortMonthName(date.addMonths(-i).month()));
    }
}

// Address, list and month are applied in this order, because the data sets and variables depend on
// the list key. layout_ has to be set already; Prepare calls PrepareCommon first.
void TdmPR_Molkerei::SetParameter(int address, int listeID, bool isSupplier, const QDate &monthDate)
{
    SetAdresse(address, isSupplier);
    SetListe(listeID);
    const int key = ListKey();
    if (layout_ == &prAdresse) {
        // The conditions are printed only for key 41, and the keys in the next test have no rating
        // positions, so those entries leave the layout.
        if (key != 41)
            RemoveDataSet(&qListe_Art);
        if (key == 12 || key == 13 || key == 19 || key == 29 || key == 41)
            RemoveDataSet(&qBewPos);
    } else if (layout_ == &prUErgebnis) {
        // The single values belonging to a mean are offered only for keys 7, 8 and 40.
        if (key != 7 && key != 8 && key != 40)
            RemoveDataSet(&qUErg_EW);
    }
    SetMonthVariables(monthDate);
    if (layout_)
        dm_Liste::ApplyEmptyListText(*layout_);
}

// Replaces job and address of the request by those of the latest finished work, so a layout can be
// edited with real data. Keys other than 5, 8, 39 and 40 leave the request as it is.
void TdmPR_Molkerei::ResolveLastJob(TPrParameter &param)
{
    // Takes the key from the request, since the module's own list is set only afterwards.
    const int key = dm_Liste::GetListeModule()->GetListenSchluessel(param.Liste);
    auto byId = [this](const QString &sql, int id) { return QueryInt(sql, TParamValues{{QStringLiteral("ID"), id}}); };
    if (key == 5 || key == 8) {
        // The highest tour id decides; job and dairy are both read from that tour, so they belong
        // together.
        const int tour = QueryInt(QStringLiteral("select max(ID) from KV_TOUR where STATUS=3 and VERARBJOB is not null"));
        param.DruckJob = byId(QStringLiteral("select VERARBJOB from KV_TOUR where ID=:ID"), tour);
        param.Adresse = byId(QStringLiteral("select MOLKEREI from KV_TOUR where ID=:ID"), tour);
    } else if (key == 39 || key == 40) {
        const int batch = QueryInt(QStringLiteral("select max(ID) from KV_BATCHLAB where STATUS=9 and VERARBJOB is not null"));
        param.DruckJob = byId(QStringLiteral("select VERARBJOB from KV_BATCHLAB where ID=:ID"), batch);
        // A batch is not asked for a dairy directly: the lowest sample id with results in the job
        // leads through its tour to the dairy whose results are shown.
        const int sample = byId(QStringLiteral("select min(D.ID) from KV_BATCHLAB A left join KV_BATCHPROBE B on A.ID=B.BATCHLAB "
                                               "left join KV_PROBE_AWERTE C on B.ID=C.BATCHPROBE left join KV_PROBE D on "
                                               "D.ID=C.PROBE where A.VERARBJOB=:ID and c.PROBE is not null"),
                                param.DruckJob);
        param.Adresse = byId(QStringLiteral("select B.MOLKEREI from KV_PROBE A left join KV_TOUR B on A.TOUR=B.ID where A.ID=:ID"), sample);
    }
}

void TdmPR_Molkerei::Prepare(const TPrParameter &param, ThvsPrint &layout, TDataSet *emptyCheck)
{
    PrepareCommon(param, layout, emptyCheck);
    TPrParameter p = param;
    // -1 asks for the last job. It is resolved in a copy, and before SetParameter, because it also
    // changes the address.
    if (p.DruckJob == -1)
        ResolveLastJob(p);
    // Typ 3 marks the address as a supplier. VonDatum serves as the month for month lists, where
    // its day does not matter, and as the exact day for result lists.
    SetParameter(p.Adresse, p.Liste, p.Typ == 3, p.VonDatum);
    if (&layout == &prUErgebnis || &layout == &prImpZuAnalyse)
        SetJobID(p.DruckJob);
}

namespace dm_PR_Molkerei {

namespace {

// Runs one print with a new module that is destroyed at the end, so nothing carries over to the
// next list. emptyCheck names the query handed to Prepare for the check on empty data.
void runDairyPrint(const TPrParameter &param, ThvsPrint TdmPR_Molkerei::*layout, ThvsFIBQuery &(*emptyCheck)(TdmPR_Molkerei &),
                   kv::fb::Transaction *transaction = nullptr)
{
    auto m = std::make_unique<TdmPR_Molkerei>();
    // Has to come before Prepare, whose address queries should already run in the given
    // transaction.
    if (transaction)
        m->SetDataModuleTransaction(transaction);
    m->Prepare(param, (*m).*layout, &emptyCheck(*m));
    hvs_dbtools::RunWithWaitForm([&] { m->DoPrint(); });
}

// A request for the layout editor without a chosen address or job: DruckJob -1 makes Prepare look
// for the last job.
TPrParameter designRequest(int listeID)
{
    TPrParameter p;
    p.Liste = listeID;
    p.Ausgabe = 2;
    p.AllowDesign = true;
    p.DruckJob = -1;
    return p;
}

} // namespace

// The entry points differ only in the layout and in the query that is checked for data.
void PrintLieferanten(const TPrParameter &param)
{
    runDairyPrint(param, &TdmPR_Molkerei::prAdresse, [](TdmPR_Molkerei &m) -> ThvsFIBQuery & { return m.qLieferant; });
}

void PrintUErgebnis(const TPrParameter &param)
{
    runDairyPrint(param, &TdmPR_Molkerei::prUErgebnis, [](TdmPR_Molkerei &m) -> ThvsFIBQuery & { return m.qUErg; });
}

void PrintUErgebnisJob(int listeID) { PrintUErgebnis(designRequest(listeID)); }

void PrintAbrechnung(const TPrParameter &param)
{
    runDairyPrint(param, &TdmPR_Molkerei::prAbrechnung, [](TdmPR_Molkerei &m) -> ThvsFIBQuery & { return m.qSelectLief; });
}

void PrintAnalyse(const TPrParameter &param)
{
    runDairyPrint(param, &TdmPR_Molkerei::prAnalayse, [](TdmPR_Molkerei &m) -> ThvsFIBQuery & { return m.qAnaLief; });
}

void PrintZuAnalyseJob(int listeID) { PrintZuAnalyse(designRequest(listeID), nullptr); }

// Rows the caller has written but not yet committed can be read only inside the caller's own
// transaction, so it can be passed in. With null the module keeps its own.
void PrintZuAnalyse(const TPrParameter &param, kv::fb::Transaction *transaction)
{
    runDairyPrint(param, &TdmPR_Molkerei::prImpZuAnalyse, [](TdmPR_Molkerei &m) -> ThvsFIBQuery & { return m.qImpZuAnalyse; },
                  transaction);
}

// Only the four routines that need nothing but the request are registered; PrintZuAnalyse also
// takes a transaction and is called directly.
void RegisterPrintRoutines()
{
    using dm_Liste::TPrintRoutine;
    dm_Liste::RegisterPrintRoutine(TPrintRoutine::PrintLieferanten, PrintLieferanten);
    dm_Liste::RegisterPrintRoutine(TPrintRoutine::PrintUErgebnis, PrintUErgebnis);
    dm_Liste::RegisterPrintRoutine(TPrintRoutine::PrintAbrechnung, PrintAbrechnung);
    dm_Liste::RegisterPrintRoutine(TPrintRoutine::PrintAnalyse, PrintAnalyse);
}

} // namespace dm_PR_Molkerei
