/*
 * Shows one supplier of a dairy for a chosen month on six pages and starts corrections, dispatch
 * and printing from there. The single row of memAnzeige holds the membership and the dates;
 * setParams copies it into the queries, so it has to be filled before they open. SetMembership
 * loads header and address, SetMonat then the results, and these lead on to the rating, while
 * samples and letters are read only while their page is in front. The queries share the
 * transaction Tr, which is committed before a reload so that the next reading starts a new one.
 * Other windows are reached by messages to the main form, and WM_AKTUALISIEREN makes this window
 * read its supplier again.
 */
#include "lab/suppliers/ui/fm_InfoLieferant.h"

#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvConstSchluessel.h"
#include "database/product/kvFieldKeys.h"
#include "database/product/kvTools.h"
#include "database/ui/kvKeyFields.h"
#include "foundation/hvs_Zip.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvsCxListe.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "lab/rating/dm_Bew.h"
#include "lab/samples/dm_Probe.h"
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_dateedit.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_messages.h"
#include "platform/ui/kv_pages.h"
#include "printing/lists/dm_Liste.h"
#include "printing/lists/ui/dm_Liste_ui.h"
#include "printing/lists/ui/fm_NeueListe.h"
#include "printing/modules/dm_PR_Lieferant.h"
#include "printing/ui/hvsfrVorschau.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kvWindowMessages;
using kvInfoLieferant::TPage;
using kvInfoLieferant::TPaging;

namespace {

QString qs(const char *s) { return QString::fromUtf8(s); }

// The analysis bands of the result grid: field, caption; each shows value, mark and reason.
struct TInfoBand {
    // The column of the value. The mark and the reason take the same name with _BKZ and _BGR
    // added, so FETT brings FETT_BKZ and FETT_BGR.
    const char *Field;
    const char *Caption;
    bool Key = false;  // a value that is a key
    bool Marks = true; // the results carry its processing mark and reason
};
// The results give foreign water and temperature without marks, and no CHCL3 at all: columns for
// them would stay empty for ever.
const TInfoBand kInfoLiefBands[] = {
    {"MMENGE", "M-Menge"}, {"FETT", "Fett"},     {"EIW", "Eiw."},       {"LAKT_FFT", "Lakt."}, {"ZELLEN", "ZZ"},
    {"KEIME", "KZ"},       {"IBC", "IBC"},       {"GPKT", "GPkt."},     {"FW", "Fw", false, false}, {"HEMM", "Hemm.", true},
    {"HEMM_D", "Hemm. D", true}, {"HARN", "Harn."},    {"BS", "BS"},          {"STK", "Strept."},    {"ZS", "ZS"},
    {"PH", "pH"},          {"TEMP", "Temp.", false, false}, {"CLOST", "Clost."},   {"COLI", "Coli."},     {"FFS", "FFS"},
    {"CASEIN", "Casein"},
};
// The head columns fill bands 0 to 4, so the values start at 5. The column LAKT_FFT is the fourth
// entry of the table and therefore stands in band 8; afterUErgOpen finds its caption by this sum,
// so moving the entry means changing the 3 there.
constexpr int kInfoLiefFirstValueBand = 5;
// value cells judged by the plausibility limits
const QStringList kInfoLiefRated = {"MMENGE", "FETT", "EIW", "ZELLEN", "KEIME", "GPKT", "HEMM", "HARN",
                                    "BS", "STK", "PH", "CLOST", "COLI", "FFS", "CASEIN", "ZS"};

// A field in none of the three lists, such as ZELLEN or KEIME, gets an empty format, which means
// that this table sets none for it.
QString valueFormat(const QString &field)
{
    static const QStringList one = {"MMENGE", "TEMP", "CLOST"};
    static const QStringList two = {"FW", "FETT", "EIW", "LAKT_FFT", "PH", "CASEIN", "ZS"};
    static const QStringList three = {"GPKT", "FFS"};
    if (one.contains(field))
        return QStringLiteral("#,##0.0");
    if (two.contains(field))
        return QStringLiteral("#,##0.00");
    if (three.contains(field))
        return QStringLiteral("#,##0.000");
    return {};
}

// Puts the fixed head columns first and then the columns of each value band. MMENGE gets band 5
// with value, mark and reason, whereas FW gets band 13 with the value alone because its Marks is
// false.
kvui::TkvFieldTable uergColumns()
{
    kvui::TkvFieldTable t = {
        {.FieldName = "PDATUM", .Caption = "Datum", .Width = 62, .DisplayFormat = "dd.mm.yy", .Band = 0},
        {.FieldName = "PZEIT", .Caption = "Zeit", .Width = 42, .DisplayFormat = "hh:nn", .Band = 0},
        {.FieldName = "UDATUM", .Caption = "U-Datum", .Width = 62, .DisplayFormat = "dd.mm.yy", .Band = 1},
        {.FieldName = "TOUR", .Caption = "Tour", .Width = 40, .Band = 2},
        {.FieldName = "PNR_TW", .Caption = "PNr", .Width = 40, .Band = 2},
        {.FieldName = "P_BKZ", .Caption = "KZ", .Width = 30, .Band = 3, .Key = true},
        {.FieldName = "P_BGR", .Caption = "GR", .Width = 30, .Band = 3, .Key = true},
        {.FieldName = "BARCODE", .Caption = "Barcode", .Width = 70, .Band = 4},
        // the history's grouping, never a column
        {.FieldName = "PMONAT", .Caption = "Monat", .Editor = kvui::TkvEditorKind::None, .DisplayFormat = "mmmm yyyy", .InGrid = false},
    };
    int band = kInfoLiefFirstValueBand;
    for (const TInfoBand &b : kInfoLiefBands) {
        const QString f = qs(b.Field);
        t.push_back({.FieldName = f, .Caption = "Wert", .Width = 55, .DisplayFormat = valueFormat(f), .Band = band,
                     .Key = b.Key});
        if (b.Marks) {
            t.push_back({.FieldName = f + "_BKZ", .Caption = "KZ", .Width = 28, .Band = band, .Key = true});
            t.push_back({.FieldName = f + "_BGR", .Caption = "GR", .Width = 28, .Band = band, .Key = true});
        }
        // Counts on for a band without marks as well, so that the numbers keep step with the band
        // captions that buildUErgPage takes from the same table.
        ++band;
    }
    return t;
}

// Lays a named style over what the cell already has: a valid colour replaces the earlier one, an
// invalid one leaves it, and bold is added but not taken away. Where two styles apply to a cell
// the later call therefore wins. The result is invalid when the style is missing, is switched off
// while onlyWhenOn asks for it, or has no background.
QColor styleBackground(const char *name, bool onlyWhenOn, kvui::TkvCellStyle &style)
{
    if (!dmDB)
        return {};
    const TcxStyle *s = dmDB->srGrid.Find(qs(name));
    if (!s || (onlyWhenOn && s->Tag != 1))
        return {};
    const kvui::TkvCellStyle c = dm_DB_ui::CellStyle(*s);
    if (c.Background.isValid())
        style.Background = c.Background;
    if (c.Foreground.isValid())
        style.Foreground = c.Foreground;
    style.Bold = style.Bold || c.Bold;
    return c.Background;
}

// Paging sets some seventy texts per supplier: an edit whose text stays is left as it is.
void showText(QLineEdit *e, const QString &text)
{
    if (e->text() != text)
        e->setText(text);
}

// A missing field and a null date both give an empty text, so callers may pass the result of
// FindField unchecked.
QString dateText(TField *f, const char *format = "dd.mm.yy")
{
    if (!f || f->IsNull())
        return {};
    return kv::FormatDateTime(qs(format), f->AsDateTime());
}

// Gives the field the texts ja for 1 and nein for another number; null stays empty, and a text
// asked for editing is the stored value. The handler hangs on the field object, so it has to be
// set again after each opening of the query.
void jaNein(ThvsFIBQuery &q, const char *field)
{
    if (TField *f = q.FindField(qs(field)))
        f->OnGetText = [](TField &s, QString &text, bool display) {
            text = s.IsNull() ? QString() : !display ? s.AsString() : s.AsInteger() == 1 ? QStringLiteral("ja") : QStringLiteral("nein");
        };
}

// The grids of the window are all made here and only show; data is changed through the actions,
// which call other windows or statements.
kvui::TkvGrid *newGrid(QWidget *parent, const char *name, TDataSource *src, const kvui::TkvFieldTable &cols)
{
    auto *g = new kvui::TkvGrid(parent);
    g->setObjectName(qs(name));
    g->SetReadOnly(true);
    g->SetDataSource(src);
    g->SetColumns(kvui::GridColumns(cols));
    return g;
}

// The window kept between two calls of Execute, or null. It is cleared before or during the
// window's destruction, so that Instance() does not return a dead pointer.
TfmInfoLieferant *gInfoLieferant = nullptr;

} // namespace

// ---- field tables ------------------------------------------------------------------------------

