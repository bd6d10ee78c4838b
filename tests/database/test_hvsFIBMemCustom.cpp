// Table datasets on a real database: generated statements, natural-key insert or update,
// keys from the generator, existence test and the failures of opening and posting.
#include <QScopeGuard>
#include "platform/core/kv_services.h"
#include "support/fb_database.h"

#include "database/data/hvsFIBExTable.h"
#include "database/data/hvs_FIBTools.h"
#include "platform/data/kv_datasource.h"
#include "platform/fb/kv_fb_script.h"

using namespace kv::fb;

namespace {

// Starts each test with one committed row (ID 5, GRUPPE 1, SCHLUESSEL 2) and a table dataset
// working in tr. Results are read back through separate transactions, so a test must commit tr
// before it checks what was stored.
class TableDataSetTest : public kvtest::FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        Transaction ddl(db(), "test", "ddl");
        // Firebird needs the new table committed before rows can go into it, hence the COMMIT
        // between. The unique index makes a second (1, 2) fail, and a generator standing at 100
        // gives 101 as the first new key.
        runScript(db(), ddl, {
            "CREATE TABLE KV_SCHLUESSEL (ID INTEGER NOT NULL PRIMARY KEY, GRUPPE INTEGER NOT NULL,"
            " SCHLUESSEL INTEGER, KURZTEXT VARCHAR(20), TEXT VARCHAR(80), BETRAG NUMERIC(15,4), DATUM DATE,"
            " VOLL COMPUTED BY (KURZTEXT || '-' || TEXT));",
            "CREATE UNIQUE INDEX KV_SCHLUESSEL_GS ON KV_SCHLUESSEL (GRUPPE, SCHLUESSEL);",
            "CREATE GENERATOR KV_SCHLUESSEL;",
            "SET GENERATOR KV_SCHLUESSEL TO 100;",
            "COMMIT;",
            "INSERT INTO KV_SCHLUESSEL (ID, GRUPPE, SCHLUESSEL, KURZTEXT, TEXT) VALUES (5, 1, 2, 'alt', 'Alter Text');",
            "COMMIT;"});
        tr = std::make_unique<Transaction>(db(), "test", "tr");
        t = std::make_unique<ThvsFIBExTable>();
        t->SetDatabase(&db());
        t->SetTransaction(tr.get());
        // Given in lower case on purpose: the dataset turns names into upper case, which the first
        // test and the reset test check.
        t->SetTable("kv_schluessel");
        t->SetPrimaryKey("id");
        t->SetGenerator("KV_SCHLUESSEL");
        // The two master fields form the natural key. Once both have values, the dataset looks for
        // a stored row with that pair.
        t->AddMasterField("GRUPPE");
        t->AddMasterField("SCHLUESSEL");
    }
    void TearDown() override
    {
        // The dataset holds a plain pointer to tr and so goes first, then the transaction, then
        // the database in the base class.
        t.reset();
        tr.reset();
        FbTest::TearDown();
    }
    // Its own transaction sees committed data and not the pending changes of tr.
    QVariant dbValue(const QString &sql)
    {
        Transaction own(db(), "test", "own");
        Statement q(db(), own, sql);
        return q.scalar();
    }
    int rows() { return dbValue("select count(*) from KV_SCHLUESSEL").toInt(); }
    // Sets the value through the field, so a change to a master field can start the lookup of the
    // natural key.
    void set(const char *field, const QVariant &v) { t->FieldByName(field)->SetValue(v); }

    std::unique_ptr<Transaction> tr;
    std::unique_ptr<ThvsFIBExTable> t;
};

