#include "platform/net/kv_http_server.h"
#include "platform/core/kv_syserror.h"

#include "platform/core/kv_error.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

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

using Clock = std::chrono::steady_clock;

constexpr qsizetype kMaxLineBytes = 8190;
constexpr qsizetype kMaxHeadBytes = 256 * 1024;
constexpr std::chrono::seconds kLingerTime{2};
// Accepts per turn of the loop: a backlog that refills as fast as it is taken must leave the
// connections already open their turn.
constexpr int kAcceptsPerTurn = 64;

// An address or a range of them, both as 16 bytes (IPv4 as mapped into IPv6).
struct AddressRange {
    std::array<quint8, 16> bytes{};
    int prefix = 128;
    bool contains(const std::array<quint8, 16> &a) const
    {
        for (int i = 0; i < 16; ++i) {
            const int bits = std::clamp(prefix - i * 8, 0, 8);
            const quint8 mask = quint8(0xff00 >> bits);
            if ((a[size_t(i)] & mask) != (bytes[size_t(i)] & mask))
                return false;
        }
        return true;
    }
};

// A socket's address as 16 bytes (IPv4 mapped into IPv6, as parseAddress gives it).
std::array<quint8, 16> addressBytes(const sockaddr_storage &address)
{
    std::array<quint8, 16> out{};
    if (address.ss_family == AF_INET) {
        out[10] = out[11] = 0xff;
        std::memcpy(out.data() + 12, &reinterpret_cast<const sockaddr_in &>(address).sin_addr, 4);
    } else if (address.ss_family == AF_INET6) {
        std::memcpy(out.data(), &reinterpret_cast<const sockaddr_in6 &>(address).sin6_addr, 16);
    }
    return out;
}

bool isMappedV4(const std::array<quint8, 16> &bytes)
{
    return bytes[10] == 0xff && bytes[11] == 0xff && std::all_of(bytes.begin(), bytes.begin() + 10, [](quint8 b) { return b == 0; });
}

// The client of an address as 16 bytes: an IPv6 host owns its /64, so the rest is dropped.
std::array<quint8, 16> clientBytes(std::array<quint8, 16> bytes)
{
    if (!isMappedV4(bytes))
        std::fill(bytes.begin() + 8, bytes.end(), quint8(0));
    return bytes;
}

// The client as a key that compares as two integers.
using AddressKey = std::pair<quint64, quint64>;
AddressKey addressKey(const std::array<quint8, 16> &address)
{
    const std::array<quint8, 16> bytes = clientBytes(address);
    AddressKey key;
    std::memcpy(&key.first, bytes.data(), 8);
    std::memcpy(&key.second, bytes.data() + 8, 8);
    return key;
}

bool parseAddress(const QByteArray &text, std::array<quint8, 16> &out, bool &v4)
{
    in_addr a4{};
    in6_addr a6{};
    out.fill(0);
    if (inet_pton(AF_INET, text.constData(), &a4) == 1) {
        out[10] = out[11] = 0xff;
        std::memcpy(out.data() + 12, &a4, 4);
        v4 = true;
        return true;
    }
    if (inet_pton(AF_INET6, text.constData(), &a6) == 1) {
        std::memcpy(out.data(), &a6, 16);
        v4 = false;
        return true;
    }
    return false;
}

bool parseRange(const QString &entry, AddressRange &range)
{
    QByteArray text = entry.trimmed().toLatin1();
    if (text.startsWith('[')) // "[::1]" as a URL writes it
        text.replace('[', "").replace(']', "");
    const qsizetype slash = text.indexOf('/');
    bool v4 = false;
    if (!parseAddress(slash < 0 ? text : text.left(slash), range.bytes, v4))
        return false;
    if (slash < 0) {
        range.prefix = 128;
        return true;
    }
    const QByteArray digits = text.mid(slash + 1);
    bool ok = !digits.isEmpty() && digits.size() <= 3 && std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(uchar(c)); });
    const int bits = ok ? digits.toInt(&ok) : -1;
    if (!ok || bits > (v4 ? 32 : 128))
        return false;
    range.prefix = v4 ? 96 + bits : bits;
    return true;
}

QString openSslErrors()
{
    QStringList texts;
    while (const unsigned long code = ERR_get_error()) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        texts << QString::fromLatin1(text);
    }
    return texts.join(QStringLiteral("; "));
}

// An IPv4 address (4 bytes in network order) as text; written here, as inet_ntop formats
// through printf, which a new connection need not pay for.
QString ipv4Text(const quint8 *bytes)
{
    char text[16];
    char *out = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            *out++ = '.';
        out = std::to_chars(out, text + sizeof text, bytes[i]).ptr;
    }
    return QString::fromLatin1(text, out - text);
}

// The address of a socket without port; IPv4 inside IPv6 as plain IPv4.
QString addressText(const sockaddr_storage &address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        return ipv4Text(reinterpret_cast<const quint8 *>(&reinterpret_cast<const sockaddr_in &>(address).sin_addr));
    } else if (address.ss_family == AF_INET6) {
        const in6_addr &a = reinterpret_cast<const sockaddr_in6 &>(address).sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&a))
            return ipv4Text(a.s6_addr + 12);
        inet_ntop(AF_INET6, &a, text, sizeof text);
    }
    return QString::fromLatin1(text);
}

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (c <= ' ' || c >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c))
            return false;
    return true;
}

// A Host value as RFC 9110 writes it (a host of RFC 3986 and a port): "a b" or "a/b" is none, and a
// proxy in front may read it as another site.
bool isHostValue(QByteArrayView text)
{
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) &&
            (c == '\0' || !std::strchr("-._~%!$&'()*+,;=:[]", c)))
            return false;
    return true;
}

// One connection, owned by the event loop. While its request runs on the pool (`working`) the
// loop leaves it alone, so the worker may read the request without a lock.
struct Connection {
    int fd = -1;
    quint64 id = 0;
    SSL *ssl = nullptr;
    QString peer;
    QString client; // the peer's, see clientOf
    AddressKey address; // the peer's client, for its address's limit
    bool fromProxy = false; // a trusted proxy: its forwarding headers count, no address limit
    bool limited = false;   // counts towards its address's limit
    QByteArray in;
    qsizetype headScanned = 0; // bytes of `in` already searched for the head's end
    QList<QByteArray> out;     // the reply not yet sent, its first part from `outSent` on
    qsizetype outSent = 0;
    std::shared_ptr<const HttpFileBody> outFile; // sent after `out`, from `fileSent` on
    qint64 fileSent = 0;
    bool sending() const { return !out.isEmpty() || outFile; }
    Clock::time_point deadline;
    // Since when the connection is in its present state (opened, reading a request, idle between
    // requests, lingering): the older, the sooner it gives way.
    Clock::time_point since;
    int rank = -1; // its place among those that may give way (see rankOf); -1 for none
    Clock::time_point rankSince;
    bool idle = true;     // between requests (or before the first): no request is being read
    bool fresh = true;    // no request yet: its first request's time runs from the opening
    quint64 acceptedIn = 0; // the accepting turn that took it
    bool working = false; // the request runs on the pool
    bool closeAfterReply = false;
    bool closeAsked = false; // by the client's request
    bool noDelay = false;
    bool replyQueued = false; // `out` holds a reply (not only a "100 Continue")
    bool lingering = false; // reply sent, write side shut, input drained until the peer closes
    bool closeWhenAcknowledged = false; // lingering: closed once the peer has acknowledged all that was sent
    bool peerShutDown = false;   // the peer sent its end: reads go on until they see it
    bool readWantsWrite = false; // TLS
    bool socketDrained = false;  // TLS: the socket's last read found fewer bytes than it asked for
    bool writeWantsRead = false; // TLS
    int served = 0;

