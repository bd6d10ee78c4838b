/*
 * Shows tanker files and their tours as a grid to work on or to pick from, and runs the actions on
 * the selected rows. Init sets the kind of list and its buttons; Loaded then opens the query
 * through Reload, which builds the SQL from kind, view and date. Tabs and the extra filter work on
 * the fetched rows through AcceptRow, whereas a change of view queries again. RowsChanged
 * renumbers the groups that colour the merged cells, and UpdateActions derives the button states
 * from the current record and the selection.
 */
#include "lab/tours/ui/fm_Ausw_Tour.h"

#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "lab/tours/ui/fm_AuswTour_Filter.h"
#include "lab/tours/ui/kvTourEditorSeam.h"
#include "lab/tours/kvTouren.h"
#include "platform/data/kv_field_read.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using kvdata::DateOf;
using kvdata::IntOf;
using kvdata::NullOf;

// Index of the laboratory band: it has to agree with .Band = 9 in Fields and with the tenth entry
// of the SetBands call in the constructor.
constexpr int kLaborBand = 9;

// These columns merge over rows of the same TWAGEN, those in kLabMerged over rows of the same
// BATCHLAB; the cell colouring uses the same two lists to pick the group number.
const QStringList kTourMerged = {QStringLiteral("BATCH_TW")};
const QStringList kLabMerged = {QStringLiteral("AART"), QStringLiteral("BATCH_LABOR"), QStringLiteral("UDATUM"),
                                QStringLiteral("PROBEN_LAB"), QStringLiteral("OHNE_TW_PROBE"), QStringLiteral("BATCHLAB_AS")};

} // namespace

// Band numbers index the list given to SetBands, so a band inserted there shifts the numbers after
// it. PROBEN_TW and PROBEN_TW_AWERTE share band 8.
const kvui::TkvFieldTable TfmAusw_Tour::Fields = {
    {.FieldName = "TOUR_S", .Caption = "Status", .Width = 70, .Band = 0},
    {.FieldName = "BATCH_TW", .Caption = "Batchname", .Width = 120, .Band = 1},
    {.FieldName = "TOUR_NR", .Caption = "Tour", .Width = 45, .Band = 2},
    {.FieldName = "MOLKEREI_NR", .Caption = "Molk.", .Width = 45, .Band = 3},
    {.FieldName = "VPDATUM", .Caption = "P-Datum", .Width = 125, .Band = 4},
    {.FieldName = "FAHRER", .Caption = "Fahrer", .Width = 50, .Band = 5},
    {.FieldName = "FAHRZEUG", .Caption = "Fahrzeug", .Width = 60, .Band = 6},
    {.FieldName = "TOUR_AART", .Caption = "Analyseart", .Width = 110, .Band = 7},
    {.FieldName = "PROBEN_TW", .Caption = "Anzahl", .Width = 50, .Band = 8},
    {.FieldName = "PROBEN_TW_AWERTE", .Caption = "m. Werten", .Width = 65, .Band = 8},
    {.FieldName = "BATCHLAB_AS", .Caption = "Status", .Width = 70, .Band = 9},
    {.FieldName = "BATCH_LABOR", .Caption = "Batchname", .Width = 120, .Band = 9},
    {.FieldName = "UDATUM", .Caption = "U-Datum", .Width = 65, .DisplayFormat = "dd.mm.yy", .Band = 9},
    {.FieldName = "AART", .Caption = "Analyseart", .Width = 110, .Band = 9},
    {.FieldName = "PROBEN_LAB", .Caption = "Anzahl", .Width = 50, .Band = 9},
    {.FieldName = "OHNE_TW_PROBE", .Caption = "m. Tour", .Width = 55, .Band = 9},
};

