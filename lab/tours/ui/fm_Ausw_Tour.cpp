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
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <iterator>

namespace {

const QString kSection = QStringLiteral("Auswahl Tour");

using kvdata::DateOf;
using kvdata::IntOf;
using kvdata::NullOf;

constexpr int kLaborBand = 9;

const QStringList kTourMerged = {QStringLiteral("BATCH_TW")};
const QStringList kLabMerged = {QStringLiteral("AART"), QStringLiteral("BATCH_LABOR"), QStringLiteral("UDATUM"),
                                QStringLiteral("PROBEN_LAB"), QStringLiteral("OHNE_TW_PROBE"), QStringLiteral("BATCHLAB_AS")};

} // namespace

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

const QStringList TfmAusw_Tour::SortLabels = {QStringLiteral("Sortieren nach ..."), QStringLiteral("P-Datum"),
                                              QStringLiteral("Molk., P-Datum"),     QStringLiteral("Molk., Tour"),
                                              QStringLiteral("Tour"),               QStringLiteral("Tankwagen Batchname"),
                                              QStringLiteral("Labor Batchname")};
const QStringList TfmAusw_Tour::ViewLabels = {QStringLiteral("Tankwagendateien"), QStringLiteral("Tankwagendateien mit Labordetails"),
                                              QStringLiteral("Tankwagen- und Labordateien")};
const QStringList TfmAusw_Tour::TabLabels = {QStringLiteral("Alle"),
                                             QStringLiteral("Inh."),
                                             QStringLiteral("Keime"),
                                             QStringLiteral("ohne Laborwerte"),
                                             QStringLiteral("ohne Tankwagendatei"),
                                             QStringLiteral("ohne Molkerei-Nr.")};