    // The request being read: the head was parsed, the body is being collected.
    bool inBody = false;
    HttpRequest request;
    bool http10 = false;
    bool keepAlive = true;
    bool chunked = false;
    qint64 bodyLeft = 0; // bytes still to come of a Content-Length body
    bool continueSent = false;
    int chunkStage = 0; // 0 size line, 1 data, 2 line end after the data, 3 trailers
    bool lineEndedWithCr = false; // the chunk line taken last

    ~Connection()
    {
        if (ssl)
            SSL_free(ssl);
        if (fd >= 0)
            ::close(fd);
    }
};

// Notes on the connection whether a read from its TLS socket emptied the socket.
long noteDrained(BIO *bio, int operation, const char *, size_t asked, int, long, int ret, size_t *processed)
{
    if (operation == (BIO_CB_READ | BIO_CB_RETURN))
        reinterpret_cast<Connection *>(BIO_get_callback_arg(bio))->socketDrained = ret > 0 && processed && *processed < asked;
    return ret;
}

// What parsing the buffered bytes came to.
enum class Parsed { NeedMore, Complete, Error };

struct ParseError {
    int status;
};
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

HttpFileBody::~HttpFileBody()
{
    if (fd >= 0)
        ::close(fd);
}

std::shared_ptr<const HttpFileBody> makeFileBody(QByteArrayView bytes)
{
    const int fd = ::memfd_create("kv-http-body", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    auto body = std::make_shared<HttpFileBody>();
    body->fd = fd;
    body->size = bytes.size();
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return nullptr;
        done += n;
    }
    // Sealed: what a reply announced can no longer change under it.
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return nullptr;
    return body;
}

bool isAddressOrRange(const QString &text)
{
    AddressRange range;
    return parseRange(text, range);
}

QString clientOf(const QString &address)
{
    std::array<quint8, 16> bytes{};
    bool v4 = false;
    if (!parseAddress(address.trimmed().toLatin1(), bytes, v4))
        return QString();
    char text[INET6_ADDRSTRLEN] = {};
    if (v4 || isMappedV4(bytes)) {
        inet_ntop(AF_INET, bytes.data() + 12, text, sizeof text);
        return QString::fromLatin1(text);
    }
    const std::array<quint8, 16> net = clientBytes(bytes);
    inet_ntop(AF_INET6, net.data(), text, sizeof text);
    return QString::fromLatin1(text) + QStringLiteral("/64");
}

namespace {

// ":" and a port number.
bool isPort(const QByteArray &text)
{
    return text.size() >= 2 && text.size() <= 6 && text[0] == ':' &&
           std::all_of(text.begin() + 1, text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// An X-Forwarded-For entry without its port or brackets; empty for any other form.
QString forwardedAddress(const QByteArray &entry)
{
    QByteArray text = entry;
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        const QByteArray rest = close < 0 ? QByteArray("x") : text.mid(close + 1);
        if (!rest.isEmpty() && !isPort(rest))
            return QString();
        text = text.mid(1, close - 1);
    } else if (text.count(':') == 1) {
        const qsizetype colon = text.indexOf(':');
        if (!isPort(text.mid(colon)))
            return QString();
        text.truncate(colon);
    }
    return QString::fromLatin1(text);
}

} // namespace

bool isStrictAddress(const QString &text)
{
    std::array<quint8, 16> bytes{};
    bool v4 = false;
    return parseAddress(text.toLatin1(), bytes, v4);
}

bool isEveryAddress(const QString &text)
{
    AddressRange range;
    if (!parseRange(text, range))
        return false;
    const bool v4 = range.bytes[10] == 0xff && range.bytes[11] == 0xff &&
                    std::all_of(range.bytes.begin(), range.bytes.begin() + 10, [](quint8 b) { return b == 0; });
    return range.prefix == 0 || (v4 && range.prefix == 96);
}

namespace {

QByteArrayView reasonText(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
    }
}

} // namespace

QByteArray reasonPhrase(int status) { return reasonText(status).toByteArray(); }

struct HttpHeadCache {
    std::mutex mutex;
    // What the lines were made of: they are taken again only for a reply alike in all of it.
    int status = -1;
    qint64 bodySize = -1;
    QByteArray contentType;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray serverName;
    QByteArray lines;
};

std::shared_ptr<HttpHeadCache> makeHeadCache() { return std::make_shared<HttpHeadCache>(); }

namespace {

// The Date header's value, made anew once a second per thread.
const QByteArray &currentHttpDate()
{
    thread_local qint64 second = -1;
    thread_local QByteArray text;
    const qint64 now = std::time(nullptr);
    if (now != second) {
        second = now;
        text = httpDate(now);
    }
    return text;
}

// The status line and the Date line of a reply, made anew once a second (or for another status)
// per thread.
const QByteArray &statusAndDate(int status)
{
    thread_local qint64 second = -1;
    thread_local int of = -1;
    thread_local QByteArray text;
    const qint64 now = std::time(nullptr);
    if (now != second || status != of) {
        second = now;
        of = status;
        text = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonText(status).toByteArray() + "\r\nDate: " +
               httpDate(now) + "\r\n";
    }
    return text;
}

} // namespace

struct HttpServer::Impl {
    // A reply as it goes out: its parts, then the body's memory file when it has one.
    struct Reply {
        QList<QByteArray> parts;
        std::shared_ptr<const HttpFileBody> file;
    };
    HttpServerOptions options;
    Handler handler;
    std::vector<AddressRange> trustedProxies;
    SSL_CTX *tls = nullptr;
    // The loop's buffer for the parts of a reply that go out in one TLS record (its largest).
    std::array<char, SSL3_RT_MAX_PLAIN_LENGTH> tlsRecord;
    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1;
    quint16 port = 0;
    size_t maxConnections = 0;
    quint64 acceptTurn = 0;
    std::thread loop;
    std::atomic<bool> stopping{false};
    std::unordered_map<quint64, std::unique_ptr<Connection>> connections;
    quint64 nextId = 2; // 0 is the listening socket, 1 the wake-up
    Clock::time_point now;
    // The connections that may give way, in the order they do, and the same per client address:
    // found without looking at the others, however many there are.
    std::set<std::tuple<int, Clock::rep, quint64>> candidates;
    std::set<std::tuple<AddressKey, int, Clock::rep, quint64>> candidatesOfAddress;
    std::map<AddressKey, int> perAddress;
    bool acceptPaused = false;

    std::mutex jobsMutex;
    std::condition_variable jobsReady;
    std::deque<Connection *> jobs;
    bool poolStopping = false;
    std::vector<std::thread> workers;

    struct Done {
        Connection *connection;
        Reply reply;
    };
    std::mutex doneMutex;
    std::vector<Done> done;

    ~Impl()
    {
        for (const int fd : {listenFd, epollFd, wakeFd})
            if (fd >= 0)
                ::close(fd);
        if (tls)
            SSL_CTX_free(tls);
    }

    Clock::duration requestTime() const { return std::chrono::seconds(options.requestTimeoutSeconds); }

