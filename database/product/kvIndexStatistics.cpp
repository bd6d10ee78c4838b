/*
 * Finds the tables that have grown since their last note in KV_INDEX_STATISTIK, recomputes the
 * statistics of their indexes and notes the new size. This can run in the caller's transaction or
 * as a background job with its own thread and connection. The job checks a stop flag between
 * steps, and its destructor cancels a running call and waits for the end. One mutex guards what
 * the two threads share: the running connection, the list of refreshed tables and the finished
 * flag. A second one guards the map that owns a job for each database object.
 */
#include "database/product/kvIndexStatistics.h"

#include "platform/fb/kv_fb_cancel.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDebug>
#include <chrono>
#include <functional>
#include <map>

using kv::fb::Statement;
using kv::fb::Transaction;

namespace kvIndexStatistics {

namespace {

constexpr qint64 kNoPrivilege = 335544352; // isc_no_priv: not the owner
// a row or index another attachment holds is left to it after this long
constexpr int kLockSeconds = 10;
constexpr qint64 kLockTimeout = 335544510; // isc_lock_timeout
// a call the cancels do not reach by then has its connection closed
constexpr auto kAbortAfter = std::chrono::seconds(2);

// Leaves a refresh halfway, before its commit. It is not derived from std::exception, so the
// handlers for database errors let it through to the outermost level of run.
struct TStopped {};

void stopped(const std::atomic<bool> *stop)
{
    // A null pointer means that the work cannot be stopped, as in RefreshAll.
    if (stop && *stop)
        throw TStopped();
}

QStringList names(Transaction &tr, const QString &sql, const QString &table = {})
{
    Statement q(tr.database(), tr, sql);
    // A null table, the default, means that the query has no parameter T; an empty but non-null
    // name would still be set.
    if (!table.isNull())
        q.param(QStringLiteral("T")).setString(table);
    q.execute();
    QStringList out;
    while (q.next())
        out << q.field(0).asString();
    return out;
}

// Measures the size by entries in the system tables, so the table's own rows are not read.
qint64 pages(Transaction &tr, const QString &table)
{
    Statement q(tr.database(), tr,
                QStringLiteral("select count(*) from RDB$PAGES p join RDB$RELATIONS r on r.RDB$RELATION_ID = p.RDB$RELATION_ID "
                               "where r.RDB$RELATION_NAME = :T and p.RDB$PAGE_TYPE = 4"));
    q.param(QStringLiteral("T")).setString(table);
    return q.scalar().toLongLong();
}

} // namespace

QStringList IndexedTables(Transaction &tr)
{
    // The flags may be null, which coalesce counts as 0. KV_INDEX_STATISTIK is left out because
    // Refresh itself writes to it. The names are trimmed because the system tables pad them with
    // blanks.
    return names(tr, QStringLiteral("select distinct trim(i.RDB$RELATION_NAME) from RDB$INDICES i "
                                     "join RDB$RELATIONS r on r.RDB$RELATION_NAME = i.RDB$RELATION_NAME "
                                     "where coalesce(i.RDB$SYSTEM_FLAG, 0) = 0 and coalesce(i.RDB$INDEX_INACTIVE, 0) = 0 "
                                     "and coalesce(r.RDB$SYSTEM_FLAG, 0) = 0 and coalesce(r.RDB$RELATION_TYPE, 0) = 0 "
                                     "and i.RDB$RELATION_NAME <> 'KV_INDEX_STATISTIK' order by 1"));
}

QStringList GrownTables(Transaction &tr, const std::atomic<bool> *stop)
{
    QStringList grown;
    Statement noted(tr.database(), tr, QStringLiteral("select SEITEN from KV_INDEX_STATISTIK where TABELLE = :T"));
    for (const QString &table : IndexedTables(tr)) {
        // A stop ends the search with the tables found so far and raises nothing, so the caller
        // has to test the flag again.
        if (stop && *stop)
            break;
        const qint64 now = pages(tr, table);
        noted.param(QStringLiteral("T")).setString(table);
        const qint64 then = noted.scalar().toLongLong();
        // Grown means by more than a quarter, in whole numbers: from 8 to 10 pages is 40 against
        // 40 and not enough, to 11 is 44 against 40 and counts. With 0 noted, a single page is
        // enough.
        if (now * 4 > then * 5 && now > then)
            grown << table;
    }
    return grown;
}

namespace {
// False when another attachment (a workstation's start, a reorganisation) changes the same
// statistics at this moment, or holds them longer than the job waits: they come from there. The
// failed statement alone is undone.
bool takenElsewhere(const std::function<void()> &statement)
{
    try {
        statement();
        return true;
    } catch (const kv::fb::Error &e) {
        // Only a conflict or a lock timeout is taken as work done by others; any other error, a
        // cancel or a missing privilege for instance, goes on to the caller.
        if (!kv::fb::isConflict(e) && !e.hasCode(kLockTimeout))
            throw;
        return false;
    }
}
} // namespace

void Refresh(Transaction &tr, const QString &table, const std::atomic<bool> *stop)
{
    // Counted before the indexes are worked on, so pages added meanwhile appear as growth at the
    // next comparison and are not noted as already covered.
    const qint64 count = pages(tr, table);
    for (const QString &index :
         names(tr,
               QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES where RDB$RELATION_NAME = :T "
                              "and coalesce(RDB$SYSTEM_FLAG, 0) = 0 and coalesce(RDB$INDEX_INACTIVE, 0) = 0 order by RDB$INDEX_NAME"),
               table)) {
        stopped(stop);
        // Firebird takes no parameter for an index name, so it is written into the statement; the
        // quotes keep its exact spelling.
        Statement set(tr.database(), tr, QStringLiteral("SET STATISTICS INDEX \"%1\"").arg(index));
        // One index held elsewhere does not end the work: the next ones follow, and the table's
        // size is still noted.
        if (!takenElsewhere([&] { set.execute(); }))
            qInfo().noquote() << "Indexstatistik" << index << "wird gerade anderswo ermittelt";
    }
    stopped(stop);
    // Inserts the first note of a table and overwrites a later one. It belongs to the same
    // transaction as the statistics, and the commit is left to the caller.
    Statement note(tr.database(), tr,
                   QStringLiteral("update or insert into KV_INDEX_STATISTIK(TABELLE, SEITEN, ZEIT) "
                                  "values(:T, :S, current_timestamp) matching (TABELLE)"));
    note.param(QStringLiteral("T")).setString(table);
    note.param(QStringLiteral("S")).setBigInt(count);
    // noted there as well
    takenElsewhere([&] { note.execute(); });
}