// Positions carry meaning here. SortLabels and SortKeys pair up by index, so "Molk., Tour" at 3
// sorts by TYP;MOLKEREI_NR;TOUR_NR; the view index becomes the argument of the stored procedure in
// selectSql; and ViewChanged addresses the tab at index 4 by number. An entry inserted in the
// middle needs those places changed too.
const TkvSelectChoices TfmAusw_Tour::Choices = {
    .Tabs = {QStringLiteral("Alle"), QStringLiteral("Inh."), QStringLiteral("Keime"), QStringLiteral("ohne Laborwerte"),
             QStringLiteral("ohne Tankwagendatei"), QStringLiteral("ohne Molkerei-Nr.")},
    .SortLabels = {QStringLiteral("Sortieren nach ..."), QStringLiteral("P-Datum"), QStringLiteral("Molk., P-Datum"),
                   QStringLiteral("Molk., Tour"), QStringLiteral("Tour"), QStringLiteral("Tankwagen Batchname"),
                   QStringLiteral("Labor Batchname")},
    .SortKeys = {QString(), QStringLiteral("TYP;VPDATUM"), QStringLiteral("TYP;MOLKEREI_NR;VPDATUM"),
                 QStringLiteral("TYP;MOLKEREI_NR;TOUR_NR"), QStringLiteral("TYP;TOUR_NR;VPDATUM"), QStringLiteral("BATCH_TW;VPDATUM"),
                 QStringLiteral("BATCH_LABOR;BATCH_TW")},
    .ViewLabels = {QStringLiteral("Tankwagendateien"), QStringLiteral("Tankwagendateien mit Labordetails"),
                   QStringLiteral("Tankwagen- und Labordateien")},
    .PinnedBand = 0,
    .DetailBand = kLaborBand,
    .Section = QStringLiteral("Auswahl Tour"),
};

