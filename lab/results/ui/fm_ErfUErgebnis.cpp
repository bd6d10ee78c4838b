/*
 * Shows the results of one supplier and month in a grid and opens the editor on them. A query
 * fills an in-memory table, which grid, search box and editor share; the row filter and the list
 * tabs change only what is visible of it. The value columns come from one array that feeds the
 * field definitions, the bands and the plausibility colours alike, and its order fixes the band
 * numbers. When the editor closes, the table is read again, and a change has the month rated anew.
 */
#include "lab/results/ui/fm_ErfUErgebnis.h"

#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"
#include "database/product/kvConstPWert.h"
#include "database/ui/kvKeyFields.h"
#include "foundation/ui/hvsCxListe.h"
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
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kIniSection = QStringLiteral("Bearbeiten UErgebnis");
using kvui::TkvEditorKind;
} // namespace

namespace {

// A value column under its own band with its mark and reason beside it.
struct TWertSpalte {
    // Field name in the table and column name in the query; with "_BKZ" or "_BGR" added it also
    // names the mark and the reason.
    const char *Name;
    const char *Band;
    // ftFloat also makes Reload divide the stored number by 10000, so the type has to suit how the
    // column is delivered.
    TFieldType Type;
    const char *Format;
    // False for FW and TEMP, which have no mark or reason columns.
    bool Marks;
    bool Key = false; // a value that is a key
};
// The position sets the band: MMENGE is band 5, FETT 6, EIW 7 and LAKT_FFT 8. Reload finds the
// LAKT_FFT band by this position, so new entries belong behind it.
const TWertSpalte kWerte[] = {
    {"MMENGE", "M-Menge", ftFloat, "#,##0", true},   {"FETT", "Fett", ftFloat, "0.00", true},
    {"EIW", "Eiw.", ftFloat, "0.00", true},          {"LAKT_FFT", "Lakt.", ftFloat, "0.00", true},
    {"ZELLEN", "ZZ", ftInteger, "", true},           {"KEIME", "KZ", ftInteger, "", true},
    {"GPKT", "GPkt.", ftFloat, "0.000", true},       {"FW", "Fw", ftFloat, "0.00", false},
    {"HEMM", "Hemm.", ftInteger, "", true, true},        {"HARN", "Harn.", ftInteger, "", true},
    {"BS", "BS", ftInteger, "", true},               {"STK", "Strept.", ftInteger, "", true},
    {"ZS", "ZS", ftFloat, "0.00", true},             {"PH", "pH", ftFloat, "0.00", true},
    {"TEMP", "Temp.", ftFloat, "0.0", false},        {"CLOST", "Clost.", ftFloat, "0.0", true},
    {"COLI", "Coli.", ftInteger, "", true},          {"FFS", "FFS", ftFloat, "0.0000", true},
    {"CASEIN", "Casein", ftFloat, "0.00", true},
};
// Bands 0 to 4 are taken by sampling, examination date, tour, sample and barcode.
constexpr int kFirstWertBand = 5;

kvui::TkvFieldTable overviewFields()
{
    // Fields with InGrid false are no columns but are still filled: UERGEBNIS_MW serves the filter
    // and the row colours, LAKT_ART the choice of limits and a band caption, ID the way back to
    // the same row.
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
        {.FieldName = "P_BKZ", .Caption = "BKZ", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 60, .Band = 3, .Key = true},
        {.FieldName = "P_BGR", .Caption = "BGR", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 60, .Band = 3, .Key = true},
        {.FieldName = "BARCODE", .Caption = "Nummer", .DataType = ftString, .Size = 8, .Editor = TkvEditorKind::None, .Width = 70, .Band = 4},
    };
    int band = kFirstWertBand;
    // Value, mark and reason of one entry share a band, and the number moves on once per entry,
    // with or without marks.
    for (const TWertSpalte &w : kWerte) {
        const QString n = QLatin1String(w.Name);
        t.push_back({.FieldName = n, .Caption = QStringLiteral("Wert"), .DataType = w.Type, .Editor = TkvEditorKind::None, .Width = 55,
                     .DisplayFormat = QLatin1String(w.Format), .Band = band, .Key = w.Key});
        if (w.Marks) {
            t.push_back({.FieldName = n + QStringLiteral("_BKZ"), .Caption = QStringLiteral("BKZ"), .DataType = ftInteger,
                         .Editor = TkvEditorKind::None, .Width = 40, .Band = band, .Key = true});
            t.push_back({.FieldName = n + QStringLiteral("_BGR"), .Caption = QStringLiteral("BGR"), .DataType = ftInteger,
                         .Editor = TkvEditorKind::None, .Width = 40, .Band = band, .Key = true});
        }
        ++band;
    }
    return t;
}

