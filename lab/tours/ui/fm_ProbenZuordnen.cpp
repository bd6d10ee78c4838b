/*
 * Runs a two-page wizard that pairs the samples of one tour with those of one laboratory file. The
 * single record in memSetup holds both ids with their head data, and page 1 shows it in read-only
 * style rows. Leaving page 1 checks both ids and calls FillList, which copies the query result
 * into memProben, adds the Z_ columns and has FindPartners fill them. Page 2 lets the user tick
 * joinable rows, and Assign hands the table on for joining. SetMode must run before the window is
 * shown, because the grid gets its columns there. Statements run on Transaction, which is the
 * caller's or the window's own Tr.
 */
#include "lab/tours/ui/fm_ProbenZuordnen.h"

#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvFieldKeys.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "lab/samples/kvTourText.h"
#include "lab/tours/kvProbenZuordnen.h"
#include "platform/core/kv_datetime.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using kv::fb::Statement;
using kvui::TkvEditorKind;

namespace {

// The tick box of a row is drawn and can be changed only while the row can be joined (state 1);
// other rows show their plain text there.
class TZAktivDelegate : public QStyledItemDelegate {
public:
    TZAktivDelegate(kvui::TkvGrid *grid, QObject *parent) : QStyledItemDelegate(parent), grid_(grid) {}

    // Joinable rows go to the base class, which draws the tick box. For the others the cell is
    // drawn by hand without box and text, so that just the background and selection remain.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (joinable(index)) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // initStyleOption takes the check indicator and the text from the model, so both can be
        // removed only after it has run.
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        const QWidget *w = option.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
    }

protected:
    // Returning false leaves the click unhandled, so the tick of a row that cannot be joined does
    // not change. Painting alone would hide the box but still let a click toggle it.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index) override
    {
        if (!joinable(index))
            return false;
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    // The index counts the rows as the view shows them, so it is first mapped to the row of the
    // underlying model; a negative result has no data row and is not joinable. A null state would
    // convert to 0, so it is ruled out separately instead of relying on the constant's value.
    bool joinable(const QModelIndex &index) const
    {
        const int row = grid_->GroupModel()->SourceRow(index.row());
        return row >= 0 && grid_->Model()->RowValue(row, QStringLiteral("Z_Status")).toInt() == kvProbenZuordnen::zsZuordnen &&
               !grid_->Model()->RowValue(row, QStringLiteral("Z_Status")).isNull();
    }
    kvui::TkvGrid *grid_;
};

} // namespace

// The names must match the column names selected in SetTour and SetBatchLab, because both copy
// their result by column name. The captions also label the rows of page 1; that lookup is
// dereferenced unchecked, so each field listed there needs an entry here.
const kvui::TkvFieldTable TfmProbenZuordnen::Fields = {
    {.FieldName = "TWAGEN", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "BATCH_TW", .Caption = "Batch-Tankwagen", .DataType = ftString, .Size = 30, .ReadOnly = true},
    {.FieldName = "TOUR", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "TOUR_NR", .Caption = "Tour", .DataType = ftInteger, .ReadOnly = true},
    // the tour's head data the first page leaves out
    {.FieldName = "TOUR_S", .Caption = "Status", .DataType = ftInteger, .Editor = TkvEditorKind::None, .ReadOnly = true, .InGrid = false},
    {.FieldName = "PDATUM", .Caption = "P-Datum", .DataType = ftString, .Size = 30, .ReadOnly = true},
    {.FieldName = "VPDATUM", .DataType = ftDateTime, .Editor = TkvEditorKind::None, .DisplayFormat = "dd.mm.yy", .InGrid = false},
    {.FieldName = "BPDATUM", .DataType = ftDateTime, .Editor = TkvEditorKind::None, .DisplayFormat = "dd.mm.yy", .InGrid = false},
    {.FieldName = "UDATUM", .Caption = "U-Datum", .DataType = ftDate, .DisplayFormat = "dd.mm.yy", .ReadOnly = true},
    {.FieldName = "FAHRER", .Caption = "Fahrer", .DataType = ftInteger, .Editor = TkvEditorKind::None, .ReadOnly = true, .InGrid = false},
    {.FieldName = "FAHRZEUG", .Caption = "Fahrzeug", .DataType = ftInteger, .Editor = TkvEditorKind::None, .ReadOnly = true, .InGrid = false},
    {.FieldName = "MOLKEREI", .Caption = "Molkerei", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "PROBEN_TW", .Caption = "Anz. Proben", .DataType = ftInteger, .Editor = TkvEditorKind::None, .ReadOnly = true, .InGrid = false},
    {.FieldName = "BATCHLAB", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "BATCH_LABOR", .Caption = "Batch-Labor", .DataType = ftString, .Size = 30, .ReadOnly = true},
    {.FieldName = "BATCHLAB_AART", .Caption = "Analyseart", .DataType = ftLargeint, .ReadOnly = true},
};

