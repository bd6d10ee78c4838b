// Seed rows, obsolete objects and the reorganisation on a product database.
#include "database/product/dm_Reorganisation.h"
#include "database/product/kvConstSchluessel.h"
#include "database/product/kvInitialData.h"
#include "database/product/kvListe.h"
#include "product_db.h"

#include <gtest/gtest.h>

using namespace kvtest;
namespace fb = kv::fb;

namespace {

// Each test works on a fresh product database that has the schema but no seed rows, so it decides
// itself when to seed and to reorganise.
class InitialData : public FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        p_ = std::make_unique<ProductDb>(fb(), freshProductDatabase(fb(), QStringLiteral("product"), ProductContent::SchemaOnly));
        // A failed open ends the set-up here and the test body is not run. TearDown still is, and
        // resetting p_ works in that case too.
        ASSERT_EQ(p_->open(), iboNone);
    }
    ProductDb &p() { return *p_; }
    // the attachment goes before the fixture drops the database
    void TearDown() override
    {
        p_.reset();
        FbTest::TearDown();
    }
    // Returns the single number a select yields. The tests use it for plain column values as well
    // as for counts.
    int count(const char *sql) { return p_->count(QString::fromUtf8(sql)); }
    // A new module is made for each call, so no state passes from one run to the next. Failures of
    // single steps come back in the result instead of being thrown.
    dm_Reorganisation::StepFailures reorganiseKeys() { return TdmReorganisation(p().db, 0).ReorganiseKeys(); }
    dm_Reorganisation::StepFailures reorganiseLists() { return TdmReorganisation(p().db, 0).ReorganiseLists(); }
    // The constant tables as text, without the job stamps.
    QStringList snapshot()
    {
        QStringList rows;
        fb::Transaction t(p().db, "test", "t");
        // Each select is ordered by ID. Without that, two snapshots of the same rows could differ
        // just by their order.
        for (const char *sql : {"select ID,GRUPPE,SCHLUESSEL,NAME,TXT,AKTIV from KV_SCHLUESSEL order by ID",
                                "select ID,NAME,TXT,SCAN,SCANCODE,AART,SKLASSE,MITTELWERT,AKTIV from KV_SCHL_PWERT order by ID",
                                "select ID,GUID,NAME,TXT,ART,TYP,AUSW_EBENE,SDRUCK from KV_LISTE order by ID",
                                "select ID,NUTZER,PRGLST,LISTE from KV_NUTZER_PRGLST order by ID"}) {
            fb::Statement q(p().db, t, QString::fromLatin1(sql));
            q.execute();
            while (q.next()) {
                QStringList cols;
                // NULL is written as a mark of its own, so a change between NULL and an empty text
                // shows up in the comparison.
                for (int i = 0; i < q.columnCount(); ++i)
                    cols << (q.field(i).isNull() ? QStringLiteral("<null>") : q.field(i).asString());
                rows << cols.join(QLatin1Char('|'));
            }
        }
        return rows;
    }
    std::unique_ptr<ProductDb> p_;
};

