#pragma once
// The query API of kvHTTPServer: web users log in, read their own address, search the suppliers
// they may see, read a supplier's results and ratings and change their password. Every answer is
// a JSON document with a "Status" object. The module owns the database connection (opened by the
// first request, closed after the last session ended and some idle time) and the login sessions.
// Thread-safe: the actions run under the module's request lock, except the supplier search,
// which looks up its session under the lock and then runs on a connection of its own, so that
// searches of several users run side by side. A page of a search is kept for a few seconds
// (setup SearchCache) and answers the same search of the same address again; while it runs,
// the same search of others waits for it instead of running beside it (or, when it is made anew,
// gets the page before).
#include "httpserver/hvs_HTTPTools.h"
#include "httpserver/kvHTTPServerTools.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_datetime.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class ThvsJSONObject;
namespace kv::fb {
class Database;
class Transaction;
} // namespace kv::fb
namespace kv::net {
struct HttpRequest;
struct HttpResponse;
} // namespace kv::net

struct TAnmeldeInfo {
    int ID = 0;
    int WEB_ID = 0;
    QString Kurz;
    int Typ = 0; // 1 laboratory, 2 dairy, 3 supplier, 4 information recipient
    int Anzahl = 0;
    bool MMENGE_VERBERGEN = false;
};

// The request lock or a database connection was not free in time: the front answers 503.
class EServerBusy : public kv::Exception {
public:
    using kv::Exception::Exception;
};

class TkvSession : public ThvsHTTPSession {
public:
    QString UserName;
    TAnmeldeInfo Info;
    QString Peer; // the address it logged in from, for the log
};

namespace kvHTTPServerDB {

inline const QString SessionCookie = QStringLiteral("IDHTTPSESSIONID");
// Names the browser across logins, for the login throttle only.
inline const QString ClientCookie = QStringLiteral("KVCLIENT");
// Index in the action table; unknown names are 0.
int Aktion(const QString &name);
// The where clause of a search with the parameter :TEXT (and :ME, the supplier, for a supplier's
// search), and the order clause; both from fixed texts only.
QString SearchCondition(int In, bool Supplier);
QString SearchOrder(int Sort);
// The hash of a web password as the desktop program stores it.
qint32 WebPasswordHash(const QString &Text);
// The hash of the built-in standard password ("korvanel", the product default), used while
// KV_LABOR holds none.
qint32 BuiltInStandardHash();
// An integer parameter: digits with an optional sign and nothing else, else the default.
int StrictInt(const QString &text, int def);

} // namespace kvHTTPServerDB

// The database's schema is not the one of this program: nothing is served from it.
class ESchemaMismatch : public kv::Exception {
public:
    using kv::Exception::Exception;
};

class TdmServer {
public:
    explicit TdmServer(const TSetupRec &setup);
    ~TdmServer();
    TdmServer(const TdmServer &) = delete;
    TdmServer &operator=(const TdmServer &) = delete;

    // The dispatcher for a path beginning "/q/" (lower case). Exceptions pass to the caller after
    // the transaction was committed; EServerBusy when the lock or a connection was not free within
    // LockTimeout.
    void HandleRequest(const kv::net::HttpRequest &Request, kv::net::HttpResponse &Response);
    // The one-second tick: expires sessions, closes an idle connection.
    void tmSessionTimer();
    // Opens the database and compares its schema with this program's, as every opening of the
    // connection does: raises ESchemaMismatch for an older or newer schema or an upgrade begun
    // and not completed, kv::Exception when the database cannot be opened.
    void CheckSchema();

    TkvSession *FindSession(const kv::net::HttpRequest &Request);
    static bool IsSupplier(const TkvSession *Session) { return Session && Session->Info.Typ == 3; }
    bool Connected() const;
    // Says the login lines left out so far (the tick does so a minute after each user's first).
    void FlushLogLines();
    int SessionCount() const { return sessions_.Count(); }
    // The wrong passwords (of logins and old passwords) checked against the database so far.
    qint64 WrongPasswords() const { return wrongPasswords_; }

