/*
 * Asks the server about itself through a services connection, and asks the dynamic loader which
 * client library this process really uses. The two paths share no state, so the client's details
 * can be had without reaching a server.
 */
#include "shell/settings/kvServerInfo.h"

#include "database/dm/kvBackup.h"
#include "platform/fb/kv_fb_database.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <dlfcn.h>
#include <ibase.h>

namespace kvServerInfo {

kv::fb::ServiceTarget TargetOf(const kv::fb::Database &db) { return kvBackup::ServiceTargetOf(db); }

TVersion ServerVersion(const kv::fb::ServiceTarget &target)
{
    kv::fb::Services services(target);
    const kv::fb::Services::ServerInfo info = services.serverInfo();
    TVersion v;
    v.Server = info.version;
    v.Implementation = info.implementation;
    // Without a positive number the text stays empty rather than showing "0".
    if (info.serviceVersion > 0)
        v.Service = QString::number(info.serviceVersion);
    return v;
}

TClient ClientLibrary()
{
    TClient c;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&isc_get_client_version), &info) && info.dli_fname)
        c.Path = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
    // the release from the library's file name ("libfbclient.so.3.0.11"), the build from the client
    char text[256] = {};
    isc_get_client_version(text);
    const QRegularExpressionMatch file = QRegularExpression(QStringLiteral("\\.so\\.(\\d+(?:\\.\\d+)*)$")).match(c.Path);
    const QRegularExpressionMatch build = QRegularExpression(QStringLiteral("\\.(\\d+)(?:\\s|$)")).match(QString::fromLatin1(text));
    if (file.hasMatch())
        c.Version = file.captured(1);
    // The build only completes a three-part release: "3.0.11" has two dots and becomes
    // "3.0.11.33703", while "2" or a version that already has four parts stays as it is.
    if (build.hasMatch() && c.Version.count(QLatin1Char('.')) == 2)
        c.Version += QLatin1Char('.') + build.captured(1);
    return c;
}

} // namespace kvServerInfo
