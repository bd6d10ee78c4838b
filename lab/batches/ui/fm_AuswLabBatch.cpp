/*
 * Runs the choosing list of laboratory files, where one select yields rows that pair a laboratory
 * file with a tanker file. Init fixes the kind and its value, Loaded opens the list once, and
 * Reload rebuilds the select, refreshes the rows, restores the place and renumbers the groups. The
 * kind in art_ steers the where clause, the visible buttons and whether accepting a row opens the
 * editor or closes the window. Opening and deleting don't rely on the rows shown: each goes to the
 * database in a transaction of its own and reloads when the file is no longer editable.
 */
#include "lab/batches/ui/fm_AuswLabBatch.h"

#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvConstPWert.h"
#include "foundation/Hvs_ini.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/kvException.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "lab/batches/kvLaborwerte.h"
#include "lab/tours/kvTouren.h"
#include "platform/data/kv_field_read.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using kvdata::DateOf;
using kvdata::IntOf;
using kvdata::NullOf;

// Merged by BATCHLAB: a laboratory file that serves several tankers comes as several rows, and its
// own data should read as one cell.
const QStringList kLabBatchMerged = {QStringLiteral("BATCH_LABOR"), QStringLiteral("BATCH_PDATUM"), QStringLiteral("UDATUM"),
                                     QStringLiteral("AART"), QStringLiteral("PROBEN_LAB"), QStringLiteral("OHNE_AWERTE"),
                                     QStringLiteral("OHNE_TW_PROBE"), QStringLiteral("BATCHLAB_AS")};
const QStringList kLabBatchTWMerged = {QStringLiteral("BATCH_TW")};

// These numbers are positions in the list the constructor hands to SetBands, so both must keep the
// same order.
constexpr int kAuswLabBatchLaborBand = 0;
constexpr int kAuswLabBatchTankwagenBand = 1;

} // namespace

// BATCH_PDATUM and STATUS are null in the select and get their text in setupFields. OHNE_TW_PROBE
// counts samples without a tour, but its column shows the opposite, the samples with one, through
// a text hook.
const kvui::TkvFieldTable TfmAuswLabBatch::Fields = {
    {.FieldName = "BATCH_LABOR", .Caption = "Batchname", .Width = 130, .Band = kAuswLabBatchLaborBand},
    {.FieldName = "BATCH_PDATUM", .Caption = "P-Zeitraum", .Width = 115, .Band = kAuswLabBatchLaborBand},
    {.FieldName = "UDATUM", .Caption = "U-Datum", .Width = 65, .DisplayFormat = "dd.mm.yy", .Band = kAuswLabBatchLaborBand},
    {.FieldName = "AART", .Caption = "Analyseart", .Width = 110, .Band = kAuswLabBatchLaborBand},
    {.FieldName = "PROBEN_LAB", .Caption = "Anzahl", .Width = 50, .Band = kAuswLabBatchLaborBand},
    {.FieldName = "OHNE_TW_PROBE", .Caption = "m. Tour", .Width = 55, .Band = kAuswLabBatchLaborBand},
    {.FieldName = "BATCHLAB_AS", .Caption = "Status", .Width = 85, .Band = kAuswLabBatchLaborBand},
    {.FieldName = "BATCH_TW", .Caption = "Batchname", .Width = 120, .Band = kAuswLabBatchTankwagenBand},
    {.FieldName = "MOLKEREI_NR", .Caption = "Molk.", .Width = 45, .Band = kAuswLabBatchTankwagenBand},
    {.FieldName = "TOUR_NR", .Caption = "Nr.", .Width = 40, .Band = kAuswLabBatchTankwagenBand},
    {.FieldName = "VPDATUM", .Caption = "P-Datum", .Width = 110, .Band = kAuswLabBatchTankwagenBand},
    {.FieldName = "FAHRER", .Caption = "Fahrer", .Width = 50, .Band = kAuswLabBatchTankwagenBand},
    {.FieldName = "FAHRZEUG", .Caption = "Fahrzeug", .Width = 60, .Band = kAuswLabBatchTankwagenBand},
    {.FieldName = "PROBEN_TW", .Caption = "Anzahl", .Width = 50, .Band = kAuswLabBatchTankwagenBand},
    {.FieldName = "PROBEN_TW_AWERTE", .Caption = "m. Werten", .Width = 65, .Band = kAuswLabBatchTankwagenBand},
    {.FieldName = "STATUS", .Caption = "Status", .Width = 65, .Band = kAuswLabBatchTankwagenBand},
};

