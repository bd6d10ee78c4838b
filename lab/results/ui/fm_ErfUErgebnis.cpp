#include "lab/results/ui/fm_ErfUErgebnis.h"

#include "database/dm/dm_DB.h"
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

const kvui::TkvFieldTable TfmErfUErgebnis::Fields = {
    {.FieldName = "ID", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "LIEF_MOLK", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "UERGEBNIS_MW", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "LAKT_ART", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "TYP", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "PDATUM", .Caption = "Probenahme", .DataType = ftDate, .Editor = TkvEditorKind::None, .Width = 70, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "PZEIT", .Caption = "Zeit", .DataType = ftString, .Size = 5, .Editor = TkvEditorKind::None, .Width = 45},
    {.FieldName = "UDATUM", .Caption = "U-Datum", .DataType = ftDate, .Editor = TkvEditorKind::None, .Width = 70, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "TOUR", .Caption = "Tour", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 40},
    {.FieldName = "PNR_TW", .Caption = "Probe", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 45},
    {.FieldName = "BARCODE", .Caption = "Barcode", .DataType = ftString, .Size = 8, .Editor = TkvEditorKind::None, .Width = 70},
    {.FieldName = "P_BKZ", .Caption = "BKZ", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 35},
    {.FieldName = "P_BGR", .Caption = "BGR", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 35},
    {.FieldName = "MMENGE", .Caption = "M-Menge", .DataType = ftFloat, .Editor = TkvEditorKind::None, .Width = 60, .DisplayFormat = "#,##0"},
    {.FieldName = "FETT", .Caption = "Fett", .DataType = ftFloat, .Editor = TkvEditorKind::None, .Width = 45, .DisplayFormat = "0.00"},
    {.FieldName = "EIW", .Caption = "Eiw.", .DataType = ftFloat, .Editor = TkvEditorKind::None, .Width = 45, .DisplayFormat = "0.00"},
    {.FieldName = "LAKT_FFT", .Caption = "Lakt.", .DataType = ftFloat, .Editor = TkvEditorKind::None, .Width = 45, .DisplayFormat = "0.00"},
    {.FieldName = "ZELLEN", .Caption = "ZZ", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 50},
    {.FieldName = "KEIME", .Caption = "KZ", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 50},
    {.FieldName = "GPKT", .Caption = "GPkt.", .DataType = ftFloat, .Editor = TkvEditorKind::None, .Width = 55, .DisplayFormat = "0.000"},
    {.FieldName = "FW", .Caption = "Fw", .DataType = ftFloat, .Editor = TkvEditorKind::None, .Width = 40, .DisplayFormat = "0.00"},
    {.FieldName = "HEMM", .Caption = "Hemm.", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 45},
    {.FieldName = "HARN", .Caption = "Harn.", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 45},
    {.FieldName = "BS", .Caption = "BS", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 35},
    {.FieldName = "STK", .Caption = "Strept.", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 45},
    {.FieldName = "ZS", .Caption = "ZS", .DataType = ftFloat, .Editor = TkvEditorKind::None, .Width = 40, .DisplayFormat = "0.00"},
    {.FieldName = "PH", .Caption = "pH", .DataType = ftFloat, .Editor = TkvEditorKind::None, .Width = 40, .DisplayFormat = "0.00"},
    {.FieldName = "TEMP", .Caption = "Temp.", .DataType = ftFloat, .Editor = TkvEditorKind::None, .Width = 45, .DisplayFormat = "0.0"},
    {.FieldName = "CLOST", .Caption = "Clost.", .DataType = ftFloat, .Editor = TkvEditorKind::None, .Width = 45, .DisplayFormat = "0.0"},
    {.FieldName = "COLI", .Caption = "Coli.", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 45},
    {.FieldName = "FFS", .Caption = "FFS", .DataType = ftFloat, .Editor = TkvEditorKind::None, .Width = 50, .DisplayFormat = "0.0000"},
    {.FieldName = "CASEIN", .Caption = "Casein", .DataType = ftFloat, .Editor = TkvEditorKind::None, .Width = 50, .DisplayFormat = "0.00"},
};

TfmErfUErgebnis::TfmErfUErgebnis(kv::fb::Database &db, int job, QWidget *owner) : TfmcLieferantMonat(db, owner), job_(job)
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
    grUErg->SetColumns(kvui::GridColumns(Fields));
    grUErg->SetReadOnly(true);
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
    if (qUErg.RecordCount() && !qUErg.FieldByName(QStringLiteral("LAKT_ART"))->IsNull())
        qUErg.FieldByName(QStringLiteral("LAKT_FFT"))->SetDisplayLabel(kvTools::LaktFFTCaption(qUErg.FieldByName(QStringLiteral("LAKT_ART"))->AsInteger() == 1));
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