TfmAusw_Tour::TfmAusw_Tour(QWidget *owner, kv::fb::Database &db, int job, bool labBatchMode)
    : TkvSelectListOf(db, std::make_unique<ThvsFIBQuery>(), Fields, QStringLiteral("TOUR"), owner), qTWagen(OwnQuery()),
      db_(db), job_(job), labBatchMode_(labBatchMode)
{
    setObjectName(QStringLiteral("fmAusw_Tour"));
    setWindowTitle(QStringLiteral("Tour auswählen"));
    qTWagen.AfterOpen = [this](TDataSet &) { setupFields(); };
    qTWagen.OnFilterRecord = [this](TDataSet &ds, bool &accept) {
        kvTouren::TTourRow row;
        row.TWagen = IntOf(ds, "TWAGEN");
        row.Molkerei = IntOf(ds, "MOLKEREI");
        row.BatchTW = ds.FieldByName(QStringLiteral("BATCH_TW"))->AsString();
        row.TourNr = IntOf(ds, "TOUR_NR");
        row.TourAArt = IntOf(ds, "TOUR_AART");
        row.AArt = IntOf(ds, "AART");
        row.VPDatum = DateOf(ds, "VPDATUM");
        row.BPDatum = DateOf(ds, "BPDATUM");
        accept = kvTouren::RowAccepted(tcAuswTourFilter->currentIndex(), filter_, row);
    };

    // tool row: tabs, filter, sort and view choice
    tcAuswTourFilter = new QTabBar(this);
    tcAuswTourFilter->setObjectName(QStringLiteral("tcAuswTourFilter"));
    for (const QString &t : TabLabels)
        tcAuswTourFilter->addTab(t);
    btnFilter = new QToolButton(this);
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    btnFilter->setText(QStringLiteral("Filter"));
    btnFilter->setPopupMode(QToolButton::InstantPopup);
    pmFilter = new QMenu(btnFilter);
    acFilterTour_setzen = pmFilter->addAction(QStringLiteral("Auswahl Filter"));
    acFilterTour_loeschen = pmFilter->addAction(QStringLiteral("Filter löschen"));
    btnFilter->setMenu(pmFilter);
    cbSortierung = new QComboBox(this);
    cbSortierung->setObjectName(QStringLiteral("cbSortierung"));
    cbSortierung->addItems(SortLabels);
    lEinstAnzeige = new QLabel(QStringLiteral("Anzeige"), this);
    cbEinstAnzeige = new QComboBox(this);
    cbEinstAnzeige->setObjectName(QStringLiteral("cbEinstAnzeige"));
    cbEinstAnzeige->addItems(ViewLabels);
    lEinstAnzeige->setBuddy(cbEinstAnzeige);
    auto *top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(btnFilter);
    top->addWidget(cbSortierung);
    top->addWidget(lEinstAnzeige);
    top->addWidget(cbEinstAnzeige);

    vTWagen->setObjectName(QStringLiteral("vTWagen"));
    // one band per tanker column (the first one fixed beside the laboratory band), one over the
    // laboratory columns
    vTWagen->SetBands({{QStringLiteral("Tankwagen")}, {QStringLiteral("Batchname")}, {QStringLiteral("Tour")},
                       {QStringLiteral("Molk.")}, {QStringLiteral("P-Datum")}, {QStringLiteral("Fahrer")},
                       {QStringLiteral("Fahrzeug")}, {QStringLiteral("Analyseart")}, {QStringLiteral("Anzahl")},
                       {QStringLiteral("Labor")}});
    {
        // the top-level band captions stand out (syBandHeaderBold)
        QList<kvui::TkvGridBand> bold = vTWagen->Bands();
        for (kvui::TkvGridBand &b : bold)
            b.Bold = true;
        vTWagen->SetBands(bold);
    }
    vTWagen->SetColumns(kvui::GridColumns(Fields));
    vTWagen->AddMergedCells(kTourMerged, QStringLiteral("TWAGEN"));
    vTWagen->AddMergedCells(kLabMerged, QStringLiteral("BATCHLAB"));
    for (QTableView *v : {vTWagen->View(), vTWagen->FixedView()}) {
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    // the merged cells of one file alternate with those of the next
    const QColor even = dm_DB_ui::GridColor(QStringLiteral("syContentEven"), Qt::white),
                 odd = dm_DB_ui::GridColor(QStringLiteral("syContentOdd"), QColor(217, 234, 247));
    vTWagen->SetCellStyle([this, even, odd](int row, const QString &field, kvui::TkvCellStyle &style) {
        int group = -1;
        if (kTourMerged.contains(field))
            group = TWagenW(row);
        else if (kLabMerged.contains(field))
            group = BatchLabW(row);
        if (group >= 0)
            style.Background = group % 2 == 1 ? even : odd;
    });

    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnTour_zeigen = new QPushButton(QStringLiteral("Anzeigen"), this);
    btnTour_zeigen->setObjectName(QStringLiteral("btnTour_zeigen"));
    btnTourDel = new QPushButton(QStringLiteral("Tour löschen"), this);
    btnTourDel->setObjectName(QStringLiteral("btnTourDel"));
    btnTWDel = new QPushButton(QStringLiteral("TW-Datei löschen"), this);
    btnTWDel->setObjectName(QStringLiteral("btnTWDel"));
    btnTWDel->setToolTip(QStringLiteral("Tankwagendatei löschen"));
    btnAbbrechen->setText(QStringLiteral("Ende"));
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    AddHeader(top);
    AddHeader(tcAuswTourFilter);
    AddButtonLeft(btnTourDel);
    AddButtonLeft(btnTWDel);
    AddButton(btnTour_zeigen);
    resize(1000, 560);

    connect(btnTour_zeigen, &QPushButton::clicked, this, kvui::Slot([this] { AuswTour(true); }));
    connect(btnTourDel, &QPushButton::clicked, this, kvui::Slot([this] { TourDel(); }));
    connect(btnTWDel, &QPushButton::clicked, this, kvui::Slot([this] { TWDel(); }));
    connect(this, &TkvSelectList::currentRowChanged, this, [this] { UpdateActions(); });
    connect(tcAuswTourFilter, &QTabBar::currentChanged, this, kvui::Slot([this](int tab) { ApplyTab(tab); }));
    connect(cbSortierung, &QComboBox::currentIndexChanged, this, kvui::Slot([this](int i) {
                if (!initialising_)
                    ApplySort(i);
            }));
    connect(cbEinstAnzeige, &QComboBox::currentIndexChanged, this, kvui::Slot([this](int i) {
                if (!initialising_)
                    ApplyView(i);
            }));
    connect(acFilterTour_setzen, &QAction::triggered, this, kvui::Slot([this] {
                kvTouren::TRecTourfilter f = filter_;
                if (fm_AuswTour_Filter::Execute(db_, f))
                    SetFilter(f);
            }));
    connect(acFilterTour_loeschen, &QAction::triggered, this, kvui::Slot([this] { SetFilter({}); }));
    UpdateActions();
}

TfmAusw_Tour::~TfmAusw_Tour()
{
    savePosition();
}

void TfmAusw_Tour::Init(int art, int value)
{
    initialising_ = true;
    auto done = qScopeGuard([this] { initialising_ = false; });
    if (art != art_) {
        art_ = art;
        restored_ = hvs_tools::RestoreFormPosition(this, QStringLiteral("%1_%2").arg(kSection).arg(art));
        const bool pick = art == 3 || art == 4;
        btnTour_zeigen->setVisible(pick);
        const bool mayDelete = art < 2 || art > 4;
        btnTourDel->setVisible(mayDelete);
        btnTWDel->setVisible(mayDelete);
        cbEinstAnzeige->setVisible(art == 1);
        lEinstAnzeige->setVisible(art == 1);
        btnAbbrechen->setText(pick ? QStringLiteral("Abbrechen") : QStringLiteral("Ende"));
    }
    ThvsIniFile &ini = Hvs_ini::IniFile();
    cbSortierung->setCurrentIndex(qBound(0, ini.ReadInteger(kSection, QStringLiteral("Sortierung"), 0), int(SortLabels.size()) - 1));
    cbEinstAnzeige->setCurrentIndex(art == 1 ? qBound(0, ini.ReadInteger(kSection, QStringLiteral("Anzeige"), 0), int(ViewLabels.size()) - 1) : 0);
    done.dismiss();
    initialising_ = false;
    ApplyView(cbEinstAnzeige->currentIndex());
    ApplySort(cbSortierung->currentIndex());
    if (art == 3 || art == 4) {
        datum_ = value > 0 ? kv::TDateTime(value).date() : QDate();
        preselect_ = 0;
    } else {
        datum_ = QDate();
        preselect_ = value;
    }
}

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
    const int was = art_ == 3 || art_ == 4 ? 1 : cbEinstAnzeige->currentIndex();
    return QStringLiteral("select * FROM KVP_I_TWAGEN_BATCH_KOPF(%1) %2").arg(qMax(0, was)).arg(where);
}

