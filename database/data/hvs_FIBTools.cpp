/*
 * Runs SQL for the forms and moves values between statements, dataset fields and SQL text. The
 * query and execute helpers get their statement from CreateQuery, which starts the transaction,
 * then bind named parameters, run and close; the commit is left to the caller. FieldTypeOf chooses
 * a dataset type for a column, and FieldValueOf later converts the values to that type, so the two
 * have to agree. The where clause functions work on the top-level words of a select and leave
 * subselects, literals and comments alone.
 */
#include "database/data/hvs_FIBTools.h"

#include "platform/fb/kv_fb_ranges.h"

#include "foundation/hvs_dbtools_wait.h"
#include "platform/core/kv_services.h"
#include "platform/fb/kv_fb_database.h"

#include <QDebug>
#include <QScopeGuard>
#include <QUuid>

namespace hvs_FIBTools {

namespace {

QVariant scalarOf(Transaction &tr, const QString &sql, const TParamValues &params)
{
    auto q = CreateQuery(tr, sql);
    BindParams(*q, params);
    const QVariant v = q->scalar();
    q->close();
    return v;
}

// For statements whose result nobody reads; an exception passes through to the caller.
void run(Transaction &tr, const QString &sql, const TParamValues &params)
{
    auto q = CreateQuery(tr, sql);
    BindParams(*q, params);
    q->execute();
    q->close();
}

} // namespace

// The transaction is running when this returns, so callers can bind and execute at once.
std::unique_ptr<Statement> CreateQuery(Transaction &tr, const QString &sql)
{
    auto q = std::make_unique<Statement>(tr.database(), tr, sql);
    tr.start();
    return q;
}

// The two kv types are recognised by metatype and bound through their own setters, a Fixed4 as its
// raw integer, so that it does not pass through a double.
void BindValue(kv::fb::Param &p, const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<kv::Fixed4>())
        p.setFixed(v.value<kv::Fixed4>().raw());
    else if (v.metaType() == QMetaType::fromType<kv::TDateTime>())
        p.setTimestamp(v.value<kv::TDateTime>().toDateTime());
    else
        p.setValue(v);
}

void BindParams(Statement &q, const TParamValues &params)
{
    for (auto it = params.begin(); it != params.end(); ++it)
        BindValue(q.param(it.key()), it.value());
}

double QueryFloat(Transaction &tr, const QString &sql, double def, const TParamValues &params)
{
    const QVariant v = scalarOf(tr, sql, params);
    // No value and null both give the default, while a stored 0 is returned as 0.
    if (!v.isValid() || v.isNull())
        return def;
    return v.toDouble();
}

int QueryInteger(Transaction &tr, const QString &sql, int def, const TParamValues &params)
{
    const QVariant v = scalarOf(tr, sql, params);
    if (!v.isValid() || v.isNull())
        return def;
    // Rounded to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (v.typeId() == QMetaType::Double)
        return int(std::llround(v.toDouble()));
    return v.toInt();
}

