// Statements against a real database, on the embedded engine and on the server alike.
#include "support/fb_database.h"

#include "platform/fb/kv_fb_cancel.h"
#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <atomic>
#include <thread>

using namespace kv::fb;

namespace {

// Runs statements against a real database and checks that values, errors, cached statements and
// calls interrupted by another thread behave alike in both modes. SetUp creates table T with a
// column for each kind of value under test. Most tests write a row through insert, which commits
// in a transaction of its own, and read it back through a second Statement. The tests with a
// second thread depend on order: the thread is stopped or freed before its result is read.
class FbStatement : public kvtest::FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(kvtest::FbTest);
        Transaction tr(db(), "test", "tr");
        // The script commits itself, so T is there for the separate transactions that insert and
        // the tests open later.
        runScript(db(), tr,
                  {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(200), CH CHAR(5),",
                   "  N42 NUMERIC(4,2), N94 NUMERIC(9,4), N81 NUMERIC(8,1), BI BIGINT, DBL DOUBLE PRECISION,",
                   "  D DATE, TM TIME, TS TIMESTAMP, MEMO BLOB SUB_TYPE TEXT, BIN BLOB SUB_TYPE 0, OK BOOLEAN);",
                   "CREATE UNIQUE INDEX IDX_T_TXT ON T (TXT);",
                   "COMMIT;"});
    }

    // Inserts one row with ID and one further column bound by the setter.
    template <typename Bind> void insert(int id, const QString &column, Bind bind)
    {
        Transaction tr(db(), "test", "tr");
        // The column name is spliced into the SQL text because only values can be bound; callers
        // pass fixed names of T. Columns not named stay NULL, and the unique index on TXT accepts
        // any number of NULLs, so rows without a text do not collide.
        Statement st(db(), tr, QStringLiteral("insert into T (ID, %1) values (:ID, :V)").arg(column));
        st.param("ID").setInteger(id);
        bind(st.param("V"));
        st.execute();
        tr.commit();
    }
};

TEST_P(FbStatement, TextsRoundTripUnchanged)
{
    // The texts must differ from each other, since TXT carries a unique index. QString() is a null
    // string on the Qt side and has to arrive as an empty text.
    const QStringList texts = {
        QStringLiteral("Müller-Lüdenscheidt GmbH & Co. KG, Straße Ä Ö Ü ß"),
        QStringLiteral("§ 4 Abs. 2, -18,5 °C"),
        QStringLiteral("O'Brien's \"Hof\""),
        QStringLiteral("'; drop table T; --"),
        QString(),
        QStringLiteral("1234567890123456789012345678901234567890123456789012345678901234567890"),
    };
    for (int i = 0; i < texts.size(); ++i)
        insert(i + 1, QStringLiteral("TXT"), [&](Param &p) { p.setString(texts[i]); });

    Transaction tr(db(), "test", "tr");
    Statement st(db(), tr, QStringLiteral("select ID, TXT from T order by ID"));
    st.execute();
    int n = 0;
    while (st.next()) {
        // Stops the test before texts[n] would be read past the end if the table held more rows
        // than were inserted.
        ASSERT_LT(n, texts.size());
        EXPECT_EQ(st.field("TXT").asString(), texts[n]) << "row " << n + 1;
        EXPECT_FALSE(st.field("TXT").isNull()) << "an empty text is no NULL";
        ++n;
    }
    EXPECT_EQ(n, texts.size());
    // the table is still there and holds exactly these rows
    Statement count(db(), tr, QStringLiteral("select count(*) from T"));
    EXPECT_EQ(count.scalar().toInt(), texts.size());
}

