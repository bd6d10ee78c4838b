#include "httpserver/kvHTTPServerHTTP.h"

#include "httpserver/hvs_Template.h"
#include "httpserver/hvs_log.h"
#include "httpserver/kvHTTPServerDB.h"
#include "platform/net/kv_http_server.h"

#include <exception>

namespace {

const QByteArray kServerName = "Korvanel Server Version 1";
const QByteArray kNoSniffName = QByteArrayLiteral("X-Content-Type-Options");
const QByteArray kNoSniff = QByteArrayLiteral("nosniff");
// The headers every file goes with, before its own.
const QList<QPair<QByteArray, QByteArray>> kFileHeaders{{kNoSniffName, kNoSniff}};

} // namespace

TdmHTTP::TdmHTTP(const TSetupRec &Setup, TdmServer *Server) : setup_(Setup), server_(Server)
{
    startDir_ = Setup.StartDir;
    // The start directory is joined as it is, so a value without its closing separator names a
    // different folder ("/srv/web" + "www").
    cache_ = std::make_unique<ThvsTemplateCache>(startDir_ + QStringLiteral("www/"), QStringLiteral("index.html"),
                                                 QStringLiteral(".html"));
    kv::net::HttpServerOptions options;
    options.port = quint16(Setup.Port);
    // Every interface only when named so: an empty value is this machine alone.
    options.address = Setup.ListenAddress.trimmed().isEmpty() ? QStringLiteral("127.0.0.1") : Setup.ListenAddress;
    options.trustedProxies = Setup.TrustedProxies;
    options.maxConnections = Setup.MaxConnections;
    options.maxConnectionsPerAddress = Setup.MaxConnectionsPerAddress;
    // Static files come from memory under a lock only they take: the event loop answers them
    // itself. The query API waits for the database and runs on the pool.
    options.runOnLoop = [](const kv::net::HttpRequest &req) {
        const QString &p = req.path;
        return !(p.size() >= 3 && p[0] == u'/' && (p[1] == u'q' || p[1] == u'Q') && p[2] == u'/');
    };
    options.keyFile = Setup.SSLKey;
    options.certFile = Setup.SSLCert;
    options.serverName = kServerName;
    options.maxThreads = 128;
    http_ = std::make_unique<kv::net::HttpServer>(
        options, [this](const kv::net::HttpRequest &req, kv::net::HttpResponse &res) { httpServerCommandGet(req, res); });
    if (server_)
        server_->Log = [this](const QString &text) { Log(text); };
}

TdmHTTP::~TdmHTTP()
{
    Stop();
    if (server_)
        server_->Log = nullptr;
}

void TdmHTTP::Start()
{
    http_->start();
    Log(QStringLiteral("Server gestartet auf Port %1").arg(http_->port()));
    for (const QString &warning : setup_.Warnings)
        Log(warning);
    if (server_)
        for (const QString &warning : std::as_const(server_->Warnings))
            Log(warning);
}

void TdmHTTP::Stop()
{
    if (!http_->running())
        return;
    http_->stop();
    flushRequestLog(true);
    if (server_)
        server_->FlushLogLines();
    Log(QStringLiteral("Server beendet"));
}

quint16 TdmHTTP::Port() const { return http_->port(); }

void TdmHTTP::Log(const QString &Text) { hvs_log::WriteLog(QStringLiteral("wwsHTTP.log"), Text, false); }

void TdmHTTP::LogRequest(const kv::net::HttpRequest &Request, const QString &Text, bool ServerError)
{
    // Lines any client can cause by the thousand are bounded, each and per minute, so that they
    // never push the logins and refusals out of the rotated files; an error of the server has a
    // budget per client, which nobody else's paths use up, and all clients' errors one together,
    // which many clients at once cannot exceed either.
    constexpr qsizetype kMaxChars = 200;
    QString line = Text.size() > kMaxChars ? Text.left(kMaxChars) + QStringLiteral("…") : Text;
    line += QStringLiteral(" (von %1)").arg(Request.peer);
    flushRequestLog(false);
    {
        std::lock_guard lock(requestLogMutex_);
        if (ServerError) {
            const QString client = Request.client.isEmpty() ? Request.peer : Request.client;
            // Only a client with a line written is kept by name: the rest of the minute's
            // clients are counted together.
            const bool full = errorLinesWritten_ >= ErrorLinesPerMinute;
            auto it = errorLines_.find(client);
            if (it == errorLines_.end() && !full)
                it = errorLines_.insert(client, ClientErrors{});
            if (it == errorLines_.end()) {
                ++errorLinesLeftOut_;
                line.clear();
            } else if (full || it->written >= ErrorLinesPerClient) {
                ++it->leftOut;
                line.clear();
            } else {
                ++it->written;
                ++errorLinesWritten_;
            }
        } else if (requestLines_ >= RequestLinesPerMinute) {
            ++requestLinesLeftOut_;
            line.clear();
        } else {
            ++requestLines_;
        }
    }
    if (!line.isEmpty())
        Log(line);
}

