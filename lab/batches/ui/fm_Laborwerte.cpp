#include "lab/batches/ui/fm_Laborwerte.h"

#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvConstSchluessel.h"
#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/kvException.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/fm_AuswDatum.h"
#include "foundation/ui/hvsCxListe.h"
#include "lab/samples/dm_Probe.h"
#include "lab/samples/ui/dm_Probe_grid.h"
#include "lab/samples/ui/fm_BKZ_setzen.h"
#include "lab/samples/ui/fm_ProbeBearb.h"
#include "lab/tours/ui/fm_ProbeAuswaehlen.h"
#include "lab/tours/ui/fm_ProbenZuordnen.h"
#include "platform/core/kv_error.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_messages.h"
#include "printing/lists/dm_Liste.h"
#include "printing/lists/ui/dm_Liste_ui.h"
#include "printing/lists/ui/fm_NeueListe.h"
#include "printing/modules/dm_PR_Proben.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using kvui::TkvEditorKind;
using kvui::TkvFieldDef;

namespace {

const char *const kLaborwerteSection = "Bearbeiten Laborbatch";

struct TLaborwerteValueBand {
    const char *Caption;
    const char *Field;
};
// the value bands after "PNr-Lab"
const TLaborwerteValueBand kLaborwerteValueBands[] = {
    {"Fett", "FETT"},   {"Eiw.", "EIW"},      {"Lakt.", "LAKT_FFT"}, {"Zellzahl", "ZELLEN"},   {"Keimzahl", "KEIME_O"},
    {"IBC", "IBC"},     {"korr. Keimz.", "KEIME"}, {"GPkt.", "GPKT"}, {"Fw", "FW"},           {"Hemm.", "HEMM"},
    {"Harn.", "HARN"},  {"BS", "BS"},         {"Strept.", "STK"},    {"ZS", "ZS"},             {"pH", "PH"},
    {"Temp.", "TEMP"},  {"Clost.", "CLOST"},  {"Coli.", "COLI"},     {"FFS", "FFS"},           {"Casein", "CASEIN"},
    {"CHCL3", nullptr},
};
const char *const kLaborwerteHeadBands[] = {"Nr.",    "Molkerei", "Tour",   "Probenahme", "U-Datum", "Lieferant", "Probe",
                                            "Fehler", "Barcode",  "Batch-Tankwagen", "PNr-TW", "M-Menge", "PNr-Lab"};
constexpr int kLaborwerteFirstValueBand = 13;

kvui::TkvFieldTable makeLaborwerteFields()
{
    kvui::TkvFieldTable t = {
        {.FieldName = "PROBE", .Caption = "Probe", .Width = 50, .ReadOnly = true, .Band = 0},
        {.FieldName = "UERGEBNIS", .ReadOnly = true, .InGrid = false, .Band = 0},
        {.FieldName = "LFDNR", .Caption = "Nr.", .Width = 34, .ReadOnly = true, .Band = 0},
        {.FieldName = "BATCHPROBE", .Caption = "Batchprobe", .Width = 55, .ReadOnly = true, .Band = 0},
        {.FieldName = "B_STATUS", .Caption = "St.", .Width = 28, .ReadOnly = true, .Band = 0},
        {.FieldName = "MOLKEREI_ID", .Caption = "Id", .Width = 40, .ReadOnly = true, .Band = 1},
        {.FieldName = "MOLKEREI", .Caption = "Molkerei", .Width = 48, .ReadOnly = true, .Band = 1},
        {.FieldName = "TOUR_ID", .Caption = "Id", .Width = 40, .ReadOnly = true, .Band = 2},
        {.FieldName = "TOUR", .Caption = "Tour", .Width = 38, .ReadOnly = true, .Band = 2},
        {.FieldName = "FAHRER", .Caption = "Fahrer", .Width = 40, .ReadOnly = true, .Band = 2},
        {.FieldName = "FAHRZEUG", .Caption = "Fahrzeug", .Width = 48, .ReadOnly = true, .Band = 2},
        {.FieldName = "PDATUM", .Caption = "P-Datum", .Width = 62, .DisplayFormat = "dd.mm.yy", .ReadOnly = true, .Band = 3},
        {.FieldName = "PZEIT", .Caption = "P-Zeit", .Width = 44, .DisplayFormat = "hh:nn", .ReadOnly = true, .Band = 3},
        {.FieldName = "UDATUM", .Caption = "U-Datum", .Width = 62, .DisplayFormat = "dd.mm.yy", .ReadOnly = true, .Band = 4},
        {.FieldName = "MPROBE", .Caption = "MP", .Width = 28, .ReadOnly = true, .Band = 5},
        {.FieldName = "LIEF_MOLK", .Caption = "Mitgl.", .Width = 55, .Band = 5},
        {.FieldName = "LIEFERANT_ID", .Caption = "Id", .Width = 40, .ReadOnly = true, .Band = 5},
        {.FieldName = "ORG_LNR", .Caption = "Org. Nr.", .Width = 55, .ReadOnly = true, .Band = 5},
        {.FieldName = "LIEFERANT", .ReadOnly = true, .InGrid = false, .Band = 5},
        {.FieldName = "AART", .Caption = "AArt", .Width = 34, .ReadOnly = true, .Band = 5},
        {.FieldName = "P_STATUS", .Caption = "St.", .Width = 40, .ReadOnly = true, .Band = 6},
        {.FieldName = "P_BKZ", .Caption = "KZ", .Width = 28, .Band = 6},
        {.FieldName = "P_BGR", .Caption = "GR", .Width = 28, .Band = 6},
        {.FieldName = "FEHLER", .Caption = "Fehler", .Width = 220, .ReadOnly = true, .Band = 7},
        {.FieldName = "BARCODE_ID", .ReadOnly = true, .InGrid = false, .Band = 8},
        {.FieldName = "BARCODE", .Caption = "Barcode", .Width = 70, .ReadOnly = true, .Band = 8},
        {.FieldName = "BARCODE_KZEIT", .Caption = "KZ", .Width = 28, .ReadOnly = true, .Band = 8},
        {.FieldName = "BATCH_TW", .Caption = "Batch-Tankwagen", .Width = 100, .ReadOnly = true, .Band = 9},
        {.FieldName = "TWAGEN", .Caption = "Id", .Width = 40, .ReadOnly = true, .Band = 9},
        {.FieldName = "PNR_TW", .Caption = "PNr-TW", .Width = 50, .ReadOnly = true, .Band = 10},
        {.FieldName = "VMMENGE", .Caption = "V", .Width = 55, .ReadOnly = true, .Band = 11},
        {.FieldName = "MMENGE", .Caption = "M-Menge", .Width = 60, .Band = 11},
        {.FieldName = "MMENGE_BKZ", .Caption = "KZ", .Width = 28, .Band = 11},
        {.FieldName = "MMENGE_BGR", .Caption = "GR", .Width = 28, .Band = 11},
        {.FieldName = "PNR_LAB", .Caption = "PNr-Lab", .Width = 50, .ReadOnly = true, .Band = 12},
    };
    int band = kLaborwerteFirstValueBand;
    for (const TLaborwerteValueBand &b : kLaborwerteValueBands) {
        if (!b.Field) {
            ++band;
            continue;
        }
        const QString f = QString::fromLatin1(b.Field);
        const bool single = f == QLatin1String("FW") || f == QLatin1String("TEMP");
        if (f == QLatin1String("KEIME_O"))
            for (const char *v : {"VKEIME_O2", "VKEIME_O1"})
                t.push_back({.FieldName = QString::fromLatin1(v), .Caption = QString::fromLatin1(v[8] == '2' ? "-3" : "-2"), .Width = 52,
                             .ReadOnly = true, .Band = band});
        if (!single && f != QLatin1String("KEIME"))
            t.push_back({.FieldName = QStringLiteral("V") + f, .Caption = f == QLatin1String("KEIME_O") ? QStringLiteral("-1") : QStringLiteral("V"),
                         .Width = 52, .ReadOnly = true, .Band = band});
        t.push_back({.FieldName = f, .Caption = QString::fromUtf8(b.Caption), .Width = 58, .Band = band});
        if (!single) {
            t.push_back({.FieldName = f + QStringLiteral("_BKZ"), .Caption = QStringLiteral("KZ"), .Width = 28, .Band = band});
            if (f != QLatin1String("KEIME"))
                t.push_back({.FieldName = f + QStringLiteral("_BGR"), .Caption = QStringLiteral("GR"), .Width = 28, .Band = band});
        }
        ++band;
    }
    for (TkvFieldDef &d : t)
        d.Editor = TkvEditorKind::None;
    return t;
}

QStringList laborwerteBandCaptions()
{
    QStringList c;
    for (const char *b : kLaborwerteHeadBands)
        c << QString::fromUtf8(b);
    for (const TLaborwerteValueBand &b : kLaborwerteValueBands)
        c << QString::fromUtf8(b.Caption);
    return c;
}

QString laborwerteStatusText(int s)
{
    switch (s) {
    case 0: return QStringLiteral("neu");
    case 1: return QStringLiteral("geändert");
    case 8: return QStringLiteral("fertig");
    case 9: return QStringLiteral("Ende");
    default: return QString::number(s);
    }
}

QColor laborwerteStyle(const char *name, const QColor &fallback)
{
    if (dmDB)
        if (const TcxStyle *s = dmDB->srGrid.Find(QString::fromLatin1(name)); s && s->Color != clDefault)
            return QColor::fromRgba(dm_DB::ColorToArgb(s->Color));
    return fallback;
}

// The kind whose mean a footer column shows (for LAKT_FFT the kind shown); 0 for none.
int laborwerteFooterKind(const QString &field, bool laktose, bool &pre)
{
    QString f = field.toUpper();
    pre = false;
    static const QStringList items = {"MMENGE", "FETT", "EIW", "LAKT_FFT", "FFT", "ZELLEN", "KEIME_O", "KEIME", "HARN", "GPKT", "PH", "FFS"};
    if (f.startsWith(QLatin1Char('V')) && items.contains(f.mid(1))) {
        pre = true;
        f = f.mid(1);
    }
    if (!items.contains(f) || (f == QLatin1String("KEIME") && !pre))
        return 0;
    if (f == QLatin1String("KEIME"))
        return 0; // its previous-value item carries no text
    if (f == QLatin1String("LAKT_FFT"))
        return kvTools::LaktFFTArt(laktose);
    return kvConstPWert::PWertByName(f, 2);
}

} // namespace

