#include "httpserver/kvHTTPServerTools.h"

#include "platform/core/kv_error.h"

#include <QFileInfo>
#include <QSettings>

namespace kvHTTPServerTools {

namespace {

int strictInt(const QSettings &ini, const QString &name, int def, int lo, int hi)
{
    if (!ini.contains(name))
        return def;
    bool ok = false;
    const int value = ini.value(name).toString().trimmed().toInt(&ok);
    if (!ok || value < lo || value > hi)
        throw kv::Exception(QStringLiteral("Der Wert %1 in %2 ist keine gültige Zahl").arg(name, ini.fileName()));
    return value;
}

} // namespace

TSetupRec ReadSetup(const QString &FileName)
{
    TSetupRec setup;
    const QFileInfo info(FileName);
    if (!info.exists())
        return setup;
    if (!info.isReadable())
        throw kv::Exception(QStringLiteral("Die Einstellungen %1 können nicht gelesen werden").arg(FileName));
    const QSettings ini(FileName, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw kv::Exception(QStringLiteral("Die Einstellungen %1 können nicht gelesen werden").arg(FileName));
    // A value with a comma reads as a list unless quoted; either way it is the text as written.
    auto text = [&ini](const QString &name, const QString &def) {
        if (!ini.contains(name))
            return def;
        const QVariant v = ini.value(name);
        return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
    };
    setup.Port = strictInt(ini, QStringLiteral("Port"), setup.Port, 0, 65535);
    setup.ListenAddress = text(QStringLiteral("ListenAddress"), QString()).trimmed();
    for (const QString &proxy : text(QStringLiteral("TrustedProxies"), QString()).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!proxy.trimmed().isEmpty())
            setup.TrustedProxies << proxy.trimmed();
    setup.SSLKey = text(QStringLiteral("SSL-KEY"), QString());
    setup.SSLCert = text(QStringLiteral("SSL-CERT"), QString());
    setup.dbServer = text(QStringLiteral("dbServer"), setup.dbServer);
    setup.dbName = text(QStringLiteral("dbName"), setup.dbName);
    setup.dbUser = text(QStringLiteral("dbUser"), setup.dbUser);
    setup.dbPassword = text(QStringLiteral("dbPassword"), setup.dbPassword);
    setup.StartDir = text(QStringLiteral("StartDir"), QString());
    setup.SessionLimit = strictInt(ini, QStringLiteral("SessionLimit"), setup.SessionLimit, 1, 1000000000);
    setup.MaxSessions = strictInt(ini, QStringLiteral("MaxSessions"), setup.MaxSessions, 1, 10000000);
    setup.SearchCache = strictInt(ini, QStringLiteral("SearchCache"), setup.SearchCache, 0, 3600);
    return setup;
}

} // namespace kvHTTPServerTools
