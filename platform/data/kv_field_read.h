#pragma once
// Reading a row's field by name where the field may be missing from the select: a missing field
// reads like NULL.
#include "platform/data/kv_dataset.h"

#include <QDate>

namespace kvdata {

inline bool NullOf(const TDataSet &ds, const char *name)
{
    const TField *f = ds.FindField(QString::fromLatin1(name));
    return !f || f->IsNull();
}

inline int IntOf(const TDataSet &ds, const char *name)
{
    const TField *f = ds.FindField(QString::fromLatin1(name));
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

inline QDate DateOf(const TDataSet &ds, const char *name)
{
    const TField *f = ds.FindField(QString::fromLatin1(name));
    return f && !f->IsNull() ? f->AsDate() : QDate();
}

} // namespace kvdata