const kvui::TkvFieldTable TfmLaborwerte::KopfFields = {
    {.FieldName = "ID", .DataType = ftInteger, .Editor = TkvEditorKind::None},
    {.FieldName = "ID_HAUPT", .DataType = ftInteger, .Editor = TkvEditorKind::None},
    {.FieldName = "BATCH_LABOR", .Caption = "Labordatei", .DataType = ftString, .Size = 30, .ReadOnly = true},
    {.FieldName = "UDATUM", .Caption = "U-Datum", .DataType = ftDate, .DisplayFormat = "dd.mm.yy", .ReadOnly = true},
    {.FieldName = "PROBEN_LAB", .Caption = "Anz. Proben", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "BATCHLAB_S", .Caption = "Status", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "AART", .DataType = ftInteger, .Editor = TkvEditorKind::None},
    {.FieldName = "OHNE_TW_PROBE", .DataType = ftInteger, .Editor = TkvEditorKind::None},
    {.FieldName = "OHNE_AWERTE", .DataType = ftInteger, .Editor = TkvEditorKind::None},
    {.FieldName = "PROBE_VERARBEITET", .DataType = ftInteger, .Editor = TkvEditorKind::None},
};

const kvui::TkvFieldTable TfmLaborwerte::Fields = makeLaborwerteFields();

const kvui::TkvFieldTable TfmLaborwerte::MProbeFields = {
    {.FieldName = "TYP", .Caption = "Typ", .Width = 34},
    {.FieldName = "PDATUM", .Caption = "P-Datum", .Width = 62, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "PZEIT", .Caption = "P-Zeit", .Width = 48, .DisplayFormat = "hh:nn"},
    {.FieldName = "UDATUM", .Caption = "U-Datum", .Width = 62, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "BATCH_TW", .Caption = "Batch-Tankwagen", .Width = 110},
    {.FieldName = "TOUR", .Caption = "Tour", .Width = 40},
    {.FieldName = "P_BKZ", .Caption = "KZ", .Width = 28},
    {.FieldName = "P_BGR", .Caption = "GR", .Width = 28},
    {.FieldName = "BARCODE", .Caption = "Barcode", .Width = 70},
    {.FieldName = "MMENGE", .Caption = "M-Menge", .Width = 60, .DisplayFormat = "#,##0.0"},
    {.FieldName = "FETT", .Caption = "Fett", .Width = 50, .DisplayFormat = "#,##0.00"},
    {.FieldName = "EIW", .Caption = "Eiw.", .Width = 50, .DisplayFormat = "#,##0.00"},
    {.FieldName = "LAKT_FFT", .Caption = "Lakt.", .Width = 50, .DisplayFormat = "#,##0.00"},
    {.FieldName = "ZELLEN", .Caption = "Zellzahl", .Width = 60},
    {.FieldName = "KEIME", .Caption = "Keimzahl", .Width = 60},
    {.FieldName = "GPKT", .Caption = "GPkt.", .Width = 55, .DisplayFormat = "#,##0.000"},
    {.FieldName = "HEMM", .Caption = "Hemm.", .Width = 40},
    {.FieldName = "HARN", .Caption = "Harn.", .Width = 40},
};

std::function<bool(QWidget *, kvTourBearb::TAWertKZRec &)> TfmLaborwerte::MarkDialog;
std::function<bool(QWidget *, kvui::TkvGrid &, TDataSet &, int)> TfmLaborwerte::SampleEditor;
std::function<bool(int, int, bool, kv::fb::Transaction &)> TfmLaborwerte::Zuordnung =
    [](int tour, int batch, bool tourMode, kv::fb::Transaction &tr) { return fm_ProbenZuordnen::Execute(tour, batch, tourMode, &tr); };
std::function<int(int, int, bool, kv::fb::Transaction &)> TfmLaborwerte::ProbeAuswahl =
    [](int batchProbe, int tour, bool tourMode, kv::fb::Transaction &tr) { return fm_ProbeAuswaehlen::Execute(batchProbe, tour, tourMode, &tr); };
std::function<QDate(QWidget *, const QDate &)> TfmLaborwerte::ChooseDate;
// the export works on the editor's transaction and rows, so that unsaved changes are in its files
std::function<void(QWidget *, kv::fb::Transaction &, TDataSet &, int)> TfmLaborwerte::ZusatzExport =
    [](QWidget *owner, kv::fb::Transaction &tr, TDataSet &rows, int how) {
        kvWindowMessages::TRowsRequest r{owner, &tr, &rows};
        kvWindowMessages::Call(kvWindowMessages::TEntry::ZuAnalyseExportRows, reinterpret_cast<qintptr>(&r), how);
    };
int TfmLaborwerte::PrintAusgabe = 1;

TfmLaborwerte::TfmLaborwerte(QWidget *owner, kv::fb::Database &db, int job, bool laborModus)
    : THvsForm(owner), db_(db), tr_(db), job_(job), laborModus_(laborModus)
{
    setObjectName(QStringLiteral("fmLaborwerte"));
    setWindowTitle(QStringLiteral("Labordatei bearbeiten"));
    resize(1200, 720);
    probe_ = std::make_unique<TdmProbe>(db_);
    prepareFields();
    buildUi();
    buildActions();
    const ThvsIniFile &ini = Hvs_ini::IniFile();
    const QString sec = QString::fromLatin1(kLaborwerteSection);
    {
        const QSignalBlocker b(cbSortierung);
        cbSortierung->setCurrentIndex(qBound(0, ini.ReadInteger(sec, QStringLiteral("Sortierung"), 0), 2));
    }
    edVorprobe->setChecked(ini.ReadBool(sec, QStringLiteral("letzten U-Wert"), false));
    edMehrfachproben->setChecked(ini.ReadBool(sec, QStringLiteral("Lief_Mehrfachprobe"), false));
    edFehlerInfo->setChecked(ini.ReadBool(sec, QStringLiteral("Probenfehler"), true));
    buildLayouts();
    ShowMehrfachproben(edMehrfachproben->isChecked());
    ApplyDisplay(true);
    SetMode(0);
}

TfmLaborwerte::~TfmLaborwerte()
{
    try {
        ThvsIniFile &ini = Hvs_ini::IniFile();
        const QString sec = QString::fromLatin1(kLaborwerteSection);
        ini.WriteInteger(sec, QStringLiteral("Sortierung"), cbSortierung->currentIndex());
        ini.WriteBool(sec, QStringLiteral("letzten U-Wert"), edVorprobe->isChecked());
        ini.WriteBool(sec, QStringLiteral("Lief_Mehrfachprobe"), edMehrfachproben->isChecked());
        ini.WriteBool(sec, QStringLiteral("Probenfehler"), edFehlerInfo->isChecked());
    } catch (const std::exception &) {
        // settings are a convenience; a read-only settings file must not stop the window closing
    }
    dsMProbe.SetDataSet(nullptr);
    dsLabBatch.SetDataSet(nullptr);
    tr_.rollbackIfActive();
}

void TfmLaborwerte::buildLayouts()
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
    static const char *const groups[3] = {"Anzeige Labardatei bearbeiten - Labordatei", "Anzeige Labordatei bearbeiten - MProbe",
                                          "Anzeige Labordatei bearbeiten - Fehler"};
    for (int i = 0; i < 3; ++i)
        lcAnz[i] = dm_Probe::StandardLayouts(this, vLabBatch, QString::fromLatin1(groups[i]), 9, withPre(alle), withPre(inh),
                                             withPre(keime), LayoutKinds[i]);
    lcAnzLiefMProbe = dm_Probe::AllColumnsLayout(this, vMProbe, QString::fromLatin1(groups[1]), LayoutKinds[3]);
}

void TfmLaborwerte::editLayout(int what)
{
    kvui::Guarded([&] {
        TcxListenContainer &lc = what == 3 ? *lcAnzLiefMProbe : *lcAnz[filterTab_];
        const int kind = what == 3 ? LayoutKinds[3] : LayoutKinds[filterTab_];
        const int index = what == 3 ? qMax(0, lc.ActiveIndex()) : qMax(0, tcAWerte->currentIndex());
        dm_Probe::EditLayout(lc, kind, what, index, tcAWerte);
        if (what == 3)
            lc.AssignListe(index);
        else
            ApplyDisplay(false);
    });
}

