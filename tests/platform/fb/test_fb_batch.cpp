// Rows sent in blocks against a real database, on the embedded engine and on the server alike:
// what arrives must be what single inserts would have written, and a failing row is named.
#include "support/fb_database.h"

#include "platform/fb/kv_fb_batch.h"
#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_transaction.h"

using namespace kv::fb;

namespace {

constexpr int kRows = 123; // not a whole number of blocks: the last one is sent by flush

// Each parameter is named like its column, which lets bindRow address both values and NULLs by
// column name.
const QString kInsert = QStringLiteral(
    "insert into T (ID, TXT, CH, N94, BI, DBL, D, TS, MEMO, BIN, OK) "
    "values (:ID, :TXT, :CH, :N94, :BI, :DBL, :D, :TS, :MEMO, :BIN, :OK)");

// Cycles through quotes, SQL fragments, umlauts with parameter-like marks, and a null string, then
// appends the row number. Row 5 gives "'; drop table T; --5", row 7 just "7". The longest result
// stays well below the 40 characters of TXT.
QString textOf(int i)
{
    static const QStringList texts = {QStringLiteral("O'Brien's \"Hof\""), QStringLiteral("'; drop table T; --"),
                                      QStringLiteral("Müller ß §° :ID ?"), QString()};
    return texts[i % texts.size()] + QString::number(i);
}

// The length cycles through 0 to 4000 bytes: row 7 gives 2000 bytes of value 7, row 5 an empty
// array, which must come back as empty. Row numbers up to 123 fit a char, signed or not.
QByteArray bytesOf(int i) { return QByteArray(i % 5 * 1000, char(i)); }

class FbBatch : public kvtest::FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(kvtest::FbTest);
        Transaction tr(db(), "test", "tr");
        // The trigger body contains semicolons, so the script switches its terminator to ^ around
        // it. The trigger draws from the generator only when ID is NULL, so an insert that names
        // just NAME is numbered by the database.
        runScript(db(), tr,
                  {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(40), CH CHAR(5), N94 NUMERIC(9,4),",
                   "  BI BIGINT, DBL DOUBLE PRECISION, D DATE, TS TIMESTAMP, MEMO BLOB SUB_TYPE TEXT,",
                   "  BIN BLOB SUB_TYPE 0, OK BOOLEAN);",
                   "CREATE GENERATOR G_T;",
                   "CREATE TABLE G (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20));",
                   "SET TERM ^ ;",
                   "CREATE TRIGGER G_BI FOR G BEFORE INSERT AS BEGIN",
                   "  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G_T, 1); END^",
                   "SET TERM ; ^",
                   "COMMIT;"});
    }

    // Row i: every seventh row NULL in each nullable column, the rest varying by i.
    static void bindRow(Batch &b, int i)
    {
        // The key is bound before the NULL branch because it may not be NULL. Parameters keep
        // their values from row to row, so both branches must set every other one, or a row would
        // inherit data from the row before.
        b.param("ID").setInteger(i);
        if (i % 7 == 3) {
            for (const char *n : {"TXT", "CH", "N94", "BI", "DBL", "D", "TS", "MEMO", "BIN", "OK"})
                b.param(n).setNull();
            return;
        }
        b.param("TXT").setString(textOf(i));
        b.param("CH").setString(QStringLiteral("ä%1").arg(i % 100));
        // Starts negative and changes sign on the way: row 40 gives -6200, row 41 gives 6145.
        b.param("N94").setFixed(qint64(i) * 12345 - 500000);
        // Outgrows 32 bits early: row 4 is already 4000000028.
        b.param("BI").setBigInt(qint64(i) * 1000000007LL);
        b.param("DBL").setDouble(i / 7.0);
        b.param("D").setDate(QDate(2024, 1, 1).addDays(i));
        // The base lies one millisecond before midnight on a leap day, so row 1 already rolls over
        // to 1 March, 00:00:00.999.
        b.param("TS").setTimestamp(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)).addSecs(i));
        b.param("MEMO").setString(QStringLiteral("Zeile 1 'x'\r\nZeile %1 äöü").arg(i));
        b.param("BIN").setBytes(bytesOf(i));
        b.param("OK").setBool(i % 2 == 0);
    }

    // Counts inside the caller's transaction, so rows it has written but not committed are
    // included.
    int count(Transaction &tr, const QString &table = QStringLiteral("T"))
    {
        Statement q(db(), tr, QStringLiteral("select count(*) from ") + table);
        return q.scalar().toInt();
    }
};