// the statements' parameters; only the month has an edit
const kvui::TkvFieldTable TfmInfoLieferant::AnzeigeFields = {
    {.FieldName = "ID", .Caption = "Lieferant", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
    {.FieldName = "MOLKEREI", .Caption = "Molkerei", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
    {.FieldName = "LIEFERANT", .Caption = "Lieferant", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
    {.FieldName = "MONAT", .Caption = "Monat", .DataType = ftDate, .Editor = kvui::TkvEditorKind::Month},
    {.FieldName = "MON_ANF", .Caption = "Monatsanfang", .DataType = ftDate, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
    {.FieldName = "MON_ENDE", .Caption = "Monatsende", .DataType = ftDate, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
    {.FieldName = "MON_VERLAUF", .Caption = "Monat Verlauf", .DataType = ftDate, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
};

// An empty caption belongs to a field that continues the one before it, as TEL2 continues TEL1.
const kvui::TkvFieldTable TfmInfoLieferant::KopfFields = {
    {.FieldName = "NUMMER", .Caption = "Lieferant"},
    {.FieldName = "NAME1", .Caption = "Name"},
    {.FieldName = "NAME2", .Caption = ""},
    {.FieldName = "STRASSE", .Caption = "Straße"},
    {.FieldName = "PLZ_ORT", .Caption = "Plz/Ort"},
    {.FieldName = "MLPNR", .Caption = "MLP-Nr."},
    {.FieldName = "EUNR", .Caption = "EU-Nr."},
    {.FieldName = "TEL1", .Caption = "Telefon"},
    {.FieldName = "TEL2", .Caption = ""},
    {.FieldName = "FAX", .Caption = "Fax"},
    {.FieldName = "EMAIL", .Caption = "eMail"},
    {.FieldName = "TSKNR", .Caption = "TSK-Nr."},
    {.FieldName = "KNR", .Caption = "Kunden-Nr."},
    {.FieldName = "ANMELDUNG", .Caption = "Anmeldung", .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "ABMELDUNG", .Caption = "Abmeldung", .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "L_PROBE_TOUR", .Caption = "letztes U-Ergebnis"},
    {.FieldName = "M_NR_KURZ", .Caption = "Molkerei"},
    // address page
    {.FieldName = "KURZ", .Caption = "Kurzname"},
    {.FieldName = "ANREDE_S", .Caption = "Anrede"},
    {.FieldName = "NAME3", .Caption = ""},
    {.FieldName = "ORTSTEIL", .Caption = "Ortsteil"},
    {.FieldName = "PFACH_PLZ", .Caption = "Plz"},
    {.FieldName = "PFACH_NR", .Caption = "Postfach"},
    {.FieldName = "LAND_S", .Caption = "Land"},
    {.FieldName = "RBEZ_S", .Caption = "Bezirk"},
    {.FieldName = "KREIS_S", .Caption = "Kreis"},
    {.FieldName = "ANSPRECH", .Caption = "Ansprechpartner"},
};

// showBewert walks this table to empty the edits before it fills them; a rating edit whose field
// is missing here would keep the text of the supplier shown before. KMilch is calculated there,
// and the NZZ and NKZ fields from _BEGINN to _AKT_MW come from qNotifVerl.
const kvui::TkvFieldTable TfmInfoLieferant::BewertFields = {
    {.FieldName = "GT_KLASSE", .Caption = "Güteklasse", .Key = true},
    {.FieldName = "BEZ_KLASSE", .Caption = "Bezahlungsklasse", .Key = true},
    {.FieldName = "S_KLASSE", .Caption = "S-Klasse"},
    {.FieldName = "ZZ_ABZUG", .Caption = "Zellzahlabzug"},
    {.FieldName = "KMilch", .Caption = "Konsummilchqual."},
    {.FieldName = "NZZ_BEGINN", .Caption = "Beginn", .DisplayFormat = "mm/yy"},
    {.FieldName = "NZZ_MW1", .Caption = "1."},
    {.FieldName = "NZZ_MW2", .Caption = "2."},
    {.FieldName = "NZZ_MW3", .Caption = "3."},
    {.FieldName = "NZZ_AKT_MW", .Caption = "Sperre"},
    {.FieldName = "NKZ_BEGINN", .Caption = "Beginn", .DisplayFormat = "mm/yy"},
    {.FieldName = "NKZ_MW1", .Caption = "1."},
    {.FieldName = "NKZ_MW2", .Caption = "2."},
    {.FieldName = "NKZ_MW3", .Caption = "3."},
    {.FieldName = "NKZ_AKT_MW", .Caption = "Sperre"},
};

// The grid's columns, the formats of the query's fields, the key texts and the two built-in
// layouts are all taken from this one table, so a new value needs no more than its entry in
// kInfoLiefBands and, where wanted, a format.
const kvui::TkvFieldTable TfmInfoLieferant::UErgColumns = uergColumns();

// Lactose and fat-free dry matter have a column each here, unlike the result grid, where LAKT_FFT
// holds whichever of the two the row's LAKT_ART names.
const kvui::TkvFieldTable TfmInfoLieferant::ProbeColumns = {
    {.FieldName = "PDATUM", .Caption = "P-Datum", .Width = 62, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "BATCH_LABOR", .Caption = "Labordatei", .Width = 90},
    {.FieldName = "TOUR", .Caption = "Tour", .Width = 40},
    {.FieldName = "PNR_TW", .Caption = "PNr-TW", .Width = 45},
    {.FieldName = "PNR_LAB", .Caption = "PNr-Lab", .Width = 45},
    {.FieldName = "UDATUM", .Caption = "U-Datum", .Width = 62, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "BARCODE", .Caption = "Barcode", .Width = 70},
    {.FieldName = "P_STATUS", .Caption = "Status", .Width = 45},
    {.FieldName = "FETT", .Caption = "Fett", .Width = 50},
    {.FieldName = "EIW", .Caption = "Eiw.", .Width = 50},
    {.FieldName = "LAKT", .Caption = "Lakt.", .Width = 50},
    {.FieldName = "FFT", .Caption = "FFT", .Width = 50},
    {.FieldName = "ZELLEN", .Caption = "ZZ", .Width = 55},
    {.FieldName = "KEIME_O", .Caption = "KZ vor Korr.", .Width = 60},
    {.FieldName = "KEIME", .Caption = "KZ", .Width = 55},
    {.FieldName = "GPKT", .Caption = "GPkt.", .Width = 55},
    {.FieldName = "HEMM", .Caption = "Hemm.", .Width = 45},
    {.FieldName = "HARN", .Caption = "Harn.", .Width = 45},
};

// PDATUM has no format because the rows of mean values show a name such as MW in place of a day;
// the text handler set in qBewPos.AfterOpen decides which.
const kvui::TkvFieldTable TfmInfoLieferant::BewPosColumns = {
    {.FieldName = "ATYP", .Caption = "Art", .Width = 90},
    {.FieldName = "PDATUM", .Caption = "P-Datum", .Width = 62},
    {.FieldName = "P_BKZ", .Caption = "KZ", .Width = 30, .Key = true},
    {.FieldName = "FETT", .Caption = "Fett", .Width = 55, .DisplayFormat = "#,##0.00"},
    {.FieldName = "EIW", .Caption = "Eiw.", .Width = 55, .DisplayFormat = "#,##0.00"},
    {.FieldName = "LAKT_FFT", .Caption = "Lakt.", .Width = 55, .DisplayFormat = "#,##0.00"},
    {.FieldName = "ZELLEN", .Caption = "ZZ", .Width = 60},
    {.FieldName = "KEIME", .Caption = "KZ", .Width = 60},
    {.FieldName = "GPKT", .Caption = "GPkt.", .Width = 60, .DisplayFormat = "#,##0.000"},
    {.FieldName = "HEMM", .Caption = "Hemm.", .Width = 45, .Key = true},
    {.FieldName = "PH", .Caption = "pH", .Width = 45, .DisplayFormat = "#,##0.00"},
};

const kvui::TkvFieldTable TfmInfoLieferant::BewVerlColumns = {
    {.FieldName = "BDATUM", .Caption = "Monat", .Width = 60, .DisplayFormat = "mm/yyyy"},
    {.FieldName = "MW_FETT", .Caption = "Fett", .Width = 55, .DisplayFormat = "#,##0.00"},
    {.FieldName = "MW_EIW", .Caption = "Eiw.", .Width = 55, .DisplayFormat = "#,##0.00"},
    {.FieldName = "MW_LAKT_FFT", .Caption = "Lakt.", .Width = 55, .DisplayFormat = "#,##0.00"},
    {.FieldName = "MW_ZELLEN_A", .Caption = "ZZ akt.", .Width = 60},
    {.FieldName = "MW_ZELLEN", .Caption = "ZZ", .Width = 60},
    {.FieldName = "MW_KEIME_A", .Caption = "KZ akt.", .Width = 60},
    {.FieldName = "MW_KEIME", .Caption = "KZ", .Width = 60},
    {.FieldName = "MW_GPKT", .Caption = "GPkt.", .Width = 60, .DisplayFormat = "#,##0.000"},
    {.FieldName = "HEMM_ANZ", .Caption = "Hemm.", .Width = 45},
    {.FieldName = "GT_KLASSE", .Caption = "Güteklasse", .Width = 80, .Key = true},
    {.FieldName = "N_ZZ", .Caption = "Notif. ZZ", .Width = 110, .Key = true},
    {.FieldName = "N_KZ", .Caption = "Notif. KZ", .Width = 110, .Key = true},
};

const kvui::TkvFieldTable TfmInfoLieferant::NotifColumns = {
    {.FieldName = "BDATUM", .Caption = "Monat", .Width = 60, .DisplayFormat = "mm/yyyy"},
    {.FieldName = "MW_ZELLEN", .Caption = "ZZ", .Width = 60},
    {.FieldName = "MW_KEIME", .Caption = "KZ", .Width = 60},
    {.FieldName = "N_ZZ", .Caption = "Notif. ZZ", .Width = 110, .Key = true},
    {.FieldName = "N_KZ", .Caption = "Notif. KZ", .Width = 110, .Key = true},
    {.FieldName = "BEW_STATUS", .Caption = "Status", .Width = 80},
};

// IEMPF holds the ID of an address and is turned into number and short name by a handler. TYP
// needs KeySet because the field name alone does not name its key group.
const kvui::TkvFieldTable TfmInfoLieferant::IEmpfColumns = {
    {.FieldName = "NUMMER", .Caption = "Nr.", .Width = 50},
    {.FieldName = "IEMPF", .Caption = "Informationsempfänger", .Width = 160},
    {.FieldName = "TYP", .Caption = "Typ", .Width = 110, .Key = true, .KeySet = "IEMPF"},
};

// PART is a mask of value kinds, not a single number; qLSperre.AfterOpen turns it into text.
const kvui::TkvFieldTable TfmInfoLieferant::LSperreColumns = {
    {.FieldName = "BEW_MONAT", .Caption = "Monat", .Width = 60, .DisplayFormat = "mm/yyyy"},
    {.FieldName = "SPERRE", .Caption = "Sperre", .Width = 65, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "PART", .Caption = "Probenart", .Width = 90},
    {.FieldName = "FREIGABE", .Caption = "Freigabe", .Width = 65, .DisplayFormat = "dd.mm.yy"},
};

// TYP, DATUM and the three dispatch columns get their texts from handlers in qBriefe.AfterOpen;
// the form of DATUM depends on the letter's TYP.
const kvui::TkvFieldTable TfmInfoLieferant::BriefColumns = {
    {.FieldName = "ERSTELLUNG", .Caption = "Erstellt", .Width = 62, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "TYP", .Caption = "Typ", .Width = 80},
    {.FieldName = "ART_NAME", .Caption = "Art", .Width = 60},
    {.FieldName = "DATUM", .Caption = "Datum", .Width = 62},
    {.FieldName = "VERSAND_BRIEF", .Caption = "Brief", .Width = 40},
    {.FieldName = "VERSAND_EMAIL", .Caption = "eMail", .Width = 40},
    {.FieldName = "VERSAND_FAX", .Caption = "Fax", .Width = 40},
    {.FieldName = "BRIEF_NAME", .Caption = "Name", .Width = 140},
};

// ---- construction ------------------------------------------------------------------------------

TfmInfoLieferant::TfmInfoLieferant(QWidget *owner) : TfmLeer(owner), Tr(dmDB->db, this, QStringLiteral("Tr"))
{
    // The order of the constructor matters. The queries get statements and handlers first, the
    // actions follow because header and pages put them on buttons, then come the pages, and the
    // menus are filled last because buildUErgPage makes two of them. creating_ stays set
    // throughout, so that tab changes on the way open no query.
    setObjectName(QStringLiteral("fmInfoLieferant"));
    setWindowTitle(QStringLiteral("Lieferant - Info"));
    setProperty("helpKeyword", QStringLiteral("lieferant_info"));
    MainFormSize = true;
    setMinimumSize(1024, 768);
    // The cache of key texts listens to the transaction and is emptied when one starts, so texts
    // changed elsewhere are read again after a commit. The destructor has to take it off again
    // before the two are destroyed.
    Tr.addObserver(&keyTexts_);
    // Makes the fields of the parameter row. They are needed before Init opens memAnzeige and
    // appends its one row.
    kvui::CreateFields(AnzeigeFields, memAnzeige);

    bindQuery(qLieferant, QStringLiteral("SELECT * FROM KVP_I_LIEFERANT(:MOLKEREI,:ID,null, null,1)"));
    // This statement and the next are only the starting ones: openUErg and adjustPages put in the
    // month's or the history's according to the tab of the result page.
    bindQuery(qUErg, kvInfoLieferant::UErgSQL(false));
    bindQuery(qProbe, kvInfoLieferant::ProbeSQL(false));
    // Leads from one result to its laboratory file and the sample number in it; read by acInfo and
    // by findBatch when the window works with laboratory files.
    bindQuery(qFindBProbe, QStringLiteral("SELECT BATCHLAB, PNR_LAB FROM KVP_I_UERGEBNIS(:UERGEBNIS,null,null,null,0,2)"));
    // The same procedure gives the single month here and the history below, there with a start and
    // an end instead of the null.
    bindQuery(qBewert, QStringLiteral("SELECT * FROM KVP_I_BEWERTUNG_MW(:ID, :MON_ANF, null)"));
    // The parameters come from the row of qBewert, not from memAnzeige, so openBewertung sets them
    // itself. Sorting by ATYP first keeps the rows of one kind together, as the grid groups by it.
    bindQuery(qBewPos, QStringLiteral("select * from KVP_I_BEWERTUNG(:LIEF_MOLK,:BDATUM) order by ATYP, PDATUM desc, DTYP"));
    bindQuery(qNotifVerl, QStringLiteral("SELECT LIEF_MOLK, NZZ_BEGINN, NZZ_MW1, NZZ_MW2, NZZ_MW3, NZZ_AKT_MW, NZZ_AKT, NKZ_BEGINN, NKZ_MW1, "
                                         "NKZ_MW2, NKZ_MW3, NKZ_AKT_MW, NKZ_AKT FROM KVP_I_NOTIFIZIERUNG(:LIEF_MOLK,:BDATUM)"));
    bindQuery(qBewVerlauf, QStringLiteral("select * from KVP_I_BEWERTUNG_MW(:ID,:MON_VERLAUF,:MON_ANF) ORDER by BDATUM desc"));
    bindQuery(qPostAdr, QStringLiteral("SELECT ID, NAME1, NAME2, NAME3, STRASSE, ORTSTEIL, PLZ, ORT, PFACH_PLZ, PFACH_NR, TEL1, TEL2, FAX, "
                                       "EMAIL, JOB FROM KV_POST_ADR WHERE ID=:LIEFERANT"));
    // sorted from the membership's months: "order by BDATUM desc" alone walks every rating's month
    bindQuery(qNotif, QStringLiteral("SELECT ID, BDATUM, LIEF_MOLK, MW_ZELLEN, MW_KEIME, N_ZZ, N_KZ, BEW_STATUS FROM KV_BEWERTUNG where "
                                     "LIEF_MOLK=:ID and ((N_ZZ>1 and N_ZZ<>13) or (N_KZ>1 and N_KZ<>13)) order by LIEF_MOLK desc, BDATUM desc"));
    bindQuery(qLiefIEmpf, QStringLiteral("SELECT LIEF_MOLK, IEMPF, NUMMER, TYP, STATUS, AUTO_ZW FROM KVP_I_LIEF_IEMPF(:ID) where STATUS=0 "
                                         "order by NUMMER"));
    bindQuery(qLSperre, QStringLiteral("SELECT ID, LIEF_MOLK, PART, SPERRE, FREIGABE, JOB, BEW_MONAT FROM KV_LIEF_SPERRE WHERE LIEF_MOLK=:ID "
                                       "order by BEW_MONAT desc"));
    bindQuery(qBriefe, QStringLiteral("SELECT A.LIEF_MOLK, A.BRIEF_VERSAND, A.TYP, A.GRUPPE, A.ART, A.ART_NAME, A.DATUM, A.UERGEBNIS, "
                                      "A.BEWERTUNG, A.VERSAND, A.VERSAND_BRIEF, A.ART_VERSAND_BRIEF, A.VERSAND_EMAIL, A.ART_VERSAND_EMAIL, "
                                      "A.VERSAND_FAX, A.ART_VERSAND_FAX, A.ERSTELLUNG, A.BRIEF_NAME, A.DRUCKFORMAT, A.DRUCKJOB, A.ZIP "
                                      "FROM KVP_I_LIEF_BRIEF_VERSAND(:ID, null, null, 0) A order by A.ERSTELLUNG desc, A.BRIEF_VERSAND desc"));
    // The content of a letter is read apart from the list, for the one letter on which the cursor
    // rests, so that opening the list does not fetch the content of each letter.
    bindQuery(qBriefVorschau, QStringLiteral("SELECT ID, DRUCK, DRUCK_E FROM KV_BRIEF_VERSAND where ID=:BRIEF_VERSAND order by ID"));

    // the key texts the tables name: the marks short, the classes, levels and kinds long; each
    // query makes its fields anew at every opening, where they bind again
    for (auto [box, q, table, display] : {std::tuple{&sbUErg, &qUErg, &UErgColumns, TKVSchlAnzeige::saKurzname},
                                          std::tuple{&sbBewert, &qBewert, &BewertFields, TKVSchlAnzeige::saText},
                                          std::tuple{&sbBewPos, &qBewPos, &BewPosColumns, TKVSchlAnzeige::saKurzname},
                                          std::tuple{&sbBewVerlauf, &qBewVerlauf, &BewVerlColumns, TKVSchlAnzeige::saText},
                                          std::tuple{&sbNotif, &qNotif, &NotifColumns, TKVSchlAnzeige::saText},
                                          std::tuple{&sbLiefIEmpf, &qLiefIEmpf, &IEmpfColumns, TKVSchlAnzeige::saText}}) {
        box->SetDatabase(&dmDB->db, &Tr);
        box->SetDataSet(q);
        hvsFIBSearchBox_ui::AddKeyFields(*box, *table, display);
    }
    qUErg.AfterOpen = [this](TDataSet &) {
        kvui::ApplyToFields(UErgColumns, qUErg);
        sbUErg.SetDataSet(&qUErg);
        if (TField *f = qUErg.FindField(QStringLiteral("PZEIT")))
            f->OnGetText = [](TField &s, QString &text, bool) {
                // The time may arrive as a time or as a date with time. Midnight counts as no time
                // given and leaves the cell empty.
                const QVariant v = s.Value();
                const QTime t = v.typeId() == QMetaType::QTime ? v.toTime() : v.toDateTime().time();
                text = s.IsNull() || !t.isValid() || t == QTime(0, 0) ? QString() : t.toString(QStringLiteral("hh:mm"));
            };
    };
    qUErg.OnFilterRecord = [this](TDataSet &ds, bool &accept) {
        // A row with UERGEBNIS_MW null or 0 passes whatever the switch; the others pass only while
        // acUErgEW is checked. The handler reads the action itself, so a change of the switch has
        // to set the filter anew, which applyUErgFilter does.
        const TField *mw = ds.FindField(QStringLiteral("UERGEBNIS_MW"));
        accept = acUErgEW->isChecked() || !mw || mw->IsNull() || mw->AsInteger() == 0;
    };
    qProbe.AfterOpen = [this](TDataSet &) {
        kvui::ApplyToFields(ProbeColumns, qProbe);
        for (int k = 1; k <= 30; ++k)
            dm_DB::SetupPWertFieldOf(qProbe, k);
        kvFieldKeys::ShowStatusTexts(qProbe.FindField(QStringLiteral("P_STATUS")));
    };
    // No table is applied here because this query feeds edits and no grid. Their texts are read
    // with DisplayText, so the key texts and ja or nein have to be attached before showBewert
    // runs.
    qBewert.AfterOpen = [this](TDataSet &) {
        sbBewert.SetDataSet(&qBewert);
        jaNein(qBewert, "S_KLASSE");
        jaNein(qBewert, "ZZ_ABZUG");
    };
    qBewPos.AfterOpen = [this](TDataSet &) {
        kvui::ApplyToFields(BewPosColumns, qBewPos);
        sbBewPos.SetDataSet(&qBewPos);
        if (TField *f = qBewPos.FindField(QStringLiteral("ATYP")))
            f->OnGetText = [](TField &s, QString &text, bool) {
                // The empty first entry lets ATYP serve as the index: 2 gives Mittelwerte. A
                // number outside 1 to 3 is caught before the list is read.
                static const QStringList names = {QString(), QStringLiteral("Monatswerte"), QStringLiteral("Mittelwerte"), QStringLiteral("Vormonatswerte")};
                text = s.IsNull() || s.AsInteger() < 1 || s.AsInteger() > 3 ? QString() : names[s.AsInteger()];
            };
        if (TField *f = qBewPos.FindField(QStringLiteral("PDATUM")))
            f->OnGetText = [this](TField &s, QString &text, bool) {
                static const QStringList names = {QStringLiteral("MW"), QStringLiteral("GMW"), QStringLiteral("MW akt."), QStringLiteral("GMW akt.")};
                const TField *d = qBewPos.FindField(QStringLiteral("DTYP"));
                // DTYP 3 to 6 marks a mean value, which has no day of its own, so its name is
                // shown: 4 gives entry 1, GMW. Another DTYP, or none, shows the date. DTYP is read
                // from the query's current record, the one whose text is being asked for.
                const int dtyp = d && !d->IsNull() ? d->AsInteger() : 0;
                text = dtyp >= 3 && dtyp <= 6 ? names[dtyp - 3] : dateText(&s);
            };
    };
    qBewPos.OnFilterRecord = [this](TDataSet &ds, bool &accept) {
        const TField *d = ds.FindField(QStringLiteral("DTYP"));
        // The first rating tab leaves out the rows with DTYP 1 and the other tabs show them. The
        // answer depends on the tab, so applyBewTab switches the filter off and on after each
        // change.
        accept = !(tcBewertung->currentIndex() == 0 && d && !d->IsNull() && d->AsInteger() == 1);
    };
    qBewVerlauf.AfterOpen = [this](TDataSet &) {
        kvui::ApplyToFields(BewVerlColumns, qBewVerlauf);
        sbBewVerlauf.SetDataSet(&qBewVerlauf);
    };
    qNotif.AfterOpen = [this](TDataSet &) {
        kvui::ApplyToFields(NotifColumns, qNotif);
        sbNotif.SetDataSet(&qNotif);
        // Bew_Statusanzeige: nothing for the final rating
        if (TField *f = qNotif.FindField(QStringLiteral("BEW_STATUS")))
            f->OnGetText = [texts = keyTexts(QStringLiteral("BEW_STATUS"))](TField &s, QString &text, bool) {
                text = s.IsNull() || s.AsInteger() == 2 ? QString() : kvInfoLieferant::KeyLong(texts, s.Value());
            };
    };
    qLiefIEmpf.AfterOpen = [this](TDataSet &) {
        kvui::ApplyToFields(IEmpfColumns, qLiefIEmpf);
        sbLiefIEmpf.SetDataSet(&qLiefIEmpf);
        if (TField *f = qLiefIEmpf.FindField(QStringLiteral("IEMPF")))
            f->OnGetText = [this](TField &s, QString &text, bool) {
                // Empty is the answer for a null recipient and also for an address the statement
                // does not find.
                text.clear();
                if (s.IsNull())
                    return;
                // This runs a statement for each text that is asked for, in the window's
                // transaction, so reading the column may start a transaction that was just ended.
                kv::fb::Statement q(dmDB->db, Tr, QStringLiteral("select NUMMER, KURZ from KVP_I_ADRESSE(:ID,0)"));
                q.param(QStringLiteral("ID")).setInteger(s.AsInteger());
                q.execute();
                if (q.next())
                    text = QStringLiteral("%1 %2").arg(q.field(0).asString(), q.field(1).asString());
            };
    };
    qLSperre.AfterOpen = [this](TDataSet &) {
        kvui::ApplyToFields(LSperreColumns, qLSperre);
        if (TField *f = qLSperre.FindField(QStringLiteral("PART")))
            f->OnGetText = [](TField &s, QString &text, bool) { text = s.IsNull() ? QString() : kvConstPWert::MaskText(s.AsLargeInt()); };
    };
    qBriefe.AfterOpen = [this](TDataSet &) {
        kvui::ApplyToFields(BriefColumns, qBriefe);
        if (TField *f = qBriefe.FindField(QStringLiteral("TYP")))
            f->OnGetText = [](TField &s, QString &text, bool) {
                static const QStringList names = {QString(), QStringLiteral("Warnbrief"), QStringLiteral("Infobrief"), QStringLiteral("Notif.-brief")};
                text = s.IsNull() || s.AsInteger() < 1 || s.AsInteger() > 3 ? QString() : names[s.AsInteger()];
            };
        if (TField *f = qBriefe.FindField(QStringLiteral("DATUM")))
            f->OnGetText = [this](TField &s, QString &text, bool) {
                const TField *t = qBriefe.FindField(QStringLiteral("TYP"));
                // A letter with TYP above 2 belongs to a month and not to a day: 01.03.2017 shows
                // as 03/2017 there and as 01.03.17 for the other kinds.
                text = dateText(&s, t && t->AsInteger() > 2 ? "mm'/'yyyy" : "dd.mm.yy");
            };
        for (const char *n : {"VERSAND_BRIEF", "VERSAND_EMAIL", "VERSAND_FAX"})
            if (TField *f = qBriefe.FindField(qs(n)))
                f->OnGetText = [](TField &s, QString &text, bool) { text = s.AsInteger() > 0 ? QStringLiteral("ja") : QString(); };
    };
    // Moving through the letters only starts the timer; the content is read when the cursor has
    // come to rest.
    qBriefe.AfterScroll = [this](TDataSet &) { briefeScrolled(); };
    // The preview belongs to a row of this list, so it goes with the list. pVorschau may still be
    // null, because the query exists before the letters page is built.
    qBriefe.AfterClose = [this](TDataSet &) {
        qBriefVorschau.Close();
        if (pVorschau)
            pVorschau->setVisible(false);
    };
    // not for every row a load posts: the load's end updates them once
    qUErg.AfterScroll = [this](TDataSet &ds) {
        if (!ds.ControlsDisabled())
            updateActions();
    };
    qNotif.AfterScroll = [this](TDataSet &ds) {
        if (!ds.ControlsDisabled())
            updateActions();
    };

    TimerBriefe = new QTimer(this);
    TimerBriefe->setInterval(10);
    // Reads a letter once two looks in a row find the same one. Coming from letter 5 to 7, the
    // first tick finds 7 instead of 5 and notes it, and the second finds 7 again and loads it. An
    // empty list counts as 0, and the load then only hides the preview.
    connect(TimerBriefe, &QTimer::timeout, this, kvui::Slot([this] {
                const int id = qBriefe.Active() && !qBriefe.IsEmpty() ? qBriefe.FieldByName(QStringLiteral("BRIEF_VERSAND"))->AsInteger() : 0;
                if (id == timerBrief_) {
                    TimerBriefe->stop();
                    LoadBriefVorschau();
                } else {
                    timerBrief_ = id;
                }
            }));

    auto *lay = new QVBoxLayout(this);
    buildActions();
    buildHeader(this, lay);
    pcMain = new kvui::TkvPageControl(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    lay->addWidget(pcMain, 1);
    buildUErgPage();
    buildProbePage();
    buildBewertungPage();
    buildAdressePage();
    tsNotiz = new QWidget;
    tsNotiz->setObjectName(QStringLiteral("tsNotiz"));
    mNotiz = new QPlainTextEdit(tsNotiz);
    mNotiz->setObjectName(QStringLiteral("mNotiz"));
    mNotiz->setReadOnly(true);
    (new QVBoxLayout(tsNotiz))->addWidget(mNotiz);
    pcMain->addTab(tsNotiz, QStringLiteral("&Notiz"));
    buildBriefePage();
    // Connected after the pages have been added, because adding the first page to an empty tab
    // widget already changes the current one.
    connect(pcMain, &QTabWidget::currentChanged, this, kvui::Slot([this](int) { adjustPages(false); }));

    auto *bottom = new QHBoxLayout;
    for (QAction *a : {acLiefBearb, acMolkBearb}) {
        auto *b = new QToolButton(this);
        b->setDefaultAction(a);
        bottom->addWidget(b);
    }
    bottom->addStretch();
    auto *ende = new QPushButton(QStringLiteral("Ende"), this);
    ende->setObjectName(QStringLiteral("btnEnde"));
    BindModalResult(ende, mrCancel);
    bottom->addWidget(ende);
    lay->addLayout(bottom);

    // every text edit read-only in the read-only style, except the month
    dm_DB_ui::SetEditsReadOnly({this}, {edMonat}, true, dmDB != nullptr);
    // Judges the value cells of the result grid against the plausibility limits. The cell style
    // checks this pointer because the grid exists before it and is still there after the
    // destructor has released it.
    probe_ = std::make_unique<TdmProbe>(dmDB->db);
    pcMain->setCurrentWidget(tsUErgebnis);
    tcProbe->setCurrentIndex(0);
    // setChecked sends toggled but not triggered, so the handler that opens the groups does not
    // run here; afterUErgOpen reads the state once the history is loaded.
    acUErgVerlauf->setChecked(true);
    OnActivate = [this](QObject *) {
        // the editors of this supplier may have opened or closed meanwhile
        editorsOpen_ = kvui::SendMessage(kvui::MainForm(), WM_FORM_OFFEN, 3, 0) == 1 ||
                       kvui::SendMessage(kvui::MainForm(), WM_FORM_OFFEN, 4, 0) == 1;
        updateActions();
    };
    // The window posts this message to itself when a correction, a new rating or another window
    // has changed the supplier's data, so the reload runs after the action that asked for it has
    // ended.
    Messages.On(WM_AKTUALISIEREN, [this](kvui::TMessage &) { Aktualisieren(); });
    // Fills the menus before a dairy is known, so that they are not empty. openLieferant builds
    // them again as soon as a supplier of another dairy is loaded.
    buildMenus(0);
    resize(1024, 768);
    setWindowState(windowState() | Qt::WindowMaximized);
    // From here on the tab handlers work. This has to come before Init, since openBewertung, the
    // pages and the print slot are held back while the flag is set.
    creating_ = false;
    updateActions();
}

// Takes the window apart from the outside in. The timer stops so that no tick loads a letter any
// more, the grids let go of the queries before these close, and the transaction ends after the
// last query. The cache leaves the transaction last, since the rollback may still inform it.
TfmInfoLieferant::~TfmInfoLieferant()
{
    if (gInfoLieferant == this)
        gInfoLieferant = nullptr;
    TimerBriefe->stop();
    for (TDataSource *s : {&dsUErg, &dsProbe, &dsBewPos, &dsBewVerlauf, &dsNotif, &dsLiefIEmpf, &dsLSperre, &dsBriefe})
        s->SetDataSet(nullptr);
    closeAll();
    probe_.reset();
    Tr.rollbackIfActive();
    Tr.removeObserver(&keyTexts_);
}

// Binds a query to the one transaction of the window, so that a single commit ends the view of all
// pages together. Nothing is opened here.
void TfmInfoLieferant::bindQuery(ThvsFIBQuery &q, const QString &sql)
{
    q.SetDatabase(&dmDB->db);
    q.SetTransaction(&Tr);
    q.SetSQL(sql);
}

// Copies the parameter row into a query. Without a row the query keeps the parameters it has, so
// the row must exist before a query is opened for a supplier.
void TfmInfoLieferant::setParams(ThvsFIBQuery &q)
{
    if (!memAnzeige.Active() || memAnzeige.IsEmpty())
        return;
    // The whole row is offered to each query whatever its statement uses, so a parameter in a
    // statement finds its value only if it has the name of a field in AnzeigeFields.
    for (const kvui::TkvFieldDef &d : AnzeigeFields) {
        const TField *f = memAnzeige.FieldByName(d.FieldName);
        q.Params().ParamByName(d.FieldName).Value = f->IsNull() ? QVariant() : f->Value();
    }
}

// Closing the letters also closes the preview through AfterClose. The supplier's row goes last
// because the others depend on it.
void TfmInfoLieferant::closeAll()
{
    for (ThvsFIBQuery *q : {&qBriefe, &qBriefVorschau, &qProbe, &qBewPos, &qNotifVerl, &qBewVerlauf, &qBewert, &qUErg, &qPostAdr, &qNotif,
                            &qLiefIEmpf, &qLSperre, &qFindBProbe, &qLieferant})
        q->Close();
}

// ---- header ------------------------------------------------------------------------------------

void TfmInfoLieferant::buildActions()
{
    // Makes an action of the window: the key works wherever the focus is in it, and fn runs inside
    // kvui::Slot.
    const auto act = [this](QAction *&a, const QString &text, const QList<QKeySequence> &keys, std::function<void()> fn) {
        a = new QAction(text, this);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        // Qt answers the key of an action only if a widget holds that action, so it is added to
        // the window even when no menu or tool bar shows it.
        addAction(a);
        connect(a, &QAction::triggered, this, kvui::Slot([fn] { fn(); }));
    };
    // The plus of the number pad arrives with a modifier of its own and needs a second key
    // sequence; the same goes for the minus below.
    act(acMonat_Inc, QStringLiteral("vor (Strg+\"+\")"),
        {QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Plus)),
         QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))},
        [this] { SetMonat(monat_.addMonths(1)); });
    act(acMonat_Dec, QStringLiteral("zurück (Strg+\"-\")"),
        {QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Minus)),
         QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus))},
        [this] { SetMonat(monat_.addMonths(-1)); });
    act(acLief_Suchen, QStringLiteral("Lieferant suchen"), {QKeySequence(Qt::Key_F9)}, [this] { LiefSuchen(); });
    act(acLief_Erster, QStringLiteral("erster Lieferant"), {}, [this] { Paging(TPaging::First); });
    act(acLief_Vorheriger, QStringLiteral("vorheriger Lieferant"), {QKeySequence(Qt::Key_F7)}, [this] { Paging(TPaging::Previous); });
    act(acLief_Naechster, QStringLiteral("nächster Lieferant"), {QKeySequence(Qt::Key_F8)}, [this] { Paging(TPaging::Next); });
    act(acLief_Letzter, QStringLiteral("letzter Lieferant"), {}, [this] { Paging(TPaging::Last); });
    act(acUErgEW, QStringLiteral("Anzeige Ausgangsdaten für Mittelwert"), {}, [this] { applyUErgFilter(); });
    acUErgEW->setCheckable(true);
    act(acUErgVerlauf, QStringLiteral("Verlauf"), {}, [this] { expandUErgGroups(acUErgVerlauf->isChecked()); });
    acUErgVerlauf->setCheckable(true);
    // The kind 1 has to be the one with which buildUErgPage loads these layouts; the rating's two
    // grids use 2 and 3 in the same way.
    act(acSetupUErg, QStringLiteral("Anzeige einstellen"), {}, [this] { editLayout(*lcAnzeigeUErg, 1, tcUErgebnis->currentIndex()); });
    act(acSetupProbe, QStringLiteral("Anzeige einstellen"), {}, [this] {
        // the sample page's layouts are not stored in the database
        if (ThvsListeItem *item = lcAnzeigeProbe->GetListe(qMax(0, tcProbe->currentIndex())); item && item->Edit())
            lcAnzeigeProbe->AssignListe(tcProbe->currentIndex());
    });
    act(acSetupBew, QStringLiteral("Anzeige einstellen"), {}, [this] {
        // The rating's tab bar joins the layouts of two grids. With two layouts for the positions,
        // tab 1 is their second layout and tab 2 is layout 0 of the history, hence the
        // subtraction.
        const int tab = tcBewertung->currentIndex();
        if (tab < bewPosTabs_)
            editLayout(*lcAnzeigeBew, 2, tab);
        else
            editLayout(*lcAnzeigeBewVerl, 3, tab - bewPosTabs_);
    });
    act(acInfo, QStringLiteral("Info"), {}, [this] {
        const int tour = qUErg.FieldByName(QStringLiteral("TOUR_ID"))->AsInteger();
        const int pnr = qUErg.FieldByName(QStringLiteral("PNR_TW"))->AsInteger();
        // Data 2, set by buildMenus, means that laboratory files are shown instead of tours. A
        // result without a laboratory file falls through to its tour. The fields above can be read
        // without a check because updateActions enables the action only on a row with a tour.
        if (acInfo->data().toInt() == 2) {
            qFindBProbe.Close();
            qFindBProbe.Params().ParamByName(QStringLiteral("UERGEBNIS")).Value = qUErg.FieldByName(QStringLiteral("ID"))->AsInteger();
            qFindBProbe.Open();
            const int batch = qFindBProbe.IsEmpty() ? 0 : qFindBProbe.FieldByName(QStringLiteral("BATCHLAB"))->AsInteger();
            if (batch > 0) {
                postTo(WM_INFO_LABBATCH, batch, qFindBProbe.FieldByName(QStringLiteral("PNR_LAB"))->AsInteger());
                return;
            }
        }
        postTo(WM_INFO_TOUR, tour, pnr);
    });
    act(acKorrektur, QStringLiteral("Korrektur"), {}, [this] { sendCorrection(0); });
    act(acButtersaeure, QStringLiteral("Buttersäure"), {}, [this] { sendCorrection(1); });
    act(acHemmstoff, QStringLiteral("Hemmstoff"), {}, [this] { sendCorrection(2); });
    act(acHemmstoffDelvo, QStringLiteral("Hemmstoff Delvo"), {}, [this] { sendCorrection(3); });
    act(acFindbarcode, QStringLiteral("Probenbarcode suchen"), {}, [this] {
        postTo(WM_FIND_BARCODE, qUErg.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
    });
    act(acLiefBearb, QStringLiteral("Lieferant bearbeiten"), {}, [this] { postTo(WM_ERF_STAMMDATEN, 1, membership_); });
    act(acMolkBearb, QStringLiteral("Molkerei bearbeiten"), {}, [this] { postTo(WM_ERF_STAMMDATEN, 0, Molkerei()); });
    act(acStatus_zuruecksetzen, QStringLiteral("Status zurücksetzen"), {}, [this] {
        if (!qBewert.Active() || qBewert.IsEmpty())
            return;
        const int status = qBewert.FieldByName(QStringLiteral("BEW_STATUS"))->AsInteger();
        // checked here as well: the action may be triggered while its button is stale
        if (!kvInfoLieferant::StatusResetAllowed(status, RightsLevel()))
            return;
        const QString q = status == 3 ? QStringLiteral("Korrektur Notifizierungsstatus wirklich zurücksetzen?")
                                      : QStringLiteral("Importierte Bewertung wirklich überschreiben?");
        if (!HVS_Str::YesNoQuestion(q, false))
            return;
        // The month is read from the row before the transaction ends. The commit then leaves the
        // window without an open transaction while the rating is calculated, and the reload posted
        // afterwards shows the result.
        const QDate bdatum = qBewert.FieldByName(QStringLiteral("BDATUM"))->AsDate();
        if (Tr.active())
            Tr.commit();
        dm_Bew::RunBewertung(Molkerei(), membership_, 2, bdatum, nullptr, true);
        kvui::PostMessage(this, WM_AKTUALISIEREN);
    });
    act(acLieferSperre, QStringLiteral("Überschreiter in Liefersperre umwandeln"), {}, [this] {
        // The month travels as the day number of its first day, which monat_ always holds when it
        // is valid. Only the answer 1 means that something was written and a reload is due.
        if (Call(TEntry::ErfLiefersperre, membership_, qintptr(kv::TDateTime::fromDate(monat_).days())) == 1)
            kvui::PostMessage(this, WM_AKTUALISIEREN);
    });
    act(acNotif_Edit, QStringLiteral("Notifizierung bearbeiten"), {}, [this] {
        // The month of the notification under the cursor goes along; with no notification it is
        // the month of the rating shown, and without that 0.
        QDate d;
        if (qNotif.Active() && !qNotif.IsEmpty())
            d = qNotif.FieldByName(QStringLiteral("BDATUM"))->AsDate();
        else if (qBewert.Active() && !qBewert.IsEmpty())
            d = qBewert.FieldByName(QStringLiteral("BDATUM"))->AsDate();
        if (kvui::SendMessage(kvui::MainForm(), WM_BEW_STATUS, membership_, d.isValid() ? qintptr(kv::TDateTime::fromDate(d).days()) : 0) == 1)
            kvui::PostMessage(this, WM_AKTUALISIEREN);
    });
    // The kinds 1, 2 and 4 are what VersandBrief tells apart: 1 prints, the others hand the letter
    // over for sending, and 4 also looks at the fax jobs afterwards.
    act(acVersandBrief, QStringLiteral("Versand als &Brief"), {}, [this] { VersandBrief(1); });
    act(acVersandEMail, QStringLiteral("Versand als &eMail"), {}, [this] { VersandBrief(2); });
    act(acVersandFax, QStringLiteral("Versand als &Fax"), {}, [this] { VersandBrief(4); });
    act(acDruck, QStringLiteral("Druck"), {}, [this] { Drucken(false); });
    act(acDesign, QStringLiteral("Druck&vorlage bearbeiten"), {}, [this] { Drucken(true); });
    act(acNeueListe, QStringLiteral("&neue Liste"), {}, [this] { neueListe(); });
    // The number of the chosen list is carried in the data of this one action, so the data has to
    // be set before it is triggered.
    act(acListeWaehlen, QStringLiteral("&Liste auswählen"), {}, [this] { choose(acListeWaehlen->data().toInt()); });
    act(acEnde, QStringLiteral("Ende"), {}, [this] { SetModalResult(mrCancel); });
    // One menu serves the list buttons of both the result page and the rating page; selectSlot
    // fills it anew for the page in front. It must exist before those pages are built.
    pmListeAuswaehlen = new QMenu(QStringLiteral("&Liste auswählen"), this);
    pmListeAuswaehlen->setObjectName(QStringLiteral("pmListeAuswaehlen"));
}