void TfmLaborwerte::prepareFields()
{
    kvui::CreateFields(KopfFields, memBatchKopf);
    memBatchKopf.FieldByName(QStringLiteral("BATCHLAB_S"))->OnGetText = [](TField &f, QString &text, bool) {
        text = f.IsNull() ? QString() : laborwerteStatusText(f.AsInteger());
    };
    memBatchKopf.Open();
    dsBatchKopf.SetDataSet(&memBatchKopf);

    qLabBatch.SetDatabase(&db_);
    qLabBatch.SetTransaction(&tr_);
    qLabBatch.SetSQL(QStringLiteral("SELECT * FROM KVP_I_BATCH(:ID, :Umfang)"));
    qLabBatch.Params().ParamByName(QStringLiteral("ID")).Value = 0;
    qLabBatch.Params().ParamByName(QStringLiteral("Umfang")).Value = 3;
    qLabBatch.Open();
    memLabBatch.CreateFieldsFromDataSet(qLabBatch);
    qLabBatch.Close();
    tr_.rollbackIfActive();
    for (const char *n : {"PROBE_OFFEN", "FEHLER"})
        if (!memLabBatch.FindField(QString::fromLatin1(n)))
            memLabBatch.AddField(QString::fromLatin1(n), ftInteger);
    memLabBatch.AddField(QStringLiteral("LAKT_FFT"), ftFixed, 0, fkCalculated);
    memLabBatch.AddField(QStringLiteral("LAKT_FFT_BKZ"), ftInteger, 0, fkCalculated);
    memLabBatch.AddField(QStringLiteral("LAKT_FFT_BGR"), ftInteger, 0, fkCalculated);
    memLabBatch.AddField(QStringLiteral("VLAKT_FFT"), ftFixed, 0, fkCalculated);
    memLabBatch.OnCalcFields = [this](TDataSet &ds) {
        const QString n = kvTools::LaktFFTName(LaktMode);
        for (const QString &suffix : {QString(), QStringLiteral("_BKZ"), QStringLiteral("_BGR")})
            if (TField *src = ds.FindField(n + suffix))
                ds.FieldByName(QStringLiteral("LAKT_FFT") + suffix)->SetValue(src->Value());
        if (TField *src = ds.FindField(QStringLiteral("V") + n))
            ds.FieldByName(QStringLiteral("VLAKT_FFT"))->SetValue(src->Value());
    };
    for (int kind : kvTourBearb::SumKinds()) {
        kvConstPWert::SetPWertFieldFormat(memLabBatch, kind);
        kvConstPWert::SetPWertFieldFormat(memLabBatch, kind, QStringLiteral("V"));
    }
    for (const char *n : {"LAKT_FFT", "VLAKT_FFT"})
        kvConstPWert::SetFieldFormat(*memLabBatch.FieldByName(QString::fromLatin1(n)), 3);
    for (const TkvFieldDef &d : Fields)
        if (TField *f = memLabBatch.FindField(d.FieldName)) {
            if (!d.Caption.isEmpty())
                f->SetDisplayLabel(d.Caption);
            if (!d.DisplayFormat.isEmpty())
                f->DisplayFormat = d.DisplayFormat;
        }
    memLabBatch.FieldByName(QStringLiteral("FEHLER"))->OnGetText = [this](TField &f, QString &text, bool) {
        text = dm_Probe::SampleRemarkText(memLabBatch.FieldByName(QStringLiteral("ORG_LNR"))->Value(), true, f.AsInteger());
    };
    memLabBatch.FieldByName(QStringLiteral("P_STATUS"))->OnGetText = [](TField &f, QString &text, bool) {
        text = f.IsNull() ? QString() : kvConstSchluessel::StatusKurz(f.AsInteger());
    };
    if (TField *m = memLabBatch.FindField(QStringLiteral("MOLKEREI")))
        m->OnGetText = [](TField &f, QString &text, bool) { text = f.IsNull() ? QString() : kvTools::NummerText(f.AsInteger(), 0); };
    // the membership shows as its supplier number
    memLabBatch.FieldByName(QStringLiteral("LIEF_MOLK"))->OnGetText = [this](TField &f, QString &text, bool) {
        const TField *nr = memLabBatch.FindField(QStringLiteral("LIEFERANT"));
        text = f.IsNull() || !nr || nr->AsInteger() <= 0 ? QString() : QString::number(nr->AsInteger());
    };
    memLabBatch.FieldByName(QStringLiteral("MPROBE"))->OnGetText = [](TField &f, QString &text, bool) { kvTools::MarkerText(f, text, true); };
    memLabBatch.BeforePost = [this](TDataSet &ds) {
        kvLaborwerte::TRowContext ctx;
        ctx.Probe = probe_.get();
        ctx.LaborModus = laborModus_;
        ctx.Laden = Loading;
        ctx.BatchStatus = batchStatus();
        const kvLaborwerte::TRowOutcome out = kvLaborwerte::ApplyRowRules(ds, ctx);
        FwRecomputed = FwRecomputed || out.FwRecomputed;
        // cancel marks set while loading are written with the next save, changed or not
        RulesCancelled = RulesCancelled || out.Cancelled;
    };
    const auto edited = [this](TDataSet &) {
        if (!Loading)
            Modified = true;
    };
    memLabBatch.AfterEdit = edited;
    memLabBatch.AfterInsert = edited;
    memLabBatch.OnFilterRecord = [this](TDataSet &ds, bool &accept) { accept = kvTourBearb::FilterAccepts(filterTab_, ds); };
    memLabBatch.Open();
    dsLabBatch.SetDataSet(&memLabBatch);

    qMProbe.SetDatabase(&db_);
    qMProbe.SetTransaction(&tr_);
    qMProbe.SetSQL(QStringLiteral("SELECT * FROM KVP_I_MEHRFACHPROBE(:PROBE_OFFEN) order by TYP,PDATUM, PNR_TW"));
    qMProbe.SetMasterSource(&dsLabBatch);
    dsMProbe.SetDataSet(&qMProbe);
}

