#include "lab/results/ui/fm_ErfUErgebnis.h"

#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "lab/rating/dm_Bew.h"
#include "lab/samples/dm_Probe.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"

#include <QCheckBox>
#include <QScopeGuard>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kIniSection = QStringLiteral("Bearbeiten UErgebnis");
using kvui::TkvEditorKind;
} // namespace

namespace {

// A value column under its own band with its mark and reason beside it.
struct TWertSpalte {
    const char *Name;
    const char *Band;
    TFieldType Type;
    const char *Format;
    bool Marks;
};
const TWertSpalte kWerte[] = {
    {"MMENGE", "M-Menge", ftFloat, "#,##0", true},   {"FETT", "Fett", ftFloat, "0.00", true},
    {"EIW", "Eiw.", ftFloat, "0.00", true},          {"LAKT_FFT", "Lakt.", ftFloat, "0.00", true},
    {"ZELLEN", "ZZ", ftInteger, "", true},           {"KEIME", "KZ", ftInteger, "", true},
    {"GPKT", "GPkt.", ftFloat, "0.000", true},       {"FW", "Fw", ftFloat, "0.00", false},
    {"HEMM", "Hemm.", ftInteger, "", true},          {"HARN", "Harn.", ftInteger, "", true},
    {"BS", "BS", ftInteger, "", true},               {"STK", "Strept.", ftInteger, "", true},
    {"ZS", "ZS", ftFloat, "0.00", true},             {"PH", "pH", ftFloat, "0.00", true},
    {"TEMP", "Temp.", ftFloat, "0.0", false},        {"CLOST", "Clost.", ftFloat, "0.0", true},
    {"COLI", "Coli.", ftInteger, "", true},          {"FFS", "FFS", ftFloat, "0.0000", true},
    {"CASEIN", "Casein", ftFloat, "0.00", true},
};
constexpr int kFirstWertBand = 5;

kvui::TkvFieldTable overviewFields()
{
    kvui::TkvFieldTable t = {
        {.FieldName = "ID", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "LIEF_MOLK", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "UERGEBNIS_MW", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "LAKT_ART", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "TYP", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "PDATUM", .Caption = "Datum", .DataType = ftDate, .Editor = TkvEditorKind::None, .Width = 70, .DisplayFormat = "dd.mm.yy", .Band = 0},
        {.FieldName = "PZEIT", .Caption = "Zeit", .DataType = ftString, .Size = 5, .Editor = TkvEditorKind::None, .Width = 45, .Band = 0},
        {.FieldName = "UDATUM", .Caption = "Datum", .DataType = ftDate, .Editor = TkvEditorKind::None, .Width = 70, .DisplayFormat = "dd.mm.yy", .Band = 1},
        {.FieldName = "TOUR", .Caption = "Nr.", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 40, .Band = 2},
        {.FieldName = "PNR_TW", .Caption = "Nr.", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 40, .Band = 3},
        {.FieldName = "P_BKZ", .Caption = "BKZ", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 60, .Band = 3},
        {.FieldName = "P_BGR", .Caption = "BGR", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 60, .Band = 3},
        {.FieldName = "BARCODE", .Caption = "Nummer", .DataType = ftString, .Size = 8, .Editor = TkvEditorKind::None, .Width = 70, .Band = 4},
    };
    int band = kFirstWertBand;
    for (const TWertSpalte &w : kWerte) {
        const QString n = QLatin1String(w.Name);
        t.push_back({.FieldName = n, .Caption = QStringLiteral("Wert"), .DataType = w.Type, .Editor = TkvEditorKind::None, .Width = 55,
                     .DisplayFormat = QLatin1String(w.Format), .Band = band});
        if (w.Marks) {
            t.push_back({.FieldName = n + QStringLiteral("_BKZ"), .Caption = QStringLiteral("BKZ"), .DataType = ftInteger,
                         .Editor = TkvEditorKind::None, .Width = 40, .Band = band});
            t.push_back({.FieldName = n + QStringLiteral("_BGR"), .Caption = QStringLiteral("BGR"), .DataType = ftInteger,
                         .Editor = TkvEditorKind::None, .Width = 40, .Band = band});
        }
        ++band;
    }
    return t;
}

QList<kvui::TkvGridBand> overviewBands()
{
    QList<kvui::TkvGridBand> bands = {{QStringLiteral("Probenahme"), true}, {QStringLiteral("U-Datum")}, {QStringLiteral("Tour")},
                                      {QStringLiteral("Probe")}, {QStringLiteral("Barcode")}};
    for (const TWertSpalte &w : kWerte)
        bands.push_back({QString::fromUtf8(w.Band)});
    return bands;
}

} // namespace

