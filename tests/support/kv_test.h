#pragma once
// Shared test helpers: temporary folders and the settings of the Firebird server tests.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

class QProcess;

namespace kvtest {

// A fresh folder removed with the object, or at the process's exit where the object is never
// destroyed (a benchmark's setup kept for the process's life).
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }
private:
    QTemporaryDir dir_;
};

// Sets environment variables for the life of the object and puts the old values back; a null
// value unsets the variable.
class EnvGuard {
public:
    EnvGuard(const QList<QPair<const char *, QString>> &values);
    EnvGuard(const char *name, const QString &value) : EnvGuard(QList<QPair<const char *, QString>>{{name, value}}) {}
    ~EnvGuard();
    EnvGuard(const EnvGuard &) = delete;
    EnvGuard &operator=(const EnvGuard &) = delete;

private:
    struct Saved {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> saved_;
};

// Server tests connect to 127.0.0.1 with these settings (KV_FB_HOST, KV_FB_PORT, KV_FB_USER,
// KV_FB_PASSWORD); scripts/fbserver.sh starts the server with the same password.
QString serverHost();
int serverPort();
QString serverUser();
QString serverPassword();
// Folder in which the server may create databases.
QString serverDataDir();
// True when KV_REQUIRE_SERVER=1: a missing server is then a failure, not a skip.
bool serverRequired();
// True when something accepts connections on the server's port.
bool serverListening();

// The environment of a child process a test starts: this process's, with the given variables set
// (a null value removes one), without gtest's shard variables, so that a child that is a test
// program runs what it is told, not a share of this shard.
QProcessEnvironment childEnvironment(const QList<QPair<const char *, QString>> &values = {});

// Starts this test program again in `child` (not waiting for it), running only the tests the
// filter names, disabled ones included, in the environment.
void startTestChild(QProcess &child, const QString &filter, const QProcessEnvironment &env = childEnvironment());

// Processor time a process has used so far, in clock ticks (-1 when it is gone).
qint64 cpuTicks(qint64 pid);

// Keeps a test process off what the machine has, before anything else runs: the embedded engine
// gets a lock folder of this process's own (FIREBIRD_LOCK, unless set: never the server's folder,
// whose shared memory can hang an engine beside a running server), and the print support sees no
// printer of the machine (CUPS_SERVER names no scheduler, PRINTER and LPDEST are unset). Folders
// of processes that have ended are removed. The folder of them all, kv-test-<euid> in the temporary
// folder, must be this user's own: the process ends with status 2 when another user has it.
void IsolateFromMachine();
// The machine's temporary folder, where test processes share what they keep (the product
// database templates); each process's own, QDir::tempPath(), goes with it.
QString machineTempPath();

// What the program says through Qt's messages while a test runs is kept and written out only when
// the test fails, so that a run's log holds what failed (KV_TEST_LOG=1: everything as it is said).
// Call after testing::InitGoogleTest.
void KeepLogForFailures();

// Path of a checked-in test file under tests/data.
QString dataFile(const QString &relative);

// Expects the bytes to equal the checked-in file tests/data/<relative>; with KV_UPDATE_GOLDEN=1
// in the environment the file is written instead.
void expectGoldenBytes(const QByteArray &bytes, const QString &relative);
// The same for a text, stored as UTF-8.
void expectGolden(const QString &text, const QString &relative);

} // namespace kvtest

// In a server test: skips (or, under KV_REQUIRE_SERVER=1, fails) when no server listens.
#define KV_REQUIRE_SERVER_OR_SKIP()                                                        \
    do {                                                                                   \
        if (!::kvtest::serverListening()) {                                                \
            if (::kvtest::serverRequired())                                                \
                FAIL() << "no Firebird server on " << ::kvtest::serverHost().toStdString(); \
            GTEST_SKIP() << "no Firebird server listening";                                \
        }                                                                                  \
    } while (0)

// In a derived fixture's SetUp: runs the base's SetUp and returns when the base skipped (no
// server) or failed, since gtest goes on with the caller and the base's database is not there.
#define KV_SET_UP_BASE(Base)                                                                      \
    do {                                                                                          \
        Base::SetUp();                                                                            \
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())                   \
            return;                                                                               \
    } while (0)