TEST_P(FbBatch, RowsOfEveryTypeArriveAsSingleInsertsWouldWriteThem)
{
    Transaction tr(db(), "test", "tr");
    {
        Batch b(db(), tr, kInsert);
        EXPECT_GT(b.rowsPerBlock(), 1) << "the rows go in blocks";
        // A block smaller than the row count guarantees that the rows need more than one send.
        EXPECT_LT(b.rowsPerBlock(), kRows);
        for (int i = 1; i <= kRows; ++i) {
            bindRow(b, i);
            b.add();
        }
        b.flush();
        EXPECT_EQ(b.rowsAdded(), kRows);
    }
    tr.commit();

    Transaction rd(db(), "test", "rd");
    Statement q(db(), rd, QStringLiteral("select * from T order by ID"));
    q.execute();
    int i = 0;
    while (q.next()) {
        ++i;
        SCOPED_TRACE(i);
        // Comparing the key with a running counter catches a lost, doubled or misplaced row at
        // once; the check after the loop catches rows missing at the end.
        ASSERT_EQ(q.field("ID").asInteger(), i);
        if (i % 7 == 3) {
            for (const char *n : {"TXT", "CH", "N94", "BI", "DBL", "D", "TS", "MEMO", "BIN", "OK"})
                EXPECT_TRUE(q.field(QLatin1String(n)).isNull()) << n;
            continue;
        }
        EXPECT_EQ(q.field("TXT").asString(), textOf(i));
        EXPECT_FALSE(q.field("TXT").isNull()) << "an empty text stays no NULL";
        EXPECT_EQ(q.field("CH").asString(), QStringLiteral("ä%1").arg(i % 100));
        EXPECT_EQ(q.field("N94").asFixed(), qint64(i) * 12345 - 500000);
        EXPECT_EQ(q.field("BI").asBigInt(), qint64(i) * 1000000007LL);
        // Exact equality is intended: a double must come back bit for bit, even for a value like
        // 1/7 that has no finite binary form.
        EXPECT_EQ(q.field("DBL").asDouble(), i / 7.0);
        EXPECT_EQ(q.field("D").asDate(), QDate(2024, 1, 1).addDays(i));
        EXPECT_EQ(q.field("TS").asDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)).addSecs(i));
        EXPECT_EQ(q.field("MEMO").asString(), QStringLiteral("Zeile 1 'x'\r\nZeile %1 äöü").arg(i));
        EXPECT_TRUE(q.field("BIN").asBytes() == bytesOf(i));
        EXPECT_EQ(q.field("OK").asBool(), i % 2 == 0);
    }
    EXPECT_EQ(i, kRows);
}

