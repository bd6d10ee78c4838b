// The texts of key fields read at once on a seeded database: every field its own key group's (or
// the sample-value kinds'), short names or long texts, inactive keys too, the group's head row not.
#include "database/product/dm_Reorganisation.h"
#include "database/product/kvFieldKeys.h"
#include "product_db.h"

#include <gtest/gtest.h>

using namespace kvtest;
namespace fb = kv::fb;

namespace {

class FieldKeyTexts : public FbTest {
protected:
    void SetUp() override
    {
        FbTest::SetUp();
        if (!fb_)
            return;
        p_ = std::make_unique<ProductDb>(fb(), freshProductDatabase(fb(), QStringLiteral("product")));
        ASSERT_EQ(p_->open(), iboNone);
        // the keys and kinds as the program writes them
        ASSERT_TRUE(TdmReorganisation(p_->db, 0).ReorganiseKeys().ok());
    }
    void TearDown() override
    {
        p_.reset();
        FbTest::TearDown();
    }
    // The rows of the statement as key -> text (the first two columns).
    QHash<int, QString> rows(const QString &sql, int group = 0)
    {
        fb::Transaction t(p_->db, "test", "t");
        fb::Statement q(p_->db, t, sql);
        if (group)
            q.param(QStringLiteral("G")).setInteger(group);
        q.execute();
        QHash<int, QString> r;
        while (q.next())
            r.insert(q.field(0).asInteger(), q.field(1).asString());
        return r;
    }
    std::unique_ptr<ProductDb> p_;
};

TEST_P(FieldKeyTexts, EachFieldReadsItsOwnGroupsKeys)
{
    ProductDb &p = *p_;
    // an inactive key still names what stored rows hold
    p.exec(QStringLiteral("update KV_SCHLUESSEL set AKTIV=0 where GRUPPE=10 and SCHLUESSEL=3"));
    const struct {
        const char *field, *set;
        int group;
        bool longTexts;
    } cases[] = {
        {"ANREDE", "", 10, false},  {"N_ZZ", "", 8, false},      {"N_KZ", "", 8, true},      {"BEW_STATUS", "", 9, true},
        {"EW_VBED", "", 3, false},  {"VERGL_MW", "", 4, false},  {"FETT_BKZ", "", 1, false}, {"P_BGR", "", 2, true},
        {"HEMM", "", 11, false},    {"TYP", "IEMPF", 12, false}, {"ART", "IBRIEFE", 17, false},
        {"WERT", "HEMM", 11, true}, {"TOUR_S", "", 13, false},   {"GT_KLASSE", "", 6, false},
    };
    fb::Transaction tr(p.db, "test", "tr");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + "/" + c.set);
        const QString column = c.longTexts ? QStringLiteral("TXT") : QStringLiteral("NAME");
        const QHash<int, QString> own =
            rows(QStringLiteral("select SCHLUESSEL, %1 from KV_SCHLUESSEL where GRUPPE=:G and SCHLUESSEL<>-1").arg(column), c.group);
        ASSERT_FALSE(own.isEmpty());
        // the case tells the groups apart: no other group holds the same texts
        for (int other = 1; other <= 17; ++other)
            if (other != c.group) {
                EXPECT_NE(rows(QStringLiteral("select SCHLUESSEL, %1 from KV_SCHLUESSEL where GRUPPE=:G and SCHLUESSEL<>-1").arg(column), other),
                          own)
                    << other;
            }
        EXPECT_EQ(kvFieldKeys::Texts(p.db, tr, QString::fromLatin1(c.field), QString::fromLatin1(c.set), c.longTexts), own);
    }
    EXPECT_EQ(kvFieldKeys::Texts(p.db, tr, QStringLiteral("ANREDE")).value(3), QStringLiteral("Firma"));
}

TEST_P(FieldKeyTexts, SampleKindsByFamilyInactiveOnesToo)
{
    ProductDb &p = *p_;
    // an inactive mean-value kind keeps its name for the letters that name it
    p.exec(QStringLiteral("update KV_SCHL_PWERT set AKTIV=0 where ID=5"));
    const QHash<int, QString> all = rows(QStringLiteral("select ID, NAME from KV_SCHL_PWERT"));
    const QHash<int, QString> allTexts = rows(QStringLiteral("select ID, TXT from KV_SCHL_PWERT"));
    fb::Transaction tr(p.db, "test", "tr");
    EXPECT_EQ(kvFieldKeys::SampleKindTexts(p.db, tr), all);
    EXPECT_EQ(kvFieldKeys::SampleKindTexts(p.db, tr, {}, true), allTexts);
    // a field of the kinds reads them all, as the kinds' search shows them
    EXPECT_EQ(kvFieldKeys::Texts(p.db, tr, QStringLiteral("ART")), all);
    EXPECT_EQ(kvFieldKeys::Texts(p.db, tr, QStringLiteral("ART"), {}, true), allTexts);
    const struct {
        TKVProbenart family;
        const char *condition;
    } families[] = {
        {TKVProbenart::paAArt, "AART=1"},
        {TKVProbenart::paSKlasse, "SKLASSE=1"},
        {TKVProbenart::paMittelwert, "MITTELWERT=1"},
        {TKVProbenart::paScan, "SCAN=2"},
    };
    std::vector<QHash<int, QString>> seen;
    for (const auto &f : families) {
        SCOPED_TRACE(f.condition);
        const QHash<int, QString> own = rows(QStringLiteral("select ID, NAME from KV_SCHL_PWERT where %1").arg(QLatin1String(f.condition)));
        ASSERT_FALSE(own.isEmpty());
        EXPECT_NE(own, all);
        for (const auto &other : seen)
            EXPECT_NE(own, other);
        seen.push_back(own);
        EXPECT_EQ(kvFieldKeys::SampleKindTexts(p.db, tr, f.family), own);
    }
    EXPECT_EQ(kvFieldKeys::SampleKindTexts(p.db, tr, TKVProbenart::paMittelwert).value(5), all.value(5));
}

KV_FB_INSTANTIATE(FieldKeyTexts);

} // namespace
