#pragma once
// The HTTP front of kvHTTPServer: one handler for every request, paths beginning "/q/" to the
// query API (which keeps its own lock) and every other path to the static files of the folder
// "www" under the start directory, under the front's lock; both locks are waited for with a
// time-out (503). The reply is built under the lock and sent after it was released, so a slow
// client holds nobody up.
#include "httpserver/kvHTTPServerTools.h"

#include <QHash>
#include <QString>
#include <chrono>
#include <memory>
#include <mutex>

class ThvsFileCache;
class ThvsTemplateCache;
class TdmServer;
namespace kv::net {
class HttpServer;
struct HttpRequest;
struct HttpResponse;
} // namespace kv::net

class TdmHTTP {
public:
    // Reads nothing itself: the program block passes the setup. Raises kv::Exception for TLS
    // settings that cannot work (a key without certificate among them); nothing listens then.
    TdmHTTP(const TSetupRec &Setup, TdmServer *Server);
    ~TdmHTTP();
    TdmHTTP(const TdmHTTP &) = delete;
    TdmHTTP &operator=(const TdmHTTP &) = delete;

    // Binds the port and accepts (raises kv::Exception when it cannot).
    void Start();
    void Stop();
    quint16 Port() const;

    void httpServerCommandGet(const kv::net::HttpRequest &Request, kv::net::HttpResponse &Response);
    static void SendFile(kv::net::HttpResponse &Response, ThvsFileCache *Entry);
    // The query API's one-second tick, under the API's lock.
    void Tick();

    void Log(const QString &Text);
    // A line about one request, naming its client's address and cut to 200 characters. Lines any
    // client can cause by the thousand (paths not found) are at most RequestLinesPerMinute a
    // minute; server errors have a budget of their own per client (ErrorLinesPerClient a minute),
    // so that one client's cheap lines or errors never hide another's error, and are at most
    // ErrorLinesPerMinute of all clients together. The rest are counted: in one line for each
    // client with a line written, in one line for the others.
    void LogRequest(const kv::net::HttpRequest &Request, const QString &Text, bool ServerError = false);
    int RequestLinesPerMinute = 60;
    int ErrorLinesPerClient = 10;
    int ErrorLinesPerMinute = 60;

    // How long a request waits for the lock before it is answered 503.
    std::chrono::milliseconds LockTimeout{10000};

private:
    TSetupRec setup_;
    std::unique_ptr<ThvsTemplateCache> cache_;
    QString startDir_;
    std::timed_mutex lock_;
    // The lines left out of the last minute, said once it is over.
    void flushRequestLog(bool force);
    std::mutex requestLogMutex_;
    std::chrono::steady_clock::time_point requestLogSince_{};
    int requestLines_ = 0;
    int requestLinesLeftOut_ = 0;
    struct ClientErrors {
        int written = 0;
        int leftOut = 0;
    };
    QHash<QString, ClientErrors> errorLines_; // client -> this minute's error lines
    int errorLinesWritten_ = 0;
    int errorLinesLeftOut_ = 0; // of clients without a line written
    TdmServer *server_;
    std::unique_ptr<kv::net::HttpServer> http_;
};