    void run();
    void acceptAll();
    bool makeRoom();
    bool makeRoomFrom(const AddressKey &address);
    void pauseAccept();
    void resumeAccept();
    bool trusted(const std::array<quint8, 16> &address) const;
    static int rankOf(const Connection *c);
    void rerank(Connection *c);
    // Puts a connection whose place is too early at its place; true when it was right already.
    bool settled(Connection *c);
    void unrank(Connection *c);
    void enter(Connection *c, int rank);
    void close(Connection *c);
    void evict(Connection *c);
    void service(Connection *c, uint32_t events);
    void serviceOnce(Connection *c, uint32_t events);
    enum class Read { Open, PeerClosed, Failed };
    Read readSome(Connection *c);
    bool flush(Connection *c);
    void advance(Connection *c);
    Parsed parseHead(Connection *c, int &status);
    Parsed parseChunks(Connection *c, int &status);
    void dispatch(Connection *c);
    void queueReply(Connection *c, Reply reply);
    void refuse(Connection *c, int status);
    void replyDone(Connection *c);
    void startLinger(Connection *c);
    static bool acknowledged(const Connection *c);
    void expire();
    void work();
    Reply respond(const HttpRequest &request, bool keepAlive, bool http10) const;
    Reply serialise(const HttpResponse &res, bool head, bool keepAlive, bool http10) const;
    QByteArray headText(const HttpResponse &res, bool withStatus, QByteArrayView last) const;
    QByteArray cachedLines(const HttpResponse &res) const;
};

// The head of a reply in one buffer: the status and Date lines when asked for, the lines from
// Server to Content-Length, then `last`.
QByteArray HttpServer::Impl::headText(const HttpResponse &res, bool withStatus, QByteArrayView last) const
{
    // Measured first, then written into one buffer of that size: a head costs one allocation.
    char status[16];
    const qsizetype statusLength = std::to_chars(status, status + sizeof status, res.status).ptr - status;
    char length[24];
    const qsizetype lengthLength = std::to_chars(length, length + sizeof length, res.body.size()).ptr - length;
    auto lines = [&](auto &&put, auto &&line) {
        if (withStatus) {
            put("HTTP/1.1 ");
            put(QByteArrayView(status, statusLength));
            put(" ");
            put(reasonText(res.status));
            put("\r\n");
            line("Date", currentHttpDate());
        }
        if (!options.serverName.isEmpty())
            line("Server", options.serverName);
        if (!res.contentType.isEmpty())
            line("Content-Type", res.contentType);
        for (const auto &[name, value] : res.headers)
            line(name, value);
        line("Content-Length", QByteArrayView(length, lengthLength));
        put(last);
    };
    qsizetype size = 0;
    lines([&](QByteArrayView v) { size += v.size(); },
          [&](QByteArrayView name, QByteArrayView value) { size += name.size() + value.size() + 4; });
    QByteArray text(size, Qt::Uninitialized);
    char *out = text.data();
    auto put = [&](QByteArrayView v) {
        if (v.isEmpty())
            return;
        std::memcpy(out, v.data(), size_t(v.size()));
        out += v.size();
    };
    lines(put, [&](QByteArrayView name, QByteArrayView value) {
        put(name);
        put(": ");
        char *start = out;
        put(value);
        // header values go out on one line whatever the handler put in them
        for (char *ch = start; ch < out; ++ch)
            if (*ch == '\r' || *ch == '\n')
                *ch = ' ';
        put("\r\n");
    });
    return text;
}

// The lines of a reply that comes with a head cache: the kept ones when they were made of a reply
// alike in all that goes into them, else made anew and kept.
QByteArray HttpServer::Impl::cachedLines(const HttpResponse &res) const
{
    HttpHeadCache &cache = *res.headCache;
    std::lock_guard lock(cache.mutex);
    if (cache.status != res.status || cache.bodySize != res.body.size() || cache.contentType != res.contentType ||
        cache.headers != res.headers || cache.serverName != options.serverName) {
        cache.lines = headText(res, false, {});
        cache.status = res.status;
        cache.bodySize = res.body.size();
        cache.contentType = res.contentType;
        cache.headers = res.headers;
        cache.serverName = options.serverName;
    }
    return cache.lines;
}

HttpServer::Impl::Reply HttpServer::Impl::serialise(const HttpResponse &res, bool head, bool keepAlive, bool http10) const
{
    const QByteArrayView last = !keepAlive ? QByteArrayView("Connection: close\r\n\r\n")
                                : http10   ? QByteArrayView("Connection: Keep-Alive\r\n\r\n")
                                           : QByteArrayView("\r\n");
    const bool withBody = !head && !res.body.isEmpty();
    // Large bodies go from their memory file without being copied (not through TLS, which must
    // encrypt them).
    const bool fromFile = withBody && res.file && !tls && res.file->size == res.body.size() && res.body.size() >= kFileBodyMinBytes;
    if (res.headCache) {
        // A kept reply's parts go out as they are, in one call (in one record over TLS): it costs
        // no formatting, and plain HTTP no copy.
        Reply reply;
        reply.parts.reserve(4);
        reply.parts.append(statusAndDate(res.status));
        reply.parts.append(cachedLines(res));
        reply.parts.append(QByteArray::fromRawData(last.data(), last.size()));
        if (fromFile)
            reply.file = res.file;
        else if (withBody)
            reply.parts.append(res.body);
        return reply;
    }
    QByteArray text = headText(res, true, last);
    if (!withBody)
        return {{text}, nullptr};
    // Small bodies go in one piece; larger ones stay shared with whoever holds them.
    if (res.body.size() <= 4096)
        return {{text + res.body}, nullptr};
    if (fromFile)
        return {{text}, res.file};
    return {{text, res.body}, nullptr};
}

HttpServer::Impl::Reply HttpServer::Impl::respond(const HttpRequest &request, bool keepAlive, bool http10) const
{
    HttpResponse res;
    try {
        handler(request, res);
    } catch (...) {
        // The handler logs what it knows; the client learns nothing of the inside.
        res = HttpResponse();
        res.status = 500;
        res.contentType = "text/plain; charset=utf-8";
        res.body = "Interner Fehler";
    }
    return serialise(res, request.method == "HEAD", keepAlive, http10);
}

void HttpServer::Impl::run()
{
    std::array<epoll_event, 256> events;
    Clock::time_point lastExpiry = Clock::now();
    while (!stopping.load(std::memory_order_relaxed)) {
        const int n = epoll_wait(epollFd, events.data(), int(events.size()), 100);
        now = Clock::now();
        for (int i = 0; i < n; ++i) {
            const quint64 id = events[i].data.u64;
            if (id == 0) {
                acceptAll();
            } else if (id == 1) {
                quint64 count;
                while (::read(wakeFd, &count, sizeof count) > 0) {
                }
                std::vector<Done> finished;
                {
                    std::lock_guard lock(doneMutex);
                    finished.swap(done);
                }
                for (Done &d : finished) {
                    Connection *c = d.connection;
                    c->working = false;
                    c->request = HttpRequest();
                    queueReply(c, std::move(d.reply));
                    service(c, 0);
                }
            } else if (const auto it = connections.find(id); it != connections.end()) {
                service(it->second.get(), events[i].events);
            }
        }
        if (now - lastExpiry >= std::chrono::milliseconds(100)) {
            lastExpiry = now;
            expire();
            if (acceptPaused)
                resumeAccept(); // descriptors may have come free elsewhere
        }
    }
}

