// Inserts per second of a 10-column row through a prepared statement in one transaction, on the
// embedded engine and on the server, beside isql-fb running the same rows from a script file and
// beside the engine's fastest path: the same insert in EXECUTE BLOCK batches of kBlockRows rows,
// each batch one execute of one prepared block with its rows as parameters. The layer's own
// batches (kv::fb::Batch, as imports use it) stand beside that block.
#include "bench_best.h"
#include "support/fb_database.h"

#include "platform/fb/kv_fb_batch.h"
#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

using namespace kv::fb;
using kvtest::FbMode;

namespace {

// blockInsert fills whole blocks, so any other count would write surplus rows: with 510, the block
// starting at 501 would still run on to row 550.
const int kRows = kvbench::Size(20000, 500); // a multiple of kBlockRows

// ID is the primary key and every run numbers its rows from 1, so each run needs its own empty
// table.
const QStringList kTable = {
    "CREATE TABLE B (ID INTEGER NOT NULL PRIMARY KEY, I2 INTEGER, BI BIGINT, N NUMERIC(9,4),",
    "  DBL DOUBLE PRECISION, DT DATE, TS TIMESTAMP, S1 VARCHAR(40), S2 VARCHAR(100), C CHAR(10));",
    "COMMIT;"};

struct Row {
    int id;
    qint64 x10000;
    QString s1, s2;
};

// The same i gives the same row, so every way of inserting is timed on equal data. x10000 holds N
// in ten-thousandths, and the modulus keeps it below 9999.9999: row 20000 gives 246900000 %
// 99999999 = 46900002, which is 4690.0002. The quotes in s2 make sqlText's doubling necessary.
Row row(int i)
{
    return {i, static_cast<qint64>(i) * 12345 % 99999999, QStringLiteral("Lieferant %1 Müller").arg(i),
            QStringLiteral("Straße %1, 12345 Ort §° 'x'").arg(i)};
}

// measure and batchBesideBlock fill it. A tool that was skipped or failed in measure leaves no
// entry there, and main prints a line only when both of its rates are present.
std::map<std::string, double> g_rate; // rows per second by "<mode>/<tool>"

// On true the benchmark is already marked as skipped, and the caller has to return without
// entering its loop.
bool serverMissing(benchmark::State &state, FbMode mode)
{
    if (mode == FbMode::Server && !kvtest::serverListening()) {
        kvbench::SkipPart(state, "no Firebird server listening");
        return true;
    }
    return false;
}

// These names form the first half of the keys in g_rate; main looks them up as literal strings, so
// both places must agree.
const char *modeName(FbMode m) { return m == FbMode::Server ? "server" : "embedded"; }

// A new database holding the empty table.
std::unique_ptr<kvtest::FbDatabase> freshDatabase(FbMode mode)
{
    auto fb = std::make_unique<kvtest::FbDatabase>(mode);
    Transaction ddl(fb->db(), "test", "ddl");
    // There is no commit call on ddl: the COMMIT at the end of kTable makes the table visible to
    // the transactions that insert.
    runScript(fb->db(), ddl, kTable);
    return fb;
}

// Runs insertRows on a fresh database per iteration; it returns the seconds the rows took, or
// a negative value after it skipped the benchmark with an error.
void measure(benchmark::State &state, const char *tool,
             const std::function<double(benchmark::State &, kvtest::FbDatabase &, FbMode)> &insertRows)
{
    // The 0 or 1 given at registration is cast straight to the enum, so the registrations depend
    // on FbMode's numbering.
    const auto mode = static_cast<FbMode>(state.range(0));
    if (serverMissing(state, mode))
        return;
    double best = 0;
    for (auto _ : state) {
        // Creating the database stays out of the result, because only the seconds handed to
        // SetIterationTime count.
        const auto fb = freshDatabase(mode);
        const double secs = insertRows(state, *fb, mode);
        if (secs < 0)
            return;
        state.SetIterationTime(secs);
        // The summary uses the fastest iteration, while the benchmark's own figures cover all of
        // them. For example, 20000 rows in 0.5 s are 40000 rows/s.
        best = std::max(best, kRows / secs);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    g_rate[std::string(modeName(mode)) + "/" + tool] = best;
}

const QString kInsert = QStringLiteral("insert into B (ID, I2, BI, N, DBL, DT, TS, S1, S2, C) "
                                       "values (:ID, :I2, :BI, :N, :DBL, :DT, :TS, :S1, :S2, :C)");

// Row i into the named parameters of a statement or a batch, as the program binds its rows.
template <typename Target> void bindRow(Target &to, int i)
{
    // Built once per target type, not once per row. blockInsert repeats both values and isqlInsert
    // writes them as literals, so a change here must be made in all three.
    static const QDate day(2024, 5, 17);
    static const QDateTime stamp(day, QTime(12, 30, 15));
    const Row r = row(i);
    to.param("ID").setInteger(r.id);
    to.param("I2").setInteger(r.id % 1000);
    // The product needs 64 bits: from row 2148 on it exceeds the range of a 32-bit int, and row
    // 20000 gives 20000060000.
    to.param("BI").setBigInt(static_cast<qint64>(r.id) * 1000003);
    // Passes the scaled integer: row 1 hands over 12345 for 1.2345, the value isqlInsert writes
    // out in decimal.
    to.param("N").setFixed(r.x10000);
    to.param("DBL").setDouble(r.id / 7.0);
    to.param("DT").setDate(day);
    to.param("TS").setTimestamp(stamp);
    to.param("S1").setString(r.s1);
    to.param("S2").setString(r.s2);
    to.param("C").setString(QStringLiteral("K%1").arg(r.id % 100));
}

// The time covers starting the transaction, preparing the statement, binding and executing row by
// row, and the commit. The connection is already open when the clock starts.
double layerInsert(benchmark::State &, kvtest::FbDatabase &fb, FbMode)
{
    QElapsedTimer t;
    t.start();
    Transaction tr(fb.db(), "test", "tr");
    Statement st(fb.db(), tr, kInsert);
    for (int i = 1; i <= kRows; ++i) {
        bindRow(st, i);
        st.execute();
    }
    tr.commit();
    return t.nsecsElapsed() / 1e9;
}

void BM_LayerInsert(benchmark::State &state) { measure(state, "layer", layerInsert); }

double layerBatchInsert(kvtest::FbDatabase &fb)
{
    QElapsedTimer t;
    t.start();
    Transaction tr(fb.db(), "test", "tr");
    Batch b(fb.db(), tr, kInsert);
    for (int i = 1; i <= kRows; ++i) {
        bindRow(b, i);
        b.add();
    }
    // The flush has to come before the commit, so that rows still gathered in the batch belong to
    // this transaction and to the measured time.
    b.flush();
    tr.commit();
    return t.nsecsElapsed() / 1e9;
}

void BM_LayerBatchInsert(benchmark::State &state)
{
    measure(state, "batch", [](benchmark::State &, kvtest::FbDatabase &fb, FbMode) { return layerBatchInsert(fb); });
}

constexpr int kBlockRows = 50; // 50 rows of parameters stay under the engine's 64 KB message

// Builds one block with 500 parameters. The row number is appended to each name to keep the names
// distinct: row 3 declares ID3, I23, BI3 and so on. The question marks stand in the header, row
// after row in column order, and that order fixes the positions blockInsert binds; the inserts in
// the body refer to the names.
QString blockSql()
{
    QStringList header, body;
    for (int r = 0; r < kBlockRows; ++r) {
        const QString n = QString::number(r);
        header << QStringLiteral("ID%1 INTEGER = ?, I2%1 INTEGER = ?, BI%1 BIGINT = ?, N%1 NUMERIC(9,4) = ?, DBL%1 DOUBLE PRECISION = ?, "
                                 "DT%1 DATE = ?, TS%1 TIMESTAMP = ?, S1%1 VARCHAR(40) = ?, S2%1 VARCHAR(100) = ?, C%1 CHAR(10) = ?")
                      .arg(n);
        body << QStringLiteral(" INSERT INTO B (ID, I2, BI, N, DBL, DT, TS, S1, S2, C) VALUES "
                               "(:ID%1, :I2%1, :BI%1, :N%1, :DBL%1, :DT%1, :TS%1, :S1%1, :S2%1, :C%1);")
                    .arg(n);
    }
    return QStringLiteral("EXECUTE BLOCK (") + header.join(QStringLiteral(", ")) + QStringLiteral(") AS BEGIN") +
           body.join(QString()) + QStringLiteral(" END");
}

double blockInsert(kvtest::FbDatabase &fb)
{
    // The text is put together before the clock starts; preparing it is part of the measured time.
    const QString sql = blockSql();
    QElapsedTimer t;
    t.start();
    Transaction tr(fb.db(), "test", "tr");
    Statement st(fb.db(), tr, sql);
    const QDate day(2024, 5, 17);
    const QDateTime stamp(day, QTime(12, 30, 15));
    for (int first = 1; first <= kRows; first += kBlockRows) {
        for (int k = 0; k < kBlockRows; ++k) {
            const Row r = row(first + k);
            // Ten parameters per row, so row k of the block begins at k * 10: the fourth row (k =
            // 3) takes positions 30 to 39. The offsets below must follow the column order of
            // blockSql's header.
            const int p = k * 10;
            st.param(p).setInteger(r.id);
            st.param(p + 1).setInteger(r.id % 1000);
            st.param(p + 2).setBigInt(static_cast<qint64>(r.id) * 1000003);
            st.param(p + 3).setFixed(r.x10000);
            st.param(p + 4).setDouble(r.id / 7.0);
            st.param(p + 5).setDate(day);
            st.param(p + 6).setTimestamp(stamp);
            st.param(p + 7).setString(r.s1);
            st.param(p + 8).setString(r.s2);
            st.param(p + 9).setString(QStringLiteral("K%1").arg(r.id % 100));
        }
        // One execution writes all the rows of the block, so 20000 rows take 400 executions.
        st.execute();
    }
    tr.commit();
    return t.nsecsElapsed() / 1e9;
}

void BM_BlockInsert(benchmark::State &state)
{
    measure(state, "block", [](benchmark::State &, kvtest::FbDatabase &fb, FbMode) { return blockInsert(fb); });
}

// The layer's batches and the block taken in turns, a fresh database for each run, so that a
// slower spell of the busy machine falls on both alike; the best rate of each is kept.
void batchBesideBlock(FbMode mode, int runs)
{
    double batch = 0, block = 0;
    for (int run = 0; run < runs; ++run) {
        // The temporary database lives until the end of this statement, so it is gone before the
        // block's run creates its own. Its creation is not timed, since the clock starts inside
        // the insert function.
        batch = std::max(batch, kRows / layerBatchInsert(*freshDatabase(mode)));
        block = std::max(block, kRows / blockInsert(*freshDatabase(mode)));
    }
    for (const auto &[tool, rate] : {std::pair{"/batch", batch}, std::pair{"/block", block}}) {
        // The lookup creates a rate of 0 when measure stored none, so the maximum below works with
        // or without an earlier result.
        double &best = g_rate[std::string(modeName(mode)) + tool];
        best = std::max(best, rate);
    }
}

QString sqlText(const QString &s)
{
    // A quote inside an SQL literal is written twice: 'x' within the text becomes ''x''. The
    // replacement works on a copy, as it changes the string in place.
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

double isqlInsert(benchmark::State &state, kvtest::FbDatabase &fb, FbMode mode)
{
    {
        // isql-fb is a process with a connection of its own, so ours is closed while it works and
        // opened again below to count the rows.
        fb.db().close();
        kvtest::TempDir dir;
        const QString script = dir.file(QStringLiteral("rows.sql"));
        {
            // The inner scope closes the file, and so writes out its buffer, before isql-fb reads
            // it.
            QFile f(script);
            if (!f.open(QIODevice::WriteOnly)) {
                state.SkipWithError("script not written");
                return -1;
            }
            QByteArray out;
            for (int i = 1; i <= kRows; ++i) {
                const Row r = row(i);
                // N is put together from its whole and fractional parts. The fraction is padded to
                // four digits: 46900002 becomes 4690.0002, where without the zeros it would read
                // 4690.2. Seventeen significant digits are enough to reproduce the double exactly.
                out += QStringLiteral("INSERT INTO B (ID, I2, BI, N, DBL, DT, TS, S1, S2, C) VALUES "
                                      "(%1, %2, %3, %4.%5, %6, '2024-05-17', '2024-05-17 12:30:15', %7, %8, %9);\n")
                           .arg(r.id)
                           .arg(r.id % 1000)
                           .arg(static_cast<qint64>(r.id) * 1000003)
                           .arg(r.x10000 / 10000)
                           .arg(r.x10000 % 10000, 4, 10, QLatin1Char('0'))
                           .arg(QString::number(r.id / 7.0, 'g', 17))
                           .arg(sqlText(r.s1), sqlText(r.s2), sqlText(QStringLiteral("K%1").arg(r.id % 100)))
                           .toUtf8();
            }
            // A single COMMIT after the last row keeps the script to one transaction, like the
            // other ways of inserting.
            out += "COMMIT;\n";
            f.write(out);
        }
        QProcess isql;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // credentials through the environment, not the command line
        env.insert(QStringLiteral("ISC_USER"), kvtest::serverUser());
        env.insert(QStringLiteral("ISC_PASSWORD"), mode == FbMode::Server ? kvtest::serverPassword() : QString());
        isql.setProcessEnvironment(env);
        // Writing the script is not timed, but starting isql-fb, connecting and parsing every line
        // are.
        QElapsedTimer t;
        t.start();
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                               QStringLiteral("-i"), script, fb.connectName()});
        isql.waitForFinished(-1);
        const double secs = t.nsecsElapsed() / 1e9;
        if (isql.exitCode() != 0) {
            state.SkipWithError(("isql-fb failed: " + isql.readAllStandardError().left(300)).constData());
            return -1;
        }
        fb.db().open();
        Transaction tr(fb.db(), "test", "tr");
        Statement count(fb.db(), tr, QStringLiteral("select count(*) from B"));
        // An exit code of 0 is not taken as proof that the rows arrived; a short count fails the
        // benchmark, so its rate never reaches the summary.
        if (count.scalar().toInt() != kRows) {
            state.SkipWithError("isql-fb did not insert every row");
            return -1;
        }
        tr.commit();
        return secs;
    }
}

void BM_IsqlInsert(benchmark::State &state) { measure(state, "isql", isqlInsert); }

} // namespace