void TfmLaborwerte::buildUi()
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);

    pBatchKopf = new QWidget(this);
    pBatchKopf->setObjectName(QStringLiteral("pBatchKopf"));
    auto *kopf = new QHBoxLayout(pBatchKopf);
    kopf->setContentsMargins(0, 0, 0, 0);
    QHash<QString, QLineEdit *> edits;
    struct Slot {
        const char *Field, *Name, *Caption;
        int Width;
    };
    static const Slot kopfSlots[] = {{"BATCH_LABOR", "edBatchLabor", "Labordatei", 160},
                                     {"UDATUM", "edUDatum", "U-Datum", 70},
                                     {"PROBEN_LAB", "edAnzahl", "Anz. Proben", 50},
                                     {"BATCHLAB_S", "edStatus", "Status", 70}};
    for (const Slot &s : kopfSlots) {
        kopf->addWidget(new QLabel(QString::fromUtf8(s.Caption), pBatchKopf));
        auto *e = new QLineEdit(pBatchKopf);
        e->setObjectName(QString::fromLatin1(s.Name));
        e->setReadOnly(true);
        e->setFixedWidth(s.Width);
        dm_DB_ui::SetReadOnlyStyle(e);
        edits.insert(QString::fromLatin1(s.Field), e);
        kopf->addWidget(e);
        if (qstrcmp(s.Field, "UDATUM") == 0) {
            btnUDatum = new QToolButton(pBatchKopf);
            btnUDatum->setObjectName(QStringLiteral("btnUDatum"));
            btnUDatum->setText(QStringLiteral("..."));
            kopf->addWidget(btnUDatum);
        }
    }
    lGetrennterDatenteil = new QLabel(QStringLiteral("zurückgestellte Labordaten"), pBatchKopf);
    lGetrennterDatenteil->setObjectName(QStringLiteral("lGetrennterDatenteil"));
    lGetrennterDatenteil->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    lGetrennterDatenteil->setVisible(false);
    kopf->addWidget(lGetrennterDatenteil);
    kopf->addStretch();
    lay->addWidget(pBatchKopf);
    const auto showKopf = [this, edits] {
        for (auto it = edits.begin(); it != edits.end(); ++it)
            if (TField *f = memBatchKopf.FindField(it.key()))
                it.value()->setText(f->DisplayText());
    };
    memBatchKopf.AfterPost = [showKopf](TDataSet &) { showKopf(); };

    auto *bar = new QHBoxLayout;
    auto *tb = new QToolBar(this);
    tb->setObjectName(QStringLiteral("tbLabBatch"));
    bar->addWidget(tb, 1);
    cbSortierung = new QComboBox(this);
    cbSortierung->setObjectName(QStringLiteral("cbSortierung"));
    cbSortierung->setToolTip(QStringLiteral("Sortieren nach ..."));
    cbSortierung->addItems({QStringLiteral("Sortieren nach ..."), QStringLiteral("Lieferant, Probenahme"), QStringLiteral("Barcode, Probenahme")});
    edVorprobe = new QCheckBox(QStringLiteral("letzter U-Wert"), this);
    edVorprobe->setObjectName(QStringLiteral("edVorprobe"));
    edVorprobe->setToolTip(QStringLiteral("letzten Untersuchungswert anzeigen"));
    edMehrfachproben = new QCheckBox(QStringLiteral("Mehrfachproben"), this);
    edMehrfachproben->setObjectName(QStringLiteral("edMehrfachproben"));
    edMehrfachproben->setToolTip(QStringLiteral("Lieferanten Mehrfachproben anzeigen"));
    edFehlerInfo = new QCheckBox(QStringLiteral("Probenfehler anzeigen"), this);
    edFehlerInfo->setObjectName(QStringLiteral("edFehlerInfo"));
    bar->addWidget(cbSortierung);
    bar->addWidget(edVorprobe);
    bar->addWidget(edMehrfachproben);
    bar->addWidget(edFehlerInfo);
    lay->addLayout(bar);

    auto *tabs = new QHBoxLayout;
    tcFilter = new QTabBar(this);
    tcFilter->setObjectName(QStringLiteral("tcFilter"));
    for (const char *t : {"Labordaten", "Mehrfachproben", "Fehler"})
        tcFilter->addTab(QString::fromLatin1(t));
    tcAWerte = new QTabBar(this);
    tcAWerte->setObjectName(QStringLiteral("tcAWerte"));
    for (const char *t : {"Alle", "Inh.", "Keime"})
        tcAWerte->addTab(QString::fromUtf8(t));
    tabs->addWidget(tcFilter);
    tabs->addStretch();
    tabs->addWidget(tcAWerte);
    lay->addLayout(tabs);

    auto *split = new QSplitter(Qt::Vertical, this);
    vLabBatch = new kvui::TkvGrid(split);
    vLabBatch->setObjectName(QStringLiteral("vLabBatch"));
    vLabBatch->SetReadOnly(true);
    vLabBatch->EnterAsTab = false;
    vLabBatch->SetPreviewCurrentRowOnly(true);
    QList<kvui::TkvGridBand> bands;
    for (const QString &c : laborwerteBandCaptions())
        bands << kvui::TkvGridBand{c};
    vLabBatch->SetBands(bands);
    vLabBatch->SetDataSource(&dsLabBatch);
    QList<kvui::TkvColumn> cols = kvui::GridColumns(Fields);
    for (kvui::TkvColumn &c : cols) {
        if (const TkvFieldDef *d = kvui::FindFieldDef(Fields, c.FieldName); d && d->ReadOnly)
            c.ReadOnly = true;
        bool pre = false;
        if (laborwerteFooterKind(c.FieldName, true, pre) > 0 || c.FieldName == QLatin1String("VKEIME")) {
            c.Summary = kvui::TkvColumn::skAverage;
            c.SummaryTag = pre ? 1 : 0;
        }
    }
    vLabBatch->SetColumns(cols);
    vLabBatch->View()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vLabBatch->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
    vLabBatch->SetRowSelectable([this](int row) { return ohneErgebnis(row); });
    vLabBatch->OnFooterText = [this](int column, QString &text) {
        text = FooterText(vLabBatch->Model()->Columns().value(column).FieldName);
        return true;
    };
    dm_Probe::DrawDeviationCell(*vLabBatch, *probe_, [this] { return LaktMode; });
    static const QStringList plausi = {"MMENGE", "FETT", "EIW", "LAKT", "FFT", "ZELLEN", "KEIME_O", "HARN", "GPKT", "PH", "FFS"};
    vLabBatch->SetCellStyle([this](int row, const QString &field, kvui::TkvCellStyle &style) {
        auto *m = vLabBatch->Model();
        const QString f = field.toUpper();
        if (m->RowValue(row, QStringLiteral("UERGEBNIS")).toInt() > 0) {
            style.Background = laborwerteStyle("syBProbe_Fertig", QColor(241, 239, 226));
            return;
        }
        const QColor error = laborwerteStyle("syError", Qt::red);
        if (f == QLatin1String("LFDNR")) {
            style.Background = m->RowValue(row, QStringLiteral("FEHLER")).toInt() > 1 ? error
                                                                                      : laborwerteStyle("syVorprobenwert", QColor(241, 239, 226));
            return;
        }
        if ((f == QLatin1String("LIEF_MOLK") && m->RowValue(row, QStringLiteral("LIEFERANT")).toInt() == 0) ||
            (f == QLatin1String("BARCODE") && m->RowValue(row, QStringLiteral("BARCODE_KZEIT")).toInt() == 1)) {
            style.Background = error;
            return;
        }
        if (const int c = m->ColumnOfField(f); c >= 0 && m->Columns()[c].ReadOnly) {
            style.Background = laborwerteStyle("syVorprobenwert", QColor(241, 239, 226));
            return;
        }
        if (plausi.contains(f) || f == QLatin1String("LAKT_FFT")) {
            const int kind = f == QLatin1String("LAKT_FFT") ? (LaktMode ? 3 : 4) : kvConstPWert::PWertByName(f, -1);
            const int bits = m->RowValue(row, QStringLiteral("P_STATUS")).toInt();
            switch (probe_->ValueStatus(quint8(kind), quint8(bits), m->RowValue(row, f))) {
            case 1: style.Background = laborwerteStyle("syPlausiNorm_Kl", QColor(119, 187, 187)); break;
            case 2: style.Background = laborwerteStyle("syPlausiNorm_Gr", QColor(185, 115, 115)); break;
            case 3: style.Background = laborwerteStyle("syUeberschreiter", Qt::red); break;
            default: break;
            }
        }
    });

    pMProbe = new QWidget(split);
    pMProbe->setObjectName(QStringLiteral("pMProbe"));
    auto *mlay = new QVBoxLayout(pMProbe);
    mlay->setContentsMargins(0, 0, 0, 0);
    mlay->addWidget(new QLabel(QStringLiteral(" Lieferanten Mehrfachproben "), pMProbe));
    vMProbe = new kvui::TkvGrid(pMProbe);
    vMProbe->setObjectName(QStringLiteral("vMProbe"));
    vMProbe->SetReadOnly(true);
    vMProbe->SetDataSource(&dsMProbe);
    vMProbe->SetColumns(kvui::GridColumns(MProbeFields));
    vMProbe->SetCellStyle([this](int row, const QString &, kvui::TkvCellStyle &style) {
        const int typ = vMProbe->Model()->RowValue(row, QStringLiteral("TYP")).toInt();
        if (typ == 2)
            style.Background = laborwerteStyle("syPDatum_EW", QColor(241, 239, 226));
        else if (typ == 3)
            style.Background = laborwerteStyle("syPDatum_MW", QColor(254, 213, 71));
    });
    mlay->addWidget(vMProbe);
    split->addWidget(vLabBatch);
    split->addWidget(pMProbe);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    lay->addWidget(split, 1);

    auto *buttons = new QHBoxLayout;
    btnDel = new QPushButton(this);
    btnDel->setObjectName(QStringLiteral("btnDel"));
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnFertig = new QPushButton(this);
    btnFertig->setObjectName(QStringLiteral("btnFertig"));
    btnAbbrechen = new QPushButton(this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    buttons->addWidget(btnDel);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnFertig);
    buttons->addWidget(btnAbbrechen);
    lay->addLayout(buttons);
    memBatchKopf.AfterScroll = [showKopf](TDataSet &) { showKopf(); };
    memBatchKopf.AfterOpen = [showKopf](TDataSet &) { showKopf(); };
}