void HttpServer::Impl::acceptAll()
{
    ++acceptTurn;
    for (int turn = 0; turn < kAcceptsPerTurn; ++turn) {
        if (connections.size() >= maxConnections && candidates.empty()) {
            // Every connection is at work: accepting now would only mean closing again.
            pauseAccept();
            return;
        }
        // One accepted in this turn has not been read yet: the rest wait for the next turn.
        if (connections.size() >= maxConnections && std::get<0>(*candidates.begin()) == 3
            && connections.at(std::get<2>(*candidates.begin()))->acceptedIn == acceptTurn)
            return;
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr *>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            // Out of descriptors: one that loses least gives its up, and the waiting one comes next.
            if (errno == EMFILE || errno == ENFILE) {
                if (makeRoom())
                    continue;
                pauseAccept();
            }
            return;
        }
        const std::array<quint8, 16> bytes = addressBytes(address);
        const AddressKey key = addressKey(bytes);
        const bool proxy = trusted(bytes);
        const bool limited = options.maxConnectionsPerAddress > 0 && !proxy;
        if (limited) {
            const auto count = perAddress.find(key);
            if (count != perAddress.end() && count->second >= options.maxConnectionsPerAddress && !makeRoomFrom(key)) {
                ::close(fd);
                continue;
            }
        }
        if (connections.size() >= maxConnections && !makeRoom()) {
            ::close(fd);
            continue;
        }
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->id = nextId++;
        c->peer = addressText(address);
        // an IPv4 client is its address; an IPv6 one its /64
        c->client = isMappedV4(bytes) ? c->peer : clientOf(c->peer);
        c->address = key;
        c->fromProxy = proxy;
        c->deadline = now + requestTime();
        c->since = now;
        c->acceptedIn = acceptTurn;
        if (tls) {
            c->ssl = SSL_new(tls);
            if (!c->ssl || SSL_set_fd(c->ssl, fd) != 1)
                continue; // the connection closes with `c`
            SSL_set_accept_state(c->ssl);
            BIO *socket = SSL_get_rbio(c->ssl);
            BIO_set_callback_arg(socket, reinterpret_cast<char *>(c.get()));
            BIO_set_callback_ex(socket, noteDrained);
        }
        Connection *added = c.get();
        const quint64 id = c->id;
        connections.emplace(id, std::move(c));
        if (limited) {
            added->limited = true;
            ++perAddress[key];
        }
        rerank(added);
        // A request that came with the connection is read now: later accepts of this turn would
        // otherwise count it as idle and give it up first. One that is answered and closed at
        // once never needs the event loop.
        service(added, EPOLLIN);
        if (connections.find(id) == connections.end())
            continue;
        // Registered after the read: the edge-triggered loop reports what is ready at once.
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
        ev.data.u64 = id;
        if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev) != 0)
            close(added);
    }
}

bool HttpServer::Impl::trusted(const std::array<quint8, 16> &address) const
{
    return std::any_of(trustedProxies.begin(), trustedProxies.end(), [&](const AddressRange &r) { return r.contains(address); });
}

// What a connection has cost and given decides when it gives way: one that is finishing first
// (its reply went out), then one whose request is unfinished (the oldest first: it has held its
// place longest and given nothing), then a served keep-alive connection (the longest idle first),
// and a new one last, so that a client just accepted gets its turn. -1 while its request runs or
// its reply goes out.
int HttpServer::Impl::rankOf(const Connection *c)
{
    if (c->working || c->sending())
        return -1;
    if (c->lingering)
        return 0;
    if (!c->idle || c->inBody || !c->in.isEmpty())
        return 1;
    return c->fresh ? 3 : 2;
}

void HttpServer::Impl::unrank(Connection *c)
{
    if (c->rank < 0)
        return;
    const Clock::rep since = c->rankSince.time_since_epoch().count();
    candidates.erase({c->rank, since, c->id});
    if (c->limited)
        candidatesOfAddress.erase({c->address, c->rank, since, c->id});
    c->rank = -1;
}

void HttpServer::Impl::rerank(Connection *c)
{
    // A connection whose time alone moved on (a keep-alive connection served again) keeps its
    // place, which is then too early, never too late, as the time only moves forward; the one that
    // comes first is put right before it gives way (settled). So a request costs no reordering.
    const int rank = rankOf(c);
    if (rank == c->rank)
        return;
    unrank(c);
    if (rank >= 0)
        enter(c, rank);
}

// Puts the connection among those that can give way, at its rank and present time.
void HttpServer::Impl::enter(Connection *c, int rank)
{
    c->rank = rank;
    c->rankSince = c->since;
    const Clock::rep since = c->since.time_since_epoch().count();
    candidates.emplace(rank, since, c->id);
    if (c->limited)
        candidatesOfAddress.emplace(c->address, rank, since, c->id);
}

void HttpServer::Impl::close(Connection *c)
{
    unrank(c);
    if (c->limited) {
        const auto it = perAddress.find(c->address);
        if (it != perAddress.end() && --it->second <= 0)
            perAddress.erase(it);
    }
    connections.erase(c->id);
    if (acceptPaused && connections.size() < maxConnections)
        resumeAccept();
}

void HttpServer::Impl::pauseAccept()
{
    if (acceptPaused)
        return;
    epoll_event ev{};
    ev.data.u64 = 0;
    epoll_ctl(epollFd, EPOLL_CTL_MOD, listenFd, &ev);
    acceptPaused = true;
}

void HttpServer::Impl::resumeAccept()
{
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = 0;
    epoll_ctl(epollFd, EPOLL_CTL_MOD, listenFd, &ev);
    acceptPaused = false;
}

