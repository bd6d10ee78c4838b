// The mapping on dataset fields and the laboratory's mean mode from a real product database.
#include "database/product/kvInitialData.h"
#include "interchange/kvAdis.h"
#include "platform/data/kv_memdata.h"
#include "database/product_db.h"

#include <gtest/gtest.h>

using namespace kvAdis;
using namespace kvtest;

namespace {

// A row with the result fields the export and the import use.
struct ResultRow {
    // The row stays in memory, so these tests need no database.
    TMemData t;
    ResultRow()
    {
        // The fields must be defined before Open. Append then leaves one open row, which the tests
        // fill and read without posting it.
        for (const char *name : {"HEMM", "HEMM_D", "GT_KLASSE", "BEZ_KLASSE", "N_ZZ"})
            t.FieldDefs().push_back({QString::fromLatin1(name), ftInteger, 0, false, false, {}});
        t.Open();
        t.Append();
    }
    TField *f(const char *name) { return t.FindField(QString::fromLatin1(name)); }
};

TEST(AdisMappingFields, ExportReadsFieldsWithTheirNulls)
{
    ResultRow r;
    r.f("HEMM")->SetAsInteger(3);
    r.f("HEMM_D")->SetAsInteger(1);
    ExportItem combined(1, 1, hvs_AdisCustomObjects::atText, 2, 0);
    HemmCombinedToAdis(r.f("HEMM"), r.f("HEMM_D"), &combined);
    // HEMM 3 together with HEMM_D 1 gives the combined code 10.
    EXPECT_EQ(combined.GetAsInteger(), 10);

    // HEMM still holds 3, so the 0 expected below comes from the null in HEMM_D alone.
    r.f("HEMM_D")->Clear();
    ExportItem plain(1, 1, hvs_AdisCustomObjects::atText, 2, 0);
    HemmCombinedToAdis(r.f("HEMM"), r.f("HEMM_D"), &plain);
    EXPECT_EQ(plain.GetAsInteger(), 0);

    // Both calls below share this item, so one check at the end shows that neither a missing field
    // nor a null one wrote a value.
    ExportItem none(1, 1, hvs_AdisCustomObjects::atText, 2, 0);
    HemmToAdis(nullptr, &none); // the data set has no such field
    StufeToAdis(r.f("N_ZZ"), &none); // NULL
    EXPECT_TRUE(none.IsEmpty());

    r.f("BEZ_KLASSE")->SetAsInteger(1);
    r.f("GT_KLASSE")->SetAsInteger(2);
    ExportItem bez(1, 1, hvs_AdisCustomObjects::atText, 2, 0);
    BezKlasseToAdis(r.f("BEZ_KLASSE"), r.f("GT_KLASSE"), &bez);
    EXPECT_EQ(bez.GetAsString(), QStringLiteral("B"));
}

TEST(AdisMappingFields, ImportWritesTheFieldOrNull)
{
    hvs_AdisStream::ThvsAdisStream s;
    s.LoadFromBytes("DN00000100000001020\r\nVN0000011 \r\nVN000001X \r\nVN000001??\r\n");
    hvs_AdisStream::ThvsEntitaet *e = s.Entitaet(0);
    ResultRow r;
    r.f("GT_KLASSE")->SetAsInteger(2);
    struct C {
        bool ok;
        std::optional<int> value;
    } expected[] = {{true, 4}, {false, std::nullopt}, {true, std::nullopt}};
    e->First();
    for (const C &c : expected) {
        // Presetting 9 tells a field that the import cleared from one it left untouched.
        r.f("BEZ_KLASSE")->SetAsInteger(9);
        EXPECT_EQ(BezKlasseFromAdis(r.f("BEZ_KLASSE"), r.f("GT_KLASSE"), e->GetItem(0)), c.ok);
        if (c.value)
            EXPECT_EQ(r.f("BEZ_KLASSE")->AsInteger(), *c.value);
        else
            EXPECT_TRUE(r.f("BEZ_KLASSE")->IsNull());
        e->Next();
    }
    // A missing target field counts as success, so a data set without it does not make the row
    // bad.
    EXPECT_TRUE(StufeFromAdis(static_cast<TField *>(nullptr), e->GetItem(0)));
}

// TEST_P and the instantiation below are tied to the suite name, so these tests have a fixture
// class of their own.
class LabMeanModeDb : public FbTest {};

TEST_P(LabMeanModeDb, FromTheLaboratorysFederalState)
{
    ProductDb p(fb(), fb().siblingPath(QStringLiteral("product")));
    ASSERT_EQ(p.open(), iboNewFile);
    // The initial data supplies the address row 1 that the update below changes.
    kvInitialData::CreateInitialData(p.tr);
    kv::fb::Transaction tr(p.db, "test", "tr");
    EXPECT_EQ(LabMeanMode(tr, 1), 0); // the laboratory's address names no state yet
    // Ending the transaction here makes the later calls start a new one, begun after the rows
    // below were written.
    tr.commitIfActive();
    // The address gets LAND 7, which leads to state row 100 and its two mean rows. Row 101 belongs
    // to LAND 8 and must not be picked up.
    for (const char *sql : {"update KV_ADRESSE set LAND = 7 where ID = 1",
                            "insert into KV_BLAND (ID, LAND, JOB) values (100, 7, 0)",
                            "insert into KV_BLAND (ID, LAND, JOB) values (101, 8, 0)",
                            "insert into KV_BLAND_MW (ID, BLAND, ART, MW, JOB) values (1, 100, 1, 2, 0)",
                            "insert into KV_BLAND_MW (ID, BLAND, ART, MW, JOB) values (2, 100, 2, 5, 0)",
                            "insert into KV_BLAND_MW (ID, BLAND, ART, MW, JOB) values (3, 101, 3, 1, 0)"})
        p.exec(QString::fromLatin1(sql));
    // ART 1 returns its stored MW 2. ART 2 has the stored value 5 but yields 0, and ART 3 exists
    // just for the other state, so it yields 0 as well.
    struct C {
        int art, mode;
    } cases[] = {{1, 2}, {2, 0}, {3, 0}};
    for (const C &c : cases)
        EXPECT_EQ(LabMeanMode(tr, c.art), c.mode) << c.art;
    EXPECT_TRUE(tr.active()); // started for the caller, not ended
}

KV_FB_INSTANTIATE(LabMeanModeDb);

} // namespace
