#include "platform/fb/kv_fb_name.h"

#include <QRegularExpression>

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
    if (colon > 0)
        return {name.left(colon), name.mid(colon + 1)};
    return {QString(), name};
}

} // namespace kv::fb
