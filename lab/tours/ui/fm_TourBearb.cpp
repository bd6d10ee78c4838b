/*
 * Edits the samples of one tour in a window built on TkvSampleGridForm, which gets its tables,
 * bands and texts from tourBearbSetup. Loading fills the header row first; its dairy then steers
 * the search texts of the grid and the lactose display. Edits to samples stay pending until they
 * are written in the window's transaction together with a tour status. Closing, deleting and
 * cancelling the tour ask first and run only while the state of the samples allows it. Changing
 * the dairy or the sampling day, and linking laboratory data, work in that same transaction.
 */
#include "lab/tours/ui/fm_TourBearb.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "database/ui/kvKeyFields.h"
#include "foundation/kvException.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvsCxListe.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "lab/samples/dm_Probe.h"
#include "lab/samples/kvTourText.h"
#include "lab/samples/ui/dm_Probe_grid.h"
#include "lab/tours/kvTourBearb.h"
#include "lab/tours/kvTouren.h"
#include "lab/tours/ui/fm_ProbeAuswaehlen.h"
#include "lab/tours/ui/fm_ProbenZuordnen.h"
#include "lab/tours/ui/kvTourDruck.h"
#include "platform/core/kv_error.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_messages.h"
#include "printing/modules/dm_PR_Proben.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using kvui::TkvEditorKind;

