/*
 * Edits one database table inside the form's own transaction, either as a single record in editor
 * rows or as many rows in a grid. ensureTable opens the dataset on first use and connects it to
 * the shared data source, through which the controls and the change link see it. Posting runs
 * through post(), which takes over the typed values and checks them before the row is written;
 * grid mode moves these checks into the dataset's own events. In record mode saving and deleting
 * commit at once, while in grid mode the transaction stays open until OK or ApplyRecord commits it
 * or a cancel rolls it back.
 */
#include "foundation/ui/kvMasterDataForm.h"

#include "foundation/ui/HVS_StrDlg.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_error.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_msgdlg.h"
#include "platform/ui/kv_pendingedits.h"

#include <QAction>
#include <QScopeGuard>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

// Builds the window without opening the table, so the actions have to cope with a null table_
// until ensureTable has run. The field table is kept by reference and must outlive the form.
TkvMasterDataForm::TkvMasterDataForm(kv::fb::Database &db, const TkvTableDef &tableDef,
                                     const kvui::TkvFieldTable &fields, QWidget *owner)
    : TfmLeer(owner), tr_(db, this, QStringLiteral("Tr")), db_(db), tableDef_(tableDef), fields_(fields)
{
    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actNew_ = toolBar_->addAction(QStringLiteral("&Neu"));
    actSave_ = toolBar_->addAction(QStringLiteral("&Speichern"));
    actCancel_ = toolBar_->addAction(QStringLiteral("&Verwerfen"));
    actDelete_ = toolBar_->addAction(QStringLiteral("&Löschen"));
    connect(actNew_, &QAction::triggered, this, kvui::Slot([this] { NewRecord(); }));
    connect(actSave_, &QAction::triggered, this, kvui::Slot([this] { SaveRecord(); }));
    connect(actCancel_, &QAction::triggered, this, kvui::Slot([this] { CancelRecord(); }));
    connect(actDelete_, &QAction::triggered, this, kvui::Slot([this] { DeleteRecord(); }));

    // the actions follow the dataset: saving and discarding while a record is changed, a new record
    // and deleting while none is; in the grid mode a new row and deleting always, as leaving a
    // row posts it
    auto editing = [this] { return table_ && IsEditState(table_->State()); };
    actions_ = new kvui::TkvActionList(this);
    actions_->Add(actNew_, [this, editing] { return table_ && table_->Active() && (GridMode() || !editing()); });
    actions_->Add(actSave_, editing);
    actions_->Add(actCancel_, editing);
    actions_->Add(actDelete_, [this, editing] {
        if (GridMode())
            return table_->Active() && (editing() || !table_->IsEmpty());
        return table_ && !editing() && CurrentId() != 0;
    });

    rowsPanel_ = new QWidget(this);
    rows_ = kvui::BuildEditorRows(fields_, &source_, rowsPanel_);
    rowsPanel_->setLayout(rows_.Layout);
    rows_.Layout->setContentsMargins(0, 0, 0, 0);

    // a typed change of the table marks the window as modified
    struct ChangeLink : TDataLink {
        TkvMasterDataForm *form;
        void RecordChanged(TField *field) override
        {
            // A notice without a field is not counted as a change of a value, nor is one that
            // arrives while a record is being loaded or outside an edit state.
            if (field && !form->Loading() && IsEditState(DataSet()->State()))
                form->SetModified(true);
        }
    };
    auto link = std::make_unique<ChangeLink>();
    // The link holds a plain pointer back to the form; this works because the form owns the link
    // and drops it first in its destructor.
    link->form = this;
    link->SetDataSource(&source_);
    changes_ = std::move(link);
    // text typed anywhere in the window (a field, a detail grid's cell) is a change at its first key
    kvui::OnTyped(this, [this] {
        if (!Loading())
            SetModified(true);
    });

    btnOK_ = new QPushButton(QStringLiteral("OK"), this);
    btnOK_->setToolTip(QStringLiteral("Speichern & Schließen"));
    btnOK_->setDefault(true);
    btnAbbrechen_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnUebernehmen_ = new QPushButton(QStringLiteral("Ü&bernehmen"), this);
    btnUebernehmen_->setVisible(false);
    BindModalResult(btnOK_, mrOk);
    BindModalResult(btnAbbrechen_, mrCancel);
    connect(btnUebernehmen_, &QPushButton::clicked, this, kvui::Slot([this] { ApplyRecord(); }));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnAbbrechen_);
    buttons->addWidget(btnUebernehmen_);
    lay_ = new QVBoxLayout(this);
    // As the layout's menu bar the tool bar takes no item index, so index 0 is the first place
    // below it and headers_ can start at 0.
    lay_->setMenuBar(toolBar_);
    lay_->addWidget(rowsPanel_);
    stretch_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    lay_->addItem(stretch_);
    lay_->addLayout(buttons);
    // The height grows with the field table: five editors give 120 + 32 * 5 = 280.
    resize(420, 120 + 32 * int(rows_.Editors().size()));
}

