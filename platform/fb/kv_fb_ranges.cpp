#include "platform/fb/kv_fb_ranges.h"

#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

namespace kv::fb {

namespace {

// Name (trimmed), type and a second value of each column of the table whose type is in types.
template <class F> void eachColumn(Transaction &tr, const QString &table, const QString &second, const char *types, F &&use)
{
    Statement q(tr.database(), tr,
                QStringLiteral("select trim(R.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, %1 "
                               "from RDB$RELATION_FIELDS R join RDB$FIELDS F on F.RDB$FIELD_NAME=R.RDB$FIELD_SOURCE "
                               "where R.RDB$RELATION_NAME=:T and F.RDB$FIELD_TYPE in (%2)")
                    .arg(second, QLatin1String(types)));
    q.param(QStringLiteral("T")).setString(table.toUpper());
    q.execute();
    while (q.next())
        use(q.field(0).asString(), q.field(1).asInteger(), q.field(2).asInteger());
    q.close();
}

} // namespace

QHash<QString, kv::TValueRange> ColumnRanges(Transaction &tr, const QString &table)
{
    QHash<QString, kv::TValueRange> ranges;
    // field types 7, 8 and 16: SMALLINT, INTEGER and BIGINT, a NUMERIC's scale negative
    eachColumn(tr, table, QStringLiteral("coalesce(F.RDB$FIELD_SCALE, 0)"), "7, 8, 16", [&](const QString &name, int type, int scale) {
        ranges.insert(name, kv::StorageRange(type == 7 ? 2 : type == 8 ? 4 : 8, -scale));
    });
    return ranges;
}

QHash<QString, int> ColumnWidths(Transaction &tr, const QString &table)
{
    QHash<QString, int> widths;
    // field types 14 and 37: CHAR and VARCHAR
    eachColumn(tr, table, QStringLiteral("coalesce(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH)"), "14, 37",
               [&](const QString &name, int, int width) { widths.insert(name, width); });
    return widths;
}

} // namespace kv::fb
