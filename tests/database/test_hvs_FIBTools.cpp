// The statement helpers: literals and where clauses, single values and lists, copying a row,
// deletes by key, statements with field parameters and duplicate keys.
#include <QScopeGuard>
#include "platform/core/kv_services.h"
#include "support/fb_database.h"

#include "database/data/hvsFIBExTable.h"
#include "database/data/hvsFIBQuery.h"
#include "database/data/hvs_FIBTools.h"
#include "foundation/hvs_dbtools_wait.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_script.h"

using namespace kv::fb;
namespace ft = hvs_FIBTools;

namespace {

// QuoteSQLText only prepares the inside of a literal: the quote in O'Brien is doubled and the
// degree sign drops out, but no enclosing quotes are added. DateToSQL returns the complete literal
// with its quotes, month first, so 6 March 2017 becomes '03/06/2017'.
TEST(FIBToolsText, QuotingAndDateLiterals)
{
    EXPECT_EQ(ft::QuoteSQLText(QString::fromUtf8("O'Brien 5°C")), "O''Brien 5C");
    EXPECT_EQ(ft::QuoteSQLText("plain"), "plain");
    EXPECT_EQ(ft::DateToSQL(QDate(2017, 3, 6)), "'03/06/2017'");
}

TEST(FIBToolsText, WhereClauseOfTheTopLevelSelect)
{
    // The field where is what GetWhereClause must return for sql. The field replaced is the full
    // text after SetWhereClause has put condition in its place.
    struct Case { QString sql, where, condition, replaced; };
    // Only a WHERE at the outermost level counts. One inside parentheses or inside a string
    // literal must not be taken for it, and the word order within 'x order' must not end the
    // clause. Without a clause the new one goes in before ORDER BY or at the end. In the last case
    // the line break before plan becomes a blank, while the one before WHERE stays.
    const Case cases[] = {
        {"select * from T", "", "A=1", "select * from T WHERE A=1"},
        {"select * from T where B=2 order by B", "B=2", "A=1", "select * from T WHERE A=1 order by B"},
        {"select * from T where (x in (select y from U where z=1)) group by 1", "(x in (select y from U where z=1))",
         "A=1", "select * from T WHERE A=1 group by 1"},
        {"select 'where' from T order by 1", "", "A=1", "select 'where' from T WHERE A=1 order by 1"},
        {"select * from T\nwhere C = 'x order'\nplan (T natural)", "C = 'x order'", "D=2",
         "select * from T\nWHERE D=2 plan (T natural)"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ft::GetWhereClause(c.sql), c.where) << c.sql.toStdString();
        EXPECT_EQ(ft::SetWhereClause(c.sql, c.condition), c.replaced) << c.sql.toStdString();
    }
}

TEST(FIBToolsErrors, DuplicateKeysOfBothCodesAreHandledOnce)
{
    QStringList shown;
    kv::TServices services;
    // Messages are collected here instead of being shown, so the test can count how often the user
    // would see one.
    services.ShowError = [&](const QString &m) { shown << m; };
    const kv::TServices before = kv::InstallServices(services);
    // The services are global to the program, so the earlier set goes back on every way out of the
    // test. The guard is declared after the list and therefore runs before the list that the
    // handler refers to is destroyed.
    const auto restore = qScopeGuard([&] { kv::InstallServices(before); });
    struct Case { QList<qint64> codes; bool handled; };
    const Case cases[] = {
        {{335544349}, true},
        {{335544665, 335544838}, true},
        {{335544345}, false},
    };
    for (const Case &c : cases) {
        // The action starts as daFail for each case, because a handler acts only while nothing has
        // been decided yet.
        TDataAction action = daFail;
        EXPECT_EQ(ft::HandleDuplicateKey(Error(c.codes, "violation"), action, "  "), c.handled);
        EXPECT_EQ(action, c.handled ? daAbort : daFail);
        // A second handler for the same error finds the action decided and does nothing.
        EXPECT_FALSE(ft::HandleDuplicateKey(Error(c.codes, "violation"), action, "x"));
    }
    TDataAction action = daFail;
    EXPECT_FALSE(ft::HandleDuplicateKey(std::runtime_error("other"), action));
    // Two messages in all: one for each of the first two cases. The error with two codes still
    // gives a single message, and neither the repeated calls nor the unhandled errors add another.
    EXPECT_EQ(shown, QStringList(2, "Dieser Satz ist schon vorhanden"));
}

// Each test gets the table ART with two committed rows: 1 with all columns filled, and 2 with NULL
// in everything but ID and NAME. The shared transaction tr stands for the one a caller would pass
// in.
class FIBToolsTest : public kvtest::FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        // The script commits its own work, tables before rows, so the inserts find ART and tr
        // later sees both rows.
        Transaction ddl(db(), "test", "ddl");
        runScript(db(), ddl, {
            "CREATE TABLE ART (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), PREIS NUMERIC(15,4),"
            " NOTIZ BLOB SUB_TYPE 1, TAG DATE);",
            "CREATE UNIQUE INDEX ART_NAME ON ART (NAME);",
            "SET TERM ^ ;",
            "CREATE PROCEDURE ART_PREIS (AID INTEGER, APREIS NUMERIC(15,4)) AS",
            "BEGIN UPDATE ART SET PREIS = :APREIS WHERE ID = :AID; END^",
            "SET TERM ; ^",
            "COMMIT;",
            "INSERT INTO ART VALUES (1, 'Milch', 1.25, 'frisch', '2024-01-31');",
            "INSERT INTO ART VALUES (2, 'Butter', NULL, NULL, NULL);",
            "COMMIT;"});
        tr = std::make_unique<Transaction>(db(), "test", "tr");
    }
    void TearDown() override
    {
        // The transaction has to end before the base class takes the database down. Left to the
        // member's destructor, it would end only after TearDown.
        tr.reset();
        FbTest::TearDown();
    }
    int count()
    {
        // A transaction of its own sees only committed rows, so this count tells whether tr really
        // committed. The default of -1 keeps a missing result apart from an empty table.
        Transaction own(db(), "test", "own");
        return ft::QueryInteger(own, "select count(*) from ART", -1);
    }
    std::unique_ptr<Transaction> tr;
};

