// The smoke run of the benchmarks fails on a part that ended with an error, and only then: a part
// skipped because the machine lacks what it needs (no server listening) passes, and so does a
// measuring run, whose other figures still count.
#include "benchmarks/bench_best.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

void BM_Part(benchmark::State &state)
{
    const QByteArray how = qgetenv("KV_PART");
    if (how == "error") {
        state.SkipWithError("the work failed");
        return;
    }
    if (how == "skip") {
        kvbench::SkipPart(state, "no Firebird server listening");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(how.size());
}
BENCHMARK(BM_Part);

// The child: one run of the part as a benchmark program runs it.
TEST(BenchSmokeChild, DISABLED_RunsThePart)
{
    if (qEnvironmentVariableIsEmpty("KV_PART"))
        GTEST_SKIP();
    char name[] = "bench";
    char *argv[] = {name, nullptr};
    int argc = 1;
    benchmark::Initialize(&argc, argv);
    kvbench::RunSpecified();
    benchmark::Shutdown();
}

TEST(BenchSmoke, APartThatFailsFailsTheSmokeRunAndASkippedOneDoesNot)
{
    const struct {
        const char *part, *smoke;
        int status;
    } cases[] = {{"ok", "1", 0}, {"skip", "1", 0}, {"error", "1", 1}, {"error", "0", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.part << " smoke=" << c.smoke);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KV_PART"), QString::fromLatin1(c.part));
        env.insert(QStringLiteral("KV_BENCH_SMOKE"), QString::fromLatin1(c.smoke));
        env.insert(QStringLiteral("BENCHMARK_MIN_TIME"), QStringLiteral("0.01"));
        env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
        env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=BenchSmokeChild.DISABLED_RunsThePart")});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QByteArray err = child.readAllStandardError();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), c.status) << err.toStdString();
        if (c.status != 0) {
            EXPECT_TRUE(err.contains("failed: BM_Part: the work failed")) << err.toStdString();
        }
    }
}

} // namespace
