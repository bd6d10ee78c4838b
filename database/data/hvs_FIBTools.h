#pragma once
// Short statements against the database: single values, lists for combo boxes, procedure calls,
// deletes by key, copying one row into an editing dataset, transaction endings, SQL literals
// and duplicate keys in post-error events.
//
// Transaction rule: every routine starts the given transaction when it is inactive and leaves
// it active; none commits or rolls back, also not on a failure: the caller decides.
// Values reach the statements as parameters (TParamValues, ":NAME" in the text).
#include "platform/data/kv_dataset.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDate>
#include <QHash>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace hvs_FIBTools {

using kv::fb::Transaction;
using kv::fb::Statement;
// Values of named parameters.
using TParamValues = QVariantMap;

// Items of a string list that may carry an integer object (an ID), as combo boxes keep them.
struct TStringItems {
    QStringList Strings;
    QVariantList Objects;   // one per string; invalid: no object
    void Clear() { Strings.clear(); Objects.clear(); }
    void Add(const QString &s, const QVariant &object = {}) { Strings << s; Objects << object; }
    int Count() const { return int(Strings.size()); }
};

// A prepared statement for the text (kept in the attachment's cache); the transaction started.
std::unique_ptr<Statement> CreateQuery(Transaction &tr, const QString &sql);
// Binds the values to the statement's parameters of the same names (Fixed4 and TDateTime too).
void BindParams(Statement &q, const TParamValues &params);
void BindValue(kv::fb::Param &p, const QVariant &v);

// First column of the first row; the default when it is NULL or there is no row.
double QueryFloat(Transaction &tr, const QString &sql, double def, const TParamValues &params = {});
int QueryInteger(Transaction &tr, const QString &sql, int def, const TParamValues &params = {});
QString QueryString(Transaction &tr, const QString &sql, const TParamValues &params = {});

// One column: its texts. More: the first column not named ID as text, the ID as object.
void FillStringList(Transaction &tr, const QString &sql, TStringItems &list, const TParamValues &params = {});
// First column of all rows joined with ",".
QString QueryCommaList(Transaction &tr, const QString &sql, const TParamValues &params = {});
// "execute procedure " + call (procedure name with its argument list of parameters).
void ExecuteProcedure(Transaction &tr, const QString &call, const TParamValues &params = {});
void ExecuteSQL(Transaction &tr, const QString &sql, const TParamValues &params = {});

// Copies the first row of the select into the same-named fields (the dataset put into edit);
// without a row and without editAlways nothing happens.
void CopyQueryRow(TDataSet &ds, Transaction &tr, const QString &sql, bool editAlways,
                  const TField *except = nullptr, const TParamValues &params = {});
void SetParamFromField(const TField &field, kv::fb::Param &param);
// Every parameter from the dataset's field of the same name; "Feld %s nicht definiert" first.
void ExecuteWithFieldParams(TDataSet &ds, Transaction &tr, const QString &sql);

QString KeyColumnName(const TField &field);
void DeleteByField(const QString &table, const TField &field, Transaction &tr);
// "delete from TABLE where KEY=:ID" for an ID other than 0.
void DeleteByID(const QString &table, qint64 id, Transaction &tr, const QString &keyColumn = QStringLiteral("ID"));

// For OnPostError handlers: a unique-key violation shows the text (or "Dieser Satz ist schon
// vorhanden") and abandons the post silently. Only when no handler decided before.
bool HandleDuplicateKey(const std::exception &e, TDataAction &action, const QString &text = {});
// Error box: the text when it is not blank, else the default text.
void ShowError(const QString &text, const QString &defaultText);

// Rows of an executed (or to be executed) statement: all columns except the key column
// joined with " - ", the key column's value as object.
void FillJoinedList(Statement &q, TStringItems &list, const QString &keyColumn);

// Literals for SQL text that is itself stored or compared.
QString DateToSQL(const QDate &date);
QString QuoteSQLText(const QString &text);
// The condition of the select's top-level where clause; empty when it has none.
QString GetWhereClause(const QString &sql);
// The select with its top-level where clause replaced (or added) by "WHERE " + condition.
QString SetWhereClause(const QString &sql, const QString &condition);

void CommitIfActive(Transaction &tr);
void RollbackIfActive(Transaction &tr);
void CommitRetainingIfActive(Transaction &tr);
void RollbackRetainingIfActive(Transaction &tr);

// Datasets that run on a transaction (the query and table datasets).
class ITransactionUser {
public:
    virtual ~ITransactionUser() = default;
    virtual void SetTransaction(Transaction *tr) = 0;
};
// Every dataset of the list that runs on a transaction gets this one.
void SetComponentsTransaction(const QList<TDataSet *> &components, Transaction *tr);
inline void SetDataModuleTransaction(const QList<TDataSet *> &datasets, Transaction *tr)
{
    SetComponentsTransaction(datasets, tr);
}

// Executes the statement, inside the wait form when asked, else under the wait cursor.
void ExecQuery(Statement &q, bool inWaitForm);
inline void ExecQueryWithCursor(Statement &q) { ExecQuery(q, false); }

// Column types as dataset fields, and a column's value into a field.
TFieldType FieldTypeOf(const kv::fb::ColumnInfo &column, bool guids = true);
// The values a numeric column holds (its storage and scale); unset for other columns.
kv::TValueRange ColumnRange(const kv::fb::ColumnInfo &column);
// The ranges of a table's numeric columns by column name, read from their domains (storage and
// scale), for checks of values before they are written.
QHash<QString, kv::TValueRange> ColumnRanges(Transaction &tr, const QString &table);
void FieldDefsFromStatement(Statement &q, std::vector<TFieldDef> &defs, bool guids = true);
void AssignField(TField &field, const kv::fb::Field &column);
// The value AssignField stores: a column's value converted to the field's type (NULL invalid).
QVariant FieldValueOf(const TField &field, const kv::fb::Field &column);
// Reads every row of the executed statement into rows of the dataset that addRow appends (as
// loaded records, nothing posted): each column into the data field of its name, except `skip`.
void ReadRows(Statement &q, const TDataSet &ds, const TField *skip, const std::function<TLoadedValues()> &addRow);

} // namespace hvs_FIBTools
