#pragma once
// How a program that works on the database ends on SIGTERM and SIGINT.
#include <csignal>
#include <functional>

namespace kv::fb {

// While it lives, SIGTERM (a logout, a shutdown, the service manager's stop) and SIGINT (Ctrl+C in
// the terminal that started the program) end the program from whatever event loop runs, a modal
// box's included: Release runs (what no window has committed rolled back, the attachments closed),
// then the engine is shut down, both on a thread of their own, and the process ends at once: with
// status 0 on SIGTERM, by the signal itself on SIGINT (the shell's status 130, so that a script
// that started the program stops too). The client library's own end on these signals is replaced.
// Needs the application object; the handlers before it are back at its end.
class EndOnStopSignals {
public:
    explicit EndOnStopSignals(std::function<void()> Release = {});
    ~EndOnStopSignals();
    EndOnStopSignals(const EndOnStopSignals &) = delete;
    EndOnStopSignals &operator=(const EndOnStopSignals &) = delete;

private:
    struct sigaction beforeTerm_{};
    struct sigaction beforeInt_{};
};

// Work that blocks the event loop (the first start's creation, an upgrade, a backup) calls this
// before each statement: a stop signal caught meanwhile ends the program here, as the event loop
// would have ended it. Nothing on another thread than the application's, nor without the
// handlers in place.
void EndIfStopSignalled();


} // namespace kv::fb