QString QueryString(Transaction &tr, const QString &sql, const TParamValues &params)
{
    const QVariant v = scalarOf(tr, sql, params);
    if (!v.isValid() || v.isNull())
        return {};
    // Bytes are read as UTF-8 text.
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

void FillStringList(Transaction &tr, const QString &sql, TStringItems &list, const TParamValues &params)
{
    list.Clear();
    auto q = CreateQuery(tr, sql);
    BindParams(*q, params);
    q->execute();
    const int n = q->columnCount();
    int key = -1, text = 0;
    // With several columns, ID becomes the entry's value and the first other column its text: ID
    // in column 0 takes the text from column 1, ID further back from column 0. Without an ID
    // column, or with a single column, only the first column is listed.
    if (n > 1) {
        key = q->columnIndex(QStringLiteral("ID"));
        if (key >= 0)
            text = key == 0 ? 1 : 0;
    }
    while (q->next()) {
        // A null ID leaves the entry with an empty value, not with 0.
        if (key >= 0)
            list.Add(q->field(text).asString(), q->field(key).isNull() ? QVariant() : QVariant(q->field(key).asInteger()));
        else
            list.Add(q->field(0).asString());
    }
    q->close();
}

// The values are joined without quotes or escaping, so this suits numbers. No rows give an empty
// string, which a caller must catch before writing "in (...)".
QString QueryCommaList(Transaction &tr, const QString &sql, const TParamValues &params)
{
    auto q = CreateQuery(tr, sql);
    BindParams(*q, params);
    q->execute();
    QStringList parts;
    while (q->next())
        parts << q->field(0).asString();
    q->close();
    return parts.join(QLatin1Char(','));
}

// The call is the procedure's name and arguments as SQL text; values belong in params.
void ExecuteProcedure(Transaction &tr, const QString &call, const TParamValues &params)
{
    run(tr, QStringLiteral("execute procedure %1").arg(call), params);
}

void ExecuteSQL(Transaction &tr, const QString &sql, const TParamValues &params)
{
    run(tr, sql, params);
}

TFieldType FieldTypeOf(const kv::fb::ColumnInfo &c, bool guids)
{
    using kv::fb::FieldType;
    // Exact decimals are stored as scaled integers, so the scale is checked before the type: an
    // Integer with scale 2 becomes ftFixed, one with scale 6 has too many places for it and
    // becomes ftFloat.
    if (c.scale > 0 && (c.type == FieldType::SmallInt || c.type == FieldType::Integer || c.type == FieldType::BigInt))
        return c.scale <= 4 ? ftFixed : ftFloat;
    switch (c.type) {
    case FieldType::SmallInt: return ftSmallint;
    case FieldType::Integer: return ftInteger;
    case FieldType::BigInt: return ftLargeint;
    case FieldType::Float: case FieldType::Double: return ftFloat;
    case FieldType::Date: return ftDate;
    case FieldType::Time: return ftTime;
    case FieldType::Timestamp: return ftDateTime;
    case FieldType::Boolean: return ftBoolean;
    case FieldType::Blob: return c.isTextBlob() ? ftMemo : ftBlob;
    case FieldType::Char: case FieldType::VarChar:
        // Columns of character set 1 are treated as bytes, not text: as a GUID if the caller wants
        // those and the length is 16, otherwise as a blob.
        if (c.charSet == 1)
            return (guids && c.length == 16) ? ftGuid : ftBlob;
        return ftString;
    default: return ftUnknown;
    }
}

// The storage width in bytes and the scale bound what an integer-stored column can hold; other
// types get a default range.
kv::TValueRange ColumnRange(const kv::fb::ColumnInfo &c)
{
    using kv::fb::FieldType;
    switch (c.type) {
    case FieldType::SmallInt: return kv::StorageRange(2, c.scale);
    case FieldType::Integer: return kv::StorageRange(4, c.scale);
    case FieldType::BigInt: return kv::StorageRange(8, c.scale);
    default: return {};
    }
}

QHash<QString, kv::TValueRange> ColumnRanges(Transaction &tr, const QString &table) { return kv::fb::ColumnRanges(tr, table); }

void FieldDefsFromStatement(Statement &q, std::vector<TFieldDef> &defs, bool guids)
{
    // Preparing is enough to know the columns; the statement is not executed.
    q.prepare();
    defs.clear();
    for (int i = 0; i < q.columnCount(); ++i) {
        const auto &c = q.column(i);
        TFieldDef d;
        d.Name = c.name;
        d.DataType = FieldTypeOf(c, guids);
        // A GUID field holds the text form: 32 hex digits, 4 hyphens and 2 braces make 38
        // characters.
        d.Size = (d.DataType == ftString) ? c.length : (d.DataType == ftGuid ? 38 : 0);
        d.Range = ColumnRange(c);
        // NOT NULL columns are not made required: keys are drawn while posting, and the
        // forms mark the fields the user must fill.
        defs.push_back(d);
    }
}

void AssignField(TField &field, const kv::fb::Field &col)
{
    if (col.isNull()) {
        // a fresh row's fields are null already: most columns of a wide result are
        if (!field.IsNull())
            field.Clear();
        return;
    }
    field.SetValue(FieldValueOf(field, col));
}

// Null gives an invalid variant. The direct cases apply where column and field type match; a
// "break" leaves the rest to Coerce at the end.
QVariant FieldValueOf(const TField &field, const kv::fb::Field &col)
{
    if (col.isNull())
        return {};
    using kv::fb::FieldType;
    const kv::fb::ColumnInfo &c = col.info();
    // the column's own type straight into the field's, as the field's conversion would give it
    switch (field.DataType()) {
    case ftFixed: return QVariant::fromValue(kv::Fixed4::fromRaw(col.asFixed()));
    case ftGuid: {
        const QByteArray b = col.asBytes();
        // Exactly 16 bytes are turned into the braced upper-case text form; any other length is
        // taken as text already.
        return field.Coerce(b.size() == 16 ? QUuid::fromRfc4122(b).toString(QUuid::WithBraces).toUpper() : col.asString());
    }
    case ftString: case ftMemo: return col.asString();
    case ftSmallint: case ftInteger: case ftAutoInc:
        // A scaled integer is excluded, as its stored number is not its value.
        if ((c.type == FieldType::SmallInt || c.type == FieldType::Integer) && c.scale == 0)
            return col.asInteger();
        break;
    case ftLargeint:
        if (c.type == FieldType::BigInt && c.scale == 0)
            return QVariant(qlonglong(col.asBigInt()));   // cheaper than the generic fromValue
        break;
    case ftFloat:
        if (c.type == FieldType::Double || c.type == FieldType::Float)
            return col.asDouble();
        break;
    case ftDate:
        if (c.type == FieldType::Date)
            return col.asDate();
        break;
    case ftDateTime:
        if (c.type == FieldType::Timestamp)
            return col.asDateTime();
        break;
    default: break;
    }
    // Mismatched types, such as a BigInt column in an ftInteger field, are converted by the field
    // itself.
    return field.Coerce(col.value());
}

// Copies the first row of a query into the dataset's current record and leaves it in edit mode,
// unposted. Further rows are ignored.
void CopyQueryRow(TDataSet &ds, Transaction &tr, const QString &sql, bool editAlways, const TField *except,
                  const TParamValues &params)
{
    auto q = CreateQuery(tr, sql);
    BindParams(*q, params);
    q->execute();
    // Closes the statement on the early returns and when setting a field raises.
    const auto close = qScopeGuard([&] { q->close(); });
    const bool hasRow = q->next();
    // Without a row the dataset is left untouched, unless editAlways asks for edit mode anyway.
    if (!editAlways && !hasRow)
        return;
    ds.Edit();
    if (!hasRow)
        return;
    for (int i = 0; i < q->columnCount(); ++i) {
        // Columns find their fields by name; those without a field, and the excepted field, are
        // passed over.
        TField *f = ds.FindField(q->column(i).name);
        if (!f || f == except)
            continue;
        const auto col = q->field(i);
        // Null overwrites what the field held before, so no value of the old record remains beside
        // the new ones.
        if (col.isNull())
            f->Clear();
        else if (q->column(i).type == kv::fb::FieldType::Blob)
            f->SetAsString(col.asString());
        else
            AssignField(*f, col);
    }
}

void SetParamFromField(const TField &f, kv::fb::Param &p)
{
    // Null is sent as null, before any typed getter could turn it into 0 or an empty text.
    if (f.IsNull()) {
        p.setNull();
        return;
    }
    switch (f.DataType()) {
    case ftSmallint: case ftInteger: p.setInteger(f.AsInteger()); break;
    case ftLargeint: p.setBigInt(f.AsLargeInt()); break;
    // Sent as 1 or 0.
    case ftBoolean: p.setInteger(f.AsBoolean() ? 1 : 0); break;
    case ftFloat: p.setDouble(f.AsFloat()); break;
    case ftFixed: p.setFixed(f.AsFixed().raw()); break;
    case ftDate: p.setDate(f.AsDate()); break;
    case ftTime: p.setTime(f.Value().toTime()); break;
    case ftDateTime: p.setTimestamp(f.AsQDateTime()); break;
    case ftGuid: {
        // A text that does not parse as a GUID yields a null id and goes as trimmed text; a parsed
        // one goes as its 16 bytes, the form FieldValueOf reads back.
        const QUuid id(f.AsString().trimmed());
        if (id.isNull())
            p.setString(f.AsString().trimmed());
        else
            p.setBytes(id.toRfc4122());
        break;
    }
    // Binary contents go as they are; trimming them would change the bytes.
    case ftBlob: p.setBytes(f.AsBytes()); break;
    // Text loses leading and trailing blanks on its way to the database.
    default: p.setString(f.AsString().trimmed()); break;
    }
}

void ExecuteWithFieldParams(TDataSet &ds, Transaction &tr, const QString &sql)
{
    auto q = CreateQuery(tr, sql);
    const QStringList names = q->paramNames();
    // All names are checked before the first is bound, so a missing field raises before anything
    // is executed.
    for (const QString &n : names)
        if (!ds.FindField(n))
            throw EDatabaseError(QStringLiteral("Feld %1 nicht definiert").arg(n));
    for (const QString &n : names)
        SetParamFromField(*ds.FindField(n), q->param(n));
    q->execute();
    q->close();
}

// Origin names the table's column when the field goes by another name in the dataset.
QString KeyColumnName(const TField &field)
{
    return field.Origin.isEmpty() ? field.FieldName() : field.Origin;
}

void DeleteByField(const QString &table, const TField &field, Transaction &tr)
{
    // A record without a key has nothing to delete.
    if (!field.IsNull())
        DeleteByID(table, field.AsLargeInt(), tr, KeyColumnName(field));
}

void DeleteByID(const QString &table, qint64 id, Transaction &tr, const QString &keyColumn)
{
    // Key 0 stands for no record, so no statement is run.
    if (id == 0)
        return;
    // Table and column names cannot be parameters, so they are checked as identifiers before going
    // into the text; the id itself is bound.
    const QString sql = QStringLiteral("delete from %1 where %2=:ID")
                            .arg(kv::fb::checkedIdentifier(table), kv::fb::checkedIdentifier(keyColumn));
    run(tr, sql, {{QStringLiteral("ID"), QVariant::fromValue(id)}});
}

void ShowError(const QString &text, const QString &defaultText)
{
    // A text of blanks counts as empty.
    const QString msg = text.trimmed().isEmpty() ? defaultText : text;
    // Without a registered display, as in a program with no window, the message goes to the log.
    if (const auto &show = kv::Services().ShowError)
        show(msg);
    else
        qWarning().noquote() << msg;
}

// Returns true only if the error was a unique violation and has been shown. The action becomes
// daAbort, so the caller does not go on to report it as a failure.
bool HandleDuplicateKey(const std::exception &e, TDataAction &action, const QString &text)
{
    // Another action means a handler has already decided, and that stands.
    if (action != daFail)
        return false;
    const auto *err = dynamic_cast<const kv::fb::Error *>(&e);
    if (!err || !kv::fb::isUniqueViolation(*err))
        return false;
    ShowError(text, QStringLiteral("Dieser Satz ist schon vorhanden"));
    action = daAbort;
    return true;
}

void FillJoinedList(Statement &q, TStringItems &list, const QString &keyColumn)
{
    // A statement the caller opened is read on from where it stands and stays open; one opened
    // here is closed again, also before the exception below.
    const bool wasOpen = q.isOpen();
    if (!wasOpen)
        q.execute();
    int key = -1;
    if (!keyColumn.isEmpty()) {
        key = q.columnIndex(keyColumn);
        if (key < 0) {
            if (!wasOpen)
                q.close();
            throw kv::fb::Error(QStringLiteral("Feld %1 nicht gefunden").arg(keyColumn));
        }
    }
    while (q.next()) {
        // All columns except the key make up the text: ID 5, NR 12 and NAME "Meier" with ID as key
        // give "12 - Meier" with the value 5.
        QStringList parts;
        for (int i = 0; i < q.columnCount(); ++i)
            if (i != key)
                parts << q.field(i).asString();
        list.Add(parts.join(QStringLiteral(" - ")), key >= 0 ? QVariant(q.field(key).asInteger()) : QVariant());
    }
    if (!wasOpen)
        q.close();
}

// The literal includes its quotes and puts the month first: day 5 of month 3 starts '03/05/.
QString DateToSQL(const QDate &date)
{
    return QLatin1Char('\'') + date.toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char('\'');
}

// Doubles quotes, so "it's" becomes "it''s"; the enclosing quotes are the caller's part. Degree
// signs go, just as the searches drop them from typed text.
QString QuoteSQLText(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    s.remove(QChar(0x00B0));
    return s;
}

namespace {

// Top-level words of a select (outside literals, comments and parentheses), with their offsets.
struct Word { QString upper; int pos; int end; };

// In "select A from (select B from T where C=1) X where D=2" only the second WHERE is returned,
// since the first lies at depth 1. The offsets refer to the original text, so callers can cut it
// there.
std::vector<Word> topLevelWords(const QString &sql)
{
    std::vector<Word> out;
    int depth = 0;
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote is part of the literal: 'it''s' is skipped as one piece.
                    if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            // An unclosed literal runs to the end of the text and ends the scan.
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n')) ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int e = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = e < 0 ? n : e + 2;
        } else if (c == QLatin1Char('(')) {
            ++depth; ++i;
        } else if (c == QLatin1Char(')')) {
            --depth; ++i;
        } else if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$')) {
            int j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$'))) ++j;
            // Words inside parentheses are read past as a whole but not listed.
            if (depth == 0)
                out.push_back({sql.mid(i, j - i).toUpper(), i, j});
            i = j;
        } else {
            ++i;
        }
    }
    return out;
}

