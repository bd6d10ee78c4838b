// The query dataset on a real database: rows copied in, typed fields, read-only, parameters,
// master/detail reload and the settings checks.
#include "support/fb_database.h"

#include "database/data/hvsFIBQuery.h"
#include "platform/data/kv_datasource.h"
#include "platform/fb/kv_fb_script.h"

#include <map>

using namespace kv::fb;

namespace {

// Gives each test a small master and detail pair: KOPF 1 has the positions 10 and 11, KOPF 2 has
// position 12. The row counts 2 and 1 in the parameter and detail tests come from this. The query
// copies its rows into memory, so changes to it never reach these tables.
class QueryDataSetTest : public kvtest::FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        Transaction ddl(db(), "test", "ddl");
        // Row 11 has NULL in each column but its keys, for the NULL, sorting and required-field
        // checks. Tables are committed before the inserts, since Firebird cannot fill them
        // earlier.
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
        tr = std::make_unique<Transaction>(db(), "test", "tr");
        q.SetDatabase(&db());
        q.SetTransaction(tr.get());
    }
    void TearDown() override
    {
        // q is a member and outlives TearDown, but it points to tr. It has to be closed before the
        // transaction goes.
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
    // Starts at -1 so that the 0 expected later proves two things: AfterOpen ran, and it ran
    // before the rows were copied.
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
    // The raw value counts in steps of 0.0001, so 1.2345 is held as 12345 without rounding.
    EXPECT_EQ(q.FieldByName("WERT")->AsFixed().raw(), 12345);
    EXPECT_EQ(q.FieldByName("DATUM")->AsDate(), QDate(2017, 6, 3));
    // CHAR(5) is padded with blanks by the database, and the field returns the text without them.
    EXPECT_EQ(q.FieldByName("TXT")->AsString(), "ab");
    q.Next();
    EXPECT_TRUE(q.FieldByName("WERT")->IsNull());
    EXPECT_TRUE(q.FieldByName("DATUM")->IsNull());
    // Sort and filter work on the copy.
    q.SetSortedField("WERT");
    q.First();
    // NULL sorts before all numbers: row 11 comes first, then 12 with -7.5, then 10 with 1.2345.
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
    // Row 11 has NULL in TXT, so Open would fail if the required check applied to rows being read.
    txt->Required = true;
    int handlers = 0;
    // Throws as a window's guard would. If the copy called it, Open itself would be aborted.
    q.BeforeInsert = [&](TDataSet &) { ++handlers; throw kv::EAbort(); };
    q.AfterInsert = q.OnNewRecord = [&](TDataSet &) { ++handlers; };
    txt->OnChange = [&](TField &) { ++handlers; };
    q.Open();
    EXPECT_EQ(handlers, 0);
    ASSERT_EQ(q.RecordCount(), 3);
    for (int id : {10, 11, 12}) {
        EXPECT_EQ(q.FieldByName("ID")->AsInteger(), id);
        // RecId counts from 1 in reading order, so ID 10 has 1 and ID 12 has 3.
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
    // ReadOnly was not set here, so a query refuses changes by default.
    EXPECT_THROW(q.Edit(), EDatabaseError);
    EXPECT_THROW(q.Append(), EDatabaseError);
    EXPECT_THROW(q.Delete(), EDatabaseError);
    q.ReadOnly = false;
    q.Edit();
    q.FieldByName("NAME")->SetAsString("neu");
    q.Post();
    q.Delete();
    EXPECT_EQ(q.RecordCount(), 1);
    // Reads in the same transaction as the query, where even uncommitted writes would show. An
    // unchanged 'eins' therefore proves that neither the post nor the delete reached the table.
    Statement check(db(), *tr, "select count(*) from KOPF where NAME='eins'");
    EXPECT_EQ(check.scalar().toInt(), 1) << "changes stay in memory";
}

TEST_P(QueryDataSetTest, SettingsAreCheckedBeforeTheServer)
{
    // Every case takes away one of the three settings Open needs. Text made of blanks counts as an
    // empty statement.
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
    // A successful Open starts an inactive transaction, so a transaction still inactive shows that
    // the checks come first.
    EXPECT_FALSE(tr->active()) << "nothing reached the server";
}

TEST_P(QueryDataSetTest, ParametersAndTheSameTextAgain)
{
    q.SetSQL("select ID from POS where KOPF = :KOPF order by ID");
    // The statement spells the name in upper case; parameters are found in any case.
    q.Params().ParamByName("kopf").SetAsInteger(1);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    // Closes the query even though nothing differs, so a caller must open it again after each
    // assignment.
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
    // What one text must produce: its columns by name and type, without RecId, and its number of
    // rows.
    struct Step {
        const char *sql;
        std::vector<std::pair<const char *, TFieldType>> fields;
        int rows;
    };
    // TXT is text in the first step and a number in the second, so a field kept from the earlier
    // open would show the wrong type. The third step repeats the first text after another one came
    // between.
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
            // Compares the pointers: the lower-case name must lead to the very same field, not to
            // a second one.
            EXPECT_EQ(q.FieldByName(QString::fromLatin1(name).toLower()), f) << "found by any case";
        }
        EXPECT_FALSE(q.FindField("X"));
        EXPECT_EQ(q.RecordCount(), st.rows);
        q.Last();
        // Field 0 is RecId, so the first column of the select has index 1.
        EXPECT_FALSE(q.Fields(1)->IsNull()) << "the last row read into the first column";
        // settings of a window on the fields of this open
        for (int i = 1; i < q.FieldCount(); ++i) {
            // Changed on purpose just before closing. The checks at the top of the next step fail
            // if a setting survives into the new fields.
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
    // The alias matters: the detail takes the value of :KOPF from the master field of the same
    // name.
    master.SetSQL("select ID as KOPF, NAME from KOPF order by ID");
    master.Open();
    TDataSource ms(&master);
    q.SetSQL("select ID from POS where KOPF = :KOPF order by ID");
    q.SetMasterSource(&ms);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    // Moving the master to KOPF 2 reloads the detail without a call on q. One row is left, ID 12.
    master.Next();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("ID")->AsInteger(), 12);
    master.First();
    EXPECT_EQ(q.RecordCount(), 2);
    // master and ms end with this function while q lives on in the fixture, so q must let go of
    // them first.
    q.SetMasterSource(nullptr);
}