TEST_P(TableDataSetTest, StatementsAreGeneratedFromTheCommonColumns)
{
    t->Open();
    EXPECT_EQ(t->Table(), "KV_SCHLUESSEL");
    EXPECT_EQ(t->ColumnNames(), QStringList({"ID", "GRUPPE", "SCHLUESSEL", "KURZTEXT", "TEXT", "BETRAG", "DATUM"}))
        << "computed columns are left out";
    // The order is that of the index passed to StatementText: 0 insert, 1 update, 2 delete, 3
    // lookup by natural key, 4 existence test by primary key.
    const char *expected[] = {
        "insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,KURZTEXT,TEXT,BETRAG,DATUM) values "
        "(:ID,:GRUPPE,:SCHLUESSEL,:KURZTEXT,:TEXT,:BETRAG,:DATUM)",
        "update KV_SCHLUESSEL set ID=:ID,GRUPPE=:GRUPPE,SCHLUESSEL=:SCHLUESSEL,KURZTEXT=:KURZTEXT,TEXT=:TEXT,"
        "BETRAG=:BETRAG,DATUM=:DATUM where ID=:ID",
        "delete from KV_SCHLUESSEL where ID=:ID",
        "select ID,GRUPPE,SCHLUESSEL,KURZTEXT,TEXT,BETRAG,DATUM from KV_SCHLUESSEL where GRUPPE=:GRUPPE and SCHLUESSEL=:SCHLUESSEL",
        "select ID from KV_SCHLUESSEL where ID=:ID",
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(t->StatementText(i), QString::fromUtf8(expected[i])) << i;
    EXPECT_EQ(t->RecordCount(), 0) << "opening reads no rows";
}

// The rows of a grid over the whole table: read in order without writing; a loaded row posts as
// an update of itself, a new one as an insert with a key from the generator.
TEST_P(TableDataSetTest, LoadedRowsUpdateThemselvesAndNewOnesInsert)
{
    {
        // The second row has the smaller SCHLUESSEL although it is stored later, so it must come
        // first when ordered. It is committed so that tr can read it.
        Transaction own(db(), "test", "own");
        Statement(db(), own, "INSERT INTO KV_SCHLUESSEL (ID, GRUPPE, SCHLUESSEL, KURZTEXT) VALUES (3, 1, 1, 'erst')").execute();
        own.commit();
    }
    t->Open();
    t->LoadRows("schluessel");
    ASSERT_EQ(t->RecordCount(), 2);
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 3) << "ordered by the column";
    EXPECT_EQ(rows(), 2) << "loading writes nothing";
    // Moves from ID 3 to ID 5, the row whose TEXT is checked at the end.
    t->Next();
    t->Edit();
    set("TEXT", "Neuer Text");
    t->Post();
    // No stored row has the pair (2, 1), so the lookup finds nothing and Post inserts with key
    // 101.
    t->Append();
    set("GRUPPE", 2);
    set("SCHLUESSEL", 1);
    t->Post();
    tr->commit();
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(dbValue("select TEXT from KV_SCHLUESSEL where ID=5").toString(), "Neuer Text");
    EXPECT_EQ(dbValue("select ID from KV_SCHLUESSEL where GRUPPE=2").toInt(), 101);
    // The argument becomes part of the statement's ordering, so text that is more than a column
    // name must be refused.
    EXPECT_THROW(t->LoadRows("GRUPPE; drop table KV_SCHLUESSEL"), kv::Exception) << "a column name only";
}

TEST_P(TableDataSetTest, NaturalKeyInsertBecomesAnUpdateOfTheExistingRow)
{
    t->Open();
    t->Append();
    set("GRUPPE", 1);
    EXPECT_TRUE(t->FieldByName("KURZTEXT")->IsNull()) << "incomplete key: no lookup";
    // -1 means that no stored row stands behind the current record. After the lookup below it is
    // the ID of the row found.
    EXPECT_EQ(t->CurrentKey(), -1);
    set("SCHLUESSEL", 2);
    // The pair (1, 2) is now complete, and the lookup fills the record from row 5. From here on
    // Post has to update, because an insert would break the unique index.
    EXPECT_EQ(t->FieldByName("KURZTEXT")->AsString(), "alt");
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 5);
    EXPECT_EQ(t->CurrentKey(), 5);
    set("KURZTEXT", "neu");
    t->Post();
    tr->commit();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(dbValue("select KURZTEXT from KV_SCHLUESSEL where ID=5").toString(), "neu");
}

TEST_P(TableDataSetTest, NewRowsTakeTheGeneratorOrTheirOwnKey)
{
    t->Open();
    t->Append();
    set("GRUPPE", 2);
    set("SCHLUESSEL", 1);
    set("KURZTEXT", "");      // empty text goes to the database as NULL
    set("BETRAG", 12.5);
    t->Post();
    // The generated key stands in the field right after Post, before any commit.
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 101);
    // This row brings its own ID, which the generator must not replace.
    t->Append();
    set("ID", 50);
    set("GRUPPE", 2);
    set("SCHLUESSEL", 2);
    t->Post();
    tr->commit();
    EXPECT_EQ(dbValue("select count(*) from KV_SCHLUESSEL where ID in (50, 101)").toInt(), 2);
    // scalar() gives an invalid QVariant for NULL, which tells it apart from a stored empty text.
    EXPECT_FALSE(dbValue("select KURZTEXT from KV_SCHLUESSEL where ID=101").isValid());
    EXPECT_DOUBLE_EQ(dbValue("select BETRAG from KV_SCHLUESSEL where ID=101").toDouble(), 12.5);
    // Edit and delete write through at once.
    t->Locate("ID", 50);
    t->Edit();
    set("TEXT", "geändert");
    t->Post();
    t->Locate("ID", 101);
    t->Delete();
    tr->commit();
    EXPECT_EQ(dbValue("select TEXT from KV_SCHLUESSEL where ID=50").toString(), "geändert");
    // Of the rows 5, 50 and 101 the last was deleted, which leaves two.
    EXPECT_EQ(rows(), 2);
}

TEST_P(TableDataSetTest, WithoutGeneratorANewRowNeedsItsKey)
{
    // An empty name switches key generation off. GRUPPE alone does not complete the natural key
    // either, so the new row has no source for an ID.
    t->SetGenerator("");
    t->Open();
    t->Append();
    set("GRUPPE", 3);
    EXPECT_THROW(t->Post(), EHvsFIBException);
    // The refused row stays in insert state, so the caller can supply the key and post again or
    // cancel.
    EXPECT_EQ(t->State(), dsInsert);
    tr->commit();
    EXPECT_EQ(rows(), 1) << "no row with ID 0";
}