namespace {

const char *const kTourBearbSection = "Bearbeiten Tour";

// The value bands of the sample grid after "PNr-Lab"; the milk quantity has its band in the head.
const std::vector<TkvValueBand> kTourBearbValueBands = TkvSampleGridForm::ValueBands({"IBC", "CHCL3"});
// Bands 0 to 8 are the fixed ones, nine in all. A further fixed band needs this number, the Band
// values in kTourBearbFields and the list in BandCaptions changed together, since LayoutFields
// subtracts it to find the value band.
constexpr int kTourBearbFirstValueBand = 9; // bands before: U-Datum .. PNr-Lab

// Fixed columns come first, each with its band number as position in the captions list; the value
// columns are added from kTourBearbValueBands. That vector has to be defined above this table, as
// both are initialised in order of definition.
const kvui::TkvFieldTable kTourBearbFields = TkvSampleGridForm::ValueBandColumns(
    {
        {.FieldName = "UDATUM", .Caption = "U-Datum", .Width = 62, .DisplayFormat = "dd.mm.yy", .Band = 0},
        {.FieldName = "LFDNR", .Caption = "Nr.", .Width = 34, .ReadOnly = true, .Band = 1},
        {.FieldName = "LIEFERANT", .Caption = "Lieferant", .Width = 60, .Band = 1},
        {.FieldName = "LIEF_MOLK", .Caption = "Mitgl.", .Width = 150, .Band = 1},
        {.FieldName = "ORG_LNR", .Caption = "Org.  Nr.", .Width = 55, .ReadOnly = true, .Band = 1},
        {.FieldName = "PDATUM", .Caption = "P-Datum", .Width = 62, .DisplayFormat = "dd.mm.yy", .Band = 2},
        {.FieldName = "PZEIT", .Caption = "P-Zeit", .Width = 48, .DisplayFormat = "hh:nn", .Band = 2},
        {.FieldName = "MPROBE", .Caption = "MP", .Width = 28, .ReadOnly = true, .Band = 2},
        {.FieldName = "P_STATUS", .Caption = "St.", .Width = 40, .Band = 2},
        {.FieldName = "P_BKZ", .Caption = "KZ", .Width = 28, .Band = 2, .Key = true},
        {.FieldName = "P_BGR", .Caption = "GR", .Width = 28, .Band = 2, .Key = true},
        {.FieldName = "FEHLER", .Caption = "Fehler", .Width = 220, .Band = 3},
        {.FieldName = "BARCODE", .Caption = "Barcode", .Width = 70, .Band = 4},
        {.FieldName = "PNR_TW", .Caption = "PNr-TW", .Width = 50, .Band = 5},
        {.FieldName = "VMMENGE", .Caption = "V", .Width = 55, .ReadOnly = true, .Band = 6},
        {.FieldName = "MMENGE", .Caption = "M-Menge", .Width = 60, .Band = 6},
        {.FieldName = "MMENGE_BKZ", .Caption = "KZ", .Width = 28, .Band = 6, .Key = true},
        {.FieldName = "MMENGE_BGR", .Caption = "GR", .Width = 28, .Band = 6, .Key = true},
        {.FieldName = "BATCH_LABOR", .Caption = "Batch-Labor", .Width = 110, .Band = 7},
        {.FieldName = "PNR_LAB", .Caption = "PNr-Lab", .Width = 50, .Band = 8},
    },
    kTourBearbFirstValueBand, kTourBearbValueBands, {{"VKEIME_O", "V"}, {"VKEIME_O1", "V"}, {"VKEIME_O2", "V"}});

// the header row; its keys and the sampling days read for the caption are not shown
const kvui::TkvFieldTable kTourBearbKopfFields = {
    {.FieldName = "ID", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "TWAGEN", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "BATCH_TW", .Caption = "Batch-Tankwagen", .DataType = ftString, .Size = 30, .ReadOnly = true},
    {.FieldName = "TOUR", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "TOUR_NR", .Caption = "Tour", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "TOUR_S", .Caption = "Status", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "PDATUM", .Caption = "P-Datum", .DataType = ftString, .Size = 30, .ReadOnly = true},
    {.FieldName = "VPDATUM", .DataType = ftDateTime, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "BPDATUM", .DataType = ftDateTime, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "UDATUM", .Caption = "U-Datum", .DataType = ftDate, .DisplayFormat = "dd.mm.yy", .ReadOnly = true},
    {.FieldName = "FAHRER", .Caption = "Fahrer", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "FAHRZEUG", .Caption = "Fahrzeug", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "MOLKEREI", .Caption = "Molkerei", .DataType = ftInteger, .Editor = TkvEditorKind::None},
    // the dairy shows through its search box, number and short name
    {.FieldName = "MOLKEREI_NR", .Caption = "Molkerei", .DataType = ftInteger, .Editor = TkvEditorKind::None, .ReadOnly = true, .InGrid = false},
    {.FieldName = "PROBEN_TW", .Caption = "Anz. Proben", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "BATCHLAB", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "BATCH_LABOR", .Caption = "Labordatei", .DataType = ftString, .Size = 30, .ReadOnly = true},
    {.FieldName = "BATCHLAB_S", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
};

const kvui::TkvFieldTable kTourBearbMProbeFields = TkvSampleGridForm::MProbeColumns({
    "TYP", "PDATUM", "PZEIT", "UDATUM", "BATCH_TW", "TOUR", "PNR_TW", "BARCODE", "P_BKZ", "P_BGR", "MMENGE", "FETT",
    "EIW", "LAKT_FFT", "ZELLEN", "KEIME", "GPKT", "HEMM", "HARN"});

TkvSampleGridSetup tourBearbSetup()
{
    TkvSampleGridSetup s;
    s.Name = QStringLiteral("fmTourBearb");
    s.Title = QStringLiteral("Tour bearbeiten");
    s.HelpKeyword = QStringLiteral("tour_bearbeiten");
    s.Section = QString::fromLatin1(kTourBearbSection);
    s.HeaderName = QStringLiteral("pTourKopf");
    s.ToolBarName = QStringLiteral("tbUErg");
    s.GridName = QStringLiteral("vTour");
    s.FilterTabsName = QStringLiteral("tcTourFilter");
    s.LayoutTabsName = QStringLiteral("tcTourAWerte");
    s.FilterTabs = {QStringLiteral("Tour"), QStringLiteral("Mehrfachproben"), QStringLiteral("Fehler")};
    s.MehrfachText = QStringLiteral("Lieferanten Mehrfachproben");
    // The setup keeps only the addresses of these tables. They are objects at file level, so they
    // outlive the local setup that is returned by value.
    s.KopfFields = &kTourBearbKopfFields;
    s.Fields = &kTourBearbFields;
    s.MProbeFields = &kTourBearbMProbeFields;
    s.BandCaptions = TkvSampleGridForm::BandCaptions({"U-Datum", "Lieferant", "Probe", "Fehler", "Barcode", "PNr-TW", "M-Menge",
                                                      "Batch-Labor", "PNr-Lab"},
                                                     kTourBearbValueBands);
    s.PlausiFields = {"MMENGE", "FETT", "EIW", "LAKT", "FFT", "ZELLEN", "KEIME_O", "KEIME", "GPKT", "HARN", "PH"};
    // per filter tab, then the multiple samples
    s.LayoutKinds = {5, 6, 7, 8};
    // One group per entry of FilterTabs, in the same order; a new filter tab needs an entry here
    // and in LayoutKinds too.
    s.LayoutGroups = {QStringLiteral("Anzeige Tour bearbeiten - Tour"), QStringLiteral("Anzeige Tour bearbeiten - MProbe"),
                      QStringLiteral("Anzeige Tour bearbeiten - Fehler")};
    s.FocusField = QStringLiteral("PROBE");
    s.BarcodeSampleField = QStringLiteral("PROBE");
    s.BarcodeKind = 1;
    // the tour by its number and sampling days, as the header shows them
    s.Subject = [](const TMemData &kopf) {
        return kvTourText::TourText(kopf.FieldByName(QStringLiteral("TOUR_NR"))->DisplayText(), kopf.FieldByName(QStringLiteral("VPDATUM"))->Value(),
                                  kopf.FieldByName(QStringLiteral("BPDATUM"))->Value());
    };
    // The order matters: BuildActions fetches these buttons by position, 0 for deleting and 1 for
    // cancelling.
    s.LeftButtons = {QStringLiteral("btnTourDel"), QStringLiteral("btnTourStorno")};
    s.RowsSql = QStringLiteral("SELECT * FROM KVP_I_TOUR(:ID, null, 1)");
    s.ApartHints = dm_Probe::TourApartHints;
    s.ApartKeyField = QStringLiteral("PROBE");
    s.StatusField = QStringLiteral("TOUR_S");
    s.KopfMolkereiField = QStringLiteral("MOLKEREI");
    // The numbers are the tour status the rest of the code works with: RowRules treats 0 as new,
    // TourFertig saves with 2 and TourEnde writes 3.
    s.StatusTexts = {{0, QStringLiteral("Tour neu")}, {1, QStringLiteral("Tour geändert")}, {2, QStringLiteral("Tour fertig")},
                     {3, QStringLiteral("Tour verarbeitet")}};
    // dairy, tanker file, tour and laboratory file
    s.HeaderSlots = {
        {"MOLKEREI", "", "Molkerei", 0, 0, 0, "btnMolkerei"}, {"BATCH_TW", "", "Batch-Tankwagen", 0, 3}, {"TOUR_NR", "", "Tour", 0, 6},
        {"TOUR_S", "", "Status", 0, 8},     {"PDATUM", "", "P-Datum", 1, 0, 0, "btnPDatum"},          {"UDATUM", "", "U-Datum", 1, 3},
        {"FAHRER", "", "Fahrer", 1, 6},     {"FAHRZEUG", "", "Fahrzeug", 1, 8},       {"PROBEN_TW", "", "Anz. Proben", 2, 6},
        {"BATCH_LABOR", "", "Labordatei", 2, 0},
    };
    s.FirstListKind = 6;
    return s;
}

} // namespace

// Optional replacement for choosing a dairy. While it is empty, the button opens the drop-down of
// the header's search box; when set, it returns the dairy to change to, and 0 or less changes
// nothing.
std::function<int(QWidget *)> TfmTourBearb::ChooseMolkerei;

TfmTourBearb::TfmTourBearb(QWidget *owner, kv::fb::Database &db, int job, bool tourModus)
    : TkvSampleGridForm(owner, db, job, tourBearbSetup()), tourModus_(tourModus)
{
    // Build runs in this constructor's body, when tourModus_ is already initialised; BuildActions
    // reads it to choose the action behind btnFertig. From within a base constructor, virtual
    // calls would not reach the methods of this class.
    Build();
}

TfmTourBearb::~TfmTourBearb() = default;

std::array<QStringList, 3> TfmTourBearb::LayoutFields() const
{
    // built-in layouts "Alle", "Inh.", "Keime"; their item name is the list kind of the print
    static const QStringList inhalt = {"FETT", "EIW", "LAKT_FFT", "FFT", "GPKT", "FW", "HARN", "PH", "FFS", "CASEIN", "ZS", "TEMP"};
    static const QStringList keime = {"ZELLEN", "KEIME_O", "KEIME", "HEMM", "BS", "STK", "CLOST", "COLI"};
    QStringList alle, kopf, inh, kei;
    for (const kvui::TkvColumn &c : Grid()->Model()->Columns()) {
        alle << c.FieldName;
        // Columns of the fixed bands go into kopf and so appear in all three layouts.
        if (c.Band < kTourBearbFirstValueBand) {
            kopf << c.FieldName;
            continue;
        }
        // Maps a value column back to its band entry: band 11 minus 9 is index 2, the third value
        // band. Matching goes by the field of the band and not of the column, so side columns in a
        // band follow their main value. A band named in neither list shows up in "Alle" only.
        const QString field = QString::fromLatin1(kTourBearbValueBands[c.Band - kTourBearbFirstValueBand].Field);
        if (inhalt.contains(field))
            inh << c.FieldName;
        if (keime.contains(field))
            kei << c.FieldName;
    }
    return {alle, kopf + inh, kopf + kei};
}

// Druck exists only once BuildActions has run. Until then the kind is just remembered, and Print
// hands it over again before it prints.
void TfmTourBearb::LayoutChosen(int listKind)
{
    listenArt_ = listKind;
    if (Druck)
        Druck->SetListenArt(listenArt_);
}

void TfmTourBearb::PrepareFields()
{
    // Two search boxes are set up, one for the header row and one for the grid rows. Both use the
    // window's database and transaction, so lookups see changes that are not yet committed.
    sbKopf.SetDatabase(&Db(), &Tr());
    sbKopf.SetDataSet(&Kopf());
    AddAdresse(sbKopf, QStringLiteral("MOLKEREI"), TKVAdresse::adMolkerei);
    sbKopf.AssignFields(&Kopf());
    // LoadHeader writes this field as well. Without the kopfLaden_ test each load would be taken
    // for a choice by the user and start ChangeMolkerei, which loads again. An emptied field names
    // no dairy and is ignored.
    Kopf().FieldByName(QStringLiteral("MOLKEREI"))->OnChange = [this](TField &f) {
        if (kopfLaden_ || f.IsNull())
            return;
        // after the search box has finished writing the field: the change reloads the header
        const int m = f.AsInteger();
        // The dairy number is copied into the call because the field may have changed by the time
        // it runs. With this window as the timer's context, Qt drops the call if the window is
        // destroyed first.
        QTimer::singleShot(0, this, [this, m] { kvui::Guarded([&] { ChangeMolkerei(m); }); });
    };

    sbTour.SetDatabase(&Db(), &Tr());
    sbTour.SetDataSet(&Rows());
    AddAdresse(sbTour, QStringLiteral("LIEF_MOLK"), TKVAdresse::adLieferant);
    hvsFIBSearchBox_ui::AddKeyFields(sbTour, kTourBearbFields);
    sbTour.AssignFields(&Rows());
}

// Built from the current header on each call, so a changed dairy or status counts from the next
// call on. Only status 0 makes the rows count as new.
dm_Probe::TRowRules TfmTourBearb::RowRules() const
{
    dm_Probe::TRowRules r;
    r.Molkerei = Kopf().FieldByName(QStringLiteral("MOLKEREI"))->AsInteger();
    r.DairyRules = tourModus_;
    r.Neu = CurrentStatus() == 0;
    return r;
}

// ---- header ---------------------------------------------------------------------------------

QWidget *TfmTourBearb::HeaderWidget(const TkvHeaderSlot &slot)
{
    // Only the dairy gets a widget of its own, which is why its entry in kTourBearbKopfFields has
    // no editor; for the other slots null is returned. qstrcmp compares the text, not the
    // pointers.
    if (qstrcmp(slot.Field, "MOLKEREI") != 0)
        return nullptr;
    // the dairy search box: number and short name; typing or the button chooses another
    edMolkerei = hvsFIBSearchBox_ui::CreateEdit(*sbKopf.ItemOf(QStringLiteral("MOLKEREI")), dsKopf(), pKopf());
    edMolkerei->setObjectName(QStringLiteral("edMolkerei"));
    return edMolkerei;
}

void TfmTourBearb::FinishHeader(QGridLayout *kopf, QBoxLayout *)
{
    // Both buttons come from the names given in HeaderSlots, so those two slots must keep their
    // button entry.
    btnMolkerei = HeaderButton(QStringLiteral("MOLKEREI"));
    btnPDatum = HeaderButton(QStringLiteral("PDATUM"));
    const auto tool = [this](const char *name) {
        auto *b = new QToolButton(pKopf());
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnLabor = tool("btnLabor");
    btnAuswLabor = tool("btnAuswLabor");
    auto *lab = new QHBoxLayout;
    lab->addWidget(btnLabor);
    lab->addWidget(btnAuswLabor);
    lab->addStretch();
    // Row 2, columns 2 and 3: the two buttons stand between the slot for the laboratory file at
    // column 0 and the sample count at column 6. The status label takes columns 8 and 9 of the
    // same row.
    kopf->addLayout(lab, 2, 2, 1, 2);
    lStatus = new QLabel(pKopf());
    lStatus->setObjectName(QStringLiteral("lStatus"));
    kopf->addWidget(lStatus, 2, 8, 1, 2);
    kopf->setColumnStretch(4, 1);
}

// ---- actions --------------------------------------------------------------------------------

void TfmTourBearb::BuildActions()
{
    // QList::value returns null for a missing position instead of failing as an index would.
    btnTourDel = LeftButtons().value(0);
    btnTourStorno = LeftButtons().value(1);
    const auto always = [] { return true; };
    // Available without any change as long as the tour is not finished: a tour with status 0 can
    // be finished as it stands, while one with status 2 needs a modification first.
    AddAction(acTourFertig, QStringLiteral("Fertig"), QStringLiteral("Tour Fertig"), true,
              [this] { return Modified() || CurrentStatus() != 2; }, [this] { TourFertig(); });
    // abschliessbar_ comes from the last pass over the rows by RecalcBegin and RecalcRow.
    AddAction(acTourEnde, QStringLiteral("Tour abschließen"), {}, true, [this] { return abschliessbar_; }, [this] { TourEnde(); });
    AddAction(acTourStorno, QStringLiteral("Tour stornieren"), QStringLiteral("Tour stornieren und fertig setzen"), true,
              [this] { return NoneTakenOver(); }, [this] { TourStorno(); });
    AddAction(acTourDel, QStringLiteral("Tour löschen"), {}, true, [this] { return NoneTakenOver(); }, [this] { TourDel(); });
    AddAction(acAuswMolkerei, QStringLiteral("..."), QStringLiteral("Auswahl Molkerei"), true, always, [this] {
        kvui::Guarded([this] {
            if (!ChooseMolkerei) {
                chooseMolkerei();
                return;
            }
            if (const int m = ChooseMolkerei(this); m > 0)
                ChangeMolkerei(m);
        });
    });
    // The first sampling day of the tour is handed to the prompt; an invalid day coming back
    // leaves the tour as it is.
    AddAction(acAuswPDatum, QStringLiteral("..."), QStringLiteral("Auswahl P-Datum für gesamte Tour"), true, [this] { return NoneTakenOver(); }, [this] {
        if (const QDate day = AskDay(1, *Kopf().FieldByName(QStringLiteral("VPDATUM"))); day.isValid())
            ChangePDatum(day);
    });
    // the laboratory-file windows come with the batch windows; the messages are posted already
    AddAction(acBatchLab, QStringLiteral("..."), QStringLiteral("Labordatei anzeigen"), true, [this] {
        const TField *s = Kopf().FieldByName(QStringLiteral("BATCHLAB_S"));
        return !Kopf().FieldByName(QStringLiteral("BATCHLAB"))->IsNull() && !s->IsNull() && s->AsInteger() < 9;
    }, [this] {
        kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_LABORWERTE, Kopf().FieldByName(QStringLiteral("BATCHLAB"))->AsInteger(), 1);
    });
    AddAction(acAuswBatchLab, QStringLiteral("..."), QStringLiteral("Auswahl Labordatei anzeigen"), true, always,
              [] { kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_AUSW_LABBATCH, 2, 0); });
    // Created before the toolbar is filled, because the print button is made by this object. The
    // callback saves pending rows first and passes on the same transaction, so the printout
    // includes changes not yet committed.
    Druck = new TkvTourDruck(this, Job());
    Druck->DoPrint = [this](int liste, bool design) {
        kvui::Guarded([&] {
            // the print reads the rows in the window's transaction
            SavePending();
            dm_PR_Proben::PrintTour(Id(), FilterTab(), liste, 1, &Tr(), design);
        });
    };
    AddAction(acBatchLabor_Add, QStringLiteral("zuordnen"), QStringLiteral("Zuordnung Labordaten"), true, [this] { return Rows().Active(); },
              [this] { BatchLaborAdd(); });
    // Depends on the current row, which must have neither a linked laboratory sample nor a result.
    // Separating, by contrast, depends on the selection.
    AddAction(acBatchLabor_AuswProbe, QStringLiteral("auswählen"), {}, true, [this] {
        return Rows().Active() && !Rows().IsEmpty() && Rows().FieldByName(QStringLiteral("BATCHPROBE"))->IsNull() &&
               Rows().FieldByName(QStringLiteral("UERGEBNIS"))->IsNull();
    }, [this] { BatchLaborAuswProbe(); });
    AddAction(acBatchLabor_Del, QStringLiteral("trennen"), QStringLiteral("Zuordnung Labordaten aufheben"), true,
              [this] { return !SelectedRows().isEmpty(); }, [this] { UnbindLaborwerte(); });