TEST_P(FbStatement, NumericsRoundTripExactlyAndNullsStayNull)
{
    struct Case {
        const char *column;
        qint64 x10000; // as the program holds it
    };
    // Each value fits the decimals of its column, so an exact return is possible: 999900 stands
    // for 99.99 in NUMERIC(4,2), and 99999990000 for 9999999.0 in NUMERIC(8,1). A detour through a
    // column with fewer decimals would lose digits.
    const Case cases[] = {
        {"N42", 999900}, {"N42", -999900}, {"N42", 1200}, {"N42", 100},
        {"N94", 12345678}, {"N94", -1}, {"N94", 99999999}, {"N94", 3},
        {"N81", 99999990000LL}, {"N81", -123450000}, {"N81", 1000},
    };
    int id = 0;
    for (const Case &c : cases) {
        ++id;
        insert(id, QString::fromLatin1(c.column), [&](Param &p) { p.setFixed(c.x10000); });
        Transaction tr(db(), "test", "tr");
        Statement st(db(), tr, QStringLiteral("select %1 from T where ID = :ID").arg(QString::fromLatin1(c.column)));
        st.param("ID").setInteger(id);
        st.execute();
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.field(0).asFixed(), c.x10000) << c.column;
        // The scale is given as a positive count of decimals, whereas the engine's own descriptors
        // carry it as a negative exponent.
        EXPECT_GT(st.field(0).info().scale, 0);
    }
    // NULL for every numeric column, and an unset parameter is NULL too
    insert(++id, QStringLiteral("N42"), [](Param &p) { p.setNull(); });
    Transaction tr(db(), "test", "tr");
    // The last insert named only ID and N42, so N42 is NULL because it was bound so, N94 and N81
    // because they were left out.
    Statement st(db(), tr, QStringLiteral("select N42, N94, N81 from T where ID = :ID"));
    st.param("ID").setInteger(id);
    st.execute();
    ASSERT_TRUE(st.next());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(st.field(i).isNull());
        EXPECT_FALSE(st.field(i).value().isValid());
    }
    // the scaled value of a numeric as another number of decimals
    Statement half(db(), tr, QStringLiteral("select cast(:V as NUMERIC(9,4)) from rdb$database"));
    half.param("V").setScaled(-12345, 4); // -1.2345
    half.execute();
    ASSERT_TRUE(half.next());
    // The stored -12345 with 4 decimals becomes -123.45 when cut to 2, which rounds to -123. Going
    // to 6 decimals multiplies by 100 instead and loses nothing.
    EXPECT_EQ(half.field(0).asScaled(2), -123) << "half away from zero";
    EXPECT_EQ(half.field(0).asScaled(6), -1234500);
    EXPECT_EQ(half.field(0).asString(), QStringLiteral("-1.2345"));
}

