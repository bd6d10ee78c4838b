#pragma once
// The stop signals a program is ended with, and how it must end on each: SIGTERM (a logout, a
// shutdown) with status 0, SIGINT (Ctrl+C in the terminal that started it) by that signal, so that
// the shell sees an interrupted program (status 130) and a script that started it stops too.
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace kvtest {

struct StopSignal {
    int number;
    const char *name;
};
inline constexpr StopSignal stopSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}};

// Waits for the process the signal was sent to (long: the engine's end writes its pages first, which
// a machine busy with the disk delays); false, and the process killed, when it did not end.
inline bool endsAfterTheSignal(QProcess &p, int ms = 120000)
{
    if (p.waitForFinished(ms))
        return true;
    p.kill();
    p.waitForFinished();
    return false;
}

inline void expectEndedBy(QProcess &p, const StopSignal &s)
{
    const std::string err = p.readAllStandardError().toStdString();
    if (s.number == SIGTERM) {
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << err;
    } else {
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "status " << p.exitCode() << ": " << err;
        EXPECT_EQ(p.exitCode(), s.number) << "the signal that ended it";
    }
}

} // namespace kvtest
