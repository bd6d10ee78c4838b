#pragma once
// nginx from its Debian package, in the foreground, serving a folder on 127.0.0.1: the baseline of
// the web server benchmarks (absent when the package is missing: ok() is false); and our front in a
// process of its own beside it.
#include "httpserver/hvs_log.h"
#include "httpserver/kvHTTPServerHTTP.h"
#include "tests/platform/net/http_client.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace kvbench {

// The 10 KB page both servers serve, written as www/seite.html under `tmp`; returns its bytes.
inline QByteArray WriteTestPage(const kvtest::TempDir &tmp)
{
    QByteArray page;
    while (page.size() < 10 * 1024)
        page += "<p>Milchgüte, Keimzahl und Zellzahl der Lieferanten des Monats</p>\r\n";
    page = page.left(10 * 1024 - 2) + "\r\n";
    QDir(tmp.path()).mkpath("www");
    QFile f(tmp.file("www/seite.html"));
    f.open(QIODevice::WriteOnly);
    f.write(page);
    return page;
}

// CPU seconds of a process (all its threads) so far: utime + stime of /proc/pid/stat.
inline double ProcessCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // the fields after the command's closing parenthesis: state is field 3, utime 14, stime 15
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// kvHTTPServer's front with its defaults on 127.0.0.1 serving `startDir`/www, its port printed on
// stdout, until SIGTERM: the server of the benchmarks, in a process of its own; HTTPS with that
// key and certificate when they are given.
inline int ServeFrontUntilSigterm(const QString &startDir, const QString &keyFile = {}, const QString &certFile = {})
{
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    hvs_log::UseFolders({startDir + "nolog", startDir + "nolog/LogFiles"});
    TSetupRec setup;
    setup.Port = 0;
    setup.ListenAddress = QStringLiteral("127.0.0.1");
    setup.StartDir = startDir;
    setup.SSLKey = keyFile;
    setup.SSLCert = certFile;
    TdmHTTP http(setup, nullptr);
    http.Start();
    std::printf("%d\n", int(http.Port()));
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stops, &signal);
    http.Stop();
    return 0;
}

// The HTTPS side of nginx: the same folder on a further port with that key, certificate and TLS 1.2
// suites (TLS 1.3 keeps OpenSSL's own, as our front does), the server's order first.
struct NginxTls {
    quint16 port = 0; // 0: none
    QString keyFile;
    QString certFile;
    QString ciphers;
};

// nginx with `workers` worker processes, serving `root` on 127.0.0.1:port.
class Nginx {
public:
    // `connections`: worker_connections, the cap of each worker; `cpus`: taskset's list of the cores
    // it may run on (empty: any).
    Nginx(const QString &dir, const QString &root, quint16 port, int workers, int connections = 4096, const QString &cpus = {},
          const NginxTls &tls = {})
    {
        QDir().mkpath(dir);
        QFile conf(dir + "/nginx.conf");
        conf.open(QIODevice::WriteOnly);
        QString text = QStringLiteral("daemon off; worker_processes %1; worker_rlimit_nofile %2;\n")
                           .arg(workers)
                           .arg(std::max(8192, connections * 2 + 64));
        if (::getuid() == 0)
            text += QStringLiteral("user root;\n");
        text += QStringLiteral("pid %1/nginx.pid; error_log %1/error.log;\n"
                               "events { worker_connections %4; }\n"
                               // its own file cache and deferred accept, as our front keeps its files in memory
                               // and defers accepting: the baseline at its best
                               "http { access_log off; sendfile on; keepalive_requests 100000; types { text/html html; }\n"
                               "  open_file_cache max=1000 inactive=60s; open_file_cache_valid 60s; open_file_cache_errors on;\n"
                               "  client_body_temp_path %1/body; proxy_temp_path %1/proxy; fastcgi_temp_path %1/fcgi;\n"
                               "  uwsgi_temp_path %1/uwsgi; scgi_temp_path %1/scgi;\n"
                               "  server { listen 127.0.0.1:%2 deferred; root %3; }\n")
                    .arg(dir)
                    .arg(port)
                    .arg(root)
                    .arg(connections);
        if (tls.port != 0)
            text += QStringLiteral("  server { listen 127.0.0.1:%1 ssl deferred; root %2;\n"
                                   "    ssl_certificate %3; ssl_certificate_key %4; ssl_protocols TLSv1.2 TLSv1.3;\n"
                                   "    ssl_ciphers %5; ssl_prefer_server_ciphers on; }\n")
                        .arg(tls.port)
                        .arg(root, tls.certFile, tls.keyFile, tls.ciphers);
        text += QStringLiteral("}\n");
        conf.write(text.toUtf8());
        conf.close();
        const QStringList arguments{"-p", dir, "-c", dir + "/nginx.conf"};
        if (cpus.isEmpty())
            process_.start(QStringLiteral("nginx"), arguments);
        else // taskset runs nginx in its own process
            process_.start(QStringLiteral("taskset"), QStringList{"-c", cpus, "nginx"} + arguments);
        if (!process_.waitForStarted(10000))
            return;
        for (int i = 0; i < 100 && !ok_; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            try {
                ok_ = kvtest::HttpClient(port).get("/seite.html").status == 200;
            } catch (...) {
            }
        }
    }
    ~Nginx()
    {
        process_.terminate();
        process_.waitForFinished(10000);
    }
    bool ok() const { return ok_; }

    // CPU seconds of the master and its workers so far.
    double cpuSeconds() const
    {
        const qint64 master = process_.processId();
        QList<qint64> pids{master};
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(master));
        if (children.open(QIODevice::ReadOnly))
            for (const QByteArray &pid : children.readAll().simplified().split(' '))
                if (!pid.isEmpty())
                    pids << pid.toLongLong();
        double seconds = 0;
        for (const qint64 pid : pids)
            seconds += ProcessCpuSeconds(pid);
        return seconds;
    }
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
    bool ok_ = false;
};

} // namespace kvbench