QList<kvui::TkvGridBand> overviewBands()
{
    // The order has to match the band numbers in overviewFields: five fixed bands, then one for
    // each entry of kWerte.
    QList<kvui::TkvGridBand> bands = {{QStringLiteral("Probenahme"), true}, {QStringLiteral("U-Datum")}, {QStringLiteral("Tour")},
                                      {QStringLiteral("Probe")}, {QStringLiteral("Barcode")}};
    for (const TWertSpalte &w : kWerte)
        bands.push_back({QString::fromUtf8(w.Band)});
    return bands;
}

// The built-in lists: every value with its mark and reason.
QStringList withMarks(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names) {
        const QString f = QLatin1String(n);
        out << f << f + QStringLiteral("_BKZ") << f + QStringLiteral("_BGR");
    }
    return out;
}

// A built-in selection of columns, shown as one tab beside the grid.
struct TUErgListe {
    const char *Caption;
    QStringList Fields;
};

std::vector<TUErgListe> uergListen()
{
    // PDATUM is in none of the lists; the constructor names it under EnableFields instead.
    const QStringList kopf = {"PZEIT", "UDATUM", "BARCODE", "P_BKZ", "P_BGR"};
    const QStringList fuss = {"TOUR", "PNR_TW"};
    return {{"Alle", kopf + withMarks({"MMENGE", "FETT", "EIW", "LAKT_FFT", "ZELLEN", "KEIME", "GPKT", "HEMM", "HARN", "PH"}) + fuss},
            {"Inh.", kopf + withMarks({"MMENGE", "FETT", "EIW", "LAKT_FFT", "ZELLEN", "GPKT", "HEMM", "HARN", "PH"}) + fuss},
            {"Keime", kopf + withMarks({"MMENGE", "KEIME"}) + fuss}};
}

} // namespace

const kvui::TkvFieldTable TfmErfUErgebnis::Fields = overviewFields();

