#pragma once
// The window "Änderungen": one row beside its history, showing only the columns that changed.
#include "foundation/ui/HvsForm.h"

#include <QVariant>
#include <map>

class QTableWidget;
class TTableItem;
namespace kv::fb {
class Database;
}

class TfmhvsFIBDBInfoHistory : public THvsForm {
    Q_OBJECT
public:
    // keys: the key fields of the row with their values.
    TfmhvsFIBDBInfoHistory(QWidget *owner, kv::fb::Database &db, const TTableItem &table,
                           const std::map<QString, QVariant> &keys);
    QTableWidget *grAenderungen;
    // The names of the columns shown.
    QStringList VisibleColumns() const;
};

namespace fm_hvsFIBDBInfoHistory {
void Execute(kv::fb::Database &db, const TTableItem &table, const std::map<QString, QVariant> &keys);
}
