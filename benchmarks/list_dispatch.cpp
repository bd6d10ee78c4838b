// A collective e-mail run of 100 dairies x 3 lists through the output router (render, PDF into
// the David folder, job file from the template), beside rendering the same 300 lists straight to
// PDF files. Both print lists per second and the ratio (goal: at least 0.7).
#include "bench_best.h"
#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"
#include "printing/hvsPrint.h"
#include "printing/hvsPrintStd.h"
#include "printing/lists/dm_Liste.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

const int dairies = kvbench::Size(100, 3);
constexpr int listsPerDairy = 3;
// Each is set by its benchmark below and read by main after the runs. 0 means that benchmark did
// not run, for example because a filter on the command line left it out.
double oursRate = 0, baseRate = 0;

// Gives both benchmarks the same page for the same dairy and list, so that they differ only in the
// way the result is put out. The 40 lines of height 0.5 come to 20 in all.
void layout(ThvsPrint &p, int dairy, int list)
{
    p.ClearItems();
    for (int line = 0; line < 40; ++line) {
        // The page's content owns the new item; the pointer got back is only borrowed to fill it
        // in.
        auto *t = static_cast<ThvsPrintText *>(p.Page.Content.Add(std::make_unique<ThvsPrintText>(&p.Page.Content)));
        t->Text = QStringLiteral("Molkerei %1 Liste %2 Zeile %3: Fett 4,12 Eiweiß 3,41 Zellzahl 180").arg(dairy).arg(list).arg(line);
        t->Width = 18;
        t->Height = 0.5;
    }
}

// The settings and folders the router works with, for as long as the object lives. dir stands
// before ini because the path of ini is built from it.
struct Folders {
    QTemporaryDir dir;
    ThvsIniFile ini{dir.filePath(QStringLiteral("Korvanel.ini"))};
    Folders()
    {
        QDir(dir.path()).mkpath(QStringLiteral("david/mail"));
        QDir(dir.path()).mkpath(QStringLiteral("david/pdf"));
        QDir(dir.path()).mkpath(QStringLiteral("pdf"));
        QFile f(dir.filePath(QStringLiteral("david/david_mail.txt")));
        f.open(QIODevice::WriteOnly);
        f.write("To: [mail]\r\nAttach: [david]\\pdf\\[liste].pdf\r\n");
        f.close();
        kvTools::SetSettings(&ini);
        kvTools::SetVerzeichnis(1, 11, dir.filePath(QStringLiteral("david")));
    }
    // Runs before ini is destroyed, so kvTools never keeps a pointer to settings that are gone.
    ~Folders() { kvTools::SetSettings(nullptr); }
};

void CollectiveEmailRun(benchmark::State &state)
{
    // Declared before dm, so the folders and settings outlive the module.
    Folders folders;
    TdmDB dm; // the router needs the module, not the database, for e-mail
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        for (int d = 1; d <= dairies; ++d)
            for (int l = 1; l <= listsPerDairy; ++l) {
                ThvsPrint p;
                layout(p, d, l);
                TDavidParameter david;
                // List 2 of dairy 7 becomes MMA002_0007_101500. Each pair has its own name, so no
                // list overwrites the files of another.
                david.Name = QStringLiteral("MMA00%1_%2_101500").arg(l).arg(d, 4, 10, QLatin1Char('0'));
                david.Versand = 2;
                david.EMail = QStringLiteral("molkerei%1@example.org").arg(d);
                dm_Liste::OutputReport(p, 2, 3, david);
            }
        // Building the layout is inside the timed part on both sides. 300 lists in 20 s give 15
        // lists/s.
        oursRate = dairies * listsPerDairy / (t.nsecsElapsed() / 1e9);
    }
    // Done after the rate is taken, so it does not count, and while dm and the folders still
    // exist.
    dm_Liste::FreeListeModule();
    state.counters["lists/s"] = oursRate;
}
BENCHMARK(CollectiveEmailRun)->Iterations(1)->Unit(benchmark::kSecond);

void StraightToPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        for (int d = 1; d <= dairies; ++d)
            for (int l = 1; l <= listsPerDairy; ++l) {
                ThvsPrint p;
                layout(p, d, l);
                QSaveFile f(dir.filePath(QStringLiteral("L%1_%2.pdf").arg(l).arg(d)));
                f.open(QIODevice::WriteOnly);
                f.write(kv::report::pdfBytes(p.RenderDocument()));
                // QSaveFile writes to a temporary file; only commit puts it under its final name,
                // and without it nothing would remain.
                f.commit();
            }
        baseRate = dairies * listsPerDairy / (t.nsecsElapsed() / 1e9);
    }
    state.counters["lists/s"] = baseRate;
}
BENCHMARK(StraightToPdf)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the QGuiApplication, which chooses its platform plugin when constructed.
    // A platform set from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    kvbench::RunSpecified();
    benchmark::Shutdown();
    if (oursRate > 0 && baseRate > 0)
        std::printf("collective e-mail run %.1f lists/s, straight to PDF %.1f lists/s, ratio %.2f (goal >= 0.7)\n", oursRate,
                    baseRate, oursRate / baseRate);
    return 0;
}
