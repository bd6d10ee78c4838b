// A table of 50,000 records x 8 columns (about a thousand A4 pages) rendered through the layout
// engine and its display list into a PDF, beside a bare QPdfWriter loop that draws the same texts
// at the same places. Both print pages per second and the ratio (goal: at least 0.5).
#include "bench_best.h"
#include "platform/data/kv_memdata.h"
#include "platform/report/kv_document.h"
#include "printing/hvsPrint.h"
#include "printing/hvsPrintGrid.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

const int records = kvbench::Size(50000, 300);
constexpr int columns = 8;
// Filled by the two benchmarks and read by main() for the summary. A rate that is still 0 means
// that its benchmark did not run, for example because a filter on the command line left it out.
double oursRate = 0, baseRate = 0;
int oursPages = 0;

// Both sides take their texts from here, so they draw the same strings; row 12, column 3 gives
// "W12-3".
QString cell(int r, int c) { return QStringLiteral("W%1-%2").arg(r).arg(c); }

// Fills the dataset on the first call only; the Active() test lets later calls return it as it is.
// The longest text at 50,000 records, "W49999-7", has 8 characters and fits the field size of 20.
TMemData &table()
{
    static TMemData ds;
    if (!ds.Active()) {
        ds.Name = QStringLiteral("qListe");
        for (int c = 0; c < columns; ++c)
            ds.AddField(QStringLiteral("F%1").arg(c), ftString, 20);
        ds.Open();
        for (int r = 0; r < records; ++r) {
            ds.Append();
            // Field numbers run one ahead of the column numbers here: column 0, named F0, is
            // reached as Fields(1).
            for (int c = 0; c < columns; ++c)
                ds.Fields(c + 1)->SetAsString(cell(r, c));
            ds.Post();
        }
    }
    return ds;
}

// The layout is described once, outside the timing. The clock covers building the document and
// turning it into PDF bytes, for every record of the table.
void ThroughDisplayList(benchmark::State &state)
{
    TMemData &ds = table();
    ThvsPrint p;
    p.DataSets.Add()->SetDataSet(&ds);
    // These sizes have to match the bare loop, which counts in hundredths of a millimetre: the
    // margin of 1 corresponds to 1000 there and the column width of 2.4 to 2400. Head and foot are
    // set to zero because the bare loop draws neither.
    p.Page.MarginLeft = p.Page.MarginRight = p.Page.MarginTop = p.Page.MarginBottom = 1;
    p.Page.Head.Height = p.Page.Head.Height2 = 0;
    p.Page.Foot.Height = p.Page.Foot.Height2 = 0;
    // The content takes over the grid through the unique_ptr; the raw pointer kept here is only
    // borrowed and is valid no longer than p.
    auto *grid = static_cast<ThvsPrintGrid *>(p.Page.Content.Add(std::make_unique<ThvsPrintGrid>(&p.Page.Content)));
    for (int c = 0; c < columns; ++c) {
        ThvsPrintGridColumn *col = grid->Columns.Add();
        col->Titel = QStringLiteral("Spalte %1").arg(c + 1);
        col->Width = 2.4;
        // The part before the bar is the name given to the dataset in table(), the part after it
        // the field. Renaming either there means changing it here and in SetTable().
        col->Fields.Add()->FieldName = QStringLiteral("qListe|F%1").arg(c);
    }
    grid->SetTable(QStringLiteral("qListe"), true);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const kv::report::Document doc = p.RenderDocument();
        const QByteArray pdf = kv::report::pdfBytes(doc);
        benchmark::DoNotOptimize(pdf.size());
        oursPages = doc.pageCount();
        // Nanoseconds become seconds: 1000 pages in 4,000,000,000 ns give 250 pages per second.
        oursRate = oursPages / (t.nsecsElapsed() / 1e9);
    }
    state.counters["pages"] = oursPages;
    state.counters["pages/s"] = oursRate;
}
BENCHMARK(ThroughDisplayList)->Iterations(1)->Unit(benchmark::kSecond);

// The same texts and rules at the same places, painted directly.
void BareQPdfWriter(benchmark::State &state)
{
    const QFont font = kv::report::makeFont(QStringLiteral("Arial"), 10, 0);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        int pages = 0;
        {
            // The inner block ends the painter first and then the writer, since they are destroyed
            // in reverse order. Only after that is the PDF complete in the buffer, so its size and
            // the elapsed time are read outside the block.
            QPdfWriter pdf(&buf);
            pdf.setResolution(1200);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&pdf);
            // 1200 dots per inch / 25.4 mm / 100 is about 0.472 dots, so the coordinates below can
            // be written in hundredths of a millimetre; an A4 page is 29700 of them high.
            const double u = 1200 / 25.4 / 100; // device dots per hundredth of a millimetre
            painter.scale(u, u);
            painter.setFont(font);
            const QFontMetricsF fm(font);
            const double lh = fm.lineSpacing();
            const double top = 1000, bottom = 29700 - 1000, left = 1000;
            double y = top;
            // Starts a page: sets y back to the lower edge of the title row and draws the titles
            // and the rule under them. Throughout the loop y is the lower edge of the last row
            // drawn, and the text baseline lies one descent above it.
            auto titles = [&] {
                y = top + lh;
                for (int c = 0; c < columns; ++c)
                    painter.drawText(QPointF(left + c * 2400 + 50, y - fm.descent()), QStringLiteral("Spalte %1").arg(c + 1));
                painter.drawLine(QPointF(left, y), QPointF(left + columns * 2400, y));
            };
            ++pages;
            titles();
            for (int r = 0; r < records; ++r) {
                // A row is drawn only while one more line would still fit below it. With a line
                // height of 400, y = 28000 gives 28800, which is past the bottom at 28700, so a
                // new page begins.
                if (y + 2 * lh > bottom) {
                    pdf.newPage();
                    ++pages;
                    titles();
                }
                painter.drawLine(QPointF(left, y), QPointF(left + columns * 2400, y));
                y += lh;
                for (int c = 0; c < columns; ++c) {
                    painter.drawLine(QPointF(left + c * 2400, y - lh), QPointF(left + c * 2400, y));
                    painter.drawText(QPointF(left + c * 2400 + 50, y - fm.descent()), cell(r, c));
                }
            }
        }
        benchmark::DoNotOptimize(buf.size());
        baseRate = pages / (t.nsecsElapsed() / 1e9);
        state.counters["pages"] = pages;
    }
    state.counters["pages/s"] = baseRate;
}
BENCHMARK(BareQPdfWriter)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // A platform chosen by the user is kept; otherwise no display is needed. This must come before
    // the application object, which loads the platform plugin when it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    kvbench::RunSpecified();
    benchmark::Shutdown();
    // The ratio is printed only if both benchmarks ran, which also rules out a division by zero.
    if (oursRate > 0 && baseRate > 0)
        std::printf("table to PDF: display list %.1f pages/s (%d pages), bare QPdfWriter %.1f pages/s, ratio %.2f (goal >= 0.5)\n",
                    oursRate, oursPages, baseRate, oursRate / baseRate);
    return 0;
}