void TfmLaborwerte::buildActions()
{
    Actions = new kvui::TkvActionList(this);
    const auto act = [this](QAction *&a, const QString &text, const QString &hint, bool tag1, std::function<bool()> enabled,
                            std::function<void()> run) {
        a = new QAction(text, this);
        a->setToolTip(hint.isEmpty() ? text : hint);
        a->setProperty("kvTag", tag1 ? 1 : 0);
        connect(a, &QAction::triggered, this, [run] { run(); });
        Actions->Add(a, std::move(enabled));
    };
    const auto always = [] { return true; };
    act(acSpeichern, QStringLiteral("Speichern"), QStringLiteral("Speichern & Schließen"), true, [this] { return Modified; },
        [this] { Speichern(); });
    act(acLabBatchFertig, QStringLiteral("Fertig"), QStringLiteral("Labordatei Fertig"), true,
        [this] { return Modified || batchStatus() != 8; }, [this] { Fertig(); });
    act(acLabBatchEnde, QStringLiteral("Batch abschließen"), {}, true, [this] { return AllToursDone; }, [this] { BatchEnde(); });
    act(acLaborBatchDel, QStringLiteral("Labordatei löschen"), {}, true, [this] { return NoneTakenOver && !SeparatedPart; },
        [this] { BatchDel(); });
    act(acAuswUDatum, QStringLiteral("..."), QStringLiteral("Auswahl U-Datum für gesamte Labordatei"), true, [this] { return NoneTakenOver; },
        [this] {
            const TField *u = memBatchKopf.FieldByName(QStringLiteral("UDATUM"));
            const QDate preset = u->IsNull() ? QDate() : u->AsDate();
            QDate day;
            if (ChooseDate)
                day = ChooseDate(this, preset);
            else if (const kv::TDateTime d = fm_AuswDatum::SelectDate(2, u->AsDateTime()); !d.isNull())
                day = d.date();
            if (day.isValid())
                ChangeUDatum(day);
        });
    act(acAbbrechen, QStringLiteral("Abbrechen"), {}, true, always, [this] { SetModalResult(mrCancel); });
    act(acBeenden, QStringLiteral("Ende"), {}, false, always, [this] { SetModalResult(mrCancel); });

    const auto rowSelected = [this] { return !SelectedRows().isEmpty(); };
    const auto markable = [this, rowSelected] {
        if (!rowSelected())
            return false;
        const QString f = FocusedField();
        return f == QLatin1String("LIEF_MOLK") || dm_Probe::IsPWertColumn(*vLabBatch, vLabBatch->Model()->ColumnOfField(f));
    };
    act(acBGR_setzen, QStringLiteral("Bearbeitungsgrund eintragen"), {}, true, markable, [this] { SetMarks(0); });
    act(acWert_Ruecksetzen, QStringLiteral("Rücksetzen"), QStringLiteral("Probe/Einzelwert BKZ-zurücksetzen"), true, markable,
        [this] { SetMarks(1); });
    act(acWert_SProbe, QStringLiteral("Sonderprobe"), QStringLiteral("Probe/Einzelwert BKZ-Sonderprobe"), true, markable,
        [this] { SetMarks(7); });
    act(acWert_Storno, QStringLiteral("Stornieren"), QStringLiteral("Probe/Einzelwert BKZ-storniert setzen"), true, markable,
        [this] { SetMarks(6); });
    act(acWert_Del, QStringLiteral("Löschen"), QStringLiteral("Probe/Einzelwert BKZ-zum Löschen markiert setzen"), true, markable,
        [this] { SetMarks(8); });
    const auto hemmFocused = [this, rowSelected] { return rowSelected() && FocusedField() == QLatin1String("HEMM"); };
    act(acHemmstoff, QStringLiteral("Hemmstoff"), QStringLiteral("Hemmstoff setzen"), true, hemmFocused, [] {});
    act(acHemm_Neg, QStringLiteral("negativ"), {}, true, hemmFocused, [this] { SetHemm(0); });
    act(acHemm_Pos, QStringLiteral("positiv"), {}, true, hemmFocused, [this] { SetHemm(1); });
    act(acHemm_NA, QStringLiteral("nicht analysierbar"), {}, true, hemmFocused, [this] { SetHemm(2); });
    act(acHemm_NU, QStringLiteral("nicht untersucht"), {}, true, hemmFocused, [this] { SetHemm(3); });
    auto *hemmMenu = new QMenu(this);
    hemmMenu->addActions({acHemm_Neg, acHemm_Pos, acHemm_NA, acHemm_NU});
    acHemmstoff->setMenu(hemmMenu);
    const auto currentRow = [this]() -> bool { return memLabBatch.Active() && !memLabBatch.IsEmpty(); };
    act(acTWTour_Add, QStringLiteral("zuordnen"), QStringLiteral("Zuordnung Tour"), true, [] { return bool(Zuordnung); },
        [this] { Zuordnen(); });
    act(acTWTour_AuswProbe, QStringLiteral("auswählen"), {}, true, [this, currentRow] {
        return ProbeAuswahl && currentRow() && memLabBatch.FieldByName(QStringLiteral("PROBE"))->IsNull();
    }, [this] { Auswaehlen(); });
    act(acTWTour_Del, QStringLiteral("trennen"), QStringLiteral("Zuordnung Tour aufheben"), true, [this, currentRow] {
        return currentRow() && memLabBatch.FieldByName(QStringLiteral("UERGEBNIS"))->IsNull();
    }, [this] { SeparateTour(); });
    act(acProbe_Edit, QStringLiteral("Probe bearbeiten"), {}, true, [currentRow] { return currentRow(); },
        [this] { ProbeBearbeiten(); });
    act(acFindBarcode, QStringLiteral("Probenbarcode suchen"), {}, false, [this, currentRow] {
        return currentRow() && memLabBatch.FieldByName(QStringLiteral("BARCODE_ID"))->AsInteger() > 0;
    }, [this] {
        kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_FIND_BARCODE, memLabBatch.FieldByName(QStringLiteral("BATCHPROBE"))->AsInteger(), 2);
    });
    act(acInfoLieferant, QStringLiteral("Info Lieferant"), {}, false, [this, currentRow] {
        return currentRow() && memLabBatch.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger() > 0;
    }, [this] {
        kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_INFO_LIEFERANT, memLabBatch.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger(),
                          qintptr(memLabBatch.FieldByName(QStringLiteral("PDATUM"))->AsDateTime().days()));
    });
    // the export of additional analyses comes with its own window
    act(acZusatzanzeige, QStringLiteral("Zusatzanalysedatei"), QStringLiteral("Export Zusatzanalysedatei"), false,
        [] { return ZusatzExport && kvWindowMessages::IsRegistered(kvWindowMessages::TEntry::ZuAnalyseExportRows); }, [this] {
            kvui::Guarded([this] { ZusatzExport(this, tr_, memLabBatch, -1); });
        });
    act(acDruck, QStringLiteral("Druck"), {}, false, [this] { return ListeID > 0; }, [this] { Print(false, false); });
    act(acDruckSelect, QStringLiteral("Druck ausgewählter Proben"), {}, false, [this, rowSelected] { return ListeID > 0 && rowSelected(); },
        [this] { Print(false, true); });
    act(acDruckVorlage, QStringLiteral("Druck&vorlage bearbeiten"), {}, false, [this] { return ListeID > 0; }, [this] { Print(true, false); });
    act(acSetupLaborbatchAWerte, QStringLiteral("Anzeige Einstellen"), {}, false, always, [this] { editLayout(0); });
    act(acAnzeige_neu, QStringLiteral("Anzeige speichern unter"), {}, false, [] { return dmDB != nullptr; }, [this] { editLayout(1); });
    act(acAnzeige_loeschen, QStringLiteral("Anzeige löschen"), {}, false, [this] {
        const TcxListenContainer *lc = lcAnz[filterTab_];
        const ThvsListeItem *item = lc ? lc->GetListe(tcAWerte->currentIndex()) : nullptr;
        return dmDB && lc && tcAWerte->count() == lc->ListenCount() && item && item->ID > 1000000;
    }, [this] { editLayout(2); });
    act(acSetupTourMProben, QStringLiteral("Anzeige Einstellen"), {}, false, always, [this] { editLayout(3); });

    auto *tb = findChild<QToolBar *>(QStringLiteral("tbLabBatch"));
    tb->addActions({acProbe_Edit, acBGR_setzen, acWert_Ruecksetzen, acWert_SProbe, acWert_Storno, acWert_Del, acHemmstoff});
    if (auto *hb = qobject_cast<QToolButton *>(tb->widgetForAction(acHemmstoff)))
        hb->setPopupMode(QToolButton::InstantPopup);
    act(acDruckAuswahl, QStringLiteral("Liste auswählen"), {}, false, always, [this] {
        const int liste = acDruckAuswahl->data().toInt();
        if (liste <= 0)
            return;
        ListeID = liste;
        for (QAction *a : mAuswListe->actions())
            if (a->isCheckable())
                a->setChecked(a->data().toInt() == liste);
        if (dmDB)
            dm_Liste::GetListeModule()->SetUserProgramList(PrintListKind, liste, job_);
        Print(false, false);
    });
    // a new list of the kind is chosen and opens in the layout editor
    act(acDruckNeu, QStringLiteral("&neue Liste"), {}, false, [] { return dmDB != nullptr; }, [this] {
        const int neu = fm_NeueListe::Execute(PrintListKind, ListeID);
        if (neu < 1)
            return;
        const int kind = PrintListKind;
        PrintListKind = 0;
        SetPrintListKind(kind);
        ListeID = neu;
        for (QAction *a : mAuswListe->actions())
            if (a->isCheckable())
                a->setChecked(a->data().toInt() == neu);
        Print(true, false);
    });
    mAuswListe = new QMenu(QStringLiteral("Liste auswählen"), this);
    auto *druck = new QMenu(QStringLiteral("Druck"), this);
    druck->addActions({acDruck, acDruckSelect, acDruckVorlage});
    druck->addMenu(mAuswListe);
    tb->addAction(druck->menuAction());
    tb->addActions({acInfoLieferant, acFindBarcode, acZusatzanzeige});
    auto *anzeige = new QMenu(QStringLiteral("Anzeige verwalten"), this);
    anzeige->addActions({acSetupLaborbatchAWerte, acAnzeige_neu, acAnzeige_loeschen});
    tb->addAction(anzeige->menuAction());
    vMProbe->View()->setContextMenuPolicy(Qt::ActionsContextMenu);
    vMProbe->View()->addAction(acSetupTourMProben);
    auto *tourMenu = new QMenu(QStringLiteral("Tour"), this);
    tourMenu->menuAction()->setProperty("kvTag", 1);
    tourMenu->addActions({acTWTour_Add, acTWTour_AuswProbe});
    tourMenu->addSeparator();
    tourMenu->addAction(acTWTour_Del);
    vLabBatch->View()->setContextMenuPolicy(Qt::ActionsContextMenu);
    vLabBatch->View()->addActions({acProbe_Edit, tourMenu->menuAction(), acBGR_setzen, acWert_Ruecksetzen, acWert_SProbe, acWert_Storno,
                                   acWert_Del, acHemmstoff, acInfoLieferant, acFindBarcode, acSetupLaborbatchAWerte});

    kvui::BindButton(btnOK, acSpeichern);
    kvui::BindButton(btnFertig, laborModus_ ? acLabBatchFertig : acLabBatchEnde);
    kvui::BindButton(btnDel, acLaborBatchDel);
    kvui::BindButton(btnAbbrechen, acAbbrechen);
    btnUDatum->setToolTip(acAuswUDatum->toolTip());
    connect(btnUDatum, &QToolButton::clicked, acAuswUDatum, &QAction::trigger);
    connect(acAuswUDatum, &QAction::changed, btnUDatum, [this] {
        btnUDatum->setEnabled(acAuswUDatum->isEnabled());
        btnUDatum->setVisible(acAuswUDatum->isVisible());
    });

    connect(cbSortierung, &QComboBox::currentIndexChanged, this, [this](int i) { SetSortierung(i); });
    connect(edVorprobe, &QCheckBox::toggled, this, [this](bool on) { ShowVorprobe(on); });
    connect(edMehrfachproben, &QCheckBox::toggled, this, [this](bool on) { ShowMehrfachproben(on); });
    connect(edFehlerInfo, &QCheckBox::toggled, this, [this](bool on) { ShowFehlerInfo(on); });
    connect(tcFilter, &QTabBar::currentChanged, this, [this](int i) { SetFilterTab(i); });
    connect(tcAWerte, &QTabBar::currentChanged, this, [this](int) { ApplyDisplay(false); });
    connect(vLabBatch, &kvui::TkvGrid::currentCellChanged, this, [this](int, int) { Actions->UpdateActions(); });
    connect(vLabBatch->View(), &QAbstractItemView::doubleClicked, this, [this] {
        if (acProbe_Edit->isEnabled() && acProbe_Edit->isVisible())
            acProbe_Edit->trigger();
    });
}

