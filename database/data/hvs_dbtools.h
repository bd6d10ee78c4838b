#pragma once
// Small routines on datasets that nearly every form uses: reopening under the wait form or the
// wait cursor, post/cancel when editing, duplicating a record, required and NULL checks.
// The wait form itself belongs to the window kit (foundation/hvs_dbtools_wait.h).
#include "foundation/hvs_dbtools_wait.h"
#include "platform/data/kv_memdata.h"

#include <QList>
#include <initializer_list>

class QObject;

namespace hvs_dbtools {

using TFieldList = QList<TField *>;

void ReopenWithWaitForm(TDataSet &ds);
// With a window given: inside the wait form; without: under the wait cursor.
void ReopenDataSet(TDataSet &ds, QObject *form = nullptr);
void OpenDataSet(TDataSet &ds, QObject *form = nullptr);
inline void ReopenFrameDataSet(TDataSet &ds, QObject *frame) { ReopenDataSet(ds, frame); }
inline void OpenFrameDataSet(TDataSet &ds, QObject *frame) { OpenDataSet(ds, frame); }
// Closes every dataset of the list (a form's or data module's datasets).
void CloseDataSets(const QList<TDataSet *> &datasets);
inline void CloseFormDataSets(const QList<TDataSet *> &datasets) { CloseDataSets(datasets); }
inline void CloseFrameDataSets(const QList<TDataSet *> &datasets) { CloseDataSets(datasets); }
inline void CloseModuleDataSets(const QList<TDataSet *> &datasets) { CloseDataSets(datasets); }

bool IsEditing(const TDataSet &ds);
void PostIfEditing(TDataSet &ds);
void CancelIfEditing(TDataSet &ds);
// Reopens the (empty) memory table and appends a record.
void ReopenAndAppend(TMemData &table);

template <typename T>
bool InArray(const T &value, std::initializer_list<T> values)
{
    for (const T &v : values)
        if (v == value)
            return true;
    return false;
}

// Appends a copy of the current record without the listed fields; stays in insert state.
void DuplicateRecord(TDataSet &ds, const TFieldList &leaveOut = {});
bool AllFieldsNull(const TFieldList &fields);
// The first NULL field of the list gets the focus and raises the field-required error.
void CheckRequiredFields(const TFieldList &fields);
// String fields whose trimmed text is empty become NULL.
void EmptyStringsToNull(TDataSet &ds);
bool SameFieldValue(const TField &a, const TField &b);

} // namespace hvs_dbtools
