#include "httpserver/kvHTTPServerTools.h"

#include "connection/hvsIBConfigFile.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_syserror.h"
#include "platform/net/kv_http_server.h"

#include <QFile>
#include <QSettings>

#include <cerrno>
#include <sys/stat.h>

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

TSetupRec ReadSetup(const QString &FileName, bool Required)
{
    TSetupRec setup;
    // A file the process cannot see is not a missing one: only "does not exist" gives defaults.
    struct stat info {};
    if (::stat(QFile::encodeName(FileName).constData(), &info) != 0) {
        const int error = errno;
        if (!Required && (error == ENOENT || error == ENOTDIR)) {
            setup.ListenAddress = QStringLiteral("127.0.0.1");
            setup.FromDefaults = true;
            return setup;
        }
        throw kv::Exception(QStringLiteral("Die Einstellungen %1 können nicht gelesen werden: %2: der Server startet nicht")
                                .arg(FileName, kv::ErrnoText(error)));
    }
    QFile file(FileName);
    if (!S_ISREG(info.st_mode) || !file.open(QIODevice::ReadOnly))
        throw kv::Exception(QStringLiteral("Die Einstellungen %1 können nicht gelesen werden: %2: der Server startet nicht")
                                .arg(FileName, S_ISREG(info.st_mode) ? kv::FileErrorText(file) : QStringLiteral("keine Datei")));
    file.close();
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
        if (!proxy.trimmed().isEmpty()) {
            // A host name or a typing error would be ignored in silence: the start stops instead.
            if (!kv::net::isAddressOrRange(proxy))
                throw kv::Exception(QStringLiteral("Der Eintrag %1 von TrustedProxies in %2 ist weder eine Adresse noch ein "
                                                   "Adressbereich (etwa 10.0.0.0/8): der Server startet nicht")
                                        .arg(proxy.trimmed(), FileName));
            setup.TrustedProxies << proxy.trimmed();
        }
    setup.SSLKey = text(QStringLiteral("SSL-KEY"), QString());
    setup.SSLCert = text(QStringLiteral("SSL-CERT"), QString());
    setup.dbServer = text(QStringLiteral("dbServer"), setup.dbServer);
    setup.dbName = text(QStringLiteral("dbName"), setup.dbName);
    setup.dbUser = text(QStringLiteral("dbUser"), setup.dbUser);
    // A settings file that names no password gets the product's superuser password, a setting of
    // its own (KV_FB_PASSWORD); only the start without any file has none.
    setup.dbPassword = text(QStringLiteral("dbPassword"), hvsIBConfigFile::DefaultSuperuserPassword());
    setup.StartDir = text(QStringLiteral("StartDir"), QString());
    setup.SessionLimit = strictInt(ini, QStringLiteral("SessionLimit"), setup.SessionLimit, 1, 1000000000);
    setup.MaxSessions = strictInt(ini, QStringLiteral("MaxSessions"), setup.MaxSessions, 1, 10000000);
    setup.SearchCache = strictInt(ini, QStringLiteral("SearchCache"), setup.SearchCache, 0, 3600);
    setup.SecureCookie = strictInt(ini, QStringLiteral("SecureCookie"), 0, 0, 1) == 1;
    setup.MaxConnections = strictInt(ini, QStringLiteral("MaxConnections"), setup.MaxConnections, 16, 1000000);
    setup.MaxConnectionsPerAddress = strictInt(ini, QStringLiteral("MaxConnectionsPerAddress"), setup.MaxConnectionsPerAddress, 0, 1000000);
    return setup;
}

} // namespace kvHTTPServerTools
