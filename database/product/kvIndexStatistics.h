#pragma once
// Index statistics kept to the size of the tables. Firebird takes an index's selectivity only when
// the index is made, restored or told to (SET STATISTICS): those of a database that grew since are
// those of its smaller tables, and the optimizer then reads an index of the laboratory's days for
// one membership. The size of each table is noted in KV_INDEX_STATISTIK when its statistics are
// taken, in pointer pages (RDB$PAGES, page type 4: the catalogue's only count of a table's pages,
// one for about 1,600 data pages of 8 KiB), which costs no read of the table; a table that has
// grown by a quarter since, a page at least (or that was never noted), gets them again after the
// program's start, in a thread and on an attachment of its own.
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace kv::fb {
class Database;
class Transaction;
} // namespace kv::fb

namespace kvIndexStatistics {

// The persistent tables of the schema with active indexes, by name (not the one noting their rows).
QStringList IndexedTables(kv::fb::Transaction &tr);
// Those whose pointer pages have grown by more than a quarter, and by one at least, since their
// statistics were noted (never noted: since none). Stops early, with what it found, once *stop.
QStringList GrownTables(kv::fb::Transaction &tr, const std::atomic<bool> *stop = nullptr);
// The statistics of every active index of table taken and its pages noted, in tr; commits nothing
// (the engine computes them at the commit). Leaves the rest once *stop.
void Refresh(kv::fb::Transaction &tr, const QString &table, const std::atomic<bool> *stop = nullptr);
// Every indexed table.
void RefreshAll(kv::fb::Transaction &tr);

// The grown tables refreshed in a thread of its own on an attachment to the database db is
// connected to (its name, user and role), each in a transaction of its own, so that nobody's
// work waits for them. A user who may not set statistics (not the owner) is logged and the job
// ends; another failure is logged and the next table goes on. A row or index held elsewhere is
// waited for ten seconds at most, then left. The destructor stops the job: no statement starts
// after it, and the one running (or waiting for a lock) is cancelled until the job has ended; a
// call the cancels do not reach in two seconds (a server computing statistics at a commit) has
// its connection closed, and the server rolls back.
class TBackgroundRefresh {
public:
    explicit TBackgroundRefresh(const kv::fb::Database &db);
    ~TBackgroundRefresh();
    TBackgroundRefresh(const TBackgroundRefresh &) = delete;
    TBackgroundRefresh &operator=(const TBackgroundRefresh &) = delete;

    bool Finished() const { return finished_; }
    // Until it has finished.
    void Wait() const;
    // The tables refreshed; complete once Finished.
    QStringList Refreshed() const;

private:
    void run(const std::shared_ptr<kv::fb::Database> &db);
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable done_;
    kv::fb::Database *running_ = nullptr; // under mutex_: the attachment to cancel
    QStringList refreshed_;               // under mutex_
    std::thread thread_;
};

// The start's job of the program's attachment db: started after its start, stopped before it
// closes (nothing when none runs).
void StartBackground(const kv::fb::Database &db);
void StopBackground(const kv::fb::Database &db);
// The job started for db, null when none.
const TBackgroundRefresh *Background(const kv::fb::Database &db);

} // namespace kvIndexStatistics