// Headers keep the order of their calls: the first goes to index 0, the second to index 1, and
// each pushes the rows further down. The count is shared with the layout overload.
void TkvMasterDataForm::AddHeader(QWidget *widget) { lay_->insertWidget(headers_++, widget); }

void TkvMasterDataForm::AddHeader(QLayout *row) { lay_->insertLayout(headers_++, row); }

void TkvMasterDataForm::SetRowsArea(QWidget *area)
{
    // the rows' panel may have moved into the area already
    int at = lay_->indexOf(rowsPanel_);
    // Only the layout item is deleted; the panel itself lives on and can be placed inside the new
    // area. When the panel has already left the layout, the position right after the headers is
    // where it stood.
    if (at >= 0)
        delete lay_->takeAt(at);
    else
        at = headers_;
    lay_->insertWidget(at, area, 1);
}

// Inserting before the stretch keeps the widgets in call order and leaves the free space between
// them and the buttons.
void TkvMasterDataForm::AddBelowRows(QWidget *widget) { lay_->insertWidget(lay_->indexOf(stretch_), widget); }

TkvMasterDataForm::~TkvMasterDataForm()
{
    // The order matters: the change link goes first so that no notice reaches a form being
    // destroyed, then grid and source let go of the dataset, and the dataset is freed before its
    // transaction is rolled back.
    changes_.reset();
    if (grid_)
        grid_->SetDataSource(nullptr);
    source_.SetDataSet(nullptr);
    table_.reset();
    tr_.rollbackIfActive();
}

TDataSet &TkvMasterDataForm::Table() const
{
    if (!table_)
        throw kv::Exception(QStringLiteral("%1: keine Tabelle geöffnet").arg(tableDef_.Table));
    return *table_;
}

TDataSet &TkvMasterDataForm::OpenTable()
{
    ensureTable();
    return *table_;
}

void TkvMasterDataForm::ensureTable()
{
    if (table_)
        return;
    // The field table is applied to the opened dataset before the source is connected, so the
    // bound controls first see fields that are already set up. Later calls return at once and keep
    // the same dataset.
    table_ = CreateTable();
    table_->Open();
    kvui::ApplyToFields(fields_, *table_);
    source_.SetDataSet(table_.get());
}

// Gives 0 for a table not opened, a missing key field and a NULL key alike, so callers can treat 0
// as "nothing stored".
qint64 TkvMasterDataForm::CurrentId() const
{
    if (!table_ || !table_->Active())
        return 0;
    TField *key = table_->FindField(tableDef_.Key);
    return key && !key->IsNull() ? key->AsLargeInt() : 0;
}

void TkvMasterDataForm::OpenRecord(qint64 id)
{
    ensureTable();
    // Pending changes are dropped here without a question; a caller who wants to keep them has to
    // post first.
    if (IsEditState(table_->State()))
        table_->Cancel();
    if (id == 0) {
        NewRecord();
        return;
    }
    {
        // Checks first that the key exists, as giving an unknown key to the appended row would not
        // by itself tell the user that the record is missing. Table and key names cannot be SQL
        // parameters, so they pass through checkedIdentifier, while the id is bound.
        kv::fb::Statement q(db_, tr_, QStringLiteral("select count(*) from %1 where %2 = :ID")
                                         .arg(kv::fb::checkedIdentifier(tableDef_.Table), kv::fb::checkedIdentifier(tableDef_.Key)));
        q.param(QStringLiteral("ID")).setBigInt(id);
        if (q.scalar().toInt() == 0)
            throw kv::Exception(QStringLiteral("Datensatz %1 nicht gefunden").arg(id));
    }
    // the table dataset reads the stored row when its key is given
    SetLoading(true);
    // The guard ends the loading state even when reading the row raises; otherwise later typing
    // would no longer mark the window as modified.
    const auto loaded = qScopeGuard([this] { SetLoading(false); });
    table_->Append();
    table_->FieldByName(tableDef_.Key)->SetAsLargeInt(id);
    actions_->UpdateActions();
}

