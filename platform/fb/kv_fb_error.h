#pragma once
// Failures of the Firebird client library as one exception type: the error codes of the status
// vector in their order and the server's message text.
#include "platform/core/kv_error.h"

#include <QList>
#include <QString>

namespace kv::fb {

// Error codes the program reacts to.
namespace code {
constexpr qint64 ioError = 335544344;          // isc_io_error: the database file cannot be opened
constexpr qint64 login = 335544472;            // isc_login: wrong user name or password
constexpr qint64 networkError = 335544721;     // isc_network_error: server not reachable
constexpr qint64 noDup = 335544349;            // isc_no_dup: unique index violated
constexpr qint64 uniqueKeyViolation = 335544665; // isc_unique_key_violation: unique/primary key
constexpr qint64 lockConflict = 335544345;     // isc_lock_conflict
constexpr qint64 deadlock = 335544336;         // isc_deadlock (also an update conflict)
constexpr qint64 updateConflict = 335544451;   // isc_update_conflict
constexpr qint64 exceptionRaised = 335544517;  // isc_except: a PSQL exception was raised
constexpr qint64 validationSummary = 335740952; // gfix's "Summary of validation errors", the counts after it
} // namespace code

class Error : public kv::Exception {
public:
    // codes: the Firebird error codes (isc_arg_gds entries) in vector order; may be empty for
    // failures found by the layer itself.
    Error(QList<qint64> codes, const QString &message, const QString &statement = {});
    explicit Error(const QString &message);

    // The first error code, 0 when none.
    qint64 code() const { return codes_.isEmpty() ? 0 : codes_.first(); }
    const QList<qint64> &codes() const { return codes_; }
    bool hasCode(qint64 c) const { return codes_.contains(c); }
    // message(): the server's text, lines joined with "\n".
    // The beginning of the statement that failed, when known.
    QString statement() const { return statement_; }

private:
    QList<qint64> codes_;
    QString statement_;
};

// Another transaction holds or has changed the row a statement writes or locks (waited for or not).
bool isConflict(const Error &e);
// What the message of such a failure begins with.
QString ConflictText();

// A unique or primary key was violated (either code may come first, depending on the constraint).
bool isUniqueViolation(const Error &e);

// The three ways a connect fails that the program tells apart.
enum class ConnectFailure { None, Login, MissingFile, Network };
ConnectFailure connectFailure(const Error &e);
inline bool isLoginFailure(const Error &e) { return connectFailure(e) == ConnectFailure::Login; }
inline bool isMissingFile(const Error &e) { return connectFailure(e) == ConnectFailure::MissingFile; }
inline bool isNetworkFailure(const Error &e) { return connectFailure(e) == ConnectFailure::Network; }

} // namespace kv::fb
