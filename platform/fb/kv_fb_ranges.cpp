#include "platform/fb/kv_fb_ranges.h"

#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

namespace kv::fb {

QHash<QString, kv::TValueRange> ColumnRanges(Transaction &tr, const QString &table)
{
    QHash<QString, kv::TValueRange> ranges;
    // field types 7, 8 and 16: SMALLINT, INTEGER and BIGINT, a NUMERIC's scale negative
    Statement q(tr.database(), tr,
                QStringLiteral("select trim(R.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, coalesce(F.RDB$FIELD_SCALE, 0) "
                               "from RDB$RELATION_FIELDS R join RDB$FIELDS F on F.RDB$FIELD_NAME=R.RDB$FIELD_SOURCE "
                               "where R.RDB$RELATION_NAME=:T and F.RDB$FIELD_TYPE in (7, 8, 16)"));
    q.param(QStringLiteral("T")).setString(table.toUpper());
    q.execute();
    while (q.next()) {
        const int type = q.field(1).asInteger();
        ranges.insert(q.field(0).asString(), kv::StorageRange(type == 7 ? 2 : type == 8 ? 4 : 8, -q.field(2).asInteger()));
    }
    q.close();
    return ranges;
}

} // namespace kv::fb
