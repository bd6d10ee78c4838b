// One web user's password guessed from 1,000 addresses at once, through a trusted reverse proxy (the
// addresses come in X-Forwarded-For), 16 connections as fast as they are answered, for three
// minutes (KV_GUESS_MINUTES): the guesses that reached the database in each minute (goal: at most a
// few dozen in the first, fewer after), beside the same minute against the server without its count
// per name (the former server: each address guesses until its own limits). Beside it the owner's
// browser, which logged in before, logging in and out again and again, alone: its logins per second
// on ours and on the former server, and the ratio (goal: unchanged); and on ours during the
// guessing, where it must never be refused (its rate then shares the machine and the request lock
// with the flood). The guesses that reached the database are the server's own count of wrong
// passwords checked there, not the log's lines, which are bounded a minute.
// Embedded engine unless KV_BENCH_SERVER=1.
#include "httpserver/hvs_log.h"
#include "httpserver/kvHTTPServerDB.h"
#include "httpserver/kvHTTPServerHTTP.h"

#include "tests/database/product_db.h"
#include "tests/platform/net/http_client.h"

#include "bench_best.h"
#include "bench_web_db.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <atomic>
#include <climits>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kAddresses = 1000;
constexpr int kGuessers = 16;

QByteArray form(const QByteArray &user, const QByteArray &password)
{
    return "Benutzer=" + user + "&Passwort=" + password;
}

// The owner's browser: logged in once, then logging in and out for `seconds`; logins per second.
double ownerLogins(kvtest::HttpClient &owner, double seconds, int &failed)
{
    failed = 0;
    int logins = 0;
    QElapsedTimer t;
    t.start();
    while (t.nsecsElapsed() < qint64(seconds * 1e9)) {
        if (owner.post("/q/login", form("besitzer", "geheim1")).body.contains("\"Angemeldet\":true"))
            ++logins;
        else
            ++failed;
        owner.get("/q/logout");
    }
    return double(logins) / (double(t.nsecsElapsed()) / 1e9);
}

// Guessers of `victim` from 1,000 addresses until `stop`; counts the guesses sent.
class Guessers {
public:
    Guessers(quint16 port, const QByteArray &victim)
    {
        for (int g = 0; g < kGuessers; ++g)
            threads_.emplace_back([this, port, victim, g] {
                std::unique_ptr<kvtest::HttpClient> c;
                for (int i = g; !stop_; i += kGuessers) {
                    const int a = i % kAddresses;
                    try {
                        if (!c)
                            c = std::make_unique<kvtest::HttpClient>(port);
                        c->headers_ = {{"X-Forwarded-For", "10.0." + QByteArray::number(a / 250) + '.' + QByteArray::number(a % 250 + 1)}};
                        c->post("/q/login", form(victim, "rate" + QByteArray::number(i)));
                        ++sent_;
                    } catch (...) {
                        c.reset();
                    }
                }
            });
    }
    ~Guessers() { stop(); }
    // Waits for the guesses on their way, so that every one sent is counted.
    void stop()
    {
        stop_ = true;
        for (auto &t : threads_)
            if (t.joinable())
                t.join();
    }
    qint64 sent() const { return sent_; }

private:
    std::vector<std::thread> threads_;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> sent_{0};
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    kvtest::TempDir tmp;
    QDir(tmp.path()).mkpath("logs/LogFiles");
    QFile(tmp.file("logs/" + hvs_log::SwitchFileName)).open(QIODevice::WriteOnly);
    hvs_log::UseFolders({tmp.file("logs"), tmp.file("logs/LogFiles")});
    hvs_log::Instance().MaxBytes = qint64(1) << 40; // every line counted
    const int minutes = kvbench::Smoke() ? 1 : std::max(1, qEnvironmentVariableIntValue("KV_GUESS_MINUTES") ? qEnvironmentVariableIntValue("KV_GUESS_MINUTES") : 3);
    const double minute = kvbench::Smoke() ? 2.0 : 60.0;