TEST_P(FIBToolsTest, SingleValuesWithParametersAndDefaults)
{
    EXPECT_EQ(ft::QueryInteger(*tr, "select ID from ART where NAME = :N", -1, {{"N", "Butter"}}), 2);
    EXPECT_EQ(ft::QueryInteger(*tr, "select PREIS from ART where ID = 2", 7), 7) << "NULL gives the default";
    EXPECT_DOUBLE_EQ(ft::QueryFloat(*tr, "select PREIS from ART where ID = :ID", 0, {{"ID", 1}}), 1.25);
    EXPECT_EQ(ft::QueryString(*tr, "select NOTIZ from ART where ID = 1"), "frisch");
    EXPECT_EQ(ft::QueryString(*tr, "select NOTIZ from ART where ID = 2"), "");
    // The queries leave the transaction running. Ending it is up to the caller.
    EXPECT_TRUE(tr->active());
}

TEST_P(FIBToolsTest, AFailingQueryKeepsTheCallersTransaction)
{
    ft::ExecuteSQL(*tr, "insert into ART (ID, NAME) values (:ID, :N)", {{"ID", 3}, {"N", "Käse"}});
    // The division by zero fails on the server. The insert made just before on the same
    // transaction must survive it, which the counts of 3 show, first inside tr and then from
    // outside after the commit.
    EXPECT_THROW(ft::QueryInteger(*tr, "select 1/0 from rdb$database", 0), Error);
    ASSERT_TRUE(tr->active());
    // Two calls on the active transaction see each other's changes.
    EXPECT_EQ(ft::QueryInteger(*tr, "select count(*) from ART", 0), 3);
    tr->commit();
    EXPECT_EQ(count(), 3);
}

TEST_P(FIBToolsTest, ListsForComboBoxes)
{
    ft::TStringItems items;
    // The column named ID goes to Objects and the other one to Strings, in whichever order the
    // select lists them.
    ft::FillStringList(*tr, "select ID, NAME from ART order by ID", items);
    EXPECT_EQ(items.Strings, QStringList({"Milch", "Butter"}));
    EXPECT_EQ(items.Objects, QVariantList({1, 2}));
    ft::FillStringList(*tr, "select NAME, ID from ART order by ID", items);
    EXPECT_EQ(items.Strings, QStringList({"Milch", "Butter"})) << "the first column not named ID";
    ft::FillStringList(*tr, "select NAME from ART order by NAME", items);
    EXPECT_EQ(items.Strings, QStringList({"Butter", "Milch"}));
    // Without an ID column each text still has its entry in Objects, but an invalid one.
    EXPECT_FALSE(items.Objects[0].isValid());
    EXPECT_EQ(ft::QueryCommaList(*tr, "select ID from ART order by ID"), "1,2");
    EXPECT_EQ(ft::QueryCommaList(*tr, "select ID from ART where ID < 0"), "");
    ft::TStringItems joined;
    // The statement is handed over without having been executed. The named key column goes to
    // Objects, and the remaining columns are joined with " - ", the date in ISO form.
    Statement q(db(), *tr, "select ID, NAME, TAG from ART where ID = 1");
    ft::FillJoinedList(q, joined, "ID");
    EXPECT_EQ(joined.Strings, QStringList({"Milch - 2024-01-31"}));
    EXPECT_EQ(joined.Objects, QVariantList({1}));
}

