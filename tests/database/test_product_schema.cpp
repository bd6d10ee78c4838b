// The product schema on real databases: what a fresh database holds, the table triggers, the
// foreign-key rules, the disconnect trigger and the history rows.
#include "database/product/kvInitialData.h"
#include "database/product/kvSchema_Build.h"
#include "product_db.h"

#include <gtest/gtest.h>

using namespace kvtest;
namespace fb = kv::fb;

namespace {

// Provides a path at which no database exists yet. A test that opens a ProductDb there for the
// first time gets iboNewFile, and a later open of the same path sees what the first one left. The
// fixtures derived from it put their own prepared database behind path_.
class ProductSchema : public FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        path_ = fb().siblingPath(QStringLiteral("product"));
    }
    QString path_;
};

// The two blocks are two attachments, one after the other: the first creates the file and counts
// its objects, the second proves that the stored schema compares equal to the definition. The
// inner scope matters, because the first ProductDb has to be gone before the file is opened again.
TEST_P(ProductSchema, FreshDatabaseHoldsTheWholeSchemaAndReopensUnchanged)
{
    {
        ProductDb p(fb(), path_);
        ASSERT_EQ(p.open(), iboNewFile);
        struct Count {
            const char *what, *sql;
            int expected;
        };
        // Exact figures, so a table, procedure or key added to the definition has to be added here
        // too. The groups overlap: the 72 tables include the 16 temporary ones, which leaves 56
        // ordinary ones, while the history tables start with H$ and are counted apart. Firebird
        // names the domains behind columns declared without one RDB$ and a number, so the first
        // query leaves them out. STARTING takes the underscore literally, where LIKE would treat
        // it as a wildcard.
        const Count counts[] = {
            // plus the three history domains H$_ID, H$_ZEIT, H$_TYP
            {"domains", "select count(*) from RDB$FIELDS where coalesce(RDB$SYSTEM_FLAG,0)=0 and RDB$FIELD_NAME not starting 'RDB$'", 69},
            {"generators", "select count(*) from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG,0)=0 and RDB$GENERATOR_NAME not starting 'H$'", 44},
            {"history generators", "select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME starting 'H$'", 5},
            {"exceptions", "select count(*) from RDB$EXCEPTIONS where coalesce(RDB$SYSTEM_FLAG,0)=0", 4},
            {"functions", "select count(*) from RDB$FUNCTIONS where coalesce(RDB$SYSTEM_FLAG,0)=0", 2},
            {"database triggers", "select count(*) from RDB$TRIGGERS where RDB$SYSTEM_FLAG=0 and RDB$RELATION_NAME is null", 1},
            {"tables", "select count(*) from RDB$RELATIONS where RDB$SYSTEM_FLAG=0 and RDB$VIEW_BLR is null and RDB$RELATION_NAME starting 'KV_'", 72},
            {"temporary tables", "select count(*) from RDB$RELATIONS where RDB$SYSTEM_FLAG=0 and RDB$RELATION_TYPE in (4,5) and RDB$RELATION_NAME starting 'KV_'", 16},
            {"history tables", "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME starting 'H$'", 5},
            {"procedures", "select count(*) from RDB$PROCEDURES where coalesce(RDB$SYSTEM_FLAG,0)=0", 128},
            // 20 table triggers and the history triggers of the three tables that compare fields
            {"table triggers", "select count(*) from RDB$TRIGGERS where RDB$SYSTEM_FLAG=0 and RDB$RELATION_NAME is not null", 23},
            {"foreign keys", "select count(*) from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_TYPE='FOREIGN KEY'", 47},
        };
        for (const Count &c : counts)
            EXPECT_EQ(p.count(QString::fromLatin1(c.sql)), c.expected) << c.what;
        // The count of database triggers above would also be right for a trigger on another event;
        // name and type together pin it to the one meant.
        EXPECT_EQ(p.count(QStringLiteral("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME='DBTR_KV_ENDE' and RDB$TRIGGER_TYPE=8193")), 1);
    }
    {
        ProductDb again(fb(), path_);
        // iboNone means that the comparison found nothing to alter. A definition that Firebird
        // stores in a different form from the one compared would show up here as a change.
        EXPECT_EQ(again.open(), iboNone);
        // GEN_ID with step 1 raises the generator and returns the new value, so the expected
        // number is one above the start: 1000001 shows that KV_SCHLUESSEL stood at 1000000. The
        // step outlasts a rollback, so asking the same generator twice would give different
        // numbers. KV_AND works on bits (110 and 011 give 010, which is 2), and KV_MOD keeps the
        // sign of the dividend, hence -1 for -7 and 3.
        struct Value {
            const char *sql;
            double expected;
        } values[] = {
            {"select gen_id(KV_SCHLUESSEL_STD,1) from RDB$DATABASE", 1},
            {"select gen_id(KV_SCHLUESSEL,1) from RDB$DATABASE", 1000001},
            {"select gen_id(KV_TOUR,1) from RDB$DATABASE", 1001},
            {"select gen_id(KV_LISTENCONT_STD,1) from RDB$DATABASE", 1},
            {"select gen_id(KV_ID,1) from RDB$DATABASE", 1001},
            {"select KV_AND(6, 3) from RDB$DATABASE", 2},
            {"select KV_MOD(7, 3) from RDB$DATABASE", 1},
            {"select KV_MOD(-7, 3) from RDB$DATABASE", -1},
        };
        for (const Value &v : values)
            EXPECT_DOUBLE_EQ(again.scalar(QString::fromLatin1(v.sql)).toDouble(), v.expected) << v.sql;
    }
}