// Takes every indexed table whether grown or not, cannot be stopped, and leaves the commit to the
// caller.
void RefreshAll(Transaction &tr)
{
    for (const QString &table : IndexedTables(tr))
        Refresh(tr, table);
}

TBackgroundRefresh::TBackgroundRefresh(const kv::fb::Database &db)
{
    // The settings are copied here, on the caller's thread, so the job does not touch db
    // afterwards. The shared pointer held by the thread's function keeps the new connection alive
    // until run returns.
    auto own = std::make_shared<kv::fb::Database>();
    own->setDBName(db.dbName());
    own->setUserName(db.userName());
    own->setPassword(db.password());
    own->setRoleName(db.roleName());
    own->setCharSet(db.charSet());
    own->setSqlDialect(db.sqlDialect());
    thread_ = std::thread([this, own] { run(own); });
}

TBackgroundRefresh::~TBackgroundRefresh()
{
    stop_ = true;
    {
        // a cancel that comes between two statements stops nothing: again until the job has ended;
        // a server computing the statistics at a commit does not look for one
        std::unique_lock<std::mutex> lock(mutex_);
        const auto abortAt = std::chrono::steady_clock::now() + kAbortAfter;
        bool aborted = false;
        while (!finished_) {
            // For the first two seconds a cancel is repeated about every 50 ms, then the
            // connection is aborted once and the loop only waits. While the connection is still
            // being opened, running_ is null and there is nothing to cancel.
            if (running_ && !aborted && std::chrono::steady_clock::now() >= abortAt) {
                kv::fb::abortOperation(*running_);
                aborted = true;
            } else if (running_ && !aborted) {
                kv::fb::cancelOperation(*running_);
            }
            // Waiting releases the mutex, which run needs to clear running_ and to report its end;
            // holding it throughout would block both threads.
            done_.wait_for(lock, std::chrono::milliseconds(50));
        }
    }
    if (thread_.joinable())
        thread_.join();
}

void TBackgroundRefresh::Wait() const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits for the end without asking for it. A job that has already finished returns at once,
    // because the condition is tested first.
    done_.wait(lock, [this] { return finished_.load(); });
}

QStringList TBackgroundRefresh::Refreshed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Hands out a copy, since the job may append to the list as soon as the lock is released.
    return refreshed_;
}