void TfmAusw_Tour::setupFields()
{
    kvui::ApplyToFields(Fields, qTWagen);
    if (TField *f = qTWagen.FindField(QStringLiteral("MOLKEREI_NR")))
        f->OnGetText = [](TField &s, QString &text, bool) { text = s.IsNull() ? QString() : kvTools::NummerText(s.AsInteger(), 0); };
    if (TField *f = qTWagen.FindField(QStringLiteral("VPDATUM")))
        f->OnGetText = [this](TField &s, QString &text, bool) {
            text.clear();
            if (s.IsNull())
                return;
            const QDate first = s.AsDate(), last = DateOf(qTWagen, "BPDATUM");
            if (!last.isValid() || first == last)
                text = first.toString(QStringLiteral("dd.MM.yy"));
            else
                text = QStringLiteral("%1 - %2").arg(first.toString(QStringLiteral("dd.MM")), last.toString(QStringLiteral("dd.MM.yy")));
        };
    if (TField *f = qTWagen.FindField(QStringLiteral("OHNE_TW_PROBE")))
        f->OnGetText = [this](TField &s, QString &text, bool) {
            text = s.IsNull() ? QString() : QString::number(IntOf(qTWagen, "PROBEN_LAB") - s.AsInteger());
        };
    if (TField *f = qTWagen.FindField(QStringLiteral("PROBEN_TW_AWERTE")))
        f->OnGetText = [](TField &s, QString &text, bool) {
            text = !s.IsNull() && s.AsInteger() >= 1 ? QString::number(s.AsInteger()) : QString();
        };
    for (const char *n : {"TOUR_AART", "AART"})
        if (TField *f = qTWagen.FindField(QString::fromLatin1(n)))
            f->OnGetText = [](TField &s, QString &text, bool) { text = s.IsNull() ? QString() : kvConstPWert::MaskText(s.AsLargeInt()); };
    if (TField *f = qTWagen.FindField(QStringLiteral("TOUR_S")))
        f->OnGetText = [this](TField &, QString &text, bool) {
            text = kvTouren::StatusText(kvTouren::TourStatusTexts(), kvTouren::TourStatusImage(qTWagen));
        };
    if (TField *f = qTWagen.FindField(QStringLiteral("BATCHLAB_AS")))
        f->OnGetText = [](TField &s, QString &text, bool) {
            text = kvTouren::StatusText(kvTouren::LabBatchStatusTexts(), s.IsNull() ? -1 : s.AsInteger());
        };
}