void TfmInfoLieferant::buildHeader(QWidget *parent, QVBoxLayout *lay)
{
    auto *kopf = new QWidget(parent);
    kopf->setObjectName(QStringLiteral("pKopf"));
    auto *g = new QGridLayout(kopf);
    g->setContentsMargins(0, 0, 0, 0);
    // Makes a read-only edit and enters it in Edits under its field name. The show methods find
    // their edits through this map, and showKopf empties an edit for which it has no text.
    const auto edit = [&](const QString &name) {
        auto *e = new QLineEdit(kopf);
        e->setObjectName(QStringLiteral("ed") + name);
        e->setReadOnly(true);
        // the field it shows, named as the data-aware editors name theirs
        kvui::ShowsField(e, name);
        Edits.insert(name, e);
        return e;
    };
    // supplier number with search and paging
    auto *nr = new QHBoxLayout;
    nr->addWidget(edit(QStringLiteral("NUMMER")), 1);
    for (QAction *a : {acLief_Suchen, acLief_Erster, acLief_Vorheriger, acLief_Naechster, acLief_Letzter}) {
        auto *b = new QToolButton(kopf);
        b->setDefaultAction(a);
        // The first word of the action's text gives both the object name, such as btnLieferant,
        // and the key for the sign below. Rewording one of these actions therefore changes the
        // button's name and loses its sign unless the table is changed with it.
        b->setObjectName(QStringLiteral("btn") + a->text().section(QLatin1Char(' '), 0, 0));
        static const QHash<QString, QString> arrows = {{QStringLiteral("Lieferant"), QStringLiteral("...")},
                                                       {QStringLiteral("erster"), QStringLiteral("|<")},
                                                       {QStringLiteral("vorheriger"), QStringLiteral("<")},
                                                       {QStringLiteral("nächster"), QStringLiteral(">")},
                                                       {QStringLiteral("letzter"), QStringLiteral(">|")}};
        // Comes after the default action, which has put its own text on the button; the full text
        // stays as the tool tip.
        b->setText(arrows.value(a->text().section(QLatin1Char(' '), 0, 0)));
        b->setToolTip(a->text());
        nr->addWidget(b);
    }
    int row = 0;
    const auto label = [&](const QString &caption, int r, int c) { g->addWidget(new QLabel(caption, kopf), r, c); };
    label(QStringLiteral("Lieferant"), row, 0);
    g->addLayout(nr, row, 1);
    label(QStringLiteral("MLP-Nr."), row, 2);
    g->addWidget(edit(QStringLiteral("MLPNR")), row, 3);
    label(QStringLiteral("Telefon"), row, 4);
    g->addWidget(edit(QStringLiteral("TEL1")), row, 5);
    label(QStringLiteral("Anmeldung"), row, 6);
    g->addWidget(edit(QStringLiteral("ANMELDUNG")), row, 7);
    ++row;
    label(QStringLiteral("Name"), row, 0);
    g->addWidget(edit(QStringLiteral("NAME1")), row, 1);
    label(QStringLiteral("EU-Nr."), row, 2);
    g->addWidget(edit(QStringLiteral("EUNR")), row, 3);
    g->addWidget(edit(QStringLiteral("TEL2")), row, 5);
    label(QStringLiteral("Abmeldung"), row, 6);
    g->addWidget(edit(QStringLiteral("ABMELDUNG")), row, 7);
    ++row;
    g->addWidget(edit(QStringLiteral("NAME2")), row, 1);
    label(QStringLiteral("TSK-Nr."), row, 2);
    g->addWidget(edit(QStringLiteral("TSKNR")), row, 3);
    label(QStringLiteral("Fax"), row, 4);
    g->addWidget(edit(QStringLiteral("FAX")), row, 5);
    lLiefersperre = new QLabel(kopf);
    lLiefersperre->setObjectName(QStringLiteral("lLiefersperre"));
    lLiefersperre->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    g->addWidget(lLiefersperre, row, 6, 1, 2);
    ++row;
    label(QStringLiteral("Straße"), row, 0);
    g->addWidget(edit(QStringLiteral("STRASSE")), row, 1);
    label(QStringLiteral("Kunden-Nr."), row, 2);
    g->addWidget(edit(QStringLiteral("KNR")), row, 3);
    label(QStringLiteral("eMail"), row, 4);
    g->addWidget(edit(QStringLiteral("EMAIL")), row, 5);
    auto *letztes = new QGroupBox(QStringLiteral(" letztes U-Ergebnis "), kopf);
    (new QHBoxLayout(letztes))->addWidget(edit(QStringLiteral("L_PROBE_TOUR")));
    g->addWidget(letztes, row, 6, 2, 2);
    ++row;
    label(QStringLiteral("Plz/Ort"), row, 0);
    g->addWidget(edit(QStringLiteral("PLZ_ORT")), row, 1);
    lay->addWidget(kopf);

    // month bar
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Monat"), this));
    edMonat = new kvui::TkvMonthEdit(this);
    edMonat->setObjectName(QStringLiteral("edMonat"));
    kvui::ShowsField(edMonat, QStringLiteral("MONAT"));
    edMonat->setMaximumWidth(80);
    // A month typed or chosen by the user. Where the code sets the month itself it blocks the
    // signal, and an unchanged month is dropped here, so the load is not started twice.
    connect(edMonat, &kvui::TkvMonthEdit::monthChanged, this, kvui::Slot([this](const QDate &m) {
                if (m.isValid() && m != monat_)
                    SetMonat(m);
            }));
    bar->addWidget(edMonat);
    for (QAction *a : {acMonat_Dec, acMonat_Inc}) {
        auto *b = new QToolButton(this);
        b->setDefaultAction(a);
        b->setText(a == acMonat_Dec ? QStringLiteral("zurück") : QStringLiteral("vor"));
        bar->addWidget(b);
    }
    bar->addSpacing(20);
    bar->addWidget(new QLabel(QStringLiteral("Molkerei"), this));
    QLineEdit *m = edit(QStringLiteral("M_NR_KURZ"));
    // The helper makes its edits inside the header, but this one stands in the month bar and
    // therefore gets the window as parent.
    m->setParent(this);
    m->setMinimumWidth(220);
    bar->addWidget(m);
    bar->addStretch();
    lay->addLayout(bar);
}

