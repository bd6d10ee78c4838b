#pragma once
// Constant tables of the schema model: type names, action words and the catalog queries that
// list the objects of each kind.
#include <QString>
#include <array>

namespace hvsIBConst {

inline constexpr int TypeCount = 16;
// Indexed by type index. "BLOB(BINAIRY)" is the stored spelling of existing definitions.
inline const std::array<const char *, TypeCount> TypeNames = {
    "NONE",    "BLOB(BINAIRY)", "BLOB(TEXT)", "CHAR",     "DATE",   "DECIMAL", "DOUBLE PRECISION", "FLOAT",
    "INTEGER", "NUMERIC",       "SMALLINT",   "TIME",     "TIMESTAMP", "VARCHAR", "BIGINT",        "GUID"};

enum TypeIndex {
    tiNone = 0, tiBlobBinary, tiBlobText, tiChar, tiDate, tiDecimal, tiDouble, tiFloat,
    tiInteger, tiNumeric, tiSmallint, tiTime, tiTimestamp, tiVarchar, tiBigint, tiGuid
};

inline const std::array<const char *, 4> ForeignKeyActionWords = {"NO ACTION", "CASCADE", "SET DEFAULT", "SET NULL"};
inline const std::array<const char *, 2> TriggerTimeWords = {"Before", "After"};
inline const std::array<const char *, 3> TriggerActionWords = {"Insert", "Update", "Delete"};
inline const std::array<const char *, 5> DBTriggerWords = {"CONNECT", "DISCONNECT", "TRANSACTION START",
                                                          "TRANSACTION COMMIT", "TRANSACTION ROLLBACK"};

struct TIBTypenSQL {
    const char *relation; // without "RDB$"; empty: the kind is not listed
    const char *nameColumn;
    const char *filter;   // may hold one "%s" for the owning table
};

// One row per object kind code.
inline const std::array<TIBTypenSQL, 13> IBTypenSQL = {{
    {"GENERATORS", "GENERATOR_NAME", "rdb$system_flag is null or rdb$system_flag=0"},
    {"FIELDS", "FIELD_NAME", "rdb$system_flag is null or rdb$system_flag=0"},
    {"PROCEDURES", "PROCEDURE_NAME", ""},
    {"RELATIONS", "RELATION_NAME", "RDB$VIEW_BLR is NULL and RDB$SYSTEM_FLAG = 0"},
    {"RELATION_FIELDS", "FIELD_NAME", "RDB$RELATION_NAME = '%s'"},
    {"INDICES", "INDEX_NAME", "RDB$RELATION_NAME = '%s'"},
    {"RELATION_CONSTRAINTS", "CONSTRAINT_NAME", "RDB$CONSTRAINT_TYPE='FOREIGN KEY' and RDB$RELATION_NAME='%s'"},
    {"TRIGGERS", "TRIGGER_NAME", "RDB$SYSTEM_FLAG=0 and RDB$RELATION_NAME = '%s'"},
    {"EXCEPTIONS", "EXCEPTION_NAME", ""},
    {"FUNCTIONS", "FUNCTION_NAME", ""},
    {"", "", ""},
    {"RELATIONS", "RELATION_NAME", "RDB$VIEW_BLR is not NULL and RDB$SYSTEM_FLAG = 0"},
    {"TRIGGERS", "TRIGGER_NAME", "RDB$SYSTEM_FLAG=0 and RDB$RELATION_NAME is null"},
}};

} // namespace hvsIBConst
