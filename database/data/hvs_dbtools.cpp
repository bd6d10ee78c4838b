/*
 * Wraps common dataset steps so that callers need not check the state first: reopening always
 * closes and opens again, while opening leaves an active dataset alone. Posting and cancelling act
 * only on an active dataset in an edit state. The field checks work on the current record.
 */
#include "database/data/hvs_dbtools.h"

#include "database/data/hvs_FIBTools.h"
#include "platform/core/kv_services.h"

namespace hvs_dbtools {

void ReopenWithWaitForm(TDataSet &ds)
{
    RunWithWaitForm([&ds] {
        ds.Close();
        ds.Open();
    });
}

void ReopenDataSet(TDataSet &ds, QObject *form)
{
    // The pointer only selects the kind of wait display; the window itself is not used.
    if (form) {
        ReopenWithWaitForm(ds);
        return;
    }
    const auto work = [&ds] {
        ds.Close();
        ds.Open();
    };
    kv::RunWithWaitCursor(work);
}

void OpenDataSet(TDataSet &ds, QObject *form)
{
    if (!ds.Active())
        ReopenDataSet(ds, form);
}

void CloseDataSets(const QList<TDataSet *> &datasets)
{
    for (TDataSet *ds : datasets)
        if (ds)
            ds->Close();
}

bool IsEditing(const TDataSet &ds)
{
    return IsEditState(ds.State());
}

void PostIfEditing(TDataSet &ds)
{
    if (ds.Active() && IsEditing(ds))
        ds.Post();
}

void CancelIfEditing(TDataSet &ds)
{
    if (ds.Active() && IsEditing(ds))
        ds.Cancel();
}

void ReopenAndAppend(TMemData &table)
{
    ReopenDataSet(table);
    table.Append();
}

void DuplicateRecord(TDataSet &ds, const TFieldList &leaveOut)
{
    if (!ds.Active())
        return;
    // Taken before Append, because from then on the fields belong to the new record. Values are
    // matched by field index, so with three fields and the second in leaveOut, values 0 and 2 are
    // copied.
    std::vector<QVariant> values;
    for (int i = 0; i < ds.FieldCount(); ++i)
        values.push_back(ds.Fields(i)->Value());
    ds.Append();
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField *f = ds.Fields(i);
        if (leaveOut.contains(f) || f->FieldKind() != fkData || f->ReadOnly)
            continue;
        f->SetValue(values[size_t(i)]);
    }
}

bool AllFieldsNull(const TFieldList &fields)
{
    for (const TField *f : fields)
        if (!f->IsNull())
            return false;
    // An empty list also ends here and counts as all NULL.
    return true;
}

void CheckRequiredFields(const TFieldList &fields)
{
    for (TField *f : fields) {
        if (f->IsNull()) {
            // The focus is set before the throw, which ends the check at the first NULL field.
            f->FocusControl();
            throw EDatabaseError(QStringLiteral("Feld '%1' muss einen Wert haben").arg(f->DisplayName()));
        }
    }
}

void EmptyStringsToNull(TDataSet &ds)
{
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField *f = ds.Fields(i);
        if (f->IsStringField() && f->FieldKind() == fkData && !f->IsNull() && f->AsString().trimmed().isEmpty())
            f->Clear();
    }
}

bool SameFieldValue(const TField &a, const TField &b)
{
    const QVariant x = a.Value(), y = b.Value();
    // SameValue is reached only when both values are set; a single NULL makes them different.
    if (!x.isValid() || !y.isValid())
        return x.isValid() == y.isValid();
    return TField::SameValue(x, y);
}

} // namespace hvs_dbtools
