/*
 * Writes marks and reasons into the companion fields of a sample row, for the whole sample or for
 * single values. SetSampleKZ puts its dataset into edit state, while SetRowMarks leaves that to
 * its caller and skips companions the row lacks. Both write through SetKZField, so a 0 reaches the
 * row as NULL.
 */
#include "lab/samples/kvBKZ.h"

#include "database/product/kvConstPWert.h"
#include "platform/data/kv_dataset.h"

namespace fm_BKZ_setzen {

void SetKZField(TField *field, int value)
{
    if (!field)
        return;
    if (value != 0)
        field->SetAsInteger(value);
    else
        field->Clear();
}

bool FieldIsEmpty(const TField *field)
{
    return !field || field->IsNull() || field->AsString().isEmpty();
}

void SetSampleKZ(TDataSet &dataSet, int bkz, int bgr)
{
    if (!IsEditState(dataSet.State()))
        dataSet.Edit();
    TField *pBkz = dataSet.FieldByName(QStringLiteral("P_BKZ"));
    const int current = pBkz->IsNull() ? 0 : pBkz->AsInteger();
    // A P_BKZ of 10 or 11 survives: with 10 stored and bkz 6 it stays 10, though the reason below
    // is still replaced.
    if (current != 10 && current != 11)
        SetKZField(pBkz, bkz);
    SetKZField(dataSet.FieldByName(QStringLiteral("P_BGR")), bgr);
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField *f = dataSet.Fields(i);
        if (kvConstPWert::PWertByField(*f, 2) == 0 || FieldIsEmpty(f))
            continue;
        SetKZField(dataSet.FieldByName(f->FieldName() + QStringLiteral("_BKZ")), bkz);
        SetKZField(dataSet.FieldByName(f->FieldName() + QStringLiteral("_BGR")), bgr);
    }
}

void SetRowMarks(TDataSet &row, const TAWertKZRec &rec, const QStringList &valueFields, const QString &focusedField)
{
    const auto mark = [&](const QString &name, int bkz, int bgr) {
        if (!rec.NurBGR)
            SetKZField(row.FindField(name + QStringLiteral("_BKZ")), bkz);
        SetKZField(row.FindField(name + QStringLiteral("_BGR")), bgr);
    };
    const auto markValue = [&](const QString &name) {
        // Clears bit 128 and keeps the others, so 134 is written as 6.
        if (const TField *v = row.FindField(name); v && !v->IsNull())
            mark(name, rec.BKZ & ~128, rec.BGR & ~128);
    };
    if (!rec.Probe) {
        markValue(focusedField);
        return;
    }
    // a batch sample without its tour sample has no sample row to carry the mark
    if (const TField *p = row.FindField(QStringLiteral("PROBE")); p && !p->IsNull())
        mark(QStringLiteral("P"), rec.BKZ, rec.BGR);
    for (const QString &name : valueFields)
        markValue(name);
}

TMarkRound::TMarkRound(TAWertKZRec &rec, int mark) : rec_(rec), saved_(rec.BGR), reset_(mark == 1)
{
    rec_.BKZ = mark;
    if (reset_)
        rec_.BGR = 1;
}

TMarkRound::~TMarkRound()
{
    // The record may have been rewritten since the constructor, so its BKZ is tested again beside
    // reset_.
    if (reset_ || rec_.BKZ == 1)
        rec_.BGR = saved_;
}

} // namespace fm_BKZ_setzen
