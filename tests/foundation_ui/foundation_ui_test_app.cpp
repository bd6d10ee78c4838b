// The helper mode in which the single-instance test starts this executable as a second program
// (KV_TEST_HELPER=single): a main window with its guard; it prints "LAEUFT" and runs until it is
// killed, or, when another copy holds the guard, leaves its event loop with exit code 3.
#include "foundation/hvs_single.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

int appArgc = 1;
char appName[] = "test_foundation_ui";
char *appArgv[] = {appName, nullptr};

int runSingle()
{
    QApplication app(appArgc, appArgv);
    QCoreApplication::setApplicationName(qEnvironmentVariable("KV_HELPER_TITLE"));
    QWidget main;
    TSingleInstance guard(&main);
    guard.SetTestOnlyDir(qEnvironmentVariableIntValue("KV_HELPER_ONLY_DIR") != 0);
    guard.Loaded();
    if (!guard.Terminated()) {
        std::puts("LAEUFT");
        std::fflush(stdout);
    }
    app.exec();
    return guard.Terminated() ? 3 : 0;
}

[[maybe_unused]] const int helperRun = [] {
    if (qEnvironmentVariable("KV_TEST_HELPER") != QLatin1String("single"))
        return 0;
    int rc = 2;
    try {
        rc = runSingle();
    } catch (...) {
    }
    std::_Exit(rc);
}();

} // namespace
