// kvHTTPServer under load on 127.0.0.1:
// 1. a static 10 KB page measured with wrk from kvHTTPServer and, in the same run, from nginx serving
//    the same folder on another loopback port: requests/s of both, ratio (needs the Debian packages
//    wrk and nginx-light; without them this part says so and is left out);
// 2. "suche" by 50 logged-in sessions (keep-alive clients in threads of this process) over a product
//    database of 10,000 memberships: requests/s, p50 and p99 latency, with the page memory of the
//    server on (its default) and off, beside the baseline: the plain page statement on the search
//    procedure, run by as many callers as the server keeps search connections, each on its own
//    attachment;
// 3. a soak: 100 keep-alive connections for KV_SOAK_SECONDS (60) mixing static pages and
//    "suche": failed requests and resident memory before and after.
// Embedded engine unless KV_BENCH_SERVER=1.
#include "httpserver/hvs_log.h"
#include "httpserver/kvHTTPServerDB.h"
#include "httpserver/kvHTTPServerHTTP.h"

#include "tests/database/product_db.h"
#include "tests/platform/net/http_client.h"

#include "bench_best.h"
#include "bench_nginx.h"
#include "bench_web_db.h"

#include <Poco/Net/ServerSocket.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <malloc.h>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Requests/s that wrk reports for 16 connections on 4 threads over `seconds`; 0 when it could not run.
double wrkRate(quint16 port, const QString &path, int seconds)
{
    QProcess wrk;
    wrk.start(QStringLiteral("wrk"), {"-t4", "-c16", QStringLiteral("-d%1s").arg(seconds),
                                      QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)});
    if (!wrk.waitForFinished((seconds + 30) * 1000) || wrk.exitCode() != 0)
        return 0;
    const QString out = QString::fromUtf8(wrk.readAllStandardOutput());
    if (out.contains(QLatin1String("Non-2xx")) || out.contains(QLatin1String("Socket errors")))
        std::printf("  wrk reported errors:\n%s", out.toUtf8().constData());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Requests/sec:\\s*([0-9.]+)")).match(out);
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

struct Load {
    qint64 requests = 0;
    qint64 failures = 0;
    double seconds = 0;
    std::vector<qint64> latenciesNs;
    double perSecond() const { return double(requests) / seconds; }
    double percentileMs(double p)
    {
        if (latenciesNs.empty())
            return 0;
        std::sort(latenciesNs.begin(), latenciesNs.end());
        return double(latenciesNs[size_t(p * double(latenciesNs.size() - 1))]) / 1e6;
    }
};

// `clients` keep-alive connections for `seconds`; each request is made by `request` (client
// index, client) and counts as failed when it returns false or throws.
template <class Prepare, class Request>
Load run(quint16 port, int clients, double seconds, Prepare prepare, Request request)
{
    Load total;
    std::mutex m;
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            kvtest::HttpClient client(port);
            prepare(i, client);
            Load mine;
            while (!go)
                std::this_thread::yield();
            QElapsedTimer t;
            t.start();
            while (t.nsecsElapsed() < qint64(seconds * 1e9)) {
                QElapsedTimer one;
                one.start();
                bool ok = false;
                try {
                    ok = request(i, client);
                } catch (...) {
                    client = kvtest::HttpClient(port);
                    prepare(i, client);
                }
                mine.latenciesNs.push_back(one.nsecsElapsed());
                ++mine.requests;
                mine.failures += ok ? 0 : 1;
            }
            std::lock_guard lock(m);
            total.requests += mine.requests;
            total.failures += mine.failures;
            total.latenciesNs.insert(total.latenciesNs.end(), mine.latenciesNs.begin(), mine.latenciesNs.end());
        });
    }
    QElapsedTimer wall;
    wall.start();
    go = true;
    for (auto &t : threads)
        t.join();
    total.seconds = double(wall.nsecsElapsed()) / 1e9;
    return total;
}