// A bad row in the first block, amid a later one, and in the last block that flush sends: the
// rows before it are written, none after it, and the error names it with the engine's message.
TEST_P(FbBatch, AFailingRowIsNamedAndTheRowsBeforeItStay)
{
    struct Case {
        const char *what;
        // Must be above 1, since the duplicate cases reuse key 1, which an earlier row has to have
        // taken.
        int bad;       // 1-based row that fails
        bool tooLong;  // else a duplicate key
    };
    const Case cases[] = {
        {"first block, duplicate key", 2, false},
        {"amid a block, text too long", 77, true},
        {"last block, duplicate key", 121, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Transaction tr(db(), "test", "tr");
        Batch b(db(), tr, kInsert);
        // Stays -1 if nothing is thrown, which matches no case and so fails the check below.
        qint64 failed = -1;
        QString message;
        try {
            // Blocks go out while rows are being added and the remainder with flush, so both calls
            // belong inside the try.
            for (int i = 1; i <= kRows; ++i) {
                bindRow(b, i);
                // The bad value has to follow bindRow, which would otherwise overwrite it. 41
                // characters are one too many for TXT.
                if (i == c.bad && c.tooLong)
                    b.param("TXT").setString(QString(41, QLatin1Char('x')));
                if (i == c.bad && !c.tooLong)
                    b.param("ID").setInteger(1);
                b.add();
            }
            b.flush();
        } catch (const BatchError &e) {
            failed = e.row();
            message = e.message();
            EXPECT_EQ(isUniqueViolation(e), !c.tooLong) << message.toStdString();
        }
        // For bad row 77 the error must say 76, and 76 is also the number of rows that stay.
        EXPECT_EQ(failed, c.bad - 1) << "0-based row of the failure";
        EXPECT_FALSE(message.isEmpty());
        EXPECT_EQ(count(tr), c.bad - 1) << "the rows before the failing one are written";
        Statement last(db(), tr, QStringLiteral("select max(ID) from T"));
        // Together with the count this pins down the exact rows: 76 distinct positive keys with a
        // maximum of 76 can only be 1 to 76.
        EXPECT_EQ(last.scalar().toInt(), c.bad - 1);
        // Empties T again, because the next case starts over with key 1.
        tr.rollback();
    }
}

TEST_P(FbBatch, TriggersAndGeneratorsNumberTheRowsInTheirOrder)
{
    Transaction tr(db(), "test", "tr");
    {
        // The inner scope matters: the query below runs only after the batch has ended and sent
        // its last rows.
        Batch b(db(), tr, QStringLiteral("insert into G (NAME) values (?)"));
        for (int i = 1; i <= kRows; ++i) {
            b.param(0).setString(QStringLiteral("n%1").arg(i));
            b.add();
        }
        // the rest goes when the batch ends
    }
    Statement q(db(), tr, QStringLiteral("select ID, NAME from G order by ID"));
    q.execute();
    int i = 0;
    while (q.next()) {
        ++i;
        EXPECT_EQ(q.field(0).asInteger(), i);
        EXPECT_EQ(q.field(1).asString(), QStringLiteral("n%1").arg(i));
    }
    EXPECT_EQ(i, kRows);
}

TEST_P(FbBatch, ParametersKeepTheirValuesAndUpdatesBatchToo)
{
    Transaction tr(db(), "test", "tr");
    {
        Batch ins(db(), tr, QStringLiteral("insert into T (ID, TXT) values (:ID, :TXT)"));
        // Bound once before the loop; all 123 rows must still receive it, although only ID is set
        // again.
        ins.param("TXT").setString(QStringLiteral("gleich"));
        for (int i = 1; i <= kRows; ++i) {
            ins.param("ID").setInteger(i);
            ins.add();
        }
        // The updates need every row in place, so the inserts are sent out before the second batch
        // starts.
        ins.flush();
        Batch upd(db(), tr, QStringLiteral("update T set TXT = :TXT || ID where ID = :ID"));
        for (int i = 1; i <= kRows; i += 2) {
            upd.param("ID").setInteger(i);
            upd.param("TXT").setString(QStringLiteral("u"));
            upd.add();
        }
    }
    Statement same(db(), tr, QStringLiteral("select count(*) from T where TXT = 'gleich'"));
    // The loop updates the odd keys, 62 of 123, which leaves 61 even ones untouched; integer
    // division gives the same 61.
    EXPECT_EQ(same.scalar().toInt(), kRows / 2);
    Statement changed(db(), tr, QStringLiteral("select TXT from T where ID = 121"));
    EXPECT_EQ(changed.scalar().toString(), QStringLiteral("u121"));
}

TEST_P(FbBatch, SelectsAndReturningAreRefused)
{
    Transaction tr(db(), "test", "tr");
    // Both statements would hand rows back to the caller. The refusal comes from the constructor,
    // before any parameter is bound or row added.
    for (const char *sql : {"select ID from T where ID = ?", "insert into G (NAME) values (?) returning ID"})
        EXPECT_THROW(Batch(db(), tr, QString::fromLatin1(sql)), Error) << sql;
}

// Parameterized tests run only once they are instantiated, so without this line none of the cases
// above would execute.
KV_FB_INSTANTIATE(FbBatch);

} // namespace