bool endsWhere(const std::vector<Word> &w, size_t k)
{
    static const QStringList enders = {"GROUP", "HAVING", "ORDER", "PLAN", "ROWS", "UNION", "WINDOW", "FETCH", "OFFSET"};
    if (enders.contains(w[k].upper))
        return true;
    // FOR ends a condition only together with UPDATE.
    return w[k].upper == QLatin1String("FOR") && k + 1 < w.size() && w[k + 1].upper == QLatin1String("UPDATE");
}

// [start of "WHERE", end of its condition) or where a clause would go (both equal).
std::pair<int, int> whereSpan(const QString &sql, bool &found)
{
    const auto w = topLevelWords(sql);
    found = false;
    int start = -1;
    for (size_t k = 0; k < w.size(); ++k) {
        // Only the first top-level WHERE counts; one after a UNION is never reached, because UNION
        // ends the span.
        if (start < 0 && w[k].upper == QLatin1String("WHERE")) {
            start = w[k].pos;
            found = true;
            continue;
        }
        // Without a WHERE the first ending word marks the place to insert one: "select A from T
        // order by A" gives 16 for both ends. The very first word cannot be such an end.
        if (endsWhere(w, k) && (start >= 0 || k > 0))
            return {start >= 0 ? start : w[k].pos, w[k].pos};
    }
    return {start >= 0 ? start : int(sql.size()), int(sql.size())};
}

} // namespace

