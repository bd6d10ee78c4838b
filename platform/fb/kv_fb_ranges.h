#pragma once
// The values the numeric columns of a table hold, read from their domains (storage and scale):
// what an import checks its values against before it writes any.
#include "platform/core/kv_range.h"

#include <QHash>
#include <QString>

namespace kv::fb {

class Transaction;

// By column name (upper case); columns that are no integer or NUMERIC/DECIMAL are absent.
QHash<QString, kv::TValueRange> ColumnRanges(Transaction &tr, const QString &table);

// The characters each CHAR/VARCHAR column of a table holds, by column name (upper case).
QHash<QString, int> ColumnWidths(Transaction &tr, const QString &table);

} // namespace kv::fb
