// Connections and transactions against a real database, on the embedded engine and the server.
#include "support/fb_database.h"

#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_services.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <functional>
#include <unistd.h>

using namespace kv::fb;
using kvtest::FbMode;

namespace {

class FbDatabaseTest : public kvtest::FbTest {
protected:
    void createTable()
    {
        Transaction tr(db(), "test", "tr");
        runScript(db(), tr, {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(20));", "COMMIT;"});
    }
    static int count(Database &d, Transaction &tr)
    {
        Statement st(d, tr, QStringLiteral("select count(*) from T"));
        return st.scalar().toInt();
    }
    static void insert(Database &d, Transaction &tr, int id)
    {
        Statement st(d, tr, QStringLiteral("insert into T (ID) values (:ID)"));
        st.param("ID").setInteger(id);
        st.execute();
    }
};

TEST_P(FbDatabaseTest, ConnectFailuresAreToldApart)
{
    struct Case {
        const char *what;
        bool serverOnly;
        std::function<void(Database &)> setup;
        ConnectFailure expected;
        qint64 firstCode;
    };
    const QString missing = fb().siblingPath(QStringLiteral("missing"));
    const Case cases[] = {
        {"wrong password", true,
         [&](Database &d) {
             fb().configure(d);
             d.setPassword(QStringLiteral("not-the-password"));
         },
         ConnectFailure::Login, code::login},
        {"missing file", false, [&](Database &d) { fb().configure(d, missing); }, ConnectFailure::MissingFile, code::ioError},
        {"unreachable server", false,
         [&](Database &d) {
             fb().configure(d);
             d.setDBName(QStringLiteral("127.0.0.1/1:") + fb().path());
         },
         ConnectFailure::Network, code::networkError},
    };
    for (const Case &c : cases) {
        if (c.serverOnly && GetParam() == FbMode::Embedded)
            continue; // the embedded engine checks no password
        Database d;
        c.setup(d);
        try {
            d.open();
            ADD_FAILURE() << c.what << ": connected";
        } catch (const Error &e) {
            EXPECT_EQ(connectFailure(e), c.expected) << c.what << ": " << e.message().toStdString();
            EXPECT_EQ(e.code(), c.firstCode) << c.what;
            EXPECT_FALSE(e.message().isEmpty());
        }
        EXPECT_FALSE(d.connected());
    }
}

TEST_P(FbDatabaseTest, AttachmentsSeeCommittedRowsOnly)
{
    createTable();
    Database other;
    fb().configure(other);
    other.open();
    Transaction mine(db(), "test", "mine"), theirs(other, "test", "theirs");
    insert(db(), mine, 1);
    EXPECT_EQ(count(other, theirs), 0) << "uncommitted row is invisible";
    mine.commitRetaining();
    EXPECT_EQ(count(other, theirs), 1) << "read committed sees it within the running transaction";
    insert(db(), mine, 2);
    mine.rollback();
    EXPECT_EQ(count(other, theirs), 1);
    theirs.commit();
    EXPECT_NE(db().connectionId(), other.connectionId());
    other.close();
}

TEST_P(FbDatabaseTest, TransactionsStartWhenInactiveAndEndOnce)
{
    createTable();
    Transaction tr(db(), "test", "tr");
    EXPECT_FALSE(tr.active());
    tr.start();
    tr.start(); // nothing when already active
    EXPECT_TRUE(tr.active());
    insert(db(), tr, 1);
    tr.rollbackRetaining();
    EXPECT_TRUE(tr.active());
    EXPECT_EQ(count(db(), tr), 0);
    insert(db(), tr, 2);
    tr.commit();
    EXPECT_FALSE(tr.active());
    EXPECT_THROW(tr.commit(), Error);
    EXPECT_NO_THROW(tr.commitIfActive());
    // a statement starts its transaction itself
    EXPECT_EQ(count(db(), tr), 1);
    EXPECT_TRUE(tr.active());

    // snapshot keeps its view; read committed does not
    Transaction snap(db(), "test", "snap", TransactionParams::snapshot());
    EXPECT_EQ(count(db(), snap), 1);
    Database other;
    fb().configure(other);
    other.open();
    {
        Transaction w(other, "test", "w");
        insert(other, w, 3);
        w.commit();
    }
    EXPECT_EQ(count(db(), snap), 1);
    EXPECT_EQ(count(db(), tr), 2);
}

TEST_P(FbDatabaseTest, LockConflictWithoutWaitFailsAtOnce)
{
    createTable();
    Transaction a(db(), "test", "a");
    insert(db(), a, 1);
    a.commit();
    Statement upd(db(), a, QStringLiteral("update T set TXT = :T where ID = 1"));
    upd.param("T").setString(QStringLiteral("a"));
    upd.execute();
    Database other;
    fb().configure(other);
    other.open();
    Transaction b(other, "test", "b", TransactionParams::noWait());
    Statement upd2(other, b, QStringLiteral("update T set TXT = :T where ID = 1"));
    upd2.param("T").setString(QStringLiteral("b"));
    try {
        upd2.execute();
        ADD_FAILURE() << "no conflict";
    } catch (const Error &e) {
        EXPECT_TRUE(e.hasCode(code::deadlock) && e.hasCode(code::updateConflict)) << e.message().toStdString();
    }
}

TEST_P(FbDatabaseTest, CloseEndsTransactionsAndStatementsSafely)
{
    createTable();
    Database other;
    fb().configure(other);
    other.open();
    Transaction tr(other, "test", "tr");
    insert(other, tr, 1);
    Statement st(other, tr, QStringLiteral("select ID from T"));
    st.execute();
    other.close(); // uncommitted work is rolled back
    EXPECT_FALSE(tr.active());
    EXPECT_FALSE(st.isOpen());
    EXPECT_THROW(st.execute(), Error);
    Transaction check(db(), "test", "check");
    EXPECT_EQ(count(db(), check), 0);
    other.open();
    EXPECT_NO_THROW(st.execute()) << "the statement prepares again after a reconnect";
}

TEST_P(FbDatabaseTest, ServerVersionIsReported)
{
    EXPECT_TRUE(db().serverVersion().contains(QStringLiteral("3.0"))) << db().serverVersion().toStdString();
}

// The tests' folder below the temporary one has a name anyone can guess: a test process uses it
// only when it is this user's own folder, and stops with a word naming it when another user (or a
// link) took it first.
TEST(TestLockFolder, IsTheUsersOwnOrTheRunStops)
{
    enum Kind { Fresh, Own, Link, OtherUsers };
    const struct {
        Kind kind;
        bool runs;
    } cases[] = {{Fresh, true}, {Own, true}, {Link, false}, {OtherUsers, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind));
        if (c.kind == OtherUsers && ::geteuid() != 0)
            continue; // only root can give a folder to another user
        kvtest::TempDir tmp;
        const QString base = tmp.file(QStringLiteral("kv-test-%1").arg(::geteuid()));
        if (c.kind == Own || c.kind == OtherUsers) {
            ASSERT_TRUE(QDir().mkdir(base));
        }
        if (c.kind == OtherUsers) {
            ASSERT_EQ(::chown(QFile::encodeName(base).constData(), 65534, 65534), 0);
        }
        if (c.kind == Link) {
            ASSERT_TRUE(QDir().mkdir(tmp.file(QStringLiteral("elsewhere"))));
            ASSERT_TRUE(QFile::link(tmp.file(QStringLiteral("elsewhere")), base));
        }
        QProcess child;
        child.setProcessEnvironment(kvtest::childEnvironment({{"TMPDIR", tmp.path()}}));
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=NoSuchTest.None")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(child.readAllStandardError());
        if (c.runs) {
            EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
            EXPECT_TRUE(QFileInfo(base).isDir() && !QFileInfo(base).isSymLink());
            EXPECT_EQ(QFileInfo(base).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
        } else {
            EXPECT_EQ(child.exitCode(), 2) << said.toStdString();
            EXPECT_TRUE(said.contains(base)) << said.toStdString();
        }
    }
}

// The embedded engine of a process keeps its lock files in a folder of its own, never in the
// server's: what keeps it off a database the server has open is the engine's lock on the database
// file itself, and that lock holds across lock folders. The server's database stays whole.
TEST(FbEngineLockOnServer, AnEmbeddedEngineStaysOffADatabaseTheServerHasOpen)
{
    KV_REQUIRE_SERVER_OR_SKIP();
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) << "a test process has a lock folder of its own";
    ASSERT_NE(qEnvironmentVariable("FIREBIRD_LOCK"), QStringLiteral("/tmp/firebird"));
    kvtest::FbDatabase served(FbMode::Server);
    {
        Transaction tr(served.db(), "test", "tr");
        runScript(served.db(), tr, {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY);", "COMMIT;", "INSERT INTO T VALUES (1);",
                                    "COMMIT;"});
    }
    if (!QFileInfo(served.path()).isReadable())
        GTEST_SKIP() << "the server's database file is not this user's to open";
    Database embedded;
    embedded.setDBName(served.path());
    embedded.setUserName(kvtest::serverUser());
    try {
        embedded.open();
        FAIL() << "the embedded engine opened a database the server has open";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("lock"))) << e.message().toStdString();
    }
    EXPECT_FALSE(embedded.connected());
    Transaction tr(served.db(), "test", "tr");
    EXPECT_EQ(Statement(served.db(), tr, QStringLiteral("select count(*) from T")).scalar().toInt(), 1);
    tr.commit();
    served.db().close();
    EXPECT_TRUE(Services(served.serviceTarget()).validate(served.path()).clean);
}

