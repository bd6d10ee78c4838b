#include "lab/tours/ui/fm_InfoTour.h"

#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvConstSchluessel.h"
#include "database/product/kvTools.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "lab/tours/ui/kvTourDruck.h"
#include "printing/modules/dm_PR_Proben.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// Columns of the contents and of the bacterial counts; the others show on every tab.
const QStringList kInhalt = {QStringLiteral("FETT"), QStringLiteral("EIW"), QStringLiteral("LAKT"), QStringLiteral("FFT"),
                             QStringLiteral("ZELLEN"), QStringLiteral("GPKT"), QStringLiteral("HARN"), QStringLiteral("HEMM")};
const QStringList kKeime = {QStringLiteral("KEIME"), QStringLiteral("KEIME_O")};


} // namespace

const kvui::TkvFieldTable TfmInfoTour::Fields = {
    {.FieldName = "MOLKEREI_NR", .Caption = "Molkerei"},
    {.FieldName = "BATCH_TW", .Caption = "Batch-Tankwagen"},
    {.FieldName = "BATCH_LABOR", .Caption = "Batch-Labor"},
    {.FieldName = "TOUR_NR", .Caption = "Tour-Nr."},
    {.FieldName = "PDATUM", .Caption = "P-Datum"},
    {.FieldName = "UDATUM", .Caption = "U-Datum", .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "FAHRER", .Caption = "Fahrer"},
    {.FieldName = "FAHRZEUG", .Caption = "Fahrzeug"},
    {.FieldName = "PROBEN_TW", .Caption = "Anz. Proben"},
};

const kvui::TkvFieldTable TfmInfoTour::Columns = {
    {.FieldName = "LFDNR", .Caption = "Lfd.", .Width = 40, .Band = 0},
    {.FieldName = "PNR_TW", .Caption = "PNr-TW", .Width = 50, .Band = 0},
    {.FieldName = "LIEFERANT", .Caption = "Lieferant", .Width = 70, .Band = 0},
    {.FieldName = "BARCODE", .Caption = "Barcode", .Width = 80, .Band = 0},
    {.FieldName = "PDATUM", .Caption = "P-Datum", .Width = 70, .DisplayFormat = "dd.mm.yy", .Band = 0},
    {.FieldName = "PZEIT", .Caption = "P-Zeit", .Width = 50, .DisplayFormat = "hh:nn", .Band = 0},
    {.FieldName = "P_STATUS", .Caption = "Status", .Width = 50, .Band = 0},
    {.FieldName = "PNR_LAB", .Caption = "PNr-Lab", .Width = 50, .Band = 0},
    {.FieldName = "MMENGE", .Caption = "M-Menge", .Width = 70, .Band = 1},
    {.FieldName = "FETT", .Caption = "Fett", .Width = 55, .Band = 1},
    {.FieldName = "EIW", .Caption = "Eiweiß", .Width = 55, .Band = 1},
    {.FieldName = "LAKT", .Caption = "Laktose", .Width = 55, .Band = 1},
    {.FieldName = "FFT", .Caption = "FFT", .Width = 55, .Band = 1},
    {.FieldName = "ZELLEN", .Caption = "Zellen", .Width = 60, .Band = 1},
    {.FieldName = "KEIME", .Caption = "Keime", .Width = 60, .Band = 1},
    {.FieldName = "KEIME_O", .Caption = "Keime-O", .Width = 60, .Band = 1},
    {.FieldName = "GPKT", .Caption = "Gefrierpkt.", .Width = 70, .Band = 1},
    {.FieldName = "HEMM", .Caption = "Hemmstoffe", .Width = 70, .Band = 1},
    {.FieldName = "HARN", .Caption = "Harnstoff", .Width = 60, .Band = 1},
};

