/*
 * Shows one laboratory file for reading: a few head fields above a grid with a row per sample and
 * a band per value. The band tables at the top yield the column table, from which the fields, the
 * key texts and the grid columns are set up. The constructor wires everything without data; Load
 * then reads the head, settles whether lactose or fat-free dry matter is shown, and opens the
 * samples. The chosen tab decides both the column layout and the group of print lists, which
 * ApplyDisplay keeps together. The window's reads and prints run in its own transaction Tr, rolled
 * back when it is destroyed.
 */
#include "lab/batches/ui/fm_InfoLabBatch.h"

#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvFieldKeys.h"
#include "database/product/kvTools.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "database/ui/kvKeyFields.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/hvsCxListe.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"
#include "printing/lists/dm_Liste.h"
#include "printing/lists/ui/dm_Liste_ui.h"
#include "printing/lists/ui/fm_NeueListe.h"
#include "printing/modules/dm_PR_Proben.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <iterator>

namespace {

// The bands of the grid: the sample's head pinned left, then one band per value.
struct TInfoLabBatchBand {
    const char *Caption;
    const char *Field;  // value bands: the value field, with _BKZ and _BGR marks where they exist
    bool Key = false;   // a value that is a key
    bool Marks = true;  // the sample view delivers its _BKZ and _BGR
};
// The order gives the band numbers 0 to 11 that infoLabBatchColumns writes out as literals. A band
// inserted here shifts those literals and possibly the number of pinned bands.
const TInfoLabBatchBand kInfoLabBatchHeadBands[] = {
    {"Nr.", nullptr},         {"Molkerei", nullptr}, {"Tour", nullptr},  {"Probenahme", nullptr},
    {"U-Datum", nullptr},     {"Lieferant", nullptr}, {"Probe", nullptr}, {"Barcode", nullptr},
    {"Batch-Tankwagen", nullptr}, {"PNr-TW", nullptr}, {"M-Menge", "MMENGE"}, {"PNr-Lab", nullptr},
};
// These bands follow the head bands, so "Fett" is 12 and "Casein" 31. Bands may be appended
// freely, but one placed before "Lakt." moves the position kInfoLabBatchLaktBand relies on.
const TInfoLabBatchBand kInfoLabBatchValueBands[] = {
    {"Fett", "FETT"},     {"Eiw.", "EIW"},       {"Lakt.", "LAKT_FFT"}, {"Zellzahl", "ZELLEN"}, {"Keimzahl", "KEIME_O"},
    {"korr. Keimz.", "KEIME"}, {"IBC", "IBC"},   {"GPkt.", "GPKT"},     {"Fw", "FW", false, false}, {"Hemm.", "HEMM", true},
    {"Harn.", "HARN"},    {"BS", "BS"},          {"Strept.", "STK"},    {"ZS", "ZS"},           {"pH", "PH"},
    {"Temp.", "TEMP", false, false}, {"Clost.", "CLOST"},   {"Coli.", "COLI"},     {"FFS", "FFS"},         {"Casein", "CASEIN"},
};
constexpr int kInfoLabBatchFixedBands = 8; // "Nr." to "Barcode"
// The sources of the combined lactose / fat-free column's marks: no columns of their own, but
// their texts are the combined column's.
const kvui::TkvFieldTable kInfoLabBatchLaktFFTMarks = {
    {.FieldName = "LAKT_BKZ", .Editor = kvui::TkvEditorKind::None, .ReadOnly = true, .InGrid = false, .Key = true},
    {.FieldName = "LAKT_BGR", .Editor = kvui::TkvEditorKind::None, .ReadOnly = true, .InGrid = false, .Key = true},
    {.FieldName = "FFT_BKZ", .Editor = kvui::TkvEditorKind::None, .ReadOnly = true, .InGrid = false, .Key = true},
    {.FieldName = "FFT_BGR", .Editor = kvui::TkvEditorKind::None, .ReadOnly = true, .InGrid = false, .Key = true},
};
// 12 head bands plus index 2 among the value bands gives 14; Load changes the caption of this
// band.
constexpr int kInfoLabBatchLaktBand = int(std::size(kInfoLabBatchHeadBands)) + 2;

// Builds the column table: the head columns are written out, and each value band adds its value
// and two marks. "FETT" thus yields FETT, FETT_BKZ and FETT_BGR, all in band 12.
kvui::TkvFieldTable infoLabBatchColumns()
{
    kvui::TkvFieldTable t = {
        {.FieldName = "LFDNR", .Caption = "Lfd-Nr.", .Width = 45, .Band = 0},
        {.FieldName = "MOLKEREI", .Caption = "Molkerei", .Width = 55, .Band = 1},
        {.FieldName = "TOUR", .Caption = "Nr.", .Width = 35, .Band = 2},
        {.FieldName = "FAHRER", .Caption = "Fahrer", .Width = 45, .Band = 2},
        {.FieldName = "FAHRZEUG", .Caption = "Fahrzeug", .Width = 55, .Band = 2},
        {.FieldName = "PDATUM", .Caption = "P-Datum", .Width = 66, .DisplayFormat = "dd.mm.yy", .Band = 3},
        {.FieldName = "PZEIT", .Caption = "P-Zeit", .Width = 45, .DisplayFormat = "hh:nn", .Band = 3},
        {.FieldName = "UDATUM", .Caption = "U-Datum", .Width = 66, .DisplayFormat = "dd.mm.yy", .Band = 4},
        {.FieldName = "LIEF_MOLK", .Caption = "Lieferant", .Width = 120, .Band = 5},
        {.FieldName = "P_STATUS", .Caption = "St.", .Width = 35, .Band = 6},
        {.FieldName = "P_BKZ", .Caption = "KZ", .Width = 45, .Band = 6, .Key = true},
        {.FieldName = "P_BGR", .Caption = "GR", .Width = 45, .Band = 6, .Key = true},
        {.FieldName = "MPROBE", .Caption = "MP", .Width = 30, .Band = 6},
        {.FieldName = "BARCODE", .Caption = "Barcode", .Width = 75, .Band = 7},
        {.FieldName = "BATCH_TW", .Caption = "Batch-Tankwagen", .Width = 110, .Band = 8},
        {.FieldName = "PNR_TW", .Caption = "PNr-TW", .Width = 50, .Band = 9},
        {.FieldName = "MMENGE", .Caption = "Wert", .Width = 60, .DisplayFormat = "#,##0.0", .Band = 10},
        {.FieldName = "MMENGE_BKZ", .Caption = "KZ", .Width = 60, .Band = 10, .Key = true},
        {.FieldName = "MMENGE_BGR", .Caption = "GR", .Width = 60, .Band = 10, .Key = true},
        {.FieldName = "PNR_LAB", .Caption = "PNr-Lab", .Width = 50, .Band = 11},
    };
    // The running number starts behind the head bands and must advance once per value band, in
    // step with the band list the constructor builds.
    int band = int(std::size(kInfoLabBatchHeadBands));
    for (const TInfoLabBatchBand &b : kInfoLabBatchValueBands) {
        const QString f = QString::fromLatin1(b.Field);
        // the combined column's marks copy their source's texts
        const bool marks = f != QLatin1String("LAKT_FFT");
        t.push_back({.FieldName = f, .Caption = QStringLiteral("Wert"), .Width = 55, .Band = band, .Key = b.Key});
        // foreign water and temperature carry no marks
        const kvui::TkvEditorKind editor = b.Marks ? kvui::TkvEditorKind::Edit : kvui::TkvEditorKind::None;
        // The mark entries are made for foreign water and temperature too, but stay out of the
        // grid, so the table keeps three entries per value.
        t.push_back({.FieldName = f + QStringLiteral("_BKZ"), .Caption = QStringLiteral("KZ"), .Editor = editor, .Width = 60,
                     .InGrid = b.Marks, .Band = band, .Key = marks});
        t.push_back({.FieldName = f + QStringLiteral("_BGR"), .Caption = QStringLiteral("GR"), .Editor = editor, .Width = 60,
                     .InGrid = b.Marks, .Band = band, .Key = marks});
        ++band;
    }
    // Set in one sweep at the end, so that a column added above cannot be left editable.
    for (kvui::TkvFieldDef &d : t)
        d.ReadOnly = true;
    return t;
}

// The visible fields of the built-in layouts.
QStringList infoLabBatchLayout(const QStringList &head, const QStringList &values)
{
    QStringList out = head;
    // A value name brings its marks along: "PH" becomes PH, PH_BKZ and PH_BGR. Values without
    // marks must therefore be appended by the caller.
    for (const QString &v : values)
        out << v << v + QStringLiteral("_BKZ") << v + QStringLiteral("_BGR");
    return out;
}

} // namespace

