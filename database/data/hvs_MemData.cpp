/*
 * Keeps a second memory table in step with the open one, matching rows by RecId, so that a field
 * can be compared with its posted value. Opening builds this copy when the option is set, posting
 * and deleting change it after the base class has done its work, and closing drops it. Loading
 * opens both datasets if needed and returns the source to its record.
 */
#include "database/data/hvs_MemData.h"

#include <QScopeGuard>

// The shadow is not moved here, so the comparison uses the row it stands on; without an open
// shadow or a field of that name the answer is false.
bool ThvsMemTableShadow::FieldUnchanged(const TField &field) const
{
    if (!data_ || !data_->Active())
        return false;
    const TField *other = data_->FindField(field.FieldName());
    if (!other)
        return false;
    const QVariant a = field.Value(), b = other->Value();
    // NULL against NULL counts as unchanged, NULL against 5 as changed.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return TField::SameValue(a, b);
}

ThvsMemTable::ThvsMemTable() : shadow_(*this) {}

ThvsMemTable::~ThvsMemTable()
{
    // Must run here, while shadow_ exists and virtual calls still reach this class's overrides.
    CloseForDestroy();
}

void ThvsMemTable::SetShadowTable(bool on)
{
    if (!Active())
        shadowTable_ = on;
}

void ThvsMemTable::EmptyTextsToNull()
{
    for (int i = 0; i < FieldCount(); ++i) {
        TField *f = Fields(i);
        if (f->IsStringField() && f->FieldKind() == fkData && !f->IsNull() && f->AsString().isEmpty())
            f->Clear();
    }
}

void ThvsMemTable::InternalPost()
{
    EmptyTextsToNull();
    TMemData::InternalPost();
    TMemData *sh = shadow_.data_.get();
    if (!sh)
        return;
    const int recNo = sh->GetRecNoByFieldValue(RecIdField()->Value(), RecIdName());
    if (recNo < 0) {
        sh->Append();
    } else {
        sh->SetRecNo(recNo);
        sh->Edit();
    }
    for (int i = 0; i < sh->FieldCount(); ++i) {
        TField *to = sh->Fields(i);
        if (to->FieldKind() != fkData)
            continue;
        if (TField *from = FindField(to->FieldName()))
            to->SetValue(from->Value());
    }
    sh->Post();
}

void ThvsMemTable::InternalDelete()
{
    // Read before the base delete, since afterwards the record is no longer the current one.
    const QVariant recId = RecIdField()->Value();
    TMemData::InternalDelete();
    TMemData *sh = shadow_.data_.get();
    if (!sh)
        return;
    const int recNo = sh->GetRecNoByFieldValue(recId, RecIdName());
    if (recNo > 0) {
        sh->SetRecNo(recNo);
        sh->Delete();
    }
}

void ThvsMemTable::InternalOpen()
{
    TMemData::InternalOpen();
    shadow_.data_.reset();
    if (!shadowTable_)
        return;
    auto sh = std::make_unique<TMemData>();
    sh->CreateFieldsFromDataSet(*this, true);   // calculated values are kept as plain values
    // The shadow's RecId is filled from the table's, so it must accept the write.
    sh->RecIdField()->ReadOnly = false;
    sh->Open();
    shadow_.data_ = std::move(sh);
}

void ThvsMemTable::InternalClose()
{
    if (shadow_.data_) {
        shadow_.data_->Close();
        shadow_.data_.reset();
    }
    TMemData::InternalClose();
}

void ThvsMemTable::LoadFromDataSet(TDataSet &source, int mode, bool disableControls)
{
    if (&source == this)
        return;
    if (disableControls)
        source.DisableControls();
    TBookmark mark = 0;
    // Holds mark by reference and so sees the bookmark taken later; if opening the source throws,
    // mark is still 0 and only the controls are restored.
    const auto restore = qScopeGuard([&] {
        if (mark && source.BookmarkValid(mark) && !source.IsEmpty())
            source.GotoBookmark(mark);
        if (disableControls)
            source.EnableControls();
    });
    if (source.Active())
        source.CheckBrowseMode();
    else
        source.Open();
    mark = source.GetBookmark();
    if (Active())
        CheckBrowseMode();
    else
        Open();
    SetFiltered(false);
    if (mode == 0)
        CopyFromDataSet(source);
    else if (mode == 1)
        TMemData::LoadFromDataSet(source);
}