// Serves both modes: SetMode picks 14 of the 15 entries, leaving out PNR_LAB in tour mode and
// PNR_TW in the other. FillList applies the same table to the fields of memProben. The checked and
// unchecked values 1 and 0 are what a tick stores in Z_Aktiv.
const kvui::TkvFieldTable TfmProbenZuordnen::ProbenFields = {
    {.FieldName = "LFDNR", .Caption = "lfd-Nr.", .Width = 50},
    {.FieldName = "PDATUM", .Caption = "P-Datum", .Width = 65, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "PZEIT", .Caption = "P-Zeit", .Width = 50, .DisplayFormat = "hh:nn"},
    {.FieldName = "LIEF_MOLK", .Caption = "Lieferant", .Width = 150},
    {.FieldName = "P_STATUS", .Caption = "St.", .Width = 40},
    {.FieldName = "P_BKZ", .Caption = "KZ", .Width = 30},
    {.FieldName = "P_BGR", .Caption = "GR", .Width = 30},
    {.FieldName = "PNR_TW", .Caption = "PNr.", .Width = 45},
    {.FieldName = "PNR_LAB", .Caption = "PNr.", .Width = 45},
    {.FieldName = "AART", .Caption = "Analyseart", .Width = 90},
    {.FieldName = "BARCODE", .Caption = "Barcode", .Width = 75},
    {.FieldName = "MMENGE", .Caption = "M-Menge", .Width = 70, .DisplayFormat = "#,##0.0"},
    {.FieldName = "Z_Aktiv", .Caption = " ", .Width = 30, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "Z_Status", .Caption = "Info", .Width = 190},
    {.FieldName = "Z_PNR", .Caption = "PNr.", .Width = 45},
};