// A connection that gives way is reset rather than closed in turn: nothing is owed to it (its
// request is unfinished or it is idle), and the server keeps no TIME_WAIT of it.
void HttpServer::Impl::evict(Connection *c)
{
    if (!c->lingering) {
        const linger reset{1, 0};
        ::setsockopt(c->fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    close(c);
}

bool HttpServer::Impl::settled(Connection *c)
{
    if (c->since == c->rankSince)
        return true;
    const int rank = c->rank;
    unrank(c);
    enter(c, rank);
    return false;
}

bool HttpServer::Impl::makeRoom()
{
    while (!candidates.empty()) {
        Connection *c = connections.at(std::get<2>(*candidates.begin())).get();
        if (!settled(c))
            continue;
        if (c->rank == 3) {
            // Its request may have come since it was accepted: read before it counts as idle.
            const quint64 id = c->id;
            service(c, EPOLLIN);
            const auto it = connections.find(id);
            if (it == connections.end())
                return true;
            if (it->second->rank != 3)
                continue;
        }
        evict(c);
        return true;
    }
    return false;
}

// The connection of that address that loses least; false when all of them are at work.
bool HttpServer::Impl::makeRoomFrom(const AddressKey &address)
{
    for (;;) {
        const auto it = candidatesOfAddress.lower_bound({address, -1, std::numeric_limits<Clock::rep>::min(), 0});
        if (it == candidatesOfAddress.end() || std::get<0>(*it) != address)
            return false;
        Connection *c = connections.at(std::get<3>(*it)).get();
        if (settled(c)) {
            evict(c);
            return true;
        }
    }
}

void HttpServer::Impl::expire()
{
    std::vector<Connection *> late;
    for (const auto &[id, c] : connections)
        if (!c->working && c->deadline <= now)
            late.push_back(c.get());
    for (Connection *c : late)
        close(c);
}

HttpServer::Impl::Read HttpServer::Impl::readSome(Connection *c)
{
    // Reading stops at this much unparsed input; the parser refuses or consumes it first.
    const qsizetype cap = kMaxHeadBytes + options.maxBodyBytes + 65536;
    char buffer[16384];
    while (c->in.size() < cap) {
        qsizetype n;
        if (c->ssl) {
            c->readWantsWrite = false;
            c->socketDrained = false;
            ERR_clear_error();
            const int r = SSL_read(c->ssl, buffer, int(sizeof buffer));
            if (r <= 0) {
                const int e = SSL_get_error(c->ssl, r);
                if (e == SSL_ERROR_WANT_READ)
                    return Read::Open;
                if (e == SSL_ERROR_WANT_WRITE) {
                    c->readWantsWrite = true;
                    return Read::Open;
                }
                return e == SSL_ERROR_ZERO_RETURN ? Read::PeerClosed : Read::Failed;
            }
            n = r;
        } else {
            n = ::recv(c->fd, buffer, sizeof buffer, 0);
            if (n == 0)
                return Read::PeerClosed;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno == EAGAIN || errno == EWOULDBLOCK ? Read::Open : Read::Failed;
            }
        }
        if (!c->lingering)
            c->in.append(buffer, n);
        // Less than asked for: the socket is empty now, and new input raises a new event (TLS
        // reads on while it holds a record or its socket's last read was not short).
        if (!c->peerShutDown && (c->ssl ? c->socketDrained && !SSL_has_pending(c->ssl) : n < qsizetype(sizeof buffer)))
            return Read::Open;
    }
    return Read::Open;
}

bool HttpServer::Impl::flush(Connection *c)
{
    while (!c->out.isEmpty()) {
        qsizetype n;
        if (c->ssl) {
            c->writeWantsRead = false;
            // Each SSL_write is a record and a write of its own: parts that fit in one record (the
            // head and a body of up to 16 KB) are gathered into one; the rest of a larger body
            // goes from its own bytes. A write that waited is repeated from the same parts, so it
            // is handed the same bytes again (or more of them, when a reply was queued meanwhile).
            const QByteArray &front = c->out.front();
            const char *bytes = front.constData() + c->outSent;
            qsizetype size = front.size() - c->outSent;
            if (size < qsizetype(tlsRecord.size()) && c->out.size() > 1) {
                size = 0;
                for (qsizetype i = 0; i < c->out.size() && size < qsizetype(tlsRecord.size()); ++i) {
                    const qsizetype skip = i == 0 ? c->outSent : 0;
                    const qsizetype take = std::min(c->out[i].size() - skip, qsizetype(tlsRecord.size()) - size);
                    std::memcpy(tlsRecord.data() + size, c->out[i].constData() + skip, size_t(take));
                    size += take;
                }
                bytes = tlsRecord.data();
            }
            ERR_clear_error();
            const int r = SSL_write(c->ssl, bytes, int(size));
            if (r <= 0) {
                const int e = SSL_get_error(c->ssl, r);
                if (e == SSL_ERROR_WANT_WRITE)
                    return true;
                if (e == SSL_ERROR_WANT_READ) {
                    c->writeWantsRead = true;
                    return true;
                }
                return false;
            }
            n = r;
        } else {
            iovec parts[8];
            int count = 0;
            for (qsizetype i = 0; i < c->out.size() && count < 8; ++i, ++count) {
                const qsizetype skip = i == 0 ? c->outSent : 0;
                parts[count].iov_base = const_cast<char *>(c->out[i].constData() + skip);
                parts[count].iov_len = size_t(c->out[i].size() - skip);
            }
            msghdr message{};
            message.msg_iov = parts;
            message.msg_iovlen = size_t(count);
            // The head waits for the body that follows from its file: one segment, as written at once.
            n = ::sendmsg(c->fd, &message, MSG_NOSIGNAL | (c->outFile && count == c->out.size() ? MSG_MORE : 0));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno == EAGAIN || errno == EWOULDBLOCK;
            }
        }
        c->deadline = now + requestTime(); // a reader that takes its reply keeps its time
        c->outSent += n;
        while (!c->out.isEmpty() && c->outSent >= c->out.front().size()) {
            c->outSent -= c->out.front().size();
            c->out.removeFirst();
        }
    }
    while (c->outFile) {
        off_t offset = off_t(c->fileSent);
        const ssize_t n = ::sendfile(c->fd, c->outFile->fd, &offset, size_t(c->outFile->size - c->fileSent));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        if (n == 0)
            return false; // the file holds less than the head announced
        c->deadline = now + requestTime();
        c->fileSent += n;
        if (c->fileSent >= c->outFile->size) {
            c->outFile.reset();
            c->fileSent = 0;
        }
    }
    return true;
}

void HttpServer::Impl::service(Connection *c, uint32_t events)
{
    const quint64 id = c->id;
    serviceOnce(c, events);
    if (const auto it = connections.find(id); it != connections.end())
        rerank(it->second.get());
}

void HttpServer::Impl::serviceOnce(Connection *c, uint32_t events)
{
    if (c->working)
        return; // its input waits in the socket until the reply is queued
    bool peerClosed = false;
    // Without events (a reply came from the pool) input may have arrived meanwhile.
    if ((events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) || events == 0 || c->readWantsWrite) {
        // After the peer's end of sending, read on to see it.
        c->peerShutDown = c->peerShutDown || (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR));
        const Read r = readSome(c);
        if (r == Read::Failed) {
            close(c);
            return;
        }
        if (r == Read::PeerClosed) {
            if (c->lingering || (c->in.isEmpty() && !c->sending())) {
                close(c);
                return;
            }
            peerClosed = true; // a request sent before the peer's half-close is still answered
        }
    }
    // A lingering connection only drops what comes, until the client's end or acknowledgement.
    if (c->lingering) {
        if (acknowledged(c))
            close(c);
        return;
    }
    for (;;) {
        advance(c);
        if (c->working)
            return;
        if (!flush(c)) {
            close(c);
            return;
        }
        if (!c->replyQueued || c->sending())
            break;
        // A whole reply went out: the connection turns to its next request, or ends.
        c->replyQueued = false;
        if (peerClosed) {
            close(c);
            return;
        }
        if (c->closeAfterReply) {
            // The client asked for the end and sent nothing more: nothing can be lost by closing.
            // Not over TLS: the client's notice of the end is data, and meeting a closed socket
            // it would reset the connection and drop what of the reply is still unsent (so
            // that connection closes once the client has acknowledged the reply and its end).
            if (c->closeAsked && c->in.isEmpty() && !c->ssl)
                close(c);
            else
                startLinger(c);
            return;
        }
        if (!c->noDelay) {
            // Kept open for more requests: a small reply must not wait for the last one's ACK.
            const int one = 1;
            ::setsockopt(c->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            c->noDelay = true;
        }
        c->idle = c->in.isEmpty();
        c->since = now;
        c->deadline = now + (c->idle ? std::chrono::seconds(options.keepAliveSeconds) : requestTime());
        if (c->idle)
            break;
    }
    if (peerClosed && !c->sending())
        close(c);
}

void HttpServer::Impl::startLinger(Connection *c)
{
    // Closing with unread input would reset the connection and could lose the reply on its way;
    // so the write side ends first and what still comes is read and dropped for a while.
    if (c->ssl)
        SSL_shutdown(c->ssl);
    ::shutdown(c->fd, SHUT_WR);
    c->closeWhenAcknowledged = c->closeAsked && c->in.isEmpty();
    c->lingering = true;
    c->in.clear();
    c->since = now;
    c->deadline = now + kLingerTime;
    // Near clients acknowledge the end at once: such a connection closes without a wake-up more.
    if (readSome(c) != Read::Open || acknowledged(c))
        close(c);
}

