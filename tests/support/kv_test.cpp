#include "kv_test.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QHash>
#include <QtCore/QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvtest {

namespace {
QString env(const char *name, const char *fallback)
{
    const char *v = std::getenv(name);
    return QString::fromUtf8(v && *v ? v : fallback);
}

// The folders of the TempDirs alive and the process that made each (a forked child that exits
// must not take its parent's); leaked, so that it outlives every static.
std::mutex liveDirsMutex;
QHash<QString, pid_t> &liveDirs()
{
    static auto *dirs = new QHash<QString, pid_t>;
    return *dirs;
}
// Runs before the libraries' own finalisers: an embedded engine still holding a database in one
// of the folders writes to an unlinked file, not into a folder that outlives the process.
void removeLiveDirs()
{
    std::lock_guard lock(liveDirsMutex);
    for (auto it = liveDirs().cbegin(); it != liveDirs().cend(); ++it)
        if (it.value() == ::getpid())
            QDir(it.key()).removeRecursively();
    liveDirs().clear();
}
// The temporary folder of this process and the process (a forked child that exits must not take
// its parent's); leaked, so that it outlives every static.
QString &ownTempFolder()
{
    static auto *folder = new QString;
    return *folder;
}
pid_t ownTempFolderPid = 0;

// What a test, Qt or a program a test starts leaves in the temporary folder goes with the process:
// its temporary folder is one of its own in the machine's, open to all as that is (other users'
// programs write there in tests), removed at its end, or at a later start where it was killed.
QString tempFolderPrefix() { return QStringLiteral("kv-tmp-%1-").arg(::geteuid()); }

// The temporary folders of test processes that have ended (a child killed by a signal).
void removeEndedTempFolders(const QString &machineTmp)
{
    const QString prefix = tempFolderPrefix();
    for (const QFileInfo &f : QDir(machineTmp).entryInfoList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const int pid = f.fileName().mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toInt();
        if (pid > 0 && !f.isSymLink() && f.ownerId() == ::geteuid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            QDir(f.filePath()).removeRecursively();
    }
}

void useOwnTempFolder(const QString &machineTmp)
{
    removeEndedTempFolders(machineTmp);
    QTemporaryDir own(machineTmp + QLatin1Char('/') + tempFolderPrefix() + QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    if (!own.isValid())
        return;
    own.setAutoRemove(false);
    ::chmod(QFile::encodeName(own.path()).constData(), 01777);
    ownTempFolder() = own.path();
    ownTempFolderPid = ::getpid();
    qputenv("KV_TEST_MACHINE_TMP", QFile::encodeName(machineTmp));
    qputenv("KV_TEST_OWN_TMP", QFile::encodeName(own.path()));
    qputenv("TMPDIR", QFile::encodeName(own.path()));
    static const bool registered = std::atexit([] {
        if (::getpid() != ownTempFolderPid)
            return;
        QDir(ownTempFolder()).removeRecursively();
        // and those of the children it started and that were killed
        removeEndedTempFolders(QFileInfo(ownTempFolder()).absolutePath());
    }) == 0;
    (void)registered;
}
} // namespace

TempDir::TempDir()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    static const bool registered = std::atexit(removeLiveDirs) == 0;
    (void)registered;
    std::lock_guard lock(liveDirsMutex);
    liveDirs().insert(dir_.path(), ::getpid());
}

TempDir::~TempDir()
{
    std::lock_guard lock(liveDirsMutex);
    liveDirs().remove(dir_.path());
}

QString serverHost() { return env("KV_FB_HOST", "127.0.0.1"); }
int serverPort() { return env("KV_FB_PORT", "3050").toInt(); }
QString serverUser() { return env("KV_FB_USER", "SYSDBA"); }
QString serverPassword() { return env("KV_FB_PASSWORD", "quillfern"); }
QString serverDataDir() { return env("KV_FB_DATA_DIR", "/var/lib/firebird/3.0/data"); }
bool serverRequired() { return env("KV_REQUIRE_SERVER", "0") == QLatin1String("1"); }

bool serverListening()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(serverPort()));
    const bool ok = ::inet_pton(AF_INET, serverHost().toLatin1().constData(), &addr.sin_addr) == 1 &&
                    ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

