// The test database helper itself: a fresh database exists during the test and is gone after.
#include "support/fb_database.h"

#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QFileInfo>

using namespace kv::fb;
using kvtest::FbDatabase;
using kvtest::FbMode;

class FbFixture : public ::testing::TestWithParam<FbMode> {};

TEST_P(FbFixture, CreatesAFreshDatabaseAndDropsItAfterwards)
{
    if (GetParam() == FbMode::Server) {
        KV_REQUIRE_SERVER_OR_SKIP();
    }
    QString name;
    {
        FbDatabase fb(GetParam());
        name = fb.connectName();
        ASSERT_TRUE(fb.db().connected());
        Transaction tr(fb.db());
        Statement st(fb.db(), tr,
                     QStringLiteral("select count(*) from rdb$relations where coalesce(rdb$system_flag, 0) = 0"));
        EXPECT_EQ(st.scalar().toLongLong(), 0) << "a new database holds no tables";
        Statement cs(fb.db(), tr,
                     QStringLiteral("select trim(rdb$character_set_name) from rdb$database"));
        EXPECT_EQ(cs.scalar().toString(), QStringLiteral("UNICODE_FSS"));
        tr.commit();
        if (GetParam() == FbMode::Embedded) {
            EXPECT_TRUE(QFileInfo::exists(fb.path()));
        }
    }
    Database again;
    again.setDBName(name);
    again.setUserName(kvtest::serverUser());
    again.setPassword(kvtest::serverPassword());
    try {
        again.open();
        FAIL() << "the database should be gone";
    } catch (const Error &e) {
        EXPECT_TRUE(isMissingFile(e)) << e.message().toStdString();
    }
}

KV_FB_INSTANTIATE(FbFixture);