TEST_P(ProductSchema, DatabaseOfAnOlderSchemaIsUpgraded)
{
    {
        // an older program: one field, one table, one index and one procedure less
        ProductDb old(fb(), path_);
        // The older schema is made by cutting pieces out of this object's definition in memory.
        // That has to happen before Open, which writes the definition to the file. The ProductDb
        // of the next block builds its own full definition, and the difference between the two is
        // what the upgrade has to supply.
        TTableItem *labor = old.def.Table.Find(QStringLiteral("KV_LABOR"));
        labor->Fields.Delete(labor->Fields.IndexOf(QStringLiteral("LISTENDRUCK_LEER_TXT")));
        old.def.Table.Delete(old.def.Table.IndexOf(QStringLiteral("KV_TAB_EINST")));
        TTableItem *probe = old.def.Table.Find(QStringLiteral("KV_PROBE"));
        // Indexes are found here by their short name within the table; in the database the same
        // index is called IDX_KV_PROBE_PDATUM, the name the check below looks for.
        probe->Indexes.Delete(probe->Indexes.IndexOf(QStringLiteral("PDATUM")));
        old.def.StoredProcedure.Delete(old.def.StoredProcedure.IndexOf(QStringLiteral("KVP_I_DLG")));
        // a work table whose key was another: the rows of one membership at a time
        TTableItem *work = old.def.Table.Find(QStringLiteral("KV_TMP_BRIEFEINST"));
        // The table keeps its name and fields and differs in its unique key alone, so the upgrade
        // must notice a changed index on a table that is otherwise the same.
        work->Indexes.Delete(work->Indexes.IndexOf(QStringLiteral("LIEF_ART")));
        kvSchema::build::AddIndex(*work, "GR_ART", "GRUPPE;ART", kvSchema::build::Unique, "");
        ASSERT_EQ(old.def.Open(kv::TDateTime::encode(2026, 1, 1)), iboNewFile);
        kvInitialData::CreateInitialData(old.tr);
    }
    {
        ProductDb p(fb(), path_);
        QStringList drops;
        // Has to be set before open(), since the upgrade runs inside it and its statements would
        // otherwise go unrecorded. The list is compared as a whole: it fails if the work table is
        // not dropped, and also if a second table is.
        p.def.OnExecuteStatement = [&drops](const QString &sql) {
            if (sql.trimmed().startsWith(QLatin1String("DROP TABLE"), Qt::CaseInsensitive))
                drops << sql.trimmed();
        };
        ASSERT_EQ(p.open(), iboChange);
        EXPECT_EQ(drops, QStringList({QStringLiteral("DROP TABLE KV_TMP_BRIEFEINST")}))
            << "only the work table that changed is made anew";
        // What was cut out must be back, and the key that only the old schema had must be gone,
        // hence the single 0. The 24 triggers are the 23 on tables plus the one of the database
        // that a fresh file has, so the upgrade neither loses nor doubles any. The two users are
        // counted after the upgrade, and KV_AND(7, 12) shows that the function still runs (0111
        // and 1100 give 0100).
        struct Count {
            const char *sql;
            int expected;
        } counts[] = {
            {"select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME='KV_LABOR' and RDB$FIELD_NAME='LISTENDRUCK_LEER_TXT'", 1},
            {"select count(*) from RDB$RELATIONS where RDB$RELATION_NAME='KV_TAB_EINST'", 1},
            {"select count(*) from RDB$INDICES where RDB$INDEX_NAME='IDX_KV_PROBE_PDATUM'", 1},
            {"select count(*) from RDB$INDICES where RDB$INDEX_NAME='IDX_KV_TMP_BRIEFEINST_LIEF_ART'", 1},
            {"select count(*) from RDB$INDICES where RDB$INDEX_NAME='IDX_KV_TMP_BRIEFEINST_GR_ART'", 0},
            {"select count(*) from RDB$PROCEDURES where coalesce(RDB$SYSTEM_FLAG,0)=0", 128},
            {"select count(*) from RDB$FUNCTIONS where coalesce(RDB$SYSTEM_FLAG,0)=0", 2},
            {"select count(*) from RDB$TRIGGERS where RDB$SYSTEM_FLAG=0", 24},
            {"select count(*) from KV_NUTZER", 2},
            {"select KV_AND(7, 12) from RDB$DATABASE", 4},
        };
        for (const Count &c : counts)
            EXPECT_EQ(p.count(QString::fromLatin1(c.sql)), c.expected) << c.sql;
    }
    ProductDb again(fb(), path_);
    // A third open must find nothing left to do; an upgrade that does not reach the definition
    // would start again on the next open.
    EXPECT_EQ(again.open(), iboNone);
}