TEST_P(InitialData, FailedSeedLeavesNothingThenSeedsInFull)
{
    // a row in the way of a later statement
    p().exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(4,'im Weg',0)"));
    // The seed also writes an address with ID 4, which now collides. The exception reaches the
    // caller, and the transaction has been ended by then.
    EXPECT_THROW(kvInitialData::CreateInitialData(p().tr), std::exception);
    EXPECT_FALSE(p().tr.active());
    // None of the counts can be negative, so a sum of 0 means that each of the three tables is
    // empty. Rows written before the collision must have been rolled back.
    EXPECT_EQ(count("select count(*) from KV_NUTZER") + count("select count(*) from KV_JOB") +
                  count("select count(*) from KV_MOLKEREI"), 0);
    p().exec(QStringLiteral("delete from KV_ADRESSE"));
    // The same transaction object is used again. After the failure the seed must start over and
    // write every row, not just those after the collision.
    kvInitialData::CreateInitialData(p().tr);
    struct Row {
        const char *sql;
        int expected;
    } rows[] = {
        {"select count(*) from KV_NUTZER where ID in (0,10)", 2},
        {"select RECHTE from KV_NUTZER where ID=10 and SIGNUM='ADM'", 3},
        {"select count(*) from KV_JOB where ID=0 and NUTZER=0 and DATUM=current_date", 1},
        {"select count(*) from KV_LABOR where ID=1 and NUMMER=0", 1},
        {"select NUMMER from KV_MOLKEREI where ID=2", -1},
        {"select count(*) from KV_MOLKEREI where ID=3 and NUMMER=0", 1},
        {"select MOLKEREI from KV_LIEFERANT where ID=4", 2},
        {"select count(*) from KV_LIEF_MOLK where ID=0 and MOLKEREI=3 and LIEFERANT=4 and NUMMER=0", 1},
        {"select count(*) from KV_UERGEBNIS where ID=0 and LIEF_MOLK=0", 1},
        {"select count(*) from KV_ADRESSE", 4},
    };
    // The first column of each select is compared, so an entry may expect a value such as RECHTE 3
    // or NUMMER -1 and not just a count.
    for (const Row &r : rows)
        EXPECT_EQ(count(r.sql), r.expected) << r.sql;
    // Both stored values must equal the hash the schema code computes, so the test does not repeat
    // the number.
    EXPECT_EQ(p().scalar(QStringLiteral("select PASSWORT from KV_NUTZER where ID=10")).toInt(), kvSchema::StandardPasswordHash());
    EXPECT_EQ(p().scalar(QStringLiteral("select STAND_PASSWORT from KV_LABOR where ID=1")).toInt(), kvSchema::StandardPasswordHash());
}

TEST_P(InitialData, KeyReorganisationWritesConstantsAndIsStable)
{
    kvInitialData::CreateInitialData(p().tr);
    // Rows 500 and 501 lie in the ID range below 1000000 that belongs to the standard keys. One
    // has a standard key under a foreign ID, the other a group outside 1 to 17. Both must go.
    p().exec(QStringLiteral("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,TXT,JOB) values(500,15,2,'alt',0)"));
    p().exec(QStringLiteral("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,TXT,JOB) values(501,40,1,'vergessen',0)"));
    // From 1000000 on the keys belong to the laboratory, so this row must survive although its
    // group is not a standard one either.
    p().exec(QStringLiteral("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,NAME,TXT,JOB) values(1000001,40,2,'U','eigen',0)"));
    // A scan code already set has to be kept: row 6 still has 42 afterwards, while row 4 receives
    // 217 from the constants. The statement works whether or not the row exists yet.
    p().exec(QStringLiteral("update or insert into KV_SCHL_PWERT(ID,SCAN,SCANCODE,JOB) values(6,0,42,0) matching(ID)"));
    ASSERT_TRUE(reorganiseKeys().ok());

    // Group headings are the rows with SCHLUESSEL -1, the keys themselves start at 0. The limit on
    // the ID keeps the laboratory's row 1000001 out of the key count.
    struct Row {
        const char *sql;
        int expected;
    } rows[] = {
        {"select count(*) from KV_SCHLUESSEL where SCHLUESSEL=-1 and GRUPPE between 1 and 17", kvConstSchluessel::GroupCount},
        {"select count(*) from KV_SCHLUESSEL where SCHLUESSEL>=0 and ID<1000000", kvConstSchluessel::KeyCount},
        {"select count(*) from KV_SCHLUESSEL where GRUPPE=1 and SCHLUESSEL=0 and NAME=' ' and TXT='nicht belegt' and AKTIV=0", 1},
        {"select count(*) from KV_SCHLUESSEL where GRUPPE=5 and SCHLUESSEL=-1 and TXT='Mittelwertart' and NAME is null", 1},
        {"select count(*) from KV_SCHLUESSEL where ID in (500,501)", 0},
        {"select count(*) from KV_SCHLUESSEL where ID=1000001", 1},
        {"select count(*) from KV_SCHL_PWERT", 30},
        {"select SCANCODE from KV_SCHL_PWERT where ID=6", 42},
        {"select SCANCODE from KV_SCHL_PWERT where ID=4", 217},
        {"select count(*) from KV_SCHL_PWERT where ID=9 and SCANCODE is null and NAME='Hemm.' and TXT='Hemmstoff'", 1},
        {"select count(*) from KV_SCHL_PWERT where ID=7 and AART=0 and SKLASSE=0 and MITTELWERT=0 and AKTIV=1", 1},
        {"select count(*) from KV_SCHL_PWERT where ID=23 and AART=0 and MITTELWERT=1", 1},
    };
    for (const Row &r : rows)
        EXPECT_EQ(count(r.sql), r.expected) << r.sql;

    // the laboratory's short sign stays, a changed text does not
    p().exec(QStringLiteral("update KV_SCHLUESSEL set NAME='X', TXT='anders' where GRUPPE=2 and SCHLUESSEL=2"));
    // A cache row marked as current. The next run over the keys must set AKTUELL back to 0.
    p().exec(QStringLiteral("insert into KV_LIEF_MOLK_CACHE(ID,AKTUELL) values(0,1)"));
    ASSERT_TRUE(reorganiseKeys().ok());
    EXPECT_EQ(count("select count(*) from KV_SCHLUESSEL where GRUPPE=2 and SCHLUESSEL=2 and NAME='X' and TXT='Doppelprobe'"), 1);
    EXPECT_EQ(count("select AKTUELL from KV_LIEF_MOLK_CACHE where ID=0"), 0);

    // the whole run twice: the second changes nothing
    ASSERT_TRUE(dm_Reorganisation::RunReorganisation(p().db, 0).ok());
    // Taken after a first full run, because that run may still write rows the key run alone does
    // not. From then on nothing may change.
    const QStringList before = snapshot();
    ASSERT_TRUE(dm_Reorganisation::RunReorganisation(p().db, 0).ok());
    EXPECT_EQ(snapshot(), before);
}

