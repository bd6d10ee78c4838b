#pragma once
// The fastest of a few runs of a piece of work, in milliseconds, for the figures a benchmark prints
// beside its baseline; the fastest run is the one least disturbed by the rest of the machine.
#include <QElapsedTimer>
#include <QtGlobal>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kvbench {

// `rows` keeps what the last run counted, so that both sides can be shown to do the same work.
inline double BestMs(qint64 (*work)(), qint64 &rows, int runs = 5)
{
    double best = 1e18;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        rows = work();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

// The fastest runs of two pieces of work taken in turns, so that a slower spell of the machine
// falls on both sides alike.
inline void BestInTurns(qint64 (*a)(), qint64 &aRows, double &aMs, qint64 (*b)(), qint64 &bRows, double &bMs, int runs = 5)
{
    aMs = bMs = 1e18;
    for (int run = 0; run < runs; ++run) {
        aMs = std::min(aMs, BestMs(a, aRows, 1));
        bMs = std::min(bMs, BestMs(b, bRows, 1));
    }
}

// The smoke run of CI (KV_BENCH_SMOKE=1): every benchmark at a small size, once, so that one that
// no longer runs fails the build; its figures mean nothing.
inline bool Smoke()
{
    const char *env = std::getenv("KV_BENCH_SMOKE");
    return env && std::atoi(env) == 1;
}

// A part that cannot run on this machine (no server listening): shown as skipped, and no failure
// of the smoke run, unless the machine must have what it needs (KV_REQUIRE_SERVER=1, as in CI).
inline void SkipPart(benchmark::State &state, const std::string &why) { state.SkipWithError(("skipped: " + why).c_str()); }

inline bool SkipFails()
{
    const char *env = std::getenv("KV_REQUIRE_SERVER");
    return env && std::string(env) == "1";
}

// Runs the registered benchmarks. In the smoke run a part that ended with an error ends the
// program with status 1, so that its test fails; a skipped part only where SkipFails().
inline void RunSpecified()
{
    class Reporter : public benchmark::ConsoleReporter {
    public:
        std::vector<std::string> failed;
        void ReportRuns(const std::vector<Run> &runs) override
        {
            for (const Run &r : runs)
                if (r.error_occurred && (SkipFails() || r.error_message.rfind("skipped: ", 0) != 0))
                    failed.push_back(r.benchmark_name() + ": " + r.error_message);
            ConsoleReporter::ReportRuns(runs);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.failed.empty() || !Smoke())
        return;
    for (const std::string &f : reporter.failed)
        std::fprintf(stderr, "failed: %s\n", f.c_str());
    std::fflush(stdout);
    std::exit(1);
}

// The size of a piece of work: `full` when measuring, `smoke` in the smoke run.
inline int Size(int full, int smoke) { return Smoke() ? smoke : full; }
// How often a piece of work runs for its best time: `full`, once in the smoke run.
inline int Runs(int full) { return Smoke() ? 1 : full; }

// Runs of each side: KV_BENCH_RUNS, else 5 (one run is enough under valgrind, where instructions
// are counted and the time does not matter, and in the smoke run).
inline int RunsInTurns()
{
    const char *env = std::getenv("KV_BENCH_RUNS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : Smoke() ? 1 : 5;
}

// Times our side and its baseline and prints both with their rows and the ratio against the goal.
inline void PrintBeside(const char *ours, qint64 (*oursWork)(), const char *baseline, qint64 (*baselineWork)(),
                        double goal)
{
    qint64 oursRows = 0, baselineRows = 0;
    double a = 0, b = 0;
    BestInTurns(oursWork, oursRows, a, baselineWork, baselineRows, b, RunsInTurns());
    std::printf("%s: %.2f ms (%lld rows)\nbaseline, %s: %.2f ms (%lld rows)\nratio: %.2f (goal: at most %g)\n", ours, a,
                static_cast<long long>(oursRows), baseline, b, static_cast<long long>(baselineRows), a / b, goal);
}

} // namespace kvbench
