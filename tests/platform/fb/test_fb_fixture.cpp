// The test database helper itself: a fresh database exists during the test and is gone after.
#include "support/fb_database.h"

#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QFileInfo>
#include <QProcess>
#include <cstdio>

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
        Transaction tr(fb.db(), "test", "tr");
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

// A fixture built on FbTest that works on the base's database in its own SetUp, as most do.
class FbFixtureOnTop : public kvtest::FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        Transaction tr(db(), "test", "tr");
        Statement st(db(), tr, QStringLiteral("select count(*) from rdb$database"));
        rows_ = st.scalar().toInt();
        tr.commit();
    }
    int rows_ = 0;
};

// The child: the server instance, started with the server's address on a closed port.
TEST_P(FbFixtureOnTop, DISABLED_SetsUpOnTheBasesDatabase) { EXPECT_EQ(rows_, 1); }

KV_FB_INSTANTIATE(FbFixtureOnTop);

TEST(FbFixtureWithoutServer, ADerivedFixtureSkipsOrFailsWithItsBaseAndDoesNotCrash)
{
    const struct {
        const char *required;
        int status;
        const char *says;
    } cases[] = {{nullptr, 0, "[  SKIPPED ]"}, {"1", 1, "no Firebird server on"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.required ? "KV_REQUIRE_SERVER=1" : "no KV_REQUIRE_SERVER");
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        // only root may listen on port 1
        kvtest::startTestChild(child, QStringLiteral("Server/FbFixtureOnTop.DISABLED_SetsUpOnTheBasesDatabase/*"),
                               kvtest::childEnvironment({{"KV_FB_PORT", QStringLiteral("1")},
                                                         {"KV_REQUIRE_SERVER", c.required ? QString::fromLatin1(c.required) : QString()}}));
        ASSERT_TRUE(child.waitForFinished(120000));
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_EQ(child.exitCode(), c.status) << out.toStdString();
        EXPECT_TRUE(out.contains(c.says)) << out.toStdString();
    }
}

// The child: a database kept for the process's life, as a benchmark keeps its setup, and one in
// a folder that goes with its object; both folders named on the output.
TEST(FbFixtureChild, DISABLED_KeepsADatabaseForItsLife)
{
    auto *kept = new FbDatabase(FbMode::Embedded);
    Transaction tr(kept->db(), "test", "tr");
    Statement(kept->db(), tr, QStringLiteral("create table KEPT (A integer)")).execute();
    tr.commit();
    QString gone;
    {
        kvtest::TempDir scoped;
        gone = scoped.path();
    }
    std::printf("kept=%s\ngone=%s\n", qPrintable(QFileInfo(kept->path()).path()), qPrintable(gone));
    std::fflush(stdout);
}

// A test process that ends leaves none of its folders behind, also those of objects it never
// destroys; the folders of the running process stay while it runs.
TEST(FbFixtureChild, AProcessThatEndsLeavesNoFolderBehind)
{
    QProcess child;
    kvtest::startTestChild(child, QStringLiteral("FbFixtureChild.DISABLED_KeepsADatabaseForItsLife"));
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray out = child.readAllStandardOutput();
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << out.toStdString();
    QString kept, gone;
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("kept="))
            kept = QString::fromLocal8Bit(line.mid(5));
        if (line.startsWith("gone="))
            gone = QString::fromLocal8Bit(line.mid(5));
    }
    ASSERT_FALSE(kept.isEmpty()) << out.toStdString();
    ASSERT_FALSE(gone.isEmpty()) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(kept)) << kept.toStdString();
    EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();

    kvtest::TempDir mine;
    FbDatabase here(FbMode::Embedded);
    EXPECT_TRUE(QFileInfo::exists(mine.path()));
    EXPECT_TRUE(QFileInfo::exists(here.path()));
}
