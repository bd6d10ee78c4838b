// The query dataset on a real database: rows copied in, typed fields, read-only, parameters,
// master/detail reload and the settings checks.
#include "support/fb_database.h"

#include "database/data/hvsFIBQuery.h"
#include "platform/data/kv_datasource.h"
#include "platform/fb/kv_fb_script.h"

using namespace kv::fb;

namespace {

class QueryDataSetTest : public kvtest::FbTest {
protected:
    void SetUp() override
    {
        FbTest::SetUp();
        Transaction ddl(db());
        runScript(db(), ddl, {
            "CREATE TABLE KOPF (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30));",
            "CREATE TABLE POS (ID INTEGER NOT NULL PRIMARY KEY, KOPF INTEGER, WERT NUMERIC(15,4), DATUM DATE, TXT CHAR(5));",
            "COMMIT;",
            "INSERT INTO KOPF VALUES (1, 'eins');",
            "INSERT INTO KOPF VALUES (2, 'zwei');",
            "INSERT INTO POS VALUES (10, 1, 1.2345, '2017-06-03', 'ab');",
            "INSERT INTO POS VALUES (11, 1, NULL, NULL, NULL);",
            "INSERT INTO POS VALUES (12, 2, -7.5, '2020-02-29', 'x');",
            "COMMIT;"});
        tr = std::make_unique<Transaction>(db());
        q.SetDatabase(&db());
        q.SetTransaction(tr.get());
    }
    void TearDown() override
    {
        q.Close();
        tr.reset();
        FbTest::TearDown();
    }
    std::unique_ptr<Transaction> tr;
    ThvsFIBQuery q;
};

TEST_P(QueryDataSetTest, OpeningCopiesTheRowsWithTypedFields)
{
    q.SetSQL("select ID, WERT, DATUM, TXT from POS order by ID");
    int rowsInAfterOpen = -1, posts = 0;
    q.AfterOpen = [&](TDataSet &ds) { rowsInAfterOpen = ds.RecordCount(); };
    q.BeforePost = [&](TDataSet &) { ++posts; };
    EXPECT_FALSE(tr->active());
    q.Open();
    EXPECT_TRUE(tr->active()) << "an inactive transaction is started and left active";
    EXPECT_EQ(rowsInAfterOpen, 0);
    EXPECT_EQ(posts, 0) << "the post handlers stay out of the copy";
    ASSERT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_EQ(q.FieldByName("WERT")->DataType(), ftFixed);
    EXPECT_EQ(q.FieldByName("WERT")->AsFixed().raw(), 12345);
    EXPECT_EQ(q.FieldByName("DATUM")->AsDate(), QDate(2017, 6, 3));
    EXPECT_EQ(q.FieldByName("TXT")->AsString(), "ab");
    q.Next();
    EXPECT_TRUE(q.FieldByName("WERT")->IsNull());
    EXPECT_TRUE(q.FieldByName("DATUM")->IsNull());
    // Sort and filter work on the copy.
    q.SetSortedField("WERT");
    q.First();
    EXPECT_EQ(q.FieldByName("ID")->AsInteger(), 11);
    q.Close();
    EXPECT_EQ(q.FieldCount(), 1) << "default fields go with the close, RecId stays";
}

// Rows read are no user's inserts: a window's insert guard, new-record defaults, change handlers
// and required marks (a select may well give NULL there) are for the rows the user adds.
TEST_P(QueryDataSetTest, LoadedRowsPassNeitherInsertHandlersNorChecks)
{
    q.SetSQL("select ID, TXT from POS order by ID");
    q.AddField("ID", ftInteger);
    TField *txt = q.AddField("TXT", ftString, 5);
    txt->Required = true;
    int handlers = 0;
    q.BeforeInsert = [&](TDataSet &) { ++handlers; throw kv::EAbort(); };
    q.AfterInsert = q.OnNewRecord = [&](TDataSet &) { ++handlers; };
    txt->OnChange = [&](TField &) { ++handlers; };
    q.Open();
    EXPECT_EQ(handlers, 0);
    ASSERT_EQ(q.RecordCount(), 3);
    for (int id : {10, 11, 12}) {
        EXPECT_EQ(q.FieldByName("ID")->AsInteger(), id);
        EXPECT_EQ(q.RecIdField()->AsInteger(), id - 9) << "record identities in reading order";
        q.Next();
    }
    q.Last();
    EXPECT_EQ(txt->AsString(), "x");
}

TEST_P(QueryDataSetTest, ReadOnlyRefusesChangesUntilCleared)
{
    q.SetSQL("select * from KOPF");
    q.Open();
    EXPECT_THROW(q.Edit(), EDatabaseError);
    EXPECT_THROW(q.Append(), EDatabaseError);
    EXPECT_THROW(q.Delete(), EDatabaseError);
    q.ReadOnly = false;
    q.Edit();
    q.FieldByName("NAME")->SetAsString("neu");
    q.Post();
    q.Delete();
    EXPECT_EQ(q.RecordCount(), 1);
    Statement check(db(), *tr, "select count(*) from KOPF where NAME='eins'");
    EXPECT_EQ(check.scalar().toInt(), 1) << "changes stay in memory";
}

TEST_P(QueryDataSetTest, SettingsAreCheckedBeforeTheServer)
{
    struct Case { const char *what; std::function<void(ThvsFIBQuery &)> spoil; QString message; };
    const Case cases[] = {
        {"database", [](ThvsFIBQuery &x) { x.SetDatabase(nullptr); }, "Database leer"},
        {"transaction", [](ThvsFIBQuery &x) { x.SetTransaction(nullptr); }, "Transaktion leer"},
        {"sql", [](ThvsFIBQuery &x) { x.SetSQL("  "); }, "SQL-Anweisung leer"},
    };
    for (const Case &c : cases) {
        ThvsFIBQuery x;
        x.SetDatabase(&db());
        x.SetTransaction(tr.get());
        x.SetSQL("select * from KOPF");
        c.spoil(x);
        try {
            x.Open();
            ADD_FAILURE() << c.what;
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_FALSE(x.Active());
    }
    EXPECT_FALSE(tr->active()) << "nothing reached the server";
}

TEST_P(QueryDataSetTest, ParametersAndTheSameTextAgain)
{
    q.SetSQL("select ID from POS where KOPF = :KOPF order by ID");
    q.Params().ParamByName("kopf").SetAsInteger(1);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    q.SetSQL(q.SQL());
    EXPECT_FALSE(q.Active()) << "assigning the same text still closes";
    q.Params().ParamByName("KOPF").SetAsInteger(2);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("ID")->AsInteger(), 12);
}

// One statement describes the columns and reads the rows: each open takes the text as it
// stands then, so that a new text brings its own fields and the same text fresh ones.
TEST_P(QueryDataSetTest, EveryOpenMakesTheFieldsOfTheTextItRuns)
{
    struct Step {
        const char *sql;
        std::vector<std::pair<const char *, TFieldType>> fields;
        int rows;
    };
    const Step steps[] = {
        {"select ID, TXT from POS order by ID", {{"ID", ftInteger}, {"TXT", ftString}}, 3},
        {"select ID, WERT as TXT, DATUM from POS where WERT is not null", {{"ID", ftInteger}, {"TXT", ftFixed}, {"DATUM", ftDate}}, 2},
        {"select ID, TXT from POS order by ID", {{"ID", ftInteger}, {"TXT", ftString}}, 3},
        {"select NAME from KOPF", {{"NAME", ftString}}, 2},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.sql);
        q.SetSQL(st.sql);
        q.Open();
        ASSERT_EQ(q.FieldCount(), int(st.fields.size()) + 1) << "RecId and the columns";
        for (const auto &[name, type] : st.fields) {
            TField *f = q.FindField(name);
            ASSERT_TRUE(f) << name;
            EXPECT_EQ(f->DataType(), type) << name;
            EXPECT_TRUE(f->Visible) << "a field made by the last open keeps none of its settings";
            EXPECT_TRUE(f->DisplayFormat.isEmpty());
            EXPECT_EQ(q.FieldByName(QString::fromLatin1(name).toLower()), f) << "found by any case";
        }
        EXPECT_FALSE(q.FindField("X"));
        EXPECT_EQ(q.RecordCount(), st.rows);
        q.Last();
        EXPECT_FALSE(q.Fields(1)->IsNull()) << "the last row read into the first column";
        // settings of a window on the fields of this open
        for (int i = 1; i < q.FieldCount(); ++i) {
            q.Fields(i)->Visible = false;
            q.Fields(i)->DisplayFormat = "0.00";
        }
        q.Close();
        EXPECT_EQ(q.FieldCount(), 1);
    }
}

