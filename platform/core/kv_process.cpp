#include "platform/core/kv_process.h"

#include <QProcess>

namespace kv {

namespace {

bool start(QProcess &process, const QStringList &argv)
{
    if (argv.isEmpty() || argv.first().isEmpty())
        return false;
    process.setProgram(argv.first());
    process.setArguments(argv.mid(1));
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(-1))
        return false;
    // Nothing to say to the program: it sees the end of its input instead of waiting for it.
    process.closeWriteChannel();
    return true;
}

int finish(QProcess &process)
{
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

// Cuts complete lines off the front of the pending bytes. A CR at the very end may be the first
// half of CR LF, so it waits for more input unless the output has ended.
void takeLines(QByteArray &pending, bool atEnd, const std::function<void(const QString &)> &onLine)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const char c = pending.at(i);
        if (c != '\n' && c != '\r')
            continue;
        if (c == '\r' && i + 1 == pending.size() && !atEnd)
            break;
        onLine(QString::fromUtf8(pending.constData() + start, i - start));
        if (c == '\r' && i + 1 < pending.size() && pending.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    pending.remove(0, start);
    if (atEnd && !pending.isEmpty()) {
        onLine(QString::fromUtf8(pending));
        pending.clear();
    }
}

} // namespace

int runAndWait(const QStringList &argv)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!start(process, argv))
        return -1;
    return finish(process);
}

int runCollect(const QStringList &argv, const std::function<void(const QString &line)> &onLine)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!start(process, argv))
        return -1;
    QByteArray pending;
    for (;;) {
        const bool running = process.state() != QProcess::NotRunning;
        if (running && process.bytesAvailable() == 0)
            process.waitForReadyRead(-1);
        pending += process.readAll();
        const bool ended = process.state() == QProcess::NotRunning && process.bytesAvailable() == 0;
        takeLines(pending, ended, onLine);
        if (ended)
            break;
    }
    return finish(process);
}

} // namespace kv
