#include "platform/fb/kv_fb_stop.h"

#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_internal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <ibase.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace kv::fb {

namespace {

int wakePipe[2] = {-1, -1};
std::atomic<int> caught{0}; // lock-free, so the handler may set it
std::atomic<bool> engineEnded{false};

void wakeUp()
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &c, 1);
}

void onStopSignal(int signal)
{
    // Always: the library's own handler was replaced by this one; a dispatcher of the library or
    // the engine put in front later (their in-process tools) calls this one behind it.
    caught = signal;
    wakeUp();
}

// Where such a dispatcher ran the library's own end as well: it has rolled back and detached
// everything, so nothing here may touch the engine again.
int engineFinished(const int reason, const int, void *)
{
    if (reason == fb_shutrsn_signal) {
        engineEnded = true;
        wakeUp();
    }
    return 0;
}

void placeTheLibrarysSignalHandlers()
{
    // The library puts its handlers in place on the first call into it; an attach without a
    // name is such a call, refused before anything is opened. Ours, set after it, replace them
    // instead of being chained behind them.
    detail::Status s;
    Firebird::IProvider *prov = detail::master()->getDispatcher();
    Firebird::IAttachment *att = prov->attachDatabase(s.get(), nullptr, 0, nullptr);
    if (att)
        att->release();
    prov->release();
}

std::function<void()> &release()
{
    static std::function<void()> r;
    return r;
}

[[noreturn]] void endProcess()
{
    std::fflush(nullptr);
    if (caught == SIGINT) {
        // by the signal itself, as an interrupted program ends: the shell that started it stops
        // a script too
        ::signal(SIGINT, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, SIGINT);
        ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(SIGINT);
        ::_exit(128 + SIGINT);
    }
    ::_exit(0);
}

void end()
{
    try {
        if (!engineEnded) {
            // on a thread of its own, as the library's own end does: on the main thread, with the
            // box of a new database open, the engine's release spun in its monitoring memory and
            // never ended
            std::exception_ptr failed;
            std::thread([&failed] {
                try {
                    if (release())
                        release()();
                    shutdownEngine();
                } catch (...) {
                    failed = std::current_exception();
                }
            }).join();
            if (failed)
                std::rethrow_exception(failed);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), e.what());
    }
    // not through the windows' own ends: a box or window that is open would go on with a
    // database that is gone
    endProcess();
}

} // namespace

void EndIfStopSignalled()
{
    if (caught == 0)
        return;
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    // What this statement's caller had not committed is rolled back by the engine's end: a
    // creation leaves its marker, an upgrade its record, for the next start.
    end();
}

EndOnStopSignals::EndOnStopSignals(std::function<void()> Release)
{
    release() = std::move(Release);
    static const bool registered = [] {
        ISC_STATUS_ARRAY status{};
        fb_shutdown_callback(status, engineFinished, fb_shut_finish, nullptr);
        return status[1] == 0;
    }();
    if (!registered)
        throw Error(QStringLiteral("Die Firebird-Bibliothek meldet das Ende ihrer Verbindungen nicht"));
    if (wakePipe[0] < 0) {
        // without the pipe our handlers would take the signals and wake nothing
        if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
            throw Error(QStringLiteral("Das Programm kann sein Ende auf ein Signal nicht vorbereiten"));
        // the notifier fires in whichever event loop runs, the one of a modal box included
        auto *notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, [] { end(); });
    }
    // Both signals are ours alone: the library's own end on them can be lost under load (its
    // handler runs, its shutdown thread has already ended, the engine and the pending transaction
    // stay and the program waits for an end that never comes).
    placeTheLibrarysSignalHandlers();
    struct sigaction action{};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &beforeTerm_);
    ::sigaction(SIGINT, &action, &beforeInt_);
}

EndOnStopSignals::~EndOnStopSignals()
{
    ::sigaction(SIGTERM, &beforeTerm_, nullptr);
    ::sigaction(SIGINT, &beforeInt_, nullptr);
    release() = nullptr;
}

} // namespace kv::fb
