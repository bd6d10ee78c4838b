#include "platform/net/kv_http_server.h"

#include "platform/core/kv_error.h"
#include "tests/platform/net/http_client.h"

#include <Poco/Net/SSLException.h>
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <QDir>
#include <QElapsedTimer>
#include <cstring>
#include <QFile>

#include <algorithm>
#include <functional>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <linux/ipv6.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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
    out += "peer=" + req.peer.toUtf8() + " client=" + req.client.toUtf8() + " secure=" + (req.secure ? "1" : "0") + '\n';
    out += "cookie=" + req.cookie("ID") + '\n';
    if (req.path == "/fehler")
        throw kv::Exception("Geheimnis aus dem Inneren");
    if (req.path.startsWith("/status/"))
        res.status = req.path.mid(8).toInt();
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

// Serves over TLS with the certificate that makeTestCertificate put in tmp.
HttpServerOptions tlsOptions(const kvtest::TempDir &tmp)
{
    HttpServerOptions o = localOptions();
    o.keyFile = tmp.file("key.pem");
    o.certFile = tmp.file("cert.pem");
    return o;
}

// A plain connection from `source` to the server on this machine: from an address of 127/8 to
// 127.0.0.1, from an IPv6 address to ::1; -1 when refused. A `receiveBuffer` (bytes) keeps the
// window the server may fill small.
int openFrom(const char *source, quint16 port, int receiveBuffer = 0)
{
    const bool v6 = std::strchr(source, ':') != nullptr;
    sockaddr_storage from{}, to{};
    socklen_t size = 0;
    if (v6) {
        auto &f = reinterpret_cast<sockaddr_in6 &>(from);
        auto &t = reinterpret_cast<sockaddr_in6 &>(to);
        f.sin6_family = t.sin6_family = AF_INET6;
        inet_pton(AF_INET6, source, &f.sin6_addr);
        t.sin6_port = htons(port);
        t.sin6_addr = in6addr_loopback;
        size = sizeof(sockaddr_in6);
    } else {
        auto &f = reinterpret_cast<sockaddr_in &>(from);
        auto &t = reinterpret_cast<sockaddr_in &>(to);
        f.sin_family = t.sin_family = AF_INET;
        inet_pton(AF_INET, source, &f.sin_addr);
        t.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &t.sin_addr);
        size = sizeof(sockaddr_in);
    }
    const int fd = ::socket(from.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&from), size) != 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&to), size) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A connection that has sent nothing is taken by the server only when its deferral ends (about a
// second): waits until none to `port` is still held back by the kernel (state SYN_RECV) and the
// loop has accepted every one (the listening socket's queue, its rx_queue, is empty).
void waitUntilTaken(quint16 port)
{
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0') + ' ';
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000) {
        bool waiting = false;
        for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            QFile f(QString::fromLatin1(table));
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray &line : f.readAll().split('\n')) {
                    const QList<QByteArray> fields = line.simplified().split(' ');
                    if (fields.size() <= 4 || !(fields[1] + ' ').endsWith(local))
                        continue;
                    waiting = waiting || fields[3] == "03" || (fields[3] == "0A" && !fields[4].endsWith(":00000000"));
                }
        }
        if (!waiting)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// What the server sends on fd until it closes (or `seconds` pass without a byte).
QByteArray readToEnd(int fd, int seconds)
{
    QByteArray answer;
    char buffer[4096];
    timeval wait{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, int(n));
    return answer;
}

// The server has closed it: readable with nothing (or a reset) to read; waits up to `ms` for it.
bool closedByServer(int fd, int ms = 0)
{
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, ms) > 0) {
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            return true;
        if (n < 0)
            return false;
    }
    return false;
}

