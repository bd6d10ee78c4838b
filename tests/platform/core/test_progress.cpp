// Progress of long work and the services lent to headless code: the silent progress counts and
// raises the abort once cancelled; without installed services work runs directly and progress is
// silent, and an installation replaces all services at once.
#include "platform/core/kv_error.h"
#include "platform/core/kv_progress.h"
#include "platform/core/kv_services.h"

#include <gtest/gtest.h>

TEST(Progress, SilentProgressCountsAndCancels)
{
    kv::SilentProgress p;
    p.Start(3, QStringLiteral("Proben einlesen"));
    p.Step();
    p.Step(2);
    EXPECT_EQ(p.Position(), 3);
    EXPECT_EQ(p.Total(), 3);
    EXPECT_EQ(p.Text(), QStringLiteral("Proben einlesen"));
    EXPECT_NO_THROW(p.Cancelled());
    p.Start(-5);
    EXPECT_EQ(p.Total(), 0) << "an unknown total";
    EXPECT_EQ(p.Position(), 0);
    EXPECT_EQ(p.Text(), QStringLiteral("Proben einlesen")) << "a stage without text keeps the text";
    p.Cancel();
    EXPECT_THROW(p.Cancelled(), kv::EAbort);
}

TEST(Services, HeadlessDefaultsAndOneInstallation)
{
    const kv::TServices before = kv::InstallServices({});
    int direct = 0;
    kv::RunWithWaitCursor([&] { ++direct; });
    EXPECT_EQ(direct, 1);
    EXPECT_TRUE(dynamic_cast<kv::SilentProgress *>(kv::NewProgress(QStringLiteral("x")).get()));

    kv::TServices s;
    QStringList log;
    s.WaitCursor = [&](const kv::TServices::TWork &work) {
        log << QStringLiteral("cursor");
        work();
    };
    s.NewProgress = [&](const QString &caption) -> std::unique_ptr<kv::Progress> {
        log << caption;
        return std::make_unique<kv::SilentProgress>();
    };
    kv::InstallServices(std::move(s));
    kv::RunWithWaitCursor([&] { log << QStringLiteral("work"); });
    kv::NewProgress(QStringLiteral("Import"));
    EXPECT_EQ(log, QStringList({QStringLiteral("cursor"), QStringLiteral("work"), QStringLiteral("Import")}));

    const kv::TServices mine = kv::InstallServices(before);
    EXPECT_TRUE(mine.WaitCursor && mine.NewProgress) << "the replaced services are handed back";
    EXPECT_FALSE(kv::Services().WaitCursor);
}
