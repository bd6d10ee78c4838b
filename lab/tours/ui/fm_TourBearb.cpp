#include "lab/tours/ui/fm_TourBearb.h"

#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvConstSchluessel.h"
#include "database/product/kvTools.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/Hvs_ini.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/kvException.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/fm_AuswDatum.h"
#include "foundation/ui/hvsCxListe.h"
#include "lab/samples/dm_Probe.h"
#include "lab/samples/ui/dm_Probe_grid.h"
#include "lab/samples/ui/fm_BKZ_setzen.h"
#include "lab/samples/ui/fm_ProbeBearb.h"
#include "lab/tours/kvTouren.h"
#include "lab/tours/ui/fm_ProbeAuswaehlen.h"
#include "lab/tours/ui/fm_ProbenZuordnen.h"
#include "lab/tours/ui/kvTourDruck.h"
#include "platform/core/kv_error.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_messages.h"
#include "platform/fb/kv_fb_statement.h"
#include "printing/modules/dm_PR_Proben.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using kvui::TkvEditorKind;
using kvui::TkvFieldDef;

namespace {

const char *const kTourBearbSection = "Bearbeiten Tour";

// The value bands of the sample grid: caption and the field of the value.
struct TTourBearbValueBand {
    const char *Caption;
    const char *Field;
    bool Footer;
};
const TTourBearbValueBand kTourBearbValueBands[] = {
    {"M-Menge", "MMENGE", true}, {"Fett", "FETT", true},      {"Eiw.", "EIW", true},     {"Lakt.", "LAKT_FFT", true},
    {"FFT", "FFT", true},        {"Zellzahl", "ZELLEN", true}, {"Keimzahl", "KEIME_O", true}, {"korr. Keimz.", "KEIME", true},
    {"GPkt.", "GPKT", true},     {"Fw", "FW", false},          {"Hemm.", "HEMM", false},  {"Harn.", "HARN", true},
    {"BS", "BS", false},         {"Strept.", "STK", false},    {"ZS", "ZS", false},       {"pH", "PH", true},
    {"Temp.", "TEMP", false},    {"Clost.", "CLOST", false},   {"Coli.", "COLI", false},  {"FFS", "FFS", true},
    {"Casein", "CASEIN", false},
};
constexpr int kTourBearbFirstValueBand = 9; // bands before: U-Datum .. PNr-Lab

kvui::TkvFieldTable makeTourBearbFields()
{
    kvui::TkvFieldTable t = {
        {.FieldName = "UDATUM", .Caption = "U-Datum", .Width = 62, .DisplayFormat = "dd.mm.yy", .Band = 0},
        {.FieldName = "LFDNR", .Caption = "Nr.", .Width = 34, .ReadOnly = true, .Band = 1},
        {.FieldName = "LIEFERANT", .Caption = "Lieferant", .Width = 60, .Band = 1},
        {.FieldName = "LIEF_MOLK", .Caption = "Mitgl.", .Width = 150, .Band = 1},
        {.FieldName = "ORG_LNR", .Caption = "Org.  Nr.", .Width = 55, .ReadOnly = true, .Band = 1},
        {.FieldName = "PDATUM", .Caption = "P-Datum", .Width = 62, .DisplayFormat = "dd.mm.yy", .Band = 2},
        {.FieldName = "PZEIT", .Caption = "P-Zeit", .Width = 48, .DisplayFormat = "hh:nn", .Band = 2},
        {.FieldName = "MPROBE", .Caption = "MP", .Width = 28, .ReadOnly = true, .Band = 2},
        {.FieldName = "P_STATUS", .Caption = "St.", .Width = 40, .Band = 2},
        {.FieldName = "P_BKZ", .Caption = "KZ", .Width = 28, .Band = 2},
        {.FieldName = "P_BGR", .Caption = "GR", .Width = 28, .Band = 2},
        {.FieldName = "FEHLER", .Caption = "Fehler", .Width = 220, .Band = 3},
        {.FieldName = "BARCODE", .Caption = "Barcode", .Width = 70, .Band = 4},
        {.FieldName = "PNR_TW", .Caption = "PNr-TW", .Width = 50, .Band = 5},
        {.FieldName = "MMENGE", .Caption = "M-Menge", .Width = 60, .Band = 6},
        {.FieldName = "BATCH_LABOR", .Caption = "Batch-Labor", .Width = 110, .Band = 7},
        {.FieldName = "PNR_LAB", .Caption = "PNr-Lab", .Width = 50, .Band = 8},
    };
    // M-Menge has its own band above; its pre-sample and marks join it
    t.insert(t.begin() + 14, TkvFieldDef{.FieldName = "VMMENGE", .Caption = "V", .Width = 55, .ReadOnly = true, .Band = 6});
    t.insert(t.begin() + 16, TkvFieldDef{.FieldName = "MMENGE_BKZ", .Caption = "KZ", .Width = 28, .Band = 6});
    t.insert(t.begin() + 17, TkvFieldDef{.FieldName = "MMENGE_BGR", .Caption = "GR", .Width = 28, .Band = 6});
    int band = kTourBearbFirstValueBand;
    for (const TTourBearbValueBand &b : kTourBearbValueBands) {
        const QString f = QString::fromLatin1(b.Field);
        if (f == QLatin1String("MMENGE"))
            continue;
        const bool marks = f != QLatin1String("FW") && f != QLatin1String("TEMP");
        if (f != QLatin1String("FW") && f != QLatin1String("TEMP") && f != QLatin1String("KEIME"))
            t.push_back({.FieldName = QStringLiteral("V") + f, .Caption = QStringLiteral("V"), .Width = 52, .ReadOnly = true,
                         .Band = band});
        if (f == QLatin1String("KEIME_O"))
            for (const char *v : {"VKEIME_O1", "VKEIME_O2"})
                t.push_back({.FieldName = QString::fromLatin1(v), .Caption = QStringLiteral("V"), .Width = 52,
                             .ReadOnly = true, .Band = band});
        t.push_back({.FieldName = f, .Caption = QString::fromUtf8(b.Caption), .Width = 58, .Band = band});
        if (marks) {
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

QStringList tourBearbBandCaptions()
{
    QStringList c = {QStringLiteral("U-Datum"), QStringLiteral("Lieferant"), QStringLiteral("Probe"), QStringLiteral("Fehler"),
                     QStringLiteral("Barcode"), QStringLiteral("PNr-TW"), QStringLiteral("M-Menge"),
                     QStringLiteral("Batch-Labor"), QStringLiteral("PNr-Lab")};
    for (const TTourBearbValueBand &b : kTourBearbValueBands)
        if (qstrcmp(b.Field, "MMENGE") != 0)
            c << QString::fromUtf8(b.Caption);
    return c;
}

QString tourBearbStatusText(int s)
{
    switch (s) {
    case 0: return QStringLiteral("Tour neu");
    case 1: return QStringLiteral("Tour geändert");
    case 2: return QStringLiteral("Tour fertig");
    case 3: return QStringLiteral("Tour verarbeitet");
    default: return QString::number(s);
    }
}

QColor tourBearbStyle(const char *name, const QColor &fallback)
{
    if (dmDB)
        if (const TcxStyle *s = dmDB->srGrid.Find(QString::fromLatin1(name)); s && s->Color != clDefault)
            return QColor::fromRgba(dm_DB::ColorToArgb(s->Color));
    return fallback;
}

// The columns whose footer shows the mean of a kind (for LAKT_FFT the kind shown).
int tourBearbFooterKind(const QString &field, bool laktose, bool &pre)
{
    QString f = field.toUpper();
    pre = false;
    static const QStringList items = {"MMENGE", "FETT", "EIW", "LAKT_FFT", "FFT", "ZELLEN", "KEIME_O", "KEIME",
                                      "HARN",   "GPKT", "PH",  "FFS"};
    if (f.startsWith(QLatin1Char('V')) && items.contains(f.mid(1))) {
        pre = true;
        f = f.mid(1);
    }
    if (!items.contains(f))
        return 0;
    if (f == QLatin1String("LAKT_FFT"))
        return kvTools::LaktFFTArt(laktose);
    return kvConstPWert::PWertByName(f, -1);
}

} // namespace

const kvui::TkvFieldTable TfmTourBearb::KopfFields = {
    {.FieldName = "ID", .DataType = ftInteger, .Editor = TkvEditorKind::None},
    {.FieldName = "TWAGEN", .DataType = ftInteger, .Editor = TkvEditorKind::None},
    {.FieldName = "BATCH_TW", .Caption = "Batch-Tankwagen", .DataType = ftString, .Size = 30, .ReadOnly = true},
    {.FieldName = "TOUR", .DataType = ftInteger, .Editor = TkvEditorKind::None},
    {.FieldName = "TOUR_NR", .Caption = "Tour", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "TOUR_S", .Caption = "Status", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "PDATUM", .Caption = "P-Datum", .DataType = ftString, .Size = 30, .ReadOnly = true},
    {.FieldName = "VPDATUM", .DataType = ftDateTime, .Editor = TkvEditorKind::None},
    {.FieldName = "BPDATUM", .DataType = ftDateTime, .Editor = TkvEditorKind::None},
    {.FieldName = "UDATUM", .Caption = "U-Datum", .DataType = ftDate, .DisplayFormat = "dd.mm.yy", .ReadOnly = true},
    {.FieldName = "FAHRER", .Caption = "Fahrer", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "FAHRZEUG", .Caption = "Fahrzeug", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "MOLKEREI", .Caption = "Molkerei", .DataType = ftInteger, .Editor = TkvEditorKind::None},
    {.FieldName = "MOLKEREI_NR", .Caption = "Molkerei", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "PROBEN_TW", .Caption = "Anz. Proben", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "BATCHLAB", .DataType = ftInteger, .Editor = TkvEditorKind::None},
    {.FieldName = "BATCH_LABOR", .Caption = "Labordatei", .DataType = ftString, .Size = 30, .ReadOnly = true},
    {.FieldName = "BATCHLAB_S", .DataType = ftInteger, .Editor = TkvEditorKind::None},
};

const kvui::TkvFieldTable TfmTourBearb::Fields = makeTourBearbFields();

const kvui::TkvFieldTable TfmTourBearb::MProbeFields = {
    {.FieldName = "TYP", .Caption = "Typ", .Width = 34},
    {.FieldName = "PDATUM", .Caption = "P-Datum", .Width = 62, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "PZEIT", .Caption = "P-Zeit", .Width = 48, .DisplayFormat = "hh:nn"},
    {.FieldName = "UDATUM", .Caption = "U-Datum", .Width = 62, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "BATCH_TW", .Caption = "Batch-Tankwagen", .Width = 110},
    {.FieldName = "TOUR", .Caption = "Tour", .Width = 40},
    {.FieldName = "PNR_TW", .Caption = "PNr-TW", .Width = 50},
    {.FieldName = "BARCODE", .Caption = "Barcode", .Width = 70},
    {.FieldName = "P_BKZ", .Caption = "KZ", .Width = 28},
    {.FieldName = "P_BGR", .Caption = "GR", .Width = 28},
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

std::function<bool(QWidget *, kvTourBearb::TAWertKZRec &)> TfmTourBearb::MarkDialog;

namespace {
bool markDialog(QWidget *owner, kv::fb::Database &db, TAWertKZRec &rec)
{
    return TfmTourBearb::MarkDialog ? TfmTourBearb::MarkDialog(owner, rec) : fm_BKZ_setzen::Execute(db, rec, owner);
}
} // namespace
std::function<int(QWidget *)> TfmTourBearb::ChooseMolkerei;
std::function<QDate(QWidget *, const QDate &)> TfmTourBearb::ChooseDate;

TfmTourBearb::TfmTourBearb(QWidget *owner, kv::fb::Database &db, int job, bool tourModus)
    : THvsForm(owner), db_(db), tr_(db), job_(job), tourModus_(tourModus)
{
    setObjectName(QStringLiteral("fmTourBearb"));
    setWindowTitle(QStringLiteral("Tour bearbeiten"));
    resize(1200, 720);
    probe_ = std::make_unique<TdmProbe>(db_);
    prepareFields();
    buildUi();
    buildActions();
    const ThvsIniFile &ini = Hvs_ini::IniFile();
    const QString sec = QString::fromLatin1(kTourBearbSection);
    cbSortierung->setCurrentIndex(qBound(0, ini.ReadInteger(sec, QStringLiteral("Sortierung"), 0), 2));
    edVorprobe->setChecked(ini.ReadBool(sec, QStringLiteral("letzten U-Wert"), false));
    edMehrfachproben->setChecked(ini.ReadBool(sec, QStringLiteral("Lief_Mehrfachprobe"), false));
    edFehlerInfo->setChecked(ini.ReadBool(sec, QStringLiteral("Probenfehler"), true));
    buildLayouts();
    ShowVorprobe(edVorprobe->isChecked());
    ShowMehrfachproben(edMehrfachproben->isChecked());
    applyLayout(true);
}

void TfmTourBearb::buildLayouts()
{
    // built-in layouts "Alle", "Inh.", "Keime"; their item name is the list kind of the print
    static const QStringList inhalt = {"FETT", "EIW", "LAKT_FFT", "FFT", "GPKT", "FW", "HARN", "PH", "FFS", "CASEIN", "ZS", "TEMP"};
    static const QStringList keime = {"ZELLEN", "KEIME_O", "KEIME", "HEMM", "BS", "STK", "CLOST", "COLI"};
    QStringList alle, kopf, inh, kei;
    for (const kvui::TkvColumn &c : vTour->Model()->Columns()) {
        alle << c.FieldName;
        if (c.Band < kTourBearbFirstValueBand) {
            kopf << c.FieldName;
            continue;
        }
        const QString field = QString::fromLatin1(kTourBearbValueBands[c.Band - kTourBearbFirstValueBand + 1].Field);
        if (inhalt.contains(field))
            inh << c.FieldName;
        if (keime.contains(field))
            kei << c.FieldName;
    }
    static const char *const groups[3] = {"Anzeige Tour bearbeiten - Tour", "Anzeige Tour bearbeiten - MProbe",
                                          "Anzeige Tour bearbeiten - Fehler"};
    for (int i = 0; i < 3; ++i)
        lcAnz[i] = dm_Probe::StandardLayouts(this, vTour, QString::fromLatin1(groups[i]), 6, alle, kopf + inh, kopf + kei, LayoutKinds[i]);
    lcAnzLiefMProbe = dm_Probe::AllColumnsLayout(this, vMProbe, QString::fromLatin1(groups[1]), LayoutKinds[3]);
}

void TfmTourBearb::editLayout(int what)
{
    kvui::Guarded([&] {
        TcxListenContainer &lc = what == 3 ? *lcAnzLiefMProbe : *lcAnz[filterTab_];
        const int kind = what == 3 ? LayoutKinds[3] : LayoutKinds[filterTab_];
        const int index = what == 3 ? qMax(0, lc.ActiveIndex()) : qMax(0, tcTourAWerte->currentIndex());
        dm_Probe::EditLayout(lc, kind, what, index, tcTourAWerte);
        if (what == 3)
            lc.AssignListe(index);
        else
            applyLayout(false);
    });
}

TfmTourBearb::~TfmTourBearb()
{
    try {
        ThvsIniFile &ini = Hvs_ini::IniFile();
        const QString sec = QString::fromLatin1(kTourBearbSection);
        ini.WriteInteger(sec, QStringLiteral("Sortierung"), cbSortierung->currentIndex());
        ini.WriteBool(sec, QStringLiteral("letzten U-Wert"), edVorprobe->isChecked());
        ini.WriteBool(sec, QStringLiteral("Lief_Mehrfachprobe"), edMehrfachproben->isChecked());
        ini.WriteBool(sec, QStringLiteral("Probenfehler"), edFehlerInfo->isChecked());
    } catch (const std::exception &) {
        // settings are a convenience; a read-only settings file must not stop the window closing
    }
    dsMProbe.SetDataSet(nullptr);
    dsTour.SetDataSet(nullptr);
    tr_.rollbackIfActive();
}

void TfmTourBearb::prepareFields()
{
    kvui::CreateFields(KopfFields, memTourKopf);
    memTourKopf.FieldByName(QStringLiteral("TOUR_S"))->OnGetText = [](TField &f, QString &text, bool) {
        text = f.IsNull() ? QString() : tourBearbStatusText(f.AsInteger());
    };
    memTourKopf.Open();
    dsTourKopf.SetDataSet(&memTourKopf);
    sbKopf.SetDatabase(&db_, &tr_);
    sbKopf.SetDataSet(&memTourKopf);
    AddAdresse(sbKopf, QStringLiteral("MOLKEREI"), TKVAdresse::adMolkerei);
    sbKopf.AssignFields(&memTourKopf);
    memTourKopf.FieldByName(QStringLiteral("MOLKEREI"))->OnChange = [this](TField &f) {
        if (kopfLaden_ || f.IsNull())
            return;
        // after the search box has finished writing the field: the change reloads the header
        const int m = f.AsInteger();
        QTimer::singleShot(0, this, [this, m] { kvui::Guarded([&] { ChangeMolkerei(m); }); });
    };

    qTour.SetDatabase(&db_);
    qTour.SetTransaction(&tr_);
    qTour.SetSQL(QStringLiteral("SELECT * FROM KVP_I_TOUR(:ID, null, 1)"));
    qTour.Params().ParamByName(QStringLiteral("ID")).Value = 0;
    qTour.Open();
    memTour.CreateFieldsFromDataSet(qTour);
    qTour.Close();
    for (const char *n : {"PROBE_OFFEN", "FEHLER"})
        if (!memTour.FindField(QString::fromLatin1(n)))
            memTour.AddField(QString::fromLatin1(n), ftInteger);
    memTour.AddField(QStringLiteral("LAKT_FFT"), ftFixed, 0, fkCalculated);
    memTour.AddField(QStringLiteral("LAKT_FFT_BKZ"), ftInteger, 0, fkCalculated);
    memTour.AddField(QStringLiteral("LAKT_FFT_BGR"), ftInteger, 0, fkCalculated);
    memTour.AddField(QStringLiteral("VLAKT_FFT"), ftFixed, 0, fkCalculated);
    memTour.OnCalcFields = [this](TDataSet &ds) {
        const QString n = kvTools::LaktFFTName(LaktFFT);
        for (const QString &suffix : {QString(), QStringLiteral("_BKZ"), QStringLiteral("_BGR")})
            if (TField *src = ds.FindField(n + suffix))
                ds.FieldByName(QStringLiteral("LAKT_FFT") + suffix)->SetValue(src->Value());
        if (TField *src = ds.FindField(QStringLiteral("V") + n))
            ds.FieldByName(QStringLiteral("VLAKT_FFT"))->SetValue(src->Value());
    };
    for (int kind : kvTourBearb::SumKinds()) {
        kvConstPWert::SetPWertFieldFormat(memTour, kind);
        kvConstPWert::SetPWertFieldFormat(memTour, kind, QStringLiteral("V"));
    }
    for (const char *n : {"LAKT_FFT", "VLAKT_FFT"})
        kvConstPWert::SetFieldFormat(*memTour.FieldByName(QString::fromLatin1(n)), 3);
    for (const TkvFieldDef &d : Fields)
        if (TField *f = memTour.FindField(d.FieldName)) {
            if (!d.Caption.isEmpty())
                f->SetDisplayLabel(d.Caption);
            if (!d.DisplayFormat.isEmpty())
                f->DisplayFormat = d.DisplayFormat;
        }
    memTour.FieldByName(QStringLiteral("FEHLER"))->OnGetText = [this](TField &f, QString &text, bool) {
        text = dm_Probe::SampleRemarkText(memTour.FieldByName(QStringLiteral("ORG_LNR"))->Value(), true, f.AsInteger());
    };
    memTour.FieldByName(QStringLiteral("P_STATUS"))->OnGetText = [](TField &f, QString &text, bool) {
        text = f.IsNull() ? QString() : kvConstSchluessel::StatusKurz(f.AsInteger());
    };
    sbTour.SetDatabase(&db_, &tr_);
    sbTour.SetDataSet(&memTour);
    AddAdresse(sbTour, QStringLiteral("LIEF_MOLK"), TKVAdresse::adLieferant);
    for (int i = 0; i < memTour.FieldCount(); ++i) {
        const QString n = memTour.Fields(i)->FieldName();
        const int gruppe = n == QLatin1String("HEMM") || n == QLatin1String("VHEMM") ? 11
                           : n.endsWith(QLatin1String("_BKZ"))                          ? 1
                           : n.endsWith(QLatin1String("_BGR"))                          ? 2
                                                                                        : 0;
        if (gruppe > 0)
            static_cast<TkvsSchluessel *>(sbTour.AddItem(n, QStringLiteral("TkvsSchluessel")).Properties())->SetGruppe(gruppe);
    }
    sbTour.AssignFields(&memTour);
    memTour.FieldByName(QStringLiteral("MPROBE"))->OnGetText = [](TField &f, QString &text, bool) { kvTools::MarkerText(f, text, true); };
    memTour.BeforePost = [this](TDataSet &ds) {
        kvTourBearb::TRowContext ctx;
        ctx.Probe = probe_.get();
        ctx.Molkerei = memTourKopf.FieldByName(QStringLiteral("MOLKEREI"))->AsInteger();
        ctx.TourModus = tourModus_;
        ctx.Laden = Laden;
        ctx.TourStatus = memTourKopf.FieldByName(QStringLiteral("TOUR_S"))->AsInteger();
        if (kvTourBearb::ApplyRowRules(ds, ctx))
            WerteGeaendert = true;
    };
    const auto edited = [this](TDataSet &) {
        if (!Laden)
            Geaendert = true;
    };
    memTour.AfterEdit = edited;
    memTour.AfterInsert = edited;
    memTour.OnFilterRecord = [this](TDataSet &ds, bool &accept) { accept = kvTourBearb::FilterAccepts(filterTab_, ds); };
    memTour.Open();
    dsTour.SetDataSet(&memTour);

    qMProbe.SetDatabase(&db_);
    qMProbe.SetTransaction(&tr_);
    qMProbe.SetSQL(QStringLiteral("SELECT * FROM KVP_I_MEHRFACHPROBE(:PROBE_OFFEN) order by TYP,PDATUM, PNR_TW"));
    qMProbe.SetMasterSource(&dsTour);
    dsMProbe.SetDataSet(&qMProbe);
}

void TfmTourBearb::buildUi()
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);

    // header: dairy, tanker file, tour and laboratory file
    pTourKopf = new QWidget(this);
    pTourKopf->setObjectName(QStringLiteral("pTourKopf"));
    auto *kopf = new QGridLayout(pTourKopf);
    kopf->setContentsMargins(0, 0, 0, 0);
    const auto edit = [this](const char *field) {
        auto *e = new QLineEdit(pTourKopf);
        e->setObjectName(QStringLiteral("ed%1").arg(QString::fromLatin1(field)));
        e->setReadOnly(true);
        dm_DB_ui::SetReadOnlyStyle(e);
        return e;
    };
    const auto tool = [this](const char *name, const QString &hint) {
        auto *b = new QToolButton(pTourKopf);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QStringLiteral("..."));
        b->setToolTip(hint);
        return b;
    };
    struct Slot {
        const char *Field;
        const char *Caption;
        int Row, Col;
    };
    static const Slot kopfSlots[] = {
        {"MOLKEREI", "Molkerei", 0, 0}, {"BATCH_TW", "Batch-Tankwagen", 0, 3}, {"TOUR_NR", "Tour", 0, 6},
        {"TOUR_S", "Status", 0, 8},     {"PDATUM", "P-Datum", 1, 0},          {"UDATUM", "U-Datum", 1, 3},
        {"FAHRER", "Fahrer", 1, 6},     {"FAHRZEUG", "Fahrzeug", 1, 8},       {"PROBEN_TW", "Anz. Proben", 2, 6},
        {"BATCH_LABOR", "Labordatei", 2, 0},
    };
    QHash<QString, QLineEdit *> edits;
    for (const Slot &s : kopfSlots) {
        kopf->addWidget(new QLabel(QString::fromUtf8(s.Caption), pTourKopf), s.Row, s.Col);
        if (qstrcmp(s.Field, "MOLKEREI") == 0) {
            // the dairy search box: number and short name; typing or the button chooses another
            edMolkerei = hvsFIBSearchBox_ui::CreateEdit(*sbKopf.ItemOf(QStringLiteral("MOLKEREI")), &dsTourKopf, pTourKopf);
            edMolkerei->setObjectName(QStringLiteral("edMolkerei"));
            kopf->addWidget(edMolkerei, s.Row, s.Col + 1);
            continue;
        }
        QLineEdit *e = edit(s.Field);
        edits.insert(QString::fromLatin1(s.Field), e);
        kopf->addWidget(e, s.Row, s.Col + 1);
    }
    btnMolkerei = tool("btnMolkerei", QStringLiteral("Auswahl Molkerei"));
    btnPDatum = tool("btnPDatum", QStringLiteral("Auswahl P-Datum für gesamte Tour"));
    btnLabor = tool("btnLabor", QStringLiteral("Labordatei anzeigen"));
    btnAuswLabor = tool("btnAuswLabor", QStringLiteral("Auswahl Labordatei anzeigen"));
    kopf->addWidget(btnMolkerei, 0, 2);
    kopf->addWidget(btnPDatum, 1, 2);
    auto *lab = new QHBoxLayout;
    lab->addWidget(btnLabor);
    lab->addWidget(btnAuswLabor);
    lab->addStretch();
    kopf->addLayout(lab, 2, 2, 1, 2);
    lStatus = new QLabel(pTourKopf);
    lStatus->setObjectName(QStringLiteral("lStatus"));
    kopf->addWidget(lStatus, 2, 8, 1, 2);
    kopf->setColumnStretch(4, 1);
    lay->addWidget(pTourKopf);
    // the header follows its memory row
    const auto showKopf = [this, edits] {
        for (auto it = edits.begin(); it != edits.end(); ++it)
            if (TField *f = memTourKopf.FindField(it.key()))
                it.value()->setText(f->DisplayText());
    };
    memTourKopf.AfterPost = [showKopf](TDataSet &) { showKopf(); };

    // tool bar of the sample actions
    auto *bar = new QHBoxLayout;
    auto *tb = new QToolBar(this);
    tb->setObjectName(QStringLiteral("tbUErg"));
    bar->addWidget(tb, 1);
    cbSortierung = new QComboBox(this);
    cbSortierung->setObjectName(QStringLiteral("cbSortierung"));
    cbSortierung->addItems({QStringLiteral("Sortieren nach ..."), QStringLiteral("Lieferant, Probenahme"),
                            QStringLiteral("Barcode, Probenahme")});
    edVorprobe = new QCheckBox(QStringLiteral("letzter U-Wert"), this);
    edVorprobe->setObjectName(QStringLiteral("edVorprobe"));
    edVorprobe->setToolTip(QStringLiteral("letzten Untersuchungswert anzeigen"));
    edMehrfachproben = new QCheckBox(QStringLiteral("Lieferanten Mehrfachproben"), this);
    edMehrfachproben->setObjectName(QStringLiteral("edMehrfachproben"));
    edFehlerInfo = new QCheckBox(QStringLiteral("Probenfehler anzeigen"), this);
    edFehlerInfo->setObjectName(QStringLiteral("edFehlerInfo"));
    bar->addWidget(cbSortierung);
    bar->addWidget(edVorprobe);
    bar->addWidget(edMehrfachproben);
    bar->addWidget(edFehlerInfo);
    lay->addLayout(bar);

    auto *tabs = new QHBoxLayout;
    tcTourFilter = new QTabBar(this);
    tcTourFilter->setObjectName(QStringLiteral("tcTourFilter"));
    for (const char *t : {"Tour", "Mehrfachproben", "Fehler"})
        tcTourFilter->addTab(QString::fromLatin1(t));
    tcTourAWerte = new QTabBar(this);
    tcTourAWerte->setObjectName(QStringLiteral("tcTourAWerte"));
    for (const char *t : {"Alle", "Inh.", "Keime"})
        tcTourAWerte->addTab(QString::fromUtf8(t));
    tabs->addWidget(tcTourFilter);
    tabs->addStretch();
    tabs->addWidget(tcTourAWerte);
    lay->addLayout(tabs);

    auto *split = new QSplitter(Qt::Vertical, this);
    vTour = new kvui::TkvGrid(split);
    vTour->setObjectName(QStringLiteral("vTour"));
    vTour->SetReadOnly(true);
    vTour->EnterAsTab = false;
    // the remark line opens under the focused row only
    vTour->SetPreviewCurrentRowOnly(true);
    QList<kvui::TkvGridBand> bands;
    for (const QString &c : tourBearbBandCaptions())
        bands << kvui::TkvGridBand{c};
    vTour->SetBands(bands);
    vTour->SetDataSource(&dsTour);
    QList<kvui::TkvColumn> cols = kvui::GridColumns(Fields);
    for (kvui::TkvColumn &c : cols) {
        if (const TkvFieldDef *d = kvui::FindFieldDef(Fields, c.FieldName); d && d->ReadOnly)
            c.ReadOnly = true;
        bool pre = false;
        if (tourBearbFooterKind(c.FieldName, true, pre) > 0) {
            c.Summary = kvui::TkvColumn::skAverage;
            c.SummaryTag = pre ? 1 : 0;
        }
    }
    vTour->SetColumns(cols);
    vTour->View()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vTour->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
    vTour->SetRowSelectable([this](int row) { return ohneErgebnis(row); });
    vTour->OnFooterText = [this](int column, QString &text) {
        bool pre = false;
        const int kind = tourBearbFooterKind(vTour->Model()->Columns().value(column).FieldName, LaktFFT, pre);
        text = kind > 0 ? Sums.MeanText(kind, pre) : QString();
        return true;
    };
    dm_Probe::DrawDeviationCell(*vTour, *probe_, [this] { return LaktFFT; });
    static const QStringList plausi = {"MMENGE", "FETT", "EIW", "LAKT", "FFT", "ZELLEN", "KEIME_O", "KEIME", "GPKT", "HARN", "PH"};
    vTour->SetCellStyle([this](int row, const QString &field, kvui::TkvCellStyle &style) {
        auto *m = vTour->Model();
        const QString f = field.toUpper();
        if (m->RowValue(row, QStringLiteral("UERGEBNIS")).toInt() > 0) {
            style.Background = tourBearbStyle("syBProbe_Fertig", QColor(241, 239, 226));
            return;
        }
        const QColor error = tourBearbStyle("syError", Qt::red);
        if ((f == QLatin1String("LFDNR") && m->RowValue(row, QStringLiteral("FEHLER")).toInt() > 1) ||
            (f == QLatin1String("LIEF_MOLK") && m->RowValue(row, QStringLiteral("LIEFERANT")).toInt() == 0) ||
            (f == QLatin1String("BARCODE") && m->RowValue(row, QStringLiteral("BARCODE_KZEIT")).toInt() == 1)) {
            style.Background = error;
            return;
        }
        if (const int c = m->ColumnOfField(f); c >= 0 && m->Columns()[c].ReadOnly) {
            style.Background = tourBearbStyle("syVorprobenwert", QColor(241, 239, 226));
            return;
        }
        if (plausi.contains(f) || f == QLatin1String("LAKT_FFT")) {
            const int kind = f == QLatin1String("LAKT_FFT") ? kvTools::LaktFFTArt(LaktFFT) : kvConstPWert::PWertByName(f, -1);
            const QVariant v = m->RowValue(row, f);
            const int bits = m->RowValue(row, QStringLiteral("P_STATUS")).toInt();
            switch (probe_->ValueStatus(quint8(kind), quint8(bits), v)) {
            case 1: style.Background = tourBearbStyle("syPlausiNorm_Kl", QColor(119, 187, 187)); break;
            case 2: style.Background = tourBearbStyle("syPlausiNorm_Gr", QColor(185, 115, 115)); break;
            case 3: style.Background = tourBearbStyle("syUeberschreiter", Qt::red); break;
            default: break;
            }
        }
    });

    pMProbe = new QWidget(split);
    pMProbe->setObjectName(QStringLiteral("pMProbe"));
    auto *mlay = new QVBoxLayout(pMProbe);
    mlay->setContentsMargins(0, 0, 0, 0);
    vMProbe = new kvui::TkvGrid(pMProbe);
    vMProbe->setObjectName(QStringLiteral("vMProbe"));
    vMProbe->SetReadOnly(true);
    vMProbe->SetDataSource(&dsMProbe);
    vMProbe->SetColumns(kvui::GridColumns(MProbeFields));
    vMProbe->SetCellStyle([this](int row, const QString &, kvui::TkvCellStyle &style) {
        const int typ = vMProbe->Model()->RowValue(row, QStringLiteral("TYP")).toInt();
        if (typ == 2)
            style.Background = tourBearbStyle("syPDatum_EW", QColor(241, 239, 226));
        else if (typ == 3)
            style.Background = tourBearbStyle("syPDatum_MW", QColor(254, 213, 71));
    });
    mlay->addWidget(vMProbe);
    split->addWidget(vTour);
    split->addWidget(pMProbe);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    lay->addWidget(split, 1);

    auto *buttons = new QHBoxLayout;
    btnTourDel = new QPushButton(this);
    btnTourDel->setObjectName(QStringLiteral("btnTourDel"));
    btnTourStorno = new QPushButton(this);
    btnTourStorno->setObjectName(QStringLiteral("btnTourStorno"));
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnFertig = new QPushButton(this);
    btnFertig->setObjectName(QStringLiteral("btnFertig"));
    btnAbbrechen = new QPushButton(this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    buttons->addWidget(btnTourDel);
    buttons->addWidget(btnTourStorno);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnFertig);
    buttons->addWidget(btnAbbrechen);
    lay->addLayout(buttons);
    // the header is shown after every load
    memTourKopf.AfterScroll = [showKopf](TDataSet &) { showKopf(); };
    memTourKopf.AfterOpen = [showKopf](TDataSet &) { showKopf(); };
}

void TfmTourBearb::buildActions()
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
    act(acSpeichern, QStringLiteral("Speichern"), QStringLiteral("Speichern & Schließen"), true, [this] { return Geaendert; },
        [this] { Speichern(); });
    act(acTourFertig, QStringLiteral("Fertig"), QStringLiteral("Tour Fertig"), true,
        [this] { return Geaendert || memTourKopf.FieldByName(QStringLiteral("TOUR_S"))->AsInteger() != 2; },
        [this] { TourFertig(); });
    act(acTourEnde, QStringLiteral("Tour abschließen"), {}, true, [this] { return Abschliessbar; }, [this] { TourEnde(); });
    act(acTourStorno, QStringLiteral("Tour stornieren"), QStringLiteral("Tour stornieren und fertig setzen"), true,
        [this] { return Loeschbar; }, [this] { TourStorno(); });
    act(acTourDel, QStringLiteral("Tour löschen"), {}, true, [this] { return Loeschbar; }, [this] { TourDel(); });
    act(acAbbrechen, QStringLiteral("Abbrechen"), {}, true, always, [this] { SetModalResult(mrCancel); });
    act(acBeenden, QStringLiteral("Ende"), {}, false, always, [this] { SetModalResult(mrCancel); });
    act(acAuswMolkerei, QString(), QStringLiteral("Auswahl Molkerei"), true, always, [this] {
        kvui::Guarded([this] {
            if (!ChooseMolkerei) {
                chooseMolkerei();
                return;
            }
            if (const int m = ChooseMolkerei(this); m > 0)
                ChangeMolkerei(m);
        });
    });
    act(acAuswPDatum, QString(), QStringLiteral("Auswahl P-Datum für gesamte Tour"), true, [this] { return Loeschbar; }, [this] {
        const TField *vp = memTourKopf.FieldByName(QStringLiteral("VPDATUM"));
        QDate preset = vp->IsNull() ? QDate() : vp->AsDate();
        QDate day;
        if (ChooseDate)
            day = ChooseDate(this, preset);
        else if (const kv::TDateTime d = fm_AuswDatum::SelectDate(1, vp->AsDateTime()); !d.isNull())
            day = d.date();
        if (day.isValid())
            ChangePDatum(day);
    });
    // the laboratory-file windows come with the batch windows; the messages are posted already
    act(acBatchLab, QString(), QStringLiteral("Labordatei anzeigen"), true, [this] {
        const TField *s = memTourKopf.FieldByName(QStringLiteral("BATCHLAB_S"));
        return !memTourKopf.FieldByName(QStringLiteral("BATCHLAB"))->IsNull() && !s->IsNull() && s->AsInteger() < 9;
    }, [this] {
        kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_LABORWERTE, memTourKopf.FieldByName(QStringLiteral("BATCHLAB"))->AsInteger(), 1);
    });
    act(acAuswBatchLab, QString(), QStringLiteral("Auswahl Labordatei anzeigen"), true, always,
        [] { kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_AUSW_LABBATCH, 2, 0); });
    Druck = new TkvTourDruck(this, job_);
    Druck->DoPrint = [this](int liste, bool design) {
        kvui::Guarded([&] {
            // the print reads the rows in the window's transaction
            saveWithoutCommit();
            dm_PR_Proben::PrintTour(Tour, filterTab_, liste, 1, &tr_, design);
        });
    };
    act(acSetupTourAWerte, QStringLiteral("Anzeige Einstellen"), {}, false, always, [this] { editLayout(0); });
    act(acAnzeige_neu, QStringLiteral("Anzeige speichern unter"), {}, false, [] { return dmDB != nullptr; }, [this] { editLayout(1); });
    act(acAnzeige_loeschen, QStringLiteral("Anzeige löschen"), {}, false, [this] {
        const TcxListenContainer *lc = lcAnz[filterTab_];
        const ThvsListeItem *item = lc ? lc->GetListe(tcTourAWerte->currentIndex()) : nullptr;
        return dmDB && lc && tcTourAWerte->count() == lc->ListenCount() && item && item->ID > 1000000;
    }, [this] { editLayout(2); });
    act(acSetupTourMProben, QStringLiteral("Anzeige Einstellen"), {}, false, always, [this] { editLayout(3); });

    const auto rowSelected = [this] { return !SelectedRows().isEmpty(); };
    const auto markable = [this, rowSelected] {
        if (!rowSelected())
            return false;
        const int c = vTour->Model()->ColumnOfField(FocusedField());
        return FocusedField() == QLatin1String("LIEF_MOLK") || FocusedField() == QLatin1String("LIEFERANT") ||
               dm_Probe::IsPWertColumn(*vTour, c);
    };
    act(acProbe_Edit, QStringLiteral("Probe bearbeiten"), {}, true, [this] { return !Infomodus && !memTour.IsEmpty(); },
        [this] { kvui::Guarded([this] { ProbeBearbeiten(); }); });
    act(acWert_Ruecksetzen, QStringLiteral("Rücksetzen"), QStringLiteral("Probe/Einzelwert BKZ-zurücksetzen"), true, markable,
        [this] { SetMark(1); });
    act(acWert_SProbe, QStringLiteral("Sonderprobe"), QStringLiteral("Probe/Einzelwert BKZ-Sonderprobe"), true, markable,
        [this] { SetMark(7); });
    act(acWert_Storno, QStringLiteral("Stornieren"), QStringLiteral("Probe/Einzelwert BKZ-storniert setzen"), true, markable,
        [this] { SetMark(6); });
    act(acWert_Del, QStringLiteral("Löschen"), QStringLiteral("Probe/Einzelwert BKZ-zum Löschen markiert setzen"), true, markable,
        [this] { SetMark(8); });
    const auto hemmFocused = [this, rowSelected] { return rowSelected() && FocusedField() == QLatin1String("HEMM"); };
    act(acHemmstoff, QStringLiteral("Hemmstoff"), QStringLiteral("Hemmstoff setzen"), true, hemmFocused, [] {});
    act(acHemm_Neg, QStringLiteral("negativ"), {}, true, hemmFocused, [this] { SetHemmstoff(0); });
    act(acHemm_Pos, QStringLiteral("positiv"), {}, true, hemmFocused, [this] { SetHemmstoff(1); });
    act(acHemm_NA, QStringLiteral("nicht analysierbar"), {}, true, hemmFocused, [this] { SetHemmstoff(2); });
    act(acHemm_NU, QStringLiteral("nicht untersucht"), {}, true, hemmFocused, [this] { SetHemmstoff(3); });
    auto *hemmMenu = new QMenu(this);
    hemmMenu->addActions({acHemm_Neg, acHemm_Pos, acHemm_NA, acHemm_NU});
    acHemmstoff->setMenu(hemmMenu);
    act(acBatchLabor_Add, QStringLiteral("zuordnen"), QStringLiteral("Zuordnung Labordaten"), true, [this] { return memTour.Active(); },
        [this] { BatchLaborAdd(); });
    act(acBatchLabor_AuswProbe, QStringLiteral("auswählen"), {}, true, [this] {
        return memTour.Active() && !memTour.IsEmpty() && memTour.FieldByName(QStringLiteral("BATCHPROBE"))->IsNull() &&
               memTour.FieldByName(QStringLiteral("UERGEBNIS"))->IsNull();
    }, [this] { BatchLaborAuswProbe(); });
    act(acBatchLabor_Del, QStringLiteral("trennen"), QStringLiteral("Zuordnung Labordaten aufheben"), true, rowSelected,
        [this] { UnbindLaborwerte(); });
    act(acInfoLieferant, QStringLiteral("Info Lieferant"), {}, false, [this] {
        return memTour.Active() && !memTour.IsEmpty() && memTour.FieldByName(QStringLiteral("LIEFERANT"))->AsInteger() > 0;
    }, [this] {
        kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_INFO_LIEFERANT, memTour.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger(),
                                qintptr(memTour.FieldByName(QStringLiteral("PDATUM"))->AsDateTime().days()));
    });
    act(acFindBCode, QStringLiteral("Probenbarcode suchen"), {}, false, [this] {
        return memTour.Active() && !memTour.IsEmpty() && memTour.FieldByName(QStringLiteral("BARCODE_ID"))->AsInteger() > 0;
    }, [this] { kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_FIND_BARCODE, memTour.FieldByName(QStringLiteral("PROBE"))->AsInteger(), 1); });

    auto *tb = findChild<QToolBar *>(QStringLiteral("tbUErg"));
    tb->addActions({acProbe_Edit, acWert_Ruecksetzen, acWert_SProbe, acWert_Storno, acWert_Del, acHemmstoff});
    if (auto *hb = qobject_cast<QToolButton *>(tb->widgetForAction(acHemmstoff)))
        hb->setPopupMode(QToolButton::InstantPopup);
    auto *labMenu = new QMenu(QStringLiteral("Labordaten"), this);
    labMenu->menuAction()->setProperty("kvTag", 1);
    labMenu->addActions({acBatchLabor_Add, acBatchLabor_AuswProbe, acBatchLabor_Del});
    tb->addAction(labMenu->menuAction());
    tb->addActions({acInfoLieferant, acFindBCode});
    tb->addWidget(Druck->CreateButton(tb));
    auto *anzeige = new QMenu(QStringLiteral("Anzeige verwalten"), this);
    anzeige->addActions({acSetupTourAWerte, acAnzeige_neu, acAnzeige_loeschen});
    tb->addAction(anzeige->menuAction());
    vMProbe->View()->setContextMenuPolicy(Qt::ActionsContextMenu);
    vMProbe->View()->addAction(acSetupTourMProben);
    vTour->View()->setContextMenuPolicy(Qt::ActionsContextMenu);
    vTour->View()->addActions({acProbe_Edit, acWert_Ruecksetzen, acWert_SProbe, acWert_Storno, acWert_Del, acHemmstoff,
                               labMenu->menuAction(), acInfoLieferant, acFindBCode});

    kvui::BindButton(btnOK, acSpeichern);
    kvui::BindButton(btnFertig, tourModus_ ? acTourFertig : acTourEnde);
    kvui::BindButton(btnTourDel, acTourDel);
    kvui::BindButton(btnTourStorno, acTourStorno);
    kvui::BindButton(btnAbbrechen, acAbbrechen);
    connect(btnMolkerei, &QToolButton::clicked, acAuswMolkerei, &QAction::trigger);
    connect(btnPDatum, &QToolButton::clicked, acAuswPDatum, &QAction::trigger);
    connect(btnLabor, &QToolButton::clicked, acBatchLab, &QAction::trigger);
    connect(btnAuswLabor, &QToolButton::clicked, acAuswBatchLab, &QAction::trigger);
    for (auto [b, a] : {std::pair<QToolButton *, QAction *>{btnMolkerei, acAuswMolkerei}, {btnPDatum, acAuswPDatum},
                        {btnLabor, acBatchLab}, {btnAuswLabor, acAuswBatchLab}})
        connect(a, &QAction::changed, b, [b, a] { b->setEnabled(a->isEnabled()); b->setVisible(a->isVisible()); });

    connect(cbSortierung, &QComboBox::currentIndexChanged, this, [this](int i) { SetSortierung(i); });
    connect(edVorprobe, &QCheckBox::toggled, this, [this](bool on) { ShowVorprobe(on); });
    connect(edMehrfachproben, &QCheckBox::toggled, this, [this](bool on) { ShowMehrfachproben(on); });
    connect(edFehlerInfo, &QCheckBox::toggled, this, [this](bool on) { ShowFehlerInfo(on); });
    connect(tcTourFilter, &QTabBar::currentChanged, this, [this](int i) { SetFilterTab(i); });
    connect(tcTourAWerte, &QTabBar::currentChanged, this, [this](int) { applyLayout(false); });
    connect(vTour, &kvui::TkvGrid::currentCellChanged, this, [this](int, int) { Actions->UpdateActions(); });
}