int TfmAusw_Tour::StatusImage() const
{
    return qTWagen.Active() && !qTWagen.IsEmpty() ? kvTouren::TourStatusImage(qTWagen) : -1;
}

void TfmAusw_Tour::Loaded()
{
    // a stored place of this kind wins over the place over the main window
    if (restored_)
        THvsForm::Loaded();
    else
        TfmLeer::Loaded();
    if (!loaded_) {
        loaded_ = true;
        Reload(false, 0);
        if (preselect_ > 0 && qTWagen.Locate(QStringLiteral("TOUR"), preselect_))
            vTWagen->setFocus();
    }
}

void TfmAusw_Tour::Reload(bool keepTour, int rowIndex)
{
    const int tour = keepTour ? currentTour() : 0;
    vTWagen->BeginUpdate();
    {
        auto end = qScopeGuard([this] { vTWagen->EndUpdate(); });
        hvs_dbtools::RunWithWaitForm([this] {
            qTWagen.Close();
            qTWagen.SetSQL(selectSql());
            if (datum_.isValid() && (art_ == 3 || art_ == 4))
                qTWagen.Params().ParamByName(QStringLiteral("DATUM")).Value = datum_;
            Refresh();
        });
        // the list base restores its stored column layout on the first load
        applyBands();
        if (keepTour && tour > 0)
            qTWagen.Locate(QStringLiteral("TOUR"), tour);
    }
    loaded_ = true;
    renumber();
    if (!keepTour && !qTWagen.IsEmpty()) {
        const int n = qTWagen.RecordCount();
        qTWagen.SetRecNo(rowIndex < 1 ? 1 : qMin(rowIndex, n));
    }
    vTWagen->setFocus();
    UpdateActions();
}

void TfmAusw_Tour::renumber()
{
    twagenW_.clear();
    batchlabW_.clear();
    if (!qTWagen.Active())
        return;
    const int n = qTWagen.RecordCount();
    twagenW_.reserve(n);
    batchlabW_.reserve(n);
    int tw = 0, lab = 0;
    qint64 prevTw = -1, prevLab = -1;
    for (int i = 0; i < n; ++i) {
        TDataSet::TRecordScope scope(qTWagen, i);
        const qint64 t = IntOf(qTWagen, "TWAGEN"), l = IntOf(qTWagen, "BATCHLAB");
        if (i > 0 && t != prevTw)
            ++tw;
        if (i > 0 && l != prevLab)
            ++lab;
        prevTw = t;
        prevLab = l;
        twagenW_.append(tw);
        batchlabW_.append(lab);
    }
    vTWagen->View()->viewport()->update();
    vTWagen->FixedView()->viewport()->update();
}

