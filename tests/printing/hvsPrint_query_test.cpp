// Rendering over query data sets on real databases (embedded engine and server).
#include "report_fixture.h"

#include "database/data/hvsFIBQuery.h"
#include "platform/fb/kv_fb_script.h"
#include "support/fb_database.h"

#include <QRegularExpression>

using namespace kv::fb;
using namespace reporttest;

namespace {

// Gives the test a committed table of three rows and a closed query on it. The query's name,
// qLief, is the prefix by which layout items reach its fields, as in "qLief|ORT".
class ReportOnQueryTest : public kvtest::FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        Transaction ddl(db(), "test", "ddl");
        runScript(db(), ddl, {
            "CREATE TABLE LIEF (ID INTEGER NOT NULL PRIMARY KEY, ORT VARCHAR(30), MENGE NUMERIC(15,4), DATUM DATE);",
            "COMMIT;",
            "INSERT INTO LIEF VALUES (1, 'Aurich', 1.5, '2026-03-01');",
            "INSERT INTO LIEF VALUES (2, 'Bremen', 4, '2026-03-02');",
            "INSERT INTO LIEF VALUES (3, 'Aurich', 2.25, '2026-03-05');",
            "COMMIT;"});
        // Started after the script has committed its rows. The query gets a raw pointer to it, so
        // the transaction must live as long as the query is open.
        tr = std::make_unique<Transaction>(db(), "test", "tr");
        q.SetDatabase(&db());
        q.SetTransaction(tr.get());
        q.Name = QStringLiteral("qLief");
    }
    void TearDown() override
    {
        // The query is closed while its transaction still exists; the base class's teardown comes
        // last.
        q.Close();
        tr.reset();
        FbTest::TearDown();
    }
    std::unique_ptr<Transaction> tr;
    ThvsFIBQuery q;
};

TEST_P(ReportOnQueryTest, GroupedTableWithSumsIntoPdf)
{
    // Ordering by ID leaves Bremen between the two Aurich rows, so the grid's GroupBy has to bring
    // them together.
    q.SetSQL("select ID, ORT, MENGE, DATUM from LIEF order by ID");
    q.Open();
    ThvsPrint p;
    p.DataSets.Add()->SetDataSet(&q);
    auto *grid = add<ThvsPrintGrid>(p.Page.Content);
    addColumn(*grid, QStringLiteral("Ort"), 4, {QStringLiteral("qLief|ORT")});
    addColumn(*grid, QStringLiteral("Menge"), 3, {QStringLiteral("qLief|MENGE")})->Justify = pjRight;
    addColumn(*grid, QStringLiteral("Datum"), 3, {QStringLiteral("qLief|DATUM")});
    ThvsPrintGridSumRow *group = grid->DetailSum.Add();
    // The && is replaced by the group's value, giving "Summe Aurich". A text without &&, such as
    // "bis" below, is printed in front of the value.
    addSumCell(*group, QStringLiteral("Summe &&"), 4, QString(), ctValueGroupBy);
    addSumCell(*group, QString(), 3, QStringLiteral("qLief|MENGE"), crSum)->Justify = pjRight;
    addSumCell(*group, QStringLiteral("bis"), 3, QStringLiteral("qLief|DATUM"), crMax);
    ThvsPrintGridSumRow *total = grid->Sum.Add();
    addSumCell(*total, QStringLiteral("Gesamt"), 4, QString(), crText);
    addSumCell(*total, QString(), 3, QStringLiteral("qLief|MENGE"), crSum)->Justify = pjRight;
    addSumCell(*total, QStringLiteral("Mittel"), 3, QStringLiteral("qLief|DATUM"), crAverage);
    grid->SetTable(QStringLiteral("qLief"), true);
    grid->GroupBy = QStringLiteral("qLief|ORT");
    const QString text = pdfPages(kv::report::pdfBytes(p.RenderDocument())).join(QString());
    // Aurich adds 1.5 + 2.25 = 3.75 and takes the later of its dates, 5 March.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Summe Aurich\\s+3,75\\s+bis 05.03.26")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Summe Bremen\\s+4\\s+bis 02.03.26")))) << text.toStdString();
    // The mean of 1, 2 and 5 March is day 2.67; the printed date drops the fraction.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Gesamt\\s+7,75\\s+Mittel 02.03.26")))) << text.toStdString();
    EXPECT_EQ(q.RecNo(), 1);
}

KV_FB_INSTANTIATE(ReportOnQueryTest);

} // namespace
