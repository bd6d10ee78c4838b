/*
 * Sends single ICMP echo requests to one host and sorts the outcome into reply, timeout or other.
 * The constructor resolves the host once to a numeric address and, unless the ping program was
 * asked for, tries to open a socket; sock_ then decides which way Send goes. sendSocket builds the
 * packet itself and matches answers by sequence number, while sendProgram starts "ping" and reads
 * its exit code and text. The object owns the socket until it is destroyed.
 */
#include "apps/brevikon/brv_icmp.h"
#include "platform/core/kv_syserror.h"

#include "platform/core/kv_error.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <netinet/icmp6.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brv_icmp {

namespace {

// Used for the constructor's exceptions and in AnswerText, so an unknown host and an unreachable
// one read the same to the user.
const QString kNotFound = QStringLiteral("Server nicht gefunden");

int openSocket(bool ipv6)
{
    // SOCK_DGRAM, unlike SOCK_RAW, can be allowed without root rights. SOCK_CLOEXEC keeps the
    // descriptor out of programs started later.
    return ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, ipv6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP));
}

} // namespace

bool SocketAllowed()
{
    const int s = openSocket(false);
    if (s < 0)
        return false;
    ::close(s);
    return true;
}

TIcmpEcho::TIcmpEcho(const QString &Host, TEchoMethod Method)
{
    const QString host = Host.trimmed();
    // A name that starts with "-" would be read as an option by the ping program.
    if (host.isEmpty() || host.startsWith(QLatin1Char('-')))
        throw kv::Exception(kNotFound);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // One socket type keeps getaddrinfo from listing each address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *res = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &res) != 0 || !res)
        throw kv::Exception(kNotFound);
    // IPv4 first: it is what the database servers of a laboratory answer on.
    const addrinfo *pick = res;
    // If there is no IPv4 entry, pick stays on the resolver's first result.
    for (const addrinfo *a = res; a; a = a->ai_next)
        if (a->ai_family == AF_INET) {
            pick = a;
            break;
        }
    char text[INET6_ADDRSTRLEN] = {};
    ipv6_ = pick->ai_family == AF_INET6;
    const void *addr = ipv6_ ? static_cast<const void *>(&reinterpret_cast<sockaddr_in6 *>(pick->ai_addr)->sin6_addr)
                             : static_cast<const void *>(&reinterpret_cast<sockaddr_in *>(pick->ai_addr)->sin_addr);
    ::inet_ntop(pick->ai_family, addr, text, sizeof text);
    ::freeaddrinfo(res);
    address_ = QString::fromLatin1(text);
    if (Method != TEchoMethod::Program) {
        // With Auto a refused socket is no error: sock_ stays negative and Send falls back to the
        // ping program. Only Socket insists and throws.
        sock_ = openSocket(ipv6_);
        if (sock_ < 0 && Method == TEchoMethod::Socket)
            throw kv::Exception(QStringLiteral("ICMP-Socket nicht erlaubt: %1").arg(kv::ErrnoText(errno)));
    }
}

TIcmpEcho::~TIcmpEcho()
{
    if (sock_ >= 0)
        ::close(sock_);
}

TEchoAnswer TIcmpEcho::Send(int TimeoutMs)
{
    return sock_ >= 0 ? sendSocket(TimeoutMs) : sendProgram(TimeoutMs);
}