long residentKb()
{
    QFile f("/proc/self/status");
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    kvtest::TempDir tmp;
    const QByteArray body = kvbench::WriteTestPage(tmp);
    hvs_log::UseFolders({tmp.file("nolog"), tmp.file("nolog/LogFiles")});

    // 1. Static page: ours against nginx, both measured by wrk.
    TSetupRec setup;
    setup.Port = 0;
    setup.StartDir = tmp.path() + "/";
    {
        TdmHTTP ours(setup, nullptr);
        ours.Start();
        quint16 nginxPort = 0;
        {
            Poco::Net::ServerSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0));
            nginxPort = probe.address().port();
        }
        QDir(tmp.path()).mkpath("nginx");
        kvbench::Nginx nginx(tmp.file("nginx"), tmp.file("www"), nginxPort, 4);
        if (!nginx.ok() || QStandardPaths::findExecutable("wrk").isEmpty()) {
            std::printf("static 10 KB page: wrk or nginx missing (scripts/setup.sh --bench), left out\n");
        } else {
            const double n = wrkRate(nginxPort, "/seite.html", 5);
            const double o = wrkRate(ours.Port(), "/seite.html", 5);
            std::printf("static 10 KB page, wrk, 16 keep-alive connections on 4 threads, 5 s each\n"
                        "  kvHTTPServer:          %9.0f requests/s\n"
                        "  nginx:                 %9.0f requests/s\n"
                        "  ratio (ours / nginx):  %9.2f (goal: at least 0.5)\n",
                        o, n, n > 0 ? o / n : 0.0);
        }
        std::fflush(stdout);
    }

    // 2. and 3. need the product database with 10,000 memberships.
    kvbench::WebDb web("bench_web");
    {
        kv::fb::Transaction &t = web.seed();
        kv::fb::Statement adr(web.db(), t, "insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,PLZ,JOB) values(?,?,?,'Au','12345',0)");
        kv::fb::Statement lief(web.db(), t, "insert into KV_LIEFERANT(ID,MOLKEREI,ANMELDUNG,JOB) values(?,7001,'2020-01-01',0)");
        kv::fb::Statement lm(web.db(), t, "insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(?,7001,?,?,'2020-01-01',1,0)");
        for (int i = 1; i <= kvbench::Size(10000, 200); ++i) {
            adr.param(0).setInteger(100000 + i);
            adr.param(1).setString(QStringLiteral("Hof%1").arg(i));
            adr.param(2).setString(QStringLiteral("Hof %1 Bauer").arg(i));
            adr.execute();
            lief.param(0).setInteger(100000 + i);
            lief.execute();
            lm.param(0).setInteger(200000 + i);
            lm.param(1).setInteger(100000 + i);
            lm.param(2).setInteger(i);
            lm.execute();
        }
        for (int u = 0; u < 50; ++u)
            web.addWebUser(u + 1, QStringLiteral("web%1").arg(u));
    }
    web.commitInto(setup);
    kvtest::FbDatabase &fb = web.fb();
    const QString path = web.path();
    TdmServer api(setup);
    TdmHTTP http(setup, &api);
    http.Start();
    auto login = [](int i, kvtest::HttpClient &c) {
        c.post("/q/login", "Benutzer=web" + QByteArray::number(i % 50) + "&Passwort=geheim1");
    };
    // each client walks through the 45 searches, starting at its own; the smoke run's few
    // memberships fill only the first page of each text
    const int pages = kvbench::Size(5, 1);
    auto suche = [pages](int i, kvtest::HttpClient &c) {
        static thread_local int n = 0;
        const int k = i + n++;
        const QByteArray r = c.post("/q/suche", "In=2&Sort=2&Text=hof+" + QByteArray::number(k % 9 + 1) + "&Seite=" +
                                                    QByteArray::number(k / 9 % pages + 1)).body;
        return r.contains("\"Tabelle\":[");
    };
    {
        // The baseline: what the database alone gives for the same pages.
        Load base;
        {
            std::mutex m;
            std::vector<std::thread> threads;
            std::atomic<bool> go{false};
            QElapsedTimer wall;
            for (int i = 0; i < api.SearchConnections; ++i)
                threads.emplace_back([&, i] {
                    kv::fb::Database db;
                    fb.configure(db, path);
                    db.open();
                    Load mine;
                    while (!go)
                        std::this_thread::yield();
                    QElapsedTimer t;
                    t.start();
                    for (int n = i; t.nsecsElapsed() < qint64(kvbench::Size(10, 1) * 1e9); n += api.SearchConnections) {
                        QElapsedTimer one;
                        one.start();
                        kv::fb::Transaction tr(db, "test", "tr");
                        kv::fb::Statement st(db, tr,
                                             QStringLiteral("select first 10 skip %1 A.* from KVP_FIND_ID_LIEFERANTEN(7001, 0, :TEXT, 2) A "
                                                            "order by A.NAME1, A.NAME2, A.NAME3, A.LIEF_MOLK")
                                                 .arg((n / 9 % pages) * 10));
                        st.param(QStringLiteral("TEXT")).setString(QStringLiteral("HOF %1").arg(n % 9 + 1));
                        st.execute();
                        int rows = 0;
                        while (st.next())
                            ++rows;
                        st.close();
                        tr.commit();
                        mine.latenciesNs.push_back(one.nsecsElapsed());
                        ++mine.requests;
                        mine.failures += rows > 0 ? 0 : 1;
                    }
                    std::lock_guard lock(m);
                    base.requests += mine.requests;
                    base.failures += mine.failures;
                    base.latenciesNs.insert(base.latenciesNs.end(), mine.latenciesNs.begin(), mine.latenciesNs.end());
                });
            wall.start();
            go = true;
            for (auto &t : threads)
                t.join();
            base.seconds = double(wall.nsecsElapsed()) / 1e9;
        }
        run(http.Port(), 50, kvbench::Size(10, 1), login, suche); // warm-up: the first run of each search
        Load s = run(http.Port(), 50, kvbench::Size(10, 1), login, suche);
        Load u;
        {
            TSetupRec off = setup;
            off.SearchCache = 0;
            TdmServer api0(off);
            TdmHTTP http0(off, &api0);
            http0.Start();
            u = run(http0.Port(), 50, kvbench::Size(10, 1), login, suche);
            http0.Stop();
        }
        std::printf("suche, 10,000 memberships, 10 s each (9 texts x 5 pages of one dairy)\n"
                    "  kvHTTPServer, 50 sessions, pages kept %2d s (after 10 s warm-up): %9.1f requests/s (%lld failed), p50 %.2f ms, p99 %.2f ms "
                    "(goal: p99 under 20 ms)\n"
                    "  kvHTTPServer, 50 sessions, nothing kept:  %9.1f requests/s (%lld failed), p50 %.2f ms, p99 %.2f ms\n"
                    "  plain procedure call, %d attachments:      %9.1f calls/s (%lld failed), p50 %.2f ms, p99 %.2f ms\n"
                    "  ratio (server / plain call):              %9.2f kept, %.2f nothing kept\n",
                    setup.SearchCache, s.perSecond(), s.failures, s.percentileMs(0.5), s.percentileMs(0.99),
                    u.perSecond(), u.failures, u.percentileMs(0.5), u.percentileMs(0.99), api.SearchConnections,
                    base.perSecond(), base.failures, base.percentileMs(0.5), base.percentileMs(0.99),
                    s.perSecond() / base.perSecond(), u.perSecond() / base.perSecond());
        std::fflush(stdout);
    }
    {
        const double seconds = qEnvironmentVariableIsSet("KV_SOAK_SECONDS") ? qEnvironmentVariable("KV_SOAK_SECONDS").toDouble() : kvbench::Size(60, 1);
        auto mixed = [&body, &suche](int i, kvtest::HttpClient &c) {
            static thread_local int n = 0;
            return ++n % 4 == 0 ? suche(i, c) : c.get("/seite.html").body.size() == body.size();
        };
        run(http.Port(), 100, kvbench::Size(3, 1), login, mixed); // warm-up: sessions, caches, thread pool
        malloc_trim(0);
        const long before = residentKb();
        Load soak = run(http.Port(), 100, seconds, login, mixed);
        // the latencies of a million requests are this program's memory, not the server's
        std::vector<qint64>().swap(soak.latenciesNs);
        malloc_trim(0);
        const long after = residentKb();
        std::printf("soak, 100 keep-alive connections, %.0f s, static pages and suche\n"
                    "  %lld requests, %lld failed, %9.0f requests/s\n"
                    "  resident memory after warm-up %ld KB, at the end %ld KB (%+ld KB)\n",
                    seconds, soak.requests, soak.failures, soak.perSecond(), before, after, after - before);
    }
    http.Stop();
    return 0;
}