void TdmHTTP::flushRequestLog(bool force)
{
    QStringList summary;
    {
        std::lock_guard lock(requestLogMutex_);
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - requestLogSince_ < std::chrono::minutes(1))
            return;
        if (requestLinesLeftOut_ > 0)
            summary << QStringLiteral("%1 weitere Zeilen zu Anfragen in einer Minute ausgelassen").arg(requestLinesLeftOut_);
        for (auto it = errorLines_.cbegin(); it != errorLines_.cend(); ++it)
            if (it->leftOut > 0)
                summary << QStringLiteral("%1 weitere Fehler von %2 in einer Minute ausgelassen").arg(it->leftOut).arg(it.key());
        if (errorLinesLeftOut_ > 0)
            summary << QStringLiteral("%1 weitere Fehler weiterer Adressen in einer Minute ausgelassen").arg(errorLinesLeftOut_);
        requestLogSince_ = now;
        requestLines_ = 0;
        requestLinesLeftOut_ = 0;
        errorLines_.clear();
        errorLinesWritten_ = 0;
        errorLinesLeftOut_ = 0;
    }
    for (const QString &text : std::as_const(summary))
        Log(text);
}

void TdmHTTP::Tick()
{
    flushRequestLog(false);
    if (!server_)
        return;
    try {
        server_->tmSessionTimer(); // under the query API's own lock
    } catch (const std::exception &e) {
        Log(QStringLiteral("Fehler im Session-Timer: %1").arg(QString::fromUtf8(e.what())));
    }
}

namespace {

void busy(kv::net::HttpResponse &Response)
{
    Response.status = 503;
    Response.headers.clear();
    Response.setHeader(kNoSniffName, kNoSniff);
    Response.contentType = "text/plain; charset=utf-8";
    Response.setHeader("Retry-After", "5");
    Response.body = "Der Server ist ausgelastet";
}

} // namespace

void TdmHTTP::httpServerCommandGet(const kv::net::HttpRequest &Request, kv::net::HttpResponse &Response)
{
    const QString path = Request.path.toLower();
    try {
        if (path.startsWith(QLatin1String("/q/")) && server_) {
            Response.headers.reserve(4);
            Response.setHeader(kNoSniffName, kNoSniff);
            // The query API keeps its own lock, so that searches need not wait for each other.
            kv::net::HttpRequest lowered = Request;
            lowered.path = path;
            server_->HandleRequest(lowered, Response);
        } else {
            std::unique_lock lock(lock_, std::defer_lock);
            if (!lock.try_lock() && !lock.try_lock_for(LockTimeout)) {
                busy(Response);
                return;
            }
            ThvsFileCache *entry = cache_->Find(path);
            if (!entry)
                LogRequest(Request, QStringLiteral("Seite nicht gefunden: %1").arg(path));
            SendFile(Response, entry);
        }
    } catch (const EServerBusy &) {
        busy(Response);
    } catch (const std::exception &e) {
        // The details go to the log only; the client gets a short generic text.
        LogRequest(Request, QStringLiteral("Fehler bei %1: %2").arg(path.left(200), QString::fromUtf8(e.what())), true);
        Response = kv::net::HttpResponse();
        Response.status = 500;
        Response.setHeader(kNoSniffName, kNoSniff);
        Response.contentType = "text/plain; charset=utf-8";
        Response.body = "Interner Fehler";
    }
    // The lock ends here; the platform sends the reply after the handler returned.
}

void TdmHTTP::SendFile(kv::net::HttpResponse &Response, ThvsFileCache *Entry)
{
    if (!Entry) {
        Response.status = 404;
        Response.headers = kFileHeaders;
        Response.contentType = "text/html";
        Response.body = "Die Seite wurde nicht gefunden";
        return;
    }
    // Kept with the file: its head is formatted once per load, not for every request.
    Response = Entry->Reply(kFileHeaders);
}