void TfmTourBearb::chooseMolkerei()
{
    if (auto *e = qobject_cast<TkvSearchPopupEdit *>(edMolkerei))
        e->DropDown();
}

// ---- loading --------------------------------------------------------------------------------

bool TfmTourBearb::ohneErgebnis(int row) const
{
    const QVariant u = vTour->Model()->RowValue(row, QStringLiteral("UERGEBNIS"));
    return !u.isValid() || u.isNull();
}

void TfmTourBearb::loadKopf()
{
    kopfLaden_ = true;
    const auto done = qScopeGuard([this] { kopfLaden_ = false; });
    memTourKopf.Close();
    memTourKopf.Open();
    memTourKopf.Append();
    memTourKopf.FieldByName(QStringLiteral("ID"))->SetAsInteger(Tour);
    kv::fb::Statement q(db_, tr_,
                        QStringLiteral("select MOLKEREI, MOLKEREI_NR, VPDATUM, BPDATUM, UDATUM, BATCH_TW, TOUR, TOUR_NR, TOUR_S, FAHRER, FAHRZEUG, "
                                       "PROBEN_TW, BATCHLAB, BATCH_LABOR, BATCHLAB_S from KVP_I_TWAGEN_KOPF(:ID,1)"));
    q.param(QStringLiteral("ID")).setInteger(Tour);
    q.execute();
    if (q.next())
        for (int i = 0; i < q.columnCount(); ++i)
            if (TField *f = memTourKopf.FindField(q.column(i).name))
                f->SetValue(q.field(i).isNull() ? QVariant() : q.field(i).value());
    q.close();
    memTourKopf.FieldByName(QStringLiteral("PDATUM"))
        ->SetAsString(kvTourBearb::PDatumText(memTourKopf.FieldByName(QStringLiteral("VPDATUM"))->Value(),
                                              memTourKopf.FieldByName(QStringLiteral("BPDATUM"))->Value()));
    memTourKopf.Post();
    kopfMolkerei_ = memTourKopf.FieldByName(QStringLiteral("MOLKEREI"))->AsInteger();
    // the supplier texts of the grid by the tour's dairy
    sbTour.SetMolkerei(kopfMolkerei_);
}

