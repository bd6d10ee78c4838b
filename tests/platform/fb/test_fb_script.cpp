// DDL scripts: splitting at terminators, SET TERM, COMMIT, and failures that name the statement.
#include "support/fb_database.h"

#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

using namespace kv::fb;

// Checks how script lines become statements and what running them does to a database. The split
// cases are plain text work and need no engine. The FbScript tests send scripts through runScript
// within a Transaction, then look at the result with Statement objects on the same transaction.
TEST(FbScriptSplit, StatementsFollowTheTerminator)
{
    struct Case {
        const char *what;
        QStringList lines;
        QStringList statements;
    };
    // Statements come back without their terminator, with inner line breaks kept as \n. SET TERM
    // is consumed by the splitter: the seven lines of "set term" give two statements.
    const Case cases[] = {
        {"one per line", {"CREATE TABLE A (X INTEGER);", "COMMIT;"}, {"CREATE TABLE A (X INTEGER)", "COMMIT"}},
        {"several on one line",
         {"CREATE TABLE H (ID INTEGER NOT NULL);ALTER TABLE H ADD CONSTRAINT PK PRIMARY KEY (ID);commit;"},
         {"CREATE TABLE H (ID INTEGER NOT NULL)", "ALTER TABLE H ADD CONSTRAINT PK PRIMARY KEY (ID)", "commit"}},
        {"spread over lines", {"CREATE TABLE A (", "  X INTEGER", ");   "}, {"CREATE TABLE A (\n  X INTEGER\n)"}},
        {"set term",
         {"SET TERM ^;", "CREATE PROCEDURE P AS", "BEGIN", "  EXIT;", "END^", "SET  term ;^", "DROP TABLE X;"},
         {"CREATE PROCEDURE P AS\nBEGIN\n  EXIT;\nEND", "DROP TABLE X"}},
        {"set term with blank before the terminator", {"SET TERM ^ ;", "SELECT 1 FROM X^", "SET TERM ; ^"},
         {"SELECT 1 FROM X"}},
        {"no terminator at the end", {"DROP TABLE X"}, {"DROP TABLE X"}},
        {"empty", {"", "   "}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitScript(c.lines), c.statements) << c.what;
}

class FbScript : public kvtest::FbTest {};

TEST_P(FbScript, RunsDdlWithProceduresAndStopsAtTheFirstFailure)
{
    Transaction tr(db(), "test", "tr");
    QStringList seen;
    runScript(db(), tr,
              {"CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));", "COMMIT;", "SET TERM ^;",
               "CREATE PROCEDURE P_A (X INTEGER) AS", "DECLARE Y INTEGER;", "BEGIN", "  Y = :X + 1;",
               "  INSERT INTO A (ID) VALUES (:Y);", "END^", "SET TERM ;^", "COMMIT;"},
              [&](const QString &s) { seen << s.left(12); });
    // Four entries, since COMMIT is reported like other statements while both SET TERM lines are
    // not.
    EXPECT_EQ(seen, (QStringList{"CREATE TABLE", "COMMIT", "CREATE PROCE", "COMMIT"}));
    Statement ex(db(), tr, executeProcedureSql(QStringLiteral("P_A"), 1));
    // The procedure stores X + 1, so 41 must arrive in A as 42.
    ex.param(0).setInteger(41);
    ex.execute();
    Statement sel(db(), tr, QStringLiteral("select ID from A"));
    EXPECT_EQ(sel.scalar().toInt(), 42);
    tr.commit();

    try {
        // B is created, A already exists from the committed part above and fails, C is never
        // reached. Without a COMMIT in the script the rollback below can still take B back.
        runScript(db(), tr, {"CREATE TABLE B (ID INTEGER);", "CREATE TABLE A (ID INTEGER);", "CREATE TABLE C (ID INTEGER);"});
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        EXPECT_EQ(e.statement(), QStringLiteral("CREATE TABLE A (ID INTEGER)"));
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_NE(e.code(), 0);
    }
    tr.rollback();
    Statement tables(db(), tr,
                     QStringLiteral("select count(*) from rdb$relations where rdb$relation_name in ('B', 'C')"));
    EXPECT_EQ(tables.scalar().toInt(), 0) << "nothing after the failure ran, the rest was rolled back";
}

TEST_P(FbScript, KeptStatementsDoNotBlockDroppingTheirTable)
{
    Transaction tr(db(), "test", "tr");
    runScript(db(), tr, {"CREATE TABLE A (ID INTEGER);", "COMMIT;"});
    {
        // The inner scope ends the Statement before the drop; its prepared form stays in the
        // cache.
        Statement st(db(), tr, QStringLiteral("select count(*) from A"));
        EXPECT_EQ(st.scalar().toInt(), 0);
    }
    tr.commit();
    EXPECT_GE(db().cachedStatementCount(), 1);
    // A cached statement that still held table A would make this drop fail.
    EXPECT_NO_THROW(runScript(db(), tr, {"DROP TABLE A;", "COMMIT;"}));
}

KV_FB_INSTANTIATE(FbScript);
