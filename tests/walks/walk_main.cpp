// The walks' entry point: the program's application object on the X screen of KV_WALK_DISPLAY (as
// .ci/run sets it, the other tests stay off screen) or else DISPLAY; without one the windows go
// off screen and every walk skips (or fails under KV_REQUIRE_DISPLAY=1).
#include "platform/ui/kv_boundary.h"
#include "support/kv_test.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    kvtest::IsolateFromMachine();
    testing::InitGoogleTest(&argc, argv);
    kvtest::KeepLogForFailures();
    if (const QByteArray d = qgetenv("KV_WALK_DISPLAY"); !d.isEmpty())
        qputenv("DISPLAY", d);
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    kvui::TkvApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