TfmAusw_Tour::TfmAusw_Tour(QWidget *owner, kv::fb::Database &db, int job, bool labBatchMode)
    : TkvSelectListOf(db, std::make_unique<ThvsFIBQuery>(), Fields, QStringLiteral("TOUR"), owner),
      job_(job), labBatchMode_(labBatchMode)
{
    setObjectName(QStringLiteral("fmAusw_Tour"));
    setWindowTitle(QStringLiteral("Tour auswählen"));
    setProperty("helpKeyword", QStringLiteral("tour_auswaehlen"));
    // Hooked up before any load, because the captions, formats and text handlers set in
    // setupFields need the fields of the opened query.
    OwnQuery().AfterOpen = [this](TDataSet &) { setupFields(); };

    // tool row: tabs, filter, sort and view choice
    SetChoices(Choices);
    Tabs()->setObjectName(QStringLiteral("tcAuswTourFilter"));
    btnFilter = new QToolButton(this);
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    btnFilter->setText(QStringLiteral("Filter"));
    btnFilter->setPopupMode(QToolButton::InstantPopup);
    pmFilter = new QMenu(btnFilter);
    acFilterTour_setzen = pmFilter->addAction(QStringLiteral("Auswahl Filter"));
    acFilterTour_loeschen = pmFilter->addAction(QStringLiteral("Filter löschen"));
    btnFilter->setMenu(pmFilter);
    AddTool(btnFilter);

    Grid()->setObjectName(QStringLiteral("vTWagen"));
    // one band per tanker column (the first one fixed beside the laboratory band), one over the
    // laboratory columns
    Grid()->SetBands({{QStringLiteral("Tankwagen")}, {QStringLiteral("Batchname")}, {QStringLiteral("Tour")},
                       {QStringLiteral("Molk.")}, {QStringLiteral("P-Datum")}, {QStringLiteral("Fahrer")},
                       {QStringLiteral("Fahrzeug")}, {QStringLiteral("Analyseart")}, {QStringLiteral("Anzahl")},
                       {QStringLiteral("Labor")}});
    {
        // the top-level band captions stand out (syBandHeaderBold)
        QList<kvui::TkvGridBand> bold = Grid()->Bands();
        for (kvui::TkvGridBand &b : bold)
            b.Bold = true;
        Grid()->SetBands(bold);
    }
    Grid()->SetColumns(kvui::GridColumns(Fields));
    Grid()->AddMergedCells(kTourMerged, QStringLiteral("TWAGEN"));
    Grid()->AddMergedCells(kLabMerged, QStringLiteral("BATCHLAB"));
    Grid()->SetMultiSelect();
    // the merged cells of one file alternate with those of the next
    const QColor even = dm_DB_ui::GridColor(QStringLiteral("syContentEven"), Qt::white),
                 odd = dm_DB_ui::GridColor(QStringLiteral("syContentOdd"), QColor(217, 234, 247));
    Grid()->SetCellStyle([this, even, odd](int row, const QString &field, kvui::TkvCellStyle &style) {
        int group = -1;
        // A row belongs to two groups at once, its tanker file and its laboratory file, and the
        // column decides which applies. Other columns, and rows without a group number, keep -1
        // and so their normal background.
        if (kTourMerged.contains(field))
            group = TWagenW(row);
        else if (kLabMerged.contains(field))
            group = BatchLabW(row);
        if (group >= 0)
            style.Background = group % 2 == 1 ? even : odd;
    });

    btnTour_zeigen = new QPushButton(QStringLiteral("Anzeigen"), this);
    btnTour_zeigen->setObjectName(QStringLiteral("btnTour_zeigen"));
    btnTourDel = new QPushButton(QStringLiteral("Tour löschen"), this);
    btnTourDel->setObjectName(QStringLiteral("btnTourDel"));
    btnTWDel = new QPushButton(QStringLiteral("TW-Datei löschen"), this);
    btnTWDel->setObjectName(QStringLiteral("btnTWDel"));
    btnTWDel->setToolTip(QStringLiteral("Tankwagendatei löschen"));
    btnAbbrechen()->setText(QStringLiteral("Ende"));
    AddButtonLeft(btnTourDel);
    AddButtonLeft(btnTWDel);
    AddButton(btnTour_zeigen);
    resize(1000, 560);

    connect(btnTour_zeigen, &QPushButton::clicked, this, kvui::Slot([this] { AuswTour(true); }));
    connect(btnTourDel, &QPushButton::clicked, this, kvui::Slot([this] { TourDel(); }));
    connect(btnTWDel, &QPushButton::clicked, this, kvui::Slot([this] { TWDel(); }));
    connect(this, &TkvSelectList::currentRowChanged, this, [this] { UpdateActions(); });
    connect(acFilterTour_setzen, &QAction::triggered, this, kvui::Slot([this] {
                // The dialog works on a copy, so cancelling leaves filter_ as it was.
                kvTouren::TRecTourfilter f = filter_;
                if (fm_AuswTour_Filter::Execute(Db(), f))
                    SetFilter(f);
            }));
    connect(acFilterTour_loeschen, &QAction::triggered, this, kvui::Slot([this] { SetFilter({}); }));
    UpdateActions();
}

// Kinds 3 and 4 pick a tour: they show the display button, hide the delete buttons and read value
// as a date limit. Kinds below 2 and above 4 may delete, while kind 2 gets neither set of buttons.
// The controls are switched only when the kind changes; art_ starts at -1, so the first real kind
// does so.
void TfmAusw_Tour::Init(int art, int value)
{
    if (art != art_) {
        art_ = art;
        KeepPlace(QStringLiteral("%1_%2").arg(Choices.Section).arg(art));
        const bool pick = art == 3 || art == 4;
        btnTour_zeigen->setVisible(pick);
        const bool mayDelete = art < 2 || art > 4;
        btnTourDel->setVisible(mayDelete);
        btnTWDel->setVisible(mayDelete);
        cbEinstAnzeige()->setVisible(art == 1);
        lEinstAnzeige()->setVisible(art == 1);
        btnAbbrechen()->setText(pick ? QStringLiteral("Abbrechen") : QStringLiteral("Ende"));
    }
    RestoreChoices();
    if (art == 3 || art == 4) {
        datum_ = value > 0 ? kv::TDateTime(value).date() : QDate();
        preselect_ = 0;
    } else {
        datum_ = QDate();
        preselect_ = value;
    }
}

