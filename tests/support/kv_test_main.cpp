// Test entry point: a Qt application object exists for every test (event loop, processes,
// timers); GUI test programs get a QApplication, the rest a QCoreApplication.
#include "support/kv_test.h"

#include <gtest/gtest.h>

#ifdef KV_TEST_GUI
// The program's own application object, so that exceptions of event handlers reach the error box
// as they do in the programs.
#include "platform/ui/kv_boundary.h"
using App = kvui::TkvApplication;
#else
#include <QCoreApplication>
using App = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    kvtest::IsolateFromMachine();
    testing::InitGoogleTest(&argc, argv);
    kvtest::KeepLogForFailures();
    // windows are drawn off screen unless a display is asked for explicitly
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    return RUN_ALL_TESTS();
}