QString GetWhereClause(const QString &sql)
{
    bool found;
    const auto [start, end] = whereSpan(sql, found);
    if (!found)
        return {};
    // Skips the 5 letters of WHERE; the result is the bare condition.
    return sql.mid(start + 5, end - start - 5).trimmed();
}

// Replaces the condition instead of adding to it, so a caller who wants both has to join them
// first, as OpenListMatches does. The condition must not be empty, or a bare WHERE remains.
QString SetWhereClause(const QString &sql, const QString &condition)
{
    bool found;
    const auto [start, end] = whereSpan(sql, found);
    QString head = sql.left(start);
    QString tail = sql.mid(end);
    // Keeps the keyword apart from the word before it when the select ends without a blank.
    if (!head.isEmpty() && !head.back().isSpace())
        head += QLatin1Char(' ');
    QString out = head + QStringLiteral("WHERE ") + condition;
    if (!tail.isEmpty())
        out += QLatin1Char(' ') + tail.trimmed();
    return out;
}

void CommitIfActive(Transaction &tr) { tr.commitIfActive(); }
void RollbackIfActive(Transaction &tr) { tr.rollbackIfActive(); }
// Retaining leaves the transaction running afterwards; an idle one is left alone.
void CommitRetainingIfActive(Transaction &tr) { if (tr.active()) tr.commitRetaining(); }
void RollbackRetainingIfActive(Transaction &tr) { if (tr.active()) tr.rollbackRetaining(); }