TfmErfUErgebnis::TfmErfUErgebnis(kv::fb::Database &db, int job, QWidget *owner)
    : TfmcLieferantMonat(db, owner), TrSuche(db, this, QStringLiteral("TrSuche")), job_(job)
{
    setWindowTitle(QStringLiteral("U-Ergebnisse"));
    setProperty("helpKeyword", QStringLiteral("u_ergebnisse"));
    setMinimumSize(1024, 768);
    Probe = std::make_unique<TdmProbe>(db);
    // The table gets its fields before it is opened and before the grid and the search box are
    // attached to it.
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
    // the single results of a mean sample and the mean sample itself in their own colours, a value
    // outside the laboratory's plausibility limits in the colour of its state over them
    grUErg->SetCellStyle([this](int row, const QString &field, kvui::TkvCellStyle &style) {
        // Without the data module there are no styles to look up, and the cells keep their normal
        // look.
        if (!dmDB)
            return;
        // Takes over only the colours the style really sets, so a later call can lie over an
        // earlier one without wiping out the rest.
        auto apply = [&](const char *name) {
            if (const TcxStyle *st = dmDB->srGrid.Find(QLatin1String(name))) {
                const kvui::TkvCellStyle cs = dm_DB_ui::CellStyle(*st);
                if (cs.Background.isValid())
                    style.Background = cs.Background;
                if (cs.Foreground.isValid())
                    style.Foreground = cs.Foreground;
            }
        };
        const kvui::TkvDataSetModel *m = grUErg->Model();
        // An empty UERGEBNIS_MW reads as 0 and falls through to the test for a mean sample, mark
        // 5.
        if (m->RowValue(row, QStringLiteral("UERGEBNIS_MW")).toInt() > 0)
            apply("syPDatum_EW");
        else if (m->RowValue(row, QStringLiteral("P_BKZ")).toInt() == 5)
            apply("syPDatum_MW");
        // Comes after the row colours so that a value outside the limits wins over them. States 2
        // and 3 share a style, and -1, for a column without limits, changes nothing.
        switch (PlausiState(row, field)) {
        case 1: apply("syPlausiNorm_Kl"); break;
        case 2:
        case 3: apply("syPlausiNorm_Gr"); break;
        default: break;
        }
    });
    // marks, reasons and the inhibitor by their short names
    sbUErg.SetDatabase(&db, &TrSuche);
    sbUErg.SetDataSet(&qUErg);
    hvsFIBSearchBox_ui::AddKeyFields(sbUErg, Fields);
    // A double click does nothing when the current row has no ID.
    connect(grUErg->View(), &QTableView::doubleClicked, this, kvui::Slot([this] {
                if (!qUErg.FieldByName(QStringLiteral("ID"))->IsNull())
                    EditUErgebnis(false);
            }));
    btnNeu = new QPushButton(QStringLiteral("neues U-Ergebnis"), this);
    btnNeu->setObjectName(QStringLiteral("btnNeu"));
    btnBearb = new QPushButton(QStringLiteral("U-Ergebnis bearbeiten"), this);
    btnBearb->setObjectName(QStringLiteral("btnBearb"));
    btnSetup = new QPushButton(QStringLiteral("Anzeige einstellen"), this);
    btnSetup->setObjectName(QStringLiteral("acSetup"));
    cbUErgEW = new QCheckBox(QStringLiteral("Anzeige Ausgangsdaten für Mittelwert"), this);
    // Set before the signal is connected, so SetEW does not run yet; the stored choice follows at
    // the end of the constructor.
    cbUErgEW->setChecked(true);
    connect(btnNeu, &QPushButton::clicked, this, kvui::Slot([this] { EditUErgebnis(true); }));
    connect(btnBearb, &QPushButton::clicked, this, kvui::Slot([this] { EditUErgebnis(false); }));
    connect(btnSetup, &QPushButton::clicked, this, kvui::Slot([this] { SetupAnzeige(); }));
    connect(cbUErgEW, &QCheckBox::toggled, this, [this](bool on) { SetEW(on); });
    auto *tools = new QHBoxLayout;
    tools->addWidget(btnNeu);
    tools->addWidget(btnBearb);
    tools->addWidget(cbUErgEW);
    tools->addStretch(1);
    tools->addWidget(btnSetup);
    Body->addLayout(tools);
    tcUErgebnis = new QTabBar(this);
    tcUErgebnis->setObjectName(QStringLiteral("tcUErgebnis"));
    tcUErgebnis->setShape(QTabBar::RoundedEast);
    auto *gridRow = new QHBoxLayout;
    gridRow->setSpacing(0);
    gridRow->addWidget(grUErg, 1);
    gridRow->addWidget(tcUErgebnis, 0, Qt::AlignTop);
    Body->addLayout(gridRow, 1);

    // the built-in lists stay out of the settings file; the user's own come from the database
    lcAnzeigeUErg = new TcxListenContainer(this);
    lcAnzeigeUErg->GridView = grUErg;
    lcAnzeigeUErg->StyleDefault = false;
    lcAnzeigeUErg->IniGroup = QStringLiteral("Anzeige Bearbeiten - UErg");
    lcAnzeigeUErg->DisableFields = {"ID", "LIEF_MOLK", "UERGEBNIS_MW", "LAKT_ART", "PMONAT", "TOUR_ID", "BARCODE_ID"};
    lcAnzeigeUErg->EnableFields = {"PDATUM"};
    // The tabs are later filled from this container, and ApplyListe uses the tab index as list
    // index, so both have to stay in the same order.
    for (const TUErgListe &l : uergListen()) {
        ThvsListeItem *item = lcAnzeigeUErg->AddListe();
        item->Caption = QString::fromUtf8(l.Caption);
        item->VisibleFields = l.Fields;
        item->UseIni = false;
    }
    lcAnzeigeUErg->Loaded();
    if (dmDB)
        dmDB->LoadListenCont(*lcAnzeigeUErg, kListenArt, -1, nullptr);
    {
        const QSignalBlocker block(tcUErgebnis);
        ThvsTabBarTarget tabs(tcUErgebnis);
        lcAnzeigeUErg->AssignToTabControl(tabs);
        tcUErgebnis->setCurrentIndex(0);
    }
    connect(tcUErgebnis, &QTabBar::currentChanged, this, [this](int) { ApplyListe(); });
    // The signal was connected only after the tabs were filled, so the first list has to be
    // applied by hand.
    ApplyListe();
    // the overview only shows; saving happens in the editor
    btnUebernehmen->hide();
    btnOK->hide();
    btnAbbrechen->setText(QStringLiteral("Beenden"));
    // Needed even if the stored choice equals the box, because this call is the one that switches
    // the filter on for the first time.
    SetEW(kvTools::Settings().ReadBool(kIniSection, QStringLiteral("EW"), true));
    resize(1100, 780);
    UpdateActions();
}

TfmErfUErgebnis::~TfmErfUErgebnis()
{
    // The box is a child widget and is destroyed after this body, so it can still be read here.
    kvTools::Settings().WriteBool(kIniSection, QStringLiteral("EW"), cbUErgEW->isChecked());
}