void TfmTourBearb::recalc()
{
    Loeschbar = true;
    Abschliessbar = true;
    Sums.Clear();
    const TBookmark mark = memTour.GetBookmark();
    memTour.DisableControls();
    const auto done = qScopeGuard([&] {
        if (mark && memTour.BookmarkValid(mark))
            memTour.GotoBookmark(mark);
        memTour.EnableControls();
    });
    // the sums and flags cover every row, not only the filtered ones
    const bool filtered = memTour.Filtered();
    memTour.SetFiltered(false);
    for (memTour.First(); !memTour.Eof(); memTour.Next()) {
        if (!memTour.FieldByName(QStringLiteral("UERGEBNIS"))->IsNull())
            Loeschbar = false;
        const TField *s = memTour.FieldByName(QStringLiteral("BATCHLAB_S"));
        if (!s->IsNull() && s->AsInteger() <= 8)
            Abschliessbar = false;
        Sums.AddRow(memTour, 1, true);
    }
    memTour.SetFiltered(filtered);
}

void TfmTourBearb::loadRows()
{
    Laden = true;
    WerteGeaendert = false;
    const auto done = qScopeGuard([this] { Laden = false; });
    qTour.Close();
    qTour.Params().ParamByName(QStringLiteral("ID")).Value = Tour;
    qTour.Open();
    memTour.DisableControls();
    const auto enable = qScopeGuard([this] { memTour.EnableControls(); });
    memTour.SetFiltered(false);
    memTour.EmptyTable();
    for (qTour.First(); !qTour.Eof(); qTour.Next()) {
        memTour.Append();
        for (int i = 0; i < qTour.FieldCount(); ++i) {
            const TField *from = qTour.Fields(i);
            if (TField *to = memTour.FindField(from->FieldName()); to && to->FieldKind() == fkData && to != memTour.RecIdField())
                to->SetValue(from->Value());
        }
        memTour.Post();
    }
    qTour.Close();
    applyFilter();
}