TEST_P(FbStatement, TypedValuesRoundTrip)
{
    const QDate d(2024, 2, 29);
    const QTime t(23, 59, 58, 123);
    // 1899-12-30 is day zero of TDateTime, so one second past midnight tests the smallest day
    // count together with a time part.
    const QDateTime ts(QDate(1899, 12, 30), QTime(0, 0, 1));
    Transaction tr(db(), "test", "tr");
    Statement ins(db(), tr,
                  QStringLiteral("insert into T (ID, BI, DBL, D, TM, TS, OK, CH) values (:ID, :BI, :DBL, :D, :TM, :TS, :OK, :CH)"));
    ins.param("ID").setInteger(1);
    // This is 2^53 + 1, the first whole number a double cannot hold; a conversion through double
    // on the way would return a neighbour.
    ins.param("BI").setBigInt(Q_INT64_C(9007199254740993));
    ins.param("DBL").setDouble(-0.1);
    ins.param("D").setDate(d);
    ins.param("TM").setTime(t);
    ins.param("TS").setTimestamp(ts);
    ins.param("OK").setBool(true);
    ins.param("CH").setString(QStringLiteral("äb"));
    ins.execute();
    EXPECT_EQ(ins.rowsAffected(), 1);
    // Read in the same transaction as the insert, so the row is visible without a commit.
    Statement sel(db(), tr, QStringLiteral("select BI, DBL, D, TM, TS, OK, CH from T where ID = ?"));
    sel.param(0).setInteger(1);
    sel.execute();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.field("BI").asBigInt(), Q_INT64_C(9007199254740993));
    EXPECT_EQ(sel.field("DBL").asDouble(), -0.1);
    EXPECT_EQ(sel.field("D").asDate(), d);
    EXPECT_EQ(sel.field("TM").asTime(), t);
    EXPECT_EQ(sel.field("TS").asDateTime(), ts);
    // Day zero plus one second is 1 of the 86400 seconds of a day.
    EXPECT_DOUBLE_EQ(sel.field("TS").asTDateTime().value(), 1.0 / 86400);
    EXPECT_EQ(sel.field("D").asTDateTime(), kv::TDateTime::fromDate(d));
    Statement back(db(), tr, QStringLiteral("select cast(:T as timestamp), cast(:Z as timestamp) from rdb$database"));
    // 02:30 on this day does not exist in Central European local time, where clocks jump from 2 to
    // 3. The value survives only if it is passed on as plain date and time, without a time zone
    // conversion.
    back.param("T").setTDateTime(kv::TDateTime::encode(2026, 3, 29, 2, 30, 0));
    // A default TDateTime is bound as NULL, which the check on field 1 below relies on.
    back.param("Z").setTDateTime(kv::TDateTime());
    back.execute();
    ASSERT_TRUE(back.next());
    EXPECT_EQ(back.field(0).asTDateTime(), kv::TDateTime::encode(2026, 3, 29, 2, 30, 0));
    EXPECT_TRUE(back.field(1).isNull());
    EXPECT_TRUE(sel.field("OK").asBool());
    EXPECT_EQ(sel.field("CH").asString(), QStringLiteral("äb")) << "CHAR padding removed";
    EXPECT_EQ(sel.column(0).type, FieldType::BigInt);
    EXPECT_EQ(sel.column(2).type, FieldType::Date);
    // The length counts characters as declared in CHAR(5), not the bytes that a multi-byte
    // character set reserves for them.
    EXPECT_EQ(sel.column(6).length, 5);
    EXPECT_EQ(sel.column(0).relation, QStringLiteral("T"));
    EXPECT_FALSE(sel.next());
}

TEST_P(FbStatement, BlobsOfNoBytesAndOfTenMegabytesRoundTrip)
{
    // 10485760 bytes are far more than one blob segment can carry, as its length is a 16-bit
    // number. Writing and reading must therefore both work piece by piece.
    QByteArray big(10 * 1024 * 1024, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7919) >> 3);
    const QString memo = QStringLiteral("Zeile 1 äöü §°\r\nZeile 2 'x'");
    insert(1, QStringLiteral("BIN"), [&](Param &p) { p.setBytes(QByteArray()); });
    insert(2, QStringLiteral("BIN"), [&](Param &p) { p.setBytes(big); });
    insert(3, QStringLiteral("MEMO"), [&](Param &p) { p.setString(memo); });
    Transaction tr(db(), "test", "tr");
    Statement st(db(), tr, QStringLiteral("select ID, BIN, MEMO from T order by ID"));
    st.execute();
    ASSERT_TRUE(st.next());
    // A blob without bytes is a value of its own and must not be confused with a missing one.
    EXPECT_FALSE(st.field("BIN").isNull());
    EXPECT_EQ(st.field("BIN").asBytes().size(), 0);
    ASSERT_TRUE(st.next());
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two arrays of ten megabytes.
    EXPECT_TRUE(st.field("BIN").asBytes() == big);
    // Row 2 was inserted with BIN alone, so its MEMO was never set.
    EXPECT_TRUE(st.field("MEMO").isNull());
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.field("MEMO").asString(), memo);
    EXPECT_EQ(st.field("MEMO").value().toString(), memo);
    EXPECT_TRUE(st.column(2).isTextBlob());
}