TEST_P(QueryDataSetTest, AFailingSelectLeavesNoRowsAndRestoresThePostHandlers)
{
    // ID 10 gives 1/(-1), while ID 11 divides by zero, so the error strikes among the rows and not
    // in the statement's text.
    q.SetSQL("select ID, 1/(ID-11) as X from POS order by ID");
    bool posted = false;
    q.BeforePost = [&](TDataSet &) { posted = true; };
    EXPECT_THROW(q.Open(), kv::fb::Error);
    EXPECT_EQ(q.RecordCount(), 0);
    // The post handlers are set aside while rows are copied. They must come back after a failure
    // too, or the user's later posts would pass unseen.
    ASSERT_TRUE(q.BeforePost);
    q.Close();
    q.SetSQL("select ID from POS");
    q.ReadOnly = false;
    q.Open();
    // A real edit shows that the restored handler also runs, not just that it is set.
    q.Edit();
    q.Post();
    EXPECT_TRUE(posted);
}

// Many rows (over several of the dataset's value blocks) with NULLs and blobs, read into fields
// declared in another order than the select, with columns twice (the later one counts) and a field the
// select lacks.
class QueryRowsTest : public kvtest::FbTest {
protected:
    // Must match the 300 written out in the script below. The tests also count on the rows 150,
    // 299 and 300 being there.
    static constexpr int kRows = 300;
    // The expected content of one row. An invalid QVariant or a null QByteArray stands for NULL,
    // and menge holds the raw value in steps of 0.0001.
    struct Row { QString name; QVariant menge; QByteArray bild; QVariant notiz; };
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        Transaction ddl(db(), "test", "ddl");
        // SET TERM changes the end sign because the block contains semicolons itself. NULLs fall
        // on different multiples: MENGE every 3rd row, BILD every 5th, NOTIZ every 7th, so row 15
        // lacks the first two. TXT holds the row number, except in row 150.
        runScript(db(), ddl, {
            "CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), MENGE NUMERIC(15,4),"
            " BILD BLOB SUB_TYPE 0, NOTIZ BLOB SUB_TYPE 1, TXT VARCHAR(10));",
            "COMMIT;",
            "SET TERM ^ ;",
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN",
            " WHILE (I <= 300) DO BEGIN",
            "  INSERT INTO R VALUES (:I, 'n' || :I, IIF(MOD(:I, 3) = 0, NULL, :I / 4.0000),",
            "   IIF(MOD(:I, 5) = 0, NULL, CAST(ASCII_CHAR(0) || ASCII_CHAR(MOD(:I, 256)) || :I AS BLOB SUB_TYPE 0)),",
            "   IIF(MOD(:I, 7) = 0, NULL, 'Notiz ' || :I), IIF(:I = 150, 'kaputt', :I));",
            "  I = I + 1; END END^",
            "SET TERM ; ^",
            "COMMIT;"});
        for (int i = 1; i <= kRows; ++i)
            expected[i] = stored(i);
        tr = std::make_unique<Transaction>(db(), "test", "tr");
        q.SetDatabase(&db());
        q.SetTransaction(tr.get());
        // Declared in another order than the select delivers, so values must find their fields by
        // name and not by position.
        name = q.AddField("NAME", ftString, 20);
        bild = q.AddField("BILD", ftBlob);
        menge = q.AddField("MENGE", ftFixed);
        id = q.AddField("ID", ftInteger);
        notiz = q.AddField("NOTIZ", ftMemo);
        // No column of the select is called EXTRA, so this field must stay NULL in each row.
        extra = q.AddField("EXTRA", ftInteger);
        // NAME comes first as the constant 'alt' and again as the real column. The expected names
        // are the real ones, so the later column has to win.
        q.SetSQL("select ID, 'alt' as NAME, MENGE, BILD, NOTIZ, ID, NAME from R order by 1");
    }
    void TearDown() override
    {
        q.Close();
        tr.reset();
        FbTest::TearDown();
    }
    // Mirrors the script's formulas and must change with them. Row 10 has MENGE 10/4 = 2.5, raw
    // 25000, and NULL in BILD. Row 7 has the bytes 0, 7 and the character '7' in BILD, and NULL in
    // NOTIZ.
    static Row stored(int i)
    {
        return {QStringLiteral("n%1").arg(i), i % 3 ? QVariant(i * 2500) : QVariant(),
                i % 5 ? QByteArray(1, '\0') + char(i % 256) + QByteArray::number(i) : QByteArray(),
                i % 7 ? QVariant(QStringLiteral("Notiz %1").arg(i)) : QVariant()};
    }
    // Every row of the dataset in its order against the expected rows.
    void expectRows(const std::vector<int> &ids)
    {
        // An ASSERT here leaves just this helper; the calling test is marked as failed but carries
        // on.
        ASSERT_EQ(q.RecordCount(), int(ids.size()));
        for (int i = 0; i < q.RecordCount(); ++i) {
            // Makes record i the one the fields read from for the length of the block, in the
            // current sort order.
            TDataSet::TRecordScope scope(q, i);
            const int k = ids[size_t(i)];
            const Row &r = expected.at(k);
            ASSERT_EQ(id->AsInteger(), k) << "row " << i;
            EXPECT_EQ(name->AsString(), r.name) << k;
            EXPECT_EQ(menge->IsNull(), !r.menge.isValid()) << k;
            if (r.menge.isValid()) {
                EXPECT_EQ(menge->AsFixed().raw(), r.menge.toLongLong()) << k;
            }
            // Checked apart from the content, because a null and an empty QByteArray compare as
            // equal.
            EXPECT_EQ(bild->IsNull(), r.bild.isNull()) << k;
            EXPECT_EQ(bild->AsBytes(), r.bild) << k;
            EXPECT_EQ(notiz->Value(), r.notiz) << k;
            EXPECT_TRUE(extra->IsNull()) << k;
        }
    }
    std::unique_ptr<Transaction> tr;
    ThvsFIBQuery q;
    TField *name, *bild, *menge, *id, *notiz, *extra;
    std::map<int, Row> expected;
};

