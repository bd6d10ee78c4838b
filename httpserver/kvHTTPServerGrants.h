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

// One GRANT: the rights ("SELECT", "UPDATE (PASSWORT)", "EXECUTE", "USAGE") on an object (kind
// empty for a table) to the user (kind empty) or to a procedure or trigger.
struct Grant {
    QStringList Rights;
    QString ObjectKind;
    QString Object;
    QString GranteeKind;
    QString Grantee;
    QString Statement() const;
};

// What `User` and the procedures and triggers it reaches need, in the order of the script.
QList<Grant> Grants(const QString &User);
// The GRANT statements for `User` (one per line, each ending with ";"), ending with COMMIT.
// Raises kv::Exception for a user name that is no plain identifier.
QStringList Script(const QString &User);

} // namespace kvHTTPServerGrants