// ---- pages -------------------------------------------------------------------------------------

void TfmInfoLieferant::buildUErgPage()
{
    // The page has no parent at first; the page control takes it over when it is added at the end.
    // The same holds for the other pages.
    tsUErgebnis = new QWidget;
    tsUErgebnis->setObjectName(QStringLiteral("tsUErgebnis"));
    auto *lay = new QVBoxLayout(tsUErgebnis);
    auto *tools = new QToolBar(tsUErgebnis);
    btnProbenzeigen = new QToolButton(tsUErgebnis);
    btnProbenzeigen->setObjectName(QStringLiteral("btnProbenzeigen"));
    btnProbenzeigen->setPopupMode(QToolButton::InstantPopup);
    // Stays empty until buildMenus fills it, as does the context menu of the grid, because the
    // entries depend on the dairy.
    pmProbenzeigen = new QMenu(btnProbenzeigen);
    pmProbenzeigen->setObjectName(QStringLiteral("pmProbenzeigen"));
    btnProbenzeigen->setMenu(pmProbenzeigen);
    tools->addWidget(btnProbenzeigen);
    tools->addSeparator();
    tools->addAction(acUErgEW);
    tools->addAction(acUErgVerlauf);
    tools->addAction(acSetupUErg);
    tools->addSeparator();
    tools->addAction(acDruck);
    auto *liste = new QToolButton(tsUErgebnis);
    liste->setText(QStringLiteral("&Liste auswählen"));
    liste->setMenu(pmListeAuswaehlen);
    liste->setPopupMode(QToolButton::InstantPopup);
    tools->addWidget(liste);
    tools->addAction(acDesign);
    lay->addWidget(tools);
    tcUErgebnis = new QTabBar(tsUErgebnis);
    tcUErgebnis->setObjectName(QStringLiteral("tcUErgebnis"));
    tcUErgebnis->setExpanding(false);
    lay->addWidget(tcUErgebnis);
    vUErg = newGrid(tsUErgebnis, "vUErg", &dsUErg, UErgColumns);
    // These five captions have to follow the band numbers 0 to 4 of the head columns, since a
    // column names its band by position. The captions of the value bands follow in the order of
    // kInfoLiefBands for the same reason.
    QList<kvui::TkvGridBand> bands = {{QStringLiteral("Probenahme"), true}, {QStringLiteral("U-Datum")}, {QStringLiteral("Tour")},
                                      {QStringLiteral("Probe")}, {QStringLiteral("Barcode")}};
    for (const TInfoBand &b : kInfoLiefBands)
        bands << kvui::TkvGridBand{qs(b.Caption)};
    vUErg->SetBands(bands);
    vUErg->SetCellStyle([this](int row, const QString &field, kvui::TkvCellStyle &style) {
        const auto *m = vUErg->Model();
        // row colours, when switched on
        const QVariant mw = m->RowValue(row, QStringLiteral("UERGEBNIS_MW"));
        // A row whose UERGEBNIS_MW is at least 1 takes the colour of the rows behind a mean value,
        // and its own mark no longer counts. Other rows are coloured by P_BKZ when the table below
        // names a style for it. Either colour applies only when its style is switched on.
        if (!mw.isNull() && mw.toInt() >= 1)
            styleBackground("syPDatum_EW", true, style);
        else {
            static const QHash<int, const char *> byMark = {{5, "syPDatum_MW"}, {6, "syUErg_Stornoprobe"}, {7, "syUErg_SProbe"},
                                                            {10, "syUErg_LiefSperre"}, {11, "syUErg_LiefAbgemeldet"}};
            const QVariant bkz = m->RowValue(row, QStringLiteral("P_BKZ"));
            if (!bkz.isNull() && byMark.contains(bkz.toInt()))
                styleBackground(byMark.value(bkz.toInt()), true, style);
        }
        // plausibility of the value cells, whatever the switch
        int kind = 0;
        // One column shows two kinds of value, so the limits follow the row: LAKT_ART 1 is judged
        // as kind 3, another as kind 4.
        if (field == QLatin1String("LAKT_FFT"))
            kind = m->RowValue(row, QStringLiteral("LAKT_ART")).toInt() == 1 ? 3 : 4;
        else if (kInfoLiefRated.contains(field))
            kind = kvConstPWert::PWertByName(field, -1);
        // A column outside the rated list keeps kind 0 and an unknown name gives -1; both leave
        // the cell with the colour of its row.
        if (kind <= 0 || !probe_)
            return;
        const QVariant v = m->RowValue(row, field);
        if (v.isNull() || !v.isValid())
            return;
        // The limits come after the row colour and replace it. State 1 takes the style
        // syPlausiNorm_Kl, 2 and 3 take syPlausiNorm_Gr, and another state leaves the cell as it
        // is.
        const int state = probe_->ValueStatus(quint8(kind == 7 ? 6 : kind), 0, v);
        if (state == 1)
            styleBackground("syPlausiNorm_Kl", false, style);
        else if (state == 2 || state == 3)
            styleBackground("syPlausiNorm_Gr", false, style);
    });
    lay->addWidget(vUErg, 1);
    pmUErgebnisse = new QMenu(vUErg);
    pmUErgebnisse->setObjectName(QStringLiteral("pmUErgebnisse"));
    vUErg->View()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vUErg->View(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmUErgebnisse->popup(vUErg->View()->viewport()->mapToGlobal(p)); });

    lcAnzeigeUErg = new TcxListenContainer(this);
    lcAnzeigeUErg->GridView = vUErg;
    lcAnzeigeUErg->StyleDefault = false;
    lcAnzeigeUErg->IniGroup = QStringLiteral("Anzeige Lieferant Info - UErg");
    // These fields serve the code and are not offered as columns: the actions read TOUR_ID and
    // BARCODE_ID, the cell style reads UERGEBNIS_MW and LAKT_ART, and PMONAT groups the history.
    lcAnzeigeUErg->DisableFields = {"ID", "LIEF_MOLK", "UERGEBNIS_MW", "LAKT_ART", "PMONAT", "TOUR_ID", "BARCODE_ID"};
    lcAnzeigeUErg->RequiredFields = {"PDATUM"};
    QStringList all;
    for (const kvui::TkvFieldDef &d : UErgColumns)
        if (d.InGrid)
            all << d.FieldName;
    // The order is fixed: tab 0 stands for the month and tab 1 for the grouped history. openUErg
    // picks the statement by this position and not by the caption.
    for (const char *caption : {"Monat", "Verlauf"}) {
        ThvsListeItem *item = lcAnzeigeUErg->AddListe();
        item->Caption = qs(caption);
        item->VisibleFields = all;
    }
    lcAnzeigeUErg->Loaded();
    {
        ThvsTabBarTarget tabs(tcUErgebnis);
        lcAnzeigeUErg->AssignToTabControl(tabs);
        // Stored layouts are loaded after the built-in ones have their tabs, and the tab bar goes
        // along so that it can follow what was loaded.
        dmDB->LoadListenCont(*lcAnzeigeUErg, 1, 0, &tabs);
    }
    connect(tcUErgebnis, &QTabBar::currentChanged, this, kvui::Slot([this](int) { applyUErgTab(); }));
    pcMain->addTab(tsUErgebnis, QStringLiteral("&U-Ergebnisse"));
}