// Connections that send `opening` and then nothing more, each opened again as soon as the
// server closes it, as an attacker keeps its place past the connection cap.
class Flood {
public:
    Flood(quint16 port, int count, QByteArray opening, const char *source = "127.0.0.1")
        : port_(port), opening_(std::move(opening)), source_(source)
    {
        for (int i = 0; i < count; ++i)
            fds_.push_back(open());
        thread_ = std::thread([this] {
            while (!stop_) {
                for (int &fd : fds_) {
                    if (fd >= 0 && !closedByServer(fd))
                        continue;
                    if (fd >= 0)
                        ::close(fd);
                    fd = open();
                    ++reopened_;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~Flood()
    {
        stop_ = true;
        thread_.join();
        for (const int fd : fds_)
            if (fd >= 0)
                ::close(fd);
    }
    int reopened() const { return reopened_; }

private:
    int open()
    {
        const int fd = openFrom(source_, port_);
        if (fd >= 0 && !opening_.isEmpty())
            ::send(fd, opening_.constData(), size_t(opening_.size()), MSG_NOSIGNAL);
        return fd;
    }
    quint16 port_;
    QByteArray opening_;
    const char *source_;
    std::vector<int> fds_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reopened_{0};
};

TEST(HttpServerTest, RequestsReachTheHandlerDecodedAndAnswersGoBackWhole)
{
    HttpServer server(localOptions(), echo);
    server.start();
    ASSERT_NE(server.port(), 0);
    kvtest::HttpClient client(server.port());
    client.cookie_ = "ID=abc; other=x";

    const kvtest::HttpReply get = client.get("/Pfad%20mit/%C3%BC?a=1&B=zwei+Worte&c=%C3%A4%26&leer");
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(get.body, "GET /Pfad mit/\xC3\xBC\na=1\nB=zwei Worte\nc=\xC3\xA4&\nleer=\npeer=127.0.0.1 client=127.0.0.1 secure=0\ncookie=abc\n");
    EXPECT_EQ(get.header("Server"), "Korvanel Server Version 1");
    EXPECT_EQ(get.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(get.header("X-Test"), "1");

    const kvtest::HttpReply post = client.post("/q/login?x=1", "Benutzer=m%C3%BCller&Passwort=a%2Bb+c");
    EXPECT_EQ(post.body, "POST /q/login\nx=1\nBenutzer=m\xC3\xBCller\nPasswort=a+b c\npeer=127.0.0.1 client=127.0.0.1 secure=0\ncookie=abc\n");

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
    const HttpServerOptions o = tlsOptions(tmp);
    HttpServer server(o, echo);
    server.start();
    EXPECT_TRUE(server.secure());
    kvtest::HttpClient client(server.port(), true);
    const kvtest::HttpReply reply = client.get("/sicher?a=1");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "GET /sicher\na=1\npeer=127.0.0.1 client=127.0.0.1 secure=1\ncookie=\n");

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

    // A key of another certificate would fail every handshake later: it stops the start.
    QDir(tmp.path()).mkpath("andere");
    ASSERT_TRUE(kvtest::makeTestCertificate(tmp.file("andere")));
    QFile junk(tmp.file("kein.pem"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    junk.close();
    const struct {
        const char *key;
        const char *cert;
        const char *message;
    } refused[] = {
        {"key.pem", "", "fehlt das Zertifikat"},
        {"", "cert.pem", "fehlt der Schlüssel"},
        {"fehlt.pem", "cert.pem", "kann nicht gelesen werden"},
        {"andere/key.pem", "cert.pem", "passt nicht zum Zertifikat"},
        {"kein.pem", "cert.pem", "kann nicht gelesen werden"},
        {"key.pem", "kein.pem", "kann nicht gelesen werden"},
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

// TLS 1.2 is spoken only with forward-secret AEAD suites: a client that offers nothing but static
// RSA key exchange or CBC with SHA-1 finds no common suite; one with ECDHE and GCM is served.
TEST(HttpServerTest, Tls12RefusesStaticRsaAndCbcSuites)
{
    kvtest::TempDir tmp;
    ASSERT_TRUE(kvtest::makeTestCertificate(tmp.path(), true));
    HttpServerOptions o = localOptions();
    o.keyFile = tmp.file("key.pem");
    o.certFile = tmp.file("cert.pem");
    HttpServer server(o, echo);
    server.start();
    const struct {
        const char *ciphers;
        bool served;
    } cases[] = {
        {"AES128-SHA:AES256-SHA:AES128-GCM-SHA256:AES256-GCM-SHA384:AES128-SHA256", false},
        {"ECDHE-RSA-AES128-SHA:ECDHE-RSA-AES256-SHA", false},
        {"DHE-RSA-AES128-SHA:DHE-RSA-AES256-SHA", false},
        {"ECDHE-RSA-AES128-GCM-SHA256", true},
        {"ECDHE-RSA-CHACHA20-POLY1305", true},
    };
    for (const auto &c : cases) {
        Poco::Net::Context::Ptr context = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, "", "", "",
                                                                 Poco::Net::Context::VERIFY_NONE, 9, false, c.ciphers);
        context->disableProtocols(Poco::Net::Context::PROTO_TLSV1_3);
        Poco::Net::HTTPSClientSession session("127.0.0.1", server.port(), context);
        bool served = false;
        try {
            Poco::Net::HTTPRequest req("GET", "/");
            session.sendRequest(req);
            Poco::Net::HTTPResponse res;
            session.receiveResponse(res);
            served = res.getStatus() == Poco::Net::HTTPResponse::HTTP_OK;
        } catch (const Poco::Exception &) {
        }
        EXPECT_EQ(served, c.served) << c.ciphers;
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
        {"2048 header lines", "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + QByteArray("X-A: b\r\n").repeated(2046) + "\r\n", "HTTP/1.1 200 OK\r\n"},
        {"2049 header lines", "GET / HTTP/1.1\r\nHost: x\r\n" + QByteArray("X-A: b\r\n").repeated(2049) + "\r\n", "HTTP/1.1 400 Bad Request\r\n"},
        {"a folded header line", "GET / HTTP/1.1\r\nHost: x\r\nX-A: b\r\n c\r\n\r\n", "HTTP/1.1 400"},
        {"unknown HTTP version", "GET / HTTP/2.0\r\nHost: x\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported\r\n"},
        {"a blank inside the host", "GET / HTTP/1.1\r\nHost: a b\r\nConnection: close\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
        {"a path in the host", "GET / HTTP/1.1\r\nHost: a/b\r\nConnection: close\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
        {"a host with port and an IPv6 host", "GET / HTTP/1.1\r\nHost: [::1]:8080\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 OK\r\n"},
        {"no HTTP version", "GET / HTTX/1.1<script>\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
        {"length and chunks at once",
         "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n3\r\na=1\r\n0\r\n\r\n", "HTTP/1.1 400"},
        {"chunked body within the bound",
         "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Type: application/x-www-form-urlencoded\r\nConnection: close\r\n\r\n"
         "2\r\na=\r\n1;x=y\r\n7\r\n0\r\nX-Trailer: 1\r\n\r\n",
         "HTTP/1.1 200 OK\r\n"},
        {"huge header", "GET / HTTP/1.1\r\nHost: x\r\nX-A: " + QByteArray(100000, 'b') + "\r\n\r\n", "HTTP/1.1 400"},
        // 1.2 MiB of head in lines within their bound, sent at once: the head's bound holds
        // although the end of the head came with the same read.
        {"head over 256 KB in one burst",
         "GET / HTTP/1.1\r\nHost: x\r\n" + ("X-A: " + QByteArray(8000, 'c') + "\r\n").repeated(160) + "\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
        {"body over the bound", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n" + QByteArray(5000, 'x'), "HTTP/1.1 413"},
        {"chunked body over the bound",
         "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray("100\r\n" + QByteArray(256, 'x') + "\r\n").repeated(8) + "0\r\n\r\n",
         "HTTP/1.1 413"},
        {"body within the bound", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nConnection: close\r\n\r\na=1", "HTTP/1.1 200"},
        // What a proxy in front refuses, the server alone refuses too: read otherwise on either side,
        // it would smuggle a request past the proxy.
        {"chunk size with 0x", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0x3\r\na=1\r\n0\r\n\r\n", "HTTP/1.1 400"},
        {"chunk size with a sign", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n+3\r\na=1\r\n0\r\n\r\n", "HTTP/1.1 400"},
        {"chunk size with a bare CR", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r;x\r\na=1\r\n0\r\n\r\n", "HTTP/1.1 400"},
        {"a bare CR in a header value", "GET / HTTP/1.1\r\nHost: x\r\nX-A: b\rc\r\nConnection: close\r\n\r\n", "HTTP/1.1 400"},
        {"a bare CR ending a header value", "GET / HTTP/1.1\r\nHost: x\r\nX-A: b\r\r\nConnection: close\r\n\r\n", "HTTP/1.1 400"},
        {"a bare CR opening a header value", "GET / HTTP/1.1\r\nHost: x\r\nX-A:\rb\r\nConnection: close\r\n\r\n", "HTTP/1.1 400"},
        {"a NUL in a header value", QByteArray("GET / HTTP/1.1\r\nHost: x\r\nX-A: b\0c\r\nConnection: close\r\n\r\n", 56), "HTTP/1.1 400"},
        // RFC 9112: the chunk size and its line ends as written there, no control character in a
        // value, and one Host for every HTTP/1.1 request.
        {"chunk size with blanks around it", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n 3 \r\na=1\r\n0\r\n\r\n", "HTTP/1.1 400"},
        {"chunk size with a blank after it", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3 \r\na=1\r\n0\r\n\r\n", "HTTP/1.1 400"},
        {"a bare LF after chunk data", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\na=1\n0\r\n\r\n", "HTTP/1.1 400"},
        {"a chunk size line ending in a bare LF", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\na=1\r\n0\r\n\r\n", "HTTP/1.1 400"},
        {"a DEL in a header value", "GET / HTTP/1.1\r\nHost: x\r\nX-A: b\x7f" "c\r\nConnection: close\r\n\r\n", "HTTP/1.1 400"},
        {"an escape in a header value", "GET / HTTP/1.1\r\nHost: x\r\nX-A: b\x1b" "c\r\nConnection: close\r\n\r\n", "HTTP/1.1 400"},
        {"HTTP/1.1 without Host", "GET / HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 400"},
        {"two Host lines", "GET / HTTP/1.1\r\nHost: x\r\nHost: y\r\nConnection: close\r\n\r\n", "HTTP/1.1 400"},
        {"HTTP/1.0 without Host", "GET / HTTP/1.0\r\n\r\n", "HTTP/1.1 200"},
        {"a tab in a header value", "GET / HTTP/1.1\r\nHost: x\r\nX-A: b\tc\r\nConnection: close\r\n\r\n", "HTTP/1.1 200"},
        {"a blank before a chunk extension",
         "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n3 ;x=y\r\na=1\r\n0\r\n\r\n", "HTTP/1.1 200"},
        {"hex digits in either case", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\na\r\n0123456789\r\nB\r\n0123456789a\r\n0\r\n\r\n",
         "HTTP/1.1 200"},
    };
    for (const auto &c : cases) {
        const QByteArray answer = kvtest::rawExchange(server.port(), c.request);
        EXPECT_TRUE(answer.startsWith(c.status)) << c.what << ": " << answer.left(80).toStdString();
        EXPECT_FALSE(answer.contains("HTTX") || answer.contains("HTTP/2.0")) << c.what << ": the version was echoed";
    }
    EXPECT_TRUE(kvtest::rawExchange(server.port(), "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
                                                   "Content-Type: application/x-www-form-urlencoded\r\nConnection: close\r\n\r\n"
                                                   "2\r\na=\r\n1;x=y\r\n7\r\n0\r\n\r\n")
                    .contains("\na=7\n"))
        << "the chunks were not joined into the form";
}

// Every status goes out with its own reason phrase, also on HTTP/1.0 and for HEAD.
TEST(HttpServerTest, StatusLinesCarryTheirReasonPhrase)
{
    HttpServer server(localOptions(), echo);
    server.start();
    const struct {
        QByteArray request;
        QByteArray statusLine;
    } cases[] = {
        {"GET /status/200 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 OK\r\n"},
        {"GET /status/401 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 401 Unauthorized\r\n"},
        {"GET /status/404 HTTP/1.0\r\n\r\n", "HTTP/1.1 404 Not Found\r\n"},
        {"HEAD /status/503 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 503 Service Unavailable\r\n"},
        {"GET /fehler HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 500 Internal Server Error\r\n"},
    };
    for (const auto &c : cases) {
        const QByteArray answer = kvtest::rawExchange(server.port(), c.request);
        EXPECT_TRUE(answer.startsWith(c.statusLine)) << answer.left(60).toStdString();
        EXPECT_TRUE(answer.contains("\r\nServer: Korvanel Server Version 1\r\n"));
        EXPECT_TRUE(answer.contains("\r\nDate: "));
    }
    // Keep-alive on HTTP/1.0 only when asked for; the connection then stays for the next request.
    const QByteArray two = kvtest::rawExchange(server.port(), "GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"
                                                              "GET /b HTTP/1.0\r\n\r\n");
    EXPECT_EQ(two.count("HTTP/1.1 200 OK\r\n"), 2) << two.toStdString();
    EXPECT_TRUE(two.contains("Connection: Keep-Alive\r\n"));
    EXPECT_TRUE(two.contains("Connection: close\r\n"));
    // A body in chunks on HTTP/1.0, which has none (RFC 9112 6.1): a proxy of that version may
    // have read it otherwise, so it is answered and the connection closed, keep-alive or not.
    const QByteArray chunked = kvtest::rawExchange(server.port(), "POST /a HTTP/1.0\r\nConnection: keep-alive\r\nTransfer-Encoding: chunked\r\n"
                                                                  "Content-Type: application/x-www-form-urlencoded\r\n\r\n"
                                                                  "3\r\na=1\r\n0\r\n\r\n"
                                                                  "GET /b HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
    EXPECT_EQ(chunked.count("HTTP/1.1 200 OK\r\n"), 1) << chunked.toStdString();
    EXPECT_TRUE(chunked.contains("Connection: close\r\n")) << chunked.toStdString();
    EXPECT_TRUE(chunked.contains("POST /a\na=1\n")) << chunked.toStdString();
}

// A handler that hands every reply the one head cache it keeps gets each reply out byte for byte
// as without it (the Date aside), however the replies differ: status, type, headers, length,
// HEAD, a body from its memory file, and the connection's end on HTTP/1.1 and 1.0.
TEST(HttpServerTest, AReplyWithAHeadCacheGoesOutAsWithout)
{
    QByteArray large(100 * 1024, 'g');
    const std::shared_ptr<const kv::net::HttpFileBody> largeFile = kv::net::makeFileBody(large);
    ASSERT_TRUE(largeFile);
    auto handler = [&](bool cached) {
        return [&, cached, cache = kv::net::makeHeadCache()](const HttpRequest &req, HttpResponse &res) {
            const QString name = req.path.mid(1);
            res.contentType = "text/plain";
            res.setHeader("X-Eins", "1");
            if (name == "b") {
                res.setHeader("X-Eins", "2");
            } else if (name == "c") {
                res.status = 404;
                res.contentType = "text/html";
                res.headers.clear();
            } else if (name == "d") {
                res.setHeader("X-Zeile", "zwei\r\nX-Falsch: 1");
            } else if (name == "e") {
                res.setHeader("X-Eins", "2");
                res.body = QByteArray(5000, 'e');
            } else if (name == "f") {
                res.body = large;
                res.file = largeFile;
            }
            if (res.body.isEmpty() && res.status == 200)
                res.body = name == "b" ? "zweiundzwanzig" : "eins";
            if (cached)
                res.headCache = cache;
        };
    };
    HttpServerOptions options = localOptions();
    HttpServer plain(options, handler(false));
    HttpServer kept(options, handler(true));
    plain.start();
    kept.start();
    auto withoutDates = [](QByteArray answer) {
        EXPECT_TRUE(answer.contains("\r\nDate: "));
        for (qsizetype at; (at = answer.indexOf("\r\nDate: ")) >= 0;)
            answer.remove(at, answer.indexOf('\r', at + 2) - at);
        return answer;
    };
    const QByteArray sequence = "GET /a HTTP/1.1\r\nHost: x\r\n\r\nGET /b HTTP/1.1\r\nHost: x\r\n\r\nGET /a HTTP/1.1\r\nHost: x\r\n\r\n"
                                "GET /c HTTP/1.1\r\nHost: x\r\n\r\nHEAD /b HTTP/1.1\r\nHost: x\r\n\r\nGET /d HTTP/1.1\r\nHost: x\r\n\r\n"
                                "GET /e HTTP/1.1\r\nHost: x\r\n\r\nGET /f HTTP/1.1\r\nHost: x\r\n\r\nHEAD /f HTTP/1.1\r\nHost: x\r\n\r\n";
    const QByteArray exchanges[] = {
        sequence + "GET /b HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
        "GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /b HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /a HTTP/1.0\r\n\r\n",
        "GET /f HTTP/1.0\r\n\r\n",
    };
    for (const QByteArray &requests : exchanges) {
        const QByteArray expected = withoutDates(kvtest::rawExchange(plain.port(), requests));
        const QByteArray answer = withoutDates(kvtest::rawExchange(kept.port(), requests));
        EXPECT_EQ(expected.count("HTTP/1.1 "), requests.count(" HTTP/1."));
        EXPECT_TRUE(answer == expected) << answer.left(2000).toStdString() << "\n---\n" << expected.left(2000).toStdString();
    }
}

// A body of `size` bytes in which every stretch differs from every other: a part sent twice, lost
// or out of place shows.
QByteArray patternedBody(qsizetype size)
{
    QByteArray body;
    body.reserve(size + 16);
    for (int i = 0; body.size() < size; ++i)
        body += QByteArray::number(i) + ',';
    body.truncate(size);
    return body;
}

// Serves /<size> (and /k/<size> as a kept reply with its head cache) with patternedBody(size),
// bodies from 64 KB on also from their memory file.
kv::net::HttpServer::Handler patternedHandler()
{
    return [cache = kv::net::makeHeadCache()](const HttpRequest &req, HttpResponse &res) {
        const bool kept = req.path.startsWith("/k/");
        res.body = patternedBody(req.path.mid(kept ? 3 : 1).toLongLong());
        if (res.body.size() >= kv::net::kFileBodyMinBytes)
            res.file = kv::net::makeFileBody(res.body);
        res.contentType = "text/plain";
        if (kept)
            res.headCache = cache;
    };
}

// Sizes about the 4 KB of a body sent with its head and about the 16 KB of a TLS record.
const qsizetype kBodySizes[] = {4096, 4097, 10 * 1024, 16384 - 200, 16384, 16385, 100 * 1024, 1 << 20};

// Replies with bodies over 4 KB (with and without a head cache, from memory files) arrive whole
// over HTTP and HTTPS, on a kept connection and on one per request.
TEST(HttpServerTest, LargeBodiesArriveWholeOverHttpAndHttps)
{
    kvtest::TempDir tmp;
    ASSERT_TRUE(kvtest::makeTestCertificate(tmp.path()));
    for (const bool tls : {false, true}) {
        HttpServerOptions o = localOptions();
        if (tls) {
            o.keyFile = tmp.file("key.pem");
            o.certFile = tmp.file("cert.pem");
        }
        HttpServer server(o, patternedHandler());
        server.start();
        for (const bool keepAlive : {true, false}) {
            std::unique_ptr<kvtest::HttpClient> kept;
            for (const char *prefix : {"/", "/k/"}) {
                for (const qsizetype size : kBodySizes) {
                    const QByteArray target = prefix + QByteArray::number(size);
                    if (!keepAlive || !kept)
                        kept = std::make_unique<kvtest::HttpClient>(server.port(), tls);
                    if (!keepAlive)
                        kept->headers_ = {{"Connection", "close"}};
                    const kvtest::HttpReply reply = kept->get(target);
                    const std::string what = (tls ? "https " : "http ") + target.toStdString() + (keepAlive ? " kept" : " closed");
                    EXPECT_EQ(reply.status, 200) << what;
                    EXPECT_EQ(reply.header("Content-Length"), QByteArray::number(size)) << what;
                    EXPECT_TRUE(reply.body == patternedBody(size)) << what << ": " << reply.body.size() << " bytes";
                }
            }
        }
    }
}

// Over TLS a reply goes out in as few records as its bytes need: the head shares its record with
// the body instead of taking one (and a write) of its own.
TEST(HttpServerTest, AnHttpsReplyTakesNoMoreRecordsThanItsBytesNeed)
{
    kvtest::TempDir tmp;
    ASSERT_TRUE(kvtest::makeTestCertificate(tmp.path()));
    const HttpServerOptions o = tlsOptions(tmp);
    HttpServer server(o, patternedHandler());
    server.start();
    struct Records {
        int received = 0; // application data records
        bool tls13 = false;
    };
    for (const int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
        std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
        SSL_CTX_set_min_proto_version(context.get(), version);
        SSL_CTX_set_max_proto_version(context.get(), version);
        const int fd = openFrom("127.0.0.1", server.port());
        ASSERT_GE(fd, 0);
        timeval wait{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), SSL_free);
        SSL_set_fd(ssl.get(), fd);
        Records records;
        records.tls13 = version == TLS1_3_VERSION;
        // TLS 1.3 hides a record's kind inside it (its session tickets look like data outside)
        SSL_set_msg_callback(ssl.get(), [](int written, int, int type, const void *bytes, size_t size, SSL *, void *arg) {
            auto *r = static_cast<Records *>(arg);
            const int kind = r->tls13 ? SSL3_RT_INNER_CONTENT_TYPE : SSL3_RT_HEADER;
            if (!written && type == kind && size >= 1 && *static_cast<const unsigned char *>(bytes) == SSL3_RT_APPLICATION_DATA)
                ++r->received;
        });
        SSL_set_msg_callback_arg(ssl.get(), &records);
        ASSERT_EQ(SSL_connect(ssl.get()), 1);
        for (const char *prefix : {"/", "/k/"}) {
            for (const qsizetype size : kBodySizes) {
                const QByteArray request = QByteArray("GET ") + prefix + QByteArray::number(size) + " HTTP/1.1\r\nHost: x\r\n\r\n";
                records.received = 0;
                ASSERT_EQ(SSL_write(ssl.get(), request.constData(), int(request.size())), int(request.size()));
                QByteArray answer;
                qsizetype headEnd = -1;
                char buffer[16384];
                while (headEnd < 0 || answer.size() < headEnd + 4 + size) {
                    const int n = SSL_read(ssl.get(), buffer, int(sizeof buffer));
                    ASSERT_GT(n, 0) << "the reply to " << request.toStdString() << " ended after " << answer.size() << " bytes";
                    answer.append(buffer, n);
                    headEnd = answer.indexOf("\r\n\r\n");
                }
                const std::string what = (records.tls13 ? "TLS 1.3 " : "TLS 1.2 ") + request.left(request.indexOf(" HTTP")).toStdString();
                ASSERT_EQ(answer.size(), headEnd + 4 + size) << what;
                EXPECT_TRUE(answer.mid(headEnd + 4) == patternedBody(size)) << what;
                const int fewest = int((answer.size() + SSL3_RT_MAX_PLAIN_LENGTH - 1) / SSL3_RT_MAX_PLAIN_LENGTH);
                EXPECT_EQ(records.received, fewest) << what << ", " << answer.size() << " bytes";
            }
        }
        ssl.reset();
        ::close(fd);
    }
}

// A raw TLS client of exactly one version, its handshake done.
struct TlsClient {
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context{nullptr, SSL_CTX_free};
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl{nullptr, SSL_free};
    int fd = -1;

    TlsClient(quint16 port, int version, int receiveBuffer = 0)
    {
        context.reset(SSL_CTX_new(TLS_client_method()));
        SSL_CTX_set_min_proto_version(context.get(), version);
        SSL_CTX_set_max_proto_version(context.get(), version);
        fd = openFrom("127.0.0.1", port, receiveBuffer);
        timeval wait{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        ssl.reset(SSL_new(context.get()));
        SSL_set_fd(ssl.get(), fd);
    }
    ~TlsClient()
    {
        ssl.reset();
        if (fd >= 0)
            ::close(fd);
    }
    bool connected() { return fd >= 0 && SSL_connect(ssl.get()) == 1; }

    // Everything until the connection ends; `end` is how (SSL_ERROR_ZERO_RETURN: the server's notice).
    QByteArray readToEnd(int &end)
    {
        QByteArray answer;
        char buffer[16384];
        int n;
        while ((n = SSL_read(ssl.get(), buffer, int(sizeof buffer))) > 0)
            answer.append(buffer, n);
        end = SSL_get_error(ssl.get(), n);
        return answer;
    }
};

// The replies one after the other in `stream`: their statuses and bodies; what follows the last
// whole one is left in `stream`.
std::vector<std::pair<int, QByteArray>> splitReplies(QByteArray &stream)
{
    std::vector<std::pair<int, QByteArray>> replies;
    for (qsizetype headEnd; (headEnd = stream.indexOf("\r\n\r\n")) >= 0;) {
        const QByteArray head = stream.left(headEnd).toLower();
        const qsizetype at = head.indexOf("\r\ncontent-length:");
        if (at < 0)
            break;
        const qsizetype size = head.mid(at + 17, head.indexOf("\r\n", at + 2) - at - 17).trimmed().toLongLong();
        if (stream.size() < headEnd + 4 + size)
            break;
        replies.emplace_back(head.mid(9, 3).toInt(), stream.mid(headEnd + 4, size));
        stream.remove(0, headEnd + 4 + size);
    }
    return replies;
}

// The state of the server's end of the connection from `clientPort` as /proc/net/tcp shows it
// ("01" established, "04" its sending ended); empty when there is none.
QByteArray serverSideState(quint16 serverPort, quint16 clientPort)
{
    auto hex = [](quint16 port) { return ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0'); };
    QFile f(QStringLiteral("/proc/net/tcp"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && fields[1].endsWith(hex(serverPort)) && fields[2].endsWith(hex(clientPort)))
                return fields[3];
        }
    return {};
}

// A client that sends its end's notice before it has read a large reply to "Connection: close"
// (through a small window, so most of the reply still waits in the server's socket when it has
// handed over the last byte) gets the whole reply: the notice must not meet a closed socket.
TEST(HttpServerTest, AClientsNoticeOfTheEndSentBeforeReadingCutsNoReply)
{
    kvtest::TempDir tmp;
    ASSERT_TRUE(kvtest::makeTestCertificate(tmp.path()));
    const HttpServerOptions o = tlsOptions(tmp);
    HttpServer server(o, patternedHandler());
    server.start();
    const qsizetype size = 136 * 1024;
    for (const int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
        const std::string what = version == TLS1_3_VERSION ? "TLS 1.3" : "TLS 1.2";
        TlsClient client(server.port(), version, 4096);
        ASSERT_TRUE(client.connected()) << what;
        sockaddr_in own{};
        socklen_t ownSize = sizeof own;
        ::getsockname(client.fd, reinterpret_cast<sockaddr *>(&own), &ownSize);
        const QByteArray request = "GET /" + QByteArray::number(size) + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        ASSERT_EQ(SSL_write(client.ssl.get(), request.constData(), int(request.size())), int(request.size())) << what;
        // The notice goes once the server has handed over the whole reply and ended its sending.
        QElapsedTimer t;
        t.start();
        while (serverSideState(server.port(), ntohs(own.sin_port)) == "01" && t.elapsed() < 30000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_NE(serverSideState(server.port(), ntohs(own.sin_port)), "01") << what << ": the server never finished handing over its reply";
        ASSERT_GE(SSL_shutdown(client.ssl.get()), 0) << what;
        int end = 0;
        QByteArray stream = client.readToEnd(end);
        const qsizetype received = stream.size();
        const auto replies = splitReplies(stream);
        if (replies.size() != 1) {
            ADD_FAILURE() << what << ": " << received << " bytes arrived";
            continue;
        }
        EXPECT_EQ(replies[0].first, 200) << what;
        EXPECT_TRUE(replies[0].second == patternedBody(size)) << what;
        EXPECT_TRUE(stream.isEmpty()) << what;
        EXPECT_EQ(end, SSL_ERROR_ZERO_RETURN) << what << ": the reply did not end with the server's notice";
    }
}

// Whether the server's end of the connection from `clientPort` still has a descriptor (a closed
// one the kernel keeps for its last packets has none).
bool serverHoldsConnection(quint16 serverPort, quint16 clientPort)
{
    auto hex = [](quint16 port) { return ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0'); };
    QFile f(QStringLiteral("/proc/net/tcp"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 9 && fields[1].endsWith(hex(serverPort)) && fields[2].endsWith(hex(clientPort)))
                return fields[9] != "0";
        }
    return false;
}

// A client that asked for the end over TLS and has acknowledged the whole reply and the end holds
// nothing of the server's: it is closed without waiting for the client's own end.
TEST(HttpServerTest, AnHttpsConnectionAskedToEndClosesOnceTheClientAcknowledgedItsReply)
{
    kvtest::TempDir tmp;
    ASSERT_TRUE(kvtest::makeTestCertificate(tmp.path()));
    HttpServer server(tlsOptions(tmp), patternedHandler());
    server.start();
    const struct {
        const char *what;
        QByteArray request;
        qsizetype size;
    } cases[] = {
        {"Connection: close", "GET /20000 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 20000},
        {"HTTP/1.0", "GET /k/300 HTTP/1.0\r\n\r\n", 300},
    };
    for (const int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
        for (const auto &c : cases) {
            const std::string what = (version == TLS1_3_VERSION ? "TLS 1.3, " : "TLS 1.2, ") + std::string(c.what);
            TlsClient client(server.port(), version);
            ASSERT_TRUE(client.connected()) << what;
            sockaddr_in own{};
            socklen_t ownSize = sizeof own;
            ::getsockname(client.fd, reinterpret_cast<sockaddr *>(&own), &ownSize);
            ASSERT_EQ(SSL_write(client.ssl.get(), c.request.constData(), int(c.request.size())), int(c.request.size())) << what;
            int end = 0;
            QByteArray stream = client.readToEnd(end);
            const auto replies = splitReplies(stream);
            ASSERT_EQ(replies.size(), 1u) << what;
            EXPECT_EQ(replies[0].first, 200) << what;
            EXPECT_TRUE(replies[0].second == patternedBody(c.size)) << what;
            EXPECT_EQ(end, SSL_ERROR_ZERO_RETURN) << what;
            // The server's end has come: acknowledged at once, and the client sends nothing.
            char byte;
            ASSERT_EQ(::recv(client.fd, &byte, 1, 0), 0) << what;
            const int one = 1;
            ::setsockopt(client.fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
            QElapsedTimer t;
            t.start();
            while (serverSideState(server.port(), ntohs(own.sin_port)) == "04" && t.elapsed() < 30000)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_NE(serverSideState(server.port(), ntohs(own.sin_port)), "04") << what << ": the end was never acknowledged";
            // The server has the acknowledgement: a further client's reply comes after the server has seen it.
            TlsClient later(server.port(), version);
            ASSERT_TRUE(later.connected()) << what;
            const QByteArray request = "GET /k/5 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
            ASSERT_EQ(SSL_write(later.ssl.get(), request.constData(), int(request.size())), int(request.size())) << what;
            QByteArray laterStream = later.readToEnd(end);
            ASSERT_EQ(splitReplies(laterStream).size(), 1u) << what;
            EXPECT_FALSE(serverHoldsConnection(server.port(), ntohs(own.sin_port)))
                << what << ": the server waits for the end of a client that has its whole reply";
        }
    }
}

// Requests sent together over TLS (two in one record, three records in one write, the last asking
// for the end) are all answered, in order and whole, and then the connection ends.
TEST(HttpServerTest, PipelinedHttpsRequestsAreAllAnswered)
{
    kvtest::TempDir tmp;
    ASSERT_TRUE(kvtest::makeTestCertificate(tmp.path()));
    const HttpServerOptions o = tlsOptions(tmp);
    HttpServer server(o, patternedHandler());
    server.start();
    auto get = [](const char *target, bool last) {
        return QByteArray("GET ") + target + " HTTP/1.1\r\nHost: x\r\n" + (last ? "Connection: close\r\n" : "") + "\r\n";
    };
    const struct {
        const char *what;
        std::vector<QByteArray> records;
        std::vector<qsizetype> sizes;
    } cases[] = {
        {"two requests in one record", {get("/k/300", false) + get("/20000", true)}, {300, 20000}},
        {"three records in one write", {get("/20000", false), get("/k/5", false), get("/70000", true)}, {20000, 5, 70000}},
    };
    for (const int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
        for (const auto &c : cases) {
            const std::string what = (version == TLS1_3_VERSION ? "TLS 1.3, " : "TLS 1.2, ") + std::string(c.what);
            TlsClient client(server.port(), version);
            ASSERT_TRUE(client.connected()) << what;
            // The records are gathered in memory and leave in one write.
            BIO *gathered = BIO_new(BIO_s_mem());
            SSL_set0_wbio(client.ssl.get(), gathered);
            for (const QByteArray &record : c.records)
                ASSERT_EQ(SSL_write(client.ssl.get(), record.constData(), int(record.size())), int(record.size())) << what;
            char *bytes = nullptr;
            const long size = BIO_get_mem_data(gathered, &bytes);
            ASSERT_EQ(::send(client.fd, bytes, size_t(size), MSG_NOSIGNAL), ssize_t(size)) << what;
            SSL_set0_wbio(client.ssl.get(), BIO_new_socket(client.fd, BIO_NOCLOSE));
            int end = 0;
            QByteArray stream = client.readToEnd(end);
            const auto replies = splitReplies(stream);
            ASSERT_EQ(replies.size(), c.sizes.size()) << what;
            for (size_t i = 0; i < replies.size(); ++i) {
                EXPECT_EQ(replies[i].first, 200) << what << ", reply " << i;
                EXPECT_TRUE(replies[i].second == patternedBody(c.sizes[i])) << what << ", reply " << i;
            }
            EXPECT_TRUE(stream.isEmpty()) << what;
            EXPECT_EQ(end, SSL_ERROR_ZERO_RETURN) << what;
        }
    }
}

// Clients that open a connection and then send nothing, or a byte now and then, neither hold up
// others nor keep their connection for good.
TEST(HttpServerTest, SlowClientsHoldNobodyUpAndAreDropped)
{
    HttpServerOptions o = localOptions();
    o.requestTimeoutSeconds = 1;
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

// Far more connections than threads: clients that dribble a header line now and then and idle
// keep-alive clients hold no thread, so a normal request is answered among them; when the
// connections run short the oldest dribbling one gives way, and a dribbling client loses its
// connection when its request's time is up although it keeps sending.
TEST(HttpServerTest, ANormalRequestIsAnsweredAmongManySlowAndIdleConnections)
{
    HttpServerOptions o = localOptions();
    o.maxThreads = 2;
    o.maxConnections = 400;
    o.requestTimeoutSeconds = 3;
    HttpServer server(o, echo);
    server.start();
    auto open = [&server] {
        auto s = std::make_unique<Poco::Net::StreamSocket>();
        s->connect(Poco::Net::SocketAddress("127.0.0.1", server.port()));
        return s;
    };
    // Closed by the server: readable with nothing (or a reset) to read.
    auto closedByServer = [](Poco::Net::StreamSocket &s, int seconds = 0) {
        try {
            char buffer[512];
            while (s.poll(Poco::Timespan(seconds, 0), Poco::Net::Socket::SELECT_READ))
                if (s.receiveBytes(buffer, sizeof buffer) <= 0)
                    return true;
            return false;
        } catch (const Poco::Exception &) {
            return true;
        }
    };
    std::vector<std::unique_ptr<Poco::Net::StreamSocket>> slow, idle;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(open());
        const QByteArray partial = "GET / HTTP/1.1\r\nHost: x\r\n";
        slow.back()->sendBytes(partial.constData(), int(partial.size()));
    }
    for (int i = 0; i < 200; ++i) {
        idle.push_back(open());
        const QByteArray request = "GET /idle HTTP/1.1\r\nHost: x\r\n\r\n";
        idle.back()->sendBytes(request.constData(), int(request.size()));
    }
    for (auto &s : idle) {
        s->setReceiveTimeout(Poco::Timespan(30, 0));
        QByteArray reply;
        char buffer[512];
        for (int n; !reply.contains("cookie=\n") && (n = s->receiveBytes(buffer, sizeof buffer)) > 0;)
            reply.append(buffer, n);
        ASSERT_TRUE(reply.startsWith("HTTP/1.1 200 OK")) << reply.toStdString();
    }

    kvtest::HttpClient client(server.port());
    EXPECT_EQ(client.get("/normal").status, 200) << "a normal client waited for the slow and idle ones";
    // The oldest unfinished request has cost most and given nothing: it gives way to the new
    // connection, before any served keep-alive connection.
    EXPECT_TRUE(closedByServer(*slow.front(), 30)) << "the oldest unfinished request did not give way to the new one";
    int idleClosed = 0;
    for (auto &s : idle)
        idleClosed += closedByServer(*s) ? 1 : 0;
    EXPECT_EQ(idleClosed, 0) << "a served keep-alive connection gave way before an unfinished request";

    std::vector<bool> gone(slow.size(), false);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000 && std::find(gone.begin(), gone.end(), false) != gone.end()) {
        for (size_t i = 0; i < slow.size(); ++i) {
            if (gone[i])
                continue;
            gone[i] = closedByServer(*slow[i]);
            try {
                if (!gone[i])
                    slow[i]->sendBytes("X-A: b\r\n", 8);
            } catch (const Poco::Exception &) {
                gone[i] = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_EQ(std::count(gone.begin(), gone.end(), true), qsizetype(slow.size()))
        << "a client that sends a line now and then kept its request open past its time";
    EXPECT_EQ(client.get("/danach").status, 200);
}

// Behind a reverse proxy the client's address comes from X-Forwarded-For, but only when the
// request comes from a proxy named as trusted; the listen address keeps other addresses out.
TEST(HttpServerTest, ForwardedClientOnlyFromTrustedProxiesAndTheListenAddressHolds)
{
    const struct {
        QStringList trusted;
        QByteArray forwarded;
        QByteArray peer;
    } cases[] = {
        {{}, "203.0.113.7", "peer=127.0.0.1 "},
        {{"10.0.0.1"}, "203.0.113.7", "peer=127.0.0.1 "},
        {{"127.0.0.1"}, "203.0.113.7", "peer=203.0.113.7 "},
        {{"127.0.0.1"}, "198.51.100.1, 203.0.113.7", "peer=203.0.113.7 "},
        {{"127.0.0.1"}, "kein-name", "peer=127.0.0.1 "},
        {{"127.0.0.0/8"}, "203.0.113.7", "peer=203.0.113.7 "},
        {{"10.0.0.0/8", " 127.0.0.0/30 "}, "203.0.113.7", "peer=203.0.113.7 "},
        {{"127.0.0.2/31"}, "203.0.113.7", "peer=127.0.0.1 "},
        {{"::1", "::ffff:127.0.0.1/128"}, "203.0.113.7", "peer=203.0.113.7 "},
        // An IPv6 host owns its /64: that is the client.
        {{"127.0.0.1"}, "2001:db8:1:2:aaaa::5", "peer=2001:db8:1:2:aaaa::5 client=2001:db8:1:2::/64 "},
        {{"127.0.0.1"}, "2001:DB8:1:2:FFFF:FFFF:FFFF:FFFF", "peer=2001:DB8:1:2:FFFF:FFFF:FFFF:FFFF client=2001:db8:1:2::/64 "},
        {{"127.0.0.1"}, "::ffff:203.0.113.9", "peer=::ffff:203.0.113.9 client=203.0.113.9 "},
        {{"127.0.0.1"}, "203.0.113.7", "client=203.0.113.7 "},
        // Some proxies add the client's port, and an IPv6 address in brackets with or without it.
        {{"127.0.0.1"}, "203.0.113.7:5678", "peer=203.0.113.7 client=203.0.113.7 "},
        {{"127.0.0.1"}, "198.51.100.1, 203.0.113.8:80", "peer=203.0.113.8 client=203.0.113.8 "},
        {{"127.0.0.1"}, "[2001:db8:1:2::1]:443", "peer=2001:db8:1:2::1 client=2001:db8:1:2::/64 "},
        {{"127.0.0.1"}, "[2001:db8:1:2::1]", "peer=2001:db8:1:2::1 client=2001:db8:1:2::/64 "},
        {{"127.0.0.1"}, "[2001:db8:1:2::1", "peer=127.0.0.1 "},
        {{"127.0.0.1"}, "[2001:db8:1:2::1]x", "peer=127.0.0.1 "},
        {{"127.0.0.1"}, "203.0.113.7:", "peer=127.0.0.1 "},
        {{"127.0.0.1"}, "203.0.113.7:http", "peer=127.0.0.1 "},
    };
    for (const auto &c : cases) {
        HttpServerOptions o = localOptions();
        o.trustedProxies = c.trusted;
        HttpServer server(o, echo);
        server.start();
        const QByteArray answer = kvtest::rawExchange(
            server.port(), "GET / HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: " + c.forwarded + "\r\nConnection: close\r\n\r\n");
        EXPECT_TRUE(answer.contains(c.peer)) << c.trusted.join(',').toStdString() << " " << c.forwarded.toStdString() << ": "
                                             << answer.toStdString();
    }

    // A TLS-ending proxy says so in X-Forwarded-Proto: believed from a trusted proxy only.
    const struct {
        QStringList trusted;
        QByteArray proto;
        QByteArray secure;
    } protos[] = {
        {{"127.0.0.1"}, "https", "secure=1"},
        {{"127.0.0.0/8"}, "HTTPS", "secure=1"},
        {{"127.0.0.1"}, "http, https", "secure=1"},
        {{"127.0.0.1"}, "http", "secure=0"},
        {{}, "https", "secure=0"},
        {{"10.0.0.0/8"}, "https", "secure=0"},
    };
    for (const auto &c : protos) {
        HttpServerOptions o = localOptions();
        o.trustedProxies = c.trusted;
        HttpServer server(o, echo);
        server.start();
        const QByteArray answer = kvtest::rawExchange(
            server.port(), "GET / HTTP/1.1\r\nHost: x\r\nX-Forwarded-Proto: " + c.proto + "\r\nConnection: close\r\n\r\n");
        EXPECT_TRUE(answer.contains(c.secure)) << c.trusted.join(',').toStdString() << " " << c.proto.toStdString();
    }

    // What is no address or range would be ignored in silence: it stops the start instead.
    for (const char *bad : {"proxy.example", "127.0.0.1/33", "10.0.0.0/", "10.0.0/8", "::1/129", "127.0.0.1 10.0.0.1"}) {
        HttpServerOptions o = localOptions();
        o.trustedProxies = {"127.0.0.1", bad};
        try {
            HttpServer refused(o, echo);
            ADD_FAILURE() << bad << " was taken";
        } catch (const kv::Exception &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(bad))) << e.message().toStdString();
        }
    }

    // All of 127/8 is this machine: a server on 127.0.0.1 is not reachable on 127.0.0.2.
    HttpServerOptions everywhere = localOptions();
    everywhere.address = "0.0.0.0";
    HttpServer open(everywhere, echo);
    open.start();
    HttpServerOptions local = localOptions();
    local.address = "127.0.0.1";
    HttpServer closed(local, echo);
    closed.start();
    auto reachable = [](quint16 port) {
        try {
            Poco::Net::StreamSocket s;
            s.connect(Poco::Net::SocketAddress("127.0.0.2", port), Poco::Timespan(5, 0));
            return true;
        } catch (const Poco::Exception &) {
            return false;
        }
    };
    EXPECT_TRUE(reachable(open.port()));
    EXPECT_FALSE(reachable(closed.port()));
    // Only an address written out in full: a name, "0" (0.0.0.0) or "127.1" would open what
    // nobody read in the settings.
    for (const char *bad : {"kein.host.invalid", "localhost", "0", "127.1", "0x7f.0.0.1", "", " "}) {
        HttpServerOptions nowhere = localOptions();
        nowhere.address = QString::fromLatin1(bad);
        HttpServer refused(nowhere, echo);
        EXPECT_THROW(refused.start(), kv::Exception) << "\"" << bad << "\"";
    }
    for (const char *good : {"127.0.0.1", "::1", "[::1]"}) {
        HttpServerOptions here = localOptions();
        here.address = QString::fromLatin1(good);
        HttpServer fine(here, echo);
        EXPECT_NO_THROW(fine.start()) << good;
    }
}

// The client of an address, for the limits that count clients: an IPv6 host owns its /64.
TEST(HttpFormTest, TheClientOfAnAddress)
{
    const struct {
        const char *address;
        const char *client;
    } cases[] = {
        {"203.0.113.7", "203.0.113.7"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
        {"::ffff:127.0.0.5", "127.0.0.5"},
        {"127.1", ""},
        {"kein-name", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kv::net::clientOf(QString::fromLatin1(c.address)).toStdString(), std::string(c.client)) << c.address;
}

// Past a small cap, connections that are opened again as soon as the server closes them, some
// sending part of a request and nothing more, some sending nothing at all: a normal client that
// opens a connection for each request still gets nearly all of them answered, because the
// flood's oldest unfinished connection gives way to a new one and a new connection is not the
// first to go.
TEST(HttpServerTest, AReconnectingFloodPastTheCapLeavesNormalClientsTheirAnswers)
{
    const struct {
        const char *what;
        QByteArray opening;
    } floods[] = {
        {"slow", "GET / HTTP/1.1\r\nHost: x\r\n"},
        {"idle", ""},
    };
    for (const auto &f : floods) {
        HttpServerOptions o = localOptions();
        o.maxConnections = 24;
        o.requestTimeoutSeconds = 30; // the flood is not ended by its deadline in this test
        HttpServer server(o, echo);
        server.start();
        Flood flood(server.port(), 36, f.opening);
        // time for the flood to build up (it reconnects for ever, so there is no moment it is done);
        // on a slow machine it is only less of a flood
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int answered = 0;
        constexpr int kRequests = 40;
        for (int i = 0; i < kRequests; ++i)
            answered += kvtest::rawExchange(server.port(), "GET /normal HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 2)
                            .startsWith("HTTP/1.1 200 OK") ? 1 : 0;
        EXPECT_GE(answered, kRequests * 9 / 10) << f.what << " flood: answered " << answered << " of " << kRequests
                                                << " (the flood reconnected " << flood.reopened() << " times)";
    }
}

// A client that sent its request while the server was full waits in the listen queue with idle
// connections behind it; all come in at one turn. The request that has arrived is served, and the
// idle ones make room for each other, not for it.
TEST(HttpServerTest, ARequestWaitingBehindAFullServerIsNotGivenUpForIdleConnections)
{
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    int waiting = 0;
    auto handler = [&](const HttpRequest &req, HttpResponse &res) {
        if (req.path == "/warte") {
            std::unique_lock l(lock);
            ++waiting;
            changed.notify_all();
            changed.wait(l, [&] { return released; });
        }
        echo(req, res);
    };
    HttpServerOptions o = localOptions();
    o.maxConnections = 16; // the least the server takes
    o.requestTimeoutSeconds = 30;
    HttpServer server(o, handler);
    server.start();
    const QByteArray blocking = "GET /warte HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    std::vector<int> busy;
    for (int i = 0; i < o.maxConnections; ++i) {
        busy.push_back(openFrom("127.0.0.1", server.port()));
        ::send(busy.back(), blocking.constData(), size_t(blocking.size()), MSG_NOSIGNAL);
    }
    {
        std::unique_lock l(lock);
        ASSERT_TRUE(changed.wait_for(l, std::chrono::seconds(10), [&] { return waiting == o.maxConnections; }));
    }
    // Every place is at work: what comes now waits in the listen queue, the request first.
    const int client = openFrom("127.0.0.1", server.port());
    const QByteArray request = "GET /wartend HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    ::send(client, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    std::vector<int> idle;
    for (int i = 0; i < 3 * o.maxConnections; ++i)
        idle.push_back(openFrom("127.0.0.1", server.port()));
    {
        std::lock_guard l(lock);
        released = true;
    }
    changed.notify_all();
    const QByteArray answer = readToEnd(client, 10);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK")) << "the waiting request was dropped: " << answer.toStdString();
    for (const int fd : busy)
        ::close(fd);
    for (const int fd : idle)
        if (fd >= 0)
            ::close(fd);
    ::close(client);
}

// A served keep-alive connection has had its turn; a new one, even an older one that has not sent
// its request yet, has not: the served one gives way first, the one idle longest.
TEST(HttpServerTest, AServedKeepAliveConnectionGivesWayBeforeANewOne)
{
    HttpServerOptions o = localOptions();
    o.maxConnections = 16;
    HttpServer server(o, echo);
    server.start();
    const int fresh = openFrom("127.0.0.1", server.port());
    waitUntilTaken(server.port());
    std::vector<int> served;
    for (int i = 0; i < 15; ++i) {
        served.push_back(openFrom("127.0.0.1", server.port()));
        const QByteArray request = "GET /erste HTTP/1.1\r\nHost: x\r\n\r\n";
        ::send(served.back(), request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        QByteArray reply;
        char buffer[1024];
        timeval wait{5, 0};
        ::setsockopt(served.back(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        for (ssize_t n; !reply.contains("cookie=\n") && (n = ::recv(served.back(), buffer, sizeof buffer, 0)) > 0;)
            reply.append(buffer, int(n));
        ASSERT_TRUE(reply.startsWith("HTTP/1.1 200 OK")) << reply.toStdString();
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // idle since, in this order
    }
    EXPECT_EQ(kvtest::rawExchange(server.port(), "GET /neu HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 5).left(15),
              "HTTP/1.1 200 OK");
    EXPECT_TRUE(closedByServer(served.front(), 30000)) << "the served connection idle longest did not give way";
    EXPECT_FALSE(closedByServer(fresh)) << "the new connection gave way before a served one";
    for (size_t i = 1; i < served.size(); ++i)
        EXPECT_FALSE(closedByServer(served[i])) << i;
    ::close(fresh);
    for (const int fd : served)
        ::close(fd);
}

// Five half-sent connections of another client, then twelve of one client from `sources` in
// turn, on a server that lets a client hold five: the client's oldest seven give way, its newest
// five and the other's stay, and the client is still served. Gives that last answer.
QByteArray capOfOneClient(const char *listen, const char *other, const std::vector<const char *> &sources)
{
    HttpServerOptions o = localOptions();
    o.address = listen;
    o.maxConnections = 100;
    o.maxConnectionsPerAddress = 5;
    o.requestTimeoutSeconds = 30;
    HttpServer server(o, echo);
    server.start();
    const QByteArray partial = "GET / HTTP/1.1\r\nHost: x\r\n";
    std::vector<int> others, mine;
    for (int i = 0; i < 5; ++i) {
        others.push_back(openFrom(other, server.port()));
        EXPECT_GE(others.back(), 0);
        ::send(others.back(), partial.constData(), size_t(partial.size()), MSG_NOSIGNAL);
    }
    for (size_t i = 0; i < 12; ++i) {
        mine.push_back(openFrom(sources[i % sources.size()], server.port()));
        EXPECT_GE(mine.back(), 0);
        ::send(mine.back(), partial.constData(), size_t(partial.size()), MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // in the order they were opened
    }
    // the oldest seven give way, whichever of the client's addresses they came from
    for (size_t i = 0; i + 5 < mine.size(); ++i)
        EXPECT_TRUE(closedByServer(mine[i], 30000)) << i;
    int mineOpen = 0;
    for (size_t i = 0; i < mine.size(); ++i) {
        const bool closed = closedByServer(mine[i]);
        mineOpen += closed ? 0 : 1;
        if (i >= mine.size() - 5) {
            EXPECT_FALSE(closed) << "the newest of the client's connections was closed: " << i;
        }
    }
    EXPECT_EQ(mineOpen, 5);
    for (const int fd : others)
        EXPECT_FALSE(closedByServer(fd)) << "another client's connection gave way";
    const int fd = openFrom(sources.back(), server.port());
    const QByteArray request = "GET /x HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    const QByteArray answer = readToEnd(fd, 5);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK")) << answer.toStdString();
    if (std::strchr(listen, ':')) {
        // IPv4 through the same socket (mapped into IPv6) is an IPv4 client
        const QByteArray mapped = kvtest::rawExchange(server.port(), request);
        EXPECT_TRUE(mapped.contains("peer=127.0.0.1 client=127.0.0.1 ")) << mapped.toStdString();
    }
    for (const int f : others)
        ::close(f);
    for (const int f : mine)
        ::close(f);
    ::close(fd);
    return answer;
}

// One address holds at most its share of the connections: its further connections take the
// place of its own oldest, and the connections of other addresses stay.
TEST(HttpServerTest, OneAddressHoldsAtMostItsShareOfTheConnections)
{
    capOfOneClient("0.0.0.0", "127.0.0.2", {"127.0.0.3"});
}

// Runs `body` in a child process with a network of its own (a network namespace, in a user
// namespace of its own where the caller is no administrator): its loopback up and holding
// `addresses` beside ::1, so that clients can connect from addresses of several IPv6 networks
// without touching the machine's; all of it goes when the child ends. The child's failures are
// printed by it and make this test fail; false when no network namespace can be made here.
bool inNetworkOfItsOwn(const std::vector<const char *> &addresses, const std::function<void()> &body)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWNET) != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
                ::_exit(77);
            auto put = [](const char *file, const QByteArray &text) {
                QFile f(QString::fromLatin1(file));
                return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
            };
            if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
                !put("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
                ::_exit(77);
        }
        const int fd4 = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq up{};
        std::strcpy(up.ifr_name, "lo");
        if (::ioctl(fd4, SIOCGIFFLAGS, &up) != 0)
            ::_exit(77);
        up.ifr_flags = short(up.ifr_flags | IFF_UP | IFF_RUNNING);
        if (::ioctl(fd4, SIOCSIFFLAGS, &up) != 0)
            ::_exit(77);
        const int fd6 = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        for (const char *address : addresses) {
            in6_ifreq add{};
            inet_pton(AF_INET6, address, &add.ifr6_addr);
            add.ifr6_prefixlen = 128;
            add.ifr6_ifindex = int(if_nametoindex("lo"));
            if (::ioctl(fd6, SIOCSIFADDR, &add) != 0)
                ::_exit(77);
        }
        ::close(fd4);
        ::close(fd6);
        // A new address is usable once the kernel has taken it in (a moment later): bound to then.
        for (const char *address : addresses) {
            bool usable = false;
            for (int i = 0; i < 500 && !usable; ++i) {
                const int probe = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in6 at{};
                at.sin6_family = AF_INET6;
                inet_pton(AF_INET6, address, &at.sin6_addr);
                usable = ::bind(probe, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0;
                ::close(probe);
                if (!usable)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (!usable)
                ::_exit(77);
        }
        body();
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return false;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's failures are above (status " << status << ")";
    return true;
}

// An IPv6 host owns its /64 and may use any address of it: connections from two addresses of one
// /64 share one client's cap, and another /64 is another client, over real sockets.
TEST(HttpServerTest, TheAddressesOfOneIpv6NetworkShareOneCap)
{
    const bool ran = inNetworkOfItsOwn({"2001:db8:1:2::a", "2001:db8:1:2::b", "2001:db8:1:3::c"}, [] {
        const QByteArray answer = capOfOneClient("::", "2001:db8:1:3::c", {"2001:db8:1:2::a", "2001:db8:1:2::b"});
        EXPECT_TRUE(answer.contains("peer=2001:db8:1:2::b client=2001:db8:1:2::/64 ")) << answer.toStdString();
    });
    if (!ran)
        GTEST_SKIP() << "no network namespace can be made here (no user namespaces and no administrator rights)";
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
