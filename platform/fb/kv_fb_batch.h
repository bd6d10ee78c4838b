#pragma once
// One insert, update or delete (without RETURNING) for many rows of one transaction. The rows
// collect and travel as EXECUTE BLOCK batches: one execute of one prepared block that takes a
// few dozen rows as parameters, instead of a round trip per row. Values are bound as with a
// statement and never become part of the text.
//
// A batch the engine refuses is undone whole by the engine and its rows run again one by one:
// the rows before the failing one are written, as they were row by row, and the failure is a
// BatchError that names its row. Triggers, generators and defaults run per row as before.
#include "platform/fb/kv_fb_statement.h"

#include <memory>

namespace kv::fb {

// The failure of one row; the message, codes and statement are the engine's for that row.
class BatchError : public Error {
public:
    BatchError(const Error &e, qint64 row) : Error(e), row_(row) {}
    // 0-based, in the order the rows were added.
    qint64 row() const { return row_; }

private:
    qint64 row_;
};

class Batch {
public:
    // sql: the statement for one row, with its parameters (":NAME" or "?"). maxRows caps the
    // rows of one block (the engine's limits on a block's text and message may cap it lower).
    Batch(Database &db, Transaction &tr, const QString &sql, int maxRows = 50);
    // Sends the rows not yet sent, unless an exception is on its way.
    ~Batch() noexcept(false);
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

    // The parameters of the next row; they keep their values from row to row.
    Param &param(const QString &name) { return row_.param(name); }
    Param &param(int position) { return row_.param(position); }
    // Takes the row as its parameters stand; a full block is sent at once (and may throw).
    void add();
    // Sends the rows not yet sent; call before the transaction commits.
    void flush();
    // Rows added so far, and rows one block takes (1: row by row).
    qint64 rowsAdded() const { return added_; }
    int rowsPerBlock() const { return perBlock_; }

private:
    struct Block;
    void plan();
    Block &block(int rows);
    void sendRowByRow(Statement &from, int rows);

    Database &db_;
    Transaction &tr_;
    QString sql_;
    Statement row_;      // the caller's parameters
    std::unique_ptr<Statement> single_;   // rows that run one by one
    std::vector<std::unique_ptr<Block>> blocks_;
    QStringList declared_;   // the block's type of each parameter of the row
    int params_ = 0;
    int perBlock_ = 1;
    int pending_ = 0;
    qint64 added_ = 0;
};

} // namespace kv::fb
