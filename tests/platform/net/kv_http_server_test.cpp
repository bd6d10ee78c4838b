#include "platform/net/kv_http_server.h"

#include "platform/core/kv_error.h"
#include "tests/platform/net/http_client.h"

#include <Poco/Net/SSLException.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using kv::net::HttpRequest;
using kv::net::HttpResponse;
using kv::net::HttpServer;
using kv::net::HttpServerOptions;

// Answers with what it received, one line per fact.
void echo(const HttpRequest &req, HttpResponse &res)
{
    QByteArray out = req.method + ' ' + req.path.toUtf8() + '\n';
    for (const auto &[name, value] : req.params)
        out += name.toUtf8() + '=' + value.toUtf8() + '\n';
    out += "peer=" + req.peer.toUtf8() + " secure=" + (req.secure ? "1" : "0") + '\n';
    out += "cookie=" + req.cookie("ID") + '\n';
    if (req.path == "/fehler")
        throw kv::Exception("Geheimnis aus dem Inneren");
    res.contentType = "text/plain; charset=utf-8";
    res.setHeader("X-Test", "1");
    res.body = out;
}

HttpServerOptions localOptions()
{
    HttpServerOptions o;
    o.address = "127.0.0.1";
    o.port = 0;
    o.serverName = "Korvanel Server Version 1";
    return o;
}

TEST(HttpServerTest, RequestsReachTheHandlerDecodedAndAnswersGoBackWhole)
{
    HttpServer server(localOptions(), echo);
    server.start();
    ASSERT_NE(server.port(), 0);
    kvtest::HttpClient client(server.port());
    client.cookie_ = "ID=abc; other=x";

    const kvtest::HttpReply get = client.get("/Pfad%20mit/%C3%BC?a=1&B=zwei+Worte&c=%C3%A4%26&leer");
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(get.body, "GET /Pfad mit/\xC3\xBC\na=1\nB=zwei Worte\nc=\xC3\xA4&\nleer=\npeer=127.0.0.1 secure=0\ncookie=abc\n");
    EXPECT_EQ(get.header("Server"), "Korvanel Server Version 1");
    EXPECT_EQ(get.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(get.header("X-Test"), "1");

    const kvtest::HttpReply post = client.post("/q/login?x=1", "Benutzer=m%C3%BCller&Passwort=a%2Bb+c");
    EXPECT_EQ(post.body, "POST /q/login\nx=1\nBenutzer=m\xC3\xBCller\nPasswort=a+b c\npeer=127.0.0.1 secure=0\ncookie=abc\n");

    const kvtest::HttpReply head = client.request("HEAD", "/x");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.isEmpty());

    const kvtest::HttpReply failed = client.get("/fehler");
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.body, "Interner Fehler") << "the exception's text stays inside";
}

