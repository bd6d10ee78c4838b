// Statement rows as JSON members, on a real database.
#include "httpserver/hvsFIBJSON.h"
#include "httpserver/hvs_json.h"
#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "support/fb_database.h"

namespace fb = kv::fb;

namespace {

class FibJson : public kvtest::FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        tr_ = std::make_unique<fb::Transaction>(db(), "test", "tr");
        // The table is committed before the inserts because Firebird lets statements use a new
        // table only after that commit. Row 7 fills each column; row 8 has only an empty blob and
        // NULL in the rest.
        fb::runScript(db(), *tr_,
                      {"create table T (ID integer, N smallint, B bigint, W numeric(9,4), P numeric(4,2), "
                       "F double precision, D date, Z timestamp, U time, S varchar(20), C char(3), M blob sub_type text);",
                       "commit;",
                       "insert into T values (7, -2, 9000000000, 12.5, -3.25, 0.123456, '2017-04-21', "
                       "'2017-04-21 14:05:09', '08:30:00', 'a\"b\\c', 'x', 'Zeile 1' || ascii_char(13) || ascii_char(10) || 'Zeile 2');",
                       "insert into T (ID, M) values (8, '');",
                       "commit;"});
    }
    // The transaction was opened on the base class's database, so it has to end before the base
    // takes that database down.
    void TearDown() override
    {
        tr_.reset();
        FbTest::TearDown();
    }
    // Hands over a statement that has not been executed, so the tested function has to open it
    // itself and, as checked below, close it again. The flag chooses between an array of rows and
    // a single row.
    std::string json(const QString &sql, bool rows)
    {
        ThvsJSONObject o;
        fb::Statement st(db(), *tr_, sql);
        if (rows)
            EXPECT_GE(hvsFIBJSON::RowsToJSON(o, st, QStringLiteral("Tabelle")), 0);
        else
            hvsFIBJSON::QueryToJSON(o, st);
        EXPECT_FALSE(st.isOpen());
        return o.ToStream().toStdString();
    }
    std::unique_ptr<fb::Transaction> tr_;
};

// The double 0.123456 comes out rounded to four decimals as 0.1235, while the numeric 12.5 gets no
// trailing zeros. The char(3) column loses its padding, and the blob is split at its line break
// into an array of two strings. A column alias becomes the member name.
TEST_P(FibJson, EachColumnTypeByItsRule)
{
    EXPECT_EQ(json(QStringLiteral("select * from T where ID = 7"), false),
              std::string("{\"ID\":7,\"N\":-2,\"B\":9000000000,\"W\":12.5,\"P\":-3.25,\"F\":0.1235,\"D\":\"21.04.17\","
                         "\"Z\":\"21.04.17 14:05:09\",\"U\":\"08:30:00\",\"S\":\"a\\\"b\\\\c\",\"C\":\"x\","
                         "\"M\":[\"Zeile 1\",\"Zeile 2\"]}"));
    // NULL columns are null members, an empty blob adds nothing
    EXPECT_EQ(json(QStringLiteral("select ID, W, D, M, S as TEXT from T where ID = 8"), false),
              std::string("{\"ID\":8,\"W\":null,\"D\":null,\"TEXT\":null}"));
}

// The two functions differ on an empty result: a single row still yields each selected column as
// null, while the row list returns 0 and adds no member, not even an empty array.
TEST_P(FibJson, NoRowGivesNullMembersOrNoArray)
{
    EXPECT_EQ(json(QStringLiteral("select ID, S from T where ID = 0"), false), std::string("{\"ID\":null,\"S\":null}"));
    ThvsJSONObject o;
    fb::Statement st(db(), *tr_, QStringLiteral("select ID from T where ID = 0"));
    EXPECT_EQ(hvsFIBJSON::RowsToJSON(o, st, QStringLiteral("Tabelle")), 0);
    EXPECT_EQ(o.ToStream(), QByteArray("{}"));
}

TEST_P(FibJson, RowsBecomeObjectsOfTheArray)
{
    EXPECT_EQ(json(QStringLiteral("select ID, N from T order by ID"), true),
              std::string("{\"Tabelle\":[{\"ID\":7,\"N\":-2},{\"ID\":8,\"N\":null}]}"));
    // an open statement is read from its current row on and stays open
    fb::Statement st(db(), *tr_, QStringLiteral("select ID from T order by ID"));
    st.execute();
    // Puts the statement on row 7 before either function sees it.
    ASSERT_TRUE(st.next());
    ThvsJSONObject first;
    hvsFIBJSON::QueryToJSON(first, st);
    EXPECT_EQ(first.ToStream(), QByteArray("{\"ID\":7}"));
    ThvsJSONObject rest;
    // Row 7 has already gone into the first object, so only row 8 is left and the count is 1.
    EXPECT_EQ(hvsFIBJSON::RowsToJSON(rest, st, QStringLiteral("R")), 1);
    EXPECT_EQ(rest.ToStream(), QByteArray("{\"R\":[{\"ID\":8}]}"));
}

KV_FB_INSTANTIATE(FibJson);

} // namespace