// A client that asked for the end and sent nothing more holds all of the reply once it has
// acknowledged it and the end: closing can cut nothing then, and nothing is gained by waiting
// for its own end (whose notice, meeting a closed socket, only resets the finished connection).
bool HttpServer::Impl::acknowledged(const Connection *c)
{
    int unacknowledged = -1;
    return c->closeWhenAcknowledged && ::ioctl(c->fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
}

void HttpServer::Impl::advance(Connection *c)
{
    while (!c->working && !c->lingering && !c->closeAfterReply) {
        int status = 400;
        if (!c->inBody) {
            if (c->sending() || c->in.isEmpty())
                return; // one reply at a time
            if (c->idle) {
                c->idle = false;
                if (!c->fresh) {
                    c->deadline = now + requestTime();
                    c->since = now;
                }
            }
            const Parsed p = parseHead(c, status);
            if (p == Parsed::NeedMore)
                return;
            if (p == Parsed::Error) {
                refuse(c, status);
                return;
            }
            c->fresh = false;
        }
        if (c->inBody) {
            Parsed p = Parsed::Complete;
            if (c->chunked) {
                p = parseChunks(c, status);
            } else {
                const qsizetype take = qsizetype(std::min<qint64>(c->bodyLeft, c->in.size()));
                c->request.body.append(c->in.constData(), take);
                c->in.remove(0, take);
                c->bodyLeft -= take;
                p = c->bodyLeft > 0 ? Parsed::NeedMore : Parsed::Complete;
            }
            if (p == Parsed::Error) {
                refuse(c, status);
                return;
            }
            if (p == Parsed::NeedMore) {
                if (!c->continueSent && c->request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0) {
                    c->continueSent = true;
                    c->out.append("HTTP/1.1 100 Continue\r\n\r\n");
                }
                return;
            }
        }
        dispatch(c);
    }
}

Parsed HttpServer::Impl::parseHead(Connection *c, int &status)
{
    QByteArray &in = c->in;
    // Empty lines before a request are allowed.
    qsizetype start = 0;
    while (start < in.size() && (in[start] == '\r' || in[start] == '\n'))
        ++start;
    if (start > 0) {
        in.remove(0, start);
        c->headScanned = 0;
        if (in.isEmpty())
            return Parsed::NeedMore;
    }
    qsizetype end = -1;
    // Only the bound's worth is searched, however many bytes one read brought.
    const qsizetype searched = std::min<qsizetype>(in.size(), kMaxHeadBytes);
    for (qsizetype i = std::max<qsizetype>(0, c->headScanned - 2); i < searched;) {
        const char *nl = static_cast<const char *>(std::memchr(in.constData() + i, '\n', size_t(searched - i)));
        if (!nl)
            break;
        const qsizetype at = nl - in.constData();
        if (at + 1 < in.size() && in[at + 1] == '\n') {
            end = at + 2;
            break;
        }
        if (at + 2 < in.size() && in[at + 1] == '\r' && in[at + 2] == '\n') {
            end = at + 3;
            break;
        }
        i = at + 1;
    }
    if (end < 0) {
        c->headScanned = searched;
        const qsizetype firstLine = in.indexOf('\n');
        if ((firstLine < 0 ? in.size() : firstLine) > kMaxLineBytes + 1)
            return Parsed::Error;
        if (in.size() >= kMaxHeadBytes) {
            status = 431;
            return Parsed::Error;
        }
        return Parsed::NeedMore;
    }
    if (end > kMaxHeadBytes) {
        status = 431;
        return Parsed::Error;
    }
    c->headScanned = 0;
    // The head is read where it lies and taken off the input however parsing ends.
    const QByteArrayView head(in.constData(), end);
    struct Consume {
        QByteArray &in;
        qsizetype bytes;
        ~Consume() { in.remove(0, bytes); }
    } consume{in, end};

    HttpRequest &req = c->request;
    req = HttpRequest();
    req.secure = tls != nullptr;
    req.peer = c->peer;
    req.client = c->client;
    qsizetype pos = 0;
    auto nextLine = [&](QByteArrayView &line) {
        const qsizetype nl = head.indexOf('\n', pos);
        line = QByteArrayView(head).sliced(pos, nl - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        pos = nl + 1;
        return line.size() <= kMaxLineBytes;
    };
    QByteArrayView line;
    if (!nextLine(line))
        return Parsed::Error;
    const qsizetype sp1 = line.indexOf(' ');
    const qsizetype sp2 = sp1 < 0 ? -1 : line.indexOf(' ', sp1 + 1);
    if (sp1 <= 0 || sp2 <= sp1 + 1 || line.indexOf(' ', sp2 + 1) >= 0)
        return Parsed::Error;
    const QByteArrayView method = line.first(sp1);
    const QByteArrayView target = line.sliced(sp1 + 1, sp2 - sp1 - 1);
    const QByteArrayView version = line.sliced(sp2 + 1);
    if (!isToken(method))
        return Parsed::Error;
    for (const char ch : target)
        if (uchar(ch) <= ' ' || ch == 127)
            return Parsed::Error;
    if (version == "HTTP/1.1") {
        c->http10 = false;
    } else if (version == "HTTP/1.0") {
        c->http10 = true;
    } else {
        // Another version of the form HTTP/d.d is one we do not speak; anything else is no HTTP.
        const bool wellFormed = version.size() == 8 && version.startsWith("HTTP/") && std::isdigit(uchar(version[5])) &&
                                version[6] == '.' && std::isdigit(uchar(version[7]));
        status = wellFormed ? 505 : 400;
        return Parsed::Error;
    }
    // The common methods share their text rather than each request making it anew.
    static const QByteArray get = QByteArrayLiteral("GET"), headMethod = QByteArrayLiteral("HEAD"), post = QByteArrayLiteral("POST");
    req.method = method == get ? get : method == headMethod ? headMethod : method == post ? post : method.toByteArray();
    req.target = target.toByteArray();
    QByteArrayView pathAndQuery = target;
    // The absolute form (a proxy's) names the same resource as its path.
    for (const QByteArrayView scheme : {QByteArrayView("http://"), QByteArrayView("https://")}) {
        if (pathAndQuery.size() > scheme.size() && QByteArrayView(pathAndQuery.first(scheme.size())).compare(scheme, Qt::CaseInsensitive) == 0) {
            const qsizetype slash = pathAndQuery.indexOf('/', scheme.size());
            pathAndQuery = slash < 0 ? QByteArrayView("/") : pathAndQuery.sliced(slash);
        }
    }
    const qsizetype question = pathAndQuery.indexOf('?');
    const QByteArrayView encodedPath = question < 0 ? pathAndQuery : pathAndQuery.first(question);
    req.path = encodedPath.contains('%') ? QString::fromUtf8(percentDecode(encodedPath, false)) : QString::fromUtf8(encodedPath);
    if (question >= 0)
        req.params = parseForm(pathAndQuery.sliced(question + 1));

    qint64 contentLength = -1;
    bool close = false;
    bool keepAliveAsked = false;
    c->chunked = false;
    int hosts = 0;
    while (pos < head.size()) {
        if (!nextLine(line))
            return Parsed::Error;
        if (line.isEmpty())
            break;
        if (req.headers.size() >= options.maxHeaderLines)
            return Parsed::Error;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.first(colon)))
            return Parsed::Error; // also a folded line, which starts with a blank
        const QByteArrayView name = line.first(colon);
        // A control character in a value (CR, NUL, DEL ...; a tab is a blank), also at its ends
        // (which trimming would drop), is read one way here and another by a proxy in front.
        const QByteArrayView raw = line.sliced(colon + 1);
        if (std::any_of(raw.begin(), raw.end(), [](char ch) { return (uchar(ch) < ' ' && ch != '\t') || ch == 127; }))
            return Parsed::Error;
        const QByteArrayView value = raw.trimmed();
        req.headers.append({name.toByteArray(), value.toByteArray()});
        if (name.compare("Host", Qt::CaseInsensitive) == 0) {
            if (++hosts > 1 || !isHostValue(value))
                return Parsed::Error; // which one names the site is read otherwise by others
        } else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            bool ok = value.size() <= 18;
            for (const char ch : value)
                ok = ok && std::isdigit(uchar(ch));
            const qint64 length = ok ? value.toLongLong(&ok) : -1;
            if (!ok || (contentLength >= 0 && contentLength != length))
                return Parsed::Error;
            contentLength = length;
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            if (value.compare("chunked", Qt::CaseInsensitive) != 0 || c->chunked) {
                status = 501;
                return Parsed::Error;
            }
            c->chunked = true;
        } else if (name.compare("Connection", Qt::CaseInsensitive) == 0) {
            for (const QByteArray &token : value.toByteArray().split(',')) {
                close = close || token.trimmed().compare("close", Qt::CaseInsensitive) == 0;
                keepAliveAsked = keepAliveAsked || token.trimmed().compare("keep-alive", Qt::CaseInsensitive) == 0;
            }
        } else if (name.compare("X-Forwarded-Proto", Qt::CaseInsensitive) == 0 && c->fromProxy) {
            // The proxy that ended TLS says so; the nearest one is named last.
            if (value.toByteArray().split(',').last().trimmed().compare("https", Qt::CaseInsensitive) == 0)
                req.secure = true;
        } else if (name.compare("X-Forwarded-For", Qt::CaseInsensitive) == 0 && c->fromProxy) {
            // The proxy appends the address it saw last, some with its port ("1.2.3.4:5678",
            // "[2001:db8::1]:443") or in brackets alone: each of those is the address before it.
            const QString last = forwardedAddress(value.toByteArray().split(',').last().trimmed());
            const QString client = clientOf(last);
            if (!client.isEmpty()) {
                req.peer = last;
                req.client = client;
            }
        }
    }
    if (c->chunked && contentLength >= 0)
        return Parsed::Error; // two framings: a smuggling attempt
    if (!c->http10 && hosts == 0)
        return Parsed::Error; // HTTP/1.1 names its host
    // RFC 9112 6.1: HTTP/1.0 has no chunks, so a proxy of that version may have framed the body
    // otherwise; the request is answered and the connection closed after it.
    c->keepAlive = !close && (!c->http10 || keepAliveAsked) && !(c->http10 && c->chunked);
    c->continueSent = false;
    if (contentLength > options.maxBodyBytes) {
        status = 413;
        return Parsed::Error;
    }
    c->bodyLeft = std::max<qint64>(contentLength, 0);
    c->chunkStage = 0;
    c->inBody = c->chunked || c->bodyLeft > 0;
    return Parsed::Complete;
}