// For kind 4 with a date the text ends in "KVP_I_TWAGEN_BATCH_KOPF(1) where cast(BPDATUM as
// DATE)<=:DATUM and ((PROBEN_TW - PROBEN_TW_AWERTE) > 0)". The cast drops any time of day, so the
// limit day itself is included. :DATUM appears only when datum_ is valid, and Reload binds it
// under the same condition; the two must change together.
QString TfmAusw_Tour::selectSql() const
{
    QString where;
    if (art_ == 3) {
        if (datum_.isValid())
            where = QStringLiteral("where cast(BPDATUM as DATE)<=:DATUM");
    } else if (art_ == 4) {
        where = QStringLiteral("where %1 ((PROBEN_TW - PROBEN_TW_AWERTE) > 0)")
                    .arg(datum_.isValid() ? QStringLiteral("cast(BPDATUM as DATE)<=:DATUM and") : QString());
    }
    // Kinds 3 and 4 hide the view choice and are fixed to view 1; qMax turns the -1 of a combo box
    // without a selection into 0.
    const int was = art_ == 3 || art_ == 4 ? 1 : cbEinstAnzeige()->currentIndex();
    return QStringLiteral("select * FROM KVP_I_TWAGEN_BATCH_KOPF(%1) %2").arg(qMax(0, was)).arg(where);
}

void TfmAusw_Tour::setupFields()
{
    ThvsFIBQuery &q = OwnQuery();
    kvui::ApplyToFields(Fields, q);
    kvTouren::SetListTexts(q, QStringLiteral("TOUR_S"));
    // The column is headed "m. Tour" but the field counts samples without one, so the text shows
    // the difference: 40 laboratory samples, 3 of them without a tour, show as 37. The stored
    // value stays as it is, and UpdateActions compares that one.
    if (TField *f = q.FindField(QStringLiteral("OHNE_TW_PROBE")))
        f->OnGetText = [&q](TField &s, QString &text, bool) {
            text = s.IsNull() ? QString() : QString::number(IntOf(q, "PROBEN_LAB") - s.AsInteger());
        };
}

bool TfmAusw_Tour::AcceptRow(int tab, TDataSet &ds)
{
    kvTouren::TTourRow row;
    row.TWagen = IntOf(ds, "TWAGEN");
    row.Molkerei = IntOf(ds, "MOLKEREI");
    row.BatchTW = ds.FieldByName(QStringLiteral("BATCH_TW"))->AsString();
    row.TourNr = IntOf(ds, "TOUR_NR");
    row.TourAArt = IntOf(ds, "TOUR_AART");
    row.AArt = IntOf(ds, "AART");
    row.VPDatum = DateOf(ds, "VPDATUM");
    row.BPDatum = DateOf(ds, "BPDATUM");
    return kvTouren::RowAccepted(tab, filter_, row);
}

bool TfmAusw_Tour::Filtering() const { return TkvSelectList::Filtering() || filter_.Aktiv; }

int TfmAusw_Tour::StatusImage() const
{
    const ThvsFIBQuery &q = OwnQuery();
    return q.Active() && !q.IsEmpty() ? kvTouren::TourStatusImage(q) : -1;
}

void TfmAusw_Tour::Loaded()
{
    TkvSelectList::Loaded();
    // Only the first showing loads and preselects. If Reload has already run, loaded_ is set and
    // the rows and position are left alone.
    if (!loaded_) {
        loaded_ = true;
        Reload(false, 0);
        if (preselect_ > 0 && OwnQuery().Locate(QStringLiteral("TOUR"), preselect_))
            Grid()->setFocus();
    }
}

