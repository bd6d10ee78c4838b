/*
 * Shows one tour read-only: header edits, a banded grid of its samples and tabs that switch the
 * grid's layout. The table kInfoWerte feeds the grid's columns, its bands and the marks in the
 * built-in layouts, so the three stay in step. The constructor builds the window without data;
 * LoadTour then opens the header and sample queries in the window's transaction Tr, decides
 * between lactose and FFT, fills the header and calls ApplyTab. ApplyTab also runs on a tab change
 * and after SetupAnzeige, and it passes the list kind to the print helper.
 */
#include "lab/tours/ui/fm_InfoTour.h"

#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvFieldKeys.h"
#include "database/product/kvTools.h"
#include "database/ui/kvKeyFields.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/ui/hvsCxListe.h"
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
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// The stored layouts of the window are of this kind.
constexpr int kListenArt = 13;

// A value under its own band with its mark and reason beside it.
struct TInfoWert {
    // The field name in qTour; its mark and reason fields are this name with _BKZ and _BGR added.
    const char *Name;
    const char *Band;
    int Width;
    // False for a value without mark and reason fields, which then gets a single column in its
    // band.
    bool Marks;
    bool Key = false; // a value that is a key
};
// The order here is the order of the bands: MMENGE stands in band 1, FETT in band 2, LAKT in band
// 4. An entry added here gets its columns and band by itself, but shows in a built-in tab only
// when infoListen names it too.
const TInfoWert kInfoWerte[] = {
    {"MMENGE", "M-Menge", 65, true}, {"FETT", "Fett", 50, true},     {"EIW", "Eiw.", 50, true},
    {"LAKT", "Lakt.", 50, true},     {"FFT", "FFT", 50, true},       {"ZELLEN", "ZZ", 55, true},
    {"KEIME_O", "KZ", 55, true},     {"KEIME", "KZ korr.", 55, true}, {"GPKT", "GPkt.", 55, true},
    {"FW", "Fw", 45, false},         {"HEMM", "Hemm.", 45, true, true},  {"HARN", "Harn.", 45, true},
    {"BS", "BS", 40, true},          {"STK", "Strept.", 45, true},   {"PH", "pH", 45, true},
    {"CLOST", "Clost.", 45, true},   {"COLI", "Coli.", 45, true},    {"FFS", "FFS", 50, true},
    {"CASEIN", "Casein", 50, true},  {"ZS", "ZS", 45, true},         {"IBC", "IBC", 50, true},
    {"TEMP", "Temp.", 45, false},
};
// Band 0 holds the sample's own columns, so the values start behind it. infoBands must put exactly
// this many bands before the values.
constexpr int kFirstWertBand = 1;

// Builds the column table: ten fixed columns in band 0, then one band per entry of kInfoWerte.
// With marks an entry gives three columns, otherwise one, so FETT gives FETT, FETT_BKZ and
// FETT_BGR, while FW gives just FW.
kvui::TkvFieldTable infoColumns()
{
    kvui::TkvFieldTable t = {
        {.FieldName = "LFDNR", .Caption = "Lfd.", .Width = 40, .Band = 0},
        {.FieldName = "PNR_TW", .Caption = "PNr-TW", .Width = 50, .Band = 0},
        {.FieldName = "LIEFERANT", .Caption = "Lieferant", .Width = 70, .Band = 0},
        {.FieldName = "BARCODE", .Caption = "Barcode", .Width = 80, .Band = 0},
        {.FieldName = "PDATUM", .Caption = "P-Datum", .Width = 70, .DisplayFormat = "dd.mm.yy", .Band = 0},
        {.FieldName = "PZEIT", .Caption = "P-Zeit", .Width = 50, .DisplayFormat = "hh:nn", .Band = 0},
        {.FieldName = "P_STATUS", .Caption = "Status", .Width = 50, .Band = 0},
        {.FieldName = "P_BKZ", .Caption = "BKZ", .Width = 45, .Band = 0, .Key = true},
        {.FieldName = "P_BGR", .Caption = "BGR", .Width = 45, .Band = 0, .Key = true},
        {.FieldName = "PNR_LAB", .Caption = "PNr-Lab", .Width = 50, .Band = 0},
    };
    int band = kFirstWertBand;
    for (const TInfoWert &w : kInfoWerte) {
        const QString n = QLatin1String(w.Name);
        t.push_back({.FieldName = n, .Caption = QStringLiteral("Wert"), .Width = w.Width, .Band = band, .Key = w.Key});
        if (w.Marks) {
            t.push_back({.FieldName = n + QStringLiteral("_BKZ"), .Caption = QStringLiteral("BKZ"), .Width = 35, .Band = band, .Key = true});
            t.push_back({.FieldName = n + QStringLiteral("_BGR"), .Caption = QStringLiteral("BGR"), .Width = 35, .Band = band, .Key = true});
        }
        // Counts once per value, not per column, which keeps a value, its mark and its reason
        // under one band caption.
        ++band;
    }
    return t;
}

