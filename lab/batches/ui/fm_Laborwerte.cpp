#include "lab/batches/ui/fm_Laborwerte.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "database/ui/kvKeyFields.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvsCxListe.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "lab/batches/kvLaborwerte.h"
#include "lab/samples/dm_Probe.h"
#include "lab/samples/ui/dm_Probe_grid.h"
#include "lab/tours/ui/fm_ProbeAuswaehlen.h"
#include "lab/tours/ui/fm_ProbenZuordnen.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"
#include "printing/lists/dm_Liste.h"
#include "printing/lists/ui/dm_Liste_ui.h"
#include "printing/lists/ui/fm_NeueListe.h"
#include "printing/modules/dm_PR_Proben.h"

#include <QBoxLayout>
#include <QLabel>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

using kvui::TkvEditorKind;

namespace {

const char *const kLaborwerteSection = "Bearbeiten Laborbatch";

// the value bands after "PNr-Lab"
const std::vector<TkvValueBand> kLaborwerteValueBands = TkvSampleGridForm::ValueBands({"FFT"});
constexpr int kLaborwerteFirstValueBand = 13;

// The ids, the kind and the barcode's time mark are read with the rows but are no columns: the
// layouts never show them.
const kvui::TkvFieldTable kLaborwerteFields = TkvSampleGridForm::ValueBandColumns(
    {
        {.FieldName = "PROBE", .Caption = "Probe", .Editor = TkvEditorKind::None, .Width = 50, .ReadOnly = true, .InGrid = false, .Band = 0},
        {.FieldName = "UERGEBNIS", .ReadOnly = true, .InGrid = false, .Band = 0},
        {.FieldName = "LFDNR", .Caption = "Nr.", .Width = 34, .ReadOnly = true, .Band = 0},
        {.FieldName = "BATCHPROBE", .Caption = "Batchprobe", .Editor = TkvEditorKind::None, .Width = 55, .ReadOnly = true, .InGrid = false, .Band = 0},
        {.FieldName = "B_STATUS", .Caption = "St.", .Width = 28, .ReadOnly = true, .Band = 0},
        {.FieldName = "MOLKEREI_ID", .Caption = "Id", .Editor = TkvEditorKind::None, .Width = 40, .ReadOnly = true, .InGrid = false, .Band = 1},
        {.FieldName = "MOLKEREI", .Caption = "Molkerei", .Width = 48, .ReadOnly = true, .Band = 1},
        {.FieldName = "TOUR_ID", .Caption = "Id", .Editor = TkvEditorKind::None, .Width = 40, .ReadOnly = true, .InGrid = false, .Band = 2},
        {.FieldName = "TOUR", .Caption = "Tour", .Width = 38, .ReadOnly = true, .Band = 2},
        {.FieldName = "FAHRER", .Caption = "Fahrer", .Width = 40, .ReadOnly = true, .Band = 2},
        {.FieldName = "FAHRZEUG", .Caption = "Fahrzeug", .Width = 48, .ReadOnly = true, .Band = 2},
        {.FieldName = "PDATUM", .Caption = "P-Datum", .Width = 62, .DisplayFormat = "dd.mm.yy", .ReadOnly = true, .Band = 3},
        {.FieldName = "PZEIT", .Caption = "P-Zeit", .Width = 44, .DisplayFormat = "hh:nn", .ReadOnly = true, .Band = 3},
        {.FieldName = "UDATUM", .Caption = "U-Datum", .Width = 62, .DisplayFormat = "dd.mm.yy", .ReadOnly = true, .Band = 4},
        {.FieldName = "MPROBE", .Caption = "MP", .Width = 28, .ReadOnly = true, .Band = 5},
        {.FieldName = "LIEF_MOLK", .Caption = "Mitgl.", .Width = 55, .Band = 5},
        {.FieldName = "LIEFERANT_ID", .Caption = "Id", .Editor = TkvEditorKind::None, .Width = 40, .ReadOnly = true, .InGrid = false, .Band = 5},
        {.FieldName = "ORG_LNR", .Caption = "Org. Nr.", .Width = 55, .ReadOnly = true, .Band = 5},
        {.FieldName = "LIEFERANT", .ReadOnly = true, .InGrid = false, .Band = 5},
        {.FieldName = "AART", .Caption = "AArt", .Editor = TkvEditorKind::None, .Width = 34, .ReadOnly = true, .InGrid = false, .Band = 5},
        {.FieldName = "P_STATUS", .Caption = "St.", .Width = 40, .ReadOnly = true, .Band = 6},
        {.FieldName = "P_BKZ", .Caption = "KZ", .Width = 28, .Band = 6, .Key = true},
        {.FieldName = "P_BGR", .Caption = "GR", .Width = 28, .Band = 6, .Key = true},
        {.FieldName = "FEHLER", .Caption = "Fehler", .Width = 220, .ReadOnly = true, .Band = 7},
        {.FieldName = "BARCODE_ID", .ReadOnly = true, .InGrid = false, .Band = 8},
        {.FieldName = "BARCODE", .Caption = "Barcode", .Width = 70, .ReadOnly = true, .Band = 8},
        {.FieldName = "BARCODE_KZEIT", .Caption = "KZ", .Editor = TkvEditorKind::None, .Width = 28, .ReadOnly = true, .InGrid = false, .Band = 8},
        {.FieldName = "BATCH_TW", .Caption = "Batch-Tankwagen", .Width = 100, .ReadOnly = true, .Band = 9},
        {.FieldName = "TWAGEN", .Caption = "Id", .Editor = TkvEditorKind::None, .Width = 40, .ReadOnly = true, .InGrid = false, .Band = 9},
        {.FieldName = "PNR_TW", .Caption = "PNr-TW", .Width = 50, .ReadOnly = true, .Band = 10},
        {.FieldName = "VMMENGE", .Caption = "V", .Width = 55, .ReadOnly = true, .Band = 11},
        {.FieldName = "MMENGE", .Caption = "M-Menge", .Width = 60, .Band = 11},
        {.FieldName = "MMENGE_BKZ", .Caption = "KZ", .Width = 28, .Band = 11, .Key = true},
        {.FieldName = "MMENGE_BGR", .Caption = "GR", .Width = 28, .Band = 11, .Key = true},
        {.FieldName = "PNR_LAB", .Caption = "PNr-Lab", .Width = 50, .ReadOnly = true, .Band = 12},
    },
    kLaborwerteFirstValueBand, kLaborwerteValueBands, {{"VKEIME_O2", "-3"}, {"VKEIME_O1", "-2"}, {"VKEIME_O", "-1"}});

// the header row; its keys, kind and counts read with it are not shown (ID_HAUPT shows as the
// label of a separated part)
const kvui::TkvFieldTable kLaborwerteKopfFields = {
    {.FieldName = "ID", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "ID_HAUPT", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "BATCH_LABOR", .Caption = "Labordatei", .DataType = ftString, .Size = 30, .ReadOnly = true},
    {.FieldName = "UDATUM", .Caption = "U-Datum", .DataType = ftDate, .DisplayFormat = "dd.mm.yy", .ReadOnly = true},
    {.FieldName = "PROBEN_LAB", .Caption = "Anz. Proben", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "BATCHLAB_S", .Caption = "Status", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "AART", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "OHNE_TW_PROBE", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "OHNE_AWERTE", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "PROBE_VERARBEITET", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
};

const kvui::TkvFieldTable kLaborwerteMProbeFields = TkvSampleGridForm::MProbeColumns({
    "TYP", "PDATUM", "PZEIT", "UDATUM", "BATCH_TW", "TOUR", "P_BKZ", "P_BGR", "BARCODE", "MMENGE", "FETT", "EIW",
    "LAKT_FFT", "ZELLEN", "KEIME", "GPKT", "HEMM", "HARN"});

TkvSampleGridSetup laborwerteSetup()
{
    TkvSampleGridSetup s;
    s.Name = QStringLiteral("fmLaborwerte");
    s.Title = QStringLiteral("Labordatei bearbeiten");
    // the file by its name and examination day, as the header shows them
    s.Subject = [](const TMemData &kopf) {
        QStringList parts;
        for (const char *f : {"BATCH_LABOR", "UDATUM"})
            if (const QString t = kopf.FieldByName(QLatin1String(f))->DisplayText(); !t.isEmpty())
                parts << t;
        return parts.join(QStringLiteral(", "));
    };
    s.HelpKeyword = QStringLiteral("labordatei_bearbeiten");
    s.Section = QString::fromLatin1(kLaborwerteSection);
    s.HeaderName = QStringLiteral("pBatchKopf");
    s.ToolBarName = QStringLiteral("tbLabBatch");
    s.GridName = QStringLiteral("vLabBatch");
    s.FilterTabsName = QStringLiteral("tcFilter");
    s.LayoutTabsName = QStringLiteral("tcAWerte");
    s.FilterTabs = {QStringLiteral("Labordaten"), QStringLiteral("Mehrfachproben"), QStringLiteral("Fehler")};
    s.MehrfachText = QStringLiteral("Mehrfachproben");
    s.MehrfachHint = QStringLiteral("Lieferanten Mehrfachproben anzeigen");
    s.SortHint = QStringLiteral("Sortieren nach ...");
    s.MProbeCaption = QStringLiteral(" Lieferanten Mehrfachproben ");
    s.KopfFields = &kLaborwerteKopfFields;
    s.Fields = &kLaborwerteFields;
    s.MProbeFields = &kLaborwerteMProbeFields;
    s.BandCaptions = TkvSampleGridForm::BandCaptions({"Nr.", "Molkerei", "Tour", "Probenahme", "U-Datum", "Lieferant", "Probe", "Fehler",
                                                      "Barcode", "Batch-Tankwagen", "PNr-TW", "M-Menge", "PNr-Lab"},
                                                     kLaborwerteValueBands);
    s.PlausiFields = {"MMENGE", "FETT", "EIW", "LAKT", "FFT", "ZELLEN", "KEIME_O", "HARN", "GPKT", "PH", "FFS"};
    // per filter tab, then the multiple samples
    s.LayoutKinds = {14, 15, 16, 17};
    // the first group's name is the one the settings have always had
    s.LayoutGroups = {QStringLiteral("Anzeige Labardatei bearbeiten - Labordatei"), QStringLiteral("Anzeige Labordatei bearbeiten - MProbe"),
                      QStringLiteral("Anzeige Labordatei bearbeiten - Fehler")};
    // the ids, kind, barcode id and time mark, raw lactose and fat-free values and the previous
    // values (those have a switch of their own) are no columns to choose; the row's number and
    // supplier always show
    s.NeverOffered = {"PROBE", "BATCHPROBE", "MOLKEREI_ID", "TWAGEN", "TOUR_ID", "LIEFERANT_ID", "AART", "BARCODE_ID",
                      "BARCODE_KZEIT", "LAKT", "LAKT_BKZ", "LAKT_BGR", "FFT", "FFT_BKZ", "FFT_BGR", "UERGEBNIS", "FEHLER"};
    // a previous value is "V" and its value's name, the older bacteria counts with a number after it
    for (const kvui::TkvFieldDef &d : kLaborwerteFields) {
        QString value = d.FieldName.mid(1);
        while (!value.isEmpty() && value.back().isDigit())
            value.chop(1);
        if (d.FieldName.startsWith(QLatin1Char('V')) && kvui::FindFieldDef(kLaborwerteFields, value))
            s.NeverOffered << d.FieldName;
    }
    s.AlwaysShown = {"LFDNR", "LIEF_MOLK", "MPROBE"};
    s.FocusField = QStringLiteral("BATCHPROBE");
    s.BarcodeSampleField = QStringLiteral("BATCHPROBE");
    s.BarcodeKind = 2;
    // the corrected germ count of a batch has no mean of its own
    s.FooterKeime = false;
    s.LeftButtons = {QStringLiteral("btnDel")};
    s.RowsSql = QStringLiteral("SELECT * FROM KVP_I_BATCH(:ID, :Umfang)");
    s.ApartHints = dm_Probe::BatchApartHints;
    s.ApartKeyField = QStringLiteral("BATCHPROBE");
    s.StatusField = QStringLiteral("BATCHLAB_S");
    s.RowMolkereiField = QStringLiteral("MOLKEREI_ID");
    s.StatusTexts = {{0, QStringLiteral("neu")}, {1, QStringLiteral("geändert")}, {8, QStringLiteral("fertig")}, {9, QStringLiteral("Ende")}};
    s.HeaderSlots = {{"BATCH_LABOR", "edBatchLabor", "Labordatei", -1, 0, 160},
                     {"UDATUM", "edUDatum", "U-Datum", -1, 0, 70, "btnUDatum"},
                     {"PROBEN_LAB", "edAnzahl", "Anz. Proben", -1, 0, 50},
                     {"BATCHLAB_S", "edStatus", "Status", -1, 0, 70}};
    s.FirstListKind = 9;
    return s;
}

} // namespace

std::function<bool(int, int, bool, kv::fb::Transaction &)> TfmLaborwerte::Zuordnung =
    [](int tour, int batch, bool tourMode, kv::fb::Transaction &tr) { return fm_ProbenZuordnen::Execute(tour, batch, tourMode, &tr); };
std::function<int(int, int, bool, kv::fb::Transaction &)> TfmLaborwerte::ProbeAuswahl =
    [](int batchProbe, int tour, bool tourMode, kv::fb::Transaction &tr) { return fm_ProbeAuswaehlen::Execute(batchProbe, tour, tourMode, &tr); };
// the export works on the editor's transaction and rows, so that unsaved changes are in its files
std::function<void(QWidget *, kv::fb::Transaction &, TDataSet &, int)> TfmLaborwerte::ZusatzExport =
    [](QWidget *owner, kv::fb::Transaction &tr, TDataSet &rows, int how) {
        kvWindowMessages::TRowsRequest r{owner, &tr, &rows};
        kvWindowMessages::Call(kvWindowMessages::TEntry::ZuAnalyseExportRows, reinterpret_cast<qintptr>(&r), how);
    };
int TfmLaborwerte::PrintAusgabe = 1;

TfmLaborwerte::TfmLaborwerte(QWidget *owner, kv::fb::Database &db, int job, bool laborModus)
    : TkvSampleGridForm(owner, db, job, laborwerteSetup()), laborModus_(laborModus)
{
    Build();
    SetMode(0);
}

TfmLaborwerte::~TfmLaborwerte() = default;

void TfmLaborwerte::BindRows(ThvsFIBQuery &q, bool shape) const
{
    q.Params().ParamByName(QStringLiteral("Umfang")).Value = shape ? 3 : mode_ == 2 ? 2 : mode_ == 4 ? 4 : 3;
}

std::array<QStringList, 3> TfmLaborwerte::LayoutFields() const
{
    // "Alle", "Inh.", "Keime" carry the print-list kinds 9, 10 and 11
    const auto withMarks = [](const QStringList &values) {
        QStringList r;
        for (const QString &v : values) {
            r << v;
            if (v != QLatin1String("FW") && v != QLatin1String("TEMP") && v != QLatin1String("TOUR") && v != QLatin1String("BARCODE") &&
                v != QLatin1String("MOLKEREI") && v != QLatin1String("FAHRER") && v != QLatin1String("FAHRZEUG") &&
                v != QLatin1String("PDATUM") && v != QLatin1String("PZEIT") && v != QLatin1String("PNR_TW") &&
                v != QLatin1String("PNR_LAB") && !v.startsWith(QLatin1String("P_")))
                r << v + QStringLiteral("_BKZ") << v + QStringLiteral("_BGR");
        }
        return r;
    };
    const QStringList always = {"LFDNR", "LIEF_MOLK", "MPROBE"};
    const QStringList alle = always + withMarks({"MOLKEREI", "FAHRER", "FAHRZEUG", "PDATUM", "PZEIT", "BARCODE", "P_STATUS", "P_BKZ",
                                                 "P_BGR", "MMENGE", "FW", "TEMP", "FETT", "EIW", "ZELLEN", "KEIME_O", "GPKT", "HEMM",
                                                 "HARN", "PH", "LAKT_FFT", "TOUR"});
    const QStringList inh = always + withMarks({"MOLKEREI", "FAHRER", "FAHRZEUG", "PDATUM", "PZEIT", "PNR_TW", "PNR_LAB", "BARCODE",
                                                "P_STATUS", "P_BKZ", "P_BGR", "MMENGE", "FW", "TEMP", "FETT", "EIW", "ZELLEN", "GPKT",
                                                "HEMM", "HARN", "PH", "LAKT_FFT", "TOUR"});
    const QStringList keime = always + withMarks({"MOLKEREI", "FAHRER", "FAHRZEUG", "PDATUM", "PZEIT", "PNR_TW", "PNR_LAB", "BARCODE",
                                                  "P_BKZ", "P_BGR", "MMENGE", "TEMP", "KEIME_O", "TOUR"});
    // the previous-value columns follow their value columns ("letzter U-Wert")
    const auto withPre = [](QStringList l) {
        for (const QString &v : QStringList(l))
            if (!v.contains(QLatin1Char('_')) || v == QLatin1String("KEIME_O") || v == QLatin1String("LAKT_FFT"))
                l << QStringLiteral("V") + v << QStringLiteral("V") + v + QLatin1Char('1') << QStringLiteral("V") + v + QLatin1Char('2');
        l << QStringLiteral("FEHLER");
        return l;
    };
    return {withPre(alle), withPre(inh), withPre(keime)};
}

void TfmLaborwerte::LayoutChosen(int listKind)
{
    // the file's print lists begin at "Alle"
    SetPrintListKind(qMax(listKind, 9));
}

void TfmLaborwerte::SetPrintListKind(int kind)
{
    if (kind == printListKind_ && listeId_ > 0)
        return;
    printListKind_ = kind;
    // the user's lists of the kind; none without the central module
    if (dmDB)
        kvui::Guarded([&] { listeId_ = dm_Liste_ui::FillProgramListMenu(*mAuswListe, kind, acDruckAuswahl, acDruckNeu); });
}

void TfmLaborwerte::PrepareFields()
{
    if (TField *m = Rows().FindField(QStringLiteral("MOLKEREI")))
        m->OnGetText = [](TField &f, QString &text, bool) { text = f.IsNull() ? QString() : kvTools::NummerText(f.AsInteger(), 0); };
    // the membership shows as its supplier number
    Rows().FieldByName(QStringLiteral("LIEF_MOLK"))->OnGetText = [this](TField &f, QString &text, bool) {
        const TField *nr = Rows().FindField(QStringLiteral("LIEFERANT"));
        text = f.IsNull() || !nr || nr->AsInteger() <= 0 ? QString() : QString::number(nr->AsInteger());
    };
    // marks and reasons show their keys, as the mark dialog names them
    sbLabBatch.SetDatabase(&Db(), &Tr());
    sbLabBatch.SetDataSet(&Rows());
    hvsFIBSearchBox_ui::AddKeyFields(sbLabBatch, kLaborwerteFields);
    sbLabBatch.AssignFields(&Rows());
}

dm_Probe::TRowRules TfmLaborwerte::RowRules() const
{
    // the dairy is each row's own
    dm_Probe::TRowRules r;
    r.DairyRules = laborModus_;
    r.Neu = CurrentStatus() == 0;
    return r;
}

void TfmLaborwerte::FinishHeader(QGridLayout *, QBoxLayout *kopf)
{
    btnUDatum = HeaderButton(QStringLiteral("UDATUM"));
    lGetrennterDatenteil = new QLabel(QStringLiteral("zurückgestellte Labordaten"), pKopf());
    lGetrennterDatenteil->setObjectName(QStringLiteral("lGetrennterDatenteil"));
    lGetrennterDatenteil->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    lGetrennterDatenteil->setVisible(false);
    kopf->addWidget(lGetrennterDatenteil);
    kopf->addStretch();
}

void TfmLaborwerte::BuildActions()
{
    btnDel = LeftButtons().value(0);
    AddAction(acLabBatchFertig, QStringLiteral("Fertig"), QStringLiteral("Labordatei Fertig"), true,
              [this] { return Modified() || CurrentStatus() != 8; }, [this] { Fertig(); });
    AddAction(acLabBatchEnde, QStringLiteral("Batch abschließen"), {}, true, [this] { return AllToursDone; }, [this] { BatchEnde(); });
    AddAction(acLaborBatchDel, QStringLiteral("Labordatei löschen"), {}, true, [this] { return NoneTakenOver() && !separatedPart_; },
              [this] { BatchDel(); });
    AddAction(acAuswUDatum, QStringLiteral("..."), QStringLiteral("Auswahl U-Datum für gesamte Labordatei"), true,
              [this] { return NoneTakenOver(); }, [this] {
                  if (const QDate day = AskDay(2, *Kopf().FieldByName(QStringLiteral("UDATUM"))); day.isValid())
                      ChangeUDatum(day);
              });
    AddAction(acBGR_setzen, QStringLiteral("Bearbeitungsgrund eintragen"), {}, true, [this] { return Markable(); }, [this] { SetMarks(0); });
    SetActionKey(acBGR_setzen, QKeySequence(Qt::ControlModifier | Qt::Key_G));
    const auto currentRow = [this]() -> bool { return Rows().Active() && !Rows().IsEmpty(); };
    AddAction(acTWTour_Add, QStringLiteral("zuordnen"), QStringLiteral("Zuordnung Tour"), true, [] { return bool(Zuordnung); },
              [this] { Zuordnen(); });
    AddAction(acTWTour_AuswProbe, QStringLiteral("auswählen"), {}, true, [this, currentRow] {
        return ProbeAuswahl && currentRow() && Rows().FieldByName(QStringLiteral("PROBE"))->IsNull();
    }, [this] { Auswaehlen(); });
    AddAction(acTWTour_Del, QStringLiteral("trennen"), QStringLiteral("Zuordnung Tour aufheben"), true, [this, currentRow] {
        return currentRow() && Rows().FieldByName(QStringLiteral("UERGEBNIS"))->IsNull();
    }, [this] { SeparateTour(); });
    // the export of additional analyses comes with its own window
    AddAction(acZusatzanzeige, QStringLiteral("Zusatzanalysedatei"), QStringLiteral("Export Zusatzanalysedatei"), false,
              [] { return ZusatzExport && kvWindowMessages::IsRegistered(kvWindowMessages::TEntry::ZuAnalyseExportRows); },
              [this] { kvui::Guarded([this] { ZusatzExport(this, Tr(), Rows(), -1); }); });
    AddAction(acDruck, QStringLiteral("Druck"), {}, false, [this] { return listeId_ > 0; }, [this] { Print(false, false); });
    AddAction(acDruckSelect, QStringLiteral("Druck ausgewählter Proben"), {}, false,
              [this] { return listeId_ > 0 && !SelectedRows().isEmpty(); }, [this] { Print(false, true); });
    AddAction(acDruckVorlage, QStringLiteral("Druck&vorlage bearbeiten"), {}, false, [this] { return listeId_ > 0; },
              [this] { Print(true, false); });
    AddAction(acDruckAuswahl, QStringLiteral("Liste auswählen"), {}, false, [] { return true; }, [this] {
        const int liste = acDruckAuswahl->data().toInt();
        if (liste <= 0)
            return;
        listeId_ = liste;
        for (QAction *a : mAuswListe->actions())
            if (a->isCheckable())
                a->setChecked(a->data().toInt() == liste);
        if (dmDB)
            dm_Liste::GetListeModule()->SetUserProgramList(printListKind_, liste, Job());
        Print(false, false);
    });
    // a new list of the kind is chosen and opens in the layout editor
    AddAction(acDruckNeu, QStringLiteral("&neue Liste"), {}, false, [] { return dmDB != nullptr; }, [this] {
        const int neu = fm_NeueListe::Execute(printListKind_, listeId_);
        if (neu < 1)
            return;
        const int kind = printListKind_;
        printListKind_ = 0;
        SetPrintListKind(kind);
        listeId_ = neu;
        for (QAction *a : mAuswListe->actions())
            if (a->isCheckable())
                a->setChecked(a->data().toInt() == neu);
        Print(true, false);
    });

    AddToolActions({acProbe_Edit(), acBGR_setzen, acWert_Ruecksetzen(), acWert_SProbe(), acWert_Storno(), acWert_Del(), acHemmstoff()});
    mAuswListe = new QMenu(QStringLiteral("Liste auswählen"), this);
    // the parts by name, as the tests find them
    const std::pair<QObject *, const char *> parts[] = {
        {acLabBatchFertig, "acLabBatchFertig"},   {acLabBatchEnde, "acLabBatchEnde"},     {acLaborBatchDel, "acLaborBatchDel"},
        {acAuswUDatum, "acAuswUDatum"},           {acBGR_setzen, "acBGR_setzen"},         {acTWTour_Add, "acTWTour_Add"},
        {acTWTour_AuswProbe, "acTWTour_AuswProbe"}, {acTWTour_Del, "acTWTour_Del"},       {acZusatzanzeige, "acZusatzanzeige"},
        {acDruck, "acDruck"},                     {acDruckSelect, "acDruckSelect"},       {acDruckVorlage, "acDruckVorlage"},
        {acDruckAuswahl, "acDruckAuswahl"},       {acDruckNeu, "acDruckNeu"},             {mAuswListe, "mAuswListe"}};
    for (const auto &[part, name] : parts)
        part->setObjectName(QString::fromLatin1(name));
    auto *druck = new QMenu(QStringLiteral("Druck"), this);
    druck->addActions({acDruck, acDruckSelect, acDruckVorlage});
    druck->addMenu(mAuswListe);
    ToolBar()->addAction(druck->menuAction());
    ToolBar()->addActions({acInfoLieferant(), acFindBarcode(), acZusatzanzeige});
    auto *tourMenu = new QMenu(QStringLiteral("Tour"), this);
    tourMenu->menuAction()->setProperty("kvTag", 1);
    tourMenu->addActions({acTWTour_Add, acTWTour_AuswProbe});
    tourMenu->addSeparator();
    tourMenu->addAction(acTWTour_Del);
    Grid()->View()->addActions({acProbe_Edit(), tourMenu->menuAction(), acBGR_setzen, acWert_Ruecksetzen(), acWert_SProbe(), acWert_Storno(),
                              acWert_Del(), acHemmstoff(), acInfoLieferant(), acFindBarcode(), acSetupAWerte()});

    kvui::BindButton(btnFertig(), laborModus_ ? acLabBatchFertig : acLabBatchEnde);
    kvui::BindButton(btnDel, acLaborBatchDel);
    kvui::BindButton(btnUDatum, acAuswUDatum);
}

// ---- modes and loading ----------------------------------------------------------------------

void TfmLaborwerte::SetMode(int mode)
{
    if (mode > 4 || mode < 0)
        mode = 1;
    if (mode == mode_)
        return;
    mode_ = mode;
    if (mode != 1)
        return;
    ShowOnly(QStringLiteral("Labordatei - Info"));
    btnUDatum->setVisible(false);
}

QString TfmLaborwerte::batchName() const
{
    return Kopf().FieldByName(QStringLiteral("BATCH_LABOR"))->AsString();
}

void TfmLaborwerte::LoadHeader()
{
    LoadKopf(QStringLiteral("select BATCHLAB_HAUPT as ID_HAUPT, BATCHLAB_S, BATCH_LABOR, UDATUM,AART, PROBEN_LAB, OHNE_TW_PROBE, "
                            "OHNE_AWERTE, PROBE_VERARBEITET from KVP_I_BATCH_KOPF(:ID,0)"));
    separatedPart_ = !Kopf().FieldByName(QStringLiteral("ID_HAUPT"))->IsNull();
    lGetrennterDatenteil->setVisible(separatedPart_);
}

void TfmLaborwerte::RecalcBegin()
{
    AllToursDone = true;
    SetLaktMode(true);
    dairySeen_ = false;
}

void TfmLaborwerte::RecalcRow(const TDataSet &row)
{
    const TField *m = row.FieldByName(QStringLiteral("MOLKEREI_ID"));
    if (!dairySeen_ && !m->IsNull()) {
        dairySeen_ = true;
        SetLaktMode(!Probe().IsUebernahmeArt(m->AsInteger(), 4));
    }
    const TField *s = row.FieldByName(QStringLiteral("TOUR_S"));
    if (!s->IsNull() && s->AsInteger() <= 2)
        AllToursDone = false;
}

// ---- saving and batch actions ---------------------------------------------------------------

void TfmLaborwerte::BeforeSave(int targetStatus)
{
    separate_ = false;
    added_.clear();
    if (targetStatus == 8 && !separatedPart_) {
        bool ohneTour = false;
        ForEachRow([&](TDataSet &row) { ohneTour = ohneTour || row.FieldByName(QStringLiteral("TOUR_ID"))->IsNull(); });
        if (ohneTour)
            separate_ = HVS_Str::YesNoQuestion(QStringLiteral("Batchproben trennen"), true);
    }
    if (targetStatus == 8 && ZusatzExport)
        ZusatzExport(this, Tr(), Rows(), 0);
}

void TfmLaborwerte::SaveRows(int targetStatus)
{
    kvLaborwerte::TWriteBatch w;
    w.BatchId = Id();
    w.TargetStatus = targetStatus;
    w.Job = Job();
    w.SeparateNoTour = separate_;
    w.WriteRows = Pending();
    w.LaborModus = laborModus_;
    added_ = kvLaborwerte::WriteBatch(Db(), Tr(), Rows(), w);
}

void TfmLaborwerte::AfterSave(int targetStatus)
{
    if (targetStatus == 8 && !added_.isEmpty())
        HVS_Str::ShowInfo(QStringLiteral("Achtung!! Bei folgenden Labordateien '%1' musste zusätzlich der Status 'Fertig' gesetzt werden.")
                              .arg(added_.join(QLatin1Char(','))));
}

bool TfmLaborwerte::Fertig()
{
    return SaveAndClose(8);
}

bool TfmLaborwerte::BatchEnde()
{
    if (!AllToursDone || !HVS_Str::YesNoQuestion(QStringLiteral("Labordatei \"%1\" wirklich abschließen?").arg(batchName()), true))
        return false;
    // the pending rows and a separation made before go with the state in one commit
    return CommitAndClose([&] {
        SavePending();
        kvLaborwerte::WriteBatchStatus(Db(), Tr(), Id(), 9, Job());
    });
}

bool TfmLaborwerte::BatchDel()
{
    if (!NoneTakenOver() || separatedPart_ ||
        !HVS_Str::YesNoQuestion(QStringLiteral("Labordatei \"%1\" wirklich löschen?").arg(batchName()), true))
        return false;
    return CommitAndClose([&] { kvLaborwerte::DeleteBatch(Db(), Tr(), Id()); });
}

bool TfmLaborwerte::ChangeUDatum(const QDate &day)
{
    if (!NoneTakenOver())
        return false;
    const TField *u = Kopf().FieldByName(QStringLiteral("UDATUM"));
    if (!day.isValid() || (!u->IsNull() && u->AsDate() == day))
        return false;
    return HandOver([&] {
        QDate maxP;
        ForEachRow([&](TDataSet &row) {
            const TField *p = row.FieldByName(QStringLiteral("PDATUM"));
            if (!p->IsNull() && (!maxP.isValid() || p->AsDate() > maxP))
                maxP = p->AsDate();
        });
        kvLaborwerte::CheckUDatum(day, maxP, Probe().DiffProbenahme);
        kvLaborwerte::WriteUDatum(Db(), Tr(), Id(), day);
        return true;
    });
}

// ---- sample operations ----------------------------------------------------------------------

bool TfmLaborwerte::SeparateTour()
{
    QList<int> rows = SelectedRows();
    if (rows.isEmpty() && Rows().Active() && !Rows().IsEmpty()) {
        const int r = Grid()->Model()->CurrentRow();
        if (r >= 0 && OhneErgebnis(r))
            rows << r;
    }
    // what leaves with the tour sample: the previous values and the milk quantity
    return UnbindRows(rows, TkvSampleSums::PreValues | TkvSampleSums::MilkQuantity | TkvSampleSums::PreMilkQuantity,
                      [](TDataSet &row) { kvLaborwerte::ClearTourFields(row); });
}

int TfmLaborwerte::tourForAssignment() const
{
    if (Rows().Active() && !Rows().IsEmpty() && Rows().FieldByName(QStringLiteral("UERGEBNIS"))->IsNull() &&
        !Rows().FieldByName(QStringLiteral("TOUR_ID"))->IsNull())
        return Rows().FieldByName(QStringLiteral("TOUR_ID"))->AsInteger();
    for (int r = 0; r < Grid()->Model()->rowCount(); ++r) {
        const QVariant t = Grid()->Model()->RowValue(r, QStringLiteral("TOUR_ID"));
        if (OhneErgebnis(r) && t.isValid() && !t.isNull())
            return t.toInt();
    }
    return 0;
}

bool TfmLaborwerte::Zuordnen()
{
    // the list holds this batch's samples
    return Zuordnung && HandOver([this] { return Zuordnung(tourForAssignment(), Id(), false, Tr()); });
}

bool TfmLaborwerte::Auswaehlen()
{
    if (!ProbeAuswahl || !Rows().Active() || Rows().IsEmpty())
        return false;
    // a tour sample is chosen for the batch sample
    const int bp = Rows().FieldByName(QStringLiteral("BATCHPROBE"))->AsInteger();
    return HandOver([&] { return ProbeAuswahl(bp, tourForAssignment(), false, Tr()) > 0; }, bp);
}

bool TfmLaborwerte::Print(bool editLayout, bool selectedOnly)
{
    return kvui::Guarded([&] {
        std::optional<QStringList> ids;
        if (selectedOnly) {
            QStringList l;
            for (int r : SelectedRows())
                l << Grid()->Model()->RowValue(r, QStringLiteral("BATCHPROBE")).toString();
            ids = l;
        }
        SavePending();
        dm_PR_Proben::PrintLabBatch(Id(), FilterTab(), listeId_, quint8(PrintAusgabe), &Tr(), ids, mode_ == 3, editLayout);
    });
}

namespace fm_Laborwerte {

bool Execute(int batchId, unsigned mode)
{
    if (!dmDB || batchId <= 0)
        return false;
    return hvs_tools::ShowModalAndFree<TfmLaborwerte>(
               [&](TfmLaborwerte &form) {
                   form.SetMode(mode > 4 ? 1 : int(mode));
                   form.Load(batchId, 0, true);
                   form.setWindowState(form.windowState() | Qt::WindowMaximized);
               },
               nullptr, dmDB->db, dmDB->GetAnmeldung(1), !dmDB->TourModus) == mrOk;
}

} // namespace fm_Laborwerte