    // What the administrator should hear of at the start (a key that lives for this run only).
    QStringList Warnings;
    // Writes one event line ("Start Session ...", failures); set by the HTTP front.
    std::function<void(const QString &)> Log;
    // Failed logins (and old passwords) of one user from one address before further attempts are
    // refused for a while.
    int FailuresBeforeDelay = 5;
    // The same for the failures from one address whatever the user names. That count falls by
    // one every AddressFailureDecay (failures slower than that never add up), so that the typing
    // errors of many users behind one address (a NAT, a proxy) do not gather over the day; a
    // successful login takes back only that user's own failures from the address. The count per
    // user and address does not fall.
    int AddressFailuresBeforeDelay = 20;
    // The failures for one name whatever the addresses (an IPv6 client counts by its /64), so that
    // a password is not guessed from many addresses at once. Only a browser that logged in as
    // that user before passes by it, so the owner is never shut out; any other waits like the
    // guesser. The count is kept for NameFailureMemory after its last wait ended, so that a
    // guesser who pauses finds the name's wait where he left it.
    int NameFailuresBeforeDelay = 10;
    std::chrono::milliseconds AddressFailureDecay{60000};
    // How long the counts are kept after their last failure and wait: of a name, and of the others.
    std::chrono::milliseconds NameFailureMemory{std::chrono::hours(24)};
    std::chrono::milliseconds FailureMemory{std::chrono::minutes(10)};
    // The failures of one browser (its client cookie, given with a successful login) whatever the
    // names, falling like the address's count. A browser that logged in as a user before is
    // slowed only by its own failures when it logs in as that user again, not by those of others
    // behind its address or of others tried for its name: one client spraying names behind a NAT
    // does not shut out the users who logged in there before.
    int ClientFailuresBeforeDelay = 10;
    // Users a browser is known for: it carries them in its client cookie, signed with the key of
    // setup ClientKeyFile, so that it stays known across restarts and no other browser's logins
    // push it out. Beyond this many the one it logged in as least recently is forgotten.
    int UsersPerClient = 8;
    // Entries of the failure table above which the oldest below their limit are dropped.
    int MaxFailureEntries = 100000;
    // The delay after the limit and `beyond` further failures: 1 s, doubling up to five minutes.
    static int DelaySeconds(int beyond);
    // No delay is shorter than this many seconds.
    int LeastDelaySeconds = 1;
    // Lines about the logins and sessions of one user a minute; the rest are counted in one line.
    int LoginLinesPerMinute = 10;
    // Lines about failed and refused logins a minute, of all names and addresses together.
    int FailureLinesPerMinute = 120;
    // Lines that a name waits now, a minute: a share of their own, so that a flood of other
    // failures cannot hide the name under attack, nor names without end flood the log. A web
    // user's name is said beyond it once an hour; a name nobody has, never.
    int NameLockLinesPerMinute = 30;
    // Rows of one page and the highest page served.
    static constexpr int PageRows = 10;
    static constexpr int MaxPage = 100000;
    // How long a request waits for the request lock or a search connection.
    std::chrono::milliseconds LockTimeout{10000};
    // Connections of the searches that run beside each other.
    int SearchConnections = 8;
    // The longest period of an ADIS download, in days.
    static constexpr int MaxAdisDays = 400;
    // Requests of the API that wait for the request lock now.
    int RequestsWaiting() const { return waiting_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Failures {
        int count = 0;
        Clock::time_point until;
        Clock::time_point last;
        Clock::time_point decayed; // of an address or a client: up to when its count has fallen
        bool refusalLogged = false; // in the present window
        Clock::time_point lockSaid; // of a name: when its wait was last said outside the budget
    };

    struct Worker;
    void connect();
    void configure(kv::fb::Database &db) const;
    std::unique_ptr<Worker> acquireWorker();
    void releaseWorker(std::unique_ptr<Worker> worker);
    // The search of a logged-in user beside the lock; false when the request has no session.
    bool HandleSearch(const kv::net::HttpRequest &Request, kv::net::HttpResponse &Response);
    // The "Antwort" object of a search as JSON text: kept, or run on a search connection.
    QByteArray CachedSearch(const kv::net::HttpRequest &Request, const TkvSession &Session);
    QByteArray RunSearch(const kv::net::HttpRequest &Request, const TkvSession &Session);
    void DropExpiredPages(bool evenUnexpired);
    void FillStatus(ThvsJSONObject &Status, const TkvSession *Session) const;
    void AdisDownload(kv::net::HttpResponse &Response, const kv::net::HttpRequest &Request, const TkvSession &Session);
    // `RememberClient`: the answer may carry the client cookie (not so a one-off download's).
    TkvSession *Login(const kv::net::HttpRequest &Request, kv::net::HttpResponse &Response, bool FirstLoginCheck,
                      bool RememberClient, bool &IsFirstLogin, bool &Refused);
    TkvSession *CreateSession(const kv::net::HttpRequest &Request, kv::net::HttpResponse &Response);
    TkvSession *ChangePassword(ThvsJSONObject &Root, const kv::net::HttpRequest &Request,
                               kv::net::HttpResponse &Response, TkvSession *Session);
    void EndSession(TkvSession *Session, kv::net::HttpResponse &Response);
    void Answer(const kv::net::HttpRequest &Request, TkvSession *Session, ThvsJSONObject &Antwort, int Action);
    void Ich(ThvsJSONObject &Antwort, TkvSession *Session);
    void Search(ThvsJSONObject &Antwort, const kv::net::HttpRequest &Request, const TkvSession &Session,
                kv::fb::Database &db, kv::fb::Transaction &tr);
    void Details(ThvsJSONObject &Antwort, const kv::net::HttpRequest &Request, TkvSession *Session);
    bool MayRead(TkvSession *Session, int Id);
    qint32 StandardHash();
    // Who a login attempt comes from, and what slows it.
    struct Attempt {
        QString user;    // name and client (names never hold a line feed)
        QString address; // the client alone: an address, or the /64 of an IPv6 address
        QString name;    // "@" and the name in lower case
        QString client;  // "#" and the client cookie when it is one of ours; empty without
        bool known = false; // that client logged in as that user before
    };
    Attempt AttemptOf(const QString &User, const kv::net::HttpRequest &Request) const;
    bool Throttled(const Attempt &attempt);
    void NoteFailure(const Attempt &attempt);
    void Forgive(const Attempt &attempt);
    // A successful login: the client is known for the user from now on (a new client cookie when
    // the request brought none).
    void Remember(const Attempt &attempt, const kv::net::HttpRequest &Request, const QString &User,
                  kv::net::HttpResponse &Response, bool secure);
    void decay(const QString &key);
    // Drops the entry of the key when its time to be kept is over; true when there is none.
    bool forgotten(const QString &key);
    std::chrono::milliseconds memoryOf(const QString &key) const;
    // A failed password check that reached the database: counted, and said in the log.
    void wrongPassword(const Attempt &attempt, const QString &Text);
    bool throttledKey(const QString &key, int threshold);
    void countFailure(const QString &key, int threshold);
    // Whether a web user has the name (as the database compares names).
    bool isWebUser(const QString &name);
    int thresholdOf(const QString &key) const;
    QString clientOf(const kv::net::HttpRequest &Request) const;
    QString newClient() const;
    // A user's mark in the client cookie of that client ("#..."), and the marks a request brings.
    QByteArray userTag(const QString &client, const QString &User) const;
    QList<QByteArray> userTags(const kv::net::HttpRequest &Request) const;
    // The key that signs the client cookies: read from setup ClientKeyFile, made there on the first
    // start; a key of this run alone without a file.
    void loadClientKey();
    // A line about a user's logins and sessions, at most LoginLinesPerMinute a minute of each user.
    void LogLogin(const QString &User, const QString &Text);
    // A line about a failed or refused login, at most FailureLinesPerMinute a minute of them all.
    void logFailureLine(const QString &Text);
    void logCounted(const QString &key, int perMinute, const QString &Text, const QString &leftOutText);
    void flushLoginLines(bool all);
    // Ends sessions so that one more of that web user fits: his oldest beyond his share, or in a
    // full table the oldest of the user holding most.
    void MakeRoomFor(int WebId);
    void SetCookie(kv::net::HttpResponse &Response, const QString &id, bool secure) const;

    TSetupRec setup_;
    std::unique_ptr<kv::fb::Database> db_;
    std::unique_ptr<kv::fb::Transaction> tr_;
    ThvsHTTPSessions sessions_;
    int idleCount_ = 0;
    QHash<QString, Failures> failures_;
    std::atomic<qint64> wrongPasswords_{0};
    QByteArray clientKey_; // signs the client cookies
    struct LoginLines {
        Clock::time_point since;
        int written = 0;
        int leftOut = 0;
        QString leftOutText; // the line that counts the rest, "%1" their number
    };
    // this minute's lines of a share: "u" and a name as the database compares it, "f" for the
    // failures, "n" for the names that wait
    QHash<QString, LoginLines> loginLines_;
    std::timed_mutex lock_;
    std::atomic<int> waiting_{0};
    mutable std::mutex poolMutex_;
    std::condition_variable_any poolFree_;
    std::vector<std::unique_ptr<Worker>> idleWorkers_;
    int workerCount_ = 0;
    int generation_ = 0; // a closed connection's workers are not taken back

    struct CachedPage {
        QByteArray antwort;
        Clock::time_point expires;
        bool running = true;
    };
    static constexpr int MaxCachedPages = 2000;
    std::mutex cacheMutex_;
    std::condition_variable cacheReady_;
    QHash<QString, std::shared_ptr<CachedPage>> cache_;
};
