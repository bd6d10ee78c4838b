#include "platform/net/kv_http_server.h"

#include "platform/core/kv_error.h"

#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/SecureServerSocket.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/ThreadPool.h>

#include <QDateTime>
#include <QFileInfo>
#include <mutex>

namespace kv::net {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArray percentDecode(QByteArrayView value, bool plusIsBlank)
{
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '+' && plusIsBlank) {
            out += ' ';
        } else if (c == '%' && i + 2 < value.size() && hexValue(value[i + 1]) >= 0 && hexValue(value[i + 2]) >= 0) {
            out += char(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

class Handler final : public Poco::Net::HTTPRequestHandler {
public:
    Handler(const HttpServer::Handler &handler, const HttpServerOptions &options, bool secure)
        : handler_(handler), options_(options), secure_(secure)
    {
    }

    void handleRequest(Poco::Net::HTTPServerRequest &request, Poco::Net::HTTPServerResponse &response) override
    {
        HttpRequest req;
        HttpResponse res;
        req.method = QByteArray::fromStdString(request.getMethod());
        req.target = QByteArray::fromStdString(request.getURI());
        req.secure = secure_;
        req.peer = QString::fromStdString(request.clientAddress().host().toString());
        for (const auto &[name, value] : request)
            req.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
        const qsizetype question = req.target.indexOf('?');
        const QByteArray rawPath = question < 0 ? req.target : req.target.left(question);
        req.path = QString::fromUtf8(percentDecode(rawPath, false));
        if (question >= 0)
            req.params = parseForm(QByteArrayView(req.target).sliced(question + 1));

        if (!readBody(request, req.body)) {
            res.status = 413;
            res.contentType = "text/plain; charset=utf-8";
            res.body = "Anfrage zu groß";
            response.setKeepAlive(false);
        } else {
            const QByteArray type = req.header("Content-Type").toLower();
            if (type.startsWith("application/x-www-form-urlencoded"))
                req.params += parseForm(req.body);
            try {
                handler_(req, res);
            } catch (...) {
                // The handler logs what it knows; the client learns nothing of the inside.
                res = HttpResponse();
                res.status = 500;
                res.contentType = "text/plain; charset=utf-8";
                res.body = "Interner Fehler";
            }
        }
        response.setStatus(Poco::Net::HTTPResponse::HTTPStatus(res.status));
        response.setContentType(res.contentType.toStdString());
        for (const auto &[name, value] : std::as_const(res.headers))
            response.add(name.toStdString(), value.toStdString());
        response.setContentLength64(res.body.size());
        response.sendBuffer(res.body.constData(), size_t(res.body.size()));
    }

private:
    // False when the body passes the bound; what was read is then dropped.
    bool readBody(Poco::Net::HTTPServerRequest &request, QByteArray &body)
    {
        const qint64 length = request.getContentLength64();
        if (length > options_.maxBodyBytes)
            return false;
        if (length == 0 || (length < 0 && !request.getChunkedTransferEncoding()))
            return true;
        std::istream &in = request.stream();
        char buffer[16384];
        while (in) {
            in.read(buffer, sizeof buffer);
            body.append(buffer, in.gcount());
            if (body.size() > options_.maxBodyBytes) {
                body.clear();
                return false;
            }
        }
        return true;
    }

    const HttpServer::Handler &handler_;
    const HttpServerOptions &options_;
    bool secure_;
};

class Factory final : public Poco::Net::HTTPRequestHandlerFactory {
public:
    Factory(const HttpServer::Handler &handler, const HttpServerOptions &options, bool secure)
        : handler_(handler), options_(options), secure_(secure)
    {
    }
    Poco::Net::HTTPRequestHandler *createRequestHandler(const Poco::Net::HTTPServerRequest &) override
    {
        return new Handler(handler_, options_, secure_);
    }

private:
    const HttpServer::Handler &handler_;
    const HttpServerOptions &options_;
    bool secure_;
};

void initialiseTls()
{
    static std::once_flag once;
    std::call_once(once, [] { Poco::Net::initializeSSL(); });
}

} // namespace

QString HttpRequest::param(const QString &name) const
{
    for (const auto &[key, value] : params)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QString();
}

bool HttpRequest::hasParam(const QString &name) const
{
    for (const auto &p : params)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

QByteArray HttpRequest::cookie(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare("Cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &pair : value.split(';')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq > 0 && pair.left(eq).trimmed() == name)
                return pair.mid(eq + 1).trimmed();
        }
    }
    return QByteArray();
}

void HttpResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

QString formDecode(QByteArrayView value)
{
    const QByteArray bytes = percentDecode(value, true);
    return QString::fromUtf8(bytes);
}

QList<QPair<QString, QString>> parseForm(QByteArrayView text)
{
    QList<QPair<QString, QString>> out;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf('&', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView pair = text.sliced(start, end - start);
        if (!pair.isEmpty()) {
            const qsizetype eq = pair.indexOf('=');
            if (eq < 0)
                out.append({formDecode(pair), QString()});
            else
                out.append({formDecode(pair.first(eq)), formDecode(pair.sliced(eq + 1))});
        }
        start = end + 1;
    }
    return out;
}

QByteArray httpDate(qint64 secsSinceEpoch)
{
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime t = QDateTime::fromSecsSinceEpoch(secsSinceEpoch, Qt::UTC);
    const QDate d = t.date();
    const QTime h = t.time();
    return QByteArray(days[d.dayOfWeek() - 1]) + ", " + QByteArray::number(d.day()).rightJustified(2, '0') + ' ' +
           months[d.month() - 1] + ' ' + QByteArray::number(d.year()) + ' ' +
           h.toString(QStringLiteral("HH:mm:ss")).toLatin1() + " GMT";
}

struct HttpServer::Impl {
    HttpServerOptions options;
    Handler handler;
    Poco::Net::Context::Ptr tls;
    std::unique_ptr<Poco::ThreadPool> pool;
    std::unique_ptr<Poco::Net::HTTPServer> server;
    quint16 port = 0;
};

HttpServer::HttpServer(HttpServerOptions options, Handler handler) : d_(std::make_unique<Impl>())
{
    d_->options = std::move(options);
    d_->handler = std::move(handler);
    const HttpServerOptions &o = d_->options;
    if (o.keyFile.isEmpty() != o.certFile.isEmpty())
        throw kv::Exception(o.certFile.isEmpty()
                                ? QStringLiteral("Zum Schlüssel %1 fehlt das Zertifikat (SSL-CERT): der Server startet nicht ohne TLS").arg(o.keyFile)
                                : QStringLiteral("Zum Zertifikat %1 fehlt der Schlüssel (SSL-KEY): der Server startet nicht ohne TLS").arg(o.certFile));
    if (!o.keyFile.isEmpty()) {
        for (const QString &file : {o.keyFile, o.certFile})
            if (!QFileInfo(file).isReadable())
                throw kv::Exception(QStringLiteral("Die TLS-Datei %1 kann nicht gelesen werden").arg(file));
        initialiseTls();
        try {
            d_->tls = new Poco::Net::Context(Poco::Net::Context::TLS_SERVER_USE, o.keyFile.toStdString(),
                                             o.certFile.toStdString(), std::string(), Poco::Net::Context::VERIFY_NONE,
                                             0, false, "HIGH:!aNULL:!MD5:!RC4:@STRENGTH");
            d_->tls->requireMinimumProtocol(Poco::Net::Context::PROTO_TLSV1_2);
            d_->tls->preferServerCiphers();
        } catch (const Poco::Exception &e) {
            throw kv::Exception(QStringLiteral("TLS kann nicht eingerichtet werden: %1").arg(QString::fromStdString(e.displayText())));
        }
    }
}

HttpServer::~HttpServer() { stop(); }

void HttpServer::start()
{
    if (d_->server)
        return;
    const HttpServerOptions &o = d_->options;
    try {
        const Poco::Net::SocketAddress address(o.address.toStdString(), o.port);
        std::unique_ptr<Poco::Net::ServerSocket> socket;
        if (d_->tls)
            socket = std::make_unique<Poco::Net::SecureServerSocket>(d_->tls);
        else
            socket = std::make_unique<Poco::Net::ServerSocket>();
        // Without SO_REUSEPORT: a port in use is an error, and no other process can share ours.
        socket->bind(address, true, false);
        socket->listen(128);
        d_->port = socket->address().port();
        auto *params = new Poco::Net::HTTPServerParams;
        params->setMaxThreads(o.maxThreads);
        params->setMaxQueued(o.maxQueued);
        params->setTimeout(Poco::Timespan(o.receiveTimeoutSeconds, 0));
        params->setKeepAlive(true);
        params->setKeepAliveTimeout(Poco::Timespan(o.keepAliveSeconds, 0));
        params->setMaxKeepAliveRequests(o.maxKeepAliveRequests);
        if (!o.serverName.isEmpty())
            params->setSoftwareVersion(o.serverName.toStdString());
        d_->pool = std::make_unique<Poco::ThreadPool>(2, o.maxThreads + 2);
        d_->server = std::make_unique<Poco::Net::HTTPServer>(new Factory(d_->handler, d_->options, bool(d_->tls)),
                                                             *d_->pool, *socket, params);
        d_->server->start();
    } catch (const Poco::Exception &e) {
        d_->server.reset();
        throw kv::Exception(QStringLiteral("Der Port %1 kann nicht geöffnet werden: %2")
                                .arg(o.port)
                                .arg(QString::fromStdString(e.displayText())));
    }
}

void HttpServer::stop()
{
    if (!d_->server)
        return;
    d_->server->stopAll(true);
    d_->server.reset();
    d_->pool->joinAll();
    d_->pool.reset();
}

quint16 HttpServer::port() const { return d_->port; }

bool HttpServer::secure() const { return bool(d_->tls); }

} // namespace kv::net
