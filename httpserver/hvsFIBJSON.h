#pragma once
// Database values in the JSON answers of the web API: the columns of a statement's current row
// become members named like the columns.
#include "platform/core/kv_datetime.h"

#include <QString>

class ThvsJSONObject;
namespace kv::fb {
class Field;
class Statement;
} // namespace kv::fb

namespace hvsFIBJSON {

// "dd.mm.yy" whatever the program's date settings are.
QString DateText(kv::TDateTime D);

// One column: NULL as null; DATE as DateText; integers as integers; scaled numbers and floating
// point rounded to four decimals; blobs as an array of their lines (an empty blob adds nothing);
// everything else as text (time stamps in the program's date and time format).
void FieldToJSON(ThvsJSONObject &Obj, const kv::fb::Field &Field);
// Every column of the current row, in column order.
void RecordToJSON(ThvsJSONObject &Obj, kv::fb::Statement &Query);
// The first row of a statement that is not open (executed, and closed again afterwards), or the
// current row of an open one; without a row every column is a null member.
void QueryToJSON(ThvsJSONObject &Obj, kv::fb::Statement &Query);
// Every row (of an open statement: every further row) as an object of the array member
// ArrayName; returns the number of rows. No row adds no member.
int RowsToJSON(ThvsJSONObject &Obj, kv::fb::Statement &Query, const QString &ArrayName);

} // namespace hvsFIBJSON