void TfmTourBearb::LoadTour(int tour, int probe, bool force)
{
    if (!force && tour == Tour)
        return;
    QElapsedTimer time;
    time.start();
    Tour = tour;
    loadKopf();
    LaktFFT = !probe_->IsUebernahmeArt(memTourKopf.FieldByName(QStringLiteral("MOLKEREI"))->AsInteger(), 4);
    QList<kvui::TkvGridBand> bands = vTour->Bands();
    const int laktBand = tourBearbBandCaptions().indexOf(QStringLiteral("Lakt."));
    if (laktBand >= 0)
        bands[laktBand].Caption = kvTools::LaktFFTCaption(LaktFFT);
    vTour->SetBands(bands);
    hvs_dbtools::RunWithWaitForm([this] {
        loadRows();
        recalc();
    });
    memTour.First();
    if (probe > 0)
        memTour.Locate(QStringLiteral("PROBE"), probe);
    Geaendert = false;
    updateCaption(int(time.elapsed()));
    Actions->UpdateActions();
}

void TfmTourBearb::updateCaption(int ms)
{
    if (Infomodus) {
        setWindowTitle(QStringLiteral("Tour - Info"));
        return;
    }
    loadTime_ = QStringLiteral("%1:%2").arg(ms / 1000 % 60, 2, 10, QLatin1Char('0')).arg(ms % 1000, 3, 10, QLatin1Char('0'));
    setWindowTitle(QStringLiteral("Tour bearbeiten (%1)").arg(loadTime_));
}