TEST_P(InitialData, FailingStepIsReportedWhileTheOthersRun)
{
    kvInitialData::CreateInitialData(p().tr);
    // a user key of group 3 holding the sign of a standard key
    p().exec(QStringLiteral("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,NAME,JOB) values(1000001,3,9,'<',0)"));
    // The step for the keys fails when it reaches the sign '<' in group 3, which the user's row
    // already holds. The step for the parameter values does not depend on it and must still run.
    const dm_Reorganisation::StepFailures r = reorganiseKeys();
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_TRUE(r.failures.first().contains(QStringLiteral("Zeichen schon vorhanden"))) << r.failures.first().toStdString();
    // The failed step is undone as a whole: not even the standard keys of the other groups remain.
    // The 30 parameter rows come from a different step and are kept.
    EXPECT_EQ(count("select count(*) from KV_SCHLUESSEL where ID<1000000"), 0);
    EXPECT_EQ(count("select count(*) from KV_SCHL_PWERT"), 30);
}

TEST_P(InitialData, ObsoleteObjectsAreDropped)
{
    // Puts the objects of an older database in place: indices, a table, a procedure and two
    // constraints. The foreign key and the primary key are on different tables.
    for (const char *sql : {"create index IDX_KV_PROBE_AWERTE_BPROBE_ART on KV_PROBE_AWERTE (BATCHPROBE, ART)",
                            "create table KV_BRIEFVERSAND (ID integer)",
                            "create index IDX_KV_UERGEBNIS_PDATUM on KV_UERGEBNIS (PDATUM)",
                            "create index IDX_KV_UERGEBNIS_LIEF_MOLK on KV_UERGEBNIS (LIEF_MOLK)",
                            "create procedure KVP_BATCHPROBE_MF_ANALYSE as begin end",
                            "alter table KV_LIEF_MOLK_CACHE add constraint FK_KV_LIEF_MOLK_CACHE_ID foreign key (ID) "
                            "references KV_LIEF_MOLK (ID) on delete cascade",
                            "alter table KV_LIEF_MOLK_AEND add constraint PK_KV_LIEF_MOLK_AEND primary key (ID)"})
        p().exec(QString::fromLatin1(sql));
    // The generator must be there beforehand, or the count of 0 after the drop would prove
    // nothing.
    EXPECT_EQ(count("select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME='KV_BRIEFVERSAND'"), 1);
    // The second run finds none of the objects any more and must still report success, since the
    // clean-up may meet a database that is already up to date.
    for (int run = 0; run < 2; ++run)
        EXPECT_TRUE(kvInitialData::DropObsoleteObjects(p().tr).ok()) << run;
    // There is no expected value in the entries because each object must be gone, which is a count
    // of 0.
    struct Row {
        const char *sql;
    } gone[] = {
        {"select count(*) from RDB$INDICES where RDB$INDEX_NAME in ('IDX_KV_PROBE_AWERTE_BPROBE_ART','IDX_KV_UERGEBNIS_PDATUM',"
         "'IDX_KV_UERGEBNIS_LIEF_MOLK')"},
        {"select count(*) from RDB$RELATIONS where RDB$RELATION_NAME='KV_BRIEFVERSAND'"},
        {"select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME='KV_BRIEFVERSAND'"},
        {"select count(*) from RDB$PROCEDURES where RDB$PROCEDURE_NAME='KVP_BATCHPROBE_MF_ANALYSE'"},
        {"select count(*) from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME='FK_KV_LIEF_MOLK_CACHE_ID'"},
        {"select count(*) from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME='PK_KV_LIEF_MOLK_AEND'"},
    };
    for (const Row &r : gone)
        EXPECT_EQ(count(r.sql), 0) << r.sql;
    // This index differs from a dropped one only by the 1 at its end. It must stay, so names have
    // to be compared in full and not by their beginning.
    EXPECT_EQ(count("select count(*) from RDB$INDICES where RDB$INDEX_NAME='IDX_KV_UERGEBNIS_PDATUM1'"), 1);
}

