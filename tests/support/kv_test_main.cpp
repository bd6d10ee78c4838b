// Test entry point: a Qt application object exists for every test (event loop, processes,
// timers); GUI test programs get a QApplication, the rest a QCoreApplication.
#include <gtest/gtest.h>

#ifdef KV_TEST_GUI
#include <QApplication>
using App = QApplication;
#else
#include <QCoreApplication>
using App = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    App app(argc, argv);
    return RUN_ALL_TESTS();
}