// ---- modes and loading ----------------------------------------------------------------------

void TfmLaborwerte::SetMode(int mode)
{
    if (mode > 4 || mode < 0)
        mode = 1;
    if (mode == Mode)
        return;
    Mode = mode;
    if (mode != 1)
        return;
    setWindowTitle(QStringLiteral("Labordatei - Info"));
    kvui::BindButton(btnAbbrechen, acBeenden);
    for (QAction *a : findChildren<QAction *>())
        if (a->property("kvTag").toInt() == 1) {
            a->setVisible(false);
            a->disconnect(this);
            a->setEnabled(false);
        }
    btnUDatum->setVisible(false);
    Actions->UpdateActions();
}

bool TfmLaborwerte::ohneErgebnis(int row) const
{
    const QVariant u = vLabBatch->Model()->RowValue(row, QStringLiteral("UERGEBNIS"));
    return !u.isValid() || u.isNull();
}

int TfmLaborwerte::batchStatus() const
{
    const TField *s = memBatchKopf.FindField(QStringLiteral("BATCHLAB_S"));
    return s && memBatchKopf.Active() && !s->IsNull() ? s->AsInteger() : 0;
}

QString TfmLaborwerte::batchName() const
{
    return memBatchKopf.FieldByName(QStringLiteral("BATCH_LABOR"))->AsString();
}

void TfmLaborwerte::loadKopf()
{
    memBatchKopf.Close();
    memBatchKopf.Open();
    memBatchKopf.Append();
    memBatchKopf.FieldByName(QStringLiteral("ID"))->SetAsInteger(BatchId);
    kv::fb::Statement q(db_, tr_,
                        QStringLiteral("select BATCHLAB_HAUPT as ID_HAUPT, BATCHLAB_S, BATCH_LABOR, UDATUM,AART, PROBEN_LAB, OHNE_TW_PROBE, "
                                       "OHNE_AWERTE, PROBE_VERARBEITET from KVP_I_BATCH_KOPF(:ID,0)"));
    q.param(QStringLiteral("ID")).setInteger(BatchId);
    q.execute();
    if (q.next())
        for (int i = 0; i < q.columnCount(); ++i)
            if (TField *f = memBatchKopf.FindField(q.column(i).name))
                f->SetValue(q.field(i).isNull() ? QVariant() : q.field(i).value());
    q.close();
    memBatchKopf.Post();
    SeparatedPart = !memBatchKopf.FieldByName(QStringLiteral("ID_HAUPT"))->IsNull();
    lGetrennterDatenteil->setVisible(SeparatedPart);
}

void TfmLaborwerte::recalc()
{
    Sums.Clear();
    NoneTakenOver = true;
    AllToursDone = true;
    LaktMode = true;
    bool dairySeen = false;
    const TBookmark mark = memLabBatch.GetBookmark();
    memLabBatch.DisableControls();
    const bool filtered = memLabBatch.Filtered();
    const auto done = qScopeGuard([&] {
        memLabBatch.SetFiltered(filtered);
        if (mark && memLabBatch.BookmarkValid(mark))
            memLabBatch.GotoBookmark(mark);
        memLabBatch.EnableControls();
    });
    // the sums and flags cover every row, not only the filtered ones
    memLabBatch.SetFiltered(false);
    for (memLabBatch.First(); !memLabBatch.Eof(); memLabBatch.Next()) {
        const TField *m = memLabBatch.FieldByName(QStringLiteral("MOLKEREI_ID"));
        if (!dairySeen && !m->IsNull()) {
            dairySeen = true;
            LaktMode = !probe_->IsUebernahmeArt(m->AsInteger(), 4);
        }
        if (!memLabBatch.FieldByName(QStringLiteral("UERGEBNIS"))->IsNull())
            NoneTakenOver = false;
        const TField *s = memLabBatch.FieldByName(QStringLiteral("TOUR_S"));
        if (!s->IsNull() && s->AsInteger() <= 2)
            AllToursDone = false;
        Sums.AddRow(memLabBatch, 0);
    }
}

void TfmLaborwerte::LoadRows()
{
    if (Loading) {
        qLabBatch.Close();
        qLabBatch.Params().ParamByName(QStringLiteral("ID")).Value = BatchId;
        qLabBatch.Params().ParamByName(QStringLiteral("Umfang")).Value = Mode == 2 ? 2 : Mode == 4 ? 4 : 3;
        qLabBatch.Open();
        memLabBatch.DisableControls();
        const auto enable = qScopeGuard([this] { memLabBatch.EnableControls(); });
        memLabBatch.SetFiltered(false);
        memLabBatch.EmptyTable();
        // the dairy of the first row decides LaktMode before the rows pass their rules
        for (qLabBatch.First(); !qLabBatch.Eof(); qLabBatch.Next()) {
            memLabBatch.Append();
            for (int i = 0; i < qLabBatch.FieldCount(); ++i) {
                const TField *from = qLabBatch.Fields(i);
                if (TField *to = memLabBatch.FindField(from->FieldName()); to && to->FieldKind() == fkData && to != memLabBatch.RecIdField())
                    to->SetValue(from->Value());
            }
            memLabBatch.Post();
        }
        qLabBatch.Close();
        applyFilter();
    }
    recalc();
}

void TfmLaborwerte::LoadBatch(int batchId, int focusBatchProbe, bool force)
{
    if (!force && batchId == BatchId)
        return;
    QElapsedTimer time;
    time.start();
    BatchId = batchId;
    Loading = true;
    FwRecomputed = false;
    RulesCancelled = false;
    // a selection belongs to the rows it was made on
    if (auto *sel = vLabBatch->View()->selectionModel())
        sel->clearSelection();
    const auto out = qScopeGuard([&] {
        Loading = false;
        memLabBatch.First();
        if (focusBatchProbe != 0)
            memLabBatch.Locate(QStringLiteral("BATCHPROBE"), focusBatchProbe);
        Modified = false;
        QList<kvui::TkvGridBand> bands = vLabBatch->Bands();
        const int laktBand = laborwerteBandCaptions().indexOf(QStringLiteral("Lakt."));
        if (laktBand >= 0)
            bands[laktBand].Caption = kvTools::LaktFFTCaption(LaktMode);
        vLabBatch->SetBands(bands);
        const int ms = int(time.elapsed());
        setWindowTitle(QStringLiteral("Labordatei bearbeiten (%1)")
                           .arg(QStringLiteral("%1:%2").arg(ms / 1000 % 60, 2, 10, QLatin1Char('0')).arg(ms % 1000, 3, 10, QLatin1Char('0'))));
        Actions->UpdateActions();
    });
    loadKopf();
    hvs_dbtools::RunWithWaitForm([this] { LoadRows(); });
}

// ---- filter, sorting, display ---------------------------------------------------------------

void TfmLaborwerte::applyFilter()
{
    memLabBatch.SetFiltered(filterTab_ != 0);
    vLabBatch->SetFooterVisible(filterTab_ == 0);
}

void TfmLaborwerte::SetFilterTab(int tab)
{
    filterTab_ = qBound(0, tab, 2);
    if (tcFilter->currentIndex() != filterTab_)
        tcFilter->setCurrentIndex(filterTab_);
    memLabBatch.SetFiltered(false);
    applyFilter();
    ApplyDisplay(true);
}

void TfmLaborwerte::SetSortierung(int index)
{
    if (cbSortierung->currentIndex() != index)
        cbSortierung->setCurrentIndex(index);
    switch (index) {
    case 1: memLabBatch.SetSortedField(QStringLiteral("LIEFERANT;LIEF_MOLK;PDATUM;PZEIT")); break;
    case 2: memLabBatch.SetSortedField(QStringLiteral("BARCODE;PDATUM;PZEIT")); break;
    default: memLabBatch.SetSortedField(QString()); break;
    }
}

void TfmLaborwerte::ApplyDisplay(bool filterChanged)
{
    if (!lcAnz[0] || applying_)
        return;
    applying_ = true;
    const auto reentry = qScopeGuard([this] { applying_ = false; });
    TcxListenContainer &lc = *lcAnz[filterTab_];
    int index = tcAWerte->currentIndex();
    if (filterChanged) {
        const QSignalBlocker block(tcAWerte);
        ThvsTabBarTarget tabs(tcAWerte);
        lc.AssignToTabControl(tabs);
        tcAWerte->setCurrentIndex(index >= 0 && index < tcAWerte->count() ? index : 0);
        index = tcAWerte->currentIndex();
    }
    index = qBound(0, index, lc.ListenCount() - 1);
    vLabBatch->BeginUpdate();
    const auto done = qScopeGuard([this] { vLabBatch->EndUpdate(); });
    lc.AssignListe(index);
    bool isNumber = false;
    const int kind = lc.GetListe(index)->IniItem.toInt(&isNumber);
    const int listKind = isNumber && kind >= 9 ? kind : 9;
    SetPrintListKind(listKind);
    for (int b = 0; b < vLabBatch->Bands().size(); ++b)
        vLabBatch->SetBandVisible(b, lc.BandVisible(b));
    ShowFehlerInfo(edFehlerInfo->isChecked());
    dm_Probe::ShowVorprobeColumns(edVorprobe->isChecked(), *vLabBatch);
    vLabBatch->SetFooterVisible(filterTab_ == 0);
}