TEST_P(QueryDataSetTest, DetailReloadsWhenTheMasterMoves)
{
    ThvsFIBQuery master;
    master.SetDatabase(&db());
    master.SetTransaction(tr.get());
    master.SetSQL("select ID as KOPF, NAME from KOPF order by ID");
    master.Open();
    TDataSource ms(&master);
    q.SetSQL("select ID from POS where KOPF = :KOPF order by ID");
    q.SetMasterSource(&ms);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    master.Next();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("ID")->AsInteger(), 12);
    master.First();
    EXPECT_EQ(q.RecordCount(), 2);
    q.SetMasterSource(nullptr);
}

TEST_P(QueryDataSetTest, AFailingSelectLeavesNoRowsAndRestoresThePostHandlers)
{
    q.SetSQL("select ID, 1/(ID-11) as X from POS order by ID");
    bool posted = false;
    q.BeforePost = [&](TDataSet &) { posted = true; };
    EXPECT_THROW(q.Open(), kv::fb::Error);
    EXPECT_EQ(q.RecordCount(), 0);
    ASSERT_TRUE(q.BeforePost);
    q.Close();
    q.SetSQL("select ID from POS");
    q.ReadOnly = false;
    q.Open();
    q.Edit();
    q.Post();
    EXPECT_TRUE(posted);
}

KV_FB_INSTANTIATE(QueryDataSetTest);

} // namespace