// A database from before the letters' output mark and the letter kinds in work, holding the same
// letter twice (as two letter runs at once could leave it): its upgrade adds both and keeps every
// letter; no unique key on the letters can refuse it.
TEST_P(ProductSchema, AnOlderDatabaseWithDuplicateLettersIsUpgraded)
{
    {
        ProductDb old(fb(), path_);
        TTableItem *letters = old.def.Table.Find(QStringLiteral("KV_BRIEF_VERSAND"));
        letters->Fields.Delete(letters->Fields.IndexOf(QStringLiteral("VERSAND_OFFEN")));
        old.def.Table.Delete(old.def.Table.IndexOf(QStringLiteral("KV_BRIEF_IN_ARBEIT")));
        ASSERT_EQ(old.def.Open(kv::TDateTime::encode(2026, 1, 1)), iboNewFile);
        kvInitialData::CreateInitialData(old.tr);
        // The two rows differ in nothing but their ID, so a unique key over membership, group,
        // kind and rating could not be built on them.
        for (int id : {1, 2})
            old.exec(QStringLiteral("insert into KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,BEWERTUNG,DRUCKFORMAT,ZIP,JOB) "
                                    "values(%1,0,2,2,77,1,0,0)").arg(id));
        // Firebird rolls back what is uncommitted when an attachment ends, so the letters have to
        // be committed before this block closes; the upgrade would otherwise meet an empty table
        // and prove nothing.
        old.tr.commitIfActive();
    }
    ProductDb p(fb(), path_);
    ASSERT_EQ(p.open(), iboChange);
    // One query checks two things: it fails to prepare if the field was not added, and it counts 2
    // only if both letters were kept with the new field left null.
    EXPECT_EQ(p.count(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where BEWERTUNG=77 and VERSAND_OFFEN is null")), 2);
    // Writes to the new table instead of only looking it up in the system tables, and for the same
    // membership, group and kind that the letters hold twice.
    p.exec(QStringLiteral("insert into KV_BRIEF_IN_ARBEIT(LIEF_MOLK,GRUPPE,ART) values(0,2,2)"));
    EXPECT_EQ(p.count(QStringLiteral("select count(*) from KV_BRIEF_IN_ARBEIT")), 1);
}

// Works on a database that already has the schema and its initial rows, such as membership 0 and
// user 10, so open() must report iboNone; any other answer would mean that the triggers under test
// are not those of the current definition. One attachment, p_, stays open for the whole test.
class ProductTriggers : public ProductSchema {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ProductSchema);
        path_ = freshProductDatabase(fb(), QStringLiteral("triggers"));
        p_ = std::make_unique<ProductDb>(fb(), path_);
        ASSERT_EQ(p_->open(), iboNone);
    }
    ProductDb &p() { return *p_; }
    // the attachment goes before the fixture drops the database
    void TearDown() override
    {
        p_.reset();
        FbTest::TearDown();
    }
    void exec(const char *sql) { p_->exec(QString::fromUtf8(sql)); }
    // Reads any single integer, not only a row count: the tests also fetch RECHTE, ZIP or SPERRE
    // with it.
    int count(const char *sql) { return p_->count(QString::fromUtf8(sql)); }
    std::unique_ptr<ProductDb> p_;
};