const kvui::TkvFieldTable TfmErfUErgebnis::Fields = overviewFields();

TfmErfUErgebnis::TfmErfUErgebnis(kv::fb::Database &db, int job, QWidget *owner)
    : TfmcLieferantMonat(db, owner), TrSuche(db), job_(job)
{
    setWindowTitle(QStringLiteral("U-Ergebnisse"));
    setMinimumSize(1024, 768);
    Probe = std::make_unique<TdmProbe>(db);
    kvui::CreateFields(Fields, qUErg);
    qUErg.Open();
    // the single results that went into a mean sample are shown only on request
    qUErg.OnFilterRecord = [this](TDataSet &ds, bool &accept) {
        accept = cbUErgEW->isChecked() || ds.FieldByName(QStringLiteral("UERGEBNIS_MW"))->IsNull();
    };
    grUErg = new kvui::TkvGrid(this);
    grUErg->setObjectName(QStringLiteral("grUErg"));
    grUErg->SetDataSource(&dsUErg);
    grUErg->SetBands(overviewBands());
    grUErg->SetColumns(kvui::GridColumns(Fields));
    grUErg->SetReadOnly(true);
    // the single results of a mean sample and the mean sample itself in their own colours
    // (the grid asks with the row made current)
    grUErg->SetCellStyle([this](int, const QString &, kvui::TkvCellStyle &style) {
        if (!dmDB)
            return;
        const char *name = qUErg.FieldByName(QStringLiteral("UERGEBNIS_MW"))->AsInteger() > 0 ? "syPDatum_EW"
                           : qUErg.FieldByName(QStringLiteral("P_BKZ"))->AsInteger() == 5      ? "syPDatum_MW"
                                                                                                : nullptr;
        if (!name)
            return;
        if (const TcxStyle *st = dmDB->srGrid.Find(QLatin1String(name)))
            style.Background = dm_DB_ui::ToQColor(st->Color);
    });
    // key texts (marks group 1, reasons group 2, inhibitor group 11)
    sbUErg.SetDatabase(&db, &TrSuche);
    sbUErg.SetDataSet(&qUErg);
    auto addKey = [this](const QString &field, int group) {
        auto *k = static_cast<TkvsSchluessel *>(sbUErg.AddItem(field, QStringLiteral("TkvsSchluessel")).Properties());
        k->SetGruppe(group);
    };
    addKey(QStringLiteral("HEMM"), 11);
    for (int i = 0; i < qUErg.FieldCount(); ++i) {
        const QString n = qUErg.Fields(i)->FieldName();
        if (n.endsWith(QLatin1String("_BKZ")))
            addKey(n, 1);
        else if (n.endsWith(QLatin1String("_BGR")))
            addKey(n, 2);
    }
    connect(grUErg->View(), &QTableView::doubleClicked, this, kvui::Slot([this] {
                if (!qUErg.FieldByName(QStringLiteral("ID"))->IsNull())
                    EditUErgebnis(false);
            }));
    btnNeu = new QPushButton(QStringLiteral("neues U-Ergebnis"), this);
    btnBearb = new QPushButton(QStringLiteral("U-Ergebnis bearbeiten"), this);
    cbUErgEW = new QCheckBox(QStringLiteral("Anzeige Ausgangsdaten für Mittelwert"), this);
    cbUErgEW->setChecked(true);
    connect(btnNeu, &QPushButton::clicked, this, kvui::Slot([this] { EditUErgebnis(true); }));
    connect(btnBearb, &QPushButton::clicked, this, kvui::Slot([this] { EditUErgebnis(false); }));
    connect(cbUErgEW, &QCheckBox::toggled, this, [this](bool on) { SetEW(on); });
    auto *tools = new QHBoxLayout;
    tools->addWidget(btnNeu);
    tools->addWidget(btnBearb);
    tools->addWidget(cbUErgEW);
    tools->addStretch(1);
    Body->addLayout(tools);
    Body->addWidget(grUErg, 1);
    // the overview only shows; saving happens in the editor
    btnUebernehmen->hide();
    btnOK->hide();
    btnAbbrechen->setText(QStringLiteral("Beenden"));
    SetEW(kvTools::Settings().ReadBool(kIniSection, QStringLiteral("EW"), true));
    resize(1100, 780);
    UpdateActions();
}