TfmProbenZuordnen::TfmProbenZuordnen(QWidget *owner, kv::fb::Database &db, int job, kv::fb::Transaction *transaction)
    : TfmLeer(owner), Tr(db, this, QStringLiteral("Tr")), db_(db), job_(job)
{
    setObjectName(QStringLiteral("fmProbenZuordnen"));
    // All statements go through this pointer, so with a caller's transaction they also see its
    // changes that are not yet committed.
    Transaction = transaction ? transaction : &Tr;
    kvui::CreateFields(Fields, memSetup);
    memSetup.FieldByName(QStringLiteral("BATCHLAB_AART"))->OnGetText = [](TField &f, QString &text, bool) {
        text = f.IsNull() ? QString() : kvConstPWert::MaskText(f.AsLargeInt());
    };
    // Turns the stored id into number and short name by a query each time the text is asked for:
    // NUMMER 42 with KURZ "Nord" gives "0042 Nord". Without a matching row the plain id is shown.
    // A null value returns before the statement, so a window without a tour runs no query here.
    memSetup.FieldByName(QStringLiteral("MOLKEREI"))->OnGetText = [this](TField &f, QString &text, bool) {
        text.clear();
        if (f.IsNull())
            return;
        Statement q(db_, *Transaction, QStringLiteral("select M.NUMMER, A.KURZ from KV_MOLKEREI M join KV_ADRESSE A on A.ID=M.ID where M.ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(f.AsInteger());
        q.execute();
        text = q.next() ? QStringLiteral("%1 %2").arg(q.field(0).asInteger(), 4, 10, QLatin1Char('0')).arg(q.field(1).asString())
                        : f.AsString();
    };
    dsSetup.SetDataSet(&memSetup);
    qProben.SetDatabase(&db_);
    qProben.SetTransaction(Transaction);
    dsProben.SetDataSet(&memProben);
    sbProben.SetDatabase(&db_, Transaction);
    sbProben.SetDataSet(&memProben);
    AddAdresse(sbProben, QStringLiteral("LIEF_MOLK"), TKVAdresse::adLieferant);

    wzLabordaten = new ThvsWizard(this);
    wzLabordaten->setObjectName(QStringLiteral("wzLabordaten"));
    wzLabordaten->BtnNext()->SetLast_Caption(QStringLiteral("&Zuordnen"));
    wzLabordaten->BtnNext()->SetLast_TAction(true);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(wzLabordaten);

    wpAuswahl = new ThvsWizardPage(wzLabordaten);
    wpAuswahl->setObjectName(QStringLiteral("wpAuswahl"));
    // Builds one group box of page 1. The button comes by reference, so the call sets the member
    // itself; both calls must therefore come before the connects and before SetMode, which use
    // these members.
    const auto group = [this](const QString &caption, const QStringList &fields, QPushButton *&button, const QString &buttonCaption,
                              const char *buttonName) {
        auto *g = new QGroupBox(caption, wpAuswahl);
        auto *form = new QFormLayout(g);
        for (const QString &f : fields)
            dm_DB_ui::AddShownRow(form, g, f, kvui::FindFieldDef(Fields, f)->Caption, Edits);
        button = new QPushButton(buttonCaption, g);
        button->setObjectName(QString::fromLatin1(buttonName));
        form->addRow(QString(), button);
        return g;
    };
    auto *p1 = new QVBoxLayout(wpAuswahl);
    p1->addWidget(group(QStringLiteral(" Tour "),
                        {QStringLiteral("BATCH_TW"), QStringLiteral("TOUR_NR"), QStringLiteral("PDATUM"), QStringLiteral("MOLKEREI")},
                        btnAuswTour, QStringLiteral("Auswahl Tour"), "btnAuswTour"));
    p1->addWidget(group(QStringLiteral(" Labordatei "),
                        {QStringLiteral("BATCH_LABOR"), QStringLiteral("BATCHLAB_AART"), QStringLiteral("UDATUM")}, btnAuswLabBatch,
                        QStringLiteral("Auswahl Labordatei"), "btnAuswLabBatch"));
    p1->addStretch();

    wpZuordnen = new ThvsWizardPage(wzLabordaten);
    wpZuordnen->setObjectName(QStringLiteral("wpZuordnen"));
    acZuordnen = new QAction(QStringLiteral("Alle aktivieren"), this);
    acZuordnen->setObjectName(QStringLiteral("acZuordnen"));
    acZuordnen->setCheckable(true);
    // The box is not bound to the action. Its state and caption are kept equal by hand in
    // SetAllActive and auswahlChanging, so a change to one must be made to the other too.
    cbZuordnen = new QCheckBox(acZuordnen->text(), wpZuordnen);
    cbZuordnen->setObjectName(QStringLiteral("cbZuordnen"));
    grProben = new kvui::TkvGrid(wpZuordnen);
    grProben->setObjectName(QStringLiteral("grProben"));
    grProben->EnterAsTab = false;
    grProben->SetDataSource(&dsProben);
    auto *p2 = new QVBoxLayout(wpZuordnen);
    p2->addWidget(cbZuordnen);
    p2->addWidget(grProben, 1);

    // the check box shows the action: a click uses it
    connect(cbZuordnen, &QCheckBox::clicked, acZuordnen, [this](bool on) {
        // Qt emits clicked for a user's click but not for setChecked, so SetAllActive can set the
        // box again without coming back here.
        acZuordnen->setChecked(on);
        kvui::Guarded([&] { SetAllActive(on); });
    });
    connect(btnAuswTour, &QPushButton::clicked, this, kvui::Slot([this] { AuswTour(); }));
    connect(btnAuswLabBatch, &QPushButton::clicked, this, kvui::Slot([this] { AuswLabBatch(); }));
    // Input errors and database errors arrive as exceptions. When Guarded reports a failure, allow
    // is forced to false and the wizard stays on the page.
    wpAuswahl->OnChanging = [this](QObject *, bool &allow) {
        if (!kvui::Guarded([&] { auswahlChanging(allow); }))
            allow = false;
    };
    wpZuordnen->OnChanging = [this](QObject *, bool &allow) {
        if (!kvui::Guarded([&] { zuordnenChanging(allow); }))
            allow = false;
    };
    // The window closes with mrOk only when Assign went through; after an error it stays open with
    // the list as it is.
    wzLabordaten->OnLastAction = [this](QObject *) {
        if (kvui::Guarded([this] { Assign(); }))
            SetModalResult(mrOk);
    };
    resize(1180, 600);
    // Creates the one empty record that SetTour and SetBatchLab later edit. The fields must exist
    // by now, which is why CreateFields stands at the top of the constructor.
    memSetup.Open();
    memSetup.Append();
    memSetup.Post();
}

TfmProbenZuordnen::~TfmProbenZuordnen()
{
    // The data sources are detached first, so that the grid is no longer connected when memProben
    // closes.
    dsProben.SetDataSet(nullptr);
    dsSetup.SetDataSet(nullptr);
    memProben.Close();
    qProben.Close();
    // Only the window's own transaction is ended here. A caller's transaction stays open, since
    // its owner decides on commit or rollback.
    if (Transaction == &Tr)
        Tr.rollbackIfActive();
}

// Only the button for the side still to be chosen is shown: the laboratory file in tour mode, the
// tour otherwise. Bands and columns are then built for that mode.
void TfmProbenZuordnen::SetMode(bool twMode)
{
    TWMode = twMode;
    btnAuswLabBatch->setVisible(twMode);
    btnAuswTour->setVisible(!twMode);
    setWindowTitle(twMode ? QStringLiteral("Labordatei zuordnen") : QStringLiteral("Tour zuordnen"));
    setProperty("helpKeyword", QStringLiteral("proben_zuordnen"));
    // the bands and columns of the mode's view
    struct TCol {
        const char *Field;
        int Band;
    };
    // Band is the position in the band list built below, so the two must be changed together.
    // AART, for example, has band 3 here, which is "Probe".
    static const TCol twCols[] = {{"LFDNR", 0},  {"PDATUM", 1}, {"PZEIT", 1}, {"LIEF_MOLK", 2}, {"P_STATUS", 3},
                                  {"P_BKZ", 3},  {"P_BGR", 3},  {"PNR_TW", 3}, {"AART", 3},     {"BARCODE", 4},
                                  {"MMENGE", 5}, {"Z_Aktiv", 6}, {"Z_Status", 6}, {"Z_PNR", 6}};
    // The order of the entries is the order of the columns. AART has band 0 here, "Labordatei",
    // while Z_PNR has band 4, "Probe", because in this mode the partner is the tour sample.
    static const TCol labCols[] = {{"LFDNR", 0},  {"AART", 0},  {"BARCODE", 0}, {"PNR_LAB", 0}, {"Z_Aktiv", 1},
                                   {"Z_Status", 1}, {"PDATUM", 2}, {"PZEIT", 2},  {"LIEF_MOLK", 3}, {"P_STATUS", 4},
                                   {"P_BKZ", 4},  {"P_BGR", 4},  {"Z_PNR", 4},   {"MMENGE", 5}};
    QList<kvui::TkvGridBand> bands;
    if (twMode)
        for (const char *b : {"Tour", "Probenahme", "Lieferant", "Probe", "Barcode", "M-Menge", "Labordaten zuordnen"})
            bands << kvui::TkvGridBand{QString::fromUtf8(b)};
    else
        for (const char *b : {"Labordatei", "Tourenprobe zuordnen", "Probenahme", "Lieferant", "Probe", "M-Menge"})
            bands << kvui::TkvGridBand{QString::fromUtf8(b)};
    const QList<kvui::TkvColumn> all = kvui::GridColumns(ProbenFields);
    QList<kvui::TkvColumn> cols;
    // Copies the matching column from the field table and sets its band; a name missing from the
    // table adds nothing and raises no error. Every column becomes read-only except Z_Aktiv, which
    // gets the check box.
    const auto add = [&](const TCol &c) {
        for (kvui::TkvColumn col : all)
            if (col.FieldName == QLatin1String(c.Field)) {
                col.Band = c.Band;
                col.ReadOnly = col.FieldName != QLatin1String("Z_Aktiv");
                col.CheckBox = !col.ReadOnly;
                cols << col;
            }
    };
    if (twMode)
        for (const TCol &c : twCols)
            add(c);
    else
        for (const TCol &c : labCols)
            add(c);
    grProben->SetBands(bands);
    grProben->SetColumns(cols);
    // The position depends on the mode: Z_Aktiv is the twelfth entry in tour mode and the fifth in
    // the other. It can therefore be looked up only after SetColumns. The view does not take
    // ownership of a delegate, so the grid is passed as its parent and deletes it.
    const int zc = grProben->Model()->ColumnOfField(QStringLiteral("Z_Aktiv"));
    grProben->View()->setItemDelegateForColumn(zc, new TZAktivDelegate(grProben, grProben));
}

// Stores the tour's id and head data in the setup record and refreshes page 1. An id of 0 or less
// empties the tour side without running a statement.
void TfmProbenZuordnen::SetTour(int id)
{
    memSetup.Edit();
    memSetup.FieldByName(QStringLiteral("TOUR"))->SetValue(id > 0 ? QVariant(id) : QVariant());
    // Cleared before the query, so that a tour for which it returns no row does not keep the data
    // of the one chosen before.
    for (const char *n : {"MOLKEREI", "VPDATUM", "BPDATUM", "BATCH_TW", "TOUR_NR", "TOUR_S", "FAHRER", "FAHRZEUG", "PROBEN_TW"})
        memSetup.FieldByName(QString::fromLatin1(n))->Clear();
    if (id > 0) {
        // Started on demand; a transaction the caller has already started is used as it stands.
        if (!Transaction->active())
            Transaction->start();
        Statement q(db_, *Transaction, QStringLiteral("select MOLKEREI, VPDATUM, BPDATUM, BATCH_TW, TOUR_NR, TOUR_S, FAHRER, FAHRZEUG, "
                                                      "PROBEN_TW from KVP_I_TWAGEN_KOPF(:ID, 1)"));
        q.param(QStringLiteral("ID")).setInteger(id);
        q.execute();
        if (q.next())
            for (int i = 0; i < q.columnCount(); ++i)
                memSetup.FieldByName(q.column(i).name)->SetValue(q.field(i).isNull() ? QVariant() : q.field(i).value());
    }
    // PDATUM is not a column of the statement. It is composed from VPDATUM and BPDATUM, so this
    // must follow the copy loop, and it runs for an emptied tour as well.
    memSetup.FieldByName(QStringLiteral("PDATUM"))
        ->SetAsString(kvTourText::PDatumText(memSetup.FieldByName(QStringLiteral("VPDATUM"))->Value(),
                                              memSetup.FieldByName(QStringLiteral("BPDATUM"))->Value()));
    memSetup.Post();
    showSetup();
}

// Works like SetTour for the laboratory side and leaves the tour's fields alone, so the two can be
// called in either order.
void TfmProbenZuordnen::SetBatchLab(int id)
{
    memSetup.Edit();
    memSetup.FieldByName(QStringLiteral("BATCHLAB"))->SetValue(id > 0 ? QVariant(id) : QVariant());
    for (const char *n : {"BATCH_LABOR", "UDATUM", "BATCHLAB_AART"})
        memSetup.FieldByName(QString::fromLatin1(n))->Clear();
    if (id > 0) {
        if (!Transaction->active())
            Transaction->start();
        // The alias is needed because the loop below finds the target field by column name, and
        // the setup record calls it BATCHLAB_AART.
        Statement q(db_, *Transaction, QStringLiteral("select BATCH_LABOR, UDATUM, AART as BATCHLAB_AART from KVP_I_BATCH_KOPF(:ID,1)"));
        q.param(QStringLiteral("ID")).setInteger(id);
        q.execute();
        if (q.next())
            for (int i = 0; i < q.columnCount(); ++i)
                memSetup.FieldByName(q.column(i).name)->SetValue(q.field(i).isNull() ? QVariant() : q.field(i).value());
    }
    memSetup.Post();
    showSetup();
}

void TfmProbenZuordnen::showSetup()
{
    // The keys of Edits are field names. DisplayText is used instead of the raw value so that the
    // OnGetText handlers set in the constructor take effect.
    for (auto it = Edits.begin(); it != Edits.end(); ++it)
        it.value()->setText(memSetup.FieldByName(it.key())->DisplayText());
}

// Passes the current tour along to the selection. A result of 0 or less leaves the present
// laboratory file unchanged.
void TfmProbenZuordnen::AuswLabBatch()
{
    const int tour = memSetup.FieldByName(QStringLiteral("TOUR"))->AsInteger();
    if (const qintptr id = kvWindowMessages::Call(kvWindowMessages::TEntry::AuswLabBatch, 3, tour); id > 0)
        SetBatchLab(int(id));
}

void TfmProbenZuordnen::AuswTour()
{
    const TField *d = memSetup.FieldByName(QStringLiteral("UDATUM"));
    // The date of the laboratory file is passed as a whole day number, or 0 when there is no date.
    const qintptr day = d->IsNull() ? 0 : qintptr(kv::TDateTime::fromDate(d->AsDate()).value());
    if (const qintptr id = kvWindowMessages::Call(kvWindowMessages::TEntry::AuswTour, 3, day); id > 0)
        SetTour(int(id));
}

// Both ids are required, but the message names only the side the user chooses in this mode: with
// tour 12 given and no laboratory file, tour mode reports the missing file.
void TfmProbenZuordnen::auswahlChanging(bool &allow)
{
    allow = false;
    if (memSetup.FieldByName(QStringLiteral("TOUR"))->AsInteger() <= 0 ||
        memSetup.FieldByName(QStringLiteral("BATCHLAB"))->AsInteger() <= 0)
        RaiseInputError(TWMode ? QStringLiteral("Es wurde keine Labordatei ausgewählt.") : QStringLiteral("Es wurde keine Tour ausgewählt."));
    memProben.Close();
    // the list starts with every joinable row ticked
    if (!acZuordnen->isChecked()) {
        // Must happen before FillList, because FindPartners unticks all rows when the action is
        // unchecked. Coming back to page 1 and going on again therefore ticks the joinable rows
        // anew, even if they had been deactivated.
        acZuordnen->setChecked(true);
        acZuordnen->setText(QStringLiteral("Alle deaktivieren"));
        cbZuordnen->setChecked(true);
        cbZuordnen->setText(acZuordnen->text());
    }
    hvs_dbtools::RunWithWaitForm([this] { FillList(); });
    // Set last, so that an exception while the list is filled leaves the page change refused.
    allow = true;
}

// Loads the samples of the listed side into a memory table, because the partner columns and ticks
// have to be written per row. Each call rebuilds the list, and ticks set before are lost.
void TfmProbenZuordnen::FillList()
{
    if (!Transaction->active())
        Transaction->start();
    grProben->BeginUpdate();
    // The guard ends the grid's update on every way out, including an exception from a statement;
    // otherwise the grid would stay locked.
    const auto done = qScopeGuard([this] { grProben->EndUpdate(); });
    qProben.Close();
    qProben.SetSQL(kvProbenZuordnen::AssignListSQL(TWMode, memSetup.FieldByName(QStringLiteral("TOUR"))->AsInteger(),
                                                   memSetup.FieldByName(QStringLiteral("BATCHLAB"))->AsInteger()));
    qProben.Open();
    memProben.Close();
    // The order matters: the query must be open to supply its columns, the extra fields are added
    // before memProben opens, and the rows are loaded after that. The query can then be closed,
    // since the rows are held in memory.
    memProben.CreateFieldsFromDataSet(qProben);
    memProben.AddField(QStringLiteral("Z_PROBE"), ftInteger);
    memProben.AddField(QStringLiteral("Z_BARCODE_ID"), ftInteger);
    memProben.AddField(QStringLiteral("Z_BARCODE"), ftString, 8);
    memProben.AddField(QStringLiteral("Z_PNR"), ftInteger);
    memProben.AddField(QStringLiteral("Z_Status"), ftInteger);
    memProben.AddField(QStringLiteral("Z_Aktiv"), ftSmallint);
    memProben.Open();
    memProben.LoadFromDataSet(qProben);
    qProben.Close();
    kvui::ApplyToFields(ProbenFields, memProben);
    // The fields of memProben are created in this method, so the search box and the text handlers
    // are attached here and not in the constructor as for memSetup.
    sbProben.AssignFields(&memProben);
    memProben.FieldByName(QStringLiteral("Z_Status"))->OnGetText = [](TField &f, QString &text, bool) {
        text = f.IsNull() ? QString() : kvProbenZuordnen::ZStatusText(f.AsInteger());
    };
    kvFieldKeys::ShowStatusTexts(memProben.FieldByName(QStringLiteral("P_STATUS")));
    memProben.FieldByName(QStringLiteral("AART"))->OnGetText = [](TField &f, QString &text, bool) {
        text = f.IsNull() ? QString() : kvConstPWert::MaskText(f.AsLargeInt());
    };
    // Comes last because it works on the loaded rows and writes the added columns.
    FindPartners();
}

// Needs a filled memProben. Besides the two ids it passes the analysis mask of the laboratory
// file, which SetBatchLab has put into the setup record.
void TfmProbenZuordnen::FindPartners()
{
    kvProbenZuordnen::FindPartners(db_, *Transaction, memProben, TWMode, memSetup.FieldByName(QStringLiteral("TOUR"))->AsInteger(),
                                   memSetup.FieldByName(QStringLiteral("BATCHLAB"))->AsInteger(),
                                   memSetup.FieldByName(QStringLiteral("BATCHLAB_AART"))->AsLargeInt());
    // a list opened with "Alle aktivieren" unchecked starts unticked
    if (!acZuordnen->isChecked())
        kvProbenZuordnen::SetAllActive(memProben, false);
}

// The caption names what the next click does, so after activating all rows it reads "Alle
// deaktivieren". Without an open list just the action and the box are changed.
void TfmProbenZuordnen::SetAllActive(bool on)
{
    acZuordnen->setChecked(on);
    acZuordnen->setText(on ? QStringLiteral("Alle deaktivieren") : QStringLiteral("Alle aktivieren"));
    cbZuordnen->setChecked(on);
    cbZuordnen->setText(acZuordnen->text());
    if (memProben.Active()) {
        // Posts a row still being edited before the other rows are changed, so that its pending
        // tick is not written over the new state afterwards.
        memProben.CheckBrowseMode();
        kvProbenZuordnen::SetAllActive(memProben, on);
    }
}

void TfmProbenZuordnen::zuordnenChanging(bool &allow)
{
    allow = false;
    // A tick just made may still be in an unposted edit. Without posting it first, a single ticked
    // row could be counted as 0 and the step refused.
    memProben.CheckBrowseMode();
    Aktiv = kvProbenZuordnen::CountActive(memProben);
    if (Aktiv == 0)
        RaiseInputError(QStringLiteral("Es wurden keine Labordaten zugeordnet."));
    allow = true;
}

// Posts a pending edit itself, as it is public and may be called without the page check. An
// exception passes to OnLastAction, which then does not close the window.
void TfmProbenZuordnen::Assign()
{
    memProben.CheckBrowseMode();
    hvs_dbtools::RunWithWaitForm([this] { kvProbenZuordnen::Assign(db_, *Transaction, memProben, TWMode, job_); });
}

namespace fm_ProbenZuordnen {

bool Execute(int tourId, int batchLabId, bool twMode, kv::fb::Transaction *transaction)
{
    // Without a caller's transaction the database comes from dmDB, so one of the two must exist.
    // Otherwise no window opens and the result is false, the same as for a cancelled one.
    if (!dmDB && !transaction)
        return false;
    // The database is taken from the given transaction, so that the statements and their
    // transaction belong to the same connection.
    kv::fb::Database &db = transaction ? transaction->database() : dmDB->db;
    return hvs_tools::ShowModalAndFree<TfmProbenZuordnen>(
               [&](TfmProbenZuordnen &f) {
                   // The mode is set first, then the known sides are loaded. An id of 0 leaves its
                   // side empty for the user to choose on page 1.
                   f.SetMode(twMode);
                   if (tourId > 0)
                       f.SetTour(tourId);
                   if (batchLabId > 0)
                       f.SetBatchLab(batchLabId);
               },
               nullptr, db, dmDB ? dmDB->GetAnmeldung(1) : 0, transaction) == mrOk;
}

} // namespace fm_ProbenZuordnen
