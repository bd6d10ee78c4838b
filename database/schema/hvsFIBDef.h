#pragma once
// The schema definition bound to a Firebird database: connect or create, compare the stored
// script in HVS$UPDATE, upgrade, list the catalog.
#include "database/schema/hvsIBDef.h"


namespace kv::fb {
class Database;
class Transaction;
} // namespace kv::fb

// A database file that this engine creates on this machine carries a marker beside it until its
// script is stored ("<file>.unfertig", locked while its maker lives): a start killed before the
// creation ends leaves it, and the next start makes that file anew instead of failing on it or
// taking half a script for an older database. So does an empty file, which holds no database.
class THvsFIBDef : public THvsIBDef {
public:
    THvsFIBDef();
    ~THvsFIBDef() override;
    kv::fb::Database *Database = nullptr;
    kv::fb::Transaction *Transaction = nullptr;

    bool IsConnected() const override;
    void Disconnect() override;
    void CheckDatabase() override;
    TibDBOpenResult ConnectOrCreate() override;
    bool ReadStoredScript(const QString &text, kv::TDateTime &date, bool &tableExists) override;
    bool IsExclusive() override;
    bool IsItemCurrent(const ThvsIBDefItem &item) override;
    bool TableHasRows(const QString &table) override;
    bool IsTableCurrent(const TTableItem &table) override;
    void BeginUpgrade(kv::TDateTime date) override;
    void DropCreatedDatabase() override;
    void CreationDone() override;
    void ExecuteScript(const QStringList &lines) override;
    void StoreScript(const QStringList &lines, kv::TDateTime date) override;
    void ExtractDDL(int kind, const QString &name, QStringList &lines) override;
    void ListObjects(int kind, const QString &table, QStringList &names) override;

    // Observes every statement the script executor runs (tests, logs).
    std::function<void(const QString &)> OnExecuteStatement;

protected:
    virtual void CreateDatabase();

private:
    // Removes the file of a creation that never finished (its marker is left by a process that
    // has ended) or an empty file; true when there was one.
    bool DiscardUnfinishedCreation();
    int creating_ = -1; // the locked marker of the creation this object runs
    QString creatingMarker_;
};

namespace hvsFIBDef {
// The marker of a creation in progress beside a database file.
QString CreationMarker(const QString &file);
// Why the existing file the engine would not open is no database to use, in German, naming it
// and the connection file that names it (when known), above the engine's own words.
QString ExistingFileRefused(const QString &file, const QString &connectionFile, const QString &engineText);
} // namespace hvsFIBDef

namespace hvsFIBDef {
// The existing objects of a kind (of a table's), upper-cased and trimmed, from the catalog. An
// inactive transaction is started and committed afterwards.
void ListCatalog(kv::fb::Transaction *tr, QStringList &names, int kind, bool clear, const QString &table);
// Drops an existing procedure, table, field, index, foreign key or trigger (kinds 2 to 7).
bool DropIfExists(kv::fb::Transaction &tr, const QString &name, int kind, const QString &table);
} // namespace hvsFIBDef