    AddToolActions({acProbe_Edit(), acWert_Ruecksetzen(), acWert_SProbe(), acWert_Storno(), acWert_Del(), acHemmstoff()});
    auto *labMenu = new QMenu(QStringLiteral("Labordaten"), this);
    // The value 1 marks the menu for SetInfomodus, which makes actions with this mark visible
    // again when the info mode is switched off.
    labMenu->menuAction()->setProperty("kvTag", 1);
    labMenu->addActions({acBatchLabor_Add, acBatchLabor_AuswProbe, acBatchLabor_Del});
    ToolBar()->addAction(labMenu->menuAction());
    ToolBar()->addActions({acInfoLieferant(), acFindBarcode()});
    ToolBar()->addWidget(Druck->CreateButton(ToolBar()));
    // the parts by name, as the tests find them
    const std::pair<QObject *, const char *> parts[] = {
        {acTourFertig, "acTourFertig"},     {acTourEnde, "acTourEnde"},   {acTourStorno, "acTourStorno"},
        {acTourDel, "acTourDel"},           {acAuswPDatum, "acAuswPDatum"}, {acBatchLabor_Add, "acBatchLabor_Add"},
        {acBatchLabor_AuswProbe, "acBatchLabor_AuswProbe"}, {acBatchLabor_Del, "acBatchLabor_Del"}, {Druck, "Druck"}};
    for (const auto &[part, name] : parts)
        part->setObjectName(QString::fromLatin1(name));
    Grid()->View()->addActions({acProbe_Edit(), acWert_Ruecksetzen(), acWert_SProbe(), acWert_Storno(), acWert_Del(), acHemmstoff(),
                               labMenu->menuAction(), acInfoLieferant(), acFindBarcode()});