// The sections run on one database and build on its state. Several checks count a whole table
// without a condition, so a section has to leave its tables as the next one expects them, and new
// rows added here can upset counts further down.
TEST_P(ProductTriggers, UsersKeysAndCascades)
{
    // the administrator keeps full rights and stays
    exec("update KV_NUTZER set RECHTE=1 where ID=10");
    // The update is accepted but its value is replaced: 1 was written and 3 is read. The delete
    // that follows is refused with a message instead. User 20 below keeps the 1 it is given, so
    // the rule does not hold for users in general.
    EXPECT_EQ(count("select RECHTE from KV_NUTZER where ID=10"), 3);
    EXPECT_TRUE(failure(p(), QStringLiteral("delete from KV_NUTZER where ID=10")).contains(QStringLiteral("Nutzer kann nicht gelöscht werden.")));
    exec("insert into KV_NUTZER(ID,SIGNUM,NAME,RECHTE,JOB) values(20,'ABC','Anna',1,0)");
    EXPECT_EQ(count("select RECHTE from KV_NUTZER where ID=20"), 1);
    // The insert above names no PASSWORT, so the value read here was filled in by the database.
    EXPECT_EQ(p().scalar(QStringLiteral("select PASSWORT from KV_NUTZER where ID=20")).toInt(), kvSchema::StandardPasswordHash());
    exec("insert into KV_LISTENCONT(ID,NUTZER,TYP) values(1,20,1)");
    exec("insert into KV_NUTZER_PRGLST(ID,NUTZER,PRGLST,LISTE,JOB) values(1,20,1,1,0)");
    exec("delete from KV_NUTZER where ID=20");
    // Counts cannot be negative, so a sum of 0 proves both tables empty. The same short form is
    // used further down.
    EXPECT_EQ(count("select count(*) from KV_LISTENCONT") + count("select count(*) from KV_NUTZER_PRGLST"), 0);
    EXPECT_FALSE(failure(p(), QStringLiteral("insert into KV_NUTZER(ID,SIGNUM,JOB) values(21,'ADM',0)")).isEmpty());

    // a short sign once per group; blank ones may repeat
    exec("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,NAME,JOB) values(1,99,1,'S',0)");
    // The second row has its own ID and its own SCHLUESSEL, so the sign S in group 99 is all that
    // can clash. The same sign in group 98 is then accepted, and so are two blank names in group
    // 99.
    EXPECT_TRUE(failure(p(), QStringLiteral("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,NAME,JOB) values(2,99,2,'S',0)"))
                    .contains(QStringLiteral("Zeichen schon vorhanden")));
    exec("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,NAME,JOB) values(3,98,1,'S',0)");
    exec("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,NAME,JOB) values(4,99,3,' ',0)");
    exec("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,NAME,JOB) values(5,99,4,' ',0)");
    // Row 1 carries the sign S itself. Changing another field must not make the check find the row
    // as its own duplicate.
    exec("update KV_SCHLUESSEL set TXT='x' where ID=1");
    // Here the number is the duplicate: group 99 already has SCHLUESSEL 1 in row 1. No NAME is
    // given, so the refusal cannot come from the sign.
    EXPECT_FALSE(failure(p(), QStringLiteral("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,JOB) values(6,99,1,0)")).isEmpty());

    // a dairy with an S-class: deleting the class clears it, deleting the address removes the dairy
    exec("insert into KV_ADRESSE(ID,KURZ,JOB) values(1001,'Molkerei',0)");
    exec("insert into KV_MOLKEREI(ID,NUMMER,ANMELDUNG,JOB) values(1001,7,current_date,0)");
    exec("insert into KV_MOLK_SKL(ID,MOLKEREI,NUMMER,JOB) values(1,1001,1,0)");
    exec("insert into KV_MOLK_SKL(ID,MOLKEREI,NUMMER,JOB) values(2,1001,2,0)");
    exec("update KV_MOLKEREI set SKLASSE=1 where ID=1001");
    // The class is also set on a supplier, because the delete of class 1 has to clear the
    // reference in both tables. The supplier itself comes from the initial data.
    exec("update KV_LIEFERANT set SKLASSE=1 where ID=4");
    exec("delete from KV_MOLK_SKL where ID=1");
    EXPECT_EQ(count("select count(*) from KV_MOLKEREI where SKLASSE is not null") +
                  count("select count(*) from KV_LIEFERANT where SKLASSE is not null"), 0);
    // The dairy has the same ID as its address. Class 2 still hangs on the dairy at this point, so
    // an empty KV_MOLK_SKL shows that the delete runs through two levels, from the address to the
    // dairy and on to its classes.
    exec("delete from KV_ADRESSE where ID=1001");
    EXPECT_EQ(count("select count(*) from KV_MOLKEREI where ID=1001") + count("select count(*) from KV_MOLK_SKL"), 0);
    // a dairy with a membership cannot go
    EXPECT_FALSE(failure(p(), QStringLiteral("delete from KV_ADRESSE where ID=3")).isEmpty());

    // samples, tours and tanker files clean up after themselves; a deleted run leaves the tour
    exec("insert into KV_VERARBJOB(ID,DATUM,JOB) values(1,current_timestamp,0)");
    exec("insert into KV_TWAGEN(ID,JOB) values(1,0)");
    exec("insert into KV_TOUR(ID,TWAGEN,STATUS,MOLKEREI,VERARBJOB,JOB) values(1,1,0,3,1,0)");
    exec("insert into KV_TOUR(ID,TWAGEN,STATUS,MOLKEREI,JOB) values(2,1,0,3,0)");
    exec("insert into KV_PROBE(ID,TOUR,LIEF_MOLK,STATUS,JOB) values(1,1,0,0,0)");
    exec("insert into KV_PROBE(ID,TOUR,LIEF_MOLK,STATUS,JOB) values(2,2,0,0,0)");
    exec("delete from KV_VERARBJOB where ID=1");
    // Tour 2 never had a run, so the 2 means that tour 1 is still there and has lost its
    // reference.
    EXPECT_EQ(count("select count(*) from KV_TOUR where VERARBJOB is null"), 2);
    exec("delete from KV_PROBE where ID=1");
    // Sample 1 was the last of tour 1, so that tour goes. Both tours belong to tanker file 1,
    // which therefore stays until the delete of sample 2 empties tour 2 and, with it, the file.
    EXPECT_EQ(count("select count(*) from KV_TOUR"), 1);
    EXPECT_EQ(count("select count(*) from KV_TWAGEN"), 1);
    exec("delete from KV_PROBE where ID=2");
    EXPECT_EQ(count("select count(*) from KV_TOUR") + count("select count(*) from KV_TWAGEN"), 0);

    // batch samples: values of kind 0 that belong to a tour sample stay
    exec("insert into KV_TWAGEN(ID,JOB) values(2,0)");
    exec("insert into KV_TOUR(ID,TWAGEN,STATUS,MOLKEREI,JOB) values(3,2,0,3,0)");
    exec("insert into KV_PROBE(ID,TOUR,LIEF_MOLK,STATUS,JOB) values(3,3,0,0,0)");
    exec("insert into KV_BATCHLAB(ID,UDATUM,STATUS,JOB) values(1,current_date,0,0)");
    exec("insert into KV_BATCHPROBE(ID,BATCHLAB,STATUS,JOB) values(1,1,0,0)");
    exec("insert into KV_BATCHPROBE(ID,BATCHLAB,STATUS,JOB) values(2,1,0,0)");
    // Three values on batch sample 1, each a case of its own: kind 0 with a tour sample, kind 5
    // with a tour sample, and kind 0 without one. After the delete only the first is left, with
    // its BATCHPROBE cleared. Batch 1 stays as long as batch sample 2 is in it.
    exec("insert into KV_PROBE_AWERTE(ID,PROBE,BATCHPROBE,ART,WERT,JOB) values(1,3,1,0,1,0)");
    exec("insert into KV_PROBE_AWERTE(ID,PROBE,BATCHPROBE,ART,WERT,JOB) values(2,3,1,5,1,0)");
    exec("insert into KV_PROBE_AWERTE(ID,BATCHPROBE,ART,WERT,JOB) values(3,1,0,1,0)");
    exec("delete from KV_BATCHPROBE where ID=1");
    EXPECT_EQ(count("select count(*) from KV_PROBE_AWERTE"), 1);
    EXPECT_EQ(count("select count(*) from KV_PROBE_AWERTE where ID=1 and BATCHPROBE is null"), 1);
    EXPECT_EQ(count("select count(*) from KV_BATCHLAB"), 1);
    exec("delete from KV_BATCHPROBE where ID=2");
    EXPECT_EQ(count("select count(*) from KV_BATCHLAB"), 0);

    // letters are stored compressed
    exec("insert into KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,DRUCKFORMAT,ZIP,JOB) values(1,0,1,5,1,0,0)");
    // The row was inserted with ZIP 0 and comes back with 1, so the database sets the mark
    // whatever the caller passes. No letter content is given, so the mark alone is checked.
    EXPECT_EQ(count("select ZIP from KV_BRIEF_VERSAND where ID=1"), 1);
}