void SetComponentsTransaction(const QList<TDataSet *> &components, Transaction *tr)
{
    // Datasets that do not take a transaction, and null entries, are passed over.
    for (TDataSet *ds : components)
        if (auto *user = dynamic_cast<ITransactionUser *>(ds))
            user->SetTransaction(tr);
}

// Only the execution runs under the wait form or cursor; the caller fetches the rows afterwards.
void ExecQuery(Statement &q, bool inWaitForm)
{
    if (inWaitForm) {
        hvs_dbtools::RunWithWaitForm([&q] { q.execute(); });
        return;
    }
    kv::RunWithWaitCursor([&q] { q.execute(); });
}

// Expects an executed statement and reads it to its end without closing it.
void ReadRows(Statement &q, const TDataSet &ds, const TField *skip, const std::function<TLoadedValues()> &addRow)
{
    struct Column { const TField *field; int column; };
    // The columns are matched to fields once, before the loop, so no names are looked up per row.
    // Only data fields take part, without the skipped one.
    std::vector<Column> map;
    for (int i = 0; i < q.columnCount(); ++i)
        if (TField *f = ds.FindField(q.column(i).name); f && f != skip && f->FieldKind() == fkData)
            map.push_back({f, i});
    // in field order each value is made once, in its place
    std::stable_sort(map.begin(), map.end(), [](const Column &a, const Column &b) { return a.field->Index() < b.field->Index(); });
    while (q.next()) {
        TLoadedValues values = addRow();
        // Put receives a function that makes the value, with the field's index as its place in the
        // row.
        for (const Column &c : map)
            values.Put(c.field->Index(), [&] { return FieldValueOf(*c.field, q.field(c.column)); });
    }
}

} // namespace hvs_FIBTools