    kvbench::WebDb web("bench_guess");
    web.addWebUser(1, QStringLiteral("besitzer"));
    web.addWebUser(2, QStringLiteral("frueher"));
    TSetupRec setup;
    setup.Port = 0;
    setup.StartDir = tmp.path() + "/";
    setup.TrustedProxies = {"127.0.0.1"};
    setup.ClientKeyFile = tmp.file("logs/kvclient.key");
    web.commitInto(setup);

    // The former server: no count per name. Only its first minute, on a name of its own.
    qint64 formerReached = 0, formerSent = 0;
    double formerAlone = 0;
    int failed = 0;
    {
        TdmServer api(setup);
        api.NameFailuresBeforeDelay = INT_MAX;
        TdmHTTP http(setup, &api);
        http.Start();
        kvtest::HttpClient owner(http.Port());
        owner.jar_ = true;
        owner.headers_ = {{"X-Forwarded-For", "192.0.2.10"}};
        ownerLogins(owner, 0.2, failed);
        formerAlone = ownerLogins(owner, minute / 6, failed);
        const qint64 before = api.WrongPasswords();
        {
            Guessers g(http.Port(), "frueher");
            std::this_thread::sleep_for(std::chrono::milliseconds(qint64(minute * 1000)));
            g.stop();
            formerSent = g.sent();
        }
        formerReached = api.WrongPasswords() - before;
        http.Stop();
    }

    TdmServer api(setup);
    TdmHTTP http(setup, &api);
    http.Start();
    // the owner's browser becomes known, then its rate alone
    kvtest::HttpClient owner(http.Port());
    owner.jar_ = true;
    owner.headers_ = {{"X-Forwarded-For", "192.0.2.10"}};
    ownerLogins(owner, 0.2, failed);
    const double alone = ownerLogins(owner, minute / 6, failed);
    const int failedAlone = failed;
    std::vector<qint64> reached, sent;
    double during = 0;
    int failedDuring = 0;
    {
        Guessers g(http.Port(), "besitzer");
        qint64 seen = api.WrongPasswords(), sentBefore = 0;
        for (int m = 0; m < minutes; ++m) {
            QElapsedTimer t;
            t.start();
            if (m == 0) {
                // the owner logs in while the guessing runs
                during = ownerLogins(owner, minute / 6, failedDuring);
            }
            const qint64 rest = qint64(minute * 1000) - t.elapsed();
            if (rest > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(rest));
            const qint64 now = api.WrongPasswords();
            reached.push_back(now - seen);
            seen = now;
            sent.push_back(g.sent() - sentBefore);
            sentBefore = g.sent();
        }
    }
    std::printf("one user's password guessed from %d addresses through a trusted proxy, %d connections, %s engine\n",
                kAddresses, kGuessers, web.mode() == kvtest::FbMode::Server ? "server" : "embedded");
    std::printf("  former server (no count per name), first minute: %lld guesses sent, %lld reached the database\n",
                qlonglong(formerSent), qlonglong(formerReached));
    for (size_t m = 0; m < reached.size(); ++m)
        std::printf("  ours, minute %zu: %lld guesses sent, %lld reached the database\n", m + 1, qlonglong(sent[m]), qlonglong(reached[m]));
    std::printf("  guesses reaching the database in the first minute, ours / former: %.4f (goal: a few dozen at most, fewer after)\n",
                formerReached > 0 ? double(reached.empty() ? 0 : reached[0]) / double(formerReached) : 0.0);
    std::printf("the owner's known browser logging in and out, alone: ours %.1f logins/s (%d refused), former %.1f, "
                "ratio %.2f (goal: unchanged)\n"
                "  during the guessing: %.1f logins/s, %d refused (goal: none refused)\n",
                alone, failedAlone, formerAlone, formerAlone > 0 ? alone / formerAlone : 0.0, during, failedDuring);
    std::fflush(stdout);
    http.Stop();
    return failedDuring > 0 ? 1 : 0;
}
