/*
 * Writes an edited row to UpdateTable before the dataset itself accepts the post or delete. SQL is
 * built from the fields that WrittenFields lists and runs in the query's transaction, which is
 * started here but not committed. If the statement fails, the exception leaves before the
 * inherited step, so the dataset does not take over a change the table refused.
 */
#include "shell/settings/kvEditQuery.h"

#include "platform/core/kv_error.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_statement.h"

#include <QScopeGuard>

TkvEditQuery::TkvEditQuery() { ReadOnly = false; }

// Closes while this class is still whole; from the base destructor virtual calls would no longer
// reach the overrides here.
TkvEditQuery::~TkvEditQuery() { CloseForDestroy(); }

QStringList TkvEditQuery::WrittenFields() const
{
    QStringList out;
    for (int i = 0; i < FieldCount(); ++i) {
        TField *f = Fields(i);
        if (f == RecIdField() || f->FieldKind() != fkData || NotWritten.contains(f->FieldName().toUpper()))
            continue;
        out << f->FieldName().toUpper();
    }
    return out;
}

void TkvEditQuery::InternalPost()
{
    // Rows being loaded, or a query without a table to write, change only the dataset.
    if (Loading() || UpdateTable.isEmpty()) {
        ThvsFIBQuery::InternalPost();
        return;
    }
    // Names cannot be bound as parameters and go into the SQL text, so they are checked first.
    const QString table = kv::fb::checkedIdentifier(UpdateTable);
    const QString key = kv::fb::checkedIdentifier(KeyField.toUpper());
    TField *keyField = FieldByName(key);
    const bool inserting = State() == dsInsert;
    // nothing reaches the table that the dataset itself would refuse (the key comes after)
    {
        // A new row may still lack its key, so the key is exempt from this check. The generator is
        // asked only afterwards, so a refused row uses up no number.
        const bool keyRequired = keyField->Required;
        keyField->Required = false;
        const auto restore = qScopeGuard([&] { keyField->Required = keyRequired; });
        CheckRequiredFields();
    }
    if (inserting && keyField->IsNull() && !Generator.isEmpty())
        keyField->SetAsLargeInt(Database()->genId(kv::fb::checkedIdentifier(Generator)));
    const QStringList fields = WrittenFields();
    QString sql;
    if (inserting) {
        QStringList values;
        for (const QString &f : fields)
            values << QLatin1Char(':') + f;
        sql = QStringLiteral("insert into %1 (%2) values (%3)").arg(table, fields.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
    } else {
        // With the fields ID and NAME this gives "update T set NAME=:NAME where ID=:ID". The loop
        // below also binds the key, so the key must not be listed in NotWritten.
        QStringList sets;
        for (const QString &f : fields)
            if (f != key)
                sets << f + QStringLiteral("=:") + f;
        sql = QStringLiteral("update %1 set %2 where %3=:%3").arg(table, sets.join(QLatin1Char(',')), key);
    }
    Transaction()->start();
    kv::fb::Statement q(*Database(), *Transaction(), sql);
    for (const QString &f : fields)
        hvs_FIBTools::SetParamFromField(*FieldByName(f), q.param(f));
    q.execute();
    if (!inserting && q.rowsAffected() == 0)
        throw kv::Exception(QStringLiteral("Der Datensatz wurde inzwischen gelöscht."));
    ThvsFIBQuery::InternalPost();
}

void TkvEditQuery::InternalDelete()
{
    if (!UpdateTable.isEmpty()) {
        TField *keyField = FieldByName(KeyField);
        // A row without a key has no table row to address and is only dropped from the dataset.
        if (!keyField->IsNull()) {
            Transaction()->start();
            kv::fb::Statement q(*Database(), *Transaction(),
                                QStringLiteral("delete from %1 where %2=:K")
                                    .arg(kv::fb::checkedIdentifier(UpdateTable), kv::fb::checkedIdentifier(KeyField.toUpper())));
            hvs_FIBTools::SetParamFromField(*keyField, q.param(QStringLiteral("K")));
            q.execute();
        }
    }
    ThvsFIBQuery::InternalDelete();
}