    // The same button does different work by mode: with tourModus_ it finishes the tour with
    // status 2, otherwise it closes the tour with status 3.
    kvui::BindButton(btnFertig(), tourModus_ ? acTourFertig : acTourEnde);
    kvui::BindButton(btnTourDel, acTourDel);
    kvui::BindButton(btnTourStorno, acTourStorno);
    // The first pair spells out its type because the loop deduces the list's type from it; the
    // other braced pairs are converted to that type.
    for (auto [b, a] : {std::pair<QToolButton *, QAction *>{btnMolkerei, acAuswMolkerei}, {btnPDatum, acAuswPDatum},
                        {btnLabor, acBatchLab}, {btnAuswLabor, acAuswBatchLab}})
        kvui::BindButton(b, a);
}

// Fallback when ChooseMolkerei is empty. It only opens the list; the choice arrives through the
// change handler of the MOLKEREI field. If the editor is missing or of another class, the cast
// gives null and nothing happens.
void TfmTourBearb::chooseMolkerei()
{
    if (auto *e = qobject_cast<TkvSearchPopupEdit *>(edMolkerei))
        e->DropDown();
}

// ---- loading --------------------------------------------------------------------------------

void TfmTourBearb::LoadHeader()
{
    // Marks the header as loading so that the handler of MOLKEREI stays quiet. The scope guard
    // clears the mark on leaving, also when the query throws; otherwise later choices of a dairy
    // would be ignored.
    kopfLaden_ = true;
    const auto done = qScopeGuard([this] { kopfLaden_ = false; });
    LoadKopf(QStringLiteral("select MOLKEREI, MOLKEREI_NR, VPDATUM, BPDATUM, UDATUM, BATCH_TW, TOUR, TOUR_NR, TOUR_S, FAHRER, FAHRZEUG, "
                            "PROBEN_TW, BATCHLAB, BATCH_LABOR, BATCHLAB_S from KVP_I_TWAGEN_KOPF(:ID,1)"),
             [this] {
                 // The query delivers no PDATUM; the text shown there is composed from the first
                 // and last sampling day.
                 Kopf().FieldByName(QStringLiteral("PDATUM"))
                     ->SetAsString(kvTourText::PDatumText(Kopf().FieldByName(QStringLiteral("VPDATUM"))->Value(),
                                                           Kopf().FieldByName(QStringLiteral("BPDATUM"))->Value()));
             });
    // Remembers the dairy as loaded. ChangeMolkerei compares with it and so skips a choice that
    // changes nothing.
    kopfMolkerei_ = Kopf().FieldByName(QStringLiteral("MOLKEREI"))->AsInteger();
    // the supplier texts of the grid by the tour's dairy
    sbTour.SetMolkerei(kopfMolkerei_);
    // a dairy that takes over the fat-free dry matter sees it instead of lactose
    SetLaktMode(!Probe().IsUebernahmeArt(kopfMolkerei_, 4));
}

