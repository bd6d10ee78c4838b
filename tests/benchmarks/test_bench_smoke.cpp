// The smoke run of the benchmarks fails on a part that ended with an error, and only then: a part
// skipped because the machine lacks what it needs (no server listening) passes, and so does a
// measuring run, whose other figures still count.
#include "benchmarks/bench_best.h"
#include "support/kv_test.h"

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
        kvtest::startTestChild(child, QStringLiteral("BenchSmokeChild.DISABLED_RunsThePart"),
                               kvtest::childEnvironment({{"KV_PART", QString::fromLatin1(c.part)},
                                                         {"KV_BENCH_SMOKE", QString::fromLatin1(c.smoke)},
                                                         {"BENCHMARK_MIN_TIME", QStringLiteral("0.01")}}));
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
