// kvHTTPServer's front beside a one-worker nginx with its own file cache and deferred accept
// (open_file_cache, listen ... deferred: as our front keeps files in memory and defers accepting),
// serving the same folder, both on 127.0.0.1, each in a process of its own, both pinned to the
// same core and measured in turns: the core that has taken the fewest device interrupts (a
// virtual machine's disk interrupts all go to one core, and their time is charged to whatever
// runs there); the clients get the others:
// 1. slow clients: 1,000 connections that sent part of a request and add one header line every
//    5 s (reopened when the server drops them), while a normal client opens a connection, asks
//    for a static page and reads it, again and again for 10 s: p50 and p99 of its requests on
//    both servers, taken in turns, and the ratio of the p99s (goal: ours under 100 ms);
// 2. static files per CPU-second, with keep-alive and with "Connection: close" (a new connection
//    per request), over HTTP and over HTTPS (both with the same self-signed key and certificate,
//    nginx told our TLS 1.2 suites, the negotiated protocol, suite and key exchange group of each
//    printed; wrk resumes its sessions where the server offers it, as browsers do):
//    wrk with a thread per client core and 256 connections for 5 s, so that the
//    server's core is saturated; the requests divided by the server process's CPU time
//    (/proc/pid/stat: user and system, all threads), servers in turns, the best of three turns
//    each among those in which it was saturated (a share of its core of 0.95 or more: a server
//    that waits for its clients does less per CPU-second, or more, than one that never waits), its
//    share beside it, the least share of its turns, and the ratio (goal: at least 1.0 in both
//    modes); a side never saturated shows its best turn, named as not saturated.
// Needs the Debian packages nginx-light and wrk (scripts/setup.sh --bench installs them) and openssl.
#include "bench_best.h"
#include "bench_nginx.h"
#include "tests/platform/net/http_client.h"

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <functional>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const int kSlowClients = kvbench::Size(1000, 20);
// The share of its core from which a server counts as saturated.
constexpr double kSaturated = 0.95;

quint16 freePort()
{
    Poco::Net::ServerSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0));
    return probe.address().port();
}

