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
    // a skip is a failure where the machine must have what the part needs (CI: KV_REQUIRE_SERVER=1)
    const struct {
        const char *part, *smoke, *required;
        int status;
        const char *said;
    } cases[] = {{"ok", "1", "1", 0, nullptr},
                 {"skip", "1", nullptr, 0, nullptr},
                 {"skip", "1", "0", 0, nullptr},
                 {"skip", "1", "1", 1, "failed: BM_Part: skipped: no Firebird server listening"},
                 {"error", "1", nullptr, 1, "failed: BM_Part: the work failed"},
                 {"error", "1", "1", 1, "failed: BM_Part: the work failed"},
                 {"error", "0", nullptr, 0, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.part << " smoke=" << c.smoke << " required=" << (c.required ? c.required : "-"));
        QProcess child;
        kvtest::startTestChild(child, QStringLiteral("BenchSmokeChild.DISABLED_RunsThePart"),
                               kvtest::childEnvironment({{"KV_PART", QString::fromLatin1(c.part)},
                                                         {"KV_BENCH_SMOKE", QString::fromLatin1(c.smoke)},
                                                         {"KV_REQUIRE_SERVER", c.required ? QString::fromLatin1(c.required) : QString()},
                                                         {"BENCHMARK_MIN_TIME", QStringLiteral("0.01")}}));
        ASSERT_TRUE(child.waitForFinished(120000));
        const QByteArray err = child.readAllStandardError();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), c.status) << err.toStdString();
        if (c.said) {
            EXPECT_TRUE(err.contains(c.said)) << err.toStdString();
        }
    }
}

} // namespace