TEST_P(FbStatement, UniqueViolationsAreRecognisedByBothCodes)
{
    insert(1, QStringLiteral("TXT"), [](Param &p) { p.setString(QStringLiteral("a")); });
    struct Case {
        const char *what;
        int id;
        const char *txt;
        qint64 code;
    };
    // Each row breaks just one rule against the existing (1, 'a'): (1, 'b') repeats the key with a
    // new text, (2, 'a') repeats the text with a new key. The engine reports the two with
    // different codes, and isUniqueViolation has to accept both.
    const Case cases[] = {
        {"primary key", 1, "b", code::uniqueKeyViolation},
        {"unique index", 2, "a", code::noDup},
    };
    for (const Case &c : cases) {
        Transaction tr(db(), "test", "tr");
        Statement st(db(), tr, QStringLiteral("insert into T (ID, TXT) values (:ID, :TXT)"));
        st.param("ID").setInteger(c.id);
        st.param("TXT").setString(QString::fromLatin1(c.txt));
        try {
            st.execute();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Error &e) {
            EXPECT_TRUE(isUniqueViolation(e)) << c.what;
            EXPECT_TRUE(e.hasCode(c.code)) << c.what << ": " << e.message().toStdString();
            EXPECT_FALSE(e.message().isEmpty());
            // A broken constraint must not be taken for trouble with the connection.
            EXPECT_EQ(connectFailure(e), ConnectFailure::None);
        }
    }
}

TEST_P(FbStatement, NamedParametersRepeatQuoteAndIgnoreLiterals)
{
    Transaction tr(db(), "test", "tr");
    Statement st(db(), tr,
                 QStringLiteral("select cast(:A as integer) + cast(:a as integer) + cast(:\"b\" as integer), ':NOPARAM', \"ID\" /* :NOPE */ from T -- :NONE\n"
                                "where ID = :A or ID = ?"));
    // Unquoted names fold to upper case, so :A and :a are one parameter, while the quoted "b"
    // keeps its case. Colons inside literals and comments name nothing.
    EXPECT_EQ(st.paramNames(), (QStringList{"A", "b"}));
    // Places are counted, not names: three for A, one for b and one for the bare question mark.
    EXPECT_EQ(st.paramCount(), 5);
    EXPECT_THROW(st.param("NOPARAM"), Error);
    // One call fills all three places of A, at positions 0, 1 and 3. Position 2 belongs to b,
    // which leaves position 4 for the question mark.
    st.param("a").setInteger(2);
    st.param("b").setInteger(3);
    st.param(4).setInteger(5);
    // The row is committed by another transaction after st was prepared, but before it is
    // executed.
    insert(2, QStringLiteral("TXT"), [](Param &p) { p.setString(QStringLiteral("x")); });
    st.execute();
    ASSERT_TRUE(st.next());
    // 2 + 2 + 3, with A counted twice.
    EXPECT_EQ(st.field(0).asInteger(), 7);
    EXPECT_EQ(st.field(1).asString(), QStringLiteral(":NOPARAM"));
    EXPECT_FALSE(st.next());
}

TEST_P(FbStatement, PreparedStatementsAreKeptPerAttachment)
{
    Transaction tr(db(), "test", "tr");
    // SetUp has already run statements on this attachment; the counts below hold only from an
    // empty cache.
    db().clearStatementCache();
    const QString sql = QStringLiteral("select count(*) from T where ID > :ID");
    for (int i = 0; i < 3; ++i) {
        Statement st(db(), tr, sql);
        st.param("ID").setInteger(i);
        EXPECT_EQ(st.scalar().toInt(), 0);
    }
    // Each Statement went out of scope before the next began, so the same prepared statement
    // served all three rounds.
    EXPECT_EQ(db().cachedStatementCount(), 1);
    {
        // two at once need two prepared statements; both are kept afterwards
        Statement a(db(), tr, sql), b(db(), tr, sql);
        a.param("ID").setInteger(0);
        b.param("ID").setInteger(0);
        a.execute();
        b.execute();
        EXPECT_TRUE(a.next());
        EXPECT_TRUE(b.next());
    }
    EXPECT_EQ(db().cachedStatementCount(), 2);
    // Lowering the limit drops the surplus at once, without waiting for the next statement to be
    // returned.
    db().setStatementCacheLimit(1);
    EXPECT_EQ(db().cachedStatementCount(), 1);
}

