/*
 * Converts database columns to JSON members by column type and builds records and row lists on
 * that one conversion. QueryToJSON and RowsToJSON both go through RecordToJSON, which hands each
 * column to FieldToJSON. They execute and close a statement only if it arrives closed, so a
 * caller's open one stays open, though RowsToJSON reads it to its end.
 */
#include "httpserver/hvsFIBJSON.h"

#include "httpserver/hvs_json.h"
#include "platform/core/kv_fixed.h"
#include "platform/core/kv_format.h"
#include "platform/core/kv_lines.h"
#include "platform/fb/kv_fb_statement.h"

namespace hvsFIBJSON {

using kv::fb::FieldType;

QString DateText(kv::TDateTime D)
{
    return kv::FormatDateTime(QStringLiteral("dd\".\"mm\".\"yy"), D, kv::invariantSettings());
}

void FieldToJSON(ThvsJSONObject &Obj, const kv::fb::Field &Field)
{
    const kv::fb::ColumnInfo &c = Field.info();
    const QString name = c.name;
    // Tested before the type, so a null blob still gets a null member while an empty one adds
    // none.
    if (Field.isNull()) {
        Obj.SetNull(name);
        return;
    }
    switch (c.type) {
    case FieldType::Date:
        Obj.SetString(name, DateText(Field.asTDateTime()));
        return;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
        // A scaled column goes through as a raw count of ten-thousandths: 12.5 becomes 125000.
        if (c.scale == 0)
            Obj.SetInteger(name, Field.asBigInt());
        else
            Obj.SetFloat(name, kv::Fixed4::fromRaw(Field.asScaled(4)));
        return;
    case FieldType::Float:
    case FieldType::Double:
        Obj.SetFloat(name, kv::Fixed4::fromDouble(Field.asDouble()));
        return;
    case FieldType::Blob: {
        const QStringList lines = kv::splitLines(Field.asString());
        if (lines.isEmpty())
            return;
        ThvsJSONArray *a = Obj.Arrays(name);
        for (const QString &l : lines)
            a->AddString(l);
        return;
    }
    case FieldType::Timestamp:
        Obj.SetString(name, kv::DateTimeToStr(Field.asTDateTime()));
        return;
    case FieldType::Time:
        Obj.SetString(name, kv::TimeToStr(Field.asTDateTime()));
        return;
    default:
        Obj.SetString(name, Field.asString());
        return;
    }
}

void RecordToJSON(ThvsJSONObject &Obj, kv::fb::Statement &Query)
{
    for (int i = 0; i < Query.columnCount(); ++i)
        FieldToJSON(Obj, Query.field(i));
}

void QueryToJSON(ThvsJSONObject &Obj, kv::fb::Statement &Query)
{
    const bool opened = !Query.isOpen();
    if (opened)
        Query.execute();
    // An open statement already stands on its row, and next() would skip it; a freshly executed
    // one needs next() to reach its first row.
    if (!opened || Query.next()) {
        RecordToJSON(Obj, Query);
    } else {
        for (int i = 0; i < Query.columnCount(); ++i)
            Obj.SetNull(Query.column(i).name);
    }
    if (opened)
        Query.close();
}

int RowsToJSON(ThvsJSONObject &Obj, kv::fb::Statement &Query, const QString &ArrayName)
{
    const bool opened = !Query.isOpen();
    if (opened)
        Query.execute();
    int rows = 0;
    while (Query.next()) {
        // Arrays is asked again for each row under the same name, so the rows collect in one
        // array.
        RecordToJSON(*Obj.Arrays(ArrayName)->AddObject(), Query);
        ++rows;
    }
    if (opened)
        Query.close();
    return rows;
}

} // namespace hvsFIBJSON
