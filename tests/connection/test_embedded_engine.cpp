// The embedded engine's lock folder: one of the user's own for every user, root included, never
// the server's; and embedded databases made and opened again and again beside a running server.
#include "connection/hvsIBConfigFile.h"
#include "platform/core/kv_error.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "support/fb_database.h"
#include "support/kv_test.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using kvtest::EnvGuard;

namespace {

struct Owner {
    uid_t uid = uid_t(-1);
    mode_t mode = 0;
};
Owner ownerOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_uid, mode_t(st.st_mode & 0777)};
}

void giveAway(const QString &path, uid_t to)
{
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), to, to), 0) << path.toStdString();
}

// Where the folder lies, with a runtime folder of the user's and without one (su, ssh, cron);
// made only for him. Another user's runtime folder is passed over; a folder of the user's own
// place that someone else owns is named with its owner, not handed to the engine.
TEST(EmbeddedLockFolder, IsTheUsersOwnAndNamedWhenTaken)
{
    kvtest::TempDir dir;
    const QString home = dir.file(QStringLiteral("home"));
    const QString run = dir.file(QStringLiteral("run"));
    QDir().mkpath(home);
    QDir().mkpath(run);
    const QString inHome = home + QStringLiteral("/.cache/Halvorsted/firebird");
    {
        EnvGuard env({{"HOME", home}, {"XDG_RUNTIME_DIR", run}});
        EXPECT_EQ(hvsIBConfigFile::EmbeddedLockFolder(), run + QStringLiteral("/firebird"));
        EXPECT_EQ(ownerOf(run + QStringLiteral("/firebird")).uid, ::geteuid());
        EXPECT_EQ(ownerOf(run + QStringLiteral("/firebird")).mode, 0700u);
    }
    {
        EnvGuard env({{"HOME", home}, {"XDG_RUNTIME_DIR", QString()}});
        EXPECT_EQ(hvsIBConfigFile::EmbeddedLockFolder(), inHome);
        EXPECT_EQ(ownerOf(inHome).mode, 0700u);
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "folders of other users need root";
    const uid_t other = 61998;
    giveAway(run, other);
    {
        EnvGuard env({{"HOME", home}, {"XDG_RUNTIME_DIR", run}});
        EXPECT_EQ(hvsIBConfigFile::EmbeddedLockFolder(), inHome) << "another user's runtime folder is not his";
    }
    giveAway(inHome, other);
    EnvGuard env({{"HOME", home}, {"XDG_RUNTIME_DIR", QString()}, {"FIREBIRD_LOCK", QString()}});
    try {
        hvsIBConfigFile::EmbeddedLockFolder();
        FAIL() << "a folder of another user was taken";
    } catch (const kv::Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Sperrordner \"%1\"").arg(inHome))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("61998"))) << e.message().toStdString();
    }
    EXPECT_THROW(hvsIBConfigFile::PrepareEmbeddedEngine(), kv::Exception);
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) << "the engine is not sent there";
}

// A lock folder that is no folder of the user's own kind, a link he laid himself or a file, is
// refused saying what it is, and the engine is not sent there.
TEST(EmbeddedLockFolder, ALinkOrAFileIsNamedForWhatItIs)
{
    const struct {
        const char *kind, *expected;
    } cases[] = {{"link", "ist kein Ordner, sondern ein Verweis auf"}, {"file", "ist kein Ordner, sondern eine Datei"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        kvtest::TempDir dir;
        const QString home = dir.file(QStringLiteral("home"));
        const QString elsewhere = dir.file(QStringLiteral("elsewhere"));
        const QString lock = home + QStringLiteral("/.cache/Halvorsted/firebird");
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.cache/Halvorsted")));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        if (qstrcmp(c.kind, "link") == 0) {
            ASSERT_TRUE(QFile::link(elsewhere, lock));
        } else {
            QFile file(lock);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EnvGuard env({{"HOME", home}, {"XDG_RUNTIME_DIR", QString()}, {"FIREBIRD_LOCK", QString()}});
        try {
            hvsIBConfigFile::EmbeddedLockFolder();
            ADD_FAILURE() << "the lock folder was taken";
        } catch (const kv::Exception &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Sperrordner \"%1\"").arg(lock))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected))) << e.message().toStdString();
            if (qstrcmp(c.kind, "link") == 0) {
                EXPECT_TRUE(e.message().contains(elsewhere)) << e.message().toStdString();
            }
            EXPECT_FALSE(e.message().contains(QStringLiteral("gehört dem Nutzer"))) << e.message().toStdString();
        }
        EXPECT_THROW(hvsIBConfigFile::PrepareEmbeddedEngine(), kv::Exception);
        EXPECT_TRUE(qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) << "the engine is not sent there";
    }
}