void TfmErfUErgebnis::SetEW(bool on)
{
    // When called from the code with a new state, setChecked fires toggled and runs SetEW once
    // more. That inner call finds the box already right, so it goes no deeper; after a user's
    // click the box has changed beforehand.
    if (cbUErgEW->isChecked() != on)
        cbUErgEW->setChecked(on);
    // The table cannot know that the box its filter reads has changed; switching the filter off
    // and on has the rows judged again.
    qUErg.SetFiltered(false);
    qUErg.SetFiltered(true);
}

void TfmErfUErgebnis::ApplyListe()
{
    // A tab bar without a current tab reports -1, which becomes the first list. The built-in lists
    // make sure that there is one.
    const int index = qBound(0, tcUErgebnis->currentIndex(), lcAnzeigeUErg->ListenCount() - 1);
    grUErg->BeginUpdate();
    // Ends the update on every way out, also when assigning the list throws.
    const auto done = qScopeGuard([this] { grUErg->EndUpdate(); });
    lcAnzeigeUErg->AssignListe(index);
    // Bands are set after the columns, since their visibility is asked of the list just assigned.
    for (int b = 0; b < grUErg->Bands().size(); ++b)
        grUErg->SetBandVisible(b, lcAnzeigeUErg->BandVisible(b));
}

void TfmErfUErgebnis::SetupAnzeige()
{
    const int index = qMax(0, tcUErgebnis->currentIndex());
    ThvsListeItem *item = lcAnzeigeUErg->GetListe(index);
    // Leaves before anything is stored or redrawn when there is no list or its dialog was not
    // confirmed.
    if (!item || !item->Edit())
        return;
    if (dmDB)
        dmDB->SaveListenCont(*lcAnzeigeUErg, kListenArt, item->ID > 1000000, index);
    // The list just edited is the one on show, so the grid has to take it over again.
    ApplyListe();
}

// Finds the value kind behind a column and has TdmProbe judge the cell. The result is -1 for a
// column without a kind, such as PDATUM or FETT_BKZ.
int TfmErfUErgebnis::PlausiState(int row, const QString &field) const
{
    const QString f = field.toUpper();
    int kind = 0;
    if (f == QLatin1String("LAKT_FFT")) {
        // This column holds one of two kinds, and LAKT_ART of the same row tells which, so the
        // limits can differ from row to row.
        kind = kvTools::LaktFFTArt(grUErg->Model()->RowValue(row, QStringLiteral("LAKT_ART")).toInt() == 1);
    } else {
        // Looks up a kind only for names listed in kWerte; marks, dates and numbers keep 0 and are
        // not judged.
        for (const TWertSpalte &w : kWerte)
            if (f == QLatin1String(w.Name)) {
                kind = kvConstPWert::PWertByName(f, -1);
                break;
            }
    }
    // Has to come before the cast to quint8 below, which would turn -1 into 255.
    if (kind <= 0 || !Probe)
        return -1;
    // the overview has no state bits: the limits alone decide
    return Probe->ValueStatus(quint8(kind), 0, grUErg->Model()->RowValue(row, f));
}

