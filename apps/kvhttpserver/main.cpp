// kvHTTPServer: the web service of the laboratory's database. Runs in the foreground (under its
// systemd unit) until SIGTERM or SIGINT; INSTALL/UNINSTALL manage the unit and never listen.
#include "connection/hvsIBConfigFile.h"
#include "httpserver/hvs_log.h"
#include "httpserver/kvHTTPServerDB.h"
#include "httpserver/kvHTTPServerGrants.h"
#include "httpserver/kvHTTPServerHTTP.h"
#include "httpserver/kvHTTPServerMain.h"
#include "httpserver/kvHTTPServerTools.h"
#include "platform/core/kv_error.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

void say(bool silent, const QString &text, FILE *to = stdout)
{
    if (!silent) {
        std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
        std::fflush(to);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Stop signals are taken by one thread of our own, before any other thread exists.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvHTTPServer"));
    using namespace kvHTTPServerMain;
    const TCommandLine line = ParseCommandLine(QCoreApplication::arguments());
    if (!line.Error.isEmpty()) {
        say(false, QStringLiteral("Unbekanntes Argument: %1\nAufruf: kvHTTPServer [--config DATEI] [--instance NAME] "
                                  "[INSTALL|UNINSTALL] [SILENT] | GRANTS DATENBANKBENUTZER").arg(line.Error), stderr);
        return 2;
    }
    try {
        if (!line.GrantsUser.isEmpty()) {
            say(false, kvHTTPServerGrants::Script(line.GrantsUser).join(QLatin1Char('\n')));
            return 0;
        }
        if (line.Install || line.Uninstall) {
            say(line.Silent, line.Install ? Install(line, QCoreApplication::applicationFilePath()) : Uninstall(line));
            // A unit that cannot work is worth a word even when asked for silence.
            if (line.Install)
                for (const QString &warning : HiddenFromService(QCoreApplication::applicationFilePath(), line.ConfigFile))
                    say(false, warning, stderr);
            return 0;
        }
        // A file named on the command line must be read; the default one may be missing.
        TSetupRec setup = kvHTTPServerTools::ReadSetup(
            line.ConfigFile.isEmpty() ? kvHTTPServerTools::DefaultSetupFile : line.ConfigFile, !line.ConfigFile.isEmpty());
        // beside the event log, in the service's own data folder
        setup.ClientKeyFile = hvs_log::DefaultFolders().Maker + QStringLiteral("kvclient.key");
        if (setup.FromDefaults)
            say(false, QStringLiteral("Keine Einstellungen in %1: der Server hört nur auf 127.0.0.1 und kennt kein Datenbankpaßwort")
                           .arg(kvHTTPServerTools::DefaultSetupFile), stderr);
        else if (setup.dbUser.isEmpty() || setup.dbPassword.isEmpty())
            say(false, QStringLiteral("Die Einstellungen nennen dbUser oder dbPassword nicht: die Anmeldung an der Datenbank "
                                      "nimmt ISC_USER und ISC_PASSWORD aus der Umgebung"), stderr);
        for (const QString &warning : setup.Warnings)
            say(false, warning, stderr);
        // an embedded database: the engine's lock folder is the service user's own, never the server's
        if (setup.dbServer.isEmpty())
            hvsIBConfigFile::PrepareEmbeddedEngine();
        TdmServer server(setup);
        for (const QString &warning : std::as_const(server.Warnings))
            say(false, warning, stderr);
        TdmHTTP http(setup, &server);
        // A database of another schema stops the start; one that cannot be reached yet (the
        // database server starting after us) is tried again by the first request.
        try {
            server.CheckSchema();
        } catch (const ESchemaMismatch &) {
            throw;
        } catch (const std::exception &e) {
            say(false, QStringLiteral("Die Datenbank ist noch nicht erreichbar: %1").arg(QString::fromUtf8(e.what())), stderr);
        }
        http.Start();
        say(line.Silent, QStringLiteral("%1 hört auf Port %2").arg(DisplayName).arg(http.Port()));

        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&http] { http.Tick(); });
        tick.start(1000);
        std::atomic<bool> stopped{false};
        std::thread waiter([&app, &stopped, stops] {
            int signal = 0;
            sigwait(&stops, &signal);
            stopped = true;
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        // what escapes the loop ends the service only after its threads have
        std::exception_ptr escaped;
        int rc = 1;
        try {
            rc = app.exec();
        } catch (...) {
            escaped = std::current_exception();
        }
        http.Stop(); // waits for the requests that run
        if (!stopped)
            ::kill(::getpid(), SIGTERM); // ends the waiter when the loop ended otherwise
        waiter.join();
        if (escaped)
            std::rethrow_exception(escaped);
        return rc;
    } catch (const std::exception &e) {
        say(false, QString::fromUtf8(e.what()), stderr);
        return 1;
    } catch (...) {
        say(false, QStringLiteral("%1: unbekannter Fehler").arg(DisplayName), stderr);
        return 1;
    }
}