void TfmAusw_Tour::ApplySort(int index)
{
    static const char *const keys[] = {"", "TYP;VPDATUM", "TYP;MOLKEREI_NR;VPDATUM", "TYP;MOLKEREI_NR;TOUR_NR",
                                       "TYP;TOUR_NR;VPDATUM", "BATCH_TW;VPDATUM", "BATCH_LABOR;BATCH_TW"};
    if (index < 0 || index >= int(std::size(keys)))
        index = 0;
    if (cbSortierung->currentIndex() != index) {
        const QSignalBlocker block(cbSortierung);
        cbSortierung->setCurrentIndex(index);
    }
    qTWagen.SetSortedField(QString());
    qTWagen.SetSortedField(QString::fromLatin1(keys[index]));
    renumber();
}

void TfmAusw_Tour::ApplyView(int index)
{
    if (cbEinstAnzeige->currentIndex() != index) {
        const QSignalBlocker block(cbEinstAnzeige);
        cbEinstAnzeige->setCurrentIndex(index);
    }
    const bool labor = index > 0;
    applyBands();
    if (!labor && tcAuswTourFilter->currentIndex() == 4)
        tcAuswTourFilter->setCurrentIndex(0); // refilters through the tab change
    tcAuswTourFilter->setTabVisible(4, labor);
    if (loaded_)
        Reload(true);
}

void TfmAusw_Tour::applyBands()
{
    const bool labor = cbEinstAnzeige->currentIndex() > 0;
    QList<kvui::TkvGridBand> bands = vTWagen->Bands();
    bands[0].Fixed = labor;
    bands[kLaborBand].Visible = labor;
    vTWagen->SetBands(bands);
    // the laboratory columns follow the choice, whatever column layout the list base restored
    const QList<kvui::TkvColumn> cols = vTWagen->Model()->Columns();
    for (int c = 0; c < cols.size(); ++c)
        if (cols[c].Band == kLaborBand)
            vTWagen->SetColumnVisible(c, labor);
}

void TfmAusw_Tour::ApplyTab(int tab)
{
    if (tcAuswTourFilter->currentIndex() != tab) {
        tcAuswTourFilter->setCurrentIndex(tab);
        return;
    }
    refilter();
}

void TfmAusw_Tour::SetFilter(const kvTouren::TRecTourfilter &filter)
{
    filter_ = filter;
    refilter();
}

void TfmAusw_Tour::refilter()
{
    qTWagen.SetFiltered(false);
    qTWagen.SetFiltered(tcAuswTourFilter->currentIndex() > 0 || filter_.Aktiv);
    renumber();
    UpdateActions();
}