TfmErfUErgebnis::~TfmErfUErgebnis()
{
    kvTools::Settings().WriteBool(kIniSection, QStringLiteral("EW"), cbUErgEW->isChecked());
}

void TfmErfUErgebnis::SetEW(bool on)
{
    if (cbUErgEW->isChecked() != on)
        cbUErgEW->setChecked(on);
    qUErg.SetFiltered(false);
    qUErg.SetFiltered(true);
}

void TfmErfUErgebnis::Reload()
{
    const int keep = qUErg.RecordCount() ? qUErg.FieldByName(QStringLiteral("ID"))->AsInteger() : 0;
    qUErg.DisableControls();
    const auto enable = qScopeGuard([this] { qUErg.EnableControls(); });
    qUErg.EmptyTable();
    if (Lieferant() > 0 && Monat().isValid()) {
        Tr.start();
        kv::fb::Statement st(Db, Tr,
                             QStringLiteral("select * from KVP_I_UERGEBNIS(null, :ID, :MON_ANF, :MON_ENDE, null, 1) "
                                            "order by PDATUM, TYP, ID"));
        st.param(QStringLiteral("ID")).setInteger(Lieferant());
        st.param(QStringLiteral("MON_ANF")).setDate(Monat());
        st.param(QStringLiteral("MON_ENDE")).setDate(Monat().addMonths(1).addDays(-1));
        st.execute();
        while (st.next()) {
            qUErg.Append();
            for (int i = 0; i < qUErg.FieldCount(); ++i) {
                TField *f = qUErg.Fields(i);
                const int c = st.columnIndex(f->FieldName());
                if (c < 0 || st.field(c).isNull())
                    continue;
                if (f->FieldName() == QLatin1String("PZEIT")) {
                    const QTime t = st.field(c).asTime();
                    if (t > QTime(0, 0))
                        f->SetAsString(t.toString(QStringLiteral("hh:mm")));
                } else if (f->DataType() == ftFloat) {
                    f->SetAsFloat(double(st.field(c).asFixed()) / 10000.0);
                } else {
                    f->SetValue(st.field(c).value());
                }
            }
            qUErg.Post();
        }
        Tr.commit();
    }
    if (keep)
        qUErg.Locate(QStringLiteral("ID"), keep);
    else
        qUErg.First();
    if (qUErg.RecordCount() && !qUErg.FieldByName(QStringLiteral("LAKT_ART"))->IsNull()) {
        QList<kvui::TkvGridBand> bands = grUErg->Bands();
        bands[kFirstWertBand + 3].Caption = kvTools::LaktFFTCaption(qUErg.FieldByName(QStringLiteral("LAKT_ART"))->AsInteger() == 1);
        grUErg->SetBands(bands);
    }
}

void TfmErfUErgebnis::Laden()
{
    TfmcLieferantMonat::Laden();
    Reload();
    UpdateActions();
}

void TfmErfUErgebnis::UpdateActions()
{
    TfmcLieferantMonat::UpdateActions();
    if (!btnNeu)
        return;
    const bool open = Lieferant() > 0 && Monat().isValid();
    btnNeu->setEnabled(open);
    btnBearb->setEnabled(open && qUErg.RecordCount() > 0 && !qUErg.FieldByName(QStringLiteral("ID"))->IsNull());
}

void TfmErfUErgebnis::EditUErgebnis(bool isNew)
{
    if (!Editor) {
        Editor = std::make_unique<TfmUergBearb>(Db, job_, Probe.get(), this);
        Editor->ReloadOverview = [this] { Reload(); };
    }
    Editor->Init(&qUErg, Molkerei(), Lieferant(), Monat(), isNew);
    if (OnEditorShown)
        QMetaObject::invokeMethod(this, [this] { OnEditorShown(*Editor); }, Qt::QueuedConnection);
    Editor->exec();
    const bool changed = Editor->Changed;
    Reload();
    UpdateActions();
    // a hand-made change makes the month provisional again, whatever it was rated before
    if (changed)
        dm_Bew::RunBewertung(Db, job_, 0, Lieferant(), 1, Monat().addMonths(1).addDays(-1), nullptr, true);
}

namespace fm_ErfUErgebnis {

int Execute()
{
    return hvs_tools::ShowModalAndFree<TfmErfUErgebnis>([](TfmErfUErgebnis &) {}, dmDB->db, dmDB->GetAnmeldung(1), nullptr);
}

} // namespace fm_ErfUErgebnis