void TfmAusw_Tour::Reload(bool keepTour, int rowIndex)
{
    // The tour is noted before the query closes, as its key is what finds it again in the new
    // result.
    const int tour = keepTour ? currentTour() : 0;
    Grid()->BeginUpdate();
    {
        // The guard ends the grid update even when the query throws; otherwise the grid would be
        // left in its update state.
        auto end = qScopeGuard([this] { Grid()->EndUpdate(); });
        hvs_dbtools::RunWithWaitForm([this] {
            ThvsFIBQuery &q = OwnQuery();
            q.Close();
            q.SetSQL(selectSql());
            if (datum_.isValid() && (art_ == 3 || art_ == 4))
                q.Params().ParamByName(QStringLiteral("DATUM")).Value = datum_;
            Refresh();
        });
        if (keepTour && tour > 0)
            OwnQuery().Locate(QStringLiteral("TOUR"), tour);
    }
    loaded_ = true;
    RowsChanged();
    // Record numbers count from 1. After the last of 12 rows is deleted, rowIndex 12 is cut to 11,
    // so the cursor lands on the new last row; 0 means the first.
    if (ThvsFIBQuery &q = OwnQuery(); !keepTour && !q.IsEmpty())
        q.SetRecNo(rowIndex < 1 ? 1 : qMin(rowIndex, q.RecordCount()));
    Grid()->setFocus();
    UpdateActions();
}

void TfmAusw_Tour::RowsChanged()
{
    // TWagenW and BatchLabW look these numbers up by display row, so they must be rebuilt whenever
    // the rows or their order change, or the colours would belong to other rows.
    twagenW_ = kvui::RunNumbers(OwnQuery(), QStringLiteral("TWAGEN"));
    batchlabW_ = kvui::RunNumbers(OwnQuery(), QStringLiteral("BATCHLAB"));
    Grid()->RepaintCells();
    UpdateActions();
}

// Tab 4 has to be left before it is hidden, or the list would go on filtering by a tab the user
// can't see. Until the first load just the tabs are adjusted, because Loaded opens the list with
// the view then chosen.
void TfmAusw_Tour::ViewChanged()
{
    // the tab of tanker files without laboratory file only beside the laboratory files
    if (!DetailsShown() && CurrentTab() == 4)
        Tabs()->setCurrentIndex(0); // filters again through the tab change
    Tabs()->setTabVisible(4, DetailsShown());
    if (loaded_)
        Reload(true);
}

void TfmAusw_Tour::SetFilter(const kvTouren::TRecTourfilter &filter)
{
    filter_ = filter;
    Refilter();
}

void TfmAusw_Tour::SelectRows(const QList<int> &rows)
{
    Grid()->SelectRows(rows);
    UpdateActions();
}

int TfmAusw_Tour::currentTour() const
{
    const ThvsFIBQuery &q = OwnQuery();
    return q.Active() && !q.IsEmpty() ? IntOf(q, "TOUR") : 0;
}

void TfmAusw_Tour::UpdateActions()
{
    const ThvsFIBQuery &q = OwnQuery();
    const bool rows = q.Active() && !q.IsEmpty();
    const int selected = rows ? int(Grid()->SelectedRows().size()) : 0;
    const bool hasTour = rows && !NullOf(q, "TOUR");
    btnOK()->setEnabled(selected == 1 && hasTour);
    btnTour_zeigen->setEnabled(selected == 1 && hasTour);
    // Needs a tour and no processed samples in the current record. In lab batch mode the
    // laboratory samples must also all be without a tour: 40 samples with OHNE_TW_PROBE 40 pass,
    // 40 with 38 do not.
    const bool deletable = hasTour && IntOf(q, "PROBE_VERARBEITET") == 0 &&
                           (!labBatchMode_ || IntOf(q, "PROBEN_LAB") == IntOf(q, "OHNE_TW_PROBE"));
    btnTourDel->setEnabled(selected >= 1 && deletable);
    btnTWDel->setEnabled(selected == 1 && deletable && !NullOf(q, "TWAGEN"));
    btnFilter->setEnabled(rows && !NullOf(q, "TWAGEN"));
    acFilterTour_loeschen->setEnabled(filter_.Aktiv);
}

