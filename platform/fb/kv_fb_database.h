#pragma once
// One attachment to a Firebird database through the client library's OO API. A plain file path
// opens the database with the embedded engine; "host:path" or "host/port:path" goes through the
// network server. User, password and role travel in the attachment parameters only.
#include "platform/fb/kv_fb_error.h"

#include <QString>
#include <memory>
#include <set>

namespace Firebird {
class IAttachment;
}

namespace kv::fb {

class Transaction;
class Statement;
struct Prepared;
class StatementCache;

class Database {
public:
    Database();
    virtual ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Connection values; they take effect at the next open.
    void setDBName(const QString &name) { dbName_ = name; }
    QString dbName() const { return dbName_; }
    void setUserName(const QString &user) { userName_ = user; }
    QString userName() const { return userName_; }
    void setPassword(const QString &password) { password_ = password; }
    QString password() const { return password_; }
    void setRoleName(const QString &role) { roleName_ = role; }
    QString roleName() const { return roleName_; }
    // Connection character set (lc_ctype); "UTF8" unless set otherwise.
    void setCharSet(const QString &charSet) { charSet_ = charSet.toUpper(); }
    QString charSet() const { return charSet_; }
    void setSqlDialect(int dialect) { sqlDialect_ = dialect; }
    int sqlDialect() const { return sqlDialect_; }
    // Kept for the connection file; this platform always loads libfbclient.
    void setLibraryName(const QString &name) { libraryName_ = name; }
    QString libraryName() const { return libraryName_; }

    // Connects with the values above; nothing when already connected.
    virtual void open();
    // Where the name came from, for messages (a subclass's connection file); empty: set in code.
    virtual QString nameSource() const { return {}; }
    // Rolls back the transactions still active, frees the statements and detaches.
    void close();
    bool connected() const { return att_ != nullptr; }

    // Creates the database file named by dbName and stays connected to it.
    void createDatabase(int pageSize = 4096, const QString &defaultCharSet = QStringLiteral("UNICODE_FSS"));
    // Drops the connected database (the file is deleted) and disconnects.
    void dropDatabase();

    // CURRENT_CONNECTION of this attachment (64 bits in Firebird 3).
    qint64 connectionId();
    // GEN_ID(generator, step) in a transaction of its own; the name must be a plain identifier.
    qint64 genId(const QString &generator, qint64 step = 1);
    // The server's version text as the attachment reports it (isc_info_firebird_version).
    QString serverVersion();

    // Prepared statements are kept per attachment by their text; DDL that changes objects a
    // kept statement uses must run after clearing them.
    void clearStatementCache();
    int cachedStatementCount() const;
    void setStatementCacheLimit(int limit);

    Firebird::IAttachment *handle() const { return att_; }
    // The transactions made on this attachment and not yet destroyed, active or not.
    const std::set<Transaction *> &transactions() const { return transactions_; }

protected:
    // Called by open() before connecting; a subclass applies its configuration here.
    virtual void beforeConnect() {}

private:
    friend class Transaction;
    friend class Statement;
    void attach(bool create, int pageSize, const QString &defaultCharSet);
    void releaseAll();

    QString dbName_, userName_, password_, roleName_, charSet_ = QStringLiteral("UTF8"), libraryName_;
    int sqlDialect_ = 3;
    Firebird::IAttachment *att_ = nullptr;
    std::set<Transaction *> transactions_;
    std::set<Statement *> statements_;
    std::unique_ptr<StatementCache> cache_;
};

// Plain identifiers only (letters, digits, "_", "$", starting with a letter): names that are
// put into statement text must pass this.
bool isPlainIdentifier(const QString &name);
// Throws Error when the name is no plain identifier; returns it upper-cased.
QString checkedIdentifier(const QString &name);

// Ends the work of the client library and the embedded engine (their threads, the files they
// hold) for a process that ends without its normal exit; every attachment must be closed first.
void shutdownEngine();

} // namespace kv::fb
