/*
 * Builds SQL text and field lists from a table of the schema definition; only DeleteFrom touches
 * the database. KeyFields and HistoryFields supply the column lists, and the select functions
 * combine them into statements whose parameters the caller has to fill. The history of a table is
 * expected under its own name with the prefix H$.
 */
#include "database/tools/hvsFIBDBInfo.h"

#include "database/schema/hvsIBConst.h"
#include "database/schema/hvsIBDef.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

namespace hvsFIBDBInfo {

using namespace hvsIBConst;

QString FieldTypeText(const TFieldItem &field)
{
    const TDomainItem *d = field.Domain();
    if (!d)
        return {};
    const QString type = d->DataType();
    // Decimals are tested first, because such a type needs both numbers; with a size of 15 and 2
    // decimals the suffix is "(15,2)".
    if (d->Decimal() > 0)
        return QStringLiteral("%1(%2,%3)").arg(type).arg(d->Size()).arg(d->Decimal());
    if (d->Size() > 0 && d->TypeIndex() != tiGuid)
        return QStringLiteral("%1(%2)").arg(type).arg(d->Size());
    return type;
}

QStringList KeyFields(const TTableItem &table)
{
    QStringList keys;
    for (int i = 0; i < table.Fields.Count(); ++i)
        if (table.Fields[i]->PrimaryIndex())
            keys << table.Fields[i]->Name();
    return keys;
}

QString DataSelect(const TTableItem &table)
{
    QStringList names;
    for (int i = 0; i < table.Fields.Count(); ++i)
        names << table.Fields[i]->Name();
    QString list = names.join(QLatin1Char(','));
    // The length counts the commas too, and a list of exactly 100 characters is still written out.
    // The order by below names the key fields in either case.
    if (list.size() > 100)
        list = QStringLiteral("*");
    QString sql = QStringLiteral("select %1 from %2").arg(list, table.Name());
    if (const QStringList keys = KeyFields(table); !keys.isEmpty())
        sql += QStringLiteral(" order by ") + keys.join(QLatin1Char(','));
    return sql;
}

QStringList HistoryFields(const TTableItem &table)
{
    QStringList names;
    for (int i = 0; i < table.Fields.Count(); ++i) {
        const TFieldItem &f = *table.Fields[i];
        if (f.IsHistoryCandidate() && f.History != THistoryMode::hmNone)
            names << f.Name();
    }
    return names;
}

QString HistorySelect(const THvsIBDef &def, const TTableItem &table)
{
    if (!table.History)
        return {};
    // H$_JOB is selected only if the definition names a job procedure and also contains it.
    const bool job = !def.JobProcedure().isEmpty() && def.StoredProcedure.Find(def.JobProcedure());
    // Sorting by key before H$_ID keeps all versions of one row together.
    QStringList order = KeyFields(table);
    order << QStringLiteral("H$_ID");
    return QStringLiteral("select H$_ID,H$_ZEIT,H$_TYP%1,%2 from H$%3 order by %4")
        .arg(job ? QStringLiteral(",H$_JOB") : QString(), HistoryFields(table).join(QLatin1Char(',')), table.Name(),
             order.join(QLatin1Char(',')));
}

QString HistoryCompareSelect(const TTableItem &table)
{
    const QStringList keys = KeyFields(table);
    QStringList fields;
    for (const QString &f : HistoryFields(table))
        if (!keys.contains(f))
            fields << f;
    QStringList cond;
    // The parameter is named like its key field: keys A and B give "A=:A and B=:B". The condition
    // stands in both halves of the union, so each name occurs twice in the statement.
    for (const QString &k : keys)
        cond << QStringLiteral("%1=:%1").arg(k);
    const QString list = fields.join(QLatin1Char(','));
    const QString where = cond.join(QStringLiteral(" and "));
    // Both halves must supply the same number of columns in the same order. The casts give the two
    // NULLs of the current row a type that fits H$_ID and H$_DATUM. TYP is 0 for the current row
    // and 1 for history, which is what the sort relies on.
    return QStringLiteral("select 1 as TYP,H$_ID,cast(H$_ZEIT as DATE) as H$_DATUM,%1 from H$%2 where %3 "
                          "union select 0,cast(null as integer),cast(null as DATE),%1 from %2 where %3 order by 1,2 desc")
        .arg(list, table.Name(), where);
}

qint64 DeleteFrom(kv::fb::Transaction &tr, const QString &table, const QString &keyField, int id)
{
    // The condition is >=, so an id of 0 would delete every row with a positive key.
    if (id <= 0)
        return 0;
    // Identifiers cannot be bound as parameters, so they go into the text after passing
    // checkedIdentifier; only the id is bound.
    kv::fb::Statement st(tr.database(), tr,
                         QStringLiteral("delete from %1 where %2>=:ID")
                             .arg(kv::fb::checkedIdentifier(table), kv::fb::checkedIdentifier(keyField)));
    st.param(QStringLiteral("ID")).setInteger(id);
    st.execute();
    const qint64 n = st.rowsAffected();
    // This ends the caller's transaction, including anything else done in it before.
    tr.commit();
    return n;
}

QString TransactionsSelect()
{
    return QStringLiteral("select * from MON$TRANSACTIONS where MON$TRANSACTION_ID<>:ID order by MON$TRANSACTION_ID");
}

} // namespace hvsFIBDBInfo
