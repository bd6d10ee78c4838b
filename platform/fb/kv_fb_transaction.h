#pragma once
// A transaction on one Database. start() does nothing when the transaction is already active, so
// helpers may start it freely; the owner decides about commit or rollback.
#include "platform/fb/kv_fb_error.h"

#include <QString>
#include <functional>
#include <set>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace Firebird {
class ITransaction;
}

namespace kv::fb {

class Database;
class Statement;

// Told when a transaction starts and ends, so that what was read in it (cached display texts of
// the search boxes) is read anew. A transaction destroyed first says so and forgets the observer.
class TransactionObserver {
public:
    virtual ~TransactionObserver() = default;
    virtual void TransactionStarted() {}
    // retaining: a commit or rollback retaining, the transaction stays active.
    virtual void TransactionEnded(bool retaining) { (void)retaining; }
    virtual void TransactionDestroyed() {}
};

struct TransactionParams {
    enum class Isolation { ReadCommitted, Snapshot, Consistency };
    Isolation isolation = Isolation::ReadCommitted;
    bool recordVersion = true; // read committed only
    bool wait = true;
    int lockTimeout = 0;       // seconds when waiting, 0 = wait without limit
    bool readOnly = false;

    // The default: read committed, record version, wait, read-write.
    static TransactionParams readCommitted() { return {}; }
    static TransactionParams readOnlyCommitted()
    {
        TransactionParams p;
        p.readOnly = true;
        return p;
    }
    static TransactionParams snapshot()
    {
        TransactionParams p;
        p.isolation = Isolation::Snapshot;
        return p;
    }
    static TransactionParams noWait()
    {
        TransactionParams p;
        p.wait = false;
        return p;
    }
};

class Transaction {
public:
    // Named where it is made, so that the developer's view of the transactions shows who holds
    // each: by owner and name (see setName), or by the class that holds it (see setOwner).
    Transaction(Database &db, const QString &owner, const QString &name, const TransactionParams &params = {});
    template <class Owner>
        requires std::is_class_v<Owner>
    Transaction(Database &db, const Owner *owner, const QString &member, const TransactionParams &params = {})
        : Transaction(db, params)
    {
        setOwner(owner, member);
    }
    // Rolls back when still active.
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    Database &database() const { return *db_; }
    // Takes effect at the next start.
    void setParams(const TransactionParams &params) { params_ = params; }
    const TransactionParams &params() const { return params_; }

    // Starts when inactive; nothing otherwise.
    void start();
    bool active() const { return tra_ != nullptr; }
    // These raise Error when the transaction is not active.
    void commit();
    void rollback();
    void commitRetaining();
    void rollbackRetaining();
    // Nothing when inactive.
    void commitIfActive();
    void rollbackIfActive();

    // The running transaction, started when needed.
    Firebird::ITransaction *handle();
    // The server's number of the running transaction (MON$TRANSACTION_ID), 0 while inactive.
    qint64 number() const;
    // Who holds the transaction, as the developer's view of the transactions shows it
    // ("<owner>--><name>"); empty unless the holder names it. Neither may be empty (kv::Exception).
    void setName(const QString &owner, const QString &name);
    // The holder named by its class (TfmInfoLieferant shows as "fmInfoLieferant"), read when the
    // name is asked for: a window's base names its transaction while the window's own class is
    // not built yet. The owner holds the transaction, so it outlives it.
    // An empty member or name is refused (kv::Exception): the view would show a holder without it.
    template <class Owner>
    void setOwner(const Owner *owner, const QString &member)
    {
        requireNamed(owner ? QStringLiteral("owner") : QString(), member);
        member_ = member;
        ownerClass_ = [owner] { return ClassName(typeid(*owner)); };
    }
    QString name() const;
    // A class's name as its holder is named: without namespace and the leading "T".
    static QString ClassName(const std::type_info &type);

    // Observers are told after the change; one added twice is told once.
    void addObserver(TransactionObserver *observer);
    void removeObserver(TransactionObserver *observer);

private:
    Transaction(Database &db, const TransactionParams &params);
    static void requireNamed(const QString &owner, const QString &name);
    friend class Database;
    friend class Statement;
    void endCursors();
    void detachFromDatabase();
    void notify(int what);

    Database *db_;
    TransactionParams params_;
    Firebird::ITransaction *tra_ = nullptr;
    QString name_, member_;
    std::function<QString()> ownerClass_;
    std::set<Statement *> cursors_;
    std::vector<TransactionObserver *> observers_;
};

} // namespace kv::fb