TEST_P(FbStatement, ProceduresSelectableAndExecutable)
{
    Transaction tr(db(), "test", "tr");
    // The bodies contain semicolons, so the terminator is changed around them. The final COMMIT
    // makes the procedures available before statements that call them are prepared.
    runScript(db(), tr,
              {"SET TERM ^;",
               "CREATE PROCEDURE P_ROWS (N INTEGER, T VARCHAR(20)) RETURNS (I INTEGER, S VARCHAR(40)) AS",
               "BEGIN",
               "  I = 0;",
               "  WHILE (I < N) DO BEGIN I = I + 1; S = T || I; SUSPEND; END",
               "END^",
               "CREATE PROCEDURE P_ADD (A BIGINT, B BIGINT) RETURNS (S BIGINT) AS",
               "BEGIN S = A + B; END^",
               "SET TERM ;^",
               "COMMIT;"});
    Statement sel(db(), tr, selectProcedureSql(QStringLiteral("P_ROWS"), 2));
    sel.param(0).setInteger(3);
    sel.param(1).setString(QStringLiteral("ä"));
    sel.execute();
    QStringList got;
    while (sel.next())
        got << sel.field("S").asString();
    // Each SUSPEND hands out one row, with S made from the text and the running number.
    EXPECT_EQ(got, (QStringList{"ä1", "ä2", "ä3"}));

    Statement ex(db(), tr, executeProcedureSql(QStringLiteral("P_ADD"), 2));
    // Beyond the 32-bit range, so a parameter or result narrowed to an integer would show in the
    // sum.
    ex.param(0).setBigInt(Q_INT64_C(4000000000));
    ex.param(1).setBigInt(1);
    ex.execute();
    // An executed procedure gives its output values as a single row: next succeeds once and then
    // ends.
    ASSERT_TRUE(ex.next());
    EXPECT_EQ(ex.field("S").asBigInt(), Q_INT64_C(4000000001));
    EXPECT_FALSE(ex.next());
    // A procedure name cannot be bound as a parameter and becomes part of the SQL text, so
    // anything that is no plain name is refused while the text is built.
    EXPECT_THROW(selectProcedureSql(QStringLiteral("P; drop table T"), 0), Error);
}

TEST_P(FbStatement, GeneratorsAndConnectionNumber)
{
    Transaction tr(db(), "test", "tr");
    runScript(db(), tr, {"CREATE GENERATOR G_T;", "COMMIT;"});
    // A new generator stands at 0 and the default step is 1. The following calls add 10 under a
    // lower-case name, giving 11, and then 0, which reads the value without moving it.
    EXPECT_EQ(db().genId(QStringLiteral("G_T")), 1);
    EXPECT_EQ(db().genId(QStringLiteral("g_t"), 10), 11);
    EXPECT_EQ(db().genId(QStringLiteral("G_T"), 0), 11);
    // The generator name also goes into the SQL text and is held to the same rule as a procedure
    // name.
    EXPECT_THROW(db().genId(QStringLiteral("G_T, 1) from rdb$database; --")), Error);
    const qint64 id = db().connectionId();
    EXPECT_GT(id, 0);
    Statement st(db(), tr, QStringLiteral("select current_connection from rdb$database"));
    st.execute();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.column(0).type, FieldType::BigInt);
    EXPECT_EQ(st.field(0).asBigInt(), id);
}