// SPERRE holds the number of the connection that locked the row. The rows with -5 stand for
// another holder's lock, as no connection has a negative number, and they must outlive the
// disconnect.
TEST_P(ProductTriggers, DisconnectReleasesOnlyItsOwnLocks)
{
    exec("insert into KV_TWAGEN(ID,JOB) values(1,0)");
    exec("insert into KV_TOUR(ID,TWAGEN,STATUS,MOLKEREI,JOB) values(1,1,0,3,0)");
    exec("insert into KV_TOUR(ID,TWAGEN,STATUS,MOLKEREI,SPERRE,JOB) values(2,1,0,3,-5,0)");
    exec("insert into KV_BATCHLAB(ID,UDATUM,STATUS,JOB) values(1,current_date,0,0)");
    exec("insert into KV_BATCHLAB(ID,UDATUM,STATUS,SPERRE,JOB) values(2,current_date,0,-5,0)");
    {
        // A second attachment is needed because the release happens when the locking connection
        // ends, while p_ has to stay connected to look at the rows before and after.
        fb::Database other;
        fb().configure(other, path_);
        other.open();
        fb::Transaction t(other, "test", "t");
        fb::Statement lock(other, t, QStringLiteral("update KV_TOUR set SPERRE=CURRENT_CONNECTION where ID=1"));
        lock.execute();
        fb::Statement lockBatch(other, t, QStringLiteral("update KV_BATCHLAB set SPERRE=CURRENT_CONNECTION where ID=1"));
        lockBatch.execute();
        // The commit is essential: without it the end of the attachment would roll the locks back,
        // and the test would pass without any trigger. The count of 2 that follows, read by the
        // other attachment, proves that the lock was really stored.
        t.commit();
        EXPECT_EQ(count("select count(*) from KV_TOUR where SPERRE is not null"), 2);
        other.close();
    }
    EXPECT_EQ(count("select count(*) from KV_TOUR where ID=1 and SPERRE is null"), 1);
    EXPECT_EQ(count("select count(*) from KV_BATCHLAB where ID=1 and SPERRE is null"), 1);
    // Both foreign locks are still -5, so the sum is -10; releasing either would change it.
    EXPECT_EQ(count("select SPERRE from KV_TOUR where ID=2") + count("select SPERRE from KV_BATCHLAB where ID=2"), -10);
}

