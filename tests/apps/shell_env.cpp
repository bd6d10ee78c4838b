// The temporary home of the shell tests, compiled into this test program too.
#include "shell/shell_env.cpp"

#include "printing/lists/dm_Liste.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
// The program started here finds its shipped layouts where an installation has them: in the
// build's program folder, not beside the test program.
class ProgramFolder : public testing::Environment {
public:
    void SetUp() override
    {
        dm_Liste::ProgramFolder() = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")).absolutePath();
    }
};
const testing::Environment *const kProgramFolder = testing::AddGlobalTestEnvironment(new ProgramFolder);
} // namespace