// Manual time makes the benchmark report the seconds passed to SetIterationTime, without the
// database creation around them. Each mode runs three iterations.
BENCHMARK(BM_LayerInsert)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IsqlInsert)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BlockInsert)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LayerBatchInsert)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    kvbench::RunSpecified();
    benchmark::Shutdown();
    // These runs come on top of the registered benchmarks and do not depend on which of those were
    // selected. There is no benchmark state here to skip, so the server is checked directly.
    for (FbMode mode : {FbMode::Embedded, FbMode::Server})
        if (mode == FbMode::Embedded || kvtest::serverListening())
            batchBesideBlock(mode, kvbench::RunsInTurns());
    std::printf("\n%d rows of 10 columns, one transaction (best of the runs; layer batch and block in turns):\n", kRows);
    for (const char *mode : {"embedded", "server"}) {
        // find leaves the map unchanged, whereas indexing would add a rate of 0 for a tool that
        // did not run and end up in the ratios.
        const auto layer = g_rate.find(std::string(mode) + "/layer");
        const auto isql = g_rate.find(std::string(mode) + "/isql");
        const auto block = g_rate.find(std::string(mode) + "/block");
        const auto batch = g_rate.find(std::string(mode) + "/batch");
        const bool hasLayer = layer != g_rate.end();
        if (hasLayer && isql != g_rate.end())
            std::printf("  %-8s  layer %9.0f rows/s   isql-fb %9.0f rows/s   layer/isql %.2f\n", mode, layer->second,
                        isql->second, layer->second / isql->second);
        if (hasLayer && block != g_rate.end())
            std::printf("  %-8s  layer row by row %9.0f rows/s   EXECUTE BLOCK x%d %9.0f rows/s   ratio %.2f\n", mode,
                        layer->second, kBlockRows, block->second, layer->second / block->second);
        if (block != g_rate.end() && batch != g_rate.end())
            std::printf("  %-8s  layer batch %9.0f rows/s   EXECUTE BLOCK x%d %9.0f rows/s   layer/block %.2f (goal: at least 0.8)\n",
                        mode, batch->second, kBlockRows, block->second, batch->second / block->second);
    }
    return 0;
}
