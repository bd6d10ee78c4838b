#pragma once
// What the developer views read: the statements over a table of the schema definition and its
// history, the deletes "from here on", and the server's transactions.
#include <QString>
#include <QStringList>

class THvsIBDef;
class TTableItem;
class TFieldItem;
namespace kv::fb {
class Transaction;
}

namespace hvsFIBDBInfo {

// "Typ" of a field: the data type, "(size,decimals)" when the domain has decimals, "(size)" for
// the other sized types except GUID.
QString FieldTypeText(const TFieldItem &field);
QStringList KeyFields(const TTableItem &table);
// The fields joined with ",", or "*" when that list is longer than 100 characters.
QString DataSelect(const TTableItem &table);
// The history fields: history mode other than none, no blobs.
QStringList HistoryFields(const TTableItem &table);
// The history rows of a table that has history; empty for one without.
QString HistorySelect(const THvsIBDef &def, const TTableItem &table);
// One row against its history: the current row first (H$_ID null), then the history newest first.
QString HistoryCompareSelect(const TTableItem &table);

// "delete from <table> where ID>=id" (history: "H$<table>" and H$_ID) and commit; nothing for an
// id of 0 or less. The rows deleted.
qint64 DeleteFrom(kv::fb::Transaction &tr, const QString &table, const QString &keyField, int id);

// The server's transactions without the caller's own (parameter ID).
QString TransactionsSelect();

} // namespace hvsFIBDBInfo