// A cancel from another thread (a job stopped at the program's end) is taken by whichever call
// into the engine comes next, one that reads a new statement's description too: the statement
// fails with an error, nothing reads a description that is missing, and the attachment goes on.
TEST_P(FbStatement, ACancelFromAnotherThreadFailsAStatementBeingPreparedCleanly)
{
    if (GetParam() == kvtest::FbMode::Server)
        GTEST_SKIP() << "a stream of cancels ends a remote connection; the job that cancels runs on a database of this machine only";
    Transaction tr(db(), "test", "tr");
    std::atomic<bool> done{false};
    // Cancels are sent without pause while the main thread prepares and runs, so they can land in
    // any of its engine calls.
    std::thread canceller([&] {
        while (!done)
            cancelOperation(db());
    });
    int ran = 0, failed = 0;
    for (int i = 0; i < 4000; ++i) {
        try {
            // a text of its own each time: prepared anew, not taken from the cache
            Statement q(db(), tr, QStringLiteral("select %1 from RDB$DATABASE").arg(i));
            EXPECT_EQ(q.scalar().toInt(), i);
            ++ran;
        } catch (const Error &) {
            // Which rounds fail depends on timing, so only the sum of both counters is checked,
            // not their shares.
            ++failed;
        }
    }
    // The flag has to be set before the join, as the canceller loops until it sees it. After the
    // join no new cancel can arise.
    done = true;
    canceller.join();
    EXPECT_EQ(ran + failed, 4000);
    // a cancel still pending is taken by the next call alone
    bool again = false;
    // Two tries are enough: the first may use up one leftover cancel, the second must then
    // succeed.
    for (int tries = 0; tries < 2 && !again; ++tries) {
        try {
            // The transaction is created inside the try, because its start may be the call that
            // meets the leftover cancel.
            Transaction t(db(), "test", "t");
            again = Statement(db(), t, QStringLiteral("select 1 from RDB$DATABASE")).scalar().toInt() == 1;
        } catch (const Error &) {
        }
    }
    EXPECT_TRUE(again);
}