void TfmInfoLieferant::buildProbePage()
{
    tsProbe = new QWidget;
    tsProbe->setObjectName(QStringLiteral("tsProbe"));
    auto *lay = new QVBoxLayout(tsProbe);
    auto *tools = new QToolBar(tsProbe);
    tools->addAction(acSetupProbe);
    lay->addWidget(tools);
    tcProbe = new QTabBar(tsProbe);
    tcProbe->setObjectName(QStringLiteral("tcProbe"));
    tcProbe->setExpanding(false);
    lay->addWidget(tcProbe);
    vProbe = newGrid(tsProbe, "vProbe", &dsProbe, ProbeColumns);
    lay->addWidget(vProbe, 1);
    lcAnzeigeProbe = new TcxListenContainer(this);
    lcAnzeigeProbe->GridView = vProbe;
    lcAnzeigeProbe->StyleDefault = false;
    lcAnzeigeProbe->IniGroup = QStringLiteral("Anzeige Lieferant Info - Probe");
    QStringList all;
    for (const kvui::TkvFieldDef &d : ProbeColumns)
        all << d.FieldName;
    // These tabs only choose columns. The period of the samples follows the tab of the result
    // page, as adjustPages reads it.
    for (const char *caption : {"Probe", "Probenverlauf"}) {
        ThvsListeItem *item = lcAnzeigeProbe->AddListe();
        item->Caption = qs(caption);
        item->VisibleFields = all;
    }
    lcAnzeigeProbe->Loaded();
    ThvsTabBarTarget tabs(tcProbe);
    lcAnzeigeProbe->AssignToTabControl(tabs);
    // A tab bar reports -1 when it has no tab left, and there is no layout for that.
    connect(tcProbe, &QTabBar::currentChanged, this, kvui::Slot([this](int t) {
                if (t >= 0)
                    lcAnzeigeProbe->AssignListe(t);
            }));
    pcMain->addTab(tsProbe, QStringLiteral("&Proben"));
}

void TfmInfoLieferant::buildBewertungPage()
{
    tsBewertung = new QWidget;
    tsBewertung->setObjectName(QStringLiteral("tsBewertung"));
    auto *lay = new QVBoxLayout(tsBewertung);
    auto *top = new QHBoxLayout;
    lMonatBar = new QLabel(tsBewertung);
    lMonatBar->setObjectName(QStringLiteral("lMonatBar"));
    QFont f = lMonatBar->font();
    f.setBold(true);
    lMonatBar->setFont(f);
    top->addWidget(lMonatBar);
    lBewStatus = new QLabel(tsBewertung);
    lBewStatus->setObjectName(QStringLiteral("lBewStatus"));
    // A label does not paint its window colour by itself; without this the background that
    // showBewert sets for a corrected or imported rating would stay unseen.
    lBewStatus->setAutoFillBackground(true);
    top->addWidget(lBewStatus);
    lImport = new QLabel(tsBewertung);
    lImport->setObjectName(QStringLiteral("lImport"));
    if (dmDB)
        if (const TcxStyle *s = dmDB->srGrid.Find(QStringLiteral("syNN_Korrektur")))
            lImport->setStyleSheet(QStringLiteral("color: %1;").arg(dm_DB_ui::ToQColor(s->Color).name()));
    top->addWidget(lImport);
    for (QAction *a : {acStatus_zuruecksetzen, acLieferSperre}) {
        auto *b = new QToolButton(tsBewertung);
        b->setDefaultAction(a);
        b->setObjectName(a == acStatus_zuruecksetzen ? QStringLiteral("btnStatus_zuruecksetzen") : QStringLiteral("btnLieferSperre"));
        top->addWidget(b);
    }
    top->addStretch();
    auto *tools = new QToolBar(tsBewertung);
    tools->addAction(acSetupBew);
    tools->addAction(acDruck);
    auto *liste = new QToolButton(tsBewertung);
    liste->setText(QStringLiteral("&Liste auswählen"));
    liste->setMenu(pmListeAuswaehlen);
    liste->setPopupMode(QToolButton::InstantPopup);
    tools->addWidget(liste);
    tools->addAction(acDesign);
    top->addWidget(tools);
    lay->addLayout(top);

    // summary: classes and notification
    gbBewertung = new QGroupBox(tsBewertung);
    gbBewertung->setObjectName(QStringLiteral("gbBewertung"));
    auto *sg = new QGridLayout(gbBewertung);
    int c = 0;
    for (const char *n : {"GT_KLASSE", "BEZ_KLASSE", "S_KLASSE", "ZZ_ABZUG", "KMilch"}) {
        // Each name in this list has to be in BewertFields, because the caption is taken from the
        // entry found there.
        const kvui::TkvFieldDef *d = kvui::FindFieldDef(BewertFields, qs(n));
        sg->addWidget(new QLabel(d->Caption, gbBewertung), 0, c);
        auto *e = new QLineEdit(gbBewertung);
        e->setObjectName(QStringLiteral("ed") + qs(n));
        e->setReadOnly(true);
        kvui::ShowsField(e, qs(n));
        Edits.insert(qs(n), e);
        sg->addWidget(e, 1, c++);
    }
    lNotifInfo = new QLabel(gbBewertung);
    lNotifInfo->setObjectName(QStringLiteral("lNotifInfo"));
    sg->addWidget(lNotifInfo, 2, 0, 1, c);
    gbNotifizierung = new QGroupBox(QStringLiteral(" Notifizierung "), gbBewertung);
    gbNotifizierung->setObjectName(QStringLiteral("gbNotifizierung"));
    auto *ng = new QGridLayout(gbNotifizierung);
    const char *caps[] = {"Beginn", "1.", "2.", "3."};
    for (int i = 0; i < 4; ++i)
        ng->addWidget(new QLabel(qs(caps[i]), gbNotifizierung), 0, i + 1);
    lSperreCaption = new QLabel(QStringLiteral("Sperre"), gbNotifizierung);
    ng->addWidget(lSperreCaption, 0, 5);
    // Builds one line of the notification group. The caption sits in a panel of its own and the
    // edits directly in the grid, so that both lines share their columns; showBewert then hides
    // panel and edits together. The edit of the last column is handed back because its visibility
    // follows a rule of its own.
    const auto line = [&](const char *caption, const char *prefix, int r, QWidget *&panel, QLineEdit *&sperre) {
        panel = new QWidget(gbNotifizierung);
        auto *l = new QHBoxLayout(panel);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(qs(caption), panel));
        ng->addWidget(panel, r, 0);
        int col = 1;
        for (const char *s : {"_BEGINN", "_MW1", "_MW2", "_MW3", "_AKT_MW"}) {
            auto *e = new QLineEdit(gbNotifizierung);
            const QString name = qs(prefix) + qs(s);
            e->setObjectName(QStringLiteral("ed") + name);
            e->setReadOnly(true);
            kvui::ShowsField(e, name);
            Edits.insert(name, e);
            ng->addWidget(e, r, col++);
            if (qstrcmp(s, "_AKT_MW") == 0)
                sperre = e;
        }
    };
    line("Zellzahl", "NZZ", 1, pNotifZZ, edNZZ_Sperre);
    line("Keimzahl", "NKZ", 2, pNotifKZ, edNKZ_Sperre);
    sg->addWidget(gbNotifizierung, 0, c, 3, 1);
    lay->addWidget(gbBewertung);

    tcBewertung = new QTabBar(tsBewertung);
    tcBewertung->setObjectName(QStringLiteral("tcBewertung"));
    tcBewertung->setExpanding(false);
    lay->addWidget(tcBewertung);
    vBewPos = newGrid(tsBewertung, "vBewPos", &dsBewPos, BewPosColumns);
    vBewPos->SetGroupField(QStringLiteral("ATYP"));
    // Rows of the mean values, ATYP 2, take the style syContentBold. Among the others a row with
    // DTYP 0 gets the style syFreigabeprobe if it is switched on; the test for null is needed
    // because toInt() turns null into 0 as well.
    vBewPos->SetCellStyle([this](int row, const QString &, kvui::TkvCellStyle &style) {
        const auto *m = vBewPos->Model();
        if (m->RowValue(row, QStringLiteral("ATYP")).toInt() == 2)
            styleBackground("syContentBold", false, style);
        else if (m->RowValue(row, QStringLiteral("DTYP")).toInt() == 0 && !m->RowValue(row, QStringLiteral("DTYP")).isNull())
            styleBackground("syFreigabeprobe", true, style);
    });
    vBewVerl = newGrid(tsBewertung, "vBewVerl", &dsBewVerlauf, BewVerlColumns);
    vBewVerl->SetCellStyle([this](int row, const QString &, kvui::TkvCellStyle &style) {
        if (vBewVerl->Model()->RowValue(row, QStringLiteral("BEW_STATUS")).toInt() == 3)
            styleBackground("syNN_Korrektur", false, style);
    });
    lay->addWidget(vBewPos, 1);
    lay->addWidget(vBewVerl, 1);
    // Positions and history share one place on the page. The positions start visible, and
    // applyBewTab shows one grid and hides the other.
    vBewVerl->hide();

    lcAnzeigeBew = new TcxListenContainer(this);
    lcAnzeigeBew->GridView = vBewPos;
    lcAnzeigeBew->StyleDefault = false;
    lcAnzeigeBew->IniGroup = QStringLiteral("Anzeige Lieferant Info - BewPos");
    const QStringList monat = {"ATYP", "PDATUM", "P_BKZ", "FETT", "EIW", "LAKT_FFT", "ZELLEN", "KEIME", "GPKT", "HEMM", "PH"};
    // The second layout starts from the same columns and leaves out the pH value.
    QStringList vormonate = monat;
    vormonate.removeAll(QStringLiteral("PH"));
    for (const auto &[caption, fields] : {std::pair{"Monatswerte", monat}, std::pair{"Mon.+Vormonate", vormonate}}) {
        ThvsListeItem *item = lcAnzeigeBew->AddListe();
        item->Caption = qs(caption);
        item->VisibleFields = fields;
    }
    lcAnzeigeBew->Loaded();
    lcAnzeigeBewVerl = new TcxListenContainer(this);
    lcAnzeigeBewVerl->GridView = vBewVerl;
    lcAnzeigeBewVerl->StyleDefault = false;
    lcAnzeigeBewVerl->IniGroup = QStringLiteral("Anzeige Lieferant Info - BewVerl");
    ThvsListeItem *verlauf = lcAnzeigeBewVerl->AddListe();
    verlauf->Caption = QStringLiteral("Verlauf");
    for (const kvui::TkvFieldDef &d : BewVerlColumns)
        verlauf->VisibleFields << d.FieldName;
    lcAnzeigeBewVerl->Loaded();
    // the positions' tabs first, then the history's
    dmDB->LoadListenCont(*lcAnzeigeBew, 2, -1, nullptr);
    dmDB->LoadListenCont(*lcAnzeigeBewVerl, 3, -1, nullptr);
    // Counted after the stored layouts are loaded, since they may change the number. Each later
    // decision whether a tab means positions or history rests on this count, and it has to match
    // the order in which the tabs are added.
    bewPosTabs_ = lcAnzeigeBew->ListenCount();
    for (const QString &c : lcAnzeigeBew->Captions() + lcAnzeigeBewVerl->Captions())
        tcBewertung->addTab(c);
    connect(tcBewertung, &QTabBar::currentChanged, this, kvui::Slot([this](int) { applyBewTab(); }));
    pcMain->addTab(tsBewertung, QStringLiteral("&Bewertung"));
}

void TfmInfoLieferant::buildAdressePage()
{
    tsAdresse = new QWidget;
    tsAdresse->setObjectName(QStringLiteral("tsAdresse"));
    auto *lay = new QHBoxLayout(tsAdresse);
    auto *left = new QVBoxLayout;
    auto *adr = new QGridLayout;
    // Makes one line of read-only edits. The address page shows fields that the header has too, so
    // a prefix keeps them apart in Edits: NAME1 is the header's, A_NAME1 that of the address and
    // P_NAME1 that of the post address.
    const auto row = [&](QGridLayout *g, QWidget *parent, const QString &caption, const QStringList &names, int r, const QString &prefix) {
        g->addWidget(new QLabel(caption, parent), r, 0);
        auto *h = new QHBoxLayout;
        for (const QString &n : names) {
            auto *e = new QLineEdit(parent);
            e->setObjectName(QStringLiteral("ed") + prefix + n);
            e->setReadOnly(true);
            kvui::ShowsField(e, n);
            Edits.insert(prefix + n, e);
            // Postcodes take a quarter of the line beside a field of stretch 3.
            h->addWidget(e, n == QLatin1String("PLZ") || n == QLatin1String("PFACH_PLZ") ? 1 : 3);
        }
        g->addLayout(h, r, 1);
    };
    int r = 0;
    row(adr, tsAdresse, QStringLiteral("Kurzname"), {"KURZ"}, r++, "A_");
    row(adr, tsAdresse, QStringLiteral("Anrede"), {"ANREDE_S"}, r++, "A_");
    row(adr, tsAdresse, QStringLiteral("Name"), {"NAME1"}, r++, "A_");
    row(adr, tsAdresse, QString(), {"NAME2"}, r++, "A_");
    row(adr, tsAdresse, QString(), {"NAME3"}, r++, "A_");
    row(adr, tsAdresse, QStringLiteral("Straße"), {"STRASSE"}, r++, "A_");
    row(adr, tsAdresse, QStringLiteral("Ortsteil"), {"ORTSTEIL"}, r++, "A_");
    row(adr, tsAdresse, QStringLiteral("Plz/Ort"), {"PLZ", "ORT"}, r++, "A_");
    auto *pfach = new QGroupBox(QStringLiteral(" Postfach "), tsAdresse);
    auto *pg = new QGridLayout(pfach);
    row(pg, pfach, QStringLiteral("Plz/Postfach"), {"PFACH_PLZ", "PFACH_NR"}, 0, "A_");
    adr->addWidget(pfach, r++, 0, 1, 2);
    row(adr, tsAdresse, QStringLiteral("Land"), {"LAND_S"}, r++, "A_");
    row(adr, tsAdresse, QStringLiteral("Bezirk"), {"RBEZ_S"}, r++, "A_");
    row(adr, tsAdresse, QStringLiteral("Kreis"), {"KREIS_S"}, r++, "A_");
    row(adr, tsAdresse, QStringLiteral("Ansprechpartner"), {"ANSPRECH"}, r++, "A_");
    left->addLayout(adr);
    gbPostAdr = new QGroupBox(QStringLiteral(" Postanschrift "), tsAdresse);
    gbPostAdr->setObjectName(QStringLiteral("gbPostAdr"));
    auto *post = new QGridLayout(gbPostAdr);
    // The post address has a grid of its own, so its lines count from 0 again.
    r = 0;
    row(post, gbPostAdr, QStringLiteral("Name"), {"NAME1"}, r++, "P_");
    row(post, gbPostAdr, QString(), {"NAME2"}, r++, "P_");
    row(post, gbPostAdr, QStringLiteral("Straße"), {"STRASSE"}, r++, "P_");
    row(post, gbPostAdr, QStringLiteral("Plz/Ort"), {"PLZ", "ORT"}, r++, "P_");
    row(post, gbPostAdr, QStringLiteral("Postfach"), {"PFACH_PLZ", "PFACH_NR"}, r++, "P_");
    left->addStretch();
    lay->addLayout(left, 2);
    // the post address beside the address: below it the page would not fit the smallest screen
    auto *middle = new QVBoxLayout;
    middle->addWidget(gbPostAdr);
    middle->addStretch();
    lay->addLayout(middle, 2);

    auto *right = new QVBoxLayout;
    auto *notif = new QGroupBox(QStringLiteral(" Notifiziert "), tsAdresse);
    auto *nl = new QVBoxLayout(notif);
    vNotif = newGrid(notif, "vNotif", &dsNotif, NotifColumns);
    vNotif->SetCellStyle([this](int row, const QString &, kvui::TkvCellStyle &style) {
        const auto *m = vNotif->Model();
        // One of the two keys is enough to colour the row. A null key reads as 0 here.
        if (kvConstSchluessel::IsLiefersperre(m->RowValue(row, QStringLiteral("N_ZZ")).toInt()) ||
            kvConstSchluessel::IsLiefersperre(m->RowValue(row, QStringLiteral("N_KZ")).toInt()))
            styleBackground("syLiefersperre", false, style);
    });
    nl->addWidget(vNotif);
    auto *nb = new QPushButton(QStringLiteral("Notifizierung bearbeiten"), notif);
    nb->setObjectName(QStringLiteral("btnNotif_Edit"));
    connect(nb, &QPushButton::clicked, acNotif_Edit, &QAction::trigger);
    // A push button has no default action, so it follows the action by hand: a click triggers it,
    // and each change of the action passes on its enabled state.
    connect(acNotif_Edit, &QAction::changed, nb, [nb, this] { nb->setEnabled(acNotif_Edit->isEnabled()); });
    nl->addWidget(nb, 0, Qt::AlignLeft);
    right->addWidget(notif, 2);
    auto *iempf = new QGroupBox(QStringLiteral(" Informationsempfänger "), tsAdresse);
    vIEmpf = newGrid(iempf, "vIEmpf", &dsLiefIEmpf, IEmpfColumns);
    (new QVBoxLayout(iempf))->addWidget(vIEmpf);
    right->addWidget(iempf, 1);
    auto *sperre = new QGroupBox(QStringLiteral(" Liefersperre  "), tsAdresse);
    vLSperre = newGrid(sperre, "vLSperre", &dsLSperre, LSperreColumns);
    (new QVBoxLayout(sperre))->addWidget(vLSperre);
    right->addWidget(sperre, 1);
    lay->addLayout(right, 3);
    pcMain->addTab(tsAdresse, QStringLiteral("&Adresse"));
}