// Each entry makes one label and one edit in the head. showKopf addresses the edits by these field
// names, so a new entry also needs a line there.
const kvui::TkvFieldTable TfmInfoLabBatch::Fields = {
    {.FieldName = "BATCH_LABOR", .Caption = "Batch-Labor", .Size = 30},
    {.FieldName = "UDATUM", .Caption = "U-Datum", .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "PROBEN_LAB", .Caption = "Anz. Proben"},
};

// Built once and shared: field settings, key texts and grid columns all come from this one table.
const kvui::TkvFieldTable TfmInfoLabBatch::Columns = infoLabBatchColumns();

// Prepares queries, grid, menus and layouts but opens nothing; the window stays empty until Load
// is called.
TfmInfoLabBatch::TfmInfoLabBatch(QWidget *owner, kv::fb::Database &db) : TfmLeer(owner), Tr(db, this, QStringLiteral("Tr")), db_(db)
{
    setObjectName(QStringLiteral("fmInfoLabBatch"));
    setWindowTitle(QStringLiteral("Labordatei - Info"));
    setProperty("helpKeyword", QStringLiteral("Labordatei_Info"));
    MainFormSize = true;
    qBatchKopf.SetDatabase(&db_);
    qBatchKopf.SetTransaction(&Tr);
    qBatchKopf.SetSQL(QStringLiteral("SELECT BATCHLAB, BATCHLAB_S, BATCHLAB_AS, BATCH_LABOR, UDATUM, AART, PROBEN_LAB, OHNE_TW_PROBE, "
                                     "OHNE_AWERTE, PROBE_VERARBEITET FROM KVP_I_BATCH_KOPF(:ID, 1)"));
    qLabBatch.SetDatabase(&db_);
    qLabBatch.SetTransaction(&Tr);
    // the combined lactose / fat-free column follows the dairy: its value and marks are the
    // source's, shown through the text hooks
    qLabBatch.SetSQL(QStringLiteral("SELECT K.*, cast(null as numeric(9,2)) as LAKT_FFT, cast(null as smallint) as LAKT_FFT_BKZ, "
                                    "cast(null as smallint) as LAKT_FFT_BGR FROM KVP_I_BATCH(:LabBatch, 2, 1) K order by K.LfdNr"));
    // Runs at each opening of the samples, before Load renames the lactose band. Anything attached
    // to a field object has to be attached here, since a reopened query has new ones.
    qLabBatch.AfterOpen = [this](TDataSet &) {
        kvui::ApplyToFields(Columns, qLabBatch);
        for (int k = 1; k <= 30; ++k)
            dm_DB::SetupPWertFieldOf(qLabBatch, k);
        // The combined column is a null placeholder of the select, so it gets its number format
        // separately.
        if (TField *f = qLabBatch.FindField(QStringLiteral("LAKT_FFT")))
            kvConstPWert::SetFieldFormat(*f, 3);
        // Covers the value and both of its marks with one hook. The suffix is captured by value
        // because the loop variable is gone when the hook runs.
        for (const QString &suffix : {QString(), QStringLiteral("_BKZ"), QStringLiteral("_BGR")})
            if (TField *f = qLabBatch.FindField(QStringLiteral("LAKT_FFT") + suffix))
                f->OnGetText = [this, suffix](TField &, QString &text, bool display) {
                    // The source is looked up at each call, not captured, because laktMode_ can
                    // change with the next Load and the field objects with the next opening. With
                    // laktMode_ set, the combined KZ column shows the text of the lactose mark,
                    // else that of the fat-free mark.
                    const TField *src = qLabBatch.FindField(kvTools::LaktFFTName(laktMode_) + suffix);
                    text = src ? (display ? src->DisplayText() : src->Text()) : QString();
                };
        if (TField *f = qLabBatch.FindField(QStringLiteral("MOLKEREI")))
            f->OnGetText = [](TField &s, QString &text, bool) { text = s.IsNull() ? QString() : kvTools::NummerText(s.AsInteger(), 0); };
        kvFieldKeys::ShowStatusTexts(qLabBatch.FindField(QStringLiteral("P_STATUS")));
        // the query makes its fields anew at every opening: the key texts bind to them again
        sbLabBatch.SetDataSet(&qLabBatch);
        // columns of values the sample view does not deliver would stay in every layout
        QList<kvui::TkvColumn> cols = vLabBatch->Model()->Columns();
        const qsizetype before = cols.size();
        cols.removeIf([this](const kvui::TkvColumn &c) { return !qLabBatch.FindField(c.FieldName); });
        // The grid's columns are replaced just when one has dropped out, so opening another file
        // with the same fields leaves them alone.
        if (cols.size() != before)
            vLabBatch->SetColumns(cols);
    };
    dsLabBatch.SetDataSet(&qLabBatch);
    sbLabBatch.SetDatabase(&db_, &Tr);
    sbLabBatch.SetDataSet(&qLabBatch);
    AddAdresse(sbLabBatch, QStringLiteral("LIEF_MOLK"), TKVAdresse::adLieferant);
    hvsFIBSearchBox_ui::AddKeyFields(sbLabBatch, Columns);
    // The marks of lactose and fat-free dry matter have no grid columns, but the combined column
    // copies their display text. Without this registration it would have no key texts to copy.
    hvsFIBSearchBox_ui::AddKeyFields(sbLabBatch, kInfoLabBatchLaktFFTMarks);

    // head
    pBatchKopf = new QWidget(this);
    pBatchKopf->setObjectName(QStringLiteral("pBatchKopf"));
    auto *kopf = new QHBoxLayout(pBatchKopf);
    for (const kvui::TkvFieldDef &d : Fields) {
        auto *e = new QLineEdit(pBatchKopf);
        e->setObjectName(QStringLiteral("ed") + d.FieldName);
        // filled by hand (showKopf), named for what it shows
        kvui::ShowsField(e, d.FieldName);
        e->setReadOnly(true);
        // Filed under the field name, which is how showKopf finds the edit to fill.
        KopfEdits.insert(d.FieldName, e);
        auto *l = new QLabel(d.Caption, pBatchKopf);
        l->setBuddy(e);
        kopf->addWidget(l);
        kopf->addWidget(e);
    }
    kopf->addStretch();
    dm_DB_ui::SetEditsReadOnly({pBatchKopf}, {}, true, dmDB != nullptr);

    // tool bar
    auto *tools = new QToolBar(this);
    acBeenden = tools->addAction(QStringLiteral("Ende"));
    acBeenden->setObjectName(QStringLiteral("acBeenden"));
    // Not put on the tool bar directly: it becomes the default action of the print button, whose
    // arrow opens the menu.
    acDruck = new QAction(QStringLiteral("Druck"), this);
    acDruck->setObjectName(QStringLiteral("acDruck"));
    pmDruck = new QMenu(this);
    acDruckVorlage = pmDruck->addAction(QStringLiteral("Druck&vorlage bearbeiten"));
    acDruckVorlage->setObjectName(QStringLiteral("acDruckVorlage"));
    mAuswListe = pmDruck->addMenu(QStringLiteral("&Liste auswählen"));
    mAuswListe->setObjectName(QStringLiteral("mAuswListe"));
    acDruckNeu = new QAction(QStringLiteral("&neue Liste"), this);
    acDruckNeu->setObjectName(QStringLiteral("acDruckNeu"));
    // Serves as the common trigger for the lists in the menu; its data holds the number of the
    // chosen list, which the handler below reads.
    acDruckAuswahl = new QAction(QStringLiteral("Liste auswählen"), this);
    acDruckAuswahl->setObjectName(QStringLiteral("acDruckAuswahl"));
    btnDruck = new QToolButton(tools);
    btnDruck->setObjectName(QStringLiteral("btnDruck"));
    btnDruck->setDefaultAction(acDruck);
    btnDruck->setMenu(pmDruck);
    btnDruck->setPopupMode(QToolButton::MenuButtonPopup);
    tools->addWidget(btnDruck);
    acZusatzanalyse = tools->addAction(QStringLiteral("Zusatzanalyse"));
    acZusatzanalyse->setObjectName(QStringLiteral("acZusatzanalyse"));
    acZusatzanalyse->setToolTip(QStringLiteral("Export Zusatzanalysedatei"));
    // The export is reached through an entry that another module has to register; until then there
    // is nothing to call.
    acZusatzanalyse->setEnabled(kvWindowMessages::IsRegistered(kvWindowMessages::TEntry::ZuAnalyseExportRows));
    acSetupAnzeige = tools->addAction(QStringLiteral("Anzeige einstellen"));
    acSetupAnzeige->setObjectName(QStringLiteral("acSetupAnzeige"));

    tcAWerte = new QTabBar(this);
    tcAWerte->setObjectName(QStringLiteral("tcAWerte"));
    tcAWerte->setExpanding(false);
    vLabBatch = new kvui::TkvGrid(this);
    vLabBatch->setObjectName(QStringLiteral("vLabBatch"));
    vLabBatch->SetReadOnly(true);
    vLabBatch->SetDataSource(&dsLabBatch);
    QList<kvui::TkvGridBand> bands;
    int i = 0;
    // The counter runs over the head bands, so the first eight, 0 to 7, are pinned and
    // "Batch-Tankwagen" is the first that scrolls.
    for (const TInfoLabBatchBand &b : kInfoLabBatchHeadBands)
        bands.append({QString::fromUtf8(b.Caption), i++ < kInfoLabBatchFixedBands});
    for (const TInfoLabBatchBand &b : kInfoLabBatchValueBands)
        bands.append({QString::fromUtf8(b.Caption)});
    vLabBatch->SetBands(bands);
    // Columns name their band by its index, so they are matched to the list set just before.
    vLabBatch->SetColumns(kvui::GridColumns(Columns));
    hvsFIBSearchBox_ui::AssignEditors(sbLabBatch, vLabBatch);
    const QColor mark = dm_DB_ui::GridColor(QStringLiteral("syTab_Nutzer"), QColor(254, 213, 71)),
                 readOnly = dm_DB_ui::GridColor(QStringLiteral("syReadOnly"), QColor(241, 239, 226));
    // With a marked sample its whole row is coloured, and the grey of the number column is dropped
    // for all rows so that the mark stands out. Without one, just the number column is grey.
    vLabBatch->SetCellStyle([this, mark, readOnly](int row, const QString &field, kvui::TkvCellStyle &style) {
        if (markedPNr_ != 0) {
            if (Highlighted(row))
                style.Background = mark;
        } else if (field == QLatin1String("LFDNR")) {
            style.Background = readOnly;
        }
    });
    // Needs the grid with its columns and the tab bar, as it attaches the layouts to the one and
    // fills the other.
    buildLayouts();

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(tools);
    lay->addWidget(pBatchKopf);
    lay->addWidget(tcAWerte);
    lay->addWidget(vLabBatch, 1);
    resize(1024, 768);
    setWindowState(windowState() | Qt::WindowMaximized);

    connect(acBeenden, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    connect(acDruck, &QAction::triggered, this, kvui::Slot([this] { Print(false); }));
    connect(acDruckVorlage, &QAction::triggered, this, kvui::Slot([this] { Print(true); }));
    connect(acDruckAuswahl, &QAction::triggered, this, kvui::Slot([this] {
                // An action without data yields 0 and is ignored.
                if (const int id = acDruckAuswahl->data().toInt(); id > 0)
                    ChooseListe(id);
            }));
    connect(acDruckNeu, &QAction::triggered, this, kvui::Slot([this] {
                const int id = fm_NeueListe::Execute(listenArt_, liste_);
                if (id > 0) {
                    // The menu is filled first because that call overwrites liste_; the number of
                    // the new list is set afterwards, so that the layout editor opens for it.
                    fillListMenu();
                    liste_ = id;
                    Print(true);
                }
            }));
    connect(acZusatzanalyse, &QAction::triggered, this, kvui::Slot([this] {
                // the rows as the window shows them, both parts of a separated file; no kind chosen
                // beforehand
                if (!qLabBatch.Active())
                    return;
                // The request lives on the stack and travels as an address inside an integer, so
                // it is valid just for the duration of the call and must not be kept by the
                // receiver.
                kvWindowMessages::TRowsRequest request{this, &Tr, &qLabBatch};
                kvWindowMessages::Call(kvWindowMessages::TEntry::ZuAnalyseExportRows, reinterpret_cast<qintptr>(&request), -1);
            }));
    connect(acSetupAnzeige, &QAction::triggered, this, kvui::Slot([this] { SetupAnzeige(); }));
    // Connected after the layouts have added their tabs, so building the tab bar doesn't apply a
    // layout; Load makes the first call itself.
    connect(tcAWerte, &QTabBar::currentChanged, this, kvui::Slot([this](int) { ApplyDisplay(); }));
}

TfmInfoLabBatch::~TfmInfoLabBatch()
{
    // The grid is detached first, so that it doesn't react to the closing query; the transaction
    // ends last, when no query uses it any more.
    dsLabBatch.SetDataSet(nullptr);
    qLabBatch.Close();
    qBatchKopf.Close();
    Tr.rollbackIfActive();
}

// Creates the three built-in layouts, gives each a tab and then adds what is stored in the
// database. Without dmDB just the built-in ones remain.
void TfmInfoLabBatch::buildLayouts()
{
    lcAnzLabBatch = new TcxListenContainer(this);
    lcAnzLabBatch->GridView = vLabBatch;
    lcAnzLabBatch->StyleDefault = false;
    lcAnzLabBatch->IniGroup = QStringLiteral("Anzeige Labardatei - Info");
    // LAKT and FFT are listed with their marks because the combined LAKT_FFT column stands for
    // them in the grid.
    lcAnzLabBatch->DisableFields = {"BATCHPROBE", "B_STATUS", "PROBE", "MOLKEREI_ID", "LIEFERANT_ID", "LIEFERANT", "ORG_LNR",
                                    "TWAGEN", "TOUR_ID", "TOUR_S", "AART", "BARCODE_ID", "BARCODE_KZEIT", "LAKT", "LAKT_BKZ",
                                    "LAKT_BGR", "FFT", "FFT_BKZ", "FFT_BGR", "UERGEBNIS", "BATCHLAB"};
    lcAnzLabBatch->EnableFields = {"RecId", "LFDNR", "LIEF_MOLK", "MPROBE"};
    const QStringList head = {"MOLKEREI", "FAHRER", "FAHRZEUG", "PDATUM", "PZEIT", "BARCODE", "P_STATUS", "P_BKZ", "P_BGR", "TOUR"};
    // FW and TEMP are appended by hand, as the helper would also add mark columns they don't have.
    const QStringList alle = infoLabBatchLayout(head, {"MMENGE", "FETT", "EIW", "ZELLEN", "KEIME_O", "GPKT", "HEMM", "HARN", "PH", "LAKT_FFT"})
                             << QStringLiteral("FW") << QStringLiteral("TEMP");
    // Derived from the full layout: the germ count has to be removed with both its marks, three
    // names in all, and the two sample numbers are added.
    QStringList inh = alle;
    inh.removeAll(QStringLiteral("KEIME_O"));
    inh.removeAll(QStringLiteral("KEIME_O_BKZ"));
    inh.removeAll(QStringLiteral("KEIME_O_BGR"));
    inh << QStringLiteral("PNR_TW") << QStringLiteral("PNR_LAB");
    const QStringList keime = infoLabBatchLayout({"MOLKEREI", "FAHRER", "FAHRZEUG", "PDATUM", "PZEIT", "PNR_TW", "PNR_LAB", "BARCODE",
                                                  "P_BKZ", "P_BGR", "TOUR"},
                                                 {"MMENGE", "KEIME_O"})
                              << QStringLiteral("TEMP");
    // The position becomes the tab index, from which ApplyDisplay derives the print list kind. The
    // stored key and the caption are separate texts, and the captions are paired by the same
    // position.
    const std::pair<const char *, QStringList> lists[] = {{"Alle", alle}, {"Proben_Inh", inh}, {"Keime", keime}};
    const char *const captions[] = {"Alle", "Inh.", "Keime"};
    int n = 0;
    for (const auto &[stored, fields] : lists) {
        ThvsListeItem *item = lcAnzLabBatch->AddListe();
        item->Caption = QString::fromUtf8(captions[n++]);
        item->IniItem = QString::fromLatin1(stored);
        item->UseIni = false;
        item->VisibleFields = fields;
    }
    lcAnzLabBatch->Loaded();
    for (int k = 0; k < lcAnzLabBatch->ListenCount(); ++k)
        tcAWerte->addTab(lcAnzLabBatch->GetListe(k)->Caption);
    ThvsTabBarTarget tabs(tcAWerte);
    if (dmDB)
        dmDB->LoadListenCont(*lcAnzLabBatch, LayoutKind, -1, &tabs);
}

// Can be called again for another file, since it closes and reopens both queries. The lactose mode
// is settled before the samples are opened, because the text hooks read it as soon as cells are
// shown.
void TfmInfoLabBatch::Load(int batchId, int markedPNr)
{
    batchId_ = batchId;
    markedPNr_ = markedPNr;
    // Stays 0 when no sample with the marked number leads to a tour; the question about fat-free
    // dry matter is then asked with dairy 0.
    int dairy = 0;
    hvs_dbtools::RunWithWaitForm([&] {
        qBatchKopf.Close();
        qBatchKopf.Params().ParamByName(QStringLiteral("ID")).Value = batchId_;
        qBatchKopf.Open();
        {
            // Follows the marked sample through its value link to the tour and takes that tour's
            // dairy. The left joins also return a row when a link is absent, so the result is
            // tested for null.
            kv::fb::Statement q(db_, Tr,
                                QStringLiteral("select first 1 (D.MOLKEREI) from KV_BATCHPROBE A left join KV_PROBE_AWERTE B on A.ID=B.BATCHPROBE "
                                               "left join KV_PROBE C on B.PROBE=C.ID left join KV_TOUR D on C.TOUR=D.ID "
                                               "where A.BATCHLAB=:BATCHLAB and A.PNR_LAB=:PNR order by A.BATCHLAB, A.ID"));
            q.param(QStringLiteral("BATCHLAB")).setInteger(batchId_);
            q.param(QStringLiteral("PNR")).setInteger(markedPNr_);
            q.execute();
            if (q.next() && !q.field(0).isNull())
                dairy = q.field(0).asInteger();
        }
        {
            // fat-free dry matter instead of lactose when the laboratory or the dairy takes it over
            kv::fb::Statement q(db_, Tr, QStringLiteral("select count(ID) from KVP_I_PUEBERN_ART(1,:MOLKEREI) where AKTIV = 1 and ART=4"));
            q.param(QStringLiteral("MOLKEREI")).setInteger(dairy);
            q.execute();
            // One active entry or more gives false and thus fat-free dry matter; a count of 0
            // gives true and lactose.
            laktMode_ = !(q.next() && q.field(0).asInteger() != 0);
        }
        // The parameter is changed while the query is closed; opening it then triggers the field
        // set-up from the constructor.
        qLabBatch.Close();
        qLabBatch.Params().ParamByName(QStringLiteral("LabBatch")).Value = batchId_;
        qLabBatch.Open();
    });
    // The bands are handed out as a copy, so the changed caption takes effect only when the list
    // is set again.
    QList<kvui::TkvGridBand> bands = vLabBatch->Bands();
    bands[kInfoLabBatchLaktBand].Caption = kvTools::LaktFFTCaption(laktMode_);
    vLabBatch->SetBands(bands);
    showKopf();
    ApplyDisplay();
}

void TfmInfoLabBatch::showKopf()
{
    // Cleared first, so that a file without head data doesn't keep showing the previous one.
    for (QLineEdit *e : std::as_const(KopfEdits))
        e->clear();
    if (!qBatchKopf.Active() || qBatchKopf.IsEmpty())
        return;
    const auto f = [this](const char *n) { return qBatchKopf.FieldByName(QString::fromLatin1(n)); };
    KopfEdits[QStringLiteral("BATCH_LABOR")]->setText(f("BATCH_LABOR")->AsString());
    // A missing examination date leaves the edit blank instead of formatting a null value.
    KopfEdits[QStringLiteral("UDATUM")]->setText(f("UDATUM")->IsNull() ? QString() : f("UDATUM")->AsDate().toString(QStringLiteral("dd.MM.yy")));
    KopfEdits[QStringLiteral("PROBEN_LAB")]->setText(f("PROBEN_LAB")->AsString());
}

bool TfmInfoLabBatch::Highlighted(int row) const
{
    // The test for 0 is needed because a row without a laboratory number also reads as 0 and would
    // otherwise count as marked.
    return markedPNr_ != 0 && vLabBatch->Model()->RowValue(row, QStringLiteral("PNR_LAB")).toInt() == markedPNr_;
}

void TfmInfoLabBatch::fillListMenu()
{
    // The call returns the list that is current for this kind, so filling the menu always replaces
    // liste_; a caller with its own choice sets it afterwards.
    liste_ = dm_Liste_ui::FillProgramListMenu(*mAuswListe, listenArt_, acDruckAuswahl, acDruckNeu);
}

// Brings the print lists and the visible columns in line with the current tab. It runs on each tab
// change, after a load and after the layout was edited.
void TfmInfoLabBatch::ApplyDisplay()
{
    // Applying a layout may come back here through a tab change; the flag stops that, and the
    // scope guard clears it even after an error.
    if (applying_)
        return;
    applying_ = true;
    auto done = qScopeGuard([this] { applying_ = false; });
    const int tab = qMax(0, tcAWerte->currentIndex());
    // Tabs 0 and 1 have kinds 15 and 16; the third and any added by stored layouts share 17.
    const int kind = tab == 0 ? 15 : tab == 1 ? 16 : 17;
    // The menu is refilled just when the kind changes, so switching between tabs of the same kind
    // keeps the list chosen for printing.
    if (kind != listenArt_) {
        listenArt_ = kind;
        if (dmDB)
            fillListMenu();
    }
    if (tab < lcAnzLabBatch->ListenCount())
        lcAnzLabBatch->AssignListe(tab);
}

void TfmInfoLabBatch::Print(bool editLayout)
{
    // The number to print is taken from the head query, so without a loaded head there is nothing
    // to print.
    if (!qBatchKopf.Active() || qBatchKopf.IsEmpty())
        return;
    dm_PR_Proben::PrintLabBatch(qBatchKopf.FieldByName(QStringLiteral("BATCHLAB"))->AsInteger(), 0, liste_, 1, &Tr, std::nullopt, true,
                                editLayout);
}

// Makes a list the current one, stores it as the user's choice for the present kind and prints it
// at once.
void TfmInfoLabBatch::ChooseListe(int liste)
{
    liste_ = liste;
    for (QAction *a : mAuswListe->actions())
        if (a->isCheckable())
            a->setChecked(a->data().toInt() == liste);
    if (dmDB)
        dm_Liste::GetListeModule()->SetUserProgramList(listenArt_, liste, dmDB->GetAnmeldung(1));
    Print(false);
}

void TfmInfoLabBatch::SetupAnzeige()
{
    const int index = qMax(0, tcAWerte->currentIndex());
    ThvsListeItem *item = lcAnzLabBatch->GetListe(index);
    // A cancelled dialog ends here, so nothing is saved or redrawn.
    if (!item || !item->Edit())
        return;
    if (dmDB)
        dmDB->SaveListenCont(*lcAnzLabBatch, LayoutKind, item->ID > 1000000, index);
    // The flag is lowered for this call so that the edited layout is applied in any case and not
    // stopped by the guard in ApplyDisplay, then put back as it was.
    const bool was = applying_;
    applying_ = false;
    ApplyDisplay();
    applying_ = was;
}

namespace fm_InfoLabBatch {

void Execute(int batchId, int markedPNr)
{
    if (!dmDB)
        return;
    // Load runs before the window is shown; a marked number of 0 opens it without a highlighted
    // sample.
    hvs_tools::ShowModalAndFree<TfmInfoLabBatch>([&](TfmInfoLabBatch &f) { f.Load(batchId, markedPNr); }, nullptr, dmDB->db);
}

} // namespace fm_InfoLabBatch
