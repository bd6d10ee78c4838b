// The helper modes in which a test starts this same executable as a second process
// (KV_TEST_HELPER=<mode>).
#include "foundation/Hvs_ini.h"
#include "foundation/hvs_SHFolder.h"
#include "foundation/hvs_tools.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>

namespace {

int appArgc = 1;
char appName[] = "test_foundation";
char *appArgv[] = {appName, nullptr};

int runHelper(const QString &mode)
{
    QTextStream out(stdout);
    if (mode == QLatin1String("ini-writer")) {
        ThvsIniFile ini(qEnvironmentVariable("KV_HELPER_FILE"));
        const QString prefix = qEnvironmentVariable("KV_HELPER_PREFIX");
        const int count = qEnvironmentVariableIntValue("KV_HELPER_COUNT");
        for (int i = 0; i < count; ++i)
            ini.WriteInteger(QStringLiteral("Gemeinsam"), prefix + QString::number(i), i);
        return 0;
    }
    if (mode == QLatin1String("appdata")) {
        out << hvs_SHFolder::GetUserAppDataFolder(QStringLiteral("Produkt"), QStringLiteral("Hersteller")) << '\n'
            << (hvs_SHFolder::IsRoaming() ? "roaming" : "local") << '\n'
            << (hvs_tools::IsDeveloperMode(QString()) ? "entwickler" : "normal") << '\n';
        return 0;
    }
    return 2;
}

// Helper modes run before any test is set up, so that a child never runs tests itself.
[[maybe_unused]] const int helperRun = [] {
    const QString mode = qEnvironmentVariable("KV_TEST_HELPER");
    if (mode.isEmpty())
        return 0;
    QCoreApplication app(appArgc, appArgv);
    const int rc = runHelper(mode);
    std::fflush(stdout);
    std::_Exit(rc);
}();

} // namespace