// Holders of a transaction, as the developer's view of the transactions names them.
struct TfmHolder {
    explicit TfmHolder(Database &db) : tr(db, this, QStringLiteral("tr")) {}
    virtual ~TfmHolder() = default;
    Transaction tr;
};
struct TfmDerived : TfmHolder {
    using TfmHolder::TfmHolder;
};
struct TProbenUebernahme : TfmHolder {
    using TfmHolder::TfmHolder;
};

// A holder names its transaction by its class, the most derived one, read when the name is asked
// for (a base names the transaction before the derived class is built); a name set by hand wins.
TEST(TransactionNames, AHolderIsNamedByItsClassWithoutTheLeadingT)
{
    Database db;
    EXPECT_EQ(TfmHolder(db).tr.name(), QStringLiteral("fmHolder-->tr"));
    EXPECT_EQ(TfmDerived(db).tr.name(), QStringLiteral("fmDerived-->tr"));
    EXPECT_EQ(TProbenUebernahme(db).tr.name(), QStringLiteral("ProbenUebernahme-->tr"));
    TfmDerived named(db);
    named.tr.setName(QStringLiteral("dmDB"), QStringLiteral("trJob"));
    EXPECT_EQ(named.tr.name(), QStringLiteral("dmDB-->trJob"));
}