void TBackgroundRefresh::run(const std::shared_ptr<kv::fb::Database> &db)
{
    try {
        db->open();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Published only after open has succeeded, so the destructor never cancels a
            // connection that is not yet open.
            running_ = db.get();
        }
        QStringList grown;
        if (!stop_) {
            Transaction tr(*db, QStringLiteral("kvIndexStatistics"), QStringLiteral("GrownTables.tr"),
                           kv::fb::TransactionParams::readOnlyCommitted());
            grown = GrownTables(tr, &stop_);
            tr.commit();
        }
        for (const QString &table : grown) {
            if (stop_)
                break;
            kv::fb::TransactionParams bounded;
            bounded.lockTimeout = kLockSeconds;
            // Each table has its own transaction, so a failure costs only that table and those
            // already committed stay refreshed.
            Transaction tr(*db, QStringLiteral("kvIndexStatistics"), QStringLiteral("Refresh.tr"), bounded);
            try {
                Refresh(tr, table, &stop_);
                // Last chance to leave before the commit, where the server may compute for long
                // without noticing a cancel.
                stopped(&stop_);
                tr.commit();
                std::lock_guard<std::mutex> lock(mutex_);
                // Added after the commit, so the list names only tables whose new statistics are
                // stored.
                refreshed_ << table;
            } catch (const kv::fb::Error &e) {
                try {
                    tr.rollbackIfActive();
                } catch (const std::exception &) {
                    // the attachment is gone with it
                }
                // After a stop, an error is the expected result of the cancel or abort and is not
                // logged.
                if (stop_)
                    break;
                if (e.hasCode(kNoPrivilege)) {
                    qInfo().noquote() << "Indexstatistik: nur der Eigentümer der Datenbank setzt sie:" << e.what();
                    // The next tables would be refused in the same way, so the loop ends; after
                    // other errors it goes on with the next table.
                    break;
                }
                qWarning().noquote() << "Indexstatistik" << table << ":" << e.what();
            }
        }
    } catch (const TStopped &) {
    } catch (const kv::fb::Error &e) {
        if (stop_) {
        } else if (e.hasCode(kNoPrivilege)) {
            qInfo().noquote() << "Indexstatistik: nur der Eigentümer der Datenbank setzt sie:" << e.what();
        } else {
            qWarning().noquote() << "Indexstatistik:" << e.what();
        }
    } catch (const std::exception &e) {
        if (!stop_)
            qWarning().noquote() << "Indexstatistik:" << e.what();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared under the mutex before the connection is closed, so the destructor cannot cancel
        // or abort one that is being closed.
        running_ = nullptr;
    }
    try {
        db->close();
    } catch (const std::exception &e) {
        // a connection closed by the stop has nothing to tell
        if (!stop_)
            qWarning().noquote() << "Indexstatistik:" << e.what();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Reached after a failed open or refresh as well, because Wait and the destructor would
        // otherwise wait forever. Setting it under the mutex keeps a waiter from missing the
        // notification that follows.
        finished_ = true;
    }
    done_.notify_all();
}

namespace {
std::mutex jobsMutex;
// The map is created at the first use and owns the jobs. Its key is the address of the database
// object, so two objects for the same database have separate jobs.
std::map<const kv::fb::Database *, std::unique_ptr<TBackgroundRefresh>> &jobs()
{
    static std::map<const kv::fb::Database *, std::unique_ptr<TBackgroundRefresh>> running;
    return running;
}
} // namespace

void StartBackground(const kv::fb::Database &db)
{
    // An earlier job for this object is stopped and has ended before the new one starts.
    StopBackground(db);
    auto job = std::make_unique<TBackgroundRefresh>(db);
    std::lock_guard<std::mutex> lock(jobsMutex);
    jobs()[&db] = std::move(job);
}

void StopBackground(const kv::fb::Database &db)
{
    std::unique_ptr<TBackgroundRefresh> job;
    {
        std::lock_guard<std::mutex> lock(jobsMutex);
        const auto it = jobs().find(&db);
        if (it == jobs().end())
            return;
        // Moved out before the erase, which would otherwise destroy the job and wait for its
        // thread while jobsMutex is held.
        job = std::move(it->second);
        jobs().erase(it);
    }
    // stopped and waited for here, outside the lock
}

// The job stays owned by the map, and the pointer is valid only until StartBackground or
// StopBackground is called for the same object. A finished job remains in the map, so its list can
// still be read.
const TBackgroundRefresh *Background(const kv::fb::Database &db)
{
    std::lock_guard<std::mutex> lock(jobsMutex);
    const auto it = jobs().find(&db);
    return it == jobs().end() ? nullptr : it->second.get();
}

} // namespace kvIndexStatistics