// Expands value names to the field names of a layout by looking each one up in kInfoWerte:
// {"FETT", "FW"} becomes FETT, FETT_BKZ, FETT_BGR, FW. A name not found there is kept, but without
// marks.
QStringList withMarks(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names) {
        const QString f = QLatin1String(n);
        out << f;
        for (const TInfoWert &w : kInfoWerte)
            if (w.Marks && f == QLatin1String(w.Name))
                out << f + QStringLiteral("_BKZ") << f + QStringLiteral("_BGR");
    }
    return out;
}

// The built-in lists of the tabs "Alle", "Inh." and "Keime".
std::vector<std::pair<const char *, QStringList>> infoListen()
{
    // These names repeat the fixed columns of infoColumns, so a change there has to be made here
    // as well. LAKT and FFT are both listed where contents are shown, because ApplyTab hides one
    // of them for the loaded tour.
    const QStringList probe = {"LFDNR", "PNR_TW", "LIEFERANT", "BARCODE", "PDATUM", "PZEIT", "P_STATUS", "P_BKZ", "P_BGR", "PNR_LAB"};
    return {{"Alle", probe + withMarks({"MMENGE", "FETT", "EIW", "LAKT", "FFT", "ZELLEN", "KEIME_O", "KEIME", "GPKT", "FW", "HEMM",
                                        "HARN", "BS", "STK", "PH", "CLOST", "COLI", "FFS", "CASEIN", "ZS", "IBC", "TEMP"})},
            {"Inh.", probe + withMarks({"MMENGE", "FETT", "EIW", "LAKT", "FFT", "ZELLEN", "GPKT", "FW", "HEMM", "HARN", "PH", "FFS",
                                        "CASEIN", "ZS", "TEMP"})},
            {"Keime", probe + withMarks({"MMENGE", "KEIME_O", "KEIME", "BS", "STK", "CLOST", "COLI", "IBC"})}};
}

// The position in this list is the band number used in infoColumns: "Probe" first, then the values
// in the order of kInfoWerte.
QList<kvui::TkvGridBand> infoBands()
{
    QList<kvui::TkvGridBand> bands = {{QStringLiteral("Probe"), true}};
    for (const TInfoWert &w : kInfoWerte)
        bands.push_back({QString::fromUtf8(w.Band)});
    return bands;
}

} // namespace

// The order gives the places in the header, and the field names are the keys of KopfEdits. PDATUM
// has no field of that name in qTourKopf; showKopf makes its text from VPDATUM and BPDATUM.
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

const kvui::TkvFieldTable TfmInfoTour::Columns = infoColumns();