void TfmErfUErgebnis::Reload()
{
    // Remembers the current result so that the cursor can return to it after the refill; 0 stands
    // for an empty table.
    const int keep = qUErg.RecordCount() ? qUErg.FieldByName(QStringLiteral("ID"))->AsInteger() : 0;
    qUErg.DisableControls();
    // Without the guard an error in the query would leave the display of the table switched off.
    const auto enable = qScopeGuard([this] { qUErg.EnableControls(); });
    qUErg.EmptyTable();
    // With no supplier or no valid month the table simply stays empty.
    if (Lieferant() > 0 && Monat().isValid()) {
        Tr.start();
        kv::fb::Statement st(Db, Tr,
                             QStringLiteral("select * from KVP_I_UERGEBNIS(null, :ID, :MON_ANF, :MON_ENDE, null, 1) "
                                            "order by PDATUM, TYP, ID"));
        st.param(QStringLiteral("ID")).setInteger(Lieferant());
        st.param(QStringLiteral("MON_ANF")).setDate(Monat());
        // Relies on Monat() being the first of the month: 01.02.2024 gives 29.02.2024, while a
        // later day would push the range into the next month.
        st.param(QStringLiteral("MON_ENDE")).setDate(Monat().addMonths(1).addDays(-1));
        st.execute();
        while (st.next()) {
            qUErg.Append();
            // Fields are matched by name, so the order of the query's columns does not matter.
            for (int i = 0; i < qUErg.FieldCount(); ++i) {
                TField *f = qUErg.Fields(i);
                const int c = st.columnIndex(f->FieldName());
                // Null is left unset and not written as 0, because the filter recognises ordinary
                // rows by an empty UERGEBNIS_MW.
                if (c < 0 || st.field(c).isNull())
                    continue;
                if (f->FieldName() == QLatin1String("PZEIT")) {
                    const QTime t = st.field(c).asTime();
                    // Midnight is taken as no time given and leaves the cell empty.
                    if (t > QTime(0, 0))
                        f->SetAsString(t.toString(QStringLiteral("hh:mm")));
                } else if (f->DataType() == ftFloat) {
                    // Same scaling as in the result record, four decimals: 38500 is shown as 3.85.
                    f->SetAsFloat(double(st.field(c).asFixed()) / 10000.0);
                } else {
                    f->SetValue(st.field(c).value());
                }
            }
            qUErg.Post();
        }
        Tr.commit();
    }
    // Looks up the row by its ID, since its position may have changed with the new order.
    if (keep)
        qUErg.Locate(QStringLiteral("ID"), keep);
    else
        qUErg.First();
    if (qUErg.RecordCount() && !qUErg.FieldByName(QStringLiteral("LAKT_ART"))->IsNull()) {
        QList<kvui::TkvGridBand> bands = grUErg->Bands();
        // Band 5 + 3 = 8 belongs to LAKT_FFT. The caption follows the current row, while
        // PlausiState asks LAKT_ART of each row.
        bands[kFirstWertBand + 3].Caption = kvTools::LaktFFTCaption(qUErg.FieldByName(QStringLiteral("LAKT_ART"))->AsInteger() == 1);
        grUErg->SetBands(bands);
    }
}

void TfmErfUErgebnis::Laden()
{
    TfmcLieferantMonat::Laden();
    // The refill has to come before UpdateActions, which asks the record count.
    Reload();
    UpdateActions();
}

void TfmErfUErgebnis::UpdateActions()
{
    TfmcLieferantMonat::UpdateActions();
    // Returns while the buttons do not exist yet; btnBearb needs no test of its own, as the
    // constructor creates it right after btnNeu.
    if (!btnNeu)
        return;
    const bool open = Lieferant() > 0 && Monat().isValid();
    btnNeu->setEnabled(open);
    // A new result needs only a supplier and a month, editing also a row with an ID.
    btnBearb->setEnabled(open && qUErg.RecordCount() > 0 && !qUErg.FieldByName(QStringLiteral("ID"))->IsNull());
}

// Opens the editor for a new result or the current one, waits for it and brings the overview up to
// date.
void TfmErfUErgebnis::EditUErgebnis(bool isNew)
{
    // The editor is created at the first use and then kept. It works with the form's own TdmProbe
    // through a plain pointer and calls back into the form, so it must not outlive either.
    if (!editor_) {
        editor_ = std::make_unique<TfmUergBearb>(Db, job_, Probe.get(), this);
        editor_->SetReloadOverview([this] { Reload(); });
    }
    // a page of the navigator is a page of the grid
    if (QTableView *v = grUErg->View(); v->rowHeight(0) > 0)
        editor_->SetPageRows(std::max(1, v->viewport()->height() / v->rowHeight(0)));
    // Needed on each call because the kept editor may last have shown another supplier or month.
    editor_->Init(&qUErg, Molkerei(), Lieferant(), Monat(), isNew);
    // exec blocks until the editor is closed, so the callback is queued beforehand and runs in the
    // editor's own event loop.
    if (onEditorShown_)
        QMetaObject::invokeMethod(this, [this] { onEditorShown_(*editor_); }, Qt::QueuedConnection);
    editor_->exec();
    // The table is read again whether or not something changed; only the rating depends on this
    // flag. It runs last and gets the month's last day as its date.
    const bool changed = editor_->Changed();
    Reload();
    UpdateActions();
    // a hand-made change makes the month provisional again, whatever it was rated before
    if (changed)
        dm_Bew::RunBewertung(Db, job_, 0, Lieferant(), 1, Monat().addMonths(1).addDays(-1), nullptr, true);
}

namespace fm_ErfUErgebnis {

// Runs the form as a modal dialog and frees it afterwards. dmDB has to exist here, since its
// connection and the job number from GetAnmeldung go into the constructor.
int Execute()
{
    return hvs_tools::ShowModalAndFree<TfmErfUErgebnis>([](TfmErfUErgebnis &) {}, dmDB->db, dmDB->GetAnmeldung(1), nullptr);
}

} // namespace fm_ErfUErgebnis
