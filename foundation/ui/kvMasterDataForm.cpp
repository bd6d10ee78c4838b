#include "foundation/ui/kvMasterDataForm.h"

#include "foundation/ui/HVS_StrDlg.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_error.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_msgdlg.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

TkvMasterDataForm::TkvMasterDataForm(kv::fb::Database &db, const TkvTableSpec &spec,
                                     const kvui::TkvFieldTable &fields, QWidget *owner)
    : TfmLeer(owner), Tr(db), db_(db), spec_(spec), fields_(fields)
{
    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actNew = toolBar_->addAction(QStringLiteral("&Neu"));
    actSave = toolBar_->addAction(QStringLiteral("&Speichern"));
    actCancel = toolBar_->addAction(QStringLiteral("&Verwerfen"));
    actDelete = toolBar_->addAction(QStringLiteral("&Löschen"));
    connect(actNew, &QAction::triggered, this, kvui::Slot([this] { NewRecord(); }));
    connect(actSave, &QAction::triggered, this, kvui::Slot([this] { SaveRecord(); }));
    connect(actCancel, &QAction::triggered, this, kvui::Slot([this] { CancelRecord(); }));
    connect(actDelete, &QAction::triggered, this, kvui::Slot([this] { DeleteRecord(); }));

    // the actions follow the dataset: saving and discarding while a record is changed, a new record
    // and deleting while none is
    auto editing = [this] { return table_ && IsEditState(table_->State()); };
    actions_ = new kvui::TkvActionList(this);
    actions_->Add(actNew, [this, editing] { return table_ && table_->Active() && !editing(); });
    actions_->Add(actSave, editing);
    actions_->Add(actCancel, editing);
    actions_->Add(actDelete, [this, editing] { return table_ && !editing() && CurrentId() != 0; });

    Rows = kvui::BuildEditorRows(fields_, &Source, this);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    BindModalResult(btnOK, mrOk);
    BindModalResult(btnAbbrechen, mrCancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbbrechen);
    auto *lay = new QVBoxLayout(this);
    lay->setMenuBar(toolBar_);
    lay->addLayout(Rows.Layout);
    lay->addStretch();
    lay->addLayout(buttons);
    resize(420, 120 + 32 * int(Rows.Editors().size()));
}

TkvMasterDataForm::~TkvMasterDataForm()
{
    Source.SetDataSet(nullptr);
    table_.reset();
    Tr.rollbackIfActive();
}

TDataSet &TkvMasterDataForm::Table() const
{
    if (!table_)
        throw kv::Exception(QStringLiteral("%1: keine Tabelle geöffnet").arg(spec_.Table));
    return *table_;
}

void TkvMasterDataForm::ensureTable()
{
    if (table_)
        return;
    table_ = CreateTable();
    table_->Open();
    kvui::ApplyToFields(fields_, *table_);
    Source.SetDataSet(table_.get());
}

qint64 TkvMasterDataForm::CurrentId() const
{
    if (!table_ || !table_->Active())
        return 0;
    TField *key = table_->FindField(spec_.Key);
    return key && !key->IsNull() ? key->AsLargeInt() : 0;
}

void TkvMasterDataForm::OpenRecord(qint64 id)
{
    ensureTable();
    if (IsEditState(table_->State()))
        table_->Cancel();
    if (id == 0) {
        NewRecord();
        return;
    }
    {
        kv::fb::Statement q(db_, Tr, QStringLiteral("select count(*) from %1 where %2 = :ID")
                                         .arg(kv::fb::checkedIdentifier(spec_.Table), kv::fb::checkedIdentifier(spec_.Key)));
        q.param(QStringLiteral("ID")).setBigInt(id);
        if (q.scalar().toInt() == 0)
            throw kv::Exception(QStringLiteral("Datensatz %1 nicht gefunden").arg(id));
    }
    // the table dataset reads the stored row when its key is given
    table_->Append();
    table_->FieldByName(spec_.Key)->SetAsLargeInt(id);
    actions_->UpdateActions();
}

void TkvMasterDataForm::NewRecord()
{
    ensureTable();
    if (IsEditState(table_->State()))
        SaveRecord();
    table_->Append();
    InitRecord(*table_);
    if (!Rows.Editors().isEmpty())
        Rows.Editors().first()->setFocus();
    actions_->UpdateActions();
}

void TkvMasterDataForm::post()
{
    TDataSet &t = Table();
    if (!IsEditState(t.State()))
        return;
    t.UpdateRecord();
    kvui::CheckRequired(fields_, t);
    Validate();
    try {
        t.Post();
    } catch (const kv::fb::Error &e) {
        if (!kv::fb::isUniqueViolation(e))
            throw;
        HandleDuplicateKey();
        throw kv::EAbort();
    }
}

void TkvMasterDataForm::SaveRecord()
{
    post();
    Tr.commitIfActive();
    actions_->UpdateActions();
}

void TkvMasterDataForm::CancelRecord()
{
    if (table_ && IsEditState(table_->State()))
        table_->Cancel();
    Tr.rollbackIfActive();
    actions_->UpdateActions();
}

void TkvMasterDataForm::DeleteRecord()
{
    const qint64 id = CurrentId();
    if (id == 0 || !HVS_Str::YesNoQuestion(QStringLiteral("Datensatz löschen?"), true))
        return;
    TDataSet &t = Table();
    if (IsEditState(t.State()))
        t.Cancel();
    if (!t.IsEmpty() && CurrentId() == id) {
        t.Delete();
    } else {
        kv::fb::Statement q(db_, Tr, QStringLiteral("delete from %1 where %2 = :ID")
                                         .arg(kv::fb::checkedIdentifier(spec_.Table), kv::fb::checkedIdentifier(spec_.Key)));
        q.param(QStringLiteral("ID")).setBigInt(id);
        q.execute();
    }
    Tr.commitIfActive();
    SetModalResult(mrOk);
}

void TkvMasterDataForm::HandleDuplicateKey()
{
    kvui::MessageDlg(QStringLiteral("Dieser Satz ist schon vorhanden"), kvui::TMsgDlgType::Error, kvui::mbOK, kvui::mbOK);
}

void TkvMasterDataForm::DoClose()
{
    TfmLeer::DoClose();
    if (ModalResult() == mrOk) {
        if (table_)
            post();
        Tr.commitIfActive();
    } else {
        if (table_ && IsEditState(table_->State()))
            table_->Cancel();
        Tr.rollbackIfActive();
    }
}