// A call no cancel reaches is ended by closing its connection (the program's end does so to a
// job that outlasts its cancels): the call fails at once, here one waiting for a row another
// transaction holds, and the engine lets the attachment go, so that the database can be dropped.
TEST_P(FbStatement, AnAbortFromAnotherThreadEndsACallAndLetsTheDatabaseGo)
{
    {
        Transaction t(db(), "test", "t");
        runScript(db(), t, {"CREATE TABLE T_HELD(ID INTEGER NOT NULL PRIMARY KEY, V INTEGER);", "COMMIT;",
                            "INSERT INTO T_HELD(ID, V) VALUES (1, 0);", "COMMIT;"});
    }
    Transaction hold(db(), "test", "hold");
    // The update is left uncommitted, so this transaction keeps the row locked until the rollback
    // at the end.
    Statement(db(), hold, QStringLiteral("update T_HELD set V = 1 where ID = 1")).execute();
    Database other;
    fb().configure(other);
    other.open();
    // Fetched now, since later the connection is busy in the other thread and after that closed.
    const qint64 otherId = other.connectionId();
    std::atomic<int> outcome{0}; // 1 ran, 2 failed
    std::thread waiter([&] {
        try {
            Transaction t(other, "test", "t"); // waits without a bound
            Statement(other, t, QStringLiteral("update T_HELD set V = 2 where ID = 1")).execute();
            outcome = 1;
        } catch (const Error &) {
            outcome = 2;
        }
    });
    // Each query opens a new transaction, because the monitoring tables show a snapshot that stays
    // fixed within one transaction; polling in a single one would repeat the first answer.
    const auto monitored = [&](const QString &sql) {
        Transaction t(db(), "test", "mon");
        Statement q(db(), t, sql.arg(otherId));
        return q.scalar().toInt();
    };
    // the other's update waits for the row
    for (int i = 0; i < 6000 && monitored(QStringLiteral("select count(*) from MON$STATEMENTS where MON$ATTACHMENT_ID = %1 "
                                                        "and MON$STATE = 1 and MON$SQL_TEXT starting 'update T_HELD'")) == 0;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Comes only after the wait above has seen the update active, so the abort meets a call that
    // is blocked in the engine. That wait is bounded: 6000 rounds of 10 ms, about a minute.
    abortOperation(other);
    // The row is still locked here, so this join returns only if the abort really ended the call.
    waiter.join();
    EXPECT_EQ(outcome, 2);
    try {
        other.close();
    } catch (const Error &) {
        // its connection is gone
    }
    // gone while the row is still held: nothing but the abort ended it
    int left = 1;
    // The engine may notice the lost connection with some delay, so its entry is polled instead of
    // being checked once.
    for (int i = 0; i < 6000 && left > 0; ++i) {
        left = monitored(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID = %1"));
        if (left > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(left, 0);
    hold.rollback();
}

} // namespace

// The tests below belong to the same suite. GoogleTest expands parameterised tests at program
// start, so they are not left out by standing after this line.
KV_FB_INSTANTIATE(FbStatement);

namespace {

TEST_P(FbStatement, LongTextsRoundTripUpToTheParameterLimit)
{
    // under lc_ctype UTF8 a text parameter carries at most 32765 / 4 characters
    Transaction tr(db(), "test", "tr");
    runScript(db(), tr, {"CREATE TABLE L (ID INTEGER, S VARCHAR(10000));", "COMMIT;"});
    // 32765 / 4 gives 8191 whole characters. The three characters take 1, 2 and 3 bytes in UTF-8,
    // so the same count means 8191, 16382 and 24573 bytes; the limit goes by characters, whatever
    // their width.
    for (const QString &text : {QString(8191, QLatin1Char('a')), QString(8191, QChar(0x00E4)), QString(8191, QChar(0x20AC))}) {
        Statement ins(db(), tr, QStringLiteral("insert into L (ID, S) values (1, :S)"));
        ins.param("S").setString(text);
        ins.execute();
        Statement sel(db(), tr, QStringLiteral("select S from L"));
        EXPECT_EQ(sel.scalar().toString(), text);
        // Empties the table, so that the next round's select finds only its own row.
        Statement del(db(), tr, QStringLiteral("delete from L"));
        del.execute();
    }
    Statement tooLong(db(), tr, QStringLiteral("insert into L (ID, S) values (1, :S)"));
    // One character more would need 32768 bytes at four each. The column takes 10000 characters,
    // so the error comes from the parameter's limit and not from the column.
    tooLong.param("S").setString(QString(8192, QLatin1Char('a')));
    EXPECT_THROW(tooLong.execute(), Error);
}

} // namespace

namespace {

// The generic access the dataset layer uses: a variant in, the column's variant out.
TEST_P(FbStatement, VariantsBindAndReadByColumnType)
{
    struct Case {
        const char *column;
        QVariant in;
        QVariant out;
    };
    // The column decides the type that comes back, not the variant that went in: 42 bound to TXT
    // returns as the text "42", and the text "77" bound to BI as the number 77.
    const Case cases[] = {
        {"BI", QVariant(qint64(-5)), QVariant(qint64(-5))},
        {"N94", QVariant(1.5), QVariant(1.5)},
        {"DBL", QVariant(2.25), QVariant(2.25)},
        {"D", QVariant(QDate(2000, 1, 2)), QVariant(QDate(2000, 1, 2))},
        {"TM", QVariant(QTime(1, 2, 3)), QVariant(QTime(1, 2, 3))},
        {"TS", QVariant(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6))), QVariant(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)))},
        {"TXT", QVariant(QStringLiteral("äöü")), QVariant(QStringLiteral("äöü"))},
        {"TXT", QVariant(42), QVariant(QStringLiteral("42"))},
        {"BI", QVariant(QStringLiteral("77")), QVariant(qint64(77))},
        {"MEMO", QVariant(QStringLiteral("m")), QVariant(QStringLiteral("m"))},
        {"BIN", QVariant(QByteArray("\0\1\2", 3)), QVariant(QByteArray("\0\1\2", 3))},
        {"OK", QVariant(false), QVariant(false)},
        {"TXT", QVariant(), QVariant()},
    };
    int id = 0;
    for (const Case &c : cases) {
        ++id;
        insert(id, QString::fromLatin1(c.column), [&](Param &p) {
            p.setValue(c.in);
            // The parameter returns the variant as it was given, before any conversion to the
            // column's type.
            EXPECT_EQ(p.value(), c.in.isValid() ? c.in : QVariant()) << c.column;
        });
        Transaction tr(db(), "test", "tr");
        Statement st(db(), tr, QStringLiteral("select %1 from T where ID = :ID").arg(QString::fromLatin1(c.column)));
        st.param("ID").setInteger(id);
        st.execute();
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.field(0).value(), c.out) << c.column << " case " << id;
        // An invalid variant and NULL stand for each other in both directions.
        EXPECT_EQ(st.field(0).isNull(), !c.out.isValid());
    }
}

} // namespace
