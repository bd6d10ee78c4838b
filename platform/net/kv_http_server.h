#pragma once
// An HTTP/1.1 server: one event loop reads requests from every connection and writes the replies;
// a complete request runs its handler on a small pool of threads (or on the loop itself when the
// handler is quick). So a connection costs a buffer, not a thread: slow and idle clients cannot
// take the server offline. Each request's head and body must arrive within a deadline. When the
// connections run short, the one that has cost most and given least gives way: a finished one,
// then the oldest unfinished request, then a served keep-alive connection, and a new one last;
// one client address holds at most a share of them. Request lines, headers and bodies are
// bounded; TLS 1.2 or later (forward-secret AEAD suites only) when a key and a certificate are
// given.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kv::net {

struct HttpRequest {
    QByteArray method;
    QByteArray target; // as sent: path and query
    QString path;      // decoded path without the query
    // Query string and form body (application/x-www-form-urlencoded), decoded as UTF-8.
    QList<QPair<QString, QString>> params;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString peer; // the client's address without port (the proxy's forwarded one, see trustedProxies)
    // What counts as one client: the peer's IPv4 address, or the /64 of its IPv6 address (a host
    // owns a /64 and may use any address of it), see clientOf.
    QString client;
    // The server's own TLS, or a trusted proxy's X-Forwarded-Proto: https.
    bool secure = false;

    // First parameter of that name ignoring case; empty when missing.
    QString param(const QString &name) const;
    bool hasParam(const QString &name) const;
    QByteArray header(const QByteArray &name) const;
    // The value of a cookie, empty when the request brings none.
    QByteArray cookie(const QByteArray &name) const;
};

// A body held in a sealed memory file, which the server sends without copying it (plain HTTP);
// the file's content equals `HttpResponse::body`, which TLS sends instead.
struct HttpFileBody {
    HttpFileBody() = default;
    ~HttpFileBody();
    HttpFileBody(const HttpFileBody &) = delete;
    HttpFileBody &operator=(const HttpFileBody &) = delete;
    int fd = -1;
    qint64 size = 0;
};

// A memory file holding `bytes`; nullptr when the system cannot make one (the body is then copied).
std::shared_ptr<const HttpFileBody> makeFileBody(QByteArrayView bytes);
// Bodies from this size on are worth their memory file: below it, copying them with the head in
// one call costs less than the further call that sends the file.
inline constexpr qint64 kFileBodyMinBytes = 64 * 1024;

// The formatted head lines of a reply, kept between requests: see HttpResponse::headCache.
struct HttpHeadCache;
std::shared_ptr<HttpHeadCache> makeHeadCache();

struct HttpResponse {
    int status = 200;
    QByteArray body;
    // The same bytes as `body` in a memory file, or nullptr.
    std::shared_ptr<const HttpFileBody> file;
    QByteArray contentType = QByteArrayLiteral("text/html");
    QList<QPair<QByteArray, QByteArray>> headers;
    // Given by a handler that keeps this reply and gives it alike to many requests (a static
    // file's), one per kept reply: the server keeps the reply's formatted head lines there and
    // formats them anew only for a reply that differs from the one they were made of.
    std::shared_ptr<HttpHeadCache> headCache;
    void setHeader(const QByteArray &name, const QByteArray &value);
};

struct HttpServerOptions {
    QString address = QStringLiteral("0.0.0.0");
    quint16 port = 8080; // 0: an ephemeral port, see HttpServer::port()
    QString keyFile;     // PEM; both or neither
    QString certFile;
    QByteArray serverName; // the Server header
    int maxThreads = 64;  // handlers running at once
    int maxQueued = 256;  // complete requests waiting for a thread; more are answered 503
    int maxConnections = 10000;
    // Connections of one client address at once (0: no limit); a further one from that address
    // takes the place of its own that loses least. Trusted proxies are not limited.
    int maxConnectionsPerAddress = 0;
    // The whole head and body of a request must arrive within this many seconds of its first
    // byte (of the connection's opening for its first request); a reply must make progress as often.
    int requestTimeoutSeconds = 10;
    int keepAliveSeconds = 15;
    int maxKeepAliveRequests = 1000;
    int maxHeaderLines = 2048;
    qint64 maxBodyBytes = 1 << 20;
    // Requests for which this answers true run on the event loop: short work that never waits
    // (files from memory). Everything else runs on the pool.
    std::function<bool(const HttpRequest &)> runOnLoop;
    // Peers (reverse proxies) whose X-Forwarded-For names the client: the last address in it
    // becomes the request's peer; their X-Forwarded-Proto: https makes the request secure. From
    // any other peer both headers are ignored. Addresses or ranges ("10.0.0.0/8", "fd00::/8");
    // anything else is refused by the constructor.
    QStringList trustedProxies;
};

class HttpServer {
public:
    using Handler = std::function<void(const HttpRequest &, HttpResponse &)>;

    // Raises kv::Exception for a key without certificate (or the other way round), for TLS
    // files that cannot be read and for a trusted proxy that is no address or range; nothing is
    // bound then.
    HttpServer(HttpServerOptions options, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Binds and accepts; raises kv::Exception when the address is none or the port cannot be bound.
    void start();
    // Stops accepting and waits for the requests that run.
    void stop();
    quint16 port() const;
    bool secure() const;
    bool running() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Percent-decoding of one form value ("+" as blank), as UTF-8.
QString formDecode(QByteArrayView value);
// Name/value pairs of a query string or form body.
QList<QPair<QString, QString>> parseForm(QByteArrayView text);
// An HTTP date (RFC 7231) of seconds since the epoch.
QByteArray httpDate(qint64 secsSinceEpoch);
// An address or range of trustedProxies; false for anything else (a host name among them).
bool isAddressOrRange(const QString &text);
// The client an address belongs to: an IPv4 address itself, an IPv6 address its /64
// ("2001:db8:1:2::/64"), an IPv4 address mapped into IPv6 as that IPv4 address; empty for a text
// that is no address.
QString clientOf(const QString &address);
// A full address: four decimal numbers with dots, or IPv6 (no "0", "127.1" or host name).
bool isStrictAddress(const QString &text);
// A range that holds every IPv4 or every IPv6 address ("0.0.0.0/0", "::/0").
bool isEveryAddress(const QString &text);
// The reason phrase of a status code ("Not Found"); "Unknown" for one not in the table.
QByteArray reasonPhrase(int status);

} // namespace kv::net