void TfmTourBearb::SetInfomodus(bool on)
{
    Infomodus = on;
    if (on)
        setWindowTitle(QStringLiteral("Tour - Info"));
    kvui::BindButton(btnAbbrechen, on ? acBeenden : acAbbrechen);
    for (QAction *a : findChildren<QAction *>())
        if (a->property("kvTag").toInt() == 1) {
            a->setVisible(!on);
            if (on) {
                a->disconnect(this);
                a->setEnabled(false);
            }
        }
    for (QToolButton *b : {btnMolkerei, btnPDatum, btnLabor, btnAuswLabor})
        if (b != btnLabor || on)
            b->setVisible(!on);
    if (on)
        Actions->UpdateActions();
}

// ---- filter, sorting, layouts ---------------------------------------------------------------

void TfmTourBearb::applyFilter()
{
    memTour.SetFiltered(filterTab_ != 0);
    vTour->SetFooterVisible(filterTab_ == 0);
}

void TfmTourBearb::SetFilterTab(int tab)
{
    filterTab_ = qBound(0, tab, 2);
    if (tcTourFilter->currentIndex() != filterTab_)
        tcTourFilter->setCurrentIndex(filterTab_);
    memTour.SetFiltered(false);
    applyFilter();
    applyLayout(true);
}