QList<int> TfmAusw_Tour::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : vTWagen->View()->selectionModel()->selectedRows()) {
        const int r = vTWagen->GroupModel()->SourceRow(i.row());
        if (r >= 0 && !rows.contains(r))
            rows << r;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TfmAusw_Tour::SelectRows(const QList<int> &rows)
{
    QItemSelectionModel *sm = vTWagen->View()->selectionModel();
    sm->clearSelection();
    for (int r : rows) {
        const QModelIndex i = vTWagen->IndexOf(r, 0);
        sm->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (!rows.isEmpty())
        qTWagen.SetRecNo(rows.last() + 1);
    UpdateActions();
}

int TfmAusw_Tour::currentTour() const
{
    return qTWagen.Active() && !qTWagen.IsEmpty() ? IntOf(qTWagen, "TOUR") : 0;
}

void TfmAusw_Tour::UpdateActions()
{
    const bool rows = qTWagen.Active() && !qTWagen.IsEmpty();
    const int selected = rows ? int(selectedRows().size()) : 0;
    const bool hasTour = rows && !NullOf(qTWagen, "TOUR");
    btnOK->setEnabled(selected == 1 && hasTour);
    btnTour_zeigen->setEnabled(selected == 1 && hasTour);
    const bool deletable = hasTour && IntOf(qTWagen, "PROBE_VERARBEITET") == 0 &&
                           (!labBatchMode_ || IntOf(qTWagen, "PROBEN_LAB") == IntOf(qTWagen, "OHNE_TW_PROBE"));
    btnTourDel->setEnabled(selected >= 1 && deletable);
    btnTWDel->setEnabled(selected == 1 && deletable && !NullOf(qTWagen, "TWAGEN"));
    btnFilter->setEnabled(rows && !NullOf(qTWagen, "TWAGEN"));
    acFilterTour_loeschen->setEnabled(filter_.Aktiv);
}

void TfmAusw_Tour::AuswTour(bool anzeigen)
{
    const int tour = currentTour();
    if (tour <= 0)
        return;
    bool editable = false;
    {
        kv::fb::Transaction t(db_);
        editable = kvTouren::TourEditable(db_, t, tour);
        t.commit();
    }
    if (!editable) {
        HVS_Str::ShowError(kvTouren::NotEditableText(qTWagen.FieldByName(QStringLiteral("TOUR_NR"))->AsString()));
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
    chosen_ = tour;
    SetModalResult(mrOk);
}

void TfmAusw_Tour::deleteWith(const std::function<int(kv::fb::Transaction &)> &work, int rowIndex)
{
    // the list reads in its own read-only transaction; a delete writes and commits in one of its own
    kv::fb::Transaction t(db_);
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
    const QList<int> rows = selectedRows();
    QList<int> tours;
    for (int r : rows) {
        TDataSet::TRecordScope scope(qTWagen, r);
        if (const int t = IntOf(qTWagen, "TOUR"); t > 0)
            tours << t;
    }
    if (tours.isEmpty())
        return;
    ConfirmOrAbort(rows.size() == 1
                       ? QStringLiteral("Tour \"%1\" wirklich löschen?").arg(qTWagen.FieldByName(QStringLiteral("TOUR_NR"))->AsString())
                       : QStringLiteral("Ausgewählte Touren wirklich löschen?"));
    const int index = qTWagen.RecNo();
    deleteWith([&](kv::fb::Transaction &t) { return kvTouren::DeleteTours(db_, t, tours); }, index);
}

void TfmAusw_Tour::TWDel()
{
    if (!btnTWDel->isEnabled())
        return;
    const int twagen = IntOf(qTWagen, "TWAGEN");
    ConfirmOrAbort(QStringLiteral("Tankwagendatei \"%1\" wirklich löschen?").arg(qTWagen.FieldByName(QStringLiteral("BATCH_TW"))->AsString()));
    const int index = qTWagen.RecNo();
    deleteWith([&](kv::fb::Transaction &t) { return kvTouren::DeleteTankerFile(db_, t, twagen); }, index);
}

void TfmAusw_Tour::savePosition()
{
    if (art_ < 0)
        return;
    ThvsIniFile &ini = Hvs_ini::IniFile();
    ini.WriteInteger(kSection, QStringLiteral("Sortierung"), cbSortierung->currentIndex());
    if (art_ == 1)
        ini.WriteInteger(kSection, QStringLiteral("Anzeige"), cbEinstAnzeige->currentIndex());
    hvs_tools::SaveFormPosition(this, QStringLiteral("%1_%2").arg(kSection).arg(art_));
}

namespace fm_AuswTour {

int Execute(int art, int value)
{
    if (!dmDB)
        return 0;
    int chosen = 0;
    hvs_tools::ShowModalAndFree<TfmAusw_Tour>(
        [&](TfmAusw_Tour &f) { f.Init(art, value); },
        hvs_tools::AfterShow([&](TfmAusw_Tour &f, int result) { chosen = result == mrOk ? f.ChosenTour() : 0; }), nullptr, dmDB->db,
        dmDB->GetAnmeldung(1), !dmDB->TourModus);
    return chosen;
}

} // namespace fm_AuswTour
