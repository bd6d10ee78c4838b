#pragma once
// An HTTP(S) server on Poco: one handler for every request, run on a bounded pool of threads,
// with keep-alive, a Server header, bounded request lines, headers and bodies, a receive
// time-out for slow clients, and TLS 1.2 or later when a key and a certificate are given.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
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
    QString peer; // the client's address without port
    bool secure = false;

    // First parameter of that name ignoring case; empty when missing.
    QString param(const QString &name) const;
    bool hasParam(const QString &name) const;
    QByteArray header(const QByteArray &name) const;
    // The value of a cookie, empty when the request brings none.
    QByteArray cookie(const QByteArray &name) const;
};

struct HttpResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/html";
    QList<QPair<QByteArray, QByteArray>> headers;
    void setHeader(const QByteArray &name, const QByteArray &value);
};

struct HttpServerOptions {
    QString address = QStringLiteral("0.0.0.0");
    quint16 port = 8080; // 0: an ephemeral port, see HttpServer::port()
    QString keyFile;     // PEM; both or neither
    QString certFile;
    QByteArray serverName; // the Server header
    int maxThreads = 64;
    int maxQueued = 256;
    int receiveTimeoutSeconds = 10; // a client that sends nothing for this long is dropped
    int keepAliveSeconds = 15;
    int maxKeepAliveRequests = 1000;
    qint64 maxBodyBytes = 1 << 20;
};

class HttpServer {
public:
    using Handler = std::function<void(const HttpRequest &, HttpResponse &)>;

    // Raises kv::Exception for a key without certificate (or the other way round) and for TLS
    // files that cannot be read; nothing is bound then.
    HttpServer(HttpServerOptions options, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Binds and accepts; raises kv::Exception when the port cannot be bound.
    void start();
    // Stops accepting and waits for the requests that run.
    void stop();
    quint16 port() const;
    bool secure() const;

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

} // namespace kv::net