void IsolateFromMachine()
{
    // a guessable name: one that another user made first (or a link he laid there) would hand
    // him this user's lock files, so the run stops, naming it
    const QString machineTmp = machineTempPath();
    const QString base = machineTmp + QStringLiteral("/kv-test-%1").arg(::geteuid());
    const QByteArray baseName = QFile::encodeName(base);
    struct stat st{};
    if ((::mkdir(baseName.constData(), 0700) != 0 && errno != EEXIST) || ::lstat(baseName.constData(), &st) != 0
        || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || ::chmod(baseName.constData(), 0700) != 0) {
        std::fprintf(stderr, "The tests' folder %s is not this user's own (%s, owner %u): remove it, or set TMPDIR.\n",
                     baseName.constData(), S_ISLNK(st.st_mode) ? "a link" : "a folder", unsigned(st.st_uid));
        std::exit(2);
    }
    for (const QString &pid : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (pid.toInt() > 0 && ::kill(pid.toInt(), 0) != 0 && errno == ESRCH)
            QDir(base + QLatin1Char('/') + pid).removeRecursively();
    const QString own = base + QStringLiteral("/%1").arg(::getpid());
    QDir(own).removeRecursively();
    QDir().mkpath(own + QStringLiteral("/firebird"));
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(own + QStringLiteral("/firebird")));
    // the user's data and settings folders of this process alone: what a test writes there (the
    // program's settings file) never reaches another run, and the machine's home never a test
    // (a program that gave itself temporary ones before main keeps them)
    for (const char *xdg : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        if (qEnvironmentVariable(xdg).startsWith(machineTmp + QLatin1Char('/')))
            continue;
        const QString folder = own + QLatin1Char('/') + QString::fromLatin1(xdg).toLower();
        QDir().mkpath(folder);
        qputenv(xdg, QFile::encodeName(folder));
    }
    // a local socket that nothing serves: libcups finds no scheduler and Qt no printer
    qputenv("CUPS_SERVER", QFile::encodeName(own + QStringLiteral("/cups.sock")));
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    useOwnTempFolder(machineTmp);
}

QString machineTempPath()
{
    // a child of a test process that kept the temporary folder it was given: the machine's
    const QString own = qEnvironmentVariable("KV_TEST_OWN_TMP");
    if (!own.isEmpty() && qEnvironmentVariable("TMPDIR") == own && qEnvironmentVariableIsSet("KV_TEST_MACHINE_TMP"))
        return qEnvironmentVariable("KV_TEST_MACHINE_TMP");
    return QDir::tempPath();
}

namespace {
// The messages of the test that runs; outside a test, messages are written out at once.
struct TestLog {
    std::mutex m;
    bool inTest = false;
    QStringList lines;
    QtMessageHandler writer = nullptr;
};
TestLog &testLog()
{
    static auto *log = new TestLog;
    return *log;
}

class LogForFailures : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override
    {
        std::lock_guard lock(testLog().m);
        testLog().lines.clear();
        testLog().inTest = true;
    }
    void OnTestEnd(const testing::TestInfo &info) override
    {
        QStringList lines;
        {
            std::lock_guard lock(testLog().m);
            testLog().inTest = false;
            lines.swap(testLog().lines);
        }
        if (info.result()->Failed() && !lines.isEmpty()) {
            std::fprintf(stderr, "--- what %s.%s said:\n", info.test_suite_name(), info.name());
            for (const QString &l : lines)
                std::fprintf(stderr, "%s\n", qPrintable(l));
            std::fflush(stderr);
        }
    }
};
} // namespace

void KeepLogForFailures()
{
    if (qEnvironmentVariableIntValue("KV_TEST_LOG") == 1)
        return;
    testLog().writer = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        TestLog &log = testLog();
        {
            std::lock_guard lock(log.m);
            if (log.inTest && type != QtFatalMsg) {
                log.lines << qFormatLogMessage(type, context, text);
                return;
            }
        }
        log.writer(type, context, text);
    });
    testing::UnitTest::GetInstance()->listeners().Append(new LogForFailures);
}

QString dataFile(const QString &relative)
{
    return QDir(QStringLiteral(KV_TEST_DATA_DIR)).filePath(relative);
}

void expectGoldenBytes(const QByteArray &bytes, const QString &relative)
{
    const QString path = dataFile(relative);
    if (qEnvironmentVariableIntValue("KV_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
        out.write(bytes);
        return;
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(in.readAll().toStdString(), bytes.toStdString()) << "golden file " << path.toStdString();
}

void expectGolden(const QString &text, const QString &relative) { expectGoldenBytes(text.toUtf8(), relative); }

EnvGuard::EnvGuard(const QList<QPair<const char *, QString>> &values)
{
    for (const auto &v : values) {
        saved_.append({v.first, qgetenv(v.first), qEnvironmentVariableIsSet(v.first)});
        if (v.second.isNull())
            qunsetenv(v.first);
        else
            qputenv(v.first, v.second.toLocal8Bit());
    }
}

EnvGuard::~EnvGuard()
{
    for (auto s = saved_.crbegin(); s != saved_.crend(); ++s) {
        if (s->wasSet)
            qputenv(s->name, s->value);
        else
            qunsetenv(s->name);
    }
}

QProcessEnvironment childEnvironment(const QList<QPair<const char *, QString>> &values)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    // what a child says is read by the test that started it
    env.insert(QStringLiteral("KV_TEST_LOG"), QStringLiteral("1"));
    for (const auto &v : values) {
        if (v.second.isNull())
            env.remove(QString::fromLatin1(v.first));
        else
            env.insert(QString::fromLatin1(v.first), v.second);
    }
    return env;
}

void startTestChild(QProcess &child, const QString &filter, const QProcessEnvironment &env)
{
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + filter});
}

qint64 cpuTicks(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().split(')').last().split(' ');
    // after the name: state is field 3, utime and stime are fields 14 and 15
    return fields.size() > 13 ? fields[12].toLongLong() + fields[13].toLongLong() : -1;
}

} // namespace kvtest