// Positions carry meaning here. The tab index is what AcceptRow switches on, and for the working
// list the index of the view label goes into the select as the procedure's argument. SortKeys
// pairs with SortLabels, the first entry being a heading without a key.
const TkvSelectChoices TfmAuswLabBatch::Choices = {
    .Tabs = {QStringLiteral("Alle"), QStringLiteral("Inh."), QStringLiteral("Keime"), QStringLiteral("mit Tankwagendatei"),
             QStringLiteral("ohne Tankwagendatei")},
    .SortLabels = {QStringLiteral("Sortieren nach ..."), QStringLiteral("U-Datum, Labor Batchname"),
                   QStringLiteral("Labor Batchname, U-Datum")},
    .SortKeys = {QString(), QStringLiteral("TYP;UDATUM;BATCH_LABOR"), QStringLiteral("TYP;BATCH_LABOR;UDATUM")},
    .DefaultSort = 1,
    .ViewLabels = {QStringLiteral("Labordateien"), QStringLiteral("Labordateien mit Details Tour"),
                   QStringLiteral("Labor- und Tankwagendateien")},
    .PinnedBand = kAuswLabBatchLaborBand,
    .DetailBand = kAuswLabBatchTankwagenBand,
    .DetailFields = {QStringLiteral("BATCH_PDATUM")},
    .Section = QStringLiteral("Auswahl Laborbatch"),
};
// EditorMode translates the index of the chosen entry, so a new order here needs a new mapping
// there.
const QStringList TfmAuswLabBatch::QuickLabels = {QStringLiteral("alles"), QStringLiteral("ohne Vorproben "),
                                                  QStringLiteral("ohne Mehrfachproben")};