struct TfmInfoLieferant {};
struct TdmDB {};
struct Worker {};
struct T {};
struct TransactionLog {};
struct TourModel {};
struct ThvsFIBDBInfoFrame {};
namespace inner {
struct TProbenUebernahme {};
}

// Delphi-style names lose their "T": "T" and a capital, or "T", a short lowercase prefix and a
// capital; other names are kept whole.
TEST(TransactionNames, OnlyADelphiStyleClassLosesItsLeadingT)
{
    const struct {
        const std::type_info &type;
        const char *name;
    } cases[] = {
        {typeid(TProbenUebernahme), "ProbenUebernahme"},
        {typeid(inner::TProbenUebernahme), "ProbenUebernahme"},
        {typeid(TfmInfoLieferant), "fmInfoLieferant"},
        {typeid(TdmDB), "dmDB"},
        {typeid(ThvsFIBDBInfoFrame), "hvsFIBDBInfoFrame"},
        {typeid(Worker), "Worker"},
        {typeid(T), "T"},
        {typeid(TransactionLog), "TransactionLog"},
        {typeid(TourModel), "TourModel"},
        {typeid(Transaction), "Transaction"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Transaction::ClassName(c.type), QLatin1String(c.name)) << c.name;
}

// An empty owner or name would show a holder the developer cannot find: refused, at every way in.
TEST(TransactionNames, AnEmptyOwnerOrNameIsRefused)
{
    Database db;
    const QString empty, blank = QStringLiteral(" "), some = QStringLiteral("x");
    const struct {
        const char *what;
        std::function<void()> run;
    } cases[] = {
        {"made with no owner", [&] { Transaction t(db, empty, some); }},
        {"made with no name", [&] { Transaction t(db, some, empty); }},
        {"made with a blank name", [&] { Transaction t(db, some, blank); }},
        {"made by a holder with no member", [&] { TfmHolder h(db); Transaction t(db, &h, empty); }},
        {"made by no holder", [&] { Transaction t(db, static_cast<const TfmHolder *>(nullptr), some); }},
        {"setName with no owner", [&] { Transaction(db, some, some).setName(empty, some); }},
        {"setName with no name", [&] { Transaction(db, some, some).setName(some, empty); }},
        {"setOwner with no member", [&] { TfmHolder h(db); h.tr.setOwner(&h, empty); }},
        {"setOwner with no owner", [&] { Transaction t(db, some, some); t.setOwner(static_cast<const TfmHolder *>(nullptr), some); }},
    };
    for (const auto &c : cases)
        EXPECT_THROW(c.run(), kv::Exception) << c.what;
    // the ordinary ways still name it
    Transaction made(db, QStringLiteral("kvF"), QStringLiteral("f.tr"));
    EXPECT_EQ(made.name(), QStringLiteral("kvF-->f.tr"));
}

} // namespace

KV_FB_INSTANTIATE(FbDatabaseTest);