TEST(HttpServerTest, TlsSpeaksHttpsOnlyWithKeyAndCertificateAndAtLeastTls12)
{
    kvtest::TempDir tmp;
    ASSERT_TRUE(kvtest::makeTestCertificate(tmp.path()));
    HttpServerOptions o = localOptions();
    o.keyFile = tmp.file("key.pem");
    o.certFile = tmp.file("cert.pem");
    HttpServer server(o, echo);
    server.start();
    EXPECT_TRUE(server.secure());
    kvtest::HttpClient client(server.port(), true);
    const kvtest::HttpReply reply = client.get("/sicher?a=1");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "GET /sicher\na=1\npeer=127.0.0.1 secure=1\ncookie=\n");

    EXPECT_FALSE(kvtest::rawExchange(server.port(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n", 5).startsWith("HTTP/"))
        << "plain HTTP on the TLS port";

    Poco::Net::Context::Ptr old = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, "",
                                                         Poco::Net::Context::VERIFY_NONE);
    old->disableProtocols(Poco::Net::Context::PROTO_TLSV1_2 | Poco::Net::Context::PROTO_TLSV1_3);
    Poco::Net::HTTPSClientSession oldClient("127.0.0.1", server.port(), old);
    Poco::Net::HTTPRequest req("GET", "/");
    EXPECT_ANY_THROW({
        oldClient.sendRequest(req);
        Poco::Net::HTTPResponse res;
        oldClient.receiveResponse(res);
    }) << "TLS 1.1 or older was accepted";

    const struct {
        const char *key;
        const char *cert;
        const char *message;
    } refused[] = {
        {"key.pem", "", "fehlt das Zertifikat"},
        {"", "cert.pem", "fehlt der Schlüssel"},
        {"fehlt.pem", "cert.pem", "kann nicht gelesen werden"},
    };
    for (const auto &c : refused) {
        HttpServerOptions bad = localOptions();
        bad.keyFile = *c.key ? tmp.file(c.key) : QString();
        bad.certFile = *c.cert ? tmp.file(c.cert) : QString();
        try {
            HttpServer s(bad, echo);
            ADD_FAILURE() << "started with key '" << c.key << "' and certificate '" << c.cert << "'";
        } catch (const kv::Exception &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

TEST(HttpServerTest, OversizedAndMalformedRequestsAreRefusedNotServed)
{
    HttpServerOptions o = localOptions();
    o.maxBodyBytes = 1000;
    HttpServer server(o, echo);
    server.start();
    const struct {
        const char *what;
        QByteArray request;
        QByteArray status;
    } cases[] = {
        {"huge request line", "GET /" + QByteArray(100000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400"},
        {"too many headers", "GET / HTTP/1.1\r\n" + QByteArray("X-A: b\r\n").repeated(500) + "\r\n", "HTTP/1.1 400"},
        {"huge header", "GET / HTTP/1.1\r\nX-A: " + QByteArray(100000, 'b') + "\r\n\r\n", "HTTP/1.1 400"},
        {"body over the bound", "POST / HTTP/1.1\r\nContent-Length: 5000\r\n\r\n" + QByteArray(5000, 'x'), "HTTP/1.1 413"},
        {"chunked body over the bound",
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray("100\r\n" + QByteArray(256, 'x') + "\r\n").repeated(8) + "0\r\n\r\n",
         "HTTP/1.1 413"},
        {"body within the bound", "POST / HTTP/1.1\r\nContent-Length: 3\r\nConnection: close\r\n\r\na=1", "HTTP/1.1 200"},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(kvtest::rawExchange(server.port(), c.request).startsWith(c.status)) << c.what;
}

// Clients that open a connection and then send nothing, or a byte now and then, neither hold up
// others nor keep their connection for good.
TEST(HttpServerTest, SlowClientsHoldNobodyUpAndAreDropped)
{
    HttpServerOptions o = localOptions();
    o.receiveTimeoutSeconds = 1;
    o.maxThreads = 16;
    HttpServer server(o, echo);
    server.start();
    std::vector<std::unique_ptr<Poco::Net::StreamSocket>> slow;
    for (int i = 0; i < 30; ++i) {
        auto s = std::make_unique<Poco::Net::StreamSocket>();
        s->connect(Poco::Net::SocketAddress("127.0.0.1", server.port()));
        s->sendBytes("GET / HT", 8);
        slow.push_back(std::move(s));
    }
    kvtest::HttpClient client(server.port());
    EXPECT_EQ(client.get("/schnell").status, 200) << "a quick client waited for the slow ones";

    // The server closes them: a read ends (0 bytes or a reset) instead of waiting on.
    for (auto &s : slow) {
        s->setReceiveTimeout(Poco::Timespan(30, 0));
        char buffer[256];
        int n = -1;
        try {
            while ((n = s->receiveBytes(buffer, sizeof buffer)) > 0) {
            }
        } catch (const Poco::TimeoutException &) {
            ADD_FAILURE() << "a silent client kept its connection";
            break;
        } catch (const Poco::Exception &) {
            n = 0;
        }
        EXPECT_EQ(n, 0);
    }
}

TEST(HttpServerTest, APortInUseIsAClearError)
{
    HttpServer first(localOptions(), echo);
    first.start();
    HttpServerOptions o = localOptions();
    o.port = first.port();
    HttpServer second(o, echo);
    try {
        second.start();
        FAIL() << "bound a port in use";
    } catch (const kv::Exception &e) {
        EXPECT_TRUE(e.message().contains(QString::number(o.port)));
    }
}

TEST(HttpFormTest, DecodingAndDates)
{
    EXPECT_EQ(kv::net::parseForm("a=1&&b=&c&d=%zz%4"),
              (QList<QPair<QString, QString>>{{"a", "1"}, {"b", ""}, {"c", ""}, {"d", "%zz%4"}}));
    EXPECT_EQ(kv::net::formDecode("%27%20or%201%3D1--"), "' or 1=1--");
    EXPECT_EQ(kv::net::httpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(kv::net::httpDate(1700000000), "Tue, 14 Nov 2023 22:13:20 GMT");
}

} // namespace