void TfmLaborwerte::SetPrintListKind(int kind)
{
    if (kind == PrintListKind && ListeID > 0)
        return;
    PrintListKind = kind;
    // the user's lists of the kind; none without the central module
    if (dmDB)
        kvui::Guarded([&] { ListeID = dm_Liste_ui::FillProgramListMenu(*mAuswListe, kind, acDruckAuswahl, acDruckNeu); });
}

void TfmLaborwerte::SetLayoutTab(int index)
{
    if (tcAWerte->currentIndex() != index)
        tcAWerte->setCurrentIndex(index);
    else
        ApplyDisplay(false);
}

void TfmLaborwerte::ShowVorprobe(bool on)
{
    if (edVorprobe->isChecked() != on)
        edVorprobe->setChecked(on);
    dm_Probe::ShowVorprobeColumns(on, *vLabBatch);
}

void TfmLaborwerte::ShowMehrfachproben(bool on)
{
    if (edMehrfachproben->isChecked() != on)
        edMehrfachproben->setChecked(on);
    pMProbe->setVisible(on);
    dsMProbe.SetDataSet(on ? &qMProbe : nullptr);
    if (!on)
        qMProbe.Close();
}

void TfmLaborwerte::ShowFehlerInfo(bool on)
{
    if (edFehlerInfo->isChecked() != on)
        edFehlerInfo->setChecked(on);
    const int c = vLabBatch->Model()->ColumnOfField(QStringLiteral("FEHLER"));
    dm_Probe::SetRemarkColumn(*vLabBatch, c, on && filterTab_ != 2, filterTab_ == 2);
}

QString TfmLaborwerte::FooterText(const QString &field) const
{
    bool pre = false;
    const int kind = laborwerteFooterKind(field, LaktMode, pre);
    return kind > 0 ? kvLaborwerte::FooterMean(kind, Sums.Count(kind, pre), Sums.Sum(kind, pre)) : QString();
}

// ---- saving and batch actions ---------------------------------------------------------------

void TfmLaborwerte::SaveBatch(int targetStatus, bool commit)
{
    if (saving_)
        return;
    saving_ = true;
    const auto done = qScopeGuard([this] { saving_ = false; });
    if (IsEditState(memLabBatch.State()))
        memLabBatch.Post();
    const TBookmark mark = memLabBatch.GetBookmark();
    memLabBatch.DisableControls();
    const auto back = qScopeGuard([&] {
        if (mark && memLabBatch.BookmarkValid(mark))
            memLabBatch.GotoBookmark(mark);
        memLabBatch.EnableControls();
    });
    bool separate = false;
    if (targetStatus == 8 && !SeparatedPart) {
        bool ohneTour = false;
        const bool filtered = memLabBatch.Filtered();
        memLabBatch.SetFiltered(false);
        for (memLabBatch.First(); !memLabBatch.Eof() && !ohneTour; memLabBatch.Next())
            ohneTour = memLabBatch.FieldByName(QStringLiteral("TOUR_ID"))->IsNull();
        memLabBatch.SetFiltered(filtered);
        if (ohneTour)
            separate = HVS_Str::YesNoQuestion(QStringLiteral("Batchproben trennen"), true);
    }
    if (targetStatus == 8 && ZusatzExport)
        ZusatzExport(this, tr_, memLabBatch, 0);
    QStringList added;
    try {
        hvs_dbtools::RunWithWaitForm([&] {
            const bool filtered = memLabBatch.Filtered();
            memLabBatch.SetFiltered(false);
            const auto refilter = qScopeGuard([&] { memLabBatch.SetFiltered(filtered); });
            kvLaborwerte::TWriteBatch w;
            w.BatchId = BatchId;
            w.TargetStatus = targetStatus;
            w.Job = job_;
            w.SeparateNoTour = separate;
            w.WriteRows = Modified || FwRecomputed || RulesCancelled;
            w.LaborModus = laborModus_;
            added = kvLaborwerte::WriteBatch(db_, tr_, memLabBatch, w);
            if (commit)
                tr_.commit();
        });
    } catch (...) {
        tr_.rollbackIfActive();
        throw;
    }
    if (targetStatus == 8 && !added.isEmpty())
        HVS_Str::ShowInfo(QStringLiteral("Achtung!! Bei folgenden Labordateien '%1' musste zusätzlich der Status 'Fertig' gesetzt werden.")
                              .arg(added.join(QLatin1Char(','))));
    if (commit) {
        Modified = false;
        FwRecomputed = false;
        RulesCancelled = false;
    }
}

void TfmLaborwerte::saveCurrent()
{
    SaveBatch(batchStatus(), false);
}

bool TfmLaborwerte::guardedSave(int status)
{
    // a failed save shows its error and keeps the window open with its rows
    const bool ok = kvui::Guarded([&] { SaveBatch(status, true); });
    if (ok)
        SetModalResult(mrOk);
    return ok;
}

bool TfmLaborwerte::Speichern()
{
    return guardedSave(1);
}

bool TfmLaborwerte::Fertig()
{
    return guardedSave(8);
}

bool TfmLaborwerte::commitAndClose(const std::function<void()> &write)
{
    const bool ok = kvui::Guarded([&] {
        try {
            write();
            tr_.commit();
        } catch (...) {
            tr_.rollbackIfActive();
            throw;
        }
    });
    if (ok) {
        Modified = false;
        FwRecomputed = false;
        RulesCancelled = false;
        SetModalResult(mrOk);
    }
    return ok;
}

bool TfmLaborwerte::BatchEnde()
{
    if (!AllToursDone || !HVS_Str::YesNoQuestion(QStringLiteral("Labordatei \"%1\" wirklich abschließen?").arg(batchName()), true))
        return false;
    // the pending rows and a separation made before go with the state in one commit
    return commitAndClose([&] {
        if (Modified || FwRecomputed || RulesCancelled)
            saveCurrent();
        kvLaborwerte::WriteBatchStatus(db_, tr_, BatchId, 9, job_);
    });
}

bool TfmLaborwerte::BatchDel()
{
    if (!NoneTakenOver || SeparatedPart ||
        !HVS_Str::YesNoQuestion(QStringLiteral("Labordatei \"%1\" wirklich löschen?").arg(batchName()), true))
        return false;
    return commitAndClose([&] { kvLaborwerte::DeleteBatch(db_, tr_, BatchId); });
}

bool TfmLaborwerte::ChangeUDatum(const QDate &day)
{
    if (!NoneTakenOver)
        return false;
    const TField *u = memBatchKopf.FieldByName(QStringLiteral("UDATUM"));
    if (!day.isValid() || (!u->IsNull() && u->AsDate() == day))
        return false;
    bool changed = false;
    kvui::Guarded([&] {
        QDate maxP;
        const bool filtered = memLabBatch.Filtered();
        memLabBatch.SetFiltered(false);
        const TBookmark mark = memLabBatch.GetBookmark();
        for (memLabBatch.First(); !memLabBatch.Eof(); memLabBatch.Next()) {
            const TField *p = memLabBatch.FieldByName(QStringLiteral("PDATUM"));
            if (!p->IsNull() && (!maxP.isValid() || p->AsDate() > maxP))
                maxP = p->AsDate();
        }
        if (mark && memLabBatch.BookmarkValid(mark))
            memLabBatch.GotoBookmark(mark);
        memLabBatch.SetFiltered(filtered);
        kvLaborwerte::CheckUDatum(day, maxP, probe_->DiffProbenahme);
        try {
            saveCurrent();
            kvLaborwerte::WriteUDatum(db_, tr_, BatchId, day);
        } catch (...) {
            tr_.rollbackIfActive();
            throw;
        }
        LoadBatch(BatchId, 0, true);
        Modified = true;
        changed = true;
    });
    Actions->UpdateActions();
    return changed;
}

// ---- sample operations ----------------------------------------------------------------------

QString TfmLaborwerte::FocusedField() const
{
    const QModelIndex i = vLabBatch->View()->currentIndex();
    if (!i.isValid())
        return {};
    return vLabBatch->Model()->Columns().value(i.column()).FieldName.toUpper();
}