void TkvMasterDataForm::OpenGrid(const QString &orderBy)
{
    // From this assignment on GridMode() is true, which changes what post, SaveRecord,
    // CancelRecord and DeleteRecord do.
    grid_ = new kvui::TkvGrid(this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->SetColumns(kvui::GridColumns(fields_));
    rowsPanel_->hide();
    SetRowsArea(grid_);
    // a grid discards a row's changes with Escape; the tool bar shows pictures as the other grids' do
    actCancel_->setVisible(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ensureTable();
    // posts of the grid (leaving a row) are checked and refused like those of the actions
    table_->BeforePost = [this](TDataSet &t) {
        kvui::CheckRequired(fields_, t);
        Validate();
    };
    // A duplicate key is reported and the post aborted, so the row stays as typed. For other
    // errors the action is left as the dataset passed it in.
    table_->OnPostError = [this](TDataSet &, const std::exception &e, TDataAction &action) {
        if (const auto *fb = dynamic_cast<const kv::fb::Error *>(&e); fb && kv::fb::isUniqueViolation(*fb)) {
            HandleDuplicateKey();
            action = daAbort;
        }
    };
    LoadRows(*table_, orderBy);
    // Connected only after LoadRows, so the grid is not attached while the rows are still being
    // filled in.
    grid_->SetDataSource(&source_);
    SetApplyButton(true);
    // the window opens with the cursor in its rows, not on a button made before them
    grid_->setFocus();
}

void TkvMasterDataForm::NewRecord()
{
    ensureTable();
    // A changed record is saved first: in record mode that commits it, in grid mode it is only
    // posted. If the save is refused, the exception leaves before Append and the user stays on the
    // old record.
    if (IsEditState(table_->State()))
        SaveRecord();
    table_->Append();
    InitRecord(*table_);
    if (grid_)
        grid_->setFocus();
    else if (!rows_.Editors().isEmpty())
        rows_.Editors().first()->setFocus();
    actions_->UpdateActions();
}

void TkvMasterDataForm::InsertRecord(const std::function<void(TDataSet &)> &values)
{
    ensureTable();
    TDataSet &t = *table_;
    // Posts what is pending before appending, so a refusal of the older row is raised before the
    // new one exists.
    post();
    t.Append();
    // If a default, the callback or the post raises, the half-made row is still in dsInsert and is
    // cancelled. After a successful post the guard is dismissed.
    auto drop = qScopeGuard([&t] {
        if (t.State() == dsInsert)
            t.Cancel();
    });
    InitRecord(t);
    if (values)
        values(t);
    post();
    drop.dismiss();
    actions_->UpdateActions();
}

void TkvMasterDataForm::post()
{
    TDataSet &t = Table();
    if (!IsEditState(t.State()))
        return;
    // Brings text still standing in the bound editors into the record; without it the checks below
    // would judge the old values.
    t.UpdateRecord();
    if (GridMode()) {
        t.Post(); // the table's own checks (OpenGrid)
        return;
    }
    kvui::CheckRequired(fields_, t);
    Validate();
    try {
        t.Post();
    } catch (const kv::fb::Error &e) {
        if (!kv::fb::isUniqueViolation(e))
            throw;
        // The user has already seen the message, so EAbort only stops the caller, such as the
        // commit in SaveRecord. Other database errors are passed on unchanged.
        HandleDuplicateKey();
        throw kv::EAbort();
    }
}

void TkvMasterDataForm::SetModified(bool on)
{
    if (modified_ == on)
        return;
    modified_ = on;
    // Only with the apply button do actions depend on modified_, so the plain record mode needs no
    // refresh here.
    if (applyMode_)
        actions_->UpdateActions();
    ModifiedChanged();
}

void TkvMasterDataForm::SetApplyButton(bool on)
{
    applyMode_ = on;
    btnUebernehmen_->setVisible(on);
    if (!on)
        return;
    // The action list works on QAction objects, so two actions that are shown nowhere stand in for
    // the buttons and pass their enabled state on through the changed signal.
    auto *ok = new QAction(this);
    auto *apply = new QAction(this);
    connect(ok, &QAction::changed, btnOK_, [this, ok] { btnOK_->setEnabled(ok->isEnabled()); });
    connect(apply, &QAction::changed, btnUebernehmen_, [this, apply] { btnUebernehmen_->setEnabled(apply->isEnabled()); });
    actions_->Add(ok, [this] { return modified_; });
    actions_->Add(apply, [this] { return modified_; });
    actions_->UpdateActions();
}

void TkvMasterDataForm::PostEdit()
{
    if (table_)
        post();
}

void TkvMasterDataForm::CancelEdit()
{
    // The key is read before Cancel and the rollback, because afterwards the dataset may no longer
    // stand on this record. With 0 there is no stored record to show again.
    const qint64 id = CurrentId();
    if (table_ && IsEditState(table_->State()))
        table_->Cancel();
    tr_.rollbackIfActive();
    if (id != 0)
        OpenRecord(id);
    SetModified(false);
}

void TkvMasterDataForm::PostAllEdits()
{
    // the window's own posts keep their order and checks; whatever they leave pending (a detail
    // row typed last) is posted after them
    kvui::CommitOpenEditors(this);
    PostEdit();
    kvui::PostPendingEdits(this);
}

void TkvMasterDataForm::ApplyRecord()
{
    PostAllEdits();
    if (tr_.active()) {
        // Retaining keeps the transaction usable for the datasets still open in the window. If the
        // commit raises, modified_ stays set and the changes can still be applied or discarded.
        tr_.commitRetaining();
        committed_ = true;
    }
    SetModified(false);
    actions_->UpdateActions();
}

void TkvMasterDataForm::SaveRecord()
{
    kvui::CommitOpenEditors(this);
    // Calls post() directly, so a window's PostEdit override does not run here; its other bound
    // datasets are reached by PostPendingEdits.
    post();
    kvui::PostPendingEdits(this);
    if (!GridMode() && tr_.active()) {
        tr_.commit();
        committed_ = true;
    }
    actions_->UpdateActions();
}

void TkvMasterDataForm::CancelRecord()
{
    if (table_ && IsEditState(table_->State()))
        table_->Cancel();
    if (!GridMode())
        tr_.rollbackIfActive();
    actions_->UpdateActions();
}

void TkvMasterDataForm::deleteRow()
{
    TDataSet &t = Table();
    // A row never posted has nothing to delete in the database, so it is dropped without a
    // question and without marking the window as modified.
    if (t.State() == dsInsert) {
        t.Cancel();
        return;
    }
    if (t.IsEmpty())
        return;
    ConfirmOrAbort(DeleteQuestion());
    if (IsEditState(t.State()))
        t.Cancel();
    t.Delete();
    // The deletion is not committed yet, so the window has to count as changed for OK to be
    // enabled and Cancel to ask.
    SetModified(true);
}

void TkvMasterDataForm::DeleteRecord()
{
    if (GridMode()) {
        deleteRow();
        actions_->UpdateActions();
        return;
    }
    const qint64 id = CurrentId();
    if (id == 0)
        return;
    ConfirmOrAbort(DeleteQuestion());
    TDataSet &t = Table();
    if (IsEditState(t.State()))
        t.Cancel();
    // Cancelling may have taken the record out of the dataset, so the key is compared again before
    // Delete. If another row or none is current, the statement deletes by the id noted at the
    // start.
    if (!t.IsEmpty() && CurrentId() == id) {
        t.Delete();
    } else {
        kv::fb::Statement q(db_, tr_, QStringLiteral("delete from %1 where %2 = :ID")
                                         .arg(kv::fb::checkedIdentifier(tableDef_.Table), kv::fb::checkedIdentifier(tableDef_.Key)));
        q.param(QStringLiteral("ID")).setBigInt(id);
        q.execute();
    }
    if (tr_.active()) {
        tr_.commit();
        committed_ = true;
    }
    RecordDeleted();
}

void TkvMasterDataForm::DiscardChanges()
{
    // A "No" raises, so CancelEdit is reached only after a "Yes".
    ConfirmOrAbort(QStringLiteral("Änderungen verwerfen!"));
    CancelEdit();
}

void TkvMasterDataForm::HandleDuplicateKey()
{
    kvui::MessageDlg(QStringLiteral("Dieser Satz ist schon vorhanden"), kvui::TMsgDlgType::Error, kvui::mbOK, kvui::mbOK);
}

void TkvMasterDataForm::DoCloseQuery(bool &canClose)
{
    TfmLeer::DoCloseQuery(canClose);
    // The question comes last in the condition and is asked only for a cancelled, modified window
    // in apply mode. OK and windows without the apply button close without it.
    if (canClose && applyMode_ && ModalResult() == mrCancel && modified_ &&
        !HVS_Str::YesNoQuestion(QStringLiteral("Änderungen verwerfen!"), true))
        canClose = false;
}

void TkvMasterDataForm::DoClose()
{
    TfmLeer::DoClose();
    if (ModalResult() == mrOk) {
        PostAllEdits();
        // a failing commit leaves the transaction active and the window open with its data
        if (tr_.active()) {
            tr_.commit();
            committed_ = true;
        }
        SetModified(false);
    } else {
        // Each result other than mrOk ends here and rolls back; what ApplyRecord or SaveRecord
        // committed earlier stays stored.
        if (table_ && IsEditState(table_->State()))
            table_->Cancel();
        tr_.rollbackIfActive();
    }
}