Parsed HttpServer::Impl::parseChunks(Connection *c, int &status)
{
    QByteArray &in = c->in;
    auto takeLine = [&](QByteArray &line) {
        const qsizetype nl = in.indexOf('\n');
        if (nl < 0)
            return false;
        line = in.left(nl);
        c->lineEndedWithCr = line.endsWith('\r');
        if (c->lineEndedWithCr)
            line.chop(1);
        in.remove(0, nl + 1);
        return true;
    };
    QByteArray line;
    for (;;) {
        switch (c->chunkStage) {
        case 0: { // the size line
            if (!takeLine(line))
                return in.size() > 1024 ? Parsed::Error : Parsed::NeedMore;
            const qsizetype semicolon = line.indexOf(';');
            QByteArray digits = semicolon < 0 ? line : line.left(semicolon);
            // Blanks only between the size and an extension's ";".
            if (semicolon >= 0)
                while (digits.endsWith(' ') || digits.endsWith('\t'))
                    digits.chop(1);
            // Hex digits only: "0x3", "+3" or " 3" would be read as 3 here and otherwise elsewhere.
            bool ok = !digits.isEmpty() && digits.size() <= 15 && c->lineEndedWithCr && !line.contains('\r') &&
                      !line.contains('\0') && std::all_of(digits.begin(), digits.end(), [](char ch) { return hexValue(ch) >= 0; });
            const qint64 size = ok ? digits.toLongLong(&ok, 16) : 0;
            if (!ok || size < 0)
                return Parsed::Error;
            if (c->request.body.size() + size > options.maxBodyBytes) {
                status = 413;
                return Parsed::Error;
            }
            c->bodyLeft = size;
            c->chunkStage = size == 0 ? 3 : 1;
            break;
        }
        case 1: { // the data
            const qsizetype take = qsizetype(std::min<qint64>(c->bodyLeft, in.size()));
            c->request.body.append(in.constData(), take);
            in.remove(0, take);
            c->bodyLeft -= take;
            if (c->bodyLeft > 0)
                return Parsed::NeedMore;
            c->chunkStage = 2;
            break;
        }
        case 2: // the line end after the data: CR LF, as a bare LF is read otherwise elsewhere
            if (in.startsWith("\r\n"))
                in.remove(0, 2);
            else
                return in.size() < 2 && (in.isEmpty() || in[0] == '\r') ? Parsed::NeedMore : Parsed::Error;
            c->chunkStage = 0;
            break;
        default: // trailer lines, dropped, up to the empty line
            if (!takeLine(line))
                return in.size() > kMaxLineBytes ? Parsed::Error : Parsed::NeedMore;
            if (!c->lineEndedWithCr)
                return Parsed::Error;
            if (line.isEmpty())
                return Parsed::Complete;
            if (line.size() > kMaxLineBytes || line.contains('\r') || line.contains('\0'))
                return Parsed::Error;
            break;
        }
    }
}

void HttpServer::Impl::dispatch(Connection *c)
{
    c->inBody = false;
    ++c->served;
    const bool keepAlive = c->keepAlive && c->served < options.maxKeepAliveRequests && !stopping;
    c->closeAfterReply = !keepAlive;
    c->closeAsked = !c->keepAlive;
    HttpRequest &req = c->request;
    if (!req.body.isEmpty() && req.header("Content-Type").toLower().startsWith("application/x-www-form-urlencoded"))
        req.params += parseForm(req.body);
    if (options.runOnLoop && options.runOnLoop(req)) {
        queueReply(c, respond(req, keepAlive, c->http10));
        c->request = HttpRequest();
        return;
    }
    {
        std::lock_guard lock(jobsMutex);
        if (jobs.size() < size_t(options.maxQueued)) {
            c->working = true;
            jobs.push_back(c);
        }
    }
    if (c->working) {
        jobsReady.notify_one();
        return;
    }
    HttpResponse busy;
    busy.status = 503;
    busy.contentType = "text/plain; charset=utf-8";
    busy.setHeader("Retry-After", "5");
    busy.body = "Der Server ist ausgelastet";
    queueReply(c, serialise(busy, req.method == "HEAD", keepAlive, c->http10));
}

void HttpServer::Impl::queueReply(Connection *c, Reply reply)
{
    // A "100 Continue" still on its way goes first.
    c->out += std::move(reply.parts);
    c->outFile = std::move(reply.file);
    c->fileSent = 0;
    c->replyQueued = true;
    c->deadline = now + requestTime(); // the time a handler took is not the client's
}

void HttpServer::Impl::refuse(Connection *c, int status)
{
    HttpResponse res;
    res.status = status;
    res.contentType = "text/plain; charset=utf-8";
    res.body = status == 413 ? QByteArray("Anfrage zu groß")
               : status == 505 ? QByteArray("Diese HTTP-Version wird nicht unterstützt")
               : status == 501 ? QByteArray("Diese Übertragungskodierung wird nicht unterstützt")
                               : QByteArray("Ungültige Anfrage");
    c->inBody = false;
    c->closeAfterReply = true;
    c->closeAsked = false;
    c->in.clear();
    queueReply(c, serialise(res, false, false, false));
}

void HttpServer::Impl::work()
{
    for (;;) {
        Connection *c = nullptr;
        {
            std::unique_lock lock(jobsMutex);
            jobsReady.wait(lock, [this] { return poolStopping || !jobs.empty(); });
            if (jobs.empty())
                return;
            c = jobs.front();
            jobs.pop_front();
        }
        Reply reply = respond(c->request, !c->closeAfterReply, c->http10);
        {
            std::lock_guard lock(doneMutex);
            done.push_back({c, std::move(reply)});
        }
        const quint64 one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
    }
}