void TfmTourBearb::RecalcBegin()
{
    // Starts from true and RecalcRow can only take it away, so a tour without rows may be closed.
    abschliessbar_ = true;
}

void TfmTourBearb::RecalcRow(const TDataSet &row)
{
    // One row with a laboratory file in state 8 or lower is enough to block closing the tour. Rows
    // with states 9 and null leave it possible; a further row with state 5 blocks it.
    const TField *s = row.FieldByName(QStringLiteral("BATCHLAB_S"));
    if (!s->IsNull() && s->AsInteger() <= 8)
        abschliessbar_ = false;
}

// Info mode reduces the window to viewing. Switching it off binds the cancel button again and
// shows the actions marked with kvTag 1, which are searched among all descendants of the window.
void TfmTourBearb::SetInfomodus(bool on)
{
    infomodus_ = on;
    if (on) {
        ShowOnly(QStringLiteral("Tour - Info"));
    } else {
        kvui::BindButton(btnAbbrechen(), acAbbrechen());
        for (QAction *a : findChildren<QAction *>())
            if (a->property("kvTag").toInt() == 1)
                a->setVisible(true);
    }
    // All four buttons are hidden in info mode. Switching it off shows three of them again and
    // leaves btnLabor as it is.
    for (QToolButton *b : {btnMolkerei, btnPDatum, btnLabor, btnAuswLabor})
        if (b != btnLabor || on)
            b->setVisible(!on);
}