// The child of the stress check: a process of the program's kind (the lock folder by the
// program's rule) that makes an embedded database, writes, reads, closes, opens it again and
// drops it.
TEST(EmbeddedChild, DISABLED_MakesAndOpensADatabase)
{
    const QString file = qEnvironmentVariable("KV_STRESS_FILE");
    if (file.isEmpty())
        GTEST_SKIP();
    qunsetenv("FIREBIRD_LOCK");
    hvsIBConfigFile::PrepareEmbeddedEngine();
    kv::fb::Database d;
    d.setDBName(file);
    d.setUserName(QStringLiteral("SYSDBA"));
    d.createDatabase();
    {
        kv::fb::Transaction t(d, "test", "t");
        kv::fb::Statement(d, t, QStringLiteral("create table T (ID integer)")).execute();
        t.commit();
    }
    {
        kv::fb::Transaction t(d, "test", "t");
        kv::fb::Statement(d, t, QStringLiteral("insert into T values (1)")).execute();
        t.commit();
    }
    d.close();
    d.open();
    kv::fb::Transaction t(d, "test", "t");
    const int rows = kv::fb::Statement(d, t, QStringLiteral("select count(*) from T")).scalar().toInt();
    t.commit();
    d.dropDatabase();
    std::cout << "ROWS " << rows << std::endl;
}

// The stress check (not in CI: minutes): KV_STRESS_ROUNDS (200) processes that each make and
// open an embedded database while the server serves another database to this one, as root
// (whose engine shared the server's lock folder before); none may hang.
TEST(EmbeddedBesideServerOnServer, DISABLED_ManyStartsWithoutAHang)
{
    KV_REQUIRE_SERVER_OR_SKIP();
    const int rounds = qEnvironmentVariableIntValue("KV_STRESS_ROUNDS") > 0 ? qEnvironmentVariableIntValue("KV_STRESS_ROUNDS") : 200;
    kvtest::FbDatabase served(kvtest::FbMode::Server);
    std::atomic<bool> stop{false};
    std::atomic<long> servedQueries{0};
    std::thread server([&] {
        kv::fb::Database d;
        served.configure(d);
        d.open();
        while (!stop) {
            kv::fb::Transaction t(d, "test", "t");
            kv::fb::Statement(d, t, QStringLiteral("select count(*) from RDB$RELATIONS")).scalar();
            t.commit();
            ++servedQueries;
        }
        d.close();
    });
    kvtest::TempDir dir;
    int hung = 0, failed = 0;
    qint64 slowest = 0;
    QElapsedTimer total;
    total.start();
    for (int round = 0; round < rounds; ++round) {
        QProcess child;
        const QProcessEnvironment env = kvtest::childEnvironment({{"KV_STRESS_FILE", dir.file(QStringLiteral("r%1.fdb").arg(round))}});
        QElapsedTimer one;
        one.start();
        kvtest::startTestChild(child, QStringLiteral("EmbeddedChild.DISABLED_MakesAndOpensADatabase"), env);
        if (!child.waitForFinished(60000)) {
            ++hung;
            child.kill();
            child.waitForFinished();
            continue;
        }
        slowest = std::max(slowest, one.elapsed());
        if (child.exitCode() != 0 || !child.readAllStandardOutput().contains("ROWS 1"))
            ++failed;
    }
    stop = true;
    server.join();
    std::cout << "[ stress ] " << rounds << " rounds in " << total.elapsed() / 1000.0 << " s, slowest " << slowest
              << " ms, hung " << hung << ", failed " << failed << ", served queries " << servedQueries << std::endl;
    EXPECT_EQ(hung, 0);
    EXPECT_EQ(failed, 0);
}

} // namespace
