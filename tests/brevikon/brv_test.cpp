/*
 * Helpers that give tests known surroundings: the process's own group, a port without a listener,
 * and a shell script answering as ufw. Script and test share only files in one temporary folder,
 * where calls() reads back what the script logged.
 */
#include "brv_test.h"

#include <QFile>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brvtest {

QString ownGroup()
{
    const struct group *g = ::getgrgid(::getegid());
    // A group id without a name entry falls back to its number.
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(::getegid());
}

int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port lets the kernel pick a free one, which getsockname reads back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

FakeUfw::FakeUfw()
{
    const QString script = dir.file(QStringLiteral("ufw"));
    QFile f(script);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // IFS changes only inside the subshell. An eighth argument 3051 and tenth "kv" store "3051/tcp
    // ALLOW IN Anywhere # kv"; delete drops all rules.
    f.write("#!/bin/sh\n"
            "here=$(dirname \"$0\")\n"
            "(IFS='|'; printf '%s\\n' \"$*\") >> \"$here/calls.log\"\n"
            "case \"$1\" in\n"
            "  status) echo 'Status: active'; echo; [ -f \"$here/rules\" ] && cat \"$here/rules\"; exit 0;;\n"
            "  allow) printf '%s/tcp ALLOW IN Anywhere # %s\\n' \"$8\" \"${10}\" >> \"$here/rules\"; "
            "echo 'Rule added'; exit 0;;\n"
            "  delete) rm -f \"$here/rules\"; echo 'Rule deleted'; exit 0;;\n"
            "esac\n"
            "echo \"ERROR: Invalid syntax\" >&2; exit 1\n");
    // Closing flushes the script before anything executes it.
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    path_ = std::make_unique<EnvVar>("PATH", dir.path() + QLatin1Char(':') + qEnvironmentVariable("PATH"));
}

QStringList FakeUfw::calls() const
{
    QFile f(dir.file(QStringLiteral("calls.log")));
    // No log exists until the first call.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace brvtest
