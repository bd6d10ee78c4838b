#pragma once
// The schema definition bound to a Firebird database: connect or create, compare the stored
// script in HVS$UPDATE, upgrade, list the catalog.
#include "database/schema/hvsIBDef.h"

#include <QDateTime>


namespace kv::fb {
class Database;
class Transaction;
} // namespace kv::fb

// A database file that this engine creates on this machine carries a marker beside it until its
// script is stored ("<file>.unfertig", locked while its maker lives): a start killed before the
// creation ends leaves it, and the next start makes that file anew instead of failing on it or
// taking half a script for an older database; the half-made file, one that opens and holds no
// more than a creation writes, is set aside under a name that says so, never deleted; an empty
// regular file with the marker is made anew (a device or a pipe under the name never counts as empty). A file that holds more (a database copied there later: rows,
// a stored script, tables without HVS$UPDATE) is kept and the stale marker removed. Without the
// marker nothing is made anew, and a file that does not open is named, it and the marker left.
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

    // What the last ConnectOrCreate did beside the database that the user must be told; empty: nothing.
    QString Notice;
    // Observes every statement the script executor runs (tests, logs).
    std::function<void(const QString &)> OnExecuteStatement;
    // The free room a local database's creation asks for on its disk (the product's new database
    // is about 7 MB); 0: not looked for.
    qint64 CreationRoom = qint64(32) << 20;

protected:
    virtual void CreateDatabase();

private:
    // Sets aside the file of a creation that never finished (its marker is left by a process
    // that has ended), or removes an empty file beside its marker; true when there was one.
    // opened: the engine opened the file.
    bool DiscardUnfinishedCreation(bool opened);
    // Whether the open database holds anything a creation by this definition would not have
    // written: another row of HVS$UPDATE, a stored script, tables without HVS$UPDATE, or rows.
    bool HoldsMoreThanACreation();
    int creating_ = -1; // the locked marker of the creation this object runs
    QString creatingMarker_;
};

namespace hvsFIBDef {
// The marker of a creation in progress beside a database file.
QString CreationMarker(const QString &file);
// What the name is when it is no file (a device, a pipe, a socket, also behind a link), in German;
// empty for a file, a folder or nothing.
QString NoFileKind(const QString &file);
// Bytes as "12,5 MB".
QString RoomText(qint64 bytes);
// The bytes free to this user on a file system, from statvfs's blocks, available blocks and
// fragment size; -1 when it tells nothing (no blocks or no block size: some FUSE and network mounts).
qint64 FreeRoom(quint64 blocks, quint64 available, quint64 fragmentSize);
// "<base>_<why>_yyyyMMdd_HHmmss.<suffix>" beside the file: the name a file set aside takes.
QString SetAsideName(const QString &file, const QString &why, const QDateTime &at);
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