TfmAuswLabBatch::TfmAuswLabBatch(kv::fb::Database &db, bool labBatchMode, QWidget *owner)
    : TkvSelectListOf(db, std::make_unique<ThvsFIBQuery>(), Fields, QStringLiteral("BATCHLAB"), owner),
      labBatchMode_(labBatchMode)
{
    // Set before the first opening, because the text hooks belong to field objects that exist only
    // once the query is open.
    OwnQuery().AfterOpen = [this](TDataSet &) { setupFields(); };
    setObjectName(QStringLiteral("fmAuswLabBatch"));
    setWindowTitle(QStringLiteral("Labordatei auswählen"));
    setProperty("helpKeyword", QStringLiteral("labordatei auswaehlen"));
    Grid()->setObjectName(QStringLiteral("vLabBatch"));
    Grid()->SetBands({{QStringLiteral("Labor")}, {QStringLiteral("Tankwagen")}});
    Grid()->SetColumns(kvui::GridColumns(Fields));
    Grid()->AddMergedCells(kLabBatchMerged, QStringLiteral("BATCHLAB"));
    Grid()->AddMergedCells(kLabBatchTWMerged, QStringLiteral("TWAGEN"));
    Grid()->SetMultiSelect();
    // the cells of one file alternate with those of the next; a long sampling period warns
    const kvui::TkvCellStyle even = dm_DB_ui::GridCellStyle(QStringLiteral("syContentEven"), Qt::white),
                             odd = dm_DB_ui::GridCellStyle(QStringLiteral("syContentOdd"), QColor(217, 234, 247)),
                             warn = dm_DB_ui::GridCellStyle(QStringLiteral("syWarnungBold"), QColor(255, 200, 200), true);
    // The styles are captured by value, since the hook is called long after the constructor has
    // returned.
    Grid()->SetCellStyle([this, even, odd, warn](int row, const QString &field, kvui::TkvCellStyle &style) {
        int group = -1;
        if (field == QLatin1String("BATCH_LABOR") || field == QLatin1String("UDATUM"))
            group = BatchLabW(row);
        else if (field == QLatin1String("BATCH_TW"))
            group = TWagenW(row);
        // Fields outside the three above, and rows beyond the group vectors, keep -1 and so their
        // default style.
        if (group >= 0)
            style = group % 2 == 1 ? even : odd;
        if (field == QLatin1String("BATCH_PDATUM")) {
            const QDate first = Grid()->Model()->RowValue(row, QStringLiteral("B_VPDATUM")).toDate(),
                        last = Grid()->Model()->RowValue(row, QStringLiteral("B_BPDATUM")).toDate();
            // Two neighbouring days are still normal: the 3rd to the 4th gives 1 and stays plain,
            // the 3rd to the 5th gives 2 and warns.
            if (first.isValid() && last.isValid() && first.daysTo(last) > 1)
                style = warn;
        }
    });

    SetChoices(Choices);
    Tabs()->setObjectName(QStringLiteral("tcAuswFilter"));
    Tabs()->setExpanding(false);
    cbEinstAnzeige()->setToolTip(QStringLiteral("Einstellung Anzeige"));
    pAnzeigeLaborwerte = new QWidget(this);
    pAnzeigeLaborwerte->setObjectName(QStringLiteral("pAnzeigeLaborwerte"));
    cbSchnellansicht = new QComboBox(pAnzeigeLaborwerte);
    cbSchnellansicht->setObjectName(QStringLiteral("cbSchnellansicht"));
    cbSchnellansicht->setToolTip(QStringLiteral("Anzeige ohne Vorproben"));
    cbSchnellansicht->addItems(QuickLabels);
    auto *quick = new QHBoxLayout(pAnzeigeLaborwerte);
    quick->setContentsMargins(0, 0, 0, 0);
    auto *lLaborwerte = new QLabel(QStringLiteral("Laborwerte"), pAnzeigeLaborwerte);
    lLaborwerte->setBuddy(cbSchnellansicht);
    quick->addWidget(lLaborwerte);
    quick->addWidget(cbSchnellansicht);
    AddToolLeft(pAnzeigeLaborwerte);

    btnAnzeigen = new QPushButton(QStringLiteral("Anzeigen"), this);
    btnAnzeigen->setObjectName(QStringLiteral("btnAnzeigen"));
    btnLaborBatchDel = new QPushButton(QStringLiteral("Labordatei löschen"), this);
    btnLaborBatchDel->setObjectName(QStringLiteral("btnLaborBatchDel"));
    btnAbbrechen()->setText(QStringLiteral("Ende"));
    AddButtonLeft(btnLaborBatchDel);
    AddButton(btnAnzeigen);
    resize(1000, 560);

    connect(btnAnzeigen, &QPushButton::clicked, this, kvui::Slot([this] { AuswLaborbatch(true); }));
    connect(btnLaborBatchDel, &QPushButton::clicked, this, kvui::Slot([this] { LaborBatchDel(); }));
    connect(this, &TkvSelectList::currentRowChanged, this, [this] { UpdateActions(); });
    // No query is open yet, so this first call disables the buttons that need a file.
    UpdateActions();
}

// Fits the window to a kind; art_ starts at -1, so the first real kind passes the early return.
// Kinds 3 and 4 pick a file, which is why they get a separate button for opening the editor and
// "Abbrechen" instead of "Ende". Deleting is hidden for kinds 2 to 4.
void TfmAuswLabBatch::SetArt(int art)
{
    if (art == art_)
        return;
    art_ = art;
    // The key contains the kind, so that each kind remembers its window place separately.
    KeepPlace(QStringLiteral("TfmAuswLabBatch_%1").arg(art));
    cbEinstAnzeige()->setVisible(art == 1);
    lEinstAnzeige()->setVisible(art == 1);
    btnLaborBatchDel->setVisible(art < 2 || art > 4);
    const bool pick = art == 3 || art == 4;
    btnAnzeigen->setVisible(pick);
    btnAbbrechen()->setText(pick ? QStringLiteral("Abbrechen") : QStringLiteral("Ende"));
}

void TfmAuswLabBatch::Init(int art, int value)
{
    SetArt(art);
    pAnzeigeLaborwerte->setVisible(art == 1);
    RestoreChoices();
    // Both values are reset first, so nothing of an earlier kind can reach the next select.
    datum_ = QDate();
    tour_ = 0;
    // For kind 4 a value of 0 or less leaves the date invalid, and SelectSql then omits the date
    // condition.
    if (art == 4)
        datum_ = value > 0 ? kv::TDateTime(value).date() : QDate();
    else
        tour_ = value;
}