// Wires queries, header, grid, tabs and printing, but loads no tour. Data comes with LoadTour,
// which needs all of these in place.
TfmInfoTour::TfmInfoTour(QWidget *owner, kv::fb::Database &db) : TfmLeer(owner), Tr(db, this, QStringLiteral("Tr")), db_(db)
{
    setObjectName(QStringLiteral("fmInfoTour"));
    setWindowTitle(QStringLiteral("Tour - Info"));
    setProperty("helpKeyword", QStringLiteral("Tour_Info"));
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
    // Runs at each opening of qTour, since display formats and text handlers sit on the field
    // objects and have to be set again for the new ones.
    qTour.AfterOpen = [this](TDataSet &) {
        kvui::ApplyToFields(Columns, qTour);
        for (int k = 1; k <= 30; ++k)
            dm_DB::SetupPWertFieldOf(qTour, k);
        kvFieldKeys::ShowStatusTexts(qTour.FindField(QStringLiteral("P_STATUS")));
        if (TField *f = qTour.FindField(QStringLiteral("LIEFERANT")))
            f->OnGetText = [](TField &s, QString &text, bool) { text = s.IsNull() ? QString() : kvTools::NummerText(s.AsInteger(), 1); };
        // the fields are made as the query opens: the key texts bind to them then
        sbTour.SetDataSet(&qTour);
    };
    dsTour.SetDataSet(&qTour);

    pKopf = new QWidget(this);
    pKopf->setObjectName(QStringLiteral("pKopf"));
    auto *kopf = new QGridLayout(pKopf);
    int i = 0;
    // Three label and edit pairs go in a row. The fifth field, PDATUM, has i = 4: row 1, label in
    // column 2, edit in column 3.
    for (const kvui::TkvFieldDef &d : Fields) {
        auto *e = new QLineEdit(pKopf);
        e->setObjectName(QStringLiteral("ed") + d.FieldName);
        // named like a bound editor: the edit shows that field
        kvui::ShowsField(e, d.FieldName);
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
    vTour = new kvui::TkvGrid(this);
    vTour->setObjectName(QStringLiteral("vTour"));
    vTour->SetReadOnly(true);
    vTour->SetDataSource(&dsTour);
    vTour->SetBands(infoBands());
    vTour->SetColumns(kvui::GridColumns(Columns));
    // marks and reasons by their short names and texts
    sbTour.SetDatabase(&db_, &Tr);
    sbTour.SetDataSet(&qTour);
    hvsFIBSearchBox_ui::AddKeyFields(sbTour, Columns);
    const QColor mark = dm_DB_ui::GridColor(QStringLiteral("syTab_Nutzer"), QColor(254, 213, 71)),
                 readOnly = dm_DB_ui::GridColor(QStringLiteral("syReadOnly"), QColor(241, 239, 226));
    // The style is asked for by cell, so the highlighted row is coloured across all its columns,
    // and there the mark goes before the grey of LFDNR.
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
    // tour_ is read when printing starts, not when the handler is set, so the printout is of the
    // tour loaded last. It reads through Tr, the same transaction as the window.
    Druck->DoPrint = [this](int liste, bool design) {
        kvui::Guarded([&] { dm_PR_Proben::PrintTour(tour_, 0, liste, 1, &Tr, design); });
    };
    btnSetupAnzeige = new QPushButton(QStringLiteral("Anzeige einstellen"), this);
    btnSetupAnzeige->setObjectName(QStringLiteral("acSetupAnzeige"));
    btnSetupAnzeige->setToolTip(QStringLiteral("Anzeige einstellen"));
    connect(btnSetupAnzeige, &QPushButton::clicked, this, kvui::Slot([this] { SetupAnzeige(); }));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Druck->CreateButton(this));
    buttons->addWidget(btnSetupAnzeige);
    buttons->addStretch();
    buttons->addWidget(btnBeenden);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(pKopf);
    lay->addWidget(tcTour);
    lay->addWidget(vTour, 1);
    lay->addLayout(buttons);
    // the built-in lists stay out of the settings file; the user's own come from the database
    lcAnzTour = new TcxListenContainer(this);
    lcAnzTour->GridView = vTour;
    lcAnzTour->StyleDefault = false;
    lcAnzTour->IniGroup = QStringLiteral("Anzeige Tour - Info");
    // The built-in lists are added before the stored ones are loaded and so take tabs 0 to 2.
    // ListenArt and ApplyTab count on this when they derive the list kind from the tab.
    for (const auto &[caption, fields] : infoListen()) {
        ThvsListeItem *item = lcAnzTour->AddListe();
        item->Caption = QString::fromUtf8(caption);
        item->VisibleFields = fields;
        item->UseIni = false;
    }
    lcAnzTour->Loaded();
    if (dmDB)
        dmDB->LoadListenCont(*lcAnzTour, kListenArt, -1, nullptr);
    {
        const QSignalBlocker block(tcTour);
        ThvsTabBarTarget tabs(tcTour);
        lcAnzTour->AssignToTabControl(tabs);
        tcTour->setCurrentIndex(0);
    }
    // Connected after the tabs are filled and the first is selected, so building the window
    // applies no layout; LoadTour does that for the first time.
    connect(tcTour, &QTabBar::currentChanged, this, kvui::Slot([this](int t) { ApplyTab(t); }));
    resize(1024, 768);
    setWindowState(windowState() | Qt::WindowMaximized);
}

// The grid's source is detached and the queries are closed before their transaction ends. The
// window only reads, so a rollback loses nothing.
TfmInfoTour::~TfmInfoTour()
{
    dsTour.SetDataSet(nullptr);
    qTour.Close();
    qTourKopf.Close();
    Tr.rollbackIfActive();
}

// Can be called again for another tour, as both queries are closed before they get the new number.
// The header comes first, because its dairy decides whether lactose or FFT is shown.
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
            // One active entry or more turns lactose off: a count of 1 gives false and the FFT
            // columns stay, a count of 0 gives true and the LAKT columns stay. A tour without a
            // header keeps true from above.
            laktose_ = !(q.next() && q.field(0).asInteger() != 0);
        }
        qTour.Close();
        qTour.Params().ParamByName(QStringLiteral("TOUR")).Value = tour_;
        qTour.Open();
    });
    // The header and the layout follow once the queries are open, as both read their results and
    // ApplyTab needs the new laktose_.
    showKopf();
    ApplyTab(tcTour->currentIndex());
}

