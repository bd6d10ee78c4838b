// The import of a urea result file of 10,000 lines against 10,000 results (embedded engine),
// beside raw prepared inserts of the same rows into the work table and the same procedure call.
#include "bench_best.h"
#include "support/fb_database.h"

#include "database/product/kvInitialData.h"
#include "database/product/kvSchema.h"
#include "database/schema/hvsFIBDef.h"
#include "lab/results/fm_ZuAnalyseImport.h"
#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>

using namespace kv::fb;

namespace {

// The environment variable wins if it holds a positive number. Unset, zero or unreadable values
// come back as 0 or less and fall through to the default size.
const int kLines = qEnvironmentVariableIntValue("KV_BENCH_LINES") > 0 ? qEnvironmentVariableIntValue("KV_BENCH_LINES") : kvbench::Size(10000, 200);

// Keeps the database and the import file, the latter in memory, so that no run reads it from disk.
// The members are destroyed in reverse order, so the holder of the database files outlives the
// connection.
struct ImportDb {
    kvtest::FbDatabase holder{kvtest::FbMode::Embedded};
    Database db;
    Transaction tr{db, "test", "tr"};
    THvsFIBDef def;
    QByteArray file;
    ImportDb()
    {
        holder.configure(db, holder.siblingPath(QStringLiteral("zuanalyse_bench")));
        def.Database = &db;
        def.Transaction = &tr;
        kvSchema::Fill(def);
        def.Open(kv::TDateTime::encode(2026, 6, 1));
        kvInitialData::CreateInitialData(tr);
        tr.commitIfActive();
        Transaction t(db, "test", "t");
        runScript(db, t, {
            "INSERT INTO KV_ADRESSE(ID,KURZ,JOB) VALUES(5001,'M',0);",
            "INSERT INTO KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) VALUES(5001,1,1,'2020-01-01',0);",
            "COMMIT;",
            "SET TERM ^ ;",
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN",
            QStringLiteral(" WHILE (I < %1) DO BEGIN").arg(kLines),
            "  INSERT INTO KV_ADRESSE(ID,KURZ,JOB) VALUES(10000 + :I, 'L', 0);",
            "  INSERT INTO KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) VALUES(10000 + :I, '2020-01-01', 5001, 0);",
            "  INSERT INTO KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) VALUES(10000 + :I, 5001, 10000 + :I, :I, '2020-01-01', 1, 0);",
            "  INSERT INTO KV_BARCODE(ID,NUMMER,JOB) VALUES(10000 + :I, LPAD(10000000 + :I, 8, '0'), 0);",
            "  INSERT INTO KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,BARCODE,P_BKZ,JOB) VALUES(10000 + :I, 10000 + :I, '2026-03-04 06:00', 10000 + :I, 1, 0);",
            "  I = I + 1; END END^",
            "SET TERM ; ^",
            "COMMIT;"});
        file = QByteArray("0123KASS.-NR.").leftJustified(124, ' ') + "\r\n";
        for (int i = 0; i < kLines; ++i) {
            // The fields are padded to 11, 27 and 16 characters, then come the 8 digits of the
            // barcode, then 43 and 19: together 124, the length of the heading line. Line i = 1234
            // has the running number 234, the barcode 10001234 and the value 100 + 1234 % 400 =
            // 134. The date 040326 is the day of the inserted results, 2026-03-04. Padding does
            // not shorten longer texts, so a barcode of more than 8 digits would shift everything
            // behind it.
            QByteArray l = QByteArray("20001").leftJustified(11, ' ') + QByteArray("040326").leftJustified(27, ' ')
                           + QByteArray::number(i % 1000).rightJustified(3, '0').leftJustified(16, ' ')
                           + QByteArray::number(10000000 + i) + QByteArray("BENCH").leftJustified(43, ' ')
                           + QByteArray::number(100 + i % 400).leftJustified(19, ' ');
            file += l + "\r\n";
        }
    }
};

// Created on the first call and shared by both measured functions until main() deletes it.
ImportDb &database()
{
    static ImportDb *d = new ImportDb;
    return *d;
}

// Our import of the file; rolled back so that every run finds the same rows.
qint64 importFile()
{
    Transaction tr(database().db, "test", "tr");
    tr.start();
    // The importer works in the transaction passed to it, so the rollback below can undo what it
    // wrote there. The count is taken before that.
    fm_ZuAnalyseImport::TZuAnalyseImport imp(tr, 1);
    const int n = imp.ImportFile(QStringLiteral("bench.ar0"), database().file, fm_ZuAnalyseImport::kHarnstoff, 1);
    tr.rollback();
    return n;
}

// The same rows, parsed beforehand, inserted with one prepared statement, and the same procedure.
qint64 rawInserts()
{
    // Parsed once, on the first call, and kept. Since main() makes a warming call before the
    // comparison, the parsing time falls outside the measured baseline, while importFile() parses
    // the file in every run.
    static const auto rows = fm_ZuAnalyseImport::ReadFile(fm_ZuAnalyseImport::kHarnstoff, database().file).Werte;
    Transaction tr(database().db, "test", "tr");
    tr.start();
    Statement ins(database().db, tr, QStringLiteral("insert into KV_TMP_ZUANALYSE(ID, BARCODE, PDATUM, ART, WERT) values(?, ?, ?, ?, ?)"));
    for (const auto &w : rows) {
        ins.param(0).setInteger(w.ID);
        ins.param(1).setString(w.BARCODE);
        ins.param(2).setDate(w.PDATUM);
        ins.param(3).setInteger(w.ART);
        // The value is passed scaled by 10000, so 134 becomes 1340000. It is widened before the
        // multiplication, so that the product is formed in 64 bits.
        ins.param(4).setFixed(qint64(w.WERT) * 10000);
        ins.execute();
    }
    // Runs in the same transaction as the inserts, because the rows are not committed and no other
    // transaction could see them. The procedure is called through a select, and its ANZAHL is the
    // result.
    Statement fill(database().db, tr, QStringLiteral("select ANZAHL from KVP_ZUANALYSE_SPEICHERN(?, 1, 'bench.ar0', 1)"));
    fill.param(0).setTimestamp(QDateTime::currentDateTime());
    const qint64 n = fill.scalar().toLongLong();
    // Takes back the inserted rows, so the next run can insert the same IDs again and starts from
    // the same state.
    tr.rollback();
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Builds the database and the file before anything is measured.
    database();
    rawInserts(); // warms the cache and the prepared statements
    std::printf("urea file of %d lines against as many results\n", kLines);
    kvbench::PrintBeside("import of the file", importFile, "raw prepared inserts + the same procedure", rawInserts, 1.5);
    delete &database();
    return 0;
}