HttpServer::HttpServer(HttpServerOptions options, Handler handler) : d_(std::make_unique<Impl>())
{
    d_->options = std::move(options);
    d_->handler = std::move(handler);
    const HttpServerOptions &o = d_->options;
    for (const QString &proxy : o.trustedProxies) {
        if (proxy.trimmed().isEmpty())
            continue;
        AddressRange range;
        if (!parseRange(proxy, range))
            throw kv::Exception(QStringLiteral("Der vertrauenswürdige Proxy %1 ist weder eine Adresse noch ein Adressbereich "
                                               "(etwa 10.0.0.0/8): der Server startet nicht").arg(proxy.trimmed()));
        d_->trustedProxies.push_back(range);
    }
    if (o.keyFile.isEmpty() != o.certFile.isEmpty())
        throw kv::Exception(o.certFile.isEmpty()
                                ? QStringLiteral("Zum Schlüssel %1 fehlt das Zertifikat (SSL-CERT): der Server startet nicht ohne TLS").arg(o.keyFile)
                                : QStringLiteral("Zum Zertifikat %1 fehlt der Schlüssel (SSL-KEY): der Server startet nicht ohne TLS").arg(o.certFile));
    if (o.keyFile.isEmpty())
        return;
    for (const QString &file : {o.keyFile, o.certFile})
        if (!QFileInfo(file).isReadable())
            throw kv::Exception(QStringLiteral("Die TLS-Datei %1 kann nicht gelesen werden").arg(file));
    ERR_clear_error();
    SSL_CTX *ctx = d_->tls = SSL_CTX_new(TLS_server_method());
    if (!ctx)
        throw kv::Exception(QStringLiteral("TLS kann nicht eingerichtet werden: %1").arg(openSslErrors()));
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    // The chain is the certificate file's: not built anew from an empty store at every handshake.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_RELEASE_BUFFERS |
                              SSL_MODE_NO_AUTO_CHAIN);
    // A record in one read instead of its header and its rest in two.
    SSL_CTX_set_read_ahead(ctx, 1);
    // TLS 1.2 only with forward secrecy and AEAD: no static RSA key exchange, no CBC.
    SSL_CTX_set_cipher_list(ctx, "ECDHE+AESGCM:ECDHE+CHACHA20:DHE+AESGCM:DHE+CHACHA20:!aNULL:!eNULL");
    SSL_CTX_set_dh_auto(ctx, 1);
    const QByteArray keyPath = QFile::encodeName(o.keyFile);
    const QByteArray certPath = QFile::encodeName(o.certFile);
    if (SSL_CTX_use_certificate_chain_file(ctx, certPath.constData()) != 1)
        throw kv::Exception(QStringLiteral("Das Zertifikat %1 kann nicht gelesen werden: %2").arg(o.certFile, openSslErrors()));
    EVP_PKEY *key = nullptr;
    if (FILE *f = std::fopen(keyPath.constData(), "r")) {
        // No pass phrase is asked for: a protected key cannot be read here.
        key = PEM_read_PrivateKey(f, nullptr, [](char *, int, int, void *) { return 0; }, nullptr);
        std::fclose(f);
    }
    if (!key)
        throw kv::Exception(QStringLiteral("Der Schlüssel %1 kann nicht gelesen werden: %2").arg(o.keyFile, openSslErrors()));
    const bool matches = X509_check_private_key(SSL_CTX_get0_certificate(ctx), key) == 1;
    const bool used = matches && SSL_CTX_use_PrivateKey(ctx, key) == 1;
    EVP_PKEY_free(key);
    if (!matches)
        throw kv::Exception(QStringLiteral("Der Schlüssel %1 passt nicht zum Zertifikat %2: der Server startet nicht")
                                .arg(o.keyFile, o.certFile));
    if (!used)
        throw kv::Exception(QStringLiteral("TLS kann nicht eingerichtet werden: %1").arg(openSslErrors()));
}

HttpServer::~HttpServer() { stop(); }

namespace {

// Many slow or idle clients need many descriptors: the soft limit goes up to the hard one.
rlim_t descriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur;
}

} // namespace

void HttpServer::start()
{
    if (d_->loop.joinable())
        return;
    const HttpServerOptions &o = d_->options;
    const QString portText = QString::number(o.port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    QByteArray host = o.address.trimmed().toUtf8();
    if (host.startsWith('[') && host.endsWith(']'))
        host = host.mid(1, host.size() - 2);
    // An address written out in full only: "0", "127.1" or a name would open what nobody read there.
    hints.ai_flags |= AI_NUMERICHOST;
    if (!isStrictAddress(QString::fromLatin1(host)) ||
        getaddrinfo(host.constData(), portText.toLatin1().constData(), &hints, &found) != 0 || !found)
        throw kv::Exception(QStringLiteral("Die Adresse \"%1\" ist keine ganz ausgeschriebene IP-Adresse (etwa 127.0.0.1, 0.0.0.0 oder ::): "
                                           "der Server startet nicht").arg(o.address));
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    const int zero = 0;
    int rc = fd < 0 ? -1 : 0;
    if (rc == 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (found->ai_family == AF_INET6)
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
        rc = ::bind(fd, found->ai_addr, found->ai_addrlen);
    }
    if (rc == 0)
        rc = ::listen(fd, 4096);
    if (rc == 0) {
        // A connection is taken when its first bytes have come (or after a second): the read
        // right after accepting finds its request, and one that sends nothing holds no place.
        const int seconds = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds);
    }
    const int error = errno;
    freeaddrinfo(found);
    if (rc != 0) {
        if (fd >= 0)
            ::close(fd);
        throw kv::Exception(QStringLiteral("Der Port %1 kann nicht geöffnet werden: %2").arg(o.port).arg(kv::ErrnoText(error)));
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length);
    d_->port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 &>(bound).sin6_port
                                                 : reinterpret_cast<sockaddr_in &>(bound).sin_port);
    d_->listenFd = fd;
    d_->epollFd = epoll_create1(EPOLL_CLOEXEC);
    d_->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = 0;
    epoll_ctl(d_->epollFd, EPOLL_CTL_ADD, d_->listenFd, &ev);
    ev.data.u64 = 1;
    epoll_ctl(d_->epollFd, EPOLL_CTL_ADD, d_->wakeFd, &ev);
    // A peer that went away must not end the process when TLS writes to its socket.
    ::signal(SIGPIPE, SIG_IGN);
    const rlim_t limit = descriptorLimit();
    d_->maxConnections = size_t(std::max<qint64>(16, std::min<qint64>(o.maxConnections, qint64(limit) - 64)));
    d_->stopping = false;
    d_->poolStopping = false;
    d_->now = Clock::now();
    for (int i = 0; i < std::max(1, o.maxThreads); ++i)
        d_->workers.emplace_back([this] { d_->work(); });
    d_->loop = std::thread([this] { d_->run(); });
}

void HttpServer::stop()
{
    if (!d_->loop.joinable())
        return;
    d_->stopping = true;
    const quint64 one = 1;
    [[maybe_unused]] const auto written = ::write(d_->wakeFd, &one, sizeof one);
    d_->loop.join();
    {
        std::lock_guard lock(d_->jobsMutex);
        d_->poolStopping = true;
    }
    d_->jobsReady.notify_all();
    for (std::thread &t : d_->workers)
        t.join();
    d_->workers.clear();
    d_->done.clear();
    d_->connections.clear();
    d_->candidates.clear();
    d_->candidatesOfAddress.clear();
    d_->perAddress.clear();
    d_->acceptPaused = false;
    for (int *fd : {&d_->listenFd, &d_->epollFd, &d_->wakeFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

quint16 HttpServer::port() const { return d_->port; }

bool HttpServer::secure() const { return d_->tls != nullptr; }

bool HttpServer::running() const { return d_->loop.joinable(); }

} // namespace kv::net
