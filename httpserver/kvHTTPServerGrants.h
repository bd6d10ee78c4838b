#pragma once
// The rights of kvHTTPServer's own database user: what its statements read, change and call
// (the query API and the ADIS download), and the rights the procedures need on what they read,
// change and call in turn, followed through the procedure and trigger texts of the schema, so
// that the script stays true when a procedure changes. Run by the schema's owner (SYSDBA).
#include <QString>
#include <QStringList>

namespace kvHTTPServerGrants {

// The tables and procedures the server's statements name themselves.
const QStringList &ReadTables();
const QStringList &CalledProcedures();

// The GRANT statements for `User` (one per line, each ending with ";"), ending with COMMIT.
// Raises kv::Exception for a user name that is no plain identifier.
QStringList Script(const QString &User);

} // namespace kvHTTPServerGrants