void TfmInfoLieferant::buildBriefePage()
{
    tsBriefe = new QWidget;
    tsBriefe->setObjectName(QStringLiteral("tsBriefe"));
    auto *lay = new QHBoxLayout(tsBriefe);
    auto *left = new QVBoxLayout;
    vBriefe = newGrid(tsBriefe, "vBriefe", &dsBriefe, BriefColumns);
    // Concerns the three dispatch columns. The cell is coloured when the letter went out that way
    // and the matching ART_ column is above 0 as well, provided the style is switched on.
    vBriefe->SetCellStyle([this](int row, const QString &field, kvui::TkvCellStyle &style) {
        static const QHash<QString, QString> priced = {{QStringLiteral("VERSAND_BRIEF"), QStringLiteral("ART_VERSAND_BRIEF")},
                                                       {QStringLiteral("VERSAND_EMAIL"), QStringLiteral("ART_VERSAND_EMAIL")},
                                                       {QStringLiteral("VERSAND_FAX"), QStringLiteral("ART_VERSAND_FAX")}};
        if (!priced.contains(field))
            return;
        const auto *m = vBriefe->Model();
        if (m->RowValue(row, field).toInt() > 0 && m->RowValue(row, priced.value(field)).toInt() > 0)
            styleBackground("syBriefKostenpflichtig", true, style);
    });
    left->addWidget(vBriefe, 1);
    auto *buttons = new QHBoxLayout;
    for (QAction *a : {acVersandBrief, acVersandEMail, acVersandFax}) {
        auto *b = new QToolButton(tsBriefe);
        b->setDefaultAction(a);
        // Strips the access key and the blanks, so the text for the letter gives
        // btnVersandalsBrief.
        b->setObjectName(QStringLiteral("btn") + a->text().remove(QLatin1Char('&')).remove(QLatin1Char(' ')));
        buttons->addWidget(b);
    }
    buttons->addStretch();
    left->addLayout(buttons);
    lay->addLayout(left, 2);
    pVorschau = new QWidget(tsBriefe);
    pVorschau->setObjectName(QStringLiteral("pVorschau"));
    // The layout stays empty until LoadBriefVorschau has a report frame shown in this widget.
    new QVBoxLayout(pVorschau);
    pVorschau->layout()->setContentsMargins(0, 0, 0, 0);
    pVorschau->setVisible(false);
    lay->addWidget(pVorschau, 3);
    // Alt+B is "&Bewertung"
    pcMain->addTab(tsBriefe, QStringLiteral("B&riefe"));
}

// ---- state ---------------------------------------------------------------------------------------

int TfmInfoLieferant::Molkerei() const
{
    // Taken from the supplier's row now open, so it gives 0 after closeAll and for a membership
    // that was not found.
    return qLieferant.Active() && !qLieferant.IsEmpty() ? qLieferant.FieldByName(QStringLiteral("MOLKEREI"))->AsInteger() : 0;
}

int TfmInfoLieferant::RightsLevel() const { return dmDB ? dmDB->GetAnmeldung(3) : 0; }

int TfmInfoLieferant::KeyTextLookups() const
{
    int n = 0;
    for (const TkvSearchBox *box : {&sbUErg, &sbBewert, &sbBewPos, &sbBewVerlauf, &sbNotif, &sbLiefIEmpf})
        for (int i = 0; i < box->Count(); ++i)
            n += box->GetItem(i).Properties()->LookupCount();
    return n;
}

// Membership 0 stands for the supplier shown before, and an invalid date for the month shown
// before or else today. Called again for the same supplier, it still reads everything anew,
// because the old transaction is ended and the remembered values are reset.
void TfmInfoLieferant::Init(int membership, const QDate &date)
{
    // Without a supplier now or before there is nothing to load; membership_ stays 0, and
    // DoAfterCreate then asks for one.
    if (membership <= 0 && membership_ == 0)
        return;
    // what the other windows saved since the window was shown last
    if (Tr.active())
        Tr.commit();
    closeAll();
    if (membership == 0)
        membership = membership_;
    QDate d = date;
    if (!d.isValid())
        d = monat_.isValid() ? monat_ : (dmDB ? dmDB->Today() : QDate::currentDate());
    // Closing and opening gives a fresh parameter row, so that no date or supplier of the last
    // call remains in it.
    memAnzeige.Close();
    memAnzeige.Open();
    memAnzeige.Append();
    const int shown = membership_;
    membership_ = 0; // the membership's validation reloads everything
    // An invalid month also keeps adjustPages from opening the samples while the supplier is
    // loaded, since the new row has no dates yet.
    monat_ = QDate();
    (void)shown;
    // The membership goes first: it puts the ID into the parameter row, without which the results
    // that SetMonat opens would have no supplier.
    SetMembership(membership);
    SetMonat(d);
}

// Loads header and address of a membership and leaves the results closed; the caller has to follow
// with SetMonat to get them. The same membership with its row open returns at once, so a forced
// reload needs Aktualisieren or Init.
void TfmInfoLieferant::SetMembership(int membership)
{
    if (qLieferant.Active() && membership == membership_)
        return;
    memAnzeige.FieldByName(QStringLiteral("ID"))->SetValue(membership);
    membership_ = membership;
    if (monat_.isValid()) {
        // The edit would otherwise report the month as a change of the user and start a load from
        // within this one.
        const QSignalBlocker quiet(edMonat);
        edMonat->setMonth(monat_);
    }
    openLieferant();
    qUErg.Close();
}

void TfmInfoLieferant::SetMonat(const QDate &anyDay)
{
    if (!memAnzeige.Active() || memAnzeige.IsEmpty() || !anyDay.isValid())
        return;
    memAnzeige.FieldByName(QStringLiteral("MONAT"))->SetValue(anyDay);
    const QDate f = kvInfoLieferant::MonthStart(anyDay);
    {
        const QSignalBlocker quiet(edMonat);
        edMonat->setMonth(f);
    }
    // The month is already shown. A caller that wants it loaded again closes qUErg first, as
    // SetMembership and Paging do.
    if (qUErg.Active() && f == monat_)
        return;
    monat_ = f;
    // The three dates have to be in the row before openUErg, which copies them into the query.
    memAnzeige.FieldByName(QStringLiteral("MON_VERLAUF"))->SetValue(kvInfoLieferant::MonthVerlauf(f));
    memAnzeige.FieldByName(QStringLiteral("MON_ANF"))->SetValue(f);
    memAnzeige.FieldByName(QStringLiteral("MON_ENDE"))->SetValue(kvInfoLieferant::MonthEnd(f));
    openUErg();
}

// Reads the supplier's row and what hangs on it. The order is needed: MOLKEREI and LIEFERANT come
// from that row into the parameters before openAdresse uses LIEFERANT for the post address.
void TfmInfoLieferant::openLieferant()
{
    qLieferant.Close();
    setParams(qLieferant);
    qLieferant.Open();
    if (!qLieferant.IsEmpty()) {
        memAnzeige.FieldByName(QStringLiteral("MOLKEREI"))->SetValue(qLieferant.FieldByName(QStringLiteral("MOLKEREI"))->Value());
        memAnzeige.FieldByName(QStringLiteral("LIEFERANT"))->SetValue(qLieferant.FieldByName(QStringLiteral("LIEFERANT"))->Value());
    }
    showKopf();
    // the additional analyses offered are those of the dairy shown, whichever way it came
    if (!qLieferant.IsEmpty() && Molkerei() != menuDairy_)
        buildMenus(Molkerei());
    openAdresse();
    // A new supplier makes the letters shown those of another one, so they are forced to load
    // again if their page is in front.
    adjustPages(true);
}

// Collects the new texts first and writes them in one pass at the end, so that an edit is neither
// emptied and filled again nor forgotten.
void TfmInfoLieferant::showKopf()
{
    // the header's texts; every other edit is emptied until its page fills it
    QHash<QLineEdit *, QString> texts;
    QString notiz, sperre;
    if (qLieferant.Active() && !qLieferant.IsEmpty()) {
        const auto f = [this](const char *n) { return qLieferant.FieldByName(qs(n)); };
        for (const char *n : {"NUMMER", "NAME1", "NAME2", "STRASSE", "MLPNR", "EUNR", "TEL1", "TEL2", "FAX", "EMAIL", "TSKNR", "KNR",
                              "L_PROBE_TOUR", "M_NR_KURZ"})
            texts.insert(Edits[qs(n)], f(n)->AsString());
        // the supplier's number as the editors and lists show it
        texts.insert(Edits[qs("NUMMER")], kvTools::NummerText(f("NUMMER")->AsInteger(), 1));
        // One edit for postcode and place; trimmed() removes the blank when one of the two is
        // missing.
        texts.insert(Edits[QStringLiteral("PLZ_ORT")], (f("PLZ")->AsString() + QLatin1Char(' ') + f("ORT")->AsString()).trimmed());
        texts.insert(Edits[QStringLiteral("ANMELDUNG")], dateText(f("ANMELDUNG")));
        texts.insert(Edits[QStringLiteral("ABMELDUNG")], dateText(f("ABMELDUNG")));
        if (!f("LIEFERSPERRE")->IsNull())
            sperre = QStringLiteral("Liefersperre ab ") + dateText(f("LIEFERSPERRE"));
        for (const char *n : {"KURZ", "ANREDE_S", "NAME1", "NAME2", "NAME3", "STRASSE", "ORTSTEIL", "PLZ", "ORT", "PFACH_PLZ", "PFACH_NR",
                              "LAND_S", "RBEZ_S", "KREIS_S", "ANSPRECH"})
            texts.insert(Edits[QStringLiteral("A_") + qs(n)], f(n)->AsString());
        notiz = f("NOTIZ")->AsString();
    }
    // Edits without an entry receive an empty text here, those of the rating and the post address
    // among them. openAdresse and showBewert therefore have to run after this method.
    for (QLineEdit *e : std::as_const(Edits))
        showText(e, texts.value(e));
    lLiefersperre->setText(sperre);
    // Setting the same text again would put the cursor and the scroll position of the note back to
    // its start.
    if (mNotiz->toPlainText() != notiz)
        mNotiz->setPlainText(notiz);
    updateActions();
}

// These four queries depend on the supplier and not on the month, so a change of the month leaves
// them open.
void TfmInfoLieferant::openAdresse()
{
    for (ThvsFIBQuery *q : {&qPostAdr, &qNotif, &qLiefIEmpf, &qLSperre}) {
        q->Close();
        setParams(*q);
        q->Open();
    }
    // A supplier need not have a post address. Its edits are then emptied and the group is greyed.
    const bool post = !qPostAdr.IsEmpty();
    for (const char *n : {"NAME1", "NAME2", "STRASSE", "PLZ", "ORT", "PFACH_PLZ", "PFACH_NR"})
        showText(Edits[QStringLiteral("P_") + qs(n)], post ? qPostAdr.FieldByName(qs(n))->AsString() : QString());
    hvs_tools::EnableControlTree(gbPostAdr, post);
}

// Opens the results of the month or the history and passes on to whatever depends on them. Without
// a supplier or a month it does nothing, so it can be called while only one of them is known.
void TfmInfoLieferant::openUErg()
{
    if (membership_ <= 0 || !monat_.isValid())
        return;
    // The tab bar gives -1 when nothing is selected; that counts as the month.
    const int tab = qMax(0, tcUErgebnis->currentIndex());
    qUErg.Close();
    // The two statements name different start parameters, so the statement is set while the query
    // is closed and the parameters after it.
    qUErg.SetSQL(kvInfoLieferant::UErgSQL(tab != 0));
    // the same grouping stays: setting it again would rebuild the grid once more per load
    if (const QString group = tab == 1 ? QStringLiteral("PMONAT") : QString(); vUErg->GroupModel()->GroupField() != group)
        vUErg->SetGroupField(group, QStringLiteral("Monat"));
    setParams(qUErg);
    hvs_dbtools::RunWithWaitForm([this] { qUErg.Open(); });
    // The filter is on from the start, so that the rows behind a mean value stay hidden until
    // acUErgEW is checked.
    qUErg.SetFiltered(true);
    afterUErgOpen();
}

// Brings the rest of the window to the results just opened: the column heading, the groups, the
// samples if their page is in front, the rating and the actions.
void TfmInfoLieferant::afterUErgOpen()
{
    // lactose or fat-free dry matter, as the first row says
    if (!qUErg.IsEmpty()) {
        const TField *art = qUErg.FieldByName(QStringLiteral("LAKT_ART"));
        // A first row without LAKT_ART leaves the heading as it was.
        if (!art->IsNull()) {
            // setting the bands rebuilds the header: only when the caption changes
            QList<kvui::TkvGridBand> bands = vUErg->Bands();
            const QString caption = art->AsInteger() == 1 ? QStringLiteral("Lakt.") : QStringLiteral("FFT");
            if (bands[kInfoLiefFirstValueBand + 3].Caption != caption) {
                bands[kInfoLiefFirstValueBand + 3].Caption = caption;
                vUErg->SetBands(bands);
            }
        }
    }
    if (tcUErgebnis->currentIndex() == 1)
        expandUErgGroups(acUErgVerlauf->isChecked());
    if (creating_)
        return;
    // The samples follow the same month and tab; closing them makes adjustPages open them with the
    // new parameters. On another page they are closed anyway.
    if (pcMain->currentWidget() == tsProbe) {
        qProbe.Close();
        adjustPages(false);
    }
    // The rating is read for the month as well, also while its page is not in front, because the
    // actions and the printing rules look at it.
    openBewertung();
    updateActions();
}

// Opens all the months of the history or only the first group, which is the newest because the
// statement sorts the days downwards. Does nothing in the ungrouped month view.
void TfmInfoLieferant::expandUErgGroups(bool all)
{
    kvui::TkvGroupModel *g = vUErg->GroupModel();
    if (g->GroupField().isEmpty())
        return;
    // The keys are gathered before anything is opened or closed, since each change moves the rows
    // that this loop counts.
    QStringList keys;
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->IsGroupRow(r))
            keys << g->GroupKey(r);
    // each change rebuilds the grouping: only the groups whose state differs
    for (int i = 0; i < keys.size(); ++i)
        if (g->IsExpanded(keys[i]) != (all || i == 0))
            vUErg->SetGroupExpanded(keys[i], all || i == 0);
}

void TfmInfoLieferant::applyUErgFilter()
{
    if (!qUErg.Active())
        return;
    // Switching the filter off and on makes the query ask OnFilterRecord again for its rows. That
    // rebuilds the groups, so their state is set afterwards.
    qUErg.SetFiltered(false);
    qUErg.SetFiltered(true);
    if (tcUErgebnis->currentIndex() == 1)
        expandUErgGroups(acUErgVerlauf->isChecked());
}