// Connections that sent part of a request and add a header line every 5 s; one the server
// closed is opened anew, as an attacker would.
class SlowClients {
public:
    SlowClients(quint16 port, int count) : port_(port)
    {
        for (int i = 0; i < count; ++i)
            sockets_.push_back(open());
        thread_ = std::thread([this] {
            while (!stop_) {
                for (int i = 0; i < 50 && !stop_; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                for (auto &s : sockets_) {
                    try {
                        char buffer[4096];
                        bool closed = false;
                        while (!closed && s->poll(Poco::Timespan(0), Poco::Net::Socket::SELECT_READ))
                            closed = s->receiveBytes(buffer, sizeof buffer) <= 0;
                        if (!closed) {
                            const QByteArray line = "X-Langsam: 1\r\n";
                            s->sendBytes(line.constData(), int(line.size()));
                            continue;
                        }
                    } catch (const Poco::Exception &) {
                    }
                    ++reopened_;
                    try {
                        s = open();
                    } catch (const Poco::Exception &) {
                    }
                }
            }
        });
    }
    ~SlowClients()
    {
        stop_ = true;
        thread_.join();
    }
    int reopened() const { return reopened_; }

private:
    std::unique_ptr<Poco::Net::StreamSocket> open()
    {
        auto s = std::make_unique<Poco::Net::StreamSocket>();
        s->connect(Poco::Net::SocketAddress("127.0.0.1", port_));
        const QByteArray partial = "GET /seite.html HTTP/1.1\r\nHost: x\r\n";
        s->sendBytes(partial.constData(), int(partial.size()));
        return s;
    }
    quint16 port_;
    std::vector<std::unique_ptr<Poco::Net::StreamSocket>> sockets_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reopened_{0};
};

struct Latencies {
    std::vector<double> ms;
    int failed = 0;
    double percentile(double p)
    {
        if (ms.empty())
            return 0;
        std::sort(ms.begin(), ms.end());
        return ms[size_t(p * double(ms.size() - 1))];
    }
};

// A normal client for `seconds`: a new connection per request, the whole page read.
Latencies normalClient(quint16 port, qsizetype pageSize, double seconds)
{
    Latencies l;
    QElapsedTimer total;
    total.start();
    while (total.nsecsElapsed() < qint64(seconds * 1e9)) {
        QElapsedTimer one;
        one.start();
        QByteArray answer;
        try {
            Poco::Net::StreamSocket s;
            s.connect(Poco::Net::SocketAddress("127.0.0.1", port), Poco::Timespan(30, 0));
            s.setReceiveTimeout(Poco::Timespan(30, 0));
            const QByteArray request = "GET /seite.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
            s.sendBytes(request.constData(), int(request.size()));
            char buffer[16384];
            for (int n; (n = s.receiveBytes(buffer, sizeof buffer)) > 0;)
                answer.append(buffer, n);
        } catch (const Poco::Exception &) {
        }
        if (answer.startsWith("HTTP/1.1 200") && answer.size() > pageSize)
            l.ms.push_back(double(one.nsecsElapsed()) / 1e6);
        else
            ++l.failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return l;
}

// Requests wrk made in 5 s with `threads` threads, 0 when it could not run.
qint64 wrkRequests(quint16 port, const QString &cpus, int threads, bool close, bool tls)
{
    QProcess wrk;
    QStringList arguments{"-c", cpus, "wrk", QStringLiteral("-t%1").arg(threads), "-c256", "-d5s"};
    if (close)
        arguments << "-H" << "Connection: close";
    wrk.start(QStringLiteral("taskset"),
              arguments << QStringLiteral("%1://127.0.0.1:%2/seite.html").arg(tls ? QStringLiteral("https") : QStringLiteral("http")).arg(port));
    if (!wrk.waitForFinished(60000) || wrk.exitCode() != 0)
        return 0;
    const QString out = QString::fromUtf8(wrk.readAllStandardOutput());
    if (out.contains(QLatin1String("Non-2xx")) || out.contains(QLatin1String("Socket errors")))
        std::printf("  wrk reported errors:\n%s", out.toUtf8().constData());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(\\d+) requests in")).match(out);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

// The protocol, suite and key exchange group a client with OpenSSL's defaults (as wrk's) gets
// from the server at `port`, "?" when none: a different group alone costs either side more.
QString negotiated(quint16 port)
{
    QProcess client;
    client.start(QStringLiteral("openssl"), {"s_client", "-brief", "-connect", QStringLiteral("127.0.0.1:%1").arg(port)});
    client.closeWriteChannel();
    if (!client.waitForFinished(30000))
        return QStringLiteral("?");
    const QString out = QString::fromUtf8(client.readAllStandardError() + client.readAllStandardOutput());
    const QRegularExpressionMatch version = QRegularExpression(QStringLiteral("Protocol version: (\\S+)")).match(out);
    const QRegularExpressionMatch suite = QRegularExpression(QStringLiteral("Ciphersuite: (\\S+)")).match(out);
    // OpenSSL 3.0 names it the server's temporary key, later ones the negotiated group
    const QRegularExpressionMatch group =
        QRegularExpression(QStringLiteral("(?:Server Temp Key|Negotiated TLS1\\.3 group): ([^,\\s]+)")).match(out);
    return version.hasMatch() && suite.hasMatch()
               ? version.captured(1) + ' ' + suite.captured(1) + ' ' + (group.hasMatch() ? group.captured(1) : QStringLiteral("?"))
               : QStringLiteral("?");
}

// Our front in a process of its own on `core`: its port, 0 when it did not start.
quint16 startFront(QProcess &front, const QString &core, const QStringList &arguments)
{
    front.start(QStringLiteral("taskset"), QStringList{"-c", core, QCoreApplication::applicationFilePath(), "--serve"} + arguments);
    if (!front.waitForReadyRead(30000)) {
        std::printf("kvHTTPServer did not start: %s\n", front.readAllStandardError().constData());
        return 0;
    }
    return quint16(front.readLine().trimmed().toUInt());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == "--serve")
        return kvbench::ServeFrontUntilSigterm(args.value(2), args.value(3), args.value(4));
    // --https-only: the HTTPS part alone
    const bool httpsOnly = args.contains(QStringLiteral("--https-only"));
    kvtest::TempDir tmp;
    const QByteArray page = kvbench::WriteTestPage(tmp);
    // one key for both servers: a handshake costs each the same signature
    const bool haveKey = kvtest::makeTestCertificate(tmp.path());

    // Both servers on one core, in turns: neither gains by its core's sibling or its neighbours'
    // load, nor loses by the machine's interrupts.
    const int cores = std::max(3, int(std::thread::hardware_concurrency()));
    const int serverCore = [cores] {
        std::vector<qint64> interrupts(size_t(cores), 0);
        QFile table(QStringLiteral("/proc/interrupts"));
        if (table.open(QIODevice::ReadOnly))
            for (const QByteArray &line : table.readAll().split('\n')) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                // the numbered lines are the devices' (the others are the kernel's own, alike on every core)
                if (fields.size() <= cores || !fields[0].endsWith(':') || !std::isdigit(uchar(fields[0][0])))
                    continue;
                for (int i = 0; i < cores; ++i)
                    interrupts[size_t(i)] += fields[i + 1].toLongLong();
            }
        return int(std::min_element(interrupts.begin(), interrupts.end()) - interrupts.begin());
    }();
    const QString ourCore = QString::number(serverCore);
    const QString nginxCore = ourCore;
    QStringList others;
    for (int i = 0; i < cores; ++i)
        if (i != serverCore)
            others << QString::number(i);
    const QString clientCores = others.join(QLatin1Char(','));
    const int clientThreads = std::min(6, cores - 1);
    QProcess ours;
    const quint16 ourPort = startFront(ours, ourCore, {tmp.path() + "/"});
    if (ourPort == 0)
        return 1;
    // HTTPS from a process of its own, so that each protocol's CPU time is its own
    QProcess oursTls;
    const quint16 ourTlsPort = haveKey ? startFront(oursTls, ourCore, {tmp.path() + "/", tmp.file("key.pem"), tmp.file("cert.pem")}) : 0;
    const quint16 nginxPort = freePort();
    kvbench::NginxTls nginxTls;
    if (ourTlsPort != 0) {
        nginxTls.port = freePort();
        nginxTls.keyFile = tmp.file("key.pem");
        nginxTls.certFile = tmp.file("cert.pem");
        // our front's TLS 1.2 suites
        nginxTls.ciphers = QStringLiteral("ECDHE+AESGCM:ECDHE+CHACHA20:DHE+AESGCM:DHE+CHACHA20:!aNULL:!eNULL");
    }
    kvbench::Nginx nginx(tmp.file("nginx"), tmp.file("www"), nginxPort, 1, 4096, nginxCore, nginxTls);
    // the smoke run goes without its baselines where they are not installed
    const bool baseline = nginx.ok() && !QStandardPaths::findExecutable("wrk").isEmpty();
    if (!baseline) {
        std::printf("wrk or nginx missing (scripts/setup.sh --bench installs nginx-light and wrk)\n");
        if (!kvbench::Smoke()) {
            ours.terminate();
            ours.waitForFinished(10000);
            return 1;
        }
    }
    const int sides = baseline ? 2 : 1;
    std::printf("machine: %d CPUs, load average %s; kvHTTPServer on core %s, nginx on core %s, clients on cores %s\n",
                int(std::thread::hardware_concurrency()),
                [] {
                    QFile load("/proc/loadavg");
                    load.open(QIODevice::ReadOnly);
                    return load.readAll().left(14).toStdString();
                }()
                    .c_str(),
                qPrintable(ourCore), qPrintable(nginxCore), qPrintable(clientCores));

    // Requests per CPU-second of both servers (ours first), in turns.
    auto perCpuSecond = [&](const std::function<double()> (&cpu)[2], const quint16 (&at)[2], bool close, bool tls) {
        double perCpu[2] = {0, 0};
        double perSecond[2] = {0, 0};
        double busy[2] = {0, 0};
        double leastBusy[2] = {9, 9};
        for (int turn = 0; turn < kvbench::Runs(3); ++turn) {
            for (int side = 0; side < 2; ++side) {
                QElapsedTimer wall;
                wall.start();
                const double before = cpu[side]();
                const qint64 requests = wrkRequests(at[side], clientCores, clientThreads, close, tls);
                const double used = cpu[side]() - before;
                const double seconds = double(wall.nsecsElapsed()) / 1e9;
                const double share = used / std::min(seconds, 5.0);
                leastBusy[side] = std::min(leastBusy[side], share);
                // a saturated turn counts before any other
                const bool full = share >= kSaturated;
                if (used > 0 && (full > (busy[side] >= kSaturated) ||
                                 (full == (busy[side] >= kSaturated) && double(requests) / used > perCpu[side]))) {
                    perCpu[side] = double(requests) / used;
                    perSecond[side] = double(requests) / 5;
                    busy[side] = share;
                }
            }
        }
        auto saturated = [&](int side) {
            return busy[side] < kSaturated ? " NOT SATURATED" : leastBusy[side] < kSaturated ? ", another turn not saturated" : "";
        };
        std::printf("static 10 KB page over %s, %s, wrk with %d threads and 256 connections, 5 s, best of %d turns (saturated ones first), both on core %s\n"
                    "  kvHTTPServer:    %9.0f requests per CPU-second (%8.0f requests/s, CPU share of its core %.2f, least %.2f%s)\n"
                    "  nginx, 1 worker: %9.0f requests per CPU-second (%8.0f requests/s, CPU share of its core %.2f, least %.2f%s)\n"
                    "  ratio (ours / nginx): %.2f (goal: at least 1.0)\n",
                    tls ? "HTTPS" : "HTTP", close ? "a new connection per request (Connection: close)" : "keep-alive", clientThreads,
                    kvbench::Runs(3), qPrintable(ourCore), perCpu[0], perSecond[0], busy[0], leastBusy[0], saturated(0), perCpu[1],
                    perSecond[1], busy[1], leastBusy[1], saturated(1), perCpu[1] > 0 ? perCpu[0] / perCpu[1] : 0.0);
        std::fflush(stdout);
    };

    // 1. slow clients, both servers in turns; the better of two turns each
    Latencies best[2];
    int reopened[2] = {0, 0};
    const quint16 ports[2] = {ourPort, nginxPort};
    for (int turn = 0; turn < (httpsOnly ? 0 : kvbench::Runs(2)); ++turn) {
        for (int side = 0; side < sides; ++side) {
            SlowClients slow(ports[side], kSlowClients);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            Latencies l = normalClient(ports[side], page.size(), kvbench::Size(10, 1));
            reopened[side] = std::max(reopened[side], slow.reopened());
            if (turn == 0 || l.percentile(0.99) < best[side].percentile(0.99))
                best[side] = std::move(l);
        }
    }
    if (!httpsOnly)
        std::printf("slow clients: %d connections adding a header line every 5 s, a normal client's requests for 10 s "
                    "(new connection each, 10 KB page), better of 2 turns\n"
                    "  kvHTTPServer: %5zu requests (%d failed), p50 %7.2f ms, p99 %7.2f ms (slow connections dropped and reopened: %d)\n"
                    "  nginx, 1 worker: %2zu requests (%d failed), p50 %7.2f ms, p99 %7.2f ms (dropped and reopened: %d)\n"
                    "  ratio of the p99s (ours / nginx): %.2f (goal: ours under 100 ms)\n",
                    kSlowClients, best[0].ms.size(), best[0].failed, best[0].percentile(0.5), best[0].percentile(0.99),
                    reopened[0], best[1].ms.size(), best[1].failed, best[1].percentile(0.5), best[1].percentile(0.99),
                    reopened[1], best[1].percentile(0.99) > 0 ? best[0].percentile(0.99) / best[1].percentile(0.99) : 0.0);
    std::fflush(stdout);

    // 2. static files per CPU-second, with keep-alive and with a connection per request (only
    // beside its baseline)
    if (baseline && !httpsOnly) {
        const std::function<double()> cpu[2] = {[&ours] { return kvbench::ProcessCpuSeconds(ours.processId()); },
                                                [&nginx] { return nginx.cpuSeconds(); }};
        for (const bool close : {false, true})
            perCpuSecond(cpu, ports, close, false);
    }
    if (baseline && ourTlsPort == 0)
        std::printf("HTTPS not measured: no key made (openssl missing?)\n");
    if (baseline && ourTlsPort != 0) {
        const std::function<double()> cpu[2] = {[&oursTls] { return kvbench::ProcessCpuSeconds(oursTls.processId()); },
                                                [&nginx] { return nginx.cpuSeconds(); }};
        const quint16 tlsPorts[2] = {ourTlsPort, nginxTls.port};
        std::printf("HTTPS, the same EC P-256 key and certificate; protocol, suite and group negotiated with OpenSSL's client "
                    "defaults: kvHTTPServer %s, nginx %s\n",
                    qPrintable(negotiated(tlsPorts[0])), qPrintable(negotiated(tlsPorts[1])));
        for (const bool close : {false, true})
            perCpuSecond(cpu, tlsPorts, close, true);
    }
    if (oursTls.state() != QProcess::NotRunning) {
        oursTls.terminate();
        oursTls.waitForFinished(10000);
    }
    ours.terminate();
    ours.waitForFinished(10000);
    return 0;
}
