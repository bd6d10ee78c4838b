#pragma once
// ICMP echo for the ping window: an unprivileged ICMP datagram socket where the system allows one
// (net.ipv4.ping_group_range), else the system's "ping" program started with an argument vector.
#include <QString>

namespace brv_icmp {

enum class TEchoKind { Reply, Timeout, Other };

struct TEchoAnswer {
    TEchoKind Kind = TEchoKind::Other;
    int RoundTripMs = 0; // whole milliseconds, for a reply
};

// How requests go out.
enum class TEchoMethod { Auto, Socket, Program };

class TIcmpEcho {
public:
    // Checks the host: empty, starting with "-" or not resolvable raises kv::Exception.
    explicit TIcmpEcho(const QString &Host, TEchoMethod Method = TEchoMethod::Auto);
    ~TIcmpEcho();
    TIcmpEcho(const TIcmpEcho &) = delete;
    TIcmpEcho &operator=(const TIcmpEcho &) = delete;

    // One request and its answer within TimeoutMs; kv::Exception when it cannot be sent.
    TEchoAnswer Send(int TimeoutMs);
    bool UsesSocket() const { return sock_ >= 0; }
    QString Address() const { return address_; }

private:
    TEchoAnswer sendSocket(int timeoutMs);
    TEchoAnswer sendProgram(int timeoutMs);

    QString address_; // numeric IPv4 or IPv6 address
    bool ipv6_ = false;
    int sock_ = -1;
    quint16 seq_ = 0;
};

// Whether this process may open an unprivileged ICMP socket.
bool SocketAllowed();

// The window's line for an answer.
QString AnswerText(const TEchoAnswer &Answer);

} // namespace brv_icmp