TfmInfoTour::TfmInfoTour(QWidget *owner, kv::fb::Database &db) : TfmLeer(owner), Tr(db), db_(db)
{
    setObjectName(QStringLiteral("fmInfoTour"));
    setWindowTitle(QStringLiteral("Tour - Info"));
    MainFormSize = true;
    setMinimumSize(1024, 768);
    qTourKopf.SetDatabase(&db_);
    qTourKopf.SetTransaction(&Tr);
    qTourKopf.SetSQL(QStringLiteral("SELECT TWAGEN, TWAGEN_W, BATCH_TW, TOUR, TOUR_S, TOUR_NR, TOUR_AART, FAHRER, FAHRZEUG, MOLKEREI, "
                                    "MOLKEREI_NR, VPDATUM, BPDATUM, PROBEN_TW, PROBEN_TW_AWERTE, BATCHLAB, BATCHLAB_W, BATCHLAB_AS, "
                                    "BATCH_LABOR, UDATUM, PROBEN_LAB, OHNE_TW_PROBE, AART FROM KVP_I_TWAGEN_KOPF(:TOUR,1)"));
    qTour.SetDatabase(&db_);
    qTour.SetTransaction(&Tr);
    qTour.SetSQL(QStringLiteral("SELECT * FROM KVP_I_TOUR(:TOUR,null,0) order by LFDNR"));
    qTour.AfterOpen = [this](TDataSet &) {
        kvui::ApplyToFields(Columns, qTour);
        for (int k = 1; k <= 30; ++k)
            dm_DB::SetupPWertFieldOf(qTour, k);
        if (TField *f = qTour.FindField(QStringLiteral("P_STATUS")))
            f->OnGetText = [](TField &s, QString &text, bool) { text = s.IsNull() ? QString() : kvConstSchluessel::StatusKurz(s.AsInteger()); };
        if (TField *f = qTour.FindField(QStringLiteral("LIEFERANT")))
            f->OnGetText = [](TField &s, QString &text, bool) { text = s.IsNull() ? QString() : kvTools::NummerText(s.AsInteger(), 1); };
    };
    dsTour.SetDataSet(&qTour);

    pKopf = new QWidget(this);
    pKopf->setObjectName(QStringLiteral("pKopf"));
    auto *kopf = new QGridLayout(pKopf);
    int i = 0;
    for (const kvui::TkvFieldDef &d : Fields) {
        auto *e = new QLineEdit(pKopf);
        e->setObjectName(QStringLiteral("ed") + d.FieldName);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        KopfEdits.insert(d.FieldName, e);
        kopf->addWidget(new QLabel(d.Caption, pKopf), i / 3, (i % 3) * 2);
        kopf->addWidget(e, i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    dm_DB_ui::SetEditsReadOnly({pKopf}, {}, true, dmDB != nullptr);

    tcTour = new QTabBar(this);
    tcTour->setObjectName(QStringLiteral("tcTour"));
    tcTour->setExpanding(false);
    for (const char *t : {"Alle", "Inh.", "Keime"})
        tcTour->addTab(QString::fromUtf8(t));
    vTour = new kvui::TkvGrid(this);
    vTour->setObjectName(QStringLiteral("vTour"));
    vTour->SetReadOnly(true);
    vTour->SetDataSource(&dsTour);
    vTour->SetBands({{QStringLiteral("Probe"), true}, {QStringLiteral("Analysewerte")}});
    vTour->SetColumns(kvui::GridColumns(Columns));
    const QColor mark = dm_DB_ui::GridColor(QStringLiteral("syTab_Nutzer"), QColor(254, 213, 71)),
                 readOnly = dm_DB_ui::GridColor(QStringLiteral("syReadOnly"), QColor(241, 239, 226));
    vTour->SetCellStyle([this, mark, readOnly](int row, const QString &field, kvui::TkvCellStyle &style) {
        if (Highlighted(row))
            style.Background = mark;
        else if (field == QLatin1String("LFDNR"))
            style.Background = readOnly;
    });
    auto *btnBeenden = new QPushButton(QStringLiteral("Ende"), this);
    btnBeenden->setObjectName(QStringLiteral("btnBeenden"));
    BindModalResult(btnBeenden, mrCancel);
    Druck = new TkvTourDruck(this, 0);
    Druck->DoPrint = [this](int liste, bool design) {
        kvui::Guarded([&] { dm_PR_Proben::PrintTour(tour_, 0, liste, 1, &Tr, design); });
    };
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Druck->CreateButton(this));
    buttons->addStretch();
    buttons->addWidget(btnBeenden);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(pKopf);
    lay->addWidget(tcTour);
    lay->addWidget(vTour, 1);
    lay->addLayout(buttons);
    connect(tcTour, &QTabBar::currentChanged, this, kvui::Slot([this](int t) { ApplyTab(t); }));
    resize(1024, 768);
    setWindowState(windowState() | Qt::WindowMaximized);
}

TfmInfoTour::~TfmInfoTour()
{
    dsTour.SetDataSet(nullptr);
    qTour.Close();
    qTourKopf.Close();
    Tr.rollbackIfActive();
}

void TfmInfoTour::LoadTour(int tour, int position)
{
    tour_ = tour;
    position_ = position;
    hvs_dbtools::RunWithWaitForm([this] {
        qTourKopf.Close();
        qTourKopf.Params().ParamByName(QStringLiteral("TOUR")).Value = tour_;
        qTourKopf.Open();
        // a dairy that takes over fat-free dry matter shows FFT instead of lactose
        laktose_ = true;
        if (!qTourKopf.IsEmpty()) {
            kv::fb::Statement q(db_, Tr, QStringLiteral("select count(ID) from KVP_I_PUEBERN_ART(1,:MOLKEREI) where AKTIV = 1 and ART=4"));
            q.param(QStringLiteral("MOLKEREI")).setInteger(qTourKopf.FieldByName(QStringLiteral("MOLKEREI"))->AsInteger());
            q.execute();
            laktose_ = !(q.next() && q.field(0).asInteger() != 0);
        }
        qTour.Close();
        qTour.Params().ParamByName(QStringLiteral("TOUR")).Value = tour_;
        qTour.Open();
    });
    showKopf();
    ApplyTab(tcTour->currentIndex());
}

void TfmInfoTour::showKopf()
{
    for (auto it = KopfEdits.begin(); it != KopfEdits.end(); ++it)
        it.value()->clear();
    if (qTourKopf.IsEmpty())
        return;
    const auto f = [this](const char *n) { return qTourKopf.FieldByName(QString::fromLatin1(n)); };
    KopfEdits[QStringLiteral("MOLKEREI_NR")]->setText(kvTools::NummerText(f("MOLKEREI_NR")->AsInteger(), 0));
    for (const char *n : {"BATCH_TW", "BATCH_LABOR", "TOUR_NR", "FAHRER", "FAHRZEUG", "PROBEN_TW"})
        KopfEdits[QString::fromLatin1(n)]->setText(f(n)->AsString());
    KopfEdits[QStringLiteral("UDATUM")]->setText(f("UDATUM")->IsNull() ? QString() : f("UDATUM")->AsDate().toString(QStringLiteral("dd.MM.yy")));
    KopfEdits[QStringLiteral("PDATUM")]->setText(kvTools::DateRangeText(*f("VPDATUM"), *f("BPDATUM")));
}

bool TfmInfoTour::Highlighted(int row) const
{
    return position_ > 0 && vTour->Model()->RowValue(row, QStringLiteral("PNR_TW")).toInt() == position_;
}

int TfmInfoTour::ListenArt() const
{
    return 12 + qBound(0, tcTour->currentIndex(), 2);
}

void TfmInfoTour::Print(bool design)
{
    Druck->Print(design);
}

void TfmInfoTour::ApplyTab(int tab)
{
    Druck->SetListenArt(12 + qBound(0, tab, 2));
    vTour->BeginUpdate();
    const auto *model = vTour->Model();
    for (int c = 0; c < model->Columns().size(); ++c) {
        const QString name = model->Columns()[c].FieldName;
        bool visible = true;
        if (kInhalt.contains(name))
            visible = tab != 2;
        if (kKeime.contains(name))
            visible = tab != 1;
        if (name == QLatin1String("LAKT"))
            visible = visible && laktose_;
        if (name == QLatin1String("FFT"))
            visible = visible && !laktose_;
        vTour->SetColumnVisible(c, visible);
    }
    vTour->EndUpdate();
}

namespace fm_InfoTour {

void Execute(int tour, int position)
{
    if (!dmDB)
        return;
    hvs_tools::ShowModalAndFree<TfmInfoTour>([&](TfmInfoTour &f) { f.LoadTour(tour, position); }, nullptr, dmDB->db);
}

} // namespace fm_InfoTour