// A change of the tab changes layout, statement and print slot. The switch for the groups is
// usable on tab 1 alone, as only that one is grouped.
void TfmInfoLieferant::applyUErgTab()
{
    if (creating_)
        return;
    const int tab = tcUErgebnis->currentIndex();
    if (tab >= 0)
        lcAnzeigeUErg->AssignListe(tab);
    acUErgVerlauf->setEnabled(tab == 1);
    openUErg();
    selectSlot();
}

// Loads the month's rating and then what its row leads to. A month without a rating leaves the
// positions and the notification closed, while the history is read in either case.
void TfmInfoLieferant::openBewertung()
{
    qBewert.Close();
    setParams(qBewert);
    qBewert.Open();
    for (ThvsFIBQuery *q : {&qNotifVerl, &qBewPos}) {
        // Closed before the test, so that a month without a rating does not keep the positions of
        // the month before.
        q->Close();
        if (!qBewert.IsEmpty()) {
            q->Params().ParamByName(QStringLiteral("LIEF_MOLK")).Value = qBewert.FieldByName(QStringLiteral("LIEF_MOLK"))->Value();
            q->Params().ParamByName(QStringLiteral("BDATUM")).Value = qBewert.FieldByName(QStringLiteral("BDATUM"))->Value();
            q->Open();
        }
    }
    qBewPos.SetFiltered(true);
    qBewVerlauf.Close();
    setParams(qBewVerlauf);
    qBewVerlauf.Open();
    // The heading of the lactose column follows LAKT_ART of the first row, separately for each
    // grid. An empty query, a null value or a grid without that column leaves the heading alone.
    for (auto [grid, ds] : {std::pair{vBewPos, static_cast<TDataSet *>(&qBewPos)}, std::pair{vBewVerl, static_cast<TDataSet *>(&qBewVerlauf)}}) {
        const TField *art = ds->FindField(QStringLiteral("LAKT_ART"));
        const int c = grid->Model()->ColumnOfField(grid == vBewPos ? QStringLiteral("LAKT_FFT") : QStringLiteral("MW_LAKT_FFT"));
        if (art && !ds->IsEmpty() && !art->IsNull() && c >= 0)
            grid->Model()->Column(c).Caption = art->AsInteger() == 1 ? QStringLiteral("Lakt.") : QStringLiteral("FFT");
    }
    showBewert();
}

// Gives the long texts of a key field, read once per transaction. The result is a copy, so a
// caller may keep it when the cache is emptied.
QHash<int, QString> TfmInfoLieferant::keyTexts(const QString &field)
{
    auto it = keyTexts_.Texts.constFind(field);
    if (it != keyTexts_.Texts.constEnd())
        return *it;
    // read first: its statement may start the transaction, which empties the cache
    const QHash<int, QString> texts = kvFieldKeys::Texts(dmDB->db, Tr, field, {}, true);
    keyTexts_.Texts.insert(field, texts);
    return texts;
}

// Empties the rating page first and then fills it from qBewert and qNotifVerl, so it has to run
// after both are opened. Without a rating the page stays empty except for the month.
void TfmInfoLieferant::showBewert()
{
    for (const kvui::TkvFieldDef &d : BewertFields)
        if (QLineEdit *e = Edits.value(d.FieldName))
            showText(e, {});
    lMonatBar->setText(kvInfoLieferant::MonthBar(monat_));
    lBewStatus->clear();
    lImport->clear();
    // Takes back the background that a corrected or imported rating may have left on the label.
    lBewStatus->setPalette(palette());
    lNotifInfo->clear();
    gbNotifizierung->setVisible(false);
    if (!qBewert.Active() || qBewert.IsEmpty()) {
        updateActions();
        return;
    }
    const auto f = [this](const char *n) { return qBewert.FieldByName(qs(n)); };
    // DisplayText brings the key texts and ja or nein that were attached when the query opened.
    for (const char *n : {"GT_KLASSE", "BEZ_KLASSE", "S_KLASSE", "ZZ_ABZUG"})
        Edits[qs(n)]->setText(f(n)->DisplayText());
    // Null becomes an invalid QVariant, because KMilch and NotifInfo treat a missing key
    // differently from a key 0.
    const QVariant nzz = f("N_ZZ")->IsNull() ? QVariant() : f("N_ZZ")->Value();
    const QVariant nkz = f("N_KZ")->IsNull() ? QVariant() : f("N_KZ")->Value();
    const QVariant km = kvInfoLieferant::KMilch(f("BEW_PROBEN")->IsNull() ? QVariant() : f("BEW_PROBEN")->Value(), nzz, nkz);
    // An empty answer is kept apart from nein: it means that the quality could not be judged for
    // this month.
    Edits[QStringLiteral("KMilch")]->setText(km.isValid() ? (km.toInt() == 1 ? QStringLiteral("ja") : QStringLiteral("nein")) : QString());
    // The texts of N_ZZ serve both keys, since both belong to the same key group here.
    lNotifInfo->setText(kvInfoLieferant::NotifInfo(nzz, nkz, keyTexts(QStringLiteral("N_ZZ"))));
    QColor korrektur;
    if (const TcxStyle *s = dmDB->srGrid.Find(QStringLiteral("syNN_Korrektur")))
        korrektur = dm_DB_ui::ToQColor(s->Color);
    lNotifInfo->setStyleSheet(kvInfoLieferant::LieferSperreShown(nzz, nkz) && korrektur.isValid()
                                  ? QStringLiteral("color: %1;").arg(korrektur.name())
                                  : QString());
    const int status = f("BEW_STATUS")->AsInteger();
    // Status 2 is the final rating and is not named, so its texts are not even looked up.
    const QHash<int, QString> statusText = status > 0 && status != 2 ? keyTexts(QStringLiteral("BEW_STATUS")) : QHash<int, QString>();
    if (status > 0 && status != 2)
        lBewStatus->setText(QStringLiteral("(%1)").arg(kvInfoLieferant::KeyLong(statusText, status)));
    if (status == 4)
        lImport->setText(QStringLiteral("(%1)").arg(kvInfoLieferant::KeyLong(statusText, status)));
    // Statuses 3 and 4 are also the ones that can be reset; the background makes them stand out
    // next to the button for it.
    if ((status == 3 || status == 4) && korrektur.isValid()) {
        QPalette p = lBewStatus->palette();
        p.setColor(QPalette::Window, korrektur);
        lBewStatus->setPalette(p);
    }
    // the notification group and its lines
    const bool zz = kvConstSchluessel::IsNotifiziert(nzz.toInt()), kz = kvConstSchluessel::IsNotifiziert(nkz.toInt());
    gbNotifizierung->setVisible(zz || kz);
    const bool zzSperre = kvConstSchluessel::IsLiefersperre(nzz.toInt()), kzSperre = kvConstSchluessel::IsLiefersperre(nkz.toInt());
    pNotifZZ->setVisible(zz);
    pNotifKZ->setVisible(kz);
    for (const char *s : {"_BEGINN", "_MW1", "_MW2", "_MW3"}) {
        Edits[QStringLiteral("NZZ") + qs(s)]->setVisible(zz);
        Edits[QStringLiteral("NKZ") + qs(s)]->setVisible(kz);
    }
    // The block's value needs both: a notified line and a key that is a delivery block.
    edNZZ_Sperre->setVisible(zz && zzSperre);
    edNKZ_Sperre->setVisible(kz && kzSperre);
    lSperreCaption->setVisible(zzSperre || kzSperre);
    if (qNotifVerl.Active() && !qNotifVerl.IsEmpty())
        for (const char *p : {"NZZ", "NKZ"})
            for (const char *s : {"_BEGINN", "_MW1", "_MW2", "_MW3", "_AKT_MW"}) {
                // A column the procedure does not give leaves its edit empty, as it was cleared
                // above.
                TField *v = qNotifVerl.FindField(qs(p) + qs(s));
                if (!v)
                    continue;
                // The start is a month and shows as 03/17; the other columns keep their own text.
                Edits[qs(p) + qs(s)]->setText(qstrcmp(s, "_BEGINN") == 0 ? dateText(v, "mm/yy") : v->DisplayText());
            }
    updateActions();
}

// Switches between the positions and the history and sets layout, summary and print slot for the
// tab.
void TfmInfoLieferant::applyBewTab()
{
    if (creating_)
        return;
    const int tab = tcBewertung->currentIndex();
    // From this index on the tabs belong to the history's container, whose own count starts at 0
    // again.
    if (tab >= bewPosTabs_) {
        vBewPos->hide();
        vBewVerl->show();
        qBewVerlauf.Close();
        setParams(qBewVerlauf);
        qBewVerlauf.Open();
        lcAnzeigeBewVerl->AssignListe(tab - bewPosTabs_);
    } else {
        if (!bewPosShown_ || !vBewPos->isVisible()) {
            vBewVerl->hide();
            vBewPos->show();
        }
        // The filter depends on the tab, so it is set anew. With two position tabs, going from 0
        // to 1 brings in the rows with DTYP 1.
        qBewPos.SetFiltered(false);
        qBewPos.SetFiltered(true);
        // After the filter has changed, the cursor goes to the first row that is still shown.
        if (qBewPos.Active())
            qBewPos.First();
        lcAnzeigeBew->AssignListe(tab);
    }
    bewPosShown_ = tab < bewPosTabs_;
    // The summary stands above the first two tabs; from the third on the grid gets its room.
    gbBewertung->setVisible(tab <= 1);
    selectSlot();
}

// Keeps the queries of samples and letters open only while their page is in front, and opens them
// when it comes there. forceLetters is for a new supplier, whose letters have to replace those on
// the screen.
void TfmInfoLieferant::adjustPages(bool forceLetters)
{
    if (creating_)
        return;
    QWidget *page = pcMain->currentWidget();
    if (page == tsBriefe) {
        if (forceLetters)
            qBriefe.Close();
        if (!qBriefe.Active() && membership_ > 0) {
            setParams(qBriefe);
            qBriefe.Open();
            // Starts the preview also when the list is empty: the tick then finds 0 and hides a
            // letter left from before.
            briefeScrolled();
        }
    } else {
        // Leaving the page closes the letters, and AfterClose takes the preview with them.
        qBriefe.Close();
    }
    if (page == tsProbe) {
        if (!qProbe.Active() && membership_ > 0 && monat_.isValid()) {
            // The samples cover the same period as the results, so the tab of the result page
            // decides and not the samples' own tabs.
            qProbe.SetSQL(kvInfoLieferant::ProbeSQL(tcUErgebnis->currentIndex() != 0));
            setParams(qProbe);
            qProbe.Open();
            lcAnzeigeProbe->AssignListe(qMax(0, tcProbe->currentIndex()));
        }
    } else {
        qProbe.Close();
    }
    selectSlot();
    updateActions();
}

// Reads supplier and month again without changing either. It calls openLieferant directly because
// SetMembership would return at once for the membership already shown.
void TfmInfoLieferant::Aktualisieren()
{
    if (membership_ <= 0)
        return;
    // what the other windows saved since
    if (Tr.active())
        Tr.commit();
    openLieferant();
    qUErg.Close();
    openUErg();
}

// ---- navigation ----------------------------------------------------------------------------------

bool TfmInfoLieferant::LiefSuchen()
{
    // The choice window leaves its result in the user's row of KV_NUTZER; the answer 1 only says
    // that there is one.
    if (Call(TEntry::AuswLieferantMonat) != 1)
        return false;
    int id = 0;
    QDate month;
    {
        // The inner block ends the statement before the supplier's queries open.
        kv::fb::Statement q(dmDB->db, Tr,
                            QStringLiteral("select I_LIEF_MOLK_AUSW as ID, I_LIEF_MOLK_AUSWDATUM as MONAT from KV_NUTZER where ID=:ID order by ID"));
        q.param(QStringLiteral("ID")).setInteger(dmDB->GetAnmeldung(2));
        q.execute();
        if (q.next()) {
            id = q.field(0).isNull() ? 0 : q.field(0).asInteger();
            month = q.field(1).isNull() ? QDate() : q.field(1).asDate();
        }
    }
    if (id <= 0)
        return false;
    // The search may run before a supplier was ever loaded; SetMembership needs the parameter row
    // to write the ID into.
    if (!memAnzeige.Active()) {
        memAnzeige.Open();
        memAnzeige.Append();
    }
    SetMembership(id);
    // A choice without a month keeps the month shown, and the very first one takes today's.
    SetMonat(month.isValid() ? month : (monat_.isValid() ? monat_ : dmDB->Today()));
    return true;
}

// Steps to another active supplier of the same dairy and keeps the month. At either end nothing
// changes.
void TfmInfoLieferant::Paging(TPaging step)
{
    if (membership_ <= 0 || qLieferant.IsEmpty())
        return;
    const int id = kvInfoLieferant::PagingTarget(dmDB->db, Tr, Molkerei(), qLieferant.FieldByName(QStringLiteral("NUMMER"))->AsInteger(), step);
    if (id <= 0)
        return;
    {
        // header, results and rating each end by setting the actions: once for the whole step
        const QScopedValueRollback<bool> once(actionsDeferred_, true);
        // First or Last may lead to the supplier already shown, and this call then returns at
        // once. Closing the results below makes SetMonat load them even so.
        SetMembership(id);
        // the month stays; its results are those of the new supplier
        qUErg.Close();
        // Passes the day back that the parameter row holds. With the results closed, SetMonat
        // cannot take the month for one already loaded.
        SetMonat(memAnzeige.FieldByName(QStringLiteral("MONAT"))->AsDate());
    }
    updateActions();
}

void TfmInfoLieferant::DoAfterCreate()
{
    // Init leaves the membership at 0 when it was given none. The search is then offered at once,
    // and without a choice the window ends with result 11 and Execute frees it.
    if (membership_ == 0) {
        closeAll();
        memAnzeige.Close();
        memAnzeige.Open();
        memAnzeige.Append();
        LiefSuchen();
        if (membership_ == 0)
            SetModalResult(11);
    }
}

void TfmInfoLieferant::keyPressEvent(QKeyEvent *e)
{
    // The keypad's modifier is masked out, so that both plus keys and both minus keys count alike.
    // This catches the keys where the shortcut itself did not take them.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier && (e->key() == Qt::Key_Plus || e->key() == Qt::Key_Minus)) {
        kvui::Guarded([&] { (e->key() == Qt::Key_Plus ? acMonat_Inc : acMonat_Dec)->trigger(); });
        e->accept();
        return;
    }
    TfmLeer::keyPressEvent(e);
}

// The window may be kept after closing, so its transaction must not stay open behind it. It only
// ends here; the next Init starts another by reading.
void TfmInfoLieferant::DoCloseQuery(bool &)
{
    if (Tr.active())
        Tr.commit();
}

// ---- actions -------------------------------------------------------------------------------------

void TfmInfoLieferant::postTo(int msg, qintptr wParam, qintptr lParam)
{
    // Posting does not wait for an answer. Where the result decides about a reload, SendMessage is
    // used instead.
    kvui::PostMessage(kvui::MainForm(), msg, wParam, lParam);
}

// Gives the laboratory file of the result under the cursor, or 0 when it has none. The caller has
// to make sure that there is a row.
int TfmInfoLieferant::findBatch()
{
    qFindBProbe.Close();
    qFindBProbe.Params().ParamByName(QStringLiteral("UERGEBNIS")).Value = qUErg.FieldByName(QStringLiteral("ID"))->AsInteger();
    qFindBProbe.Open();
    return qFindBProbe.IsEmpty() ? 0 : qFindBProbe.FieldByName(QStringLiteral("BATCHLAB"))->AsInteger();
}

void TfmInfoLieferant::sendCorrection(int tag)
{
    const int tour = qUErg.FieldByName(QStringLiteral("TOUR_ID"))->AsInteger();
    // The second number says both what to record and where: odd for a tour, even for a laboratory
    // file. Tag 2 gives 5 with the tour's ID and 6 with that of the file.
    qintptr w = tour, l = 1 + 2 * tag;
    // In laboratory file mode a result without a file is corrected in its tour, so the values set
    // above stay.
    if (acInfo->data().toInt() == 2)
        if (const int batch = findBatch(); batch > 0) {
            w = batch;
            l = 2 + 2 * tag;
        }
    if (kvui::SendMessage(kvui::MainForm(), WM_ERF_UERGEBNIS_GR, w, l) == 1)
        kvui::PostMessage(this, WM_AKTUALISIEREN);
}

