/*
 * Splits a database name into server and path by its text alone, and finds out why a file on this
 * machine does not open. The second task opens the file read-only, probes rights and lock, then
 * judges the first 1024 bytes. The first test that fits gives the answer, so their order decides
 * which reason the user sees.
 */
#include "platform/fb/kv_fb_name.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kv::fb {

QString DatabaseName::localFile() const
{
    return server.isEmpty() && path.startsWith(QLatin1Char('/')) ? path : QString();
}

DatabaseName splitDatabaseName(const QString &name)
{
    // "inet://host:port/path" (also inet4, inet6): the port moves behind a slash, as the
    // services API writes it; no host is this machine's server
    static const QRegularExpression url(QStringLiteral("^inet[46]?://([^/]*)(?:/(.*))?$"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = url.match(name); m.hasMatch()) {
        QString host = m.captured(1);
        const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
        // A colon inside the brackets belongs to the address: "[::1]" stays as it is, "[::1]:3051"
        // becomes "[::1]/3051".
        if (colon >= 0 && colon > host.lastIndexOf(QLatin1Char(']')))
            host = host.left(colon) + QLatin1Char('/') + host.mid(colon + 1);
        if (host.isEmpty())
            return {QStringLiteral("localhost"), QLatin1Char('/') + m.captured(2)};
        return {host, m.captured(2)};
    }
    if (name.startsWith(QLatin1Char('/')))
        return {QString(), name};
    // the colons of an IPv6 address are inside its brackets
    qsizetype from = 0;
    if (name.startsWith(QLatin1Char('['))) {
        from = name.indexOf(QLatin1Char(']'));
        if (from < 0)
            return {QString(), name};
    }
    const qsizetype colon = name.indexOf(QLatin1Char(':'), from);
    // A colon in first place names no host, so ":x" stays whole as a path, like a name without a
    // colon.
    if (colon > 0)
        return {name.left(colon), name.mid(colon + 1)};
    return {QString(), name};
}

QString whyNoDatabase(const QString &file)
{
    const QFileInfo info(file);
    if (info.isDir())
        return QStringLiteral("ist ein Ordner, keine Datenbankdatei");
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("darf von diesem Nutzer nicht gelesen werden (Eigentümer \"%1\")").arg(info.owner());
    // Covers the returns below, so no later test has to close the descriptor itself.
    const auto closeIt = qScopeGuard([fd] { ::close(fd); });
    if (::access(path.constData(), W_OK) != 0)
        return QStringLiteral("darf von diesem Nutzer nicht geschrieben werden (Eigentümer \"%1\")").arg(info.owner());
    // the engine that has it open holds the file's lock; only the same user's engine can have
    // opened a file only that user may write
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        if (info.ownerId() == ::geteuid())
            return QStringLiteral("ist in einem anderen Korvanel dieses Nutzers geöffnet (einer anderen Anmeldung, über "
                                  "ssh oder su): beenden Sie es dort oder arbeiten Sie darin weiter");
        return QStringLiteral("ist in einem anderen Programm geöffnet");
    }
    ::flock(fd, LOCK_UN);
    unsigned char head[1024] = {};
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    if (n >= 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4)
        return QStringLiteral("ist ein Zip-Archiv, keine Datenbank (eine Datensicherung wird mit der Rücksicherung "
                              "eingespielt)");
    // Must come before the all-zero test, which an empty range would also pass.
    if (n <= 0)
        return QStringLiteral("ist leer");
    if (std::all_of(head, head + n, [](unsigned char c) { return c == 0; }))
        return QStringLiteral("hat einen leeren (genullten) Kopf: die Datei ist beschädigt");
    // the header page: its type (1), then its page size
    if (head[0] != 1) {
        // Bytes from 0x80 up pass as text, so umlauts in UTF-8 or Latin-1 do not hinder it.
        const bool text = std::all_of(head, head + n, [](unsigned char c) { return c >= 0x20 || c == '\n' || c == '\r' || c == '\t'; });
        return text ? QStringLiteral("ist eine Textdatei, keine Datenbank") : QStringLiteral("ist keine Firebird-Datenbank");
    }
    // The page size and version fields end at byte 19, so 20 bytes are needed to read them.
    if (n < 20)
        return QStringLiteral("ist zu kurz für eine Datenbank (%1 Bytes)").arg(info.size());
    // Low byte first: 0x00, 0x10 gives 4096. The file must then be a multiple of that and at least
    // four pages, 16384 bytes, long.
    const int pageSize = head[16] | (head[17] << 8);
    if (pageSize >= 1024 && (info.size() % pageSize != 0 || info.size() < 4 * pageSize))
        return QStringLiteral("ist unvollständig (abgeschnitten: %1 Bytes bei Seiten von %2 Bytes)").arg(info.size()).arg(pageSize);
    // the on-disk structure's major version, flagged as Firebird's: 12 for Firebird 3
    const int ods = head[18] | (head[19] << 8);
    // Version 12 is stored as the bytes 0x0C, 0x80, together 0x800C; 0x800B would be reported as
    // ODS 11, the flag bit masked off.
    if (ods != (0x8000 | 12))
        return QStringLiteral("hat das Format einer anderen Firebird-Version (ODS %1)").arg(ods & 0x7fff);
    return QStringLiteral("kann nicht geöffnet werden");
}

} // namespace kv::fb
