// The static file cache on the request path: a cached 10 KB file found and copied into a reply,
// and the memory that a flood of distinct missing paths leaves behind. Before the runs it prints
// hits per second over 40 cached files against the floor of a bare hash look-up that hands out
// the same shared buffers (no path checks at all), and the ratio.
#include "bench_best.h"
#include "httpserver/hvs_Template.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <climits>
#include <cstdio>
#include <malloc.h>

namespace {

struct WebFolder {
    WebFolder()
    {
        QDir(dir.path()).mkpath("www");
        QByteArray page;
        while (page.size() < 10 * 1024)
            page += "<p>Milchgüte, Keimzahl und Zellzahl der Lieferanten des Monats</p>\n";
        page.truncate(10 * 1024 - 1);
        page += '\n';
        write("www/seite.html", page);
        QByteArray image(10 * 1024, Qt::Uninitialized);
        for (int i = 0; i < image.size(); ++i)
            image[i] = char(i * 131 % 251);
        write("www/bild.png", image);
        for (int i = 0; i < 40; ++i)
            write(QStringLiteral("www/datei%1.css").arg(i), "body{}\n");
    }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    QString www() const { return dir.filePath("www"); }
    QTemporaryDir dir;
};

void serve(benchmark::State &state, const char *path)
{
    WebFolder web;
    ThvsTemplateCache cache(web.www(), "index.html", ".html");
    qint64 bytes = 0;
    for (auto _ : state) {
        ThvsFileCache *entry = cache.Find(path);
        QByteArray reply = entry->GetStream();
        bytes += reply.size();
        benchmark::DoNotOptimize(reply.constData());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
}

void BM_ServeText10K(benchmark::State &state) { serve(state, "/seite.html"); }
void BM_ServeBinary10K(benchmark::State &state) { serve(state, "/bild.png"); }
void BM_ServeWithoutExtension10K(benchmark::State &state) { serve(state, "/seite"); }

void BM_RememberedMiss(benchmark::State &state)
{
    WebFolder web;
    ThvsTemplateCache cache(web.www(), "index.html", ".html");
    cache.Find("/fehlt.html");
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.Find("/fehlt.html"));
    state.SetItemsProcessed(state.iterations());
}

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

// One run over 1,000,000 distinct missing paths; range(0) is the bound on remembered misses
// (0: none, the unbounded list for comparison).
void BM_MissFlood(benchmark::State &state)
{
    WebFolder web;
    for (auto _ : state) {
        state.PauseTiming();
        auto cache = std::make_unique<ThvsTemplateCache>(web.www(), "index.html", ".html");
        cache->SetMaxMisses(state.range(0) > 0 ? int(state.range(0)) : INT_MAX);
        const size_t before = heapInUse();
        state.ResumeTiming();
        for (int i = 0; i < kvbench::Size(1000000, 20000); ++i)
            benchmark::DoNotOptimize(cache->Find(QStringLiteral("/gibt/es/nicht/seite%1.html").arg(i)));
        state.PauseTiming();
        const size_t after = heapInUse();
        state.counters["misses_kept"] = cache->MissCount();
        state.counters["heap_growth_MB"] = double(after > before ? after - before : 0) / (1024.0 * 1024.0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kvbench::Size(1000000, 20000));
}

// Distinct missing paths in a folder of 5,000 files: each new miss matches its name against the
// folder's listing in any case, which is read once and not per miss.
void BM_MissesInALargeFolder(benchmark::State &state)
{
    WebFolder web;
    QDir(web.www()).mkpath("gross");
    for (int i = 0; i < 5000; ++i)
        web.write(QStringLiteral("www/gross/Datei%1.html").arg(i), "x\n");
    ThvsTemplateCache cache(web.www(), "index.html", ".html");
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.Find(QStringLiteral("/gross/fehlt%1.html").arg(i++)));
    state.counters["listing_scans"] = cache.ListingScans();
    state.SetItemsProcessed(state.iterations());
}

QStringList pagePaths()
{
    QStringList paths{"/seite.html", "/bild.png", "/seite"};
    for (int i = 0; i < 40; ++i)
        paths << QStringLiteral("/datei%1.css").arg(i);
    return paths;
}

template <class Lookup> double bestPerSecond(const QStringList &paths, Lookup lookup)
{
    const int kRounds = kvbench::Size(20000, 200);
    double best = 0;
    for (int run = 0; run < kvbench::Runs(5); ++run) {
        qint64 bytes = 0;
        QElapsedTimer t;
        t.start();
        for (int r = 0; r < kRounds; ++r)
            for (const QString &path : paths)
                bytes += lookup(path).size();
        benchmark::DoNotOptimize(bytes);
        best = std::max(best, double(kRounds) * double(paths.size()) / (double(t.nsecsElapsed()) / 1e9));
    }
    return best;
}

void printHitComparison()
{
    WebFolder web;
    ThvsTemplateCache cache(web.www(), "index.html", ".html");
    const QStringList paths = pagePaths();
    QHash<QString, QByteArray> floor;
    for (const QString &path : paths)
        floor.insert(path, cache.Find(path)->GetStream());
    const double ours = bestPerSecond(paths, [&cache](const QString &path) { return cache.Find(path)->GetStream(); });
    const double bare = bestPerSecond(paths, [&floor](const QString &path) { return floor.value(path); });
    std::printf("static cache hits (checked paths): %.0f hits/s\n"
                "bare hash look-up (no checks):     %.0f hits/s\n"
                "ratio (ours / bare):               %.2f\n",
                ours, bare, ours / bare);
    std::fflush(stdout);
}

} // namespace

BENCHMARK(BM_ServeText10K);
BENCHMARK(BM_ServeBinary10K);
BENCHMARK(BM_ServeWithoutExtension10K);
BENCHMARK(BM_RememberedMiss);
BENCHMARK(BM_MissFlood)->Arg(10000)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissesInALargeFolder);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    printHitComparison();
    kvbench::RunSpecified();
    benchmark::Shutdown();
    return 0;
}