TEST_P(TableDataSetTest, ExtTestUpdateInsertsARowDeletedMeanwhile)
{
    // With this switch Post inserts an edited row that is no longer in the table, where a plain
    // update would match nothing.
    t->ExtTestUpdate = true;
    t->Open();
    hvs_FIBTools::CopyQueryRow(*t, *tr, "select * from KV_SCHLUESSEL where ID=5", true);
    // The commit after this post ends tr's hold on row 5, so that the other transaction can delete
    // it without a conflict.
    t->Post();
    tr->commit();
    {
        Transaction other(db(), "test", "other");
        hvs_FIBTools::ExecuteSQL(other, "delete from KV_SCHLUESSEL");
        other.commit();
    }
    // The dataset still holds row 5 in memory, although the table is empty by now.
    t->Edit();
    set("TEXT", "wieder da");
    t->Post();
    tr->commit();
    EXPECT_EQ(dbValue("select TEXT from KV_SCHLUESSEL where ID=5").toString(), "wieder da");
}

TEST_P(TableDataSetTest, FailedInsertKeepsTheRowNewAndDuplicatesAreHandled)
{
    t->ClearMasterFields();     // no lookup: the second row collides with the unique index
    t->Open();
    QStringList shown;
    kv::TServices services;
    services.ShowError = [&](const QString &m) { shown << m; };
    // InstallServices returns the previous services. The guard puts them back even when an
    // assertion leaves the test early, because the installed handler refers to the local list.
    const kv::TServices before = kv::InstallServices(services);
    const auto restore = qScopeGuard([&] { kv::InstallServices(before); });
    t->Append();
    set("GRUPPE", 1);
    set("SCHLUESSEL", 2);
    // Without a handler the engine's own error for the duplicate (1, 2) reaches the caller.
    EXPECT_THROW(t->Post(), kv::fb::Error);
    EXPECT_EQ(t->CurrentKey(), -1);
    EXPECT_EQ(t->State(), dsInsert);
    // With the handler the user sees the given text, and Post ends in EAbort in place of the
    // engine's error.
    t->OnPostError = [](TDataSet &, const std::exception &e, TDataAction &a) {
        hvs_FIBTools::HandleDuplicateKey(e, a, "Schlüssel doppelt");
    };
    set("ID", QVariant());
    EXPECT_THROW(t->Post(), kv::EAbort);
    EXPECT_EQ(shown, QStringList({"Schlüssel doppelt"}));
    EXPECT_EQ(t->State(), dsInsert);
    t->Cancel();
    tr->rollback();
    EXPECT_EQ(rows(), 1);
}

TEST_P(TableDataSetTest, NamesResetTheStatementsOnlyWhenTheyChange)
{
    // The link stands in for a control bound to the dataset and counts how often the statements
    // and layout are rebuilt.
    TDataSource src(t.get());
    int resets = 0;
    TDataLink link;
    link.OnLayoutChanged = [&] { ++resets; };
    link.SetDataSource(&src);
    // Differs from the current name in case alone. It is compared after the change to upper case,
    // so it counts as the same name.
    t->SetTable("KV_Schluessel");
    EXPECT_EQ(resets, 0);
    t->SetPrimaryKey("ID");
    EXPECT_EQ(resets, 0);
    // A really different name causes one reset. The generator need not exist, because the dataset
    // is never opened here.
    t->SetGenerator("KV_ID");
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(t->Generator(), "KV_ID");
}

TEST_P(TableDataSetTest, OpeningChecksItsSettings)
{
    // Each case spoils one setting of an otherwise complete dataset, so the message can come from
    // that setting alone.
    struct Case { const char *what; std::function<void(ThvsFIBExTable &)> spoil; QString message; };
    const Case cases[] = {
        {"no database", [](ThvsFIBExTable &x) { x.SetDatabase(nullptr); }, "Database leer"},
        {"no transaction", [](ThvsFIBExTable &x) { x.SetTransaction(nullptr); }, "Transaktion leer"},
        {"no table", [](ThvsFIBExTable &x) { x.SetTable(""); }, "Tabellenname fehlt"},
        {"no common column", [](ThvsFIBExTable &x) { x.AddField("ANDERS", ftInteger); x.AddField("NOCH", ftString, 5); },
         "Ziel und Tabelle enthält keine identischen Felder"},
    };
    for (const Case &c : cases) {
        ThvsFIBExTable x;
        x.SetDatabase(&db());
        x.SetTransaction(tr.get());
        x.SetTable("KV_SCHLUESSEL");
        c.spoil(x);
        try {
            x.Open();
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << c.what;
        } catch (const EHvsFIBException &e) {
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
        EXPECT_FALSE(x.Active());
    }
    ThvsFIBExTable x;
    x.SetDatabase(&db());
    x.SetTransaction(tr.get());
    // The table name goes into the statement text, so a name carrying further SQL must make Open
    // fail.
    x.SetTable("KV_SCHLUESSEL where 1=1");
    EXPECT_THROW(x.Open(), kv::fb::Error) << "only schema names go into the statements";
}

KV_FB_INSTANTIATE(TableDataSetTest);

} // namespace