// Reads datum_ to decide whether the :UDATUM parameter appears at all. applySql therefore has to
// settle the date before it calls this and must bind the parameter under the same condition.
QString TfmAuswLabBatch::SelectSql() const
{
    QString where;
    int was = 1;
    switch (art_) {
    case 2:
        where = QStringLiteral("where (OHNE_TW_PROBE>0) or (OHNE_AWERTE>0)");
        break;
    case 3:
        if (datum_.isValid())
            where = QStringLiteral("where UDATUM>=:UDATUM");
        break;
    // The inner brackets keep the date binding for both alternatives; without a date the fragment
    // is empty and just the bracketed part remains.
    case 4:
        where = QStringLiteral("where %1 ((OHNE_TW_PROBE>0) or (OHNE_AWERTE>0))")
                    .arg(datum_.isValid() ? QStringLiteral("UDATUM>=:UDATUM and") : QString());
        break;
    default:
        // A combo box without a choice reports -1, which becomes view 0.
        was = qMax(0, cbEinstAnzeige()->currentIndex());
    }
    // the two calculated columns of the list come with every row, and the takeover lock
    return QStringLiteral("select K.*, cast(null as smallint) as STATUS, cast(null as varchar(20)) as BATCH_PDATUM, "
                          "(select B.SPERRE from KV_BATCHLAB B where B.ID=K.BATCHLAB) as SPERRE "
                          "FROM KVP_I_BATCH_TWAGEN_KOPF(%1) K %2")
        .arg(was)
        .arg(where);
}

