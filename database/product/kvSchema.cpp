/*
 * Keeps the standard password and supplies the helpers with which the schema's parts are declared.
 * Each helper adds a named item to a definition or table, fills it from plain C strings and flag
 * bits, and returns a reference for further settings. The password is shared by the whole program
 * under a mutex, and its hash can be had as the text of a column default.
 */
#include "database/product/kvSchema.h"
#include "database/product/kvSchema_Build.h"
#include "foundation/hvs_hash.h"
#include "platform/core/kv_error.h"

#include <QMutex>

namespace kvSchema {

const char *const DefaultStandardPassword = "korvanel";

namespace {
QMutex passwordMutex;
// Returns the shared value itself, not a copy, so it may be used only while passwordMutex is held.
QString &passwordSetting()
{
    static QString value = QString::fromLatin1(DefaultStandardPassword);
    return value;
}
} // namespace

QString StandardPassword()
{
    QMutexLocker lock(&passwordMutex);
    // The copy for the caller is made before the lock is released, so a simultaneous
    // SetStandardPassword cannot disturb it.
    return passwordSetting();
}

void SetStandardPassword(const QString &password)
{
    QMutexLocker lock(&passwordMutex);
    passwordSetting() = password;
}

// Computed anew from the current password at each call, so a hash taken earlier does not follow a
// later change.
qint32 StandardPasswordHash() { return hvs_hash::HashString(StandardPassword()); }

void SetProcedureText(THvsIBDef &def, const QString &name, const QStringList &text)
{
    // Only looks the name up and never adds it, so a misspelt name in a procedure body raises
    // instead of creating a second procedure.
    TProcedureItem *p = def.StoredProcedure.Find(name);
    if (!p)
        throw kv::Exception(QStringLiteral("Prozedur %1 ist nicht deklariert").arg(name));
    p->Text = text;
}

} // namespace kvSchema

namespace kvSchema::build {

// Names are read as Latin-1 and descriptions as UTF-8, here and in the helpers below, so umlauts
// belong in descriptions only.
TTableItem &AddTable(THvsIBDef &def, const char *name, const char *description, TTableTyp typ)
{
    TTableItem &t = def.Table.Add(QString::fromLatin1(name));
    t.Description = QString::fromUtf8(description);
    t.Typ = typ;
    return t;
}

// The flags are independent bits and may be combined, for example NN | PK. Without a history flag,
// History stays as Add set it.
TFieldItem &AddField(TTableItem &t, const char *name, const char *domain, int flags, const QString &dflt,
                     const char *description)
{
    TFieldItem &f = t.Fields.Add(QString::fromLatin1(name));
    f.SetDomainName(QString::fromLatin1(domain));
    f.Description = QString::fromUtf8(description);
    f.notNull = flags & NN;
    if (flags & PK)
        f.SetPrimaryIndex(true);
    if (flags & HistCopy)
        f.History = THistoryMode::hmCopy;
    // Tested after HistCopy, so comparing wins when both bits are given.
    if (flags & HistCompare)
        f.History = THistoryMode::hmCompareCopy;
    f.Default = dflt;
    return f;
}

// Takes literals and nullptr; null becomes an empty default. Computed texts such as
// StandardPasswordDefault go to the QString overload.
TFieldItem &AddField(TTableItem &t, const char *name, const char *domain, int flags, const char *dflt,
                     const char *description)
{
    return AddField(t, name, domain, flags, dflt ? QString::fromLatin1(dflt) : QString(), description);
}

// With flags 0 the index is neither unique nor descending.
TIndexItem &AddIndex(TTableItem &t, const char *name, const char *fieldNames, int flags, const char *description)
{
    TIndexItem &i = t.Indexes.Add(QString::fromLatin1(name));
    i.FieldNames = QString::fromLatin1(fieldNames);
    i.Unique = flags & Unique;
    i.Descending = flags & Descending;
    i.Description = QString::fromUtf8(description);
    return i;
}

TForeignKeyItem &AddForeignKey(TTableItem &t, const char *name, const char *field, const char *refTable,
                               const char *refField, TibForeignKeyAction onDelete, const char *description)
{
    TForeignKeyItem &k = t.ForeignKeys.Add(QString::fromLatin1(name));
    k.Field = QString::fromLatin1(field);
    k.ReferenceTable = QString::fromLatin1(refTable);
    k.ReferenceField = QString::fromLatin1(refField);
    k.On_Delete = onDelete;
    k.Description = QString::fromUtf8(description);
    return k;
}

TTriggerItem &AddTrigger(TTableItem &t, const char *name, TibTriggerTyp typ, int actions, const char *description,
                         std::initializer_list<const char *> body)
{
    TTriggerItem &tr = t.Triggers.Add(QString::fromLatin1(name));
    tr.TriggerTyp = typ;
    tr.Actions = actions;
    tr.Description = QString::fromUtf8(description);
    for (const char *line : body)
        tr.Text << QString::fromUtf8(line);
    return tr;
}

// The hash is signed, so the text may begin with a minus sign. It is fixed when called: a
// program's own password has to be set before the schema is filled.
QString StandardPasswordDefault() { return QString::number(StandardPasswordHash()); }

} // namespace kvSchema::build