// ---- saving and tour actions ----------------------------------------------------------------

QString TfmTourBearb::tourNr() const
{
    return Kopf().FieldByName(QStringLiteral("TOUR_NR"))->AsString();
}

// Writes the samples and then the tour status, without a commit of its own. The status is written
// even when no row is pending, so finishing an unchanged tour still takes effect.
void TfmTourBearb::SaveRows(int status)
{
    if (Pending()) {
        dm_Probe::TSaveTables tables;
        tables.Db = &Db();
        tables.Tr = &Tr();
        tables.Job = Job();
        // Rows that already have a result are skipped, so their samples are not overwritten. The
        // loop moves the dataset's current row to the end and does not restore it.
        for (Rows().First(); !Rows().Eof(); Rows().Next())
            if (Rows().FieldByName(QStringLiteral("UERGEBNIS"))->IsNull())
                dm_Probe::SaveProbe(tables, tourModus_, Rows());
    }
    // refused when a takeover locked or processed the tour meanwhile
    kvTouren::WriteTourStatus(Db(), Tr(), Id(), status, Job());
}

bool TfmTourBearb::TourFertig()
{
    return SaveAndClose(2);
}

// The question must contain %1, which is replaced by the tour number.
bool TfmTourBearb::tourNrConfirm(const QString &question)
{
    return HVS_Str::YesNoQuestion(question.arg(tourNr()), true);
}

