#pragma once
// The rules of the tour editor that need no window: the header's sampling days and unbinding the
// laboratory data of a row (the row rules and filter tabs are dm_Probe's).
#include "lab/samples/kvBKZ.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class TDataSet;
namespace kv::fb {
class Database;
class Transaction;
} // namespace kv::fb

namespace kvTourBearb {

// "dd.mm.yy" of the first sampling day, or "first - last" when the days differ; empty without.
QString PDatumText(const QVariant &first, const QVariant &last);

// The processing-mark record the mark dialog shows and returns.
using TAWertKZRec = ::TAWertKZRec;
// Clears every analysis value with its marks, batch samples and pre-sample values, the kinds and
// the laboratory file of the current row (edit state).
void ClearLaborwerte(TDataSet &row);
// The stored values of the sample lose their sample.
void UnbindSample(kv::fb::Database &db, kv::fb::Transaction &tr, int probe);

} // namespace kvTourBearb