QList<int> TfmLaborwerte::SelectedRows() const
{
    QList<int> rows;
    if (!memLabBatch.Active())
        return rows;
    auto *sel = vLabBatch->View()->selectionModel();
    if (!sel)
        return rows;
    // by the selection's ranges: asking each row of a large grid whether it is selected costs
    // every cell's flags
    QSet<int> seen;
    for (const QItemSelectionRange &range : sel->selection())
        for (int v = range.top(); v <= range.bottom(); ++v) {
            const int r = vLabBatch->GroupModel()->SourceRow(v);
            if (r >= 0 && !seen.contains(r) && ohneErgebnis(r)) {
                seen.insert(r);
                rows << r;
            }
        }
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList TfmLaborwerte::valueFields() const
{
    QStringList fields;
    for (int c = 0; c < vLabBatch->Model()->Columns().size(); ++c)
        if (vLabBatch->ColumnVisible(c) && dm_Probe::IsPWertColumn(*vLabBatch, c))
            fields << kvTourBearb::ValueFieldOfColumn(vLabBatch->Model()->Columns()[c].FieldName, LaktMode);
    return fields;
}

bool TfmLaborwerte::walkRows(const QList<int> &rows, const std::function<void(TDataSet &)> &change, bool separate)
{
    QList<int> nummern;
    for (int r : rows)
        nummern << vLabBatch->Model()->RowValue(r, QStringLiteral("LFDNR")).toInt();
    bool changed = false;
    kvui::Guarded([&] {
        for (int nr : nummern) {
            if (!memLabBatch.Locate(QStringLiteral("LFDNR"), nr) || !memLabBatch.FieldByName(QStringLiteral("UERGEBNIS"))->IsNull())
                continue;
            if (separate) {
                // the stored values go first: a failure leaves this row as it was
                if (const TField *p = memLabBatch.FieldByName(QStringLiteral("PROBE")); !p->IsNull())
                    kvTourBearb::UnbindSample(db_, tr_, p->AsInteger());
                Sums.AddRow(memLabBatch, 2);
            }
            memLabBatch.Edit();
            try {
                change(memLabBatch);
                memLabBatch.Post();
            } catch (...) {
                memLabBatch.Cancel();
                throw;
            }
            changed = true;
            Modified = true;
        }
    });
    vLabBatch->View()->viewport()->update();
    Actions->UpdateActions();
    return changed;
}

bool TfmLaborwerte::SetMarks(int value)
{
    const int bgr = KZRec.BGR;
    KZRec = kvTourBearb::TAWertKZRec();
    KZRec.BGR = bgr;
    const bool nurBGR = value == 0;
    KZRec.NurBGR = nurBGR;
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return false;
    const QString focused = FocusedField();
    KZRec.Probe = focused == QLatin1String("LIEF_MOLK");
    KZRec.PWert = dm_Probe::PWertOfColumn(*vLabBatch, vLabBatch->Model()->ColumnOfField(focused));
    if (focused == QLatin1String("LAKT_FFT"))
        KZRec.PWert = kvTools::LaktFFTArt(LaktMode);
    KZRec.Wert = !KZRec.Probe && rows.size() == 1 ? vLabBatch->Model()->RowDisplayText(rows.first(), focused) : QString();
    if (!nurBGR) {
        KZRec.BKZ = value;
        if (value == 1)
            KZRec.BGR = 1;
    } else if (rows.size() == 1) {
        const QString markField = kvTourBearb::ValueFieldOfColumn(KZRec.Probe ? QStringLiteral("P") : focused, LaktMode) + QStringLiteral("_BKZ");
        const QVariant v = vLabBatch->Model()->RowValue(rows.first(), markField);
        if (v.isValid() && !v.isNull() && v.toInt() >= 0 && v.toInt() <= 11)
            KZRec.BKZ = v.toInt();
    }
    const auto restore = qScopeGuard([&] {
        if (KZRec.BKZ == 1)
            KZRec.BGR = bgr;
    });
    if (!(MarkDialog ? MarkDialog(this, KZRec) : fm_BKZ_setzen::Execute(db_, KZRec, this)))
        return false;
    const QStringList fields = valueFields();
    const QString focusedValue = kvTourBearb::ValueFieldOfColumn(focused, LaktMode);
    const kvTourBearb::TAWertKZRec rec = KZRec;
    const auto markOne = [&](TDataSet &row, const QString &name) {
        const TField *v = row.FindField(name);
        if (!v || v->IsNull())
            return;
        if (!nurBGR)
            if (TField *k = row.FindField(name + QStringLiteral("_BKZ")))
                k->SetAsInteger(rec.BKZ & ~128);
        if (TField *g = row.FindField(name + QStringLiteral("_BGR")))
            g->SetValue((rec.BGR & ~128) == 0 ? QVariant() : QVariant(rec.BGR & ~128));
    };
    return walkRows(rows, [&](TDataSet &row) {
        if (rec.Probe) {
            if (!row.FieldByName(QStringLiteral("PROBE"))->IsNull()) {
                if (!nurBGR)
                    row.FieldByName(QStringLiteral("P_BKZ"))->SetAsInteger(rec.BKZ);
                row.FieldByName(QStringLiteral("P_BGR"))->SetValue(rec.BGR == 0 ? QVariant() : QVariant(rec.BGR));
            }
            for (const QString &f : fields)
                markOne(row, f);
        } else {
            markOne(row, focusedValue);
        }
    }, false);
}

bool TfmLaborwerte::SetHemm(int value)
{
    return walkRows(SelectedRows(), [value](TDataSet &row) { kvTourBearb::SetHemmstoff(row, value); }, false);
}

bool TfmLaborwerte::SeparateTour()
{
    QList<int> rows = SelectedRows();
    if (rows.isEmpty() && memLabBatch.Active() && !memLabBatch.IsEmpty()) {
        const int r = vLabBatch->Model()->CurrentRow();
        if (r >= 0 && ohneErgebnis(r))
            rows << r;
    }
    return walkRows(rows, [](TDataSet &row) { kvLaborwerte::ClearTourFields(row); }, true);
}

int TfmLaborwerte::tourForAssignment() const
{
    if (memLabBatch.Active() && !memLabBatch.IsEmpty() && memLabBatch.FieldByName(QStringLiteral("UERGEBNIS"))->IsNull() &&
        !memLabBatch.FieldByName(QStringLiteral("TOUR_ID"))->IsNull())
        return memLabBatch.FieldByName(QStringLiteral("TOUR_ID"))->AsInteger();
    for (int r = 0; r < vLabBatch->Model()->rowCount(); ++r) {
        const QVariant t = vLabBatch->Model()->RowValue(r, QStringLiteral("TOUR_ID"));
        if (ohneErgebnis(r) && t.isValid() && !t.isNull())
            return t.toInt();
    }
    return 0;
}

bool TfmLaborwerte::Zuordnen()
{
    if (!Zuordnung)
        return false;
    bool changed = false;
    kvui::Guarded([&] {
        if (Modified)
            saveCurrent();
        if (Zuordnung(tourForAssignment(), BatchId, false, tr_)) { // the list holds this batch's samples
            LoadBatch(BatchId, 0, true);
            Modified = true;
            changed = true;
        }
    });
    Actions->UpdateActions();
    return changed;
}

bool TfmLaborwerte::Auswaehlen()
{
    if (!ProbeAuswahl || !memLabBatch.Active() || memLabBatch.IsEmpty())
        return false;
    bool changed = false;
    kvui::Guarded([&] {
        if (Modified)
            saveCurrent();
        const int bp = memLabBatch.FieldByName(QStringLiteral("BATCHPROBE"))->AsInteger();
        if (ProbeAuswahl(bp, tourForAssignment(), false, tr_) > 0) { // a tour sample is chosen for the batch sample
            LoadBatch(BatchId, bp, true);
            Modified = true;
            changed = true;
        }
    });
    Actions->UpdateActions();
    return changed;
}

bool TfmLaborwerte::ProbeBearbeiten()
{
    if (!memLabBatch.Active() || memLabBatch.IsEmpty())
        return false;
    bool wrote = false;
    kvui::Guarded([&] {
        // the sums and flags follow what the editor wrote back into the rows
        const auto after = qScopeGuard([this] { hvs_dbtools::RunWithWaitForm([this] { LoadRows(); }); });
        const int molkerei = memLabBatch.FieldByName(QStringLiteral("MOLKEREI_ID"))->AsInteger();
        if (SampleEditor) {
            wrote = SampleEditor(this, *vLabBatch, memLabBatch, molkerei);
            return;
        }
        if (!fmProbeBearb_)
            fmProbeBearb_.reset(new TfmProbeBearb(db_, job_, probe_.get(), this));
        wrote = fm_ProbeBearb::Execute(*fmProbeBearb_, vLabBatch, molkerei) == mrOk;
    });
    vLabBatch->View()->viewport()->update();
    Actions->UpdateActions();
    return wrote;
}

bool TfmLaborwerte::Print(bool editLayout, bool selectedOnly)
{
    return kvui::Guarded([&] {
        std::optional<QStringList> ids;
        if (selectedOnly) {
            QStringList l;
            for (int r : SelectedRows())
                l << vLabBatch->Model()->RowValue(r, QStringLiteral("BATCHPROBE")).toString();
            ids = l;
        }
        if (Modified)
            saveCurrent();
        dm_PR_Proben::PrintLabBatch(BatchId, filterTab_, ListeID, quint8(PrintAusgabe), &tr_, ids, Mode == 3, editLayout);
    });
}

void TfmLaborwerte::changeEvent(QEvent *e)
{
    THvsForm::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && vLabBatch->View()->selectionModel())
        vLabBatch->View()->selectionModel()->clearSelection();
}

void TfmLaborwerte::DoCloseQuery(bool &canClose)
{
    if (ModalResult() != mrOk) {
        if (Modified) {
            if (!HVS_Str::YesNoQuestion(QStringLiteral("Änderungen verwerfen!"), true)) {
                canClose = false;
                return;
            }
            Modified = false;
        }
        tr_.rollbackIfActive();
    }
    canClose = !Modified;
}

namespace fm_Laborwerte {

bool Execute(int batchId, unsigned mode)
{
    if (!dmDB || batchId <= 0)
        return false;
    const TFormPtr<TfmLaborwerte> form(new TfmLaborwerte(nullptr, dmDB->db, dmDB->GetAnmeldung(1), !dmDB->TourModus));
    form->SetMode(mode > 4 ? 1 : int(mode));
    form->LoadBatch(batchId, 0, true);
    form->setWindowState(form->windowState() | Qt::WindowMaximized);
    return form->ShowModal() == mrOk;
}

} // namespace fm_Laborwerte
