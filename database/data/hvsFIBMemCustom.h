#pragma once
// An editing buffer for the rows of one database table: a memory table whose structure comes
// from the table and whose inserts, updates and deletes go to the table at once, through
// statements generated from the columns the two have in common. Opening reads no rows: the
// forms put rows in themselves, and the owner of the transaction commits.
#include "database/data/hvs_FIBTools.h"
#include "database/data/hvs_MemData.h"

#include <array>

namespace kv::fb {
class Database;
}

class EHvsFIBException : public kv::Exception {
public:
    using kv::Exception::Exception;
};

class ThvsFIBCustomTable : public ThvsMemTable, public hvs_FIBTools::ITransactionUser {
public:
    enum TSQLName { snGenerator = 0, snPrimaryKey = 1, snTable = 2 };
    enum TStatementNo { stInsert = 0, stUpdate = 1, stDelete = 2, stSelectKey = 3, stExists = 4 };

    ThvsFIBCustomTable();
    ~ThvsFIBCustomTable() override;

    kv::fb::Database *Database() const { return db_; }
    void SetDatabase(kv::fb::Database *db);
    kv::fb::Transaction *GetTransaction() const { return tr_; }
    kv::fb::Transaction *Transaction() const { return tr_; }
    void SetTransaction(kv::fb::Transaction *tr) override;

    // Stored upper-cased; a different value resets the statements.
    QString GetSQLName(int index) const { return names_[size_t(index)]; }
    void SetSQLName(int index, const QString &value);
    QString Generator() const { return GetSQLName(snGenerator); }
    void SetGenerator(const QString &v) { SetSQLName(snGenerator, v); }
    QString PrimaryKey() const { return GetSQLName(snPrimaryKey); }
    void SetPrimaryKey(const QString &v) { SetSQLName(snPrimaryKey, v); }
    QString Table() const { return GetSQLName(snTable); }
    void SetTable(const QString &v) { SetSQLName(snTable, v); }

    // Posting asks the database whether the row exists instead of trusting the buffer.
    bool ExtTestUpdate = false;
    // A new row leaves out the columns that are NULL and were never set while it was new, so that
    // the columns' defaults apply, and reads their stored values back into the row.
    bool InsertDefaults = false;

    // The key of the row being edited; -1 for a new row.
    qint32 CurrentKey() const { return currentKey_; }
    // The text of a generated statement (for checks and logs).
    QString StatementText(int no) const;
    // The table columns that are also fields, in the table's order.
    QStringList ColumnNames() const;

    virtual void ResetSQL();

    // Reads every stored row of the table into the buffer, ordered by the column, without
    // writing anything: the rows of a grid that edits the whole table.
    void LoadRows(const QString &orderBy);

protected:
    void DataEvent(TDataEvent event, void *info) override;
    void DoBeforeEdit() override;
    void DoBeforeInsert() override;
    bool GetCanModify() const override;
    void InternalDelete() override;
    void InternalPost() override;
    void InternalClose() override;
    void InternalInitFieldDefs() override;
    void InternalOpen() override;

    virtual QString GetKeyCondition() const = 0;
    virtual bool IsKeyField(const TField *field) const;
    virtual bool SetKeyParams(kv::fb::Statement &q);

    kv::fb::Statement &Stmt(int no);
    void ExecuteWithFields(kv::fb::Statement &q);

private:
    void checkSettings() const;
    TField *keyField() const;
    void keyLookup(TField *changed);
    void freeStatements();
    void insertWithDefaults();

    kv::fb::Database *db_ = nullptr;
    kv::fb::Transaction *tr_ = nullptr;
    std::array<QString, 3> names_;
    qint32 currentKey_ = -1;
    struct Column { QString name; TField *field; };
    std::vector<Column> columns_;
    std::array<std::unique_ptr<kv::fb::Statement>, 5> stmts_;
    bool guard_ = false;
    // the fields set since the new row was begun
    std::vector<const TField *> assigned_;
};
