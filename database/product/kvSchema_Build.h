#pragma once
// Shorthands with which the schema files declare their tables.
#include "database/product/kvSchema.h"

#include <initializer_list>

namespace kvSchema::build {

enum FieldFlag { NN = 1, PK = 2, HistCopy = 4, HistCompare = 8 };
enum IndexFlag { Unique = 1, Descending = 2 };

TTableItem &AddTable(THvsIBDef &def, const char *name, const char *description,
                     TTableTyp typ = TTableTyp::ttPersistent);
// dflt: the text of the DEFAULT clause, or nullptr.
TFieldItem &AddField(TTableItem &t, const char *name, const char *domain, int flags, const char *dflt,
                     const char *description);
TFieldItem &AddField(TTableItem &t, const char *name, const char *domain, int flags, const QString &dflt,
                     const char *description);
TIndexItem &AddIndex(TTableItem &t, const char *name, const char *fieldNames, int flags, const char *description);
TForeignKeyItem &AddForeignKey(TTableItem &t, const char *name, const char *field, const char *refTable,
                               const char *refField, TibForeignKeyAction onDelete, const char *description);
TTriggerItem &AddTrigger(TTableItem &t, const char *name, TibTriggerTyp typ, int actions, const char *description,
                         std::initializer_list<const char *> body);
// The default clause of the password columns.
QString StandardPasswordDefault();

} // namespace kvSchema::build