void TfmTourBearb::SetSortierung(int index)
{
    if (cbSortierung->currentIndex() != index)
        cbSortierung->setCurrentIndex(index);
    switch (index) {
    case 1: memTour.SetSortedField(QStringLiteral("LIEFERANT;LIEF_MOLK;PDATUM;PZEIT")); break;
    case 2: memTour.SetSortedField(QStringLiteral("BARCODE;PDATUM;PZEIT")); break;
    default: memTour.SetSortedField(QString()); break;
    }
}

void TfmTourBearb::applyLayout(bool filterChanged)
{
    if (!lcAnz[0])
        return;
    TcxListenContainer &lc = *lcAnz[filterTab_];
    int index = tcTourAWerte->currentIndex();
    if (filterChanged) {
        const QSignalBlocker block(tcTourAWerte);
        ThvsTabBarTarget tabs(tcTourAWerte);
        lc.AssignToTabControl(tabs);
        tcTourAWerte->setCurrentIndex(index >= 0 && index < tcTourAWerte->count() ? index : 0);
        index = tcTourAWerte->currentIndex();
    }
    index = qBound(0, index, lc.ListenCount() - 1);
    vTour->BeginUpdate();
    const auto done = qScopeGuard([this] { vTour->EndUpdate(); });
    lc.AssignListe(index);
    bool isNumber = false;
    const int art = lc.GetListe(index)->IniItem.toInt(&isNumber);
    ListenArt = isNumber ? art : 6;
    if (Druck)
        Druck->SetListenArt(ListenArt);
    for (int b = 0; b < vTour->Bands().size(); ++b)
        vTour->SetBandVisible(b, lc.BandVisible(b));
    dm_Probe::ShowVorprobeColumns(edVorprobe->isChecked(), *vTour);
    ShowFehlerInfo(edFehlerInfo->isChecked());
    // the footer means count every row: shown only without a filter
    vTour->SetFooterVisible(filterTab_ == 0);
}