TEST_P(FIBToolsTest, CopyQueryRowIntoAnEditingDataset)
{
    TMemData ds;
    ds.AddField("ID", ftInteger);
    ds.AddField("NAME", ftString, 20);
    ds.AddField("PREIS", ftFixed);
    ds.AddField("NOTIZ", ftMemo);
    ds.Open();
    ds.Append();
    // The old text makes it visible that the copy overwrites the field.
    ds.FieldByName("NAME")->SetAsString("vorher");
    ds.Post();
    ft::CopyQueryRow(ds, *tr, "select * from ART where ID = 99", false);
    EXPECT_EQ(ds.State(), dsBrowse) << "no row: nothing changes";
    // A found row switches the dataset to editing and leaves the post to the caller. The select
    // also returns TAG, for which the dataset has no field, and that column is passed over.
    ft::CopyQueryRow(ds, *tr, "select * from ART where ID = :ID", false, ds.FieldByName("ID"), {{"ID", 1}});
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "Milch");
    EXPECT_EQ(ds.FieldByName("NOTIZ")->AsString(), "frisch");
    // The raw value counts ten-thousandths: 1.25 * 10000 = 12500.
    EXPECT_EQ(ds.FieldByName("PREIS")->AsFixed().raw(), 12500);
    EXPECT_TRUE(ds.FieldByName("ID")->IsNull()) << "the excepted field";
    ft::CopyQueryRow(ds, *tr, "select * from ART where ID = 2", true);
    EXPECT_TRUE(ds.FieldByName("PREIS")->IsNull()) << "NULL clears";
}

TEST_P(FIBToolsTest, DeletesByKeyAndStatementsWithFieldParameters)
{
    TMemData ds;
    TField *id = ds.AddField("ID", ftInteger);
    ds.AddField("NAME", ftString, 20);
    ds.Open();
    ds.Append();
    ft::DeleteByField("ART", *id, *tr);       // NULL: nothing
    ft::DeleteByID("ART", 0, *tr, "ID");      // 0: nothing
    EXPECT_EQ(ft::QueryInteger(*tr, "select count(*) from ART", 0), 2);
    id->SetAsInteger(5);
    ds.FieldByName("NAME")->SetAsString("  Quark ");
    ft::ExecuteWithFieldParams(ds, *tr, "insert into ART (ID, NAME) values (:ID, :NAME)");
    EXPECT_EQ(ft::QueryString(*tr, "select NAME from ART where ID = 5"), "Quark") << "texts go trimmed";
    try {
        // The dataset has no field PREIS, so the parameter cannot be filled and the call must
        // throw before any update.
        ft::ExecuteWithFieldParams(ds, *tr, "update ART set PREIS = :PREIS where ID = :ID");
        ADD_FAILURE();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "Feld PREIS nicht definiert");
    }
    id->Origin = "ID";
    ft::DeleteByField("ART", *id, *tr);
    ft::DeleteByID("ART", 1, *tr);
    EXPECT_THROW(ft::DeleteByID("ART; drop table ART", 2, *tr), Error) << "names are identifiers only";
    // Row 5 went by its field and row 1 by its number. Row 2 is left because the call with the bad
    // table name deleted nothing.
    EXPECT_EQ(ft::QueryCommaList(*tr, "select ID from ART"), "2");
    ft::ExecuteProcedure(*tr, "ART_PREIS(:ID, :P)", {{"ID", 2}, {"P", QVariant::fromValue(kv::Fixed4::fromRaw(31415))}});
    EXPECT_DOUBLE_EQ(ft::QueryFloat(*tr, "select PREIS from ART where ID = 2", 0), 3.1415);
}

TEST_P(FIBToolsTest, OneTransactionForAllDatasetsAndStatementsInTheWaitForm)
{
    ThvsFIBQuery q;
    ThvsFIBExTable t;
    TMemData plain;
    // The plain memory table is in the list to show that a mixed list of datasets is accepted.
    ft::SetDataModuleTransaction({&q, &t, &plain}, tr.get());
    EXPECT_EQ(q.Transaction(), tr.get());
    EXPECT_EQ(t.Transaction(), tr.get());

    int waits = 0;
    // The runner has to call work itself, otherwise the statement would never be executed.
    hvs_dbtools::WaitFormRunner() = [&](const hvs_dbtools::TWorkProc &work) { ++waits; work(); };
    Statement upd(db(), *tr, "update ART set PREIS = 2 where ID = 2");
    ft::ExecQuery(upd, true);
    ft::ExecQueryWithCursor(upd);
    // The lambda refers to the local counter, so it must not stay installed after the test.
    hvs_dbtools::WaitFormRunner() = nullptr;
    // Only ExecQuery with true goes through the wait form. The variant with the cursor runs the
    // statement directly.
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(upd.rowsAffected(), 1);
    // The retaining commit makes PREIS = 2 permanent but keeps the transaction open, so the
    // rollback that follows has nothing left to undo. The commit on the ended transaction does
    // nothing, and the last query works although tr was inactive.
    ft::CommitRetainingIfActive(*tr);
    EXPECT_TRUE(tr->active());
    ft::RollbackIfActive(*tr);
    EXPECT_FALSE(tr->active());
    EXPECT_NO_THROW(ft::CommitIfActive(*tr));
    EXPECT_DOUBLE_EQ(ft::QueryFloat(*tr, "select PREIS from ART where ID = 2", 0), 2) << "kept by the retaining commit";
}

KV_FB_INSTANTIATE(FIBToolsTest);

} // namespace
