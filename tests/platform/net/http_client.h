#pragma once
// A real HTTP(S) client for the server tests: keep-alive sessions on 127.0.0.1, a test
// certificate made with openssl, and a raw socket for requests no client would send.
#include "tests/support/kv_test.h"

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/StreamCopier.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <memory>
#include <QMap>
#include <sstream>

namespace kvtest {

struct HttpReply {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return QByteArray();
    }
    // "name=value" of the Set-Cookie header for that cookie, the attributes after it.
    QByteArray setCookie(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers)
            if (key.compare("Set-Cookie", Qt::CaseInsensitive) == 0 && value.startsWith(name + '='))
                return value;
        return QByteArray();
    }
};

class HttpClient {
public:
    explicit HttpClient(quint16 port, bool tls = false)
    {
        if (tls) {
            Poco::Net::initializeSSL();
            Poco::Net::Context::Ptr context =
                new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, "", Poco::Net::Context::VERIFY_NONE);
            session_ = std::make_unique<Poco::Net::HTTPSClientSession>("127.0.0.1", port, context);
        } else {
            session_ = std::make_unique<Poco::Net::HTTPClientSession>("127.0.0.1", port);
        }
        session_->setKeepAlive(true);
        session_->setTimeout(Poco::Timespan(30, 0));
    }

    // A plain client whose connection comes from `source`, an address of 127/8: one of many
    // clients on this machine (a connection the server closed is not opened again).
    HttpClient(quint16 port, const char *source)
    {
        Poco::Net::StreamSocket socket(Poco::Net::SocketAddress::IPv4);
        socket.impl()->bind(Poco::Net::SocketAddress(source, 0), true);
        socket.connect(Poco::Net::SocketAddress("127.0.0.1", port));
        session_ = std::make_unique<Poco::Net::HTTPClientSession>(socket);
        session_->setKeepAlive(true);
        session_->setTimeout(Poco::Timespan(30, 0));
        headers_ = {{"Host", "127.0.0.1"}};
    }

    // Sends the cookie of the last Set-Cookie with that name when there was one.
    HttpReply request(const QByteArray &method, const QByteArray &target, const QByteArray &body = {},
                      const QByteArray &contentType = "application/x-www-form-urlencoded")
    {
        Poco::Net::HTTPRequest req(method.toStdString(), target.toStdString(), Poco::Net::HTTPMessage::HTTP_1_1);
        req.setKeepAlive(true);
        if (jar_) {
            QByteArrayList pairs;
            for (auto it = cookies_.cbegin(); it != cookies_.cend(); ++it)
                pairs << it.key() + '=' + it.value();
            if (!pairs.isEmpty())
                req.set("Cookie", pairs.join("; ").toStdString());
        } else if (!cookie_.isEmpty()) {
            req.set("Cookie", cookie_.toStdString());
        }
        for (const auto &[name, value] : std::as_const(headers_))
            req.set(name.toStdString(), value.toStdString());
        if (!body.isEmpty() || method == "POST") {
            req.setContentType(contentType.toStdString());
            req.setContentLength64(body.size());
        }
        std::ostream &out = session_->sendRequest(req);
        out.write(body.constData(), body.size());
        Poco::Net::HTTPResponse res;
        std::istream &in = session_->receiveResponse(res);
        HttpReply reply;
        reply.status = int(res.getStatus());
        for (const auto &[name, value] : res)
            reply.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
        std::ostringstream content;
        if (method != "HEAD")
            Poco::StreamCopier::copyStream(in, content);
        reply.body = QByteArray::fromStdString(content.str());
        const QByteArray set = reply.header("Set-Cookie");
        if (!set.isEmpty())
            cookie_ = set.left(set.indexOf(';'));
        for (const auto &[name, value] : std::as_const(reply.headers)) {
            if (name.compare("Set-Cookie", Qt::CaseInsensitive) != 0)
                continue;
            const QByteArray pair = value.left(value.indexOf(';'));
            const qsizetype eq = pair.indexOf('=');
            if (value.contains("; Max-Age=0"))
                cookies_.remove(pair.left(eq));
            else
                cookies_.insert(pair.left(eq), pair.mid(eq + 1));
        }
        return reply;
    }
    HttpReply get(const QByteArray &target) { return request("GET", target); }
    HttpReply post(const QByteArray &target, const QByteArray &form) { return request("POST", target, form); }

    // "NAME=value", sent with every request; empty sends none.
    QByteArray cookie_;
    // Instead of `cookie_`: every cookie kept by name as a browser keeps it (Max-Age=0 drops one),
    // and all of them sent.
    bool jar_ = false;
    QMap<QByteArray, QByteArray> cookies_;
    // Further headers sent with every request.
    QList<QPair<QByteArray, QByteArray>> headers_;

private:
    std::unique_ptr<Poco::Net::HTTPClientSession> session_;
};

// Sends bytes as they are and reads until the server closes or `timeoutSeconds` pass.
inline QByteArray rawExchange(quint16 port, const QByteArray &bytes, int timeoutSeconds = 10)
{
    Poco::Net::StreamSocket socket;
    socket.connect(Poco::Net::SocketAddress("127.0.0.1", port));
    socket.setReceiveTimeout(Poco::Timespan(timeoutSeconds, 0));
    QByteArray answer;
    char buffer[4096];
    // a connection the server reset before or while answering has answered nothing
    try {
        socket.sendBytes(bytes.constData(), int(bytes.size()));
        for (int n; (n = socket.receiveBytes(buffer, sizeof buffer)) > 0;)
            answer.append(buffer, n);
    } catch (const Poco::Exception &) {
    }
    return answer;
}

// A self-signed key and certificate for 127.0.0.1 in `dir` (key.pem, cert.pem); EC unless `rsa`.
inline bool makeTestCertificate(const QString &dir, bool rsa = false)
{
    QProcess p;
    const QStringList key = rsa ? QStringList{"rsa:2048"} : QStringList{"ec", "-pkeyopt", "ec_paramgen_curve:prime256v1"};
    p.start("openssl", QStringList{"req", "-x509", "-newkey"} + key +
                           QStringList{"-nodes", "-keyout", dir + "/key.pem", "-out", dir + "/cert.pem", "-days", "2",
                                       "-subj", "/CN=127.0.0.1"});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace kvtest