bool TfmTourBearb::TourEnde()
{
    // Tests the same flag as the action, so a direct call obeys the rule too. The flag comes
    // first, which means no question appears for a tour that cannot be closed.
    if (!abschliessbar_ || !tourNrConfirm(QStringLiteral("Tour \"%1\" wirklich abschließen?")))
        return false;
    // the pending marks go with the state in one commit, as the batch editor closes its batch
    return CommitAndClose([&] {
        SavePending();
        kvTouren::WriteTourStatus(Db(), Tr(), Id(), 3, Job());
    });
}

bool TfmTourBearb::TourDel()
{
    if (!NoneTakenOver() || !tourNrConfirm(QStringLiteral("Tour \"%1\" wirklich löschen?")))
        return false;
    // One tour goes in, so any count other than 1 means it was kept. The exception then names the
    // tour to the user and ends the step before it can count as done.
    return CommitAndClose([&] {
        // the same rules as the tour list: a result or a takeover keeps the tour
        if (kvTouren::DeleteTours(Db(), Tr(), {Id()}) != 1)
            throw EkvExceptionEingabe(this, kvTouren::NotEditableText(tourNr()));
    });
}

bool TfmTourBearb::TourStorno()
{
    if (!NoneTakenOver() || !tourNrConfirm(QStringLiteral("Tour \"%1\" wirklich stornieren?")))
        return false;
    // Moves the current cell to the supplier column, the field also given to MarkRows below.
    // CurrentRow may be negative when no row is current, hence the lower limit of 0; without that
    // column the step is left out.
    if (const int c = Grid()->Model()->ColumnOfField(QStringLiteral("LIEF_MOLK")); c >= 0)
        Grid()->View()->setCurrentIndex(Grid()->IndexOf(qMax(0, Grid()->Model()->CurrentRow()), c));
    // every row of the grid without a result, selected or not, as a whole sample
    QList<int> rows;
    for (int r = 0; r < Grid()->Model()->rowCount(); ++r)
        if (OhneErgebnis(r))
            rows << r;
    const bool changed = MarkRows(6, rows, QStringLiteral("LIEF_MOLK"));
    // If no row was marked, the method stops here and the status stays as it was. Otherwise
    // TourFertig follows, so marking the samples and finishing the tour belong together.
    if (!changed)
        return false;
    return TourFertig();
}