TEST_P(InitialData, RegionalKeyCorrectionRunsAndReportsItsFailure)
{
    kvInitialData::CreateInitialData(p().tr);
    // The unchanged procedure has to succeed first. Only then does the failure below come from the
    // replacement and not from the data.
    EXPECT_TRUE(TdmReorganisation(p().db, 0).CorrectRegionalKeys().ok());
    // The replacement keeps the parameters and the result columns, so the call itself still fits
    // and fails only when the exception is raised.
    p().exec(QStringLiteral("alter procedure KVP_TEST_ADRESSE (AID integer) returns (ANZ_ADR_KORR integer, ANZ_ADR_ERR integer) "
                            "as begin exception KV_ERROR_SPERRE_TOUR; end"));
    p().db.clearStatementCache(); // the kept statement would still run the old procedure
    const dm_Reorganisation::StepFailures r = TdmReorganisation(p().db, 0).CorrectRegionalKeys();
    ASSERT_EQ(r.failures.size(), 1);
    // The failure is collected under the name of its step, so the user can tell which part of the
    // run went wrong.
    EXPECT_TRUE(r.failures.first().startsWith(QStringLiteral("Regionalschlüssel: "))) << r.failures.first().toStdString();
}

TEST_P(InitialData, ListReorganisationWritesListsAndProgramDefaults)
{
    kvInitialData::CreateInitialData(p().tr);
    // a derived list in the way of a standard list's name, and one that follows list 18
    p().exec(QStringLiteral("insert into KV_LISTE(ID,NAME,ART,TYP,SDRUCK,JOB) values(1001,'LB002',3,3,1,0)"));
    // List 1002 carries the GUID of standard list 18 and therefore takes over its SDRUCK: 1
    // becomes 3.
    p().exec(QStringLiteral("insert into KV_LISTE(ID,NAME,ART,TYP,SDRUCK,GUID,JOB) "
                            "values(1002,'Kopie',2,4,1,'{7E1A3C50-4B56-4C69-9B73-000000000018}',0)"));
    ASSERT_TRUE(reorganiseLists().ok());
    // Standard lists have IDs below 1000, which keeps the two derived lists out of the first
    // count. Program defaults are the rows of user 0 in KV_NUTZER_PRGLST.
    struct Row {
        const char *sql;
        int expected;
    } rows[] = {
        {"select count(*) from KV_LISTE where ID<1000", kvListe::StandardListCount},
        {"select count(*) from KV_LISTE where ID=2 and NAME='LB002' and TXT='Bewertungsverlauf Lieferant' and TYP=3 "
         "and ART=3 and AUSW_EBENE is null and SDRUCK=1 and GUID='{7E1A3C50-4B56-4C69-9B73-000000000002}' and REPORT is null", 1},
        {"select count(*) from KV_LISTE where ID=18 and AUSW_EBENE=28 and SDRUCK=3 and TYP=4 and ART=2", 1},
        {"select count(*) from KV_LISTE where ID=1001 and NAME='[LB002]'", 1},
        {"select SDRUCK from KV_LISTE where ID=1002", 3},
        {"select count(*) from KV_NUTZER_PRGLST where NUTZER=0", kvListe::ProgramListCount},
        {"select LISTE from KV_NUTZER_PRGLST where NUTZER=0 and PRGLST=3", 2},
        {"select LISTE from KV_NUTZER_PRGLST where NUTZER=0 and PRGLST=17", 50},
    };
    for (const Row &r : rows)
        EXPECT_EQ(count(r.sql), r.expected) << r.sql;

    // a collective-print state of 2 stays, 1 takes the table's 3; a chosen program list stays;
    // a list with a layout and a GUID keeps its text
    p().exec(QStringLiteral("update KV_LISTE set SDRUCK=2 where ID=6"));
    p().exec(QStringLiteral("update KV_LISTE set SDRUCK=1 where ID=13"));
    p().exec(QStringLiteral("update KV_NUTZER_PRGLST set LISTE=30 where NUTZER=0 and PRGLST=1"));
    p().exec(QStringLiteral("update KV_LISTE set TXT='eigen', REPORT='layout' where ID=4"));
    // List 7 has no layout, unlike list 4, so its changed text must be replaced by the standard
    // one.
    p().exec(QStringLiteral("update KV_LISTE set TXT='anders' where ID=7"));
    ASSERT_TRUE(reorganiseLists().ok());
    EXPECT_EQ(count("select SDRUCK from KV_LISTE where ID=6"), 2);
    EXPECT_EQ(count("select SDRUCK from KV_LISTE where ID=13"), 3);
    EXPECT_EQ(count("select LISTE from KV_NUTZER_PRGLST where NUTZER=0 and PRGLST=1"), 30);
    EXPECT_EQ(p().scalar(QStringLiteral("select TXT from KV_LISTE where ID=4")).toString(), QStringLiteral("eigen"));
    EXPECT_EQ(p().scalar(QStringLiteral("select TXT from KV_LISTE where ID=7")).toString(), QStringLiteral("Gewogene Mittelwerte"));

    // The snapshot includes the values the user changed above, so the last run also shows that
    // they stay as they are when the run is repeated.
    const QStringList before = snapshot();
    ASSERT_TRUE(reorganiseLists().ok());
    EXPECT_EQ(snapshot(), before);
}