// Both the display button and OK end here. Only OK (anzeigen false) in kinds 3 and 4 closes the
// window with a result; otherwise the editor opens and the list stays.
void TfmAusw_Tour::AuswTour(bool anzeigen)
{
    const int tour = currentTour();
    if (tour <= 0)
        return;
    bool editable = false;
    {
        // Asked afresh in a transaction of its own, as the tour may have changed since the list
        // was read. It is committed before a message or the editor opens, so it does not stay open
        // while the user works.
        kv::fb::Transaction t(Db(), QStringLiteral("fmAusw_Tour"), QStringLiteral("AuswTour.t"));
        editable = kvTouren::TourEditable(Db(), t, tour);
        t.commit();
    }
    if (!editable) {
        HVS_Str::ShowError(kvTouren::NotEditableText(OwnQuery().FieldByName(QStringLiteral("TOUR_NR"))->AsString()));
        Reload(true);
        return;
    }
    if (anzeigen || (art_ != 3 && art_ != 4)) {
        // the editor shows kinds above 1 read-only
        lab_tours_ui::OpenTourEditor(this, tour, art_ > 1 ? 1 : 0);
        // what the editor changed shows at once, the tour staying current
        Reload(true);
        return;
    }
    SetModalResult(mrOk);
}

// Runs the delete, commits and reloads near the old row. On failure it rolls back first and then
// reloads, so the list shows what is really stored, and the exception goes on to the caller.
void TfmAusw_Tour::deleteWith(const std::function<int(kv::fb::Transaction &)> &work, int rowIndex)
{
    // the list reads in its own read-only transaction; a delete writes and commits in one of its own
    kv::fb::Transaction t(Db(), QStringLiteral("fmAusw_Tour"), QStringLiteral("deleteWith.t"));
    try {
        work(t);
        t.commit();
    } catch (...) {
        t.rollbackIfActive();
        Reload(false, rowIndex);
        throw;
    }
    Reload(false, rowIndex);
}

void TfmAusw_Tour::TourDel()
{
    if (!btnTourDel->isEnabled())
        return;
    ThvsFIBQuery &q = OwnQuery();
    const QList<int> rows = Grid()->SelectedRows();
    QList<int> tours;
    // The keys are gathered before the delete, because the reload in deleteWith makes the row
    // numbers stale. Rows without a tour are skipped.
    for (int r : rows) {
        TDataSet::TRecordScope scope(q, r);
        if (const int t = IntOf(q, "TOUR"); t > 0)
            tours << t;
    }
    if (tours.isEmpty())
        return;
    ConfirmOrAbort(rows.size() == 1
                       ? QStringLiteral("Tour \"%1\" wirklich löschen?").arg(q.FieldByName(QStringLiteral("TOUR_NR"))->AsString())
                       : QStringLiteral("Ausgewählte Touren wirklich löschen?"));
    const int index = q.RecNo();
    deleteWith([&](kv::fb::Transaction &t) { return kvTouren::DeleteTours(Db(), t, tours); }, index);
}

void TfmAusw_Tour::TWDel()
{
    if (!btnTWDel->isEnabled())
        return;
    ThvsFIBQuery &q = OwnQuery();
    // Needs no null check, as the button is enabled only when the current record has a TWAGEN.
    const int twagen = IntOf(q, "TWAGEN");
    ConfirmOrAbort(QStringLiteral("Tankwagendatei \"%1\" wirklich löschen?").arg(q.FieldByName(QStringLiteral("BATCH_TW"))->AsString()));
    const int index = q.RecNo();
    deleteWith([&](kv::fb::Transaction &t) { return kvTouren::DeleteTankerFile(Db(), t, twagen); }, index);
}

namespace fm_AuswTour {

// Without the data module the result is 0, the same as when nothing was chosen. Lab batch mode is
// the opposite of TourModus.
int Execute(int art, int value)
{
    if (!dmDB)
        return 0;
    return TkvSelectList::ChooseWith<TfmAusw_Tour>([&](TfmAusw_Tour &f) { f.Init(art, value); }, nullptr, dmDB->db,
                                                   dmDB->GetAnmeldung(1), !dmDB->TourModus);
}

} // namespace fm_AuswTour