TEST_P(ProductTriggers, HistoryRowsCarryTheJobOfTheConnection)
{
    // Everything runs in this one transaction, so the reads see the uncommitted changes. The rows
    // below are written with JOB 0, and the 77 appears only in KV_TEMP_NUTZER; history rows with
    // H$_JOB 77 thus took it from there and not from the row they copy.
    fb::Transaction t(p().db, "test", "t");
    auto run = [&](const char *sql) {
        fb::Statement st(p().db, t, QString::fromUtf8(sql));
        st.execute();
    };
    auto value = [&](const char *sql) {
        fb::Statement st(p().db, t, QString::fromUtf8(sql));
        return st.scalar().toInt();
    };
    run("insert into KV_TEMP_NUTZER(ID,NUTZER,JOB) values(0,10,77)");
    run("insert into KV_ADRESSE(ID,KURZ,JOB) values(1002,'Amt',0)");
    run("insert into KV_INFOEMPF(ID,AKTIV,NUMMER,ANMELDUNG,ADIS_AUSG_BEW,JOB) values(1002,1,5,current_date,0,0)");
    run("insert into KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,DRUCKFORMAT,ZIP,JOB) values(1,0,1,5,1,1,0)");
    // a copied field alone writes no history row
    run("update KV_INFOEMPF set ANMELDUNG=current_date-1 where ID=1002");
    EXPECT_EQ(value("select count(*) from H$KV_INFOEMPF"), 0);
    run("update KV_INFOEMPF set NUMMER=6 where ID=1002");
    run("update KV_LIEF_MOLK set NUMMER=1 where ID=0");
    run("update KV_BRIEF_VERSAND set VERSAND=2 where ID=1");
    // An update of a letter leaves no history row, only its delete does. That is why the row
    // expected below has H$_TYP 2 and already shows VERSAND 2.
    EXPECT_EQ(value("select count(*) from H$KV_BRIEF_VERSAND"), 0);
    run("delete from KV_INFOEMPF where ID=1002");
    run("delete from KV_BRIEF_VERSAND where ID=1");
    // Rows with H$_TYP 1 come from updates and hold the values from before the change: NUMMER went
    // from 5 to 6, and 5 is found. Rows with H$_TYP 2 come from deletes and hold the last state,
    // here 6.
    struct Row {
        const char *sql;
        int expected;
    } rows[] = {
        {"select count(*) from H$KV_INFOEMPF where H$_JOB=77 and ID=1002 and H$_TYP=1 and NUMMER=5", 1},
        {"select count(*) from H$KV_INFOEMPF where H$_JOB=77 and H$_TYP=2 and NUMMER=6", 1},
        {"select count(*) from H$KV_LIEF_MOLK where H$_JOB=77 and ID=0 and H$_TYP=1 and NUMMER=0", 1},
        {"select count(*) from H$KV_BRIEF_VERSAND where H$_JOB=77 and H$_TYP=2 and VERSAND=2", 1},
        // results and their values are historised by their procedures, not by a trigger
        {"select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME in ('KV_UERGEBNIS_H$KV_UERGEBNIS','KV_UERG_AWERTE_H$KV_UERG_AWERTE')", 0},
    };
    for (const Row &r : rows)
        EXPECT_EQ(value(r.sql), r.expected) << r.sql;
    t.rollback();
}