// Clears the edits first, so that a tour without a header row does not keep the texts of the one
// before.
void TfmInfoTour::showKopf()
{
    for (auto it = KopfEdits.begin(); it != KopfEdits.end(); ++it)
        it.value()->clear();
    if (qTourKopf.IsEmpty())
        return;
    const auto f = [this](const char *n) { return qTourKopf.FieldByName(QString::fromLatin1(n)); };
    // the dairy by its number and short name
    QString kurz;
    {
        kv::fb::Statement q(db_, Tr, QStringLiteral("select KURZ from KV_ADRESSE where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(f("MOLKEREI")->AsInteger());
        kurz = q.scalar().toString().trimmed();
    }
    // The outer trim removes the space that is left when the dairy has no short name.
    KopfEdits[QStringLiteral("MOLKEREI_NR")]->setText(
        QStringLiteral("%1 %2").arg(kvTools::NummerText(f("MOLKEREI_NR")->AsInteger(), 0), kurz).trimmed());
    for (const char *n : {"BATCH_TW", "BATCH_LABOR", "TOUR_NR", "FAHRER", "FAHRZEUG", "PROBEN_TW"})
        KopfEdits[QString::fromLatin1(n)]->setText(f(n)->AsString());
    KopfEdits[QStringLiteral("UDATUM")]->setText(f("UDATUM")->IsNull() ? QString() : f("UDATUM")->AsDate().toString(QStringLiteral("dd.MM.yy")));
    KopfEdits[QStringLiteral("PDATUM")]->setText(kvTools::DateRangeText(*f("VPDATUM"), *f("BPDATUM")));
}

bool TfmInfoTour::Highlighted(int row) const
{
    // The test for a position above 0 is needed: a row without PNR_TW reads as 0 and would
    // otherwise be highlighted when no sample was asked for.
    return position_ > 0 && vTour->Model()->RowValue(row, QStringLiteral("PNR_TW")).toInt() == position_;
}

int TfmInfoTour::ListenArt() const
{
    // Tabs 0, 1 and 2 give 12, 13 and 14. The user's own tabs behind them print with the lists of
    // kind 14, and no current tab (-1) counts as the first.
    return 12 + qBound(0, tcTour->currentIndex(), 2);
}

void TfmInfoTour::Print(bool design)
{
    Druck->Print(design);
}

// Applies the list of the tab first and hides columns afterwards, because the list decides
// visibility anew and would bring the hidden ones back.
void TfmInfoTour::ApplyTab(int tab)
{
    Druck->SetListenArt(12 + qBound(0, tab, 2));
    const int index = qBound(0, tab, lcAnzTour->ListenCount() - 1);
    vTour->BeginUpdate();
    // Ends the update on every way out, also when an exception leaves the method; otherwise the
    // grid would stay locked.
    const auto done = qScopeGuard([this] { vTour->EndUpdate(); });
    lcAnzTour->AssignListe(index);
    // lactose or fat-free dry matter, as the dairy takes over
    const auto *model = vTour->Model();
    for (int c = 0; c < model->Columns().size(); ++c) {
        const QString name = model->Columns()[c].FieldName;
        // The part before the first underscore covers the value with its mark and reason: LAKT,
        // LAKT_BKZ and LAKT_BGR all give LAKT.
        const QString base = name.section(QLatin1Char('_'), 0, 0);
        if ((base == QLatin1String("LAKT") && !laktose_) || (base == QLatin1String("FFT") && laktose_))
            vTour->SetColumnVisible(c, false);
    }
    for (int b = 0; b < vTour->Bands().size(); ++b)
        vTour->SetBandVisible(b, lcAnzTour->BandVisible(b));
}

// A cancelled edit leaves before anything is stored or applied. Without dmDB the change holds just
// for this window.
void TfmInfoTour::SetupAnzeige()
{
    const int index = qMax(0, tcTour->currentIndex());
    ThvsListeItem *item = lcAnzTour->GetListe(index);
    if (!item || !item->Edit())
        return;
    if (dmDB)
        dmDB->SaveListenCont(*lcAnzTour, kListenArt, item->ID > 1000000, index);
    // Applied again so the grid takes the edited fields and the unused one of LAKT and FFT is
    // hidden once more.
    ApplyTab(index);
}

namespace fm_InfoTour {

// Does nothing without dmDB, whose database the window reads.
void Execute(int tour, int position)
{
    if (!dmDB)
        return;
    hvs_tools::ShowModalAndFree<TfmInfoTour>([&](TfmInfoTour &f) { f.LoadTour(tour, position); }, nullptr, dmDB->db);
}

} // namespace fm_InfoTour