void TfmTourBearb::SetLayoutTab(int index)
{
    if (tcTourAWerte->currentIndex() != index)
        tcTourAWerte->setCurrentIndex(index);
    else
        applyLayout(false);
}

void TfmTourBearb::ShowVorprobe(bool on)
{
    if (edVorprobe->isChecked() != on)
        edVorprobe->setChecked(on);
    dm_Probe::ShowVorprobeColumns(on, *vTour);
}

void TfmTourBearb::ShowMehrfachproben(bool on)
{
    if (edMehrfachproben->isChecked() != on)
        edMehrfachproben->setChecked(on);
    pMProbe->setVisible(on);
}

void TfmTourBearb::ShowFehlerInfo(bool on)
{
    if (edFehlerInfo->isChecked() != on)
        edFehlerInfo->setChecked(on);
    edFehlerInfo->setEnabled(filterTab_ != 2);
    const int c = vTour->Model()->ColumnOfField(QStringLiteral("FEHLER"));
    dm_Probe::SetRemarkColumn(*vTour, c, on && filterTab_ != 2, filterTab_ == 2);
}

// ---- saving and tour actions ----------------------------------------------------------------

QString TfmTourBearb::tourNr() const
{
    return memTourKopf.FieldByName(QStringLiteral("TOUR_NR"))->AsString();
}

void TfmTourBearb::SaveTour(int status, bool commit)
{
    if (saving_)
        return;
    saving_ = true;
    const auto done = qScopeGuard([this] { saving_ = false; });
    if (IsEditState(memTour.State()))
        memTour.Post();
    const TBookmark mark = memTour.GetBookmark();
    memTour.DisableControls();
    const auto back = qScopeGuard([&] {
        if (mark && memTour.BookmarkValid(mark))
            memTour.GotoBookmark(mark);
        memTour.EnableControls();
    });
    try {
        hvs_dbtools::RunWithWaitForm([&] {
            if (Geaendert || WerteGeaendert) {
                const bool filtered = memTour.Filtered();
                memTour.SetFiltered(false);
                const auto refilter = qScopeGuard([&] { memTour.SetFiltered(filtered); });
                dm_Probe::TSaveTables tables;
                tables.Db = &db_;
                tables.Tr = &tr_;
                tables.Job = job_;
                for (memTour.First(); !memTour.Eof(); memTour.Next())
                    if (memTour.FieldByName(QStringLiteral("UERGEBNIS"))->IsNull())
                        dm_Probe::SaveProbe(tables, tourModus_, memTour);
            }
            // refused when a takeover locked or processed the tour meanwhile
            kvTouren::WriteTourStatus(db_, tr_, Tour, status, job_);
            if (commit)
                tr_.commit();
        });
    } catch (...) {
        tr_.rollbackIfActive();
        throw;
    }
    if (commit) {
        Geaendert = false;
        WerteGeaendert = false;
    }
}

void TfmTourBearb::saveWithoutCommit()
{
    if (Geaendert || WerteGeaendert)
        SaveTour(memTourKopf.FieldByName(QStringLiteral("TOUR_S"))->AsInteger(), false);
}

bool TfmTourBearb::guardedSave(int status)
{
    // a failed save keeps the window open with its data
    const bool ok = kvui::Guarded([&] { SaveTour(status, true); });
    if (ok)
        SetModalResult(mrOk);
    return ok;
}

bool TfmTourBearb::Speichern()
{
    return guardedSave(1);
}

bool TfmTourBearb::TourFertig()
{
    return guardedSave(2);
}

bool TfmTourBearb::tourNrConfirm(const QString &question)
{
    return HVS_Str::YesNoQuestion(question.arg(tourNr()), true);
}

bool TfmTourBearb::TourEnde()
{
    if (!Abschliessbar || !tourNrConfirm(QStringLiteral("Tour \"%1\" wirklich abschließen?")))
        return false;
    return commitAndClose([&] { kvTouren::WriteTourStatus(db_, tr_, Tour, 3, job_); });
}

bool TfmTourBearb::commitAndClose(const std::function<void()> &write)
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
        Geaendert = false;
        SetModalResult(mrOk);
    }
    return ok;
}

bool TfmTourBearb::TourDel()
{
    if (!Loeschbar || !tourNrConfirm(QStringLiteral("Tour \"%1\" wirklich löschen?")))
        return false;
    return commitAndClose([&] {
        // the same rules as the tour list: a result or a takeover keeps the tour
        if (kvTouren::DeleteTours(db_, tr_, {Tour}) != 1)
            throw EkvExceptionEingabe(this, kvTouren::NotEditableText(tourNr()));
    });
}

bool TfmTourBearb::TourStorno()
{
    if (!Loeschbar || !tourNrConfirm(QStringLiteral("Tour \"%1\" wirklich stornieren?")))
        return false;
    if (const int c = vTour->Model()->ColumnOfField(QStringLiteral("LIEF_MOLK")); c >= 0)
        vTour->View()->setCurrentIndex(vTour->IndexOf(qMax(0, vTour->Model()->CurrentRow()), c));
    KZRec.Probe = true;
    KZRec.PWert = 0;
    KZRec.Wert.clear();
    KZRec.BKZ = 6;
    if (!markDialog(this, db_, KZRec))
        return false;
    QStringList valueFields;
    for (const kvui::TkvColumn &c : vTour->Model()->Columns())
        if (dm_Probe::IsPWertColumn(*vTour, vTour->Model()->ColumnOfField(c.FieldName)))
            valueFields << kvTourBearb::ValueFieldOfColumn(c.FieldName, LaktFFT);
    // every row of the grid without a result, selected or not
    QList<int> rows;
    for (int r = 0; r < vTour->Model()->rowCount(); ++r)
        if (ohneErgebnis(r))
            rows << r;
    const bool changed = walkRows(rows, [&](TDataSet &row) { kvTourBearb::SetMark(row, KZRec, valueFields, QString()); }, false);
    if (!changed)
        return false;
    return TourFertig();
}