// The mean-value procedures record their calls, so that the triggers that call them can be seen.
class ProductMeanTriggers : public ProductSchema {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ProductSchema);
        p_ = std::make_unique<ProductDb>(fb(), path_);
        using namespace kvSchema::build;
        // The table and the two replaced procedures go into the definition before open(), so the
        // file is created with them and the triggers call the recording bodies from the start.
        TTableItem &calls = AddTable(p_->def, "KV_TEST_AUFRUF", "");
        AddField(calls, "N", "KV_ID", 0, nullptr, "");
        AddField(calls, "PROC", "KV_NAME", 0, nullptr, "");
        AddField(calls, "A", "KV_ID", 0, nullptr, "");
        AddField(calls, "D", "KV_DATUM", 0, nullptr, "");
        // N is the number of rows already present, which numbers the calls from 0 in the order
        // they arrive and starts again once the table is emptied. The placeholders take the tag,
        // the name of the parameter to record, and a whole SQL expression for the date.
        const QString record = QStringLiteral(
            "  insert into KV_TEST_AUFRUF(N,PROC,A,D) values((select count(*) from KV_TEST_AUFRUF),'%1',:%2,%3);");
        // Only the body is replaced; the parameters have to fit what the triggers pass, or the
        // triggers would no longer compile against it.
        kvSchema::SetProcedureText(p_->def, QStringLiteral("KVP_SYNC_MW_UERGEBNIS"),
                                   {QStringLiteral("(AID INTEGER, APDATUM DATE, AJOB INTEGER)"), QStringLiteral("as"),
                                    QStringLiteral("begin"), record.arg(QStringLiteral("UERG"), QStringLiteral("AID"), QStringLiteral(":APDATUM")),
                                    QStringLiteral("end")});
        // Records the kind of the value in A, not an ID, and has no date to note. A line "AWERT 30
        // -" therefore means a call for kind 30.
        kvSchema::SetProcedureText(p_->def, QStringLiteral("KVP_SYNC_MW_UERG_AWERT"),
                                   {QStringLiteral("(LIEF_MOLK INTEGER, ID_MW INTEGER, PDATUM DATE, ART INTEGER, AJOB INTEGER)"),
                                    QStringLiteral("as"), QStringLiteral("begin"),
                                    record.arg(QStringLiteral("AWERT"), QStringLiteral("ART"), QStringLiteral("null")), QStringLiteral("end")});
        ASSERT_EQ(p_->open(), iboNewFile);
        kvInitialData::CreateInitialData(p_->tr);
    }
    void TearDown() override
    {
        p_.reset();
        FbTest::TearDown();
    }
    void exec(const char *sql) { p_->exec(QString::fromUtf8(sql)); }
    // The calls since the last look, as "PROC A D" lines.
    QStringList calls()
    {
        // Reading and emptying happen in one transaction, so a call is reported once and each
        // check sees just what happened since the one before. A null date is printed as "-".
        QStringList out;
        fb::Transaction t(p_->db, "test", "t");
        fb::Statement q(p_->db, t, QStringLiteral("select PROC, A, D from KV_TEST_AUFRUF order by N"));
        q.execute();
        while (q.next())
            out << QStringLiteral("%1 %2 %3").arg(q.field(0).asString(), q.field(1).asString(),
                                                  q.field(2).isNull() ? QStringLiteral("-") : q.field(2).asDate().toString(Qt::ISODate));
        q.close();
        fb::Statement clear(p_->db, t, QStringLiteral("delete from KV_TEST_AUFRUF"));
        clear.execute();
        t.commit();
        return out;
    }
    std::unique_ptr<ProductDb> p_;
};