// A creation that stopped before its seed rows leaves them missing until a start seeds; a seed
// that fails leaves them missing too. Seeded and reorganised, the procedures over lists work.
TEST_P(InitialData, SeedRowsAreMissingUntilSeeded)
{
    // The schema alone does not count as seeded.
    EXPECT_TRUE(kvInitialData::SeedRowsMissing(p().tr));
    p().exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(4,'im Weg',0)"));
    EXPECT_THROW(kvInitialData::CreateInitialData(p().tr), std::exception);
    // The failed attempt was rolled back, so the check must not be misled by rows written before
    // the collision.
    EXPECT_TRUE(kvInitialData::SeedRowsMissing(p().tr));
    p().exec(QStringLiteral("delete from KV_ADRESSE"));
    kvInitialData::CreateInitialData(p().tr);
    EXPECT_FALSE(kvInitialData::SeedRowsMissing(p().tr));
    // Seeding alone gives no lists, so the procedure returns no row for user 10 and program list
    // 3. After the reorganisation the standard lists and defaults exist, and AKTIV adds up to 1:
    // one list is the chosen one.
    EXPECT_EQ(count("select count(*) from KVP_I_NUTZER_PRGLST(10, 3)"), 0);
    ASSERT_TRUE(kvInitialData::RunReorganisation(p().db, 0).ok());
    EXPECT_EQ(count("select count(*) from KV_LISTE"), kvListe::StandardListCount);
    EXPECT_EQ(count("select sum(AKTIV) from KVP_I_NUTZER_PRGLST(10, 3)"), 1);
}

// Tests written with TEST_P run only for a suite that is instantiated, so this line has to stay
// with the fixture.
KV_FB_INSTANTIATE(InitialData);

} // namespace