// Changes the dairy of the whole tour in the database and reloads the window from there. Both ways
// of choosing end here: the change handler of the header field and the ChooseMolkerei function.
bool TfmTourBearb::ChangeMolkerei(int molkerei)
{
    // Besides numbers that are no dairy, this stops a choice equal to the loaded dairy, which
    // would cost a procedure call and a reload for nothing.
    if (molkerei <= 0 || molkerei == kopfMolkerei_)
        return false;
    const bool ok = kvui::Guarded([&] {
        kv::fb::Statement q(Db(), Tr(), QStringLiteral("execute procedure KVP_EDIT_TOUR_MOLK(:TOUR, :MOLKEREI)"));
        q.param(QStringLiteral("TOUR")).setInteger(Id());
        q.param(QStringLiteral("MOLKEREI")).setInteger(molkerei);
        q.execute();
        // The reload reads in the same transaction and therefore sees the new dairy. It also
        // brings kopfMolkerei_ up to date through LoadHeader.
        Load(Id(), 0, true);
    });
    // There is no commit here, so the change still has to be saved. Being marked as modified also
    // makes acTourFertig available for a tour that already has status 2.
    if (ok)
        SetModified(true);
    return ok;
}

bool TfmTourBearb::ChangePDatum(const QDate &day)
{
    if (!NoneTakenOver())
        return false;
    return HandOver([&] {
        // A refusal leaves by exception, so the step returns normally only when the tour was given
        // its new day.
        if (!kvTouren::RedateTour(Db(), Tr(), Id(), day, Probe().DiffProbenahme))
            throw kv::EAbort();
        return true;
    });
}

// ---- sample actions -------------------------------------------------------------------------

bool TfmTourBearb::UnbindLaborwerte()
{
    // Works on all selected rows, whereas choosing a laboratory sample concerns the current row
    // alone. The clearing itself is done row by row in the callback.
    return UnbindRows(SelectedRows(), TkvSampleSums::Values | TkvSampleSums::PreValues,
                      [](TDataSet &row) { kvTourBearb::ClearLaborwerte(row); });
}

bool TfmTourBearb::BatchLaborAdd()
{
    // The dialog receives this window's transaction, so what it writes is committed or rolled back
    // together with the other changes to the tour.
    return HandOver([this] {
        return fm_ProbenZuordnen::Execute(Id(), Kopf().FieldByName(QStringLiteral("BATCHLAB"))->AsInteger(), true, &Tr());
    });
}

bool TfmTourBearb::BatchLaborAuswProbe()
{
    if (!Rows().Active() || Rows().IsEmpty())
        return false;
    // Read before the dialog opens, while the current row is still the chosen one. The number goes
    // to the dialog and also to HandOver.
    const int probe = Rows().FieldByName(QStringLiteral("PROBE"))->AsInteger();
    return HandOver([&] {
        return fm_ProbeAuswaehlen::Execute(probe, Kopf().FieldByName(QStringLiteral("BATCHLAB"))->AsInteger(), true, &Tr()) > 0;
    }, probe);
}

void TfmTourBearb::Print(bool design)
{
    Druck->SetListenArt(listenArt_);
    Druck->Print(design);
}

namespace fm_TourBearb {

// Returns true only when the window was closed with mrOk; without a database module or with a tour
// number of 0 or less no window opens. Info mode is set before loading.
bool Execute(int tour, bool readOnly)
{
    if (!dmDB || tour <= 0)
        return false;
    return hvs_tools::ShowModalAndFree<TfmTourBearb>(
               [&](TfmTourBearb &form) {
                   if (readOnly)
                       form.SetInfomodus(true);
                   form.Load(tour, 0, true);
                   form.setWindowState(form.windowState() | Qt::WindowMaximized);
               },
               nullptr, dmDB->db, dmDB->GetAnmeldung(1), dmDB->TourModus) == mrOk;
}

} // namespace fm_TourBearb