// Puts the select of the current kind into the query without opening it. For kind 3 the date is
// read anew at each reload, so samples added to the tour in the meantime count.
void TfmAuswLabBatch::applySql()
{
    if (art_ == 3) {
        // the tour's last sampling time read as a value: no text conversion, whatever the locale
        datum_ = QDate();
        // MAX returns one row even for a tour without samples, but with null; the date then stays
        // invalid and the list is not limited.
        kv::fb::Statement q(Db(), Tr(), QStringLiteral("select MAX(PDATUM) from KV_TOUR A left join KV_PROBE b on a.ID=B.Tour where A.ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(tour_);
        q.execute();
        if (q.next() && !q.field(0).isNull())
            datum_ = q.field(0).asDateTime().date();
    }
    ThvsFIBQuery &q = OwnQuery();
    q.Close();
    q.SetSQL(SelectSql());
    // Mirrors the cases in which SelectSql writes :UDATUM; in the others there is no such
    // parameter to set.
    if (datum_.isValid() && (art_ == 3 || art_ == 4))
        q.Params().ParamByName(QStringLiteral("UDATUM")).Value = datum_;
}

// Filters rows in the client by tab, without a new select. The two analysis tabs test the AART
// mask, so a row without AART appears in neither of them.
bool TfmAuswLabBatch::AcceptRow(int tab, TDataSet &ds)
{
    const int lab = IntOf(ds, "PROBEN_LAB"), ohne = IntOf(ds, "OHNE_TW_PROBE");
    const bool hasAArt = !NullOf(ds, "AART");
    const qint64 aart = hasAArt ? ds.FieldByName(QStringLiteral("AART"))->AsLargeInt() : 0;
    switch (tab) {
    case 1:
        return hasAArt && kvConstPWert::MaskContains(aart, {1});
    case 2:
        return hasAArt && kvConstPWert::MaskContains(aart, {7, 6});
    case 3:
        return lab != ohne;
    case 4:
        return lab == ohne;
    default:
        return true;
    }
}

// Runs after each opening. The hooks read other fields of the row the query stands on, so the
// texts need no extra columns from the server.
void TfmAuswLabBatch::setupFields()
{
    ThvsFIBQuery &q = OwnQuery();
    kvTouren::SetListTexts(q, QStringLiteral("STATUS"));
    if (TField *f = q.FindField(QStringLiteral("BATCH_LABOR")))
        f->OnGetText = [&q](TField &s, QString &text, bool) {
            // A file that hangs on a main file is marked with a leading plus: "A7" reads "+ A7".
            text = NullOf(q, "BATCHLAB_HAUPT") ? s.AsString() : QStringLiteral("+ %1").arg(s.AsString());
        };
    if (TField *f = q.FindField(QStringLiteral("OHNE_TW_PROBE")))
        f->OnGetText = [&q](TField &s, QString &text, bool) {
            const int lab = IntOf(q, "PROBEN_LAB");
            // samples without any value count twice among those without tour sample
            text = s.IsNull() || s.AsInteger() >= lab ? QString() : QString::number(lab - s.AsInteger());
        };
    if (TField *f = q.FindField(QStringLiteral("BATCH_PDATUM")))
        f->OnGetText = [&q](TField &, QString &text, bool) {
            const QDate first = DateOf(q, "B_VPDATUM"), last = DateOf(q, "B_BPDATUM");
            text = first.isValid() ? QStringLiteral("%1 - %2").arg(first.toString(QStringLiteral("dd.MM.yy")),
                                                                   last.toString(QStringLiteral("dd.MM.yy")))
                                   : QString();
        };
}

void TfmAuswLabBatch::Loaded()
{
    TkvSelectList::Loaded();
    // Reload sets loaded_, so a list that was already opened is not read a second time.
    if (!loaded_)
        Reload(false, 0);
}

int TfmAuswLabBatch::currentBatch() const
{
    const ThvsFIBQuery &q = OwnQuery();
    return q.Active() && !q.IsEmpty() ? IntOf(q, "BATCHLAB") : 0;
}

// Reopens the list and returns to a place in it, either by file id or by row number. The clean-up
// sits in a scope guard, so the grid is released and the groups are renumbered even when the
// select fails.
void TfmAuswLabBatch::Reload(bool keepBatch, int rowIndex)
{
    // Has to be read before applySql closes the query, because afterwards there is no current row.
    const int batch = keepBatch ? currentBatch() : 0;
    Grid()->BeginUpdate();
    // on every path: the row, the groups
    auto end = qScopeGuard([&] {
        Grid()->EndUpdate();
        // A failed opening leaves nothing to position on. A file that is no longer listed is
        // simply not found, while a row index is clamped: 9 in a list of 7 rows becomes 7, and 0
        // becomes 1.
        if (ThvsFIBQuery &q = OwnQuery(); q.Active()) {
            if (keepBatch && batch > 0)
                q.Locate(QStringLiteral("BATCHLAB"), batch);
            else if (!keepBatch && !q.IsEmpty())
                q.SetRecNo(rowIndex < 1 ? 1 : qMin(rowIndex, q.RecordCount()));
        }
        RowsChanged();
        Grid()->setFocus();
    });
    // Set ahead of the select, so that after a failed first load a change of view can try again.
    loaded_ = true;
    hvs_dbtools::RunWithWaitForm([this] {
        applySql();
        Refresh();
    });
}

void TfmAuswLabBatch::RowsChanged()
{
    // Group numbers depend on the displayed order, so they are rebuilt whenever the rows change,
    // and before the repaint whose style hook reads them.
    batchlabW_ = kvui::RunNumbers(OwnQuery(), QStringLiteral("BATCHLAB"), 1);
    twagenW_ = kvui::RunNumbers(OwnQuery(), QStringLiteral("TWAGEN"), 1);
    Grid()->RepaintCells();
    UpdateActions();
}

// The view is an argument of the select, so another view needs a new query and not just other
// columns. Before the first load there is nothing to renew.
void TfmAuswLabBatch::ViewChanged()
{
    if (loaded_)
        Reload(true);
}

void TfmAuswLabBatch::SelectRow(int row)
{
    Grid()->SelectRows({row});
    // Selecting the row that is already current need not report a row change, so the buttons are
    // updated here.
    UpdateActions();
}

// A file can go when it exists, hangs on no main file, carries no takeover lock and has no
// processed sample. Unless the laboratory works by file, all its samples must also be without
// tour: 40 of 40 passes, 39 of 40 does not.
bool TfmAuswLabBatch::Deletable() const
{
    const ThvsFIBQuery &q = OwnQuery();
    if (!q.Active() || q.IsEmpty())
        return false;
    return !NullOf(q, "BATCHLAB") && NullOf(q, "BATCHLAB_HAUPT") && NullOf(q, "SPERRE") && IntOf(q, "PROBE_VERARBEITET") == 0 &&
           (labBatchMode_ || IntOf(q, "PROBEN_LAB") == IntOf(q, "OHNE_TW_PROBE"));
}

void TfmAuswLabBatch::UpdateActions()
{
    const bool hasBatch = currentBatch() > 0;
    btnOK()->setEnabled(hasBatch);
    btnAnzeigen->setEnabled(hasBatch);
    // The rule looks at the current row, but a row must be selected as well.
    btnLaborBatchDel->setEnabled(!Grid()->SelectedRows().isEmpty() && Deletable());
}

// The combo index is not the mode: entries 0, 1 and 2 give modes 3, 2 and 4, and kinds other than
// the working list get mode 1.
int TfmAuswLabBatch::EditorMode() const
{
    if (art_ != 1)
        return 1;
    switch (cbSchnellansicht->currentIndex()) {
    case 1:
        return 2;
    case 2:
        return 4;
    default:
        return 3;
    }
}

// Opens the current file in the editor, or confirms it as the choice when kind 3 or 4 accepts a
// row. Both ways first pass the check that the file is still open.
void TfmAuswLabBatch::AuswLaborbatch(bool anzeigen)
{
    const int batch = currentBatch();
    if (batch <= 0)
        return;
    bool editable = false;
    {
        kv::fb::Transaction t(Db(), QStringLiteral("fmAuswLabBatch"), QStringLiteral("AuswLaborbatch.t"));
        // The "+ 0" turns SPERRE into an expression, which keeps Firebird from using an index on
        // it; the row is found by its ID.
        kv::fb::Statement q(Db(), t, QStringLiteral("select count(ID) from KV_BATCHLAB where (ID=:BATCHLAB) and (STATUS<9) and (SPERRE + 0 is null)"));
        q.param(QStringLiteral("BATCHLAB")).setInteger(batch);
        q.execute();
        editable = q.next() && q.field(0).asInteger() == 1;
        // Ended before the editor opens, so this transaction doesn't stay open while the user
        // works there.
        t.commit();
    }
    if (!editable) {
        // The name comes from the current row, so the message has to precede the reload.
        HVS_Str::ShowError(fm_AuswLabBatch::NotEditableText(OwnQuery().FieldByName(QStringLiteral("BATCH_LABOR"))->AsString()));
        Reload(false);
        return;
    }
    if (anzeigen || (art_ != 3 && art_ != 4)) {
        // whatever the editor saved shows at once (also after "Speichern" and "Ende"), the file
        // staying current
        kvWindowMessages::Call(kvWindowMessages::TEntry::Laborwerte, batch, EditorMode());
        Reload(true);
        return;
    }
    SetModalResult(mrOk);
}

// Deletes the current file after a confirmation and keeps the place in the list.
void TfmAuswLabBatch::LaborBatchDel()
{
    if (!btnLaborBatchDel->isEnabled())
        return;
    const int batch = currentBatch();
    ThvsFIBQuery &q = OwnQuery();
    ConfirmOrAbort(QStringLiteral("Labordatei \"%1\" wirklich löschen?").arg(q.FieldByName(QStringLiteral("BATCH_LABOR"))->AsString()));
    // Remembered before the deletion: if a file on row 5 had one row, its successor moves up to 5
    // and becomes current; after deleting the last row the index is clamped to the new end.
    const int index = q.RecNo();
    kv::fb::Transaction t(Db(), QStringLiteral("fmAuswLabBatch"), QStringLiteral("LaborBatchDel.t"));
    try {
        // the batch samples and their value links go with it
        kvLaborwerte::DeleteBatch(Db(), t, batch);
        t.commit();
    } catch (const EkvExceptionEingabe &e) {
        // taken over since the list was read: said as when opening it
        t.rollbackIfActive();
        HVS_Str::ShowError(e.message());
        Reload(false, index);
        return;
    } catch (...) {
        // Errors other than the input error are passed on after the rollback, and the list stays
        // as it was.
        t.rollbackIfActive();
        throw;
    }
    Reload(false, index);
}

namespace fm_AuswLabBatch {

QString NotEditableText(const QString &batchName)
{
    return QStringLiteral("Labordatei %1 kann nicht mehr bearbeitet werden. Sie wurde schon übernommen!").arg(batchName);
}

int Execute(int art, int value)
{
    if (!dmDB)
        return 0;
    // Working by laboratory file is the opposite of TourModus, hence the negation.
    return TkvSelectList::ChooseWith<TfmAuswLabBatch>([&](TfmAuswLabBatch &f) { f.Init(art, value); }, dmDB->db, !dmDB->TourModus);
}

} // namespace fm_AuswLabBatch