TEST_P(ProductMeanTriggers, ResultsAndValuesCallTheMeanProcedures)
{
    EXPECT_EQ(calls(), QStringList()); // the seeded result 0 has no processing code
    exec("insert into KV_LIEF_MOLK_CACHE(ID,AKTUELL) values(0,1)");
    exec("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) values(1,0,'2026-03-02 08:00',5,0)");
    EXPECT_EQ(calls(), QStringList());
    // Gives 1 only if the cache row is still marked current and no change is noted for the
    // membership. The expected 0 accepts either way of recording that the cache is stale: clearing
    // AKTUELL or adding a row to KV_LIEF_MOLK_AEND.
    EXPECT_EQ(p_->count(QStringLiteral("select iif(AKTUELL = 1 and not exists(select 1 from KV_LIEF_MOLK_AEND where LIEF_MOLK = 0), 1, 0) "
                                       "from KV_LIEF_MOLK_CACHE where ID=0")),
              0);
    // Unlike result 1 with its P_BKZ 5, this one calls the procedure. Its UERGEBNIS_MW makes
    // result 1 its mean, which the delete at the end relies on.
    exec("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,UERGEBNIS_MW,JOB) values(2,0,'2026-03-02 08:00',1,1,0)");
    EXPECT_EQ(calls(), QStringList{QStringLiteral("UERG 2 -")});
    // another sampling day: the old day first, then the new
    exec("update KV_UERGEBNIS set PDATUM='2026-03-05 08:00' where ID=2");
    // The first call names the day the result has left, which can no longer be read from the row;
    // the second passes null, as the insert did.
    EXPECT_EQ(calls(), QStringList({QStringLiteral("UERG 2 2026-03-02"), QStringLiteral("UERG 2 -")}));
    // only the reason: no mean, but the cache is no longer current
    exec("update KV_LIEF_MOLK_CACHE set AKTUELL=1 where ID=0");
    // Both signs of a stale cache are reset first, otherwise the traces of the earlier writes
    // would satisfy the check after the change of P_BGR.
    exec("delete from KV_LIEF_MOLK_AEND where LIEF_MOLK=0");
    exec("update KV_UERGEBNIS set P_BGR=2 where ID=2");
    EXPECT_EQ(calls(), QStringList());
    EXPECT_EQ(p_->count(QStringLiteral("select iif(AKTUELL = 1 and not exists(select 1 from KV_LIEF_MOLK_AEND where LIEF_MOLK = 0), 1, 0) "
                                       "from KV_LIEF_MOLK_CACHE where ID=0")),
              0);
    exec("update KV_UERGEBNIS set TEMP=4.5 where ID=2");
    EXPECT_EQ(calls(), QStringList{QStringLiteral("UERG 2 -")});

    // values: kinds 1 to 18, 29 and 30 take part; a value of a computed mean does not
    exec("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,JOB) values(1,2,19,1,1,0,0)");
    exec("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,JOB) values(2,2,30,1,1,0,0)");
    exec("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,JOB) values(3,2,5,1,5,0,0)");
    // Three inserts, one call: kind 19 is outside the range, kind 30 counts, and kind 5 would
    // count but its BKZ is 5.
    EXPECT_EQ(calls(), QStringList{QStringLiteral("AWERT 30 -")});
    exec("update KV_UERG_AWERTE set WERT=2 where ID in (1,2,3)");
    exec("update KV_UERG_AWERTE set BGR=1 where ID=2");
    // Two updates, again one call: the new WERT reaches all three values but only kind 30 reports
    // it, and a change of BGR alone reports nothing.
    EXPECT_EQ(calls(), QStringList{QStringLiteral("AWERT 30 -")});
    // ID 4 is new, so the refusal comes from the second value of kind 30 for the same result.
    EXPECT_FALSE(failure(*p_, QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,JOB) values(4,2,30,1,1,0,0)")).isEmpty());

    // deleting a result combined into a mean recomputes that mean; its values go with it
    exec("delete from KV_UERGEBNIS where ID=2");
    // The order in which the delete reaches the values and the result's own trigger is not part of
    // the rule, so the calls are sorted before comparing. "UERG 1" names the mean that result 2
    // belonged to, not the deleted result.
    QStringList c = calls();
    c.sort();
    EXPECT_EQ(c, QStringList({QStringLiteral("AWERT 30 -"), QStringLiteral("UERG 1 -")}));
}

// TEST_P bodies run only for a fixture that is instantiated itself. The derived fixtures do not
// take this over from ProductSchema, so a new one needs its own line here.
KV_FB_INSTANTIATE(ProductSchema);
KV_FB_INSTANTIATE(ProductTriggers);
KV_FB_INSTANTIATE(ProductMeanTriggers);

} // namespace
