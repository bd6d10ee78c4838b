#pragma once
// Index statistics kept to the rows. Firebird takes an index's selectivity only when the index is
// made, restored or told to (SET STATISTICS): those of a database that grew since are those of
// its smaller tables, and the optimizer then reads an index of the laboratory's days for one
// membership. The rows of each table are noted in KV_INDEX_STATISTIK when its statistics are
// taken; a table that has grown by more than a quarter since (or from none) gets them again at
// the program's start, in a thread and on an attachment of its own.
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
// Those whose rows have grown by more than a quarter, or from none, and by a hundred at least,
// since their statistics were noted (never noted: since none).
QStringList GrownTables(kv::fb::Transaction &tr);
// The statistics of every active index of table taken and its rows noted, in tr; commits nothing
// (the engine computes them at the commit).
void Refresh(kv::fb::Transaction &tr, const QString &table);
// Every indexed table.
void RefreshAll(kv::fb::Transaction &tr);

// The grown tables refreshed in a thread of its own on an attachment to the database db is
// connected to (its name, user and role), each in a transaction of its own, so that nobody's
// work waits for them. A user who may not set statistics (not the owner) is logged and the job
// ends; another failure is logged and the next table goes on. The destructor stops the job (a
// statement running is cancelled) and waits for it.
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
