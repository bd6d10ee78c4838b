/*
 * Adds a numbered identity field to an in-memory dataset and copies structure and rows from other
 * datasets. A full copy closes the table, drops the fields except the identity, creates fields
 * from the source, opens and then loads row by row. New rows and loaded rows draw their number
 * from the same counter, nextRecId_, which InternalClose sets back to 1.
 */
#include "platform/data/kv_memdata.h"

TMemData::TMemData()
{
    recId_ = AddField(RecIdName(), ftInteger);
    recId_->ReadOnly = true;
    recId_->Visible = false;
}

TMemData::~TMemData()
{
    // Virtual calls made in the base destructor no longer reach this class, so the table closes
    // here.
    CloseForDestroy();
}

void TMemData::DestroyFields() { RemoveFieldsExcept(recId_); }

void TMemData::CreateFields()
{
    // The record identity is ours; a source's RecId definition is not copied.
    auto &defs = FieldDefs();
    defs.erase(std::remove_if(defs.begin(), defs.end(),
                              [](const TFieldDef &d) { return d.Name.compare(RecIdName(), Qt::CaseInsensitive) == 0; }),
               defs.end());
    TDataSet::CreateFields();
}

void TMemData::InitRecord()
{
    SetFieldRaw(recId_, nextRecId_++);
    TDataSet::InitRecord();
}

TLoadedValues TMemData::AddLoadedRow()
{
    TLoadedValues values = AddLoadedRecord();
    values.Put(recId_->Index(), [this] { return QVariant(nextRecId_++); });
    return values;
}

void TMemData::InternalClose()
{
    nextRecId_ = 1;
}

void TMemData::CreateFieldsFromDataSet(const TDataSet &source, bool calculatedAsData)
{
    if (Active())
        Close();
    DestroyFields();
    CreateFieldsFrom(source, calculatedAsData);
}

void TMemData::CopyFromDataSet(TDataSet &source)
{
    CreateFieldsFromDataSet(source);
    Open();
    LoadFromDataSet(source);
}

void TMemData::LoadFromDataSet(TDataSet &source)
{
    if (&source == this)
        return;
    if (!Active())
        Open();
    struct Pair { TField *to; TField *from; };
    // Names are resolved once; the row loop then works on field pointers.
    std::vector<Pair> pairs;
    for (int i = 0; i < FieldCount(); ++i) {
        TField *f = Fields(i);
        if (f == recId_ || f->FieldKind() != fkData)
            continue;
        if (TField *sf = source.FindField(f->FieldName()))
            pairs.push_back({f, sf});
    }
    DisableControls();
    source.DisableControls();
    // The former state is put back on both exits, so a load nested in another leaves the outer one
    // loading.
    const bool wasLoading = Loading();
    SetLoading(true);
    try {
        source.First();
        while (!source.Eof()) {
            Append();
            for (const Pair &p : pairs)
                p.to->SetValue(p.from->Value());
            Post();
            source.Next();
        }
    } catch (...) {
        SetLoading(wasLoading);
        // A row that failed between Append and Post is still being edited; rows posted before it
        // stay.
        if (IsEditState(State()))
            Cancel();
        source.EnableControls();
        EnableControls();
        throw;
    }
    SetLoading(wasLoading);
    source.EnableControls();
    EnableControls();
}

int TMemData::GetRecNoByFieldValue(const QVariant &value, const QString &fieldName)
{
    if (!Active())
        return -1;
    // The index counts from 0: a hit in the first row returns 1.
    const int i = FindRecordIndex({FieldByName(fieldName)}, {value}, 0);
    return i < 0 ? -1 : i + 1;
}

void TMemData::EmptyTable()
{
    CheckActive();
    if (IsEditState(State()))
        Cancel();
    ClearRows();
    DataEvent(deDataSetChange, nullptr);
}