// Fills the two result menus for a dairy: which additional analyses are offered depends on the
// kinds active there. menuDairy_ remembers the dairy, so that paging within it does not build them
// again.
void TfmInfoLieferant::buildMenus(int dairy)
{
    menuDairy_ = dairy;
    menuKinds_.clear();
    QList<int> kinds;
    {
        kv::fb::Statement q(dmDB->db, Tr, QStringLiteral("select ART from KVP_I_PUEBERN_ART(1,:M) where AKTIV = 1 and ART in(9,29,11)"));
        q.param(QStringLiteral("M")).setInteger(dairy);
        q.execute();
        while (q.next())
            kinds << q.field(0).asInteger();
    }
    const bool tourMode = dmDB->TourModus;
    // The data of this action is the window's memory of the mode, 1 for tours and 2 for laboratory
    // files; acInfo and sendCorrection read it from there.
    acInfo->setData(tourMode ? 1 : 2);
    btnProbenzeigen->setText(tourMode ? QStringLiteral("Tour") : QStringLiteral("Labordatei"));
    acInfo->setText(tourMode ? QStringLiteral("Tour zeigen") : QStringLiteral("Labordatei zeigen"));
    QList<QAction *> entries;
    // The order of the entries comes from this list and not from the statement, which has no order
    // of its own.
    for (auto [kind, action] : {std::pair{9, acHemmstoff}, std::pair{29, acHemmstoffDelvo}, std::pair{11, acButtersaeure}})
        if (kinds.contains(kind)) {
            entries << action;
            menuKinds_ << action->text();
        }
    const auto fill = [&](QMenu *m) {
        m->addAction(acInfo);
        m->addSeparator();
        m->addAction(acKorrektur);
        // Two or three analyses go into a submenu; a single one stands directly in the menu, and
        // none adds nothing.
        if (entries.size() >= 2) {
            QMenu *erf = m->addMenu(QStringLiteral("Erfassung"));
            erf->setObjectName(QStringLiteral("mnErfassung"));
            erf->addActions(entries);
        } else {
            m->addActions(entries);
        }
    };
    // The actions belong to the window, so clearing a menu takes them out without deleting them
    // and they can be put in again.
    pmProbenzeigen->clear();
    fill(pmProbenzeigen);
    pmUErgebnisse->clear();
    QMenu *sub = pmUErgebnisse->addMenu(btnProbenzeigen->text());
    fill(sub);
    pmUErgebnisse->addSeparator();
    pmUErgebnisse->addAction(acFindbarcode);
    pmUErgebnisse->addSeparator();
    pmUErgebnisse->addAction(acUErgEW);
    pmUErgebnisse->addAction(acSetupUErg);
}

// Sets the actions from the rows now current. It is called after each load and cursor move, so it
// only reads fields of the open queries and runs no statement of its own for them.
void TfmInfoLieferant::updateActions()
{
    // The first test covers calls before the actions are made; the second lets Paging do this once
    // at its end.
    if (!acInfo || actionsDeferred_)
        return;
    const bool row = qUErg.Active() && !qUErg.IsEmpty();
    // Corrections and the jump to the tour need a result that belongs to one; a row without
    // TOUR_ID offers none of them.
    const bool tour = row && !qUErg.FieldByName(QStringLiteral("TOUR_ID"))->IsNull();
    for (QAction *a : {acInfo, acKorrektur, acHemmstoff, acHemmstoffDelvo, acButtersaeure})
        a->setEnabled(tour);
    btnProbenzeigen->setEnabled(tour);
    acFindbarcode->setEnabled(row && qUErg.FieldByName(QStringLiteral("BARCODE_ID"))->AsInteger() > 0);
    // Without a supplier the level counts as 0, which disables the writing actions in one go.
    const int level = membership_ > 0 ? RightsLevel() : 0;
    acLiefBearb->setEnabled(membership_ > 0 && level >= 2 && !editorsOpen_);
    acMolkBearb->setEnabled(membership_ > 0 && level >= 2);
    const bool bew = qBewert.Active() && !qBewert.IsEmpty();
    const int status = bew ? qBewert.FieldByName(QStringLiteral("BEW_STATUS"))->AsInteger() : 0;
    // Visible tells that the rating is corrected or imported, enabled that the user may reset it.
    // A user of a lower level sees the button greyed.
    acStatus_zuruecksetzen->setVisible(bew && (status == 3 || status == 4));
    acStatus_zuruecksetzen->setEnabled(bew && kvInfoLieferant::StatusResetAllowed(status, level));
    const QVariant nzz = bew && !qBewert.FieldByName(QStringLiteral("N_ZZ"))->IsNull() ? qBewert.FieldByName(QStringLiteral("N_ZZ"))->Value() : QVariant();
    const QVariant nkz = bew && !qBewert.FieldByName(QStringLiteral("N_KZ"))->IsNull() ? qBewert.FieldByName(QStringLiteral("N_KZ"))->Value() : QVariant();
    // A date in the supplier's row means that a delivery block exists already, and no second one
    // is offered.
    const bool blocked = qLieferant.Active() && !qLieferant.IsEmpty() && !qLieferant.FieldByName(QStringLiteral("LIEFERSPERRE"))->IsNull();
    acLieferSperre->setVisible(kvInfoLieferant::LieferSperreShown(nzz, nkz));
    acLieferSperre->setEnabled(kvInfoLieferant::LieferSperreAllowed(level, blocked, nzz, nkz));
    acNotif_Edit->setEnabled(level >= 2 && qNotif.Active() && !qNotif.IsEmpty());
    // A letter can be sent only while its preview shows, because the preview is shown only when
    // the content is still stored.
    const bool letter = qBriefe.Active() && !qBriefe.IsEmpty() && VorschauVisible();
    const QString email = qLieferant.Active() && !qLieferant.IsEmpty() ? qLieferant.FieldByName(QStringLiteral("EMAIL"))->AsString() : QString();
    const QString fax = qLieferant.Active() && !qLieferant.IsEmpty() ? qLieferant.FieldByName(QStringLiteral("FAX"))->AsString() : QString();
    acVersandBrief->setEnabled(letter);
    acVersandEMail->setEnabled(letter && kvTools::IsEmail(email));
    acVersandFax->setEnabled(letter && kvTools::HasText(fax));
    acDruck->setEnabled(membership_ > 0);
    acDesign->setEnabled(membership_ > 0 && level >= 2);
    acNeueListe->setEnabled(membership_ > 0 && level >= 2);
}

// ---- letters -------------------------------------------------------------------------------------

void TfmInfoLieferant::briefeScrolled()
{
    // Starting a running timer begins its interval anew, so quick movement puts the load off until
    // the cursor rests.
    TimerBriefe->start();
}

bool TfmInfoLieferant::BriefVorschauPending() const { return TimerBriefe->isActive(); }

// isHidden asks for the widget's own state; isVisible would also be false while the window or the
// page around it is not on the screen.
bool TfmInfoLieferant::VorschauVisible() const { return pVorschau && !pVorschau->isHidden(); }

QString TfmInfoLieferant::PreviewFolder() const { return previewDir_ ? previewDir_->path() : QString(); }

// Shows the letter under the cursor. The old preview is hidden first, so an empty list, a deleted
// content or a failure leaves no letter of another row in view.
void TfmInfoLieferant::LoadBriefVorschau()
{
    qBriefVorschau.Close();
    pVorschau->setVisible(false);
    if (qBriefe.Active() && !qBriefe.IsEmpty()) {
        ++vorschauLoads_;
        const int id = qBriefe.FieldByName(QStringLiteral("BRIEF_VERSAND"))->AsInteger();
        qBriefVorschau.Params().ParamByName(QStringLiteral("BRIEF_VERSAND")).Value = id;
        qBriefVorschau.Open();
        const TField *druck = qBriefVorschau.IsEmpty() ? nullptr : qBriefVorschau.FieldByName(QStringLiteral("DRUCK"));
        // A letter whose content was deleted stays in the list but has no preview.
        if (druck && !druck->IsNull()) {
            // a folder of this window alone: the letter is nobody else's to read or replace
            if (!previewDir_ || !previewDir_->isValid())
                previewDir_ = std::make_unique<QTemporaryDir>();
            // The ID in the name gives each letter its own file in the folder, so a later one does
            // not write over a file still shown.
            const QString file = previewDir_->filePath(QStringLiteral("%1.prt").arg(id));
            hvs_Zip::BlobToFile(*druck, file);
            pVorschau->setVisible(true);
            // The frame may be null. Its own print action is hidden, as letters go out through
            // VersandBrief.
            if (TfrVorschau *frame = TfrVorschau::ShowReportFile(pVorschau, file))
                frame->acPrint->setVisible(false);
        }
    }
    updateActions();
}

// Sends the letter in the preview and returns the message shown. An empty text means that nothing
// was handed over; a fax that could not be passed on returns the failure text instead.
QString TfmInfoLieferant::VersandBrief(int kind)
{
    // The content comes from the preview query, so nothing can be sent before the timer has loaded
    // the letter.
    if (!qBriefVorschau.Active() || qBriefVorschau.IsEmpty())
        return {};
    const TField *druck = qBriefVorschau.FieldByName(QStringLiteral("DRUCK"));
    const TField *druckE = qBriefVorschau.FieldByName(QStringLiteral("DRUCK_E"));
    if (druck->IsNull() && druckE->IsNull())
        RaiseInputError(QStringLiteral("Der Brief kann nicht mehr erstellt werden, weil der Briefinhalt gelöscht ist."));
    TdmListe *lm = dm_Liste::GetListeModule();
    QString message;
    if (kind == 1) {
        hvs_dbtools::RunWithWaitForm([&] { lm->PrintBlob(*druck, 3); });
        message = QStringLiteral("Liste wurde bereitgestellt.");
    } else {
        // the folder checks say themselves what is wrong; then nothing was handed over
        if (!kvTools::CheckDavidVerzeichnis(kvTools::GetVerzeichnis(1, 11)) || !kvTools::CheckIrfanViewVerzeichnis(kvTools::GetVerzeichnis(1, 12)))
            return {};
        TDavidParameter d;
        // The letter's ID makes the name unique: Infobrief with ID 512 becomes Infobrief_512.
        d.Name = kv::Format(QStringLiteral("%s_%d"), {qBriefe.FieldByName(QStringLiteral("BRIEF_NAME"))->AsString(),
                                                     qBriefe.FieldByName(QStringLiteral("BRIEF_VERSAND"))->AsInteger()});
        d.Versand = kind;
        // Only 2 is passed through; null or another number becomes format 1.
        d.Format = qBriefe.FieldByName(QStringLiteral("DRUCKFORMAT"))->AsInteger() == 2 ? 2 : 1;
        d.EMail = qLieferant.FieldByName(QStringLiteral("EMAIL"))->AsString();
        d.Fax = qLieferant.FieldByName(QStringLiteral("FAX"))->AsString();
        // The version in DRUCK_E is preferred for sending, and without it the printed one goes
        // out.
        hvs_dbtools::RunWithWaitForm([&] { lm->SendBlob(druckE->IsNull() ? *druck : *druckE, d); });
        // Only a fax is checked after the handing over, and a failure takes the place of the
        // success message.
        if (kind == 4 && !lm->NoFaxJobsPending()) {
            const QString failure = dm_Liste::FaxFailureText();
            kvMessages::ShowError(failure);
            return failure;
        }
        message = QStringLiteral("Liste wurde bereitgestellt.");
    }
    kvMessages::ShowInfo(message);
    return message;
}

// ---- printing ------------------------------------------------------------------------------------

void TfmInfoLieferant::selectSlot()
{
    // The pages and tabs change several times while the window is built; the menu is filled once
    // they are complete.
    if (creating_)
        return;
    QWidget *page = pcMain->currentWidget();
    const TPage p = page == tsUErgebnis ? TPage::UErgebnisse
                    : page == tsBewertung ? TPage::Bewertung
                    : page == tsProbe ? TPage::Proben
                    : page == tsAdresse ? TPage::Adresse
                    : page == tsNotiz ? TPage::Notiz
                                      : TPage::Briefe;
    // Only these two pages have tabs that choose a slot; PrintSlot does not look at the tab for
    // the others.
    const int tab = p == TPage::UErgebnisse ? tcUErgebnis->currentIndex() : p == TPage::Bewertung ? tcBewertung->currentIndex() : 0;
    const int slot = kvInfoLieferant::PrintSlot(p, tab);
    // The same slot keeps its menu and the list chosen in it. Going from page Proben to Adresse,
    // both of slot 0, changes nothing.
    if (slot == slot_)
        return;
    slot_ = slot;
    // Filling the menu also tells which list is to be used for this slot, so liste_ always belongs
    // to slot_.
    liste_ = dm_Liste_ui::FillProgramListMenu(*pmListeAuswaehlen, slot_, acListeWaehlen, acNeueListe);
}

// Makes the list the user's choice for this slot, ticks it in the menu and prints it at once.
void TfmInfoLieferant::choose(int liste)
{
    liste_ = liste;
    for (QAction *a : pmListeAuswaehlen->actions())
        if (a->isCheckable())
            a->setChecked(a->data().toInt() == liste);
    dm_Liste::GetListeModule()->SetUserProgramList(slot_, liste, dmDB->GetAnmeldung(1));
    Drucken(false);
}

void TfmInfoLieferant::neueListe()
{
    const int id = fm_NeueListe::Execute(slot_, liste_);
    if (id <= 0)
        return;
    const int s = slot_;
    // A slot that no page has makes selectSlot fill the menu although the page is the same, so
    // that the new list appears in it.
    slot_ = -1;
    selectSlot();
    (void)s;
    // Set after the menu is filled, because selectSlot puts the list remembered for the slot into
    // liste_. The new list then opens in the designer.
    liste_ = id;
    Drucken(true);
}

void TfmInfoLieferant::Drucken(bool design)
{
    if (membership_ <= 0)
        return;
    TPrParameter p;
    p.Adresse = membership_;
    p.Liste = liste_;
    // The second rating tab shows the months before as well, so its print takes in all positions.
    p.AllePositionen = pcMain->currentWidget() == tsBewertung && tcBewertung->currentIndex() == 1;
    p.AllowDesign = design;
    const bool history = (pcMain->currentWidget() == tsUErgebnis && tcUErgebnis->currentIndex() != 0) ||
                         (pcMain->currentWidget() == tsBewertung && tcBewertung->currentIndex() == 2);
    // A start date is set only for the history views; otherwise it keeps its default. For March
    // 2017 it is 01.03.2016.
    if (history)
        p.VonDatum = kvInfoLieferant::MonthVerlauf(monat_);
    p.BisDatum = memAnzeige.FieldByName(QStringLiteral("MONAT"))->AsDate();
    dm_PR_Lieferant::PrintLieferant(p);
}

// Lets the user change a layout and stores it when the dialog was confirmed. kind has to be the
// one the container was loaded with.
void TfmInfoLieferant::editLayout(TcxListenContainer &lc, int kind, int index)
{
    ThvsListeItem *item = lc.GetListe(qMax(0, index));
    if (item && item->Edit())
        dmDB->SaveListenCont(lc, kind, item->ID > 1000000, qMax(0, index));
    // Assigned after a cancelled dialog too, so the grid shows the layout as it is now held.
    lc.AssignListe(qMax(0, index));
}

// ---- entry routine -------------------------------------------------------------------------------

namespace fm_InfoLieferant {

// Shows the window modally and keeps it afterwards for the next call, which only has to load the
// supplier. A window that ended without a supplier is freed at once.
void Execute(int membership, const QDate &date)
{
    if (!dmDB)
        return;
    TfmInfoLieferant *f = THvsForm::AutoCreate<TfmInfoLieferant>();
    // Set before the window is shown, so that Instance() finds it while it is open.
    gInfoLieferant = f;
    f->Init(membership, date);
    f->ShowModal();
    if (f->Membership() == 0) {
        gInfoLieferant = nullptr;
        THvsForm::Free(f);
    }
}

TfmInfoLieferant *Instance() { return gInfoLieferant; }

void FreeInstance()
{
    if (TfmInfoLieferant *f = gInfoLieferant) {
        // Cleared before the window is freed. One that is still visible is not freed, only no
        // longer known here.
        gInfoLieferant = nullptr;
        if (!f->isVisible())
            THvsForm::Free(f);
    }
}

} // namespace fm_InfoLieferant