TEST_P(QueryRowsTest, RowsKeepTheirValuesThroughEditsInsertsDeletesAndReopening)
{
    q.ReadOnly = false;
    q.Open();
    std::vector<int> ids;
    for (int i = 1; i <= kRows; ++i)
        ids.push_back(i);
    expectRows(ids);
    q.Last();
    EXPECT_EQ(q.RecIdField()->AsInteger(), kRows);

    // an edit, deletes and then new rows, which take the deleted rows' places in memory
    q.Locate("ID", 10);
    // Row 10 gets a new text, a NULL in place of a number and bytes in place of a NULL. The zero
    // byte in the middle shows that blobs are not cut off there.
    q.Edit();
    name->SetAsString("geändert");
    menge->Clear();
    bild->SetValue(QByteArray("\x01\x00\x02", 3));
    q.Post();
    expected[10].name = "geändert";
    expected[10].menge = QVariant();
    expected[10].bild = QByteArray("\x01\x00\x02", 3);
    // Two neighbours and the last row but one. The same IDs leave the expected list, so that it
    // keeps matching the dataset.
    for (int gone : {20, 21, 299}) {
        ASSERT_TRUE(q.Locate("ID", gone));
        q.Delete();
        std::erase(ids, gone);
    }
    q.Append();
    id->SetAsInteger(1000);
    name->SetAsString("neu");
    q.Post();
    expected[1000] = {"neu", {}, {}, {}};
    ids.push_back(1000);
    q.Locate("ID", 2);
    // Insert puts the new row before the current one. With ID 2 current, 1001 lands between 1 and
    // 2, which is index 1 in ids.
    q.Insert();
    id->SetAsInteger(1001);
    notiz->SetAsString("vorn");
    q.Post();
    // NAME was never set in this row and is NULL; AsString returns that as an empty text.
    expected[1001] = {"", {}, {}, QVariant(QStringLiteral("vorn"))};
    ids.insert(ids.begin() + 1, 1001);
    // a cancelled edit changes nothing
    q.Locate("ID", 11);
    q.Edit();
    name->SetAsString("verworfen");
    q.Cancel();
    q.Refresh();
    expectRows(ids);

    // Sorted downwards the order is 1001, 1000, 300 and so on, so added rows must take part in the
    // sort.
    q.SetSortedField("ID", true);
    std::sort(ids.begin(), ids.end(), std::greater<>());
    expectRows(ids);
    q.SetSortedField("");

    q.Close();
    q.Open();
    ids.clear();
    for (int i = 1; i <= kRows; ++i)
        ids.push_back(i);
    // Opening reads the table again, where row 10 was never changed. The entries for 1000 and 1001
    // may stay in expected, since ids no longer asks for them.
    expected[10] = stored(10);
    expectRows(ids);
}

// A value that does not fit its field half way through the rows: no row stays, the dataset is usable.
TEST_P(QueryRowsTest, AValueThatDoesNotConvertLeavesNoRows)
{
    q.Close();
    // Sends the text column TXT into the integer field EXTRA. '1' to '149' convert, then 'kaputt'
    // in row 150 fails with 149 rows already read.
    q.SetSQL("select ID, NAME, TXT as EXTRA from R order by ID");
    EXPECT_THROW(q.Open(), EDatabaseError);
    EXPECT_EQ(q.RecordCount(), 0);
    q.Close();
    q.SetSQL("select ID, NAME, TXT as EXTRA from R where ID <> 150 order by ID");
    q.Open();
    // Without row 150 the same fields load the other 299 rows, so the failed open left no damage
    // in the dataset.
    ASSERT_EQ(q.RecordCount(), kRows - 1);
    q.Last();
    EXPECT_EQ(extra->AsInteger(), kRows);
    EXPECT_EQ(name->AsString(), "n300");
}

KV_FB_INSTANTIATE(QueryDataSetTest);
KV_FB_INSTANTIATE(QueryRowsTest);

} // namespace