TEchoAnswer TIcmpEcho::sendSocket(int timeoutMs)
{
    sockaddr_storage to{};
    socklen_t toLen;
    if (ipv6_) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&to);
        a->sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, address_.toLatin1().constData(), &a->sin6_addr);
        toLen = sizeof(sockaddr_in6);
    } else {
        auto *a = reinterpret_cast<sockaddr_in *>(&to);
        a->sin_family = AF_INET;
        ::inet_pton(AF_INET, address_.toLatin1().constData(), &a->sin_addr);
        toLen = sizeof(sockaddr_in);
    }
    // Echo request without data; the kernel fills in identifier and checksum.
    const quint16 seq = ++seq_;
    unsigned char packet[8] = {};
    packet[0] = ipv6_ ? ICMP6_ECHO_REQUEST : ICMP_ECHO;
    // Bytes 6 and 7 carry the sequence number with the high byte first, so 258 is sent as 1 and 2.
    // The counter is 16 bits wide and wraps to 0 after 65535.
    packet[6] = seq >> 8;
    packet[7] = seq & 0xff;
    QElapsedTimer clock;
    clock.start();
    if (::sendto(sock_, packet, sizeof packet, 0, reinterpret_cast<sockaddr *>(&to), toLen) < 0)
        return {TEchoKind::Other, 0};
    for (;;) {
        // The remaining time is worked out anew on each pass, so interrupted polls and foreign
        // packets cannot stretch the wait. With a limit of 1000 ms and 300 ms gone, poll waits at
        // most 700.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return {TEchoKind::Timeout, 0};
        pollfd p{sock_, POLLIN, 0};
        const int n = ::poll(&p, 1, int(left));
        if (n == 0)
            return {TEchoKind::Timeout, 0};
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {TEchoKind::Other, 0};
        }
        unsigned char reply[1500];
        const ssize_t got = ::recv(sock_, reply, sizeof reply, 0);
        if (got < 0)
            return {TEchoKind::Other, 0}; // an ICMP error reported on the socket: unreachable
        // Shorter than an ICMP header, so the sequence bytes read below would not have been
        // received.
        if (got < 8)
            continue;
        const unsigned char echoReply = ipv6_ ? ICMP6_ECHO_REPLY : ICMP_ECHOREPLY;
        // On Linux this kind of socket delivers no IP header, so the type is at byte 0. A late
        // answer to an earlier request has another sequence number and is passed over.
        if (reply[0] == echoReply && ((reply[6] << 8) | reply[7]) == seq)
            return {TEchoKind::Reply, int(clock.elapsed())};
    }
}

TEchoAnswer TIcmpEcho::sendProgram(int timeoutMs)
{
    const QString ping = QStandardPaths::findExecutable(QStringLiteral("ping"));
    if (ping.isEmpty())
        throw kv::Exception(QStringLiteral("Weder ein ICMP-Socket noch das Programm \"ping\" steht zur Verfügung."));
    // "-W" gets whole seconds, rounded up and at least 1: 1500 ms becomes 2, and 0 ms becomes 1.
    const int seconds = qMax(1, (timeoutMs + 999) / 1000);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(ping, {ipv6_ ? QStringLiteral("-6") : QStringLiteral("-4"), QStringLiteral("-n"), QStringLiteral("-c"),
                   QStringLiteral("1"), QStringLiteral("-W"), QString::number(seconds), address_});
    if (!p.waitForStarted(5000))
        throw kv::Exception(QStringLiteral("Das Programm \"ping\" lässt sich nicht starten."));
    p.closeWriteChannel();
    // The extra five seconds let ping reach its own limit and exit with a code. If it still runs
    // after that, it is killed, waited for and counted as a timeout.
    p.waitForFinished(timeoutMs + 5000);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return {TEchoKind::Timeout, 0};
    }
    const QString out = QString::fromUtf8(p.readAll());
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
        // The fraction is dropped: "time=12.7 ms" gives 12 and "time=0.345 ms" gives 0. The exit
        // code has already proved the reply, so output without a match still counts, with 0 ms.
        static const QRegularExpression time(QStringLiteral("time[=<]([0-9]+)(?:\\.[0-9]+)? ms"));
        const auto m = time.match(out);
        return {TEchoKind::Reply, m.hasMatch() ? m.captured(1).toInt() : 0};
    }
    // ping: 1 means no answer; anything else is an error on the way.
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 1
        && !out.contains(QLatin1String("nreachable")) && !out.contains(QLatin1String("exceeded")))
        return {TEchoKind::Timeout, 0};
    // Exit code 1 also ends here when the output speaks of an unreachable host or an exceeded
    // limit. The search text "nreachable" lacks its first letter so that it matches either case.
    return {TEchoKind::Other, 0};
}

QString AnswerText(const TEchoAnswer &Answer)
{
    switch (Answer.Kind) {
    // The time was cut to whole milliseconds, so one is added to make "<=" true: 0.4 ms arrives as
    // 0 and is shown as "<= 1 ms".
    case TEchoKind::Reply: return QStringLiteral("Antwortzeit <= %1 ms").arg(Answer.RoundTripMs + 1);
    case TEchoKind::Timeout: return QStringLiteral("Server antwortet nicht");
    case TEchoKind::Other: break;
    }
    return kNotFound;
}

} // namespace brv_icmp
