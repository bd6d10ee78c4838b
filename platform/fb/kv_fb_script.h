#pragma once
// Runs DDL scripts given as lines: statements end with the current terminator (";" at first),
// "SET TERM ^;" and "SET TERM ;^" switch it, "COMMIT" commits the work so far.
#include "platform/fb/kv_fb_error.h"

#include <QStringList>
#include <functional>

namespace kv::fb {

class Database;
class Transaction;

// The statements of a script in order ("SET TERM" lines are consumed; COMMIT stays a statement).
QStringList splitScript(const QStringList &lines);

// Executes the statements in the transaction (started when inactive). COMMIT and ROLLBACK act on
// the transaction. The statement cache is cleared first, so kept statements do not hold objects
// the script changes. A failing statement raises Error carrying the server's message and the
// statement's text; nothing after it runs. before, when given, sees each statement first.
void runScript(Database &db, Transaction &tr, const QStringList &lines,
               const std::function<void(const QString &)> &before = {});

// One statement without parameters (DDL), in the transaction.
void executeImmediate(Transaction &tr, const QString &sql);

} // namespace kv::fb