bool TfmTourBearb::ChangeMolkerei(int molkerei)
{
    if (molkerei <= 0 || molkerei == kopfMolkerei_)
        return false;
    const bool ok = kvui::Guarded([&] {
        kv::fb::Statement q(db_, tr_, QStringLiteral("execute procedure KVP_EDIT_TOUR_MOLK(:TOUR, :MOLKEREI)"));
        q.param(QStringLiteral("TOUR")).setInteger(Tour);
        q.param(QStringLiteral("MOLKEREI")).setInteger(molkerei);
        q.execute();
        LoadTour(Tour, 0, true);
    });
    if (ok)
        Geaendert = true;
    return ok;
}

bool TfmTourBearb::ChangePDatum(const QDate &day)
{
    const bool ok = kvui::Guarded([&] {
        if (!Loeschbar)
            return;
        // the other statement sees pending edits in the same transaction
        saveWithoutCommit();
        if (!kvTouren::RedateTour(db_, tr_, Tour, day, probe_->DiffProbenahme))
            throw kv::EAbort();
        LoadTour(Tour, 0, true);
        Geaendert = true;
    });
    return ok && Geaendert;
}

// ---- sample actions -------------------------------------------------------------------------

QString TfmTourBearb::FocusedField() const
{
    const QModelIndex i = vTour->View()->currentIndex();
    if (!i.isValid())
        return {};
    return vTour->Model()->Columns().value(i.column()).FieldName.toUpper();
}

QList<int> TfmTourBearb::SelectedRows() const
{
    QList<int> rows;
    if (!memTour.Active())
        return rows;
    auto *sel = vTour->View()->selectionModel();
    for (const QModelIndex &i : sel ? sel->selectedRows() : QModelIndexList()) {
        const int r = vTour->GroupModel()->SourceRow(i.row());
        if (r >= 0 && ohneErgebnis(r) && !rows.contains(r))
            rows << r;
    }
    if (rows.isEmpty()) {
        const int r = vTour->Model()->CurrentRow();
        if (r >= 0 && ohneErgebnis(r) && sel && sel->isRowSelected(vTour->IndexOf(r, 0).row(), {}))
            rows << r;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool TfmTourBearb::walkRows(const QList<int> &rows, const std::function<void(TDataSet &)> &change, bool unbind)
{
    QList<int> nummern;
    for (int r : rows)
        nummern << vTour->Model()->RowValue(r, QStringLiteral("LFDNR")).toInt();
    bool changed = false;
    kvui::Guarded([&] {
        for (int nr : nummern) {
            if (!memTour.Locate(QStringLiteral("LFDNR"), nr))
                continue;
            if (!memTour.FieldByName(QStringLiteral("UERGEBNIS"))->IsNull())
                continue;
            if (unbind) {
                // the stored values go first: a failure leaves this row as it was
                kvTourBearb::UnbindSample(db_, tr_, memTour.FieldByName(QStringLiteral("PROBE"))->AsInteger());
                Sums.AddRow(memTour, -1, false);
            }
            memTour.Edit();
            try {
                change(memTour);
                memTour.Post();
            } catch (...) {
                memTour.Cancel();
                throw;
            }
            // flagged at once: a later row failing must not leave this change unsaved
            changed = true;
            Geaendert = true;
        }
    });
    vTour->View()->viewport()->update();
    Actions->UpdateActions();
    return changed;
}

bool TfmTourBearb::SetMark(int mark)
{
    const QString focused = FocusedField();
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return false;
    KZRec.Probe = focused == QLatin1String("LIEF_MOLK") || focused == QLatin1String("LIEFERANT");
    KZRec.PWert = dm_Probe::PWertOfColumn(*vTour, vTour->Model()->ColumnOfField(focused));
    if (focused == QLatin1String("LAKT_FFT"))
        KZRec.PWert = kvTools::LaktFFTArt(LaktFFT);
    KZRec.Wert = KZRec.Probe || rows.size() >= 2 ? QString() : vTour->Model()->RowDisplayText(rows.first(), focused);
    const fm_BKZ_setzen::TMarkRound round(KZRec, mark);
    if (!markDialog(this, db_, KZRec))
        return false;
    QStringList valueFields;
    for (const kvui::TkvColumn &c : vTour->Model()->Columns())
        if (dm_Probe::IsPWertColumn(*vTour, vTour->Model()->ColumnOfField(c.FieldName)))
            valueFields << kvTourBearb::ValueFieldOfColumn(c.FieldName, LaktFFT);
    const QString focusedValue = kvTourBearb::ValueFieldOfColumn(focused, LaktFFT);
    const kvTourBearb::TAWertKZRec rec = KZRec;
    return walkRows(rows, [&](TDataSet &row) { kvTourBearb::SetMark(row, rec, valueFields, focusedValue); }, false);
}

bool TfmTourBearb::ProbeBearbeiten()
{
    if (memTour.IsEmpty())
        return false;
    if (!fmProbeBearb)
        fmProbeBearb.reset(new TfmProbeBearb(db_, job_, probe_.get(), this));
    const int result = fm_ProbeBearb::Execute(*fmProbeBearb, vTour, memTourKopf.FieldByName(QStringLiteral("MOLKEREI"))->AsInteger());
    recalc();
    vTour->View()->viewport()->update();
    Actions->UpdateActions();
    return result == mrOk;
}

bool TfmTourBearb::SetHemmstoff(int v)
{
    return walkRows(SelectedRows(), [v](TDataSet &row) { kvTourBearb::SetHemmstoff(row, v); }, false);
}

bool TfmTourBearb::UnbindLaborwerte()
{
    return walkRows(SelectedRows(), [](TDataSet &row) { kvTourBearb::ClearLaborwerte(row); }, true);
}

bool TfmTourBearb::BatchLaborAdd()
{
    bool joined = false;
    kvui::Guarded([&] {
        // the assignment sees pending edits in the same transaction
        saveWithoutCommit();
        const int batchLab = memTourKopf.FieldByName(QStringLiteral("BATCHLAB"))->AsInteger();
        if (!fm_ProbenZuordnen::Execute(Tour, batchLab, true, &tr_))
            return;
        LoadTour(Tour, 0, true);
        Geaendert = true;
        joined = true;
    });
    Actions->UpdateActions();
    return joined;
}

bool TfmTourBearb::BatchLaborAuswProbe()
{
    if (!memTour.Active() || memTour.IsEmpty())
        return false;
    bool joined = false;
    kvui::Guarded([&] {
        const int probe = memTour.FieldByName(QStringLiteral("PROBE"))->AsInteger();
        saveWithoutCommit();
        const int batchLab = memTourKopf.FieldByName(QStringLiteral("BATCHLAB"))->AsInteger();
        if (fm_ProbeAuswaehlen::Execute(probe, batchLab, true, &tr_) <= 0)
            return;
        LoadTour(Tour, probe, true);
        Geaendert = true;
        joined = true;
    });
    Actions->UpdateActions();
    return joined;
}

// ---- printing -------------------------------------------------------------------------------

void TfmTourBearb::Print(bool design)
{
    Druck->SetListenArt(ListenArt);
    Druck->Print(design);
}

void TfmTourBearb::changeEvent(QEvent *e)
{
    THvsForm::changeEvent(e);
    // a selection made before leaving the window is not acted on after coming back
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && vTour->View()->selectionModel())
        vTour->View()->selectionModel()->clearSelection();
}

// ---- closing --------------------------------------------------------------------------------

void TfmTourBearb::DoCloseQuery(bool &canClose)
{
    if (ModalResult() != mrOk) {
        if (Geaendert) {
            if (!HVS_Str::YesNoQuestion(QStringLiteral("Änderungen verwerfen!"), true)) {
                canClose = false;
                return;
            }
            Geaendert = false;
        }
        tr_.rollbackIfActive();
    }
    canClose = !Geaendert;
}

namespace fm_TourBearb {

bool Execute(int tour, bool readOnly)
{
    if (!dmDB || tour <= 0)
        return false;
    const TFormPtr<TfmTourBearb> form(new TfmTourBearb(nullptr, dmDB->db, dmDB->GetAnmeldung(1), dmDB->TourModus));
    if (readOnly)
        form->SetInfomodus(true);
    form->LoadTour(tour, 0, true);
    form->setWindowState(form->windowState() | Qt::WindowMaximized);
    return form->ShowModal() == mrOk;
}

} // namespace fm_TourBearb
